/*
 * Moves coordinates between fixed-layout binary records (nodes, fixes, offsets, positions and
 * results) and the datum transformation, and tells which kind of transformation a system uses. The
 * free functions copy coordinate triples in and out at fixed byte offsets: type 0 is latitude,
 * longitude and height, type 1 is easting, northing and height, and type 2, used in position
 * records, is geocentric X, Y and Z. The CDatumTrafo members read such a triple, run Convert on it
 * and write it back only if the conversion was accepted. They depend on the working setup and its
 * systems A and B, and they fetch convergence and scale factors after ComputeScaleFactors.
 */
#include "geodesy_legacy/trafo_records.h"

#include "core/angle_text.h"

#include "geodesy_legacy/datum_trafo.h"
#include "geodesy_legacy/ellipsoid.h"
#include "geodesy_legacy/geodesy_math.h"
#include "geodesy_legacy/grid_files.h"
#include "geodesy_legacy/grid_shifts.h"
#include "geodesy_legacy/local_grid.h"
#include "platform/mfc/clist.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace trafo_records_detail {

namespace rb = Vyk::RecordBytes;

// This is pi / 180; its reciprocal turns radians back into degrees.
constexpr double kRecordsRadPerDeg = 0.017453292519943295;

// Result record fields.
constexpr int kConvergence = 24;
// Here only FillResultFromPosition writes this second set. WriteResultTriple changes the first set
// alone, so after MoveResult the second still holds the position as first filled in.
constexpr int kLatitude2 = 48, kLongitude2 = 56, kEasting2 = 64, kNorthing2 = 72;
constexpr int kLatitude = 160, kLongitude = 168, kEasting = 176, kNorthing = 184;
constexpr int kHeight3 = 264, kWgsLatitude = 272, kWgsLongitude = 280, kWgsHeight = 288, kHeight4 = 296;
constexpr int kEllipsoidalHeight = 304, kGridHeight = 312;
constexpr int kScale1 = 344, kScale2 = 352;
constexpr int kOffsetDistance = 364, kOffsetBearing = 368;

// Besides guarding the record itself, this tells whether an optional template was passed, since an
// empty span has size 0.
bool WholeResult(std::size_t size)
{
    return size >= static_cast<std::size_t>(kResultRecordSize);
}

// The three offsets are given separately because the fields need not be adjacent: easting and
// northing lie at 176 and 184, but the grid height lies at 312.
void WriteTriple(rb::Bytes record, int first, int second, int third, const double* p)
{
    rb::WriteDouble(record, first, p[0]);
    rb::WriteDouble(record, second, p[1]);
    rb::WriteDouble(record, third, p[2]);
}

// An angle takes 16 bytes: degrees at 0, minutes at 4, seconds as a float at 8 and the hemisphere
// letter at 12. Between 32 and 64 a float steps by about 0.0000038 seconds, or roughly 0.1 mm of
// latitude, which limits what a round trip can preserve.
double ReadAngle(rb::ConstBytes record, int offset)
{
    DmsAngle angle{};
    angle.degrees = rb::ReadInt32(record, offset);
    angle.minutes = rb::ReadInt32(record, offset + 4);
    angle.seconds = rb::ReadFloat(record, offset + 8);
    angle.hemisphere = static_cast<char>(rb::ReadUInt8(record, offset + 12));
    return DmsToDegrees(angle);
}

void WriteAngle(rb::Bytes record, int offset, double degrees, bool latitude)
{
    DmsAngle angle{};
    // Seconds that would show as 60 carry into the minutes.
    angle.hemisphere = DegreesToDms(degrees, latitude, angle, 59.999996f);
    rb::WriteInt32(record, offset, angle.degrees);
    rb::WriteInt32(record, offset + 4, angle.minutes);
    rb::WriteFloat(record, offset + 8, angle.seconds);
    rb::WriteUInt8(record, offset + 12, static_cast<std::uint8_t>(angle.hemisphere));
    // The last three bytes of the slot are unused; zeroing them keeps old content out and gives
    // equal angles equal bytes.
    rb::FillBytes(record, offset + 13, 0, 3);
}

bool ReadAngleTriple(double* triple, rb::ConstBytes record, int latAt, int lonAt, int heightAt, bool radians)
{
    // Only the two angles are scaled; the height passes through in its own unit. The flag
    // describes the triple, as the record itself holds degrees.
    const double k = radians ? kRecordsRadPerDeg : 1.0;
    triple[0] = ReadAngle(record, latAt) * k;
    triple[1] = ReadAngle(record, lonAt) * k;
    triple[2] = rb::ReadDouble(record, heightAt);
    return true;
}

bool WriteAngleTriple(const double* triple, rb::Bytes record, int latAt, int lonAt, int heightAt, bool radians)
{
    // This is the inverse of the factor used for reading: 0.5 radians becomes 28.6479 degrees
    // before it is split into minutes and seconds.
    const double k = radians ? 1.0 / kRecordsRadPerDeg : 1.0;
    WriteAngle(record, latAt, triple[0] * k, true);
    WriteAngle(record, lonAt, triple[1] * k, false);
    rb::WriteDouble(record, heightAt, triple[2]);
    return true;
}

// The fields a position record takes from a node or fix.
void StartPosition(rb::Bytes position, int id, const std::string& name, int kind)
{
    // The whole record is cleared, so callers must set the type, system and coordinates after this
    // call. They must also have checked the size, because memset does not.
    std::memset(position.data(), 0, kPositionRecordSize);
    rb::WriteInt32(position, 4, id);
    // The name ends at its first zero byte or after 60 characters, which leaves room for the
    // terminator in the 61-byte field. If there is no zero byte, find returns the largest size and
    // the minimum picks 60.
    rb::WriteText(position, 12, 61, name.substr(0, std::min<std::size_t>(name.find('\0'), 60)).c_str());
    rb::WriteUInt8(position, 73, 1);
    rb::WriteInt32(position, 76, kind);
    rb::WriteInt32(position, 80, -2);
}

