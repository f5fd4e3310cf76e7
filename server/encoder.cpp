/*
 * Packs the server's block groups into one payload per message type, from which each client's
 * message is then cut. QueueCommand hands a type to the encoder thread, which packs the group
 * under the group's mutex, stores the payload under the payload mutex and lastly has the client
 * interface broadcast the type. Packing records a verdict and a time for each block; SegmentsFor
 * compares these with the time a client has reached, so nothing is packed again per client.
 * Snapshots are shared pointers, so a send can go on with a payload that has since been replaced,
 * and replaced payloads nobody holds lend their memory to the next packing.
 */
#include "server/encoder.h"

#include "core/byte_vector_archive.h"
#include "core/time_conversions.h"
#include "platform/kernel/thread.h"
#include "server/server_messages.h"
#include "server/server_state.h"
#include "server_results/sonar_names.h"

#include <algorithm>
#include <cstring>

namespace encoder_detail {

// Descriptor byte ranges that only a block sent with its data fills.
constexpr std::size_t kTimeOffset = 14;
constexpr std::size_t kTimeSize = 16;
constexpr std::size_t kSentFieldsOffset = 48; // records filled, data length, newest record
constexpr std::size_t kSentFieldsSize = 12;

constexpr int kSonarBlockId = 73;
constexpr int kSonarMinRecordSize = 104;
constexpr int kSonarCodeOffset = 32;
constexpr std::int32_t kSonarCategorySent = 8;

bool IsAlwaysSentId(int blockId)
{
    switch (blockId) {
    case 34:
    case 37:
    case 66:
    case 69:
    case 95:
    case 114:
        return true;
    default:
        return false;
    }
}

} // namespace encoder_detail

std::size_t EncodedPayload::SegmentsFor(const CVYKTime& since, std::vector<iovec>& segments,
                                        std::vector<std::uint8_t>& patched) const
{
    std::size_t total = 0;
    const auto add = [&](const std::uint8_t* at, std::size_t size) {
        total += size;
        if (!segments.empty()) {
            iovec& last = segments.back();
            // Pieces that touch in memory become one segment, so a run of bare descriptors in full
            // costs a single entry. A null base is left alone, as its bytes lie in the caller's
            // send buffer.
            if (last.iov_base != nullptr && static_cast<const std::uint8_t*>(last.iov_base) + last.iov_len == at) {
                last.iov_len += size;
                return;
            }
        }
        // The base of an iovec is not const; nothing here writes through it.
        segments.push_back(iovec{const_cast<std::uint8_t*>(at), size});
    };
    patched.clear();
    if (!blockList) {
        if (!full.empty())
            add(full.data(), full.size());
        return total;
    }
    const auto sends = [&](const Block& block) {
        // The comparison is strict: a ByTime block whose time equals since counts as received.
        // With since at 10:00:05, a block of 10:00:05 goes bare and one of 10:00:06 goes with its
        // data.
        return block.verdict == BlockVerdict::Always || (block.verdict == BlockVerdict::ByTime && block.time > since);
    };
    // The descriptors of blocks the client has had lose their sent fields in
    // copies of their own; sized first, so the segments may point into them.
    const auto stale = static_cast<std::size_t>(std::count_if(blocks.begin(), blocks.end(), [&](const Block& block) {
        return block.verdict == BlockVerdict::ByTime && !sends(block);
    }));
    patched.resize(stale * kBlockDescriptorSize);
    std::uint8_t* next = patched.data();
    for (const auto& block : blocks) {
        const std::uint8_t* descriptor = full.data() + block.offset;
        if (block.verdict == BlockVerdict::Never) {
            add(descriptor, kBlockDescriptorSize); // stored bare already
        } else if (sends(block)) {
            // This can be 0 although the verdict is not Never, when a block states a length but
            // holds no bytes. Its descriptor then goes out with its time and no data.
            const auto length = static_cast<std::size_t>(block.dataLength);
            add(descriptor, kBlockDescriptorSize);
            if (length > 0)
                add(block.data ? block.data->data() : descriptor + kBlockDescriptorSize, length);
        } else {
            // Other clients may be reading full at the same moment, so the fields are zeroed in a
            // copy: bytes 14 to 29 and 48 to 59. The data length becomes 0, which agrees with the
            // data left out.
            std::memcpy(next, descriptor, kBlockDescriptorSize);
            std::memset(next + encoder_detail::kTimeOffset, 0, encoder_detail::kTimeSize);
            std::memset(next + encoder_detail::kSentFieldsOffset, 0, encoder_detail::kSentFieldsSize);
            add(next, kBlockDescriptorSize);
            next += kBlockDescriptorSize;
        }
    }
    return total;
}

