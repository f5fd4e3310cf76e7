// The main road end to end, every program a real process on one machine:
// acq-sim (which starts brimlode) in a survey namespace, tallyvane and the
// display stand-ins in a remote namespace, TCP over loopback between them.
// Shared memory of each side is read with `acq-sim --dump` run in that
// side's namespace.
#include "tools/tests/stand_in_process.h"

#include "core/time_conversions.h"
#include "core/vyk_time.h"
#include "display_manager/set_storage.h"
#include "geo2/grids/tests/grid_file_writers.h"
#include "ipc/child_process.h"
#include "ipc/suite/remote_cmd.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/object_name.h"
#include "platform/kernel/process.h"
#include "settings/data_folders.h"
#include "tools/geodetic_project.h"
#include "platform/kernel/tests/kernel_test_support.h"
#include "tools/road_setup.h"
#include "tools/stand_in_checksum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace e2e {

using namespace std::chrono_literals;
using vyk::kernel::testing::ObjectsInNamespace;

// Tallyvane's line naming the set-up acq-sim builds from its project.
const std::string kProjectSetupLine = "[I] Geodetic set-up: survey datum ED50 (International 1924), projection UTM "
                                      "zone 31N, to WGS 84 by ";

// Data folder 27 ("<public>\Geo") below a data root, where a user installs
// shift model definitions and grid files.
std::filesystem::path PublicGeodesyFolder(const std::filesystem::path& root)
{
    const char* previous = std::getenv("VYK_DATA_ROOT");
    const std::string kept = previous != nullptr ? previous : "";
    ::setenv("VYK_DATA_ROOT", root.c_str(), 1);
    std::string folder;
    GetDataFolderPath(27, folder, false, false);
    if (previous != nullptr)
        ::setenv("VYK_DATA_ROOT", kept.c_str(), 1);
    else
        ::unsetenv("VYK_DATA_ROOT");
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return folder;
}

class RoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // What killed runs of this program left behind goes first.
        [[maybe_unused]] static const int swept = vyk::kernel::testing::SweepDeadRunNamespaces({"survey-", "remote-"});
        static std::atomic<int> counter{0};
        id = std::to_string(::getpid()) + "-" + std::to_string(++counter);
        dir = std::filesystem::temp_directory_path() / ("vyk-road-" + id);
        std::filesystem::create_directories(dir);
        surveyNamespace = "survey-" + id;
        remoteNamespace = "remote-" + id;
        stubLog = dir / "stub.log";
        const road_setup::sRoad road = road_setup::SetUpRoad(dir, VYK_DISPLAY_STUB);
        port = road.port;
        ASSERT_NE(port, 0);
        projectName = road.projectName;
        ASSERT_FALSE(projectName.empty());
        brimlodeRegistry = road.serverRegistry;
        tallyvaneRegistry = road.controllerRegistry;

        survey = {{"VYK_IPC_NAMESPACE", surveyNamespace},
                  {"VYK_REGISTRY_FILE", brimlodeRegistry.string()},
                  {"VYK_SHARE_SERVICE", "none"},
                  {"Prefix", ""}};
        remote = {{"VYK_IPC_NAMESPACE", remoteNamespace},    {"VYK_REGISTRY_FILE", tallyvaneRegistry.string()},
                  {"VYK_SHARE_SERVICE", "none"},             {"VYK_DISPLAY_DIR", (dir / "displays").string()},
                  {"VYK_DISPLAY_STUB_LOG", stubLog.string()}, {"Prefix", ""}};
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // brimlode runs headless unless window is set: then with its main window
    // on the offscreen platform.
    std::unique_ptr<StandInProcess> StartAcqSim(std::vector<std::string> options, bool window = false,
                                                const Environment& extra = {})
    {
        std::vector<std::string> arguments{VYK_ACQ_SIM};
        arguments.insert(arguments.end(), options.begin(), options.end());
        if (!window)
            arguments.insert(arguments.end(), {"--server-arg", "--headless"});
        arguments.push_back(VYK_BRIMLODE);
        arguments.push_back("0.1");
        Environment environment = survey;
        if (window) {
            environment["QT_QPA_PLATFORM"] = "offscreen";
            // Qt's, fontconfig's and GLib's own leaks stay quiet, so the exit code tells.
            environment["LSAN_OPTIONS"] =
                std::string("suppressions=") + VYK_QT_LSAN_SUPPRESSIONS + ":print_suppressions=0";
        }
        for (const auto& [name, value] : extra)
            environment[name] = value;
        auto program = std::make_unique<StandInProcess>("acq-sim", arguments, environment);
        const int ready = program->WaitFor("ready ");
        EXPECT_GE(ready, 0) << program->Output();
        if (ready >= 0) {
            const std::string line = program->Lines()[ready];
            serverPid = std::atoi(line.substr(line.rfind(' ') + 1).c_str());
        }
        return program;
    }

    // The program's lines that contain text.
    static long CountLines(StandInProcess& program, const std::string& text)
    {
        const std::vector<std::string> lines = program.Lines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    // Skips the case when the build has no controller program.
    static bool HasController() { return std::string(VYK_TALLYVANE) != ""; }

    // The usual end of a road: Tallyvane quits, then the simulator exits
    // with its server; both end with 0.
    static void EndRoad(StandInProcess& tallyvane, StandInProcess& acq)
    {
        tallyvane.Send("quit");
        EXPECT_EQ(tallyvane.Wait(60s), 0) << tallyvane.Output();
        acq.Send("exit");
        EXPECT_GE(acq.WaitFor("exited 0", 60s), 0) << acq.Output();
        acq.CloseInput();
        EXPECT_EQ(acq.Wait(60s), 0);
    }

    // tallyvane runs headless unless window is set: then with its main
    // window on the offscreen platform.
    std::unique_ptr<StandInProcess> StartTallyvane(const Environment& extra = {}, bool window = false)
    {
        Environment environment = remote;
        if (window) {
            environment["QT_QPA_PLATFORM"] = "offscreen";
            environment["LSAN_OPTIONS"] =
                std::string("suppressions=") + VYK_QT_LSAN_SUPPRESSIONS + ":print_suppressions=0";
        }
        for (const auto& [name, value] : extra)
            environment[name] = value;
        std::vector<std::string> arguments{VYK_TALLYVANE};
        if (!window)
            arguments.push_back("--headless");
        return std::make_unique<StandInProcess>("tallyvane", arguments, environment);
    }

    std::vector<std::string> Dump(const std::string& name, const Environment& side) const
    {
        return RunToEnd({VYK_ACQ_SIM, "--dump", name}, side);
    }

    // The newest record of SIM_RAW's ring as a side's dump shows it.
    int NewestRaw(const Environment& side) const
    {
        const std::vector<std::string> lines = Dump("SIM_RAW", side);
        if (lines.empty())
            return -1;
        std::istringstream words(lines[0]);
        std::string word;
        while (words >> word) {
            if (word == "newest") {
                int newest = -1;
                words >> newest;
                return newest;
            }
        }
        return -1;
    }

    // (a) Frozen data: both sides hold the same blocks.
    void ExpectFrozenDataAlike(StandInProcess& acq, StandInProcess& tallyvane) const
    {
        acq.Send("freeze");
        ASSERT_GE(acq.WaitFor("ack freeze 1"), 0);
        bool same = false;
        std::string differences;
        const auto end = Clock::now() + 60s;
        while (!same && Clock::now() < end) {
            same = true;
            differences.clear();
            for (const char* name : {"SIM_RAW", "SIM_GENERAL", "SIM_RESULT", "MONITOR_SETT"}) {
                const std::vector<std::string> here = Dump(name, survey);
                const std::vector<std::string> there = Dump(name, remote);
                if (here != there || here.empty()) {
                    same = false;
                    differences += std::string(name) + ":\n" + ::testing::PrintToString(here) + "\n" +
                                   ::testing::PrintToString(there) + "\n";
                }
            }
        }
        EXPECT_TRUE(same) << differences << acq.Output() << tallyvane.Output();
        acq.Send("thaw");
    }

    // (c) Record: the remote Start goes round and comes back as Start.
    void ExpectRemoteStartComesBack(StandInProcess& acq, StandInProcess& tallyvane) const
    {
        const int remoteStart = tallyvane.LineCount();
        tallyvane.Send("record");
        EXPECT_GE(acq.WaitFor("remote command 3 "), 0) << acq.Output();
        const int echo = tallyvane.WaitFor("[I] Received 'Remote Start' 16.00 B", 60s, remoteStart);
        EXPECT_GE(echo, 0) << tallyvane.Output();
        EXPECT_GE(tallyvane.WaitFor("[I] Received 'Start' 16.00 B", 60s, echo + 1), 0) << tallyvane.Output();
    }

    std::vector<std::string> StubLines() const
    {
        std::ifstream file(stubLog);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    // Index of the first stand-in line from `from` on that contains text; -1
    // after the time-out.
    int WaitForStub(const std::string& text, std::chrono::milliseconds timeout = 60s, int from = 0) const
    {
        const auto end = Clock::now() + timeout;
        do {
            const std::vector<std::string> lines = StubLines();
            for (int i = from; i < static_cast<int>(lines.size()); ++i)
                if (lines[i].find(text) != std::string::npos)
                    return i;
            ::usleep(20000);
        } while (Clock::now() < end);
        return -1;
    }

    std::string StubOutput() const
    {
        std::string all;
        for (const std::string& line : StubLines())
            all += "stub| " + line + "\n";
        return all;
    }

    // Success when neither namespace holds an object any more (within 30 s);
    // else names what is left on each side.
    ::testing::AssertionResult BothNamespacesClean() const
    {
        const auto end = Clock::now() + 30s;
        std::vector<std::string> surveyLeft;
        std::vector<std::string> remoteLeft;
        do {
            surveyLeft = ObjectsInNamespace(surveyNamespace);
            remoteLeft = ObjectsInNamespace(remoteNamespace);
            if (surveyLeft.empty() && remoteLeft.empty())
                return ::testing::AssertionSuccess();
            ::usleep(50000);
        } while (Clock::now() < end);
        return ::testing::AssertionFailure() << "left on the survey side " << ::testing::PrintToString(surveyLeft)
                                             << ", on the remote side " << ::testing::PrintToString(remoteLeft);
    }

    std::string id;
    std::filesystem::path dir;
    std::filesystem::path stubLog;
    std::filesystem::path brimlodeRegistry;
    std::filesystem::path tallyvaneRegistry;
    std::string surveyNamespace;
    std::string remoteNamespace;
    std::string projectName;
    Environment survey;
    Environment remote;
    int port = 0;
    int serverPid = -1;
};

// ---- The stand-ins on their own -----------------------------------------

// The test as the controller: it starts the display stand-in as a child in
// the remote namespace and sends it commands.
class DisplayStubTest : public RoadTest
{
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        ::setenv("VYK_IPC_NAMESPACE", remoteNamespace.c_str(), 1);
        ::setenv("VYK_DISPLAY_STUB_LOG", stubLog.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("VYK_DISPLAY_STUB_LOG");
        ::unsetenv("VYK_DISPLAY_STUB_HANG");
        ::unsetenv("VYK_DISPLAY_STUB_MAINLINE");
        EXPECT_EQ(ObjectsInNamespace(remoteNamespace), std::vector<std::string>{});
        ::unsetenv("VYK_IPC_NAMESPACE");
        RoadTest::TearDown();
    }

    std::unique_ptr<CChildProcess> StartStub(const std::string& program, const std::string& title)
    {
        const std::vector<CString> arguments{CString((dir / "displays" / program).c_str()), CString(title.c_str()),
                                             CString("Set A")};
        auto child = std::make_unique<CChildProcess>(arguments, static_cast<DWORD>(::getpid()), 1, 0,
                                                     vyk::kernel::NORMAL_PRIORITY_CLASS, 0, nullptr);
        // The settings the controller copies: block 1 with the command record, and one more.
        CNamedIpcBuffer& settings = *child->GetSettingsBuffer();
        EXPECT_TRUE(settings.Lock());
        settings.Buffer().AddBlock(1, 40 * 4, 40);
        settings.Buffer().AddBlock(13, 16, 16);
        settings.Unlock();
        return child;
    }

    static bool Command(CChildProcess& child, eChildCommands command, DWORD timeout = 30000)
    {
        child.WriteCommand(command);
        return child.NotifyNewSettings(timeout);
    }

    // The child's exit code, or -1 when it did not end within 30 s.
    static int ExitCode(CChildProcess& child)
    {
        if (vyk::kernel::WaitForSingleObject(child.GetProcessHandle(), 30000) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        vyk::kernel::GetExitCodeProcess(child.GetProcessHandle(), &code);
        return static_cast<int>(code);
    }
};

TEST_F(DisplayStubTest, AcknowledgesEveryCommandLogsItAndEndsAtExit)
{
    const std::string title = "Sim \"Vessel\" two";
    auto child = StartStub("x64/BetaSurfaceNavigationDisplay", title);
    ASSERT_TRUE(child->IsStarted());
    const std::string who = "BetaSurfaceNavigationDisplay " + title;
    for (eChildCommands command : {CMD_INIT, CMD_RES_UPDATE, CMD_SETTINGS, CMD_RECORD, CMD_PAUSE})
        EXPECT_TRUE(Command(*child, command)) << GetChildCommandName(command).Str();
    EXPECT_TRUE(Command(*child, CMD_EXIT));
    EXPECT_EQ(ExitCode(*child), 0);
    EXPECT_TRUE(child->IsEventSignalled(EVT_CLOSE, 0));

    const std::vector<std::string> lines = StubLines();
    ASSERT_EQ(lines.size(), 8u) << StubOutput();
    EXPECT_NE(lines[0].find(who + " started pid "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" set 'Set A' arguments 3"), std::string::npos) << lines[0];
    const std::vector<std::string> expected{who + " CMD_INIT blocks 2", who + " CMD_RES_UPDATE",
                                            who + " CMD_SETTINGS blocks 2", who + " CMD_RECORD",
                                            who + " CMD_PAUSE", who + " CMD_EXIT", who + " ended"};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), expected);
}