// What the three numbers mean depends on the type byte at 75 and the system index at 84, so a
// caller that changes the form of the coordinates must change those as well.
void WritePositionCoordinates(rb::Bytes position, const double* p)
{
    rb::WriteDouble(position, 88, p[0]);
    rb::WriteDouble(position, 96, p[1]);
    rb::WriteDouble(position, 104, p[2]);
}

// The three coordinates of a whole position record; false for a short one.
bool ReadPositionCoordinates(rb::ConstBytes position, double* p)
{
    if (position.size() < static_cast<std::size_t>(kPositionRecordSize))
        return false;
    p[0] = rb::ReadDouble(position, 88);
    p[1] = rb::ReadDouble(position, 96);
    p[2] = rb::ReadDouble(position, 104);
    return true;
}

} // namespace trafo_records_detail

bool ReadNodeTriple(double* triple, Vyk::RecordBytes::ConstBytes node, int type, bool radians)
{
    namespace rb = Vyk::RecordBytes;
    using namespace trafo_records_detail;
    if (triple == nullptr || node.size() < static_cast<std::size_t>(kNodeRecordMinSize))
        return false;
    // Angles and plane coordinates have separate slots in a node, but both types share the height
    // at 656.
    if (type == 0)
        return ReadAngleTriple(triple, node, 608, 624, 656, radians);
    if (type != 1)
        return false;
    // A node stores the plane coordinates in the opposite order to the triple: the first element
    // is at 648 and the second at 640. Reading them crosswise gives the easting-first order that
    // the result records also use.
    triple[0] = rb::ReadDouble(node, 648);
    triple[1] = rb::ReadDouble(node, 640);
    triple[2] = rb::ReadDouble(node, 656);
    return true;
}

// Writing either type replaces the shared height at 656, so a caller that wants to keep the old
// height must save it, as ConvertNode does.
bool WriteNodeTriple(const double* triple, Vyk::RecordBytes::Bytes node, int type, bool radians)
{
    namespace rb = Vyk::RecordBytes;
    using namespace trafo_records_detail;
    if (triple == nullptr || node.size() < static_cast<std::size_t>(kNodeRecordMinSize))
        return false;
    if (type == 0)
        return WriteAngleTriple(triple, node, 608, 624, 656, radians);
    if (type != 1)
        return false;
    // The same crosswise order as in ReadNodeTriple; changing one without the other would swap
    // easting and northing.
    rb::WriteDouble(node, 648, triple[0]);
    rb::WriteDouble(node, 640, triple[1]);
    rb::WriteDouble(node, 656, triple[2]);
    return true;
}

bool ReadFixTriple(double* triple, Vyk::RecordBytes::ConstBytes fix, int type, bool radians)
{
    using namespace trafo_records_detail;
    // A fix has slots for angles only, so plane types are refused rather than read from unrelated
    // bytes.
    if (triple == nullptr || type != 0 || fix.size() < static_cast<std::size_t>(kFixRecordMinSize))
        return false;
    return ReadAngleTriple(triple, fix, 24, 40, 56, radians);
}

bool WriteFixTriple(const double* triple, Vyk::RecordBytes::Bytes fix, int type, bool radians)
{
    using namespace trafo_records_detail;
    if (triple == nullptr || type != 0 || fix.size() < static_cast<std::size_t>(kFixRecordMinSize))
        return false;
    return WriteAngleTriple(triple, fix, 24, 40, 56, radians);
}

// Copies the node's coordinates as they stand, angles in degrees, and so needs no datum
// transformation. PositionFromNode is the variant that converts to geocentric.
bool PositionFromNodeUnconverted(Vyk::RecordBytes::ConstBytes node, Vyk::RecordBytes::Bytes position)
{
    namespace rb = Vyk::RecordBytes;
    using namespace trafo_records_detail;
    if (position.size() < static_cast<std::size_t>(kPositionRecordSize))
        return false;
    const int type = rb::ReadInt32(node, 24);
    double p[3];
    // Any type other than 0 is read from the plane slots. Doing this before StartPosition leaves
    // the position as it was when the node is refused.
    if (!ReadNodeTriple(p, node, type == 0 ? 0 : 1, false))
        return false;
    StartPosition(position, rb::ReadInt32(node, 0), rb::ReadText(node, 4, 20), 2);
    // The node's own type is kept, so a node of type 9 stays 9 although its coordinates were read
    // like those of type 1.
    rb::WriteUInt8(position, 75, static_cast<std::uint8_t>(type));
    rb::WriteInt32(position, 84, rb::ReadInt32(node, 32));
    WritePositionCoordinates(position, p);
    return true;
}

namespace trafo_records_detail {

// The fix's system index (its number from 1 less one); false for a number
// that has none (the least int).
bool FixSystemIndex(Vyk::RecordBytes::ConstBytes fix, int& index)
{
    const std::int32_t number = Vyk::RecordBytes::ReadInt32(fix, 20);
    // Subtracting 1 from the least int would overflow, which is undefined for signed integers.
    // Number 0 passes and gives index -1.
    if (number == std::numeric_limits<std::int32_t>::min())
        return false;
    index = number - 1;
    return true;
}

} // namespace trafo_records_detail

bool PositionFromFixUnconverted(Vyk::RecordBytes::ConstBytes fix, Vyk::RecordBytes::Bytes position)
{
    namespace rb = Vyk::RecordBytes;
    using namespace trafo_records_detail;
    if (position.size() < static_cast<std::size_t>(kPositionRecordSize))
        return false;
    double p[3];
    int system = 0;
    // Both reads must succeed before StartPosition clears the record, so a refused fix leaves the
    // position unchanged.
    if (!ReadFixTriple(p, fix, 0, false) || !FixSystemIndex(fix, system))
        return false;
    StartPosition(position, rb::ReadInt32(fix, 4), rb::ReadText(fix, 8, 12), 1);
    rb::WriteUInt8(position, 75, 0);
    rb::WriteInt32(position, 84, system);
    WritePositionCoordinates(position, p);
    return true;
}

