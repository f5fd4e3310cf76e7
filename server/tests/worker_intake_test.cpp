// The intake of the acquisition program's buffers, against real buffers in a
// namespace of each test's own; the worker has no thread and no socket here:
// a transmit client without a connection stands for a connected controller.
#include "server/tests/server_test_support.h"
#include "server/worker_thread.h"
#include "server_results/monitor_settings.h"
#include "server_results/result_catalogue.h"
#include "ipc/suite/session_buffer_io.h"
#include "platform/net/share_service.h"
#include "survey/event_settings.h"
#include "survey/session.h"

#include "core/unicode.h"
#include "platform/mfc/carchive.h"
#include "platform/mfc/cmemfile.h"

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>

#include <filesystem>
#include <functional>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Size of one result record in the SIM_RESULT test. It is both the record size given to the block
// and the stride used to find a record, so record r starts at r * 496 and fields such as the node
// id at offset 8 are counted from there.
constexpr std::size_t kResultRecordSize = 496;

// Copies the value bytewise, because the record offsets used here need not suit the alignment of
// an int32. There is no bounds check: the caller provides a record of at least offset + 4 bytes.
void PutInt32At(std::uint8_t* record, std::size_t offset, std::int32_t value)
{
    std::memcpy(record + offset, &value, sizeof value);
}

// Writes eight bytes in the same unaligned way, so the record must reach offset + 8.
void PutDoubleAt(std::uint8_t* record, std::size_t offset, double value)
{
    std::memcpy(record + offset, &value, sizeof value);
}

std::int32_t Int32At(const std::uint8_t* bytes, std::size_t offset)
{
    std::int32_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// Describes one block for MakeBuffer. The size is the capacity in bytes, while filled is the
// record count reported to readers, and neither is derived from data. A block {3, 64, 8, 2, ...}
// with 64 bytes of data therefore offers a reader only 2 * 8 = 16 of them. Data may be empty, in
// which case nothing is copied in.
struct BlockLayout
{
    int id;
    std::uint32_t size;
    std::uint32_t recordSize;
    std::uint32_t filled;
    std::vector<std::uint8_t> data;
};

// Makes (or extends) a buffer as its owner; the handle keeps it alive.
std::unique_ptr<CNamedIpcBuffer> MakeBuffer(const CString& name, const std::vector<BlockLayout>& blocks)
{
    auto buffer = std::make_unique<CNamedIpcBuffer>(name, 1);
    EXPECT_TRUE(buffer->Lock());
    Vyk::MultiIPCBuffer& multi = buffer->Buffer();
    for (const BlockLayout& layout : blocks) {
        const std::uint32_t index = multi.AddBlock(layout.id, layout.size, layout.recordSize);
        // The copy is cut at the block's capacity, so a layout with more data than size cannot run
        // into the next block.
        if (!layout.data.empty())
            std::memcpy(multi.GetBlockData(index), layout.data.data(), std::min<std::size_t>(layout.data.size(), layout.size));
        multi.SetRecordCount(index, layout.filled);
    }
    buffer->Unlock();
    return buffer;
}

// Gives each test a worker that is driven by direct calls. Tests create buffers as the acquisition
// program would, call one intake method or ProcessIpcData, and then look at the state, the
// wrappers, the encoder's pending requests or the commands queued for a client.
class WorkerIntake : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counter is shared by the tests of one process and the process id separates parallel
        // runs, so no test finds buffers of another. The namespace has to be set before the first
        // buffer is made.
        static std::atomic<int> counter{0};
        const std::string space = "wi" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        ::setenv("VYK_IPC_NAMESPACE", space.c_str(), 1);
        ClearServerMessages();
        SetServerMessageSwitches({1, 1, 1, 0, false});
        state = std::make_unique<CServerState>();
        worker = std::make_unique<CWorkerThread>(&document, state.get(), &app);
        // The worker asks this function for the time and gets the fixture's current value of now,
        // so a test moves time by assigning to now and never has to sleep.
        worker->SetClock([this] { return now; });
    }

    void TearDown() override
    {
        // The worker goes first because it was given a plain pointer to the state.
        worker.reset();
        // The lists leave their records to their owner.
        state->objectDefinitions.DeleteAll();
        state->nodeDefinitions.DeleteAll();
        state->observationDefinitions.DeleteAll();
        state.reset();
        ::unsetenv("VYK_IPC_NAMESPACE");
    }

    // Adds a client under the list's mutex and returns a reference that stays valid when more
    // clients are added, since the list holds pointers. The client has no connection, so its
    // commands stay queued and tests read them with Commands or Pop.
    CTxClientSocket& AddClient()
    {
        std::lock_guard lock(worker->transmit.clientListMutex);
        worker->transmit.clients.push_back(std::make_unique<CTxClientSocket>());
        return *worker->transmit.clients.back();
    }

    // The settings buffer of a child channel, made by the test as the parent.
    CNamedIpcBuffer& MakeSettings(const std::vector<BlockLayout>& blocks)
    {
        // The name is the channel's prefix plus _SETTINGS, here 00001234_0001_SETTINGS. The
        // fixture keeps the handle so that the buffer outlives this call and the worker can read
        // it later in the test.
        settings = MakeBuffer(CString(prefix) + "_SETTINGS", blocks);
        worker->SetChildChannel(std::make_unique<CChildProcess>(CString(prefix)));
        return *settings;
    }

    // Counts the requests of one type that wait in the encoder. Nothing in these tests takes them
    // out, so the count adds up over successive passes.
    int CountRequests(std::int32_t type)
    {
        int count = 0;
        for (std::int32_t request : worker->encoder.PendingRequests())
            count += request == type ? 1 : 0;
        return count;
    }

    const char* prefix = "00001234_0001";
    CVYKTime now = CVYKTime(2026, 12, 14, 12, 0, 0.0);
    CBrimlodeDoc document;
    CBrimlodeApp app;
    std::unique_ptr<CServerState> state;
    std::unique_ptr<CWorkerThread> worker;
    std::unique_ptr<CNamedIpcBuffer> settings;
};

