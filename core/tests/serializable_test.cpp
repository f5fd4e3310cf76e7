/*
 * Pins the exact bytes of the compact length, count and string encodings and reads them back. The
 * archive appends writes to the caller's vector and reads from its own position at the front, so
 * one archive object can write a value and then return it. The tests compare literal bytes because
 * stored data must stay readable, so a change to an expected row is a change of format.
 */
#include "core/byte_vector_archive.h"
#include "core/serializable.h"

#include <gtest/gtest.h>

using Vyk::ByteVectorArchive;
using Bytes = std::vector<std::uint8_t>;

TEST(IArchiveException, FormatsCodeBetweenQuotes)
{
    const Vyk::IArchiveException error(1, "Failed");
    EXPECT_STREQ(error.what(), "Vyk archive exception: Failed - code: \"1\"");
    // The copy must carry both the code and the finished text.
    const Vyk::IArchiveException copy = error;
    EXPECT_EQ(copy.code(), 1);
    EXPECT_STREQ(copy.what(), error.what());
}

TEST(CompactEncodings, LengthPrefixes)
{
    struct Case
    {
        std::uint32_t length;
        Bytes prefix;
    };
    // Up to 254 the length is a single byte. 0xFF announces two bytes, low byte first, and FF FF
    // FF announces four. The four-byte form starts at 65534, not at 65536. 70000 is 0x00011170,
    // hence 70 11 01 00.
    const Case cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        Bytes bytes;
        ByteVectorArchive archive(bytes);
        Vyk::WriteCompactString(archive, std::string(c.length, 'x'));
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length) << c.length;
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + c.prefix.size()), c.prefix) << c.length;
        std::string back;
        Vyk::ReadCompactString(archive, back);
        EXPECT_EQ(back.size(), c.length);
        // The read must stop exactly at the end, or the next value in a stream would be read from
        // the wrong place.
        EXPECT_EQ(archive.ReadPosition(), bytes.size());
    }
}

TEST(CompactEncodings, Counts)
{
    struct Case
    {
        std::uint32_t count;
        Bytes bytes;
    };
    // Counts start with two bytes, and FF FF there announces four more. So 65534 still fits the
    // short form, unlike a string length, and 65535 needs the long one because its short form
    // would be the marker itself.
    const Case cases[] = {
        {0, {0, 0}},
        {65534, {0xFE, 0xFF}},
        {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x12345678, {0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12}},
    };
    for (const auto& c : cases) {
        Bytes bytes;
        ByteVectorArchive archive(bytes);
        Vyk::WriteCompactCount(archive, c.count);
        EXPECT_EQ(bytes, c.bytes) << c.count;
        EXPECT_EQ(Vyk::ReadCompactCount(archive), c.count);
    }
}

TEST(CompactEncodings, StringWithZeroIsCutButFullyConsumed)
{
    Bytes bytes;
    ByteVectorArchive archive(bytes);
    // The explicit length keeps the zero, and all five characters are written. Reading returns the
    // part before the zero but still consumes all five, so the marker that follows is found in its
    // place.
    Vyk::WriteCompactString(archive, std::string("ab\0cd", 5));
    archive.WriteUInt8(0x55);
    std::string back = "old";
    Vyk::ReadCompactString(archive, back);
    EXPECT_EQ(back, "ab");
    std::uint8_t marker = 0;
    archive.ReadUInt8(marker);
    EXPECT_EQ(marker, 0x55);
}

TEST(CompactEncodings, FixedString)
{
    struct Case
    {
        std::uint32_t width;
        Bytes bytes;
    };
    // The width is written as the length. Shorter text is padded with zeros, longer text is cut
    // without a terminator, and width 0 writes nothing at all, not even a length byte.
    const Case cases[] = {
        {5, {5, 'a', 'b', 'c', 0, 0}},
        {2, {2, 'a', 'b'}},
        {0, {}},
    };
    for (const auto& c : cases) {
        Bytes bytes;
        ByteVectorArchive archive(bytes);
        Vyk::WriteFixedString(archive, "abc", c.width);
        EXPECT_EQ(bytes, c.bytes) << c.width;
    }
    Bytes bytes{5, 'a', 'b', 'c', 0, 0};
    ByteVectorArchive archive(bytes);
    std::string back;
    // The fixed form uses the same length prefix, so the ordinary reader can take it; the zero
    // padding is dropped by its cut at the first zero.
    Vyk::ReadCompactString(archive, back);
    EXPECT_EQ(back, "abc");
}

TEST(CompactEncodings, ShortDataPassesTheArchiveErrorOn)
{
    // 0xFF promises a two-byte length, but one byte follows.
    Bytes bytes{0xFF, 0x10};
    ByteVectorArchive archive(bytes);
    EXPECT_THROW(Vyk::ReadCompactLength(archive), Vyk::IArchiveException);
}
