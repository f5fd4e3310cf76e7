/*
 * Checks how a CHdrList turns records of old ids and sizes into their present form, and how the
 * repair and counting passes keep related records consistent. Most tests add old records, run
 * UpgradeRecords or one of the passes, and read the list back by id and number. Conversion can
 * remove, append or reorder entries, so the checks cover position and event offset as well as
 * field values. The last tests go through a real file, where Load runs the upgrade and Save has to
 * produce something that loads again.
 */
#include "projdb/header_list.h"

#include "projdb/record_bytes.h"
#include "projdb/record_catalogue.h"
#include "projdb/tests/block_file_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace header_upgrade_test {

namespace rb = Vyk::RecordBytes;
using Bytes = std::vector<std::uint8_t>;

// The size is passed explicitly because it tells an old form of a record from a newer one; fields
// not listed stay zero.
Bytes Record(std::size_t size, std::initializer_list<std::pair<int, std::int32_t>> fields)
{
    Bytes bytes(size, 0);
    for (const auto& [offset, value] : fields)
        rb::WriteInt32(bytes, offset, value);
    return bytes;
}

// An event offset of -1 marks a record without events, which several upgrades treat differently
// from one that has them.
std::uint8_t* Add(CHdrList& list, int recId, const Bytes& bytes, int eventOffset = -1)
{
    return list.AddRecord(recId, static_cast<int>(bytes.size()), bytes.data(), eventOffset);
}

// Returns a view into the list's own bytes, not a copy, so it must be fetched again after anything
// that may replace or remove the record. A missing record gives an empty view.
rb::ConstBytes Rec(const CHdrList& list, int recId, int n = 1)
{
    const sHdrEntry* entry = list.GetEntry(recId, n);
    return entry == nullptr ? rb::ConstBytes{} : rb::ConstBytes{entry->pData, static_cast<std::size_t>(entry->Size)};
}

// Gives the ids in list order, so comparing two results detects entries that were added, removed
// or moved.
std::vector<int> IdsOf(const CHdrList& list)
{
    std::vector<int> ids;
    POSITION position = nullptr;
    for (const sHdrEntry* e = list.GetFirstEntry(position); e != nullptr; e = list.GetNextEntry(position))
        ids.push_back(e->RecId);
    return ids;
}

TEST(HeaderUpgradeTest, CurrentRecordsStayAndGetTheirEventlessMarks)
{
    CHdrList list;
    Add(list, 260, Record(72, {}));
    Add(list, 260, Record(72, {}), 16);
    // These are built at the catalogue's size for their id, so the upgrade has nothing to convert
    // and may only set the mark.
    for (const int id : {219, 226, 220, 221})
        Add(list, id, Record(static_cast<std::size_t>(GetRecordSize(id)), {}));
    Add(list, 238, Record(88, {{4, 1}}));
    Add(list, 254, Record(88, {{0, 0}}));
    const auto before = IdsOf(list);
    ASSERT_TRUE(list.UpgradeRecords(true));
    EXPECT_EQ(IdsOf(list), before);
    // The mark at offset 0 depends on events: the first record 260 has none and gets 1, the second
    // has offset 16 and keeps 0.
    EXPECT_EQ(rb::ReadInt32(Rec(list, 260, 1), 0), 1);
    EXPECT_EQ(rb::ReadInt32(Rec(list, 260, 2), 0), 0);
    for (const auto& [id, mark] : {std::pair{219, 1}, {226, 1}, {220, 2}, {221, 2}, {238, 1}, {254, 1}}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(rb::ReadInt32(Rec(list, id), 0), mark);
    }
}

