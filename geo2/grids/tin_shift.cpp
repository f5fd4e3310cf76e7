/*
 * Keeps a surface of height values as triangles and subtracts the surface's value from a point's
 * height. Whatever changes the mesh ends in refresh, which renews the bounds, the current triangle
 * and the bucket grid for searching. locate picks the triangle under a point and stores it as
 * current, and apply computes from that one, so locate must come first for each new point. Since
 * locate writes to the object, one instance cannot serve several threads at once without locking.
 * shift_tin describes such a model by file and format and creates the operation for it.
 */
#include "geo2/grids/tin_shift.h"

#include "geo2/grids/geo_settings.h"
#include "geo2/grids/tin_operation.h"
#include "geo2/grids/triangulation.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace Vyk::geo2 {

namespace tin_shift_detail {

double plan_length_squared(const vertex3d<double, double>& a, const vertex3d<double, double>& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return dx * dx + dy * dy;
}

// Unit plan vector from b to a.
vertex<double> unit_edge(const vertex3d<double, double>& a, const vertex3d<double, double>& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    return {dx / length, dy / length};
}

// Signed distance of p from the edge a -> b, the length taken in three dimensions.
double edge_side(const vertex<double>& p, const vertex3d<double, double>& a, const vertex3d<double, double>& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double dz = b.z - a.z;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Positive to the left of a -> b, negative to the right. For a = (0, 0), b = (10, 0) at equal
    // heights and p = (3, 2) it is (2 * 10 - 0) / 10 = 2.
    return ((p.y - a.y) * dx - dy * (p.x - a.x)) / length;
}

// Removes the triangles for which drop is true: the last one moves into the
// freed place and is tested next.
template <class Drop>
void remove_triangles(tin_mesh& data, Drop drop)
{
    auto& t = data.triangles;
    std::size_t i = 0;
    while (i < t.size()) {
        if (drop(t[i])) {
            // The index stays where it is, because the triangle moved in has not been tested yet.
            // The order of the triangles is not kept.
            t[i] = t.back();
            t.pop_back();
        } else {
            ++i;
        }
    }
}

} // namespace tin_shift_detail

tin_shift::tin_shift()
{
    set_kinds(tin_kind, tin_kind);
}

tin_shift::tin_shift(const tin_shift& other) : bounded_shift(other), data_(other.data_), areas_(other.areas_)
{
    // The bucket grid holds a pointer to the mesh it was built for, so the copy needs its own grid
    // over its own data.
    refresh();
}

tin_shift::~tin_shift() = default;

point3 tin_shift::apply(const point3& in)
{
    const auto& c0 = current_[0];
    const auto& c1 = current_[1];
    const auto& c2 = current_[2];
    // Two edges from the first corner span the plane, and their cross product below is its normal.
    const double ax = c1.x - c0.x, ay = c1.y - c0.y, az = c1.z - c0.z;
    const double bx = c2.x - c0.x, by = c2.y - c0.y, bz = c2.z - c0.z;
    double nx = ay * bz - az * by;
    double ny = az * bx - ax * bz;
    double nz = ax * by - ay * bx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    nx /= length;
    ny /= length;
    nz /= length;
    // Solves the plane equation for z at the point. Corners (0, 0, 10), (10, 0, 20), (0, 10, 10)
    // give a normal in the direction (-100, 0, 100); at (5, 2) the value is (1000 + 500) / 100 =
    // 15, so a height of 100 becomes 85. Corners in one line in the plan make nz 0 and the result
    // not finite, which shift_height checks for.
    const double plane = (nx * c0.x + ny * c0.y + nz * c0.z - nx * in.x - ny * in.y) / nz;
    point3 out = in;
    out.z = in.z - plane;
    return out;
}

void tin_shift::negate_values()
{
    for (auto& v : data_.vertices)
        v.z = -v.z;
    // current_ holds copies of the corners, so it would keep the old signs without this.
    refresh();
}

std::unique_ptr<transform> tin_shift::inverse() const
{
    // The copy is made first and then negated, so this object keeps its values; subtracting the
    // negated surface adds the original one.
    auto result = std::make_unique<reverse_tin_shift>(*this);
    result->negate_values();
    return result;
}

