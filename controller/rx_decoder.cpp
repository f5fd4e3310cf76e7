/*
 * Turns received messages into shared IPC buffers and controller state. Display Settings are kept
 * as raw bytes, then walked block by block to fill lookup tables, texts, flags and the geodetic
 * set-up; the kept bytes can later be replayed into a child's buffer. Data messages are walked the
 * same way, but their blocks go into named buffers that are created when a name first appears and
 * laid out again when announced sizes change. The remaining message types are written to buffers
 * of their own, with session, grid and event payloads also deserialized. Block lengths are checked
 * against the remaining bytes before the data is touched.
 */
#include "controller/rx_decoder.h"

#include "controller/controller_state.h"
#include "controller/main_window_sink.h"
#include "core/byte_vector_archive.h"
#include "core/serializable.h"
#include "core/time_conversions.h"
#include "core/vlog.h"
#include "geodesy_legacy/chart_datum_factory.h"
#include "geodesy_legacy/setup_report.h"
#include "ipc/child_process.h"
#include "ipc/suite/session_buffer_io.h"
#include "platform/mfc/carchive.h"
#include "platform/mfc/cexception.h"
#include "platform/mfc/cmemfile.h"
#include "survey/event_settings.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

namespace rx_decoder_detail {

// Record sizes of the Display Settings blocks this program reads.
constexpr std::size_t kObjectEntrySize = 384;
constexpr std::size_t kNodeDefSize = 128;
constexpr std::size_t kObjectKindRecordSize = 240;
constexpr std::size_t kAdjConstSize = 176;
// Byte offsets within one record, where a little-endian 32-bit value is read: the kind for this
// one, the map key for the three that follow.
constexpr std::size_t kObjectKindOffset = 84;
constexpr std::size_t kObjectEntryKeyOffset = 8;
constexpr std::size_t kNodeDefKeyOffset = 0;
constexpr std::size_t kAdjConstKeyOffset = 52;
constexpr int kClassificationRecordId = 3;
// DecodeBlocks reports through its bundle argument that it met a block with this id.
constexpr int kBundleBlockId = 111;

// Unlocks on every path out of a block.
class BufferLock
{
public:
    // Locking can fail, so callers must test Locked() before touching the buffer; the destructor
    // then unlocks just what was really locked.
    explicit BufferLock(CNamedIpcBuffer& buffer) : m_buffer(buffer), m_locked(buffer.Lock()) {}
    ~BufferLock()
    {
        if (m_locked)
            m_buffer.Unlock();
    }
    // A copy would unlock the same buffer a second time, so copying is ruled out.
    BufferLock(const BufferLock&) = delete;
    BufferLock& operator=(const BufferLock&) = delete;
    bool Locked() const { return m_locked; }

private:
    CNamedIpcBuffer& m_buffer;
    bool m_locked;
};

// The controller state must exist before the decoder handles messages, because the pointer is
// dereferenced directly.
CControllerState& State()
{
    return *GetControllerState();
}

void Log(const CString& text)
{
    State().AddMessage(text);
}

void LogDecodeError(int type, const char* what)
{
    CString text;
    text.Format("[E] Unable to decode '%s': %s", command_name(type), what);
    Log(text);
}

// The largest block the link accepts: the message cap.
std::int64_t MaxBlockBytes()
{
    // The value is widened before the multiplication: 2048 MB is 2147483648 bytes, one more than a
    // 32-bit int can hold.
    return std::int64_t{State().m_maxMessageSizeMB.load()} * 1024 * 1024;
}

// The record size the buffer layer gives a block announced with this size.
std::uint32_t EffectiveRecordSize(const BlockDescriptor& descriptor)
{
    // Without a record size the whole block counts as one record: block size 500 and record size 0
    // give 500.
    return static_cast<std::uint32_t>(descriptor.recordSize > 0 ? descriptor.recordSize : descriptor.blockSize);
}

// A ring holds whole records only: block size / record size of them.
std::uint32_t LaidOutBlockSize(const BlockDescriptor& descriptor)
{
    // A ring of 1000 bytes with records of 300 is laid out as 3 * 300 = 900 bytes. Other blocks
    // keep their announced size.
    if ((descriptor.flags & kBlockFlagRing) != 0 && descriptor.recordSize > 0)
        return static_cast<std::uint32_t>(descriptor.blockSize / descriptor.recordSize * descriptor.recordSize);
    return static_cast<std::uint32_t>(descriptor.blockSize);
}

// Copies min(record, data, field) bytes and zeroes the rest of the field.
template <std::size_t N>
void CopyFixedRecord(std::array<std::uint8_t, N>& field, const BlockDescriptor& descriptor, const std::uint8_t* data,
                     std::size_t dataSize)
{
    // Clearing first keeps the tail of an earlier, longer record from surviving behind a shorter
    // one. With a field of 100 bytes, a record size of 80 and 60 bytes of data, 60 bytes are
    // copied and 40 stay zero.
    field.fill(0);
    std::size_t bytes = std::min<std::size_t>(N, dataSize);
    if (descriptor.recordSize > 0)
        bytes = std::min<std::size_t>(bytes, static_cast<std::size_t>(descriptor.recordSize));
    if (bytes != 0)
        std::memcpy(field.data(), data, bytes);
}

// The number of whole records of `recordSize` the data holds, at most `claimed`.
std::size_t WholeRecords(std::int32_t claimed, std::size_t recordSize, std::size_t dataSize)
{
    // A negative claim must be turned away before the cast to an unsigned type, where it would
    // become a huge count. Five claimed records of 128 bytes in 300 bytes of data give 300 / 128 =
    // 2.
    if (claimed <= 0 || recordSize == 0)
        return 0;
    return std::min<std::size_t>(static_cast<std::size_t>(claimed), dataSize / recordSize);
}

} // namespace rx_decoder_detail

