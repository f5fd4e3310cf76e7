/*
 * Exercises the named shared buffer through two kinds of handle, opened with 1 as owner or 0 as
 * reader, and then the named event and the role-based thread names. The buffer tests follow one
 * order: open by name, Lock, add blocks, read or write, Unlock. Methods called on the handle count
 * blocks and records from one, while those reached through Buffer() count blocks from zero, so the
 * same block appears under two numbers. Forked processes and Signal objects are used where a
 * second process has to hold something at a known moment.
 */
#include "core/os_info.h"
#include "ipc/ipc_event.h"
#include "ipc/named_ipc_buffer.h"
#include "ipc/tests/ipc_test_support.h"
#include "ipc/thread_role_name.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/thread.h"

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace kernel = vyk::kernel;
using Vyk::testing::Fork;
using Vyk::testing::Join;
using Vyk::testing::Signal;

class NamedIpcBufferTest : public Vyk::testing::FreshNamespace
{
};

TEST_F(NamedIpcBufferTest, ReaderIsRefusedUntilTheOwnerHasAddedBlocks)
{
    CNamedIpcBuffer owner("SETT", 1);
    CNamedIpcBuffer reader("SETT", 0);
    EXPECT_TRUE(owner.IsOwner());
    // The name is already open as owner here, so what the reader lacks is blocks. A refused Lock
    // must also leave the underlying buffer unlocked, which the check on Buffer() shows.
    EXPECT_FALSE(reader.Lock());
    EXPECT_FALSE(reader.HasBlocks());
    EXPECT_FALSE(reader.Buffer().IsLocked());

    ASSERT_TRUE(owner.Lock());
    const int ids[] = {127, 130};
    const UINT sizes[] = {400, 64};
    const UINT recordSizes[] = {40, 0};
    // The three arrays run in parallel, one entry per block: id 127 gets 400 bytes in records of
    // 40, id 130 gets 64 bytes with no record size. The result is the number of blocks added.
    EXPECT_EQ(owner.AddBlocks(2, ids, sizes, recordSizes), 2);
    EXPECT_TRUE(owner.HasBlocks());
    owner.Unlock();

    // The reader was opened before the blocks existed and is not reopened, so a handle must notice
    // blocks that are added later by another one.
    EXPECT_TRUE(reader.HasBlocks());
    ASSERT_TRUE(reader.Lock());
    EXPECT_EQ(reader.Buffer().GetBlockId(0), 127);
    reader.Unlock();
}

