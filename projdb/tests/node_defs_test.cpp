/*
 * Checks CNodeDefList, a list of raw node records whose fields are read and written at the offsets
 * in NodeDefLayout. AddNode fills a list, and the tests then look nodes up, sort them, follow
 * links, fill controls, or pass the records through a file. Links are not part of the list: they
 * are records in a CHdrList handed to each link call. The Find calls of the list give a position
 * or an id depending on the call, and Bytes turns a position into the fields of its record.
 */
#include "projdb/node_defs.h"

#include "core/list_sink.h"
#include "core/tree_sink.h"
#include "platform/units/units.h"
#include "projdb/header_list.h"
#include "projdb/tests/block_file_test_support.h"
#include "projdb/tests/definition_test_support.h"

#include <gtest/gtest.h>

namespace node_defs_test {

using projdb_test::IdsOf;
using projdb_test::NodeRecord;
using projdb_test::Owned;
namespace rb = Vyk::RecordBytes;
namespace L = NodeDefLayout;

// Without coordinates the node lies exactly at the origin, which IsOriginNode and FindObjectOrigin
// depend on.
void AddNode(CNodeDefList& list, int id, int number, int type, int objectId, double x = 0, double y = 0, double z = 0)
{
    list.AppendCopy(NodeRecord(id, number, type, objectId, x, y, z).data());
}

TEST(NodeLookups, NumbersAboveTenThousandCountModulo)
{
    Owned<CNodeDefList> list;
    AddNode(list, 12, 3, 3, 1);
    // 10003 modulo 10000 is 3. In the same way 20000 becomes 0, a number no node here has, and
    // gives -1.
    EXPECT_EQ(list.GetIdOfNumber(10003), 12);
    EXPECT_EQ(list.GetIdOfNumber(3), 12);
    EXPECT_EQ(list.GetIdOfNumber(20000), -1);
    EXPECT_EQ(list.GetIdOfNumber(4), -1);
}

TEST(NodeLookups, OriginNodeMeansExactlyZero)
{
    Owned<CNodeDefList> list;
    AddNode(list, 1, 1, 3, 1, 0, 0, 0);
    // There is no tolerance: a tenth of a thousandth on one axis is enough to rule the node out.
    AddNode(list, 2, 2, 3, 1, 0, 0, 0.0001);
    EXPECT_EQ(list.IsOriginNode(1), 1);
    EXPECT_EQ(list.IsOriginNode(2), 0);
    EXPECT_EQ(list.IsOriginNode(0), 0);
    EXPECT_EQ(list.FindObjectOrigin(1), list.FindNodeById(1));
}

TEST(NodeLookups, SatelliteNodesOnlyForSatelliteObservationTypes)
{
    Owned<CNodeDefList> list;
    AddNode(list, 7, 1, L::kTypeSatellite, 0);
    rb::WriteInt32(list.Bytes(list.FindNodeById(7)), L::kSatelliteNumber, 12);
    // Observation type 1 finds nothing even though the satellite is in the list; types 21 and 33
    // do find it.
    EXPECT_EQ(list.FindSatelliteNode(12, 1), -1);
    EXPECT_EQ(list.FindSatelliteNode(12, 21), 7);
    EXPECT_EQ(list.FindSatelliteNode(12, 33), 7);
    EXPECT_EQ(list.GetSatelliteNumber(7), 12);
    // An id that is not in the list gives -1, but id 0 gives 0.
    EXPECT_EQ(list.GetSatelliteNumber(8), -1);
    EXPECT_EQ(list.GetSatelliteNumber(0), 0);
}

TEST(NodeSort, ByCoordinateEitherWayAndByTheNextAxisWhenClose)
{
    SetUnit(Units::kMeter);
    Owned<CNodeDefList> list;
    AddNode(list, 1, 1, 3, 1, 1.0);
    AddNode(list, 3, 3, 3, 1, 3.0);
    AddNode(list, 2, 2, 3, 1, 2.0);
    EXPECT_EQ(list.SortByCoordinate(0, false), 1);
    EXPECT_EQ(IdsOf(list, L::kId), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(list.SortByCoordinate(0, true), 1);
    EXPECT_EQ(IdsOf(list, L::kId), (std::vector<int>{1, 2, 3}));

    Owned<CNodeDefList> close;
    // The x values differ by 0.0005, which counts as equal, so y decides and 1.0 comes before 9.0.
    // By x alone the order would be 1, 2.
    AddNode(close, 1, 1, 3, 1, 5.0, 9.0);
    AddNode(close, 2, 2, 3, 1, 5.0005, 1.0);
    close.SortByCoordinate(0, true);
    EXPECT_EQ(IdsOf(close, L::kId), (std::vector<int>{2, 1}));

    Owned<CNodeDefList> single;
    AddNode(single, 1, 1, 3, 1);
    // With a single node there is nothing to sort, and the result is 0 instead of 1.
    EXPECT_EQ(single.SortByCoordinate(0, true), 0);
}

TEST(NodeLinks, LinkedNodeNeedsLinkRecordsTouchingTheObject)
{
    Owned<CNodeDefList> list;
    AddNode(list, 11, 1, 3, 1);
    AddNode(list, 12, 2, 3, 2);
    AddNode(list, 13, 3, 3, 3);
    CHdrList header;
    EXPECT_EQ(list.GetLinkedNodeId(1, header), -1);

    std::uint8_t link[112] = {};
    rb::WriteInt32(rb::Bytes{link}, 0, 1);
    rb::WriteInt32(rb::Bytes{link}, 4, 2);
    header.AddRecord(230, sizeof link, link, -1);
    // Two kinds of failure: -1 above, when the header has no link records, and 0 here, when it has
    // one that does not touch object 3.
    EXPECT_EQ(list.GetLinkedNodeId(3, header), 0);
    EXPECT_EQ(list.GetLinkedNodeId(2, header), 12);
    EXPECT_EQ(list.CountLinkedNodes(1, header), 1);

    Owned<CNodeDefList> linked;
    EXPECT_TRUE(linked.CopyLinkedNodes(1, &list, header, false));
    EXPECT_EQ(IdsOf(linked, L::kId), (std::vector<int>{12}));
    header.DeleteAll();
}

TEST(NodeControls, ComboBoxOfAnObjectSelectsTheNode)
{
    Owned<CNodeDefList> list;
    AddNode(list, 1, 1, 3, 4);
    AddNode(list, 2, 2, 3, 5);
    AddNode(list, 3, 3, 3, 4);
    Vyk::ListSinkItems sink;
    // This item must be gone afterwards, as filling empties the box first.
    sink.AddString("stale");
    EXPECT_EQ(list.FillComboBox(sink, 3, 4), 2);
    ASSERT_EQ(sink.Items().size(), 2u);
    EXPECT_EQ(sink.Items()[1].text, CString("Node 3"));
    EXPECT_EQ(sink.Items()[1].data, 3u);
    EXPECT_EQ(sink.Selection(), 1);
    // Object 0 stands for no restriction, so all three nodes are listed.
    EXPECT_EQ(list.FillComboBox(sink, 0, 0), 3);

    Vyk::TreeSinkItems tree;
    list.AddTreeItemsOfObject(tree, Vyk::kTreeRoot, 4, 0);
    ASSERT_EQ(tree.Items().size(), 2u);
    // Tree items carry the position of the record in the list, not the node id the combo box
    // stores, so they are only usable while that record remains.
    EXPECT_EQ(tree.Items()[0].data, reinterpret_cast<std::uintptr_t>(list.FindNodeById(1)));
}

class NodeFile : public projdb_test::TempFolderTest
{
};

TEST_F(NodeFile, OldRecordsUpgradeWithMarkerAndAttributeBytes)
{
    std::string old(L::kSize112, '\0');
    // The view writes straight into the string's buffer, so the string must not change size while
    // the view is in use.
    rb::Bytes view{reinterpret_cast<std::uint8_t*>(old.data()), old.size()};
    rb::WriteInt32(view, 0, 5);
    rb::WriteInt32(view, 4, 6);
    rb::WriteText(view, 12, 60, "Bow");
    rb::WriteInt32(view, 76, 3);
    rb::WriteInt32(view, 80, 2);
    rb::WriteDouble(view, 104, 1.25);
    std::string bytes;
    projdb_test::AppendBlock(bytes, L::kBlock112, old);
    CFile file;
    OpenWith(file, bytes);
    Owned<CNodeDefList> list;
    ASSERT_EQ(list.LoadRecords(file), 1);
    ASSERT_EQ(list.GetCount(), 1);
    const auto node = list.Bytes(list.GetRecordAt(0));
    EXPECT_EQ(rb::ReadInt32(node, L::kOldMarker), -1);
    // The old record is zero in bytes 73 to 75, so 1, 25 and 2 are supplied by the upgrade.
    EXPECT_EQ(node[73], 1);
    EXPECT_EQ(node[74], 25);
    EXPECT_EQ(node[75], 2);
    EXPECT_EQ(rb::ReadText(node, L::kName, L::kNameWidth), "Bow");
    EXPECT_EQ(rb::ReadInt32(node, L::kObjectId), 2);
    EXPECT_DOUBLE_EQ(rb::ReadDouble(node, L::kZ), 1.25);
}

TEST_F(NodeFile, CurrentRecordsKeepSetAttributeBytes)
{
    Owned<CNodeDefList> list;
    AddNode(list, 1, 1, 3, 1);
    // These values differ from the 1 and 25 an upgrade fills in, so a load that applied those to
    // current records would fail the comparison.
    list.GetRecordAt(0)[73] = 2;
    list.GetRecordAt(0)[74] = 7;
    CFile file;
    Create(file);
    list.Save(file);
    // Saving leaves the position behind the written data, so the file is rewound before it is
    // loaded.
    file.SeekToBegin();
    Owned<CNodeDefList> loaded;
    ASSERT_EQ(loaded.LoadRecords(file), 1);
    EXPECT_EQ(loaded.Compare(list), 0);
}

} // namespace node_defs_test
