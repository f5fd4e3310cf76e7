#pragma once
// The payload encoder: packs the data messages (Raw, Result and General Data,
// Swalemoor Results) once for all clients on a thread of its own and keeps
// each as the current payload of its type. Each payload is one immutable
// snapshot: a client's message is built from one snapshot only, so header and
// payload always agree. Block lists carry each block's send verdict and time,
// so every client gets the blocks that changed since the payload it last
// took, however many payloads it missed.
#include "link/message_header.h"
#include "core/vyk_time.h"

#include <sys/uio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct sBufferWrapper;
struct sBlockWrapper;
struct sUpdateGroup;

// The encoder's stop request; no message type.
inline constexpr std::int32_t kEncoderStopRequest = 30;

enum class BlockVerdict : std::uint8_t
{
    Never,  // no data, whatever the client has seen
    Always, // data for every client
    ByTime, // data for a client whose last time of the group is earlier
};

// One packed payload. For a block list, full holds every descriptor filled
// as for a sent block; the data of a block whose verdict is not Never is the
// intake's copy, shared unchanged (data), or follows its descriptor in full
// when data is null.
struct EncodedPayload
{
    struct Block
    {
        std::size_t offset = 0; // of the descriptor in full
        std::int32_t dataLength = 0;
        BlockVerdict verdict = BlockVerdict::Never;
        CVYKTime time;
        std::shared_ptr<const std::vector<std::uint8_t>> data; // at least dataLength bytes, or null
    };

    std::int32_t type = 0;
    bool blockList = false;
    std::vector<std::uint8_t> full;
    std::vector<Block> blocks;
    CVYKTime previousTime; // the group's last time before this packing
    CVYKTime newestTime;   // the group's last time after it

    // The bytes a client gets whose last time of the group is since: every
    // Always block, and every ByTime block later than since, with data; the
    // others as bare descriptors. Throws std::bad_alloc only.
    void AppendFor(const CVYKTime& since, std::vector<std::uint8_t>& out) const;
    // The same bytes as segments appended to segments, in order: pieces of
    // full (adjacent ones joined) and of patched, which is replaced by the
    // descriptors that lose their sent fields. Both stay valid while this
    // payload and patched are kept unchanged. Returns the byte count. Throws
    // std::bad_alloc only.
    std::size_t SegmentsFor(const CVYKTime& since, std::vector<iovec>& segments,
                            std::vector<std::uint8_t>& patched) const;
    // The shared delta (as against the group's previous time). Never fails
    // beyond std::bad_alloc.
    std::vector<std::uint8_t> SharedBytes() const;
    bool IsEmpty() const { return full.empty(); }
};

class IEncoder
{
public:
    virtual ~IEncoder() = default;
    // Appends the current payload of the type; false (nothing appended) when
    // it is empty or was never stored.
    virtual bool WritePayload(std::int32_t type, std::vector<std::uint8_t>& out) = 0;
    // The length of the current payload of the type; 0 for a type never stored.
    virtual std::int32_t GetPayloadSize(std::int32_t type) = 0;
    // The current payload of the type, taken whole under one lock; null when
    // there is none. Never fails.
    virtual std::shared_ptr<const EncodedPayload> GetPayloadSnapshot(std::int32_t type) = 0;
};

class IEncoderClient
{
public:
    virtual ~IEncoderClient() = default;
    virtual void BroadcastCommand(std::int32_t command, bool atFront) = 0;
};

class CServerState;

class Encoder : public IEncoder
{
public:
    // state: where the groups and switches are read (the process's own by default).
    explicit Encoder(CServerState* state = nullptr);
    // Stops and joins the thread, then drops the payloads. Never fails.
    ~Encoder() override;
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Remembers the client and starts the thread. Throws std::system_error
    // when the thread cannot be started.
    void Start(IEncoderClient* client);
    // Appends a request and wakes the thread; returns its ticket for
    // WaitDone. Never fails beyond std::bad_alloc.
    std::uint64_t QueueCommand(std::int32_t type);
    // Waits up to timeout until the thread has encoded (and broadcast) every
    // request up to the ticket's; false at once without a running thread,
    // and false once a stop was requested or the time ran out. Never fails.
    bool WaitDone(std::uint64_t ticket, std::chrono::milliseconds timeout);
    // Drops the waiting requests and puts the stop request in front.
    void RequestStop();
    // The requests waiting (tests). Never fails beyond std::bad_alloc.
    std::vector<std::int32_t> PendingRequests();

    bool WritePayload(std::int32_t type, std::vector<std::uint8_t>& out) override;
    std::int32_t GetPayloadSize(std::int32_t type) override;
    std::shared_ptr<const EncodedPayload> GetPayloadSnapshot(std::int32_t type) override;

    // Encodes one request on the calling thread. Never fails beyond std::bad_alloc.
    void EncodeCommand(std::int32_t type);
    // Packs the wrappers into payload; lastTime becomes the group's newest
    // block time unless aborted.
    void PackBufferBlocks(EncodedPayload& payload, const std::vector<std::unique_ptr<sBufferWrapper>>& wrappers,
                          CVYKTime& lastTime, bool resultGroup);
    // The verdict of the rules, in their order, for one block.
    BlockVerdict ShouldSendBlock(const sBufferWrapper& wrapper, const sBlockWrapper& block, bool resultGroup);
    void EncodeGeneralData();
    // Replaces the current payload of the type (an empty one clears it) and
    // broadcasts a non-empty one, outside the payload lock.
    void StorePayload(std::int32_t type, std::shared_ptr<const EncodedPayload> payload);

private:
    void ThreadMain();
    CServerState& State();
    // An empty payload for the type, made of the memory of its last replaced
    // one when nothing holds that any more. Never fails beyond std::bad_alloc.
    std::shared_ptr<EncodedPayload> NewPayload(std::int32_t type);

    CServerState* m_state;
    std::mutex m_payloadMutex;
    std::map<std::int32_t, std::shared_ptr<const EncodedPayload>> m_payloads;
    // Per type the payload last replaced, to be packed anew (NewPayload).
    std::map<std::int32_t, std::shared_ptr<const EncodedPayload>> m_spares;
    std::mutex m_queueMutex;
    std::condition_variable m_queueSignal;
    std::deque<std::int32_t> m_requests;
    // Requests queued and encoded so far, and whether a stop was requested
    // (under m_queueMutex); m_doneSignal tells of each one encoded.
    std::uint64_t m_queued = 0;
    std::uint64_t m_done = 0;
    bool m_stopRequested = false;
    std::condition_variable m_doneSignal;
    CVYKTime m_resultTime;
    CVYKTime m_rawTime;
    CVYKTime m_generalTime;
    IEncoderClient* m_client = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_abort{false};
    // Kept from the newest blocks 32 and 19 seen; the encoder thread's own.
    std::int32_t m_resultComputation = 0;
    std::int32_t m_anchorComputation = 0;
};
