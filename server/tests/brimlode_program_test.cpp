#include "core/tests/crash_test_support.h"
#include "core/tests/environment_guard.h"
#include "ipc/child_process.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"
#include "platform/kernel/tests/kernel_test_support.h"
#include "platform/registry/tests/file_alone.h"
#include "server/server_settings.h"
#include "settings/vyk_registry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The brimlode program in a process of its own, with its own registry file,
// home and IPC namespace, its standard output read through a pipe.
class BrimlodeProcess
{
public:
    // arguments follow the program's name; each environment pair is set in
    // the child (an empty value unsets it); withErrors reads standard error too.
    using Variables = std::vector<std::pair<std::string, std::string>>;
    explicit BrimlodeProcess(const std::filesystem::path& folder,
                             const std::vector<std::string>& arguments = {"--headless"},
                             const Variables& environment = {}, bool withErrors = false)
    {
        std::vector<std::string> argumentTexts{VYK_BRIMLODE_PROGRAM};
        argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : argumentTexts)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
            return;
        const std::string registry = (folder / "registry.sqlite3").string();
        const std::string home = (folder / "home").string();
        std::filesystem::create_directories(home);
        const std::string space = "prog" + std::to_string(::getpid()) + "-" + folder.filename().string();
        m_space = space;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(pipeEnds[1], 1);
            ::unsetenv("Prefix");
            ::setenv("VYK_REGISTRY_FILE", registry.c_str(), 1);
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
            ::setenv("VYK_IPC_NAMESPACE", space.c_str(), 1);
            ::setenv("VYK_SHARE_SERVICE", "none", 1);
            for (const auto& [name, value] : environment) {
                if (value.empty())
                    ::unsetenv(name.c_str());
                else
                    ::setenv(name.c_str(), value.c_str(), 1);
            }
            if (withErrors)
                ::dup2(pipeEnds[1], 2);
            ::execv(VYK_BRIMLODE_PROGRAM, argv.data());
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        m_output = pipeEnds[0];
    }
    ~BrimlodeProcess()
    {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0)
            ::close(m_output);
    }

    // Reads standard output until a line holds the text or the time is up.
    bool WaitForOutput(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (output.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd poller{m_output, POLLIN, 0};
            if (::poll(&poller, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char chunk[4096];
            const ssize_t got = ::read(m_output, chunk, sizeof chunk);
            if (got <= 0)
                return false;
            output.append(chunk, static_cast<std::size_t>(got));
        }
        return true;
    }

    // The exit code, 128 + the signal for a killed process; -1 on time-out.
    int Wait(std::chrono::seconds limit = std::chrono::seconds(60))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end)
                return -1;
            ::usleep(10000);
        }
        m_reaped = true;
        if (WIFEXITED(status))
            return WEXITSTATUS(status);
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    }

    pid_t Pid() const { return m_pid; }
    std::string output;

    // The program's IPC namespace.
    const std::string& Space() const { return m_space; }

private:
    std::string m_space;
    pid_t m_pid = -1;
    int m_output = -1;
    bool m_reaped = false;
};

class BrimlodeProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() /
                 ("vyk-brimlode-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    std::filesystem::path folder;
};

const char* const kNoParentLine =
    "[E] The environment variable \"Prefix\" is not set: no parent program, nothing is served";

TEST_F(BrimlodeProgramTest, CloseSignalsEndItWithExitCodeZero)
{
    for (int signal : {SIGTERM, SIGINT}) {
        BrimlodeProcess program(folder);
        ASSERT_GT(program.Pid(), 0);
        ASSERT_TRUE(program.WaitForOutput(kNoParentLine)) << program.output;
        ::kill(program.Pid(), signal);
        EXPECT_EQ(program.Wait(), 0) << "signal " << signal;
    }
}

TEST_F(BrimlodeProgramTest, PrintsLogLinesWithTheTimeOfDay)
{
    BrimlodeProcess program(folder);
    ASSERT_TRUE(program.WaitForOutput(kNoParentLine)) << program.output;
    const std::size_t at = program.output.find(kNoParentLine);
    const std::size_t lineStart = program.output.rfind('\n', at) == std::string::npos ? 0 : program.output.rfind('\n', at) + 1;
    const std::string time = program.output.substr(lineStart, at - lineStart);
    // "hh:mm:ss.fff "
    ASSERT_EQ(time.size(), 13u) << time;
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(time[8], '.');
    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
}

