/*
 * Models one piece of a survey line, straight, curved or reduced to a point, and locates positions
 * relative to it. End points, KPs and radius are the input; ComputeGeometry derives lengths,
 * bearings and centre from them and must run after any of these changes, except that SetKps
 * updates the KP scale itself. Evaluate then works out along, offset, KP and height for one
 * position and keeps the result, which the Get methods read. PositionAt goes the other way, from
 * KP and offset to coordinates.
 */
#include "survey/section.h"

#include "survey/navigation.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Within this distance of an end point the bearing to it means little, so the evaluators treat the
// position as being on it.
constexpr double kAtPoint = 1e-5;

// Rounding can push a ratio such as chord over diameter just past 1, where asin and acos would
// return NaN.
double SectionClampUnit(double v)
{
    return std::clamp(v, -1.0, 1.0);
}

// Moves the entry of one tag to another tag, both ways.
void SwapTags(SectionAttributes& attributes, std::uint32_t a, std::uint32_t b)
{
    const auto ia = attributes.find(a);
    const auto ib = attributes.find(b);
    const bool hasA = ia != attributes.end();
    const bool hasB = ib != attributes.end();
    // Both values are read before either entry is erased, as erasing ends the iterators. A tag
    // that was missing leaves its partner missing afterwards instead of storing 0.
    const double va = hasA ? ia->second : 0.0;
    const double vb = hasB ? ib->second : 0.0;
    attributes.erase(a);
    attributes.erase(b);
    if (hasA)
        attributes[b] = va;
    if (hasB)
        attributes[a] = vb;
}

} // namespace

SectionAttributes MakeSectionAttributes(double sos1, double sos2, double eos1, double eos2)
{
    return {{kTagSos1, sos1}, {kTagSos2, sos2}, {kTagEos1, eos1}, {kTagEos2, eos2}};
}

SectionAttributes MakeEosAttributes(double eos1, double eos2)
{
    return {{kTagEos1, eos1}, {kTagEos2, eos2}};
}

CSection::CSection(const SectionDefinition& d, bool openStart, bool openEnd)
    : m_start{d.startX, d.startY, d.startZ, d.startKp}
    , m_end{d.endX, d.endY, d.endZ, d.endKp}
    , m_attributes(d.attributes)
    , m_flags((openStart ? OPEN_START : 0) | (openEnd ? OPEN_END : 0))
{
    m_geometry.radius = d.radius;
    ComputeGeometry();
}

CSection::CSection(const SectionPoint& start, const SectionPoint& end, double radius,
                   const SectionAttributes& attributes, bool openStart, bool openEnd)
    : m_start(start)
    , m_end(end)
    , m_attributes(attributes)
    , m_flags((openStart ? OPEN_START : 0) | (openEnd ? OPEN_END : 0))
{
    m_geometry.radius = radius;
    ComputeGeometry();
}

// Rebuilds everything in m_geometry from the end points and the radius, which is the one input
// kept there. Radius 0 means straight; a positive radius turns right along the section, a negative
// one left.
void CSection::ComputeGeometry()
{
    SectionGeometry& g = m_geometry;
    const double r = g.radius;
    g.dx = m_end.x - m_start.x;
    g.dy = m_end.y - m_start.y;
    g.dz = m_end.z - m_start.z;
    g.centreX = (m_start.x + m_end.x) / 2.0;
    g.centreY = (m_start.y + m_end.y) / 2.0;
    g.chord = std::sqrt(g.dx * g.dx + g.dy * g.dy);
    g.chord3d = std::sqrt(g.dx * g.dx + g.dy * g.dy + g.dz * g.dz);
    g.kpScale = 1.0;
    g.arcRatio = 1.0;
    g.chordBearing = VectorBearingDeg(g.dx, g.dy);
    if (r == 0.0) {
        g.startBearing = g.endBearing = g.chordBearing;
        g.length = g.chord;
        g.length3d = g.chord3d;
        g.sagitta = 0.0;
    } else {
        g.startBearing = ArcTangentBearingDeg(g.dx, g.dy, r, true);
        g.endBearing = ArcTangentBearingDeg(g.dx, g.dy, r, false);
        g.length = ArcLengthOfVector(g.dx, g.dy, 0.0, r);
        g.length3d = g.dz != 0.0 ? std::sqrt(g.length * g.length + g.dz * g.dz) : g.length;
        g.sagitta = ArcSagittaOfVector(g.dx, g.dy, r);
    }
    // A flatter arc keeps the chord midpoint as its centre.
    if (g.sagitta > kArcSagitta) {
        const double u = g.dx / g.chord;
        const double v = g.dy / g.chord;
        // (nx, ny) is the unit normal on the side of the turn, and h the distance from chord to
        // centre. From (0,0) to (0,6) with radius 5, h = sqrt(25 - 9) = 4 and the centre is (4,3).
        // The max covers a radius shorter than half the chord.
        const double nx = r > 0.0 ? v : -v;
        const double ny = r > 0.0 ? -u : u;
        const double h = std::sqrt(std::max(r * r - g.chord * g.chord / 4.0, 0.0));
        g.centreX += nx * h;
        g.centreY += ny * h;
    }
    if (g.length > 0.0)
        g.kpScale = (m_end.kp - m_start.kp) / g.length;
    if (r != 0.0 && g.chord > 0.0)
        g.arcRatio = g.length / g.chord;
}

