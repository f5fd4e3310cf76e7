/*
 * Converts between geographic and grid coordinates for conformal conic, equal-area conic and
 * azimuthal equal-area projections. In each class Setup reduces the parameters to a few constants,
 * which Forward and Inverse then use, so it must run after the parameters are set and before any
 * conversion. The conics work in polar form, with a radius from the cone's apex and an angle
 * proportional to the longitude difference. The conformal pair shares its radii and conversions
 * and differs in how the cone constant m_n is found. Angles are in radians.
 */
#include "geodesy_legacy/proj_conic.h"

#include "geodesy_legacy/geodesy_math.h"

#include <cmath>

namespace {

// In radians; ProjLambert2::Setup stores it as m_thetaC, which Forward subtracts from the cone
// angle and Inverse adds back.
constexpr double kBelgiumAngle = 0.0001420431363598774;
constexpr double kMichiganScale = 1.0000382;

void WriteParallel(std::ostream& out, const char* label, double lat)
{
    char text[64];
    out << label << FormatDmsText(1, lat, text, sizeof text) << "\n";
}

} // namespace

// --- ProjLambert1 ---

ProjLambert1::ProjLambert1(const CEllipsoid* ellipsoid, std::int32_t variant, double parallel1)
    : CProjection(ellipsoid), m_variant(variant), m_lat1(parallel1), m_e(std::sqrt(ellipsoid->GetE2()))
{
}

const char* ProjLambert1::GetName() const
{
    return m_variant == 2 ? "Lambert Conic Conformal (1SP West Orientated)"
                          : "Lambert Conic Conformal (One Standard Parallel)";
}

// Computes the radius constants from m_n, which the calling Setup must have set. The radius at any
// latitude is m_F / exp(m_n * isometric latitude), so at parallel 1 it equals the parallel's
// radius times the scale factor over m_n. A negative m_n makes m_F and the radii negative as well.
void ProjLambert1::SetupRadii()
{
    // Keeps the divisions by m_n finite when the cone constant is close to zero.
    if (std::fabs(m_n) < 1e-8)
        m_n = 1.0;
    m_F = std::exp(m_n * IsometricLatitude(m_lat1, m_e)) * std::cos(m_lat1) * m_pEllipsoid->Nu(std::sin(m_lat1)) *
          m_scaleFactor / m_n;
    m_rho0 = m_F / std::exp(m_n * IsometricLatitude(m_lat0, m_e));
}

void ProjLambert1::Setup()
{
    // The west orientated variant computes with a negated false easting and negates the final
    // easting in Forward. With a false easting of 200000 and an offset of 5000 east, -(-200000 +
    // 5000) gives 195000. Each call flips the sign, so run Setup once for each false easting that
    // is set.
    if (m_variant == 2)
        m_falseEasting = -m_falseEasting;
    // With one standard parallel the cone constant is the sine of its latitude.
    m_n = std::sin(m_lat1);
    SetupRadii();
}

CGridPoint& ProjLambert1::Forward(const CGeographicPoint& in, CGridPoint& out) const
{
    const double rho = m_F / std::exp(m_n * IsometricLatitude(in.Latitude, m_e));
    const double theta = m_n * DeltaLambda(in.Longitude) - m_thetaC;
    double e = m_falseEasting + rho * std::sin(theta);
    const double n = m_falseNorthing - rho * std::cos(theta) + m_rho0;
    if (m_variant == 2)
        e = -e;
    return FinishForward(e, n, in.Height, out);
}

CGeographicPoint& ProjLambert1::Inverse(const CGridPoint& in, CGeographicPoint& out) const
{
    double e = 0.0;
    double n = 0.0;
    StartInverse(in, e, n);
    // Undoes the final negation of Forward, so that the negated false easting fits again.
    if (m_variant == 2)
        e = -e;
    double x = e - m_falseEasting;
    double y = m_rho0 - (n - m_falseNorthing);
    double rho = std::sqrt(x * x + y * y);
    const bool southern = m_lat0 <= 0.0 && m_lat1 < 0.0;
    // Within one unit of the apex the longitude is undefined, so the pole of the cone's hemisphere
    // and the central meridian are returned; this also avoids dividing by a zero radius below.
    if (std::fabs(rho) < 1.0)
        return FinishInverse(southern ? -kProjHalfPi : kProjHalfPi, m_lon0, in.Height, out);
    // On a southern cone the radius is negative in Forward, so x and y carry the opposite sign.
    // Flipping all three gives atan2 the right quadrant and makes m_F / rho positive for the
    // logarithm.
    if (southern) {
        rho = -rho;
        x = -x;
        y = -y;
    }
    const double theta = std::atan2(x, y);
    const double lon = (theta + m_thetaC) / m_n + m_lon0;
    // Solves rho = m_F / exp(m_n * isometric latitude) for the isometric latitude, then converts
    // that to a geographic one.
    const double lat = LatitudeFromIsometric(std::log(m_F / rho) / m_n, m_e);
    return FinishInverse(lat, lon, in.Height, out);
}

