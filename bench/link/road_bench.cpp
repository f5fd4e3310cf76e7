// The whole road under load: acq-sim writes stamped SIM_RAW records, brimlode
// relays them, one or eight tallyvane controllers (each in its own IPC
// namespace) write them into their local SIM_RAW. This program starts itself
// as a probe in each controller's namespace (`--probe`), which watches the
// local SIM_RAW, checks every new record's bytes and prints each update it
// sees with acq-sim's stamps (both sides read CLOCK_MONOTONIC).
// Reported beside the loopback TCP figures of the same run:
//   relay latency at the demo's interval: p50/p99/p99.9 of what the relay
//   adds to the wait the interval imposes, 1 and 8 controllers, beside the
//   16-byte TCP round trip, and the probes' own CPU beside the road's;
//   capacity per controller: the offered load raised until less than half
//   of it arrives (and the highest load that lost no record), beside the
//   best one bare sender does for as many loopback TCP readers of the same
//   message size (non-blocking, whichever has room) and beside as many
//   independent streams; the stand-in's own cost of writing apart;
//   idle CPU of tallyvane, connected without data, beside brimlode's.
// The latency and capacity cases run three times each; their figures are
// the medians Google Benchmark reports.
#include "bench/link/sim_raw_record.h"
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
#include <limits>
#include <sstream>