TEST(HeaderUpgradeTest, FirstStepConversions)
{
    CHdrList list;
    Add(list, 162, Record(32, {{28, 3}}));
    Add(list, 162, Record(32, {{28, 7}}));
    Bytes sv = Record(20, {{0, 9}});
    for (int i = 0; i < 4; ++i)
        rb::WriteFloat(sv, 4 + 4 * i, static_cast<float>(i + 1));
    Add(list, 36, sv);
    for (const int value : {5, -3, 0})
        Add(list, 35, Record(112, {{76, value}}));
    Add(list, 14, Record(72, {{8, 773}}));
    Add(list, 160, Record(16, {{0, 0}}));
    ASSERT_TRUE(list.UpgradeRecords(false));

    // Offset 28 is translated, not copied: 3 becomes 102 and 7 becomes 0.
    EXPECT_EQ(rb::ReadInt32(Rec(list, 213, 1), 28), 102);
    EXPECT_EQ(rb::ReadInt32(Rec(list, 213, 2), 28), 0);
    const auto velocity = Rec(list, 194);
    ASSERT_EQ(velocity.size(), 32u);
    // The old record has four floats and the new one five, the last being repeated: 1, 2, 3, 4, 4.
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(rb::ReadFloat(velocity, 4 + 4 * i), std::min(i + 1, 4)) << i;
    EXPECT_EQ(rb::ReadInt32(velocity, 24), 0);
    struct Expect
    {
        int at76, at80;
    };
    // A positive value moves from offset 76 to 80 and leaves -1 behind, so 5 becomes {-1, 5}. Zero
    // and negative values stay at 76, with -1 at 80.
    const Expect sound[] = {{-1, 5}, {-3, -1}, {0, -1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rb::ReadInt32(Rec(list, 193, i + 1), 76), sound[i].at76) << i;
        EXPECT_EQ(rb::ReadInt32(Rec(list, 193, i + 1), 80), sound[i].at80) << i;
    }
    const auto shift = Rec(list, kRecIdDatumShift);
    EXPECT_EQ(rb::ReadInt32(shift, 8), 1);
    EXPECT_EQ(rb::ReadInt32(shift, 16), 2);
    EXPECT_EQ(rb::ReadInt32(shift, 20), 3);
    const auto chart = Rec(list, kRecIdChartDatum);
    ASSERT_EQ(chart.size(), 1192u);
    EXPECT_EQ(rb::ReadInt32(chart, 4), 0);
    EXPECT_EQ(rb::ReadInt32(chart, 8), -999);
    EXPECT_EQ(rb::ReadInt32(chart, 1168), 0);
    // Conversion replaces a record, so nothing may remain under the old id.
    for (const int old : {162, 36, 35, 14, 160})
        EXPECT_FALSE(list.HasRecords(old)) << old;
}

TEST(HeaderUpgradeTest, Record125IsLeftAloneWhenItsFirstEntryHasEvents)
{
    CHdrList list;
    // The event offset on the first entry decides for the whole id: the second record has no
    // events, yet it stays unconverted too.
    Add(list, 125, Record(4, {}), 8);
    Add(list, 125, Record(4, {}));
    ASSERT_TRUE(list.UpgradeRecords(true));
    EXPECT_EQ(list.CountRecords(125), 2);
    EXPECT_FALSE(list.HasRecords(215));

    CHdrList eventless;
    Add(eventless, 125, Record(4, {}));
    ASSERT_TRUE(eventless.UpgradeRecords(true));
    EXPECT_FALSE(eventless.HasRecords(125));
    EXPECT_EQ(eventless.CountRecords(215), 1);
}

TEST(HeaderUpgradeTest, OldObjectPointCountsAreBounded)
{
    // One count is beyond what the old record can hold and one is negative, so they test the upper
    // and the lower limit.
    for (const int claimed : {5000, -4}) {
        SCOPED_TRACE(claimed);
        CHdrList list;
        // The points start at 80 and take 28 bytes each, so 2880 bytes hold 100 of them; the
        // converted size, 28080, has room for 1000.
        Bytes object = Record(2880, {{0, 1}, {40, 1}, {76, claimed}});
        for (int i = 0; i < 100; ++i)
            object[80 + 28 * i] = static_cast<std::uint8_t>(i + 1);
        Add(list, 25, object);
        ASSERT_TRUE(list.UpgradeRecords(false));
        const auto converted = Rec(list, kRecIdObject);
        ASSERT_EQ(converted.size(), 28080u);
        const int expected = claimed > 0 ? 100 : 0;
        EXPECT_EQ(rb::ReadInt32(converted, 76), expected);
        // Point 99 is the last one the old record holds. The next check reads the byte just after
        // it, which must be zero, so nothing from beyond the old buffer was copied.
        EXPECT_EQ(converted[80 + 28 * 99], expected == 100 ? 100 : 0);
        EXPECT_EQ(converted[80 + 28 * 100], 0);
    }
}

