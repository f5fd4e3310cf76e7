/*
 * Checks the named lock between processes: readers share it, a writer is alone, and a waiting
 * writer goes ahead of later readers. Holder forks a process that takes the lock, reports through
 * one Signal and keeps it until another is notified, so the tests can put holders in place in a
 * fixed order. ReaderCount looks at the shared counter from outside, to show that refused,
 * finished and killed readers leave no share behind. The last tests use SIGKILL, where no unlock
 * or destructor runs in the holder.
 */
#include "ipc/named_read_write_lock.h"
#include "ipc/shared_memory_segment.h"
#include "ipc/tests/ipc_test_support.h"

#include <csignal>
#include <thread>

namespace Vyk {
namespace {

using testing::Fork;
using testing::Join;
using testing::Signal;

// Each forked process builds its own lock object, as separate programs do.
class NamedReadWriteLockTest : public testing::FreshNamespace
{
protected:
    static constexpr const char* kName = "LOCKTEST";

    // Opens the counter's segment by name and reads it without taking the lock, so the number
    // means something only while no process is entering or leaving. If the segment does not exist
    // yet, opening it creates it zeroed and the answer is 0.
    std::int32_t ReaderCount()
    {
        SharedMemorySegment count(std::string(kName) + "_MEM1", 4, nullptr);
        return *static_cast<const std::int32_t*>(count.Data());
    }

