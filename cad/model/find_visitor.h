#pragma once
// Searching a primitive tree: a cursor is the list of child indexes that leads
// from a root group to one primitive (empty for the root itself); the find
// visitor lists the cursors of every primitive a predicate accepts.
#include "cad/model/cad_primitive.h"

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace Vyk::cad {

class cursor
{
public:
    std::vector<std::size_t> indexes;

    cursor() = default;
    explicit cursor(std::vector<std::size_t> path) : indexes(std::move(path)) {}

    bool empty() const { return indexes.empty(); }

    // The parent group of the designated primitive and its index among the
    // parent's children. Throws std::logic_error "cad::cursor::find: cursor
    // does not point to a group" when an index before the last one does not
    // lead to a group, and for the empty cursor (the root has no parent);
    // std::out_of_range when the last index is beyond the parent's children.
    std::pair<group*, std::size_t> find(group& root) const;
    std::pair<const group*, std::size_t> find(const group& root) const;

    bool operator==(const cursor&) const = default;
};

using predicate = std::function<bool(const primitive&)>;

// Records the cursor of every primitive reached for which the predicate
// holds, depth-first in pre-order (a group before its children, children in
// order), the group the visit starts at included with the empty cursor.
// Throws what the predicate throws and std::bad_alloc.
class find_visitor : public visitor
{
public:
    explicit find_visitor(predicate match);

    void visit_triangle_mesh(const triangle_mesh& p) override { reach(p); }
    void visit_reserved(const primitive& p) override { reach(p); }
    void visit_area(const area& p) override { reach(p); }
    void visit_line(const line& p) override { reach(p); }
    void visit_point_3d(const point_3d& p) override { reach(p); }
    void visit_point_cloud(const point_cloud& p) override { reach(p); }
    bool enter_group(const group& g) override;
    void leave_group(const group& g) override;

    const std::vector<cursor>& matches() const { return m_matches; }

private:
    // The cursor of the primitive reached now; counts it among its parent's
    // children.
    std::vector<std::size_t> next_path();
    void reach(const primitive& p);

    predicate m_match;
    std::vector<cursor> m_matches;
    // Cursor of the innermost open group, and the index its next child gets.
    std::vector<std::size_t> m_path;
    std::vector<std::size_t> m_next_child;
};

// The cursors of every match in visiting order, empty when none. Throws as
// find_visitor.
std::vector<cursor> find_all(const group& root, const predicate& match);

} // namespace Vyk::cad
