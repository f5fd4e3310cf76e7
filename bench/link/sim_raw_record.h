#pragma once
// What the link benchmarks share about the SIM_RAW records acq-sim writes
// (int64 sequence number, int64 monotonic nanoseconds, one byte value, and
// from 24 bytes up the sequence number again in the last 8 bytes) and about
// the figures they print.
#include "bench/bench_figures.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace sim_raw {

using bench_figures::Percentile;

// True when the record is whole: its tail repeats its sequence number and
// every byte between the stamps and the tail is the same.
inline bool IsWholeRecord(const std::uint8_t* record, std::size_t size)
{
    if (size < 24)
        return size >= 16;
    if (std::memcmp(record, record + size - 8, 8) != 0)
        return false;
    const std::uint8_t* body = record + 16;
    const std::size_t length = size - 24;
    return length == 0 || std::memcmp(body, body + 1, length - 1) == 0;
}

// One update as a reader saw it (times in monotonic nanoseconds): the
// records new in it, the newest one's sequence number, acq-sim's stamps of
// the newest and the oldest of them, and when they were seen.
struct sBatchSeen
{
    int records = 0;
    std::int64_t newest = 0;
    std::int64_t newestStamp = 0;
    std::int64_t oldestStamp = 0;
    std::int64_t seenAt = 0;
    std::uint32_t size = 0;
};

// One step of a capacity ramp: what arrived of one offered load.
struct sCapacityStep
{
    double delivered = 0; // MiB/s of whole records per reader
    int missing = 0;      // records never seen
    int late = 0;         // records seen later than the limit after their write
    int bad = 0;          // records not whole
};

// Adds what one reader saw to step: the records (and their bytes), those
// later than lateMs after their oldest write, the sequence numbers skipped
// and the records short of expected.
inline void TallySeen(sCapacityStep& step, const std::vector<sBatchSeen>& seen, int expected, double lateMs,
                      double& bytes)
{
    int records = 0;
    for (const sBatchSeen& batch : seen) {
        records += batch.records;
        bytes += static_cast<double>(batch.records) * batch.size;
        if (static_cast<double>(batch.seenAt - batch.oldestStamp) / 1e6 > lateMs)
            step.late += batch.records;
    }
    if (!seen.empty())
        step.missing += static_cast<int>(seen.back().newest - (seen.front().newest - seen.front().records)) - records;
    step.missing += std::max(0, expected - records);
}

// One offered load: records of `size` bytes, `rate` a second. The relay
// updates twice per record (so every record has an update of its own) and a
// record is late once more than one update interval past the interval's own
// wait has gone by since its write.
struct sCapacityLoad
{
    std::uint32_t size = 0;
    double rate = 0;

    double Offered() const { return size * rate / (1 << 20); }
    double UpdateInterval() const { return 0.5 / rate; }
    double LateMs() const { return 2000.0 * UpdateInterval(); }
};

// The offered load raised until less than half of it arrives: records of a
// size doubling from 1 MiB to 64 MiB at 5 a second, then 64 MiB records at a
// rate doubling up to 80 a second (5,120 MiB/s, above one loopback TCP
// stream, so the relay's capacity and not the ramp's top bounds the figure).
// capacity: the most that arrived whole; clean: the highest load at which
// nothing was lost, torn or late (up to the first step that failed).
struct sCapacityRamp
{
    double capacity = 0;
    std::uint32_t capacitySize = 0;
    double capacityRate = 0;
    double clean = 0;
    double topOffered = 0;
    int bad = 0;
};

inline constexpr double kBaseCapacityRate = 5.0;
inline constexpr std::uint32_t kLargestCapacitySize = 64u << 20;
inline constexpr double kHighestCapacityRate = 80.0;

inline std::vector<sCapacityLoad> CapacityLoads()
{
    // VYK_CAPACITY_FIRST_MIB starts the ramp at a larger load (profiling):
    // that many MiB a record, or beyond 64 the same offered MiB/s in 64 MiB
    // records.
    const char* first = std::getenv("VYK_CAPACITY_FIRST_MIB");
    const double firstMiB = first != nullptr ? std::clamp(std::atof(first), 1.0, 8192.0) : 1.0;
    std::vector<sCapacityLoad> loads;
    for (std::uint32_t size = 1u << 20; size <= kLargestCapacitySize; size *= 2)
        loads.push_back({size, kBaseCapacityRate});
    for (double rate = 2 * kBaseCapacityRate; rate <= kHighestCapacityRate; rate *= 2)
        loads.push_back({kLargestCapacitySize, rate});
    std::vector<sCapacityLoad> kept;
    for (const sCapacityLoad& load : loads)
        if (load.Offered() >= firstMiB * kBaseCapacityRate * (1 - 1e-9))
            kept.push_back(load);
    return kept;
}

