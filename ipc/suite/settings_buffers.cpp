/*
 * Moves one serialisable object between processes through the first block of a named shared
 * buffer. A write turns the object into archive bytes in m_bytes, and Publish copies them into the
 * block under the buffer's lock. A read has Fetch copy them out under the lock and deserialises
 * after the lock is gone. Both holder classes run on the same helpers but track their role
 * differently: CSettingsIpcBuffer by the last successful open, CSerializedIpcBuffer by a flag
 * fixed at construction plus whether it holds a buffer. Changes are noticed by comparing the
 * buffer's change counter with the one the last read remembered.
 */
#include "ipc/suite/settings_buffers.h"

#include "core/byte_vector_archive.h"
#include "core/time_conversions.h"
#include "ipc/suite/checked_block.h"

#include <algorithm>
#include <cstring>

namespace {

// CNamedIpcBuffer's block calls count from 1, while the MultiIPCBuffer calls here index from 0:
// block 1 and index 0 are the same block.
constexpr int kSettingsBlock = 1;

// Opens as owner and adds the holder's block to a buffer that has none.
// Null when the lock cannot be had.
std::unique_ptr<CNamedIpcBuffer> OpenOwner(const CString& name, int blockId)
{
    auto buffer = std::make_unique<CNamedIpcBuffer>(name, 1);
    if (!buffer->Lock())
        return nullptr;
    // Blocks that are already there stay as they are, whatever their id; Publish and Fetch compare
    // the id later.
    if (!buffer->HasBlocks()) {
        const UINT size = CSettingsIpcBuffer::kInitialBlockSize;
        buffer->AddBlocks(1, &blockId, &size, &size);
    }
    buffer->Unlock();
    return buffer;
}

bool Serialise(const Vyk::ISerializable& object, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    try {
        Vyk::ByteVectorArchive archive(bytes);
        object.serialize_to(archive, 0);
        return true;
    } catch (const Vyk::IArchiveException&) {
        // The callers return before Publish, so a failed archive leaves the shared block
        // untouched.
        return false;
    }
}

bool Deserialise(Vyk::ISerializable& object, std::vector<std::uint8_t>& bytes)
{
    try {
        Vyk::ByteVectorArchive archive(bytes);
        object.serialize_from(archive);
        return true;
    } catch (const Vyk::IArchiveException&) {
        return false;
    }
}

// Writes the bytes into block 1 when it is the holder's block.
bool Publish(CNamedIpcBuffer& buffer, int blockId, const std::vector<std::uint8_t>& bytes,
             const CVYKTime& time)
{
    // Data, time, record size and count change under one lock, so a reader that locks too cannot
    // see a half-written record.
    const CHeldBufferLock lock(buffer);
    if (!lock)
        return false;
    Vyk::MultiIPCBuffer& blocks = buffer.Buffer();
    if (blocks.GetBlockId(0) == blockId) {
        const auto length = static_cast<UINT>(bytes.size());
        // The block grows but is not shrunk. After 3000 bytes, an object of 200 leaves the block
        // at 3000 and sets the record size to 200, which marks where the valid bytes end.
        if (blocks.GetBlockSize(0) < length)
            blocks.ResizeBlock(0, length, true);
        // An empty archive is still published: record size 0, record count 1.
        if (length != 0)
            buffer.WriteBlock(kSettingsBlock, bytes.data(), length);
        buffer.WriteBlockTime(kSettingsBlock, TimeToSystemTime(time));
        blocks.SetRecordSize(0, length);
        blocks.SetRecordCount(0, 1);
    }
    return true;
}

struct ReadState
{
    std::int32_t& lastCounter;
    bool& changed;
    // Remember the counter also when block 1 holds no record.
    bool rememberEmpty;
};

// Copies block 1 into the bytes; false when there is nothing to read. The
// reader's lock refuses a damaged layout: block 1 lies inside the segment.
bool Fetch(CNamedIpcBuffer& buffer, int blockId, std::vector<std::uint8_t>& bytes, ReadState state)
{
    const CHeldBufferLock lock(buffer);
    if (!lock)
        return false;
    const Vyk::MultiIPCBuffer& blocks = buffer.Buffer();
    const bool ours = blocks.GetBlockId(0) == blockId;
    const bool filled = ours && blocks.GetRecordCount(0) != 0;
    // With rememberEmpty false, an empty block leaves the counter alone, so IsChanged can go on
    // reporting the change until a record is read.
    if (ours && (filled || state.rememberEmpty) && blocks.GetChangeCounter() != state.lastCounter) {
        state.changed = true;
        state.lastCounter = blocks.GetChangeCounter();
    }
    if (!filled)
        return false;
    const UINT size = buffer.GetBlockDataSize(kSettingsBlock);
    // Sized to the whole block and not cut down, so bytes past the current record may be left from
    // earlier reads.
    if (bytes.size() < blocks.GetBlockSize(0))
        bytes.resize(blocks.GetBlockSize(0));
    if (size != 0)
        std::memcpy(bytes.data(), blocks.ReadBlockData(0), size);
    return true;
}

// Compares without remembering, so asking does not use up the change. A failed lock counts as
// unchanged.
bool CounterMoved(CNamedIpcBuffer& buffer, std::int32_t lastCounter)
{
    const CHeldBufferLock lock(buffer);
    return lock && buffer.Buffer().GetChangeCounter() != lastCounter;
}

} // namespace

