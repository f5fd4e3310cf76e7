/*
 * Checks that event settings published through EventSettingsBuffer come back the same, in this
 * process and in another, and that unusable sets are refused. Settings builds predictable input,
 * the class under test writes and reads it, and SameAsPublished compares both ends. BlockIds and
 * plain CNamedIpcBuffer readers look at the raw layout without going through the class. The tests
 * share the set name EVT, and block indexes in them count from 0.
 */
#include "ipc/suite/event_settings_buffer.h"

#include "ipc/suite/tests/damaged_block.h"
#include "ipc/tests/ipc_test_support.h"
#include "platform/mfc/tests/archive_bytes.h"

#include <cstring>
#include <vector>

namespace {

using Vyk::testing::Fork;
using Vyk::testing::Join;
using archive_test::Bytes;

class EventSettingsBufferTest : public Vyk::testing::FreshNamespace
{
};

// Storing leaves these objects as they were.
template <class T>
Bytes StoreOf(const T& object)
{
    return archive_test::StoreOf(const_cast<T&>(object));
}

// Entries are made to differ so that swapped or repeated ones show: entry k has number2 100 + k
// and k + 1 fire definitions, so Settings(3) holds 1, 2 and 3 of them. templatesPerEntry must be
// at least 1, because front() is taken below.
CEventingWrapperVector Settings(int entries, int templatesPerEntry = 1)
{
    CEventingWrapperVector settings;
    CEventingWrapperVector::SetHeaderText(settings.m_header.text1, "C:\\Projects\\Survey");
    settings.m_header.entryCount = entries;
    settings.m_header.changeCounter = 4;
    for (int k = 0; k < entries; ++k) {
        sEventingWrapper entry;
        entry.number2 = 100 + k;
        entry.fireDefs.m_fireDefs.resize(static_cast<std::size_t>(k + 1));
        entry.classes.m_classes.resize(2);
        entry.templates.m_templates.resize(static_cast<std::size_t>(templatesPerEntry));
        entry.templates.m_templates.front().m_number1 = k;
        settings.m_entries.push_back(entry);
    }
    return settings;
}

// What travels through the set: the header, each entry's second number and
// its three collections.
bool SameAsPublished(const CEventingWrapperVector& read, const CEventingWrapperVector& written)
{
    // The headers must match byte for byte. The size check comes before the loop, which indexes
    // both vectors with the same k.
    if (std::memcmp(&read.m_header, &written.m_header, sizeof(sEventingHeader)) != 0 ||
        read.m_entries.size() != written.m_entries.size())
        return false;
    for (std::size_t k = 0; k < read.m_entries.size(); ++k) {
        const sEventingWrapper& a = read.m_entries[k];
        const sEventingWrapper& b = written.m_entries[k];
        // Collections are compared by their stored bytes, so a difference in something the archive
        // does not store goes unnoticed.
        if (a.number2 != b.number2 || StoreOf(a.fireDefs) != StoreOf(b.fireDefs) ||
            StoreOf(a.classes) != StoreOf(b.classes) || StoreOf(a.templates) != StoreOf(b.templates))
            return false;
    }
    return true;
}

// Gives the ids in layout order, or an empty list when the lock fails, which then fails the
// caller's comparison.
std::vector<int> BlockIds(const CString& name)
{
    CNamedIpcBuffer reader(name, 0);
    std::vector<int> ids;
    if (!reader.Lock())
        return ids;
    for (std::uint32_t i = 0; i < reader.Buffer().GetBlockCount(); ++i)
        ids.push_back(reader.Buffer().GetBlockId(i));
    reader.Unlock();
    return ids;
}

TEST_F(EventSettingsBufferTest, TwoEntriesLayOutNineBlocks)
{
    EventSettingsBuffer buffer("EVT");
    ASSERT_TRUE(buffer.Open(Settings(2)));
    EXPECT_TRUE(buffer.IsOpened());
    EXPECT_TRUE(buffer.Open(Settings(5)));  // already open: layout unchanged
    // One header block, then four blocks for each entry: 1 + 4 * 2 = 9. Five entries would have
    // needed 21, so the second Open changed nothing.
    EXPECT_EQ(BlockIds("EVT"), (std::vector<int>{104, 36, 105, 106, 107, 36, 105, 106, 107}));

    CNamedIpcBuffer reader("EVT", 0);
    ASSERT_TRUE(reader.Lock());
    const Vyk::MultiIPCBuffer& blocks = reader.Buffer();
    EXPECT_EQ(blocks.GetBlockSize(0), 544u);
    EXPECT_EQ(blocks.GetRecordSize(0), 544u);
    // Entry k starts at index 1 + 4k: index 1 is the first entry's number, index 8 the last
    // collection of the second entry.
    EXPECT_EQ(blocks.GetBlockSize(1), 4u);
    EXPECT_EQ(blocks.GetRecordSize(2), 4096u);
    EXPECT_EQ(blocks.GetBlockSize(8), 4096u);
    reader.Unlock();
}

TEST_F(EventSettingsBufferTest, SettingsWrittenHereAreReadByAnotherProcess)
{
    const CEventingWrapperVector settings = Settings(2);
    EventSettingsBuffer writer("EVT");
    writer.Write(settings);  // opens on first use
    ASSERT_TRUE(writer.IsOpened());

    // The child's exit code tells the failures apart: 1 when opening or reading failed, 2 when the
    // settings differ.
    const pid_t child = Fork([&] {
        EventSettingsBuffer reader("EVT");
        CEventingWrapperVector read;
        if (!reader.OpenReader() || !reader.Read(read))
            return 1;
        return SameAsPublished(read, settings) ? 0 : 2;
    });
    EXPECT_EQ(Join(child), 0);

    CNamedIpcBuffer check("EVT", 0);
    ASSERT_TRUE(check.Lock());
    for (std::uint32_t i : {0u, 2u, 3u, 4u})
        EXPECT_EQ(check.Buffer().GetRecordCount(i), 1u) << i;
    check.Unlock();
}

TEST_F(EventSettingsBufferTest, LargeCollectionsAreStoredWhole)
{
    CEventingWrapperVector settings = Settings(1, 40);
    for (auto& t : settings.m_entries[0].templates.m_templates)
        t.m_symbol.m_data.SetSize(300);
    // Guards the test itself: the templates must outgrow their initial 4096-byte block, or no
    // growth would be tested.
    ASSERT_GT(StoreOf(settings.m_entries[0].templates).size(), 4096u * 2);

    EventSettingsBuffer writer("EVT");
    writer.Write(settings);

    EventSettingsBuffer reader("EVT");
    CEventingWrapperVector read;
    ASSERT_TRUE(reader.Read(read));
    EXPECT_TRUE(SameAsPublished(read, settings));

    CNamedIpcBuffer check("EVT", 0);
    ASSERT_TRUE(check.Lock());
    // Index 4 holds the first entry's templates and has grown; index 2 keeps its 4096 bytes, so
    // blocks grow one by one.
    EXPECT_GE(check.Buffer().GetBlockSize(4), StoreOf(settings.m_entries[0].templates).size());
    EXPECT_EQ(check.Buffer().GetBlockSize(2), 4096u);
    check.Unlock();
}

TEST_F(EventSettingsBufferTest, MoreEntriesLayTheSetOutAgainFewerKeepIt)
{
    EventSettingsBuffer writer("EVT");
    ASSERT_TRUE(writer.Open(Settings(1)));
    const CEventingWrapperVector three = Settings(3);
    writer.Write(three);
    // Three entries need 1 + 4 * 3 = 13 blocks, where the layout opened for one entry had 5.
    EXPECT_EQ(BlockIds("EVT").size(), 13u);

    EventSettingsBuffer reader("EVT");
    CEventingWrapperVector read;
    ASSERT_TRUE(reader.Read(read));
    EXPECT_TRUE(SameAsPublished(read, three));

    const CEventingWrapperVector one = Settings(1);
    writer.Write(one);
    // One entry would fit in 5 blocks, but the 13 stay. The next read must still return one entry
    // and ignore what the other blocks hold.
    EXPECT_EQ(BlockIds("EVT").size(), 13u);
    ASSERT_TRUE(reader.Read(read));
    EXPECT_TRUE(SameAsPublished(read, one));
}

TEST_F(EventSettingsBufferTest, ReadFailsWithoutAUsableSet)
{
    CEventingWrapperVector kept = Settings(1);
    {
        EventSettingsBuffer reader("EVT");
        // Opening succeeds though there is no layout yet; it is Read that reports the missing set.
        EXPECT_TRUE(reader.OpenReader());
        // Starts from known settings, so that a failed read can be seen to leave them alone.
        CEventingWrapperVector read = kept;
        EXPECT_FALSE(reader.Read(read));  // nobody has laid it out
        EXPECT_TRUE(SameAsPublished(read, kept));
    }
    {
        CNamedIpcBuffer foreign("EVT", 1);
        ASSERT_TRUE(foreign.Lock());
        // A single block with id 7 stands for a layout that belongs to something else.
        foreign.Buffer().AddBlock(7, 64, 64);
        foreign.Unlock();

        EventSettingsBuffer reader("EVT");
        CEventingWrapperVector read;
        EXPECT_FALSE(reader.Read(read));

        // The owner replaces a layout that is not its own.
        EventSettingsBuffer writer("EVT");
        writer.Write(kept);
        EXPECT_EQ(BlockIds("EVT"), (std::vector<int>{104, 36, 105, 106, 107}));
        // The reader that failed above now succeeds, so a refused set does not spoil it for later
        // reads.
        ASSERT_TRUE(reader.Read(read));
        EXPECT_TRUE(SameAsPublished(read, kept));
    }
}

TEST_F(EventSettingsBufferTest, HeaderCountBeyondTheBlocksFailsTheRead)
{
    CEventingWrapperVector settings = Settings(1);
    // The header promises a second entry that m_entries does not hold. The read must fail as a
    // whole and not return the one entry.
    settings.m_header.entryCount = 2;
    EventSettingsBuffer writer("EVT");
    writer.Write(settings);

    EventSettingsBuffer reader("EVT");
    CEventingWrapperVector read;
    EXPECT_FALSE(reader.Read(read));
}

// A set whose header block or an entry's archive block a damaged or foreign
// writer left pointing outside the segment is not read, and the caller's
// settings are left as they were.
TEST_F(EventSettingsBufferTest, BlockOutsideTheSegmentFailsTheRead)
{
    const CEventingWrapperVector kept = Settings(1);
    // Index 0 is the header, 1 the entry's number and 3 one of its collections.
    for (const std::uint32_t block : {0u, 1u, 3u}) {
        for (const suite_testing::sBlockDamage& damage : suite_testing::BlockDamages()) {
            EventSettingsBuffer writer("EVT");
            // Each round publishes a good set first, so the refusal below comes from that round's
            // damage.
            writer.Write(Settings(1));
            suite_testing::DamageBlock("EVT", block, damage);

            EventSettingsBuffer reader("EVT");
            CEventingWrapperVector read = kept;
            EXPECT_FALSE(reader.Read(read)) << "block " << block << ": " << damage.what;
            EXPECT_TRUE(SameAsPublished(read, kept)) << "block " << block << ": " << damage.what;
        }
    }
}

} // namespace