TEST_F(DisplayStubTest, HangingStandInTakesExitWithoutAnswerAndIsTerminated)
{
    ::setenv("VYK_DISPLAY_STUB_HANG", "1", 1);
    auto child = StartStub("NavigationDisplay", "Sim Vessel");
    ASSERT_TRUE(Command(*child, CMD_INIT));
    EXPECT_FALSE(Command(*child, CMD_EXIT, 500));
    EXPECT_GE(WaitForStub("NavigationDisplay Sim Vessel CMD_EXIT ignored", 60s), 0) << StubOutput();
    EXPECT_EQ(ExitCode(*child), -1);
    EXPECT_TRUE(child->Terminate());
    EXPECT_EQ(ExitCode(*child), 0);
}

TEST_F(DisplayStubTest, NavigationDisplaySendsTheMainLineCommandAfterInit)
{
    ::setenv("VYK_DISPLAY_STUB_MAINLINE", "1", 1);
    std::uint8_t pattern[CRemoteCmd::kPayloadSize];
    stand_in::FillMainLinePattern(pattern);
    const std::string checksum = stand_in::Checksum(pattern, sizeof pattern);

    auto child = StartStub("NavigationDisplay", "Sim Vessel");
    ASSERT_TRUE(Command(*child, CMD_INIT));
    CRemoteCmd reader;
    CRemoteCmd::sCmdData record{};
    bool received = false;
    const auto end = Clock::now() + 30s;
    while (!received && Clock::now() < end) {
        if (reader.GetRole() != CRemoteCmd::ROLE_RECEIVER)
            reader.Open();
        received = reader.GetRole() == CRemoteCmd::ROLE_RECEIVER && reader.Receive(&record) == 1;
        ::usleep(10000);
    }
    ASSERT_TRUE(received);
    EXPECT_EQ(record.command, 1);
    EXPECT_EQ(stand_in::Checksum(record.payload, sizeof record.payload), checksum);
    EXPECT_GE(WaitForStub("NavigationDisplay Sim Vessel remote command 1 sent " + checksum, 60s), 0) << StubOutput();
    reader.Close();
    EXPECT_TRUE(Command(*child, CMD_EXIT));
    EXPECT_EQ(ExitCode(*child), 0);
}

