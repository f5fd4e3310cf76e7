/*
 * Checks the byte layout, defaults, versions and equality of the pipe handling record. Each test
 * builds a default or a filled record, writes it with BytesOf and, where needed, patches bytes at
 * offsets derived from the constants below. The payload has variable parts, a text and a catenary,
 * so those constants hold only while both are empty. Four positions come before the catenary and
 * three after the first raw block, which is why older, shorter payloads fill only part of the
 * list.
 */
#include "server_results/pipe_results.h"

#include "record_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace rts = record_test_support;
using Vyk::Pipe::PipeHandlingResults;
using Vyk::Pipe::PipePosition;

// Offsets in a version-5 payload with an empty text and catenary.
constexpr std::size_t kPipeFirstItemOffset = 1 + 4 + 16;
// A position is 137 bytes, a version byte and 136 of data. After four of them come the text
// length, four doubles and the 58 bytes of an empty catenary: 21 + 548 + 4 + 32 + 58 = 663.
constexpr std::size_t kPipeCatenaryEnd = kPipeFirstItemOffset + 4 * 137 + 4 + 4 * 8 + 58;
// The first raw block of 128 bytes and the last three positions lie between: 663 + 128 + 411 =
// 1202.
constexpr std::size_t kPipeParameterBlockOffset = kPipeCatenaryEnd + 128 + 3 * 137;

// Carried values differ by one from field to field, so two fields swapped in reading or writing
// would show up.
PipePosition PipeTestPosition(double x, double carried)
{
    PipePosition position;
    position.position.x = x;
    position.position.integer2 = 3;
    position.position.values[0] = carried;
    position.position.SetTime(CVYKTime(2022, 6, 1, 10, 0, 0.5));
    position.value10 = carried + 1;
    position.value11 = carried + 2;
    return position;
}

// Gives the fields values that differ from the defaults. Tests read into such a record to see
// which fields a read replaces and which it leaves alone.
PipeHandlingResults FilledPipeResults()
{
    PipeHandlingResults results;
    results.header_value = 77;
    results.time = CVYKTime(2022, 6, 1, 10, 0, 0.0);
    for (std::size_t i = 0; i < results.positions.size(); ++i)
        results.positions[i] = PipeTestPosition(static_cast<double>(i), 10.0 * i);
    results.text = "lay";
    results.values = {1.0, 2.0, 3.0, 4.0};
    MakeStraightCatenary(results.catenary, 2, {0, 0, 0}, {0, 10, -10}, 3);
    results.raw_block1.fill(0x11);
    results.parameter_block[0] = 0x22;
    results.raw_block2.fill(0x33);
    return results;
}

} // namespace

TEST(PipeResults, NewRecordCarriesTheProducersDefaults)
{
    const std::vector<std::uint8_t> bytes = rts::BytesOf(PipeHandlingResults());
    // The parameter block ends at 1202 + 320 = 1522, and the second raw block of 136 bytes
    // completes the 1658.
    ASSERT_EQ(bytes.size(), 1658u);
    EXPECT_EQ(bytes[0], 5);
    ASSERT_EQ(kPipeParameterBlockOffset, 1202u);
    // 1242 is offset 40 of the parameter block, and 1514 below is offset 312; both are in the full
    // list further down.
    EXPECT_EQ(rts::ValueAt<double>(bytes, 1242), 33.7);
    EXPECT_EQ(rts::ValueAt<std::uint32_t>(bytes, 1514), 6u);

    // The whole parameter block, every byte not listed zero.
    std::vector<std::uint8_t> expected(320);
    for (std::size_t offset : {4, 12, 20, 28})
        rts::PutAt(expected, offset, std::int32_t{-1});
    const std::pair<std::size_t, double> doubles[] = {{40, 33.7}, {48, 18.5},  {56, 12.343}, {64, 8.0},  {72, 3.0},
                                                      {80, 15.0}, {168, 87.6}, {176, 100.0}, {184, 7.0}, {192, 120.0}};
    for (const auto& [offset, value] : doubles)
        rts::PutAt(expected, offset, value);
    rts::PutAt(expected, 300, std::int32_t{1});
    rts::PutAt(expected, 308, std::int32_t{1});
    rts::PutAt(expected, 312, std::uint32_t{6});
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 1202, bytes.begin() + 1522), expected);

    // Starting from a filled record proves that the read overwrites old content; in a new record,
    // a field the read skipped would already hold its default.
    PipeHandlingResults read = FilledPipeResults();
    EXPECT_EQ(rts::ReadFrom(read, bytes), 1658u);
    EXPECT_EQ(read, PipeHandlingResults());
    PipeHandlingResults reset = FilledPipeResults();
    reset.Reset();
    EXPECT_EQ(rts::BytesOf(reset), bytes);
}

