/*
 * Passes commands one at a time from a sender to a receiver through a shared buffer and an event.
 * PostCommand and PostValue queue records; Send moves the oldest into the buffer and sets the
 * event, but only while the event is clear. Receive reads the blocks back and resets the event for
 * a record it accepts, which frees the channel for the next Send. m_queueLock protects the queue
 * between threads, the buffer's lock the blocks between processes. Create and Open fix the role,
 * and Send, the two Post calls and Receive return 0 in the wrong one.
 */
#include "ipc/suite/remote_cmd.h"

#include "core/time_conversions.h"
#include "core/vlog.h"
#include "ipc/suite/checked_block.h"
#include "platform/kernel/kernel_objects.h"

#include <cstring>
#include <exception>

namespace {

// Block numbers (from 1) and ids, in the order the sender adds them.
constexpr int kCommandBlock = 1;
constexpr int kNameBlock = 2;
constexpr int kPayloadBlock = 3;
constexpr int kValueBlock = 4;
constexpr int kBlockIds[] = {1, 4, 34, 36};
// Both arrays are indexed by block number minus 1. The name block has one byte more than the
// longest name, for the terminating zero.
constexpr UINT kBlockSizes[] = {4, CRemoteCmd::kNameLength + 1, CRemoteCmd::kPayloadSize, 4};

CString Cut(const CString& name)
{
    // Sender and receiver build their names through the same cut, so they still meet when a name
    // is too long: 123456_RCMDBUF becomes 123456_RCMDBU on both sides.
    return name.Left(CRemoteCmd::kNameLength);
}

CRemoteCmd::sCmdData MakeRecord(int command, const SYSTEMTIME& time, const void* payload, int value)
{
    CRemoteCmd::sCmdData record{};
    record.time = time;
    record.command = command;
    if (payload)
        std::memcpy(record.payload, payload, sizeof record.payload);
    record.value = value;
    return record;
}

// Record 1 of the block, at most `size` bytes of it (a shorter record leaves
// the rest zero): the buffer may come from another program, so the block is
// checked against the mapped segment first. May throw the buffer's errors.
bool ReadField(const Vyk::MultiIPCBuffer& buffer, int block, void* destination, std::size_t size)
{
    const auto index = static_cast<std::uint32_t>(block - 1);
    sCheckedBlock checked;
    // A record size of 0 passes ReadCheckedBlock but leaves nothing to read, so it counts as a
    // missing field.
    if (!ReadCheckedBlock(buffer, index, checked) || checked.recordSize == 0)
        return false;
    buffer.ReadRecord(index, 0, destination, static_cast<std::uint32_t>(size));
    return true;
}

} // namespace

CRemoteCmd::CRemoteCmd()
{
    SetNames("REMOTE_CMDBUF", "REMOTE_EVENT");
}

CRemoteCmd::CRemoteCmd(const CString& prefix)
{
    // Six characters and the seven of _CMDBUF make exactly kNameLength, so Cut takes nothing off.
    const CString head = prefix.Left(6);
    SetNames(head + "_CMDBUF", head + "_EVENT");
}

CRemoteCmd::CRemoteCmd(int processId)
{
    SetProcessNames(processId);
}

CRemoteCmd::~CRemoteCmd()
{
    Close();
}

void CRemoteCmd::SetNames(const CString& buffer, const CString& event)
{
    m_bufferName = Cut(buffer);
    m_eventName = Cut(event);
}

void CRemoteCmd::SetProcessNames(int processId)
{
    CString buffer;
    CString event;
    buffer.Format("%d_RCMDBUF", processId);
    event.Format("%d_REVT", processId);
    SetNames(buffer, event);
}

void CRemoteCmd::Close()
{
    // The queue and the last sent and accepted stamps are left alone: commands still queued can go
    // out after the next Create, and a receiver opened again does not accept an old command twice.
    m_buffer.reset();
    m_event.reset();
    m_role = ROLE_CLOSED;
}

bool CRemoteCmd::IsEventSet() const
{
    // A timeout of 0 only polls, and the manual-reset event stays set, so looking does not use the
    // signal up.
    return m_event && vyk::kernel::WaitForSingleObject(m_event->GetHandle(), 0) == WAIT_OBJECT_0;
}

// --- sender -------------------------------------------------------------

