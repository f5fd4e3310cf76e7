#include "geo2/operations/geodesic.h"

#include <algorithm>
#include <cmath>

namespace Vyk::geo2 {

namespace geodesic_detail {
constexpr double pi = 3.141592653589793;
constexpr double polar_limit = 1.5707763267948966;
constexpr double series_tolerance = 1.5696105811844187e-14;
constexpr double equatorial_limit = 1.0e-8;
constexpr int max_terms = 20;

double reduced_latitude(const ellipsoid& shape, double phi)
{
    if (std::fabs(phi) >= polar_limit)
        return phi;
    return std::atan(shape.b() / shape.a() * std::tan(phi));
}

double node_distance(double sin_beta, double cos_alpha0)
{
    return std::asin(std::clamp(sin_beta / cos_alpha0, -1.0, 1.0));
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
    sine_power_integrals(double sigma1, double sigma2)
        : s1_(std::sin(sigma1)), s2_(std::sin(sigma2)), c1_(std::cos(sigma1)), c2_(std::cos(sigma2)),
          sq1_(s1_ * s1_), sq2_(s2_ * s2_), p1_(s1_), p2_(s2_), j_(sigma2 - sigma1)
    {
    }
    double j0() const { return j_; }
    // J_k from J_(k-1); k counts from 1.
    double next(int k)
    {
        j_ = ((2.0 * k - 1.0) * j_ - (c2_ * p2_ - c1_ * p1_)) / (2.0 * k);
        p1_ *= sq1_;
        p2_ *= sq2_;
        return j_;
    }

private:
    double s1_, s2_, c1_, c2_, sq1_, sq2_, p1_, p2_, j_;
};

} // namespace geodesic_detail

double geodesic_distance_series(double e_prime2, double cos_alpha0, double sigma1, double sigma2, double tolerance)
{
    geodesic_detail::sine_power_integrals j(sigma1, sigma2);
    const double x = e_prime2 * cos_alpha0 * cos_alpha0;
    double sum = j.j0();
    double binomial = 0.5; // C(1/2, k)
    double power = x;      // (e'^2 cos^2 alpha0)^k
    for (int k = 1; k <= geodesic_detail::max_terms; ++k) {
        const double term = binomial * power * j.next(k);
        sum += term;
        if (std::fabs(term) <= tolerance)
            break;
        binomial *= (0.5 - k) / (k + 1.0);
        power *= x;
    }
    return sum;
}

double geodesic_longitude_series(double e_prime2, double a_over_b, double cos_alpha0, double sigma1, double sigma2,
                                 double tolerance)
{
    geodesic_detail::sine_power_integrals j(sigma1, sigma2);
    const double c2 = cos_alpha0 * cos_alpha0;
    double factor = 1.0 - a_over_b; // 1 - a/b + sum of C(1/2, j) e'^2j
    double sum = factor * j.j0();
    double binomial = 0.5;
    double e_power = e_prime2;
    double c_power = c2;
    for (int k = 1; k <= geodesic_detail::max_terms; ++k) {
        factor += binomial * e_power;
        const double term = factor * c_power * j.next(k);
        sum += term;
        if (std::fabs(term) <= tolerance)
            break;
        binomial *= (0.5 - k) / (k + 1.0);
        e_power *= e_prime2;
        c_power *= c2;
    }
    return sum;
}

point3 geodesic_direct_on_ellipsoid(const ellipsoid& shape, const point3& start, double distance, double azimuth)
{
    using namespace geodesic_detail;
    const double a = shape.a(), b = shape.b();
    if (a > 0.0 && shape.f() == 0.0)
        return sphere_direct(sphere(a), start, distance, azimuth);
    const double beta1 = reduced_latitude(shape, start.y);
    const double sin_alpha0 = std::sin(azimuth) * std::cos(beta1);
    const double cos_alpha0 = std::sqrt(1.0 - sin_alpha0 * sin_alpha0);
    const double sigma1 =
        std::fabs(cos_alpha0) > equatorial_limit ? node_distance(std::sin(beta1), cos_alpha0) : start.x;
    double t = distance / b;
    if (heads_south(azimuth))
        t = -t;
    double sigma = t + sigma1;
    for (int i = 0; i < max_terms; ++i) {
        const double r = geodesic_distance_series(shape.e_prime2(), cos_alpha0, sigma1, sigma, series_tolerance);
        sigma -= r - t;
        if (std::fabs(r - t) < series_tolerance)
            break;
    }
    const point3 on_sphere = great_circle_direct({start.x, beta1, 0.0}, std::fabs(sigma - sigma1), azimuth);
    const double beta2 = on_sphere.y;
    double lat2 = beta2;
    if (std::fabs(beta2) < polar_limit)
        lat2 = std::copysign(std::fabs(std::atan(a / b * std::tan(beta2))), beta2);
    const double correction =
        std::fabs(geodesic_longitude_series(shape.e_prime2(), a / b, cos_alpha0, sigma1, sigma, series_tolerance));
    const double lon2 = normalize_longitude_difference(on_sphere.x - correction * sin_alpha0 * (b / a));
    return {lon2, lat2, 0.0};
}

distance_and_azimuth geodesic_inverse_on_ellipsoid(const ellipsoid& shape, const point3& first, const point3& second)
{
    using namespace geodesic_detail;
    const double a = shape.a(), b = shape.b();
    if (a > 0.0 && shape.f() == 0.0)
        return sphere_inverse(sphere(a), first, second);
    const double beta1 = reduced_latitude(shape, first.y);
    const double beta2 = reduced_latitude(shape, second.y);
    const double lon2 = second.x;
    double omega = lon2;
    double sigma1 = first.x;
    double sigma2 = sigma1;
    double alpha1 = 0.0;
    double cos_alpha0 = 1.0;
    for (int i = 0; i < max_terms; ++i) {
        const arc_and_azimuth r = great_circle_inverse({first.x, beta1, 0.0}, {omega, beta2, 0.0});
        alpha1 = r.azimuth;
        const double sin_alpha0 = std::sin(alpha1) * std::cos(beta1);
        cos_alpha0 = std::sqrt(1.0 - sin_alpha0 * sin_alpha0);
        if (std::fabs(cos_alpha0) > equatorial_limit)
            sigma1 = node_distance(std::sin(beta1), cos_alpha0);
        alpha1 = normalize_azimuth(alpha1);
        sigma2 = heads_south(alpha1) ? sigma1 - r.arc : sigma1 + r.arc;
        const double v =
            (omega - lon2) -
            std::fabs(geodesic_longitude_series(shape.e_prime2(), a / b, cos_alpha0, sigma1, sigma2, series_tolerance)) *
                sin_alpha0 * (b / a);
        omega -= v;
        if (std::fabs(v) < series_tolerance)
            break;
    }
    const double s = std::fabs(geodesic_distance_series(shape.e_prime2(), cos_alpha0, sigma1, sigma2, series_tolerance));
    return {s * b, normalize_azimuth(alpha1)};
}

} // namespace Vyk::geo2
