/*
 * Converts geographic coordinates to plane ones and back for three related projections, with x
 * running along the central meridian and y across it, both unscaled metres. A Forward passes
 * latitude and longitude difference to its class's SeriesForward, subtracts the origin's meridian
 * distance m_M0, then applies scale factor and false origin; an Inverse undoes these steps in
 * reverse order. The classes share m_c and m_variant but fill them differently, and the series
 * methods are not virtual, so a class must call its own pair. Setup has to follow the setting of
 * the origin and precede conversions, since it derives m_M0.
 */
#include "geodesy_legacy/proj_tm.h"

#include "geo2/operations/latitude_functions.h"
#include "geodesy_legacy/geodesy_math.h"

#include <cmath>

namespace {

// In radians, about 0.1 mm on a sphere of radius 6371 km. The forward treats latitudes up to this
// size as the equator, where the cotangent has no finite value, and the latitude iteration stops
// on steps smaller than it.
constexpr double kPolyconicTolerance = 1.5696105811844188e-11;
// Caps both the latitude iteration and the two-dimensional solver, so input that does not converge
// still ends.
constexpr int kPolyconicSteps = 50;
// Where the iteration's answer misses the forward by more (metres), the
// inverse solves the forward itself.
constexpr double kPolyconicResidual = 1e-6;

} // namespace

// Mirrors a longitude difference at the meridian 90 degrees away and keeps its sign: 100 degrees
// becomes 80, and -100 becomes -80. For values of less than 180 degrees it is its own inverse, so
// 80 gives 100 again.
double FoldLongitude(double x)
{
    return x >= 0.0 ? kProjPi - x : -kProjPi - x;
}

// --- ProjTM ---

ProjTM::ProjTM(const CEllipsoid* ellipsoid, std::int32_t variant)
    : CProjection(ellipsoid), m_variant(variant), m_e(std::sqrt(ellipsoid->GetE2()))
{
    const double a = ellipsoid->GetA();
    // Despite its name, n is the flattening 1 - b/a, not the third flattening, and the
    // coefficients below are expansions in it up to the third power. Putting the third flattening
    // in here would shift all the coordinates.
    const double n = 1.0 - std::sqrt(1.0 - ellipsoid->GetE2());
    const double n2 = n * n;
    const double n3 = n2 * n;
    // m_c[0] to m_c[3] carry the factor a and give metres. m_c[4] to m_c[6] are pure numbers,
    // because SeriesInverse applies them after it has divided by m_c[0].
    m_c[0] = a * (1.0 - n / 2.0 + n2 / 16.0 + n3 / 32.0);
    m_c[1] = a * (n / 4.0 - n2 / 6.0 - 11.0 * n3 / 384.0);
    m_c[2] = a * (13.0 * n2 / 192.0 - 79.0 * n3 / 1920.0);
    m_c[3] = a * 61.0 * n3 / 1920.0;
    m_c[4] = n / 4.0 - n2 / 24.0 - 43.0 * n3 / 768.0;
    m_c[5] = n2 / 192.0 + 13.0 * n3 / 960.0;
    m_c[6] = 17.0 * n3 / 3840.0;
    m_c[7] = 0.0;
    // The library series takes the third flattening, obtained from the flattening as f / (2 - f):
    // 1/298.257 gives about 0.0016792.
    const double f = n;
    m_latitudeSeries = Vyk::geo2::conformal_to_geodetic_series(f / (2.0 - f));
}

const char* ProjTM::GetName() const
{
    switch (m_variant) {
    case 1: return "Universal Transverse Mercator (North Hemisphere)";
    case 2: return "Universal Transverse Mercator (South Hemisphere)";
    case 3: return "Transverse Mercator (North Orientated)";
    case 4: return "Transverse Mercator (South Orientated)";
    default: return "Transverse Mercator";
    }
}

// The zone follows from the central meridian alone, converted from radians to degrees; the
// hemisphere is carried by m_variant.
std::int32_t ProjTM::GetZone() const
{
    return UtmZoneFromCentralMeridian(m_lon0 * kProjDegPerRad);
}

