#pragma once
// What the link benchmarks share about the SIM_RAW records acq-sim writes
// (int64 sequence number, int64 monotonic nanoseconds, one byte value, and
// from 24 bytes up the sequence number again in the last 8 bytes) and about
// the figures they print.
#include "bench/bench_figures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// The offered load (rate records a second of a size doubling from 1 MiB to
// 128 MiB, then 224 MiB, below the controller's largest message of 256 MiB)
// raised until less than half of it arrives. capacity: the most that arrived
// whole; clean: the highest load at which nothing was lost, torn or late (up
// to the first step that failed).
struct sCapacityRamp
{
    double capacity = 0;
    std::uint32_t capacitySize = 0;
    double clean = 0;
    int bad = 0;
};

inline sCapacityRamp RampCapacity(double rate, const std::function<sCapacityStep(std::uint32_t size)>& runStep)
{
    sCapacityRamp ramp;
    bool failed = false;
    // VYK_CAPACITY_FIRST_MIB starts the ramp at a larger size (profiling).
    const char* first = std::getenv("VYK_CAPACITY_FIRST_MIB");
    const std::uint32_t firstMiB = first != nullptr ? std::clamp(std::atoi(first), 1, 128) : 1;
    for (std::uint32_t size = firstMiB << 20; size <= (224u << 20);
         size = size == (128u << 20) ? (224u << 20) : size * 2) {
        const sCapacityStep step = runStep(size);
        const double offered = size * rate / (1 << 20);
        std::fprintf(stderr, "  step %u MiB: offered %.0f MiB/s, delivered %.1f, missing %d, late %d, bad %d\n",
                     size >> 20, offered, step.delivered, step.missing, step.late, step.bad);
        ramp.bad += step.bad;
        if (step.delivered > ramp.capacity) {
            ramp.capacity = step.delivered;
            ramp.capacitySize = size;
        }
        failed = failed || step.missing + step.late + step.bad > 0;
        if (!failed)
            ramp.clean = offered;
        if (step.delivered < offered / 2)
            break;
    }
    return ramp;
}

// The ramp's counters beside one loopback TCP stream of tcp MiB/s shared by
// readers; an error when a record was not whole.
inline void ReportCapacity(benchmark::State& state, const sCapacityRamp& ramp, double tcp, int readers)
{
    if (ramp.bad != 0)
        state.SkipWithError("a record was not whole");
    state.counters["capacity_MiB_per_s"] = ramp.capacity;
    state.counters["message_MiB"] = ramp.capacitySize / double(1 << 20);
    state.counters["clean_MiB_per_s"] = ramp.clean;
    state.counters["tcp_MiB_per_s"] = tcp;
    state.counters["to_tcp_share"] = tcp > 0 ? ramp.capacity / (tcp / readers) : 0.0;
}

} // namespace sim_raw
