/*
 * Joins scattered plan points into Delaunay triangles by a sweep. The constructor picks a seed
 * triangle near the middle, sorts the points by distance from its circumcentre and joins each to
 * the hull edges it sees; legalize then flips edges that fail the circle test. Half-edges come in
 * threes: half-edge k starts at point triangles[k], and opposite[k] is its twin in the
 * neighbouring triangle, or NONE on the hull. Triangles and hull run clockwise with y up, and the
 * sign tests rely on it. triangulate_tin runs this on a mesh.
 */
#include "geo2/grids/triangulation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Vyk::geo2 {

namespace triangulation_detail {

constexpr double max_double = std::numeric_limits<double>::max();
constexpr double same_point_tolerance = 2.220446049250313e-16;

// Negative when p, q, r turn counterclockwise with y up, positive when clockwise, zero when
// collinear: (0,0), (1,0), (0,1) gives 0 * -1 - 1 * 1 = -1.
inline double orient(double px, double py, double qx, double qy, double rx, double ry)
{
    return (qy - py) * (rx - qx) - (qx - px) * (ry - qy);
}

struct circle_offset
{
    double x;
    double y;
    bool defined;
};

// Offset of the circumcentre of (a, b, c) from a; undefined when two points
// coincide with a or the three are collinear.
inline circle_offset circle_from(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double ex = cx - ax;
    const double ey = cy - ay;
    const double bl = dx * dx + dy * dy;
    const double cl = ex * ex + ey * ey;
    const double d = dx * ey - dy * ex;
    // The divisions run even when d is 0; x and y are then infinite or NaN, which the flag
    // reports. For (0,0), (2,0), (0,2), bl, cl and d are all 4 and the offset is (1, 1).
    const double x = (ey * bl - dy * cl) * 0.5 / d;
    const double y = (dx * cl - ex * bl) * 0.5 / d;
    return {x, y, bl != 0 && cl != 0 && d != 0};
}

inline double circumradius2(double ax, double ay, double bx, double by, double cx, double cy)
{
    const circle_offset o = circle_from(ax, ay, bx, by, cx, cy);
    return o.defined ? o.x * o.x + o.y * o.y : max_double;
}

inline bool same_point(double ax, double ay, double bx, double by)
{
    return std::fabs(ax - bx) <= same_point_tolerance && std::fabs(ay - by) <= same_point_tolerance;
}

// Neumaier's compensated sum.
class compensated_sum
{
public:
    // error_ collects what rounding drops from sum_: adding 1e16, 1 and -1e16 leaves sum_ at 0 and
    // error_ at 1, so value gives 1.
    void add(double v)
    {
        const double t = sum_ + v;
        if (std::fabs(sum_) >= std::fabs(v))
            error_ += (sum_ - t) + v;
        else
            error_ += (v - t) + sum_;
        sum_ = t;
    }
    double value() const { return sum_ + error_; }

private:
    double sum_{0};
    double error_{0};
};

} // namespace triangulation_detail

