/*
 * Holds the settings of a shift and turns those of a grid shift into an operation. value_mask
 * drives both the reported kind and the operation built: 15 means positions from two files, 240
 * heights from one, and any other value none. Where an item has no method name or authority of its
 * own, the defaults of its class step in.
 */
#include "geo2/grids/shift_model.h"

#include "core/string_utils.h"
#include "geo2/grids/grid_model_item.h"
#include "geo2/grids/grid_shift_operation.h"

namespace Vyk::geo2 {

shift& shift::operator=(const shift& other)
{
    // Self-assignment must not get as far as reset, or the shift would lose its own built
    // operation.
    if (this != &other) {
        // The builder part keeps no copy of the other's operation.
        reset();
        authorized_status_item::operator=(other);
        method_item::operator=(other);
        shift_kind = other.shift_kind;
        value_mask = other.value_mask;
        kind_flags = other.kind_flags;
        file_format = other.file_format;
        interpolation = other.interpolation;
        file_unit_scale = other.file_unit_scale;
        null_value = other.null_value;
    }
    return *this;
}

bool shift::equals(const shift& other) const
{
    // Exact comparison means that a NaN null_value makes a shift unequal even to itself.
    return shift_kind == other.shift_kind && value_mask == other.value_mask && kind_flags == other.kind_flags &&
           file_format == other.file_format && interpolation == other.interpolation &&
           file_unit_scale.x == other.file_unit_scale.x && file_unit_scale.y == other.file_unit_scale.y &&
           file_unit_scale.z == other.file_unit_scale.z && null_value == other.null_value;
}

std::string shift::method_name() const
{
    const auto own = method_item::method_name();
    return own.empty() ? default_method_name() : own;
}

geo2::authority shift::method_authority() const
{
    const auto& own = method_.authority();
    // The constructor sets code -1 and no name, which marks the authority as unset. Both parts are
    // needed: a code of 0 with a name counts, a code without a name does not.
    if (own.code() >= 0 && !own.name().empty())
        return own;
    return geo2::authority("EPSG", default_method_code());
}

shift_grid& shift_grid::operator=(const shift_grid& other)
{
    if (this != &other) {
        shift::operator=(other);
        grid_file = other.grid_file;
        second_grid_file = other.second_grid_file;
        height_grid_file = other.height_grid_file;
    }
    return *this;
}

std::int32_t shift_grid::operation_kind() const
{
    // These masks must stay in step with create_operation, so that the reported kind matches what
    // is built.
    if (value_mask == 15)
        return operation_kind_code::grid_position;
    if (value_mask == 240)
        return operation_kind_code::grid_height;
    return operation_kind_code::null_operation;
}

std::unique_ptr<operation> shift_grid::create_operation()
{
    const std::string format = grid_format_name(file_format);
    // Interpolation 1 (spline in the model factory) is given 0 (bilinear) as its fallback; the
    // others get -1.
    const std::int32_t fallback = interpolation == 1 ? 0 : -1;
    if (value_mask == 15)
        return std::make_unique<grid_position_operation>(kind_flags, interpolation, fallback, format, file_unit_scale,
                                                         null_value, grid_file, second_grid_file);
    if (value_mask == 240)
        return std::make_unique<grid_height_operation>(kind_flags, interpolation, fallback, format, file_unit_scale,
                                                       null_value, height_grid_file);
    return nullptr;
}

bool shift_grid::equals_grid(const shift_grid& other) const
{
    // All three names count, even those the mask leaves unused: two height shifts that differ only
    // in grid_file are unequal.
    return equals(other) && grid_file == other.grid_file && second_grid_file == other.second_grid_file &&
           height_grid_file == other.height_grid_file;
}

bool shift_grid::is_rdnaptrans() const
{
    return Contains(grid_file, "RDNAPTRANS", true) && Contains(second_grid_file, "RDNAPTRANS", true);
}

std::unique_ptr<shift_grid> make_shift_grid()
{
    return std::make_unique<shift_grid>();
}

} // namespace Vyk::geo2