TEST_F(WorkerIntake, ResultGroupIsPackedAtOnceThenOnlyStrictlyAfterItsInterval)
{
    // With general and raw data switched off, the result group is the one whose packing the steps
    // measure.
    state->broadcastGeneralData = 0;
    state->broadcastRawData = 0;
    state->resultUpdateRate = 2.0;
    AddClient();

    struct Step
    {
        double secondsLater;
        int packedSoFar;
    };
    // The first pass packs at once. At +2.0 exactly the interval has passed but not been exceeded,
    // so packing waits until +2.001. The interval then runs from that pass: +4.001 is exactly 2 s
    // later and does not pack, +4.002 does.
    const Step steps[] = {{0.0, 1}, {1.0, 1}, {2.0, 1}, {2.001, 2}, {3.0, 2}, {4.001, 2}, {4.002, 3}};
    const CVYKTime start = now;
    for (const Step& step : steps) {
        // Each time is computed from the start and not from the previous step, so the offsets in
        // the table are absolute.
        now = start + step.secondsLater;
        worker->ProcessIpcData();
        EXPECT_EQ(CountRequests(cmdResultData), step.packedSoFar) << "at +" << step.secondsLater << " s";
    }
}

TEST_F(WorkerIntake, WithoutClientNothingIsPackedAndDisplaySettingsWaitsForTheFirstPassWithOne)
{
    MakeSettings({{1, 400, 40, 1, {}}});
    ASSERT_TRUE(worker->ReadSettingsBlocks());
    ASSERT_TRUE(worker->displaySettingsPending);

    // A pass without a client must leave the pending flag set. If it were cleared here, the
    // display settings would never reach a controller that connects later.
    worker->ProcessIpcData();
    EXPECT_TRUE(worker->encoder.PendingRequests().empty());
    EXPECT_TRUE(worker->displaySettingsPending);

    CTxClientSocket& client = AddClient();
    worker->ProcessIpcData();
    EXPECT_FALSE(worker->displaySettingsPending);
    // The settings were read before this client joined, so it has no cmdServerSettings, only the
    // display settings that were held back.
    EXPECT_EQ(client.Commands(), std::vector<std::int32_t>{cmdDisplaySettings});
    // The idle pass must not have used up the groups' intervals: the clock has not moved, yet all
    // three groups are packed now.
    EXPECT_EQ(CountRequests(cmdResultData), 1);
    EXPECT_EQ(CountRequests(cmdRawData), 1);
    EXPECT_EQ(CountRequests(cmdGeneralData), 1);
}

TEST_F(WorkerIntake, DisabledTideStrategyBufferCarriesAnEmptyContainerInEachBlock)
{
    // The blocks differ in id, content and number of filled records, so a replacement that
    // depended on any of these would show.
    const auto tide = MakeBuffer("TIDE_STRAT", {{3, 64, 8, 2, std::vector<std::uint8_t>(64, 0xAB)},
                                                {4, 64, 8, 1, std::vector<std::uint8_t>(64, 0xCD)},
                                                {5, 64, 8, 3, std::vector<std::uint8_t>(64, 0xEF)}});
    std::vector<std::unique_ptr<sBufferWrapper>> wrappers;
    // The blanks around the name are stripped. Without that, the wrapper would neither find the
    // buffer nor match the entry in the disabled list.
    wrappers.push_back(CWorkerThread::CreateBufferWrapper(" TIDE_STRAT "));
    worker->PackBuffers(wrappers, {CString("TIDE_STRAT")});

    ASSERT_EQ(wrappers[0]->blocks.size(), 3u);
    // These eight bytes replace each block's data and length when the buffer's name is in the list
    // of disabled ones. The first block, for instance, would otherwise give 16 bytes.
    const std::vector<std::uint8_t> empty{1, 0, 0, 0, 0, 0, 0, 0};
    for (const auto& block : wrappers[0]->blocks) {
        EXPECT_EQ(block->data, empty) << "block " << block->blockNumber;
        EXPECT_EQ(block->dataLength, 8);
    }

    // Enabled, the same buffer gives its own bytes: records filled x size.
    worker->PackBuffers(wrappers, {});
    EXPECT_EQ(wrappers[0]->blocks[0]->data, std::vector<std::uint8_t>(16, 0xAB));
    EXPECT_EQ(wrappers[0]->blocks[2]->dataLength, 24);
}

// A block is copied out again only when its writer changed it; a payload
// that holds the earlier copy keeps it unchanged, and once no payload holds
// it, that memory takes the next copy.
TEST_F(WorkerIntake, OnlyWrittenBlocksAreCopiedAgainAndHeldCopiesStayAsTheyWere)
{
    // The second block is never written again, so it shows that a change in one block does not
    // cause a copy of its neighbour.
    const auto owner = MakeBuffer("SIM_COPY", {{11, 64, 64, 1, std::vector<std::uint8_t>(64, 0x11)},
                                               {12, 64, 64, 1, std::vector<std::uint8_t>(64, 0x22)}});
    // Index 0 is the first block, as GetBlockData counts from zero. An assertion that fails in
    // here leaves only the lambda, not the test.
    const auto write = [&owner](std::uint8_t value) {
        ASSERT_TRUE(owner->Lock());
        std::memset(owner->Buffer().GetBlockData(0), value, 64);
        owner->Unlock();
    };
    std::vector<std::unique_ptr<sBufferWrapper>> wrappers;
    wrappers.push_back(CWorkerThread::CreateBufferWrapper("SIM_COPY"));
    worker->PackBuffers(wrappers, {});
    ASSERT_EQ(wrappers[0]->blocks.size(), 2u);
    sBlockWrapper& first = *wrappers[0]->blocks[0];
    sBlockWrapper& second = *wrappers[0]->blocks[1];
    // Share gives a counted handle on the block's current bytes, which stands for a payload that
    // is still waiting to be sent.
    auto held = first.data.Share();
    const auto heldSecond = second.data.Share();

    worker->PackBuffers(wrappers, {});
    // This compares handles and not contents, so it fails even if a needless copy has equal bytes.
    EXPECT_EQ(first.data.Share(), held) << "an unchanged block is not copied again";

    write(0x33);
    worker->PackBuffers(wrappers, {});
    EXPECT_EQ(first.data, std::vector<std::uint8_t>(64, 0x33));
    EXPECT_EQ(*held, std::vector<std::uint8_t>(64, 0x11)) << "the held copy changed under its holder";
    EXPECT_EQ(second.data.Share(), heldSecond);

    // Only the address is remembered. It is compared later and never read through, because the
    // last handle on that memory is given up in the next step.
    const std::vector<std::uint8_t>* released = held.get();
    held.reset();
    // Holding the present copy as well means the next write cannot go into it, which leaves the
    // released memory as the one to take.
    const auto current = first.data.Share();
    write(0x44);
    worker->PackBuffers(wrappers, {});
    EXPECT_EQ(first.data, std::vector<std::uint8_t>(64, 0x44));
    EXPECT_EQ(first.data.Share().get(), released) << "the released copy's memory is not reused";
    EXPECT_EQ(*current, std::vector<std::uint8_t>(64, 0x33));
}

