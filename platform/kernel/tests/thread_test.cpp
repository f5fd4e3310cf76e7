#include "platform/kernel/thread.h"
#include "platform/kernel/tests/stack_overflow_support.h"
#include "platform/kernel/tests/child_end.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kernel_thread_test {

using vyk::kernel::AlternateSignalStack;
using vyk::kernel::StartThread;

stack_t CurrentAltStack()
{
    stack_t current{};
    sigaltstack(nullptr, &current);
    return current;
}

bool SameAltStack(const stack_t& a, const stack_t& b)
{
    const bool aOff = (a.ss_flags & SS_DISABLE) != 0;
    const bool bOff = (b.ss_flags & SS_DISABLE) != 0;
    return aOff == bOff && (aOff || (a.ss_sp == b.ss_sp && a.ss_size == b.ss_size));
}

TEST(KernelThread, StartedThreadIsNamedHasItsOwnAlternateStackAndTakesMoveOnlyArguments)
{
    const stack_t callers = CurrentAltStack();
    stack_t seen{};
    std::string name, systemName;
    int value = 0;
    std::thread thread = StartThread(
        "A thread of many words",
        [&](std::unique_ptr<int> given) {
            seen = CurrentAltStack();
            name = vyk::kernel::GetThreadName(vyk::kernel::GetCurrentThreadId());
            char text[32] = {};
            pthread_getname_np(pthread_self(), text, sizeof text);
            systemName = text;
            value = *given;
        },
        std::make_unique<int>(7));
    thread.join();
    EXPECT_EQ(value, 7);
    EXPECT_EQ(name, "A thread of many words");
    EXPECT_EQ(systemName, "A thread of man"); // the system keeps 15 characters
    EXPECT_EQ(seen.ss_flags & SS_DISABLE, 0);
    EXPECT_EQ(seen.ss_size, AlternateSignalStack::kSize);
    EXPECT_TRUE(SameAltStack(CurrentAltStack(), callers)); // the starter's is untouched
}

TEST(KernelThread, AlternateStacksNestAndPutBackThePreviousOne)
{
    const stack_t original = CurrentAltStack();
    {
        AlternateSignalStack outer;
        ASSERT_TRUE(outer.IsInstalled());
        const stack_t outerStack = CurrentAltStack();
        {
            AlternateSignalStack inner;
            ASSERT_TRUE(inner.IsInstalled());
            EXPECT_NE(CurrentAltStack().ss_sp, outerStack.ss_sp);
        }
        EXPECT_TRUE(SameAltStack(CurrentAltStack(), outerStack));
    }
    EXPECT_TRUE(SameAltStack(CurrentAltStack(), original));
}

using vyk::kernel::testing::OverflowStack;
using vyk::kernel::testing::SanitizerAltStacksOff;

void ReportOverflowAndExit(int)
{
    constexpr char text[] = "handled on the alternate stack\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, sizeof text - 1);
    _exit(3);
}

// Without its own alternate stack the thread could not run the handler: the
// kernel would end the process with SIGSEGV instead.
TEST(KernelThreadDeathTest, StackOverflowOnAStartedThreadReachesTheHandler)
{
    const SanitizerAltStacksOff sanitizerOff;
    EXPECT_EXIT(
        {
            struct sigaction action {};
            action.sa_handler = ReportOverflowAndExit;
            action.sa_flags = SA_ONSTACK;
            sigemptyset(&action.sa_mask);
            sigaction(SIGSEGV, &action, nullptr);
            StartThread("overflows", [] { OverflowStack(0); }).join();
        },
        ::testing::ExitedWithCode(3), "handled on the alternate stack");
}

struct ProbeEnd
{
    int code = -1; // exit code, 128 + the signal, -1 when it had to be stopped
    std::string err;
};

// Runs the exit probe to its end, its standard error in a file; one that
// takes longer than two minutes is killed.
ProbeEnd RunExitProbe(const char* how)
{
    ProbeEnd end;
    char errPath[] = "/tmp/vyk_thread_exit_XXXXXX";
    const int errFd = ::mkstemp(errPath);
    if (errFd < 0)
        return end;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    char* argv[] = {const_cast<char*>(VYK_THREAD_EXIT_PROBE), const_cast<char*>(how), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(errFd);
    if (spawned == 0)
        end.code = kernel_test::WaitForChildEnd(pid, std::chrono::minutes(2));
    std::ifstream in(errPath);
    std::ostringstream text;
    text << in.rdbuf();
    end.err = text.str();
    ::unlink(errPath);
    return end;
}

// Threads keep starting, and naming themselves, while main returns or exit
// runs the exit handlers: nothing they touch is gone. The sanitizer says
// nothing and the process ends cleanly, every time.
TEST(KernelThread, ThreadsStartedWhileTheProcessEndsTouchNothingDestroyed)
{
    for (const char* how : {"return", "exit"}) {
        for (int run = 0; run < 25; ++run) {
            SCOPED_TRACE(std::string(how) + ", run " + std::to_string(run));
            const ProbeEnd end = RunExitProbe(how);
            ASSERT_EQ(end.code, 0) << end.err;
            ASSERT_EQ(end.err.find("Sanitizer"), std::string::npos) << end.err;
            ASSERT_EQ(end.err.find("runtime error"), std::string::npos) << end.err;
        }
    }
}

} // namespace kernel_thread_test
