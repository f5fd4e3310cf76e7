// The relay server as a program: started by the acquisition-program stand-in
// (or alone), driven through its standard input, served to a test controller
// over loopback.
#include "link/tests/loopback_peer.h"
#include "platform/kernel/tests/kernel_test_support.h"

#include "link/message_header.h"
#include "settings/vyk_registry.h"
#include "server/server_settings.h"
#include "server/tests/server_test_support.h"
#include "tools/road_setup.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ProgramClock = std::chrono::steady_clock;

// A program on pipes, with every line it is sent checked.
class StandInProgram : public wire_test::PipedProgram
{
public:
    using PipedProgram::PipedProgram;

    void Send(const std::string& line) { EXPECT_TRUE(PipedProgram::Send(line)) << line; }
};

class RelayProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(++counter);
        folder = std::filesystem::temp_directory_path() / ("vyk-brimlode-program-" + tag);
        std::filesystem::create_directories(folder);
        ::setenv("VYK_IPC_NAMESPACE", ("bp" + tag).c_str(), 1);
        ::setenv("VYK_REGISTRY_FILE", (folder / "registry.sqlite3").c_str(), 1);
        ::setenv("VYK_SHARE_SERVICE", "none", 1);
        port = wire_test::FreePortPair();
        ASSERT_NE(port, 0);
        CVYKRegistry registry(kBrimlodeApplicationName, kBrimlodeProduct, kBrimlodeComponent);
        registry.WriteInt("Command Port Number", port);
        registry.WriteInt("Show Debug Messages", 1);
    }

    void TearDown() override
    {
        // The programs are gone by now; a server ended by a signal leaves its
        // shared objects behind.
        vyk::kernel::testing::RemoveObjectsInNamespace();
        ::unsetenv("VYK_IPC_NAMESPACE");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The stand-in with the server as its child; the server's pid.
    // headless false: the server opens its window when the environment names a display.
    std::unique_ptr<StandInProgram> StartStandIn(const char* interval = "0.2", bool headless = true)
    {
        std::vector<std::string> arguments{VYK_ACQ_SIM, "--server-arg", "--headless", VYK_BRIMLODE, interval};
        if (!headless)
            arguments = {VYK_ACQ_SIM, VYK_BRIMLODE, interval};
        auto standIn = std::make_unique<StandInProgram>(arguments);
        const std::string ready = standIn->WaitFor("ready ");
        EXPECT_FALSE(ready.empty());
        serverPid = static_cast<pid_t>(std::atoi(ready.substr(ready.rfind(' ') + 1).c_str()));
        return standIn;
    }

    int Connect() { return wire_test::ConnectLoopback(port, nullptr, 10); }

    // The first connection once the listener is there (bounded); -1 when none.
    int ConnectWhenListening(int offset = 0)
    {
        const auto end = ProgramClock::now() + std::chrono::seconds(60);
        int fd = -1;
        while (fd < 0 && ProgramClock::now() < end) {
            fd = wire_test::ConnectLoopback(port + offset, nullptr, 30);
            if (fd < 0)
                ::usleep(20000);
        }
        return fd;
    }

    // Reads the programs' lines until one holds text (one read before
    // counts); false when the time is up or the output ends.
    static bool WaitForLine(StandInProgram& program, const std::string& text,
                            std::chrono::seconds limit = std::chrono::seconds(60))
    {
        const auto end = ProgramClock::now() + limit;
        std::size_t seen = 0;
        for (;;) {
            for (; seen < program.lines.size(); ++seen)
                if (program.lines[seen].find(text) != std::string::npos)
                    return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - ProgramClock::now());
            if (left.count() <= 0 || (program.WaitFor("", left).empty() && seen == program.lines.size()))
                return false;
        }
    }

    // The lines read so far that hold text.
    static int CountLines(const StandInProgram& program, const std::string& text)
    {
        return static_cast<int>(std::count_if(program.lines.begin(), program.lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }

    // Reads messages until one of the type arrives; false on time-out.
    bool ReadUntil(int fd, std::int32_t type, std::vector<std::int32_t>* seen = nullptr)
    {
        MessageHeader header{};
        std::vector<std::uint8_t> payload;
        const auto end = ProgramClock::now() + std::chrono::seconds(60);
        while (ProgramClock::now() < end && wire_test::ReadMessage(fd, header, payload)) {
            if (seen != nullptr)
                seen->push_back(header.type);
            if (header.type == type)
                return true;
        }
        return false;
    }

    std::filesystem::path folder;
    int port = 0;
    pid_t serverPid = -1;
};

TEST_F(RelayProgramTest, ExitCommandEndsTheServerWithCodeZero)
{
    auto standIn = StartStandIn();
    standIn->Send("init");
    ASSERT_EQ(standIn->WaitFor("ack init"), "ack init 1");
    standIn->Send("exit");
    EXPECT_EQ(standIn->WaitFor("ack exit"), "ack exit 1");
    standIn->Send("wait-exit 60000");
    EXPECT_EQ(standIn->WaitFor("exited", std::chrono::seconds(90)), "exited 0");
}

TEST_F(RelayProgramTest, TerminationSignalEndsTheServerWithCodeZero)
{
    auto standIn = StartStandIn();
    standIn->Send("init");
    ASSERT_EQ(standIn->WaitFor("ack init"), "ack init 1");
    ASSERT_GT(serverPid, 0);
    ::kill(serverPid, SIGTERM);
    standIn->Send("wait-exit 60000");
    EXPECT_EQ(standIn->WaitFor("exited", std::chrono::seconds(90)), "exited 0");
}

TEST_F(RelayProgramTest, ControllerGetsDataAndTheRecordingCommands)
{
    auto standIn = StartStandIn();
    EXPECT_EQ(Connect(), -1); // nothing listens before CMD_INIT
    standIn->Send("init");
    ASSERT_EQ(standIn->WaitFor("ack init"), "ack init 1");
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        fd = Connect();
        if (fd < 0)
            ::usleep(20000);
    }
    ASSERT_GE(fd, 0);
    std::vector<std::int32_t> seen;
    EXPECT_TRUE(ReadUntil(fd, cmdAlive, &seen));
    EXPECT_TRUE(ReadUntil(fd, cmdGeneralData, &seen));
    EXPECT_TRUE(ReadUntil(fd, cmdResultData, &seen));

    standIn->Send("pause");
    ASSERT_EQ(standIn->WaitFor("ack pause"), "ack pause 1");
    EXPECT_TRUE(ReadUntil(fd, cmdPauseRecording));
    standIn->Send("record");
    ASSERT_EQ(standIn->WaitFor("ack record"), "ack record 1");
    EXPECT_TRUE(ReadUntil(fd, cmdStartRecording));
    ::close(fd);

    standIn->Send("exit");
    standIn->Send("wait-exit 60000");
    EXPECT_EQ(standIn->WaitFor("exited", std::chrono::seconds(90)), "exited 0");
}