// Blocks go out when their time is newer than the last send's: new bytes
// must get a newer time even when their writer stamped them no later than
// the copy before (two writes in one millisecond, or its clock set back),
// else the last of them never goes out once nothing more is written.
TEST_F(WorkerIntake, NewBytesAlwaysGetATimeNewerThanTheCopyBeforeThem)
{
    const CVYKTime first = CVYKTime(2026, 12, 14, 12, 0, 0.5);
    const auto owner = MakeBuffer("SIM_TIMES", {{11, 64, 64, 1, std::vector<std::uint8_t>(64, 0x11)}});
    std::uint8_t value = 0x11;
    // Every call fills the block with a new value, so the content always changes even where the
    // time does not advance.
    const auto write = [&](const CVYKTime& time) {
        ASSERT_TRUE(owner->Lock());
        std::memset(owner->Buffer().GetBlockData(0), ++value, 64);
        owner->Buffer().SetBlockTime(0, time);
        owner->Unlock();
    };
    std::vector<std::unique_ptr<sBufferWrapper>> wrappers;
    wrappers.push_back(CWorkerThread::CreateBufferWrapper("SIM_TIMES"));
    write(first);
    worker->PackBuffers(wrappers, {});
    ASSERT_EQ(wrappers[0]->blocks.size(), 1u);
    // This reference is used across all the cases, which relies on PackBuffers keeping its block
    // wrappers while the block count stays the same.
    const sBlockWrapper& block = *wrappers[0]->blocks[0];
    EXPECT_EQ(block.timeStamp, first);

    struct Case
    {
        const char* what;
        double writtenAfterFirst; // seconds; NAN: nothing written
        double expectedAfterFirst;
    };
    // The cases build on each other, so their order matters. A write stamped +0 is not newer than
    // the copy at +0 and becomes +0.001. A write at -5 follows a copy at +0.001 and becomes
    // +0.002, and the next one at +0 becomes +0.003. A write at +10 is newer than that and keeps
    // its own time.
    const Case cases[] = {
        {"same millisecond", 0.0, 0.001},
        {"nothing new", NAN, 0.001},
        {"clock set back", -5.0, 0.002},
        {"same millisecond again", 0.0, 0.003},
        {"a newer time is the writer's", 10.0, 10.0},
    };
    for (const Case& c : cases) {
        // NAN is not equal to itself, so the case without a write has to be recognised with isnan.
        if (!std::isnan(c.writtenAfterFirst))
            write(first + c.writtenAfterFirst);
        worker->PackBuffers(wrappers, {});
        // The tolerance is far below the one millisecond step, so a time that was raised once too
        // often or not at all still fails.
        EXPECT_NEAR(block.timeStamp - first, c.expectedAfterFirst, 1e-6) << c.what;
        EXPECT_EQ(block.data, std::vector<std::uint8_t>(64, value)) << c.what;
    }
}

// A large block is copied whole. While one copy is still being sent and the
// next waits in the newest payload, a change goes into whichever of them
// was let go first, not into new memory.
TEST_F(WorkerIntake, LargeBlockCopiesReuseWhicheverEarlierCopyWasLetGo)
{
    // This is 6 MiB, held in a single block with a single record.
    constexpr std::uint32_t kSize = 6u << 20;
    // The term i * 7 repeats every 256 bytes, and i / 4093 shifts it as the block goes on, so
    // misplaced pieces show up too. Patterns of different seeds differ in every byte for the seeds
    // 1 to 4, so any part left over from an older copy is noticed.
    const auto pattern = [](std::uint8_t seed) {
        std::vector<std::uint8_t> bytes(kSize);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 4093);
        return bytes;
    };
    const auto owner = MakeBuffer("SIM_LARGE", {{11, kSize, kSize, 1, pattern(1)}});
    const auto write = [&owner](const std::vector<std::uint8_t>& bytes) {
        ASSERT_TRUE(owner->Lock());
        std::memcpy(owner->Buffer().GetBlockData(0), bytes.data(), bytes.size());
        owner->Buffer().SetRecordCount(0, 1);
        owner->Unlock();
    };
    std::vector<std::unique_ptr<sBufferWrapper>> wrappers;
    wrappers.push_back(CWorkerThread::CreateBufferWrapper("SIM_LARGE"));
    worker->PackBuffers(wrappers, {});
    ASSERT_EQ(wrappers[0]->blocks.size(), 1u);
    sBlockWrapper& block = *wrappers[0]->blocks[0];
    EXPECT_TRUE(block.data == pattern(1));

    // From here on the block has three generations in play: sending keeps pattern 1, newest keeps
    // pattern 2, and the block itself goes on to pattern 3.
    auto sending = block.data.Share();
    write(pattern(2));
    worker->PackBuffers(wrappers, {});
    EXPECT_TRUE(block.data == pattern(2));
    auto newest = block.data.Share();

    // Both earlier copies held: the change needs memory of its own.
    write(pattern(3));
    worker->PackBuffers(wrappers, {});
    EXPECT_TRUE(block.data == pattern(3));
    EXPECT_TRUE(*sending == pattern(1)) << "a copy being sent changed";
    EXPECT_TRUE(*newest == pattern(2)) << "a copy waiting to be sent changed";

    // The copy being sent is let go, the newer ones are still held.
    const std::vector<std::uint8_t>* released = sending.get();
    sending.reset();
    // Patterns 2 and 3 are now both held, so the memory of pattern 1 is the one earlier copy free
    // to take pattern 4. It is not the most recent one, so remembering just the last copy would
    // not be enough.
    const auto waiting = block.data.Share();
    write(pattern(4));
    worker->PackBuffers(wrappers, {});
    EXPECT_TRUE(block.data == pattern(4));
    EXPECT_EQ(block.data.Share().get(), released) << "the copy let go first is not reused";
    EXPECT_TRUE(*newest == pattern(2));
    EXPECT_TRUE(*waiting == pattern(3));
}

