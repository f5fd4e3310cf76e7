/*
 * Exercises the multi-block buffer directly: its layout, change counters, rings, error texts and
 * the switch to a new data segment. The stored size is a 24-byte header, 56 bytes of descriptor
 * per block, then the block data back to back, and the expected sizes below follow from that sum.
 * Adding a block replaces the data segment by one with the next generation number, which other
 * handles pick up when they lock. Changes are made under the exclusive lock, and block and record
 * indexes start at 0.
 */
#include "ipc/ipc_buffer_errors.h"
#include "ipc/multi_ipc_buffer.h"
#include "ipc/tests/ipc_test_support.h"
#include "platform/kernel/object_name.h"

#include <algorithm>
#include <numeric>
#include <sys/stat.h>

namespace Vyk {
namespace {

namespace kernel = vyk::kernel;

class MultiIPCBufferTest : public testing::FreshNamespace
{
protected:
    // Looks at the file system instead of opening the object, so the check itself can neither
    // create it nor keep it alive.
    static bool ObjectExists(kernel::ObjectKind kind, const std::string& name)
    {
        struct stat info {};
        return ::stat(("/dev/shm" + kernel::PosixObjectName(kind, name)).c_str(), &info) == 0;
    }
};

TEST_F(MultiIPCBufferTest, NewBufferIsEmptyAtGenerationOne)
{
    MultiIPCBuffer buffer("X");
    EXPECT_EQ(buffer.GetStoredGeneration(), 1);
    // The header alone, as there are no descriptors yet.
    EXPECT_EQ(buffer.GetStoredSize(), 24u);
    ASSERT_TRUE(buffer.LockShared(INFINITE));
    EXPECT_EQ(buffer.GetBlockCount(), 0u);
    EXPECT_EQ(buffer.GetChangeCounter(), 0);
    // A time of -1 seconds marks a buffer whose time was never set.
    EXPECT_EQ(buffer.GetTime().GetSeconds(), -1.0);
    // With no blocks the answer is 0, which equals the block count but is also the index of a
    // first block, so the value alone does not prove a match.
    EXPECT_EQ(buffer.FindBlock(127), 0u);
    EXPECT_TRUE(buffer.Unlock());
    // The lock is already released, so a second unlock reports failure instead of throwing.
    EXPECT_FALSE(buffer.Unlock());
}

TEST_F(MultiIPCBufferTest, ObjectNamesFollowTheBufferName)
{
    MultiIPCBuffer buffer("X");
    EXPECT_TRUE(ObjectExists(kernel::ObjectKind::Mapping, "X_MNGT"));
    EXPECT_TRUE(ObjectExists(kernel::ObjectKind::Mapping, "X_1"));
    EXPECT_TRUE(ObjectExists(kernel::ObjectKind::Mutex, "X_MUX1"));
    EXPECT_TRUE(ObjectExists(kernel::ObjectKind::Semaphore, "X_SEM1"));
    EXPECT_TRUE(ObjectExists(kernel::ObjectKind::Mutex, "X_MUX2"));
    EXPECT_TRUE(ObjectExists(kernel::ObjectKind::Mapping, "X_MEM1"));
    ASSERT_TRUE(buffer.LockExclusive(INFINITE));
    buffer.AddBlock(1, 16);
    buffer.Unlock();
    // The number in the name is the generation: AddBlock moved the data from X_1 to X_2, and the
    // old segment's name is gone.
    EXPECT_TRUE(ObjectExists(kernel::ObjectKind::Mapping, "X_2"));
    EXPECT_FALSE(ObjectExists(kernel::ObjectKind::Mapping, "X_1"));
}

TEST_F(MultiIPCBufferTest, BlocksLieBackToBackBehindTheDescriptors)
{
    MultiIPCBuffer buffer("X");
    ASSERT_TRUE(buffer.LockExclusive(INFINITE));
    EXPECT_EQ(buffer.AddBlock(127, 1024), 0u);
    EXPECT_EQ(buffer.ReadDescriptor(0).dataOffset, 0u);
    EXPECT_EQ(buffer.GetRecordSize(0), 1024u); // record size 0: one record per block
    EXPECT_EQ(buffer.AddBlock(130, 400, 40), 1u);
    // Offsets count from the start of the data area, not of the segment, so a further descriptor
    // does not change the offsets of earlier blocks.
    EXPECT_EQ(buffer.ReadDescriptor(1).dataOffset, 1024u);
    // 24 bytes of header and two descriptors of 56 bytes.
    EXPECT_EQ(buffer.GetDataAreaOffset(), 136u);
    EXPECT_EQ(buffer.GetStoredSize(), 136u + 1024u + 400u);
    EXPECT_EQ(buffer.GetRecordsPerBlock(1), 10u);
    EXPECT_EQ(buffer.FindBlock(130), 1u);
    EXPECT_EQ(buffer.GetBlockTime(1).GetSeconds(), -1.0);
    // Generation 1 from construction, plus one for each of the two AddBlock calls.
    EXPECT_EQ(buffer.GetStoredGeneration(), 3);
    buffer.Unlock();
}

// The counter lets readers notice changes. AddBlock raises it once, and the unlock that ends a
// changing exclusive lock raises it again.
TEST_F(MultiIPCBufferTest, AddBlockThenUnlockRaisesTheChangeCounterByTwo)
{
    MultiIPCBuffer buffer("X");
    ASSERT_TRUE(buffer.LockExclusive(INFINITE));
    buffer.AddBlock(1, 64);
    buffer.Unlock();
    ASSERT_TRUE(buffer.LockShared(INFINITE));
    EXPECT_EQ(buffer.GetChangeCounter(), 2);
    buffer.Unlock();

    // Writing a record moves the block counter; reading moves nothing.
    ASSERT_TRUE(buffer.LockExclusive(INFINITE));
    // Asking for a writable record under the exclusive lock counts as a write to the block. The
    // same call under a shared lock, further down, leaves the block counter at 1.
    buffer.GetRecord(0, 0)[0] = 7;
    buffer.Unlock();
    ASSERT_TRUE(buffer.LockShared(INFINITE));
    EXPECT_EQ(buffer.GetChangeCounter(), 3);
    EXPECT_EQ(buffer.GetBlockChangeCounter(0), 1);
    EXPECT_EQ(buffer.GetRecord(0, 0)[0], 7);
    EXPECT_EQ(buffer.GetBlockChangeCounter(0), 1);
    buffer.Unlock();
    // An exclusive lock that changes nothing must not look like an update, so the counter stays at
    // 3.
    ASSERT_TRUE(buffer.LockExclusive(INFINITE));
    buffer.Unlock();
    ASSERT_TRUE(buffer.LockShared(INFINITE));
    EXPECT_EQ(buffer.GetChangeCounter(), 3);
    buffer.Unlock();
}

TEST_F(MultiIPCBufferTest, BadIndexesAreRefused)
{
    MultiIPCBuffer buffer("X");
    ASSERT_TRUE(buffer.LockExclusive(INFINITE));
    buffer.AddRingBlock(5, 100, 10);
    // Written as try and catch because the message is checked too; FAIL covers the case where
    // nothing is thrown. With one block present, index 1 is the first invalid one.
    try {
        buffer.GetBlockSize(1);
        FAIL();
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "IPCBuffer: Invalid block index");
    }
    EXPECT_THROW(buffer.RemoveBlock(1), std::out_of_range);
    try {
        // The ring has 100 / 10 = 10 records, so 11 lies outside it.
        buffer.SetNewestRecord(0, 11);
        FAIL();
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "IPCBuffer: Invalid record index");
    }
    buffer.Unlock();
}

