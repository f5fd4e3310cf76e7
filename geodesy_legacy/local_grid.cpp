/*
 * Converts points between a wrapped projection's grid and a local grid by shift, rotation and one
 * scale per axis. The setters store a local and then a global definition, each pair turning into
 * one angle and three scales, and Setup derives the inverses, sine, cosine and mean scale that the
 * conversions read. Forward runs the wrapped projection first and then the plane step; Inverse
 * undoes them in the opposite order. The local setter must come before its global partner, because
 * the global one divides the scales the local one left, and Setup must follow both.
 */
#include "geodesy_legacy/local_grid.h"

#include <cmath>

namespace {

// Shortest distance or height difference, in coordinate units, that still counts as two separate
// points.
constexpr double kCoincident = 1e-6;

} // namespace

CLocalGrid::CLocalGrid(const CEllipsoid* ellipsoid) : CProjection(ellipsoid)
{
    Reset();
}

// The base class reads the ellipsoid from the raw pointer before m_wrapped takes it over; a null
// projection gives a null ellipsoid.
CLocalGrid::CLocalGrid(CProjection* projection)
    : CProjection(projection ? projection->GetEllipsoid() : nullptr), m_wrapped(projection)
{
    Reset();
}

CLocalGrid::~CLocalGrid() = default;

// Returns to the identity transformation but keeps the wrapped projection. It ends with Setup, so
// the derived values are usable straight away, which the other setters do not ensure.
void CLocalGrid::Reset()
{
    m_kind = 0;
    for (int i = 0; i < 3; ++i)
        m_local[i] = m_global[i] = 0.0;
    m_localDistance = m_localAzimuth = m_theta = 0.0;
    m_globalDistance = m_globalAzimuth = m_globalRotation = 0.0;
    m_scaleE = m_scaleN = m_scaleH = 1.0;
    Setup();
}

// First half of the point and azimuth definition. It clears the global side and the rotation, so
// SetGlobalPoint has to be called afterwards, and the azimuth is kept for the rotation computed
// there.
void CLocalGrid::SetLocalPoint(double e, double n, double h, double azimuth, double scaleE, double scaleN,
                               double scaleH)
{
    m_kind = 1;
    m_local[0] = e;
    m_local[1] = n;
    m_local[2] = h;
    m_localAzimuth = azimuth;
    for (double& v : m_global)
        v = 0.0;
    m_localDistance = m_globalDistance = m_globalAzimuth = m_theta = m_globalRotation = 0.0;
    // A zero scale means "not given": easting and height then keep the value already stored, while
    // northing first falls back to the easting scale. For example 1.0002, 0, 0 sets both plane
    // scales to 1.0002 and leaves the height scale alone.
    if (scaleE != 0.0)
        m_scaleE = scaleE;
    if (scaleN != 0.0)
        m_scaleN = scaleN;
    else if (scaleE != 0.0)
        m_scaleN = scaleE;
    if (scaleH != 0.0)
        m_scaleH = scaleH;
}

void CLocalGrid::SetLocalPoint(double e, double n, double h, double azimuth, double scale)
{
    SetLocalPoint(e, n, h, azimuth, scale, scale, 0.0);
    // The zero passed above would keep an earlier height scale, so it is set to 1 explicitly.
    m_scaleH = 1.0;
}

// Second half of the point and azimuth definition. The divisors reduce the scales stored by
// SetLocalPoint, so a second call would divide them again. A zero divisor is skipped, except that
// northing then uses the easting divisor.
void CLocalGrid::SetGlobalPoint(double e, double n, double h, double azimuth, double divisorE, double divisorN,
                                double divisorH)
{
    m_global[0] = e;
    m_global[1] = n;
    m_global[2] = h;
    m_globalAzimuth = azimuth;
    m_globalDistance = 0.0;
    if (divisorE != 0.0)
        m_scaleE /= divisorE;
    if (divisorN != 0.0)
        m_scaleN /= divisorN;
    else if (divisorE != 0.0)
        m_scaleN /= divisorE;
    if (divisorH != 0.0)
        m_scaleH /= divisorH;
    // Angle from local to global azimuth: a line at 90 degrees in the global grid and 0 degrees in
    // the local one gives a rotation of 90 degrees.
    m_theta = m_globalAzimuth - m_localAzimuth;
}

