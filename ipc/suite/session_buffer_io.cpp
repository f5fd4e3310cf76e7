/*
 * Turns a session into archive bytes and back, leaving transport and change detection to
 * SessionBuffer. Writing serializes into private memory first, so only a complete archive reaches
 * the shared block. Reading works on a copy of the block, and both directions ask the session
 * itself whether Serialize failed.
 */
#include "ipc/suite/session_buffer_io.h"

#include "platform/mfc/carchive.h"
#include "platform/mfc/cmemfile.h"

#include <cstdlib>
#include <memory>

namespace {

constexpr int kSessionIoArchiveBufferSize = 4096;

}  // namespace

int WriteSession(SessionBuffer& buffer, CSession& session)
{
    if (!buffer.IsOpen() && !buffer.Open(0))
        return 0;
    session.m_nContents = CSession::CONTENTS_ALL;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store, kSessionIoArchiveBufferSize);
        session.Serialize(ar);
        ar.Close();
    }
    // A session that failed part-way left a truncated archive: not published.
    if (session.SerializeFailed())
        return 0;
    const auto length = static_cast<std::size_t>(file.GetLength());
    // CMemFile allocates with malloc and Detach hands that memory over, hence free. The length is
    // taken first because Detach empties the file.
    const std::unique_ptr<BYTE, decltype(&std::free)> bytes(file.Detach(), &std::free);
    return buffer.WriteBytes(bytes.get(), length) ? 1 : 0;
}

bool ReadSession(SessionBuffer& buffer, CSession& session, bool* changed)
{
    if (changed != nullptr)
        *changed = false;
    CByteArray bytes;
    bool published = false;
    if (!buffer.ReadBytes(bytes, &published))
        return false;
    if (!published)
        return true;
    // The file reads the array's own memory, so bytes must outlive it and the archive.
    CMemFile file(bytes.GetData(), static_cast<UINT>(bytes.GetSize()));
    CArchive ar(&file, CArchive::load, kSessionIoArchiveBufferSize);
    session.m_nContents = CSession::CONTENTS_ALL;
    session.Serialize(ar);
    // A load that stopped part-way is no new session, whatever it changed.
    if (session.SerializeFailed())
        return false;
    if (changed != nullptr)
        *changed = true;
    return true;
}