// The size is the cone constant times the longitude difference: with m_n 0.7 on a northern cone, a
// northern point 2 degrees east of the central meridian gives 1.4 degrees, and one 2 degrees west
// gives -1.4.
double ProjLambert1::GetConvergence(const CGeographicPoint& point) const
{
    const double dLon = DeltaLambda(point.Longitude);
    double gamma = std::fabs(m_n * dLon);
    if (gamma > kProjPi)
        gamma = 2.0 * kProjPi - gamma;
    if (dLon < 0.0)
        gamma = -gamma;
    if (point.Latitude < 0.0)
        gamma = -gamma;
    return gamma;
}

std::ostream& ProjLambert1::Describe(std::ostream& out) const
{
    CProjection::Describe(out);
    WriteParallel(out, "Standard parallel 1:  ", m_lat1);
    return out;
}

// --- ProjLambert2 ---

ProjLambert2::ProjLambert2(const CEllipsoid* ellipsoid, std::int32_t variant, double parallel1, double parallel2)
    : ProjLambert1(ellipsoid, variant, parallel1), m_lat2(parallel2)
{
}

const char* ProjLambert2::GetName() const
{
    if (m_variant == 4)
        return "Lambert Conic Conformal (2SP Belgium)";
    if (m_variant == 5)
        return "Lambert Conic Conformal (2SP Michigan)";
    return "Lambert Conic Conformal (Two Standard Parallels)";
}

// Finds the cone constant from both parallels and leaves the radii to SetupRadii. The variant
// values have to be set first, because SetupRadii reads the scale factor.
void ProjLambert2::Setup()
{
    if (m_variant == 4)
        m_thetaC = kBelgiumAngle;
    else if (m_variant == 5)
        m_scaleFactor = kMichiganScale;
    // Nearly equal parallels would make the quotient below 0/0, so the one parallel formula is
    // used.
    if (std::fabs(m_lat1 - m_lat2) < 1e-8) {
        m_n = std::sin(m_lat1);
    } else {
        const double m1 = std::cos(m_lat1) * m_pEllipsoid->Nu(std::sin(m_lat1));
        const double m2 = std::cos(m_lat2) * m_pEllipsoid->Nu(std::sin(m_lat2));
        // The ratio of the parallels' radii fixes the cone. On a sphere with parallels at 30 and
        // 60 degrees this is ln(0.866 / 0.5) / (1.317 - 0.549), about 0.716.
        m_n = std::log(m1 / m2) / (IsometricLatitude(m_lat2, m_e) - IsometricLatitude(m_lat1, m_e));
    }
    SetupRadii();
}

std::ostream& ProjLambert2::Describe(std::ostream& out) const
{
    ProjLambert1::Describe(out);
    WriteParallel(out, "Standard parallel 2:  ", m_lat2);
    return out;
}

// --- ProjAlbers ---

ProjAlbers::ProjAlbers(const CEllipsoid* ellipsoid, double parallel1, double parallel2)
    : CProjection(ellipsoid), m_lat1(parallel1), m_lat2(parallel2), m_e(std::sqrt(ellipsoid->GetE2()))
{
}

double ProjAlbers::QPole(double e)
{
    return AuthalicQ(kProjHalfPi, e);
}

// Takes the sine of the latitude, not the latitude, so s must lie between -1 and 1.
double ProjAlbers::Q(double s, double e)
{
    return AuthalicQ(std::asin(s), e);
}

