#pragma once
// A named buffer in shared memory that can grow while others have it open:
// every change of size makes a new data segment NAME_<generation>, and the
// management segment NAME_MNGT tells everyone which one is current. Others
// switch to it the next time they take the buffer's lock.
//
// The current data segment outlives its last holder while the management
// segment names it: a writer that grew the buffer and then closed it or
// died before anyone else switched to the new segment leaves it, content
// and all, for the others. A handle that closes removes only generations
// that nobody maps and that are no longer current. Opening and closing a
// buffer removes every object of the namespace that no process holds any
// more (see vyk::kernel::RemoveStaleObjects), but for such a current data
// segment of a buffer still open elsewhere.
#include "ipc/ilockable.h"
#include "ipc/ipc_buffer_layout.h"
#include "ipc/named_read_write_lock.h"
#include "ipc/shared_memory_segment.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk {

class BaseIPCBuffer
{
public:
    virtual ~BaseIPCBuffer();
    BaseIPCBuffer(const BaseIPCBuffer&) = delete;
    BaseIPCBuffer& operator=(const BaseIPCBuffer&) = delete;

protected:
    explicit BaseIPCBuffer(const std::string& name);

    std::unique_ptr<SharedMemorySegment> m_data; // null until mapped
    NamedReadWriteLock m_lock;
};

class ResizableIPCBuffer : public BaseIPCBuffer, public virtual ILockable
{
public:
    explicit ResizableIPCBuffer(const std::string& name);
    ~ResizableIPCBuffer() override;

    // Take the lock and map the current data segment.
    bool LockExclusive(DWORD timeout) override;
    bool LockShared(DWORD timeout) override;
    bool Unlock() override;
    bool IsLocked() const override;

    // Maps the current data segment when it is not the mapped one; true when
    // it re-mapped. Throws std::runtime_error when it cannot be mapped.
    bool Remap();
    // Moves the buffer to a new data segment of that size, keeping what fits.
    void Resize(std::uint32_t newSize);

    std::uint32_t GetStoredSize() const;
    std::int32_t GetStoredGeneration() const;
    // True while a process has the buffer of that name open. One nobody has
    // open opens empty; this finds that out without opening it (which makes
    // and removes its objects and sweeps the namespace). Never fails.
    static bool IsHeld(const std::string& name);
    const std::string& GetName() const { return m_name; }
    // Bytes of the mapped data segment; 0 while none is mapped.
    std::uint64_t GetMappedSize() const { return m_data ? m_data->Size() : 0; }

protected:
    // Opens the next generation's data segment and makes it the mapped one;
    // returns the old one for the caller to copy from. Others keep the old
    // one until the caller, its new segment complete, publishes it: a writer
    // killed before that leaves them a whole generation, never half a copy.
    // IpcBuffer::ResizeError when it cannot be made (nothing changed then).
    std::unique_ptr<SharedMemorySegment> CreateDataSegment(std::uint32_t newSize);
    // Makes the mapped segment (of that size) the current one for everyone.
    void PublishDataSegment(std::uint32_t size);
    void SetStoredSize(std::uint32_t size);
    void IncrementStoredGeneration();

private:
    IpcManagementRecord& Management() const;
    std::string DataSegmentName(std::int32_t generation) const;

    SharedMemorySegment m_management;
    std::string m_name;
    std::int32_t m_mappedGeneration = 0;
};

} // namespace Vyk
