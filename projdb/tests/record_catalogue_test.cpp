/*
 * Record ids are turned into names, stored sizes, keys, data record ids, variant texts and labels,
 * and the tests check those answers with sample rows. Several lookups also read the record's own
 * bytes, where a short record gives zeros or cut text. An id without an entry gets a fixed answer,
 * such as "Unsupported (n)", size 0 or key -1. The last two tests go through CHdrList: they add
 * records, then ask by entry or group the stored records by id.
 */
#include "projdb/record_catalogue.h"

#include "projdb/header_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace record_catalogue_test {

namespace rb = Vyk::RecordBytes;

std::vector<std::uint8_t> MakeRecord(std::size_t size)
{
    return std::vector<std::uint8_t>(size, 0);
}

TEST(RecordCatalogue, NamesAndCodes)
{
    struct Case
    {
        int recId;
        bool code;
        const char* expected;
    };
    // The flag picks the short code (true) or the long name (false). An id without an entry gives
    // the same "Unsupported" text for both, with its number in it, negative ones included.
    const Case cases[] = {
        {0, true, "undef"},
        {0, false, "Undefined"},
        {263, true, "Unsupported (263)"}, // a data record without a name entry
        {263, false, "Unsupported (263)"},
        {276, true, "Unsupported (276)"},
        {276, false, "Unsupported (276)"},
        {-4, false, "Unsupported (-4)"},
        {1, true, "iHxxxx"},
        {188, true, "iV0120"},
        {151, true, "iV1003"},
        {266, true, "iV9005n"},
        {96, false, "Quality"},
        {97, true, "iE55nn"},
        {275, false, "Multitransducer"},
        {2, false, "Project Name"}, // own text, but no record given
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recId);
        EXPECT_EQ(GetRecordIdName(c.recId, c.code), c.expected);
    }
}

TEST(RecordCatalogue, OwnTextReplacesTheLongName)
{
    auto record = MakeRecord(60);
    // The record is zeroed, so its own text is empty and the long name is used instead.
    EXPECT_EQ(GetRecordIdName(2, false, record), "Project Name");
    // The own text of id 2 starts at offset 9. It replaces the long name but not the code, which
    // stays "iH0001".
    rb::WriteText(record, 9, 51, "North Field");
    EXPECT_EQ(GetRecordIdName(2, false, record), "North Field");
    EXPECT_EQ(GetRecordIdName(2, true, record), "iH0001");

    // A text without a terminator is read up to the record's end only.
    std::vector<std::uint8_t> unterminated(12, 'x');
    // From offset 9 to the end of 12 bytes there are three letters.
    EXPECT_EQ(GetRecordIdName(2, false, unterminated), "xxx");
    // A record shorter than the text offset gives the long name.
    EXPECT_EQ(GetRecordIdName(2, false, MakeRecord(5)), "Project Name");
}

TEST(RecordCatalogue, StoredSizes)
{
    struct Case
    {
        int recId;
        int size;
    };
    // Size 0 is the answer for ids with no stored size: here -1 and 276 at the edges, but also 83
    // and 263 in between. A caller that allocates by this size has to expect 0.
    const Case cases[] = {
        {0, 0},     {274, 0},     {275, 0}, {276, 0},    {-1, 0},   {135, 1},   {137, 1},
        {3, 53},    {47, 75},     {13, 72}, {206, 88},   {188, 40}, {204, 688}, {228, 1192},
        {258, 712}, {166, 28080}, {272, 4}, {270, 2060}, {83, 0},   {263, 0},   {153, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recId);
        EXPECT_EQ(GetRecordSize(c.recId), c.size);
    }
}

TEST(RecordCatalogue, Keys)
{
    auto record = MakeRecord(712);
    // The numbers at offsets 0, 4, 8, 12 and 16 are 10 to 14, so a key's value tells where it was
    // read: 12 means offset 8.
    for (int i = 0; i < 5; ++i)
        rb::WriteInt32(record, i * 4, 10 + i);
    rb::WriteInt32(record, 32, 6);

    struct Case
    {
        int recId;
        int key1, key2, key3;
    };
    // A key that the record type lacks is -1. Keys need not follow the order of the offsets: 244
    // takes its first from 16 (value 14) and its second from 8 (value 12). For 204 the second key
    // is 6 + 1 = 7.
    const Case cases[] = {
        {13, 10, -1, -1},  {206, 10, 11, -1}, {258, 12, 13, 14},
        {128, 10, 11, 12}, {204, 10, 7, -1}, // second key: the value at 32 plus 1
        {244, 14, 12, -1}, {3, -1, -1, -1},   {999, -1, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recId);
        // Starting from 0 shows that a -1 was really written by the call.
        int k1 = 0, k2 = 0, k3 = 0;
        GetRecordKeys(c.recId, record, &k1, &k2, &k3);
        EXPECT_EQ(k1, c.key1);
        EXPECT_EQ(k2, c.key2);
        EXPECT_EQ(k3, c.key3);
    }
    int k1 = 0;
    // A null pointer stands for a key the caller does not want.
    GetRecordKeys(258, record, &k1, nullptr, nullptr);
    EXPECT_EQ(k1, 12);
}