void ProjAlbers::Setup()
{
    // Nearly equal parallels would make m_n a 0/0 quotient, so the constants are left as they are.
    if (std::fabs(m_lat1 - m_lat2) < 1e-8)
        return;
    const double e2 = m_pEllipsoid->GetE2();
    auto m = [e2](double lat) {
        const double s = std::sin(lat);
        return std::cos(lat) / std::sqrt(1.0 - e2 * s * s);
    };
    m_qp = QPole(m_e);
    const double m1 = m(m_lat1);
    const double m2 = m(m_lat2);
    const double q1 = AuthalicQ(m_lat1, m_e);
    const double q2 = AuthalicQ(m_lat2, m_e);
    // On a sphere, where q is twice the sine of the latitude, parallels at 30 and 60 degrees give
    // (0.75 - 0.25) / (1.732 - 1), about 0.683, and m_K is then 0.75 + 0.683 = 1.433.
    m_n = (m1 * m1 - m2 * m2) / (q2 - q1);
    m_K = m1 * m1 + m_n * q1;
    if (std::fabs(m_n) < 1e-8)
        return;
    m_aOverN = m_pEllipsoid->GetA() / m_n;
    m_rho0 = m_aOverN * std::sqrt(m_K - m_n * AuthalicQ(m_lat0, m_e));
}

CGridPoint& ProjAlbers::Forward(const CGeographicPoint& in, CGridPoint& out) const
{
    // With a cone constant near zero there are no usable radii, and out goes back exactly as the
    // caller passed it.
    if (std::fabs(m_n) < 1e-8)
        return out;
    const double rho = m_aOverN * std::sqrt(m_K - m_n * AuthalicQ(in.Latitude, m_e));
    const double theta = m_n * DeltaLambda(in.Longitude);
    return FinishForward(m_falseEasting + rho * std::sin(theta), m_falseNorthing + m_rho0 - rho * std::cos(theta),
                         in.Height, out);
}

CGeographicPoint& ProjAlbers::Inverse(const CGridPoint& in, CGeographicPoint& out) const
{
    if (std::fabs(m_n) < 1e-8)
        return out;
    double e = 0.0;
    double n = 0.0;
    StartInverse(in, e, n);
    double x = e - m_falseEasting;
    double y = m_rho0 - (n - m_falseNorthing);
    const double rho = std::sqrt(x * x + y * y);
    const double r = rho / m_aOverN;
    if (std::fabs(r) <= 1e-4)
        return FinishInverse(m_lat0, m_lon0, in.Height, out);
    // A negative cone constant makes the radii of Forward negative, so both signs are turned
    // before atan2 picks the quadrant.
    if (m_n < 0.0) {
        x = -x;
        y = -y;
    }
    const double theta = std::atan2(x, y);
    const double lon = theta / m_n + m_lon0;
    // Reverses the radius formula: (m_K - r * r) / m_n is q, and q over its value at the pole is
    // the sine of the authalic latitude. The sign lost in r does not matter because r is squared.
    const double beta = std::asin((m_K - r * r) / m_n / m_qp);
    return FinishInverse(LatitudeFromAuthalic(beta, m_e, 0), lon, in.Height, out);
}

std::ostream& ProjAlbers::Describe(std::ostream& out) const
{
    CProjection::Describe(out);
    WriteParallel(out, "Standard parallel 1:  ", m_lat1);
    WriteParallel(out, "Standard parallel 2:  ", m_lat2);
    return out;
}

// --- ProjLambert ---

ProjLambert::ProjLambert(const CEllipsoid* ellipsoid) : CProjection(ellipsoid), m_e(std::sqrt(ellipsoid->GetE2())) {}

// Chooses between the oblique (0), north polar (1) and south polar (2) formulas. Latitudes at or
// beyond kPoleLimit are moved exactly onto the pole; call this before Setup, which depends on both
// values.
void ProjLambert::SetLatitudeOfOrigin(double lat0)
{
    if (std::fabs(lat0) < kPoleLimit) {
        m_aspect = 0;
        m_lat0 = lat0;
    } else if (lat0 > 0.0) {
        m_aspect = 1;
        m_lat0 = kProjHalfPi;
    } else {
        m_aspect = 2;
        m_lat0 = -kProjHalfPi;
    }
}