// Result records hold angles as plain doubles in degrees, unlike the split angles of nodes and
// fixes. Each type has its own height as well, ellipsoidal at 304 and grid at 312.
bool ReadResultTriple(double* triple, Vyk::RecordBytes::ConstBytes record, int type, bool radians)
{
    namespace rb = Vyk::RecordBytes;
    using namespace trafo_records_detail;
    if (triple == nullptr || (type != 0 && type != 1))
        return false;
    if (type == 0) {
        const double k = radians ? kRecordsRadPerDeg : 1.0;
        triple[0] = rb::ReadDouble(record, kLatitude) * k;
        triple[1] = rb::ReadDouble(record, kLongitude) * k;
        triple[2] = rb::ReadDouble(record, kEllipsoidalHeight);
    } else {
        triple[0] = rb::ReadDouble(record, kEasting);
        triple[1] = rb::ReadDouble(record, kNorthing);
        triple[2] = rb::ReadDouble(record, kGridHeight);
    }
    return true;
}

// Writing one type leaves the fields of the other alone, so a result can carry the geographic and
// the grid form side by side.
bool WriteResultTriple(const double* triple, Vyk::RecordBytes::Bytes record, int type, bool radians)
{
    namespace rb = Vyk::RecordBytes;
    using namespace trafo_records_detail;
    if (triple == nullptr || (type != 0 && type != 1))
        return false;
    if (type == 0) {
        const double k = radians ? 1.0 / kRecordsRadPerDeg : 1.0;
        rb::WriteDouble(record, kLatitude, triple[0] * k);
        rb::WriteDouble(record, kLongitude, triple[1] * k);
        rb::WriteDouble(record, kEllipsoidalHeight, triple[2]);
    } else {
        WriteTriple(record, kEasting, kNorthing, kGridHeight, triple);
    }
    return true;
}

bool ClearResultTriple(Vyk::RecordBytes::Bytes record, int type)
{
    namespace rb = Vyk::RecordBytes;
    using namespace trafo_records_detail;
    const double zero[3] = {0.0, 0.0, 0.0};
    if (type == 0)
        return WriteResultTriple(zero, record, 0, false);
    if (type != 1)
        return false;
    // Clearing the grid form also resets what belongs to the projection: convergence to 0 and the
    // scale factors to 1, the value that changes nothing when multiplied. Clearing type 0 leaves
    // these fields alone.
    WriteResultTriple(zero, record, 1, false);
    rb::WriteFloat(record, kConvergence, 0.0f);
    rb::WriteDouble(record, kScale1, 1.0);
    rb::WriteDouble(record, kScale2, 1.0);
    return true;
}

// Turns a measured offset into a position record whose coordinates are a difference and not a
// point. Unlike StartPosition it does not clear the record, so bytes it does not set, such as the
// one at 74, keep what the caller had there.
bool PositionFromOffset(Vyk::RecordBytes::ConstBytes offset, Vyk::RecordBytes::Bytes position, bool polar)
{
    namespace rb = Vyk::RecordBytes;
    using namespace trafo_records_detail;
    if (position.size() < static_cast<std::size_t>(kPositionRecordSize))
        return false;
    rb::WriteInt32(position, 4, rb::ReadInt32(offset, 4));
    rb::WriteText(position, 12, 61, rb::ReadText(offset, 8, 60).c_str());
    rb::WriteUInt8(position, 73, 1);
    rb::WriteUInt8(position, 75, 2);
    // Kind 4 keeps the record out of ConvertPositionRecord, which accepts only kinds 1 and 2; a
    // difference must not be converted as if it were a point.
    rb::WriteInt32(position, 76, 4);
    rb::WriteInt32(position, 80, rb::ReadInt32(offset, 28));
    rb::WriteInt32(position, 84, -1);
    rb::WriteInt32(position, 120, rb::ReadInt32(offset, 52));
    const double v0 = rb::ReadFloat(offset, 32), v1 = rb::ReadFloat(offset, 36), v2 = rb::ReadFloat(offset, 40);
    const double s0 = rb::ReadFloat(offset, 44), s1 = rb::ReadFloat(offset, 48);
    if (polar) {
        // Distance and bearing (degrees) with their standard deviations.
        const double d = v0, b = v1 * kRecordsRadPerDeg, sd = s0, sb = s1 * kRecordsRadPerDeg;
        const double sn = std::sin(b), cs = std::cos(b);
        // The bearing runs clockwise from north, so the sine gives the east part: distance 100 at
        // 30 degrees becomes 50 east and 86.6025 north.
        rb::WriteDouble(position, 88, d * sn);
        rb::WriteDouble(position, 96, d * cs);
        rb::WriteDouble(position, 104, v2);
        // Error propagation through d * sin(b) and d * cos(b), taking the two errors as
        // independent. With distance 100, bearing 90 degrees and deviations of 0.01 and 0.1
        // degree, east gets 0.01 from the distance alone and north gets about 0.1745 from the
        // bearing alone.
        rb::WriteFloat(position, 112, static_cast<float>(std::sqrt(d * d * cs * cs * sb * sb + sd * sd * sn * sn)));
        rb::WriteFloat(position, 116, static_cast<float>(std::sqrt(sd * sd * cs * cs + d * d * sn * sn * sb * sb)));
    } else {
        rb::WriteDouble(position, 88, v0);
        rb::WriteDouble(position, 96, v1);
        rb::WriteDouble(position, 104, v2);
        rb::WriteFloat(position, 112, static_cast<float>(s0));
        rb::WriteFloat(position, 116, static_cast<float>(s1));
    }
    return true;
}

// --- Predicates ------------------------------------------------------------------

