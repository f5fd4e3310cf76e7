/*
 * Publishes a ring of timed rectangles to other processes and answers which area changed since a
 * given time. AddRectangle puts a rectangle into m_ring, and Publish copies the items in use into
 * the block under the lock. ReadUnion opens a reader on demand, lets Fetch replace m_ring when the
 * block has changed, and joins the rectangles in the wanted time span. When the buffer has no
 * block or the lock is not had, ReadUnion works with the ring it already holds.
 */
#include "ipc/suite/grid_update_buffer.h"

#include "ipc/suite/checked_block.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kBlock = 1;
constexpr UINT kTimesOffset = 8;

UINT RectanglesOffset(std::int32_t count)
{
    // The rectangles follow the times in use, not the ring's capacity: 3 items put them at 8 + 24
    // = 32, a full ring at 808. Writer and reader must use the same count.
    return kTimesOffset + 8 * static_cast<UINT>(count);
}

} // namespace

double UnixSecondsOf(const CVYKTime& time)
{
    if (!time.IsValid())
        return 0.0;
    return (time.GetDay() - VykTimeConst::kUnixEpochDay) * VykTimeConst::kSecondsPerDay + time.GetSeconds();
}

bool CGridUpdateRectangleBuffer::OpenWriter()
{
    Close();
    m_buffer = std::make_unique<CNamedIpcBuffer>(m_name, 1);
    if (!m_buffer->Lock()) {
        m_buffer.reset();
        return false;
    }
    const int id = kBlockId;
    const UINT size = kBlockSize;
    m_buffer->AddBlocks(1, &id, &size, &size);
    m_state = STATE_WRITER;
    m_buffer->Unlock();
    return true;
}

bool CGridUpdateRectangleBuffer::OpenReader()
{
    Close();
    m_buffer = std::make_unique<CNamedIpcBuffer>(m_name, 0);
    if (!m_buffer->HasBlocks()) {
        m_buffer.reset();
        return false;
    }
    m_state = STATE_READER;
    return true;
}

void CGridUpdateRectangleBuffer::Close()
{
    // m_ring and the last stamp and counter stay, so a writer opened again still publishes the
    // earlier rectangles with its next one.
    m_buffer.reset();
    m_state = STATE_CLOSED;
}

int CGridUpdateRectangleBuffer::AddRectangle(const CVYKTime& time, const CRealRectBase& rectangle)
{
    if (m_state != STATE_WRITER)
        return 0;
    const sUpdateRectangle item{static_cast<float>(rectangle.left), static_cast<float>(rectangle.top),
                                static_cast<float>(rectangle.right), static_cast<float>(rectangle.bottom)};
    m_ring.Add(UnixSecondsOf(time), item);
    Publish();
    return 1;
}

void CGridUpdateRectangleBuffer::Publish()
{
    if (!m_buffer)
        return;
    const CHeldBufferLock lock(*m_buffer);
    if (!lock)
        return;
    const std::int32_t count = m_ring.count;
    m_buffer->WriteBlockAt(kBlock, 0, &m_ring.count, 4);
    m_buffer->WriteBlockAt(kBlock, 4, &m_ring.newest, 4);
    m_buffer->WriteBlockAt(kBlock, kTimesOffset, m_ring.times, 8 * count);
    m_buffer->WriteBlockAt(kBlock, RectanglesOffset(count), m_ring.items, sizeof(sUpdateRectangle) * count);
    m_buffer->StampBlock(kBlock);
}

void CGridUpdateRectangleBuffer::Fetch()
{
    // The reader's lock refuses a damaged layout: every block read below lies
    // inside the segment.
    const CHeldBufferLock lock(*m_buffer);
    if (!lock)
        return;
    SYSTEMTIME stamp{};
    m_buffer->ReadTime(&stamp);
    const Vyk::MultiIPCBuffer& buffer = m_buffer->Buffer();
    // Writes within one millisecond share the stamp; the change counter
    // tells them apart.
    const std::int32_t counter = buffer.GetChangeCounter();
    if ((std::memcmp(&stamp, &m_lastTime, sizeof stamp) == 0 && counter == m_lastCounter) ||
        buffer.GetBlockSize(0) < kBlockSize)
        return;
    const std::uint8_t* data = buffer.ReadBlockData(0);
    Ring ring;
    std::memcpy(&ring.count, data, 4);
    std::memcpy(&ring.newest, data + 4, 4);
    // The block is written by another program: keep to the ring's bounds.
    ring.count = std::clamp(ring.count, 0, kRingSize);
    // The clamped count sets both copy lengths and the rectangles' offset, so the clamp has to
    // come first.
    std::memcpy(ring.times, data + kTimesOffset, 8 * ring.count);
    std::memcpy(ring.items, data + RectanglesOffset(ring.count), sizeof(sUpdateRectangle) * ring.count);
    m_ring = ring;
    m_lastTime = stamp;
    m_lastCounter = counter;
}

CRealRectPosUp CGridUpdateRectangleBuffer::ReadUnion(const CVYKTime& since)
{
    if (!m_buffer)
        OpenReader();
    if (m_buffer)
        Fetch();

    // The margin of 0.1 ms leaves out a rectangle stamped exactly at since.
    const double lower = UnixSecondsOf(since) + 0.0001;
    // Fetch does not clamp newest, so it is tested before it serves as an index.
    const bool newestInside = m_ring.newest >= 0 && m_ring.newest < kRingSize;
    const double upper = newestInside ? m_ring.times[m_ring.newest] : 0.0;
    const int count = std::min(kRingSize, static_cast<int>(m_ring.count));
    // In a wrapped ring the oldest item follows the newest: with newest at 41 the walk runs from
    // slot 42 to 99 and then from 0 to 41.
    const int first = m_ring.HasWrapped() && newestInside ? m_ring.newest + 1 : 0;

    CRealRectPosUp result;
    for (int i = 0; i < count; ++i) {
        const int slot = (first + i) % kRingSize;
        const double t = m_ring.times[slot];
        if (t < lower || t > upper)
            continue;
        const sUpdateRectangle& r = m_ring.items[slot];
        result.Extend(r.left, r.top);
        result.Extend(r.right, r.bottom);
    }
    return result;
}