TEST_F(RelayProgramTest, WithoutPrefixNothingIsServedAndTheSignalClosesIt)
{
    ::unsetenv("Prefix");
    StandInProgram server({VYK_BRIMLODE, "--headless"});
    bool logged = false;
    const auto end = ProgramClock::now() + std::chrono::seconds(60);
    while (!logged && ProgramClock::now() < end) {
        const std::string next = server.WaitFor("", std::chrono::seconds(1));
        logged = next.find("[E] The environment variable \"Prefix\" is not set: no parent program, nothing is served") !=
                 std::string::npos;
    }
    EXPECT_TRUE(logged);
    EXPECT_EQ(Connect(), -1);
    ::kill(server.pid, SIGTERM);
    const int status = server.Wait(std::chrono::seconds(60));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}


// CPU seconds (user and system) the process has used; -1 when it is gone.
double RelayCpuSeconds(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // After the name: state is field 3, utime 14 and stime 15.
    for (int i = 3; i < 14 && fields >> field; ++i) {
    }
    unsigned long long user = 0, system = 0;
    fields >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// One request of the controller on its request link.
bool SendRelayRequest(int fd, std::int32_t type, const std::string& payload = {})
{
    std::vector<std::uint8_t> bytes;
    MessageHeader header;
    header.type = type;
    header.length = static_cast<std::int32_t>(payload.size());
    AppendMessageHeader(bytes, header);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// A survey line of an archive version no reader takes, in the session the
// relay decodes to rewrite its paths (UNC Paths on): one line says it, the
// same bytes are not decoded again at the next commands, and the server
// serves on. It used to end the server.
TEST_F(RelayProgramTest, DamagedSessionIsSaidOnceAndTheServerServesOn)
{
    CVYKRegistry(kBrimlodeApplicationName, kBrimlodeProduct, kBrimlodeComponent).WriteInt("UNC Paths", 1);
    auto standIn = StartStandIn();
    standIn->Send("bad-session");
    ASSERT_EQ(standIn->WaitFor("ack bad-session"), "ack bad-session 1");
    standIn->Send("init");
    ASSERT_EQ(standIn->WaitFor("ack init"), "ack init 1");
    const std::string damage = "[E] Failed while reading Session settings from IPC buffer (";
    EXPECT_TRUE(WaitForLine(*standIn, damage)) << ::testing::PrintToString(standIn->lines);
    for (const std::string command : {"settings", "split"}) {
        standIn->Send(command);
        ASSERT_EQ(standIn->WaitFor("ack " + command), "ack " + command + " 1");
    }
    const int fd = ConnectWhenListening();
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(ReadUntil(fd, cmdSessionSettings));
    EXPECT_TRUE(ReadUntil(fd, cmdGeneralData));
    ::close(fd);
    EXPECT_EQ(CountLines(*standIn, damage), 1) << ::testing::PrintToString(standIn->lines);

    standIn->Send("exit");
    standIn->Send("wait-exit 60000");
    EXPECT_EQ(standIn->WaitFor("exited", std::chrono::seconds(90)), "exited 0");
    EXPECT_EQ(CountLines(*standIn, "server ended"), 0);
}

// Every value the start-up load reads at -1 (the command port and the two
// counts usable): each value it cannot use is
// refused with one line and its default used; a request link carries more
// than one request, a version text is taken, and over ten seconds the accept
// loop rests (its CPU time and its lines stay small). With time-outs of -1
// the loop used to spin a whole core.
TEST_F(RelayProgramTest, NegativeTimeoutsAreRefusedAndTheAcceptLoopRests)
{
    {
        CVYKRegistry registry(kBrimlodeApplicationName, kBrimlodeProduct, kBrimlodeComponent);
        for (const server_test::StartupValue& value : server_test::kStartupValues)
            registry.WriteInt(value.name, -1);
        registry.WriteInt("Selected System Count", 1);
        registry.WriteInt("Disabled Result Buffers", 1);
    }
    auto standIn = StartStandIn();
    standIn->Send("init");
    ASSERT_EQ(standIn->WaitFor("ack init"), "ack init 1");
    const int data = ConnectWhenListening();
    ASSERT_GE(data, 0);
    EXPECT_TRUE(ReadUntil(data, cmdAlive)); // the first of every connection
    const int requests = ConnectWhenListening(1);
    ASSERT_GE(requests, 0);
    ASSERT_TRUE(SendRelayRequest(requests, cmdVersionInfo, "hostA,9.1"));
    EXPECT_TRUE(ReadUntil(data, cmdVersionInfo));
    ASSERT_TRUE(SendRelayRequest(requests, cmdAlive));
    EXPECT_TRUE(ReadUntil(data, cmdAlive));

    const double before = RelayCpuSeconds(serverPid);
    ASSERT_GE(before, 0);
    const auto end = ProgramClock::now() + std::chrono::seconds(10);
    // Reads (and keeps) every line for the ten seconds measured.
    while (ProgramClock::now() < end)
        standIn->WaitFor("\x01", std::chrono::duration_cast<std::chrono::milliseconds>(end - ProgramClock::now()));
    const double used = RelayCpuSeconds(serverPid) - before;
    RecordProperty("server_cpu_seconds_in_10_s", std::to_string(used));
    RecordProperty("issue_accept_lines", CountLines(*standIn, "Issue Accept"));
    // An idle server under the sanitizers takes a fraction of a second; a
    // spinning loop all ten.
    EXPECT_LT(used, 5.0);
    EXPECT_LT(CountLines(*standIn, "Issue Accept"), 20);
    for (const char* name : {"Accept Timeout", "Send Timeout", "Receive Timeout"})
        EXPECT_EQ(CountLines(*standIn, std::string("[E] Ignored ") + name +
                                           " -1: not a whole number from 0 to 2147483647, 30 is used"),
                  1)
            << name;
    for (const server_test::StartupValue& value : server_test::kStartupValues)
        EXPECT_EQ(CountLines(*standIn, std::string("[E] Ignored ") + value.name + " "),
                  server_test::StartupLoadTakes(value, nullptr, -1) ? 0 : 1)
            << value.name;
    EXPECT_EQ(CountLines(*standIn, "Invalid message length"), 0);
    ::close(requests);
    ::close(data);

    standIn->Send("exit");
    standIn->Send("wait-exit 60000");
    EXPECT_EQ(standIn->WaitFor("exited", std::chrono::seconds(90)), "exited 0");
}

// Stored update rates and registry version, each outside what the output
// settings let a user enter: taken without a word, the server sends with them
// (General Data 30 s apart) and its close (of the window, offscreen) keeps
// them. They used to be refused, 1 s used and 1.0 written over them. The close
// writes "Registry Version" 1, the form the rates are then stored in.
TEST_F(RelayProgramTest, StoredRatesOutsideTheDialogRangesAreUsedAndKept)
{
    struct Row
    {
        const char* name;
        double stored;
        double saved; // as the close writes it
    };
    const Row rows[] = {
        {"Registry Version", 2, 1},
        {"General Update Rate", 30.0, 30.0},
        {"Raw Update Rate", 0.05, 0.05},
        {"Result Update Rate", 20.0, 20.0},
    };
    {
        CVYKRegistry registry(kBrimlodeApplicationName, kBrimlodeProduct, kBrimlodeComponent);
        for (const Row& row : rows) {
            if (std::string(row.name) == "Registry Version")
                registry.WriteInt(row.name, static_cast<int>(row.stored));
            else
                registry.WriteDouble(row.name, row.stored);
        }
    }
    // With its window, whose close saves the settings.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const char* const previousLsan = std::getenv("LSAN_OPTIONS");
    const std::string lsan = previousLsan != nullptr ? previousLsan : "";
    ::setenv("LSAN_OPTIONS", (std::string("suppressions=") + VYK_QT_LSAN_SUPPRESSIONS + ":print_suppressions=0").c_str(),
             1);
    auto standIn = StartStandIn("0.2", false);
    ::unsetenv("QT_QPA_PLATFORM");
    ::setenv("LSAN_OPTIONS", lsan.c_str(), 1);
    standIn->Send("init");
    ASSERT_EQ(standIn->WaitFor("ack init"), "ack init 1");
    const int fd = ConnectWhenListening();
    ASSERT_GE(fd, 0);
    // The first General Data goes at once; the next when 30 s have passed.
    ASSERT_TRUE(ReadUntil(fd, cmdGeneralData));
    const auto first = ProgramClock::now();
    MessageHeader header{};
    std::vector<std::uint8_t> payload;
    bool second = false;
    const auto end = first + std::chrono::seconds(90);
    while (!second && ProgramClock::now() < end && wire_test::ReadMessage(fd, header, payload))
        second = header.type == cmdGeneralData;
    const double apart = std::chrono::duration<double>(ProgramClock::now() - first).count();
    RecordProperty("general_data_apart_seconds", std::to_string(apart));
    EXPECT_TRUE(second);
    EXPECT_GE(apart, 29.9);
    EXPECT_LT(apart, 60.0);
    ::close(fd);
    EXPECT_EQ(CountLines(*standIn, "Ignored"), 0) << ::testing::PrintToString(standIn->lines);

    standIn->Send("exit");
    standIn->Send("wait-exit 60000");
    EXPECT_EQ(standIn->WaitFor("exited", std::chrono::seconds(90)), "exited 0");
    CVYKRegistry registry(kBrimlodeApplicationName, kBrimlodeProduct, kBrimlodeComponent);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (std::string(row.name) == "Registry Version") {
            int saved = 0;
            EXPECT_TRUE(registry.ReadInt(row.name, saved));
            EXPECT_EQ(saved, static_cast<int>(row.saved));
        } else {
            double saved = 0;
            EXPECT_TRUE(registry.ReadDouble(row.name, saved));
            EXPECT_EQ(saved, row.saved);
        }
    }
}

// A General Update Rate of 0 is taken as stored: General Data goes at every
// pass of the worker, and no pass is shorter than a millisecond, so a
// controller gets at most a thousand a second and the server's CPU stays
// bounded. Without that floor the passes ran as fast as the sends (thousands
// a second).
TEST_F(RelayProgramTest, AnIntervalOfZeroSendsGeneralDataAtMostOncePerMillisecondPass)
{
    {
        CVYKRegistry registry(kBrimlodeApplicationName, kBrimlodeProduct, kBrimlodeComponent);
        registry.WriteInt("Registry Version", 1);
        registry.WriteDouble("General Update Rate", 0.0);
        // A line per message would make the output pipe, which nobody reads
        // while the messages are counted, the bound.
        registry.WriteInt("ShowInfoMessages", 0);
    }
    auto standIn = StartStandIn();
    standIn->Send("init");
    ASSERT_EQ(standIn->WaitFor("ack init"), "ack init 1");
    const int fd = ConnectWhenListening();
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(ReadUntil(fd, cmdGeneralData));
    // Every message of the next three seconds, however fast they come.
    const double cpuBefore = RelayCpuSeconds(serverPid);
    const auto start = ProgramClock::now();
    const auto end = start + std::chrono::seconds(3);
    int generalData = 0;
    MessageHeader header{};
    std::vector<std::uint8_t> payload;
    while (ProgramClock::now() < end && wire_test::ReadMessage(fd, header, payload))
        generalData += header.type == cmdGeneralData ? 1 : 0;
    const double seconds = std::chrono::duration<double>(ProgramClock::now() - start).count();
    const double cpu = RelayCpuSeconds(serverPid) - cpuBefore;
    RecordProperty("general_data_per_second_at_rate_0", std::to_string(generalData / seconds));
    RecordProperty("server_cpu_seconds_per_second_at_rate_0", std::to_string(cpu / seconds));
    // Sent: the interval is used, not replaced by a second.
    EXPECT_GT(generalData, 3 * static_cast<int>(seconds) + 3);
    // One a pass at most, a pass a millisecond at least (one may have been
    // queued before the count began).
    EXPECT_LE(generalData, static_cast<int>(seconds * 1000.0) + 2) << "in " << seconds << " s";
    // A busy loop takes a whole core or more (the worker, then the encoder);
    // a thousand passes a second under the sanitizers about 0.8 of one.
    EXPECT_LT(cpu, 1.0 * seconds) << "CPU seconds in " << seconds << " s";
    ::close(fd);
    EXPECT_EQ(CountLines(*standIn, "Ignored"), 0);

    standIn->Send("exit");
    standIn->Send("wait-exit 60000");
    EXPECT_EQ(standIn->WaitFor("exited", std::chrono::seconds(90)), "exited 0");
}

// A full disk under the message log file, as a file-size limit put on the
// running server: one line when its writes start failing, one when they work
// again, however many lines are logged in between.
TEST_F(RelayProgramTest, FullDiskIsSaidOncePerLogFileAndOnceWhenItIsWrittenAgain)
{
    const std::filesystem::path vkn = folder / "Harbour" / "harbour.vkn";
    std::filesystem::create_directories(vkn.parent_path());
    road_setup::WriteProjectFile(vkn);
    road_setup::RegisterProject(vkn);
    CVYKRegistry(kBrimlodeApplicationName, kBrimlodeProduct, kBrimlodeComponent).WriteInt("WriteMessagesToFile", 1);
    auto standIn = StartStandIn("0");
    standIn->Send("init");
    ASSERT_EQ(standIn->WaitFor("ack init"), "ack init 1");
    std::filesystem::path log;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename() == "brimlode.log")
            log = entry.path();
    ASSERT_FALSE(log.empty()) << "no brimlode.log below " << folder;
    EXPECT_EQ(log.parent_path().filename(), "LogFiles");

    rlimit full{};
    ASSERT_EQ(::prlimit(serverPid, RLIMIT_FSIZE, nullptr, &full), 0);
    const rlimit unlimited = full;
    full.rlim_cur = std::filesystem::file_size(log);
    ASSERT_EQ(::prlimit(serverPid, RLIMIT_FSIZE, &full, nullptr), 0);
    // The file named as the system spells it (it was shown with the
    // backslashes the project's folders are held with).
    const std::string failing = "[E] The log file \"" + log.string() + "\" could not be written (";
    for (int i = 0; i < 3; ++i) {
        standIn->Send("settings");
        ASSERT_EQ(standIn->WaitFor("ack settings"), "ack settings 1");
    }
    EXPECT_TRUE(WaitForLine(*standIn, failing)) << ::testing::PrintToString(standIn->lines);

    ASSERT_EQ(::prlimit(serverPid, RLIMIT_FSIZE, &unlimited, nullptr), 0);
    const std::string again = "[I] The log file \"" + log.string() + "\" is written again";
    for (int i = 0; i < 2; ++i) {
        standIn->Send("settings");
        ASSERT_EQ(standIn->WaitFor("ack settings"), "ack settings 1");
    }
    EXPECT_TRUE(WaitForLine(*standIn, again)) << ::testing::PrintToString(standIn->lines);
    EXPECT_EQ(CountLines(*standIn, failing), 1);
    EXPECT_EQ(CountLines(*standIn, again), 1);

    standIn->Send("exit");
    standIn->Send("wait-exit 60000");
    EXPECT_EQ(standIn->WaitFor("exited", std::chrono::seconds(90)), "exited 0");
}