std::unique_ptr<transform> reverse_tin_shift::inverse() const
{
    // The cast picks the tin_shift copy constructor, giving a plain tin_shift again; negating a
    // second time restores the original values.
    auto result = std::make_unique<tin_shift>(static_cast<const tin_shift&>(*this));
    result->negate_values();
    return result;
}

bool tin_shift::inside_any_area(const vertex<double>& p, bool outer_edges_out, bool hole_edges_out) const
{
    for (const area& a : areas_)
        if (point_in_area(p, a, outer_edges_out, hole_edges_out))
            return true;
    return false;
}

bool tin_shift::contains(const point3& position) const
{
    if (!bounded_shift::contains(position))
        return false;
    // Without areas the bounds alone decide. Points on the edge of an area count as inside here,
    // while contains_strictly passes true for both flags to leave them out.
    return areas_.empty() || inside_any_area(vertex<double>{position.x, position.y}, false, false);
}

bool tin_shift::contains_strictly(const point3& position) const
{
    if (!bounded_shift::contains_strictly(position))
        return false;
    return areas_.empty() || inside_any_area(vertex<double>{position.x, position.y}, true, true);
}

void tin_shift::set_data(const tin_mesh& data, const std::vector<area>& areas)
{
    // Either argument may be the object's own member; the copy is then skipped, but refresh still
    // runs.
    if (&data != &data_) {
        data_.vertices = data.vertices;
        data_.triangles = data.triangles;
    }
    if (&areas != &areas_)
        areas_ = areas;
    refresh();
}

void tin_shift::build(bool filter_links)
{
    triangulate_tin(data_);
    if (filter_links && !data_.triangles.empty()) {
        const double d = settings::get_double("tin_link_distance_m", tin_link_distance_m);
        const double a = settings::get_double("tin_link_angle_deg", tin_link_angle_deg);
        const auto& v = data_.vertices;
        if (d > 0) {
            // Squared lengths are compared, which saves a square root per edge. One edge over the
            // limit is enough to drop the triangle.
            const double limit = d * d;
            tin_shift_detail::remove_triangles(data_, [&](const tin_mesh::triangle& t) {
                return tin_shift_detail::plan_length_squared(v[t[0]], v[t[1]]) > limit ||
                       tin_shift_detail::plan_length_squared(v[t[1]], v[t[2]]) > limit ||
                       tin_shift_detail::plan_length_squared(v[t[2]], v[t[0]]) > limit;
            });
            // If the limit removed everything, the unfiltered triangulation is made again, so a
            // sparse model does not end up empty through this filter.
            if (data_.triangles.empty())
                triangulate_tin(data_);
        }
        // Zero, negative values and 180 or more switch the angle filter off.
        if (a > 0 && a < 180) {
            const double c = std::cos(a / 57.29577951308232);
            tin_shift_detail::remove_triangles(data_, [&](const tin_mesh::triangle& t) {
                const auto u0 = tin_shift_detail::unit_edge(v[t[0]], v[t[1]]);
                const auto u1 = tin_shift_detail::unit_edge(v[t[1]], v[t[2]]);
                const auto u2 = tin_shift_detail::unit_edge(v[t[2]], v[t[0]]);
                // Each edge vector points back to the corner before, so the negated product of two
                // neighbours is the cosine of the angle between them. Cosine falls as the angle
                // grows, so this drops a triangle with an angle of a or more: for a = 170 the
                // limit is about -0.985, and 175 degrees with -0.996 goes.
                return c >= -(u0.x * u1.x + u0.y * u1.y) || c >= -(u1.x * u2.x + u1.y * u2.y) ||
                       c >= -(u2.x * u0.x + u2.y * u0.y);
            });
        }
    }
    // The areas belonged to the mesh as it was handed in; after build a point is limited by the
    // bounds and the triangles alone.
    areas_.clear();
    refresh();
}

