#pragma once
// The stereographic projections: the oblique form on Gauss's conformal
// sphere (the Dutch grid and its like) and the polar form in its three
// variants (A: scale factor at the pole; B: a standard parallel in its place;
// C: B with the false origin on the standard parallel), with the UPS tests.
// Forward classes take geographic radians (274) to grid metres (4116); each
// reverse class runs the same block backwards. Nothing here throws: the
// antipode of the oblique origin (where the denominator is 0) gives
// non-finite numbers, non-finite input non-finite output.
#include "geo2/operations/latitude_functions.h"
#include "geo2/transforms/projections/map_projection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

namespace Vyk::geo2 {

class stereographic : public map_projection
{
public:
    // The default block. Never fails beyond allocation.
    stereographic();
    // Marks 7 to 11 whatever the scale factor.
    stereographic(const datum_ellipsoid& shape, projection_pair origin, projection_pair false_origin, double scale);
    stereographic(const stereographic&) = default;

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return projection_geographic_kind; }
    std::uint16_t target_kind() const override { return projection_grid_kind; }
    const std::type_info& type() const override { return typeid(stereographic); }
    std::int32_t epsg_code() const override { return 9809; }
    std::uint32_t tag() const override { return make_tag("fost"); }
    // From the conformal sphere, in either class. Never fails.
    double grid_convergence(const point3& p) override;
    // (k, k); at and beyond the polar limit taken at the limit, so finite.
    scale_factors point_scale(const point3& p) override;
    bool is_conformal() const override { return true; }

    const conformal_sphere& sphere() const { return sphere_; }
    double two_radius() const { return two_radius_; }
    double sin_chi0() const { return sin_chi0_; }
    double cos_chi0() const { return cos_chi0_; }

protected:
    std::string method_text() const override { return "Oblique Stereographic"; }
    bool parameter_affects_state(projection_parameter_id_t id) const override;
    void parameters_changed() override;

    point3 stereographic_forward(const point3& in) const;
    // The longitude on the sphere comes from the one-argument arctangent, so
    // points more than a quarter turn from the origin come back folded.
    point3 stereographic_reverse(const point3& in) const;

private:
    // The ellipsoid's latitude of a latitude on the sphere.
    double geodetic_latitude(double chi) const;

    conformal_sphere sphere_{ellipsoid_, 0.0, 0.0};
    double two_radius_ = 0.0;
    double sin_chi0_ = 0.0;
    double cos_chi0_ = 1.0;
};

class reverse_stereographic : public stereographic
{
public:
    using stereographic::stereographic;
    reverse_stereographic(const reverse_stereographic&) = default;
    // The same block, run backwards.
    explicit reverse_stereographic(const stereographic& other) : stereographic(other) {}

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return projection_grid_kind; }
    std::uint16_t target_kind() const override { return projection_geographic_kind; }
    const std::type_info& type() const override { return typeid(reverse_stereographic); }
    std::int32_t epsg_code() const override { return -9809; }
    std::uint32_t tag() const override { return make_tag("rost"); }
};

class polar_stereographic : public map_projection
{
public:
    // North pole, nothing set, derived values from the default block.
    polar_stereographic();
    // Variant A: the pole of the origin latitude's sign. Marks 7 to 11.
    polar_stereographic(const datum_ellipsoid& shape, projection_pair origin, projection_pair false_origin,
                        double scale);
    // Variant B: the pole on the standard parallel's side, scale factor 1,
    // the scale at the pole from the parallel. Marks 8, 9, 10, 12 and 26.
    polar_stereographic(const datum_ellipsoid& shape, double longitude_of_origin, double standard_parallel,
                        projection_pair false_origin);
    // Variant C: as B with the easting and northing of the false origin
    // taken on the standard parallel at the longitude of origin.
    polar_stereographic(const datum_ellipsoid& shape, double longitude_of_origin, double standard_parallel,
                        double easting_at_false_origin, double northing_at_false_origin);
    polar_stereographic(const polar_stereographic&) = default;

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return projection_geographic_kind; }
    std::uint16_t target_kind() const override { return projection_grid_kind; }
    const std::type_info& type() const override { return typeid(polar_stereographic); }
    // 9810, 9829 or 9830 by variant (1 or anything else, 2, 3).
    std::int32_t epsg_code() const override;
    std::uint32_t tag() const override { return make_tag("fpst"); }
    // The longitude difference turned by the pole's sign. Never fails.
    double grid_convergence(const point3& p) override;
    // (k, k); at and beyond the polar limit taken at the limit, so finite.
    scale_factors point_scale(const point3& p) override;
    bool is_conformal() const override { return true; }
    bool is_ups() const override { return is_ups_north() || is_ups_south(); }
    // The block is the UPS of the north (south) pole: origin at the pole on
    // Greenwich, false origin (2000000, 2000000), scale factor 0.994.
    bool is_ups_north() const;
    bool is_ups_south() const;

    // The UPS value of a parameter, angles in degrees; 0 for ids without one.
    // Never fails.
    static double ups_parameter_default(projection_parameter_id_t id, bool north);

    double pole_sign() const { return pole_sign_; }
    double rho_scale() const { return rho_scale_; }
    double pole_northing_offset() const { return pole_northing_offset_; }

protected:
    std::string method_text() const override;
    bool parameter_affects_state(projection_parameter_id_t id) const override;
    void parameters_changed() override;

    point3 polar_forward(const point3& in) const;
    point3 polar_reverse(const point3& in) const;

private:
    bool is_ups_at(double pole_degrees) const;

    double pole_sign_ = 1.0;
    double rho_scale_ = 0.0;
    double pole_northing_offset_ = 0.0;
};

class reverse_polar_stereographic : public polar_stereographic
{
public:
    using polar_stereographic::polar_stereographic;
    reverse_polar_stereographic(const reverse_polar_stereographic&) = default;
    // The same block, run backwards.
    explicit reverse_polar_stereographic(const polar_stereographic& other) : polar_stereographic(other) {}

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return projection_grid_kind; }
    std::uint16_t target_kind() const override { return projection_geographic_kind; }
    const std::type_info& type() const override { return typeid(reverse_polar_stereographic); }
    std::int32_t epsg_code() const override { return -polar_stereographic::epsg_code(); }
    std::uint32_t tag() const override { return make_tag("rpst"); }
};

} // namespace Vyk::geo2
