#pragma once
// The controller program's start-up and shutdown without windows: one copy
// per user and IPC namespace, the project settings, the document, the
// settings, the exit event and the worker thread; at the end the worker is
// asked to finish and the children it leaves are waited for.
#include "controller/main_frame_duties.h"
#include "controller/tallyvane_doc.h"
#include "ipc/ipc_event.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

class CTallyvaneApp
{
public:
    enum eStart : int {
        StartRunning = 0, // the worker runs
        StartSecondCopy,  // another copy runs in this namespace: end silently, code 0
        StartNoProject,   // string 2205 was shown: end with code 1
        StartFailed,      // the exit event or the worker could not be made: code 1
    };

    static constexpr std::chrono::milliseconds kWorkerStopWait{10000};
    static constexpr DWORD kChildWaitMs = 2000;

    // What the worker thread runs; tests replace it.
    using WorkerBody = std::function<void(CTallyvaneDoc*)>;
    // Makes the main window once the document and the frame duties exist;
    // its creation runs the duties' OnCreate. May throw (start fails).
    using FrameHook = std::function<void(CTallyvaneDoc&, CMainFrameDuties&)>;

    // An empty body runs the controller's worker; stopWait is how long
    // StopWorker waits for it. Never fails.
    explicit CTallyvaneApp(WorkerBody body = {}, std::chrono::milliseconds stopWait = kWorkerStopWait);
    // Stops the worker when still running and releases the instance lock.
    // A worker that did not end must have ended (or the process be ending)
    // before the application goes: the document goes with it. Never fails.
    ~CTallyvaneApp();
    CTallyvaneApp(const CTallyvaneApp&) = delete;
    CTallyvaneApp& operator=(const CTallyvaneApp&) = delete;

    // Names the thread, initialises the unit library, takes the instance
    // lock, loads the project settings, makes the document and the frame
    // duties (settings loaded), the exit event and the worker. Anything but
    // StartRunning leaves no worker and no exit event. watchProject is the
    // document's; without makeFrame the duties' OnCreate runs here. Never
    // throws beyond std::bad_alloc.
    eStart InitInstance(bool watchProject = true, const FrameHook& makeFrame = {});

    // Sets the exit event, waits up to 10 s (stopWait) for the worker, then waits up to
    // 2 s for each child whose handle the document holds and terminates the
    // ones still running. Returns false when the worker did not end in time
    // ("[E] Worker did not end in time" is logged; the thread keeps running
    // and the caller ends the process with code 1). Runs once; later calls
    // return the first result. Never fails otherwise.
    bool StopWorker();

    // Null before a successful start. Never fail.
    CTallyvaneDoc* GetDocument() { return m_document.get(); }
    CMainFrameDuties* GetFrame() { return m_frame.get(); }
    bool IsWorkerRunning() const { return m_workerRunning; }

    // The lock named after the window class, per user and IPC namespace;
    // false when another holder has it. Never fails otherwise.
    bool AcquireInstanceLock();
    void ReleaseInstanceLock();

private:
    WorkerBody m_body;
    std::chrono::milliseconds m_stopWait;
    HANDLE m_instanceLock = nullptr;
    std::unique_ptr<CTallyvaneDoc> m_document;
    std::unique_ptr<CMainFrameDuties> m_frame;
    std::unique_ptr<CIpcEvent> m_exitEvent;
    std::thread m_worker;
    std::future<void> m_workerEnded;
    bool m_workerRunning = false;
    bool m_stopped = false;
    bool m_stopResult = true;
};