void ProjTM::Setup()
{
    // The false origin is negated in place because Forward and Inverse flip the signs of the whole
    // coordinate for this variant. A second run of Setup would negate it again, so run it once for
    // each setting of the false origin.
    if (m_variant == 4) {
        m_falseEasting = -m_falseEasting;
        m_falseNorthing = -m_falseNorthing;
    }
    m_M0 = 0.0;
    if (m_lat0 != 0.0) {
        double y = 0.0;
        // On the central meridian eta is zero, so the series x is the plain meridian distance of
        // the origin and y comes out as zero. It is stored unscaled, and Forward subtracts it
        // before applying the scale factor.
        SeriesForward(m_lat0, 0.0, m_M0, y);
    }
}

double ProjTM::FoldLatitude(double x) const
{
    if (std::fabs(x) > kPoleLimit)
        return x;
    // Chooses the pole over which the meridian arc is continued. An angle of 80 degrees becomes
    // 100; one of -10 becomes 190 for variants 1 and 3, but -170 for the others. The derived
    // classes set m_variant in their Setup to steer this choice.
    if (x >= 0.0 || m_variant == 1 || m_variant == 3)
        return kProjPi - x;
    return -kProjPi - x;
}

// Maps the conformal latitude to the sphere's transverse coordinates xi and eta, then lets Krueger
// add the ellipsoidal terms. The fold on xi must come after the arctangent, which cannot return
// more than 90 degrees. On a sphere, latitude 60 and difference 100 fold to 80 degrees, giving xi
// = atan(1.732 / 0.1736), about 84.3, and folded about 95.7.
void ProjTM::SeriesForward(double lat, double dLon, double& x, double& y) const
{
    const bool folded = std::fabs(dLon) > kProjHalfPi;
    if (folded)
        dLon = FoldLongitude(dLon);
    const double chi = ConformalLatitude(lat, m_e);
    const double sinL = std::sin(dLon);
    const double cosL = std::cos(dLon);
    double xi = std::atan(std::tan(chi) / cosL);
    const double t = std::cos(chi) * sinL;
    // This is atanh(t). It grows without bound as t nears 1, that is, at the equator 90 degrees
    // from the central meridian.
    const double eta = 0.5 * std::log((1.0 + t) / (1.0 - t));
    if (folded)
        xi = FoldLatitude(xi);
    Krueger(xi, eta, x, y);
}

// Works on tangents rather than angles, which keeps precision close to the poles, where the angle
// hardly changes. With zero eccentricity sig is 0 and tau is returned unchanged.
double ProjTM::ConformalTangent(double tau) const
{
    const double tau1 = std::hypot(1.0, tau);
    const double sig = std::sinh(m_e * std::atanh(m_e * tau / tau1));
    return std::hypot(1.0, sig) * tau - sig * tau1;
}

double ProjTM::TangentFromConformal(double tauPrime) const
{
    // Newton's method on tan phi; the step in latitude, dtau / (1 + tau^2),
    // ends it at the tolerance of the iterative latitudes (at most 50 steps).
    const double e2m = 1.0 - m_e * m_e;
    // Near the equator the conformal tangent is about (1 - e2) times the geodetic one, so this
    // quotient is a close first guess. On a sphere it is exact, and the loop ends after one step.
    double tau = tauPrime / e2m;
    for (int step = 0; step < 50; ++step) {
        const double taupa = ConformalTangent(tau);
        const double dtau =
            (tauPrime - taupa) * (1.0 + e2m * tau * tau) / (e2m * std::hypot(1.0, tau) * std::hypot(1.0, taupa));
        tau += dtau;
        // Written as a negated comparison so that a NaN step also ends the loop.
        if (!(std::fabs(dtau) / (1.0 + tau * tau) >= kAngularTolerance))
            break;
    }
    return tau;
}

