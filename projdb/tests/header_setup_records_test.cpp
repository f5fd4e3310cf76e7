/*
 * Checks the CHdrList lookups that tie systems, nodes, objects and driver settings to their header
 * records, along with searches over copied records in a CHdrSubList. The tests fill a list with
 * zeroed records that have a few fields set, then compare the pointer, event data or value a
 * lookup returns. Two numberings meet here: records in a list count from 1 within their id, copies
 * in a sub-list from 0. Some lookups also write, either into output arguments or into the stored
 * record itself, and the starting values are chosen to make that visible.
 */
#include "projdb/header_list.h"
#include "projdb/header_setup_records.h"

#include "projdb/record_bytes.h"
#include "projdb/record_catalogue.h"
#include "projdb/tests/definition_test_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

namespace header_setup_records_test {

namespace rb = Vyk::RecordBytes;
using Bytes = std::vector<std::uint8_t>;

// A record of `size` zero bytes with int32 fields {offset, value}.
Bytes Record(std::size_t size, std::initializer_list<std::pair<int, std::int32_t>> fields)
{
    Bytes bytes(size, 0);
    for (const auto& [offset, value] : fields)
        rb::WriteInt32(bytes, offset, value);
    return bytes;
}

// The returned pointer is to the bytes held by the list, not to the argument, which is often a
// temporary. It can therefore be compared with the result of a lookup and read after the call.
std::uint8_t* Add(CHdrList& list, int recId, const Bytes& bytes, int eventOffset = -1)
{
    return list.AddRecord(recId, static_cast<int>(bytes.size()), bytes.data(), eventOffset);
}

// A system definition of a type with Key1 to Key3.
Bytes System(int id, int type, int key1 = 0, int key2 = 0, int key3 = 0)
{
    return Record(776, {{28, type}, {64, id}, {68, key1}, {72, key2}, {76, key3}});
}

TEST(HeaderSetupRecordsTest, NodeIdsCountModuloTenThousand)
{
    CHdrList list;
    Add(list, 201, Record(56, {{4, 22}}));
    std::uint8_t* node = Add(list, 201, Record(56, {{4, 23}}));
    // 10023 modulo 10000 is 23, the number stored at offset 4, so both spellings reach the same
    // record.
    EXPECT_EQ(list.FindNodeById(10023), node);
    EXPECT_EQ(list.FindNodeById(23), node);
    EXPECT_EQ(list.FindNodeById(24), nullptr);
}

TEST(HeaderSetupRecordsTest, PositionRecordReportsItsEventRecordBySelector)
{
    const Bytes position = System(9, 12, 1, 2, 3);
    EXPECT_EQ(CHdrList{}.FindPositionRecord(System(9, 2, 1, 2, 3).data(), nullptr, nullptr, nullptr), 0);
    struct Case
    {
        int selector, eventId;
    };
    // The sign of the int32 at offset 0 picks the event record: one case lies below zero, one at
    // zero and one above.
    for (const Case c : {Case{-3, 98}, Case{0, 165}, Case{5, 259}}) {
        SCOPED_TRACE(c.selector);
        CHdrList list;
        std::uint8_t* record = Add(list, 258, Record(712, {{0, c.selector}, {8, 1}, {12, 2}, {16, 3}}), 40);
        // Type 2 is not a position system, whatever its keys.
        EXPECT_EQ(list.FindPositionRecord(System(9, 2, 1, 2, 3).data(), nullptr, nullptr, nullptr), 0);
        std::uint8_t* found = nullptr;
        // Neither output is expected to be -7, so a lookup that left one unset would fail the
        // checks.
        int eventOffset = -7, eventId = -7;
        EXPECT_EQ(list.FindPositionRecord(position.data(), &found, &eventOffset, &eventId), 258);
        EXPECT_EQ(found, record);
        EXPECT_EQ(eventOffset, 40);
        EXPECT_EQ(eventId, c.eventId);
        // The lookup also changes the record it finds: offset 4 was added as 0 and now holds the
        // system's id, 9.
        EXPECT_EQ(rb::ReadInt32({record, 712}, 4), 9);
    }
}

TEST(HeaderSetupRecordsTest, UsblRecordTakesTheFirstOfEitherId)
{
    const Bytes usbl = System(4, 2, 7, 8);
    CHdrList list;
    // Record 128 keeps the two keys at 0 and 4, record 260 at 4 and 8. Both match the system here,
    // so their order in the list decides.
    std::uint8_t* old = Add(list, 128, Record(36, {{0, 7}, {4, 8}}), 12);
    Add(list, 260, Record(72, {{0, 1}, {4, 7}, {8, 8}}), 20);
    // A non-null starting value shows that the lookup resets the output for the id it did not
    // find; the pointer is never dereferenced.
    std::uint8_t* r260 = reinterpret_cast<std::uint8_t*>(1);
    std::uint8_t* r128 = nullptr;
    int eventOffset = 0, eventId = 0;
    EXPECT_EQ(list.FindUsblRecord(usbl.data(), &r260, &r128, &eventOffset, &eventId), 128);
    EXPECT_EQ(r260, nullptr);
    EXPECT_EQ(r128, old);
    EXPECT_EQ(eventOffset, 12);
    EXPECT_EQ(eventId, 86);

    // With the older layout out of the list the same system resolves to record 260, and the event
    // id changes from 86 to 261 with it.
    list.RemoveRecord(128, 1);
    EXPECT_EQ(list.FindUsblRecord(usbl.data(), &r260, &r128, &eventOffset, &eventId), 260);
    EXPECT_EQ(eventId, 261);
    EXPECT_EQ(eventOffset, 20);
}

TEST(HeaderSetupRecordsTest, SonarValueIsDecidedByTheFirstRecordOfTheSystem)
{
    CHdrList list;
    // This record belongs to system 6 but has 0 at offset 76, so it yields no value. The search
    // still stops at it, and the caller's 42 comes back although records 221 and 173 further on
    // hold 7 and 9.
    Bytes multibeam = Record(360, {{4, 6}, {76, 0}});
    rb::WriteFloat(multibeam, 80, 3.5f);
    Add(list, 220, multibeam);
    Bytes transducer = Record(336, {{4, 6}, {68, 1}});
    rb::WriteDouble(transducer, 72, 7.0);
    Add(list, 221, transducer);
    Bytes sidescan = Record(64, {{0, 6}, {8, 1}});
    rb::WriteFloat(sidescan, 12, 9.0f);
    Add(list, 173, sidescan);
    EXPECT_FLOAT_EQ(list.GetSonarValue(6, 42.0f), 42.0f);
    // Another system: the RecId 221 record decides.
    rb::WriteInt32({list.GetRecord(220, 1), 360}, 4, 99);
    EXPECT_FLOAT_EQ(list.GetSonarValue(6, 42.0f), 7.0f);
    // System 99 now owns the record with the zero flag, and system 5 owns none; both cases fall
    // back to the default.
    EXPECT_FLOAT_EQ(list.GetSonarValue(99, 42.0f), 42.0f);
    EXPECT_FLOAT_EQ(list.GetSonarValue(5, 42.0f), 42.0f);
}

TEST(HeaderSetupRecordsTest, SummaryIsCreatedAndCounts)
{
    CHdrList list;
    Add(list, kRecIdObjectHeader, Record(76, {{40, 3}}));
    Add(list, kRecIdObjectHeader, Record(76, {{40, 12}}));
    Add(list, 201, Record(56, {{4, 1}, {28, 12}}));
    Add(list, 201, Record(56, {{4, 2}, {28, 5}}));
    Add(list, kRecIdFixedNode, Record(688, {}));
    Add(list, kRecIdDatumEllipsoid, Record(120, {}));
    // No record 24 exists yet, so this call has to create it. The later call must update that one
    // in place, which the final count of 1 checks.
    list.UpdateSummary();
    ASSERT_EQ(list.CountRecords(24), 1);
    const rb::ConstBytes s{list.GetRecord(24, 1), 28};
    EXPECT_EQ(rb::ReadInt32(s, 0), 1);
    EXPECT_EQ(rb::ReadInt32(s, 4), 1);
    EXPECT_EQ(rb::ReadInt32(s, 8), 2);
    EXPECT_EQ(rb::ReadInt32(s, 12), 1);
    EXPECT_EQ(rb::ReadInt32(s, 16), 1);
    EXPECT_EQ(rb::ReadInt32(s, 20), 0);
    // An existing summary keeps its byte 16.
    rb::WriteInt32({list.GetRecord(24, 1), 28}, 16, 0);
    list.UpdateSummary();
    EXPECT_EQ(rb::ReadInt32({list.GetRecord(24, 1), 28}, 16), 0);
    EXPECT_EQ(list.CountRecords(24), 1);
}

TEST(HeaderSetupRecordsTest, MetaDataVersionReadsTheFirstTwoPartsOrGivesZero)
{
    struct Case
    {
        const char* text;
        double version;
    };
    // The first two parts are read together as one decimal number, so 7.10 becomes 7.1 and equals
    // what 7.1 would give. A lone part, text that is no number, an overflowing number and an empty
    // field give 0.
    const Case cases[] = {{"7.10.1234", 7.1}, {"7", 0.0}, {"abc.1", 0.0}, {"1e999.5", 0.0}, {"3.25", 3.25}, {"", 0.0}};
    // Another locale's decimal comma does not change the reading.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // The locale is shared by the whole process, and the string setlocale returns may be
    // overwritten by a later call, so the old name is held in a std::string and restored after the
    // loop. The loop uses EXPECT checks, which let a failing case still reach the restore.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CHdrList list;
        Bytes meta(1280, 0);
        rb::WriteText(meta, 608, 64, c.text);
        Add(list, 233, meta);
        EXPECT_DOUBLE_EQ(list.GetMetaDataVersion(), c.version);
    }
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_DOUBLE_EQ(CHdrList{}.GetMetaDataVersion(), 0.0);
}