void EncodedPayload::AppendFor(const CVYKTime& since, std::vector<std::uint8_t>& out) const
{
    // Some segments may point into patched, so it has to live until the copying loop has ended.
    std::vector<iovec> segments;
    std::vector<std::uint8_t> patched;
    out.reserve(out.size() + SegmentsFor(since, segments, patched));
    for (const iovec& segment : segments) {
        const auto* bytes = static_cast<const std::uint8_t*>(segment.iov_base);
        out.insert(out.end(), bytes, bytes + segment.iov_len);
    }
}

std::vector<std::uint8_t> EncodedPayload::SharedBytes() const
{
    std::vector<std::uint8_t> out;
    // Measured against previousTime, the message suits a client that has everything up to the
    // packing before this one.
    AppendFor(previousTime, out);
    return out;
}

Encoder::Encoder(CServerState* state) : m_state(state) {}

Encoder::~Encoder()
{
    // Set before the stop request, so that a packing under way ends at its next block instead of
    // running through the whole group. The thread may call m_client until the join returns, so the
    // client must live that long.
    m_abort = true;
    RequestStop();
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard guard(m_payloadMutex);
    m_payloads.clear();
    m_spares.clear();
}

CServerState& Encoder::State()
{
    return m_state != nullptr ? *m_state : GetServerState();
}

void Encoder::Start(IEncoderClient* client)
{
    // Set before the thread exists, so the thread can read it without a lock. Start must not be
    // called again while the thread is joinable: assigning over a joinable std::thread terminates
    // the process.
    m_client = client;
    m_thread = vyk::kernel::StartThread("Encoder", [this] { ThreadMain(); });
}

std::uint64_t Encoder::QueueCommand(std::int32_t type)
{
    std::uint64_t ticket = 0;
    {
        std::lock_guard guard(m_queueMutex);
        m_requests.push_back(type);
        // Requests are taken in order by one thread and each is counted when done, so ticket 3 is
        // complete once m_done reaches 3. Equal requests are not merged; each gets its own ticket.
        ticket = ++m_queued;
    }
    m_queueSignal.notify_one();
    return ticket;
}

bool Encoder::WaitDone(std::uint64_t ticket, std::chrono::milliseconds timeout)
{
    if (!m_thread.joinable())
        return false;
    std::unique_lock lock(m_queueMutex);
    // Requests dropped by a stop are never counted, so the stop must end the wait too. After a
    // stop the result is false even for a ticket already completed.
    return m_doneSignal.wait_for(lock, timeout, [&] { return m_stopRequested || m_done >= ticket; }) &&
           !m_stopRequested;
}

void Encoder::RequestStop()
{
    {
        std::lock_guard guard(m_queueMutex);
        // Clearing first makes the stop the next request taken; one being encoded still runs to
        // its end or to the abort check.
        m_requests.clear();
        m_requests.push_front(kEncoderStopRequest);
        m_stopRequested = true;
    }
    m_queueSignal.notify_one();
    m_doneSignal.notify_all();
}

std::vector<std::int32_t> Encoder::PendingRequests()
{
    std::lock_guard guard(m_queueMutex);
    return {m_requests.begin(), m_requests.end()};
}

void Encoder::ThreadMain()
{
    for (;;) {
        std::int32_t request = 0;
        {
            std::unique_lock lock(m_queueMutex);
            // The condition also covers requests queued before the thread got here, whose signal
            // nobody was waiting for.
            m_queueSignal.wait(lock, [this] { return !m_requests.empty(); });
            request = m_requests.front();
            m_requests.pop_front();
        }
        if (request == kEncoderStopRequest)
            return;
        // A request of 0 encodes nothing but is counted below, so its ticket completes as well.
        // The same holds for a type EncodeCommand does not know.
        if (request != 0)
            EncodeCommand(request);
        {
            std::lock_guard lock(m_queueMutex);
            ++m_done;
        }
        m_doneSignal.notify_all();
    }
}

