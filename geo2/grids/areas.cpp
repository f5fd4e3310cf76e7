/*
 * Measures, point tests and boolean operations on planar areas given as flat lists of rings. The
 * measures and point tests work directly on the rings, while the boolean operations convert both
 * inputs to Boost.Geometry multi-polygons, run the overlay there and convert the result back.
 * Offsetting and cleaning first edit the rings themselves and then pass the area through a union
 * with itself, which merges overlaps and rejects unusable shapes. Grouping holes under outer rings
 * relies on the same point test that callers use. No state is kept between calls.
 */
#include "geo2/grids/areas.h"

// GCC's optimiser reports maybe-uninitialised values deep inside the
// overlay code of Boost.Geometry (envelope and rescale states it fills on
// every path); the report is about the library, not about this file.
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Boost.Math, which Boost.Geometry pulls in, still includes a header that
// announces its own deprecation on every build.
#define BOOST_ALLOW_DEPRECATED_HEADERS
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#undef BOOST_ALLOW_DEPRECATED_HEADERS

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace Vyk::geo2 {

namespace areas_detail {

namespace bg = boost::geometry;
using bg_point = bg::model::d2::point_xy<double>;
// Counter-clockwise outer rings, open like our rings (no repeated first point).
using bg_polygon = bg::model::polygon<bg_point, false, false>;
using bg_multi_polygon = bg::model::multi_polygon<bg_polygon>;

[[noreturn]] inline void throw_malformed()
{
    throw std::runtime_error("malformed area given as input to area binary operation");
}

// The ring without consecutive repeated points (the closing pair included).
inline ring without_repeats(const ring& r)
{
    // Repeats are found by exact comparison, so (0,0) (1,0) (1,1) (0,0) becomes three points,
    // while points that differ by a rounding error both stay. A ring of one repeated point keeps
    // that single point.
    ring out;
    out.is_hole = r.is_hole;
    for (const auto& p : r.points)
        if (out.points.empty() || p.x != out.points.back().x || p.y != out.points.back().y)
            out.points.push_back(p);
    while (out.points.size() > 1 && out.points.front().x == out.points.back().x &&
           out.points.front().y == out.points.back().y)
        out.points.pop_back();
    return out;
}

inline void append_points(const ring& r, bg_polygon::ring_type& target)
{
    for (const auto& p : r.points)
        target.push_back(bg_point(p.x, p.y));
}

// One input as a valid multi-polygon: rings checked and tidied, holes
// attached, each polygon oriented, and overlapping polygons merged.
inline bg_multi_polygon to_multi_polygon(const area& input)
{
    // Every coordinate is checked before its ring can be dropped, so a NaN in a two-point ring
    // still throws. Rings with no signed area are left out here and never reach the validity check
    // below.
    area usable;
    for (const auto& r : input) {
        for (const auto& p : r.points)
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                throw_malformed();
        ring tidy = without_repeats(r);
        if (tidy.points.size() >= 3 && ring_signed_area(tidy) != 0)
            usable.push_back(std::move(tidy));
    }
    bg_multi_polygon merged;
    for (const auto& group : group_rings(usable)) {
        bg_polygon polygon;
        append_points(group.outer, polygon.outer());
        for (const auto& hole : group.holes) {
            polygon.inners().emplace_back();
            append_points(hole, polygon.inners().back());
        }
        // Reverses rings that run against the polygon type, so inputs need not be oriented
        // beforehand. It must come before is_valid, which also rejects wrongly oriented rings.
        bg::correct(polygon);
        if (!bg::is_valid(polygon))
            throw_malformed();
        if (merged.empty()) {
            merged.push_back(std::move(polygon));
            continue;
        }
        // The union is written to a separate object because merged is still being read as an
        // input. Where a later outer ring covers a hole of an earlier one, this step fills that
        // part of the hole.
        bg_multi_polygon next;
        bg::union_(merged, polygon, next);
        merged = std::move(next);
    }
    return merged;
}

inline void append_ring(const bg_polygon::ring_type& source, bool is_hole, area& target)
{
    ring r;
    r.is_hole = is_hole;
    r.points.reserve(source.size());
    for (const auto& p : source)
        r.points.push_back({p.x(), p.y()});
    target.push_back(std::move(r));
}

// The hole flag comes from a ring's place in the polygon, not from its direction.
inline area from_multi_polygon(const bg_multi_polygon& source)
{
    area out;
    for (const auto& polygon : source) {
        append_ring(polygon.outer(), false, out);
        for (const auto& hole : polygon.inners())
            append_ring(hole, true, out);
    }
    return out;
}

// Twice the signed area of the triangle o-a-b, positive for a left turn: (0,0), (1,0), (0,1) gives
// 1 for a triangle of area 0.5. Callers that need the area must halve it.
inline double cross(const vertex<double>& o, const vertex<double>& a, const vertex<double>& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Distance from p to the segment a-b and p's position along it (0 at a, 1 at b).
inline std::pair<double, double> segment_distance(const vertex<double>& p, const vertex<double>& a,
                                                  const vertex<double>& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    // Projects p onto the line through a and b; a zero-length segment uses t = 0 and so measures
    // the distance to a. Clamping turns positions past an end into that end: for p (5,3) and the
    // segment (0,0)-(4,0), t is 20/16, becomes 1, and the distance is hypot(1,3).
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return {std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)), t};
}

// The ring moved by `distance` along the bisectors of its corners; the ring
// must run counter-clockwise for an outer ring and clockwise for a hole, so
// that the right-hand normal points away from the area.
inline ring offset_ring(const ring& input, double distance)
{
    // Repeated points must go first, because a zero-length edge would make the normal below divide
    // by zero. A ring left with fewer than three points is returned unmoved, and the later union
    // drops it.
    const ring r = without_repeats(input);
    const std::size_t n = r.points.size();
    if (n < 3)
        return r;
    // Unit normal to the right of the edge that starts at the given point: the edge (0,0)-(1,0)
    // gives (0,-1), which is outside a counter-clockwise ring.
    auto normal = [&](std::size_t from) {
        const auto& a = r.points[from];
        const auto& b = r.points[(from + 1) % n];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        return vertex<double>{(b.y - a.y) / length, -(b.x - a.x) / length};
    };
    ring out;
    out.is_hole = r.is_hole;
    out.points.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const vertex<double> before = normal((i + n - 1) % n);
        const vertex<double> after = normal(i);
        // One plus the cosine of the angle between the two normals. Dividing their sum by it puts
        // the new corner at the given distance from both edge lines: normals (-1,0) and (0,-1)
        // with distance 1 move (0,0) to (-1,-1). The sharper the corner, the smaller this value
        // and the farther the point moves.
        const double denominator = 1 + before.x * after.x + before.y * after.y;
        const auto& v = r.points[i];
        // A corner that turns right back on itself has no bisector point.
        if (denominator < 1e-12)
            out.points.push_back({v.x + distance * before.x, v.y + distance * before.y});
        else
            out.points.push_back({v.x + distance * (before.x + after.x) / denominator,
                                  v.y + distance * (before.y + after.y) / denominator});
    }
    return out;
}

} // namespace areas_detail

