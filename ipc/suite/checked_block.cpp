/*
 * Guards the use of a shared buffer in two steps: CHeldBufferLock takes the handle's lock for one
 * scope, and under it ReadCheckedBlock turns a block's index into a pointer and sizes compared
 * with the mapped size. ReadCheckedBlock first calls IsBlockLayoutInside, so the descriptor table
 * is known to fit before one of its entries is read. Errors thrown by the buffer end as a log line
 * and a false result. The data pointer leads into the segment, so use it only while the lock is
 * held.
 */
#include "ipc/suite/checked_block.h"

#include "core/vlog.h"
#include "ipc/ipc_buffer_layout.h"

#include <exception>

namespace {

constexpr std::uint64_t kCheckedHeaderSize = sizeof(Vyk::IpcBufferHeader);
constexpr std::uint64_t kCheckedDescriptorSize = sizeof(Vyk::IpcBlockDescriptor);

std::uint64_t CheckedMappedSize(const Vyk::MultiIPCBuffer& buffer)
{
    return buffer.GetMappedSize();
}

std::uint64_t CheckedDataAreaOffset(std::uint64_t blockCount)
{
    return kCheckedHeaderSize + kCheckedDescriptorSize * blockCount;
}

} // namespace

CHeldBufferLock::CHeldBufferLock(CNamedIpcBuffer& handle) : m_handle(handle)
{
    try {
        m_held = handle.Lock();
    } catch (const std::exception& e) {
        // A segment too small for its header fails after the lock was
        // taken: it must not stay held by a handle that lives on.
        VLog::Print(VLog::Error, "Buffer '%s' not locked: %s", handle.GetName().GetString(), e.what());
        // m_held is still false here, so the destructor will not release the lock; it has to be
        // given back now.
        if (handle.Buffer().IsLocked())
            handle.Unlock();
    }
}

CHeldBufferLock::~CHeldBufferLock()
{
    if (m_held)
        m_handle.Unlock();
}

bool IsBlockLayoutInside(const Vyk::MultiIPCBuffer& buffer)
{
    try {
        const std::uint64_t mapped = CheckedMappedSize(buffer);
        // The size test comes first, so the block count is not taken from a segment shorter than
        // its header.
        return mapped >= kCheckedHeaderSize && CheckedDataAreaOffset(buffer.GetBlockCount()) <= mapped;
    } catch (const std::exception& e) {
        VLog::Print(VLog::Error, "Buffer '%s' not readable: %s", buffer.GetName().c_str(), e.what());
        return false;
    }
}

bool ReadCheckedBlock(const Vyk::MultiIPCBuffer& buffer, std::uint32_t index, sCheckedBlock& block)
{
    block = sCheckedBlock{};
    if (!IsBlockLayoutInside(buffer) || index >= buffer.GetBlockCount())
        return false;
    try {
        // Readers hold the shared lock, so the descriptor cannot change
        // between this check and the read of its data.
        const Vyk::IpcBlockDescriptor descriptor = buffer.ReadDescriptor(index);
        // dataOffset counts from the end of the descriptor table, whose length depends on the
        // block count.
        const std::uint64_t start = CheckedDataAreaOffset(buffer.GetBlockCount()) + descriptor.dataOffset;
        if (start + descriptor.size > CheckedMappedSize(buffer) || descriptor.recordSize > descriptor.size)
            return false;
        block.data = buffer.ReadBlockData(index);
        block.size = descriptor.size;
        block.recordSize = descriptor.recordSize;
        block.recordsFilled = descriptor.recordsFilled;
        return true;
    } catch (const std::exception& e) {
        VLog::Print(VLog::Error, "Block %u of buffer '%s' not readable: %s", index, buffer.GetName().c_str(),
                    e.what());
        block = sCheckedBlock{};
        return false;
    }
}
