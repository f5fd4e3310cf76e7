/*
 * Checks the byte layout of link messages and how a byte stream is cut back into them. The message
 * and descriptor tests compare written bytes with values spelled out by hand, so a writer and a
 * reader that share the same wrong layout would still fail. The block list tests build payloads of
 * descriptors followed by data, and a visitor records what the walk hands out, to be compared with
 * the summary it returns. The reassembler tests append slices of a stream, as socket reads would
 * deliver them, and call Next, which fills one header and one payload per message.
 */
#include "link/message_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace message_header_test {

using Bytes = std::vector<std::uint8_t>;

Bytes Zeros(std::size_t count)
{
    // Parentheses choose the constructor taking a size and a value; braces would be read as a list
    // of two elements.
    return Bytes(count, 0);
}

// The first argument is taken by value, so the caller's bytes stay as they were and calls can be
// nested to join three pieces.
Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Describes one block holding a single record of dataLength bytes. A length of zero or less gives
// recordsFilled 0 but is otherwise passed on unchanged, so the malformed-list test can announce a
// negative length. The block time and the flags are not set here.
BlockDescriptor MakeDescriptor(const char* name, int id, int dataLength)
{
    BlockDescriptor d;
    SetBufferName(d, name);
    d.blockNumber = 1;
    d.blockId = id;
    d.recordSize = dataLength;
    d.blockSize = dataLength;
    d.recordsFilled = dataLength > 0 ? 1 : 0;
    d.dataLength = dataLength;
    d.blockCount = 1;
    return d;
}