// Archive

void CSection::serialize_to(Vyk::IArchive& archive, unsigned) const
{
    // Writes the inputs alone; serialize_from rebuilds the geometry and starts without an
    // evaluation.
    archive.WriteInt32(4);
    archive.WriteDouble(m_start.x).WriteDouble(m_start.y).WriteDouble(m_start.z);
    archive.WriteDouble(m_end.x).WriteDouble(m_end.y).WriteDouble(m_end.z);
    archive.WriteDouble(m_geometry.radius).WriteDouble(m_start.kp).WriteDouble(m_end.kp);
    archive.WriteInt32(static_cast<std::int32_t>(m_attributes.size()));
    for (const auto& [tag, value] : m_attributes)
        archive.WriteInt32(static_cast<std::int32_t>(tag)).WriteDouble(value);
    archive.WriteInt32(m_flags);
}

// The older layout has room for the two SOS values but no attribute list, so other attributes are
// dropped. Reading it back uses the SOS pair for the EOS pair as well.
void CSection::WriteVersion3(Vyk::IArchive& archive) const
{
    archive.WriteInt32(3);
    archive.WriteDouble(m_start.x).WriteDouble(m_start.y).WriteDouble(m_start.z);
    archive.WriteDouble(m_end.x).WriteDouble(m_end.y).WriteDouble(m_end.z);
    archive.WriteDouble(m_geometry.radius).WriteDouble(m_start.kp).WriteDouble(m_end.kp);
    archive.WriteDouble(GetAttribute(kTagSos1)).WriteDouble(GetAttribute(kTagSos2));
    archive.WriteInt32(m_flags);
}

void CSection::serialize_from(Vyk::IArchive& archive)
{
    std::int32_t version = 0;
    archive.ReadInt32(version);
    m_version = version;
    if (version != 3 && version != 4)
        archive.Error(Vyk::ARCHIVE_BAD_SCHEMA, "Section");

    SectionPoint start, end;
    double radius = 0.0;
    archive.ReadDouble(start.x).ReadDouble(start.y).ReadDouble(start.z);
    archive.ReadDouble(end.x).ReadDouble(end.y).ReadDouble(end.z);
    archive.ReadDouble(radius).ReadDouble(start.kp).ReadDouble(end.kp);
    SectionAttributes attributes;
    if (version == 3) {
        double a = 0.0, b = 0.0;
        archive.ReadDouble(a).ReadDouble(b);
        attributes = MakeSectionAttributes(a, b, a, b);
    } else {
        std::int32_t count = 0;
        archive.ReadInt32(count);
        // Each entry is read before it is stored: a false count runs into
        // the end of the archive instead of sizing anything.
        for (std::int32_t i = 0; i < count; ++i) {
            std::int32_t tag = 0;
            double value = 0.0;
            archive.ReadInt32(tag).ReadDouble(value);
            attributes[static_cast<std::uint32_t>(tag)] = value;
        }
    }
    std::int32_t flags = 0;
    archive.ReadInt32(flags);

    // The members are set after the last read, then the geometry is derived, and the old
    // evaluation is discarded because it belonged to the previous section.
    m_start = start;
    m_end = end;
    m_geometry.radius = radius;
    m_attributes = std::move(attributes);
    m_flags = flags;
    ComputeGeometry();
    m_evaluation = SectionEvaluation();
    m_evaluated = false;
}

