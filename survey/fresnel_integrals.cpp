/*
 * Computes both Fresnel integrals together for the absolute value of the argument, with a power
 * series below 1.6 and a fitted expansion in 1/a^2 from there on. The sign is put back at the end,
 * since both functions are odd.
 */
#include "survey/fresnel_integrals.h"

#include <cmath>

namespace {

constexpr double kFresnelPi = 3.141592653589793;

// Power series for small arguments, 11 terms each, Horner in a^4.
void FresnelSeries(double a, double& c, double& s)
{
    const double h = kFresnelPi / 2.0;
    const double a4 = a * a * a * a;
    double sumC = 0.0;
    double sumS = 0.0;
    for (int n = 10; n >= 0; --n) {
        // Held as a double because the product reaches 20!, and the next factor of 21 would
        // overflow a 64-bit integer.
        double factorial2n = 1.0;
        for (int k = 2; k <= 2 * n; ++k)
            factorial2n *= k;
        const double factorial2n1 = factorial2n * (2 * n + 1);
        const double sign = (n % 2 == 0) ? 1.0 : -1.0;
        const double termC = sign * std::pow(h, 2 * n) / (factorial2n * (4 * n + 1));
        const double termS = sign * std::pow(h, 2 * n + 1) / (factorial2n1 * (4 * n + 3));
        sumC = sumC * a4 + termC;
        sumS = sumS * a4 + termS;
    }
    c = a * sumC;
    s = a * a * a * sumS;
}

constexpr double kF[12] = {0.318309844,  9.34636e-08,  -0.09676631,  0.000606222,
                           0.325539361,  0.325206461,  -7.450551455, 32.20380908,
                           -78.8035274,  118.5343352,  -102.4339798, 39.06207702};
constexpr double kG[12] = {0.0,          0.101321519,  -4.07292e-05, -0.152068115,
                           -0.046292605, 1.622793598,  -5.199186089, 7.477942354,
                           -0.695291507, -15.10996796, 22.28401942,  -10.89968491};

void FresnelAsymptotic(double a, double& c, double& s)
{
    // Needs a nonzero argument, which the split at 1.6 guarantees. For a = 2, b is 0.25 and the
    // angle is 2 pi, so c = 0.5 - g and s = 0.5 - f, about 0.4883 and 0.3434.
    const double b = 1.0 / (a * a);
    double f = 0.0;
    double g = 0.0;
    for (int n = 11; n >= 0; --n) {
        f = f * b + kF[n];
        g = g * b + kG[n];
    }
    f /= a;
    g /= a;
    const double angle = kFresnelPi * a * a / 2.0;
    c = 0.5 + f * std::sin(angle) - g * std::cos(angle);
    s = 0.5 - f * std::cos(angle) - g * std::sin(angle);
}

} // namespace

void FresnelIntegrals(double x, double& c, double& s)
{
    const double a = std::fabs(x);
    if (a < 1.6)
        FresnelSeries(a, c, s);
    else
        FresnelAsymptotic(a, c, s);
    if (x < 0.0) {
        c = -c;
        s = -s;
    }
}
