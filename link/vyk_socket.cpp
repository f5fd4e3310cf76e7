/*
 * Drives one TCP socket without blocking: an operation is tried at once, and when it would have to
 * wait, its state stays in the object and the matching Wait call polls and carries it on. Receive
 * and WaitForReceive share ReceiveNow, while both send entry points and WaitForSend share
 * SendRest, so the first try and the retries follow one path. Starting an operation stamps a
 * clock, which the Wait call compares with that operation's time-out. System errors travel through
 * errno into ReportError, which keeps the last error and the closed-by-peer flag;
 * FormatSocketFailure later turns these two into a log line.
 */
#include "link/vyk_socket.h"

#include "core/network_address.h"
#include "core/network_helpers.h"
#include "core/number_text.h"
#include "core/vlog.h"
#include "platform/net/tcp_socket.h"

#include <arpa/inet.h>
#include <climits>
#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace vyk_socket_detail {

// EINPROGRESS is what a started non-blocking connect reports. Counting it here keeps ReportError
// from logging that ordinary case when Connect passes it through.
bool IsWouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS;
}

// What a connection reports when its peer ended it, normally or by dying.
bool IsPeerClosure(int error)
{
    return error == EPIPE || error == ECONNRESET;
}

// The first IPv4 address of host: dotted text first, else a name look-up
// (which may also answer IPv6 addresses; those are passed over).
bool ResolveIpv4(const char* host, in_addr& address)
{
    // An empty host is refused here, so it neither reaches the text parser nor starts a name
    // look-up.
    if (host == nullptr || *host == '\0')
        return false;
    if (TextToAddress(host, address))
        return true;
    CStringArray addresses;
    if (!ResolveHostAddresses(CString(host), addresses))
        return false;
    // The resolver's order decides: an IPv6 entry followed by two IPv4 ones gives the first of
    // those two.
    for (INT_PTR i = 0; i < addresses.GetSize(); ++i)
        if (TextToAddress(static_cast<const char*>(addresses[i]), address))
            return true;
    return false;
}

} // namespace vyk_socket_detail

CVYKSocket::CVYKSocket(int logging) : m_logging(logging) {}

CVYKSocket::~CVYKSocket()
{
    // Zero is a valid descriptor, so only a negative value means that there is no socket.
    if (m_socket >= 0)
        vyk::net::CloseSocket(m_socket);
}

bool CVYKSocket::Create(int port, int socketType, long /*events*/, const char* address)
{
    // The address is parsed before the old socket is touched, so a text that does not parse leaves
    // an open socket as it was.
    in_addr local{};
    local.s_addr = htonl(INADDR_ANY);
    if (address != nullptr && *address != '\0' && !TextToAddress(address, local)) {
        m_lastError = EINVAL;
        return false;
    }
    // Create may be called again on a used object; Close also drops whatever was pending on the
    // old socket.
    if (m_socket >= 0)
        Close();
    // Close clears this flag too, but it has not run when no socket was open.
    m_closedByPeer = false;
    m_socket = vyk::net::CreateTcpSocket(socketType);
    if (m_socket < 0) {
        ReportError("socket");
        return false;
    }
    // A fixed port is a listener's: a restarted server must get it back at
    // once, not after the old connections' TIME_WAIT.
    if (port != 0 && !vyk::net::SetReuseAddress(m_socket)) {
        // The error is recorded before Close, whose own system call could change errno. The same
        // order holds for the bind failure below.
        ReportError("setsockopt");
        Close();
        return false;
    }
    // Both programs send whole messages at once; accepted sockets inherit this.
    if (socketType == SOCK_STREAM)
        vyk::net::SetNoDelay(m_socket);
    // With port 0 the system picks a free port, which GetLocalPort can then report.
    if (!vyk::net::BindAddress(m_socket, local.s_addr, port)) {
        ReportError("bind");
        Close();
        return false;
    }
    return true;
}

bool CVYKSocket::SelectEvents(long /*events*/)
{
    return m_socket >= 0;
}

SocketResult CVYKSocket::Connect(const char* host, int port)
{
    in_addr remote{};
    // Rewritten on each call, so a caller can tell a failed look-up from a failed connect even
    // though m_lastError still holds an older value.
    m_hostUnresolved = !vyk_socket_detail::ResolveIpv4(host, remote);
    if (m_hostUnresolved)
        return SocketResult::Error;
    // The clock starts after the look-up, so time spent resolving the name does not count against
    // the connect time-out.
    m_connectStart = Clock::now();
    const int error = vyk::net::StartConnect(m_socket, remote, port);
    if (error == 0)
        return SocketResult::Done;
    // StartConnect hands its error back as a value, while ReportError reads errno, so it is copied
    // over first.
    errno = error;
    ReportError("connect");
    if (error == EINPROGRESS) {
        m_connectPending = true;
        return SocketResult::Pending;
    }
    return SocketResult::Error;
}

