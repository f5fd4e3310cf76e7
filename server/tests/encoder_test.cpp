/*
 * Checks how block groups held in a CServerState become payloads and how those reach clients. The
 * helpers fill a group by hand, an Encoder packs it, and the payload is read back as block ids and
 * data lengths; types 3, 4 and 5 stand for the raw, result and general groups. EncodeCommand packs
 * on the calling thread, so its effect can be checked at once, while QueueCommand leaves the work
 * to the thread that Start begins. Later tests put a TransmitHelper and loopback sockets behind
 * the encoder. Whether a block goes out again depends on its time stamp, so tests move that
 * forward to mark a change.
 */
#include "server/encoder.h"
#include "server/server_state.h"
#include "server/tests/server_test_support.h"
#include "server/tests/transmit_test_support.h"
#include "server/transmit_helper.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

namespace {

// What a payload says about each block: id -> data length.
std::vector<std::pair<int, int>> BlocksOf(const std::vector<std::uint8_t>& payload, bool* malformed = nullptr)
{
    // A vector of pairs keeps payload order and repeated ids, which matters for a buffer that
    // holds block 34 twice. A block sent as a bare descriptor shows up here with length 0.
    std::vector<std::pair<int, int>> blocks;
    const BlockListWalk walk = WalkBlockList(
        payload.data(), payload.size(),
        [&](const BlockListEntry& entry) {
            blocks.push_back({entry.descriptor.blockId, entry.descriptor.dataLength});
            return true;
        },
        false);
    // The walk's verdict is handed out only on request; callers that pass nothing get the blocks
    // found, with no sign that the list was broken.
    if (malformed != nullptr)
        *malformed = walk.malformed;
    return blocks;
}

// Drops bare descriptors, so the set tells which blocks were really sent. Repeated ids fall
// together, so tests that count blocks use BlocksOf instead.
std::set<int> IdsWithData(const std::vector<std::uint8_t>& payload)
{
    std::set<int> ids;
    for (const auto& [id, length] : BlocksOf(payload))
        if (length > 0)
            ids.insert(id);
    return ids;
}

// Times differ only in their seconds, so At(2) is newer than At(1) and a block moved from one to
// the other counts as changed.
CVYKTime At(int second)
{
    return CVYKTime(2026, 12, 14, 10, 0, second);
}

// The block holds one record filling the whole data, so recordSize, blockSize, dataLength and the
// vector's size agree. A test that resizes the data has to change these fields along with it. The
// bytes are filled with the id.
std::unique_ptr<sBlockWrapper> MakeBlock(int number, int id, const CVYKTime& time, int size = 8)
{
    auto block = std::make_unique<sBlockWrapper>();
    block->blockNumber = number;
    block->blockId = id;
    block->recordSize = size;
    block->blockSize = size;
    block->recordsFilled = 1;
    block->dataLength = size;
    block->timeStamp = time;
    block->bufferBlockCount = 1;
    block->data.assign(static_cast<std::size_t>(size), static_cast<std::uint8_t>(id));
    return block;
}

// The group owns the new wrapper through a pointer, so the returned reference stays good when
// further wrappers are added. It dies when the group's list is cleared.
sBufferWrapper& AddWrapper(sUpdateGroup& group, const char* name, const std::vector<int>& ids, const CVYKTime& time)
{
    auto wrapper = std::make_unique<sBufferWrapper>();
    wrapper->name = name;
    int number = 1;
    for (int id : ids)
        wrapper->blocks.push_back(MakeBlock(number++, id, time));
    // MakeBlock assumes a buffer of one block; here the count becomes the number of ids, the same
    // in every block of the wrapper.
    for (auto& block : wrapper->blocks)
        block->bufferBlockCount = static_cast<int>(ids.size());
    group.wrappers.push_back(std::move(wrapper));
    return *group.wrappers.back();
}

// Reads the stored payload without a particular client in mind. It also checks that the size
// announced beforehand equals the bytes written, and an absent payload passes as 0 bytes because
// the return value is not looked at.
std::vector<std::uint8_t> Shared(Encoder& encoder, std::int32_t type)
{
    std::vector<std::uint8_t> bytes;
    encoder.WritePayload(type, bytes);
    EXPECT_EQ(static_cast<std::int32_t>(bytes.size()), encoder.GetPayloadSize(type));
    return bytes;
}

// Stands in for the transmit side and notes the broadcast commands in order, ignoring the flag.
// The list has no lock, so it may be read only while no encoder thread can broadcast.
class RecordingClient : public IEncoderClient
{
public:
    void BroadcastCommand(std::int32_t command, bool) override { commands.push_back(command); }
    std::vector<std::int32_t> commands;
};

// The time stamps stay the same between the two packings. Blocks 34, 37, 66, 69, 95 and 114 come
// again regardless, while 10 and 12 need a newer time.
TEST(Encoder, UnchangedRawGroupSendsOnlyTheAlwaysSentBlocksAgain)
{
    CServerState state;
    AddWrapper(state.rawGroup, "RAW1", {34, 37, 66, 69, 95, 114, 10, 12}, At(1));
    Encoder encoder(&state);
    encoder.EncodeCommand(3);
    EXPECT_EQ(IdsWithData(Shared(encoder, 3)), (std::set<int>{34, 37, 66, 69, 95, 114, 10, 12}));
    encoder.EncodeCommand(3);
    const auto second = Shared(encoder, 3);
    EXPECT_EQ(IdsWithData(second), (std::set<int>{34, 37, 66, 69, 95, 114}));
    // A block held back still keeps its descriptor, so the count stays 8. The six sent blocks take
    // 68 + 8 = 76 bytes each, which puts the descriptor of block 10 at byte 456.
    EXPECT_EQ(BlocksOf(second).size(), 8u);
    // The unsent descriptors carry no records and no time.
    const BlockDescriptor unsent = ReadBlockDescriptor(second.data() + 6 * (68 + 8));
    EXPECT_EQ(unsent.blockId, 10);
    EXPECT_EQ(unsent.recordsFilled, 0);
    EXPECT_EQ(unsent.blockTime.wYear, 0);
    // The record size survives in an unsent descriptor, although the record count and time are
    // cleared.
    EXPECT_EQ(unsent.recordSize, 8);
}

// Three behaviours in one group: 11 is sent every time, 40 only when newer, and 49, 86 and 22 not
// even in the first packing.
TEST(Encoder, ResultGroupRules)
{
    CServerState state;
    AddWrapper(state.resultGroup, "RES", {11, 49, 86, 22, 40}, At(1));
    Encoder encoder(&state);
    encoder.EncodeCommand(4);
    EXPECT_EQ(IdsWithData(Shared(encoder, 4)), (std::set<int>{11, 40}));
    encoder.EncodeCommand(4);
    EXPECT_EQ(IdsWithData(Shared(encoder, 4)), (std::set<int>{11}));
    // Block 11 is not special outside the Result group.
    AddWrapper(state.rawGroup, "RAW", {11}, At(1));
    // The first packing sends block 11 as new; only the second shows that nothing makes it repeat
    // in the raw group.
    encoder.EncodeCommand(3);
    encoder.EncodeCommand(3);
    EXPECT_TRUE(IdsWithData(Shared(encoder, 3)).empty());
}

TEST(Encoder, BufferNameIsCutTo13Characters)
{
    CServerState state;
    AddWrapper(state.rawGroup, "ABCDEFGHIJKLMNOPQRST", {10}, At(1));
    Encoder encoder(&state);
    encoder.EncodeCommand(3);
    const auto payload = Shared(encoder, 3);
    // The name field needs 13 characters and a closing zero, 14 bytes in all; the check comes
    // first because the lines below read up to index 13.
    ASSERT_GE(payload.size(), 14u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(payload.data())), "ABCDEFGHIJKLM");
    EXPECT_EQ(payload[13], 0);
}