// The worker names its thread "Vyk.Zelvo.brimlode.Worker"; the system keeps
// the first 15 characters of a thread's name.
// A damaged registry file is named beside the line that the project
// settings could not be loaded; the program goes on with its defaults.
TEST_F(BrimlodeProgramTest, DamagedRegistryFileIsNamed)
{
    const std::filesystem::path registry = folder / "registry.sqlite3";
    std::ofstream(registry, std::ios::binary) << std::string(8192, '\x5A');
    BrimlodeProcess program(folder);
    ASSERT_TRUE(program.WaitForOutput(kNoParentLine)) << program.output;
    EXPECT_NE(program.output.find("[E] The project settings could not be loaded"), std::string::npos) << program.output;
    EXPECT_NE(program.output.find("[E] The registry file \"" + registry.string() +
                                  "\" could not be read: it is damaged or out of reach"),
              std::string::npos)
        << program.output;
    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    // The damaged file is left as it was.
    EXPECT_EQ(std::filesystem::file_size(registry), 8192u);
}

TEST_F(BrimlodeProgramTest, WorkerThreadIsNamedAfterTheProgram)
{
    BrimlodeProcess program(folder);
    ASSERT_TRUE(program.WaitForOutput(kNoParentLine)) << program.output;
    std::vector<std::string> names;
    const std::filesystem::path tasks = "/proc/" + std::to_string(program.Pid()) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    EXPECT_NE(std::find(names.begin(), names.end(), std::string("Vyk.Zelvo.brimlode.Worker").substr(0, 15)),
              names.end());
    ::kill(program.Pid(), SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
}

TEST_F(BrimlodeProgramTest, SegmentationFaultEndsItWithACrashLog)
{
    BrimlodeProcess program(folder);
    ASSERT_TRUE(program.WaitForOutput(kNoParentLine)) << program.output;
    ::kill(program.Pid(), SIGSEGV);
    EXPECT_EQ(program.Wait(), 139);
    // A crashed program cannot remove its shared objects.
    vyk::kernel::testing::RemoveObjectsInNamespace(program.Space());
    bool crashLog = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "home"))
        crashLog = crashLog || (entry.is_regular_file() && entry.path().string().find("rash") != std::string::npos);
    EXPECT_TRUE(crashLog);
}

// The worker's stack overflows (a preloaded probe makes it recurse as it is
// named): the report, made on the worker's alternate stack, leaves the small
// dump, the log and the full dump, and the program ends with the crash's
// code within the report's bound.
TEST_F(BrimlodeProgramTest, StackOverflowOnTheWorkerLeavesTheThreeCrashFiles)
{
    const std::filesystem::path appData = folder / "appdata";
    BrimlodeProcess program(folder, {"--headless"},
                            crash_testing::OverflowProbeEnvironment("Vyk.Zelvo.brimlode.Worker", appData), true);
    ASSERT_TRUE(program.WaitForOutput("A stack overflow occurred", std::chrono::seconds(120))) << program.output;
    EXPECT_EQ(program.Wait(std::chrono::seconds(120)), 128 + SIGSEGV);
    vyk::kernel::testing::RemoveObjectsInNamespace(program.Space());
    EXPECT_EQ(crash_testing::CrashFileKinds(appData, "brimlode"), crash_testing::kWholeReport);
}

// The acquisition program's side of the handshake, in the test: its exit
// command ends the program, which first says so with EVT_CLOSE.
TEST_F(BrimlodeProgramTest, ExitCommandOfTheParentEndsItWithExitCodeZero)
{
    namespace kernel = vyk::kernel;
    const std::string home = (folder / "home").string();
    std::filesystem::create_directories(home);
    const std::string space = "exit" + std::to_string(::getpid());
    ::setenv("VYK_REGISTRY_FILE", (folder / "registry.sqlite3").c_str(), 1);
    ::setenv("VYK_IPC_NAMESPACE", space.c_str(), 1);
    ::setenv("VYK_SHARE_SERVICE", "none", 1);
    const std::string savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("HOME", home.c_str(), 1);
    {
        const CString commandLine = CString("\"") + VYK_BRIMLODE_PROGRAM + "\" --headless";
        CChildProcess parent(commandLine, kernel::GetCurrentProcessId(), 1, 0, kernel::NORMAL_PRIORITY_CLASS, 0,
                             nullptr);
        ASSERT_TRUE(parent.IsStarted());
        CNamedIpcBuffer* settings = parent.GetSettingsBuffer();
        ASSERT_TRUE(settings->Lock());
        settings->Buffer().AddBlock(1, sizeof(sChildCommand) * 16, sizeof(sChildCommand));
        settings->Unlock();
        parent.WriteCommand(CMD_EXIT);
        // Bounds far above a start on a loaded machine (the program loads Qt).
        EXPECT_TRUE(parent.NotifyNewSettings(60000));
        EXPECT_TRUE(parent.IsEventSignalled(EVT_CLOSE, 60000));
        HANDLE process = parent.OpenProcessHandle();
        ASSERT_NE(process, nullptr);
        EXPECT_EQ(kernel::WaitForSingleObject(process, 60000), WAIT_OBJECT_0);
        DWORD exitCode = 99;
        EXPECT_TRUE(kernel::GetExitCodeProcess(process, &exitCode));
        EXPECT_EQ(exitCode, 0u);
        kernel::CloseHandle(process);
    }
    ::setenv("HOME", savedHome.c_str(), 1);
    ::unsetenv("VYK_SHARE_SERVICE");
}

