#pragma once
// The handle through which the application opens a multi-block buffer by
// name, as its owner (the one writer, exclusive locks) or as a reader
// (shared locks). Blocks and records count from 1 here.
#include "core/vyk_time.h"
#include "ipc/multi_ipc_buffer.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <functional>
#include <string>

class CNamedIpcBuffer
{
public:
    // Owner only when `owner` is exactly 1. Creates the buffer when absent.
    CNamedIpcBuffer(const CString& name, int owner);
    CNamedIpcBuffer(const CNamedIpcBuffer&) = delete;
    CNamedIpcBuffer& operator=(const CNamedIpcBuffer&) = delete;
    ~CNamedIpcBuffer() = default;
    // True while a process has the buffer of that name open (see
    // Vyk::ResizableIPCBuffer::IsHeld). Never fails.
    static bool IsHeld(const CString& name);

    // Owner: exclusive lock. Reader: shared lock, refused (false, unlocked)
    // while the buffer has no block or its layout does not fit its data
    // segment (a damaged writer's: IsDamaged, reported once through the
    // layout listener below). Every read of a buffer another process writes
    // takes this lock, so none reaches a block of a damaged layout. No
    // time-out.
    bool Lock();
    bool Unlock() { return m_buffer.Unlock(); }
    // Through Lock when the handle holds no lock.
    bool HasBlocks();
    // Reader: the last Lock found the layout damaged.
    bool IsDamaged() const { return m_damaged; }
    // While locked: the lock was taken after a writer died in the middle of
    // a change, so any block may hold an incomplete write (see
    // MultiIPCBuffer::IsWriteInterrupted).
    bool IsWriteInterrupted() const { return m_buffer.IsWriteInterrupted(); }

    // 1, or 0 when anything failed (bad block, record outside the block, a
    // damaged layout; logged). ReadRecord without a size copies the block's
    // whole record size; with one, no more than `size` bytes (a smaller
    // stored record leaves the rest of the destination zero).
    int ReadRecord(int block, int record, void* destination);
    int ReadRecord(int block, int record, void* destination, UINT size);
    int WriteRecord(int block, int record, const void* source);
    // Grows the block's records to `length` when they are smaller first,
    // keeping their number. 0 without a change for a bad block or record, a
    // raw block or one without records, a size beyond 32 bits, or a failed
    // growth (logged).
    int WriteRecordGrow(int block, int record, const void* source, UINT length);

    // Times read as no time (0, a zeroed or invalid time) for a bad block or
    // a damaged layout (logged).
    int ReadTime(SYSTEMTIME* destination);
    CVYKTime GetTime();
    CVYKTime GetBlockTime(int block);
    int ReadBlockTime(int block, SYSTEMTIME* destination);
    int WriteBlockTime(int block, const SYSTEMTIME& time);
    // Sets the block's time to now (UTC).
    int StampBlock(int block);

    int AddBlocks(int count, const int* ids, const UINT* sizes, const UINT* recordSizes);
    // Records filled; for a ring the number of its newest record (0 for none,
    // a bad block or a damaged layout).
    int GetLastRecord(int block);
    // Record 0 (none) puts the next write at record 1. 0 for a block that is
    // no ring or a record outside it.
    int SetNewestRecord(int block, int record);
    // Zeroes every block; returns the block count.
    int ClearBlocks();

    // Bytes of data: the whole block for raw blocks (id 85), else records
    // filled times record size; 0 while the handle holds no lock, and for a
    // bad block or a damaged layout (logged).
    UINT GetBlockDataSize(int block);
    int ReadBlock(int block, void* destination);
    int WriteBlock(int block, const void* source, UINT length);
    int WriteBlockData(int block, const void* source, UINT length);
    int WriteBlockAt(int block, UINT offset, const void* source, UINT length);
    int ResizeBlock(int block, UINT newSize);

    Vyk::MultiIPCBuffer& Buffer() { return m_buffer; }
    bool IsOwner() const { return m_owner; }
    const CString& GetName() const { return m_name; }

private:
    bool m_owner;
    bool m_damaged = false;
    CString m_name;
    Vyk::MultiIPCBuffer m_buffer;
    std::string m_key; // the buffer's name in its namespace
};

// Told when a reader's lock first finds a buffer's layout damaged (damage:
// what does not fit) and when one next finds it whole again (damage empty):
// once per buffer and change in the process, whichever handle finds it.
// Without a listener, the logger's lines. Called under a lock of its own:
// the listener must not lock a buffer.
using BufferLayoutListener = std::function<void(const CString& name, const std::string& damage)>;
void SetBufferLayoutListener(BufferLayoutListener listener);

// Block id of a raw block (its whole size is data).
inline constexpr int kRawBlockId = 85;

// True when the buffer exists with at least one block and its shared lock
// could be had within a second.
bool IsIpcBufferPresent(const CString& name);
