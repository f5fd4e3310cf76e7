/*
 * Checks how position and observation filter records are loaded, repaired, compared, searched and
 * described. The file tests write a raw block to a file of their own and load it through a list,
 * which converts older layouts to the current 264-byte record. The other tests call the record
 * functions directly or fill lists in memory. Levels and texts depend on the shared survey unit,
 * so those tests set it to metres first.
 */
#include "projdb/filter_defs.h"

#include "platform/mfc/cfile.h"
#include "platform/resources/resources.h"
#include "platform/units/units.h"
#include "projdb/record_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

namespace rb = Vyk::RecordBytes;
using Bytes = std::vector<std::uint8_t>;

// A list that frees its records at the end of the test.
template <typename List>
struct OwnedFilters : List
{
    // The base class depends on the template parameter, so DeleteAll is only found there when it
    // is called through this.
    ~OwnedFilters() { this->DeleteAll(); }
};

class FilterDefFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ControlUnitDLL(); // metres
        // The process id and the test name keep tests that run at the same time in separate
        // processes from sharing a file.
        m_path = std::filesystem::temp_directory_path() /
                 ("filter_defs_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { std::filesystem::remove(m_path); }

    // Writes one block: 8-byte header {id, size} and the data.
    void WriteBlock(int id, const Bytes& data)
    {
        // Creating the file empties an existing one, so a test can call this repeatedly and each
        // block replaces the last. The file is closed when the function returns, before a list
        // reads it.
        CFile file(m_path.c_str(), CFile::modeCreate | CFile::modeWrite);
        Bytes header(8);
        rb::WriteInt32(header, 0, id);
        rb::WriteUInt32(header, 4, static_cast<std::uint32_t>(data.size()));
        file.Write(header.data(), 8);
        file.Write(data.data(), static_cast<UINT>(data.size()));
    }
    // The flag tells whether the records carry a version in bytes 4 and 5. The 136-byte records
    // are loaded with false.
    bool LoadFilters(CFiltDefList& list, bool versioned)
    {
        CFile file(m_path.c_str(), CFile::modeRead);
        return list.LoadRecords(file, versioned);
    }

    std::filesystem::path m_path;
};

// The definition id and the object id together form the key of the record. A definition id of 0
// makes that key invalid, which the comparison test uses.
Bytes ValidRecord(int definitionId, int objectId)
{
    Bytes r(FiltDefLayout::kSize, 0);
    InitPositionFilterRecord(r.data());
    rb::WriteInt32(r, FiltDefLayout::kDefinitionId, definitionId);
    rb::WriteInt32(r, FiltDefLayout::kObjectId, objectId);
    return r;
}

Bytes Versioned(std::size_t size, int major, int minor)
{
    Bytes r(size, 0);
    r[4] = static_cast<std::uint8_t>(major);
    r[5] = static_cast<std::uint8_t>(minor);
    return r;
}

TEST_F(FilterDefFile, CurrentRecordLoadsUnchanged)
{
    const Bytes record = ValidRecord(3, 4);
    WriteBlock(32, record);
    OwnedFilters<CFiltDefList> list;
    ASSERT_TRUE(LoadFilters(list, true));
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(std::memcmp(list.GetRecordAt(0), record.data(), record.size()), 0);
}

