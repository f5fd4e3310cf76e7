/*
 * Stores a polygon as one vector of 3-D points and provides its archiving, editing, measuring and
 * reshaping. Nothing derived is cached, so queries work from the current points. Area, containment
 * and the segment tests use x and y, while heights are carried along. RemoveCollinearPoints,
 * AverageGroups and Offset read original points while computing, so they fill a separate vector
 * and move it into m_points at the end. The sign of the area gives the orientation, and Offset
 * depends on it to pick the outer side.
 */
#include "survey/real_polygon.h"

#include "survey/navigation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

void CRealPolygon::sRealPoint::serialize_to(Vyk::IArchive& archive, unsigned) const
{
    archive.WriteDouble(x).WriteDouble(y).WriteDouble(z);
}

void CRealPolygon::sRealPoint::serialize_from(Vyk::IArchive& archive)
{
    archive.ReadDouble(x).ReadDouble(y).ReadDouble(z);
}

void CRealPolygon::serialize_to(Vyk::IArchive& archive, unsigned flags) const
{
    archive.WriteInt32(1);
    Vyk::WriteCompactCount(archive, static_cast<std::uint32_t>(m_points.size()));
    for (const sRealPoint& p : m_points)
        p.serialize_to(archive, flags);
}

void CRealPolygon::serialize_from(Vyk::IArchive& archive)
{
    std::int32_t version = 0;
    archive.ReadInt32(version);
    if (version != 1)
        archive.Error(Vyk::ARCHIVE_BAD_SCHEMA, "Real Polygon");
    const std::uint32_t count = Vyk::ReadCompactCount(archive);
    // Points arrive over the network: the count alone never sizes storage,
    // and a short archive leaves this polygon as it was.
    std::vector<sRealPoint> points;
    // A count of 1,000,000 reserves room for 4096 points; past that the vector grows with points
    // already read.
    points.reserve(std::min<std::uint32_t>(count, 4096));
    for (std::uint32_t i = 0; i < count; ++i) {
        sRealPoint p;
        p.serialize_from(archive);
        points.push_back(p);
    }
    m_points = std::move(points);
}

// The result tells whether this polygon has points afterwards, so copying an empty polygon clears
// this one and returns false.
bool CRealPolygon::Assign(const CRealPolygon& other)
{
    if (this != &other)
        m_points = other.m_points;
    return !m_points.empty();
}

bool CRealPolygon::SetPoint(std::size_t i, double x, double y, double z)
{
    if (i >= m_points.size())
        return false;
    m_points[i] = sRealPoint(x, y, z);
    return true;
}

void CRealPolygon::Append(const CRealPolygon& other, bool reverse)
{
    if (other.m_points.empty())
        return;
    const std::vector<sRealPoint> source = other.m_points; // other may be this polygon
    if (reverse)
        m_points.insert(m_points.end(), source.rbegin(), source.rend());
    else
        m_points.insert(m_points.end(), source.begin(), source.end());
}

void CRealPolygon::SetRect(double x1, double y1, double x2, double y2)
{
    // The loop writes x and y alone: points already present keep their heights, and points added
    // by the resize have z 0. With x1 < x2 and y1 < y2 the corners run anticlockwise, y up.
    m_points.resize(4);
    const double xs[4] = {x1, x2, x2, x1};
    const double ys[4] = {y1, y1, y2, y2};
    for (int i = 0; i < 4; ++i) {
        m_points[i].x = xs[i];
        m_points[i].y = ys[i];
    }
}

