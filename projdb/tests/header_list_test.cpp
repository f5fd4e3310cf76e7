/*
 * Checks a header list against bytes built by hand and against itself after a round trip, through
 * a block file, a flat entry image and a named shared buffer, and checks its lookups, replacements
 * and cached values in memory. The record helpers spell out the layouts of block 33 and block 1,
 * so a reading error cannot hide behind a matching writing error. FillSample and ExpectSameEntries
 * carry the round trips, and LogCapture collects the warnings. Logger settings and the current
 * unit belong to the whole process, so LogCapture and the upgrade test put them back.
 */
#include "projdb/header_list.h"

#include "core/vlog.h"
#include "core/vlog_listen.h"
#include "ipc/tests/ipc_test_support.h"
#include "platform/units/units.h"
#include "projdb/blockfile/block_file.h"
#include "projdb/record_bytes.h"
#include "projdb/record_catalogue.h"
#include "projdb/tests/block_file_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace header_list_test {

namespace rb = Vyk::RecordBytes;
using projdb_test::AppendBlock;
using projdb_test::AppendInt32;
using projdb_test::BlockFileBytes;

// One block-33 record: Size, Flag, RecId, the bytes, EventOffset.
std::string Block33Record(std::int32_t recId, const std::string& data, std::int32_t eventOffset = 5,
                          std::uint8_t flag = 0, std::int64_t size = INT64_MIN)
{
    // INT64_MIN stands for the true length of the data; any other size is written as given, so a
    // test can claim a negative or an oversized record. The words around the data take 4 + 1 + 4 +
    // 4 = 13 bytes, so a record of 4 bytes takes 17.
    std::string bytes;
    AppendInt32(bytes, size == INT64_MIN ? static_cast<std::int64_t>(data.size()) : size);
    bytes.push_back(static_cast<char>(flag));
    AppendInt32(bytes, recId);
    bytes += data;
    AppendInt32(bytes, eventOffset);
    return bytes;
}

// One block-1 record: RecId, the bytes, EventOffset, AuxOffset.
std::string Block1Record(std::int32_t recId, const std::string& data, std::int32_t eventOffset, std::int32_t auxOffset)
{
    // This layout has no size word, so a reader can only take the length from the RecId.
    std::string bytes;
    AppendInt32(bytes, recId);
    bytes += data;
    AppendInt32(bytes, eventOffset);
    AppendInt32(bytes, auxOffset);
    return bytes;
}

// Goes through RecordBytes, so the value has the byte order that the record readers expect.
std::string Float32Bytes(float value)
{
    std::string bytes(4, '\0');
    rb::WriteFloat({reinterpret_cast<std::uint8_t*>(bytes.data()), 4}, 0, value);
    return bytes;
}

// Two int32 words. Old records hold major and minor version here, such as 6 and 20; newer ones
// hold a combined number and a build, such as 700 and 22.
std::string VersionBytes(std::uint32_t number, std::uint32_t build)
{
    std::string bytes;
    AppendInt32(bytes, number);
    AppendInt32(bytes, build);
    return bytes;
}

// Warnings of the logger while it lives.
class LogCapture
{
public:
    // The old flags and level are taken in the initialisers, before the body changes them.
    LogCapture() : m_flags(VLog::GetFlags()), m_level(VLog::GetLevel())
    {
        // The signal output must be on for the listener to be called, and the level must let
        // warnings through.
        VLog::SetFlags(m_flags | VLog::OutputSignal);
        VLog::SetLevel(3);
        // The callback keeps a pointer to this object, so the object must stay where it is for as
        // long as the connection exists.
        m_connection = VLog::Listen([this](const CVYKTime&, VLog::eSeverity severity, const std::string& text) {
            if (severity == VLog::Warning)
                warnings.push_back(text);
        });
    }
    ~LogCapture()
    {
        // The connection goes first, so no message can reach the callback once the warnings are
        // being destroyed.
        m_connection.disconnect();
        VLog::SetFlags(m_flags);
        VLog::SetLevel(m_level);
    }
    std::vector<std::string> warnings;

private:
    int m_flags;
    int m_level;
    VLog::Connection m_connection;
};

// The offsets come in list order, so a comparison also shows which entries were removed or moved.
std::vector<std::int32_t> EventOffsets(const CHdrList& list)
{
    std::vector<std::int32_t> offsets;
    POSITION position = nullptr;
    for (const sHdrEntry* entry = list.GetFirstEntry(position); entry != nullptr; entry = list.GetNextEntry(position))
        offsets.push_back(entry->EventOffset);
    return offsets;
}

