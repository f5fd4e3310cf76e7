/*
 * Drives a TransmitHelper and a ReceiveHelper together over real loopback connections, with no
 * worker thread: the fixture runs the network steps itself until a condition holds or the time is
 * up. A test connects one peer to the command port and another to the port after it, sends
 * requests on the second and reads the answers from the first. Both sides share one CServerState,
 * and the receive side puts its answers in the queues of the transmit side's clients. Listen has
 * to come before a connection is served, and RequestTest starts with a connected pair whose
 * initial messages have been read.
 */
#include "link/tests/loopback_peer.h"
#include "server/client_access.h"
#include "server/receive_helper.h"
#include "server/server_app.h"
#include "server/server_state.h"
#include "server/tests/server_test_support.h"
#include "server/transmit_helper.h"

#include "ipc/suite/remote_cmd.h"
#include "link/message_header.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using wire_test::ConnectLoopback;
using wire_test::LocalPort;

// With the default payload the message is a bare header of 16 bytes; the tests below that split,
// cut or count requests depend on that size.
std::vector<std::uint8_t> Request(std::int32_t type, const std::vector<std::uint8_t>& payload = {})
{
    return MakeMessage(type, 0, 0, payload.data(), payload.size());
}

// The text goes without a closing NUL, so the length in the message header is exactly the number
// of characters.
std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// MSG_NOSIGNAL makes a send to a closed connection fail with an error instead of a SIGPIPE, which
// would end the whole test program. A failed ASSERT leaves this function only; the calling test is
// marked as failed but runs on.
void SendBytes(int fd, const std::vector<std::uint8_t>& bytes)
{
    ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

class ServingSidesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int counter = 0;
        // The process id keeps test programs that run side by side apart, and the counter keeps
        // the tests of one program apart, so no test meets an IPC object of another.
        const std::string space = "srv" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        ::setenv("VYK_IPC_NAMESPACE", space.c_str(), 1);
        // The message log and the access policy are reached through global functions and outlive a
        // test. Without the reset, the address list one test sets would still refuse the peers of
        // the next, and old log lines would spoil the counts.
        ClearServerMessages();
        GetClientAccessPolicy().Configure("", ClientAccessPolicy::kDefaultMaxRequestLength);
        // A pair is needed because the receive side listens on the port after the command port; 0
        // means that no pair was found.
        port = wire_test::FreePortPair();
        ASSERT_NE(port, 0);
        state.commandPort = port;
        state.version = "8.0.1";
    }

    void TearDown() override
    {
        // Every descriptor still in the list is closed here, so a test that closes one itself has
        // to take it out of the list first.
        for (int fd : peers)
            ::close(fd);
    }

    // One pass of the worker loop's network part.
    void Pass()
    {
        // Accepting comes before servicing, so a client taken in this pass can be served in the
        // same pass. Transmit is serviced before receive, so an answer that receive queues now
        // goes out in the next pass at the earliest.
        transmit.AcceptStep();
        receive.AcceptStep();
        transmit.ServiceClients();
        receive.ServiceClients();
    }

    // The condition is tested before the clock and before each pass: one that already holds costs
    // no pass, and one that the last pass fulfils still counts even if the time ran out meanwhile.
    // False means the time was up with the condition unfulfilled.
    bool PassUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        const auto end = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() > end)
                return false;
            Pass();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    void Listen()
    {
        transmit.Restart();
        receive.Restart();
        // Both listeners have to reach state 2 through the passes before a test connects; Restart
        // is called once and the steps do the rest.
        ASSERT_TRUE(PassUntil([this] { return transmit.listenerState == 2 && receive.listenerState == 2; }));
    }

    // Connects to the command port and waits until the server has the client.
    int ConnectCommand(const char* localAddress = nullptr)
    {
        // The new client is recognised by the list growing. If another client were removed in the
        // pass that accepts this one, the size would stay the same and the wait would run to its
        // limit, so clients that are leaving have to be gone before the call.
        const std::size_t before = transmit.clients.size();
        const int fd = ConnectLoopback(port, localAddress);
        if (fd < 0)
            return -1;
        // Listed before the wait, so that TearDown closes the descriptor even when the server
        // never takes the client and -1 is returned.
        peers.push_back(fd);
        if (!PassUntil([&] { return transmit.clients.size() > before; }))
            return -1;
        return fd;
    }

    int ConnectRequest()
    {
        const std::size_t before = receive.clients.size();
        // The same wait as for the command port, but on the next port and on the receive side's
        // list; the new client is the last one in that list.
        const int fd = ConnectLoopback(port + 1);
        if (fd < 0)
            return -1;
        peers.push_back(fd);
        if (!PassUntil([&] { return receive.clients.size() > before; }))
            return -1;
        return fd;
    }

    // Passes while reading what has arrived on fd, until count messages are
    // complete or the time is up; the types in arrival order.
    std::vector<std::int32_t> ReadTypes(int fd, std::size_t count,
                                        std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        // The reassembler lives for one call. Bytes of an unfinished message that it holds at the
        // return are dropped with it, so a test asks in one call for all the messages it expects.
        MessageReassembler stream(64 * 1024 * 1024);
        std::vector<std::int32_t> types;
        lastPayloads.clear();
        const auto end = Clock::now() + limit;
        while (types.size() < count && Clock::now() < end) {
            Pass();
            std::uint8_t chunk[4096];
            // The read must not block, because the server runs in this same thread and sends
            // nothing while the test waits. No data, an error and a closed connection are all
            // passed over here, and the loop then ends by its time limit.
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got > 0)
                stream.Append(chunk, static_cast<std::size_t>(got));
            MessageHeader header;
            std::vector<std::uint8_t> payload;
            // One chunk can complete several messages and all of them are taken, so the result can
            // be longer than count. An unexpected extra message therefore shows up in the
            // comparison when it arrives along with the others.
            while (stream.Next(header, payload) == MessageReassembler::Result::Message) {
                types.push_back(header.type);
                lastPayloads.push_back(payload);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return types;
    }

    // True when the peer sees its connection closed within the time.
    bool SeesClosed(int fd, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            Pass();
            std::uint8_t byte;
            const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
            // Zero is an orderly close and an error other than "no data yet" is a reset; the peer
            // may see either one, so both count as closed.
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                return true;
            // A byte means that a message came before any close, and the answer is false. Messages
            // already on their way have to be read before this call.
            if (got > 0)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // The name as the log shows it, built from the port of the peer's end. Take it while the
    // client is still in the list: at() throws for an index that is gone.
    std::string RxName(std::size_t index = 0) const
    {
        return "127.0.0.1:" + std::to_string(receive.clients.at(index)->port);
    }

    // The types in the order a new command connection gets them. The alive message, type 6, is
    // last, so after a full read its text is in lastPayloads.back().
    const std::vector<std::int32_t> initialCommands{2, 19, 20, 25, 26, 28, 29, 1, 6};
    int port = 0;
    std::vector<int> peers;
    std::vector<std::vector<std::uint8_t>> lastPayloads;
    // The helpers keep pointers to the members before them: transmit to state, and receive to
    // transmit, state and app. Members are destroyed in reverse order, so this order keeps each
    // target alive longer than its user.
    CServerState state;
    CBrimlodeApp app;
    TransmitHelper transmit{&state};
    ReceiveHelper receive{&transmit, &state, &app};
};

TEST_F(ServingSidesTest, TransmitListensOnTheCommandPortAndReceiveOnTheNext)
{
    EXPECT_LT(ConnectLoopback(port), 0) << "nothing listens before Restart";
    Listen();
    EXPECT_EQ(transmit.port, port);
    EXPECT_EQ(receive.port, port + 1);
    EXPECT_EQ(server_test::CountMessages("[I] [Tx] Issue Listen on port " + std::to_string(port)), 1);
    EXPECT_EQ(server_test::CountMessages("[I] [Rx] Issue Listen on port " + std::to_string(port + 1)), 1);
    // A first listen that works says so too (tools wait for this line).
    EXPECT_EQ(server_test::CountMessages("[I] [Tx] Listening on port " + std::to_string(port)), 1);
    EXPECT_EQ(server_test::CountMessages("[I] [Rx] Listening on port " + std::to_string(port + 1)), 1);
    EXPECT_GE(ConnectCommand(), 0);
    EXPECT_GE(ConnectRequest(), 0);
}

TEST_F(ServingSidesTest, AnIdleListenerAcceptsAgainAfterItsTimeOutWithoutAnError)
{
    // The short accept time-out lets the listener time out several times within the test.
    state.acceptTimeout = 0.05;
    Listen();
    const std::string timedOut = "[D] [Tx] Accept on port " + std::to_string(port) + " timed out, accepting again";
    // Two lines are awaited rather than one: the second can appear only if the listener was
    // accepting again after the first time-out.
    ASSERT_TRUE(PassUntil([&] { return server_test::CountMessages(timedOut) >= 2; }));
    EXPECT_FALSE(server_test::HasMessageStartingWith("[E]"));
    EXPECT_GE(ConnectCommand(), 0); // still listening
}

TEST_F(ServingSidesTest, CommandConnectionAloneGetsTheInitialMessagesInOrder)
{
    Listen();
    const int fd = ConnectCommand();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ReadTypes(fd, initialCommands.size()), initialCommands);
}