TEST_F(WorkerIntake, ResultBufferKindsGiveTheirEmptyRecordAndOthersNothing)
{
    for (const char* name : {"ANCHOR_RES", "PIPE_RESULT", "ADCP_RESULTS", "MONITOR_RES", "TIDE_SOURCE",
                             "TIDE_STRAT", "FLS_RESULTS"}) {
        sBlockWrapper block;
        CWorkerThread::ReadResultBuffer(name, block);
        EXPECT_FALSE(block.data.empty()) << name;
        EXPECT_EQ(block.dataLength, static_cast<int>(block.data.size())) << name;
    }
    // The name is matched with its case: tide_strat is not TIDE_STRAT and counts as an unknown
    // kind. The wrapper starts with data so that the test shows old content being removed, not
    // merely left out.
    sBlockWrapper other;
    other.data = {1, 2, 3};
    other.dataLength = 3;
    CWorkerThread::ReadResultBuffer("tide_strat", other);
    EXPECT_TRUE(other.data.empty());
    EXPECT_EQ(other.dataLength, 0);
}

TEST_F(WorkerIntake, PrimaryComputationWithoutObjectsIsComputationZero)
{
    // Zero asks for the primary computation, which would come from the objects. With none defined
    // the result has to be a plain 0.
    state->broadcastComputation = 0;
    state->broadcastGeneralData = 0;
    state->broadcastRawData = 0;
    AddClient();
    worker->ProcessIpcData();
    EXPECT_EQ(state->currentComputation, 0);

    state->broadcastComputation = 7;
    // Time moves on so that the second pass is not held back by the update interval. A computation
    // other than zero is taken as given, although no object is defined.
    now = now + 5.0;
    worker->ProcessIpcData();
    EXPECT_EQ(state->currentComputation, 7);
}

TEST_F(WorkerIntake, SettingsBlocksCarryTheirDescriptorsAndTheRecordingState)
{
    struct Case
    {
        std::int32_t value;
        int recording;
        int paused;
        int headerState;
    };
    // The value 1 means recording and 2 means recording but paused. Anything else, such as 5,
    // counts as not recording, and the header state follows these two flags instead of repeating
    // the value.
    const Case cases[] = {{2, 1, 1, 2}, {1, 1, 0, 1}, {0, 0, 0, 0}, {5, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        state->recording = 0;
        state->paused = 0;
        std::vector<std::uint8_t> value(4);
        PutInt32At(value.data(), 0, c.value);
        MakeSettings({{1, 400, 40, 3, {}}, {96, 4, 4, 1, value}});
        ASSERT_TRUE(worker->ReadSettingsBlocks());
        EXPECT_EQ(state->recording, c.recording);
        EXPECT_EQ(state->paused, c.paused);
        EXPECT_EQ(state->GetHeaderState(), c.headerState);
        // Both the test's handle and the worker's channel are dropped, and the namespace is
        // renamed. MakeBuffer would otherwise extend the buffer of the previous case, and its
        // first block 96 would still be there.
        settings.reset();
        worker->SetChildChannel(nullptr);
        // A fresh buffer for the next case.
        ::setenv("VYK_IPC_NAMESPACE", (std::string(::getenv("VYK_IPC_NAMESPACE")) + "x").c_str(), 1);
    }
}

TEST_F(WorkerIntake, SettingsDescriptorsNameThePrefixAndRaiseTheIdentifierOnEveryRead)
{
    // Block 1 has 40 byte records, so offset 40 puts the name into the second record. The first
    // stays zero.
    std::vector<std::uint8_t> names(400);
    std::memcpy(names.data() + 40, "SIM_RESULT", 10);
    std::vector<std::uint8_t> value(4);
    PutInt32At(value.data(), 0, 1);
    MakeSettings({{1, 400, 40, 2, names}, {96, 4, 4, 1, value}, {7, 100, 0, 0, {}}});
    CTxClientSocket& client = AddClient();

    const int before = state->settingsId;
    ASSERT_TRUE(worker->ReadSettingsBlocks());
    ASSERT_TRUE(worker->ReadSettingsBlocks());
    EXPECT_EQ(state->settingsId, before + 2);
    // Both reads announce the settings, but one cmdServerSettings is waiting: the client does not
    // collect the same command twice.
    EXPECT_EQ(client.Commands(), std::vector<std::int32_t>{cmdServerSettings});

    const std::vector<std::uint8_t>& bytes = state->settingsBytes;
    // Block 1: 80 bytes of data; block 96: 4; block 7 (no records): 0.
    ASSERT_EQ(bytes.size(), 3 * 68u + 80 + 4 + 0);
    // Walks the bytes as descriptor, data, descriptor, data. With 68 bytes per descriptor the
    // three start at 0, 148 and 220, and the last one ends at 288 because its block has no data.
    std::size_t at = 0;
    const int expectedLengths[] = {80, 4, 0};
    const int expectedIds[] = {1, 96, 7};
    for (int b = 1; b <= 3; ++b) {
        const std::uint8_t* head = bytes.data() + at;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(head)), prefix);
        // The prefix has 13 characters, so this is its terminating zero.
        EXPECT_EQ(head[13], 0);
        // Offset 32 holds the block's number counted from 1, offset 36 its id, and offset 52 the
        // number of data bytes that follow. A reader needs that last value to find the next
        // descriptor.
        EXPECT_EQ(Int32At(head, 32), b);
        EXPECT_EQ(Int32At(head, 36), expectedIds[b - 1]);
        EXPECT_EQ(Int32At(head, 52), expectedLengths[b - 1]);
        EXPECT_EQ(Int32At(head, 56), 0);
        EXPECT_EQ(Int32At(head, 60), 3);
        EXPECT_EQ(Int32At(head, 64), 0);
        at += 68 + static_cast<std::size_t>(expectedLengths[b - 1]);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 68 + 40)), "SIM_RESULT");
}