bool CDatumTrafo::PredicateSystem(int system, const CEllipsoid*& ellipsoid) const
{
    ellipsoid = nullptr;
    if (GetState() == 0)
        return false;
    // System B is tried first, so it wins when both systems have the same index; if B has no
    // ellipsoid, the test falls through to A.
    if (system == m_systemB && m_b.ellipsoid)
        ellipsoid = m_b.ellipsoid.get();
    else if (system == m_systemA)
        ellipsoid = m_a.ellipsoid.get();
    return ellipsoid != nullptr;
}

// An index outside the slots gives -1, which none of the predicates accept, so they answer false
// instead of reading past the slots.
int CDatumTrafo::ShiftTypeAt(int index) const
{
    if (index < 0 || index >= GeodeticSetup::kTransformationSlots)
        return -1;
    return m_working.GetTransformation(index).shiftType;
}

// Types 20 and 30 also count as seven-parameter and ten-parameter transformations in the next two
// predicates, so this can be true together with one of them.
bool CDatumTrafo::IsTimeDependentTransformation(int system, int index) const
{
    const CEllipsoid* e = nullptr;
    const int type = ShiftTypeAt(index);
    return PredicateSystem(system, e) && (type == 20 || type == 30);
}

bool CDatumTrafo::IsSevenParameterTransformation(int system, int index) const
{
    const CEllipsoid* e = nullptr;
    const int type = ShiftTypeAt(index);
    return PredicateSystem(system, e) && (type == 0 || type == 20);
}

bool CDatumTrafo::IsTenParameterTransformation(int system, int index) const
{
    const CEllipsoid* e = nullptr;
    const int type = ShiftTypeAt(index);
    return PredicateSystem(system, e) && (type == 10 || type == 30);
}

bool CDatumTrafo::IsNorthSeaTransformation(int system, int index) const
{
    const CEllipsoid* e = nullptr;
    // The order matters: the ellipsoid is null unless PredicateSystem succeeded, and the short
    // circuit keeps it from being used then. The ellipsoid tests return a match level, and WGS 84
    // is accepted one level lower than International 1924.
    return PredicateSystem(system, e) && ShiftTypeAt(index) == 1 &&
           (e->IsInternational1924() > 3 || e->IsWgs84() > 2);
}

bool CDatumTrafo::IsRdnaptransTransformation(int system, int index, int shiftType) const
{
    const CEllipsoid* e = nullptr;
    const int type = ShiftTypeAt(index);
    // A negative shiftType accepts any of the four types; otherwise only that exact type counts,
    // even one outside the four.
    const bool typeOk = shiftType < 0 ? (type == 4 || type == 5 || type == 8 || type == 9) : type == shiftType;
    // Either ellipsoid will do, because the system asked about may be at either end of the shift.
    return PredicateSystem(system, e) && typeOk && (e->IsGrs80() > 3 || e->IsBessel1841() > 3);
}

bool CDatumTrafo::IsOstnTransformation(int system, int index, int shiftType) const
{
    const CEllipsoid* e = nullptr;
    const int type = ShiftTypeAt(index);
    // As in IsRdnaptransTransformation, a negative argument accepts the whole group, here types 6
    // and 16.
    const bool typeOk = shiftType < 0 ? (type == 6 || type == 16) : type == shiftType;
    return PredicateSystem(system, e) && typeOk && (e->IsGrs80() > 3 || e->IsAiry1830() > 3);
}

bool CDatumTrafo::IsOsiTransformation(int system, int index) const
{
    const CEllipsoid* e = nullptr;
    return PredicateSystem(system, e) && ShiftTypeAt(index) == 7 &&
           (e->IsGrs80() > 3 || e->IsAiryModified1849() > 3);
}

bool CDatumTrafo::IsPrimeMeridianShift(int system, int index) const
{
    const CEllipsoid* e = nullptr;
    return PredicateSystem(system, e) && ShiftTypeAt(index) == 8900;
}

bool CDatumTrafo::UsesHarnGrid(int system) const
{
    const CEllipsoid* e = nullptr;
    // The grid tested here hangs on the ellipsoid itself, whereas UsesNadconGrid looks at the
    // shift between the two systems.
    return PredicateSystem(system, e) && e->IsGrs80() > 2 && e->GetGrid() != nullptr &&
           e->GetGrid()->GetGridType() == 3;
}

bool CDatumTrafo::UsesNadconGrid(int system) const
{
    const CEllipsoid* e = nullptr;
    // When both systems are the same there is no shift between them, so the answer is false
    // whatever m_shift holds.
    if (!PredicateSystem(system, e) || m_systemA == m_systemB)
        return false;
    // The cast gives null both for an empty m_shift and for a shift of another class, so one null
    // test covers both cases.
    const auto* nadcon = dynamic_cast<const CNadConShift*>(m_shift.get());
    return (e->IsClarke1866() > 3 || e->IsGrs80() > 2) && nadcon != nullptr && nadcon->GetGrid() != nullptr &&
           nadcon->GetGrid()->GetGridType() == 2;
}

bool CDatumTrafo::IsWgs84System(int system, int level) const
{
    const CEllipsoid* e = nullptr;
    return PredicateSystem(system, e) && e->IsWgs84() >= level;
}

bool CDatumTrafo::IsGrs80System(int system, int level) const
{
    const CEllipsoid* e = nullptr;
    return PredicateSystem(system, e) && e->IsGrs80() >= level;
}

bool CDatumTrafo::GetUtmZone(int& zone) const
{
    zone = 0;
    const int type = m_working.GetProjectionType();
    // A local grid wraps a projection; the zone then comes from the wrapped one.
    const CProjection* projection = m_a.localGrid != nullptr ? m_a.localGrid->GetWrapped() : m_a.projection;
    if ((type != 1 && type != 2) || projection == nullptr)
        return false;
    zone = projection->GetZone();
    // With a local grid the result is false although the zone has been set, so callers can still
    // read the zone of the underlying projection. In the earlier false return the zone is 0.
    return m_a.localGrid == nullptr;
}