    // A process that takes the lock (shared or exclusive), says so, and holds
    // it until told to let go (or until it is killed).
    pid_t Holder(bool exclusive, const Signal& taken, const Signal& release)
    {
        return Fork([&, exclusive] {
            NamedReadWriteLock lock(kName);
            if (!(exclusive ? lock.LockExclusive(INFINITE) : lock.LockShared(INFINITE)))
                return 1;
            // Notified only once the lock is held, so a test that has awaited it can rely on the
            // holder being inside. After a failed attempt the process returns 1 without notifying.
            taken.Notify();
            release.Await();
            exclusive ? lock.UnlockExclusive() : lock.UnlockShared();
            return 0;
        });
    }
};

TEST_F(NamedReadWriteLockTest, TwoReadersShareAndHoldTheWriterOffUntilBothLeave)
{
    // Built before the forks, but it takes no lock until both readers are in, and each child uses
    // a lock object of its own.
    NamedReadWriteLock lock(kName);
    Signal firstTaken, secondTaken, releaseFirst, releaseSecond;
    const pid_t first = Holder(false, firstTaken, releaseFirst);
    const pid_t second = Holder(false, secondTaken, releaseSecond);
    firstTaken.Await();
    secondTaken.Await();
    EXPECT_EQ(ReaderCount(), 2);
    // The attempt runs out after 50 ms. It must leave this object unlocked, and the counter right
    // for the checks that follow.
    EXPECT_FALSE(lock.LockExclusive(50));
    EXPECT_FALSE(lock.IsLocked());

    releaseFirst.Notify();
    EXPECT_EQ(Join(first), 0);
    EXPECT_EQ(ReaderCount(), 1);
    // One reader is still inside. Had the first departure opened the lock for writers, this
    // attempt would succeed.
    EXPECT_FALSE(lock.LockExclusive(50));

    releaseSecond.Notify();
    EXPECT_EQ(Join(second), 0);
    EXPECT_EQ(ReaderCount(), 0);
    ASSERT_TRUE(lock.LockExclusive(1000));
    EXPECT_TRUE(lock.IsLockedExclusive());
    lock.UnlockExclusive();
    EXPECT_FALSE(lock.IsLocked());
}

TEST_F(NamedReadWriteLockTest, WaitingWriterHoldsBackALaterReader)
{
    // Lies in memory shared by both processes; an ordinary variable would be copied by the fork,
    // and the parent would not see the writer's change.
    testing::SharedScratch<std::int32_t> writerWasIn;
    Signal readerTaken, releaseReader;
    const pid_t reader = Holder(false, readerTaken, releaseReader);
    readerTaken.Await();

    Signal writerStarting;
    const pid_t writer = Fork([&] {
        NamedReadWriteLock lock(kName);
        // Has to come before LockExclusive, which blocks until the reader leaves. The signal
        // therefore says only that the writer is about to wait, and the parent sleeps 100 ms to
        // let it get there.
        writerStarting.Notify();
        if (!lock.LockExclusive(INFINITE))
            return 1;
        // The flag is set late in the writer's turn, so a reader let in alongside the writer would
        // most likely still find 0.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        *writerWasIn = 1;
        lock.UnlockExclusive();
        return 0;
    });
    writerStarting.Await();
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the writer now waits

    NamedReadWriteLock third(kName);
    // The lock is held by a reader, which alone would not keep another reader out; the waiting
    // writer does. The count stays at 1, so the refused attempt added no share.
    EXPECT_FALSE(third.LockShared(100)); // stopped at the turnstile
    EXPECT_EQ(ReaderCount(), 1);

    releaseReader.Notify();
    // The long limit covers the writer's whole turn, which has to come between the first reader
    // leaving and this one entering.
    ASSERT_TRUE(third.LockShared(5000));
    EXPECT_EQ(*writerWasIn, 1); // the writer had its turn first
    third.UnlockShared();
    EXPECT_EQ(Join(reader), 0);
    EXPECT_EQ(Join(writer), 0);
}

TEST_F(NamedReadWriteLockTest, ZeroTimeOutAgainstAWriterFailsAtOnce)
{
    Signal taken, release;
    const pid_t writer = Holder(true, taken, release);
    taken.Await();
    NamedReadWriteLock lock(kName);
    EXPECT_FALSE(lock.LockShared(0));
    EXPECT_FALSE(lock.IsLocked());
    // A reader turned away by the writer must not remain counted, or later writers would wait for
    // a reader that does not exist.
    EXPECT_EQ(ReaderCount(), 0);
    {
        // The guard does not throw when the lock cannot be had, so code using one has to ask
        // IsAcquired before touching what the lock protects.
        SharedLockGuard guard(lock, 0);
        EXPECT_FALSE(guard.IsAcquired());
    }
    release.Notify();
    // Waiting for the process to end makes sure the writer has let go before the second guard
    // tries.
    EXPECT_EQ(Join(writer), 0);
    SharedLockGuard guard(lock, 1000);
    EXPECT_TRUE(guard.IsAcquired());
    EXPECT_TRUE(lock.IsLockedShared());
}

TEST_F(NamedReadWriteLockTest, DestroyingAHolderReleasesTheLock)
{
    NamedReadWriteLock other(kName);
    for (const bool exclusive : {true, false}) {
        {
            // The inner scope ends without an unlock call, so the destructor alone has to give the
            // lock back, in either mode.
            NamedReadWriteLock holder(kName);
            ASSERT_TRUE(exclusive ? holder.LockExclusive(0) : holder.LockShared(0));
        }
        EXPECT_EQ(ReaderCount(), 0);
        // A limit of zero allows no waiting: the lock must be free as soon as the destructor has
        // returned.
        ASSERT_TRUE(other.LockExclusive(0));
        other.UnlockExclusive();
    }
}

// A holder killed with SIGKILL: the next writer gets the lock within a second.
struct KilledHolderCase
{
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // or underscores, as GoogleTest requires.
    const char* name;
    bool killedIsWriter;
    bool anotherReaderStays; // a live reader keeps the lock after the kill
};

class KilledHolderTest : public NamedReadWriteLockTest,
                         public ::testing::WithParamInterface<KilledHolderCase>
{
};

TEST_P(KilledHolderTest, DoesNotBlockTheNextWriter)
{
    const KilledHolderCase& c = GetParam();
    Signal taken, release, otherTaken, releaseOther;
    const pid_t victim = Holder(c.killedIsWriter, taken, release);
    taken.Await();
    pid_t other = 0;
    if (c.anotherReaderStays) {
        other = Holder(false, otherTaken, releaseOther);
        otherTaken.Await();
    }
    ::kill(victim, SIGKILL);
    // kill only sends the signal. Joining waits until the process is really gone, so the attempts
    // below do not race with its end.
    EXPECT_EQ(Join(victim), 128 + SIGKILL);

    NamedReadWriteLock lock(kName);
    if (c.anotherReaderStays) {
        // The dead reader's share must go without taking the live reader's with it, so a writer is
        // still kept out for the full 300 ms.
        EXPECT_FALSE(lock.LockExclusive(300)); // the live reader still holds it
        releaseOther.Notify();
        EXPECT_EQ(Join(other), 0);
    }
    ASSERT_TRUE(lock.LockExclusive(1000));
    lock.UnlockExclusive();
    ASSERT_TRUE(lock.LockShared(1000));
    // Exactly 1 shows that the counter was put right after the kill; a share left by a dead reader
    // would make it 2.
    EXPECT_EQ(ReaderCount(), 1);
    lock.UnlockShared();
    EXPECT_EQ(ReaderCount(), 0);
}

// The three cases are a writer killed alone, a reader killed alone, and a reader killed while a
// second one stays inside.
INSTANTIATE_TEST_SUITE_P(Holders, KilledHolderTest,
                         ::testing::Values(KilledHolderCase{"Writer", true, false},
                                           KilledHolderCase{"Reader", false, false},
                                           KilledHolderCase{"FirstOfTwoReaders", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NamedReadWriteLockTest, ReaderWaitingBehindAKilledWriterGetsIn)
{
    Signal taken, release;
    const pid_t writer = Holder(true, taken, release);
    taken.Await();
    Signal readerIn;
    // This reader waits without a limit, so it gets in only if the death of the writer wakes it or
    // is noticed during the wait.
    const pid_t reader = Fork([&] {
        NamedReadWriteLock lock(kName);
        if (!lock.LockShared(INFINITE))
            return 1;
        readerIn.Notify();
        lock.UnlockShared();
        return 0;
    });
    // Gives the reader time to start waiting before the writer dies; otherwise it might find the
    // lock already abandoned, which is a different case.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(writer, SIGKILL);
    Join(writer);
    readerIn.Await();
    EXPECT_EQ(Join(reader), 0);
    NamedReadWriteLock lock(kName);
    EXPECT_TRUE(lock.LockExclusive(1000));
    lock.UnlockExclusive();
}

} // namespace
} // namespace Vyk
