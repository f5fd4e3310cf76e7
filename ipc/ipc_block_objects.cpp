/*
 * Turns an object into bytes and copies them into one block of a shared buffer, or reads them
 * back. The functions first pass IsUsable or IsUsableRing, then turn the block number, counted
 * from 1, into the index from 0 that Buffer() takes. Writers archive first, make room next and
 * fetch the data pointer last, because growing a block replaces the segment. Loaders copy the
 * bytes out of shared memory before they deserialize, through const accessors that do not count as
 * a change.
 */
#include "ipc/ipc_block_objects.h"

#include "core/byte_vector_archive.h"
#include "core/mfc_archive_wrapper.h"
#include "core/vlog.h"

#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

// One log line for an object that could not be stored or loaded; the caller returns false.
void LogBlockObjectFailure(const CNamedIpcBuffer& handle, const char* operation, int block)
{
    std::string what = "not a standard exception";
    try {
        // Rethrows the exception being handled to get at its text, so this function may be called
        // from a catch block only; elsewhere a bare throw ends the program.
        throw;
    } catch (const std::exception& error) {
        what = error.what();
    } catch (...) {
        // An archive or MFC exception: the operation failed all the same.
    }
    VLog::Print(VLog::Warning, "IPC buffer %s: %s in block %d failed: %s", handle.GetName().GetString(), operation,
                block, what.c_str());
}

constexpr std::uint32_t kHeaderSize = sizeof(sIpcRecordHeader);

bool IsUsable(CNamedIpcBuffer& handle, int block, bool writer)
{
    if (writer && !handle.IsOwner())
        return false;
    const Vyk::MultiIPCBuffer& buffer = handle.Buffer();
    try {
        // The test for block >= 1 comes before the cast, which would turn a negative number into a
        // huge one. GetBlockCount throws when no segment is mapped; that counts as not usable.
        return buffer.IsLocked() && block >= 1 && static_cast<std::uint32_t>(block) <= buffer.GetBlockCount();
    } catch (...) {
        LogBlockObjectFailure(handle, "reading the block count", block);
        return false;
    }
}

bool IsUsableRing(CNamedIpcBuffer& handle, int block, bool writer)
{
    try {
        // IsUsable must pass first: for block 0 the index would wrap to 4294967295.
        return IsUsable(handle, block, writer) && handle.Buffer().IsRingBlock(static_cast<std::uint32_t>(block - 1));
    } catch (...) {
        LogBlockObjectFailure(handle, "reading the block kind", block);
        return false;
    }
}

std::vector<std::uint8_t> Archive(const IBlockRecord& record)
{
    std::vector<std::uint8_t> payload;
    Vyk::ByteVectorArchive archive(payload);
    record.serialize_to(archive, 0);
    return payload;
}

sIpcRecordHeader HeaderOf(const IBlockRecord& record, std::size_t payloadLength)
{
    sIpcRecordHeader header{};
    header.tag1 = record.GetTag1();
    header.tag2 = record.GetTag2();
    header.tag3 = record.GetTag3();
    record.GetTime().GetRecord(header.time);
    header.payloadLength = static_cast<std::uint32_t>(payloadLength);
    return header;
}

} // namespace

bool StoreObjectInIpcBlock(CObject& object, CNamedIpcBuffer& handle, int block, UINT growBytes)
{
    if (!IsUsable(handle, block, true))
        return false;
    CByteArray bytes;
    if (!StoreObjectToByteArray(bytes, object, growBytes))
        return false;
    const auto size = static_cast<UINT>(bytes.GetSize());
    const auto index = static_cast<std::uint32_t>(block - 1);
    // The block grows to the exact size and is not shrunk for a smaller archive. No length is
    // stored, so LoadObjectFromIpcBlock hands over the whole block, including older bytes at its
    // end.
    if (handle.Buffer().GetBlockSize(index) < size)
        handle.ResizeBlock(block, size);
    if (size != 0)
        std::memcpy(handle.Buffer().GetBlockData(index), bytes.GetData(), size);
    return true;
}

bool LoadObjectFromIpcBlock(CObject& object, CNamedIpcBuffer& handle, int block)
{
    if (!IsUsable(handle, block, false))
        return false;
    try {
        const auto index = static_cast<std::uint32_t>(block - 1);
        // Checked against the mapping first: never more than the segment holds.
        const std::uint8_t* data = handle.Buffer().ReadBlockData(index);
        const std::uint32_t size = handle.Buffer().GetBlockSize(index);
        if (size == 0)
            return false;
        CByteArray bytes;
        bytes.SetSize(size);
        std::memcpy(bytes.GetData(), data, size);
        return LoadObjectFromByteArray(object, bytes);
    } catch (...) {
        LogBlockObjectFailure(handle, "loading an object", block);
        return false;
    }
}

