/*
 * Derives the shape of an ellipsoid of revolution from its semi-major axis and inverse flattening,
 * and computes radii of curvature and mean radii from it. The constructor works out the second
 * axis and the eccentricities once, and the later methods only read them. The other factories
 * reduce their input to an inverse flattening, where 0 stands for the sphere. Latitudes and
 * azimuths are in radians, and lengths come out in the unit of the axes.
 */
#include "geo2/items/ellipsoid.h"

#include <cmath>

namespace Vyk::geo2 {

ellipsoid::ellipsoid(double semi_major_axis, double inverse_flattening) : a_(semi_major_axis), b_(semi_major_axis)
{
    // Written as a negation so that NaN, like zero and negative values, gives the sphere with b
    // equal to a.
    if (!(inverse_flattening > 0.0))
        return;
    f_ = 1.0 / inverse_flattening;
    b_ = (1.0 - 1.0 / inverse_flattening) * a_;
    const double d = a_ * a_ - b_ * b_;
    e_prime2_ = d / (b_ * b_);
    e2_ = d / (a_ * a_);
    e_ = std::sqrt(e2_);
    e_prime_ = std::sqrt(e_prime2_);
}

ellipsoid ellipsoid::from_axes(double semi_major_axis, double semi_minor_axis)
{
    // q is the flattening: axes 200 and 199 give 0.005 and so 1/f = 200. A semi-minor axis above a
    // positive semi-major one makes it negative, which the constructor turns into a sphere.
    const double q = 1.0 - semi_minor_axis / semi_major_axis;
    return ellipsoid(semi_major_axis, q == 0.0 ? 0.0 : 1.0 / q);
}

ellipsoid ellipsoid::from_eccentricity(double semi_major_axis, double eccentricity_squared)
{
    // r is b/a. For e^2 = 0.36 it is 0.8, so f = 0.2 and 1/f = 5. An e^2 too small to move r off 1
    // gives the sphere instead of a division by zero.
    const double r = std::sqrt(1.0 - eccentricity_squared);
    return ellipsoid(semi_major_axis, r == 1.0 ? 0.0 : 1.0 / (1.0 - r));
}

ellipsoid ellipsoid::undefined() { return ellipsoid(undefined_tag{}); }

bool ellipsoid::axes_within(const ellipsoid& other, double tolerance) const
{
    // Both axes must be strictly inside the tolerance, so 0 fails even for identical ellipsoids.
    return std::fabs(a_ - other.a_) < tolerance && std::fabs(b_ - other.b_) < tolerance;
}

double ellipsoid::semi_minor_axis(double semi_major_axis, double inverse_flattening)
{
    if (inverse_flattening == 0.0)
        return semi_major_axis;
    return semi_major_axis * (1.0 - 1.0 / inverse_flattening);
}

double ellipsoid::inverse_flattening(double semi_major_axis, double semi_minor_axis)
{
    // Returns the 0 that marks a sphere, where the quotient would divide by zero.
    if (semi_major_axis == semi_minor_axis)
        return 0.0;
    return semi_major_axis / (semi_major_axis - semi_minor_axis);
}

double ellipsoid::flattening(double semi_major_axis, double semi_minor_axis)
{
    if (semi_major_axis == semi_minor_axis)
        return 0.0;
    return (semi_major_axis - semi_minor_axis) / semi_major_axis;
}

double ellipsoid::eccentricity(double inverse_flattening, bool squared)
{
    // 1/f = 0 is the sphere, as the constructor takes it (1/(1/f) would be infinite).
    if (inverse_flattening == 0.0)
        return 0.0;
    const double f = 1.0 / inverse_flattening;
    // For 1/f = 5, f = 0.2 gives e^2 = 1.8 * 0.2 = 0.36 and e = 0.6.
    const double e2 = (2.0 - f) * f;
    return squared ? e2 : std::sqrt(e2);
}

double ellipsoid::second_eccentricity(double inverse_flattening, bool squared)
{
    if (inverse_flattening == 0.0)
        return 0.0;
    // Asks for the square to avoid a root that would be squared again: 0.36 / 0.64 = 0.5625, root
    // 0.75.
    const double e2 = eccentricity(inverse_flattening, true);
    const double ep2 = e2 / (1.0 - e2);
    return squared ? ep2 : std::sqrt(ep2);
}

double ellipsoid::meridian_radius(double latitude) const { return meridian_radius_from_sin(std::sin(latitude)); }

double ellipsoid::meridian_radius_from_sin(double sin_latitude) const
{
    const double w = w_from_sin(sin_latitude);
    // With a = 5 and b = 4 this is 3.2 (b^2/a) at the equator and 6.25 (a^2/b) at the pole.
    return a_ * (1.0 - e2_) / (w * w * w);
}

double ellipsoid::prime_vertical_radius(double latitude) const
{
    return prime_vertical_radius_from_sin(std::sin(latitude));
}

double ellipsoid::prime_vertical_radius_from_sin(double sin_latitude) const { return a_ / w_from_sin(sin_latitude); }

double ellipsoid::parallel_radius(double latitude) const
{
    return prime_vertical_radius(latitude) * std::cos(latitude);
}

double ellipsoid::parallel_radius_from_sin(double sin_latitude) const
{
    // The root stands for the cosine and is never negative, which fits latitudes from -90 to 90
    // degrees; a sine beyond 1 in magnitude gives NaN.
    return prime_vertical_radius_from_sin(sin_latitude) * std::sqrt(1.0 - sin_latitude * sin_latitude);
}

double ellipsoid::n_over_m(double latitude) const { return n_over_m_from_sin(std::sin(latitude)); }

double ellipsoid::n_over_m_from_sin(double sin_latitude) const
{
    // The quotient N/M reduces to w^2 / (1 - e^2), so no root is needed. It is 1 at the poles and
    // largest at the equator.
    return (1.0 - e2_ * sin_latitude * sin_latitude) / (1.0 - e2_);
}

double ellipsoid::w_from_sin(double sin_latitude) const { return std::sqrt(1.0 - e2_ * sin_latitude * sin_latitude); }

double ellipsoid::v_from_cos(double cos_latitude) const
{
    return std::sqrt(1.0 + e_prime2_ * cos_latitude * cos_latitude);
}

double ellipsoid::gaussian_radius(double latitude) const { return gaussian_radius_from_sin(std::sin(latitude)); }

double ellipsoid::gaussian_radius_from_sin(double sin_latitude) const
{
    // The geometric mean of the meridian and prime vertical radii, sqrt(M * N), in closed form.
    return a_ * std::sqrt(1.0 - e2_) / (1.0 - e2_ * sin_latitude * sin_latitude);
}

double ellipsoid::azimuth_radius(double latitude, double azimuth) const
{
    const double s = std::sin(latitude);
    const double sin_alpha = std::sin(azimuth);
    const double sin2 = sin_alpha * sin_alpha;
    // Euler's formula for a normal section, with 1 - sin2 as the squared cosine. Azimuth 0 gives
    // the meridian radius, pi/2 the prime vertical one.
    return 1.0 / ((1.0 - sin2) / meridian_radius_from_sin(s) + sin2 / prime_vertical_radius_from_sin(s));
}

double ellipsoid::geocentric_radius(double latitude) const
{
    const double s = std::sin(latitude);
    const double c = std::cos(latitude);
    const double k = 1.0 - e2_;
    // Distance from the centre to the surface point at a geodetic latitude: a at the equator, b at
    // the poles.
    return a_ * std::sqrt(c * c + k * k * s * s) / std::sqrt(1.0 - e2_ * s * s);
}

double ellipsoid::height_reduction_factor(double latitude, double height) const
{
    const double r = gaussian_radius(latitude);
    // Scales a length at the height down to the surface: r = 6380000 and height 1000 give about
    // 0.999843. The height must be in the unit of the axes.
    return r / (r + height);
}

double ellipsoid::quarter_meridian() const
{
    // a(1 - e^2)(pi/2)(1 + 3/4 e^2 + 45/64 e^4 + 175/256 e^6 + 11025/16384 e^8).
    const double x = e2_;
    // The series in nested form over the common denominator 16384, so 12288 / 16384 is the 3/4.
    // Terms beyond e^8 are dropped, which suits small eccentricities.
    return a_ * (1.0 - e2_) * 1.5707963267948966 *
           (1.0 + x * (12288.0 + x * (11520.0 + x * (11200.0 + 11025.0 * x))) / 16384.0);
}

// Equals (a + b) / 2, while mean_radius below equals (2a + b) / 3.
double ellipsoid::mean_axis_radius() const { return a_ * (1.0 - f_ / 2.0); }

double ellipsoid::mean_radius() const { return a_ * (1.0 - f_ / 3.0); }

double ellipsoid::authalic_radius() const
{
    // The formula is 0 * infinity at e = 0; the sphere's every mean radius is a.
    if (e_ == 0.0)
        return a_;
    // For the sphere with the same surface area; q tends to 2 as e tends to 0, which leads to a.
    const double q = 1.0 - ((1.0 - e2_) / (2.0 * e_)) * std::log((1.0 - e_) / (1.0 + e_));
    return a_ * std::pow(q / 2.0, 0.5);
}

// The cube root of a * a * b, the radius of the sphere with the same volume.
double ellipsoid::volumetric_radius() const { return a_ * std::pow(1.0 - f_, 0.3333333333333333); }

double ellipsoid::rectifying_radius() const
{
    // A close approximation of the radius whose circle is as long as a full meridian: axes 5 and 4
    // give about 4.514.
    return std::pow((std::pow(a_, 1.5) + std::pow(b_, 1.5)) / 2.0, 0.6666666666666666);
}

} // namespace Vyk::geo2