bool Encoder::WritePayload(std::int32_t type, std::vector<std::uint8_t>& out)
{
    // The snapshot keeps the payload alive while it is copied without the lock, even if a newer
    // one is stored meanwhile.
    const auto payload = GetPayloadSnapshot(type);
    if (!payload || payload->IsEmpty())
        return false;
    payload->AppendFor(payload->previousTime, out);
    return true;
}

std::int32_t Encoder::GetPayloadSize(std::int32_t type)
{
    const auto payload = GetPayloadSnapshot(type);
    if (!payload)
        return 0;
    // The size depends on which blocks are later than previousTime, so the message is built in
    // full and measured. A separate WritePayload may already see a newer payload; callers that
    // need both to agree should work from one snapshot.
    return static_cast<std::int32_t>(payload->SharedBytes().size());
}

std::shared_ptr<const EncodedPayload> Encoder::GetPayloadSnapshot(std::int32_t type)
{
    std::lock_guard guard(m_payloadMutex);
    const auto found = m_payloads.find(type);
    return found == m_payloads.end() ? nullptr : found->second;
}

void Encoder::EncodeCommand(std::int32_t type)
{
    const bool showTimings = GetServerMessageSwitches().showTimings;
    const CVYKTime start = showTimings ? CurrentLocalTime() : CVYKTime();
    CServerState& state = State();
    switch (type) {
    case cmdRawData: {
        auto payload = NewPayload(type);
        payload->type = type;
        {
            std::lock_guard guard(state.rawGroup.mutex);
            PackBufferBlocks(*payload, state.rawGroup.wrappers, m_rawTime, false);
        }
        // Done after the group's mutex is released, because storing takes the payload mutex and
        // calls the client; neither should hold up users of the group.
        StorePayload(type, std::move(payload));
        break;
    }
    case cmdResultData: {
        auto payload = NewPayload(type);
        payload->type = type;
        {
            std::lock_guard guard(state.resultGroup.mutex);
            PackBufferBlocks(*payload, state.resultGroup.wrappers, m_resultTime, true);
        }
        StorePayload(type, std::move(payload));
        break;
    }
    case cmdGeneralData:
        EncodeGeneralData();
        break;
    case cmdSwalemoorResults: {
        auto payload = NewPayload(type);
        payload->type = type;
        {
            // The grid area is read under the result group's mutex. Its payload is no block list,
            // so every client gets the bytes whole, whatever its last time.
            std::lock_guard guard(state.resultGroup.mutex);
            Vyk::ByteVectorArchive archive(payload->full);
            state.gridUpdateArea.serialize_to(archive, 1);
        }
        StorePayload(type, std::move(payload));
        break;
    }
    default:
        return;
    }
    if (showTimings) {
        CString seconds;
        seconds.Format("%f", CurrentLocalTime() - start);
        CString line;
        line.Format("[D] Encoding %s took %s seconds", command_name(type), seconds.GetString());
        AddServerMessage(line);
    }
}

void Encoder::EncodeGeneralData()
{
    CServerState& state = State();
    auto payload = NewPayload(cmdGeneralData);
    payload->type = cmdGeneralData;
    {
        std::lock_guard guard(state.generalGroup.mutex);
        PackBufferBlocks(*payload, state.generalGroup.wrappers, m_generalTime, false);
    }
    if (state.uncPaths != 0) {
        // Block 34 carries a path; it is rewritten within a copy of its own
        // data, the intake's copy being shared.
        for (auto& block : payload->blocks) {
            if (block.verdict == BlockVerdict::Never || block.dataLength <= 0 || !block.data)
                continue;
            const std::uint8_t* descriptor = payload->full.data() + block.offset;
            // Offset 36 of the descriptor holds the block id. The group's mutex is no longer
            // needed here, as the payload is still private to this call.
            if (wire::GetInt32Le(descriptor + 36) != 34)
                continue;
            auto rewritten = std::make_shared<std::vector<std::uint8_t>>(block.data->begin(),
                                                                         block.data->begin() + block.dataLength);
            // The path is written in place within the given size. The copy keeps its length, so
            // the data length in the descriptor still holds.
            state.BuildUncPath(reinterpret_cast<char*>(rewritten->data()), rewritten->size());
            block.data = std::move(rewritten);
        }
    }
    StorePayload(cmdGeneralData, std::move(payload));
}

