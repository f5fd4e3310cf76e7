// What the kernel layer does about processes that ended: their identity,
// their handles, what they held and what they left in /dev/shm.
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/object_name.h"
#include "platform/kernel/process.h"
#include "platform/kernel/tests/kernel_test_support.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace vyk::kernel {
namespace {

using testing::Fork;
using testing::Join;
using testing::ObjectsInNamespace;
using testing::Signal;

// Drives the kernel layer with real child processes, several of them ended by SIGKILL so that no
// cleanup code runs, and checks from the parent what is left behind. In the forked cases that need
// it, the child sets up its state, signals the parent and pauses; the parent awaits that signal,
// kills the child and joins it before looking, so the checks never race with a process still
// dying. Tests built on this fixture share short object names such as "S" or "M" and rely on it
// for a namespace of their own. The sweep and name tests set VYK_IPC_NAMESPACE themselves and
// unset it afterwards.
class KernelRecoveryTest : public testing::FreshNamespace
{
};

// A killed run's namespace is swept once its process is gone; a running
// one's, and other kinds of namespace, are left alone.
TEST(DeadRunSweep, RemovesWhatKilledRunsLeftAndNothingElse)
{
    // The listing takes no argument and follows VYK_IPC_NAMESPACE, so this switches the variable
    // and then unsets it. Code that creates objects after a call has to set the variable again.
    const auto objectsOf = [](const std::string& space) {
        ::setenv("VYK_IPC_NAMESPACE", space.c_str(), 1);
        const std::vector<std::string> found = ObjectsInNamespace();
        ::unsetenv("VYK_IPC_NAMESPACE");
        return found;
    };
    const pid_t child = Fork([] {
        // The child builds the name from its own pid, which lets the parent rebuild the same name
        // from the pid that Fork returned.
        const std::string space = "t" + std::to_string(::getpid()) + "-1";
        ::setenv("VYK_IPC_NAMESPACE", space.c_str(), 1);
        if (CreateFileMapping(4096, "Left") == nullptr || CreateEvent(true, false, "LeftToo") == nullptr)
            return 1;
        ::raise(SIGKILL);
        return 2;
    });
    // Proves the child died by the signal, after both objects were made: a failed creation would
    // give 1, and surviving the raise would give 2.
    ASSERT_EQ(Join(child), 128 + SIGKILL);
    const std::string dead = "t" + std::to_string(child) + "-1";
    ASSERT_EQ(objectsOf(dead).size(), 2u);

    // This pid belongs to the test itself, which is alive, so the sweep has to spare the namespace
    // although its prefix is the one being swept.
    const std::string running = "t" + std::to_string(::getpid()) + "-999999";
    // Carries the dead child's pid but not the prefix "t", so only the prefix check can spare it.
    const std::string other = "other" + std::to_string(child);
    ::setenv("VYK_IPC_NAMESPACE", running.c_str(), 1);
    HANDLE held = CreateFileMapping(4096, "Held");
    ::setenv("VYK_IPC_NAMESPACE", other.c_str(), 1);
    HANDLE elsewhere = CreateFileMapping(4096, "Elsewhere");
    ::unsetenv("VYK_IPC_NAMESPACE");
    ASSERT_NE(held, nullptr);
    ASSERT_NE(elsewhere, nullptr);

    // At least 2 rather than exactly 2, since other killed runs on the same machine may have left
    // objects that this sweep removes as well.
    EXPECT_GE(testing::SweepDeadRunNamespaces({"t"}), 2);
    EXPECT_EQ(objectsOf(dead), std::vector<std::string>{});
    EXPECT_EQ(objectsOf(running).size(), 1u);
    EXPECT_EQ(objectsOf(other).size(), 1u);
    CloseHandle(held);
    CloseHandle(elsewhere);
    // Both handles were closed with the variable unset, so removal must not depend on the
    // namespace current at closing time.
    EXPECT_EQ(objectsOf(running), std::vector<std::string>{});
    EXPECT_EQ(objectsOf(other), std::vector<std::string>{});
}

// True for a zombie too, because its /proc entry stays until it is reaped. That sets it apart from
// IsProcessAlive, and lets the tests see whether the layer has reaped a child.
bool ProcessEntryExists(pid_t pid)
{
    struct stat info {};
    return ::stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0;
}

ProcessInformation StartShell(const char* script)
{
    ProcessStartup startup;
    startup.arguments = {"sh", "-c", script};
    // The child gets just what this list holds, so the parent's environment has to be passed on
    // explicitly.
    startup.environment = CurrentEnvironment();
    ProcessInformation information;
    // An ASSERT macro cannot be used here because it returns without a value. The caller owns the
    // returned process handle and has to close it.
    EXPECT_TRUE(CreateChildProcess(startup, information));
    return information;
}

TEST(ProcessIdentityTest, IdAndStartTimeNameOneProcess)
{
    const DWORD self = GetCurrentProcessId();
    const ULONGLONG start = GetProcessStartTime(self);
    // A start time of 0 would match any process of the id and make the checks below meaningless.
    ASSERT_NE(start, 0u);
    EXPECT_EQ(GetCurrentProcessStartTime(), start);
    EXPECT_TRUE(IsProcessAlive(self, start));
    EXPECT_TRUE(IsProcessAlive(self, 0));
    EXPECT_FALSE(IsProcessAlive(self, start + 1)); // an earlier owner of the id

    Signal started;
    const pid_t child = Fork([&] {
        started.Notify();
        for (;;)
            ::pause();
        return 0;
    });
    started.Await();
    const ULONGLONG childStart = GetProcessStartTime(static_cast<DWORD>(child));
    // Start times count in clock ticks, so a child forked soon after the test began may share its
    // tick; equality is allowed.
    EXPECT_GE(childStart, start);
    EXPECT_TRUE(IsProcessAlive(static_cast<DWORD>(child), childStart));
    ::kill(child, SIGKILL);
    // Reaping must come before the checks: a zombie still has its stat entry, from which a start
    // time could be read.
    Join(child);
    EXPECT_FALSE(IsProcessAlive(static_cast<DWORD>(child), childStart));
    EXPECT_EQ(GetProcessStartTime(static_cast<DWORD>(child)), 0u);
    EXPECT_EQ(GetProcessStartTime(0), 0u);
}

TEST(ProcessIdentityTest, EndedChildCanBeOpenedUntilItsLastHandleCloses)
{
    const ProcessInformation child = StartShell("exit 3");
    // Ended, not yet reaped by us.
    siginfo_t info{};
    // WNOWAIT leaves the child waitable, so the layer can still collect exit code 3 itself.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child.processId), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(IsProcessAlive(child.processId));

    HANDLE opened = OpenProcess(child.processId);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(opened, &code));
    EXPECT_EQ(code, 3u);
    EXPECT_TRUE(CloseHandle(opened));
    // Closing the second handle must not drop the child's record while the first is open, so the
    // code still reads 3.
    EXPECT_TRUE(GetExitCodeProcess(child.process, &code));
    EXPECT_EQ(code, 3u);
    EXPECT_TRUE(CloseHandle(child.process));

