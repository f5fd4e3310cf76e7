#pragma once
// The owning list of shift transforms of a grid or TIN operation, searched for
// the shift that covers a point. Elements may be null (a clone that was no
// shift). A search allocates nothing.
#include "geo2/grids/grid_shift.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Vyk::geo2 {

class transform_list
{
public:
    transform_list() = default;
    transform_list(const transform_list&) = delete;
    transform_list& operator=(const transform_list&) = delete;

    // Deletes every shift. Never fails.
    void clear() { items_.clear(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    // Null at or beyond the length. Never fails.
    bounded_shift* at(std::size_t index) const { return index < items_.size() ? items_[index].get() : nullptr; }
    // Appends a clone, or null when the clone is no bounded shift. Throws std::bad_alloc.
    void add_clone(const transform& shift);
    // Appends a null element (a copy of a list that holds one). Throws std::bad_alloc.
    void add_null() { items_.push_back(nullptr); }
    // Files the shift as a child of the named parent when some element holds
    // it, else appends a clone. Throws std::bad_alloc.
    void add_under(const bounded_shift& shift, const std::string& parent_name);
    // Null for an empty name. Never fails.
    bounded_shift* find_named(const std::string& name) const;
    // The covering shift of the point; null when none. Throws what a single
    // shift's prepare throws (file errors while reading node values).
    bounded_shift* find_covering(const point3& position) const;

private:
    std::vector<std::unique_ptr<bounded_shift>> items_;
};

} // namespace Vyk::geo2
