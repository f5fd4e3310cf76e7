/*
 * Calls TransmitHelper's steps directly, one at a time, and checks its clients between them. Queue
 * and encoding tests use a bare CTxClientSocket with no connection, while tests of accepting,
 * sending and closing connect a loopback peer. A command goes from the queue through
 * EncodeNextCommand into the send buffer, and ServiceClients then sends it. The client's state
 * number shows how far it is: 0 is idle, 5 is encoded and ready to send, and 14 is waiting to be
 * closed by the next pass.
 */
#include "server/server_state.h"
#include "server/tests/server_test_support.h"
#include "server/tests/transmit_test_support.h"
#include "server/transmit_helper.h"

#include "core/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// The helper keeps a pointer to state, so state is declared first and outlives it. The log is
// shared by the whole program and is cleared before each test to keep the line counts exact.
class TransmitTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearServerMessages(); }

    // The payload of the message the client is to send.
    static std::vector<std::uint8_t> Payload(const CTxClientSocket& client)
    {
        const std::vector<std::uint8_t> message = client.MessageBytes();
        // Less than a header means that nothing has been encoded; the result is then empty, the
        // same as for a message with a header alone. A test that needs to tell the two apart
        // checks the header as well.
        if (message.size() < kMessageHeaderSize)
            return {};
        return {message.begin() + kMessageHeaderSize, message.end()};
    }
    static MessageHeader Header(const CTxClientSocket& client)
    {
        const std::vector<std::uint8_t> message = client.MessageBytes();
        return message.size() >= kMessageHeaderSize ? ReadMessageHeader(message.data()) : MessageHeader{};
    }
    // Encodes the one command on a fresh client.
    std::vector<std::uint8_t> EncodeOne(std::int32_t command, CTxClientSocket& client)
    {
        // Drops the message of an earlier call, so the payload returned belongs to this command
        // alone. The client's queue has to be empty beforehand, because encoding takes the command
        // at the front.
        client.ClearBatch();
        client.Push(command, false);
        helper.EncodeNextCommand(client);
        return Payload(client);
    }

    CServerState state;
    TransmitHelper helper{&state};
    server_test::Loopback loopback;
};

TEST_F(TransmitTest, FirstClientGetsNumberOneAndTheNineInitialCommands)
{
    ASSERT_GE(loopback.Connect(helper), 0);
    ASSERT_EQ(helper.clients.size(), 1u);
    // The list holds pointers, so this reference stays good when a second client is added below
    // and the list grows. It ends when the client is removed.
    CTxClientSocket& client = *helper.clients[0];
    EXPECT_EQ(client.clientNumber, 1);
    EXPECT_EQ(client.Commands(), (std::vector<std::int32_t>{2, 19, 20, 25, 26, 28, 29, 1, 6}));
    EXPECT_EQ(client.state, 0);
    EXPECT_EQ(client.address, "127.0.0.1");
    // A new client has its address as host name, so it can be shown even when host names are
    // switched on and no name is known.
    EXPECT_EQ(client.hostName, "127.0.0.1");
    EXPECT_NE(client.port, 0);
    EXPECT_EQ(helper.listenerState, 1);
    // The accepted socket now belongs to the client, and the listener keeps none while it is back
    // in state 1.
    EXPECT_FALSE(helper.acceptSocket);
    EXPECT_TRUE(helper.HasClients());
    EXPECT_EQ(helper.FindClient("127.0.0.1"), &client);
    EXPECT_EQ(helper.FindClient("127.0.0.2"), nullptr);

    ASSERT_GE(loopback.Connect(helper), 0);
    EXPECT_EQ(helper.clients[1]->clientNumber, 2);
    const std::string name = "127.0.0.1:" + std::to_string(client.port);
    EXPECT_EQ(server_test::CountMessages("[I] [Tx] New client connected '" + name + "'"), 1);
}