// Adds three correction terms to the main term m_c[0] times xi or eta. With eta zero the
// hyperbolic sines vanish, so y is 0 and x is the meridian distance that Setup relies on. Only one
// sine, one cosine and one exponential are evaluated; the higher multiples follow by
// multiplication.
void ProjTM::Krueger(double xi, double eta, double& x, double& y) const
{
    // sin/cos of 2k xi' and sinh/cosh of 2k eta' by the multiple-angle recurrences.
    const double s2 = std::sin(2.0 * xi);
    const double c2 = std::cos(2.0 * xi);
    const double ex = std::exp(2.0 * eta);
    const double sh2 = (ex - 1.0 / ex) / 2.0;
    const double ch2 = (ex + 1.0 / ex) / 2.0;
    const double s4 = 2.0 * s2 * c2;
    const double c4 = 2.0 * c2 * c2 - 1.0;
    const double s6 = s4 * c2 + c4 * s2;
    const double c6 = c4 * c2 - s4 * s2;
    const double sh4 = 2.0 * sh2 * ch2;
    const double ch4 = 2.0 * ch2 * ch2 - 1.0;
    const double sh6 = sh4 * ch2 + ch4 * sh2;
    const double ch6 = ch4 * ch2 + sh4 * sh2;
    x = m_c[0] * xi + m_c[1] * s2 * ch2 + m_c[2] * s4 * ch4 + m_c[3] * s6 * ch6;
    y = m_c[0] * eta + m_c[1] * c2 * sh2 + m_c[2] * c4 * sh4 + m_c[3] * c6 * sh6;
}

void ProjTM::SeriesInverse(double x, double y, double& lat, double& dLon) const
{
    // Dividing by m_c[0] gives angles on the rectifying scale. The correction terms are subtracted
    // further down to reach xi' and eta' of the conformal sphere, without iteration.
    const double xi = x / m_c[0];
    const double eta = y / m_c[0];
    const double s2 = std::sin(2.0 * xi);
    const double c2 = std::cos(2.0 * xi);
    const double ex = std::exp(2.0 * eta);
    const double sh2 = (ex - 1.0 / ex) / 2.0;
    const double ch2 = (ex + 1.0 / ex) / 2.0;
    const double s4 = 2.0 * s2 * c2;
    const double c4 = 2.0 * c2 * c2 - 1.0;
    const double s6 = s4 * c2 + c4 * s2;
    const double c6 = c4 * c2 - s4 * s2;
    const double sh4 = 2.0 * sh2 * ch2;
    const double ch4 = 2.0 * ch2 * ch2 - 1.0;
    const double sh6 = sh4 * ch2 + ch4 * sh2;
    const double ch6 = ch4 * ch2 + sh4 * sh2;
    const double xiP = xi - m_c[4] * s2 * ch2 - m_c[5] * s4 * ch4 - m_c[6] * s6 * ch6;
    const double etaP = eta - m_c[4] * c2 * sh2 - m_c[5] * c4 * sh4 - m_c[6] * c6 * sh6;
    const double sinXi = std::sin(xiP);
    const double cosXi = std::cos(xiP);
    if (std::fabs(xiP) > kProjHalfPi) {
        // Beyond the quarter meridian: the formulas as they stand, then the fold.
        const double tanG = std::tan(2.0 * std::atan(std::exp(etaP)) - kProjHalfPi);
        dLon = std::atan(tanG / cosXi);
        const double chi = std::atan(sinXi / (std::sin(dLon) * tanG + std::cos(dLon) * cosXi));
        lat = LatitudeFromConformal(chi, m_e);
        dLon = FoldLongitude(dLon);
        return;
    }
    // tan g = sinh eta' (g the Gudermannian of eta'); with cos xi' > 0,
    // atan(tan g / cos xi') = atan2(sinh eta', cos xi') and the denominator of
    // tan chi reduces to hypot(sinh eta', cos xi').
    const double tanG = std::sinh(etaP);
    const double r = std::hypot(tanG, cosXi);
    dLon = std::atan2(tanG, cosXi);
    const double tanChi = sinXi / r;
    // So close to the equator the conformal latitude is taken as the geodetic one; the two differ
    // there only by a factor near 1 - e2.
    if (std::fabs(tanChi) < kSmallAngle) {
        lat = std::atan(tanChi);
    } else if (m_e <= 0.1) {
        // Krueger's series from the conformal latitude, within rounding of
        // the Newton iteration for every real ellipsoid and without its steps.
        const double t2 = tanChi * tanChi;
        // The series needs the sine and cosine of twice the conformal latitude, and both follow
        // from its tangent without further trigonometric calls: a tangent of 1, or 45 degrees,
        // gives 1 and 0. An eccentricity of about 0.0818, as for WGS 84, falls in this branch.
        lat = std::atan(tanChi) + Vyk::geo2::conformal_to_geodetic_sum(m_latitudeSeries, 2.0 * tanChi / (1.0 + t2),
                                                                        (1.0 - t2) / (1.0 + t2));
    } else {
        lat = std::atan(TangentFromConformal(tanChi));
    }
}

