#include "geodesy_legacy/geodesy_math.h"

#include "geo2/items/dms_angle.h"
#include "geo2/operations/geodesic.h"
#include "geo2/transforms/projections/conformal_latitude_solver.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kMathPi = std::numbers::pi;
constexpr int kMathSeriesTerms = 20;
constexpr int kGeodesicPasses = 25;
constexpr int kLatitudePasses = 50;
// A pass's longitude step below this part of the arc leaves the azimuths and
// the distance of that pass right to far below a micrometre.
constexpr double kShortLineRatio = 1.0e-12;

double WrapTwoPi(double angle)
{
    NormalizeAngle2Pi(angle);
    return angle;
}

// tan beta = (b/a) tan phi, from the sine and cosine so that it stays exact up
// to the pole.
double ReducedLatitude(const CEllipsoid& ellipsoid, double phi)
{
    return std::atan2(ellipsoid.GetB() * std::sin(phi), ellipsoid.GetA() * std::cos(phi));
}

// The latitude of a reduced latitude, with its sign.
double GeodeticLatitude(const CEllipsoid& ellipsoid, double beta)
{
    return std::atan2(ellipsoid.GetA() * std::sin(beta), ellipsoid.GetB() * std::cos(beta));
}

// asin(sin beta / cos alpha0), the arc from the node, from its tangent
// tan beta / |cos alpha| instead: next to a pole the quotient is 1 to the
// last bit and asin turns that into millimetres.
double NodeArc(double sinBeta, double cosBeta, double azimuth)
{
    return std::atan2(sinBeta, std::fabs(std::cos(azimuth)) * cosBeta);
}

} // namespace

double SemiMinorAxis(double a, double invFlattening)
{
    return invFlattening == 0.0 ? a : a * (1.0 - 1.0 / invFlattening);
}

double InverseFlattening(double a, double b)
{
    return a == b ? 0.0 : a / (a - b);
}

double Flattening(double a, double b)
{
    return a == b ? 0.0 : (a - b) / a;
}

double FirstEccentricity(double invFlattening, bool squared)
{
    const double f = invFlattening == 0.0 ? 1.0 : 1.0 / invFlattening;
    const double e2 = (2.0 - f) * f;
    return squared ? e2 : std::sqrt(e2);
}

double SecondEccentricity(double invFlattening, bool squared)
{
    const double e2 = FirstEccentricity(invFlattening, true);
    const double ep2 = e2 / (1.0 - e2);
    return squared ? ep2 : std::sqrt(ep2);
}

std::int32_t UtmZoneFromCentralMeridian(double centralMeridian)
{
    // NaN fails every comparison below and would reach the conversion.
    if (!std::isfinite(centralMeridian) || centralMeridian < -180.0 || centralMeridian > 360.0)
        return -999;
    if (std::fabs(std::trunc(centralMeridian) - centralMeridian) > 0.001 ||
        std::fabs(std::fmod(centralMeridian - 3.0, 6.0)) > 0.001)
        return -999;
    return static_cast<std::int32_t>((centralMeridian + 177.0) / 6.0 + 1.0);
}

double CentralMeridianFromUtmZone(std::int32_t zone)
{
    return zone <= 0 || zone > 60 ? -999.0 : (zone - 1) * 6.0 - 177.0;
}

double PackedDmsToDegrees(double packed)
{
    return Vyk::geo2::dms_to_degrees(packed);
}

void NormalizeAngle2Pi(double& angle)
{
    if (angle < 0.0)
        angle += kGeoTwoPi;
    if (angle >= kGeoTwoPi)
        angle -= kGeoTwoPi;
}

void NormalizeAnglePi(double& angle)
{
    if (angle <= -kMathPi)
        angle += kGeoTwoPi;
    if (angle > kMathPi)
        angle -= kGeoTwoPi;
}

