// The intake: copies of the acquisition program's buffers in the server state.
#include "cad/line_files/drawing_lines.h"
#include "core/byte_vector_archive.h"
#include "core/caught_exception.h"
#include "core/unicode.h"
#include "platform/mfc/carchive.h"
#include "platform/mfc/cmemfile.h"
#include "projdb/computation/adjust_def.h"
#include "server/server_messages.h"
#include "server/worker_thread.h"
#include "server_results/adcp_results.h"
#include "server_results/anchor_results.h"
#include "server_results/fls_results.h"
#include "server_results/monitor_results.h"
#include "server_results/pipe_results.h"
#include "server_results/result_catalogue.h"
#include "server_results/tide_results.h"
#include "survey/event_settings.h"
#include "survey/session.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include <sys/mman.h>

namespace intake_detail {

// Size of the header ReadSettingsBlocks puts in front of each block's data. The last field written
// ends at byte 64, so bytes 64 to 67 stay zero, as do 56 to 59.
constexpr std::size_t kSettingsDescriptorSize = 68;
// Block times have millisecond steps.
constexpr double kRewrittenBlockStep = 0.001;
// The stride with which FilterSteeredNodes walks the records of a block and sizes what it keeps.
constexpr std::size_t kSteeredRecordSize = 496;
// Must cover the last field CheckSessionIdentity compares: four bytes at offset 456, which end at
// 460.
constexpr std::size_t kSessionIdentitySize = 464;
constexpr int kSessionArchiveBufferSize = 4096;

// Copies through memcpy because a record is plain bytes with no promised alignment. The caller
// guarantees that offset + 4 bytes exist.
inline std::int32_t Int32At(const std::uint8_t* record, std::size_t offset)
{
    std::int32_t value = 0;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

inline double DoubleAt(const std::uint8_t* record, std::size_t offset)
{
    double value = 0;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// Writes in the machine's own byte order, to an address that need not be aligned.
inline void PutInt32(std::uint8_t* out, std::int32_t value)
{
    std::memcpy(out, &value, sizeof value);
}

// The NUL-terminated text at the start of a record that holds size bytes.
inline std::string TextAt(const std::uint8_t* record, std::size_t size)
{
    // strnlen stops at size, so a text that fills its field without a NUL is returned whole and
    // nothing behind the field is read.
    const auto* begin = reinterpret_cast<const char*>(record);
    return std::string(begin, strnlen(begin, size));
}

inline bool EqualNoCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because this form of std::equal trusts b to be as long as a.
    // The casts keep bytes above 127 from reaching tolower as negative values, which is undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The bytes of a default-constructed record. ReadResultBuffer puts them in place of a disabled
// buffer's content, so the block still holds a well-formed, empty result.
template <class Record>
std::vector<std::uint8_t> SerialisedEmpty()
{
    std::vector<std::uint8_t> bytes;
    Vyk::ByteVectorArchive archive(bytes);
    Record record;
    record.serialize_to(archive, 0);
    return bytes;
}

// The bytes of a suite buffer, opened on first use, as raw holds them after
// the read; false when the buffer is missing, will not open or fails to read.
template <class Buffer>
bool ReadSuiteBytes(const std::unique_ptr<Buffer>& buffer, CByteArray& raw, std::vector<std::uint8_t>& bytes)
{
    if (buffer == nullptr)
        return false;
    // A buffer that would not open is tried again on the next call, so one that appears later is
    // picked up.
    if (!buffer->IsOpen())
        buffer->Open(1);
    bool changed = false;
    if (!buffer->IsOpen() || !buffer->ReadBytes(raw, &changed))
        return false;
    // A copy of its own, so the caller may rewrite or move the bytes while raw stays available for
    // the next read.
    bytes.assign(raw.GetData(), raw.GetData() + raw.GetSize());
    return true;
}

// A settings buffer's value, decoded inside one catch of every exception of
// ours; false when the read fails or throws (caught: what it said).
template <class Buffer, class Value>
bool ReadSettingsBuffer(Buffer& buffer, Value& value, std::string& caught)
{
    try {
        bool changed = false;
        return buffer.Read(value, changed);
    } catch (...) {
        // Has to run inside the handler, while the exception is still the current one.
        caught = Vyk::TakeCaughtException();
        return false;
    }
}

// What the object's Serialize stores, as bytes. Throws CException* when the
// archive fails.
template <class Object>
std::vector<std::uint8_t> ArchivedBytes(Object& object)
{
    CMemFile out;
    {
        CArchive ar(&out, CArchive::store, kSessionArchiveBufferSize);
        object.Serialize(ar);
        // Closing flushes what the archive still holds in its own buffer; the length taken below
        // would otherwise miss the tail.
        ar.Close();
    }
    const auto length = static_cast<std::size_t>(out.GetLength());
    // Detach hands over the file's memory block, so the length is taken before it. The owner frees
    // the block even when building the vector throws.
    const std::unique_ptr<BYTE, decltype(&std::free)> stored(out.Detach(), &std::free);
    return std::vector<std::uint8_t>(stored.get(), stored.get() + length);
}

// Node definition offsets (record as it lies in the settings buffer).
constexpr std::size_t kNodeIdOffset = 8;
// The id of the object a node belongs to, as passed to FindObject.
constexpr std::size_t kNodeObjectOffset = 80;
// Three doubles in a row, at 88, 96 and 104; all zero marks the object's reference point.
constexpr std::size_t kNodeOffsetsOffset = 88;
// The id of the object's steered node; SelectCurrentComputation and FilterSteeredNodes both read
// it.
constexpr std::size_t kObjectNodeOffset = 252;
constexpr std::size_t kObservationSystemOffset = 8;
constexpr std::size_t kObservationTypeOffset = 84;
// The buffer name runs from here to the end of the record, at most 240 - 190 = 50 bytes.
constexpr std::size_t kObservationBufferOffset = 190;
constexpr std::size_t kObservationRecordSize = 240;
constexpr std::size_t kResultNodeOffset = 8;

} // namespace intake_detail

CVYKTime CWorkerThread::Now() const
{
    // A clock that has been set replaces the system time, so everything timed through Now follows
    // it.
    if (m_clock)
        return m_clock();
    CVYKTime now;
    now.SetNowUtc();
    return now;
}

// One pass over the three buffer groups. A group that is switched on and due is copied under its
// mutex, and its command is queued after the mutex is released. Without clients it returns before
// IsGroupDue can stamp a send time, so a group that is already due is still due when the first
// client arrives.
void CWorkerThread::ProcessIpcData()
{
    CServerState& state = State();
    if (!transmit.HasClients())
        return;

    // The switch is tested first because IsGroupDue stamps the send time when it says yes; the
    // other order would use up the turn of a group that is switched off.
    if (state.broadcastGeneralData != 0 && IsGroupDue(state.generalGroup.lastSendTime, state.generalUpdateRate)) {
        {
            std::lock_guard lock(state.generalGroup.mutex);
            PackBuffers(state.generalGroup.wrappers, {});
        }
        m_packingTicket = encoder.QueueCommand(cmdGeneralData);
    }

    if (state.broadcastResultData != 0 && IsGroupDue(state.resultGroup.lastSendTime, state.resultUpdateRate)) {
        {
            std::lock_guard lock(state.resultGroup.mutex);
            // Chosen under the same lock as the copies. It locks and releases the position-2
            // buffer itself before PackBuffers locks the buffers one by one.
            SelectCurrentComputation();
            const std::vector<CString> disabled = state.disabledResultBuffers;
            PackBuffers(state.resultGroup.wrappers, disabled);
        }
        m_packingTicket = encoder.QueueCommand(cmdResultData);
        // Asked on the result group's turn alone, so grid updates go out no faster than the
        // results and behind them in the queue.
        if (ReadGridUpdateArea())
            m_packingTicket = encoder.QueueCommand(cmdSwalemoorResults);
    }

    if (state.broadcastRawData != 0 && IsGroupDue(state.rawGroup.lastSendTime, state.rawUpdateRate)) {
        {
            std::lock_guard lock(state.rawGroup.mutex);
            PackBuffers(state.rawGroup.wrappers, {});
        }
        m_packingTicket = encoder.QueueCommand(cmdRawData);
    }

    // Set by ReadSettingsBlocks. It stays set while there are no clients, because the early return
    // above skips this step.
    if (displaySettingsPending) {
        transmit.BroadcastCommand(cmdDisplaySettings, false);
        displaySettingsPending = false;
    }
}

// A computation chosen for broadcast wins. Otherwise the objects are tried in order of number, and
// the first whose steered node has a computation in the position-2 results decides. With object 0
// absent, object 1 without a match and object 2 matching definition 7, the current computation
// becomes 7.
void CWorkerThread::SelectCurrentComputation()
{
    CServerState& state = State();
    if (state.broadcastComputation != 0) {
        state.currentComputation = state.broadcastComputation;
        return;
    }
    // Cleared before anything can fail, so a missing or unlockable buffer and a search without a
    // match all leave 0 and not the previous choice.
    state.currentComputation = 0;
    CNamedIpcBuffer* results = state.position2Buffer;
    const CAdjDefList& computations = Document().computationDefinitions;
    if (results == nullptr || !results->Lock())
        return;
    const int maxNumber = state.objectDefinitions.GetMaxNumber();
    // Numbers may have gaps, so the loop runs up to and including the highest one and skips those
    // without an object.
    for (int number = 0; number <= maxNumber; ++number) {
        const std::uint8_t* object = state.objectDefinitions.FindByNumber(number);
        if (object == nullptr)
            continue;
        const int nodeId = intake_detail::Int32At(object, intake_detail::kObjectNodeOffset);
        if (const CAdjustDef* found = computations.FindAdjustDef(results, nodeId, nullptr, nullptr, 1)) {
            state.currentComputation = found->GetId();
            // Leaves by break and not by return, so that the Unlock below is reached.
            break;
        }
    }
    results->Unlock();
}

// Answers whether the interval has passed and, if so, records now as the send time; a second call
// right after a yes normally says no.
bool CWorkerThread::IsGroupDue(CVYKTime& last, double interval)
{
    const CVYKTime now = Now();
    // The difference has to exceed the interval: at 1.0, a step from 10.0 to 11.0 is not yet due.
    // The absolute value lets a clock set back from 10.0 to 8.5 count as due, where a signed
    // difference would hold the group until the clock caught up. An invalid last time is due at
    // once.
    if (last.IsValid() && !(std::fabs(now - last) > interval))
        return false;
    last = now;
    return true;
}

// Brings the copies of one group up to date, locking each buffer just while its own blocks are
// handled. The caller holds the group's mutex, since the block wrappers are replaced and rewritten
// here.
void CWorkerThread::PackBuffers(std::vector<std::unique_ptr<sBufferWrapper>>& wrappers,
                                const std::vector<CString>& disabledNames)
{
    CServerState& state = State();
    for (auto& wrapper : wrappers) {
        CNamedIpcBuffer* buffer = wrapper->buffer.get();
        // A damaged buffer is not locked and keeps its last copies; the other buffers go on.
        if (buffer == nullptr || !buffer->Lock())
            continue;
        const Vyk::MultiIPCBuffer& multi = buffer->Buffer();
        const int count = static_cast<int>(multi.GetBlockCount());
        const std::int32_t generation = multi.GetStoredGeneration();
        const bool disabled =
            std::any_of(disabledNames.begin(), disabledNames.end(), [&](const CString& name) {
                return name.Str() == wrapper->name.Str();
            });
        // Stored on each pass, so changing the list of disabled names takes effect with the next
        // copy.
        wrapper->disabled = disabled;
        // A changed block count discards the old copies along with their valid marks, so every
        // block is copied afresh below. It also covers a new wrapper, which starts without blocks.
        if (static_cast<int>(wrapper->blocks.size()) != count) {
            wrapper->blocks.clear();
            for (int b = 0; b < count; ++b)
                wrapper->blocks.push_back(std::make_unique<sBlockWrapper>());
        }
        for (int b = 1; b <= count; ++b) {
            sBlockWrapper& block = *wrapper->blocks[b - 1];
            // CNamedIpcBuffer counts blocks from 1, MultiIPCBuffer from 0; b and index are the
            // same block in the two countings.
            const auto index = static_cast<std::uint32_t>(b - 1);
            const Vyk::IpcBlockDescriptor& descriptor = multi.ReadDescriptor(index);
            block.blockNumber = b;
            block.blockId = descriptor.id;
            block.recordSize = static_cast<int>(descriptor.recordSize);
            block.blockSize = static_cast<int>(descriptor.size);
            block.recordsFilled = static_cast<int>(descriptor.recordsFilled);
            block.dataLength = static_cast<int>(buffer->GetBlockDataSize(b));
            const CVYKTime written = multi.GetBlockTime(index);
            block.ring = (descriptor.flags & Vyk::kIpcRingBlockFlag) != 0;
            block.bufferBlockCount = count;
            block.newestRecord = block.ring ? buffer->GetLastRecord(b) : 0;
            // The steered filter touches block id 27 of the position-2 buffer and nothing else;
            // the same id in another buffer goes out in full.
            const bool filtered =
                block.blockId == 27 && state.broadcastSteeredOnly != 0 && buffer == state.position2Buffer;
            if (disabled) {
                // A disabled buffer keeps its real write time, so its empty result still counts as
                // new whenever the source is written.
                block.timeStamp = written;
                ReadResultBuffer(wrapper->name, block);
                // The bytes held now are not the buffer's, so enabling it again has to force a
                // real copy even if the source has not changed meanwhile.
                block.copyValid = false;
            } else if (!IsCopyCurrent(block, descriptor, generation)) {
                // Blocks go out when their time is newer than the last send's:
                // new bytes stamped no later than the copy before them (a
                // second write within the same millisecond, or a clock set
                // back) take the next millisecond after it, or they would
                // never go out while nothing else is written.
                block.timeStamp = block.copyValid && block.timeStamp.IsValid() && !(written > block.timeStamp)
                                      ? block.timeStamp + intake_detail::kRewrittenBlockStep
                                      : written;
                // The data length never reaches past the block (the buffer's
                // own bound), so the copy stays inside the mapping.
                CopyBlockData(block, multi.ReadBlockData(index), static_cast<std::size_t>(block.dataLength));
                // FilterSteeredNodes is about to shorten this copy, so it must not pass for the
                // buffer's content; a filtered block is copied and filtered anew on each pass.
                block.copyValid = !filtered;
                block.copiedGeneration = generation;
                // The descriptor and generation kept here are what IsCopyCurrent compares with on
                // the next pass.
                std::memcpy(block.copiedDescriptor.data(), &descriptor, sizeof descriptor);
            }

            if (filtered)
                FilterSteeredNodes(block);
            // Runs while this buffer is still locked, which lets the record be read from the same
            // state the descriptor came from.
            if (block.blockId == 34 && buffer == state.position4Buffer && b == 2 && block.recordsFilled == 1)
                CheckSessionIdentity(*buffer);
            if (block.blockId == 26 && b == 1)
                wrapper->firstBlockIs26 = true;
        }
        buffer->Unlock();
    }
}

// Replaces the block's bytes with a copy of size bytes. Below 4 MiB a plain assign does; from
// there on existing capacity is reused, and huge pages are asked for when new memory is needed.
void CWorkerThread::CopyBlockData(sBlockWrapper& block, const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kLargeBlock = std::size_t{4} << 20;
    if (size < kLargeBlock) {
        block.data.assign(data, data + size);
        return;
    }
    // A large block's copy goes into memory backed by huge pages where the
    // system gives them: far fewer page faults on fresh memory, which would
    // otherwise cost as much as a good part of the copy itself.
    BlockBytes::Bytes& copy = block.data.Refill();
    // Emptied but with its capacity kept, so a block of steady size is allocated once and later
    // copies land in memory already paged in.
    copy.clear();
    if (copy.capacity() < size) {
        BlockBytes::Bytes fresh;
        // Reserves without writing, which leaves the pages untouched until the insert; the advice
        // has to come before that first write to help.
        fresh.reserve(size);
        const auto first = reinterpret_cast<std::uintptr_t>(fresh.data());
        constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
        // The start is rounded up and the end down to 2 MiB, so the advice covers whole huge pages
        // inside the allocation. Memory from 3 to 8 MiB gives 4 to 8 MiB, two pages. At 4 MiB or
        // more there is at least one whole page whatever the start address.
        const std::uintptr_t begin = (first + kHuge - 1) & ~(kHuge - 1);
        const std::uintptr_t end = (first + size) & ~(kHuge - 1);
        if (end > begin)
            ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // a hint only
        // The old memory goes to fresh and is freed at the end of this scope, before the new bytes
        // are written.
        copy.swap(fresh);
    }
    // Inserting into the emptied vector writes each byte once; a resize first would fill the whole
    // block with zeros before the copy.
    copy.insert(copy.end(), data, data + size);
}

// Decides whether PackBuffers may skip a copy: the copy must be marked valid, the buffer's
// generation unchanged and the block's descriptor the same byte for byte.
bool CWorkerThread::IsCopyCurrent(const sBlockWrapper& block, const Vyk::IpcBlockDescriptor& descriptor,
                                  std::int32_t generation)
{
    // The size test also catches a full copy that was shortened when the steered filter came on:
    // with 10 records copied and 3 kept, the buffer still reports 10 records' length, so the block
    // is copied again. A negative length counts as 0.
    return block.copyValid && block.copiedGeneration == generation &&
           std::memcmp(block.copiedDescriptor.data(), &descriptor, sizeof descriptor) == 0 &&
           block.data.size() == static_cast<std::size_t>(std::max(block.dataLength, 0));
}

// Re-reads the session settings when the session named in the position-4 buffer is another one.
// Expects that buffer to be locked by the caller.
void CWorkerThread::CheckSessionIdentity(CNamedIpcBuffer& buffer)
{
    CServerState& state = State();
    std::array<std::uint8_t, intake_detail::kSessionIdentitySize> record{};
    // Record 1 of block 2. A read of nothing leaves the known identity as it is.
    if (buffer.ReadRecord(2, 1, record.data(), static_cast<UINT>(record.size())) == 0)
        return;
    // The cheap and usual case: not a byte has changed since the identity was stored.
    if (record == state.sessionIdentity)
        return;
    // Other bytes of the record may change within one session, so just the integers at 352 and 456
    // and the leading text decide, the text without regard to case.
    const bool identityChanged =
        intake_detail::Int32At(record.data(), 352) != intake_detail::Int32At(state.sessionIdentity.data(), 352) ||
        intake_detail::Int32At(record.data(), 456) != intake_detail::Int32At(state.sessionIdentity.data(), 456) ||
        !intake_detail::EqualNoCase(intake_detail::TextAt(record.data(), record.size()),
                                    intake_detail::TextAt(state.sessionIdentity.data(), record.size()));
    if (!identityChanged)
        return;
    // Stored before the read, so the next pass sees the same session and does not read it again.
    state.sessionIdentity = record;
    // The position-4 buffer stays locked: the session buffer is another one.
    ReadSessionSettings();
}

// Reads nothing from the buffer: it picks by name the empty result that stands in for a disabled
// one. A name not listed gets no bytes at all.
void CWorkerThread::ReadResultBuffer(const CString& name, sBlockWrapper& block)
{
    const std::string& text = name.Str();
    if (text == "ANCHOR_RES")
        block.data = intake_detail::SerialisedEmpty<Vyk::Anchor::AnchorHandlingResults>();
    else if (text == "PIPE_RESULT")
        block.data = intake_detail::SerialisedEmpty<Vyk::Pipe::PipeHandlingResults>();
    else if (text == "ADCP_RESULTS") {
        // The archive writes into this vector and its scope ends before the move, so nothing
        // refers to the bytes when they are handed to the block.
        std::vector<std::uint8_t> bytes;
        {
            Vyk::ByteVectorArchive archive(bytes);
            Vyk::Adcp::CAdcpResultsSerializer::serialize_to(archive, Vyk::Adcp::AdcpResults{});
        }
        block.data = std::move(bytes);
    } else if (text == "MONITOR_RES")
        block.data = intake_detail::SerialisedEmpty<Vyk::Monitor::CMonitorResultsCollection>();
    else if (text == "TIDE_SOURCE")
        block.data = intake_detail::SerialisedEmpty<Vyk::Tides::CTideSourceResultsContainer>();
    else if (text == "TIDE_STRAT")
        block.data = intake_detail::SerialisedEmpty<Vyk::Tides::CTideStrategyResultsContainer>();
    else if (text == "FLS_RESULTS")
        block.data = intake_detail::SerialisedEmpty<Vyk::FlsResult::FlsResultsContainer>();
    else
        block.data.clear();
    // Replaces the length PackBuffers took from the buffer, which belongs to the bytes that were
    // not copied.
    block.dataLength = static_cast<int>(block.data.size());
}

// Keeps the records whose node is a reference point or its object's steered node, and drops the
// others along with those whose node or object is unknown. Order is kept. The block's count and
// length are rewritten to match; its time and record size stay.
void CWorkerThread::FilterSteeredNodes(sBlockWrapper& block)
{
    CServerState& state = State();
    const std::size_t size = intake_detail::kSteeredRecordSize;
    // Only whole records that are present count.
    const BlockBytes& data = block.data;
    // With 5 records announced but 1000 bytes held, 1000 / 496 gives 2, so two records are looked
    // at. A negative count becomes 0.
    const std::size_t present =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(block.recordsFilled, 0)), data.size() / size);
    std::vector<std::uint8_t> kept;
    int keptCount = 0;
    for (std::size_t r = 0; r < present; ++r) {
        const std::uint8_t* record = data.data() + r * size;
        const int nodeId = intake_detail::Int32At(record, intake_detail::kResultNodeOffset);
        const std::uint8_t* node = state.nodeDefinitions.FindNode(nodeId);
        if (node == nullptr)
            continue;
        const std::uint8_t* object =
            state.objectDefinitions.FindObject(intake_detail::Int32At(node, intake_detail::kNodeObjectOffset));
        if (object == nullptr)
            continue;
        // Compared exactly with zero: a node offset by the smallest amount on one axis is no
        // reference point.
        const bool referencePoint = intake_detail::DoubleAt(node, intake_detail::kNodeOffsetsOffset) == 0.0 &&
                                    intake_detail::DoubleAt(node, intake_detail::kNodeOffsetsOffset + 8) == 0.0 &&
                                    intake_detail::DoubleAt(node, intake_detail::kNodeOffsetsOffset + 16) == 0.0;
        const bool steered = nodeId == intake_detail::Int32At(object, intake_detail::kObjectNodeOffset);
        if (!referencePoint && !steered)
            continue;
        kept.insert(kept.end(), record, record + size);
        ++keptCount;
    }
    block.data = std::move(kept);
    block.recordsFilled = keptCount;
    block.dataLength = keptCount * static_cast<int>(size);
}

