// A 1 MiB block written by one process and read by another, each under the
// buffer's lock: write, signal, the reader copies the block out, signals back.
#include "ipc/multi_ipc_buffer.h"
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

} // namespace

BENCHMARK_MAIN();
