/*
 * Converts between latitude and longitude in radians and grid coordinates for the normal and the
 * oblique Mercator. Setup first reduces the parameters to constants, which Forward and Inverse
 * only read, so it has to run after the parameters are set and before the first conversion.
 * Forward ends in FinishForward, while Inverse fetches its coordinates with StartInverse and ends
 * in FinishInverse. The oblique class works along and across a tilted central line and rotates the
 * result by the skew angle.
 */
#include "geodesy_legacy/proj_mercator.h"

#include "geodesy_legacy/geodesy_math.h"

#include <algorithm>
#include <cmath>

// --- ProjMercator ---

ProjMercator::ProjMercator(const CEllipsoid* ellipsoid) : CProjection(ellipsoid), m_e(std::sqrt(ellipsoid->GetE2())) {}

// Run this once per set of parameters: it shifts the false origin and may clear m_lat0, so a
// second run would start from changed values.
void ProjMercator::Setup()
{
    const double a = m_pEllipsoid->GetA();
    if (m_lat0 == 0.0 || m_scaleFactor != 1.0) {
        m_R = a * m_scaleFactor;
    } else {
        // The latitude of origin is the standard parallel.
        const double s = std::sin(m_lat0);
        // k is the radius of the parallel at m_lat0 divided by a, which makes the scale 1 along
        // it. On a sphere at 60 degrees k is 0.5, so m_R becomes a / 2.
        const double k = std::cos(m_lat0) / std::sqrt(1.0 - m_pEllipsoid->GetE2() * s * s);
        m_R = a * m_scaleFactor * k;
        m_lat0 = 0.0;
    }
    // Move the false origin so that the origin maps to the given FE, FN.
    CGeographicPoint origin(m_pEllipsoid);
    origin.Latitude = m_lat0;
    origin.SetLongitude(m_lon0);
    CGridPoint at(this);
    // No correction grid yet: the factory attaches it after Setup.
    Forward(origin, at);
    // at holds the old false value plus the offset of the origin, so this leaves the old value
    // minus that offset. With a false northing of 1000 and an origin landing at 1500 the new value
    // is 500.
    m_falseEasting = 2.0 * m_falseEasting - at.Easting;
    m_falseNorthing = 2.0 * m_falseNorthing - at.Northing;
}

CGridPoint& ProjMercator::Forward(const CGeographicPoint& in, CGridPoint& out) const
{
    const double psi = IsometricLatitude(in.Latitude, m_e);
    return FinishForward(m_R * DeltaLambda(in.Longitude) + m_falseEasting, m_R * psi + m_falseNorthing, in.Height, out);
}

CGeographicPoint& ProjMercator::Inverse(const CGridPoint& in, CGeographicPoint& out) const
{
    double e = 0.0;
    double n = 0.0;
    StartInverse(in, e, n);
    const double lon = (e - m_falseEasting) / m_R + m_lon0;
    const double lat = LatitudeFromIsometric((n - m_falseNorthing) / m_R, m_e);
    return FinishInverse(lat, lon, in.Height, out);
}

double ProjMercator::GetPointScale(const CGeographicPoint& point) const
{
    const double s = std::sin(point.Latitude);
    return (m_R / m_pEllipsoid->GetA()) * std::sqrt(1.0 - m_pEllipsoid->GetE2() * s * s) / std::cos(point.Latitude);
}

std::ostream& ProjMercator::Describe(std::ostream& out) const
{
    CProjection::Describe(out);
    out << "Scale:                " << m_R << "\n";
    return out;
}

// --- ProjOblMercator ---

ProjOblMercator::ProjOblMercator(const CEllipsoid* ellipsoid, std::int32_t variant, double azimuth, double skew)
    : CProjection(ellipsoid), m_variant(variant), m_azimuth(azimuth), m_skew(skew), m_e(std::sqrt(ellipsoid->GetE2()))
{
}

const char* ProjOblMercator::GetName() const
{
    return m_variant == 1 ? "Hotine Oblique Mercator (Variant B)" : "Hotine Oblique Mercator (Variant A)";
}

// sinTerm must be the sine of lat. The result is 1 at the equator and falls to 0 at the north
// pole.
double ProjOblMercator::ConformalT(double lat, double sinTerm, double e) const
{
    return std::tan((kProjHalfPi - lat) / 2.0) / std::pow((1.0 - sinTerm * e) / (1.0 + sinTerm * e), e / 2.0);
}