// The results of these calls are not kept. StoreSettingsBuffer and StoreGridUpdate look at the
// writer state and try again when a message arrives. The buffer for shared display files is opened
// per message instead.
RxDecoder::RxDecoder()
{
    m_monitorSettings.OpenWriter();
    m_tideSettings.OpenWriter();
    m_gridUpdate.OpenWriter();
}

RxDecoder::~RxDecoder()
{
    Reset();
    m_sessionBuffer.Close();
    m_sessionHistoryBuffer.Close();
    m_monitorSettings.Close();
    m_tideSettings.Close();
    m_sharedDisplayFiles.Close();
}

void RxDecoder::PostToMainWindow(int id)
{
    PostControllerTimer(id);
}

void RxDecoder::LogMalformed(int type, std::size_t offset)
{
    CString text;
    text.Format("[E] Malformed block list in '%s' at offset %d", command_name(type), static_cast<int>(offset));
    rx_decoder_detail::Log(text);
}

// Takes the mutex under which SetDisplaySettings replaces the bytes and sets the flag, so a caller
// waits for a running update to finish.
bool RxDecoder::HasSettings() const
{
    std::lock_guard lock(m_mutex);
    return m_hasSettings;
}

// Returns a copy made under the lock, which the caller can go on using while newer settings
// replace the member.
std::vector<std::uint8_t> RxDecoder::GetSettingsBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_settingsBytes;
}

// Compares the name the buffer itself reports, not the key in m_nameIndex; the two can differ for
// names that FindBuffer publishes under another name. The pointer remains owned by m_dataBuffers
// and is invalid after Reset. Returns null when no buffer matches.
CNamedIpcBuffer* RxDecoder::FindDataBuffer(const CString& name) const
{
    for (const auto& wrapper : m_dataBuffers) {
        if (wrapper->buffer->GetName() == name)
            return wrapper->buffer.get();
    }
    return nullptr;
}

// --- Display Settings --------------------------------------------------------

void RxDecoder::SetDisplaySettings(const std::uint8_t* payload, std::size_t size)
{
    // Held for the whole call, so HasSettings, GetSettingsBytes and CopySettingsToBuffer do not
    // see new bytes before the parse and the geodetic set-up are done.
    std::lock_guard lock(m_mutex);
    // The bytes are kept because ParseDisplaySettings reads them from the member and
    // CopySettingsToBuffer walks them again later.
    m_settingsBytes.assign(payload, payload + size);
    m_hasSettings = true;
    ParseDisplaySettings();
    // Has to follow the parse, which empties m_hdrList and fills it anew.
    m_hdrList.ApplyUnits();

    CControllerState& state = rx_decoder_detail::State();
    CString report;
    {
        // Taken after the parse, since ParseDisplaySettings and ParseSettingsBlock lock this mutex
        // themselves. It covers the transformer, the line transformation and the session together.
        std::lock_guard setup(state.m_setupMutex);
        state.m_datumTrafo.Initialize(&state.m_systemDefinition, -1, -1);
        const CString problem =
            state.m_datumTrafo.GetState() == 0 ? CString("no ellipsoid") : FindGeodeticSetupProblem(state.m_datumTrafo);
        // Without the survey ellipsoid every conversion would be wrong: the
        // lines get no helper, so no bearing or grid position is shown.
        if (HasSurveyEllipsoid(state.m_systemDefinition)) {
            // A failed set-up is logged and does not end the call, so the session still gets its
            // line transformation and the report below is still built.
            try {
                Vyk::ChartDatum::InitChartDatum(state.m_datumTrafo, state.m_lineTransformation);
            } catch (const std::exception& error) {
                VLog::Print(VLog::Error, "Chart datum set-up failed: %s", error.what());
            }
        } else {
            state.m_lineTransformation.SetHelper(nullptr);
        }
        state.m_session.SetLineTransformation(&state.m_lineTransformation);
        const CString described = DescribeGeodeticSetup(state.m_systemDefinition);
        // With its ellipsoid, the only problem is a shift grid that cannot be
        // used: the transformer then runs the Helmert step of the shift's
        // parameters on purpose, which positions follow.
        const bool helmert = !problem.IsEmpty() && state.m_datumTrafo.GetState() != 0 &&
                             HasSurveyEllipsoid(state.m_systemDefinition);
        // No problem gives an [I] line. A problem with an initialized transformer and a survey
        // ellipsoid gives [W]. A transformer in state 0, or a definition without the ellipsoid,
        // gives [E].
        if (problem.IsEmpty())
            report = "[I] Geodetic set-up: " + described;
        else if (helmert)
            report = "[W] Geodetic set-up: " + described + "; " + problem +
                     ": positions use the Helmert transformation of the shift's parameters instead";
        else
            report = "[E] Unable to initialize geodetic transformations: " + problem;
    }
    // Settings that arrive again with the same outcome add no further line to the log; the report
    // appears when it differs from the last one. Logging happens after the set-up mutex is
    // released.
    if (report != m_setupReport) {
        m_setupReport = report;
        rx_decoder_detail::Log(report);
    }
}

