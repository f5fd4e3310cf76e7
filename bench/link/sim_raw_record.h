#pragma once
// What the link benchmarks share about the SIM_RAW records acq-sim writes
// (int64 sequence number, int64 monotonic nanoseconds, one byte value, and
// from 24 bytes up the sequence number again in the last 8 bytes) and about
// the figures they print.
#include "bench/bench_figures.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/uio.h>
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
#include <limits>
#include <string>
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

// One step of a capacity ramp: what arrived of the records written inside
// its window. The road is blamed only for what a reader looking would have
// seen; the rest is said apart.
struct sCapacityStep
{
    double delivered = 0;  // MiB/s of whole records per reader
    int missing = 0;       // records never seen, the reader looking at their limit
    int late = 0;          // records seen after their limit, the reader looking at it
    int bad = 0;           // records not whole
    int asleep = 0;        // apart: records not seen by their limit while the reader slept through it
    int crowded = 0;       // apart: records never seen that acq-sim overwrote within one update interval
    int writtenBefore = 0; // apart: records written before the window that a reader saw inside it
};

// One record as acq-sim wrote it (its --raw-log line "raw <sequence> <stamp>").
struct sWritten
{
    std::int64_t sequence = 0;
    std::int64_t stamp = 0; // monotonic nanoseconds
};

// A span in which a reader did not look (monotonic nanoseconds, both ends in it).
struct sSleep
{
    std::int64_t from = 0;
    std::int64_t to = 0;
};

// What one reader saw: its updates in order, and the spans it slept through.
struct sReaderSeen
{
    std::vector<sBatchSeen> batches;
    std::vector<sSleep> sleeps;
};

// The records a step counts: those written from start to before end
// (monotonic nanoseconds) into acq-sim's ring of one record, which the relay
// reads every turnMs; each has its limit lateMs after its write.
struct sWindow
{
    std::int64_t start = 0;
    std::int64_t end = 0;
    double lateMs = 0;
    double turnMs = 0;
};

// Adds what one reader saw of the records written inside the window to step,
// and their bytes to bytes. written: every record acq-sim wrote, in sequence
// order, none left out; an update holds the records from its newest one
// down, as many as it counts. A record the reader had not seen by its limit
// while it looked then is the road's: late when it came after, missing when
// it never came (dropped, or overwritten by the next before it could be
// seen). While the reader slept through the limit (or was not run) it
// cannot tell whether the record came in time and was overwritten
// meanwhile: asleep, said apart.
// A record acq-sim overwrote within one turn of the relay (it wrote the next
// one late, then the next on time) the relay need not have read: crowded,
// said apart when no reader saw it.
inline void TallyWindow(sCapacityStep& step, const std::vector<sWritten>& written, const sWindow& window,
                        const sReaderSeen& seen, double& bytes)
{
    if (written.empty())
        return;
    struct sSight
    {
        std::int64_t at = -1;
        std::uint32_t size = 0;
    };
    const std::int64_t first = written.front().sequence;
    std::vector<sSight> sights(written.size());
    for (const sBatchSeen& batch : seen.batches)
        for (std::int64_t sequence = batch.newest - batch.records + 1; sequence <= batch.newest; ++sequence) {
            const std::int64_t index = sequence - first;
            if (index < 0 || index >= static_cast<std::int64_t>(sights.size()))
                continue;
            sSight& sight = sights[static_cast<std::size_t>(index)];
            if (sight.at < 0)
                sight = {batch.seenAt, batch.size};
        }
    const auto asleepAt = [&seen](std::int64_t time) {
        return std::any_of(seen.sleeps.begin(), seen.sleeps.end(),
                           [time](const sSleep& sleep) { return sleep.from <= time && time <= sleep.to; });
    };
    const auto lateNs = static_cast<std::int64_t>(window.lateMs * 1e6);
    const auto turnNs = static_cast<std::int64_t>(window.turnMs * 1e6);
    for (std::size_t i = 0; i < written.size(); ++i) {
        const std::int64_t stamp = written[i].stamp;
        const sSight& sight = sights[i];
        if (stamp < window.start) {
            if (sight.at >= window.start)
                ++step.writtenBefore;
            continue;
        }
        if (stamp >= window.end)
            continue;
        if (sight.at >= 0)
            bytes += sight.size;
        if (sight.at >= 0 && sight.at - stamp <= lateNs)
            continue;
        if (asleepAt(stamp + lateNs))
            ++step.asleep;
        else if (sight.at >= 0)
            ++step.late;
        else if (i + 1 < written.size() && written[i + 1].stamp - stamp < turnNs)
            ++step.crowded;
        else
            ++step.missing;
    }
}