TEST(HeaderUpgradeTest, ObjectShapesMoveToStoredShapesKeyedByTheObjectId)
{
    CHdrList list;
    // Record 25 is given here at 28080 bytes, whereas the point count test uses 2880; both sizes
    // have to be accepted.
    Bytes object = Record(28080, {{0, 77}, {40, 3}, {76, 2}});
    rb::WriteText(object, 4, 36, "Barge");
    object[80] = 9;
    Add(list, 25, object);
    Add(list, 166, Record(28080, {{0, 78}, {40, 4}, {76, 1}}));
    // With true the shapes are split off, leaving object headers and stored shapes. With false, as
    // in the point count test, the full object record remains.
    ASSERT_TRUE(list.UpgradeRecords(true));
    EXPECT_FALSE(list.HasRecords(kRecIdObject));
    // The object already current comes first; the converted one follows.
    ASSERT_EQ(list.CountRecords(kRecIdObjectHeader), 2);
    EXPECT_EQ(rb::ReadInt32(Rec(list, kRecIdObjectHeader, 1), 40), 4);
    EXPECT_EQ(rb::ReadText(Rec(list, kRecIdObjectHeader, 2), 4, 36), "Barge");
    EXPECT_EQ(rb::ReadInt32(Rec(list, kRecIdObjectHeader, 2), 0), 77);
    ShapePoints points;
    // The shape is found under 3, the id at offset 40, and not under the 77 at offset 0.
    ASSERT_TRUE(list.GetObjectShape(3, points));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0][0], 9);
}

TEST(HeaderUpgradeTest, RawDataRecordsOfOneIdentifierEachGiveARecord)
{
    CHdrList list;
    Add(list, 157, Record(4, {{0, 6}}));
    Add(list, 157, Record(4, {{0, 6}}), 40);
    Add(list, 177, Record(4, {{0, 2}}));
    // This record already covers identifier 2, so converting record 177 must not add a second 254.
    Add(list, 254, Record(88, {{4, 2}}));
    ASSERT_TRUE(list.UpgradeRecords(false));
    ASSERT_EQ(list.CountRecords(238), 2);
    // The two records 157 share identifier 6 but are not merged. The one without events is marked
    // 1, and the one with events keeps 0 and its event offset of 40.
    EXPECT_EQ(rb::ReadInt32(Rec(list, 238, 1), 0), 1);
    EXPECT_EQ(rb::ReadInt32(Rec(list, 238, 2), 0), 0);
    EXPECT_EQ(list.GetEntry(238, 2)->EventOffset, 40);
    EXPECT_EQ(list.CountRecords(254), 1);
    EXPECT_FALSE(list.HasRecords(157));
    EXPECT_FALSE(list.HasRecords(177));
}

// GoogleTest constructs the fixture anew for each test, so the list starts empty every time.
class DredgingUpgradeTest : public ::testing::Test
{
protected:
    // The system number goes to offset 0 and its two reference nodes to 8 and 12, which the
    // upgrade then looks for among the records 201.
    void AddDredging(int system, int node1, int node2)
    {
        Add(list, 207, Record(552, {{0, system}, {8, node1}, {12, node2}}));
    }
    CHdrList list;
};

TEST_F(DredgingUpgradeTest, MissingNodeOnlyMarksTheSystem)
{
    AddDredging(4, 31, 32);
    Add(list, 208, Record(112, {{4, 4}}));
    ASSERT_TRUE(list.UpgradeRecords(false));
    // Neither node 31 nor 32 is in the list, so the system is marked with 1 and the record 208
    // that refers to it keeps its 4.
    EXPECT_EQ(rb::ReadInt32(Rec(list, 207), 4), 1);
    EXPECT_EQ(rb::ReadInt32(Rec(list, 208), 4), 4);
    EXPECT_EQ(list.CountRecords(208), 1);
}

