/*
 * Keeps the active display set, the options and the child processes, and passes the user's
 * commands to the worker. A command is checked, confirmed where needed, stored in the state, and
 * then the worker is woken. The active set follows the link: the first Display Settings restore or
 * reopen it, and a lost link saves it and puts it aside. Two members go along with m_activeSet:
 * m_choice decides which set name is stored for the next start, and m_failedLoadUntouched guards a
 * set file that could not be loaded. The document mutex protects the set between the worker and
 * the user's side.
 */
#include "controller/tallyvane_doc.h"

#include "controller/controller_notices.h"
#include "controller/controller_settings.h"
#include "core/desktop_helpers.h"
#include "core/file_functions.h"
#include "core/network_helpers.h"
#include "core/number_text.h"
#include "core/process_helpers.h"
#include "core/unicode.h"
#include "core/vlog.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"
#include "settings/checked_setting.h"
#include "settings/vyk_registry.h"

#include <climits>
#include <array>
#include <utility>
#include <cstring>

namespace tallyvane_doc_detail {

constexpr DWORD kSetsFolderType = 0x200000;
constexpr const char* kApplicationTitle = "Tallyvane";
constexpr const char* kSystemTimePrivilege = "SeSystemtimePrivilege";

// The classification words the caption knows, as the string table spells them.
constexpr std::array<UINT, 3> kClassificationStrings{42805, 42610, 42776};

// Kinds whose offer depends on the survey set-up, with the object-kind flag
// (0-based) that offers them.
struct sKindFlag
{
    int kind;
    int flag;
};
// {20, 4} means that kind 20 is offered while m_objectKindFlags[4] is not 0. Kinds 5 and 18 are
// missing because each depends on two conditions; OfferSurveyKinds works them out separately.
constexpr std::array<sKindFlag, 6> kKindFlags{{{7, 0}, {9, 1}, {16, 2}, {20, 4}, {21, 5}, {22, 3}}};
constexpr int kBundleDisplayKind = 5;
constexpr int kRawMultibeamKind = 18;

// Scoped ownership of the document mutex.
class DocumentMutexLock
{
public:
    // The wait can fail, and the object then exists without the mutex. Code that needs the mutex
    // must test Owned(); the destructor releases only what was taken.
    explicit DocumentMutexLock(CTallyvaneDoc& document) : m_document(document), m_owned(document.LockMutex()) {}
    ~DocumentMutexLock()
    {
        if (m_owned)
            m_document.UnlockMutex();
    }
    DocumentMutexLock(const DocumentMutexLock&) = delete;
    DocumentMutexLock& operator=(const DocumentMutexLock&) = delete;
    bool Owned() const { return m_owned; }

private:
    CTallyvaneDoc& m_document;
    bool m_owned;
};

} // namespace tallyvane_doc_detail

void RegisterTallyvaneStringResources()
{
    // This has to run before LoadStringResource is to find these texts. The placeholders must
    // match the arguments given where a text is formatted: 2206 takes the local, then the server
    // version, 2210 the privilege, then the user.
    RegisterStringResource(129, "%d.%d.%d.%d");
    RegisterStringResource(2115, "Waiting for data");
    // Commands: the status-bar prompt, then the toolbar's text.
    RegisterStringResource(32772, "Change the address and port of Brimlode\nIP Address");
    RegisterStringResource(32773, "Close and reopen the connection to Brimlode\nReset Socket");
    RegisterStringResource(32794, "Minimize the window when the connection is OK\nMinimize when Connection OK");
    RegisterStringResource(32785, "Show the window when the connection is lost\nPop Up when Connection is Lost");
    RegisterStringResource(57664, "Program information and version\nAbout");
    RegisterStringResource(32825, "Start, stop and arrange the displays\nDisplay Manager");
    RegisterStringResource(33007, "Choose the active display set\nSelect Display Set");
    RegisterStringResource(32952, "Stop recording\nStop");
    RegisterStringResource(32951, "Pause recording\nPause");
    RegisterStringResource(32950, "Start recording\nRecord");
    RegisterStringResource(32957, "Take a manual fix\nManual Fix (F9)");
    RegisterStringResource(32958, "Mark a man over board\nMan Over Board (F8)");
    RegisterStringResource(2205, "Project settings not found or invalid.\nPlease re-open project with Console.");
    RegisterStringResource(2206, "Detected a different installed Zelvo version on the Brimlode, which may result in "
                                 "unpredicted behavior.\n\nLocal version %s\nServer version %s\n\nIt is recommended "
                                 "to use the same Zelvo version.");
    RegisterStringResource(2207, "Are you sure you want to reverse current route '%s'?");
    RegisterStringResource(2208, "Are you sure you want to pause recording?");
    RegisterStringResource(2209, "Are you sure you want to stop recording?");
    RegisterStringResource(2210, "User lacks '%s' privilege\nPlease add privilege to user '%s' or switch user.\n"
                                 "Time synchronization on Tallyvane will be disabled.");
    RegisterStringResource(2211, "Brimlode does not allow time synchronization.\nPlease enable time synchronization "
                                 "on Brimlode\nTime synchronization on Tallyvane will be disabled.");
    RegisterStringResource(6041, "Do you really want to close active set '%s' ?");
    RegisterStringResource(6042, "Do you really want to switch to display set '%s' ?\n[This will close all active "
                                 "displays]");
    // AcquireInstanceLock names its mutex by this text and falls back to the same words when the
    // string is empty, so a copy without registered strings still meets one that has them. Change
    // both together.
    RegisterStringResource(42140, "Class Tallyvane");
    RegisterStringResource(42610, "Confidential");
    RegisterStringResource(42776, "Secret");
    RegisterStringResource(42805, "Unclassified");
    RegisterStringResource(42886, "Admin");
}

