/*
 * Keeps blocks of data in one shared segment: a header, a table of descriptors, then the block
 * data back to back. Adding, removing, truncating or resizing blocks builds a new segment, copies
 * the parts over, corrects the offsets, publishes it and closes the old one, so pointers obtained
 * earlier are dead afterwards. Callers lock first, which points m_header at the current segment.
 * Under an exclusive lock the writable accessors note the blocks they touch, and Unlock raises the
 * change counters; the Read functions note nothing.
 */
#include "ipc/multi_ipc_buffer.h"

#include "ipc/ipc_buffer_errors.h"

#include <algorithm>
#include <boost/format.hpp>
#include <cstring>
#include <stdexcept>

namespace Vyk {
namespace {

constexpr std::uint32_t kHeaderSize = sizeof(IpcBufferHeader);
constexpr std::uint32_t kDescriptorSize = sizeof(IpcBlockDescriptor);

// 24 bytes of header and 56 for each descriptor: with two blocks the data starts at 136. The
// 32-bit product can wrap, so the count must already be checked.
constexpr std::uint32_t DataArea(std::uint32_t blockCount)
{
    return kHeaderSize + kDescriptorSize * blockCount;
}

// Without wrapping, for counts read from a segment.
constexpr std::uint64_t DataArea64(std::uint64_t blockCount)
{
    // A count of 83886080 gives 4697620504 here; in 32 bits it would wrap to 402653208 and could
    // pass for a valid offset.
    return kHeaderSize + kDescriptorSize * blockCount;
}

[[noreturn]] void ThrowLayoutError(const char* what)
{
    throw IpcBuffer::LayoutError(std::string("IPCBuffer: ") + what);
}

// A size for a new data segment; IpcBuffer::ResizeError beyond 32 bits.
std::uint32_t SegmentSize(std::uint64_t size)
{
    if (size > 0xFFFFFFFFu)
        throw IpcBuffer::ResizeError((boost::format("Failed to create shared memory with size %1%: too large") % size).str());
    return static_cast<std::uint32_t>(size);
}

TimeRecord NoTime()
{
    TimeRecord record;
    record.seconds = -1.0;
    return record;
}

} // namespace

MultiIPCBuffer::MultiIPCBuffer(const std::string& name, DWORD openTimeout) : ResizableIPCBuffer(name)
{
    // Calls the base class directly, since there may be no header to point at yet. Without the
    // lock in time, nothing is set up.
    if (!ResizableIPCBuffer::LockExclusive(openTimeout))
        return;
    try {
        // A stored size of 0 means that no data segment exists. Test and creation share one
        // exclusive lock, so two processes opening the buffer cannot both write the empty header.
        if (GetStoredSize() != 0) {
            PointAtMappedSegment();
        } else {
            Resize(kHeaderSize);
            PointAtMappedSegment();
            *m_header = IpcBufferHeader{0, 0, NoTime()};
        }
    } catch (...) {
        ResizableIPCBuffer::Unlock();
        throw;
    }
    ResizableIPCBuffer::Unlock();
    m_modified = false;
}

bool MultiIPCBuffer::LockExclusive(DWORD timeout)
{
    if (!ResizableIPCBuffer::LockExclusive(timeout))
        return false;
    // Another process may have replaced the segment since the last lock, so a header pointer kept
    // from then must not be used.
    PointAtMappedSegment();
    return true;
}

bool MultiIPCBuffer::LockShared(DWORD timeout)
{
    if (!ResizableIPCBuffer::LockShared(timeout))
        return false;
    PointAtMappedSegment();
    return true;
}

// Raises the counters before an exclusive lock is released, so the next reader sees new content
// and new counters together. A shared section raises none. Returns false when no lock was held.
bool MultiIPCBuffer::Unlock()
{
    bool unlocked = false;
    if (m_lock.IsLockedShared()) {
        m_lock.UnlockShared();
        unlocked = true;
    } else if (m_lock.IsLockedExclusive()) {
        // Every write of the section is complete now.
        if (m_modified && m_header && GetMappedSize() >= kHeaderSize) {
            // The block count comes from shared memory, so the mapped size sets a second bound:
            // 136 bytes hold (136 - 24) / 56 = 2 descriptors.
            const std::uint64_t fits = (GetMappedSize() - kHeaderSize) / kDescriptorSize;
            for (const std::uint32_t index : m_changedBlocks) {
                if (index < m_header->blockCount && index < fits)
                    ++DescriptorAt(Base(), index).changeCounter;
            }
            ++m_header->changeCounter;
        }
        m_lock.UnlockExclusive();
        unlocked = true;
    }
    m_modified = false;
    m_changedBlocks.clear();
    return unlocked;
}

bool MultiIPCBuffer::IsLocked() const
{
    return m_lock.IsLocked();
}

void MultiIPCBuffer::PointAtMappedSegment()
{
    // Null when the mapping cannot hold the 24-byte header; Header() turns that into a
    // LayoutError.
    m_header = m_data && m_data->Size() >= kHeaderSize ? static_cast<IpcBufferHeader*>(m_data->Data()) : nullptr;
}

IpcBufferHeader& MultiIPCBuffer::Header() const
{
    if (!m_header)
        ThrowLayoutError("No data segment mapped");
    return *m_header;
}

std::uint32_t MultiIPCBuffer::AddBlock(std::int32_t id, std::uint32_t size, std::uint32_t recordSize)
{
    return AddBlockWithFlags(id, size, recordSize, 0);
}

// Example with one block of 100 bytes: the segment has 180, and adding 50 makes 286. The old data
// moves from 80 to 136 to make room for the descriptor, and the new block gets offset 100, the end
// of the old data. Existing offsets count from the data area and stay right. Returns the new
// block's index.
std::uint32_t MultiIPCBuffer::AddBlockWithFlags(std::int32_t id, std::uint32_t size, std::uint32_t recordSize,
                                                std::int32_t flags)
{
    CheckLayout();
    const std::uint32_t count = m_header->blockCount;
    const auto total = static_cast<std::uint32_t>(GetMappedSize());
    const std::uint32_t newTotal = SegmentSize(std::uint64_t{total} + size + kDescriptorSize);
    const auto old = CreateDataSegment(newTotal);
    const auto* from = static_cast<const std::uint8_t*>(old->Data());
    auto* to = static_cast<std::uint8_t*>(m_data->Data());

    std::memcpy(to, from, DataArea(count));
    IpcBlockDescriptor& descriptor = DescriptorAt(to, count);
    descriptor = IpcBlockDescriptor{};
    descriptor.id = id;
    descriptor.size = size;
    descriptor.time = NoTime();
    descriptor.recordSize = recordSize == 0 ? size : recordSize;
    descriptor.flags = flags;
    descriptor.dataOffset = total - DataArea(count);
    std::memcpy(to + DataArea(count + 1), from + DataArea(count), total - DataArea(count));

    PointAtMappedSegment();
    ++m_header->blockCount;
    ++m_header->changeCounter;
    // Published when table, data and count agree. The old segment had to stay open until here as
    // the source of the copies.
    PublishDataSegment(newTotal);
    old->Close();
    m_modified = true;
    return count;
}

std::uint32_t MultiIPCBuffer::AddRingBlock(std::int32_t id, std::uint32_t size, std::uint32_t recordSize)
{
    try {
        return AddBlockWithFlags(id, size, recordSize, kIpcRingBlockFlag);
    } catch (const IpcBuffer::ResizeError& error) {
        throw IpcBuffer::AddError(
            (boost::format("Failed to add ring block because resizing of the block failed: %1%") % error.what()).str());
    }
}

// Example with blocks of 100 and 50 bytes in a segment of 286: removing index 0 leaves 286 - 100 -
// 56 = 130. The second descriptor moves from 80 to 24, its data from 236 to 80, and its offset
// drops from 100 to 0.
void MultiIPCBuffer::RemoveBlock(std::uint32_t index)
{
    CheckLayout();
    CheckIndex(index);
    const std::uint32_t count = m_header->blockCount;
    const auto total = static_cast<std::uint32_t>(GetMappedSize());
    const std::uint32_t size = DescriptorAt(Base(), index).size;
    const std::uint32_t offset = DescriptorAt(Base(), index).dataOffset;
    const std::uint32_t newTotal = total - size - kDescriptorSize;
    const auto old = CreateDataSegment(newTotal);
    const auto* from = static_cast<const std::uint8_t*>(old->Data());
    auto* to = static_cast<std::uint8_t*>(m_data->Data());

    std::memcpy(to, from, DataArea(index));
    // The later descriptors and the data before the block move down by one descriptor.
    std::memcpy(to + DataArea(index), from + DataArea(index + 1),
                kDescriptorSize * (count - index - 1) + offset);
    const std::uint32_t after = DataArea(count) + offset + size;
    std::memcpy(to + DataArea(count - 1) + offset, from + after, total - after);

    PointAtMappedSegment();
    m_header->blockCount = count - 1;
    for (std::uint32_t i = index; i < count - 1; ++i)
        DescriptorAt(to, i).dataOffset -= size;
    // Blocks behind the removed one moved down by one.
    std::set<std::uint32_t> changed;
    for (const std::uint32_t i : m_changedBlocks) {
        if (i != index)
            changed.insert(i > index ? i - 1 : i);
    }
    m_changedBlocks = std::move(changed);
    MarkLaterBlocksChanged(index);
    PublishDataSegment(newTotal);
    old->Close();
}

void MultiIPCBuffer::TruncateBlocks(std::uint32_t count)
{
    CheckLayout();
    const std::uint32_t oldCount = m_header->blockCount;
    if (count >= oldCount)
        return;
    // CheckLayout tests blocks one by one, so overlapping ones could still add up to more than the
    // data area; the sum is tested before it becomes a copy length.
    std::uint64_t dataSize = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        dataSize += DescriptorAt(Base(), i).size;
    // Blocks lie back to back: the kept ones cannot hold more than the data area.
    if (dataSize > GetMappedSize() - DataArea64(oldCount))
        ThrowLayoutError("Blocks overlap");
    // The kept offsets stay valid. Keeping the first of two blocks with 100 and 50 bytes gives 80
    // + 100 = 180.
    const std::uint32_t newTotal = SegmentSize(DataArea(count) + dataSize);
    const auto old = CreateDataSegment(newTotal);
    const auto* from = static_cast<const std::uint8_t*>(old->Data());
    auto* to = static_cast<std::uint8_t*>(m_data->Data());
    std::memcpy(to, from, DataArea(count));
    std::memcpy(to + DataArea(count), from + DataArea(oldCount), static_cast<std::size_t>(dataSize));
    PointAtMappedSegment();
    m_header->blockCount = count;
    // Notes on dropped blocks go too, or Unlock could count up a block added later under the same
    // index.
    m_changedBlocks.erase(m_changedBlocks.lower_bound(count), m_changedBlocks.end());
    PublishDataSegment(newTotal);
    old->Close();
}

void MultiIPCBuffer::ResizeBlock(std::uint32_t index, std::uint32_t newSize, bool keepRecordSize)
{
    CheckLayout();
    CheckIndex(index);
    const IpcBlockDescriptor before = DescriptorAt(Base(), index);
    if (newSize == before.size)
        return;
    const std::uint32_t oldPerBlock = before.recordSize ? before.size / before.recordSize : 0;
    const std::uint32_t count = m_header->blockCount;
    const auto total = static_cast<std::uint32_t>(GetMappedSize());
    const std::uint32_t newTotal = SegmentSize(std::uint64_t{total} + newSize - before.size);
    const auto old = CreateDataSegment(newTotal);
    const auto* from = static_cast<const std::uint8_t*>(old->Data());
    auto* to = static_cast<std::uint8_t*>(m_data->Data());

    const std::uint32_t area = DataArea(count);
    const std::uint32_t oldEnd = area + before.dataOffset + before.size;
    std::memcpy(to, from, area + before.dataOffset);
    std::memcpy(to + area + before.dataOffset + newSize, from + oldEnd, total - oldEnd);

    IpcBlockDescriptor& descriptor = DescriptorAt(to, index);
    // A ring keeps its number of records and stretches them: 100 bytes in records of 10, grown to
    // 200, give 10 records of 20. A plain block with keepRecordSize gets 20 records of 10 instead,
    // cut down if the block is smaller than one record.
    std::uint32_t recordSize = before.recordSize;
    if ((before.flags & kIpcRingBlockFlag) || !keepRecordSize)
        recordSize = oldPerBlock ? newSize / oldPerBlock : newSize;
    else if (newSize < recordSize)
        recordSize = newSize;
    descriptor.recordSize = recordSize;
    descriptor.size = newSize;

    std::uint8_t* data = to + area + before.dataOffset;
    std::memset(data, 0, newSize);
    // Slots are copied one at a time because their spacing may have changed: a longer slot ends in
    // zeros, a shorter one is cut. With a record count of 0 the block stays zeroed.
    if (before.recordSize != 0 && before.recordsFilled != 0) {
        const std::uint32_t newPerBlock = recordSize ? newSize / recordSize : 0;
        const std::uint32_t copySize = std::min(recordSize, before.recordSize);
        const std::uint8_t* oldData = from + area + before.dataOffset;
        for (std::uint32_t r = 0; r < std::min(oldPerBlock, newPerBlock); ++r)
            std::memcpy(data + r * recordSize, oldData + r * before.recordSize, copySize);
    }

    // Unsigned arithmetic gives the right result for a shrinking block too: going from 100 to 60
    // adds 4294967256, which wraps and takes 40 off the offset.
    for (std::uint32_t i = index + 1; i < count; ++i)
        DescriptorAt(to, i).dataOffset += newSize - before.size;
    PointAtMappedSegment();
    MarkLaterBlocksChanged(index + 1);
    PublishDataSegment(newTotal);
    old->Close();
}

// Raises the counters directly instead of through m_changedBlocks. The count comes from m_header,
// so after a rebuild PointAtMappedSegment must have run first. m_modified makes Unlock raise the
// buffer's own counter.
void MultiIPCBuffer::MarkLaterBlocksChanged(std::uint32_t from)
{
    if (!m_lock.IsLockedExclusive())
        return;
    for (std::uint32_t i = from; i < m_header->blockCount; ++i) {
        ++DescriptorAt(Base(), i).changeCounter;
        m_modified = true;
    }
}

std::uint32_t MultiIPCBuffer::GetBlockCount() const
{
    return Header().blockCount;
}

std::int32_t MultiIPCBuffer::GetChangeCounter() const
{
    return Header().changeCounter;
}

CVYKTime MultiIPCBuffer::GetTime() const
{
    return CVYKTime(Header().time);
}

std::uint32_t MultiIPCBuffer::GetDataAreaOffset() const
{
    const std::uint64_t area = DataArea64(Header().blockCount);
    if (area > GetMappedSize())
        ThrowLayoutError("Block count beyond the segment");
    return static_cast<std::uint32_t>(area);
}

// Like the getters after it, this goes through ReadDescriptor: an index too high throws
// std::out_of_range, a block outside the segment LayoutError.
std::int32_t MultiIPCBuffer::GetBlockId(std::uint32_t index) const
{
    return ReadDescriptor(index).id;
}

std::uint32_t MultiIPCBuffer::GetBlockSize(std::uint32_t index) const
{
    return ReadDescriptor(index).size;
}

std::int32_t MultiIPCBuffer::GetBlockChangeCounter(std::uint32_t index) const
{
    return ReadDescriptor(index).changeCounter;
}

std::uint32_t MultiIPCBuffer::GetRecordSize(std::uint32_t index) const
{
    return ReadDescriptor(index).recordSize;
}

std::uint32_t MultiIPCBuffer::GetRecordCount(std::uint32_t index) const
{
    return ReadDescriptor(index).recordsFilled;
}

bool MultiIPCBuffer::IsRingBlock(std::uint32_t index) const
{
    return (ReadDescriptor(index).flags & kIpcRingBlockFlag) != 0;
}

CVYKTime MultiIPCBuffer::GetBlockTime(std::uint32_t index) const
{
    return CVYKTime(ReadDescriptor(index).time);
}

std::uint32_t MultiIPCBuffer::GetRecordsPerBlock(std::uint32_t index) const
{
    const IpcBlockDescriptor& descriptor = ReadDescriptor(index);
    // Counts whole records: 105 bytes in records of 10 give 10. A record size of 0 gives 0 instead
    // of a division by zero.
    return descriptor.recordSize ? descriptor.size / descriptor.recordSize : 0;
}

// The caller gets a writable reference, so the access itself counts as a change under an exclusive
// lock, whether or not anything is written. Pure reads belong in ReadDescriptor.
IpcBlockDescriptor& MultiIPCBuffer::GetDescriptor(std::uint32_t index)
{
    CheckIndex(index);
    IpcBlockDescriptor& descriptor = DescriptorAt(Base(), index);
    if (m_lock.IsLockedExclusive()) {
        m_changedBlocks.insert(index);
        m_modified = true;
    }
    return descriptor;
}

std::uint8_t* MultiIPCBuffer::GetBlockData(std::uint32_t index)
{
    return Base() + GetDataAreaOffset() + GetDescriptor(index).dataOffset;
}

std::uint8_t* MultiIPCBuffer::GetRecord(std::uint32_t index, std::uint32_t record)
{
    // Checked first so that a bad record number throws before the block is noted as changed.
    // GetDescriptor is called just for that note.
    std::uint8_t* data = CheckedRecord(index, record);
    GetDescriptor(index);
    return data;
}

std::uint8_t* MultiIPCBuffer::CheckedRecord(std::uint32_t index, std::uint32_t record) const
{
    CheckIndex(index);
    const IpcBlockDescriptor& descriptor = DescriptorAt(Base(), index);
    if (descriptor.recordSize == 0 || record >= descriptor.size / descriptor.recordSize)
        throw std::out_of_range("IPCBuffer: Invalid record index");
    return Base() + GetDataAreaOffset() + descriptor.dataOffset + std::uint64_t{record} * descriptor.recordSize;
}

void MultiIPCBuffer::SetRecordSize(std::uint32_t index, std::uint32_t recordSize)
{
    GetDescriptor(index).recordSize = recordSize;
}

void MultiIPCBuffer::SetRecordCount(std::uint32_t index, std::uint32_t recordCount)
{
    GetDescriptor(index).recordsFilled = recordCount;
}

void MultiIPCBuffer::SetBlockTime(std::uint32_t index, const CVYKTime& time)
{
    TimeRecord record;
    time.GetRecord(record);
    GetDescriptor(index).time = record;
    // The header keeps the latest time set; an older block time leaves it alone.
    if (CVYKTime(m_header->time) < time)
        m_header->time = record;
}

const IpcBlockDescriptor& MultiIPCBuffer::ReadDescriptor(std::uint32_t index) const
{
    CheckIndex(index);
    return DescriptorAt(Base(), index);
}

const std::uint8_t* MultiIPCBuffer::ReadBlockData(std::uint32_t index) const
{
    return Base() + GetDataAreaOffset() + ReadDescriptor(index).dataOffset;
}

const std::uint8_t* MultiIPCBuffer::ReadRecord(std::uint32_t index, std::uint32_t record) const
{
    return CheckedRecord(index, record);
}

std::uint32_t MultiIPCBuffer::ReadRecord(std::uint32_t index, std::uint32_t record, void* destination,
                                         std::uint32_t size) const
{
    const std::uint8_t* data = CheckedRecord(index, record);
    // A buffer of 16 bytes for a record of 10 gets 10 bytes and 6 zeros, and the result is 10. A
    // smaller buffer gets the start of the record.
    const std::uint32_t copied = std::min(size, ReadDescriptor(index).recordSize);
    if (copied != 0)
        std::memcpy(destination, data, copied);
    if (size > copied)
        std::memset(static_cast<std::uint8_t*>(destination) + copied, 0, size - copied);
    return copied;
}

std::uint32_t MultiIPCBuffer::AddRingRecord(std::uint32_t index, const void* data, std::uint32_t length,
                                            const void* extra, std::uint32_t extraLength)
{
    if (!data || length == 0)
        return GetRecordCount(index);
    const std::uint32_t perBlock = GetRecordsPerBlock(index);
    const std::uint64_t needed = std::uint64_t{length} + extraLength;
    if (GetRecordSize(index) < needed) {
        try {
            // The extra tenth can spare the next, slightly larger record a new segment. For 100
            // bytes in a ring of 4 the block becomes 110 * 4 = 440; the ring still has 4 records,
            // so perBlock stays right.
            ResizeBlock(index, SegmentSize((needed + needed / 10) * perBlock), true);
        } catch (const IpcBuffer::ResizeError& error) {
            throw IpcBuffer::AddError(
                (boost::format("Failed to add ring record because resizing of the block failed: %1%") % error.what()).str());
        }
    }
    // Fetched after the resize, which replaces the segment. nextWrite comes from shared memory; a
    // value past the block throws here before a byte is written.
    std::uint8_t* record = GetRecord(index, ReadDescriptor(index).nextWrite);
    std::memcpy(record, data, length);
    if (extra && extraLength != 0)
        std::memcpy(record + length, extra, extraLength);
    IpcBlockDescriptor& descriptor = DescriptorAt(Base(), index);
    // In a ring of 4 the write position goes from 3 to 0 and the filled count stops at 4; from
    // then on the oldest record is overwritten.
    if (++descriptor.nextWrite >= perBlock)
        descriptor.nextWrite = 0;
    if (descriptor.recordsFilled < perBlock)
        ++descriptor.recordsFilled;
    return descriptor.recordsFilled;
}

// The newest record lies just before nextWrite. When that is 0, it is the last filled slot; an
// empty ring gives the records per block, one past the last valid index, to mark that there is
// none.
std::uint32_t MultiIPCBuffer::GetLastRecordIndex(std::uint32_t index) const
{
    const IpcBlockDescriptor& descriptor = ReadDescriptor(index);
    if (descriptor.nextWrite != 0)
        return descriptor.nextWrite - 1;
    if (descriptor.recordsFilled != 0)
        return descriptor.recordsFilled - 1;
    return GetRecordsPerBlock(index);
}

void MultiIPCBuffer::SetNewestRecord(std::uint32_t index, std::uint32_t record)
{
    const std::uint32_t perBlock = GetRecordsPerBlock(index);
    // A record equal to perBlock is allowed: GetLastRecordIndex returns it for an empty ring, and
    // it sets the write position to 0. In a ring of 4, record 1 gives 2 and record 3 wraps to 0.
    if (record > perBlock)
        throw std::out_of_range("IPCBuffer: Invalid record index");
    const std::uint32_t next = record + 1;
    GetDescriptor(index).nextWrite = (next == perBlock || record == perBlock) ? 0 : next;
}

std::uint32_t MultiIPCBuffer::FindBlock(std::int32_t id) const
{
    const std::uint32_t count = Header().blockCount;
    GetDataAreaOffset(); // every descriptor lies inside the segment
    for (std::uint32_t i = 0; i < count; ++i) {
        if (DescriptorAt(Base(), i).id == id)
            return i;
    }
    // Not found: the count, which is no valid index. AddBlock accepts a second block with the same
    // id; the lowest index wins here.
    return count;
}

void MultiIPCBuffer::CheckIndex(std::uint32_t index) const
{
    if (index >= Header().blockCount)
        throw std::out_of_range("IPCBuffer: Invalid block index");
    // Summed in 64 bits, because offset and size come from shared memory and could wrap in 32.
    // With two blocks, offset 100 and size 50 end at 136 + 150 = 286, which just fits a segment of
    // 286.
    const std::uint64_t area = GetDataAreaOffset();
    const IpcBlockDescriptor& descriptor = DescriptorAt(Base(), index);
    if (area + descriptor.dataOffset + descriptor.size > GetMappedSize())
        ThrowLayoutError("Block beyond the segment");
}

void MultiIPCBuffer::CheckLayout() const
{
    // Run before a rebuild, whose copy lengths come from these descriptors. With no blocks,
    // Header() alone ensures the 24 bytes.
    const std::uint32_t count = Header().blockCount;
    for (std::uint32_t i = 0; i < count; ++i)
        CheckIndex(i);
}

IpcBlockDescriptor& MultiIPCBuffer::DescriptorAt(std::uint8_t* base, std::uint32_t index) const
{
    // Checks nothing: the index must have been tested. The base is passed in so that a rebuild can
    // write to the new segment while m_header still points into the old one.
    return *reinterpret_cast<IpcBlockDescriptor*>(base + DataArea(index));
}

} // namespace Vyk
