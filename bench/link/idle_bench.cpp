// The relay at rest and the child hand-shake.
//   BM_IdleAtRest: acq-sim starts brimlode (no data written, and frozen, so
//   it adds no grid update rectangle either), one tallyvane
//   connects; over VYK_IDLE_SECONDS (default 60) each program's CPU (user +
//   system from /proc/<pid>/stat, in 10 ms ticks, and the threads' run
//   times from /proc/<pid>/task/*/schedstat, in nanoseconds) and wake-ups (voluntary context switches of
//   every thread, /proc/<pid>/task/*/status) per second. Beside them an idle
//   peer: a process blocked in one poll, which costs nothing. At the road's
//   update interval (0.1 s) and at the programs' default (1 s): the server
//   sends every group once per interval, changed or not. The relay's CPU per
//   message comes twice: by three messages an interval, and by the messages
//   Tallyvane logged as received meanwhile.
//   BM_Handshake: the parent's NotifyNewSettings with a real child process
//   (this program, --handshake-child) answering through the named events,
//   p50/p99/p99.9 in microseconds, beside a one-byte pipe round trip with a
//   real child (--pipe-child) in the same run; then the parent's CPU per
//   trip at rest (the child asleep before each), for both.
// VYK_IDLE_BIN_DIR names another folder holding acq-sim, brimlode, tallyvane
// and display-stub (programs of another build, side by side).
#include "ipc/child_process.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"
#include "tools/road_setup.h"
#include "tools/tests/stand_in_process.h"

#include "bench/bench_figures.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

using bench_figures::Percentile;

namespace idle_bench {

using namespace std::chrono_literals;
using e2e::Clock;
using e2e::Environment;
using e2e::StandInProcess;

std::string SelfPath()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

std::string Program(const char* built, const char* name)
{
    const char* folder = std::getenv("VYK_IDLE_BIN_DIR");
    if (folder == nullptr || *folder == '\0')
        return built;
    return (std::filesystem::path(folder) / name).string();
}

int IdleSeconds()
{
    const char* text = std::getenv("VYK_IDLE_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 60;
}

// ---- /proc samples ---------------------------------------------------------------

std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// User + system clock ticks of a stat line; -1 when unreadable.
long long CpuTicksOf(const std::string& stat)
{
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long long ticks = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14 || i == 15)
            ticks += std::atoll(field.c_str());
        if (i == 15)
            return ticks;
    }
    return -1;
}

long long StatusValue(const std::string& status, const std::string& key)
{
    const std::size_t at = status.find(key + ":");
    return at == std::string::npos ? 0 : std::atoll(status.c_str() + at + key.size() + 1);
}

struct sSample
{
    // From the process's stat line, in clock ticks (10 ms): coarse.
    double cpuSeconds = 0;
    // Run time of the threads alive at the sample, in nanoseconds: fine.
    std::map<int, long long> runNanoseconds;
    // Per thread id: voluntary context switches, and the thread's name.
    std::map<int, long long> switches;
    std::map<int, std::string> names;
};

sSample Sample(pid_t pid)
{
    sSample sample;
    sample.cpuSeconds = static_cast<double>(CpuTicksOf(ReadWhole("/proc/" + std::to_string(pid) + "/stat"))) /
                        static_cast<double>(::sysconf(_SC_CLK_TCK));
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* folder = ::opendir(tasks.c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            const int tid = std::atoi(entry->d_name);
            if (tid <= 0)
                continue;
            const std::string status = ReadWhole(tasks + "/" + entry->d_name + "/status");
            sample.switches[tid] = StatusValue(status, "voluntary_ctxt_switches");
            sample.runNanoseconds[tid] = std::atoll(ReadWhole(tasks + "/" + entry->d_name + "/schedstat").c_str());
            std::string name = ReadWhole(tasks + "/" + entry->d_name + "/comm");
            if (!name.empty() && name.back() == '\n')
                name.pop_back();
            sample.names[tid] = name;
        }
        ::closedir(folder);
    }
    return sample;
}

struct sRest
{
    double corePercent = 0;
    // The same from the threads' run times; a thread that ended meanwhile
    // is not counted, none does at rest.
    double corePercentFine = 0;
    double wakeupsPerSecond = 0;
    std::string perThread;
};