// A controller that takes nothing: once its socket is full the server's
// send stays pending, and every command broadcast meanwhile for a type
// still queued is refused with a line of its own. A run used to be said
// once and counted until the command was sent or the link ended.
TEST_F(RelayProgramTest, AStalledControllerHasEachRefusedCommandSaid)
{
    // Large raw records fill the controller's socket within moments.
    StandInProgram standIn({VYK_ACQ_SIM, "--raw-size", "262144", "--raw-records", "16", "--raw-rate", "20",
                            "--server-arg", "--headless", VYK_BRIMLODE, "0.2"});
    ASSERT_FALSE(standIn.WaitFor("ready ").empty());
    standIn.Send("init");
    ASSERT_EQ(standIn.WaitFor("ack init"), "ack init 1");
    const int probe = ConnectWhenListening();
    ASSERT_GE(probe, 0);
    ::close(probe);
    // Its receive window as small as the system allows, set before the connect.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<std::uint16_t>(port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server), 0) << std::strerror(errno);
    const std::string refused = "Detected duplicate command " + std::to_string(cmdGeneralData) + " for '";
    // One General Data a second is queued while one waits: a line each.
    int said = 0;
    const auto end = ProgramClock::now() + std::chrono::seconds(90);
    for (std::size_t seen = 0; said < 3 && ProgramClock::now() < end;) {
        standIn.WaitFor("", std::chrono::seconds(5));
        for (; seen < standIn.lines.size(); ++seen)
            said += standIn.lines[seen].find(refused) != std::string::npos ? 1 : 0;
    }
    EXPECT_GE(said, 3);
    EXPECT_EQ(CountLines(standIn, "more time"), 0);
    ::close(fd);
    standIn.Send("exit");
    standIn.Send("wait-exit 60000");
    EXPECT_EQ(standIn.WaitFor("exited", std::chrono::seconds(90)), "exited 0");
}

