#pragma once
// The Albers equal-area cone on the ellipsoid (or a sphere, where the
// authalic functions take their spherical limits). The block's origin is the
// false origin position (longitude, latitude); the cone cuts the two
// standard parallels. Equal parallels, or parallels that give a cone
// constant of at most 1e-8 in magnitude, leave the constants zero: the
// constructor accepts them and every apply of either class then throws
// undefined_result. Points outside the cone's reach give NaN, not an error.
#include "geo2/transforms/projections/map_projection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

namespace Vyk::geo2 {

class albers_equal_area : public map_projection
{
public:
    // The default block; the constants stay 0 (both parallels are 0).
    albers_equal_area();
    // origin = (longitude, latitude) of the false origin. Never fails beyond
    // allocation; the flag of the scale factor only for a factor other than
    // exactly 1.
    albers_equal_area(const datum_ellipsoid& shape, const projection_pair& origin, const projection_pair& false_origin,
                      double scale, double standard_parallel_1, double standard_parallel_2);
    albers_equal_area(const albers_equal_area&) = default;

    // Throws undefined_result when the cone constant is at most 1e-8.
    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 274; }
    std::uint16_t target_kind() const override { return 4116; }
    const std::type_info& type() const override { return typeid(albers_equal_area); }
    std::int32_t epsg_code() const override { return 9822; }
    std::uint32_t tag() const override { return make_tag("faea"); }
    // The base's numeric queries, named here on purpose.
    double grid_convergence(const point3& p) override;
    scale_factors point_scale(const point3& p) override;
    bool is_conformal() const override { return false; }
    // Names the method and both standard parallels when there is no cone.
    std::string definition_error() const override;

    double q_pole() const { return q_pole_; }
    double cone_constant() const { return cone_constant_; }
    double cone_c() const { return cone_c_; }
    // a / n and rho0, metres; negative for a southern cone.
    double radius_factor() const { return radius_factor_; }
    double origin_radius() const { return origin_radius_; }

protected:
    std::string method_text() const override { return "Albers Conic Equal Area"; }
    bool parameter_affects_state(projection_parameter_id_t id) const override;
    void parameters_changed() override;

    point3 albers_forward(const point3& in) const;
    point3 albers_reverse(const point3& in) const;

private:
    double q_pole_ = 0.0;
    double cone_constant_ = 0.0;
    double cone_c_ = 0.0;
    double radius_factor_ = 0.0;
    double origin_radius_ = 0.0;
};

class reverse_albers_equal_area : public albers_equal_area
{
public:
    using albers_equal_area::albers_equal_area;
    reverse_albers_equal_area(const reverse_albers_equal_area&) = default;
    // The same block, run backwards.
    explicit reverse_albers_equal_area(const albers_equal_area& other) : albers_equal_area(other) {}

    // Throws undefined_result when the cone constant is at most 1e-8.
    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 4116; }
    std::uint16_t target_kind() const override { return 274; }
    const std::type_info& type() const override { return typeid(reverse_albers_equal_area); }
    std::int32_t epsg_code() const override { return -9822; }
    std::uint32_t tag() const override { return make_tag("raea"); }
};

} // namespace Vyk::geo2
