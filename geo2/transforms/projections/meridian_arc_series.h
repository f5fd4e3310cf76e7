#pragma once
// The meridian arc series cut after the e^6 terms, and its inverse (the
// footpoint latitude) to the same order, with the coefficients kept so that
// a projection computes them once per ellipsoid and not per point. The sums
// of sines are taken in cos 2x (one sincos per evaluation). They agree with
// meridian_arc and footpoint_latitude of order 6 to rounding. Pure
// arithmetic: nothing here fails or allocates.
#include <cmath>

namespace Vyk::geo2 {

struct meridian_arc_series
{
    // M(phi) / a = c0 phi + c2 sin 2phi + c4 sin 4phi + c6 sin 6phi.
    double c0 = 0.0;
    double c2 = 0.0;
    double c4 = 0.0;
    double c6 = 0.0;

    static meridian_arc_series from_e2(double e2)
    {
        const double e4 = e2 * e2;
        const double e6 = e4 * e2;
        return {1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0,
                -(3.0 * e2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0), 15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0,
                -35.0 * e6 / 3072.0};
    }

    // M(phi) / a.
    double reduced(double phi) const
    {
        const double s = std::sin(2.0 * phi);
        const double c = std::cos(2.0 * phi);
        return c0 * phi + s * (c2 - c6 + c * (2.0 * c4 + 4.0 * c6 * c));
    }

    // M(phi) / a and its derivative c0 + 2 c2 cos 2phi + 4 c4 cos 4phi + 6 c6 cos 6phi.
    void reduced_with_derivative(double phi, double& arc, double& derivative) const
    {
        const double s = std::sin(2.0 * phi);
        const double c = std::cos(2.0 * phi);
        arc = c0 * phi + s * (c2 - c6 + c * (2.0 * c4 + 4.0 * c6 * c));
        derivative = c0 - 4.0 * c4 + c * (2.0 * c2 - 18.0 * c6 + c * (8.0 * c4 + 24.0 * c6 * c));
    }
};

struct footpoint_series
{
    // mu = (M / a) / d0; phi = mu + d2 sin 2mu + d4 sin 4mu + d6 sin 6mu.
    double d0 = 1.0;
    double d2 = 0.0;
    double d4 = 0.0;
    double d6 = 0.0;

    static footpoint_series from_e2(double e2)
    {
        const double e4 = e2 * e2;
        const double e6 = e4 * e2;
        return {1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0,
                3.0 * e2 / 8.0 + 3.0 * e4 / 16.0 + 213.0 * e6 / 2048.0, 21.0 * e4 / 256.0 + 21.0 * e6 / 256.0,
                151.0 * e6 / 6144.0};
    }

    // The latitude whose arc from the equator is reduced_arc times a.
    double latitude(double reduced_arc) const
    {
        const double mu = reduced_arc / d0;
        const double s = std::sin(2.0 * mu);
        const double c = std::cos(2.0 * mu);
        return mu + s * (d2 - d6 + c * (2.0 * d4 + 4.0 * d6 * c));
    }
};

} // namespace Vyk::geo2
