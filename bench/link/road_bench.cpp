// The whole road under load: acq-sim writes stamped SIM_RAW records, brimlode
// relays them, one or eight tallyvane controllers (each in its own IPC
// namespace) write them into their local SIM_RAW. This program starts itself
// as a probe in each controller's namespace (`--probe`), which watches the
// local SIM_RAW and prints, for every new record, its sequence number and
// how long ago acq-sim stamped it (both sides read CLOCK_MONOTONIC).
// Reported beside the loopback TCP figures the link can at best reach:
//   relay latency p50/p99 (and p99 minus the 0.1-s relay interval), 1 and 8
//   controllers, beside a 16-byte TCP ping-pong;
//   throughput per controller with SIM_RAW of 1, 4, 16 and 64 MiB rewritten
//   every interval, beside one loopback TCP stream;
//   idle CPU of tallyvane, connected without data, beside brimlode's.
#include "ipc/named_ipc_buffer.h"
#include "tools/road_setup.h"
#include "tools/tests/stand_in_process.h"

#include <benchmark/benchmark.h>

#include <netinet/tcp.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace road_bench {

using namespace std::chrono_literals;
using e2e::Clock;
using e2e::Environment;
using e2e::StandInProcess;

constexpr double kRelayInterval = 0.1;

std::int64_t MonotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

std::string SelfPath()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

// ---- The probe (runs in a controller's namespace) ------------------------

// Prints "record <sequence> <age ns> <record size>" for every record newer
// than the last one seen; ends when standard input closes.
int RunProbe()
{
    std::int64_t lastSequence = 0;
    std::unique_ptr<CNamedIpcBuffer> raw;
    for (;;) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 0) > 0) {
            char byte;
            if (::read(STDIN_FILENO, &byte, 1) <= 0)
                return 0;
        }
        if (!raw) {
            if (IsIpcBufferPresent("SIM_RAW"))
                raw = std::make_unique<CNamedIpcBuffer>("SIM_RAW", 0);
            else
                std::this_thread::sleep_for(100ms);
            continue;
        }
        if (raw->Lock()) {
            const Vyk::MultiIPCBuffer& multi = raw->Buffer();
            const std::int64_t now = MonotonicNs();
            if (multi.GetBlockCount() > 0) {
                const std::uint32_t size = multi.GetRecordSize(0);
                const std::uint32_t records = std::min(multi.GetRecordCount(0), multi.GetRecordsPerBlock(0));
                std::int64_t newest = lastSequence;
                for (std::uint32_t r = 1; r <= records && size >= 16; ++r) {
                    std::int64_t stamp[2] = {};
                    if (raw->ReadRecord(1, static_cast<int>(r), stamp, sizeof stamp) == 0 || stamp[0] <= lastSequence)
                        continue;
                    std::printf("record %lld %lld %u\n", static_cast<long long>(stamp[0]),
                                static_cast<long long>(now - stamp[1]), size);
                    newest = std::max(newest, stamp[0]);
                }
                lastSequence = newest;
            }
            raw->Unlock();
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(200us);
    }
}

// ---- The road ---------------------------------------------------------------

struct sRecordSeen
{
    std::int64_t sequence;
    double ageMs;
    std::uint32_t size;
};