// Works out for each raw buffer which block ids are wanted: those of the observations that lie in
// that buffer and belong to a selected system.
void CWorkerThread::BuildRawBlockSelection()
{
    CServerState& state = State();
    // Gathered once as a set, since each observation is looked up in it for each buffer.
    std::set<int> systems;
    for (INT_PTR i = 0; i < state.selectedSystems.GetSize(); ++i)
        systems.insert(static_cast<int>(state.selectedSystems[i]));

    // Taken because PackBuffers works on the same wrappers under this mutex.
    std::lock_guard lock(state.rawGroup.mutex);
    for (auto& wrapper : state.rawGroup.wrappers) {
        // Started afresh, so a system no longer selected leaves no ids behind.
        wrapper->rawBlockIds.clear();
        for (POSITION position = state.observationDefinitions.GetHeadPosition(); position != nullptr;) {
            const std::uint8_t* observation = state.observationDefinitions.GetNextRecord(position);
            const std::string bufferName =
                intake_detail::TextAt(observation + intake_detail::kObservationBufferOffset,
                                      intake_detail::kObservationRecordSize - intake_detail::kObservationBufferOffset);
            if (bufferName != wrapper->name.Str())
                continue;
            if (systems.count(intake_detail::Int32At(observation, intake_detail::kObservationSystemOffset)) == 0)
                continue;
            // Several observation types may map to one record kind; the set keeps it once.
            wrapper->rawBlockIds.insert(
                RecordKindOfObservationType(intake_detail::Int32At(observation, intake_detail::kObservationTypeOffset)));
        }
        // Block 26 goes along when something else was selected. A buffer without a selected
        // observation keeps an empty set, which a lone 26 would hide.
        if (!wrapper->rawBlockIds.empty())
            wrapper->rawBlockIds.insert(26);
    }
}

