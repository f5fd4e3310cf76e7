/*
 * Holds the lists of position filter and observation filter records and the rules that keep a
 * position filter record valid. Loading a position filter starts from a default record, picks one
 * of three older layouts or the current one by the version bytes, converts where needed, runs the
 * range check and appends a copy. Lengths are defined in meters and converted to the program's
 * unit before they are stored or compared. Observation filters are fixed-size records loaded
 * without conversion or checks. The type and level helpers at the end work on single records or
 * plain values and keep no state.
 */
#include "projdb/filter_defs.h"

#include "core/vlog.h"
#include "platform/resources/resources.h"
#include "platform/units/units.h"
#include "projdb/node_defs.h"
#include "projdb/record_bytes.h"

#include <cstdio>
#include <cstring>

namespace filter_defs_detail {

namespace rb = Vyk::RecordBytes;

// Sizes of the stored records before version 3: 136 bytes for version 0 and 152 bytes for versions
// 1 and 2. The file reads depend on them, so a wrong size would shift every later record of the
// block.
constexpr std::size_t kOldSize0 = 136;
constexpr std::size_t kOldSize1 = 152;

rb::Bytes Span(std::uint8_t* record)
{
    return {record, FiltDefLayout::kSize};
}

rb::ConstBytes Span(const std::uint8_t* record)
{
    return {record, FiltDefLayout::kSize};
}

// Takes meters and returns the program's length unit, so limits and defaults written in meters can
// be compared with stored lengths.
double Meters(double meters)
{
    return ::MetersToUnits(meters);
}

std::int32_t Type(const std::uint8_t* record)
{
    return rb::ReadInt32(Span(record), FiltDefLayout::kType);
}

std::int32_t SecondType(const std::uint8_t* record)
{
    return rb::ReadInt32(Span(record), FiltDefLayout::kSecondType);
}

bool InRange(std::int32_t value, std::int32_t low, std::int32_t high)
{
    return value >= low && value <= high;
}

// Marks the record as version 3.1 in the current size. LoadRecords reads these bytes back to
// choose the layout, so they must match what is really in the record.
void StampVersion(std::uint8_t* record)
{
    rb::WriteInt32(Span(record), FiltDefLayout::kRecordSize, static_cast<std::int32_t>(FiltDefLayout::kSize));
    record[FiltDefLayout::kMajor] = 3;
    record[FiltDefLayout::kMinor] = 1;
}

// A 0 or more sign of the unsigned byte comparison.
int ByteSign(const std::uint8_t* a, const std::uint8_t* b, std::size_t size)
{
    // The sign follows the first differing byte, not the numbers stored: in little-endian bytes an
    // int32 of 256 sorts below 1. It serves to tell records apart, not to rank them.
    const int c = std::memcmp(a, b, size);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Compares two lists regardless of record order: a difference in count decides first, then each
// record is matched in the other list by both keys and compared byte for byte. The result is 0 for
// equal lists, 999 when a key is 0 or less or has no partner, and otherwise the sign of the first
// unequal pair.
template <typename List>
int CompareKeyed(const List& self, const List& other, int key1, int key2, std::size_t size)
{
    const int difference = static_cast<int>(self.GetCount() - other.GetCount());
    if (difference != 0)
        return difference;
    for (POSITION position = self.GetHeadPosition(); position != nullptr;) {
        const std::uint8_t* record = self.GetNextRecord(position);
        const std::int32_t a = rb::ReadInt32({record, size}, key1);
        const std::int32_t b = rb::ReadInt32({record, size}, key2);
        if (a <= 0 || b <= 0)
            return 999;
        const std::uint8_t* partner = other.FindFirst([&](const std::uint8_t* r) {
            return rb::ReadInt32({r, size}, key1) == a && rb::ReadInt32({r, size}, key2) == b;
        });
        if (partner == nullptr)
            return 999;
        if (const int sign = ByteSign(record, partner, size); sign != 0)
            return sign;
    }
    return 0;
}

// Version 0.0, 136 bytes without header.
void ConvertVersion0(const std::uint8_t* oldBytes, std::uint8_t* record)
{
    // This layout has no 8-byte header, so its first three int32 values move up by 8. Fields not
    // written here keep the defaults already in the record.
    const rb::ConstBytes o{oldBytes, kOldSize0};
    const rb::Bytes n = Span(record);
    rb::WriteInt32(n, 8, rb::ReadInt32(o, 0));
    rb::WriteInt32(n, 12, rb::ReadInt32(o, 4));
    rb::WriteInt32(n, 16, rb::ReadInt32(o, 8));
    rb::WriteDouble(n, 24, rb::ReadDouble(o, 16));
    std::int32_t options = 0x1100;
    if (rb::ReadInt32(o, 24) == 1)
        options |= 0x1;
    // The old record has one value where the new one has two, so 48 and 56 share the double at 64,
    // and 64 and 72 share the double at 48.
    rb::WriteDouble(n, 48, rb::ReadDouble(o, 64));
    rb::WriteDouble(n, 56, rb::ReadDouble(o, 64));
    rb::WriteDouble(n, 64, rb::ReadDouble(o, 48));
    rb::WriteDouble(n, 72, rb::ReadDouble(o, 48));
    // Two separate tests: a non-zero value takes over the three ids, but just the value 1 also
    // switches on the option bits 0x2, 0x4 and 0x8.
    const std::int32_t linked = rb::ReadInt32(o, 40);
    if (linked == 1)
        options |= 0x2 | 0x4 | 0x8;
    if (linked != 0) {
        // An id below 1 becomes -2, the same value InitPositionFilterRecord writes for no
        // reference.
        const auto idOrNone = [](std::int32_t id) { return id >= 1 ? id : -2; };
        rb::WriteInt32(n, 120, idOrNone(rb::ReadInt32(o, 72)));
        rb::WriteInt32(n, 124, idOrNone(rb::ReadInt32(o, 80)));
        rb::WriteInt32(n, 128, idOrNone(rb::ReadInt32(o, 132)));
    }
    rb::WriteInt32(n, FiltDefLayout::kOptions, options);
    if (rb::ReadInt32(o, 76) != 0)
        rb::WriteInt32(n, 184, rb::ReadInt32(o, 72));
    if (rb::ReadInt32(o, 84) != 0)
        rb::WriteInt32(n, 188, rb::ReadInt32(o, 80));
    if (rb::ReadInt32(o, 132) >= 1)
        rb::WriteInt32(n, 192, rb::ReadInt32(o, 132));
    // The field at 216 didn't exist and is set to half the count: 10 gives 5, the same pair as the
    // defaults. A count of 2 gives 1, which CheckPositionFilterRecord then raises to 2.
    const std::int32_t count = rb::ReadInt32(o, 96);
    rb::WriteInt32(n, 196, count);
    rb::WriteInt32(n, 216, count / 2);
    rb::WriteDouble(n, 200, rb::ReadDouble(o, 88));
    rb::WriteDouble(n, 224, rb::ReadDouble(o, 104));
    rb::WriteDouble(n, 232, rb::ReadDouble(o, 112));
    rb::WriteDouble(n, 240, rb::ReadDouble(o, 120));
    rb::WriteInt32(n, 220, 1);
}

// Versions 1.0 and 2.0, 152 bytes.
void ConvertVersion1Or2(const std::uint8_t* oldBytes, std::uint8_t* record, bool version1)
{
    const rb::ConstBytes o{oldBytes, kOldSize1};
    const rb::Bytes n = Span(record);
    rb::WriteInt32(n, 8, rb::ReadInt32(o, 8));
    rb::WriteInt32(n, 12, rb::ReadInt32(o, 12));
    rb::WriteInt32(n, 16, rb::ReadInt32(o, 16));
    rb::WriteDouble(n, 24, rb::ReadDouble(o, 24));
    std::int32_t options = 0x1100;
    if (rb::ReadInt32(o, 32) == 1)
        options |= 0x1;
    rb::WriteDouble(n, 48, rb::ReadDouble(o, 40));
    if (rb::ReadInt32(o, 64) == 1)
        options |= 0x2;
    rb::WriteDouble(n, 56, rb::ReadDouble(o, 72));
    if (rb::ReadInt32(o, 48) == 1)
        options |= 0x4;
    rb::WriteDouble(n, 64, rb::ReadDouble(o, 56));
    rb::WriteInt32(n, 120, rb::ReadInt32(o, 80));
    rb::WriteInt32(n, 124, rb::ReadInt32(o, 84));
    // One old value at 88 fills both 144 and 152.
    rb::WriteDouble(n, 144, rb::ReadDouble(o, 88));
    rb::WriteDouble(n, 152, rb::ReadDouble(o, 88));
    rb::WriteInt32(n, 184, rb::ReadInt32(o, 96));
    rb::WriteInt32(n, 188, rb::ReadInt32(o, 100));
    const std::int32_t count = rb::ReadInt32(o, 112);
    rb::WriteInt32(n, 196, count);
    rb::WriteInt32(n, 216, count / 2);
    rb::WriteDouble(n, 200, rb::ReadDouble(o, 104));
    rb::WriteInt32(n, 220, rb::ReadInt32(o, 116) == 1 ? 1 : 0);
    rb::WriteDouble(n, 224, rb::ReadDouble(o, 120));
    rb::WriteDouble(n, 232, rb::ReadDouble(o, 128));
    rb::WriteDouble(n, 240, rb::ReadDouble(o, 136));
    // In version 1 the value at 72 and the flag at 48 serve for both 48/56 and the bits 0x2/0x4.
    // With 1 at 48 and 0 at 64 the options go from 0x1104 to 0x1106. Type 2 is renumbered to 4.
    if (version1) {
        rb::WriteDouble(n, 48, rb::ReadDouble(o, 72));
        options &= ~0x2;
        if (rb::ReadInt32(o, 48) == 1)
            options |= 0x2;
        if (rb::ReadInt32(n, FiltDefLayout::kType) == 2)
            rb::WriteInt32(n, FiltDefLayout::kType, 4);
    }
    rb::WriteInt32(n, FiltDefLayout::kOptions, options);
}

// Version 3.0: the record was read whole over the defaults.
void ConvertVersion30(std::uint8_t* record)
{
    const rb::Bytes n = Span(record);
    // The fields swap places within the same record, so the source must be a copy: the new double
    // at 72, for one, covers the old flag at 72, and 80 is both read for 56 and overwritten from
    // 112.
    std::uint8_t old[FiltDefLayout::kSize];
    std::memcpy(old, record, sizeof old);
    const rb::ConstBytes o{old, sizeof old};
    std::int32_t options = 0x1100;
    // The position in this array is the option bit: flags of 1 at 44 and 56 set bits 0 and 2,
    // giving 0x1105. Values other than 1 leave the bit clear.
    const int flagOffsets[] = {44, 72, 56, 88, 104};
    for (int bit = 0; bit < 5; ++bit)
        if (rb::ReadInt32(o, flagOffsets[bit]) == 1)
            options |= 1 << bit;
    rb::WriteInt32(n, FiltDefLayout::kOptions, options);
    rb::WriteDouble(n, 48, rb::ReadDouble(o, 48));
    rb::WriteDouble(n, 56, rb::ReadDouble(o, 80));
    rb::WriteDouble(n, 64, rb::ReadDouble(o, 64));
    rb::WriteDouble(n, 72, rb::ReadDouble(o, 96));
    rb::WriteDouble(n, 80, rb::ReadDouble(o, 112));
    // Version 3.0 kept flags at 88 and 104 and other lengths at 96 and 112, which have moved by
    // now, so these four fields start from their defaults.
    rb::WriteDouble(n, 88, 1.0);
    rb::WriteDouble(n, 104, 1.0);
    rb::WriteDouble(n, 96, Meters(1.0));
    rb::WriteDouble(n, 112, Meters(1.0));
}

// Lifts a double to its lower limit and leaves larger values alone. Length limits must be passed
// through Meters first.
void RaiseBelow(rb::Bytes n, int offset, double limit)
{
    if (rb::ReadDouble(n, offset) < limit)
        rb::WriteDouble(n, offset, limit);
}

constexpr double kLevelsA[] = {0.025, 0.075, 0.2, 0.5, 1.5};
constexpr double kLevelsB[] = {0.005, 0.02, 0.1, 0.5, 2.5};

// The class of a value: limits are the midpoints between the levels.
int LevelOf(double value, const double (&levels)[5])
{
    // Zero or a negative value counts as not set and gets the middle class.
    if (value <= 0.0)
        return 2;
    const double meters = ::UnitsToMeters(value);
    // For the A levels the limits are 0.05, 0.1375, 0.35 and 1.0 meters, so 0.3 meters falls in
    // class 2; for the B levels they are 0.0125, 0.06, 0.3 and 1.5. The loop ends at 3 because it
    // reads the next level too; anything larger is class 4.
    for (int level = 0; level < 4; ++level)
        if (meters <= (levels[level] + levels[level + 1]) / 2)
            return level;
    return 4;
}

} // namespace filter_defs_detail

// ---------------------------------------------------------------- CFiltDefList

CFiltDefList::CFiltDefList(const CFiltDefList* other)
    : CDefinitionList(FiltDefLayout::kSize, FiltDefLayout::kDefinitionId, filter_defs_detail::kOldSize0)
{
    if (other != nullptr)
        AppendCopiesOf(*other);
}

void CFiltDefList::CopyFrom(const CFiltDefList* other)
{
    CopyRecordsFrom(other);
}

// A filter is identified by the pair of ids. Zero or negative ids are refused up front, so records
// whose ids are not yet set can't be found by them.
std::uint8_t* CFiltDefList::FindFilter(int definitionId, int objectId) const
{
    namespace rb = Vyk::RecordBytes;
    if (definitionId <= 0 || objectId <= 0)
        return nullptr;
    return FindFirst([&](const std::uint8_t* r) {
        return rb::ReadInt32(filter_defs_detail::Span(r), FiltDefLayout::kDefinitionId) == definitionId &&
               rb::ReadInt32(filter_defs_detail::Span(r), FiltDefLayout::kObjectId) == objectId;
    });
}

// Filters are stored by object, not by node, so the node is looked up first and its object id used
// for the search. A node whose object id is 0 or less yields null through FindFilter.
std::uint8_t* CFiltDefList::FindFilterForNode(int definitionId, int nodeId, const CNodeDefList* nodes) const
{
    if (definitionId <= 0 || nodeId <= 0 || nodes == nullptr)
        return nullptr;
    const std::uint8_t* node = nodes->FindNode(nodeId);
    if (node == nullptr)
        return nullptr;
    return FindFilter(definitionId, Vyk::RecordBytes::ReadInt32({node, NodeDefLayout::kSize}, NodeDefLayout::kObjectId));
}

void CFiltDefList::DeleteFilter(std::uint8_t* record)
{
    if (record == nullptr)
        return;
    // The pointer must be one held in this list; a record from elsewhere is neither removed nor
    // freed.
    POSITION position = Find(record);
    if (position == nullptr)
        return;
    RemoveAt(position);
    // A borrowed record belongs to someone else and merely leaves the list. Otherwise its memory
    // is freed here and the caller's pointer is no longer valid.
    if (!IsBorrowed(record))
        delete[] record;
}

int CFiltDefList::Compare(const CFiltDefList& other) const
{
    return filter_defs_detail::CompareKeyed(*this, other, FiltDefLayout::kDefinitionId, FiltDefLayout::kObjectId,
                                            FiltDefLayout::kSize);
}

bool CFiltDefList::Save(CFile& file)
{
    // StampVersion goes along so that the stored records carry 3.1, which LoadRecords takes
    // without conversion.
    SaveRecords(file, FiltDefLayout::kBlock, &filter_defs_detail::StampVersion);
    return true;
}

// Reads one block up to its end. Without version bytes in the file (versioned false) the major
// number stays 0 and the records are read in the 136-byte layout. On a failed read or a major
// version of 4 or more it returns false, and the records appended before stay in the list.
bool CFiltDefList::LoadRecords(CFile& file, bool versioned)
{
    using namespace filter_defs_detail;
    int blockId = 0;
    ULONGLONG end = 0;
    if (!ReadBlockStart(file, blockId, end))
        return false;
    while (file.GetPosition() < end) {
        std::uint8_t record[FiltDefLayout::kSize] = {};
        // Defaults come first because the older layouts lack many fields; a version 3 record is
        // read over them whole.
        InitPositionFilterRecord(record);
        int major = 0;
        int minor = 0;
        if (versioned) {
            const ULONGLONG start = file.GetPosition();
            std::uint8_t peek[8] = {};
            if (!ReadRecordBytes(file, end, peek, sizeof peek))
                return false;
            // The version bytes are part of the record, so the position goes back to let the full
            // read below start at its first byte.
            file.Seek(static_cast<LONGLONG>(start), CFile::begin);
            major = peek[FiltDefLayout::kMajor];
            minor = peek[FiltDefLayout::kMinor];
            // The minor number matters just for 3.1, the one version taken as it is. 3.0 and also
            // 3.2 and up end with minor 0 and pass through ConvertVersion30.
            if (major < 3)
                minor = 0;
            else if (major == 3 && minor >= 2)
                minor = 0;
            else if (major >= 4)
                return false;
        }
        if (major <= 0) {
            std::uint8_t old[kOldSize0] = {};
            if (!ReadRecordBytes(file, end, old, sizeof old))
                return false;
            ConvertVersion0(old, record);
        } else if (major <= 2) {
            std::uint8_t old[kOldSize1] = {};
            if (!ReadRecordBytes(file, end, old, sizeof old))
                return false;
            ConvertVersion1Or2(old, record, major == 1);
        } else {
            if (!ReadRecordBytes(file, end, record, sizeof record))
                return false;
            if (minor == 0)
                ConvertVersion30(record);
        }
        // Must follow the conversion: it brings the old values into range and stamps the record as
        // 3.1, which it now is.
        CheckPositionFilterRecord(record);
        AppendCopy(record);
    }
    return true;
}

bool CFiltDefList::SaveToIpcBuffer(CNamedIpcBuffer& buffer, int block)
{
    // No record function is passed, unlike in Save, which hands over StampVersion.
    return SaveRecordsToIpcBuffer(buffer, block, nullptr) != 0;
}

bool CFiltDefList::LoadFromIpcBuffer(CNamedIpcBuffer& buffer, int block)
{
    return LoadRecordsFromIpcBuffer(buffer, block, nullptr) != 0;
}

// ------------------------------------------------------------- CObsFiltDefList

CObsFiltDefList::CObsFiltDefList(const CObsFiltDefList* other)
    : CDefinitionList(ObsFiltDefLayout::kSize, ObsFiltDefLayout::kKey, ObsFiltDefLayout::kSize)
{
    if (other != nullptr)
        AppendCopiesOf(*other);
}

void CObsFiltDefList::CopyFrom(const CObsFiltDefList* other)
{
    CopyRecordsFrom(other);
}

std::uint8_t* CObsFiltDefList::FindFilter(int key, int observationKey) const
{
    namespace rb = Vyk::RecordBytes;
    if (key <= 0 || observationKey <= 0)
        return nullptr;
    return FindFirst([&](const std::uint8_t* r) {
        return rb::ReadInt32({r, ObsFiltDefLayout::kSize}, ObsFiltDefLayout::kKey) == key &&
               rb::ReadInt32({r, ObsFiltDefLayout::kSize}, ObsFiltDefLayout::kObservationKey) == observationKey;
    });
}

// Looks at the observation key alone, so with several filters for one observation the first in
// list order is returned.
std::uint8_t* CObsFiltDefList::FindByObservation(int observationKey) const
{
    if (observationKey <= 0)
        return nullptr;
    return FindFirstWithInt32(ObsFiltDefLayout::kObservationKey, observationKey);
}

void CObsFiltDefList::SetFlag(int observationKey, bool on)
{
    namespace rb = Vyk::RecordBytes;
    // Goes through the whole list without stopping, since several records may share the
    // observation key. Bit 0 alone changes; the other flag bits stay.
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        const rb::Bytes r{GetNextRecord(position), ObsFiltDefLayout::kSize};
        if (rb::ReadInt32(r, ObsFiltDefLayout::kObservationKey) != observationKey)
            continue;
        std::int32_t flags = rb::ReadInt32(r, ObsFiltDefLayout::kFlags);
        flags = on ? (flags | 1) : (flags & ~1);
        rb::WriteInt32(r, ObsFiltDefLayout::kFlags, flags);
    }
}

