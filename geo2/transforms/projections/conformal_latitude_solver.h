#pragma once
// The geodetic latitude from the hyperbolic sine of its isometric latitude,
// by Newton's method on tan(phi). It replaces the fixed-point latitude
// iteration of the conformal projections' reverse step on their hot path:
// two or three steps without pow or atan instead of five or six with both,
// and it agrees with the fixed point to rounding.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace Vyk::geo2::conformal_latitude_solver {

// sinh_psi = sinh of the isometric latitude, e the first eccentricity.
// Infinite input gives the pole of its sign, NaN gives NaN; never throws.
inline double latitude_from_sinh_isometric(double sinh_psi, double e)
{
    if (std::isnan(sinh_psi))
        return sinh_psi;
    // Beyond this tan(phi) squared would overflow; atan of it is the pole
    // to the double's resolution anyway.
    if (std::fabs(sinh_psi) > 1e150)
        return sinh_psi > 0.0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
    const double one_minus_e2 = 1.0 - e * e;
    // Quadratic convergence: once a step is below this the next error is
    // below the double's resolution.
    const double tolerance = std::sqrt(std::numeric_limits<double>::epsilon()) / 10.0 *
                             std::max(1.0, std::fabs(sinh_psi));
    double tau = sinh_psi / one_minus_e2;
    for (int step = 0; step < 10; ++step)
    {
        const double tau1 = std::sqrt(1.0 + tau * tau);
        // sinh(e atanh(e sin phi)) through expm1, exact near the equator.
        const double grow = std::expm1(e * std::atanh(e * tau / tau1));
        const double sigma = 0.5 * (grow + grow / (grow + 1.0));
        const double sinh_psi_of_tau = std::sqrt(1.0 + sigma * sigma) * tau - sigma * tau1;
        const double dtau = (sinh_psi - sinh_psi_of_tau) * (1.0 + one_minus_e2 * tau * tau) /
                            (one_minus_e2 * tau1 * std::sqrt(1.0 + sinh_psi_of_tau * sinh_psi_of_tau));
        tau += dtau;
        if (!(std::fabs(dtau) >= tolerance))
            break;
    }
    return std::atan(tau);
}

} // namespace Vyk::geo2::conformal_latitude_solver