// Builds a wrapper for the trimmed name, or returns null when nothing is left of it. A buffer that
// cannot be locked now still gets its wrapper, since PackBuffers tries the lock again on each
// pass; the search for block id 56 is then skipped.
std::unique_ptr<sBufferWrapper> CWorkerThread::CreateBufferWrapper(const CString& name)
{
    CString trimmed = name;
    trimmed.Trim();
    if (trimmed.IsEmpty())
        return nullptr;
    auto wrapper = std::make_unique<sBufferWrapper>();
    wrapper->name = trimmed;
    wrapper->buffer = std::make_unique<CNamedIpcBuffer>(trimmed, 0);
    if (wrapper->buffer->Lock()) {
        const Vyk::MultiIPCBuffer& multi = wrapper->buffer->Buffer();
        const std::uint32_t count = multi.GetBlockCount();
        for (std::uint32_t b = 0; b < count; ++b) {
            if (multi.GetBlockId(b) == 56) {
                wrapper->multibeam = true;
                break;
            }
        }
        wrapper->buffer->Unlock();
    }
    return wrapper;
}

// Destroys the wrappers together with the buffers they own. A plain pointer elsewhere that equals
// one of these buffers is dangling afterwards.
void CWorkerThread::FreeBufferWrappers(std::vector<std::unique_ptr<sBufferWrapper>>& wrappers)
{
    wrappers.clear();
}