TEST_F(DredgingUpgradeTest, BothReferencePointsRepointAndCopy)
{
    AddDredging(4, 31, 32);
    // The upgrade follows a chain: node 31 in record 207 leads to this record, and the 50 at its
    // offset 0 is what ends up in the dependent records 208 and 210.
    Add(list, 201, Record(56, {{0, 50}, {4, 31}}));
    Add(list, 201, Record(56, {{0, 51}, {4, 32}}));
    Add(list, 197, Record(104, {{0, 50}}));
    Add(list, 197, Record(104, {{0, 51}}));
    Add(list, 208, Record(112, {{4, 4}}));
    Add(list, 210, Record(64, {{4, 4}}));
    Add(list, 210, Record(64, {{4, 5}}));
    ASSERT_TRUE(list.UpgradeRecords(false));
    EXPECT_EQ(rb::ReadInt32(Rec(list, 197, 1), 4), 12);
    EXPECT_EQ(rb::ReadInt32(Rec(list, 197, 2), 4), 12);
    ASSERT_EQ(list.CountRecords(208), 2);
    // The original is pointed at the first node's 50, and a copy is added for the second node's 51
    // with "(2)" in its name.
    EXPECT_EQ(rb::ReadInt32(Rec(list, 208, 1), 4), 50);
    EXPECT_EQ(rb::ReadText(Rec(list, 208, 1), 28, 32), "Upgraded System 4");
    EXPECT_EQ(rb::ReadInt32(Rec(list, 208, 2), 4), 51);
    EXPECT_EQ(rb::ReadText(Rec(list, 208, 2), 28, 32), "Upgraded System 4(2)");
    ASSERT_EQ(list.CountRecords(210), 3);
    EXPECT_EQ(rb::ReadInt32(Rec(list, 210, 1), 4), 50);
    // This record refers to system 5, so it is neither changed nor copied; the copy made for
    // system 4 goes after it, at the end.
    EXPECT_EQ(rb::ReadInt32(Rec(list, 210, 2), 4), 5);
    EXPECT_EQ(rb::ReadInt32(Rec(list, 210, 3), 4), 51);
    EXPECT_EQ(list.GetEntry(210, 3)->EventOffset, -1);
}

TEST(HeaderUpgradeTest, PpsTimetagsToggleOnce)
{
    CHdrList list;
    Add(list, kRecIdPpsTimetag, Record(80, {{16, 5}}));
    ASSERT_TRUE(list.UpgradeRecords(false));
    EXPECT_EQ(rb::ReadInt32(Rec(list, kRecIdPpsTimetag), 0), 1);
    // The first pass turns the nonzero 5 into 0 and sets the mark at offset 0. Without that mark
    // the second pass would flip the value back.
    EXPECT_EQ(rb::ReadInt32(Rec(list, kRecIdPpsTimetag), 16), 0);
    ASSERT_TRUE(list.UpgradeRecords(false));
    EXPECT_EQ(rb::ReadInt32(Rec(list, kRecIdPpsTimetag), 0), 1);
    EXPECT_EQ(rb::ReadInt32(Rec(list, kRecIdPpsTimetag), 16), 0);
}

TEST(HeaderUpgradeTest, LambertBecomesObliqueMercatorWithSouthernAngle)
{
    CHdrList list;
    Add(list, kRecIdProjection, Record(80, {{0, 13}}));
    Bytes lambert = Record(88, {{0, 52}, {4, 30}});
    lambert[12] = 'S';
    Add(list, kRecIdLambert, lambert);
    ASSERT_TRUE(list.UpgradeRecords(false));
    EXPECT_FALSE(list.HasRecords(kRecIdLambert));
    const auto oblique = Rec(list, 20);
    ASSERT_EQ(oblique.size(), 104u);
    // 52 degrees and 30 minutes make 52 + 30/60 = 52.5, and the S at offset 12 makes it negative.
    EXPECT_DOUBLE_EQ(rb::ReadDouble(oblique, 64), -52.5);
    EXPECT_EQ(list.GetEntry(20, 1)->EventOffset, -1);
}

