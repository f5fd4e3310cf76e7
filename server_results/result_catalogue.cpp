/*
 * Answers questions about result buffers and raw binary records: which buffers suit a list of
 * systems, what a buffer is called on display, and how large a record is, when it was taken and
 * who owns it. An observation type is first mapped to a record kind; size, time and owner key then
 * come from the row of that kind in one constant table. Other per-kind facts sit in separate
 * switches, so a new kind may need entries in both. The interval functions at the end work on
 * times alone. Nothing here keeps state between calls.
 */
#include "server_results/result_catalogue.h"

#include "core/time_conversions.h"
#include "projdb/record_bytes.h"
#include "projdb/system_defs.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace result_catalogue_detail {

namespace RB = Vyk::RecordBytes;

// System types that keep their result buffer in the list of GetResultBufferNames.
constexpr int kSystemTypeEventing = 28;
constexpr int kSystemTypeAdcp = 45;
constexpr int kSystemTypeFls = 47;

// The views point at string literals, so a row stays valid for the whole run.
struct CatalogueRow
{
    std::string_view name;
    std::string_view description;
};

// Compared in this order, the first equal name wins.
constexpr std::array<CatalogueRow, 31> kCatalogue{{
    {"GPSTIME", "Pps Entry"},
    {"FW_Results", "Fellwick results"},
    {"HA_Results", "Height Aiding results"},
    {"BS_Results", "Bundle Shaper results"},
    {"SS_Results", "Streamer Shaper results"},
    {"SWM_Results", "Swalemoor results"},
    {"Common_Settings", "Common settings"},
    {"Trigger_Info", "TriggerInfo"},
    {"VEvtSettings", "Eventing settings"},
    {"VEvt_Fired_Events", "Fired Eventing settings"},
    {"CTRL_SESSION_BUFFER", "Session"},
    {"CTRL_SESSIONHISTORY_BUFFER", "Session history"},
    {"ASCII_LOGGING_ACTIVE", "ASCIILogging Active Event"},
    {"ANCHOR_BUFFER", "Anchor RemoteControl"},
    {"ANCHOR_RES", "Anchors"},
    {"PIPE_RESULT", "Cable/Pipe lay"},
    {"ADCP_SETTINGS", "ADCP setting"},
    {"ADCP_RESULTS", "ADCP results"},
    {"MONITOR_SETT", "Monitoring setting"},
    {"MONITOR_RES", "Monitoring results"},
    {"TIDE_SETTINGS_BUFFER", "TideSettings"},
    {"TIDE_STRAT", "Tide Strategy results"},
    {"TIDE_SOURCE", "Tide Source results"},
    {"FLS_SETTINGS", "FLS settings"},
    {"FLS_RESULTS", "FLS results"},
    {"MOUSE_EVENT_BUFFER", "Mouse Events"},
    // The name as the buffer's format string, not any numbered buffer.
    {"PROCESS_STATE_%d", "Process State"},
    {"GRID_UPDATE_SETTINGS", "GridUpdate Settings"},
    {"GRID_UPDATE_STATE", "GridUpdate State"},
    {"TRACK_COORD_BUFFER", "Track Coordinates"},
    {"SDF_BUFFER", "Shared Display Files"},
}};

// Where a kind keeps its time stamp.
enum class TimeAt
{
    SystemTime, // a SYSTEMTIME at the offset
    DayAndSeconds, // i32 day at 16, double seconds at 24
    None,
};

// How a kind's owner key is found.
enum class KeyFrom
{
    Field, // i32 at the offset
    Fixed, // the constant
    Negated, // -n - 1000000
};

// Adds factor times the count to the size: {124, 48} with a count of 3 at offset 124 adds 144
// bytes.
struct CountTerm
{
    int offset = -1; // u32 at offset; -1: no term
    std::int64_t factor = 0;
};

