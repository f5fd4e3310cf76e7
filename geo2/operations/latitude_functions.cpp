/*
 * Computes auxiliary latitudes, a conformal sphere and meridian arcs on an ellipsoid, mostly in
 * pairs of a function and its inverse. The direct functions are closed formulas or short
 * trigonometric series. Inverses without a closed form either iterate from a spherical or series
 * start, or sum a series of their own. The helpers in latitude_detail hold the shared limits, the
 * fixed-point loop and the series coefficients. Apart from conformal_sphere, whose constructor
 * derives the constants its two conversions use, nothing keeps state between calls.
 */
#include "geo2/operations/latitude_functions.h"

#include <algorithm>
#include <cmath>

namespace Vyk::geo2 {

// The coefficient of sin 2k chi starts at n^k, so later ones have fewer terms and shrink quickly.
// For n = 0.00168 the first is 0.00336 - 0.00000188, about 0.003358.
std::array<double, 6> conformal_to_geodetic_series(double n)
{
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
    return {2.0 * n - 2.0 / 3.0 * n2 - 2.0 * n3 + 116.0 / 45.0 * n4 + 26.0 / 45.0 * n5 - 2854.0 / 675.0 * n6,
            7.0 / 3.0 * n2 - 8.0 / 5.0 * n3 - 227.0 / 45.0 * n4 + 2704.0 / 315.0 * n5 + 2323.0 / 945.0 * n6,
            56.0 / 15.0 * n3 - 136.0 / 35.0 * n4 - 1262.0 / 105.0 * n5 + 73814.0 / 2835.0 * n6,
            4279.0 / 630.0 * n4 - 332.0 / 35.0 * n5 - 399572.0 / 14175.0 * n6,
            4174.0 / 315.0 * n5 - 144838.0 / 6237.0 * n6,
            601676.0 / 22275.0 * n6};
}

double conformal_to_geodetic_sum(const std::array<double, 6>& c, double sin_2chi, double cos_2chi)
{
    const double a = 2.0 * cos_2chi;
    double y1 = 0.0, y2 = 0.0;
    // Runs from the highest coefficient down, so one sine and one cosine serve all six terms. With
    // only c[1] set, y1 ends as 2 cos(2 chi) c[1], and times sin(2 chi) that is c[1] sin(4 chi),
    // as it should be.
    for (int i = 5; i >= 0; --i) {
        const double y = c[static_cast<std::size_t>(i)] + a * y1 - y2;
        y2 = y1;
        y1 = y;
    }
    return y1 * sin_2chi;
}

namespace latitude_detail {
constexpr double pi = 3.141592653589793;
constexpr double half_pi = 1.5707963267948966;
constexpr double quarter_pi = 0.7853981633974483;
constexpr double equatorial_limit = 1.0e-8;
// This is pi/2 less 2e-5 rad. Nearer a pole the logarithm of the tangent grows without bound, so
// code that tests this limit takes another path there.
constexpr double polar_limit = 1.5707763267948966;
// On an ellipsoid of the Earth's size this angle is about 0.1 mm along the meridian.
constexpr double tolerance = 1.5696105811844188e-11;
constexpr int max_iterations = 20;

bool near_zero(double v)
{
    return std::fabs(v) <= equatorial_limit;
}

// atanh(e x) / e, which is -(1/(2e)) ln((1 - e x)/(1 + e x)); x on a sphere.
double atanh_over_e(double x, double e)
{
    // With e = 0 the quotient would be 0/0, a NaN; x is its limit as e goes to 0.
    return e == 0.0 ? x : std::atanh(e * x) / e;
}

// ((1 - e sin phi)/(1 + e sin phi))^(e/2).
double eccentric_factor(double sin_phi, double e)
{
    return std::pow((1.0 - e * sin_phi) / (1.0 + e * sin_phi), e / 2.0);
}

// Solves tan(pi/4 + phi/2) eccentric_factor(phi) = tangent for phi by fixed-point steps, the
// factor being taken at the previous phi. For a small eccentricity each round shrinks the error by
// about e^2 or better, so a few rounds suffice. On a sphere the factor is 1 and the start is
// already the answer.
double iterate_from_tangent(double tangent, double start, double e)
{
    double phi = start;
    double next = phi;
    for (int i = 0; i < max_iterations; ++i) {
        next = 2.0 * std::atan(tangent / eccentric_factor(std::sin(phi), e)) - half_pi;
        if (std::fabs(phi - next) < tolerance)
            break;
        phi = next;
    }
    // After an early break phi is still one step behind, so next is the better value.
    return next;
}

struct series6
{
    double c0, c2, c4, c6, c8, c10;
};

double sum_sines(const series6& c, double x)
{
    return c.c2 * std::sin(2.0 * x) + c.c4 * std::sin(4.0 * x) + c.c6 * std::sin(6.0 * x) + c.c8 * std::sin(8.0 * x) +
           c.c10 * std::sin(10.0 * x);
}

// Coefficients of the meridian arc divided by the semi-major axis: c0 multiplies the latitude, the
// others the sines of its even multiples. At phi = pi/2 the sines vanish, leaving a c0 pi/2: with
// a = 6378137 and e2 = 0.00669438, c0 is about 0.998324 and the quarter meridian about 10001966 m.
// With e2 = 0 only c0 = 1 remains.
series6 arc_coefficients_e2(double e2, bool long_form)
{
    const double e4 = e2 * e2, e6 = e4 * e2, e8 = e6 * e2, e10 = e8 * e2;
    series6 c{1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0,
              -3.0 * e2 / 8.0 - 3.0 * e4 / 32.0 - 45.0 * e6 / 1024.0,
              15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0,
              -35.0 * e6 / 3072.0,
              0.0,
              0.0};
    if (long_form) {
        c.c0 += -175.0 * e8 / 16384.0 - 441.0 * e10 / 65536.0;
        c.c2 += -105.0 * e8 / 4096.0 - 2205.0 * e10 / 131072.0;
        c.c4 += 525.0 * e8 / 16384.0 + 1575.0 * e10 / 65536.0;
        c.c6 += -175.0 * e8 / 12288.0 - 3675.0 * e10 / 262144.0;
        // The short form leaves these two at zero, so they are assigned while the others are added
        // to.
        c.c8 = 315.0 * e8 / 131072.0 + 2205.0 * e10 / 524288.0;
        c.c10 = -693.0 * e10 / 1310720.0;
    }
    return c;
}

// The same arc expansion rewritten in the third flattening; the two forms differ only by the terms
// each one cuts off.
series6 arc_coefficients_n(double n, bool long_form)
{
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n;
    series6 c{1.0 - n + 5.0 * n2 / 4.0 - 5.0 * n3 / 4.0,
              -3.0 * n / 2.0 + 3.0 * n2 / 2.0 - 21.0 * n3 / 16.0,
              15.0 * n2 / 16.0 - 15.0 * n3 / 16.0,
              -35.0 * n3 / 48.0,
              0.0,
              0.0};
    if (long_form) {
        c.c0 += 81.0 * n4 / 64.0 - 81.0 * n5 / 64.0;
        c.c2 += 21.0 * n4 / 16.0 - 165.0 * n5 / 128.0;
        c.c4 += 45.0 * n4 / 64.0 - 45.0 * n5 / 64.0;
        c.c6 += 35.0 * n4 / 48.0 - 385.0 * n5 / 768.0;
        c.c8 = 315.0 * n4 / 512.0 - 315.0 * n5 / 512.0;
        c.c10 = -693.0 * n5 / 1280.0;
    }
    return c;
}

// Coefficients of the reverse series, from the rectifying latitude mu = arc / (a c0) to the
// geodetic latitude. Here c0 repeats the one in arc_coefficients_e2 and must stay equal to it, in
// both the short and the long form, or going to an arc and back would no longer return the same
// latitude.
series6 footpoint_coefficients_e2(double e2, bool long_form)
{
    const double e4 = e2 * e2, e6 = e4 * e2, e8 = e6 * e2, e10 = e8 * e2;
    series6 d{1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0,
              3.0 * e2 / 8.0 + 3.0 * e4 / 16.0 + 213.0 * e6 / 2048.0,
              21.0 * e4 / 256.0 + 21.0 * e6 / 256.0,
              151.0 * e6 / 6144.0,
              0.0,
              0.0};
    if (long_form) {
        d.c0 += -175.0 * e8 / 16384.0 - 441.0 * e10 / 65536.0;
        d.c2 += 255.0 * e8 / 4096.0 + 20861.0 * e10 / 524288.0;
        d.c4 += 533.0 * e8 / 8192.0 + 197.0 * e10 / 4096.0;
        d.c6 += 151.0 * e8 / 4096.0 + 5019.0 * e10 / 131072.0;
        d.c8 = 1097.0 * e8 / 131072.0 + 1097.0 * e10 / 65536.0;
        d.c10 = 8011.0 * e10 / 2621440.0;
    }
    return d;
}

// Apart from c0, each coefficient moves in steps of n^2, so the long form adds an n^4 or an n^5
// term, whichever fits its parity. As above, c0 must match the one in arc_coefficients_n.
series6 footpoint_coefficients_n(double n, bool long_form)
{
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n;
    series6 d{1.0 - n + 5.0 * n2 / 4.0 - 5.0 * n3 / 4.0,
              3.0 * n / 2.0 - 27.0 * n3 / 32.0,
              21.0 * n2 / 16.0,
              151.0 * n3 / 96.0,
              0.0,
              0.0};
    if (long_form) {
        d.c0 += 81.0 * n4 / 64.0 - 81.0 * n5 / 64.0;
        d.c2 += 269.0 * n5 / 512.0;
        d.c4 += -55.0 * n4 / 32.0;
        d.c6 += -417.0 * n5 / 128.0;
        d.c8 = 1097.0 * n4 / 512.0;
        d.c10 = 8011.0 * n5 / 2560.0;
    }
    return d;
}

// Equals (a - b)/(a + b). A flattening of 1/298.257 gives 1/595.514, about 0.001679.
double third_flattening(const ellipsoid& shape)
{
    return shape.f() / (2.0 - shape.f());
}

} // namespace latitude_detail

// Grows without bound towards the poles: at -pi/2 the tangent is 0 and the result minus infinity.
// conformal_sphere therefore tests polar_limit before calling this.
double isometric_latitude(double phi, double e)
{
    using namespace latitude_detail;
    if (near_zero(phi))
        return phi;
    // (e/2) ln((1 - e sin phi)/(1 + e sin phi)) = -e atanh(e sin phi).
    return std::log(std::tan(quarter_pi + phi / 2.0)) - e * std::atanh(e * std::sin(phi));
}

double conformal_latitude(double phi, double e)
{
    using namespace latitude_detail;
    if (near_zero(phi))
        return phi;
    // The product of tangent and factor is exp of the isometric latitude, so this is the same
    // quantity brought back to a finite angle, and it also holds at the poles.
    return 2.0 * std::atan(std::tan(quarter_pi + phi / 2.0) * eccentric_factor(std::sin(phi), e)) - half_pi;
}

double authalic_latitude(double phi, double e)
{
    using namespace latitude_detail;
    if (near_zero(phi))
        return phi;
    // Rounding can push the quotient just past 1 at a pole, where asin would return NaN without
    // the clamp.
    return std::asin(std::clamp(authalic_q(phi, e) / authalic_q_pole(e), -1.0, 1.0));
}

double geocentric_latitude(double phi, double e)
{
    using namespace latitude_detail;
    if (near_zero(phi))
        return phi;
    // With e^2 = 0.00669438 a latitude of 0.785398 (45 degrees) becomes about 0.782040.
    return std::atan((1.0 - e * e) * std::tan(phi));
}

double latitude_from_isometric(double psi, double e)
{
    using namespace latitude_detail;
    if (near_zero(psi))
        return psi;
    // exp(psi) is the tangent of pi/4 + chi/2, so the start below is the conformal latitude, the
    // exact answer on a sphere.
    const double t = std::exp(psi);
    return iterate_from_tangent(t, 2.0 * std::atan(t) - half_pi, e);
}

double latitude_from_conformal(double chi, double e)
{
    using namespace latitude_detail;
    if (near_zero(chi))
        return chi;
    return iterate_from_tangent(std::tan(quarter_pi + chi / 2.0), chi, e);
}

double latitude_from_authalic(double beta, double e)
{
    using namespace latitude_detail;
    if (near_zero(beta))
        return beta;
    const double e2 = e * e;
    const double q = authalic_q_pole(e) * std::sin(beta);
    // On a sphere q = 2 sin phi, which makes this start exact there and close on a slightly
    // flattened ellipsoid.
    double phi = std::asin(std::clamp(q / 2.0, -1.0, 1.0));
    for (int i = 0; i < max_iterations; ++i) {
        const double s = std::sin(phi);
        const double w = 1.0 - e2 * s * s;
        // A Newton step on q / (1 - e^2) = s/w + atanh(e s)/e, whose right side has the derivative
        // 2 cos(phi) / w^2. Near a pole that derivative goes to zero and convergence slows down.
        const double step = (w * w / (2.0 * std::cos(phi))) * (q / (1.0 - e2) - s / w - atanh_over_e(s, e));
        phi += step;
        if (std::fabs(step) < tolerance)
            break;
    }
    return phi;
}

// The latitude whose authalic latitude is beta (q = q_pole sin beta): the
// series in e^2 to e^6 as the start (good to about 1e-10 rad on the Earth),
// then Newton steps on q until one is below 1e-8 rad, after which the error
// is below the double's resolution. Agrees with latitude_from_authalic to
// rounding at a third of its cost; beta itself on a sphere or within 1e-8
// of the equator. NaN in, NaN out.
double latitude_from_authalic_fast(double beta, double q_pole, double e)
{
    if (e == 0.0 || std::fabs(beta) <= latitude_detail::equatorial_limit)
        return beta;
    // At the pole dq/dphi vanishes and a Newton step from the series start
    // can overshoot; the library's iteration creeps up on it instead.
    if (std::fabs(beta) >= latitude_detail::polar_limit)
        return latitude_from_authalic(beta, e);
    const double e2 = e * e;
    const double e4 = e2 * e2;
    const double e6 = e4 * e2;
    const double k2 = e2 / 3.0 + 31.0 * e4 / 180.0 + 517.0 * e6 / 5040.0;
    const double k4 = 23.0 * e4 / 360.0 + 251.0 * e6 / 3780.0;
    const double k6 = 761.0 * e6 / 45360.0;
    const double s2 = std::sin(2.0 * beta);
    const double c2 = std::cos(2.0 * beta);
    // This is beta + k2 sin 2 beta + k4 sin 4 beta + k6 sin 6 beta, with the higher sines written
    // through s2 and c2 to save trigonometric calls.
    double phi = beta + s2 * (k2 - k6 + c2 * (2.0 * k4 + 4.0 * k6 * c2));
    // Divided by 1 - e^2 once here, so the loop need not repeat the division.
    const double q = q_pole * std::sin(beta) / (1.0 - e2);
    for (int i = 0; i < 20; ++i) {
        const double s = std::sin(phi);
        const double w = 1.0 - e2 * s * s;
        const double step = (w * w / (2.0 * std::cos(phi))) * (q - s / w - std::atanh(e * s) / e);
        phi += step;
        // Written as a negated comparison so that a NaN step also ends the loop, at the first
        // pass.
        if (!(std::fabs(step) >= latitude_detail::equatorial_limit))
            break;
    }
    return phi;
}

double authalic_q_pole(double e)
{
    // authalic_q_sin at a sine of 1: the first term, (1 - e^2) / (1 - e^2), is exactly 1. For e^2
    // = 0.00669438 the result is about 1.99553.
    return 1.0 + (1.0 - e * e) * latitude_detail::atanh_over_e(1.0, e);
}

double authalic_q(double phi, double e)
{
    return authalic_q_sin(std::sin(phi), e);
}

double authalic_q_sin(double sin_phi, double e)
{
    const double e2 = e * e;
    return (1.0 - e2) * (sin_phi / (1.0 - e2 * sin_phi * sin_phi) + latitude_detail::atanh_over_e(sin_phi, e));
}

// Derives the constants so that the origin latitude maps to chi0 on the sphere. The radius is the
// geometric mean of the two principal radii of curvature there. For an origin on the equator with
// e'^2 = 0.0067395, k is about 1.003364 and chi0 is 0, and g is 0 to rounding.
conformal_sphere::conformal_sphere(const ellipsoid& shape, double origin_latitude, double origin_longitude)
    : radius(std::sqrt(shape.meridian_radius(origin_latitude) * shape.prime_vertical_radius(origin_latitude))),
      e(shape.e())
{
    using namespace latitude_detail;
    const double c = std::cos(origin_latitude);
    k = std::sqrt(1.0 + shape.e_prime2() * c * c * c * c);
    const double chi0 = std::asin(std::sin(origin_latitude) / k);
    // With the origin at a pole both isometric latitudes would be unbounded and their difference
    // useless, so each latitude stands in for its own there.
    const double psi_chi0 = std::fabs(chi0) >= polar_limit ? chi0 : std::log(std::tan(quarter_pi + chi0 / 2.0));
    const double psi0 =
        std::fabs(origin_latitude) >= polar_limit ? origin_latitude : isometric_latitude(origin_latitude, e);
    g = psi_chi0 - k * psi0;
    // k times a longitude plus this term gives origin_longitude back at the origin. Neither
    // conversion below adds it.
    longitude_term = origin_longitude - k * origin_longitude;
}

point3 conformal_sphere::to_sphere(const point3& position) const
{
    using namespace latitude_detail;
    double lat = position.y;
    if (std::fabs(lat) < polar_limit)
        lat = 2.0 * std::atan(std::exp(k * isometric_latitude(lat, e) + g)) - half_pi;
    return {k * position.x, lat, position.z};
}

point3 conformal_sphere::to_geodetic(const point3& position) const
{
    using namespace latitude_detail;
    double lat = position.y;
    if (std::fabs(lat) < polar_limit) {
        // Undoes psi_sphere = k psi + g from to_sphere, so g is subtracted before dividing by k.
        const double b = (std::log(std::tan(quarter_pi + lat / 2.0)) - g) / k;
        if (!near_zero(b))
            lat = latitude_from_isometric(b, e);
    }
    return {position.x / k, lat, position.z};
}

double meridian_arc(const ellipsoid& shape, double phi, int order)
{
    const auto c = latitude_detail::arc_coefficients_e2(shape.e2(), order > 6);
    return shape.a() * (c.c0 * phi + latitude_detail::sum_sines(c, phi));
}

double meridian_arc_n(const ellipsoid& shape, double phi, int order)
{
    const auto c = latitude_detail::arc_coefficients_n(latitude_detail::third_flattening(shape), order > 6);
    return shape.a() * (c.c0 * phi + latitude_detail::sum_sines(c, phi));
}

// Inverts meridian_arc of the same order by correcting phi with the remaining arc error over a.
// The true slope of arc / a stays within about 1 percent of 1 on an Earth-sized ellipsoid, so each
// step cuts the error at least a hundredfold.
double footpoint_latitude_iterative(const ellipsoid& shape, double arc, int order)
{
    double phi = arc / shape.a();
    for (int i = 0; i < latitude_detail::max_iterations; ++i) {
        const double d = (meridian_arc(shape, phi, order) - arc) / shape.a();
        phi -= d;
        if (std::fabs(d) < latitude_detail::tolerance)
            break;
    }
    return phi;
}

double footpoint_latitude(const ellipsoid& shape, double arc, int order)
{
    const auto d = latitude_detail::footpoint_coefficients_e2(shape.e2(), order > 6);
    // A quarter meridian gives mu = pi/2, where all the sines vanish and the footpoint is the pole
    // itself.
    const double mu = (arc / shape.a()) / d.c0;
    return mu + latitude_detail::sum_sines(d, mu);
}

double footpoint_latitude_n(const ellipsoid& shape, double arc, int order)
{
    const auto d = latitude_detail::footpoint_coefficients_n(latitude_detail::third_flattening(shape), order > 6);
    const double mu = (arc / shape.a()) / d.c0;
    return mu + latitude_detail::sum_sines(d, mu);
}

// N cos phi is the radius of the parallel, and the sign of dlon carries over to the length. On the
// equator with a = 6378137, 0.01 rad gives about 63781 m.
double parallel_arc(const ellipsoid& shape, double phi, double dlon)
{
    return shape.prime_vertical_radius(phi) * std::cos(phi) * dlon;
}

} // namespace Vyk::geo2
