#pragma once
// Brimlode's application core without windows: the one pending UI command and
// the event that tells the worker about it, the client rows the worker keeps
// for the client list, the notifications waiting for the user, the project
// settings, and the worker thread's start and bounded stop.
#include "link/poll_wait.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"
#include "settings/project_settings.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CIpcEvent;

// UI commands for the worker.
enum ServerUiCommand : int {
    kUiCommandNone = 0,
    kUiCommandSocketSettings = 1, // the command port changed: reset and listen on the new ports
    kUiCommandOutputSettings = 2, // the output group changed
    kUiCommandResetSockets = 3,   // close every connection and listen again
    kUiCommandExit = 4,           // leave the worker loop
};

// One connected controller as the client list shows it.
struct sClientRow
{
    CString address;
    CString hostName;
    int receivePort = 0;
    int transmitPort = 0;
    std::uint64_t bytesReceived = 0;
    std::uint64_t bytesSent = 0;
    SYSTEMTIME connectTime{}; // UTC
    CString version;
    CString timingText;
};

class CBrimlodeApp
{
public:
    // Never fails beyond std::bad_alloc.
    CBrimlodeApp();
    // Release, then empties the client rows. Never fails.
    ~CBrimlodeApp();
    CBrimlodeApp(const CBrimlodeApp&) = delete;
    CBrimlodeApp& operator=(const CBrimlodeApp&) = delete;

    // Creates (or opens) "UI Event %d" with this process id, once. Throws
    // what the event's constructor throws when the event cannot be made.
    void CreateUiEvent();
    // The UI event, or null before CreateUiEvent. Never fails.
    CIpcEvent* GetUiEvent() const;
    // Releases the UI event (the worker's own handle stays valid). Never fails.
    void DeleteUiEvent();

    // Stores the command first, then sets the UI event (when there is one)
    // and wakes the worker's wait. The windows post 1 to 3 through this, the
    // close posts 4. Never fails.
    void PostUiCommand(int command);
    // Ends the worker's wait between passes early; signalled for a UI
    // command and by whatever hands the worker new work. Never fails.
    CWakeSignal& GetWorkerWake() { return m_workerWake; }
    int GetPendingUiCommand() const { return m_pendingUiCommand.load(); }
    void SetPendingUiCommand(int command) { m_pendingUiCommand.store(command); }

    // Client rows, written by the worker on each pass. Never fail beyond
    // std::bad_alloc.
    void SetClientRows(std::vector<sClientRow> rows);
    std::vector<sClientRow> GetClientRows() const;
    bool HasClientRows() const;

    // Texts waiting for the notification window (the version check adds
    // them). Take empties the list. Never fail beyond std::bad_alloc.
    void AddNotification(const CString& text);
    std::vector<CString> TakeNotifications();

    // The project's folders; loaded by the program at start.
    CProjectSettings& GetProjectSettings() { return m_projectSettings; }

    // Cleared by the worker on the acquisition program's exit command, read
    // by the close. Never fail.
    std::atomic<bool> exitConfirmation{true};

    // Runs procedure on a new thread, once. False when a worker was started
    // already or the thread cannot be made (logged). Never throws.
    bool StartWorker(std::function<void()> procedure);
    // Posts UI command 4 and waits up to timeout for the worker to end. True
    // when it ended (joined) or never ran; false on time-out, the thread
    // then left running. Never fails.
    bool StopWorker(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
    // True while a started worker has not returned. Never fails.
    bool IsWorkerRunning() const;

    // Stops a worker still running (as StopWorker with its default time-out;
    // one that does not end is left running) and releases the UI event.
    // What the end of the application does; the one of the process does it
    // at exit. Never fails.
    void Release();

private:
    std::atomic<int> m_pendingUiCommand{0};
    mutable std::mutex m_eventMutex;
    std::unique_ptr<CIpcEvent> m_uiEvent;
    CWakeSignal m_workerWake;

    mutable std::mutex m_clientRowMutex;
    std::vector<sClientRow> m_clientRows;

    mutable std::mutex m_notificationMutex;
    std::vector<CString> m_notifications;

    CProjectSettings m_projectSettings{FALSE};

    mutable std::mutex m_workerMutex;
    std::condition_variable m_workerDone;
    bool m_workerStarted = false;
    bool m_workerFinished = false;
    std::thread m_worker;
};

// Registers the program's string resources: 20002, the "%s_%s" of share
// names, 20006, the version warning, and the texts of the windows. Never
// fails beyond std::bad_alloc.
void RegisterBrimlodeStringResources();

// The one application object of the process, made on first use (thread-safe)
// and never destroyed; released at exit. Never fails beyond the
// construction's std::bad_alloc.
CBrimlodeApp& GetBrimlodeApp();
