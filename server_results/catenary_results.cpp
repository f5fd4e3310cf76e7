/*
 * Stores catenaries, each a calculator status and a list of points, and measures them. Writers and
 * readers mirror each other field by field, and a point's reserved bytes are written as zeros and
 * skipped on reading. The searches and length sums walk the points in stored order and rely on it,
 * taking neighbours as joined by straight segments. The sample makers at the end build a status
 * and evenly spaced points.
 */
#include "server_results/catenary_results.h"

#include "server_results/archive_bounds.h"

#include <cmath>
#include <stdexcept>

namespace Vyk::Anchor {

bool operator==(const CatenaryPoint& a, const CatenaryPoint& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w && a.flags == b.flags && a.value == b.value &&
           a.integer == b.integer;
}

void WriteCatenaryPoint(IArchive& archive, const CatenaryPoint& point)
{
    // One buffer serves both reserved fields, so neither may grow beyond 7 bytes, here or in
    // ReadCatenaryPoint.
    static constexpr std::uint8_t zeros[7] = {};
    archive.WriteFloat(point.x).WriteFloat(point.y).WriteFloat(point.z).WriteFloat(point.w);
    archive.WriteUInt8(point.flags);
    archive.WriteBytes(zeros, sizeof point.reserved1);
    archive.WriteDouble(point.value).WriteInt32(point.integer);
    archive.WriteBytes(zeros, sizeof point.reserved2);
}

void ReadCatenaryPoint(IArchive& archive, CatenaryPoint& point)
{
    std::uint8_t ignored[7];
    archive.ReadFloat(point.x).ReadFloat(point.y).ReadFloat(point.z).ReadFloat(point.w);
    archive.ReadUInt8(point.flags);
    archive.ReadBytes(ignored, sizeof point.reserved1);
    archive.ReadDouble(point.value).ReadInt32(point.integer);
    archive.ReadBytes(ignored, sizeof point.reserved2);
}

void WriteRecordTime(IArchive& archive, const CVYKTime& time)
{
    // Flags are fixed at 0, so a record's time has the same form whatever flags its owner was
    // given.
    time.serialize_to(archive, 0);
}

void CatenaryCalculatorStatus::serialize_to(IArchive& archive, unsigned /*flags*/) const
{
    archive.WriteUInt8(kVersion);
    archive.WriteInt32(state).WriteInt32(error_code).WriteString(error_text).WriteString(second_text);
    archive.WriteDouble(real_value);
    WriteRecordTime(archive, time);
    archive.WriteInt32(integer1).WriteInt32(integer2);
}

void CatenaryCalculatorStatus::serialize_from(IArchive& archive)
{
    std::uint8_t version = 0;
    archive.ReadUInt8(version);
    if (version != 1 && version != 2)
        archive.Error(ARCHIVE_BAD_SCHEMA, "CatenaryCalculatorStatus");
    archive.ReadInt32(state).ReadInt32(error_code).ReadString(error_text).ReadString(second_text);
    archive.ReadDouble(real_value);
    time.serialize_from(archive);
    archive.ReadInt32(integer1);
    // Version 1 ends before this field. integer2 then keeps its earlier value, so reset a reused
    // status before reading into it.
    if (version >= 2)
        archive.ReadInt32(integer2);
}

bool CatenaryCalculatorStatus::operator==(const CatenaryCalculatorStatus& other) const
{
    return state == other.state && error_code == other.error_code && error_text == other.error_text &&
           second_text == other.second_text && real_value == other.real_value && time == other.time &&
           integer1 == other.integer1 && integer2 == other.integer2;
}

void CatenaryResult::serialize_to(IArchive& archive, unsigned flags) const
{
    archive.WriteUInt8(kVersion);
    archive.WriteInt32(number);
    status.serialize_to(archive, flags);
    archive.WriteUInt32(static_cast<std::uint32_t>(points.size()));
    for (const CatenaryPoint& point : points)
        WriteCatenaryPoint(archive, point);
}

void CatenaryResult::serialize_from(IArchive& archive)
{
    std::uint8_t version = 0;
    archive.ReadUInt8(version);
    if (version != kVersion)
        archive.Error(ARCHIVE_BAD_SCHEMA, "CatenaryResult");
    archive.ReadInt32(number);
    status.serialize_from(archive);
    // Cleared only after the status was read, so an error up to there leaves the earlier points in
    // place.
    points.clear();
    std::uint32_t count = 0;
    archive.ReadUInt32(count);
    // The struct's size stands for a point's size in the archive, so the two must stay equal.
    Results::RequireBytesForCount(archive, count, sizeof(CatenaryPoint));
    points.reserve(Results::ReserveForCount(archive, count));
    for (std::uint32_t i = 0; i < count; ++i) {
        CatenaryPoint point;
        ReadCatenaryPoint(archive, point);
        points.push_back(point);
    }
}

bool CatenaryResult::operator==(const CatenaryResult& other) const
{
    return number == other.number && status == other.status && points == other.points;
}

// Returns the first such point in stored order. The pointer refers into points and is invalid once
// the list changes.
const CatenaryPoint* CatenaryResult::FindFirstOnBottom() const
{
    for (const CatenaryPoint& point : points) {
        if (point.IsOnBottom())
            return &point;
    }
    return nullptr;
}

const CatenaryPoint* CatenaryResult::FindTouchdown(double height) const
{
    if (points.empty())
        return nullptr;
    // An exact comparison: 0.0 means that no height is requested, and only then does a point on
    // the bottom win over the lowest w.
    if (height == 0.0) {
        if (const CatenaryPoint* onBottom = FindFirstOnBottom())
            return onBottom;
    }
    // Near the requested height the wire is taken to touch down; the lowest
    // w found up to there is the best estimate.
    constexpr double kHeightTolerance = 0.09;
    const CatenaryPoint* kept = nullptr;
    for (const CatenaryPoint& point : points) {
        // The strict comparison keeps the earlier of two points with equal w.
        if (kept == nullptr || point.w < kept->w)
            kept = &point;
        // The check comes after the update, so the point that ends the search can still be chosen.
        // For height -50, z of -20, -49.95 and -60 with w of 5, 3 and 1 stops at the second point
        // and returns it. If no point comes within the tolerance, the whole list is searched.
        if (height != 0.0 && std::fabs(point.z - height) < kHeightTolerance)
            break;
    }
    return kept;
}

namespace {
double CatenarySegmentLength(const CatenaryPoint& a, const CatenaryPoint& b)
{
    // Widened before subtracting, so that the difference is not rounded to float.
    const double dx = double{b.x} - double{a.x};
    const double dy = double{b.y} - double{a.y};
    const double dz = double{b.z} - double{a.z};
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
} // namespace

// Returns the total length and the part lying on the bottom. A segment counts as on the bottom
// only when both its ends do: points at x 0, 3 and 7 on one line, the last two on the bottom, give
// 7 and 4. Fewer than two points give 0 and 0.
std::pair<double, double> CatenaryResult::Lengths() const
{
    double total = 0.0;
    double onBottom = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double length = CatenarySegmentLength(points[i - 1], points[i]);
        total += length;
        if (points[i - 1].IsOnBottom() && points[i].IsOnBottom())
            onBottom += length;
    }
    return {total, onBottom};
}

// Returns the length from the first point to the first one on the bottom, and the horizontal
// distance between them. Points (0, 0, 0), (3, 0, -4) and (6, 0, -8), only the last on the bottom,
// give 10 and 6. If no point is on the bottom, the full length comes back with a distance of 0.
std::pair<double, double> CatenaryResult::SuspendedLength() const
{
    if (points.size() < 2 || points.front().IsOnBottom())
        return {0.0, 0.0};
    double length = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        length += CatenarySegmentLength(points[i - 1], points[i]);
        if (points[i].IsOnBottom()) {
            const double dx = double{points[i].x} - double{points.front().x};
            const double dy = double{points[i].y} - double{points.front().y};
            return {length, std::hypot(dx, dy)};
        }
    }
    return {length, 0.0};
}