void tin_shift::make_current(std::uint32_t triangle)
{
    const auto& t = data_.triangles[triangle];
    current_index_ = static_cast<std::int32_t>(triangle);
    // Copies the corners, so any change to the mesh has to be followed by refresh.
    current_ = {data_.vertices[t[0]], data_.vertices[t[1]], data_.vertices[t[2]]};
}

void tin_shift::refresh()
{
    // Dropped first because it indexes the old triangles. Where the function returns early it
    // stays null, which makes locate go through all triangles.
    grid_.reset();
    if (data_.triangles.empty()) {
        // An index of -1 marks that there is no current triangle; locate gives up on an empty mesh
        // before reading it.
        current_index_ = -1;
        current_ = {};
        set_bounds(0, 0, 0, 0, 0, 0);
        return;
    }
    make_current(0);
    double min_x = std::numeric_limits<double>::infinity(), max_x = -min_x;
    double min_y = min_x, max_y = -min_x;
    for (const auto& v : data_.vertices) {
        min_x = std::min(min_x, v.x);
        max_x = std::max(max_x, v.x);
        min_y = std::min(min_y, v.y);
        max_y = std::max(max_y, v.y);
    }
    set_bounds(min_x, max_x, 0, min_y, max_y, 0);

    // The share of the bounding rectangle taken up by the model: 0.75 is assumed, or the areas'
    // total is used when there are some.
    double coverage = 0.75;
    if (!areas_.empty()) {
        double sum = 0;
        for (const area& a : areas_)
            sum += area_of_rings(a);
        coverage = sum / ((max_x - min_x) * (max_y - min_y));
    }
    const double count = static_cast<double>(data_.triangles.size());
    // Aims at about ten triangles per covered cell. 750 triangles at 0.75 give 750 / 7.5 = 100, so
    // k is 10 and the grid gets 11 intervals each way.
    const double quotient = count / (coverage * 10);
    // Areas summing to zero make the quotient infinite; k is then 0 and the grid a single
    // interval.
    double k = (std::isfinite(quotient) && quotient >= 0) ? std::floor(std::sqrt(quotient)) : 0;
    // A model whose areas are tiny against its bounds would ask for billions
    // of cells; the candidates of a cell keep index order, so fewer cells find
    // the same triangles.
    const double cap = 4 * count + 16;
    k = std::min(k, std::floor(std::sqrt(cap)) - 2);
    while (k > 0 && (k + 2) * (k + 2) > cap)
        k -= 1;
    k = std::max(k, 0.0);

    // The margin of one unit keeps points on the model's edge inside the grid and gives a model
    // without width or height a cell of positive size.
    const grid_bounds bounds{min_x - 1, min_y - 1, max_x + 1, max_y + 1};
    const double width = bounds.max_x - bounds.min_x;
    const double height = bounds.max_y - bounds.min_y;
    // Extents beyond the doubles' range cannot be cut into cells: search every triangle.
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return;
    const auto intervals = static_cast<std::uint32_t>(k) + 1;
    auto grid = std::make_unique<bucket_grid>(&data_);
    grid->build(bounds, intervals, intervals);
    // Triangles go in by rising index, so the candidates in a cell are tried in the same order as
    // in a full search.
    for (std::uint32_t i = 0; i < data_.triangles.size(); ++i)
        grid->insert(i, grid->cell_range(i));
    grid_ = std::move(grid);
}

bool tin_shift::in_current(const vertex<double>& p, double t) const
{
    const double s0 = tin_shift_detail::edge_side(p, current_[0], current_[1]);
    const double s1 = tin_shift_detail::edge_side(p, current_[1], current_[2]);
    const double s2 = tin_shift_detail::edge_side(p, current_[2], current_[0]);
    // Either all signs are taken as positive or all as negative, so the corners may run in either
    // direction. The tolerance t lets a point slightly outside an edge count as inside.
    return (s0 >= -t && s1 >= -t && s2 >= -t) || (s0 <= t && s1 <= t && s2 <= t);
}

