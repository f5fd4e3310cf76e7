/*
 * Runs the readers and writers of event blocks against small files built byte by byte in a
 * temporary folder. An event starts with Next, the offset of the following event from the start of
 * the block's data, or -1 at the end of the chain. The first tests read numbers and times from
 * chains, intact and broken, and build one by appending. The later ones work on files by path:
 * they add history entries, read the unit name and copy a project, then look at the blocks, sizes
 * and read-only state left behind.
 */
#include "core/file_functions.h"
#include "core/time_conversions.h"
#include "core/vlog.h"
#include "core/vyk_time.h"
#include "platform/units/units.h"
#include "projdb/blockfile/block_events.h"
#include "projdb/blockfile/block_file.h"
#include "projdb/header_list.h"
#include "projdb/history_list.h"
#include "projdb/record_bytes.h"
#include "projdb/record_catalogue.h"
#include "projdb/tests/block_file_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <vector>

namespace block_events_test {

namespace rb = Vyk::RecordBytes;
using projdb_test::AppendInt32;
using projdb_test::BlockFileBytes;

// Compares all 16 bytes, wDayOfWeek included. MakeSystemTime leaves that field 0, so a reader that
// worked out the weekday for itself would not match its times.
bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool IsZero(const SYSTEMTIME& time)
{
    return SameTime(time, SYSTEMTIME{});
}

// A day and hour in March 2024 with the other fields zero. It serves both as stored value and as
// expected value, for events that hold a SYSTEMTIME as it is.
SYSTEMTIME MakeSystemTime(int day, int hour)
{
    SYSTEMTIME time{};
    time.wYear = 2024;
    time.wMonth = 3;
    time.wDay = static_cast<WORD>(day);
    time.wHour = static_cast<WORD>(hour);
    return time;
}

void AppendSystemTime(std::string& bytes, const SYSTEMTIME& time)
{
    // Eight 16-bit fields in the order SYSTEMTIME has them in memory, with wDayOfWeek before wDay,
    // each low byte first: 2024 (0x07E8) becomes E8 07.
    const WORD fields[] = {time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
                           time.wHour, time.wMinute, time.wSecond,    time.wMilliseconds};
    for (WORD field : fields) {
        bytes.push_back(static_cast<char>(field & 0xFF));
        bytes.push_back(static_cast<char>(field >> 8));
    }
}

// 24 bytes: Next, a 16-byte time and the fix number. Events written one after another therefore
// start at 0, 24, 48 and so on.
std::string FixEvent(int next, const SYSTEMTIME& time, int number)
{
    std::string bytes;
    AppendInt32(bytes, next);
    AppendSystemTime(bytes, time);
    AppendInt32(bytes, number);
    return bytes;
}

// The given hour of 5 March 2024 as a day and seconds pair, the form in which observation and time
// events store their time.
TimeRecord RecordOf(int hour)
{
    TimeRecord record{};
    CVYKTime(2024, 3, 5, hour, 0, 0.0).GetRecord(record);
    return record;
}

// The expected time goes through the library's conversion, so it carries whatever that sets in
// fields such as the weekday; MakeSystemTime would not do for these chains.
SYSTEMTIME SystemTimeOf(int hour)
{
    return TimeToSystemTime(CVYKTime(RecordOf(hour)));
}

// An observation event of 56 or 64 bytes, or a 24-byte time event (number
// unused).
std::string ChainRecord(int size, int next, int number, int hour)
{
    std::vector<std::uint8_t> r(static_cast<std::size_t>(size), 0);
    rb::WriteInt32(r, 0, next);
    // The time stands at a different offset in each layout: 32 of 56 bytes, 48 of 64 and 8 of 24.
    // It is an int32 day followed by a double of seconds 8 bytes further on, so it fills the last
    // 16 bytes of a 24-byte event.
    const int timeAt = size == 56 ? 32 : size == 64 ? 48 : 8;
    if (size != 24)
        rb::WriteInt32(r, 4, number);
    // A negative hour leaves the day and seconds at zero, which makes an event without a time.
    if (hour >= 0) {
        const TimeRecord time = RecordOf(hour);
        rb::WriteInt32(r, timeAt, time.day);
        rb::WriteDouble(r, timeAt + 8, time.seconds);
    }
    return std::string(r.begin(), r.end());
}

class BlockEvents : public projdb_test::TempFolderTest
{
};

// ---- Fix events ----------------------------------------------------------------

TEST_F(BlockEvents, FixRange)
{
    struct Case
    {
        const char* name;
        int first;
        int last;
        std::string events;
        int firstNumber;
        int firstHour; // -1: all-zero time
        int lastNumber;
        int lastHour;
    };
    // The three events lie at 0, 24 and 48 of block 13. The first one's Next is 24, so starting at
    // 0 gives number 2 and hour 2, the same as starting at 24.
    const std::string e0 = FixEvent(24, SYSTEMTIME{}, 1); // no time: its Next stands in
    const std::string e1 = FixEvent(48, MakeSystemTime(5, 2), 2);
    const std::string e2 = FixEvent(-1, MakeSystemTime(5, 3), 3);
    const Case cases[] = {
        {"no fixes", -1, -1, e0 + e1 + e2, 0, -1, 0, -1},
        {"first without time", 0, 48, e0 + e1 + e2, 2, 2, 3, 3},
        {"first with time", 24, 48, e0 + e1 + e2, 2, 2, 3, 3},
        // A short read leaves the outputs not yet taken at zero.
        {"last beyond the file", 24, 4800, e0 + e1 + e2, 2, 2, 0, -1},
        {"first beyond the file", 2400, 48, e0 + e1 + e2, 0, -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Block 9 tells where the chain begins and ends: the offsets of the first and the last
        // event, then an int32 that is 0 here. With -1 for both there are no fixes.
        std::string definition;
        AppendInt32(definition, c.first);
        AppendInt32(definition, c.last);
        AppendInt32(definition, 0);
        CFile file;
        OpenWith(file, BlockFileBytes(2, {{9, definition}, {13, c.events}}), std::string(c.name) + ".db");
        // The outputs start with values that no case expects, so a zero afterwards shows that the
        // call wrote it. In the last case the first event cannot be read, and the last one stays
        // zero too although offset 48 is valid.
        int firstNumber = 7;
        int lastNumber = 7;
        SYSTEMTIME firstTime = MakeSystemTime(1, 1);
        SYSTEMTIME lastTime = MakeSystemTime(1, 1);
        GetFixEventRange(file, firstNumber, firstTime, lastNumber, lastTime);
        EXPECT_EQ(firstNumber, c.firstNumber);
        EXPECT_EQ(lastNumber, c.lastNumber);
        EXPECT_TRUE(c.firstHour < 0 ? IsZero(firstTime) : SameTime(firstTime, MakeSystemTime(5, c.firstHour)));
        EXPECT_TRUE(c.lastHour < 0 ? IsZero(lastTime) : SameTime(lastTime, MakeSystemTime(5, c.lastHour)));
    }
}

// ---- Node events ----------------------------------------------------------------

std::string NodeEvent(int next, const SYSTEMTIME& time)
{
    // 4 bytes of Next, 16 of time and 132 of zeros make 152 bytes, hence the links 152 and 304 in
    // the cases below.
    std::string bytes;
    AppendInt32(bytes, next);
    AppendSystemTime(bytes, time);
    bytes.append(132, '\0');
    return bytes;
}

TEST_F(BlockEvents, NodeEventTimes)
{
    // The int32 at 8 of block 12 is the offset of the first node event. It is 0 here, the start of
    // block 17; further down -1 stands for no events.
    std::string definition(20, '\0');
    definition[8] = 0;
    struct Case
    {
        const char* name;
        std::string events;
        int firstHour; // -1 zero
        int lastHour;
    };
    // The first time is that of the earliest event in the chain that has one, so an unset start is
    // passed over. In the case beyond the block, the data is 456 bytes long and an event at 400
    // would end at 552; the walk stops, and the event with that link still gives the last time.
    const Case cases[] = {
        {"first unset",
         NodeEvent(152, SYSTEMTIME{}) + NodeEvent(304, MakeSystemTime(5, 4)) + NodeEvent(-1, MakeSystemTime(5, 6)), 4,
         6},
        // A link back stops the walk at the record that holds it.
        {"loop", NodeEvent(152, MakeSystemTime(5, 1)) + NodeEvent(0, MakeSystemTime(5, 2)), 1, 2},
        // A record that would not fit in the block is not read.
        {"beyond the block",
         NodeEvent(152, MakeSystemTime(5, 1)) + NodeEvent(400, MakeSystemTime(5, 2)) + std::string(152, '\0'), 1, 2},
        {"no set time", NodeEvent(-1, SYSTEMTIME{}), -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFile file;
        // Block 16 lies between the definition and the events, so the reader has to get past its
        // 40 bytes to reach block 17.
        OpenWith(file, BlockFileBytes(3, {{12, definition}, {16, std::string(40, 'x')}, {17, c.events}}),
                 std::string(c.name) + ".db");
        SYSTEMTIME first = MakeSystemTime(1, 1);
        SYSTEMTIME last = MakeSystemTime(1, 1);
        GetNodeEventTimes(file, first, last);
        EXPECT_TRUE(c.firstHour < 0 ? IsZero(first) : SameTime(first, MakeSystemTime(5, c.firstHour)));
        EXPECT_TRUE(c.lastHour < 0 ? IsZero(last) : SameTime(last, MakeSystemTime(5, c.lastHour)));
    }

    // Without a start the outputs stay as they were.
    std::string none(20, '\0');
    // With -1 as the start there is no walk at all, although block 17 holds an event with a time.
    // This differs from a chain without set times, which zeroes both outputs.
    rb::WriteInt32({reinterpret_cast<std::uint8_t*>(none.data()), none.size()}, 8, -1);
    CFile file;
    OpenWith(file, BlockFileBytes(3, {{12, none}, {16, ""}, {17, NodeEvent(-1, MakeSystemTime(5, 1))}}), "none.db");
    SYSTEMTIME first = MakeSystemTime(1, 1);
    SYSTEMTIME last = MakeSystemTime(1, 1);
    GetNodeEventTimes(file, first, last);
    EXPECT_TRUE(SameTime(first, MakeSystemTime(1, 1)));
    EXPECT_TRUE(SameTime(last, MakeSystemTime(1, 1)));
}

// ---- Observation and time chains ---------------------------------------------------

TEST_F(BlockEvents, ObservationChains)
{
    struct Case
    {
        const char* name;
        int size;
        std::string records;
        bool answer;
        int lastNumber; // 0: last outputs zero
    };
    // The same cases run for both event sizes, since the links and the place of the time depend on
    // the size.
    for (const int size : {56, 64}) {
        // The second event lies at offset size. A link from there back to 0 fails before the event
        // is taken, so the last outputs are zero. A link to itself or past the block also answers
        // false, but number 2 and its time have been taken by then.
        const Case cases[] = {
            {"one record", size, ChainRecord(size, -1, 1, 1), true, 0},
            {"two records", size, ChainRecord(size, size, 1, 1) + ChainRecord(size, -1, 2, 2), true, 2},
            {"second link back", size, ChainRecord(size, size, 1, 1) + ChainRecord(size, 0, 2, 2), false, 0},
            {"second link to itself", size, ChainRecord(size, size, 1, 1) + ChainRecord(size, size, 2, 2), false, 2},
            {"Next beyond the block", size, ChainRecord(size, size, 1, 1) + ChainRecord(size, 100000, 2, 2), false, 2},
            {"short record", size, ChainRecord(size, size, 1, 1) + std::string(10, '\0'), false, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(size) + " " + c.name);
            CFile file;
            OpenWith(file, BlockFileBytes(1, {{7, c.records}}), std::to_string(size) + c.name + ".db");
            int firstNumber = 9;
            int lastNumber = 9;
            SYSTEMTIME first{};
            SYSTEMTIME last = MakeSystemTime(1, 1);
            EXPECT_EQ(ReadObservationEventChain(file, c.size, 0, firstNumber, first, lastNumber, last), c.answer);
            // The first event is taken before its link is followed, so its number and time are
            // right even where the chain turns out broken.
            EXPECT_EQ(firstNumber, 1);
            EXPECT_TRUE(SameTime(first, SystemTimeOf(1)));
            EXPECT_EQ(lastNumber, c.lastNumber);
            EXPECT_TRUE(c.lastNumber == 0 ? IsZero(last) : SameTime(last, SystemTimeOf(2)));
        }
    }
}

TEST_F(BlockEvents, ObservationRangeFollowsTheHeaderLinks)
{
    // Eight bytes precede the chain, so it starts at 8 and the second event lies at 8 + 64 = 72.
    // Links count from the start of the block's data, not from the start of the chain.
    const std::string records = ChainRecord(64, 72, 1, 1) + ChainRecord(64, -1, 2, 2);
    CFile file;
    OpenWith(file, BlockFileBytes(1, {{7, std::string(8, '\0') + records}}));
    int firstNumber = 0;
    int lastNumber = 0;
    SYSTEMTIME first{};
    SYSTEMTIME last{};
    CHdrList header;
    // Without a header record that names a chain there is no start to read from, although block 7
    // holds a good one.
    EXPECT_FALSE(GetObservationEventRange(file, header, firstNumber, first, lastNumber, last));
    // The last argument is the entry's EventOffset: the chain of record 125 starts at 8 of block
    // 7.
    header.AddRecord(125, GetRecordSize(125), nullptr, 8);
    EXPECT_TRUE(GetObservationEventRange(file, header, firstNumber, first, lastNumber, last));
    EXPECT_EQ(firstNumber, 1);
    EXPECT_EQ(lastNumber, 2);
    // A RecId 215 entry comes first, with its 56-byte chain.
    header.AddRecord(215, GetRecordSize(215), nullptr, -1);
    // The new entry has no chain, and the answer is false even though record 125 still names a
    // good one: there is no fallback from 215 to 125.
    EXPECT_FALSE(GetObservationEventRange(file, header, firstNumber, first, lastNumber, last));
}

TEST_F(BlockEvents, TimeChains)
{
    struct Case
    {
        const char* name;
        std::string records;
        bool answer;
        int lastHour; // -1: zero
    };
    // Events lie at 0, 24 and 48. The last time comes from the end of the chain, and a chain of
    // one event leaves it zero while still answering true.
    const Case cases[] = {
        {"one record", ChainRecord(24, -1, 0, 1), true, -1},
        {"three records", ChainRecord(24, 24, 0, 1) + ChainRecord(24, 48, 0, 2) + ChainRecord(24, -1, 0, 3), true, 3},
        // Unlike the observation chains the record is not taken.
        {"Next beyond the block", ChainRecord(24, 24, 0, 1) + ChainRecord(24, 100000, 0, 2), false, -1},
        {"Next below -1", ChainRecord(24, 24, 0, 1) + ChainRecord(24, -7, 0, 2), false, -1},
        {"Next 0", ChainRecord(24, 24, 0, 1) + ChainRecord(24, 0, 0, 2), false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFile file;
        OpenWith(file, BlockFileBytes(1, {{7, c.records}}), std::string(c.name) + ".db");
        SYSTEMTIME first{};
        SYSTEMTIME last = MakeSystemTime(1, 1);
        EXPECT_EQ(ReadTimeEventChain(file, 0, first, last), c.answer);
        // As with observations, the first time is set before the links are checked, so it holds in
        // the failing cases too.
        EXPECT_TRUE(SameTime(first, SystemTimeOf(1)));
        EXPECT_TRUE(c.lastHour < 0 ? IsZero(last) : SameTime(last, SystemTimeOf(c.lastHour)));
    }

    CFile file;
    OpenWith(file, BlockFileBytes(1, {{7, cases[1].records}}), "heartbeat.db");
    CHdrList header;
    SYSTEMTIME first = MakeSystemTime(1, 1);
    SYSTEMTIME last = MakeSystemTime(1, 1);
    // Without a record 149 the outputs keep the values they came with; ReadTimeEventChain, by
    // contrast, zeroes a last time it cannot find.
    EXPECT_FALSE(GetHeartbeatEventTimes(file, header, first, last));
    EXPECT_TRUE(SameTime(first, MakeSystemTime(1, 1)));
    // An EventOffset of 0 is a valid start, the first byte of the block's data; no chain is told
    // by -1, not by 0.
    header.AddRecord(149, GetRecordSize(149), nullptr, 0);
    EXPECT_TRUE(GetHeartbeatEventTimes(file, header, first, last));
    EXPECT_TRUE(SameTime(last, SystemTimeOf(3)));
}

TEST_F(BlockEvents, AppendedRecordsFormAChain)
{
    CFile file;
    Create(file);
    // The block count comes first in a file, as a 4-byte integer with the low byte first; the
    // block functions leave it to the caller.
    std::uint8_t count[4] = {1, 0, 0, 0};
    file.Write(count, 4);
    // The base is where the block's data starts. The offsets in first and last, and the links in
    // the events, are counted from it.
    const ULONGLONG base = BeginBlock(file);
    int first = -1;
    int last = -1;
    for (int hour = 1; hour <= 3; ++hour) {
        // The event is handed over with Next -1. The chain can be read on to hour 3 because
        // appending writes the new event's offset into the Next of the one before it.
        const std::string record = ChainRecord(24, -1, 0, hour);
        EXPECT_TRUE(AppendLinkedRecord(file, record.data(), 24, first, last, base));
    }
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 48);
    // The length is known only once the events are written, so the block is closed last, with the
    // bytes from the base to the current position: 3 * 24 = 72.
    EndBlock(file, base, file.GetPosition() - base, 7);
    SYSTEMTIME firstTime{};
    SYSTEMTIME lastTime{};
    EXPECT_TRUE(ReadTimeEventChain(file, first, firstTime, lastTime));
    EXPECT_TRUE(SameTime(firstTime, SystemTimeOf(1)));
    EXPECT_TRUE(SameTime(lastTime, SystemTimeOf(3)));
}

// ---- Version, duration, texts -------------------------------------------------------

TEST_F(BlockEvents, VersionBlock)
{
    std::string value;
    AppendInt32(value, 1234);
    // The value counts only in block 26. The same bytes in block 27 give 0, as a file without a
    // version does.
    for (const bool with26 : {false, true}) {
        CFile file;
        OpenWith(file, BlockFileBytes(1, {{with26 ? 26 : 27, value}}), with26 ? "with.db" : "without.db");
        EXPECT_EQ(ReadVersionBlock(file), with26 ? 1234 : 0);
    }
}

TEST(BlockEventsHeader, MetaDataDuration)
{
    CHdrList header;
    EXPECT_EQ(GetMetaDataDuration(header), 0.0);
    std::uint8_t* record = header.AddRecord(233, GetRecordSize(233), nullptr, -1);
    // A view of the record inside the list, so what put writes below is seen by the next
    // GetMetaDataDuration.
    const rb::Bytes bytes{record, static_cast<std::size_t>(GetRecordSize(233))};
    // Writes a time as day and seconds at the given offset. The duration is the time at 56 minus
    // the one at 16, in seconds: 3 h - 5 h gives -7200, with no cut at zero, and 8 h - 5 h gives
    // 10800.
    const auto put = [&](int offset, int hour) {
        const TimeRecord time = RecordOf(hour);
        rb::WriteInt32(bytes, offset, time.day);
        rb::WriteDouble(bytes, offset + 8, time.seconds);
    };
    put(16, 5);
    EXPECT_EQ(GetMetaDataDuration(header), 0.0); // second unset
    put(56, 3);
    EXPECT_DOUBLE_EQ(GetMetaDataDuration(header), -7200.0);
    put(56, 8);
    EXPECT_DOUBLE_EQ(GetMetaDataDuration(header), 10800.0);
}

TEST(BlockEventsTexts, KindsModesAndErrors)
{
    EXPECT_EQ(std::string(GetDatabaseErrorText(0)), "");
    EXPECT_EQ(std::string(GetDatabaseErrorText(5)), "Database contains unsupported position records.");
    // 5 is the last code with a text of its own; the next one falls to the general text, while 0,
    // no error, gives an empty string.
    EXPECT_EQ(std::string(GetDatabaseErrorText(6)), "Unknown error");
    EXPECT_EQ(std::string(GetDatabaseKindText(2)), "Recorded Database");
    EXPECT_EQ(std::string(GetDatabaseKindText(7)), "Unknown");
    EXPECT_EQ(std::string(GetDatabaseModeText(3)), "Process");
    EXPECT_EQ(std::string(GetDatabaseModeText(-1)), "Unknown");

    // The switch is shared by the whole process. The exchange answers the earlier setting, and the
    // test puts that back so that tests running later find it unchanged.
    const bool before = VLog::IsMessageBoxEnabled();
    EXPECT_EQ(ExchangeMessageBoxSwitch(!before), before);
    EXPECT_EQ(VLog::IsMessageBoxEnabled(), !before);
    EXPECT_EQ(ExchangeMessageBoxSwitch(before), !before);
    EXPECT_EQ(VLog::IsMessageBoxEnabled(), before);
}

// ---- Files by path --------------------------------------------------------------------

bool IsReadOnlyPath(const std::string& path)
{
    namespace fs = std::filesystem;
    // Looks at the owner's write permission alone; group and others do not count.
    return (fs::status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
}

class HistoryFile : public projdb_test::TempFolderTest
{
protected:
    // A file holding the blocks, written through a CFile.
    std::string Write(const std::string& bytes, const std::string& name = "setup.db")
    {
        CFile file;
        OpenWith(file, bytes, name);
        // Closed before the path is handed out, because the functions under test open the file
        // themselves and may need it exclusively.
        file.Close();
        return PathOf(name);
    }
    std::string HistoryBlock()
    {
        // Lets CHisList write its own block 35 into a scratch file and returns those bytes, head
        // included but without a block count, ready to be put behind other blocks. Entry 1 is set,
        // so a test can tell whether old entries survive.
        CFile file;
        Create(file, "history.tmp");
        CHisList history;
        history.SetEntryTime(1, 0, nullptr, false);
        history.Save(file);
        file.Close();
        return Content("history.tmp");
    }
};

TEST_F(HistoryFile, Block35IsRewrittenInPlace)
{
    // The count is 2 although one block is listed, because the history block is joined on by hand.
    const std::string bytes = BlockFileBytes(2, {{5, "abc"}}) + HistoryBlock();
    const std::string path = Write(bytes);
    CFile file;
    EXPECT_TRUE(AddHistoryEntry(file, path.c_str(), 4));
    const std::string after = Content();
    // The history block has a fixed size, so a new entry changes bytes inside it but neither the
    // file's length nor the block count. Entry 1 from before must still be there beside entry 4.
    EXPECT_EQ(after.size(), bytes.size());
    CFile check;
    ASSERT_TRUE(check.Open(path.c_str(), CFile::modeRead));
    EXPECT_EQ(ReadBlockCount(check), 2);
    CHisList history;
    EXPECT_EQ(history.Load(check), 35);
    EXPECT_EQ(history.GetEntry(4).GetAction(), 4);
    EXPECT_EQ(history.GetEntry(1).GetAction(), 1);
}

TEST_F(HistoryFile, Block8IsRetiredAndBlock35Added)
{
    const std::string path = Write(BlockFileBytes(2, {{8, std::string(104, '\0')}, {5, "abc"}}) + "trailing");
    CFile file;
    EXPECT_TRUE(AddHistoryEntry(file, path.c_str(), 3));
    CFile check;
    ASSERT_TRUE(check.Open(path.c_str(), CFile::modeRead));
    // The retired block keeps its place and still counts, so the blocks are the old one, block 5
    // and the new block 35.
    EXPECT_EQ(ReadBlockCount(check), 3);
    // Count, 8 + 104 for the old block, 8 + 3 for block 5 and 8 + 20 * 564 for the history: 11415
    // bytes. The 8 trailing bytes are not among them, since the new block starts where the counted
    // blocks end.
    EXPECT_EQ(check.GetLength(), 4u + 8u + 104u + 8u + 3u + 8u + 20u * 564u);
    CStringArray lines;
    DumpProjectFile(check, lines);
    bool unused = false;
    // The old block shows in the dump as unused, which tells that its type was changed rather than
    // its data removed.
    for (INT_PTR i = 0; i < lines.GetSize(); ++i)
        unused = unused || std::string(lines[i]).find("Unused block type") != std::string::npos;
    EXPECT_TRUE(unused);
    CHisList history;
    EXPECT_EQ(history.Load(check), 35);
    EXPECT_EQ(history.GetEntry(3).GetAction(), 3);
}

TEST_F(HistoryFile, NoHistoryCutsTrailingBytesAndAppends)
{
    const std::string blocks = BlockFileBytes(1, {{5, "abc"}});
    const std::string path = Write(blocks + std::string(50, 'z'));
    CFile file;
    EXPECT_TRUE(AddHistoryEntry(file, path.c_str(), 19));
    const std::string after = Content();
    // The counted blocks end at 4 + 8 + 3 = 15, and the new block of 11288 bytes starts there,
    // over the 50 trailing ones; the file ends at 11303.
    ASSERT_EQ(after.size(), blocks.size() + 8 + 20 * 564);
    // Everything behind the count stays byte for byte the same; the count itself goes from 1 to 2
    // in its low byte.
    EXPECT_EQ(after.substr(4, blocks.size() - 4), blocks.substr(4));
    EXPECT_EQ(after[0], 2);
}

// Counted blocks that run past the end of the file: nothing is written and a
// read-only file stays read-only.
TEST_F(HistoryFile, ShortFileIsLeftUnchanged)
{
    // The count says 3, but the file ends after one block, so no place for a history block can be
    // found.
    const std::string bytes = BlockFileBytes(3, {{5, "abc"}});
    const std::string path = Write(bytes);
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly);
        // The second round uses the same file, which works because the first has to leave its
        // bytes as they were.
        ASSERT_TRUE(SetReadOnly(path.c_str(), readOnly ? TRUE : FALSE));
        CFile file;
        EXPECT_FALSE(AddHistoryEntry(file, path.c_str(), 2));
        EXPECT_EQ(Content(), bytes);
        EXPECT_EQ(IsReadOnlyPath(path), readOnly);
    }
    SetReadOnly(path.c_str(), FALSE);
}

TEST_F(HistoryFile, ReadOnlyFileIsUpdatedAndStaysReadOnly)
{
    const std::string path = Write(BlockFileBytes(1, {{5, "abc"}}));
    ASSERT_TRUE(SetReadOnly(path.c_str(), TRUE));
    CFile file;
    EXPECT_TRUE(AddHistoryEntry(file, path.c_str(), 2));
    // The write needs the read-only state lifted for a while; it must be back when the call
    // returns.
    EXPECT_TRUE(IsReadOnlyPath(path));
    EXPECT_EQ(Content().size(), 4u + 8u + 3u + 8u + 20u * 564u);
    SetReadOnly(path.c_str(), FALSE);
}

TEST_F(HistoryFile, MissingFileAnswersFalse)
{
    CFile file;
    EXPECT_FALSE(AddHistoryEntry(file, PathOf("missing.db").c_str(), 2));
    // The unit name reader reports a file it cannot open by an empty string, not by the metre that
    // stands in for a missing record.
    EXPECT_EQ(std::string(ReadProjectUnitName(file, PathOf("missing.db").c_str())), "");
}

// While one holds the exclusive lock for the history, the unit-name reader's
// open fails, as the share check between the two would decide.
TEST_F(HistoryFile, LockKeepsTheReaderOut)
{
    const std::string path = Write(BlockFileBytes(0, {}));
    CFile holder;
    ASSERT_TRUE(holder.Open(path.c_str(), CFile::modeReadWrite));
    // An flock belongs to the open file, not to the process, so this lock keeps out further opens
    // within the same test. LOCK_NB makes a conflict fail at once instead of waiting.
    ASSERT_EQ(::flock(holder.m_hFile, LOCK_EX | LOCK_NB), 0);
    CFile file;
    EXPECT_EQ(std::string(ReadProjectUnitName(file, path.c_str())), "");
    EXPECT_FALSE(AddHistoryEntry(file, path.c_str(), 2));
    // Closing gives up the lock.
    holder.Close();
}

TEST_F(HistoryFile, UnitNameOfAReadOnlyFile)
{
    CFile file;
    Create(file, "units.db");
    std::uint8_t count[4] = {1, 0, 0, 0};
    // CHdrList::Save writes its block but not the count in front of it, so the count of 1 is
    // written by hand.
    file.Write(count, 4);
    CHdrList header;
    // The record lives in the list, and the two writes below fill it in place before Save: the
    // name in 20 bytes from 0, and a factor at 40.
    std::uint8_t* units = header.AddRecord(kRecIdSurveyUnit, GetRecordSize(kRecIdSurveyUnit), nullptr, -1);
    rb::WriteText({units, static_cast<std::size_t>(GetRecordSize(kRecIdSurveyUnit))}, 0, 20, "US Survey Feet");
    rb::WriteDouble({units, static_cast<std::size_t>(GetRecordSize(kRecIdSurveyUnit))}, 40, 0.3048006096);
    header.Save(file, 0);
    file.Close();
    const std::string path = PathOf("units.db");
    ASSERT_TRUE(SetReadOnly(path.c_str(), TRUE));
    CFile reader;
    // Reading needs no write access, so the file stays read-only throughout.
    EXPECT_EQ(std::string(ReadProjectUnitName(reader, path.c_str())), "US Survey Feet");
    EXPECT_TRUE(IsReadOnlyPath(path));
    SetReadOnly(path.c_str(), FALSE);

    // Without the record: the library's name of the metre.
    const std::string plain = Write(BlockFileBytes(1, {{5, ""}}), "plain.db");
    EXPECT_EQ(std::string(ReadProjectUnitName(reader, plain.c_str())), GetUnitName(1));
}

TEST_F(HistoryFile, CopyUpgradeWritesThreeBlocks)
{
    CFile source;
    Create(source, "source.db");
    std::uint8_t count[4] = {3, 0, 0, 0};
    source.Write(count, 4);
    CHdrList header;
    // An event offset of 5 is given so that its loss can be seen: the copy has -1 there, as the
    // event blocks are not carried over.
    header.AddRecord(kRecIdSurveyUnit, GetRecordSize(kRecIdSurveyUnit), nullptr, 5);
    header.Save(source, 0);
    CHisList history;
    history.SetEntryTime(7, 0, nullptr, false);
    history.Save(source);

    // Without a destination nothing is copied and the answer is 0.
    EXPECT_EQ(CopyUpgradeProjectFile(source, nullptr, 0, 0, 1), 0);
    CFile destination;
    Create(destination, "copy.db");
    // The count goes in ahead of the call, which writes its blocks behind it and answers how many
    // there were, 3.
    destination.Write(count, 4);
    EXPECT_EQ(CopyUpgradeProjectFile(source, &destination, 0, 0, 1), 3);
    CHdrList copied;
    EXPECT_TRUE(copied.Load(destination, 0, 0));
    ASSERT_NE(copied.GetEntry(kRecIdSurveyUnit, 1), nullptr);
    EXPECT_EQ(copied.GetEntry(kRecIdSurveyUnit, 1)->EventOffset, -1);
    CHisList copiedHistory;
    EXPECT_EQ(copiedHistory.Load(destination), 35);
    // The copy starts a history of its own with entry 2 set; entry 7 of the source is not taken
    // along and reads as 0.
    EXPECT_EQ(copiedHistory.GetEntry(2).GetAction(), 2);
    EXPECT_EQ(copiedHistory.GetEntry(7).GetAction(), 0);
}

} // namespace block_events_test