// Swaps the axes, as y becomes the easting and x the northing. It has no sign change for variant
// 4, which the derived classes calling it do not set in their Setup.
CGridPoint& ProjTM::ForwardFromSeries(double x, double y, double height, CGridPoint& out) const
{
    return FinishForward(y * m_scaleFactor + m_falseEasting, (x - m_M0) * m_scaleFactor + m_falseNorthing, height, out);
}

CGridPoint& ProjTM::Forward(const CGeographicPoint& in, CGridPoint& out) const
{
    double x = 0.0;
    double y = 0.0;
    SeriesForward(in.Latitude, DeltaLambda(in.Longitude), x, y);
    double e = y * m_scaleFactor + m_falseEasting;
    double n = (x - m_M0) * m_scaleFactor + m_falseNorthing;
    // The stored false origin is already negated, so flipping the sum restores its sign and
    // reverses only the axes. With a false easting of 200000 and a scaled y of 1000, the sum is
    // 1000 - 200000 and the result 199000, so eastings grow westwards.
    if (m_variant == 4) {
        e = -e;
        n = -n;
    }
    return FinishForward(e, n, in.Height, out);
}

CGeographicPoint& ProjTM::Inverse(const CGridPoint& in, CGeographicPoint& out) const
{
    double e = 0.0;
    double n = 0.0;
    StartInverse(in, e, n);
    // The signs have to be flipped before the false origin is removed: 199000 becomes -199000, and
    // subtracting the stored -200000 leaves 1000, the scaled y of the forward.
    if (m_variant == 4) {
        e = -e;
        n = -n;
    }
    double lat = 0.0;
    double dLon = 0.0;
    SeriesInverse((n - m_falseNorthing) / m_scaleFactor + m_M0, (e - m_falseEasting) / m_scaleFactor, lat, dLon);
    return FinishInverse(lat, m_lon0 + dLon, in.Height, out);
}

// Evaluates a power series in the longitude difference whose leading term is sin(lat) times dLon;
// at latitude 30 and 3 degrees from the central meridian that term is 1.5 degrees.
double ProjTM::GetConvergence(const CGeographicPoint& point) const
{
    double dLon = DeltaLambda(point.Longitude);
    const bool folded = std::fabs(dLon) > kProjHalfPi;
    if (folded)
        dLon = FoldLongitude(dLon);
    const double lat = point.Latitude;
    const double ep2 = m_pEllipsoid->GetEp2();
    const double t = std::tan(lat);
    const double t2 = t * t;
    const double c = std::cos(lat);
    const double c2 = c * c;
    const double f = 1.0 + ep2 * c2;
    const double g = c2 * dLon * dLon;
    const double p = f * (t2 + f * ((2.0 - 14.0 * t2) + f * (-(11.0 - 36.0 * t2) + f * (11.0 - 24.0 * t2)))) / 15.0;
    // The magnitude is taken first so that the wrap and the fold below work on a positive angle.
    // The sign is restored last: negative when longitude difference and latitude have opposite
    // signs.
    double gamma =
        std::fabs(std::sin(lat) * dLon *
                  (1.0 + g * (f * (2.0 * f - 1.0) / 3.0 + g * (p + g * (17.0 - 26.0 * t2 + 2.0 * t2 * t2) / 315.0))));
    if (gamma > kProjPi)
        gamma = 2.0 * kProjPi - gamma;
    if (folded)
        gamma = kProjPi - gamma;
    if ((dLon < 0.0) != (lat < 0.0))
        gamma = -gamma;
    return gamma;
}