TEST_F(NamedIpcBufferTest, RecordsAndBlocksCountFromOne)
{
    CNamedIpcBuffer owner("DATA", 1);
    ASSERT_TRUE(owner.Lock());
    const int ids[] = {1, 2, kRawBlockId};
    const UINT sizes[] = {40, 8, 4096};
    const UINT recordSizes[] = {8, 0, 0};
    owner.AddBlocks(3, ids, sizes, recordSizes);

    const std::uint64_t value = 0x1122334455667788u;
    // Block 1 has 40 bytes in records of 8, which makes five records. Record 5 fills bytes 32 to
    // 39, and a sixth would start at 40, past the end.
    EXPECT_EQ(owner.WriteRecord(1, 5, &value), 1);
    EXPECT_EQ(owner.WriteRecord(1, 6, &value), 0); // outside the block
    EXPECT_EQ(owner.WriteRecord(4, 1, &value), 0); // no block 4
    std::uint64_t read = 0;
    EXPECT_EQ(owner.ReadRecord(1, 5, &read), 1);
    EXPECT_EQ(read, value);
    EXPECT_EQ(owner.ReadRecord(0, 1, &read), 0);
    // No block 4: no time, as the handle's other reads answer 0.
    EXPECT_FALSE(owner.GetBlockTime(4).IsValid());
    SYSTEMTIME time{};
    // The year is set beforehand so that the zero found afterwards proves that a failed read
    // clears the caller's structure instead of leaving it as it was.
    time.wYear = 1999;
    EXPECT_EQ(owner.ReadBlockTime(4, &time), 0);
    EXPECT_EQ(time.wYear, 0);

    // Index 0 here is block 1 of the handle. Five filled records of 8 bytes give the data size of
    // 40 below; block 2 has neither a record size nor the raw id and so reports 0.
    owner.Buffer().SetRecordCount(0, 5);
    EXPECT_EQ(owner.GetLastRecord(1), 5); // no ring
    EXPECT_EQ(owner.GetBlockDataSize(1), 40u);
    EXPECT_EQ(owner.GetBlockDataSize(2), 0u);
    EXPECT_EQ(owner.GetBlockDataSize(3), 4096u); // raw block: all of it

    const char longer[16] = "0123456789abcde";
    // Sixteen bytes are offered to a block of eight. The write still succeeds but is cut to the
    // block's size, so the neighbouring raw block keeps its zeros.
    EXPECT_EQ(owner.WriteBlock(2, longer, sizeof longer), 1);
    EXPECT_EQ(std::memcmp(owner.Buffer().ReadBlockData(1), longer, 8), 0);
    EXPECT_EQ(owner.Buffer().ReadBlockData(2)[0], 0); // the next block is untouched
    // 4090 + 6 ends exactly at 4096 and fits; 4091 + 6 would end one byte beyond, and that write
    // is refused whole.
    EXPECT_EQ(owner.WriteBlockAt(3, 4090, longer, 6), 1);
    EXPECT_EQ(owner.WriteBlockAt(3, 4091, longer, 6), 0);

    const char grown[12] = "eleven byte";
    // The text and its terminator take 12 bytes against a record size of 8. Growing widens the
    // records of the block and keeps their number, so five records now need 60 bytes instead of
    // 40.
    EXPECT_EQ(owner.WriteRecordGrow(1, 2, grown, sizeof grown), 1);
    EXPECT_EQ(owner.Buffer().GetRecordSize(0), 12u);
    EXPECT_EQ(owner.Buffer().GetRecordsPerBlock(0), 5u);
    char back[12] = {};
    EXPECT_EQ(owner.ReadRecord(1, 2, back), 1);
    EXPECT_STREQ(back, grown);
    // Clearing zeroes the contents but keeps the layout: record 2 can still be read, and reads as
    // empty.
    EXPECT_EQ(owner.ClearBlocks(), 3);
    EXPECT_EQ(owner.ReadRecord(1, 2, back), 1);
    EXPECT_EQ(back[0], 0);
    owner.Unlock();
    EXPECT_EQ(owner.GetBlockDataSize(3), 0u); // not locked
}

TEST_F(NamedIpcBufferTest, RingNumbersAndTimes)
{
    CNamedIpcBuffer owner("RING", 1);
    ASSERT_TRUE(owner.Lock());
    // Forty bytes in records of 4 give a ring of ten slots. Twelve records wrap round once, so the
    // newest one lies in slot 12 - 10 = 2.
    owner.Buffer().AddRingBlock(7, 10 * 4, 4);
    owner.Buffer().AddBlock(8, 4);
    EXPECT_EQ(owner.GetLastRecord(1), 0);
    for (std::uint32_t i = 0; i < 12; ++i)
        owner.Buffer().AddRingRecord(0, &i, sizeof i);
    EXPECT_EQ(owner.GetLastRecord(1), 2);
    EXPECT_EQ(owner.SetNewestRecord(2, 1), 0); // no ring
    EXPECT_EQ(owner.SetNewestRecord(1, 4), 1);
    EXPECT_EQ(owner.GetLastRecord(1), 4);

    // SYSTEMTIME puts the day of the week before the day of the month, so this is Tuesday, 5 March
    // 2024.
    const SYSTEMTIME when = {2024, 3, 2, 5, 12, 34, 56, 250};
    EXPECT_EQ(owner.WriteBlockTime(1, when), 1);
    SYSTEMTIME back{};
    EXPECT_EQ(owner.ReadBlockTime(1, &back), 1);
    EXPECT_EQ(std::memcmp(&back, &when, sizeof when), 0);
    // No time was written for the buffer itself; the hour read here comes from the time just given
    // to block 1.
    EXPECT_EQ(owner.ReadTime(&back), 1);
    EXPECT_EQ(back.wHour, 12);
    EXPECT_EQ(owner.StampBlock(2), 1);
    EXPECT_GT(owner.GetTime(), owner.GetBlockTime(1));
    owner.Unlock();
}

