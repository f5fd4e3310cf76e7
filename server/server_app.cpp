/*
 * Carries commands, client rows and notifications between one worker thread and the rest of the
 * process, and starts and ends that thread. A command goes into a single atomic slot, then the UI
 * event and the wake signal tell the worker to look; rows and notifications pass through lists
 * with a mutex each. StopWorker posts the exit command and waits for the finished flag that the
 * thread sets last. Release stops the worker before it drops the UI event, because the exit
 * command is announced through that event.
 */
#include "server/server_app.h"

#include "core/number_text.h"
#include "core/vlog.h"
#include "ipc/ipc_event.h"
#include "ipc/thread_role_name.h"
#include "platform/kernel/thread.h"
#include "platform/win/never_destroyed.h"
#include "server/server_messages.h"

#include <unistd.h>

#include <cstdlib>

CBrimlodeApp::CBrimlodeApp() = default;

CBrimlodeApp::~CBrimlodeApp()
{
    Release();
    std::lock_guard guard(m_clientRowMutex);
    m_clientRows.clear();
}

void CBrimlodeApp::Release()
{
    if (!StopWorker()) {
        // A worker that does not end cannot be joined; leaving it is all
        // that is safe at this point.
        std::lock_guard guard(m_workerMutex);
        // Destroying a std::thread that is still joinable terminates the process, so the handle is
        // given up. A later Release finds nothing joinable and does not wait a second time.
        if (m_worker.joinable())
            m_worker.detach();
    }
    DeleteUiEvent();
}

void CBrimlodeApp::CreateUiEvent()
{
    std::lock_guard guard(m_eventMutex);
    // A second call keeps the existing event, so pointers handed out by GetUiEvent stay good.
    if (m_uiEvent)
        return;
    CString name;
    name.Format("UI Event %d", static_cast<int>(getpid()));
    m_uiEvent = std::make_unique<CIpcEvent>(name);
}

// The mutex covers only the read of the pointer; the event stays owned here, so the result must
// not be used after DeleteUiEvent.
CIpcEvent* CBrimlodeApp::GetUiEvent() const
{
    std::lock_guard guard(m_eventMutex);
    return m_uiEvent.get();
}

void CBrimlodeApp::DeleteUiEvent()
{
    std::lock_guard guard(m_eventMutex);
    m_uiEvent.reset();
}

void CBrimlodeApp::PostUiCommand(int command)
{
    // Stored before either signal, or a worker woken by them could still read the old value. There
    // is one slot and no queue: posting 2 and then 4 before the worker looks leaves only 4.
    m_pendingUiCommand.store(command);
    // Held across Set so that DeleteUiEvent on another thread cannot free the event in between.
    std::lock_guard guard(m_eventMutex);
    if (m_uiEvent)
        m_uiEvent->Set();
    m_workerWake.Signal();
}

void CBrimlodeApp::SetClientRows(std::vector<sClientRow> rows)
{
    std::lock_guard guard(m_clientRowMutex);
    m_clientRows = std::move(rows);
}

std::vector<sClientRow> CBrimlodeApp::GetClientRows() const
{
    std::lock_guard guard(m_clientRowMutex);
    return m_clientRows;
}

bool CBrimlodeApp::HasClientRows() const
{
    std::lock_guard guard(m_clientRowMutex);
    return !m_clientRows.empty();
}

void CBrimlodeApp::AddNotification(const CString& text)
{
    std::lock_guard guard(m_notificationMutex);
    m_notifications.push_back(text);
}

std::vector<CString> CBrimlodeApp::TakeNotifications()
{
    std::lock_guard guard(m_notificationMutex);
    std::vector<CString> taken;
    // The swap empties the list in the same locked step that reads it, so each text is handed to
    // one caller and none added meanwhile is lost.
    taken.swap(m_notifications);
    return taken;
}