// With the switch off the buffer vanishes from the payload, descriptors included: 1 block is left,
// against 2 + 1 = 3 with it on. Descriptors are counted because the second packing no longer sends
// the unchanged block of OTHER with data.
TEST(Encoder, MultibeamBuffersFollowTheirSwitch)
{
    CServerState state;
    AddWrapper(state.rawGroup, "MBE", {56, 10}, At(1)).multibeam = true;
    AddWrapper(state.rawGroup, "OTHER", {10}, At(1));
    Encoder encoder(&state);
    state.broadcastMbeData = 0;
    encoder.EncodeCommand(3);
    EXPECT_EQ(BlocksOf(Shared(encoder, 3)).size(), 1u);
    state.broadcastMbeData = 1;
    encoder.EncodeCommand(3);
    EXPECT_EQ(BlocksOf(Shared(encoder, 3)).size(), 3u);
}

TEST(Encoder, ComputationFilterOfThePositionTwoBuffer)
{
    for (int computation : {2, -1}) {
        CServerState state;
        auto& wrapper = AddWrapper(state.resultGroup, "POS2", {32, 27}, At(1));
        wrapper.buffer = std::make_unique<CNamedIpcBuffer>("VYK_TEST_POS2", 0);
        // The state refers to the wrapper's own buffer object, which marks this wrapper as the
        // position-two buffer. The pointer is not owning, so the wrapper must stay in the group
        // while it is set.
        state.position2Buffer = wrapper.buffer.get();
        auto& block32 = *wrapper.blocks[0];
        block32.data.assign(40, 0);
        block32.dataLength = block32.recordSize = block32.blockSize = 40;
        // Block 32 carries its computation number, here 3, at byte 32, hence the 40 bytes of data.
        // Current computation 2 does not match and holds back both block 32 and its companion 27;
        // -1 accepts any number.
        wire::PutInt32Le(block32.data.data() + 32, 3);
        state.currentComputation = computation;
        Encoder encoder(&state);
        encoder.EncodeCommand(4);
        const auto ids = IdsWithData(Shared(encoder, 4));
        EXPECT_EQ(ids.count(27), computation == -1 ? 1u : 0u) << computation;
        EXPECT_EQ(ids.count(32), computation == -1 ? 1u : 0u) << computation;
    }
}

