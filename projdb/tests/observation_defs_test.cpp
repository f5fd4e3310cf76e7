/*
 * Checks the observation definition list: labels, lookups, corrections, copies by node and object,
 * tree items, old file layouts and saving. Tests add raw records through Add and use the returned
 * pointer to set further fields directly in the list's own copy. Queries that involve objects need
 * a node list as well, because an observation names nodes and the node in turn names its object.
 * The file and buffer tests also look at the list after saving, since saving changes the records
 * in memory.
 */
#include "projdb/observation_defs.h"

#include "core/tree_sink.h"
#include "ipc/named_ipc_buffer.h"
#include "ipc/tests/ipc_test_support.h"
#include "projdb/tests/block_file_test_support.h"
#include "projdb/tests/definition_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace observation_defs_test {

using projdb_test::IdsOf;
using projdb_test::ObsRecord;
using projdb_test::Owned;
namespace rb = Vyk::RecordBytes;
namespace L = ObsDefLayout;

// The returned pointer refers to the copy inside the list, not to the record passed in, so writing
// through it changes the list entry.
std::uint8_t* Add(CObsDefList& list, const projdb_test::Record& record)
{
    return list.AppendCopy(record.data());
}

// Null becomes 0, so a failed lookup appears as a wrong id instead of a crash. This works because
// the records in these tests have no id 0.
int IdOf(const std::uint8_t* record)
{
    return record == nullptr ? 0 : rb::ReadInt32({record, L::kSize}, L::kId);
}

TEST(ObservationLabels, CountsBothLabelsAndSkipsTheGivenIds)
{
    Owned<CObsDefList> list;
    rb::WriteText(list.Bytes(Add(list, ObsRecord(1, 4, 1))), L::kLabel1, L::kLabelWidth, "TAG");
    rb::WriteText(list.Bytes(Add(list, ObsRecord(2, 4, 1))), L::kLabel2, L::kLabelWidth, "tag");
    rb::WriteText(list.Bytes(Add(list, ObsRecord(3, 4, 1))), L::kLabel1, L::kLabelWidth, "Tag");
    rb::WriteText(list.Bytes(Add(list, ObsRecord(4, 5, 1))), L::kLabel1, L::kLabelWidth, "TAG");
    // Letter case and the choice between first and second label do not matter, so records 1, 2 and
    // 3 all match in system 4. Id 3 is excluded, which leaves 2; a 0 in the other places excludes
    // nothing.
    EXPECT_EQ(list.CountLabelUses(4, "Tag", 3, 0, 0), 2);
    EXPECT_EQ(list.CountLabelUses(4, "Tag", 1, 2, 3), 0);
    // A system of 0 or an empty label is not a valid question and gives -1, which differs from the
    // 0 of a label that is not used.
    EXPECT_EQ(list.CountLabelUses(0, "Tag", 0, 0, 0), -1);
    EXPECT_EQ(list.CountLabelUses(4, "", 0, 0, 0), -1);

    list.ClearLabel(4, "tAG");
    EXPECT_EQ(list.CountLabelUses(4, "tag", 0, 0, 0), 0);
    // Clearing is limited to the given system, so the same label in system 5 survives.
    EXPECT_EQ(list.CountLabelUses(5, "tag", 0, 0, 0), 1);
}

TEST(ObservationLookups, NthOfSystemCountsFromOne)
{
    Owned<CObsDefList> list;
    Add(list, ObsRecord(1, 4, 1));
    Add(list, ObsRecord(2, 5, 1));
    Add(list, ObsRecord(3, 4, 2));
    Add(list, ObsRecord(4, 4, 1));
    // Type 0 accepts every type: system 4 has observations 1, 3 and 4, and the second is 3. With
    // type 1 below, observation 3 drops out and the second is 4.
    EXPECT_EQ(IdOf(list.FindNthOfSystem(4, 0, 2)), 3);
    EXPECT_EQ(IdOf(list.FindNthOfSystem(4, 1, 2)), 4);
    EXPECT_EQ(list.FindNthOfSystem(4, 0, 0), nullptr);
    EXPECT_EQ(list.FindNthOfSystem(0, 0, 1), nullptr);
    EXPECT_EQ(IdOf(list.FindObservationById(2)), 2);
    EXPECT_EQ(list.FindObservation(0), nullptr);
}

