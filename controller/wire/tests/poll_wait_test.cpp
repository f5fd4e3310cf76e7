// The wake-up and the poll entries of sockets with a pending operation.
#include "controller/wire/poll_wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace poll_wait_test_detail {

// A blocking loopback connection to port; -1 when it is refused.
inline int ConnectToLocalPort(int port)
{
    // The caller owns the returned descriptor and must close it; on refusal it is closed here.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Succeeds without an accept on the other side, since the system completes the connection in
    // the listen queue.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace poll_wait_test_detail

namespace {

bool WakeIsSet(CWakeSignal& wake)
{
    // A time-out of 0 only looks, but the look takes the signal: asking twice after one signal
    // gives true, then false.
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
        // The delay gives the main thread time to be inside the poll when the signal comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        wake.Signal();
    });
    std::vector<pollfd> descriptors{pollfd{wake.Descriptor(), POLLIN, 0}};
    // A result of 1 means the wake-up ended the poll; running into the 20 s limit would give 0.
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
    // Port 0 lets the system pick a free port, which the peer below asks the listener for.
    ASSERT_TRUE(listener.Create(0, SOCK_STREAM, 0, "127.0.0.1"));
    ASSERT_TRUE(listener.Listen(SOMAXCONN));
    AppendSocketPollDescriptor(listener, descriptors);
    EXPECT_TRUE(descriptors.empty()) << "listening, no accept issued";

    CVYKSocket accepted;
    // With no peer yet the accept stays pending, and this alone makes the listener's entry appear.
    ASSERT_EQ(listener.Accept(accepted), SocketResult::Pending);
    AppendSocketPollDescriptor(listener, descriptors);
    ASSERT_EQ(descriptors.size(), 1u);
    EXPECT_EQ(descriptors[0].fd, listener.GetSocket());
    EXPECT_EQ(descriptors[0].events, POLLIN);

    // A peer connecting makes the pending accept's entry ready.
    const int peer = poll_wait_test_detail::ConnectToLocalPort(listener.GetLocalPort());
    ASSERT_GE(peer, 0);
    // Polls without a wake signal, so the single ready entry can only be the listener's.
    EXPECT_EQ(PollWithWake(descriptors, 5000, nullptr), 1);
    EXPECT_NE(descriptors[0].revents & POLLIN, 0);
    ::close(peer);
}

} // namespace
