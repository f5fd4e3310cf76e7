/*
 * Keeps the identity and parameters of a height correction and, for a constant offset, builds the
 * operation that applies it. A vertical_model joins two named parts, the grid item and the
 * identity, so lookups state which name they mean, and the method name and authority fall back to
 * defaults that subclasses supply. fixed_vertical_offset holds its value in metres and uses NaN as
 * the undefined state, which is_defined tests before an operation or its kind is given out.
 * Comparison checks the identity first and the offset after it.
 */
#include "geo2/grids/vertical_model.h"

#include "geo2/grids/fixed_shift_operation.h"
#include "geo2/grids/geo_settings.h"
#include "geo2/grids/grid_shift_operation.h"

#include <cmath>
#include <limits>

namespace Vyk::geo2 {

vertical_model::vertical_model(std::int32_t model_kind) : grid_model_item(model_kind, std::int32_t{-1}) {}

vertical_model::vertical_model(std::int32_t model_kind, const std::string& name, std::int32_t index)
    : grid_model_item(model_kind, std::int32_t{-1}), authorized_index_item(name, index)
{
}

vertical_model::vertical_model(std::int32_t model_kind, const datum_ellipsoid& ellipsoid)
    : grid_model_item(model_kind, ellipsoid), authorized_index_item(ellipsoid.name(), -1)
{
}

vertical_model::vertical_model(const grid_model_item& item, std::int32_t model_kind, const std::string& name,
                               std::int32_t index)
    : grid_model_item(item), authorized_index_item(name, index)
{
    set_model_kind(item.is_set(grid_param_model_kind) ? item.model_kind() : model_kind, false);
}

vertical_model::vertical_model(const vertical_model& other)
    : operation_builder(other), grid_model_item(other), authorized_index_item(other)
{
}

vertical_model& vertical_model::operator=(const vertical_model& other)
{
    if (this != &other)
    {
        // The item goes first, so its change hook runs while the old identity is still in place.
        // The operation_builder part is not assigned, unlike in the copy constructor.
        grid_model_item::operator=(other);
        authorized_index_item::operator=(other);
    }
    return *this;
}

std::string vertical_model::method_name() const
{
    const auto own = method_item::method_name();
    return own.empty() ? default_method_name() : own;
}

geo2::authority vertical_model::method_authority() const
{
    const auto& own = method_.authority();
    if (own.code() >= 0 && !own.name().empty())
        return own;
    return geo2::authority("EPSG", default_method_code());
}

bool vertical_model::equal_identity(const vertical_model& other) const
{
    if (model_kind() != other.model_kind())
        return false;
    // An index of -1 means none and must not match another -1. Indexes 5 and 7 still compare equal
    // when both names are "A", because a differing index only leads on to the name test.
    if (identity_index() != -1 && identity_index() == other.identity_index())
        return true;
    return !identity_name().empty() && identity_name() == other.identity_name();
}

void vertical_model::reset_identity()
{
    set_model_kind(model_kind_default, false);
    authorized_index_item::set_name({});
    authorized_index_item::set_index(-1);
    authorized_index_item::set_authority(geo2::authority());
}

void vertical_model::set_parameters(const grid_model_item& item)
{
    if (item.vyk_id() == vyk_id())
        return;
    grid_model_item::operator=(item);
}

std::string vertical_model::display_name() const
{
    const std::string& own = grid_model_item::name();
    return own.empty() ? identity_name() : own;
}

void vertical_model::set_window_edge(std::uint32_t cells)
{
    // The cast yields null both when no operation is held and when it is of another type, so
    // either case passes quietly.
    if (auto* grid = dynamic_cast<grid_shift_operation*>(held_operation()))
        grid->set_window_edge(cells);
}

fixed_vertical_offset::fixed_vertical_offset()
    : vertical_model(model_kind_fixed_height_offset), offset(std::numeric_limits<double>::quiet_NaN())
{
}

fixed_vertical_offset::fixed_vertical_offset(double offset_m, const std::string& name, std::int32_t index)
    : vertical_model(model_kind_fixed_height_offset, name, index), offset(offset_m)
{
    set_linear_unit(unit_of_measure::meter());
}

// With a factor of 0.3048, a value of 10 is stored as 3.048. The unit is only recorded; offset
// stays in metres.
fixed_vertical_offset::fixed_vertical_offset(double value, const unit_of_measure& unit, const std::string& name,
                                             std::int32_t index)
    : vertical_model(model_kind_fixed_height_offset, name, index), offset(value * unit.factor())
{
    set_linear_unit(unit);
}

fixed_vertical_offset& fixed_vertical_offset::operator=(const fixed_vertical_offset& other)
{
    vertical_model::operator=(other);
    offset = other.offset;
    return *this;
}

void fixed_vertical_offset::reset_offset()
{
    offset = std::numeric_limits<double>::quiet_NaN();
    reset_identity();
}

std::int32_t fixed_vertical_offset::operation_kind() const
{
    // Uses the same test as create_operation, so the null kind goes with a null pointer.
    return is_defined() ? operation_kind_code::fixed_shift : operation_kind_code::null_operation;
}

std::unique_ptr<operation> fixed_vertical_offset::create_operation()
{
    if (!is_defined())
        return nullptr;
    // The sign is reversed: an offset of 45.2 becomes a z shift of -45.2.
    return std::make_unique<fixed_shift_operation>(point3{0.0, 0.0, -offset}, identity_name(), identity_index());
}

bool fixed_vertical_offset::equals(const vertical_model& other) const
{
    const auto* fixed = dynamic_cast<const fixed_vertical_offset*>(&other);
    // A NaN offset makes the last comparison false, so an undefined offset equals nothing, itself
    // included.
    return fixed != nullptr && equal_identity(other) && std::fabs(offset - fixed->offset) <= 0.0001;
}

std::unique_ptr<vertical_model> fixed_vertical_offset::clone() const
{
    return std::make_unique<fixed_vertical_offset>(*this);
}

double fixed_vertical_offset::accuracy_m() const
{
    return accuracy() > 0.0 ? accuracy() : grid_default_accuracy_m;
}

} // namespace Vyk::geo2