// Reads m_settingsBytes, so the caller must hold m_mutex. The payload is a run of blocks, a
// descriptor of fixed size followed by dataLength bytes, and the walk advances by the sum of both.
void RxDecoder::ParseDisplaySettings()
{
    namespace d = rx_decoder_detail;
    CControllerState& state = d::State();
    {
        // The tables are emptied first so that entries absent from the new settings disappear. The
        // system definition is not cleared here: it stays as it was until a block 28 arrives.
        std::lock_guard setup(state.m_setupMutex);
        state.m_objectEntries.RemoveAll();
        state.m_nodeDefs.RemoveAll();
        state.m_adjConstEntries.RemoveAll();
    }
    m_hdrList.DeleteAll();
    // SetObjectKindFlag can just raise flags, so a kind that is no longer configured goes away
    // through this reset.
    for (auto& flag : state.m_objectKindFlags)
        flag = 0;

    const std::uint8_t* payload = m_settingsBytes.data();
    const std::size_t size = m_settingsBytes.size();
    std::size_t offset = 0;
    while (offset < size) {
        // The loop condition guarantees offset < size, so the unsigned subtraction cannot wrap.
        if (size - offset < kBlockDescriptorSize) {
            LogMalformed(cmdDisplaySettings, offset);
            break;
        }
        const BlockDescriptor descriptor = ReadBlockDescriptor(payload + offset);
        // The sign is tested before the cast, and the length is compared with what remains rather
        // than added to the offset, so a large value cannot overflow. A bad length ends the walk,
        // because the start of the next block is then unknown.
        if (descriptor.dataLength < 0 ||
            static_cast<std::size_t>(descriptor.dataLength) > size - offset - kBlockDescriptorSize) {
            LogMalformed(cmdDisplaySettings, offset);
            break;
        }
        const std::uint8_t* data = payload + offset + kBlockDescriptorSize;
        const auto dataSize = static_cast<std::size_t>(descriptor.dataLength);
        // Here the length is known to fit, so a block with negative sizes or counts is logged and
        // skipped while the walk goes on behind it.
        if (descriptor.recordSize < 0 || descriptor.blockSize < 0 || descriptor.recordsFilled < 0)
            LogMalformed(cmdDisplaySettings, offset);
        else if (!ParseSettingsBlock(descriptor, data, dataSize))
            LogMalformed(cmdDisplaySettings, offset);
        offset += kBlockDescriptorSize + dataSize;
    }
}

// Returns false when a block holds less than it claims; the caller logs that, but whatever could
// be read has already been stored. The caller has checked that the sizes and the record count are
// not negative.
bool RxDecoder::ParseSettingsBlock(const BlockDescriptor& descriptor, const std::uint8_t* data, std::size_t dataSize)
{
    namespace d = rx_decoder_detail;
    CControllerState& state = d::State();
    switch (descriptor.blockId) {
    case 3: {
        std::size_t limit = dataSize;
        if (descriptor.recordSize > 0)
            limit = std::min<std::size_t>(limit, static_cast<std::size_t>(descriptor.recordSize));
        // The text ends at the first zero byte, or at the limit if there is none, so an
        // unterminated field is not read past its data.
        const auto* end = static_cast<const std::uint8_t*>(std::memchr(data, 0, limit));
        const CString text(reinterpret_cast<const char*>(data),
                           static_cast<int>(end != nullptr ? end - data : static_cast<std::ptrdiff_t>(limit)));
        // Numbers 9 to 11 select three consecutive texts: 10 gives TextPath1 + 1. Other numbers
        // store nothing, though the views are still refreshed.
        if (descriptor.blockNumber >= 9 && descriptor.blockNumber <= 11)
            state.SetText(static_cast<CControllerState::eText>(CControllerState::TextPath1 + descriptor.blockNumber - 9),
                          text);
        PostToMainWindow(TIMER_VIEWS_REFRESH);
        return true;
    }
    case 13:
    case 14:
    case 16: {
        // The record size follows from the block id, not from the descriptor. The bytes array of
        // the matching entry type must not be larger than this, or the copy of the last record
        // would read beyond the data.
        const std::size_t recordSize = descriptor.blockId == 13   ? d::kObjectEntrySize
                                       : descriptor.blockId == 14 ? d::kNodeDefSize
                                                                  : d::kAdjConstSize;
        // For id 14 with 5 records claimed and 300 bytes of data, 300 / 128 gives 2 records. Those
        // two are stored, and the comparison after the loop returns false.
        const std::size_t records = d::WholeRecords(descriptor.recordsFilled, recordSize, dataSize);
        std::lock_guard setup(state.m_setupMutex);
        for (std::size_t i = 0; i < records; ++i) {
            const std::uint8_t* record = data + i * recordSize;
            if (descriptor.blockId == 13) {
                sObjectEntry entry;
                std::memcpy(entry.bytes, record, sizeof(entry.bytes));
                // The key comes out of the record itself, so a later record with the same key
                // replaces the earlier one.
                state.m_objectEntries.SetAt(wire::GetInt32Le(record + d::kObjectEntryKeyOffset), entry);
            } else if (descriptor.blockId == 14) {
                sNodeDef entry;
                std::memcpy(entry.bytes, record, sizeof(entry.bytes));
                state.m_nodeDefs.SetAt(wire::GetInt32Le(record + d::kNodeDefKeyOffset), entry);
            } else {
                sAdjConstEntry entry;
                std::memcpy(entry.bytes, record, sizeof(entry.bytes));
                state.m_adjConstEntries.SetAt(wire::GetInt32Le(record + d::kAdjConstKeyOffset), entry);
            }
        }
        return records == static_cast<std::size_t>(descriptor.recordsFilled);
    }
    case 15: {
        const std::size_t records = d::WholeRecords(descriptor.recordsFilled, d::kObjectKindRecordSize, dataSize);
        // The second record's kind, for example, is read at byte 240 + 84 = 324.
        for (std::size_t i = 0; i < records; ++i)
            SetObjectKindFlag(wire::GetInt32Le(data + i * d::kObjectKindRecordSize + d::kObjectKindOffset));
        return records == static_cast<std::size_t>(descriptor.recordsFilled);
    }
    case 28: {
        std::lock_guard setup(state.m_setupMutex);
        auto& bytes = state.m_systemDefinition.bytes;
        // A block shorter than the definition leaves zeros at its end, not bytes of the previous
        // definition; a longer one is cut.
        bytes.fill(0);
        std::memcpy(bytes.data(), data, std::min(bytes.size(), dataSize));
        return true;
    }
    case kRawBlockId: {
        // The list must be loaded before the lookup below. An incomplete image is reported through
        // the return value, but an entry that can be found is still used for the classification
        // text.
        const bool whole = m_hdrList.LoadEntryImage(data, dataSize, static_cast<std::uint32_t>(descriptor.recordsFilled));
        const sHdrEntry* entry = m_hdrList.GetEntry(d::kClassificationRecordId, 1);
        if (entry != nullptr && entry->pData != nullptr && entry->Size > 0) {
            const auto length = static_cast<std::size_t>(entry->Size);
            const auto* end = static_cast<const std::uint8_t*>(std::memchr(entry->pData, 0, length));
            state.SetText(CControllerState::TextClassification,
                          CString(reinterpret_cast<const char*>(entry->pData),
                                  static_cast<int>(end != nullptr ? end - entry->pData
                                                                  : static_cast<std::ptrdiff_t>(length))));
        }
        PostToMainWindow(TIMER_CLASSIFICATION);
        return whole;
    }
    case 96: {
        if (dataSize < 4)
            return false;
        // The value maps to a pair of states: 0 to (0, 0), 1 to (1, 0) and 2 to (1, 1). Any other
        // value leaves the state alone, yet still counts as a well-formed block.
        switch (wire::GetInt32Le(data)) {
        case 0:
            state.SetRecordState(0, 0);
            break;
        case 1:
            state.SetRecordState(1, 0);
            break;
        case 2:
            state.SetRecordState(1, 1);
            break;
        default:
            break;
        }
        PostToMainWindow(TIMER_VIEWS_REFRESH);
        return true;
    }
    // Ids that are not handled here count as sound, so they are skipped without a log line.
    default:
        return true;
    }
}

