#pragma once
// The common operation base of the datum transformations. A transformation
// that computes in geocentric coordinates takes a geographic position by
// borrowing the geocentric value of the datum's own operation at the owner
// (and a geographic one the reverse way).
#include "geo2/operations/operation.h"

#include <cstdint>
#include <string>

namespace Vyk::geo2 {

class transformation_operation : public operation
{
public:
    // One coordinate kind for both endpoints.
    transformation_operation(std::int32_t kind, std::uint16_t coordinate_kind, const std::string& source_name,
                             const std::string& target_name);

    // A geographic position goes through step_via_geocentric with its CRS id;
    // any other through the operation's own step.
    const position_item& step(const position_item& position) override;
    // The base step on the geocentric (4113) value held by the owner's
    // geodetic datum operation of that CRS. Throws undefined_result without
    // an owner, without that operation, or when it holds no such value.
    virtual const position_item& step_via_geocentric(std::int32_t crs_id);
    // The same with the geographic 3D (274) value.
    virtual const position_item& step_via_geographic(std::int32_t crs_id);

protected:
    transformation_operation(const transformation_operation&) = default;
    transformation_operation& operator=(const transformation_operation&) = default;

private:
    const position_item& step_via_datum(std::int32_t crs_id, std::uint16_t endpoint_kind);
};

} // namespace Vyk::geo2