    // Gone from the table with its last handle: reaped, and no longer found.
    EXPECT_FALSE(ProcessEntryExists(static_cast<pid_t>(child.processId)));
    EXPECT_EQ(OpenProcess(child.processId), nullptr);
}

// Nobody holds a handle when the child ends, so the layer itself has to remember the child and
// reap it later, or it would stay a zombie.
TEST(ProcessIdentityTest, ChildWhoseHandleWasClosedIsReapedWhenItEnds)
{
    const ProcessInformation child = StartShell("sleep 0.2");
    EXPECT_TRUE(CloseHandle(child.process)); // while it most likely still runs
    siginfo_t info{};
    // Wait for its end without reaping it. On a slow machine it may have
    // ended before the close, which then reaped it at once.
    if (::waitid(P_PID, static_cast<id_t>(child.processId), &info, WEXITED | WNOWAIT) == 0)
        EXPECT_TRUE(ProcessEntryExists(static_cast<pid_t>(child.processId))); // a zombie
    else
        EXPECT_EQ(errno, ECHILD);
    // The next start prunes the table.
    const ProcessInformation next = StartShell("exit 0");
    EXPECT_FALSE(ProcessEntryExists(static_cast<pid_t>(child.processId)));
    EXPECT_EQ(WaitForSingleObject(next.process, 30000), WAIT_OBJECT_0);
    CloseHandle(next.process);
}

TEST_F(KernelRecoveryTest, SemaphoreRecordsItsTakersStartTime)
{
    HANDLE semaphore = CreateSemaphore(1, 1, "S");
    ASSERT_NE(semaphore, nullptr);
    EXPECT_EQ(GetSemaphoreHolderStart(semaphore), 0u);
    Signal taken;
    const pid_t child = Fork([&] {
        HANDLE own = OpenSemaphore("S");
        if (!own || WaitForSingleObject(own, 30000) != WAIT_OBJECT_0)
            return 1;
        // Sent only after the wait succeeded, so the parent reads the holder once the semaphore is
        // really taken.
        taken.Notify();
        for (;;)
            ::pause();
        return 0;
    });
    taken.Await();
    EXPECT_EQ(GetSemaphoreHolder(semaphore), static_cast<DWORD>(child));
    EXPECT_EQ(GetSemaphoreHolderStart(semaphore), GetProcessStartTime(static_cast<DWORD>(child)));
    ::kill(child, SIGKILL);
    Join(child);
    // The dead child is still the recorded holder here. Replacing its id with 0 also has to clear
    // the start time, or a stale identity would remain.
    EXPECT_TRUE(ExchangeSemaphoreHolder(semaphore, static_cast<DWORD>(child), 0));
    EXPECT_EQ(GetSemaphoreHolderStart(semaphore), 0u);
    CloseHandle(semaphore);
}