// --- Result records ----------------------------------------------------------------

double CDatumTrafo::SetResultGridFromGeographic(Vyk::RecordBytes::Bytes record, Vyk::RecordBytes::ConstBytes templ,
                                                int system)
{
    namespace rb = Vyk::RecordBytes;
    using namespace trafo_records_detail;
    if (!WholeResult(record.size()) || GetState() == 0)
        return 0.0;
    double p[3];
    ReadResultTriple(p, record, 0, false);
    // The system is the same at both ends, so this changes only the form of the coordinates, from
    // geographic to grid, and yields the height difference.
    const double dh = Convert(p, 0, 1, system, system, false);
    // Nothing has been written yet, so a refusal leaves the record as it was. The 0.0 can also be
    // a true difference; LastConvertRefused tells the two apart.
    if (LastConvertRefused())
        return 0.0;
    WriteResultTriple(p, record, 1, false);
    // A whole template supplies convergence and scale factors as they stand, so it should belong
    // to a point where they also hold for this record.
    if (WholeResult(templ.size())) {
        rb::WriteFloat(record, kConvergence, rb::ReadFloat(templ, kConvergence));
        rb::WriteDouble(record, kScale1, rb::ReadDouble(templ, kScale1));
        rb::WriteDouble(record, kScale2, rb::ReadDouble(templ, kScale2));
    } else {
        // This call takes no coordinates and works from the state of the object, so it must follow
        // the Convert above and precede the getters below.
        ComputeScaleFactors(system, 1);
        rb::WriteFloat(record, kConvergence, static_cast<float>(GetConvergence(system, false)));
        rb::WriteDouble(record, kScale1, GetScaleFactor1(system));
        rb::WriteDouble(record, kScale2, GetScaleFactor2(system));
    }
    return dh;
}

double CDatumTrafo::SetResultGeographicFromGrid(Vyk::RecordBytes::Bytes record, Vyk::RecordBytes::ConstBytes templ,
                                                int system)
{
    namespace rb = Vyk::RecordBytes;
    using namespace trafo_records_detail;
    if (!WholeResult(record.size()) || GetState() == 0)
        return 0.0;
    double p[3];
    ReadResultTriple(p, record, 1, false);
    // The reverse of SetResultGridFromGeographic: the grid fields are the input and stay as they
    // are, and only the geographic fields are replaced.
    const double dh = Convert(p, 1, 0, system, system, false);
    if (LastConvertRefused())
        return 0.0;
    WriteResultTriple(p, record, 0, false);
    if (WholeResult(templ.size())) {
        rb::WriteFloat(record, kConvergence, rb::ReadFloat(templ, kConvergence));
        rb::WriteDouble(record, kScale1, rb::ReadDouble(templ, kScale1));
        rb::WriteDouble(record, kScale2, rb::ReadDouble(templ, kScale2));
    } else {
        // As in the other direction, the factors are worked out after Convert and before the
        // getters read them.
        ComputeScaleFactors(system, 1);
        rb::WriteFloat(record, kConvergence, static_cast<float>(GetConvergence(system, false)));
        rb::WriteDouble(record, kScale1, GetScaleFactor1(system));
        rb::WriteDouble(record, kScale2, GetScaleFactor2(system));
    }
    return dh;
}

int CDatumTrafo::ConvertResult(Vyk::RecordBytes::Bytes record, int inputType, int outputType, int from, int to)
{
    using namespace trafo_records_detail;
    if (!WholeResult(record.size()) || (inputType != 0 && inputType != 1) || (outputType != 0 && outputType != 1))
        return 0;
    // By default the conversion runs from system B to system A.
    if (from == -1)
        from = m_systemB;
    if (to == -1)
        to = m_systemA;
    double p[3];
    // The result needs no test: the size and both types were checked above, so the triple is sure
    // to be filled.
    ReadResultTriple(p, record, inputType, false);
    // This number is a failure marker and not a computed height, which is why it is compared
    // exactly. On failure the record stays unchanged.
    if (Convert(p, inputType, outputType, from, to, false) == -999.0)
        return 0;
    WriteResultTriple(p, record, outputType, false);
    return 1;
}

int CDatumTrafo::SetResultWgs84(Vyk::RecordBytes::Bytes record, int inputType, int system)
{
    namespace rb = Vyk::RecordBytes;
    using namespace trafo_records_detail;
    if (!WholeResult(record.size()))
        return 0;
    const double zero[3] = {0.0, 0.0, 0.0};
    // The fields are zeroed before anything can fail, so a record never keeps the WGS 84 position
    // of an earlier point.
    WriteTriple(record, kWgsLatitude, kWgsLongitude, kWgsHeight, zero);
    if (m_working.GetWgs84Index() < 0 || GetState() == 0)
        return 0;
    double p[3];
    if (!ReadResultTriple(p, record, inputType, false))
        return 0;
    // Target -2 selects WGS 84, and output type 0 asks for latitude, longitude and height in
    // degrees.
    Convert(p, inputType, 0, system, -2, false);
    if (LastConvertRefused())
        return 0;
    WriteTriple(record, kWgsLatitude, kWgsLongitude, kWgsHeight, p);
    return 1;
}

double CDatumTrafo::GetResultHeightDifferenceToWgs84(Vyk::RecordBytes::ConstBytes record, int type, int system)
{
    double p[3];
    if (GetState() == 0 || !ReadResultTriple(p, record, type, false))
        return 0.0;
    // Only the returned height difference is wanted; the converted coordinates in p are dropped
    // and the record is not changed.
    return Convert(p, type, 0, system, -2, false);
}

