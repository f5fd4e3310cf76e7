/*
 * Checks how height definition lists compare, search, save and load, and above all how
 * LoadOldBlock turns older block layouts into definitions and object settings. The fixture keeps
 * nodes, observations and two objects in memory, and LoadOld wraps one raw record in a block file,
 * finds the block and passes the open file on. An old record names a system in its first integer;
 * that system leads through an observation and its node to an object, whose fields take the
 * settings. Results are read back from that object or from the height list.
 */
#include "projdb/blockfile/block_file.h"
#include "projdb/computation/adj_def_list.h"
#include "projdb/height_defs.h"
#include "projdb/node_defs.h"
#include "projdb/object_defs.h"
#include "projdb/observation_defs.h"
#include "projdb/record_bytes.h"
#include "projdb/tests/block_file_test_support.h"
#include "projdb/tests/definition_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace height_defs_test {

namespace rb = Vyk::RecordBytes;
namespace L = HeightDefLayout;

// InitHeightDef has to run before the two writes, so that id and value go on top of the
// initialised record.
std::vector<std::uint8_t> HeightDef(int id, int value)
{
    std::vector<std::uint8_t> r(L::kSize, 0);
    InitHeightDef(r.data());
    rb::WriteInt32(r, L::kId, id);
    rb::WriteInt32(r, L::kValue, value);
    return r;
}

// Empties itself on destruction, so a test that stops at a failed ASSERT still releases the
// records. Plain lists have to be emptied by hand.
struct HeightList : CHeightDefList
{
    ~HeightList() override { DeleteAll(); }
};

TEST(HeightDefList, CompareSeesTheSecondValue)
{
    // The ids are equal, so only the values 10 and 11 can decide the order: -1 one way, 1 the
    // other.
    HeightList a;
    HeightList b;
    a.AppendCopy(HeightDef(3, 10).data());
    b.AppendCopy(HeightDef(3, 11).data());
    EXPECT_EQ(a.Compare(b), -1);
    EXPECT_EQ(b.Compare(a), 1);
    // This copy is a plain list and needs its own DeleteAll. That a still finds id 3 afterwards
    // shows that the copy holds separate records.
    CHeightDefList c(&a);
    EXPECT_EQ(c.Compare(a), 0);
    c.DeleteAll();
    EXPECT_EQ(a.FindById(3), a.GetRecordAt(0));
    EXPECT_EQ(a.FindById(0), nullptr);
}

// A system 9 carried by object 50: its first observation runs from a
// station node (passed over), the second from a node on the object.
class HeightOldBlocks : public projdb_test::TempFolderTest
{
protected:
    // Observation 1 comes first and leads by node 6 to object 60; observation 2 leads by node 7 to
    // object 50. A loader that took the first match without looking at the node type would change
    // the wrong object.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_nodes.AppendCopy(projdb_test::NodeRecord(6, 6, NodeDefLayout::kTypeStation, 60).data());
        m_nodes.AppendCopy(projdb_test::NodeRecord(7, 7, NodeDefLayout::kTypeConstrained, 50).data());
        m_observations.AppendCopy(projdb_test::ObsRecord(1, 9, 1, 6).data());
        m_observations.AppendCopy(projdb_test::ObsRecord(2, 9, 1, 7).data());
        for (int id : {50, 60}) {
            std::vector<std::uint8_t> object = projdb_test::ObjRecord(id, 1);
            // Both entries start at 99, which no test writes, so an entry cleared to 0 differs
            // from one left alone.
            for (int i = 0; i < 2; ++i)
                rb::WriteInt32(object, ObjDefLayout::kList3 + 4 * i, 99);
            m_objects.AppendCopy(object.data());
        }
        m_before.assign(m_objects.GetRecordAt(0), m_objects.GetRecordAt(0) + ObjDefLayout::kSize);
    }
    // The height list is missing here because its destructor empties it.
    void TearDown() override
    {
        m_nodes.DeleteAll();
        m_observations.DeleteAll();
        m_objects.DeleteAll();
        TempFolderTest::TearDown();
    }

    // Loads one old record as block `block`; returns LoadOldBlock's answer.
    int LoadOld(int block, const std::vector<std::uint8_t>& old)
    {
        CFile file;
        OpenWith(file, projdb_test::BlockFileBytes(1, {{block, std::string(old.begin(), old.end())}}));
        // FindBlock leaves the file where LoadOldBlock starts to read, so it must come first. The
        // check is EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(FindBlock(file, block));
        return m_heights.LoadOldBlock(file, block, &m_objects, &m_observations, &m_nodes, &m_timeOuts, &m_strategies,
                                      &m_sources);
    }
    // Record 0 is object 50, the one added first in SetUp.
    std::int32_t ObjectInt(int offset) const { return rb::ReadInt32({m_objects.GetRecordAt(0), 384}, offset); }

    CNodeDefList m_nodes;
    CObsDefList m_observations;
    CObjDefList m_objects;
    HeightList m_heights;
    CAdjDefList m_timeOuts; // empty: every type's default time-out
    TideStrategyContainer m_strategies;
    TideSourceContainer m_sources;
    std::vector<std::uint8_t> m_before;
};