TEST(ObservationLookups, DepthPartnerPrefersDepthOrDraftOverBearing)
{
    Owned<CObsDefList> list;
    // Partners carry the same link number with opposite sign. Observation 1 comes first and
    // matches the 7 of the pressure record, but type 88 is preferred over bearing type 11.
    // Observation 3 has the same sign and is no partner.
    Add(list, ObsRecord(1, 1, 11, 0, 0, -7));
    Add(list, ObsRecord(2, 1, 88, 0, 0, -7));
    Add(list, ObsRecord(3, 1, 51, 0, 0, 7));
    const std::uint8_t* pressure = Add(list, ObsRecord(4, 1, 91, 0, 0, 7));
    EXPECT_EQ(IdOf(list.FindDepthPartner(pressure)), 2);

    Owned<CObsDefList> bearingOnly;
    Add(bearingOnly, ObsRecord(1, 1, 11, 0, 0, -7));
    // The record passed in need not belong to the list searched; its type and link number are
    // enough. Without a better match the bearing is accepted.
    EXPECT_EQ(IdOf(bearingOnly.FindDepthPartner(pressure)), 1);
    const auto layback = ObsRecord(5, 1, 97, 0, 0, 7);
    EXPECT_EQ(IdOf(bearingOnly.FindDepthPartner(layback.data())), 1);
    const auto range = ObsRecord(6, 1, 1, 0, 0, 7);
    // A range gets no depth partner, although the general search on the next line finds the same
    // bearing through the link number.
    EXPECT_EQ(bearingOnly.FindDepthPartner(range.data()), nullptr);
    EXPECT_EQ(IdOf(bearingOnly.FindPartner(range.data())), 1);
}

TEST(ObservationCorrections, ApplyAndRemove)
{
    Owned<CObsDefList> list;
    std::uint8_t* record = Add(list, ObsRecord(1, 1, 1));
    rb::WriteDouble(list.Bytes(record), L::kOffset1, 0.25);
    rb::WriteDouble(list.Bytes(record), L::kOffset2, 0.25);
    rb::WriteDouble(list.Bytes(record), L::kScale, 2.0);
    // The offsets are added before scaling: (1.0 + 0.25 + 0.25) * 2.0 = 3.0. Scaling first would
    // give 2.5. The inverse divides first and then subtracts.
    EXPECT_DOUBLE_EQ(list.ApplyCorrection(1.0, 1), 3.0);
    EXPECT_DOUBLE_EQ(RemoveObsCorrection(3.0, record), 1.0);
    // Id 0 and the unknown id 9 have no record to take terms from, so the value comes back
    // unchanged.
    EXPECT_DOUBLE_EQ(list.ApplyCorrection(1.0, 0), 1.0);
    EXPECT_DOUBLE_EQ(list.ApplyCorrection(1.0, 9), 1.0);

    // Without a scale the quadratic term is ignored.
    rb::WriteDouble(list.Bytes(record), L::kScale, 0.0);
    rb::WriteDouble(list.Bytes(record), L::kQuadratic, 3.0);
    EXPECT_DOUBLE_EQ(list.ApplyCorrection(1.0, 1), 1.5);

    // With both, the inverse finds the root nearer to the value.
    EXPECT_NEAR(RemoveCorrectionTerms(ApplyCorrectionTerms(1.0, 0.5, 2.0, 0.1), 0.5, 2.0, 0.1), 1.0, 1e-12);
    // With scale and quadratic term both 1, the lowest value that can be reached is -0.25. No real
    // root leads to -100, and NaN reports that.
    EXPECT_TRUE(std::isnan(RemoveCorrectionTerms(-100.0, 0.0, 1.0, 1.0)));

    rb::WriteDouble(list.Bytes(record), L::kRatioBase, 4.0);
    rb::WriteDouble(list.Bytes(record), L::kRatioValue, 2.0);
    // The value is multiplied by value over base, 8.0 * 2.0 / 4.0 = 4.0, and the inverse swaps the
    // two.
    EXPECT_DOUBLE_EQ(ApplyObsRatio(8.0, record), 4.0);
    EXPECT_DOUBLE_EQ(RemoveObsRatio(4.0, record), 8.0);
    EXPECT_DOUBLE_EQ(ApplyObsRatio(8.0, nullptr), 8.0);
}

