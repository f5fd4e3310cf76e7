/*
 * Keeps bounded shifts in the order they were added and picks the one that has a given name or
 * covers a point. An added element is a clone, so the list owns its objects; a shift with a known
 * parent is handed to that parent instead. Searches run from the front, skip null elements and
 * leave the descent into children to find and find_deepest.
 */
#include "geo2/grids/transform_list.h"

namespace Vyk::geo2 {

void transform_list::add_clone(const transform& shift)
{
    auto copy = shift.clone();
    auto* bounded = dynamic_cast<bounded_shift*>(copy.get());
    if (bounded == nullptr) {
        items_.push_back(nullptr);
        return;
    }
    // Released only after the cast succeeded; the temporary pointer owns the shift again before
    // push_back can throw.
    copy.release();
    items_.push_back(std::unique_ptr<bounded_shift>(bounded));
}

void transform_list::add_under(const bounded_shift& shift, const std::string& parent_name)
{
    if (!parent_name.empty())
        for (const auto& item : items_)
            if (item)
                if (auto* parent = item->find(parent_name)) {
                    parent->add_child(shift);
                    return;
                }
    add_clone(shift);
}

bounded_shift* transform_list::find_named(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    for (const auto& item : items_)
        if (item)
            if (auto* found = item->find(name))
                return found;
    return nullptr;
}

bounded_shift* transform_list::find_covering(const point3& position) const
{
    if (items_.empty())
        return nullptr;
    if (items_.size() == 1) {
        bounded_shift* only = items_.front().get();
        if (only == nullptr)
            return nullptr;
        if (auto* deepest = only->find_deepest(position))
            return deepest;
        point3 probe{position.x, position.y, 0.0};
        return only->prepare(probe) ? only : nullptr;
    }
    // The first candidate and the first strictly containing one are all the
    // search needs, so nothing is stored.
    bounded_shift* first = nullptr;
    // If item 0 has the point on its edge and item 1 holds it strictly, item 1 wins; without a
    // strict holder item 0 does.
    bounded_shift* first_strict = nullptr;
    for (const auto& item : items_) {
        if (!item || !item->contains(position))
            continue;
        if (first == nullptr)
            first = item.get();
        if (first_strict == nullptr && item->contains_strictly(position)) {
            first_strict = item.get();
            break;
        }
    }
    if (first == nullptr)
        return nullptr;
    return (first_strict != nullptr ? first_strict : first)->find_deepest(position);
}

} // namespace Vyk::geo2
