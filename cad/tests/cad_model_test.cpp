/*
 * Builds small drawing trees in memory and checks attribute lookups, moves and clones, visitor
 * walks, segment kinds, the closed test of a line and the renumbering of duplicate ids. Trees are
 * put together by pushing new objects into pointer containers, which own them from then on.
 * Several walks are checked by visitors that write what they meet into a string, so one comparison
 * covers both kinds and order. The closed test and the renumbering run over tables of cases. Each
 * test builds its own objects and shares none.
 */
#include "cad/model/cad_primitive.h"
#include "cad/model/geom_segments.h"
#include "cad/model/visitor_utilities.h"

#include <boost/ptr_container/exception.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace cad_model_test {

namespace cad = Vyk::cad;
namespace geom = Vyk::cad::geom;
using Vyk::zkf::tag;
using xy = Vyk::vertex<double>;
using xyz = Vyk::vertex3d<double, double>;

// A primitive that keeps the base's type code.
class bare_primitive : public cad::primitive
{
public:
    bare_primitive* clone() const override { return new bare_primitive(*this); }
    void accept(cad::visitor&) const override {}
    void accept(cad::modifying_visitor&) override {}
};

// The child belongs to g.children, so the returned reference is good only while the child stays in
// g. Growing the container moves pointers, not children, so earlier references survive later
// calls.
template <class T>
T& add(cad::group& g, std::uint32_t id = 0)
{
    auto* p = new T;
    p->id = id;
    g.children.push_back(p);
    return *p;
}

// Records the walk as text: "<" and ">" around groups, named by their id.
class trace_visitor : public cad::visitor
{
public:
    std::string trace;
    std::uint32_t pruned_id = 0xFFFFFFFF;

    // The id is written before the answer is given, so a refused group still leaves its opening
    // mark: with pruned_id 2 the trace holds "<2" but no " 2>".
    bool enter_group(const cad::group& g) override
    {
        trace += "<" + std::to_string(g.id);
        return g.id != pruned_id;
    }
    void leave_group(const cad::group& g) override { trace += " " + std::to_string(g.id) + ">"; }
    void visit_point_3d(const cad::point_3d& p) override { trace += " p" + std::to_string(p.id); }
    void visit_line(const cad::line& l) override { trace += " l" + std::to_string(l.id); }
};

TEST(CadModel, TypeCodesFollowTheKinds)
{
    EXPECT_EQ(bare_primitive().type(), 0);
    EXPECT_EQ(cad::group().type(), 1);
    EXPECT_EQ(cad::point_3d().type(), 2);
    EXPECT_EQ(cad::line().type(), 3);
    EXPECT_EQ(cad::area().type(), 4);
    EXPECT_EQ(cad::point_cloud().type(), 5);
    EXPECT_EQ(cad::triangle_mesh().type(), 6);
}

TEST(CadModel, TagsAndColours)
{
    // A key packs four letters with the first in the highest byte: k, l, s, i are 0x6B, 0x6C,
    // 0x73, 0x69.
    EXPECT_EQ(cad::klsi_key, 0x6B6C7369u);
    EXPECT_EQ(cad::name_key, 0x6E616D65u);
    // The top byte is alpha: 0x80 is 128 and gives 128/255, about 0.502. The comparison is exact,
    // so dividing by 256 instead would fail.
    const cad::color c = cad::color_from_argb(0x80FF0000u);
    EXPECT_EQ(c, (cad::color{1.0f, 0.0f, 0.0f, 128.0f / 255.0f}));
}

