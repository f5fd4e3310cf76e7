/*
 * Lets the application use a multi-block buffer with blocks and records numbered from 1, turning
 * them into the indexes from 0 that the inner buffer takes. A caller locks, works on blocks and
 * unlocks; the read and write calls take no lock themselves, except HasBlocks when none is held. A
 * reader's Lock checks the whole layout before it lets the caller in, and its findings go into one
 * process-wide record shared by the handles. Most reads and the record writes catch exceptions,
 * log them and return 0 or an empty time, while the block-level writes let them reach the caller.
 */
#include "ipc/named_ipc_buffer.h"

#include "core/time_conversions.h"
#include "core/vlog.h"
#include "platform/kernel/object_name.h"
#include "platform/win/codepage.h"
#include "platform/win/never_destroyed.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <set>

namespace {

// One log line for an operation that failed with an exception; the caller
// returns 0.
void LogNamedBufferFailure(const CString& name, const char* operation, int block)
{
    const char* what = "unknown exception";
    std::string text;
    try {
        // Rethrows the exception being handled to learn its type, so this may be called only from
        // inside a catch block; elsewhere a bare throw ends the process. The message is copied
        // into text because the exception may be gone once the handler here is left.
        throw;
    } catch (const std::exception& error) {
        text = error.what();
        what = text.c_str();
    } catch (...) {
        // Not a standard exception: the operation failed all the same.
    }
    VLog::Print(VLog::Warning, "IPC buffer %s: %s of block %d failed: %s", name.GetString(), operation, block, what);
}

// Block 0 wraps to 0xFFFFFFFF, which is at or above the block count, so the inner buffer rejects
// it with std::out_of_range instead of reaching a wrong block.
std::uint32_t Index(int number)
{
    return static_cast<std::uint32_t>(number - 1);
}

// Record r (from 1) lies inside the block.
bool IsRecordInside(const Vyk::MultiIPCBuffer& buffer, int block, int record)
{
    // The signed test comes first, so zero and negative records are refused before the cast could
    // turn them into large numbers. A bad block throws from GetRecordsPerBlock, hence the calls
    // from inside try blocks.
    return record >= 1 && static_cast<std::uint32_t>(record) <= buffer.GetRecordsPerBlock(Index(block));
}

// Buffers of this process's namespaces whose layout a reader found damaged,
// so each damage and each mend is said once.
struct LayoutWatch
{
    std::mutex mutex;
    BufferLayoutListener listener;
    std::set<std::string> damaged;
    // Written under the mutex but read without it, so that a reader's Lock can skip the mutex
    // while no damage is on record.
    std::atomic<bool> anyDamaged{false};
};

// Never destroyed: a thread still running at exit may check a buffer.
LayoutWatch& Watch()
{
    static win::NeverDestroyed<LayoutWatch> watch;
    return *watch;
}

// damage empty: found whole.
void NoteLayout(const CString& name, const std::string& key, const std::string& damage)
{
    LayoutWatch& watch = Watch();
    std::lock_guard lock(watch.mutex);
    // True only when the state flips: the first handle to find the damage inserts the key, a
    // second one finds it present and stays silent, and the first sound check afterwards erases it
    // and reports the mend.
    const bool changed = damage.empty() ? watch.damaged.erase(key) != 0 : watch.damaged.insert(key).second;
    watch.anyDamaged = !watch.damaged.empty();
    if (!changed)
        return;
    // The mutex is still held during this call, so a listener that sets another listener, or whose
    // buffer lock ends up here again, would deadlock.
    if (watch.listener)
        watch.listener(name, damage);
    else if (damage.empty())
        VLog::Print(VLog::Info, "IPC buffer '%s' is whole again", name.GetString());
    else
        VLog::Print(VLog::Error, "IPC buffer '%s' has a damaged layout (%s)", name.GetString(), damage.c_str());
}

} // namespace

// Waits for a listener call in progress, so the old listener is not called again once this
// returns. An empty function brings back the log lines.
void SetBufferLayoutListener(BufferLayoutListener listener)
{
    std::lock_guard lock(Watch().mutex);
    Watch().listener = std::move(listener);
}

// m_key is built from m_buffer's name, so it must stay declared after m_buffer in the class:
// members are initialised in declaration order.
CNamedIpcBuffer::CNamedIpcBuffer(const CString& name, int owner)
    : m_owner(owner == 1), m_name(name), m_buffer(win::AnsiToUtf8(name.GetString())),
      m_key(vyk::kernel::PosixObjectName(vyk::kernel::ObjectKind::Mapping, m_buffer.GetName()))
{
}

