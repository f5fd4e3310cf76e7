/*
 * Converts between index paths and places in a primitive tree. The lookup follows a path down from
 * the root to the parent group and the last index; the search numbers primitives as a visit
 * reaches them and keeps the paths whose primitive the predicate accepts. Its position lives in
 * two stacks, m_path and m_next_child, so enter_group and leave_group calls must pair up.
 */
#include "cad/model/find_visitor.h"

#include <stdexcept>

namespace Vyk::cad {

namespace find_visitor_detail {

constexpr char kNotAGroupText[] = "cad::cursor::find: cursor does not point to a group";

template <class Group>
std::pair<Group*, std::size_t> find_parent(Group& root, const std::vector<std::size_t>& indexes)
{
    if (indexes.empty())
        throw std::logic_error(kNotAGroupText);
    Group* parent = &root;
    // The last index is left out of the descent: for {2, 0, 1} the loop follows 2 and 0, and 1 is
    // returned beside that parent.
    for (std::size_t i = 0; i + 1 < indexes.size(); ++i) {
        if (indexes[i] >= parent->children.size())
            throw std::logic_error(kNotAGroupText);
        parent = as_group(&parent->children[indexes[i]]);
        if (!parent)
            throw std::logic_error(kNotAGroupText);
    }
    if (indexes.back() >= parent->children.size())
        throw std::out_of_range("cad::cursor::find: index beyond the group's children");
    return {parent, indexes.back()};
}

} // namespace find_visitor_detail

std::pair<group*, std::size_t> cursor::find(group& root) const
{
    return find_visitor_detail::find_parent(root, indexes);
}

std::pair<const group*, std::size_t> cursor::find(const group& root) const
{
    return find_visitor_detail::find_parent(root, indexes);
}

find_visitor::find_visitor(predicate match) : m_match(std::move(match)) {}

std::vector<std::size_t> find_visitor::next_path()
{
    std::vector<std::size_t> path = m_path;
    // With no group open, the path stays empty for the starting group. Otherwise the counter
    // advances before the predicate is asked, so a rejected primitive still uses up its index.
    if (!m_next_child.empty())
        path.push_back(m_next_child.back()++);
    return path;
}

void find_visitor::reach(const primitive& p)
{
    auto path = next_path();
    if (m_match(p))
        m_matches.emplace_back(std::move(path));
}

bool find_visitor::enter_group(const group& g)
{
    auto path = next_path();
    if (m_match(g))
        m_matches.emplace_back(path);
    m_path = std::move(path);
    m_next_child.push_back(0);
    return true;
}

void find_visitor::leave_group(const group&)
{
    if (m_next_child.empty())
        return;
    m_next_child.pop_back();
    // The starting group pushed a counter but no index, so m_path is already empty when it closes.
    if (!m_path.empty())
        m_path.pop_back();
}

std::vector<cursor> find_all(const group& root, const predicate& match)
{
    find_visitor v(match);
    root.accept(v);
    return v.matches();
}

} // namespace Vyk::cad