TEST_F(WorkerIntake, SettingsReadWithoutBufferChangesNothing)
{
    // Bytes of an earlier read are put in place first. A failed read drops them so that outdated
    // settings are not sent, but it leaves the identifier alone because there is nothing new to
    // announce.
    state->settingsBytes = {1, 2, 3};
    const int before = state->settingsId;
    EXPECT_FALSE(worker->ReadSettingsBlocks());
    EXPECT_EQ(state->settingsId, before);
    EXPECT_TRUE(state->settingsBytes.empty());
    EXPECT_FALSE(worker->displaySettingsPending);
}

TEST_F(WorkerIntake, SteeredOnlyKeepsReferencePointAndSteeredNodeRecordsInOrder)
{
    // One object (id 10) steered by node 3; node 1 is its reference point,
    // node 2 lies elsewhere on it, node 99 is unknown.
    std::uint8_t* object = state->objectDefinitions.AppendNewRecord();
    PutInt32At(object, ObjDefLayout::kId, 10);
    // Offset 252 of the object definition holds the id of the node that steers it.
    PutInt32At(object, 252, 3);
    struct Node
    {
        int id;
        double x;
    };
    for (const Node& n : {Node{1, 0.0}, Node{2, 1.5}, Node{3, 2.0}}) {
        std::uint8_t* node = state->nodeDefinitions.AppendNewRecord();
        PutInt32At(node, NodeDefLayout::kId, n.id);
        PutInt32At(node, NodeDefLayout::kObjectId, 10);
        PutDoubleAt(node, NodeDefLayout::kX, n.x);
    }

    // The order differs from that of the definitions, so the test can tell whether the records
    // keep the buffer's order or are sorted by node.
    const int nodeOrder[] = {2, 3, 99, 1};
    std::vector<std::uint8_t> records(std::size(nodeOrder) * kResultRecordSize);
    for (std::size_t r = 0; r < std::size(nodeOrder); ++r) {
        PutInt32At(records.data() + r * kResultRecordSize, 8, nodeOrder[r]);
        // The marker tells which source record a kept one came from, so a record whose id was
        // moved without its remaining bytes would be noticed.
        records[r * kResultRecordSize + 100] = static_cast<std::uint8_t>(r + 1);
    }
    const auto results = MakeBuffer("SIM_RESULT", {{27, static_cast<std::uint32_t>(records.size()),
                                                    static_cast<std::uint32_t>(kResultRecordSize), 4, records}});
    std::vector<std::unique_ptr<sBufferWrapper>> wrappers;
    wrappers.push_back(CWorkerThread::CreateBufferWrapper("SIM_RESULT"));
    // The selection applies to the buffer this plain pointer names. The wrapper owns the buffer,
    // so the pointer is good only as long as the wrapper lives.
    state->position2Buffer = wrappers[0]->buffer.get();

    state->broadcastSteeredOnly = 0;
    worker->PackBuffers(wrappers, {});
    EXPECT_EQ(wrappers[0]->blocks[0]->recordsFilled, 4);

    // The writer changes nothing between the two passes. Turning the switch on has to take effect
    // all the same, even though an unchanged block is normally not copied again.
    state->broadcastSteeredOnly = 1;
    worker->PackBuffers(wrappers, {});
    const sBlockWrapper& block = *wrappers[0]->blocks[0];
    ASSERT_EQ(block.recordsFilled, 2);
    ASSERT_EQ(block.dataLength, 2 * static_cast<int>(kResultRecordSize));
    // Node 2 is neither steered nor a reference point and node 99 has no definition, so both go.
    // Source records 2 and 4 remain, for nodes 3 and 1, and move together without a gap.
    EXPECT_EQ(Int32At(block.data.data(), 8), 3);
    EXPECT_EQ(Int32At(block.data.data() + kResultRecordSize, 8), 1);
    EXPECT_EQ(block.data[100], 2);
    EXPECT_EQ(block.data[kResultRecordSize + 100], 4);
}

