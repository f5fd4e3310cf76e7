#pragma once
// The local datum of a coordinate reference system: a site grid tied to the
// projected grid by an engineering grid, defined from points given in the
// datum's own length unit. It builds the engineering datum operation. Only an
// engineering_grid is ever held. Nothing here fails except std::bad_alloc.
#include "geo2/grids/vertical_datum.h"
#include "geo2/items/item_mixins.h"
#include "geo2/operations/datum_item.h"
#include "geo2/operations/operation_builder.h"
#include "geo2/operations/point3.h"
#include "geo2/transforms/local_grid.h"

#include <memory>
#include <string>

namespace Vyk::geo2 {

class engineering_datum : public operation_builder, public geodetic_item, public datum_item, public datums_item
{
public:
    // Empty names, no grid, the metre.
    engineering_datum();
    explicit engineering_datum(const std::string& name);
    // The name and a copy of the grid when it is an engineering grid.
    engineering_datum(const std::string& name, const transform* local_grid);
    // Named after the grid (its method name).
    explicit engineering_datum(const local_grid_base& local_grid);
    // Names, identity, unit, area and the flag; a clone of the grid; no
    // related identities, no operation.
    engineering_datum(const engineering_datum& other);
    // Everything taken over, the other's grid and operation included.
    engineering_datum(engineering_datum&& other) noexcept;
    // The builder part, names, identity, unit, area, flag and a grid copy;
    // the related identities stay.
    engineering_datum& operator=(const engineering_datum& other);
    // Exchanges operations, grids and flags; takes the names and identities.
    engineering_datum& operator=(engineering_datum&& other) noexcept;
    ~engineering_datum() override = default;

    // A new engineering_datum_operation over the grid (which may be missing).
    std::unique_ptr<operation> create_operation() override;
    std::int32_t operation_kind() const override { return 3; }
    // The metre, then normalize_unit.
    void reset_unit() override;
    // "World", then validate_area.
    void reset_area() override;

    // Keeps a clone only when it is an engineering_grid; otherwise holds none.
    void set_local_grid_copy(const transform* t);
    void set_local_grid(std::unique_ptr<engineering_grid> grid) { site_grid = std::move(grid); }
    void release_local_grid() { site_grid.reset(); }
    const engineering_grid* local_grid() const { return site_grid.get(); }
    bool has_local_grid() const { return site_grid != nullptr; }

    // The points in the unit given (which becomes the datum's unit), scale
    // triples as factors, azimuths in radians. Creates a grid when none is held.
    void define_by_one_point(const point3& local, const point3& global, const point3& local_scale,
                             const point3& global_scale, double local_azimuth, double global_azimuth,
                             const unit_of_measure& unit);
    void define_by_two_points(const point3& local, const point3& local_target, const point3& global,
                              const point3& global_target, const unit_of_measure& unit);

    // Whether the coordinate manager links this datum's operation after the
    // vertical datums (carrying heights) rather than right after the projection.
    bool chain_after_vertical = true;

private:
    engineering_grid& grid_for_definition(const unit_of_measure& unit);

    std::unique_ptr<engineering_grid> site_grid;
};

} // namespace Vyk::geo2