// The records of acq-sim's --raw-log lines among lines.
inline std::vector<sWritten> ParseWritten(const std::vector<std::string>& lines)
{
    std::vector<sWritten> written;
    for (const std::string& line : lines) {
        long long sequence = 0;
        long long stamp = 0;
        if (std::sscanf(line.c_str(), "raw %lld %lld", &sequence, &stamp) == 2)
            written.push_back({sequence, stamp});
    }
    return written;
}

// What reader r has seen so far, in order.
using SeenSoFar = std::function<std::vector<sBatchSeen>(std::size_t r)>;

// Waits until the road is past its set-up: every one of `readers` has seen a
// record (at most 60 s: a loaded machine may take longer than the usual few
// seconds to set up large buffers), and then every update of the last 2 s,
// two at least, came within lateMs of its newest record's write (at most
// 10 s more: the road first catches up on what queued meanwhile, and
// Tallyvane's first hand-shakes with the programs it starts hold it up; a
// load beyond the road never settles).
inline void AwaitSetUp(std::size_t readers, double lateMs, const SeenSoFar& seen)
{
    using Clock = std::chrono::steady_clock;
    const auto settled = [&](bool inTime) {
        const std::int64_t from =
            std::chrono::nanoseconds((Clock::now() - std::chrono::seconds(2)).time_since_epoch()).count();
        for (std::size_t r = 0; r < readers; ++r) {
            const std::vector<sBatchSeen> batches = seen(r);
            if (batches.empty())
                return false;
            if (!inTime)
                continue;
            int recent = 0;
            for (const sBatchSeen& batch : batches) {
                if (batch.seenAt < from)
                    continue;
                if (static_cast<double>(batch.seenAt - batch.newestStamp) / 1e6 > lateMs)
                    return false;
                ++recent;
            }
            if (recent < 2)
                return false;
        }
        return true;
    };
    for (const auto& [inTime, bound] : {std::pair{false, 60}, std::pair{true, 10}}) {
        const auto end = Clock::now() + std::chrono::seconds(bound);
        while (!settled(inTime) && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Waits, at most 10 s, until every one of `readers` has seen a record
// written at or after the window's end, so that no record of the window is
// still on its way (a reader sees nothing older than what it has seen), and
// returns the records written by then. written() gives acq-sim's records so
// far.
inline std::vector<sWritten> AwaitWindowEnd(const sWindow& window, std::size_t readers,
                                            const std::function<std::vector<sWritten>()>& written,
                                            const SeenSoFar& seen)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        std::vector<sWritten> records = written();
        const auto after = std::find_if(records.begin(), records.end(),
                                        [&window](const sWritten& record) { return record.stamp >= window.end; });
        bool past = after != records.end();
        for (std::size_t r = 0; r < readers && past; ++r) {
            const std::vector<sBatchSeen> batches = seen(r);
            past = !batches.empty() && batches.back().newest >= after->sequence;
        }
        if (past || std::chrono::steady_clock::now() >= end)
            return records;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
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
    // records; VYK_CAPACITY_LAST_MIB ends it after that load, measured the
    // same way (the low loads alone, to compare their counts).
    const char* first = std::getenv("VYK_CAPACITY_FIRST_MIB");
    const double firstMiB = first != nullptr ? std::clamp(std::atof(first), 1.0, 8192.0) : 1.0;
    const char* last = std::getenv("VYK_CAPACITY_LAST_MIB");
    const double lastMiB = last != nullptr ? std::clamp(std::atof(last), 1.0, 8192.0) : 8192.0;
    std::vector<sCapacityLoad> loads;
    for (std::uint32_t size = 1u << 20; size <= kLargestCapacitySize; size *= 2)
        loads.push_back({size, kBaseCapacityRate});
    for (double rate = 2 * kBaseCapacityRate; rate <= kHighestCapacityRate; rate *= 2)
        loads.push_back({kLargestCapacitySize, rate});
    std::vector<sCapacityLoad> kept;
    for (const sCapacityLoad& load : loads)
        if (load.Offered() >= firstMiB * kBaseCapacityRate * (1 - 1e-9) &&
            load.Offered() <= lastMiB * kBaseCapacityRate * (1 + 1e-9))
            kept.push_back(load);
    return kept;
}

// The step's line on standard error.
inline void PrintStep(const sCapacityLoad& load, const sCapacityStep& step)
{
    std::fprintf(stderr,
                 "  step %u MiB x %.0f/s: offered %.0f MiB/s, delivered %.1f, missing %d, late %d, bad %d; apart: %d "
                 "missed or late while a reader slept, %d overwritten by acq-sim within an update interval, %d "
                 "written before the window\n",
                 load.size >> 20, load.rate, load.Offered(), step.delivered, step.missing, step.late, step.bad,
                 step.asleep, step.crowded, step.writtenBefore);
}

inline sCapacityRamp RampCapacity(const std::function<sCapacityStep(const sCapacityLoad& load)>& runStep)
{
    sCapacityRamp ramp;
    bool failed = false;
    for (const sCapacityLoad& load : CapacityLoads()) {
        const sCapacityStep step = runStep(load);
        const double offered = load.Offered();
        PrintStep(load, step);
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

// The bare yardsticks of a capacity, MiB/s each reader (0 when a message
// was not whole or a stream broke): one sender's fan-out of the same
// messages to as many readers, and as many independent streams.
struct sYardsticks
{
    double fanout = 0;
    double streams = 0;
};

// The ramp's counters beside the bare yardsticks of the same messages to as
// many readers; an error when a record was not whole or a yardstick did not
// run.
inline void ReportCapacity(benchmark::State& state, const sCapacityRamp& ramp, const sYardsticks& bare, int readers)
{
    if (ramp.bad != 0)
        state.SkipWithError("a record was not whole");
    else if (ramp.capacitySize != 0 && (bare.fanout <= 0 || bare.streams <= 0))
        state.SkipWithError("a bare yardstick broke or got a message that was not whole");
    state.counters["capacity_MiB_per_s"] = ramp.capacity;
    state.counters["message_MiB"] = ramp.capacitySize / double(1 << 20);
    state.counters["records_per_s"] = ramp.capacityRate;
    state.counters["clean_MiB_per_s"] = ramp.clean;
    state.counters["top_offered_MiB_per_s"] = ramp.topOffered;
    state.counters["readers"] = readers;
    state.counters["fanout_MiB_per_s"] = bare.fanout;
    state.counters["to_fanout_share"] = bare.fanout > 0 ? ramp.capacity / bare.fanout : 0.0;
    state.counters["streams_MiB_per_s"] = bare.streams;
    state.counters["to_streams_share"] = bare.streams > 0 ? ramp.capacity / bare.streams : 0.0;
}

// The window of one loopback TCP stream: long enough that messages of 64 MiB
// on a loaded machine still give many of them.
inline constexpr std::chrono::seconds kStreamWindow{10};

// A connected loopback TCP pair {client, server}, both without delay;
// {-1, -1} when it failed.
inline std::pair<int, int> LoopbackPair()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener >= 0)
            ::close(listener);
        return {-1, -1};
    }
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(client);
        ::close(listener);
        return {-1, -1};
    }
    const int server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    if (server < 0) {
        ::close(client);
        return {-1, -1};
    }
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return {client, server};
}

