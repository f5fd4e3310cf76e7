#include "ipc/resizable_ipc_buffer.h"

#include "ipc/ipc_buffer_errors.h"
#include "platform/kernel/kernel_objects.h"

#include <algorithm>
#include <boost/format.hpp>
#include <cstdlib>
#include <cstring>

namespace Vyk {

namespace resizable_buffer_detail {

// The current data segment of a buffer that another process still has open
// ("<buffer>_<generation>" while "<buffer>_MNGT" is held and names that
// generation): whoever held it last closed it or died, but its content is
// the buffer's. The management segment is only read, never held: a sweeper
// holding it could outlive the buffer's last handle and leave this behind.
bool IsCurrentDataSegment(vyk::kernel::ObjectKind kind, const std::string& name)
{
    namespace kernel = vyk::kernel;
    if (kind != kernel::ObjectKind::Mapping)
        return false;
    const auto cut = name.rfind('_');
    if (cut == std::string::npos || cut + 1 == name.size() ||
        name.find_first_not_of("0123456789", cut + 1) != std::string::npos || name.size() - cut > 10)
        return false;
    IpcManagementRecord record{};
    return kernel::ReadHeldFileMapping(name.substr(0, cut) + "_MNGT", &record, sizeof record) &&
           std::to_string(record.generation) == name.substr(cut + 1);
}

void SweepStaleObjects()
{
    vyk::kernel::RemoveStaleObjects(&IsCurrentDataSegment);
}

} // namespace resizable_buffer_detail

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
    // What processes killed in this namespace left behind.
    resizable_buffer_detail::SweepStaleObjects();
}

ResizableIPCBuffer::~ResizableIPCBuffer()
{
    // The data segment before the management segment, which tells whether it
    // is still the current one: the current one stays for the others even
    // when no other process has mapped it yet (a writer that grew the buffer
    // and closes at once); an older one goes with its last holder. The sweep
    // then takes a current one that nobody needs any more.
    if (m_data) {
        const std::int32_t generation = m_mappedGeneration;
        m_data->SetRetention([this, generation] { return GetStoredGeneration() == generation; });
        m_data->Close();
        m_data.reset();
    }
    m_management.Close();
    resizable_buffer_detail::SweepStaleObjects();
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
    // Made by a writer that may have died since: its content is the buffer's.
    m_data = std::make_unique<SharedMemorySegment>(DataSegmentName(generation), GetStoredSize(), nullptr,
                                                   SharedMemorySegment::Stale::Keep);
    m_mappedGeneration = generation;
    return true;
}

void ResizableIPCBuffer::Resize(std::uint32_t newSize)
{
    const std::uint32_t oldSize = GetStoredSize();
    if (newSize == oldSize)
        return;
    auto segment =
        std::make_unique<SharedMemorySegment>(DataSegmentName(GetStoredGeneration() + 1), newSize, nullptr);
    if (m_data) {
        const auto kept = std::min<std::uint64_t>({oldSize, newSize, m_data->Size(), segment->Size()});
        if (kept != 0)
            std::memcpy(segment->Data(), m_data->Data(), static_cast<std::size_t>(kept));
    }
    std::swap(segment, m_data);
    PublishDataSegment(newSize);
    if (segment)
        segment->Close();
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
    // Held by another process with a size of its own: not ours to fill.
    if (segment->Size() < newSize)
        throw IpcBuffer::ResizeError(
            (boost::format("Failed to create shared memory with size %1%: a segment of %2% bytes is in the way") %
             newSize % segment->Size()).str());
    std::swap(segment, m_data);
    return segment;
}

void ResizableIPCBuffer::PublishDataSegment(std::uint32_t size)
{
    // The size first: others act on a change of generation only.
    SetStoredSize(size);
    IncrementStoredGeneration();
    m_mappedGeneration = GetStoredGeneration();
}

std::uint32_t ResizableIPCBuffer::GetStoredSize() const
{
    return Management().size;
}

bool ResizableIPCBuffer::IsHeld(const std::string& name)
{
    // Every open handle holds the management segment.
    IpcManagementRecord record{};
    return vyk::kernel::ReadHeldFileMapping(name + "_MNGT", &record, sizeof record) != FALSE;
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