TEST_F(TransmitTest, DisplayNameFollowsShowHostNames)
{
    CTxClientSocket client;
    client.address = "192.168.1.20";
    client.hostName = "survey-pc";
    client.port = 50123;
    state.showHostNames = false;
    EXPECT_EQ(helper.GetClientDisplayName(client, true), "192.168.1.20:50123");
    state.showHostNames = true;
    EXPECT_EQ(helper.GetClientDisplayName(client, false), "survey-pc");
}

TEST_F(TransmitTest, DuplicateCommandIsLoggedAndDropped)
{
    CTxClientSocket client;
    // Address and host name are the same here, so the logged name does not depend on
    // showHostNames.
    client.address = client.hostName = "10.0.0.5";
    client.port = 4000;
    helper.QueueCommand(client, 5, false);
    helper.QueueCommand(client, 5, false);
    EXPECT_EQ(client.Commands(), std::vector<std::int32_t>{5});
    EXPECT_EQ(server_test::CountMessages("[I] [Tx] Detected duplicate command 5 for '10.0.0.5:4000'"), 1);
}

// A controller that stalls is offered the same commands at every pass until
// its link drops: each refused push is its own line, the queue keeps one
// record of each type, and taking a command or closing the link adds no
// line. A run used to be said once, then counted in a line of its own.
TEST_F(TransmitTest, EachRefusedPushIsLoggedAndTheQueueStaysBounded)
{
    ASSERT_GE(loopback.Connect(helper), 0);
    CTxClientSocket& client = *helper.clients[0];
    const std::string name = "127.0.0.1:" + std::to_string(client.port);
    // Pops the nine initial commands without sending them, so that the queue below holds just what
    // this test puts in.
    for (sCommandRecord initial; client.Pop(initial);) {
    }
    ClearServerMessages();
    const auto count = [&](std::int32_t command) {
        return server_test::CountMessages("[I] [Tx] Detected duplicate command " + std::to_string(command) +
                                          " for '" + name + "'");
    };
    const auto duplicateLines = [] {
        const std::vector<std::string> texts = server_test::MessageTexts();
        return std::count_if(texts.begin(), texts.end(), [](const std::string& text) {
            // Leaving out the first letter finds the words with a capital or a small d, so a
            // summary line worded differently would be counted too.
            return text.find("uplicate command") != std::string::npos;
        });
    };

    // The first push of each type is queued and every later one is refused: 40 pushes of the alive
    // command give 39 lines, and 3 pushes of each of the others give 2.
    for (int pass = 0; pass < 40; ++pass) {
        helper.QueueCommand(client, cmdAlive, false);
        if (pass < 3) {
            helper.QueueCommand(client, cmdGeneralData, false);
            helper.QueueCommand(client, cmdRawData, false);
        }
        EXPECT_LE(client.Commands().size(), 3u) << pass;
    }
    EXPECT_EQ(client.Commands(), (std::vector<std::int32_t>{cmdAlive, cmdGeneralData, cmdRawData}));
    EXPECT_EQ(count(cmdAlive), 39);
    EXPECT_EQ(count(cmdGeneralData), 2);
    EXPECT_EQ(count(cmdRawData), 2);

    // Taken from the queue, the next push is queued without a line.
    helper.EncodeNextCommand(client);
    helper.QueueCommand(client, cmdAlive, false);
    // The alive command had been taken from the front, so its type was free again and the new one
    // went to the back.
    EXPECT_EQ(client.Commands(), (std::vector<std::int32_t>{cmdGeneralData, cmdRawData, cmdAlive}));
    helper.QueueCommand(client, cmdAlive, false);
    EXPECT_EQ(count(cmdAlive), 40);

    helper.CloseClient(0);
    // 40 for the alive command and 2 for each of the other two make 44; closing the client adds
    // none.
    EXPECT_EQ(duplicateLines(), 44);
}