namespace road_bench {

using namespace std::chrono_literals;
using e2e::Clock;
using e2e::Environment;
using e2e::StandInProcess;
using bench_figures::FaultInjected;
using bench_figures::kRepetitions;
using bench_figures::Quick;
using sim_raw::IsWholeRecord;
using sim_raw::LoopbackPair;
using sim_raw::Percentile;
using sim_raw::sBatchSeen;
using sim_raw::sReaderSeen;
using sim_raw::sWritten;

std::int64_t MonotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// VYK_ROAD_BIN_DIR names another folder holding acq-sim, brimlode and
// tallyvane (programs of another build, side by side).
std::string Program(const char* built, const char* name)
{
    const char* folder = std::getenv("VYK_ROAD_BIN_DIR");
    if (folder == nullptr || *folder == '\0')
        return built;
    return (std::filesystem::path(folder) / name).string();
}

std::string SelfPath()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

// ---- The probe (runs in a controller's namespace) ------------------------

// Reads what standard input holds now into pending; false once it has ended.
bool ReadInput(std::string& pending)
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (::poll(&input, 1, 0) > 0) {
        char chunk[64];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        pending.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
}

// Sleeps until `until` (monotonic nanoseconds) in steps short enough that a
// closed standard input ends the probe soon; false once it has ended.
bool SleepUntil(std::int64_t until, std::string& input)
{
    for (;;) {
        if (!ReadInput(input))
            return false;
        const std::int64_t wait = until - MonotonicNs();
        if (wait <= 0)
            return true;
        std::this_thread::sleep_for(std::chrono::nanoseconds(std::min<std::int64_t>(wait, 500'000'000)));
    }
}

// A span in which the probe did not look, as "slept <from> <to>".
void PrintSleep(std::int64_t from, std::int64_t to)
{
    std::printf("slept %lld %lld\n", static_cast<long long>(from), static_cast<long long>(to));
    std::fflush(stdout);
}

// A pause after a look that found nothing beyond which the probe was not run
// meanwhile: it looks again after 200 µs.
constexpr std::int64_t kNotRunNs = 20'000'000;

// Prints, each time records newer than the last ones seen appear,
// "batch <records> <newest sequence> <newest stamp> <oldest stamp> <seen at>
// <record size>": acq-sim's stamps of the newest and the oldest of them and
// the time they were seen, in monotonic nanoseconds. Records that appear
// together came in one relayed update. A record whose bytes are not the
// pattern of its sequence number is printed as "bad <sequence>". Ends when
// standard input closes.
// Between updates the probe sleeps: no update can arrive before its newest
// record is written, and the writes of successive updates' newest records lie
// at least the smallest gap of the last 16 apart; it looks every 200 µs from
// 0.9 of that gap after the last newest record on (at once while it knows no
// gap). Only an update that follows the last one with no record skipped
// gives a gap: one across skipped records (a busy set-up) spans several
// writes, and sleeping on it would skip more. Each sleep is printed as
// "slept <from> <to>", and so is a pause between two looks in which the
// probe was not run (a busy machine), so that what it missed meanwhile is not
// blamed on the road. "nap <nanoseconds>" on standard input makes the sleep
// after the next update that long (a probe that oversleeps, for the tests of
// the count).
// spoil (--inject-fault): the first record of each update is torn before
// its check (the benchmark counts only what comes after its warm-up).
int RunProbe(bool spoil)
{
    std::int64_t lastSequence = 0;
    std::unique_ptr<CNamedIpcBuffer> raw;
    std::vector<std::vector<std::uint8_t>> fresh;
    std::int64_t lastNewestStamp = 0;
    std::vector<std::int64_t> gaps;
    std::int64_t wakeAt = 0;
    std::int64_t nap = 0;
    std::string input;
    // When the last look that found nothing new was made (0: none since an update).
    std::int64_t idleLook = 0;
    for (;;) {
        const std::int64_t asleepFrom = MonotonicNs();
        if (wakeAt > asleepFrom) {
            if (!SleepUntil(wakeAt, input))
                return 0;
            PrintSleep(asleepFrom, MonotonicNs());
        }
        wakeAt = 0;
        if (!ReadInput(input))
            return 0;
        for (std::size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1))
            if (input.compare(0, 4, "nap ") == 0)
                nap = std::atoll(input.c_str() + 4);
        if (!raw) {
            if (IsIpcBufferPresent("SIM_RAW"))
                raw = std::make_unique<CNamedIpcBuffer>("SIM_RAW", 0);
            else
                std::this_thread::sleep_for(100ms);
            continue;
        }
        // A look far later than 200 µs after one that found nothing: the
        // probe was not run meanwhile and looked no more than asleep.
        const std::int64_t before = MonotonicNs();
        if (idleLook > 0 && before - idleLook > kNotRunNs)
            PrintSleep(idleLook, before);
        // The new records are copied out under the lock and checked after it.
        std::size_t count = 0;
        std::int64_t now = 0;
        std::uint32_t size = 0;
        if (raw->Lock()) {
            const Vyk::MultiIPCBuffer& multi = raw->Buffer();
            now = MonotonicNs();
            if (multi.GetBlockCount() > 0) {
                size = multi.GetRecordSize(0);
                const std::uint32_t records = std::min(multi.GetRecordCount(0), multi.GetRecordsPerBlock(0));
                for (std::uint32_t r = 1; r <= records && size >= 16; ++r) {
                    std::int64_t sequence = 0;
                    if (raw->ReadRecord(1, static_cast<int>(r), &sequence, sizeof sequence) == 0 ||
                        sequence <= lastSequence)
                        continue;
                    if (fresh.size() <= count)
                        fresh.emplace_back();
                    fresh[count].resize(size);
                    if (raw->ReadRecord(1, static_cast<int>(r), fresh[count].data(), size) != 0)
                        ++count;
                }
            }
            raw->Unlock();
        }
        std::int64_t newest = lastSequence;
        std::int64_t newestStamp = 0;
        std::int64_t oldestStamp = std::numeric_limits<std::int64_t>::max();
        for (std::size_t i = 0; i < count; ++i) {
            const std::vector<std::uint8_t>& record = fresh[i];
            std::int64_t stamp[2];
            std::memcpy(stamp, record.data(), sizeof stamp);
            if (spoil && i == 0 && !record.empty())
                fresh[i].back() ^= 1;
            if (!IsWholeRecord(record.data(), record.size()))
                std::printf("bad %lld\n", static_cast<long long>(stamp[0]));
            oldestStamp = std::min(oldestStamp, stamp[1]);
            if (stamp[0] > newest) {
                newest = stamp[0];
                newestStamp = stamp[1];
            }
        }
        if (count > 0 && newest > lastSequence) {
            const bool followed = newest - lastSequence == static_cast<std::int64_t>(count);
            if (followed && lastNewestStamp > 0 && newestStamp > lastNewestStamp) {
                if (gaps.size() == 16)
                    gaps.erase(gaps.begin());
                gaps.push_back(newestStamp - lastNewestStamp);
            }
            lastNewestStamp = newestStamp;
            if (nap > 0)
                wakeAt = MonotonicNs() + nap;
            else if (!gaps.empty())
                wakeAt = lastNewestStamp + *std::min_element(gaps.begin(), gaps.end()) * 9 / 10;
            nap = 0;
        }
        if (count > 0) {
            std::printf("batch %zu %lld %lld %lld %lld %u\n", count, static_cast<long long>(newest),
                        static_cast<long long>(newestStamp), static_cast<long long>(oldestStamp),
                        static_cast<long long>(now), size);
            std::fflush(stdout);
        }
        lastSequence = newest;
        idleLook = count == 0 ? now : 0;
        std::this_thread::sleep_for(200us);
    }
}

