// The relay server as a running program, started by the acquisition-program
// stand-in: its CPU time while it waits for CMD_INIT, while it serves no
// controller and while one idle controller is connected (a share of one core,
// from /proc/<pid>/stat); and the server's half of the road, read by plain
// TCP clients of this program that check every SIM_RAW record they get:
// the latency it adds to the wait of the demo's update interval (0.1 s),
// beside the loopback round trip and a bare fan-out of the same message to
// as many TCP readers, and its capacity, the offered load raised
// until less than half of it arrives, beside a bare loopback TCP fan-out to as
// many readers.
#include "bench/link/sim_raw_record.h"
#include "link/message_header.h"
#include "link/tests/loopback_peer.h"
#include "server/server_settings.h"
#include "settings/vyk_registry.h"
#include "tools/tests/stand_in_process.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace relay_bench {

using Clock = std::chrono::steady_clock;

// VYK_ROAD_BIN_DIR names another folder holding acq-sim and brimlode
// (programs of another build, side by side).
std::string Program(const char* built, const char* name)
{
    const char* folder = std::getenv("VYK_ROAD_BIN_DIR");
    if (folder == nullptr || *folder == '\0')
        return built;
    return (std::filesystem::path(folder) / name).string();
}

using bench_figures::FaultInjected;
using bench_figures::kRepetitions;
using bench_figures::Quick;
using wire_test::FreePortPair;
using wire_test::ReadMessage;
using wire_test::ReceiveAll;

int Connect(int port)
{
    return wire_test::ConnectLoopback(port, nullptr, 10);
}

// The stand-in with the server as its child, on pipes read as they come;
// the stand-in is let go through the end of its input once the server has
// exited.
class StandIn
{
public:
    // options: acq-sim's own before the server; interval: its data interval.
    explicit StandIn(const std::vector<std::string>& options = {}, const char* interval = "0")
        : m_program("acq-sim", Arguments(options, interval), {})
    {
        const std::string ready = WaitFor("ready ");
        serverPid = ready.empty() ? -1 : std::atoi(ready.substr(ready.rfind(' ') + 1).c_str());
    }
    ~StandIn()
    {
        Send("exit");
        WaitFor("ack exit");
        Send("wait-exit 10000");
        WaitFor("exited");
        m_program.CloseInput();
        m_program.Wait(std::chrono::seconds(20));
    }

    void Send(const std::string& line) { m_program.Send(line); }
    // The first line that holds text; empty after 20 s.
    std::string WaitFor(const std::string& text)
    {
        const int found = m_program.WaitFor(text, std::chrono::seconds(20));
        return found < 0 ? std::string() : m_program.Lines()[static_cast<std::size_t>(found)];
    }
    // Every SIM_RAW record the stand-in wrote so far (with --raw-log).
    std::vector<sim_raw::sWritten> Written() const { return sim_raw::ParseWritten(m_program.Lines()); }

    int serverPid = -1;

private:
    static std::vector<std::string> Arguments(const std::vector<std::string>& options, const char* interval)
    {
        std::vector<std::string> arguments{Program(VYK_ACQ_SIM, "acq-sim")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {"--server-arg", "--headless"});
        arguments.push_back(Program(VYK_BRIMLODE, "brimlode"));
        arguments.push_back(interval);
        return arguments;
    }

    e2e::StandInProcess m_program;
};

