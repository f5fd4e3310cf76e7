/*
 * Converts points between grid and geographic coordinates and measures a projection's convergence
 * and scale numerically instead of by closed formulas. A grid point carries a borrowed projection
 * pointer, taken from the process-wide default unless one is given, and assigning one kind of
 * point to the other runs Forward or Inverse through it. The base projection supplies the shared
 * first and last steps of those conversions, including the attached correction grid. Its
 * convergence and scale queries project nearby points and compare grid lengths and bearings with
 * the geodesic on the ellipsoid. The default projection has to be installed before points that
 * rely on it are built, and must outlive them.
 */
#include "geodesy_legacy/projection.h"

#include "geodesy_legacy/correction_grid.h"
#include "geodesy_legacy/geodesy_math.h"
#include "platform/units/units.h"

#include <cmath>
#include <ios>

namespace {

// 6 m and 100 m of arc on a sphere of radius 6 371 007 m.
constexpr double kConvergenceStep = 9.417663487106513e-7;
constexpr double kScaleStep = 1.5696105811844187e-5;

// The grid convergence from the grid offset of a point north of it.
double ConvergenceFromOffset(double dE, double dN)
{
    // Components under 0.1 mm count as zero, so rounding noise gives no false angle. With the 6 m
    // step, dE = 0.00005 m and dN = 6 m give exactly 0, while dE = 0.06 m gives about -0.01 rad:
    // the sign is negative when true north leans east of grid north.
    const double t = MetersToUnits(1e-4);
    if (std::fabs(dE) < t)
        return std::atan2(0.0, dN);
    if (std::fabs(dN) < t)
        return -std::atan2(dE, 0.0);
    return -std::atan2(dE, dN);
}

// Through the projection the grid point carries.
void GridToGeographic(const CGridPoint& grid, CGeographicPoint& geo)
{
    // A point without a projection leaves the target's latitude, longitude and height as they
    // were.
    if (const CProjection* projection = grid.GetProjection())
        projection->Inverse(grid, geo);
}

} // namespace

CProjection* g_DefaultProjection = nullptr;

// Null is accepted too: it returns true and leaves the slot empty, so a later call can still
// install a projection.
bool InitDefaultProjection(CProjection* projection)
{
    if (g_DefaultProjection)
        return false;
    g_DefaultProjection = projection;
    return true;
}

bool SetDefaultProjection(CProjection* projection)
{
    // The old object goes first, so the argument must not be the current default. Grid points
    // built earlier still hold the old pointer and must be given another projection before they
    // convert again.
    delete g_DefaultProjection;
    g_DefaultProjection = projection;
    return true;
}

void ReleaseDefaultProjection()
{
    // Clearing the pointer makes a second release harmless and lets InitDefaultProjection succeed
    // again.
    delete g_DefaultProjection;
    g_DefaultProjection = nullptr;
}

// --- CGridPoint ---

CGridPoint::CGridPoint() : m_pProjection(g_DefaultProjection) {}

CGridPoint::CGridPoint(double easting, double northing, double height)
    : Northing(northing), Easting(easting), Height(height), m_pProjection(g_DefaultProjection)
{
}

CGridPoint::CGridPoint(const CEllipsoid* ellipsoid) : CNamedPoint(ellipsoid), m_pProjection(g_DefaultProjection) {}

CGridPoint::CGridPoint(const CProjection* projection) : m_pProjection(projection) {}

// The projection has to be in place before the assignment, which projects through it.
CGridPoint::CGridPoint(const CGeographicPoint& point) : m_pProjection(g_DefaultProjection)
{
    *this = point;
}

CGridPoint& CGridPoint::operator=(const CGeographicPoint& point)
{
    CopyName(point);
    Height = point.Height;
    // Without a projection the easting and northing keep their former values, though name, height
    // and ellipsoid still follow the source.
    if (m_pProjection)
        m_pProjection->Forward(point, *this);
    SetEllipsoid(point.GetEllipsoid());
    return *this;
}

void CGridPoint::Set(double easting, double northing, double height, const CProjection* projection)
{
    Easting = easting;
    Northing = northing;
    Height = height;
    m_pProjection = projection;
}

void CGridPoint::ApplyCorrectionGrid(bool forward)
{
    // A virtual call, so a projection that overrides the correction step has its own version run
    // here.
    if (m_pProjection)
        m_pProjection->ApplyCorrectionGrid(*this, forward);
}

