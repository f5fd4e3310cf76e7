#pragma once
// The projection a projected coordinate system owns: a named, authorised
// item holding the map projection transform and, optionally, a correction
// grid on the projected coordinates. As an operation builder it makes the
// system's projection operation; both endpoints (and the grid's) carry the
// name of the projection's ellipsoid. Nothing here fails except by running
// out of memory (std::bad_alloc) and what the held objects' clone, inverse
// and the grid's create_operation throw.
#include "geo2/grids/shift_model.h"
#include "geo2/items/item_mixins.h"
#include "geo2/operations/operation_builder.h"
#include "geo2/operations/transform.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk::geo2 {

class projection : public operation_builder, public geodetic_item
{
public:
    // Empty name, status 0, no authority, blank unit, no projection, no grid.
    projection() = default;
    explicit projection(std::string name) : geodetic_item(std::move(name)) {}
    // The item fields, a clone of the projection and a copy of the grid.
    projection(const projection& other);
    // The same; assignment to itself does nothing. The built operation stays.
    projection& operator=(const projection& other);
    // Take the strings, projection and grid over; move assignment exchanges.
    // Throws only std::bad_alloc (the item's texts are copied).
    projection(projection&& other) = default;
    projection& operator=(projection&& other);
    ~projection() override = default;

    // Null without a map projection; otherwise a projection_operation over
    // it, followed by the grid's operation when the grid makes one.
    std::unique_ptr<operation> create_operation() override;
    // 8 with a map projection, else 0.
    std::int32_t operation_kind() const override;

    // A clone of the transform (none for null); the old one goes first.
    void set_map_projection(const transform* projection = nullptr);
    void set_map_projection(std::unique_ptr<transform> projection);
    // A copy of the grid (none for null).
    void set_correction_grid(const shift_grid* grid = nullptr);
    void set_correction_grid(std::unique_ptr<shift_grid> grid);
    void clear();
    void clear_map_projection() { map_projection_.reset(); }
    void clear_correction_grid() { correction_grid_.reset(); }
    transform* held_map_projection() const { return map_projection_.get(); }
    shift_grid* correction_grid() const { return correction_grid_.get(); }
    // The name of the map projection's ellipsoid; empty without one.
    std::string ellipsoid_name() const;

    // The metre.
    void reset_unit() override;
    // "World", shared with the geodetic datum.
    void reset_area() override;

private:
    // Declared so that the grid goes before the projection.
    std::unique_ptr<transform> map_projection_;
    std::unique_ptr<shift_grid> correction_grid_;
};

} // namespace Vyk::geo2