TEST_F(WorkerIntake, RawSelectionTakesTheSelectedSystemsObservationsAndAddsBlock26)
{
    // Looks up the first observation type whose record kind is 11 instead of fixing a number here.
    // It stays 0 if there is none, which the assertion below catches.
    int typeOf11 = 0;
    for (int type = 1; type <= 114 && typeOf11 == 0; ++type)
        typeOf11 = RecordKindOfObservationType(type) == 11 ? type : 0;
    ASSERT_NE(typeOf11, 0);

    struct Observation
    {
        int system;
        const char* buffer;
    };
    // Only the first observation meets both conditions, a selected system and the buffer SIM_RAW.
    // The second has the wrong system and the third another buffer.
    for (const Observation& o : {Observation{5, "SIM_RAW"}, Observation{6, "SIM_RAW"}, Observation{5, "SIM_OTHER"}}) {
        std::uint8_t* record = state->observationDefinitions.AppendNewRecord();
        PutInt32At(record, ObsDefLayout::kSystemId, o.system);
        PutInt32At(record, ObsDefLayout::kType, o.system == 5 ? typeOf11 : 1);
        std::strcpy(reinterpret_cast<char*>(record + 190), o.buffer);
    }
    state->selectedSystems.Add(5);
    state->rawGroup.wrappers.push_back(CWorkerThread::CreateBufferWrapper("SIM_RAW"));
    state->rawGroup.wrappers.push_back(CWorkerThread::CreateBufferWrapper("SIM_NONE"));

    worker->BuildRawBlockSelection();
    // Block 26 comes along with the selected kind 11. A buffer without any selected observation
    // gets no ids at all, not even 26.
    EXPECT_EQ(state->rawGroup.wrappers[0]->rawBlockIds, (std::set<int>{11, 26}));
    EXPECT_TRUE(state->rawGroup.wrappers[1]->rawBlockIds.empty());
}

TEST_F(WorkerIntake, ChangedSessionIdentityReadsTheSessionAgain)
{
    SessionBuffer writer;
    const std::vector<std::uint8_t> sessionBytes{9, 8, 7, 6};
    ASSERT_TRUE(writer.WriteBytes(sessionBytes.data(), sessionBytes.size()));
    state->sessionBuffer = std::make_unique<SessionBuffer>();

    // This record in block 34 identifies the session. The cases show which of its parts count: the
    // text at its start, compared without regard to case, and the values at 352 and 456.
    std::vector<std::uint8_t> identity(464);
    std::strcpy(reinterpret_cast<char*>(identity.data()), "Survey A");
    const auto general = MakeBuffer("SIM_GENERAL", {{1, 8, 8, 1, {}}, {34, 464, 464, 1, identity}});
    state->generalGroup.wrappers.push_back(CWorkerThread::CreateBufferWrapper("SIM_GENERAL"));
    state->position4Buffer = state->generalGroup.wrappers[0]->buffer.get();
    CTxClientSocket& client = AddClient();

    struct Change
    {
        const char* what;
        std::function<void(std::uint8_t*)> apply;
        bool readsAgain;
    };
    // The changes add up in the same record, so each case is compared with the one before it. The
    // last compares Survey B with SURVEY A, not with the first spelling.
    const Change changes[] = {
        {"first sight", [](std::uint8_t*) {}, true},
        {"unchanged", [](std::uint8_t*) {}, false},
        {"text case only", [](std::uint8_t* r) { std::strcpy(reinterpret_cast<char*>(r), "SURVEY A"); }, false},
        {"other byte", [](std::uint8_t* r) { r[200] = 1; }, false},
        {"int32 at 352", [](std::uint8_t* r) { PutInt32At(r, 352, 4); }, true},
        {"int32 at 456", [](std::uint8_t* r) { PutInt32At(r, 456, 1); }, true},
        {"text", [](std::uint8_t* r) { std::strcpy(reinterpret_cast<char*>(r), "Survey B"); }, true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply(identity.data());
        ASSERT_TRUE(general->Lock());
        // WriteBlock counts blocks from 1, unlike GetBlockData, so 2 is the block with id 34.
        general->WriteBlock(2, identity.data(), 464);
        general->Unlock();
        sCommandRecord record;
        // Empties the client's queue first, so that what is popped after the pass comes from this
        // change alone.
        while (client.Pop(record)) {
        }
        worker->PackBuffers(state->generalGroup.wrappers, {});
        std::vector<std::int32_t> after;
        while (client.Pop(record))
            after.push_back(record.command);
        EXPECT_EQ(after, change.readsAgain ? std::vector<std::int32_t>{cmdSessionSettings} : std::vector<std::int32_t>{});
    }
    // Only the leading bytes are compared, because what is read back may be longer than what was
    // written.
    EXPECT_EQ(std::vector<std::uint8_t>(state->sessionBytes.begin(), state->sessionBytes.begin() + 4), sessionBytes);
}

TEST_F(WorkerIntake, SessionBytesAreKeptWhenNothingNewWasPublished)
{
    SessionBuffer writer;
    const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5};
    ASSERT_TRUE(writer.WriteBytes(bytes.data(), bytes.size()));
    state->sessionBuffer = std::make_unique<SessionBuffer>();
    CTxClientSocket& client = AddClient();

    ASSERT_TRUE(worker->ReadSessionSettings());
    const std::vector<std::uint8_t> first = state->sessionBytes;
    ASSERT_GE(first.size(), bytes.size());
    state->sessionBytes.clear();
    // Nothing published since: the same bytes again, and 19 goes out again.
    ASSERT_TRUE(worker->ReadSessionSettings());
    EXPECT_EQ(state->sessionBytes, first);
    EXPECT_EQ(client.Commands(), std::vector<std::int32_t>{cmdSessionSettings});
}

TEST_F(WorkerIntake, SessionHistoryMissingLeavesItEmptyAndBroadcastsNothing)
{
    state->sessionHistoryBuffer = std::make_unique<SessionHistoryBuffer>();
    // The byte put in here makes the later check meaningful: the failed read has to clear it.
    state->sessionHistoryBytes = {1};
    CTxClientSocket& client = AddClient();
    EXPECT_FALSE(worker->ReadSessionHistory());
    EXPECT_TRUE(state->sessionHistoryBytes.empty());
    EXPECT_TRUE(client.Commands().empty());
}