// The size is base plus both terms. Kind 59, with 2 at offset 56 and 5 at offset 52, takes 112 + 2
// * 36 + 5 * 4 = 204 bytes.
struct KindRow
{
    std::int32_t kind;
    std::int64_t base;
    CountTerm first;
    CountTerm second;
    TimeAt time;
    // Read for SystemTime only; DayAndSeconds has its offsets fixed in RecordTime.
    int timeOffset;
    KeyFrom key;
    std::int32_t keyValue; // offset of the field, or the fixed key
};

// The default offset of -1 makes TermSize return 0, so the row's base stands alone.
constexpr CountTerm kNoTerm{};

// The last argument is the offset of the key field, not a key.
constexpr KindRow Plain(std::int32_t kind, std::int64_t size, int timeOffset, int keyOffset)
{
    return {kind, size, kNoTerm, kNoTerm, TimeAt::SystemTime, timeOffset, KeyFrom::Field, keyOffset};
}

// The last argument is the key itself. Both helpers take plain integers here, so the compiler does
// not notice when Plain and Fixed are mixed up.
constexpr KindRow Fixed(std::int32_t kind, std::int64_t size, int timeOffset, std::int32_t key)
{
    return {kind, size, kNoTerm, kNoTerm, TimeAt::SystemTime, timeOffset, KeyFrom::Fixed, key};
}

constexpr KindRow Counted(std::int32_t kind, std::int64_t base, CountTerm term, int timeOffset,
                          int keyOffset)
{
    return {kind, base, term, kNoTerm, TimeAt::SystemTime, timeOffset, KeyFrom::Field, keyOffset};
}

// Kind 100 sizes itself by a signed count, handled apart.
constexpr std::int32_t kKindSignedCount = 100;

// Each kind may appear once, as FindKind stops at the first match. The array length must equal the
// number of rows: too small does not compile, and too large leaves a zeroed row that FindKind
// would return for kind 0.
constexpr std::array<KindRow, 37> kKinds{{
    {6, 240, kNoTerm, kNoTerm, TimeAt::SystemTime, 0, KeyFrom::Negated, 0},
    Fixed(7, 152, 0, -10003),
    Fixed(8, 32, 0, -10004),
    Plain(9, 56, 0, 16),
    Plain(10, 160, 0, 16),
    Plain(11, 56, 0, 16),
    Fixed(23, 72, 0, -10001),
    Plain(24, 64, 0, 16),
    Plain(25, 128, 0, 16),
    Plain(26, 20, 0, 16),
    Plain(35, 256, 0, 32),
    Plain(39, 96, 0, 16),
    Plain(40, 120, 0, 16),
    Fixed(41, 128, 32, -10006),
    Plain(48, 80, 2, 20),
    Plain(49, 120, 0, 16),
    Plain(54, 232, 0, 16),
    Counted(55, 128, {124, 48}, 2, 20),
    {59, 112, {56, 36}, {52, 4}, TimeAt::SystemTime, 0, KeyFrom::Field, 16},
    Fixed(64, 28, 0, 0),
    Fixed(68, 20, 0, -10002),
    Plain(69, 64, 0, 16),
    Counted(73, 104, {56, 1}, 0, 16),
    Counted(83, 128, {124, 48}, 2, 20),
    Counted(84, 32, {28, 1}, 0, 16),
    Plain(86, 56, 0, 16),
    {87, 40, {32, 1}, kNoTerm, TimeAt::DayAndSeconds, 16, KeyFrom::Field, 8},
    Counted(89, 28, {24, 1}, 0, 16),
    Plain(91, 120, 2, 20),
    Fixed(99, 20, 0, -10005),
    {kKindSignedCount, 280, kNoTerm, kNoTerm, TimeAt::SystemTime, 2, KeyFrom::Field, 20},
    Counted(110, 104, {56, 1}, 0, 16),
    Plain(115, 176, 40, 4),
    Plain(116, 56, 24, 4),
    {117, 24, kNoTerm, kNoTerm, TimeAt::None, 0, KeyFrom::Fixed, 0},
    Counted(123, 60, {52, 120}, 2, 20),
    Fixed(132, 72, 0, 0),
}};

