// A program of several threads that dies in one of them, for the crash dump
// tests: "crash_dump_probe null|throw full|small". It installs the crash
// handler, names each of its threads on standard output ("thread <id>", the
// dying one "dies <id>") and then writes through a null pointer or throws an
// exception nobody catches.
#include "core/crash_handler.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Read back from the dumps.
volatile unsigned long long g_probeValue = 0x5eedc0de1234abcdull;

namespace {

std::atomic<int> g_named{0};

void SayThread(const char* what)
{
    const std::string line = std::string(what) + " " + std::to_string(syscall(SYS_gettid)) + "\n";
    if (::write(STDOUT_FILENO, line.data(), line.size()) < 0)
        std::_Exit(3);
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const bool throwIt = std::strcmp(argv[1], "throw") == 0;
    CCrashHandler::FullDump = std::strcmp(argv[2], "full") == 0;
    if (!CCrashHandler::Install())
        return 4;
    int block[2];
    if (::pipe(block) != 0)
        return 5;
    SayThread("thread");
    constexpr int kWorkers = 3;
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i)
        workers.emplace_back(WaitInWorker, block[0]);
    while (g_named.load() < kWorkers)
        std::this_thread::yield();
    std::thread([throwIt] {
        SayThread("dies");
        if (throwIt)
            CrashByUncaughtException();
        else
            CrashByNullWrite();
    }).join();
    return 6; // not reached
}