// acq-sim and brimlode in the survey namespace, without a controller.
TEST_F(RoadTest, AcquisitionStandInLaysOutItsBuffersAndAnswersRemoteCommands)
{
    auto acq = StartAcqSim({"--init"});
    ASSERT_GE(acq->WaitFor("ack init 1"), 0) << acq->Output();

    // The data buffers, by block (id, record size, block size).
    struct Expected
    {
        const char* buffer;
        std::vector<std::string> starts;
    };
    const Expected table[] = {
        {"SIM_RESULT", {"block 1 id 37 record 552 size 552 filled 1 "}},
        {"SIM_GENERAL", {"block 1 id 23 record 72 size 72 filled 1 ", "block 2 id 34 record 464 size 464 filled 1 "}},
        {"SIM_RAW", {"block 1 id 11 record 64 size 6400 "}},
    };
    for (const Expected& row : table) {
        const std::vector<std::string> lines = Dump(row.buffer, survey);
        ASSERT_EQ(lines.size(), row.starts.size()) << row.buffer;
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].starts_with(row.starts[i])) << row.buffer << ": " << lines[i];
    }
    EXPECT_EQ(Dump("NO_SUCH_BUFFER", survey), std::vector<std::string>{"absent NO_SUCH_BUFFER"});

    // Settings blocks 1 to 23; block 9's path text changes with "settings".
    const std::string prefix = acq->Lines()[acq->WaitFor("ready ")].substr(6, 13);
    const std::vector<std::string> before = Dump(prefix + "_SETTINGS", survey);
    ASSERT_EQ(before.size(), 23u);
    EXPECT_TRUE(before[4].starts_with("block 5 id 13 ")) << before[4];
    EXPECT_TRUE(before[12].starts_with("block 13 id 85 ")) << before[12];
    EXPECT_TRUE(before[13].starts_with("block 14 id 96 record 4 size 4 filled 1 ")) << before[13];
    acq->Send("settings");
    ASSERT_GE(acq->WaitFor("ack settings 1"), 0) << acq->Output();
    const std::vector<std::string> after = Dump(prefix + "_SETTINGS", survey);
    ASSERT_EQ(after.size(), 23u);
    EXPECT_NE(after[8], before[8]);
    EXPECT_EQ(after[9], before[9]);

    // A remote command as brimlode hands it over: 3 is answered with CMD_RECORD.
    ::setenv("VYK_IPC_NAMESPACE", surveyNamespace.c_str(), 1);
    {
        CRemoteCmd sender;
        ASSERT_TRUE(sender.Create());
        CVYKTime now;
        now.SetNowUtc();
        std::uint8_t payload[CRemoteCmd::kPayloadSize] = {};
        sender.PostCommand(3, TimeToSystemTime(now), payload);
        sender.Send();
        const int remote = acq->WaitFor("remote command 3 " + stand_in::Checksum(payload, sizeof payload));
        EXPECT_GE(remote, 0) << acq->Output();
        EXPECT_GE(acq->WaitFor("ack record 1", 60s, remote), 0) << acq->Output();
    }
    ::unsetenv("VYK_IPC_NAMESPACE");

    acq->Send("exit");
    EXPECT_GE(acq->WaitFor("ack exit 1"), 0) << acq->Output();
    EXPECT_GE(acq->WaitFor("exited 0"), 0) << acq->Output();
    acq->CloseInput();
    const int status = acq->Wait(60s);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(BothNamespacesClean());
}

TEST_F(RoadTest, AcquisitionStandInRestartsAServerThatEndedWithoutExit)
{
    auto acq = StartAcqSim({"--init", "--respawn", "--respawn-delay", "0.5"});
    ASSERT_GE(acq->WaitFor("ack init 1"), 0) << acq->Output();
    ASSERT_GT(serverPid, 0);
    ::kill(serverPid, SIGKILL);
    const int ended = acq->WaitFor("server ended ");
    ASSERT_GE(ended, 0) << acq->Output();
    const int ready = acq->WaitFor("ready ", 60s, ended);
    ASSERT_GE(ready, 0) << acq->Output();
    EXPECT_NE(acq->Lines()[ready].find("_0002 "), std::string::npos) << acq->Lines()[ready];
    EXPECT_GE(acq->WaitFor("ack init 1", 60s, ready), 0) << acq->Output();
    acq->Send("exit");
    EXPECT_GE(acq->WaitFor("exited 0", 60s), 0) << acq->Output();
    acq->CloseInput();
    EXPECT_EQ(acq->Wait(60s), 0);
    EXPECT_TRUE(BothNamespacesClean());
}

// ---- The whole road ---------------------------------------------------------

TEST_F(RoadTest, MainRoadCarriesDataCommandsAndRemoteCommandsBothWays)
{
    ASSERT_TRUE(HasController()) << "no controller program in this build";
    auto acq = StartAcqSim({"--init"});
    ASSERT_GE(acq->WaitFor("ack init 1"), 0) << acq->Output();
    auto tallyvane = StartTallyvane({{"VYK_DISPLAY_STUB_MAINLINE", "1"}});
    const std::string connected = "[I] Connected to '127.0.0.1:" + std::to_string(port) + "'";
    ASSERT_GE(tallyvane->WaitFor(connected), 0) << tallyvane->Output();

    // (b) The navigation display of the start-up set, titled by the object.
    const std::string navigation = "NavigationDisplay Sim Vessel ";
    const int started = WaitForStub(navigation + "started ");
    ASSERT_GE(started, 0) << StubOutput() << tallyvane->Output();
    EXPECT_NE(StubLines()[started].find(" set '" + projectName + "' arguments 3"), std::string::npos)
        << StubLines()[started];
    const int init = WaitForStub(navigation + "CMD_");
    ASSERT_GE(init, 0) << StubOutput();
    EXPECT_TRUE(StubLines()[init].starts_with(navigation + "CMD_INIT blocks ")) << StubLines()[init];
    EXPECT_GE(WaitForStub(navigation + "CMD_RES_UPDATE", 60s, init), 0) << StubOutput();
    const int raw = WaitForStub(navigation + "CMD_RAW_UPDATE", 60s, init);
    EXPECT_GE(raw, 0) << StubOutput();
    EXPECT_GE(WaitForStub(navigation + "CMD_FIX_UPDATE", 60s, raw), 0) << StubOutput();
    EXPECT_GE(WaitForStub("Proxy  CMD_INIT"), 0) << StubOutput();

    // (e) The navigation display's main-line command reaches the acquisition side.
    const int sent = WaitForStub(navigation + "remote command 1 sent ");
    ASSERT_GE(sent, 0) << StubOutput();
    const std::string checksum = StubLines()[sent].substr(StubLines()[sent].rfind(' ') + 1);
    EXPECT_GE(tallyvane->WaitFor("[I] Received 'remoteCmdMainLine'"), 0) << tallyvane->Output();
    EXPECT_GE(acq->WaitFor("remote command 1 " + checksum), 0) << acq->Output();

    ExpectFrozenDataAlike(*acq, *tallyvane);
    ExpectRemoteStartComesBack(*acq, *tallyvane);
    EXPECT_GE(WaitForStub(navigation + "CMD_RECORD"), 0) << StubOutput();

    // Every fifth second Tallyvane asks the server for Alive (its first ask
    // went out with the connection, seconds ago): the answers keep coming.
    const int askedBefore = static_cast<int>(tallyvane->Lines().size());
    EXPECT_GE(tallyvane->WaitFor("[I] Received 'Alive'", 60s, askedBefore), 0) << tallyvane->Output();

    // (d) New settings reach the display.
    const int beforeSettings = static_cast<int>(StubLines().size());
    acq->Send("settings");
    EXPECT_GE(WaitForStub(navigation + "CMD_SETTINGS blocks ", 60s, beforeSettings), 0) << StubOutput();

    // (f) Everything ends by itself, in order.
    tallyvane->Send("quit");
    const int status = tallyvane->Wait(60s);
    ASSERT_TRUE(WIFEXITED(status)) << status << tallyvane->Output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << tallyvane->Output() << StubOutput();
    EXPECT_GE(WaitForStub(navigation + "CMD_EXIT"), 0) << StubOutput();
    EXPECT_GE(WaitForStub(navigation + "ended"), 0) << StubOutput();
    EXPECT_GE(WaitForStub("Proxy  CMD_EXIT"), 0) << StubOutput();
    EXPECT_GE(WaitForStub("Proxy  ended"), 0) << StubOutput();
    // The controller's leaving is the server's ordinary news, not an error.
    const int left = acq->WaitFor("[I] [Rx] Receive from '");
    ASSERT_GE(left, 0) << acq->Output();
    EXPECT_NE(acq->Lines()[left].find("': closed by the peer"), std::string::npos) << acq->Lines()[left];
    EXPECT_LT(WaitForStub("ignored", 0s), 0) << StubOutput();
    acq->Send("exit");
    EXPECT_GE(acq->WaitFor("ack exit 1"), 0) << acq->Output();
    EXPECT_GE(acq->WaitFor("exited 0"), 0) << acq->Output();
    acq->CloseInput();
    EXPECT_EQ(acq->Wait(60s), 0);
    EXPECT_TRUE(BothNamespacesClean());
    // The project's geodesy was set up, and nothing went wrong, so nobody
    // logged an error.
    EXPECT_GE(tallyvane->WaitFor(kProjectSetupLine, 0s), 0) << tallyvane->Output();
    for (const auto* program : {acq.get(), tallyvane.get()})
        for (const std::string& line : program->Lines())
            EXPECT_EQ(line.find("[E]"), std::string::npos) << line;
}