TEST_F(NamedIpcBufferTest, PresenceNeedsBlocksAndTheLockWithinASecond)
{
    EXPECT_FALSE(IsIpcBufferPresent("ABSENT"));
    Signal taken, release;
    const pid_t holder = Fork([&] {
        CNamedIpcBuffer owner("HELD", 1);
        if (!owner.Lock())
            return 1;
        // The block is added before the parent is told to go on, so the refusal the parent sees is
        // due to the held lock and not to a missing block.
        owner.Buffer().AddBlock(1, 8);
        taken.Notify();
        release.Await();
        owner.Unlock();
        return 0;
    });
    taken.Await();
    // The child unlocks only after release is notified, which happens later, so this call has to
    // give up waiting by itself.
    EXPECT_FALSE(IsIpcBufferPresent("HELD"));
    release.Notify();
    EXPECT_EQ(Join(holder), 0);

    CNamedIpcBuffer owner("HELD", 1);
    ASSERT_TRUE(owner.Lock());
    owner.Buffer().AddBlock(1, 8);
    owner.Unlock();
    EXPECT_TRUE(IsIpcBufferPresent("HELD"));
}

// Held while any process has the buffer open, this one included; not once
// the last holder closed it or was killed. Asking leaves nothing behind.
TEST_F(NamedIpcBufferTest, HeldWhileSomeProcessHasItOpen)
{
    EXPECT_FALSE(CNamedIpcBuffer::IsHeld("SEEN"));
    // An empty namespace after the question shows that IsHeld does not create the object it asks
    // about.
    EXPECT_EQ(Vyk::testing::ObjectsInNamespace(), std::vector<std::string>{});
    {
        // Opened with 0, so a reader counts as a holder just as an owner does. The shorter name
        // below guards against matching by prefix.
        CNamedIpcBuffer mine("SEEN", 0);
        EXPECT_TRUE(CNamedIpcBuffer::IsHeld("SEEN"));
        EXPECT_FALSE(CNamedIpcBuffer::IsHeld("SEE"));
    }
    EXPECT_FALSE(CNamedIpcBuffer::IsHeld("SEEN"));

    // The first round lets the holder close the buffer normally, the second kills it, so that no
    // destructor runs in it. Both must end with the name no longer held.
    for (const bool killed : {false, true}) {
        Signal opened, release;
        const pid_t holder = Fork([&] {
            CNamedIpcBuffer owner("SEEN", 1);
            opened.Notify();
            if (killed) {
                // pause returns whenever a signal handler has run, so the loop keeps the child in
                // place until SIGKILL ends it.
                for (;;)
                    ::pause();
            }
            // The wait has a limit so that the child ends with 1 instead of lingering if the
            // parent never gets as far as the release.
            return release.AwaitWithin(60000) ? 0 : 1;
        });
        EXPECT_TRUE(opened.AwaitWithin(60000));
        EXPECT_TRUE(CNamedIpcBuffer::IsHeld("SEEN")) << killed;
        if (killed)
            ::kill(holder, SIGKILL);
        release.Notify();
        // Join also makes sure the process is gone before IsHeld is asked again. A killed child is
        // reported as 128 plus the signal number.
        EXPECT_EQ(Join(holder), killed ? 128 + SIGKILL : 0);
        EXPECT_FALSE(CNamedIpcBuffer::IsHeld("SEEN")) << killed;
    }
    // What the killed holder left goes with the next open.
    CNamedIpcBuffer next("SEEN", 0);
}

TEST_F(NamedIpcBufferTest, EventIsSharedByNameAndStaysSet)
{
    CIpcEvent event("00001A2B_0003_NEW_SETTINGS");
    ASSERT_NE(event.GetHandle(), nullptr);
    const pid_t child = Fork([] {
        CIpcEvent mine("00001A2B_0003_NEW_SETTINGS");
        return mine.Set() ? 0 : 1;
    });
    // The child has closed its own handle by now; the event stays set because this process still
    // has it open.
    EXPECT_EQ(Join(child), 0);
    EXPECT_EQ(kernel::WaitForSingleObject(event.GetHandle(), 30000), WAIT_OBJECT_0);
    // The second wait succeeds as well, so a wait does not consume the signal. Only the explicit
    // reset below clears it.
    EXPECT_EQ(kernel::WaitForSingleObject(event.GetHandle(), 0), WAIT_OBJECT_0);
    kernel::ResetEvent(event.GetHandle());
    EXPECT_EQ(kernel::WaitForSingleObject(event.GetHandle(), 0), WAIT_TIMEOUT);
}

TEST(ThreadRoleNameTest, NameIsMadeOfTheProgramAndTheRole)
{
    // A thread of its own is renamed, which leaves the name of the test runner's thread alone.
    std::thread([] {
        EXPECT_TRUE(SetThreadNameWorker());
        const std::string program = GetExecutableName(false).GetString();
        EXPECT_EQ(kernel::GetThreadName(kernel::GetCurrentThreadId()), "Vyk.Zelvo." + program + ".Worker");
    }).join();
}

} // namespace