triangulation::triangulation(const std::vector<double>& input) : coords(input)
{
    namespace td = triangulation_detail;
    if (coords.size() / 2 > NONE - 1)
        throw std::length_error("triangulation: too many points");
    const auto n = static_cast<std::uint32_t>(coords.size() / 2);
    if (n == 0)
        throw std::runtime_error("could not find first point");
    auto px = [this](std::uint32_t i) { return coords[2 * std::size_t{i}]; };
    auto py = [this](std::uint32_t i) { return coords[2 * std::size_t{i} + 1]; };
    auto usable = [&](std::uint32_t i) { return std::isfinite(px(i)) && std::isfinite(py(i)); };

    double min_x = td::max_double, min_y = td::max_double;
    double max_x = std::numeric_limits<double>::lowest(), max_y = std::numeric_limits<double>::lowest();
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!usable(i))
            continue;
        min_x = std::min(min_x, px(i));
        min_y = std::min(min_y, py(i));
        max_x = std::max(max_x, px(i));
        max_y = std::max(max_y, py(i));
    }
    const double box_x = (min_x + max_x) / 2;
    const double box_y = (min_y + max_y) / 2;

    std::uint32_t i0 = NONE;
    double best = td::max_double;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!usable(i))
            continue;
        const double d = (px(i) - box_x) * (px(i) - box_x) + (py(i) - box_y) * (py(i) - box_y);
        if (d < best) {
            i0 = i;
            best = d;
        }
    }
    if (i0 == NONE)
        throw std::runtime_error("could not find first point");
    const double x0 = px(i0);
    const double y0 = py(i0);

    std::uint32_t i1 = NONE;
    best = td::max_double;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (i == i0 || !usable(i))
            continue;
        const double d = (px(i) - x0) * (px(i) - x0) + (py(i) - y0) * (py(i) - y0);
        // A point within the tolerance of the first seed would give a sliver
        // seed triangle and keep a repeated point in the result.
        if (d < best && d > 0 && !td::same_point(px(i), py(i), x0, y0)) {
            i1 = i;
            best = d;
        }
    }
    if (i1 == NONE)
        throw std::runtime_error("could not find second point");
    double x1 = px(i1);
    double y1 = py(i1);

    // Third seed: the point with the smallest circumcircle through the first two. A collinear
    // point counts as the largest double and can never win, so when all are collinear i2 stays
    // NONE and the constructor throws.
    std::uint32_t i2 = NONE;
    double min_radius = td::max_double;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (i == i0 || i == i1 || !usable(i) || td::same_point(px(i), py(i), x0, y0) ||
            td::same_point(px(i), py(i), x1, y1))
            continue;
        const double r = td::circumradius2(x0, y0, x1, y1, px(i), py(i));
        if (r < min_radius) {
            i2 = i;
            min_radius = r;
        }
    }
    if (!(min_radius < td::max_double) || i2 == NONE)
        throw std::runtime_error("not triangulation");
    double x2 = px(i2);
    double y2 = py(i2);

    // visible_side and in_circle read signs that hold only for clockwise triangles, so a
    // counterclockwise seed has its second and third corners exchanged.
    if (td::orient(x0, y0, x1, y1, x2, y2) < 0) {
        std::swap(i1, i2);
        std::swap(x1, x2);
        std::swap(y1, y2);
    }

    seeds = {i0, i1, i2};
    const td::circle_offset centre = td::circle_from(x0, y0, x1, y1, x2, y2);
    centre_x_ = x0 + centre.x;
    centre_y_ = y0 + centre.y;

    // Sweep order. Non-finite points go last; a NaN distance (which finite
    // points cannot give, but guarded all the same) counts as the largest.
    // Sorting the keys themselves keeps the comparisons in cache.
    struct sweep_key
    {
        double distance, x, y;
        std::uint32_t id;
    };
    std::vector<sweep_key> keys;
    keys.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!usable(i))
            continue;
        const double d = (px(i) - centre_x_) * (px(i) - centre_x_) + (py(i) - centre_y_) * (py(i) - centre_y_);
        keys.push_back({std::isnan(d) ? std::numeric_limits<double>::infinity() : d, px(i), py(i), i});
    }
    // Taking points by growing distance from the seed circumcentre means a new point normally lies
    // outside the hull built so far. Equal points become neighbours, so the sweep finds repeats by
    // comparing with the last point only.
    std::sort(keys.begin(), keys.end(), [](const sweep_key& a, const sweep_key& b) {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        if (a.x != b.x)
            return a.x < b.x;
        if (a.y != b.y)
            return a.y < b.y;
        // Repeated points: the lowest index is the one that joins the triangles.
        return a.id < b.id;
    });
    const auto finite_count = static_cast<std::uint32_t>(keys.size());

    hash_size_ = static_cast<std::uint32_t>(std::llround(std::ceil(std::sqrt(static_cast<double>(n)))));
    edge_hash_.assign(hash_size_, NONE);
    hull_previous.assign(n, 0);
    hull_next.assign(n, 0);
    hull_triangle.assign(n, 0);

    // The hull is a ring of point indices linked both ways. hull_triangle holds, for a hull point,
    // the half-edge that starts there and runs along the hull; for the seed these are half-edges
    // 0, 1 and 2.
    hull_first = i0;
    hull_next[i0] = hull_previous[i2] = i1;
    hull_next[i1] = hull_previous[i0] = i2;
    hull_next[i2] = hull_previous[i1] = i0;
    hull_triangle[i0] = 0;
    hull_triangle[i1] = 1;
    hull_triangle[i2] = 2;
    edge_hash_[hash_key(x0, y0)] = i0;
    edge_hash_[hash_key(x1, y1)] = i1;
    edge_hash_[hash_key(x2, y2)] = i2;

    // n points with h of them on the hull give 2n - 2 - h triangles, and h is at least 3: 4 points
    // give at most 3.
    const std::size_t max_triangles = n > 2 ? 2 * std::size_t{n} - 5 : 1;
    // Written in place up to edges_, and cut to size at the end.
    triangles.resize(max_triangles * 3);
    opposite.resize(max_triangles * 3);
    add_triangle(i0, i1, i2, NONE, NONE, NONE);

    double xp = 0, yp = 0;
    for (std::uint32_t k = 0; k < finite_count; ++k) {
        const std::uint32_t i = keys[k].id;
        const double x = keys[k].x;
        const double y = keys[k].y;

        if (k > 0 && td::same_point(x, y, xp, yp))
            continue;
        xp = x;
        yp = y;
        if (td::same_point(x, y, x0, y0) || td::same_point(x, y, x1, y1) || td::same_point(x, y, x2, y2))
            continue;

        std::uint32_t start = NONE;
        const std::uint32_t key = hash_key(x, y);
        for (std::uint32_t j = 0; j < hash_size_; ++j) {
            const std::uint32_t candidate = edge_hash_[(std::uint64_t{key} + j) % hash_size_];
            // A point swallowed by the hull has hull_next set to itself, so outdated buckets are
            // recognised and passed over.
            if (candidate != NONE && candidate != hull_next[candidate]) {
                start = candidate;
                break;
            }
        }
        // The newest hull point is always hashed, so this only guards.
        if (start == NONE)
            start = hull_first;

        // One step back, so that the edge ending at the hashed point is tested too. The walk then
        // goes forward to the first visible edge; after a full round without one the point is left
        // out of the triangles.
        start = hull_previous[start];
        std::uint32_t e = start;
        bool sees_hull = true;
        while (!(visible_side(x, y, e, hull_next[e]))) {
            e = hull_next[e];
            if (e == start) {
                sees_hull = false;
                break;
            }
        }
        if (!sees_hull)
            continue;

        // Half-edge t runs from e to i, t + 1 from i to the next hull point, and t + 2 lies on the
        // old hull edge and is paired with it. legalize returns the half-edge leaving i along the
        // hull; its flips leave t running from e to i, so t can still be stored for e.
        std::uint32_t t = add_triangle(e, i, hull_next[e], NONE, NONE, hull_triangle[e]);
        hull_triangle[i] = legalize(t + 2);
        hull_triangle[e] = t;

        // Forward along the hull; stopping short of e only matters when
        // rounding makes every hull edge look visible.
        std::uint32_t m = hull_next[e];
        for (std::uint32_t q = hull_next[m]; q != e && visible_side(x, y, m, q); q = hull_next[m]) {
            // Shares the edge between i and m with the triangle added before. m then lies inside
            // the hull, and its link to itself marks it as removed.
            t = add_triangle(m, i, q, hull_triangle[i], NONE, hull_triangle[m]);
            hull_triangle[i] = legalize(t + 2);
            hull_next[m] = m;
            m = q;
        }

        // If the search moved past start, the edge before e was already found not visible, so
        // walking backwards is needed only when e is still start.
        if (e == start) {
            for (std::uint32_t q = hull_previous[e]; q != m && visible_side(x, y, q, e); q = hull_previous[e]) {
                t = add_triangle(q, i, e, NONE, hull_triangle[e], hull_triangle[q]);
                legalize(t + 2);
                hull_triangle[q] = t;
                hull_next[e] = e;
                e = q;
            }
        }

        // e is certain to be on the hull, while the old first point may just have been removed.
        hull_first = e;
        hull_previous[i] = e;
        hull_next[e] = i;
        hull_previous[m] = i;
        hull_next[i] = m;

        edge_hash_[hash_key(x, y)] = i;
        edge_hash_[hash_key(px(e), py(e))] = e;
    }
    triangles.resize(edges_);
    opposite.resize(edges_);
}

