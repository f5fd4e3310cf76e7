#pragma once
// The controller's worker thread: both server connections, the display
// programs of the active set, the proxy, the user's commands and the remote
// commands of local programs. One pass of the loop does one small step of
// each and then waits in one poll until a link socket with a pending
// operation becomes ready, one of the named events it acts on is set, the
// main thread wakes the worker (WakeControllerWorker) or a timed step is due;
// the events are then tested without waiting after the poll.
#include "controller/socket_helper.h"
#include "display_manager/dm_worker.h"
#include "ipc/child_process.h"
#include "ipc/ipc_event.h"
#include "ipc/suite/remote_cmd.h"
#include "link/poll_wait.h"
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace boost::signals2 {
class scoped_connection;
}

class CControllerState;

namespace dm {
class CSet;
}

// What the worker needs of the document. The document implements it; its
// calls come from the worker thread.
class IWorkerDocument
{
public:
    virtual ~IWorkerDocument() = default;
    // The active set; only used while the document mutex is held. Never fails.
    virtual dm::CSet* GetActiveSet() = 0;
    // The display sets' folder, without trailing separator. Never fails.
    virtual CString GetDisplaySetsFolder() = 0;
    // Takes ownership of a process handle of a started child (the caller
    // holds the document mutex). Never fails: a null handle is ignored.
    virtual void AddChildHandle(HANDLE processHandle) = 0;
    // Closes and forgets the handles of children that ended; called without
    // the document mutex at each display cycle. Never fails.
    virtual void ReapChildHandles() = 0;
    // The first Display Settings of a connection arrived. False when the
    // document was busy (its mutex not taken in time) or the sockets are
    // being reset: the worker calls again, so the start-up set is not lost.
    // Never fails.
    virtual bool OnFirstDisplaySettings() = 0;
    // A later Display Settings arrived: the kinds offered follow its survey
    // set-up. False when the document was busy or the sockets are being
    // reset (the next Display Settings tries again). Never fails.
    virtual bool OnLaterDisplaySettings() { return true; }
};

// Wakes the worker's poll. Safe from any thread, also before a worker
// exists (the wake-up is then seen by the next poll). Never fails.
void WakeControllerWorker();

// The folder the display programs and the proxy are started from:
// VYK_DISPLAY_DIR when set and not empty, else the program's own folder.
// Without trailing separator. Never fails.
CString GetControllerDisplayDir();

class CWorker : public CObject, public dmWorker
{
public:
    // The exit of the children waits for acknowledgements at most this long
    // after the exit event, whatever "Timeout CMD_EXIT [ms]" says.
    // Kept well inside the 10 s the application gives the whole worker.
    static constexpr DWORD kMaxExitWaitMs = 6000;
    // The document mutex is never waited for longer.
    static constexpr int kDocumentMutexWaitMs = 2000;

    // document may be null (tests without one): no child handles are kept,
    // the active set is none. state defaults to the process-wide state; the
    // link's clock setter may be replaced (tests). Opens "DOC_MUX_<pid>"
    // (a missing mutex leaves Lock failing). Throws what SocketHelper's
    // constructor throws.
    explicit CWorker(IWorkerDocument* document, CControllerState* state = nullptr,
                     std::shared_ptr<IClockSetter> clockSetter = nullptr);
    // Disconnects the signals, deletes the proxy object and the reader; the
    // children's programs keep running. Never fails.
    ~CWorker() override;

    // Names the thread "Worker", connects the link's signals, raises the
    // thread's priority and opens "CYCLE_EXIT_<pid>". Returns 1; throws what
    // CIpcEvent throws when the exit event cannot be made.
    int Init();
    // Posts timer 100, runs passes until the exit event was seen, ends the
    // children and posts timer 101. Never throws beyond std::bad_alloc.
    void Run();
    // One pass of the loop without the wait: link steps, display manager,
    // reaping, user command, remote command, exit event. Returns false once
    // the loop is to end. Never throws beyond std::bad_alloc.
    bool RunPass();
    // The loop's one wait: a poll of at most waitMs (-1: no bound) over the
    // wake-up, the user-command, exit and remote-command events (through a
    // watch) and the link's pending sockets, never past the next timed step
    // (MsUntilDue); no wait while a link step can move on at once. Never
    // fails.
    void WaitForWork(int waitMs);
    // Milliseconds until the next timed step: the display manager's cycle
    // (which also brings the next look for the remote-command buffer), a
    // connect attempt after its back-off; 0 when one is due. Never fails.
    int MsUntilDue() const;

