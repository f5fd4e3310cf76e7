#pragma once
// One TCP connection (or listener) that a single worker thread drives beside
// others without ever blocking. Every operation either finishes at once or is
// left pending and is then finished by the matching Wait* call, normally with
// a wait of 0 ms once per pass of the worker's loop. A pending operation has
// a time-out in seconds from its start (monotonic clock), so a dead peer turns
// into an error instead of a hang.
//
// Here the socket is a non-blocking POSIX socket polled with poll(): nothing
// is ever in flight in the kernel, so Cancel only forgets what was pending. A
// send is Done only when the whole buffer is out, as an overlapped send
// completes whole. The last error is the errno value (GetErrorText gives its
// text). Descriptors are close-on-exec; a socket created on a fixed port
// (a listener) reuses its address at once; every connection sends without
// delay (both programs send whole messages).
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <chrono>
#include <cstddef>
#include <vector>

enum class SocketResult : int { Pending = 1, Done = 2, Error = 3 };

class CVYKSocket : public CObject
{
public:
    using Clock = std::chrono::steady_clock;

    // logging non-zero: errors (and a peer's closing) are written with VLog.
    explicit CVYKSocket(int logging = 0);
    // Does not close the socket's descriptor on Windows; here it closes a
    // descriptor still open so none leaks. Never fails.
    ~CVYKSocket() override;

    CVYKSocket(const CVYKSocket&) = delete;
    CVYKSocket& operator=(const CVYKSocket&) = delete;

    // Creates a non-blocking TCP socket and binds it to port (0: any) on
    // address (null or empty: any; otherwise dotted IPv4 text). events only
    // selects non-blocking mode, which every socket has here. Returns false
    // (last error set, logged) when the socket cannot be made or bound, and
    // when address does not parse.
    bool Create(int port, int socketType = SOCK_STREAM, long events = 0, const char* address = nullptr);
    // Returns false when there is no socket. Never changes anything else.
    bool SelectEvents(long events);

    // Connects to host (dotted IPv4 text, else a name resolved to its first
    // IPv4 address). Error at once, with nothing logged and the last error
    // unchanged, when the name does not resolve; Done when connected at
    // once; Pending while connecting; Error when connect fails.
    SocketResult Connect(const char* host, int port);
    SocketResult WaitForConnect(int waitMs);

    // Receives what is there, at most length bytes, into buffer, which must
    // stay valid until the operation has ended. Done with GetBytesReceived()
    // > 0; Pending when nothing has arrived; Error on failure or when the
    // peer closed the connection ("CVYKSocket::Receive Graceful closure.",
    // an information line; the last error is then 0 and IsClosedByPeer true).
    SocketResult Receive(void* buffer, int length, DWORD flags = 0);
    // Polls up to waitMs for the pending receive: Done, Pending, or Error on
    // failure, closure, an elapsed receive time-out (last error ETIMEDOUT, as
    // for every time-out here), or nothing pending.
    SocketResult WaitForReceive(int waitMs);

    // Sends the whole buffer, which must stay valid until the operation has
    // ended: Done when every byte is out, Pending while some are left, Error
    // on failure.
    SocketResult Send(const void* buffer, int length, DWORD flags = 0);
    // Sends count segments in order as one buffer, each left in place (no
    // gathering copy); the segments are copied, the bytes they point to must
    // stay valid until the operation has ended. Results as Send's.
    SocketResult SendSegments(const iovec* segments, int count, DWORD flags = 0);
    // Goes on sending for up to waitMs: Done when the rest is out, Pending,
    // or Error on failure, an elapsed send time-out, or nothing pending.
    SocketResult WaitForSend(int waitMs);

    // Forgets every pending operation. Returns true (nothing is in flight in
    // the kernel, so there is nothing to fail).
    bool Cancel();
    // Cancels and closes the socket. Never fails (a close error is logged).
    void Close();

