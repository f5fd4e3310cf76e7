// Logs and says program messages from threads that keep starting while the
// process ends: "log_exit_probe LOGFILE". A thread started through the kernel
// layer keeps starting short-lived named threads, detached, each writing a
// log line (to the file and the message signal) and a program message; main
// returns once the first has. The exit handler registered first runs last,
// after every object of static storage is gone, and lets the process end only
// once a few more threads have written. Exit code 0 when all went well.
#include "core/program_messages.h"
#include "core/vlog.h"
#include "core/vlog_listen.h"
#include "platform/kernel/thread.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

namespace {

std::atomic<long> g_written{0};
std::atomic<long> g_heard{0};
VLog::Connection* g_listening = nullptr; // kept to the end

void LateWriter()
{
    VLog::Write(0, VLog::Info, "A line written while the process ends");
    Vyk::AddProgramMessage("[I] A message said while the process ends");
    ++g_written;
}

void StartWritersForEver()
{
    for (;;) {
        try {
            vyk::kernel::StartThread("Late writer", LateWriter).detach();
        } catch (const std::system_error&) {
            std::this_thread::yield(); // too many at once: the next try
        }
    }
}

// Bounded: a machine that cannot start threads ends the probe anyway.
void WaitForMoreWriters()
{
    const long seen = g_written.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (g_written.load() < seen + 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::atexit(WaitForMoreWriters);
    VLog::Initialize(3, VLog::OutputFile | VLog::OutputSignal, 0, argv[1], false, 0, true, true);
    g_listening =
        new VLog::Connection(VLog::Listen([](const CVYKTime&, VLog::eSeverity, const std::string&) { ++g_heard; }));
    const std::string prefix(64, '>'); // held on the heap by the receiver
    Vyk::SetProgramMessageReceiver([prefix](const std::string& line) {
        if (!line.empty() && !prefix.empty())
            ++g_heard;
    });
    vyk::kernel::StartThread("Spawner", StartWritersForEver).detach();
    while (g_written.load() == 0)
        std::this_thread::yield();
    return 0;
}