// Compares exact values and includes the last evaluation, so two sections with equal geometry
// differ once they have been evaluated at different positions. The archive version they were read
// from counts too.
bool CSection::operator==(const CSection& o) const
{
    const SectionGeometry& g = m_geometry;
    const SectionGeometry& h = o.m_geometry;
    const SectionEvaluation& e = m_evaluation;
    const SectionEvaluation& f = o.m_evaluation;
    return m_version == o.m_version && m_start.x == o.m_start.x && m_start.y == o.m_start.y &&
           m_start.z == o.m_start.z && m_start.kp == o.m_start.kp && m_end.x == o.m_end.x &&
           m_end.y == o.m_end.y && m_end.z == o.m_end.z && m_end.kp == o.m_end.kp &&
           g.radius == h.radius && g.centreX == h.centreX && g.centreY == h.centreY &&
           g.length == h.length && g.length3d == h.length3d &&
           g.startBearing == h.startBearing && g.endBearing == h.endBearing &&
           m_flags == o.m_flags && e.x == f.x && e.y == f.y && e.z == f.z &&
           e.heading == f.heading && e.along == f.along && e.offset == f.offset &&
           e.distanceToStart == f.distanceToStart && e.distanceToEnd == f.distanceToEnd &&
           e.bearingToStart == f.bearingToStart && e.bearingToEnd == f.bearingToEnd &&
           e.tangentBearing == f.tangentBearing && e.heightAbove == f.heightAbove &&
           e.kp == f.kp;
}

// Editing

void CSection::SetRadius(double radius)
{
    m_geometry.radius = radius;
    ComputeGeometry();
    RefreshEvaluation();
}

void CSection::SetEndPoints(double sx, double sy, double sz, double ex, double ey, double ez)
{
    m_start.x = sx;
    m_start.y = sy;
    m_start.z = sz;
    m_end.x = ex;
    m_end.y = ey;
    m_end.z = ez;
    ComputeGeometry();
    RefreshEvaluation();
}

void CSection::SetEndPointsAndRadius(double sx, double sy, double sz, double ex, double ey,
                                     double ez, double radius)
{
    // The radius goes in first so that the single ComputeGeometry in SetEndPoints already uses it.
    m_geometry.radius = radius;
    SetEndPoints(sx, sy, sz, ex, ey, ez);
}

void CSection::SetSection(double sx, double sy, double sz, double ex, double ey, double ez,
                          double startKp, double endKp, double radius)
{
    ResetSection();
    m_start = {sx, sy, sz, startKp};
    m_end = {ex, ey, ez, endKp};
    m_geometry.radius = radius;
    ComputeGeometry();
}

void CSection::SetKps(double startKp, double endKp)
{
    m_start.kp = startKp;
    m_end.kp = endKp;
    // The scale is the one derived geometry value that depends on the KPs, so the rest need not be
    // computed again.
    m_geometry.kpScale = m_geometry.length > 0.0 ? (endKp - startKp) / m_geometry.length : 1.0;
}

void CSection::ReverseSection()
{
    if (m_geometry.length == 0.0)
        return;
    std::swap(m_start, m_end);
    // What was recorded at the start now belongs to the end: SOS1 = 3 and EOS1 = 7 become SOS1 = 7
    // and EOS1 = 3. The open flags change places in the same way.
    SwapTags(m_attributes, kTagSos1, kTagEos1);
    SwapTags(m_attributes, kTagSos2, kTagEos2);
    const int open = m_flags & (OPEN_START | OPEN_END);
    m_flags &= ~(OPEN_START | OPEN_END);
    if (open & OPEN_START)
        m_flags |= OPEN_END;
    if (open & OPEN_END)
        m_flags |= OPEN_START;
    // The curve stays where it is, but travelled backwards a right turn becomes a left turn.
    m_geometry.radius = -m_geometry.radius;
    ComputeGeometry();
    RefreshEvaluation();
}