SocketResult CVYKSocket::WaitForConnect(int waitMs)
{
    // Becoming writable only says that the attempt has ended, in success or in failure;
    // PendingError below tells which.
    const int ready = vyk::net::WaitReady(m_socket, POLLOUT, waitMs);
    if (ready < 0) {
        ReportError("WaitForConnect");
        m_connectPending = false;
        return SocketResult::Error;
    }
    if (ready == 0) {
        // The time-out is looked at only when the poll found nothing, so a connection that
        // completes late still counts as Done.
        if (!IsTimeoutElapsed(m_connectStart, m_connectTimeout))
            return SocketResult::Pending;
        m_connectPending = false;
        m_lastError = ETIMEDOUT;
        return SocketResult::Error;
    }
    m_connectPending = false;
    const int error = vyk::net::PendingError(m_socket);
    if (error == 0 && (ready & (POLLERR | POLLHUP)) == 0)
        return SocketResult::Done;
    // A poll that shows an error or hang-up without a stored socket error is still a failure;
    // ECONNREFUSED stands in, so that the last error is not 0.
    errno = error != 0 ? error : ECONNREFUSED;
    ReportError("WaitForConnect");
    return SocketResult::Error;
}

// Makes one receive attempt with the buffer, length and flags that Receive stored. True means the
// operation has ended and result holds its outcome; false means nothing has arrived yet and result
// is untouched. logClosure decides whether an orderly closing gets its information line.
bool CVYKSocket::ReceiveNow(SocketResult& result, bool logClosure)
{
    const ssize_t received = vyk::net::ReceiveSome(m_socket, m_receiveBuffer, m_receiveLength, m_receiveFlags);
    if (received > 0) {
        m_bytesReceived = static_cast<DWORD>(received);
        result = SocketResult::Done;
        return true;
    }
    if (received == 0) {
        // No call failed: an earlier errno must not pass for the cause.
        m_lastError = 0;
        m_closedByPeer = true;
        if (logClosure && m_logging)
            VLog::Print(VLog::Info, "CVYKSocket::Receive Graceful closure.");
        result = SocketResult::Error;
        return true;
    }
    if (vyk_socket_detail::IsWouldBlock(errno))
        return false;
    ReportError("recv");
    result = SocketResult::Error;
    return true;
}

SocketResult CVYKSocket::Receive(void* buffer, int length, DWORD flags)
{
    m_bytesReceived = 0;
    m_receiveStart = Clock::now();
    m_receivePending = false;
    // A zero length is refused because receiving 0 bytes returns 0, which ReceiveNow would take
    // for the peer's closing.
    if (length <= 0 || buffer == nullptr) {
        m_lastError = EINVAL;
        return SocketResult::Error;
    }
    // Kept in members because WaitForReceive repeats the same call later, with no arguments of its
    // own for them.
    m_receiveBuffer = buffer;
    m_receiveLength = static_cast<std::size_t>(length);
    m_receiveFlags = static_cast<int>(flags);
    SocketResult result = SocketResult::Error;
    if (ReceiveNow(result, true))
        return result;
    m_receivePending = true;
    return SocketResult::Pending;
}

SocketResult CVYKSocket::WaitForReceive(int waitMs)
{
    // Without a pending receive the stored buffer belongs to an operation that has ended, and the
    // caller may have freed it.
    if (!m_receivePending) {
        m_lastError = EINVAL;
        return SocketResult::Error;
    }
    const int ready = vyk::net::WaitReady(m_socket, POLLIN, waitMs);
    if (ready < 0) {
        ReportError("WaitForReceive");
        m_receivePending = false;
        return SocketResult::Error;
    }
    // Readiness may also mean an error or a hang-up; the receive itself then finds the cause. If
    // it would still block, control falls through to the time-out check and the operation stays
    // pending.
    if (ready > 0) {
        SocketResult result = SocketResult::Error;
        if (ReceiveNow(result, false)) {
            m_receivePending = false;
            return result;
        }
    }
    if (!IsTimeoutElapsed(m_receiveStart, m_receiveTimeout))
        return SocketResult::Pending;
    m_receivePending = false;
    m_lastError = ETIMEDOUT; // the time-out is this call's error, not an earlier errno
    return SocketResult::Error;
}

