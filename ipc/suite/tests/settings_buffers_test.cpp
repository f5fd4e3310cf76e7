/*
 * Exercises the shared buffers for settings and for grid update rectangles, each through a writer
 * and a reader that attach to the same named block. A settings holder must be opened in one role
 * before use; the writer replaces the single record, and the reader loads it and learns whether it
 * is new. The grid buffer keeps a ring of the last hundred rectangles with their times and answers
 * with the union of those after a given time. The last test damages the layout of all four blocks
 * in turn and expects the same reader objects to recover once it is restored.
 */
#include "ipc/suite/grid_update_buffer.h"
#include "ipc/suite/settings_buffers.h"

#include "ipc/tests/fuzz/raw_segment.h"
#include "ipc/tests/ipc_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using Vyk::testing::BlockState;
using Vyk::testing::Inspect;
using SettingsBufferTest = Vyk::testing::FreshNamespace;
using GridUpdateBufferTest = Vyk::testing::FreshNamespace;

// A settings object of the test's own: a count and that many bytes.
struct Blob : Vyk::ISerializable
{
    std::vector<std::uint8_t> bytes;
    // Counts the loads, which shows whether a holder deserialised again although nothing was new.
    mutable int reads = 0;

    explicit Blob(std::size_t size = 0, std::uint8_t fill = 0) : bytes(size, fill) {}

    // The count takes four bytes, so a Blob of n bytes makes a record of n + 4. The sizes expected
    // in the tests follow from this.
    void serialize_to(Vyk::IArchive& archive, unsigned) const override
    {
        archive.WriteInt32(static_cast<std::int32_t>(bytes.size()));
        archive.WriteBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    void serialize_from(Vyk::IArchive& archive) override
    {
        ++reads;
        std::int32_t size = 0;
        archive.ReadInt32(size);
        bytes.resize(static_cast<std::size_t>(size));
        archive.ReadBytes(bytes.data(), size);
    }
};

CVYKTime At(double unixSeconds)
{
    return CVYKTime(unixSeconds);
}

} // namespace