bool StoreRecordInIpcBlock(const IBlockRecord& record, CNamedIpcBuffer& handle, int block)
{
    if (!IsUsable(handle, block, true))
        return false;
    try {
        const std::vector<std::uint8_t> payload = Archive(record);
        const sIpcRecordHeader header = HeaderOf(record, payload.size());
        const auto index = static_cast<std::uint32_t>(block - 1);
        const std::uint64_t needed = kHeaderSize + payload.size();
        // The extra half leaves room for later, larger records without a new segment: a payload of
        // 100 bytes needs 140, so a smaller block grows to 210. Unlike in StoreObjectInIpcBlock, a
        // failed growth is caught here, logged and returned as false.
        if (handle.Buffer().GetBlockSize(index) < needed)
            handle.ResizeBlock(block, static_cast<UINT>(needed * 3 / 2));
        std::uint8_t* data = handle.Buffer().GetBlockData(index);
        std::memcpy(data, &header, kHeaderSize);
        if (!payload.empty())
            std::memcpy(data + kHeaderSize, payload.data(), payload.size());
        // ResizeBlock carries old content over for blocks whose record count is not 0; with 0
        // here, a later resize would leave this block zeroed.
        handle.Buffer().SetRecordCount(index, 1);
        return true;
    } catch (...) {
        LogBlockObjectFailure(handle, "storing a record", block);
        return false;
    }
}

bool LoadRecordFromIpcBlock(IBlockRecord& record, CNamedIpcBuffer& handle, int block)
{
    if (!IsUsable(handle, block, false))
        return false;
    try {
        const auto index = static_cast<std::uint32_t>(block - 1);
        const std::uint8_t* data = handle.Buffer().ReadBlockData(index);
        const std::uint32_t size = handle.Buffer().GetBlockSize(index);
        // This also keeps size - kHeaderSize below from wrapping. In a block of 210 bytes a
        // payload length up to 170 passes.
        if (size < kHeaderSize)
            return false;
        // Exactly the header, whatever the block's record size.
        sIpcRecordHeader header;
        std::memcpy(&header, data, kHeaderSize);
        if (header.payloadLength == 0 || header.payloadLength > size - kHeaderSize)
            return false;
        // The stored length cuts off the spare room behind the payload. Tags and time in the
        // header are not handed to the record.
        std::vector<std::uint8_t> payload(data + kHeaderSize, data + kHeaderSize + header.payloadLength);
        Vyk::ByteVectorArchive archive(payload);
        record.serialize_from(archive);
        return true;
    } catch (...) {
        LogBlockObjectFailure(handle, "loading a record", block);
        return false;
    }
}

bool StoreRecordInIpcRing(const IBlockRecord& record, CNamedIpcBuffer& handle, int block)
{
    if (!IsUsableRing(handle, block, true))
        return false;
    std::vector<std::uint8_t> payload;
    try {
        payload = Archive(record);
    } catch (...) {
        LogBlockObjectFailure(handle, "storing a ring record", block);
        return false;
    }
    const sIpcRecordHeader header = HeaderOf(record, payload.size());
    // Outside the try, so AddError reaches the caller. The header goes in as the main part: its
    // length is never 0, so AddRingRecord does not return early when the payload is empty.
    handle.Buffer().AddRingRecord(static_cast<std::uint32_t>(block - 1), &header, kHeaderSize,
                                  payload.data(), static_cast<std::uint32_t>(payload.size()));
    return true;
}

bool LoadRecordFromIpcRing(IBlockRecord& record, CNamedIpcBuffer& handle, int block, int recordNumber)
{
    if (!IsUsableRing(handle, block, false))
        return false;
    try {
        const auto index = static_cast<std::uint32_t>(block - 1);
        const Vyk::MultiIPCBuffer& buffer = handle.Buffer();
        const std::uint32_t recordSize = buffer.GetRecordSize(index);
        // The number names a slot in the ring, not an age, and is checked against the capacity,
        // not against the records filled.
        if (recordSize < kHeaderSize || recordNumber < 1 ||
            static_cast<std::uint32_t>(recordNumber) > buffer.GetRecordsPerBlock(index))
            return false;
        std::vector<std::uint8_t> whole(recordSize);
        buffer.ReadRecord(index, static_cast<std::uint32_t>(recordNumber - 1), whole.data(), recordSize);
        // The archive starts behind the 40-byte header and sees the slot to its end; payloadLength
        // is not used here.
        Vyk::ByteVectorArchive archive(whole, kHeaderSize);
        record.serialize_from(archive);
        return true;
    } catch (...) {
        LogBlockObjectFailure(handle, "loading a ring record", block);
        return false;
    }
}