// Sends until every segment is out (true) or a call fails (false, with errno left for the caller
// to judge). Progress stays in m_sendSegments, m_sendSegment and m_bytesSent, so a later call
// resumes at the first unsent byte.
bool CVYKSocket::SendRest()
{
    for (;;) {
        // Stepping over empty segments first lets a send of nothing but empty ones finish without
        // a system call.
        while (m_sendSegment < m_sendSegments.size() && m_sendSegments[m_sendSegment].iov_len == 0)
            ++m_sendSegment;
        if (m_sendSegment == m_sendSegments.size())
            return true;
        // One call takes at most IOV_MAX segments. With a limit of 1024, a list of 1500 goes out
        // as 1024 and then 476, if each call sends all it is given.
        const std::size_t count = std::min<std::size_t>(m_sendSegments.size() - m_sendSegment, IOV_MAX);
        const ssize_t sent =
            vyk::net::SendSomeSegments(m_socket, &m_sendSegments[m_sendSegment], static_cast<int>(count), m_sendFlags);
        if (sent < 0)
            return false;
        m_bytesSent += static_cast<DWORD>(sent);
        auto left = static_cast<std::size_t>(sent);
        // Consumes the bytes just sent. With segments of 5 and 10 bytes and 8 sent, the first
        // gives 5 and is finished, and the second gives 3, so its base moves on by 3 and 7 bytes
        // remain. An empty segment in between takes 0 and is passed.
        while (left > 0) {
            iovec& segment = m_sendSegments[m_sendSegment];
            const std::size_t taken = std::min(left, segment.iov_len);
            segment.iov_base = static_cast<std::uint8_t*>(segment.iov_base) + taken;
            segment.iov_len -= taken;
            left -= taken;
            if (segment.iov_len == 0)
                ++m_sendSegment;
        }
    }
}

// Common end of Send and SendSegments, which must first have reset the counters and filled
// m_sendSegments.
SocketResult CVYKSocket::StartSend(DWORD flags)
{
    m_sendFlags = static_cast<int>(flags);
    if (SendRest())
        return SocketResult::Done;
    if (vyk_socket_detail::IsWouldBlock(errno)) {
        m_sendPending = true;
        return SocketResult::Pending;
    }
    ReportError("send");
    return SocketResult::Error;
}

SocketResult CVYKSocket::Send(const void* buffer, int length, DWORD flags)
{
    m_bytesSent = 0;
    m_sendStart = Clock::now();
    m_sendPending = false;
    // Unlike Receive, a zero length is allowed here: it becomes one empty segment and ends as
    // Done.
    if (length < 0 || (buffer == nullptr && length != 0)) {
        m_lastError = EINVAL;
        return SocketResult::Error;
    }
    // iovec has no const base pointer, hence the cast; sending only reads the bytes.
    m_sendSegments.assign(1, iovec{const_cast<void*>(buffer), static_cast<std::size_t>(length)});
    m_sendSegment = 0;
    return StartSend(flags);
}

SocketResult CVYKSocket::SendSegments(const iovec* segments, int count, DWORD flags)
{
    m_bytesSent = 0;
    m_sendStart = Clock::now();
    m_sendPending = false;
    if (count < 0 || (segments == nullptr && count != 0)) {
        m_lastError = EINVAL;
        return SocketResult::Error;
    }
    // SendRest moves the entries forward as bytes go out, so it must work on a copy and not on the
    // caller's array.
    m_sendSegments.assign(segments, segments + count);
    m_sendSegment = 0;
    return StartSend(flags);
}

SocketResult CVYKSocket::WaitForSend(int waitMs)
{
    if (!m_sendPending) {
        m_lastError = EINVAL;
        return SocketResult::Error;
    }
    // A negative wait is treated as 0. The deadline is fixed once, so repeated partial sends
    // cannot stretch the wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs > 0 ? waitMs : 0);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int ready = vyk::net::WaitReady(m_socket, POLLOUT, left > 0 ? static_cast<int>(left) : 0);
        if (ready < 0) {
            ReportError("WaitForSend");
            m_sendPending = false;
            return SocketResult::Error;
        }
        if (ready == 0)
            break;
        if (SendRest()) {
            m_sendPending = false;
            return SocketResult::Done;
        }
        if (!vyk_socket_detail::IsWouldBlock(errno)) {
            ReportError("send");
            m_sendPending = false;
            return SocketResult::Error;
        }
        // With waitMs 0 this ends the loop after one poll and one round of sending; otherwise the
        // next pass polls for the time that is left.
        if (left <= 0)
            break;
    }
    if (!IsTimeoutElapsed(m_sendStart, m_sendTimeout))
        return SocketResult::Pending;
    m_sendPending = false;
    m_lastError = ETIMEDOUT; // the time-out is this call's error, not an earlier errno
    return SocketResult::Error;
}

bool CVYKSocket::Cancel()
{
    m_connectPending = false;
    m_acceptPending = false;
    m_receivePending = false;
    m_sendPending = false;
    return true;
}

