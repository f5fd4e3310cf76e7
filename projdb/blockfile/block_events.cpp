/*
 * Reads and writes the running records of a project database: it follows linked event records
 * inside blocks, reads version and duration values, and stamps the history. The chain readers
 * locate a block by id, take its first data byte as the base, and turn stored offsets into file
 * positions from there; the start offset comes from a definition block or from a header entry's
 * event link. Functions that take an open file move its position freely, so callers must not count
 * on it afterwards. Functions that take a path open and lock the file first, do the work inside a
 * try block, and close it before reporting. The history is written so that the block count changes
 * last.
 */
#include "projdb/blockfile/block_events.h"

#include "core/file_functions.h"
#include "core/time_conversions.h"
#include "core/vlog.h"
#include "core/vyk_time.h"
#include "platform/mfc/cexception.h"
#include "projdb/blockfile/block_file.h"
#include "projdb/header_list.h"
#include "projdb/history_list.h"
#include "projdb/record_bytes.h"
#include "projdb/system_defs.h"

#include <sys/file.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace block_events_detail {

namespace rb = Vyk::RecordBytes;
namespace L = BlockEventLayout;

// A SYSTEMTIME stored in a record: eight little-endian WORDs in field order.
SYSTEMTIME StoredSystemTime(rb::ConstBytes record, int offset)
{
    SYSTEMTIME time{};
    // The order of these pointers is the stored order, with the day of the week before the day.
    // For an event whose time starts at 4, the day is therefore read at 4 + 2 * 3 = 10 and the
    // hour at 12.
    WORD* fields[] = {&time.wYear, &time.wMonth,  &time.wDayOfWeek, &time.wDay,
                      &time.wHour, &time.wMinute, &time.wSecond,    &time.wMilliseconds};
    for (int i = 0; i < 8; ++i)
        *fields[i] = rb::ReadUInt16(record, offset + 2 * i);
    return time;
}

TimeRecord StoredTimeRecord(rb::ConstBytes record, int offset)
{
    TimeRecord time{};
    time.day = rb::ReadInt32(record, offset);
    // The day is four bytes wide, but the seconds start eight bytes in, so a stored time spans 16
    // bytes. With offset 32 the day is at 32 and the seconds fill 40 to 47.
    time.seconds = rb::ReadDouble(record, offset + 8);
    return time;
}

// All zero for an unset time (day 0).
SYSTEMTIME SystemTimeOfRecord(rb::ConstBytes record, int offset)
{
    const TimeRecord time = StoredTimeRecord(record, offset);
    if (time.day == 0)
        return SYSTEMTIME{};
    return TimeToSystemTime(CVYKTime(time));
}

bool IsUnsetSystemTime(const SYSTEMTIME& time)
{
    return TimeFromSystemTime(time).day == 0;
}

// Reads `size` bytes at base + offset into the zero-filled buffer; false
// for a position before the start of the file or a short read.
bool ReadRecordAt(CFile& file, ULONGLONG base, std::int64_t offset, std::uint8_t* buffer, UINT size)
{
    std::memset(buffer, 0, size);
    // The sum is signed, so that a negative link can give a negative position and be refused here
    // instead of wrapping to a huge unsigned one.
    const std::int64_t position = static_cast<std::int64_t>(base) + offset;
    if (position < 0)
        return false;
    file.Seek(position, CFile::begin);
    // A position behind the end of the file is not tested beforehand; it shows up as fewer bytes
    // than asked for.
    return file.Read(buffer, size) == size;
}

// The data start and Size of the first block of the id; false without it.
bool EnterBlock(CFile& file, int id, ULONGLONG& base, sBlockHeader& header)
{
    // FindBlock leaves the file at the block's header and ReadBlockHeader moves past it, so the
    // position afterwards is the first data byte. The base is set only when both succeed.
    if (!FindBlock(file, id) || !ReadBlockHeader(file, header))
        return false;
    base = file.GetPosition();
    return true;
}