TEST(PipeResults, RoundTripsEveryFieldAndIgnoresReservedBytes)
{
    const PipeHandlingResults written = FilledPipeResults();
    std::vector<std::uint8_t> bytes = rts::BytesOf(written);
    // Reserved bytes 104 to 107 of position 1, after its version byte.
    for (std::size_t offset = 104; offset < 108; ++offset) {
        EXPECT_EQ(bytes[kPipeFirstItemOffset + 1 + offset], 0);
        // The writer puts zeros here. Other values must be accepted and must not affect the
        // result.
        bytes[kPipeFirstItemOffset + 1 + offset] = 0x5A;
    }
    // The added 1 steps over the version byte of the position. The day follows the reserved bytes
    // directly, and value11 at 128 is the last double of the 136.
    EXPECT_EQ(rts::ValueAt<std::int32_t>(bytes, kPipeFirstItemOffset + 1 + 108), written.positions[0].position.day);
    EXPECT_EQ(rts::ValueAt<double>(bytes, kPipeFirstItemOffset + 1 + 128), written.positions[0].value11);

    PipeHandlingResults read;
    EXPECT_EQ(rts::ReadFrom(read, bytes), bytes.size());
    EXPECT_EQ(read, written);
    // Equality of records leaves out this time, so it needs a check of its own.
    EXPECT_EQ(read.time, written.time);
    EXPECT_EQ(read.positions[6].position.Time(), CVYKTime(2022, 6, 1, 10, 0, 0.5));
}

TEST(PipeResults, OlderVersionsEndAfterTheCatenary)
{
    PipeHandlingResults older;
    older.header_value = 4;
    older.text = "v3";
    older.positions[3] = PipeTestPosition(3, 3);
    std::vector<std::uint8_t> bytes = rts::BytesOf(older);
    bytes[0] = 3;
    // The constant counts an empty text, so the two letters of "v3" are added: 663 + 2 = 665
    // bytes.
    bytes.resize(kPipeCatenaryEnd + older.text.size());

    const PipeHandlingResults before = FilledPipeResults();
    PipeHandlingResults read = before;
    EXPECT_EQ(rts::ReadFrom(read, bytes), bytes.size());
    EXPECT_EQ(read.header_value, 4u);
    EXPECT_EQ(read.text, "v3");
    EXPECT_EQ(read.positions[3], older.positions[3]);
    EXPECT_EQ(read.catenary, older.catenary);
    // Fields that an older payload lacks keep what the target held before. A caller that wants
    // defaults there has to reset the record before reading.
    EXPECT_EQ(read.raw_block1, before.raw_block1);
    EXPECT_EQ(read.parameter_block, before.parameter_block);
    EXPECT_EQ(read.raw_block2, before.raw_block2);
    for (std::size_t i = 4; i < 7; ++i)
        EXPECT_EQ(read.positions[i], before.positions[i]) << i;
}

TEST(PipeResults, UnsupportedVersionsFail)
{
    const std::vector<std::uint8_t> good = rts::BytesOf(PipeHandlingResults());
    const PipeHandlingResults before = FilledPipeResults();
    for (std::uint8_t version : {0, 6, 255}) {
        SCOPED_TRACE(static_cast<int>(version));
        std::vector<std::uint8_t> bytes = good;
        bytes[0] = version;
        PipeHandlingResults read = before;
        rts::ExpectReadFails(read, bytes, 7, "PipeHandlingResults");
        // Nothing was read.
        EXPECT_EQ(read, before);
    }
    // Position 1 and position 5.
    for (std::size_t item : {kPipeFirstItemOffset, kPipeCatenaryEnd + 128}) {
        SCOPED_TRACE(item);
        std::vector<std::uint8_t> bytes = good;
        ASSERT_EQ(bytes[item], 1);
        // Positions carry a version of their own, so the outer version 5 stays valid and the error
        // names the position type instead.
        bytes[item] = 2;
        PipeHandlingResults read;
        rts::ExpectReadFails(read, bytes, 7, "PipePosition");
    }
}

TEST(PipeResults, EqualityLeavesOutTheRecordsOwnTime)
{
    const PipeHandlingResults base = FilledPipeResults();
    PipeHandlingResults other = base;
    other.time = CVYKTime();
    // Reserved bytes are left out of the comparison as well, matching the read that ignores them.
    other.positions[2].position.reserved[1] = 9;
    EXPECT_EQ(other, base);

    other = base;
    // Only the record's own time is left out; the time inside a position counts.
    other.positions[2].position.seconds += 1.0;
    EXPECT_NE(other, base);
    other = base;
    // Last byte of the block, 0x33 in the filled record, so a comparison that stopped early would
    // miss it. The same goes for index 319 below.
    other.raw_block2[135] = 0;
    EXPECT_NE(other, base);
    other = base;
    other.parameter_block[319] = 1;
    EXPECT_NE(other, base);
    other = base;
    other.catenary.points[1].w = 2;
    EXPECT_NE(other, base);
}