// A successful close leaves m_lastError alone, so after a failed Create the caller can still read
// the cause.
void CVYKSocket::Close()
{
    Cancel();
    m_closedByPeer = false;
    if (m_socket < 0)
        return;
    const int fd = m_socket;
    // Cleared before closing, so that the object does not keep a number the system may soon give
    // to another descriptor, even if the close reports an error.
    m_socket = -1;
    if (!vyk::net::CloseSocket(fd))
        ReportError("Close");
}

bool CVYKSocket::Listen(int backlog)
{
    if (vyk::net::ListenOn(m_socket, backlog))
        return true;
    ReportError("listen");
    return false;
}

SocketResult CVYKSocket::Accept(CVYKSocket& target, sockaddr_in* address, socklen_t* addressLength)
{
    m_acceptStart = Clock::now();
    const int accepted = vyk::net::AcceptConnection(m_socket, address, addressLength);
    if (accepted >= 0) {
        m_acceptPending = false;
        // The target's old socket is given up only once a new connection is in hand; a failed or
        // pending accept leaves target unchanged.
        if (target.m_socket >= 0)
            target.Close();
        target.m_socket = accepted;
        target.m_closedByPeer = false;
        vyk::net::SetNoDelay(accepted);
        return SocketResult::Done;
    }
    ReportError("accept");
    // Tests the recorded error and not errno, which logging inside ReportError may have changed.
    if (vyk_socket_detail::IsWouldBlock(m_lastError)) {
        m_acceptPending = true;
        return SocketResult::Pending;
    }
    return SocketResult::Error;
}

SocketResult CVYKSocket::WaitForAccept(int waitMs)
{
    const int ready = vyk::net::WaitReady(m_socket, POLLIN, waitMs);
    if (ready < 0) {
        ReportError("WaitForAccept");
        m_acceptPending = false;
        return SocketResult::Error;
    }
    if (ready > 0) {
        // Done only says that a connection is waiting; the caller must still call Accept to take
        // it. Input readiness wins even if error bits are set beside it.
        if ((ready & POLLIN) != 0)
            return SocketResult::Done;
        errno = vyk::net::PendingError(m_socket);
        ReportError("WaitForAccept");
        m_acceptPending = false;
        return SocketResult::Error;
    }
    if (!IsTimeoutElapsed(m_acceptStart, m_acceptTimeout))
        return SocketResult::Pending;
    m_acceptPending = false;
    m_lastError = ETIMEDOUT; // the time-out is this call's error, not an earlier errno
    return SocketResult::Error;
}

bool CVYKSocket::GetPeerName(CString& address, int& port)
{
    in_addr peer{};
    if (!vyk::net::GetPeerAddress(m_socket, peer, port)) {
        ReportError("GetPeerName");
        return false;
    }
    std::string text;
    AddressToText(peer, text);
    address = text.c_str();
    return true;
}

int CVYKSocket::GetLocalPort() const
{
    in_addr local{};
    int port = 0;
    // A failed query also gives 0 and leaves the last error alone.
    if (m_socket < 0 || !vyk::net::GetLocalAddress(m_socket, local, port))
        return 0;
    return port;
}

void CVYKSocket::ReportError(const char* operation)
{
    // errno must still be that of the failed call, so callers invoke this before anything else
    // that could change it.
    m_lastError = errno;
    if (vyk_socket_detail::IsPeerClosure(m_lastError))
        m_closedByPeer = true;
    // Would-block is the pending case, not a failure; a peer's closing is
    // the connection's ordinary end.
    if (!m_logging || vyk_socket_detail::IsWouldBlock(m_lastError))
        return;
    const bool closed = vyk_socket_detail::IsPeerClosure(m_lastError);
    VLog::Print(closed ? VLog::Info : VLog::Error, "%s returned %d", operation, m_lastError);
}

bool CVYKSocket::IsTimeoutElapsed(Clock::time_point start, double seconds)
{
    // Zero is the default of all four time-outs and means waiting without limit.
    if (seconds == 0)
        return false;
    return std::chrono::duration<double>(Clock::now() - start).count() > seconds;
}

CString FormatSocketFailure(const CString& what, const CVYKSocket* socket)
{
    const int error = socket != nullptr ? socket->GetLastError() : 0;
    CString line;
    if (socket != nullptr && socket->IsClosedByPeer()) {
        line.Format("[I] %s: closed by the peer", what.GetString());
        // ReceiveNow sets the error to 0 for an orderly closing, so that case gets no cause.
        if (error != 0) {
            CString cause;
            cause.Format(" (error %d = '%s')", error, GetErrorText(static_cast<DWORD>(error), true).GetString());
            line += cause;
        }
        return line;
    }
    line.Format("[E] %s returned error %d = '%s'", what.GetString(), error,
                GetErrorText(static_cast<DWORD>(error), true).GetString());
    return line;
}