int InstallPinly()
{
    return 0;
}

// A null state means the one from GetControllerState. A state passed in must outlive the document,
// which keeps a reference and still uses it in the destructor.
CTallyvaneDoc::CTallyvaneDoc(bool watchProject, CControllerState* state)
    : m_state(state != nullptr ? *state : *GetControllerState()), m_project(watchProject ? TRUE : FALSE, 0)
{
    m_options.startupMode = 1;
    m_options.saveLayoutOnClose = 1;
    m_options.snap = 1;
    CString name;
    // The process id in the name keeps two controllers apart: process 4711 gets DOC_MUX_4711. A
    // failed creation is only logged; m_mutex then stays null and LockMutex answers false.
    name.Format("DOC_MUX_%lu", static_cast<unsigned long>(vyk::kernel::GetCurrentProcessId()));
    m_mutex = vyk::kernel::CreateMutex(false, name.Str());
    if (m_mutex == nullptr)
        VLog::Print(VLog::Error, "The document mutex %s could not be made", name.GetString());
    if (m_state.m_userCommandEvent == nullptr) {
        CString eventName;
        eventName.Format("CYCLE_UI_%lu", static_cast<unsigned long>(vyk::kernel::GetCurrentProcessId()));
        m_state.m_userCommandEvent = new CIpcEvent(eventName);
    }
    m_state.SetRecordState(0, 0);
}

CTallyvaneDoc::~CTallyvaneDoc()
{
    m_state.ReleaseUserCommandEvent();
    SaveActiveSet(GetDisplaySetsFolder() + "\\", m_options.saveLayoutOnClose == 1);
    // Closing a handle leaves the child process running. EndChildren is what waits for the
    // children and terminates them; it also empties the list, so after it this loop finds nothing.
    for (HANDLE handle : m_childHandles)
        vyk::kernel::CloseHandle(handle);
    m_childHandles.clear();
    if (m_mutex != nullptr)
        vyk::kernel::CloseHandle(m_mutex);
}

bool CTallyvaneDoc::LoadProject()
{
    return m_project.LoadSettingsFile() != 0;
}