TEST(RecordCatalogue, DataRecordOfASource)
{
    struct Case
    {
        int recId;
        int variant;
        int expected;
    };
    // Source id and variant together pick the data record, and 0 means there is none. For 65 the
    // answer changes from 94 to 152 between variants 59 and 60. For 258 the variant -1 has an
    // answer of its own, 98, apart from 165 for variant 0.
    const Case cases[] = {
        {65, 60, 152}, {65, 59, 94}, {258, -1, 98}, {258, 0, 165}, {258, 1, 259}, {220, 2, 274}, {220, 1, 223},
        {220, 0, 145}, {219, 0, 85}, {219, 1, 222}, {132, 0, 116}, {262, 0, 263}, {3, 0, 0},     {-1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recId << " " << c.variant);
        EXPECT_EQ(GetDataRecordId(c.recId, c.variant), c.expected);
    }
}

TEST(RecordCatalogue, VariantTexts)
{
    struct Case
    {
        int recId;
        int variant;
        int mode;
        const char* expected;
    };
    // Mode 0 gives the text alone, 1 the number with the text in brackets, and -1 the text with
    // the number in brackets; 5 acts like 0 here. Ids without variant texts give the bare number
    // in modes 1 and -1.
    const Case cases[] = {
        {249, 2, 0, "Unknown Version"},
        {249, 1, 0, "V1007_EnableWindowsClockSync"},
        {65, 7, 1, "7 (E52nn)"},
        {65, 60, -1, "E8800 (60)"},
        {12, 7, 1, "7"},   // no variant texts below 65
        {274, 3, -1, "3"}, // nor above 273
        {245, -1, 0, "Initial"},
        {245, 0, 0, "Suffix"},
        {258, -1, 5, "E620n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recId << " " << c.variant << " " << c.mode);
        EXPECT_EQ(GetRecordVariantText(c.recId, c.variant, c.mode), c.expected);
    }
}

TEST(RecordCatalogue, DataRecordSizes)
{
    int size = -1;
    bool variable = true;
    // The fixed size and the flag for a variable part come back through the references. An id such
    // as 13, which has no data record size, sets the size to 0.
    GetDataRecordSizeInfo(148, size, variable);
    EXPECT_EQ(size, 136);
    EXPECT_TRUE(variable);
    GetDataRecordSizeInfo(98, size, variable);
    EXPECT_EQ(size, 104);
    EXPECT_FALSE(variable);
    GetDataRecordSizeInfo(13, size, variable);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(GetDataRecordFixedSize(235), 320);

    auto record = MakeRecord(136);
    rb::WriteUInt16(record, 20, 3);
    // The count 3 at offset 20 adds 96 bytes to the fixed 40. Without a record, as in the next
    // line, just the fixed size is returned.
    EXPECT_EQ(GetDataRecordSize(145, record), 136);
    EXPECT_EQ(GetDataRecordSize(145), 40);
    // No variable part: the record's contents do not matter.
    EXPECT_EQ(GetDataRecordSize(98, record), 104);
}

// Counts from outside bytes neither wrap nor go below the fixed size.
TEST(RecordCatalogue, DataRecordSizesFromLargeOrNegativeCounts)
{
    auto record = MakeRecord(136);
    rb::WriteInt32(record, 80, INT32_MAX);
    rb::WriteInt32(record, 76, INT32_MAX);
    // The count at 80 is worth 9 * 4 = 36 bytes a piece and the one at 76 is worth 4. Both at
    // their maximum give 85899346016, far more than 32 bits hold, so the sum has to be done in 64
    // bits.
    EXPECT_EQ(GetDataRecordSize(148, record), (std::int64_t{INT32_MAX} * 9 + INT32_MAX) * 4 + 136);
    // A negative count is taken as 0 on its own and does not eat into the other one: 0 + 2 * 4 +
    // 136 = 144.
    rb::WriteInt32(record, 80, -5);
    rb::WriteInt32(record, 76, 2);
    EXPECT_EQ(GetDataRecordSize(148, record), 2 * 4 + 136);

    rb::WriteInt32(record, 28, -1000);
    EXPECT_EQ(GetDataRecordSize(175, record), 32);
    rb::WriteInt32(record, 28, INT32_MAX);
    // For 263 the count at 28 is a number of bytes, added to the fixed 32 without a multiplier.
    EXPECT_EQ(GetDataRecordSize(263, record), std::int64_t{INT32_MAX} + 32);
    rb::WriteInt32(record, 32, INT32_MIN);
    EXPECT_EQ(GetDataRecordSize(235, record), 40);
    // A record too short to hold its count counts 0.
    EXPECT_EQ(GetDataRecordSize(239, MakeRecord(10)), 88);
}

TEST(RecordCatalogue, Labels)
{
    auto record = MakeRecord(712);
    // Ids 249 and 251 put the number at offset 4 into their labels. The labels of 100, 151, 195
    // and 263 do not show it.
    rb::WriteInt32(record, 4, 5);
    EXPECT_EQ(GetRecordLabel(100, record), "iE6303");
    EXPECT_EQ(GetRecordLabel(249, record), "PPS timetag 5");
    EXPECT_EQ(GetRecordLabel(251, record), "PPS pulse 5");
    EXPECT_EQ(GetRecordLabel(151, record), "--- Version Info");
    EXPECT_EQ(GetRecordLabel(195, record), "-");
    EXPECT_EQ(GetRecordLabel(263, record), "Unsupported (263)");

    // 632 + 80 = 712, so this field is the last part of the record.
    rb::WriteText(record, 632, 80, "Antenna");
    EXPECT_EQ(GetRecordLabel(258, record), "Antenna");
    rb::WriteText(record, 27, 20, "Source");
    EXPECT_EQ(GetRecordLabel(77, record), "Source");
    // The text runs to the end of a short record, never past it.
    std::vector<std::uint8_t> shortRecord(10, 'y');
    // The text of 72 starts at offset 8, so 10 bytes leave two letters. The text of 258 would
    // start at 632, far outside, and its label is empty.
    EXPECT_EQ(GetRecordLabel(72, shortRecord), "yy");
    EXPECT_EQ(GetRecordLabel(258, shortRecord), "");
}

TEST(RecordCatalogue, Sets)
{
    EXPECT_TRUE(IsGeodeticRecordId(13));
    EXPECT_TRUE(IsGeodeticRecordId(272));
    EXPECT_FALSE(IsGeodeticRecordId(14));
    EXPECT_TRUE(IsGnssPositionRecordId(258));
    EXPECT_FALSE(IsGnssPositionRecordId(72));
    EXPECT_TRUE(IsGnssSupportRecordId(200));
    EXPECT_TRUE(IsSensorDataRecordId(263));
    EXPECT_FALSE(IsSensorDataRecordId(98));
}

TEST(RecordCatalogue, DataRecordOfAnEntry)
{
    CHdrList list;
    std::vector<std::uint8_t> record(GetRecordSize(258), 0);
    // The variant of 258 is read from offset 0. With -1 there the answer is 98; a zeroed record
    // would give 165.
    rb::WriteInt32(record, 0, -1);
    list.AddRecord(258, static_cast<int>(record.size()), record.data(), -1);
    // The second argument of GetEntry counts the records of that id from 1.
    EXPECT_EQ(GetDataRecordIdOfEntry(list.GetEntry(258, 1)), 98);
    // 65 without a variant in its record reads variant 0; 34 has none.
    list.AddRecord(65, GetRecordSize(65), nullptr, -1);
    EXPECT_EQ(GetDataRecordIdOfEntry(list.GetEntry(65, 1)), 94);
    // This changes the stored bytes in place, through a span over the record's first four, so the
    // next lookup sees variant 60.
    rb::WriteInt32({list.GetRecord(65, 1), 4}, 0, 60);
    EXPECT_EQ(GetDataRecordIdOfEntry(list.GetEntry(65, 1)), 152);
    list.AddRecord(34, GetRecordSize(34), nullptr, -1);
    EXPECT_EQ(GetDataRecordIdOfEntry(list.GetEntry(34, 1)), 85);
    // An entry too short for its variant reads variant 0.
    list.AddRecord(220, 2, nullptr, -1);
    EXPECT_EQ(GetDataRecordIdOfEntry(list.GetEntry(220, 1)), 145);
    EXPECT_EQ(GetDataRecordIdOfEntry(nullptr), 0);
}

TEST(RecordCatalogue, GroupsKeepListOrder)
{
    CHdrList list;
    // AddRecord returns the address of the stored bytes. The groups are compared with these
    // addresses below, so they hold pointers into the list and not copies, and are of use only
    // while the list keeps its records.
    auto* first13 = list.AddRecord(13, GetRecordSize(13), nullptr, -1);
    auto* only3 = list.AddRecord(3, GetRecordSize(3), nullptr, -1);
    auto* second13 = list.AddRecord(13, GetRecordSize(13), nullptr, -1);
    auto* only206 = list.AddRecord(206, GetRecordSize(206), nullptr, -1);

    const auto all = GroupRecordsById(list);
    // Four records with three different ids. The map is ordered by id, so 3 comes first although
    // it was added second; the order of adding counts only within a group.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all.begin()->first, 3);
    EXPECT_EQ(all.at(3), std::vector<std::uint8_t*>{only3});
    EXPECT_EQ(all.at(13), (std::vector<std::uint8_t*>{first13, second13}));

    const auto geodetic = GroupGeodeticRecordsById(list);
    // 3 is not geodetic and has no group at all, rather than an empty one.
    ASSERT_EQ(geodetic.size(), 2u);
    EXPECT_EQ(geodetic.count(3), 0u);
    EXPECT_EQ(geodetic.at(206), std::vector<std::uint8_t*>{only206});
    EXPECT_TRUE(GroupRecordsById(CHdrList{}).empty());
}

} // namespace record_catalogue_test
