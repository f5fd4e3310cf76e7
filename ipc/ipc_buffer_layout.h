#pragma once
// Byte layout of a multi-block IPC buffer, shared with the other programs of
// the suite: little-endian, fixed widths, no pointers.
#include "core/vyk_time.h"

#include <cstddef>
#include <cstdint>

namespace Vyk {

// The management segment, NAME_MNGT.
struct IpcManagementRecord
{
    std::uint32_t size;       // of the current data segment; 0 while there is none
    std::int32_t generation;  // of the current data segment; 0 while there is none
};

// Start of the data segment NAME_<generation>.
struct IpcBufferHeader
{
    std::uint32_t blockCount;
    std::int32_t changeCounter;
    TimeRecord time; // seconds -1.0: no time
};

// Descriptor i starts at sizeof(IpcBufferHeader) + i * sizeof(IpcBlockDescriptor).
struct IpcBlockDescriptor
{
    std::int32_t id;
    std::uint32_t size;
    std::int32_t changeCounter;
    std::uint32_t padding1;
    TimeRecord time;
    std::uint32_t recordsFilled;
    std::uint32_t nextWrite;  // ring blocks: index of the record the next write goes to
    std::uint32_t recordSize;
    std::int32_t flags;       // bit 0: ring block
    std::uint32_t dataOffset; // from the start of the data area
    std::uint32_t padding2;
};

inline constexpr std::int32_t kIpcRingBlockFlag = 1;

static_assert(sizeof(IpcManagementRecord) == 8);
static_assert(offsetof(IpcManagementRecord, generation) == 4);

static_assert(sizeof(IpcBufferHeader) == 24);
static_assert(offsetof(IpcBufferHeader, changeCounter) == 4);
static_assert(offsetof(IpcBufferHeader, time) == 8);
static_assert(offsetof(IpcBufferHeader, time) + offsetof(TimeRecord, seconds) == 16);

static_assert(sizeof(IpcBlockDescriptor) == 56);
static_assert(offsetof(IpcBlockDescriptor, size) == 4);
static_assert(offsetof(IpcBlockDescriptor, changeCounter) == 8);
static_assert(offsetof(IpcBlockDescriptor, time) == 16);
static_assert(offsetof(IpcBlockDescriptor, time) + offsetof(TimeRecord, seconds) == 24);
static_assert(offsetof(IpcBlockDescriptor, recordsFilled) == 32);
static_assert(offsetof(IpcBlockDescriptor, nextWrite) == 36);
static_assert(offsetof(IpcBlockDescriptor, recordSize) == 40);
static_assert(offsetof(IpcBlockDescriptor, flags) == 44);
static_assert(offsetof(IpcBlockDescriptor, dataOffset) == 48);

} // namespace Vyk