bool CRealPolygon::GetExtent(double& minX, double& minY, double& maxX, double& maxY) const
{
    if (m_points.empty())
        return false;
    minX = maxX = m_points[0].x;
    minY = maxY = m_points[0].y;
    for (const sRealPoint& p : m_points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return true;
}

void CRealPolygon::GetMean(double& x, double& y, double& z) const
{
    x = y = z = 0.0;
    if (m_points.empty())
        return;
    for (const sRealPoint& p : m_points) {
        x += p.x;
        y += p.y;
        z += p.z;
    }
    const double n = static_cast<double>(m_points.size());
    x /= n;
    y /= n;
    z /= n;
}

double CRealPolygon::GetHeightRange(double& minZ, double& maxZ) const
{
    // With no points the outputs keep this inverted pair and the result is minus infinity, so
    // callers can tell it from a flat polygon's 0.
    minZ = DBL_MAX;
    maxZ = -DBL_MAX;
    if (m_points.empty())
        return -std::numeric_limits<double>::infinity();
    for (const sRealPoint& p : m_points) {
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    return maxZ - minZ;
}

// Shoelace sum over the closed outline, positive when anticlockwise with y up. For (0,0), (1,0),
// (1,1), (0,1) the terms are 0, 1, 1 and 0, so the area is 1.
double CRealPolygon::GetArea() const
{
    const std::size_t n = m_points.size();
    if (n < 3)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const sRealPoint& next = m_points[(i + 1) % n];
        const sRealPoint& prev = m_points[(i + n - 1) % n];
        sum += m_points[i].x * (next.y - prev.y);
    }
    return sum / 2.0;
}

bool CRealPolygon::IsClockwise() const
{
    return m_points.size() >= 3 && GetArea() < 0.0;
}

double CRealPolygon::GetLength() const
{
    double length = 0.0;
    for (std::size_t i = 1; i < m_points.size(); ++i)
        length += ArcLength2D(m_points[i - 1].x, m_points[i - 1].y, m_points[i].x, m_points[i].y,
                              0.0);
    return length;
}

// Tests the vertices of other by even-odd ray casting towards larger x. Outlines that cross
// without a vertex of other falling inside give false, and so does a polygon tested against
// itself.
bool CRealPolygon::ContainsAnyPoint(const CRealPolygon& other) const
{
    const std::size_t n = m_points.size();
    if (this == &other || n < 3)
        return false;
    for (const sRealPoint& q : other.m_points) {
        bool inside = false;
        for (std::size_t k = 0, j = n - 1; k < n; j = k++) {
            const sRealPoint& vk = m_points[k];
            const sRealPoint& vj = m_points[j];
            // The half-open range gives a vertex's y to one side of the ray, and it skips
            // horizontal edges, so the division below has no zero denominator.
            const bool spans = (vk.y <= q.y && q.y < vj.y) || (vj.y <= q.y && q.y < vk.y);
            if (spans && q.x < (vj.x - vk.x) * (q.y - vk.y) / (vj.y - vk.y) + vk.x)
                inside = !inside;
        }
        if (inside)
            return true;
    }
    return false;
}

bool CRealPolygon::SegmentsIntersect(double x1, double y1, double x2, double y2, double x3,
                                     double y3, double x4, double y4)
{
    // den is the cross product of the two directions. Near zero the segments count as parallel, so
    // collinear segments that overlap also give false.
    const double den = (y4 - y3) * (x2 - x1) - (x4 - x3) * (y2 - y1);
    if (std::fabs(den) < 1e-6)
        return false;
    // ua and ub are the fractions along each segment where the two lines meet. Diagonals
    // (0,0)-(2,2) and (0,2)-(2,0) give den = -8 and ua = ub = 0.5.
    const double ua = ((x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3)) / den;
    const double ub = ((x2 - x1) * (y1 - y3) - (y2 - y1) * (x1 - x3)) / den;
    return ua >= 0.0 && ua <= 1.0 && ub >= 0.0 && ub <= 1.0;
}

bool CRealPolygon::IntersectsSegment(double x1, double y1, double x2, double y2) const
{
    for (std::size_t i = 1; i < m_points.size(); ++i) {
        const sRealPoint& a = m_points[i - 1];
        const sRealPoint& b = m_points[i];
        if (SegmentsIntersect(x1, y1, x2, y2, a.x, a.y, b.x, b.y))
            return true;
    }
    return false;
}

// Returns a value from 0 up to 360 that rises with the true anticlockwise angle from +x but needs
// no trigonometry. It suits sorting, not measuring: dx = 1, dy = 3 gives 67.5, where the real
// angle is about 71.6. Coincident points give 0.
double CRealPolygon::PseudoAngle(const sRealPoint& p, const sRealPoint& q)
{
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    const double s = std::fabs(dx) + std::fabs(dy);
    double t = s == 0.0 ? 0.0 : dy / s;
    if (dx < 0.0)
        t = 2.0 - t;
    else if (dy < 0.0)
        t = t + 4.0;
    return 90.0 * t;
}

namespace {

struct HullRecord
{
    CRealPolygon::sRealPoint point;
    double angle = 0.0;
    double distance = 0.0;
};

} // namespace

// Graham scan: sort the points by angle round a pivot, then walk them and drop those that bend the
// wrong way. The points are copied into work before out is cleared, so out may be this polygon.
void CRealPolygon::ConvexHull(CRealPolygon& out) const
{
    if (m_points.size() < 4) {
        out.m_points = m_points;
        return;
    }
    std::vector<HullRecord> work;
    for (const sRealPoint& p : m_points)
        work.push_back({p, 0.0, 0.0});
    out.m_points.clear();

    std::size_t pivotIndex = 0;
    for (std::size_t i = 1; i < work.size(); ++i) {
        const sRealPoint& p = work[i].point;
        const sRealPoint& best = work[pivotIndex].point;
        // The lowest point, rightmost on a tie, is certain to be a corner, and the angles to the
        // other points then stay within 0 to 180.
        if (p.y < best.y || (p.y == best.y && p.x > best.x))
            pivotIndex = i;
    }
    const HullRecord pivot = work[pivotIndex];
    work.erase(work.begin() + static_cast<std::ptrdiff_t>(pivotIndex));

    for (HullRecord& r : work) {
        r.angle = PseudoAngle(pivot.point, r.point);
        r.distance = VectorLength2D(r.point.x - pivot.point.x, r.point.y - pivot.point.y);
    }
    std::stable_sort(work.begin(), work.end(), [](const HullRecord& a, const HullRecord& b) {
        return a.angle != b.angle ? a.angle < b.angle : a.distance < b.distance;
    });
    // Of several points on one ray, only the farthest can be a corner. Nearer points sort first,
    // so erasing i while its successor has the same angle leaves the farthest.
    for (std::size_t i = 0; i + 1 < work.size();) {
        if (work[i].angle == work[i + 1].angle)
            work.erase(work.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    // The pivot goes in again as the last candidate so that the closing edge is tested too; the
    // final pop_back removes this second copy.
    work.push_back(pivot);

    std::vector<sRealPoint>& hull = out.m_points;
    hull.push_back(pivot.point);
    hull.push_back(work[0].point);
    for (std::size_t i = 1; i < work.size();) {
        const sRealPoint& r = work[i].point;
        const sRealPoint& a = hull[hull.size() - 2];
        const sRealPoint& b = hull.back();
        // When r lies on side 1 of the line from a to b, b is no corner. The same r is then tried
        // against the shortened hull, so i does not advance. The size test protects the pivot and
        // the first point.
        if (hull.size() > 2 && PointSideOfLine(a.x, a.y, b.x, b.y, r.x, r.y) == 1) {
            hull.pop_back();
            continue;
        }
        if (!(r == hull.back()))
            hull.push_back(r);
        ++i;
    }
    hull.pop_back();
}

// Each inner point is tested against its original neighbours, not the last kept point. The first
// and last points stay even when they lie in line across the closing edge.
int CRealPolygon::RemoveCollinearPoints()
{
    const std::size_t n = m_points.size();
    if (n < 3)
        return 0;
    std::vector<sRealPoint> kept;
    kept.push_back(m_points[0]);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const sRealPoint& a = m_points[i - 1];
        const sRealPoint& b = m_points[i];
        const sRealPoint& c = m_points[i + 1];
        if (PointSideOfLine(a.x, a.y, b.x, b.y, c.x, c.y) != 0)
            kept.push_back(b);
    }
    kept.push_back(m_points[n - 1]);
    const int removed = static_cast<int>(n - kept.size());
    m_points = std::move(kept);
    return removed;
}

void CRealPolygon::AverageGroups(int g)
{
    if (g < 2)
        return;
    std::vector<sRealPoint> averaged;
    const std::size_t group = static_cast<std::size_t>(g);
    for (std::size_t start = 0; start < m_points.size(); start += group) {
        const std::size_t end = std::min(start + group, m_points.size());
        sRealPoint mean;
        for (std::size_t i = start; i < end; ++i) {
            mean.x += m_points[i].x;
            mean.y += m_points[i].y;
            mean.z += m_points[i].z;
        }
        // The last group may be short and is divided by its own size: five points with g = 2 give
        // three, the last one unchanged.
        const double count = static_cast<double>(end - start);
        averaged.emplace_back(mean.x / count, mean.y / count, mean.z / count);
    }
    m_points = std::move(averaged);
}

// Moves each edge by d and puts each vertex where its two moved edges meet. For a closed outline a
// positive d grows the polygon in either orientation: with an anticlockwise unit square and d = 1,
// the corner (1,0) goes to (2,-1). Heights stay.
void CRealPolygon::Offset(double d)
{
    const std::size_t n = m_points.size();
    if (n < 2)
        return;
    const bool clockwise = n >= 3 && GetArea() < 0.0;
    // Results go to a separate vector because each vertex needs the unmoved positions of both
    // neighbours.
    std::vector<sRealPoint> moved(n);
    for (std::size_t i = 0; i < n; ++i) {
        const sRealPoint& p = m_points[i];
        const sRealPoint& prev = m_points[(i + n - 1) % n];
        const sRealPoint& next = m_points[(i + 1) % n];
        const double bp = VectorBearingDeg(prev.x - p.x, prev.y - p.y);
        const double bn = VectorBearingDeg(next.x - p.x, next.y - p.y);
        const double bpMoved = NormalizeDegrees(clockwise ? bp + 90.0 : bp - 90.0);
        const double bnMoved = NormalizeDegrees(clockwise ? bn - 90.0 : bn + 90.0);
        double ax, ay, bx, by, cx, cy, dx, dy;
        PolarPoint(p.x, p.y, d, bpMoved, ax, ay);
        PolarPoint(prev.x, prev.y, d, bpMoved, bx, by);
        PolarPoint(p.x, p.y, d, bnMoved, cx, cy);
        PolarPoint(next.x, next.y, d, bnMoved, dx, dy);
        double x, y;
        if (!IntersectLinesByBearings(ax, ay, bx, by, cx, cy, dx, dy, &x, &y)) {
            // Parallel moved edges (a straight run): the vertex moves square to them.
            x = cx;
            y = cy;
        }
        moved[i] = sRealPoint(x, y, p.z);
    }
    m_points = std::move(moved);
}
