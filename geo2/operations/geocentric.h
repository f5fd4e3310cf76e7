#pragma once
// Conversions between geographic (longitude, latitude, ellipsoidal height;
// radians and metres, kind 274) and geocentric Cartesian coordinates (X, Y, Z
// in metres, kind 4113) on one ellipsoid. Every datum change passes through
// them. Nothing here reports an error: the computed values are returned,
// NaN in gives NaN out, and no member allocates per point.
#include "geo2/items/ellipsoid.h"
#include "geo2/operations/transform.h"

namespace Vyk::geo2 {

class geographic_to_geocentric : public transform
{
public:
    explicit geographic_to_geocentric(const ellipsoid& shape) : shape_(shape), e2_(shape.e2()) {}

    // N = a / sqrt(1 - e^2 sin^2 lat); X = (N + h) cos lat cos lon,
    // Y = (N + h) cos lat sin lon, Z = ((1 - e^2) N + h) sin lat.
    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    // A geocentric_to_geographic on the same ellipsoid.
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 274; }
    std::uint16_t target_kind() const override { return 4113; }
    const std::type_info& type() const override { return typeid(geographic_to_geocentric); }
    std::int32_t epsg_code() const override { return 9602; }
    std::string method_name() const override { return "Geographic to Geocentric"; }
    std::uint32_t tag() const override { return make_tag("gtoc"); }

    const ellipsoid& shape() const { return shape_; }

protected:
    ellipsoid shape_;
    double e2_;
};

class geocentric_to_geographic : public geographic_to_geocentric
{
public:
    explicit geocentric_to_geographic(const ellipsoid& shape) : geographic_to_geocentric(shape) {}

    // to_geographic_iterative.
    point3 apply(const point3& in) override { return to_geographic_iterative(in); }
    std::unique_ptr<transform> clone() const override;
    // A geographic_to_geocentric on the same ellipsoid.
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 4113; }
    std::uint16_t target_kind() const override { return 274; }
    const std::type_info& type() const override { return typeid(geocentric_to_geographic); }
    std::int32_t epsg_code() const override { return -9602; }
    std::string method_name() const override { return "Geocentric to Geographic"; }
    std::uint32_t tag() const override { return make_tag("ctog"); }

    // Four ways from (X, Y, Z) to (lon, lat, h). The iterative one puts points
    // with |Z| < 1 mm on the equator (height p - a) and points with p < 1 mm
    // on the pole (height |Z| - b), then iterates at most 20 times to 0.1 mm;
    // the others use no such tests.
    point3 to_geographic_iterative(const point3& in) const;
    // Fixed-point iteration on the latitude (at most 20 steps).
    point3 to_geographic_fixed_point(const point3& in) const;
    // One Bowring step from the parametric latitude.
    point3 to_geographic_bowring(const point3& in) const;
    // Closed form with a cube root (geocentric_latitude_height). Its
    // longitude is atan2(Y, X), so it agrees with the other three on the
    // negative X axis too.
    point3 to_geographic_closed_form(const point3& in) const;
};

// Latitude and height of a point r from the axis and z from the equatorial
// plane of an ellipsoid (semi-major axis a, e2 >= 0): Vermeille's closed form
// in the arrangement that keeps its digits near the axis, near the centre and
// far out (where an iteration on the latitude loses the height's last
// decimetres). Never fails.
void geocentric_latitude_height(double a, double e2, double r, double z, double& latitude, double& height);

} // namespace Vyk::geo2