// Places this section beside source, a to the right and b forwards; opposite turns both directions
// round. KPs, attributes and flags of this section stay, and heights become 0. The new values are
// complete before any member is written, so source may be this section.
void CSection::OffsetSection(const CSection& source, double a, double b, bool opposite)
{
    const SectionGeometry& g = source.m_geometry;
    const SectionPoint& s = source.m_start;
    const SectionPoint& e = source.m_end;
    double sx, sy, ex, ey, radius;
    if (source.IsArc()) {
        const double r = g.radius;
        // The centre lies right of a right-hand arc and left of a left-hand one. The flag is true
        // when moving by a leads away from the centre, and sign turns the radial unit vectors to
        // match.
        const bool flag = (!opposite) != (r > 0.0);
        const double sign = flag ? 1.0 : -1.0;
        const double rsx = sign * (s.x - g.centreX) / std::fabs(r);
        const double rsy = sign * (s.y - g.centreY) / std::fabs(r);
        const double rex = sign * (e.x - g.centreX) / std::fabs(r);
        const double rey = sign * (e.y - g.centreY) / std::fabs(r);
        // T(v) turns v a quarter anticlockwise: (x, y) -> (-y, x).
        sx = s.x + a * rsx - b * rsy;
        sy = s.y + a * rsy + b * rsx;
        ex = e.x + a * rex - b * rey;
        ey = e.y + a * rey + b * rex;
        // The new radius is the distance from the unchanged centre to the moved end: a acts along
        // the radius and b square to it. With r = 100, a = 10, b = 0 and not opposite, the result
        // is 90.
        const double t = (flag ? a : -a) + std::fabs(r);
        radius = std::copysign(std::sqrt(b * b + t * t), r);
    } else {
        double dx = g.length > 0.0 ? (e.x - s.x) / g.length : 0.0;
        double dy = g.length > 0.0 ? (e.y - s.y) / g.length : 0.0;
        if (opposite) {
            dx = -dx;
            dy = -dy;
        }
        const double nx = dy;
        const double ny = -dx;
        sx = s.x + a * nx + b * dx;
        sy = s.y + a * ny + b * dy;
        ex = e.x + a * nx + b * dx;
        ey = e.y + a * ny + b * dy;
        radius = 0.0;
    }
    m_start.x = sx;
    m_start.y = sy;
    m_start.z = 0.0;
    m_end.x = ex;
    m_end.y = ey;
    m_end.z = 0.0;
    m_geometry.radius = radius;
    ComputeGeometry();
    RefreshEvaluation();
}

// Returns false, with output untouched, for a section without length. Otherwise output is
// replaced, so this section must not be one of its elements.
bool CSection::SplitSection(std::vector<CSection>& output, double maxLength) const
{
    double length = m_geometry.length;
    if (length <= 0.0)
        return false;
    output.clear();
    if (maxLength < 0.1) {
        output.push_back(*this);
        return true;
    }
    // Stops a rounding remainder from adding a piece: 100.000001 split at 50 would otherwise round
    // up to three pieces instead of two.
    if (std::fabs(length - std::round(length)) < 1e-5)
        length = std::round(length);
    // Arcs stay whole, and so does a length below 1.25 times the limit. With a limit of 100,
    // length 120 is kept, while 250 becomes three pieces of about 83.3.
    if (maxLength / length > 0.8 || IsArc()) {
        output.push_back(*this);
        return true;
    }
    const int n = static_cast<int>(std::ceil(length / maxLength));
    const double piece = length / n;
    const double dz = (m_end.z - m_start.z) / n;
    SectionPoint from{m_start.x, m_start.y, m_start.z, 0.0};
    for (int i = 0; i < n; ++i) {
        SectionPoint to;
        PolarPoint(from.x, from.y, piece, m_geometry.chordBearing, to.x, to.y);
        to.z = from.z + dz;
        output.emplace_back(from, to, 0.0, SectionAttributes(), false, false);
        from = to;
    }
    return true;
}

// Reading back

SectionDefinition CSection::GetDefinition() const
{
    return {m_start.x, m_start.y, m_start.z, m_end.x, m_end.y, m_end.z,
            m_geometry.radius, m_start.kp, m_end.kp, m_attributes};
}

double CSection::GetAttribute(std::uint32_t tag) const
{
    const auto it = m_attributes.find(tag);
    return it == m_attributes.end() ? 0.0 : it->second;
}

// Evaluation