std::ostream& operator<<(std::ostream& out, const CGridPoint& point)
{
    // The fixed format and the four decimals stay set on the stream after the call.
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(4);
    out << static_cast<const CNamedPoint&>(point) << "\n"
        << "Projection: " << (point.GetProjection() ? point.GetProjection()->GetName() : "") << "\n"
        << "Northing:   " << point.Northing << "\n"
        << "Easting:    " << point.Easting << "\n"
        << "Height:     " << point.Height << std::endl;
    return out;
}

CGeographicPoint::CGeographicPoint(const CGridPoint& point)
{
    *this = point;
}

CGeographicPoint& CGeographicPoint::operator=(const CGridPoint& point)
{
    CopyName(point);
    GridToGeographic(point, *this);
    SetEllipsoid(point.GetEllipsoid());
    return *this;
}

// --- CProjection ---

CProjection::CProjection(const CEllipsoid* ellipsoid) : m_pEllipsoid(ellipsoid) {}

// Defined here, where the correction grid is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it. The ellipsoid is not owned and must outlive the
// projection.
CProjection::~CProjection()
{
    m_pCorrectionGrid.reset();
    m_pEllipsoid = nullptr;
}

void CProjection::SetCorrectionGrid(std::unique_ptr<CCorrectionGrid> grid)
{
    m_pCorrectionGrid = std::move(grid);
}

void CProjection::ApplyCorrectionGrid(CGridPoint& point, bool forward) const
{
    if (!m_pCorrectionGrid || !m_pCorrectionGrid->IsLoaded())
        return;
    if (forward)
        m_pCorrectionGrid->Apply(point.Easting, point.Northing);
    else
        m_pCorrectionGrid->Remove(point.Easting, point.Northing);
}

// One turn is added or taken off at most, which suffices when both longitudes lie in [-pi, pi].
// For a central meridian of 177 degrees and a longitude of -179, the raw -356 becomes 4, so points
// across the date line stay close to the meridian.
double CProjection::DeltaLambda(double longitude) const
{
    double d = longitude - m_lon0;
    if (d > kProjPi)
        d -= 2.0 * kProjPi;
    else if (d < -kProjPi)
        d += 2.0 * kProjPi;
    return d;
}

CGridPoint& CProjection::FinishForward(double easting, double northing, double height, CGridPoint& out) const
{
    out.Easting = easting;
    out.Northing = northing;
    out.Height = height;
    // The point remembers this projection so that a later conversion back inverts with the same
    // one.
    out.SetProjection(this);
    // The attached grid only: the RD projection adds its own step itself.
    CProjection::ApplyCorrectionGrid(out, true);
    return out;
}

// Undoes the grid that FinishForward applied, on copies, so the caller's point stays unchanged.
void CProjection::StartInverse(const CGridPoint& in, double& easting, double& northing) const
{
    easting = in.Easting;
    northing = in.Northing;
    if (m_pCorrectionGrid && m_pCorrectionGrid->IsLoaded())
        m_pCorrectionGrid->Remove(easting, northing);
}

CGeographicPoint& CProjection::FinishInverse(double latitude, double longitude, double height, CGeographicPoint& out)
{
    out.Latitude = latitude;
    out.SetLongitude(longitude);
    out.Height = height;
    return out;
}

double CProjection::GetConvergence(const CGeographicPoint& point) const
{
    CGeographicPoint north(point.GetEllipsoid());
    north.Latitude = point.Latitude + kConvergenceStep;
    north.Longitude = point.Longitude;
    north.Height = point.Height;
    // Both points go through this projection's Forward, so constant offsets such as the false
    // origin drop out of the differences.
    CGridPoint g1(this);
    CGridPoint g2(this);
    Forward(point, g1);
    Forward(north, g2);
    return ConvergenceFromOffset(g2.Easting - g1.Easting, g2.Northing - g1.Northing);
}

std::uint32_t CProjection::ComputeScaleAndConvergence(std::uint32_t mode, const CGridPoint& p1, const CGridPoint& p2,
                                                      double* lineScale, double* crossScale, double* convergence1,
                                                      double* arcToChord1, double* convergence2,
                                                      double* arcToChord2) const
{
    return BaseScaleAndConvergence(mode, p1, p2, lineScale, crossScale, convergence1, arcToChord1, convergence2,
                                   arcToChord2);
}

