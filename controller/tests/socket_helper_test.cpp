// The server link against a scripted server of the test's own on loopback:
// real sockets, the real wire format, and the decoder's shared memory in a
// fresh namespace. "Now" is a fake clock the tests move, so back-off delays
// and Alive round trips are tested without waiting.
#include "controller/controller_state.h"
#include "controller/link_signals.h"
#include "controller/main_window_sink.h"
#include "controller/socket_helper.h"
#include "core/number_text.h"
#include "core/tests/system_time_values.h"
#include "core/time_conversions.h"
#include "link/message_header.h"
#include "platform/kernel/tests/kernel_test_support.h"
#include "platform/mfc/cexception.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace socket_helper_test {

using Bytes = std::vector<std::uint8_t>;

// --- the scripted server ---------------------------------------------------

// A blocking loopback socket with a poll-bounded wait, owned.
class TestFd
{
public:
    TestFd() = default;
    explicit TestFd(int fd) : m_fd(fd) {}
    // The source is left at -1, so the descriptor has one owner and is closed once, by whichever
    // object holds it last.
    TestFd(TestFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    TestFd& operator=(TestFd&& other) noexcept
    {
        // The socket held so far is closed before the new one is taken. Accept relies on this:
        // when a test connects a second time, the peer of the earlier connection is closed as the
        // new one is stored.
        Reset();
        m_fd = std::exchange(other.m_fd, -1);
        return *this;
    }
    ~TestFd() { Reset(); }
    void Reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Back to -1, so a second Reset or the destructor after a Reset closes nothing. Without it
        // a descriptor number that the kernel has handed out again could be closed by mistake.
        m_fd = -1;
    }
    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Port 0 lets the kernel pick a free port, which LocalPort then reads back. Any failure gives an
// empty TestFd, and the half-made socket is closed by its destructor on the way out.
TestFd ListenOn(int port)
{
    TestFd fd(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The backlog lets the kernel complete a connect before accept is called. The tests depend on
    // it: they step the link until it reports a connection and only afterwards accept that
    // connection on the server side. A failed socket() needs no check of its own, since bind on -1
    // fails too.
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd.Get(), 8) != 0)
        return {};
    return fd;
}