void CSection::Evaluate(double x, double y, double z, double heading)
{
    SectionEvaluation& e = m_evaluation;
    // Repeated questions about one position are answered from the stored result. Height and
    // heading belong to the key, so a change in either causes a new calculation. Editing the
    // section must clear m_evaluated, or this test would return results for the old shape.
    if (m_evaluated && e.x == x && e.y == y && e.z == z && e.heading == heading)
        return;
    e = SectionEvaluation();
    m_evaluated = true;
    e.x = x;
    e.y = y;
    e.z = z;
    e.heading = heading;
    e.dxStart = x - m_start.x;
    e.dyStart = y - m_start.y;
    e.dxEnd = x - m_end.x;
    e.dyEnd = y - m_end.y;
    e.distanceToStart = VectorLength2D(e.dxStart, e.dyStart);
    e.distanceToEnd = VectorLength2D(e.dxEnd, e.dyEnd);
    e.bearingToStart = VectorBearingDeg(-e.dxStart, -e.dyStart);
    e.bearingToEnd = VectorBearingDeg(-e.dxEnd, -e.dyEnd);
    e.tangentBearing = m_geometry.startBearing;

    const double length = m_geometry.length;
    if (length > 0.0 && IsArc())
        EvaluateArc();
    else if (length > 0.0)
        EvaluateStraight();
    else
        EvaluatePoint();

    if (length > 0.0) {
        // Outside the section the KP is held at the nearer end unless that end is open. With KPs
        // 10 to 8 over length 1000 the scale is -0.002; along 1200 gives 7.6, which becomes 8 when
        // the end is closed. Falling KPs reverse both comparisons.
        e.kp = e.along * m_geometry.kpScale + m_start.kp;
        const bool ascending = m_end.kp >= m_start.kp;
        const bool beyondEnd = ascending ? e.kp > m_end.kp : e.kp < m_end.kp;
        const bool beforeStart = ascending ? e.kp < m_start.kp : e.kp > m_start.kp;
        if (!(m_flags & OPEN_END) && beyondEnd)
            e.kp = m_end.kp;
        if (!(m_flags & OPEN_START) && beforeStart)
            e.kp = m_start.kp;
    } else {
        e.kp = e.along + m_start.kp;
    }

    // The height of the line is interpolated by distance along and held level past either end.
    // From z 0 to 10 over length 100, along 25 gives 2.5, so z = 4 is 1.5 above.
    double height = m_start.z;
    if (m_geometry.dz != 0.0 && length > 0.0) {
        if (e.along >= length)
            height = m_end.z;
        else if (e.along > 0.0)
            height = m_start.z + m_geometry.dz * e.along / length;
    }
    e.heightAbove = z - height;
}

void CSection::EvaluateStraight()
{
    SectionEvaluation& e = m_evaluation;
    const SectionGeometry& g = m_geometry;
    if (e.distanceToStart < kAtPoint)
        return;
    if (e.distanceToEnd < kAtPoint) {
        e.along = g.length;
        return;
    }
    // k is the cosine between the section and the line from the start to the position. For a
    // section (0,0) to (0,10) and position (3,4), the distance is 5 and k is 0.8, so along is 4
    // and the offset 3. Offsets to the left are negative.
    const double k = (g.dy * e.dyStart + g.dx * e.dxStart) / (e.distanceToStart * g.length);
    e.along = e.distanceToStart * k;
    e.offset = e.distanceToStart * std::sqrt(std::max(1.0 - k * k, 0.0));
    if (AngleDifference(e.bearingToStart, g.startBearing) > 0.0)
        e.offset = -e.offset;
}

void CSection::EvaluatePoint()
{
    SectionEvaluation& e = m_evaluation;
    if (e.distanceToStart < kAtPoint)
        return;
    // A point has no direction of its own, so the caller's heading takes that part. Along is
    // positive while the point lies ahead on that heading.
    const double k = std::cos(NormalizeDegrees(e.bearingToStart - e.heading) * kDegToRad);
    e.along = e.distanceToStart * k;
    e.offset = e.distanceToStart * std::sqrt(std::max(1.0 - k * k, 0.0));
    if (AngleDifference(e.heading, e.bearingToStart) < 0.0)
        e.offset = -e.offset;
}