BOOL CRemoteCmd::Create()
{
    Close();
    try {
        m_event = std::make_unique<CIpcEvent>(m_eventName);
        m_buffer = std::make_unique<CNamedIpcBuffer>(m_bufferName, 1);
        const CHeldBufferLock lock(*m_buffer);
        if (!lock)
            return FALSE;
        // Blocks that exist already are kept with their contents; only an empty buffer is laid out
        // and named.
        if (!m_buffer->HasBlocks()) {
            m_buffer->AddBlocks(4, kBlockIds, kBlockSizes, kBlockSizes);
            char name[kNameLength + 1]{};
            std::memcpy(name, m_bufferName.GetString(), m_bufferName.GetLength());
            m_buffer->WriteRecord(kNameBlock, 1, name);
            m_buffer->Buffer().SetRecordCount(kNameBlock - 1, 1);
        }
    } catch (const std::exception& e) {
        // A buffer left damaged by another writer: no channel.
        VLog::Print(VLog::Error, "Remote command buffer '%s' not created: %s", m_bufferName.GetString(), e.what());
        Close();
        return FALSE;
    }
    m_role = ROLE_SENDER;
    return TRUE;
}

BOOL CRemoteCmd::CreateForProcess(int processId)
{
    SetProcessNames(processId);
    return Create();
}

int CRemoteCmd::PostCommand(int command, const SYSTEMTIME& time, const void* payload)
{
    if (m_role != ROLE_SENDER)
        return 0;
    CSingleLock lock(&m_queueLock, TRUE);
    m_queue.Add(MakeRecord(command, time, payload, 0));
    return 1;
}

int CRemoteCmd::PostValue(int command, const SYSTEMTIME& time, int value)
{
    if (m_role != ROLE_SENDER)
        return 0;
    CSingleLock lock(&m_queueLock, TRUE);
    m_queue.Add(MakeRecord(command, time, nullptr, value));
    return 1;
}

INT_PTR CRemoteCmd::GetQueueLength()
{
    CSingleLock lock(&m_queueLock, TRUE);
    return m_queue.GetSize();
}

int CRemoteCmd::Send()
{
    if (m_role != ROLE_SENDER)
        return 0;
    if (GetQueueLength() == 0)
        return 1;
    // A set event means the receiver has not taken the previous record, which a write now would
    // overwrite.
    if (!m_event || IsEventSet())
        return 0;
    sCmdData record;
    {
        CSingleLock lock(&m_queueLock, TRUE);
        // The queue lock was free since GetQueueLength, so another thread may have emptied the
        // queue.
        if (m_queue.GetSize() == 0)
            return 1;
        record = m_queue[0];
        m_queue.RemoveAt(0);
    }
    if (!m_buffer || !WriteLocked(record, true)) {
        CSingleLock lock(&m_queueLock, TRUE);
        // Back to the front, so the order of commands survives a failed lock; the next Send tries
        // this record again.
        m_queue.InsertAt(0, record);
        return 0;
    }
    return 1;
}

BOOL CRemoteCmd::IsIdle() const
{
    return m_role == ROLE_SENDER && m_event && !IsEventSet();
}

void CRemoteCmd::ClearQueue()
{
    CSingleLock lock(&m_queueLock, TRUE);
    // Resetting the event also withdraws the signal for a record already in the buffer, and the
    // channel counts as idle again.
    if (m_event)
        vyk::kernel::ResetEvent(m_event->GetHandle());
    m_queue.RemoveAll();
}

int CRemoteCmd::WriteCommand(const sCmdData& record)
{
    if (!m_buffer)
        return 0;
    WriteLocked(record);
    return 1;
}

bool CRemoteCmd::WriteLocked(const sCmdData& record, bool signal)
{
    const CHeldBufferLock lock(*m_buffer);
    if (!lock)
        return false;
    try {
        WriteBlocks(record);
    } catch (const std::exception& e) {
        VLog::Print(VLog::Error, "Remote command %d not written to '%s': %s", record.command,
                    m_bufferName.GetString(), e.what());
        return true; // a damaged buffer takes no command: dropped, not retried
    }
    if (signal)
        m_event->Set();
    return true;
}

int CRemoteCmd::WriteCommand(int command, const SYSTEMTIME& time, const void* payload, int value)
{
    return WriteCommand(MakeRecord(command, time, payload, value));
}