// The event link of the first entry of the id; false without one.
bool FirstEventLink(const CHdrList& header, int recId, int& link)
{
    // The link is handed out as stored and may be -1 for an empty chain; callers test for that
    // themselves.
    const sHdrEntry* entry = header.GetEntry(recId, 1);
    if (entry == nullptr)
        return false;
    link = entry->EventOffset;
    return true;
}

// Reads the action into the history and writes it back; false when the
// counted blocks run past the end of the file (nothing then written).
bool UpdateHistory(CFile& file, int action)
{
    file.SeekToBegin();
    // The count is taken before anything changes, because it is needed again at the end to write
    // the raised value.
    const int count = ReadBlockCount(file);
    CHisList history;
    // Load tells which block the history came from, and that decides between overwriting in place
    // and appending a new block.
    const int source = history.Load(file);
    history.SetEntryTime(action, 0, nullptr, false);
    if (source == BLOCK_HISTORY) {
        // Loading has moved the position, so the block is looked up again; Save writes at the
        // current position.
        if (!FindBlock(file, BLOCK_HISTORY))
            return false;
        history.Save(file);
        return true;
    }
    // Cutting behind a block count the file cannot hold would pad it with
    // zeros counted as blocks: find the end before anything is written.
    if (!CheckBlockFile(file))
        return false;
    // The check leaves the file behind the last counted block, which is where the new history
    // block goes.
    const ULONGLONG end = file.GetPosition();
    if (source == BLOCK_HISTORY_OLD && FindBlock(file, BLOCK_HISTORY_OLD)) {
        const ULONGLONG at = file.GetPosition();
        sBlockHeader old;
        if (ReadBlockHeader(file, old)) {
            std::uint8_t bytes[kBlockHeaderSize] = {};
            rb::WriteInt32(bytes, 0, BLOCK_UNUSED);
            // The old Size is kept and only the id changes, so a walk from block to block still
            // steps over the retired data correctly.
            rb::WriteUInt32(bytes, 4, old.Size);
            file.Seek(static_cast<LONGLONG>(at), CFile::begin);
            file.Write(bytes, sizeof bytes);
        }
    }
    file.Seek(static_cast<LONGLONG>(end), CFile::begin);
    // Bytes behind the counted blocks are dropped first, so that the new block directly follows
    // the last counted one and nothing stale remains behind it.
    file.SetLength(end);
    history.Save(file);
    file.SeekToBegin();
    std::uint8_t countBytes[4] = {};
    // Raising the count comes last: if Save throws, the file still has its former count and the
    // partly written block is not counted. With 12 blocks before, 13 is written here.
    rb::WriteInt32(countBytes, 0, count + 1);
    file.Write(countBytes, sizeof countBytes);
    return true;
}

// Opens the path and takes the advisory lock; false (the reason logged with
// a message box, the file closed) when either fails.
bool OpenLocked(CFile& file, const char* path, UINT mode, int lockKind)
{
    CFileException error;
    bool opened = file.Open(path, mode, &error) != FALSE;
    // LOCK_NB makes flock return at once with EWOULDBLOCK when another holder is in the way,
    // instead of waiting. The lock belongs to the open file and goes when it is closed.
    if (opened && ::flock(file.m_hFile, lockKind | LOCK_NB) != 0) {
        // errno is saved first because closing the file may overwrite it.
        const int reason = errno;
        file.Abort();
        // A lock held elsewhere is reported as a sharing violation, so the user gets the same kind
        // of message as for a refused open.
        error.m_cause = reason == EWOULDBLOCK ? CFileException::sharingViolation : CFileException::genericException;
        error.m_lOsError = reason;
        error.m_strFileName = path;
        opened = false;
    }
    if (!opened)
        VLog::PrintEx(VLog::AllowMessageBox, VLog::Error, "%s", error.GetErrorMessage().GetString());
    return opened;
}