TEST(Encoder, SonarBlocksByCategory)
{
    struct Case
    {
        std::uint32_t code;
        int recordSize;
        bool sent;
    } cases[] = {{10213, 104, true}, {10000, 104, false}, {2036, 104, false}, {10213, 103, false}};
    // Code and record size both decide: 10213 passes with 104 bytes but not with 103, and 104
    // bytes do not help the other two codes. A fresh state for each case keeps an earlier send
    // from hiding the result.
    for (const auto& c : cases) {
        CServerState state;
        auto& wrapper = AddWrapper(state.rawGroup, "SONAR", {73}, At(1));
        auto& block = *wrapper.blocks[0];
        block.recordSize = c.recordSize;
        block.data.assign(static_cast<std::size_t>(c.recordSize), 0);
        block.dataLength = block.blockSize = c.recordSize;
        wire::PutInt32Le(block.data.data() + 32, static_cast<std::int32_t>(c.code));
        Encoder encoder(&state);
        encoder.EncodeCommand(3);
        EXPECT_EQ(IdsWithData(Shared(encoder, 3)).count(73), c.sent ? 1u : 0u) << c.code << " " << c.recordSize;
        // Sent only when newer.
        encoder.EncodeCommand(3);
        EXPECT_TRUE(IdsWithData(Shared(encoder, 3)).empty());
    }
}

TEST(Encoder, EmptyGroupClearsItsPayloadAndQueuesNothing)
{
    CServerState state;
    AddWrapper(state.generalGroup, "GEN", {10}, At(1));
    RecordingClient client;
    Encoder encoder(&state);
    encoder.Start(&client);
    encoder.RequestStop(); // the thread ends; encoding goes on on this thread
    encoder.EncodeCommand(5);
    EXPECT_GT(encoder.GetPayloadSize(5), 0);
    state.generalGroup.wrappers.clear();
    // Packing the emptied group must replace the stored payload, or clients would go on receiving
    // blocks that no longer exist. It broadcasts nothing, so the client has seen command 5 just
    // once, from the first packing.
    encoder.EncodeCommand(5);
    EXPECT_EQ(encoder.GetPayloadSize(5), 0);
    std::vector<std::uint8_t> bytes;
    EXPECT_FALSE(encoder.WritePayload(5, bytes));
    EXPECT_EQ(client.commands, std::vector<std::int32_t>{5});
    EXPECT_EQ(encoder.GetPayloadSize(3), 0); // never stored
}