void SphericalDirect(double lat1, double lon1, double az1, double sigma, double& lat2, double& lon2,
                     double& reverseAzimuth)
{
    // No stop at a pole: due north or south the triangle below carries the
    // line over it onto the opposite meridian (x turns negative).
    const double sinLat1 = std::sin(lat1);
    const double cosLat1 = std::cos(lat1);
    const double sinSigma = std::sin(sigma);
    const double cosSigma = std::cos(sigma);
    const double cosAz1 = std::cos(az1);
    const double y = std::sin(az1) * sinSigma;
    const double x = cosLat1 * cosSigma - sinLat1 * sinSigma * cosAz1;
    const double dLon = std::atan2(y, x);
    const double sinLat2 = sinSigma * cosLat1 * cosAz1 + cosSigma * sinLat1;
    // cos lat2 from the same triangle: asin(sin lat2) loses digits near a pole.
    const double cosLat2 = std::hypot(x, y);
    lat2 = std::atan2(sinLat2, cosLat2);
    lon2 = lon1 + dLon;
    reverseAzimuth =
        WrapTwoPi(std::atan2(-cosLat1 * std::sin(dLon), cosLat2 * sinLat1 - std::cos(dLon) * sinLat2 * cosLat1));
}

void SphericalInverse(double lat1, double lon1, double lat2, double lon2, double& arc, double& az1, double& az2)
{
    const double dLon = lon2 - lon1;
    const double dLat = lat2 - lat1;
    if (dLon == 0.0) {
        arc = std::fabs(dLat);
        az1 = dLat >= 0.0 ? 0.0 : kMathPi;
        az2 = dLat <= 0.0 ? 0.0 : kMathPi;
        return;
    }
    const double sinLat1 = std::sin(lat1);
    const double cosLat1 = std::cos(lat1);
    const double sinLat2 = std::sin(lat2);
    const double cosLat2 = std::cos(lat2);
    const double sinDLon = std::sin(dLon);
    const double halfLon = std::sin(dLon / 2.0);
    // cos lat1 sin lat2 - sin lat1 cos lat2 cos dLon and its mirror, as
    // sin(lat2 - lat1) (exact for one latitude) plus the part of the
    // longitude: points a hair apart keep their direction.
    const double sinDLat = cosLat1 * sinLat2 - sinLat1 * cosLat2;
    const double versine = 2.0 * halfLon * halfLon;
    az1 = WrapTwoPi(std::atan2(sinDLon * cosLat2, sinDLat + sinLat1 * cosLat2 * versine));
    az2 = WrapTwoPi(std::atan2(-cosLat1 * sinDLon, -sinDLat + cosLat1 * sinLat2 * versine));
    // sin^2 and cos^2 of half the arc, the second from the antipode of point
    // 2: asin of the first alone loses half the digits of an arc near pi.
    const double halfLat = std::sin(dLat / 2.0);
    const double halfSum = std::sin((lat1 + lat2) / 2.0);
    const double halfLonComplement = std::cos(dLon / 2.0);
    const double h = halfLat * halfLat + cosLat1 * cosLat2 * halfLon * halfLon;
    const double complement = halfSum * halfSum + cosLat1 * cosLat2 * halfLonComplement * halfLonComplement;
    arc = 2.0 * std::atan2(std::sqrt(h), std::sqrt(complement));
}

double GeodesicSeries(int kind, double ep2, double aOverB, double cosAlpha0, double sigma1, double sigma2,
                      double tolerance)
{
    return GeodesicSeriesOfArcs(kind, ep2, aOverB, cosAlpha0, {sigma1, std::sin(sigma1), std::cos(sigma1)},
                                {sigma2, std::sin(sigma2), std::cos(sigma2)}, tolerance);
}