// True when the point lies on the outer side of hull edge q to r. A point in line with the edge
// gives 0 and does not see it, so no flat triangle is built there.
bool triangulation::visible_side(double x, double y, std::uint32_t q, std::uint32_t r) const
{
    return triangulation_detail::orient(x, y, coords[2 * std::size_t{q}], coords[2 * std::size_t{q} + 1],
                                        coords[2 * std::size_t{r}], coords[2 * std::size_t{r} + 1]) < 0;
}

// True when p is strictly inside the circle through the clockwise triangle a, b, c: (0,1), (1,0),
// (-1,0) with p at (0,0) gives -2. Points on one circle give 0, so legalize does not flip their
// diagonal back and forth.
bool triangulation::in_circle(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t p) const
{
    const double x = coords[2 * std::size_t{p}];
    const double y = coords[2 * std::size_t{p} + 1];
    const double dx = coords[2 * std::size_t{a}] - x;
    const double dy = coords[2 * std::size_t{a} + 1] - y;
    const double ex = coords[2 * std::size_t{b}] - x;
    const double ey = coords[2 * std::size_t{b} + 1] - y;
    const double fx = coords[2 * std::size_t{c}] - x;
    const double fy = coords[2 * std::size_t{c} + 1] - y;
    const double ap = dx * dx + dy * dy;
    const double bp = ex * ex + ey * ey;
    const double cp = fx * fx + fy * fy;
    return dx * (ey * cp - bp * fy) - dy * (ex * cp - bp * fx) + ap * (ex * fy - ey * fx) < 0;
}

