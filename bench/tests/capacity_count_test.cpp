// The count of a capacity step (sim_raw::TallyWindow): a record written
// inside the window that a reader never saw, or saw late, is the road's
// only when the reader looked at its limit; records written before the
// window, what a reader missed asleep and what acq-sim itself overwrote at
// once are said apart.
#include "bench/link/sim_raw_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using sim_raw::sSleep;

// acq-sim writes record s at (s - 1) * 200 ms, 1 to 21, unless the case
// gives another time; the window holds those written from 1000 ms to before
// 3000 ms (6 to 15); a record is late 100 ms after its write; the relay
// reads every 100 ms. The reader sees each record 50 ms after its write
// unless the case drops it or gives another time; sleeps are in ms.
using Times = std::vector<std::pair<std::int64_t, std::int64_t>>;

struct sCountCase
{
    const char* name;
    std::vector<std::int64_t> dropped;
    Times seenAt;
    std::vector<sSleep> sleeps;
    int missing;
    int late;
    int asleep;
    int writtenBefore;
    int seen;
    Times writtenAt = {};
    int crowded = 0;
};

constexpr std::int64_t kMs = 1'000'000;
constexpr std::uint32_t kSize = 1000;

const sCountCase kCases[] = {
    {"every record seen in time", {}, {}, {}, 0, 0, 0, 0, 10},
    {"a record dropped while the reader looked", {10}, {}, {}, 1, 0, 0, 0, 9},
    {"the window's first record dropped", {6}, {}, {}, 1, 0, 0, 0, 9},
    {"the window's last record dropped", {15}, {}, {}, 1, 0, 0, 0, 9},
    {"the relay stopped for three records", {9, 10, 11}, {}, {}, 3, 0, 0, 0, 7},
    {"a record late while the reader looked", {}, {{9, 1750}}, {}, 0, 1, 0, 0, 10},
    {"a record written after the window dropped", {16}, {}, {}, 0, 0, 0, 0, 10},
    // Set-up: a record written before the window reaches the reader late,
    // inside it, and the one after it never does.
    {"a record written before the window seen late inside it", {}, {{5, 1020}}, {}, 0, 0, 0, 1, 10},
    {"set-up records late and skipped before the window", {5}, {{4, 1010}}, {}, 0, 0, 0, 1, 10},
    // The reader oversleeps: records 8 and 9 are written and overwritten
    // while it sleeps; it wakes in time for 10.
    {"records written and overwritten while the reader slept", {8, 9}, {{10, 1900}}, {{1350, 1900}}, 0, 0, 2, 0, 8},
    {"a record seen late after the reader slept past its limit", {}, {{7, 1380}}, {{1210, 1380}}, 0, 0, 1, 0, 10},
    // It fell asleep while 8 was on its way and slept past its limit.
    {"a record on its way when the reader fell asleep", {8}, {{9, 1700}}, {{1450, 1700}}, 0, 0, 1, 0, 9},
    // It slept through the write of 7 but looked at its limit: 7 never came.
    {"a record dropped while the reader slept through its write only", {7}, {}, {{1150, 1250}}, 1, 0, 0, 0, 9},
    // acq-sim wrote 8 late, 30 ms before 9: the relay need not have read it.
    {"a record acq-sim overwrote within one turn of the relay", {8}, {}, {}, 0, 0, 0, 0, 9, {{8, 1570}}, 1},
    {"a record acq-sim overwrote within one turn, seen anyway", {}, {{8, 1590}}, {}, 0, 0, 0, 0, 10, {{8, 1570}}},
    {"a reader that saw nothing",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}, {}, {}, 10, 0, 0, 0, 0},
};

TEST(CapacityCount, BlamesTheRoadOnlyForWhatAReaderLookingWouldHaveSeen)
{
    for (const sCountCase& row : kCases) {
        SCOPED_TRACE(row.name);
        std::vector<sim_raw::sWritten> written;
        for (std::int64_t s = 1; s <= 21; ++s) {
            written.push_back({s, (s - 1) * 200 * kMs});
            for (const auto& [sequence, at] : row.writtenAt)
                if (sequence == s)
                    written.back().stamp = at * kMs;
        }
        std::vector<sim_raw::sBatchSeen> batches;
        for (const sim_raw::sWritten& record : written) {
            if (std::count(row.dropped.begin(), row.dropped.end(), record.sequence) != 0)
                continue;
            sim_raw::sBatchSeen batch;
            batch.records = 1;
            batch.newest = record.sequence;
            batch.newestStamp = batch.oldestStamp = record.stamp;
            batch.seenAt = record.stamp + 50 * kMs;
            for (const auto& [sequence, at] : row.seenAt)
                if (sequence == record.sequence)
                    batch.seenAt = at * kMs;
            batch.size = kSize;
            batches.push_back(batch);
        }
        std::stable_sort(batches.begin(), batches.end(),
                         [](const auto& a, const auto& b) { return a.seenAt < b.seenAt; });
        sim_raw::sReaderSeen seen{batches, {}};
        for (const sSleep& sleep : row.sleeps)
            seen.sleeps.push_back({sleep.from * kMs, sleep.to * kMs});
        sim_raw::sCapacityStep step;
        double bytes = 0;
        sim_raw::TallyWindow(step, written, {1000 * kMs, 3000 * kMs, 100.0, 100.0}, seen, bytes);
        EXPECT_EQ(step.missing, row.missing);
        EXPECT_EQ(step.late, row.late);
        EXPECT_EQ(step.asleep, row.asleep);
        EXPECT_EQ(step.writtenBefore, row.writtenBefore);
        EXPECT_EQ(step.crowded, row.crowded);
        EXPECT_EQ(bytes, row.seen * kSize);
    }
}

} // namespace