double GeodesicSeriesOfArcs(int kind, double ep2, double aOverB, double cosAlpha0, const SeriesArc& first,
                            const SeriesArc& second, double tolerance)
{
    if (kind != 0 && kind != 1)
        return 0.0;
    const double q = cosAlpha0 * cosAlpha0;
    const double i0 = second.value - first.value;
    const double sin1 = first.sin;
    const double sin2 = second.sin;
    const double cos1 = first.cos;
    const double cos2 = second.cos;
    const double sin1Squared = sin1 * sin1;
    const double sin2Squared = sin2 * sin2;
    // Carried from term to term: sin^(2n-1) at both ends, (e'^2)^n, q^n, C(1/2, n), k_n.
    double power1 = sin1;
    double power2 = sin2;
    double ep2Power = 1.0;
    double qPower = 1.0;
    double binomial = 0.5;
    double k = 1.0 - aOverB;
    double previous = i0;
    double value = kind == 0 ? i0 : k * i0;
    for (int n = 1; n <= kMathSeriesTerms; ++n) {
        const double integral = ((2 * n - 1) * previous - cos2 * power2 + cos1 * power1) / (2 * n);
        ep2Power *= ep2;
        qPower *= q;
        double term;
        if (kind == 0) {
            term = binomial * ep2Power * qPower * integral;
        } else {
            k += binomial * ep2Power;
            term = qPower * integral * k;
        }
        value += term;
        if (!(std::fabs(term) > tolerance))
            break;
        binomial *= (0.5 - n) / (n + 1);
        power1 *= sin1Squared;
        power2 *= sin2Squared;
        previous = integral;
    }
    return value;
}

bool GeodesicDirect(const CEllipsoid& ellipsoid, double lat1, double lon1, double az1, double s, double tolerance,
                    double& lat2, double& lon2, double& reverseAzimuth)
{
    if (!std::isfinite(lat1) || !std::isfinite(lon1) || !std::isfinite(az1) || !std::isfinite(s))
        return false;
    // Whole turns of the start longitude and azimuth change nothing.
    lon1 = std::remainder(lon1, kGeoTwoPi);
    az1 = std::remainder(az1, kGeoTwoPi);
    const double a = ellipsoid.GetA();
    const double b = ellipsoid.GetB();
    const double ep2 = ellipsoid.GetEp2();
    const double beta1 = ReducedLatitude(ellipsoid, lat1);
    const double sinAlpha0 = std::cos(beta1) * std::sin(az1);
    const double cosAlpha0 = std::sqrt(1.0 - sinAlpha0 * sinAlpha0);
    // Along the equator the series do not depend on sigma1.
    const double sigma1 = std::fabs(cosAlpha0) > kSmallAngle ? NodeArc(std::sin(beta1), std::cos(beta1), az1) : lon1;
    NormalizeAngle2Pi(az1);
    double target = s / b;
    if (az1 > kMathPi / 2.0 && az1 < 3.0 * kMathPi / 2.0)
        target = -target;
    double sigma2 = sigma1 + target;
    // The sine and cosine of sigma1 once; those of sigma2 once per pass.
    const SeriesArc first{sigma1, std::sin(sigma1), std::cos(sigma1)};
    SeriesArc second{sigma2, std::sin(sigma2), std::cos(sigma2)};
    for (int pass = 0; pass < kGeodesicPasses; ++pass) {
        const double u = GeodesicSeriesOfArcs(0, ep2, a / b, cosAlpha0, first, second, tolerance) - target;
        sigma2 -= u;
        second = {sigma2, std::sin(sigma2), std::cos(sigma2)};
        if (std::fabs(u) <= tolerance)
            break;
    }
    double beta2 = 0.0;
    SphericalDirect(beta1, lon1, az1, std::fabs(sigma2 - sigma1), beta2, lon2, reverseAzimuth);
    lat2 = GeodeticLatitude(ellipsoid, beta2);
    lon2 -= std::fabs(GeodesicSeriesOfArcs(1, ep2, a / b, cosAlpha0, first, second, tolerance)) * sinAlpha0 * b / a;
    // At once, however many turns a long line made.
    lon2 = std::remainder(lon2, kGeoTwoPi);
    return true;
}

