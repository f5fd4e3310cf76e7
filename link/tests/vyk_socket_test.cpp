/*
 * Runs CVYKSocket over real loopback connections and checks results, error numbers and log lines.
 * An operation returns Done, Pending or Error, and a pending one is carried on by its WaitFor
 * call, which Finish repeats until the result is settled. SocketPair connects a client to a
 * listener before each of its tests, and SlowReaderPair shrinks the kernel buffers of that
 * connection so that large sends need many steps. LogCapture shows which outcomes are logged as
 * errors. The remaining tests make their own sockets for name lookup, refusal, timeouts and reuse
 * of a port, or check error texts.
 */
#include "link/vyk_socket.h"

#include "core/number_text.h"
#include "core/vlog.h"
#include "core/vlog_listen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

// POSIX expects the program to declare this variable itself. It stays outside the namespace so
// that it names the C library's variable.
extern char** environ;

namespace vyk_socket_test {

using namespace std::chrono_literals;

// Collects the logger's lines while it lives.
class LogCapture
{
public:
    // Keeps the old level and flags for the destructor and adds the signal output to the flags
    // already set, so other outputs go on working.
    LogCapture()
    {
        m_level = VLog::SetLevel(3);
        m_flags = VLog::SetFlags(VLog::GetFlags() | VLog::OutputSignal);
        m_connection = VLog::Listen([this](const CVYKTime&, VLog::eSeverity severity, const std::string& text) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back({severity, text});
        });
    }
    // Disconnects first because the callback uses this object's members. Restoring the flags and
    // the level keeps later tests in the same process from running with the capture's settings.
    ~LogCapture()
    {
        m_connection.disconnect();
        VLog::SetFlags(m_flags);
        VLog::SetLevel(m_level);
    }
    // Severity and text must match in the same line; the text may be any part of it.
    bool Contains(VLog::eSeverity severity, const std::string& text)
    {
        std::lock_guard lock(m_mutex);
        for (const auto& line : m_lines)
            if (line.first == severity && line.second.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::size_t Errors()
    {
        std::lock_guard lock(m_mutex);
        std::size_t count = 0;
        for (const auto& line : m_lines)
            count += line.first == VLog::Error ? 1 : 0;
        return count;
    }

private:
    int m_level;
    int m_flags;
    VLog::Connection m_connection;
    std::mutex m_mutex;
    std::vector<std::pair<VLog::eSeverity, std::string>> m_lines;
};

// Polls a pending operation the way the worker loops do, for at most 5 s.
template <typename Wait>
SocketResult Finish(SocketResult first, Wait wait)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // A result that is already Done or Error is returned without calling wait at all.
    SocketResult result = first;
    while (result == SocketResult::Pending && std::chrono::steady_clock::now() < deadline)
        result = wait(20);
    // Pending here means that time ran out, so a caller expecting Done or Error fails instead of
    // hanging.
    return result;
}

// A listener on a free loopback port, one client connected to it and the
// server side of that connection.
class SocketPair : public ::testing::Test
{
protected:
    // The order matters: port 0 lets the kernel choose, so the port can be read only after Create,
    // and the client needs it to connect. Connect may finish at once or stay pending, so its first
    // result is kept and completed after the accept.
    void SetUp() override
    {
        ASSERT_TRUE(listener.Create(0, SOCK_STREAM, 0, "127.0.0.1"));
        ASSERT_TRUE(listener.Listen(SOMAXCONN));
        port = listener.GetLocalPort();
        ASSERT_GT(port, 0);
        ASSERT_TRUE(client.Create(0));
        const SocketResult connect = client.Connect("127.0.0.1", port);
        ASSERT_NE(connect, SocketResult::Error);
        // No Accept has been issued yet, so Pending is passed in to force at least one wait. Done
        // means a connection is waiting, and the Accept below then takes it without blocking.
        ASSERT_EQ(Finish(SocketResult::Pending, [&](int ms) { return listener.WaitForAccept(ms); }),
                  SocketResult::Done);
        ASSERT_EQ(listener.Accept(server), SocketResult::Done);
        ASSERT_EQ(Finish(connect, [&](int ms) { return client.WaitForConnect(ms); }), SocketResult::Done);
    }

