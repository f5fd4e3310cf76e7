/*
 * Keeps a point together with its CRS, kind word, value flags and tolerance, and compares, copies
 * and converts such records. The tolerance follows the kind: constructors and set_kind derive it,
 * and an angle conversion scales it along with the coordinates. Storing a point marks the record
 * as holding a value, and clearing the value removes that mark. Comparisons of CRS trust the ids
 * when both records have one and fall back to the names otherwise.
 */
#include "geo2/operations/position_item.h"

#include "core/string_utils.h"

#include <cmath>
#include <ios>
#include <utility>

namespace Vyk::geo2 {

// Without an id, crs_id stays -1, so comparisons with this record go by name.
position_item::position_item(const std::string& name, std::uint16_t kind)
    : crs_name(name), kind(kind), tolerance(kind_tolerance(kind))
{
}

position_item::position_item(const std::string& name, std::uint16_t kind, const point3& point)
    : position_item(name, kind)
{
    set_point(point);
}

position_item::position_item(const std::string& name, std::int32_t id, std::uint16_t kind)
    : crs_name(name), crs_id(id), kind(kind), tolerance(kind_tolerance(kind))
{
}

position_item::position_item(const std::string& name, std::int32_t id, std::uint16_t kind, const point3& point)
    : position_item(name, id, kind)
{
    set_point(point);
}

position_item::position_item(const std::string& name, std::int32_t id, std::uint16_t kind, const point3& point,
                             const point3& aux)
    : position_item(name, id, kind, point)
{
    aux_x = aux.x;
    aux_y = aux.y;
    aux_z = aux.z;
}

// The auxiliary triple survives as well; only the form that takes aux overwrites it.
void position_item::assign(const std::string& name, std::uint16_t new_kind)
{
    clear_value();
    crs_name = name;
    set_kind(new_kind);
}

void position_item::assign(const std::string& name, std::uint16_t new_kind, const point3& point)
{
    assign(name, new_kind);
    set_point(point);
}

// Here the kind comes before the id, while the constructors take the id first. Both are integers,
// so swapped arguments can still compile.
void position_item::assign(const std::string& name, std::uint16_t new_kind, std::int32_t id)
{
    assign(name, new_kind);
    crs_id = id;
}

void position_item::assign(const std::string& name, std::uint16_t new_kind, std::int32_t id, const point3& point)
{
    assign(name, new_kind, id);
    set_point(point);
}

void position_item::assign(const std::string& name, std::uint16_t new_kind, std::int32_t id, const point3& point,
                           const point3& aux)
{
    assign(name, new_kind, id, point);
    aux_x = aux.x;
    aux_y = aux.y;
    aux_z = aux.z;
}

// Lists every field by hand, the name included; a field added to the class has to be added here
// and in copy_coordinates.
void position_item::swap(position_item& other) noexcept
{
    using std::swap;
    swap(crs_name, other.crs_name);
    swap(crs_id, other.crs_id);
    swap(kind, other.kind);
    swap(x, other.x);
    swap(y, other.y);
    swap(z, other.z);
    swap(aux_x, other.aux_x);
    swap(aux_y, other.aux_y);
    swap(aux_z, other.aux_z);
    swap(value_flags, other.value_flags);
    swap(tolerance, other.tolerance);
}

// The name kept here may belong to another CRS than the copied id, so after a copy the id is what
// identifies the record.
void position_item::copy_coordinates(const position_item& other)
{
    if (&other == this)
        return;
    crs_id = other.crs_id;
    kind = other.kind;
    x = other.x;
    y = other.y;
    z = other.z;
    aux_x = other.aux_x;
    aux_y = other.aux_y;
    aux_z = other.aux_z;
    value_flags = other.value_flags;
    tolerance = other.tolerance;
}

void position_item::clear_value()
{
    x = y = z = 0.0;
    value_flags = 0;
}

void position_item::clear()
{
    crs_id = -1;
    kind = 0;
    // set_kind(0) would give the length tolerance instead. With 0 the strict comparison in
    // same_point fails even for identical points.
    tolerance = 0.0;
    clear_value();
}

void position_item::set_kind(std::uint16_t new_kind)
{
    kind = new_kind;
    tolerance = kind_tolerance(new_kind);
}

void position_item::set_point(const point3& point)
{
    x = point.x;
    y = point.y;
    z = point.z;
    // Higher flags survive the OR: a record flagged 256 becomes 271 and still reports no value
    // until clear_value is called. The assign forms clear first for that reason.
    value_flags |= 0x000F;
}

bool position_item::same_crs(const position_item& other) const
{
    // When both ids are set, differing names do not matter. If either id is missing the names
    // decide, and two empty names count as equal.
    if (crs_id >= 0 && other.crs_id >= 0)
        return crs_id == other.crs_id && kinds_agree(kind, other.kind);
    return kinds_agree(kind, other.kind) && crs_name == other.crs_name;
}

bool position_item::matches_name(const std::string& name, std::uint16_t wanted_kind) const
{
    return kinds_agree(kind, wanted_kind) && crs_name == name;
}

bool position_item::matches_id(std::int32_t id, std::uint16_t wanted_kind) const
{
    return crs_id == id && kinds_agree(kind, wanted_kind);
}

bool position_item::same_reference(const position_item& other) const
{
    if (crs_id >= 0 && other.crs_id >= 0)
        return crs_id == other.crs_id;
    return crs_name == other.crs_name;
}

bool position_item::same_point(const point3& point) const
{
    return std::fabs(x - point.x) < tolerance && std::fabs(y - point.y) < tolerance &&
           std::fabs(z - point.z) < tolerance;
}

bool position_item::same_point_scaled(const point3& point, double factor) const
{
    // A factor of 1 or less leaves the tolerance unchanged, so scaling can only loosen the test:
    // 0.0001 with factor 10 gives 0.001, with factor 0.5 still 0.0001.
    const double limit = tolerance * (factor > 1.0 ? factor : 1.0);
    return std::fabs(x - point.x) < limit && std::fabs(y - point.y) < limit && std::fabs(z - point.z) < limit;
}

// Only x, y and their auxiliary counterparts are angles here; z keeps its value. The tolerance is
// scaled too, so same_point stays equally strict in the new unit.
bool position_item::convert_angle_unit(std::uint16_t unit)
{
    if ((unit & coordinate_kind::radians) && (kind & coordinate_kind::degrees)) {
        x /= degrees_per_radian;
        y /= degrees_per_radian;
        aux_x /= degrees_per_radian;
        aux_y /= degrees_per_radian;
        tolerance /= degrees_per_radian;
        kind = static_cast<std::uint16_t>((kind & ~coordinate_kind::degrees) | coordinate_kind::radians);
    } else if ((unit & coordinate_kind::degrees) && (kind & coordinate_kind::radians)) {
        x *= degrees_per_radian;
        y *= degrees_per_radian;
        aux_x *= degrees_per_radian;
        aux_y *= degrees_per_radian;
        tolerance *= degrees_per_radian;
        kind = static_cast<std::uint16_t>((kind & ~coordinate_kind::radians) | coordinate_kind::degrees);
    }
    // All unit bits are compared, not just the angle. Kind 0x0112 asked for 0x0200 becomes 0x0212
    // and gives true; asked for 0x1200 it is converted the same way but gives false.
    return (kind & 0xFF00) == (unit & 0xFF00);
}

std::string position_item::to_text() const
{
    const int fixed = std::ios_base::fixed;
    return "(" + ToString(x, 15, fixed) + "," + ToString(y, 15, fixed) + "," + ToString(z, 15, fixed) + ")";
}

} // namespace Vyk::geo2
