/*
 * Tests CRemoteCmd, a one-way command channel made of a shared buffer and an event, from both the
 * sending and the receiving end. A sender creates the channel, posts commands to its queue and
 * hands them over one at a time with Send; a receiver opens it and takes each with Receive, which
 * makes the sender idle again. The tests cover names, layout, order, refusals and roles first,
 * then hand-over between processes and threads, and last senders that have gone and damaged
 * segments. Loops that wait for another process or thread carry a deadline, so a lost command
 * fails a test instead of hanging it.
 */
#include "ipc/suite/remote_cmd.h"

#include "core/time_conversions.h"
#include "ipc/suite/tests/damaged_block.h"
#include "ipc/tests/ipc_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <unistd.h>

namespace {

using RemoteCmdTest = Vyk::testing::FreshNamespace;

// A fixed day and hour with the minute left at 0, so times made here differ just in second and
// millisecond.
SYSTEMTIME Utc(int second, int millisecond = 0)
{
    SYSTEMTIME time{};
    time.wYear = 2026;
    time.wMonth = 12;
    time.wDay = 14;
    time.wHour = 7;
    time.wSecond = static_cast<WORD>(second);
    time.wMilliseconds = static_cast<WORD>(millisecond);
    return time;
}

// Compares two times after converting both the same way, not field by field.
bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return CVYKTime(TimeFromSystemTime(a)) == CVYKTime(TimeFromSystemTime(b));
}

} // namespace

TEST(RemoteCmdNames, CutToThirteenCharacters)
{
    struct Case
    {
        int processId;
        const char* buffer;
        const char* event;
    };
    // A full name longer than 13 characters loses its end: 1234567_RCMDBUF has 15 and becomes
    // 1234567_RCMDB, while 4242_RCMDBUF has 12 and stays whole.
    const Case cases[] = {
        {4242, "4242_RCMDBUF", "4242_REVT"},
        {1234567, "1234567_RCMDB", "1234567_REVT"},
        {123456, "123456_RCMDBU", "123456_REVT"},
    };
    for (const Case& c : cases) {
        const CRemoteCmd channel(c.processId);
        EXPECT_EQ(channel.GetBufferName(), c.buffer);
        EXPECT_EQ(channel.GetEventName(), c.event);
    }
    // With a text prefix it is the prefix that is cut, to six characters, and the ending stays
    // whole: ABCDEF plus _CMDBUF makes 13.
    const CRemoteCmd prefixed(CString("ABCDEFGH"));
    EXPECT_EQ(prefixed.GetBufferName(), "ABCDEF_CMDBUF");
    EXPECT_EQ(prefixed.GetEventName(), "ABCDEF_EVENT");
    const CRemoteCmd standard;
    EXPECT_EQ(standard.GetBufferName(), "REMOTE_CMDBUF");
    EXPECT_EQ(standard.GetEventName(), "REMOTE_EVENT");
}

TEST_F(RemoteCmdTest, BufferLayout)
{
    CRemoteCmd sender;
    ASSERT_TRUE(sender.Create());
    CNamedIpcBuffer buffer("REMOTE_CMDBUF", 0);
    ASSERT_TRUE(buffer.Lock());
    const Vyk::MultiIPCBuffer& b = buffer.Buffer();
    // Asserted, not just expected, because the loop below reads four blocks by index.
    ASSERT_EQ(b.GetBlockCount(), 4u);
    const std::int32_t ids[] = {1, 4, 34, 36};
    const std::uint32_t sizes[] = {4, 14, 464, 4};
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(b.GetBlockId(i), ids[i]);
        EXPECT_EQ(b.GetBlockSize(i), sizes[i]);
    }
    // The 14 bytes are the 13 characters of the name and its terminating zero.
    EXPECT_EQ(std::memcmp(b.ReadBlockData(1), "REMOTE_CMDBUF", 14), 0);
    EXPECT_EQ(b.GetRecordCount(1), 1u);
    buffer.Unlock();
}