class Road
{
public:
    // acq-sim with its extra options and data interval (0: no data), and
    // `controllers` tallyvanes, each with a probe.
    Road(int controllers, const std::vector<std::string>& acqOptions, const char* interval)
    {
        static std::atomic<int> counter{0};
        m_id = std::to_string(::getpid()) + "-" + std::to_string(++counter);
        m_dir = std::filesystem::temp_directory_path() / ("vyk-road-bench-" + m_id);
        std::filesystem::create_directories(m_dir);
        const road_setup::sRoad road = road_setup::SetUpRoad(m_dir, VYK_DISPLAY_STUB);
        port = road.port;
        const Environment survey{{"VYK_IPC_NAMESPACE", "bench-survey-" + m_id},
                                 {"VYK_REGISTRY_FILE", road.serverRegistry.string()},
                                 {"VYK_SHARE_SERVICE", "none"},
                                 {"Prefix", ""}};
        std::vector<std::string> arguments{VYK_ACQ_SIM, "--init"};
        arguments.insert(arguments.end(), acqOptions.begin(), acqOptions.end());
        arguments.push_back(VYK_BRIMLODE);
        arguments.push_back(interval);
        acq = std::make_unique<StandInProcess>("acq-sim", arguments, survey);
        const int ready = acq->WaitFor("ready ");
        if (ready >= 0) {
            const std::string line = acq->Lines()[ready];
            serverPid = std::atoi(line.substr(line.rfind(' ') + 1).c_str());
        }
        acq->WaitFor("ack init");

        for (int i = 0; i < controllers; ++i) {
            const std::filesystem::path registry = m_dir / ("tallyvane-" + std::to_string(i) + ".sqlite3");
            road_setup::WriteControllerRegistry(registry, m_dir / "Harbour" / "harbour.vkn", port);
            const Environment remote{{"VYK_IPC_NAMESPACE", "bench-remote-" + m_id + "-" + std::to_string(i)},
                                     {"VYK_REGISTRY_FILE", registry.string()},
                                     {"VYK_SHARE_SERVICE", "none"},
                                     {"VYK_DISPLAY_DIR", road.displays.string()},
                                     {"VYK_DISPLAY_STUB_LOG", "/dev/null"},
                                     {"Prefix", ""}};
            controllersRunning.push_back(std::make_unique<StandInProcess>(
                "tallyvane", std::vector<std::string>{VYK_TALLYVANE, "--headless"}, remote));
            probes.push_back(std::make_unique<StandInProcess>("probe", std::vector<std::string>{SelfPath(), "--probe"},
                                                              remote));
        }
        for (auto& controller : controllersRunning)
            connected = controller->WaitFor("[I] Connected to ", 20s) >= 0 && connected;
    }

    ~Road()
    {
        for (auto& probe : probes)
            probe->CloseInput();
        for (auto& controller : controllersRunning)
            controller->Send("quit");
        for (auto& controller : controllersRunning)
            controller->Wait(12s);
        acq->Send("exit");
        acq->WaitFor("exited", 20s);
        acq->CloseInput();
        acq->Wait(10s);
        for (auto& probe : probes)
            probe->Wait(5s);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    // The records every probe saw from line `from` on.
    std::vector<sRecordSeen> Seen(std::size_t probe, int from = 0) const
    {
        std::vector<sRecordSeen> seen;
        const std::vector<std::string> lines = probes[probe]->Lines();
        for (std::size_t i = static_cast<std::size_t>(from); i < lines.size(); ++i) {
            std::istringstream words(lines[i]);
            std::string word;
            long long sequence = 0;
            long long age = 0;
            std::uint32_t size = 0;
            if (words >> word >> sequence >> age >> size && word == "record")
                seen.push_back({sequence, static_cast<double>(age) / 1e6, size});
        }
        return seen;
    }

    int port = 0;
    pid_t serverPid = -1;
    bool connected = true;
    std::unique_ptr<StandInProcess> acq;
    std::vector<std::unique_ptr<StandInProcess>> controllersRunning;
    std::vector<std::unique_ptr<StandInProcess>> probes;

private:
    std::string m_id;
    std::filesystem::path m_dir;
};

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// CPU seconds (user + system) of a process so far; 0 when it is gone.
double CpuSeconds(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14 || i == 15)
            ticks += std::atof(field.c_str());
        if (i == 15)
            break;
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// ---- Relay latency ------------------------------------------------------------

void BM_RelayLatency(benchmark::State& state)
{
    const int controllers = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Road road(controllers, {"--raw-rate", "10"}, "0.1");
        if (!road.connected) {
            state.SkipWithError("a controller did not connect");
            return;
        }
        // Past the start: the first relayed records carry the start-up time.
        std::this_thread::sleep_for(3s);
        std::vector<int> marks;
        for (auto& probe : road.probes)
            marks.push_back(probe->LineCount());
        const auto start = Clock::now();
        std::this_thread::sleep_for(10s);
        std::vector<double> ages;
        for (std::size_t p = 0; p < road.probes.size(); ++p)
            for (const sRecordSeen& seen : road.Seen(p, marks[p]))
                ages.push_back(seen.ageMs);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        const double p99 = Percentile(ages, 0.99);
        state.counters["p50_ms"] = Percentile(ages, 0.50);
        state.counters["p99_ms"] = p99;
        state.counters["p99_beyond_interval_ms"] = p99 - kRelayInterval * 1000.0;
        state.counters["records"] = static_cast<double>(ages.size());
    }
}
BENCHMARK(BM_RelayLatency)->Arg(1)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// ---- Throughput -----------------------------------------------------------------