TEST_F(WorkerIntake, MonitorReadLogsTheNumberOfSettings)
{
    CMonitorSettingsBuffer writer;
    ASSERT_TRUE(writer.OpenWriter());
    Vyk::Monitor::CMonitorSettingsCollection collection;
    collection.Add(std::make_unique<Vyk::Monitor::CSeabedCollisionSettings>());
    collection.Add(std::make_unique<Vyk::Monitor::CSeabedCollisionSettings>());
    ASSERT_TRUE(writer.Write(collection, now));
    // The writer has created and filled the buffer by now, so the reader has something to open.
    ASSERT_TRUE(state->monitorSettingsBuffer.OpenReader());
    CTxClientSocket& client = AddClient();

    ASSERT_TRUE(worker->ReadMonitorSettings());
    EXPECT_EQ(server_test::CountMessages("[D] Successfully read 2 Monitor settings from IPC buffer"), 1);
    EXPECT_EQ(client.Commands(), std::vector<std::int32_t>{cmdMonitorSettings});
}

TEST_F(WorkerIntake, SettingsLikeBuffersThatCannotBeReadLogAndBroadcastNothing)
{
    // No writer exists and no reader was opened for these buffers, so each read fails at once. The
    // client is there to show that a failure is not announced to it.
    CTxClientSocket& client = AddClient();
    EXPECT_FALSE(worker->ReadMonitorSettings());
    EXPECT_FALSE(worker->ReadTideSettings());
    EXPECT_FALSE(worker->ReadSharedDisplayFiles());
    EXPECT_FALSE(worker->ReadEventSettings());
    EXPECT_FALSE(worker->ReadGridUpdateArea());
    for (const char* line : {"[E] Failed while reading Monitor settings from IPC buffer",
                             "[E] Failed while reading Tide settings from IPC buffer",
                             "[E] Failed while reading Shared Display Files from IPC buffer",
                             "[E] Failed while reading Event settings from IPC buffer"})
        EXPECT_EQ(server_test::CountMessages(line), 1) << line;
    EXPECT_TRUE(client.Commands().empty());
}

TEST_F(WorkerIntake, BufferWrappersNoteMultibeamAndSkipEmptyNames)
{
    // A name made of blanks and tabs is empty once stripped and gives no wrapper, so callers have
    // to expect a null result.
    EXPECT_EQ(CWorkerThread::CreateBufferWrapper("  \t"), nullptr);
    // Multibeam is recognised from the blocks the buffer has, even while they hold no records.
    const auto multibeam = MakeBuffer("SIM_MBE", {{3, 8, 8, 0, {}}, {56, 8, 8, 0, {}}});
    EXPECT_TRUE(CWorkerThread::CreateBufferWrapper("SIM_MBE")->multibeam);
    // A buffer that does not exist yet still gets a wrapper, so that it can be picked up when its
    // owner creates it later.
    const auto absent = CWorkerThread::CreateBufferWrapper("SIM_LATER");
    ASSERT_NE(absent, nullptr);
    EXPECT_FALSE(absent->multibeam);
    EXPECT_EQ(absent->name, CString("SIM_LATER"));
}

TEST_F(WorkerIntake, BlockWrappersFollowTheBuffersBlockCount)
{
    std::vector<std::unique_ptr<sBufferWrapper>> wrappers;
    wrappers.push_back(CWorkerThread::CreateBufferWrapper("SIM_GROWING"));
    worker->PackBuffers(wrappers, {});
    EXPECT_TRUE(wrappers[0]->blocks.empty()); // not there yet: skipped

    auto buffer = MakeBuffer("SIM_GROWING", {{26, 16, 8, 1, std::vector<std::uint8_t>(16, 3)}});
    worker->PackBuffers(wrappers, {});
    ASSERT_EQ(wrappers[0]->blocks.size(), 1u);
    EXPECT_TRUE(wrappers[0]->firstBlockIs26);
    // The address is kept to show that a later pass fills the same wrapper. A new one would lose
    // the block's earlier copies and times.
    const sBlockWrapper* kept = wrappers[0]->blocks[0].get();

    worker->PackBuffers(wrappers, {});
    EXPECT_EQ(wrappers[0]->blocks[0].get(), kept); // reused

    ASSERT_TRUE(buffer->Lock());
    // The block is added to a buffer the worker already follows, so the next pass has to notice
    // the higher count and add a wrapper. No record count is set, yet 32 bytes are expected: a
    // ring block goes out at its whole size.
    buffer->Buffer().AddRingBlock(85, 32, 8);
    buffer->Unlock();
    worker->PackBuffers(wrappers, {});
    ASSERT_EQ(wrappers[0]->blocks.size(), 2u);
    EXPECT_EQ(wrappers[0]->blocks[1]->blockId, 85);
    EXPECT_EQ(wrappers[0]->blocks[1]->dataLength, 32);
    EXPECT_TRUE(wrappers[0]->blocks[1]->ring);
    EXPECT_EQ(wrappers[0]->blocks[1]->bufferBlockCount, 2);
}

// With "UNC Paths" on, what goes out names the share of this computer; the
// shares themselves go to the bookkeeping table of the test.
class WorkerIntakeUnc : public WorkerIntake
{
protected:
    // The base comes first because it creates the state that is filled in here. The share service
    // belongs to the whole process, so the previous one is kept and put back afterwards.
    void SetUp() override
    {
        WorkerIntake::SetUp();
        previous = vyk::net::SetShareService(service);
        state->SetHostName("survey1");
        state->SetShare("Proj", "/srv/data/");
        state->uncPaths = 1;
    }
    void TearDown() override
    {
        // Restored before the base tears down the worker and state, so that later tests do not
        // reach this test's service.
        vyk::net::SetShareService(previous);
        WorkerIntake::TearDown();
    }

    std::shared_ptr<server_test::CountingShareService> service = std::make_shared<server_test::CountingShareService>();
    std::shared_ptr<vyk::net::IShareService> previous;
};

