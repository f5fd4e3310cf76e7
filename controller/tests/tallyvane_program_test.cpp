// The tallyvane program itself, started as a real process in the test's own
// registry file and IPC namespace.
#include "controller/tests/tallyvane_test_support.h"
#include "controller/worker.h"
#include "core/tests/crash_test_support.h"
#include "display_manager/display_kinds.h"
#include "display_manager/set_storage.h"
#include "link/message_header.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"
#include "platform/registry/registry.h"
#include "platform/registry/tests/file_alone.h"
#include "settings/settings_provider.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

namespace tallyvane_program_test {

using tallyvane_testing::ProjectFixture;
namespace kernel = vyk::kernel;
using namespace std::chrono_literals;

// One running tallyvane: its standard input is a pipe, its outputs files.
class Program
{
public:
    // window: without --headless (the caller's environment names the display).
    Program(const std::filesystem::path& folder, const std::string& name, std::vector<std::string> environment,
            bool window = false)
        : m_out(folder / (name + ".out")), m_err(folder / (name + ".err"))
    {
        int input[2];
        EXPECT_EQ(::pipe(input), 0);
        const int out = ::open(m_out.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        const int err = ::open(m_err.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        kernel::ProcessStartup startup;
        startup.arguments = {VYK_TALLYVANE_PROGRAM};
        if (!window)
            startup.arguments.push_back("--headless");
        startup.environment = std::move(environment);
        startup.workingDirectory = folder.string();
        startup.standardInput = input[0];
        startup.standardOutput = out;
        startup.standardError = err;
        startup.endWithParent = true;
        EXPECT_TRUE(kernel::CreateChildProcess(startup, m_information));
        ::close(input[0]);
        ::close(out);
        ::close(err);
        m_input = input[1];
    }
    ~Program()
    {
        if (m_input >= 0)
            ::close(m_input);
        if (m_information.process != nullptr) {
            if (kernel::WaitForSingleObject(m_information.process, 0) != WAIT_OBJECT_0)
                kernel::TerminateProcess(m_information.process, 9);
            kernel::CloseHandle(m_information.process);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void Send(const std::string& line) const
    {
        const std::string text = line + "\n";
        EXPECT_EQ(::write(m_input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // False once the program reads no more (its end of the pipe closed).
    bool TrySend(const std::string& line) const
    {
        const std::string text = line + "\n";
        return ::write(m_input, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // Every byte, however many writes the pipe takes.
    void SendBytes(const std::string& bytes) const
    {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::write(m_input, bytes.data() + sent, bytes.size() - sent);
            if (n <= 0) {
                ADD_FAILURE() << "write: " << std::strerror(errno);
                return;
            }
            sent += static_cast<std::size_t>(n);
        }
    }
    // The peak resident memory in KiB (VmHWM), -1 when not readable.
    long PeakKiB() const
    {
        std::ifstream status("/proc/" + std::to_string(m_information.processId) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("VmHWM:"))
                return std::atol(line.c_str() + 6);
        return -1;
    }
    // User and system CPU time so far, in seconds; -1 when not readable.
    double CpuSeconds() const
    {
        std::ifstream stat("/proc/" + std::to_string(m_information.processId) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        // Fields 14 and 15, counted after the command name's closing bracket.
        const std::size_t end = text.rfind(')');
        if (end == std::string::npos)
            return -1;
        std::istringstream fields(text.substr(end + 2));
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i >= 14)
                ticks += std::stod(field);
        return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    void Signal(int number) const { ::kill(static_cast<pid_t>(m_information.processId), number); }
    // The exit code, or -1 when it still runs after the wait.
    int WaitForExit(std::chrono::milliseconds wait) const
    {
        if (kernel::WaitForSingleObject(m_information.process, static_cast<DWORD>(wait.count())) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        kernel::GetExitCodeProcess(m_information.process, &code);
        return static_cast<int>(code);
    }
    std::string Out() const { return ReadAll(m_out); }
    // Waits until the standard output holds every text.
    bool WaitForOut(const std::vector<std::string>& texts, std::chrono::milliseconds wait) const
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string out = Out();
            if (std::all_of(texts.begin(), texts.end(),
                            [&out](const std::string& text) { return out.find(text) != std::string::npos; }))
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    std::string Err() const { return ReadAll(m_err); }
    // Waits until the standard error holds the text.
    bool WaitForErr(const std::string& text, std::chrono::milliseconds wait) const
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Err().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

private:
    static std::string ReadAll(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path m_out;
    std::filesystem::path m_err;
    kernel::ProcessInformation m_information;
    int m_input = -1;
};

// Two listeners on 127.0.0.1, the command port and the one above it, both
// inside the range the server settings accept.
class ListenerPair
{
public:
    ListenerPair()
    {
        for (int port = 2000 + (::getpid() % 3000) * 2; port < 9998 && m_request < 0; port += 2) {
            Close(m_command);
            m_command = Listen(port);
            if (m_command < 0)
                continue;
            m_request = Listen(port + 1);
            m_port = port;
        }
        EXPECT_GE(m_request, 0) << "no two neighbouring free ports";
    }
    ~ListenerPair()
    {
        for (int* fd : {&m_command, &m_request, &m_commandPeer, &m_requestPeer})
            Close(*fd);
    }
    int Port() const { return m_port; }
    // True when a connection waits on the command port within the time.
    bool ConnectionWaits(std::chrono::milliseconds wait) const
    {
        pollfd waiting{m_command, POLLIN, 0};
        return ::poll(&waiting, 1, static_cast<int>(wait.count())) == 1;
    }
    // Takes the connections of both links, each waited for up to the time.
    bool AcceptBoth(std::chrono::milliseconds wait)
    {
        return Accept(m_command, m_commandPeer, wait) && Accept(m_request, m_requestPeer, wait);
    }
    // What the server sends on the command-port connection.
    void Send(const std::vector<std::uint8_t>& bytes) const
    {
        EXPECT_EQ(::send(m_commandPeer, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }

private:
    static int Listen(int port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    static void Close(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    static bool Accept(int listener, int& peer, std::chrono::milliseconds wait)
    {
        pollfd waiting{listener, POLLIN, 0};
        if (peer < 0 && ::poll(&waiting, 1, static_cast<int>(wait.count())) == 1)
            peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        return peer >= 0;
    }

    int m_command = -1;
    int m_request = -1;
    int m_commandPeer = -1;
    int m_requestPeer = -1;
    int m_port = 0;
};

// Display Settings as the server sends them: the child-command slot first
// (what a child reads its commands from), then the current computation's
// object entry 1, node definition 0 and adjustment constants 0, which let
// the user choose a set.
std::vector<std::uint8_t> DisplaySettingsMessage()
{
    struct sBlock
    {
        std::int32_t id;
        std::int32_t recordSize;
        std::int32_t records;
        std::size_t keyOffset;
        std::int32_t key;
    };
    const sBlock blocks[] = {{1, 40, 10, 0, 0}, {13, 384, 1, 8, 1}, {14, 128, 1, 0, 0}, {16, 176, 1, 52, 0}};
    std::vector<std::uint8_t> payload;
    std::int32_t number = 0;
    for (const sBlock& block : blocks) {
        std::vector<std::uint8_t> data(static_cast<std::size_t>(block.recordSize * block.records), 0);
        wire::PutInt32Le(data.data() + block.keyOffset, block.key);
        BlockDescriptor descriptor;
        SetBufferName(descriptor, "SETT");
        descriptor.blockNumber = ++number;
        descriptor.blockCount = static_cast<std::int32_t>(std::size(blocks));
        descriptor.blockId = block.id;
        descriptor.recordSize = block.recordSize;
        descriptor.blockSize = static_cast<std::int32_t>(data.size());
        descriptor.recordsFilled = block.records;
        descriptor.dataLength = static_cast<std::int32_t>(data.size());
        AppendBlockDescriptor(payload, descriptor);
        payload.insert(payload.end(), data.begin(), data.end());
    }
    return MakeMessage(cmdDisplaySettings, 0, 1, payload.data(), payload.size());
}

class TallyvaneProgramTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        // A server address nobody answers: the links keep trying.
        CVYKRegistry registry("Tallyvane", 2, 1);
        registry.WriteCString("IP Number", "127.0.0.1");
        registry.WriteUInt("Command Port Number", 9);
    }

    std::vector<std::string> Environment(const std::string& ipcNamespace) const
    {
        return kernel::EnvironmentWith(kernel::CurrentEnvironment(), "VYK_IPC_NAMESPACE", ipcNamespace);
    }

    // The environment of a windowed copy on the offscreen platform.
    std::vector<std::string> WindowedEnvironment(const std::string& ipcNamespace) const
    {
        std::vector<std::string> environment = Environment(ipcNamespace);
        environment = kernel::EnvironmentWith(environment, "QT_QPA_PLATFORM", "offscreen");
        // Qt asks for it and warns on standard error without one.
        const auto runtime = m_dir / "runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        environment = kernel::EnvironmentWith(environment, "XDG_RUNTIME_DIR", runtime.string());
        return kernel::EnvironmentWith(environment, "LSAN_OPTIONS",
                                       std::string("suppressions=") + VYK_QT_LSAN_SUPPRESSIONS +
                                           ":print_suppressions=0");
    }

    // True when a close saved the document's rows since the last call (the
    // start-up mode is one of them; the fixture does not write it).
    bool ClosedAndSaved() const
    {
        CVYKRegistry registry("Tallyvane", 2, 1);
        int mode = -1;
        const bool saved = registry.ReadInt("Display Set Retrieve Mode", mode) != 0;
        registry.DeleteValue("Display Set Retrieve Mode");
        return saved;
    }

    // Waits until a copy holds the instance lock of the namespace (by
    // default the current one of this process).
    bool WaitForInstance(std::chrono::milliseconds wait, const std::string& ipcNamespace = {}) const
    {
        ::setenv("VYK_IPC_NAMESPACE", (ipcNamespace.empty() ? m_namespace : ipcNamespace).c_str(), 1);
        bool found = false;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (!found && std::chrono::steady_clock::now() < deadline) {
            HANDLE lock = kernel::OpenMutex("Class Tallyvane");
            if (lock != nullptr) {
                kernel::CloseHandle(lock);
                found = true;
            } else {
                std::this_thread::sleep_for(20ms);
            }
        }
        ::setenv("VYK_IPC_NAMESPACE", m_namespace.c_str(), 1);
        return found;
    }
};

TEST_F(TallyvaneProgramTest, WithoutProjectSettingsItSaysSoAndEndsWithCode1)
{
    CVYKRegistry(0, 0, HKEY_CURRENT_USER).WriteCString(CProjectSettings::SettingsFileValueName, "");
    Program program(m_dir, "noproject", Environment(m_namespace));
    EXPECT_EQ(program.WaitForExit(60s), 1);
    EXPECT_EQ(program.Err(), "Project settings not found or invalid.\nPlease re-open project with Console.\n"
                             "The registry file \"" + Vyk::registry::StoreFilePath() +
                                 "\" names no project settings file\n");
}

// A project settings file that is not there is named as the system spells
// it: it was shown with the backslashes the path is held with.
TEST_F(TallyvaneProgramTest, AMissingProjectSettingsFileIsNamedAsTheSystemSpellsIt)
{
    const std::filesystem::path missing = m_dir / "Gone" / "gone.vkn";
    CVYKRegistry(0, 0, HKEY_CURRENT_USER)
        .WriteCString(CProjectSettings::SettingsFileValueName, SystemPathToAnsi(missing.string()).c_str());
    Program program(m_dir, "missing", Environment(m_namespace));
    EXPECT_EQ(program.WaitForExit(60s), 1);
    EXPECT_EQ(program.Err(), "Project settings not found or invalid.\nPlease re-open project with Console.\n"
                             "The project settings file \"" + missing.string() + "\" could not be read\n");
}

// A damaged registry file is named where the user sees the refusal.
TEST_F(TallyvaneProgramTest, DamagedRegistryFileIsNamed)
{
    const std::string registry = Vyk::registry::StoreFilePath();
    std::filesystem::remove(registry + "-wal");
    std::filesystem::remove(registry + "-shm");
    std::ofstream(registry, std::ios::binary | std::ios::trunc) << std::string(8192, '\x5A');
    Program program(m_dir, "damaged", Environment(m_namespace));
    EXPECT_EQ(program.WaitForExit(60s), 1);
    EXPECT_EQ(program.Err(), "Project settings not found or invalid.\nPlease re-open project with Console.\n"
                             "The registry file \"" + registry +
                                 "\" could not be read: it is damaged or out of reach\n");
}

// "WriteMessagesToFile" on, and the log file cannot be made: the log
// folder's place taken by a plain file, or the file's by a folder. The start
// says so once on standard output and runs on. It used to say nothing and
// write no file.
TEST_F(TallyvaneProgramTest, AMessageLogFileThatCannotBeMadeIsSaidOnceAtTheStart)
{
    CVYKRegistry("Tallyvane", 2, 1).WriteInt("WriteMessagesToFile", 1);
    const std::filesystem::path logs = m_project / "LogFiles";
    struct sCase
    {
        const char* what;
        std::function<void()> block;
        std::string line;
    };
    const std::vector<sCase> cases = {
        {"a file where the folder goes", [&] { std::ofstream(logs) << "not a folder"; },
         "[E] The log folder \"" + logs.string() + "\" could not be made ("},
        {"a folder where the file goes", [&] { std::filesystem::create_directories(logs / "tallyvane.log"); },
         "[E] The log file \"" + (logs / "tallyvane.log").string() + "\" could not be opened (Is a directory)"},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(logs);
        c.block();
        Program program(m_dir, "logfile", Environment(m_namespace));
        ASSERT_TRUE(WaitForInstance(60s));
        EXPECT_TRUE(program.WaitForOut({c.line}, 60s)) << program.Out();
        program.Send("quit");
        ASSERT_EQ(program.WaitForExit(60s), 0) << program.Out() << program.Err();
        const std::string out = program.Out();
        EXPECT_EQ(out.find(c.line), out.rfind(c.line)) << out;
        EXPECT_FALSE(std::filesystem::is_regular_file(logs / "tallyvane.log"));
    }
}

TEST_F(TallyvaneProgramTest, OneCopyPerNamespace)
{
    Program first(m_dir, "first", Environment(m_namespace));
    ASSERT_TRUE(WaitForInstance(60s));

    Program second(m_dir, "second", Environment(m_namespace));
    EXPECT_EQ(second.WaitForExit(60s), 0);
    EXPECT_EQ(second.Out(), "");
    EXPECT_EQ(second.Err(), "");

    Program elsewhere(m_dir, "elsewhere", Environment(m_namespace + "-other"));
    ASSERT_TRUE(WaitForInstance(60s, m_namespace + "-other"));
    EXPECT_EQ(elsewhere.WaitForExit(1500ms), -1);
    elsewhere.Signal(SIGTERM);
    EXPECT_EQ(elsewhere.WaitForExit(60s), 0);
    // SIGTERM closes as the window does: the settings are saved.
    EXPECT_TRUE(ClosedAndSaved());

    first.Send("quit");
    EXPECT_EQ(first.WaitForExit(60s), 0);
}

// With its window on the offscreen platform the program takes the same
// commands through the window's handlers and closes as the window does.
TEST_F(TallyvaneProgramTest, WindowedProgramTakesCommandsAndClosesAsItsWindow)
{
    const std::vector<std::string> environment = WindowedEnvironment(m_namespace);
    {
        Program program(m_dir, "windowed", environment, true);
        ASSERT_TRUE(WaitForInstance(60s));
        program.Send("record");
        EXPECT_TRUE(program.WaitForErr("'record' is not available now", 60s)) << program.Err();
        // A second copy ends at once, silently.
        Program second(m_dir, "second", environment, true);
        EXPECT_EQ(second.WaitForExit(60s), 0);
        EXPECT_EQ(second.Out(), "");
        EXPECT_EQ(second.Err(), "");
        program.Send("quit");
        EXPECT_EQ(program.WaitForExit(60s), 0) << program.Out() << program.Err();
        EXPECT_TRUE(ClosedAndSaved());
        EXPECT_EQ(program.Out().find("Caption:"), std::string::npos);
    }
    {
        Program program(m_dir, "terminated", environment, true);
        ASSERT_TRUE(WaitForInstance(60s));
        program.Signal(SIGTERM);
        EXPECT_EQ(program.WaitForExit(60s), 0) << program.Out() << program.Err();
        EXPECT_TRUE(ClosedAndSaved());
    }
}

// After every road to a normal end the registry file holds the settings by
// itself (the program used to leave them all in the log beside it, and the
// file alone had not even its tables): the values stored before the start
// and those the close saved. A reader of another process that keeps the
// close's save out of the file delays the end a bounded time only, and the
// program says so.
TEST_F(TallyvaneProgramTest, AfterItsEndTheRegistryFileAloneHoldsItsSettings)
{
    const struct
    {
        const char* road;
        bool window;
        bool quit;      // else SIGTERM
        bool olderRead; // another process reads a snapshot from before the start
    } cases[] = {
        {"headless, quit", false, true, false},
        {"headless, SIGTERM", false, false, false},
        {"window, quit", true, true, false},
        {"window, SIGTERM", true, false, false},
        {"headless, quit, another process reading", false, true, true},
    };
    const std::string file = Vyk::registry::StoreFilePath();
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        CVYKRegistry("Tallyvane", 2, 1).DeleteValue("Display Set Retrieve Mode");
        sqlite3* reader = nullptr;
        if (c.olderRead) {
            ASSERT_EQ(sqlite3_open(file.c_str(), &reader), SQLITE_OK);
            sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM reg_values", nullptr, nullptr, nullptr);
        }
        const std::string name = "road" + std::to_string(number++);
        {
            Program program(m_dir, name, c.window ? WindowedEnvironment(m_namespace) : Environment(m_namespace),
                            c.window);
            ASSERT_TRUE(WaitForInstance(60s));
            if (c.quit)
                program.Send("quit");
            else
                program.Signal(SIGTERM);
            EXPECT_EQ(program.WaitForExit(60s), 0) << program.Out() << program.Err();
            const std::string kept = "[E] The registry file \"" + file + "\" could not take in its log";
            EXPECT_EQ(program.Out().find(kept) != std::string::npos, c.olderRead) << program.Out();
        }
        // Whole by itself also when the reader kept the log out.
        EXPECT_EQ(registry_testing::IntegrityOfFileAlone(file, m_dir), "ok");
        if (reader != nullptr) {
            sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(reader);
            // The next end of a process that has the file open takes the log in.
            EXPECT_EQ(Vyk::registry::CheckpointFiles(), std::vector<std::string>{});
        }
        const std::filesystem::path alone = registry_testing::CopyOfFileAlone(file, m_dir);
        ASSERT_FALSE(alone.empty());
        ::setenv("VYK_REGISTRY_FILE", alone.c_str(), 1);
        {
            CVYKRegistry registry("Tallyvane", 2, 1);
            CString address;
            UINT port = 0;
            int mode = -1;
            EXPECT_NE(registry.ReadCString("IP Number", address), 0);
            EXPECT_EQ(address, "127.0.0.1");
            EXPECT_NE(registry.ReadUInt("Command Port Number", port), 0);
            EXPECT_EQ(port, 9u);
            EXPECT_NE(registry.ReadInt("Display Set Retrieve Mode", mode), 0);
        }
        ::setenv("VYK_REGISTRY_FILE", file.c_str(), 1);
    }
}

TEST_F(TallyvaneProgramTest, WithoutADisplayItRunsHeadless)
{
    std::vector<std::string> environment = Environment(m_namespace);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment = kernel::EnvironmentWith(environment, name, "");
    Program program(m_dir, "nodisplay", environment, true);
    EXPECT_TRUE(program.WaitForErr("tallyvane: no display, running without windows", 60s)) << program.Err();
    ASSERT_TRUE(WaitForInstance(60s));
    program.Send("quit");
    EXPECT_EQ(program.WaitForExit(60s), 0) << program.Out() << program.Err();
}

TEST_F(TallyvaneProgramTest, StandardInputCommandsFollowTheirRules)
{
    Program program(m_dir, "commands", Environment(m_namespace));
    ASSERT_TRUE(WaitForInstance(60s));
    // Not connected: remote control is not possible.
    program.Send("record");
    EXPECT_TRUE(program.WaitForErr("'record' is not available now", 60s));
    program.Send("server 10.1.2.3 1999");
    EXPECT_TRUE(program.WaitForErr("server: nothing changed", 60s));
    program.Send("server 10.1.2 2011");
    EXPECT_TRUE(program.WaitForErr("'10.1.2' is not an address of four dotted numbers", 60s));
    program.Send("fly");
    EXPECT_TRUE(program.WaitForErr("unknown command 'fly'", 60s));
    program.Signal(SIGINT);
    EXPECT_EQ(program.WaitForExit(60s), 0) << program.Out() << program.Err();
    // The accepted settings were saved at the close; the refused ones not.
    UINT port = 0;
    CVYKRegistry("Tallyvane", 2, 1).ReadUInt("Command Port Number", port);
    EXPECT_EQ(port, 9u);
}

// A damaged project metadata file is said once on standard output, naming
// the file, and stays as it is: no byte changed, nothing beside it. It used
// to be moved aside and a new file written in its place.
TEST_F(TallyvaneProgramTest, ADamagedMetadataFileIsLeftAsItIsAndSaidOnce)
{
    const std::filesystem::path metadata = m_project / "vyk.project";
    const std::string damaged = "<version>300</version><user>half";
    std::ofstream(metadata, std::ios::binary) << damaged;
    Program program(m_dir, "metadata", Environment(m_namespace));
    ASSERT_TRUE(WaitForInstance(60s));
    program.Send("quit");
    EXPECT_EQ(program.WaitForExit(60s), 0) << program.Out() << program.Err();
    std::istringstream out(program.Out());
    int lines = 0;
    for (std::string line; std::getline(out, line);)
        if (line.find("[E] The project metadata file ") != std::string::npos) {
            ++lines;
            EXPECT_TRUE(line.ends_with("[E] The project metadata file " + metadata.string() +
                                       " could not be read: its values are not used and it is left as it is."))
                << line;
        }
    EXPECT_EQ(lines, 1) << program.Out();
    std::ifstream in(metadata, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
    for (const auto& entry : std::filesystem::directory_iterator(m_project))
        EXPECT_FALSE(entry.path().filename().string().starts_with("vyk.project.")) << entry.path();
}

// A 64 MiB line is no command: it is dropped with one message, without
// taking its size in memory, and the next line is read as usual.
TEST_F(TallyvaneProgramTest, AnOverlongInputLineIsDroppedWithOneMessage)
{
    Program program(m_dir, "long", Environment(m_namespace));
    ASSERT_TRUE(WaitForInstance(60s));
    program.Send("fly");
    ASSERT_TRUE(program.WaitForErr("unknown command 'fly'", 60s));
    const long before = program.PeakKiB();
    ASSERT_GT(before, 0);
    program.SendBytes(std::string(64 << 20, 'x') + "\n");
    program.Send("walk");
    ASSERT_TRUE(program.WaitForErr("unknown command 'walk'", 60s)) << program.Err().substr(0, 2000);
    const std::string err = program.Err();
    const std::string dropped = "a line of more than 65536 bytes was dropped\n";
    EXPECT_NE(err.find(dropped), std::string::npos) << err.substr(0, 2000);
    EXPECT_EQ(err.find(dropped), err.rfind(dropped));
    EXPECT_LT(err.size(), 4096u);
    EXPECT_LT(program.PeakKiB() - before, 16 * 1024);
    program.Signal(SIGINT);
    EXPECT_EQ(program.WaitForExit(60s), 0) << program.Out() << program.Err().substr(0, 2000);
}

// "quit", then a line every 10 ms while the program ends: the command
// reader, left behind, takes them while the exit handlers run. Nothing it
// reaches is gone: code 0 and no sanitizer report, every time.
TEST_F(TallyvaneProgramTest, LinesAfterQuitReachNothingDestroyedAtExit)
{
    // Lines written after the end find no reader: a failed write, no signal.
    struct PipeSignalIgnored {
        struct sigaction previous {};
        PipeSignalIgnored()
        {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            ::sigaction(SIGPIPE, &ignore, &previous);
        }
        ~PipeSignalIgnored() { ::sigaction(SIGPIPE, &previous, nullptr); }
    } pipeSignalIgnored;
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Program program(m_dir, "late-lines", Environment(m_namespace));
        std::atomic<bool> ended{false};
        std::thread writer([&program, &ended] {
            bool reading = program.TrySend("quit");
            while (reading && !ended.load()) {
                std::this_thread::sleep_for(10ms);
                reading = program.TrySend("walk");
            }
        });
        const int code = program.WaitForExit(60s);
        ended = true;
        writer.join();
        const std::string err = program.Err();
        ASSERT_EQ(code, 0) << err.substr(0, 6000);
        ASSERT_EQ(err.find("Sanitizer"), std::string::npos) << err.substr(0, 6000);
        ASSERT_EQ(err.find("runtime error"), std::string::npos) << err.substr(0, 6000);
    }
}

TEST_F(TallyvaneProgramTest, AcceptedServerAddressMakesTheWorkerConnectThere)
{
    ListenerPair server;
    {
        // The same port on an address nobody listens on.
        CVYKRegistry registry("Tallyvane", 2, 1);
        registry.WriteCString("IP Number", "127.0.0.2");
        registry.WriteUInt("Command Port Number", static_cast<UINT>(server.Port()));
    }
    Program program(m_dir, "reconnect", Environment(m_namespace));
    ASSERT_TRUE(WaitForInstance(60s));
    EXPECT_FALSE(server.ConnectionWaits(500ms));
    program.Send("server 127.0.0.1 " + std::to_string(server.Port()));
    EXPECT_TRUE(server.ConnectionWaits(60s));
    program.Send("quit");
    EXPECT_EQ(program.WaitForExit(60s), 0) << program.Out() << program.Err();
    CString address;
    CVYKRegistry("Tallyvane", 2, 1).ReadCString("IP Number", address);
    EXPECT_STREQ(address, "127.0.0.1");
}

// The worker's stack overflows (a preloaded probe makes it recurse as it is
// named): the report, made on the worker's alternate stack, leaves the small
// dump, the log and the full dump, and the program ends with the crash's
// code within the report's bound.
TEST_F(TallyvaneProgramTest, StackOverflowOnTheWorkerLeavesTheThreeCrashFiles)
{
    const std::filesystem::path appData = m_dir / "appdata";
    std::vector<std::string> environment = Environment(m_namespace);
    for (const auto& [name, value] : crash_testing::OverflowProbeEnvironment("Vyk.Zelvo.tallyvane.Worker", appData))
        environment = kernel::EnvironmentWith(environment, name, value);
    Program program(m_dir, "overflow", environment);
    // The report's own bound is 20 s once it starts.
    EXPECT_EQ(program.WaitForExit(180s), 128 + SIGSEGV) << program.Err();
    EXPECT_NE(program.Err().find("A stack overflow occurred"), std::string::npos) << program.Err();
    EXPECT_EQ(crash_testing::CrashFileKinds(appData, "tallyvane"), crash_testing::kWholeReport);
}

TEST_F(TallyvaneProgramTest, CrashEndsWithTheCrashHandlersCode)
{
    // The report goes below the test's folder, not the user's.
    const std::filesystem::path appData = m_dir / "appdata";
    Program program(m_dir, "crash",
                    kernel::EnvironmentWith(Environment(m_namespace), "LOCALAPPDATA", appData.string()));
    ASSERT_TRUE(WaitForInstance(60s));
    program.Signal(SIGSEGV);
    // The crash report runs first; its own bound is 20 s once it starts.
    const int code = program.WaitForExit(180s);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1) << program.Err();
    EXPECT_EQ(crash_testing::CrashFileKinds(appData, "tallyvane"), crash_testing::kWholeReport);
}

// Every value Tallyvane reads at start, each set to a text, -1, -2^31,
// 2^31-1 and 0 (one copy of the program per kind, all at once): a value it
// cannot use is named once in its messages with the value and what is used
// instead, that is what the close saves, and nothing spins. They used to be
// used or replaced without a word (negative link time-outs ended every wait
// at once). The display record stays whole here, so that the values
// read only with one are read; the frame's tests give it the same values.
TEST_F(TallyvaneProgramTest, EveryStartUpValueItCannotUseIsNamedOnceAndItsDefaultUsed)
{
    enum eKind { Number, Unsigned, Text, Binary, List };
    struct sValue
    {
        const char* name;
        eKind kind;
        int least, most;     // numbers
        const char* used;    // what the line says is used
        const char* usedAbove; // for a number above most, when not `used`
        const char* usedBelow; // for a number below least, when not `used`
        const char* accepted; // what the line says is taken, for the other kinds
    };
    const auto number = [](const char* name, int least, int most, const char* used,
                           const char* usedAbove = nullptr, const char* usedBelow = nullptr) {
        return sValue{name, Number, least, most, used, usedAbove, usedBelow, nullptr};
    };
    const auto other = [](const char* name, eKind kind, const char* used, const char* accepted) {
        return sValue{name, kind, 0, 0, used, nullptr, nullptr, accepted};
    };
    const std::vector<sValue> values = {
        other("IP Number", Text, "no address", "a text"),
        number("Command Port Number", 1, 65534, "2010"),
        number("EnableRemoteControl", 0, 1, "0"),
        number("EnableTimeSync", 0, 1, "0"),
        number("Timeout Connect", 0, INT_MAX, "30"),
        number("Timeout Send", 0, INT_MAX, "30"),
        number("Timeout Receive", 0, INT_MAX, "30"),
        other("Timeout CMD_INIT [ms]", Unsigned, "8000", "a whole number from 0 to 4294967295"),
        other("Timeout CMD_INIT Displays [ms]", Unsigned, "20000", "a whole number from 0 to 4294967295"),
        other("Timeout CMD_EXIT [ms]", Unsigned, "20000", "a whole number from 0 to 4294967295"),
        number("ShowFullPath", 0, 1, "0"),
        number("ShowHostNames", 0, 1, "1"),
        number("FontSize", INT_MIN, INT_MAX, "16"),
        number("AllowMouseWheel", 0, 1, "1"),
        number("AlwaysAllowBundleDisplay", 0, 1, "0"),
        number("ShowErrorMessages", 0, 1, "1"),
        number("ShowInfoMessages", 0, 1, "1"),
        number("ShowDebugMessages", 0, 1, "0"),
        number("WriteMessagesToFile", 0, 1, "0"),
        number("MaxMessageCount", 0, 16384, "500", "16384"),
        number("Max Message Size [MB]", 1, 2047, "256"),
        number("PopUpWhenMinimized", 0, 1, "1"),
        number("ReturnMinimizedOnSocketOK", 0, 1, "0"),
        number("Display Set Retrieve Mode", INT_MIN, INT_MAX, "1"),
        other("User Defined Active Display Set", Text, "no set", "a set name"),
        other("Last Active Display Set", Text, "no set", "a set name"),
        number("Save Display State on Exit", 0, 1, "1"),
        number("Enable Sticky Windows", 0, 1, "1"),
        number("Enable Freeze Windows", 0, 1, "0"),
        number("Toolbar Button Size", 0, 3, "1"),
        number("Toolbar Button Width", 0, 1000, "100"),
        other("Main Pane", Binary, "the computed height", "a pane size with a height from 0 to 16777215"),
        other("Command Pane", Binary, "the computed height", "a pane size with a height from 0 to 16777215"),
        other("Toolbar_128", List, "the default button list", "a list of command ids"),
        other("Toolbar_177", List, "the default button list", "a list of command ids"),
        other("Toolbar_178", List, "the default button list", "a list of command ids"),
    };
    struct sRun
    {
        const char* what;
        bool text;
        int number;
    };
    const sRun runs[] = {{"text", true, 0}, {"-1", false, -1}, {"-2^31", false, INT_MIN},
                         {"2^31-1", false, INT_MAX}, {"0", false, 0}};
    const std::string text = "twelve";
    // The number a run stores: all the run's, but error lines stay shown
    // (0 there, which is taken, would hide the lines this test reads).
    const auto storedNumber = [](const sValue& value, const sRun& run) {
        return run.number == 0 && std::string(value.name) == "ShowErrorMessages" ? 1 : run.number;
    };

    // The line a value gives in a run, empty when it is taken.
    const auto lineOf = [&](const sValue& value, const sRun& run) -> std::string {
        const std::string head = std::string("[E] Ignored ") + value.name + " ";
        if (value.kind == Number) {
            const std::string accepted = "a whole number from " + std::to_string(value.least) + " to " +
                                         std::to_string(value.most);
            if (run.text)
                return head + "\"" + text + "\": not " + accepted + ", " + value.used + " is used";
            if (run.number >= value.least && run.number <= value.most)
                return {};
            const char* used = run.number > value.most && value.usedAbove   ? value.usedAbove
                               : run.number < value.least && value.usedBelow ? value.usedBelow
                                                                             : value.used;
            return head + std::to_string(run.number) + ": not " + accepted + ", " + used + " is used";
        }
        // Every number of four bytes is an unsigned one.
        if (value.kind == Unsigned && !run.text)
            return {};
        // A text is a set name or a server's address; a number is no text, binary value or list.
        if (run.text && value.kind == Text)
            return {};
        const std::string shown =
            run.text ? "\"" + text + "\"" : std::to_string(run.number);
        return head + shown + ": not " + value.accepted + ", " + value.used + " is used";
    };

    std::vector<std::unique_ptr<Program>> programs;
    const char* const previousRegistry = std::getenv("VYK_REGISTRY_FILE");
    const std::string ownRegistry = previousRegistry ? previousRegistry : "";
    for (std::size_t i = 0; i < std::size(runs); ++i) {
        const sRun& run = runs[i];
        const std::filesystem::path folder = m_dir / ("kind-" + std::to_string(i));
        std::filesystem::create_directories(folder / "Harbour");
        const std::string registryFile = (folder / "registry.sqlite3").string();
        ::setenv("VYK_REGISTRY_FILE", registryFile.c_str(), 1);
        WriteProject(folder / "Harbour" / "harbour.vkn");
        {
            CVYKRegistry registry("Tallyvane", 2, 1);
            DisplayRegistrySettings record{};
            record.placement.showCmd = 1;
            record.placement.rcNormalPosition = RECT{40, 30, 640, 830};
            record.values[1] = 1;
            ASSERT_TRUE(registry.WriteDisplaySettings(record));
            for (const sValue& value : values) {
                const auto store = [&](const CString& name) {
                    return run.text ? registry.WriteCString(name, text.c_str())
                                    : registry.WriteInt(name, storedNumber(value, run));
                };
                ASSERT_TRUE(store(value.name)) << value.name;
                if (value.kind == List) {
                    ASSERT_TRUE(store(ByteArraySizeName(value.name))) << value.name;
                }
            }
        }
        std::vector<std::string> environment =
            kernel::EnvironmentWith(WindowedEnvironment(m_namespace + "-" + std::to_string(i)), "VYK_REGISTRY_FILE",
                                    registryFile);
        programs.push_back(std::make_unique<Program>(folder, "values", environment, true));
    }
    ::setenv("VYK_REGISTRY_FILE", ownRegistry.c_str(), 1);

    std::vector<double> cpuAtStart(std::size(runs));
    for (std::size_t i = 0; i < std::size(runs); ++i) {
        SCOPED_TRACE(runs[i].what);
        std::vector<std::string> lines;
        for (const sValue& value : values)
            if (const std::string line = lineOf(value, runs[i]); !line.empty())
                lines.push_back(line);
        ASSERT_TRUE(programs[i]->WaitForOut(lines, 120s)) << programs[i]->Out() << programs[i]->Err();
        cpuAtStart[i] = programs[i]->CpuSeconds();
    }
    // Ten seconds of each copy's life after its settings were read.
    const auto measured = std::chrono::steady_clock::now() + 10s;
    std::this_thread::sleep_until(measured);
    for (std::size_t i = 0; i < std::size(runs); ++i) {
        SCOPED_TRACE(runs[i].what);
        const double cpu = programs[i]->CpuSeconds() - cpuAtStart[i];
        EXPECT_LT(cpu, 2.0) << "CPU seconds in 10 s";
        RecordProperty("cpu_seconds_in_10_s_kind_" + std::to_string(i), std::to_string(cpu));
        programs[i]->Send("quit");
    }
    for (std::size_t i = 0; i < std::size(runs); ++i) {
        const sRun& run = runs[i];
        SCOPED_TRACE(run.what);
        ASSERT_EQ(programs[i]->WaitForExit(120s), 0) << programs[i]->Out() << programs[i]->Err();
        const std::string out = programs[i]->Out();
        for (const sValue& value : values) {
            SCOPED_TRACE(value.name);
            const std::string line = lineOf(value, run);
            std::size_t named = 0;
            std::istringstream lines(out);
            for (std::string each; std::getline(lines, each);)
                named += each.find(std::string("[E] Ignored ") + value.name + " ") != std::string::npos;
            EXPECT_EQ(named, line.empty() ? 0u : 1u) << out;
        }
        // What was used is what the close saved.
        ::setenv("VYK_REGISTRY_FILE", (m_dir / ("kind-" + std::to_string(i)) / "registry.sqlite3").c_str(), 1);
        CVYKRegistry registry("Tallyvane", 2, 1);
        for (const sValue& value : values) {
            if (value.kind == Unsigned) {
                UINT saved = 0;
                EXPECT_TRUE(registry.ReadUInt(value.name, saved)) << value.name;
                EXPECT_EQ(std::to_string(saved),
                          run.text ? value.used : std::to_string(static_cast<UINT>(storedNumber(value, run))))
                    << value.name;
            }
            if (value.kind != Number)
                continue;
            SCOPED_TRACE(value.name);
            const std::string line = lineOf(value, run);
            const std::size_t from = line.rfind(", ") + 2;
            const std::string used = line.empty() ? std::to_string(storedNumber(value, run))
                                                  : line.substr(from, line.size() - from - std::strlen(" is used"));
            int saved = INT_MIN;
            EXPECT_TRUE(registry.ReadInt(value.name, saved));
            EXPECT_EQ(std::to_string(saved), used);
        }
        CString address;
        EXPECT_TRUE(registry.ReadCString("IP Number", address));
        EXPECT_STREQ(address, run.text ? text.c_str() : "");
    }
    ::setenv("VYK_REGISTRY_FILE", ownRegistry.c_str(), 1);
}

// Link time-outs of 0 never time out and long ones are waits like any other;
// a child-command time-out of 0 is the shortest wait and an hour is an hour.
// Each is taken without a word and the close saves it as it was: they were
// refused, and 30 s (or the default) written over them at the close.
TEST_F(TallyvaneProgramTest, TimeoutsOfZeroAndOfHoursAreTakenAndKept)
{
    const char* const linkTimeouts[] = {"Timeout Connect", "Timeout Send", "Timeout Receive"};
    const char* const commandTimeouts[] = {"Timeout CMD_INIT [ms]", "Timeout CMD_INIT Displays [ms]",
                                           "Timeout CMD_EXIT [ms]"};
    struct sRun
    {
        int linkSeconds;
        int commandMs;
    };
    for (const sRun run : {sRun{0, 0}, sRun{7200, 3600000}}) {
        SCOPED_TRACE(run.linkSeconds);
        {
            CVYKRegistry registry("Tallyvane", 2, 1);
            for (const char* name : linkTimeouts)
                ASSERT_TRUE(registry.WriteInt(name, run.linkSeconds));
            for (const char* name : commandTimeouts)
                ASSERT_TRUE(registry.WriteUInt(name, static_cast<UINT>(run.commandMs)));
        }
        Program program(m_dir, "timeouts-" + std::to_string(run.linkSeconds), Environment(m_namespace));
        ASSERT_TRUE(WaitForInstance(60s));
        program.Send("quit");
        ASSERT_EQ(program.WaitForExit(60s), 0) << program.Out() << program.Err();
        EXPECT_EQ(program.Out().find("[E] Ignored"), std::string::npos) << program.Out();
        CVYKRegistry registry("Tallyvane", 2, 1);
        for (const char* name : linkTimeouts) {
            int saved = -1;
            EXPECT_TRUE(registry.ReadInt(name, saved));
            EXPECT_EQ(saved, run.linkSeconds) << name;
        }
        for (const char* name : commandTimeouts) {
            UINT saved = 0;
            EXPECT_TRUE(registry.ReadUInt(name, saved));
            EXPECT_EQ(saved, static_cast<UINT>(run.commandMs)) << name;
        }
    }
}

// Stored values outside what the dialogs let a user enter, each taken as
// stored without a word, the program working with it, and each kept by the
// close: a server named by host ("localhost" is connected to), child-command
// time-outs above 2^31-1 ms, a set start-up mode other than 0-2 (no set). The
// name was refused as no dotted address and "" saved; the time-outs shown as
// negative, refused and the default saved; mode 5 used and saved as 1.
// With those time-outs the proxy and the displays of a chosen set start, and
// at the quit each display that answers ends by itself while the one that
// hangs is waited for as long as the close allows: the CMD_EXIT time-out
// became a negative wait, and every display was killed at once.
TEST_F(TallyvaneProgramTest, StoredValuesOutsideTheDialogsAreTakenAsStoredAndKept)
{
    ListenerPair server;
    // The proxy and the displays: children that answer every command, but
    // "Hangs", which ignores CMD_EXIT.
    const std::filesystem::path programs = m_dir / "programs";
    std::filesystem::create_directories(programs);
    for (const CString& program : {CString("Proxy"), GetDisplayKindProgram(10, true)})
        std::filesystem::create_symlink(VYK_WORKER_CHILD, programs / program.GetString());
    const std::filesystem::path children = m_dir / "children.log";
    std::vector<std::string> environment = Environment(m_namespace);
    for (auto [name, value] : {std::pair{"VYK_DISPLAY_DIR", programs.string()},
                               std::pair{"VYK_WORKER_CHILD_LOG", children.string()},
                               std::pair{"VYK_WORKER_CHILD_HANG", std::string("Hangs")}})
        environment = kernel::EnvironmentWith(environment, name, value);
    std::vector<std::string> displays;
    for (int i = 1; i <= 10; ++i)
        displays.push_back("Answers " + std::to_string(i));
    displays.push_back("Hangs");
    {
        CProjectSettings project(FALSE, 0);
        ASSERT_NE(project.LoadSettingsFile(), 0);
        const CString sets = project.GetFolderPath(0x200000, FALSE) + "\\";
        dm::CSet deck("Deck", "", true);
        for (const std::string& title : displays)
            deck.AddOrUpdateDisplay(dm::CDisplay(10, title.c_str(), true, true));
        ASSERT_TRUE(deck.Save(sets, true));
        // The file of the last run: with mode 5 no set starts.
        ASSERT_TRUE(CActiveSetFile(sets, true).Write(deck, false));
    }
    struct sRow
    {
        const char* name;
        const char* text; // null: the number
        UINT number;
    };
    const sRow rows[] = {
        {"IP Number", "localhost", 0},
        {"Timeout CMD_INIT [ms]", nullptr, 4294967295u},
        {"Timeout CMD_INIT Displays [ms]", nullptr, 3000000000u},
        {"Timeout CMD_EXIT [ms]", nullptr, 4294967295u},
        {"Display Set Retrieve Mode", nullptr, 5},
    };
    {
        CVYKRegistry registry("Tallyvane", 2, 1);
        registry.WriteUInt("Command Port Number", static_cast<UINT>(server.Port()));
        // The server says nothing more: the link never times out.
        registry.WriteInt("Timeout Receive", 0);
        for (const sRow& row : rows)
            ASSERT_TRUE(row.text != nullptr ? registry.WriteCString(row.name, row.text)
                                            : registry.WriteUInt(row.name, row.number))
                << row.name;
    }
    Program program(m_dir, "stored", environment);
    ASSERT_TRUE(WaitForInstance(60s));
    EXPECT_TRUE(server.ConnectionWaits(60s));
    ASSERT_TRUE(server.AcceptBoth(60s));
    // The second one reaches the proxy only after the first one's start-up
    // restore is done, which would close a set chosen before it.
    server.Send(DisplaySettingsMessage());
    server.Send(DisplaySettingsMessage());
    // Whether the children logged lines beginning so, waited for until all are there.
    const auto logged = [&](const std::vector<std::string>& lines, std::chrono::seconds wait = 60s) {
        std::vector<bool> found(lines.size());
        for (const auto deadline = std::chrono::steady_clock::now() + wait;;) {
            std::ifstream in(children);
            for (std::string text; std::getline(in, text);)
                for (std::size_t i = 0; i < lines.size(); ++i)
                    found[i] = found[i] || text.starts_with(lines[i]);
            if (std::find(found.begin(), found.end(), false) == found.end() ||
                std::chrono::steady_clock::now() > deadline)
                return found;
            std::this_thread::sleep_for(20ms);
        }
    };
    const auto linesOf = [&](const std::string& what) {
        std::vector<std::string> lines;
        for (const std::string& title : displays)
            lines.push_back(title + what);
        return lines;
    };
    ASSERT_EQ(logged({"Proxy CMD_SETTINGS"}), std::vector<bool>{true}) << program.Out() << program.Err();
    program.Send("set Deck");
    ASSERT_EQ(logged(linesOf(" CMD_INIT")), std::vector<bool>(displays.size(), true))
        << program.Out() << program.Err();
    // The close waits the capped time for the display that hangs, not the
    // stored CMD_EXIT time-out, and no time at all for the others.
    const auto quit = std::chrono::steady_clock::now();
    program.Send("quit");
    ASSERT_EQ(program.WaitForExit(60s), 0) << program.Out() << program.Err();
    EXPECT_GE(std::chrono::steady_clock::now() - quit, std::chrono::milliseconds(CWorker::kMaxExitWaitMs));
    // Each that answered ended by itself; the one that hangs was ended.
    std::vector<std::string> ended = linesOf(" ended");
    ended.pop_back();
    ended.push_back("Proxy ended");
    EXPECT_EQ(logged(ended), std::vector<bool>(ended.size(), true));
    EXPECT_EQ(logged({"Hangs ended"}, 0s), std::vector<bool>{false});
    EXPECT_EQ(program.Out().find("[E] Ignored"), std::string::npos) << program.Out();
    CVYKRegistry registry("Tallyvane", 2, 1);
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.text != nullptr) {
            CString saved;
            EXPECT_TRUE(registry.ReadCString(row.name, saved));
            EXPECT_STREQ(saved, row.text);
        } else {
            UINT saved = 0;
            EXPECT_TRUE(registry.ReadUInt(row.name, saved));
            EXPECT_EQ(saved, row.number);
        }
    }
}

// A server name that does not resolve: every connect of both links fails at
// once, said once; the name is kept by the close.
TEST_F(TallyvaneProgramTest, AServerNameThatDoesNotResolveIsSaidOnceAndKept)
{
    const char* const name = "no-such-host.invalid";
    {
        CVYKRegistry registry("Tallyvane", 2, 1);
        registry.WriteCString("IP Number", name);
    }
    Program program(m_dir, "unresolved", Environment(m_namespace));
    ASSERT_TRUE(WaitForInstance(60s));
    const std::string said = std::string(": the name \"") + name + "\" does not resolve";
    ASSERT_TRUE(program.WaitForOut({said}, 60s)) << program.Out();
    // Several attempts of each link later.
    const auto attempts = [&] {
        const std::string out = program.Out();
        std::size_t count = 0;
        for (std::size_t at = out.find("[I] Connecting to '"); at != std::string::npos;
             at = out.find("[I] Connecting to '", at + 1))
            ++count;
        return count;
    };
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (attempts() < 8 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_GE(attempts(), 8u);
    program.Send("quit");
    ASSERT_EQ(program.WaitForExit(60s), 0) << program.Out() << program.Err();
    const std::string out = program.Out();
    EXPECT_EQ(out.find(said), out.rfind(said)) << out;
    EXPECT_EQ(out.find("[E] Connect to"), out.rfind("[E] Connect to")) << out;
    EXPECT_EQ(out.find("[E] Ignored"), std::string::npos) << out;
    CString saved;
    EXPECT_TRUE(CVYKRegistry("Tallyvane", 2, 1).ReadCString("IP Number", saved));
    EXPECT_STREQ(saved, name);
}

} // namespace tallyvane_program_test