// Asks the kernel which port a socket bound to port 0 was given, in host byte order. The address
// starts as zeros, so a failing call reads as port 0.
int LocalPort(const TestFd& fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// Listens on a command port and the request port above it, as the server does.
class ScriptedServer
{
public:
    // Finds two free neighbouring ports. Fails the test when it cannot.
    ScriptedServer()
    {
        for (int attempt = 0; attempt < 50 && !m_request.IsOpen(); ++attempt) {
            // The new listener is made before the old one is closed by the assignment, so a retry
            // gets a different port. If the kernel gives 40000 and 40001 is taken, 40000 is still
            // held while the next port is chosen.
            m_command = ListenOn(0);
            m_port = LocalPort(m_command);
            m_request = ListenOn(m_port + 1);
        }
        EXPECT_TRUE(m_request.IsOpen()) << "no two neighbouring free ports";
    }

    int Port() const { return m_port; }

    // Accepts the connection waiting on either listener (up to 5 s).
    bool AcceptCommand() { return Accept(m_command, m_commandPeer); }
    bool AcceptRequest() { return Accept(m_request, m_requestPeer); }
    void CloseCommandPeer() { m_commandPeer.Reset(); }
    // From here on a connect to either port is refused, which is how the back-off tests make
    // attempts fail at once. Connections already accepted stay open, and Port() keeps its value.
    void StopListening()
    {
        m_command.Reset();
        m_request.Reset();
    }

    void SendCommand(const Bytes& bytes) const
    {
        // MSG_NOSIGNAL turns a closed peer into a failed assertion instead of a SIGPIPE that would
        // end the test program. The send blocks once the socket buffers are full, so a large
        // message has to be sent from a thread of its own while the link reads.
        ASSERT_EQ(::send(m_commandPeer.Get(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }

    // Reads exactly count bytes from the request connection (up to 5 s);
    // fewer when the time runs out.
    Bytes ReadRequest(std::size_t count) const
    {
        Bytes bytes;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (bytes.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd waiting{m_requestPeer.Get(), POLLIN, 0};
            // A short wait for each round, so that the end time is looked at again even when
            // nothing arrives.
            if (::poll(&waiting, 1, 10) <= 0)
                continue;
            std::uint8_t chunk[4096];
            // Asks for no more than is still missing. Bytes of a following message stay in the
            // socket for the next call, so a test can read a header first and its payload
            // afterwards.
            const ssize_t got = ::recv(m_requestPeer.Get(), chunk, std::min(sizeof(chunk), count - bytes.size()), 0);
            // 0 is the link closing its side, a negative value an error. Either way the bytes read
            // so far are returned, and the caller sees the failure as a short result.
            if (got <= 0)
                break;
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        return bytes;
    }

private:
    static bool Accept(const TestFd& listener, TestFd& peer)
    {
        pollfd waiting{listener.Get(), POLLIN, 0};
        // Accept itself would block without limit, so it is called only after poll has reported a
        // waiting connection.
        if (::poll(&waiting, 1, 30000) != 1)
            return false;
        peer = TestFd(::accept(listener.Get(), nullptr, nullptr));
        return peer.IsOpen();
    }

    TestFd m_command;
    TestFd m_request;
    TestFd m_commandPeer;
    TestFd m_requestPeer;
    int m_port = 0;
};

// --- recorders ---------------------------------------------------------------

class RecordingSink : public IControllerWindowSink
{
public:
    void PostTimer(int id) override
    {
        std::lock_guard guard(m_lock);
        m_ids.push_back(id);
    }
    std::vector<int> Ids() const
    {
        // Hands out a copy, so callers look through the ids without holding the lock. Count goes
        // through here and takes no lock itself, since locking a std::mutex twice on one thread is
        // not allowed.
        std::lock_guard guard(m_lock);
        return m_ids;
    }
    int Count(int id) const
    {
        const auto ids = Ids();
        return static_cast<int>(std::count(ids.begin(), ids.end(), id));
    }
    void Clear()
    {
        std::lock_guard guard(m_lock);
        m_ids.clear();
    }

private:
    mutable std::mutex m_lock;
    std::vector<int> m_ids;
};

// Stands in for the system clock: the time asked for is kept and the machine's clock stays as it
// is. The answer is 0 for success or an error number such as EPERM, which a test sets before the
// message arrives.
class RecordingClockSetter : public IClockSetter
{
public:
    int SetSystemTime(const SYSTEMTIME& time) override
    {
        m_times.push_back(time);
        return m_answer;
    }
    std::vector<SYSTEMTIME> m_times;
    int m_answer = 0;
};

Bytes Message(std::int32_t type, std::int32_t state, std::int32_t settingsId, const Bytes& payload = {})
{
    // The payload's own size is passed on, so a message made here is consistent in itself. Tests
    // that need a wrong length in the header write it by hand with WriteMessageHeader.
    return MakeMessage(type, state, settingsId, payload.data(), payload.size());
}

// A block list of one list end: a payload the decoder reads as "no blocks".
Bytes EmptyBlockList()
{
    Bytes payload;
    AppendBlockDescriptor(payload, BlockDescriptor{});
    return payload;
}

// --- the fixture -------------------------------------------------------------

class SocketHelperTest : public vyk::kernel::testing::FreshNamespace
{
protected:
    void SetUp() override
    {
        // The process-wide state makes its event before any namespace of a
        // test is chosen, so no test's namespace is left holding it.
        m_state = GetControllerState();
        FreshNamespace::SetUp();
        m_state->ResetToDefaults();
        m_state->ClearMessages();
        m_state->m_maxMessageCount = 16384;
        m_state->SetText(CControllerState::TextServerAddress, "127.0.0.1");
        m_state->SetText(CControllerState::TextServerName, "127.0.0.1");
        // This name and the version below make up the payload of the Version Info request,
        // "hostA,9.1", which the wire tests compare byte by byte.
        m_state->SetText(CControllerState::TextLocalName, "hostA");
        m_state->SetText(CControllerState::TextLocalVersion, "9.1");
        m_state->m_timeoutConnect = 5;
        m_state->m_timeoutSend = 5;
        m_state->m_timeoutReceive = 5;
        // The link takes this port for commands and the next one up for requests, the same pair
        // the scripted server listens on.
        m_state->m_commandPort = static_cast<std::uint32_t>(m_server.Port());
        m_sink = std::make_shared<RecordingSink>();
        SetControllerWindowSink(m_sink);
        m_setter = std::make_shared<RecordingClockSetter>();
        m_now = CVYKTime(2026, 1, 1, 12, 0, 0.0);
        // The clock function reads m_now at each call, so a test moves the link's time by
        // assigning to that member. Nothing else moves it: real time spent in StepUntil does not
        // count towards a back-off or a round trip.
        m_link = std::make_unique<SocketHelper>(*m_state, m_setter, [this] { return m_now; });
        m_link->Signals().m_childCommand.connect([this](eChildCommands command) { m_commands.push_back(command); });
        m_link->Signals().m_firstSettings.connect([this] { ++m_firstSettingsRaised; });
        m_link->Signals().m_laterSettings.connect([this] { ++m_laterSettingsRaised; });
        // This signal's handlers return a bool, unlike the others here. The handler counts the
        // call and answers true.
        m_link->Signals().m_settingsSignal.connect([this] {
            ++m_settingsRaised;
            return true;
        });
        m_link->Signals().m_clockSet.connect([this] { ++m_clockSetRaised; });
    }

    void TearDown() override
    {
        // The link goes first, while the sink, the clock and the namespace it worked with still
        // exist.
        m_link.reset();
        SetControllerWindowSink(nullptr);
        FreshNamespace::TearDown();
    }

    // The log's texts without their time of day.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const CString& line : m_state->GetMessages()) {
            const std::string text = line.GetString();
            // Cuts at the first " : " only, so a later one inside the message stays. A line
            // without the separator is kept whole.
            const std::size_t separator = text.find(" : ");
            texts.push_back(separator == std::string::npos ? text : text.substr(separator + 3));
        }
        return texts;
    }
    int CountText(const std::string& text) const
    {
        const auto texts = Texts();
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }
    int CountPrefix(const std::string& prefix) const
    {
        int count = 0;
        // Searching backwards from position 0 can match only at position 0, so this is a plain
        // "starts with" that does not scan the rest of the text.
        for (const auto& text : Texts())
            count += text.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }
    // The text by which the log names a connection: offset 0 is the command port, offset 1 the
    // request port.
    std::string ServerText(int offset = 0) const { return "127.0.0.1:" + std::to_string(m_server.Port() + offset); }

    // Steps until done() holds, at most 5 s of real time. The fake clock stands still.
    template <typename Step, typename Done> bool StepUntil(Step step, Done done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The condition is tested before the first step, so one that already holds takes no step
        // at all. Callers that wait for something new must build that into done(), as
        // FailedSendAttempt does.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            step();
            // Gives the kernel a moment to move the loopback traffic, since the steps are not
            // meant to wait for it themselves.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    bool ReceiveUntil(LinkState state)
    {
        // Stops when the state is entered, before the step that acts on it has run. A test can
        // therefore look at the link between, say, Dispatch being reached and the message being
        // handled.
        return StepUntil([this] { m_link->ReceiveStep(); }, [&] { return m_link->GetReceiveState() == state; });
    }
    bool SendUntil(LinkState state)
    {
        return StepUntil([this] { m_link->SendStep(); }, [&] { return m_link->GetSendState() == state; });
    }

    // One connect of the request connection that ends refused.
    bool FailedSendAttempt()
    {
        // After an earlier failure the state is already Connect, so the state alone would end the
        // wait before anything was tried. A new log line must show up as well. The fake clock must
        // have passed the back-off before the call, or no attempt is made and the wait runs out.
        const int before = CountPrefix("[I] Connecting to");
        return StepUntil([this] { m_link->SendStep(); }, [&] {
            return CountPrefix("[I] Connecting to") > before && m_link->GetSendState() == LinkState::Connect;
        });
    }

    // Both connections up and accepted; the Version Info that the request
    // connection queues at its connect is sent and read off.
    void ConnectBoth()
    {
        // The command port comes first because the send machine holds its queue back until that
        // connection is up. With the order turned round, the wait for an empty queue below would
        // never end well.
        ASSERT_TRUE(StepUntil([this] { m_link->ReceiveStep(); }, [this] { return m_link->IsReceiveLinkConnected(); }));
        ASSERT_TRUE(m_server.AcceptCommand());
        ASSERT_TRUE(StepUntil([this] { m_link->SendStep(); },
                              [this] { return m_link->GetSendState() == LinkState::Idle && m_link->GetQueueSize() == 0; }));
        ASSERT_TRUE(m_server.AcceptRequest());
        // The header is read first and tells how much follows, since the payload's size changes
        // with the local name and version that some tests set beforehand.
        const Bytes version = m_server.ReadRequest(16);
        ASSERT_EQ(version.size(), 16u);
        const MessageHeader header = ReadMessageHeader(version.data());
        ASSERT_EQ(m_server.ReadRequest(static_cast<std::size_t>(header.length)).size(),
                  static_cast<std::size_t>(header.length));
        // Log and timer ids start from nothing after this, so tests can count lines exactly. The
        // signal counters and m_commands are left alone, which lets a test follow them over
        // several connections.
        m_state->ClearMessages();
        m_sink->Clear();
    }

    // The server sends bytes; the receive machine runs until it has
    // dispatched the message. False when it never got there.
    bool Deliver(const Bytes& bytes)
    {
        // Everything is sent before the first receive step, on the test's own thread, so this
        // suits messages that fit into the socket buffers.
        m_server.SendCommand(bytes);
        if (!ReceiveUntil(LinkState::Dispatch))
            return false;
        // ReceiveUntil stopped with the message complete but unhandled. This one step runs the
        // dispatch, and the state it leaves behind tells whether the link was kept (Receive) or
        // given up (Close).
        m_link->ReceiveStep();
        return true;
    }

    // Sends the queued commands and reads what arrives (16-byte header and payload each).
    Bytes SendQueuedAndRead(std::size_t bytes)
    {
        // The result of the wait is not looked at: when the queue was not sent, the bytes read
        // come out short and the caller's comparison fails. Both connections must be up, or the
        // send machine holds the queue.
        StepUntil([this] { m_link->SendStep(); },
                  [this] { return m_link->GetSendState() == LinkState::Idle && m_link->GetQueueSize() == 0; });
        return m_server.ReadRequest(bytes);
    }

    // Made with the fixture, so the port is known when SetUp stores it, and declared before the
    // link, so it is destroyed after it.
    ScriptedServer m_server;
    // The process-wide state, not owned here. It outlives each test, which is why SetUp puts it
    // back to its defaults.
    CControllerState* m_state = nullptr;
    std::shared_ptr<RecordingSink> m_sink;
    std::shared_ptr<RecordingClockSetter> m_setter;
    CVYKTime m_now;
    std::unique_ptr<SocketHelper> m_link;
    std::vector<eChildCommands> m_commands;
    int m_firstSettingsRaised = 0;
    int m_laterSettingsRaised = 0;
    int m_settingsRaised = 0;
    int m_clockSetRaised = 0;
};

// --- requests on the wire ------------------------------------------------------

TEST_F(SocketHelperTest, FirstRequestIsVersionInfoWithoutTerminator)
{
    // Connects by hand instead of through ConnectBoth, which would read off the very request this
    // test is about.
    ASSERT_TRUE(StepUntil([this] { m_link->ReceiveStep(); }, [this] { return m_link->IsReceiveLinkConnected(); }));
    ASSERT_TRUE(m_server.AcceptCommand());
    ASSERT_TRUE(SendUntil(LinkState::Idle));
    ASSERT_TRUE(m_server.AcceptRequest());
    EXPECT_EQ(m_sink->Count(TIMER_SEND_ACTIVITY), 1);

    // 16 header bytes and "hostA,9.1" with 5 + 1 + 3 = 9 bytes. A terminating zero would make it
    // 10 and change the length in the header. The size in the log line below counts header and
    // payload, 25 in all.
    const Bytes bytes = SendQueuedAndRead(16 + 9);
    const Bytes expected = Message(cmdVersionInfo, 0, 0, Bytes{'h', 'o', 's', 't', 'A', ',', '9', '.', '1'});
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(CountText("[I] Send 'Version Info' 25.00 B"), 1);
}

TEST_F(SocketHelperTest, RequestsAreBareHeaders)
{
    ConnectBoth();
    struct Case
    {
        std::int32_t type;
        std::uint8_t firstByte;
    };
    for (const Case& c : {Case{cmdDisplaySettings, 0x01}, Case{cmdAlive, 0x06}}) {
        // Settings id 7 is given to the queue but does not travel: the expected header is zero in
        // every byte after the first. The id serves the queue's own check for repeated settings
        // requests.
        m_link->QueueCommand(c.type, 7);
        Bytes expected(16, 0);
        expected[0] = c.firstByte;
        EXPECT_EQ(SendQueuedAndRead(16), expected) << c.type;
    }
}

// --- the receive machine ---------------------------------------------------------

TEST_F(SocketHelperTest, SplitHeaderAsksForTheRestAndEmptyMessageGoesStraightToDispatch)
{
    ConnectBoth();
    const Bytes stop = Message(cmdStopRecording, 0, 0);
    // 10 of the 16 header bytes. The machine must keep them and ask for the missing 6, since a
    // fresh read of 16 would run into the next message and lose its place in the stream.
    m_server.SendCommand(Bytes(stop.begin(), stop.begin() + 10));
    ASSERT_TRUE(StepUntil([this] { m_link->ReceiveStep(); }, [this] { return CountText("[D] Received 10.00 B") == 1; }));
    m_link->ReceiveStep();
    EXPECT_EQ(Texts().back(), "[D] Receiving 6.00 B");

    m_server.SendCommand(Bytes(stop.begin() + 10, stop.end()));
    ASSERT_TRUE(ReceiveUntil(LinkState::Dispatch));
    // The header held length 0: no receive was started after it.
    EXPECT_EQ(Texts().back(), "[D] Received 6.00 B");
    m_link->ReceiveStep();
    EXPECT_EQ(CountText("[I] Received 'Stop' 16.00 B"), 1);
    EXPECT_EQ(m_link->GetReceiveState(), LinkState::Receive);
    EXPECT_EQ(m_link->GetReceivePhase(), ReceivePhase::Start);
}

TEST_F(SocketHelperTest, CoalescedMessagesAreTakenApartByLength)
{
    ConnectBoth();
    // Two 16-byte messages leave in one send, so a single receive may hold both. The length of 0
    // in the first header tells that the second message starts at byte 16.
    Bytes both = Message(cmdStartRecording, 1, 0);
    const Bytes stop = Message(cmdStopRecording, 0, 0);
    both.insert(both.end(), stop.begin(), stop.end());
    m_server.SendCommand(both);
    ASSERT_TRUE(StepUntil([this] { m_link->ReceiveStep(); }, [this] { return CountPrefix("[I] Received 'Stop'") == 1; }));
    EXPECT_EQ(m_commands, (std::vector<eChildCommands>{CMD_RECORD, CMD_STOP}));
}

// Memory follows the bytes that arrive: a large payload is asked for in
// pieces of at most 1 MiB.
TEST_F(SocketHelperTest, LargePayloadIsReceivedInPieces)
{
    ConnectBoth();
    // 10 bytes more than 1 MiB, so one piece cannot hold it. A request for exactly 1 MiB is logged
    // as "1024.00 KB" and a larger one would be in MB, so the loop below finds any piece over the
    // limit by its unit.
    const Bytes message = Message(cmdRemoteStop, 0, 0, Bytes(1024 * 1024 + 10, 0x33));
    // The blocking send may fill the socket buffers before it is done. On the test's own thread it
    // would then wait for a receive machine that nobody steps.
    std::thread sender([&] { m_server.SendCommand(message); });
    const bool dispatched = ReceiveUntil(LinkState::Dispatch);
    // Joined before the assertion, because a failed ASSERT returns from the test, and destroying a
    // thread that was not joined ends the program.
    sender.join();
    ASSERT_TRUE(dispatched);
    EXPECT_GE(CountText("[D] Receiving 1024.00 KB"), 1);
    for (const auto& text : Texts()) {
        if (text.rfind("[D] Receiving ", 0) == 0) {
            EXPECT_EQ(text.find(" MB"), std::string::npos) << text;
        }
    }
    m_link->ReceiveStep();
    // Remote-command echoes come without payload; this one is refused whole.
    EXPECT_EQ(CountText("[I] Received unknown/unhandled command 'Remote Stop' 1.00 MB"), 1);
}

TEST_F(SocketHelperTest, InvalidLengthClosesAndReconnects)
{
    m_state->m_maxMessageSizeMB = 1;
    // One length below zero and one a single byte above the limit of 1 MB, 1048577. Both must be
    // refused from the header alone, before anything is allocated or read for the payload.
    for (const std::int32_t length : {-1, 1024 * 1024 + 1}) {
        SCOPED_TRACE(length);
        ConnectBoth();
        Bytes header(16, 0);
        MessageHeader fields;
        fields.type = cmdRawData;
        fields.length = length;
        WriteMessageHeader(header.data(), fields);
        m_server.SendCommand(header);
        ASSERT_TRUE(ReceiveUntil(LinkState::Close));
        EXPECT_EQ(CountText("[E] Invalid message length " + std::to_string(length) + " from '" + ServerText() + "'"),
                  1);
        ASSERT_TRUE(ReceiveUntil(LinkState::WaitConnect));
        EXPECT_EQ(CountText("[I] Connecting to '" + ServerText() + "'"), 1);
        // The receive machine closed only its own connection. The request connection is closed
        // here so that ConnectBoth finds both to be made in the next round.
        m_link->CloseSendLink();
    }
}

TEST_F(SocketHelperTest, ServerClosingGivesReceiveErrorAndReconnect)
{
    ConnectBoth();
    m_server.CloseCommandPeer();
    ASSERT_TRUE(ReceiveUntil(LinkState::Close));
    // A server's orderly close is the link's normal end, with no stale error.
    EXPECT_EQ(CountText("[I] Receive: closed by the peer"), 1);
    EXPECT_EQ(CountPrefix("[E] Receive"), 0);
    m_link->ReceiveStep();
    EXPECT_EQ(m_sink->Count(TIMER_RECEIVE_CLOSED), 1);
    EXPECT_FALSE(m_link->IsReceiveLinkConnected());
    // The very next step connects again although the fake clock has not moved: a connection that
    // had been up starts without a back-off.
    m_link->ReceiveStep();
    EXPECT_EQ(CountText("[I] Connecting to '" + ServerText() + "'"), 1);
}

// --- the command queue -------------------------------------------------------------

TEST_F(SocketHelperTest, SecondAliveIsDroppedWhileConnected)
{
    ConnectBoth();
    m_link->QueueCommand(cmdAlive, 0);
    // The first Alive has not been sent yet, so the second would add nothing. 6 in the log line is
    // the type number of cmdAlive.
    m_link->QueueCommand(cmdAlive, 0);
    EXPECT_EQ(CountText("[D] Detected duplicate command (6) on command queue"), 1);
    EXPECT_EQ(m_link->GetQueueSize(), 1u);
}

TEST_F(SocketHelperTest, WhileDisconnectedASecondCommandReplacesThePayload)
{
    const Bytes first(464, 1);
    const Bytes second(464, 2);
    m_link->QueueCommand(cmdRemoteAnchor, 0, &first);
    m_link->QueueCommand(cmdAlive, 0);
    // Takes over the place of the first anchor rather than joining the end. The order stays
    // anchor, Alive, but the anchor now carries the newer payload, and no duplicate is logged.
    m_link->QueueCommand(cmdRemoteAnchor, 0, &second);
    EXPECT_EQ(CountPrefix("[D] Detected duplicate"), 0);
    const auto anchor = m_link->NextCommand();
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->type, cmdRemoteAnchor);
    EXPECT_EQ(anchor->payload, second);
    EXPECT_EQ(m_link->NextCommand()->type, cmdAlive);
    EXPECT_EQ(m_link->NextCommand(), nullptr);
}

TEST_F(SocketHelperTest, SettingsRequestForTheSameIdWaitsForTheInterval)
{
    m_link->QueueCommand(cmdDisplaySettings, 4);
    // After 1 s the repeated request is dropped without a log line. The next try comes 1.0 + 4.5 =
    // 5.5 s after the first, when the reply counts as overdue, and is queued beside the first one.
    m_now += 1.0;
    m_link->QueueCommand(cmdDisplaySettings, 4);
    EXPECT_EQ(m_link->GetQueueSize(), 1u);
    EXPECT_TRUE(Texts().empty());

    m_now += 4.5;
    m_link->QueueCommand(cmdDisplaySettings, 4);
    EXPECT_EQ(m_link->GetQueueSize(), 2u);
    EXPECT_EQ(CountText("[E] 'Display Settings' timeout expired, re-queuing command"), 1);
    // Another id is asked for at once.
    m_link->QueueCommand(cmdDisplaySettings, 5);
    EXPECT_EQ(m_link->GetQueueSize(), 3u);
}

TEST_F(SocketHelperTest, CommandsWaitForTheCommandPortConnection)
{
    ASSERT_TRUE(SendUntil(LinkState::Idle));
    ASSERT_TRUE(m_server.AcceptRequest());
    m_link->QueueCommand(cmdAlive, 0);
    // Repeated steps must change nothing: the send machine stays in Dequeue with both commands
    // still queued until the command port is connected.
    for (int i = 0; i < 20; ++i)
        m_link->SendStep();
    EXPECT_EQ(m_link->GetSendState(), LinkState::Dequeue);
    EXPECT_EQ(m_link->GetQueueSize(), 2u); // Version Info and Alive

    ASSERT_TRUE(StepUntil([this] { m_link->ReceiveStep(); }, [this] { return m_link->IsReceiveLinkConnected(); }));
    // Reads the 25 bytes of Version Info, which was queued at the connect and so goes out before
    // the Alive. The Alive's 16 bytes are left in the socket.
    const Bytes bytes = SendQueuedAndRead(16 + 9);
    EXPECT_EQ(bytes.size(), 25u);
    EXPECT_EQ(bytes[0], cmdVersionInfo);
}

// Attempts of a refused request connection: no error line, and a back-off
// of 100, 200, 400, 800 ms and then 1 s, with the steps returning at once.
TEST_F(SocketHelperTest, RefusedRequestConnectionBacksOff)
{
    m_server.StopListening();
    const std::string connecting = "[I] Connecting to '" + ServerText(1) + "'";
    auto attempts = [&] { return CountText(connecting); };
    ASSERT_TRUE(FailedSendAttempt());
    // Each round starts just after a failure. The second 1.0 shows that the delay has stopped
    // doubling.
    for (const double delay : {0.1, 0.2, 0.4, 0.8, 1.0, 1.0}) {
        SCOPED_TRACE(delay);
        const CVYKTime failedAt = m_now;
        // 10 ms before the attempt is due. After the first failure that is 90 ms, where 50 steps
        // must not connect; at 100 ms the next attempt is made, fails, and the delay becomes 200
        // ms.
        m_now = failedAt + (delay - 0.01);
        const int before = attempts();
        // Steps that slept their back-off would take 5 s at least.
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 50; ++i)
            m_link->SendStep();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
        EXPECT_EQ(attempts(), before);
        m_now = failedAt + delay;
        ASSERT_TRUE(FailedSendAttempt());
    }
    EXPECT_EQ(CountPrefix("[E] Connect to"), 0);
    // The failed socket is closed before every new attempt.
    const auto texts = Texts();
    for (std::size_t i = 1; i < texts.size(); ++i) {
        if (texts[i] == connecting) {
            // The opening attempt is the log's first line and has no earlier socket to close, so
            // the loop starts behind it. Any later one needs two lines before it, which this check
            // ensures before they are read.
            ASSERT_GE(i, 2u);
            EXPECT_EQ(texts[i - 2], "[I] Closing socket '" + ServerText(1) + "'");
            EXPECT_EQ(texts[i - 1], "[I] Closed socket '" + ServerText(1) + "'");
        }
    }
}

TEST_F(SocketHelperTest, SuccessfulConnectStartsTheBackOffAgain)
{
    TestFd closedPort = ListenOn(0);
    const int refusedPort = LocalPort(closedPort);
    // The port was free a moment ago and now has no listener, so a connect to it is refused. The
    // request connection goes to the command port plus one, hence the refusedPort - 1 below.
    closedPort.Reset();
    // Two failures on a port nobody listens on take the delay to 400 ms.
    m_state->m_commandPort = static_cast<std::uint32_t>(refusedPort - 1);
    for (int failure = 0; failure < 2; ++failure) {
        ASSERT_TRUE(FailedSendAttempt());
        // One second is longer than either of the first two delays, 100 and 200 ms, so the next
        // attempt is due at once.
        m_now += 1.0;
    }
    m_state->m_commandPort = static_cast<std::uint32_t>(m_server.Port());
    ASSERT_TRUE(SendUntil(LinkState::Idle));
    ASSERT_TRUE(m_server.AcceptRequest());

    m_state->m_commandPort = static_cast<std::uint32_t>(refusedPort - 1);
    m_link->CloseSendLink();
    ASSERT_TRUE(FailedSendAttempt());
    const int before = CountPrefix("[I] Connecting");
    // The delay must be back at 100 ms: nothing at 90 ms, an attempt at 100 ms. Had the connect in
    // between not reset it, the wait would be 400 ms and the last step would stay quiet.
    m_now += 0.09;
    m_link->SendStep();
    EXPECT_EQ(CountPrefix("[I] Connecting"), before);
    m_now += 0.01;
    m_link->SendStep();
    EXPECT_EQ(CountPrefix("[I] Connecting"), before + 1);
}

TEST_F(SocketHelperTest, RefusedCommandPortConnectionBacksOffToo)
{
    m_server.StopListening();
    const std::string connecting = "[I] Connecting to '" + ServerText() + "'";
    // Unlike the request connection, a refused command port does write an error line, so that line
    // marks the end of the attempt.
    ASSERT_TRUE(StepUntil([this] { m_link->ReceiveStep(); },
                          [&] { return CountPrefix("[E] Connect to '" + ServerText() + "' returned error ") == 1; }));
    for (int i = 0; i < 10; ++i)
        m_link->ReceiveStep();
    EXPECT_EQ(CountText(connecting), 1);
    m_now += 0.1;
    m_link->ReceiveStep();
    EXPECT_EQ(CountText(connecting), 2);
}

// --- the dispatch ----------------------------------------------------------------

TEST_F(SocketHelperTest, RecordingCommandsWithoutPayload)
{
    ConnectBoth();
    struct Case
    {
        std::int32_t type;
        int recording;
        int paused;
        eChildCommands command;
    };
    for (const Case& c : {Case{cmdStopRecording, 0, 0, CMD_STOP}, Case{cmdStartRecording, 1, 0, CMD_RECORD},
                          Case{cmdPauseRecording, 1, 1, CMD_PAUSE}}) {
        SCOPED_TRACE(c.type);
        m_commands.clear();
        // The header's own state agrees with the command, as the server sends it.
        ASSERT_TRUE(Deliver(Message(c.type, c.recording + c.paused, 0)));
        EXPECT_EQ(m_state->IsRecording(), c.recording);
        EXPECT_EQ(m_state->IsPaused(), c.paused);
        EXPECT_EQ(m_commands, std::vector<eChildCommands>{c.command});
        EXPECT_EQ(m_link->GetReceiveState(), LinkState::Receive);
    }
}

TEST_F(SocketHelperTest, RecordingCommandWithPayloadReconnects)
{
    ConnectBoth();
    ASSERT_TRUE(Deliver(Message(cmdStopRecording, 0, 0, Bytes(4, 0))));
    // This line gives the payload alone, 4 bytes, whereas the line for a handled message counts
    // the header as well, as in "Received 'Stop' 16.00 B".
    EXPECT_EQ(CountText("[I] Received unknown/unhandled command 'Stop' 4.00 B"), 1);
    EXPECT_TRUE(m_commands.empty());
    EXPECT_EQ(m_link->GetReceiveState(), LinkState::Close);
    // The first step closes the connection, the second starts the new one.
    m_link->ReceiveStep();
    m_link->ReceiveStep();
    EXPECT_EQ(CountText("[I] Connecting to '" + ServerText() + "'"), 1);
}

TEST_F(SocketHelperTest, GeneralDataRaisesThreeUpdatesInOrder)
{
    ConnectBoth();
    ASSERT_TRUE(Deliver(Message(cmdGeneralData, 0, 0, EmptyBlockList())));
    EXPECT_EQ(m_commands, (std::vector<eChildCommands>{CMD_RES_UPDATE, CMD_RAW_UPDATE, CMD_FIX_UPDATE}));
}

TEST_F(SocketHelperTest, DataWithoutPayloadKeepsTheRecordingState)
{
    ConnectBoth();
    // Recording and paused are set beforehand while the header below says 0, which stands for
    // stopped. If the header's state were taken over without a payload, both checks would fail.
    m_state->SetRecordState(1, 1);
    ASSERT_TRUE(Deliver(Message(cmdRawData, 0, 0)));
    EXPECT_EQ(CountText("[D] Received command 'Raw Data' but no data"), 1);
    EXPECT_EQ(m_state->IsRecording(), 1);
    EXPECT_EQ(m_state->IsPaused(), 1);
    EXPECT_EQ(m_sink->Count(TIMER_VIEWS_REFRESH), 0);
    EXPECT_EQ(m_link->GetReceiveState(), LinkState::Receive);
}

TEST_F(SocketHelperTest, NewSettingsIdAsksForDisplaySettings)
{
    ConnectBoth();
    ASSERT_TRUE(Deliver(Message(cmdDisplaySettings, 0, 3, EmptyBlockList())));
    EXPECT_EQ(m_link->GetSettingsId(), 3);
    ASSERT_TRUE(Deliver(Message(cmdStopRecording, 0, 4)));
    EXPECT_EQ(CountText("[D] Detected new settings (4 != 3)"), 1);
    // Takes the request straight from the queue, so nothing has to be sent to see that the changed
    // id led to one.
    const auto request = m_link->NextCommand();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->type, cmdDisplaySettings);
}

TEST_F(SocketHelperTest, FirstDisplaySettingsOfEachConnection)
{
    ConnectBoth();
    ASSERT_TRUE(Deliver(Message(cmdDisplaySettings, 0, 1, EmptyBlockList())));
    EXPECT_EQ(m_firstSettingsRaised, 1);
    EXPECT_EQ(m_sink->Count(TIMER_SET_LIST_REFRESH), 1);
    EXPECT_TRUE(m_commands.empty());

    EXPECT_EQ(m_laterSettingsRaised, 0);

    // A later one: the displays get new settings, the document offers the kinds again.
    ASSERT_TRUE(Deliver(Message(cmdDisplaySettings, 0, 1, EmptyBlockList())));
    EXPECT_EQ(m_firstSettingsRaised, 1);
    EXPECT_EQ(m_laterSettingsRaised, 1);
    EXPECT_EQ(m_commands, std::vector<eChildCommands>{CMD_SETTINGS});
    // This signal came with both messages, whereas the first and the later signal each came with
    // one of them.
    EXPECT_EQ(m_settingsRaised, 2);

    // Closing the connection makes the next Display Settings the first again: the first counter
    // goes to 2, the later one stays at 1 and no further CMD_SETTINGS is raised.
    m_link->CloseReceiveLink();
    m_link->CloseSendLink();
    ConnectBoth();
    ASSERT_TRUE(Deliver(Message(cmdDisplaySettings, 0, 1, EmptyBlockList())));
    EXPECT_EQ(m_firstSettingsRaised, 2);
    EXPECT_EQ(m_laterSettingsRaised, 1);
    EXPECT_EQ(m_commands, std::vector<eChildCommands>{CMD_SETTINGS});
}

TEST_F(SocketHelperTest, ServerSettingsFlags)
{
    // The same computer never synchronises its clock with itself.
    struct Case
    {
        const char* localName;
        int timeSync;
    };
    for (const Case& c : {Case{"127.0.0.1", 0}, Case{"hostA", 1}}) {
        SCOPED_TRACE(c.localName);
        m_state->SetText(CControllerState::TextLocalName, c.localName);
        ConnectBoth();
        Bytes flags(4, 0);
        // Sets the lowest three bits, so the three flags checked below are all offered by the
        // server. The time sync still reads 0 in the first case, where the local name equals the
        // server's.
        flags[0] = 7;
        ASSERT_TRUE(Deliver(Message(cmdServerSettings, 0, 0, flags)));
        EXPECT_EQ(m_state->m_serverAllowsRemoteControl, 1);
        EXPECT_EQ(m_state->m_serverAllowsTimeSync, c.timeSync);
        EXPECT_EQ(m_state->m_serverFoldersShared, 1);
        EXPECT_EQ(m_sink->Count(TIMER_SERVER_SETTINGS), 1);
        m_link->CloseReceiveLink();
        m_link->CloseSendLink();
    }
}

TEST_F(SocketHelperTest, ShortServerSettingsAreAMessageWithoutPayload)
{
    ConnectBoth();
    // One byte short of the 4 that hold the flags. The message is treated as unhandled, so the
    // flags keep their defaults and the connection is given up.
    ASSERT_TRUE(Deliver(Message(cmdServerSettings, 0, 0, Bytes(3, 7))));
    EXPECT_EQ(CountText("[I] Received unknown/unhandled command 'Server Settings' 3.00 B"), 1);
    EXPECT_EQ(m_state->m_serverAllowsRemoteControl, 0);
    EXPECT_EQ(m_link->GetReceiveState(), LinkState::Close);
}

TEST_F(SocketHelperTest, BundleSetUpIsDetectedOnce)
{
    ConnectBoth();
    BlockDescriptor descriptor;
    SetBufferName(descriptor, "VBundleRes");
    // Block 1 of 1 with a single 8-byte record, so the set is complete within one message. The
    // payload is this descriptor, its 8 data bytes and an empty descriptor that ends the list.
    descriptor.blockNumber = 1;
    descriptor.blockId = 111;
    descriptor.recordSize = 8;
    descriptor.blockSize = 8;
    descriptor.recordsFilled = 1;
    descriptor.dataLength = 8;
    descriptor.blockCount = 1;
    Bytes payload;
    AppendBlockDescriptor(payload, descriptor);
    payload.insert(payload.end(), 8, 0x5A);
    AppendBlockDescriptor(payload, BlockDescriptor{});

    for (int message = 0; message < 2; ++message)
        ASSERT_TRUE(Deliver(Message(cmdResultData, 0, 0, payload)));
    EXPECT_EQ(CountText("[I] --- Bundle Setup Detected: Yes ---"), 1);
    // No Display Settings message was sent, so this one call comes from finding the bundle set-up.
    // The second, equal message still raises its result update but detects nothing new.
    EXPECT_EQ(m_firstSettingsRaised, 1);
    EXPECT_EQ(m_state->m_bundleSetupDetected, 1);
    EXPECT_EQ(m_commands, (std::vector<eChildCommands>{CMD_RES_UPDATE, CMD_RES_UPDATE}));
}

TEST_F(SocketHelperTest, SettingsMessagesReachTheDisplayPrograms)
{
    ConnectBoth();
    struct Case
    {
        std::int32_t type;
        eChildCommands command;
    };
    // Payloads the decoder cannot read are its to report; the link passes
    // the notice on and stays up either way.
    for (const Case& c : {Case{cmdSessionSettings, CMD_SETTINGS}, Case{cmdSessionHistory, CMD_SETTINGS},
                          Case{cmdTideSettings, CMD_SETTINGS}, Case{cmdSharedDisplayFiles, CMD_SETTINGS},
                          Case{cmdEventSettings, CMD_SETTINGS}, Case{cmdMonitorSettings, CMD_MONITOR_SETTINGS}}) {
        SCOPED_TRACE(c.type);
        m_commands.clear();
        ASSERT_TRUE(Deliver(Message(c.type, 0, 0, Bytes{1, 2, 3})));
        EXPECT_EQ(m_commands, std::vector<eChildCommands>{c.command});
        EXPECT_EQ(m_link->GetReceiveState(), LinkState::Receive);
    }
}

TEST_F(SocketHelperTest, UnknownTypesReconnect)
{
    for (const std::int32_t type : {24, 30, -1}) {
        SCOPED_TRACE(type);
        ConnectBoth();
        ASSERT_TRUE(Deliver(Message(type, 0, 0, Bytes{1})));
        EXPECT_EQ(CountPrefix("[I] Received unknown/unhandled command 'Unknown Data' 1.00 B"), 1);
        EXPECT_EQ(m_link->GetReceiveState(), LinkState::Close);
        // Runs the pending close of the receive side. With the request side closed as well, the
        // next type starts from two new connections.
        m_link->ReceiveStep();
        m_link->CloseSendLink();
    }
}

// --- version info ----------------------------------------------------------------

TEST_F(SocketHelperTest, VersionInfoNamesTheServerAndComparesVersions)
{
    struct Case
    {
        const char* localVersion;
        bool warned;
    };
    for (const Case& c : {Case{"9.1", false}, Case{"9.2", true}}) {
        SCOPED_TRACE(c.localVersion);
        m_state->SetText(CControllerState::TextLocalVersion, c.localVersion);
        ConnectBoth();
        // Computer name and version parted by a comma, with no terminator, the form in which the
        // link sends its own.
        const std::string text = "host1,9.1";
        ASSERT_TRUE(Deliver(Message(cmdVersionInfo, 0, 0, Bytes(text.begin(), text.end()))));
        EXPECT_EQ(m_state->GetText(CControllerState::TextServerName), CString("host1"));
        EXPECT_EQ(m_state->GetText(CControllerState::TextServerVersion), CString("9.1"));
        EXPECT_EQ(CountText(std::string("[E] Detected possible incompatible software (server '9.1' vs local '") +
                            c.localVersion + "')"),
                  c.warned ? 1 : 0);
        EXPECT_EQ(m_sink->Count(TIMER_VERSION_INFO), 1);
        // Differing versions only lead to the error line; the link stays up and the server's name
        // and version are taken either way.
        EXPECT_EQ(m_link->GetReceiveState(), LinkState::Receive);
        // The message replaced the server's name with "host1". It is put back so that the next
        // case starts from the same set-up.
        m_state->SetText(CControllerState::TextServerName, "127.0.0.1");
        m_link->CloseReceiveLink();
        m_link->CloseSendLink();
    }
}

// --- time ------------------------------------------------------------------------

struct TimeCase
{
    // Also the last part of the generated test's name, so it must be unique and may hold only
    // letters, digits and underscores.
    const char* name;
    double roundTrip;      // seconds between the Alive request and its reply; < 0: no request sent
    bool localSync;        // "EnableTimeSync"
    bool serverSync;       // the server allows it
    bool otherAddress;     // the configured server changed after the connect
    int month;             // of the server's time
    std::size_t length;    // payload bytes
    double expectedOffset; // < 0: no clock set
    // Last and with a default, so that only the case about the year has to give it.
    int year = 2024;       // of the server's time
};

class SocketHelperTimeTest : public SocketHelperTest, public ::testing::WithParamInterface<TimeCase>
{
};

TEST_P(SocketHelperTimeTest, ServerTimeSetsTheClock)
{
    const TimeCase& c = GetParam();
    m_state->m_enableTimeSync = c.localSync ? 1 : 0;
    m_state->m_serverAllowsTimeSync = c.serverSync ? 1 : 0;
    ConnectBoth();
    if (c.roundTrip >= 0) {
        m_link->QueueCommand(cmdAlive, 0);
        // The request has to be on the wire before the clock moves. Its sending time is then the
        // old m_now, and the reply arrives exactly roundTrip seconds later.
        ASSERT_EQ(SendQueuedAndRead(16).size(), 16u);
        m_now += c.roundTrip;
    }
    if (c.otherAddress)
        m_state->SetText(CControllerState::TextServerAddress, "127.0.0.2");

    const SYSTEMTIME server = MakeSystemTime(c.year, c.month, 5, 14, 7, 9, 250);
    Bytes payload(16, 0);
    wire::PutSystemTimeLe(payload.data(), server);
    // The length only selects the kind of reply: this text has the 22 bytes given in its case, and
    // a payload that is not 16 bytes long is not read as a time.
    if (c.length != 16) {
        const std::string text = "Alive Msg for client 1";
        payload.assign(text.begin(), text.end());
    }
    ASSERT_TRUE(Deliver(Message(cmdAlive, 0, 0, payload)));

    if (c.expectedOffset < 0) {
        EXPECT_TRUE(m_setter->m_times.empty());
        EXPECT_EQ(m_clockSetRaised, 0);
    } else {
        EXPECT_EQ(CountText("[I] Decoded Server Time: 5-03-2024 14:07:09.250"), 1);
        ASSERT_EQ(m_setter->m_times.size(), 1u);
        const CVYKTime set(TimeFromSystemTime(m_setter->m_times[0]));
        const CVYKTime sent(TimeFromSystemTime(server));
        // Half the round trip is added for the way back: 1.4 s gives 0.7 s, so 14:07:09.250 is set
        // as 14:07:09.950. A round trip of 2.4 s gets no correction. The tolerance covers
        // SYSTEMTIME's resolution of one millisecond.
        EXPECT_NEAR(set - sent, c.expectedOffset, 0.0015);
        EXPECT_EQ(m_clockSetRaised, 1);
        EXPECT_EQ(m_state->m_clockSynchronized, 1);
    }
    if (c.month == 13 || c.year != 2024) {
        EXPECT_EQ(CountText("[E] Invalid server time received"), 1);
    }
    if (c.otherAddress) {
        EXPECT_EQ(CountText("[D] Server time ignored: '" + ServerText() + "' is not the configured server"), 1);
    }
    // Holds for every case: a time that is ignored or invalid is no reason to drop the connection.
    EXPECT_EQ(m_link->GetReceiveState(), LinkState::Receive);
}

// The rows that expect no clock set each differ in one point from a 0.5 s round trip that would
// set it, so a failing row names the check that broke.
INSTANTIATE_TEST_SUITE_P(
    Cases, SocketHelperTimeTest,
    ::testing::Values(TimeCase{"HalfOfARoundTripUnderTwoSeconds", 1.4, true, true, false, 3, 16, 0.7},
                      TimeCase{"NoCorrectionForALongRoundTrip", 2.4, true, true, false, 3, 16, 0.0},
                      TimeCase{"NoCorrectionWithoutARequest", -1, true, true, false, 3, 16, 0.0},
                      TimeCase{"TextReplySetsNothing", 0.5, true, true, false, 3, 22, -1},
                      TimeCase{"LocalSyncOff", 0.5, false, true, false, 3, 16, -1},
                      TimeCase{"ServerSyncOff", 0.5, true, false, false, 3, 16, -1},
                      TimeCase{"AnotherServerNow", 0.5, true, true, true, 3, 16, -1},
                      TimeCase{"MonthThirteen", 0.5, true, true, false, 13, 16, -1},
                      // A calendar-valid year the time class cannot hold.
                      TimeCase{"YearBeyondTheTimeRange", 0.5, true, true, false, 3, 16, -1, 16632}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

TEST_F(SocketHelperTest, FailingClockSetterIsReportedAndRaisesNothing)
{
    m_state->m_enableTimeSync = 1;
    m_state->m_serverAllowsTimeSync = 1;
    // Starts at 1, so the 0 expected at the end shows that the failure cleared it and not that it
    // was never set.
    m_state->m_clockSynchronized = 1;
    m_setter->m_answer = EPERM;
    ConnectBoth();
    Bytes payload(16, 0);
    wire::PutSystemTimeLe(payload.data(), MakeSystemTime(2024, 3, 5, 14, 7, 9, 250));
    ASSERT_TRUE(Deliver(Message(cmdAlive, 0, 0, payload)));
    EXPECT_EQ(m_setter->m_times.size(), 1u);
    // The expected text comes from GetErrorText, so the check does not depend on the system's
    // wording of the error.
    EXPECT_EQ(CountText("[E] Set system time returned error " + std::to_string(EPERM) + " = '" +
                        GetErrorText(EPERM, true).GetString() + "'"),
              1);
    EXPECT_EQ(m_clockSetRaised, 0);
    EXPECT_EQ(m_state->m_clockSynchronized, 0);
}

TEST_F(SocketHelperTest, AliveReplyAsksForNewSettings)
{
    ConnectBoth();
    // An Alive without payload carries no time, but its header still has a settings id. 2 differs
    // from the initial 0, so a settings request is queued.
    ASSERT_TRUE(Deliver(Message(cmdAlive, 0, 2)));
    EXPECT_EQ(CountText("[D] Detected new settings (2 != 0)"), 1);
    EXPECT_EQ(m_link->GetQueueSize(), 1u);
}

// Fed directly, as the fuzz target feeds it: a payload past any header
// claim cannot reach the dispatch, since the length is taken from the bytes.
TEST_F(SocketHelperTest, DirectDispatchTakesTheLengthFromThePayload)
{
    MessageHeader header;
    header.type = cmdVersionInfo;
    // Claims far more than the 3 bytes handed over. The length is set to 3 before the dispatch
    // reads the payload, which the log line confirms with 16 + 3 = 19 bytes.
    header.length = 1000;
    m_link->SetReceivedMessage(header, Bytes{'a', ',', 'b'});
    m_link->DispatchMessage();
    EXPECT_EQ(m_link->GetHeader().length, 3);
    EXPECT_EQ(CountText("[I] Received 'Version Info' 19.00 B"), 1);
    EXPECT_EQ(m_state->GetText(CControllerState::TextServerVersion), CString("b"));
    // Without a connection the next step closes and connects again.
    m_link->ReceiveStep();
    EXPECT_EQ(m_link->GetReceiveState(), LinkState::Connect);
}

} // namespace socket_helper_test

namespace socket_helper_test {

// Whatever escapes while a message is handled (an archive error of the peer's
// bytes, thrown as MFC does or as a standard exception) is logged against the
// message and the connection stays up.
TEST_F(SocketHelperTest, ErrorsEscapingTheHandlingKeepTheLink)
{
    ConnectBoth();
    int thrown = 0;
    m_link->Signals().m_childCommand.connect([&](eChildCommands) {
        // Thrown as a pointer, the MFC way, so a handler for std::exception alone would miss it.
        // The count picks the kind: the first message throws this one, the second the standard
        // exception.
        if (++thrown == 1)
            throw new CArchiveException(CArchiveException::endOfFile, "session");
        throw std::runtime_error("short archive");
    });
    for (int message = 0; message < 2; ++message)
        ASSERT_TRUE(Deliver(Message(cmdGeneralData, 0, 0, EmptyBlockList())));
    // Counts both failures by their common start, since the wording of the archive error is not
    // fixed here. The next check finds the standard exception by its full text.
    EXPECT_EQ(CountPrefix("[E] Unable to decode 'General Data': "), 2);
    EXPECT_EQ(CountText("[E] Unable to decode 'General Data': short archive"), 1);
    EXPECT_EQ(m_link->GetReceiveState(), LinkState::Receive);
    EXPECT_TRUE(m_link->IsReceiveLinkConnected());
}

} // namespace socket_helper_test
