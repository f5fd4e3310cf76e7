// The worker's wait between passes: it ends as soon as there is something to
// do (a UI command, a controller's bytes, a broadcast of the encoder) instead
// of running out its time, and does not wait at all while a client can move
// on at once.
#include "link/message_header.h"
#include "link/tests/loopback_peer.h"
#include "server/tests/server_test_support.h"
#include "server/tests/worker_fixture.h"
#include "server/worker_thread.h"

#include "ipc/child_process.h"
#include "platform/kernel/process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using WaitClock = std::chrono::steady_clock;

double MillisecondsSince(WaitClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(WaitClock::now() - start).count();
}

// Far longer than any pass's wait: a wait that ran out would show plainly.
constexpr int kLongWaitMs = 20000;

class WorkerWaitTest : public WorkerFixture
{
protected:
    WorkerWaitTest() : WorkerFixture("ww", ServerMessageSwitches{1, 1, 0, 0, false}) {}

    // CMD_INIT with a settings buffer naming the buffers of the list's
    // positions (1 on), taken at once.
    void Start(const std::vector<const char*>& names = {"SIM_RESULT"})
    {
        CNamedIpcBuffer& settings = *parent->GetSettingsBuffer();
        ASSERT_TRUE(settings.Lock());
        Vyk::MultiIPCBuffer& multi = settings.Buffer();
        const auto records = static_cast<std::uint32_t>(names.size() + 1);
        const std::uint32_t index = multi.AddBlock(1, 40 * records, 40);
        for (std::size_t i = 0; i < names.size(); ++i)
            std::strncpy(reinterpret_cast<char*>(multi.GetBlockData(index) + 40 * (i + 1)), names[i], 13);
        multi.SetRecordCount(index, records);
        settings.Unlock();
        parent->WriteCommand(CMD_INIT);
        parent->SignalEvent(EVT_NEW_SETTINGS);
        ASSERT_FALSE(worker->HandleControllerCommand(1000));
        ASSERT_TRUE(worker->running);
    }

    // Passes until the listeners wait for connections.
    void PassesUntilListening()
    {
        for (int i = 0; i < 200 && !(worker->transmit.listeningSocket && worker->transmit.listeningSocket->IsAcceptPending() &&
                                     worker->receive.listeningSocket && worker->receive.listeningSocket->IsAcceptPending());
             ++i) {
            worker->RunPass();
            worker->IdleWait(1);
        }
    }

    // Milliseconds a long wait took while event ran on another thread after
    // a short delay (so the worker is inside its poll by then).
    double WaitWhile(const std::function<void()>& event)
    {
        std::thread other([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            event();
        });
        const auto start = WaitClock::now();
        worker->WaitForWork(kLongWaitMs);
        const double took = MillisecondsSince(start);
        other.join();
        return took;
    }
};

TEST_F(WorkerWaitTest, UiCommandEndsTheWaitAndIsTakenRightAfter)
{
    app.CreateUiEvent();
    // Before any start too: the wait for CMD_INIT hears the UI as well.
    EXPECT_LT(WaitWhile([this] { app.PostUiCommand(kUiCommandExit); }), kLongWaitMs / 2);
    EXPECT_TRUE(worker->HandleUiCommand());
}

TEST_F(WorkerWaitTest, AnEarlierWakeUpIsNotLost)
{
    app.PostUiCommand(kUiCommandResetSockets);
    const auto start = WaitClock::now();
    worker->WaitForWork(kLongWaitMs);
    EXPECT_LT(MillisecondsSince(start), kLongWaitMs / 2);
}

