// The worker with real child processes (a test program linked under the
// names of the proxy and the display programs), real named objects in a
// fresh namespace and, where the links matter, a loopback server of the
// test's own.
#include "controller/controller_state.h"
#include "controller/link_signals.h"
#include "controller/main_window_sink.h"
#include "controller/tests/tallyvane_test_support.h"
#include "controller/tests/worker_test_support.h"
#include "controller/worker.h"
#include "display_manager/display_kinds.h"
#include "display_manager/display_set.h"
#include "ipc/suite/remote_cmd.h"
#include "link/message_header.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"
#include "platform/kernel/tests/kernel_test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace worker_test {

namespace fs = std::filesystem;
namespace kernel = vyk::kernel;
using Bytes = std::vector<std::uint8_t>;
using SteadyClock = std::chrono::steady_clock;
using tallyvane_testing::SettingsPayload;
using tallyvane_testing::SteppedWorker;

class TimerSink : public IControllerWindowSink
{
public:
    void PostTimer(int id) override
    {
        std::lock_guard lock(m_mutex);
        m_ids.push_back(id);
    }
    std::vector<int> Ids()
    {
        std::lock_guard lock(m_mutex);
        return m_ids;
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_ids;
};

class FakeDocument : public IWorkerDocument
{
public:
    ~FakeDocument() override
    {
        for (HANDLE handle : handles)
            kernel::CloseHandle(handle);
    }
    dm::CSet* GetActiveSet() override { return nullptr; }
    CString GetDisplaySetsFolder() override { return setsFolder; }
    void AddChildHandle(HANDLE processHandle) override { handles.push_back(processHandle); }
    void ReapChildHandles() override { ++reapCalls; }
    bool OnFirstDisplaySettings() override
    {
        ++firstSettingsCalls;
        return firstSettingsCalls > busyFirstSettings;
    }
    bool OnLaterDisplaySettings() override
    {
        ++laterSettingsCalls;
        return true;
    }

