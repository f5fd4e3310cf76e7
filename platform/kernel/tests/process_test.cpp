/*
 * Checks child processes from start to exit code, then the ids, names and priorities of threads.
 * The first helper starts a child and the second waits for it, reads its exit code and closes its
 * handle, so the second comes last for a given child. Children are mostly small shell commands
 * whose exit status carries the verdict. Tests that need a parent to die, or that change limits,
 * do so in a forked process and leave the test program as it was.
 */
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/tests/kernel_test_support.h"

#include <csignal>
#include <cstdio>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vyk::kernel {
namespace {

// With no environment given, an empty list is passed on, not a copy of this process's variables. A
// failed start is recorded but does not end the calling test.
ProcessInformation Start(std::vector<std::string> arguments, std::vector<std::string> environment = {})
{
    ProcessStartup startup;
    startup.arguments = std::move(arguments);
    startup.environment = std::move(environment);
    ProcessInformation information;
    EXPECT_TRUE(CreateChildProcess(startup, information));
    return information;
}

// Closes the process handle, so afterwards only the process id of the child may still be used.
DWORD ExitCodeOf(const ProcessInformation& child)
{
    EXPECT_EQ(WaitForSingleObject(child.process, 30000), WAIT_OBJECT_0);
    // A value no test expects, so a call that leaves it unwritten cannot pass for a real exit
    // code.
    DWORD code = 12345;
    EXPECT_TRUE(GetExitCodeProcess(child.process, &code));
    CloseHandle(child.process);
    return code;
}

TEST(ProcessTest, ChildGetsItsArgumentsAndOnlyTheGivenEnvironment)
{
    ::unsetenv("Prefix");
    const auto environment = EnvironmentWith(CurrentEnvironment(), "Prefix", "00001A2B_0003");
    // With sh -c, the argument after the script becomes $0. The script thus compares the variable
    // with an argument, and 7 comes back only if both arrived intact.
    const auto child = Start({"sh", "-c", "test \"$Prefix\" = \"$0\" && exit 7", "00001A2B_0003"},
                             environment);
    EXPECT_GT(child.processId, 0u);
    EXPECT_EQ(ExitCodeOf(child), 7u);
    // The variable was added to a list for the child; this process's own environment must stay
    // untouched.
    EXPECT_EQ(std::getenv("Prefix"), nullptr);
}

TEST(ProcessTest, RunningChildTimesOutThenTerminatesWithTheGivenCode)
{
    const auto child = Start({"sleep", "30"});
    EXPECT_EQ(WaitForSingleObject(child.process, 20), WAIT_TIMEOUT);
    DWORD code = 0;
    // Asking for the code of a running child succeeds and gives STILL_ACTIVE, so success alone
    // does not mean that it has ended.
    EXPECT_TRUE(GetExitCodeProcess(child.process, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_TRUE(IsProcessAlive(child.processId));
    // A second handle to the same process: the child is ended through this one, yet its code 5
    // must be readable through the first after this one is closed.
    HANDLE opened = OpenProcess(child.processId);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(TerminateProcess(opened, 5));
    EXPECT_EQ(WaitForSingleObject(opened, 30000), WAIT_OBJECT_0);
    CloseHandle(opened);
    EXPECT_EQ(ExitCodeOf(child), 5u);
    EXPECT_FALSE(IsProcessAlive(child.processId));
    EXPECT_EQ(OpenProcess(child.processId), nullptr);
}

TEST(ProcessTest, MissingProgramIsReportedAtStart)
{
    ProcessStartup startup;
    startup.arguments = {"/nonexistent/program"};
    ProcessInformation information;
    // The failure has to come from the start call itself, not later as a child's exit code, and it
    // leaves no handle to close.
    EXPECT_FALSE(CreateChildProcess(startup, information));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(information.process, nullptr);
}

TEST(ProcessTest, WorkingDirectoryAndEndWithParent)
{
    ProcessStartup startup;
    startup.arguments = {"sh", "-c", "test \"$(pwd)\" = /tmp"};
    startup.workingDirectory = "/tmp";
    ProcessInformation information;
    ASSERT_TRUE(CreateChildProcess(startup, information));
    EXPECT_EQ(ExitCodeOf(information), 0u);

    // A middle process starts a long child that is to end with it.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t middle = testing::Fork([&] {
        ProcessStartup orphan;
        orphan.arguments = {"sleep", "30"};
        orphan.endWithParent = true;
        ProcessInformation started;
        if (!CreateChildProcess(orphan, started))
            return 1;
        // The id travels through the pipe because an exit status keeps only 8 bits.
        [[maybe_unused]] auto n = ::write(fds[1], &started.processId, sizeof started.processId);
        return 0;
    });
    DWORD grandchild = 0;
    ASSERT_EQ(::read(fds[0], &grandchild, sizeof grandchild), static_cast<ssize_t>(sizeof grandchild));
    EXPECT_EQ(testing::Join(middle), 0);
    // The grandchild's end follows the middle process's with some delay, so it is polled for up to
    // 200 times 10 ms. These 2 seconds are far below its 30 second sleep, so ending by itself
    // cannot pass for success.
    for (int i = 0; i < 200 && IsProcessAlive(grandchild); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(IsProcessAlive(grandchild));
    ::close(fds[0]);
    ::close(fds[1]);
}

// The ids are kept per thread once asked; a forked child, which starts with
// its parent's copies, must still get its own.
TEST(ProcessTest, ForkedChildGetsItsOwnProcessAndThreadIds)
{
    // Asking before the fork is essential: it fills the copies that the child then inherits.
    // Otherwise the child would have nothing stale to get wrong.
    const DWORD parent = GetCurrentProcessId();
    ASSERT_EQ(parent, static_cast<DWORD>(::getpid()));
    ASSERT_EQ(GetCurrentThreadId(), static_cast<DWORD>(::gettid()));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool own = GetCurrentProcessId() == static_cast<DWORD>(::getpid()) &&
                         GetCurrentThreadId() == static_cast<DWORD>(::gettid()) && GetCurrentProcessId() != parent;
        // A failed check inside the child would not reach the parent's test result, so the child
        // prints the details and reports through its exit status.
        if (!own)
            std::fprintf(stderr, "child ids %u/%u, expected %d/%d\n", GetCurrentProcessId(), GetCurrentThreadId(),
                         static_cast<int>(::getpid()), static_cast<int>(::gettid()));
        ::_exit(own ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(GetCurrentProcessId(), parent);
}

TEST(ThreadTest, WholeNameIsKeptWhileTheOsKeepsFifteenCharacters)
{
    // A thread of its own, so the new name and lowered priority end with it.
    std::thread([] {
        const std::string name = "Vyk.Zelvo.abc.Worker";
        EXPECT_TRUE(SetCurrentThreadName(name));
        EXPECT_EQ(GetThreadName(GetCurrentThreadId()), name);
        char osName[32] = {};
        ::pthread_getname_np(::pthread_self(), osName, sizeof osName);
        // The name has 20 characters; the system keeps "Vyk.Zelvo.abc.W".
        EXPECT_EQ(std::string(osName), name.substr(0, 15));
        EXPECT_TRUE(SetCurrentThreadPriority(THREAD_PRIORITY_BELOW_NORMAL));
        EXPECT_TRUE(SetCurrentThreadPriority(THREAD_PRIORITY_HIGHEST)); // kept without privileges
        // A value that is not one of the known priorities is refused.
        EXPECT_FALSE(SetCurrentThreadPriority(7));
    }).join();
}

// A raise stops at the nice limit, for root too; a lowering always holds.
// Run in a child, whose limit and priorities the test may change.
TEST(ThreadTest, RaisedPrioritiesStopAtTheNiceLimit)
{
    struct Case
    {
        rlim_t limit;
        int priority;
        int nice; // expected
    };
    // The lowest nice value a limit allows is 20 minus the limit: 25 gives -5 and 40 gives -20. A
    // limit of 0 allows no raise, so the highest priority stays at 0, while lowering to 5 or 19
    // still works.
    const Case cases[] = {
        {0, THREAD_PRIORITY_TIME_CRITICAL, 0}, {0, THREAD_PRIORITY_BELOW_NORMAL, 5},
        {25, THREAD_PRIORITY_HIGHEST, -5},     {25, THREAD_PRIORITY_ABOVE_NORMAL, -5},
        {40, THREAD_PRIORITY_TIME_CRITICAL, -20}, {0, THREAD_PRIORITY_IDLE, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "limit " << c.limit << " priority " << c.priority);
        // One child per case: the hard limit is lowered too, and an unprivileged process cannot
        // raise it again for the next case.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // 2: this machine may not give the limit (no privileges): not judged.
            const rlimit limit{c.limit, c.limit};
            if (::setrlimit(RLIMIT_NICE, &limit) != 0)
                ::_exit(2);
            // Tries the expected raise directly first, to tell a machine that forbids it from a
            // wrong result. The nice value then goes back to 0, so the call under test has to make
            // the change itself.
            if (c.nice < 0 && ::setpriority(PRIO_PROCESS, 0, c.nice) != 0)
                ::_exit(2);
            ::setpriority(PRIO_PROCESS, 0, 0);
            // The return value is not looked at; the nice value the system reports afterwards
            // decides.
            SetCurrentThreadPriority(c.priority);
            ::_exit(::getpriority(PRIO_PROCESS, 0) == c.nice ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // Skips only this case; the others are still judged.
        if (WEXITSTATUS(status) == 2)
            continue;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

} // namespace
} // namespace vyk::kernel