bool CTallyvaneDoc::LockMutex(DWORD waitMs)
{
    if (m_mutex == nullptr)
        return false;
    const DWORD result = vyk::kernel::WaitForSingleObject(m_mutex, waitMs);
    // An abandoned mutex, whose owner ended without releasing it, still passes to the waiter, so
    // it counts as taken and has to be released.
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

bool CTallyvaneDoc::LockMutexUnabandoned(DWORD waitMs)
{
    if (m_mutex == nullptr)
        return false;
    const DWORD result = vyk::kernel::WaitForSingleObject(m_mutex, waitMs);
    // Abandoned means owned too, so the mutex is released here before false is returned; the
    // caller, told that it has nothing, would not release it. Call UnlockMutex only after true.
    if (result == WAIT_ABANDONED)
        vyk::kernel::ReleaseMutex(m_mutex);
    return result == WAIT_OBJECT_0;
}

const CString& CTallyvaneDoc::GetTemplateDatabaseText()
{
    // Copied into a member because the caller gets a reference: it stays valid with the document,
    // but the next call changes the text behind it.
    m_templateDatabaseText = m_state.GetText(CControllerState::TextTemplateDatabase);
    return m_templateDatabaseText;
}

void CTallyvaneDoc::UnlockMutex()
{
    if (m_mutex != nullptr)
        vyk::kernel::ReleaseMutex(m_mutex);
}

CString CTallyvaneDoc::GetDisplaySetsFolder()
{
    return m_project.GetFolderPath(tallyvane_doc_detail::kSetsFolderType, FALSE);
}

// --- commands ----------------------------------------------------------------

bool CTallyvaneDoc::IsRemoteControlPossible() const
{
    // The three flags are read one after another without a lock, so the answer is a snapshot that
    // may be out of date once returned.
    return m_state.m_displaySettingsReceived.load() != 0 && m_state.m_serverAllowsRemoteControl.load() != 0 &&
           m_state.m_enableRemoteControl.load() != 0;
}

int CTallyvaneDoc::GetCurrentLineKind(CString* name) const
{
    std::lock_guard lock(m_state.m_setupMutex);
    std::int32_t kind = 0;
    // memcpy reads the number from raw bytes whatever their alignment. m_setupMutex covers both
    // reads, so kind and name belong to the same line.
    std::memcpy(&kind, m_state.m_currentLine.data() + kCurrentLineKindOffset, sizeof kind);
    if (name != nullptr) {
        // The name field ends where the kind begins; it need not be terminated.
        const char* text = reinterpret_cast<const char*>(m_state.m_currentLine.data() + kCurrentLineNameOffset);
        const std::size_t room = kCurrentLineKindOffset - kCurrentLineNameOffset;
        *name = CString(std::string(text, strnlen(text, room)).c_str());
    }
    return kind;
}

bool CTallyvaneDoc::IsCommandEnabled(UINT id) const
{
    const bool remote = IsRemoteControlPossible();
    const bool recording = m_state.IsRecording() != 0;
    const bool paused = m_state.IsPaused() != 0;
    switch (id) {
    case ID_SERVER_ADDRESS:
    case ID_DISPLAY_OPTIONS: return true;
    case ID_DISPLAY_MANAGER:
    case ID_DISPLAY_SET_COMBO:
        // Known here, not only where a status view shows it: a headless run has none.
        return m_state.RefreshCurrentComputationKnown() && m_state.m_socketResetInProgress.load() == 0 &&
               m_displayManager == nullptr;
    case ID_RESET_SOCKET: return m_state.m_socketResetInProgress.load() == 0;
    case ID_MANUAL_FIX:
    case ID_MAN_OVER_BOARD: return remote;
    case ID_PREVIOUS_LINE:
    case ID_NEXT_LINE: return remote && !recording && !paused;
    case ID_REVERSE_LINE: return remote && !recording && !paused && GetCurrentLineKind(nullptr) != 0;
    case ID_PAUSE:
    case ID_SPLIT: return remote && recording && !paused;
    // Record also resumes. With remote control possible and recording and paused both set,
    // ID_RECORD and ID_STOP are on and ID_PAUSE is off; during a running recording ID_RECORD is
    // off.
    case ID_RECORD: return remote && (!recording || paused);
    case ID_STOP: return remote && (recording || paused);
    default: return false;
    }
}

bool CTallyvaneDoc::ExecuteCommand(UINT id)
{
    if (!IsCommandEnabled(id))
        return false;
    switch (id) {
    case ID_RECORD: OnRecord(); return true;
    case ID_PAUSE: OnPause(); return true;
    case ID_STOP: OnStop(); return true;
    case ID_SPLIT: OnSplit(); return true;
    case ID_PREVIOUS_LINE: OnPreviousLine(); return true;
    case ID_NEXT_LINE: OnNextLine(); return true;
    case ID_REVERSE_LINE: OnReverseLine(); return true;
    case ID_MANUAL_FIX: OnManualFix(); return true;
    case ID_MAN_OVER_BOARD: OnManOverBoard(); return true;
    case ID_RESET_SOCKET: OnResetSocket(); return true;
    // An enabled id can still end here: ID_SERVER_ADDRESS, for one, needs a dialog from the caller
    // and goes through OnServerAddress. True says that the handler ran, not that the user agreed.
    default: return false;
    }
}

void CTallyvaneDoc::HandToWorker(int command)
{
    // Stored before the wake: woken first, the worker could look, find no command and sleep again.
    m_state.HandOverUserCommand(command);
    WakeControllerWorker();
}

bool CTallyvaneDoc::ConfirmYesNo(UINT stringId, const CString& argument, UINT extraType)
{
    CString text;
    // The argument must fit the string: 2208 has no placeholder and is taken as it stands, while
    // 6041 needs the set's name. An empty argument for 6041 would show a bare '%s'.
    if (argument.IsEmpty())
        text = LoadStringResource(stringId);
    else
        text.Format(LoadStringResource(stringId).GetString(), argument.GetString());
    // Without a box to ask (0) the command goes on; a box that went with
    // its window is no yes.
    const int answer = ControllerMessageBox(text, kNoticeYesNo | extraType);
    return answer != kNoticeAnswerNo && answer != kNoticeAnswerCancel;
}

void CTallyvaneDoc::OnRecord()
{
    HandToWorker(ID_RECORD);
}

void CTallyvaneDoc::OnPause()
{
    // The second button, No, is the default, so a stray Enter does not pause the recording.
    if (ConfirmYesNo(2208, CString(), kNoticeIconQuestion | kNoticeDefaultButton2))
        HandToWorker(ID_PAUSE);
}

void CTallyvaneDoc::OnStop()
{
    if (ConfirmYesNo(2209, CString(), kNoticeIconQuestion | kNoticeDefaultButton2))
        HandToWorker(ID_STOP);
}

void CTallyvaneDoc::OnSplit()
{
    HandToWorker(ID_SPLIT);
}

void CTallyvaneDoc::OnPreviousLine()
{
    HandToWorker(ID_PREVIOUS_LINE);
}

void CTallyvaneDoc::OnNextLine()
{
    HandToWorker(ID_NEXT_LINE);
}

void CTallyvaneDoc::OnReverseLine()
{
    CString name;
    const int kind = GetCurrentLineKind(&name);
    // ExecuteCommand has checked this already, but the line can change between that check and
    // here. Kind 0 is not reversed, kind 2 only after a question, any other kind at once.
    if (kind == 0)
        return;
    // Unlike ConfirmYesNo, this goes on only with a plain yes: when no box could be shown, the
    // line stays as it is.
    if (kind == 2) {
        CString text;
        text.Format(LoadStringResource(2207).GetString(), name.GetString());
        // A question already on screen is not asked a second time.
        if (ShowMessageOnce(text, kNoticeYesNo | kNoticeIconQuestion) != kNoticeAnswerYes)
            return;
    }
    HandToWorker(ID_REVERSE_LINE);
}

void CTallyvaneDoc::OnManualFix()
{
    HandToWorker(ID_MANUAL_FIX);
}

void CTallyvaneDoc::OnManOverBoard()
{
    HandToWorker(ID_MAN_OVER_BOARD);
}

void CTallyvaneDoc::OnResetSocket()
{
    // Set before the hand-over, so that from this moment a second reset is refused, the display
    // commands are off, OnConnectionLost leaves the set open and both Display Settings handlers
    // answer false.
    m_state.m_socketResetInProgress = 1;
    HandToWorker(ID_RESET_SOCKET);
}

bool CTallyvaneDoc::OnServerAddress(const std::function<bool(CDiaIPAddress&)>& runModal)
{
    CDiaIPAddress dialog;
    {
        // The values are copied under the mutex, which is given back before the dialog runs; held
        // on, it would block the worker's use of it for as long as the dialog stays open.
        tallyvane_doc_detail::DocumentMutexLock lock(*this);
        if (lock.Owned()) {
            dialog.m_address = m_state.GetText(CControllerState::TextServerAddress);
            dialog.m_port = m_state.m_commandPort.load();
            dialog.m_remoteControl = m_state.m_enableRemoteControl.load() != 0;
            dialog.m_timeSync = m_state.m_enableTimeSync.load() != 0;
            dialog.m_serverAllowsRemoteControl = m_state.m_serverAllowsRemoteControl.load() != 0;
            dialog.m_serverAllowsTimeSync = m_state.m_serverAllowsTimeSync.load() != 0;
            dialog.m_holdsPrivilege = m_state.m_holdsSystemTimePrivilege.load() != 0;
        }
    }
    dialog.OnInitDialog();
    if (!runModal || !runModal(dialog))
        return false;
    {
        tallyvane_doc_detail::DocumentMutexLock lock(*this);
        if (lock.Owned()) {
            // The switches are stored before the address is compared, so they count even when the
            // address stays the same. CheckTimeSync may turn time synchronization off again at
            // once.
            m_state.m_enableRemoteControl = dialog.m_remoteControl ? 1 : 0;
            m_state.m_enableTimeSync = dialog.m_timeSync ? 1 : 0;
            CheckTimeSync();
        }
    }
    // False also stands for a dialog accepted with the same address and port: the worker is told
    // nothing. True means that ID_SERVER_ADDRESS was handed over.
    if (dialog.m_address == m_state.GetText(CControllerState::TextServerAddress) &&
        dialog.m_port == m_state.m_commandPort.load())
        return false;
    {
        tallyvane_doc_detail::DocumentMutexLock lock(*this);
        if (lock.Owned()) {
            m_state.SetText(CControllerState::TextServerAddress, dialog.m_address);
            m_state.SetText(CControllerState::TextServerName, dialog.m_address);
            m_state.m_commandPort = dialog.m_port;
        }
    }
    HandToWorker(ID_SERVER_ADDRESS);
    return true;
}

// --- operations ----------------------------------------------------------------

CString CTallyvaneDoc::GetActiveSetName()
{
    return m_activeSet.IsActive() ? m_activeSet.GetName() : CString();
}

bool CTallyvaneDoc::SelectDisplaySet(const CString& name)
{
    // The worker changes the set under the mutex; it is read under it too,
    // but not held while the question waits for an answer.
    CString current;
    bool displaysRun = false;
    {
        tallyvane_doc_detail::DocumentMutexLock lock(*this);
        current = GetActiveSetName();
        displaysRun = m_activeSet.CountActiveDisplays() > 0;
    }
    if (name == current)
        return false;
    // The name becomes part of a folder path below, so one that is not a plain name is refused
    // before anything is asked or saved.
    if (!name.IsEmpty() && !IsPlainSetName(name)) {
        m_state.AddMessage("[E] \"" + name + "\" is no display set name: the active set stays as it is.");
        return false;
    }
    // The empty name means closing the set. With "Day" open and a display running, an empty name
    // asks 6041 about "Day", while "Night" asks 6042 about "Night". Without running displays
    // nothing is asked.
    if (!current.IsEmpty() && displaysRun) {
        const bool yes = name.IsEmpty() ? ConfirmYesNo(6041, current) : ConfirmYesNo(6042, name);
        if (!yes)
            return false;
    }
    tallyvane_doc_detail::DocumentMutexLock lock(*this);
    if (!lock.Owned())
        return false;
    const CString setsFolder = GetDisplaySetsFolder() + "\\";
    // The old set is saved before Load or Clear replaces the contents of m_activeSet.
    if (!current.IsEmpty())
        SaveActiveSet(setsFolder, m_options.saveLayoutOnClose == 1);
    if (!name.IsEmpty()) {
        // SetActive follows whether or not Load succeeded: a set whose file could not be loaded is
        // then open without displays, which the flag remembers for SaveActiveSet.
        m_failedLoadUntouched = !m_activeSet.Load(setsFolder + name);
        if (m_failedLoadUntouched)
            SaySetNotLoaded(setsFolder, name);
        m_activeSet.UpdateAvailability(m_available);
        m_activeSet.SetActive(true, false);
    } else {
        m_activeSet.Clear();
        m_failedLoadUntouched = false;
    }
    m_activeSet.IncrementChangeCounter();
    // The user's choice, none included, replaces every earlier one.
    MakeActiveSetTheChoice();
    // None differs from NotMade: with None SaveSettings empties the stored name of the last active
    // set, with NotMade it leaves that name alone.
    if (name.IsEmpty())
        m_choice = eSetChoice::None;
    m_startupChoice = {};
    RefreshFrameSetCombo();
    return true;
}

void CTallyvaneDoc::SaySetNotLoaded(const CString& setsFolder, const CString& name)
{
    CString file = setsFolder + name + "\\" + MakeSetSettingsFileName(name);
    file.Replace('\\', '/');
    m_state.AddMessage("[E] The display set file " + file + " could not be loaded: the set \"" + name +
                       "\" has no displays, and its file is kept as it is until the set is changed.");
}

void CTallyvaneDoc::SaveActiveSet(const CString& setsFolder, bool useCurrentLayout)
{
    // Save gets this for the path used in the message. The tests below run left to right, so Save
    // is tried only for a named set that is no untouched failed load; reaching the message means
    // it was tried and failed.
    CString file;
    // A set without a name has nothing to save; one that holds only what a
    // failed load left is not saved, so that emptiness never goes over its
    // file. Once the user changed it, it is the user's set and saved.
    if (m_activeSet.GetName().IsEmpty() || m_failedLoadUntouched ||
        m_activeSet.Save(setsFolder, useCurrentLayout, &file))
        return;
    file.Replace('\\', '/');
    m_state.AddMessage("[E] The display set file " + file + " could not be saved.");
}

void CTallyvaneDoc::MakeActiveSetTheChoice()
{
    // The held copy is dropped together with the change, so m_setClearedByLoss has contents only
    // while m_choice is ClearedByLoss.
    m_choice = eSetChoice::Active;
    m_setClearedByLoss = dm::CSet();
}

void CTallyvaneDoc::OnActiveSetChangedByUser()
{
    m_failedLoadUntouched = false;
    // A set the display manager made (Add Display with none open) is the
    // user's choice as much as one chosen in the combo.
    if (m_activeSet.IsActive())
        MakeActiveSetTheChoice();
}

void CTallyvaneDoc::SaveActiveSetKeepingStoredLayout()
{
    SaveActiveSet(GetDisplaySetsFolder() + "\\", false);
}

void CTallyvaneDoc::RefreshFrameSetCombo()
{
    if (m_frame != nullptr)
        m_frame->RefreshSetCombo(GetDisplaySetsFolder(), GetActiveSetName());
}

bool CTallyvaneDoc::EditDisplayManagerOptions(const std::function<bool(sDisplayManagerOptions&)>& runModal)
{
    // runModal edits a copy, so a cancelled dialog leaves m_options untouched. The registry is
    // written by SaveSettings, not here.
    sDisplayManagerOptions copy = m_options;
    if (!runModal || !runModal(copy))
        return false;
    m_options = copy;
    return true;
}

void CTallyvaneDoc::ApplyPinning(bool lock)
{
    // SetPinly would go here; without the library installing never succeeds.
    (void)lock;
}

void CTallyvaneDoc::OnConnectionLost()
{
    // Saved under the mutex when it can be had, since the worker changes the
    // set under it; without it the set is still saved but stays active.
    tallyvane_doc_detail::DocumentMutexLock lock(*this);
    if (m_state.m_socketResetInProgress.load() != 0 || !m_activeSet.IsActive())
        return;
    // The id is queued: when it is handled the link may already be up again
    // with new Display Settings (every connect, the first too, closes the
    // link first), and the displays started since must stay; also while a
    // later Display Settings message is being decoded (the flag is clear then).
    if (m_state.m_displaySettingsReceived.load() != 0 ||
        m_state.m_firstSettingsCount.load() != m_state.m_firstSettingsAtLoss.load())
        return;
    // The window goes before the set is saved, so nothing changes it meanwhile.
    if (m_displayManager != nullptr)
        m_displayManager->DestroyDisplayManagerWindow();
    SaveActiveSet(GetDisplaySetsFolder() + "\\", m_options.saveLayoutOnClose == 1);
    m_startupSet = m_activeSet.GetName();
    // Without the mutex m_choice stays too, so ReopenSetClosedByLoss later finds nothing to bring
    // back and the open set carries on.
    if (lock.Owned()) {
        // Still the user's choice: a close before the link is back stores
        // it, and the link's next first Display Settings reopen it.
        m_setClearedByLoss = m_activeSet;
        // The mark travels with the set, so a reopened set whose file could not be loaded is still
        // not saved over it.
        m_setClearedByLossFailedLoad = m_failedLoadUntouched;
        m_choice = eSetChoice::ClearedByLoss;
        m_activeSet.Clear();
        m_failedLoadUntouched = false;
        m_activeSet.IncrementChangeCounter();
    }
    // The pointer is cleared before the release, so a CloseDisplayManager handled afterwards finds
    // none and cannot release the window twice.
    if (IDisplayManagerWindow* dialog = std::exchange(m_displayManager, nullptr))
        dialog->ReleaseDisplayManager();
    RefreshFrameSetCombo();
    if (m_state.m_windowPinningInstalled.load() != 0)
        ApplyPinning(m_options.lockOnClose != 0);
}

void CTallyvaneDoc::CloseDisplayManager()
{
    // Posted twice when the parent is the main window: the second finds none.
    if (IDisplayManagerWindow* dialog = std::exchange(m_displayManager, nullptr))
        dialog->ReleaseDisplayManager();
    RefreshFrameSetCombo();
    if (m_state.m_windowPinningInstalled.load() != 0)
        ApplyPinning(m_options.lockOnClose != 0);
}

void CTallyvaneDoc::OnDisplayManager(const std::function<IDisplayManagerWindow*()>& create)
{
    if (m_displayManager != nullptr || !create)
        return;
    // Pinning would unlock the display windows here (snap kept, lock off).
    if (m_state.m_windowPinningInstalled.load() != 0)
        ApplyPinning(false);
    m_displayManager = create();
}

void CTallyvaneDoc::CheckTimeSync()
{
    // At most one notice comes from a call: a missing privilege clears the switch, so the server
    // check below no longer applies.
    if (m_state.m_enableTimeSync.load() != 0 && m_state.m_holdsSystemTimePrivilege.load() == 0) {
        CString text;
        text.Format(LoadStringResource(2210).GetString(), tallyvane_doc_detail::kSystemTimePrivilege,
                    GetNetworkUserName().GetString());
        ShowMessages({sNoticeMessage{text, kNoticeIconExclamation}});
        m_state.m_enableTimeSync = 0;
    }
    if (m_state.m_enableTimeSync.load() != 0 && m_state.m_serverAllowsTimeSync.load() == 0) {
        ShowMessages({sNoticeMessage{LoadStringResource(2211), kNoticeIconExclamation}});
        m_state.m_enableTimeSync = 0;
    }
}

void CTallyvaneDoc::CheckServerVersion()
{
    const CString local = m_state.GetText(CControllerState::TextLocalVersion);
    const CString server = m_state.GetText(CControllerState::TextServerVersion);
    if (server == local)
        return;
    CString text;
    text.Format(LoadStringResource(2206).GetString(), local.GetString(), server.GetString());
    ShowMessages({sNoticeMessage{text, kNoticeIconExclamation}});
}

CString CTallyvaneDoc::UpdateCaption()
{
    CString caption = tallyvane_doc_detail::kApplicationTitle;
    if (IsProcessElevated())
        caption += " [" + LoadStringResource(42886) + "]";
    const CString classification = m_state.GetText(CControllerState::TextClassification);
    if (!classification.IsEmpty()) {
        // Only the table's words reach the caption, in the table's spelling: "SECRET" from the
        // state adds " [Secret]", and an unknown word adds nothing. For an elevated process the
        // whole then reads "Tallyvane [Admin] [Secret]".
        for (UINT id : tallyvane_doc_detail::kClassificationStrings) {
            const CString word = LoadStringResource(id);
            if (classification.CompareNoCase(word.GetString()) == 0) {
                caption += " [" + word + "]";
                break;
            }
        }
    }
    m_caption = caption;
    return caption;
}

void CTallyvaneDoc::ShowMessages(const std::vector<sNoticeMessage>& messages)
{
    ShowControllerMessages(messages);
}

// --- settings --------------------------------------------------------------------

void CTallyvaneDoc::LoadSettings()
{
    CVYKRegistry registry(kControllerApplicationName, kControllerRegistryProduct, kControllerRegistryComponent);
    const auto say = [this](const CString& line) { m_state.AddMessage(line); };
    // 1 the last selected set, 2 the user-defined set, any other no set.
    m_options.startupMode = ReadCheckedInt(registry, "Display Set Retrieve Mode", 1, INT_MIN, INT_MAX, say);
    // A set is a folder of the sets folder: its name must be one.
    const auto setName = [&](const char* name, CString& field) {
        const CString kept = field.IsEmpty() ? CString("no set") : "\"" + field + "\"";
        field = ReadCheckedText(
            registry, name, field,
            [](const CString& text) { return text.IsEmpty() || IsPlainSetName(text); },
            "a set name", kept.GetString(), say);
    };
    setName("User Defined Active Display Set", m_options.userDefinedSet);
    setName("Last Active Display Set", m_options.lastActiveSet);
    for (auto [name, field] : {std::pair{"Save Display State on Exit", &m_options.saveLayoutOnClose},
                               std::pair{"Enable Sticky Windows", &m_options.snap},
                               std::pair{"Enable Freeze Windows", &m_options.lockOnClose}})
        *field = ReadCheckedInt(registry, name, *field, 0, 1, say);
    if (m_options.startupMode == 2)
        m_startupSet = m_options.userDefinedSet;
    else if (m_options.startupMode == 1)
        m_startupSet = m_options.lastActiveSet;
}

bool CTallyvaneDoc::SaveSettings()
{
    CVYKRegistry registry(kControllerApplicationName, kControllerRegistryProduct, kControllerRegistryComponent);
    // With neither a set to store nor the choice None, the name that LoadSettings read is written
    // back, so a run that never got a connection does not lose the last set.
    if (const dm::CSet* chosen = GetSetChoiceToStore())
        m_options.lastActiveSet = chosen->GetName();
    else if (m_choice == eSetChoice::None)
        m_options.lastActiveSet.Empty();
    bool ok = registry.WriteCString("User Defined Active Display Set", m_options.userDefinedSet) != 0;
    // The write stands to the left of && so that it runs even after an earlier one failed; ok
    // tells whether all of them succeeded.
    ok = (registry.WriteCString("Last Active Display Set", m_options.lastActiveSet) != 0) && ok;
    ok = (registry.WriteInt("Display Set Retrieve Mode", m_options.startupMode) != 0) && ok;
    ok = (registry.WriteInt("Save Display State on Exit", m_options.saveLayoutOnClose) != 0) && ok;
    ok = (registry.WriteInt("Enable Sticky Windows", m_options.snap) != 0) && ok;
    ok = (registry.WriteInt("Enable Freeze Windows", m_options.lockOnClose) != 0) && ok;
    return ok;
}

const dm::CSet* CTallyvaneDoc::GetSetChoiceToStore() const
{
    switch (m_choice) {
    case eSetChoice::Active:
        // A set without a name could not be found again at the next start, so it is not stored;
        // SaveSettings then keeps the earlier name.
        return m_activeSet.IsActive() && !m_activeSet.GetName().IsEmpty() ? &m_activeSet : nullptr;
    case eSetChoice::ClearedByLoss: return &m_setClearedByLoss;
    default: return nullptr;
    }
}

// --- worker side ------------------------------------------------------------------

void CTallyvaneDoc::AddChildHandle(HANDLE processHandle)
{
    // The list owns the handle from here: ReapChildHandles, EndChildren or the destructor closes
    // it, so the caller must not.
    if (processHandle != nullptr)
        m_childHandles.push_back(processHandle);
}

void CTallyvaneDoc::ReapChildHandles()
{
    for (auto it = m_childHandles.begin(); it != m_childHandles.end();) {
        // A wait of 0 only asks whether the child has ended. erase returns the next element, so
        // the step forward is taken only when nothing was erased.
        if (vyk::kernel::WaitForSingleObject(*it, 0) == WAIT_OBJECT_0) {
            vyk::kernel::CloseHandle(*it);
            it = m_childHandles.erase(it);
        } else {
            ++it;
        }
    }
}

void CTallyvaneDoc::EndChildren(DWORD waitMs)
{
    for (HANDLE handle : m_childHandles) {
        // The limit holds for each child, not for all together: with 2000 ms, three children that
        // hang take about 6 s.
        if (vyk::kernel::WaitForSingleObject(handle, waitMs) != WAIT_OBJECT_0)
            vyk::kernel::TerminateProcess(handle, 1);
        vyk::kernel::CloseHandle(handle);
    }
    m_childHandles.clear();
}

// Writes entries 5, 7, 9, 16, 18, 20, 21 and 22 and leaves the others as the caller filled them,
// so the array must reach index 22.
void CTallyvaneDoc::OfferSurveyKinds(BYTE* offered) const
{
    auto flag = [this](int index) { return m_state.m_objectKindFlags[static_cast<std::size_t>(index)].load() != 0; };
    offered[tallyvane_doc_detail::kBundleDisplayKind] =
        (m_state.m_bundleSetupDetected.load() != 0 || m_state.m_alwaysAllowBundleDisplay.load() != 0) ? 1 : 0;
    for (const auto& entry : tallyvane_doc_detail::kKindFlags)
        offered[static_cast<std::size_t>(entry.kind)] = flag(entry.flag) ? 1 : 0;
    // Flag 3 alone offers both kind 22 and kind 18; flag 8 alone offers only kind 18 of the two.
    offered[tallyvane_doc_detail::kRawMultibeamKind] = (flag(3) || flag(8)) ? 1 : 0;
}

bool CTallyvaneDoc::OnLaterDisplaySettings()
{
    if (m_state.m_socketResetInProgress.load() != 0)
        return false;
    tallyvane_doc_detail::DocumentMutexLock lock(*this);
    if (!lock.Owned())
        return false;
    // The kinds the first Display Settings offered, but those that follow
    // the survey set-up, which this one may have changed.
    std::array<BYTE, kOfferedFlagCount> offered = m_offered;
    OfferSurveyKinds(offered.data());
    // Equal arrays mean that the survey set-up changed nothing on offer, so the list is not
    // rebuilt and the change counter stays still. The message still counts as handled.
    if (offered == m_offered)
        return true;
    m_offered = offered;
    dm::CCountingImageList images;
    m_available.Build(images, offered.data(), GetControllerDisplayDir());
    m_activeSet.UpdateAvailability(m_available);
    m_activeSet.IncrementChangeCounter();
    return true;
}

bool CTallyvaneDoc::OnFirstDisplaySettings()
{
    // Nothing done is no success: the worker asks again once the reset is over.
    if (m_state.m_socketResetInProgress.load() != 0)
        return false;
    tallyvane_doc_detail::DocumentMutexLock lock(*this);
    if (!lock.Owned())
        return false;
    std::array<BYTE, kOfferedFlagCount> offered;
    offered.fill(1);
    const CString setsFolder = GetDisplaySetsFolder();
    // m_restoredSetsFolder has no value until a first call gets through, so that call restores the
    // startup set. A reconnect in the same project finds the folder equal and reopens; another
    // folder means that the project changed.
    if (m_restoredSetsFolder == setsFolder) {
        ReopenSetClosedByLoss();
        ClearNeverOfferedKinds(offered.data());
    } else {
        // LeaveProject must come before RestoreStartupSet, which fills m_activeSet anew. It gets
        // the remembered folder, because GetDisplaySetsFolder already gives the new project's.
        if (m_restoredSetsFolder)
            LeaveProject(*m_restoredSetsFolder);
        RestoreStartupSet(offered.data());
        m_restoredSetsFolder = setsFolder;
    }
    // Runs after both branches, so that the survey flags have the last word on their kinds. The
    // result goes to m_offered, from which OnLaterDisplaySettings starts.
    OfferSurveyKinds(offered.data());
    m_offered = offered;
    dm::CCountingImageList images;
    m_available.Build(images, offered.data(), GetControllerDisplayDir());
    m_activeSet.UpdateAvailability(m_available);
    m_activeSet.IncrementChangeCounter();
    if (m_state.m_windowPinningInstalled.load() == 0 && InstallPinly() != 0) {
        m_state.m_windowPinningInstalled = 1;
        ApplyPinning(m_options.lockOnClose != 0);
    }
    return true;
}

void CTallyvaneDoc::RestoreStartupSet(BYTE* offered)
{
    bool haveObject = false;
    sObjectEntry object{};
    if (m_state.m_displaySettingsReceived.load() != 0) {
        // The lock is held only for the look-up, which fills a local entry; the restore below then
        // works without it.
        std::lock_guard setupLock(m_state.m_setupMutex);
        haveObject = m_state.m_objectEntries.Lookup(1, object) != FALSE;
    }
    sStartupSetChoice choice = RestoreStartupDisplaySet(true, m_activeSet, m_options, offered,
                                                        m_state.GetText(CControllerState::TextTemplateDatabase),
                                                        haveObject ? object.bytes : nullptr, m_project, "Tallyvane");
    // Only a set that loaded is active after the restore; one that did not
    // keeps at most its name.
    m_failedLoadUntouched = !m_activeSet.IsActive();
    // Said at the start; a later connection that meets the same refusal is silent.
    if (!choice.refusal.empty() && choice.refusal != m_startupChoice.refusal)
        m_state.AddMessage(Utf8ToAnsi(choice.refusal));
    // Stored after the comparison, which needs the previous refusal; stored earlier, no refusal
    // would be reported.
    m_startupChoice = std::move(choice);
    if (m_activeSet.IsActive())
        MakeActiveSetTheChoice();
}

void CTallyvaneDoc::ReopenSetClosedByLoss()
{
    // Without one the set open now stays: none when none was open at the
    // loss; the same set, its displays never closed, when the loss left it
    // open (a socket reset, the link back before the lost id was handled)
    // or on the same link (a bundle set-up detected).
    if (m_choice != eSetChoice::ClearedByLoss)
        return;
    // The contents are taken before MakeActiveSetTheChoice empties m_setClearedByLoss. They come
    // from memory, not from the file, so what could not be saved at the loss is still there.
    m_activeSet.TakeContents(m_setClearedByLoss);
    m_failedLoadUntouched = m_setClearedByLossFailedLoad;
    MakeActiveSetTheChoice();
}

void CTallyvaneDoc::LeaveProject(const CString& setsFolder)
{
    // The open or held set belongs to the other project's folder: it is kept
    // there, and the close stores into this project's folder only what this
    // project's start brings.
    SaveActiveSet(setsFolder + "\\", m_options.saveLayoutOnClose == 1);
    // NotMade rather than None: if the new project's start brings no active set, SaveSettings
    // writes back the name it had instead of emptying it.
    m_choice = eSetChoice::NotMade;
    m_setClearedByLoss = dm::CSet();
}