// The series has only even powers of dLon, so east and west give the same scale and the central
// meridian gives m_scaleFactor itself. With a factor of 0.9996, a point on the equator 3 degrees
// away gets about 1.00098 on a WGS 84 ellipsoid.
double ProjTM::GetPointScale(const CGeographicPoint& point) const
{
    double dLon = DeltaLambda(point.Longitude);
    if (std::fabs(dLon) > kProjHalfPi)
        dLon = FoldLongitude(dLon);
    const double lat = point.Latitude;
    const double ep2 = m_pEllipsoid->GetEp2();
    const double t = std::tan(lat);
    const double t2 = t * t;
    const double c = std::cos(lat);
    const double c2 = c * c;
    const double f = 1.0 + ep2 * c2;
    const double g = c2 * dLon * dLon;
    const double p = f * (f * (f * (4.0 - 24.0 * t2) + (1.0 + 24.0 * t2)) - 4.0 * t2) / 24.0;
    return m_scaleFactor * (1.0 + g * (f / 2.0 + g * (p + g * (61.0 - 148.0 * t2 + 16.0 * t2 * t2) / 720.0)));
}

// --- ProjCassini ---

ProjCassini::ProjCassini(const CEllipsoid* ellipsoid) : ProjTM(ellipsoid, 0)
{
    const double a = ellipsoid->GetA();
    const double e2 = ellipsoid->GetE2();
    const double e4 = e2 * e2;
    const double e6 = e4 * e2;
    // The base constructor has already filled m_c with the transverse Mercator values, so all
    // eight are replaced. The first four give the meridian distance in metres from the latitude;
    // the last four, in powers of e1, give the latitude back from that distance.
    m_c[0] = a * (1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0);
    m_c[1] = a * (-3.0 * e2 / 8.0 - 3.0 * e4 / 32.0 - 45.0 * e6 / 1024.0);
    m_c[2] = a * (15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0);
    m_c[3] = a * (-35.0 * e6 / 3072.0);
    const double r = std::sqrt(1.0 - e2);
    const double e1 = (1.0 - r) / (1.0 + r);
    const double e1_2 = e1 * e1;
    const double e1_3 = e1_2 * e1;
    const double e1_4 = e1_3 * e1;
    const double e1_5 = e1_4 * e1;
    m_c[4] = 3.0 * e1 / 2.0 - 27.0 * e1_3 / 32.0 + 269.0 * e1_5 / 512.0;
    m_c[5] = 21.0 * e1_2 / 16.0 - 55.0 * e1_4 / 32.0;
    m_c[6] = 151.0 * e1_3 / 96.0 - 417.0 * e1_5 / 128.0;
    m_c[7] = 1097.0 * e1_4 / 512.0;
}

double ProjCassini::Meridian(double lat) const
{
    return m_c[0] * lat + m_c[1] * std::sin(2.0 * lat) + m_c[2] * std::sin(4.0 * lat) + m_c[3] * std::sin(6.0 * lat);
}

void ProjCassini::Setup()
{
    // The variant set below has no part in the name here; it tells FoldLatitude which pole to use,
    // according to the hemisphere of the origin.
    m_M0 = m_lat0 == 0.0 ? 0.0 : Meridian(m_lat0);
    m_variant = m_lat0 >= 0.0 ? 1 : 2;
}

