#pragma once
// Planar areas bounded by rings: outer boundaries and holes, in any order.
// A ring is closed implicitly (its last point joins its first, which is not
// repeated) and carries its own orientation: measures take each ring's
// absolute size and give holes the negative sign, so a hole need not run
// against its outer ring.
//
// The point and measure operations are exact double comparisons and never
// fail; a NaN coordinate makes every comparison false. The boolean
// operations, offsetting and cleaning throw std::runtime_error "malformed
// area given as input to area binary operation" for input they cannot use.
#include "core/vertex.h"

#include <vector>

namespace Vyk::geo2 {

struct ring
{
    std::vector<vertex<double>> points;
    bool is_hole{false};
};

using area = std::vector<ring>;

// One outer ring with the holes that lie in it.
struct ring_polygon
{
    ring outer;
    std::vector<ring> holes;
};

enum class area_operation {
    intersection = 0,
    difference = 1, // A minus B
    symmetric_difference = 2,
    union_ = 3,
};

// Shoelace area: positive for a counter-clockwise ring (y up), 0 for fewer
// than three points. Never fails.
double ring_signed_area(const ring& r);
// Sum of the rings' absolute areas, holes counted negative. Never fails.
double area_of_rings(const area& a);
// True when p is a vertex of the ring or lies exactly on one of its edges.
// Never fails.
bool ring_on_boundary(const vertex<double>& p, const ring& r);
// Crossing test: true when p lies inside the ring and not on its boundary; a
// vertex at p's height counts once (an edge counts at its upper end only).
// Never fails.
bool ring_strictly_contains(const vertex<double>& p, const ring& r);
// True when p lies in the area. With a flag false, the boundary of rings of
// that kind counts as part of the ring's inside (an outer ring's edge is in
// the area, a hole's edge is in the hole); with it true, as outside. An area
// whose holes outweigh its outer rings counts as everything outside its
// holes. An area without rings contains nothing. Never fails.
bool point_in_area(const vertex<double>& p, const area& a, bool outer_edges_out, bool hole_edges_out);
// The parity of point_in_area without the correction for negative areas.
// Never fails.
bool ring_parity(const vertex<double>& p, const area& a, bool outer_edges_out, bool hole_edges_out);
// area_of_rings(a) >= 0. Never fails.
bool area_is_not_negative(const area& a);
// Makes outer rings counter-clockwise and holes clockwise by reversing the
// rings that run the other way. Never fails.
void orient_rings(area& a);
// Flips is_hole of every ring and reverses its points. Never fails.
void invert_area(area& a);
area inverted_area(area a);
// The outer rings by decreasing signed area, each with the holes whose first
// point lies in it (the first such outer ring in that order); a hole in no
// outer ring belongs to no polygon. Throws std::bad_alloc only.
std::vector<ring_polygon> group_rings(const area& a);
// Same point count, same is_hole and every coordinate within `tolerance`.
// Never fails.
bool rings_equal(const ring& a, const ring& b, double tolerance);
// Same ring count and rings_equal ring by ring in order. Never fails.
bool areas_equal(const area& a, const area& b, double tolerance);

// Boolean operation of A (subject) and B (clip) into `result` (replaced).
// The result's outer rings run counter-clockwise and are followed by their
// holes (clockwise, is_hole set). Within each input, overlapping outer rings
// are merged first; rings with fewer than three distinct points and holes in
// no outer ring take no part. Throws std::runtime_error "malformed area given
// as input to area binary operation" when a coordinate is not finite, a
// polygon is not valid after orientation (a ring crossing itself, a hole
// crossing its outer ring) or the overlay fails; std::invalid_argument for an
// operation outside the enumeration. `result` may be A or B.
void area_binary_operation(area_operation operation, const area& a, const area& b, area& result);
// The four operations as new areas; they fail as area_binary_operation.
area area_intersection(const area& a, const area& b);
area area_difference(const area& a, const area& b);
area area_symmetric_difference(const area& a, const area& b);
area area_union(const area& a, const area& b);
// False when either area has no ring, else whether their intersection has a
// ring. Fails as area_binary_operation.
bool areas_intersect(const area& a, const area& b);
// Every ring moved outwards by `distance` (inwards when negative) along the
// bisectors of its corners, outer rings growing and holes shrinking, then
// merged by a union with itself. Fails as area_binary_operation.
area offset_area(area a, double distance);
// Points lying within `tolerance` of an edge (and farther than `tolerance`
// from both its ends) are inserted into that edge; points forming with their
// neighbours a triangle of area below 1e-15 are removed while a ring keeps
// at least three points; the result is merged by a union with itself. Fails
// as area_binary_operation.
area clean_area(area a, double tolerance);

} // namespace Vyk::geo2
