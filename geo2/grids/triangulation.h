#pragma once
// Delaunay triangulation of a planar point set by sweep-hull: a seed triangle
// near the centre of the data, the other points added in order of distance
// from the seed's circumcentre, each joined to the part of the convex hull it
// sees, and every new triangle made locally Delaunay by edge flips. A
// pseudo-angle hash of hull points keeps the hull search close to O(1) per
// point; flips use an explicit stack instead of recursion.
//
// The predicates are plain double arithmetic with fixed tie rules (strict
// in-circle test, so four co-circular points never flip; lowest index wins
// seed ties; equal distances sort by x, then y). These rules decide which of
// two triangles a point on their shared edge falls in, so they must not
// change. Every triangle (a, b, c) has orient(a, b, c) > 0, which is
// clockwise when y points up.
//
// Points that coincide (within 2.220446049250313e-16 in both coordinates)
// with the point before them in sweep order or with a seed point (seeds are
// never chosen within that distance of each other), points the
// hull cannot see, and points with a non-finite coordinate belong to no
// triangle. Non-finite points also widen no bounding box and sort last, so
// the triangles of the other points are those they would have without them.
#include "core/triangle_mesh.h"
#include "core/vertex.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Vyk::geo2 {

class triangulation
{
public:
    static constexpr std::uint32_t NONE = 0xFFFFFFFFu;

    // Triangulates the points (coords[2k], coords[2k + 1]); a trailing odd
    // value is ignored. `coords` must outlive the object. Throws
    // std::runtime_error "could not find first point" (no point, or none at a
    // finite distance from the centre of the box), "could not find second
    // point" (every other point equals the first seed within the tolerance), "not triangulation"
    // (no third point gives a finite circumcircle: all points on one line or
    // fewer than three distinct ones), "Cannot link edge" (internal
    // inconsistency); std::length_error for more than 2^32 - 2 points.
    explicit triangulation(const std::vector<double>& coords);

    // Twice the signed area of the final hull (compensated sum). Never fails.
    double hull_area() const;

    const std::vector<double>& coords;
    // Three point indexes per triangle.
    std::vector<std::uint32_t> triangles;
    // Half-edge e (from triangles[e] to the next corner of its triangle) ->
    // the opposite half-edge in the neighbouring triangle, NONE on the hull.
    std::vector<std::uint32_t> opposite;
    // The convex hull as a doubly linked ring; hull_next[p] == p marks a
    // point removed from the hull (points never on it keep 0).
    std::vector<std::uint32_t> hull_previous;
    std::vector<std::uint32_t> hull_next;
    // For a hull point p, the half-edge of the hull edge that starts at p.
    std::vector<std::uint32_t> hull_triangle;
    std::uint32_t hull_first{0};
    // The seed triangle's points, in the order of the first triangle.
    std::array<std::uint32_t, 3> seeds{};

private:
    // The helpers below run once or more per point of the sweep; inlined on purpose.
    [[gnu::always_inline]] inline std::uint32_t add_triangle(std::uint32_t i0, std::uint32_t i1, std::uint32_t i2,
                                                             std::uint32_t a, std::uint32_t b, std::uint32_t c);
    [[gnu::always_inline]] inline void link(std::uint32_t a, std::uint32_t b);
    std::uint32_t legalize(std::uint32_t a);
    [[gnu::always_inline]] inline std::uint32_t hash_key(double x, double y) const;
    [[gnu::always_inline]] inline bool visible_side(double x, double y, std::uint32_t q, std::uint32_t r) const;
    [[gnu::always_inline]] inline bool in_circle(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                                 std::uint32_t p) const;

    std::vector<std::uint32_t> edge_hash_;
    std::vector<std::uint32_t> flip_stack_;
    double centre_x_{0};
    double centre_y_{0};
    std::uint32_t hash_size_{0};
    // Half-edges written so far.
    std::uint32_t edges_{0};
};

// Replaces the triangles of `tin` by the Delaunay triangulation of its
// vertices' plan coordinates, in the order the triangulation produces them.
// With fewer than three vertices nothing changes. Exceptions of the
// triangulation pass through; the triangle list is empty then.
void triangulate_tin(cg::triangle_mesh<vertex3d<double, double>, std::uint32_t>& tin);

} // namespace Vyk::geo2
