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
    // One message of the batch being sent, for its log lines.
    struct sBatchEntry
    {
        std::int32_t command = 0;
        const char* name = nullptr; // null: the command could not be encoded
        std::size_t size = 0;
        double milliseconds = 0; // from queueing to encoding
    };

    // The batch being sent, whole. Never fails beyond std::bad_alloc.
    std::vector<std::uint8_t> MessageBytes() const;
    std::size_t MessageSize() const;
    // Gives every segment without a base its stretch of sendBuffer, which
    // grows no more once the batch is sent. Never fails.
    void ResolveSegments();
    // Empties the batch (its bytes, segments, payloads and entries). Never fails.
    void ClearBatch();

    std::int64_t clientNumber = 0;
    std::int32_t lastCommand = 0;
    // The batch being sent: every message taken from the queue in one pass,
    // in order, sent in one write. It is sendBuffer, or when there are
    // segments, the segments: one without a base is the next stretch of
    // sendBuffer (set by ResolveSegments), the others point into payloads
    // and patched, all kept until the send has ended, so a data message is
    // not copied for each client.
    std::vector<std::uint8_t> sendBuffer;
    std::vector<iovec> segments;
    std::vector<std::shared_ptr<const EncodedPayload>> payloads;
    std::vector<std::vector<std::uint8_t>> patched;
    // The batch's messages; those from batchLogged on have no log lines yet.
    std::vector<sBatchEntry> batch;
    std::size_t batchLogged = 0;
    std::uint64_t bytesSent = 0;
    // Per group (Result, Raw, General) the newest block time this client has
    // been sent; invalid until its first data message of the group.
    CVYKTime resultTime;
    CVYKTime rawTime;
    CVYKTime generalTime;
};