    CString setsFolder;
    std::vector<HANDLE> handles;
    int reapCalls = 0;
    int firstSettingsCalls = 0;
    int laterSettingsCalls = 0;
    // The first calls that find the document busy.
    int busyFirstSettings = 0;
};

int ListenOnLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int PortOf(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// Listens on a command port and the request port above it.
class LoopbackServer
{
public:
    LoopbackServer()
    {
        for (int attempt = 0; attempt < 50 && m_request < 0; ++attempt) {
            CloseFd(m_command);
            m_command = ListenOnLoopback(0);
            m_port = PortOf(m_command);
            m_request = ListenOnLoopback(m_port + 1);
        }
        EXPECT_GE(m_request, 0) << "no two neighbouring free ports";
    }
    ~LoopbackServer()
    {
        for (int* fd : {&m_command, &m_request, &m_commandPeer, &m_requestPeer})
            CloseFd(*fd);
    }
    int Port() const { return m_port; }
    // Takes a waiting connection on either listener; true once both peers are held.
    bool AcceptWaiting()
    {
        TakeOne(m_command, m_commandPeer);
        TakeOne(m_request, m_requestPeer);
        return m_commandPeer >= 0 && m_requestPeer >= 0;
    }
    void SendOnCommandConnection(const Bytes& bytes) const
    {
        ASSERT_EQ(::send(m_commandPeer, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // True when both peers see the connection closed within 5 s; they are then dropped.
    bool BothPeersClosed()
    {
        const bool closed = SeesClosure(m_commandPeer) && SeesClosure(m_requestPeer);
        CloseFd(m_commandPeer);
        CloseFd(m_requestPeer);
        return closed;
    }

private:
    static void CloseFd(int& fd)
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    static void TakeOne(int listener, int& peer)
    {
        if (peer >= 0)
            return;
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, 0) == 1)
            peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    static bool SeesClosure(int peer)
    {
        const auto end = SteadyClock::now() + std::chrono::seconds(30);
        while (SteadyClock::now() < end) {
            pollfd waiting{peer, POLLIN, 0};
            if (::poll(&waiting, 1, 10) != 1)
                continue;
            char chunk[4096];
            const ssize_t got = ::recv(peer, chunk, sizeof chunk, 0);
            if (got <= 0)
                return true;
        }
        return false;
    }

    int m_command = -1;
    int m_request = -1;
    int m_commandPeer = -1;
    int m_requestPeer = -1;
    int m_port = 0;
};

class WorkerTest : public vyk::kernel::testing::FreshNamespace
{
protected:
    static void SetUpTestSuite()
    {
        // The state and its user-command event live for the whole program.
        GetControllerState();
    }

    void SetUp() override
    {
        FreshNamespace::SetUp();
        State().ResetToDefaults();
        State().m_maxMessageCount = 1000;
        State().SetText(CControllerState::TextServerAddress, "127.0.0.1");
        // A port nobody listens on: the links keep trying to connect.
        const int closed = ListenOnLoopback(0);
        State().m_commandPort = static_cast<std::uint32_t>(PortOf(closed));
        ::close(closed);
        m_sink = std::make_shared<TimerSink>();
        SetControllerWindowSink(m_sink);

        char folder[] = "/tmp/worker_test_XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        m_folder = folder;
        m_bin = m_folder / "bin";
        fs::create_directories(m_bin / "x64");
        for (const char* name : {"Proxy", "NavigationDisplay", "HelmsmanDisplay", "x64/BetaSurfaceNavigationDisplay"})
            fs::create_symlink(VYK_WORKER_CHILD, m_bin / name);
        m_log = m_folder / "children.log";
        ::setenv("VYK_DISPLAY_DIR", m_bin.c_str(), 1);
        ::setenv("VYK_WORKER_CHILD_LOG", m_log.c_str(), 1);
        ::unsetenv("VYK_WORKER_CHILD_HANG");
        ::unsetenv("VYK_WORKER_CHILD_SILENT");
        m_document.setsFolder = (m_folder / "sets").c_str();

        m_pid = kernel::GetCurrentProcessId();
        m_documentMutex = kernel::CreateMutex(false, Named("DOC_MUX_%d").GetString());
        m_worker = std::make_unique<CWorker>(&m_document, &State());
        ASSERT_EQ(m_worker->Init(), 1);
    }

    void TearDown() override
    {
        // No child outlives its test.
        State().m_timeoutCmdExit = 1000;
        m_worker->ExitChildren();
        for (HANDLE handle : m_document.handles)
            EXPECT_EQ(kernel::WaitForSingleObject(handle, 30000), WAIT_OBJECT_0);
        m_worker.reset();
        for (HANDLE handle : m_document.handles)
            kernel::CloseHandle(handle);
        m_document.handles.clear();
        kernel::CloseHandle(m_documentMutex);
        SetControllerWindowSink(nullptr);
        ::unsetenv("VYK_DISPLAY_DIR");
        ::unsetenv("VYK_WORKER_CHILD_LOG");
        ::unsetenv("VYK_WORKER_CHILD_HANG");
        ::unsetenv("VYK_WORKER_CHILD_SILENT");
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
        FreshNamespace::TearDown();
    }

    static CControllerState& State() { return *GetControllerState(); }

    CString Named(const char* format) const
    {
        CString name;
        name.Format(format, static_cast<int>(m_pid));
        return name;
    }

    void GiveSettings(int recordState, int blockCount = 2)
    {
        const Bytes payload = SettingsPayload(recordState, blockCount);
        m_worker->GetLink().GetDecoder().SetDisplaySettings(payload.data(), payload.size());
    }

    // A zero-filled entry as the display manager makes it.
    static sDspEntry* Entry(int kind, const std::string& title, const std::string& setName)
    {
        auto* entry = new sDspEntry{};
        const CString file = GetDisplayKindProgram(kind, true);
        const CString program = GetDisplayKindProgram(kind, false);
        const CString key = MakeRunningDisplayKey(CString(setName.c_str()), kind, CString(title.c_str()));
        std::strncpy(entry->programFile, file.GetString(), sizeof entry->programFile - 1);
        std::strncpy(entry->programName, program.GetString(), sizeof entry->programName - 1);
        std::strncpy(entry->title, title.c_str(), 50);
        std::strncpy(entry->key, key.GetString(), sizeof entry->key - 1);
        entry->kind = kind;
        return entry;
    }

    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // The lines of the log that start with "<id> ".
    std::vector<std::string> LinesOf(const std::string& id) const
    {
        std::vector<std::string> found;
        for (const std::string& line : LogLines()) {
            if (line.starts_with(id + " "))
                found.push_back(line.substr(id.size() + 1));
        }
        return found;
    }
    // Waits up to 5 s for the line.
    bool WaitForLine(const std::string& line) const
    {
        const auto end = SteadyClock::now() + std::chrono::seconds(30);
        do {
            const std::vector<std::string> lines = LogLines();
            if (std::find(lines.begin(), lines.end(), line) != lines.end())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (SteadyClock::now() < end);
        return false;
    }
    // Only the commands a child logged, in order.
    std::vector<std::string> CommandsOf(const std::string& id) const
    {
        std::vector<std::string> commands;
        for (const std::string& line : LinesOf(id)) {
            if (line.starts_with("CMD_"))
                commands.push_back(line.substr(0, line.find(' ')));
        }
        return commands;
    }

    static bool HasMessage(const std::string& text)
    {
        for (const CString& line : State().GetMessages()) {
            if (std::string(line.GetString()).ends_with(" : " + text))
                return true;
        }
        return false;
    }

    void SetExitEvent() const
    {
        CIpcEvent exitEvent(Named("CYCLE_EXIT_%d"));
        exitEvent.Set();
        WakeControllerWorker();
    }

    void StartNavigationDisplay()
    {
        GiveSettings(0);
        ASSERT_TRUE(m_worker->StartDisplay(Entry(12, "Nav", "Deck")));
        ASSERT_TRUE(m_worker->AreRemoteCommandsEnabled());
    }

    // Hands the commands queued since the last call over, oldest first.
    std::vector<std::unique_ptr<SocketHelper::Command>> Queued()
    {
        std::vector<std::unique_ptr<SocketHelper::Command>> commands;
        while (auto command = m_worker->GetLink().NextCommand())
            commands.push_back(std::move(command));
        return commands;
    }

    // Passes of the remote-command step until something was queued, the
    // expected message was logged, or the limit went by (kept short where
    // nothing may come).
    std::vector<std::unique_ptr<SocketHelper::Command>>
    PollRemoteCommand(const std::string& expectedMessage, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        const auto end = SteadyClock::now() + limit;
        std::vector<std::unique_ptr<SocketHelper::Command>> commands;
        while (SteadyClock::now() < end && commands.empty() &&
               (expectedMessage.empty() || !HasMessage(expectedMessage))) {
            m_worker->HandleRemoteCommand();
            commands = Queued();
        }
        return commands;
    }

    std::shared_ptr<TimerSink> m_sink;
    fs::path m_folder;
    fs::path m_bin;
    fs::path m_log;
    FakeDocument m_document;
    DWORD m_pid = 0;
    HANDLE m_documentMutex = nullptr;
    std::unique_ptr<CWorker> m_worker;
};

// --- user commands ---------------------------------------------------------

TEST_F(WorkerTest, UserCommandsQueueTheirMessagesOnlyWhenTheEventIsSet)
{
    struct Case
    {
        int command;
        int message; // 0: nothing queued
    };
    const Case cases[] = {{32950, 10}, {32951, 11}, {32952, 12}, {32953, 13}, {32954, 14}, {32955, 15},
                          {32956, 16}, {32957, 17}, {32958, 18}, {101, 6},    {32959, 0},  {555, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        State().m_pendingUserCommand = c.command;
        // Without the event the value alone is not a new command.
        m_worker->HandleUiCommand();
        EXPECT_TRUE(Queued().empty());
        State().HandOverUserCommand(c.command);
        m_worker->HandleUiCommand();
        const auto queued = Queued();
        if (c.message == 0) {
            EXPECT_TRUE(queued.empty());
        } else {
            ASSERT_EQ(queued.size(), 1u);
            EXPECT_EQ(queued[0]->type, c.message);
            EXPECT_TRUE(queued[0]->payload.empty());
        }
        EXPECT_EQ(State().m_pendingUserCommand.load(), c.command);
        EXPECT_NE(kernel::WaitForSingleObject(State().m_userCommandEvent->GetHandle(), 0), WAIT_OBJECT_0);
    }
}

// A worker busy elsewhere (a display starting) sees the event late: a Record
// pressed just before the Alive tick still goes out, and before Alive.
TEST_F(WorkerTest, CommandsHandedOverBeforeTheWorkerLooksAllGoOutInOrder)
{
    State().HandOverUserCommand(32950);
    State().HandOverUserCommand(101);
    m_worker->HandleUiCommand();
    const auto queued = Queued();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0]->type, 10);
    EXPECT_EQ(queued[1]->type, 6);
    EXPECT_EQ(State().m_pendingUserCommand.load(), 101);
    m_worker->HandleUiCommand();
    EXPECT_TRUE(Queued().empty());
}

TEST_F(WorkerTest, ResetAndNewAddressCloseBothLinksAndForgetTheData)
{
    LoopbackServer server;
    State().m_commandPort = static_cast<std::uint32_t>(server.Port());
    for (const int command : {32773, 32772}) {
        SCOPED_TRACE(command);
        const auto end = SteadyClock::now() + std::chrono::seconds(30);
        bool accepted = false;
        while (!accepted && SteadyClock::now() < end) {
            m_worker->GetLink().ReceiveStep();
            m_worker->GetLink().SendStep();
            m_worker->WaitForWork(1);
            accepted = server.AcceptWaiting();
        }
        ASSERT_TRUE(accepted);
        const Bytes data = SettingsPayload(0, 3);
        m_worker->GetLink().GetDecoder().Store(cmdRawData, data.data(), data.size());
        ASSERT_GT(m_worker->GetLink().GetDecoder().GetDataBufferCount(), 0u);

        State().HandOverUserCommand(command);
        m_worker->HandleUiCommand();
        EXPECT_TRUE(server.BothPeersClosed());
        EXPECT_EQ(m_worker->GetLink().GetDecoder().GetDataBufferCount(), 0u);
        EXPECT_EQ(State().m_pendingUserCommand.load(), command);
    }
}

TEST_F(WorkerTest, TheWaitEndsForLinkWorkAndArrivingBytes)
{
    LoopbackServer server;
    State().m_commandPort = static_cast<std::uint32_t>(server.Port());
    const auto end = SteadyClock::now() + std::chrono::seconds(30);
    // Just connected: the first receive is still to be asked for, which
    // needs no wait.
    while (!m_worker->GetLink().IsReceiveLinkConnected() && SteadyClock::now() < end) {
        m_worker->GetLink().ReceiveStep();
        if (!m_worker->GetLink().IsReceiveLinkConnected())
            m_worker->WaitForWork(1);
    }
    ASSERT_EQ(m_worker->GetLink().GetReceiveState(), LinkState::Receive);
    auto start = SteadyClock::now();
    m_worker->WaitForWork(20000);
    EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(10));

    bool accepted = false;
    while (!accepted && SteadyClock::now() < end) {
        m_worker->GetLink().ReceiveStep();
        m_worker->GetLink().SendStep();
        m_worker->WaitForWork(1);
        accepted = server.AcceptWaiting();
    }
    ASSERT_TRUE(accepted);
    // Passes until the receive is left pending on the socket.
    for (int pass = 0; pass < 20; ++pass) {
        m_worker->GetLink().ReceiveStep();
        m_worker->GetLink().SendStep();
        m_worker->WaitForWork(1);
    }
    ASSERT_EQ(m_worker->GetLink().GetReceiveState(), LinkState::WaitReceive);
    server.SendOnCommandConnection(Bytes(8, 0));
    start = SteadyClock::now();
    m_worker->WaitForWork(20000);
    EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(10));
}

// With the server gone, a queued command waits for the command connection to
// come back: the worker sleeps until a reconnect or its display cycle is due
// instead of passing again at once (it spun a whole core while the server
// computer was down).
TEST_F(WorkerTest, AQueuedCommandWaitsForTheServerWithoutSpinning)
{
    auto server = std::make_unique<LoopbackServer>();
    State().m_commandPort = static_cast<std::uint32_t>(server->Port());
    SocketHelper& link = m_worker->GetLink();
    const auto end = SteadyClock::now() + std::chrono::seconds(30);
    bool accepted = false;
    while (!accepted && SteadyClock::now() < end) {
        m_worker->RunPass();
        accepted = server->AcceptWaiting();
    }
    ASSERT_TRUE(accepted);
    while ((!link.IsReceiveLinkConnected() || link.GetSendState() != LinkState::Idle) && SteadyClock::now() < end)
        m_worker->RunPass();
    ASSERT_EQ(link.GetSendState(), LinkState::Idle);

    server.reset();
    while (link.IsReceiveLinkConnected() && SteadyClock::now() < end)
        m_worker->RunPass();
    ASSERT_FALSE(link.IsReceiveLinkConnected());
    link.QueueCommand(cmdAlive, 0);
    m_worker->RunPass();
    ASSERT_EQ(link.GetSendState(), LinkState::Dequeue);
    ASSERT_FALSE(link.IsReceiveLinkConnected());

    // Reconnect attempts (0.1 s apart and more) and the display cycle wake it
    // a few times; a worker that does not wait passes thousands of times.
    int passes = 0;
    const auto until = SteadyClock::now() + std::chrono::milliseconds(300);
    while (SteadyClock::now() < until) {
        m_worker->RunPass();
        ++passes;
    }
    EXPECT_LT(passes, 40);
    EXPECT_GE(link.GetQueueSize(), 1u);
}

TEST_F(WorkerTest, OnePassTakesEveryMessageAlreadyWaiting)
{
    LoopbackServer server;
    State().m_commandPort = static_cast<std::uint32_t>(server.Port());
    const auto end = SteadyClock::now() + std::chrono::seconds(30);
    bool accepted = false;
    while (!accepted && SteadyClock::now() < end) {
        m_worker->RunPass();
        accepted = server.AcceptWaiting();
    }
    ASSERT_TRUE(accepted);
    while (m_worker->GetLink().GetReceiveState() != LinkState::WaitReceive && SteadyClock::now() < end)
        m_worker->RunPass();
    ASSERT_EQ(m_worker->GetLink().GetReceiveState(), LinkState::WaitReceive);

    // Loopback bytes are ready once sent: a worker that took one step per
    // pass would still hold most of them back after the pass.
    Bytes messages;
    for (int count = 0; count < 3; ++count) {
        MessageHeader header;
        header.type = cmdAlive;
        AppendMessageHeader(messages, header);
    }
    const auto receivedBefore = State().GetMessages().size();
    server.SendOnCommandConnection(messages);
    m_worker->RunPass();
    int received = 0;
    const std::vector<CString> lines = State().GetMessages();
    for (auto line = lines.begin() + static_cast<std::ptrdiff_t>(std::min(receivedBefore, lines.size()));
         line != lines.end(); ++line) {
        if (std::string(line->GetString()).ends_with("[I] Received 'Alive' 16.00 B"))
            ++received;
    }
    EXPECT_EQ(received, 3);
    EXPECT_EQ(m_worker->GetLink().GetReceiveState(), LinkState::WaitReceive);
}

// The display manager's cycle bounds every wait: due before the first cycle,
// then within its half second.
TEST_F(WorkerTest, DisplayCycleBoundsTheWait)
{
    EXPECT_EQ(m_worker->MsUntilDue(), 0);
    m_worker->DMUpdate();
    const int due = m_worker->MsUntilDue();
    EXPECT_GE(due, 0);
    EXPECT_LE(due, 500);
}

TEST_F(WorkerTest, WakeUpEndsTheWait)
{
    WakeControllerWorker();
    const auto start = SteadyClock::now();
    m_worker->WaitForWork(20000);
    EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(10));
    // Drained: the next wait is the bounded one again.
    m_worker->WaitForWork(1);
}

// --- remote commands of local programs -------------------------------------

TEST_F(WorkerTest, RemoteCommandsWaitForANavigationDisplayThenAreForwarded)
{
    CRemoteCmd sender;
    ASSERT_TRUE(sender.Create());
    Bytes payload(CRemoteCmd::kPayloadSize);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i * 7);
    CVYKTime now;
    now.SetNowUtc();
    sender.PostCommand(1, TimeToSystemTime(now), payload.data());
    ASSERT_EQ(sender.Send(), 1);