// Sums each x times the difference of its neighbours' y values, then halves the sum. The unit
// square (0,0) (1,0) (1,1) (0,1) gives 0 + 1 + 1 + 0 = 2, so 1; in reverse order it gives -1.
double ring_signed_area(const ring& r)
{
    const std::size_t n = r.points.size();
    if (n < 3)
        return 0;
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& previous = r.points[(i + n - 1) % n];
        const auto& next = r.points[(i + 1) % n];
        sum += r.points[i].x * (next.y - previous.y);
    }
    return sum / 2;
}

// An outer ring of size 10 with a hole of size 12 gives -2, the sign that point_in_area takes to
// mean an inverted area.
double area_of_rings(const area& a)
{
    double sum = 0;
    for (const auto& r : a) {
        const double size = std::fabs(ring_signed_area(r));
        sum += r.is_hole ? -size : size;
    }
    return sum;
}

bool ring_on_boundary(const vertex<double>& p, const ring& r)
{
    const std::size_t n = r.points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& a = r.points[i];
        const auto& b = r.points[(i + 1) % n];
        if (p.x == a.x && p.y == a.y)
            return true;
        if ((p.y > a.y && p.y > b.y) || (p.y < a.y && p.y < b.y))
            continue;
        if (a.y == b.y && b.y == p.y) {
            if (p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x))
                return true;
            continue;
        }
        // The x of the edge at p's height, compared without tolerance: for the edge (0,0)-(2,2)
        // and p (1,1) it is exactly 1. On sloping edges rounding decides whether a nearby point
        // matches.
        const double x = a.y == b.y ? a.x : a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y);
        if (x == p.x)
            return true;
    }
    return false;
}

