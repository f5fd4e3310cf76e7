#include "geo2/transforms/projections/hotine_oblique_mercator.h"

#include "geo2/operations/projection_functions.h"
#include "geo2/transforms/projections/conformal_latitude_solver.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vyk::geo2 {

namespace hotine_detail {

constexpr double half_pi = std::numbers::pi / 2.0;
constexpr double pole_latitude = 1.5707763267948966;
// An azimuth this close to 90 degrees makes the Swiss cylinder.
constexpr double swiss_azimuth_band = 1e-9;

double clamp_to_pole(double phi)
{
    if (phi >= half_pi)
        return pole_latitude;
    if (phi <= -half_pi)
        return -pole_latitude;
    return phi;
}

// The isometric latitude -ln t(phi), from tan phi so that it stays finite
// up to the clamped pole.
double hotine_isometric(double phi, double e)
{
    return std::asinh(std::tan(phi)) - e * std::atanh(e * std::sin(phi));
}

} // namespace hotine_detail

hotine_oblique_mercator::hotine_oblique_mercator()
{
    parameters_changed();
}

hotine_oblique_mercator::hotine_oblique_mercator(const datum_ellipsoid& shape, const projection_pair& centre,
                                                 const projection_pair& false_origin, double scale, double azimuth,
                                                 double rectified_grid_angle)
    : map_projection(shape, centre, false_origin, scale)
{
    mark_given();
    set_variant(1, false);
    set_azimuth(azimuth, false);
    set_rectified_grid_angle(rectified_grid_angle, false);
    parameters_changed();
}

hotine_oblique_mercator::hotine_oblique_mercator(const datum_ellipsoid& shape, const projection_pair& centre,
                                                 double easting_at_centre, double northing_at_centre, double scale,
                                                 double azimuth, double rectified_grid_angle)
    : map_projection(shape, centre, {easting_at_centre, northing_at_centre}, scale)
{
    mark_given();
    // The Swiss form needs both right angles: an azimuth of 90 with another
    // grid angle stays variant B (written as Swiss it read back with 90).
    const bool swiss = std::fabs(azimuth - hotine_detail::half_pi) < hotine_detail::swiss_azimuth_band &&
                       std::fabs(rectified_grid_angle - hotine_detail::half_pi) < hotine_detail::swiss_azimuth_band;
    set_variant(swiss ? 3 : 2, false);
    set_azimuth(azimuth, false);
    set_rectified_grid_angle(rectified_grid_angle, false);
    parameters_changed();
}

void hotine_oblique_mercator::mark_given()
{
    mark_origin_parameters_set(true);
}

std::int32_t hotine_oblique_mercator::epsg_code() const
{
    switch (variant()) {
    case 2: return 9815;
    case 3: return 9814;
    default: return 9812;
    }
}

std::string hotine_oblique_mercator::method_text() const
{
    switch (variant()) {
    case 2: return "Oblique Mercator";
    case 3: return "Swiss Oblique Cylindrical";
    default: return "Hotine Oblique Mercator";
    }
}

std::string hotine_oblique_mercator::long_name() const
{
    switch (variant()) {
    case 2: return "Hotine Oblique Mercator (Variant B)";
    case 3: return "Swiss Oblique Cylindrical";
    default: return "Hotine Oblique Mercator (Variant A)";
    }
}

bool hotine_oblique_mercator::parameter_affects_state(projection_parameter_id_t id) const
{
    return id == projection_parameter_id_t::item_ellipsoid || id == projection_parameter_id_t::latitude_of_origin ||
           id == projection_parameter_id_t::longitude_of_origin || id == projection_parameter_id_t::azimuth ||
           id == projection_parameter_id_t::rectified_grid_angle || id == projection_parameter_id_t::variant;
}

void hotine_oblique_mercator::parameters_changed()
{
    using namespace hotine_detail;
    const double a = ellipsoid().a();
    const double e = ellipsoid().e();
    const double e2 = ellipsoid().e2();
    const double phic = clamp_to_pole(origin().second);
    const double alphac = azimuth();
    const double sin_phic = std::sin(phic);
    const double cos_phic = std::cos(phic);
    const double cos2 = cos_phic * cos_phic;
    const double w2 = 1.0 - e2 * sin_phic * sin_phic;
    b_constant_ = std::sqrt(1.0 + e2 * cos2 * cos2 / (1.0 - e2));
    a_over_b_ = a * std::sqrt(1.0 - e2) / w2;
    const double tc = conformal_t(phic, e);
    const double d = b_constant_ * std::sqrt(1.0 - e2) / (cos_phic * std::sqrt(w2));
    // sqrt(D^2 - 1) in its closed form |tan phi_c| sqrt(1 - e^2) / sqrt(w2):
    // D^2 - 1 itself keeps no digits for a centre near the equator, where D
    // is 1 to rounding, and u_c would be off by decimetres.
    const double root = std::fabs(sin_phic) * std::sqrt(1.0 - e2) / (cos_phic * std::sqrt(w2));
    const double side = phic < 0.0 ? -1.0 : (phic > 0.0 ? 1.0 : 0.0);
    const double f = d + side * root;
    h_constant_ = f * std::pow(tc, b_constant_);
    // D is at least 1 in exact arithmetic; rounding must not push the asin
    // out of its domain.
    const double sin_alpha = std::sin(alphac);
    const double cos_alpha = std::cos(alphac);
    const double gamma0 = std::asin(std::clamp(sin_alpha / d, -1.0, 1.0));
    // (F - 1/F)/2 tan(gamma0) with (F - 1/F)/2 = s root and tan(gamma0) =
    // sin(alpha_c) / sqrt(root^2 + cos^2(alpha_c)): for an azimuth of 90
    // degrees g is then exactly +-1, where asin would turn a rounding error
    // of 1e-16 into 1e-8 rad of lambda0.
    const double tan_denominator = std::sqrt(root * root + cos_alpha * cos_alpha);
    const double g = tan_denominator > 0.0 ? std::clamp(side * root * sin_alpha / tan_denominator, -1.0, 1.0) : 0.0;
    lambda0_ = origin().first - std::asin(g) / b_constant_;
    sin_gamma0_ = std::sin(gamma0);
    cos_gamma0_ = std::cos(gamma0);
    sin_gamma_c_ = std::sin(rectified_grid_angle());
    cos_gamma_c_ = std::cos(rectified_grid_angle());
    switch (variant()) {
    case 2: u_centre_ = std::fabs(a_over_b_ * std::atan2(root, cos_alpha)); break;
    case 3: u_centre_ = std::fabs(alphac * a_over_b_); break;
    default: u_centre_ = 0.0; break;
    }
    if (phic < 0.0)
        u_centre_ = -u_centre_;
}