int CObsFiltDefList::Compare(const CObsFiltDefList& other) const
{
    return filter_defs_detail::CompareKeyed(*this, other, ObsFiltDefLayout::kKey, ObsFiltDefLayout::kObservationKey,
                                            ObsFiltDefLayout::kSize);
}

bool CObsFiltDefList::Save(CFile& file)
{
    SaveRecords(file, ObsFiltDefLayout::kBlock, nullptr);
    return true;
}

bool CObsFiltDefList::LoadRecords(CFile& file)
{
    int blockId = 0;
    ULONGLONG end = 0;
    if (!ReadBlockStart(file, blockId, end))
        return false;
    // The block has no version to tell layouts apart, so its length must be a whole number of
    // records. A short remainder returns false and keeps those already appended.
    while (file.GetPosition() < end) {
        std::uint8_t record[ObsFiltDefLayout::kSize] = {};
        if (!ReadRecordBytes(file, end, record, sizeof record))
            return false;
        AppendCopy(record);
    }
    return true;
}

bool CObsFiltDefList::SaveToIpcBuffer(CNamedIpcBuffer& buffer, int block)
{
    return SaveRecordsToIpcBuffer(buffer, block, nullptr) != 0;
}

bool CObsFiltDefList::LoadFromIpcBuffer(CNamedIpcBuffer& buffer, int block)
{
    return LoadRecordsFromIpcBuffer(buffer, block, nullptr) != 0;
}