// An X display name nobody serves on this machine (no socket, no lock), so
// the test never meets a virtual display another program started.
std::string AbsentDisplay()
{
    for (int number = 150;; ++number) {
        const std::string n = std::to_string(number);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + n) && !std::filesystem::exists("/tmp/.X" + n + "-lock"))
            return ":" + n;
    }
}

// The window or not: a bad argument, no display, a display that cannot be
// opened.
TEST_F(BrimlodeProgramTest, ArgumentsAndDisplayDecideTheWindow)
{
    const BrimlodeProcess::Variables noDisplay{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
    {
        BrimlodeProcess usage(folder, {"--window"}, noDisplay, true);
        EXPECT_EQ(usage.Wait(), 2);
        usage.WaitForOutput("\n", std::chrono::seconds(10));
        EXPECT_EQ(usage.output, "usage: brimlode [--headless]\n");
    }
    {
        BrimlodeProcess headless(folder, {}, noDisplay, true);
        ASSERT_TRUE(headless.WaitForOutput(kNoParentLine)) << headless.output;
        EXPECT_TRUE(headless.output.starts_with("brimlode: no display, running without windows\n")) << headless.output;
        ::kill(headless.Pid(), SIGTERM);
        EXPECT_EQ(headless.Wait(), 0) << headless.output;
    }
    {
        // A display named but not there: Qt's reason and code 2, no crash.
        BrimlodeProcess broken(folder, {}, {{"DISPLAY", AbsentDisplay()}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}},
                               true);
        EXPECT_EQ(broken.Wait(), 2);
        broken.WaitForOutput("brimlode: ", std::chrono::seconds(10));
        EXPECT_NE(broken.output.find("brimlode: "), std::string::npos) << broken.output;
    }
}

// With its window (offscreen): SIGTERM closes it without a question, saves the
// settings and ends the program with 0.
TEST_F(BrimlodeProgramTest, WindowClosesOnSigtermAndSavesTheSettings)
{
    BrimlodeProcess windowed(
        folder, {},
        {{"QT_QPA_PLATFORM", "offscreen"},
         {"LSAN_OPTIONS", std::string("suppressions=") + VYK_QT_LSAN_SUPPRESSIONS + ":print_suppressions=0"}});
    ASSERT_TRUE(windowed.WaitForOutput(kNoParentLine)) << windowed.output;
    ::kill(windowed.Pid(), SIGTERM);
    EXPECT_EQ(windowed.Wait(), 0) << windowed.output;
    ::setenv("VYK_REGISTRY_FILE", (folder / "registry.sqlite3").c_str(), 1);
    CVYKRegistry registry(kBrimlodeApplicationName, kBrimlodeProduct, kBrimlodeComponent);
    int version = 0;
    EXPECT_NE(registry.ReadInt("Registry Version", version), 0);
    EXPECT_EQ(version, 1);
    DWORD size = 0;
    EXPECT_NE(registry.GetValueSize("Display Registry Settings", size), 0);
    EXPECT_EQ(size, 64u);
    ::unsetenv("VYK_REGISTRY_FILE");
}

// Brimlode started as the acquisition program starts it, in the folder's
// registry file and a namespace of its own, and ended by the parent's exit
// command; its exit code, -1 when it did not end.
int EndThroughTheParent(const std::filesystem::path& folder, bool window)
{
    namespace kernel = vyk::kernel;
    const std::string space = "road" + std::to_string(::getpid()) + "-" + folder.filename().string();
    EnvironmentGuard environment;
    environment.Set("VYK_REGISTRY_FILE", (folder / "registry.sqlite3").c_str());
    environment.Set("VYK_IPC_NAMESPACE", space.c_str());
    environment.Set("VYK_SHARE_SERVICE", "none");
    std::filesystem::create_directories(folder / "home");
    environment.Set("HOME", (folder / "home").c_str());
    if (window) {
        environment.Set("QT_QPA_PLATFORM", "offscreen");
        environment.Set("LSAN_OPTIONS",
                        (std::string("suppressions=") + VYK_QT_LSAN_SUPPRESSIONS + ":print_suppressions=0").c_str());
    }
    const CString commandLine = CString("\"") + VYK_BRIMLODE_PROGRAM + (window ? "\"" : "\" --headless");
    CChildProcess parent(commandLine, kernel::GetCurrentProcessId(), 1, 0, kernel::NORMAL_PRIORITY_CLASS, 0, nullptr);
    if (!parent.IsStarted())
        return -1;
    CNamedIpcBuffer* settings = parent.GetSettingsBuffer();
    if (!settings->Lock())
        return -1;
    settings->Buffer().AddBlock(1, sizeof(sChildCommand) * 16, sizeof(sChildCommand));
    settings->Unlock();
    parent.WriteCommand(CMD_EXIT);
    // Bounds far above a start on a loaded machine (the program loads Qt).
    EXPECT_TRUE(parent.NotifyNewSettings(60000));
    HANDLE process = parent.OpenProcessHandle();
    if (process == nullptr)
        return -1;
    DWORD exitCode = 99;
    const bool ended = kernel::WaitForSingleObject(process, 60000) == WAIT_OBJECT_0 &&
                       kernel::GetExitCodeProcess(process, &exitCode);
    kernel::CloseHandle(process);
    return ended ? static_cast<int>(exitCode) : -1;
}