TEST_F(FilterDefFile, VersionsBySizeAndHeader)
{
    {
        // Version 3.5 is handled as 3.0, whose fields lie elsewhere: the option at 44 becomes bit
        // 0 at 20, and the double at 80 moves to 56. The 1 in byte 5 is the minor version after
        // the conversion.
        Bytes old = Versioned(264, 3, 5); // read as 3.0
        rb::WriteInt32(old, 44, 1);       // option bit 0 in 3.0
        rb::WriteDouble(old, 80, 0.3);    // goes to 56
        WriteBlock(32, old);
        OwnedFilters<CFiltDefList> list;
        ASSERT_TRUE(LoadFilters(list, true));
        const std::uint8_t* r = list.GetRecordAt(0);
        EXPECT_EQ(rb::ReadInt32({r, 264}, 20) & 0x1, 0x1);
        EXPECT_EQ(rb::ReadDouble({r, 264}, 56), 0.3);
        EXPECT_EQ(r[5], 1);
    }
    {
        // The unknown version 4.0 follows a valid record. Loading fails there, but the record read
        // before it stays in the list.
        Bytes records = ValidRecord(1, 1);
        const Bytes unknown = Versioned(264, 4, 0);
        records.insert(records.end(), unknown.begin(), unknown.end());
        WriteBlock(32, records);
        OwnedFilters<CFiltDefList> list;
        EXPECT_FALSE(LoadFilters(list, true));
        EXPECT_EQ(list.GetCount(), 1);
    }
    // Both versions have 152 bytes, so only the version bytes tell them apart. Type 2 becomes 4
    // from version 1 but stays 2 from version 2.
    for (const int major : {1, 2}) {
        Bytes old = Versioned(152, major, 0);
        rb::WriteInt32(old, 16, 2);
        WriteBlock(32, old);
        OwnedFilters<CFiltDefList> list;
        ASSERT_TRUE(LoadFilters(list, true));
        EXPECT_EQ(rb::ReadInt32({list.GetRecordAt(0), 264}, FiltDefLayout::kType), major == 1 ? 4 : 2);
    }
    {
        // This layout has no version. The three fields from 120 on come out as -2, whatever the 5
        // and 6 written at 72 and 80 say.
        Bytes old(136, 0);
        rb::WriteInt32(old, 72, 5);
        rb::WriteInt32(old, 80, 6);
        WriteBlock(32, old);
        OwnedFilters<CFiltDefList> list;
        ASSERT_TRUE(LoadFilters(list, false));
        const rb::ConstBytes r{list.GetRecordAt(0), 264};
        EXPECT_EQ(rb::ReadInt32(r, 120), -2);
        EXPECT_EQ(rb::ReadInt32(r, 124), -2);
        EXPECT_EQ(rb::ReadInt32(r, 128), -2);
    }
}

// The block holds 264 + 100 bytes, so the second record is incomplete. Loading reports false but
// keeps the first, which means that a caller can get a partly filled list along with a failure.
TEST_F(FilterDefFile, HalfRecordAtTheEndKeepsTheWholeOnes)
{
    Bytes data = ValidRecord(1, 1);
    const Bytes second = ValidRecord(1, 2);
    data.insert(data.end(), second.begin(), second.begin() + 100);
    WriteBlock(32, data);
    OwnedFilters<CFiltDefList> list;
    EXPECT_FALSE(LoadFilters(list, true));
    EXPECT_EQ(list.GetCount(), 1);

    // The 72-byte observation filters likewise.
    Bytes obs(72 + 30, 0);
    rb::WriteInt32(obs, 0, 1);
    WriteBlock(19, obs);
    OwnedFilters<CObsFiltDefList> obsList;
    CFile file(m_path.c_str(), CFile::modeRead);
    EXPECT_FALSE(obsList.LoadRecords(file));
    EXPECT_EQ(obsList.GetCount(), 1);
}

TEST_F(FilterDefFile, SaveAndLoadRoundTrip)
{
    OwnedFilters<CFiltDefList> list;
    list.AppendCopy(ValidRecord(1, 2).data());
    list.AppendCopy(ValidRecord(1, 3).data());
    {
        // The inner block closes the file before it is opened again for reading.
        CFile file(m_path.c_str(), CFile::modeCreate | CFile::modeWrite);
        EXPECT_TRUE(list.Save(file));
    }
    OwnedFilters<CFiltDefList> loaded;
    ASSERT_TRUE(LoadFilters(loaded, true));
    EXPECT_EQ(loaded.Compare(list), 0);
}

TEST(FilterDefRecords, WindowsAreRepaired)
{
    struct Case
    {
        double first, second, wantFirst, wantSecond;
    };
    // A second window below the first is replaced, so 10 and 5 become 10 and 60. Zeros become 1
    // each, and the equal pair that results is allowed.
    const Case cases[] = {{10, 20, 10, 20}, {10, 5, 10, 60}, {0, 0, 1, 1}};
    for (const Case& c : cases) {
        Bytes r = ValidRecord(1, 1);
        rb::WriteDouble(r, FiltDefLayout::kWindow1, c.first);
        rb::WriteDouble(r, FiltDefLayout::kWindow2, c.second);
        CheckPositionFilterRecord(r.data());
        EXPECT_EQ(rb::ReadDouble(r, FiltDefLayout::kWindow1), c.wantFirst);
        EXPECT_EQ(rb::ReadDouble(r, FiltDefLayout::kWindow2), c.wantSecond);
    }
}