void CLocalGrid::SetGlobalPoint(double e, double n, double h, double azimuth, double divisor)
{
    SetGlobalPoint(e, n, h, azimuth, divisor, divisor, 0.0);
}

// First half of the two point definition. Until SetGlobalPoints runs, the scale members hold the
// local distance and height difference rather than ratios, so Setup must not be called between the
// two.
void CLocalGrid::SetLocalPoints(double e1, double n1, double h1, double e2, double n2, double h2)
{
    m_kind = 2;
    for (double& v : m_global)
        v = 0.0;
    m_globalDistance = m_globalAzimuth = m_globalRotation = 0.0;
    m_local[0] = e1;
    m_local[1] = n1;
    m_local[2] = h1;
    const double d = std::hypot(e2 - e1, n2 - n1);
    if (d > kCoincident) {
        m_scaleN = m_scaleE = d;
        m_localDistance = d;
        m_localAzimuth = std::atan2(e2 - e1, n2 - n1);
    } else {
        // Zero marks the local pair as coincident; SetGlobalPoints tests for it and falls back to
        // scale 1 without rotation.
        m_scaleN = m_scaleE = m_localDistance = m_localAzimuth = 0.0;
    }
    m_theta = 0.0;
    // The sign is kept, so the later ratio is negative when one grid rises from point 1 to point 2
    // and the other falls.
    m_scaleH = std::fabs(h2 - h1) > kCoincident ? h2 - h1 : 0.0;
}

// Turns the stored local distances into ratios of local to global: 200 locally over 100 globally
// gives a plane scale of 2. Point 1 becomes the fixed point of the shift, and the rotation is the
// difference of the two azimuths.
void CLocalGrid::SetGlobalPoints(double e1, double n1, double h1, double e2, double n2, double h2)
{
    m_global[0] = e1;
    m_global[1] = n1;
    m_global[2] = h1;
    const double d = std::hypot(e2 - e1, n2 - n1);
    if (d > kCoincident && m_scaleE != 0.0 && m_scaleN != 0.0) {
        m_globalDistance = d;
        m_globalAzimuth = std::atan2(e2 - e1, n2 - n1);
        m_scaleE /= d;
        m_scaleN /= d;
        m_theta = m_globalAzimuth - m_localAzimuth;
    } else {
        m_globalDistance = m_globalAzimuth = m_theta = 0.0;
        m_scaleE = m_scaleN = 1.0;
    }
    // Heights are scaled only if both pairs differ in height; otherwise the scale is 1 and heights
    // are just shifted.
    if (std::fabs(h2 - h1) > kCoincident)
        m_scaleH = m_scaleH == 0.0 ? 1.0 : m_scaleH / (h2 - h1);
    else
        m_scaleH = 1.0;
    m_globalRotation = 0.0;
}

// Refreshes everything derived from the scales and the angle; call it after the setters, or the
// conversions work with old inverses and an old rotation. It does not call the wrapped
// projection's Setup.
void CLocalGrid::Setup()
{
    // A zero scale has no inverse, so it is replaced by 1 before the divisions below.
    if (m_scaleE == 0.0)
        m_scaleE = 1.0;
    if (m_scaleN == 0.0)
        m_scaleN = 1.0;
    if (m_scaleH == 0.0)
        m_scaleH = 1.0;
    m_invScaleE = 1.0 / m_scaleE;
    m_invScaleN = 1.0 / m_scaleN;
    m_invScaleH = 1.0 / m_scaleH;
    m_sinTheta = std::sin(m_theta);
    m_cosTheta = std::cos(m_theta);
    // Root mean square of the two plane scales, used where one figure must serve every direction;
    // it is the scale itself, without sign, when both are equal.
    m_meanScale = std::sqrt((m_scaleE * m_scaleE + m_scaleN * m_scaleN) / 2.0);
}

