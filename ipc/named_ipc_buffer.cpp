#include "ipc/named_ipc_buffer.h"

#include "core/time_conversions.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint32_t Index(int number)
{
    return static_cast<std::uint32_t>(number - 1);
}

// Record r (from 1) lies inside the block.
bool IsRecordInside(const Vyk::MultiIPCBuffer& buffer, int block, int record)
{
    return record >= 1 && static_cast<std::uint32_t>(record) <= buffer.GetRecordsPerBlock(Index(block));
}

} // namespace

CNamedIpcBuffer::CNamedIpcBuffer(const CString& name, int owner)
    : m_owner(owner == 1), m_name(name), m_buffer(win::AnsiToUtf8(name.GetString()))
{
}

bool CNamedIpcBuffer::Lock()
{
    if (m_owner)
        return m_buffer.LockExclusive(INFINITE);
    if (!m_buffer.LockShared(INFINITE))
        return false;
    if (m_buffer.GetBlockCount() != 0)
        return true;
    m_buffer.Unlock();
    return false;
}

bool CNamedIpcBuffer::HasBlocks()
{
    if (m_buffer.IsLocked())
        return m_buffer.GetBlockCount() != 0;
    const bool locked = m_owner ? m_buffer.LockExclusive(INFINITE) : m_buffer.LockShared(INFINITE);
    if (!locked)
        return false;
    const bool hasBlocks = m_buffer.GetBlockCount() != 0;
    m_buffer.Unlock();
    return hasBlocks;
}

int CNamedIpcBuffer::ReadRecord(int block, int record, void* destination)
{
    try {
        if (!IsRecordInside(m_buffer, block, record))
            return 0;
        std::memcpy(destination, m_buffer.ReadRecord(Index(block), Index(record)),
                    m_buffer.GetRecordSize(Index(block)));
        return 1;
    } catch (...) {
        return 0;
    }
}

int CNamedIpcBuffer::WriteRecord(int block, int record, const void* source)
{
    try {
        if (!IsRecordInside(m_buffer, block, record))
            return 0;
        const std::uint32_t size = m_buffer.GetRecordSize(Index(block));
        std::memcpy(m_buffer.GetRecord(Index(block), Index(record)), source, size);
        return 1;
    } catch (...) {
        return 0;
    }
}

int CNamedIpcBuffer::WriteRecordGrow(int block, int record, const void* source, UINT length)
{
    const std::uint32_t index = Index(block);
    if (m_buffer.GetRecordSize(index) < length) {
        m_buffer.ResizeBlock(index, length * m_buffer.GetRecordsPerBlock(index), false);
        m_buffer.SetRecordSize(index, length);
    }
    if (!IsRecordInside(m_buffer, block, record))
        return 0;
    std::memcpy(m_buffer.GetRecord(index, Index(record)), source, length);
    return 1;
}

int CNamedIpcBuffer::ReadTime(SYSTEMTIME* destination)
{
    *destination = TimeToSystemTime(m_buffer.GetTime());
    return 1;
}

CVYKTime CNamedIpcBuffer::GetTime()
{
    return m_buffer.GetTime();
}

CVYKTime CNamedIpcBuffer::GetBlockTime(int block)
{
    return m_buffer.GetBlockTime(Index(block));
}

int CNamedIpcBuffer::ReadBlockTime(int block, SYSTEMTIME* destination)
{
    *destination = TimeToSystemTime(m_buffer.GetBlockTime(Index(block)));
    return 1;
}

int CNamedIpcBuffer::WriteBlockTime(int block, const SYSTEMTIME& time)
{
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
    return static_cast<int>(m_buffer.GetBlockCount());
}

int CNamedIpcBuffer::GetLastRecord(int block)
{
    const std::uint32_t index = Index(block);
    const std::uint32_t filled = m_buffer.GetRecordCount(index);
    if (filled == 0 || !m_buffer.IsRingBlock(index))
        return static_cast<int>(filled);
    const std::uint32_t last = m_buffer.GetLastRecordIndex(index);
    return last == m_buffer.GetRecordsPerBlock(index) ? 0 : static_cast<int>(last + 1);
}

int CNamedIpcBuffer::SetNewestRecord(int block, int record)
{
    if (!m_buffer.IsRingBlock(Index(block)))
        return 0;
    m_buffer.SetNewestRecord(Index(block), Index(record));
    return 1;
}

int CNamedIpcBuffer::ClearBlocks()
{
    const std::uint32_t count = m_buffer.GetBlockCount();
    for (std::uint32_t i = 0; i < count; ++i)
        std::memset(m_buffer.GetBlockData(i), 0, m_buffer.GetBlockSize(i));
    return static_cast<int>(count);
}

UINT CNamedIpcBuffer::GetBlockDataSize(int block)
{
    if (!m_buffer.IsLocked())
        return 0;
    const std::uint32_t index = Index(block);
    const std::uint32_t size = m_buffer.GetBlockSize(index);
    if (m_buffer.GetBlockId(index) == kRawBlockId)
        return size;
    // Never more than the block holds, whatever its records filled say.
    const std::uint64_t data = std::uint64_t{m_buffer.GetRecordCount(index)} * m_buffer.GetRecordSize(index);
    return static_cast<UINT>(std::min<std::uint64_t>(data, size));
}

int CNamedIpcBuffer::ReadBlock(int block, void* destination)
{
    const UINT size = GetBlockDataSize(block);
    if (size != 0)
        std::memcpy(destination, m_buffer.ReadBlockData(Index(block)), size);
    return 1;
}

int CNamedIpcBuffer::WriteBlock(int block, const void* source, UINT length)
{
    const std::uint32_t index = Index(block);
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
    if (std::uint64_t{offset} + length > m_buffer.GetBlockSize(index))
        return 0;
    std::memcpy(m_buffer.GetBlockData(index) + offset, source, length);
    return 1;
}

int CNamedIpcBuffer::ResizeBlock(int block, UINT newSize)
{
    m_buffer.ResizeBlock(Index(block), newSize, true);
    return 1;
}

bool IsIpcBufferPresent(const CString& name)
{
    Vyk::MultiIPCBuffer buffer(win::AnsiToUtf8(name.GetString()), 1000);
    if (!buffer.LockShared(1000))
        return false;
    const bool present = buffer.GetBlockCount() != 0;
    buffer.Unlock();
    return present;
}
