// A 1 MiB block written by one process and read by another: write, wake the
// reader, the reader copies the block out and checks it, wakes the writer.
// Three ways side by side in one run: the named buffer under its lock with
// named events, and a bare shared mapping woken through a pipe or a futex.
// Each block carries a counter and a checksum of its bytes, and the writer
// alternates two contents, so a missed or torn write fails the run. Each way
// runs three times; the ratios printed at the end are of the medians.
// And the child-process handshake with a real child program (this one, run
// with --handshake-child): the parent writes a command and waits for the
// acknowledgement the way it really waits, its child's process handle
// included; p50 and p99 of the round trip.
#include "ipc/child_process.h"
#include "ipc/multi_ipc_buffer.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"

#include "bench/bench_figures.h"

#include <benchmark/benchmark.h>

#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using bench_figures::MedianReported;
using bench_figures::Percentile;

namespace ipc_bench {

namespace kernel = vyk::kernel;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kBlockSize = 1u << 20;
constexpr std::size_t kHeaderSize = 16; // counter, then checksum of the rest
constexpr std::uint64_t kStopCounter = ~std::uint64_t{0};
// What a reader exits with when a block was not the one it expected.
constexpr int kBadBlockExit = 3;
using bench_figures::kRepetitions;

std::uint64_t Checksum(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t sum = 0x9E3779B97F4A7C15ull;
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + at, sizeof word);
        sum = (sum ^ word) * 0x100000001B3ull;
    }
    return sum;
}

// The two contents the writer alternates, each with its checksum.
struct Contents
{
    Contents()
    {
        for (int c = 0; c < 2; ++c) {
            blocks[c].resize(kBlockSize);
            std::uint64_t state = 0x1234567 + static_cast<std::uint64_t>(c);
            for (std::size_t at = kHeaderSize; at < kBlockSize; ++at) {
                state = state * 6364136223846793005ull + 1442695040888963407ull;
                blocks[c][at] = static_cast<std::uint8_t>(state >> 56);
            }
            sums[c] = Checksum(blocks[c].data() + kHeaderSize, kBlockSize - kHeaderSize);
        }
    }

    // Block number counter into target; with --inject-fault block 0 has a
    // byte changed after its checksum.
    void Write(std::uint8_t* target, std::uint64_t counter) const
    {
        const int c = static_cast<int>(counter & 1);
        std::memcpy(target + kHeaderSize, blocks[c].data() + kHeaderSize, kBlockSize - kHeaderSize);
        std::memcpy(target, &counter, sizeof counter);
        std::memcpy(target + 8, &sums[c], sizeof sums[c]);
        if (bench_figures::FaultInjected() && counter == 0)
            target[kBlockSize / 2] ^= 1;
    }

    std::vector<std::uint8_t> blocks[2];
    std::uint64_t sums[2];
};

// The reader's check of the copy it took: true for the stop block, at
// which the reader exits, with kBadBlockExit when any block was not the
// number expected, whole. A reader that found a bad block goes on
// acknowledging, so the writer is not left waiting.
bool badBlock = false;

bool CheckCopy(const std::vector<std::uint8_t>& copy, std::uint64_t expected)
{
    std::uint64_t counter = 0;
    std::uint64_t sum = 0;
    std::memcpy(&counter, copy.data(), sizeof counter);
    std::memcpy(&sum, copy.data() + 8, sizeof sum);
    if (counter == kStopCounter)
        return true;
    badBlock = badBlock || counter != expected || sum != Checksum(copy.data() + kHeaderSize, kBlockSize - kHeaderSize);
    return false;
}

// The reader's exit after the stop block.
[[noreturn]] void ExitReader()
{
    ::_exit(badBlock ? kBadBlockExit : 0);
}

// Waits for the reader; a bad block it found fails the benchmark.
void Finish(benchmark::State& state, pid_t reader)
{
    int status = 0;
    ::waitpid(reader, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        state.SkipWithError("the reader found a block it did not expect");
        return;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlockSize);
}

// ---- The named buffer under its lock, named events ---------------------------

[[noreturn]] void RunLockedReader()
{
    Vyk::MultiIPCBuffer buffer("BENCH_BUFFER");
    HANDLE written = kernel::OpenEvent("BENCH_WRITTEN");
    HANDLE read = kernel::OpenEvent("BENCH_READ");
    std::vector<std::uint8_t> copy(kBlockSize);
    for (std::uint64_t expected = 0;; ++expected) {
        kernel::WaitForSingleObject(written, INFINITE);
        buffer.LockShared(INFINITE);
        std::memcpy(copy.data(), buffer.ReadBlockData(0), kBlockSize);
        buffer.Unlock();
        const bool stop = CheckCopy(copy, expected);
        kernel::SetEvent(read);
        if (stop)
            ExitReader();
    }
}

