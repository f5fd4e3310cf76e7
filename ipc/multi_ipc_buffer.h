#pragma once
// A named IPC buffer of numbered blocks (from 0): fixed areas, arrays of
// records or rings of records, laid out as ipc_buffer_layout.h says.
// Every operation but the constructor expects the caller to hold the lock:
// shared for reading, exclusive for every change.
#include "core/vyk_time.h"
#include "ipc/ipc_buffer_layout.h"
#include "ipc/resizable_ipc_buffer.h"

#include <cstdint>
#include <string>

namespace Vyk {

class MultiIPCBuffer : public ResizableIPCBuffer
{
public:
    // Opens the buffer, creating an empty one (generation 1, 24 bytes) when
    // absent. When the lock is not had within the time-out, the buffer is held
    // by another process, so it exists: it is then mapped at the first lock.
    explicit MultiIPCBuffer(const std::string& name, DWORD openTimeout = INFINITE);

    bool LockExclusive(DWORD timeout) override;
    bool LockShared(DWORD timeout) override;
    // After an exclusive section that changed something, raises the change counter.
    bool Unlock() override;
    bool IsLocked() const override;

    // Appends a block (record size 0: the block size); returns its index.
    std::uint32_t AddBlock(std::int32_t id, std::uint32_t size, std::uint32_t recordSize = 0);
    std::uint32_t AddRingBlock(std::int32_t id, std::uint32_t size, std::uint32_t recordSize);
    void RemoveBlock(std::uint32_t index);
    // Keeps blocks 0 to count-1.
    void TruncateBlocks(std::uint32_t count);
    void ResizeBlock(std::uint32_t index, std::uint32_t newSize, bool keepRecordSize);

    std::uint32_t GetBlockCount() const;
    std::int32_t GetChangeCounter() const;
    CVYKTime GetTime() const;
    std::uint32_t GetDataAreaOffset() const;

    std::int32_t GetBlockId(std::uint32_t index) const;
    std::uint32_t GetBlockSize(std::uint32_t index) const;
    std::int32_t GetBlockChangeCounter(std::uint32_t index) const;
    std::uint32_t GetRecordSize(std::uint32_t index) const;
    std::uint32_t GetRecordCount(std::uint32_t index) const;
    bool IsRingBlock(std::uint32_t index) const;
    CVYKTime GetBlockTime(std::uint32_t index) const;
    std::uint32_t GetRecordsPerBlock(std::uint32_t index) const;

    // Access for writing: under an exclusive lock it moves the block's change
    // counter and marks the buffer modified.
    IpcBlockDescriptor& GetDescriptor(std::uint32_t index);
    std::uint8_t* GetBlockData(std::uint32_t index);
    std::uint8_t* GetRecord(std::uint32_t index, std::uint32_t record);
    void SetRecordSize(std::uint32_t index, std::uint32_t recordSize);
    void SetRecordCount(std::uint32_t index, std::uint32_t recordCount);
    // Also raises the buffer's time when the new time is later.
    void SetBlockTime(std::uint32_t index, const CVYKTime& time);

    // Access for reading, without side effects.
    const IpcBlockDescriptor& ReadDescriptor(std::uint32_t index) const;
    const std::uint8_t* ReadBlockData(std::uint32_t index) const;
    const std::uint8_t* ReadRecord(std::uint32_t index, std::uint32_t record) const;

    // Writes the record (and the extra bytes behind it) at the ring's next
    // index, growing the records when they are too small; returns records filled.
    std::uint32_t AddRingRecord(std::uint32_t index, const void* data, std::uint32_t length,
                                const void* extra = nullptr, std::uint32_t extraLength = 0);
    // Newest record of a ring; the records per block when it holds none.
    std::uint32_t GetLastRecordIndex(std::uint32_t index) const;
    void SetNewestRecord(std::uint32_t index, std::uint32_t record);

    // Index of the first block of that id; the block count when there is none.
    std::uint32_t FindBlock(std::int32_t id) const;

private:
    std::uint8_t* Base() const { return reinterpret_cast<std::uint8_t*>(m_header); }
    void CheckIndex(std::uint32_t index) const;
    IpcBlockDescriptor& DescriptorAt(std::uint8_t* base, std::uint32_t index) const;
    void PointAtMappedSegment();
    void MarkLaterBlocksChanged(std::uint32_t from);

    IpcBufferHeader* m_header = nullptr;
    bool m_modified = false;
};

} // namespace Vyk