// ------------------------------------------------------------- record rules

void InitPositionFilterRecord(std::uint8_t* record)
{
    namespace rb = Vyk::RecordBytes;
    using filter_defs_detail::Meters;
    if (record == nullptr)
        return;
    const rb::Bytes n = filter_defs_detail::Span(record);
    // The two ids are read before the record is cleared and put back after, so they must hold
    // defined values on entry; LoadRecords zeroes its buffer for this.
    const std::int32_t definitionId = rb::ReadInt32(n, FiltDefLayout::kDefinitionId);
    const std::int32_t objectId = rb::ReadInt32(n, FiltDefLayout::kObjectId);
    std::memset(record, 0, FiltDefLayout::kSize);
    rb::WriteInt32(n, FiltDefLayout::kDefinitionId, definitionId);
    rb::WriteInt32(n, FiltDefLayout::kObjectId, objectId);
    filter_defs_detail::StampVersion(record);
    rb::WriteInt32(n, FiltDefLayout::kOptions, 0x1100);
    rb::WriteDouble(n, 24, Meters(0.2));
    rb::WriteDouble(n, 32, -1.0);
    rb::WriteInt32(n, 44, 3);
    rb::WriteDouble(n, 48, 0.5);
    rb::WriteDouble(n, 56, 0.05);
    rb::WriteDouble(n, 64, Meters(0.05));
    rb::WriteDouble(n, 72, Meters(0.05));
    rb::WriteDouble(n, 80, Meters(0.5));
    rb::WriteDouble(n, 88, 1.0);
    rb::WriteDouble(n, 96, Meters(1.0));
    rb::WriteDouble(n, 104, 1.0);
    rb::WriteDouble(n, 112, Meters(1.0));
    rb::WriteInt32(n, FiltDefLayout::kReference1, -2);
    rb::WriteInt32(n, FiltDefLayout::kReference2, -2);
    rb::WriteInt32(n, FiltDefLayout::kReference3, -2);
    rb::WriteDouble(n, 136, Meters(0.1));
    rb::WriteDouble(n, 144, Meters(5.0));
    rb::WriteDouble(n, 152, Meters(5.0));
    rb::WriteInt32(n, 196, 10);
    rb::WriteDouble(n, 200, Meters(0.05));
    rb::WriteDouble(n, 208, 0.1);
    rb::WriteInt32(n, 216, 5);
    rb::WriteDouble(n, FiltDefLayout::kWindow1, 5.0);
    rb::WriteDouble(n, FiltDefLayout::kWindow2, 30.0);
    rb::WriteDouble(n, 240, 1.0);
    rb::WriteInt32(n, FiltDefLayout::kRevision, 10);
    // The check completes what is not set above. A mode word of 0 with both types 0 becomes
    // 0x1100, then 0x1200 and finally 0x2200.
    CheckPositionFilterRecord(record);
}