namespace detail {

// Where one reader's stream stands: the message it is on and the bytes of
// it already sent.
struct sStreamAt
{
    std::int64_t sequence = 1;
    std::size_t sent = 0;
};

// Sends what the socket takes now of the stream's messages of `size` bytes
// shaped as records (the sequence number, 'x' up to the last 8 bytes, the
// sequence number again); false when the stream broke. Blocks or not as
// the socket does; on a non-blocking one it returns when the socket is full.
inline bool SendRecords(int fd, std::size_t size, const std::vector<std::uint8_t>& body, sStreamAt& at,
                        const std::atomic<bool>& stop)
{
    while (!stop.load(std::memory_order_relaxed)) {
        std::uint8_t number[8];
        std::memcpy(number, &at.sequence, sizeof number);
        // The message as three parts, from where the last send ended.
        iovec parts[3] = {{number, 8}, {const_cast<std::uint8_t*>(body.data()), size - 16}, {number, 8}};
        std::size_t skip = at.sent;
        int first = 0;
        while (skip >= parts[first].iov_len) {
            skip -= parts[first].iov_len;
            ++first;
        }
        parts[first].iov_base = static_cast<std::uint8_t*>(parts[first].iov_base) + skip;
        parts[first].iov_len -= skip;
        msghdr message{};
        message.msg_iov = parts + first;
        message.msg_iovlen = static_cast<std::size_t>(3 - first);
        const ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        // The end of the window shuts the sockets down under a blocked send.
        if (n <= 0)
            return stop.load();
        at.sent += static_cast<std::size_t>(n);
        if (at.sent == size) {
            at.sent = 0;
            ++at.sequence;
        }
    }
    return true;
}

// The best one sender thread does for every reader: non-blocking sockets
// polled with epoll, each written as far as it takes whenever it has room,
// so no reader waits for another's. Runs until stop; false when a stream broke.
inline bool FanOutUntil(const std::vector<std::pair<int, int>>& pairs, std::size_t size,
                        const std::atomic<bool>& stop)
{
    const std::vector<std::uint8_t> body(size - 16, 'x');
    std::vector<sStreamAt> at(pairs.size());
    const int poller = ::epoll_create1(EPOLL_CLOEXEC);
    bool whole = poller >= 0;
    for (std::size_t i = 0; i < pairs.size() && whole; ++i) {
        const int fd = pairs[i].first;
        epoll_event interest{};
        interest.events = EPOLLOUT;
        interest.data.u64 = i;
        whole = ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0 &&
                ::epoll_ctl(poller, EPOLL_CTL_ADD, fd, &interest) == 0;
    }
    std::vector<epoll_event> ready(pairs.size());
    while (whole && !stop.load(std::memory_order_relaxed)) {
        // A bound, so the end of the window is seen while every socket is full.
        const int n = ::epoll_wait(poller, ready.data(), static_cast<int>(ready.size()), 100);
        if (n < 0 && errno != EINTR)
            whole = false;
        for (int k = 0; k < n && whole; ++k) {
            const std::size_t i = ready[static_cast<std::size_t>(k)].data.u64;
            whole = SendRecords(pairs[i].first, size, body, at[i], stop);
        }
    }
    if (poller >= 0)
        ::close(poller);
    return whole;
}

} // namespace detail