    // Another display does not open the channel.
    GiveSettings(0);
    ASSERT_TRUE(m_worker->StartDisplay(Entry(10, "Helm", "Deck")));
    EXPECT_TRUE(PollRemoteCommand("", std::chrono::seconds(1)).empty());
    EXPECT_FALSE(m_worker->HasRemoteCommandReader());

    ASSERT_TRUE(m_worker->StartDisplay(Entry(12, "Nav", "Deck")));
    ASSERT_TRUE(m_worker->AreRemoteCommandsEnabled());

    struct Case
    {
        int command;
        int message; // 0: nothing forwarded
        std::string logged;
    };
    const Case cases[] = {{1, 22, "[I] Received 'remoteCmdMainLine'"},
                          {16, 21, "[I] Received 'remoteCmdAnchor'"},
                          {5, 0, "[E] Received unknown remote command 5"}};
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        State().ClearMessages();
        if (!first) {
            now.SetNowUtc();
            sender.PostCommand(c.command, TimeToSystemTime(now), payload.data());
            ASSERT_EQ(sender.Send(), 1);
        }
        first = false;
        const auto queued = PollRemoteCommand(c.logged);
        EXPECT_TRUE(HasMessage(c.logged));
        if (c.message == 0) {
            EXPECT_TRUE(queued.empty());
        } else {
            ASSERT_EQ(queued.size(), 1u);
            EXPECT_EQ(queued[0]->type, c.message);
            EXPECT_EQ(queued[0]->payload, payload);
        }
    }
    // The channel stays open after the navigation display ended.
    m_worker->ExitChildren();
    EXPECT_TRUE(m_worker->AreRemoteCommandsEnabled());
}

