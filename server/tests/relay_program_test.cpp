// The relay server as a program: started by the acquisition-program stand-in
// (or alone), driven through its standard input, served to a test controller
// over loopback.
#include "server/tests/transmit_test_support.h"

#include "controller/wire/message_header.h"
#include "settings/vyk_registry.h"
#include "server/server_settings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using ProgramClock = std::chrono::steady_clock;

int ProgramFreePortPair()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        const int port = ntohs(address.sin_port);
        if (port <= 0 || port >= 65533)
            continue;
        const int next = ::socket(AF_INET, SOCK_STREAM, 0);
        address.sin_port = htons(static_cast<std::uint16_t>(port + 1));
        const bool free = ::bind(next, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(next);
        if (free)
            return port;
    }
    return 0;
}

// A program with its standard input and output on pipes.
class StandInProgram
{
public:
    explicit StandInProgram(const std::vector<std::string>& arguments)
    {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            std::vector<char*> argv;
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        m_in = input[1];
        m_out = output[0];
    }
    ~StandInProgram()
    {
        if (m_in >= 0)
            ::close(m_in);
        if (pid > 0 && !m_reaped) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }

    void Send(const std::string& line)
    {
        const std::string text = line + "\n";
        EXPECT_EQ(::write(m_in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // The next line that starts with start (earlier lines are kept in
    // lines); empty after the time-out or the end of the output.
    std::string WaitFor(const std::string& start, std::chrono::milliseconds timeout = std::chrono::seconds(15))
    {
        const auto end = ProgramClock::now() + timeout;
        for (;;) {
            std::size_t newline;
            while ((newline = m_pending.find('\n')) != std::string::npos) {
                std::string line = m_pending.substr(0, newline);
                m_pending.erase(0, newline + 1);
                lines.push_back(line);
                if (line.compare(0, start.size(), start) == 0)
                    return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - ProgramClock::now());
            if (left.count() <= 0)
                return {};
            pollfd output{m_out, POLLIN, 0};
            if (::poll(&output, 1, static_cast<int>(left.count())) <= 0)
                return {};
            char chunk[4096];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            m_pending.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // The exit status (as waitpid gives it), -1 after the time-out.
    int Wait(std::chrono::milliseconds timeout)
    {
        const auto end = ProgramClock::now() + timeout;
        while (ProgramClock::now() < end) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                m_reaped = true;
                return status;
            }
            ::usleep(10000);
        }
        return -1;
    }

    pid_t pid = -1;
    std::vector<std::string> lines;

private:
    int m_in = -1;
    int m_out = -1;
    bool m_reaped = false;
    std::string m_pending;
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
        port = ProgramFreePortPair();
        ASSERT_NE(port, 0);
        CVYKRegistry registry(kBrimlodeApplicationName, kBrimlodeProduct, kBrimlodeComponent);
        registry.WriteInt("Command Port Number", port);
        registry.WriteInt("Show Debug Messages", 1);
    }

    void TearDown() override
    {
        ::unsetenv("VYK_IPC_NAMESPACE");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The stand-in with the server as its child; the server's pid.
    std::unique_ptr<StandInProgram> StartStandIn(const char* interval = "0.2")
    {
        auto standIn = std::make_unique<StandInProgram>(std::vector<std::string>{VYK_ACQ_SIM, VYK_BRIMLODE, interval});
        const std::string ready = standIn->WaitFor("ready ");
        EXPECT_FALSE(ready.empty());
        serverPid = static_cast<pid_t>(std::atoi(ready.substr(ready.rfind(' ') + 1).c_str()));
        return standIn;
    }

    int Connect()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        timeval timeout{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        return fd;
    }

    // Reads messages until one of the type arrives; false on time-out.
    bool ReadUntil(int fd, std::int32_t type, std::vector<std::int32_t>* seen = nullptr)
    {
        MessageHeader header{};
        std::vector<std::uint8_t> payload;
        const auto end = ProgramClock::now() + std::chrono::seconds(15);
        while (ProgramClock::now() < end && server_test::ReadMessage(fd, header, payload)) {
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
    standIn->Send("wait-exit 10000");
    EXPECT_EQ(standIn->WaitFor("exited", std::chrono::seconds(20)), "exited 0");
}

TEST_F(RelayProgramTest, TerminationSignalEndsTheServerWithCodeZero)
{
    auto standIn = StartStandIn();
    standIn->Send("init");
    ASSERT_EQ(standIn->WaitFor("ack init"), "ack init 1");
    ASSERT_GT(serverPid, 0);
    ::kill(serverPid, SIGTERM);
    standIn->Send("wait-exit 10000");
    EXPECT_EQ(standIn->WaitFor("exited", std::chrono::seconds(20)), "exited 0");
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
    standIn->Send("wait-exit 10000");
    EXPECT_EQ(standIn->WaitFor("exited", std::chrono::seconds(20)), "exited 0");
}

TEST_F(RelayProgramTest, WithoutPrefixNothingIsServedAndTheSignalClosesIt)
{
    ::unsetenv("Prefix");
    StandInProgram server({VYK_BRIMLODE});
    bool logged = false;
    const auto end = ProgramClock::now() + std::chrono::seconds(15);
    while (!logged && ProgramClock::now() < end) {
        const std::string next = server.WaitFor("", std::chrono::seconds(1));
        logged = next.find("[E] The environment variable \"Prefix\" is not set: no parent program, nothing is served") !=
                 std::string::npos;
    }
    EXPECT_TRUE(logged);
    EXPECT_EQ(Connect(), -1);
    ::kill(server.pid, SIGTERM);
    const int status = server.Wait(std::chrono::seconds(15));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
