/*
 * Feeds byte payloads to the receive decoder as a peer would send them and checks what arrives in
 * the named shared-memory buffers, the controller state, the message log and the window sink. A
 * test describes its blocks with a small struct; helpers turn these into descriptors followed by
 * data and pass them to Store or SetDisplaySettings. Buffers are then read back by name through an
 * object separate from the decoder. Each test has a fresh buffer namespace and a new decoder, but
 * the controller state is one object for the whole program and is reset at set-up. Tests lock
 * m_setupMutex while they read the set-up data kept in it.
 */
#include "controller/rx_decoder.h"

#include "controller/controller_state.h"
#include "controller/main_window_sink.h"
#include "core/byte_vector_archive.h"
#include "geodesy_legacy/chart_datum_factory.h"
#include "geodesy_legacy/chart_datum_helper.h"
#include "geodesy_legacy/tests/setup_fixtures.h"
#include "ipc/child_process.h"
#include "ipc/suite/session_buffer_io.h"
#include "ipc/tests/ipc_test_support.h"
#include "platform/mfc/carchive.h"
#include "platform/mfc/cmemfile.h"
#include "projdb/record_catalogue.h"
#include "survey/event_settings.h"
#include "survey/real_rect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rx_decoder_test {

using Bytes = std::vector<std::uint8_t>;

// The defaults describe a plain block, number 1 of 1, with one 16-byte record in 64 bytes of room.
// A test names just the fields it is about, and the order of the members matters because they are
// set by designated initializers.
struct Block
{
    std::string name = "NAV";
    int number = 1;
    int id = 7;
    int recordSize = 16;
    int blockSize = 64;
    int recordsFilled = 1;
    int count = 1;
    int flags = 0;
    int newest = 0;
    Bytes data{};
    // An explicit length lets a block claim more data than follows it, for example 4000 with 16
    // bytes present.
    int dataLength = -1; // -1: the data's size
};

// Writes the descriptor and right behind it the data, with no padding, so the next descriptor
// starts where this data ends. Nothing is checked here, which is what lets the malformed cases
// through to the decoder.
void Append(Bytes& out, const Block& block)
{
    BlockDescriptor descriptor;
    SetBufferName(descriptor, block.name.c_str());
    descriptor.blockNumber = block.number;
    descriptor.blockId = block.id;
    descriptor.recordSize = block.recordSize;
    descriptor.blockSize = block.blockSize;
    descriptor.recordsFilled = block.recordsFilled;
    descriptor.dataLength = block.dataLength >= 0 ? block.dataLength : static_cast<int>(block.data.size());
    descriptor.newestRecord = block.newest;
    descriptor.blockCount = block.count;
    descriptor.flags = block.flags;
    AppendBlockDescriptor(out, descriptor);
    out.insert(out.end(), block.data.begin(), block.data.end());
}

// Keeps the order given, since the decoder walks the blocks from front to back and several tests
// depend on what comes first.
Bytes Payload(const std::vector<Block>& blocks)
{
    Bytes out;
    for (const Block& block : blocks)
        Append(out, block);
    return out;
}

// Counts up from the seed and wraps after 255, so a copy that is shifted or taken from another
// block shows up. Pattern(64, 50) runs from 50 to 113.
Bytes Pattern(std::size_t size, std::uint8_t seed)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i);
    return bytes;
}

// What the object's Serialize stores, as a payload.
template <class Object>
Bytes Archived(Object& object)
{
    CMemFile file;
    {
        CArchive archive(&file, CArchive::store);
        object.Serialize(archive);
        // Closing flushes what the archive still buffers; the length taken below would otherwise
        // fall short.
        archive.Close();
    }
    const auto length = static_cast<std::size_t>(file.GetLength());
    // Detach hands the memory block over to the caller, so it is freed here once the bytes are
    // copied.
    const std::unique_ptr<BYTE, decltype(&std::free)> raw(file.Detach(), &std::free);
    return Bytes(raw.get(), raw.get() + length);
}

// Four bytes, least significant first, as the payload carries integers.
Bytes Int32(std::int32_t value)
{
    Bytes bytes(4);
    wire::PutInt32Le(bytes.data(), value);
    return bytes;
}

// Stands in for the main window and keeps the posted timer ids in the order they came. The mutex
// allows posting and reading from different threads.
class RecordingSink : public IControllerWindowSink
{
public:
    void PostTimer(int id) override
    {
        std::lock_guard lock(m_mutex);
        m_ids.push_back(id);
    }
    // Returns a copy, so the caller holds no reference into the guarded vector.
    std::vector<int> Ids()
    {
        std::lock_guard lock(m_mutex);
        return m_ids;
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_ids;
};

// Bytes of one block of a named buffer, as a reader sees them.
struct SeenBlock
{
    std::uint32_t blocks = 0;
    std::int32_t id = 0;
    std::uint32_t size = 0;
    std::uint32_t recordSize = 0;
    std::uint32_t records = 0;
    std::uint32_t newest = 0;
    Bytes data;
};

// Opens the buffer anew by name, as another process would. If the lock is not had within the wait,
// the result stays all zero and empty, so a failed read looks like a buffer with 0 blocks.
SeenBlock ReadBack(const char* name, std::uint32_t index)
{
    SeenBlock seen;
    Vyk::MultiIPCBuffer buffer(name);
    if (!buffer.LockShared(1000))
        return seen;
    seen.blocks = buffer.GetBlockCount();
    // An index past the end still reports the block count; the other fields stay 0.
    if (index < seen.blocks) {
        seen.id = buffer.GetBlockId(index);
        seen.size = buffer.GetBlockSize(index);
        seen.recordSize = buffer.GetRecordSize(index);
        seen.records = buffer.GetRecordCount(index);
        // A block that is no ring has no newest record to ask for and keeps 0.
        if (buffer.IsRingBlock(index))
            seen.newest = buffer.GetLastRecordIndex(index);
        const std::uint8_t* data = buffer.ReadBlockData(index);
        // Takes the whole block, including room that no record fills yet, and has to copy before
        // the unlock because the pointer leads into shared memory.
        seen.data.assign(data, data + seen.size);
    }
    buffer.Unlock();
    return seen;
}

class RxDecoderTest : public Vyk::testing::FreshNamespace
{
protected:
    static void SetUpTestSuite()
    {
        // The state's event lives for the whole program: make it outside the
        // per-test namespaces.
        GetControllerState();
    }

