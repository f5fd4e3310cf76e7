/*
 * Checks the lookups that describe result buffers and raw records: which buffer names apply to a
 * set of systems, which kind belongs to an observation type, and what size, time, owner key and
 * flags a record of a kind has. Records are plain byte vectors with a few integers set at given
 * offsets, so the tests also fix those offsets. Lookups that meet an unknown kind or a record too
 * short for the field give a neutral answer such as 0 or an invalid time.
 */
#include "server_results/result_catalogue.h"

#include "projdb/record_bytes.h"
#include "projdb/system_defs.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// The list leaves its records to its owner, as in the setup that fills it.
struct OwnedSystems
{
    // CSysDefList does not free its records by itself here, hence the DeleteAll in the destructor,
    // which also runs when a test leaves early.
    CSysDefList list;
    ~OwnedSystems() { list.DeleteAll(); }
};

// Only the type field is set, since the filter under test goes by type.
void AddSystemsOfTypes(CSysDefList& list, std::initializer_list<int> types)
{
    for (const int type : types)
        Vyk::RecordBytes::WriteInt32(list.Bytes(list.AppendNewRecord()), SysDefLayout::kType,
                                     type);
}

// A zeroed record with int32 fields set.
std::vector<std::uint8_t> RecordWith(std::size_t size,
                                     std::initializer_list<std::pair<int, std::int32_t>> fields)
{
    // The size has to cover the highest offset plus four bytes, as the values are written into the
    // existing bytes.
    std::vector<std::uint8_t> record(size);
    for (const auto& [offset, value] : fields)
        Vyk::RecordBytes::WriteInt32(record, offset, value);
    return record;
}

} // namespace

TEST(ResultBufferNames, FilteredBySystemTypes)
{
    // Null means no filter and gives all eight names. An empty list is a filter that matches
    // nothing, so only the five names that need no system remain.
    EXPECT_EQ(GetResultBufferNames(nullptr),
              (Names{"ANCHOR_RES", "ADCP_RESULTS", "VEvt_Fired_Events", "FLS_RESULTS",
                     "MONITOR_RES", "TIDE_STRAT", "TIDE_SOURCE", "PIPE_RESULT"}));

    const CSysDefList empty;
    EXPECT_EQ(GetResultBufferNames(&empty),
              (Names{"ANCHOR_RES", "MONITOR_RES", "TIDE_STRAT", "TIDE_SOURCE", "PIPE_RESULT"}));

    OwnedSystems noSonar;
    // These three types together bring in ADCP_RESULTS and VEvt_Fired_Events but not FLS_RESULTS,
    // which type 47 adds below.
    AddSystemsOfTypes(noSonar.list, {12, 45, 28});
    EXPECT_EQ(GetResultBufferNames(&noSonar.list),
              (Names{"ANCHOR_RES", "ADCP_RESULTS", "VEvt_Fired_Events", "MONITOR_RES",
                     "TIDE_STRAT", "TIDE_SOURCE", "PIPE_RESULT"}));

    OwnedSystems sonarOnly;
    AddSystemsOfTypes(sonarOnly.list, {47});
    EXPECT_EQ(GetResultBufferNames(&sonarOnly.list),
              (Names{"ANCHOR_RES", "FLS_RESULTS", "MONITOR_RES", "TIDE_STRAT", "TIDE_SOURCE",
                     "PIPE_RESULT"}));
}

TEST(IpcBufferCatalogue, ExactNamesOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"PIPE_RESULT", "Cable/Pipe lay"},
        {"GPSTIME", "Pps Entry"},
        {"SDF_BUFFER", "Shared Display Files"},
        {"PROCESS_STATE_%d", "Process State"},
        {"PROCESS_STATE_3", "Unknown"}, // a numbered buffer is not the format
        {"monitor_res", "Unknown"},     // case-sensitive
        {"", "Unknown"},
    };
    for (const auto& [name, description] : cases)
        EXPECT_EQ(ipc_buffer_catalogue(name), description) << name;
}