// The vessel's last position, converted by Tallyvane's transformer from the
// set-up acq-sim built, is PROJ's position for the same seven-parameter
// shift and projection within a millimetre.
TEST_F(RoadTest, VesselPositionThroughTheControllerIsProjsWithinAMillimetre)
{
    ASSERT_TRUE(HasController()) << "no controller program in this build";
    auto acq = StartAcqSim({"--init"});
    ASSERT_GE(acq->WaitFor("ack init 1"), 0) << acq->Output();
    auto tallyvane = StartTallyvane();
    ASSERT_GE(tallyvane->WaitFor(kProjectSetupLine), 0) << tallyvane->Output();
    ASSERT_GE(tallyvane->WaitFor("[I] Received 'General Data'"), 0) << tallyvane->Output();
    acq->Send("freeze");
    ASSERT_GE(acq->WaitFor("ack freeze 1"), 0) << acq->Output();
    acq->Send("position");
    const int at = acq->WaitFor("position ");
    ASSERT_GE(at, 0) << acq->Output();
    std::istringstream reported(acq->Lines()[at].substr(9));
    std::string longitude, latitude, height;
    reported >> longitude >> latitude >> height;
    ASSERT_FALSE(height.empty()) << acq->Lines()[at];

    tallyvane->Send("grid " + longitude + " " + latitude + " " + height);
    const int converted = tallyvane->WaitFor("[I] Grid position of ");
    ASSERT_GE(converted, 0) << tallyvane->Output();
    const std::string line = tallyvane->Lines()[converted];
    double easting = 0.0, northing = 0.0;
    ASSERT_EQ(std::sscanf(line.c_str() + line.find(": E ") + 2, "E %lf N %lf", &easting, &northing), 2) << line;

    // cs2cs reads the point from a file and writes easting, northing, height.
    const std::filesystem::path input = dir / "position.txt";
    std::ofstream(input) << longitude << " " << latitude << " " << height << "\n";
    std::vector<std::string> arguments{"/usr/bin/cs2cs", "-f", "%.6f", "+proj=longlat", "+datum=WGS84", "+type=crs",
                                       "+to"};
    std::istringstream target(geodetic_project::ProjTargetCrs());
    for (std::string word; target >> word;)
        arguments.push_back(word);
    arguments.push_back(input.string());
    ASSERT_TRUE(std::filesystem::exists(arguments[0])) << "cs2cs is missing: tools/install-deps installs proj-bin";
    const std::vector<std::string> proj = RunToEnd(arguments, {});
    ASSERT_EQ(proj.size(), 1u) << ::testing::PrintToString(proj);
    double projEasting = 0.0, projNorthing = 0.0;
    ASSERT_EQ(std::sscanf(proj[0].c_str(), "%lf %lf", &projEasting, &projNorthing), 2) << proj[0];
    RecordProperty("controller", line);
    RecordProperty("cs2cs", proj[0]);
    EXPECT_NEAR(easting, projEasting, 0.001) << line << "\n" << proj[0];
    EXPECT_NEAR(northing, projNorthing, 0.001) << line << "\n" << proj[0];

    EndRoad(*tallyvane, *acq);
}

// Outside the test tree the controller takes the spheroid codes from the
// "SPHEROID.DAT" the build put beside it: the NADCON grid of a NAD27 set-up
// attaches by them, and nothing falls back to the Helmert step. The model's
// definition and its grid files lie in the data folders, as a user installs
// them.
TEST_F(RoadTest, NadconGridAttachesByTheSpheroidCodesBesideTheProgram)
{
    ASSERT_TRUE(HasController()) << "no controller program in this build";
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(VYK_TALLYVANE).parent_path() / "SPHEROID.DAT"));
    ASSERT_FALSE(std::filesystem::exists("SPHEROID.DAT")) << "the current folder would answer first";
    const std::filesystem::path root = dir / "data";
    const std::filesystem::path geo = PublicGeodesyFolder(root);
    std::filesystem::create_directories(geo / "Shift");
    std::filesystem::create_directories(geo / "NadCon");
    std::ofstream(geo / "Shift" / (std::string(geodetic_project::kNadconGrid) + ".wkt"))
        << geodetic_project::kNadconModelWkt;
    // A small lattice around 36 N 97 W.
    Vyk::geo2::test::grid_lattice lattice;
    lattice.columns = 24;
    lattice.rows = 5;
    lattice.x_min = -100.0;
    lattice.y_min = 35.0;
    lattice.x_step = 1.0;
    lattice.y_step = 1.0;
    lattice.null_nodes.clear();
    for (const char* extension : {".las", ".los"})
        Vyk::geo2::test::write_grid_file((geo / "NadCon" / (std::string(geodetic_project::kNadconGrid) + extension)).string(),
                                         Vyk::geo2::test::nadcon_file(lattice));

    auto acq = StartAcqSim({"--init", "--setup", geodetic_project::kNadconSetup});
    ASSERT_GE(acq->WaitFor("ack init 1"), 0) << acq->Output();
    auto tallyvane = StartTallyvane({{"VYK_DATA_ROOT", root.string()}});
    const int named = tallyvane->WaitFor(
        "[I] Geodetic set-up: survey datum NAD27 (Clarke 1866), projection UTM zone 14N, to WGS 84 by ");
    ASSERT_GE(named, 0) << tallyvane->Output();
    tallyvane->Send("grid -97.25 36.5 0");
    ASSERT_GE(tallyvane->WaitFor("[I] Grid position of "), 0) << tallyvane->Output();
    for (const std::string& line : tallyvane->Lines()) {
        EXPECT_EQ(line.find("[E]"), std::string::npos) << line;
        // Message 43000, which tells that a shift runs its Helmert step instead of its grid.
        EXPECT_EQ(line.find("correct geodetic datums"), std::string::npos) << line;
    }

    EndRoad(*tallyvane, *acq);
}

