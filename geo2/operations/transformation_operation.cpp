/*
 * Lets a datum transformation take a position in another coordinate form by exchanging it for the
 * matching endpoint held by the owner's geodetic datum operation and running the base step on
 * that. On this path the position's own coordinates are not read, just its CRS id, so the datum
 * operation must already hold the value of the point being converted.
 */
#include "geo2/operations/transformation_operation.h"

namespace Vyk::geo2 {

transformation_operation::transformation_operation(std::int32_t kind, std::uint16_t coordinate_kind,
                                                   const std::string& source_name, const std::string& target_name)
    : operation(coordinate_kind, coordinate_kind, source_name, target_name, kind)
{
}

const position_item& transformation_operation::step(const position_item& position)
{
    if (position.kind & coordinate_kind::geographic)
        return step_via_geocentric(position.crs_id);
    return operation::step(position);
}

const position_item& transformation_operation::step_via_geocentric(std::int32_t crs_id)
{
    return step_via_datum(crs_id, coordinate_kind::geocentric_metres);
}

const position_item& transformation_operation::step_via_geographic(std::int32_t crs_id)
{
    return step_via_datum(crs_id, coordinate_kind::geographic_3d);
}

const position_item& transformation_operation::step_via_datum(std::int32_t crs_id, std::uint16_t endpoint_kind)
{
    operation* datum = owner_find_operation_for_crs(operation_kind_code::geodetic_datum, crs_id);
    if (!datum)
        throw undefined_result();
    return operation::step(datum->valid_endpoint(crs_id, endpoint_kind));
}

} // namespace Vyk::geo2
