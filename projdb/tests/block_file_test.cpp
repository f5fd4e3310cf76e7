/*
 * Tests the walks over a block file, which is a 4-byte block count followed by blocks of an 8-byte
 * header (id, data size) and their data. The tests write such files byte by byte or through
 * BeginBlock and EndBlock, run the walks, and check both the result and the file position left
 * behind, because the next call starts from there. A miss is expected to rewind to 0, while
 * recounting and marking give the caller its position back. Damaged counts and sizes are part of
 * the input, so that a walk has to end at the data really present.
 */
#include "projdb/blockfile/block_file.h"

#include "platform/mfc/cexception.h"
#include "projdb/history_list.h"
#include "projdb/tests/block_file_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace blockfile_test {

using projdb_test::AppendInt32;
using projdb_test::BlockFileBytes;

class BlockFile : public projdb_test::TempFolderTest
{
protected:
    // Collects the lines of DumpProjectFile as std::string, so that a whole dump can be compared
    // with a list in one EXPECT_EQ.
    std::vector<std::string> Dump(CFile& file)
    {
        CStringArray lines;
        DumpProjectFile(file, lines);
        std::vector<std::string> out;
        for (INT_PTR i = 0; i < lines.GetSize(); ++i)
            out.emplace_back(static_cast<const char*>(lines[i]));
        return out;
    }

    // Reused within a test: the loops must close it before the next OpenWith, which rewrites and
    // reopens the same setup.db.
    CFile file;
};

// Both sections keep their heading when there is nothing to list under them.
const std::vector<std::string> kEmptyDump = {
    "---------- Vyk File contains 0 blocks ----------",
    "---------- History list -------------------------",
    "---------- Vyk File end -------------------------",
};

TEST_F(BlockFile, CountZeroOrFourBytesHoldNoBlocks)
{
    // A count of 0 hides the block behind it from every walk.
    for (const std::string& bytes : {BlockFileBytes(0, {}), BlockFileBytes(0, {{35, "abc"}})}) {
        SCOPED_TRACE(bytes.size());
        OpenWith(file, bytes);
        // Starting off zero makes the position check below meaningful: only a rewind by the failed
        // search can bring it to 0.
        file.Seek(2, CFile::begin);
        EXPECT_FALSE(FindBlock(file, 35));
        EXPECT_EQ(file.GetPosition(), 0u);
        EXPECT_EQ(Dump(file), kEmptyDump);
        // Unlike a failed search, recounting returns to the position it was called at. The count
        // stays 0 even for the file that has a block behind it.
        file.Seek(3, CFile::begin);
        RecountBlocks(file);
        EXPECT_EQ(file.GetPosition(), 3u);
        EXPECT_EQ(ReadBlockCount(file), 0);
        file.Close();
    }
}

TEST_F(BlockFile, RecountCountsBlocksToTheEnd)
{
    // The stored count of 1 is too low. The empty block with id 0 counts like the others, giving
    // 3.
    OpenWith(file, BlockFileBytes(1, {{5, "abcd"}, {0, ""}, {35, "xy"}}));
    RecountBlocks(file);
    EXPECT_EQ(ReadBlockCount(file), 3);
}

TEST_F(BlockFile, ShortFileHasCountZero)
{
    // Two bytes cannot hold the 4-byte count. Id 0 is sought because a header wrongly read as
    // zeros would match it.
    OpenWith(file, std::string("\x05\x00", 2));
    EXPECT_EQ(ReadBlockCount(file), 0);
    EXPECT_FALSE(FindBlock(file, 0));
    EXPECT_EQ(file.GetPosition(), 0u);
}

// The largest count is walked in full; one more refuses the file.
TEST_F(BlockFile, CountLimitIsTenThousand)
{
    // Only the last block has id 9, so finding it proves that the walk went through every block
    // before it.
    std::vector<std::pair<std::int32_t, std::string>> blocks(kMaxBlockCount, {5, ""});
    blocks.back().first = 9;
    for (const int count : {kMaxBlockCount, kMaxBlockCount + 1}) {
        SCOPED_TRACE(count);
        // Both files hold the same blocks and differ in the count alone, so the miss in the second
        // comes from the count and not from a missing block.
        OpenWith(file, BlockFileBytes(count, blocks));
        const bool found = FindBlock(file, 9);
        EXPECT_EQ(found, count == kMaxBlockCount);
        // An empty block is just its 8-byte header, so the last one starts at 4 + 8 *
        // (kMaxBlockCount - 1). A find leaves the file on the header, not on the data.
        EXPECT_EQ(file.GetPosition(), found ? 4u + 8u * (kMaxBlockCount - 1) : 0u);
        file.Close();
    }
}

