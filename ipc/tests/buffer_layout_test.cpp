// A buffer whose data segment holds what a damaged, older or hostile writer
// left: every offset and size read from it is checked against the mapping.
#include "ipc/ipc_block_objects.h"
#include "ipc/ipc_buffer_errors.h"
#include "ipc/tests/fuzz/raw_segment.h"
#include "ipc/tests/ipc_test_support.h"
#include "platform/mfc/carray.h"

#include <vector>

namespace Vyk {
namespace {

// The bytes of a segment: a header and descriptors, then the data.
std::vector<std::uint8_t> Segment(std::uint32_t blockCount, const std::vector<IpcBlockDescriptor>& descriptors,
                                  std::size_t dataBytes)
{
    IpcBufferHeader header{blockCount, 0, TimeRecord{}};
    std::vector<std::uint8_t> bytes(sizeof header + descriptors.size() * sizeof(IpcBlockDescriptor) + dataBytes);
    std::memcpy(bytes.data(), &header, sizeof header);
    if (!descriptors.empty())
        std::memcpy(bytes.data() + sizeof header, descriptors.data(), descriptors.size() * sizeof(IpcBlockDescriptor));
    return bytes;
}

IpcBlockDescriptor Block(std::uint32_t size, std::uint32_t recordSize, std::uint32_t dataOffset)
{
    IpcBlockDescriptor descriptor{};
    descriptor.id = 1;
    descriptor.size = size;
    descriptor.recordSize = recordSize;
    descriptor.dataOffset = dataOffset;
    return descriptor;
}

class BufferLayoutTest : public testing::FreshNamespace
{
protected:
    void Fill(const std::vector<std::uint8_t>& bytes)
    {
        if (!writer)
            writer = std::make_unique<ipc_fuzz::RawSegmentWriter>("D");
        ASSERT_TRUE(writer->Fill(bytes.data(), bytes.size()));
    }
    void TearDown() override
    {
        writer.reset();
        testing::FreshNamespace::TearDown();
    }

    std::unique_ptr<ipc_fuzz::RawSegmentWriter> writer;
};

TEST_F(BufferLayoutTest, SegmentWithoutAWholeHeaderIsRefusedByEveryReader)
{
    Fill({1, 2, 3});
    MultiIPCBuffer reader("D");
    ASSERT_TRUE(reader.LockShared(INFINITE));
    EXPECT_THROW(reader.GetBlockCount(), IpcBuffer::LayoutError);
    EXPECT_THROW(reader.FindBlock(1), IpcBuffer::LayoutError);
    reader.Unlock();

    CNamedIpcBuffer handle("D", 0);
    EXPECT_FALSE(handle.Lock());
    EXPECT_FALSE(handle.Buffer().IsLocked());
    EXPECT_FALSE(handle.HasBlocks());
    EXPECT_FALSE(IsIpcBufferPresent("D"));
}

// Each damaged layout: the reader is refused with a layout error where it
// would have read beyond the segment.
struct DamageCase
{
    const char* name;
    std::uint32_t blockCount;
    std::vector<IpcBlockDescriptor> descriptors;
    std::size_t dataBytes;
};

class DamagedLayoutTest : public BufferLayoutTest, public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(DamagedLayoutTest, ReadsAsAnErrorNeverBeyondTheSegment)
{
    const DamageCase& c = GetParam();
    Fill(Segment(c.blockCount, c.descriptors, c.dataBytes));
    MultiIPCBuffer reader("D");
    ASSERT_TRUE(reader.LockShared(INFINITE));
    EXPECT_EQ(reader.GetBlockCount(), c.blockCount);
    EXPECT_THROW(reader.ReadBlockData(0), IpcBuffer::LayoutError);
    EXPECT_THROW(reader.ReadRecord(0, 0), IpcBuffer::LayoutError);
    EXPECT_THROW(reader.GetBlockSize(0), IpcBuffer::LayoutError);
    reader.Unlock();