void CSection::EvaluateArc()
{
    SectionEvaluation& e = m_evaluation;
    const SectionGeometry& g = m_geometry;
    if (e.distanceToStart < kAtPoint)
        return;
    if (e.distanceToEnd < kAtPoint) {
        e.along = g.length;
        return;
    }
    const double r = g.radius;
    const double a = r >= 0.0 ? 90.0 : -90.0;
    // bS and bE are the bearings from the centre to the start and the end, a quarter turn back
    // from the tangents of a right-hand arc and forward for a left-hand one. sweep is counted
    // clockwise, so a left turn of 90 shows as 270.
    const double bS = NormalizeDegrees(g.startBearing - a);
    const double bE = NormalizeDegrees(g.endBearing - a);
    const double sweep = NormalizeDegrees(bE - bS);
    const double hQ = VectorBearingDeg(e.x - g.centreX, e.y - g.centreY);
    const double d = VectorLength2D(e.x - g.centreX, e.y - g.centreY);
    // A half circle has a sweep of 180 either way; the radius tells the turn.
    const bool clockwise = sweep < 180.0 || (sweep == 180.0 && r > 0.0);
    if (clockwise) {
        // Positive is right of the section: inside the circle on a right turn and, as r is
        // negative there, outside it on a left turn.
        e.offset = r - d;
        // The share of the swept angle gives the share of the length. For a quarter right turn of
        // radius 100 with bS = 270, a position at bearing 315 and distance 90 from the centre gets
        // along 78.54, half the length, and offset 10.
        e.along = g.length * NormalizeDegrees180(hQ - bS) / sweep;
        e.tangentBearing = NormalizeDegrees(hQ + 90.0);
    } else {
        e.offset = r + d;
        e.along = g.length * NormalizeDegrees180(bS - hQ) / (360.0 - sweep);
        e.tangentBearing = NormalizeDegrees(hQ - 90.0);
    }
    if (e.along <= g.length)
        return;
    // Beyond the arc: measure against the straight extension at the nearer end.
    const bool atStart = e.distanceToStart <= e.distanceToEnd;
    const SectionPoint& p = atStart ? m_start : m_end;
    const double direction = atStart ? NormalizeDegrees(g.startBearing + 180.0) : g.endBearing;
    const double vx = e.x - p.x;
    const double vy = e.y - p.y;
    // j is the distance out from the chosen end along its tangent. If that quarter turn ends at
    // (100,100) heading 90, position (130,95) has j = 30 and offset 5, and along is the arc length
    // plus 30.
    const double j = vx * std::sin(direction * kDegToRad) + vy * std::cos(direction * kDegToRad);
    e.offset = std::sqrt(std::max(vx * vx + vy * vy - j * j, 0.0));
    e.along = atStart ? -j : g.length + j;
    const double reference = atStart ? g.startBearing : g.endBearing;
    if (AngleDifference(VectorBearingDeg(vx, vy), reference) < 0.0)
        e.offset = -e.offset;
}

void CSection::RefreshEvaluation()
{
    const SectionEvaluation e = m_evaluation;
    // The position itself has not changed, so without clearing the flag Evaluate could return the
    // result for the old shape.
    m_evaluated = false;
    Evaluate(e.x, e.y, e.z, 0.0);
}

// The heading affects the result only for a section of zero length; lines and arcs use their own
// direction.
double CSection::GetOffset(double x, double y, double heading)
{
    Evaluate(x, y, 0.0, heading);
    return m_evaluation.offset;
}

double CSection::GetAlong(double x, double y, double heading)
{
    Evaluate(x, y, 0.0, heading);
    return m_evaluation.along;
}

double CSection::GetToGo(double x, double y, double heading)
{
    // To go turns negative once the position is past the end.
    Evaluate(x, y, 0.0, heading);
    return m_geometry.length - m_evaluation.along;
}

double CSection::GetDistanceToStart(double x, double y)
{
    Evaluate(x, y, 0.0, 0.0);
    return m_evaluation.distanceToStart;
}

double CSection::GetDistanceToEnd(double x, double y)
{
    Evaluate(x, y, 0.0, 0.0);
    return m_evaluation.distanceToEnd;
}

double CSection::GetBearingToStart(double x, double y)
{
    Evaluate(x, y, 0.0, 0.0);
    return m_evaluation.bearingToStart;
}

double CSection::GetBearingToEnd(double x, double y)
{
    Evaluate(x, y, 0.0, 0.0);
    return m_evaluation.bearingToEnd;
}

