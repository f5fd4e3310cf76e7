/*
 * Maps longitude and latitude to an equal-area plane and back by way of the authalic sphere, the
 * sphere with the ellipsoid's surface area. The constructors store the parameters and then run
 * parameters_changed, which picks the aspect and derives the constants that laea_forward and
 * laea_reverse only read, so these must be current before a point goes through. The reverse class
 * shares the block and both point routines and differs in which one apply calls; clone and inverse
 * copy the block instead of deriving it again.
 */
#include "geo2/transforms/projections/lambert_azimuthal_equal_area.h"

#include "geo2/operations/latitude_functions.h"
#include "geo2/operations/projection_functions.h"

#include <algorithm>
#include <cmath>

namespace Vyk::geo2 {

namespace laea_detail {

// An origin at least this far from the equator makes a polar aspect.
constexpr double pole_latitude = 1.5707763267948966;
// A reverse point closer than this to the centre is the origin.
constexpr double centre_distance = 1e-4;
constexpr std::int32_t oblique_aspect = 0;
constexpr std::int32_t north_aspect = 4;
constexpr std::int32_t south_aspect = 5;

} // namespace laea_detail

lambert_azimuthal_equal_area::lambert_azimuthal_equal_area()
{
    parameters_changed();
}

lambert_azimuthal_equal_area::lambert_azimuthal_equal_area(const datum_ellipsoid& shape, projection_pair origin,
                                                           projection_pair false_origin, double scale)
    : map_projection(shape, origin, false_origin, scale)
{
    mark_origin_parameters_set(scale != 1.0);
    parameters_changed();
}

// Only these two feed the derived constants. The origin longitude is read afresh for each point,
// so a change to it needs no recomputation.
bool lambert_azimuthal_equal_area::parameter_affects_state(projection_parameter_id_t id) const
{
    return id == projection_parameter_id_t::item_ellipsoid || id == projection_parameter_id_t::latitude_of_origin;
}

void lambert_azimuthal_equal_area::parameters_changed()
{
    const double e = ellipsoid().e();
    const double phi0 = origin().second;
    // On a sphere qP is 2, so the authalic radius equals a and, in the oblique aspect, D becomes
    // 1.
    q_pole_ = authalic_q_pole(e);
    authalic_radius_ = ellipsoid().a() * std::sqrt(q_pole_ / 2.0);
    half_inverse_authalic_radius_ = 0.5 / authalic_radius_;
    // The polar case must return early: the parallel radius and the cosine of beta0 both all but
    // vanish here, and their quotient for D below would be meaningless.
    if (std::fabs(phi0) >= laea_detail::pole_latitude) {
        orientation_ = phi0 > 0.0 ? laea_detail::north_aspect : laea_detail::south_aspect;
        sin_beta0_ = std::sin(phi0);
        cos_beta0_ = std::cos(phi0);
        d_factor_ = 1.0;
        return;
    }
    orientation_ = laea_detail::oblique_aspect;
    const double beta0 = std::asin(authalic_q(phi0, e) / q_pole_);
    sin_beta0_ = std::sin(beta0);
    cos_beta0_ = std::cos(beta0);
    d_factor_ = ellipsoid().parallel_radius(phi0) / (cos_beta0_ * authalic_radius_);
}

point3 lambert_azimuthal_equal_area::laea_forward(const point3& in) const
{
    const double dlon = normalize_angle(in.x - origin().first);
    const double sin_dlon = std::sin(dlon);
    const double cos_dlon = std::cos(dlon);
    const double a = ellipsoid().a();
    const double q = authalic_q(in.y, ellipsoid().e());
    double x;
    double y;
    // At the pole q meets qP only to rounding: the difference is held at 0
    // so the pole maps to the false origin instead of NaN.
    if (orientation_ == laea_detail::north_aspect) {
        // On a sphere the equator has q = 0 and qP = 2, which puts it at rho = 1.41421 a.
        const double rho = a * std::sqrt(std::fmax(q_pole_ - q, 0.0));
        x = rho * sin_dlon;
        y = -rho * cos_dlon;
    } else if (orientation_ == laea_detail::south_aspect) {
        const double rho = a * std::sqrt(std::fmax(q_pole_ + q, 0.0));
        x = rho * sin_dlon;
        y = rho * cos_dlon;
    } else {
        // sin(asin(q / qP)) without the asin; clamped so a pole stays finite.
        const double sin_beta = std::clamp(q / q_pole_, -1.0, 1.0);
        const double cos_beta = std::sqrt(1.0 - sin_beta * sin_beta);
        const double b =
            authalic_radius_ * std::sqrt(2.0 / (1.0 + sin_beta0_ * sin_beta + cos_beta0_ * cos_beta * cos_dlon));
        // D multiplies x and divides y, so areas are unchanged while the scale at the origin is
        // made equal in both directions.
        x = b * d_factor_ * cos_beta * sin_dlon;
        y = (b / d_factor_) * (cos_beta0_ * sin_beta - sin_beta0_ * cos_beta * cos_dlon);
    }
    scale_units(x, y, false);
    apply_false_origin(x, y, false);
    return {x, y, in.z * axis_factors_.z};
}

point3 lambert_azimuthal_equal_area::laea_reverse(const point3& in) const
{
    double x = in.x;
    double y = in.y;
    apply_false_origin(x, y, true);
    scale_units(x, y, true);
    const double z = in.z * reciprocal_axis_factors_.z;
    // The D stretch has to be undone before rho is taken, because sigma is measured on the
    // unstretched circle.
    if (orientation_ == laea_detail::oblique_aspect) {
        x /= d_factor_;
        y *= d_factor_;
    }
    const double rho = std::hypot(x, y);
    // The oblique branch divides by rho and would give 0/0 at the centre. A NaN fails this
    // comparison and carries on into the result.
    if (std::fabs(rho) < laea_detail::centre_distance)
        return {origin().first, origin().second, z};
    double beta;
    double dlon;
    if (orientation_ == laea_detail::north_aspect || orientation_ == laea_detail::south_aspect) {
        const double r = rho / ellipsoid().a();
        // Inverts rho = a sqrt(qP - q): on a sphere, rho = 1.41421 a gives (2 - 2) / 2, so beta is
        // 0, the equator.
        beta = std::asin((q_pole_ - r * r) / q_pole_);
        if (orientation_ == laea_detail::north_aspect) {
            dlon = std::atan2(x, -y);
        } else {
            beta = -beta;
            dlon = std::atan2(x, y);
        }
    } else {
        // sigma = 2 asin(u): its sine and cosine without the angle (NaN
        // beyond u = 1, as asin gives).
        const double u = rho * half_inverse_authalic_radius_;
        // For u = 0.5 the sine is 0.866 and the cosine 0.5, a sigma of 60 degrees.
        const double sin_sigma = 2.0 * u * std::sqrt(1.0 - u * u);
        const double cos_sigma = 1.0 - 2.0 * u * u;
        beta = std::asin(cos_sigma * sin_beta0_ + sin_sigma * y * cos_beta0_ / rho);
        // Both arguments carry the factor rho, which atan2 cancels while still resolving the full
        // circle of longitudes.
        dlon = std::atan2(x * sin_sigma, rho * cos_beta0_ * cos_sigma - sin_beta0_ * y * sin_sigma);
    }
    const double phi = latitude_from_authalic_fast(beta, q_pole_, ellipsoid().e());
    return {normalize_angle_tolerant(origin().first + dlon), phi, z};
}

point3 lambert_azimuthal_equal_area::apply(const point3& in)
{
    return laea_forward(in);
}

std::unique_ptr<transform> lambert_azimuthal_equal_area::clone() const
{
    return std::make_unique<lambert_azimuthal_equal_area>(*this);
}

std::unique_ptr<transform> lambert_azimuthal_equal_area::inverse() const
{
    return std::make_unique<reverse_lambert_azimuthal_equal_area>(*this);
}

point3 reverse_lambert_azimuthal_equal_area::apply(const point3& in)
{
    return laea_reverse(in);
}

std::unique_ptr<transform> reverse_lambert_azimuthal_equal_area::clone() const
{
    return std::make_unique<reverse_lambert_azimuthal_equal_area>(*this);
}

std::unique_ptr<transform> reverse_lambert_azimuthal_equal_area::inverse() const
{
    return std::make_unique<lambert_azimuthal_equal_area>(static_cast<const lambert_azimuthal_equal_area&>(*this));
}

} // namespace Vyk::geo2