TEST_F(MultiIPCBufferTest, RingOfAHundredAfterHundredFiftyWrites)
{
    MultiIPCBuffer buffer("X");
    ASSERT_TRUE(buffer.LockExclusive(INFINITE));
    // Gives the ring index 1, so its data does not start at offset 0.
    buffer.AddBlock(1, 32);
    const std::uint32_t ring = buffer.AddRingBlock(2, 100 * 8, 8);
    EXPECT_TRUE(buffer.IsRingBlock(ring));
    // An empty ring answers with its record count, one past the last valid index, so callers must
    // compare before reading that record.
    EXPECT_EQ(buffer.GetLastRecordIndex(ring), 100u); // empty
    std::uint32_t filled = 0;
    for (std::uint32_t i = 0; i < 150; ++i)
        filled = buffer.AddRingRecord(ring, &i, sizeof i);
    EXPECT_EQ(filled, 100u);
    EXPECT_EQ(buffer.GetRecordCount(ring), 100u);
    EXPECT_EQ(buffer.ReadDescriptor(ring).nextWrite, 50u);
    EXPECT_EQ(buffer.GetLastRecordIndex(ring), 49u);
    std::uint32_t newest = 0;
    std::memcpy(&newest, buffer.ReadRecord(ring, 49), sizeof newest);
    EXPECT_EQ(newest, 149u);

    // Making the last slot the newest wraps the next write position to 0.
    buffer.SetNewestRecord(ring, 99);
    EXPECT_EQ(buffer.ReadDescriptor(ring).nextWrite, 0u);
    buffer.SetNewestRecord(ring, 9);
    EXPECT_EQ(buffer.GetLastRecordIndex(ring), 9u);
    // A null source leaves the ring as it is and returns the current fill count.
    EXPECT_EQ(buffer.AddRingRecord(ring, nullptr, 4), 100u); // nothing written
    buffer.Unlock();
}

