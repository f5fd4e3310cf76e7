/*
 * Checks reading of binary values and counted arrays out of a byte buffer. The reads share a
 * position that the caller owns: a successful read moves it on, so the next one continues there.
 * An array is a 32-bit count followed by its records, and a count that promises more than the
 * buffer holds must raise an error and leave the output as it was.
 */
#include "core/binary_read.h"
#include "core/triangle_mesh.h"
#include "core/vertex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The count is copied in the machine's own byte order and need not agree with the trailing bytes,
// which is how the error cases get a count that lies.
std::vector<std::uint8_t> BinaryReadBytes(std::uint32_t count, std::size_t trailing)
{
    std::vector<std::uint8_t> bytes(4 + trailing, 0xAB);
    std::memcpy(bytes.data(), &count, 4);
    return bytes;
}

TEST(BinaryRead, PointTypesMatchTheirFileRecords)
{
    // Padding or an extra member would change these sizes, and the memory layout would no longer
    // equal the file record.
    EXPECT_EQ(sizeof(Vyk::vertex<double>), 16u);
    EXPECT_EQ(sizeof(Vyk::vertex3d<double, double>), 24u);
    EXPECT_EQ(sizeof(Vyk::cg::triangle_mesh<>::triangle), 12u);
    Vyk::vertex3d<double, double> v;
    v.x = 1;
    v.y = 2;
    v.z = 3;
    double raw[3];
    std::memcpy(raw, &v, sizeof raw);
    EXPECT_EQ(raw[0], 1);
    EXPECT_EQ(raw[1], 2);
    EXPECT_EQ(raw[2], 3);
}

TEST(BinaryRead, CheckedValueMovesPastItOrThrowsInPlace)
{
    const std::vector<std::uint8_t> bytes = {1, 0, 0, 0, 2, 0};
    std::size_t position = 0;
    EXPECT_EQ(Vyk::read_checked_buffer<std::uint32_t>(bytes, position), 1u);
    EXPECT_EQ(position, 4u);
    EXPECT_EQ(Vyk::read_checked_buffer<std::uint16_t>(bytes, position), 2u);
    try {
        Vyk::read_checked_buffer<std::uint8_t>(bytes, position);
        FAIL() << "read past the end";
    } catch (const Vyk::end_of_buffer_read_error& e) {
        EXPECT_STREQ(e.what(), "read_checked_buffer: read past end of buffer");
    }
    // The four-byte and two-byte reads used up all six bytes; the failed read must not move the
    // position.
    EXPECT_EQ(position, 6u);
}

TEST(BinaryRead, ArrayReadsExactlyWhatTheCountSays)
{
    auto bytes = BinaryReadBytes(2, 2 * 24 + 3); // trailing bytes are left for the next read
    std::size_t position = 0;
    std::vector<Vyk::vertex3d<double, double>> out;
    Vyk::binary_read(bytes, position, out);
    EXPECT_EQ(out.size(), 2u);
    // The count takes 4 bytes and two records of 24 take 48, so reading stops at 52 of the 55
    // bytes.
    EXPECT_EQ(position, 4u + 48u);

    auto empty = BinaryReadBytes(0, 0);
    position = 0;
    Vyk::binary_read(empty, position, out);
    EXPECT_TRUE(out.empty());
}

TEST(BinaryRead, ArrayErrors)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* text;
    };
    const Case cases[] = {
        {"no count", {1, 2, 3}, "read_checked_buffer: read past end of buffer"},
        {"one record short", BinaryReadBytes(2, 47), "binary_read: array extends past the end of the input"},
        // 0x0AAAAAAB * 24 wraps to 8 in 32 bits: must not pass as 8 bytes nor allocate 6 GB.
        {"product beyond 32 bits", BinaryReadBytes(0x0AAAAAABu, 8),
         "binary_read: array extends past the end of the input"},
        {"largest count", BinaryReadBytes(0xFFFFFFFFu, 24), "binary_read: array extends past the end of the input"},
    };
    for (const auto& c : cases) {
        // One element is put in beforehand so that an output cleared or resized before the failure
        // shows up.
        std::vector<Vyk::vertex3d<double, double>> out(1);
        std::size_t position = 0;
        try {
            Vyk::binary_read(c.bytes, position, out);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Vyk::end_of_buffer_read_error& e) {
            // Caught as the base, an array error still reports its own text.
            EXPECT_STREQ(e.what(), c.text) << c.what;
        }
        EXPECT_EQ(out.size(), 1u) << c.what << ": output changed";
    }
    // The table catches the base class; here the array error's own type is checked. Three doubles
    // need 24 bytes and 16 are there.
    EXPECT_THROW(
        {
            std::size_t position = 0;
            std::vector<double> out;
            Vyk::binary_read(BinaryReadBytes(3, 16), position, out);
        },
        Vyk::array_read_error);
}

} // namespace
