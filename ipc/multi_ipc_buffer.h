#pragma once
// A named IPC buffer of numbered blocks (from 0): fixed areas, arrays of
// records or rings of records, laid out as ipc_buffer_layout.h says.
// Every operation but the constructor expects the caller to hold the lock:
// shared for reading, exclusive for every change.
//
// Everything read from the segment is checked against the mapped size when
// it is used: a block index at or above the count throws std::out_of_range
// ("IPCBuffer: Invalid block index"), a record outside its block
// std::out_of_range ("IPCBuffer: Invalid record index"), and a count,
// descriptor or block that does not fit the segment IpcBuffer::LayoutError;
// so does any access while no data segment is mapped.
//
// Change counters move only once a write is complete: a block's counter when
// the exclusive section that changed it ends (Unlock), so a reader polling it
// never takes a write that was interrupted for a new one. A lock taken after
// a writer died inside its section says so (IsWriteInterrupted).
#include "core/vyk_time.h"
#include "ipc/ipc_buffer_layout.h"
#include "ipc/resizable_ipc_buffer.h"

#include <cstdint>
#include <set>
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
    // After an exclusive section that changed something, raises the change
    // counters of the blocks it changed, then the buffer's.
    bool Unlock() override;
    bool IsLocked() const override;
    // While locked: true when the lock was taken after a writer died inside
    // its exclusive section, so any block may hold an incomplete write. It
    // stays so for readers until a writer's exclusive section ends.
    bool IsWriteInterrupted() const { return m_lock.WasTakenOver(); }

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

    // Access for writing: under an exclusive lock it marks the block and the
    // buffer changed (their counters move at Unlock).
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
    // Copies the record into the caller's record of `size` bytes: no more
    // than either holds, the rest of the caller's record zeroed. Returns the
    // bytes copied; throws as ReadRecord.
    std::uint32_t ReadRecord(std::uint32_t index, std::uint32_t record, void* destination,
                             std::uint32_t size) const;

    // Writes the record (and the extra bytes behind it) at the ring's next
    // index, growing the records when they are too small; returns records filled.
    std::uint32_t AddRingRecord(std::uint32_t index, const void* data, std::uint32_t length,
                                const void* extra = nullptr, std::uint32_t extraLength = 0);
    // Newest record of a ring; the records per block when it holds none.
    std::uint32_t GetLastRecordIndex(std::uint32_t index) const;
    // Record below the records per block (the next write goes behind it), or
    // equal to it (the next write goes to record 0); std::out_of_range above.
    void SetNewestRecord(std::uint32_t index, std::uint32_t record);

    // Index of the first block of that id; the block count when there is none.
    std::uint32_t FindBlock(std::int32_t id) const;
    // Every descriptor and block lies inside the segment; IpcBuffer::LayoutError
    // otherwise (a damaged or hostile writer's layout).
    void CheckLayout() const;

private:
    std::uint8_t* Base() const { return reinterpret_cast<std::uint8_t*>(m_header); }
    // The mapped header; IpcBuffer::LayoutError when none fits.
    IpcBufferHeader& Header() const;
    // The block exists and its descriptor and data lie inside the segment.
    void CheckIndex(std::uint32_t index) const;
    std::uint8_t* CheckedRecord(std::uint32_t index, std::uint32_t record) const;
    IpcBlockDescriptor& DescriptorAt(std::uint8_t* base, std::uint32_t index) const;
    void PointAtMappedSegment();
    void MarkLaterBlocksChanged(std::uint32_t from);
    std::uint32_t AddBlockWithFlags(std::int32_t id, std::uint32_t size, std::uint32_t recordSize,
                                    std::int32_t flags);

    IpcBufferHeader* m_header = nullptr;
    bool m_modified = false;
    // Blocks written in the current exclusive section.
    std::set<std::uint32_t> m_changedBlocks;
};

} // namespace Vyk