TEST_F(RemoteCmdTest, QueuedCommandsGoOutOldestFirst)
{
    CRemoteCmd receiver(4242);
    // The failed open must leave the object usable, as the same receiver opens successfully below.
    EXPECT_FALSE(receiver.OpenForProcess(4242)); // no sender yet
    EXPECT_EQ(receiver.GetRole(), CRemoteCmd::ROLE_CLOSED);

    CRemoteCmd sender(4242);
    EXPECT_EQ(sender.PostValue(1, Utc(1), 5), 0); // not a sender yet
    ASSERT_TRUE(sender.CreateForProcess(4242));
    ASSERT_TRUE(receiver.OpenForProcess(4242));
    EXPECT_TRUE(sender.IsIdle());

    BYTE payload[CRemoteCmd::kPayloadSize];
    for (int i = 0; i < CRemoteCmd::kPayloadSize; ++i)
        payload[i] = static_cast<BYTE>(i);
    ASSERT_EQ(sender.PostCommand(11, Utc(1), payload), 1);
    ASSERT_EQ(sender.PostValue(12, Utc(2), -9), 1);
    // A null payload is sent as zeros, which is checked on the last record after the loop.
    ASSERT_EQ(sender.PostCommand(13, Utc(3), nullptr), 1);

    CRemoteCmd::sCmdData record{};
    // Posting just queues a command; nothing reaches the buffer before Send.
    EXPECT_EQ(receiver.Receive(&record), 0); // nothing handed over yet
    const int expected[] = {11, 12, 13};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(sender.Send(), 1);
        EXPECT_FALSE(sender.IsIdle());
        // The refusal is checked while commands are still waiting; in the last round the queue is
        // already empty.
        if (i < 2) {
            EXPECT_EQ(sender.Send(), 0); // the receiver has not taken it yet
        }
        // A refused Send takes nothing off the queue: of three commands, 2, 1 and then 0 remain
        // after the rounds.
        EXPECT_EQ(sender.GetQueueLength(), 2 - i);
        ASSERT_TRUE(receiver.IsCommandPending());
        ASSERT_EQ(receiver.Receive(&record), 1);
        EXPECT_EQ(record.command, expected[i]);
        EXPECT_TRUE(SameTime(record.time, Utc(i + 1)));
        EXPECT_FALSE(receiver.IsCommandPending());
        EXPECT_TRUE(sender.IsIdle());
    }
    EXPECT_EQ(std::memcmp(record.payload, CRemoteCmd::sCmdData{}.payload, CRemoteCmd::kPayloadSize), 0);
    EXPECT_EQ(sender.Send(), 1); // empty queue

    // The same hand-over again is refused with a zeroed record.
    record.command = 99;
    EXPECT_EQ(receiver.Receive(&record), 0);
    EXPECT_EQ(record.command, 0);
    EXPECT_EQ(record.time.wYear, 0);
}

TEST_F(RemoteCmdTest, PayloadAndValueArrive)
{
    CRemoteCmd sender;
    ASSERT_TRUE(sender.Create());
    CRemoteCmd receiver;
    ASSERT_TRUE(receiver.Open());
    BYTE payload[CRemoteCmd::kPayloadSize];
    std::memset(payload, 0xA5, sizeof payload);
    // WriteCommand goes straight to the buffer, so no Send is needed. It carries payload and value
    // together, where PostCommand takes a payload and PostValue a value.
    ASSERT_EQ(sender.WriteCommand(21, Utc(5), payload, 77), 1);
    CRemoteCmd::sCmdData record{};
    ASSERT_EQ(receiver.Receive(&record), 1);
    EXPECT_EQ(record.command, 21);
    EXPECT_EQ(record.value, 77);
    EXPECT_EQ(std::memcmp(record.payload, payload, sizeof payload), 0);
}

TEST_F(RemoteCmdTest, CommandZeroIsRefusedAndTheEventStaysSet)
{
    CRemoteCmd sender;
    ASSERT_TRUE(sender.Create());
    CRemoteCmd receiver;
    ASSERT_TRUE(receiver.Open());
    // The sending side accepts command 0; it is Receive that turns it down.
    ASSERT_EQ(sender.PostValue(0, Utc(9), 1), 1);
    ASSERT_EQ(sender.Send(), 1);
    CRemoteCmd::sCmdData record{};
    EXPECT_EQ(receiver.Receive(&record), 0);
    EXPECT_TRUE(receiver.IsCommandPending());
    // The refused command leaves the event set, so the channel stays busy until ClearQueue resets
    // it.
    EXPECT_FALSE(sender.IsIdle());
    sender.ClearQueue();
    EXPECT_TRUE(sender.IsIdle());
    EXPECT_EQ(sender.GetQueueLength(), 0);
}