TEST(CadModel, LookupsGiveTheStoredValueOrExactlyTheFallback)
{
    cad::point_3d p;
    const double fallback = 7.0;
    // Addresses are compared, not values: a miss hands back the very pointer passed in, so a null
    // fallback tells a missing key from a stored one.
    EXPECT_EQ(p.find_double_attribute(tag("rad1"), &fallback), &fallback);
    EXPECT_EQ(p.find_double_attribute(tag("rad1"), nullptr), nullptr);
    p.double_attributes[tag("rad1")] = 2.5;
    const double* found = p.find_double_attribute(tag("rad1"), nullptr);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, 2.5);

    const cad::color black{0, 0, 0, 1};
    EXPECT_EQ(p.find_color_attribute(tag("lcol"), &black), &black);
    EXPECT_EQ(p.find_color_attribute(tag("lcol"), nullptr), nullptr);

    EXPECT_FALSE(p.has_text_attribute(cad::name_key));
    EXPECT_EQ(p.get_text_attribute(cad::name_key, "none"), "none");
    EXPECT_EQ(p.name(), "");
    p.text_attributes[cad::name_key] = "Pier";
    EXPECT_TRUE(p.has_text_attribute(cad::name_key));
    EXPECT_EQ(p.name(), "Pier");

    EXPECT_FALSE(cad::has_klsi_attribute(p));
    // The presence of the key counts, not its value: 0 still marks the primitive.
    p.int_attributes[cad::klsi_key] = 0;
    EXPECT_TRUE(cad::has_klsi_attribute(p));
}

TEST(CadModel, CustomAttributesAreReplacedByTheOrderedMap)
{
    cad::line l;
    l.custom_attributes["old"] = "gone";
    // The pairs are given as b, a, but the map sorts by key, so begin() is a. Two entries, not
    // three, show that the call does not merge.
    l.set_custom_attributes({{"b", "2"}, {"a", "1"}});
    ASSERT_EQ(l.custom_attributes.size(), 2u);
    EXPECT_EQ(l.custom_attributes.begin()->first, "a");
    EXPECT_EQ(l.custom_attributes["b"], "2");
    l.set_custom_attributes({});
    EXPECT_TRUE(l.custom_attributes.empty());
}

TEST(CadModel, MoveTakesTheMapsAndCopiesTheId)
{
    cad::point_3d source;
    source.id = 9;
    source.int_attributes[1] = 1;
    source.text_attributes[2] = "t";
    source.custom_attributes["k"] = "v";
    // The source keeps id 9 while its maps end up empty, so putting both objects into one tree
    // would give a duplicate id.
    cad::point_3d target(std::move(source));
    EXPECT_EQ(target.id, 9u);
    EXPECT_EQ(target.int_attributes.at(1), 1);
    EXPECT_TRUE(source.int_attributes.empty());
    EXPECT_TRUE(source.text_attributes.empty());
    EXPECT_TRUE(source.custom_attributes.empty());
    EXPECT_EQ(source.id, 9u);

    // Both references name target, so the assignment moves the primitive onto itself. An
    // assignment that cleared its target first would lose the maps.
    cad::primitive& base = target;
    cad::primitive& self = target;
    base = std::move(self);
    EXPECT_EQ(target.int_attributes.at(1), 1);
    EXPECT_EQ(target.custom_attributes.at("k"), "v");
}

TEST(CadModel, ClonedGroupOfGroupsIsIndependent)
{
    cad::group root;
    auto& inner = add<cad::group>(root, 1);
    auto& point = add<cad::point_3d>(inner, 2);
    point.double_attributes[tag("zka1")] = 1.0;
    auto& line = add<cad::line>(inner, 3);
    line.segments.push_back(new geom::line({{0, 0}, {1, 1}}));

    // clone hands over ownership, hence the unique_ptr; from the base type, as_group is needed to
    // reach the children.
    std::unique_ptr<cad::primitive> copy(root.clone());
    auto* copied_root = cad::as_group(copy.get());
    ASSERT_NE(copied_root, nullptr);
    auto* copied_inner = cad::as_group(&copied_root->children.at(0));
    ASSERT_NE(copied_inner, nullptr);
    ASSERT_EQ(copied_inner->children.size(), 2u);

    // The copy is changed in three places: an attribute, a vertex inside a segment and the child
    // count. A clone that shared child or segment pointers would let these changes show in the
    // original.
    copied_inner->children.at(0).double_attributes[tag("zka1")] = 5.0;
    auto& copied_segment = dynamic_cast<geom::line&>(dynamic_cast<cad::line&>(copied_inner->children.at(1)).segments[0]);
    copied_segment.vertices[0].x = 42.0;
    copied_inner->children.push_back(new cad::point_3d);

    EXPECT_EQ(point.double_attributes.at(tag("zka1")), 1.0);
    EXPECT_EQ(dynamic_cast<geom::line&>(line.segments[0]).vertices[0].x, 0.0);
    EXPECT_EQ(inner.children.size(), 2u);
    EXPECT_TRUE(cad::is_group(&inner));
    EXPECT_FALSE(cad::is_group(&point));
    EXPECT_EQ(cad::as_group(static_cast<cad::primitive*>(nullptr)), nullptr);
}