// Entries compared field by field and byte by byte.
void ExpectSameEntries(const CHdrList& a, const CHdrList& b)
{
    // The loop below is driven by the first list alone, so unequal counts have to stop here,
    // before eb can be null inside it.
    ASSERT_EQ(a.GetCount(), b.GetCount());
    POSITION pa = nullptr;
    POSITION pb = nullptr;
    for (const sHdrEntry *ea = a.GetFirstEntry(pa), *eb = b.GetFirstEntry(pb); ea != nullptr;
         ea = a.GetNextEntry(pa), eb = b.GetNextEntry(pb)) {
        EXPECT_EQ(ea->RecId, eb->RecId);
        // Fatal, unlike the checks around it, because memcmp below reads this many bytes from both
        // records.
        ASSERT_EQ(ea->Size, eb->Size);
        EXPECT_EQ(ea->EventOffset, eb->EventOffset);
        EXPECT_EQ(ea->AuxOffset, eb->AuxOffset);
        // Comparing file positions after a file round trip works because Save stores the new
        // positions in the list it writes.
        EXPECT_EQ(ea->FilePos, eb->FilePos);
        EXPECT_EQ(ea->Flag, eb->Flag);
        // An entry of size 0 may have no data pointer, so its bytes are not compared.
        if (ea->Size > 0) {
            EXPECT_EQ(std::memcmp(ea->pData, eb->pData, static_cast<std::size_t>(ea->Size)), 0);
        }
    }
}

// A list with a mix of records: fixed sizes, a free size, a flag, events.
void FillSample(CHdrList& list)
{
    const float leap = 37.0f;
    list.AddRecord(139, 4, Float32Bytes(leap).data(), 12);
    // The units record has a name field of 40 bytes, then the length of the unit in metres as a
    // double at offset 40. Here that is 1200 / 3937, about 0.3048006.
    std::uint8_t units[48] = {};
    std::memcpy(units, "US survey foot", 14);
    rb::WriteDouble(units, 40, 1200.0 / 3937.0);
    list.AddRecord(153, 48, units, -1);
    list.AddRecord(151, 8, VersionBytes(700, 22).data(), -1);
    const char text[] = "free-size record";
    // The size includes the terminating zero: 16 characters and 1 make 17 bytes.
    list.AddRecord(274, sizeof text, text, 99);
    // AddRecord takes no flag, so it is set in the entry afterwards.
    list.GetEntry(274, 1)->Flag = 7;
}

class HeaderListFileTest : public projdb_test::TempFolderTest
{
};

TEST_F(HeaderListFileTest, ReadsBlock33AndIgnoresBlock1)
{
    // The two blocks hold different RecIds and block 1 comes first, so a reader that took the
    // first header block would be noticed. Block 7 has to be there, otherwise the event offset 24
    // would come back as -1.
    const std::string block33 = Block33Record(139, Float32Bytes(37.0f), 24, 9);
    const std::string block1 = Block1Record(151, VersionBytes(6, 20), 1, 2);
    CFile file;
    OpenWith(file, BlockFileBytes(3, {{1, block1}, {7, "events"}, {33, block33}}));
    CHdrList list;
    ASSERT_TRUE(list.Load(file, 1, 0));
    ASSERT_EQ(list.GetCount(), 1);
    const sHdrEntry* entry = list.GetEntry(139, 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Flag, 9);
    EXPECT_EQ(entry->EventOffset, 24);
    // Block 33 stores no AuxOffset, so the entry gets -1.
    EXPECT_EQ(entry->AuxOffset, -1);
    // The EventOffset word follows the 4 record bytes of the one record.
    const std::int32_t dataStart = 4 + 8 + static_cast<std::int32_t>(block1.size()) + 8 + 6 + 8;
    // The block 1 record takes 4 + 8 + 4 + 4 = 20 bytes, so the data of block 33 starts at 4 + 8 +
    // 20 + 8 + 6 + 8 = 54. Size, Flag and RecId take 9 bytes and the record 4, which puts the word
    // at 67.
    EXPECT_EQ(entry->FilePos, dataStart + 9 + 4);
    EXPECT_DOUBLE_EQ(list.LeapSeconds, 37.0);
}

TEST_F(HeaderListFileTest, ReadsBlock1WithItsAuxOffset)
{
    CFile file;
    // An empty block 7 is enough to keep the event offsets.
    OpenWith(file, BlockFileBytes(2, {{7, ""}, {1, Block1Record(151, VersionBytes(6, 20), 40, 41)}}));
    CHdrList list;
    ASSERT_TRUE(list.Load(file, 0, 0));
    const sHdrEntry* entry = list.GetEntry(151, 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->EventOffset, 40);
    EXPECT_EQ(entry->AuxOffset, 41);
    EXPECT_EQ(entry->Flag, 0);
    // The old pair 6 and 20 reads as version 6.20 with build 2.
    EXPECT_EQ(list.GetVersionText(), "6.20.0002");
}

TEST_F(HeaderListFileTest, WithoutEventBlockEveryEventOffsetIsMinusOne)
{
    CFile file;
    OpenWith(file,
             BlockFileBytes(1, {{33, Block33Record(139, Float32Bytes(1.0f), 8) + Block33Record(274, "abc", 16)}}));
    CHdrList list;
    ASSERT_TRUE(list.Load(file, 0, 0));
    // The file stores 8 and 16, but without block 7 these offsets have nothing to refer to, so
    // both are replaced.
    EXPECT_EQ(EventOffsets(list), (std::vector<std::int32_t>{-1, -1}));
}