// Flattens the settings buffer into one byte string, a 68-byte header and then the data for each
// block in turn, and announces it. Blocks of 100 and 20 bytes give 68 + 100 + 68 + 20 = 256 bytes.
bool CWorkerThread::ReadSettingsBlocks()
{
    CServerState& state = State();
    // Emptied before the lock is tried, so a failed read leaves no settings and not the old ones.
    state.settingsBytes.clear();
    CNamedIpcBuffer* settings = SettingsBuffer();
    if (settings == nullptr || !settings->Lock())
        return false;
    // Counted once the lock is held, so the number changes with each successful read and not with
    // a failed attempt.
    ++state.settingsId;
    displaySettingsPending = true;

    const Vyk::MultiIPCBuffer& multi = settings->Buffer();
    const std::uint32_t count = multi.GetBlockCount();
    char name[14] = {};
    // At most 13 characters are copied into the zeroed 14 bytes, so a longer name is cut and the
    // field still ends in a NUL.
    std::strncpy(name, settings->GetName().GetString(), 13);
    for (std::uint32_t index = 0; index < count; ++index) {
        const Vyk::IpcBlockDescriptor& descriptor = multi.ReadDescriptor(index);
        const int block = static_cast<int>(index) + 1;
        const UINT dataLength = settings->GetBlockDataSize(block);
        // Zeroed for each block, so the gaps between the fields carry no leftover bytes.
        std::uint8_t head[intake_detail::kSettingsDescriptorSize] = {};
        std::memcpy(head, name, sizeof name);
        // Offset 14 is not aligned for the time record, hence the byte copy.
        std::memcpy(head + 14, &descriptor.time, sizeof(TimeRecord));
        intake_detail::PutInt32(head + 32, block);
        intake_detail::PutInt32(head + 36, descriptor.id);
        intake_detail::PutInt32(head + 40, static_cast<std::int32_t>(descriptor.recordSize));
        intake_detail::PutInt32(head + 44, static_cast<std::int32_t>(descriptor.size));
        intake_detail::PutInt32(head + 48, static_cast<std::int32_t>(descriptor.recordsFilled));
        intake_detail::PutInt32(head + 52, static_cast<std::int32_t>(dataLength));
        intake_detail::PutInt32(head + 60, static_cast<std::int32_t>(count));
        state.settingsBytes.insert(state.settingsBytes.end(), head, head + sizeof head);
        const std::uint8_t* data = multi.ReadBlockData(index);
        state.settingsBytes.insert(state.settingsBytes.end(), data, data + dataLength);

        // The length is checked before the first integer is read. Values 0, 1 and 2 set recording
        // and paused together; another value leaves both as they were.
        if (descriptor.id == 96 && dataLength >= 4) {
            switch (intake_detail::Int32At(data, 0)) {
            case 0:
                state.recording = 0;
                state.paused = 0;
                break;
            case 1:
                state.recording = 1;
                state.paused = 0;
                break;
            case 2:
                state.recording = 1;
                state.paused = 1;
                break;
            default:
                break;
            }
        }
    }
    // The bytes are complete by now, so the buffer is released before the clients are told.
    settings->Unlock();
    transmit.BroadcastCommand(cmdServerSettings, false);
    return true;
}