TEST(CadModel, PointCloudCopyCarriesPointsButNoChannels)
{
    cad::point_cloud cloud;
    cloud.points.push_back(xyz{{1, 2}, 3});
    cloud.int_attributes[1021] = 1;
    cloud.double_channels.push_back({tag("intn"), {0.5}});
    // The clone has the point and the integer attribute but no double_channels, so code that needs
    // the channels must read them from the source cloud.
    std::unique_ptr<cad::point_cloud> copy(cloud.clone());
    EXPECT_EQ(copy->points.size(), 1u);
    EXPECT_EQ(copy->int_attributes.at(1021), 1);
    EXPECT_TRUE(copy->double_channels.empty());
}

TEST(CadModel, NullChildrenAndSegmentsAreRefused)
{
    cad::group g;
    try {
        // The container throws before it stores anything, so walks can follow children without
        // null checks. The text compared below is Boost's own.
        g.children.push_back(static_cast<cad::primitive*>(nullptr));
        ADD_FAILURE() << "null child accepted";
    } catch (const boost::bad_pointer& e) {
        EXPECT_STREQ(e.what(), "Null pointer in 'push_back()'");
    }
    cad::line l;
    EXPECT_THROW(l.segments.push_back(static_cast<geom::primitive*>(nullptr)), boost::bad_pointer);
}

TEST(CadVisitors, PrunedGroupShowsNoChildAndNoLeaveButSiblingsGoOn)
{
    cad::group root;
    root.id = 1;
    auto& pruned = add<cad::group>(root, 2);
    add<cad::point_3d>(pruned, 3);
    add<cad::line>(root, 4);
    auto& open = add<cad::group>(root, 5);
    add<cad::point_3d>(open, 6);

    trace_visitor walk;
    root.accept(walk);
    EXPECT_EQ(walk.trace, "<1<2 p3 2> l4<5 p6 5> 1>");

    trace_visitor pruning;
    pruning.pruned_id = 2;
    std::as_const(root).accept(pruning);
    // Refusing group 2 drops both " p3" and " 2>", so a visitor that keeps a stack must push only
    // when enter_group returns true.
    EXPECT_EQ(pruning.trace, "<1<2 l4<5 p6 5> 1>");
}

TEST(CadVisitors, ModifyingVisitorChangesTheTree)
{
    struct renamer : cad::modifying_visitor
    {
        // Only the point handler is overridden; p is reached because the base's enter_group lets
        // the walk into root.
        void visit_point_3d(cad::point_3d& p) override { p.position.z = 9.0; }
    };
    cad::group root;
    auto& p = add<cad::point_3d>(root);
    renamer r;
    root.accept(r);
    EXPECT_EQ(p.position.z, 9.0);
}