// Threads that ended meanwhile count what they did until their last sample.
sRest Compare(const sSample& before, const sSample& after, double seconds)
{
    sRest rest;
    rest.corePercent = 100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds;
    long long ran = 0;
    for (const auto& [tid, nanoseconds] : after.runNanoseconds) {
        const auto it = before.runNanoseconds.find(tid);
        ran += nanoseconds - (it != before.runNanoseconds.end() ? it->second : 0);
    }
    rest.corePercentFine = 100.0 * static_cast<double>(ran) / 1e9 / seconds;
    long long wakeups = 0;
    std::ostringstream threads;
    for (const auto& [tid, count] : after.switches) {
        const auto it = before.switches.find(tid);
        const long long delta = count - (it != before.switches.end() ? it->second : 0);
        wakeups += delta;
        threads << " " << tid << ":" << after.names.at(tid) << "=" << static_cast<double>(delta) / seconds;
    }
    rest.wakeupsPerSecond = static_cast<double>(wakeups) / seconds;
    rest.perThread = threads.str();
    return rest;
}

// ---- The road at rest -------------------------------------------------------------

class RestingRoad
{
public:
    // rate: the server's update interval of every group in seconds (the
    // road's own is 0.1). windows: both programs with their main windows on
    // the offscreen platform instead of headless. children: Tallyvane starts
    // its navigation display and proxy; without, its display folder is empty,
    // so it starts none and notifies nobody.
    explicit RestingRoad(double rate, bool windows = false, bool children = true)
    {
        static int roads = 0;
        m_id = std::to_string(::getpid()) + "-" + std::to_string(++roads);
        m_dir = std::filesystem::temp_directory_path() / ("vyk-idle-bench-" + m_id);
        std::filesystem::create_directories(m_dir);
        const std::string stub = Program(VYK_DISPLAY_STUB, "display-stub");
        const road_setup::sRoad road = road_setup::SetUpRoad(m_dir, stub);
        road_setup::WithRegistry(road.serverRegistry, [rate] {
            CVYKRegistry registry(kBrimlodeApplicationName, kBrimlodeProduct, kBrimlodeComponent);
            for (const char* name : {"General Update Rate", "Raw Update Rate", "Result Update Rate"})
                registry.WriteDouble(name, rate);
        });
        Environment survey{{"VYK_IPC_NAMESPACE", "idle-survey-" + m_id},
                           {"VYK_REGISTRY_FILE", road.serverRegistry.string()},
                           {"VYK_SHARE_SERVICE", "none"},
                           {"Prefix", ""}};
        std::vector<std::string> acqArguments{Program(VYK_ACQ_SIM, "acq-sim"), "--init"};
        if (!windows)
            acqArguments.insert(acqArguments.end(), {"--server-arg", "--headless"});
        else
            survey["QT_QPA_PLATFORM"] = "offscreen";
        acqArguments.insert(acqArguments.end(), {Program(VYK_BRIMLODE, "brimlode"), "0"});
        acq = std::make_unique<StandInProcess>("acq-sim", acqArguments, survey);
        const int ready = acq->WaitFor("ready ");
        if (ready >= 0) {
            const std::string line = acq->Lines()[ready];
            serverPid = std::atoi(line.substr(line.rfind(' ') + 1).c_str());
        }
        started = acq->WaitFor("ack init") >= 0 && serverPid > 0;
        Environment remote{{"VYK_IPC_NAMESPACE", "idle-remote-" + m_id},
                           {"VYK_REGISTRY_FILE", road.controllerRegistry.string()},
                           {"VYK_SHARE_SERVICE", "none"},
                           {"VYK_DISPLAY_DIR", DisplayFolder(road, children)},
                           {"VYK_DISPLAY_STUB_LOG", "/dev/null"},
                           {"Prefix", ""}};
        std::vector<std::string> controllerArguments{Program(VYK_TALLYVANE, "tallyvane")};
        if (!windows)
            controllerArguments.push_back("--headless");
        else
            remote["QT_QPA_PLATFORM"] = "offscreen";
        controller = std::make_unique<StandInProcess>("tallyvane", controllerArguments, remote);
        started = controller->WaitFor("[I] Connected to ", 20s) >= 0 && started;
        // Nothing new from the stand-in from now on: its demo adds a grid
        // update rectangle every second until frozen.
        acq->Send("freeze");
        started = acq->WaitFor("ack freeze 1") >= 0 && started;
    }

