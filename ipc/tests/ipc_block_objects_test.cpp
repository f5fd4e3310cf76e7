/*
 * Checks how serialized objects and records travel through the numbered blocks of a named buffer:
 * stored under the owner's lock, loaded back and compared. The fixture keeps one owner locked with
 * a plain block, a small block and a ring, and the tests grow these or damage a header in place.
 * Block and ring record numbers start at 1 in the load and store functions, while the underlying
 * buffer counts from 0, so block 3 is index 2 there.
 */
#include "core/mfc_archive_wrapper.h"
#include "ipc/ipc_block_objects.h"
#include "ipc/tests/ipc_test_support.h"

#include <string>

namespace {

// Its payload is one string, so the expected length is 4 bytes plus the characters. The fixed,
// distinct tags show whether header fields get swapped.
class TextRecord : public IBlockRecord
{
public:
    explicit TextRecord(std::string text = {}) : text(std::move(text)) {}

    void serialize_to(Vyk::IArchive& archive, unsigned) const override { archive.WriteString(text); }
    void serialize_from(Vyk::IArchive& archive) override
    {
        // Counted before the archive is touched, so a test can tell a load refused up front from
        // one that began reading.
        ++reads;
        archive.ReadString(text);
    }
    CVYKTime GetTime() const override { return time; }
    std::int32_t GetTag1() const override { return 11; }
    std::int32_t GetTag2() const override { return 22; }
    std::int32_t GetTag3() const override { return 33; }

    std::string text;
    CVYKTime time;
    int reads = 0;
};

// The owner stays locked from SetUp through the test body, because adding, resizing and storing
// need the lock.
class IpcBlockObjectsTest : public Vyk::testing::FreshNamespace
{
protected:
    void SetUp() override
    {
        FreshNamespace::SetUp();
        owner = std::make_unique<CNamedIpcBuffer>("OBJECTS", 1);
        ASSERT_TRUE(owner->Lock());
        owner->Buffer().AddBlock(1, 4096);
        owner->Buffer().AddBlock(2, 64);
        // Four records of 64 bytes, so ring record numbers 1 to 4 are valid.
        owner->Buffer().AddRingBlock(3, 4 * 64, 64);
    }
    void TearDown() override
    {
        // The handle goes before the base class tears down the namespace its objects live in.
        owner.reset();
        FreshNamespace::TearDown();
    }

    // Copies the header out instead of casting the block pointer, so the alignment of the data
    // does not matter. The block must hold at least a whole header.
    sIpcRecordHeader HeaderOfBlock(int block) const
    {
        sIpcRecordHeader header;
        std::memcpy(&header, owner->Buffer().ReadBlockData(static_cast<std::uint32_t>(block - 1)), sizeof header);
        return header;
    }