// Ownership count traced: two waits make 2, one release leaves 1, and closing the owner's handle
// drops that last one while the other handle stays open.
TEST_F(KernelRecoveryTest, MutexHeldTwiceIsReleasedWhenItsLastHandleCloses)
{
    HANDLE mutex = CreateMutex(false, "M");
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    HANDLE other = OpenMutex("M");
    ASSERT_NE(other, nullptr);
    DWORD elsewhere = WAIT_FAILED;
    // The attempt needs another thread, because the owning thread could simply take the mutex once
    // more and would never time out.
    std::thread([&] { elsewhere = WaitForSingleObject(other, 0); }).join();
    EXPECT_EQ(elsewhere, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(mutex));
    std::thread([&] { elsewhere = WaitForSingleObject(other, 0); }).join();
    EXPECT_EQ(elsewhere, WAIT_TIMEOUT); // still held once
    EXPECT_TRUE(CloseHandle(mutex));
    std::thread([&] {
        elsewhere = WaitForSingleObject(other, 0);
        // Released by the thread that took it, so the mutex is free, not abandoned, when the main
        // thread tries to release it below.
        ReleaseMutex(other);
    }).join();
    EXPECT_EQ(elsewhere, WAIT_OBJECT_0);
    // A thread that does not own it cannot release it.
    EXPECT_FALSE(ReleaseMutex(other));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    CloseHandle(other);
}

TEST_F(KernelRecoveryTest, MappingLeftByADeadProcessKeepsItsContentWhenAskedTo)
{
    Signal written;
    const pid_t child = Fork([&] {
        HANDLE mapping = CreateFileMapping(8192, "K");
        auto* view = static_cast<char*>(MapViewOfFile(mapping));
        // Offset 5000 lies past the 100 bytes asked for at reopening, so the text survives only if
        // the old size of 8192 is kept as well.
        std::strcpy(view + 5000, "kept");
        written.Notify();
        for (;;)
            ::pause();
        return 0;
    });
    written.Await();
    ::kill(child, SIGKILL);
    Join(child);

    HANDLE mapping = CreateFileMappingKeepingContent(100, "K");
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetFileMappingSize(mapping), 8192u);
    const auto* view = static_cast<const char*>(MapViewOfFile(mapping));
    EXPECT_STREQ(view + 5000, "kept");
    UnmapViewOfFile(view);
    CloseHandle(mapping);
}

// The last holder of a mapping may keep it for later openers: it stays,
// unheld, with its content. Read without holding, it is there only while
// held; another holder left means nobody is asked.
TEST_F(KernelRecoveryTest, MappingKeptByItsLastHolderStaysForAnOpenerKeepingContent)
{
    // Both rounds use the name "R", so the second one relies on the first having removed the
    // object at its end.
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        HANDLE mapping = CreateFileMapping(4096, "R");
        auto* view = static_cast<char*>(MapViewOfFile(mapping));
        std::strcpy(view + 50, "data");
        // Exactly 50 bytes of offset, four letters and the terminating zero.
        char peek[55] = {};
        EXPECT_TRUE(ReadHeldFileMapping("R", peek, sizeof peek));
        EXPECT_STREQ(peek + 50, "data");
        static char beyond[8192];
        // Asks for 8192 bytes of a 4096-byte object, and a short read counts as failure.
        EXPECT_FALSE(ReadHeldFileMapping("R", beyond, sizeof beyond));

        int asked = 0;
        ASSERT_TRUE(SetFileMappingRetention(mapping, [&] {
            ++asked;
            return keep;
        }));
        HANDLE other = OpenFileMapping("R");
        HANDLE second = CreateFileMapping(4096, "R");
        UnmapViewOfFile(view);
        CloseHandle(other);
        CloseHandle(second);
        EXPECT_EQ(asked, 0);
        CloseHandle(mapping);
        EXPECT_EQ(asked, 1);
        // False in both rounds: a kept object still exists but has no holder.
        EXPECT_FALSE(ReadHeldFileMapping("R", peek, sizeof peek));
        EXPECT_EQ(ObjectsInNamespace().size(), keep ? 1u : 0u);

        // When kept, the old 4096 bytes win over the 100 asked for; otherwise a new zero-filled
        // object of 100 bytes is made, whose byte 50 reads as an empty string.
        HANDLE again = CreateFileMappingKeepingContent(100, "R");
        EXPECT_EQ(GetFileMappingSize(again), keep ? 4096u : 100u);
        const auto* kept = static_cast<const char*>(MapViewOfFile(again));
        EXPECT_STREQ(kept + 50, keep ? "data" : "");
        UnmapViewOfFile(kept);
        // Retention was set on the earlier handle, not on this one, so this close removes the
        // object even in the kept round.
        CloseHandle(again);
        EXPECT_EQ(ObjectsInNamespace(), std::vector<std::string>{});
    }
}