// Counts the edges crossed to the left of p; an odd count means inside. At a vertex level with p,
// two edges going up count zero times, two going down count twice, and one of each counts once, so
// parity changes only where the ring really passes p's height.
bool ring_strictly_contains(const vertex<double>& p, const ring& r)
{
    const std::size_t n = r.points.size();
    bool inside = false;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& a = r.points[i];
        const auto& b = r.points[(i + 1) % n];
        if (a.y == b.y && b.y == p.y && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x))
            return false;
        if ((p.y > a.y && p.y > b.y) || (p.y < a.y && p.y < b.y))
            continue;
        // A horizontal edge at p's height that does not reach p gets this far, unlike in
        // ring_on_boundary. Testing for equal y values avoids dividing by zero, and the rule below
        // then leaves that edge uncounted.
        const double x = a.y == b.y ? a.x : a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y);
        if (x == p.x)
            return false;
        // An edge counts at its upper end only, so a vertex at p's height is counted once.
        if (p.x > x && p.y != std::min(a.y, b.y))
            inside = !inside;
    }
    return inside;
}

// Each ring holding p flips the result, so a point in an outer ring and its hole is out. A point
// inside two overlapping outer rings is out as well, whereas the boolean operations merge such
// rings.
bool ring_parity(const vertex<double>& p, const area& a, bool outer_edges_out, bool hole_edges_out)
{
    bool parity = false;
    for (const auto& r : a) {
        const bool edges_in = r.is_hole ? !hole_edges_out : !outer_edges_out;
        if ((edges_in && ring_on_boundary(p, r)) || ring_strictly_contains(p, r))
            parity = !parity;
    }
    return parity;
}

bool point_in_area(const vertex<double>& p, const area& a, bool outer_edges_out, bool hole_edges_out)
{
    if (a.empty())
        return false;
    const bool parity = ring_parity(p, a, outer_edges_out, hole_edges_out);
    // A lone hole has negative area, so a point beyond it has parity false and is reported as
    // inside.
    return area_of_rings(a) >= 0 ? parity : !parity;
}

bool area_is_not_negative(const area& a)
{
    return area_of_rings(a) >= 0;
}

void orient_rings(area& a)
{
    for (auto& r : a) {
        const double signed_area = ring_signed_area(r);
        if (r.is_hole ? signed_area > 0 : signed_area < 0)
            std::reverse(r.points.begin(), r.points.end());
    }
}

// Changing role and direction together keeps an oriented area oriented and negates area_of_rings.
// Inverting twice restores the area.
void invert_area(area& a)
{
    for (auto& r : a) {
        r.is_hole = !r.is_hole;
        std::reverse(r.points.begin(), r.points.end());
    }
}

area inverted_area(area a)
{
    invert_area(a);
    return a;
}

std::vector<ring_polygon> group_rings(const area& a)
{
    std::vector<ring_polygon> polygons;
    for (const auto& r : a)
        if (!r.is_hole)
            polygons.push_back({r, {}});
    // The sort uses signed area, so outer rings that run clockwise come last whatever their size.
    std::stable_sort(polygons.begin(), polygons.end(), [](const ring_polygon& x, const ring_polygon& y) {
        return ring_signed_area(x.outer) > ring_signed_area(y.outer);
    });
    for (const auto& r : a) {
        if (!r.is_hole || r.points.empty())
            continue;
        for (auto& polygon : polygons) {
            // With both flags false, a hole whose first point lies on the outer ring's edge still
            // belongs to it. Only this first point is tested.
            if (point_in_area(r.points.front(), area{polygon.outer}, false, false)) {
                polygon.holes.push_back(r);
                break;
            }
        }
    }
    return polygons;
}

// Points are compared index by index, so the same outline started at another point or run the
// other way is unequal. The negated comparison makes a NaN coordinate unequal too.
bool rings_equal(const ring& a, const ring& b, double tolerance)
{
    if (a.points.size() != b.points.size() || a.is_hole != b.is_hole)
        return false;
    for (std::size_t i = 0; i < a.points.size(); ++i)
        if (!(std::fabs(a.points[i].x - b.points[i].x) <= tolerance &&
              std::fabs(a.points[i].y - b.points[i].y) <= tolerance))
            return false;
    return true;
}

bool areas_equal(const area& a, const area& b, double tolerance)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!rings_equal(a[i], b[i], tolerance))
            return false;
    return true;
}