    void SetUp() override
    {
        // The namespace comes first, so that buffers the decoder makes later belong to this test.
        FreshNamespace::SetUp();
        State().ResetToDefaults();
        // Raised above the default of 500, so that no line a test counts is pushed out of the log.
        State().m_maxMessageCount = 1000;
        m_sink = std::make_shared<RecordingSink>();
        SetControllerWindowSink(m_sink);
        m_decoder = std::make_unique<RxDecoder>();
    }

    void TearDown() override
    {
        // The decoder goes first, while the namespace that holds its buffers still stands.
        m_decoder.reset();
        // The sink is registered globally; clearing it keeps later posts from reaching this test's
        // recorder.
        SetControllerWindowSink(nullptr);
        FreshNamespace::TearDown();
    }

    static CControllerState& State() { return *GetControllerState(); }

    // Cuts the time stamp off each log line so tests can compare plain text. The cut is at the
    // first " : ", so a text that contains the same separator later stays whole.
    static std::vector<std::string> Messages()
    {
        std::vector<std::string> texts;
        for (const CString& line : State().GetMessages()) {
            const std::string whole(line.GetString());
            const std::size_t separator = whole.find(" : ");
            // The 3 is the length of " : ".
            texts.push_back(separator == std::string::npos ? whole : whole.substr(separator + 3));
        }
        return texts;
    }

    // Compares the whole text, tag included; a line that merely contains the text does not count.
    static bool Logged(const std::string& text)
    {
        const auto texts = Messages();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    // For lines whose end varies or is long. The count also shows that something was said once and
    // not repeated.
    static int CountLoggedStartingWith(const std::string& prefix)
    {
        const auto texts = Messages();
        return static_cast<int>(std::count_if(texts.begin(), texts.end(),
                                              [&](const std::string& text) { return text.starts_with(prefix); }));
    }

    // Sends all blocks as one message. The type also decides the name that appears in error lines,
    // such as 'General Data'.
    void Data(const std::vector<Block>& blocks, int type = cmdGeneralData)
    {
        const Bytes payload = Payload(blocks);
        m_decoder->Store(type, payload.data(), payload.size());
    }

    // Goes to the Display Settings decoder, whose rules for block numbers and for id 0 differ from
    // those of data messages.
    void Settings(const std::vector<Block>& blocks)
    {
        const Bytes payload = Payload(blocks);
        m_decoder->SetDisplaySettings(payload.data(), payload.size());
    }

    std::shared_ptr<RecordingSink> m_sink;
    std::unique_ptr<RxDecoder> m_decoder;
};

// --- data messages -----------------------------------------------------------

TEST_F(RxDecoderTest, NewBufferGetsItsBlocksAndLaterBlockCountCutsIt)
{
    const Bytes first = Pattern(32, 1);
    const Bytes second = Pattern(64, 50);
    Data({Block{.number = 1, .id = 7, .recordSize = 16, .blockSize = 64, .recordsFilled = 2, .count = 2, .data = first},
          Block{.number = 2, .id = 9, .recordSize = 32, .blockSize = 64, .recordsFilled = 2, .count = 2,
                .data = second}});
    // The second block's 64 bytes fill its 64 bytes of room, so the whole block can be compared.
    // The first has 32 of 64, so further down just its start is.
    SeenBlock seen = ReadBack("NAV", 1);
    EXPECT_EQ(seen.blocks, 2u);
    EXPECT_EQ(seen.id, 9);
    EXPECT_EQ(seen.records, 2u);
    EXPECT_EQ(seen.data, second);
    seen = ReadBack("NAV", 0);
    EXPECT_EQ(seen.records, 2u);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), seen.data.begin()));

    // The same buffer now comes with a block count of 1, so its second block has to disappear.
    Data({Block{.number = 1, .id = 7, .recordSize = 16, .blockSize = 64, .recordsFilled = 1, .count = 1,
                .data = Pattern(16, 9)}});
    EXPECT_EQ(ReadBack("NAV", 0).blocks, 1u);
    EXPECT_EQ(ReadBack("NAV", 0).records, 1u);
}

