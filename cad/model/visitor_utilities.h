#pragma once
// Ready-made visitors over a primitive tree and the identifier renumbering
// that every loaded drawing goes through.
#include "cad/model/cad_primitive.h"

#include <cstdint>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vyk::cad {

// One operation for every primitive of a tree, groups included, in
// depth-first pre-order (a group before its children).
class function_visitor : public visitor
{
public:
    void visit_triangle_mesh(const triangle_mesh& p) override { apply(p); }
    void visit_reserved(const primitive& p) override { apply(p); }
    void visit_area(const area& p) override { apply(p); }
    void visit_line(const line& p) override { apply(p); }
    void visit_point_3d(const point_3d& p) override { apply(p); }
    void visit_point_cloud(const point_cloud& p) override { apply(p); }
    bool enter_group(const group& g) override
    {
        apply(g);
        return true;
    }
    void leave_group(const group&) override {}
    virtual void apply(const primitive& p) = 0;
};

// The same over modifiable primitives.
class modifying_function_visitor : public modifying_visitor
{
public:
    void visit_triangle_mesh(triangle_mesh& p) override { apply(p); }
    void visit_reserved(primitive& p) override { apply(p); }
    void visit_area(area& p) override { apply(p); }
    void visit_line(line& p) override { apply(p); }
    void visit_point_3d(point_3d& p) override { apply(p); }
    void visit_point_cloud(point_cloud& p) override { apply(p); }
    bool enter_group(group& g) override
    {
        apply(g);
        return true;
    }
    void leave_group(group&) override {}
    virtual void apply(primitive& p) = 0;
};

// The highest identifier of a tree (unsigned comparison). Never fails.
class find_highest_id : public function_visitor
{
public:
    std::uint32_t highest = 0;

    void apply(const primitive& p) override;
};

// Gives every primitive whose identifier was met before a new one: highest + 1
// upwards. Should the counter reach 0xFFFFFFFF, the lowest identifiers that are
// neither in `present` (the tree's identifiers, when the caller knows them) nor
// met nor handed out are used instead, so no new collision arises. Throws
// std::bad_alloc.
class fix_duplicate_ids : public modifying_function_visitor
{
public:
    explicit fix_duplicate_ids(std::uint32_t highest_id, std::unordered_set<std::uint32_t> present = {});

    void apply(primitive& p) override;
    // The identifier the next renumbering would hand out, without taking it.
    std::uint32_t next_free() const;

    std::uint32_t highest;
    std::uint32_t renumbered = 0;

private:
    bool taken(std::uint32_t value) const;
    std::uint32_t lowest_free() const;

    std::unordered_set<std::uint32_t> m_seen;
    std::unordered_set<std::uint32_t> m_present;
    // Every identifier below it is taken: lowest_free starts here.
    std::uint32_t m_free_floor = 0;
};

// Every non-group primitive of a tree in depth-first order. Never fails but
// for std::bad_alloc.
class get_all_primitive_pointers_visitor : public visitor
{
public:
    void visit_triangle_mesh(const triangle_mesh& p) override { m_primitives.push_back(&p); }
    void visit_reserved(const primitive& p) override { m_primitives.push_back(&p); }
    void visit_area(const area& p) override { m_primitives.push_back(&p); }
    void visit_line(const line& p) override { m_primitives.push_back(&p); }
    void visit_point_3d(const point_3d& p) override { m_primitives.push_back(&p); }
    void visit_point_cloud(const point_cloud& p) override { m_primitives.push_back(&p); }

    std::vector<const primitive*> primitives() const { return m_primitives; }

private:
    std::vector<const primitive*> m_primitives;
};

// Makes identifiers unique: the first primitive met with an identifier keeps
// it, later ones are renumbered (fix_duplicate_ids); the root's integer key
// 1500 receives the next free identifier. Returns how many were renumbered.
// Throws std::bad_alloc.
std::uint32_t fix_ids(group& root);

// Every element, in order, accepts the visitor read-only. Takes a list of
// elements (a ptr_vector of segments) or of pointers to them.
template <class List, class Visitor>
void accept_all(const List& elements, Visitor& v)
{
    for (const auto& element : elements) {
        if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(element)>>)
            std::as_const(*element).accept(v);
        else
            element.accept(v);
    }
}

} // namespace Vyk::cad