void BM_RelayThroughput(benchmark::State& state)
{
    const auto mebibytes = static_cast<std::uint32_t>(state.range(0));
    const int controllers = static_cast<int>(state.range(1));
    const std::string size = std::to_string(mebibytes << 20);
    for (auto _ : state) {
        Road road(controllers, {"--raw-size", size, "--raw-records", "1", "--raw-rate", "10"}, "0.1");
        if (!road.connected) {
            state.SkipWithError("a controller did not connect");
            return;
        }
        std::this_thread::sleep_for(3s);
        std::vector<int> marks;
        for (auto& probe : road.probes)
            marks.push_back(probe->LineCount());
        const auto start = Clock::now();
        std::this_thread::sleep_for(6s);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        double bytes = 0;
        for (std::size_t p = 0; p < road.probes.size(); ++p)
            for (const sRecordSeen& seen : road.Seen(p, marks[p]))
                bytes += seen.size;
        state.SetIterationTime(seconds);
        state.counters["MiB_per_s_per_controller"] = bytes / seconds / controllers / (1 << 20);
        state.counters["offered_MiB_per_s"] = mebibytes / kRelayInterval;
    }
}
BENCHMARK(BM_RelayThroughput)
    ->ArgsProduct({{1, 4, 16, 64}, {1, 8}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// ---- Idle CPU ---------------------------------------------------------------------

void BM_IdleCpu(benchmark::State& state)
{
    for (auto _ : state) {
        Road road(1, {}, "0");
        if (!road.connected) {
            state.SkipWithError("the controller did not connect");
            return;
        }
        std::this_thread::sleep_for(2s);
        const pid_t controller = road.controllersRunning[0]->pid;
        const double controllerBefore = CpuSeconds(controller);
        const double serverBefore = CpuSeconds(road.serverPid);
        const auto start = Clock::now();
        std::this_thread::sleep_for(10s);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["tallyvane_core_percent"] = 100.0 * (CpuSeconds(controller) - controllerBefore) / seconds;
        state.counters["brimlode_core_percent"] = 100.0 * (CpuSeconds(road.serverPid) - serverBefore) / seconds;
    }
}
BENCHMARK(BM_IdleCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// ---- Loopback TCP, the yardstick ----------------------------------------------------

// A connected loopback pair; both -1 when it failed.
std::pair<int, int> LoopbackPair()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(client);
        ::close(listener);
        return {-1, -1};
    }
    const int server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return {client, server};
}

bool ExactIo(int fd, char* data, std::size_t size, bool writing)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = writing ? ::write(fd, data + done, size - done) : ::read(fd, data + done, size - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void BM_LoopbackPingPong16(benchmark::State& state)
{
    const auto [client, server] = LoopbackPair();
    std::thread echo([fd = server] {
        char message[16];
        while (ExactIo(fd, message, sizeof message, false) && ExactIo(fd, message, sizeof message, true)) {
        }
    });
    std::vector<double> trips;
    char message[16] = {};
    for (auto _ : state) {
        const auto start = Clock::now();
        ExactIo(client, message, sizeof message, true);
        ExactIo(client, message, sizeof message, false);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        trips.push_back(seconds * 1000.0);
    }
    ::shutdown(client, SHUT_RDWR);
    echo.join();
    ::close(client);
    ::close(server);
    state.counters["p50_ms"] = Percentile(trips, 0.50);
    state.counters["p99_ms"] = Percentile(trips, 0.99);
}
BENCHMARK(BM_LoopbackPingPong16)->Iterations(20000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LoopbackStream(benchmark::State& state)
{
    for (auto _ : state) {
        const auto [client, server] = LoopbackPair();
        std::atomic<bool> stop{false};
        std::thread sender([fd = client, &stop] {
            std::vector<char> chunk(1 << 20, 'x');
            while (!stop && ExactIo(fd, chunk.data(), chunk.size(), true)) {
            }
            ::shutdown(fd, SHUT_WR);
        });
        std::vector<char> buffer(1 << 20);
        double bytes = 0;
        const auto start = Clock::now();
        while (Clock::now() - start < 3s) {
            const ssize_t n = ::read(server, buffer.data(), buffer.size());
            if (n <= 0)
                break;
            bytes += static_cast<double>(n);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        stop = true;
        while (::read(server, buffer.data(), buffer.size()) > 0) {
        }
        sender.join();
        ::close(client);
        ::close(server);
        state.SetIterationTime(seconds);
        state.counters["MiB_per_s"] = bytes / seconds / (1 << 20);
    }
}
BENCHMARK(BM_LoopbackStream)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace road_bench

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--probe") == 0)
        return road_bench::RunProbe();
    ::signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