// The ring's bytes and its newest position have to arrive unchanged. Adding the records again one
// by one could place them elsewhere in the ring.
TEST_F(RxDecoderTest, RingBlockArrivesAsTheSenderHoldsIt)
{
    Vyk::MultiIPCBuffer sender("SENDER_RING");
    ASSERT_TRUE(sender.LockExclusive(1000));
    sender.AddRingBlock(23, 5 * 24, 24);
    // Seven records go into a ring made for 5 * 24 bytes, so the writing wraps and the oldest are
    // overwritten.
    for (std::uint8_t k = 0; k < 7; ++k) {
        const Bytes record = Pattern(24, static_cast<std::uint8_t>(10 * k));
        sender.AddRingRecord(0, record.data(), 24);
    }
    Block block{.name = "RINGS", .number = 1, .id = 23, .recordSize = 24};
    block.blockSize = static_cast<int>(sender.GetBlockSize(0));
    block.recordsFilled = static_cast<int>(sender.GetRecordCount(0));
    block.flags = kBlockFlagRing;
    // The descriptor counts the newest record from 1 and the buffer from 0, hence the 1 added
    // here; the reader below sees the sender's index again.
    block.newest = static_cast<int>(sender.GetLastRecordIndex(0)) + 1;
    // Copied while the sender's lock is held, as are the two values kept for the comparison.
    block.data.assign(sender.ReadBlockData(0), sender.ReadBlockData(0) + sender.GetBlockSize(0));
    const std::uint32_t senderNewest = sender.GetLastRecordIndex(0);
    const std::uint32_t senderRecords = sender.GetRecordCount(0);
    sender.Unlock();

    Data({block});
    const SeenBlock seen = ReadBack("RINGS", 0);
    EXPECT_EQ(seen.data, block.data);
    EXPECT_EQ(seen.records, senderRecords);
    EXPECT_EQ(seen.newest, senderNewest);
}

TEST_F(RxDecoderTest, ShortenedFiredEventsNameIsPublishedWhole)
{
    // The descriptor brings 13 characters, but the buffer has to appear under the full
    // 17-character name that its readers open.
    Data({Block{.name = "VEvt_Fired_Ev", .data = Pattern(16, 3)}});
    EXPECT_NE(m_decoder->FindDataBuffer("VEvt_Fired_Events"), nullptr);
    EXPECT_EQ(ReadBack("VEvt_Fired_Events", 0).blocks, 1u);
}

TEST_F(RxDecoderTest, BlockIdZeroEndsDataMessageButNotDisplaySettings)
{
    // "STOP" has id 0 and no data. The walk ends there, so "FIRST" is the one buffer made and
    // "AFTER" is not looked at.
    Data({Block{.name = "FIRST", .data = Pattern(16, 1)}, Block{.name = "STOP", .id = 0},
          Block{.name = "AFTER", .data = Pattern(16, 2)}});
    EXPECT_EQ(m_decoder->GetDataBufferCount(), 1u);
    EXPECT_EQ(m_decoder->FindDataBuffer("AFTER"), nullptr);

    // In Display Settings a block with id 0 is passed over instead: the recording block behind it
    // still takes effect.
    Settings({Block{.name = "SETT", .id = 0}, Block{.name = "SETT", .id = 96, .recordSize = 4, .blockSize = 4,
                                                    .data = Int32(1)}});
    EXPECT_EQ(State().IsRecording(), 1);
    EXPECT_EQ(State().IsPaused(), 0);
}

TEST_F(RxDecoderTest, KnownBlockWithAnotherIdIsSkippedWithItsData)
{
    Data({Block{.id = 5, .data = Pattern(16, 1)}});
    // The buffer knows this block as id 5 and now gets 7. The old data must stay, with 1 as first
    // byte and not 99. "NEXT" can be found only if the refused block's 16 data bytes are stepped
    // over exactly.
    Data({Block{.id = 7, .data = Pattern(16, 99)}, Block{.name = "NEXT", .data = Pattern(16, 4)}});
    EXPECT_TRUE(Logged("[E] Block type mismatch (5 != 7)"));
    EXPECT_EQ(ReadBack("NAV", 0).data[0], 1);
    EXPECT_EQ(ReadBack("NEXT", 0).data[0], 4);
}

TEST_F(RxDecoderTest, ChangedBlockSizeResizesTheBlock)
{
    Data({Block{.recordSize = 64, .blockSize = 1024, .data = Pattern(64, 1)}});
    // The block grows from 1024 to 2048 bytes while the record size stays 64, and 128 bytes bring
    // two records.
    Data({Block{.recordSize = 64, .blockSize = 2048, .recordsFilled = 2, .data = Pattern(128, 2)}});
    EXPECT_TRUE(Logged("[D] Block/Record size mismatch (1024 != 2048  || 64 != 64)"));
    const SeenBlock seen = ReadBack("NAV", 0);
    EXPECT_EQ(seen.size, 2048u);
    EXPECT_EQ(seen.records, 2u);
}

TEST_F(RxDecoderTest, CurrentRecordsAreCopiedAndAnnounced)
{
    const Bytes line = Pattern(1000, 5);
    // Blocks with certain ids are also copied to the state, whatever their buffer is called; here
    // 23 fills the current event and 34 the current line.
    Data({Block{.name = "EVT", .id = 23, .recordSize = 72, .blockSize = 72, .data = Pattern(72, 7)},
          Block{.name = "LINES", .number = 1, .id = 33, .recordSize = 8, .blockSize = 8, .count = 2,
                .data = Pattern(8, 0)},
          Block{.name = "LINES", .number = 2, .id = 34, .recordSize = 1000, .blockSize = 1000, .count = 2,
                .data = line}});
    std::lock_guard lock(State().m_setupMutex);
    EXPECT_EQ(State().m_currentEvent[0], 7);
    // A larger record fills the state's record and nothing beyond it.
    EXPECT_TRUE(std::equal(State().m_currentLine.begin(), State().m_currentLine.end(), line.begin()));
    // Three blocks arrive, but two posts are expected, and their order counts too.
    EXPECT_EQ(m_sink->Ids(), (std::vector<int>{106, 105}));
}