// Raises flags and clears none. The mapping is not one to one: 62 and 74 share flag 4, while 112
// raises both 7 and 8 and 114 raises 8 alone. Unknown kinds are ignored.
void RxDecoder::SetObjectKindFlag(std::int32_t kind)
{
    auto& flags = rx_decoder_detail::State().m_objectKindFlags;
    switch (kind) {
    case 50:
        flags[0] = 1;
        break;
    case 55:
        flags[1] = 1;
        break;
    case 30:
        flags[2] = 1;
        break;
    case 54:
        flags[3] = 1;
        break;
    case 62:
    case 74:
        flags[4] = 1;
        break;
    case 20:
        flags[5] = 1;
        break;
    case 113:
        flags[6] = 1;
        break;
    case 112:
        flags[7] = 1;
        flags[8] = 1;
        break;
    case 114:
        flags[8] = 1;
        break;
    default:
        break;
    }
}

// --- data messages -------------------------------------------------------------

bool RxDecoder::IsSoundDataBlock(const BlockDescriptor& descriptor)
{
    // Later steps cast these values to unsigned types, where a negative one would turn into a huge
    // size or index.
    if (descriptor.recordSize < 0 || descriptor.blockSize < 0 || descriptor.recordsFilled < 0 ||
        descriptor.blockCount < 0 || descriptor.newestRecord < 0)
        return false;
    // Block numbers start at 1, so FindBuffer can subtract one for its index. A block count of 0
    // lets no block through.
    if (descriptor.blockNumber < 1 || descriptor.blockNumber > descriptor.blockCount)
        return false;
    if (descriptor.blockSize > rx_decoder_detail::MaxBlockBytes())
        return false;
    if ((descriptor.flags & kBlockFlagRing) != 0) {
        // Must come before the division below. With a block size of 1000 and a record size of 300,
        // a newest record from 0 to 3 is accepted.
        if (descriptor.recordSize == 0)
            return false;
        if (descriptor.newestRecord > descriptor.blockSize / descriptor.recordSize)
            return false;
    }
    return true;
}