TEST(CadVisitors, AllPrimitivePointersLeaveGroupsOut)
{
    cad::group root;
    auto& inner = add<cad::group>(root);
    auto& point = add<cad::point_3d>(inner);
    auto& mesh = add<cad::triangle_mesh>(root);
    cad::get_all_primitive_pointers_visitor all;
    std::as_const(root).accept(all);
    // Addresses come in walk order, so the point inside inner precedes the mesh. They point into
    // the tree and are valid only as long as it lives.
    EXPECT_EQ(all.primitives(), (std::vector<const cad::primitive*>{&point, &mesh}));
}

// Segment visitors

class line_only_visitor : public geom::visitor
{
public:
    int lines = 0;
    void visit_line(const geom::line&) override { ++lines; }
};

class kind_visitor : public geom::visitor
{
public:
    // One letter per visited segment, capital for the 3D line and arc, so a wrong dispatch and a
    // wrong order both change the string.
    std::string kinds;
    void visit_spline(const geom::spline&) override { kinds += "s"; }
    void visit_elliptical_arc(const geom::elliptical_arc&) override { kinds += "e"; }
    void visit_arc_3d(const geom::arc_3d&) override { kinds += "A"; }
    void visit_arc(const geom::arc&) override { kinds += "a"; }
    void visit_line_3d(const geom::line_3d&) override { kinds += "L"; }
    void visit_line(const geom::line&) override { kinds += "l"; }
};

TEST(CadSegments, VisitorsReceiveOnlyTheirKinds)
{
    geom::arc arc;
    line_only_visitor lines;
    // The arc is visited once as non-const and once as const; neither way may pass it off as a
    // line.
    arc.accept(lines);
    std::as_const(arc).accept(lines);
    EXPECT_EQ(lines.lines, 0);

    cad::line line;
    line.segments.push_back(new geom::line);
    line.segments.push_back(new geom::line_3d);
    line.segments.push_back(new geom::arc);
    line.segments.push_back(new geom::arc_3d);
    line.segments.push_back(new geom::elliptical_arc);
    line.segments.push_back(new geom::spline);
    kind_visitor kinds;
    cad::accept_all(line.segments, kinds);
    EXPECT_EQ(kinds.kinds, "lLaAes");

    // These pointers borrow from line.segments, which must outlive them. accept_all follows the
    // vector's order, so segments 2 and 0 give "al".
    const std::vector<const geom::primitive*> pointers{&line.segments[2], &line.segments[0]};
    kind_visitor from_pointers;
    cad::accept_all(pointers, from_pointers);
    EXPECT_EQ(from_pointers.kinds, "al");
}

TEST(CadSegments, ArcsAreNeverEmpty)
{
    // A default arc has radius 0 and still counts two vertices, so an emptiness check does not
    // skip it.
    geom::arc arc;
    EXPECT_EQ(arc.radius, 0.0);
    EXPECT_FALSE(arc.is_empty());
    EXPECT_EQ(arc.vertex_count(), 2u);
    EXPECT_FALSE(geom::arc_3d().is_empty());
    EXPECT_EQ(geom::arc_3d().vertex_count(), 2u);
    EXPECT_FALSE(geom::elliptical_arc().is_empty());
    EXPECT_EQ(geom::elliptical_arc().vertex_count(), 2u);
}

TEST(CadSegments, PolylinesAndSplinesCountTheirPoints)
{
    EXPECT_TRUE(geom::line().is_empty());
    EXPECT_TRUE(geom::spline().is_empty());
    const geom::spline spline({xyz{{1, 2}, 7}, xyz{{3, 4}, 8}, xyz{{5, 6}, 9}, xyz{{7, 8}, 0}},
                              {0, 0, 0, 0, 1, 1, 1, 1}, 3);
    // The four points are counted, not the eight numbers of the second list; start and end read
    // the first and the fourth point.
    EXPECT_EQ(spline.vertex_count(), 4u);
    EXPECT_EQ(spline.start().x, 1.0);
    EXPECT_EQ(spline.start().y, 2.0);
    EXPECT_EQ(spline.end().x, 7.0);
    const geom::line_3d line({xyz{{1, 2}, 3}});
    EXPECT_EQ(line.vertex_count(), 1u);
    EXPECT_EQ(line.start().z, 3.0);
}