bool CNamedIpcBuffer::IsHeld(const CString& name)
{
    return Vyk::ResizableIPCBuffer::IsHeld(win::AnsiToUtf8(name.GetString()));
}

namespace {

// The block count, or 0 when no header fits the data segment (a damaged one).
std::uint32_t UsableBlockCount(const Vyk::MultiIPCBuffer& buffer, const CString& name)
{
    try {
        return buffer.GetBlockCount();
    } catch (...) {
        LogNamedBufferFailure(name, "reading the block count", 0);
        return 0;
    }
}

} // namespace

bool CNamedIpcBuffer::Lock()
{
    // The owner gets in without the block count or layout check, since it must be able to add the
    // first blocks to an empty buffer.
    if (m_owner)
        return m_buffer.LockExclusive(INFINITE);
    if (!m_buffer.LockShared(INFINITE))
        return false;
    std::string damage;
    try {
        if (m_buffer.GetBlockCount() == 0) {
            m_buffer.Unlock();
            return false;
        }
        m_buffer.CheckLayout();
    } catch (const std::exception& error) {
        // A header that does not fit and a descriptor or block that does not fit both end here,
        // leaving the unlock and the report to one place below.
        damage = error.what();
    }
    m_damaged = !damage.empty();
    if (m_damaged) {
        // Released before reporting, so that the listener or logger does not run while this handle
        // keeps a writer waiting.
        m_buffer.Unlock();
        NoteLayout(m_name, m_key, damage);
        return false;
    }
    // Damage of another buffer also leads here; NoteLayout then finds no such key to erase and
    // reports nothing.
    if (Watch().anyDamaged)
        NoteLayout(m_name, m_key, {});
    return true;
}

bool CNamedIpcBuffer::HasBlocks()
{
    if (m_buffer.IsLocked())
        return UsableBlockCount(m_buffer, m_name) != 0;
    if (!Lock())
        return false;
    // Still needed after a successful Lock: an owner's Lock succeeds on an empty buffer too.
    const bool hasBlocks = UsableBlockCount(m_buffer, m_name) != 0;
    m_buffer.Unlock();
    return hasBlocks;
}

int CNamedIpcBuffer::ReadRecord(int block, int record, void* destination)
{
    try {
        if (!IsRecordInside(m_buffer, block, record))
            return 0;
        // The destination must have room for this many bytes, a size that comes from the segment
        // and not from the caller.
        const std::uint32_t size = m_buffer.GetRecordSize(Index(block));
        m_buffer.ReadRecord(Index(block), Index(record), destination, size);
        return 1;
    } catch (...) {
        LogNamedBufferFailure(m_name, "record read", block);
        return 0;
    }
}

int CNamedIpcBuffer::ReadRecord(int block, int record, void* destination, UINT size)
{
    try {
        if (!IsRecordInside(m_buffer, block, record))
            return 0;
        m_buffer.ReadRecord(Index(block), Index(record), destination, size);
        return 1;
    } catch (...) {
        LogNamedBufferFailure(m_name, "record read", block);
        return 0;
    }
}

int CNamedIpcBuffer::WriteRecord(int block, int record, const void* source)
{
    try {
        if (!IsRecordInside(m_buffer, block, record))
            return 0;
        const std::uint32_t size = m_buffer.GetRecordSize(Index(block));
        // GetRecord, unlike ReadRecord, marks the block changed, which is what moves its change
        // counter at Unlock. The source must supply a full record, however little of it is new.
        std::memcpy(m_buffer.GetRecord(Index(block), Index(record)), source, size);
        return 1;
    } catch (...) {
        LogNamedBufferFailure(m_name, "record write", block);
        return 0;
    }
}