TEST_F(TransmitTest, EchoAtTheFrontIsABareHeaderEncodedNext)
{
    // Neither value belongs to the command: both are copied from the server state into the header,
    // where they are found again below.
    state.recording = 1;
    state.settingsId = 7;
    CTxClientSocket client;
    client.Push(3, false);
    client.Push(5, false);
    // The true argument puts the command at the front, so the queue is 15, 3, 5 and the next
    // encode takes 15, leaving the other two in order.
    helper.QueueCommand(client, 15, true);
    helper.EncodeNextCommand(client);
    ASSERT_EQ(client.sendBuffer.size(), kMessageHeaderSize);
    const MessageHeader header = Header(client);
    EXPECT_EQ(header.type, 15);
    EXPECT_EQ(header.state, 1);
    EXPECT_EQ(header.settingsId, 7);
    EXPECT_EQ(header.length, 0);
    EXPECT_EQ(client.state, 5);
    EXPECT_EQ(client.lastCommand, 15);
    EXPECT_EQ(client.Commands(), (std::vector<std::int32_t>{3, 5}));
    // The encoded command is also entered in the client's samples for its type.
    EXPECT_EQ(client.SampleCount(15), 1u);
}

TEST_F(TransmitTest, AliveIsTextOrSystemTime)
{
    CTxClientSocket client;
    client.clientNumber = 1;
    const auto text = EncodeOne(6, client);
    EXPECT_EQ(std::string(text.begin(), text.end()), "Alive Msg for client 1");
    // The text is 22 characters and no NUL is sent; the header length gives the same number.
    EXPECT_EQ(text.size(), 22u);
    EXPECT_EQ(Header(client).length, 22);

    // With time synchronisation allowed the same command carries a SYSTEMTIME instead of the text:
    // eight 16-bit fields, 16 bytes in all. The receiver can tell the forms apart by their length.
    state.allowTimeSync = 1;
    const auto time = EncodeOne(6, client);
    ASSERT_EQ(time.size(), 16u);
    const SYSTEMTIME sent = wire::GetSystemTimeLe(time.data());
    EXPECT_GE(sent.wYear, 2024);
}

TEST_F(TransmitTest, ServerSettingsFlagsAndHeaderStates)
{
    state.remoteControl = 1;
    state.allowTimeSync = 0;
    state.uncPaths = 1;
    CTxClientSocket client;
    struct Case
    {
        int recording;
        int paused;
        std::int32_t headerState;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {1, 1, 2}, {0, 1, 2}};
    // Paused takes precedence: the header state is 2 whenever paused is set, with or without
    // recording, and otherwise it is the recording value.
    for (const auto& c : cases) {
        state.recording = c.recording;
        state.paused = c.paused;
        const auto payload = EncodeOne(2, client);
        ASSERT_EQ(payload.size(), 4u);
        // The flags are 5, that is 1 + 4, for the two settings switched on above. Recording and
        // paused change the header state but not this value, so it is the same in each case.
        EXPECT_EQ(wire::GetInt32Le(payload.data()), 5);
        EXPECT_EQ(Header(client).state, c.headerState);
        // A header-only message carries the same state.
        EncodeOne(7, client);
        EXPECT_EQ(Header(client).state, c.headerState);
    }
}

