/*
 * Starts the controller and takes it down again. The start takes the instance lock, checks the
 * project settings, then builds the document, the frame duties that refer to it, the exit event
 * and last the worker thread. The stop signals the worker, waits for it and then ends the
 * document's child processes. StopWorker acts once, and the destructor calls it when nobody has.
 */
#include "controller/tallyvane_app.h"

#include "controller/controller_notices.h"
#include "core/number_text.h"
#include "core/vlog.h"
#include "ipc/thread_role_name.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"
#include "platform/kernel/thread.h"
#include "platform/units/units.h"
#include "platform/win/last_error.h"

#include <exception>

CTallyvaneApp::CTallyvaneApp(WorkerBody body, std::chrono::milliseconds stopWait)
    : m_body(std::move(body)), m_stopWait(stopWait)
{
    if (!m_body)
        m_body = [](CTallyvaneDoc* document) { ControllerThreadProc(document); };
}

CTallyvaneApp::~CTallyvaneApp()
{
    if (m_workerRunning && !m_stopped)
        StopWorker();
    if (m_worker.joinable())
        m_worker.join();
    // The frame duties were made with a reference to the document, so they go first.
    m_frame.reset();
    m_document.reset();
    ReleaseInstanceLock();
}

bool CTallyvaneApp::AcquireInstanceLock()
{
    if (m_instanceLock != nullptr)
        return true;
    const CString name = LoadStringResource(42140);
    HANDLE lock = vyk::kernel::CreateMutex(false, (name.IsEmpty() ? CString("Class Tallyvane") : name).Str());
    if (lock == nullptr)
        return false;
    // CreateMutex also succeeds on a mutex that exists already; only the last error tells, so it
    // is read before another call can change it. The extra handle is closed, as it would keep the
    // name alive after the first copy ends.
    if (GetLastError() == static_cast<DWORD>(ERROR_ALREADY_EXISTS)) {
        vyk::kernel::CloseHandle(lock);
        return false;
    }
    m_instanceLock = lock;
    return true;
}

void CTallyvaneApp::ReleaseInstanceLock()
{
    if (m_instanceLock != nullptr)
        vyk::kernel::CloseHandle(m_instanceLock);
    m_instanceLock = nullptr;
}

CTallyvaneApp::eStart CTallyvaneApp::InitInstance(bool watchProject, const FrameHook& makeFrame)
{
    SetThreadNameApplication();
    ControlUnitDLL();
    if (!AcquireInstanceLock())
        return StartSecondCopy;
    {
        CProjectSettings project(FALSE, 0);
        if (project.LoadSettingsFile() == 0) {
            ControllerMessageBox(LoadStringResource(2205) + "\n" + project.DescribeLoadFailure(), kNoticeIconError);
            ReleaseInstanceLock();
            return StartNoProject;
        }
    }
    try {
        m_document = std::make_unique<CTallyvaneDoc>(watchProject);
        m_document->LoadProject();
        m_frame = std::make_unique<CMainFrameDuties>(*m_document, this);
        if (makeFrame)
            makeFrame(*m_document, *m_frame);
        else
            m_frame->OnCreate();
        CString exitName;
        exitName.Format("CYCLE_EXIT_%lu", static_cast<unsigned long>(vyk::kernel::GetCurrentProcessId()));
        m_exitEvent = std::make_unique<CIpcEvent>(exitName);
        // The task catches what the body throws, so m_workerEnded becomes ready on a throw as on a
        // return. StopWorker can wait on it with a limit, which join does not offer.
        std::packaged_task<void()> task([body = m_body, document = m_document.get()] { body(document); });
        m_workerEnded = task.get_future();
        m_worker = vyk::kernel::StartThread(ThreadRoleName("Worker"), std::move(task));
    } catch (const std::exception& error) {
        VLog::Print(VLog::Error, "The controller could not start: %s", error.what());
        m_exitEvent.reset();
        m_frame.reset();
        m_document.reset();
        ReleaseInstanceLock();
        return StartFailed;
    }
    m_workerRunning = true;
    return StartRunning;
}

bool CTallyvaneApp::StopWorker()
{
    if (!m_workerRunning || m_stopped)
        return m_stopResult;
    m_stopped = true;
    m_exitEvent->Set();
    WakeControllerWorker();
    if (m_workerEnded.wait_for(m_stopWait) != std::future_status::ready) {
        // A thread cannot be killed safely (it may hold locks other programs
        // share): the process ends instead, with code 1.
        GetControllerState()->AddMessage("[E] Worker did not end in time");
        m_stopResult = false;
        // Destroying a std::thread that is still joinable would end the process at once.
        m_worker.detach();
    } else {
        m_worker.join();
    }
    if (m_document)
        m_document->EndChildren(kChildWaitMs);
    // After a timeout the event is kept, since the worker may still use it.
    if (m_stopResult)
        m_exitEvent.reset();
    return m_stopResult;
}
