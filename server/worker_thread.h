#pragma once
// Brimlode's worker: takes the acquisition program's commands through the
// child side of the handshake, copies its buffers into the server state at
// the update rates of the three groups (intake), and hands the transmit side
// what to broadcast. Everything here runs on the worker thread.
#include "core/vyk_time.h"
#include "ipc/child_process.h"
#include "ipc/ipc_event.h"
#include "link/poll_wait.h"
#include "platform/mfc/cstring.h"
#include "server/encoder.h"
#include "server/receive_helper.h"
#include "server/server_app.h"
#include "server/server_document.h"
#include "server/server_state.h"
#include "server/transmit_helper.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class CWorkerThread
{
private:
    // Hands the encoder's broadcasts to the transmit side and wakes the
    // worker, whose next pass then starts sending them.
    class WakingEncoderClient : public IEncoderClient
    {
    public:
        WakingEncoderClient(TransmitHelper& transmit, CWakeSignal& wake) : m_transmit(transmit), m_wake(wake) {}
        void BroadcastCommand(std::int32_t command, bool atFront) override;

    private:
        TransmitHelper& m_transmit;
        CWakeSignal& m_wake;
    };

public:
    // document: the user's settings and the definitions (not owned, must
    // outlive the worker); state, app: the process's own by default. Never
    // fails beyond std::bad_alloc.
    explicit CWorkerThread(CBrimlodeDoc* document, CServerState* state = nullptr, CBrimlodeApp* app = nullptr);
    // Stops and joins the encoder, frees the wrappers. Never fails.
    ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // ---- the worker ----
    // Names the thread, asks for the time-critical priority, opens the child
    // channel of "Prefix" (none without it: logged, nothing is served) and
    // the UI and worker events. Throws what the events' constructors throw.
    void Init();
    // CMD_INIT: copies the user's settings, listens, starts the encoder
    // (once), connects the buffers and reads them all. An earlier start's
    // wrappers, session handles and definitions are released first. False,
    // nothing serviced, when the settings buffer has no block; false with
    // nothing released (the earlier start goes on serving) while its layout
    // is damaged. Never fails beyond std::bad_alloc.
    bool Start();
    // Takes and acts on at most one command of the acquisition program
    // (waiting up to waitMilliseconds for it) and acknowledges it; true only
    // for CMD_EXIT. False at once without a child channel. Never fails
    // beyond std::bad_alloc.
    bool HandleControllerCommand(DWORD waitMilliseconds = 1);
    // Acts on a set UI event; true for UI command 4. Never fails beyond
    // std::bad_alloc.
    bool HandleUiCommand();
    // Closes every connection and listens again on the state's ports.
    void ResetConnections();
    // Rebuilds the application's client rows. Never fails beyond std::bad_alloc.
    void UpdateClientRows();
    // One pass of the serving steps (nothing before a successful start).
    void RunPass();
    // The pass's one wait (WaitForWork for up to waitMs, -1: until there is
    // work or a timed step is due), then the parent's command and the UI
    // command; true to leave the loop.
    bool IdleWait(int waitMs);
    // Polls the worker's wake-up, the parent's command event and the UI
    // event (through a watch) and every socket with a pending operation, for
    // up to waitMs (-1: no bound) and never past the next timed step
    // (MsUntilDue); returns at once while a client or listener can take its
    // next step without waiting for anything. Never fails beyond
    // std::bad_alloc.
    void WaitForWork(int waitMs);
    // Milliseconds until the next timed step: a group's update (while a
    // client is connected), a listener's retry, a queued remote command
    // (looked at every millisecond until its receiver takes it); 0 when one
    // is due, -1 when none is timed. Never fails.
    int MsUntilDue();
    // True when a client or listener can move on in the next pass without a
    // socket becoming ready. Never fails.
    bool HasWorkNow();
    // Removes the shares, tells the parent, closes every socket, frees the
    // buffers and definitions. Never fails.
    void Shutdown();

    // ---- intake of the acquisition program's buffers ----
    // One pass over the three groups; nothing while no transmit client is
    // connected. Never fails beyond std::bad_alloc.
    void ProcessIpcData();
    // True, last set to now, when strictly more than interval seconds have
    // passed since last (an invalid last is always due). Never fails.
    bool IsGroupDue(CVYKTime& last, double interval);
    // Copies every lockable buffer of the group into its block wrappers; a
    // buffer that cannot be locked keeps what it had. Never fails beyond
    // std::bad_alloc.
    void PackBuffers(std::vector<std::unique_ptr<sBufferWrapper>>& wrappers, const std::vector<CString>& disabledNames);
    // The serialised empty record of the buffer's kind as the block's data;
    // empty data for a name without a kind. Never fails beyond std::bad_alloc.
    static void ReadResultBuffer(const CString& name, sBlockWrapper& block);
    // Keeps the records of reference-point nodes and of each object's own
    // node; a record whose node or object is unknown is dropped. Never fails
    // beyond std::bad_alloc.
    void FilterSteeredNodes(sBlockWrapper& block);
    // Copies size bytes at data into the block's own bytes (memory no
    // payload holds). Throws std::bad_alloc only.
    void CopyBlockData(sBlockWrapper& block, const std::uint8_t* data, std::size_t size);
    // True when the block's data is a plain copy of the block as it lies in
    // the buffer now (same descriptor and change counter, same data segment).
    static bool IsCopyCurrent(const sBlockWrapper& block, const Vyk::IpcBlockDescriptor& descriptor,
                              std::int32_t generation);
    // The raw block ids each Raw wrapper sends, from the observations of the
    // selected systems. Never fails beyond std::bad_alloc.
    void BuildRawBlockSelection();
    // Null for a name that is empty after trimming. The buffer need not
    // exist. Never fails beyond std::bad_alloc.
    static std::unique_ptr<sBufferWrapper> CreateBufferWrapper(const CString& name);
    static void FreeBufferWrappers(std::vector<std::unique_ptr<sBufferWrapper>>& wrappers);

    // Each reads one settings-like buffer into the server state and
    // broadcasts its message; false (logged where a line is given) when it
    // could not be read, the state's copy then kept (settings and history
    // bytes emptied). Never fail beyond std::bad_alloc.
    bool ReadSettingsBlocks();
    bool ReadSessionSettings();
    bool ReadSessionHistory();
    bool ReadMonitorSettings();
    bool ReadTideSettings();
    bool ReadSharedDisplayFiles();
    bool ReadEventSettings();
    // True when a non-empty union of the grid update rectangles was stored.
    bool ReadGridUpdateArea();
    // Bytes of another program decoded by an archive: a failed read of what
    // (false or an exception caught, whose text is given) is said when it
    // follows one that worked, and the first read that works after it is
    // said too; returns read. Never fails beyond std::bad_alloc.
    bool NoteOutsideRead(const char* what, bool read, const std::string& caught);

    // ---- what the intake works with ----
    // The settings buffer of the child channel (null without one).
    CNamedIpcBuffer* SettingsBuffer() const;
    // Takes the child channel (null: none). Never fails.
    void SetChildChannel(std::unique_ptr<CChildProcess> child);
    CChildProcess* GetChildChannel() const { return m_child.get(); }
    // The clock "now" is read from (UTC by default). Never fails.
    void SetClock(std::function<CVYKTime()> clock) { m_clock = std::move(clock); }
    CBrimlodeDoc& Document() { return *m_document; }

    bool running = false;
    bool displaySettingsPending = false;
    CVYKTime gridReadTime; // 1970-01-01, never changed: every rectangle in the ring counts
    // How long a pass waits for the encoder to pack what the pass handed it;
    // past it the encoder's broadcast wakes a later pass, as when it is behind.
    std::chrono::milliseconds longestPackingWait{20};

    TransmitHelper transmit;
    ReceiveHelper receive;

private:
    // What the encoder broadcasts through: outlives the encoder's thread.
    WakingEncoderClient m_encoderClient;

public:
    // Declared last: destroyed (its thread joined) before the sides it
    // broadcasts to.
    Encoder encoder;

private:
    CServerState& State() { return *m_state; }
    CVYKTime Now() const;
    // Block 34, second block of the position-4 buffer: reads the session
    // again when its identity record changed.
    void CheckSessionIdentity(CNamedIpcBuffer& buffer);
    void SelectCurrentComputation();
    // The names of block 1 of the settings buffer (locked by the caller).
    static std::vector<CString> ReadBufferNames(CNamedIpcBuffer& settings);
    // Moves the fresh definitions into the document under its output lock.
    void SwapComputationDefinitions(CAdjDefList& fresh);
    void ReloadComputationDefinitions();
    void ReleaseStart();
    // The session's line files as UNC paths; false, with what was caught,
    // when the bytes cannot be decoded (every exception of ours is caught).
    bool RewriteSessionPaths(std::vector<std::uint8_t>& bytes, std::string& caught);

    static constexpr const char* kSessionRead = "Session settings";

    CBrimlodeDoc* m_document;
    CServerState* m_state;
    CBrimlodeApp* m_app;
    std::unique_ptr<CChildProcess> m_child;
    std::function<CVYKTime()> m_clock;
    std::unique_ptr<CIpcEvent> m_uiEvent;
    std::unique_ptr<CIpcEvent> m_workerEvent;
    // Kept between passes, so a pass allocates nothing to wait.
    std::vector<pollfd> m_pollDescriptors;
    // When the last pass began; the wait after it ends no sooner than
    // kShortestPass later.
    std::chrono::steady_clock::time_point m_passStart;
    static constexpr std::chrono::milliseconds kShortestPass{1};
    // Makes the parent's command event and the UI event wake the poll.
    CWorkerEventWatch m_watch;
    bool m_encoderStarted = false;
    // The ticket of the latest packing the intake handed the encoder.
    std::uint64_t m_packingTicket = 0;
    // The bytes last read of each buffer: its reader hands out only what was
    // published since, and the session is rebuilt from them at every read.
    CByteArray m_sessionRaw;
    CByteArray m_historyRaw;
    // The session bytes that last failed to decode: not decoded again.
    std::vector<std::uint8_t> m_damagedSession;
    // The outside reads whose last attempt failed (said once).
    std::set<std::string> m_failedReads;
};

// The worker thread's procedure: Init, the loop until UI command 4, then
// Shutdown. Returns 0. Throws what Init throws.
int server_worker_thread_proc(CBrimlodeDoc* document);
