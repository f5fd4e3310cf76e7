// A program of several threads that dies in one of them, for the crash dump
// tests: "crash_dump_probe HOW full|small". It installs the crash handler,
// names each of its threads on standard output ("thread <id>", the dying one
// "dies <id>") and then, as HOW says:
//   null             writes through a null pointer on a thread of its own;
//   throw            throws an exception nobody catches there;
//   throw-deep       the same, three calls deep;
//   overflow         overflows the main thread's stack;
//   overflow-thread  overflows the stack of a thread the kernel layer started;
//   sent             waits on a thread of its own for the SIGSEGV that a
//                    second process ("sender <id>") sends with kill.
#include "core/crash_handler.h"
#include "platform/kernel/thread.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Read back from the dumps.
volatile unsigned long long g_probeValue = 0x5eedc0de1234abcdull;

namespace {

std::atomic<int> g_named{0};
volatile int g_recursionLimit = 1 << 30;

void Say(const std::string& line)
{
    if (::write(STDOUT_FILENO, line.data(), line.size()) < 0)
        std::_Exit(3);
}

void SayThread(const char* what)
{
    Say(std::string(what) + " " + std::to_string(syscall(SYS_gettid)) + "\n");
}

__attribute__((noinline)) void WaitInWorker(int fd)
{
    SayThread("thread");
    ++g_named;
    char byte = 0;
    while (::read(fd, &byte, 1) != 0) { // nobody writes: blocks until the end
    }
}

__attribute__((noinline, no_sanitize("undefined"))) void CrashByNullWrite()
{
    volatile int* volatile target = nullptr;
    *target = 1;
}

__attribute__((noinline)) void CrashByUncaughtException()
{
    throw std::runtime_error("nobody catches this");
}

__attribute__((noinline)) void ThrowingThirdCall()
{
    throw std::logic_error("nobody catches this either");
}

// Not calls in tail position: each frame stays on the stack.
__attribute__((noinline)) void SecondOfThreeCalls()
{
    ThrowingThirdCall();
    asm volatile("");
}

__attribute__((noinline)) void FirstOfThreeCalls()
{
    SecondOfThreeCalls();
    asm volatile("");
}

// 1 KiB a frame, until the stack ends.
__attribute__((noinline)) int RecurseForEver(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth < g_recursionLimit)
        return RecurseForEver(depth + 1) + frame[0];
    return frame[0];
}

// A second process sends SIGSEGV with kill once its id is out; this thread
// is the only one that takes the signal.
__attribute__((noinline)) void WaitForTheSentSignal()
{
    sigset_t segv;
    sigemptyset(&segv);
    sigaddset(&segv, SIGSEGV);
    pthread_sigmask(SIG_UNBLOCK, &segv, nullptr);
    int go[2];
    if (::pipe(go) != 0)
        std::_Exit(7);
    const pid_t sender = ::fork();
    if (sender == 0) {
        char byte = 0;
        if (::read(go[0], &byte, 1) == 1)
            ::kill(::getppid(), SIGSEGV);
        std::_Exit(0);
    }
    Say("sender " + std::to_string(sender) + "\n");
    if (::write(go[1], "g", 1) != 1)
        std::_Exit(7);
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string how = argv[1];
    CCrashHandler::FullDump = std::strcmp(argv[2], "full") == 0;
    if (!CCrashHandler::Install())
        return 4;
    // The overflow of the main thread ends where the usual limit ends it.
    rlimit stack{};
    if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur > (8u << 20)) {
        stack.rlim_cur = 8u << 20;
        ::setrlimit(RLIMIT_STACK, &stack);
    }
    if (how == "sent") { // only the waiting thread takes SIGSEGV
        sigset_t segv;
        sigemptyset(&segv);
        sigaddset(&segv, SIGSEGV);
        pthread_sigmask(SIG_BLOCK, &segv, nullptr);
    }
    int block[2];
    if (::pipe(block) != 0)
        return 5;
    if (how != "overflow")
        SayThread("thread");
    constexpr int kWorkers = 3;
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i)
        workers.push_back(vyk::kernel::StartThread("probe worker", WaitInWorker, block[0]));
    while (g_named.load() < kWorkers)
        std::this_thread::yield();
    if (how == "overflow") {
        SayThread("dies");
        return RecurseForEver(0);
    }
    vyk::kernel::StartThread("probe dies", [&how] {
        SayThread("dies");
        if (how == "throw")
            CrashByUncaughtException();
        else if (how == "throw-deep")
            FirstOfThreeCalls();
        else if (how == "overflow-thread")
            RecurseForEver(0);
        else if (how == "sent")
            WaitForTheSentSignal();
        else
            CrashByNullWrite();
    }).join();
    return 6; // not reached
}
