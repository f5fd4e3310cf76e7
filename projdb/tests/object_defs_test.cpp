/*
 * Checks the object definition list by building records as raw bytes, giving copies to a list,
 * running an operation and reading fields back by offset. The file tests wrap records in a block
 * or write a settings stream, rewind a file they have just written, and then compare both the
 * return value and the records that were kept. Expected results are mostly vectors in list order,
 * so they show which object got which value. Object, node and observation lists are held in Owned,
 * while a CHdrList filled by a test is emptied with DeleteAll before that test ends.
 */
#include "projdb/object_defs.h"

#include "projdb/computation/adj_def_list.h"
#include "projdb/definition_upkeep.h"
#include "projdb/header_list.h"
#include "projdb/node_defs.h"
#include "projdb/observation_defs.h"
#include "projdb/tests/block_file_test_support.h"
#include "projdb/tests/definition_test_support.h"

#include <gtest/gtest.h>

#include <climits>

namespace object_defs_test {

using projdb_test::IdsOf;
using projdb_test::ObjRecord;
using projdb_test::Owned;
namespace rb = Vyk::RecordBytes;
namespace L = ObjDefLayout;

// The size is passed explicitly because records contain many zero bytes. Built from the pointer
// alone, the string would end at the first of them.
std::string AsText(const std::vector<std::uint8_t>& record)
{
    return std::string(reinterpret_cast<const char*>(record.data()), record.size());
}

// The id must be in the list, since the result of the lookup goes on to Bytes without a check for
// null.
int NumberOf(const CObjDefList& list, int id)
{
    return rb::ReadInt32(list.Bytes(list.FindObjectById(id)), L::kNumber);
}

// Values come in list order and are not sorted, so {1, 0, 2} for the ids 5, 1 and 7 means that id
// 1 has number 0.
std::vector<int> Numbers(const CObjDefList& list)
{
    return IdsOf(list, L::kNumber);
}

class ObjectFile : public projdb_test::TempFolderTest
{
protected:
    // Puts the records into a single block and passes the loader's result through: 1 for a
    // complete load, 0 when it ended early, in which case the list keeps the records read before
    // that point. The headers flag tells whether records start with their own size and version or
    // are bare version 0 records.
    int Load(Owned<CObjDefList>& list, const std::string& records, bool headers)
    {
        std::string bytes;
        projdb_test::AppendBlock(bytes, L::kBlock, records);
        CFile file;
        OpenWith(file, bytes);
        return list.LoadRecords(file, headers);
    }
};

TEST_F(ObjectFile, Version3RecordLoadsAsVersion5)
{
    // Starting from zeros, a field that the conversion takes from a wrong offset reads as 0 and
    // fails its check below.
    std::vector<std::uint8_t> old(L::kSizeV3, 0);
    rb::WriteInt32(old, 0, static_cast<std::int32_t>(L::kSizeV3));
    old[4] = 3;
    // Two neighbouring bytes get different values, so that swapping them or copying one twice is
    // noticed.
    old[6] = 0xA6;
    old[7] = 0xA7;
    rb::WriteInt32(old, 8, 44);
    rb::WriteText(old, 12, 36, "Tug");
    rb::WriteInt32(old, 28056, 1000005); // List1[0]
    rb::WriteInt32(old, 29288, 3);       // Number
    rb::WriteInt32(old, 29348, 10);      // Type
    // A single byte in this layout. The converted record holds it as an int32 at 324, so the other
    // three bytes there have to be 0 for the value to read as 2.
    old[29364] = 2;
    Owned<CObjDefList> list;
    ASSERT_EQ(Load(list, AsText(old), true), 1);
    ASSERT_EQ(list.GetCount(), 1);
    const auto record = list.Bytes(list.GetRecordAt(0));
    // The stored size and version are rewritten to describe the converted record and no longer
    // match what the file held.
    EXPECT_EQ(rb::ReadInt32(record, L::kRecordSize), 384);
    EXPECT_EQ(record[L::kVersion], 5);
    EXPECT_EQ(record[6], 0xA6);
    EXPECT_EQ(record[7], 0xA7);
    EXPECT_EQ(rb::ReadInt32(record, L::kId), 44);
    EXPECT_EQ(rb::ReadText(record, L::kName, L::kNameWidth), "Tug");
    EXPECT_EQ(rb::ReadInt32(record, L::kList1), 1000005);
    EXPECT_EQ(rb::ReadInt32(record, L::kNumber), 3);
    EXPECT_EQ(rb::ReadInt32(record, L::kType), 10);
    EXPECT_EQ(rb::ReadInt32(record, 324), 2);
    EXPECT_FLOAT_EQ(rb::ReadFloat(record, 320), 0.0f); // taken from the old record
}

TEST_F(ObjectFile, WrongSizeForItsVersionIsReadAsVersion2)
{
    std::vector<std::uint8_t> old(L::kSizeV2, 0);
    // The header claims 384 bytes and version 4, a pair the loader does not accept, although a
    // whole version 2 record follows. Trusting the claimed size would make it look for the next
    // header in the middle of this record.
    rb::WriteInt32(old, 0, 384);
    old[4] = 4;
    rb::WriteInt32(old, 8, 9);
    rb::WriteInt32(old, 29288, 2);
    Owned<CObjDefList> list;
    ASSERT_EQ(Load(list, AsText(old), true), 1);
    ASSERT_EQ(list.GetCount(), 1);
    // Number was written at 29288, far beyond byte 384, so finding 2 here proves that the old
    // offsets were used.
    EXPECT_EQ(NumberOf(list, 9), 2);
    // Read as 384 bytes it would have left 28912 bytes to the next record.
}

TEST_F(ObjectFile, TypeFollowsTheIdWhenZero)
{
    Owned<CObjDefList> source;
    // Type 0 leaves the choice to the id: after the reload 250 has type 1, -2 has type 101, and 7
    // still has type 0.
    source.AppendCopy(ObjRecord(250, 0).data());
    source.AppendCopy(ObjRecord(-2, 0).data());
    source.AppendCopy(ObjRecord(7, 0).data());
    CFile file;
    Create(file);
    source.Save(file);
    // Save leaves the file position behind the written block, so loading has to start again from
    // the beginning.
    file.SeekToBegin();
    Owned<CObjDefList> list;
    ASSERT_EQ(list.LoadRecords(file, true), 1);
    EXPECT_EQ(IdsOf(list, L::kType), (std::vector<int>{1, 101, 0}));
}

TEST_F(ObjectFile, UnknownSubVersionAndShortRecordEndTheLoad)
{
    // A good record comes first, so the test can tell a load that stops at the bad record from one
    // that throws everything away: the result is 0, yet id 2 stays in the list.
    auto current = ObjRecord(1, 0);
    current[L::kSubVersion] = 1;
    Owned<CObjDefList> list;
    EXPECT_EQ(Load(list, AsText(ObjRecord(2, 0)) + AsText(current), true), 0);
    EXPECT_EQ(IdsOf(list, L::kId), (std::vector<int>{2}));

    Owned<CObjDefList> cut;
    // The second record is cut after 100 bytes. The partial record is dropped and the complete one
    // before it is kept.
    EXPECT_EQ(Load(cut, AsText(ObjRecord(2, 0)) + AsText(ObjRecord(3, 0)).substr(0, 100), true), 0);
    EXPECT_EQ(IdsOf(cut, L::kId), (std::vector<int>{2}));

    // Without record headers every record is a 28060-byte version 0.
    std::vector<std::uint8_t> version0(L::kSizeV0, 0);
    // This layout has no size or version in front, so the id sits at offset 0 instead of 8.
    rb::WriteInt32(version0, 0, 12);
    rb::WriteInt32(version0, 28056, 1000001);
    Owned<CObjDefList> plain;
    ASSERT_EQ(Load(plain, AsText(version0), false), 1);
    const auto record = plain.Bytes(plain.GetRecordAt(0));
    EXPECT_EQ(rb::ReadInt32(record, L::kId), 12);
    EXPECT_EQ(rb::ReadInt32(record, L::kList2), 1000001);
    // The old record has no value for the third list. It is derived from the second by adding 2,
    // here 1000001 + 2.
    EXPECT_EQ(rb::ReadInt32(record, L::kList3), 1000003);
}

TEST(ObjectNumbers, CheckNumbersRenumbersOnlyWhenNeeded)
{
    // Ids 5 and 1 share number 0, so the whole list is renumbered: id 1 gets 0, id 5 gets 1 and id
    // 7 moves from 1 to 2.
    Owned<CObjDefList> twice;
    twice.AppendCopy(ObjRecord(5, 1, 0).data());
    twice.AppendCopy(ObjRecord(1, 0, 0).data());
    twice.AppendCopy(ObjRecord(7, 2, 1).data());
    twice.CheckNumbers();
    EXPECT_EQ(Numbers(twice), (std::vector<int>{1, 0, 2}));

    // With three objects the numbers run from 0 to 2, so the 5 of id 1 is out of range and becomes
    // -1. The other two are valid and distinct, and they keep 0 and 1 even though 0 does not
    // belong to id 1.
    Owned<CObjDefList> outOfRange;
    outOfRange.AppendCopy(ObjRecord(5, 1, 0).data());
    outOfRange.AppendCopy(ObjRecord(1, 0, 5).data());
    outOfRange.AppendCopy(ObjRecord(7, 2, 1).data());
    outOfRange.CheckNumbers();
    EXPECT_EQ(Numbers(outOfRange), (std::vector<int>{0, -1, 1}));

    // A lone object is a case of its own: its out-of-range 4 becomes 0 and not -1.
    Owned<CObjDefList> single;
    single.AppendCopy(ObjRecord(5, 1, 4).data());
    single.CheckNumbers();
    EXPECT_EQ(Numbers(single), (std::vector<int>{0}));
}

TEST(ObjectNumbers, MinMaxAndLookupByNumber)
{
    Owned<CObjDefList> list;
    // An empty list has no maximum. INT_MIN is the result, which callers have to tell apart from
    // the -1 of an object without a number.
    EXPECT_EQ(list.GetMaxNumber(), INT_MIN);
    list.AppendCopy(ObjRecord(1, 0, -1).data());
    list.AppendCopy(ObjRecord(2, 0, -1).data());
    EXPECT_EQ(list.GetMinNumber(), -1);
    // Once one object has a real number, the -1 of the other no longer counts, so minimum and
    // maximum are both 3. The minimum is -1 only while no object has a number.
    rb::WriteInt32(list.Bytes(list.FindObjectById(1)), L::kNumber, 3);
    EXPECT_EQ(list.GetMinNumber(), 3);
    EXPECT_EQ(list.GetMaxNumber(), 3);
    EXPECT_EQ(list.FindByNumber(3), list.FindObjectById(1));
    // Object 2 still holds -1, but that value means no number and therefore finds nothing.
    EXPECT_EQ(list.FindByNumber(-1), nullptr);
}

TEST(ObjectLookups, MainVesselPrefersId1)
{
    // Id 1 wins although it comes last and has type 0, while id 7 has the vessel type 10. The
    // lists below remove one candidate at a time: without id 1 the type decides, and without a
    // type 10 object the remaining one is returned.
    Owned<CObjDefList> list;
    list.AppendCopy(ObjRecord(3, 1).data());
    list.AppendCopy(ObjRecord(7, 10).data());
    list.AppendCopy(ObjRecord(1, 0).data());
    EXPECT_EQ(list.GetMainVessel(), list.FindObjectById(1));

    Owned<CObjDefList> noId1;
    noId1.AppendCopy(ObjRecord(3, 1).data());
    noId1.AppendCopy(ObjRecord(7, 10).data());
    EXPECT_EQ(noId1.GetMainVessel(), noId1.FindObjectById(7));

    Owned<CObjDefList> noVessel;
    noVessel.AppendCopy(ObjRecord(3, 1).data());
    EXPECT_EQ(noVessel.GetMainVessel(), noVessel.FindObjectById(3));
    Owned<CObjDefList> empty;
    EXPECT_EQ(empty.GetMainVessel(), nullptr);
}

TEST(ObjectSort, SortByObjectsNeedsTwoObjects)
{
    Owned<CObjDefList> objects;
    objects.AppendCopy(ObjRecord(1, 0).data());
    Owned<CNodeDefList> nodes;
    nodes.AppendCopy(projdb_test::NodeRecord(1, 1, 3, 1, 2.0).data());
    nodes.AppendCopy(projdb_test::NodeRecord(2, 2, 3, 1, 1.0).data());
    // With fewer than two objects there is nothing to group by. The call returns 0 and leaves node
    // 1 before node 2 despite their values 2.0 and 1.0.
    EXPECT_EQ(nodes.SortByObjects(&objects, 0, true), 0);
    EXPECT_EQ(IdsOf(nodes, NodeDefLayout::kId), (std::vector<int>{1, 2}));

    objects.AppendCopy(ObjRecord(2, 1).data());
    nodes.AppendCopy(projdb_test::NodeRecord(3, 3, 3, 2, 0.0).data());
    nodes.AppendCopy(projdb_test::NodeRecord(4, 4, 2, 0, 0.0).data());
    nodes.AppendCopy(projdb_test::NodeRecord(5, 5, 3, 9, 0.0).data()); // object not listed
    EXPECT_EQ(nodes.SortByObjects(&objects, 0, true), 1);
    // Nodes follow the order of the objects. Within object 1, node 2 with 1.0 comes before node 1
    // with 2.0; then comes node 3 of object 2, and node 4, which belongs to no object, is last.
    // Node 5 names object 9 and is removed from the list, so sorting can shorten it.
    EXPECT_EQ(IdsOf(nodes, NodeDefLayout::kId), (std::vector<int>{2, 1, 3, 4}));
}

TEST(ObjectUpkeep, UpdateFromHeaderTakesTypeAndVesselValues)
{
    Owned<CObjDefList> list;
    auto vessel = ObjRecord(1, 0);
    rb::WriteInt32(vessel, 256, -1);
    rb::WriteInt32(vessel, 212, 0);
    // The second entry, 12, is neither in the 1000000 nor in the 2000000 range. It is passed over
    // when the third list is derived, so 1000007 and 2000001 become 1000009 and 2000003 in
    // adjacent places.
    rb::WriteInt32(vessel, L::kList2, 1000007);
    rb::WriteInt32(vessel, L::kList2 + 4, 12);
    rb::WriteInt32(vessel, L::kList2 + 8, 2000001);
    rb::WriteFloat(vessel, 328, 0.0f);
    list.AppendCopy(vessel.data());
    list.AppendCopy(ObjRecord(300, 0).data());
    CHdrList header;
    // Both header records begin with 1, the id of the vessel. Object 300 matches neither, so its
    // type comes from its id and its fields at 256 and 212 remain -1.
    std::uint8_t reference[16] = {};
    rb::WriteInt32(rb::Bytes{reference}, 0, 1);
    rb::WriteInt32(rb::Bytes{reference}, 4, 10);
    rb::WriteFloat(rb::Bytes{reference}, 12, 4.5f);
    header.AddRecord(197, sizeof reference, reference, -1);
    std::uint8_t squat[32] = {};
    rb::WriteInt32(rb::Bytes{squat}, 0, 1);
    rb::WriteInt32(rb::Bytes{squat}, 28, 77);
    header.AddRecord(213, sizeof squat, squat, -1);
    list.UpdateFromHeader(header);
    header.DeleteAll();

    const auto updated = list.Bytes(list.FindObjectById(1));
    EXPECT_EQ(rb::ReadInt32(updated, L::kType), 10);
    EXPECT_EQ(rb::ReadInt32(updated, 256), 0);
    EXPECT_DOUBLE_EQ(rb::ReadDouble(updated, 232), 4.5);
    EXPECT_EQ(rb::ReadInt32(updated, 212), 77);
    EXPECT_EQ(rb::ReadInt32(updated, L::kList3), 1000009);
    EXPECT_EQ(rb::ReadInt32(updated, L::kList3 + 4), 2000003);
    // An environment value of 0 counts as not set and is replaced by 1000.
    EXPECT_FLOAT_EQ(rb::ReadFloat(updated, 328), 1000.0f);
    const auto gun = list.Bytes(list.FindObjectById(300));
    EXPECT_EQ(rb::ReadInt32(gun, L::kType), 2);
    EXPECT_EQ(rb::ReadInt32(gun, 256), -1);
    EXPECT_EQ(rb::ReadInt32(gun, 212), -1);
}

TEST(ObjectUpkeep, PropagationFromTheFirstThatDiffers)
{
    // A height list of -1 marks an object without a setting, which makes it a receiver and not a
    // source in the propagation.
    auto unset = [](int id) {
        auto object = ObjRecord(id, 0);
        rb::WriteInt32(object, L::kHeightList, -1);
        return object;
    };
    Owned<CObjDefList> list;
    list.AppendCopy(unset(1).data());
    auto second = ObjRecord(2, 0);
    rb::WriteInt32(second, L::kHeightList, 5);
    rb::WriteFloat(second, 328, 1025.0f);
    list.AppendCopy(second.data());
    list.AppendCopy(unset(3).data());
    EXPECT_EQ(list.PropagateHeightList(nullptr), 1);
    EXPECT_EQ(list.PropagateEnvironment(nullptr), 1);
    // The value spreads in both directions from object 2, to the object before it as well as to
    // the one after it.
    EXPECT_EQ(IdsOf(list, L::kHeightList), (std::vector<int>{5, 5, 5}));
    EXPECT_FLOAT_EQ(rb::ReadFloat(list.Bytes(list.FindObjectById(3)), 328), 1025.0f);

    Owned<CObjDefList> plain;
    plain.AppendCopy(ObjRecord(1, 0).data());
    // With nothing but default values there is no source to copy from, so the result is 0, the
    // same as for an empty list.
    EXPECT_EQ(plain.PropagateEnvironment(nullptr), 0);
    Owned<CObjDefList> empty;
    EXPECT_EQ(empty.PropagateHeightList(nullptr), 0);
}

TEST(ObjectQueries, LinkedObjectsAndPipeBundles)
{
    Owned<CObjDefList> source;
    source.AppendCopy(ObjRecord(1, 0).data());
    source.AppendCopy(ObjRecord(2, 13).data());
    source.AppendCopy(ObjRecord(3, 1).data());
    Owned<CNodeDefList> nodes;
    nodes.AppendCopy(projdb_test::NodeRecord(11, 1, 3, 1).data());
    nodes.AppendCopy(projdb_test::NodeRecord(12, 2, 3, 2).data());
    nodes.AppendCopy(projdb_test::NodeRecord(13, 3, 3, 3).data());
    CHdrList header;
    std::uint8_t link[112] = {};
    // The link joins 2 and 3. Object 2 is the pipe bundle by its type 13, and object 3 is copied
    // along with it through this link; object 1 has no link and is left out.
    rb::WriteInt32(rb::Bytes{link}, 0, 2);
    rb::WriteInt32(rb::Bytes{link}, 4, 3);
    header.AddRecord(230, sizeof link, link, -1);

    Owned<CObjDefList> bundles;
    EXPECT_TRUE(bundles.CopyPipeBundles(&source, &nodes, header, false));
    EXPECT_EQ(IdsOf(bundles, L::kId), (std::vector<int>{2, 3}));
    EXPECT_EQ(source.CountLinkedObjects(3, &nodes, header), 1);
    EXPECT_EQ(source.CountLinkedObjects(1, &nodes, header), 0);
    EXPECT_EQ(source.FindPipeBundle(), source.FindObjectById(2));

    Owned<CObsDefList> observations;
    // The observation runs from node 13 to node 11, that is from object 3 to object 1. Object 3 is
    // therefore the one observing object 1, and also the object found for system 1.
    observations.AppendCopy(projdb_test::ObsRecord(1, 1, 1, 13, 11).data());
    Owned<CObjDefList> observing;
    EXPECT_TRUE(observing.CopyObservingObjects(1, &source, &nodes, &observations, false));
    EXPECT_EQ(IdsOf(observing, L::kId), (std::vector<int>{3}));
    EXPECT_EQ(source.FindObjectOfNode(12, &nodes), source.FindObjectById(2));
    EXPECT_EQ(source.FindObjectOfSystem(1, &observations, &nodes), source.FindObjectById(3));
    header.DeleteAll();
}

class ObjectSettings : public projdb_test::TempFolderTest
{
};

TEST_F(ObjectSettings, Version5StreamKeepsTypeAnd232AndSkipsUnknownIds)
{
    Owned<CObjDefList> written;
    auto first = ObjRecord(1, 10, 4);
    rb::WriteDouble(first, 232, 7.5);
    rb::WriteDouble(first, 240, 2.5);
    rb::WriteInt32(first, L::kList1, 1000123);
    written.AppendCopy(first.data());
    written.AppendCopy(ObjRecord(99, 2, 6).data());
    CFile file;
    Create(file);
    EXPECT_EQ(written.WriteSettings(file), 1);
    // One version byte and a four-byte count come first, then 332 bytes for each entry: 669 bytes
    // in total.
    EXPECT_EQ(file.GetLength(), 5u + 2 * 332);
    file.SeekToBegin();

    Owned<CObjDefList> list;
    auto target = ObjRecord(1, 0, 0);
    rb::WriteDouble(target, 232, 1.0);
    list.AppendCopy(target.data());
    EXPECT_EQ(list.ReadSettings(file, nullptr, true), 1);
    // Id 99 is in the stream but not in this list. Its entry is read past and not appended, so
    // settings can change existing objects but add none.
    ASSERT_EQ(list.GetCount(), 1);
    const auto record = list.Bytes(list.GetRecordAt(0));
    // Type and the double at 232 belong to the receiving object and survive, although the stream
    // carries 10 and 7.5.
    EXPECT_EQ(rb::ReadInt32(record, L::kType), 0);
    EXPECT_DOUBLE_EQ(rb::ReadDouble(record, 232), 1.0);
    EXPECT_DOUBLE_EQ(rb::ReadDouble(record, 240), 2.5);
    EXPECT_EQ(rb::ReadInt32(record, L::kNumber), 4);
    EXPECT_EQ(rb::ReadInt32(record, L::kList1), 1000123);
}

// A stream that ends early stops at the first short read; a huge count
// reads no further than the bytes there are.
TEST_F(ObjectSettings, ShortStreamEndsWith0)
{
    Owned<CObjDefList> written;
    written.AppendCopy(ObjRecord(1, 0, 4).data());
    written.AppendCopy(ObjRecord(2, 0, 5).data());
    CFile file;
    Create(file);
    written.WriteSettings(file);
    // Leaves the five leading bytes, the whole first entry and 100 bytes of the second.
    file.SetLength(5 + 332 + 100);
    // The count follows the version byte, so it is overwritten from offset 1.
    file.Seek(1, CFile::begin);
    file.Write("\xFF\xFF\xFF\x7F", 4); // a count of two billion
    file.SeekToBegin();

    Owned<CObjDefList> list;
    list.AppendCopy(ObjRecord(1, 0, 0).data());
    list.AppendCopy(ObjRecord(2, 0, 0).data());
    EXPECT_EQ(list.ReadSettings(file, nullptr, true), 0);
    // Object 1 has its new number 4. The cut entry is not applied in part, so object 2 keeps 0.
    EXPECT_EQ(Numbers(list), (std::vector<int>{4, 0}));
}

TEST_F(ObjectSettings, OlderStreamsCarryHeightSettings)
{
    // Version 2: id, three lists, a 1076-byte height record, 212 to 220,
    // 12 skipped bytes, the double at 240, Number and 252.
    std::string stream;
    stream.push_back(2);
    projdb_test::AppendInt32(stream, 1);
    projdb_test::AppendInt32(stream, 1);
    stream += std::string(120, '\0');
    // A filler other than zero exposes a wrong length: an int32 read from inside it would be
    // 16843009 and not the 6 or 8 expected below. The whole entry takes 1240 bytes.
    stream += std::string(1076, '\x01');
    stream += std::string(12, '\0');
    stream += std::string(12, '\0');
    stream += std::string(8, '\0');
    projdb_test::AppendInt32(stream, 6);
    projdb_test::AppendInt32(stream, 8);
    CFile file;
    OpenWith(file, stream);
    Owned<CObjDefList> list;
    auto target = ObjRecord(1, 0, 0);
    // A value other than 0 is preset so that the reset by ReadSettings can be seen.
    rb::WriteInt32(target, L::kHeightList, 33);
    list.AppendCopy(target.data());
    EXPECT_EQ(list.ReadSettings(file, nullptr, true), 1);
    const auto record = list.Bytes(list.GetRecordAt(0));
    EXPECT_EQ(rb::ReadInt32(record, L::kNumber), 6);
    EXPECT_EQ(rb::ReadInt32(record, 252), 8);
    EXPECT_EQ(rb::ReadInt32(record, L::kHeightList), 0); // no converter: no strategy
}

// Version 4: the height record's last three int32s follow the entry's
// environment; the converter turns the height settings into a strategy.
TEST_F(ObjectSettings, OlderHeightSettingsBecomeATideStrategy)
{
    std::string stream;
    stream.push_back(4);
    projdb_test::AppendInt32(stream, 1);
    projdb_test::AppendInt32(stream, 1);  // id
    stream += std::string(120, '\0');     // three lists
    projdb_test::AppendInt32(stream, -1); // kind: disabled
    stream += std::string(1072, '\0');
    stream += std::string(12 + 12 + 8, '\0'); // 212 to 220, skipped, 240
    projdb_test::AppendInt32(stream, 2);      // Number
    stream += std::string(16, '\0');          // 252 to 264
    stream += std::string(40 + 8 + 8, '\0');  // 268, skipped, 316 and 320
    stream.push_back(3);                      // one byte of 324
    // The remaining 63 bytes bring the entry to 1372. With fewer, the last read would fall short
    // and the result would be 0.
    stream += std::string(4 + 20 + 12 + 3 + 24, '\0');
    CFile file;
    OpenWith(file, stream);

    Owned<CObjDefList> list;
    list.AppendCopy(ObjRecord(1, 0, 0).data());
    Owned<CNodeDefList> nodes;
    Owned<CObsDefList> observations;
    TideStrategyContainer strategies;
    TideSourceContainer sources;
    const CAdjDefList computations; // an empty list: the type's default time-out
    // The converter is given the addresses of these five locals, so they are declared before it
    // and outlive it.
    CHeightDefConverter converter(&nodes, &observations, &computations, &strategies, &sources);
    EXPECT_EQ(list.ReadSettings(file, &converter, true), 1);
    // Ending exactly at the end of the file shows that the lengths of all parts, skipped ones
    // included, add up.
    EXPECT_EQ(file.GetPosition(), file.GetLength());
    const auto record = list.Bytes(list.GetRecordAt(0));
    EXPECT_EQ(rb::ReadInt32(record, L::kNumber), 2);
    EXPECT_EQ(rb::ReadInt32(record, 324), 3);
    const int strategy = rb::ReadInt32(record, L::kHeightList);
    // Even disabled height settings give a strategy. Its id is positive, unlike the 0 stored when
    // there is no converter.
    EXPECT_GT(strategy, 0);
}

} // namespace object_defs_test