void ProjCassini::SeriesForward(double lat, double dLon, double& x, double& y) const
{
    if (std::fabs(dLon) > kProjHalfPi) {
        dLon = FoldLongitude(dLon);
        lat = FoldLatitude(lat);
    }
    const double sinLat = std::sin(lat);
    const double cosLat = std::cos(lat);
    const double tanLat = std::tan(lat);
    // The expansion runs in a, the longitude difference shortened by the cosine of the latitude,
    // up to a^5 in y and a^4 in x. The truncation error therefore grows with distance from the
    // central meridian.
    const double a = cosLat * dLon;
    const double t = tanLat * tanLat;
    const double q = m_pEllipsoid->GetEp2() * cosLat * cosLat;
    const double n = m_pEllipsoid->Nu(sinLat);
    const double a2 = a * a;
    const double a3 = a2 * a;
    const double a4 = a2 * a2;
    const double a5 = a4 * a;
    y = n * (a - t * a3 / 6.0 - (8.0 - t + 8.0 * q) * t * a5 / 120.0);
    x = Meridian(lat) + n * tanLat * (a2 / 2.0 + (5.0 - t + 6.0 * q) * a4 / 24.0);
}

void ProjCassini::SeriesInverse(double x, double y, double& lat, double& dLon) const
{
    const double mu = x / m_c[0];
    // This is the footpoint latitude, the one whose meridian distance equals x. The corrections
    // below, in powers of d = y / n1, move from it to the actual point; on the central meridian d
    // is 0 and they vanish.
    const double lat1 = mu + m_c[4] * std::sin(2.0 * mu) + m_c[5] * std::sin(4.0 * mu) + m_c[6] * std::sin(6.0 * mu) +
                        m_c[7] * std::sin(8.0 * mu);
    const double s1 = std::sin(lat1);
    const double n1 = m_pEllipsoid->Nu(s1);
    const double r1 = m_pEllipsoid->Rho(s1);
    const double tan1 = std::tan(lat1);
    const double t1 = tan1 * tan1;
    const double d = y / n1;
    const double d2 = d * d;
    const double d4 = d2 * d2;
    dLon = d * (1.0 - t1 * (d2 / 3.0 - (1.0 + 3.0 * t1) * d4 / 15.0)) / std::cos(lat1);
    if (std::fabs(lat1) > kProjHalfPi)
        dLon = FoldLongitude(dLon);
    lat = lat1 - (n1 / r1) * tan1 * (d2 / 2.0 - (1.0 + 3.0 * t1) * d4 / 24.0);
}

// The override is needed although it resembles the base: the inherited Forward would call the
// transverse Mercator series with the Cassini coefficients.
CGridPoint& ProjCassini::Forward(const CGeographicPoint& in, CGridPoint& out) const
{
    double x = 0.0;
    double y = 0.0;
    SeriesForward(in.Latitude, DeltaLambda(in.Longitude), x, y);
    return ForwardFromSeries(x, y, in.Height, out);
}

CGeographicPoint& ProjCassini::Inverse(const CGridPoint& in, CGeographicPoint& out) const
{
    double e = 0.0;
    double n = 0.0;
    StartInverse(in, e, n);
    double lat = 0.0;
    double dLon = 0.0;
    SeriesInverse((n - m_falseNorthing) / m_scaleFactor + m_M0, (e - m_falseEasting) / m_scaleFactor, lat, dLon);
    return FinishInverse(lat, m_lon0 + dLon, in.Height, out);
}

// --- ProjPolyconic ---

ProjPolyconic::ProjPolyconic(const CEllipsoid* ellipsoid) : ProjTM(ellipsoid, 0)
{
    const double e2 = ellipsoid->GetE2();
    const double e4 = e2 * e2;
    const double e6 = e4 * e2;
    // Unlike the other two classes, these leave out the factor a, so callers of Mn multiply by it.
    // Entries 4 to 6 are the factors of the derivative: differentiating m_c[1] sin(2 lat) gives 2
    // m_c[1] cos(2 lat).
    m_c[0] = 1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0;
    m_c[1] = -3.0 * e2 / 8.0 - 3.0 * e4 / 32.0 - 45.0 * e6 / 1024.0;
    m_c[2] = 15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0;
    m_c[3] = -35.0 * e6 / 3072.0;
    m_c[4] = 2.0 * m_c[1];
    m_c[5] = 4.0 * m_c[2];
    m_c[6] = 6.0 * m_c[3];
    m_c[7] = 0.0;
}