std::uint32_t CProjection::BaseScaleAndConvergence(std::uint32_t mode, const CGridPoint& p1, const CGridPoint& p2,
                                                   double* lineScale, double* crossScale, double* convergence1,
                                                   double* arcToChord1, double* convergence2, double* arcToChord2) const
{
    const double dE = p2.Easting - p1.Easting;
    const double dN = p2.Northing - p1.Northing;
    // Nothing is written to the outputs here, so callers that need a value preset it.
    if (mode == 0 || (dE == 0.0 && dN == 0.0))
        return 0;
    const double d = std::sqrt(dE * dE + dN * dN);
    const double theta = std::atan2(dE, dN);
    const double hundred = MetersToUnits(100.0);
    // Lines under 198 m get their scale from a 200 m section about the midpoint, because rounding
    // in a very short distance would spoil the ratio.
    const bool isShort = d < 2.0 * hundred - MetersToUnits(2.0);

    std::uint32_t flags = 0;
    CGeographicPoint g1(p1.GetEllipsoid());
    CGeographicPoint g2(p2.GetEllipsoid());
    bool have1 = false;
    bool have2 = false;
    double gamma1 = 0.0;
    double gamma2 = 0.0;
    // The given grid point serves as the lower end, so one Forward is enough. The inverse uses the
    // projection the point carries and the Forward uses this one, so both must be the same
    // projection.
    auto convergenceAt = [this](const CGridPoint& p, CGeographicPoint& g) {
        GridToGeographic(p, g);
        CGeographicPoint north(g.GetEllipsoid());
        north.Latitude = g.Latitude + kConvergenceStep;
        north.Longitude = g.Longitude;
        north.Height = g.Height;
        CGridPoint moved(this);
        Forward(north, moved);
        return ConvergenceFromOffset(moved.Easting - p.Easting, moved.Northing - p.Northing);
    };
    // Bit 0x20 needs this convergence as well, since the arc-to-chord correction below includes
    // gamma1.
    if (mode & 0x30) {
        gamma1 = convergenceAt(p1, g1);
        have1 = true;
        if (convergence1)
            *convergence1 = gamma1;
        flags |= 0x30;
    }
    if (mode & 0x80) {
        gamma2 = convergenceAt(p2, g2);
        have2 = true;
        if (convergence2)
            *convergence2 = gamma2;
        flags |= 0xC0;
    }
    // Arc-to-chord corrections need the geodesic azimuths, so they bring even a short line here.
    // If bit 0x01 is also set, the midpoint section below then overwrites the line scale written
    // here.
    if (((mode & 0x01) && !isShort) || (mode & 0x20) || (mode & 0x80)) {
        if (!have1)
            GridToGeographic(p1, g1);
        if (!have2)
            GridToGeographic(p2, g2);
        double s = 0.0;
        double az1 = 0.0;
        double az2 = 0.0;
        GeodesicInverse(*m_pEllipsoid, g1.Latitude, g1.Longitude, g2.Latitude, g2.Longitude, kGeodesicTolerance, s, az1,
                        az2);
        if (lineScale)
            *lineScale = s == 0.0 ? 1.0 : d / s;
        if (mode & 0x20) {
            // Subtracting the convergence from a geodetic azimuth gives a grid bearing, so this is
            // the chord's bearing less that of the geodesic at P1. A chord at 45 degrees, an
            // azimuth of 46 and a convergence of 1 give 0.
            double c = theta - az1 + gamma1;
            NormalizeAnglePi(c);
            if (arcToChord1)
                *arcToChord1 = c;
        }
        if (mode & 0x80) {
            // The azimuth at P2 is taken as pointing back to P1, hence the extra half turn: 45 -
            // 225 - 180 + 0 = -360 degrees, which normalizes to 0.
            double c = theta - az2 - kProjPi + gamma2;
            NormalizeAnglePi(c);
            if (arcToChord2)
                *arcToChord2 = c;
        }
        flags |= 0x01;
    }
    if (((mode & 0x01) && isShort) || (mode & 0x02)) {
        const double mE = (p1.Easting + p2.Easting) / 2.0;
        const double mN = (p1.Northing + p2.Northing) / 2.0;
        // Lays 100 m of grid either side of the midpoint and divides the 200 m by the ellipsoidal
        // distance between the ends; 200.08 m on the ellipsoid gives about 0.9996. Projection and
        // ellipsoid come from P1, so both points are expected to share them.
        auto scaleAlong = [&](double direction) {
            CGridPoint a(p1.GetProjection());
            CGridPoint b(p1.GetProjection());
            a.SetEllipsoid(p1.GetEllipsoid());
            b.SetEllipsoid(p1.GetEllipsoid());
            a.Easting = mE - hundred * std::sin(direction);
            a.Northing = mN - hundred * std::cos(direction);
            b.Easting = mE + hundred * std::sin(direction);
            b.Northing = mN + hundred * std::cos(direction);
            a.Height = b.Height = (p1.Height + p2.Height) / 2.0;
            CGeographicPoint ga(p1.GetEllipsoid());
            CGeographicPoint gb(p1.GetEllipsoid());
            GridToGeographic(a, ga);
            GridToGeographic(b, gb);
            double s = 0.0;
            double az1 = 0.0;
            double az2 = 0.0;
            GeodesicInverse(*m_pEllipsoid, ga.Latitude, ga.Longitude, gb.Latitude, gb.Longitude, kGeodesicTolerance, s,
                            az1, az2);
            return s == 0.0 ? 1.0 : 2.0 * hundred / s;
        };
        if ((mode & 0x01) && isShort) {
            const double k = scaleAlong(theta);
            if (lineScale)
                *lineScale = k;
            flags |= 0x01;
        }
        if (mode & 0x02) {
            const double k = scaleAlong(theta + kProjPi / 2.0);
            if (crossScale)
                *crossScale = k;
            flags |= 0x02;
        }
    }
    return flags;
}