TEST(Encoder, StopRequestGoesInFrontAndDropsTheWaiting)
{
    // Without Start no thread takes requests, so the queue can be inspected as it stands. Equal
    // requests are not merged: 3, 4, 3 stays three entries until the stop request, 30, replaces
    // them.
    Encoder encoder;
    encoder.QueueCommand(3);
    encoder.QueueCommand(4);
    encoder.QueueCommand(3);
    EXPECT_EQ(encoder.PendingRequests(), (std::vector<std::int32_t>{3, 4, 3}));
    encoder.RequestStop();
    EXPECT_EQ(encoder.PendingRequests(), std::vector<std::int32_t>{30});
}

TEST(Encoder, ShowTimingsLogsTheEncodingTime)
{
    ClearServerMessages();
    // The switches are shared by the whole process, so they are put back before the check.
    // Messages were cleared first, so an older timing line cannot satisfy it. Even an empty group
    // is timed.
    ServerMessageSwitches switches = GetServerMessageSwitches();
    const auto before = switches;
    switches.showTimings = true;
    SetServerMessageSwitches(switches);
    CServerState state;
    Encoder encoder(&state);
    encoder.EncodeCommand(3);
    SetServerMessageSwitches(before);
    EXPECT_TRUE(server_test::HasMessageStartingWith("[D] Encoding Raw Data took "));
}

TEST(Encoder, GeneralPathBlockRewrittenWithinItsData)
{
    CServerState state;
    state.uncPaths = 1;
    state.SetHostName("survey1");
    // The share maps the local folder to a network name: D:\Data\A\L1.db becomes
    // \\survey1\Proj\A\L1.db.
    state.SetShare("Proj", "D:\\Data");
    auto& wrapper = AddWrapper(state.generalGroup, "GEN", {34, 34}, At(1));
    for (auto& block : wrapper.blocks) {
        block->data.assign(64, 0);
        block->dataLength = block->recordSize = block->blockSize = 64;
        std::strcpy(reinterpret_cast<char*>(block->data.data()), "D:\\Data\\A\\L1.db");
    }
    // The rewritten path has 22 characters and needs 23 bytes with its closing zero, too many for
    // 20, so this block must keep its local path. That one needs 16 bytes and fits.
    wrapper.blocks[1]->data.resize(20);
    wrapper.blocks[1]->dataLength = wrapper.blocks[1]->recordSize = 20;
    Encoder encoder(&state);
    encoder.EncodeCommand(5);
    const auto payload = Shared(encoder, 5);
    EXPECT_STREQ(reinterpret_cast<const char*>(payload.data() + 68), "\\\\survey1\\Proj\\A\\L1.db");
    // The second text lies after the first descriptor (68), the first data (64) and the second
    // descriptor (68), at byte 200. A rewrite that changed the first block's length would shift
    // it.
    EXPECT_STREQ(reinterpret_cast<const char*>(payload.data() + 68 + 64 + 68), "D:\\Data\\A\\L1.db");
    // The intake's copy, which later payloads share while it is unchanged,
    // keeps the local path.
    const BlockBytes& copy = wrapper.blocks[0]->data;
    EXPECT_STREQ(reinterpret_cast<const char*>(copy.data()), "D:\\Data\\A\\L1.db");
    bool malformed = true;
    EXPECT_EQ(BlocksOf(payload, &malformed).size(), 2u);
    EXPECT_FALSE(malformed);
}

// A client that missed a payload still gets the blocks changed in it.
TEST(Encoder, EveryClientGetsWhatChangedSinceItsLastPayload)
{
    CServerState state;
    auto& wrapper = AddWrapper(state.rawGroup, "RAW", {10, 12, 14}, At(1));
    Encoder encoder(&state);
    TransmitHelper helper(&state);
    helper.encoder = &encoder;
    CTxClientSocket eager;
    CTxClientSocket late;
    // Builds the message this client would be sent now and returns the ids that came with data.
    // Taking also moves the client forward, so its next payload holds only what changed since. The
    // header's length leaves out the header itself.
    auto take = [&](CTxClientSocket& client) {
        client.ClearBatch();
        helper.EncodeFromEncoder(client, 3);
        const std::vector<std::uint8_t> message = client.MessageBytes();
        const MessageHeader header = ReadMessageHeader(message.data());
        EXPECT_EQ(static_cast<std::size_t>(header.length) + kMessageHeaderSize, message.size());
        return IdsWithData({message.begin() + kMessageHeaderSize, message.end()});
    };

    encoder.EncodeCommand(3);
    EXPECT_EQ(take(eager), (std::set<int>{10, 12, 14}));
    EXPECT_EQ(take(late), (std::set<int>{10, 12, 14}));

    wrapper.blocks[0]->timeStamp = At(2); // X
    encoder.EncodeCommand(3);
    EXPECT_EQ(take(eager), (std::set<int>{10}));
    // late's send was still pending: it takes nothing of this payload.

    wrapper.blocks[1]->timeStamp = At(3); // Y
    // The stored payload now has to serve two pasts: eager last took at second 2 and lacks only
    // block 12, while late last took at second 1 and lacks 10 (second 2) and 12 (second 3).
    encoder.EncodeCommand(3);
    EXPECT_EQ(take(eager), (std::set<int>{12}));
    EXPECT_EQ(take(late), (std::set<int>{10, 12}));
    // A client connected only now gets everything.
    CTxClientSocket fresh;
    EXPECT_EQ(take(fresh), (std::set<int>{10, 12, 14}));
    // The shared delta is what an eager client gets.
    EXPECT_EQ(IdsWithData(Shared(encoder, 3)), (std::set<int>{12}));
}