// Sets the read-only state again on every way out when it was cleared.
class ReadOnlyRestorer
{
public:
    // Only the pointer is kept, so the path must outlive this object.
    explicit ReadOnlyRestorer(const char* path) : m_path(path) {}
    // A copy would carry the cleared flag too and set the attribute a second time.
    ReadOnlyRestorer(const ReadOnlyRestorer&) = delete;
    ReadOnlyRestorer& operator=(const ReadOnlyRestorer&) = delete;
    ~ReadOnlyRestorer()
    {
        if (m_cleared && !SetReadOnly(m_path, TRUE))
            VLog::PrintEx(0, VLog::Error, "Unable to make %s read-only again", m_path);
    }
    // False when the attribute could not be cleared.
    bool Clear()
    {
        // The flag is set only on success, so the destructor leaves a file alone whose attribute
        // was never changed.
        m_cleared = SetReadOnly(m_path, FALSE) != FALSE;
        return m_cleared;
    }

private:
    const char* m_path;
    bool m_cleared = false;
};

} // namespace block_events_detail

// ---- Event chains ------------------------------------------------------------

void GetFixEventRange(CFile& file, int& firstNumber, SYSTEMTIME& firstTime, int& lastNumber, SYSTEMTIME& lastTime)
{
    using namespace block_events_detail;
    firstNumber = 0;
    lastNumber = 0;
    firstTime = SYSTEMTIME{};
    lastTime = SYSTEMTIME{};
    ULONGLONG base = 0;
    sBlockHeader header;
    if (!EnterBlock(file, L::kFixDefinitionBlock, base, header))
        return;
    std::uint8_t definition[12] = {};
    if (file.Read(definition, sizeof definition) != sizeof definition)
        return;
    // Both ends of the chain are stored as offsets, so the last fix is read directly without
    // walking the records between. With a single fix both offsets are equal and the same record is
    // read twice.
    const int first = rb::ReadInt32(definition, 0);
    const int last = rb::ReadInt32(definition, 4);
    // This second EnterBlock replaces the base: the offsets just read count from the event block's
    // data, not from the definition's.
    if (first == -1 || !EnterBlock(file, L::kFixEventBlock, base, header))
        return;
    std::uint8_t event[L::kFixEventSize];
    if (!ReadRecordAt(file, base, first, event, sizeof event))
        return;
    // Only one step is made along the chain; the time of the second event is taken without a
    // further test.
    if (IsUnsetSystemTime(StoredSystemTime(event, 4))) {
        if (!ReadRecordAt(file, base, rb::ReadInt32(event, 0), event, sizeof event))
            return;
    }
    firstTime = StoredSystemTime(event, 4);
    firstNumber = rb::ReadInt32(event, 20);
    // If this read fails, the values of the first fix are already set and stay.
    if (!ReadRecordAt(file, base, last, event, sizeof event))
        return;
    lastTime = StoredSystemTime(event, 4);
    lastNumber = rb::ReadInt32(event, 20);
}

void GetNodeEventTimes(CFile& file, SYSTEMTIME& firstTime, SYSTEMTIME& lastTime)
{
    using namespace block_events_detail;
    ULONGLONG base = 0;
    sBlockHeader header;
    if (!EnterBlock(file, L::kNodeDefinitionBlock, base, header))
        return;
    std::uint8_t definition[20] = {};
    if (file.Read(definition, sizeof definition) != sizeof definition)
        return;
    const int first = rb::ReadInt32(definition, 8);
    if (first == -1 || !FindBlock(file, L::kNodeEventBlock))
        return;
    firstTime = SYSTEMTIME{};
    lastTime = SYSTEMTIME{};
    // The chain's offsets count from the data of the block behind block 16.
    if (!SkipCurrentBlock(file) || !ReadBlockHeader(file, header))
        return;
    base = file.GetPosition();
    // The unsigned Size is widened to a signed 64-bit value, so that the link arithmetic below can
    // neither wrap nor mix signs.
    const std::int64_t size = header.Size;
    bool found = false;
    SYSTEMTIME earliest{};
    std::uint8_t event[L::kNodeEventSize];
    std::int64_t offset = first;
    while (ReadRecordAt(file, base, offset, event, sizeof event)) {
        const SYSTEMTIME time = StoredSystemTime(event, 4);
        // The first set time in chain order is kept, not the smallest one. The last time, in
        // contrast, is taken from every record read, even when it is unset.
        if (!found && !IsUnsetSystemTime(time)) {
            earliest = time;
            found = true;
        }
        lastTime = time;
        const std::int64_t next = rb::ReadInt32(event, 0);
        // A link back would walk the chain for ever; one past the block's
        // data would read another block.
        if (next == -1 || next <= offset || next + L::kNodeEventSize > size)
            break;
        offset = next;
    }
    if (found)
        firstTime = earliest;
}