void MakeSampleStatus(CatenaryCalculatorStatus& status, bool success)
{
    status.Reset();
    status.real_value = 0.1;
    status.time.SetNowUtc();
    status.state = 2;
    // State 2 is set either way, so only the error code and text tell a failed sample from a good
    // one.
    if (!success) {
        status.error_code = 12;
        status.error_text = "Terrible Errror old boy";
    }
}

void MakeStraightCatenary(CatenaryResult& result, std::int32_t number, const Point3d& from, const Point3d& to,
                          int count)
{
    // Checked before the reset, so a bad count leaves the result as it was. A count of 1 would
    // make last 0 and divide by it below.
    if (count < 2)
        throw std::invalid_argument("MakeStraightCatenary needs at least 2 points");
    result.Reset();
    result.number = number;
    MakeSampleStatus(result.status, true);
    result.ReservePoints(static_cast<std::size_t>(count));
    const double last = count - 1;
    for (int i = 0; i < count; ++i) {
        CatenaryPoint point;
        // Points are offsets from the start, not grid positions. From x 100 to x 199 with 100
        // points, point i gets 99 * i / 99 = i, so x runs from 0 to 99.
        point.x = static_cast<float>((to.x - from.x) * i / last);
        point.y = static_cast<float>((to.y - from.y) * i / last);
        point.z = static_cast<float>((to.z - from.z) * i / last);
        point.flags = CatenaryPoint::kSampleFlag;
        result.AddPoint(point);
    }
}

void MakeStraightCatenary(CatenaryResult& result, const Point3d& from, const Point3d& to, int count)
{
    MakeStraightCatenary(result, 0, from, to, count);
}

} // namespace Vyk::Anchor