TEST_F(WorkerTest, AfterTheClockWasSetAnOlderStampIsAcceptedAgain)
{
    StartNavigationDisplay();
    const Bytes payload(CRemoteCmd::kPayloadSize, 0x5A);
    CVYKTime now;
    now.SetNowUtc();
    {
        CRemoteCmd sender;
        ASSERT_TRUE(sender.Create());
        sender.PostCommand(1, TimeToSystemTime(now), payload.data());
        ASSERT_EQ(sender.Send(), 1);
        ASSERT_EQ(PollRemoteCommand("").size(), 1u);
    }
    // A program stamped after the clock went back a minute.
    CRemoteCmd sender;
    ASSERT_TRUE(sender.Create());
    sender.PostCommand(1, TimeToSystemTime(now - 60.0), payload.data());
    ASSERT_EQ(sender.Send(), 1);
    EXPECT_TRUE(PollRemoteCommand("", std::chrono::seconds(1)).empty());

    m_worker->GetLink().Signals().m_clockSet();
    EXPECT_FALSE(m_worker->HasRemoteCommandReader());
    const auto queued = PollRemoteCommand("");
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0]->type, 22);
}

// --- children ---------------------------------------------------------------

TEST_F(WorkerTest, ProxyAndDisplaysGetPrefixesArgumentsAndTheRecordingState)
{
    GiveSettings(2); // recording and paused
    ASSERT_EQ(State().IsRecording(), 1);
    ASSERT_EQ(State().IsPaused(), 1);

    // The link raises the settings signal for every Display Settings.
    ASSERT_TRUE(m_worker->GetLink().Signals().m_settingsSignal().value_or(false));
    ASSERT_NE(m_worker->GetProxy(), nullptr);
    EXPECT_EQ(m_worker->GetProxy()->GetPrefix(), CChildProcess::FormatPrefix(m_pid, 1));
    EXPECT_TRUE(HasMessage("[I] Started proxy process."));
    EXPECT_EQ(State().m_proxyStarted.load(), 1);
    EXPECT_TRUE(m_worker->GetLink().Signals().m_settingsSignal().value_or(false));
    EXPECT_EQ(m_worker->GetStartIndex(), 2);

    const std::string title = "Bridge \"Nav\" one";
    ASSERT_TRUE(m_worker->StartDisplay(Entry(12, title, "Deck A")));
    ASSERT_TRUE(m_worker->StartDisplay(Entry(31, "Beta", "Deck A")));
    EXPECT_EQ(m_worker->GetStartIndex(), 4);
    EXPECT_TRUE(HasMessage("[D] Start display NavigationDisplay"));
    EXPECT_TRUE(HasMessage("[D] Start display x64\\BetaSurfaceNavigationDisplay"));
    EXPECT_TRUE(fs::is_directory(m_folder / "sets" / "Deck A"));
    EXPECT_EQ(m_document.handles.size(), 3u);

    struct Case
    {
        std::string id;
        int startIndex;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"Proxy", 1, {(m_bin / "Proxy").string()}},
        {title, 2, {(m_bin / "NavigationDisplay").string(), title, "Deck A"}},
        {"Beta", 3, {(m_bin / "x64" / "BetaSurfaceNavigationDisplay").string(), "Beta", "Deck A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::vector<std::string> lines = LinesOf(c.id);
        ASSERT_GE(lines.size(), 1 + c.arguments.size());
        EXPECT_EQ(lines[0], std::string("start ") + CChildProcess::FormatPrefix(m_pid, c.startIndex).GetString() +
                                " argc " + std::to_string(c.arguments.size()));
        for (std::size_t i = 0; i < c.arguments.size(); ++i)
            EXPECT_EQ(lines[1 + i], "arg" + std::to_string(i) + " [" + c.arguments[i] + "]");
        EXPECT_EQ(CommandsOf(c.id), (std::vector<std::string>{"CMD_INIT", "CMD_RECORD", "CMD_PAUSE"}));
        // The settings were in the child's buffer before its first command.
        EXPECT_EQ(lines[1 + c.arguments.size()], "CMD_INIT blocks 2");
    }
}

TEST_F(WorkerTest, FirstSettingsReachTheDocument)
{
    m_worker->GetLink().Signals().m_firstSettings();
    EXPECT_EQ(m_document.firstSettingsCalls, 1);
    m_worker->GetLink().Signals().m_laterSettings();
    EXPECT_EQ(m_document.laterSettingsCalls, 1);
    EXPECT_EQ(m_document.firstSettingsCalls, 1);
    // Without a document the signal is only heard.
    CWorker alone(nullptr, &State());
    alone.Init();
    alone.GetLink().Signals().m_firstSettings();
    EXPECT_EQ(alone.GetActiveSet(), nullptr);
}

// A busy document at the first settings is asked again on the next passes,
// and the poll is bounded meanwhile: the start-up set is not lost.
TEST_F(WorkerTest, BusyDocumentGetsTheFirstSettingsAgain)
{
    m_document.busyFirstSettings = 2;
    m_worker->GetLink().Signals().m_firstSettings();
    EXPECT_EQ(m_document.firstSettingsCalls, 1);
    const int due = m_worker->MsUntilDue();
    EXPECT_GE(due, 0);
    EXPECT_LE(due, 100);
    for (int pass = 0; pass < 5 && m_document.firstSettingsCalls < 3; ++pass)
        ASSERT_TRUE(m_worker->RunPass());
    EXPECT_EQ(m_document.firstSettingsCalls, 3);
    // The wait is said once, not at every retry.
    int said = 0;
    for (const CString& line : GetControllerState()->GetMessages())
        said += line.Find("the document is busy, trying again") >= 0 ? 1 : 0;
    EXPECT_EQ(said, 1);
}

TEST_F(WorkerTest, NotRecordingSendsOnlyInit)
{
    GiveSettings(0);
    ASSERT_TRUE(m_worker->StartProxy());
    ASSERT_TRUE(m_worker->StartDisplay(Entry(10, "Helm", "Deck")));
    EXPECT_EQ(CommandsOf("Proxy"), (std::vector<std::string>{"CMD_INIT"}));
    EXPECT_EQ(CommandsOf("Helm"), (std::vector<std::string>{"CMD_INIT"}));
    EXPECT_FALSE(m_worker->AreRemoteCommandsEnabled());
}

TEST_F(WorkerTest, ProxyIsNotStartedWithoutSettingsNorFromTheSearchPath)
{
    EXPECT_FALSE(m_worker->StartProxy());
    EXPECT_TRUE(HasMessage("[E] Settings not valid. Could not start proxy."));
    EXPECT_EQ(m_worker->GetStartIndex(), 1);

    // A "Proxy" on PATH or in the current folder is never taken.
    const fs::path empty = m_folder / "empty";
    fs::create_directories(empty);
    ::setenv("VYK_DISPLAY_DIR", empty.c_str(), 1);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (m_bin.string() + ":" + oldPath).c_str(), 1);
    const fs::path oldCurrent = fs::current_path();
    fs::current_path(m_bin);
    GiveSettings(0);
    const bool started = m_worker->StartProxy();
    fs::current_path(oldCurrent);
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_FALSE(started);
    EXPECT_TRUE(HasMessage("[E] Failed to start proxy."));
    EXPECT_EQ(m_worker->GetProxy(), nullptr);
    EXPECT_EQ(State().m_proxyStarted.load(), 0);
    EXPECT_TRUE(LinesOf("Proxy").empty());
}