// After every road to a normal end the registry file holds the settings by
// itself (the program used to leave them all in the log beside it, and the
// file alone had not even its tables): the value stored before the start and,
// with the window, what the close saved. A reader of another process that
// keeps the close's save out of the file delays the end a bounded time only,
// and the program says so.
TEST_F(BrimlodeProgramTest, AfterItsEndTheRegistryFileAloneHoldsItsSettings)
{
    const struct
    {
        const char* road;
        bool window;
        bool parentExit; // else SIGTERM
        bool olderRead;  // another process reads a snapshot from before the start
    } cases[] = {
        {"headless, SIGTERM", false, false, false},
        {"headless, the parent's exit command", false, true, false},
        {"window, SIGTERM", true, false, false},
        {"window, the parent's exit command", true, true, false},
        {"window, SIGTERM, another process reading", true, false, true},
    };
    const std::string qtLeaks = std::string("suppressions=") + VYK_QT_LSAN_SUPPRESSIONS + ":print_suppressions=0";
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        const std::filesystem::path road = folder / ("road" + std::to_string(number++));
        std::filesystem::create_directories(road);
        const std::filesystem::path file = road / "registry.sqlite3";
        {
            EnvironmentGuard environment;
            environment.Set("VYK_REGISTRY_FILE", file.c_str());
            ASSERT_NE(CVYKRegistry(kBrimlodeApplicationName, kBrimlodeProduct, kBrimlodeComponent)
                          .WriteInt("Command Port Number", 2345),
                      0);
        }
        sqlite3* reader = nullptr;
        if (c.olderRead) {
            ASSERT_EQ(sqlite3_open(file.c_str(), &reader), SQLITE_OK);
            sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM reg_values", nullptr, nullptr, nullptr);
        }
        std::string output;
        if (c.parentExit) {
            EXPECT_EQ(EndThroughTheParent(road, c.window), 0);
        } else {
            BrimlodeProcess::Variables environment;
            if (c.window)
                environment = {{"QT_QPA_PLATFORM", "offscreen"}, {"LSAN_OPTIONS", qtLeaks}};
            const std::vector<std::string> arguments =
                c.window ? std::vector<std::string>{} : std::vector<std::string>{"--headless"};
            BrimlodeProcess program(road, arguments, environment);
            ASSERT_TRUE(program.WaitForOutput(kNoParentLine)) << program.output;
            ::kill(program.Pid(), SIGTERM);
            EXPECT_EQ(program.Wait(), 0) << program.output;
            // The rest of the output, up to its end.
            program.WaitForOutput(std::string(1, '\0'), std::chrono::seconds(30));
            output = program.output;
        }
        const std::string kept = "[E] The registry file \"" + file.string() + "\" could not take in its log";
        EXPECT_EQ(output.find(kept) != std::string::npos, c.olderRead) << output;
        // Whole by itself also when the reader kept the log out.
        EXPECT_EQ(registry_testing::IntegrityOfFileAlone(file, road), "ok");
        if (reader != nullptr) {
            sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(reader);
            // The next end of a process that has the file open takes the log in.
            EnvironmentGuard environment;
            environment.Set("VYK_REGISTRY_FILE", file.c_str());
            EXPECT_EQ(Vyk::registry::CheckpointFiles(), std::vector<std::string>{});
        }
        const std::filesystem::path alone = registry_testing::CopyOfFileAlone(file, road);
        ASSERT_FALSE(alone.empty());
        EnvironmentGuard environment;
        environment.Set("VYK_REGISTRY_FILE", alone.c_str());
        CVYKRegistry registry(kBrimlodeApplicationName, kBrimlodeProduct, kBrimlodeComponent);
        int port = 0;
        EXPECT_NE(registry.ReadInt("Command Port Number", port), 0);
        EXPECT_EQ(port, 2345);
        DWORD size = 0;
        EXPECT_EQ(registry.GetValueSize("Display Registry Settings", size) != 0 && size == 64u, c.window);
    }
}

} // namespace