// Logs changes of state and not each attempt: good, failed, failed, good gives nothing, an error,
// nothing, and then the notice that reading works again. Returns read unchanged, so callers can
// test it directly. The text in what is also the key, so one source must use the same text each
// time.
bool CWorkerThread::NoteOutsideRead(const char* what, bool read, const std::string& caught)
{
    const bool failedBefore = m_failedReads.count(what) != 0;
    if (read) {
        if (failedBefore) {
            m_failedReads.erase(what);
            AddServerMessage(CString("[I] ") + what + " is read again");
        }
        return true;
    }
    if (!failedBefore) {
        m_failedReads.insert(what);
        CString line = CString("[E] Failed while reading ") + what + " from IPC buffer";
        if (!caught.empty())
            line += CString(" (") + caught.c_str() + ")";
        AddServerMessage(line);
    }
    return false;
}

// Decodes the session, turns its line file names into UNC form and encodes it again. On failure
// bytes is left as it was and caught says why.
bool CWorkerThread::RewriteSessionPaths(std::vector<std::uint8_t>& bytes, std::string& caught)
{
    CServerState& state = State();
    try {
        CSession session;
        session.m_nContents = CSession::CONTENTS_ALL;
        // The same main lines as the controllers build, wing lines included.
        Vyk::cad::CDrawingLineSources lineSources;
        session.SetLineFileReader(&lineSources);
        session.SetWingLineBuilder(&lineSources);
        {
            // Reads straight from the caller's bytes. The enclosing scope ends archive and file
            // before those bytes are replaced below.
            CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()));
            CArchive ar(&in, CArchive::load, intake_detail::kSessionArchiveBufferSize);
            session.Serialize(ar);
        }
        session.TransformLineNames([&state](const CString& text) {
            CString path = text;
            if (!path.IsEmpty())
                state.ToUncPath(path);
            return path;
        });
        // Assigned after the whole encoding has succeeded, so an exception on the way cannot leave
        // half a session.
        bytes = intake_detail::ArchivedBytes(session);
        return true;
    } catch (...) {
        caught = Vyk::TakeCaughtException();
        return false;
    }
}

