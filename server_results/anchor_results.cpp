/*
 * Writes, reads and compares anchor handling results and derives survey positions from them. The
 * results nest: the outer record holds anchors and tugs, and each of these holds positions and two
 * catenaries, with a version byte at each level. No field is tagged, so a writer and its reader
 * must list the same fields in the same order. Catenary points are offsets, which the end point
 * and touchdown methods add to a position of the same record. The last functions fill sample
 * anchors with straight catenaries.
 */
#include "server_results/anchor_results.h"

#include "server_results/archive_bounds.h"
#include "server_results/point_at_bearing.h"

#include <sstream>
#include <utility>

namespace Vyk::Anchor {

// The record stores the time as two plain fields, so a CVYKTime is built from them on each call. A
// change to the returned object does not reach the position; use SetTime for that.
CVYKTime AnchorPosition::Time() const
{
    TimeRecord record;
    record.day = day;
    record.seconds = seconds;
    return CVYKTime(record);
}

void AnchorPosition::SetTime(const CVYKTime& time)
{
    day = time.GetDay();
    seconds = time.GetSeconds();
}

// Doubles are compared exactly, without a tolerance, so a position holding a NaN is unequal even
// to itself.
bool operator==(const AnchorPosition& a, const AnchorPosition& b)
{
    return a.integer1 == b.integer1 && a.integer2 == b.integer2 && a.x == b.x && a.y == b.y && a.z == b.z &&
           a.values == b.values && a.value8 == b.value8 && a.value9 == b.value9 && a.day == b.day &&
           a.seconds == b.seconds;
}

// The fields go out one by one and must add up to the 120 bytes of the struct: 8 for the integers,
// 24 for x, y and z, 56 for the seven values, 16 for value8 and value9, 4 reserved, 12 for day and
// seconds.
void WriteAnchorPositionFields(IArchive& archive, const AnchorPosition& position)
{
    static constexpr std::uint8_t zeros[sizeof position.reserved] = {};
    archive.WriteInt32(position.integer1).WriteInt32(position.integer2);
    archive.WriteDouble(position.x).WriteDouble(position.y).WriteDouble(position.z);
    for (double value : position.values)
        archive.WriteDouble(value);
    archive.WriteDouble(position.value8).WriteDouble(position.value9);
    archive.WriteBytes(zeros, sizeof zeros);
    archive.WriteInt32(position.day).WriteDouble(position.seconds);
}

void ReadAnchorPositionFields(IArchive& archive, AnchorPosition& position)
{
    // The reserved bytes must still be consumed, or day and seconds would be read 4 bytes too
    // early. They go to a local buffer so that the position never takes them over.
    std::uint8_t ignored[sizeof position.reserved];
    archive.ReadInt32(position.integer1).ReadInt32(position.integer2);
    archive.ReadDouble(position.x).ReadDouble(position.y).ReadDouble(position.z);
    for (double& value : position.values)
        archive.ReadDouble(value);
    archive.ReadDouble(position.value8).ReadDouble(position.value9);
    archive.ReadBytes(ignored, sizeof ignored);
    archive.ReadInt32(position.day).ReadDouble(position.seconds);
}

void WriteAnchorPositionItem(IArchive& archive, const AnchorPosition& position)
{
    // The version byte makes an item 121 bytes long, the figure that the kMinimumBytes sums count
    // for each position.
    archive.WriteUInt8(1);
    WriteAnchorPositionFields(archive, position);
}

void ReadAnchorPositionItem(IArchive& archive, AnchorPosition& position)
{
    std::uint8_t version = 0;
    archive.ReadUInt8(version);
    if (version != 1)
        archive.Error(ARCHIVE_BAD_SCHEMA, "AnchorPosition");
    ReadAnchorPositionFields(archive, position);
}

// The flags reach just the two catenaries; positions and plain fields have no use for them. A
// field added or moved here needs the same change in serialize_from and in kMinimumBytes, and a
// new version number, since the reader accepts no other layout.
void AnchorResult::serialize_to(IArchive& archive, unsigned flags) const
{
    archive.WriteUInt8(kVersion);
    archive.WriteInt32(number).WriteString(name).WriteInt32(state).WriteInt32(integer_a);
    WriteAnchorPositionItem(archive, position1);
    WriteAnchorPositionItem(archive, position2);
    archive.WriteDouble(length);
    WriteRecordTime(archive, time);
    catenary1.serialize_to(archive, flags);
    archive.WriteInt32(integer_b).WriteString(text2);
    WriteAnchorPositionItem(archive, position3);
    catenary2.serialize_to(archive, flags);
    archive.WriteString(text3);
}

// Reads straight into the members, so after an exception the object holds new values up to the
// failing field and its earlier ones beyond it.
void AnchorResult::serialize_from(IArchive& archive)
{
    std::uint8_t version = 0;
    archive.ReadUInt8(version);
    if (version != kVersion)
        archive.Error(ARCHIVE_BAD_SCHEMA, "AnchorResult");
    archive.ReadInt32(number).ReadString(name).ReadInt32(state).ReadInt32(integer_a);
    ReadAnchorPositionItem(archive, position1);
    ReadAnchorPositionItem(archive, position2);
    archive.ReadDouble(length);
    time.serialize_from(archive);
    catenary1.serialize_from(archive);
    archive.ReadInt32(integer_b).ReadString(text2);
    ReadAnchorPositionItem(archive, position3);
    catenary2.serialize_from(archive);
    archive.ReadString(text3);
}

// Takes in the anchor's time and, through the catenaries, the times of their calculator statuses.
// Equal geometry with another time is therefore unequal.
bool AnchorResult::operator==(const AnchorResult& other) const
{
    return number == other.number && name == other.name && state == other.state && integer_a == other.integer_a &&
           position1 == other.position1 && position2 == other.position2 && length == other.length &&
           time == other.time && catenary1 == other.catenary1 && integer_b == other.integer_b && text2 == other.text2 &&
           position3 == other.position3 && catenary2 == other.catenary2 && text3 == other.text3;
}

// A result of 0.0 can also be a stored value; look at the points themselves to tell it from an
// empty catenary.
double AnchorResult::Catenary1StartValue() const
{
    return catenary1.points.empty() ? 0.0 : catenary1.points.front().value;
}

double AnchorResult::Catenary1EndValue() const
{
    return catenary1.points.empty() ? 0.0 : catenary1.points.back().value;
}

double AnchorResult::Catenary2EndValue() const
{
    return catenary2.points.empty() ? 0.0 : catenary2.points.back().value;
}

bool AnchorResult::EndPoint(Point3d& point) const
{
    point = Point3d{};
    if (catenary1.points.empty())
        return false;
    // The last point is an offset from position 1, and its w is taken off the height. With
    // position1.z 10, last.z -50 and last.w 2 the height is 10 - 50 - 2 = -42.
    const CatenaryPoint& last = catenary1.points.back();
    point.x = position1.x + last.x;
    point.y = position1.y + last.y;
    point.z = position1.z + last.z - last.w;
    return true;
}

namespace {
// The found point's offsets added to the base position.
bool AnchorTouchdownFrom(const CatenaryPoint* found, const AnchorPosition& base, Point3d& point, double& w)
{
    // The outputs are left alone when nothing was found, so callers zero them first.
    if (found == nullptr)
        return false;
    point.x = base.x + found->x;
    point.y = base.y + found->y;
    point.z = base.z + found->z;
    w = found->w;
    return true;
}
} // namespace

bool AnchorResult::TouchdownPoint(Point3d& point, double& w) const
{
    point = Point3d{};
    w = 0.0;
    // The height is compared with the z offsets of catenary 1, before any base position is added.
    // Outside state 4, or with an empty catenary 2, it stays exactly 0.0, which makes
    // FindTouchdown look for a point on the bottom first.
    double height = 0.0;
    if (state == 4 && !catenary2.points.empty())
        height = catenary2.points.back().z;
    // Only state 3 measures catenary 1 from position 3. An offset x of 25 with position3.x 1000
    // then gives 1025, whatever position 1 holds.
    const AnchorPosition& base = state == 3 ? position3 : position1;
    return AnchorTouchdownFrom(catenary1.FindTouchdown(height), base, point, w);
}

// The name comes last here, while an anchor has it right after its number. Each length precedes
// the catenary of the same digit.
void TugResult::serialize_to(IArchive& archive, unsigned flags) const
{
    archive.WriteUInt8(kVersion);
    archive.WriteInt32(number).WriteInt32(integer_a);
    WriteAnchorPositionItem(archive, position);
    archive.WriteDouble(length1);
    catenary1.serialize_to(archive, flags);
    archive.WriteDouble(length2);
    catenary2.serialize_to(archive, flags);
    archive.WriteString(name);
}

void TugResult::serialize_from(IArchive& archive)
{
    std::uint8_t version = 0;
    archive.ReadUInt8(version);
    if (version != kVersion)
        archive.Error(ARCHIVE_BAD_SCHEMA, "TugResult");
    archive.ReadInt32(number).ReadInt32(integer_a);
    ReadAnchorPositionItem(archive, position);
    archive.ReadDouble(length1);
    catenary1.serialize_from(archive);
    archive.ReadDouble(length2);
    catenary2.serialize_from(archive);
    archive.ReadString(name);
}

bool TugResult::operator==(const TugResult& other) const
{
    return number == other.number && integer_a == other.integer_a && position == other.position &&
           length1 == other.length1 && catenary1 == other.catenary1 && length2 == other.length2 &&
           catenary2 == other.catenary2 && name == other.name;
}

// Searches catenary 2, not catenary 1 as an anchor does, because that is the one measured from the
// tug's position.
bool TugResult::TouchdownPoint(Point3d& point, double& w) const
{
    point = Point3d{};
    w = 0.0;
    return AnchorTouchdownFrom(catenary2.FindTouchdown(0.0), position, point, w);
}

namespace {
// Empties the list, then reads count elements one by one; the one that fails
// is dropped, those before it stay.
template <typename Element>
void ReadAnchorResultList(IArchive& archive, std::vector<Element>& list, std::uint32_t minimumBytes)
{
    // Emptied before the count is read, so a failure on the count already leaves an empty list.
    list.clear();
    std::uint32_t count = 0;
    archive.ReadUInt32(count);
    Results::RequireBytesForCount(archive, count, minimumBytes);
    list.reserve(Results::ReserveForCount(archive, count));
    for (std::uint32_t i = 0; i < count; ++i) {
        // A fresh element on each pass gives fields that its reader leaves alone their defaults,
        // such as integer2 of a version 1 status. If reading throws, push_back is not reached.
        Element element;
        element.serialize_from(archive);
        list.push_back(std::move(element));
    }
}
} // namespace

void AnchorHandlingResults::serialize_to(IArchive& archive, unsigned flags) const
{
    archive.WriteUInt8(kVersion);
    archive.WriteUInt32(header_value);
    WriteRecordTime(archive, time);
    // The reader takes a count of positions, so this 1 must match the single item that follows.
    archive.WriteUInt32(1);
    WriteAnchorPositionItem(archive, reference_position);
    archive.WriteUInt32(static_cast<std::uint32_t>(anchors.size()));
    for (const AnchorResult& anchor : anchors)
        anchor.serialize_to(archive, flags);
    archive.WriteUInt32(static_cast<std::uint32_t>(tugs.size()));
    for (const TugResult& tug : tugs)
        tug.serialize_to(archive, flags);
    archive.WriteDouble(value_a).WriteDouble(value_b);
}

void AnchorHandlingResults::serialize_from(IArchive& archive)
{
    std::uint8_t version = 0;
    archive.ReadUInt8(version);
    if (version != kVersion)
        archive.Error(ARCHIVE_BAD_SCHEMA, "AnchorHandlingResults");
    archive.ReadUInt32(header_value);
    time.serialize_from(archive);
    // An item takes 121 bytes, so with 1000 bytes known to be left a count of 8 passes (968 bytes)
    // and 9 throws.
    std::uint32_t positions = 0;
    archive.ReadUInt32(positions);
    // Nothing is allocated for these, but a huge count must fail at once
    // rather than after billions of reads.
    Results::RequireBytesForCount(archive, positions, 1 + sizeof(AnchorPosition));
    // Each item overwrites the one before. With a count of 0 the reference position keeps the
    // value it had before the call.
    for (std::uint32_t i = 0; i < positions; ++i)
        ReadAnchorPositionItem(archive, reference_position);
    // Each list is emptied by its own call, so a failure among the anchors leaves the earlier tugs
    // in place.
    ReadAnchorResultList(archive, anchors, AnchorResult::kMinimumBytes);
    ReadAnchorResultList(archive, tugs, TugResult::kMinimumBytes);
    archive.ReadDouble(value_a).ReadDouble(value_b);
}

// Only the outer time is left out. The day and seconds of the reference position and the times
// inside the anchors and catenaries still count.
bool AnchorHandlingResults::operator==(const AnchorHandlingResults& other) const
{
    return header_value == other.header_value && reference_position == other.reference_position &&
           anchors == other.anchors && tugs == other.tugs && value_a == other.value_a && value_b == other.value_b;
}

// A linear search, since the lists need not be sorted by number. The pointer refers into the
// vector, so resizing the list or reading new results into it makes the pointer invalid.
const AnchorResult* AnchorHandlingResults::FindAnchor(std::int32_t wanted) const
{
    for (const AnchorResult& anchor : anchors) {
        if (anchor.number == wanted)
            return &anchor;
    }
    return nullptr;
}

AnchorResult* AnchorHandlingResults::FindAnchor(std::int32_t wanted)
{
    // The search is shared with the const overload; as_const selects it, as a plain call would
    // recurse here. Removing const is allowed because this object is not const.
    return const_cast<AnchorResult*>(std::as_const(*this).FindAnchor(wanted));
}

const TugResult* AnchorHandlingResults::FindTug(std::int32_t wanted) const
{
    for (const TugResult& tug : tugs) {
        if (tug.number == wanted)
            return &tug;
    }
    return nullptr;
}

TugResult* AnchorHandlingResults::FindTug(std::int32_t wanted)
{
    return const_cast<TugResult*>(std::as_const(*this).FindTug(wanted));
}

namespace {
// The remaining fields keep their defaults, among them 1.0 in value8 and value9 and -1.0 in
// seconds.
AnchorPosition AnchorPositionAt(const Point3d& point)
{
    AnchorPosition position;
    position.x = point.x;
    position.y = point.y;
    position.z = point.z;
    return position;
}
} // namespace

void MakeSampleAnchor(AnchorResult& anchor, std::int32_t n, const Point3d& from, const Point3d& to)
{
    anchor.Reset();
    anchor.number = n;
    // The stream takes the global locale, digit grouping included.
    std::ostringstream name;
    name << "anchor_" << n;
    anchor.name = name.str();
    anchor.state = 2;
    anchor.integer_a = 1;
    anchor.position1 = AnchorPositionAt(from);
    anchor.position2 = AnchorPositionAt(to);
    // The points are offsets from the start, so position 1 plus the last point's x and y lands on
    // position 2, within float rounding.
    MakeStraightCatenary(anchor.catenary1, n, from, to, 100);
    // Must follow the catenary. From (0, 0, 0) to (300, 400, 0) the sum over the 99 segments is
    // 500, within rounding.
    anchor.length = anchor.catenary1.Lengths().first;
}

void MakeSampleAnchorWithValue(AnchorResult& anchor, std::int32_t n, std::int32_t value, const Point3d& from,
                               const Point3d& to)
{
    // Clears what an earlier sample left. Name and position 2 are not set afterwards, so they stay
    // at their defaults.
    anchor.Reset();
    anchor.number = n;
    anchor.state = 1;
    anchor.integer_a = 1;
    anchor.position1 = AnchorPositionAt(from);
    anchor.integer_b = value;
    MakeStraightCatenary(anchor.catenary1, n, from, to, 100);
    anchor.length = anchor.catenary1.Lengths().first;
}

void MakeSampleAnchors(AnchorHandlingResults& results, const Point3d& centre, double radius, std::uint32_t count)
{
    // A count of 0 empties the list and skips the loop, so the division by count is never reached.
    // Anchors already in the list are reset one by one below.
    results.anchors.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // 360.0 makes this a floating-point division: 4 anchors stand at 0, 90, 180 and 270
        // degrees, and 7 are not cut to whole degrees.
        const double bearing = i * 360.0 / count;
        // Starting from the centre keeps its z, as only x and y are handed over to be computed.
        Point3d to = centre;
        point_at_bearing(centre.x, centre.y, radius, bearing, to.x, to.y);
        MakeSampleAnchor(results.anchors[i], static_cast<std::int32_t>(i), centre, to);
    }
}

} // namespace Vyk::Anchor
