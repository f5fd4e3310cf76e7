#pragma once
// A reference ellipsoid: the two defining axes and every derived shape
// constant, computed once at construction. Lengths (the axes and every radius
// returned) are in the unit of a (metres for every built-in ellipsoid);
// angles (latitudes phi, azimuths) are in radians. A sphere has b = a and
// f = e = e' = e^2 = e'^2 = 0. Nothing here reports an error: a square root of
// a negative value gives NaN (e.g. from_eccentricity with e^2 > 1). No
// operation allocates.
namespace Vyk::geo2 {

class ellipsoid
{
public:
    // Semi-major axis a and inverse flattening 1/f. An inverse flattening not
    // above 0 (0, negative, NaN) gives the sphere of radius a.
    ellipsoid(double semi_major_axis, double inverse_flattening);
    // From the two axes: 1/f = 1/(1 - b/a) (0 for equal axes), then as the
    // constructor, so b is recomputed; b > a gives the sphere of radius a.
    static ellipsoid from_axes(double semi_major_axis, double semi_minor_axis);
    // From a and e^2: b/a = sqrt(1 - e^2), 1/f = 1/(1 - b/a) (0 when b/a is 1).
    static ellipsoid from_eccentricity(double semi_major_axis, double eccentricity_squared);
    // The placeholder of an unknown ellipsoid: a = b = -1, all else 0.
    static ellipsoid undefined();

    ellipsoid(const ellipsoid&) = default;
    ellipsoid& operator=(const ellipsoid&) = default;
    virtual ~ellipsoid() = default;

    // Both axes within 1e-4 (absolute, in the unit of the axes).
    bool operator==(const ellipsoid& other) const { return axes_within(other, 1.0e-4); }
    // Both axes differ by strictly less than the tolerance.
    bool axes_within(const ellipsoid& other, double tolerance) const;

    double a() const { return a_; }
    double b() const { return b_; }
    double f() const { return f_; }
    double e() const { return e_; }
    double e_prime() const { return e_prime_; }
    double e2() const { return e2_; }
    double e_prime2() const { return e_prime2_; }
    // 1/f, 0 for a sphere.
    double inverse_flattening() const { return f_ == 0.0 ? 0.0 : 1.0 / f_; }

    // a(1 - 1/(1/f)); a when 1/f is 0.
    static double semi_minor_axis(double semi_major_axis, double inverse_flattening);
    // a/(a - b); 0 for equal axes.
    static double inverse_flattening(double semi_major_axis, double semi_minor_axis);
    // (a - b)/a; 0 for equal axes.
    static double flattening(double semi_major_axis, double semi_minor_axis);
    // e^2 = 2f - f^2 from 1/f, or its square root e; 0 for 1/f = 0 (a sphere).
    static double eccentricity(double inverse_flattening, bool squared);
    // e'^2 = e^2/(1 - e^2) from 1/f, or its square root e'; 0 for 1/f = 0.
    static double second_eccentricity(double inverse_flattening, bool squared);

    // Radii of curvature at geodetic latitude phi; the _from_sin forms take
    // sin phi, the _from_cos form cos phi. W = sqrt(1 - e^2 sin^2 phi),
    // V = sqrt(1 + e'^2 cos^2 phi).
    // M = a(1 - e^2)/W^3, in the meridian.
    double meridian_radius(double latitude) const;
    double meridian_radius_from_sin(double sin_latitude) const;
    // N = a/W, in the prime vertical.
    double prime_vertical_radius(double latitude) const;
    double prime_vertical_radius_from_sin(double sin_latitude) const;
    // N cos phi, the radius of the parallel.
    double parallel_radius(double latitude) const;
    double parallel_radius_from_sin(double sin_latitude) const;
    // N/M = (1 - e^2 sin^2 phi)/(1 - e^2), a ratio.
    double n_over_m(double latitude) const;
    double n_over_m_from_sin(double sin_latitude) const;
    double w_from_sin(double sin_latitude) const;
    double v_from_cos(double cos_latitude) const;
    // sqrt(M N) = a sqrt(1 - e^2)/(1 - e^2 sin^2 phi).
    double gaussian_radius(double latitude) const;
    double gaussian_radius_from_sin(double sin_latitude) const;
    // 1/(cos^2 alpha/M + sin^2 alpha/N), the normal section in azimuth alpha.
    double azimuth_radius(double latitude, double azimuth) const;
    // Distance from the centre to the surface point of geodetic latitude phi.
    double geocentric_radius(double latitude) const;
    // R/(R + h), R the Gaussian radius at phi; h in the unit of a.
    double height_reduction_factor(double latitude, double height) const;

    // Length of the meridian quadrant (series in e^2 to the e^8 term).
    double quarter_meridian() const;
    // a(1 - f/2), the mean of the two semi-axes.
    double mean_axis_radius() const;
    // a(1 - f/3) = (2a + b)/3.
    double mean_radius() const;
    // Radius of the sphere of equal surface; a for a sphere.
    double authalic_radius() const;
    // Radius of the sphere of equal volume, a(1 - f)^(1/3).
    double volumetric_radius() const;
    // ((a^1.5 + b^1.5)/2)^(2/3).
    double rectifying_radius() const;

private:
    struct undefined_tag {};
    explicit ellipsoid(undefined_tag) : a_(-1.0), b_(-1.0) {}

    double a_;
    double b_;
    double f_ = 0.0;
    double e_ = 0.0;
    double e_prime_ = 0.0;
    double e2_ = 0.0;
    double e_prime2_ = 0.0;
};

} // namespace Vyk::geo2