// Fetches the session, rewrites its paths when UNC paths are on, and sends the result. When the
// buffer cannot be read, the session bytes of the last good read stay in place.
bool CWorkerThread::ReadSessionSettings()
{
    CServerState& state = State();
    std::vector<std::uint8_t> bytes;
    if (!intake_detail::ReadSuiteBytes(state.sessionBuffer, m_sessionRaw, bytes))
        return false;

    // Bytes that could not be decoded go out as the acquisition program wrote
    // them (its local paths, as with UNC Paths off), and the same bytes are
    // not decoded again.
    if (state.uncPaths != 0 && !bytes.empty() && bytes != m_damagedSession) {
        std::string caught;
        // The rewrite works on a copy, which keeps the original bytes at hand to send if decoding
        // fails.
        std::vector<std::uint8_t> rewritten = bytes;
        if (RewriteSessionPaths(rewritten, caught)) {
            bytes = std::move(rewritten);
            // Forgotten after a success, so the same damaged bytes would be tried again if they
            // came back.
            m_damagedSession.clear();
            if (m_failedReads.erase(kSessionRead) != 0)
                AddServerMessage(CString("[I] ") + kSessionRead + " is read again");
        } else {
            // Remembered for the comparison above: bytes A that fail are sent undecoded on later
            // reads, while different bytes B are tried again.
            m_damagedSession = bytes;
            // The insert reports whether the name is new, so a run of damaged sessions gives one
            // message until a rewrite succeeds.
            if (m_failedReads.insert(kSessionRead).second)
                AddServerMessage(CString("[E] Failed while reading ") + kSessionRead + " from IPC buffer (" +
                                 caught.c_str() +
                                 "): its local paths go out");
        }
    }
    // Reached after a failed rewrite too, in which case bytes still holds what was read.
    state.sessionBytes = std::move(bytes);
    transmit.BroadcastCommand(cmdSessionSettings, false);
    return true;
}