TEST_F(KernelRecoveryTest, StaleObjectsOfEveryKindAreRemovedHeldOnesStay)
{
    HANDLE held = CreateEvent(true, false, "Held");
    Signal made;
    const pid_t child = Fork([&] {
        CreateFileMapping(64, "Map");
        CreateFileMapping(64, "Kept");
        CreateMutex(true, "Mutex");
        CreateSemaphore(1, 1, "Semaphore");
        CreateEvent(true, true, "Event");
        OpenEvent("Held");
        made.Notify();
        for (;;)
            ::pause();
        return 0;
    });
    made.Await();
    ::kill(child, SIGKILL);
    Join(child);
    // Five objects made by the child plus "Held", which the child only opened.
    EXPECT_EQ(ObjectsInNamespace().size(), 6u);

    std::vector<std::string> asked;
    const std::size_t removed = RemoveStaleObjects([&](ObjectKind kind, const std::string& name) {
        asked.push_back(name);
        return kind == ObjectKind::Mapping && name == "Kept";
    });
    // Of the five unheld objects the callback keeps "Kept", so four go.
    EXPECT_EQ(removed, 4u);
    EXPECT_EQ(asked.size(), 5u); // never the held one
    const std::string prefix = PosixNamespacePrefix().substr(1);
    std::vector<std::string> left = ObjectsInNamespace();
    // The listing order is not relied on; sorted, "evt" comes before "map".
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{prefix + "evt.Held", prefix + "map.Kept"}));
    // Without a callback nothing is spared but held objects, so only "Kept" goes now.
    EXPECT_EQ(RemoveStaleObjects(nullptr), 1u);
    CloseHandle(held);
}

TEST(ObjectNameTest, PosixNamesReadBackIntoKindAndName)
{
    ::setenv("VYK_IPC_NAMESPACE", "n.1", 1);
    ObjectKind kind{};
    std::string name;
    // The name mixes a backslash, a slash and a percent sign, which have to survive the round trip
    // unchanged.
    ASSERT_TRUE(ParsePosixObjectName(PosixObjectName(ObjectKind::Semaphore, "a\\b/c%d_SEM1"), kind, name));
    EXPECT_EQ(kind, ObjectKind::Semaphore);
    EXPECT_EQ(name, "a\\b/c%d_SEM1");
    EXPECT_FALSE(ParsePosixObjectName(PosixNamespacePrefix() + "zzz.X", kind, name));
    EXPECT_FALSE(ParsePosixObjectName(PosixNamespacePrefix() + "map.bad%2", kind, name));
    const std::string other = PosixObjectName(ObjectKind::Mapping, "X");
    ::setenv("VYK_IPC_NAMESPACE", "n.2", 1);
    // The same string that belongs to namespace n.1 must be refused once n.2 is current.
    EXPECT_FALSE(ParsePosixObjectName(other, kind, name));
    ::unsetenv("VYK_IPC_NAMESPACE");
}

// A view held by an object of static storage is unmapped after the layer's
// own statics would have been destroyed at exit.
struct ViewHeldUntilExit
{
    HANDLE mapping = nullptr;
    const void* view = nullptr;
    // Does nothing in the parent, whose copy keeps both members null. In the child a failure
    // leaves through _exit with its own code, since exit is already running and must not be called
    // again.
    ~ViewHeldUntilExit()
    {
        if (view && !UnmapViewOfFile(view))
            ::_exit(3);
        if (mapping && !CloseHandle(mapping))
            ::_exit(4);
    }
};
// Constructed before main, hence destroyed after function-local statics first built during a test,
// which is the order this case needs.
ViewHeldUntilExit g_viewHeldUntilExit;

TEST_F(KernelRecoveryTest, ViewOfAStaticObjectIsUnmappedAtExit)
{
    const pid_t child = Fork([] {
        g_viewHeldUntilExit.mapping = CreateFileMapping(4096, "AtExit");
        g_viewHeldUntilExit.view = MapViewOfFile(g_viewHeldUntilExit.mapping);
        if (!g_viewHeldUntilExit.view)
            return 1;
        std::exit(0); // runs the destructors of static storage
    });
    // 0 means both calls in the destructor succeeded; 1 stands for no view, 3 for a failed unmap
    // and 4 for a failed close.
    EXPECT_EQ(Join(child), 0);
}

} // namespace
} // namespace vyk::kernel