void ProjOblMercator::Setup()
{
    // At a pole cosC is practically 0 and the division in m_D would blow up.
    if (m_lat0 >= kProjHalfPi)
        m_lat0 = kPoleLimit;
    else if (m_lat0 <= -kProjHalfPi)
        m_lat0 = -kPoleLimit;
    const double e = m_e;
    const double e2 = m_pEllipsoid->GetE2();
    const double a = m_pEllipsoid->GetA();
    const double sinC = std::sin(m_lat0);
    const double cosC = std::cos(m_lat0);
    const double t0 = ConformalT(m_lat0, sinC, e);
    m_B = std::sqrt(1.0 + e2 * cosC * cosC * cosC * cosC / (1.0 - e2));
    m_AoverB = a * m_scaleFactor * std::sqrt(1.0 - e2) / (1.0 - e2 * sinC * sinC);
    m_A = m_AoverB * m_B;
    m_D = m_B * std::sqrt(1.0 - e2) / (std::sqrt(1.0 - e2 * sinC * sinC) * cosC);
    // m_D is 1 at the equator, and max keeps a rounding error below that from making the root NaN.
    // The sign of root follows the hemisphere: on a sphere D is 2 at 60 degrees, so F is 3.732
    // there and 0.268 at -60 degrees.
    double root = std::sqrt(std::max(m_D * m_D, 1.0) - 1.0);
    if (m_lat0 < 0.0)
        root = -root;
    m_F = m_D + root;
    // Chosen so that q in Forward equals m_F at the latitude of origin.
    m_H = std::pow(t0, m_B) * m_F;
    const double gamma0 = std::asin(std::sin(m_azimuth) / m_D);
    m_sinGamma0 = std::sin(gamma0);
    m_cosGamma0 = std::cos(gamma0);
    m_sinGammaC = std::sin(m_skew);
    m_cosGammaC = std::cos(m_skew);
    const double g = (m_F - 1.0 / m_F) / 2.0;
    if (m_D >= 1.0) {
        // asin(G tan gamma0) with G = root: as atan2, because at an azimuth of
        // 90 degrees the sine is 1 and asin of its rounding is 1.4e-8 off
        // (65 mm on the grid).
        m_lonOrigin = m_lon0 - std::atan2(root * std::sin(m_azimuth), m_D * std::fabs(std::cos(m_azimuth))) / m_B;
    } else {
        m_lonOrigin = m_lon0 - std::asin(std::clamp(g * std::tan(gamma0), -1.0, 1.0)) / m_B;
    }
    // Variant B counts distances along the line from the projection centre, so it needs the
    // distance from the natural origin to that centre. The sign follows the hemisphere because
    // Forward subtracts it and Inverse adds it.
    if (m_variant == 1) {
        if (std::fabs(m_azimuth - kProjHalfPi) < 1e-10)
            m_uc = std::fabs(m_azimuth * m_AoverB);
        else
            m_uc = std::fabs(m_AoverB * std::atan2(std::sqrt(std::max(m_D * m_D, 1.0) - 1.0), std::cos(m_azimuth)));
        if (m_lat0 < 0.0)
            m_uc = -m_uc;
    }
    if (m_lonOrigin > kProjPi)
        m_lonOrigin -= 2.0 * kProjPi;
    else if (m_lonOrigin < -kProjPi)
        m_lonOrigin += 2.0 * kProjPi;
}

CGridPoint& ProjOblMercator::Forward(const CGeographicPoint& in, CGridPoint& out) const
{
    // The difference is first brought into one turn: m_B is slightly above 1 on an ellipsoid, so
    // the sine and cosine of m_B * dLon do not repeat after 2 pi.
    double dLon = in.Longitude - m_lonOrigin;
    if (dLon > kProjPi)
        dLon -= 2.0 * kProjPi;
    else if (dLon < -kProjPi)
        dLon += 2.0 * kProjPi;
    double lat = in.Latitude;
    // At the north pole t would be 0 and q a division by zero.
    if (std::fabs(lat) >= kProjHalfPi)
        lat = lat > 0.0 ? kPoleLimit : -kPoleLimit;
    const double t = ConformalT(lat, std::sin(lat), m_e);
    const double q = m_H / std::pow(t, m_B);
    const double s = (q - 1.0 / q) / 2.0;
    const double tt = (q + 1.0 / q) / 2.0;
    const double v = std::sin(m_B * dLon);
    const double u = (s * m_sinGamma0 - v * m_cosGamma0) / tt;
    const double vv = m_AoverB * std::log((1.0 - u) / (1.0 + u)) / 2.0;
    double uu = m_AoverB * std::atan2(s * m_cosGamma0 + v * m_sinGamma0, std::cos(m_B * dLon));
    if (m_variant == 1)
        uu -= m_uc;
    // At a skew of 90 degrees the distance along the line, uu, becomes the easting and the
    // distance across it, vv, the negative northing.
    return FinishForward(vv * m_cosGammaC + uu * m_sinGammaC + m_falseEasting,
                         uu * m_cosGammaC - vv * m_sinGammaC + m_falseNorthing, in.Height, out);
}

CGeographicPoint& ProjOblMercator::Inverse(const CGridPoint& in, CGeographicPoint& out) const
{
    double e = 0.0;
    double n = 0.0;
    StartInverse(in, e, n);
    const double de = e - m_falseEasting;
    const double dn = n - m_falseNorthing;
    // Here u and v are distances and uu and vv are sine terms; Forward uses the names the other
    // way round.
    const double v = de * m_cosGammaC - dn * m_sinGammaC;
    double u = de * m_sinGammaC + dn * m_cosGammaC;
    if (m_variant == 1)
        u += m_uc;
    const double q = std::exp(-v / m_AoverB);
    const double s = (q - 1.0 / q) / 2.0;
    const double t = (q + 1.0 / q) / 2.0;
    const double vv = std::sin(u / m_AoverB);
    const double uu = (vv * m_cosGamma0 + s * m_sinGamma0) / t;
    const double tp = std::pow(m_H / std::sqrt((1.0 + uu) / (1.0 - uu)), 1.0 / m_B);
    const double chi = kProjHalfPi - 2.0 * std::atan(tp);
    const double lat = LatitudeFromConformal(chi, m_e);
    const double lon = m_lonOrigin - std::atan2(s * m_cosGamma0 - vv * m_sinGamma0, std::cos(u / m_AoverB)) / m_B;
    return FinishInverse(lat, lon, in.Height, out);
}

std::ostream& ProjOblMercator::Describe(std::ostream& out) const
{
    CProjection::Describe(out);
    char azimuth[64];
    char skew[64];
    out << "Azimuth central line: " << FormatDmsText(4, m_azimuth, azimuth, sizeof azimuth) << "\n"
        << "Rectified skew angle: " << FormatDmsText(4, m_skew, skew, sizeof skew) << "\n";
    return out;
}