// Walks a data message and writes its blocks to the named buffers. The bundle flag is set to 1 but
// not reset, so the caller has to initialize it; it may be null.
void RxDecoder::DecodeBlocks(int type, const std::uint8_t* payload, std::size_t size, int* bundle)
{
    namespace d = rx_decoder_detail;
    std::size_t offset = 0;
    while (offset < size) {
        if (size - offset < kBlockDescriptorSize) {
            LogMalformed(type, offset);
            break;
        }
        BlockDescriptor descriptor = ReadBlockDescriptor(payload + offset);
        // The end marker is tested before the length, so the other fields of that descriptor do
        // not matter and bytes behind it are ignored.
        if (IsBlockListEnd(descriptor))
            break;
        if (descriptor.dataLength < 0 ||
            static_cast<std::size_t>(descriptor.dataLength) > size - offset - kBlockDescriptorSize) {
            LogMalformed(type, offset);
            break;
        }
        const std::uint8_t* data = payload + offset + kBlockDescriptorSize;
        const auto dataSize = static_cast<std::size_t>(descriptor.dataLength);
        const std::size_t next = offset + kBlockDescriptorSize + dataSize;
        // The length has passed its check by now, so an unsound block can be skipped without
        // losing the position of the next one.
        if (!IsSoundDataBlock(descriptor)) {
            LogMalformed(type, offset);
            offset = next;
            continue;
        }
        try {
            const int index = FindBuffer(descriptor);
            // -2 ends the whole message, whereas -1 drops this block and lets the ones after it
            // through.
            if (index == -2)
                break;
            if (index >= 0) {
                CNamedIpcBuffer& buffer = *m_dataBuffers[static_cast<std::size_t>(index)]->buffer;
                bool written = false;
                {
                    d::BufferLock lock(buffer);
                    // A false result from WriteBlock gets logged but still counts as written, and
                    // the current record is then copied from the message bytes. If the lock fails,
                    // neither the buffer nor the state is updated.
                    if (lock.Locked()) {
                        if (!WriteBlock(buffer, descriptor, data, dataSize))
                            LogMalformed(type, offset);
                        written = true;
                    }
                }
                // The state's records come from the same bytes, so the
                // shared buffer is not held while the state is written.
                if (written && descriptor.recordsFilled > 0)
                    CopyCurrentRecord(descriptor, data, dataSize);
            }
        } catch (const std::exception& error) {
            // The exception is caught per block, so one failing block does not cost the rest of
            // the message.
            d::LogDecodeError(type, error.what());
        }
        // Set for a sound block 111 even when its buffer refused the block or could not be locked.
        if (descriptor.blockId == d::kBundleBlockId && bundle != nullptr)
            *bundle = 1;
        offset = next;
    }
}

void RxDecoder::CopyCurrentRecord(const BlockDescriptor& descriptor, const std::uint8_t* data, std::size_t dataSize)
{
    CControllerState& state = rx_decoder_detail::State();
    // The id is remembered here and posted after the set-up mutex is released.
    int post = 0;
    {
        std::lock_guard setup(state.m_setupMutex);
        // Id and number must both match: block 34 counts as number 2, the other two as number 1.
        // Other blocks change nothing and post nothing.
        if (descriptor.blockId == 23 && descriptor.blockNumber == 1) {
            rx_decoder_detail::CopyFixedRecord(state.m_currentEvent, descriptor, data, dataSize);
            post = 106;
        } else if (descriptor.blockId == 34 && descriptor.blockNumber == 2) {
            rx_decoder_detail::CopyFixedRecord(state.m_currentLine, descriptor, data, dataSize);
            post = 105;
        } else if (descriptor.blockId == 37 && descriptor.blockNumber == 1) {
            rx_decoder_detail::CopyFixedRecord(state.m_currentComputation, descriptor, data, dataSize);
            post = 104;
        }
    }
    if (post != 0)
        PostToMainWindow(post);
}

// The caller must hold the buffer's lock. Returns whether the buffer has a block of this number
// afterwards.
bool RxDecoder::AddBufferBlock(CNamedIpcBuffer& buffer, const BlockDescriptor& descriptor)
{
    Vyk::MultiIPCBuffer& blocks = buffer.Buffer();
    const auto number = static_cast<std::uint32_t>(descriptor.blockNumber);
    // Blocks are appended strictly in order: with two blocks present, number 3 is added, while 2
    // already exists and 5 would leave a gap.
    if (blocks.GetBlockCount() + 1 == number) {
        if ((descriptor.flags & kBlockFlagRing) != 0) {
            blocks.AddRingBlock(descriptor.blockId, rx_decoder_detail::LaidOutBlockSize(descriptor),
                                static_cast<std::uint32_t>(descriptor.recordSize));
        } else {
            blocks.AddBlock(descriptor.blockId, static_cast<std::uint32_t>(descriptor.blockSize),
                            static_cast<std::uint32_t>(descriptor.recordSize));
        }
    }
    // When the sender now announces fewer blocks than the buffer has, the surplus ones at the end
    // are cut off.
    if (blocks.GetBlockCount() > static_cast<std::uint32_t>(descriptor.blockCount))
        blocks.TruncateBlocks(static_cast<std::uint32_t>(descriptor.blockCount));
    return blocks.GetBlockCount() >= number;
}