double CSection::GetBearingToNext(double x, double y)
{
    Evaluate(x, y, 0.0, 0.0);
    const SectionEvaluation& e = m_evaluation;
    if (m_geometry.length == 0.0 || e.along < 0.0)
        return e.bearingToStart;
    // From the start onwards the next point is the end, for as long as some length remains.
    if (m_geometry.length - e.along > 0.0)
        return e.bearingToEnd;
    return e.bearingToStart;
}

double CSection::EvaluateAt(double x, double y)
{
    Evaluate(x, y, 0.0, 0.0);
    return m_evaluation.tangentBearing;
}

double CSection::GetKpAt(double x, double y)
{
    Evaluate(x, y, 0.0, 0.0);
    return m_evaluation.kp;
}

double CSection::GetOffsetInKpDirection(double x, double y)
{
    Evaluate(x, y, 0.0, 0.0);
    // Evaluate signs the offset by the direction from start to end. Flipping it where KPs fall
    // makes positive mean right when facing rising KPs.
    return m_end.kp >= m_start.kp ? m_evaluation.offset : -m_evaluation.offset;
}

double CSection::GetHeightAbove(double x, double y, double z)
{
    Evaluate(x, y, z, 0.0);
    return m_evaluation.heightAbove;
}

int CSection::GetCompassSide(double x, double y)
{
    Evaluate(x, y, 0.0, 0.0);
    const SectionEvaluation& e = m_evaluation;
    // Turns the side into a compass quarter: 1 east, 2 west, 3 north, 4 south, and 0 within 0.01
    // of the line or point. On a section running north, left is west and gives 2; running east,
    // left is north and gives 3. For a point, the bearing from it to the position decides.
    if (m_geometry.length != 0.0 && std::fabs(e.offset) >= 0.01) {
        const double t = e.tangentBearing;
        const bool left = e.offset < 0.0;
        if (t >= 315.0 || t <= 45.0)
            return left ? 2 : 1;
        if (t > 45.0 && t < 135.0)
            return left ? 3 : 4;
        if (t >= 135.0 && t <= 225.0)
            return left ? 1 : 2;
        return left ? 4 : 3;
    }
    if (m_geometry.length == 0.0 && e.distanceToStart >= 0.01) {
        const double b = NormalizeDegrees(e.bearingToStart + 180.0);
        if (b >= 315.0 || b <= 45.0)
            return 3;
        if (b > 45.0 && b < 135.0)
            return 1;
        if (b >= 135.0 && b <= 225.0)
            return 4;
        return 2;
    }
    return 0;
}

// Other geometry