void GeodesicInverse(const CEllipsoid& ellipsoid, double lat1, double lon1, double lat2, double lon2, double tolerance,
                     double& s, double& az1, double& az2)
{
    const double a = ellipsoid.GetA();
    const double b = ellipsoid.GetB();
    const double ep2 = ellipsoid.GetEp2();
    const double beta1 = ReducedLatitude(ellipsoid, lat1);
    const double beta2 = ReducedLatitude(ellipsoid, lat2);
    const double cosBeta1 = std::cos(beta1);
    const double sinBeta1 = std::sin(beta1);
    // The iteration runs on the longitude difference, not on the second
    // longitude: points a hair apart keep all the digits of their difference.
    const double lambda12 = lon2 - lon1;
    double omega12 = lambda12;
    double sigma1 = lon1;
    double sigma2 = lon1;
    double cosAlpha0 = 1.0;
    bool settled = false;
    double lastStep = 0.0;
    for (int pass = 0; pass < kGeodesicPasses && !settled; ++pass) {
        double arc = 0.0;
        SphericalInverse(beta1, 0.0, beta2, omega12, arc, az1, az2);
        const double sinAlpha0 = std::sin(az1) * cosBeta1;
        cosAlpha0 = std::sqrt(1.0 - sinAlpha0 * sinAlpha0);
        if (std::fabs(cosAlpha0) > kSmallAngle)
            sigma1 = NodeArc(sinBeta1, cosBeta1, az1);
        double azimuth = az1;
        NormalizeAngle2Pi(azimuth);
        sigma2 = azimuth > kMathPi / 2.0 && azimuth < 3.0 * kMathPi / 2.0 ? sigma1 - arc : sigma1 + arc;
        const double correction = GeodesicSeries(1, ep2, a / b, cosAlpha0, sigma1, sigma2, tolerance);
        const double r = omega12 - lambda12 - std::fabs(correction) * sinAlpha0 * b / a;
        omega12 -= r;
        // The azimuths and the arc are those of the pass before this step,
        // so a short line goes on until the step is small beside the line
        // itself, or until it is rounding and stops shrinking.
        const double step = std::fabs(r);
        settled = step <= tolerance && (step <= kShortLineRatio * arc || (pass > 0 && step >= 0.5 * lastStep));
        lastStep = step;
    }
    if (!settled) {
        // Nearly antipodal points and long equatorial lines: the longitude
        // iteration does not settle and its last pass is not the shortest
        // line. Newton's method on the direct problem finds it.
        const Vyk::geo2::ellipsoid shape = Vyk::geo2::ellipsoid::from_axes(a, b);
        const Vyk::geo2::point3 first{lon1, lat1, 0.0};
        const Vyk::geo2::point3 second{lon2, lat2, 0.0};
        const Vyk::geo2::distance_and_azimuth line = Vyk::geo2::geodesic_inverse_on_ellipsoid(shape, first, second);
        s = line.distance;
        az1 = line.azimuth;
        az2 = Vyk::geo2::geodesic_inverse_on_ellipsoid(shape, second, first).azimuth;
        return;
    }
    s = std::fabs(GeodesicSeries(0, ep2, a / b, cosAlpha0, sigma1, sigma2, tolerance)) * b;
    NormalizeAngle2Pi(az1);
    NormalizeAngle2Pi(az2);
}

double IsometricLatitudeSphere(double chi)
{
    return std::fabs(chi) < kSmallAngle ? chi : std::log(std::tan(chi / 2.0 + kMathPi / 4.0));
}

double LatitudeFromIsometricSphere(double x)
{
    return std::fabs(x) < kSmallAngle ? x : 2.0 * std::atan(std::exp(x)) - kMathPi / 2.0;
}

double IsometricLatitude(double phi, double e)
{
    if (std::fabs(phi) < kSmallAngle)
        return phi;
    const double s = e * std::sin(phi);
    return std::log(std::tan(phi / 2.0 + kMathPi / 4.0)) + (e / 2.0) * std::log((1.0 - s) / (1.0 + s));
}