void Encoder::PackBufferBlocks(EncodedPayload& payload, const std::vector<std::unique_ptr<sBufferWrapper>>& wrappers,
                               CVYKTime& lastTime, bool resultGroup)
{
    // Reads the wrappers without locking; the callers here hold the mutex of the group.
    CServerState& state = State();
    payload.blockList = true;
    payload.full.clear();
    payload.blocks.clear();
    payload.previousTime = lastTime;
    CVYKTime newest = lastTime;
    bool aborted = false;
    for (const auto& wrapper : wrappers) {
        if (m_abort) {
            aborted = true;
            break;
        }
        // Such a wrapper is left out altogether, without even bare descriptors.
        if (wrapper->multibeam && state.broadcastMbeData == 0)
            continue;
        for (const auto& block : wrapper->blocks) {
            if (m_abort) {
                aborted = true;
                break;
            }
            // Blocks must be judged in their order, since ShouldSendBlock remembers numbers from
            // some blocks for judging later ones.
            const BlockVerdict verdict = ShouldSendBlock(*wrapper, *block, resultGroup);
            BlockDescriptor descriptor;
            SetBufferName(descriptor, wrapper->name.GetString());
            descriptor.blockNumber = block->blockNumber;
            descriptor.blockId = block->blockId;
            descriptor.recordSize = block->recordSize;
            descriptor.blockSize = block->blockSize;
            descriptor.blockCount = block->bufferBlockCount;
            descriptor.flags = block->ring ? kBlockFlagRing : 0;
            // Limits the stated length to the bytes really held: 500 stated with 300 held gives
            // 300, and -1 gives 0.
            const auto present = static_cast<std::int32_t>(
                std::min<std::size_t>(static_cast<std::size_t>(std::max(block->dataLength, 0)), block->data.size()));
            EncodedPayload::Block entry;
            // An offset rather than a pointer, because full may move as it grows.
            entry.offset = payload.full.size();
            entry.verdict = verdict;
            entry.time = block->timeStamp;
            if (verdict != BlockVerdict::Never) {
                if (block->timeStamp.IsValid())
                    descriptor.blockTime = TimeToSystemTime(block->timeStamp);
                descriptor.recordsFilled = block->recordsFilled;
                descriptor.dataLength = present;
                descriptor.newestRecord = block->ring ? block->newestRecord : 0;
                entry.dataLength = present;
                // Blocks that are not sent must not advance the group's time, or clients would
                // seem to have data they never got. With lastTime at 100, ByTime blocks at 98 and
                // 105 and a Never block at 120, newest ends at 105.
                const bool sentNow = verdict == BlockVerdict::Always || block->timeStamp > lastTime;
                if (sentNow && block->timeStamp > newest)
                    newest = block->timeStamp;
            }
            AppendBlockDescriptor(payload.full, descriptor);
            // Shares the block's bytes instead of copying them, so full holds descriptors alone.
            if (entry.dataLength > 0)
                entry.data = block->data.Share();
            payload.blocks.push_back(std::move(entry));
        }
        if (aborted)
            break;
    }
    // After an abort the old time stays, so blocks that were not reached still count as new in the
    // next packing.
    if (!aborted)
        lastTime = newest;
    payload.newestTime = lastTime;
}