// Repairs a record in place and stamps it as 3.1. The steps build on one another: the second type
// and the revision step look at raw values before defaults replace them, and options and mode are
// changed in local copies that are written back once their rules are done.
void CheckPositionFilterRecord(std::uint8_t* record)
{
    namespace rb = Vyk::RecordBytes;
    using filter_defs_detail::Meters;
    using filter_defs_detail::RaiseBelow;
    if (record == nullptr)
        return;
    const rb::Bytes n = filter_defs_detail::Span(record);
    filter_defs_detail::StampVersion(record);
    // As an unsigned number a negative type counts as above 1 in the tests below.
    const auto type = static_cast<std::uint32_t>(rb::ReadInt32(n, FiltDefLayout::kType));
    std::int32_t options = rb::ReadInt32(n, FiltDefLayout::kOptions);
    // Has to run before 136 gets its default, because a length of exactly 0 there is part of the
    // condition.
    if ((options & 0x10) != 0 && rb::ReadInt32(n, FiltDefLayout::kSecondType) == 0 && rb::ReadDouble(n, 136) == 0.0 &&
        type > 1)
        rb::WriteInt32(n, FiltDefLayout::kSecondType, 11);
    // A revision of 0 marks a record in which 80 did the work of two lengths. Its value moves to
    // 136, and 80 grows tenfold if it is 0.25 meters or less: 0.05 meters gives 0.05 at 136 and
    // 0.5 at 80. Setting the revision to 10 stops a later check from multiplying again.
    if (rb::ReadInt32(n, FiltDefLayout::kRevision) == 0) {
        const double length80 = rb::ReadDouble(n, 80);
        rb::WriteDouble(n, 136, length80 > 0.0 ? length80 : Meters(0.1));
        if (length80 <= Meters(0.5) / 2)
            rb::WriteDouble(n, 80, length80 * 10);
        rb::WriteInt32(n, FiltDefLayout::kRevision, 10);
    }
    if (rb::ReadDouble(n, 24) <= 0.0)
        rb::WriteDouble(n, 24, Meters(0.2));
    if (rb::ReadDouble(n, 136) <= 0.0)
        rb::WriteDouble(n, 136, Meters(0.1));
    if (rb::ReadInt32(n, 44) <= 0)
        rb::WriteInt32(n, 44, 3);
    // For types above 1 option 0x2 rules out option 0x1.
    if ((options & 0x2) != 0 && type > 1)
        options &= ~0x1;
    // Zero or negative means unset and gives the default 0.5, while a small positive value such as
    // 0.01 is raised to the limit 0.05. The lengths below follow the same two steps.
    if (rb::ReadDouble(n, 48) <= 0.0)
        rb::WriteDouble(n, 48, 0.5);
    RaiseBelow(n, 48, 0.05);
    RaiseBelow(n, 56, 0.05);
    for (const int offset : {64, 72}) {
        if (rb::ReadDouble(n, offset) <= 0.0)
            rb::WriteDouble(n, offset, Meters(0.05));
        RaiseBelow(n, offset, Meters(0.1 * 0.05));
    }
    if (rb::ReadDouble(n, 80) <= 0.0)
        rb::WriteDouble(n, 80, Meters(0.5));
    RaiseBelow(n, 80, Meters(0.05));
    // An angle outside 0 to below 360 is reset, not wrapped: 370 becomes 0, not 10.
    const double angle = rb::ReadDouble(n, 160);
    if (angle < 0.0 || angle >= 360.0)
        rb::WriteDouble(n, 160, 0.0);
    for (const int offset : {168, 176})
        if (rb::ReadDouble(n, offset) < 0.0)
            rb::WriteDouble(n, offset, 0.0);
    RaiseBelow(n, 144, Meters(5.0) / 10);
    RaiseBelow(n, 152, Meters(5.0) / 10);
    RaiseBelow(n, 88, 1.0);
    RaiseBelow(n, 96, Meters(0.1));
    RaiseBelow(n, 104, 1.0);
    RaiseBelow(n, 112, Meters(0.05));
    // The two hex digits under 0xFF00 are reset together when the upper one is 0: 0x0203 becomes
    // 0x1103. With an upper digit set, as in 0x2003, they stay as they are.
    if ((options & 0xFF00) == 0 || (options & 0xF000) == 0)
        options = (options & ~0xFF00) | 0x1100;
    rb::WriteInt32(n, FiltDefLayout::kOptions, options);
    std::int32_t mode = rb::ReadInt32(n, FiltDefLayout::kModeWord);
    if ((mode & 0xFF00) == 0)
        mode |= 0x1100;
    // The value -1 in these fields is kept for types 2 to 15 only. For other types it becomes 0,
    // and the mode digit 0x0100 moves on to 0x0200. This must precede the test of 216 below, which
    // turns that 0 into 5.
    if (!FilterTypeIs2To15(record)) {
        for (const int offset : {FiltDefLayout::kNode1, FiltDefLayout::kNode2, 216})
            if (rb::ReadInt32(n, offset) == -1)
                rb::WriteInt32(n, offset, 0);
        if ((mode & 0x0F00) == 0x0100)
            mode = (mode & ~0x0F00) | 0x0200;
    }
    // The same rule for the third node and the upper mode digit, which depend on the second type
    // or on types 13 to 15.
    if (!FilterTypeIs13To15OrSecondIs2To15(record)) {
        if (rb::ReadInt32(n, FiltDefLayout::kNode3) == -1)
            rb::WriteInt32(n, FiltDefLayout::kNode3, 0);
        if ((mode & 0xF000) == 0x1000)
            mode = (mode & ~0xF000) | 0x2000;
    }
    rb::WriteInt32(n, FiltDefLayout::kModeWord, mode);
    const double length200 = rb::ReadDouble(n, 200);
    if (length200 < 0.0)
        rb::WriteDouble(n, 200, 0.0);
    else if (length200 > Meters(10.0))
        rb::WriteDouble(n, 200, Meters(10.0));
    // Held to 2 through 3600.
    const std::int32_t count196 = rb::ReadInt32(n, 196);
    rb::WriteInt32(n, 196, count196 < 2 ? 2 : (count196 > 3600 ? 3600 : count196));
    RaiseBelow(n, 208, 0.1);
    const std::int32_t count216 = rb::ReadInt32(n, 216);
    if (count216 == 0)
        rb::WriteInt32(n, 216, 5);
    else if (count216 == 1)
        rb::WriteInt32(n, 216, 2);
    RaiseBelow(n, FiltDefLayout::kWindow1, 1.0);
    RaiseBelow(n, FiltDefLayout::kWindow2, 1.0);
    // Read after both windows were raised to at least 1. If the first exceeds the second, the
    // second becomes six times the first, the ratio of the defaults 5 and 30: 40 and 30 become 40
    // and 240.
    const double first = rb::ReadDouble(n, FiltDefLayout::kWindow1);
    if (first > rb::ReadDouble(n, FiltDefLayout::kWindow2))
        rb::WriteDouble(n, FiltDefLayout::kWindow2, first * 30 / 5);
    RaiseBelow(n, 240, 0.1);
    // A positive value at 256 overrides the one at 252; zero or less leaves 252 alone.
    if (const std::int32_t value256 = rb::ReadInt32(n, 256); value256 > 0)
        rb::WriteInt32(n, 252, value256);
}