    // A reader's lock is refused, so no read of it reaches a block.
    CNamedIpcBuffer refused("D", 0);
    EXPECT_FALSE(refused.Lock());
    EXPECT_TRUE(refused.IsDamaged());
    EXPECT_FALSE(refused.Buffer().IsLocked());
    EXPECT_FALSE(refused.HasBlocks());

    // Under the owner's lock, which does not look, every read answers 0.
    CNamedIpcBuffer handle("D", 1);
    ASSERT_TRUE(handle.Lock());
    std::uint8_t record[16] = {};
    EXPECT_EQ(handle.ReadRecord(1, 1, record, sizeof record), 0);
    EXPECT_EQ(handle.GetBlockDataSize(1), 0u);
    EXPECT_EQ(handle.GetBlockDataSize(0), 0u);
    EXPECT_EQ(handle.ReadBlock(1, record), 1);
    EXPECT_FALSE(handle.GetBlockTime(1).IsValid());
    SYSTEMTIME time{};
    time.wYear = 1999;
    EXPECT_EQ(handle.ReadBlockTime(1, &time), 0);
    EXPECT_EQ(time.wYear, 0);
    CByteArray object;
    EXPECT_FALSE(LoadObjectFromIpcBlock(object, handle, 1));
    handle.Unlock();
}

INSTANTIATE_TEST_SUITE_P(Layouts, DamagedLayoutTest,
                         ::testing::Values(DamageCase{"CountBeyondTheSegment", 1000000, {}, 0},
                                           DamageCase{"CountThatWrapsThirtyTwoBits", 0x04924925u, {}, 64},
                                           DamageCase{"OffsetBeyondTheSegment", 1, {Block(16, 16, 1000)}, 16},
                                           DamageCase{"SizeBeyondTheSegment", 1, {Block(0x7FFFFFF0u, 16, 0)}, 16},
                                           DamageCase{"OffsetAndSizeThatWrap", 1, {Block(32, 16, 0xFFFFFFF0u)}, 64},
                                           // A 2-byte header claiming 255 blocks.
                                           DamageCase{"TwoByteHeaderOf255Blocks", 255, {}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Readers of one damaged buffer, however many and however often: the damage
// is told once, and once more when the buffer is whole again.
TEST_F(BufferLayoutTest, DamageAndMendAreToldOnceWhicheverReaderFindsThem)
{
    std::vector<std::string> told;
    SetBufferLayoutListener([&told](const CString& name, const std::string& damage) {
        told.push_back(name.Str() + (damage.empty() ? " whole" : " damaged: " + damage));
    });
    const std::vector<std::uint8_t> whole = Segment(1, {Block(16, 16, 0)}, 16);
    Fill(whole);
    CNamedIpcBuffer first("D", 0);
    CNamedIpcBuffer second("D", 0);
    ASSERT_TRUE(first.Lock());
    first.Unlock();

    // A header of 2 blocks in a segment that holds none.
    Fill(Segment(2, {}, 0));
    for (int round = 0; round < 3; ++round) {
        EXPECT_FALSE(first.Lock());
        EXPECT_FALSE(second.Lock());
    }
    Fill(whole);
    for (CNamedIpcBuffer* reader : {&second, &first, &second}) {
        ASSERT_TRUE(reader->Lock());
        EXPECT_FALSE(reader->IsDamaged());
        reader->Unlock();
    }
    SetBufferLayoutListener(nullptr);
    EXPECT_EQ(told, (std::vector<std::string>{"D damaged: IPCBuffer: Block count beyond the segment", "D whole"}));
}

TEST_F(BufferLayoutTest, RecordIndexesAreCheckedAgainstTheBlock)
{
    Fill(Segment(1, {Block(64, 16, 0)}, 64));
    MultiIPCBuffer reader("D");
    ASSERT_TRUE(reader.LockShared(INFINITE));
    EXPECT_NO_THROW(reader.ReadRecord(0, 3));
    EXPECT_THROW(reader.ReadRecord(0, 4), std::out_of_range);
    EXPECT_THROW(reader.ReadRecord(0, 0xFFFFFFFFu), std::out_of_range);
    // Into a larger record of the caller: the rest is zeroed; into a smaller one: no more than it holds.
    std::uint8_t larger[24];
    std::memset(larger, 0xEE, sizeof larger);
    EXPECT_EQ(reader.ReadRecord(0, 1, larger, sizeof larger), 16u);
    EXPECT_EQ(larger[23], 0);
    std::uint8_t smaller[8];
    EXPECT_EQ(reader.ReadRecord(0, 1, smaller, sizeof smaller), 8u);
    reader.Unlock();

    MultiIPCBuffer owner("D");
    ASSERT_TRUE(owner.LockExclusive(INFINITE));
    EXPECT_THROW(owner.GetRecord(0, 4), std::out_of_range);
    owner.Unlock();
}

// The owner's record functions on blocks, records and sizes they cannot serve.
TEST_F(BufferLayoutTest, OwnersRecordCallsRefuseWhatTheyCannotServe)
{
    CNamedIpcBuffer owner("N", 1);
    ASSERT_TRUE(owner.Lock());
    const int ids[] = {1, kRawBlockId, 3};
    const UINT sizes[] = {4 * 8, 32, 5 * 8};
    const UINT recordSizes[] = {8, 0, 8};
    owner.AddBlocks(3, ids, sizes, recordSizes);
    owner.Buffer().SetRecordCount(0, 4);
    const char text[16] = "fifteen letters";

    EXPECT_EQ(owner.WriteRecordGrow(0, 1, text, sizeof text), 0);
    EXPECT_EQ(owner.WriteRecordGrow(4, 1, text, sizeof text), 0);
    EXPECT_EQ(owner.WriteRecordGrow(1, 5, text, sizeof text), 0);
    EXPECT_EQ(owner.WriteRecordGrow(2, 1, text, sizeof text), 0); // raw block
    EXPECT_EQ(owner.Buffer().GetBlockSize(1), 32u);
    EXPECT_EQ(owner.WriteRecordGrow(1, 2, text, 0x40000001u), 0); // four of them need more than 32 bits
    EXPECT_EQ(owner.Buffer().GetBlockSize(0), 4u * 8);
    EXPECT_EQ(owner.WriteRecordGrow(1, 2, text, sizeof text), 1);
    EXPECT_EQ(owner.Buffer().GetRecordsPerBlock(0), 4u);
    EXPECT_EQ(owner.Buffer().GetRecordSize(0), 16u);
    char back[16];
    EXPECT_EQ(owner.ReadRecord(1, 2, back), 1);
    EXPECT_STREQ(back, text);

    // Newest record of a ring: record 0 puts the next write at the first
    // record; anything outside the ring is refused without an exception.
    owner.Buffer().RemoveBlock(2);
    owner.Buffer().AddRingBlock(3, 5 * 8, 8);
    EXPECT_EQ(owner.SetNewestRecord(3, 2), 1);
    EXPECT_EQ(owner.Buffer().ReadDescriptor(2).nextWrite, 2u);
    EXPECT_EQ(owner.SetNewestRecord(3, 0), 1);
    EXPECT_EQ(owner.Buffer().ReadDescriptor(2).nextWrite, 0u);
    EXPECT_EQ(owner.SetNewestRecord(3, 6), 0);
    EXPECT_EQ(owner.SetNewestRecord(3, -1), 0);
    EXPECT_EQ(owner.SetNewestRecord(9, 1), 0);
    EXPECT_EQ(owner.SetNewestRecord(0, 1), 0);
    EXPECT_EQ(owner.SetNewestRecord(1, 1), 0); // no ring
    owner.Unlock();
}

} // namespace
} // namespace Vyk
