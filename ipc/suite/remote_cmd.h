#pragma once
// The remote-command channel: a buffer that holds one command at a time and
// a manual-reset event that says one is waiting. The sender queues commands
// and hands the oldest over once the receiver has taken the previous one;
// the receiver accepts a command only when its time stamp is later than the
// last one it accepted and its id is not 0.
//
// Buffer blocks, in order: id 1 (int32 command), id 4 (the buffer's own name,
// 14 bytes), id 34 (464-byte payload), id 36 (int32 value).
#include "core/vyk_time.h"
#include "ipc/ipc_event.h"
#include "ipc/named_ipc_buffer.h"
#include "platform/mfc/carray.h"
#include "platform/mfc/cobject.h"
#include "platform/mfc/csync.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CRemoteCmd : public CObject
{
public:
    static constexpr int kPayloadSize = 464;
    static constexpr int kNameLength = 13;

    enum eRole : int
    {
        ROLE_CLOSED = 1,
        ROLE_RECEIVER = 2,
        ROLE_SENDER = 3,
    };

    struct sCmdData
    {
        SYSTEMTIME time; // UTC; becomes the block time stamps
        std::int32_t command;
        std::int32_t reserved1;
        BYTE payload[kPayloadSize];
        std::int32_t value;
        std::int32_t reserved2;
    };

    // "REMOTE_CMDBUF" and "REMOTE_EVENT".
    CRemoteCmd();
    // The prefix's first 6 characters followed by "_CMDBUF" and "_EVENT".
    explicit CRemoteCmd(const CString& prefix);
    // "%d_RCMDBUF" and "%d_REVT".
    explicit CRemoteCmd(int processId);
    ~CRemoteCmd() override;

    void Close();

    // Sender. FALSE when the buffer cannot be locked or is damaged.
    BOOL Create();
    BOOL CreateForProcess(int processId);
    // Queue a command (payload: 464 readable bytes, or null for zeros).
    int PostCommand(int command, const SYSTEMTIME& time, const void* payload);
    int PostValue(int command, const SYSTEMTIME& time, int value);
    int Send();
    BOOL IsIdle() const;
    void ClearQueue();
    INT_PTR GetQueueLength();
    // Straight into the buffer, without queue and event.
    int WriteCommand(const sCmdData& record);
    int WriteCommand(int command, const SYSTEMTIME& time, const void* payload, int value);

    // Receiver. FALSE while no process has the buffer open, or it has no
    // block or is damaged.
    BOOL Open();
    BOOL OpenForProcess(int processId);
    BOOL IsCommandPending() const;
    // 1 with the command when one later than the last accepted is waiting
    // (its time is the command block's stamp); 0 with the record zeroed
    // otherwise, also when the buffer's blocks do not lie inside the mapped
    // segment (a damaged or foreign writer). Never throws.
    int Receive(sCmdData* record);

    eRole GetRole() const { return m_role; }
    const CString& GetBufferName() const { return m_bufferName; }
    const CString& GetEventName() const { return m_eventName; }
    // The event that says a command waits (null while closed), for a
    // receiver that waits for it beside other work.
    HANDLE GetEventHandle() const { return m_event ? m_event->GetHandle() : nullptr; }

private:
    void SetNames(const CString& buffer, const CString& event);
    void SetProcessNames(int processId);
    bool IsEventSet() const;
    void WriteBlocks(const sCmdData& record);
    // WriteBlocks under the buffer's lock (a buffer damaged by another writer
    // is logged and left as it is); with signal the event is set under the
    // same lock, so a receiver that takes the record and resets the event
    // under it never resets a setting meant for a later record. False when
    // the lock was not had.
    bool WriteLocked(const sCmdData& record, bool signal = false);
    // The record's time, moved to at least 1 ms after the last one handed over.
    SYSTEMTIME NextStamp(const SYSTEMTIME& time);

    eRole m_role = ROLE_CLOSED;
    CString m_bufferName;
    CString m_eventName;
    std::unique_ptr<CNamedIpcBuffer> m_buffer;
    std::unique_ptr<CIpcEvent> m_event;
    CVYKTime m_lastAccepted;
    CVYKTime m_lastSent;
    CArray<sCmdData, const sCmdData&> m_queue;
    CCriticalSection m_queueLock;
};

static_assert(sizeof(CRemoteCmd::sCmdData) == 496);
static_assert(offsetof(CRemoteCmd::sCmdData, command) == 16);
static_assert(offsetof(CRemoteCmd::sCmdData, payload) == 24);
static_assert(offsetof(CRemoteCmd::sCmdData, value) == 488);
