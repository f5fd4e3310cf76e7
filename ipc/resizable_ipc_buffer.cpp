#include "ipc/resizable_ipc_buffer.h"

#include "ipc/ipc_buffer_errors.h"
#include "platform/kernel/kernel_objects.h"

#include <algorithm>
#include <boost/format.hpp>
#include <cstring>

namespace Vyk {
namespace {

constexpr std::int32_t kStaleGenerationsSwept = 16;

} // namespace

BaseIPCBuffer::BaseIPCBuffer(const std::string& name) : m_lock(name)
{
}

BaseIPCBuffer::~BaseIPCBuffer()
{
    if (m_data)
        m_data->Close();
}

ResizableIPCBuffer::ResizableIPCBuffer(const std::string& name)
    : BaseIPCBuffer(name), m_management(name + "_MNGT", sizeof(IpcManagementRecord), nullptr), m_name(name)
{
}

ResizableIPCBuffer::~ResizableIPCBuffer()
{
    // Earlier generations that a process killed while holding them left behind.
    const std::int32_t current = GetStoredGeneration();
    for (std::int32_t generation = std::max(1, current - kStaleGenerationsSwept); generation < current; ++generation)
        vyk::kernel::RemoveStaleFileMapping(DataSegmentName(generation));
    m_management.Close();
}

bool ResizableIPCBuffer::LockExclusive(DWORD timeout)
{
    if (!m_lock.LockExclusive(timeout))
        return false;
    Remap();
    return true;
}

bool ResizableIPCBuffer::LockShared(DWORD timeout)
{
    if (!m_lock.LockShared(timeout))
        return false;
    Remap();
    return true;
}

bool ResizableIPCBuffer::Unlock()
{
    if (m_lock.IsLockedShared()) {
        m_lock.UnlockShared();
        return true;
    }
    if (m_lock.IsLockedExclusive()) {
        m_lock.UnlockExclusive();
        return true;
    }
    return false;
}

bool ResizableIPCBuffer::IsLocked() const
{
    return m_lock.IsLocked();
}

bool ResizableIPCBuffer::Remap()
{
    const std::int32_t generation = GetStoredGeneration();
    if (generation == m_mappedGeneration)
        return false;
    if (m_data) {
        m_data->Close();
        m_data.reset();
    }
    m_data = std::make_unique<SharedMemorySegment>(DataSegmentName(generation), GetStoredSize(), nullptr);
    m_mappedGeneration = generation;
    return true;
}

void ResizableIPCBuffer::Resize(std::uint32_t newSize)
{
    const std::uint32_t oldSize = GetStoredSize();
    if (newSize == oldSize)
        return;
    IncrementStoredGeneration();
    SetStoredSize(newSize);
    auto segment = std::make_unique<SharedMemorySegment>(DataSegmentName(GetStoredGeneration()), newSize, nullptr);
    m_mappedGeneration = GetStoredGeneration();
    if (m_data) {
        std::memcpy(segment->Data(), m_data->Data(), std::min(oldSize, newSize));
        m_data->Close();
    }
    m_data = std::move(segment);
}

std::unique_ptr<SharedMemorySegment> ResizableIPCBuffer::CreateDataSegment(std::uint32_t newSize)
{
    std::unique_ptr<SharedMemorySegment> segment;
    try {
        segment = std::make_unique<SharedMemorySegment>(DataSegmentName(GetStoredGeneration() + 1),
                                                        newSize, nullptr);
    } catch (const std::exception& error) {
        throw IpcBuffer::ResizeError(
            (boost::format("Failed to create shared memory with size %1%: %2%") % newSize % error.what()).str());
    }
    IncrementStoredGeneration();
    SetStoredSize(newSize);
    m_mappedGeneration = GetStoredGeneration();
    std::swap(segment, m_data);
    return segment;
}

std::uint32_t ResizableIPCBuffer::GetStoredSize() const
{
    return Management().size;
}

std::int32_t ResizableIPCBuffer::GetStoredGeneration() const
{
    return Management().generation;
}

void ResizableIPCBuffer::SetStoredSize(std::uint32_t size)
{
    Management().size = size;
}

void ResizableIPCBuffer::IncrementStoredGeneration()
{
    ++Management().generation;
}

IpcManagementRecord& ResizableIPCBuffer::Management() const
{
    return *static_cast<IpcManagementRecord*>(const_cast<void*>(m_management.Data()));
}

std::string ResizableIPCBuffer::DataSegmentName(std::int32_t generation) const
{
    return m_name + "_" + std::to_string(generation);
}

} // namespace Vyk
