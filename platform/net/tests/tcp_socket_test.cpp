/*
 * Drives the vyk::net calls against real kernel sockets, using loopback alone for connections.
 * Descriptors from CreateTcpSocket go into an Fd, so that a failed ASSERT, which returns from the
 * test at once, still closes them. The kernel picks the ports, and waits go through WaitReady with
 * a limit, so that a lost connection shows as a failure and not as a hang.
 */
#include "platform/net/tcp_socket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

namespace tcp_socket_test {

// Owns a descriptor for the length of a test.
struct Fd
{
    // Set to -1 once a test has closed the descriptor itself; closing the number twice could hit a
    // descriptor opened since.
    int fd;
    explicit Fd(int value) : fd(value) {}
    ~Fd()
    {
        if (fd >= 0)
            vyk::net::CloseSocket(fd);
    }
};

in_addr Loopback()
{
    in_addr address{};
    address.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

TEST(TcpSocket, SocketsAreNonBlockingAndCloseOnExec)
{
    Fd socket(vyk::net::CreateTcpSocket(SOCK_STREAM));
    ASSERT_GE(socket.fd, 0);
    EXPECT_NE(fcntl(socket.fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(socket.fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_TRUE(vyk::net::SetReuseAddress(socket.fd));
    EXPECT_TRUE(vyk::net::SetNoDelay(socket.fd));
}

TEST(TcpSocket, ConnectAcceptAndExchangeOverLoopback)
{
    Fd listener(vyk::net::CreateTcpSocket(SOCK_STREAM));
    // Port 0 lets the kernel choose a free port, which GetLocalAddress reads back for the client.
    ASSERT_TRUE(vyk::net::BindAddress(listener.fd, Loopback().s_addr, 0));
    ASSERT_TRUE(vyk::net::ListenOn(listener.fd, 4));
    in_addr local{};
    int port = 0;
    ASSERT_TRUE(vyk::net::GetLocalAddress(listener.fd, local, port));

    // Nothing waits yet: accept would block, a short wait times out.
    EXPECT_EQ(vyk::net::AcceptConnection(listener.fd, nullptr, nullptr), vyk::net::kInvalidSocket);
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
    EXPECT_EQ(vyk::net::WaitReady(listener.fd, POLLIN, 10), 0);

    Fd client(vyk::net::CreateTcpSocket(SOCK_STREAM));
    const int started = vyk::net::StartConnect(client.fd, Loopback(), port);
    // A non-blocking connect may finish at once on loopback or go on in the background, so both
    // answers pass.
    ASSERT_TRUE(started == 0 || started == EINPROGRESS) << started;
    ASSERT_GT(vyk::net::WaitReady(listener.fd, POLLIN, 5000) & POLLIN, 0);
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    Fd server(vyk::net::AcceptConnection(listener.fd, &peer, &length));
    ASSERT_GE(server.fd, 0);
    // Close-on-exec belongs to each descriptor and is not inherited from the listener, so the
    // accepted one is checked by itself.
    EXPECT_NE(fcntl(server.fd, F_GETFD) & FD_CLOEXEC, 0);
    // POLLOUT marks the end of the connect, good or bad; the pending error tells which.
    ASSERT_GT(vyk::net::WaitReady(client.fd, POLLOUT, 5000) & POLLOUT, 0);
    EXPECT_EQ(vyk::net::PendingError(client.fd), 0);

    in_addr peerAddress{};
    int peerPort = 0;
    ASSERT_TRUE(vyk::net::GetPeerAddress(server.fd, peerAddress, peerPort));
    EXPECT_EQ(peerAddress.s_addr, htonl(INADDR_LOOPBACK));
    // sin_port is in network byte order while GetPeerAddress gives host order, hence ntohs.
    EXPECT_EQ(peerPort, ntohs(peer.sin_port));

    char buffer[8] = {};
    // An open but silent connection answers -1 with EAGAIN; 0 is kept for the peer's close.
    EXPECT_EQ(vyk::net::ReceiveSome(client.fd, buffer, sizeof buffer, 0), -1);
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
    EXPECT_EQ(vyk::net::SendSome(server.fd, "abc", 3, 0), 3);
    ASSERT_GT(vyk::net::WaitReady(client.fd, POLLIN, 5000), 0);
    EXPECT_EQ(vyk::net::ReceiveSome(client.fd, buffer, sizeof buffer, 0), 3);
    // Three bytes arrive in a zeroed buffer of eight, so the text is terminated.
    EXPECT_STREQ(buffer, "abc");

    // The peer's close reads as 0 bytes; a send to it fails without SIGPIPE.
    ASSERT_TRUE(vyk::net::CloseSocket(server.fd));
    server.fd = -1;
    ASSERT_GT(vyk::net::WaitReady(client.fd, POLLIN, 5000), 0);
    EXPECT_EQ(vyk::net::ReceiveSome(client.fd, buffer, sizeof buffer, 0), 0);
    ssize_t sent = 0;
    // The first send after the close can still succeed, because the peer's reset only comes back
    // in answer to it.
    for (int i = 0; i < 100 && sent >= 0; ++i)
        sent = vyk::net::SendSome(client.fd, "x", 1, 0);
    EXPECT_EQ(sent, -1);
    EXPECT_TRUE(errno == EPIPE || errno == ECONNRESET) << errno;
}

TEST(TcpSocket, ConnectionRefusedShowsAsThePendingError)
{
    Fd probe(vyk::net::CreateTcpSocket(SOCK_STREAM));
    ASSERT_TRUE(vyk::net::BindAddress(probe.fd, Loopback().s_addr, 0));
    in_addr local{};
    int port = 0;
    ASSERT_TRUE(vyk::net::GetLocalAddress(probe.fd, local, port));
    // The port was bound but never listened on; closing it leaves a number where a connect should
    // be refused.
    vyk::net::CloseSocket(probe.fd);
    probe.fd = -1;

    Fd client(vyk::net::CreateTcpSocket(SOCK_STREAM));
    const int started = vyk::net::StartConnect(client.fd, Loopback(), port);
    // The refusal may come from the connect itself or only after the wait.
    if (started == EINPROGRESS) {
        ASSERT_GT(vyk::net::WaitReady(client.fd, POLLOUT, 5000), 0);
        EXPECT_EQ(vyk::net::PendingError(client.fd), ECONNREFUSED);
    } else {
        EXPECT_EQ(started, ECONNREFUSED);
    }
}

} // namespace tcp_socket_test