// Returns the position in m_dataBuffers, -1 if the block has to be skipped, or -2 if the message
// has to stop. It creates the buffer for a new name and brings the layout up to date, but writes
// no record data.
int RxDecoder::FindBuffer(const BlockDescriptor& descriptor)
{
    if (IsBlockListEnd(descriptor))
        return -2;
    // The name is read from the descriptor's own bytes, so BlockDescriptor must keep the memory
    // layout that ReadDescriptorBufferName expects.
    const CString name(ReadDescriptorBufferName(reinterpret_cast<const std::uint8_t*>(&descriptor)).c_str());
    int index = -1;
    // m_nameIndex holds positions, which stay valid because m_dataBuffers is appended to here and
    // otherwise just cleared as a whole in Reset.
    if (!m_nameIndex.Lookup(name, index)) {
        auto wrapper = std::make_unique<sIpcBufferWrp>();
        // A name starting with these ten characters is published under one fixed name, while the
        // index below still uses the name that arrived.
        const CString published = name.Left(10) == "VEvt_Fired" ? CString("VEvt_Fired_Events") : name;
        wrapper->buffer = std::make_unique<CNamedIpcBuffer>(published, 1);
        m_dataBuffers.push_back(std::move(wrapper));
        index = static_cast<int>(m_dataBuffers.size() - 1);
        m_nameIndex.SetAt(name, index);
    }
    sIpcBufferWrp& wrapper = *m_dataBuffers[static_cast<std::size_t>(index)];
    const auto blockIndex = static_cast<std::size_t>(descriptor.blockNumber - 1);
    if (blockIndex < wrapper.blocks.size()) {
        sBlockWrp& known = wrapper.blocks[blockIndex];
        // The id of a known block may not change. The remembered entry and the buffer stay as they
        // are, and the caller goes on to the next block.
        if (known.blockId != descriptor.blockId) {
            CString text;
            text.Format("[E] Block type mismatch (%d != %d)", known.blockId, descriptor.blockId);
            rx_decoder_detail::Log(text);
            return -1;
        }
        // The announced sizes are compared here; the buffer itself may have a smaller ring size
        // from LaidOutBlockSize.
        if (known.blockSize != descriptor.blockSize || known.recordSize != descriptor.recordSize) {
            CString text;
            text.Format("[D] Block/Record size mismatch (%d != %d  || %d != %d)", known.blockSize,
                        descriptor.blockSize, known.recordSize, descriptor.recordSize);
            rx_decoder_detail::Log(text);
            rx_decoder_detail::BufferLock lock(*wrapper.buffer);
            if (lock.Locked()) {
                Vyk::MultiIPCBuffer& blocks = wrapper.buffer->Buffer();
                // The wrapper can know more blocks than the buffer has, since a new block is
                // remembered even if the lock failed when it arrived. AddBufferBlock below then
                // catches up.
                if (blockIndex < blocks.GetBlockCount()) {
                    blocks.ResizeBlock(static_cast<std::uint32_t>(blockIndex),
                                       rx_decoder_detail::LaidOutBlockSize(descriptor), true);
                    blocks.SetRecordSize(static_cast<std::uint32_t>(blockIndex),
                                         rx_decoder_detail::EffectiveRecordSize(descriptor));
                }
                // Remembered under the lock, so a failed lock leaves the old sizes in place and
                // the next message attempts the resize again.
                known.blockSize = descriptor.blockSize;
                known.recordSize = descriptor.recordSize;
            }
        }
        rx_decoder_detail::BufferLock lock(*wrapper.buffer);
        if (lock.Locked()) {
            AddBufferBlock(*wrapper.buffer, descriptor);
            // Blocks cut from the buffer are new again when they come back.
            if (wrapper.blocks.size() > static_cast<std::size_t>(descriptor.blockCount))
                wrapper.blocks.resize(static_cast<std::size_t>(descriptor.blockCount));
        }
        return index;
    }
    // Blocks arriving out of order stop the message.
    if (blockIndex != wrapper.blocks.size())
        return -2;
    {
        rx_decoder_detail::BufferLock lock(*wrapper.buffer);
        if (lock.Locked())
            AddBufferBlock(*wrapper.buffer, descriptor);
    }
    // Remembered whether or not the lock succeeded; otherwise the next block of this message would
    // look out of order and stop it.
    wrapper.blocks.push_back(sBlockWrp{descriptor.blockId, descriptor.blockSize, descriptor.recordSize});
    return index;
}

// The caller must hold the buffer's lock, as DecodeBlocks and CopySettingsToBuffer do. Returns
// false when the block does not exist, when the record count had to be reduced or when the newest
// record was refused.
bool RxDecoder::WriteBlock(CNamedIpcBuffer& buffer, const BlockDescriptor& descriptor, const std::uint8_t* data,
                           std::size_t dataSize)
{
    // A block without records leaves the buffer's content, record count and time untouched, and
    // that is not an error.
    if (descriptor.recordsFilled <= 0)
        return true;
    Vyk::MultiIPCBuffer& blocks = buffer.Buffer();
    const auto number = static_cast<std::uint32_t>(descriptor.blockNumber);
    if (number < 1 || number > blocks.GetBlockCount())
        return false;
    const std::uint32_t index = number - 1;
    const bool ring = (descriptor.flags & kBlockFlagRing) != 0;
    const std::uint32_t recordSize = rx_decoder_detail::EffectiveRecordSize(descriptor);
    const std::uint32_t blockSize = rx_decoder_detail::LaidOutBlockSize(descriptor);
    // Both sides use the laid-out sizes, so a ring with a partial last record is not resized on
    // each message.
    if (blocks.GetBlockSize(index) != blockSize || blocks.GetRecordSize(index) != recordSize) {
        blocks.ResizeBlock(index, blockSize, true);
        blocks.SetRecordSize(index, recordSize);
    }
    // Data beyond the block size is dropped.
    const auto copied = static_cast<std::uint32_t>(std::min<std::size_t>(dataSize, blockSize));
    if (copied != 0)
        std::memcpy(blocks.GetBlockData(index), data, copied);
    // Only records the data holds whole count as filled.
    std::uint32_t records = static_cast<std::uint32_t>(descriptor.recordsFilled);
    bool sound = true;
    // With 4 records claimed, a record size of 100 and 250 bytes copied, 2 records count as filled
    // and the block is reported as unsound.
    if (recordSize != 0 && records > copied / recordSize) {
        records = copied / recordSize;
        sound = false;
    }
    const std::uint32_t capacity = blocks.GetRecordsPerBlock(index);
    if (records > capacity) {
        records = capacity;
        sound = false;
    }
    blocks.SetRecordCount(index, records);
    // The time is that of this write, not one taken from the message.
    blocks.SetBlockTime(index, CurrentUtcTime());
    // This call takes the block number counted from 1, unlike the calls above, which take the
    // index counted from 0. A result of 0 is treated as a refusal.
    if (ring && buffer.SetNewestRecord(descriptor.blockNumber, descriptor.newestRecord) == 0)
        sound = false;
    return sound;
}