TEST_F(ServingSidesTest, ThirdCommandConnectionIsClientThreeAfterTheFirstTwoLeft)
{
    Listen();
    // Each leaves before the next comes: a client whose send fails closes in
    // the pass that accepts the next, and the count would not grow. A client
    // is found gone by a send after the peer's reset (its first messages may
    // all be taken by the kernel in one write): it is sent an alive message
    // while it idles, as the worker sends the groups at every interval.
    const auto gone = [this] {
        // Pushes only to an idle client with an empty queue, so the many calls made by PassUntil
        // keep no more than one alive message waiting per client.
        for (const auto& client : transmit.clients)
            if (client->state == 0 && !client->Count())
                client->Push(cmdAlive, false);
        return transmit.clients.empty();
    };
    for (int i = 0; i < 2; ++i) {
        ASSERT_GE(ConnectCommand(), 0);
        ::close(peers.back());
        // Taken off the list because it is closed already. The system may give the same number to
        // the next connection, and TearDown would then close it twice.
        peers.pop_back();
        ASSERT_TRUE(PassUntil(gone));
    }
    const int fd = ConnectCommand();
    ASSERT_GE(fd, 0);
    // The list holds one client, but its number is 3: numbers come from a running count of
    // connections and not from the place in the list.
    EXPECT_EQ(transmit.clients.at(0)->clientNumber, 3);
    ASSERT_EQ(ReadTypes(fd, initialCommands.size()), initialCommands);
    const std::vector<std::uint8_t>& alive = lastPayloads.back();
    EXPECT_NE(std::string(alive.begin(), alive.end()).find("Alive Msg for client 3"), std::string::npos);
}

