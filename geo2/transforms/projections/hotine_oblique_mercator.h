#pragma once
// The Hotine oblique Mercator: a conformal cylinder along the initial line
// through the projection centre (latitude, longitude in the block's origin)
// with azimuth alpha_c, rectified to the grid by gamma_c; the scale factor
// k_c on the initial line reaches the result through the axis factors.
// Variant 1 (A) counts from the natural origin, variant 2 (B) from the
// projection centre, variant 3 (the Swiss oblique cylinder) is B with an
// azimuth of 90 degrees. Latitudes at or beyond a pole are taken at
// 1.5707763267948966 rad. Nothing here throws; non-finite input gives
// non-finite output.
#include "geo2/transforms/projections/map_projection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

namespace Vyk::geo2 {

class hotine_oblique_mercator : public map_projection
{
public:
    // Variant 0, the default block. Never fails beyond allocation.
    hotine_oblique_mercator();
    // Variant A: the false origin as a pair, counted from the natural origin.
    hotine_oblique_mercator(const datum_ellipsoid& shape, const projection_pair& centre,
                            const projection_pair& false_origin, double scale, double azimuth,
                            double rectified_grid_angle);
    // Variant B, or the Swiss cylinder when the azimuth is within 1e-9 of
    // 90 degrees: easting and northing at the projection centre.
    hotine_oblique_mercator(const datum_ellipsoid& shape, const projection_pair& centre, double easting_at_centre,
                            double northing_at_centre, double scale, double azimuth, double rectified_grid_angle);
    hotine_oblique_mercator(const hotine_oblique_mercator&) = default;

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 274; }
    std::uint16_t target_kind() const override { return 4116; }
    const std::type_info& type() const override { return typeid(hotine_oblique_mercator); }
    // 9815 for variant 2, 9814 for 3, else 9812.
    std::int32_t epsg_code() const override;
    std::uint32_t tag() const override { return make_tag("fhom"); }
    // The base's numeric convergence, named here on purpose.
    double grid_convergence(const point3& p) override;
    // The numeric scale, both members their mean.
    scale_factors point_scale(const point3& p) override;
    bool is_conformal() const override { return true; }

    // "Hotine Oblique Mercator (Variant B)" and so on; asked for by no operation here.
    std::string long_name() const;

    // A / (B k_c), metres.
    double a_over_b() const { return a_over_b_; }
    double b_constant() const { return b_constant_; }
    double h_constant() const { return h_constant_; }
    // u_c / k_c, subtracted from u forward; 0 for variant A.
    double u_centre() const { return u_centre_; }
    // The longitude of the natural origin.
    double lambda0() const { return lambda0_; }
    double sin_gamma0() const { return sin_gamma0_; }
    double cos_gamma0() const { return cos_gamma0_; }

protected:
    std::string method_text() const override;
    bool parameter_affects_state(projection_parameter_id_t id) const override;
    void parameters_changed() override;

    point3 hotine_forward(const point3& in) const;
    point3 hotine_reverse(const point3& in) const;

private:
    void mark_given();

    double a_over_b_ = 0.0;
    double b_constant_ = 0.0;
    double h_constant_ = 0.0;
    double sin_gamma0_ = 0.0;
    double cos_gamma0_ = 1.0;
    double sin_gamma_c_ = 0.0;
    double cos_gamma_c_ = 1.0;
    double u_centre_ = 0.0;
    double lambda0_ = 0.0;
};

class reverse_hotine_oblique_mercator : public hotine_oblique_mercator
{
public:
    using hotine_oblique_mercator::hotine_oblique_mercator;
    reverse_hotine_oblique_mercator(const reverse_hotine_oblique_mercator&) = default;
    // The same block, run backwards.
    explicit reverse_hotine_oblique_mercator(const hotine_oblique_mercator& other) : hotine_oblique_mercator(other) {}

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 4116; }
    std::uint16_t target_kind() const override { return 274; }
    const std::type_info& type() const override { return typeid(reverse_hotine_oblique_mercator); }
    std::int32_t epsg_code() const override { return -hotine_oblique_mercator::epsg_code(); }
    std::uint32_t tag() const override { return make_tag("rhom"); }
};

} // namespace Vyk::geo2