bool CWorkerThread::ReadSessionHistory()
{
    CServerState& state = State();
    // Cleared first, so a failed read leaves an empty history, unlike the session settings, which
    // keep their last bytes.
    state.sessionHistoryBytes.clear();
    if (!intake_detail::ReadSuiteBytes(state.sessionHistoryBuffer, m_historyRaw, state.sessionHistoryBytes))
        return false;
    transmit.BroadcastCommand(cmdSessionHistory, false);
    return true;
}

bool CWorkerThread::ReadMonitorSettings()
{
    CServerState& state = State();
    std::string caught;
    // The read runs while the arguments are evaluated. caught goes in by reference, so
    // NoteOutsideRead sees the text the read put there. The two functions below use the same form.
    if (!NoteOutsideRead("Monitor settings",
                         intake_detail::ReadSettingsBuffer(state.monitorSettingsBuffer, state.monitorSettings, caught),
                         caught))
        return false;
    CString line;
    line.Format("[D] Successfully read %d Monitor settings from IPC buffer",
                static_cast<int>(state.monitorSettings.GetCount()));
    AddServerMessage(line);
    transmit.BroadcastCommand(cmdMonitorSettings, false);
    return true;
}

bool CWorkerThread::ReadTideSettings()
{
    CServerState& state = State();
    std::string caught;
    // A failed read is not broadcast, so the clients keep what they were last sent.
    if (!NoteOutsideRead("Tide settings",
                         intake_detail::ReadSettingsBuffer(state.tideSettingsBuffer, state.tideSettings, caught), caught))
        return false;
    AddServerMessage("[D] Successfully read Tide settings from IPC buffer");
    transmit.BroadcastCommand(cmdTideSettings, false);
    return true;
}