    // Listens with backlog (the server uses SOMAXCONN); false (logged) on failure.
    bool Listen(int backlog);
    // Takes one waiting connection as target's socket (target's old socket is
    // closed). Done, Pending when none waits, Error on failure.
    SocketResult Accept(CVYKSocket& target, sockaddr_in* address = nullptr, socklen_t* addressLength = nullptr);
    // Polls up to waitMs for a waiting connection: Done (the accept-pending
    // flag stays for the next Accept or Cancel), Pending, or Error on failure
    // or an elapsed accept time-out.
    SocketResult WaitForAccept(int waitMs);
    // The peer's dotted address and port; false (logged) on failure.
    bool GetPeerName(CString& address, int& port);

    // Records errno as the last error and logs "<operation> returned <n>",
    // except for the would-block case (and as information when the peer
    // closed or reset the connection). Never fails.
    void ReportError(const char* operation);
    // False when seconds is 0; otherwise true when more than that many
    // seconds have passed since start. Never fails.
    static bool IsTimeoutElapsed(Clock::time_point start, double seconds);

    void SetSendTimeout(double seconds) { m_sendTimeout = seconds; }
    void SetReceiveTimeout(double seconds) { m_receiveTimeout = seconds; }
    void SetConnectTimeout(double seconds) { m_connectTimeout = seconds; }
    void SetAcceptTimeout(double seconds) { m_acceptTimeout = seconds; }
    double GetSendTimeout() const { return m_sendTimeout; }
    double GetReceiveTimeout() const { return m_receiveTimeout; }
    double GetConnectTimeout() const { return m_connectTimeout; }
    double GetAcceptTimeout() const { return m_acceptTimeout; }

    int GetLastError() const { return m_lastError; }
    // True once a receive found the connection closed by the peer, or a send
    // or receive failed because the peer closed or reset it (the last error
    // then says which). Cleared when the socket is made or closed.
    bool IsClosedByPeer() const { return m_closedByPeer; }
    // True when the last Connect ended because its host did not resolve.
    bool IsHostUnresolved() const { return m_hostUnresolved; }
    int GetSocket() const { return m_socket; }
    bool IsValid() const { return m_socket >= 0; }
    DWORD GetBytesReceived() const { return m_bytesReceived; }
    DWORD GetBytesSent() const { return m_bytesSent; }
    bool IsConnectPending() const { return m_connectPending; }
    bool IsAcceptPending() const { return m_acceptPending; }
    bool IsReceivePending() const { return m_receivePending; }
    bool IsSendPending() const { return m_sendPending; }
    // The bound local port (after Create with port 0); 0 without a socket.
    int GetLocalPort() const;

private:
    SocketResult StartSend(DWORD flags);
    bool SendRest();
    bool ReceiveNow(SocketResult& result, bool logClosure);

    int m_socket = -1;
    int m_lastError = 0;
    bool m_hostUnresolved = false;
    int m_logging = 0;
    double m_sendTimeout = 0;
    double m_receiveTimeout = 0;
    double m_connectTimeout = 0;
    double m_acceptTimeout = 0;
    Clock::time_point m_sendStart{};
    Clock::time_point m_receiveStart{};
    Clock::time_point m_connectStart{};
    Clock::time_point m_acceptStart{};
    DWORD m_bytesReceived = 0;
    DWORD m_bytesSent = 0;
    // The operation left pending: its buffer and what is left of it.
    void* m_receiveBuffer = nullptr;
    std::size_t m_receiveLength = 0;
    int m_receiveFlags = 0;
    // What is left to send: the segments from m_sendSegment on, the first
    // of them advanced past its bytes already out.
    std::vector<iovec> m_sendSegments;
    std::size_t m_sendSegment = 0;
    int m_sendFlags = 0;
    bool m_connectPending = false;
    bool m_acceptPending = false;
    bool m_receivePending = false;
    bool m_sendPending = false;
    bool m_closedByPeer = false;
};

// The log line of a connection step that failed on socket (null: no socket,
// error 0): "[I] <what>: closed by the peer", with " (error <n> = '<text>')"
// when the peer reset or broke the connection, else
// "[E] <what> returned error <n> = '<text>'". Never fails.
CString FormatSocketFailure(const CString& what, const CVYKSocket* socket);
