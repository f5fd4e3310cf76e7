/*
 * Checks the byte-level session buffer, the history buffer and the archive block buffer beneath
 * one pair of roles: an owner publishes bytes or a history, and a reader copies them out and
 * learns whether they are new since its last read. Inspect looks at the block itself, to tell the
 * allocated size from the record size. The last test damages a published block and expects the
 * reader to refuse it without touching the caller's data.
 */
#include "ipc/suite/session_buffer.h"

#include "ipc/suite/tests/damaged_block.h"
#include "ipc/tests/ipc_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Vyk::testing::BlockState;
using Vyk::testing::Inspect;
using SessionBufferTest = Vyk::testing::FreshNamespace;

// Counts up from 3 and wraps after 255, so index 252 holds 255 and index 253 holds 0. Neighbouring
// bytes differ, which makes a shifted copy fail the comparison.
std::vector<std::uint8_t> Pattern(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{3});
    return bytes;
}

} // namespace

TEST_F(SessionBufferTest, LongArchiveGrowsTheBlockAndKeepsTheRecordSize)
{
    SessionBuffer owner;
    const std::vector<std::uint8_t> bytes = Pattern(60000);
    ASSERT_TRUE(owner.WriteBytes(bytes.data(), bytes.size()));
    const BlockState state = Inspect("CTRL_SESSION_BUFFER");
    EXPECT_EQ(state.id, 0);
    EXPECT_EQ(state.size, 60000u);
    // Only the block grows to 60000 bytes; the record size keeps its 51200, so a reader that
    // relied on it would lose the last 8800 bytes.
    EXPECT_EQ(state.recordSize, 51200u);
    EXPECT_EQ(state.filled, 1u);

    SessionBuffer reader;
    CByteArray read;
    bool changed = false;
    ASSERT_TRUE(reader.ReadBytes(read, &changed));
    EXPECT_TRUE(changed);
    ASSERT_EQ(read.GetSize(), 60000);
    EXPECT_EQ(std::memcmp(read.GetData(), bytes.data(), bytes.size()), 0);

    // A shorter archive leaves the block as large as it was.
    ASSERT_TRUE(owner.WriteBytes(bytes.data(), 100));
    EXPECT_EQ(Inspect("CTRL_SESSION_BUFFER").size, 60000u);
}

TEST_F(SessionBufferTest, ReaderWaitsForTheFirstPublication)
{
    SessionBuffer reader;
    CByteArray read;
    EXPECT_FALSE(reader.ReadBytes(read));
    // Asked twice, because a failed first attempt must leave the reader able to try again and
    // succeed once an owner has published.
    EXPECT_FALSE(reader.ReadBytes(read));

    SessionBuffer owner;
    ASSERT_TRUE(owner.Open(0));
    const std::vector<std::uint8_t> bytes = Pattern(10);
    ASSERT_TRUE(owner.WriteBytes(bytes.data(), bytes.size()));
    bool changed = false;
    EXPECT_TRUE(reader.ReadBytes(read, &changed));
    EXPECT_TRUE(changed);
    // Ten bytes were written, yet the reader gets the whole 51200-byte record: the length of the
    // archive is not passed on, and the archive itself must tell where it ends.
    EXPECT_EQ(read.GetSize(), 51200);
    const SYSTEMTIME zero{};
    EXPECT_NE(std::memcmp(&reader.GetLastTime(), &zero, sizeof zero), 0);
}

TEST_F(SessionBufferTest, ReaderCannotPublish)
{
    SessionBuffer owner;
    ASSERT_TRUE(owner.Open(0));
    SessionBuffer reader;
    // The argument of Open sets the role: 0 opened the owner that publishes, 1 opens a reader,
    // whose writes are refused.
    ASSERT_TRUE(reader.Open(1));
    const std::uint8_t byte = 1;
    EXPECT_FALSE(reader.WriteBytes(&byte, 1));
}

TEST_F(SessionBufferTest, HistoryIsLoadedOnlyWhenPublishedAgain)
{
    SessionHistory::CHistory history;
    SessionHistory::CLine line;
    line.number = 12;
    line.text = "Block A";
    line.name = "L12";
    SessionHistory::CMetaData entry;
    entry.kind = SessionHistory::KIND_SURVEYED;
    history.AddEntry(line, entry);

    SessionHistoryBuffer owner;
    ASSERT_TRUE(owner.WriteHistory(history));

    SessionHistoryBuffer reader;
    SessionHistory::CHistory loaded;
    bool changed = false;
    ASSERT_TRUE(reader.ReadHistory(loaded, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(loaded.m_lines.GetCount(), 1);

    // Unchanged: the object is not touched.
    loaded.m_state = 77;
    ASSERT_TRUE(reader.ReadHistory(loaded, &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(loaded.m_state, 77);

    // Two publications in quick succession are both seen.
    history.m_state = 5;
    ASSERT_TRUE(owner.WriteHistory(history));
    ASSERT_TRUE(reader.ReadHistory(loaded, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(loaded.m_state, 5);
    history.m_state = 9;
    ASSERT_TRUE(owner.WriteHistory(history));
    ASSERT_TRUE(reader.ReadHistory(loaded, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(loaded.m_state, 9);
}

// A block whose descriptor or header a damaged, older or hostile writer
// left pointing outside the segment is refused, and the caller's array left
// alone, instead of read outside the segment or allocated at the size it
// claims.
TEST_F(SessionBufferTest, BlockOutsideTheSegmentReadsAsAnError)
{
    int n = 0;
    for (const suite_testing::sBlockDamage& damage : suite_testing::BlockDamages()) {
        // Each damage gets a block name of its own (Damaged1, Damaged2 and so on), so one broken
        // block cannot affect the next case.
        const CString name = CString("Damaged") + std::to_string(++n).c_str();
        CArchiveBlockBuffer owner(name);
        const std::vector<std::uint8_t> bytes = Pattern(100);
        ASSERT_TRUE(owner.WriteBytes(bytes.data(), bytes.size()));
        suite_testing::DamageBlock(name, 0, damage);

        CArchiveBlockBuffer reader(name);
        CByteArray read;
        // Three bytes serve as a marker: a reader that resized the array before it checked the
        // block would change the size.
        read.SetSize(3);
        bool changed = true;
        EXPECT_FALSE(reader.ReadBytes(read, &changed)) << damage.what;
        EXPECT_FALSE(changed) << damage.what;
        EXPECT_EQ(read.GetSize(), 3) << damage.what;
    }
}
