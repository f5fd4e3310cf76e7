// Starts named threads without end while the process ends: "thread_exit_probe
// return|exit". A thread started through the kernel layer keeps starting
// short-lived named threads, detached, and main ends (returns or calls exit)
// once the first has run. The exit handler registered first runs last, after
// every object of static storage is gone, and lets the process end only once
// a few more threads have been named. Exit code 0 when all went well.
#include "platform/kernel/thread.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::atomic<long> g_named{0};

void NamedWorker()
{
    const DWORD self = vyk::kernel::GetCurrentThreadId();
    if (vyk::kernel::GetThreadName(self) == "Late worker")
        ++g_named;
    vyk::kernel::SetCurrentThreadPriority(vyk::kernel::THREAD_PRIORITY_BELOW_NORMAL);
}

void StartWorkersForEver()
{
    for (;;) {
        try {
            vyk::kernel::StartThread("Late worker", NamedWorker).detach();
        } catch (const std::system_error&) {
            std::this_thread::yield(); // too many at once: the next try
        }
    }
}

// Bounded: a machine that cannot start threads ends the probe anyway.
void WaitForMoreNamedThreads()
{
    const long seen = g_named.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (g_named.load() < seen + 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string how = argv[1];
    std::atexit(WaitForMoreNamedThreads);
    vyk::kernel::StartThread("Spawner", StartWorkersForEver).detach();
    while (g_named.load() == 0)
        std::this_thread::yield();
    if (how == "exit")
        std::exit(0);
    return 0;
}