TEST_F(BlockFile, FirstOfTwoBlocksWithOneIdIsTaken)
{
    OpenWith(file, BlockFileBytes(3, {{5, "a"}, {9, "first"}, {9, "second"}}));
    ASSERT_TRUE(FindBlock(file, 9));
    EXPECT_EQ(file.GetPosition(), 4u + 9u);

    CFile copy;
    Create(copy, "copy.db");
    // The copy is the bare block, header and data without a count in front: 8 + 5 = 13 bytes for
    // "first".
    ASSERT_TRUE(CopyBlock(file, &copy, 9));
    copy.Close();
    std::string expected;
    projdb_test::AppendBlock(expected, 9, "first");
    EXPECT_EQ(Content("copy.db"), expected);

    // A missing target and a missing block are both reported by false, not by an exception.
    EXPECT_FALSE(CopyBlock(file, nullptr, 9));
    EXPECT_FALSE(CopyBlock(file, &copy, 4));
}

TEST_F(BlockFile, SkipAndHeaderWalks)
{
    OpenWith(file, BlockFileBytes(2, {{5, "abc"}, {9, "de"}}));
    ASSERT_TRUE(SkipBlock(file, 5));
    // Count, header and 3 data bytes: the file now stands at 15, on the header of block 9.
    EXPECT_EQ(file.GetPosition(), 4u + 8u + 3u);
    EXPECT_FALSE(SkipBlock(file, 7));
    EXPECT_EQ(file.GetPosition(), 0u);

    sBlockHeader header;
    ASSERT_TRUE(ReadFirstBlockHeader(file, header));
    EXPECT_EQ(header.Id, 5);
    EXPECT_EQ(header.Size, 3u);
    ASSERT_TRUE(ReadNextBlockHeader(file, header));
    EXPECT_EQ(header.Id, 9);
    EXPECT_EQ(header.Size, 2u);
    // Two blocks are counted and present, so the step behind the second one ends the walk.
    EXPECT_FALSE(ReadNextBlockHeader(file, header));

    // SkipCurrentBlock takes the block at the current position, so the file must stand on a header
    // first. The two skips lead from 4 to 15 and on to 25, the end of the file, where the third
    // fails.
    file.Seek(4, CFile::begin);
    EXPECT_TRUE(SkipCurrentBlock(file));
    EXPECT_TRUE(SkipCurrentBlock(file));
    EXPECT_FALSE(SkipCurrentBlock(file));
}

TEST_F(BlockFile, UnusedHistoryBlockIsListedAndNotFound)
{
    // Recounting walks only from a positive count.
    OpenWith(file, BlockFileBytes(1, {}));
    // Save writes at the current position, so the history block has to be put behind the count.
    file.SeekToEnd();
    CHisList().Save(file);
    RecountBlocks(file);
    ASSERT_TRUE(FindBlock(file, 35));

    // Position 6 lies inside a header, a place no walk would end at by itself, so it shows that
    // marking restores the caller's position.
    file.Seek(6, CFile::begin);
    MarkBlocksUnused(file, 35);
    EXPECT_EQ(file.GetPosition(), 6u);
    EXPECT_FALSE(FindBlock(file, 35));
    // Marking changes the id to 0 and leaves the block in place, still counted and with its size.
    // The offset listed is that of the data: 4 + 8 = 12. No entries follow the history heading, as
    // the block is no longer found under 35.
    EXPECT_EQ(Dump(file), (std::vector<std::string>{
                              "---------- Vyk File contains 1 blocks ----------",
                              " Block Id 0 'Unused block type' Offset 12 Size 11280",
                              "---------- History list -------------------------",
                              "---------- Vyk File end -------------------------",
                          }));
}