bool ReadObservationEventChain(CFile& file, int recordSize, int start, int& firstNumber, SYSTEMTIME& firstTime,
                               int& lastNumber, SYSTEMTIME& lastTime)
{
    using namespace block_events_detail;
    firstNumber = 0;
    lastNumber = 0;
    firstTime = SYSTEMTIME{};
    lastTime = SYSTEMTIME{};
    if (recordSize != L::kObsEventShortSize && recordSize != L::kObsEventLongSize)
        return false;
    // The two record sizes differ in where the time lies; the link at 0 and the number at 4 are
    // common to both.
    const int timeAt = recordSize == L::kObsEventShortSize ? 32 : 48;
    ULONGLONG base = 0;
    sBlockHeader header;
    if (start < 0 || !EnterBlock(file, L::kObservationEventBlock, base, header))
        return false;
    std::array<std::uint8_t, L::kObsEventLongSize> record{};
    const auto size = static_cast<UINT>(recordSize);
    // This is a view of the buffer, not a copy: after each ReadRecordAt the same reads through it
    // give the new record's fields.
    const rb::ConstBytes bytes{record.data(), size};
    if (!ReadRecordAt(file, base, start, record.data(), size))
        return false;
    firstNumber = rb::ReadInt32(bytes, 4);
    firstTime = SystemTimeOfRecord(bytes, timeAt);
    std::int64_t offset = start;
    for (;;) {
        // Last values come only from records reached through a link, so a chain of one event
        // returns true with the last number and time still zero. With links 56, 112 and -1 from
        // start 0, the records at 56 and 112 are visited and the one at 112 supplies the last
        // values.
        const std::int64_t next = rb::ReadInt32(bytes, 0);
        if (next == -1)
            return true;
        // Requiring a larger offset each time guarantees that the walk ends, even when damaged
        // links form a circle.
        if (next <= offset || !ReadRecordAt(file, base, next, record.data(), size))
            return false;
        offset = next;
        // The new record's own link is looked at before its values are taken: 0 rejects the
        // record, while one beyond the Size still lets it count as the last.
        const std::int64_t following = rb::ReadInt32(bytes, 0);
        if (following == 0)
            return false;
        lastNumber = rb::ReadInt32(bytes, 4);
        lastTime = SystemTimeOfRecord(bytes, timeAt);
        if (following > static_cast<std::int64_t>(header.Size))
            return false;
    }
}

bool GetObservationEventRange(CFile& file, const CHdrList& header, int& firstNumber, SYSTEMTIME& firstTime,
                              int& lastNumber, SYSTEMTIME& lastTime)
{
    using namespace block_events_detail;
    int link = -1;
    int recordSize = L::kObsEventShortSize;
    // The choice rests on whether the entry exists, not on its link. A short-event entry with link
    // -1 therefore gives false without trying the long events.
    if (!FirstEventLink(header, L::kShortObsEventRecId, link)) {
        recordSize = L::kObsEventLongSize;
        if (!FirstEventLink(header, L::kLongObsEventRecId, link))
            return false;
    }
    if (link == -1)
        return false;
    return ReadObservationEventChain(file, recordSize, link, firstNumber, firstTime, lastNumber, lastTime);
}

bool ReadTimeEventChain(CFile& file, int start, SYSTEMTIME& firstTime, SYSTEMTIME& lastTime)
{
    using namespace block_events_detail;
    firstTime = SYSTEMTIME{};
    lastTime = SYSTEMTIME{};
    ULONGLONG base = 0;
    sBlockHeader header;
    if (start < 0 || !EnterBlock(file, L::kObservationEventBlock, base, header))
        return false;
    std::uint8_t record[L::kTimeEventSize];
    if (!ReadRecordAt(file, base, start, record, sizeof record))
        return false;
    firstTime = SystemTimeOfRecord(record, 8);
    std::int64_t offset = start;
    for (;;) {
        const std::int64_t next = rb::ReadInt32(record, 0);
        if (next == -1)
            return true;
        if (next <= offset || !ReadRecordAt(file, base, next, record, sizeof record))
            return false;
        offset = next;
        const std::int64_t following = rb::ReadInt32(record, 0);
        // All link tests come before the time is taken, so a record with a bad link leaves the
        // last time at that of the record before it.
        if (following > static_cast<std::int64_t>(header.Size) || following == 0 || following < -1)
            return false;
        lastTime = SystemTimeOfRecord(record, 8);
    }
}