TEST(HeaderUpgradeTest, Record129WithB33MovesToTheEndWithOne)
{
    CHdrList list;
    Add(list, 129, Record(8, {{0, 7}, {4, 5}}));
    Add(list, 129, Record(8, {{0, 8}, {4, 33}}));
    Add(list, 129, Record(8, {{0, 9}, {4, 2}}));
    ASSERT_TRUE(list.UpgradeRecords(false));
    // The record with 33 is taken out and appended with 1 in its place, while the other two keep
    // their values and their order.
    const std::pair<int, int> expected[] = {{7, 5}, {9, 2}, {8, 1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rb::ReadInt32(Rec(list, 129, i + 1), 0), expected[i].first) << i;
        EXPECT_EQ(rb::ReadInt32(Rec(list, 129, i + 1), 4), expected[i].second) << i;
    }
}

TEST(HeaderUpgradeTest, DatumPairDefaultsNeedEpochsFrom1900)
{
    CHdrList list;
    // The four records belong together through the same pair of datums, 1 at offset 0 and 2 at
    // offset 4.
    Add(list, kRecIdDatumShift, Record(88, {{0, 1}, {4, 2}}));
    Add(list, kRecIdDatumShiftTotals, Record(40, {{0, 1}, {4, 2}}));
    Add(list, kRecIdDatumEpoch, Record(88, {{0, 1}, {4, 2}}));
    Bytes epoch = Record(40, {{0, 1}, {4, 2}, {8, 2}});
    rb::WriteDouble(epoch, 16, 1899.5);
    rb::WriteDouble(epoch, 24, 2000.0);
    Add(list, kRecIdDatumEpochPair, epoch);
    // The list is copied before the calls so that its sequence of ids can be compared afterwards.
    const CHdrList before = list;
    EXPECT_FALSE(list.SetDatumPairDefaults());
    ASSERT_TRUE(list.UpgradeRecords(false));
    EXPECT_EQ(IdsOf(list), IdsOf(before));
    EXPECT_EQ(rb::ReadInt32(Rec(list, kRecIdDatumShift), 16), 0);
    EXPECT_EQ(rb::ReadInt32(Rec(list, kRecIdDatumShift), 20), 0);

    // The limit is inclusive: 1899.5 was refused, while exactly 1900.0 lets the defaults be filled
    // in.
    rb::WriteDouble({list.GetRecord(kRecIdDatumEpochPair, 1), 40}, 16, 1900.0);
    EXPECT_TRUE(list.SetDatumPairDefaults());
    EXPECT_EQ(rb::ReadInt32(Rec(list, kRecIdDatumShift), 16), 60);
    EXPECT_EQ(rb::ReadInt32(Rec(list, kRecIdDatumEpoch), 20), 20);
}

TEST(HeaderUpgradeTest, DatumPairsAreCompleted)
{
    CHdrList list;
    Add(list, kRecIdDatumShift, Record(88, {{0, 1}, {4, 2}, {8, 1}}));
    // The shift record is the one that counts: for its pair the three missing companions are
    // created, and the epoch record takes over the 1 from offset 8.
    list.CompleteDatumPairs();
    EXPECT_EQ(list.CountRecords(kRecIdDatumShiftTotals), 1);
    EXPECT_EQ(list.CountRecords(kRecIdDatumEpoch), 1);
    EXPECT_EQ(list.CountRecords(kRecIdDatumEpochPair), 1);
    EXPECT_EQ(rb::ReadInt32(Rec(list, kRecIdDatumEpoch), 8), 1);
    EXPECT_EQ(list.GetEntry(kRecIdDatumEpoch, 1)->EventOffset, -1);

    list.RemoveRecord(kRecIdDatumShift, 1);
    // With the shift record gone its companions have nothing to belong to, so the same call now
    // removes them.
    list.CompleteDatumPairs();
    EXPECT_FALSE(list.HasRecords(kRecIdDatumShiftTotals));
    EXPECT_FALSE(list.HasRecords(kRecIdDatumEpochPair));
}