TEST_F(BlockFile, MarkNonEventBlocksKeepsEventBlocks)
{
    OpenWith(file, BlockFileBytes(4, {{5, "a"}, {7, "bb"}, {15, ""}, {33, "c"}}));
    MarkNonEventBlocksUnused(file);
    // Blocks 7 and 15 keep their ids, even the empty one. The others get id 0, while their sizes,
    // their data and the count stay, so no block moves.
    EXPECT_EQ(Content(), BlockFileBytes(4, {{0, "a"}, {7, "bb"}, {15, ""}, {0, "c"}}));
}

TEST_F(BlockFile, BlockTypeNames)
{
    struct Case
    {
        int id;
        const char* name;
    };
    const Case cases[] = {
        {0, "Unused block type"},         {1, "Header Definitions (old)"},  {7, "Observation Events"},
        {15, "Observation Events"},       {23, "Echosounder Definitions"},  {24, "Height Definitions (old)"},
        {25, "Height Definitions (old)"}, {28, "Height Definitions (old)"}, {30, "Height Definitions (old)"},
        {33, "Header Definitions"},       {35, "History Information"},      {46, "Shared Display Files Definitions"},
        {-1, "Unknown block type"},       {47, "Unknown block type"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GetBlockTypeName(c.id), c.name) << c.id;
}

TEST_F(BlockFile, EndBlockFramesTheBytesWritten)
{
    Create(file);
    const std::string count(4, '\0');
    file.Write(count.data(), 4);
    // BeginBlock leaves room for the 8-byte header and returns where the data starts: 4 + 8 = 12.
    const ULONGLONG start = BeginBlock(file);
    EXPECT_EQ(start, 12u);
    file.Write("hello", 5);
    // The size is 17 - 12 = 5. EndBlock goes back to fill in the header and then returns to the
    // end of the data, so that another block can follow.
    EndBlock(file, start, file.GetPosition() - start, 31);
    EXPECT_EQ(file.GetPosition(), 17u);
    file.Close();
    // The count is still 0: ending a block does not count it, which is left to RecountBlocks.
    EXPECT_EQ(Content(), BlockFileBytes(0, {{31, "hello"}}));
}

// A size that does not fit the header's 32 bits would frame a wrong block.
TEST_F(BlockFile, EndBlockRefusesFourGibibytes)
{
    Create(file);
    const std::string count(4, '\0');
    file.Write(count.data(), 4);
    const ULONGLONG start = BeginBlock(file);
    file.Write("x", 1);
    // Cut to 32 bits these sizes would become 0 and 5, both of which look valid in a header.
    for (const ULONGLONG size : {0x100000000ull, 0x100000005ull}) {
        bool thrown = false;
        try {
            EndBlock(file, start, size, 31);
        } catch (CFileException* e) {
            thrown = true;
            // MFC exceptions are thrown by pointer, and the handler that ends them has to free
            // them with Delete.
            e->Delete();
        }
        EXPECT_TRUE(thrown) << size;
    }
    file.Close();
    // The refusal comes before the header is written: the count and the 8 reserved bytes are still
    // zero.
    EXPECT_EQ(Content(), std::string(12, '\0') + "x");
}

TEST_F(BlockFile, CheckBlockFile)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool whole;
        ULONGLONG position;
    };
    // The second header promises 4 bytes and only 3 follow.
    std::string pastTheEnd = BlockFileBytes(2, {{5, "abc"}});
    AppendInt32(pastTheEnd, 9);
    AppendInt32(pastTheEnd, 4);
    pastTheEnd += "abc";
    // The position tells how far the check got. Blocks beyond the count do no harm: "all counted"
    // stops at 23, before the third block. A bad block leaves the file on its own header, at 15,
    // and a huge count ends where the blocks do.
    const std::vector<Case> cases = {
        {"all counted", BlockFileBytes(2, {{5, "abc"}, {9, ""}, {3, "z"}}), true, 4 + 11 + 8},
        {"count 0", BlockFileBytes(0, {{5, "abc"}}), true, 4},
        {"negative count", BlockFileBytes(-1, {{5, "abc"}}), false, 4},
        {"count beyond the blocks", BlockFileBytes(5, {{5, "abc"}, {9, "de"}}), false, 4 + 11 + 10},
        {"huge count", BlockFileBytes(2000000000, {{5, "abc"}}), false, 4 + 11},
        {"cut header", BlockFileBytes(2, {{5, "abc"}}) + "\x09\0\0", false, 4 + 11},
        {"data past the end", pastTheEnd, false, 4 + 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenWith(file, c.bytes);
        EXPECT_EQ(CheckBlockFile(file), c.whole);
        EXPECT_EQ(file.GetPosition(), c.position);
        file.Close();
    }
}

