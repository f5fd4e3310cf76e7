/*
 * Holds a site grid together with the length unit its defining points are given in, and builds the
 * operation that applies the grid. The define methods make the given unit the datum's own, scale
 * the points by its factor and hand them to the grid. The operation clones the grid it is given,
 * so a later redefinition here does not reach an operation built earlier.
 */
#include "geo2/transforms/engineering_datum.h"

#include "geo2/transforms/engineering_datum_operation.h"

#include <utility>

namespace Vyk::geo2 {

namespace engineering_datum_detail {

// One factor serves all three axes, heights included: with 0.3048 the point (100, 200, 10) becomes
// (30.48, 60.96, 3.048).
point3 scaled(const point3& p, double factor)
{
    return {p.x * factor, p.y * factor, p.z * factor};
}

} // namespace engineering_datum_detail

engineering_datum::engineering_datum()
{
    reset_unit();
}

engineering_datum::engineering_datum(const std::string& name) : geodetic_item(name), datum_item(name)
{
    reset_unit();
}

engineering_datum::engineering_datum(const std::string& name, const transform* local_grid)
    : geodetic_item(name), datum_item(name)
{
    set_local_grid_copy(local_grid);
    reset_unit();
}

engineering_datum::engineering_datum(const local_grid_base& local_grid)
    : engineering_datum(local_grid.method_name(), &local_grid)
{
}

engineering_datum::engineering_datum(const engineering_datum& other)
    : operation_builder(other), geodetic_item(other), datum_item(other), datums_item(),
      chain_after_vertical(other.chain_after_vertical)
{
    set_local_grid_copy(other.site_grid.get());
}

// Each base move takes just its own part of other, so chain_after_vertical and site_grid are still
// intact when they are read last.
engineering_datum::engineering_datum(engineering_datum&& other) noexcept
    : operation_builder(std::move(other)), geodetic_item(std::move(other)), datum_item(std::move(other)),
      datums_item(std::move(other)), chain_after_vertical(other.chain_after_vertical),
      site_grid(std::move(other.site_grid))
{
}

engineering_datum& engineering_datum::operator=(const engineering_datum& other)
{
    if (this == &other)
        return *this;
    operation_builder::operator=(other);
    set_name(other.name());
    set_status(other.status());
    authority() = other.authority();
    unit_ = other.unit_;
    area_ = other.area_;
    datum_identity = other.datum_identity;
    chain_after_vertical = other.chain_after_vertical;
    set_local_grid_copy(other.site_grid.get());
    return *this;
}

engineering_datum& engineering_datum::operator=(engineering_datum&& other) noexcept
{
    if (this == &other)
        return *this;
    operation_builder::swap(other);
    geodetic_item::operator=(std::move(other));
    datum_item::operator=(std::move(other));
    related_identities = std::move(other.related_identities);
    // Exchanged, not dropped: this datum's former grid lives on in other until other lets go of
    // it.
    site_grid.swap(other.site_grid);
    std::swap(chain_after_vertical, other.chain_after_vertical);
    return *this;
}

std::unique_ptr<operation> engineering_datum::create_operation()
{
    return std::make_unique<engineering_datum_operation>(site_grid.get());
}

void engineering_datum::reset_unit()
{
    unit_ = unit_of_measure::meter();
    normalize_unit();
}

void engineering_datum::reset_area()
{
    reset_to_default_area(*this);
}

void engineering_datum::set_local_grid_copy(const transform* t)
{
    site_grid.reset();
    if (!t)
        return;
    std::unique_ptr<transform> copy = t->clone();
    // The type is tested on the clone. When the cast fails, the clone is destroyed with copy and
    // the datum is left without a grid; when it succeeds, copy gives up ownership before site_grid
    // takes it, so the object has one owner.
    if (auto* grid = dynamic_cast<engineering_grid*>(copy.get())) {
        copy.release();
        site_grid.reset(grid);
    }
}

engineering_grid& engineering_datum::grid_for_definition(const unit_of_measure& unit)
{
    // A grid already held is redefined in place, so whatever the new definition does not set keeps
    // its earlier value.
    if (!site_grid)
        site_grid = std::make_unique<engineering_grid>();
    set_unit(unit); // nothing when it is the datum's own unit; normalizes
    return *site_grid;
}

void engineering_datum::define_by_one_point(const point3& local, const point3& global, const point3& local_scale,
                                            const point3& global_scale, double local_azimuth, double global_azimuth,
                                            const unit_of_measure& unit)
{
    using engineering_datum_detail::scaled;
    engineering_grid& grid = grid_for_definition(unit);
    // Read after grid_for_definition, which has just switched the datum to the given unit; read
    // earlier it would be the previous unit's factor.
    const double factor = unit_.factor();
    // Scales are ratios and azimuths are angles, so the two points alone are converted.
    grid.define_one_point(scaled(local, factor), scaled(global, factor), local_scale, global_scale, local_azimuth,
                          global_azimuth);
}

void engineering_datum::define_by_two_points(const point3& local, const point3& local_target, const point3& global,
                                             const point3& global_target, const unit_of_measure& unit)
{
    using engineering_datum_detail::scaled;
    engineering_grid& grid = grid_for_definition(unit);
    const double factor = unit_.factor();
    grid.define_two_points(scaled(local, factor), scaled(local_target, factor), scaled(global, factor),
                           scaled(global_target, factor));
}

} // namespace Vyk::geo2
