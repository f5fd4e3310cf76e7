#pragma once
// The ellipsoidal Cassini-Soldner projection: the transverse cylinder's
// equidistant form, by the series in A = dlon cos(phi) to the fifth power,
// the meridian arc cut after e^6 and the footpoint latitude in the third
// flattening. The series lose accuracy quickly away from the central
// meridian. The reverse starts from the footpoint series and then solves the
// forward series for the point (Newton's steps on its residual), so that it
// returns what the forward gave to far below a millimetre; where that
// iteration does not settle (far from the central meridian) the footpoint
// series' answer stands. Forward
// points more than 90 degrees from the central meridian are reflected
// through it before the series; a forward point within 1e-8 rad of 90
// degrees throws undefined_result. The reverse never throws.
#include "geo2/transforms/projections/map_projection.h"
#include "geo2/transforms/projections/meridian_arc_series.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

namespace Vyk::geo2 {

class cassini_soldner : public map_projection
{
public:
    // The default block. Never fails beyond allocation.
    cassini_soldner();
    // The flag of the scale factor only for a factor other than exactly 1.
    cassini_soldner(const datum_ellipsoid& shape, const projection_pair& origin, const projection_pair& false_origin,
                    double scale);
    cassini_soldner(const cassini_soldner&) = default;

    // Throws undefined_result at 90 degrees from the central meridian.
    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 274; }
    std::uint16_t target_kind() const override { return 4116; }
    const std::type_info& type() const override { return typeid(cassini_soldner); }
    std::int32_t epsg_code() const override { return 9806; }
    std::uint32_t tag() const override { return make_tag("fcas"); }
    // The base's numeric queries, named here on purpose; the point scale
    // measures along the parallel and the meridian separately.
    double grid_convergence(const point3& p) override;
    scale_factors point_scale(const point3& p) override;
    bool is_conformal() const override { return false; }

    // M(phi0), metres.
    double origin_arc() const { return origin_arc_; }
    // A0, A2, A4, A6, A8 of the meridian arc, metres (A8 is 0).
    const std::array<double, 5>& arc_coefficients() const { return arc_coefficients_; }
    // J1 to J4 of the footpoint latitude.
    const std::array<double, 4>& footpoint_coefficients() const { return footpoint_coefficients_; }

protected:
    std::string method_text() const override { return "Cassini Soldner"; }
    bool parameter_affects_state(projection_parameter_id_t id) const override;
    void parameters_changed() override;

    point3 cassini_forward(const point3& in) const;
    // The forward series for a longitude difference within 90 degrees, before
    // scaling and the false origin: (E', N').
    std::array<double, 2> series(double dlon, double phi) const;
    // Moves the reverse series' (dlon, phi) to where the forward series gives
    // (x, y) (unscaled, without the false origin).
    void solve_series(double& dlon, double& phi, double x, double y) const;
    point3 cassini_reverse(const point3& in) const;

private:
    double origin_arc_ = 0.0;
    std::array<double, 5> arc_coefficients_{};
    std::array<double, 4> footpoint_coefficients_{};
    // The arc coefficients over a, for the one-sincos evaluation.
    meridian_arc_series arc_;
};

class reverse_cassini_soldner : public cassini_soldner
{
public:
    using cassini_soldner::cassini_soldner;
    reverse_cassini_soldner(const reverse_cassini_soldner&) = default;
    // The same block, run backwards.
    explicit reverse_cassini_soldner(const cassini_soldner& other) : cassini_soldner(other) {}

    // Never throws.
    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 4116; }
    std::uint16_t target_kind() const override { return 274; }
    const std::type_info& type() const override { return typeid(reverse_cassini_soldner); }
    std::int32_t epsg_code() const override { return -9806; }
    std::uint32_t tag() const override { return make_tag("rcas"); }
};

} // namespace Vyk::geo2