TEST_F(WorkerTest, DisplaysThatCannotStartAreDropped)
{
    sDspEntry* noSettings = Entry(12, "Nav", "Deck");
    EXPECT_FALSE(m_worker->StartDisplay(noSettings));
    GiveSettings(0);
    ASSERT_TRUE(m_worker->StartDisplay(Entry(12, "Nav", "Deck")));
    const int started = m_worker->GetStartIndex();

    struct Case
    {
        const char* name;
        sDspEntry* entry;
    };
    sDspEntry* noProgram = Entry(12, "Nav2", "Deck");
    std::strcpy(noProgram->key, "Deck.NoSuchProgram.Nav2");
    sDspEntry* noTitle = Entry(12, "", "Deck");
    const Case cases[] = {{"same key", Entry(12, "NAV", "Deck")}, {"no program", noProgram}, {"no title", noTitle}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(m_worker->StartDisplay(c.entry));
    }
    // A program file that is missing: the entry goes, the index was used.
    fs::remove(m_bin / "HelmsmanDisplay");
    EXPECT_FALSE(m_worker->StartDisplay(Entry(10, "Helm", "Deck")));
    EXPECT_EQ(m_worker->GetStartIndex(), started + 1);
    EXPECT_EQ(m_worker->GetRunningDisplays().size(), 1u);
}

