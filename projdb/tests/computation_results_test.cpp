/*
 * Checks the result records, their status texts and the search for a computation's result in a
 * shared IPC buffer. The plain tests fill records with junk, initialise them and read fields back
 * by byte offset, so they pin the binary layout as well as the values. The buffer tests lock a
 * named buffer, append header and result blocks through one fixture helper, run the search and
 * unlock. The mode passed to the search decides which status bits rule a result out, and the
 * acceptance table states that rule on its own.
 */
#include "projdb/computation_results.h"

#include "ipc/named_ipc_buffer.h"
#include "ipc/tests/ipc_test_support.h"
#include "projdb/record_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

namespace rb = Vyk::RecordBytes;

TEST(ComputationResultRecords, InitialisersSetTheNamedFields)
{
    sFiltNodeResult result;
    // The junk fill makes the zero check on byte 100 meaningful: it passes only if the initialiser
    // clears bytes it has no value for.
    result.bytes.fill(0xAB);
    InitResultRecord(result);
    EXPECT_EQ(rb::ReadUInt32(result.bytes, 0), 496u);
    EXPECT_EQ(rb::ReadInt16(result.bytes, 4), 258);
    EXPECT_EQ(result.Status(), 2);
    EXPECT_EQ(rb::ReadDouble(result.bytes, 344), 1.0);
    EXPECT_EQ(rb::ReadDouble(result.bytes, 352), 1.0);
    EXPECT_EQ(result.bytes[100], 0);

    sTimedFiltNodeResult timed;
    // The timed record carries the plain result 24 bytes further on: 0 becomes 24, 4 becomes 28,
    // the status at 12 becomes 36 and 344 becomes 368. That part ends at 24 + 496 = 520, so byte
    // 551 checks the tail behind it.
    timed.bytes.fill(0xCD);
    InitTimedResultRecord(timed);
    EXPECT_EQ(rb::ReadUInt32(timed.bytes, 24), 496u);
    EXPECT_EQ(rb::ReadInt16(timed.bytes, 28), 258);
    EXPECT_EQ(rb::ReadInt32(timed.bytes, 36), 2);
    EXPECT_EQ(rb::ReadDouble(timed.bytes, 368), 1.0);
    EXPECT_EQ(rb::ReadDouble(timed.bytes, 376), 1.0);
    EXPECT_EQ(timed.bytes[0], 0);
    EXPECT_EQ(timed.bytes[551], 0);

    sTimedFiltNodeResultLong longer;
    longer.bytes.fill(0xCD);
    InitTimedResultRecordLong(longer);
    EXPECT_EQ(rb::ReadInt32(longer.bytes, 36), 2);
    EXPECT_EQ(longer.bytes[567], 0);

    sKind2Record kind2;
    InitKind2Record(kind2);
    EXPECT_EQ(rb::ReadUInt32(kind2.bytes, 0), 232u);
    EXPECT_EQ(rb::ReadInt32(kind2.bytes, 192), -1);
    // The reset is partial. It puts 2 back at offset 32 and clears byte 7, but must leave byte 100
    // as the caller set it.
    rb::WriteInt32(kind2.bytes, 32, 0);
    kind2.bytes[7] = 9;
    kind2.bytes[100] = 9;
    ResetKind2Record(kind2);
    EXPECT_EQ(rb::ReadInt32(kind2.bytes, 32), 2);
    EXPECT_EQ(kind2.bytes[7], 0);
    EXPECT_EQ(kind2.bytes[100], 9);
}