SYSTEMTIME CRemoteCmd::NextStamp(const SYSTEMTIME& time)
{
    CVYKTime stamp(TimeFromSystemTime(time));
    if (!stamp.IsValid())
        return time;
    // Stamps carry whole milliseconds; the receiver refuses a stamp that is
    // not later than the last one, so two commands of one millisecond would
    // stall the channel.
    if (m_lastSent.IsValid() && stamp - m_lastSent < 0.0005)
        stamp = CVYKTime(TimeFromSystemTime(TimeToSystemTime(m_lastSent + 0.0015)));
    m_lastSent = stamp;
    return TimeToSystemTime(stamp);
}

void CRemoteCmd::WriteBlocks(const sCmdData& record)
{
    const SYSTEMTIME stamp = NextStamp(record.time);
    Vyk::MultiIPCBuffer& buffer = m_buffer->Buffer();
    const auto write = [&](int block, const void* data) {
        m_buffer->WriteRecord(block, 1, data);
        m_buffer->WriteBlockTime(block, stamp);
        buffer.SetRecordCount(block - 1, 1);
    };
    // The three blocks get one stamp; Receive goes by the command block's. The name block is left
    // as Create wrote it.
    write(kCommandBlock, &record.command);
    write(kValueBlock, &record.value);
    write(kPayloadBlock, record.payload);
}

// --- receiver -----------------------------------------------------------

BOOL CRemoteCmd::Open()
{
    Close();
    // Nobody has made the buffer (no sender runs): opening it would only
    // make it empty and remove it again, at the cost of a sweep of the
    // namespace, and a receiver keeps trying.
    if (!CNamedIpcBuffer::IsHeld(m_bufferName))
        return FALSE;
    try {
        m_buffer = std::make_unique<CNamedIpcBuffer>(m_bufferName, 0);
        m_event = std::make_unique<CIpcEvent>(m_eventName);
        if (!m_buffer->HasBlocks()) {
            Close();
            return FALSE;
        }
    } catch (const std::exception& e) {
        // Closing the handle also gives up a lock it may still hold.
        VLog::Print(VLog::Error, "Remote command buffer '%s' not opened: %s", m_bufferName.GetString(), e.what());
        Close();
        return FALSE;
    }
    m_role = ROLE_RECEIVER;
    return TRUE;
}

BOOL CRemoteCmd::OpenForProcess(int processId)
{
    SetProcessNames(processId);
    return Open();
}

BOOL CRemoteCmd::IsCommandPending() const
{
    return m_role == ROLE_RECEIVER && IsEventSet();
}

int CRemoteCmd::Receive(sCmdData* record)
{
    if (m_role != ROLE_RECEIVER || !m_buffer || !record)
        return 0;
    sCmdData found{};
    CVYKTime stamp;
    bool read = false;
    bool accepted = false;
    // The lock spans the reads, the decision and the reset, so the fields belong to one record.
    if (const CHeldBufferLock lock(*m_buffer); lock) {
        try {
            const Vyk::MultiIPCBuffer& buffer = m_buffer->Buffer();
            read = ReadField(buffer, kCommandBlock, &found.command, sizeof found.command) &&
                   ReadField(buffer, kPayloadBlock, found.payload, sizeof found.payload) &&
                   ReadField(buffer, kValueBlock, &found.value, sizeof found.value);
            if (read)
                stamp = m_buffer->GetBlockTime(kCommandBlock);
        } catch (const std::exception& e) {
            VLog::Print(VLog::Error, "Remote command buffer '%s' not read: %s", m_bufferName.GetString(), e.what());
            read = false;
        }
        // A refused record leaves the event set, since only an accepted one resets it.
        accepted = read && stamp.IsValid() && stamp - m_lastAccepted > 0 && found.command != 0;
        // Under the lock: a sender sets the event for its next record only
        // after this, so that setting is never lost.
        if (accepted && m_event)
            vyk::kernel::ResetEvent(m_event->GetHandle());
    }
    if (!accepted) {
        *record = sCmdData{};
        return 0;
    }
    // Moved forward only on acceptance; the same buffer contents are refused from then on, as the
    // difference is no longer above 0.
    m_lastAccepted = stamp;
    found.time = TimeToSystemTime(stamp);
    *record = found;
    return 1;
}