    ~RestingRoad()
    {
        controller->Send("quit");
        controller->Wait(12s);
        acq->Send("exit");
        acq->WaitFor("exited", 20s);
        acq->CloseInput();
        acq->Wait(10s);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    bool started = false;
    pid_t serverPid = -1;
    std::unique_ptr<StandInProcess> acq;
    std::unique_ptr<StandInProcess> controller;

private:
    std::string DisplayFolder(const road_setup::sRoad& road, bool children) const
    {
        if (children)
            return road.displays.string();
        const std::filesystem::path empty = m_dir / "no-displays";
        std::filesystem::create_directories(empty);
        return empty.string();
    }

    std::string m_id;
    std::filesystem::path m_dir;
};

constexpr double kGroupsPerInterval = 3;

// Messages Tallyvane logged as received ("[I] Received '<name>' <size>", one a
// message) among its lines from..to.
int ReceivedMessages(const std::vector<std::string>& lines, std::size_t from, std::size_t to)
{
    int count = 0;
    for (std::size_t i = from; i < to && i < lines.size(); ++i)
        if (lines[i].find("[I] Received '") != std::string::npos)
            ++count;
    return count;
}

// The child processes of a process (Tallyvane's display programs), started
// by any of its threads.
std::vector<pid_t> ChildrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* folder = ::opendir(tasks.c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            if (std::atoi(entry->d_name) <= 0)
                continue;
            std::istringstream list(ReadWhole(tasks + "/" + entry->d_name + "/children"));
            for (pid_t child = 0; list >> child;)
                children.push_back(child);
        }
        ::closedir(folder);
    }
    return children;
}

