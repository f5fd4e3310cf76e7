#pragma once
// What the link benchmarks share about the SIM_RAW records acq-sim writes
// (int64 sequence number, int64 monotonic nanoseconds, one byte value, and
// from 24 bytes up the sequence number again in the last 8 bytes) and about
// the figures they print.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace sim_raw {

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

// The value at fraction (0 to 1) of the sorted values; 0 for none.
inline double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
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

} // namespace sim_raw
