#include "geo2/operations/geodesic.h"

#include <algorithm>
#include <cmath>

namespace Vyk::geo2 {

namespace geodesic_detail {
constexpr double pi = 3.141592653589793;
constexpr double polar_limit = 1.5707763267948966;
constexpr double sin_polar_limit = 0.9999999998; // sin(polar_limit) = cos(2e-5)
constexpr double angle_tolerance = 1.5696105811844188e-11;
constexpr double series_tolerance = 1.5696105811844187e-14;
constexpr double equatorial_limit = 1.0e-8;
constexpr int max_terms = 20;

// An trig_angle with its sine and cosine, so that the iterations call few
// transcendental functions: the sines and cosines of the arcs follow from
// those already known by the sum formulas.
struct trig_angle
{
    double value;
    double sin;
    double cos;
};

trig_angle make_angle(double value)
{
    return {value, std::sin(value), std::cos(value)};
}

// beta = atan((b/a) tan phi), phi itself near a pole.
trig_angle reduced_latitude(const ellipsoid& shape, double phi)
{
    if (std::fabs(phi) >= polar_limit)
        return make_angle(phi);
    const double t = shape.b() / shape.a() * std::tan(phi);
    const double c = 1.0 / std::sqrt(1.0 + t * t);
    return {std::atan(t), t * c, c};
}

// sigma1 = asin(sin beta / cos alpha0), the quotient clamped to [-1, 1].
// Only differences of the arcs enter the series, so the value is counted
// from sigma1 itself (0) and needs no asin; its sine and cosine are exact.
trig_angle node_distance(double sin_beta, double cos_alpha0)
{
    const double s = std::clamp(sin_beta / cos_alpha0, -1.0, 1.0);
    return {0.0, s, std::sqrt(1.0 - s * s)};
}

// sigma + sign * arc.
trig_angle shifted(const trig_angle& sigma, double sign, double arc, double sin_arc, double cos_arc)
{
    return {sigma.value + sign * arc, sigma.sin * cos_arc + sign * sigma.cos * sin_arc,
            sigma.cos * cos_arc - sign * sigma.sin * sin_arc};
}

// C(1/2, k), (2k - 1)/(2k) and 1/(2k) for k = 0 .. 20, so the series
// divide nothing per term.
struct series_tables
{
    double binomial[max_terms + 1];
    double j_ratio[max_terms + 1];
    double j_step[max_terms + 1];
};

constexpr series_tables make_series_tables()
{
    series_tables t{};
    double c = 0.5;
    for (int k = 1; k <= max_terms; ++k) {
        t.binomial[k] = c;
        c *= (0.5 - k) / (k + 1.0);
        t.j_ratio[k] = (2.0 * k - 1.0) / (2.0 * k);
        t.j_step[k] = 1.0 / (2.0 * k);
    }
    return t;
}

constexpr series_tables tables = make_series_tables();

// sigma - delta from the sines and cosines of sigma; short Taylor series for
// the small steps of the distance iteration.
trig_angle step_back(const trig_angle& sigma, double delta)
{
    double s, c;
    if (std::fabs(delta) < 1.0e-2) {
        const double d2 = delta * delta;
        s = delta * (1.0 - d2 / 6.0 * (1.0 - d2 / 20.0 * (1.0 - d2 / 42.0)));
        c = 1.0 - d2 / 2.0 * (1.0 - d2 / 12.0 * (1.0 - d2 / 30.0 * (1.0 - d2 / 56.0)));
    } else {
        s = std::sin(delta);
        c = std::cos(delta);
    }
    return {sigma.value - delta, sigma.sin * c - sigma.cos * s, sigma.cos * c + sigma.sin * s};
}

bool heads_south(double azimuth)
{
    return azimuth > pi / 2.0 && azimuth < 3.0 * pi / 2.0;
}

// The integrals J_k of sin^(2k) s from sigma1 to sigma2, one k per call,
// with sin^(2k-1) kept as running products.
class sine_power_integrals
{
public:
    sine_power_integrals(const trig_angle& sigma1, const trig_angle& sigma2)
        : c1_(sigma1.cos), c2_(sigma2.cos), sq1_(sigma1.sin * sigma1.sin), sq2_(sigma2.sin * sigma2.sin),
          p1_(sigma1.sin), p2_(sigma2.sin), j_(sigma2.value - sigma1.value)
    {
    }
    double j0() const { return j_; }
    // J_k from J_(k-1); k counts from 1.
    double next(int k)
    {
        j_ = tables.j_ratio[k] * j_ - (c2_ * p2_ - c1_ * p1_) * tables.j_step[k];
        p1_ *= sq1_;
        p2_ *= sq2_;
        return j_;
    }

private:
    double c1_, c2_, sq1_, sq2_, p1_, p2_, j_;
};

double distance_series(double e_prime2, double cos_alpha0, const trig_angle& sigma1, const trig_angle& sigma2,
                       double tolerance)
{
    sine_power_integrals j(sigma1, sigma2);
    const double x = e_prime2 * cos_alpha0 * cos_alpha0;
    double sum = j.j0();
    double power = x; // (e'^2 cos^2 alpha0)^k
    for (int k = 1; k <= max_terms; ++k) {
        const double term = tables.binomial[k] * power * j.next(k);
        sum += term;
        if (std::fabs(term) <= tolerance)
            break;
        power *= x;
    }
    return sum;
}

double longitude_series(double e_prime2, double a_over_b, double cos_alpha0, const trig_angle& sigma1,
                        const trig_angle& sigma2, double tolerance)
{
    sine_power_integrals j(sigma1, sigma2);
    const double c2 = cos_alpha0 * cos_alpha0;
    double factor = 1.0 - a_over_b; // 1 - a/b + the sum of C(1/2, j) e'^2j
    double sum = factor * j.j0();
    double e_power = e_prime2;
    double c_power = c2;
    for (int k = 1; k <= max_terms; ++k) {
        factor += tables.binomial[k] * e_power;
        const double term = factor * c_power * j.next(k);
        sum += term;
        if (std::fabs(term) <= tolerance)
            break;
        e_power *= e_prime2;
        c_power *= c2;
    }
    return sum;
}

// sin^2(x/2) from sin x and cos x, without cancellation on either side.
double half_angle_sine_squared(double sin_x, double cos_x)
{
    return cos_x > 0.0 ? sin_x * sin_x / (2.0 * (1.0 + cos_x)) : (1.0 - cos_x) / 2.0;
}

} // namespace geodesic_detail

double geodesic_distance_series(double e_prime2, double cos_alpha0, double sigma1, double sigma2, double tolerance)
{
    using namespace geodesic_detail;
    return distance_series(e_prime2, cos_alpha0, make_angle(sigma1), make_angle(sigma2), tolerance);
}

double geodesic_longitude_series(double e_prime2, double a_over_b, double cos_alpha0, double sigma1, double sigma2,
                                 double tolerance)
{
    using namespace geodesic_detail;
    return longitude_series(e_prime2, a_over_b, cos_alpha0, make_angle(sigma1), make_angle(sigma2), tolerance);
}

point3 geodesic_direct_on_ellipsoid(const ellipsoid& shape, const point3& start, double distance, double azimuth)
{
    using namespace geodesic_detail;
    const double a = shape.a(), b = shape.b();
    if (a > 0.0 && shape.f() == 0.0)
        return sphere_direct(sphere(a), start, distance, azimuth);
    // The reduced latitude's sine and cosine; its value only for the pole tests.
    double sin_beta1 = std::sin(start.y), cos_beta1 = std::cos(start.y);
    if (std::fabs(start.y) < polar_limit) {
        const double t = b / a * std::tan(start.y);
        cos_beta1 = 1.0 / std::sqrt(1.0 + t * t);
        sin_beta1 = t * cos_beta1;
    }
    const auto beta1_value = [&] { return reduced_latitude(shape, start.y).value; };
    const trig_angle beta1{0.0, sin_beta1, cos_beta1};
    const double sin_azimuth = std::sin(azimuth), cos_azimuth = std::cos(azimuth);
    const double sin_alpha0 = sin_azimuth * beta1.cos;
    const double cos_alpha0 = std::sqrt(1.0 - sin_alpha0 * sin_alpha0);
    const trig_angle sigma1 =
        std::fabs(cos_alpha0) > equatorial_limit ? node_distance(beta1.sin, cos_alpha0) : make_angle(start.x);
    double t = distance / b;
    if (heads_south(azimuth))
        t = -t;
    trig_angle sigma = shifted(sigma1, 1.0, t, std::sin(t), std::cos(t));
    for (int i = 0; i < max_terms; ++i) {
        const double r = distance_series(shape.e_prime2(), cos_alpha0, sigma1, sigma, series_tolerance);
        sigma = step_back(sigma, r - t);
        if (std::fabs(r - t) < series_tolerance)
            break;
    }

    // The great circle from (lon1, beta1) over |sigma - sigma1| along the azimuth.
    const double arc = std::fabs(sigma.value - sigma1.value);
    double omega = start.x;
    double lat2 = 0.0;
    if (std::fabs(azimuth) < angle_tolerance && beta1_value() + arc >= polar_limit) {
        lat2 = pi / 2.0;
    } else if (std::fabs(azimuth - pi) < angle_tolerance && beta1_value() - arc <= -polar_limit) {
        lat2 = -pi / 2.0;
    } else {
        const double sin_arc = std::sin(arc), cos_arc = std::cos(arc);
        const double sin_beta2 = cos_azimuth * sin_arc * beta1.cos + cos_arc * beta1.sin;
        omega = normalize_longitude_difference(
            start.x + std::atan2(sin_azimuth * sin_arc * beta1.cos, cos_arc - sin_beta2 * beta1.sin));
        // |beta2| below the polar limit, tested on its sine; the geodetic
        // latitude from tan beta2 without forming beta2.
        if (std::fabs(sin_beta2) < sin_polar_limit)
            lat2 = std::atan(a / b * sin_beta2 / std::sqrt(1.0 - sin_beta2 * sin_beta2));
        else
            lat2 = std::asin(sin_beta2);
    }
    const double correction =
        std::fabs(longitude_series(shape.e_prime2(), a / b, cos_alpha0, sigma1, sigma, series_tolerance));
    const double lon2 = normalize_longitude_difference(omega - correction * sin_alpha0 * (b / a));
    return {lon2, lat2, 0.0};
}

distance_and_azimuth geodesic_inverse_on_ellipsoid(const ellipsoid& shape, const point3& first, const point3& second)
{
    using namespace geodesic_detail;
    const double a = shape.a(), b = shape.b();
    if (a > 0.0 && shape.f() == 0.0)
        return sphere_inverse(sphere(a), first, second);
    const trig_angle beta1 = reduced_latitude(shape, first.y);
    const trig_angle beta2 = reduced_latitude(shape, second.y);
    const double tan_beta2 = beta2.sin / beta2.cos;
    const double dphi = normalize_longitude_difference(beta2.value - beta1.value);
    const double sin_half_dphi = std::sin(dphi / 2.0);
    const double lon2 = second.x;
    double omega = lon2;
    trig_angle sigma1 = make_angle(first.x); // kept only along the equator
    trig_angle sigma2 = sigma1;
    double alpha1 = 0.0;
    double cos_alpha0 = 1.0;
    for (int i = 0; i < max_terms; ++i) {
        // The great circle from (lon1, beta1) to (omega, beta2).
        const double dlambda = normalize_longitude_difference(omega - first.x);
        double arc, sin_arc, cos_arc, sin_alpha1;
        if (std::fabs(dlambda) < angle_tolerance) {
            arc = std::fabs(dphi);
            sin_arc = std::sin(arc);
            cos_arc = std::cos(arc);
            alpha1 = dphi >= 0.0 ? 0.0 : pi;
            sin_alpha1 = 0.0;
        } else {
            const double sin_dlambda = std::sin(dlambda), cos_dlambda = std::cos(dlambda);
            const double y = sin_dlambda;
            const double x = tan_beta2 * beta1.cos - beta1.sin * cos_dlambda;
            alpha1 = std::atan2(y, x);
            const double r = std::sqrt(x * x + y * y);
            sin_alpha1 = r > 0.0 ? y / r : 0.0;
            const double h = beta2.cos * beta1.cos * half_angle_sine_squared(sin_dlambda, cos_dlambda) +
                             sin_half_dphi * sin_half_dphi;
            const double half = std::clamp(std::sqrt(h), -1.0, 1.0);
            arc = 2.0 * std::asin(half);
            sin_arc = 2.0 * half * std::sqrt(1.0 - half * half);
            cos_arc = 1.0 - 2.0 * half * half;
        }
        const double sin_alpha0 = sin_alpha1 * beta1.cos;
        cos_alpha0 = std::sqrt(1.0 - sin_alpha0 * sin_alpha0);
        if (std::fabs(cos_alpha0) > equatorial_limit)
            sigma1 = node_distance(beta1.sin, cos_alpha0);
        alpha1 = normalize_azimuth(alpha1);
        sigma2 = shifted(sigma1, heads_south(alpha1) ? -1.0 : 1.0, arc, sin_arc, cos_arc);
        const double v = (omega - lon2) - std::fabs(longitude_series(shape.e_prime2(), a / b, cos_alpha0, sigma1,
                                                                     sigma2, series_tolerance)) *
                                              sin_alpha0 * (b / a);
        omega -= v;
        if (std::fabs(v) < series_tolerance)
            break;
    }
    const double s = std::fabs(distance_series(shape.e_prime2(), cos_alpha0, sigma1, sigma2, series_tolerance));
    return {s * b, normalize_azimuth(alpha1)};
}

} // namespace Vyk::geo2