TEST(CadSegments, Line3dCloneCopiesTheVertexAttributes)
{
    // The key holds one value per vertex, 0.0 and 1.0. Changing a value in the copy and adding a
    // key to it must leave the source's maps as they were.
    geom::line_3d source({xyz{{0, 0}, 0}, xyz{{1, 0}, 0}}, {}, {{tag("vxmp"), {0.0, 1.0}}});
    std::unique_ptr<geom::line_3d> copy(source.clone());
    copy->double_vertex_attributes[tag("vxmp")][1] = 5.0;
    copy->int_vertex_attributes[tag("zka1")].push_back(1);
    EXPECT_EQ(source.double_vertex_attributes.at(tag("vxmp")), (std::vector<double>{0.0, 1.0}));
    EXPECT_TRUE(source.int_vertex_attributes.empty());
    EXPECT_EQ(copy->vertices.size(), 2u);
}

// cad::line::is_closed

struct closed_case
{
    const char* name;
    // Owning raw pointers: nothing frees them until the test loop pushes them into a line, so each
    // case must be used exactly once.
    std::vector<geom::primitive*> segments;
    bool closed;
};

geom::line* make_line_2d(std::vector<xy> points)
{
    return new geom::line(std::move(points));
}

geom::line_3d* make_line_3d(std::vector<xyz> points)
{
    return new geom::line_3d(std::move(points));
}

TEST(CadLine, IsClosedComparesTheOuterNonEmptySegments)
{
    // NaN is unequal to itself, so a ring that starts and ends on the same NaN point stays open.
    const double nan = std::nan("");
    std::vector<closed_case> cases = {
        {"no segments", {}, false},
        {"only empty segments", {make_line_2d({}), make_line_3d({})}, false},
        {"2D ring", {make_line_2d({{0, 0}, {1, 0}, {0, 0}})}, true},
        {"2D open", {make_line_2d({{0, 0}, {1, 0}})}, false},
        {"3D ring", {make_line_3d({xyz{{0, 0}, 1}, xyz{{1, 0}, 1}, xyz{{0, 0}, 1}})}, true},
        {"3D heights differ", {make_line_3d({xyz{{0, 0}, 1}, xyz{{1, 0}, 1}, xyz{{0, 0}, 2}})}, false},
        // Coordinates coincide, but a 2D start never closes against a 3D end.
        {"2D first, 3D last", {make_line_2d({{0, 0}, {1, 0}}), make_line_3d({xyz{{1, 0}, 0}, xyz{{0, 0}, 0}})}, false},
        {"3D first, 2D last", {make_line_3d({xyz{{0, 0}, 0}, xyz{{1, 0}, 0}}), make_line_2d({{1, 0}, {0, 0}})}, false},
        {"empty segments around a ring",
         {make_line_3d({}), make_line_2d({{0, 0}, {1, 0}}), make_line_2d({{1, 0}, {0, 0}}), make_line_2d({})},
         true},
        {"NaN never equals", {make_line_2d({{nan, 0}, {1, 0}, {nan, 0}})}, false},
    };
    {
        auto* arc = new geom::arc;
        arc->start_point = {1, 0};
        arc->end_point = {0, 1};
        // The polyline starts at (0, 1), where the arc ends, so the two kinds of 2D segment close.
        // The short arc below ends at (0, 0.5) against a start of (0, 0).
        cases.push_back({"an arc closes a polyline", {make_line_2d({{0, 1}, {1, 0}}), arc}, true});
        auto* short_arc = new geom::arc;
        short_arc->start_point = {1, 0};
        short_arc->end_point = {0, 0.5};
        cases.push_back({"an arc ends short", {make_line_2d({{0, 0}, {1, 0}}), short_arc}, false});
    }
    for (auto& c : cases) {
        cad::line line;
        for (auto* segment : c.segments)
            line.segments.push_back(segment);
        EXPECT_EQ(line.is_closed(), c.closed) << c.name;
    }
}

