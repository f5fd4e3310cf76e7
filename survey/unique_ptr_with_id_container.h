#pragma once
// An ordered vector of owned elements that carry a 32-bit id (GetId/SetId,
// 0 meaning none). The tide settings keep their strategies and their sources
// in one each; the lookups of the tide classes take the vector itself
// (Items()).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Vyk {

template <class T>
class CUniquePtrWithIdContainer
{
public:
    using container_type = std::vector<std::unique_ptr<T>>;

    CUniquePtrWithIdContainer() = default;
    CUniquePtrWithIdContainer(CUniquePtrWithIdContainer&&) noexcept = default;
    CUniquePtrWithIdContainer& operator=(CUniquePtrWithIdContainer&&) noexcept = default;
    virtual ~CUniquePtrWithIdContainer() = default;

    // The lowest id from 1 upwards that no element has. Never fails.
    virtual std::uint32_t NextFreeId() const
    {
        std::vector<std::uint32_t> ids;
        ids.reserve(m_items.size());
        for (const auto& item : m_items)
            if (item)
                ids.push_back(item->GetId());
        std::sort(ids.begin(), ids.end());
        std::uint32_t candidate = 1;
        for (std::uint32_t id : ids) {
            if (id == candidate)
                ++candidate;
            else if (id > candidate)
                break;
        }
        return candidate;
    }

    // The first element with that id, still owned here; null for id 0 or
    // when none has it.
    T* FindById(std::uint32_t id) const
    {
        if (id == 0)
            return nullptr;
        for (const auto& item : m_items)
            if (item && item->GetId() == id)
                return item.get();
        return nullptr;
    }

    // Appends an element (ownership passes) and returns it; its id is kept as
    // it is. Never fails beyond std::bad_alloc.
    T* Add(std::unique_ptr<T> item)
    {
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }

    container_type& Items() { return m_items; }
    const container_type& Items() const { return m_items; }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    void clear() { m_items.clear(); }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    container_type m_items;
};

} // namespace Vyk
