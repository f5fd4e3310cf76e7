/*
 * Drives the Windows-style calls for named mappings, mutexes, semaphores and events, and checks
 * both their results and the /dev/shm entries they leave. The fixture's teardown expects an empty
 * namespace, so a test that leaves a named handle open fails there even when its own checks hold.
 * Where a second process is needed, the test forks a child that opens the object by name, then
 * waits on a pipe or an event until the child has reached the state to be judged. Two plain tests
 * at the top cover the deadline arithmetic and the mapping of object names, without creating
 * objects.
 */
#include "platform/kernel/kernel_handle.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/object_name.h"
#include "platform/kernel/process.h"
#include "platform/kernel/tests/kernel_test_support.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <csignal>
#include <thread>

namespace vyk::kernel {
namespace {

using testing::Fork;
using testing::Join;
using testing::ObjectsInNamespace;
using testing::Signal;

class KernelObjectsTest : public testing::FreshNamespace
{
};

// A finite wait keeps a time left between 0 and INT_MAX, also one of 2^31 ms
// or more, which used to turn negative (poll's "no end", or a 1 ms busy poll).
TEST(DeadlineTest, EveryFiniteWaitLeavesATimeThatIsNeverNegative)
{
    // The zero entry relies on the first check alone: its lower bound below is -60000, which says
    // nothing.
    for (const DWORD ms : {0u, 1u, 1500u, 2147483647u, 2147483648u, 3000000000u, 4294967294u}) {
        const int left = detail::Deadline::After(ms).RemainingMs();
        EXPECT_GE(left, 0) << ms;
        EXPECT_LE(static_cast<long long>(left), static_cast<long long>(ms)) << ms;
        // The 60000 ms of slack allow for a machine that stalls between the two calls. For
        // 3000000000 the answer must lie between 2147423647 and INT_MAX.
        EXPECT_GE(static_cast<long long>(left), std::min<long long>(ms, INT_MAX) - 60000) << ms;
    }
    // A negative time is what poll takes as no limit, so only an infinite wait may yield one.
    EXPECT_EQ(detail::Deadline::After(INFINITE).RemainingMs(), -1);
}

// Runs without the fixture, so it sets the namespace variable and must clear it itself.
TEST(ObjectNameTest, NamesMapOneToOneInsideUserAndNamespace)
{
    ::setenv("VYK_IPC_NAMESPACE", "remote.side", 1);
    // A dot separates the fields of a name, so one inside the namespace is escaped as %2E. The
    // object's own name comes last and may keep its dots, as "d.e" does below.
    const std::string prefix = "/vyk." + std::to_string(::getuid()) + ".remote%2Eside.";
    EXPECT_EQ(PosixObjectName(ObjectKind::Mapping, "X_MNGT"), prefix + "map.X_MNGT");
    EXPECT_EQ(PosixObjectName(ObjectKind::Event, "a\\b/c%d.e"), prefix + "evt.a%5Cb%2Fc%25d.e");
    // The percent sign is escaped too: "a/b" becomes a%2Fb, but a literal "a%2Fb" becomes a%252Fb.
    // Without that the two would share one object.
    EXPECT_NE(PosixObjectName(ObjectKind::Event, "a/b"), PosixObjectName(ObjectKind::Event, "a%2Fb"));
    ::unsetenv("VYK_IPC_NAMESPACE");
    // With no namespace the field is empty but its dot stays, hence two dots in a row.
    EXPECT_EQ(PosixObjectName(ObjectKind::Mutex, "M"), "/vyk." + std::to_string(::getuid()) + "..mtx.M");
}

TEST_F(KernelObjectsTest, MappingIsSharedByNameAndKeepsTheFirstSizeAndContent)
{
    HANDLE first = CreateFileMapping(4096, "SEG");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    auto* view = static_cast<char*>(MapViewOfFile(first));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[0], 0);
    std::strcpy(view, "hello");

    // An existing mapping ignores the size asked for: 100 is requested, 4096 is reported. Success
    // alone does not tell new from existing; the last error does, so it is read right after the
    // call.
    HANDLE second = CreateFileMapping(100, "SEG");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetFileMappingSize(second), 4096u);
    auto* other = static_cast<char*>(MapViewOfFile(second));
    EXPECT_STREQ(other, "hello");

