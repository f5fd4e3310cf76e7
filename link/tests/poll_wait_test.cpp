// The wake-up and the poll entries of sockets with a pending operation.
#include "link/poll_wait.h"
#include "link/tests/loopback_peer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>
#include <vector>

namespace {

// Polls with a zero timeout, so it answers at once. Asking also takes the signal, so a second call
// without a new Signal returns false.
bool WakeIsSet(CWakeSignal& wake)
{
    std::vector<pollfd> descriptors{pollfd{wake.Descriptor(), POLLIN, 0}};
    return PollWithWake(descriptors, 0, &wake) == 1;
}

TEST(PollWaitTest, WakeSignalIsKeptUntilAPollTakesIt)
{
    CWakeSignal wake;
    ASSERT_GE(wake.Descriptor(), 0);
    EXPECT_FALSE(WakeIsSet(wake));
    wake.Signal();
    wake.Signal();
    // Two signals before the poll wake it once, and the poll takes both.
    EXPECT_TRUE(WakeIsSet(wake));
    EXPECT_FALSE(WakeIsSet(wake));
}

TEST(PollWaitTest, SignalFromAnotherThreadEndsALongPoll)
{
    CWakeSignal wake;
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        wake.Signal();
    });
    std::vector<pollfd> descriptors{pollfd{wake.Descriptor(), POLLIN, 0}};
    // A signal sent before the poll starts is kept, so the order of the two threads does not
    // matter. The result 1 shows that the wake-up, not the 20 s limit, ended the wait.
    EXPECT_EQ(PollWithWake(descriptors, 20000, &wake), 1);
    other.join();
    EXPECT_FALSE(WakeIsSet(wake));
}

TEST(PollWaitTest, OnlySocketsWithAPendingOperationArePolled)
{
    std::vector<pollfd> descriptors;
    CVYKSocket none;
    AppendSocketPollDescriptor(none, descriptors);
    EXPECT_TRUE(descriptors.empty());

    CVYKSocket listener;
    ASSERT_TRUE(listener.Create(0, SOCK_STREAM, 0, "127.0.0.1"));
    ASSERT_TRUE(listener.Listen(SOMAXCONN));
    AppendSocketPollDescriptor(listener, descriptors);
    EXPECT_TRUE(descriptors.empty()) << "listening, no accept issued";

    CVYKSocket accepted;
    ASSERT_EQ(listener.Accept(accepted), SocketResult::Pending);
    // The entry appears once Accept has reported Pending. It asks for POLLIN because a waiting
    // connection makes a listening socket readable.
    AppendSocketPollDescriptor(listener, descriptors);
    ASSERT_EQ(descriptors.size(), 1u);
    EXPECT_EQ(descriptors[0].fd, listener.GetSocket());
    EXPECT_EQ(descriptors[0].events, POLLIN);

    // A peer connecting makes the pending accept's entry ready.
    const int peer = wire_test::ConnectLoopback(listener.GetLocalPort());
    ASSERT_GE(peer, 0);
    // The kernel completes the connection in the listener's backlog, so the entry gets ready
    // before Accept is called again. A null wake polls the sockets alone.
    EXPECT_EQ(PollWithWake(descriptors, 5000, nullptr), 1);
    EXPECT_NE(descriptors[0].revents & POLLIN, 0);
    ::close(peer);
}

} // namespace