double ProjPolyconic::Mn(double lat) const
{
    return m_c[0] * lat + m_c[1] * std::sin(2.0 * lat) + m_c[2] * std::sin(4.0 * lat) + m_c[3] * std::sin(6.0 * lat);
}

double ProjPolyconic::MnPrime(double lat) const
{
    return m_c[0] + m_c[4] * std::cos(2.0 * lat) + m_c[5] * std::cos(4.0 * lat) + m_c[6] * std::cos(6.0 * lat);
}

void ProjPolyconic::Setup()
{
    m_M0 = m_lat0 == 0.0 ? 0.0 : m_pEllipsoid->GetA() * Mn(m_lat0);
    m_variant = m_lat0 >= 0.0 ? 1 : 2;
}

void ProjPolyconic::SeriesForward(double lat, double dLon, double& x, double& y) const
{
    if (std::fabs(dLon) > kProjHalfPi) {
        dLon = FoldLongitude(dLon);
        lat = FoldLatitude(lat);
    }
    const double m = m_pEllipsoid->GetA() * Mn(lat);
    const double ePrime = dLon * std::sin(lat);
    // This is the radius of the arc that represents the parallel, and ePrime is the angle along
    // that arc. At latitude zero the radius is infinite and the product is not a number, so
    // callers must handle the equator themselves.
    const double nuCot = m_pEllipsoid->Nu(std::sin(lat)) / std::tan(lat);
    y = nuCot * std::sin(ePrime);
    // 1 - cos E' as 2 sin^2(E'/2): near the equator E' is tiny and nu cot(phi)
    // huge, and the cosine's rounding alone would cost centimetres.
    const double half = std::sin(ePrime / 2.0);
    x = m + nuCot * 2.0 * half * half;
}

void ProjPolyconic::SolveForward(double x, double y, double& lat, double& dLon) const
{
    // Newton's method in two dimensions on the forward's residual, with
    // derivatives by central differences; near the equator the one-dimensional
    // iteration of SeriesInverse divides by sin 2 phi and can end far off.
    const auto residual = [&](double phi, double l, double& rx, double& ry) {
        double fx = 0.0, fy = 0.0;
        if (std::fabs(phi) <= kPolyconicTolerance) {
            fy = m_pEllipsoid->GetA() * l;
        } else {
            SeriesForward(phi, l, fx, fy);
        }
        rx = x - fx;
        ry = y - fy;
    };
    const double a = m_pEllipsoid->GetA();
    // The one-dimensional iteration's answer and the equator's first approximation (y = a dlon,
    // x = M(phi) + a dlon^2 phi / 2); Newton's steps from the nearer.
    double rx = 0.0, ry = 0.0;
    residual(lat, dLon, rx, ry);
    double best = std::hypot(rx, ry);
    // The finite test is needed because the negated comparison is also true for NaN. A miss of up
    // to a micrometre keeps the answer as it is.
    if (!(best > kPolyconicResidual) && std::isfinite(best))
        return;
    double phi = lat, l = dLon;
    const double equatorLon = y / a;
    const double equatorLat = x / (a * (m_c[0] + equatorLon * equatorLon / 2.0));
    double ex = 0.0, ey = 0.0;
    residual(equatorLat, equatorLon, ex, ey);
    if (!(std::hypot(ex, ey) >= best)) {
        phi = equatorLat;
        l = equatorLon;
        rx = ex;
        ry = ey;
    }
    // In radians, about 0.6 m on the ground.
    constexpr double h = 1e-7;
    for (int step = 0; step < kPolyconicSteps; ++step) {
        double x1, y1, x2, y2, x3, y3, x4, y4;
        residual(phi + h, l, x1, y1);
        residual(phi - h, l, x2, y2);
        residual(phi, l + h, x3, y3);
        residual(phi, l - h, x4, y4);
        // d(forward)/d(phi, dlon) = -d(residual).
        const double fxp = (x2 - x1) / (2.0 * h), fyp = (y2 - y1) / (2.0 * h);
        const double fxl = (x4 - x3) / (2.0 * h), fyl = (y4 - y3) / (2.0 * h);
        // Determinant of the 2 by 2 Jacobian; the two updates below solve the linear system by
        // Cramer's rule. A zero or NaN determinant ends the loop before the division.
        const double det = fxp * fyl - fxl * fyp;
        if (!(std::fabs(det) > 0.0))
            break;
        phi += (rx * fyl - ry * fxl) / det;
        l += (ry * fxp - rx * fyp) / det;
        residual(phi, l, rx, ry);
        if (!(std::hypot(rx, ry) > kPolyconicResidual * 1e-3))
            break;
    }
    // The caller's values are replaced only if Newton's method ended closer to the target than
    // they were, so a diverging solve cannot make them worse.
    if (std::hypot(rx, ry) < best) {
        lat = phi;
        dLon = l;
    }
}