void BM_LockedBufferBlock(benchmark::State& state)
{
    ::setenv("VYK_IPC_NAMESPACE", ("bench-" + std::to_string(::getpid())).c_str(), 1);
    const Contents contents;
    Vyk::MultiIPCBuffer buffer("BENCH_BUFFER");
    buffer.LockExclusive(INFINITE);
    buffer.AddBlock(1, kBlockSize);
    buffer.Unlock();
    HANDLE written = kernel::CreateEvent(false, false, "BENCH_WRITTEN");
    HANDLE read = kernel::CreateEvent(false, false, "BENCH_READ");
    const pid_t reader = ::fork();
    if (reader == 0)
        RunLockedReader();

    std::uint64_t counter = 0;
    for (auto _ : state) {
        buffer.LockExclusive(INFINITE);
        contents.Write(buffer.GetBlockData(0), counter++);
        buffer.Unlock();
        kernel::SetEvent(written);
        kernel::WaitForSingleObject(read, INFINITE);
    }

    buffer.LockExclusive(INFINITE);
    std::memcpy(buffer.GetBlockData(0), &kStopCounter, sizeof kStopCounter);
    buffer.Unlock();
    kernel::SetEvent(written);
    Finish(state, reader);
    kernel::CloseHandle(written);
    kernel::CloseHandle(read);
}
BENCHMARK(BM_LockedBufferBlock)->Repetitions(kRepetitions)->UseRealTime()->Unit(benchmark::kMicrosecond);

// ---- A bare shared mapping --------------------------------------------------------

struct BareMapping
{
    BareMapping()
    {
        void* mapped = ::mmap(nullptr, kBlockSize + 64, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (mapped != MAP_FAILED)
            bytes = static_cast<std::uint8_t*>(mapped);
    }
    ~BareMapping()
    {
        if (bytes != nullptr)
            ::munmap(bytes, kBlockSize + 64);
    }
    BareMapping(const BareMapping&) = delete;
    BareMapping& operator=(const BareMapping&) = delete;

    std::uint8_t* Block() const { return bytes + 64; }
    // Two futex words before the block: written and read sequence numbers.
    std::atomic<std::uint32_t>& Word(int index) const
    {
        return *reinterpret_cast<std::atomic<std::uint32_t>*>(bytes + index * 4);
    }

    std::uint8_t* bytes = nullptr;
};

void Signal(int fd)
{
    const char byte = 1;
    while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
    }
}

bool Await(int fd)
{
    char byte;
    ssize_t n;
    while ((n = ::read(fd, &byte, 1)) < 0 && errno == EINTR) {
    }
    return n == 1;
}

void BM_BarePipeBlock(benchmark::State& state)
{
    const Contents contents;
    BareMapping mapping;
    int written[2];
    int read[2];
    if (mapping.bytes == nullptr || ::pipe(written) != 0 || ::pipe(read) != 0) {
        state.SkipWithError("no mapping or pipe");
        return;
    }
    const pid_t reader = ::fork();
    if (reader == 0) {
        std::vector<std::uint8_t> copy(kBlockSize);
        for (std::uint64_t expected = 0;; ++expected) {
            if (!Await(written[0]))
                ::_exit(1);
            std::memcpy(copy.data(), mapping.Block(), kBlockSize);
            const bool stop = CheckCopy(copy, expected);
            Signal(read[1]);
            if (stop)
                ExitReader();
        }
    }
    std::uint64_t counter = 0;
    for (auto _ : state) {
        contents.Write(mapping.Block(), counter++);
        Signal(written[1]);
        Await(read[0]);
    }
    std::memcpy(mapping.Block(), &kStopCounter, sizeof kStopCounter);
    Signal(written[1]);
    Finish(state, reader);
    for (int fd : {written[0], written[1], read[0], read[1]})
        ::close(fd);
}
BENCHMARK(BM_BarePipeBlock)->Repetitions(kRepetitions)->UseRealTime()->Unit(benchmark::kMicrosecond);

long Futex(std::atomic<std::uint32_t>& word, int operation, std::uint32_t value)
{
    return ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), operation, value, nullptr, nullptr, 0);
}

// Bumps the word and wakes its waiter.
void Post(std::atomic<std::uint32_t>& word)
{
    word.fetch_add(1, std::memory_order_release);
    Futex(word, FUTEX_WAKE, 1);
}

// Waits until the word is past seen.
void WaitPast(std::atomic<std::uint32_t>& word, std::uint32_t seen)
{
    while (word.load(std::memory_order_acquire) == seen)
        Futex(word, FUTEX_WAIT, seen);
}

