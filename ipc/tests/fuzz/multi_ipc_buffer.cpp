// A multi-block buffer whose data segment holds whatever another process
// left there, read by another handle as a reader reads it: every block,
// descriptor and record. A damaged layout reads as an error, never beyond
// the mapping.
#include "ipc/named_ipc_buffer.h"
#include "ipc/tests/fuzz/raw_segment.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <vector>

namespace {

// Touches the first and last byte of a range the buffer hands out.
std::uint32_t Touch(const std::uint8_t* data, std::uint32_t size)
{
    return size == 0 ? 0 : data[0] + data[size - 1];
}

std::uint32_t ReadEverything(const Vyk::MultiIPCBuffer& buffer)
{
    std::uint32_t sum = 0;
    const std::uint32_t count = buffer.GetBlockCount();
    sum += static_cast<std::uint32_t>(buffer.GetChangeCounter()) + buffer.FindBlock(85);
    sum += buffer.GetDataAreaOffset();
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(count, 64); ++i) {
        try {
            const Vyk::IpcBlockDescriptor& descriptor = buffer.ReadDescriptor(i);
            sum += static_cast<std::uint32_t>(buffer.GetBlockId(i)) + descriptor.nextWrite;
            sum += buffer.GetRecordCount(i) + (buffer.IsRingBlock(i) ? 1 : 0);
            sum += Touch(buffer.ReadBlockData(i), buffer.GetBlockSize(i));
            sum += buffer.GetLastRecordIndex(i);
            const std::uint32_t perBlock = buffer.GetRecordsPerBlock(i);
            for (std::uint32_t r = 0; r < std::min<std::uint32_t>(perBlock + 1, 64); ++r) {
                try {
                    sum += Touch(buffer.ReadRecord(i, r), buffer.GetRecordSize(i));
                    std::uint8_t record[48];
                    sum += buffer.ReadRecord(i, r, record, sizeof record);
                } catch (const std::exception&) {
                    // A record outside its block: refused, as it must be.
                }
            }
        } catch (const std::exception&) {
            // A block outside the segment: refused, as it must be.
        }
    }
    return sum;
}

// The same bytes through the application's handle (blocks from 1).
void ReadThroughNamedHandle(CNamedIpcBuffer& handle)
{
    if (!handle.Lock())
        return;
    // Every read of the handle answers a damaged layout with 0: nothing throws.
    const int count = static_cast<int>(std::min<std::uint32_t>(handle.Buffer().GetBlockCount(), 64));
    for (int block = 0; block <= count + 1; ++block) {
        std::uint8_t record[40];
        handle.ReadRecord(block, 1, record, sizeof record);
        handle.ReadRecord(block, handle.GetLastRecord(block <= 0 || block > count ? 1 : block), record, sizeof record);
        if (block >= 1 && block <= count) {
            std::vector<std::uint8_t> whole(handle.GetBlockDataSize(block));
            handle.ReadBlock(block, whole.data());
        }
    }
    handle.Unlock();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ipc_fuzz::UseOwnNamespace("multi_ipc_buffer");
    static ipc_fuzz::RawSegmentWriter writer("FUZZ");
    static Vyk::MultiIPCBuffer reader("FUZZ");
    static CNamedIpcBuffer handle("FUZZ", 0);
    if (!writer.Fill(data, size))
        return 0;
    if (reader.LockShared(INFINITE)) {
        try {
            ReadEverything(reader);
        } catch (const std::exception&) {
            // No header fits the segment.
        }
        reader.Unlock();
    }
    ReadThroughNamedHandle(handle);
    return 0;
}