bool GetHeartbeatEventTimes(CFile& file, const CHdrList& header, SYSTEMTIME& firstTime, SYSTEMTIME& lastTime)
{
    int link = -1;
    if (!block_events_detail::FirstEventLink(header, BlockEventLayout::kTimeEventRecId, link) || link == -1)
        return false;
    return ReadTimeEventChain(file, link, firstTime, lastTime);
}

bool AppendLinkedRecord(CFile& file, const void* record, UINT size, int& first, int& last, ULONGLONG base)
{
    const ULONGLONG position = file.GetPosition();
    // Offsets are stored as int32 from the base, so the position must not lie before the base and
    // the distance must fit in 31 bits.
    const auto offset = static_cast<std::int32_t>(position - base);
    file.Write(record, size);
    if (first != -1) {
        const ULONGLONG resume = file.GetPosition();
        std::uint8_t link[4] = {};
        Vyk::RecordBytes::WriteInt32(link, 0, offset);
        // The link is the first field of a record, so the previous record's start is also the
        // address to patch. With base 1000, last 0 and a 24-byte record written at 1024, the value
        // 24 goes to 1000 and the position returns to 1048.
        file.Seek(static_cast<LONGLONG>(base) + last, CFile::begin);
        file.Write(link, sizeof link);
        // Going back behind the new record lets the caller append the next one straight away.
        file.Seek(static_cast<LONGLONG>(resume), CFile::begin);
    }
    last = offset;
    if (first == -1)
        first = offset;
    return true;
}

// ---- Version ---------------------------------------------------------------------

CString ReadVersionText(CFile& file)
{
    CHdrList header;
    header.Load(file, 0, 1);
    // The text is put into a CString of its own because the list it comes from ends with this
    // function.
    return CString(header.GetVersionText());
}

int ReadVersionNumber(CFile& file)
{
    CHdrList header;
    header.Load(file, 0, 1);
    return header.GetVersionNumber();
}

int ReadVersionBlock(CFile& file)
{
    sBlockHeader header;
    if (!FindBlock(file, BlockEventLayout::kVersionBlock) || !ReadBlockHeader(file, header))
        return 0;
    std::uint8_t value[4] = {};
    // The Size is tested as well as the read, since a shorter block would otherwise lend bytes
    // from whatever follows it.
    if (header.Size < sizeof value || file.Read(value, sizeof value) != sizeof value)
        return 0;
    return Vyk::RecordBytes::ReadInt32(value, 0);
}

double GetMetaDataDuration(const CHdrList& header)
{
    using namespace block_events_detail;
    const sHdrEntry* entry = header.GetEntry(L::kMetaDataRecId, 1);
    if (entry == nullptr || entry->pData == nullptr)
        return 0.0;
    // A negative Size is cut to 0, because converting it to size_t would give an enormous length.
    const rb::ConstBytes record{entry->pData, static_cast<std::size_t>(entry->Size > 0 ? entry->Size : 0)};
    const TimeRecord first = StoredTimeRecord(record, 16);
    const TimeRecord second = StoredTimeRecord(record, 56);
    if (first.day == 0 || second.day == 0)
        return 0.0;
    return CVYKTime(second).TotalSeconds() - CVYKTime(first).TotalSeconds();
}

// ---- Files by path ------------------------------------------------------------------