double LatitudeFromIsometric(double psi, double e)
{
    if (std::fabs(psi) < kSmallAngle)
        return psi;
    // Newton's method on tan phi: two or three steps to rounding, where the
    // fixed-point iteration took five or six with pow and atan each.
    return Vyk::geo2::conformal_latitude_solver::latitude_from_sinh_isometric(std::sinh(psi), e);
}

double ConformalLatitude(double phi, double e)
{
    if (std::fabs(phi) < kSmallAngle)
        return phi;
    const double s = e * std::sin(phi);
    return 2.0 * std::atan(std::tan(phi / 2.0 + kMathPi / 4.0) * std::pow((1.0 - s) / (1.0 + s), e / 2.0)) -
           kMathPi / 2.0;
}

double LatitudeFromConformal(double chi, double e)
{
    if (std::fabs(chi) < kSmallAngle)
        return chi;
    // sinh of the isometric latitude is tan chi.
    return Vyk::geo2::conformal_latitude_solver::latitude_from_sinh_isometric(std::tan(chi), e);
}

double AuthalicQ(double phi, double e)
{
    const double s = std::sin(phi);
    const double e2 = e * e;
    // A sphere: the limit of the logarithm term, 2 s, so q = 2 sin phi.
    const double logTerm = e == 0.0 ? -s : (1.0 / (2.0 * e)) * std::log((1.0 - e * s) / (1.0 + e * s));
    return (1.0 - e2) * (s / (1.0 - e2 * s * s) - logTerm);
}

double AuthalicLatitude(double phi, double e, int kind)
{
    if (std::fabs(phi) < kSmallAngle)
        return phi;
    if (kind < 6)
        return std::asin(AuthalicQ(phi, e) / AuthalicQ(kMathPi / 2.0, e));
    const double e2 = e * e;
    const double e4 = e2 * e2;
    const double e6 = e4 * e2;
    return phi - (e2 / 3.0 + 31.0 * e4 / 180.0 + 59.0 * e6 / 560.0) * std::sin(2.0 * phi) +
           (17.0 * e4 / 360.0 + 61.0 * e6 / 1260.0) * std::sin(4.0 * phi) -
           (383.0 * e6 / 45360.0) * std::sin(6.0 * phi);
}

double LatitudeFromAuthalic(double beta, double e, int kind)
{
    if (std::fabs(beta) < kSmallAngle)
        return beta;
    const double e2 = e * e;
    if (kind >= 6) {
        const double e4 = e2 * e2;
        const double e6 = e4 * e2;
        return beta + (e2 / 3.0 + 31.0 * e4 / 180.0 + 517.0 * e6 / 5040.0) * std::sin(2.0 * beta) +
               (23.0 * e4 / 360.0 + 251.0 * e6 / 3780.0) * std::sin(4.0 * beta) +
               (761.0 * e6 / 45360.0) * std::sin(6.0 * beta);
    }
    const double q = AuthalicQ(kMathPi / 2.0, e) * std::sin(beta);
    double phi = std::asin(q / 2.0);
    if (e == 0.0)
        return phi;
    for (int pass = 0; pass < kLatitudePasses; ++pass) {
        const double s = std::sin(phi);
        const double w = 1.0 - e2 * s * s;
        const double step = w * w / (2.0 * std::cos(phi)) *
                            (q / (1.0 - e2) - s / w + (1.0 / (2.0 * e)) * std::log((1.0 - e * s) / (1.0 + e * s)));
        phi += step;
        if (std::fabs(step) < kAngularTolerance)
            break;
    }
    return phi;
}

double PolarT(double phi, double e)
{
    const double s = e * std::sin(std::fabs(phi));
    return std::tan(kMathPi / 4.0 - std::fabs(phi) / 2.0) * std::pow((1.0 + s) / (1.0 - s), e / 2.0);
}