// A set-up the transformer cannot use is refused with one error line naming
// what is missing, and no position is given while it is in force; one whose
// shift grid is missing runs the shift's Helmert step and says so in a
// warning. The controller keeps serving its displays and the next good
// set-up clears both. Positions it cannot convert are refused with a line.
TEST_F(RoadTest, RefusedGeodeticSetupIsNamedAndTheNextGoodOneClearsIt)
{
    ASSERT_TRUE(HasController()) << "no controller program in this build";
    auto acq = StartAcqSim({"--init", "--setup", "unknown-ellipsoid"});
    ASSERT_GE(acq->WaitFor("ack init 1"), 0) << acq->Output();
    auto tallyvane = StartTallyvane();
    const std::string refused = "[E] Unable to initialize geodetic transformations: ";
    const int noEllipsoid = tallyvane->WaitFor(refused);
    ASSERT_GE(noEllipsoid, 0) << tallyvane->Output();
    EXPECT_NE(tallyvane->Lines()[noEllipsoid].find("ellipsoid 'Spheroid 999' without axes"), std::string::npos)
        << tallyvane->Lines()[noEllipsoid];
    tallyvane->Send("grid 2.5 58.2 0");
    EXPECT_GE(tallyvane->WaitFor("grid: the geodetic set-up is not ready"), 0) << tallyvane->Output();

    // The displays go on meanwhile.
    const std::string navigation = "NavigationDisplay Sim Vessel ";
    const int init = WaitForStub(navigation + "CMD_INIT");
    ASSERT_GE(init, 0) << StubOutput() << tallyvane->Output();
    EXPECT_GE(WaitForStub(navigation + "CMD_RAW_UPDATE", 60s, init), 0) << StubOutput();

    acq->Send("setup missing-grid");
    EXPECT_GE(acq->WaitFor("ack setup 1"), 0) << acq->Output();
    const int noGrid = tallyvane->WaitFor("[W] Geodetic set-up: ", 60s, noEllipsoid + 1);
    ASSERT_GE(noGrid, 0) << tallyvane->Output();
    EXPECT_NE(tallyvane->Lines()[noGrid].find("OSTN15E.BIN and OSTN15N.BIN were not found"), std::string::npos)
        << tallyvane->Lines()[noGrid];
    EXPECT_NE(tallyvane->Lines()[noGrid].find("positions use the Helmert transformation of the shift's parameters"),
              std::string::npos)
        << tallyvane->Lines()[noGrid];

    acq->Send("setup ed50-utm31");
    EXPECT_GE(acq->WaitFor("ack setup 1", 60s, acq->WaitFor("ack setup 1") + 1), 0) << acq->Output();
    const int good = tallyvane->WaitFor(kProjectSetupLine, 60s, noGrid);
    ASSERT_GE(good, 0) << tallyvane->Output();
    tallyvane->Send("grid 2.5 58.2 0");
    EXPECT_GE(tallyvane->WaitFor("[I] Grid position of ", 60s, good), 0) << tallyvane->Output();
    int errors = 0;
    for (const std::string& line : tallyvane->Lines())
        errors += line.find("[E]") != std::string::npos ? 1 : 0;
    EXPECT_EQ(errors, 1) << tallyvane->Output();

    // Each impossible position is refused with one line, never given as a position.
    const char* const impossible[][2] = {
        {"grid 541 52 0", "[E] No grid position of 541 52 0: the transformation refused it"},
        {"grid 720 51.1 0", "[E] No grid position of 720 51.1 0: the transformation refused it"},
        {"grid 2.5 91 0", "[E] No grid position of 2.5 91 0: the transformation refused it"},
        {"grid 2.5 -1000 0", "[E] No grid position of 2.5 -1000 0: the transformation refused it"},
        {"grid 2.5 58.2 1e308", "[E] No grid position of 2.5 58.2 1e+308: the transformation refused it"},
        {"grid 2.5 1e308 0", "[E] No grid position of 2.5 1e+308 0: the transformation refused it"},
    };
    for (const auto& [command, line] : impossible) {
        const std::size_t before = tallyvane->Lines().size();
        tallyvane->Send(command);
        EXPECT_GE(tallyvane->WaitFor(line, 60s, static_cast<int>(before)), 0) << command << "\n" << tallyvane->Output();
    }
    const std::vector<std::string> lines = tallyvane->Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("[I] Grid position of ") != std::string::npos; }),
              1)
        << tallyvane->Output();

    EndRoad(*tallyvane, *acq);
}