int CNamedIpcBuffer::WriteRecordGrow(int block, int record, const void* source, UINT length)
{
    try {
        if (block < 1 || static_cast<std::uint32_t>(block) > m_buffer.GetBlockCount())
            return 0;
        const std::uint32_t index = Index(block);
        const std::uint32_t perBlock = m_buffer.GetRecordsPerBlock(index);
        // A raw block has no records to grow, one without records nothing to keep.
        if (m_buffer.GetBlockId(index) == kRawBlockId || perBlock == 0)
            return 0;
        if (record < 1 || static_cast<std::uint32_t>(record) > perBlock)
            return 0;
        if (m_buffer.GetRecordSize(index) < length) {
            // Multiplied in 64 bits because 65536 records of 65536 bytes would come to 0 in 32
            // bits and pass the test below.
            const std::uint64_t newSize = std::uint64_t{length} * perBlock;
            if (newSize > 0xFFFFFFFFu)
                return 0;
            // With 10 records of 16 bytes and a length of 24, the block becomes 240 bytes and the
            // record size 24, so there are still 10 records.
            m_buffer.ResizeBlock(index, static_cast<std::uint32_t>(newSize), false);
            m_buffer.SetRecordSize(index, length);
        }
        // The record's address is fetched only after any resize. When the records were already
        // larger than length, the bytes behind the new data keep their old content.
        std::memcpy(m_buffer.GetRecord(index, Index(record)), source, length);
        return 1;
    } catch (...) {
        LogNamedBufferFailure(m_name, "growing record write", block);
        return 0;
    }
}

int CNamedIpcBuffer::ReadTime(SYSTEMTIME* destination)
{
    try {
        *destination = TimeToSystemTime(m_buffer.GetTime());
        return 1;
    } catch (...) {
        LogNamedBufferFailure(m_name, "buffer time", 0);
        *destination = SYSTEMTIME{};
        return 0;
    }
}

CVYKTime CNamedIpcBuffer::GetTime()
{
    try {
        return m_buffer.GetTime();
    } catch (...) {
        LogNamedBufferFailure(m_name, "buffer time", 0);
        return CVYKTime();
    }
}

CVYKTime CNamedIpcBuffer::GetBlockTime(int block)
{
    try {
        return m_buffer.GetBlockTime(Index(block));
    } catch (...) {
        LogNamedBufferFailure(m_name, "time", block);
        return CVYKTime();
    }
}

int CNamedIpcBuffer::ReadBlockTime(int block, SYSTEMTIME* destination)
{
    *destination = SYSTEMTIME{};
    // The destination is zeroed beforehand, so both failure exits below leave a zeroed time
    // without setting it again.
    CVYKTime stamp;
    try {
        stamp = m_buffer.GetBlockTime(Index(block));
    } catch (...) {
        LogNamedBufferFailure(m_name, "time", block);
        return 0;
    }
    // A stamp outside the valid range (a damaged or hostile writer) reads as no time.
    if (!stamp.IsInRange())
        return 0;
    *destination = TimeToSystemTime(stamp);
    return 1;
}

int CNamedIpcBuffer::WriteBlockTime(int block, const SYSTEMTIME& time)
{
    // Nothing is caught here: a bad block throws to the caller instead of returning 0.
    m_buffer.SetBlockTime(Index(block), CVYKTime(TimeFromSystemTime(time)));
    return 1;
}

int CNamedIpcBuffer::StampBlock(int block)
{
    m_buffer.SetBlockTime(Index(block), CurrentUtcTime());
    return 1;
}

int CNamedIpcBuffer::AddBlocks(int count, const int* ids, const UINT* sizes, const UINT* recordSizes)
{
    for (int i = 0; i < count; ++i)
        m_buffer.AddBlock(ids[i], sizes[i], recordSizes[i]);
    // The total, not the number added: 3 blocks added to a buffer of 2 give 5, which is also the
    // number of the last new block.
    return static_cast<int>(m_buffer.GetBlockCount());
}

int CNamedIpcBuffer::GetLastRecord(int block)
{
    try {
        const std::uint32_t index = Index(block);
        const std::uint32_t filled = m_buffer.GetRecordCount(index);
        if (filled == 0 || !m_buffer.IsRingBlock(index))
            return static_cast<int>(filled);
        const std::uint32_t last = m_buffer.GetLastRecordIndex(index);
        // The index equals the records per block when no record is newest. With 8 per block, index
        // 2 gives record 3 and index 8 gives 0.
        return last == m_buffer.GetRecordsPerBlock(index) ? 0 : static_cast<int>(last + 1);
    } catch (...) {
        LogNamedBufferFailure(m_name, "newest record", block);
        return 0;
    }
}