BlockVerdict Encoder::ShouldSendBlock(const sBufferWrapper& wrapper, const sBlockWrapper& block, bool resultGroup)
{
    CServerState& state = State();
    const std::size_t present =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(block.dataLength, 0)), block.data.size());
    // The first rule that matches decides. A negative length passes this test, but present is then
    // 0, so the rules that read data do not touch it.
    if (block.dataLength == 0)
        return BlockVerdict::Never;
    // Placed ahead of the later rules, so these ids are sent regardless of the wrapper's raw ids
    // or the chosen computation.
    if (encoder_detail::IsAlwaysSentId(block.blockId))
        return BlockVerdict::Always;
    if (resultGroup && block.blockId == 11)
        return BlockVerdict::Always;
    if (block.blockId == 49 || block.blockId == 86)
        return BlockVerdict::Never;
    if (block.blockId == encoder_detail::kSonarBlockId) {
        // The code takes bytes 32 to 35, so at least 36 must be present before it is read.
        if (block.recordSize < encoder_detail::kSonarMinRecordSize || present < encoder_detail::kSonarCodeOffset + 4u)
            return BlockVerdict::Never;
        const auto code = static_cast<std::uint32_t>(wire::GetInt32Le(block.data.data() + encoder_detail::kSonarCodeOffset));
        if (sonar_format_category(code) != encoder_detail::kSonarCategorySent)
            return BlockVerdict::Never;
    }
    if (block.blockId == 22)
        return BlockVerdict::Never;
    // In a wrapper with this mark, just the ids listed in rawBlockIds go on to the remaining
    // rules.
    if (wrapper.firstBlockIs26 && wrapper.rawBlockIds.count(block.blockId) == 0)
        return BlockVerdict::Never;
    const int computation = state.currentComputation;
    const CNamedIpcBuffer* buffer = wrapper.buffer.get();
    if (buffer != nullptr && buffer == state.position2Buffer) {
        if (block.blockId == 32 && present >= 40) {
            // Remembered before the test, so the 27 blocks that follow are judged by it. With
            // computation 3 chosen and 2 read here, this block and those after it get Never; -1
            // lets every computation through.
            m_resultComputation = wire::GetInt32Le(block.data.data() + 32);
            if (computation != -1 && computation != m_resultComputation)
                return BlockVerdict::Never;
        }
        if (block.blockId == 27 && computation != -1 && computation != m_resultComputation)
            return BlockVerdict::Never;
    }
    if (buffer != nullptr && buffer == state.position1Buffer) {
        // The same pairing for blocks 19 and 20, with the number at the start of the data. A block
        // 19 that is too short leaves the earlier number in force.
        if (block.blockId == 19 && present >= 88) {
            m_anchorComputation = wire::GetInt32Le(block.data.data());
            if (computation != -1 && computation != m_anchorComputation)
                return BlockVerdict::Never;
        }
        if (block.blockId == 20 && computation != -1 && computation != m_anchorComputation)
            return BlockVerdict::Never;
    }
    // Whether the data goes out is settled per client in SegmentsFor.
    return BlockVerdict::ByTime;
}

std::shared_ptr<EncodedPayload> Encoder::NewPayload(std::int32_t type)
{
    std::shared_ptr<const EncodedPayload> spare;
    {
        std::lock_guard guard(m_payloadMutex);
        const auto found = m_spares.find(type);
        if (found != m_spares.end())
            spare = std::move(found->second);
    }
    // Out of the map, a payload no client holds can be held by no one again:
    // its memory is packed anew instead of being allocated and faulted in
    // for every packing. It was made as a mutable payload.
    if (spare.use_count() != 1)
        return std::make_shared<EncodedPayload>();
    auto payload = std::const_pointer_cast<EncodedPayload>(std::move(spare));
    // The vectors are moved out before the reset and put back emptied, so their capacity survives
    // it. Clearing the blocks also lets go of any data they still share.
    std::vector<std::uint8_t> full = std::move(payload->full);
    std::vector<EncodedPayload::Block> blocks = std::move(payload->blocks);
    *payload = EncodedPayload{};
    full.clear();
    blocks.clear();
    payload->full = std::move(full);
    payload->blocks = std::move(blocks);
    return payload;
}

void Encoder::StorePayload(std::int32_t type, std::shared_ptr<const EncodedPayload> payload)
{
    // Worked out before payload is moved from, since the broadcast below still needs the answer.
    const bool empty = !payload || payload->IsEmpty();
    {
        std::lock_guard guard(m_payloadMutex);
        auto& current = m_payloads[type];
        auto& spare = m_spares[type];
        // Leaves current null, to be filled or erased below. The replaced payload can no longer be
        // found through m_payloads, so no new snapshot of it can be taken.
        spare = std::move(current);
        // A replaced payload nobody holds lets go of the intake's copies, so
        // the intake can write its next copy into them instead of new memory.
        if (spare && spare.use_count() == 1)
            for (auto& block : std::const_pointer_cast<EncodedPayload>(spare)->blocks)
                block.data.reset();
        if (empty)
            m_payloads.erase(type);
        else
            current = std::move(payload);
    }
    // The payload mutex is free by now, so a client may call GetPayloadSnapshot from within the
    // broadcast without locking itself out.
    if (m_client != nullptr && !empty)
        m_client->BroadcastCommand(type, false);
}