TEST(HeaderSetupRecordsTest, NodeLinksHonourTheModeBits)
{
    CHdrList list;
    EXPECT_FALSE(list.IsNodeLinked(5, 2, nullptr));
    Add(list, 230, Record(8, {{0, 5}, {4, 9}}));
    // Mode bit 1 looks for the node at offset 0 and bit 2 at offset 4. The record {5, 9} therefore
    // links node 5 under mode 1 but not under mode 2 until {3, 5} is added.
    EXPECT_FALSE(list.IsNodeLinked(5, 2, nullptr));
    EXPECT_TRUE(list.IsNodeLinked(5, 1, nullptr));
    Add(list, 230, Record(8, {{0, 3}, {4, 5}}));
    EXPECT_TRUE(list.IsNodeLinked(5, 2, nullptr));
    EXPECT_TRUE(list.IsNodeLinked(10005, 2, nullptr));
    // The partner is the field that does not hold the node: 9 from {5, 9}, 3 from {3, 5}. Finding
    // none gives -1.
    EXPECT_EQ(list.GetLinkedNode(5, -1), 9);
    EXPECT_EQ(list.GetLinkedNode(5, 2), 3);
    EXPECT_EQ(list.GetLinkedNode(5, 3), -1);

    CHdrSubList links;
    links.Fill(230, list, 8);
    // Copy 1 is the second record, since copies count from 0. Changing its 5 to 6 removes the mode
    // 2 link in the copies while the list keeps it, so the result shows that a given sub-list is
    // searched in place of the list.
    rb::WriteInt32({links.GetCopy(1), 8}, 4, 6);
    EXPECT_FALSE(list.IsNodeLinked(5, 2, &links));
}