void ClearFilterReferences(std::uint8_t* record, int typeBits)
{
    namespace rb = Vyk::RecordBytes;
    if (record == nullptr)
        return;
    const rb::Bytes n = filter_defs_detail::Span(record);
    std::int32_t options = rb::ReadInt32(n, FiltDefLayout::kOptions);
    const auto clear = [&](int referenceAt, int valueAt) {
        rb::WriteInt32(n, referenceAt, -2);
        rb::WriteDouble(n, valueAt, 0.0);
    };
    // The argument is matched as a whole: 2, 4, 8 or their sum 14, and a value such as 6 changes
    // nothing. Cases 2 and 4 drop both bits of 0x6 yet clear just their own reference, so for 2
    // the options 0x110F become 0x1109.
    switch (typeBits) {
    case 2: options &= ~0x6; clear(FiltDefLayout::kReference1, 160); break;
    case 4: options &= ~0x6; clear(FiltDefLayout::kReference2, 168); break;
    case 8: options &= ~0x8; clear(FiltDefLayout::kReference3, 176); break;
    case 14:
        options &= ~0xE;
        clear(FiltDefLayout::kReference1, 160);
        clear(FiltDefLayout::kReference2, 168);
        clear(FiltDefLayout::kReference3, 176);
        break;
    default: return;
    }
    rb::WriteInt32(n, FiltDefLayout::kOptions, options);
}