TEST(ComputationResultRecords, AcceptanceByMode)
{
    struct Case
    {
        int mode;
        std::int32_t status;
        bool usable;
    };
    // Bit 2 rules a result out in modes 1 and 2, but mode 1 still takes it when 0x10000000 is set
    // too. Bit 0x200000 is refused by mode 1 and accepted by mode 2. Modes 0 and -1 take the
    // statuses tried here.
    const Case cases[] = {
        {0, 2, true},           {-1, 0x4, true},       {1, 0, true},         {1, 1, true},
        {1, 0x10000002, true},  {1, 2, false},         {1, 0x200000, false}, {2, 0x200000, true},
        {2, 0x200002, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsResultStatusAcceptable(c.mode, c.status), c.usable) << c.mode << " " << c.status;
}

TEST(ComputationResultTexts, StatusWords)
{
    // 0x90000002 has the bits 0x80000000, 0x10000000 and 2, yet yields two texts: "[Reset]"
    // appears for 0x80000000 alone, not beside "[Predicted]".
    EXPECT_EQ(GetResultStatusText(0x90000002U, ", "), "[Predicted], No data");
    EXPECT_EQ(GetResultStatusText(0x80300U, ", "), "Bad data, Disconnected, Snooped");
    EXPECT_EQ(GetResultStatusText(0, ", "), "OK");
    EXPECT_EQ(GetResultStatusText(0x80000000U, "/"), "[Reset]");
    EXPECT_EQ(GetComputationStatusText(0, 0, 0.0F, ", "), "OK");
    EXPECT_EQ(GetComputationStatusText(0x20, 0, 0.001F, ", "), "No convergence below 0.001");
    // 0x11 is two bits, 0x10 and 0x01, so two texts are joined by the given separator; the second
    // argument supplies the node number.
    EXPECT_EQ(GetComputationStatusText(0x11, 7, 0.0F, "; "), "No degrees of freedom; LSA singular at node 7");
    EXPECT_EQ(GetQualityText(0), "OK");
    // "OK" is reserved for zero. A value without a text of its own gives an empty string, so
    // callers cannot take empty to mean good.
    EXPECT_EQ(GetQualityText(2), "");
    EXPECT_EQ(GetQualityText(0x20000000U), "Old");
    EXPECT_STREQ(GetDopTypeName(3), "TDOP");
    EXPECT_STREQ(GetDopTypeName(4), "VDOP");
    EXPECT_STREQ(GetDopTypeName(7), "N/A");
    EXPECT_STREQ(GetDopTypeName(-1), "N/A");

    sFlaggedValue flagged;
    // With both bits set, 0x10 wins: the first value is taken and 0x20 is dropped from the stored
    // flags. The second value is used when 0x20 stands alone.
    SelectFlaggedValue(flagged, 0x30, 1.5F, 2.5F);
    EXPECT_EQ(flagged.flags, 0x10);
    EXPECT_EQ(flagged.value, 1.5F);
    SelectFlaggedValue(flagged, 0x20, 1.5F, 2.5F);
    EXPECT_EQ(flagged.value, 2.5F);
}

TEST(ComputationResultRecords, FileEntriesCompareTextsUpToTheirEnd)
{
    sFileEntry a;
    sFileEntry b;
    rb::WriteText(a.bytes, 0, 260, "one");
    rb::WriteText(b.bytes, 0, 260, "one");
    b.bytes[10] = 7; // behind the terminating zero
    EXPECT_TRUE(IsSameFileEntry(a, b));
    // Offset 270 lies behind the 260-byte text, so equal texts are not enough; this field takes
    // part in the comparison as well.
    rb::WriteInt16(b.bytes, 270, 1);
    EXPECT_FALSE(IsSameFileEntry(a, b));
}

class ComputationResultBuffer : public Vyk::testing::FreshNamespace
{
protected:
    // Appends a header block and, unless `withResults` is false, a result
    // block; record sizes may exceed the records this system knows.
    static void AddPair(CNamedIpcBuffer& buffer, int computationId, const std::vector<std::pair<int, int>>& nodes,
                        bool withResults = true, UINT headerSize = 40, UINT resultSize = 496)
    {
        const int ids[] = {1, 2};
        // An empty node list still reserves room for one record, so the result block never gets
        // size zero. Two nodes at the default size need 2 * 496 = 992 bytes.
        const UINT sizes[] = {headerSize, resultSize * static_cast<UINT>(std::max<std::size_t>(nodes.size(), 1))};
        const UINT recordSizes[] = {headerSize, resultSize};
        const int total = buffer.AddBlocks(withResults ? 2 : 1, ids, sizes, recordSizes); // the blocks held now
        // A fatal assertion in this helper leaves only the helper; the calling test goes on.
        ASSERT_GT(total, 0);
        // Block numbers count from 1 and the new blocks are the last ones. After a third pair the
        // total is 6, so the header is block 5 and the results are block 6.
        const int headerBlock = total - (withResults ? 1 : 0);
        std::vector<std::uint8_t> header(headerSize, 0x11);
        rb::WriteInt32(header, 32, computationId);
        ASSERT_NE(buffer.WriteRecord(headerBlock, 1, header.data()), 0);
        // SetRecordCount takes an index from 0, while WriteRecord takes a block number from 1,
        // hence the minus one here and the plain headerBlock for the result block below.
        buffer.Buffer().SetRecordCount(static_cast<std::uint32_t>(headerBlock - 1), 1);
        if (!withResults)
            return;
        int record = 1;
        for (const auto& [node, status] : nodes) {
            std::vector<std::uint8_t> result(resultSize, 0x22);
            rb::WriteInt32(result, 8, node);
            rb::WriteInt32(result, 12, status);
            ASSERT_NE(buffer.WriteRecord(headerBlock + 1, record++, result.data()), 0);
        }
        buffer.Buffer().SetRecordCount(static_cast<std::uint32_t>(headerBlock), static_cast<std::uint32_t>(nodes.size()));
    }
};

TEST_F(ComputationResultBuffer, HeaderBlockAloneYieldsNothing)
{
    CNamedIpcBuffer buffer("RESULTS", 1);
    ASSERT_TRUE(buffer.Lock());
    AddPair(buffer, 5, {}, false);
    sFiltNodeResult result;
    // Initialising first gives a known node id of 0, so the check after the failed search shows
    // that no node was delivered.
    InitResultRecord(result);
    EXPECT_FALSE(FindComputationResult(&buffer, 5, 100, nullptr, &result, 0));
    EXPECT_EQ(result.NodeId(), 0);
    EXPECT_FALSE(FindComputationResult(nullptr, 5, 100, nullptr, &result, 0));
    buffer.Unlock();
}

TEST_F(ComputationResultBuffer, RotationlessResultServesModeTwoAndModeOneGoesOn)
{
    CNamedIpcBuffer buffer("RESULTS", 1);
    ASSERT_TRUE(buffer.Lock());
    // Computation 5 appears in the first and third pair with 6 between them. Mode 2 stops at the
    // first pair. Mode 1 refuses 0x200000 there, passes over computation 6 and finds node 100 as
    // the second record of the third pair.
    AddPair(buffer, 5, {{100, 0x200000}});
    AddPair(buffer, 6, {{100, 0}});
    AddPair(buffer, 5, {{101, 0}, {100, 0x10000002}});

    sResultBlockHeader header;
    sFiltNodeResult result;
    ASSERT_TRUE(FindComputationResult(&buffer, 5, 100, &header, &result, 2));
    EXPECT_EQ(result.Status(), 0x200000);
    ASSERT_TRUE(FindComputationResult(&buffer, 5, 100, &header, &result, 1));
    EXPECT_EQ(result.Status(), 0x10000002); // the third pair
    EXPECT_EQ(rb::ReadInt32(header.bytes, 32), 5);
    EXPECT_FALSE(FindComputationResult(&buffer, 7, 100, &header, &result, 0));
    buffer.Unlock();
}

TEST_F(ComputationResultBuffer, ModeZeroAcceptsNoData)
{
    CNamedIpcBuffer buffer("RESULTS", 1);
    ASSERT_TRUE(buffer.Lock());
    AddPair(buffer, 5, {{100, 2}, {200, 1}});
    sFiltNodeResult result;
    EXPECT_FALSE(FindComputationResult(&buffer, 5, 100, nullptr, &result, 1));
    EXPECT_TRUE(FindComputationResult(&buffer, 5, 100, nullptr, &result, 0));
    // Both output pointers may be null, which turns the search into a plain test for a usable
    // result.
    EXPECT_TRUE(FindComputationResult(&buffer, 5, 200, nullptr, nullptr, 1));
    buffer.Unlock();
}

TEST_F(ComputationResultBuffer, WiderRecordsReadWithoutOverflow)
{
    CNamedIpcBuffer buffer("RESULTS", 1);
    ASSERT_TRUE(buffer.Lock());
    // The stored records are 64 and 600 bytes wide, more than the 40 and 496 used elsewhere. The
    // search must step by the stored size but copy no more than the caller's structures hold;
    // bytes 39 and 495 still carry the fill patterns 0x11 and 0x22.
    AddPair(buffer, 5, {{100, 0}}, true, 64, 600);
    sResultBlockHeader header;
    sFiltNodeResult result;
    ASSERT_TRUE(FindComputationResult(&buffer, 5, 100, &header, &result, 1));
    EXPECT_EQ(result.NodeId(), 100);
    EXPECT_EQ(result.bytes[495], 0x22);
    EXPECT_EQ(header.bytes[39], 0x11);

    // The short header holds the id at 20.
    CNamedIpcBuffer shortBuffer("SHORT", 1);
    ASSERT_TRUE(shortBuffer.Lock());
    const int ids[] = {1, 2};
    const UINT sizes[] = {100, 496};
    const UINT recordSizes[] = {100, 496};
    ASSERT_EQ(shortBuffer.AddBlocks(2, ids, sizes, recordSizes), 2);
    std::vector<std::uint8_t> shortHeader(100, 0);
    rb::WriteInt32(shortHeader, 20, 9);
    ASSERT_NE(shortBuffer.WriteRecord(1, 1, shortHeader.data()), 0);
    InitResultRecord(result);
    result.SetNodeId(100);
    result.SetStatus(0);
    ASSERT_NE(shortBuffer.WriteRecord(2, 1, result.bytes.data()), 0);
    // Index 1 is the second block, the one with the result record written just above.
    shortBuffer.Buffer().SetRecordCount(1, 1);
    sShortResultBlockHeader shortOut;
    EXPECT_TRUE(FindComputationResultShort(&shortBuffer, 9, 100, &shortOut, nullptr, 1));
    EXPECT_EQ(rb::ReadInt32(shortOut.bytes, 20), 9);
    shortBuffer.Unlock();
    buffer.Unlock();
}

} // namespace