// Shifts the grid position along the offset stored in the record and then derives the other forms
// from it. A negative factor moves the point the opposite way; a zero distance or factor changes
// nothing and returns 0.
int CDatumTrafo::MoveResult(Vyk::RecordBytes::Bytes record, double factor)
{
    namespace rb = Vyk::RecordBytes;
    using namespace trafo_records_detail;
    if (!WholeResult(record.size()))
        return 0;
    const double distance = rb::ReadFloat(record, kOffsetDistance);
    if (distance == 0.0 || factor == 0.0)
        return 0;
    const double bearing = rb::ReadFloat(record, kOffsetBearing) * kRecordsRadPerDeg;
    // The bearing counts from north, so the sine belongs to the easting: distance 10, factor 0.5
    // and bearing 90 degrees add 5 to the easting and practically nothing to the northing.
    rb::WriteDouble(record, kEasting, rb::ReadDouble(record, kEasting) + distance * factor * std::sin(bearing));
    rb::WriteDouble(record, kNorthing, rb::ReadDouble(record, kNorthing) + distance * factor * std::cos(bearing));
    // The empty template makes convergence and scale factors be computed anew for the moved point.
    // This must come before the WGS 84 step, which starts from the geographic fields written here.
    SetResultGeographicFromGrid(record, {}, 0);
    if (m_working.GetWgs84Index() >= 0)
        SetResultWgs84(record, 0, 0);
    return 1;
}

// Builds a whole result from a position that must already be geocentric, as the type byte at 75 is
// not consulted. A return of 1 means that the record is well formed; it holds coordinates only if
// a transformation with a projection is set and the conversion was accepted.
int CDatumTrafo::FillResultFromPosition(Vyk::RecordBytes::ConstBytes position, Vyk::RecordBytes::Bytes result,
                                        int system)
{
    namespace rb = Vyk::RecordBytes;
    using namespace trafo_records_detail;
    if (!WholeResult(result.size()))
        return 0;
    // The first six bytes are left out because the size and the kind written next fill them
    // completely.
    std::memset(result.data() + 6, 0, kResultRecordSize - 6);
    rb::WriteInt32(result, 0, kResultRecordSize);
    rb::WriteInt16(result, 4, kResultRecordKind);
    rb::WriteInt32(result, 8, rb::ReadInt32(position, 0));
    rb::WriteInt32(result, 12, 0);
    // The scale factors start at 1, so a record returned early still holds neutral values.
    rb::WriteDouble(result, kScale1, 1.0);
    rb::WriteDouble(result, kScale2, 1.0);
    if (GetState() == 0)
        return 1;
    const int mapped = MapSystemIndex(system);
    // Without a projection there is no grid form to compute, so the record stays at its header and
    // neutral values.
    if (Mapped(mapped).projection == nullptr)
        return 1;
    double geographic[3] = {rb::ReadDouble(position, 88), rb::ReadDouble(position, 96), rb::ReadDouble(position, 104)};
    // Input type 2 is geocentric; the source system is the one the position itself names at 84.
    Convert(geographic, 2, 0, rb::ReadInt32(position, 84), system, false);
    if (LastConvertRefused())
        return 1;
    // The second conversion runs on a copy, because the geographic values, including the
    // ellipsoidal height, are still needed below.
    double grid[3] = {geographic[0], geographic[1], geographic[2]};
    Convert(grid, 0, 1, system, system, false);
    ComputeScaleFactors(system, 1);
    rb::WriteFloat(result, kConvergence, static_cast<float>(GetConvergence(system, false)));
    rb::WriteDouble(result, kScale1, GetScaleFactor1(system));
    rb::WriteDouble(result, kScale2, GetScaleFactor2(system));
    // Both sets of coordinate fields start out with the same values.
    for (int at : {kLatitude, kLatitude2})
        rb::WriteDouble(result, at, geographic[0]);
    for (int at : {kLongitude, kLongitude2})
        rb::WriteDouble(result, at, geographic[1]);
    for (int at : {kEasting, kEasting2})
        rb::WriteDouble(result, at, grid[0]);
    for (int at : {kNorthing, kNorthing2})
        rb::WriteDouble(result, at, grid[1]);
    rb::WriteDouble(result, kEllipsoidalHeight, geographic[2]);
    for (int at : {kGridHeight, kHeight3, kHeight4})
        rb::WriteDouble(result, at, grid[2]);
    // SetResultWgs84 reads the geographic fields back from the result, so it can only run once
    // they are written.
    if (m_working.GetWgs84Index() >= 0)
        SetResultWgs84(result, 0, system);
    return 1;
}