TEST(CommandName, NamesTheTypesAndUnknownOutsideTheTable)
{
    // Includes the edges around the names: 0 and -1 below them, 24 in the gap between 23 and 25,
    // and 30 just above 29.
    const struct {
        int type;
        const char* name;
    } cases[] = {
        {0, "Unknown Data"},       {1, "Display Settings"},   {6, "Alive"},
        {18, "Remote Man Over Board"}, {22, "Remote MainLine"}, {23, "Version Info"},
        {24, "Unknown Data"},      {25, "Monitor Settings"},  {27, "Swalemoor Results"},
        {29, "Event Settings"},    {30, "Unknown Data"},      {-1, "Unknown Data"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(command_name(c.type), c.name) << c.type;
}

TEST(MessageHeaderBytes, RequestsAreBareLittleEndianHeaders)
{
    Bytes displaySettings = Zeros(16);
    displaySettings[0] = 0x01;
    EXPECT_EQ(MakeMessage(cmdDisplaySettings, 0, 0), displaySettings);
    Bytes alive = Zeros(16);
    alive[0] = 0x06;
    EXPECT_EQ(MakeMessage(cmdAlive, 0, 0), alive);

    // The four bytes of 0x01020304 all differ, so a swapped order cannot pass: little-endian puts
    // them out as 4, 3, 2, 1. The length field is 2, counting the payload without the 16 header
    // bytes.
    const Bytes message = MakeMessage(cmdRawData, 2, 0x01020304, "ab", 2);
    const Bytes expected = {3, 0, 0, 0, 2, 0, 0, 0, 4, 3, 2, 1, 2, 0, 0, 0, 'a', 'b'};
    EXPECT_EQ(message, expected);
    const MessageHeader header = ReadMessageHeader(message.data());
    EXPECT_EQ(header.type, 3);
    EXPECT_EQ(header.state, 2);
    EXPECT_EQ(header.settingsId, 0x01020304);
    EXPECT_EQ(header.length, 2);
}

// The length must be the 9 characters alone, so the message has 16 + 9 = 25 bytes. A counted NUL
// would give 10 and 26.
TEST(MessageHeaderBytes, VersionInfoCarriesNoTerminator)
{
    const std::string text = "host,1.23";
    ASSERT_EQ(text.size(), 9u);
    const Bytes message = MakeMessage(cmdVersionInfo, 0, 0, text.data(), text.size());
    ASSERT_EQ(message.size(), 25u);
    EXPECT_EQ(ReadMessageHeader(message.data()).length, 9);
    EXPECT_EQ(std::string(message.begin() + 16, message.end()), text);
}

TEST(BlockDescriptorBytes, FieldsLieAtTheirOffsets)
{
    BlockDescriptor d = MakeDescriptor("RAW_BUF", 34, 8);
    d.blockTime = SYSTEMTIME{2024, 5, 3, 16, 10, 20, 30, 456};
    d.blockNumber = 7;
    d.newestRecord = -2;
    d.blockCount = 9;
    d.flags = kBlockFlagRing;
    Bytes bytes;
    AppendBlockDescriptor(bytes, d);
    ASSERT_EQ(bytes.size(), kBlockDescriptorSize);
    // This string constructor stops at the first NUL, so the check also needs the name to be
    // terminated inside its field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "RAW_BUF");
    // 2024 is 0x07E8, so the low byte 0xE8 comes first at offset 14 and 0x07 follows at 15.
    EXPECT_EQ(bytes[14], 2024 & 0xFF);
    EXPECT_EQ(bytes[15], 2024 >> 8);
    EXPECT_EQ(bytes[28], 456 & 0xFF); // milliseconds, the last of the eight fields
    // The eight 16-bit time fields fill offsets 14 to 29 and the next integer starts at 32. The
    // two bytes between are padding and must go out as zero.
    EXPECT_EQ(bytes[30], 0);
    EXPECT_EQ(bytes[31], 0);
    EXPECT_EQ(wire::GetInt32Le(&bytes[32]), 7);
    EXPECT_EQ(wire::GetInt32Le(&bytes[36]), 34);
    EXPECT_EQ(wire::GetInt32Le(&bytes[52]), 8);
    EXPECT_EQ(wire::GetInt32Le(&bytes[56]), -2);
    EXPECT_EQ(wire::GetInt32Le(&bytes[60]), 9);
    EXPECT_EQ(wire::GetInt32Le(&bytes[64]), 1);

    const BlockDescriptor back = ReadBlockDescriptor(bytes.data());
    // Writing the read-back descriptor again and comparing the bytes covers the whole layout at
    // once: a field the reader drops or misplaces changes the second copy.
    Bytes again;
    AppendBlockDescriptor(again, back);
    EXPECT_EQ(again, bytes);
    const SYSTEMTIME time = back.blockTime;
    EXPECT_EQ(time.wSecond, 30);
    EXPECT_EQ(time.wMilliseconds, 456);
}

TEST(BlockDescriptorBytes, BufferNameKeepsThirteenCharactersAndANul)
{
    BlockDescriptor d;
    SetBufferName(d, "ABCDEFGHIJKLMNOPQRST"); // 20 characters
    // Passing the length 14 makes the comparison include the NUL at index 13, where a plain C
    // string conversion would stop.
    EXPECT_EQ(std::string(d.bufferName, 14), std::string("ABCDEFGHIJKLM") + '\0');
    SetBufferName(d, "XY");
    // The shorter name must also wipe the rest of the longer one: 2 characters and 12 NULs fill
    // the 14 bytes.
    EXPECT_EQ(std::string(d.bufferName, 14), std::string("XY") + std::string(12, '\0'));

    // The controller reads the name inside the first 32 bytes.
    Bytes bytes(kBlockDescriptorSize, 'Z');
    // With no NUL in the whole descriptor the result is cut at 32 characters. That is beyond the
    // 14-byte name field, so the reader takes in the bytes behind it as well.
    EXPECT_EQ(ReadDescriptorBufferName(bytes.data()), std::string(32, 'Z'));
}

// Builds block payloads and records what the walk passes to its visitor. Each call of Walk clears
// seen first, so its contents belong to the latest walk only.
class BlockListWalkTest : public ::testing::Test
{
protected:
    // Walks payload and records (block id, data bytes present, truncated).
    BlockListWalk Walk(const Bytes& payload, bool stopAtListEnd = true)
    {
        seen.clear();
        return WalkBlockList(
            payload.data(), payload.size(),
            [this](const BlockListEntry& entry) {
                // Copies dataSize bytes, the count really present, which is smaller than the
                // announced dataLength when the block is truncated.
                seen.push_back({entry.descriptor.blockId, entry.dataSize, entry.truncated,
                                std::string(reinterpret_cast<const char*>(entry.data), entry.dataSize)});
                // Returning true lets the walk go on to the next block.
                return true;
            },
            stopAtListEnd);
    }

    // Appends data behind its descriptor. The default -100 means "announce the real size"; another
    // value, even a negative one such as -5, goes into the descriptor as it is, which is how
    // lengths that contradict the data are made.
    static Bytes Block(const char* name, int id, const std::string& data, int announced = -100)
    {
        Bytes bytes;
        AppendBlockDescriptor(bytes, MakeDescriptor(name, id, announced == -100 ? static_cast<int>(data.size())
                                                                                 : announced));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return bytes;
    }

    struct Seen
    {
        int id;
        std::size_t size;
        bool truncated;
        std::string data;
    };
    std::vector<Seen> seen;
};

// The middle block carries no data but has a nonzero id, so it is visited like the others and does
// not end the list.
TEST_F(BlockListWalkTest, VisitsEveryBlockInOrder)
{
    const Bytes payload = Concat(Concat(Block("A", 3, "abc"), Block("A", 4, "")), Block("B", 5, "xy"));
    const BlockListWalk walk = Walk(payload);
    EXPECT_EQ(walk.blocks, 3u);
    EXPECT_FALSE(walk.malformed);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].data, "abc");
    EXPECT_EQ(seen[1].size, 0u);
    EXPECT_EQ(seen[2].id, 5);
    EXPECT_EQ(seen[2].data, "xy");
}