TEST(HeaderSetupRecordsTest, DriverSettingsAreCaseSensitive)
{
    CHdrList list;
    Bytes setting = Record(200, {{0, 4}});
    rb::WriteText(setting, 8, 60, "Port");
    rb::WriteText(setting, 68, 132, "COM1");
    Add(list, 256, setting);
    // The buffer can be reused because the list has its own copy. Both records now carry the key
    // Port for driver 4: the single lookup returns the first, COM1, while the map ends up with the
    // last, COM2.
    rb::WriteText(setting, 68, 132, "COM2");
    Add(list, 256, setting);
    EXPECT_EQ(list.GetDriverSetting(4, "Port"), "COM1");
    EXPECT_EQ(list.GetDriverSetting(4, "port"), "");
    EXPECT_EQ(list.GetDriverSetting(5, "Port"), "");
    EXPECT_EQ(list.GetDriverSettings(4).at("Port"), "COM2");
}

TEST(HeaderSetupRecordsTest, KeyedLookupsTakeOnlyTheirIds)
{
    CHdrList list;
    std::uint8_t* water = Add(list, 240, Record(64, {{4, 3}}), 77);
    std::uint8_t* control = Add(list, 231, Record(64, {{4, 3}}));
    int eventOffset = 0;
    EXPECT_EQ(list.FindRecordWithEvent(240, 3, &eventOffset), water);
    EXPECT_EQ(eventOffset, 77);
    // Both records hold 3 at offset 4, so a null here comes from the id alone: each of the two
    // lookups accepts the id the other refuses.
    EXPECT_EQ(list.FindRecordWithEvent(231, 3, nullptr), nullptr);
    EXPECT_EQ(list.FindKeyedRecord(231, 3), control);
    EXPECT_EQ(list.FindKeyedRecord(240, 3), nullptr);
}