bool CWorkerThread::ReadSharedDisplayFiles()
{
    CServerState& state = State();
    std::string caught;
    if (!NoteOutsideRead(
            "Shared Display Files",
            intake_detail::ReadSettingsBuffer(state.sharedDisplayFilesBuffer, state.sharedDisplayFiles, caught), caught))
        return false;
    CString line;
    line.Format("[D] Successfully read Shared Display Files from IPC buffer. %d file(s)",
                static_cast<int>(state.sharedDisplayFiles.files.size()));
    AddServerMessage(line);
    // The paths are changed in the state itself, before the broadcast, so the clients are told of
    // the list with UNC paths in it.
    if (state.uncPaths != 0) {
        for (auto& file : state.sharedDisplayFiles.files) {
            const std::u16string localPath = file->path;
            CString copy(Utf16ToUtf8(localPath).c_str());
            // A file whose path has no UNC form keeps its local path and does not stop the others.
            if (!state.ToUncPath(copy))
                continue;
            // The UNC folder stands for the file's local folder, which is
            // what can be asked of this file system.
            const std::string unc = copy.Str();
            // Cuts at the last separator of either kind: C:\maps\a.dxf gives C:\maps. A path
            // without a separator gives an empty folder.
            const auto cut = unc.find_last_of("\\/");
            const std::string folder = cut == std::string::npos ? std::string() : unc.substr(0, cut);
            std::string localFolder = Utf16ToUtf8(localPath);
            // Cut separately, because the local path and its UNC form differ in length.
            const auto localCut = localFolder.find_last_of("\\/");
            localFolder = localCut == std::string::npos ? std::string() : localFolder.substr(0, localCut);
            // The test ignores the path it is given and looks at the captured local folder. That
            // is held by value, so it stays usable after this turn of the loop. The error_code
            // overload makes an unreachable folder a plain no and not an exception.
            file->Relocate(Utf8ToUtf16(folder), [localFolder](const std::u16string&) {
                std::error_code ignored;
                return !localFolder.empty() && std::filesystem::is_directory(localFolder, ignored);
            });
        }
    }
    transmit.BroadcastCommand(cmdSharedDisplayFiles, false);
    return true;
}

bool CWorkerThread::ReadEventSettings()
{
    CServerState& state = State();
    CEventingWrapperVector settings;
    // Gives the header a defined content before the read, whatever the read fills in.
    std::memset(&settings.m_header, 0, sizeof settings.m_header);
    std::string caught;
    bool read = false;
    try {
        read = state.eventSettingsBuffer.Read(settings);
    } catch (...) {
        caught = Vyk::TakeCaughtException();
    }
    if (!NoteOutsideRead("Event settings", read, caught))
        return false;
    // Changes the path inside its fixed field, whose size is passed along as the limit.
    if (state.uncPaths != 0)
        state.BuildUncPath(settings.m_header.text1, sizeof settings.m_header.text1);
    std::vector<std::uint8_t> bytes;
    try {
        // Encoded into a local first, so a failure here leaves the event bytes of the last good
        // read in place.
        bytes = intake_detail::ArchivedBytes(settings);
    } catch (CException* error) {
        // The archive throws its exception by pointer, so the handler has to release it.
        error->Delete();
        AddServerMessage("[E] Failed while reading Event settings from IPC buffer");
        return false;
    }
    state.eventBytes = std::move(bytes);
    AddServerMessage("[D] Successfully read Event settings from IPC buffer");
    transmit.BroadcastCommand(cmdEventSettings, false);
    return true;
}

bool CWorkerThread::ReadGridUpdateArea()
{
    CServerState& state = State();
    // Opened on first use and tried again on later calls for as long as the state is closed.
    if (state.gridUpdateBuffer.GetState() == CGridUpdateRectangleBuffer::STATE_CLOSED)
        state.gridUpdateBuffer.OpenReader();
    const CRealRectPosUp area = state.gridUpdateBuffer.ReadUnion(gridReadTime);
    // A rectangle of four exact zeros means there is nothing to send: the stored area stays as it
    // is, and the false return keeps ProcessIpcData from queuing the grid command.
    if (area.left == 0.0 && area.top == 0.0 && area.right == 0.0 && area.bottom == 0.0)
        return false;
    state.gridUpdateArea.Assign(area);
    return true;
}