TEST_F(TransmitTest, EmptySettingsCollectionsEncodeTheirHeadersOnly)
{
    CTxClientSocket client;
    EXPECT_EQ(EncodeOne(25, client), (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(EncodeOne(26, client), (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(EncodeOne(28, client), (std::vector<std::uint8_t>{0x15, 0x01, 0x35, 0x01, 0, 0, 0, 0}));
    // An empty collection of this type has no payload at all, but a message is still encoded, with
    // length 0 in its header.
    EXPECT_TRUE(EncodeOne(19, client).empty());
    EXPECT_EQ(Header(client).length, 0);
    // These bytes are sent exactly as they stand in the server state, with nothing added before
    // them.
    state.eventBytes = {1, 2, 3};
    EXPECT_EQ(EncodeOne(29, client), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(TransmitTest, VersionInfoIsHostAndVersionWithoutNul)
{
    state.systemInfo.m_hostName = "survey1";
    state.version = "4.10.3.17";
    CTxClientSocket client;
    const auto payload = EncodeOne(23, client);
    // The string is built from the whole payload, so a NUL at the end would make it longer than
    // the expected text and fail the comparison.
    EXPECT_EQ(std::string(payload.begin(), payload.end()), "survey1,4.10.3.17");
}

// A block list of block 3 (path records) and block 5 (four bytes).
std::vector<std::uint8_t> DisplaySettingsBytes(int recordSize)
{
    // The layout is a descriptor of 68 bytes, two records, a second descriptor and four bytes.
    // With records of 64 bytes the second descriptor starts at 68 + 128 = 196, with records of 20
    // at 68 + 40 = 108.
    std::vector<std::uint8_t> bytes;
    BlockDescriptor paths;
    SetBufferName(paths, "SETTINGS");
    paths.blockId = 3;
    paths.recordSize = recordSize;
    paths.recordsFilled = 2;
    paths.dataLength = 2 * recordSize;
    AppendBlockDescriptor(bytes, paths);
    for (const char* path : {"D:\\Data\\A\\L1.db", "D:\\Data\\A\\L2.db"}) {
        std::vector<std::uint8_t> record(static_cast<std::size_t>(recordSize), 0);
        // Copies the text without its NUL; the zeros the record was filled with end it. Each path
        // has 15 characters, so the record size has to be at least 16.
        std::memcpy(record.data(), path, std::strlen(path));
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    BlockDescriptor next;
    SetBufferName(next, "SETTINGS");
    next.blockId = 5;
    next.recordSize = 4;
    next.recordsFilled = 1;
    next.dataLength = 4;
    AppendBlockDescriptor(bytes, next);
    bytes.insert(bytes.end(), {'A', 'B', 'C', 'D'});
    return bytes;
}

TEST_F(TransmitTest, DisplaySettingsPathsRewrittenOnlyWhereTheyFit)
{
    state.uncPaths = 1;
    state.SetHostName("survey1");
    // Paths under D:\Data are to be shown under the share: D:\Data\A\L1.db becomes
    // \\survey1\Proj\A\L1.db, which is 22 characters and fits a record of 64 bytes.
    state.SetShare("Proj", "D:\\Data");
    CTxClientSocket client;

    state.settingsBytes = DisplaySettingsBytes(64);
    auto payload = EncodeOne(1, client);
    // The paths are replaced inside their records, so the message keeps its size and the blocks
    // after them stay at their offsets.
    ASSERT_EQ(payload.size(), state.settingsBytes.size());
    EXPECT_STREQ(reinterpret_cast<const char*>(payload.data() + 68), "\\\\survey1\\Proj\\A\\L1.db");
    EXPECT_STREQ(reinterpret_cast<const char*>(payload.data() + 68 + 64), "\\\\survey1\\Proj\\A\\L2.db");

    // Records of 20 bytes cannot hold the UNC text: local paths stay, and
    // the next block is untouched.
    state.settingsBytes = DisplaySettingsBytes(20);
    payload = EncodeOne(1, client);
    // The share path needs 22 characters and the record has 20, so the payload has to equal the
    // source byte for byte. A longer write would run into the next record or the descriptor after
    // it.
    EXPECT_EQ(payload, state.settingsBytes);
    const BlockDescriptor next = ReadBlockDescriptor(payload.data() + 68 + 40);
    EXPECT_EQ(next.blockId, 5);
    EXPECT_EQ(std::string(payload.end() - 4, payload.end()), "ABCD");
}

TEST_F(TransmitTest, SendThatCompletesAtOnceReturnsToIdleInOnePass)
{
    const int peer = loopback.Connect(helper);
    ASSERT_GE(peer, 0);
    CTxClientSocket& client = *helper.clients[0];
    // Taken, encoded and sent in the pass that finds them queued: the nine
    // initial messages in one write.
    helper.ServiceClients();
    EXPECT_EQ(client.state, 0);
    EXPECT_FALSE(client.Count());
    EXPECT_TRUE(client.sendBuffer.empty());

    std::size_t received = 0;
    // The nine messages are still separate in the stream although they were sent in one write;
    // each header tells where the next message starts.
    for (int i = 0; i < 9; ++i) {
        MessageHeader header;
        std::vector<std::uint8_t> payload;
        ASSERT_TRUE(server_test::ReadMessage(peer, header, payload));
        if (i == 0) {
            EXPECT_EQ(header.type, 2);
            EXPECT_EQ(header.length, 4);
        }
        received += kMessageHeaderSize + payload.size();
    }
    // The socket, the client, the helper and the server total all have to agree with what the peer
    // read, headers included.
    EXPECT_EQ(client.socket->GetBytesSent(), received);
    EXPECT_EQ(client.bytesSent, received);
    EXPECT_EQ(helper.bytesSent, received);
    EXPECT_EQ(GetServerBytesSent(), received);
}

TEST_F(TransmitTest, InitialCommandsArriveInOrder)
{
    const int peer = loopback.Connect(helper);
    ASSERT_GE(peer, 0);
    for (int pass = 0; pass < 40; ++pass)
        helper.ServiceClients();
    std::vector<std::int32_t> types;
    for (int i = 0; i < 9; ++i) {
        MessageHeader header;
        std::vector<std::uint8_t> payload;
        ASSERT_TRUE(server_test::ReadMessage(peer, header, payload));
        types.push_back(header.type);
    }
    EXPECT_EQ(types, (std::vector<std::int32_t>{2, 19, 20, 25, 26, 28, 29, 1, 6}));
}

TEST_F(TransmitTest, TwoClientsClosedInOnePassAreRemovedAtItsEnd)
{
    ASSERT_GE(loopback.Connect(helper), 0);
    ASSERT_GE(loopback.Connect(helper), 0);
    const std::string first = "127.0.0.1:" + std::to_string(helper.clients[0]->port);
    const std::string second = "127.0.0.1:" + std::to_string(helper.clients[1]->port);
    // Setting the state by hand stands for a failed send. With two clients marked, a pass that
    // removed the first while walking the list would move the second to its place and could skip
    // it.
    helper.clients[0]->state = 14;
    helper.clients[1]->state = 14;
    helper.ServiceClients();
    EXPECT_TRUE(helper.clients.empty());
    EXPECT_TRUE(helper.removalList.empty());
    std::vector<std::string> closing;
    for (const auto& text : server_test::MessageTexts()) {
        // Keeps the closing and closed lines and leaves out the connection lines. Each client has
        // to be finished before the next is begun.
        if (text.find("socket '") != std::string::npos)
            closing.push_back(text);
    }
    const std::vector<std::string> expected{
        "[I] [Tx] Closing socket '" + first + "'", "[I] [Tx] Closed socket '" + first + "'",
        "[I] [Tx] Closing socket '" + second + "'", "[I] [Tx] Closed socket '" + second + "'"};
    EXPECT_EQ(closing, expected);
}

TEST_F(TransmitTest, CommandThatCannotBeEncodedClosesTheConnection)
{
    ASSERT_GE(loopback.Connect(helper), 0);
    CTxClientSocket& client = *helper.clients[0];
    sCommandRecord record;
    // The initial commands are removed first; otherwise they would be encoded before the one that
    // fails.
    while (client.Pop(record)) {
    }
    client.Push(24, false);
    helper.ServiceClients(); // idle -> dequeue -> cannot encode
    EXPECT_EQ(client.state, 14);
    EXPECT_EQ(server_test::CountMessages("[E] [Tx] Unable to encode command '24'"), 1);
    // The failing pass only marks the client with state 14. It stays in the list, and the
    // reference stays good, until the next pass closes and removes it.
    ASSERT_EQ(helper.clients.size(), 1u);
    helper.ServiceClients();
    EXPECT_TRUE(helper.clients.empty());
}

TEST_F(TransmitTest, CloseAllClosesEveryClientAndTheLast)
{
    ASSERT_GE(loopback.Connect(helper), 0);
    ASSERT_GE(loopback.Connect(helper), 0);
    ASSERT_GE(loopback.Connect(helper), 0);
    helper.CloseAll();
    // CloseAll closes the sockets but leaves the clients in the list; the ServiceClients call that
    // follows removes them.
    for (const auto& client : helper.clients)
        EXPECT_FALSE(client->socket->IsValid());
    helper.ServiceClients();
    EXPECT_TRUE(helper.clients.empty());
    // The third connection since start keeps its number after others went.
    ASSERT_GE(loopback.Connect(helper), 0);
    // Three clients had been numbered before, so this one is number 4 even though it is alone in
    // the list.
    EXPECT_EQ(helper.clients[0]->clientNumber, 4);
}

TEST_F(TransmitTest, SendErrorClosesTheClient)
{
    const int peer = loopback.Connect(helper);
    ASSERT_GE(peer, 0);
    CTxClientSocket& client = *helper.clients[0];
    client.socket->Close(); // nothing can be sent any more
    helper.ServiceClients(); // taken, encoded and tried in one pass
    // The client is marked in this pass and removed in a later one, so it can still be looked at
    // here.
    EXPECT_EQ(client.state, 14);
    EXPECT_TRUE(server_test::HasMessageStartingWith("[E] [Tx] Send to '"));
    EXPECT_EQ(server_test::CountMessages("[E] [Tx] send asyncFailed"), 1);
}

TEST_F(TransmitTest, ControllerClosingItsConnectionIsAnInformationLine)
{
    const int peer = loopback.Connect(helper);
    ASSERT_GE(peer, 0);
    CTxClientSocket& client = *helper.clients[0];
    ::close(peer);
    // The descriptor is closed already and must not stay in the list of open peers.
    loopback.peers.clear();
    // The first sends may still be taken by the kernel; the peer's reset ends them.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The loop has to stop as soon as the state is 14: one more pass would remove the client and
    // leave the reference used below without its object. An idle client with nothing queued gets a
    // new alive message, because the lost peer is noticed only by sending.
    while (client.state != 14 && std::chrono::steady_clock::now() < end) {
        if (client.state == 0 && client.Commands().empty())
            client.Push(6, false);
        helper.ServiceClients();
    }
    ASSERT_EQ(client.state, 14);
    EXPECT_TRUE(server_test::HasMessageStartingWith("[I] [Tx] Send to '"));
    for (const auto& text : server_test::MessageTexts())
        EXPECT_FALSE(text.starts_with("[E]")) << text;
    const std::string name = helper.GetClientDisplayName(client, true).GetString();
    const int error = client.socket->GetLastError();
    // Which of the two errors comes depends on the moment of the send relative to the peer's
    // reset. Both mean that the peer has gone, so the expected line is built from the one that
    // occurred.
    EXPECT_TRUE(error == EPIPE || error == ECONNRESET) << error;
    EXPECT_EQ(server_test::CountMessages("[I] [Tx] Send to '" + name + "': closed by the peer (error " +
                                         std::to_string(error) + " = '" +
                                         GetErrorText(static_cast<DWORD>(error), true).GetString() + "')"),
              1);
}

TEST_F(TransmitTest, LogInsertsTheSideTag)
{
    helper.Log("[I] Issue Listen on port 2010");
    // The tag goes in after the first four characters, the length of "[I] ". This text has only
    // two, so the tag lands at its end and the result is "ab[Tx] ".
    helper.Log("ab");
    EXPECT_EQ(server_test::CountMessages("[I] [Tx] Issue Listen on port 2010"), 1);
    EXPECT_EQ(server_test::CountMessages("ab[Tx] "), 1);
}

} // namespace