    EXPECT_EQ(OpenFileMapping("ABSENT"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_TRUE(UnmapViewOfFile(other));
    EXPECT_TRUE(CloseHandle(first));
    // Both handles stand for one entry, and closing the first must not remove it. It goes with the
    // last handle.
    EXPECT_EQ(ObjectsInNamespace().size(), 1u);
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_TRUE(ObjectsInNamespace().empty());

    // The name is free again, so the new size counts this time, to the byte and not rounded up to
    // a page.
    HANDLE again = CreateFileMapping(16, "SEG");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GetFileMappingSize(again), 16u);
    CloseHandle(again);
}

TEST_F(KernelObjectsTest, ObjectOfACrashedLastHolderIsReplaced)
{
    // The child dies at the raise, with both handles open and no cleanup done. The return after it
    // is never reached.
    const pid_t child = Fork([] {
        HANDLE mapping = CreateFileMapping(64, "CRASHED");
        std::strcpy(static_cast<char*>(MapViewOfFile(mapping)), "old");
        HANDLE event = CreateEvent(true, true, "CRASHED");
        ::raise(SIGKILL);
        return event != nullptr ? 0 : 1;
    });
    EXPECT_EQ(Join(child), 128 + SIGKILL);
    EXPECT_EQ(ObjectsInNamespace().size(), 2u); // left behind, but nobody holds them

    // The event is not created again in this test, so the teardown passes only if this failed open
    // also removes the stale entry.
    EXPECT_EQ(OpenEvent("CRASHED"), nullptr);
    // Size 32 instead of 64 and a zero first byte instead of "old" show a new object, not the dead
    // child's.
    HANDLE mapping = CreateFileMapping(32, "CRASHED");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GetFileMappingSize(mapping), 32u);
    auto* view = static_cast<char*>(MapViewOfFile(mapping));
    EXPECT_EQ(view[0], 0);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
}

TEST_F(KernelObjectsTest, MutexOfADeadOwnerIsAbandonedNotLockedForever)
{
    // Made before the fork so that both processes share the pipe.
    Signal locked;
    const pid_t child = Fork([&] {
        HANDLE mutex = CreateMutex(false, "MUX");
        if (WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0)
            return 1;
        // Sent only once the mutex is held; otherwise the parent's waits below could take it
        // first.
        locked.Notify();
        ::pause();
        return 0;
    });
    locked.Await();
    HANDLE mutex = CreateMutex(true, "MUX"); // exists: not taken on creation
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(mutex, 30), WAIT_TIMEOUT);
    ::kill(child, SIGKILL);
    // Reaping the child first makes sure that the owner is gone before the next wait.
    Join(child);
    // An abandoned result still hands over ownership. With the recursive wait below that makes two
    // holds, so two releases succeed and the third fails.
    EXPECT_EQ(WaitForSingleObject(mutex, 30000), WAIT_ABANDONED);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // recursive, as on Windows
    std::thread([&] {
        EXPECT_FALSE(ReleaseMutex(mutex));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    }).join();
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST_F(KernelObjectsTest, SemaphoreCountsUpToItsMaximum)
{
    HANDLE semaphore = CreateSemaphore(1, 3, "SEM");
    LONG previous = -1;
    // Starting at 1, a release of 2 reaches the maximum of 3 and reports the count before it, 1.
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(previous, 1);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    // Exactly three takes succeed, so the refused release has added nothing.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 20), WAIT_TIMEOUT);
    // No holder is recorded when the maximum is above 1, as several processes could hold a unit.
    EXPECT_EQ(GetSemaphoreHolder(semaphore), 0u);
    CloseHandle(semaphore);
    EXPECT_EQ(CreateSemaphore(2, 1, "BAD"), nullptr);
}

