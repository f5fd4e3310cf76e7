/*
 * Round-trips the map of ADCP entries through a byte vector and pins its layout: four bytes of
 * version and four of entry count, then per entry a 152-byte profile followed by its 48-byte
 * cells. Helpers build entries whose profile agrees with its cell list, and the tests compare
 * bytes, patch counts or splice payloads together. Failing reads work on a map of the test,
 * because what they leave behind is checked too.
 */
#include "server_results/adcp_results.h"

#include "server_results/tests/record_test_support.h"

#include <gtest/gtest.h>

namespace adcp_results_test {

namespace rts = record_test_support;
using Bytes = std::vector<std::uint8_t>;
using Vyk::Adcp::AdcpCell;
using Vyk::Adcp::AdcpEntry;
using Vyk::Adcp::AdcpProfile;
using Vyk::Adcp::AdcpResults;
using Vyk::Adcp::CAdcpResultsSerializer;

Bytes Written(const AdcpResults& results)
{
    Bytes bytes;
    Vyk::ByteVectorArchive archive(bytes);
    CAdcpResultsSerializer::serialize_to(archive, results);
    return bytes;
}

// Reads the bytes into results; answers the bytes consumed.
std::uint32_t Read(const Bytes& bytes, AdcpResults& results)
{
    // Reading runs on a copy, so the caller's bytes stay unchanged.
    Bytes copy = bytes;
    Vyk::ByteVectorArchive archive(copy);
    CAdcpResultsSerializer::serialize_from(archive, results);
    return archive.ReadPosition();
}

// An entry of the key with count cells, each marked by its index.
AdcpEntry EntryOf(std::int32_t key, std::uint32_t count)
{
    AdcpEntry entry;
    entry.profile.SetKey(key);
    entry.profile.bytes[100] = static_cast<std::uint8_t>(key);
    for (std::uint32_t i = 0; i < count; ++i) {
        AdcpCell cell;
        // The mark sits in the last of the 48 bytes and starts at 1, so a shifted or zeroed cell
        // shows; the cell with index 2 carries 3.
        cell.bytes[47] = static_cast<std::uint8_t>(i + 1);
        entry.cells.push_back(cell);
    }
    entry.profile.SetCellCount(count);
    return entry;
}

void ExpectReadFails(const Bytes& bytes, const std::string& text, AdcpResults& results)
{
    try {
        Read(bytes, results);
        ADD_FAILURE() << "no archive error";
    } catch (const Vyk::IArchiveException& e) {
        EXPECT_EQ(e.code(), 7);
        EXPECT_EQ(std::string(e.what()), rts::ArchiveErrorText(7, text));
    }
}

TEST(AdcpResults, NewRecordsAndEmptyMap)
{
    const AdcpProfile profile;
    EXPECT_EQ(profile.bytes[0], 1);
    EXPECT_EQ(profile.Key(), 0);
    EXPECT_EQ(profile.CellCount(), 0u);
    EXPECT_EQ(AdcpCell().bytes[0], 1);

    const Bytes empty = Written({});
    EXPECT_EQ(empty, (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
    // Starts with an entry, so an empty payload has to clear the map, not merely add nothing.
    AdcpResults results{{1, EntryOf(1, 1)}};
    EXPECT_EQ(Read(empty, results), 8u);
    EXPECT_TRUE(results.empty());
}

TEST(AdcpResults, KeysInAscendingOrderAndRoundTrip)
{
    const AdcpResults results{{9, EntryOf(9, 2)}, {3, EntryOf(3, 1)}};
    const Bytes bytes = Written(results);
    // 8 + 152 + 48 = 208 bytes precede the entry of key 9, so its key, 20 bytes into the profile,
    // sits at 228.
    ASSERT_EQ(bytes.size(), 8u + 152 + 48 + 152 + 2 * 48);
    EXPECT_EQ(rts::ValueAt<std::int32_t>(bytes, 8 + 20), 3);
    EXPECT_EQ(rts::ValueAt<std::int32_t>(bytes, 8 + 152 + 48 + 20), 9);

    AdcpResults read;
    EXPECT_EQ(Read(bytes, read), bytes.size());
    EXPECT_EQ(read, results);
}

TEST(AdcpResults, CellCountOfTheProfileDecides)
{
    // Three cells after a profile that says 3, then a fourth byte block that
    // belongs to nothing: reading stops after exactly 3 x 48 bytes.
    Bytes bytes = Written({{4, EntryOf(4, 3)}});
    const std::size_t written = bytes.size();
    // The payload is 8 + 152 + 144 = 304 bytes; the filler reaches 352, and the read position must
    // still be 304.
    bytes.resize(written + 48, 0xAB);
    AdcpResults read;
    EXPECT_EQ(Read(bytes, read), written);
    ASSERT_EQ(read.at(4).cells.size(), 3u);
    EXPECT_EQ(read.at(4).cells[2].bytes[47], 3);
}

TEST(AdcpResults, RepeatedKeyKeepsTheLaterEntry)
{
    const Bytes first = Written({{5, EntryOf(5, 2)}});
    const Bytes second = Written({{5, EntryOf(5, 0)}});
    // One header with version 1 and count 2 replaces those of the two payloads, whose first 8
    // bytes are skipped below. The later entry has no cells, which tells it apart from the earlier
    // one.
    Bytes bytes{1, 0, 0, 0, 2, 0, 0, 0};
    bytes.insert(bytes.end(), first.begin() + 8, first.end());
    bytes.insert(bytes.end(), second.begin() + 8, second.end());
    AdcpResults read;
    EXPECT_EQ(Read(bytes, read), bytes.size());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(read.at(5).cells.empty());
}

TEST(AdcpResults, WriterPutsTheListsCountIntoTheProfile)
{
    AdcpEntry entry = EntryOf(7, 2);
    entry.profile.SetCellCount(5); // disagrees with its list
    const Bytes bytes = Written({{7, entry}});
    EXPECT_EQ(rts::ValueAt<std::uint32_t>(bytes, 8 + 36), 2u);
    EXPECT_EQ(bytes.size(), 8u + 152 + 2 * 48);

    AdcpResults read;
    EXPECT_EQ(Read(bytes, read), bytes.size());
    // The entry read back carries the written count 2, so the expected entry gives up its 5 before
    // the comparison.
    entry.profile.SetCellCount(2);
    EXPECT_EQ(read.at(7), entry);
}

TEST(AdcpResults, ReadErrors)
{
    // This entry must vanish even though the version is refused.
    AdcpResults results{{1, EntryOf(1, 0)}};
    ExpectReadFails({2, 0, 0, 0, 0, 0, 0, 0},
                    "Unsupported version in Vyk::Adcp::CAdcpResultsSerializer::serialize_from",
                    results);
    EXPECT_TRUE(results.empty());

    // Entry count beyond the bytes: the entries read before the failure stay.
    ExpectReadFails({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0}, rts::kOutsideBlock, results);
    EXPECT_TRUE(results.empty());
    Bytes moreClaimed = Written({{3, EntryOf(3, 1)}, {4, EntryOf(4, 0)}});
    rts::PutAt<std::uint32_t>(moreClaimed, 4, 3u);
    ExpectReadFails(moreClaimed, rts::kOutsideBlock, results);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results.at(3).cells.size(), 1u);
    EXPECT_TRUE(results.at(4).cells.empty());

    // A cell count beyond the bytes.
    Bytes hugeCells = Written({{2, EntryOf(2, 0)}, {6, EntryOf(6, 1)}});
    // The first entry has no cells, so the second profile starts at 160 and its cell count at 196.
    // Entry 6 fails in its cells and must not reach the map.
    rts::PutAt<std::uint32_t>(hugeCells, 8 + 152 + 36, 4000000000u);
    ExpectReadFails(hugeCells, rts::kOutsideBlock, results);
    ASSERT_EQ(results.size(), 1u); // the first entry stays
    EXPECT_EQ(results.begin()->first, 2);
}

} // namespace adcp_results_test