void ProjLambert::Setup()
{
    m_qp = AuthalicQ(kProjHalfPi, m_e);
    // The polar formulas need only m_qp. A factor of 1 leaves x and y unchanged in Inverse, and
    // the general formula would divide by a cosine that vanishes at the pole.
    if (m_aspect != 0) {
        m_D = 1.0;
        return;
    }
    const double a = m_pEllipsoid->GetA();
    // Radius of the sphere with the same surface area as the ellipsoid; the oblique case is
    // computed on it with authalic latitudes.
    m_Rq = a * std::sqrt(m_qp / 2.0);
    m_inv2Rq = 1.0 / (2.0 * m_Rq);
    const double beta0 = std::asin(AuthalicQ(m_lat0, m_e) / m_qp);
    m_sinBeta0 = std::sin(beta0);
    m_cosBeta0 = std::cos(beta0);
    const double s = std::sin(m_lat0);
    // Stretches one axis and shrinks the other by the same factor, which corrects the scale at the
    // origin without changing areas.
    m_D = a * std::cos(m_lat0) / std::sqrt(1.0 - m_pEllipsoid->GetE2() * s * s) / (m_Rq * m_cosBeta0);
}

CGridPoint& ProjLambert::Forward(const CGeographicPoint& in, CGridPoint& out) const
{
    const double dLon = DeltaLambda(in.Longitude);
    const double q = AuthalicQ(in.Latitude, m_e);
    const double a = m_pEllipsoid->GetA();
    double e = 0.0;
    double n = 0.0;
    if (m_aspect == 1) {
        // The radius is zero at the pole, where q equals m_qp, and grows southwards; northing
        // falls along the central meridian, hence the minus below.
        const double rho = a * std::sqrt(m_qp - q);
        e = m_falseEasting + rho * std::sin(dLon);
        n = m_falseNorthing - rho * std::cos(dLon);
    } else if (m_aspect == 2) {
        const double rho = a * std::sqrt(m_qp + q);
        e = m_falseEasting + rho * std::sin(dLon);
        n = m_falseNorthing + rho * std::cos(dLon);
    } else {
        const double beta = std::asin(q / m_qp);
        const double sb = std::sin(beta);
        const double cb = std::cos(beta);
        // The divisor reaches zero at the point opposite the origin, which therefore has no image.
        const double b = m_Rq * std::sqrt(2.0 / (1.0 + m_sinBeta0 * sb + m_cosBeta0 * cb * std::cos(dLon)));
        e = m_falseEasting + b * m_D * cb * std::sin(dLon);
        n = m_falseNorthing + (b / m_D) * (m_cosBeta0 * sb - m_sinBeta0 * cb * std::cos(dLon));
    }
    return FinishForward(e, n, in.Height, out);
}

CGeographicPoint& ProjLambert::Inverse(const CGridPoint& in, CGeographicPoint& out) const
{
    double e = 0.0;
    double n = 0.0;
    StartInverse(in, e, n);
    const double x = (e - m_falseEasting) / m_D;
    const double y = (n - m_falseNorthing) * m_D;
    const double rho = std::sqrt(x * x + y * y);
    // At the origin the direction is undefined and the oblique formulas would divide by a zero
    // rho.
    if (rho <= 1e-4)
        return FinishInverse(m_lat0, m_lon0, in.Height, out);
    const double a = m_pEllipsoid->GetA();
    if (m_aspect == 1 || m_aspect == 2) {
        // Reverses the polar radius. On a sphere, rho equal to a gives (2 - 1) / 2 = 0.5, which is
        // latitude 30 degrees, or -30 in the south polar case, where beta is negated.
        const double beta = std::asin((m_qp - (rho / a) * (rho / a)) / m_qp);
        if (m_aspect == 1)
            return FinishInverse(LatitudeFromAuthalic(beta, m_e, 0), m_lon0 + std::atan2(x, -y), in.Height, out);
        return FinishInverse(LatitudeFromAuthalic(-beta, m_e, 0), m_lon0 + std::atan2(x, y), in.Height, out);
    }
    // Angular distance from the origin on the authalic sphere, from the chord length rho. A rho
    // longer than the sphere's diameter is outside the domain of asin and gives NaN.
    const double omega = 2.0 * std::asin(rho * m_inv2Rq);
    const double so = std::sin(omega);
    const double co = std::cos(omega);
    const double beta = std::asin(m_cosBeta0 * so * y / rho + m_sinBeta0 * co);
    const double lon = m_lon0 + std::atan2(x * so, rho * m_cosBeta0 * co - m_sinBeta0 * y * so);
    return FinishInverse(LatitudeFromAuthalic(beta, m_e, 0), lon, in.Height, out);
}