    std::unique_ptr<CNamedIpcBuffer> owner;
};

TEST_F(IpcBlockObjectsTest, BadBlockNumbersLocksAndReadersAreRefused)
{
    CByteArray object;
    TextRecord record("x");
    // 0 and 4 are the nearest numbers outside the three blocks.
    for (const int block : {0, 4}) {
        EXPECT_FALSE(StoreObjectInIpcBlock(object, *owner, block, 0));
        EXPECT_FALSE(LoadObjectFromIpcBlock(object, *owner, block));
        EXPECT_FALSE(StoreRecordInIpcBlock(record, *owner, block));
        EXPECT_FALSE(LoadRecordFromIpcBlock(record, *owner, block));
        EXPECT_FALSE(StoreRecordInIpcRing(record, *owner, block));
        EXPECT_FALSE(LoadRecordFromIpcRing(record, *owner, block, 1));
    }
    EXPECT_FALSE(LoadRecordFromIpcRing(record, *owner, 2, 1)); // no ring
    EXPECT_FALSE(StoreRecordInIpcRing(record, *owner, 1));
    owner->Unlock();
    EXPECT_FALSE(StoreRecordInIpcBlock(record, *owner, 2)); // not locked

    CNamedIpcBuffer reader("OBJECTS", 0);
    ASSERT_TRUE(reader.Lock());
    // Holding a lock is not enough to store: this handle was opened with 0, not as the owner.
    EXPECT_FALSE(StoreRecordInIpcBlock(record, reader, 2));
    EXPECT_FALSE(LoadRecordFromIpcBlock(record, reader, 2)); // nothing stored yet
    reader.Unlock();
    // Returns to the locked state SetUp left, once the reader has released its own lock.
    ASSERT_TRUE(owner->Lock());
}

TEST_F(IpcBlockObjectsTest, MfcObjectGrowsASmallerBlockAndLeavesTheRestOfALargerOne)
{
    CByteArray object;
    object.SetSize(6000);
    for (INT_PTR i = 0; i < object.GetSize(); ++i)
        object[i] = static_cast<BYTE>(i);
    CByteArray archived;
    // Archiving separately gives the exact byte count the block should grow to. It exceeds 4096,
    // as the array alone has 6000 bytes.
    ASSERT_TRUE(StoreObjectToByteArray(archived, object, 1024));
    const auto size = static_cast<std::uint32_t>(archived.GetSize());

    ASSERT_TRUE(StoreObjectInIpcBlock(object, *owner, 1, 1024));
    EXPECT_EQ(owner->Buffer().GetBlockSize(0), size);

    owner->Buffer().ResizeBlock(0, 8192, true);
    std::uint8_t* data = owner->Buffer().GetBlockData(0);
    // Marks the space behind the archive. The second store must neither shrink the block nor touch
    // these bytes, and the load below must ignore them.
    std::memset(data + size, 0xAB, 8192 - size);
    ASSERT_TRUE(StoreObjectInIpcBlock(object, *owner, 1, 1024));
    EXPECT_EQ(owner->Buffer().GetBlockSize(0), 8192u);
    EXPECT_EQ(owner->Buffer().ReadBlockData(0)[8191], 0xAB);

    CByteArray loaded;
    ASSERT_TRUE(LoadObjectFromIpcBlock(loaded, *owner, 1));
    ASSERT_EQ(loaded.GetSize(), 6000);
    EXPECT_EQ(loaded[5999], static_cast<BYTE>(5999));
}

TEST_F(IpcBlockObjectsTest, RecordOfAHundredBytesGrowsABlockOfSixtyFourToTwoHundredTen)
{
    TextRecord record(std::string(96, 'r')); // a 4-byte length and 96 characters
    ASSERT_TRUE(StoreRecordInIpcBlock(record, *owner, 2));
    // A 40-byte header and 100 bytes of payload make 140, and half of that again gives 210.
    EXPECT_EQ(owner->Buffer().GetBlockSize(1), 210u);
    EXPECT_EQ(owner->Buffer().GetRecordCount(1), 1u);
    const sIpcRecordHeader header = HeaderOfBlock(2);
    EXPECT_EQ(header.payloadLength, 100u);
    EXPECT_EQ(header.tag1, 11);
    EXPECT_EQ(header.tag3, 33);
    EXPECT_EQ(header.time.day, 0);
    EXPECT_EQ(header.time.seconds, 0.0);

    TextRecord loaded;
    ASSERT_TRUE(LoadRecordFromIpcBlock(loaded, *owner, 2));
    EXPECT_EQ(loaded.text, record.text);

    // A header that claims no payload, or more than the block holds, is refused.
    for (const std::uint32_t length : {0u, 171u}) {
        // Overwrites payloadLength, at offset 32 of the header. The 210-byte block has 170 bytes
        // left behind its header, so 171 is the first length that does not fit.
        std::memcpy(owner->Buffer().GetBlockData(1) + 32, &length, sizeof length);
        TextRecord refused;
        EXPECT_FALSE(LoadRecordFromIpcBlock(refused, *owner, 2));
        EXPECT_EQ(refused.reads, 0);
    }
}

TEST_F(IpcBlockObjectsTest, RingRecordsRoundTrip)
{
    TextRecord first("first");
    first.time = CVYKTime(2024, 3, 5, 12, 0, 0.0);
    ASSERT_TRUE(StoreRecordInIpcRing(first, *owner, 3));
    // 104 bytes of payload no longer fit a 64-byte record. The ring must keep its four records,
    // and the first one must still load after the growth.
    TextRecord longer(std::string(100, 'L')); // grows the ring's records
    ASSERT_TRUE(StoreRecordInIpcRing(longer, *owner, 3));
    EXPECT_EQ(owner->Buffer().GetRecordsPerBlock(2), 4u);

    TextRecord loaded;
    ASSERT_TRUE(LoadRecordFromIpcRing(loaded, *owner, 3, 1));
    EXPECT_EQ(loaded.text, "first");
    ASSERT_TRUE(LoadRecordFromIpcRing(loaded, *owner, 3, 2));
    EXPECT_EQ(loaded.text, longer.text);
    EXPECT_FALSE(LoadRecordFromIpcRing(loaded, *owner, 3, 5)); // outside the block
}

} // namespace