// Both flags are set, so a system lookup that found an object would replace its 99 entries. The
// unchanged bytes show that system 0 leaves objects alone and yields a list entry instead.
TEST_F(HeightOldBlocks, SystemZeroGivesADefinitionAndChangesNoObject)
{
    std::vector<std::uint8_t> old(336, 0);
    rb::WriteInt32(old, 4, 44);
    rb::WriteInt32(old, 320, 1);
    rb::WriteInt32(old, 328, 1);
    EXPECT_EQ(LoadOld(L::kBlock336, old), 1);
    ASSERT_EQ(m_heights.GetCount(), 1);
    const std::uint8_t* record = m_heights.GetRecordAt(0);
    // Offset 0 of the old record gives the id and offset 4 the value, while the record size
    // becomes 16 rather than the old 336.
    EXPECT_EQ(rb::ReadInt32({record, L::kSize}, L::kId), 0);
    EXPECT_EQ(rb::ReadInt32({record, L::kSize}, L::kValue), 44);
    EXPECT_EQ(rb::ReadInt32({record, L::kSize}, L::kRecordSize), 16);
    EXPECT_EQ(record[L::kVersion], 1);
    EXPECT_EQ(std::memcmp(m_objects.GetRecordAt(0), m_before.data(), ObjDefLayout::kSize), 0);
}

// The flag at 328 admits the value at 24 and the flag at 320 the value at 16. Admitted values fill
// the two entries in that order, and entries left over become 0. The object is not reset between
// cases, so each starts from the result of the one before.
TEST_F(HeightOldBlocks, FlagsChooseTheList3Values)
{
    struct Case
    {
        int block;
        int size;
        int flag328;
        int flag320;
        int first;
        int second;
    };
    const Case cases[] = {
        {L::kBlock400, 400, 0, 1, 16, 0},   // the value at 16 moves up
        {L::kBlock336, 336, 1, 1, 24, 16},  // both
        {L::kBlock2368, 2368, 1, 0, 24, 0}, // only the one at 24
        {L::kBlock400, 400, 0, 0, 0, 0},    // neither: both cleared
    };
    for (const Case& c : cases) {
        // Puts block and flags into one number, so the two kBlock400 cases can be told apart in a
        // failure message by their last digits, 01 and 00.
        SCOPED_TRACE(c.block * 100 + c.flag328 * 10 + c.flag320);
        std::vector<std::uint8_t> old(static_cast<std::size_t>(c.size), 0);
        rb::WriteInt32(old, 0, 9);
        // Each value equals its own offset, so a wrong result tells where it was read.
        rb::WriteInt32(old, 16, 16);
        rb::WriteInt32(old, 24, 24);
        rb::WriteInt32(old, 320, c.flag320);
        rb::WriteInt32(old, 328, c.flag328);
        EXPECT_EQ(LoadOld(c.block, old), 1);
        EXPECT_EQ(ObjectInt(ObjDefLayout::kList3), c.first);
        EXPECT_EQ(ObjectInt(ObjDefLayout::kList3 + 4), c.second);
        // The object of the station node is never chosen.
        EXPECT_EQ(rb::ReadInt32({m_objects.GetRecordAt(1), 384}, ObjDefLayout::kList3), 99);
    }
}