TEST_F(ServingSidesTest, ClientsAreNamedByAddressOrHostName)
{
    struct Case
    {
        bool showHostNames;
        bool withPort;
        const char* expected;
    };
    const Case cases[] = {
        {false, true, "192.168.1.20:50123"},
        {false, false, "192.168.1.20"},
        {true, true, "survey-pc:50123"},
        {true, false, "survey-pc"},
    };
    CRxClientSocket rx;
    rx.address = "192.168.1.20";
    rx.hostName = "survey-pc";
    rx.port = 50123;
    // Both helpers have to give the same name for the same client, since the log lines of the two
    // sides are matched by it.
    for (const Case& c : cases) {
        state.showHostNames = c.showHostNames;
        EXPECT_EQ(receive.GetClientDisplayName(rx, c.withPort).Str(), c.expected);
        EXPECT_EQ(transmit.GetClientDisplayName(rx, c.withPort).Str(), c.expected);
    }
}

TEST_F(ServingSidesTest, RestartClosesEveryClientAndListensAgain)
{
    Listen();
    const int command = ConnectCommand();
    const int request = ConnectRequest();
    ASSERT_GE(command, 0);
    ASSERT_GE(request, 0);
    // Reads the initial messages away first, since SeesClosed gives false as soon as it finds a
    // byte waiting.
    ReadTypes(command, initialCommands.size());
    transmit.Restart();
    receive.Restart();
    EXPECT_TRUE(SeesClosed(command));
    EXPECT_TRUE(SeesClosed(request));
    EXPECT_TRUE(receive.clients.empty());
    EXPECT_TRUE(PassUntil([this] { return transmit.clients.empty(); }));
    // One line comes from Listen and the second from the Restart above.
    EXPECT_EQ(server_test::CountMessages("[I] [Tx] Issue Listen on port " + std::to_string(port)), 2);
    EXPECT_GE(ConnectCommand(), 0);
    EXPECT_GE(ConnectRequest(), 0);
}