// How the bare yardstick sends to its readers.
enum class eBareSending
{
    fan_out, // one sender thread for all, as detail::FanOutUntil
    streams  // a blocking sender thread for each reader: independent streams
};

// Messages of `size` bytes (16 and more) shaped as records sent over each
// pair (its first descriptor) as `how` says; each reader (the second
// descriptor, a thread of its own) counts every byte that arrived within
// `span` from its first read, a message cut by the window's end included,
// and checks each message read whole. Returns the mean of the readers'
// MiB/s, 0 when a message was not whole or a stream broke inside its
// window. Closes no descriptor; leaves the senders non-blocking.
inline double LoopbackMiBs(const std::vector<std::pair<int, int>>& pairs, std::size_t size, eBareSending how,
                           std::chrono::milliseconds span = kStreamWindow)
{
    using Clock = std::chrono::steady_clock;
    const int readers = static_cast<int>(pairs.size());
    if (readers == 0 || size < 16)
        return 0.0;
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> broken{false};
    std::vector<std::thread> senders;
    if (how == eBareSending::fan_out) {
        senders.emplace_back([&] {
            if (detail::FanOutUntil(pairs, size, stop))
                return;
            broken = true;
            for (const auto& pair : pairs)
                ::shutdown(pair.first, SHUT_WR);
        });
    } else {
        for (const auto& pair : pairs)
            senders.emplace_back([&, fd = pair.first] {
                const std::vector<std::uint8_t> body(size - 16, 'x');
                detail::sStreamAt at;
                if (detail::SendRecords(fd, size, body, at, stop))
                    return;
                broken = true;
                ::shutdown(fd, SHUT_WR);
            });
    }
    std::vector<double> rates(pairs.size(), 0.0);
    std::vector<std::thread> threads;
    for (std::size_t r = 0; r < pairs.size(); ++r) {
        threads.emplace_back([&, r, receiveFd = pairs[r].second] {
            std::vector<std::uint8_t> message(size);
            std::size_t filled = 0;
            double bytes = 0;
            bool whole = true;
            bool cut = false;
            Clock::time_point start{};
            bool started = false;
            for (;;) {
                const ssize_t n = ::recv(receiveFd, message.data() + filled, size - filled, 0);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    cut = true;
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
            // The senders stop once every reader's window has closed; until
            // then this reader drains what still comes, so none is held up.
            if (done.fetch_add(1) + 1 == readers) {
                stop = true;
                for (const auto& pair : pairs)
                    ::shutdown(pair.first, SHUT_WR);
            }
            while (!cut && ::recv(receiveFd, message.data(), message.size(), 0) > 0) {
            }
            rates[r] = whole && !cut && seconds > 0 ? bytes / seconds / (1 << 20) : -1.0;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::thread& sender : senders)
        sender.join();
    double sum = 0;
    for (const double rate : rates) {
        if (rate < 0 || broken)
            return 0.0;
        sum += rate;
    }
    std::fprintf(stderr, "  loopback TCP %s of %zu MiB messages to %d reader(s): %.0f MiB/s each\n",
                 how == eBareSending::fan_out ? "fan-out (one non-blocking sender)" : "independent streams",
                 size >> 20, readers, sum / readers);
    return sum / readers;
}

// Both yardsticks for `readers` readers of messages of `size` bytes, each
// on fresh loopback pairs, one after the other.
inline sYardsticks LoopbackYardsticks(int readers, std::size_t size)
{
    sYardsticks out;
    for (const eBareSending how : {eBareSending::fan_out, eBareSending::streams}) {
        std::vector<std::pair<int, int>> pairs;
        bool connected = true;
        for (int r = 0; r < readers && connected; ++r) {
            const std::pair<int, int> pair = LoopbackPair();
            connected = pair.first >= 0;
            if (connected)
                pairs.push_back(pair);
        }
        const double rate = connected ? LoopbackMiBs(pairs, size, how) : 0.0;
        (how == eBareSending::fan_out ? out.fanout : out.streams) = rate;
        for (const auto& [client, server] : pairs) {
            ::close(client);
            ::close(server);
        }
    }
    return out;
}

} // namespace sim_raw