TEST_F(HeightOldBlocks, Block30MovesTheSettingsIntoTheObject)
{
    struct Case
    {
        int flag1400;
        int value1396;
        int expect216;
        int expect212;
    };
    // With both inputs 0, offset 216 gets 0 although the record holds 33 at 1404, and 212 becomes
    // -1. With 1 and 5, the 33 is taken over and 212 stays 0.
    const Case cases[] = {{0, 0, 0, -1}, {1, 5, 33, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag1400);
        // The first case leaves -1 here, which would spoil the second case's check for 0.
        rb::WriteInt32({m_objects.GetRecordAt(0), 384}, 212, 0);
        std::vector<std::uint8_t> old(3456, 0);
        rb::WriteInt32(old, 0, 9);
        rb::WriteInt32(old, 12, 77);
        rb::WriteInt32(old, 1396, c.value1396);
        rb::WriteInt32(old, 1400, c.flag1400);
        rb::WriteInt32(old, 1404, 33);
        rb::WriteInt32(old, 1408, 55);
        EXPECT_EQ(LoadOld(L::kBlock3456, old), 1);
        EXPECT_EQ(ObjectInt(216), c.expect216);
        EXPECT_EQ(ObjectInt(212), c.expect212);
        // The values from 1408 and 12 arrive in both cases, whatever the flag says.
        EXPECT_EQ(ObjectInt(220), 55);
        EXPECT_EQ(ObjectInt(224), 77);
    }
}

// Comparing the whole record also covers the size and version fields, which a conversion would be
// likely to touch.
TEST_F(HeightOldBlocks, Block31RecordsAreTakenAsTheyAre)
{
    const std::vector<std::uint8_t> record = HeightDef(5, 6);
    EXPECT_EQ(LoadOld(L::kBlock, record), 1);
    ASSERT_EQ(m_heights.GetCount(), 1);
    EXPECT_EQ(std::memcmp(m_heights.GetRecordAt(0), record.data(), L::kSize), 0);
}

TEST_F(HeightOldBlocks, OtherBlockNumbersReadNothing)
{
    CFile file;
    OpenWith(file, projdb_test::BlockFileBytes(1, {{26, std::string(336, '\0')}}));
    ASSERT_TRUE(FindBlock(file, 26));
    const ULONGLONG at = file.GetPosition();
    // The null lists can be passed because an unknown block number is turned down before any of
    // them is needed. The file position must stay put as well, so the caller can still handle the
    // block.
    EXPECT_EQ(m_heights.LoadOldBlock(file, 26, &m_objects, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(file.GetPosition(), at);
    EXPECT_EQ(m_heights.GetCount(), 0);
}

TEST_F(HeightOldBlocks, SaveStampsAndLoadRecordsReadsBack)
{
    std::vector<std::uint8_t> record = HeightDef(8, 2);
    // Size and version are zeroed so that the last comparison, against a fresh HeightDef, holds
    // only if the round trip fills them in again.
    rb::WriteInt32(record, L::kRecordSize, 0);
    record[L::kVersion] = 0;
    m_heights.AppendCopy(record.data());
    CFile file;
    Create(file);
    EXPECT_EQ(m_heights.Save(file), 1);
    // Reading goes through the same open file, which stands at its end after Save.
    file.SeekToBegin();
    HeightList read;
    EXPECT_EQ(read.LoadRecords(file), 1);
    ASSERT_EQ(read.GetCount(), 1);
    EXPECT_EQ(std::memcmp(read.GetRecordAt(0), HeightDef(8, 2).data(), L::kSize), 0);
}

} // namespace height_defs_test