// Data buffers are forgotten when Reset is called, while the settings received earlier stay
// available.
TEST_F(RxDecoderTest, ResetForgetsDataBuffersOnly)
{
    Settings({Block{.name = "SETT", .id = 96, .recordSize = 4, .blockSize = 4, .data = Int32(0)}});
    Data({Block{.data = Pattern(16, 1)}});
    ASSERT_EQ(m_decoder->GetDataBufferCount(), 1u);
    m_decoder->Reset();
    EXPECT_EQ(m_decoder->GetDataBufferCount(), 0u);
    EXPECT_EQ(m_decoder->FindDataBuffer("NAV"), nullptr);
    EXPECT_TRUE(m_decoder->HasSettings());
    EXPECT_TRUE(IsIpcBufferPresent("MONITOR_SETT") || !IsIpcBufferPresent("NAV"));
    // The same name after a reset is taken as a new buffer, which brings the count back to 1.
    Data({Block{.data = Pattern(16, 2)}});
    EXPECT_EQ(m_decoder->GetDataBufferCount(), 1u);
}

// --- Display Settings -----------------------------------------------------------

TEST_F(RxDecoderTest, RecordingStateFromSettings)
{
    // The value 2 means recording and paused at once. Other tests here send 1 for recording
    // without pause and 0 for no recording.
    Settings({Block{.name = "SETT", .id = 96, .recordSize = 4, .blockSize = 4, .data = Int32(2)}});
    EXPECT_EQ(State().IsRecording(), 1);
    EXPECT_EQ(State().IsPaused(), 1);
    EXPECT_EQ(m_sink->Ids(), (std::vector<int>{102}));
}

TEST_F(RxDecoderTest, PathTextsByBlockNumber)
{
    State().SetText(CControllerState::TextPath2, "kept");
    // The NUL behind 'a' ends the text, so 'x' and 'y' must not show up in the path.
    Bytes path1 = {'C', ':', '\\', 'a', 0, 'x', 'y'};
    Bytes path3 = {'D', ':', '\\', 'b'}; // no NUL: ends at the data's end
    // The block number picks the path: 9 is the first and 11 the third. Number 10 is not sent, so
    // the second keeps its text. Both numbers lie above the block count of 1, which a data message
    // would refuse but settings accept.
    Settings({Block{.name = "SETT", .number = 9, .id = 3, .recordSize = 260, .blockSize = 260, .data = path1},
              Block{.name = "SETT", .number = 11, .id = 3, .recordSize = 260, .blockSize = 260, .data = path3}});
    EXPECT_EQ(State().GetText(CControllerState::TextPath1), "C:\\a");
    EXPECT_EQ(State().GetText(CControllerState::TextPath2), "kept");
    EXPECT_EQ(State().GetText(CControllerState::TextPath3), "D:\\b");
}

// Each round sends one record and checks every flag. Nothing is reset between rounds, so a new
// message also has to clear the flags of the one before.
TEST_F(RxDecoderTest, ObjectKindCodesSetTheirFlags)
{
    struct Case
    {
        std::int32_t kind;
        std::vector<int> flags; // 1-based flags that end up set
    };
    // Kinds 62 and 74 share flag 5, kind 112 sets both 8 and 9, and the unknown kind 999 leaves
    // all flags clear.
    const Case cases[] = {{50, {1}}, {55, {2}}, {30, {3}}, {54, {4}},  {62, {5}},     {74, {5}},
                          {20, {6}}, {113, {7}}, {112, {8, 9}}, {114, {9}}, {999, {}}};
    for (const Case& c : cases) {
        Bytes record(240, 0);
        // The kind is read from byte 84 of the 240-byte record; the rest stays 0.
        wire::PutInt32Le(record.data() + 84, c.kind);
        Settings({Block{.name = "SETT", .id = 15, .recordSize = 240, .blockSize = 240, .data = record}});
        for (int flag = 1; flag <= kObjectKindFlagCount; ++flag) {
            const bool expected = std::find(c.flags.begin(), c.flags.end(), flag) != c.flags.end();
            // Flags are numbered from 1 in the table and stored from index 0.
            EXPECT_EQ(State().m_objectKindFlags[static_cast<std::size_t>(flag - 1)].load(), expected ? 1 : 0)
                << "kind " << c.kind << " flag " << flag;
        }
    }
}

TEST_F(RxDecoderTest, EntryListGivesClassificationText)
{
    CHdrList list;
    // Falls back to 64 bytes if the catalogue gives no size for this record number.
    const int size = GetRecordSize(3) > 0 ? GetRecordSize(3) : 64;
    Bytes text(static_cast<std::size_t>(size), 0);
    // Copies 10 letters without a NUL; the zero bytes already in the buffer end the text.
    std::memcpy(text.data(), "RESTRICTED", 10);
    list.AddRecord(3, size, text.data(), -1);
    Bytes image(list.GetEntryImageSize());
    ASSERT_TRUE(list.WriteEntryImage(image.data(), image.size()));
    // The list travels as one run of bytes, hence a record size of 1 and a block as long as the
    // image.
    Settings({Block{.name = "SETT", .id = 85, .recordSize = 1, .blockSize = static_cast<int>(image.size()),
                    .data = image}});
    EXPECT_EQ(State().GetText(CControllerState::TextClassification), "RESTRICTED");
    EXPECT_EQ(m_sink->Ids(), (std::vector<int>{103}));
    EXPECT_EQ(m_decoder->GetHdrList().CountRecords(3), 1);
}