// Maps the direction from the centre to a bucket without trigonometry; the value grows
// counterclockwise. With 4 buckets, left gives 0, down 0.25 and bucket 1, right 0.5 and bucket 2,
// up 0.75 and bucket 3.
std::uint32_t triangulation::hash_key(double x, double y) const
{
    const double dx = x - centre_x_;
    const double dy = y - centre_y_;
    const double p = dx / (std::fabs(dx) + std::fabs(dy));
    const double angle = dy > 0 ? (3 - p) / 4 : (1 + p) / 4;
    const double key = std::floor(angle * hash_size_);
    // A point on the centre itself gives 0 / 0; its bucket is 0.
    if (!(key >= 0 && key < 4294967296.0))
        return 0;
    const auto bucket = static_cast<std::uint32_t>(key);
    return bucket < hash_size_ ? bucket : bucket % hash_size_;
}

// Pairs two half-edges. Writing at edges_ appends, which is how add_triangle registers its three
// half-edges in order; writing beyond it would leave a gap, so it throws.
void triangulation::link(std::uint32_t a, std::uint32_t b)
{
    auto set = [this](std::uint32_t at, std::uint32_t value) {
        if (at == edges_)
            opposite[edges_++] = value;
        else if (at < edges_)
            opposite[at] = value;
        else
            throw std::runtime_error("Cannot link edge");
    };
    set(a, b);
    if (b != NONE)
        set(b, a);
}

std::uint32_t triangulation::add_triangle(std::uint32_t i0, std::uint32_t i1, std::uint32_t i2, std::uint32_t a,
                                          std::uint32_t b, std::uint32_t c)
{
    const std::uint32_t t = edges_;
    // More triangles than a planar triangulation has only arise from
    // inconsistent rounding; room is made rather than trusting the bound.
    if (std::size_t{t} + 3 > triangles.size()) {
        triangles.resize(2 * triangles.size() + 3);
        opposite.resize(triangles.size());
    }
    triangles[t] = i0;
    triangles[t + 1] = i1;
    triangles[t + 2] = i2;
    link(t, a);
    link(t + 1, b);
    link(t + 2, c);
    return t;
}