void area_binary_operation(area_operation operation, const area& a, const area& b, area& result)
{
    namespace ad = areas_detail;
    const int code = static_cast<int>(operation);
    if (code < 0 || code > 3)
        throw std::invalid_argument("area binary operation: unknown operation");
    // These cases are empty whatever the other area holds, so that area is not validated. Other
    // calls with one empty input go on, and the remaining area comes back merged and oriented.
    if ((a.empty() &&
         (b.empty() || operation == area_operation::intersection || operation == area_operation::difference)) ||
        (b.empty() && operation == area_operation::intersection)) {
        result.clear();
        return;
    }
    try {
        const ad::bg_multi_polygon subject = ad::to_multi_polygon(a);
        const ad::bg_multi_polygon clip = ad::to_multi_polygon(b);
        ad::bg_multi_polygon out;
        switch (operation) {
        case area_operation::intersection: ad::bg::intersection(subject, clip, out); break;
        case area_operation::difference: ad::bg::difference(subject, clip, out); break;
        case area_operation::symmetric_difference: ad::bg::sym_difference(subject, clip, out); break;
        case area_operation::union_: ad::bg::union_(subject, clip, out); break;
        }
        // The result is assigned only after both inputs are converted and the overlay is done.
        // This lets it be the same object as an input, and leaves it unchanged when something
        // throws.
        result = ad::from_multi_polygon(out);
    } catch (const ad::bg::exception&) {
        ad::throw_malformed();
    }
}

area area_intersection(const area& a, const area& b)
{
    area result;
    area_binary_operation(area_operation::intersection, a, b, result);
    return result;
}

area area_difference(const area& a, const area& b)
{
    area result;
    area_binary_operation(area_operation::difference, a, b, result);
    return result;
}

area area_symmetric_difference(const area& a, const area& b)
{
    area result;
    area_binary_operation(area_operation::symmetric_difference, a, b, result);
    return result;
}

area area_union(const area& a, const area& b)
{
    area result;
    area_binary_operation(area_operation::union_, a, b, result);
    return result;
}

bool areas_intersect(const area& a, const area& b)
{
    if (a.empty() || b.empty())
        return false;
    return !area_intersection(a, b).empty();
}

area offset_area(area a, double distance)
{
    // Orientation must come first, since offset_ring moves points to the right of each edge. With
    // distance 1, a 10 by 10 outer square grows to 12 by 12 and a 4 by 4 hole shrinks to 2 by 2.
    orient_rings(a);
    for (auto& r : a)
        r = areas_detail::offset_ring(r, distance);
    return area_union(a, a);
}

area clean_area(area a, double tolerance)
{
    namespace ad = areas_detail;
    // A copy of the points as they were on entry, so that points inserted into one ring do not
    // affect the search on the next.
    std::vector<vertex<double>> all_points;
    for (const auto& r : a)
        all_points.insert(all_points.end(), r.points.begin(), r.points.end());

    for (auto& r : a) {
        const std::size_t n = r.points.size();
        if (n < 2)
            continue;
        std::vector<vertex<double>> points;
        for (std::size_t i = 0; i < n; ++i) {
            const auto& from = r.points[i];
            const auto& to = r.points[(i + 1) % n];
            points.push_back(from);
            std::vector<std::pair<double, vertex<double>>> on_edge;
            for (const auto& p : all_points) {
                const auto [distance, along] = ad::segment_distance(p, from, to);
                // The two end tests keep an edge from taking in its own ends or points that nearly
                // coincide with them. With tolerance 0.01, the edge (0,0)-(10,0) takes in
                // (5,0.005) and bends through it, so both outlines share that vertex.
                if (distance <= tolerance && std::hypot(p.x - from.x, p.y - from.y) > tolerance &&
                    std::hypot(p.x - to.x, p.y - to.y) > tolerance)
                    on_edge.push_back({along, p});
            }
            // Inserted points must follow the edge from start to end, or the ring would double
            // back on itself.
            std::stable_sort(on_edge.begin(), on_edge.end(),
                             [](const auto& x, const auto& y) { return x.first < y.first; });
            for (const auto& entry : on_edge)
                points.push_back(entry.second);
        }
        r.points = std::move(points);
    }

    for (auto& r : a) {
        // Each removal changes the neighbours' triangles, so the scan starts again until a pass
        // removes nothing. Requiring four points beforehand leaves at least three.
        for (bool removed = true; removed && r.points.size() >= 4;) {
            removed = false;
            const std::size_t n = r.points.size();
            for (std::size_t i = 0; i < n; ++i) {
                const auto& previous = r.points[(i + n - 1) % n];
                const auto& next = r.points[(i + 1) % n];
                // The limit is an absolute area and does not depend on the tolerance. A point
                // inserted exactly on a straight edge goes out again here, while (5,0.005) between
                // (0,0) and (10,0) spans 0.025 and stays.
                if (std::fabs(ad::cross(previous, r.points[i], next)) / 2 < 1e-15) {
                    r.points.erase(r.points.begin() + static_cast<std::ptrdiff_t>(i));
                    removed = true;
                    break;
                }
            }
        }
    }
    return area_union(a, a);
}

} // namespace Vyk::geo2

#pragma GCC diagnostic pop