TEST(HeaderUpgradeTest, FixedNodesWithoutChartDatumKeepTheirBlocks)
{
    CHdrList list;
    Add(list, kRecIdDatumEllipsoid, Record(120, {}));
    Bytes node = Record(688, {{32, 7}, {36, 0}});
    node[683] = 1;
    Add(list, kRecIdFixedNode, node);
    // The return value tells whether a node was changed. Here the 7 at offset 32 has to survive
    // although the list contains no chart datum.
    EXPECT_FALSE(list.RepairFixedNodeDatums());
    EXPECT_EQ(rb::ReadInt32(Rec(list, kRecIdFixedNode), 32), 7);

    node[683] = 0;
    rb::WriteInt32(node, 24, 9);
    rb::WriteInt32(node, 32, 0);
    rb::WriteInt32(node, 36, 4);
    Add(list, kRecIdFixedNode, node);
    EXPECT_TRUE(list.RepairFixedNodeDatums());
    // The 4 at offset 36 is reset to 0, while the 9 at offset 24 is left as it was.
    EXPECT_EQ(rb::ReadInt32(Rec(list, kRecIdFixedNode, 2), 36), 0);
    EXPECT_EQ(rb::ReadInt32(Rec(list, kRecIdFixedNode, 2), 24), 9);
}

TEST(HeaderUpgradeTest, GnssSystemsFollowTheDatums)
{
    const auto named = [](int id, int at16, const char* name, std::size_t size) {
        Bytes r = Record(size, {{0, id}, {16, at16}});
        rb::WriteText(r, 4, 9, name);
        return r;
    };
    CHdrList list;
    Add(list, kRecIdDatumEllipsoid, named(1, 0, "WGS84", 120));
    Add(list, kRecIdDatumEllipsoid, named(2, 0, "ED50", 120));
    // The stored datum number 9 does not exist, so the repair goes by the name and corrects the
    // number to 1.
    Add(list, kRecIdGnssSystem, named(5, 9, "WGS84", 84)); // the name finds datum 1
    // Datum 2 does exist, but the name does not match it; the number alone is not enough to keep
    // the system.
    Add(list, kRecIdGnssSystem, named(6, 2, "OTHER", 84)); // no datum: removed
    EXPECT_TRUE(list.RepairGnssSystems());
    ASSERT_EQ(list.CountRecords(kRecIdGnssSystem), 2);
    EXPECT_EQ(rb::ReadInt32(Rec(list, kRecIdGnssSystem, 1), 16), 1);
    // Datum 2 had no system: a new one numbered after the largest.
    EXPECT_EQ(rb::ReadInt32(Rec(list, kRecIdGnssSystem, 2), 0), 6);
    EXPECT_EQ(rb::ReadInt32(Rec(list, kRecIdGnssSystem, 2), 16), 2);
    EXPECT_EQ(rb::ReadText(Rec(list, kRecIdGnssSystem, 2), 4, 9), "ED50");
    // A second run finds nothing to change, so the repair settles after one pass.
    EXPECT_FALSE(list.RepairGnssSystems());
}

TEST(HeaderUpgradeTest, ObjectCountersCountOwnedRecords)
{
    CHdrList list;
    // The stale 99 checks that the counters are recomputed rather than added to; offset 44 must
    // end up as 1.
    Add(list, kRecIdObjectHeader, Record(76, {{40, 3}, {44, 99}}));
    Add(list, 167, Record(28072, {{44, 3}}));
    Add(list, 201, Record(56, {{4, 8}, {28, 3}}));
    // This record and the next name node 8, not object 3, so they can be attributed to the object
    // only by way of the record 201 above.
    Add(list, 220, Record(360, {{32, 8}}));
    Add(list, 65, Record(104, {{0, 20}, {28, 8}}));
    Add(list, kRecIdGnssPosition, Record(712, {{20, 3}}));
    list.UpdateObjectCounters();
    const auto object = Rec(list, kRecIdObjectHeader);
    EXPECT_EQ(rb::ReadInt32(object, 44), 1);
    EXPECT_EQ(rb::ReadInt32(object, 48), 0);
    EXPECT_EQ(rb::ReadInt32(object, 56), 1);
    EXPECT_EQ(rb::ReadInt32(object, 68), 2);
    EXPECT_EQ(rb::ReadInt32(object, 72), 1);
}