TEST(RecordKinds, OfObservationTypes)
{
    // Several types can share a kind: 1, 59 and 97 all give 11. Types without a kind, negative
    // ones included, give 0.
    const std::pair<int, int> cases[] = {
        {0, 0},   {115, 0}, {89, 0},   {-1, 0},  {14, 0},  {37, 0},  {1, 11},
        {114, 73}, {63, 73}, {35, 6},  {30, 35}, {69, 35}, {90, 100}, {113, 123},
        {59, 11}, {97, 11}, {110, 115}, {111, 116}, {75, 87}, {54, 55},
    };
    for (const auto& [type, kind] : cases)
        EXPECT_EQ(RecordKindOfObservationType(type), kind) << type;
}

TEST(RecordKinds, SizesCountInSixtyFourBits)
{
    struct Case
    {
        const char* name;
        int kind;
        std::vector<std::uint8_t> record;
        std::int32_t size;
    };
    // A fixed size needs no record bytes. A count of -4 still enters the sum, while a total that
    // does not fit gives 0 instead of a wrapped number. Kind 84 keeps its count at offset 28, so
    // 28 bytes are too few to read it; with 32 bytes and a count of 5 the size is 37.
    const Case cases[] = {
        {"fixed", 7, {}, 152},
        {"unknown kind", 5, RecordWith(300, {}), 0},
        {"two count terms", 59, RecordWith(112, {{56, 2}, {52, 3}}), 196},
        {"negative count", 100, RecordWith(280, {{104, -4}, {100, 10}}), 320},
        {"lowest int32", 100, RecordWith(280, {{104, INT_MIN}, {100, 1}}), 0},
        {"past int32", 123, RecordWith(60, {{52, 0x7FFFFFFF}}), 0},
        {"count not held", 84, RecordWith(28, {}), 0},
        {"count just held", 84, RecordWith(32, {{28, 5}}), 37},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordSize(c.kind, c.record), c.size) << c.name;
}

