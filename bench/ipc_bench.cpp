// A 1 MiB block written by one process and read by another, each under the
// buffer's lock: write, signal, the reader copies the block out, signals back.
// And the child-process handshake: one command written, notified, read and
// acknowledged by the child.
#include "ipc/child_process.h"
#include "ipc/multi_ipc_buffer.h"
#include "platform/kernel/process.h"
#include "platform/kernel/kernel_objects.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace kernel = vyk::kernel;

constexpr std::uint32_t kBlockSize = 1u << 20;
constexpr std::uint8_t kStop = 0xFF;

[[noreturn]] void RunReader()
{
    Vyk::MultiIPCBuffer buffer("BENCH_BUFFER");
    HANDLE written = kernel::OpenEvent("BENCH_WRITTEN");
    HANDLE read = kernel::OpenEvent("BENCH_READ");
    std::vector<std::uint8_t> copy(kBlockSize);
    for (;;) {
        kernel::WaitForSingleObject(written, INFINITE);
        buffer.LockShared(INFINITE);
        std::memcpy(copy.data(), buffer.ReadBlockData(0), kBlockSize);
        buffer.Unlock();
        kernel::SetEvent(read);
        if (copy[0] == kStop)
            ::_exit(0);
    }
}

void BM_IpcBlockWriteAndReadAcrossProcesses(benchmark::State& state)
{
    ::setenv("VYK_IPC_NAMESPACE", ("bench-" + std::to_string(::getpid())).c_str(), 1);
    Vyk::MultiIPCBuffer buffer("BENCH_BUFFER");
    buffer.LockExclusive(INFINITE);
    buffer.AddBlock(1, kBlockSize);
    buffer.Unlock();
    HANDLE written = kernel::CreateEvent(false, false, "BENCH_WRITTEN");
    HANDLE read = kernel::CreateEvent(false, false, "BENCH_READ");
    const pid_t reader = ::fork();
    if (reader == 0)
        RunReader();

    std::vector<std::uint8_t> data(kBlockSize, 1);
    for (auto _ : state) {
        buffer.LockExclusive(INFINITE);
        std::memcpy(buffer.GetBlockData(0), data.data(), kBlockSize);
        buffer.Unlock();
        kernel::SetEvent(written);
        kernel::WaitForSingleObject(read, INFINITE);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlockSize);

    buffer.LockExclusive(INFINITE);
    buffer.GetBlockData(0)[0] = kStop;
    buffer.Unlock();
    kernel::SetEvent(written);
    ::waitpid(reader, nullptr, 0);
    kernel::CloseHandle(written);
    kernel::CloseHandle(read);
}

BENCHMARK(BM_IpcBlockWriteAndReadAcrossProcesses)->UseRealTime()->Unit(benchmark::kMicrosecond);

[[noreturn]] void RunHandshakeChild(const CString& prefix)
{
    CChildProcess child(prefix);
    for (;;) {
        if (!child.IsEventSignalled(EVT_NEW_SETTINGS, 100))
            continue;
        const eChildCommands command = child.ReadCommand();
        child.ResetEvent(EVT_NEW_SETTINGS);
        child.SignalEvent(EVT_SETTINGS_READ);
        if (command == CMD_EXIT)
            ::_exit(0);
    }
}

void BM_ChildHandshakeRoundTrip(benchmark::State& state)
{
    ::setenv("VYK_IPC_NAMESPACE", ("bench-" + std::to_string(::getpid())).c_str(), 1);
    // The parent side without a process of its own: the child is forked below.
    CChildProcess parent("none", 0x7FFFFFF0, 1, 0, kernel::NORMAL_PRIORITY_CLASS, 0, nullptr);
    CNamedIpcBuffer* settings = parent.GetSettingsBuffer();
    settings->Lock();
    settings->Buffer().AddBlock(127, 400, 40);
    settings->Unlock();
    const pid_t child = ::fork();
    if (child == 0)
        RunHandshakeChild(parent.GetPrefix());

    for (auto _ : state) {
        parent.WriteCommand(CMD_HEARTBEAT);
        if (!parent.NotifyNewSettings(5000))
            state.SkipWithError("no acknowledgement");
    }
    parent.WriteCommand(CMD_EXIT);
    parent.NotifyNewSettings(5000);
    ::waitpid(child, nullptr, 0);
}

BENCHMARK(BM_ChildHandshakeRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