// Identical points leave the preset 1.0 in place. The base form is called directly, so an override
// of ComputeScaleAndConvergence has no effect here.
double CProjection::GetLineScale(const CGridPoint& p1, const CGridPoint& p2) const
{
    double scale = 1.0;
    BaseScaleAndConvergence(0x01, p1, p2, &scale, nullptr, nullptr, nullptr, nullptr, nullptr);
    return scale;
}

double CProjection::GetPointScale(const CGeographicPoint& point) const
{
    CGeographicPoint south(point.GetEllipsoid());
    CGeographicPoint north(point.GetEllipsoid());
    south.Latitude = point.Latitude - kScaleStep;
    north.Latitude = point.Latitude + kScaleStep;
    south.Longitude = north.Longitude = point.Longitude;
    south.Height = north.Height = point.Height;
    CGridPoint g1(this);
    CGridPoint g2(this);
    // The base form inverts with the ellipsoid these points carry, so it has to be the source
    // point's and not the default one.
    g1.SetEllipsoid(point.GetEllipsoid());
    g2.SetEllipsoid(point.GetEllipsoid());
    Forward(south, g1);
    Forward(north, g2);
    double scale = 1.0;
    // With a scale near 1 the projected ends lie about 200 m apart, above the 198 m limit, so the
    // geodesic between them is used directly. A scale below 0.99 falls under the limit and is
    // measured over the midpoint section.
    BaseScaleAndConvergence(0x01, g1, g2, &scale, nullptr, nullptr, nullptr, nullptr, nullptr);
    return scale;
}

// The numbers print in whatever format and precision the stream already has.
std::ostream& CProjection::Describe(std::ostream& out) const
{
    char lat[64];
    char lon[64];
    out << "Projection:           " << GetName() << "\n"
        << "Ellipsoid:            " << (m_pEllipsoid ? m_pEllipsoid->GetName().GetString() : "") << "\n"
        << "Latitude of origin:   " << FormatDmsText(1, m_lat0, lat, sizeof lat) << "\n"
        << "Longitude of origin:  " << FormatDmsText(2, m_lon0, lon, sizeof lon) << "\n"
        << "False Easting:        " << m_falseEasting << "\n"
        << "False Northing:       " << m_falseNorthing << "\n"
        << "Scale factor:         " << m_scaleFactor << "\n";
    return out;
}

std::ostream& operator<<(std::ostream& out, const CProjection& projection)
{
    // Describe is virtual, so a derived projection's own description is what gets printed.
    return projection.Describe(out);
}
