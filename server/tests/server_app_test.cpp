/*
 * Drives a CBrimlodeApp through its UI event and command, its worker thread and its list of
 * notifications. The worker tests hand the app a lambda that runs on another thread, so the two
 * sides share atomics and the event. The worker finds that event by name, and the name holds only
 * the process id, so the fixture sets a fresh IPC namespace before each app is built.
 */
#include "server/server_app.h"

#include "ipc/ipc_event.h"
#include "platform/kernel/kernel_objects.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

class BrimlodeAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counter keeps tests of one process apart and the process id keeps processes apart:
        // pid 71 gives app71-1, then app71-2.
        static int counter = 0;
        const std::string space = "app" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        ::setenv("VYK_IPC_NAMESPACE", space.c_str(), 1);
    }
};

TEST_F(BrimlodeAppTest, WorkerSeesTheCommandOnceTheEventIsSet)
{
    CBrimlodeApp app;
    app.CreateUiEvent();
    ASSERT_NE(app.GetUiEvent(), nullptr);
    EXPECT_EQ(app.GetUiEvent()->GetName().Str(), "UI Event " + std::to_string(::getpid()));
    std::atomic<int> seen{0};
    // A worker in the manner of the real one: waits for the event, reads the
    // command, leaves on 4.
    ASSERT_TRUE(app.StartWorker([&] {
        CIpcEvent event("UI Event " + std::to_string(::getpid()));
        for (;;) {
            if (vyk::kernel::WaitForSingleObject(event.GetHandle(), 1000) != WAIT_OBJECT_0)
                continue;
            // Reset before the command is read: a command posted in between sets the event again
            // and is met on the next round, whereas the other order could wipe out its signal.
            vyk::kernel::ResetEvent(event.GetHandle());
            const int command = app.GetPendingUiCommand();
            if (command == kUiCommandExit)
                return;
            seen = command;
        }
    }));
    EXPECT_FALSE(app.StartWorker([] {})) << "one worker only";
    app.PostUiCommand(kUiCommandResetSockets);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (seen != kUiCommandResetSockets && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(seen, kUiCommandResetSockets);
    EXPECT_TRUE(app.StopWorker());
    EXPECT_FALSE(app.IsWorkerRunning());
    // The stop goes through the same command slot as PostUiCommand, so the exit command is what
    // remains there.
    EXPECT_EQ(app.GetPendingUiCommand(), kUiCommandExit);
}

TEST_F(BrimlodeAppTest, StopReportsAWorkerThatDoesNotEndInTime)
{
    CBrimlodeApp app;
    app.CreateUiEvent();
    std::atomic<bool> release{false};
    ASSERT_TRUE(app.StartWorker([&] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }));
    // This worker looks only at release, not at the exit command, so the wait runs out after 50
    // ms.
    EXPECT_FALSE(app.StopWorker(std::chrono::milliseconds(50)));
    EXPECT_TRUE(app.IsWorkerRunning());
    release = true;
    EXPECT_TRUE(app.StopWorker());
    EXPECT_FALSE(app.IsWorkerRunning());
}

TEST_F(BrimlodeAppTest, NotificationsAreTakenTogether)
{
    CBrimlodeApp app;
    app.AddNotification("first");
    app.AddNotification("second");
    const std::vector<CString> taken = app.TakeNotifications();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].Str(), "first");
    EXPECT_EQ(taken[1].Str(), "second");
    EXPECT_TRUE(app.TakeNotifications().empty());
}

} // namespace