TEST_F(WorkerWaitTest, ControllerConnectingAndSendingEndTheWait)
{
    Start();
    PassesUntilListening();
    // With nothing to do the wait runs its time.
    const auto quietStart = WaitClock::now();
    worker->WaitForWork(100);
    EXPECT_GE(MillisecondsSince(quietStart), 90);

    int request = -1;
    EXPECT_LT(WaitWhile([&] { request = wire_test::ConnectLoopback(port + 1); }), kLongWaitMs / 2);
    ASSERT_GE(request, 0);

    // The new request connection is accepted and gets its receive issued.
    for (int i = 0; i < 50 && !(worker->receive.clients.size() == 1 &&
                                worker->receive.clients.front()->socket->IsReceivePending());
         ++i) {
        worker->RunPass();
        worker->IdleWait(1);
    }
    ASSERT_EQ(worker->receive.clients.size(), 1u);
    MessageHeader alive;
    alive.type = cmdAlive;
    std::vector<std::uint8_t> bytes;
    AppendMessageHeader(bytes, alive);
    EXPECT_LT(WaitWhile([&] { ASSERT_EQ(::send(request, bytes.data(), bytes.size(), MSG_NOSIGNAL), 16); }),
              kLongWaitMs / 2);
    ::close(request);
}

TEST_F(WorkerWaitTest, EncoderBroadcastToAnIdleClientEndsTheWait)
{
    Start();
    {
        std::lock_guard lock(worker->transmit.clientListMutex);
        worker->transmit.clients.push_back(std::make_unique<CTxClientSocket>());
    }
    auto payload = std::make_shared<EncodedPayload>();
    payload->type = cmdGeneralData;
    payload->full.assign(8, 1);
    EXPECT_LT(WaitWhile([&] { worker->encoder.StorePayload(cmdGeneralData, payload); }), kLongWaitMs / 2);
    EXPECT_EQ(worker->transmit.clients.front()->Commands(), std::vector<std::int32_t>{cmdGeneralData});
}

TEST_F(WorkerWaitTest, NoWaitWhileAClientHasACommandToSend)
{
    Start();
    CTxClientSocket* client = nullptr;
    {
        std::lock_guard lock(worker->transmit.clientListMutex);
        worker->transmit.clients.push_back(std::make_unique<CTxClientSocket>());
        client = worker->transmit.clients.back().get();
    }
    worker->transmit.QueueCommand(*client, cmdAlive, false);
    const auto start = WaitClock::now();
    worker->WaitForWork(kLongWaitMs);
    EXPECT_LT(MillisecondsSince(start), kLongWaitMs / 2);
}

} // namespace

TEST_F(WorkerWaitTest, ParentCommandEndsTheWaitAndIsTakenRightAfter)
{
    Start();
    parent->WriteCommand(CMD_PAUSE);
    parent->ResetEvent(EVT_SETTINGS_READ);
    // Only the named event: no wake-up of this process tells the worker.
    EXPECT_LT(WaitWhile([this] { parent->SignalEvent(EVT_NEW_SETTINGS); }), kLongWaitMs / 2);
    EXPECT_FALSE(worker->HandleControllerCommand(0));
    EXPECT_EQ(state->paused, 1);
    EXPECT_TRUE(parent->IsEventSignalled(EVT_SETTINGS_READ, 0));
}