void BM_IdleAtRest(benchmark::State& state)
{
    for (auto _ : state) {
        const double rate = static_cast<double>(state.range(0)) / 1000.0;
        RestingRoad road(rate, state.range(1) != 0, state.range(2) != 0);
        // The peer: a process that sleeps in one poll, as a program at rest could.
        StandInProcess peer("peer", {SelfPath(), "--rest-peer"}, {});
        if (!road.started) {
            state.SkipWithError("the road did not start");
            return;
        }
        // Past the start-up: settings, first messages, display programs.
        std::this_thread::sleep_for(3s);
        std::map<std::string, pid_t> programs{{"brimlode", road.serverPid},
                                              {"tallyvane", road.controller->pid},
                                              {"acq_sim", road.acq->pid},
                                              {"peer", peer.pid}};
        const std::vector<pid_t> displays = ChildrenOf(road.controller->pid);
        for (std::size_t i = 0; i < displays.size(); ++i)
            programs["display_" + std::to_string(i)] = displays[i];
        std::map<std::string, sSample> before;
        for (const auto& [name, pid] : programs)
            before[name] = Sample(pid);
        const auto firstLine = static_cast<std::size_t>(road.controller->LineCount());
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(IdleSeconds()));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const auto lastLine = static_cast<std::size_t>(road.controller->LineCount());
        state.SetIterationTime(seconds);
        std::map<std::string, double> fine;
        for (const auto& [name, pid] : programs) {
            const sRest rest = Compare(before[name], Sample(pid), seconds);
            fine[name] = rest.corePercentFine;
            state.counters[name + "_core_percent"] = rest.corePercent;
            state.counters[name + "_core_percent_ns"] = rest.corePercentFine;
            state.counters[name + "_wakeups_per_s"] = rest.wakeupsPerSecond;
            std::fprintf(stderr, "%s wake-ups per second by thread:%s\n", name.c_str(), rest.perThread.c_str());
        }
        // The relay's CPU per message: the server sends its three groups
        // (general, raw, result) once per interval; the server, Tallyvane and
        // one display program (the mean of its children) handle each.
        double displayPercent = 0;
        for (std::size_t i = 0; i < displays.size(); ++i)
            displayPercent += fine["display_" + std::to_string(i)] / static_cast<double>(displays.size());
        const double messagesPerSecond = kGroupsPerInterval / rate;
        const double relayPercent = fine["brimlode"] + fine["tallyvane"] + displayPercent;
        state.counters["relay_cpu_us_per_message"] = relayPercent / 100.0 * 1e6 / messagesPerSecond;
        // The same by the messages Tallyvane received meanwhile: the road may
        // send more (Alive) or fewer than three per interval.
        const int received = ReceivedMessages(road.controller->Lines(), firstLine, lastLine);
        state.counters["controller_messages_per_s"] = received / seconds;
        state.counters["relay_cpu_us_per_received_message"] =
            received > 0 ? relayPercent / 100.0 * 1e6 * seconds / received : -1;
        peer.CloseInput();
        peer.Wait(5s);
    }
}
// The update interval in milliseconds: the road's 100, the programs' default
// 1000; then headless (0) or both programs with their windows offscreen (1);
// then Tallyvane with its two children (1) or none (0). Each data message
// makes Tallyvane tell every child (five hand-shakes a child per interval),
// so without children the figure is the link's own cost at rest.
BENCHMARK(BM_IdleAtRest)
    ->Args({100, 0, 1})
    ->Args({100, 1, 1})
    ->Args({1000, 0, 1})
    ->Args({1000, 1, 1})
    ->Args({1000, 0, 0})
    ->Args({100, 0, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// ---- The hand-shake ------------------------------------------------------------------

constexpr int kTrips = 20000;

void PutFigures(benchmark::State& state, const std::string& prefix, const std::vector<double>& micros)
{
    state.counters[prefix + "p50_us"] = Percentile(micros, 0.50);
    state.counters[prefix + "p99_us"] = Percentile(micros, 0.99);
    state.counters[prefix + "p999_us"] = Percentile(micros, 0.999);
    const auto slow = std::count_if(micros.begin(), micros.end(), [](double us) { return us > 500.0; });
    state.counters[prefix + "over_500us_percent"] =
        100.0 * static_cast<double>(slow) / static_cast<double>(micros.size());
}

// CPU seconds (user + system) this process has used.
double ProcessCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Trips at rest: the other side has gone to sleep before each one, as
// between the data messages of an idle road.
constexpr int kRestTrips = 1000;
constexpr auto kRestGap = std::chrono::milliseconds(10);

// This process's CPU per trip, in microseconds, over trips spaced by kRestGap;
// negative when a trip fails.
template <typename Trip> double RestCpuPerTrip(Trip trip)
{
    // --quick: a few trips, enough to see them answered.
    const int trips = bench_figures::Quick() ? 10 : kRestTrips;
    const double before = ProcessCpuSeconds();
    for (int i = 0; i < trips; ++i) {
        std::this_thread::sleep_for(kRestGap);
        if (!trip(i))
            return -1;
    }
    return 1e6 * (ProcessCpuSeconds() - before) / trips;
}

// One-byte round trips with a child that echoes its standard input; then the
// CPU per trip at rest into restCpuUs.
std::vector<double> PipeTrips(double& restCpuUs)
{
    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
        return {};
    vyk::kernel::ProcessStartup startup;
    startup.arguments = {SelfPath(), "--pipe-child"};
    startup.program = SelfPath();
    startup.environment = vyk::kernel::CurrentEnvironment();
    startup.standardInput = toChild[0];
    startup.standardOutput = fromChild[1];
    vyk::kernel::ProcessInformation child;
    const bool started = vyk::kernel::CreateChildProcess(startup, child) != 0;
    ::close(toChild[0]);
    ::close(fromChild[1]);
    const auto trip = [&](int i) {
        char byte = static_cast<char>(i);
        char back = 0;
        const bool echoed = ::write(toChild[1], &byte, 1) == 1 && ::read(fromChild[0], &back, 1) == 1;
        // --inject-fault: the first byte that came back spoiled.
        if (bench_figures::FaultInjected() && i == 0)
            back = static_cast<char>(back ^ 1);
        return echoed && back == byte;
    };
    std::vector<double> micros;
    for (int i = 0; started && i < kTrips; ++i) {
        const auto start = Clock::now();
        if (!trip(i))
            break;
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    restCpuUs = started ? RestCpuPerTrip(trip) : -1;
    ::close(toChild[1]);
    if (started) {
        vyk::kernel::WaitForSingleObject(child.process, 10000);
        vyk::kernel::CloseHandle(child.process);
    }
    ::close(fromChild[0]);
    return micros;
}

void BM_Handshake(benchmark::State& state)
{
    const std::string space = "idle-handshake-" + std::to_string(::getpid());
    ::setenv("VYK_IPC_NAMESPACE", space.c_str(), 1);
    for (auto _ : state) {
        std::vector<double> micros;
        double restCpuUs = 0;
        {
            CChildProcess parent(std::vector<CString>{CString(SelfPath().c_str()), CString("--handshake-child")},
                                 vyk::kernel::GetCurrentProcessId(), 1, 0, vyk::kernel::NORMAL_PRIORITY_CLASS, 0,
                                 nullptr);
            CNamedIpcBuffer* settings = parent.GetSettingsBuffer();
            if (!parent.IsStarted() || settings == nullptr || !settings->Lock()) {
                state.SkipWithError("the child did not start");
                return;
            }
            Vyk::MultiIPCBuffer& multi = settings->Buffer();
            multi.SetRecordCount(multi.AddBlock(1, sizeof(sChildCommand), sizeof(sChildCommand)), 1);
            settings->Unlock();
            parent.WriteCommand(CMD_HEARTBEAT);
            // The first trip waits for the child to open its events.
            if (!parent.NotifyNewSettings(10000)) {
                state.SkipWithError("the child did not answer");
                return;
            }
            for (int i = 0; i < kTrips; ++i) {
                const auto start = Clock::now();
                if (!parent.NotifyNewSettings(5000)) {
                    state.SkipWithError("a hand-shake timed out");
                    return;
                }
                micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            }
            // As the controller tells a display at rest: command, then hand-shake.
            restCpuUs = RestCpuPerTrip([&](int) {
                parent.WriteCommand(CMD_HEARTBEAT);
                return parent.NotifyNewSettings(5000);
            });
            if (restCpuUs < 0) {
                state.SkipWithError("a hand-shake at rest timed out");
                return;
            }
            parent.WriteCommand(CMD_EXIT);
            parent.NotifyNewSettings(5000);
            vyk::kernel::WaitForSingleObject(parent.GetProcessHandle(), 10000);
        }
        double pipeRestCpuUs = 0;
        const std::vector<double> pipe = PipeTrips(pipeRestCpuUs);
        if (pipe.size() != static_cast<std::size_t>(kTrips) || pipeRestCpuUs < 0) {
            state.SkipWithError("the pipe child did not echo");
            return;
        }
        PutFigures(state, "", micros);
        PutFigures(state, "pipe_", pipe);
        state.counters["p99_to_pipe_p99"] = Percentile(micros, 0.99) / std::max(Percentile(pipe, 0.99), 1e-9);
        // What one notification of a sleeping child costs the parent.
        state.counters["rest_cpu_us_per_trip"] = restCpuUs;
        state.counters["pipe_rest_cpu_us_per_trip"] = pipeRestCpuUs;
    }
    ::unsetenv("VYK_IPC_NAMESPACE");
}
BENCHMARK(BM_Handshake)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- The children ---------------------------------------------------------------------

// The child side of the hand-shake: acknowledges every command until CMD_EXIT.
int RunHandshakeChild()
{
    const char* prefix = std::getenv("Prefix");
    if (prefix == nullptr)
        return 2;
    CChildProcess child{CString(prefix)};
    for (;;) {
        DWORD result = WAIT_FAILED;
        child.WaitEvent(EVT_NEW_SETTINGS, 30000, &result);
        if (result != WAIT_OBJECT_0)
            return 1;
        const eChildCommands command = child.ReadCommand();
        child.ResetEvent(EVT_NEW_SETTINGS);
        child.SignalEvent(EVT_SETTINGS_READ);
        if (command == CMD_EXIT)
            return 0;
    }
}

int RunPipeChild()
{
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) == 1)
        if (::write(STDOUT_FILENO, &byte, 1) != 1)
            return 1;
    return 0;
}

// Sleeps in one poll until standard input closes.
int RunRestPeer()
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (::poll(&input, 1, -1) < 0 && errno == EINTR) {
    }
    return 0;
}

} // namespace idle_bench

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--handshake-child") == 0)
        return idle_bench::RunHandshakeChild();
    if (argc > 1 && std::strcmp(argv[1], "--pipe-child") == 0)
        return idle_bench::RunPipeChild();
    if (argc > 1 && std::strcmp(argv[1], "--rest-peer") == 0)
        return idle_bench::RunRestPeer();
    // A program that ended first must not end this one through its pipe.
    ::signal(SIGPIPE, SIG_IGN);
    return bench_figures::RunBenchmarks(argc, argv, "link_idle_bench");
}