// User plus system time of a process in seconds.
double CpuSeconds(int pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    // Fields 3 onwards; utime and stime are 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index)
        if (index >= 14)
            ticks += std::atof(field.c_str());
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Percent of one core over the span.
double CoreShare(int pid, std::chrono::seconds span)
{
    const double before = CpuSeconds(pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(span);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return 100.0 * (CpuSeconds(pid) - before) / seconds;
}

// A namespace, registry and port of the benchmark's own.
struct Environment
{
    // rawRate below 0: the general rate.
    explicit Environment(double generalRate, double rawRate = -1)
    {
        folder = std::filesystem::temp_directory_path() / ("vyk-relay-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        ::setenv("VYK_IPC_NAMESPACE", ("rb" + std::to_string(::getpid()) + std::to_string(++runs)).c_str(), 1);
        ::setenv("VYK_REGISTRY_FILE", (folder / ("registry" + std::to_string(runs) + ".sqlite3")).c_str(), 1);
        ::setenv("VYK_SHARE_SERVICE", "none", 1);
        port = FreePortPair();
        CVYKRegistry registry(kBrimlodeApplicationName, kBrimlodeProduct, kBrimlodeComponent);
        registry.WriteInt("Command Port Number", port);
        registry.WriteInt("Registry Version", 1);
        registry.WriteDouble("General Update Rate", generalRate);
        registry.WriteDouble("Raw Update Rate", rawRate < 0 ? generalRate : rawRate);
        // The stand-in's output (the server's too) is kept line by line. With
        // an interval of 0 every pass repeats General Data and logs the
        // duplicate: info lines would pile up without end.
        registry.WriteInt("ShowInfoMessages", 0);
    }
    ~Environment()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static inline int runs = 0;
    std::filesystem::path folder;
    int port = 0;
};

int ConnectWhenListening(int port)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int fd = Connect(port);
        if (fd >= 0)
            return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

void BM_ServerIdleCpu(benchmark::State& state)
{
    for (auto _ : state) {
        Environment environment(1.0);
        StandIn standIn;
        state.counters["wait_init_pct"] = CoreShare(standIn.serverPid, std::chrono::seconds(3));
        standIn.Send("init");
        standIn.WaitFor("ack init");
        state.counters["no_client_pct"] = CoreShare(standIn.serverPid, std::chrono::seconds(3));
        const int fd = ConnectWhenListening(environment.port);
        // The client reads nothing; the socket buffers take the data meanwhile.
        state.counters["idle_client_pct"] = CoreShare(standIn.serverPid, std::chrono::seconds(3));
        if (fd >= 0)
            ::close(fd);
    }
}
BENCHMARK(BM_ServerIdleCpu)->Iterations(1)->Unit(benchmark::kSecond);

std::int64_t MonotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// A plain TCP client of the command port that reads every message and
// keeps, for each Raw Data message, the SIM_RAW records new in it.
class RawReader
{
public:
    explicit RawReader(int fd) : m_fd(fd), m_thread([this] { Run(); }) {}
    ~RawReader()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
    }

    // The updates seen from index from on; bad counts records not whole.
    std::vector<sim_raw::sBatchSeen> Seen(std::size_t from, int& bad)
    {
        std::lock_guard lock(m_mutex);
        bad += m_bad;
        if (from >= m_seen.size())
            return {};
        return {m_seen.begin() + static_cast<std::ptrdiff_t>(from), m_seen.end()};
    }
    std::size_t Count()
    {
        std::lock_guard lock(m_mutex);
        return m_seen.size();
    }

private:
    void Run()
    {
        constexpr std::int32_t kRawBlockId = 11;
        MessageHeader header{};
        std::vector<std::uint8_t> payload;
        std::int64_t last = 0;
        while (ReadMessage(m_fd, header, payload, std::numeric_limits<std::int32_t>::max())) {
            if (header.type != cmdRawData)
                continue;
            const std::int64_t now = MonotonicNs();
            sim_raw::sBatchSeen batch;
            batch.oldestStamp = std::numeric_limits<std::int64_t>::max();
            int bad = 0;
            WalkBlockList(payload.data(), payload.size(), [&](const BlockListEntry& entry) {
                if (entry.descriptor.blockId != kRawBlockId || std::strcmp(entry.descriptor.bufferName, "SIM_RAW") != 0)
                    return true;
                const auto size = static_cast<std::size_t>(std::max(entry.descriptor.recordSize, 0));
                for (std::size_t at = 0; size >= 16 && at + size <= entry.dataSize; at += size) {
                    std::int64_t stamp[2];
                    std::memcpy(stamp, entry.data + at, sizeof stamp);
                    if (stamp[0] <= last)
                        continue;
                    const std::uint8_t* record = entry.data + at;
                    // --inject-fault: the first record torn, as the check would see it.
                    std::vector<std::uint8_t> spoiled;
                    if (FaultInjected() && m_spoiled++ == 0) {
                        spoiled.assign(record, record + size);
                        spoiled.back() ^= 1;
                        record = spoiled.data();
                    }
                    if (!sim_raw::IsWholeRecord(record, size))
                        ++bad;
                    ++batch.records;
                    batch.size = static_cast<std::uint32_t>(size);
                    batch.oldestStamp = std::min(batch.oldestStamp, stamp[1]);
                    if (stamp[0] > batch.newest) {
                        batch.newest = stamp[0];
                        batch.newestStamp = stamp[1];
                    }
                }
                return false;
            });
            batch.seenAt = now;
            std::lock_guard lock(m_mutex);
            m_bad += bad;
            if (batch.records > 0) {
                last = batch.newest;
                m_seen.push_back(batch);
            }
        }
    }

    int m_fd;
    std::mutex m_mutex;
    std::vector<sim_raw::sBatchSeen> m_seen;
    int m_bad = 0;
    int m_spoiled = 0;
    std::thread m_thread;
};

// The server with `clients` readers connected, behind the stand-in with
// its options, all at the demo's interval (raw data at rawInterval).
struct ServerRun
{
    ServerRun(int clients, const std::vector<std::string>& options, double rawInterval = 0.1)
        : environment(0.1, rawInterval), standIn(options, "0.1")
    {
        standIn.Send("init");
        standIn.WaitFor("ack init");
        for (int i = 0; i < clients; ++i) {
            const int fd = ConnectWhenListening(environment.port);
            if (fd < 0) {
                connected = false;
                break;
            }
            readers.push_back(std::make_unique<RawReader>(fd));
        }
    }

    Environment environment;
    StandIn standIn;
    bool connected = true;
    std::vector<std::unique_ptr<RawReader>> readers;
};

// Round trips of 16 bytes over loopback TCP, in milliseconds.
std::vector<double> LoopbackRoundTrips(int count);

// The floor of a fan-out on the same cores: every 0.1 s one thread stamps a
// message of `size` bytes and sends it whole to `readers` loopback TCP
// readers (non-blocking, to whichever has room), each a thread of its own
// that reads it whole and sums its bytes; milliseconds from the stamp to each reader's last byte. No relay
// in between, so this is what any server would add for those sends.
std::vector<double> LoopbackFanOut(int readers, std::size_t size, int rounds);

// acq-sim stamps a 64-byte record every 0.2 ms; the newest record of an
// update was written just before the interval's turn, so its age on arrival
// is what the server adds to the wait the interval imposes (an upper bound;
// the next update's oldest record gives the lower bound, added_low).
void BM_RelayLatency(benchmark::State& state)
{
    const int clients = static_cast<int>(state.range(0));
    const auto span = std::chrono::seconds(state.range(1));
    for (auto _ : state) {
        ServerRun run(clients, {"--raw-rate", "5000", "--raw-records", "1000"});
        if (!run.connected) {
            state.SkipWithError("no connection");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::vector<std::size_t> marks;
        for (auto& reader : run.readers)
            marks.push_back(reader->Count());
        if (Quick()) {
            // Three updates at each reader, however slow the machine.
            const auto start = Clock::now();
            const auto seen = [&] {
                for (std::size_t r = 0; r < run.readers.size(); ++r)
                    if (run.readers[r]->Count() < marks[r] + 3)
                        return false;
                return true;
            };
            while (!seen() && Clock::now() - start < std::chrono::seconds(60))
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } else {
            std::this_thread::sleep_for(span);
        }
        std::vector<double> added, addedLow, gaps;
        int bad = 0;
        for (std::size_t r = 0; r < run.readers.size(); ++r) {
            const auto seen = run.readers[r]->Seen(marks[r], bad);
            for (std::size_t i = 0; i < seen.size(); ++i) {
                added.push_back(static_cast<double>(seen[i].seenAt - seen[i].newestStamp) / 1e6);
                if (i + 1 < seen.size()) {
                    gaps.push_back(static_cast<double>(seen[i + 1].oldestStamp - seen[i].newestStamp) / 1e6);
                    addedLow.push_back(
                        std::max(0.0, static_cast<double>(seen[i].seenAt - seen[i + 1].oldestStamp) / 1e6));
                }
            }
        }
        run.readers.clear();
        const std::vector<double> trips = LoopbackRoundTrips(Quick() ? 2000 : 20000);
        // The relay's Raw Data message: the header, one block descriptor and
        // the ring block of 1000 records of 64 bytes.
        const std::vector<double> fanOut = LoopbackFanOut(clients, 16 + 68 + 1000 * 64, Quick() ? 10 : 200);
        if (bad != 0)
            state.SkipWithError("a record was not whole");
        else if (added.empty())
            state.SkipWithError("no update reached a client in the window");
        state.counters["added_p50_ms"] = sim_raw::Percentile(added, 0.50);
        state.counters["added_p99_ms"] = sim_raw::Percentile(added, 0.99);
        state.counters["added_p999_ms"] = sim_raw::Percentile(added, 0.999);
        state.counters["added_low_p99_ms"] = sim_raw::Percentile(addedLow, 0.99);
        state.counters["turn_gap_p99_ms"] = sim_raw::Percentile(gaps, 0.99);
        state.counters["updates"] = static_cast<double>(added.size());
        state.counters["tcp_rtt_p50_ms"] = sim_raw::Percentile(trips, 0.50);
        state.counters["tcp_rtt_p99_ms"] = sim_raw::Percentile(trips, 0.99);
        state.counters["fanout_p50_ms"] = sim_raw::Percentile(fanOut, 0.50);
        state.counters["fanout_p99_ms"] = sim_raw::Percentile(fanOut, 0.99);
        state.counters["p99_to_fanout"] =
            fanOut.empty() ? 0.0 : sim_raw::Percentile(added, 0.99) / sim_raw::Percentile(fanOut, 0.99);
        if (fanOut.empty())
            state.SkipWithError("the fan-out peer did not run");
    }
}
BENCHMARK(BM_RelayLatency)
    ->Args({1, 60})
    ->Args({8, 20})
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kSecond);

// What one step of the offered load gave, per client.
// acq-sim restamps (--raw-touch) one record of the load's size at its rate,
// half the server's raw updates, so every record has an update of its own
// and acq-sim's own cost stays out. The step counts the records acq-sim
// wrote (--raw-log) inside a window of 6 s against what each client got
// (sim_raw::TallyWindow); the window opens once the road is past its set-up
// (sim_raw::AwaitSetUp), and the step ends once every client has got a
// record written after it.
sim_raw::sCapacityStep ServerCapacityStep(int clients, const sim_raw::sCapacityLoad& load)
{
    sim_raw::sCapacityStep step;
    ServerRun run(clients,
                  {"--raw-size", std::to_string(load.size), "--raw-records", "1", "--raw-rate",
                   std::to_string(load.rate), "--raw-touch", "--raw-log"},
                  load.UpdateInterval());
    if (!run.connected) {
        step.missing = 1;
        return step;
    }
    const sim_raw::SeenSoFar seen = [&run](std::size_t r) {
        int bad = 0;
        return run.readers[r]->Seen(0, bad);
    };
    // The window opens one record's time after the road's set-up.
    sim_raw::AwaitSetUp(run.readers.size(), load.LateMs(), seen);
    std::this_thread::sleep_for(std::chrono::duration<double>(1.0 / load.rate));
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(6);
    std::this_thread::sleep_until(end);
    const sim_raw::sWindow window{std::chrono::nanoseconds(start.time_since_epoch()).count(),
                                  std::chrono::nanoseconds(end.time_since_epoch()).count(), load.LateMs(),
                                  load.UpdateInterval() * 1000};
    const std::vector<sim_raw::sWritten> written =
        sim_raw::AwaitWindowEnd(window, run.readers.size(), [&run] { return run.standIn.Written(); }, seen);
    double bytes = 0;
    // The clients never sleep: they wait on their sockets.
    for (auto& reader : run.readers)
        sim_raw::TallyWindow(step, written, window, {reader->Seen(0, step.bad), {}}, bytes);
    step.delivered = bytes / std::chrono::duration<double>(end - start).count() / clients / (1 << 20);
    return step;
}

// The offered load rises (sim_raw::CapacityLoads) until less than half of it
// arrives. capacity: the most that arrived whole; clean: the highest load at
// which no record was lost, torn or late by more than one update interval
// past the interval's own wait (up to the first step that failed). Beside
// them, the bare yardsticks (sim_raw::LoopbackYardsticks) of messages of the
// size at capacity to as many readers.
void BM_ServerCapacity(benchmark::State& state)
{
    const int clients = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const sim_raw::sCapacityRamp ramp = sim_raw::RampCapacity(
            [clients](const sim_raw::sCapacityLoad& load) { return ServerCapacityStep(clients, load); });
        const sim_raw::sYardsticks bare = ramp.capacitySize == 0
                                              ? sim_raw::sYardsticks{}
                                              : sim_raw::LoopbackYardsticks(clients, ramp.capacitySize);
        sim_raw::ReportCapacity(state, ramp, bare, clients);
    }
}
BENCHMARK(BM_ServerCapacity)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kSecond);