// The main road with both programs' windows open (offscreen): data and the
// record command go round as without them, and both programs end with 0.
TEST_F(RoadTest, MainRoadRunsWithTheServerWindowOpen)
{
    ASSERT_TRUE(HasController()) << "no controller program in this build";
    // The program's pictures go where the caller asks, else into the case's folder.
    const char* asked = std::getenv("VYK_SCREENSHOT_DIR");
    const std::filesystem::path shots =
        asked != nullptr && asked[0] != '\0' ? std::filesystem::path(asked) : dir / "shots";
    std::filesystem::create_directories(shots);
    std::filesystem::remove(shots / "brimlode.done");
    std::filesystem::remove(shots / "tallyvane.done");
    Environment extra;
    extra["VYK_SCREENSHOT_DIR"] = shots.string();
    auto acq = StartAcqSim({"--init"}, true, extra);
    ASSERT_GE(acq->WaitFor("ack init 1"), 0) << acq->Output();
    auto tallyvane = StartTallyvane(extra, true);
    const std::string connected = "[I] Connected to '127.0.0.1:" + std::to_string(port) + "'";
    ASSERT_GE(tallyvane->WaitFor(connected), 0) << tallyvane->Output();

    ExpectFrozenDataAlike(*acq, *tallyvane);
    ExpectRemoteStartComesBack(*acq, *tallyvane);

    // Once a client row shows bytes both ways the server's window writes its
    // pictures; once recording with a display started and the link lit, the
    // controller's.
    // Bounded far above the few seconds it takes, for a debug build on a busy machine.
    const auto until = std::chrono::steady_clock::now() + 120s;
    while (!(std::filesystem::exists(shots / "brimlode.done") && std::filesystem::exists(shots / "tallyvane.done")) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(std::filesystem::exists(shots / "brimlode.done")) << acq->Output();
    EXPECT_TRUE(std::filesystem::exists(shots / "tallyvane.done")) << tallyvane->Output();
    std::ifstream index(shots / "index.txt");
    std::map<std::string, std::pair<int, int>> sizes;
    for (std::string name; index >> name;)
        index >> sizes[name].first >> sizes[name].second;
    for (const char* name :
         {"brimlode-main", "brimlode-settings", "brimlode-output-settings", "brimlode-notifications", "brimlode-about",
          "tallyvane-main", "tallyvane-server-settings", "tallyvane-display-options", "tallyvane-messages",
          "tallyvane-about"}) {
        ASSERT_TRUE(sizes.count(name)) << name << acq->Output();
        EXPECT_GT(sizes[name].first, 0) << name;
        EXPECT_GT(sizes[name].second, 0) << name;
        EXPECT_GT(std::filesystem::file_size(shots / (std::string(name) + ".png")), 0u) << name;
    }

    tallyvane->Send("quit");
    const int status = tallyvane->Wait(60s);
    ASSERT_TRUE(WIFEXITED(status)) << status << tallyvane->Output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << tallyvane->Output();
    // CMD_EXIT closes the window without a question.
    acq->Send("exit");
    EXPECT_GE(acq->WaitFor("ack exit 1"), 0) << acq->Output();
    EXPECT_GE(acq->WaitFor("exited 0"), 0) << acq->Output();
    acq->CloseInput();
    EXPECT_EQ(acq->Wait(60s), 0);
    EXPECT_TRUE(BothNamespacesClean());
}

// SIGTERM while a controller is connected: the window closes without a
// question (nobody could answer it), the settings are saved as on every
// close, and the program ends with 0.
TEST_F(RoadTest, SigtermWithAControllerConnectedClosesTheServerWindowAndSaves)
{
    ASSERT_TRUE(HasController()) << "no controller program in this build";
    auto registryValue = [this](const char* name) {
        DWORD size = 0;
        road_setup::WithRegistry(brimlodeRegistry, [&] {
            CVYKRegistry registry(kBrimlodeApplicationName, kBrimlodeProduct, kBrimlodeComponent);
            if (registry.GetValueSize(name, size) == 0)
                size = 0;
        });
        return size;
    };
    ASSERT_EQ(registryValue("Display Registry Settings"), 0u);
    // The server is not started again after its end, which acq-sim reports.
    auto acq = StartAcqSim({"--init", "--respawn", "--respawn-delay", "3600"}, true);
    ASSERT_GE(acq->WaitFor("ack init 1"), 0) << acq->Output();
    auto tallyvane = StartTallyvane();
    ASSERT_GE(tallyvane->WaitFor("[I] Received 'Raw Data'"), 0) << tallyvane->Output();

    ASSERT_GT(serverPid, 0);
    ::kill(serverPid, SIGTERM);
    EXPECT_GE(acq->WaitFor("server ended 0"), 0) << acq->Output();
    EXPECT_EQ(registryValue("Display Registry Settings"), 64u);
    EXPECT_EQ(registryValue("Main Pane"), 8u);

    tallyvane->Send("quit");
    const int status = tallyvane->Wait(60s);
    ASSERT_TRUE(WIFEXITED(status)) << status << tallyvane->Output();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    acq->CloseInput();
    EXPECT_NE(acq->Wait(60s), -1);
    for (const std::string& name : ObjectsInNamespace(surveyNamespace))
        ::unlink(("/dev/shm/" + name).c_str());
    for (const std::string& name : ObjectsInNamespace(remoteNamespace))
        ::unlink(("/dev/shm/" + name).c_str());
}

TEST_F(RoadTest, AKilledControllerIsAPeerThatClosed)
{
    ASSERT_TRUE(HasController()) << "no controller program in this build";
    auto acq = StartAcqSim({"--init"});
    ASSERT_GE(acq->WaitFor("ack init 1"), 0) << acq->Output();
    auto tallyvane = StartTallyvane();
    ASSERT_GE(tallyvane->WaitFor("[I] Received 'Raw Data'"), 0) << tallyvane->Output();
    const int before = acq->LineCount();
    ::kill(tallyvane->pid, SIGKILL);
    EXPECT_NE(tallyvane->Wait(60s), -1);
    EXPECT_GE(acq->WaitFor("': closed by the peer", 60s, before), 0) << acq->Output();
    acq->Send("exit");
    EXPECT_GE(acq->WaitFor("exited 0", 60s), 0) << acq->Output();
    acq->CloseInput();
    EXPECT_EQ(acq->Wait(60s), 0);
    const std::vector<std::string> lines = acq->Lines();
    for (auto line = lines.begin() + before; line != lines.end(); ++line)
        EXPECT_EQ(line->find("[E]"), std::string::npos) << *line;
    // What the killed controller and its displays held stays behind.
    for (const std::string& name : ObjectsInNamespace(remoteNamespace))
        ::unlink(("/dev/shm/" + name).c_str());
}

TEST_F(RoadTest, KilledServerIsRestartedAndTheRoadRecovers)
{
    ASSERT_TRUE(HasController()) << "no controller program in this build";
    auto acq = StartAcqSim({"--init", "--respawn"});
    ASSERT_GE(acq->WaitFor("ack init 1"), 0) << acq->Output();
    auto tallyvane = StartTallyvane();
    const std::string connected = "[I] Connected to '127.0.0.1:" + std::to_string(port) + "'";
    const int first = tallyvane->WaitFor(connected);
    ASSERT_GE(first, 0) << tallyvane->Output();
    const std::string navigation = "NavigationDisplay Sim Vessel ";
    ASSERT_GE(WaitForStub(navigation + "CMD_INIT"), 0) << StubOutput();

    ::kill(serverPid, SIGKILL);
    // A killed server's connection ends as a closed or reset one, never with a stale error.
    const int lost = tallyvane->WaitFor("[I] Receive: closed by the peer", 60s, first);
    EXPECT_GE(lost, 0) << tallyvane->Output();
    EXPECT_GE(acq->WaitFor("ack init 1", 60s, acq->WaitFor("server ended ")), 0) << acq->Output();
    // Named by host name or address, as the link's setting says. Both links
    // connect again, in either order: the data link is the one on the port.
    const std::string onPort = ":" + std::to_string(port) + "'";
    int again = lost;
    do
        again = tallyvane->WaitFor("[I] Connected to '", 60s, again + 1);
    while (again >= 0 && !tallyvane->Lines()[again].ends_with(onPort));
    ASSERT_GE(again, 0) << tallyvane->Output();
    // The navigation display serves the new link: ended and started again
    // when the loss was handled before the new Display Settings came, else
    // kept (a loss handled after them is over) and sent the new data.
    const int atReconnect = static_cast<int>(StubLines().size());
    bool served = false;
    for (const auto end = Clock::now() + 60s; !served && Clock::now() < end; ::usleep(100000)) {
        const int exited = WaitForStub(navigation + "CMD_EXIT", 0s);
        served = exited >= 0 ? WaitForStub(navigation + "CMD_INIT", 0s, exited) >= 0
                             : WaitForStub(navigation + "CMD_RAW_UPDATE", 0s, atReconnect) >= 0;
    }
    EXPECT_TRUE(served) << StubOutput() << tallyvane->Output();
    const int newest = NewestRaw(remote);
    bool moved = false;
    for (const auto end = Clock::now() + 30s; !moved && Clock::now() < end; ::usleep(100000))
        moved = NewestRaw(remote) != newest;
    EXPECT_TRUE(moved);

    EndRoad(*tallyvane, *acq);
    EXPECT_TRUE(BothNamespacesClean());
}

TEST_F(RoadTest, QuitEndsTheControllerInTimeEvenWithAHangingDisplay)
{
    ASSERT_TRUE(HasController()) << "no controller program in this build";
    auto acq = StartAcqSim({"--init"});
    ASSERT_GE(acq->WaitFor("ack init 1"), 0) << acq->Output();
    // A CMD_EXIT time-out far beyond the test's wait: only the quit's own
    // bound on the wait for the displays can end the controller in time.
    road_setup::WithRegistry(tallyvaneRegistry, [] {
        CVYKRegistry registry(road_setup::kControllerRegistryName, 2, 1);
        registry.WriteUInt("Timeout CMD_EXIT [ms]", 3600000);
    });
    auto tallyvane = StartTallyvane({{"VYK_DISPLAY_STUB_HANG", "1"}});
    const std::string navigation = "NavigationDisplay Sim Vessel ";
    const int started = WaitForStub(navigation + "started pid ");
    ASSERT_GE(started, 0) << StubOutput() << tallyvane->Output();
    const std::string line = StubLines()[started];
    const pid_t display = std::atoi(line.substr(line.find("started pid ") + 12).c_str());
    ASSERT_GE(WaitForStub(navigation + "CMD_INIT"), 0) << StubOutput();

    // An hour's time-out would still be running: the quit bounds its wait.
    tallyvane->Send("quit");
    const int status = tallyvane->Wait(120s);
    ASSERT_TRUE(WIFEXITED(status)) << status << tallyvane->Output();
    EXPECT_GE(WaitForStub(navigation + "CMD_EXIT ignored", 0s), 0) << StubOutput();
    bool gone = false;
    for (const auto end = Clock::now() + 30s; !gone && Clock::now() < end; ::usleep(20000))
        gone = ::kill(display, 0) != 0;
    EXPECT_TRUE(gone);

    acq->Send("exit");
    EXPECT_GE(acq->WaitFor("exited 0", 60s), 0) << acq->Output();
    acq->CloseInput();
    EXPECT_EQ(acq->Wait(60s), 0);
}

// ---- The display set the user chose --------------------------------------

// Tallyvane's stored choice of display set through its real start (the first
// Display Settings from Brimlode) and quit: the set folders of the project,
// the active-set file among them, and "Last Active Display Set".
class ActiveSetRoadTest : public RoadTest
{
protected:
    std::filesystem::path SetsFolder() const { return dir / "Harbour" / "Settings" / "Display"; }
    CString SetsFolderText() const { return CString(SystemPathToAnsi(SetsFolder().string()).c_str()) + "\\"; }
    std::filesystem::path ActiveSetFile() const { return SetsFolder() / "Active Project Display Remote.xml"; }

    // The set "Survey": the navigation display Bridge and the helmsman display Aft.
    void StoreSurveySet() const
    {
        dm::CSet set("Survey", "", true);
        set.AddOrUpdateDisplay(dm::CDisplay(12, "Bridge", true, true));
        set.AddOrUpdateDisplay(dm::CDisplay(10, "Aft", true, true));
        std::filesystem::create_directories(SetsFolder());
        ASSERT_TRUE(set.Save(SetsFolderText(), true));
    }
    void WriteActiveSetFile(const char* name) const
    {
        std::filesystem::create_directories(SetsFolder());
        ASSERT_TRUE(CActiveSetFile(SetsFolderText(), true).Write(dm::CSet(name, "", true), false));
    }
    void SetLastActiveSet(const char* name) const
    {
        road_setup::WithRegistry(tallyvaneRegistry, [name] {
            CVYKRegistry(road_setup::kControllerRegistryName, 2, 1).WriteCString("Last Active Display Set", name);
        });
    }
    // Empty when the value is missing.
    std::string LastActiveSet() const
    {
        CString name;
        road_setup::WithRegistry(tallyvaneRegistry, [&name] {
            CVYKRegistry(road_setup::kControllerRegistryName, 2, 1).ReadCString("Last Active Display Set", name);
        });
        return name.Str();
    }
    static std::string Bytes(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The files kept aside of file, beside it.
    static std::vector<std::filesystem::path> KeptAside(const std::filesystem::path& file)
    {
        std::vector<std::filesystem::path> asides;
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
            if (entry.path().filename().string().starts_with(file.filename().string() + ".damaged-"))
                asides.push_back(entry.path());
        return asides;
    }
    // The stand-in lines of the displays of any set (the proxy's excluded).
    std::vector<std::string> DisplayLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : StubLines())
            if (!line.starts_with("Proxy "))
                lines.push_back(line);
        return lines;
    }
    long CountStub(const std::string& text) const
    {
        const std::vector<std::string> lines = StubLines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
};

// The active-set file cannot be used: it does not read, names a set whose
// folder is gone or whose set file does not load, or names no folder of the
// sets folder. Each start starts no set and says so in one line; the file and
// the set's file stay where they are with their bytes, the quit writes nothing
// over them, nothing outside the sets folder, and the stored choice stays.
// The damaged active-set file used to be moved aside, so the next start ran
// the project's default set and stored it as the choice; a damaged set file
// was moved aside and the quit wrote an empty set under its name, which the
// next start loaded without a word; ".." made the quit write a set file into
// the parent of the sets folder, "../../../outside" a set "outside" in it.
TEST_F(ActiveSetRoadTest, AChoiceThatCannotBeUsedStartsNoSetAtEveryStartAndStaysAsStored)
{
    ASSERT_TRUE(HasController()) << "no controller program in this build";
    StoreSurveySet();
    SetLastActiveSet("Survey");
    const std::string activeSetFile = ActiveSetFile().string();
    const std::filesystem::path goneSetFile = SetsFolder() / "Gone" / "Settings.Displays.Gone.xml";
    const std::string damaged = "<?xml version=\"1.0\"?>\n<settings><Displays><General><ActiveSet>Sur";
    // Where a set could have been written that must not be.
    const std::filesystem::path outside = dir / "outside";
    std::filesystem::create_directories(outside);
    struct sCase
    {
        const char* what;
        std::function<void()> arrange;
        std::string said; // the line after the file's path, before ": no set is started."
        std::filesystem::path keptAsItIs;
    };
    const sCase cases[] = {
        {"a damaged file", [&] { std::ofstream(activeSetFile, std::ios::binary) << damaged; }, " could not be read",
         ActiveSetFile()},
        {"a set whose folder is gone", [&] { WriteActiveSetFile("Gone"); },
         " names the set \"Gone\", which could not be loaded", {}},
        {"a set whose file is damaged",
         [&] {
             WriteActiveSetFile("Gone");
             std::filesystem::create_directories(goneSetFile.parent_path());
             std::ofstream(goneSetFile, std::ios::binary) << damaged;
         },
         " names the set \"Gone\", which could not be loaded", goneSetFile},
        {"the parent folder", [&] { WriteActiveSetFile(".."); }, " names \"..\", which is no set name", {}},
        {"a folder outside", [&] { WriteActiveSetFile("../../../outside"); },
         " names \"../../../outside\", which is no set name", {}},
    };
    auto acq = StartAcqSim({"--init"});
    ASSERT_GE(acq->WaitFor("ack init 1"), 0) << acq->Output();
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const std::string stored = Bytes(ActiveSetFile());
        const std::string storedSetFile = c.keptAsItIs.empty() ? std::string() : Bytes(c.keptAsItIs);
        const std::size_t displaysBefore = DisplayLines().size();
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            auto tallyvane = StartTallyvane();
            const int said = tallyvane->WaitFor("[E] The active-set file ");
            ASSERT_GE(said, 0) << tallyvane->Output();
            tallyvane->Send("quit");
            ASSERT_EQ(tallyvane->Wait(60s), 0) << tallyvane->Output();

            const std::string line = "[E] The active-set file " + activeSetFile + c.said + ": no set is started.";
            EXPECT_TRUE(tallyvane->Lines()[said].ends_with(line)) << tallyvane->Lines()[said] << "\n" << line;
            EXPECT_EQ(CountLines(*tallyvane, "active-set file"), 1) << tallyvane->Output();
            // No set ran, and what was stored is stored still, where it was.
            EXPECT_EQ(DisplayLines().size(), displaysBefore) << StubOutput();
            EXPECT_EQ(Bytes(ActiveSetFile()), stored);
            EXPECT_EQ(LastActiveSet(), "Survey");
            if (!c.keptAsItIs.empty()) {
                EXPECT_EQ(Bytes(c.keptAsItIs), storedSetFile);
                EXPECT_TRUE(KeptAside(c.keptAsItIs).empty());
            }
            // Nothing made: no default set, no set file beside the sets
            // folder, no set in or of the folder outside.
            EXPECT_FALSE(std::filesystem::exists(SetsFolder() / projectName)) << projectName;
            EXPECT_FALSE(std::filesystem::exists(SetsFolder().parent_path() / "Settings.Displays....xml"));
            EXPECT_FALSE(std::filesystem::exists(SetsFolder() / "outside"));
            EXPECT_TRUE(std::filesystem::is_empty(outside));
            if (c.keptAsItIs != goneSetFile) {
                EXPECT_FALSE(std::filesystem::exists(goneSetFile));
            }
        }
        std::filesystem::remove_all(SetsFolder() / "Gone");
    }
    acq->Send("exit");
    EXPECT_GE(acq->WaitFor("exited 0", 60s), 0) << acq->Output();
    acq->CloseInput();
    EXPECT_EQ(acq->Wait(60s), 0);
}

