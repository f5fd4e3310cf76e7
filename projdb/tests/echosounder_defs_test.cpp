/*
 * Checks that lists of echosounder definitions keep their content when saved and loaded under
 * different file versions, and that values out of range are repaired. Records have 968 bytes in
 * memory; the file version chooses the layout on disk, and loading converts it back to the full
 * size. The file tests work in a temporary folder, while the others fill a list or a plain buffer
 * and look at the record after it was changed in place.
 */
#include "projdb/blockfile/block_file.h"
#include "projdb/echosounder_defs.h"
#include "projdb/header_list.h"
#include "projdb/record_bytes.h"
#include "projdb/tests/block_file_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace echosounder_defs_test {

namespace rb = Vyk::RecordBytes;
namespace L = EsDtmDefLayout;

// The scale of 2.5 differs from the 1.0 that CheckRanges would put there, so a scale that was lost
// or reset on the way shows up.
std::vector<std::uint8_t> EsDef(int id)
{
    std::vector<std::uint8_t> r(L::kSize, 0);
    InitEsDef968(EsDef968(r.data(), L::kSize));
    rb::WriteInt32(r, L::kId, id);
    rb::WriteDouble(r, L::kScale, 2.5);
    return r;
}

// Frees the copied records when the list goes out of scope, which matters in the loops below that
// make a new list for each case.
struct EsList : CEsDtmDefList
{
    ~EsList() override { DeleteAll(); }
};

std::int32_t IntAt(const std::uint8_t* record, int offset)
{
    return rb::ReadInt32({record, L::kSize}, offset);
}

class EsDtmDefFile : public projdb_test::TempFolderTest
{
};

TEST_F(EsDtmDefFile, FileVersionChoosesTheStoredLayout)
{
    struct Case
    {
        int version;
        std::size_t stored;
    };
    // The versions lie on both sides of each change of layout: 14 and 15 for the step from 568 to
    // 768 bytes, 21 and 22 for the step to 968.
    for (const Case c : {Case{14, 568}, Case{15, 768}, Case{21, 768}, Case{22, 968}}) {
        SCOPED_TRACE(c.version);
        EsList list;
        list.AppendCopy(EsDef(4).data());
        list.AppendCopy(EsDef(9).data());
        CFile file;
        Create(file, "v" + std::to_string(c.version));
        EXPECT_EQ(list.Save(file, c.version), 1);
        // The block has an 8-byte header and two records, so version 14 gives 8 + 2 * 568 = 1144
        // bytes.
        EXPECT_EQ(file.GetLength(), 8 + 2 * c.stored);
        file.SeekToBegin();
        sBlockHeader header;
        ASSERT_TRUE(ReadBlockHeader(file, header));
        EXPECT_EQ(header.Id, L::kBlock);
        // A record begins with its own size, and in the file this must be the stored size, not the
        // 968 of the record in memory.
        std::uint8_t size[4];
        ASSERT_EQ(file.Read(size, 4), 4u);
        EXPECT_EQ(rb::ReadInt32(size, 0), static_cast<std::int32_t>(c.stored));

        // The checks above moved the file position, so it goes back to the start before the list
        // reads the block.
        file.SeekToBegin();
        EsList read;
        EXPECT_EQ(read.LoadRecords(file, c.version), 1);
        ASSERT_EQ(read.GetCount(), 2);
        EXPECT_EQ(read.GetRecordSize(), 968u);
        EXPECT_EQ(IntAt(read.GetRecordAt(1), L::kId), 9);
        EXPECT_EQ(rb::ReadDouble({read.GetRecordAt(0), L::kSize}, L::kScale), 2.5);
        EXPECT_EQ(read.FindById(9), read.GetRecordAt(1));
        EXPECT_EQ(read.FindEsDtm(0), nullptr);
    }
}

// The int32 at 8 of the 568-byte layout is one bit of the flag word (set
// when positive): the fix makes any value but 0 and 1 count as 1.
TEST_F(EsDtmDefFile, OldRecordsAreFixedBeforeTheyAreConverted)
{
    struct Case
    {
        std::int32_t at8;
        std::int32_t at12;
        std::uint32_t flagsSet;
        std::uint32_t flagsClear;
    };
    // At 8, both 7 and -5 count as 1 and set 0x1000; without the fix -5 would not be positive and
    // the bit would be missing. At 12, 0x00030003 is 196611 and is kept, while 0x00130003 is
    // 1245187, above 1000000, and is cleared.
    const Case cases[] = {
        {7, 0, 0x1000, 0x30003},     {-5, 0, 0x1000, 0}, {0, 0, 0, 0x1000}, {0, 0x00030003, 0x30003, 0}, // small: kept
        {0, 0x00130003, 0, 0x30003}, // above 1000000: cleared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at8 * 1000 + c.at12);
        std::vector<std::uint8_t> old(kEsDef568Size, 0);
        rb::WriteInt32(old, 0, 568);
        rb::WriteInt32(old, 4, 31);
        rb::WriteInt32(old, 8, c.at8);
        rb::WriteInt32(old, 12, c.at12);
        CFile file;
        OpenWith(file, projdb_test::BlockFileBytes(1, {{L::kBlock, std::string(old.begin(), old.end())}}),
                 "old" + std::to_string(c.at8) + "_" + std::to_string(c.at12));
        ASSERT_TRUE(FindBlock(file, L::kBlock));
        EsList list;
        EXPECT_EQ(list.LoadRecords(file, 14), 1);
        ASSERT_EQ(list.GetCount(), 1);
        const auto flags = static_cast<std::uint32_t>(IntAt(list.GetRecordAt(0), L::kOptionFlags));
        // Only the bits named in the case are compared, so the test leaves the other flags open.
        EXPECT_EQ(flags & c.flagsSet, c.flagsSet);
        EXPECT_EQ(flags & c.flagsClear, 0u);
        EXPECT_EQ(IntAt(list.GetRecordAt(0), L::kId), 31);
    }
}