TEST_F(BlockFile, CollectBlocksAfterObservationEvents)
{
    std::string block5, block6, block7;
    projdb_test::AppendBlock(block5, 5, "abc");
    projdb_test::AppendBlock(block6, 6, "");
    projdb_test::AppendBlock(block7, 7, "f");
    struct Case
    {
        const char* what;
        std::string bytes;
        bool found;
        std::string collected;
    };
    // Block 6 claims 1000 bytes that are not there, so it is left out while block 5 before it is
    // kept.
    std::string pastTheEnd = BlockFileBytes(3, {{7, "e"}, {5, "abc"}});
    AppendInt32(pastTheEnd, 6);
    AppendInt32(pastTheEnd, 1000);
    // Collecting starts behind the first block 7, so that one is left out and a later block 7 is
    // taken with its header. With a count of 2 the walk ends before block 6. A count of 0 still
    // looks at the first block, which is enough to find block 7 but collects nothing.
    const std::vector<Case> cases = {
        {"no block 7", BlockFileBytes(2, {{5, "abc"}, {6, ""}}), false, ""},
        {"block 7 last", BlockFileBytes(2, {{5, "abc"}, {7, "e"}}), true, ""},
        {"after block 7", BlockFileBytes(4, {{7, "e"}, {5, "abc"}, {7, "f"}, {6, ""}}), true, block5 + block7 + block6},
        {"uncounted blocks", BlockFileBytes(2, {{7, "e"}, {5, "abc"}, {6, ""}}), true, block5},
        {"count 0 walks one", BlockFileBytes(0, {{7, "e"}, {5, "abc"}}), true, ""},
        {"data past the end", pastTheEnd, true, block5},
        {"huge count", BlockFileBytes(2000000000, {{7, "e"}, {5, "abc"}}), true, block5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenWith(file, c.bytes);
        CByteArray blocks;
        // A byte left over from before must be gone afterwards, also when no block 7 is found.
        blocks.Add(1);
        EXPECT_EQ(CollectBlocksAfterObservationEvents(file, blocks), c.found);
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(blocks.GetData()), static_cast<std::size_t>(blocks.GetSize())),
            c.collected);
        file.Close();
    }
}

TEST_F(BlockFile, DumpListsBlocksAndHistory)
{
    OpenWith(file, BlockFileBytes(1, {}));
    file.SeekToEnd();
    const ULONGLONG start = BeginBlock(file);
    file.Write("abc", 3);
    EndBlock(file, start, 3, 5);
    CHisList history;
    const SYSTEMTIME begin{2024, 3, 0, 5, 12, 34, 56, 789};
    // Entries are set by index from 0 and listed from 1, so index 2 appears as [3]. No end time is
    // set, which the dump shows as Invalid.
    history.SetEntryTime(2, 0, &begin, false);
    history.SetEntryText(2, "surveyor", "copied");
    history.Save(file);
    RecountBlocks(file);

    // The second offset follows from the first: 12 + 3 data bytes + 8 header bytes = 23.
    EXPECT_EQ(Dump(file), (std::vector<std::string>{
                              "---------- Vyk File contains 2 blocks ----------",
                              " Block Id 5 'Object Definitions' Offset 12 Size 3",
                              " Block Id 35 'History Information' Offset 23 Size 11280",
                              "---------- History list -------------------------",
                              "[3]: version 1, action 2, start time 12:34:56.789",
                              "       end time Invalid, user surveyor, comment copied",
                              "---------- Vyk File end -------------------------",
                          }));
}

} // namespace blockfile_test