const char* CLocalGrid::GetName() const
{
    if (m_kind == 1)
        return "Local Grid (Point and Azimuth)";
    if (m_kind == 2)
        return "Local Grid (Two Common Points)";
    return "N/A";
}

CGridPoint& CLocalGrid::Forward(const CGeographicPoint& in, CGridPoint& out) const
{
    // Without a wrapped projection there is no grid to start from, so the result is zero
    // coordinates marked with this object.
    if (!m_wrapped) {
        out.Northing = out.Easting = out.Height = 0.0;
        out.SetProjection(this);
        return out;
    }
    m_wrapped->Forward(in, out);
    return GridToLocal(out);
}

CGeographicPoint& CLocalGrid::Inverse(const CGridPoint& in, CGeographicPoint& out) const
{
    if (!m_wrapped) {
        out.Latitude = out.Longitude = out.Height = 0.0;
        return out;
    }
    // The work is done on a copy because the input is const and LocalToGrid changes its argument
    // in place.
    CGridPoint copy(m_wrapped.get());
    copy.Easting = in.Easting;
    copy.Northing = in.Northing;
    copy.Height = in.Height;
    copy.SetEllipsoid(in.GetEllipsoid());
    LocalToGrid(copy);
    // LocalToGrid has marked the copy with this object, so the wrapped projection is set again
    // before it receives the point.
    copy.SetProjection(m_wrapped.get());
    return m_wrapped->Inverse(copy, out);
}

// Reduces to the global fixed point, rotates, scales along the local axes and adds the local fixed
// point, all in place. With a rotation of 90 degrees and scales of 1, a global offset of 100 east
// and 0 north becomes 0 east and 100 north.
void CLocalGrid::GlobalToLocalXYZ(double& e, double& n, double& h) const
{
    const double dE = e - m_global[0];
    const double dN = n - m_global[1];
    // The reduced differences are held in dE and dN because e is overwritten here before n is
    // computed.
    e = (m_cosTheta * dE - m_sinTheta * dN) * m_scaleE + m_local[0];
    n = (m_sinTheta * dE + m_cosTheta * dN) * m_scaleN + m_local[1];
    h = (h - m_global[2]) * m_scaleH + m_local[2];
}

// Exact reverse of GlobalToLocalXYZ: the scales come off first, while the offsets still lie along
// the local axes, and then the transposed rotation is applied. Swapping these steps would give
// wrong results when the easting and northing scales differ.
void CLocalGrid::LocalToGlobalXYZ(double& e, double& n, double& h) const
{
    const double u = (n - m_local[1]) * m_invScaleN;
    const double v = (e - m_local[0]) * m_invScaleE;
    n = m_cosTheta * u - m_sinTheta * v + m_global[1];
    e = m_sinTheta * u + m_cosTheta * v + m_global[0];
    h = (h - m_local[2]) * m_invScaleH + m_global[2];
}

CGridPoint& CLocalGrid::GridToLocal(CGridPoint& point) const
{
    GlobalToLocalXYZ(point.Easting, point.Northing, point.Height);
    point.SetProjection(this);
    return point;
}

CGridPoint& CLocalGrid::LocalToGrid(CGridPoint& point) const
{
    LocalToGlobalXYZ(point.Easting, point.Northing, point.Height);
    point.SetProjection(this);
    return point;
}

// A local azimuth is the grid azimuth less the rotation, so the rotation adds to the wrapped
// projection's convergence.
double CLocalGrid::GetConvergence(const CGeographicPoint& point) const
{
    return (m_wrapped ? m_wrapped->GetConvergence(point) : 0.0) + m_theta;
}