TEST_F(BlockListWalkTest, LastDescriptorAnnouncingTooMuchIsWalkedToThePayloadsEnd)
{
    // The second block announces 1000 bytes while 5 remain. It is still handed out with those 5
    // and marked truncated, and the walk as a whole counts as malformed.
    const Bytes payload = Concat(Block("A", 3, "abc"), Block("A", 4, "12345", 1000));
    const BlockListWalk walk = Walk(payload);
    EXPECT_TRUE(walk.malformed);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[1].truncated);
    EXPECT_EQ(seen[1].data, "12345");
}

TEST_F(BlockListWalkTest, MalformedEndsStopWithoutReadingFurther)
{
    // A descriptor cut short, a negative data length.
    Bytes cut = Block("A", 3, "abc");
    // Leaves 40 stray bytes after the first block, fewer than a descriptor needs, so one block is
    // visited before the walk gives up.
    cut.resize(cut.size() + 40, 0x11);
    EXPECT_TRUE(Walk(cut).malformed);
    EXPECT_EQ(seen.size(), 1u);

    // A negative length is refused before the visitor is called, so nothing is recorded.
    const Bytes negative = Concat(Block("A", 3, "", -5), Bytes(10, 0));
    EXPECT_TRUE(Walk(negative).malformed);
    EXPECT_TRUE(seen.empty());
}

TEST_F(BlockListWalkTest, ListEndStopsADataMessage)
{
    // Block id 0 marks the end of the list. The marker itself is not passed to the visitor, and
    // neither is block 5 behind it.
    const Bytes payload = Concat(Concat(Block("A", 3, "a"), Block("A", 0, "")), Block("B", 5, "b"));
    const BlockListWalk walk = Walk(payload);
    EXPECT_TRUE(walk.endMarker);
    EXPECT_EQ(seen.size(), 1u);
    const Bytes unnamed = Concat(Block("", 7, "q"), Block("B", 5, "b"));
    EXPECT_TRUE(Walk(unnamed).endMarker);
    EXPECT_TRUE(seen.empty());

    // Without stopping at the list end, the block with id 0 counts like any other, so all three
    // are walked.
    EXPECT_EQ(Walk(payload, false).blocks, 3u);
}

// Holds a reassembler with a payload cap of 1500 bytes. Next writes into the same header and
// payload each time, so a test must check them before asking for the next message.
class ReassemblerTest : public ::testing::Test
{
protected:
    MessageReassembler reassembler{1500};
    MessageHeader header;
    Bytes payload;

    MessageReassembler::Result Next() { return reassembler.Next(header, payload); }
    // Appends the half-open range from..to, standing for one read from a socket.
    void Feed(const Bytes& bytes, std::size_t from, std::size_t to)
    {
        reassembler.Append(bytes.data() + from, to - from);
    }
};