TEST_F(WorkerTest, CommandTimeoutsFollowTheSettings)
{
    CControllerState& state = State();
    state.m_timeoutCmdInit = 111;
    state.m_timeoutCmdExit = 222;
    state.m_timeoutCommon = 333;
    state.m_timeoutOther = 5;
    struct Case
    {
        eChildCommands command;
        DWORD given;
        DWORD expected;
    };
    const Case cases[] = {
        {CMD_INIT, 0, 111},
        {CMD_EXIT, 0, 222},
        {CMD_SETTINGS, 0, 333},
        {CMD_RECORD, 0, 333},
        {CMD_PAUSE, 0, 333},
        {CMD_PLAY, 0, 333},
        {CMD_RESET, 0, 333},
        {CMD_STOP, 0, 333},
        {CMD_SPLIT, 0, 333},
        {CMD_DEVICE_SETTINGS, 0, 333},
        {CMD_MONITOR_SETTINGS, 0, 333},
        {CMD_UNDEFINED, 0, 5},
        {CMD_TRIGGER, 0, 5},
        {CMD_RES_UPDATE, 0, 5},
        {CMD_HEARTBEAT, 0, 5},
        {CMD_INIT, 20000, 20000},
        {CMD_RAW_UPDATE, 7, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CWorker::CommandTimeout(state, c.command, c.given), c.expected) << c.command;
    state.m_timeoutCmdInit = 0;
    state.m_timeoutCommon = 0;
    EXPECT_EQ(CWorker::CommandTimeout(state, CMD_INIT, 0), 5u);
    EXPECT_EQ(CWorker::CommandTimeout(state, CMD_SETTINGS, 0), 5u);
}

TEST_F(WorkerTest, ProxyInitConfiguredZeroWaitsOnlyBriefly)
{
    ::setenv("VYK_WORKER_CHILD_SILENT", "Proxy", 1);
    State().m_timeoutCmdInit = 0;
    GiveSettings(0);
    const auto start = SteadyClock::now();
    EXPECT_TRUE(m_worker->StartProxy());
    // The 8-s default would still be waiting.
    EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(7));
    EXPECT_TRUE(WaitForLine("Proxy CMD_INIT blocks 2"));
}

TEST_F(WorkerTest, SettingsAndConnectionLossReachTheChildren)
{
    GiveSettings(0);
    ASSERT_TRUE(m_worker->StartProxy());
    ASSERT_TRUE(m_worker->StartDisplay(Entry(10, "Helm", "Deck")));
    GiveSettings(0, 4);
    m_worker->GetLink().Signals().m_childCommand(CMD_SETTINGS);
    for (const char* id : {"Proxy", "Helm"}) {
        SCOPED_TRACE(id);
        // The new settings were copied before the command.
        const std::vector<std::string> lines = LinesOf(id);
        EXPECT_EQ(lines.back(), "CMD_SETTINGS blocks 4");
    }
    // A lost connection ends the displays; the proxy stays.
    m_worker->BroadcastChildCommand(CMD_EXIT);
    EXPECT_TRUE(WaitForLine("Helm ended"));
    EXPECT_EQ(CommandsOf("Proxy"), (std::vector<std::string>{"CMD_INIT", "CMD_SETTINGS"}));
}

TEST_F(WorkerTest, ABroadcastTellsEveryChildBeforeAwaitingAnyAnswer)
{
    // The first display never answers, and its time-out is far beyond the
    // test's wait: the others must have the command all the same.
    ::setenv("VYK_WORKER_CHILD_SILENT", "One", 1);
    State().m_timeoutOther = 600000;
    GiveSettings(0);
    // Only the silent one's start is cut short: the other must have its
    // CMD_INIT read however slowly a busy machine starts it.
    State().m_timeoutCmdInitDisplays = 100;
    ASSERT_TRUE(m_worker->StartDisplay(Entry(10, "One", "Deck")));
    State().m_timeoutCmdInitDisplays = 120000;
    ASSERT_TRUE(m_worker->StartDisplay(Entry(10, "Two", "Deck")));
    ASSERT_TRUE(m_worker->StartProxy());
    std::atomic<bool> returned{false};
    std::thread broadcaster([&] {
        m_worker->BroadcastChildCommand(CMD_RES_UPDATE);
        returned = true;
    });
    EXPECT_TRUE(WaitForLine("Two CMD_RES_UPDATE blocks 2"));
    EXPECT_TRUE(WaitForLine("Proxy CMD_RES_UPDATE blocks 2"));
    EXPECT_TRUE(WaitForLine("One CMD_RES_UPDATE blocks 2"));
    // Still awaiting the silent one; the exit event ends the wait.
    EXPECT_FALSE(returned.load());
    SetExitEvent();
    broadcaster.join();
    EXPECT_EQ(CommandsOf("Two"), (std::vector<std::string>{"CMD_INIT", "CMD_RES_UPDATE"}));
}

// --- exit ----------------------------------------------------------------------