TEST(RecordKinds, TimesKeysAndFlags)
{
    // SYSTEMTIME at 2 of 2024-03-05 12:00:01.500.
    std::vector<std::uint8_t> record(80);
    // SYSTEMTIME puts the day of the week, here 2, between month and day.
    const std::uint16_t fields[8] = {2024, 3, 2, 5, 12, 0, 1, 500};
    for (int i = 0; i < 8; ++i)
        Vyk::RecordBytes::WriteUInt16(record, 2 + 2 * i, fields[i]);
    Vyk::RecordBytes::WriteInt32(record, 20, 77);
    const CVYKTime time = RecordTime(48, record);
    EXPECT_EQ(time.GetDay(), MjdFromDate(2024, 3, 5));
    // 12 hours are 43200 seconds, plus 1 second and 500 milliseconds.
    EXPECT_DOUBLE_EQ(time.GetSeconds(), 43201.5);
    EXPECT_EQ(RecordOwnerKey(48, record, 0), 77);

    const std::vector<std::uint8_t> zero(80);
    // Month 0 and day 0 are no date, so a zeroed stamp is invalid rather than some early day.
    EXPECT_FALSE(RecordTime(48, zero).IsValid());
    EXPECT_FALSE(RecordTime(48, std::span(zero).first(10)).IsValid()); // stamp not held
    EXPECT_FALSE(RecordTime(117, record).IsValid());
    EXPECT_FALSE(RecordTime(5, record).IsValid());

    // Kind 87 stores its time differently: a day number at 16 and seconds as a double at 24, with
    // the owner key at 8.
    std::vector<std::uint8_t> event = RecordWith(40, {{8, 12}, {16, 60000}});
    Vyk::RecordBytes::WriteDouble(event, 24, 7.25);
    EXPECT_EQ(RecordTime(87, event), CVYKTime(TimeRecord{60000, 0, 7.25}));
    EXPECT_EQ(RecordOwnerKey(87, event, 0), 12);

    // This key is made from the last argument alone, -1000000 - 5, so an empty record will do.
    EXPECT_EQ(RecordOwnerKey(6, {}, 5), -1000005);
    EXPECT_EQ(RecordOwnerKey(6, {}, INT_MIN), INT_MAX - 999999); // wraps as in 32 bits
    EXPECT_EQ(RecordOwnerKey(64, zero, 0), 0);
    // The stamp ends at byte 18, before the key begins, so the answer is 0 and nothing past the
    // span is read.
    EXPECT_EQ(RecordOwnerKey(9, std::span(record).first(18), 0), 0); // key not held
    EXPECT_EQ(FixedOwnerKey(6, 0, 2), -1000002);
    EXPECT_EQ(FixedOwnerKey(26, 4, 0), -4);
    EXPECT_EQ(FixedOwnerKey(64, 1, 2), -10007);
    EXPECT_EQ(FixedOwnerKey(9, 1, 2), 0);

    std::set<std::int32_t> keys;
    // One record can name several owners. The set drops the repeated 1, and the next call adds to
    // the keys already collected.
    CollectRecordOwnerKeys(keys, 40, RecordWith(120, {{16, 1}, {36, 2}, {52, 1}}), 0);
    CollectRecordOwnerKeys(keys, 5, zero, 0);
    EXPECT_EQ(keys, (std::set<std::int32_t>{0, 1, 2}));

    const auto flags = RecordWith(104, {{20, (1 << 5) | (1 << 8)}, {36, 9}});
    EXPECT_EQ(RecordIsFlagged(73, flags), 1);
    EXPECT_EQ(RecordFlagBit5(73, flags), 1);
    EXPECT_EQ(RecordFlagBit8(73, flags), 1);
    EXPECT_EQ(RecordFlagBit8(73, RecordWith(104, {{20, 1 << 5}})), 0);
    // The same bytes give 0 under kind 110: whether the bit is looked at depends on the kind.
    EXPECT_EQ(RecordFlagBit5(110, flags), 0);
    // Kind 116 counts as flagged without any record bytes, kind 48 not even with the bits set.
    EXPECT_EQ(RecordIsFlagged(116, {}), 1);
    EXPECT_EQ(RecordIsFlagged(48, flags), 0);
    EXPECT_EQ(RecordCountField(73, flags), 9u);
    EXPECT_EQ(RecordCountField(9, flags), 0u);
}

TEST(RecordKinds, IntervalTimesAddWithoutCarrying)
{
    const CVYKTime base(TimeRecord{60000, 0, 100.0});
    struct Case
    {
        std::uint16_t reference;
        double start;
        double end;
        double middle;
    };
    // offset 0.5, half length 1.0
    const Case cases[] = {
        {0, 0.5, 2.5, 1.5},
        {1, -0.5, 1.5, 0.5},
        {2, -1.5, 0.5, -0.5},
        {3, 0.0, 0.0, 0.0},
    };
    // The reference tells which point of the interval base plus offset marks: 0 the start, 1 the
    // middle, 2 the end. With 1 the middle is 100.5, so the start is 99.5 and the end 101.5. For
    // 3, offset and length are ignored and all three equal the base.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        CVYKTime start, end, middle;
        IntervalStartTime(start, c.reference, base, 0.5, 1.0);
        IntervalEndTime(end, c.reference, base, 0.5, 1.0);
        IntervalMidTime(middle, c.reference, base, 0.5, 1.0);
        EXPECT_EQ(start, CVYKTime(TimeRecord{60000, 0, 100.0 + c.start}));
        EXPECT_EQ(end, CVYKTime(TimeRecord{60000, 0, 100.0 + c.end}));
        EXPECT_EQ(middle, CVYKTime(TimeRecord{60000, 0, 100.0 + c.middle}));
    }

    CVYKTime late;
    IntervalStartTime(late, 0, CVYKTime(TimeRecord{60000, 0, 86399.0}), 2.0, 0.0);
    // 86399 + 2 passes the 86400 seconds of a day, but the day stays and the seconds run over.
    // Code that uses these times must not assume seconds below 86400.
    EXPECT_EQ(late.GetDay(), 60000);
    EXPECT_DOUBLE_EQ(late.GetSeconds(), 86401.0);
}