bool CBrimlodeApp::StartWorker(std::function<void()> procedure)
{
    std::lock_guard guard(m_workerMutex);
    if (m_workerStarted)
        return false;
    try {
        m_workerFinished = false;
        // The mutex is held while the thread starts, so a procedure that returns at once waits at
        // doneGuard until m_workerStarted has been set.
        m_worker = vyk::kernel::StartThread(ThreadRoleName("Worker"), [this, procedure = std::move(procedure)] {
            procedure();
            std::lock_guard doneGuard(m_workerMutex);
            m_workerFinished = true;
            m_workerDone.notify_all();
        });
    } catch (const std::exception& error) {
        VLog::Print(VLog::Error, "Cannot start the worker thread: %s", error.what());
        return false;
    }
    // Set only on success, so a failed start may be tried again; it is not cleared when the worker
    // ends, which is what limits the object to one worker.
    m_workerStarted = true;
    return true;
}

bool CBrimlodeApp::StopWorker(std::chrono::milliseconds timeout)
{
    {
        std::lock_guard guard(m_workerMutex);
        if (!m_workerStarted || !m_worker.joinable())
            return true;
    }
    PostUiCommand(kUiCommandExit);
    std::this_thread::yield();
    std::unique_lock lock(m_workerMutex);
    // The predicate also catches a worker that finished before this wait began, whose notification
    // nobody heard.
    if (!m_workerDone.wait_for(lock, timeout, [this] { return m_workerFinished; }))
        return false;
    // Taking the handle out leaves m_worker not joinable, so the next StopWorker returns true at
    // once. The join itself runs without the mutex.
    std::thread worker = std::move(m_worker);
    lock.unlock();
    worker.join();
    return true;
}

bool CBrimlodeApp::IsWorkerRunning() const
{
    std::lock_guard guard(m_workerMutex);
    return m_workerStarted && !m_workerFinished;
}

// Never destroyed: a thread still running at exit may post a command, wake
// the worker or hand it rows. Where its end would have been, it is released
// all the same, so that its UI event does not outlive the process.
CBrimlodeApp& GetBrimlodeApp()
{
    static win::NeverDestroyed<CBrimlodeApp> app;
    // The static makes the registration happen once. The handler calls this function again at
    // exit, when both statics are already initialised, and simply gets the same object.
    static const bool releasedAtExit = std::atexit([] { GetBrimlodeApp().Release(); }) == 0;
    (void)releasedAtExit;
    return *app;
}

void RegisterBrimlodeStringResources()
{
    RegisterStringResource(20002, "%s_%s");
    RegisterStringResource(20006,
                           "Detected a different installed Zelvo version on new connected client computer, which may "
                           "result in unpredicted behavior\n\nClient %s %s\nClient version %s\n\nLocal version "
                           "%s\n\nIt is recommended to use the same Zelvo version");
    // The windows' texts.
    RegisterStringResource(57344, "Brimlode");
    RegisterStringResource(20000, "All computations");
    RegisterStringResource(20001, "Primary computation");
    RegisterStringResource(20003, "Please notice that this will disconnect one connected remote client\n\nSelect OK to "
                                  "continue, or Cancel to stay connected");
    RegisterStringResource(20004, "Please notice that this will disconnect %d connected remote clients\n\nSelect OK "
                                  "to continue, or Cancel to stay connected");
    RegisterStringResource(
        20005, "Are you sure that you want to apply the new settings?\nAll current connections will be reset.");
    RegisterStringResource(20007,
                           "This will temporarily disconnect all connected remote clients\nAre you sure you want "
                           "to continue?");
    RegisterStringResource(20008, "Dynamic Shares");
    RegisterStringResource(59144, "Tx:      0.00 KB/s Rx:      0.00 KB/s ");
    RegisterStringResource(59145, "Tx: %7.2f KB/s Rx: %7.2f KB/s");
    // Commands: the status-bar prompt, a line break, the tooltip.
    RegisterStringResource(32776, "Change the listening port\nBrimlode Settings");
    RegisterStringResource(32777, "Change what is sent to the clients and how often\nOutput Update rates");
    RegisterStringResource(32779, "Disconnect every client and listen again\nReset Sockets");
    RegisterStringResource(57664, "Show the program's version and credits\nAbout");
    RegisterStringResource(32793, "List error messages\nShow Error Messages");
    RegisterStringResource(32794, "List information messages\nShow Information Messages");
    RegisterStringResource(32795, "List debug messages\nShow Debug Messages");
}