    CVYKSocket listener{1};
    CVYKSocket client{1};
    CVYKSocket server{1};
    int port = 0;
};

TEST_F(SocketPair, MessageGoesAcrossAndPeerNameIsLoopback)
{
    const std::string text = "Alive Msg for client 1";
    // Sends the 22 characters without a NUL, so the receiving side has to build its string from
    // the received byte count.
    ASSERT_EQ(server.Send(text.data(), static_cast<int>(text.size())), SocketResult::Done);
    EXPECT_EQ(server.GetBytesSent(), text.size());
    char buffer[64] = {};
    const SocketResult receive = client.Receive(buffer, sizeof buffer);
    ASSERT_EQ(Finish(receive, [&](int ms) { return client.WaitForReceive(ms); }), SocketResult::Done);
    EXPECT_EQ(std::string(buffer, client.GetBytesReceived()), text);

    CString address;
    int peerPort = 0;
    ASSERT_TRUE(server.GetPeerName(address, peerPort));
    EXPECT_EQ(std::string(address), "127.0.0.1");
    // The server's peer port is the one the kernel gave the client, not the port of the listener.
    EXPECT_EQ(peerPort, client.GetLocalPort());
}

TEST_F(SocketPair, PendingReceiveTimesOutOnlyWithATimeout)
{
    char buffer[16];
    client.SetReceiveTimeout(0.2);
    ASSERT_EQ(client.Receive(buffer, sizeof buffer), SocketResult::Pending);
    // The server sends nothing in this test. The limit of 0.2 s has not passed yet, so a wait of 0
    // ms leaves the receive pending.
    EXPECT_EQ(client.WaitForReceive(0), SocketResult::Pending);
    std::this_thread::sleep_for(250ms);
    // After 250 ms the same call reports the timeout as Error and drops the pending receive, so a
    // new one can be started.
    EXPECT_EQ(client.WaitForReceive(0), SocketResult::Error);
    EXPECT_FALSE(client.IsReceivePending());

    // Timeout 0 means no limit: after the same 250 ms the receive is still pending, and only
    // Cancel ends it.
    client.SetReceiveTimeout(0);
    ASSERT_EQ(client.Receive(buffer, sizeof buffer), SocketResult::Pending);
    std::this_thread::sleep_for(250ms);
    EXPECT_EQ(client.WaitForReceive(0), SocketResult::Pending);
    EXPECT_TRUE(client.IsReceivePending());
    EXPECT_TRUE(client.Cancel());
    EXPECT_FALSE(client.IsReceivePending());
}

TEST_F(SocketPair, PeerClosingEndsReceiveAndWaitForReceiveWithError)
{
    LogCapture log;
    char buffer[16];
    ASSERT_EQ(client.Receive(buffer, sizeof buffer), SocketResult::Pending);
    EXPECT_EQ(log.Errors(), 0u); // pending is not a failure
    // An orderly close reaches the client as end of stream, which sets no errno. The result is
    // still Error, but the last error must be 0 and the log line is information only.
    server.Close();
    EXPECT_EQ(Finish(SocketResult::Pending, [&](int ms) { return client.WaitForReceive(ms); }), SocketResult::Error);
    errno = EINPROGRESS; // a stale value must not pass for the cause
    EXPECT_EQ(client.Receive(buffer, sizeof buffer), SocketResult::Error);
    EXPECT_TRUE(log.Contains(VLog::Info, "CVYKSocket::Receive Graceful closure."));
    EXPECT_EQ(log.Errors(), 0u);
    EXPECT_EQ(client.GetLastError(), 0);
    EXPECT_TRUE(client.IsClosedByPeer());
    EXPECT_EQ(std::string(FormatSocketFailure("Receive", &client).GetString()), "[I] Receive: closed by the peer");
}

TEST_F(SocketPair, FailureLinesTellAPeersCloseFromAnError)
{
    // Without a socket the error number is 0, for which GetErrorText uses the current errno. The
    // expected text is therefore asked for in the same way and not spelled out.
    EXPECT_EQ(std::string(FormatSocketFailure("Send", nullptr).GetString()),
              "[E] Send returned error 0 = '" + std::string(GetErrorText(0, true).GetString()) + "'");
    // Sending into a connection whose peer is gone ends in EPIPE or ECONNRESET.
    server.Close();
    std::vector<char> data(64 * 1024, 'x');
    SocketResult result = SocketResult::Done;
    const auto end = CVYKSocket::Clock::now() + std::chrono::seconds(20);
    // The kernel may accept the first blocks before the peer's reset arrives, so sending is
    // repeated until the failure shows.
    while (result != SocketResult::Error && CVYKSocket::Clock::now() < end) {
        result = client.Send(data.data(), static_cast<int>(data.size()));
        if (result == SocketResult::Pending)
            result = client.WaitForSend(100);
    }
    ASSERT_EQ(result, SocketResult::Error);
    const int error = client.GetLastError();
    EXPECT_TRUE(error == EPIPE || error == ECONNRESET) << error;
    EXPECT_TRUE(client.IsClosedByPeer());
    CString expected;
    // With an error number present, the line adds number and text but keeps the severity [I],
    // because the cause is still the peer's close.
    expected.Format("[I] Send: closed by the peer (error %d = '%s')", error, GetErrorText(error, true).GetString());
    EXPECT_EQ(std::string(FormatSocketFailure("Send", &client).GetString()), std::string(expected.GetString()));
    client.Close();
    // Close also clears the closed-by-peer state, so it does not carry over to a later use of the
    // object.
    EXPECT_FALSE(client.IsClosedByPeer());
}

// Small kernel buffers, so a large send cannot finish at once, and a reader
// that takes 8 KiB a millisecond: the bytes it got, up to size (20 s at most).
class SlowReaderPair : public SocketPair
{
protected:
    // The base SetUp must run first, since the options need open descriptors. With 16 KiB
    // requested on both sides, a send of 1 MiB soon fills the buffers and has to wait for the
    // reader.
    void SetUp() override
    {
        SocketPair::SetUp();
        const int small = 16 * 1024;
        setsockopt(server.GetSocket(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        setsockopt(client.GetSocket(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }

    std::vector<std::uint8_t> ReadSlowly(std::size_t size)
    {
        std::vector<std::uint8_t> received;
        std::vector<std::uint8_t> chunk(8192);
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (received.size() < size && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
            SocketResult result = client.Receive(chunk.data(), static_cast<int>(chunk.size()));
            result = Finish(result, [&](int ms) { return client.WaitForReceive(ms); });
            if (result != SocketResult::Done)
                break;
            // Only the first GetBytesReceived bytes belong to this receive; the rest of chunk may
            // hold data from an earlier round.
            received.insert(received.end(), chunk.begin(), chunk.begin() + client.GetBytesReceived());
        }
        // After a failure or the deadline this is shorter than size, which the caller's comparison
        // then reveals.
        return received;
    }
};

TEST_F(SlowReaderPair, LargeSendToASlowReaderCompletesWholeAndInOrder)
{
    std::vector<std::uint8_t> data(1 << 20);
    // i * 7 alone repeats every 256 bytes, so i >> 12 shifts the pattern by one every 4 KiB: byte
    // 1 is 7, byte 4097 is 8. A lost or swapped 4 KiB piece therefore changes the result.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + (i >> 12));

    std::vector<std::uint8_t> received;
    // The reader needs its own thread, because the send can finish only while the other side is
    // emptying the buffers.
    std::thread reader([&] { received = ReadSlowly(data.size()); });
    const SocketResult first = server.Send(data.data(), static_cast<int>(data.size()));
    EXPECT_EQ(first, SocketResult::Pending);
    SocketResult result = first;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (result == SocketResult::Pending && std::chrono::steady_clock::now() < deadline)
        result = server.WaitForSend(10);
    EXPECT_EQ(result, SocketResult::Done);
    // The count covers the whole send, adding up its partial steps, not just the last one.
    EXPECT_EQ(server.GetBytesSent(), data.size());
    // The reader thread writes received, so it must have ended before the comparison reads it.
    reader.join();
    EXPECT_TRUE(received == data);
}

TEST_F(SlowReaderPair, SegmentsGoOutAsOneBufferInOrderThroughPartialSends)
{
    std::vector<std::uint8_t> data(1 << 20);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 13 + (i >> 10));
    // More segments than one sendmsg takes, uneven, some empty; a send stops
    // inside segments.
    std::vector<iovec> segments;
    // Sizes run 0, 1, 2 up to 1399 and start again at 0. The first 1400 segments hold 979300
    // bytes, 372 more hold 69006, and a last one takes the remaining 270, which makes 1773
    // segments. They point into data, which must stay alive and unchanged until the send is done.
    for (std::size_t at = 0, i = 0; at < data.size(); ++i) {
        const std::size_t size = std::min<std::size_t>(i % 1400, data.size() - at);
        segments.push_back(iovec{data.data() + at, size});
        at += size;
    }
    // Linux takes at most 1024 segments in one call, so this count forces the send to be split
    // between segments too.
    ASSERT_GT(segments.size(), 1100u);

    std::vector<std::uint8_t> received;
    std::thread reader([&] { received = ReadSlowly(data.size()); });
    SocketResult result = server.SendSegments(segments.data(), static_cast<int>(segments.size()));
    EXPECT_EQ(result, SocketResult::Pending);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (result == SocketResult::Pending && std::chrono::steady_clock::now() < deadline)
        result = server.WaitForSend(10);
    EXPECT_EQ(result, SocketResult::Done);
    EXPECT_EQ(server.GetBytesSent(), data.size());
    reader.join();
    EXPECT_TRUE(received == data);
    // No segments at all is a send of nothing.
    EXPECT_EQ(server.SendSegments(nullptr, 0), SocketResult::Done);
}

// Writing to a broken connection raises SIGPIPE by default, which would end the test process.
// Getting an Error back shows that the failure comes as a result and not as a signal.
TEST_F(SocketPair, SendToAClosedPeerFailsWithoutSignal)
{
    client.Close();
    std::vector<std::uint8_t> data(256 * 1024, 1);
    SocketResult result = server.Send(data.data(), static_cast<int>(data.size()));
    result = Finish(result, [&](int ms) { return server.WaitForSend(ms); });
    // The first bytes may still be taken by the kernel; then the reset shows.
    for (int i = 0; i < 10 && result == SocketResult::Done; ++i) {
        // Gives the peer's reset time to arrive before the next attempt.
        std::this_thread::sleep_for(10ms);
        result = Finish(server.Send(data.data(), static_cast<int>(data.size())),
                        [&](int ms) { return server.WaitForSend(ms); });
    }
    EXPECT_EQ(result, SocketResult::Error);
    EXPECT_TRUE(server.GetLastError() == EPIPE || server.GetLastError() == ECONNRESET) << server.GetLastError();
}

TEST(VykSocket, NameThatDoesNotResolveFailsWithoutConnecting)
{
    // The empty name resolves to nothing without asking a name server.
    CVYKSocket socket(1);
    ASSERT_TRUE(socket.Create(0));
    EXPECT_EQ(socket.Connect("", 2010), SocketResult::Error);
    // The failed lookup leaves no errno to report, so the last error is 0.
    EXPECT_EQ(socket.GetLastError(), 0);
    EXPECT_FALSE(socket.IsConnectPending());
    CString address;
    int port = 0;
    EXPECT_FALSE(socket.GetPeerName(address, port));
    // Asking a socket that never connected for its peer replaces that 0 with ENOTCONN.
    EXPECT_EQ(socket.GetLastError(), ENOTCONN);
}

TEST(VykSocket, RefusedConnectionReportsItsErrno)
{
    int freePort = 0;
    {
        // The probe only borrows a free port from the kernel. It never listens and is closed
        // again, so a connection to that port meets no listener and is refused.
        CVYKSocket probe;
        ASSERT_TRUE(probe.Create(0, SOCK_STREAM, 0, "127.0.0.1"));
        freePort = probe.GetLocalPort();
        probe.Close();
    }
    CVYKSocket socket;
    ASSERT_TRUE(socket.Create(0));
    // The refusal may come from Connect itself or from a later wait; Finish covers both cases.
    const SocketResult result =
        Finish(socket.Connect("127.0.0.1", freePort), [&](int ms) { return socket.WaitForConnect(ms); });
    EXPECT_EQ(result, SocketResult::Error);
    EXPECT_EQ(socket.GetLastError(), ECONNREFUSED);
    EXPECT_EQ(std::string(GetErrorText(socket.GetLastError(), true)), "Connection refused");
}

TEST(VykSocket, PendingConnectAndAcceptAreNotLoggedAndAcceptTimesOut)
{
    LogCapture log;
    CVYKSocket listener(1);
    ASSERT_TRUE(listener.Create(0, SOCK_STREAM, 0, "127.0.0.1"));
    ASSERT_TRUE(listener.Listen(SOMAXCONN));
    listener.SetAcceptTimeout(0.1);
    CVYKSocket target(1);
    ASSERT_EQ(listener.Accept(target), SocketResult::Pending);
    EXPECT_TRUE(listener.IsAcceptPending());
    // The 0.1 s limit is still running here. After the 150 ms sleep the next wait reports the
    // timeout and the accept is no longer pending.
    EXPECT_EQ(listener.WaitForAccept(0), SocketResult::Pending);
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(listener.WaitForAccept(0), SocketResult::Error);
    EXPECT_FALSE(listener.IsAcceptPending());

    CVYKSocket client(1);
    ASSERT_TRUE(client.Create(0));
    const SocketResult connect = client.Connect("127.0.0.1", listener.GetLocalPort());
    ASSERT_NE(connect, SocketResult::Error);
    // The listener stays usable after its accept has timed out: a new client is accepted by the
    // same socket.
    EXPECT_EQ(Finish(SocketResult::Pending, [&](int ms) { return listener.WaitForAccept(ms); }), SocketResult::Done);
    EXPECT_EQ(listener.Accept(target), SocketResult::Done);
    EXPECT_EQ(Finish(connect, [&](int ms) { return client.WaitForConnect(ms); }), SocketResult::Done);
    // Neither the pending results nor the timed-out accept may appear as errors in the log.
    EXPECT_EQ(log.Errors(), 0u);
}

TEST(VykSocket, BadLocalAddressAndTimeoutRule)
{
    CVYKSocket socket;
    // Text that is no address makes Create fail, and the object must not keep a half-made
    // descriptor.
    EXPECT_FALSE(socket.Create(0, SOCK_STREAM, 0, "not an address"));
    EXPECT_FALSE(socket.IsValid());

    const auto now = CVYKSocket::Clock::now();
    // The first argument is the start time. A limit of 0 never elapses, even 100 s later, while a
    // limit of 30 has elapsed after 31 s.
    EXPECT_FALSE(CVYKSocket::IsTimeoutElapsed(now - 100s, 0));
    EXPECT_FALSE(CVYKSocket::IsTimeoutElapsed(now, 30));
    EXPECT_TRUE(CVYKSocket::IsTimeoutElapsed(now - 31s, 30));
}

TEST(VykSocket, ListenerRecreatedOnTheSamePortAtOnce)
{
    int fixedPort = 0;
    {
        CVYKSocket probe;
        ASSERT_TRUE(probe.Create(0, SOCK_STREAM, 0, "127.0.0.1"));
        fixedPort = probe.GetLocalPort();
    }
    {
        CVYKSocket listener(1), client(1), server(1);
        ASSERT_TRUE(listener.Create(fixedPort));
        ASSERT_TRUE(listener.Listen(SOMAXCONN));
        const SocketResult connect = client.Create(0) ? client.Connect("127.0.0.1", fixedPort) : SocketResult::Error;
        ASSERT_NE(connect, SocketResult::Error);
        ASSERT_EQ(Finish(SocketResult::Pending, [&](int ms) { return listener.WaitForAccept(ms); }),
                  SocketResult::Done);
        ASSERT_EQ(listener.Accept(server), SocketResult::Done);
        ASSERT_EQ(Finish(connect, [&](int ms) { return client.WaitForConnect(ms); }), SocketResult::Done);
        // The server side closes first, so its end of the connection waits
        // in TIME_WAIT on the listening port.
        server.Close();
        listener.Close();
        char buffer[4];
        // Waits until the client has seen the server's close before closing the client, so the
        // server's side is certainly first. The result itself does not matter.
        Finish(client.Receive(buffer, sizeof buffer), [&](int ms) { return client.WaitForReceive(ms); });
        client.Close();
    }
    CVYKSocket again(1);
    // Binding to a port with a connection in TIME_WAIT fails with EADDRINUSE on Linux unless
    // address reuse is set, so this fails if Create stops setting it.
    EXPECT_TRUE(again.Create(fixedPort));
    EXPECT_TRUE(again.Listen(SOMAXCONN));
}

// Exit code of `sh -c script` run as a spawned child of this process.
int RunShell(const std::string& script)
{
    // The list must end with a null pointer. The cast is needed because posix_spawn takes pointers
    // to non-const characters.
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, like a failed spawn, and so cannot be mistaken for an
    // exit code of 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SocketPair, NoDescriptorReachesASpawnedChild)
{
    for (const CVYKSocket* socket : {&listener, &client, &server}) {
        const int fd = socket->GetSocket();
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << fd;
        // The shell looks for the same descriptor number among its own: 7 means it was inherited,
        // 0 that it was closed on exec. This checks the effect of the flag tested above in a real
        // child.
        EXPECT_EQ(RunShell("test -e /proc/self/fd/" + std::to_string(fd) + " && exit 7; exit 0"), 0) << fd;
    }
}

TEST(ErrorText, ErrnoTextsAndUnknownNumbers)
{
    EXPECT_EQ(std::string(GetErrorText(ECONNREFUSED, true)), "Connection refused");
    EXPECT_EQ(std::string(GetErrorText(ECONNRESET, false)), "Connection reset by peer");
    EXPECT_EQ(std::string(GetErrorText(987654, true)), "Unknown error");
    // All bits set is the unsigned form of -1; it must give the general text like any other
    // unknown number.
    EXPECT_EQ(std::string(GetErrorText(0xFFFFFFFFu, true)), "Unknown error");
    // Number 0 stands for the current errno, so the text follows the value set here.
    errno = ETIMEDOUT;
    EXPECT_EQ(std::string(GetErrorText(0, true)), "Connection timed out");
}

} // namespace vyk_socket_test
