/*
 * Carries out the main window's work without drawing: loading and saving settings, reacting to
 * timer ids, timing a socket reset and closing in order. Most of it is passed on to the document;
 * the object itself keeps just the tick count, the last caption, the pending reset and the
 * callbacks. OnCreate loads the settings before use, the owner then feeds in timer ids and calls
 * Poll, and NextDue tells it how long it may sleep. OnClose ends the sequence by saving.
 */
#include "controller/main_frame_duties.h"

#include "controller/controller_settings.h"
#include "controller/main_window_sink.h"
#include "controller/tallyvane_app.h"
#include "link/message_log_file.h"
#include "core/os_info.h"
#include "core/process_helpers.h"
#include "core/unicode.h"
#include "platform/registry/registry.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

CMainFrameDuties::CMainFrameDuties(CTallyvaneDoc& document, CTallyvaneApp* app) : m_document(document), m_app(app) {}

void CMainFrameDuties::OnCreate()
{
    m_tickCount = 0;
    m_document.GetState().m_holdsSystemTimePrivilege = HasPrivilege("SeSystemtimePrivilege") ? 1 : 0;
    LoadSettings();
}

void CMainFrameDuties::LoadSettings()
{
    CControllerState& state = m_document.GetState();
    LoadControllerSettings(state);
    // Named after the program file, as its log folder's other files are; a
    // file that cannot be opened is said there.
    if (state.m_writeMessagesToFile.load() != 0)
        OpenMessageLogFile(m_document.GetProjectSettings(), GetModulePath(false));
    m_document.LoadSettings();
}

bool CMainFrameDuties::SaveSettings()
{
    // Each result is stored before they are combined, because chaining the calls with && would
    // skip the later groups after the first failure. The calls also fix the order in which the
    // rows are written.
    const bool frameRows = !m_saveFirst || m_saveFirst();
    const bool controllerRows = SaveControllerSettings(m_document.GetState());
    const bool frameFlags = !m_saveBetween || m_saveBetween();
    const bool documentRows = m_document.SaveSettings();
    return frameRows && controllerRows && frameFlags && documentRows;
}

bool CMainFrameDuties::ActsOnTimer(int id)
{
    // These ids must match the cases handled in OnTimer; an id added only there would not wake a
    // program without views.
    switch (id) {
    case kTickId:
    case TIMER_CLASSIFICATION:
    case TIMER_SERVER_SETTINGS:
    case TIMER_VERSION_INFO:
    case TIMER_RECEIVE_CLOSED:
    case kCloseDisplayManagerId: return true;
    default: return false;
    }
}

void CMainFrameDuties::OnTimer(int id)
{
    switch (id) {
    case kTickId:
        ++m_tickCount;
        // With kAliveTicks at 5, the fifth tick sends the command and the count starts again from
        // 0.
        if (m_tickCount * 1000 >= kAliveTicks * 1000) {
            m_tickCount = 0;
            m_document.HandToWorker(kAliveCommand);
        }
        return;
    case TIMER_CLASSIFICATION: {
        const CString caption = m_document.UpdateCaption();
        // The listener hears a caption once, not again at each classification timer that yields
        // the same text.
        if (caption != m_lastCaption) {
            m_lastCaption = caption;
            if (m_captionListener)
                m_captionListener(caption);
        }
        return;
    }
    case TIMER_SERVER_SETTINGS:
        // Without the mutex the check is left out this time, and the unlock is paired with a
        // successful lock only.
        if (m_document.LockMutex()) {
            m_document.CheckTimeSync();
            m_document.UnlockMutex();
        }
        return;
    case TIMER_VERSION_INFO: m_document.CheckServerVersion(); return;
    case TIMER_RECEIVE_CLOSED: m_document.OnConnectionLost(); return;
    case kCloseDisplayManagerId: m_document.CloseDisplayManager(); return;
    default:
        // The other ids only refresh views.
        return;
    }
}

bool CMainFrameDuties::ExecuteCommand(UINT id, Clock::time_point now)
{
    if (!m_document.ExecuteCommand(id))
        return false;
    // Only an enabled command gets here. A further reset during the wait moves the start, so the
    // full 2.5 s run again.
    if (id == ID_RESET_SOCKET) {
        m_resetPending = true;
        m_resetStart = now;
    }
    return true;
}

void CMainFrameDuties::Poll(Clock::time_point now)
{
    // The reset ends at the first Poll at or after the deadline, so how promptly it ends depends
    // on how often Poll is called.
    if (m_resetPending && now - m_resetStart >= kSocketResetTime) {
        m_resetPending = false;
        m_document.GetState().m_socketResetInProgress = 0;
    }
}

CMainFrameDuties::Clock::time_point CMainFrameDuties::NextDue(Clock::time_point nextTick) const
{
    // Counts the ticks that only count: with m_tickCount at 0, four pass before the sending one,
    // so it is due 4 s after nextTick. At 4 the next tick itself sends, and the result is
    // nextTick.
    const int countingTicks = std::max(0, kAliveTicks - m_tickCount - 1);
    Clock::time_point due = nextTick + std::chrono::seconds(countingTicks);
    if (m_resetPending)
        due = std::min(due, m_resetStart + kSocketResetTime);
    return due;
}

bool CMainFrameDuties::OnClose()
{
    const CString setsFolder = m_document.GetDisplaySetsFolder() + "\\";
    {
        // The worker still runs and changes the set under the mutex.
        const bool locked = m_document.LockMutex();
        // Only a set started or chosen is stored; nothing empty goes over the file.
        const dm::CSet* chosen = m_document.GetSetChoiceToStore();
        // The set is written inside the locked block, since chosen points into data the worker can
        // change.
        if (chosen != nullptr && !CActiveSetFile(setsFolder, true).Write(*chosen, false)) {
            CString file = setsFolder + GetActiveSetFileName(true);
            file.Replace('\\', '/');
            m_document.GetState().AddMessage("[E] The active-set file " + file + " could not be saved.");
        }
        if (locked)
            m_document.UnlockMutex();
    }
    std::error_code error;
    // The error_code form does not throw for a file system error, so a file that is absent or in
    // use does not interrupt closing.
    std::filesystem::remove("Session.vyk", error);
    const bool stopped = m_app == nullptr || m_app->StopWorker();
    // Settings are saved after the stop request, even if the worker did not end in time. A failed
    // save is reported as a message but does not change the result, which speaks of the worker
    // alone.
    if (!SaveSettings()) {
        const CString registry = Utf8ToAnsi(Vyk::registry::StoreFilePath());
        m_document.GetState().AddMessage("[E] The controller's settings could not all be saved to the registry file \"" +
                                         registry + "\"");
    }
    return stopped;
}