// A data message goes out as pieces of the payload (the header, blocks with
// their data, descriptors of blocks the client has had) through a socket that
// takes it in parts, while the encoder packs again: the peer reads exactly
// the bytes the payload gives that client, even when the payload it came
// from has been replaced twice meanwhile.
TEST(Encoder, DataMessageSentInPiecesArrivesAsThePayloadGivesIt)
{
    CServerState state;
    auto& wrapper = AddWrapper(state.rawGroup, "RAW", {10, 12, 14, 16}, At(1));
    // Two blocks of 256 KB make a message far larger than the send buffer set below, so it cannot
    // leave in one pass. Byte values depend on position and block id, so a piece taken from the
    // wrong block would show.
    for (auto& block : wrapper.blocks) {
        block->data.resize(256 * 1024);
        for (std::size_t i = 0; i < block->data.size(); ++i)
            block->data[i] = static_cast<std::uint8_t>(i * 31 + static_cast<std::size_t>(block->blockId));
        block->recordSize = block->blockSize = block->dataLength = static_cast<int>(block->data.size());
    }
    TransmitHelper helper(&state);
    Encoder encoder(&state);
    helper.encoder = &encoder;
    server_test::Loopback loopback;
    const int peer = loopback.Connect(helper);
    ASSERT_GE(peer, 0);
    CTxClientSocket& client = *helper.clients[0];
    sCommandRecord dropped;
    // Connecting queues some initial commands. They are thrown away unsent so that the data
    // message is the only traffic and bytesSent can be compared exactly.
    while (client.Pop(dropped)) {
    }
    const int small = 16 * 1024;
    ::setsockopt(client.socket->GetSocket(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);

    // The client has had every block once; then two of them change.
    client.rawTime = At(1);
    wrapper.blocks[1]->timeStamp = At(2);
    wrapper.blocks[3]->timeStamp = At(2);
    encoder.EncodeCommand(3);
    std::vector<std::uint8_t> expected;
    // The expected bytes are taken before sending starts, because the loop below replaces the
    // encoder's payload. The given time is the client's own, so blocks 10 and 14 appear as
    // descriptors only.
    encoder.GetPayloadSnapshot(3)->AppendFor(At(1), expected);
    ASSERT_EQ(IdsWithData(expected), (std::set<int>{12, 16}));

    MessageHeader header;
    std::vector<std::uint8_t> payload;
    bool read = false;
    // The peer has to read while this thread sends; otherwise the socket buffers would fill and
    // the send would never finish.
    std::thread reader([&] { read = server_test::ReadMessage(peer, header, payload); });
    helper.QueueCommand(client, 3, false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool repacked = false;
    do {
        helper.ServiceClients();
        if (client.state == 6 && !repacked) {
            // In the middle of the send: the payload is replaced twice.
            wrapper.blocks[0]->timeStamp = At(3);
            // Block 10 is now newer, so a message that followed the current payload would suddenly
            // carry its data. No encoder thread runs in this test, so the block can be changed
            // without the group's mutex.
            encoder.EncodeCommand(3);
            encoder.EncodeCommand(3);
            repacked = true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    } while ((client.state != 0 || client.Count()) && std::chrono::steady_clock::now() < deadline);
    reader.join();
    // Had the message left in a single pass, no payload would have been replaced in the middle and
    // the comparison below would prove nothing.
    EXPECT_TRUE(repacked);
    ASSERT_TRUE(read);
    EXPECT_EQ(header.type, 3);
    EXPECT_TRUE(payload == expected);
    EXPECT_EQ(client.bytesSent, expected.size() + kMessageHeaderSize);
    // During the send the client keeps the payloads its pieces point into; once the message is out
    // it must let them go, or replaced payloads would pile up.
    EXPECT_TRUE(client.payloads.empty());
}

// Everything a client has queued leaves in one write, in the order queued:
// messages of their own bytes and data messages made of pieces of the
// encoder's payloads alike (one of them with no payload: its header only),
// each whole.
TEST(Encoder, QueuedMessagesLeaveInOneWriteWholeAndInOrder)
{
    CServerState state;
    AddWrapper(state.rawGroup, "RAW", {10, 12}, At(1));
    AddWrapper(state.generalGroup, "GEN", {14}, At(1));
    TransmitHelper helper(&state);
    Encoder encoder(&state);
    helper.encoder = &encoder;
    encoder.EncodeCommand(cmdRawData);
    encoder.EncodeCommand(cmdGeneralData);
    std::map<std::int32_t, std::vector<std::uint8_t>> expected;
    // A default time stands for a client that has had nothing, so the expected payloads hold every
    // block with its data.
    encoder.GetPayloadSnapshot(cmdRawData)->AppendFor(CVYKTime(), expected[cmdRawData]);
    encoder.GetPayloadSnapshot(cmdGeneralData)->AppendFor(CVYKTime(), expected[cmdGeneralData]);
    ASSERT_EQ(IdsWithData(expected[cmdRawData]), (std::set<int>{10, 12}));
    expected[cmdResultData] = {}; // never packed

    server_test::Loopback loopback;
    const int peer = loopback.Connect(helper);
    ASSERT_GE(peer, 0);
    CTxClientSocket& client = *helper.clients[0];
    for (std::int32_t command : {cmdRawData, cmdStartRecording, cmdResultData, cmdGeneralData})
        helper.QueueCommand(client, command, false);
    // The list is copied before the pass below empties the queue; it gives the order in which the
    // peer must see the messages. Nine initial commands and the four queued here make 13.
    const std::vector<std::int32_t> queued = client.Commands();
    ASSERT_EQ(queued.size(), 13u); // the nine initial commands first

    helper.ServiceClients();
    EXPECT_FALSE(client.Count());
    EXPECT_EQ(client.state, 0);
    EXPECT_EQ(client.socket->GetBytesSent(), client.bytesSent); // the last write carried them all

    std::vector<std::int32_t> types;
    for (std::size_t i = 0; i < queued.size(); ++i) {
        MessageHeader header;
        std::vector<std::uint8_t> payload;
        ASSERT_TRUE(server_test::ReadMessage(peer, header, payload)) << i;
        types.push_back(header.type);
        // Messages without an entry are checked by type and order only. Using find keeps the
        // lookup from adding empty entries to the map.
        const auto data = expected.find(header.type);
        if (data != expected.end()) {
            EXPECT_TRUE(payload == data->second) << header.type;
        }
    }
    EXPECT_EQ(types, queued);
}

// A pass waits for the packings it handed the encoder: the wait ends once
// they are encoded and broadcast, and at once without a thread or after a
// stop, which no packing follows.
TEST(Encoder, WaitDoneEndsOnceThePackingIsBroadcast)
{
    CServerState state;
    AddWrapper(state.rawGroup, "RAW", {10}, At(1));
    TransmitHelper helper(&state);
    Encoder encoder(&state);
    helper.encoder = &encoder;
    {
        std::lock_guard lock(helper.clientListMutex);
        // A client without a socket is enough here, since a broadcast only puts the command in its
        // queue. The list is changed under its mutex, as other threads may walk it.
        helper.clients.push_back(std::make_unique<CTxClientSocket>());
    }
    const std::uint64_t first = encoder.QueueCommand(cmdRawData);
    EXPECT_FALSE(encoder.WaitDone(first, std::chrono::seconds(20))); // no thread yet
    encoder.Start(&helper);
    // QueueCommand returns a number that grows with each request, and WaitDone takes it to know
    // which packing to wait for. The request queued before Start is still carried out.
    const std::uint64_t second = encoder.QueueCommand(cmdRawData);
    EXPECT_GT(second, first);
    ASSERT_TRUE(encoder.WaitDone(second, std::chrono::seconds(20)));
    EXPECT_EQ(helper.clients[0]->Commands(), std::vector<std::int32_t>{cmdRawData});
    // Requests are finished in order, so with the second one done the first is done too, and a
    // wait of zero seconds must succeed.
    EXPECT_TRUE(encoder.WaitDone(first, std::chrono::seconds(0)));

    encoder.RequestStop();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(encoder.WaitDone(encoder.QueueCommand(cmdRawData), std::chrono::seconds(20)));
    // The wait was allowed 20 seconds; returning within 10 shows that it gave up because of the
    // stop and did not run into its time limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// The encoder stores payloads of changing size as fast as it can while two
// clients take them: every message read is whole and framed.
TEST(Encoder, MessagesStayFramedWhilePayloadsChange)
{
    CServerState state;
    AddWrapper(state.rawGroup, "RAW", {10, 34}, At(1));
    // The helper outlives the encoder, whose thread broadcasts to it.
    TransmitHelper helper(&state);
    Encoder encoder(&state);
    helper.encoder = &encoder;
    server_test::Loopback loopback;
    // Both clients are connected before the encoder's thread starts, so neither misses the first
    // broadcasts.
    const int peers[2] = {loopback.Connect(helper), loopback.Connect(helper)};
    ASSERT_GE(peers[0], 0);
    ASSERT_GE(peers[1], 0);
    encoder.Start(&helper);

    std::atomic<bool> stop{false};
    std::thread producer([&] {
        for (int round = 0; !stop; ++round) {
            {
                // Data, lengths and time change together under the group's mutex, so a packing
                // cannot meet new lengths with old data.
                std::lock_guard guard(state.rawGroup.mutex);
                for (auto& block : state.rawGroup.wrappers[0]->blocks) {
                    // Sizes run from 1 to 5000 and are never 0. Round 0 gives block 10 a size of
                    // 11; round 135 gives 4995 + 10 = 5005, which wraps to 5 and makes 6.
                    const int size = 1 + (round * 37 + block->blockId) % 5000;
                    block->data.assign(static_cast<std::size_t>(size), static_cast<std::uint8_t>(round));
                    block->dataLength = block->recordSize = block->blockSize = size;
                    // A millisecond is added each round, so block 10 keeps counting as newer;
                    // block 34 would be sent even without it.
                    block->timeStamp = CVYKTime(2026, 12, 14, 10, 0, 1 + round * 0.001);
                }
            }
            encoder.QueueCommand(3);
            std::this_thread::yield();
        }
    });
    std::thread worker([&] {
        while (!stop) {
            helper.ServiceClients();
            std::this_thread::yield();
        }
    });
    // Each reader writes only its own element, and the results are read after the joins, so plain
    // arrays need no lock.
    int rawMessages[2] = {0, 0};
    bool framed[2] = {true, true};
    std::thread readers[2];
    for (int i = 0; i < 2; ++i) {
        // The index is captured by value because the loop changes it while the thread is already
        // running.
        readers[i] = std::thread([&, i] {
            while (rawMessages[i] < 200) {
                MessageHeader header;
                std::vector<std::uint8_t> payload;
                // If the stream slipped out of step, payload bytes would be read as a header, most
                // likely giving a type outside 1 to 29. Other valid messages are passed over and
                // do not count towards the 200.
                if (!server_test::ReadMessage(peers[i], header, payload) || header.type < 1 || header.type > 29) {
                    framed[i] = false;
                    return;
                }
                if (header.type == 3) {
                    bool malformed = true;
                    BlocksOf(payload, &malformed);
                    if (malformed) {
                        framed[i] = false;
                        return;
                    }
                    ++rawMessages[i];
                }
            }
        });
    }
    // The readers are joined before the stop flag is set: they reach 200 raw messages only while
    // the producer and the worker keep running, and would wait in vain otherwise.
    readers[0].join();
    readers[1].join();
    stop = true;
    producer.join();
    worker.join();
    EXPECT_TRUE(framed[0]);
    EXPECT_TRUE(framed[1]);
    EXPECT_EQ(rawMessages[0], 200);
    EXPECT_EQ(rawMessages[1], 200);
}

} // namespace