TEST(EsDtmDefList, CheckRangesResetsOutOfRangeValues)
{
    struct Case
    {
        int c0, c1, c2;
        int e0, e1, e2;
    };
    // The three components are reset together: the 300 in the first row also clears the valid 12
    // and 40, and a -1 in the first place clears the two fives. A -1 in the second place is kept,
    // and 255 is still in range.
    const Case cases[] = {
        {12, 300, 40, 0, 0, 0},
        {255, 255, 255, 255, 255, 255},
        {-1, 5, 5, 0, 0, 0},
        {5, -1, 5, 5, -1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.c0) + "," + std::to_string(c.c1) + "," + std::to_string(c.c2));
        EsList list;
        std::vector<std::uint8_t> r = EsDef(1);
        rb::WriteInt32(r, L::kComponents, c.c0);
        rb::WriteInt32(r, L::kComponents + 4, c.c1);
        rb::WriteInt32(r, L::kComponents + 8, c.c2);
        list.AppendCopy(r.data());
        list.CheckRanges(nullptr);
        EXPECT_EQ(IntAt(list.GetRecordAt(0), L::kComponents), c.e0);
        EXPECT_EQ(IntAt(list.GetRecordAt(0), L::kComponents + 4), c.e1);
        EXPECT_EQ(IntAt(list.GetRecordAt(0), L::kComponents + 8), c.e2);
    }

    struct DoubleCase
    {
        double scale, step, expectScale, expectStep;
    };
    // The upper limits belong to the range: 10000 and 1000 stay. A scale of 20000 or -1 becomes
    // 1.0, and a step of 0 or 1000.5 becomes 0.5.
    const DoubleCase doubles[] = {
        {20000.0, 0.0, 1.0, 0.5}, {-1.0, 1000.5, 1.0, 0.5}, {10000.0, 1000.0, 10000.0, 1000.0}, {0.1, 0.2, 0.1, 0.2}};
    for (const DoubleCase& d : doubles) {
        SCOPED_TRACE(d.scale);
        EsList list;
        std::vector<std::uint8_t> r = EsDef(1);
        rb::WriteDouble(r, L::kScale, d.scale);
        rb::WriteDouble(r, L::kStep, d.step);
        list.AppendCopy(r.data());
        list.CheckRanges(nullptr);
        EXPECT_EQ(rb::ReadDouble({list.GetRecordAt(0), L::kSize}, L::kScale), d.expectScale);
        EXPECT_EQ(rb::ReadDouble({list.GetRecordAt(0), L::kSize}, L::kStep), d.expectStep);
    }
}

TEST(EsDtmDefList, HeaderOptionNeedsARecId193Record)
{
    CHdrList header;
    // The header is shared by both passes, so the pass without the record has to come first. The
    // record is added without data because only its presence counts. Without it bit 0x8000 is
    // dropped, while bit 0x0001 stays in both passes.
    for (const bool with193 : {false, true}) {
        EsList list;
        std::vector<std::uint8_t> r = EsDef(1);
        rb::WriteUInt32(r, L::kOptionFlags, 0x8001);
        list.AppendCopy(r.data());
        if (with193)
            header.AddRecord(L::kHeaderOptionRecId, 8, nullptr, -1);
        list.CheckRanges(&header);
        EXPECT_EQ(static_cast<std::uint32_t>(IntAt(list.GetRecordAt(0), L::kOptionFlags)), with193 ? 0x8001u : 0x0001u);
    }
}

TEST(EsDtmDefList, ResetSlots)
{
    EXPECT_EQ(ResetEsDtmSlots(nullptr, true), nullptr);

    // Without the force argument a slot in use prevents the reset. The third slot, 8 bytes in,
    // holds 5, so its address is returned and the record stays the same byte for byte.
    std::vector<std::uint8_t> some = EsDef(1);
    rb::WriteInt32(some, L::kSlots + 8, 5);
    rb::WriteInt32(some, L::kSlotsReset, 3);
    const std::vector<std::uint8_t> before = some;
    EXPECT_EQ(ResetEsDtmSlots(some.data(), false), some.data() + L::kSlots + 8);
    EXPECT_EQ(some, before);

    // With no slot in use the reset runs even without force. Every slot becomes -1 and the result
    // points to the first one.
    std::vector<std::uint8_t> zeros = EsDef(1);
    EXPECT_EQ(ResetEsDtmSlots(zeros.data(), false), zeros.data() + L::kSlots);
    for (int i = 0; i < L::kSlotCount; ++i)
        EXPECT_EQ(IntAt(zeros.data(), L::kSlots + 4 * i), -1) << i;

    // With force the slot holding 5 is overwritten too. The result is now the record itself, and
    // the 3 at kSlotsReset goes back to 0.
    EXPECT_EQ(ResetEsDtmSlots(some.data(), true), some.data());
    EXPECT_EQ(IntAt(some.data(), L::kSlotsReset), 0);
    for (int i = 0; i < L::kSlotCount; ++i)
        EXPECT_EQ(IntAt(some.data(), L::kSlots + 4 * i), -1) << i;
}

} // namespace echosounder_defs_test