int CNamedIpcBuffer::SetNewestRecord(int block, int record)
{
    try {
        if (block < 1 || static_cast<std::uint32_t>(block) > m_buffer.GetBlockCount() ||
            !m_buffer.IsRingBlock(Index(block)))
            return 0;
        const std::uint32_t perBlock = m_buffer.GetRecordsPerBlock(Index(block));
        // Record 0 is let through on purpose. With 8 records per block it is passed on as 8, while
        // record 3 becomes index 2 and the next write goes to record 4.
        if (record < 0 || static_cast<std::uint32_t>(record) > perBlock)
            return 0;
        // None newest: the next write goes to the first record, as after the last one.
        m_buffer.SetNewestRecord(Index(block), record == 0 ? perBlock : Index(record));
        return 1;
    } catch (...) {
        LogNamedBufferFailure(m_name, "setting the newest record", block);
        return 0;
    }
}

int CNamedIpcBuffer::ClearBlocks()
{
    // Only block data is zeroed here; times and record counts are not set. Fetching each block for
    // writing marks it changed, so every counter moves at Unlock.
    const std::uint32_t count = m_buffer.GetBlockCount();
    for (std::uint32_t i = 0; i < count; ++i)
        std::memset(m_buffer.GetBlockData(i), 0, m_buffer.GetBlockSize(i));
    return static_cast<int>(count);
}

UINT CNamedIpcBuffer::GetBlockDataSize(int block)
{
    if (!m_buffer.IsLocked())
        return 0;
    try {
        const std::uint32_t index = Index(block);
        const std::uint32_t size = m_buffer.GetBlockSize(index);
        if (m_buffer.GetBlockId(index) == kRawBlockId)
            return size;
        // Never more than the block holds, whatever its records filled say.
        const std::uint64_t data = std::uint64_t{m_buffer.GetRecordCount(index)} * m_buffer.GetRecordSize(index);
        // Compared in 64 bits before narrowing: 12 records of 16 bytes in a block of 100 give 100,
        // not 192.
        return static_cast<UINT>(std::min<std::uint64_t>(data, size));
    } catch (...) {
        LogNamedBufferFailure(m_name, "data size", block);
        return 0;
    }
}

int CNamedIpcBuffer::ReadBlock(int block, void* destination)
{
    const UINT size = GetBlockDataSize(block);
    // With no data the destination stays untouched and the result is still 1. The test also keeps
    // a bad block, whose size reads as 0, from throwing in ReadBlockData.
    if (size != 0)
        std::memcpy(destination, m_buffer.ReadBlockData(Index(block)), size);
    return 1;
}

int CNamedIpcBuffer::WriteBlock(int block, const void* source, UINT length)
{
    const std::uint32_t index = Index(block);
    // Longer input is cut to the block: 300 bytes into a block of 256 write 256. Shorter input
    // leaves the rest of the block as it was.
    const UINT size = std::min<UINT>(length, m_buffer.GetBlockSize(index));
    std::memcpy(m_buffer.GetBlockData(index), source, size);
    return 1;
}

int CNamedIpcBuffer::WriteBlockData(int block, const void* source, UINT length)
{
    return WriteBlock(block, source, length);
}

int CNamedIpcBuffer::WriteBlockAt(int block, UINT offset, const void* source, UINT length)
{
    const std::uint32_t index = Index(block);
    // All or nothing, unlike WriteBlock. The 64-bit sum matters: offset 0xFFFFFFF0 plus 0x20 would
    // wrap to 0x10 and seem to fit.
    if (std::uint64_t{offset} + length > m_buffer.GetBlockSize(index))
        return 0;
    std::memcpy(m_buffer.GetBlockData(index) + offset, source, length);
    return 1;
}

int CNamedIpcBuffer::ResizeBlock(int block, UINT newSize)
{
    // Asks to keep the record size, whereas WriteRecordGrow does not and sets a new one itself.
    m_buffer.ResizeBlock(Index(block), newSize, true);
    return 1;
}

bool IsIpcBufferPresent(const CString& name)
{
    // Opening creates an empty buffer when there is none, so success here proves nothing and
    // presence is judged by the block count. Both waits are bounded, so a writer that holds on to
    // the lock yields false instead of a hang.
    Vyk::MultiIPCBuffer buffer(win::AnsiToUtf8(name.GetString()), 1000);
    if (!buffer.LockShared(1000))
        return false;
    const bool present = UsableBlockCount(buffer, name) != 0;
    buffer.Unlock();
    return present;
}