int CDatumTrafo::FillResultFromGeocentric(Vyk::RecordBytes::ConstBytes geocentric, Vyk::RecordBytes::Bytes result,
                                          int system)
{
    namespace rb = Vyk::RecordBytes;
    using namespace trafo_records_detail;
    if (!WholeResult(result.size()) || rb::ReadInt32(geocentric, 16) < 3)
        return 0;
    // The position as a position record: X, Y, Z and the system index.
    std::uint8_t position[kPositionRecordSize] = {};
    const rb::Bytes p{position, sizeof position};
    rb::WriteDouble(p, 88, rb::ReadDouble(geocentric, 24));
    rb::WriteDouble(p, 96, rb::ReadDouble(geocentric, 32));
    rb::WriteDouble(p, 104, rb::ReadDouble(geocentric, 40));
    rb::WriteInt32(p, 84, rb::ReadInt32(geocentric, 20));
    // This clears the record beyond its first six bytes, so the identifiers and covariances must
    // be written after it. The size was checked above, so the call cannot return 0 here.
    FillResultFromPosition(p, result, system);
    // These 16 bytes land at 8 to 23, just ahead of the convergence at 24, and replace the two
    // values FillResultFromPosition put at 8 and 12.
    for (int i = 0; i < 4; ++i)
        rb::WriteInt32(result, 8 + 4 * i, rb::ReadInt32(geocentric, 4 * i));
    rb::WriteInt32(result, 376, rb::ReadInt32(geocentric, 152));
    rb::WriteInt32(result, 384, rb::ReadInt32(geocentric, 156));
    rb::WriteInt32(result, 380, rb::ReadInt32(geocentric, 160));
    for (int i = 0; i < 4; ++i)
        rb::WriteInt32(result, 472 + 4 * i, rb::ReadInt32(geocentric, 136 + 4 * i));
    // The covariance (order 4, packed) to north, east, up, and its order-3
    // part by the convergence to easting, northing, up.
    double q[10], local[10];
    // A symmetric matrix of order 4 has 4 * 5 / 2 = 10 distinct elements, and one of order 3 has
    // 6.
    for (int i = 0; i < 10; ++i)
        q[i] = rb::ReadDouble(geocentric, 56 + 8 * i);
    CGeographicPoint point;
    // The rotation depends on where the point is, so it uses the latitude and longitude just
    // stored in the result, turned from degrees into radians.
    point.Latitude = rb::ReadDouble(result, kLatitude) * kRecordsRadPerDeg;
    point.Longitude = rb::ReadDouble(result, kLongitude) * kRecordsRadPerDeg;
    RotateCovarianceToLocal(point, q, local, 4);
    // Ten doubles from 80 end at 159, right before the latitude at 160.
    for (int i = 0; i < 10; ++i)
        rb::WriteDouble(result, 80 + 8 * i, local[i]);
    const double gamma = rb::ReadFloat(result, kConvergence) * kRecordsRadPerDeg;
    // The rows give easting, northing and up from north, east and up. At zero convergence the
    // matrix merely swaps the first two axes; otherwise it also turns them by the angle between
    // true and grid north.
    const double m[9] = {-std::sin(gamma), std::cos(gamma), 0.0, std::cos(gamma), std::sin(gamma), 0.0, 0.0, 0.0, 1.0};
    double grid[6];
    // Only the first six of the ten values are used. This relies on a packing that puts the
    // order-3 part first.
    TransformCovariance(3, m, local, grid);
    for (int i = 0; i < 6; ++i)
        rb::WriteDouble(result, 192 + 8 * i, grid[i]);
    return 1;
}

int CDatumTrafo::ConvertPositionRecord(Vyk::RecordBytes::Bytes position, int newType)
{
    namespace rb = Vyk::RecordBytes;
    if (position.size() < static_cast<std::size_t>(kPositionRecordSize))
        return 0;
    // Only kinds 1 and 2, which the fix and node functions write, hold points; offsets with kind 4
    // are turned away.
    const int kind = rb::ReadInt32(position, 76);
    if (kind != 1 && kind != 2)
        return 0;
    const int type = rb::ReadUInt8(position, 75);
    // A record that already has the wanted type is left alone, including its system index, which
    // may then differ from the target system.
    if (type == newType)
        return 1;
    const int target = PositionTargetSystem();
    double p[3] = {rb::ReadDouble(position, 88), rb::ReadDouble(position, 96), rb::ReadDouble(position, 104)};
    Convert(p, type, newType, rb::ReadInt32(position, 84), target, false);
    if (LastConvertRefused())
        return 0;
    // The type and the system index must change together with the coordinates, because the next
    // conversion takes them as its source.
    rb::WriteUInt8(position, 75, static_cast<std::uint8_t>(newType));
    rb::WriteInt32(position, 84, target);
    rb::WriteUInt8(position, 74, 25);
    rb::WriteDouble(position, 88, p[0]);
    rb::WriteDouble(position, 96, p[1]);
    rb::WriteDouble(position, 104, p[2]);
    return 1;
}

// Converts the records in place and tells whether the list holds a record of kind 1 or 2. The
// result does not say whether their conversions succeeded.
int CDatumTrafo::ConvertPositionList(CPtrList& list, int newType)
{
    namespace rb = Vyk::RecordBytes;
    int any = 0;
    for (POSITION at = list.GetHeadPosition(); at != nullptr;) {
        // GetNext moves the position on before the null test, so skipping an empty entry cannot
        // stall the loop.
        auto* record = static_cast<std::uint8_t*>(list.GetNext(at));
        if (record == nullptr)
            continue;
        // The list holds bare pointers without sizes, so each non-null entry must point to a whole
        // position record.
        const rb::Bytes position{record, static_cast<std::size_t>(kPositionRecordSize)};
        const int kind = rb::ReadInt32(position, 76);
        if (kind == 1 || kind == 2)
            any = 1;
        ConvertPositionRecord(position, newType);
    }
    return any;
}

int CDatumTrafo::GetPositionLocalVector(Vyk::RecordBytes::ConstBytes position1, Vyk::RecordBytes::Bytes position2,
                                        int system)
{
    using namespace trafo_records_detail;
    double p1[3], p2[3];
    if (!ReadPositionCoordinates(position1, p1) || !ReadPositionCoordinates(position2, p2))
        return 0;
    // Type 2 treats both points as geocentric whatever their type bytes say.
    const int done = GetLocalVector(p1, p2, 2, system, true);
    // On success the vector replaces the coordinates of record 2, while its type and system fields
    // are not touched. On failure the record stays unchanged.
    if (done != 0)
        WritePositionCoordinates(position2, p2);
    return done;
}

int CDatumTrafo::GetPositionGridDifference(Vyk::RecordBytes::ConstBytes position1, Vyk::RecordBytes::Bytes position2,
                                           int system)
{
    using namespace trafo_records_detail;
    // Record 1 keeps its geocentric coordinates: its grid position is a copy.
    double p1[3], p2[3];
    if (!ReadPositionCoordinates(position1, p1) || !ReadPositionCoordinates(position2, p2))
        return 0;
    const int done = GetGridDifference(p1, p2, 2, system, true);
    // As in GetPositionLocalVector, only the coordinates of record 2 are replaced, and only on
    // success.
    if (done != 0)
        WritePositionCoordinates(position2, p2);
    return done;
}