std::uint32_t CLocalGrid::ComputeScaleAndConvergence(std::uint32_t mode, const CGridPoint& p1, const CGridPoint& p2,
                                                     double* lineScale, double* crossScale, double* convergence1,
                                                     double* arcToChord1, double* convergence2,
                                                     double* arcToChord2) const
{
    if (!m_wrapped) {
        if (lineScale)
            *lineScale = m_meanScale;
        if (crossScale)
            *crossScale = m_meanScale;
        if (convergence1)
            *convergence1 = m_theta;
        if (arcToChord1)
            *arcToChord1 = 0.0;
        if (arcToChord2)
            *arcToChord2 = 0.0;
        return 0;
    }
    const std::uint32_t result = m_wrapped->ComputeScaleAndConvergence(
        mode, p1, p2, lineScale, crossScale, convergence1, arcToChord1, convergence2, arcToChord2);
    // The plane step multiplies lengths after the projection has done so, hence the product of
    // both scales. Outputs passed as null are skipped.
    if (lineScale)
        *lineScale *= m_meanScale;
    if (crossScale)
        *crossScale *= m_meanScale;
    if (convergence1)
        *convergence1 += m_theta;
    return result;
}

double CLocalGrid::GetLineScale(const CGridPoint& p1, const CGridPoint& p2) const
{
    return (m_wrapped ? m_wrapped->GetLineScale(p1, p2) : 1.0) * m_meanScale;
}

double CLocalGrid::GetPointScale(const CGeographicPoint& point) const
{
    return (m_wrapped ? m_wrapped->GetPointScale(point) : 1.0) * m_meanScale;
}

// Rebuilds point 2 from the distance and azimuth, since only point 1 is stored. It gets the height
// of point 1, and equals point 1 when the distance is zero, as in the point and azimuth case.
void CLocalGrid::GetLocalDefinition(double point1[3], double point2[3], double& distance, double& azimuth,
                                    double& rotation, double& scaleE, double& scaleN, double& scaleH) const
{
    for (int i = 0; i < 3; ++i)
        point1[i] = point2[i] = m_local[i];
    if (m_localDistance != 0.0) {
        point2[0] = m_local[0] + m_localDistance * std::sin(m_localAzimuth);
        point2[1] = m_local[1] + m_localDistance * std::cos(m_localAzimuth);
    }
    distance = m_localDistance;
    azimuth = m_localAzimuth;
    rotation = m_theta;
    scaleE = m_scaleE;
    scaleN = m_scaleN;
    scaleH = m_scaleH;
}

void CLocalGrid::GetGlobalDefinition(double point1[3], double point2[3], double& distance, double& azimuth,
                                     double& rotation, double& scaleE, double& scaleN, double& scaleH) const
{
    for (int i = 0; i < 3; ++i)
        point1[i] = point2[i] = m_global[i];
    if (m_globalDistance != 0.0) {
        point2[0] = m_global[0] + m_globalDistance * std::sin(m_globalAzimuth);
        point2[1] = m_global[1] + m_globalDistance * std::cos(m_globalAzimuth);
    }
    distance = m_globalDistance;
    azimuth = m_globalAzimuth;
    rotation = m_globalRotation;
    // The whole scale is reported with the local definition, so the global side reports 1.
    scaleE = scaleN = scaleH = 1.0;
}

// The wrapped projection's description comes first, then the stored definition; the rotation is
// formatted through a buffer on the stack that must live until the output statement ends.
std::ostream& CLocalGrid::Describe(std::ostream& out) const
{
    if (m_wrapped)
        m_wrapped->Describe(out);
    char rotation[64];
    out << "Local Grid:           " << GetName() << "\n"
        << "Local Easting:        " << m_local[0] << "\n"
        << "Local Northing:       " << m_local[1] << "\n"
        << "Local height:         " << m_local[2] << "\n"
        << "Global Easting:       " << m_global[0] << "\n"
        << "Global Northing:      " << m_global[1] << "\n"
        << "Global height:        " << m_global[2] << "\n"
        << "Scale Easting:        " << m_scaleE << "\n"
        << "Scale Northing:       " << m_scaleN << "\n"
        << "Scale height:         " << m_scaleH << "\n"
        << "Rotation angle:       " << FormatDmsText(4, m_theta, rotation, sizeof rotation) << "\n";
    return out;
}