TEST_F(MultiIPCBufferTest, LargerRingRecordGrowsTheRecordsAndKeepsTheirNumber)
{
    MultiIPCBuffer buffer("X");
    ASSERT_TRUE(buffer.LockExclusive(INFINITE));
    const std::uint32_t ring = buffer.AddRingBlock(2, 10 * 8, 8);
    const std::uint32_t after = buffer.AddBlock(3, 16);
    // Marks the last byte of the following block, which has to move when the ring in front of it
    // grows.
    buffer.GetBlockData(after)[15] = 0x5A;
    for (std::uint32_t i = 0; i < 12; ++i)
        buffer.AddRingRecord(ring, &i, sizeof i);
    // Twelve writes into ten slots leave the newest in slot 1, so the larger record goes to slot
    // 2.
    EXPECT_EQ(buffer.GetLastRecordIndex(ring) + 1, 2u);

    const char text[30] = "a record larger than before";
    const char extra[10] = "and more";
    // The two parts are stored one after the other as a single record of 30 + 10 = 40 bytes.
    buffer.AddRingRecord(ring, text, sizeof text, extra, sizeof extra);
    const std::uint32_t needed = sizeof text + sizeof extra;
    // Growth adds a tenth as reserve: 40 + 4 = 44 bytes per record, and 440 for the ten records.
    EXPECT_EQ(buffer.GetRecordSize(ring), needed + needed / 10);
    EXPECT_EQ(buffer.GetRecordsPerBlock(ring), 10u);
    EXPECT_EQ(buffer.GetBlockSize(ring), (needed + needed / 10) * 10);
    const std::uint8_t* written = buffer.ReadRecord(ring, 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(written), text);
    EXPECT_STREQ(reinterpret_cast<const char*>(written + sizeof text), extra);
    std::uint32_t kept = 0;
    std::memcpy(&kept, buffer.ReadRecord(ring, 1), sizeof kept);
    EXPECT_EQ(kept, 11u); // older records survive the growth
    EXPECT_EQ(buffer.ReadBlockData(after)[15], 0x5A);
    EXPECT_EQ(buffer.ReadDescriptor(after).dataOffset, buffer.GetBlockSize(ring));
    buffer.Unlock();
}

