#include "geo2/operations/geodesic.h"

#include <algorithm>
#include <cmath>

namespace Vyk::geo2 {

namespace geodesic_detail {
constexpr double pi = 3.141592653589793;
constexpr double series_tolerance = 1.5696105811844187e-14;
constexpr double equatorial_limit = 1.0e-8;
constexpr int max_terms = 20;
// A pass's longitude step below this part of the arc leaves the azimuth
// and the distance of that pass right to far below a micrometre.
constexpr double short_line_ratio = 1.0e-12;
constexpr double pole_cosine = 1.4916681462400413e-154; // sqrt of the smallest normal double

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

// beta = atan((b/a) tan phi), from the sine and cosine so that it stays exact
// up to the pole; at the pole the cosine is a tiny positive number instead of
// zero, so that the longitude still gives the line's direction.
trig_angle reduced_latitude(const ellipsoid& shape, double phi)
{
    phi = std::clamp(phi, -pi / 2.0, pi / 2.0);
    const double s = (1.0 - shape.f()) * std::sin(phi);
    const double c = std::max(std::cos(phi), pole_cosine);
    const double r = std::hypot(s, c);
    return {std::atan2(s, c), s / r, c / r};
}

// The arc from the node to a point at reduced latitude beta where the line's
// azimuth is alpha, from its tangent tan beta / cos alpha: no asin of
// sin beta / cos alpha0, which next to a pole is 1 to the last bit. Only
// differences of the arcs enter the series, so the value counts from this
// arc itself (0). Along the equator (both 0) the arc is 0.
trig_angle node_distance(double sin_beta, double cos_beta_cos_alpha)
{
    const double r = std::hypot(sin_beta, cos_beta_cos_alpha);
    if (r == 0.0)
        return {0.0, 0.0, 1.0};
    return {0.0, sin_beta / r, cos_beta_cos_alpha / r};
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

// The inverse problem by Newton's method on the azimuth at the first point,
// for the pairs where the iteration on the auxiliary sphere's longitude does
// not settle (nearly antipodal points, long equatorial lines). The pair is
// first brought to a canonical form: latitude 1 not above 0 and not smaller
// in size than latitude 2, longitude difference in [0, pi]. There the
// longitude reached at latitude 2 grows with the azimuth over [0, pi], so a
// bracket keeps every step inside.
namespace newton_inverse {

constexpr int fourier_samples = 16;
constexpr int fourier_terms = 8;

// The integral from 0 to sigma of an even function of period pi, from its
// values at fourier_samples points: mean * sigma + sum of c[n] sin(2 n sigma).
struct periodic_integral
{
    double mean = 0.0;
    double c[fourier_terms + 1] = {};

    double operator()(double sigma) const
    {
        const double s2 = std::sin(2.0 * sigma), c2 = std::cos(2.0 * sigma);
        double sum = 0.0, previous = 0.0, current = s2; // sin(2 n sigma) by recurrence
        for (int n = 1; n <= fourier_terms; ++n) {
            sum += c[n] * current;
            const double next = 2.0 * c2 * current - previous;
            previous = current;
            current = next;
        }
        return mean * sigma + sum;
    }
};

// The sample angles (j + 1/2) pi / N and cos(2 n sigma_j), made once.
struct sample_table
{
    double sin2[fourier_samples];
    double cosines[fourier_terms + 1][fourier_samples];
};

const sample_table& samples()
{
    static const sample_table table = [] {
        sample_table t{};
        for (int j = 0; j < fourier_samples; ++j) {
            const double sigma = (j + 0.5) * pi / fourier_samples;
            t.sin2[j] = std::sin(sigma) * std::sin(sigma);
            for (int n = 0; n <= fourier_terms; ++n)
                t.cosines[n][j] = std::cos(2.0 * n * sigma);
        }
        return t;
    }();
    return table;
}

// The trapezoidal rule on a whole period is exact for the low harmonics;
// the coefficients of these integrands fall off as (k^2 / 4)^n.
template <typename F>
periodic_integral integrate(F integrand)
{
    const sample_table& t = samples();
    double values[fourier_samples];
    for (int j = 0; j < fourier_samples; ++j)
        values[j] = integrand(t.sin2[j]);
    periodic_integral result;
    for (int n = 0; n <= fourier_terms; ++n) {
        double a = 0.0;
        for (int j = 0; j < fourier_samples; ++j)
            a += values[j] * t.cosines[n][j];
        a *= 2.0 / fourier_samples;
        if (n == 0)
            result.mean = a / 2.0;
        else
            result.c[n] = a / (2.0 * n);
    }
    return result;
}

struct canonical_pair
{
    double sin_beta1, cos_beta1, sin_beta2, cos_beta2;
    double lambda12; // in [0, pi]
};

// The geodesic leaving latitude 1 at azimuth alpha1 (canonical form), taken
// to where it first crosses latitude 2 heading north.
struct hybrid
{
    double lambda12; // longitude reached
    double dlambda;  // its derivative by alpha1
    double s12;      // distance
    double sin_alpha2, cos_alpha2;
};

hybrid solve_hybrid(const ellipsoid& shape, const canonical_pair& p, double alpha1)
{
    const double f = shape.f(), a = shape.a(), b = shape.b();
    const double sin_alpha1 = std::sin(alpha1), cos_alpha1 = std::cos(alpha1);
    const double sin_alpha0 = sin_alpha1 * p.cos_beta1;
    const double cos_alpha0 = std::hypot(cos_alpha1, sin_alpha1 * p.sin_beta1);
    const double sigma1 = std::atan2(p.sin_beta1, cos_alpha1 * p.cos_beta1);
    const double omega1 = std::atan2(sin_alpha0 * p.sin_beta1, cos_alpha1 * p.cos_beta1);
    hybrid h{};
    h.sin_alpha2 = sin_alpha0 / p.cos_beta2;
    // cos alpha2 >= 0 from Clairaut's relation, exact when |beta2| = |beta1|.
    h.cos_alpha2 = p.cos_beta2 == p.cos_beta1
                       ? std::fabs(cos_alpha1)
                       : std::sqrt(std::max(0.0, cos_alpha1 * cos_alpha1 * p.cos_beta1 * p.cos_beta1 +
                                                     (p.cos_beta2 - p.cos_beta1) * (p.cos_beta2 + p.cos_beta1))) /
                             p.cos_beta2;
    const double sigma2 = std::atan2(p.sin_beta2, h.cos_alpha2 * p.cos_beta2);
    const double omega2 = std::atan2(sin_alpha0 * p.sin_beta2, h.cos_alpha2 * p.cos_beta2);

    const double k2 = shape.e_prime2() * cos_alpha0 * cos_alpha0;
    const periodic_integral distance = integrate([k2](double s2) { return std::sqrt(1.0 + k2 * s2); });
    const periodic_integral inverse_distance = integrate([k2](double s2) { return 1.0 / std::sqrt(1.0 + k2 * s2); });
    const periodic_integral longitude =
        integrate([k2, f](double s2) { return (2.0 - f) / (1.0 + (1.0 - f) * std::sqrt(1.0 + k2 * s2)); });

    h.lambda12 = (omega2 - omega1) - f * sin_alpha0 * (longitude(sigma2) - longitude(sigma1));
    h.s12 = b * (distance(sigma2) - distance(sigma1));
    // The reduced length m12 gives the derivative: dlambda12 / dalpha1 = m12 / (a cos alpha2 cos beta2).
    const double w1 = std::sqrt(1.0 + k2 * std::sin(sigma1) * std::sin(sigma1));
    const double w2 = std::sqrt(1.0 + k2 * std::sin(sigma2) * std::sin(sigma2));
    const double j12 = (distance(sigma2) - inverse_distance(sigma2)) - (distance(sigma1) - inverse_distance(sigma1));
    const double m12 = b * (w2 * std::cos(sigma1) * std::sin(sigma2) - w1 * std::sin(sigma1) * std::cos(sigma2) -
                            std::cos(sigma1) * std::cos(sigma2) * j12);
    const double denominator = a * h.cos_alpha2 * p.cos_beta2;
    h.dlambda = denominator > 0.0 ? m12 / denominator : 0.0;
    return h;
}

// The start near the antipode: the geodesics from point 1 meet in an astroid
// there, whose scaled coordinates (x, y) give the azimuth through the
// positive root mu of mu^4 + 2 mu^3 + (1 - x^2 - y^2) mu^2 - 2 y^2 mu - y^2.
double astroid_start(double x, double y)
{
    if (y == 0.0 && std::fabs(x) <= 1.0)
        return std::atan2(-x, -std::sqrt(1.0 - x * x));
    const auto quartic = [x, y](double mu) {
        return (((mu + 2.0) * mu + (1.0 - x * x - y * y)) * mu - 2.0 * y * y) * mu - y * y;
    };
    double lo = 0.0, hi = 1.0;
    while (quartic(hi) < 0.0 && hi < 1.0e6)
        hi *= 2.0;
    for (int i = 0; i < 200 && hi - lo > 1.0e-15 * hi; ++i) {
        const double mid = 0.5 * (lo + hi);
        (quartic(mid) < 0.0 ? lo : hi) = mid;
    }
    const double mu = 0.5 * (lo + hi);
    return std::atan2(-x / (1.0 + mu), y / mu);
}

// The start away from the antipode: the great circle on a sphere whose
// longitudes are scaled by the mean of sqrt(1 - e^2 cos^2 beta).
double spherical_start(const ellipsoid& shape, const canonical_pair& p)
{
    const double mean_cos = 0.5 * (p.cos_beta1 + p.cos_beta2);
    const double omega12 = p.lambda12 / std::sqrt(1.0 - shape.e2() * mean_cos * mean_cos);
    return std::atan2(p.cos_beta2 * std::sin(omega12),
                      p.cos_beta1 * p.sin_beta2 - p.sin_beta1 * p.cos_beta2 * std::cos(omega12));
}

struct canonical_result
{
    double s12;
    double alpha1, alpha2;
};

canonical_result solve(const ellipsoid& shape, const canonical_pair& p)
{
    const double f = shape.f();
    // Along a meridian, or from a pole.
    if (p.lambda12 == 0.0 || p.lambda12 == pi || p.cos_beta1 == 0.0) {
        const double alpha1 = p.lambda12;
        const hybrid h = solve_hybrid(shape, p, alpha1);
        return {h.s12, alpha1, 0.0};
    }
    // Along the equator while that is the shortest line.
    if (p.sin_beta1 == 0.0 && p.sin_beta2 == 0.0 && p.lambda12 <= (1.0 - f) * pi)
        return {shape.a() * p.lambda12, pi / 2.0, pi / 2.0};

    const double beta1 = std::atan2(p.sin_beta1, p.cos_beta1), beta2 = std::atan2(p.sin_beta2, p.cos_beta2);
    const double x = (p.lambda12 - pi) / (f * pi * p.cos_beta1);
    const double y = (beta1 + beta2) / (f * pi * p.cos_beta1 * p.cos_beta1);
    double alpha1 = f > 0.0 && x > -4.0 && y > -4.0 ? astroid_start(x, y) : spherical_start(shape, p);
    double lo = 0.0, hi = pi;
    if (!(alpha1 > lo && alpha1 < hi))
        alpha1 = 0.5 * (lo + hi);
    hybrid h{};
    for (int i = 0; i < 100; ++i) {
        h = solve_hybrid(shape, p, alpha1);
        const double v = h.lambda12 - p.lambda12;
        if (std::fabs(v) <= 4.0e-16 * pi)
            break;
        (v > 0.0 ? hi : lo) = alpha1;
        if (hi - lo <= 1.0e-16 * pi)
            break;
        const double next = h.dlambda > 0.0 ? alpha1 - v / h.dlambda : lo - 1.0;
        alpha1 = next > lo && next < hi ? next : 0.5 * (lo + hi);
    }
    return {h.s12, alpha1, std::atan2(h.sin_alpha2, h.cos_alpha2)};
}

distance_and_azimuth inverse(const ellipsoid& shape, const point3& first, const point3& second)
{
    double lambda12 = std::remainder(second.x - first.x, 2.0 * pi);
    lambda12 = std::fabs(lambda12);
    double lat1 = std::clamp(first.y, -pi / 2.0, pi / 2.0), lat2 = std::clamp(second.y, -pi / 2.0, pi / 2.0);
    const bool swapped = std::fabs(lat1) < std::fabs(lat2);
    // Seen from the other end the longitude difference changes sign.
    const bool west = std::signbit(std::remainder(second.x - first.x, 2.0 * pi)) != swapped;
    if (swapped)
        std::swap(lat1, lat2);
    // A line from the equator to the equator leaves northwards when both ways are equal.
    const bool north = lat1 >= 0.0;
    if (north) {
        lat1 = -lat1;
        lat2 = -lat2;
    }
    const auto reduced = [&shape](double phi, double& sin_beta, double& cos_beta) {
        if (std::fabs(phi) == pi / 2.0) {
            sin_beta = phi > 0.0 ? 1.0 : -1.0;
            cos_beta = 0.0;
            return;
        }
        const double s = (1.0 - shape.f()) * std::sin(phi), c = std::cos(phi);
        const double r = std::hypot(s, c);
        sin_beta = s / r;
        cos_beta = c / r;
    };
    canonical_pair p{};
    reduced(lat1, p.sin_beta1, p.cos_beta1);
    reduced(lat2, p.sin_beta2, p.cos_beta2);
    if (p.sin_beta1 == 0.0)
        p.sin_beta1 = -0.0; // leaving the equator southwards starts at sigma1 = -pi
    p.lambda12 = lambda12;
    const canonical_result r = solve(shape, p);
    // Back from the canonical form: the swap turns the line round, the
    // reflections in the equator and in the meridian mirror the azimuth.
    double alpha = swapped ? r.alpha2 + pi : r.alpha1;
    if (north)
        alpha = pi - alpha;
    if (west)
        alpha = -alpha;
    return {r.s12, normalize_azimuth(alpha)};
}

} // namespace newton_inverse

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
    const trig_angle beta1 = reduced_latitude(shape, start.y);
    const double sin_azimuth = std::sin(azimuth), cos_azimuth = std::cos(azimuth);
    const double sin_alpha0 = sin_azimuth * beta1.cos;
    const double cos_alpha0 = std::hypot(cos_azimuth, sin_azimuth * beta1.sin);
    // Signed along the line. At a pole the tiny cos beta1 keeps the start
    // meridian as the azimuths' north.
    const trig_angle sigma1 = node_distance(beta1.sin, cos_azimuth * beta1.cos);
    const double t = distance / b;
    trig_angle sigma = shifted(sigma1, 1.0, t, std::sin(t), std::cos(t));
    for (int i = 0; i < max_terms; ++i) {
        const double r = distance_series(shape.e_prime2(), cos_alpha0, sigma1, sigma, series_tolerance);
        sigma = step_back(sigma, r - t);
        if (std::fabs(r - t) < series_tolerance)
            break;
    }

    // The end on the auxiliary sphere; over a pole cos sigma changes sign
    // and with it the side of the longitude, so the line goes on.
    const double sin_beta2 = cos_alpha0 * sigma.sin;
    const double cos_beta2 = std::hypot(sin_alpha0, cos_alpha0 * sigma.cos);
    const double lat2 = std::atan2(a * sin_beta2, b * cos_beta2);
    const double sin_omega1 = sin_alpha0 * sigma1.sin, cos_omega1 = sigma1.cos;
    const double sin_omega2 = sin_alpha0 * sigma.sin, cos_omega2 = sigma.cos;
    const double omega12 = std::atan2(sin_omega2 * cos_omega1 - cos_omega2 * sin_omega1,
                                      cos_omega2 * cos_omega1 + sin_omega2 * sin_omega1);
    const double correction = longitude_series(shape.e_prime2(), a / b, cos_alpha0, sigma1, sigma, series_tolerance);
    const double lon2 = normalize_longitude_difference(start.x + omega12 + correction * sin_alpha0 * (b / a));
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
    // sin(beta2 - beta1) from the products: exact for one latitude and at a pole.
    const double sin_dbeta = beta2.sin * beta1.cos - beta2.cos * beta1.sin;
    const double dphi = normalize_longitude_difference(beta2.value - beta1.value);
    const double sin_half_dphi = std::sin(dphi / 2.0);
    const double sin_half_beta_sum = std::sin((beta1.value + beta2.value) / 2.0);
    // The iteration runs on the longitude difference, not on the second
    // longitude: points a hair apart keep all the digits of their difference.
    const double lambda12 = normalize_longitude_difference(second.x - first.x);
    double omega12 = lambda12;
    trig_angle sigma1 = make_angle(first.x); // kept only along the equator
    trig_angle sigma2 = sigma1;
    double alpha1 = 0.0;
    double cos_alpha0 = 1.0;
    bool settled = false;
    double last_step = 0.0;
    for (int i = 0; i < max_terms; ++i) {
        // The great circle from (lon1, beta1) to (lon1 + omega12, beta2).
        const double dlambda = normalize_longitude_difference(omega12);
        double arc, sin_arc, cos_arc, sin_alpha1, cos_alpha1;
        if (dlambda == 0.0) {
            arc = std::fabs(dphi);
            sin_arc = std::sin(arc);
            cos_arc = std::cos(arc);
            alpha1 = dphi >= 0.0 ? 0.0 : pi;
            sin_alpha1 = 0.0;
            cos_alpha1 = 1.0;
        } else {
            const double sin_dlambda = std::sin(dlambda), cos_dlambda = std::cos(dlambda);
            // cos beta1 sin beta2 - sin beta1 cos beta2 cos dlambda, without
            // the difference of near-equal products for close points.
            const double y = beta2.cos * sin_dlambda;
            const double x =
                sin_dbeta + 2.0 * beta1.sin * beta2.cos * half_angle_sine_squared(sin_dlambda, cos_dlambda);
            alpha1 = std::atan2(y, x);
            const double r = std::sqrt(x * x + y * y);
            sin_alpha1 = r > 0.0 ? y / r : 0.0;
            cos_alpha1 = r > 0.0 ? std::fabs(x) / r : 1.0;
            // sin^2 and cos^2 of half the arc, the second from the antipode
            // of point 2: neither loses digits, nor does the arc near pi.
            const double h = beta2.cos * beta1.cos * half_angle_sine_squared(sin_dlambda, cos_dlambda) +
                             sin_half_dphi * sin_half_dphi;
            const double h_complement = beta2.cos * beta1.cos * half_angle_sine_squared(sin_dlambda, -cos_dlambda) +
                                        sin_half_beta_sum * sin_half_beta_sum;
            const double half_sin = std::sqrt(h), half_cos = std::sqrt(h_complement);
            const double norm = std::hypot(half_sin, half_cos);
            arc = 2.0 * std::atan2(half_sin, half_cos);
            sin_arc = 2.0 * half_sin * half_cos / (norm * norm);
            cos_arc = (half_cos - half_sin) * (half_cos + half_sin) / (norm * norm);
        }
        const double sin_alpha0 = sin_alpha1 * beta1.cos;
        cos_alpha0 = std::sqrt(1.0 - sin_alpha0 * sin_alpha0);
        if (std::fabs(cos_alpha0) > equatorial_limit)
            sigma1 = node_distance(beta1.sin, cos_alpha1 * beta1.cos);
        alpha1 = normalize_azimuth(alpha1);
        sigma2 = shifted(sigma1, heads_south(alpha1) ? -1.0 : 1.0, arc, sin_arc, cos_arc);
        const double v = (omega12 - lambda12) - std::fabs(longitude_series(shape.e_prime2(), a / b, cos_alpha0,
                                                                           sigma1, sigma2, series_tolerance)) *
                                                    sin_alpha0 * (b / a);
        omega12 -= v;
        // The azimuth and the arc are those of the pass before this step, so
        // a short line goes on until the step is small beside the line
        // itself, or until it is rounding and stops shrinking.
        if (std::fabs(v) < series_tolerance &&
            (std::fabs(v) <= short_line_ratio * arc || (i > 0 && std::fabs(v) >= 0.5 * last_step))) {
            settled = true;
            break;
        }
        // The passes shrink the step by about the flattening each; one that
        // shrinks it by less than a tenth after the first three is a nearly
        // antipodal pair, which would spend all twenty passes and then go
        // to Newton's method anyway.
        if (i >= 3 && std::fabs(v) > 0.1 * last_step)
            break;
        last_step = std::fabs(v);
    }
    if (!settled)
        return newton_inverse::inverse(shape, first, second);
    const double s = std::fabs(distance_series(shape.e_prime2(), cos_alpha0, sigma1, sigma2, series_tolerance));
    return {s * b, normalize_azimuth(alpha1)};
}

} // namespace Vyk::geo2
