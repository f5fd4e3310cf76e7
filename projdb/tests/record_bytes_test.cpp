/*
 * Bounds-checked access to little-endian numbers, raw bytes and zero-padded texts inside a byte
 * record is tested on small buffers in memory. The functions take the record and a signed 64-bit
 * offset, with no demand on alignment. A number that does not fit reads as zero, and a write that
 * does not fit returns false and leaves the record as it was. Texts differ between the two
 * directions: reading cuts the field at the record's end, while writing needs the whole field
 * inside.
 */
#include "projdb/record_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace record_bytes_test {

namespace rb = Vyk::RecordBytes;

TEST(RecordBytes, NumbersAreLittleEndianAtAnyOffset)
{
    std::array<std::uint8_t, 32> record{};
    // The fields lie end to end at 1-4, 5-6, 7-8, 9-16, 17-20 and 21-28, so the wider ones start
    // at odd offsets and cannot rely on aligned addresses. -2 is stored as FE FF FF FF.
    EXPECT_TRUE(rb::WriteInt32(record, 1, -2));
    EXPECT_EQ(record[1], 0xFE);
    EXPECT_EQ(record[4], 0xFF);
    EXPECT_EQ(rb::ReadInt32(record, 1), -2);
    EXPECT_EQ(rb::ReadUInt32(record, 1), 0xFFFFFFFEu);

    EXPECT_TRUE(rb::WriteUInt16(record, 5, 0x1234));
    EXPECT_EQ(record[5], 0x34);
    EXPECT_EQ(record[6], 0x12);
    EXPECT_TRUE(rb::WriteInt16(record, 7, -3));
    EXPECT_EQ(rb::ReadInt16(record, 7), -3);

    EXPECT_TRUE(rb::WriteDouble(record, 9, 6378137.0));
    EXPECT_EQ(rb::ReadDouble(record, 9), 6378137.0);
    EXPECT_TRUE(rb::WriteFloat(record, 17, 1.5f));
    EXPECT_EQ(record[20], 0x3F); // 1.5f = 0x3FC00000
    EXPECT_EQ(rb::ReadFloat(record, 17), 1.5f);
    EXPECT_TRUE(rb::WriteInt64(record, 21, -5));
    EXPECT_EQ(rb::ReadInt64(record, 21), -5);
}

TEST(RecordBytes, FieldsOutsideTheRecordReadZeroAndAreNotWritten)
{
    std::array<std::uint8_t, 8> record{};
    record.fill(0xAA);
    // In 8 bytes, a four-byte field at 5 would end at 9, and one at 8 starts behind the last byte.
    // The two extreme offsets catch a bounds check that overflows, for instance by adding the
    // width to INT64_MAX.
    for (const std::int64_t offset :
         {std::int64_t{5}, std::int64_t{8}, std::int64_t{-1}, std::int64_t{INT64_MAX}, std::int64_t{INT64_MIN}}) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(rb::ReadInt32(record, offset), 0);
        EXPECT_EQ(rb::ReadDouble(record, offset), 0.0);
        EXPECT_FALSE(rb::WriteInt32(record, offset, 7));
        EXPECT_FALSE(rb::WriteDouble(record, offset, 7.0));
    }
    for (auto byte : record)
        EXPECT_EQ(byte, 0xAA);
    // 4 + 4 = 8 is the last offset where a four-byte field still fits.
    EXPECT_EQ(rb::ReadInt32(record, 4), static_cast<std::int32_t>(0xAAAAAAAA));
    EXPECT_EQ(rb::ReadUInt8(record, 7), 0xAA);
    EXPECT_EQ(rb::ReadUInt8(std::span<const std::uint8_t>{}, 0), 0);
}