TEST_F(RemoteCmdTest, WrongRoleDoesNothing)
{
    CRemoteCmd channel;
    CRemoteCmd::sCmdData record{};
    EXPECT_EQ(channel.Send(), 0);
    EXPECT_EQ(channel.Receive(&record), 0);
    // A channel without a role is not idle, so a false answer does not prove that a command is
    // under way.
    EXPECT_FALSE(channel.IsIdle());
    EXPECT_FALSE(channel.IsCommandPending());
    EXPECT_EQ(channel.WriteCommand(record), 0);
    ASSERT_TRUE(channel.Create());
    // A sender cannot take commands from its own channel.
    EXPECT_EQ(channel.Receive(&record), 0);
    channel.Close();
    EXPECT_EQ(channel.PostValue(1, Utc(1), 1), 0);
}

// Two commands stamped with the same millisecond, sent by this process and
// taken by another.
TEST_F(RemoteCmdTest, TwoCommandsOfOneMillisecondBothArriveAcrossProcesses)
{
    Vyk::testing::Signal created;
    const pid_t child = Vyk::testing::Fork([&] {
        // Open fails while there is no sender, so the child waits until the buffer has been
        // created.
        created.Await();
        CRemoteCmd receiver(CString("SURVEY"));
        if (!receiver.Open())
            return 10;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int next = 31;
        while (next <= 32) {
            // Exit codes name the failure: 10 for a failed open, 51 or 52 for a timeout waiting
            // for command 31 or 32, and 60 plus the command for a wrong record.
            if (std::chrono::steady_clock::now() > deadline)
                return 20 + next;
            CRemoteCmd::sCmdData record{};
            if (!receiver.IsCommandPending() || !receiver.Receive(&record)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            // The value is twice the command, 31 with 62 and 32 with 64, so a record mixed from
            // two commands is caught.
            if (record.command != next || record.value != next * 2)
                return 60 + record.command;
            ++next;
        }
        return 0;
    });

    CRemoteCmd sender(CString("SURVEY"));
    ASSERT_TRUE(sender.Create());
    created.Notify();
    // Taken once and used for both commands, so the receiver cannot tell them apart by their time.
    const SYSTEMTIME now = TimeToSystemTime(CurrentUtcTime());
    ASSERT_EQ(sender.PostValue(31, now, 62), 1);
    ASSERT_EQ(sender.PostValue(32, now, 64), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The queue is empty once the second command is handed over, not when it is taken. The idle
    // check therefore has to wait until the child has been joined.
    while (sender.GetQueueLength() > 0 && std::chrono::steady_clock::now() < deadline) {
        sender.Send();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Vyk::testing::Join(child), 0);
    EXPECT_TRUE(sender.IsIdle());
}

// A receiver that polls the buffer without waiting for the event can take a
// record at any instant of the hand-over; every command must still arrive,
// none may leave the event set with nothing new behind it.
TEST_F(RemoteCmdTest, APollingReceiverTakesEveryCommandOfAQuickSender)
{
    constexpr int kCommands = 300;
    CRemoteCmd sender(CString("POLLED"));
    ASSERT_TRUE(sender.Create());
    // Counts the commands taken in order. The receiving thread raises it and this thread watches
    // it, hence the atomic.
    std::atomic<int> taken{0};
    std::atomic<bool> stop{false};
    std::thread receiving([&] {
        CRemoteCmd receiver(CString("POLLED"));
        if (!receiver.Open())
            return;
        while (!stop && taken < kCommands) {
            CRemoteCmd::sCmdData record{};
            // Goes to Receive without asking IsCommandPending, so it may look at the buffer in the
            // middle of a hand-over.
            if (receiver.Receive(&record) != 1)
                continue;
            // Commands run from 1 to 300, so the next one must be taken + 1. A gap or repeat ends
            // the thread and leaves the count short.
            if (record.command != taken + 1)
                break;
            ++taken;
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (int command = 1; command <= kCommands && std::chrono::steady_clock::now() < deadline; ++command) {
        ASSERT_EQ(sender.PostValue(command, TimeToSystemTime(CurrentUtcTime()), command), 1);
        // Retries without a pause and posts the next command after this one has left the queue, so
        // at most one is waiting.
        while (sender.GetQueueLength() > 0 && std::chrono::steady_clock::now() < deadline)
            sender.Send();
    }
    // The last command may be handed over but not yet taken, so the thread gets time before it is
    // told to stop.
    while (taken < kCommands && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    stop = true;
    receiving.join();
    EXPECT_EQ(taken, kCommands);
    EXPECT_TRUE(sender.IsIdle());
}

// A receiver opens the buffer only while its sender has it: not after the
// sender closed it, nor after it was killed (what it left is not a channel).
TEST_F(RemoteCmdTest, ReceiverDoesNotOpenTheBufferOfASenderThatHasGone)
{
    for (const bool killed : {false, true}) {
        Vyk::testing::Signal created, release;
        const pid_t sender = Vyk::testing::Fork([&] {
            CRemoteCmd channel(CString("SURVEY"));
            if (!channel.Create())
                return 1;
            created.Notify();
            if (killed) {
                // The child stays here until it is killed; pause returns after a handled signal,
                // hence the loop. SIGKILL lets no destructor run, so the channel is not closed.
                for (;;)
                    ::pause();
            }
            return release.AwaitWithin(60000) ? 0 : 2;
        });
        // Expected, not asserted, so that the child is still released and joined when this fails.
        EXPECT_TRUE(created.AwaitWithin(60000));
        {
            CRemoteCmd receiver(CString("SURVEY"));
            EXPECT_TRUE(receiver.Open()) << killed;
        }
        if (killed)
            ::kill(sender, SIGKILL);
        release.Notify();
        // Waiting for the child's end makes sure the sender is gone before the next open. A killed
        // child is reported as 128 + 9 = 137.
        EXPECT_EQ(Vyk::testing::Join(sender), killed ? 128 + SIGKILL : 0);
        CRemoteCmd receiver(CString("SURVEY"));
        EXPECT_FALSE(receiver.Open()) << killed;
        EXPECT_EQ(receiver.GetRole(), CRemoteCmd::ROLE_CLOSED);
    }
    // What the killed sender left goes with the next buffer opened.
    CNamedIpcBuffer next("SURVEY_CMDBUF", 0);
}

// A command buffer whose payload block a damaged or foreign writer left
// pointing outside the segment gives no command, and a zeroed record,
// instead of a read outside the segment.
TEST_F(RemoteCmdTest, PayloadBlockOutsideTheSegmentGivesNoCommand)
{
    for (const suite_testing::sBlockDamage& damage : suite_testing::BlockDamages()) {
        CRemoteCmd sender;
        ASSERT_TRUE(sender.Create());
        CRemoteCmd receiver;
        ASSERT_TRUE(receiver.Open());
        // The command is valid when written, so the refusal below comes from the damage.
        ASSERT_EQ(sender.WriteCommand(21, Utc(5), nullptr, 77), 1);
        // Index 2 is the 464-byte block with id 34 in the layout tested above.
        suite_testing::DamageBlock("REMOTE_CMDBUF", 2, damage);

        CRemoteCmd::sCmdData record{};
        record.command = 99;
        EXPECT_EQ(receiver.Receive(&record), 0) << damage.what;
        EXPECT_EQ(record.command, 0) << damage.what;
    }
}

// A data segment cut shorter than its own header by another writer fails
// the receiver's lock after the lock was taken; the receiver must not keep
// it, or no sender could write again while the receiver lives.
TEST_F(RemoteCmdTest, SegmentShorterThanItsHeaderGivesNoCommandAndKeepsNoLock)
{
    CRemoteCmd sender;
    ASSERT_TRUE(sender.Create());
    CRemoteCmd receiver;
    ASSERT_TRUE(receiver.Open());
    // Works on the segment one level below CNamedIpcBuffer, which lets the test resize it as a
    // whole.
    Vyk::MultiIPCBuffer damaged("REMOTE_CMDBUF");
    ASSERT_TRUE(damaged.LockExclusive(INFINITE));
    damaged.Resize(10);
    damaged.Unlock();

    CRemoteCmd::sCmdData record{};
    EXPECT_EQ(receiver.Receive(&record), 0);
    // Waits two seconds at most, so a lock the receiver had kept would fail the test instead of
    // blocking it for good.
    EXPECT_TRUE(damaged.LockExclusive(2000));
    damaged.Unlock();
    CRemoteCmd other;
    // A new receiver is refused too, although the sender still has its channel.
    EXPECT_FALSE(other.Open());
}