TEST(FilterDefRecords, LevelClassesInMetres)
{
    ControlUnitDLL();
    // The limit belongs to the lower class: 0.05 gives 0 and a little more gives 1. A value of 0.0
    // gives 2 and not 0, so zero is not classed by the limits alone.
    EXPECT_EQ(LevelOfValueA(0.05), 0);
    EXPECT_EQ(LevelOfValueA(0.0500001), 1);
    EXPECT_EQ(LevelOfValueA(0.0), 2);
    EXPECT_EQ(LevelOfValueB(0.06), 1);
    EXPECT_EQ(LevelOfValueB(5.0), 4);
    EXPECT_DOUBLE_EQ(LevelValueA(4), 1.5);
    EXPECT_EQ(LevelValueB(5), 0.0);
}

// Each type accepts only certain pairs of the other two arguments: type 3 takes 1 and 1 but not 2
// and 1. Type 0 refuses even when all three are 0.
TEST(FilterDefRecords, TypeAcceptance)
{
    EXPECT_TRUE(FilterTypeAccepts(3, 1, 1));
    EXPECT_TRUE(FilterTypeAccepts(12, 2, 2));
    EXPECT_FALSE(FilterTypeAccepts(3, 2, 1));
    EXPECT_FALSE(FilterTypeAccepts(13, 3, 2));
    EXPECT_FALSE(FilterTypeAccepts(0, 0, 0));
    EXPECT_TRUE(FilterTypeAccepts(1, 0, 9));
}

TEST(FilterDefLists, CompareAndSearch)
{
    OwnedFilters<CFiltDefList> a;
    OwnedFilters<CFiltDefList> b;
    a.AppendCopy(ValidRecord(0, 1).data()); // invalid key
    // The lengths are compared before the records, so the invalid key does not matter yet. With
    // equal lengths it gives 999, even though both records are the same.
    EXPECT_EQ(a.Compare(b), 1);             // lengths first
    b.AppendCopy(ValidRecord(0, 1).data());
    EXPECT_EQ(a.Compare(b), 999);
    a.DeleteAll();
    b.DeleteAll();
    a.AppendCopy(ValidRecord(1, 2).data());
    Bytes other = ValidRecord(1, 2);
    // The records now differ only in this field, and the list with the smaller value, 3 against 4,
    // compares as -1.
    rb::WriteInt32(other, 44, 4); // 3 in a
    b.AppendCopy(other.data());
    EXPECT_EQ(a.Compare(b), -1);
    EXPECT_NE(a.FindFilter(1, 2), nullptr);
    EXPECT_EQ(a.FindFilter(0, 2), nullptr);
    // The pointer found by the search is handed straight to the deletion and must not be used
    // after it.
    a.DeleteFilter(a.FindFilter(1, 2));
    EXPECT_TRUE(a.IsEmpty());

    OwnedFilters<CObsFiltDefList> obs;
    Bytes r(72, 0);
    rb::WriteInt32(r, 0, 1);
    rb::WriteInt32(r, 4, 7);
    obs.AppendCopy(r.data());
    // SetFlag finds the record by its observation id, 7 at offset 4, and writes 1 or 0 at 12. The
    // search by observation and the search by key lead to the same record.
    obs.SetFlag(7, true);
    EXPECT_EQ(rb::ReadInt32({obs.FindByObservation(7), 72}, 12), 1);
    obs.SetFlag(7, false);
    EXPECT_EQ(rb::ReadInt32({obs.FindFilter(1, 7), 72}, 12), 0);
}

} // namespace

namespace {

TEST(FilterDefTexts, SharedTextsByTypeAndLevel)
{
    ControlUnitDLL();
    // Types 0 and 15 both have a text, while 16 lies past the end and gives an empty string.
    EXPECT_EQ(GetPositionFilterTypeText(15), VRES_GetString(20016));
    EXPECT_FALSE(GetPositionFilterTypeText(0).empty());
    EXPECT_EQ(GetPositionFilterTypeText(16), "");
    // The description joins the text of the type with one chosen by the level of the value. The
    // level depends on the unit, so 0.01 is meant in metres here.
    EXPECT_EQ(DescribePositionFilter(1, 0.01), GetPositionFilterTypeText(1) + " - " + VRES_GetString(20066));
}

} // namespace