TEST_F(MultiIPCBufferTest, RemoveResizeAndTruncateKeepTheOtherBlocks)
{
    MultiIPCBuffer buffer("X");
    ASSERT_TRUE(buffer.LockExclusive(INFINITE));
    for (std::int32_t id = 1; id <= 3; ++id) {
        const std::uint32_t index = buffer.AddBlock(id, 8 * static_cast<std::uint32_t>(id), 4);
        // Fills each block with its own id, so bytes that end up in the wrong block after a move
        // are recognised. The blocks hold 8, 16 and 24 bytes.
        std::fill_n(buffer.GetBlockData(index), buffer.GetBlockSize(index), static_cast<std::uint8_t>(id));
        buffer.SetRecordCount(index, buffer.GetRecordsPerBlock(index));
    }
    // Growing the first block from 8 to 12 bytes shifts both later blocks by 4. Its old contents
    // and record size stay.
    buffer.ResizeBlock(0, 12, true);
    EXPECT_EQ(buffer.GetRecordSize(0), 4u);
    EXPECT_EQ(buffer.ReadBlockData(0)[7], 1);
    EXPECT_EQ(buffer.ReadBlockData(0)[8], 0); // new space is zero
    EXPECT_EQ(buffer.ReadDescriptor(1).dataOffset, 12u);
    EXPECT_EQ(buffer.ReadBlockData(2)[23], 3);

    // Read before the removal, because index 2 no longer exists afterwards.
    const std::int32_t counterOfLast = buffer.GetBlockChangeCounter(2);
    buffer.RemoveBlock(1);
    EXPECT_EQ(buffer.GetBlockCount(), 2u);
    EXPECT_EQ(buffer.GetBlockId(1), 3);
    EXPECT_EQ(buffer.ReadDescriptor(1).dataOffset, 12u);
    // The block with id 3 was moved to a new index and offset, which counts as one change to it.
    EXPECT_EQ(buffer.GetBlockChangeCounter(1), counterOfLast + 1);
    EXPECT_EQ(buffer.ReadBlockData(1)[0], 3);
    // First and last byte together show that the whole block moved by the right distance.
    EXPECT_EQ(buffer.ReadBlockData(1)[23], 3);
    EXPECT_EQ(buffer.GetStoredSize(), 24u + 2 * 56u + 12u + 24u);

    // Asking to keep more blocks than there are changes nothing.
    buffer.TruncateBlocks(5);
    EXPECT_EQ(buffer.GetBlockCount(), 2u);
    buffer.TruncateBlocks(1);
    EXPECT_EQ(buffer.GetBlockCount(), 1u);
    EXPECT_EQ(buffer.GetStoredSize(), 24u + 56u + 12u);
    EXPECT_EQ(buffer.ReadBlockData(0)[0], 1);
    buffer.Unlock();
}

// The buffer's time is the latest of its block times: setting an earlier time on another block
// stores it there but does not pull the buffer back.
TEST_F(MultiIPCBufferTest, BlockTimeRaisesTheBufferTime)
{
    MultiIPCBuffer buffer("X");
    ASSERT_TRUE(buffer.LockExclusive(INFINITE));
    buffer.AddBlock(1, 8);
    buffer.AddBlock(2, 8);
    const CVYKTime later(2024, 3, 5, 12, 0, 0.0);
    const CVYKTime earlier(2024, 3, 5, 11, 0, 0.0);
    buffer.SetBlockTime(0, later);
    buffer.SetBlockTime(1, earlier);
    EXPECT_EQ(buffer.GetBlockTime(1), earlier);
    EXPECT_EQ(buffer.GetTime(), later);
    buffer.Unlock();
}