TEST_F(KernelObjectsTest, BinarySemaphoreRecordsItsHolderAcrossProcesses)
{
    HANDLE semaphore = CreateSemaphore(1, 1, "SEM1");
    Signal taken;
    const pid_t child = Fork([&] {
        HANDLE mine = OpenSemaphore("SEM1");
        if (WaitForSingleObject(mine, 30000) != WAIT_OBJECT_0)
            return 1;
        taken.Notify();
        ::pause();
        return 0;
    });
    taken.Await();
    EXPECT_EQ(GetSemaphoreHolder(semaphore), static_cast<DWORD>(child));
    EXPECT_EQ(WaitForSingleObject(semaphore, 20), WAIT_TIMEOUT);
    ::kill(child, SIGKILL);
    Join(child);
    // Replaces the holder only if the expected one matches. The dead child is still recorded, so
    // expecting this process fails: unlike the mutex, the semaphore is not freed by its holder's
    // death.
    EXPECT_FALSE(ExchangeSemaphoreHolder(semaphore, GetCurrentProcessId(), 0));
    EXPECT_TRUE(ExchangeSemaphoreHolder(semaphore, static_cast<DWORD>(child), 7));
    EXPECT_EQ(GetSemaphoreHolder(semaphore), 7u);
    // Setting the holder to 0 frees the semaphore, which is why the next wait succeeds without a
    // release.
    EXPECT_TRUE(ExchangeSemaphoreHolder(semaphore, 7, 0));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(GetSemaphoreHolder(semaphore), GetCurrentProcessId());
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, nullptr)); // no owner: anyone releases
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
    CloseHandle(semaphore);
}

TEST_F(KernelObjectsTest, ManualResetEventStaysSetAutoResetEventReleasesOneWait)
{
    HANDLE manual = CreateEvent(true, false, "MANUAL");
    HANDLE automatic = CreateEvent(false, true, "AUTO");
    EXPECT_EQ(WaitForSingleObject(manual, 10), WAIT_TIMEOUT);
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    CloseHandle(manual);
    CloseHandle(automatic);
}

TEST_F(KernelObjectsTest, EventWakesAWaiterInAnotherProcess)
{
    HANDLE ready = CreateEvent(true, false, "READY");
    HANDLE go = CreateEvent(false, false, "GO");
    const pid_t child = Fork([] {
        HANDLE readyEvent = OpenEvent("READY");
        HANDLE goEvent = OpenEvent("GO");
        // Sent after both opens, so the parent knows that the child has found GO.
        SetEvent(readyEvent);
        return WaitForSingleObject(goEvent, 30000) == WAIT_OBJECT_0 ? 0 : 1;
    });
    ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0);
    // Gives the child time to fall asleep in its wait. Should it be late, the event stays set
    // until that wait takes it, so the test does not depend on the timing.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetEvent(go);
    EXPECT_EQ(Join(child), 0);
    CloseHandle(ready);
    CloseHandle(go);
}

TEST_F(KernelObjectsTest, WaitForMultipleObjects)
{
    HANDLE first = CreateEvent(false, false, "");
    HANDLE second = CreateEvent(false, false, "");
    const HANDLE both[] = {first, second};
    EXPECT_EQ(WaitForMultipleObjects(2, both, false, 10), WAIT_TIMEOUT);
    SetEvent(second);
    // A wait for both that times out must not use up the one that was set; the next line still
    // finds it, and takes it.
    EXPECT_EQ(WaitForMultipleObjects(2, both, true, 10), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForMultipleObjects(2, both, false, 0), WAIT_OBJECT_0 + 1); // still set
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetEvent(first);
        SetEvent(second);
    });
    EXPECT_EQ(WaitForMultipleObjects(2, both, true, 30000), WAIT_OBJECT_0);
    setter.join();
    // The wait for both has reset the two auto-reset events together.
    EXPECT_EQ(WaitForMultipleObjects(2, both, false, 0), WAIT_TIMEOUT);
    // One invalid handle fails the whole call, even beside a valid one.
    const HANDLE bad[] = {first, reinterpret_cast<HANDLE>(12345)};
    EXPECT_EQ(WaitForMultipleObjects(2, bad, false, 0), WAIT_FAILED);
    CloseHandle(first);
    CloseHandle(second);
    EXPECT_FALSE(CloseHandle(first));
}

} // namespace
} // namespace vyk::kernel