// "WriteMessagesToFile" on, and the log file cannot be made: the log
// folder's place taken by a plain file, or the file's by a folder. The start
// says so once on standard output and serves on. It used to say nothing and
// write no file.
TEST_F(RelayProgramTest, AMessageLogFileThatCannotBeMadeIsSaidOnceAtTheStart)
{
    const std::filesystem::path vkn = folder / "Harbour" / "harbour.vkn";
    std::filesystem::create_directories(vkn.parent_path());
    road_setup::WriteProjectFile(vkn);
    road_setup::RegisterProject(vkn);
    CVYKRegistry(kBrimlodeApplicationName, kBrimlodeProduct, kBrimlodeComponent).WriteInt("WriteMessagesToFile", 1);
    const std::filesystem::path logs = vkn.parent_path() / "LogFiles";
    struct Case
    {
        const char* what;
        std::function<void()> block;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"a file where the folder goes", [&] { std::ofstream(logs) << "not a folder"; },
         "[E] The log folder \"" + logs.string() + "\" could not be made ("},
        {"a folder where the file goes", [&] { std::filesystem::create_directories(logs / "brimlode.log"); },
         "[E] The log file \"" + (logs / "brimlode.log").string() + "\" could not be opened (Is a directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(logs);
        c.block();
        auto standIn = StartStandIn();
        standIn->Send("init");
        ASSERT_EQ(standIn->WaitFor("ack init"), "ack init 1");
        const int fd = ConnectWhenListening();
        EXPECT_GE(fd, 0);
        if (fd >= 0)
            ::close(fd);
        standIn->Send("exit");
        standIn->Send("wait-exit 60000");
        EXPECT_EQ(standIn->WaitFor("exited", std::chrono::seconds(90)), "exited 0");
        EXPECT_EQ(CountLines(*standIn, c.line), 1) << ::testing::PrintToString(standIn->lines);
        EXPECT_FALSE(std::filesystem::is_regular_file(logs / "brimlode.log"));
    }
}

} // namespace