// Newton's method on the latitude alone, the longitude having been eliminated through capB, the
// sum of the squared coordinates over a. It starts from x / a, and the longitude follows at the
// end from the arc angle.
void ProjPolyconic::SeriesInverse(double x, double y, double& lat, double& dLon) const
{
    const double a = m_pEllipsoid->GetA();
    const double e2 = m_pEllipsoid->GetE2();
    const double capA = x / a;
    const double capB = (y / a) * (y / a) + capA * capA;
    double phi = capA;
    double k = 0.0;
    for (int step = 0; step < kPolyconicSteps && std::fabs(phi) >= kPolyconicTolerance; ++step) {
        const double mn = Mn(phi);
        const double mnp = MnPrime(phi);
        const double s = std::sin(phi);
        k = std::sqrt(1.0 - e2 * s * s) * std::tan(phi);
        const double sin2 = std::sin(2.0 * phi);
        const double j =
            e2 * sin2 * (mn * mn + capB - 2.0 * capA * mn) / (4.0 * k) + (capA - mn) * (k * mnp - 2.0 / sin2) - mnp;
        // j is the divisor of the next step, so a value close to zero stops the iteration before
        // the division.
        if (std::fabs(j) < kPolyconicTolerance)
            break;
        const double next = phi - (capA * (k * mn + 1.0) - mn - (mn * mn + capB) * k / 2.0) / j;
        const double change = next - phi;
        phi = next;
        if (std::fabs(change) < kPolyconicTolerance)
            break;
    }
    // asin yields the arc angle dLon sin(phi), whose size stays within 90 degrees as long as dLon
    // does. k is the value from the last pass through the loop.
    dLon = std::asin(k * y / a) / std::sin(phi);
    lat = phi;
    if (std::fabs(phi) > kProjHalfPi)
        dLon = FoldLongitude(dLon);
}

CGridPoint& ProjPolyconic::Forward(const CGeographicPoint& in, CGridPoint& out) const
{
    const double dLon = DeltaLambda(in.Longitude);
    double x = 0.0;
    double y = 0.0;
    // On the equator the arc becomes a straight line, so x stays 0 and y is a times the
    // difference: one degree gives about 111319.5 m for a = 6378137.
    if (std::fabs(in.Latitude) <= kPolyconicTolerance)
        y = m_pEllipsoid->GetA() * dLon;
    else
        SeriesForward(in.Latitude, dLon, x, y);
    return ForwardFromSeries(x, y, in.Height, out);
}

CGeographicPoint& ProjPolyconic::Inverse(const CGridPoint& in, CGeographicPoint& out) const
{
    double e = 0.0;
    double n = 0.0;
    StartInverse(in, e, n);
    // Adding m_M0 makes x the distance from the equator, not from the origin, which the equator
    // test below depends on.
    const double x = (n - m_falseNorthing) / m_scaleFactor + m_M0;
    const double y = (e - m_falseEasting) / m_scaleFactor;
    double lat = 0.0;
    double dLon = 0.0;
    if (std::fabs(x) <= 1e-4)
        dLon = y / m_pEllipsoid->GetA();
    else {
        SeriesInverse(x, y, lat, dLon);
        // Must follow SeriesInverse, whose answer is both its starting point and the result it has
        // to beat.
        SolveForward(x, y, lat, dLon);
    }
    return FinishInverse(lat, m_lon0 + dLon, in.Height, out);
}