void ClearFilterNodeIds(std::uint8_t* record, int typeBits)
{
    namespace rb = Vyk::RecordBytes;
    if (record == nullptr)
        return;
    const rb::Bytes n = filter_defs_detail::Span(record);
    // Node ids are cleared to 0, not to the -2 used for references. Here too 14 stands for the
    // three together, and other sums do nothing.
    if (typeBits == 2 || typeBits == 14)
        rb::WriteInt32(n, FiltDefLayout::kNode1, 0);
    if (typeBits == 4 || typeBits == 14)
        rb::WriteInt32(n, FiltDefLayout::kNode2, 0);
    if (typeBits == 8 || typeBits == 14)
        rb::WriteInt32(n, FiltDefLayout::kNode3, 0);
}

bool IsCurrentPositionFilterRecord(const std::uint8_t* record)
{
    namespace rb = Vyk::RecordBytes;
    if (record == nullptr)
        return false;
    const rb::ConstBytes n = filter_defs_detail::Span(record);
    // The minor version is not tested, and both ids must be set, so a fresh default record without
    // ids does not count as current.
    return rb::ReadInt32(n, FiltDefLayout::kRecordSize) == static_cast<std::int32_t>(FiltDefLayout::kSize) &&
           record[FiltDefLayout::kMajor] == 3 && rb::ReadInt32(n, FiltDefLayout::kDefinitionId) > 0 &&
           rb::ReadInt32(n, FiltDefLayout::kObjectId) > 0;
}