TEST(ObservationQueries, CopiesAreOwnedAndNodeQueriesFollowObjects)
{
    Owned<CNodeDefList> nodes;
    nodes.AppendCopy(projdb_test::NodeRecord(10, 1, 3, 1).data());
    nodes.AppendCopy(projdb_test::NodeRecord(20, 2, 3, 2).data());
    Owned<CObsDefList> list;
    Add(list, ObsRecord(1, 1, 1, 10, 20));
    Add(list, ObsRecord(2, 1, 1, 20, 10));
    Add(list, ObsRecord(3, 2, 1, 10, 99));
    Add(list, ObsRecord(4, 2, 5, 10, 10));

    // The same result list is passed to every query; each call replaces its contents, so nothing
    // of the previous answer remains.
    Owned<CObsDefList> result;
    list.CopyOfSystem(result, 2);
    EXPECT_EQ(IdsOf(result, 0), (std::vector<int>{3, 4}));
    list.CopyLeavingObject(result, &nodes, 1);
    // Leaving means starting at a node of object 1 and ending at another object. Observation 4
    // stays within object 1, and the end node 99 of observation 3 is not in the node list, so
    // neither counts.
    EXPECT_EQ(IdsOf(result, 0), (std::vector<int>{1}));
    list.CopyEnteringObject(result, &nodes, 1);
    EXPECT_EQ(IdsOf(result, 0), (std::vector<int>{2}));
    list.CopyOfTypeFromObject(result, &nodes, 1, 1);
    // Here the start node alone decides, so observation 3 is included despite its unknown end
    // node.
    EXPECT_EQ(IdsOf(result, 0), (std::vector<int>{1, 3}));
    // The first node is compared with the start of an observation, and 0 as second node accepts
    // any end. Observation 2 merely ends at node 10 and is not counted.
    EXPECT_EQ(list.CountOfNodes(10, 0), 3);
    EXPECT_EQ(list.CountOfNodes(10, 20), 1);
}

TEST(ObservationTree, StationsStandForDifferentialCorrectionsOnce)
{
    Owned<CNodeDefList> nodes;
    nodes.AppendCopy(projdb_test::NodeRecord(30, 1, 1, 0).data());
    Owned<CObsDefList> list;
    Add(list, ObsRecord(1, 4, 1, 30, 0));
    Add(list, ObsRecord(2, 4, 33, 30, 0));
    Add(list, ObsRecord(3, 4, 33, 30, 0));
    Add(list, ObsRecord(4, 4, 33, 99, 0)); // node not in the list
    Add(list, ObsRecord(5, 5, 1, 30, 0));
    Vyk::TreeSinkItems tree;
    list.AddTreeItemsWithStations(tree, Vyk::kTreeRoot, 4, 88, &nodes, 10);
    // Observations 2 and 3 have type 33 and the same node, so together they yield one station
    // item. Observation 4 yields none, as node 99 cannot be found, and observation 5 is of another
    // system.
    ASSERT_EQ(tree.Items().size(), 2u);
    EXPECT_EQ(tree.Items()[0].text, CString("Obs 1"));
    EXPECT_EQ(tree.Items()[1].text, CString("Node 30"));
    // The item holds the address of the node record itself, so the node list has to outlive any
    // use of the tree.
    EXPECT_EQ(tree.Items()[1].data, reinterpret_cast<std::uintptr_t>(nodes.FindNodeById(30)));

    Vyk::TreeSinkItems fromNode;
    list.AddTreeItemsFromNode(fromNode, Vyk::kTreeRoot, 30, 0);
    EXPECT_EQ(fromNode.Items().size(), 2u); // observations 1 and 5
    Vyk::TreeSinkItems ofSystem;
    list.AddTreeItemsOfSystem(ofSystem, Vyk::kTreeRoot, 4, 0);
    // Without stations each observation stands for itself, and even the one with the unknown node
    // is shown.
    EXPECT_EQ(ofSystem.Items().size(), 4u);
}

class ObservationFile : public projdb_test::TempFolderTest
{
};

// Block 4 keeps the 192-byte layout, its nodes swapped with the field at 88
// and no time-out: the default of the type is taken.
TEST_F(ObservationFile, OldBlock4TakesTheTypeDefaultLimit)
{
    // Builds a 192-byte record. The number 33 at 80 and the node 22 at 88 change places when
    // loaded, while the node 11 at 76 stays the start node.
    auto old = [](int id, int type) {
        std::string r(L::kSize192, '\0');
        auto* bytes = reinterpret_cast<std::uint8_t*>(r.data());
        rb::Bytes view{bytes, r.size()};
        rb::WriteInt32(view, 0, id);
        rb::WriteText(view, 12, 60, "Old");
        rb::WriteInt32(view, 76, 11);
        rb::WriteInt32(view, 80, 33);
        rb::WriteInt32(view, 84, type);
        rb::WriteInt32(view, 88, 22);
        rb::WriteText(view, 156, 10, "L1");
        rb::WriteText(view, 178, 13, "NAME");
        return r;
    };
    std::string bytes;
    projdb_test::AppendBlock(bytes, L::kBlock192, old(1, 59) + old(2, 1));
    CFile file;
    OpenWith(file, bytes);
    Owned<CObsDefList> list;
    ASSERT_EQ(list.LoadRecords(file), 1);
    ASSERT_EQ(list.GetCount(), 2);
    const auto tide = list.Bytes(list.FindObservationById(1));
    EXPECT_FLOAT_EQ(rb::ReadFloat(tide, L::kTypeLimit), 60.0f);
    EXPECT_FLOAT_EQ(rb::ReadFloat(list.Bytes(list.FindObservationById(2)), L::kTypeLimit), 5.0f);
    EXPECT_EQ(rb::ReadInt32(tide, L::kFromNodeId), 11);
    EXPECT_EQ(rb::ReadInt32(tide, L::kToNodeId), 22);
    EXPECT_EQ(rb::ReadInt32(tide, 88), 33);
    EXPECT_EQ(rb::ReadText(tide, L::kName, L::kNameWidth), "Old");
    EXPECT_EQ(rb::ReadText(tide, L::kLabel1, L::kLabelWidth), "L1");
    EXPECT_EQ(rb::ReadText(tide, L::kLabel3, L::kLabel3Width), "NAME");
}

