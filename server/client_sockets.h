#pragma once
// The server's client connections: a command-port connection (transmit, with
// its command queue and timings) or a request connection (receive).
#include "link/vyk_socket.h"
#include "core/vyk_time.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"
#include "server/timing_container.h"

#include <sys/uio.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class CClientSocket
{
public:
    virtual ~CClientSocket() = default;

    int state = 0;
    CString hostName; // the peer's address; on the receive side the name it reports
    CString address;  // dotted IPv4 text
    int port = 0;
    std::mutex socketMutex; // held around every operation on the socket
    std::shared_ptr<CVYKSocket> socket;
};

class CRxClientSocket : public CClientSocket
{
public:
    std::vector<std::uint8_t> messageBuffer;
    std::vector<std::uint8_t> receiveBuffer;
    std::uint64_t bytesReceived = 0;
    SYSTEMTIME connectTime{};
    CString version = "Unknown";
};

// One queued command.
struct sCommandRecord
{
    std::int32_t command = 0;
    double queuedAt = 0; // local time, seconds since 1970; 0 when unknown
};

// A client's command queue: at most one record per command.
class CommandContainer
{
public:
    virtual ~CommandContainer() = default;
    // False, nothing changed, when the command is queued already. Never fails
    // beyond std::bad_alloc.
    virtual bool Push(std::int32_t command, bool atFront);
    // False when the queue is empty. Never fail.
    virtual bool Pop(sCommandRecord& record);
    virtual bool Front(sCommandRecord& record);
    // True when at least one record is queued. Never fails.
    virtual bool Count();
    // The queued commands in order (tests, logs). Never fails beyond std::bad_alloc.
    std::vector<std::int32_t> Commands();

    // The local time in seconds since 1970 as the records carry it; 0 when
    // the clock gives no valid time. Never fails.
    static double Now();

private:
    std::mutex m_queueMutex;
    std::deque<sCommandRecord> m_queue;
};

struct EncodedPayload;

class CTxClientSocket : public CClientSocket, public CommandContainer, public TimingContainer
{
public:
    // The message being sent, whole. Never fails beyond std::bad_alloc.
    std::vector<std::uint8_t> MessageBytes() const;
    std::size_t MessageSize() const;

    std::int64_t clientNumber = 0;
    std::int32_t lastCommand = 0;
    // The message being sent: sendBuffer, or when there are segments, the
    // segments (the first of them sendBuffer), which point into payload and
    // patched, both kept until the send has ended, so a data message is not
    // copied for each client.
    std::vector<std::uint8_t> sendBuffer;
    std::vector<iovec> segments;
    std::shared_ptr<const EncodedPayload> payload;
    std::vector<std::uint8_t> patched;
    std::uint64_t bytesSent = 0;
    // Per group (Result, Raw, General) the newest block time this client has
    // been sent; invalid until its first data message of the group.
    CVYKTime resultTime;
    CVYKTime rawTime;
    CVYKTime generalTime;
};