inline sCapacityRamp RampCapacity(const std::function<sCapacityStep(const sCapacityLoad& load)>& runStep)
{
    sCapacityRamp ramp;
    bool failed = false;
    for (const sCapacityLoad& load : CapacityLoads()) {
        const sCapacityStep step = runStep(load);
        const double offered = load.Offered();
        std::fprintf(stderr,
                     "  step %u MiB x %.0f/s: offered %.0f MiB/s, delivered %.1f, missing %d, late %d, bad %d\n",
                     load.size >> 20, load.rate, offered, step.delivered, step.missing, step.late, step.bad);
        ramp.topOffered = offered;
        ramp.bad += step.bad;
        if (step.delivered > ramp.capacity) {
            ramp.capacity = step.delivered;
            ramp.capacitySize = load.size;
            ramp.capacityRate = load.rate;
        }
        failed = failed || step.missing + step.late + step.bad > 0;
        if (!failed)
            ramp.clean = offered;
        if (step.delivered < offered / 2)
            break;
    }
    return ramp;
}

// The ramp's counters beside the bare loopback TCP fan-out of the same
// messages to as many readers, fanout MiB/s each; an error when a record
// was not whole.
inline void ReportCapacity(benchmark::State& state, const sCapacityRamp& ramp, double fanout, int readers)
{
    if (ramp.bad != 0)
        state.SkipWithError("a record was not whole");
    state.counters["capacity_MiB_per_s"] = ramp.capacity;
    state.counters["message_MiB"] = ramp.capacitySize / double(1 << 20);
    state.counters["records_per_s"] = ramp.capacityRate;
    state.counters["clean_MiB_per_s"] = ramp.clean;
    state.counters["top_offered_MiB_per_s"] = ramp.topOffered;
    state.counters["readers"] = readers;
    state.counters["fanout_MiB_per_s"] = fanout;
    state.counters["to_fanout_share"] = fanout > 0 ? ramp.capacity / fanout : 0.0;
}

// The window of one loopback TCP stream: long enough that messages of 64 MiB
// on a loaded machine still give many of them.
inline constexpr std::chrono::seconds kStreamWindow{10};

// One sender thread writing each message of `size` bytes shaped as records
// to every connection in turn (the send descriptor of each pair), the bare
// fan-out of the same bytes to as many readers; each reader (the receive
// descriptor, a thread of its own) counts every byte that arrived within
// `span` from its first read, a message cut by the window's end included,
// and checks each message read whole. Returns the mean of the readers' MiB/s,
// 0 when a message was not whole or a stream broke inside its window. Closes
// no descriptor.
inline double LoopbackFanOutMiBs(const std::vector<std::pair<int, int>>& pairs, std::size_t size,
                                 std::chrono::milliseconds span = kStreamWindow)
{
    using Clock = std::chrono::steady_clock;
    const int readers = static_cast<int>(pairs.size());
    if (readers == 0)
        return 0.0;
    std::atomic<int> done{0};
    std::thread sender([&pairs, size, readers, &done] {
        std::vector<std::uint8_t> message(size, 'x');
        bool broken = false;
        for (std::int64_t sequence = 1; !broken && done.load(std::memory_order_relaxed) < readers; ++sequence) {
            std::memcpy(message.data(), &sequence, sizeof sequence);
            if (size >= 24)
                std::memcpy(message.data() + size - 8, &sequence, sizeof sequence);
            for (const auto& pair : pairs) {
                std::size_t sent = 0;
                while (sent < size) {
                    const ssize_t n = ::send(pair.first, message.data() + sent, size - sent, MSG_NOSIGNAL);
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0) {
                        broken = true;
                        break;
                    }
                    sent += static_cast<std::size_t>(n);
                }
            }
        }
        // The readers drain up to here.
        for (const auto& pair : pairs)
            ::shutdown(pair.first, SHUT_WR);
    });
    std::vector<double> rates(pairs.size(), 0.0);
    std::vector<std::thread> threads;
    for (std::size_t r = 0; r < pairs.size(); ++r) {
        threads.emplace_back([&, r, receiveFd = pairs[r].second] {
            std::vector<std::uint8_t> message(size);
            std::size_t filled = 0;
            double bytes = 0;
            bool whole = true;
            bool broken = false;
            Clock::time_point start{};
            bool started = false;
            for (;;) {
                const ssize_t n = ::recv(receiveFd, message.data() + filled, size - filled, 0);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    broken = true;
                    break;
                }
                const Clock::time_point now = Clock::now();
                // The bytes of the first read came before the clock started.
                if (started)
                    bytes += static_cast<double>(n);
                else
                    start = now;
                started = true;
                filled += static_cast<std::size_t>(n);
                if (filled == size) {
                    whole = whole && IsWholeRecord(message.data(), size);
                    filled = 0;
                }
                if (now - start >= span)
                    break;
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            done.fetch_add(1);
            while (!broken && ::recv(receiveFd, message.data(), message.size(), 0) > 0) {
            }
            rates[r] = whole && !broken && seconds > 0 ? bytes / seconds / (1 << 20) : -1.0;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    sender.join();
    double sum = 0;
    for (const double rate : rates) {
        if (rate < 0)
            return 0.0;
        sum += rate;
    }
    std::fprintf(stderr, "  loopback TCP fan-out of %zu MiB messages to %d reader(s): %.0f MiB/s each\n",
                 size >> 20, readers, sum / readers);
    return sum / readers;
}

// One TCP stream of messages of `size` bytes shaped as records: the fan-out to one reader.
inline double LoopbackStreamMiBs(int sendFd, int receiveFd, std::size_t size,
                                 std::chrono::milliseconds span = kStreamWindow)
{
    return LoopbackFanOutMiBs({{sendFd, receiveFd}}, size, span);
}

} // namespace sim_raw