TEST_F(ServingSidesTest, PeerOutsideAllowedClientsIsClosedAtOnce)
{
    GetClientAccessPolicy().Configure("127.0.0.1/32", ClientAccessPolicy::kDefaultMaxRequestLength);
    Listen();
    // Connects directly, because ConnectCommand would wait for a client that is never added. The
    // connect itself succeeds: the refusal comes after the TCP connection is made.
    const int refused = ConnectLoopback(port, "127.0.0.2");
    ASSERT_GE(refused, 0);
    peers.push_back(refused);
    const int refusedPort = LocalPort(refused);
    EXPECT_TRUE(SeesClosed(refused)) << "closed without a message";
    EXPECT_TRUE(transmit.clients.empty());
    EXPECT_EQ(server_test::CountMessages("[E] [Tx] Refused connection from '127.0.0.2:" + std::to_string(refusedPort) +
                                         "': not in Allowed Clients"),
              1);
    // A refused connection uses up no client number, so the first one admitted is still number 1.
    EXPECT_EQ(transmit.clientCounter, 0);

    const int request = ConnectLoopback(port + 1, "127.0.0.2");
    ASSERT_GE(request, 0);
    peers.push_back(request);
    EXPECT_TRUE(SeesClosed(request));
    EXPECT_TRUE(receive.clients.empty());
    EXPECT_TRUE(server_test::HasMessageStartingWith("[E] [Rx] Refused connection from '127.0.0.2:"));

    // The policy is changed while the listeners run, and the next connection from the same address
    // is served without a Restart.
    GetClientAccessPolicy().Configure("", ClientAccessPolicy::kDefaultMaxRequestLength);
    const int served = ConnectCommand("127.0.0.2");
    ASSERT_GE(served, 0);
    EXPECT_EQ(ReadTypes(served, initialCommands.size()), initialCommands);
}