TEST_F(SettingsBufferTest, MonitorBlockGrowsAndKeepsItsSize)
{
    CMonitorSettingsBuffer writer;
    ASSERT_TRUE(writer.OpenWriter());
    EXPECT_EQ(writer.GetState(), CSettingsIpcBuffer::STATE_WRITER);
    // 2996 bytes and the count make 3000, which both the block and the record take as their size.
    ASSERT_TRUE(writer.Write(Blob(2996, 7), At(1.7e9)));
    BlockState state = Inspect("MONITOR_SETT");
    EXPECT_EQ(state.id, 127);
    EXPECT_EQ(state.size, 3000u);
    EXPECT_EQ(state.recordSize, 3000u);
    EXPECT_EQ(state.filled, 1u);

    ASSERT_TRUE(writer.Write(Blob(496, 8), At(1.7e9 + 1)));
    state = Inspect("MONITOR_SETT");
    // The shorter record of 496 + 4 bytes lowers the record size only; the block never shrinks
    // here.
    EXPECT_EQ(state.size, 3000u);
    EXPECT_EQ(state.recordSize, 500u);
    EXPECT_EQ(state.filled, 1u);

    CMonitorSettingsBuffer reader;
    ASSERT_TRUE(reader.OpenReader());
    Blob read;
    bool changed = false;
    ASSERT_TRUE(reader.Read(read, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(read.bytes, Blob(496, 8).bytes);
    EXPECT_FALSE(reader.IsChanged());
    ASSERT_TRUE(reader.Read(read, changed));
    EXPECT_FALSE(changed);
    // Unlike the history buffer, this reader loads the object on every successful Read, even when
    // the flag says that nothing has changed.
    EXPECT_EQ(read.reads, 2);

    // The same bytes with a later time still count as a new publication. Asking IsChanged twice
    // shows that the question alone does not mark it as seen; only a Read does.
    ASSERT_TRUE(writer.WriteBytes(writer.GetBytes().data(), writer.GetBytes().size(), At(1.7e9 + 2)));
    EXPECT_TRUE(reader.IsChanged());
    EXPECT_TRUE(reader.IsChanged());
}

TEST_F(SettingsBufferTest, BlockTimeIsTheWritersTimeToTheMillisecond)
{
    CTideSettingsBuffer writer;
    ASSERT_TRUE(writer.OpenWriter());
    ASSERT_TRUE(writer.Write(Blob(4), At(1700000000.1234)));
    CNamedIpcBuffer buffer("TIDE_SETTINGS_BUFFER", 0);
    ASSERT_TRUE(buffer.Lock());
    EXPECT_EQ(buffer.Buffer().GetBlockId(0), 130);
    // The block time drops the digits after the millisecond, so .1234 comes back as .123. Doubles
    // near 1.7e9 lie about 2.4e-7 apart, which is why the comparison needs a tolerance.
    EXPECT_NEAR(buffer.GetBlockTime(1) - At(1700000000.123), 0.0, 1e-6);
    buffer.Unlock();
}

TEST_F(SettingsBufferTest, WrongRoleAndMissingBlock)
{
    CTideSettingsBuffer reader;
    // No writer has created the block yet, so the open fails and the holder stays closed; reading
    // and writing through it must fail without changing that state.
    EXPECT_FALSE(reader.OpenReader());
    Blob blob(3);
    bool changed = true;
    EXPECT_FALSE(reader.Read(blob, changed));
    EXPECT_FALSE(changed);
    EXPECT_FALSE(reader.Write(blob, At(1)));
    EXPECT_EQ(reader.GetState(), CSettingsIpcBuffer::STATE_CLOSED);

    CTideSettingsBuffer writer;
    ASSERT_TRUE(writer.OpenWriter());
    // The roles exclude each other: a holder opened as writer cannot read back its own block.
    EXPECT_FALSE(writer.Read(blob, changed));
    // Opened, but nothing written yet: no record to read.
    ASSERT_TRUE(reader.OpenReader());
    EXPECT_FALSE(reader.Read(blob, changed));
    reader.Close();
    EXPECT_EQ(reader.GetState(), CSettingsIpcBuffer::STATE_CLOSED);
}

TEST_F(SettingsBufferTest, ReadThatCannotDeserialiseFails)
{
    CMonitorSettingsBuffer writer;
    ASSERT_TRUE(writer.OpenWriter());
    // A count beyond the whole block.
    const std::uint8_t shortBytes[] = {0x88, 0x13, 0, 0, 1};
    // The first four bytes are the count, 0x1388 or 5000 in little-endian order, with a single
    // data byte after them. The record itself is stored without complaint; the error has to come
    // from Read.
    ASSERT_TRUE(writer.WriteBytes(shortBytes, sizeof shortBytes, At(5)));
    CMonitorSettingsBuffer reader;
    ASSERT_TRUE(reader.OpenReader());
    Blob blob;
    bool changed = false;
    EXPECT_FALSE(reader.Read(blob, changed));
}

TEST_F(SettingsBufferTest, SharedDisplayFilesHoldersOpenAtConstruction)
{
    // Built before any writer exists, so its attempt to open in the constructor finds no block. It
    // stays usable, and the OpenReader at the end of the test succeeds.
    CSharedDisplayFilesBuffer early(false);
    EXPECT_FALSE(early.IsOpen());

    CSharedDisplayFilesBuffer writer(true);
    ASSERT_TRUE(writer.IsOpen());
    EXPECT_TRUE(writer.OpenWriter());

    CSharedDisplayFilesBuffer reader(false);
    ASSERT_TRUE(reader.IsOpen());
    Blob blob;
    bool changed = false;
    EXPECT_FALSE(reader.Read(blob, changed));
    EXPECT_TRUE(changed); // the block is there, without a record yet
    EXPECT_FALSE(reader.Write(blob, At(1)));

    ASSERT_TRUE(writer.Write(Blob(20, 3), At(1)));
    EXPECT_TRUE(reader.IsChanged());
    ASSERT_TRUE(reader.Read(blob, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(blob.bytes, Blob(20, 3).bytes);
    EXPECT_EQ(Inspect("SDF_BUFFER").id, 139);
    EXPECT_TRUE(early.OpenReader());
}

TEST_F(GridUpdateBufferTest, RingWrapsAfterAHundredRectangles)
{
    CGridUpdateRectangleBuffer writer;
    // Without OpenWriter the rectangle is not stored, and the call says so with 0 instead of 1.
    EXPECT_EQ(writer.AddRectangle(At(1), CRealRectPosUp(0, 1, 1, 0)), 0);
    ASSERT_TRUE(writer.OpenWriter());
    for (int i = 0; i < 101; ++i)
        ASSERT_EQ(writer.AddRectangle(At(1000 + i), CRealRectPosUp(i, i + 1, i + 1, i)), 1);

    CNamedIpcBuffer buffer("GRID_UPDATE_RECTANGLE", 0);
    ASSERT_TRUE(buffer.Lock());
    const Vyk::MultiIPCBuffer& b = buffer.Buffer();
    EXPECT_EQ(b.GetBlockId(0), 0);
    // The ring is 8 bytes for two counters, 100 times of 8 bytes and 100 rectangles of four
    // floats: 8 + 800 + 1600 = 2408. The offsets used below follow from this layout.
    ASSERT_EQ(b.GetBlockSize(0), 2408u);
    const std::uint8_t* data = b.ReadBlockData(0);
    std::int32_t count = 0, newest = 0;
    double time0 = 0;
    float left0 = 0;
    std::memcpy(&count, data, 4);
    std::memcpy(&newest, data + 4, 4);
    std::memcpy(&time0, data + 8, 8);
    std::memcpy(&left0, data + 8 + 800, 4);
    buffer.Unlock();
    // The 101st rectangle (i = 100) goes back to slot 0 with time 1100 and left 100, while the
    // count stays at its maximum of 100.
    EXPECT_EQ(count, 100);
    EXPECT_EQ(newest, 0);
    EXPECT_EQ(time0, 1100);
    EXPECT_EQ(left0, 100.0f);

    // Oldest first after the wrap: slots 1..99 hold 1001..1099, slot 0 1100.
    CGridUpdateRectangleBuffer reader;
    // Only times after 1050 count, so i runs from 51 to 100: the smallest left and bottom are 51,
    // the largest right and top 100 + 1. This reader is never opened explicitly; ReadUnion
    // attaches by itself.
    const CRealRectPosUp all = reader.ReadUnion(At(1050));
    EXPECT_EQ(all.left, 51);
    EXPECT_EQ(all.right, 101);
    EXPECT_EQ(all.bottom, 51);
    EXPECT_EQ(all.top, 101);
}

TEST_F(GridUpdateBufferTest, UnionOfTheRectanglesSinceATime)
{
    CGridUpdateRectangleBuffer writer;
    ASSERT_TRUE(writer.OpenWriter());
    CGridUpdateRectangleBuffer reader;
    EXPECT_EQ(reader.ReadUnion(At(0)), CRealRectPosUp());

    ASSERT_EQ(writer.AddRectangle(At(100), CRealRectPosUp(50, 60, 70, 40)), 1);
    ASSERT_EQ(writer.AddRectangle(At(200), CRealRectPosUp(0, 10, 5, 0)), 1);
    ASSERT_EQ(writer.AddRectangle(At(201), CRealRectPosUp(2, 12, 8, 1)), 1);
    ASSERT_EQ(writer.AddRectangle(At(202), CRealRectPosUp(4, 3, 6, -2)), 1);

    // The rectangles of 200, 201 and 202 take part, the one of 100 does not. As y points up, the
    // union takes the largest top, 12 out of 10, 12 and 3, and the smallest bottom, -2 out of 0, 1
    // and -2.
    const CRealRectPosUp u = reader.ReadUnion(At(150));
    EXPECT_EQ(u.left, 0);
    EXPECT_EQ(u.top, 12);
    EXPECT_EQ(u.right, 8);
    EXPECT_EQ(u.bottom, -2);
    // The limit is exclusive: a rectangle with exactly the given time is left out, so a caller can
    // pass the time of the last one it has handled.
    EXPECT_EQ(reader.ReadUnion(At(202)), CRealRectPosUp());

    // A rectangle added within the same millisecond is still seen.
    ASSERT_EQ(writer.AddRectangle(At(203), CRealRectPosUp(-5, 1, 1, 0)), 1);
    EXPECT_EQ(reader.ReadUnion(At(202)).left, -5);
}

// A buffer's data segment as raw bytes: taken, and replaced by others.
class SegmentSwap : public ipc_fuzz::RawSegmentWriter
{
public:
    using ipc_fuzz::RawSegmentWriter::RawSegmentWriter;

    // Copies under the exclusive lock, so no writer can change the segment halfway through. If the
    // lock fails, the result is empty.
    std::vector<std::uint8_t> Take()
    {
        std::vector<std::uint8_t> bytes;
        if (ResizableIPCBuffer::LockExclusive(INFINITE)) {
            const auto* data = static_cast<const std::uint8_t*>(m_data->Data());
            bytes.assign(data, data + m_data->Size());
            ResizableIPCBuffer::Unlock();
        }
        return bytes;
    }
};

// A reader of each holder over a damaged layout (a header of 2 blocks in a
// segment that holds none): it reads nothing new, keeps what it had, leaves
// the buffer unlocked for its writer, and reads again once it is mended.
TEST_F(SettingsBufferTest, DamagedLayoutIsNotReadAndLeavesTheBufferUnlocked)
{
    CMonitorSettingsBuffer monitorWriter;
    CTideSettingsBuffer tideWriter;
    CSharedDisplayFilesBuffer filesWriter(true);
    CGridUpdateRectangleBuffer gridWriter;
    ASSERT_TRUE(monitorWriter.OpenWriter() && tideWriter.OpenWriter() && filesWriter.IsOpen() &&
                gridWriter.OpenWriter());
    ASSERT_TRUE(monitorWriter.Write(Blob(8, 1), At(1.7e9)) && tideWriter.Write(Blob(8, 2), At(1.7e9)) &&
                filesWriter.Write(Blob(8, 3), At(1.7e9)));
    gridWriter.AddRectangle(At(1.7e9), CRealRectPosUp(10, 20, 30, 0));

    CMonitorSettingsBuffer monitor;
    CTideSettingsBuffer tide;
    CSharedDisplayFilesBuffer files(false);
    CGridUpdateRectangleBuffer grid;
    ASSERT_TRUE(monitor.OpenReader() && tide.OpenReader() && files.IsOpen());
    // A new Blob is filled on each call, so a value from an earlier read cannot pass for a fresh
    // one. This is why the settings holders report false while the layout is damaged.
    const auto settings = [](auto& holder, std::uint8_t fill) {
        Blob blob;
        bool changed = false;
        return holder.Read(blob, changed) && blob.bytes == Blob(8, fill).bytes;
    };
    struct Holder
    {
        const char* name;
        std::function<bool()> read; // true when the writer's value was read, now or before
        bool keepsItsValue;          // the grid's ring stays what was read last
    };
    const std::vector<Holder> holders = {
        {"MONITOR_SETT", [&] { return settings(monitor, 1); }, false},
        {"TIDE_SETTINGS_BUFFER", [&] { return settings(tide, 2); }, false},
        {"SDF_BUFFER", [&] { return settings(files, 3); }, false},
        {"GRID_UPDATE_RECTANGLE", [&] { return grid.ReadUnion(At(1.7e9 - 1)).right == 30.0; }, true},
    };
    for (const Holder& holder : holders) {
        // The first read has to succeed while the block is whole; it attaches the reader and gives
        // the grid the ring that it keeps during the damage.
        ASSERT_TRUE(holder.read()) << holder.name;
        SegmentSwap segment(holder.name);
        const std::vector<std::uint8_t> whole = segment.Take();
        // The segment is cut down to the bare header, which still announces two blocks.
        const Vyk::IpcBufferHeader damaged{2, 0, {}};
        ASSERT_TRUE(segment.Fill(reinterpret_cast<const std::uint8_t*>(&damaged), sizeof damaged));
        // The second round makes sure that a refused layout is refused again, not taken for a
        // known one after the first attempt.
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(holder.read(), holder.keepsItsValue) << holder.name;
        // A separate handle tries for the lock with a time limit, so a lock left behind by the
        // refused reads fails the test instead of hanging it.
        Vyk::MultiIPCBuffer writer(holder.name, 2000);
        ASSERT_TRUE(writer.LockExclusive(2000)) << holder.name << " left locked";
        writer.Unlock();
        // The original bytes go back unchanged, without a new publication by the writer, and the
        // same reader has to find its value in them again.
        ASSERT_TRUE(segment.Fill(whole.data(), whole.size()));
        EXPECT_TRUE(holder.read()) << holder.name;
    }
}
