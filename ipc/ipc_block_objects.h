#pragma once
// One archived object in one block of a named IPC buffer: an MFC object
// (its archive bytes fill the start of the block), or a record object behind
// a 40-byte header, as the single content of a block or as one ring record.
// Blocks and records count from 1. The caller holds the buffer's lock
// (exclusive as owner for the writers); every operation returns false when
// it does not, for block 0 or a block above the count, and the writers also
// on a handle that is no owner.
#include "core/serializable.h"
#include "core/vyk_time.h"
#include "ipc/named_ipc_buffer.h"
#include "platform/mfc/cobject.h"

#include <cstdint>

// A record object that can stand in a block with its header values.
class IBlockRecord : public Vyk::ISerializable
{
public:
    virtual CVYKTime GetTime() const = 0;
    virtual std::int32_t GetTag1() const = 0;
    virtual std::int32_t GetTag2() const = 0;
    virtual std::int32_t GetTag3() const = 0;
};

// The header in front of a stored record.
struct sIpcRecordHeader
{
    std::int32_t tag1;
    std::int32_t tag2;
    std::int32_t tag3;
    std::uint32_t reserved1;
    TimeRecord time; // all zero for an invalid time
    std::uint32_t payloadLength;
    std::uint32_t reserved2;
};
static_assert(sizeof(sIpcRecordHeader) == 40);
static_assert(offsetof(sIpcRecordHeader, time) == 16);
static_assert(offsetof(sIpcRecordHeader, payloadLength) == 32);

// Grows the block to the archive when smaller; a failed growth throws
// Vyk::IpcBuffer::ResizeError.
bool StoreObjectInIpcBlock(CObject& object, CNamedIpcBuffer& handle, int block, UINT growBytes);
bool LoadObjectFromIpcBlock(CObject& object, CNamedIpcBuffer& handle, int block);

// Grows the block to 1.5 times header and payload when they do not fit; sets
// its records filled to 1.
bool StoreRecordInIpcBlock(const IBlockRecord& record, CNamedIpcBuffer& handle, int block);
// False for a block below 40 bytes, a payload length of 0 or one that runs
// past the block.
bool LoadRecordFromIpcBlock(IBlockRecord& record, CNamedIpcBuffer& handle, int block);

// Ring blocks only. A failed growth of the ring throws Vyk::IpcBuffer::AddError.
bool StoreRecordInIpcRing(const IBlockRecord& record, CNamedIpcBuffer& handle, int block);
// False also for a record number outside the block.
bool LoadRecordFromIpcRing(IBlockRecord& record, CNamedIpcBuffer& handle, int block, int recordNumber);