TEST_F(ServingSidesTest, TakenPortIsRetriedWithOneLogLineUntilItIsFree)
{
    // Someone else holds the command port.
    auto holder = std::make_unique<CVYKSocket>(0);
    ASSERT_TRUE(holder->Create(port, SOCK_STREAM, 0, nullptr));
    ASSERT_TRUE(holder->Listen(SOMAXCONN));
    transmit.Restart();
    // Only the transmit accept step runs for these 1.5 seconds, with about a millisecond between
    // calls, so the listener has time for more than one try at the taken port.
    const auto end = Clock::now() + std::chrono::milliseconds(1500);
    while (Clock::now() < end) {
        transmit.AcceptStep();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int failures = 0;
    // The holder is named: this test's own process.
    const std::string holderText = " (held by server_tests (process " + std::to_string(::getpid()) + ")), retrying";
    for (const std::string& line : server_test::MessageTexts()) {
        // rfind with start position 0 can match only at the start of the line, so this skips every
        // line that does not begin with the failure text.
        if (line.rfind("[E] [Tx] Listen on port " + std::to_string(port), 0) != 0)
            continue;
        ++failures;
        EXPECT_NE(line.find(holderText), std::string::npos) << line;
    }
    // However many tries were made, one failure line and one "Issue Listen" line stand in the log;
    // the listener stays in state 18 between tries.
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(server_test::CountMessages("[I] [Tx] Issue Listen on port " + std::to_string(port)), 1);
    EXPECT_EQ(transmit.listenerState, 18);

    // Destroying the holder frees the port. The transmit side gets no second Restart: its own next
    // try has to bring it to state 2.
    holder.reset();
    receive.Restart();
    ASSERT_TRUE(PassUntil([this] { return transmit.listenerState == 2; }));
    EXPECT_EQ(server_test::CountMessages("[I] [Tx] Listening on port " + std::to_string(port)), 1);
    EXPECT_GE(ConnectCommand(), 0);
}

// ---- requests ----

class RequestTest : public ServingSidesTest
{
protected:
    void SetUp() override
    {
        // Each test starts with one client on each side, an empty command queue and an empty log,
        // so it can compare the whole queue and count lines exactly. Without the read, the initial
        // messages would stand before the first answer.
        ServingSidesTest::SetUp();
        Listen();
        command = ConnectCommand();
        request = ConnectRequest();
        ASSERT_GE(command, 0);
        ASSERT_GE(request, 0);
        ASSERT_EQ(ReadTypes(command, initialCommands.size()), initialCommands);
        ClearServerMessages();
    }

    // Valid while the one command connection is open; answers to requests from the other
    // connection land in this client's queue.
    CTxClientSocket& TxClient() { return *transmit.clients.at(0); }

    // Passes the receive side only, so that answers stay queued.
    bool ReceiveUntil(const std::function<bool()>& done)
    {
        const auto end = Clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (Clock::now() > end)
                return false;
            // Accept steps are left out too, so a new connection is not taken here and has to be
            // made through ConnectRequest beforehand.
            receive.ServiceClients();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    bool Logged(const std::string& text)
    {
        // Waits for the line instead of checking once, because the request may not have reached
        // the server's socket yet.
        return ReceiveUntil([&] { return server_test::CountMessages(text) > 0; });
    }

    int command = -1;
    int request = -1;
};

TEST_F(RequestTest, DisplaySettingsQueuesItsSevenMessagesAndDropsDuplicates)
{
    TxClient().Push(20, false); // still waiting from before
    SendBytes(request, Request(cmdDisplaySettings));
    ASSERT_TRUE(ReceiveUntil([this] { return TxClient().Commands().size() == 7; }));
    // The 20 that was already waiting keeps its place at the front and the request's own 20 is
    // dropped with a log line; the other six follow in their order.
    EXPECT_EQ(TxClient().Commands(), (std::vector<std::int32_t>{20, 19, 25, 26, 28, 29, 1}));
    const std::string txName = "127.0.0.1:" + std::to_string(TxClient().port);
    EXPECT_EQ(server_test::CountMessages("[I] [Tx] Detected duplicate command 20 for '" + txName + "'"), 1);
    EXPECT_EQ(ReadTypes(command, 7), (std::vector<std::int32_t>{20, 19, 25, 26, 28, 29, 1}));
}

TEST_F(RequestTest, RequestsInOneSegmentAreAllAnsweredAndASplitOneOnce)
{
    // Two complete messages go out in one send, so the server has to go on with the rest of its
    // buffer after the first request instead of waiting for more data.
    std::vector<std::uint8_t> both = Request(cmdAlive);
    const std::vector<std::uint8_t> second = Request(cmdServerSettings);
    both.insert(both.end(), second.begin(), second.end());
    SendBytes(request, both);
    EXPECT_EQ(ReadTypes(command, 2), (std::vector<std::int32_t>{6, 2}));

    const std::vector<std::uint8_t> alive = Request(cmdAlive);
    SendBytes(request, {alive.begin(), alive.begin() + 7});
    // The count covers the whole connection: the two requests above were bare headers of 16 bytes,
    // 32 together, and 7 more are the start of this one. Waiting for 39 makes sure the part has
    // been read before the queue is found empty.
    ReceiveUntil([this] { return receive.clients.at(0)->bytesReceived >= 32 + 7; });
    EXPECT_FALSE(TxClient().Count());
    SendBytes(request, {alive.begin() + 7, alive.end()});
    EXPECT_EQ(ReadTypes(command, 1), (std::vector<std::int32_t>{6}));
    // The call above returns at the first message, so this short wait is what shows that no second
    // answer follows.
    EXPECT_EQ(ReadTypes(command, 1, std::chrono::milliseconds(200)), (std::vector<std::int32_t>{}));
}

TEST_F(RequestTest, BadRequestsCloseTheRequestConnectionOnly)
{
    struct Case
    {
        std::vector<std::uint8_t> bytes;
        bool closeAfter;
        std::string logged; // the name follows
    };
    std::vector<std::uint8_t> tooLong = Request(cmdAlive);
    // Offset 12 is the length field of the header. The message claims 1501 payload bytes but none
    // are sent, so the server has to refuse it from the header alone.
    wire::PutInt32Le(tooLong.data() + 12, 1501);
    const Case cases[] = {
        {Request(24), false, "[E] [Rx] Received unknown command '24' 0 bytes from '"},
        {tooLong, false, "[E] [Rx] Invalid message length 1501 from '"},
        {std::vector<std::uint8_t>(10, 0x01), true, "[E] [Rx] message is small then expected header 10.00 B from '"},
    };
    for (const Case& c : cases) {
        ClearServerMessages();
        const int fd = ConnectRequest();
        ASSERT_GE(fd, 0);
        // The connection just made is the last in the list. Its name is taken before the bad bytes
        // go out, because the client is removed once they are handled.
        const std::string name = RxName(receive.clients.size() - 1);
        SendBytes(fd, c.bytes);
        // Ten bytes are less than a header and could be the start of a longer message. Ending the
        // sending direction makes the shortage final, and the test can still see the server close.
        if (c.closeAfter)
            ::shutdown(fd, SHUT_WR);
        EXPECT_TRUE(SeesClosed(fd)) << c.logged;
        EXPECT_EQ(server_test::CountMessages(c.logged + name + "'"), 1) << c.logged;
        EXPECT_EQ(receive.clients.size(), 1u) << "the first request connection stays";
        EXPECT_EQ(transmit.clients.size(), 1u) << "the command-port connection stays";
    }
}

TEST_F(RequestTest, RemoteCommandsReachTheAcquisitionProgramWhenAllowed)
{
    ASSERT_TRUE(state.remoteCommandWriter.Create());
    CRemoteCmd reader;
    ASSERT_TRUE(reader.Open());
    state.remoteControl = 1;

    std::vector<std::uint8_t> full(464);
    // The bytes run 1, 8, 15 and so on; 7 is odd, so any 256 neighbours are all different and a
    // shifted or cut payload cannot pass as the right one.
    for (std::size_t i = 0; i < full.size(); ++i)
        full[i] = static_cast<std::uint8_t>(i * 7 + 1);
    std::vector<std::uint8_t> shortPayload(full.begin(), full.begin() + 200);
    std::vector<std::uint8_t> padded = shortPayload;
    // A payload of 200 bytes is expected back as those 200 and 264 zeros. This case runs after the
    // one with the full payload, so bytes left over from that command would show in the zero part.
    padded.resize(464, 0);
    struct Case
    {
        std::int32_t type;
        std::vector<std::uint8_t> payload;
        int expectedCommand;
        std::vector<std::uint8_t> expectedPayload;
    };
    const Case cases[] = {
        {cmdRemoteNextLine, {}, 8, std::vector<std::uint8_t>(464, 0)},
        {cmdRemoteMainLine, full, 1, full},
        {cmdRemoteMainLine, shortPayload, 1, padded},
    };
    for (const Case& c : cases) {
        TxClient().Push(cmdRawData, false); // a data message already waiting
        SendBytes(request, Request(c.type, c.payload));
        ASSERT_TRUE(ReceiveUntil([&] { return TxClient().Commands().size() == 2; }));
        EXPECT_EQ(TxClient().Commands(), (std::vector<std::int32_t>{c.type, cmdRawData})) << "echo first";
        sCommandRecord record;
        // Empties the queue without sending, so that the next case again finds exactly its waiting
        // data message and the echo.
        while (TxClient().Pop(record)) {
        }
        CRemoteCmd::sCmdData received{};
        const auto end = Clock::now() + std::chrono::seconds(30);
        int got = 0;
        // Writer and reader are worked in turn in this one thread until a record comes across; got
        // stays 0 when nothing does, and the check below fails.
        while (got == 0 && Clock::now() < end) {
            state.remoteCommandWriter.Send();
            got = reader.Receive(&received);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(got, 1);
        EXPECT_EQ(received.command, c.expectedCommand);
        EXPECT_EQ(std::vector<std::uint8_t>(received.payload, received.payload + 464), c.expectedPayload);
    }
}

TEST_F(RequestTest, UnauthorizedRemoteCommandIsNeitherPostedNorEchoed)
{
    ASSERT_TRUE(state.remoteCommandWriter.Create());
    state.remoteControl = 0;
    // Only the command is refused, not the connection: the alive request sent afterwards on the
    // same connection is still answered.
    SendBytes(request, Request(cmdRemoteNextLine));
    ASSERT_TRUE(Logged("[E] [Rx] Received unauthorized remote command 'Remote Next Line' from '" + RxName() + "'"));
    EXPECT_EQ(state.remoteCommandWriter.GetQueueLength(), 0);
    EXPECT_FALSE(TxClient().Count());
    SendBytes(request, Request(cmdAlive));
    EXPECT_EQ(ReadTypes(command, 1), (std::vector<std::int32_t>{6}));
}

TEST_F(RequestTest, VersionInfoIsCheckedAgainstTheServerVersion)
{
    // The text is the host name, a comma and the version. Without a comma all of it is taken as
    // the host name and the version stays empty, which gives a warning just as a different version
    // does.
    struct Case
    {
        std::string text;
        bool showHostNames;
        bool warns;
        std::string version;
        std::string nameAfter; // display name without port, "" = the address
    };
    const Case cases[] = {
        {"survey-pc,8.0.1", true, false, "8.0.1", "survey-pc"},
        {"survey-pc,8.0.1", false, false, "8.0.1", ""},
        {"", true, true, "", ""},
        {"survey-pc", true, true, "", "survey-pc"},
        {"survey-pc,7.9", false, true, "7.9", ""},
    };
    RegisterBrimlodeStringResources();
    for (const Case& c : cases) {
        ClearServerMessages();
        // Takes away what the case before left, so that the count below covers one request.
        app.TakeNotifications();
        state.showHostNames = c.showHostNames;
        CRxClientSocket& rx = *receive.clients.at(0);
        // Back to the address, as a name learned in the case before would otherwise show again in
        // a case whose text brings none.
        rx.hostName = rx.address;
        SendBytes(request, Request(cmdVersionInfo, Bytes(c.text)));
        // The condition is tested between whole service calls, so once the answer is queued the
        // request has been handled to its end and its log line and notification can be checked.
        ASSERT_TRUE(ReceiveUntil([this] { return TxClient().Count(); })) << c.text;
        EXPECT_EQ(TxClient().Commands(), std::vector<std::int32_t>{cmdVersionInfo});
        EXPECT_EQ(rx.version.Str(), c.version);
        const std::string name = c.nameAfter.empty() ? "127.0.0.1" : c.nameAfter;
        EXPECT_EQ(receive.GetClientDisplayName(rx, false).Str(), name);
        const std::vector<CString> notes = app.TakeNotifications();
        EXPECT_EQ(notes.size(), c.warns ? 1u : 0u) << c.text;
        EXPECT_EQ(server_test::HasMessageStartingWith("[E] [Rx] Detected possible incompatible software (server '8.0.1' vs client '" +
                                                      c.version + "') for '" + name + ":"),
                  c.warns)
            << c.text;
        if (!notes.empty()) {
            const std::string note = notes[0].Str();
            EXPECT_NE(note.find(std::string("Client ") + (c.showHostNames ? "name " : "address ") + name), std::string::npos)
                << note;
            EXPECT_NE(note.find("Local version 8.0.1"), std::string::npos) << note;
        }
        // Reads the answer away; if it stayed queued, the wait in the next case would end before
        // its request was handled.
        EXPECT_EQ(ReadTypes(command, 1), std::vector<std::int32_t>{cmdVersionInfo});
    }
}

} // namespace