TEST(RecordBytes, BytesAreCopiedOnlyWhenTheWholeFieldFits)
{
    std::vector<std::uint8_t> record{1, 2, 3, 4};
    std::array<std::uint8_t, 3> out{9, 9, 9};
    EXPECT_TRUE(rb::ReadBytes(record, 1, out.data(), 3));
    EXPECT_EQ(out, (std::array<std::uint8_t, 3>{2, 3, 4}));
    // 2 + 3 = 5 is past the 4 bytes. The output is cleared on failure, so neither the 2, 3, 4 of
    // the call before nor a partial copy is left in it.
    EXPECT_FALSE(rb::ReadBytes(record, 2, out.data(), 3));
    EXPECT_EQ(out, (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_FALSE(rb::ReadBytes(record, 0, out.data(), -1));

    const std::array<std::uint8_t, 2> data{7, 8};
    EXPECT_FALSE(rb::WriteBytes(record, 3, data.data(), 2));
    EXPECT_TRUE(rb::WriteBytes(record, 2, data.data(), 2));
    EXPECT_EQ(record, (std::vector<std::uint8_t>{1, 2, 7, 8}));
    // The value comes before the count: this writes 0xFF twice.
    EXPECT_TRUE(rb::FillBytes(record, 0, 0xFF, 2));
    EXPECT_FALSE(rb::FillBytes(record, 3, 0, 2));
    EXPECT_EQ(record, (std::vector<std::uint8_t>{0xFF, 0xFF, 7, 8}));
}

TEST(RecordBytes, TextsStopAtTheTerminatorTheFieldOrTheRecord)
{
    // "ABCDEFGH" with no terminator anywhere in the record.
    const std::vector<std::uint8_t> record{'A', 'B', 'C', 0, 'E', 'F', 'G', 'H'};
    struct Case
    {
        std::int64_t offset;
        std::int64_t width;
        const char* expected;
    };
    // Reading ends at the first zero byte, the field's width or the record's end, whichever comes
    // first. From 4 with width 100 that is the record's end at 8, giving four letters. Width -5
    // gives no text, so kToRecordEnd is a special value and not just any negative width.
    const Case cases[] = {
        {0, 8, "ABC"},                 // terminator inside the field
        {0, 2, "AB"},                  // field shorter than the text
        {4, 4, "EFGH"},                // field without a terminator
        {4, 100, "EFGH"},              // field running past the record
        {4, rb::kToRecordEnd, "EFGH"}, // no width: up to the record's end
        {8, 4, ""},                    // field starting at the end
        {9, 4, ""},                    // field outside
        {-1, 4, ""},
        {0, -5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.width);
        EXPECT_EQ(rb::ReadText(record, c.offset, c.width), c.expected);
    }
}

TEST(RecordBytes, TextsAreWrittenZeroPaddedWithATerminator)
{
    std::vector<std::uint8_t> record(10, 0xAA);
    EXPECT_TRUE(rb::WriteText(record, 1, 6, "ab"));
    EXPECT_EQ(record, (std::vector<std::uint8_t>{0xAA, 'a', 'b', 0, 0, 0, 0, 0xAA, 0xAA, 0xAA}));

    // Width 4 leaves room for three letters and the terminator, which lands at offset 4, so the
    // text is cut to "abc".
    EXPECT_TRUE(rb::WriteText(record, 1, 4, "abcdef"));
    EXPECT_EQ(rb::ReadText(record, 1, 4), "abc");
    EXPECT_EQ(record[4], 0);

    // The text ends at its inner zero, so the y is not stored. The rest of the 10 bytes is zeroed,
    // which is why record[8] is 0 in the last check.
    EXPECT_TRUE(rb::WriteText(record, 0, 10, std::string_view("x\0y", 3)));
    EXPECT_EQ(rb::ReadText(record, 0, 10), "x");
    EXPECT_EQ(record[2], 0);

    // 8 + 3 = 11 is past the 10 bytes, and the width of 0 in the next call has no room even for a
    // terminator.
    EXPECT_FALSE(rb::WriteText(record, 8, 3, "z"));
    EXPECT_FALSE(rb::WriteText(record, 0, 0, "z"));
    EXPECT_EQ(record[8], 0);
}

} // namespace record_bytes_test
