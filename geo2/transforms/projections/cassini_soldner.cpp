/*
 * Projects longitude and latitude to distances across and along a central meridian, and back.
 * parameters_changed prepares the meridian arc, the footpoint coefficients and the arc to the
 * origin latitude, which both directions read. Forward reduces the longitude difference, runs
 * series and then applies scale and false origin. Reverse strips those two in the opposite order,
 * estimates the point from a footpoint latitude and lets solve_series correct the estimate against
 * series itself, so a change to series carries over to the reverse result.
 */
#include "geo2/transforms/projections/cassini_soldner.h"

#include "geo2/operations/geo_error.h"
#include "geo2/operations/projection_functions.h"

#include <cmath>
#include <numbers>

namespace Vyk::geo2 {

namespace cassini_detail {

constexpr double pi = std::numbers::pi;
constexpr double half_pi = std::numbers::pi / 2.0;
// The central meridian's perpendicular has no image.
constexpr double right_angle_band = 1e-8;
// The reverse's solution of the forward series: 1e-9 m is far below any
// survey's need and above the series' own rounding.
constexpr double settled_residual = 1e-9;
// Bounds the loop for points where the residual never settles.
constexpr int max_refinements = 8;

// In degrees, 120 becomes 60, -120 becomes -60 and 30 becomes 150; a second call gives the first
// value back. Zero counts as positive and becomes half a turn.
double reflect_half_turn(double v)
{
    return v >= 0.0 ? pi - v : -pi - v;
}

} // namespace cassini_detail

cassini_soldner::cassini_soldner()
{
    parameters_changed();
}

cassini_soldner::cassini_soldner(const datum_ellipsoid& shape, const projection_pair& origin,
                                 const projection_pair& false_origin, double scale)
    : map_projection(shape, origin, false_origin, scale)
{
    mark_origin_parameters_set(scale != 1.0);
    // Called here because the base constructor cannot reach this class's override.
    parameters_changed();
}

bool cassini_soldner::parameter_affects_state(projection_parameter_id_t id) const
{
    // Only these two feed parameters_changed; the longitude of the origin is read for each point.
    return id == projection_parameter_id_t::item_ellipsoid || id == projection_parameter_id_t::latitude_of_origin;
}

void cassini_soldner::parameters_changed()
{
    const double a = ellipsoid().a();
    arc_ = meridian_arc_series::from_e2(ellipsoid().e2());
    arc_coefficients_ = {a * arc_.c0, a * arc_.c2, a * arc_.c4, a * arc_.c6, 0.0};
    const double f = ellipsoid().f();
    // The third flattening: f = 1/298.257 gives n = 0.001679, and the first coefficient below is
    // then about 0.002519 rad. On a sphere n and all four coefficients are 0.
    const double n = f / (2.0 - f);
    const double n2 = n * n;
    footpoint_coefficients_ = {n * (3.0 / 2.0 + n2 * (-27.0 / 32.0 + n2 * 269.0 / 512.0)),
                               n2 * (21.0 / 16.0 - n2 * 55.0 / 32.0), n2 * n * (151.0 / 96.0 - n2 * 417.0 / 128.0),
                               n2 * n2 * 1097.0 / 512.0};
    // Needs arc_ from above. series subtracts this same sum, so on the ellipsoid the origin itself
    // comes out at exactly y = 0.
    origin_arc_ = a * arc_.reduced(origin().second);
}

point3 cassini_soldner::cassini_forward(const point3& in) const
{
    using namespace cassini_detail;
    double dlon = normalize_angle(in.x - origin().first);
    if (std::fabs(std::fabs(dlon) - half_pi) <= right_angle_band)
        throw undefined_result("geo2::error: result not defined", in);
    double phi = in.y;
    // Brings the difference below 90 degrees before series sees it; the latitude handed on then
    // lies beyond the pole.
    if (std::fabs(dlon) > half_pi) {
        dlon = reflect_half_turn(dlon);
        phi = reflect_half_turn(phi);
    }
    auto [x, y] = series(dlon, phi);
    scale_units(x, y, false);
    apply_false_origin(x, y, false);
    return {x, y, in.z * axis_factors().z};
}

// Easting and northing in the ellipsoid's unit, before scale and false origin, with the northing
// counted from the origin latitude. dlon is already reduced and phi may lie beyond the pole. Both
// directions depend on it: forward for its result, solve_series for its residual.
std::array<double, 2> cassini_soldner::series(double dlon, double phi) const
{
    // On a sphere the closed form, which the series only approach (1 mm three
    // degrees out); atan2 continues it beyond the pole as the series do.
    if (ellipsoid().e2() == 0.0) {
        // At latitude 30 and a difference of 60 degrees the easting is r asin(0.75) = 0.848 r.
        const double r = ellipsoid().a();
        return {r * std::asin(std::cos(phi) * std::sin(dlon)),
                r * std::atan2(std::sin(phi), std::cos(phi) * std::cos(dlon)) - origin_arc_};
    }
    const double s = std::sin(phi);
    const double c = std::cos(phi);
    const double tan_phi = s / c;
    const double nu = ellipsoid().prime_vertical_radius_from_sin(s);
    const double t = tan_phi * tan_phi;
    const double cc = ellipsoid().e_prime2() * c * c;
    // The series run in powers of this, the longitude difference shrunk by cos(phi), and lose
    // accuracy as it grows.
    const double aa = dlon * c;
    const double a2 = aa * aa;
    return {nu * aa * (1.0 - a2 * (t / 6.0 + a2 * (8.0 - t + 8.0 * cc) * t / 120.0)),
            ellipsoid().a() * arc_.reduced(phi) - origin_arc_ +
                nu * tan_phi * a2 * (0.5 + a2 * (5.0 - t + 6.0 * cc) / 24.0)};
}

// dlon and phi hold the estimate on entry and the improved point on return; x and y must be free
// of scale and false origin, as series gives them. On a sphere this also takes the estimate from
// the ellipsoidal series to the closed form.
void cassini_soldner::solve_series(double& dlon, double& phi, double x, double y) const
{
    using namespace cassini_detail;
    // The footpoint series is off the forward by up to centimetres a few
    // degrees out; Newton's steps on the forward's residual, with the
    // series' leading terms as derivatives, bring it to the forward's own
    // point. Kept only when the residual has shrunk below the start's.
    const auto residual = [&](double l, double p) {
        // Target minus computed, which is why the steps below are added.
        const auto [e, n] = series(l, p);
        return std::array<double, 2>{x - e, y - n};
    };
    auto r = residual(dlon, phi);
    const double start = std::hypot(r[0], r[1]);
    double l = dlon, p = phi, size = start;
    // An estimate already within the limit, or one with a NaN residual, skips the loop and stays
    // as it is.
    for (int i = 0; i < max_refinements && size > settled_residual; ++i) {
        const double s = std::sin(p), c = std::cos(p);
        const double nu = ellipsoid().prime_vertical_radius_from_sin(s);
        const double rho = ellipsoid().meridian_radius_from_sin(s);
        const double aa = l * c;
        // d(E', N') / d(dlon, phi) of E' = nu A (1 - T A^2 / 6), N' = M + nu tan phi A^2 / 2.
        const double t = s * s / (c * c);
        const double e_l = nu * c * (1.0 - t * aa * aa / 2.0);
        const double e_p = -nu * s * l;
        const double n_l = nu * s * aa;
        const double n_p = rho + nu * aa * aa * (c * c - s * s) / (2.0 * c * c);
        const double det = e_l * n_p - e_p * n_l;
        // Written as a negation so that a NaN determinant stops the loop as a zero one does. Steps
        // taken before still count if they came closer.
        if (!(std::fabs(det) > 0.0))
            break;
        // Cramer's rule for the 2 by 2 system: the change in dlon and phi that would cancel both
        // residuals if the derivatives were exact.
        l += (r[0] * n_p - r[1] * e_p) / det;
        p += (r[1] * e_l - r[0] * n_l) / det;
        r = residual(l, p);
        size = std::hypot(r[0], r[1]);
        // Measured against the start, not the step before, so a step may lose some ground. Once no
        // better than the start, or NaN, the caller's estimate stands.
        if (!(size < start))
            return;
    }
    if (size < start) {
        dlon = l;
        phi = p;
    }
}

point3 cassini_soldner::cassini_reverse(const point3& in) const
{
    using namespace cassini_detail;
    double x = in.x;
    double y = in.y;
    apply_false_origin(x, y, true);
    scale_units(x, y, true);
    const double h = in.z * reciprocal_axis_factors().z;
    // Arc from the equator over the mean arc per radian: the rectifying latitude, which the sine
    // terms below turn into the footpoint latitude, where the central meridian has this northing.
    const double mu = (origin_arc_ + y) / arc_coefficients_[0];
    const double s2 = std::sin(2.0 * mu);
    const double c2 = std::cos(2.0 * mu);
    const auto& j = footpoint_coefficients_;
    // sin 2k mu for k = 1..4 from sin 2mu and cos 2mu.
    const double s4 = 2.0 * s2 * c2;
    const double c4 = 2.0 * c2 * c2 - 1.0;
    const double s6 = s4 * c2 + c4 * s2;
    const double s8 = 2.0 * s4 * c4;
    const double phi1 = mu + j[0] * s2 + j[1] * s4 + j[2] * s6 + j[3] * s8;
    const bool far = std::fabs(phi1) > half_pi;
    const double s = std::sin(phi1);
    const double c = std::cos(phi1);
    const double tan1 = s / c;
    const double rho1 = ellipsoid().meridian_radius_from_sin(s);
    const double nu1 = ellipsoid().prime_vertical_radius_from_sin(s);
    const double t1 = tan1 * tan1;
    const double d = x / nu1;
    const double d2 = d * d;
    // The footpoint lies on the central meridian; for a point off it in the north the latitude is
    // lower, by about half of d^2 tan(phi1) at first order.
    double phi = phi1 - (nu1 * tan1 / rho1) * d2 * (0.5 - (1.0 + 3.0 * t1) * d2 / 24.0);
    double dlon = d * (1.0 - d2 * (t1 / 3.0 - (1.0 + 3.0 * t1) * t1 * d2 / 15.0)) / c;
    solve_series(dlon, phi, x, y);
    if (far)
        dlon = reflect_half_turn(dlon);
    return {normalize_angle_tolerant(origin().first + dlon), phi, h};
}

point3 cassini_soldner::apply(const point3& in)
{
    return cassini_forward(in);
}

std::unique_ptr<transform> cassini_soldner::clone() const
{
    return std::make_unique<cassini_soldner>(*this);
}

std::unique_ptr<transform> cassini_soldner::inverse() const
{
    return std::make_unique<reverse_cassini_soldner>(*this);
}

double cassini_soldner::grid_convergence(const point3& p)
{
    return map_projection::grid_convergence(p);
}

scale_factors cassini_soldner::point_scale(const point3& p)
{
    return map_projection::point_scale(p);
}

point3 reverse_cassini_soldner::apply(const point3& in)
{
    return cassini_reverse(in);
}

std::unique_ptr<transform> reverse_cassini_soldner::clone() const
{
    // Overridden because the inherited clone would build a forward projection.
    return std::make_unique<reverse_cassini_soldner>(*this);
}

std::unique_ptr<transform> reverse_cassini_soldner::inverse() const
{
    // Without this override the inherited inverse would build another reverse.
    return std::make_unique<cassini_soldner>(static_cast<const cassini_soldner&>(*this));
}

} // namespace Vyk::geo2