TEST_F(ReassemblerTest, TwoMessagesFromOneRead)
{
    const Bytes stream = Concat(MakeMessage(cmdAlive, 0, 0), MakeMessage(cmdVersionInfo, 0, 0, "a,b", 3));
    Feed(stream, 0, stream.size());
    ASSERT_EQ(Next(), MessageReassembler::Result::Message);
    EXPECT_EQ(header.type, cmdAlive);
    EXPECT_EQ(header.length, 0); // a header with length 0 is complete
    EXPECT_TRUE(payload.empty());
    ASSERT_EQ(Next(), MessageReassembler::Result::Message);
    EXPECT_EQ(header.type, cmdVersionInfo);
    EXPECT_EQ(std::string(payload.begin(), payload.end()), "a,b");
    // Both messages, 16 and 19 bytes, are used up, so nothing may stay in the buffer.
    EXPECT_EQ(Next(), MessageReassembler::Result::NeedMore);
    EXPECT_EQ(reassembler.BufferedBytes(), 0u);
}

TEST_F(ReassemblerTest, HeaderSplitTenAndSixThenPayloadInAThirdRead)
{
    const Bytes message = MakeMessage(cmdRemoteAnchor, 0, 0, Bytes(464, 0x5A).data(), 464);
    Feed(message, 0, 10);
    EXPECT_EQ(Next(), MessageReassembler::Result::NeedMore);
    // While the header is incomplete, the missing count refers to the header alone: 16 - 10 = 6.
    // Once it is whole, its length field sets the next goal, 464.
    EXPECT_EQ(reassembler.MissingBytes(), 6u);
    Feed(message, 10, 16);
    EXPECT_EQ(Next(), MessageReassembler::Result::NeedMore);
    EXPECT_EQ(reassembler.MissingBytes(), 464u);
    Feed(message, 16, message.size());
    ASSERT_EQ(Next(), MessageReassembler::Result::Message);
    EXPECT_EQ(header.type, cmdRemoteAnchor);
    EXPECT_EQ(payload, Bytes(464, 0x5A));
}

TEST_F(ReassemblerTest, KeepsTheRestForTheNextRead)
{
    const Bytes stream = Concat(MakeMessage(cmdAlive, 0, 0), MakeMessage(cmdVersionInfo, 0, 0, "xyz", 3));
    // 20 bytes are the whole first message and 4 bytes of the second header. Those 4 must survive
    // the first Next and be joined with the following read.
    Feed(stream, 0, 20);
    ASSERT_EQ(Next(), MessageReassembler::Result::Message);
    EXPECT_EQ(Next(), MessageReassembler::Result::NeedMore);
    EXPECT_EQ(reassembler.BufferedBytes(), 4u);
    Feed(stream, 20, stream.size());
    ASSERT_EQ(Next(), MessageReassembler::Result::Message);
    EXPECT_EQ(std::string(payload.begin(), payload.end()), "xyz");
}

// Once a bad length is seen, the position of the next header is unknown, so the error stays even
// when a valid message follows. Only Reset makes the reassembler usable again, hence the call at
// the start of each round. 1501 is one above the cap.
TEST_F(ReassemblerTest, RefusesNegativeAndOverCapLengthsForGood)
{
    for (const std::int32_t length : {-1, 1501}) {
        reassembler.Reset();
        Bytes bad(16, 0);
        bad[0] = cmdAlive;
        // The length is the last of the four header integers, at offset 12.
        wire::PutInt32Le(&bad[12], length);
        Feed(bad, 0, bad.size());
        EXPECT_EQ(Next(), MessageReassembler::Result::Error) << length;
        EXPECT_TRUE(reassembler.Failed());
        const Bytes good = MakeMessage(cmdAlive, 0, 0);
        Feed(good, 0, good.size());
        EXPECT_EQ(Next(), MessageReassembler::Result::Error) << length;
    }
    // The cap itself is allowed.
    reassembler.Reset();
    const Bytes atCap = MakeMessage(cmdRawData, 0, 0, Bytes(1500, 1).data(), 1500);
    Feed(atCap, 0, atCap.size());
    EXPECT_EQ(Next(), MessageReassembler::Result::Message);
}

} // namespace message_header_test