    // The pending user command, when the user-command event is set.
    void HandleUiCommand();
    // One command of the local remote-command queue, once enabled.
    void HandleRemoteCommand();
    // Slot of the link's child-command signal: writes the command to every
    // display and (except CMD_EXIT) the proxy and tells them all, then awaits
    // each one's acknowledgement against its own time-out from its telling.
    // A display that does not acknowledge CMD_EXIT is terminated.
    void BroadcastChildCommand(eChildCommands command);
    // Slot of the link's settings signal: starts the proxy once; true when
    // it runs.
    bool StartProxy();
    // Sends CMD_EXIT to every display and the proxy at once and awaits the
    // acknowledgements against one deadline; those that did not acknowledge
    // are terminated. The proxy object is deleted. Never fails.
    void ExitChildren();

    // dmWorker: the document mutex, waited for at most 2000 ms.
    bool Lock(const char* owner, int site, int flag) override;
    void Unlock(const char* owner, int site, int flag) override;
    // Writes the command and waits for the acknowledgement; CMD_EXIT
    // unacknowledged terminates the child. Once the worker is asked to end,
    // the wait ends within 100 ms (ExitChildren then ends the child).
    // Nothing for a null child.
    void SendChildCommand(CChildProcess* child, eChildCommands command, DWORD timeoutMs) override;
    // Null without a document.
    dm::CSet* GetActiveSet() override;
    bool StartDisplay(sDspEntry* entry) override;

    // The time-out a command waits for: timeoutMs, or when 0 the command's
    // configured default; a configured 0 becomes 5. Never fails.
    static DWORD CommandTimeout(const CControllerState& state, eChildCommands command, DWORD timeoutMs);

    SocketHelper& GetLink() { return m_link; }
    CChildProcess* GetProxy() const { return m_proxy.get(); }
    bool AreRemoteCommandsEnabled() const { return m_remoteCommandsEnabled; }
    bool HasRemoteCommandReader() const { return m_remoteReader != nullptr; }
    int GetStartIndex() const { return m_startIndex; }
    DWORD GetProcessId() const { return m_processId; }
    // Asks Run to end after the current pass, as the exit event does but
    // without the children's exit (tests). Never fails.
    void RequestStop()
    {
        m_stopRequested = true;
        WakeControllerWorker();
    }
    // The exit event is set or a stop was asked for. Never fails.
    bool ExitRequested() const;

private:
    void OnClockSet();
    void OnFirstSettings();
    // Tells the child a command waits in its buffer.
    void NotifyChild(CChildProcess& child);
    // The acknowledgement's wait in slices, so that the worker's end never
    // waits for a child's answer; false when not acknowledged by the deadline.
    bool AwaitAcknowledgement(CChildProcess& child, std::chrono::steady_clock::time_point deadline);
    bool LockDocumentMutex(int waitMs);
    void UnlockDocumentMutex();
    void GiveHandleToDocument(HANDLE processHandle);
    void AddMessage(const CString& text);

    IWorkerDocument* m_document;
    CControllerState& m_state;
    SocketHelper m_link;
    std::vector<boost::signals2::scoped_connection> m_connections;
    HANDLE m_documentMutex = nullptr;
    DWORD m_processId = 0;
    int m_startIndex = 1;
    bool m_stop = false;
    std::atomic<bool> m_stopRequested{false};
    std::unique_ptr<CIpcEvent> m_exitEvent;
    std::unique_ptr<CRemoteCmd> m_remoteReader;
    // The remote-command buffer is looked for once when the channel is
    // enabled or its reader dropped, then at each display cycle: each look
    // sweeps the shared-memory folder, far too dear for every pass.
    bool m_remoteLookDue = false;
    bool m_remoteCommandsEnabled = false;
    // The document was busy at the first Display Settings: asked again each pass.
    bool m_firstSettingsPending = false;
    std::unique_ptr<CChildProcess> m_proxy;
    // Kept between passes so the idle loop does not allocate.
    std::vector<pollfd> m_pollDescriptors;
    std::vector<std::pair<CChildProcess*, std::chrono::steady_clock::time_point>> m_told;
    // Makes the named events the loop acts on wake its poll.
    CWorkerEventWatch m_watch;
};

// The worker thread's body: makes the worker, runs Init and Run, closes both
// connections and deletes the worker. Returns 0. Never throws.
int ControllerThreadProc(IWorkerDocument* document);
