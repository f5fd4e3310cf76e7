/*
 * Runs a position through the grid shift that covers it, and finds the way back. The constructors
 * set up a loader for the file and store its sub-grids in shifts; forward and inverse look up the
 * covering shift and hand it to apply_shift, which evaluates it once. The member work_a carries
 * the position through a conversion and work_b takes the outcome of one evaluation, so an
 * operation serves one conversion at a time. The results are references to the source and target
 * members, which the next conversion overwrites.
 */
#include "geo2/grids/grid_shift_operation.h"

#include "geo2/grids/loader_registry.h"
#include "geo2/items/datum_ellipsoid.h"

#include <cmath>
#include <exception>

namespace Vyk::geo2 {

namespace grid_shift_operation_detail {
constexpr double zero_limit = 2.220446049250313e-16;
constexpr double ellipsoid_tolerance = 0.001;

// Replaces the degrees bit by the radians bit and keeps the other bits; a kind without the degrees
// bit comes back unchanged.
std::uint16_t radian_kind(std::uint16_t kind)
{
    if (kind & coordinate_kind::degrees)
        return static_cast<std::uint16_t>((kind & ~coordinate_kind::degrees) | coordinate_kind::radians);
    return kind;
}

bool close(const ellipsoid& a, const ellipsoid& b, double tolerance)
{
    // Both axes must differ by strictly less than the tolerance. With 0.001, WGS 84 and GRS 1980
    // count as the same ellipsoid: their a is equal and their b differs by about 0.0001. A NaN
    // axis makes the result false.
    return tolerance > std::fabs(a.a() - b.a()) && tolerance > std::fabs(a.b() - b.b());
}

bool finite(const point3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The built-in datums an id can name without an owner.
bool builtin_ellipsoid(std::int32_t id, datum_ellipsoid& shape)
{
    if (id == -2)
        shape = datum_ellipsoid::wgs_84();
    else if (id == -3)
        shape = datum_ellipsoid::grs_1980();
    else
        return false;
    return true;
}

// Visits the shift and then everything nested under it, depth first. An entry that is not an S is
// passed over, but its children are still visited; a null entry ends that branch.
template <typename S, typename F>
void for_each_shift(bounded_shift* shift, F&& f)
{
    if (shift == nullptr)
        return;
    if (auto* own = dynamic_cast<S*>(shift))
        f(*own);
    for (const auto& child : shift->children())
        for_each_shift<S>(child.get(), f);
}
} // namespace grid_shift_operation_detail

grid_shift_operation::grid_shift_operation(std::uint16_t kind_word, std::int32_t op_kind, std::int32_t interpolation,
                                           std::int32_t fallback, const std::string& format_name,
                                           const scale3& unit_scale, double null_value)
    : operation(kind_word, kind_word, {}, {}, op_kind), format_name(format_name), interpolation(interpolation),
      fallback(fallback), grid_flags(kind_word), file_unit_scale(unit_scale), null_value(null_value)
{
    // Only the endpoints take the radian kind. grid_flags starts from the unchanged kind word, and
    // the derived constructors then overwrite its low byte.
    const auto kind = grid_shift_operation_detail::radian_kind(kind_word);
    source.set_kind(kind);
    target.set_kind(kind);
}

// Leaves shifts empty; the derived copy constructors fill it through copy_shifts.
grid_shift_operation::grid_shift_operation(const grid_shift_operation& other)
    : operation(other), format_name(other.format_name), interpolation(other.interpolation),
      fallback(other.fallback), grid_flags(other.grid_flags), file_unit_scale(other.file_unit_scale),
      null_value(other.null_value)
{
}

void grid_shift_operation::copy_shifts(const grid_shift_operation& other)
{
    shifts.clear();
    // A null entry is copied as a null entry, so that an index means the same shift in both lists.
    for (std::size_t i = 0; i < other.shifts.size(); ++i) {
        if (const auto* shift = other.shifts.at(i))
            shifts.add_clone(*shift);
        else
            shifts.add_null();
    }
}

grid_shift_operation::~grid_shift_operation()
{
    shifts.clear();
}

template <typename S>
void grid_shift_operation::set_methods(S& shift) const
{
    auto& g = shift.grid_values();
    // Codes other than 0 and 1 give method -1. Interpolation 1 with fallback 0 gives method 1 and
    // fallback 0, while 1 with 1, or 0 with 0, gives fallback -1.
    g.method = interpolation == 0 ? 0 : interpolation == 1 ? 1 : -1;
    // A spline falls back on the bilinear method, never on itself.
    g.fallback = g.method == 1 && fallback == 0 ? 0 : -1;
}

void grid_shift_operation::mark_failed(position_item& endpoint) const
{
    endpoint.value_flags |= is_position_grid() ? 0x0100 : 0x0200;
}

// A null shift, a refusal by prepare, a geo_error and a non-finite result all end in the same
// failure branch, so callers need to test only the return value.
bool grid_shift_operation::apply_shift(position_item& work, bounded_shift* shift)
{
    work_b.copy_coordinates(work);
    point3 p = work.point();
    bool done = false;
    if (shift != nullptr && shift->prepare(p)) {
        // prepare can change p; d is the amount it took off and goes back on after the shift. If
        // work.x is 190 and p.x has become -170, d.x is 360, and a shifted value of -170.001 comes
        // out as 189.999.
        const point3 d{work.x - p.x, work.y - p.y, work.z - p.z};
        try {
            const point3 q = shift->apply(p);
            // A NaN node passes the mask check; its result is no value.
            if (grid_shift_operation_detail::finite(q)) {
                work_b.x = q.x + d.x;
                work_b.y = q.y + d.y;
                work_b.z = q.z + d.z;
                work_b.value_flags |= 0x000F;
                done = true;
            }
        } catch (const geo_error&) {
            // An interpolation failure: reported below like a point outside the grid.
        }
    }
    if (!done) {
        const bool position_grid = is_position_grid();
        work_b.value_flags |= position_grid ? 0x0100 : 0x0200;
        // The policy gets the point as it was given, not as prepare left it. The call stands
        // outside the try block, so what the policy throws reaches the caller.
        const point3 value = report_grid_error(work.point(), !position_grid);
        work_b.x = value.x;
        work_b.y = value.y;
        work_b.z = value.z;
        // These bits are set on failure too; it is the 0x0100 or 0x0200 bit set above that tells a
        // failed point apart.
        work_b.value_flags |= 0x000F;
    }
    work.copy_coordinates(work_b);
    return done;
}

// Writes the outcome of the covering shift to target. target keeps its values between calls, so
// when needs_forward reports false the earlier result is returned as it stands.
const position_item& grid_shift_operation::forward(const position_item& position)
{
    work_a = position;
    if (!convertible(work_a, source)) {
        reject_forward(position);
        target.value_flags |= 0x000F;
        mark_failed(target);
        return target;
    }
    if (!needs_forward(work_a.point()))
        return target;
    // source has to record the input before apply_shift overwrites work_a.
    source.set_point(work_a.point());
    apply_shift(work_a, shifts.find_covering(work_a.point()));
    target.x = work_a.x;
    target.y = work_a.y;
    target.z = work_a.z;
    // The flags go along with the coordinates, so a point that no shift served leaves target
    // marked as failed.
    target.value_flags = work_a.value_flags;
    return target;
}

// Solves for the point that forward would take to the given position. Heights need one evaluation;
// positions are iterated, since the shift has to be taken at the unknown result and not at the
// input.
const position_item& grid_shift_operation::inverse(const position_item& position)
{
    work_a = position;
    if (!convertible(work_a, target)) {
        reject_inverse(position);
        source.value_flags |= 0x000F;
        mark_failed(source);
        return source;
    }
    const point3 p = work_a.point();
    if (!needs_inverse(p))
        return source;
    target.set_point(p);
    if (!is_position_grid()) {
        if (apply_shift(work_a, shifts.find_covering(p))) {
            // The shift is mirrored at p: 2p - f equals p + (p - f). With a height of 100 and a
            // grid value of 40, forward gives 60 and this gives 200 - 60 = 140. One evaluation is
            // enough because a height shift does not move the horizontal position at which the
            // grid is read.
            const point3 f = work_a.point();
            work_a.x = 2 * p.x - f.x;
            work_a.y = 2 * p.y - f.y;
            work_a.z = 2 * p.z - f.z;
            work_a.value_flags |= 0x000F;
        }
    } else if (bounded_shift* last = shifts.find_covering(p); apply_shift(work_a, last)) {
        const double t = work_b.tolerance;
        // rx and ry measure how far the forward image of the current guess lies from p; the first
        // guess is p itself.
        double rx = work_a.x - p.x;
        double ry = work_a.y - p.y;
        if (!(std::fabs(rx) <= t && std::fabs(ry) <= t)) {
            point3 q = p;
            // Each step moves the guess q against the remaining error. For a forward shift that
            // takes off a tenth and p.x = 100: the image of 100 is 90, so q becomes 110; its image
            // 99 gives 111, whose image 99.9 gives 111.1, closing in on 111.11. After 19 steps the
            // last q stands, whether or not t was reached.
            for (int n = 0; n < 19; ++n) {
                q.x -= rx;
                q.y -= ry;
                // A step may leave the grid near its edge: within 1e-4 of a
                // node spacing it goes on with the edge's values, further out
                // the approximation reached so far is the answer.
                point3 on = q;
                // The shift is looked up anew in each step, because a step can cross into another
                // sub-grid.
                bounded_shift* covering = shifts.find_covering(q);
                if (covering == nullptr && last != nullptr && last->contains_near(q, 1e-4)) {
                    covering = last;
                    on = last->clamped(q);
                }
                // work_a is loaded before the test for a covering shift, so that leaving the loop
                // there already finds p.z and the flags in place.
                work_a.x = on.x;
                work_a.y = on.y;
                work_a.z = p.z;
                work_a.value_flags |= 0x000F;
                if (covering == nullptr) {
                    work_a.x = q.x;
                    work_a.y = q.y;
                    break;
                }
                // On failure work_a holds the policy's value and the failure mark, which the
                // has_value test after the loop deals with.
                if (!apply_shift(work_a, covering))
                    break;
                // The edge rule above refers to the shift used last, which may belong to a
                // different sub-grid than the first one.
                last = covering;
                // The shift found at the clamped point is applied to q itself: with q.x =
                // 10.00001, on.x = 10 and an image of 9.5, the image of q counts as 9.50001.
                // Inside the grid on equals q and the extra term is zero.
                rx = work_a.x + (q.x - on.x) - p.x;
                ry = work_a.y + (q.y - on.y) - p.y;
                // work_a goes back from the image to the guess before the test, so that ending the
                // loop leaves q as the answer. The height is held at p.z throughout.
                work_a.x = q.x;
                work_a.y = q.y;
                work_a.z = p.z;
                work_a.value_flags |= 0x000F;
                if (std::fabs(rx) <= t && std::fabs(ry) <= t)
                    break;
            }
        }
    }
    if (work_a.has_value()) {
        source.x = work_a.x;
        source.y = work_a.y;
        source.z = work_a.z;
    } else {
        // Without a value, source takes the input coordinates instead of what the policy put into
        // work_a; the flags still tell of the failure.
        source.x = p.x;
        source.y = p.y;
        source.z = p.z;
    }
    source.value_flags = work_a.value_flags;
    return source;
}

// Forward is the default: only a match of both ellipsoids the other way round turns the grid. An
// operation without a loader therefore runs forward, while one whose grid and datums all share one
// ellipsoid runs reversed.
bool grid_shift_operation::runs_forward(const ellipsoid& source_datum, const ellipsoid& target_datum) const
{
    using grid_shift_operation_detail::ellipsoid_tolerance;
    return !(target_ellipsoid_matches(source_datum, ellipsoid_tolerance) &&
             source_ellipsoid_matches(target_datum, ellipsoid_tolerance));
}

bool grid_shift_operation::runs_reversed(const ellipsoid& source_datum, const ellipsoid& target_datum) const
{
    return !runs_forward(source_datum, target_datum);
}

bool grid_shift_operation::runs_forward(const geodetic_datum& source_datum, const geodetic_datum& target_datum) const
{
    return runs_forward(source_datum.reference_ellipsoid, target_datum.reference_ellipsoid);
}

bool grid_shift_operation::runs_reversed(const geodetic_datum& source_datum,
                                         const geodetic_datum& target_datum) const
{
    return runs_reversed(source_datum.reference_ellipsoid, target_datum.reference_ellipsoid);
}

bool grid_shift_operation::runs_forward(std::int32_t source_datum, std::int32_t target_datum) const
{
    datum_ellipsoid a;
    datum_ellipsoid b;
    // Both ids must be built-in for the comparison by ellipsoid; for a pair such as -2 and 5 the
    // base decides. The casts select the ellipsoid overload.
    if (grid_shift_operation_detail::builtin_ellipsoid(source_datum, a) &&
        grid_shift_operation_detail::builtin_ellipsoid(target_datum, b))
        return runs_forward(static_cast<const ellipsoid&>(a), static_cast<const ellipsoid&>(b));
    return operation::runs_forward(source_datum, target_datum);
}

bool grid_shift_operation::runs_reversed(std::int32_t source_datum, std::int32_t target_datum) const
{
    datum_ellipsoid a;
    datum_ellipsoid b;
    // The same split as in runs_forward, so that both questions about a pair of ids are answered
    // by the same rule.
    if (grid_shift_operation_detail::builtin_ellipsoid(source_datum, a) &&
        grid_shift_operation_detail::builtin_ellipsoid(target_datum, b))
        return runs_reversed(static_cast<const ellipsoid&>(a), static_cast<const ellipsoid&>(b));
    return operation::runs_reversed(source_datum, target_datum);
}

// Heights

grid_height_operation::grid_height_operation(std::uint16_t kind_word, std::int32_t interpolation,
                                             std::int32_t fallback, const std::string& format_name,
                                             const scale3& unit_scale, double null_value,
                                             const std::string& file_name)
    : grid_shift_operation(kind_word, operation_kind_code::grid_height, interpolation, fallback, format_name,
                           unit_scale, null_value)
{
    // A low byte of 0x00F0 makes is_position_grid false, which selects the 0x0200 mark and the
    // one-step inverse. The high byte of the kind word is kept.
    grid_flags = static_cast<std::uint16_t>((grid_flags & 0xFF00) | 0x00F0);
    auto loader = loader_registry::instance().create_grid_loader(format_name);
    if (!loader)
        return;
    // init comes first because the base version clears the file name. The addresses passed next
    // are those of members; this-> is needed because a parameter hides null_value.
    loader->init();
    loader->set_unit_scale(grid_flags, &file_unit_scale.z, &this->null_value);
    loader->set_file_name(file_name);
    loader->prepare(loader->record_size());
    add_shifts(loader.get());
}

grid_height_operation::grid_height_operation(const grid_height_operation& other) : grid_shift_operation(other)
{
    copy_shifts(other);
}

// Works on clones, so the caller's loader is not changed, and gives each sub-grid a loader of its
// own, set to that sub-grid. Calling it again replaces the list.
void grid_height_operation::add_shifts(const grid_loader* loader)
{
    using grid_shift_operation_detail::zero_limit;
    shifts.clear();
    if (loader == nullptr)
        return;
    auto all = loader->clone();
    all->prepare(all->record_size());
    for (std::int32_t i = 0; i < all->subgrid_count; ++i) {
        auto one = all->clone();
        one->select_subgrid(static_cast<std::uint32_t>(i));
        grid_height_shift shift(*one);
        // A null value matters only when the loader gives no usable value range, that is when max
        // is not above min or either is NaN. A non-zero null value of the loader replaces the
        // operation's, and zero means there is none: with -9999 the nodes are checked against it,
        // with 0 no check is set.
        if (!(all->value_range.max > all->value_range.min)) {
            if (std::fabs(all->null_value) > zero_limit)
                null_value = all->null_value;
            if (std::fabs(null_value) > zero_limit) {
                shift.null_value = {null_value};
                shift.grid_values().set_check(grid_mask_check(null_value));
            }
        }
        // The settings have to be complete before add_under, because shift is a local and the list
        // can only keep a copy.
        set_methods(shift);
        shifts.add_under(shift, one->parent_name);
    }
}

void grid_height_operation::set_window_edge(std::uint32_t cells)
{
    // Sub-grids nested under an entry are not in this index range; the recursion of for_each_shift
    // reaches them.
    for (std::size_t i = 0; i < shifts.size(); ++i)
        grid_shift_operation_detail::for_each_shift<grid_height_shift>(
            shifts.at(i), [cells](grid_height_shift& s) { s.set_window_edge(cells); });
}

bool grid_height_operation::source_ellipsoid_matches(const ellipsoid& other, double tolerance) const
{
    // The first shift speaks for the whole file; the other sub-grids are not compared.
    const auto* first = shift_at(0);
    const auto* l = first ? first->loader() : nullptr;
    return l && grid_shift_operation_detail::close(l->source_ellipsoid, other, tolerance);
}

bool grid_height_operation::target_ellipsoid_matches(const ellipsoid& other, double tolerance) const
{
    const auto* first = shift_at(0);
    const auto* l = first ? first->loader() : nullptr;
    return l && grid_shift_operation_detail::close(l->target_ellipsoid, other, tolerance);
}

grid_height_shift* grid_height_operation::find_shift(const point3& position) const
{
    // The cast gives null when no shift covers the point or the covering one is of another type.
    return dynamic_cast<grid_height_shift*>(shifts.find_covering(position));
}

grid_height_shift* grid_height_operation::shift_at(std::size_t index) const
{
    // An index past the end falls back to the first shift: with 3 shifts, index 5 gives the one at
    // 0.
    return dynamic_cast<grid_height_shift*>(shifts.at(index < shifts.size() ? index : 0));
}

// Positions

grid_position_operation::grid_position_operation(std::uint16_t kind_word, std::int32_t interpolation,
                                                 std::int32_t fallback, const std::string& format_name,
                                                 const scale3& unit_scale, double null_value,
                                                 const std::string& first_file, const std::string& second_file)
    : grid_shift_operation(kind_word, operation_kind_code::grid_position, interpolation, fallback, format_name,
                           unit_scale, null_value)
{
    // A bit in the low four makes is_position_grid true, which selects the 0x0100 mark and the
    // iterated inverse.
    grid_flags = static_cast<std::uint16_t>((grid_flags & 0xFF00) | 0x000F);
    grid_2d_loader facade;
    facade.init();
    facade.create(format_name, first_file, second_file);
    if (!facade.has_loader())
        return;
    facade.initialize(grid_flags, file_unit_scale, this->null_value);
    add_shifts(facade);
}

grid_position_operation::grid_position_operation(const grid_position_operation& other)
    : grid_shift_operation(other)
{
    copy_shifts(other);
}

void grid_position_operation::add_shifts(const grid_2d_loader& facade)
{
    using grid_shift_operation_detail::zero_limit;
    shifts.clear();
    if (!facade.has_loader())
        return;
    grid_2d_loader all(facade);
    // The loop bound and the copies made in the loop both come from all, so its headers must be
    // read first.
    all.read_headers();
    for (std::int32_t i = 0; i < all.subgrid_count(); ++i) {
        grid_2d_loader one(all);
        one.select_subgrid(static_cast<std::uint32_t>(i));
        grid_position_shift shift(one);
        if (!all.has_value_range()) {
            // This sets the operation's own member, so a value taken from the file stays in force
            // after the loop.
            if (all.has_null_value())
                null_value = all.null_value();
            if (std::fabs(null_value) > zero_limit) {
                // Both components of a position shift share the one null value.
                shift.null_value = {null_value, null_value};
                shift.grid_values().set_check(grid_mask_check(null_value));
            }
        }
        set_methods(shift);
        shifts.add_under(shift, one.parent_name());
    }
}

void grid_position_operation::set_window_edge(std::uint32_t cells)
{
    for (std::size_t i = 0; i < shifts.size(); ++i)
        grid_shift_operation_detail::for_each_shift<grid_position_shift>(
            shifts.at(i), [cells](grid_position_shift& s) { s.set_window_edge(cells); });
}

bool grid_position_operation::source_ellipsoid_matches(const ellipsoid& other, double tolerance) const
{
    // The ellipsoids are taken from the first loader only, also when a second file is given.
    const auto* first = shift_at(0);
    const auto* l = first ? first->first_loader() : nullptr;
    return l && grid_shift_operation_detail::close(l->source_ellipsoid, other, tolerance);
}

bool grid_position_operation::target_ellipsoid_matches(const ellipsoid& other, double tolerance) const
{
    const auto* first = shift_at(0);
    const auto* l = first ? first->first_loader() : nullptr;
    return l && grid_shift_operation_detail::close(l->target_ellipsoid, other, tolerance);
}

grid_position_shift* grid_position_operation::find_shift(const point3& position) const
{
    return dynamic_cast<grid_position_shift*>(shifts.find_covering(position));
}

grid_position_shift* grid_position_operation::shift_at(std::size_t index) const
{
    // An index out of range gives the first shift, as for heights.
    return dynamic_cast<grid_position_shift*>(shifts.at(index < shifts.size() ? index : 0));
}

} // namespace Vyk::geo2
