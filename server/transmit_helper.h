#pragma once
// The transmit side: one command queue per command-port connection, with
// messages encoded late (when the client is ready) from the server state or
// from the encoder's current payload, at most one message in flight per
// client. Driven by the worker thread; the encoder thread only broadcasts.
#include "server/client_access.h"
#include "server/client_sockets.h"
#include "server/encoder.h"
#include "server/listening_side.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CServerState;

class TransmitHelper : public ListeningSide, public IEncoderClient
{
public:
    // state: the server state to read (the process's own by default).
    explicit TransmitHelper(CServerState* state = nullptr);
    // Closes and deletes every client. Never fails.
    ~TransmitHelper() override;
    TransmitHelper(const TransmitHelper&) = delete;
    TransmitHelper& operator=(const TransmitHelper&) = delete;

    // The listener (ListeningSide) is on the command port itself.

    // Makes a client of the accept socket: number from the client counter,
    // the nine initial commands queued, state 0. No client when the peer name
    // cannot be read. Listener state 1 afterwards. Never fails beyond
    // std::bad_alloc.
    void AddClient() override;
    // Closes one client's socket and marks it for removal at the end of the
    // service pass; nothing for an index outside the clients.
    void CloseClient(int index);
    void CloseAll() override;
    // The first client of that exact address, or null. Takes no lock.
    CTxClientSocket* FindClient(const CString& address);
    bool HasClients();

    // Queues a command for one client; a duplicate is dropped and logged,
    // so the queue never holds a type twice.
    void QueueCommand(CTxClientSocket& client, std::int32_t command, bool atFront);
    // Queues a command for every client, under the client list mutex.
    void BroadcastCommand(std::int32_t command, bool atFront) override;
    // One step for every client, then the removal of closed ones. A client
    // with nothing in flight takes every message it has queued and sends
    // them in one write. Every client's write comes first, the rest of the
    // step (log lines, results, closing) after all of them, so no client's
    // bytes wait for another's bookkeeping. A client closed since the last
    // pass (CloseClient, CloseAll) takes no step and goes.
    void ServiceClients();

    // Takes one queued command, encodes it after the batch and logs it.
    void EncodeNextCommand(CTxClientSocket& client);
    void EncodeDisplaySettings(CTxClientSocket& client);
    void EncodeServerSettings(CTxClientSocket& client);
    void EncodeFromEncoder(CTxClientSocket& client, std::int32_t type);
    void EncodeAlive(CTxClientSocket& client);
    void EncodeSettings(CTxClientSocket& client, std::int32_t type);
    void EncodeVersionInfo(CTxClientSocket& client);
    // What a send step's result means for the client: wait, done or failed.
    void OnSendResult(CTxClientSocket& client, SocketResult result, const char* step);
    void OnSendCompleted(CTxClientSocket& client);
    // Closes the client and logs why; true when the peer had closed it.
    bool OnSendError(CTxClientSocket& client);

    std::uint64_t bytesSent = 0;
    std::vector<std::unique_ptr<CTxClientSocket>> clients;
    // Guards the clients, the removal list and the client counter; the
    // encoder thread broadcasts under it.
    std::recursive_mutex clientListMutex;
    std::vector<int> removalList;
    std::int64_t clientCounter = 0;
    IEncoder* encoder = nullptr;

private:
    // What a client's write step did, for the rest of its step.
    enum class WriteStep
    {
        None,
        Sent,
        Waited,
        Close,
    };

    // The header (with the server's state and settings identifier) and payload.
    void AppendMessage(CTxClientSocket& client, std::int32_t type, const std::uint8_t* payload, std::size_t size);
    // Adds size bytes at the end of sendBuffer to the segments (there are some).
    static void AppendInlineSegment(CTxClientSocket& client, std::size_t size);
    // Enters the message just encoded in the batch and gives the client a
    // batch to send.
    void NoteEncoded(CTxClientSocket& client, const char* name);
    // Pops and encodes one command after the batch, without log lines.
    void EncodeQueued(CTxClientSocket& client, double now);
    // Encodes every queued command into the batch, without log lines; a
    // command that cannot be encoded is left for a pass of its own once
    // there is a batch, so what was queued before it still goes out.
    void EncodeBatch(CTxClientSocket& client);
    // The client's write (a send or a wait for a pending one), before any
    // client's bookkeeping.
    WriteStep Write(CTxClientSocket& client, SocketResult& result);
    // The log lines of the batch's messages not logged yet.
    void LogBatch(CTxClientSocket& client);
    // The batch's command names, for the send lines.
    CString BatchNames(const CTxClientSocket& client) const;
    // "[D] <step> (<messages>) <size> to '<client>'".
    void LogSendStep(const CTxClientSocket& client, const char* step);
    static bool IsEncodable(std::int32_t command);

    // Per client of the pass: its write step and the result (kept, so a
    // pass allocates nothing).
    std::vector<WriteStep> m_steps;
    std::vector<SocketResult> m_results;
};
