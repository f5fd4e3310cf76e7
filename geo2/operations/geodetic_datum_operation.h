#pragma once
// The edge every route between datums starts and ends with: a geodetic
// datum's geographic coordinates (longitude from its prime meridian,
// latitude, ellipsoidal height; kind 274) to and from its geocentric
// coordinates (kind 4113). Also the longitude rotation between a prime
// meridian and Greenwich.
#include "geo2/items/datum_ellipsoid.h"
#include "geo2/items/datum_meridian.h"
#include "geo2/operations/geocentric.h"
#include "geo2/operations/operation.h"
#include "geo2/operations/transform.h"

#include <memory>

namespace Vyk::geo2 {

class geodetic_datum;

// Adds the offsets (longitude and latitude in radians, height in metres).
// Never fails; NaN passes through.
class longitude_rotation : public transform
{
public:
    explicit longitude_rotation(double longitude_offset) : longitude_offset(longitude_offset) {}

    point3 apply(const point3& in) override
    {
        return {in.x + longitude_offset, in.y + latitude_offset, in.z + height_offset};
    }
    std::unique_ptr<transform> clone() const override { return std::make_unique<longitude_rotation>(*this); }
    // The negated longitude offset; the other two 0.
    std::unique_ptr<transform> inverse() const override
    {
        return std::make_unique<longitude_rotation>(-longitude_offset);
    }
    std::uint16_t source_kind() const override { return 274; }
    std::uint16_t target_kind() const override { return 274; }
    const std::type_info& type() const override { return typeid(longitude_rotation); }
    std::int32_t epsg_code() const override { return 9601; }
    std::string method_name() const override { return "Longitude Rotation"; }
    std::uint32_t tag() const override { return make_tag("long"); }

    double longitude_offset;
    double latitude_offset = 0.0;
    double height_offset = 0.0;
};

// Kind 1; source endpoint kind 274, target 4113, both named after the datum
// (or the ellipsoid). Holds its conversions by value: no per-point
// allocation. Forward and inverse follow the operation contract; a rejected
// input goes through the input policy (which may throw geo_error); the
// conversions themselves never fail. The inverse does not wrap the longitude.
class geodetic_datum_operation : public operation
{
public:
    explicit geodetic_datum_operation(const geodetic_datum& datum);
    geodetic_datum_operation(const datum_ellipsoid& shape, const prime_meridian& meridian);
    // rotate is recomputed from the from-prime-meridian offsets.
    geodetic_datum_operation(const geodetic_datum_operation& other);
    geodetic_datum_operation& operator=(const geodetic_datum_operation&) = delete;

    void release() override {}
    std::unique_ptr<operation> clone() const override;
    const position_item& forward(const position_item& position) override;
    const position_item& inverse(const position_item& position) override;

    bool rotates() const { return rotate_; }
    const geographic_to_geocentric& to_geocentric_conversion() const { return to_geocentric_; }
    const geocentric_to_geographic& to_geographic_conversion() const { return to_geographic_; }

private:
    geodetic_datum_operation(const std::string& name, const ellipsoid& shape, double meridian_longitude);

    geographic_to_geocentric to_geocentric_;
    geocentric_to_geographic to_geographic_;
    longitude_rotation to_prime_meridian_;
    longitude_rotation from_prime_meridian_;
    bool rotate_;
};

} // namespace Vyk::geo2
