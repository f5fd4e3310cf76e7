// The relay server as a program: started by the acquisition-program stand-in
// (or alone), driven through its standard input, served to a test controller
// over loopback.
#include "link/tests/loopback_peer.h"
#include "platform/kernel/tests/kernel_test_support.h"

#include "link/message_header.h"
#include "settings/vyk_registry.h"
#include "server/server_settings.h"

#include <gtest/gtest.h>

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
    std::unique_ptr<StandInProgram> StartStandIn(const char* interval = "0.2")
    {
        auto standIn = std::make_unique<StandInProgram>(
            std::vector<std::string>{VYK_ACQ_SIM, "--server-arg", "--headless", VYK_BRIMLODE, interval});
        const std::string ready = standIn->WaitFor("ready ");
        EXPECT_FALSE(ready.empty());
        serverPid = static_cast<pid_t>(std::atoi(ready.substr(ready.rfind(' ') + 1).c_str()));
        return standIn;
    }

    int Connect() { return wire_test::ConnectLoopback(port, nullptr, 10); }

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

} // namespace