CString ReadProjectUnitName(CFile& file, const char* path)
{
    using namespace block_events_detail;
    if (!OpenLocked(file, path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary, LOCK_SH))
        return CString();
    CHdrList header;
    try {
        header.Load(file, 0, 1);
        // Closing is inside the try block because it can throw too; the name is then taken from
        // the loaded list, which no longer needs the file.
        file.Close();
    } catch (CFileException* error) {
        VLog::PrintEx(0, VLog::Error, "Unable to read the survey unit of %s: %s", path,
                      error->GetErrorMessage().GetString());
        // MFC exceptions are caught by pointer and must be released with Delete, so the message is
        // used before this.
        error->Delete();
        file.Abort();
        return CString();
    }
    return CString(header.GetSurveyUnitName());
}

bool AddHistoryEntry(CFile& file, const char* path, int action)
{
    using namespace block_events_detail;
    CFileStatus status;
    if (!CFile::GetStatus(path, status))
        return false;
    // Declared ahead of the open, this guard acts when the function returns, by which time Close
    // or Abort has already released the file.
    ReadOnlyRestorer readOnly(path);
    // The attribute has to go before the open below, which asks for write access.
    if ((status.m_attribute & CFile::readOnly) != 0 && !readOnly.Clear()) {
        VLog::PrintEx(VLog::AllowMessageBox, VLog::Error, "Unable to write to database %s", path);
        return false;
    }
    if (!OpenLocked(file, path, CFile::modeReadWrite | CFile::shareDenyWrite | CFile::typeBinary, LOCK_EX))
        return false;
    try {
        if (!UpdateHistory(file, action)) {
            // The file is closed, and its lock dropped, before the message box can keep the user
            // waiting.
            file.Abort();
            VLog::PrintEx(VLog::AllowMessageBox, VLog::Error, "Unable to write to database %s", path);
            return false;
        }
        file.Close();
    } catch (CFileException* error) {
        error->Delete();
        file.Abort();
        VLog::PrintEx(VLog::AllowMessageBox, VLog::Error, "Unable to write to database %s", path);
        return false;
    }
    return true;
}

int CopyUpgradeProjectFile(CFile& source, CFile* destination, int loadOption, int upgrade, int resetLinks)
{
    if (destination == nullptr)
        return 0;
    // The system list frees its records only when told, on every way out.
    struct OwnedSystems
    {
        CSysDefList list;
        ~OwnedSystems() { list.DeleteAll(); }
    } systems;
    CHdrList header;
    CHisList history;
    // Everything is loaded before the first Save, so a source that fails to load leaves the
    // destination untouched.
    header.Load(source, loadOption, upgrade);
    systems.list.Load(source);
    history.Load(source);
    // Reset must come before the stamp, or it would wipe the new entry as well.
    history.Reset();
    history.SetEntryTime(2, 0, nullptr, false);
    // The three saves write one behind the other from the destination's current position, which
    // the caller must have set.
    header.Save(*destination, resetLinks);
    systems.list.Save(*destination);
    history.Save(*destination);
    return 3;
}

// ---- Texts and switches ----------------------------------------------------------

CString GetDatabaseKindText(int kind)
{
    // 0 is a known kind with its own text; negative values and those above 3 fall to the default.
    switch (kind) {
    case 0: return "Undefined";
    case 1: return "Template Database";
    case 2: return "Recorded Database";
    case 3: return "Results Database";
    default: return "Unknown";
    }
}

CString GetDatabaseModeText(int mode)
{
    switch (mode) {
    case 0: return "Undefined";
    case 1: return "Online";
    case 2: return "Replay";
    case 3: return "Process";
    default: return "Unknown";
    }
}

CString GetDatabaseErrorText(int error)
{
    switch (error) {
    case 0: return CString();
    case 1: return "Unable to load database";
    case 2: return "Unable to save database";
    case 3: return "Unable to backup database";
    case 4: return "Unable to unlock database";
    case 5: return "Database contains unsupported position records.";
    default: return "Unknown error";
    }
}

bool ExchangeMessageBoxSwitch(bool on)
{
    const bool previous = VLog::IsMessageBoxEnabled();
    // The log is called only for a real change. To silence boxes for a while, pass false, keep the
    // result and pass it back afterwards, which also works when calls are nested.
    if (previous != on)
        VLog::EnableMessageBoxes(on);
    return previous;
}
