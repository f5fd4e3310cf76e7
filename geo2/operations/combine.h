#pragma once
// A chain of transforms applied in list order; its inverse applies the
// members' inverses from the last to the first. The chain owns its members.
#include "geo2/operations/transform.h"

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace Vyk::geo2 {

class combine : public transform
{
public:
    combine() = default;
    // Each member cloned, in list order.
    explicit combine(const std::vector<std::reference_wrapper<const transform>>& list);
    // Owned members taken over as they are, in argument order.
    template <std::derived_from<transform>... T>
        requires(sizeof...(T) >= 1)
    explicit combine(std::unique_ptr<T>... owned)
    {
        members_.reserve(sizeof...(T));
        (members_.push_back(std::move(owned)), ...);
    }
    // Members given by reference, each cloned, in argument order.
    template <std::derived_from<transform>... T>
        requires(sizeof...(T) >= 1)
    explicit combine(const T&... members)
    {
        members_.reserve(sizeof...(T));
        (members_.push_back(members.clone()), ...);
    }
    combine(const combine& other);
    combine(combine&&) noexcept = default;
    combine& operator=(const combine& other);
    combine& operator=(combine&&) noexcept = default;

    // Replaces every member by a clone of the list's.
    void assign(const std::vector<std::reference_wrapper<const transform>>& list);
    void append(std::unique_ptr<transform> member);
    void append(const transform& member);
    // Adds before position (clamped to the end); returns the new member's position.
    std::size_t insert(std::size_t position, std::unique_ptr<transform> member);
    std::size_t insert(std::size_t position, const transform& member);
    // Deletes the member at position (nothing beyond the end); returns position.
    std::size_t erase(std::size_t position);
    void clear() { members_.clear(); }
    // Every member replaced by its inverse, then the order reversed.
    void invert_in_place();

    std::size_t size() const { return members_.size(); }
    bool empty() const { return members_.empty(); }
    // The member at position; position must be below size().
    transform& at(std::size_t position) const { return *members_.at(position); }

    // Each member in turn; what a member throws passes through.
    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    // The first member's source kind and the last member's target kind; 0 when empty.
    std::uint16_t source_kind() const override;
    std::uint16_t target_kind() const override;
    const std::type_info& type() const override { return typeid(combine); }
    std::uint32_t tag() const override { return make_tag("comb"); }

private:
    std::vector<std::unique_ptr<transform>> members_;
};

} // namespace Vyk::geo2