void CSection::PositionAt(double kp, double offset, double& x, double& y, double* z) const
{
    const SectionGeometry& g = m_geometry;
    const double scale = g.kpScale == 0.0 ? 1.0 : g.kpScale;
    // A section without length has one position to offer, so the offset is ignored there.
    if (g.length == 0.0 || ((kp - m_start.kp) / scale == 0.0 && offset == 0.0)) {
        x = m_start.x;
        y = m_start.y;
        if (z != nullptr)
            *z = m_start.z;
        return;
    }
    // The walk goes from the lower KP to the higher. On a falling section it starts at m_end with
    // bearings and radius reversed: for KPs 10 to 8, KP 9.5 gives f = 0.75 from the end. turn
    // later brings the heading back to the section's own direction.
    const bool reversed = !(m_start.kp < m_end.kp);
    const SectionPoint& low = reversed ? m_end : m_start;
    const SectionPoint& high = reversed ? m_start : m_end;
    const double walkStart = reversed ? NormalizeDegrees(g.endBearing + 180.0) : g.startBearing;
    const double walkEnd = reversed ? NormalizeDegrees(g.startBearing + 180.0) : g.endBearing;
    const double r = reversed ? -g.radius : g.radius;
    const double span = high.kp - low.kp;
    const double f = span != 0.0 ? (kp - low.kp) / span : 0.0;
    const double height = low.z + f * (high.z - low.z);
    const double turn = reversed ? 180.0 : 0.0;

    double heading = 0.0;
    if (!IsArc()) {
        x = low.x + f * g.length * std::sin(walkStart * kDegToRad);
        y = low.y + f * g.length * std::cos(walkStart * kDegToRad);
        heading = g.startBearing;
    } else if (f < 0.0) {
        x = low.x + f * g.length * std::sin(walkStart * kDegToRad);
        y = low.y + f * g.length * std::cos(walkStart * kDegToRad);
        heading = NormalizeDegrees(walkStart + turn);
    } else if (f > 1.0) {
        // Past the high end the position continues on the straight tangent there, as the branch
        // above does before the low end.
        const double beyond = span != 0.0 ? (kp - high.kp) / span : 0.0;
        x = high.x + beyond * g.length * std::sin(walkEnd * kDegToRad);
        y = high.y + beyond * g.length * std::cos(walkEnd * kDegToRad);
        heading = NormalizeDegrees(walkEnd + turn);
    } else {
        const double ch = VectorLength2D(high.x - low.x, high.y - low.y);
        const double absR = std::fabs(r);
        // theta is the full angle of the arc and m the chord from low to the wanted point;
        // direction is the chord bearing psi corrected by bend. For a quarter right turn of radius
        // 100 from (0,0) to (100,100) at f = 0.5, m is 76.54 and direction 45 - 22.5 = 22.5
        // degrees, giving (29.29, 70.71).
        const double theta = 2.0 * std::asin(SectionClampUnit(ch / (2.0 * r)));
        const double m = 2.0 * r * std::sin(f * theta / 2.0);
        const double psi = std::atan2(high.x - low.x, high.y - low.y);
        const double bend = std::acos(SectionClampUnit(ch / (2.0 * absR))) -
                            std::acos(SectionClampUnit(m / (2.0 * absR)));
        const double direction = r > 0.0 ? psi + bend : psi - bend;
        x = low.x + m * std::sin(direction);
        y = low.y + m * std::cos(direction);
        // The remaining chord to the high end gives the tangent: in the same example q and s are
        // both 67.5 degrees, so the tangent is 45.
        const double q = std::atan2(high.x - x, high.y - y);
        const double s = std::acos(SectionClampUnit(VectorLength2D(high.x - x, high.y - y) / (2.0 * absR)));
        const double tangent = r > 0.0 ? q + s - kHalfPi : q - s + kHalfPi;
        heading = NormalizeDegrees(tangent * kRadToDeg + turn);
    }
    if (offset != 0.0) {
        // heading follows the section from start to end, so falling KPs need the sign flipped.
        // Positive then means right when facing rising KPs, as in GetOffsetInKpDirection.
        const double signedOffset = m_start.kp < m_end.kp ? offset : -offset;
        const double across = (heading + 90.0) * kDegToRad;
        x += signedOffset * std::sin(across);
        y += signedOffset * std::cos(across);
    }
    if (z != nullptr)
        *z = height;
}

double CSection::GetVertexBisector(const CSection& next) const
{
    // a looks back along this section and b forward along next. Their mean may point to either
    // side, and the final test picks the one to the right of travel. Ending at bearing 0 with next
    // at 90 gives a = 180 and 135; with next at 270 the mean 225 turns into 45.
    const double a = NormalizeDegrees(m_geometry.endBearing + 180.0);
    const double b = next.m_geometry.startBearing;
    const double m = (a + b) / 2.0;
    return NormalizeDegrees(m - b) < 180.0 ? m : NormalizeDegrees(m + 180.0);
}

void CSection::NearestPoint3d(double x, double y, double z, SectionPoint& out) const
{
    // Copying the start also sets the KP of out, which stays the start's KP wherever the nearest
    // point falls.
    out = m_start;
    const double ex = m_end.x - m_start.x;
    const double ey = m_end.y - m_start.y;
    const double ez = m_end.z - m_start.z;
    const double l2 = ex * ex + ey * ey + ez * ez;
    if (m_geometry.length == 0.0 || l2 == 0.0)
        return;
    // Projects onto the straight line between the end points, even for an arc. The clamp turns
    // positions beyond either end into that end point.
    const double t = std::clamp(
        ((x - m_start.x) * ex + (y - m_start.y) * ey + (z - m_start.z) * ez) / l2, 0.0, 1.0);
    out.x = m_start.x + t * ex;
    out.y = m_start.y + t * ey;
    out.z = m_start.z + t * ez;
}

double CSection::Distance3d(double x, double y, double z) const
{
    // Measures to the point NearestPoint3d finds, so for an arc this is the distance to the chord.
    SectionPoint p;
    NearestPoint3d(x, y, z, p);
    return VectorLength3D(x - p.x, y - p.y, z - p.z);
}
