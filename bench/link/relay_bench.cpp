// The relay server as a running program, started by the acquisition-program
// stand-in: its CPU time while it waits for CMD_INIT, while it serves no
// controller and while one idle controller is connected (a share of one core,
// from /proc/<pid>/stat), and the server half of the relay latency (a block
// written by the stand-in until its bytes reach a controller, with a general
// update interval of 0) beside the loopback round trip of 16 bytes.
#include "link/message_header.h"
#include "settings/vyk_registry.h"
#include "server/server_settings.h"
#include "link/tests/loopback_peer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace relay_bench {

using Clock = std::chrono::steady_clock;

using wire_test::FreePortPair;
using wire_test::ReadMessage;
using wire_test::ReceiveAll;

int Connect(int port)
{
    return wire_test::ConnectLoopback(port, nullptr, 10);
}

// The stand-in with the server as its child, on pipes; the stand-in is let
// go through the end of its input once the server has exited.
class StandIn
{
public:
    StandIn() : m_program({VYK_ACQ_SIM, VYK_BRIMLODE, "0"})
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
    std::string WaitFor(const std::string& start) { return m_program.WaitFor(start, std::chrono::seconds(20)); }

    int serverPid = -1;

private:
    wire_test::PipedProgram m_program;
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
    explicit Environment(double generalRate)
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
        // The stand-in's output (the server's too) is read only while a
        // report is awaited. With an interval of 0 every pass repeats General
        // Data and logs the duplicate: info lines would fill the pipe and
        // stall the server on its own log.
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

// The stand-in's write counter, the int32 at the start of its position fix
// (block 23) in a General Data payload; -1 when absent.
std::int64_t CounterOf(const std::vector<std::uint8_t>& payload)
{
    constexpr std::int32_t kFixBlockId = 23;
    std::int64_t counter = -1;
    WalkBlockList(payload.data(), payload.size(), [&](const BlockListEntry& entry) {
        if (entry.descriptor.blockId == kFixBlockId && entry.dataSize >= 4) {
            std::int32_t value = 0;
            std::memcpy(&value, entry.data, sizeof value);
            counter = value;
            return false;
        }
        return true;
    });
    return counter;
}

void BM_RelayLatency(benchmark::State& state)
{
    constexpr int kSamples = 200;
    constexpr double kInterval = 0.0;
    for (auto _ : state) {
        Environment environment(kInterval);
        StandIn standIn;
        standIn.Send("init");
        standIn.WaitFor("ack init");
        const int fd = ConnectWhenListening(environment.port);
        if (fd < 0) {
            state.SkipWithError("no connection");
            return;
        }
        // Arrivals are stamped by a reader of their own, so reading the
        // stand-in's report never delays them.
        std::mutex arrivalsMutex;
        std::map<std::int64_t, long long> arrivals;
        std::thread reader([&] {
            MessageHeader header{};
            std::vector<std::uint8_t> payload;
            std::int64_t newest = 0;
            while (ReadMessage(fd, header, payload)) {
                if (header.type != cmdGeneralData)
                    continue;
                const std::int64_t counter = CounterOf(payload);
                if (counter <= newest)
                    continue;
                newest = counter;
                const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count();
                std::lock_guard lock(arrivalsMutex);
                arrivals[counter] = now;
            }
        });
        std::map<std::int64_t, long long> writes;
        for (int sample = 0; sample < kSamples; ++sample) {
            standIn.Send("write");
            const std::string written = standIn.WaitFor("written ");
            std::istringstream words(written.substr(8));
            std::int64_t counter = 0;
            long long writtenNs = 0;
            words >> counter >> writtenNs;
            writes[counter] = writtenNs;
            // One block at a time: the next write waits for this one's arrival.
            const auto end = Clock::now() + std::chrono::seconds(5);
            while (Clock::now() < end) {
                {
                    std::lock_guard lock(arrivalsMutex);
                    if (arrivals.count(counter) != 0)
                        break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        ::shutdown(fd, SHUT_RDWR);
        reader.join();
        std::vector<double> delays;
        for (const auto& [counter, writtenNs] : writes)
            if (arrivals.count(counter) != 0)
                delays.push_back(static_cast<double>(arrivals[counter] - writtenNs) / 1e6 - kInterval * 1e3);
        ::close(fd);
        std::sort(delays.begin(), delays.end());
        if (delays.empty()) {
            state.SkipWithError("no samples");
            return;
        }
        state.counters["p50_ms"] = delays[delays.size() / 2];
        state.counters["p99_ms"] = delays[std::min(delays.size() - 1, delays.size() * 99 / 100)];
        state.counters["samples"] = static_cast<double>(delays.size());
    }
}
BENCHMARK(BM_RelayLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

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

BENCHMARK_MAIN();
