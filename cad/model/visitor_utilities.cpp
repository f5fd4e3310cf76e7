#include "cad/model/visitor_utilities.h"

#include <limits>

namespace Vyk::cad {

namespace visitor_utilities_detail {

constexpr std::uint32_t highest_possible_id = std::numeric_limits<std::uint32_t>::max();

// The identifiers of a tree, needed only when the counter can reach its end.
class collect_ids_visitor : public function_visitor
{
public:
    std::unordered_set<std::uint32_t> ids;

    void apply(const primitive& p) override { ids.insert(p.id); }
};

class count_visitor : public function_visitor
{
public:
    std::uint64_t count = 0;

    void apply(const primitive&) override { ++count; }
};

} // namespace visitor_utilities_detail

void find_highest_id::apply(const primitive& p)
{
    if (p.id > highest)
        highest = p.id;
}

fix_duplicate_ids::fix_duplicate_ids(std::uint32_t highest_id, std::unordered_set<std::uint32_t> present)
    : highest(highest_id), m_present(std::move(present))
{
}

void fix_duplicate_ids::apply(primitive& p)
{
    if (m_seen.contains(p.id)) {
        if (highest != visitor_utilities_detail::highest_possible_id) {
            p.id = ++highest;
        } else {
            p.id = lowest_free();
            m_free_floor = p.id;
        }
        ++renumbered;
    }
    m_seen.insert(p.id);
}

std::uint32_t fix_duplicate_ids::next_free() const
{
    return highest != visitor_utilities_detail::highest_possible_id ? highest + 1 : lowest_free();
}

bool fix_duplicate_ids::taken(std::uint32_t value) const
{
    return m_seen.contains(value) || m_present.contains(value);
}

std::uint32_t fix_duplicate_ids::lowest_free() const
{
    // A tree held in memory cannot hold all 2^32 identifiers, so this ends.
    std::uint32_t candidate = m_free_floor;
    while (taken(candidate))
        ++candidate;
    return candidate;
}

std::uint32_t fix_ids(group& root)
{
    find_highest_id finder;
    std::as_const(root).accept(finder);

    // Each primitive raises the counter at most once: when that can take it to
    // its end, the lowest free identifiers are handed out, and an identifier
    // met later in the pass must already count as taken.
    visitor_utilities_detail::count_visitor counter;
    std::as_const(root).accept(counter);
    std::unordered_set<std::uint32_t> present;
    if (counter.count >= visitor_utilities_detail::highest_possible_id - finder.highest) {
        visitor_utilities_detail::collect_ids_visitor collector;
        std::as_const(root).accept(collector);
        present = std::move(collector.ids);
    }
    fix_duplicate_ids fixer(finder.highest, std::move(present));
    root.accept(fixer);

    root.int_attributes[next_free_id_key] = static_cast<std::int32_t>(fixer.next_free());
    return fixer.renumbered;
}

} // namespace Vyk::cad
