/*
 * Runs a point through an ordered list of owned transforms, each member's output feeding the next.
 * Copies are deep, since members taken by reference or from another chain are cloned, while those
 * passed as unique_ptr are moved in. An empty chain returns its input unchanged.
 */
#include "geo2/operations/combine.h"

#include <algorithm>

namespace Vyk::geo2 {

combine::combine(const std::vector<std::reference_wrapper<const transform>>& list)
{
    assign(list);
}

combine::combine(const combine& other) : transform(other)
{
    members_.reserve(other.members_.size());
    for (const auto& member : other.members_)
        members_.push_back(member->clone());
}

combine& combine::operator=(const combine& other)
{
    if (this != &other) {
        // The copy is complete before the swap, so a clone that throws leaves this chain as it
        // was; the old members die with the copy.
        combine copy(other);
        members_.swap(copy.members_);
    }
    return *this;
}

void combine::assign(const std::vector<std::reference_wrapper<const transform>>& list)
{
    std::vector<std::unique_ptr<transform>> cloned;
    cloned.reserve(list.size());
    // Cloning finishes before the swap, so the list may refer to this chain's own members.
    for (const transform& member : list)
        cloned.push_back(member.clone());
    members_.swap(cloned);
}

void combine::append(std::unique_ptr<transform> member)
{
    members_.push_back(std::move(member));
}

void combine::append(const transform& member)
{
    members_.push_back(member.clone());
}

std::size_t combine::insert(std::size_t position, std::unique_ptr<transform> member)
{
    // With three members, position 9 becomes 3, so the member goes last and 3 is returned.
    position = std::min(position, members_.size());
    members_.insert(members_.begin() + static_cast<std::ptrdiff_t>(position), std::move(member));
    return position;
}

std::size_t combine::insert(std::size_t position, const transform& member)
{
    return insert(position, member.clone());
}

std::size_t combine::erase(std::size_t position)
{
    if (position < members_.size())
        members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(position));
    return position;
}

void combine::invert_in_place()
{
    for (auto& member : members_)
        member = member->inverse();
    std::reverse(members_.begin(), members_.end());
}

point3 combine::apply(const point3& in)
{
    point3 result = in;
    for (const auto& member : members_)
        result = member->apply(result);
    return result;
}

std::unique_ptr<transform> combine::clone() const
{
    // The copy constructor is chosen over the cloning template, so this yields an equal chain, not
    // one nested inside another.
    return std::make_unique<combine>(*this);
}

std::unique_ptr<transform> combine::inverse() const
{
    auto chain = std::make_unique<combine>();
    chain->members_.reserve(members_.size());
    // Walking backwards turns A, B, C into inverse C, inverse B, inverse A, leaving this chain
    // untouched.
    for (auto it = members_.rbegin(); it != members_.rend(); ++it)
        chain->members_.push_back((*it)->inverse());
    return chain;
}

std::uint16_t combine::source_kind() const
{
    return members_.empty() ? 0 : members_.front()->source_kind();
}

std::uint16_t combine::target_kind() const
{
    return members_.empty() ? 0 : members_.back()->target_kind();
}

} // namespace Vyk::geo2