// What a pass packs goes out in that pass, to every client, in one write
// each: no later pass, woken by the encoder, is needed for any group.
TEST_F(WorkerWaitTest, APassSendsEveryGroupItPackedToEveryClient)
{
    // A buffer of each group with a block of data: positions 1 (Result),
    // 5 (General) and 8 (Raw).
    std::vector<std::unique_ptr<CNamedIpcBuffer>> buffers;
    for (const auto& [name, id] :
         {std::pair{"SIM_RESULT", 5}, std::pair{"SIM_GENERAL", 40}, std::pair{"SIM_RAW", 11}}) {
        buffers.push_back(std::make_unique<CNamedIpcBuffer>(name, 1));
        CNamedIpcBuffer& buffer = *buffers.back();
        ASSERT_TRUE(buffer.Lock());
        const std::uint32_t block = buffer.Buffer().AddBlock(id, 400, 40);
        std::memset(buffer.Buffer().GetBlockData(block), 7, 400);
        buffer.Buffer().SetRecordCount(block, 10);
        buffer.Unlock();
    }
    Start({"SIM_RESULT", "", "", "", "SIM_GENERAL", "", "", "SIM_RAW"});
    worker->longestPackingWait = std::chrono::milliseconds(kLongWaitMs);
    PassesUntilListening();
    std::vector<int> readers;
    for (int i = 0; i < 3; ++i) {
        readers.push_back(wire_test::ConnectLoopback(port, nullptr, kLongWaitMs / 1000));
        ASSERT_GE(readers.back(), 0);
    }
    // Display settings still to go would come first in the pass under test.
    const auto served = [this] {
        std::lock_guard lock(worker->transmit.clientListMutex);
        return !worker->displaySettingsPending && worker->transmit.clients.size() == 3 &&
               std::all_of(worker->transmit.clients.begin(), worker->transmit.clients.end(),
                           [](const auto& client) { return client->state == 0 && !client->Count(); });
    };
    for (int i = 0; i < 500 && !served(); ++i) {
        worker->RunPass();
        worker->IdleWait(1);
    }
    ASSERT_TRUE(served());
    // What the passes so far sent is read and dropped.
    std::uint8_t scratch[4096];
    for (const int fd : readers)
        while (::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT) > 0) {
        }

    for (sUpdateGroup* group : {&state->generalGroup, &state->resultGroup, &state->rawGroup})
        group->lastSendTime = CVYKTime(); // due now
    worker->RunPass();
    for (const int fd : readers) {
        std::vector<std::int32_t> types;
        for (int i = 0; i < 3; ++i) {
            MessageHeader header;
            std::vector<std::uint8_t> payload;
            ASSERT_TRUE(wire_test::ReadMessage(fd, header, payload)) << i;
            types.push_back(header.type);
        }
        EXPECT_EQ(types, (std::vector<std::int32_t>{cmdGeneralData, cmdResultData, cmdRawData}));
        ::close(fd);
    }
}

// What bounds the wait: nothing before the start, nothing without a client,
// a group's next update once one is connected.
TEST_F(WorkerWaitTest, TimedStepsBoundTheWait)
{
    EXPECT_EQ(worker->MsUntilDue(), -1);
    Start();
    PassesUntilListening();
    EXPECT_EQ(worker->MsUntilDue(), -1);
    {
        std::lock_guard lock(worker->transmit.clientListMutex);
        worker->transmit.clients.push_back(std::make_unique<CTxClientSocket>());
    }
    state->broadcastGeneralData = state->broadcastResultData = state->broadcastRawData = 1;
    state->generalUpdateRate = state->resultUpdateRate = state->rawUpdateRate = 60.0;
    // Never packed: due at once.
    EXPECT_EQ(worker->MsUntilDue(), 0);
    worker->ProcessIpcData();
    const int due = worker->MsUntilDue();
    EXPECT_GT(due, 0);
    EXPECT_LE(due, 60001);
    // An interval of 0 is due at every pass (at most the clock's next tick).
    state->rawUpdateRate = 0.0;
    EXPECT_LE(worker->MsUntilDue(), 1);
}

// Intervals of any size as stored: years are a wait of at most a day, never
// an overflow of the milliseconds.
TEST_F(WorkerWaitTest, AnIntervalOfYearsIsAWaitOfAtMostADay)
{
    Start();
    PassesUntilListening();
    {
        std::lock_guard lock(worker->transmit.clientListMutex);
        worker->transmit.clients.push_back(std::make_unique<CTxClientSocket>());
    }
    state->broadcastGeneralData = state->broadcastResultData = state->broadcastRawData = 1;
    state->generalUpdateRate = state->resultUpdateRate = state->rawUpdateRate = 1e308;
    worker->ProcessIpcData();
    const int due = worker->MsUntilDue();
    EXPECT_GT(due, 60000);
    EXPECT_LE(due, 86400001);
}

// No pass with its wait is shorter than a millisecond, also when something
// is due at once at every pass: a group with an interval of 0 goes at most
// once a pass, a thousand times a second. Passes used to end as soon as the
// next group was due.
TEST_F(WorkerWaitTest, APassWithItsWaitTakesAtLeastAMillisecond)
{
    Start();
    PassesUntilListening();
    constexpr int kPasses = 200;
    const auto start = WaitClock::now();
    for (int i = 0; i < kPasses; ++i) {
        worker->RunPass();
        worker->IdleWait(0);
    }
    EXPECT_GE(MillisecondsSince(start), kPasses * 1.0);
}