point3 hotine_oblique_mercator::hotine_forward(const point3& in) const
{
    using namespace hotine_detail;
    const double dlon = normalize_angle(in.x - lambda0_);
    const double phi = clamp_to_pole(in.y);
    // Q = H / t^B with t = exp(-psi).
    const double q = h_constant_ * std::exp(b_constant_ * hotine_isometric(phi, ellipsoid().e()));
    const double s = (q - 1.0 / q) / 2.0;
    const double t = (q + 1.0 / q) / 2.0;
    const double bl = b_constant_ * dlon;
    const double v_sin = std::sin(bl);
    const double v_cos = std::cos(bl);
    const double u_ratio = (s * sin_gamma0_ - v_sin * cos_gamma0_) / t;
    const double v = a_over_b_ * std::log((1.0 - u_ratio) / (1.0 + u_ratio)) / 2.0;
    const double u = a_over_b_ * std::atan2(s * cos_gamma0_ + v_sin * sin_gamma0_, v_cos) - u_centre_;
    double x = v * cos_gamma_c_ + u * sin_gamma_c_;
    double y = u * cos_gamma_c_ - v * sin_gamma_c_;
    scale_units(x, y, false);
    apply_false_origin(x, y, false);
    return {x, y, in.z * axis_factors().z};
}

point3 hotine_oblique_mercator::hotine_reverse(const point3& in) const
{
    double x = in.x;
    double y = in.y;
    apply_false_origin(x, y, true);
    scale_units(x, y, true);
    const double h = in.z * reciprocal_axis_factors().z;
    const double v = x * cos_gamma_c_ - y * sin_gamma_c_;
    const double u = y * cos_gamma_c_ + x * sin_gamma_c_ + u_centre_;
    const double q = std::exp(-v / a_over_b_);
    const double s = (q - 1.0 / q) / 2.0;
    const double t = (q + 1.0 / q) / 2.0;
    const double ua = u / a_over_b_;
    const double v_sin = std::sin(ua);
    const double v_cos = std::cos(ua);
    const double u_ratio = (v_sin * cos_gamma0_ + s * sin_gamma0_) / t;
    // t' = (H / sqrt((1 + U')/(1 - U')))^(1/B), so the conformal sphere's
    // isometric latitude -ln t' is (atanh U' - ln H) / B; Newton's method on
    // tan phi gives the latitude from its sinh.
    const double psi = (std::atanh(u_ratio) - std::log(h_constant_)) / b_constant_;
    // Within 1e-8 of the equator the conformal latitude stands for the latitude.
    const double phi = std::fabs(psi) <= 1e-8
                           ? std::atan(std::sinh(psi))
                           : conformal_latitude_solver::latitude_from_sinh_isometric(std::sinh(psi), ellipsoid().e());
    const double lon =
        normalize_angle_tolerant(lambda0_ - std::atan2(s * cos_gamma0_ - v_sin * sin_gamma0_, v_cos) / b_constant_);
    return {lon, phi, h};
}

point3 hotine_oblique_mercator::apply(const point3& in)
{
    return hotine_forward(in);
}

std::unique_ptr<transform> hotine_oblique_mercator::clone() const
{
    return std::make_unique<hotine_oblique_mercator>(*this);
}

std::unique_ptr<transform> hotine_oblique_mercator::inverse() const
{
    return std::make_unique<reverse_hotine_oblique_mercator>(*this);
}

double hotine_oblique_mercator::grid_convergence(const point3& p)
{
    return map_projection::grid_convergence(p);
}

scale_factors hotine_oblique_mercator::point_scale(const point3& p)
{
    const scale_factors numeric = map_projection::point_scale(p);
    const double mean = (numeric.k + numeric.h) / 2.0;
    return {mean, mean};
}

point3 reverse_hotine_oblique_mercator::apply(const point3& in)
{
    return hotine_reverse(in);
}

std::unique_ptr<transform> reverse_hotine_oblique_mercator::clone() const
{
    return std::make_unique<reverse_hotine_oblique_mercator>(*this);
}

std::unique_ptr<transform> reverse_hotine_oblique_mercator::inverse() const
{
    return std::make_unique<hotine_oblique_mercator>(static_cast<const hotine_oblique_mercator&>(*this));
}

} // namespace Vyk::geo2