void BM_BareFutexBlock(benchmark::State& state)
{
    const Contents contents;
    BareMapping mapping;
    if (mapping.bytes == nullptr) {
        state.SkipWithError("no mapping");
        return;
    }
    std::atomic<std::uint32_t>& written = mapping.Word(0);
    std::atomic<std::uint32_t>& read = mapping.Word(1);
    const pid_t reader = ::fork();
    if (reader == 0) {
        std::vector<std::uint8_t> copy(kBlockSize);
        for (std::uint64_t expected = 0;; ++expected) {
            WaitPast(written, static_cast<std::uint32_t>(expected));
            std::memcpy(copy.data(), mapping.Block(), kBlockSize);
            const bool stop = CheckCopy(copy, expected);
            Post(read);
            if (stop)
                ExitReader();
        }
    }
    std::uint64_t counter = 0;
    for (auto _ : state) {
        contents.Write(mapping.Block(), counter);
        Post(written);
        WaitPast(read, static_cast<std::uint32_t>(counter));
        ++counter;
    }
    std::memcpy(mapping.Block(), &kStopCounter, sizeof kStopCounter);
    Post(written);
    Finish(state, reader);
}
BENCHMARK(BM_BareFutexBlock)->Repetitions(kRepetitions)->UseRealTime()->Unit(benchmark::kMicrosecond);

// ---- The child-process handshake ---------------------------------------------------

// The child: takes each command as soon as it is signalled and acknowledges
// it; ends on CMD_EXIT or when its parent is gone.
int RunHandshakeChild()
{
    const char* prefix = std::getenv("Prefix");
    if (prefix == nullptr)
        return 2;
    const pid_t parent = ::getppid();
    CChildProcess child{CString(prefix)};
    for (;;) {
        if (!child.IsEventSignalled(EVT_NEW_SETTINGS, 1000)) {
            if (::getppid() != parent)
                return 1;
            continue;
        }
        const eChildCommands command = child.ReadCommand();
        child.ResetEvent(EVT_NEW_SETTINGS);
        child.SignalEvent(EVT_SETTINGS_READ);
        if (command == CMD_EXIT)
            return 0;
    }
}

void BM_ChildHandshakeRoundTrip(benchmark::State& state)
{
    ::setenv("VYK_IPC_NAMESPACE", ("bench-" + std::to_string(::getpid())).c_str(), 1);
    static int starts = 0;
    const std::vector<CString> arguments{CString(std::filesystem::read_symlink("/proc/self/exe").c_str()),
                                         CString("--handshake-child")};
    CChildProcess parent(arguments, kernel::GetCurrentProcessId(), ++starts, 0, kernel::NORMAL_PRIORITY_CLASS, 0,
                         nullptr);
    if (!parent.IsStarted()) {
        state.SkipWithError("the child did not start");
        return;
    }
    CNamedIpcBuffer* settings = parent.GetSettingsBuffer();
    settings->Lock();
    settings->Buffer().AddBlock(127, 400, 40);
    settings->Unlock();

    std::vector<double> trips;
    trips.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto start = Clock::now();
        parent.WriteCommand(CMD_HEARTBEAT);
        if (!parent.NotifyNewSettings(5000)) {
            state.SkipWithError("no acknowledgement");
            break;
        }
        trips.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    parent.WriteCommand(CMD_EXIT);
    parent.NotifyNewSettings(5000);
    kernel::WaitForSingleObject(parent.GetProcessHandle(), 5000);
    const double over =
        static_cast<double>(std::count_if(trips.begin(), trips.end(), [](double t) { return t > 500; }));
    state.counters["p50_us"] = Percentile(trips, 0.50);
    state.counters["p99_us"] = Percentile(trips, 0.99);
    state.counters["over_500us_pct"] = trips.empty() ? 0.0 : 100.0 * over / static_cast<double>(trips.size());
}
BENCHMARK(BM_ChildHandshakeRoundTrip)->Iterations(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The ratios of the block exchanges, from this run's reported rates (the
// median of the repetitions).
void PrintRatios()
{
    const double locked = MedianReported("BM_LockedBufferBlock") / kBlockSize;
    for (const char* bare : {"BM_BarePipeBlock", "BM_BareFutexBlock"}) {
        const double rate = MedianReported(bare) / kBlockSize;
        if (locked > 0 && rate > 0)
            std::printf("locked / %s: %.3f (median of %zu repetitions: %.0f against %.0f MiB/s)\n", bare,
                        locked / rate, bench_figures::Reported()[bare].size(), locked, rate);
    }
}

} // namespace ipc_bench

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--handshake-child") == 0)
        return ipc_bench::RunHandshakeChild();
    return bench_figures::RunBenchmarks(argc, argv, "ipc_bench", ipc_bench::PrintRatios);
}