// --- CSettingsIpcBuffer ------------------------------------------------

CSettingsIpcBuffer::CSettingsIpcBuffer(const CString& name, int blockId) : m_name(name), m_blockId(blockId)
{
}

// m_bytes is kept, so GetBytes still gives the last bytes after closing.
void CSettingsIpcBuffer::Close()
{
    m_buffer.reset();
    m_state = STATE_CLOSED;
    m_lastCounter = 0;
}

bool CSettingsIpcBuffer::OpenWriter()
{
    Close();
    m_buffer = OpenOwner(m_name, m_blockId);
    if (!m_buffer)
        return false;
    m_state = STATE_WRITER;
    return true;
}

bool CSettingsIpcBuffer::OpenReader()
{
    Close();
    // A failed open keeps the handle until the next open or close.
    m_buffer = std::make_unique<CNamedIpcBuffer>(m_name, 0);
    // The lock is just a trial; whether block 1 is the holder's is left to each Fetch.
    if (!m_buffer->Lock())
        return false;
    m_state = STATE_READER;
    m_buffer->Unlock();
    return true;
}

bool CSettingsIpcBuffer::Write(const Vyk::ISerializable& object, const CVYKTime& time)
{
    // STATE_WRITER implies a buffer: OpenWriter sets it after a successful open and Close resets
    // both.
    if (m_state != STATE_WRITER || !Serialise(object, m_bytes))
        return false;
    return Publish(*m_buffer, m_blockId, m_bytes, time);
}

bool CSettingsIpcBuffer::WriteBytes(const void* data, std::size_t length, const CVYKTime& time)
{
    if (m_state != STATE_WRITER)
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Null data publishes an empty record whatever the length. The data must not point into
    // m_bytes itself, as assign does not allow that.
    m_bytes.assign(bytes, bytes + (data ? length : 0));
    return Publish(*m_buffer, m_blockId, m_bytes, time);
}

bool CSettingsIpcBuffer::Read(Vyk::ISerializable& object, bool& changed)
{
    changed = false;
    if (m_state != STATE_READER || !m_buffer)
        return false;
    if (!Fetch(*m_buffer, m_blockId, m_bytes, {m_lastCounter, changed, false}))
        return false;
    // A failure here can come with changed set to true, since Fetch has already remembered the
    // counter.
    return Deserialise(object, m_bytes);
}

bool CSettingsIpcBuffer::IsChanged()
{
    return m_state == STATE_READER && m_buffer && CounterMoved(*m_buffer, m_lastCounter);
}

// --- CSerializedIpcBuffer ----------------------------------------------

CSerializedIpcBuffer::CSerializedIpcBuffer(const CString& name, int blockId, bool writer)
    : m_name(name), m_blockId(blockId), m_writer(writer)
{
    // The result of opening is not kept; callers find it through IsOpen.
    if (m_writer)
        OpenWriter();
    else
        OpenReader();
}

void CSerializedIpcBuffer::Close()
{
    m_buffer.reset();
    m_lastCounter = 0;
}

bool CSerializedIpcBuffer::OpenWriter()
{
    // A writer that is already open is kept, where CSettingsIpcBuffer would close and open again.
    if (CanWrite())
        return true;
    Close();
    m_buffer = OpenOwner(m_name, m_blockId);
    return CanWrite();
}

bool CSerializedIpcBuffer::OpenReader()
{
    if (CanRead())
        return true;
    Close();
    m_buffer = std::make_unique<CNamedIpcBuffer>(m_name, 0);
    // Without blocks the buffer is dropped, so IsOpen is false and a later OpenReader tries
    // afresh.
    if (!m_buffer->HasBlocks())
        m_buffer.reset();
    return CanRead();
}

bool CSerializedIpcBuffer::Write(const Vyk::ISerializable& object, const CVYKTime& time)
{
    if (!CanWrite() || !Serialise(object, m_bytes))
        return false;
    return Publish(*m_buffer, m_blockId, m_bytes, time);
}

bool CSerializedIpcBuffer::WriteBytes(const void* data, std::size_t length, const CVYKTime& time)
{
    if (!CanWrite())
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    m_bytes.assign(bytes, bytes + (data ? length : 0));
    return Publish(*m_buffer, m_blockId, m_bytes, time);
}

bool CSerializedIpcBuffer::Read(Vyk::ISerializable& object, bool& changed)
{
    changed = false;
    if (!CanRead())
        return false;
    if (!Fetch(*m_buffer, m_blockId, m_bytes, {m_lastCounter, changed, true}))
        return false;
    return Deserialise(object, m_bytes);
}

bool CSerializedIpcBuffer::IsChanged()
{
    return CanRead() && CounterMoved(*m_buffer, m_lastCounter);
}