// Returns a pointer into the constant table, or null for a kind without a row, which each caller
// has to check.
const KindRow* FindKind(std::int32_t kind)
{
    const auto* row = std::find_if(kKinds.begin(), kKinds.end(),
                                   [kind](const KindRow& r) { return r.kind == kind; });
    return row == kKinds.end() ? nullptr : row;
}

// Keeps a count that is missing apart from a count of 0: the first makes RecordSize fail, the
// second leaves just the base size.
std::optional<std::uint32_t> CountAt(Vyk::RecordBytes::ConstBytes record, int offset)
{
    if (!RB::FieldFits(record.size(), offset, 4))
        return std::nullopt;
    return RB::ReadUInt32(record, offset);
}

// A term of the size, in 64 bits so no product overflows; nothing when the
// record does not hold its count.
std::optional<std::int64_t> TermSize(RB::ConstBytes record, const CountTerm& term)
{
    // An absent term is a valid 0, not a failure.
    if (term.offset < 0)
        return 0;
    const auto count = CountAt(record, term.offset);
    if (!count)
        return std::nullopt;
    return term.factor * static_cast<std::int64_t>(*count);
}

// Gives a default CVYKTime when the 16 bytes do not fit in the record. The day of the week sits
// between month and day, so the day is at offset + 6.
CVYKTime SystemTimeAt(RB::ConstBytes record, int offset)
{
    if (!RB::FieldFits(record.size(), offset, sizeof(SYSTEMTIME)))
        return CVYKTime();
    SYSTEMTIME time{};
    time.wYear = RB::ReadUInt16(record, offset);
    time.wMonth = RB::ReadUInt16(record, offset + 2);
    time.wDayOfWeek = RB::ReadUInt16(record, offset + 4);
    time.wDay = RB::ReadUInt16(record, offset + 6);
    time.wHour = RB::ReadUInt16(record, offset + 8);
    time.wMinute = RB::ReadUInt16(record, offset + 10);
    time.wSecond = RB::ReadUInt16(record, offset + 12);
    time.wMilliseconds = RB::ReadUInt16(record, offset + 14);
    return CVYKTime(TimeFromSystemTime(time));
}

// -value - offset with two's-complement wrap, as the 32-bit arithmetic it
// stands for; never undefined.
std::int32_t NegatedKey(std::int32_t value, std::int64_t offset)
{
    // Negating in 64 bits avoids the overflow that the lowest int32 would cause. Value 5 with
    // offset 1000000 gives -1000005; the lowest int32 with offset 0 wraps back to itself.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(-static_cast<std::int64_t>(value) - offset)));
}

// A key of 0 can thus mean a stored 0 or a record that is too short.
std::int32_t FieldKey(RB::ConstBytes record, int offset)
{
    return RB::ReadInt32(record, offset); // 0 when the record does not hold it
}

// Seconds added to the base time for each reference: start, end, middle.
struct IntervalSeconds
{
    double start;
    double end;
    double middle;
};

// With offset 10 and half length 2, start, end and middle are 10, 14, 12 for a START reference, 8,
// 12, 10 for MIDDLE and 6, 10, 8 for END. Any other reference gives nothing.
std::optional<IntervalSeconds> SecondsOf(std::uint16_t reference, double offset,
                                         double halfLength)
{
    switch (reference) {
    case TIME_REFERENCE_START:
        return IntervalSeconds{offset, offset + 2.0 * halfLength, offset + halfLength};
    case TIME_REFERENCE_MIDDLE:
        return IntervalSeconds{offset - halfLength, offset + halfLength, offset};
    case TIME_REFERENCE_END:
        return IntervalSeconds{offset - 2.0 * halfLength, offset, offset - halfLength};
    default:
        return std::nullopt;
    }
}