TEST_F(HeaderListFileTest, LeapSecondsFollowTheUtcToGpsRecord)
{
    CHdrList without;
    // 18 is the value of a list without a record 139, and adding a record of another id does not
    // change it.
    EXPECT_DOUBLE_EQ(without.LeapSeconds, 18.0);
    without.AddRecord(274, 3, "abc", -1);
    EXPECT_DOUBLE_EQ(without.LeapSeconds, 18.0);

    CFile file;
    OpenWith(file, BlockFileBytes(1, {{33, Block33Record(139, Float32Bytes(37.0f))}}));
    CHdrList list;
    ASSERT_TRUE(list.Load(file, 0, 0));
    EXPECT_DOUBLE_EQ(list.LeapSeconds, 37.0);
}

// Records that do not fit their id or their block stop the load with a
// warning; the records before stay.
TEST_F(HeaderListFileTest, UnsupportedRecordsStopTheLoad)
{
    // Each case puts this record in front of the bad one, so a count of 1 shows that the load kept
    // it and stopped right after.
    const std::string good = Block33Record(139, Float32Bytes(2.0f));
    std::string cutShort = good + Block33Record(274, "abcdef");
    // The last three bytes belong to the EventOffset word, so one of its four bytes is left. The
    // record data itself is complete.
    cutShort.resize(cutShort.size() - 3);
    const struct
    {
        const char* what;
        std::string block;
    } cases[] = {
        {"size differs from the id's", good + Block33Record(13, std::string(4, 'x'))},
        {"negative size", good + Block33Record(274, "", 5, 0, -8)},
        {"size beyond the block", good + Block33Record(274, "ab", 5, 0, 4000)},
        {"last record cut short", cutShort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFile file;
        // The file gets a fixed name because the warning quotes it.
        OpenWith(file, BlockFileBytes(1, {{33, c.block}}), "project.db");
        CHdrList list;
        LogCapture log;
        // The second argument 1 asks for the warnings.
        EXPECT_FALSE(list.Load(file, 1, 0));
        EXPECT_EQ(list.GetCount(), 1);
        EXPECT_EQ(log.warnings, std::vector<std::string>{"Unsupported header record in file project.db"});
    }
}

TEST_F(HeaderListFileTest, OldBlockOfAnIdWithoutFixedSizeIsUnsupported)
{
    // Record 274 has no fixed size and block 1 stores none, so the reader cannot tell where the
    // record ends.
    CFile file;
    OpenWith(file, BlockFileBytes(1, {{1, Block1Record(274, "", 0, 0)}}), "old.db");
    CHdrList list;
    LogCapture log;
    EXPECT_FALSE(list.Load(file, 1, 0));
    EXPECT_EQ(log.warnings, std::vector<std::string>{"Unsupported header record in file old.db"});
}

TEST_F(HeaderListFileTest, MissingHeaderBlockIsReportedOnlyWhenAsked)
{
    CFile file;
    OpenWith(file, BlockFileBytes(1, {{7, "x"}}), "empty.db");
    CHdrList list;
    {
        // The inner scope ends this capture before the next one starts, so each restores the
        // logger settings it found.
        LogCapture log;
        EXPECT_FALSE(list.Load(file, 0, 0));
        EXPECT_TRUE(log.warnings.empty());
    }
    LogCapture log;
    EXPECT_FALSE(list.Load(file, 1, 0));
    EXPECT_EQ(log.warnings, std::vector<std::string>{"No header records found in file empty.db"});
}

TEST_F(HeaderListFileTest, UpgradeRefusesRecordsItCannotConvertAndAppliesTheUnits)
{
    // A name of four letters in the 40-byte field, then 0.3048 at offset 40.
    std::string units(48, '\0');
    std::memcpy(units.data(), "Feet", 4);
    rb::WriteDouble({reinterpret_cast<std::uint8_t*>(units.data()), 48}, 40, 0.3048);
    // Each refused record gets the full size of its id, so the load fails at the conversion and
    // not at the size check, which would log a warning.
    for (const int refused : {73, 205, 164, 181, 199}) {
        SCOPED_TRACE(refused);
        CFile file;
        // With events (block 7) the GNSS conversions leave these records.
        OpenWith(file,
                 BlockFileBytes(2, {{33, Block33Record(153, units) +
                                             Block33Record(refused, std::string(GetRecordSize(refused), '\0'))},
                                    {7, std::string(56, '\0')}}));
        CHdrList list;
        LogCapture log;
        EXPECT_FALSE(list.Load(file, 1, 1));
        EXPECT_TRUE(log.warnings.empty());
        // The units are applied although the load as a whole returns false.
        EXPECT_EQ(GetUnitConstant(), Units::kFoot);
        // Back to metres, so the next pass proves again that the load itself sets the unit.
        SetUnit(Units::kMeter);
    }
    // The same units record without a refused one: now the load succeeds.
    CFile file;
    OpenWith(file, BlockFileBytes(1, {{33, Block33Record(153, units)}}));
    CHdrList list;
    EXPECT_TRUE(list.Load(file, 1, 1));
    EXPECT_EQ(GetUnitConstant(), Units::kFoot);
    EXPECT_DOUBLE_EQ(list.UnitFactor, 0.3048);
    SetUnit(Units::kMeter);
}

TEST_F(HeaderListFileTest, SaveWritesBlock33AndReadsBack)
{
    CHdrList list;
    FillSample(list);
    CFile file;
    Create(file);
    // Save writes only its block, so the count that opens a block file is written here. It is 2
    // because the events block follows.
    std::string count;
    AppendInt32(count, 2);
    file.Write(count.data(), 4);
    // Save also stores the new file positions in list, which the comparison below relies on.
    ASSERT_TRUE(list.Save(file, 0));
    // An events block keeps the offsets on the way back.
    const ULONGLONG start = BeginBlock(file);
    EndBlock(file, start, 0, 7);
    file.SeekToBegin();

    CHdrList back;
    ASSERT_TRUE(back.Load(file, 1, 0));
    ExpectSameEntries(list, back);
    EXPECT_DOUBLE_EQ(back.LeapSeconds, 37.0);
    EXPECT_DOUBLE_EQ(back.UnitFactor, 1200.0 / 3937.0);
}

TEST_F(HeaderListFileTest, SaveWithResetWritesMinusOneAfterEveryRecord)
{
    // Both records start with real offsets, 40 and 80, so the reset shows both in the file and in
    // the list.
    CHdrList list;
    list.AddRecord(139, 4, Float32Bytes(18.0f).data(), 40);
    list.AddRecord(274, 2, "xy", 80);
    CFile file;
    Create(file);
    ASSERT_TRUE(list.Save(file, 1));
    file.Close();

    std::string expected;
    // No block count was written here, so the block starts at position 0.
    AppendBlock(expected, 33, Block33Record(139, Float32Bytes(18.0f), -1) + Block33Record(274, "xy", -1));
    EXPECT_EQ(Content(), expected);
    EXPECT_EQ(EventOffsets(list), (std::vector<std::int32_t>{-1, -1}));
    // The block header takes 8 bytes and the first record 17. Size, Flag, RecId and the two data
    // bytes of the second take 11, so its EventOffset word is at 36.
    EXPECT_EQ(list.GetEntry(274, 1)->FilePos, 8 + 17 + 11);
}

TEST_F(HeaderListFileTest, EmptyListSavesAnEmptyBlock33)
{
    CHdrList list;
    CFile file;
    Create(file);
    ASSERT_TRUE(list.Save(file, 0));
    file.Close();
    std::string expected;
    // An empty list still writes the block header, so a reader finds the block.
    AppendBlock(expected, 33, "");
    EXPECT_EQ(Content(), expected);
}

TEST(HeaderListTest, VersionTextAndCurrentVersion)
{
    // An empty list counts as new and reports the current version. A list that has records but no
    // 151 counts as older than 6.20 and reports the number 0.
    CHdrList empty;
    EXPECT_EQ(empty.GetVersionText(), "7.00.0022");
    EXPECT_EQ(empty.GetVersionNumber(), 700);
    EXPECT_EQ(empty.GetVersionBuild(), 22);

    CHdrList withoutVersion;
    withoutVersion.AddRecord(139, 4, Float32Bytes(18.0f).data(), -1);
    EXPECT_EQ(withoutVersion.GetVersionText(), "< 6.20.0000");
    EXPECT_EQ(withoutVersion.GetVersionNumber(), 0);

    CHdrList old;
    old.AddRecord(151, 8, VersionBytes(6, 20).data(), -1);
    EXPECT_EQ(old.GetVersionText(), "6.20.0002");
    // The old pair is combined as 6 * 100 + 20 = 620.
    EXPECT_EQ(old.GetVersionNumber(), 620);
    EXPECT_EQ(old.GetVersionBuild(), 2);

    // With 0 an existing version record is left alone; with 1 it is overwritten. The result tells
    // whether anything changed, so the second call with 1 gives false.
    EXPECT_FALSE(old.SetCurrentVersion(0));
    EXPECT_EQ(old.GetVersionText(), "6.20.0002");
    EXPECT_TRUE(old.SetCurrentVersion(1));
    EXPECT_EQ(old.GetVersionText(), "7.00.0022");
    EXPECT_FALSE(old.SetCurrentVersion(1));

    // With 0 a missing version record is still added.
    EXPECT_TRUE(withoutVersion.SetCurrentVersion(0));
    EXPECT_EQ(withoutVersion.CountRecords(151), 1);
    // Setting the version that is already there changes nothing and gives false.
    EXPECT_FALSE(withoutVersion.SetVersion(700, 22));
    EXPECT_TRUE(withoutVersion.SetVersion(710, 3));
    EXPECT_EQ(withoutVersion.GetVersionText(), "7.10.0003");
}

TEST(HeaderListTest, CountsAndLookupsByOneBasedIndex)
{
    CHdrList list;
    // Indexes count within one RecId from 1, so "a2" is record 2 of id 1 although it stands third
    // in the list.
    list.AddRecord(1, 2, "a1", 10);
    list.AddRecord(2, 2, "b1", 20);
    list.AddRecord(1, 2, "a2", 30);
    list.AddRecord(3, 2, "c1", 40);
    EXPECT_EQ(list.CountRecords(1), 2);
    EXPECT_TRUE(list.HasRecords(3));
    EXPECT_FALSE(list.HasRecords(4));
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(list.CountRecordPair(1, 2, a, b), 3);
    // Id 1 is asked for twice but counted once, in the first counter: 2 + 0 + 1 = 3.
    EXPECT_EQ(list.CountRecordTriple(1, 1, 3, a, b, c), 3);
    EXPECT_EQ(std::vector<int>({a, b, c}), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(std::memcmp(list.GetRecord(1, 2), "a2", 2), 0);
    EXPECT_EQ(list.GetRecord(1, 3), nullptr);
    EXPECT_EQ(list.GetRecord(1, 0), nullptr);
    // 77 shows that a failed lookup leaves the caller's event untouched.
    int event = 77;
    EXPECT_EQ(list.GetRecordWithEvent(2, 2, event), nullptr);
    EXPECT_EQ(event, 77);
    EXPECT_NE(list.GetRecordWithEvent(2, 1, event), nullptr);
    EXPECT_EQ(event, 20);
    // Only ids already in the map are counted: id 2 is not added, and 9 stays at 0.
    std::map<int, int> counts{{1, 0}, {3, 0}, {9, 0}};
    EXPECT_EQ(list.CountListedRecords(counts), 3);
    EXPECT_EQ(counts, (std::map<int, int>{{1, 2}, {3, 1}, {9, 0}}));

    EXPECT_FALSE(list.RemoveRecord(1, 3));
    EXPECT_TRUE(list.RemoveRecord(1, 1));
    // After the removal the later record of the same id moves up to index 1.
    EXPECT_EQ(std::memcmp(list.GetRecord(1, 1), "a2", 2), 0);
}

TEST(HeaderListTest, RemoveRecordsHonoursTheKeysOfDredgingAndBlobRecords)
{
    CHdrList list;
    // Writes one key at offset 0 and one at offset 4, so it shows which of the two each RecId is
    // matched by.
    const auto add = [&list](int recId, int key0, int key4) {
        std::uint8_t record[64] = {};
        rb::WriteInt32(record, 0, key0);
        rb::WriteInt32(record, 4, key4);
        list.AddRecord(recId, recId == 269 ? 12 : 64, record, -1);
    };
    add(210, 1, 5);
    add(210, 5, 6);
    add(210, 2, 5);
    add(269, 5, 0);
    add(269, 6, 0);
    add(65, 0, 0);
    add(65, 0, 0);
    // Id 210 is matched by the key at offset 4: the records (1, 5) and (2, 5) go, while (5, 6)
    // stays although its first key is 5.
    EXPECT_EQ(list.RemoveRecords(210, 5), 2);
    ASSERT_EQ(list.CountRecords(210), 1);
    EXPECT_EQ(rb::ReadInt32({list.GetRecord(210, 1), 64}, 4), 6);
    // Id 269 is matched by the key at offset 0.
    EXPECT_EQ(list.RemoveRecords(269, 6), 1);
    EXPECT_EQ(rb::ReadInt32({list.GetRecord(269, 1), 12}, 0), 5);
    // For id 65 the key 123 matches neither record, yet both go: this id is removed without
    // looking at a key.
    EXPECT_EQ(list.RemoveRecords(65, 123), 2);
}

TEST(HeaderListTest, ReplaceRecordsResizesEntriesOfAnotherSize)
{
    CHdrList list;
    list.AddRecord(274, 4, "abcd", 11);
    list.AddRecord(139, 4, Float32Bytes(18.0f).data(), -1);
    CHdrSubList copies;
    // The working list holds copies of a single size, here 8 bytes, so the record of 4 bytes is
    // padded.
    copies.Fill(274, list, 8);
    ASSERT_EQ(copies.GetCount(), 1);
    // The copy of a shorter record is zero beyond its bytes.
    EXPECT_EQ(std::memcmp(copies.GetCopy(0), "abcd\0\0\0\0", 8), 0);
    std::memcpy(copies.GetCopy(0), "ABCDEFGH", 8);

    // The entry grows from 4 to 8 bytes in place and keeps its event offset.
    ASSERT_TRUE(list.ReplaceRecords(copies, 274, 8));
    const sHdrEntry* entry = list.GetEntry(274, 1);
    ASSERT_EQ(entry->Size, 8);
    EXPECT_EQ(std::memcmp(entry->pData, "ABCDEFGH", 8), 0);
    EXPECT_EQ(entry->EventOffset, 11);
}

TEST(HeaderListTest, ReplaceRecordsAddsAndRemovesAndRefreshesTheCache)
{
    CHdrList list;
    list.AddRecord(139, 4, Float32Bytes(1.0f).data(), 1);
    list.AddRecord(274, 1, "x", -1);
    list.AddRecord(139, 4, Float32Bytes(2.0f).data(), 2);
    list.AddRecord(139, 4, Float32Bytes(3.0f).data(), 3);

    CHdrSubList two(139, list, 4);
    // RemoveTail hands the copy over to the caller, who has to release it as the byte array it was
    // allocated as.
    delete[] static_cast<std::uint8_t*>(two.RemoveTail());
    // The copies now hold 1.0 and 37.0.
    rb::WriteFloat({two.GetCopy(1), 4}, 0, 37.0f);
    ASSERT_TRUE(list.ReplaceRecords(two, 139, 4));
    EXPECT_EQ(list.CountRecords(139), 2);
    // Surplus entries go from the front; survivors keep their offsets.
    EXPECT_EQ(EventOffsets(list), (std::vector<std::int32_t>{-1, 2, 3}));
    // The cached value follows the replacement at once and ends at the 37 of the second copy.
    EXPECT_DOUBLE_EQ(list.LeapSeconds, 37.0);

    // An empty working list removes every record of the id.
    CHdrSubList none;
    ASSERT_TRUE(list.ReplaceRecords(none, 139, 4));
    EXPECT_EQ(list.CountRecords(139), 0);
    ASSERT_TRUE(list.ReplaceRecords(two, 139, 4));
    EXPECT_EQ(list.CountRecords(139), 2);
    // With no entries left to reuse, both records are added as new ones, without a file position
    // or an event.
    EXPECT_EQ(list.GetEntry(139, 1)->FilePos, -1);
    EXPECT_EQ(list.GetEntry(139, 1)->EventOffset, -1);
}

TEST(HeaderListTest, FillEitherTakesBothIdsInListOrder)
{
    CHdrList list;
    list.AddRecord(5, 3, "b5x", -1);
    list.AddRecord(4, 2, "a4", -1);
    list.AddRecord(6, 2, "c6", -1);
    // The order of the ids in the call does not count: the record of id 5 comes first because it
    // does so in the list. Its three bytes are cut to the copy size of 2.
    CHdrSubList copies(4, 5, list, 2);
    ASSERT_EQ(copies.GetCount(), 2);
    EXPECT_EQ(std::memcmp(copies.GetCopy(0), "b5", 2), 0);
    EXPECT_EQ(std::memcmp(copies.GetCopy(1), "a4", 2), 0);
    // Copying into a larger size fills the rest with zeros.
    CHdrSubList wider(copies, 4);
    EXPECT_EQ(std::memcmp(wider.GetCopy(1), "a4\0\0", 4), 0);
    // The list holds one record of id 6 and none of id 7, so the second copy is added under the
    // first id.
    EXPECT_TRUE(list.ReplaceRecordsEither(copies, 6, 7, 2));
    EXPECT_EQ(list.CountRecords(6), 2);
}

TEST(HeaderListTest, CopiesAreDeep)
{
    CHdrList list;
    FillSample(list);
    CHdrList copy(list);
    ExpectSameEntries(list, copy);
    // Different pointers show that the bytes were copied too; sharing them would make both lists
    // release the same memory.
    EXPECT_NE(copy.GetRecord(139, 1), list.GetRecord(139, 1));
    EXPECT_DOUBLE_EQ(copy.LeapSeconds, 37.0);
    CHdrList assigned;
    // The target already holds an entry, which the assignment has to replace and not extend.
    assigned.AddRecord(1, 1, "z", -1);
    assigned = list;
    ExpectSameEntries(list, assigned);
    list.DeleteAll();
    EXPECT_TRUE(list.IsEmpty());
    // DeleteAll drops the entries but keeps the cached value.
    EXPECT_DOUBLE_EQ(list.LeapSeconds, 37.0);
}

TEST(HeaderListTest, UnitsRecord)
{
    CHdrList list;
    std::uint8_t target[48];
    // The fill pattern shows that a failed lookup clears the target.
    std::memset(target, 0xAB, sizeof target);
    EXPECT_FALSE(list.GetUnitsRecord(target));
    EXPECT_EQ(target[47], 0);
    EXPECT_FALSE(list.ApplyUnits());
    EXPECT_EQ(list.GetSurveyUnitName(), GetUnitName(1));

    std::uint8_t units[48] = {};
    std::memset(units, 'M', 40); // a name that fills its field
    rb::WriteDouble(units, 40, 1.0);
    list.AddRecord(153, 48, units, -1);
    // The name has no terminating zero, so a reader has to stop after 40 characters or it would
    // run into the double.
    EXPECT_EQ(list.GetSurveyUnitName(), std::string(40, 'M'));
    EXPECT_TRUE(list.GetUnitsRecord(target));
    EXPECT_EQ(std::memcmp(target, units, 48), 0);
    EXPECT_TRUE(list.ApplyUnits());
    EXPECT_EQ(GetUnitConstant(), Units::kMeter);
}

TEST_F(HeaderListFileTest, CheckIntegrityListsSuspectEntries)
{
    CHdrList list;
    FillSample(list);
    // A list without suspect entries still creates the report, as an empty file.
    EXPECT_TRUE(list.CheckIntegrity(PathOf("clean.txt").c_str()));
    EXPECT_EQ(Content("clean.txt"), "");

    // One entry with RecId 0 and one of size 0, the two conditions the report has to name.
    list.AddRecord(0, 4, "abcd", -1);
    list.AddRecord(274, 0, nullptr, -1);
    EXPECT_FALSE(list.CheckIntegrity(PathOf("report.txt").c_str()));
    const std::string report = Content("report.txt");
    // The report prints the low 32 bits of the entry's address as a signed number, so the expected
    // text can hold a negative one.
    const auto address = [](const sHdrEntry* entry) {
        return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(entry) & 0xFFFFFFFFu);
    };
    const std::string expected = "pHdrEntry " + std::to_string(address(list.GetEntry(0, 1))) + " Size 4 RecId 0 \n" +
                                 "pHdrEntry " + std::to_string(address(list.GetEntry(274, 2))) + " Size 0 RecId 274 \n";
    EXPECT_EQ(report, expected);
    EXPECT_FALSE(list.CheckIntegrity(PathOf("missing/report.txt").c_str()));
}

TEST(HeaderListTest, SeamLookupsOfObjectsAndShapes)
{
    CHdrList list;
    std::vector<std::uint8_t> object(28080);
    // Objects and object headers both keep their number at offset 40, while a shape keeps the
    // object number at 0 and its own index at 4.
    rb::WriteInt32(object, 40, 12);
    list.AddRecord(166, 28080, object.data(), -1);
    std::uint8_t header[76] = {};
    rb::WriteInt32(header, 40, 13);
    list.AddRecord(267, 76, header, -1);
    std::uint8_t shape[400] = {};
    rb::WriteInt32(shape, 0, 13);
    rb::WriteInt32(shape, 4, 1);
    list.AddRecord(268, 400, shape, -1);
    EXPECT_EQ(list.FindObject(12), list.GetRecord(166, 1));
    // A number of -1 takes the first record of the kind.
    EXPECT_EQ(list.FindObject(-1), list.GetRecord(166, 1));
    EXPECT_EQ(list.FindObject(13), nullptr);
    EXPECT_EQ(list.FindObjectHeader(13), list.GetRecord(267, 1));
    EXPECT_EQ(list.FindShape(13, 1), list.GetRecord(268, 1));
    EXPECT_EQ(list.FindShape(13, 2), nullptr);
    // With -1 the shape index is ignored as well: 9 matches no shape.
    EXPECT_EQ(list.FindShape(-1, 9), list.GetRecord(268, 1));
}

// ---------------------------------------------------------------------------
// Entry image

std::vector<std::uint8_t> ImageOf(const CHdrList& list)
{
    std::vector<std::uint8_t> image(list.GetEntryImageSize());
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void.
    EXPECT_TRUE(list.WriteEntryImage(image.data(), image.size()));
    return image;
}

TEST(HeaderEntryImageTest, WritesEveryFieldAndZeroForTheAddressSlot)
{
    CHdrList list;
    list.AddRecord(274, 3, "abc", 5);
    sHdrEntry* entry = list.GetEntry(274, 1);
    entry->AuxOffset = 6;
    entry->FilePos = 7;
    entry->Flag = 8;
    const std::vector<std::uint8_t> image = ImageOf(list);
    // Seven int32 words, 28 bytes, come before the data: the address slot, RecId, Size,
    // EventOffset, AuxOffset, FilePos and Flag. The bytes 18 and 1 are 18 + 256 = 274.
    const std::vector<std::uint8_t> expected = {0, 0, 0, 0, 18, 1, 0, 0, 3, 0, 0, 0, 5,   0,   0,  0,
                                                6, 0, 0, 0, 7,  0, 0, 0, 8, 0, 0, 0, 'a', 'b', 'c'};
    EXPECT_EQ(image, expected);
    // The image needs 28 + 3 = 31 bytes, so this buffer is one byte short and is refused.
    std::uint8_t small[30];
    EXPECT_FALSE(list.WriteEntryImage(small, sizeof small));
}

TEST(HeaderEntryImageTest, RoundTrip)
{
    CHdrList list;
    FillSample(list);
    const auto image = ImageOf(list);
    CHdrList back;
    ASSERT_TRUE(back.LoadEntryImage(image.data(), image.size(), static_cast<std::uint32_t>(list.GetCount())));
    ExpectSameEntries(list, back);
    EXPECT_DOUBLE_EQ(back.LeapSeconds, 37.0);
}

// A damaged image stops at the last whole entry with a warning.
TEST(HeaderEntryImageTest, DamagedImagesKeepTheEntriesBefore)
{
    CHdrList good;
    good.AddRecord(139, 4, Float32Bytes(37.0f).data(), -1);
    const auto prefix = ImageOf(good);
    // The claimed size and the number of bytes that really follow are separate, so an entry can
    // claim more than the image holds.
    const auto withEntry = [&prefix](std::int32_t recId, std::int32_t size, std::size_t bytes) {
        std::vector<std::uint8_t> image = prefix;
        std::vector<std::uint8_t> entry(kHdrEntryImageSize + bytes);
        rb::WriteInt32(entry, 4, recId);
        rb::WriteInt32(entry, 8, size);
        image.insert(image.end(), entry.begin(), entry.end());
        return image;
    };
    const struct
    {
        const char* what;
        std::vector<std::uint8_t> image;
        std::uint32_t count;
    } cases[] = {
        {"datum record of 4 bytes", withEntry(13, 4, 4), 2},
        {"negative size", withEntry(274, -4, 4), 2},
        {"size past the end", withEntry(274, 40, 4), 2},
        {"count above the entries", withEntry(274, 4, 4), 5},
        {"half an entry image", std::vector<std::uint8_t>(prefix.begin(), prefix.end() - 2), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CHdrList list;
        LogCapture log;
        EXPECT_FALSE(list.LoadEntryImage(c.image.data(), c.image.size(), c.count));
        EXPECT_EQ(log.warnings.size(), 1u);
        // With a count of 5 both whole entries stay, and the load stops where the image ends. The
        // image cut by two bytes loses part of its only record, so nothing stays. In the other
        // cases just the good first entry is kept.
        EXPECT_EQ(list.GetCount(), c.count == 1 ? 0 : c.count == 5 ? 2 : 1);
    }
}

class HeaderListBufferTest : public Vyk::testing::FreshNamespace
{
};

// Saved to a settings block by one process and read back by another.
TEST_F(HeaderListBufferTest, ListSavedToABlockIsReadBackByAnotherProcess)
{
    CHdrList list;
    FillSample(list);
    CNamedIpcBuffer owner("VSettings", 1);
    ASSERT_TRUE(owner.Lock());
    const int ids[] = {4, 3};
    // The second block starts with 16 bytes, far below the 4 * 28 + 77 = 189 bytes of the sample,
    // so saving has to resize it.
    const UINT sizes[] = {64, 16};
    const UINT recordSizes[] = {0, 0};
    ASSERT_EQ(owner.AddBlocks(2, ids, sizes, recordSizes), 2);
    // Blocks are numbered from 1 by position here, so 2 is the block with id 3, and 3 does not
    // exist.
    ASSERT_TRUE(list.SaveToIpcBuffer(owner, 2));
    EXPECT_FALSE(list.SaveToIpcBuffer(owner, 3));
    // Unlocked before the fork, so the child can take the lock.
    owner.Unlock();

    const std::vector<std::uint8_t> image = ImageOf(list);
    // A failed expectation in the child would not reach this process, so the child reports through
    // its exit code.
    const pid_t child = Vyk::testing::Fork([&image]() {
        CNamedIpcBuffer reader("VSettings", 0);
        if (!reader.Lock())
            return 10;
        CHdrList back;
        const bool loaded = back.LoadFromIpcBuffer(reader, 2);
        reader.Unlock();
        if (!loaded)
            return 11;
        if (back.GetCount() != 4)
            return 12;
        // Written again, the list gives the very bytes it was read from.
        if (ImageOf(back) != image)
            return 13;
        return back.LeapSeconds == 37.0 ? 0 : 14;
    });
    EXPECT_EQ(Vyk::testing::Join(child), 0) << "10 lock, 11 load, 12 count, 13 bytes, 14 cache";

    CNamedIpcBuffer reader("VSettings", 0);
    ASSERT_TRUE(reader.Lock());
    // The raw buffer counts its blocks from 0, so index 1 is the block saved as 2. Its record
    // count carries the number of entries, which the image itself lacks.
    EXPECT_EQ(reader.Buffer().GetRecordCount(1), 4u);
    EXPECT_EQ(reader.Buffer().GetBlockSize(1), image.size());
    CHdrList back;
    EXPECT_FALSE(back.LoadFromIpcBuffer(reader, 0));
    EXPECT_TRUE(back.LoadFromIpcBuffer(reader, 2));
    reader.Unlock();
    ExpectSameEntries(list, back);
    EXPECT_FALSE(back.LoadFromIpcBuffer(reader, 2)); // no lock held
}

TEST_F(HeaderListBufferTest, WorkingListTravelsAsRecords)
{
    CHdrList list;
    // Six bytes each, with the terminating zero.
    list.AddRecord(274, 6, "first", -1);
    list.AddRecord(274, 6, "other", -1);
    CHdrSubList copies(274, list, 6);
    CNamedIpcBuffer owner("VSub", 1);
    ASSERT_TRUE(owner.Lock());
    const int ids[] = {9};
    const UINT sizes[] = {80};
    // The block has records of 8 bytes while the copies have 6, so they come back widened to 8
    // with zeros at the end.
    const UINT recordSizes[] = {8};
    owner.AddBlocks(1, ids, sizes, recordSizes);
    ASSERT_TRUE(copies.WriteToIpcBuffer(owner, 1));
    owner.Unlock();

    CNamedIpcBuffer reader("VSub", 0);
    ASSERT_TRUE(reader.Lock());
    CHdrSubList back;
    ASSERT_TRUE(back.ReadFromIpcBuffer(reader, 1));
    reader.Unlock();
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetCopySize(), 8);
    EXPECT_EQ(std::memcmp(back.GetCopy(1), "other\0\0\0", 8), 0);
}

} // namespace header_list_test
