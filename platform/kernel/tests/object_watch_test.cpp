// The watch that turns named events and semaphores into a descriptor for a
// poll, and the waits on several objects (an event beside a process) built
// on it and on process descriptors.
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/object_watch.h"
#include "platform/kernel/process.h"
#include "platform/kernel/tests/kernel_test_support.h"

#include <poll.h>

#include <chrono>
#include <csignal>

#include <thread>

namespace vyk::kernel {
namespace {

using testing::Fork;
using testing::Join;

// Bounds far above the normal case: a wait that ran out shows plainly.
constexpr int kBoundMs = 10000;
// How long a descriptor is watched to stay quiet (a shorter look would only
// miss a fault, never report one that is not there).
constexpr int kQuietMs = 50;

bool BecomesReadable(int descriptor, int waitMs = kBoundMs)
{
    pollfd entry{descriptor, POLLIN, 0};
    return ::poll(&entry, 1, waitMs) == 1 && (entry.revents & POLLIN) != 0;
}

class ObjectWatchTest : public testing::FreshNamespace
{
protected:
    ObjectWatch watch;
};

TEST_F(ObjectWatchTest, EventSetByAnotherProcessWakesThePollAndOnlyThen)
{
    HANDLE event = CreateEvent(true, false, "WATCHED");
    ASSERT_TRUE(watch.Add(event));
    watch.Rearm();
    EXPECT_FALSE(BecomesReadable(watch.Descriptor(), kQuietMs));
    const pid_t setter = Fork([] {
        HANDLE opened = OpenEvent("WATCHED");
        return opened != nullptr && SetEvent(opened) ? 0 : 1;
    });
    EXPECT_TRUE(BecomesReadable(watch.Descriptor()));
    EXPECT_EQ(Join(setter), 0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    watch.Clear();
    CloseHandle(event);
}

TEST_F(ObjectWatchTest, SetEventIsReportedAgainAfterRearmUntilReset)
{
    HANDLE event = CreateEvent(true, true, "LEFT_SET");
    ASSERT_TRUE(watch.Add(event));
    // Set before it was watched: reported at once.
    EXPECT_TRUE(BecomesReadable(watch.Descriptor()));
    watch.Rearm();
    EXPECT_TRUE(BecomesReadable(watch.Descriptor()));
    ResetEvent(event);
    watch.Rearm();
    EXPECT_FALSE(BecomesReadable(watch.Descriptor(), kQuietMs));
    // Set anew after the reset: reported again.
    SetEvent(event);
    EXPECT_TRUE(BecomesReadable(watch.Descriptor()));
    watch.Remove(event);
    CloseHandle(event);
}

TEST_F(ObjectWatchTest, AcknowledgedEventWakesOnlyWhenSetAnew)
{
    HANDLE event = CreateEvent(true, true, "STALE");
    ASSERT_TRUE(watch.Add(event));
    EXPECT_TRUE(BecomesReadable(watch.Descriptor()));
    watch.Acknowledge(event);
    watch.Rearm();
    EXPECT_FALSE(BecomesReadable(watch.Descriptor(), kQuietMs));
    std::thread setter([event] { SetEvent(event); });
    EXPECT_TRUE(BecomesReadable(watch.Descriptor()));
    setter.join();
    watch.Clear();
    CloseHandle(event);
}

TEST_F(ObjectWatchTest, SemaphoresAndKindsWithoutAWord)
{
    HANDLE counting = CreateSemaphore(0, 4, "COUNT");
    HANDLE mutex = CreateMutex(false, "NOT_WATCHED");
    ASSERT_TRUE(watch.Add(counting));
    EXPECT_FALSE(watch.Add(mutex));
    EXPECT_FALSE(watch.Add(reinterpret_cast<HANDLE>(0x7ff0)));
    watch.Rearm();
    std::thread releaser([counting] { ReleaseSemaphore(counting, 1, nullptr); });
    EXPECT_TRUE(BecomesReadable(watch.Descriptor()));
    releaser.join();
    // Taken, it is no longer signalled: quiet after the next rearm.
    EXPECT_EQ(WaitForSingleObject(counting, 0), WAIT_OBJECT_0);
    watch.Rearm();
    EXPECT_FALSE(BecomesReadable(watch.Descriptor(), kQuietMs));
    // The watch keeps its object open after the handle is closed.
    CloseHandle(counting);
    watch.Clear();
    CloseHandle(mutex);
}

// A release wakes only the sleepers it counts: two processes hand two
// semaphores back and forth, so each side often sleeps on a word the other
// then releases. A wake skipped wrongly leaves a side asleep until its bound.
TEST_F(ObjectWatchTest, SemaphoresHandedBackAndForthBetweenProcessesWakeEveryWaiter)
{
    constexpr int kTrips = 3000;
    // A sleeper never woken still takes the semaphore once its bound has
    // passed: only a wait that ended by a wake counts.
    const auto takeWoken = [](HANDLE semaphore) {
        const auto start = std::chrono::steady_clock::now();
        return WaitForSingleObject(semaphore, kBoundMs) == WAIT_OBJECT_0 &&
               std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kBoundMs);
    };
    for (const bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "parent waits in a poll on the watch" : "parent waits on the word");
        const std::string there = watched ? "THERE_W" : "THERE";
        const std::string back = watched ? "BACK_W" : "BACK";
        HANDLE toChild = CreateSemaphore(0, 1, there);
        HANDLE toParent = CreateSemaphore(0, 1, back);
        const pid_t child = Fork([&] {
            HANDLE mine = OpenSemaphore(there);
            HANDLE answer = OpenSemaphore(back);
            for (int i = 0; i < kTrips; ++i) {
                if (!takeWoken(mine) || !ReleaseSemaphore(answer, 1, nullptr))
                    return 1 + i;
            }
            return 0;
        });
        if (watched) {
            ASSERT_TRUE(watch.Add(toParent));
        }
        int answered = 0;
        for (; answered < kTrips; ++answered) {
            if (!ReleaseSemaphore(toChild, 1, nullptr))
                break;
            if (!watched) {
                if (!takeWoken(toParent))
                    break;
                continue;
            }
            bool taken = false;
            for (;;) {
                watch.Rearm();
                if (WaitForSingleObject(toParent, 0) == WAIT_OBJECT_0) {
                    taken = true;
                    break;
                }
                if (!BecomesReadable(watch.Descriptor()))
                    break;
            }
            if (!taken)
                break;
        }
        EXPECT_EQ(answered, kTrips);
        if (answered != kTrips) {
            ::kill(child, SIGKILL);
            Join(child);
        } else {
            EXPECT_EQ(Join(child), 0);
        }
        watch.Clear();
        CloseHandle(toChild);
        CloseHandle(toParent);
    }
}

TEST_F(ObjectWatchTest, RemovedObjectsNoLongerWake)
{
    HANDLE event = CreateEvent(false, false, "REMOVED");
    ASSERT_TRUE(watch.Add(event));
    watch.Remove(event);
    watch.Rearm();
    SetEvent(event);
    EXPECT_FALSE(BecomesReadable(watch.Descriptor(), kQuietMs));
    CloseHandle(event);
}

// A child that runs until it is terminated.
ProcessInformation StartSleeper()
{
    ProcessStartup startup;
    startup.arguments = {"sleep", "60"};
    startup.environment = CurrentEnvironment();
    ProcessInformation child;
    EXPECT_TRUE(CreateChildProcess(startup, child));
    return child;
}

TEST_F(ObjectWatchTest, ProcessDescriptorIsReadableOnceTheProcessEnded)
{
    const ProcessInformation child = StartSleeper();
    const int descriptor = GetProcessWaitDescriptor(child.process);
    ASSERT_GE(descriptor, 0);
    EXPECT_FALSE(BecomesReadable(descriptor, kQuietMs));
    TerminateProcess(child.process, 3);
    EXPECT_TRUE(BecomesReadable(descriptor));
    EXPECT_EQ(WaitForSingleObject(child.process, kBoundMs), WAIT_OBJECT_0);
    HANDLE event = CreateEvent(true, false, "NO_PROCESS");
    EXPECT_EQ(GetProcessWaitDescriptor(event), -1);
    CloseHandle(event);
    CloseHandle(child.process);
}

// A wait for an event beside a process ends with whichever comes first.
TEST_F(ObjectWatchTest, WaitForEventOrProcess)
{
    HANDLE event = CreateEvent(true, false, "EITHER");
    const ProcessInformation running = StartSleeper();
    const HANDLE objects[2] = {event, running.process};

    EXPECT_EQ(WaitForMultipleObjects(2, objects, false, 30), WAIT_TIMEOUT);

    const pid_t setter = Fork([] {
        HANDLE opened = OpenEvent("EITHER");
        return opened != nullptr && SetEvent(opened) ? 0 : 1;
    });
    EXPECT_EQ(WaitForMultipleObjects(2, objects, false, kBoundMs), WAIT_OBJECT_0);
    EXPECT_EQ(Join(setter), 0);
    ResetEvent(event);

    TerminateProcess(running.process, 0);
    EXPECT_EQ(WaitForMultipleObjects(2, objects, false, kBoundMs), WAIT_OBJECT_0 + 1);
    // Both signalled: the first one counts.
    SetEvent(event);
    EXPECT_EQ(WaitForMultipleObjects(2, objects, false, kBoundMs), WAIT_OBJECT_0);

    // An auto-reset event is taken by the wait that saw it.
    HANDLE single = CreateEvent(false, false, "TAKEN");
    const HANDLE pair[2] = {single, running.process};
    std::thread later([single] { SetEvent(single); });
    const HANDLE events[2] = {single, event};
    ResetEvent(event);
    EXPECT_EQ(WaitForMultipleObjects(2, events, false, kBoundMs), WAIT_OBJECT_0);
    later.join();
    EXPECT_EQ(WaitForSingleObject(single, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForMultipleObjects(2, pair, false, kBoundMs), WAIT_OBJECT_0 + 1);

    CloseHandle(single);
    CloseHandle(running.process);
    CloseHandle(event);
}

} // namespace
} // namespace vyk::kernel