// Adds to the seconds and leaves the day alone: 86390 seconds plus 20 are handed on as 86410 of
// the same day, and a negative sum does not borrow from the day before.
void AddWithoutCarry(CVYKTime& out, const CVYKTime& base, std::optional<double> seconds)
{
    // Also the final result when there are no seconds: out is then the base time, without the
    // offset.
    out = base;
    if (!seconds)
        return;
    TimeRecord record;
    record.day = base.GetDay();
    record.seconds = base.GetSeconds() + *seconds;
    out.SetRecord(record);
}

} // namespace result_catalogue_detail

// A null list means that nothing is known about the systems, and all eight names are returned. An
// empty list is different: it drops the three names that depend on a system and leaves five. The
// order of the names is kept.
std::vector<std::string> GetResultBufferNames(const CSysDefList* systems)
{
    namespace d = result_catalogue_detail;
    std::vector<std::string> names{"ANCHOR_RES",  "ADCP_RESULTS", "VEvt_Fired_Events",
                                   "FLS_RESULTS", "MONITOR_RES",  "TIDE_STRAT",
                                   "TIDE_SOURCE", "PIPE_RESULT"};
    if (!systems)
        return names;
    bool hasFls = false;
    bool hasAdcp = false;
    bool hasEventing = false;
    POSITION position = systems->GetHeadPosition();
    // GetNextRecord moves position on, and the loop ends when it becomes null. One pass gathers
    // all three flags, however often a type occurs.
    while (position) {
        const std::uint8_t* record = systems->GetNextRecord(position);
        const std::int32_t type =
            d::RB::ReadInt32(systems->Bytes(record), SysDefLayout::kType);
        hasFls = hasFls || type == d::kSystemTypeFls;
        hasAdcp = hasAdcp || type == d::kSystemTypeAdcp;
        hasEventing = hasEventing || type == d::kSystemTypeEventing;
    }
    // The text must match the list above exactly, since erasing a name that is not there does
    // nothing.
    const auto drop = [&names](const char* name) { std::erase(names, name); };
    if (!hasFls)
        drop("FLS_RESULTS");
    if (!hasAdcp)
        drop("ADCP_RESULTS");
    if (!hasEventing)
        drop("VEvt_Fired_Events");
    return names;
}

// The comparison is exact and case-sensitive. "PROCESS_STATE_3" gives "Unknown", because the table
// holds the text with %d in it.
std::string ipc_buffer_catalogue(const std::string& name)
{
    for (const auto& row : result_catalogue_detail::kCatalogue)
        if (row.name == name)
            return std::string(row.description);
    return "Unknown";
}

// A result of 0 means no record kind; each other result has a row in kKinds.
std::int32_t RecordKindOfObservationType(std::int32_t observationType)
{
    // Without this check, types outside the range would fall to the default and come out as kind
    // 11. A new type above 114 needs the limit raised too.
    if (observationType < 1 || observationType > 114)
        return 0;
    switch (observationType) {
    case 14: case 15: case 16: case 17: case 18: case 19:
    case 24: case 25: case 26: case 27: case 28: case 29:
    case 37: case 38: case 39: case 58: case 62: case 77: case 89:
        return 0;
    case 35: return 6;
    case 41: return 7;
    case 42: return 8;
    case 20: return 9;
    case 33: return 10;
    case 34: return 23;
    case 36: return 26;
    case 30: case 31: case 32: case 68: case 69: return 35;
    case 43: case 44: case 45: return 39;
    case 46: case 47: case 48: return 40;
    case 50: case 80: return 48;
    case 53: return 54;
    case 54: case 64: case 65: return 55;
    case 55: return 59;
    case 60: return 69;
    case 63: case 98: case 112: case 114: return 73;
    case 73: return 83;
    case 74: return 84;
    case 75: return 87;
    case 78: case 79: return 89;
    case 76: return 91;
    case 90: return 100;
    case 96: return 110;
    case 110: return 115;
    case 111: return 116;
    case 113: return 123;
    // Types in range without a case of their own, such as 1 to 13, share kind 11, so a forgotten
    // case shows up as 11 and not as 0.
    default: return 11;
    }
}

