#pragma once
// A block of a buffer that another process wrote, checked before use: the
// header's block count, the block's descriptor and its bytes must all lie
// inside the mapped data segment, whatever the segment itself claims. The
// suite's readers take every offset and size through here, so a damaged,
// older or hostile writer gives them an error instead of a wild read or an
// allocation of whatever size it names.
#include "ipc/multi_ipc_buffer.h"
#include "ipc/named_ipc_buffer.h"

#include <cstdint>

// The handle's lock for as long as this lives: exclusive for the owner,
// shared for a reader (refused while the buffer has no block). A lock that
// throws counts as not had, after a log line.
class CHeldBufferLock
{
public:
    explicit CHeldBufferLock(CNamedIpcBuffer& handle);
    ~CHeldBufferLock();
    CHeldBufferLock(const CHeldBufferLock&) = delete;
    CHeldBufferLock& operator=(const CHeldBufferLock&) = delete;

    explicit operator bool() const { return m_held; }

private:
    CNamedIpcBuffer& m_handle;
    bool m_held = false;
};

struct sCheckedBlock
{
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;       // bytes of the block, all inside the segment
    std::uint32_t recordSize = 0; // at most size
    std::uint32_t recordsFilled = 0;
};

// True when the header and the descriptors the header counts fit the data
// segment. The caller holds the lock. Never throws.
bool IsBlockLayoutInside(const Vyk::MultiIPCBuffer& buffer);

// The block (from 0) when its descriptor and its bytes lie inside the data
// segment and its record size is at most its size; false, with `block`
// cleared, otherwise and for an index beyond the count. The caller holds the
// lock. Never throws.
bool ReadCheckedBlock(const Vyk::MultiIPCBuffer& buffer, std::uint32_t index, sCheckedBlock& block);
