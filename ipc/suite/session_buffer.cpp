/*
 * Carries one MFC archive at a time between processes through a named shared buffer. Publishing
 * runs from WriteHistory through StoreHistory to WriteBytes; reading runs from ReadHistory through
 * ReadBytes to LoadHistory. Both directions open the buffer on first use and keep it open until
 * Close or destruction. The last stamp and change counter read are remembered, so an unchanged
 * publication is neither copied nor parsed.
 */
#include "ipc/suite/session_buffer.h"

#include "core/memory_files.h"
#include "core/vlog.h"
#include "ipc/suite/checked_block.h"
#include "platform/mfc/carchive.h"

#include <cstring>
#include <exception>

namespace {

constexpr UINT kArchiveBufferSize = 4096;

} // namespace

CArchiveBlockBuffer::CArchiveBlockBuffer(const CString& name) : m_name(name)
{
}

CArchiveBlockBuffer::~CArchiveBlockBuffer()
{
    Close();
}

// Forgetting the stamp and counter lets the next ReadBytes after a reopen deliver a block it had
// already delivered before.
void CArchiveBlockBuffer::Close()
{
    m_buffer.reset();
    m_lastTime = SYSTEMTIME{};
    m_lastCounter = 0;
}

bool CArchiveBlockBuffer::Open(int reader)
{
    Close();
    try {
        m_buffer = std::make_unique<CNamedIpcBuffer>(m_name, reader == 0 ? 1 : 0);
        // A reader stops here: it takes no lock and adds no block, because the layout belongs to
        // the owner.
        if (reader != 0)
            return true;
        const CHeldBufferLock lock(*m_buffer);
        if (!lock) {
            m_buffer.reset();
            return false;
        }
        const int id = kBlockId;
        const UINT size = kBlockSize;
        m_buffer->AddBlocks(1, &id, &size, &size);
    } catch (const std::exception& e) {
        // Unwinding has already destroyed the lock when this handler runs, so the buffer is not
        // released underneath it.
        VLog::Print(VLog::Error, "Buffer '%s' not opened: %s", m_name.GetString(), e.what());
        m_buffer.reset();
        return false;
    }
    return true;
}

bool CArchiveBlockBuffer::WriteBytes(const void* data, std::size_t length)
{
    if (!m_buffer && !Open(0))
        return false;
    // A reader's shared lock must never cover a write.
    if (!m_buffer->IsOwner())
        return false;
    const CHeldBufferLock lock(*m_buffer);
    if (!lock)
        return false;
    try {
        // The inner buffer counts blocks from 0 and its wrapper from 1, so the 0 and 1 in this
        // method name the same block.
        Vyk::MultiIPCBuffer& buffer = m_buffer->Buffer();
        const auto size = static_cast<UINT>(length);
        // The block only grows. With 51200 bytes, an archive of 60000 enlarges it, and a later one
        // of 100 overwrites just the front; the older bytes behind it stay and are copied by
        // readers too, but loading stops after the archive's last field.
        if (buffer.GetBlockSize(0) < size)
            buffer.ResizeBlock(0, size, true);
        if (size != 0)
            m_buffer->WriteBlock(1, data, size);
        // Stamped under the same lock as the data, so a reader holding the lock cannot pair new
        // bytes with the old stamp. A length of 0 also counts as a publication.
        m_buffer->StampBlock(1);
        buffer.SetRecordCount(0, 1);
    } catch (const std::exception& e) {
        VLog::Print(VLog::Error, "Buffer '%s' not written: %s", m_name.GetString(), e.what());
        return false;
    }
    return true;
}

bool CArchiveBlockBuffer::WriteBytes(const CByteArray& bytes)
{
    return WriteBytes(bytes.GetData(), static_cast<std::size_t>(bytes.GetSize()));
}

bool CArchiveBlockBuffer::ReadBytes(CByteArray& bytes, bool* changed)
{
    if (changed)
        *changed = false;
    if (!m_buffer && !Open(1))
        return false;
    // Held until the copy is done, because block.data points into the mapping and not at a private
    // copy.
    const CHeldBufferLock lock(*m_buffer);
    if (!lock)
        return false;
    // The block's size and place come from the writer: checked against the
    // mapped segment before anything is allocated or copied.
    const Vyk::MultiIPCBuffer& buffer = m_buffer->Buffer();
    sCheckedBlock block;
    if (!ReadCheckedBlock(buffer, 0, block)) {
        VLog::Print(VLog::Error, "Buffer '%s' holds no readable archive block", m_name.GetString());
        return false;
    }
    SYSTEMTIME stamp{};
    try {
        m_buffer->ReadBlockTime(1, &stamp);
    } catch (const std::exception& e) {
        VLog::Print(VLog::Error, "Buffer '%s' has no readable time stamp: %s", m_name.GetString(), e.what());
        return false;
    }
    // Two publications within one millisecond carry the same stamp; the
    // change counter tells them apart.
    const std::int32_t counter = buffer.GetChangeCounter();
    if (std::memcmp(&stamp, &m_lastTime, sizeof stamp) == 0 && counter == m_lastCounter)
        return true;
    bytes.SetSize(block.size);
    if (block.size != 0)
        std::memcpy(bytes.GetData(), block.data, block.size);
    // Remembered only after the copy: if SetSize throws, the same publication is still new at the
    // next call.
    m_lastTime = stamp;
    m_lastCounter = counter;
    if (changed)
        *changed = true;
    return true;
}

void StoreHistory(SessionHistory::CHistory& history, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    ByteVectorFile file;
    file.Attach(&bytes, TRUE);
    {
        CArchive ar(&file, CArchive::store, kArchiveBufferSize);
        history.Serialize(ar);
        // Closing flushes the archive's buffer into the file, so it has to come before Detach;
        // otherwise the tail of the history would be missing from bytes.
        ar.Close();
    }
    file.Detach();
}

void LoadHistory(SessionHistory::CHistory& history, CByteArray& bytes)
{
    CByteArrayFile file;
    file.Attach(&bytes, FALSE);
    CArchive ar(&file, CArchive::load, kArchiveBufferSize);
    history.Serialize(ar);
    ar.Close();
    file.Detach();
}

bool SessionHistoryBuffer::WriteHistory(SessionHistory::CHistory& history)
{
    std::vector<std::uint8_t> bytes;
    StoreHistory(history, bytes);
    return WriteBytes(bytes.data(), bytes.size());
}

// ReadBytes marks the publication as read before LoadHistory parses it. When the load throws,
// changed stays false, the history may be partly filled and the same publication is not offered
// again.
bool SessionHistoryBuffer::ReadHistory(SessionHistory::CHistory& history, bool* changed)
{
    bool fresh = false;
    CByteArray bytes;
    if (changed)
        *changed = false;
    if (!ReadBytes(bytes, &fresh))
        return false;
    if (!fresh)
        return true;
    LoadHistory(history, bytes);
    if (changed)
        *changed = true;
    return true;
}