// Returns 0 for an unknown kind, a count the record does not hold, or a size beyond int32. The
// size follows from the counts and is not compared with the length of the span, so it can be
// larger than the bytes at hand.
std::int32_t RecordSize(std::int32_t kind, RecordSpan record)
{
    namespace d = result_catalogue_detail;
    const d::KindRow* row = d::FindKind(kind);
    if (!row)
        return 0;
    std::int64_t size = row->base;
    if (kind == d::kKindSignedCount) {
        const auto count = d::CountAt(record, 100);
        // The factor needs its own check, because ReadInt32 gives 0 for a missing field and a
        // short record would then pass as 280 bytes.
        if (!count || !d::RB::FieldFits(record.size(), 104, 4))
            return 0;
        // abs of the lowest int32 needs 64 bits as well.
        const std::int64_t factor = std::llabs(std::int64_t{d::RB::ReadInt32(record, 104)});
        // A count of 10 with factor -4 gives 280 + 40 = 320. The largest product, 2^31 times 2^32
        // - 1, still leaves room for the 280 in 64 bits.
        size += factor * static_cast<std::int64_t>(*count);
    } else {
        for (const auto& term : {row->first, row->second}) {
            const auto termSize = d::TermSize(record, term);
            if (!termSize)
                return 0;
            size += *termSize;
        }
    }
    // Kind 123 with a count of 4294967295 comes to 515396075460 bytes, which is reported as 0
    // instead of being cut to 32 bits.
    return size > std::numeric_limits<std::int32_t>::max() ? 0 : static_cast<std::int32_t>(size);
}

// An unknown kind, a record too short for its stamp and kind 117, which has none, all give the
// same default CVYKTime.
CVYKTime RecordTime(std::int32_t kind, RecordSpan record)
{
    namespace d = result_catalogue_detail;
    const d::KindRow* row = d::FindKind(kind);
    if (!row)
        return CVYKTime();
    switch (row->time) {
    case d::TimeAt::SystemTime:
        return d::SystemTimeAt(record, row->timeOffset);
    case d::TimeAt::DayAndSeconds: {
        // Covers bytes 16 to 31: the day, four bytes that are not read, and the seconds at 24.
        if (!d::RB::FieldFits(record.size(), 16, 16))
            return CVYKTime();
        TimeRecord time;
        time.day = d::RB::ReadInt32(record, 16);
        time.seconds = d::RB::ReadDouble(record, 24);
        return CVYKTime(time);
    }
    case d::TimeAt::None:
        break;
    }
    return CVYKTime();
}

// n matters for kind 6 alone, whose key comes from the caller and not from the record: n = 5 gives
// -1000005.
std::int32_t RecordOwnerKey(std::int32_t kind, RecordSpan record, std::int32_t n)
{
    namespace d = result_catalogue_detail;
    const d::KindRow* row = d::FindKind(kind);
    if (!row)
        return 0;
    switch (row->key) {
    case d::KeyFrom::Field:
        return d::FieldKey(record, row->keyValue);
    case d::KeyFrom::Fixed:
        return row->keyValue;
    case d::KeyFrom::Negated:
        return d::NegatedKey(n, 1000000);
    }
    return 0;
}

// Adds to keys without clearing it, so calls for several records build up one set and equal keys
// merge. The kinds listed here have three key fields, the first being the one RecordOwnerKey
// returns. An unknown kind or a field beyond the record inserts 0.
void CollectRecordOwnerKeys(std::set<std::int32_t>& keys, std::int32_t kind, RecordSpan record,
                            std::int32_t n)
{
    namespace d = result_catalogue_detail;
    const auto insertAt = [&](std::initializer_list<int> offsets) {
        for (const int offset : offsets)
            keys.insert(d::FieldKey(record, offset));
    };
    switch (kind) {
    case 35:
        insertAt({32, 48, 64});
        return;
    case 39:
        insertAt({16, 32, 48});
        return;
    case 40:
    case 49:
        insertAt({16, 36, 52});
        return;
    default:
        keys.insert(RecordOwnerKey(kind, record, n));
    }
}