// --- settings messages ---------------------------------------------------------

void RxDecoder::Store(int type, const std::uint8_t* payload, std::size_t size)
{
    namespace d = rx_decoder_detail;
    // Dispatches by message type and turns decoding errors into log lines, so a bad payload does
    // not disturb the caller. Types without a case are ignored silently.
    try {
        switch (type) {
        case cmdRawData:
        case cmdGeneralData:
            DecodeBlocks(type, payload, size);
            break;
        case cmdSessionSettings:
            StoreSession(payload, size);
            break;
        case cmdSessionHistory:
            StoreSessionHistory(payload, size);
            break;
        case cmdMonitorSettings:
            StoreSettingsBuffer(m_monitorSettings, "Monitor Settings", payload, size);
            break;
        case cmdTideSettings:
            StoreSettingsBuffer(m_tideSettings, "Tide Settings", payload, size);
            break;
        case cmdSwalemoorResults:
            StoreGridUpdate(payload, size);
            break;
        case cmdSharedDisplayFiles:
            StoreSharedDisplayFiles(payload, size);
            break;
        case cmdEventSettings:
            StoreEventSettings(payload, size);
            break;
        default:
            break;
        }
    } catch (CException* error) {
        // The text must be fetched before Delete, which disposes of the exception object.
        d::LogDecodeError(type, error->GetErrorMessage().GetString());
        error->Delete();
    } catch (const std::bad_alloc&) {
        // This handler has to stand before the one for std::exception, its base class, or running
        // out of memory would just be logged here.
        throw;
    } catch (const std::exception& error) {
        d::LogDecodeError(type, error.what());
    }
}

void RxDecoder::StoreSession(const std::uint8_t* payload, std::size_t size)
{
    namespace d = rx_decoder_detail;
    m_sessionBytes.SetSize(static_cast<INT_PTR>(size));
    if (size != 0)
        std::memcpy(m_sessionBytes.GetData(), payload, size);
    // The session is read back from this buffer below, so a failed write ends the call and leaves
    // the current session as it was.
    if (!m_sessionBuffer.WriteBytes(m_sessionBytes)) {
        d::Log("[E] Unable to write session settings to IPC buffer");
        return;
    }
    CControllerState& state = d::State();
    bool changed = false;
    bool failed = false;
    {
        // The failure state is read under the same lock as the session itself, so it belongs to
        // this read; logging follows after the release.
        std::lock_guard setup(state.m_setupMutex);
        ReadSession(m_sessionBuffer, state.m_session, &changed);
        failed = state.m_session.SerializeFailed();
    }
    CString text("[I] Received new session settings");
    if (!changed)
        text += ", but no changes were detected";
    d::Log(text);
    if (failed)
        d::LogDecodeError(cmdSessionSettings, "the session archive is incomplete");
}

void RxDecoder::StoreSessionHistory(const std::uint8_t* payload, std::size_t size)
{
    // The history is passed on as bytes and, unlike the session, is not read back into the state.
    m_sessionHistoryBytes.SetSize(static_cast<INT_PTR>(size));
    if (size != 0)
        std::memcpy(m_sessionHistoryBytes.GetData(), payload, size);
    if (m_sessionHistoryBuffer.WriteBytes(m_sessionHistoryBytes))
        rx_decoder_detail::Log("[I] Received new session history settings");
    else
        rx_decoder_detail::Log("[E] Unable to write session history settings to IPC buffer");
}

void RxDecoder::StoreSettingsBuffer(CSettingsIpcBuffer& buffer, const char* what, const std::uint8_t* payload,
                                    std::size_t size)
{
    CString text;
    // Opens the writer if an earlier attempt failed. The write below is tried in either case, and
    // its result is logged.
    if (buffer.GetState() != CSettingsIpcBuffer::STATE_WRITER) {
        const bool opened = buffer.OpenWriter();
        text.Format(opened ? "[I] Initialized new %s IPC buffer" : "[E] Unable to initialize %s IPC buffer", what);
        rx_decoder_detail::Log(text);
    }
    const bool written = buffer.WriteBytes(payload, size, CurrentUtcTime());
    // Both formats take the byte count first and the name second, so the argument order has to fit
    // the two of them.
    text.Format(written ? "[D] Wrote %d bytes %s to IPC buffer" : "[E] Unable to write %d bytes %s to IPC buffer",
                static_cast<int>(size), what);
    rx_decoder_detail::Log(text);
}

void RxDecoder::StoreGridUpdate(const std::uint8_t* payload, std::size_t size)
{
    if (m_gridUpdate.GetState() != CGridUpdateRectangleBuffer::STATE_WRITER) {
        rx_decoder_detail::Log(m_gridUpdate.OpenWriter() ? "[I] Initialized new Grid Update Writer"
                                                         : "[E] Unable to initialize Grid Update Writer");
    }
    const std::vector<std::uint8_t> bytes(payload, payload + size);
    // An empty payload is rejected before deserialization. If loading fails, no rectangle is
    // added, although m_gridRect may have been partly changed.
    if (bytes.empty() || !Vyk::LoadFromByteVector(m_gridRect, bytes)) {
        rx_decoder_detail::LogDecodeError(cmdSwalemoorResults, "the rectangle is incomplete");
        return;
    }
    m_gridUpdate.AddRectangle(CurrentUtcTime(), m_gridRect);
}