// Reads a session back from the bytes meant for the client. The contents are set before Serialize
// runs, and the cast is needed because CMemFile takes a writable pointer, although loading only
// reads from it.
void LoadSession(const std::vector<std::uint8_t>& bytes, CSession& session)
{
    session.m_nContents = CSession::CONTENTS_ALL;
    CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load, 4096);
    session.Serialize(ar);
}

TEST_F(WorkerIntakeUnc, SessionLineFilesGoOutAsUncPathsAndLocalAgainWhenSwitchedOff)
{
    SessionBuffer writer;
    CSession session;
    // One file lies below the shared folder and one outside it. The second has no share to name
    // and must keep its path in both cases.
    session.m_LineFiles["/srv/data/Lines/L1.db"] = CTime();
    session.m_LineFiles["/elsewhere/L2.db"] = CTime();
    ASSERT_EQ(WriteSession(writer, session), 1);
    state->sessionBuffer = std::make_unique<SessionBuffer>();

    struct Case
    {
        int unc;
        std::set<std::string> files;
    };
    // The folder /srv/data/ is replaced by the computer and share name and the remaining slashes
    // are turned round. Switching back gives the local path again, so the conversion must not
    // overwrite the bytes kept from the buffer.
    const Case cases[] = {{1, {"\\\\survey1\\Proj\\Lines\\L1.db", "/elsewhere/L2.db"}},
                          {0, {"/srv/data/Lines/L1.db", "/elsewhere/L2.db"}}};
    for (const Case& c : cases) {
        state->uncPaths = c.unc;
        // The second read sees nothing newly published: it works on the
        // bytes kept from the first.
        ASSERT_TRUE(worker->ReadSessionSettings());
        CSession sent;
        LoadSession(state->sessionBytes, sent);
        CStringArray files;
        sent.GetLineFiles(&files);
        std::set<std::string> names;
        for (INT_PTR i = 0; i < files.GetSize(); ++i)
            names.insert(files[i].Str());
        EXPECT_EQ(names, c.files) << "UNC " << c.unc;
    }
}

TEST_F(WorkerIntakeUnc, RewrittenSessionCarriesTheWingLine)
{
    SessionBuffer writer;
    CSession session;
    CSurveyLine line("/elsewhere/a.pro", "L1", CSurveyLine::KIND_LINE, 5, Vyk::color{0, 0, 0, 1});
    line.SetSingleSection(0, 0, 0, 0, 100, 0, 0, 100, 0, 0, 0, 0, 0);
    session.AddLine(line, -1);
    CSession::sAddMainLine descriptor = CSession::NewMainLineDescriptor();
    // The path, record number 5 and kind repeat those of the line added above, which ties the
    // descriptor to it. Wing 1 with an offset of 25 then gives the name L1 (25).
    std::strcpy(descriptor.szPath, "/elsewhere/a.pro");
    descriptor.nRecNo = 5;
    descriptor.nKind = CSurveyLine::KIND_LINE;
    descriptor.nWingOffset = 1;
    descriptor.dWingOffset = 25;
    session.SetMainLineDescriptor(1, descriptor);
    ASSERT_EQ(WriteSession(writer, session), 1);
    state->sessionBuffer = std::make_unique<SessionBuffer>();

    ASSERT_TRUE(worker->ReadSessionSettings());
    // The main lines go out as the worker built them.
    const std::string wingName = "L1 (25)";
    const auto& bytes = state->sessionBytes;
    // Searching the raw bytes is enough, because the test itself never writes this name into the
    // session. It can be there only if the wing line was built before the session was written out
    // again.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), wingName.begin(), wingName.end()), bytes.end());
}

TEST_F(WorkerIntakeUnc, EventSettingsPathGoesOutAsUncPath)
{
    CEventingWrapperVector settings;
    CEventingWrapperVector::SetHeaderText(settings.m_header.text1, "/srv/data/Events/events.xml");
    EventSettingsBuffer writer;
    ASSERT_TRUE(writer.Open(settings));
    writer.Write(settings);
    ASSERT_TRUE(state->eventSettingsBuffer.OpenReader());

    ASSERT_TRUE(worker->ReadEventSettings());
    CEventingWrapperVector sent;
    // The sent bytes are loaded like a receiver would load them, so the test also covers that they
    // still form a complete archive after the path was changed.
    CMemFile file(state->eventBytes.data(), static_cast<UINT>(state->eventBytes.size()));
    CArchive ar(&file, CArchive::load, 4096);
    sent.Serialize(ar);
    EXPECT_EQ(CEventingWrapperVector::GetHeaderText(sent.m_header.text1).Str(),
              "\\\\survey1\\Proj\\Events\\events.xml");
}

TEST_F(WorkerIntakeUnc, SharedDisplayFilesMoveToTheUncFolderOfTheirLocalFolder)
{
    const server_test::TempFolder local("sdf");
    // Replaces the share from SetUp with a real folder. Drawings.v2 is created in it, while the
    // drawing itself is never written to disk.
    state->SetShare("Proj", CString(local.Path().string().c_str()));
    std::filesystem::create_directories(local.Path() / "Drawings.v2");
    const std::string drawing = (local.Path() / "Drawings.v2" / "harbour.zkf").string();

    CSharedDisplayFilesBuffer writer(true);
    ASSERT_TRUE(writer.OpenWriter());
    Vyk::SharedDisplayFiles::SharedFilesCollection files;
    files.files.push_back(std::make_unique<Vyk::SharedDisplayFiles::SharedCadFile>(Utf8ToUtf16(drawing)));
    ASSERT_TRUE(writer.Write(files, now));
    ASSERT_TRUE(state->sharedDisplayFilesBuffer.OpenReader());

    ASSERT_TRUE(worker->ReadSharedDisplayFiles());
    ASSERT_EQ(state->sharedDisplayFiles.files.size(), 1u);
    // The folder with a dot in its name stays a folder.
    EXPECT_EQ(Utf16ToUtf8(state->sharedDisplayFiles.files[0]->path),
              "\\\\survey1\\Proj\\Drawings.v2\\harbour.zkf");
}

} // namespace