// ---- The road ---------------------------------------------------------------

class Road
{
public:
    // acq-sim with its extra options and data interval (0: no data), and
    // `controllers` tallyvanes, each with a probe.
    // rawInterval above 0: the server's raw update interval instead of the
    // road's 0.1 s. tear: the probes tear the first record of each update.
    Road(int controllers, const std::vector<std::string>& acqOptions, const char* interval, double rawInterval = 0,
         bool tear = false)
    {
        static std::atomic<int> counter{0};
        m_id = std::to_string(::getpid()) + "-" + std::to_string(++counter);
        m_dir = std::filesystem::temp_directory_path() / ("vyk-road-bench-" + m_id);
        std::filesystem::create_directories(m_dir);
        const road_setup::sRoad road = road_setup::SetUpRoad(m_dir, VYK_DISPLAY_STUB);
        port = road.port;
        if (rawInterval > 0)
            road_setup::WithRegistry(road.serverRegistry, [rawInterval] {
                CVYKRegistry(kBrimlodeApplicationName, kBrimlodeProduct, kBrimlodeComponent)
                    .WriteDouble("Raw Update Rate", rawInterval);
            });
        const Environment survey{{"VYK_IPC_NAMESPACE", "bench-survey-" + m_id},
                                 {"VYK_REGISTRY_FILE", road.serverRegistry.string()},
                                 {"VYK_SHARE_SERVICE", "none"},
                                 {"Prefix", ""}};
        std::vector<std::string> arguments{Program(VYK_ACQ_SIM, "acq-sim"), "--init"};
        arguments.insert(arguments.end(), acqOptions.begin(), acqOptions.end());
        arguments.insert(arguments.end(), {"--server-arg", "--headless"});
        arguments.push_back(Program(VYK_BRIMLODE, "brimlode"));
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
                "tallyvane", std::vector<std::string>{Program(VYK_TALLYVANE, "tallyvane"), "--headless"}, remote));
            std::vector<std::string> probe{SelfPath(), "--probe"};
            if (tear)
                probe.push_back("--inject-fault");
            probes.push_back(std::make_unique<StandInProcess>("probe", probe, remote));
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

    // The updates a probe saw from line `from` on, and its sleeps; bad
    // counts the records whose bytes were not whole.
    sReaderSeen Seen(std::size_t probe, int from, int& bad) const
    {
        sReaderSeen seen;
        const std::vector<std::string> lines = probes[probe]->Lines();
        for (std::size_t i = static_cast<std::size_t>(from); i < lines.size(); ++i) {
            std::istringstream words(lines[i]);
            std::string word;
            sBatchSeen batch;
            long long newest = 0, newestStamp = 0, oldestStamp = 0, seenAt = 0;
            long long asleep = 0, awake = 0;
            words >> word;
            if (word == "bad") {
                ++bad;
            } else if (word == "batch" &&
                       words >> batch.records >> newest >> newestStamp >> oldestStamp >> seenAt >> batch.size) {
                batch.newest = newest;
                batch.newestStamp = newestStamp;
                batch.oldestStamp = oldestStamp;
                batch.seenAt = seenAt;
                seen.batches.push_back(batch);
            } else if (word == "slept" && words >> asleep >> awake) {
                seen.sleeps.push_back({asleep, awake});
            }
        }
        return seen;
    }

    // Every SIM_RAW record acq-sim wrote so far (its --raw-log lines).
    std::vector<sWritten> Written() const { return sim_raw::ParseWritten(acq->Lines()); }

    // Stops the relay for `span`, so that acq-sim overwrites what it writes
    // meanwhile (all but the last record) before the relay can read it.
    void StopRelay(std::chrono::nanoseconds span) const
    {
        if (serverPid <= 0)
            return;
        ::kill(serverPid, SIGSTOP);
        std::this_thread::sleep_for(span);
        ::kill(serverPid, SIGCONT);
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

// ---- Loopback TCP, the yardstick ----------------------------------------------------

bool ExactIo(int fd, char* data, std::size_t size, bool writing);

// Round trips of 16 bytes over loopback TCP, in milliseconds.
std::vector<double> LoopbackRoundTrips(int count)
{
    const auto [client, server] = LoopbackPair();
    std::vector<double> trips;
    if (client < 0)
        return trips;
    std::thread echo([fd = server] {
        char message[16];
        while (ExactIo(fd, message, sizeof message, false) && ExactIo(fd, message, sizeof message, true)) {
        }
    });
    char message[16] = {};
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        if (!ExactIo(client, message, sizeof message, true) || !ExactIo(client, message, sizeof message, false))
            break;
        trips.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    ::shutdown(client, SHUT_RDWR);
    echo.join();
    ::close(client);
    ::close(server);
    return trips;
}

// ---- Relay latency ------------------------------------------------------------

// At the relay interval of the demo (0.1 s), acq-sim stamps a 64-byte record
// every 0.2 ms. Every record of one update waited for the interval's turn;
// the newest of them was written at most one write before that turn, so its
// age when the probe saw it is the latency the relay added to the wait the
// interval imposes, as an upper bound; the next update's oldest record was
// written after that turn, which gives the lower bound (added_low). The gap
// between the two (turn_gap) is as fine as acq-sim keeps its write times.
// Beside it, the loopback round trip from the same run.
void BM_RelayLatency(benchmark::State& state)
{
    const int controllers = static_cast<int>(state.range(0));
    const auto span = std::chrono::seconds(state.range(1));
    for (auto _ : state) {
        Road road(controllers, {"--raw-rate", "5000", "--raw-records", "1000"}, "0.1", 0, FaultInjected());
        if (!road.connected) {
            state.SkipWithError("a controller did not connect");
            return;
        }
        // Past the start: the first relayed records carry the start-up time.
        std::this_thread::sleep_for(3s);
        std::vector<int> marks;
        for (auto& probe : road.probes)
            marks.push_back(probe->LineCount());
        const auto cpu = [&road] {
            double probes = 0;
            double road_cpu = CpuSeconds(road.serverPid);
            for (auto& probe : road.probes)
                probes += CpuSeconds(probe->pid);
            for (auto& controller : road.controllersRunning)
                road_cpu += CpuSeconds(controller->pid);
            return std::pair<double, double>(probes, road_cpu);
        };
        const auto cpuBefore = cpu();
        const auto start = Clock::now();
        if (Quick()) {
            // Three updates at each probe, however slow the machine.
            const auto seen = [&] {
                for (std::size_t p = 0; p < road.probes.size(); ++p)
                    if (road.probes[p]->LineCount() < marks[p] + 3)
                        return false;
                return true;
            };
            while (!seen() && Clock::now() - start < 60s)
                std::this_thread::sleep_for(50ms);
        } else {
            std::this_thread::sleep_for(span);
        }
        const auto cpuAfter = cpu();
        const double window = std::chrono::duration<double>(Clock::now() - start).count();
        std::vector<double> added;
        std::vector<double> whole;
        std::vector<double> addedLow;
        std::vector<double> gaps;
        int bad = 0;
        for (std::size_t p = 0; p < road.probes.size(); ++p) {
            const std::vector<sBatchSeen> seen = road.Seen(p, marks[p], bad).batches;
            for (std::size_t i = 0; i < seen.size(); ++i) {
                added.push_back(static_cast<double>(seen[i].seenAt - seen[i].newestStamp) / 1e6);
                whole.push_back(static_cast<double>(seen[i].seenAt - seen[i].oldestStamp) / 1e6);
                if (i + 1 < seen.size()) {
                    gaps.push_back(static_cast<double>(seen[i + 1].oldestStamp - seen[i].newestStamp) / 1e6);
                    addedLow.push_back(
                        std::max(0.0, static_cast<double>(seen[i].seenAt - seen[i + 1].oldestStamp) / 1e6));
                }
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        const std::vector<double> trips = LoopbackRoundTrips(Quick() ? 2000 : 20000);
        if (bad != 0)
            state.SkipWithError("a probe saw a record that was not whole");
        else if (added.empty())
            state.SkipWithError("no update reached a probe in the window");
        state.counters["added_p50_ms"] = Percentile(added, 0.50);
        state.counters["added_p99_ms"] = Percentile(added, 0.99);
        state.counters["added_p999_ms"] = Percentile(added, 0.999);
        state.counters["added_low_p50_ms"] = Percentile(addedLow, 0.50);
        state.counters["added_low_p99_ms"] = Percentile(addedLow, 0.99);
        state.counters["oldest_p99_ms"] = Percentile(whole, 0.99);
        state.counters["turn_gap_p99_ms"] = Percentile(gaps, 0.99);
        state.counters["updates"] = static_cast<double>(added.size());
        state.counters["tcp_rtt_p50_ms"] = Percentile(trips, 0.50);
        state.counters["tcp_rtt_p99_ms"] = Percentile(trips, 0.99);
        // The probes' own CPU, beside brimlode's and the tallyvanes' over the same window.
        const double probes = cpuAfter.first - cpuBefore.first;
        const double relayed = cpuAfter.second - cpuBefore.second;
        state.counters["probes_core_percent"] = 100.0 * probes / window;
        state.counters["road_core_percent"] = 100.0 * relayed / window;
        state.counters["probes_cpu_share"] = probes + relayed > 0 ? probes / (probes + relayed) : 0.0;
    }
}
BENCHMARK(BM_RelayLatency)
    ->Args({1, 60})
    ->Args({8, 20})
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// ---- Capacity ---------------------------------------------------------------------

// The load of --quick: small enough for a sanitized road on a busy machine.
constexpr sim_raw::sCapacityLoad kQuickLoad{1u << 20, 2.0};

// acq-sim restamps (--raw-touch) one SIM_RAW record of the load's size at
// its rate, half the relay's raw updates, so every record has an update of
// its own and acq-sim's own cost stays out (BM_StandInWrite gives it apart).
// The step counts the records acq-sim wrote (--raw-log) inside a window of
// 6 s (--quick: 12 records) against what each probe saw while it looked
// (sim_raw::TallyWindow); the window opens once the road is past its set-up
// (sim_raw::AwaitSetUp), and the step ends once every probe has seen a record
// written after it, so no record of the window is still on its way.
// --quick: the first probe oversleeps 3.5 records' time after its first
// update a record into the window, which the count must set apart (records
// written and overwritten meanwhile). --inject-fault: the relay is stopped
// for 3.5 records' time in the middle of the window, so it drops what
// acq-sim writes meanwhile but the last record, which the count must blame
// on the road.
sim_raw::sCapacityStep RunCapacityStep(int controllers, const sim_raw::sCapacityLoad& load)
{
    sim_raw::sCapacityStep step;
    Road road(controllers,
              {"--raw-size", std::to_string(load.size), "--raw-records", "1", "--raw-rate", std::to_string(load.rate),
               "--raw-touch", "--raw-log"},
              "0.1", load.UpdateInterval());
    if (!road.connected) {
        step.missing = 1;
        return step;
    }
    const sim_raw::SeenSoFar seen = [&road](std::size_t p) {
        int bad = 0;
        return road.Seen(p, 0, bad).batches;
    };
    // The window opens one record's time after the road's set-up.
    sim_raw::AwaitSetUp(road.probes.size(), load.LateMs(), seen);
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / load.rate));
    std::this_thread::sleep_for(period);
    const auto start = Clock::now();
    const auto end = start + (Quick() ? 12 * period : std::chrono::duration_cast<Clock::duration>(6s));
    if (Quick()) {
        std::this_thread::sleep_until(start + period);
        road.probes.front()->Send("nap " + std::to_string(std::chrono::nanoseconds(period * 7 / 2).count()));
    }
    if (FaultInjected()) {
        std::this_thread::sleep_until(Quick() ? start + period * 13 / 2 : start + (end - start) / 2);
        road.StopRelay(period * 7 / 2);
    }
    std::this_thread::sleep_until(end);
    const sim_raw::sWindow window{std::chrono::nanoseconds(start.time_since_epoch()).count(),
                                  std::chrono::nanoseconds(end.time_since_epoch()).count(), load.LateMs(),
                                  load.UpdateInterval() * 1000};
    const std::vector<sWritten> written =
        sim_raw::AwaitWindowEnd(window, road.probes.size(), [&road] { return road.Written(); }, seen);
    const double seconds = std::chrono::duration<double>(end - start).count();
    double bytes = 0;
    for (std::size_t p = 0; p < road.probes.size(); ++p)
        sim_raw::TallyWindow(step, written, window, road.Seen(p, 0, step.bad), bytes);
    step.delivered = bytes / seconds / controllers / (1 << 20);
    if (bytes == 0) {
        // Nothing arrived: the first controller's and probe's last lines say why.
        for (const StandInProcess* program : {road.controllersRunning.front().get(), road.probes.front().get()}) {
            const std::vector<std::string> lines = program->Lines();
            for (std::size_t i = lines.size() > 12 ? lines.size() - 12 : 0; i < lines.size(); ++i)
                std::fprintf(stderr, "    | %s\n", lines[i].c_str());
        }
    }
    return step;
}

// The offered load rises (sim_raw::CapacityLoads) until less than half of it
// reaches the probes. capacity: the most that arrived whole; clean: the
// highest load at which no record was lost, torn or late by more than one
// update interval past the interval's own wait (up to the first step that
// failed). Beside them, the bare yardsticks (sim_raw::LoopbackYardsticks) of
// messages of the size at capacity to as many readers.
// --quick: one step of kQuickLoad, which fails when a record written inside
// the window never reached a probe that looked, or was not whole.
void BM_RoadCapacity(benchmark::State& state)
{
    const int controllers = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.SetIterationTime(1);
        if (Quick()) {
            const sim_raw::sCapacityStep step = RunCapacityStep(controllers, kQuickLoad);
            sim_raw::PrintStep(kQuickLoad, step);
            if (step.bad != 0)
                state.SkipWithError("a record was not whole");
            else if (step.missing != 0)
                state.SkipWithError("a record written inside the window never reached a probe");
            state.counters["delivered_MiB_per_s"] = step.delivered;
            state.counters["missing"] = step.missing;
            state.counters["late"] = step.late;
            state.counters["asleep"] = step.asleep;
            state.counters["crowded"] = step.crowded;
            state.counters["written_before"] = step.writtenBefore;
            continue;
        }
        const sim_raw::sCapacityRamp ramp = sim_raw::RampCapacity(
            [controllers](const sim_raw::sCapacityLoad& load) { return RunCapacityStep(controllers, load); });
        const sim_raw::sYardsticks bare = ramp.capacitySize == 0
                                              ? sim_raw::sYardsticks{}
                                              : sim_raw::LoopbackYardsticks(controllers, ramp.capacitySize);
        sim_raw::ReportCapacity(state, ramp, bare, controllers);
    }
}
BENCHMARK(BM_RoadCapacity)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The stand-in's own cost, apart: one full write of a record of the size
// into a SIM_RAW ring of one record, as acq-sim makes it without --raw-touch.
void BM_StandInWrite(benchmark::State& state)
{
    const auto size = static_cast<std::uint32_t>(state.range(0));
    ::setenv("VYK_IPC_NAMESPACE", ("bench-standin-" + std::to_string(::getpid())).c_str(), 1);
    CNamedIpcBuffer raw("SIM_RAW", 1);
    raw.Lock();
    raw.Buffer().AddRingBlock(11, size, size);
    raw.Unlock();
    std::int64_t sequence = 0;
    for (auto _ : state) {
        ++sequence;
        std::vector<std::uint8_t> sample(size, static_cast<std::uint8_t>(sequence));
        std::memcpy(sample.data(), &sequence, sizeof sequence);
        raw.Lock();
        raw.Buffer().AddRingRecord(0, sample.data(), size);
        raw.Unlock();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_StandInWrite)->Arg(1 << 20)->Arg(64 << 20)->MinTime(2)->UseRealTime()->Unit(benchmark::kMillisecond);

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

// ---- Loopback TCP, the pieces -------------------------------------------------------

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

} // namespace road_bench

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--probe") == 0)
        return road_bench::RunProbe(argc > 2 && std::strcmp(argv[2], "--inject-fault") == 0);
    ::signal(SIGPIPE, SIG_IGN);
    return bench_figures::RunBenchmarks(argc, argv, "link_road_bench");
}
