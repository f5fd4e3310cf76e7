/*
 * Moves points between two coordinate systems by one constant offset per axis. Each conversion
 * checks the position's CRS against the endpoint it enters by, stores the point there, writes the
 * shifted point to the other endpoint and returns a reference to that one. A mismatch is handed to
 * the reject functions instead. The result lives inside the operation, so the next conversion
 * overwrites it, and threads must not share one instance.
 */
#include "geo2/grids/fixed_shift_operation.h"

namespace Vyk::geo2 {

fixed_shift_operation::fixed_shift_operation(const point3& shift, const std::string& crs_name, std::int32_t crs_id)
    : operation(coordinate_kind::any, coordinate_kind::any, crs_name, crs_name, operation_kind_code::fixed_shift),
      shift(shift)
{
    set_crs_id(crs_id);
}

fixed_shift_operation::fixed_shift_operation(const point3& shift, const std::string& source_name,
                                             const std::string& target_name, std::int32_t source_id,
                                             std::int32_t target_id)
    : operation(coordinate_kind::any, coordinate_kind::any, source_name, target_name,
                operation_kind_code::fixed_shift),
      shift(shift)
{
    set_endpoint_ids(source_id, target_id, false);
}

fixed_shift_operation::fixed_shift_operation(const fixed_shift_operation& other)
    : operation(other), shift(other.shift)
{
}

void fixed_shift_operation::release()
{
    // Only the offset goes; the endpoints are not touched here, so a matching position still
    // passes and comes out unchanged.
    shift = {0.0, 0.0, 0.0};
}

std::unique_ptr<operation> fixed_shift_operation::clone() const
{
    return std::unique_ptr<operation>(new fixed_shift_operation(*this));
}

const position_item& fixed_shift_operation::forward(const position_item& position)
{
    if (!accepts_source(position))
        return reject_forward(position);
    // The point is copied before either endpoint is written, so a reference returned by an earlier
    // call can be passed back in. With a shift of (0, 0, 5) a height of 100 becomes 105, and
    // inverse turns 105 back into 100.
    const point3 in = position.point();
    source.set_point(in);
    target.set_point({in.x + shift.x, in.y + shift.y, in.z + shift.z});
    return target;
}

const position_item& fixed_shift_operation::inverse(const position_item& position)
{
    if (!accepts_target(position))
        return reject_inverse(position);
    const point3 in = position.point();
    target.set_point(in);
    source.set_point({in.x - shift.x, in.y - shift.y, in.z - shift.z});
    return source;
}

bool fixed_shift_operation::accepts_source(const position_item& position) const
{
    return source.same_reference(position);
}

bool fixed_shift_operation::accepts_target(const position_item& position) const
{
    return target.same_reference(position);
}

operation* fixed_shift_operation::match_kind_and_crs(std::int32_t op_kind, std::int32_t crs_id)
{
    // Either endpoint counts, so a match does not tell the caller whether forward or inverse is
    // the direction needed.
    if (op_kind == operation_kind_code::fixed_shift && (crs_id == source.crs_id || crs_id == target.crs_id))
        return this;
    return nullptr;
}

operation* fixed_shift_operation::find_by_id(std::int32_t op_kind, std::uint16_t /*crs_kind*/, std::int32_t crs_id)
{
    return match_kind_and_crs(op_kind, crs_id);
}

operation* fixed_shift_operation::find_by_name(std::int32_t op_kind, std::uint16_t /*crs_kind*/,
                                               const std::string& crs_name)
{
    if (op_kind == operation_kind_code::fixed_shift && (crs_name == source.crs_name || crs_name == target.crs_name))
        return this;
    return nullptr;
}

} // namespace Vyk::geo2