TEST_F(RxDecoderTest, SystemDefinitionIsCopied)
{
    const Bytes setup = Pattern(3080, 17);
    Settings({Block{.name = "SETT", .id = 28, .recordSize = 3080, .blockSize = 3080, .data = setup}});
    {
        // The lock ends with this scope, so this thread does not hold the mutex while the next
        // message is decoded into the same state.
        std::lock_guard lock(State().m_setupMutex);
        EXPECT_TRUE(std::equal(setup.begin(), setup.end(), State().m_systemDefinition.bytes.begin()));
    }

    // A short block fills what it has and zeroes the rest.
    Settings({Block{.name = "SETT", .id = 28, .recordSize = 100, .blockSize = 100, .data = Pattern(100, 3)}});
    std::lock_guard lock(State().m_setupMutex);
    const auto& bytes = State().m_systemDefinition.bytes;
    EXPECT_EQ(bytes[0], 3);
    // Byte 99 is the last one sent, 3 + 99 = 102. From byte 100 on, zeros show that nothing of the
    // longer first set-up is left.
    EXPECT_EQ(bytes[99], static_cast<std::uint8_t>(3 + 99));
    EXPECT_TRUE(std::all_of(bytes.begin() + 100, bytes.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(RxDecoderTest, RegisteredChartDatumFactoryGetsTheStateObjects)
{
    int calls = 0;
    // Compares addresses: the factory must be handed the objects inside the state and not copies,
    // or what it installs would be lost.
    Vyk::ChartDatum::SetFactory([&](CDatumTrafo& trafo, CSurveyLineTransformation& transformation) {
        ++calls;
        EXPECT_EQ(&trafo, &State().m_datumTrafo);
        EXPECT_EQ(&transformation, &State().m_lineTransformation);
    });
    const GeodeticSetup setup = legacy_test::HelmertSetup();
    const Bytes bytes(setup.bytes.begin(), setup.bytes.end());
    Settings({Block{.name = "SETT", .id = 28, .recordSize = 3080, .blockSize = 3080, .data = bytes}});
    // Puts the default back. The lambda refers to a local counter and must not outlive this test,
    // and the second message then leaves the count at 1.
    Vyk::ChartDatum::SetFactory({});
    Settings({Block{.name = "SETT", .id = 28, .recordSize = 3080, .blockSize = 3080, .data = bytes}});
    EXPECT_EQ(calls, 1);
    // The default installs nothing: the line transformation stays not ready.
    std::lock_guard lock(State().m_setupMutex);
    EXPECT_FALSE(State().m_lineTransformation.IsReady());
}

TEST_F(RxDecoderTest, GeodeticSetupGivesTheSessionAReadyLineTransformation)
{
    Vyk::ChartDatum::SetFactory(&InstallChartDatumHelper);
    const GeodeticSetup setup = legacy_test::HelmertSetup();
    Settings({Block{.name = "SETT",
                    .id = 28,
                    .recordSize = 3080,
                    .blockSize = 3080,
                    .data = Bytes(setup.bytes.begin(), setup.bytes.end())}});
    // The factory is global, so it is put back before the checks, where a failed assertion could
    // end the test early.
    Vyk::ChartDatum::SetFactory({});
    EXPECT_FALSE(Logged("[E] Unable to initialize geodetic transformations"));
    std::lock_guard lock(State().m_setupMutex);
    EXPECT_EQ(State().m_datumTrafo.GetState(), 2);
    EXPECT_TRUE(State().m_lineTransformation.IsReady());
    // The helper converts WGS 84 (longitude, latitude) to the project grid.
    SectionPoint q{4.0, 52.0, 0.0, 0.0};
    // Works in place: longitude 4 and latitude 52 go in, easting and northing come out. The grid
    // is UTM zone 31N with its central meridian at 3 degrees east, so an easting somewhat above
    // 500000 is what to expect.
    State().m_lineTransformation.TransformPoint(q);
    EXPECT_NEAR(q.x, 568743.435, 1e-3);
    EXPECT_NEAR(q.y, 5761720.773, 1e-3);
    // The owned project settings hold a named event of the test's namespace.
    State().m_lineTransformation.SetSettings(static_cast<IProjectMeasureModes*>(nullptr));
    // The state outlives this test, so the helper is taken off as well instead of being left for
    // later tests.
    State().m_lineTransformation.SetHelper(nullptr);
}

// Each set-up is named in the log once: a refused one by what is missing,
// with the lines left without conversions, a good one by its datum,
// projection and chart datum. The next good set-up clears a refused one.
TEST_F(RxDecoderTest, GeodeticSetupIsNamedOnceAndARefusedOneByWhatIsMissing)
{
    Vyk::ChartDatum::SetFactory(&InstallChartDatumHelper);
    // Sends one set-up and tells whether the line transformation is ready afterwards. The lock is
    // taken once decoding is over.
    auto send = [this](const GeodeticSetup& setup) {
        Settings({Block{.name = "SETT",
                        .id = 28,
                        .recordSize = 3080,
                        .blockSize = 3080,
                        .data = Bytes(setup.bytes.begin(), setup.bytes.end())}});
        std::lock_guard lock(State().m_setupMutex);
        return State().m_lineTransformation.IsReady();
    };
    GeodeticSetup noAxes = legacy_test::HelmertSetup();
    // A copy of the record is changed and then stored back. With an unknown name and zero for axis
    // and flattening, neither the name nor the numbers yield an ellipsoid.
    DatumRecord survey = noAxes.GetDatum(0);
    survey.SetEllipsoidName("Spheroid 999");
    survey.SetAxis(0.0);
    survey.SetInvFlattening(0.0);
    noAxes.SetDatum(0, survey);
    // An OSTN15 shift whose grid files no data folder holds.
    GeodeticSetup noGrid = legacy_test::HelmertSetup(87.0, 98.0, 121.0, 16, 55);

    // The same refused set-up is sent twice, and the log may gain one error line from it, not two.
    EXPECT_FALSE(send(noAxes));
    EXPECT_FALSE(send(noAxes));
    const std::string refused = "[E] Unable to initialize geodetic transformations: No Survey Datum ellipsoid "
                                "available (datum 'ED50', ellipsoid 'Spheroid 999' without axes)";
    EXPECT_TRUE(Logged(refused)) << ::testing::PrintToString(Messages());
    EXPECT_EQ(CountLoggedStartingWith("[E]"), 1);

    // A good set-up after the refused one makes the transformation ready again; the repeat adds no
    // second line.
    EXPECT_TRUE(send(legacy_test::HelmertSetup()));
    EXPECT_TRUE(send(legacy_test::HelmertSetup()));
    EXPECT_EQ(CountLoggedStartingWith("[I] Geodetic set-up: survey datum ED50 (International 1924), projection UTM "
                                      "zone 31N, to WGS 84 by "),
              1)
        << ::testing::PrintToString(Messages());

    // The grid's absence leaves the Helmert step of the shift: positions go
    // on, and a warning says which step they follow; it is no refused set-up.
    EXPECT_TRUE(send(noGrid));
    // This is still the one error from the start of the test; the missing grid adds a warning and
    // no error.
    EXPECT_EQ(CountLoggedStartingWith("[E]"), 1) << ::testing::PrintToString(Messages());
    EXPECT_EQ(CountLoggedStartingWith("[W] Geodetic set-up: survey datum ED50 (International 1924)"), 1)
        << ::testing::PrintToString(Messages());
    // Reads the last line of the log, so the warning has to be the final thing said about this
    // set-up.
    EXPECT_NE(Messages().back().find("OSTN15E.BIN and OSTN15N.BIN"), std::string::npos) << Messages().back();
    EXPECT_NE(Messages().back().find("positions use the Helmert transformation of the shift's parameters instead"),
              std::string::npos)
        << Messages().back();
    Vyk::ChartDatum::SetFactory({});
    std::lock_guard lock(State().m_setupMutex);
    State().m_lineTransformation.SetSettings(static_cast<IProjectMeasureModes*>(nullptr));
    State().m_lineTransformation.SetHelper(nullptr);
}

TEST_F(RxDecoderTest, ChildSettingsBufferGetsBlocksInServerOrder)
{
    CNamedIpcBuffer child("DISPLAY1_SETTINGS", 1);
    // Copying before any settings have arrived succeeds and leaves the child's buffer without
    // blocks.
    EXPECT_TRUE(m_decoder->CopySettingsToBuffer(child));
    EXPECT_EQ(ReadBack("DISPLAY1_SETTINGS", 0).blocks, 0u);

    Settings({Block{.name = "SETT", .id = 1, .recordSize = 128, .blockSize = 128, .data = Pattern(128, 1)},
              Block{.name = "SETT", .id = 96, .recordSize = 4, .blockSize = 4, .data = Int32(1)},
              Block{.name = "SETT", .id = 28, .recordSize = 3080, .blockSize = 3080, .data = Pattern(3080, 2)}});
    EXPECT_TRUE(m_decoder->CopySettingsToBuffer(child));
    // The ids are not in rising order on purpose of the check: the child must see them as they
    // were sent, 1, 96, 28.
    const int ids[] = {1, 96, 28};
    for (std::uint32_t k = 0; k < 3; ++k) {
        const SeenBlock seen = ReadBack("DISPLAY1_SETTINGS", k);
        EXPECT_EQ(seen.blocks, 3u);
        EXPECT_EQ(seen.id, ids[k]);
    }
    EXPECT_EQ(ReadBack("DISPLAY1_SETTINGS", 0).data, Pattern(128, 1));

    // A child object without its buffer gets nothing.
    CChildProcess none;
    EXPECT_FALSE(m_decoder->CopySettingsToChild(none));
}

// --- malformed input --------------------------------------------------------------

TEST_F(RxDecoderTest, MalformedBlocksAreRefusedAloneAndLogged)
{
    // A sound block stands before each bad one and, where the walk can go on, another behind it.
    // Both must survive their neighbour.
    const Block good{.name = "GOOD", .data = Pattern(16, 1)};
    const Block later{.name = "LATER", .data = Pattern(16, 2)};
    struct Case
    {
        const char* what;
        Block bad;
        bool laterDecoded; // the walk goes on after the bad block
    };
    // The first case stops the walk, because the data length is what leads to the next descriptor.
    // In the others the length is right, so the walk can step over the bad block. A ring of 64
    // bytes with 16-byte records holds 4, so 9 as the newest lies outside. The last case declares
    // 257 MiB but brings 16 bytes, so it must be refused by its declared size.
    const Case cases[] = {
        {"data past the payload", Block{.name = "BAD", .data = Pattern(16, 3), .dataLength = 4000}, false},
        {"block number 0", Block{.name = "BAD", .number = 0, .data = Pattern(16, 3)}, true},
        {"block number above count", Block{.name = "BAD", .number = 3, .count = 2, .data = Pattern(16, 3)}, true},
        {"ring with record size 0",
         Block{.name = "BAD", .recordSize = 0, .flags = kBlockFlagRing, .data = Pattern(16, 3)}, true},
        {"negative size", Block{.name = "BAD", .blockSize = -64, .data = Pattern(16, 3)}, true},
        {"newest outside ring",
         Block{.name = "BAD", .flags = kBlockFlagRing, .newest = 9, .data = Pattern(64, 3)}, true},
        {"block above the cap", Block{.name = "BAD", .blockSize = 257 * 1024 * 1024, .data = Pattern(16, 3)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State().ClearMessages();
        // Drops the buffers of the round before; otherwise "GOOD" and "LATER" would be found
        // without having been decoded.
        m_decoder->Reset();
        Bytes payload = Payload({good});
        // The bad block starts where the good one ends, and the log has to name that offset,
        // counted from the start of the payload.
        const std::size_t badOffset = payload.size();
        Append(payload, c.bad);
        if (c.laterDecoded)
            Append(payload, later);
        m_decoder->Store(cmdGeneralData, payload.data(), payload.size());
        EXPECT_TRUE(Logged("[E] Malformed block list in 'General Data' at offset " + std::to_string(badOffset)));
        EXPECT_EQ(m_decoder->FindDataBuffer("BAD"), nullptr);
        EXPECT_NE(m_decoder->FindDataBuffer("GOOD"), nullptr);
        if (c.laterDecoded) {
            EXPECT_NE(m_decoder->FindDataBuffer("LATER"), nullptr);
        }
    }
}

TEST_F(RxDecoderTest, SettingsRecordsAreReadOnlyWhileWhole)
{
    // Two whole entries of 384 bytes are present while the block declares ten. Each entry has its
    // key at byte 8, here 11 and 12.
    Bytes entries(2 * 384, 0);
    wire::PutInt32Le(entries.data() + 8, 11);
    wire::PutInt32Le(entries.data() + 384 + 8, 12);
    Settings({Block{.name = "SETT", .id = 13, .recordSize = 384, .blockSize = 3840, .recordsFilled = 10,
                    .data = entries},
              Block{.name = "SETT", .id = 96, .recordSize = 4, .blockSize = 4, .data = Int32(1)}});
    // The block is reported once, yet its two whole entries are kept, and the recording block
    // behind it is still decoded.
    EXPECT_EQ(CountLoggedStartingWith("[E] Malformed block list in 'Display Settings' at offset 0"), 1);
    {
        std::lock_guard lock(State().m_setupMutex);
        EXPECT_EQ(State().m_objectEntries.GetCount(), 2);
        sObjectEntry entry;
        EXPECT_TRUE(State().m_objectEntries.Lookup(12, entry));
    }
    EXPECT_EQ(State().IsRecording(), 1);

    // An entry whose size runs past its block ends that block.
    CHdrList list;
    const int size = GetRecordSize(3) > 0 ? GetRecordSize(3) : 64;
    list.AddRecord(3, size, nullptr, -1);
    Bytes image(list.GetEntryImageSize());
    ASSERT_TRUE(list.WriteEntryImage(image.data(), image.size()));
    // Cutting 8 bytes off the image makes its entry reach past the end of the block.
    image.resize(image.size() - 8);
    State().ClearMessages();
    Settings({Block{.name = "SETT", .id = 85, .recordSize = 1, .blockSize = 4096, .data = image},
              Block{.name = "SETT", .id = 96, .recordSize = 4, .blockSize = 4, .data = Int32(0)}});
    EXPECT_EQ(CountLoggedStartingWith("[E] Malformed block list in 'Display Settings' at offset 0"), 1);
    // The first message set recording to 1, so the change to 0 proves that the block behind the
    // cut list was read.
    EXPECT_EQ(State().IsRecording(), 0);
}

TEST_F(RxDecoderTest, CutDescriptorEndsTheWalk)
{
    Bytes payload = Payload({Block{.data = Pattern(16, 1)}});
    // 30 bytes are fewer than a descriptor needs, so no second block can be read from them.
    payload.resize(payload.size() + 30, 0xEE);
    m_decoder->Store(cmdRawData, payload.data(), payload.size());
    // The first block takes 68 bytes of descriptor and 16 of data, so the cut one starts at 84.
    // The block before it is still published.
    EXPECT_TRUE(Logged("[E] Malformed block list in 'Raw Data' at offset 84"));
    EXPECT_EQ(ReadBack("NAV", 0).records, 1u);
}

// --- settings messages ----------------------------------------------------------

TEST_F(RxDecoderTest, MonitorSettingsLandInTheirBuffer)
{
    const Bytes payload = Pattern(300, 4);
    m_decoder->Store(cmdMonitorSettings, payload.data(), payload.size());
    EXPECT_TRUE(Logged("[D] Wrote 300 bytes Monitor Settings to IPC buffer"));
    Vyk::MultiIPCBuffer buffer("MONITOR_SETT");
    ASSERT_TRUE(buffer.LockShared(1000));
    ASSERT_GE(buffer.GetBlockCount(), 1u);
    EXPECT_EQ(buffer.GetBlockId(0), 127);
    const std::uint8_t* data = buffer.ReadBlockData(0);
    // Compares just the 300 bytes sent, since the block in the buffer may be larger than the
    // message.
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), data));
    buffer.Unlock();
}

TEST_F(RxDecoderTest, SessionSettingsReachTheState)
{
    CSession sent;
    // The number, the format text and the line are values to recognise when they come back from
    // the state.
    sent.m_nSequenceNr = 21;
    sent.m_strUserFormat = "#L";
    CSurveyLine line("C:\\lines\\a.zkf", "L1", CSurveyLine::KIND_LINE, 5, Vyk::color{0, 0, 0, 1});
    line.SetSingleSection(0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    sent.AddLine(line, 0);
    sent.m_nContents = CSession::CONTENTS_ALL;
    const Bytes payload = Archived(sent);

    m_decoder->Store(cmdSessionSettings, payload.data(), payload.size());
    EXPECT_TRUE(Logged("[I] Received new session settings"));
    {
        std::lock_guard lock(State().m_setupMutex);
        EXPECT_EQ(State().m_session.m_nSequenceNr, 21);
        EXPECT_EQ(State().m_session.m_strUserFormat, "#L");
        EXPECT_EQ(State().m_session.GetLineCount(), 1);
    }

    // A truncated archive is an error of the peer's bytes, not of the link.
    // Each is the first publication of its buffer: a shorter publication over
    // a longer one still shows the longer one's tail to the reader.
    for (const std::size_t size : {std::size_t{20}, payload.size() / 2}) {
        State().ClearMessages();
        // The new decoder is constructed before the old one is destroyed, so for a moment both
        // exist.
        m_decoder = std::make_unique<RxDecoder>();
        m_decoder->Store(cmdSessionSettings, payload.data(), size);
        // What follows the colon depends on where the archive breaks off, so the fixed start of
        // the line is compared.
        EXPECT_EQ(CountLoggedStartingWith("[E] Unable to decode 'Session Settings': "), 1) << size;
    }
}

// The sender stores a main line and a descriptor for its wing. The wing line itself is built on
// the receiving side.
TEST_F(RxDecoderTest, SessionSettingsBuildWingLines)
{
    CSession sent;
    CSurveyLine line("C:\\lines\\a.pro", "L1", CSurveyLine::KIND_LINE, 5, Vyk::color{0, 0, 0, 1});
    // The section runs from (0, 0) to (0, 100), that is due north along x = 0.
    line.SetSingleSection(0, 0, 0, 0, 100, 0, 0, 100, 0, 0, 0, 0, 0);
    sent.AddLine(line, -1);
    CSession::sAddMainLine descriptor = CSession::NewMainLineDescriptor();
    // Path, record number 5 and kind repeat those of the line added above, which ties the
    // descriptor to it.
    std::strcpy(descriptor.szPath, "C:\\lines\\a.pro");
    descriptor.nRecNo = 5;
    descriptor.nKind = CSurveyLine::KIND_LINE;
    descriptor.nWingOffset = 1;
    // The distance of 25 turns up twice in the result: in the name "L1 (25)" and as the shift in
    // x.
    descriptor.dWingOffset = 25;
    sent.SetMainLineDescriptor(1, descriptor);
    sent.m_nContents = CSession::CONTENTS_ALL;
    const Bytes payload = Archived(sent);

    m_decoder->Store(cmdSessionSettings, payload.data(), payload.size());
    ASSERT_TRUE(Logged("[I] Received new session settings"));
    std::lock_guard lock(State().m_setupMutex);
    const CSurveyLine* wing = State().m_session.GetMainLine(1);
    ASSERT_NE(wing, nullptr);
    EXPECT_EQ(wing->name, "L1 (25)");
    ASSERT_EQ(wing->GetSectionCount(), 1);
    // Right of northward travel is east.
    EXPECT_NEAR(wing->Sections()[0].GetDefinition().startX, 25, 1e-9);
    // Both ends move by the same 25, so the wing runs parallel to its main line.
    EXPECT_NEAR(wing->Sections()[0].GetDefinition().endX, 25, 1e-9);
}

TEST_F(RxDecoderTest, EventSettingsOpenTheirBuffersOnce)
{
    CEventingWrapperVector settings;
    // The count in the header is set by hand and has to agree with the number of entries.
    settings.m_header.entryCount = 1;
    settings.m_entries.resize(1);
    const Bytes payload = Archived(settings);

    m_decoder->Store(cmdEventSettings, payload.data(), payload.size());
    m_decoder->Store(cmdEventSettings, payload.data(), payload.size());
    // Compares the whole log: two messages give two update lines but one line about opening the
    // buffers.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"[I] Initialized new Event Settings IPC buffer",
                                                     "[D] Send Updated Event Settings to IPC",
                                                     "[D] Send Updated Event Settings to IPC"}));

    State().ClearMessages();
    // Half an archive, sent to a decoder whose buffers are already open, is reported as an error
    // once.
    m_decoder->Store(cmdEventSettings, payload.data(), payload.size() / 2);
    EXPECT_EQ(CountLoggedStartingWith("[E] Unable to decode 'Event Settings': "), 1);
}