// Tests half-edge a, which faces the newly added point, and flips it while the corner across lies
// inside the circle; flip_stack_ takes the place of recursion. Returns the half-edge that leaves
// the new point towards the original start of a.
std::uint32_t triangulation::legalize(std::uint32_t a)
{
    flip_stack_.clear();
    std::uint32_t ar = 0;
    for (;;) {
        const std::uint32_t b = opposite[a];
        // Steps within a triple wrap round: for a = 5, a0 and al are 3 and ar is 4.
        const std::uint32_t a0 = a - a % 3;
        ar = a0 + (a + 2) % 3;

        bool flip = false;
        if (b != NONE) {
            const std::uint32_t b0 = b - b % 3;
            const std::uint32_t al = a0 + (a + 1) % 3;
            const std::uint32_t bl = b0 + (b + 2) % 3;
            const std::uint32_t p0 = triangles[ar];
            const std::uint32_t pr = triangles[a];
            const std::uint32_t pl = triangles[al];
            const std::uint32_t p1 = triangles[bl];
            flip = in_circle(p0, pr, pl, p1);
            if (flip) {
                triangles[a] = p1;
                triangles[b] = p0;
                const std::uint32_t hbl = opposite[bl];
                // The flipped edge was on the hull: the hull point whose edge it
                // was now points at a. Searched backwards, at most once round.
                if (hbl == NONE) {
                    std::uint32_t e = hull_first;
                    do {
                        if (hull_triangle[e] == bl) {
                            hull_triangle[e] = a;
                            break;
                        }
                        e = hull_previous[e];
                    } while (e != hull_first);
                }
                link(a, hbl);
                // Must come before the next call, which overwrites opposite[ar] with bl.
                link(b, opposite[ar]);
                link(ar, bl);
                // After a flip two outer edges face p0: a is tested again in the next round, and
                // this one waits on the stack.
                flip_stack_.push_back(b0 + (b + 1) % 3);
            }
        }
        if (flip)
            continue;
        if (flip_stack_.empty())
            return ar;
        a = flip_stack_.back();
        flip_stack_.pop_back();
    }
}

// Adds (qx - px) * (qy + py) round the ring, which makes twice the enclosed area, positive because
// the ring is clockwise: a unit square gives 2.
double triangulation::hull_area() const
{
    triangulation_detail::compensated_sum sum;
    std::uint32_t q = hull_first;
    do {
        const std::uint32_t p = hull_previous[q];
        sum.add((coords[2 * std::size_t{q}] - coords[2 * std::size_t{p}]) *
                (coords[2 * std::size_t{q} + 1] + coords[2 * std::size_t{p} + 1]));
        q = hull_next[q];
    } while (q != hull_first);
    return sum.value();
}

// Only x and y take part, and the vertices go in unchanged order, so the resulting indices fit
// tin.vertices directly. With fewer than three vertices the mesh stays as it is; if the
// triangulation throws, the old triangles are already gone.
void triangulate_tin(cg::triangle_mesh<vertex3d<double, double>, std::uint32_t>& tin)
{
    if (tin.vertices.size() < 3)
        return;
    tin.triangles.clear();
    std::vector<double> coords;
    coords.reserve(2 * tin.vertices.size());
    for (const auto& v : tin.vertices) {
        coords.push_back(v.x);
        coords.push_back(v.y);
    }
    const triangulation result(coords);
    tin.triangles.reserve(result.triangles.size() / 3);
    for (std::size_t k = 0; k + 2 < result.triangles.size(); k += 3)
        tin.triangles.push_back({result.triangles[k], result.triangles[k + 1], result.triangles[k + 2]});
}

} // namespace Vyk::geo2
