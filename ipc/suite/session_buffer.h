#pragma once
// The buffers that publish the survey session and the session history to
// the programs of one computer: one block (id 0) holding the object's MFC
// archive, stamped with the time of publication. Readers load only when the
// stamp has changed since their last read.
#include "ipc/named_ipc_buffer.h"
#include "ipc/suite/session_history.h"
#include "platform/mfc/carray.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The holder both buffers share: opening, publishing bytes and reading them back.
class CArchiveBlockBuffer
{
public:
    static constexpr int kBlockId = 0;
    static constexpr UINT kBlockSize = 51200;

    explicit CArchiveBlockBuffer(const CString& name);
    virtual ~CArchiveBlockBuffer();
    CArchiveBlockBuffer(const CArchiveBlockBuffer&) = delete;
    CArchiveBlockBuffer& operator=(const CArchiveBlockBuffer&) = delete;

    // reader 0: owner, adding the block; otherwise reader. Forgets the last
    // stamp. False when the buffer cannot be opened, locked or laid out.
    bool Open(int reader);
    void Close();
    bool IsOpen() const { return m_buffer != nullptr; }

    // Publishes ready archive bytes, opening as owner when needed. False when
    // the handle is a reader's, the lock cannot be had or the buffer is
    // damaged (logged).
    bool WriteBytes(const void* data, std::size_t length);
    bool WriteBytes(const CByteArray& bytes);

    // The whole block when it was published since the last read (changed
    // true); true with changed false and the array untouched when it was
    // not. False, with changed false and the array untouched, while nothing
    // can be read and when the block does not lie inside the mapped buffer
    // (a damaged or foreign writer). Never allocates more than the mapping.
    bool ReadBytes(CByteArray& bytes, bool* changed = nullptr);

    // The block's time stamp (UTC) seen at the last read; all zero before.
    const SYSTEMTIME& GetLastTime() const { return m_lastTime; }
    const CString& GetName() const { return m_name; }

private:
    CString m_name;
    std::unique_ptr<CNamedIpcBuffer> m_buffer;
    SYSTEMTIME m_lastTime{};
    std::int32_t m_lastCounter = 0;
};

// "CTRL_SESSION_BUFFER". The session object itself is archived by its own
// holder code; this one moves its archive bytes.
class SessionBuffer : public CArchiveBlockBuffer
{
public:
    SessionBuffer() : CArchiveBlockBuffer("CTRL_SESSION_BUFFER") {}
};

// "CTRL_SESSIONHISTORY_BUFFER" with a SessionHistory::CHistory.
class SessionHistoryBuffer : public CArchiveBlockBuffer
{
public:
    SessionHistoryBuffer() : CArchiveBlockBuffer("CTRL_SESSIONHISTORY_BUFFER") {}

    bool WriteHistory(SessionHistory::CHistory& history);
    // Loads the history only when it was published since the last read.
    // Archive exceptions (CArchiveException*, also for a damaged count)
    // pass to the caller.
    bool ReadHistory(SessionHistory::CHistory& history, bool* changed = nullptr);
};

// The history's archive in memory, and back.
void StoreHistory(SessionHistory::CHistory& history, std::vector<std::uint8_t>& bytes);
void LoadHistory(SessionHistory::CHistory& history, CByteArray& bytes);