bool tin_shift::locate(const vertex<double>& p)
{
    if (data_.triangles.empty() || !contains(point3{p.x, p.y, 0}))
        return false;
    const std::uint16_t word = bounded_shift::source_kind();
    // The tolerance has to suit the unit of the coordinates. The two small values are the same
    // angle: the last is the one before it times 57.29577951308232, the degrees in a radian.
    double t = 0.0001;
    if (word & 0x1000)
        t = 0.0001;
    else if (word & 0x0100)
        t = 1.5696105811844188e-11;
    else if (word & 0x0200)
        t = 8.993206178094346e-10;
    // Successive points often fall in the same triangle, so the current one is tried before any
    // search. A point on a shared edge can thus stay with the triangle found earlier.
    if (current_index_ >= 0 && in_current(p, t))
        return true;
    if (grid_) {
        // The cell that query would copy, read in place: no allocation per point.
        const auto& g = *grid_;
        const grid_bounds e = g.extent();
        // Written as a negated inside test so that a NaN coordinate, for which all comparisons are
        // false, also counts as outside.
        if (!(p.x >= e.min_x && p.x <= e.max_x && p.y >= e.min_y && p.y <= e.max_y)) {
            make_current(0);
            return false;
        }
        // A point on the upper border would fall one column too far, so it is clamped into the
        // last one: with origin 0, step 10 and 5 columns, x = 50 gives 5 and becomes 4.
        const double c = std::clamp(std::floor((p.x - g.origin().x) / g.step().x), 0.0, double(g.columns()) - 1);
        const double r = std::clamp(std::floor((p.y - g.origin().y) / g.step().y), 0.0, double(g.rows()) - 1);
        for (const auto index : g.cell(static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(r))) {
            // in_current tests the current triangle, so each candidate is made current first; the
            // one that fits stays selected for apply.
            make_current(index);
            if (in_current(p, t))
                return true;
        }
    } else {
        for (std::uint32_t i = 0; i < data_.triangles.size(); ++i) {
            make_current(i);
            if (in_current(p, t))
                return true;
        }
    }
    // After a miss the first triangle is current again, not whichever candidate came last.
    make_current(0);
    return false;
}

shift_tin::shift_tin() : shift("TIN shift", 1)
{
    interpolation = 2;
    // create_operation and operation_kind test for exactly this value; with any other no operation
    // is made.
    value_mask = 240;
    kind_flags = tin_kind;
}

shift_tin& shift_tin::operator=(const shift_tin& other)
{
    if (this != &other) {
        shift::operator=(other);
        file_path = other.file_path;
    }
    return *this;
}

std::string tin_format_name(std::int32_t file_format, const std::string& file_path)
{
    std::string name = grid_format_name(file_format);
    if (!name.empty())
        return name;
    // A model listed without its format ("Model.PRO") is known by its file name.
    const auto slash = file_path.find_last_of("/\\");
    const auto dot = file_path.find_last_of('.');
    // A dot before the last separator belongs to a folder: "data.v2/model" has no extension, and
    // the empty name is returned.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return name;
    std::string extension = file_path.substr(dot + 1);
    // The cast is needed because tolower is undefined for negative char values. "Model.PRO"
    // becomes "pro" here and gives "zkf" below.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "zkfvom" || extension == "pro")
        return "zkf";
    return name;
}

std::unique_ptr<operation> shift_tin::create_operation()
{
    if (value_mask != 240)
        return nullptr;
    // The file is read during this call, in the operation's constructor. A format without a loader
    // still yields an operation, but one with an empty TIN that reports each point as an error.
    return std::make_unique<tin_height_operation>(kind_flags, tin_format_name(file_format, file_path),
                                                  file_unit_scale, null_value, file_path);
}

std::int32_t shift_tin::operation_kind() const
{
    // Uses the same condition as create_operation, so the kind reported matches what would be
    // created.
    return value_mask == 240 ? operation_kind_code::tin_height : operation_kind_code::null_operation;
}

bool shift_tin::equals_tin(const shift_tin& other) const
{
    // The paths are compared as text, so two spellings of one file count as different models.
    return equals(other) && file_path == other.file_path;
}

std::unique_ptr<shift_tin> make_shift_tin()
{
    return std::make_unique<shift_tin>();
}

} // namespace Vyk::geo2