TEST_F(RxDecoderTest, GridUpdateRectangleReachesItsRing)
{
    CRealRect rect;
    rect.left = 1;
    rect.top = 2;
    rect.right = 30;
    rect.bottom = 40;
    Bytes payload;
    ASSERT_TRUE(Vyk::SaveToByteVector(payload, rect, 64));
    m_decoder->Store(cmdSwalemoorResults, payload.data(), payload.size());
    // A rectangle that is taken over leaves no line in the log, so an empty log is part of the
    // check.
    EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
    CGridUpdateRectangleBuffer reader;
    ASSERT_TRUE(reader.OpenReader());
    // One rectangle was sent, so the union is that rectangle, with left 1 and right 30.
    const CRealRectPosUp seen = reader.ReadUnion(CVYKTime());
    EXPECT_EQ(seen.left, 1);
    EXPECT_EQ(seen.right, 30);
}

// Archive errors of the peer's bytes are logged and end only that message.
TEST_F(RxDecoderTest, ArchiveErrorsAreLoggedPerMessage)
{
    struct Case
    {
        int type;
        Bytes payload;
        const char* line;
    };
    const Case cases[] = {
        {cmdSwalemoorResults, Bytes{1, 2, 3}, "[E] Unable to decode 'Swalemoor Results': "},
        {cmdSwalemoorResults, Bytes{}, "[E] Unable to decode 'Swalemoor Results': "},
        {cmdEventSettings, Bytes{1, 2, 3}, "[E] Unable to decode 'Event Settings': "},
        {cmdSessionSettings, Bytes{8, 0, 0, 0, 0xFF}, "[E] Unable to decode 'Session Settings': "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        State().ClearMessages();
        // Each case starts with its own decoder, so nothing carries over from the case before.
        m_decoder = std::make_unique<RxDecoder>();
        // In the empty case data() may be null; the size of 0 goes with it, and the message still
        // has to be reported as undecodable.
        m_decoder->Store(c.type, c.payload.data(), c.payload.size());
        EXPECT_EQ(CountLoggedStartingWith(c.line), 1) << ::testing::PrintToString(Messages());
    }
}

} // namespace rx_decoder_test