CConformalSphere::CConformalSphere(const CEllipsoid* ellipsoid, double lat0, double lon0) : m_pEllipsoid(ellipsoid)
{
    const double s = std::sin(lat0);
    const double c = std::cos(lat0);
    m_radius = std::sqrt(ellipsoid->Rho(s) * ellipsoid->Nu(s));
    m_n = std::sqrt(1.0 + ellipsoid->GetEp2() * c * c * c * c);
    const double chi0 = std::asin(s / m_n);
    const double sphere = std::fabs(chi0) < kPoleLimit ? IsometricLatitudeSphere(chi0) : chi0;
    const double e = std::sqrt(ellipsoid->GetE2());
    const double isometric = std::fabs(lat0) < kPoleLimit ? IsometricLatitude(lat0, e) : lat0;
    m_k = sphere - m_n * isometric;
    m_longitudeOffset = lon0 - m_n * lon0;
}

double CConformalSphere::Nu(double phi) const
{
    return m_pEllipsoid->Nu(std::sin(phi));
}

void CConformalSphere::Forward(double phi, double dLon, double& chi, double& lambda) const
{
    const double e = std::sqrt(m_pEllipsoid->GetE2());
    chi = std::fabs(phi) < kPoleLimit ? LatitudeFromIsometricSphere(m_n * IsometricLatitude(phi, e) + m_k) : phi;
    lambda = m_n * dLon;
}

void CConformalSphere::Inverse(double chi, double lambda, double& phi, double& dLon) const
{
    const double e = std::sqrt(m_pEllipsoid->GetE2());
    phi = std::fabs(chi) < kPoleLimit ? LatitudeFromIsometric((IsometricLatitudeSphere(chi) - m_k) / m_n, e) : chi;
    dLon = lambda / m_n;
}

sComplex& ComplexAdd(sComplex& result, const sComplex& x, const sComplex& y)
{
    result = {x.re + y.re, x.im + y.im};
    return result;
}

sComplex& ComplexSub(sComplex& result, const sComplex& x, const sComplex& y)
{
    result = {x.re - y.re, x.im - y.im};
    return result;
}

sComplex& ComplexMul(sComplex& result, const sComplex& x, const sComplex& y)
{
    result = {x.re * y.re - x.im * y.im, x.im * y.re + x.re * y.im};
    return result;
}

sComplex& ComplexDiv(sComplex& result, const sComplex& x, const sComplex& y)
{
    const double norm = y.re * y.re + y.im * y.im;
    result = {(x.re * y.re + x.im * y.im) / norm, (x.im * y.re - x.re * y.im) / norm};
    return result;
}

sComplex& ComplexScale(sComplex& result, const sComplex& x, double factor)
{
    result = {x.re * factor, x.im * factor};
    return result;
}

double DotProduct(int n, const double* x, const double* y)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += x[i] * y[i];
    return sum;
}

void TransformCovariance(int n, const double* a, const double* q, double* b)
{
    if (n < 1 || n > kMaxCovarianceOrder)
        return;
    auto packed = [q](int i, int j) { return i >= j ? q[i * (i + 1) / 2 + j] : q[j * (j + 1) / 2 + i]; };
    double row[kMaxCovarianceOrder];
    for (int i = 0; i < n; ++i) {
        // row = (A Q) of row i.
        for (int k = 0; k < n; ++k) {
            double sum = 0.0;
            for (int j = 0; j < n; ++j)
                sum += a[i * n + j] * packed(j, k);
            row[k] = sum;
        }
        for (int l = 0; l <= i; ++l) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum += row[k] * a[l * n + k];
            b[i * (i + 1) / 2 + l] = sum;
        }
    }
}

double InterpolateBilinear(double z00, double z10, double z01, double z11, double d1, double size1, double d2,
                           double size2)
{
    if (!(size1 > 0.0) || !(size2 > 0.0))
        return kGeoMarker;
    const double u = d1 / size1;
    const double v = d2 / size2;
    return z00 + (z10 - z00) * u + (z01 - z00) * v + (z00 - z10 - z01 + z11) * u * v;
}