double CDatumTrafo::GetPositionConvergence(Vyk::RecordBytes::ConstBytes position, int system, bool radians)
{
    double p[3];
    if (!trafo_records_detail::ReadPositionCoordinates(position, p))
        return 0.0;
    // The convergence is the return value of this conversion to grid; the converted coordinates
    // are not used.
    return ConvertPointEx(p, 2, 1, system, system, radians);
}

double CDatumTrafo::GetPositionScaleFactor(Vyk::RecordBytes::ConstBytes position, int system, bool radians)
{
    double p[3];
    if (!trafo_records_detail::ReadPositionCoordinates(position, p))
        return 1.0;
    return GetScaleFactor(p, 2, 1, system, system, radians);
}

int CDatumTrafo::PreparePositionScaleFactors(Vyk::RecordBytes::ConstBytes position, int system, bool radians)
{
    double p[3];
    if (!trafo_records_detail::ReadPositionCoordinates(position, p))
        return 0;
    return PrepareScaleFactors(p, 2, 1, system, system, radians);
}

// Chooses the system into which positions are converted. It is B only if the GNSS flag is set and
// B is the WGS 84 system of the working setup; otherwise it is A.
int CDatumTrafo::PositionTargetSystem() const
{
    const int w = m_working.GetWgs84Index();
    // The test for a non-negative index comes first, so that an unset WGS 84 index cannot match a
    // system B that is also negative.
    if (w >= 0 && (m_working.GetFlags() & GeodeticSetup::kGnssFlag) != 0 && w == m_systemB)
        return m_systemB;
    return m_systemA;
}

int CDatumTrafo::PositionFromNode(Vyk::RecordBytes::ConstBytes node, Vyk::RecordBytes::Bytes position)
{
    namespace rb = Vyk::RecordBytes;
    using namespace trafo_records_detail;
    if (position.size() < static_cast<std::size_t>(kPositionRecordSize) || GetState() == 0)
        return 0;
    const int type = rb::ReadInt32(node, 24);
    // Type 9 is read from the plane slots like type 1, but it goes to Convert under its own
    // number.
    if (type != 0 && type != 1 && type != 9)
        return 0;
    double p[3];
    if (!ReadNodeTriple(p, node, type == 0 ? 0 : 1, true))
        return 0;
    const int target = PositionTargetSystem();
    // The last argument must agree with the one given to ReadNodeTriple: both say that angles are
    // in radians.
    Convert(p, type, 2, rb::ReadInt32(node, 32), target, true);
    if (LastConvertRefused())
        return 0;
    // The position is cleared only now, so a refused conversion leaves the caller's record intact.
    StartPosition(position, rb::ReadInt32(node, 0), rb::ReadText(node, 4, 20), 2);
    rb::WriteUInt8(position, 74, 25);
    // From here on the record is geocentric in the target system, whatever form the node had.
    rb::WriteUInt8(position, 75, 2);
    rb::WriteInt32(position, 84, target);
    WritePositionCoordinates(position, p);
    return 1;
}

int CDatumTrafo::PositionFromFix(Vyk::RecordBytes::ConstBytes fix, Vyk::RecordBytes::Bytes position)
{
    namespace rb = Vyk::RecordBytes;
    using namespace trafo_records_detail;
    if (position.size() < static_cast<std::size_t>(kPositionRecordSize) || GetState() == 0)
        return 0;
    double p[3];
    int system = 0;
    // The fix counts systems from 1, while Convert expects the index that FixSystemIndex derives,
    // so system number 3 becomes 2.
    if (!ReadFixTriple(p, fix, 0, true) || !FixSystemIndex(fix, system))
        return 0;
    const int target = PositionTargetSystem();
    Convert(p, 0, 2, system, target, true);
    if (LastConvertRefused())
        return 0;
    StartPosition(position, rb::ReadInt32(fix, 4), rb::ReadText(fix, 8, 12), 1);
    rb::WriteUInt8(position, 74, 25);
    rb::WriteUInt8(position, 75, 2);
    rb::WriteInt32(position, 84, target);
    WritePositionCoordinates(position, p);
    return 1;
}

// Completes a node by computing its other coordinate form within its own system, and returns the
// height difference. Geographic nodes get plane coordinates, and types 1 and 9 get angles. The
// node keeps its type and its height.
double CDatumTrafo::ConvertNode(Vyk::RecordBytes::Bytes node)
{
    namespace rb = Vyk::RecordBytes;
    if (node.size() < static_cast<std::size_t>(kNodeRecordMinSize) || GetState() == 0)
        return 0.0;
    const int type = rb::ReadInt32(node, 24);
    if (type != 0 && type != 1 && type != 9)
        return 0.0;
    const int system = rb::ReadInt32(node, 32);
    // Both forms share one height slot, and WriteNodeTriple overwrites it with the converted
    // height, so the original is saved here and put back after the conversion.
    const double height = rb::ReadDouble(node, 656);
    double p[3];
    double dh = 0.0;
    if (type == 0) {
        ReadNodeTriple(p, node, 0, false);
        dh = Convert(p, 0, 1, system, system, false);
        if (!LastConvertRefused())
            WriteNodeTriple(p, node, 1, false);
    } else {
        ReadNodeTriple(p, node, 1, false);
        // The node's own type goes to Convert, so 9 is kept apart from 1 although both are read
        // from the same slots.
        dh = Convert(p, type, 0, system, system, false);
        if (!LastConvertRefused())
            WriteNodeTriple(p, node, 0, false);
    }
    rb::WriteDouble(node, 656, height);
    // For a geographic node in a system other than 0 the two plane coordinates at 640 and 648 are
    // zeroed again. The conversion still has to run for such a node, because it supplies the
    // height difference.
    if (type == 0 && system != 0)
        rb::FillBytes(node, 640, 0, 16);
    return dh;
}