// Finds a key without a record. Only kind 26 uses a (12 gives -12) and only kind 6 uses b. It does
// not replace RecordOwnerKey: kind 26 reads a field there, and kind 64 has key 0 there.
std::int32_t FixedOwnerKey(std::int32_t kind, std::int32_t a, std::int32_t b)
{
    namespace d = result_catalogue_detail;
    switch (kind) {
    case 6: return d::NegatedKey(b, 1000000);
    case 7: return -10003;
    case 8: return -10004;
    case 23: return -10001;
    case 26: return d::NegatedKey(a, 0);
    case 41: return -10006;
    case 64: return -10007;
    case 68: return -10002;
    case 99: return -10005;
    default: return 0;
    }
}

// These are not the counts that RecordSize uses: kind 55 is sized by the count at 124 but reports
// the one at 120.
std::uint32_t RecordCountField(std::int32_t kind, RecordSpan record)
{
    namespace d = result_catalogue_detail;
    switch (kind) {
    case 48: return d::RB::ReadUInt32(record, 72);
    case 55:
    case 83: return d::RB::ReadUInt32(record, 120);
    case 73:
    case 110: return d::RB::ReadUInt32(record, 36);
    case 100: return d::RB::ReadUInt32(record, 28);
    case 123: return d::RB::ReadUInt32(record, 56);
    default: return 0;
    }
}

// For the listed kinds the answer is 1 whatever the record holds; of the others, only kind 73
// looks at its bytes.
std::int32_t RecordIsFlagged(std::int32_t kind, RecordSpan record)
{
    switch (kind) {
    case 6: case 7: case 8: case 9: case 10: case 11:
    case 26: case 35: case 39: case 40: case 41: case 49:
    case 68: case 69: case 86: case 89: case 115: case 116:
        return 1;
    default:
        return RecordFlagBit5(kind, record);
    }
}

std::int32_t RecordFlagBit5(std::int32_t kind, RecordSpan record)
{
    if (kind != 73)
        return 0;
    // Bits 5 and 8 share the word at offset 20: 0x120 sets both, 0x20 only this one. The shift and
    // mask give exactly 0 or 1.
    return static_cast<std::int32_t>((result_catalogue_detail::RB::ReadUInt32(record, 20) >> 5) & 1u);
}

std::int32_t RecordFlagBit8(std::int32_t kind, RecordSpan record)
{
    if (kind != 73)
        return 0;
    return static_cast<std::int32_t>((result_catalogue_detail::RB::ReadUInt32(record, 20) >> 8) & 1u);
}

// With an END reference, offset 0 and half length 30, the interval starts 60 seconds before base.
void IntervalStartTime(CVYKTime& out, std::uint16_t reference, const CVYKTime& base,
                       double offset, double halfLength)
{
    namespace d = result_catalogue_detail;
    const auto seconds = d::SecondsOf(reference, offset, halfLength);
    d::AddWithoutCarry(out, base, seconds ? std::optional(seconds->start) : std::nullopt);
}

// Lies twice the half length after the start for each known reference, as both come from
// SecondsOf.
void IntervalEndTime(CVYKTime& out, std::uint16_t reference, const CVYKTime& base, double offset,
                     double halfLength)
{
    namespace d = result_catalogue_detail;
    const auto seconds = d::SecondsOf(reference, offset, halfLength);
    d::AddWithoutCarry(out, base, seconds ? std::optional(seconds->end) : std::nullopt);
}

// For a MIDDLE reference this is base plus offset, whatever the half length.
void IntervalMidTime(CVYKTime& out, std::uint16_t reference, const CVYKTime& base, double offset,
                     double halfLength)
{
    namespace d = result_catalogue_detail;
    const auto seconds = d::SecondsOf(reference, offset, halfLength);
    d::AddWithoutCarry(out, base, seconds ? std::optional(seconds->middle) : std::nullopt);
}