TEST_F(WorkerTest, ExitWhileConnectingReachesEveryChildThenPosts101)
{
    GiveSettings(0);
    ASSERT_TRUE(m_worker->StartProxy());
    ASSERT_TRUE(m_worker->StartDisplay(Entry(10, "Helm", "Deck")));
    ASSERT_TRUE(m_worker->StartDisplay(Entry(12, "Nav", "Deck")));
    m_sink = std::make_shared<TimerSink>();
    SetControllerWindowSink(m_sink);
    std::thread runner([this] { m_worker->Run(); });
    const auto end = SteadyClock::now() + std::chrono::seconds(30);
    while (m_sink->Ids().empty() && SteadyClock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(m_worker->GetLink().IsReceiveLinkConnected());
    SetExitEvent();
    runner.join();
    // Each child writes "ended" as it ends: wait for the processes first.
    for (HANDLE handle : m_document.handles) {
        ASSERT_EQ(kernel::WaitForSingleObject(handle, 30000), WAIT_OBJECT_0);
        DWORD code = kernel::STILL_ACTIVE;
        kernel::GetExitCodeProcess(handle, &code);
        EXPECT_EQ(code, 0u);
    }

    for (const char* id : {"Helm", "Nav", "Proxy"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(CommandsOf(id).back(), "CMD_EXIT");
        EXPECT_EQ(LinesOf(id).back(), "ended");
    }
    EXPECT_EQ(m_worker->GetProxy(), nullptr);
    const std::vector<int> ids = m_sink->Ids();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), 100);
    EXPECT_EQ(ids.back(), 101);
    EXPECT_GT(m_document.reapCalls, 0);
}

TEST_F(WorkerTest, ExitTerminatesOnlyTheChildThatIgnoresIt)
{
    ::setenv("VYK_WORKER_CHILD_HANG", "Two", 1);
    GiveSettings(0);
    ASSERT_TRUE(m_worker->StartDisplay(Entry(10, "One", "Deck")));
    ASSERT_TRUE(m_worker->StartDisplay(Entry(10, "Two", "Deck")));
    ASSERT_EQ(m_document.handles.size(), 2u);
    std::thread runner([this] { m_worker->Run(); });
    const auto start = SteadyClock::now();
    SetExitEvent();
    runner.join();
    // "Timeout CMD_EXIT [ms]" is 20 s; the worker gives all children 6 s together
    // (the bound leaves room for a loaded machine and still tells the two apart).
    EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(16));
    EXPECT_EQ(LinesOf("One").back(), "ended");
    EXPECT_EQ(LinesOf("Two").back(), "CMD_EXIT blocks 2");
    for (HANDLE handle : m_document.handles)
        EXPECT_EQ(kernel::WaitForSingleObject(handle, 30000), WAIT_OBJECT_0);
}

TEST_F(WorkerTest, TheExitEventEndsAWaitForAChildsAnswer)
{
    // A child busy with a command must not hold the worker's end for the
    // command's whole time-out: the application gives the worker 10 s.
    ::setenv("VYK_WORKER_CHILD_SILENT", "Helm", 1);
    State().m_timeoutCmdInitDisplays = 100;
    State().m_timeoutCommon = 600000;
    GiveSettings(0);
    ASSERT_TRUE(m_worker->StartDisplay(Entry(10, "Helm", "Deck")));
    std::atomic<bool> returned{false};
    std::thread sender([&] {
        m_worker->SendChildCommand(m_worker->GetRunningDisplays().front()->child, CMD_SETTINGS, 0);
        returned = true;
    });
    // The child has the command and will never answer: the wait is on.
    EXPECT_TRUE(WaitForLine("Helm CMD_SETTINGS blocks 2"));
    EXPECT_FALSE(returned.load());
    const auto start = SteadyClock::now();
    SetExitEvent();
    sender.join();
    EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(m_worker->ExitRequested());
}