TEST(HeaderSetupRecordsTest, ObjectListAndShapes)
{
    CHdrList list;
    Bytes object(28080, 0);
    rb::WriteInt32(object, 40, 11);
    rb::WriteText(object, 4, 36, "Vessel");
    rb::WriteInt32(object, 76, 2);
    object[80] = 5;
    Add(list, kRecIdObject, object);
    Bytes bundle = Record(64, {{0, 300}});
    rb::WriteText(bundle, 4, 60, "Bundle");
    Add(list, 229, bundle);
    CPtrList defs;
    // The result has one 384-byte definition per object and per bundle, with the id at 8 and the
    // name at 12, whichever record it came from.
    list.ListObjects(defs);
    ASSERT_EQ(defs.GetCount(), 2);
    const auto* first = static_cast<std::uint8_t*>(defs.GetHead());
    EXPECT_EQ(rb::ReadInt32({first, 384}, 8), 11);
    EXPECT_EQ(rb::ReadText({first, 384}, 12, 36), "Vessel");
    const auto* second = static_cast<std::uint8_t*>(defs.GetTail());
    EXPECT_EQ(rb::ReadInt32({second, 384}, 8), 300);
    EXPECT_EQ(rb::ReadInt32({second, 384}, 308), 2);
    // CPtrList does not free what its pointers refer to; the definitions belong to the caller and
    // are released as byte arrays.
    while (!defs.IsEmpty())
        delete[] static_cast<std::uint8_t*>(defs.RemoveHead());

    ShapePoints points;
    ASSERT_TRUE(list.GetObjectShape(11, points));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0][0], 5);
    // The vector still holds the two points of object 11, so this also checks that a failed lookup
    // empties its output.
    EXPECT_FALSE(list.GetObjectShape(12, points));
    EXPECT_TRUE(points.empty());
}

TEST(HeaderSetupRecordsTest, SearchesOverCopies)
{
    CHdrList list;
    Add(list, 300, Record(16, {{0, 4}, {4, 5}, {8, 3}, {12, 2}}));
    Add(list, 300, Record(16, {{0, 4}, {4, 6}, {8, 7}, {12, 8}}));
    CHdrSubList copies;
    copies.Fill(300, list, 16);
    const std::uint8_t* first = copies.GetCopy(0);
    const std::uint8_t* second = copies.GetCopy(1);
    // Both copies have 4 at offset 0, and the first one wins.
    EXPECT_EQ(FindRecordById(4, &copies), first);
    EXPECT_EQ(FindRecordByIdRange(10004, &copies), nullptr);
    EXPECT_EQ(FindRecordByPair(4, 6, &copies), second);
    // The type is compared modulo 10000, so 10007 matches the 7 at offset 8; in the next call -1
    // stands for any type.
    EXPECT_EQ(FindRecordByPairAndType(4, 6, 10007, &copies), second);
    EXPECT_EQ(FindRecordByPairAndType(4, 6, -1, &copies), second);
    EXPECT_EQ(FindRecordByKeys(6, 7, -1, &copies), second);
    EXPECT_EQ(FindRecordAt4(0, &copies), nullptr);
    EXPECT_EQ(FindRecordAt12(8, -1, &copies), second);
    EXPECT_EQ(FindRecordAt8(0, &copies), nullptr);
    EXPECT_EQ(FindRecordAt8(3, static_cast<const CHdrSubList*>(nullptr)), nullptr);
    EXPECT_EQ(GetUnitText(0, true), "Meters");
}

TEST(HeaderSetupRecordsTest, UsblRecordFromTheOldLayout)
{
    Bytes old = Record(36, {{0, 1}, {4, 2}, {8, 3}});
    rb::WriteText(old, 12, 11, "ABCDEFGHIJ");
    rb::WriteText(old, 23, 13, "0123456789XY");
    // Filling with 0xFF makes the zeros expected at 0 and 38 prove that the conversion wrote them.
    Bytes made(72, 0xFF);
    MakeUsblRecord(made.data(), old.data());
    EXPECT_EQ(rb::ReadInt32(made, 0), 0);
    // The new layout has an extra int32 in front, so the old fields move up by 4: 8 to 12, 12 to
    // 16 and 23 to 27.
    EXPECT_EQ(rb::ReadInt32(made, 12), 3);
    EXPECT_EQ(rb::ReadText(made, 16, 11), "ABCDEFGHIJ");
    // The old field held twelve characters, but the new one is 11 bytes with its terminator, so
    // the text is cut after ten.
    EXPECT_EQ(rb::ReadText(made, 27, 11), "0123456789");
    EXPECT_EQ(made[38], 0);
}

} // namespace header_setup_records_test