// A growth that fails must leave generation, block count and record size as they were, so the
// buffer stays usable.
TEST_F(MultiIPCBufferTest, FailedGrowthLeavesTheBufferUnchanged)
{
    MultiIPCBuffer buffer("X");
    ASSERT_TRUE(buffer.LockExclusive(INFINITE));
    const std::uint32_t ring = buffer.AddRingBlock(1, 40, 4);
    // Something that is no shared memory sits where the next generation goes.
    const std::string blocker = "/dev/shm" + kernel::PosixObjectName(kernel::ObjectKind::Mapping, "X_3");
    // The ring made generation 2, so the next segment would be X_3. A directory at that path makes
    // creating it fail.
    ASSERT_EQ(::mkdir(blocker.c_str(), 0700), 0);
    const std::string cause = "Could not create shared memory: X_3";
    // 24 + 2 * 56 + 40 + 1000 = 1176, the size with the second block added. The failing ring block
    // below has the same size and so the same text.
    const std::string failed = "Failed to create shared memory with size 1176: " + cause;

    EXPECT_THROW(
        try { buffer.AddBlock(2, 1000); } catch (const IpcBuffer::ResizeError& error) {
            // The inner catch compares the message and rethrows, so that EXPECT_THROW can still
            // check the type. AddBlock lets the ResizeError through, while the ring calls wrap its
            // text in an AddError.
            EXPECT_EQ(std::string(error.what()), failed);
            throw;
        },
        IpcBuffer::ResizeError);
    EXPECT_THROW(
        try { buffer.AddRingBlock(2, 1000, 10); } catch (const IpcBuffer::AddError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Failed to add ring block because resizing of the block failed: " + failed);
            throw;
        },
        IpcBuffer::AddError);
    // Eight bytes with the terminator, too large for a 4-byte record. A tenth of 8 rounds down to
    // 0, so ten records need 80 bytes and the segment 24 + 56 + 80 = 160.
    const char big[8] = "1234567";
    EXPECT_THROW(
        try { buffer.AddRingRecord(ring, big, sizeof big); } catch (const IpcBuffer::AddError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Failed to add ring record because resizing of the block failed: "
                      "Failed to create shared memory with size 160: " + cause);
            throw;
        },
        IpcBuffer::AddError);
    EXPECT_EQ(buffer.GetStoredGeneration(), 2);
    EXPECT_EQ(buffer.GetBlockCount(), 1u);
    EXPECT_EQ(buffer.GetRecordSize(ring), 4u);
    ::rmdir(blocker.c_str());
    buffer.Unlock();
}

TEST_F(MultiIPCBufferTest, ReaderInAnotherProcessRemapsTheNewGenerationAtItsNextLock)
{
    MultiIPCBuffer writer("X");
    // Created before the fork so that parent and child share them.
    testing::Signal opened, written;
    const pid_t reader = testing::Fork([&] {
        MultiIPCBuffer buffer("X");
        // This first lock maps generation 1. The return codes 1 to 3 tell the parent which step
        // failed.
        if (!buffer.LockShared(INFINITE) || buffer.GetBlockCount() != 0)
            return 1;
        // Released before notifying, as the writer waits for the exclusive lock without a time
        // limit.
        buffer.Unlock();
        opened.Notify();
        written.Await();
        if (!buffer.LockShared(INFINITE))
            return 2;
        const bool seen = buffer.GetBlockCount() == 1 && buffer.GetBlockId(0) == 127 &&
                          buffer.ReadBlockData(0)[99] == 42 && buffer.GetChangeCounter() == 2;
        buffer.Unlock();
        return seen ? 0 : 3;
    });
    // Without this wait the child might open the buffer after the growth and never have to replace
    // an old mapping.
    opened.Await();
    ASSERT_TRUE(writer.LockExclusive(INFINITE));
    const std::uint32_t block = writer.AddBlock(127, 100);
    writer.GetBlockData(block)[99] = 42;
    // AddBlock has counted once; the unlock brings the counter to the 2 that the reader expects.
    EXPECT_EQ(writer.GetChangeCounter(), 1);
    writer.Unlock();
    written.Notify();
    EXPECT_EQ(testing::Join(reader), 0);
}

} // namespace
} // namespace Vyk