TEST_F(WorkerTest, ThreadProcRunsUntilTheExitEvent)
{
    // Its own worker, made on its thread from the process-wide state.
    int result = -1;
    std::thread runner([this, &result] { result = ControllerThreadProc(&m_document); });
    const auto end = SteadyClock::now() + std::chrono::seconds(30);
    while (m_sink->Ids().empty() && SteadyClock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SetExitEvent();
    runner.join();
    EXPECT_EQ(result, 0);
    // The links post their closing after 101.
    const std::vector<int> ids = m_sink->Ids();
    EXPECT_NE(std::find(ids.begin(), ids.end(), 101), ids.end());
}

// --- the displays of the document's set across a link loss -------------------

// The real document and worker with the test's child as the navigation
// display; the test plays the link (the lost id, the first Display Settings
// again) and the worker's loop (one display cycle at a time).
class DocumentDisplaysTest : public tallyvane_testing::DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        m_bin = m_dir / "bin";
        fs::create_directories(m_bin);
        fs::create_symlink(VYK_WORKER_CHILD, m_bin / "NavigationDisplay");
        m_log = m_dir / "children.log";
        ::setenv("VYK_DISPLAY_DIR", m_bin.c_str(), 1);
        ::setenv("VYK_WORKER_CHILD_LOG", m_log.c_str(), 1);
        m_sets = m_document->GetDisplaySetsFolder();
    }
    void TearDown() override
    {
        EndEverything();
        ::unsetenv("VYK_DISPLAY_DIR");
        ::unsetenv("VYK_WORKER_CHILD_LOG");
        ::unsetenv("VYK_WORKER_CHILD_LINGER");
        DocumentFixture::TearDown();
    }

    // A document and worker of their own; the first Display Settings give
    // the project's set "Harbour" with its navigation display "Harbour",
    // which the first cycle starts.
    void Start()
    {
        m_document = std::make_unique<CTallyvaneDoc>(false);
        ASSERT_TRUE(m_document->LoadProject());
        m_worker = std::make_unique<SteppedWorker>(m_document.get(), &State());
        const Bytes payload = SettingsPayload(0, 2);
        m_worker->GetLink().GetDecoder().SetDisplaySettings(payload.data(), payload.size());
        State().m_socketResetInProgress = 0;
        LinkBack();
        m_worker->Step();
        ASSERT_EQ(m_worker->GetRunningDisplays().size(), 1u);
    }
    // The link goes: its id handled by the document.
    void LoseTheLink()
    {
        State().m_displaySettingsReceived = 0;
        State().m_firstSettingsAtLoss = State().m_firstSettingsCount.load();
        m_document->OnConnectionLost();
        ASSERT_FALSE(m_document->GetActiveSet()->IsActive());
    }
    // The link is back: the first Display Settings of the new connection.
    void LinkBack()
    {
        State().m_displaySettingsReceived = 1;
        ASSERT_TRUE(m_document->OnFirstDisplaySettings());
        ASSERT_STREQ(m_document->GetActiveSetName(), "Harbour");
    }
    // Waits, without cycles, until the program started last has ended.
    void WaitForTheEnd() const
    {
        ASSERT_FALSE(m_worker->GetRunningDisplays().empty());
        const HANDLE process = kernel::OpenProcess(m_worker->GetRunningDisplays().back()->child->GetProcessId());
        ASSERT_NE(process, nullptr);
        EXPECT_EQ(kernel::WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
        kernel::CloseHandle(process);
    }
    // The children end, the worker goes, then the document (which saves its set).
    void EndEverything()
    {
        if (m_worker != nullptr) {
            State().m_timeoutCmdExit = 1000;
            m_worker->ExitChildren();
            for (const sDspEntry* entry : m_worker->GetRunningDisplays()) {
                const HANDLE process = kernel::OpenProcess(entry->child->GetProcessId());
                if (process != nullptr) {
                    EXPECT_EQ(kernel::WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
                    kernel::CloseHandle(process);
                }
            }
        }
        m_worker.reset();
        m_document.reset();
    }
    int CountLines(const std::string& line) const
    {
        std::ifstream in(m_log);
        int count = 0;
        for (std::string text; std::getline(in, text);)
            count += text.starts_with(line) ? 1 : 0;
        return count;
    }

    fs::path m_bin;
    fs::path m_log;
    CString m_sets;
    std::unique_ptr<SteppedWorker> m_worker;
};

// A display the worker ended itself at a link loss runs again once the link
// is back, and its set keeps it active, whatever the order in which the
// worker reaps its program and the set comes back; a program that ends by
// itself (its close event, its process killed) still marks its display
// inactive and is not started again. When the set came back before the reap,
// the reap marked the display inactive as if its user had closed it: the
// navigation display was off for good and the set file said so.
TEST_F(DocumentDisplaysTest, ADisplayTheWorkerEndedAtALinkLossRunsAgainOnceTheLinkIsBack)
{
    enum class eStep {
        Lose,        // the link's lost id
        Back,        // the first Display Settings again
        Cycle,       // one display cycle of the worker
        Ended,       // the program started last has ended (waited for)
        LetItGo,     // the lingering program takes its next command and ends
        ClosedAlone, // its program closes by itself (its close event), as by its user
        Killed,      // its process is killed
    };
    struct sRow
    {
        const char* what;
        bool linger; // the program ends only at its next command after CMD_EXIT
        std::vector<eStep> steps;
        int starts;        // of its program, in all
        bool runs;         // at the end
        bool activeInFile; // the set file's flag once the document went
    };
    using enum eStep;
    const sRow rows[] = {
        {"reaped, then back", false, {Lose, Cycle, Ended, Cycle, Back, Cycle}, 2, true, true},
        {"ended, back, then reaped", false, {Lose, Cycle, Ended, Back, Cycle}, 2, true, true},
        {"back and compared while it closes, then reaped", true,
         {Lose, Cycle, Back, Cycle, LetItGo, Ended, Cycle}, 2, true, true},
        {"back before the worker saw the loss", false, {Lose, Back, Cycle}, 1, true, true},
        {"closed by itself", false, {ClosedAlone, Ended, Cycle}, 1, false, false},
        {"killed", false, {Killed, Ended, Cycle}, 1, false, false},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.what);
        EndEverything();
        CString sets = m_sets;
        sets.Replace('\\', '/');
        fs::remove_all(sets.GetString());
        fs::remove(m_log);
        // Only the first program lingers; one started again closes at once.
        if (row.linger)
            ::setenv("VYK_WORKER_CHILD_LINGER", "Harbour", 1);
        ASSERT_NO_FATAL_FAILURE(Start());
        ::unsetenv("VYK_WORKER_CHILD_LINGER");
        for (const eStep step : row.steps) {
            CChildProcess* child = m_worker->GetRunningDisplays().empty()
                                       ? nullptr
                                       : m_worker->GetRunningDisplays().back()->child;
            switch (step) {
            case Lose: ASSERT_NO_FATAL_FAILURE(LoseTheLink()); break;
            case Back: ASSERT_NO_FATAL_FAILURE(LinkBack()); break;
            case Cycle: m_worker->Step(); break;
            case Ended: ASSERT_NO_FATAL_FAILURE(WaitForTheEnd()); break;
            case LetItGo:
                ASSERT_NE(child, nullptr);
                child->WriteCommand(CMD_HEARTBEAT);
                child->SignalEvent(EVT_NEW_SETTINGS);
                break;
            case ClosedAlone:
                ASSERT_NE(child, nullptr);
                child->WriteCommand(CMD_EXIT);
                ASSERT_TRUE(child->NotifyNewSettings(30000));
                break;
            case Killed:
                ASSERT_NE(child, nullptr);
                child->Terminate();
                break;
            }
        }
        // Later cycles change nothing.
        m_worker->Step();
        m_worker->Step();
        EXPECT_EQ(CountLines("Harbour start "), row.starts);
        EXPECT_EQ(m_worker->GetRunningDisplays().size(), row.runs ? 1u : 0u);
        const dm::CDisplay* display = m_document->GetActiveSet()->FindDisplay("Harbour", 12);
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->active, row.activeInFile);
        EndEverything();
        dm::CSet stored;
        ASSERT_TRUE(stored.Load(m_sets + "\\Harbour"));
        display = stored.FindDisplay("Harbour", 12);
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->active, row.activeInFile);
    }
}

} // namespace worker_test