std::vector<double> LoopbackRoundTrips(int count)
{
    int port = 0;
    const int listener = wire_test::ListenLoopback(port);
    const int client = Connect(port);
    const int server = ::accept(listener, nullptr, nullptr);
    std::thread echo([server] {
        std::uint8_t bytes[16];
        while (ReceiveAll(server, bytes, sizeof bytes))
            if (::send(server, bytes, sizeof bytes, MSG_NOSIGNAL) != sizeof bytes)
                break;
    });
    std::vector<double> trips;
    std::uint8_t bytes[16] = {};
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        if (::send(client, bytes, sizeof bytes, MSG_NOSIGNAL) != sizeof bytes ||
            !ReceiveAll(client, bytes, sizeof bytes))
            break;
        trips.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
    echo.join();
    ::close(server);
    ::close(listener);
    return trips;
}

// Sends the message whole on each non-blocking socket, to whichever has
// room first, so no reader waits for another's; false when a socket broke.
bool SendToEach(const std::vector<int>& fds, const std::vector<std::uint8_t>& message)
{
    std::vector<std::size_t> sent(fds.size(), 0);
    std::vector<pollfd> waiting;
    for (;;) {
        waiting.clear();
        for (std::size_t i = 0; i < fds.size(); ++i) {
            while (sent[i] < message.size()) {
                const ssize_t n =
                    ::send(fds[i], message.data() + sent[i], message.size() - sent[i], MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    break;
                if (n <= 0)
                    return false;
                sent[i] += static_cast<std::size_t>(n);
            }
            if (sent[i] < message.size())
                waiting.push_back({fds[i], POLLOUT, 0});
        }
        if (waiting.empty())
            return true;
        if (::poll(waiting.data(), waiting.size(), -1) < 0 && errno != EINTR)
            return false;
    }
}

std::vector<double> LoopbackFanOut(int readers, std::size_t size, int rounds)
{
    int port = 0;
    const int listener = wire_test::ListenLoopback(port);
    std::vector<int> senders;
    std::vector<int> receivers;
    for (int i = 0; i < readers; ++i) {
        senders.push_back(Connect(port));
        receivers.push_back(::accept(listener, nullptr, nullptr));
        ::fcntl(senders.back(), F_SETFL, ::fcntl(senders.back(), F_GETFL) | O_NONBLOCK);
    }
    ::close(listener);
    std::mutex mutex;
    std::vector<double> latencies;
    std::atomic<bool> broken{false};
    std::vector<std::thread> threads;
    for (const int fd : receivers) {
        threads.emplace_back([&, fd] {
            std::vector<std::uint8_t> message(size);
            while (ReceiveAll(fd, message.data(), message.size())) {
                std::int64_t stamp = 0;
                std::memcpy(&stamp, message.data(), sizeof stamp);
                // Every byte is touched, as a reader that checks its records.
                std::uint64_t sum = 0;
                for (std::size_t i = sizeof stamp; i < message.size(); ++i)
                    sum += message[i];
                const std::int64_t now =
                    std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
                if (sum != static_cast<std::uint64_t>(message.size() - sizeof stamp) * 0x5A)
                    broken = true;
                std::lock_guard lock(mutex);
                latencies.push_back(static_cast<double>(now - stamp) / 1e6);
            }
        });
    }
    std::vector<std::uint8_t> message(size, 0x5A);
    auto next = Clock::now();
    for (int round = 0; round < rounds && !broken; ++round) {
        next += std::chrono::milliseconds(100);
        std::this_thread::sleep_until(next);
        const std::int64_t stamp =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
        std::memcpy(message.data(), &stamp, sizeof stamp);
        if (!SendToEach(senders, message))
            broken = true;
    }
    for (const int fd : senders) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const int fd : receivers)
        ::close(fd);
    return broken ? std::vector<double>{} : latencies;
}

// 16 bytes there and back over loopback TCP: the floor under the relay latency.
void BM_LoopbackRoundTrip(benchmark::State& state)
{
    int port = 0;
    const int listener = wire_test::ListenLoopback(port);
    const int client = Connect(port);
    const int server = ::accept(listener, nullptr, nullptr);
    std::thread echo([server] {
        std::uint8_t bytes[16];
        while (ReceiveAll(server, bytes, sizeof bytes))
            if (::send(server, bytes, sizeof bytes, MSG_NOSIGNAL) != sizeof bytes)
                break;
    });
    std::uint8_t bytes[16] = {};
    for (auto _ : state) {
        ::send(client, bytes, sizeof bytes, MSG_NOSIGNAL);
        ReceiveAll(client, bytes, sizeof bytes);
    }
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
    echo.join();
    ::close(server);
    ::close(listener);
}
BENCHMARK(BM_LoopbackRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace relay_bench

int main(int argc, char** argv)
{
    return bench_figures::RunBenchmarks(argc, argv, "link_relay_bench");
}