bool FilterTypeIs1To15(const std::uint8_t* record)
{
    return record != nullptr && filter_defs_detail::InRange(filter_defs_detail::Type(record), 1, 15);
}

bool FilterTypeIs2To15(const std::uint8_t* record)
{
    return record != nullptr && filter_defs_detail::InRange(filter_defs_detail::Type(record), 2, 15);
}

// Together with FilterTypeIs2Or3Or8To11 this splits types 2 to 15 into two groups without overlap.
bool FilterTypeIs4To7Or12To15(const std::uint8_t* record)
{
    if (record == nullptr)
        return false;
    const std::int32_t type = filter_defs_detail::Type(record);
    return filter_defs_detail::InRange(type, 4, 7) || filter_defs_detail::InRange(type, 12, 15);
}

bool FilterTypeIs2Or3Or8To11(const std::uint8_t* record)
{
    if (record == nullptr)
        return false;
    const std::int32_t type = filter_defs_detail::Type(record);
    return filter_defs_detail::InRange(type, 2, 3) || filter_defs_detail::InRange(type, 8, 11);
}

bool SecondFilterTypeIs1To15(const std::uint8_t* record)
{
    return record != nullptr && filter_defs_detail::InRange(filter_defs_detail::SecondType(record), 1, 15);
}