TEST_F(ObservationFile, OldBlock37MovesTheFloatsAndLabels)
{
    std::string r(L::kSize200, '\0');
    rb::Bytes view{reinterpret_cast<std::uint8_t*>(r.data()), r.size()};
    rb::WriteInt32(view, 0, 3);
    r[74] = 9;
    rb::WriteInt32(view, 96, 77);
    rb::WriteDouble(view, 144, 2.5);
    // The float at 152 moves to 160, because the current layout has a double at 152.
    rb::WriteFloat(view, 152, 1.5f);
    rb::WriteText(view, 171, 10, "SECOND");
    rb::WriteFloat(view, 196, 7.0f);
    std::string bytes;
    projdb_test::AppendBlock(bytes, L::kBlock200, r);
    CFile file;
    OpenWith(file, bytes);
    Owned<CObsDefList> list;
    ASSERT_EQ(list.LoadRecords(file), 1);
    const auto record = list.Bytes(list.GetRecordAt(0));
    EXPECT_EQ(record[74], 9);
    EXPECT_EQ(rb::ReadInt32(record, 96), 77);
    EXPECT_DOUBLE_EQ(rb::ReadDouble(record, L::kScale), 2.5);
    EXPECT_FLOAT_EQ(rb::ReadFloat(record, 160), 1.5f);
    EXPECT_EQ(rb::ReadText(record, L::kLabel2, L::kLabelWidth), "SECOND");
    // This layout has its own limit at 196, so 7 is kept and no default of the type is used.
    EXPECT_FLOAT_EQ(rb::ReadFloat(record, L::kTypeLimit), 7.0f);
}

TEST_F(ObservationFile, SaveClearsByte73)
{
    Owned<CObsDefList> list;
    Add(list, ObsRecord(1, 1, 1))[L::kSavedFlag] = 1;
    // Values 1 and 5 show that the byte is set to 0 whatever it held, not merely toggled or
    // reduced.
    Add(list, ObsRecord(2, 1, 1))[L::kSavedFlag] = 5;
    CFile file;
    Create(file);
    list.Save(file);
    for (POSITION position = list.GetHeadPosition(); position != nullptr;)
        EXPECT_EQ(list.GetNextRecord(position)[L::kSavedFlag], 0);
    file.Close();
    const std::string bytes = Content();
    // Eight bytes of block header precede the records, which is why the offsets below start at 8.
    ASSERT_EQ(bytes.size(), 8 + 2 * L::kSize);
    EXPECT_EQ(bytes[8 + L::kSavedFlag], 0);
    EXPECT_EQ(bytes[8 + L::kSize + L::kSavedFlag], 0);
}

class ObservationBuffer : public Vyk::testing::FreshNamespace
{
};

TEST_F(ObservationBuffer, SaveToIpcBufferClearsByte73)
{
    CNamedIpcBuffer buffer("OBS", 1);
    ASSERT_TRUE(buffer.Lock());
    const int ids[] = {7};
    // The block has room for two records although one is saved. Save and read address it by its
    // position 1, not by its id 7.
    const UINT sizes[] = {L::kSize * 2};
    const UINT recordSizes[] = {L::kSize};
    ASSERT_EQ(buffer.AddBlocks(1, ids, sizes, recordSizes), 1);
    Owned<CObsDefList> list;
    Add(list, ObsRecord(1, 1, 1))[L::kSavedFlag] = 1;
    EXPECT_EQ(list.SaveToIpcBuffer(buffer, 1), 1);
    EXPECT_EQ(list.GetRecordAt(0)[L::kSavedFlag], 0);
    std::uint8_t back[L::kSize];
    ASSERT_EQ(buffer.ReadRecord(1, 1, back), 1);
    EXPECT_EQ(back[L::kSavedFlag], 0);
    buffer.Unlock();
}

} // namespace observation_defs_test