// cad::fix_ids

struct id_tree
{
    cad::group root;
    std::vector<cad::primitive*> order; // pre-order, root first
};

// A root with the first id and a flat list of children with the others.
std::unique_ptr<id_tree> make_id_tree(const std::vector<std::uint32_t>& ids)
{
    // The tree lives on the heap because order keeps the address of its root; returning the
    // unique_ptr leaves that address unchanged.
    auto tree = std::make_unique<id_tree>();
    tree->root.id = ids.at(0);
    tree->order.push_back(&tree->root);
    for (std::size_t i = 1; i < ids.size(); ++i)
        tree->order.push_back(&add<cad::point_3d>(tree->root, ids[i]));
    return tree;
}

// In {5, 7, 5} the first 5 keeps its id and the second becomes 8, one above the highest; one id
// changed and 9 is free next. In the last case the second 0xFFFFFFFE takes 0xFFFFFFFF and the
// third takes 1, because 0 belongs to a primitive met later.
TEST(CadFixIds, RenumbersLaterDuplicatesAboveTheHighest)
{
    struct fix_case
    {
        std::vector<std::uint32_t> before;
        std::vector<std::uint32_t> after;
        std::uint32_t renumbered;
        std::uint32_t next_free;
    };
    const fix_case cases[] = {
        {{3, 1, 2}, {3, 1, 2}, 0, 4},
        {{0, 0, 0}, {0, 1, 2}, 2, 3},
        {{5, 7, 5}, {5, 7, 8}, 1, 9},
        // Unsigned: 0x80000000 is above 5.
        {{5, 0x80000000u, 5}, {5, 0x80000000u, 0x80000001u}, 1, 0x80000002u},
        // The counter would wrap: the lowest identifiers still free are used.
        {{0xFFFFFFFFu, 0, 0, 2, 0xFFFFFFFFu}, {0xFFFFFFFFu, 0, 1, 2, 3}, 2, 4},
        {{0, 0xFFFFFFFFu, 1}, {0, 0xFFFFFFFFu, 1}, 0, 2},
        // The counter reaches its end during the pass: the 0 met last keeps its id.
        {{0xFFFFFFFEu, 0xFFFFFFFEu, 0xFFFFFFFEu, 0}, {0xFFFFFFFEu, 0xFFFFFFFFu, 1, 0}, 2, 2},
    };
    for (const auto& c : cases) {
        auto tree = make_id_tree(c.before);
        EXPECT_EQ(cad::fix_ids(tree->root), c.renumbered);
        std::vector<std::uint32_t> after;
        for (const auto* p : tree->order)
            after.push_back(p->id);
        EXPECT_EQ(after, c.after);
        // The cast lets the stored integer be compared as an unsigned id: 0x80000002 does not fit
        // a signed 32-bit integer.
        EXPECT_EQ(static_cast<std::uint32_t>(tree->root.int_attributes.at(cad::next_free_id_key)), c.next_free);
    }
}

TEST(CadFixIds, NestedTreesAreWalkedInPreOrder)
{
    cad::group root;
    root.id = 4;
    auto& inner = add<cad::group>(root, 4);
    add<cad::point_3d>(inner, 4);
    add<cad::line>(root, 1);
    cad::find_highest_id highest;
    std::as_const(root).accept(highest);
    EXPECT_EQ(highest.highest, 4u);
    // Root is met first and keeps 4, inner becomes 5 and its point 6. The line's 1 is unique and
    // stays, so two ids change and 7 is free next.
    EXPECT_EQ(cad::fix_ids(root), 2u);
    EXPECT_EQ(inner.id, 5u);
    EXPECT_EQ(inner.children[0].id, 6u);
    EXPECT_EQ(root.int_attributes.at(cad::next_free_id_key), 7);
}

} // namespace cad_model_test