bool FilterTypeIs13To15OrSecondIs2To15(const std::uint8_t* record)
{
    return record != nullptr && (filter_defs_detail::InRange(filter_defs_detail::Type(record), 13, 15) ||
                                 filter_defs_detail::InRange(filter_defs_detail::SecondType(record), 2, 15));
}

bool FilterTypeOrSecondIs2To15(const std::uint8_t* record)
{
    return record != nullptr && (filter_defs_detail::InRange(filter_defs_detail::Type(record), 2, 15) ||
                                 filter_defs_detail::InRange(filter_defs_detail::SecondType(record), 2, 15));
}

// Each group of types has a number from 1 to 3 that must lie between a and b: type 5 needs 2, so a
// 1 with b 2 is accepted and a 0 with b 1 is not. Type 1 asks just for a of 0 and ignores b. Type
// 0 and types above 15 are refused.
bool FilterTypeAccepts(unsigned type, unsigned a, unsigned b)
{
    if (type == 1)
        return a == 0;
    if (type == 2 || type == 3 || (type >= 8 && type <= 11))
        return a <= 1 && b >= 1;
    if ((type >= 4 && type <= 7) || type == 12)
        return a <= 2 && b >= 2;
    if (type >= 13 && type <= 15)
        return a <= 3 && b >= 3;
    return false;
}

std::string GetPositionFilterTypeText(int type)
{
    if (type >= 0 && type <= 14)
        return VRES_GetString(20000U + static_cast<unsigned>(type));
    // The text ids are not continuous: type 14 uses 20014, but type 15 uses 20016.
    if (type == 15)
        return VRES_GetString(20016U);
    return "";
}

double LevelValueA(int level)
{
    // A level outside 0 to 4 gives 0.0, which LevelOfValueA reads back as level 2. Valid levels
    // come back unchanged.
    if (level < 0 || level > 4)
        return 0.0;
    return filter_defs_detail::Meters(filter_defs_detail::kLevelsA[level]);
}

int LevelOfValueA(double value)
{
    return filter_defs_detail::LevelOf(value, filter_defs_detail::kLevelsA);
}

double LevelValueB(int level)
{
    if (level < 0 || level > 4)
        return 0.0;
    return filter_defs_detail::Meters(filter_defs_detail::kLevelsB[level]);
}

int LevelOfValueB(double value)
{
    return filter_defs_detail::LevelOf(value, filter_defs_detail::kLevelsB);
}

std::string LevelTextA(double value)
{
    // Indexed by level, with ids that fall and skip numbers, so they can't be computed.
    // LevelOfValueA returns 0 to 4, which keeps the index within the five entries.
    static constexpr unsigned kTextIds[] = {20066, 20065, 20063, 20061, 20060};
    return VRES_GetString(kTextIds[LevelOfValueA(value)]);
}

std::string DescribePositionFilter(int type, double value)
{
    // A type outside 0 to 15 has an empty text, and the result then starts with the separator.
    return GetPositionFilterTypeText(type) + " - " + LevelTextA(value);
}