void RxDecoder::StoreSharedDisplayFiles(const std::uint8_t* payload, std::size_t size)
{
    // The writer is closed and opened anew for each message, whereas StoreSettingsBuffer keeps an
    // open one. If opening fails, the next message tries again.
    m_sharedDisplayFiles.Close();
    CString text;
    if (!m_sharedDisplayFiles.OpenWriter()) {
        rx_decoder_detail::Log("[E] Unable to initialize Shared Display Files IPC buffer");
        return;
    }
    const bool written = m_sharedDisplayFiles.WriteBytes(payload, size, CurrentUtcTime());
    text.Format(written ? "[D] Wrote %d bytes to Shared Display Files IPC"
                        : "[E] Unable to write %d bytes to Shared Display Files IPC",
                static_cast<int>(size));
    rx_decoder_detail::Log(text);
}

void RxDecoder::StoreEventSettings(const std::uint8_t* payload, std::size_t size)
{
    CEventingWrapperVector settings;
    {
        // The archive reads from the payload in place; nothing writes to it.
        CMemFile file(const_cast<BYTE*>(payload), static_cast<UINT>(size));
        // The archive is declared after the file it reads from, so it is destroyed first even when
        // Serialize throws. Such an exception reaches Store, and the published event settings stay
        // unchanged.
        CArchive archive(&file, CArchive::load, 4096);
        settings.Serialize(archive);
        archive.Close();
    }
    if (!m_eventSettings) {
        // The member is set after Open succeeds, so a failure leaves it empty and the next message
        // starts over with its own settings.
        auto buffers = std::make_unique<EventSettingsBuffer>();
        if (!buffers->Open(settings)) {
            rx_decoder_detail::Log("[E] Unable to initialize Event Settings IPC buffer");
            return;
        }
        m_eventSettings = std::move(buffers);
        rx_decoder_detail::Log("[I] Initialized new Event Settings IPC buffer");
    }
    // Runs for the first message too, directly after the buffer was opened with the same settings.
    m_eventSettings->Write(settings);
    rx_decoder_detail::Log("[D] Send Updated Event Settings to IPC");
}

// --- children and reset ----------------------------------------------------------

bool RxDecoder::CopySettingsToChild(CChildProcess& child)
{
    // A child without a settings buffer gives false, the same result as a buffer that could not be
    // locked.
    CNamedIpcBuffer* buffer = child.GetSettingsBuffer();
    if (buffer == nullptr)
        return false;
    return CopySettingsToBuffer(*buffer);
}

bool RxDecoder::CopySettingsToBuffer(CNamedIpcBuffer& settingsBuffer)
{
    // m_mutex is taken before the buffer's lock and keeps the payload pointer below valid while it
    // is walked. Code that needs both must take them in this order.
    std::lock_guard lock(m_mutex);
    rx_decoder_detail::BufferLock bufferLock(settingsBuffer);
    if (!bufferLock.Locked())
        return false;
    try {
        Vyk::MultiIPCBuffer& blocks = settingsBuffer.Buffer();
        // The old blocks are dropped first, so none from earlier settings remain. Without stored
        // settings the buffer ends up empty and the result is still true.
        blocks.TruncateBlocks(0);
        const std::uint8_t* payload = m_settingsBytes.data();
        const std::size_t size = m_settingsBytes.size();
        std::size_t offset = 0;
        // A malformed rest ends the copy without a log line, since ParseDisplaySettings has
        // already reported it for the same bytes.
        while (offset < size && size - offset >= kBlockDescriptorSize) {
            BlockDescriptor descriptor = ReadBlockDescriptor(payload + offset);
            if (descriptor.dataLength < 0 ||
                static_cast<std::size_t>(descriptor.dataLength) > size - offset - kBlockDescriptorSize)
                break;
            const std::uint8_t* data = payload + offset + kBlockDescriptorSize;
            const auto dataSize = static_cast<std::size_t>(descriptor.dataLength);
            offset += kBlockDescriptorSize + dataSize;
            // The offset has already moved on, so continue goes to the next block. A skipped block
            // takes up no place in the buffer.
            if (descriptor.recordSize < 0 || descriptor.blockSize < 0 || descriptor.recordsFilled < 0 ||
                descriptor.blockSize > rx_decoder_detail::MaxBlockBytes())
                continue;
            const std::uint32_t index = blocks.AddBlock(descriptor.blockId,
                                                        static_cast<std::uint32_t>(descriptor.blockSize),
                                                        static_cast<std::uint32_t>(descriptor.recordSize));
            // The copy is a plain block in the child's order of blocks.
            descriptor.blockNumber = static_cast<std::int32_t>(index + 1);
            // WriteBlock finds its target by blockNumber and uses the flags to choose the layout.
            // If the third block was skipped, the fourth gets index 2 and thus number 3. With the
            // flags at 0 the full block size applies, matching the AddBlock call above.
            descriptor.flags = 0;
            WriteBlock(settingsBuffer, descriptor, data, dataSize);
        }
    } catch (const std::exception& error) {
        VLog::Print(VLog::Error, "Copying the settings to '%s' failed: %s", settingsBuffer.GetName().GetString(),
                    error.what());
    }
    // True means that the buffer was locked and the copy was attempted; after an exception, the
    // blocks added so far remain.
    return true;
}

// The two containers must be cleared together, because the index holds positions in the vector.
// Pointers from FindDataBuffer are invalid afterwards. The stored settings and the other IPC
// buffers are not affected.
void RxDecoder::Reset()
{
    m_dataBuffers.clear();
    m_nameIndex.RemoveAll();
}