// Headless, "set Survey" on standard input starts the set once the first
// Display Settings came and the current computation is known, and the quit
// stores it as the choice. It used to be "not available now" at any time:
// only a status view, which a headless run has not, knew the computation.
TEST_F(ActiveSetRoadTest, TheSetCommandStartsASetHeadless)
{
    ASSERT_TRUE(HasController()) << "no controller program in this build";
    StoreSurveySet();
    // No set on start-up.
    WriteActiveSetFile("Survey");
    road_setup::WithRegistry(tallyvaneRegistry, [] {
        CVYKRegistry(road_setup::kControllerRegistryName, 2, 1).WriteInt("Display Set Retrieve Mode", 0);
    });
    auto acq = StartAcqSim({"--init"});
    ASSERT_GE(acq->WaitFor("ack init 1"), 0) << acq->Output();
    auto tallyvane = StartTallyvane();
    const std::string refused = "'set' is not available now";
    const std::string bridge = "NavigationDisplay Bridge ";
    bool started = false;
    // Refused until the link is up and the computation known; each refusal
    // is answered at once, so the command is sent again after it.
    for (const auto end = Clock::now() + 60s; !started && Clock::now() < end;) {
        const long refusals = CountLines(*tallyvane, refused);
        ASSERT_TRUE(tallyvane->Send("set Survey")) << tallyvane->Output();
        for (const auto wait = Clock::now() + 30s; Clock::now() < wait; ::usleep(50000)) {
            started = WaitForStub(bridge + "CMD_INIT", 0s) >= 0;
            if (started || CountLines(*tallyvane, refused) > refusals)
                break;
        }
    }
    ASSERT_TRUE(started) << tallyvane->Output() << StubOutput();
    EXPECT_GE(WaitForStub("HelmsmanDisplay Aft CMD_INIT"), 0) << StubOutput();
    EndRoad(*tallyvane, *acq);
    EXPECT_EQ(LastActiveSet(), "Survey");
    CString named;
    EXPECT_TRUE(CActiveSetFile(SetsFolderText(), true).ReadActiveSet(named));
    EXPECT_STREQ(named, "Survey");
}

// A quit while the link to Brimlode is down stores the set the link loss
// closed, so the next start runs both its displays again. The quit used to
// store the closed (empty) set, and the next start lost the user's set.
TEST_F(ActiveSetRoadTest, AQuitWhileTheLinkIsDownStoresTheSetTheLossClosed)
{
    ASSERT_TRUE(HasController()) << "no controller program in this build";
    StoreSurveySet();
    WriteActiveSetFile("Survey");
    SetLastActiveSet("Survey");
    const std::string bridge = "NavigationDisplay Bridge ";
    const std::string aft = "HelmsmanDisplay Aft ";
    {
        auto acq = StartAcqSim({"--init"});
        ASSERT_GE(acq->WaitFor("ack init 1"), 0) << acq->Output();
        auto tallyvane = StartTallyvane();
        ASSERT_GE(WaitForStub(bridge + "CMD_INIT"), 0) << StubOutput() << tallyvane->Output();
        ASSERT_GE(WaitForStub(aft + "CMD_INIT"), 0) << StubOutput() << tallyvane->Output();
        // Brimlode ends: the link is down and the set is closed.
        acq->Send("exit");
        EXPECT_GE(acq->WaitFor("exited 0", 60s), 0) << acq->Output();
        acq->CloseInput();
        EXPECT_EQ(acq->Wait(60s), 0);
        EXPECT_GE(WaitForStub(bridge + "ended"), 0) << StubOutput() << tallyvane->Output();
        EXPECT_GE(WaitForStub(aft + "ended"), 0) << StubOutput() << tallyvane->Output();
        tallyvane->Send("quit");
        ASSERT_EQ(tallyvane->Wait(60s), 0) << tallyvane->Output();
    }
    CString named;
    EXPECT_TRUE(CActiveSetFile(SetsFolderText(), true).ReadActiveSet(named));
    EXPECT_STREQ(named, "Survey");
    EXPECT_EQ(LastActiveSet(), "Survey");
    dm::CSet survey;
    ASSERT_TRUE(survey.Load(SetsFolderText() + "Survey"));
    EXPECT_EQ(survey.CountActiveDisplays(), 2);

    // The next start runs both displays again.
    auto acq = StartAcqSim({"--init"});
    ASSERT_GE(acq->WaitFor("ack init 1"), 0) << acq->Output();
    auto tallyvane = StartTallyvane();
    const int bridgeAgain = WaitForStub(bridge + "CMD_INIT", 60s, WaitForStub(bridge + "ended") + 1);
    EXPECT_GE(bridgeAgain, 0) << StubOutput() << tallyvane->Output();
    EXPECT_GE(WaitForStub(aft + "CMD_INIT", 60s, WaitForStub(aft + "ended") + 1), 0) << StubOutput();
    EXPECT_EQ(CountStub(bridge + "started "), 2) << StubOutput();
    EXPECT_EQ(CountStub(aft + "started "), 2) << StubOutput();
    EXPECT_EQ(CountLines(*tallyvane, "active-set file"), 0) << tallyvane->Output();
    EndRoad(*tallyvane, *acq);
}

