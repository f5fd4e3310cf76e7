#include "geo2/transforms/projections/american_polyconic.h"

#include "geo2/operations/geo_error.h"
#include "geo2/operations/projection_functions.h"

#include <cmath>
#include <numbers>

namespace Vyk::geo2 {

namespace polyconic_detail {

constexpr double pi = std::numbers::pi;
constexpr double half_pi = std::numbers::pi / 2.0;
// The central meridian's perpendicular has no image.
constexpr double right_angle_band = 1e-8;
// Latitudes this small are the equator; latitude steps this small end the loop.
constexpr double tolerance = 1.5696105811844188e-11;
constexpr int max_iterations = 20;
// Reverse northings this close to the equator's image (metres) are on it.
constexpr double equator_band = 1e-4;

// Half a turn minus the value, keeping its side.
double reflect_half_turn(double v)
{
    return v >= 0.0 ? pi - v : -pi - v;
}

} // namespace polyconic_detail

american_polyconic::american_polyconic()
{
    parameters_changed();
}

american_polyconic::american_polyconic(const datum_ellipsoid& shape, const projection_pair& origin,
                                       const projection_pair& false_origin, double scale)
    : map_projection(shape, origin, false_origin, scale)
{
    mark_origin_parameters_set(scale != 1.0);
    parameters_changed();
}

bool american_polyconic::parameter_affects_state(projection_parameter_id_t id) const
{
    return id == projection_parameter_id_t::item_ellipsoid || id == projection_parameter_id_t::latitude_of_origin;
}

void american_polyconic::parameters_changed()
{
    arc_ = meridian_arc_series::from_e2(ellipsoid().e2());
    origin_arc_ = ellipsoid().a() * arc_.reduced(origin().second);
}

point3 american_polyconic::polyconic_forward(const point3& in) const
{
    using namespace polyconic_detail;
    double dlon = normalize_angle(in.x - origin().first);
    if (std::fabs(std::fabs(dlon) - half_pi) <= right_angle_band)
        throw undefined_result("geo2::error: result not defined", in);
    double phi = in.y;
    if (std::fabs(dlon) > half_pi) {
        dlon = reflect_half_turn(dlon);
        phi = reflect_half_turn(phi);
    }
    const double a = ellipsoid().a();
    double x = 0.0;
    double y = 0.0;
    if (std::fabs(phi) < tolerance) {
        x = a * dlon;
        y = -origin_arc_;
    } else {
        const double s = std::sin(phi);
        const double c = std::cos(phi);
        const double r = ellipsoid().prime_vertical_radius_from_sin(s) * c / s;
        const double l = dlon * s;
        // 1 - cos l as 2 sin^2(l/2): near the equator l is tiny and the
        // difference would lose the digits r multiplies back up.
        const double half_sin = std::sin(0.5 * l);
        x = r * std::sin(l);
        y = a * arc_.reduced(phi) - origin_arc_ + 2.0 * r * half_sin * half_sin;
    }
    scale_units(x, y, false);
    apply_false_origin(x, y, false);
    return {x, y, in.z * axis_factors().z};
}

point3 american_polyconic::polyconic_reverse(const point3& in) const
{
    using namespace polyconic_detail;
    double x = in.x;
    double y = in.y;
    apply_false_origin(x, y, true);
    scale_units(x, y, true);
    const double h = in.z * reciprocal_axis_factors().z;
    const double a = ellipsoid().a();
    const double e2 = ellipsoid().e2();
    const double y1 = y + origin_arc_;
    double phi = 0.0;
    double dlon = x / a;
    // A loop that stops at the equator (before its first step or later)
    // leaves the point on the equator, like one within the band.
    if (std::fabs(y1) >= equator_band && std::fabs(y1 / a) >= tolerance) {
        const double big_a = y1 / a;
        const double xa = x / a;
        const double big_b = big_a * big_a + xa * xa;
        phi = big_a;
        for (int step = 1; step <= max_iterations; ++step) {
            if (std::fabs(phi) < tolerance)
                break;
            const double s = std::sin(phi);
            const double c = std::cos(phi);
            const double big_c = std::sqrt(1.0 - e2 * s * s) * s / c;
            double mr = 0.0;
            double dmr = 0.0;
            arc_.reduced_with_derivative(phi, mr, dmr);
            const double sin2 = 2.0 * s * c;
            const double d = e2 * sin2 * (mr * mr + big_b - 2.0 * big_a * mr) / (4.0 * big_c) +
                             (big_a - mr) * (big_c * dmr - 2.0 / sin2) - dmr;
            if (std::fabs(d) < tolerance)
                break;
            const double next = phi - (big_a * (mr * big_c + 1.0) - mr - 0.5 * (mr * mr + big_b) * big_c) / d;
            const bool done = std::fabs(phi - next) < tolerance || step == max_iterations;
            phi = next;
            if (done)
                break;
        }
        if (std::fabs(phi) < tolerance) {
            phi = 0.0;
        } else {
            // C of the latitude returned, not of the step before it: that one
            // is up to a tolerance off, which near the equator, where C and
            // sin(phi) are both small, costs decimetres of longitude.
            const double s = std::sin(phi);
            const double c = std::cos(phi);
            dlon = std::asin(xa * std::sqrt(1.0 - e2 * s * s) * s / c) / s;
        }
    }
    if (std::fabs(phi) > half_pi) {
        dlon = reflect_half_turn(dlon);
        phi = reflect_half_turn(phi);
    }
    return {normalize_angle_tolerant(origin().first + dlon), phi, h};
}

point3 american_polyconic::apply(const point3& in)
{
    return polyconic_forward(in);
}

std::unique_ptr<transform> american_polyconic::clone() const
{
    return std::make_unique<american_polyconic>(*this);
}

std::unique_ptr<transform> american_polyconic::inverse() const
{
    return std::make_unique<reverse_american_polyconic>(*this);
}

double american_polyconic::grid_convergence(const point3& p)
{
    return map_projection::grid_convergence(p);
}

scale_factors american_polyconic::point_scale(const point3& p)
{
    return map_projection::point_scale(p);
}

point3 reverse_american_polyconic::apply(const point3& in)
{
    return polyconic_reverse(in);
}

std::unique_ptr<transform> reverse_american_polyconic::clone() const
{
    return std::make_unique<reverse_american_polyconic>(*this);
}

std::unique_ptr<transform> reverse_american_polyconic::inverse() const
{
    return std::make_unique<american_polyconic>(static_cast<const american_polyconic&>(*this));
}

} // namespace Vyk::geo2