TEST(HeaderUpgradeTest, EntryOperationsKeepTheCaches)
{
    CHdrList list;
    // The test never deletes the entry or its array, since both pass to the list with AppendEntry.
    auto* entry = new sHdrEntry;
    entry->RecId = kRecIdUtcToGps;
    entry->Size = 4;
    entry->pData = new std::uint8_t[4]();
    list.AppendEntry(entry);
    EXPECT_EQ(list.LeapSeconds, 0.0);
    Bytes leap(4, 0);
    rb::WriteFloat(leap, 0, 37.0f);
    // LeapSeconds is cached from this record, so replacing the bytes through SetEntryData must
    // refresh it; 37 is exact as float and as double, which allows an exact comparison.
    list.SetEntryData(kRecIdUtcToGps, entry->pData, leap.data(), 4);
    EXPECT_EQ(list.LeapSeconds, 37.0);
    list.RemoveEntryAt(list.GetHeadPosition(), entry);
    EXPECT_TRUE(list.IsEmpty());
}

class HeaderUpgradeFileTest : public projdb_test::TempFolderTest
{
};

TEST_F(HeaderUpgradeFileTest, GnssPositionsWithEventsAreRefusedUnderUpgradeOne)
{
    using projdb_test::AppendInt32;
    std::string record;
    // The record is laid out by hand: the size 72, one zero byte, the id 73, 72 bytes of data and
    // a closing int32.
    AppendInt32(record, 72);
    record.push_back('\0');
    AppendInt32(record, 73);
    record += std::string(72, '\0');
    AppendInt32(record, 0);
    const std::string bytes = projdb_test::BlockFileBytes(2, {{33, record}, {7, std::string(56, '\0')}});
    for (const int upgrade : {1, 2}) {
        SCOPED_TRACE(upgrade);
        CFile file;
        OpenWith(file, bytes);
        CHdrList list;
        // Upgrade 1 makes Load fail and leaves record 73 under its old id, while upgrade 2 loads
        // the same bytes and converts it.
        EXPECT_EQ(list.Load(file, 1, upgrade), upgrade == 2);
        EXPECT_EQ(list.HasRecords(73), upgrade == 1);
    }
}

TEST_F(HeaderUpgradeFileTest, OldFileLoadsUpgradesAndSavesInCurrentSizes)
{
    // One record of every old id the pass converts, at its stored size.
    const int oldIds[] = {1,   25,  26,  27,  28,  14,  160, 179, 184, 198, 203, 125, 29,  182, 162, 163,
                          35,  36,  63,  142, 180, 64,  76,  37,  38,  128, 73,  164, 181, 199, 34,  183,
                          190, 40,  196, 218, 41,  154, 144, 191, 170, 192, 157, 177, 257};
    CHdrList old;
    for (const int id : oldIds) {
        SCOPED_TRACE(id);
        // The size is cast to an unsigned type on the next line, so an id without a positive size
        // has to stop the test first.
        ASSERT_GT(GetRecordSize(id), 0);
        Add(old, id, Record(static_cast<std::size_t>(GetRecordSize(id)), {{0, 1}, {4, 2}}));
    }
    CFile file;
    Create(file);
    const std::int32_t count = 1;
    // Save does not write this leading int32, so the test puts it in front of the records before
    // both saves.
    file.Write(&count, 4);
    old.Save(file, 0);
    file.SeekToBegin();
    CHdrList upgraded;
    ASSERT_TRUE(upgraded.Load(file, 1, 2));
    for (const int id : oldIds)
        EXPECT_FALSE(upgraded.HasRecords(id)) << id;
    POSITION position = nullptr;
    // Beyond the old ids being gone, each remaining record must have exactly the size the
    // catalogue gives for its id.
    for (const sHdrEntry* e = upgraded.GetFirstEntry(position); e != nullptr; e = upgraded.GetNextEntry(position))
        EXPECT_EQ(e->Size, GetRecordSize(e->RecId)) << e->RecId;

    // The file is emptied first, so that bytes of the earlier save cannot trail behind the new
    // content.
    file.SetLength(0);
    file.SeekToBegin();
    file.Write(&count, 4);
    upgraded.Save(file, 1);
    file.SeekToBegin();
    CHdrList again;
    // Loading with upgrade 0 shows that the saved records can be read as they stand, and the equal
    // count shows that none was lost.
    EXPECT_TRUE(again.Load(file, 1, 0));
    EXPECT_EQ(again.GetCount(), upgraded.GetCount());
}

} // namespace header_upgrade_test
