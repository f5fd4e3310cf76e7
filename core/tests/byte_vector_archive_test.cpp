/*
 * Checks the archive that writes values to a byte vector and reads them back. Writes append at the
 * end of the vector, while reads advance a separate position, so one archive can do both. The data
 * carries no type tags, which means a reader must ask for the same types in the same order as the
 * writer. Reads beyond the data raise an archive exception with code 7. The later tests cover
 * saving and loading whole objects and the free functions for editing and searching byte vectors.
 */
#include "core/byte_vector_archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using Vyk::ByteVectorArchive;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Returns the bytes that one writing function produces in an empty vector.
Bytes Written(const std::function<void(Vyk::IArchive&)>& write)
{
    Bytes bytes;
    ByteVectorArchive archive(bytes);
    write(archive);
    return bytes;
}

// Expects the given read to fail with the exact code and text of a read past the data.
void ExpectOutsideBlock(const std::function<void()>& read)
{
    try {
        read();
        FAIL() << "no exception";
    } catch (const Vyk::IArchiveException& e) {
        EXPECT_EQ(e.code(), 7);
        EXPECT_STREQ(e.what(),
                     "Vyk archive exception: Tried to serialize outside block - code: \"7\"");
    }
}

} // namespace

TEST(ByteVectorArchive, WritesLittleEndianWithoutTags)
{
    struct Case
    {
        const char* name;
        std::function<void(Vyk::IArchive&)> write;
        Bytes expected;
    };
    // A string is a 32-bit length and then its characters, with no terminator. Numbers have the
    // lowest byte first: 0x1234 becomes 34 12, and -2 is FE FF FF FF in two's complement. A null
    // source writes nothing, whatever length is given.
    const Case cases[] = {
        {"string", [](auto& a) { a.WriteString("abc"); }, {3, 0, 0, 0, 'a', 'b', 'c'}},
        {"empty string", [](auto& a) { a.WriteString(""); }, {0, 0, 0, 0}},
        {"double", [](auto& a) { a.WriteDouble(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"bool", [](auto& a) { a.WriteBool(true).WriteBool(false); }, {1, 0}},
        {"int32", [](auto& a) { a.WriteInt32(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"uint16", [](auto& a) { a.WriteUInt16(0x1234); }, {0x34, 0x12}},
        {"int64", [](auto& a) { a.WriteInt64(1); }, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"float", [](auto& a) { a.WriteFloat(1.0f); }, {0, 0, 0x80, 0x3F}},
        {"bytes", [](auto& a) { a.WriteBytes("xy", 2); }, {'x', 'y'}},
        {"null bytes", [](auto& a) { a.WriteBytes(nullptr, 4); }, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Written(c.write), c.expected) << c.name;
}

TEST(ByteVectorArchive, RoundTripsEveryType)
{
    Bytes bytes;
    ByteVectorArchive out(bytes);
    // The explicit length keeps the zero byte, which shows that reading goes by the stored length
    // and not by a terminator.
    const std::string withZero("a\0b", 3);
    out.WriteString(withZero).WriteBool(true).WriteDouble(-2.5).WriteFloat(0.25f);
    // Limits and negative values are used because a wrong width or a lost sign would change them.
    out.WriteInt64(std::numeric_limits<std::int64_t>::min()).WriteUInt64(~0ULL);
    out.WriteInt32(-7).WriteUInt32(0xDEADBEEF).WriteInt16(-3).WriteUInt16(65535);
    out.WriteInt8(-128).WriteUInt8(255);

    ByteVectorArchive in(bytes);
    std::string s;
    bool b = false;
    double d = 0;
    float f = 0;
    std::int64_t i64 = 0;
    std::uint64_t u64 = 0;
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    std::int16_t i16 = 0;
    std::uint16_t u16 = 0;
    std::int8_t i8 = 0;
    std::uint8_t u8 = 0;
    // The order has to mirror the writes above; a swapped pair would be read from the wrong bytes.
    in.ReadString(s).ReadBool(b).ReadDouble(d).ReadFloat(f).ReadInt64(i64).ReadUInt64(u64);
    in.ReadInt32(i32).ReadUInt32(u32).ReadInt16(i16).ReadUInt16(u16).ReadInt8(i8).ReadUInt8(u8);
    EXPECT_EQ(s, withZero);
    EXPECT_TRUE(b);
    EXPECT_EQ(d, -2.5);
    EXPECT_EQ(f, 0.25f);
    EXPECT_EQ(i64, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(u64, ~0ULL);
    EXPECT_EQ(i32, -7);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(i16, -3);
    EXPECT_EQ(u16, 65535);
    EXPECT_EQ(i8, -128);
    EXPECT_EQ(u8, 255);
    // Ending exactly at the size shows that each read took as many bytes as its write produced.
    EXPECT_EQ(in.ReadPosition(), bytes.size());
}

TEST(ByteVectorArchive, ShortReadRaisesCode7AndKeepsPosition)
{
    Bytes bytes{1, 2, 3};
    ByteVectorArchive archive(bytes);
    std::int32_t value = 42;
    // Four bytes are needed and three are there. Nothing is read in part: both the variable and
    // the position stay as they were.
    ExpectOutsideBlock([&] { archive.ReadInt32(value); });
    EXPECT_EQ(value, 42);
    EXPECT_EQ(archive.ReadPosition(), 0u);
}

TEST(ByteVectorArchive, StringLongerThanDataRaisesAfterTheLength)
{
    // The length says 10 but five characters follow. The length itself is read successfully, so
    // the position stays behind it at 4, and the old text in the output is cleared.
    Bytes bytes{10, 0, 0, 0, 'a', 'b', 'c', 'd', 'e'};
    ByteVectorArchive archive(bytes);
    std::string value = "old";
    ExpectOutsideBlock([&] { archive.ReadString(value); });
    EXPECT_TRUE(value.empty());
    EXPECT_EQ(archive.ReadPosition(), 4u);
}

TEST(ByteVectorArchive, HugeLengthsFailWithoutAllocating)
{
    // The lengths are checked against the data before anything is allocated.
    Bytes bytes{0xFF, 0xFF, 0xFF, 0xFF, 'a'};
    ByteVectorArchive archive(bytes);
    std::string value;
    ExpectOutsideBlock([&] { archive.ReadString(value); });

    Bytes compact{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'};
    ByteVectorArchive compactArchive(compact);
    ExpectOutsideBlock([&] { Vyk::ReadCompactString(compactArchive, value); });
}

TEST(ByteVectorArchive, ReadBytes)
{
    Bytes bytes{1, 2, 3};
    // Reading starts at index 1, so two bytes are left. Asking for three must leave the buffer
    // untouched, and asking for two then still gets 2 and 3.
    ByteVectorArchive archive(bytes, 1);
    std::uint8_t buffer[4] = {9, 9, 9, 9};
    ExpectOutsideBlock([&] { archive.ReadBytes(buffer, 3); });
    EXPECT_EQ(buffer[0], 9);
    archive.ReadBytes(buffer, 2);
    EXPECT_EQ(buffer[0], 2);
    EXPECT_EQ(buffer[1], 3);
    archive.ReadBytes(buffer, 0); // at the very end: nothing, no error
    EXPECT_EQ(archive.ReadPosition(), 3u);
}

TEST(ByteVectorArchive, AppendsAfterExistingDataAndReadsFromItsPosition)
{
    Bytes bytes{7, 0, 0, 0};
    // Creating the archive does not clear the vector, and reading starts at its beginning. The 7
    // already there comes first and the appended 8 second.
    ByteVectorArchive archive(bytes);
    archive.WriteInt32(8);
    std::int32_t first = 0, second = 0;
    archive.ReadInt32(first).ReadInt32(second);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 8);
}

TEST(ByteVectorArchive, ReadBoolTreatsAnyNonZeroAsTrue)
{
    // A writer stores 1 for true, but a 2 has to be accepted as well.
    Bytes bytes{2};
    ByteVectorArchive archive(bytes);
    bool value = false;
    archive.ReadBool(value);
    EXPECT_TRUE(value);
}

namespace {

// A minimal object of one Int32 that counts its loads, so a test can tell whether its reader was
// called at all.
struct Sample : Vyk::ISerializable
{
    std::int32_t value = 0;
    int loads = 0;
    void serialize_to(Vyk::IArchive& a, unsigned) const override { a.WriteInt32(value); }
    void serialize_from(Vyk::IArchive& a) override
    {
        ++loads;
        a.ReadInt32(value);
    }
};

} // namespace

TEST(ByteVectorArchive, WholeObjectCalls)
{
    Sample sample;
    sample.value = 5;
    Bytes bytes{1, 2, 3};
    // The old three bytes are replaced, not appended to. The 64 asks for capacity and does not
    // affect the size, which is 4.
    EXPECT_TRUE(Vyk::SaveToByteVector(bytes, sample, 64));
    EXPECT_EQ(bytes, (Bytes{5, 0, 0, 0}));
    EXPECT_GE(bytes.capacity(), 64u);

    Sample loaded;
    EXPECT_TRUE(Vyk::LoadFromByteVector(loaded, bytes));
    EXPECT_EQ(loaded.value, 5);

    Sample untouched;
    // An empty vector counts as success without calling the reader, so the object keeps its
    // values.
    EXPECT_TRUE(Vyk::LoadFromByteVector(untouched, Bytes{}));
    EXPECT_EQ(untouched.loads, 0);

    // One byte is too short for the Int32, and the archive's exception reaches the caller instead
    // of a false result.
    EXPECT_THROW(Vyk::LoadFromByteVector(untouched, Bytes{1}), Vyk::IArchiveException);
}

TEST(ByteVectorFunctions, EditAndSearch)
{
    Bytes v{1, 2, 3, 4, 5};
    // The last argument is the first index looked at. A start equal to the size finds nothing and
    // is not an error.
    EXPECT_EQ(Vyk::ByteVectorFind(v, 3, 0), 2);
    EXPECT_EQ(Vyk::ByteVectorFind(v, 3, 3), -1);
    EXPECT_EQ(Vyk::ByteVectorFind(v, 1, 5), -1);
    // The 2 at index 1 lies before the start, so the first hit is the 4 at index 3.
    EXPECT_EQ(Vyk::ByteVectorFindAny(v, {9, 4, 2}, 2), 3);
    EXPECT_EQ(Vyk::ByteVectorFindAny(v, {}, 0), -1);

    // The arguments are a position and a count. Three bytes from index 3 would pass the end of
    // five, so nothing is erased and 0 returned; two from index 1 removes the 2 and the 3.
    EXPECT_EQ(Vyk::ByteVectorErase(v, 3, 3), 0u);
    EXPECT_EQ(Vyk::ByteVectorErase(v, 1, 2), 2u);
    EXPECT_EQ(v, (Bytes{1, 4, 5}));
    // The result is the number of bytes cut off: none when the vector already has that size, two
    // when three shrink to one.
    EXPECT_EQ(Vyk::ByteVectorTruncate(v, 3), 0u);
    EXPECT_EQ(Vyk::ByteVectorTruncate(v, 1), 2u);
    EXPECT_EQ(v, (Bytes{1}));

    // Takes two bytes of the source from index 1, so the 7 is left out.
    Vyk::ByteVectorAppendFrom(v, Bytes{7, 8, 9}, 1, 2);
    EXPECT_TRUE(Vyk::ByteVectorEquals(v, Bytes{1, 8, 9}));
    EXPECT_FALSE(Vyk::ByteVectorEquals(v, Bytes{1, 8}));

    Bytes empty;
    EXPECT_EQ(Vyk::ByteVectorData(empty), nullptr);
    EXPECT_EQ(Vyk::ByteVectorData(v), v.data());
}