// A data buffer whose header claims more blocks than its segment holds: the
// server says so once, relays the other buffers meanwhile, and relays that
// one again once it is written whole.
TEST_F(RoadTest, ADamagedBufferIsLoggedOnceWhileTheOthersGoOn)
{
    ASSERT_TRUE(HasController()) << "no controller program in this build";
    auto acq = StartAcqSim({"--init"});
    ASSERT_GE(acq->WaitFor("ack init 1"), 0) << acq->Output();
    auto tallyvane = StartTallyvane();
    ASSERT_GE(tallyvane->WaitFor("[I] Received 'Result Data'"), 0) << tallyvane->Output();
    ASSERT_GE(tallyvane->WaitFor("[I] Received 'General Data'"), 0) << tallyvane->Output();

    const std::string damage = "[E] IPC buffer 'SIM_RESULT' has a damaged layout";
    acq->Send("damage SIM_RESULT");
    ASSERT_GE(acq->WaitFor("ack damage 1"), 0) << acq->Output();
    ASSERT_GE(acq->WaitFor(damage), 0) << acq->Output();

    // The others keep coming: the raw ring moves on and the general block
    // changes, again and again. Messages packed before the damage may still
    // be on their way at first: the damaged buffer's copy on the remote side
    // holds still from the second change of the others on.
    const auto othersMoveOn = [&] {
        const std::vector<std::string> general = Dump("SIM_GENERAL", remote);
        const int newest = NewestRaw(remote);
        bool rawMoved = false;
        bool generalChanged = false;
        for (const auto end = Clock::now() + 60s; !(rawMoved && generalChanged) && Clock::now() < end;
             ::usleep(100000)) {
            rawMoved = rawMoved || NewestRaw(remote) != newest;
            generalChanged = generalChanged || Dump("SIM_GENERAL", remote) != general;
        }
        return rawMoved && generalChanged;
    };
    EXPECT_TRUE(othersMoveOn());
    EXPECT_TRUE(othersMoveOn());
    const std::vector<std::string> result = Dump("SIM_RESULT", remote);
    EXPECT_TRUE(othersMoveOn());
    EXPECT_TRUE(othersMoveOn());
    EXPECT_EQ(Dump("SIM_RESULT", remote), result);

    // Written whole again, it goes out again.
    acq->Send("mend SIM_RESULT");
    ASSERT_GE(acq->WaitFor("ack mend 1"), 0) << acq->Output();
    EXPECT_GE(acq->WaitFor("[I] IPC buffer 'SIM_RESULT' is whole again"), 0) << acq->Output();
    bool resultChanged = false;
    for (const auto end = Clock::now() + 60s; !resultChanged && Clock::now() < end; ::usleep(100000))
        resultChanged = Dump("SIM_RESULT", remote) != result;
    EXPECT_TRUE(resultChanged);

    EndRoad(*tallyvane, *acq);
    EXPECT_EQ(CountLines(*acq, damage), 1) << acq->Output();
    EXPECT_TRUE(BothNamespacesClean());
}

// Every other buffer the server reads of the acquisition program, damaged in
// turn on a running road: the server says so once and stays up while the
// commands that read it come and go, the data buffers go on meanwhile, and
// once the buffer is put back it is read again.
struct sDamagedBuffer
{
    const char* test;
    const char* buffer; // as acq-sim names it ("settings": the settings buffer)
    const char* where;  // acq-sim's form of damage: "" (the header's count) or "last" (the last block)
};

class DamagedBufferTest : public RoadTest, public ::testing::WithParamInterface<sDamagedBuffer>
{
};

TEST_P(DamagedBufferTest, IsLoggedOnceWhileTheOthersGoOnAndReadAgainWhenWhole)
{
    ASSERT_TRUE(HasController()) << "no controller program in this build";
    const sDamagedBuffer& kind = GetParam();
    auto acq = StartAcqSim({"--init"});
    const int ready = acq->WaitFor("ready ");
    ASSERT_GE(ready, 0) << acq->Output();
    ASSERT_GE(acq->WaitFor("ack init 1"), 0) << acq->Output();
    auto tallyvane = StartTallyvane();
    ASSERT_GE(tallyvane->WaitFor("[I] Received 'Raw Data'"), 0) << tallyvane->Output();
    const std::string name =
        std::string(kind.buffer) == "settings" ? acq->Lines()[ready].substr(6, 13) + "_SETTINGS" : kind.buffer;

    // Every command that reads the buffer: the start, new settings, new monitor settings.
    const auto readAgain = [&] {
        for (const char* command : {"init", "cmd 5", "monitor"}) {
            const int before = acq->LineCount();
            acq->Send(command);
            const std::string word = std::string(command).substr(0, std::string(command).find(' '));
            ASSERT_GE(acq->WaitFor("ack " + word + " 1", 60s, before), 0) << command << "\n" << acq->Output();
        }
    };
    // The raw ring keeps moving on the remote side.
    const auto rawMovesOn = [&] {
        const int newest = NewestRaw(remote);
        for (const auto end = Clock::now() + 60s; Clock::now() < end; ::usleep(100000))
            if (NewestRaw(remote) != newest)
                return true;
        return false;
    };

    const std::string damage = "[E] IPC buffer '" + name + "' has a damaged layout";
    const int damaged = acq->LineCount();
    acq->Send(std::string("damage ") + kind.buffer + " " + kind.where);
    ASSERT_GE(acq->WaitFor("ack damage 1", 60s, damaged), 0) << acq->Output();
    readAgain();
    ASSERT_GE(acq->WaitFor(damage, 60s, damaged), 0) << acq->Output();
    EXPECT_TRUE(rawMovesOn());
    readAgain();
    EXPECT_TRUE(rawMovesOn());

    const int mended = acq->LineCount();
    acq->Send(std::string("mend ") + kind.buffer);
    ASSERT_GE(acq->WaitFor("ack mend 1", 60s, mended), 0) << acq->Output();
    readAgain();
    EXPECT_GE(acq->WaitFor("[I] IPC buffer '" + name + "' is whole again", 60s, mended), 0) << acq->Output();
    EXPECT_TRUE(rawMovesOn());

    EndRoad(*tallyvane, *acq);
    EXPECT_EQ(CountLines(*acq, damage), 1) << acq->Output();
    EXPECT_TRUE(BothNamespacesClean());
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, DamagedBufferTest,
    ::testing::Values(sDamagedBuffer{"Settings", "settings", "last"},
                      sDamagedBuffer{"GridUpdateRectangle", "GRID_UPDATE_RECTANGLE", ""},
                      sDamagedBuffer{"TideSettings", "TIDE_SETTINGS_BUFFER", ""},
                      sDamagedBuffer{"MonitorSettings", "MONITOR_SETT", ""},
                      sDamagedBuffer{"SharedDisplayFiles", "SDF_BUFFER", ""},
                      sDamagedBuffer{"Session", "CTRL_SESSION_BUFFER", ""},
                      sDamagedBuffer{"SessionHistory", "CTRL_SESSIONHISTORY_BUFFER", ""},
                      sDamagedBuffer{"EventSettings", "VEvtSettings", ""}),
    [](const auto& info) { return std::string(info.param.test); });

} // namespace e2e
