/*
 * Holds a map projection with an optional correction grid and builds the operation that applies
 * them. The item owns both parts: copying it duplicates them, while the setters either copy a
 * borrowed object or take over one handed in. The projection is the part that counts, since
 * without it there is no ellipsoid name and no operation, even if a grid is set.
 */
#include "geo2/transforms/projections/projection.h"

#include "geo2/operations/datum_item.h"
#include "geo2/transforms/projections/map_projection.h"
#include "geo2/transforms/projections/projection_operation.h"

#include <utility>

namespace Vyk::geo2 {

// A concrete stand-in for the item part while two projections exchange it.
struct projection_detail_item_holder : geodetic_item
{
    void reset_unit() override {}
    void reset_area() override {}
};

projection::projection(const projection& other)
    : operation_builder(other), geodetic_item(other),
      map_projection_(other.map_projection_ ? other.map_projection_->clone() : nullptr),
      correction_grid_(other.correction_grid_ ? std::make_unique<shift_grid>(*other.correction_grid_) : nullptr)
{
}

projection& projection::operator=(const projection& other)
{
    if (this == &other)
        return *this;
    // Copies made first: a failure leaves this item as it was.
    std::unique_ptr<transform> copied = other.map_projection_ ? other.map_projection_->clone() : nullptr;
    std::unique_ptr<shift_grid> grid =
        other.correction_grid_ ? std::make_unique<shift_grid>(*other.correction_grid_) : nullptr;
    geodetic_item::operator=(other);
    map_projection_ = std::move(copied);
    correction_grid_ = std::move(grid);
    return *this;
}

// An exchange, not a plain move: other ends up with this item's former projection and grid, which
// live on until other lets go of them.
projection& projection::operator=(projection&& other)
{
    if (this == &other)
        return *this;
    // The item part has no move: exchanged by copies (strings only).
    projection_detail_item_holder mine;
    // The old item part has to be saved before the next line overwrites it; other then receives it
    // from mine.
    static_cast<geodetic_item&>(mine) = *this;
    geodetic_item::operator=(other);
    static_cast<geodetic_item&>(other) = mine;
    operation_builder::swap(other);
    map_projection_.swap(other.map_projection_);
    correction_grid_.swap(other.correction_grid_);
    return *this;
}

std::string projection::ellipsoid_name() const
{
    // A null pointer and a transform that is no map_projection both give a null result here, and
    // so an empty name.
    const auto* shape = dynamic_cast<const map_projection*>(map_projection_.get());
    return shape ? shape->ellipsoid().name() : std::string();
}

std::unique_ptr<operation> projection::create_operation()
{
    if (!map_projection_)
        return nullptr;
    const std::string name = ellipsoid_name();
    // If a grid is set but yields no operation, the plain branch below is taken, just as without a
    // grid.
    std::unique_ptr<operation> grid_operation = correction_grid_ ? correction_grid_->create_operation() : nullptr;
    std::unique_ptr<operation> made;
    if (grid_operation) {
        // Named before the move, as grid_operation is empty afterwards.
        grid_operation->set_crs_name(name);
        made = std::make_unique<projection_operation>(map_projection_.get(), std::move(grid_operation));
    } else {
        made = std::make_unique<projection_operation>(map_projection_.get());
    }
    made->set_crs_name(name);
    return made;
}

std::int32_t projection::operation_kind() const
{
    // Tests the same pointer as create_operation, so the null kind goes with a null result there.
    return map_projection_ ? operation_kind_code::map_projection : operation_kind_code::null_operation;
}

void projection::set_map_projection(const transform* projection)
{
    map_projection_.reset();
    if (projection)
        map_projection_ = projection->clone();
}

void projection::set_map_projection(std::unique_ptr<transform> projection)
{
    map_projection_ = std::move(projection);
}

void projection::set_correction_grid(const shift_grid* grid)
{
    correction_grid_.reset();
    if (grid)
        correction_grid_ = std::make_unique<shift_grid>(*grid);
}

void projection::set_correction_grid(std::unique_ptr<shift_grid> grid)
{
    correction_grid_ = std::move(grid);
}

// Leaves the item part, unit included, as it is.
void projection::clear()
{
    correction_grid_.reset();
    map_projection_.reset();
}

void projection::reset_unit()
{
    unit_ = unit_of_measure::meter();
    normalize_unit();
}

void projection::reset_area()
{
    reset_to_default_area(*this);
}

} // namespace Vyk::geo2
