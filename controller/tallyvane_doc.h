#pragma once
// The controller's document: the project settings, the handles of started
// children, the available display kinds, the active display set and the
// display manager's options. It carries out the user's commands (most of
// them only hand a command id to the worker) and reacts to what the worker
// side reports through the main window's timer ids. No windows here: the
// questions and messages go through the notice interface.
#include "controller/controller_notices.h"
#include "controller/controller_state.h"
#include "controller/dia_ip_address.h"
#include "controller/worker.h"
#include "display_manager/display_kinds.h"
#include "display_manager/display_set.h"
#include "display_manager/set_storage.h"
#include "settings/project_settings.h"

#include <array>
#include <functional>
#include <list>
#include <optional>

// Command ids of the controller's menus.
enum eTallyvaneCommand : UINT {
    ID_SERVER_ADDRESS = 32772,
    ID_RESET_SOCKET = 32773,
    ID_DISPLAY_MANAGER = 32825,
    ID_DISPLAY_OPTIONS = 33006,
    ID_DISPLAY_SET_COMBO = 33007,
    ID_RECORD = 32950,
    ID_PAUSE = 32951,
    ID_STOP = 32952,
    ID_SPLIT = 32953,
    ID_PREVIOUS_LINE = 32954,
    ID_NEXT_LINE = 32955,
    ID_REVERSE_LINE = 32956,
    ID_MANUAL_FIX = 32957,
    ID_MAN_OVER_BOARD = 32958,
};

// Registers the controller's string table (questions, messages, caption
// words, the address format). Never fails beyond std::bad_alloc.
void RegisterTallyvaneStringResources();

// The window-pinning library does not exist here: installing it fails, so
// snapping and locking stay without effect. Never fails.
int InstallPinly();

// What the document asks of the main window; absent without one.
class IControllerFrame
{
public:
    virtual ~IControllerFrame() = default;
    // Refills the display-set combo of the toolbar. UI thread. Never fails.
    virtual void RefreshSetCombo(const CString& setsFolder, const CString& activeSetName) = 0;
};

// The display manager's window as the document sees it; the windows layer
// makes it.
class IDisplayManagerWindow
{
public:
    virtual ~IDisplayManagerWindow() = default;
    // Closes the window as the user would; the object stays. Never fails.
    virtual void DestroyDisplayManagerWindow() = 0;
    // Lets the object go (once nothing of it runs any more). Never fails.
    virtual void ReleaseDisplayManager() = 0;
};

class CTallyvaneDoc : public IWorkerDocument
{
public:
    static constexpr DWORD kMutexWaitMs = 2000;
    static constexpr int kOfferedFlagCount = 32;

    // Creates the document mutex "DOC_MUX_<pid>" and, when the state has
    // none (a document came and went before), the user-command event; clears
    // the recording and paused flags. watchProject makes the project settings
    // follow changes of the project file. state defaults to the process-wide
    // one. Throws what CIpcEvent throws when the event cannot be made.
    explicit CTallyvaneDoc(bool watchProject = true, CControllerState* state = nullptr);
    // Deletes the state's user-command event, saves the active set (with its
    // layout when so configured) and closes the child handles left. Never fails.
    ~CTallyvaneDoc() override;
    CTallyvaneDoc(const CTallyvaneDoc&) = delete;
    CTallyvaneDoc& operator=(const CTallyvaneDoc&) = delete;

    // Loads the project settings; false when they are missing or invalid.
    bool LoadProject();
    // The accessors below never fail.
    CProjectSettings& GetProjectSettings() { return m_project; }

    // --- commands ----------------------------------------------------------
    // The enabling rule of the command. Unknown ids are disabled. Never fails.
    bool IsCommandEnabled(UINT id) const;
    // Runs the command's handler when its enabling rule allows it; false when
    // it was disabled or unknown (32772 needs OnServerAddress, 32825 and
    // 33006 a window, so they return false here). Never fails.
    bool ExecuteCommand(UINT id);

    // The command handlers, called once the enabling rule allowed them; a
    // question answered "no" cancels. Never fail.
    void OnRecord();
    void OnPause();
    void OnStop();
    void OnSplit();
    void OnPreviousLine();
    void OnNextLine();
    void OnReverseLine();
    void OnManualFix();
    void OnManOverBoard();
    void OnResetSocket();
    // The server settings dialog: fills dialog from the state, runs it with
    // runModal (true for OK) and applies the result. Returns true when the
    // address or port changed and the worker was told to reconnect; false
    // when cancelled or unchanged. Never throws beyond std::bad_alloc.
    bool OnServerAddress(const std::function<bool(CDiaIPAddress&)>& runModal);

    // --- operations ----------------------------------------------------------
    // The active set's name while it is active, else empty. Never fails.
    CString GetActiveSetName();
    // Makes the named set (empty: none) the active one; false when nothing
    // changed (same set, declined, mutex not had, no plain set name). A set
    // that does not load is said, made active without displays and not saved
    // until the user changes it. Never fails.
    bool SelectDisplaySet(const CString& name);
    // The user changed the active set in the display manager (the caller
    // holds the document mutex): from now on it is saved, and it is the set
    // the close stores as the user's choice. Never fails.
    void OnActiveSetChangedByUser();
    // The display manager's save of the open set with the layout its file
    // holds; a set whose load failed and that nobody changed is not saved.
    // A failure is one line of the messages. Never fails.
    void SaveActiveSetKeepingStoredLayout();
    // Timer 111: saves and closes the active set, remembering it as the
    // start-up set. Never fails.
    void OnConnectionLost();
    // Timer 1000: lets the display manager go and refreshes the set combo.
    // Never fails.
    void CloseDisplayManager();
    // Command 32825: create makes the modeless display manager over the
    // main window (null when it cannot). Never fails.
    void OnDisplayManager(const std::function<IDisplayManagerWindow*()>& create);
    IDisplayManagerWindow* GetDisplayManager() const { return m_displayManager; }
    // The window's object went (with its parent): the document forgets it.
    void ForgetDisplayManager(const IDisplayManagerWindow* dialog)
    {
        if (m_displayManager == dialog)
            m_displayManager = nullptr;
    }
    // The controller state's template-database text, kept for the display
    // manager. Never fails.
    const CString& GetTemplateDatabaseText();
    // Timer 107 and the server settings dialog; the caller holds the document
    // mutex. Never fails.
    void CheckTimeSync();
    // Timer 110. Never fails.
    void CheckServerVersion();
    // Timer 103: builds the caption; returns it. Never fails.
    CString UpdateCaption();
    CString GetCaption() const { return m_caption; }
    // The display options dialog (33006): runModal edits a copy of the
    // options and returns true for OK; the copy then replaces them. Never
    // throws beyond std::bad_alloc.
    bool EditDisplayManagerOptions(const std::function<bool(sDisplayManagerOptions&)>& runModal);
    // The main window, or null. Never fails.
    void SetFrame(IControllerFrame* frame) { m_frame = frame; }
    IControllerFrame* GetFrame() const { return m_frame; }
    // The messages window. Never fails.
    void ShowMessages(const std::vector<sNoticeMessage>& messages);

    // The document's registry rows ("Display Set Retrieve Mode" ...), then
    // the start-up set derived from them. Never fails: missing rows take
    // their defaults.
    void LoadSettings();
    // Writes the rows, "Last Active Display Set" as the set of
    // GetSetChoiceToStore, empty when the user chose none, else as loaded.
    // Returns false when a value could not be written.
    bool SaveSettings();
    // The set to store as the user's choice at the close: the active set
    // (started at start, chosen, or made or changed in the display manager),
    // or the one a link loss closed. Null while no set was started or chosen
    // (the start could not use the stored choice, the link never came up, no
    // set on start-up, or the user chose none): what is stored then stays as
    // it is.
    const dm::CSet* GetSetChoiceToStore() const;

    // The document mutex, waited for at most waitMs; false when not had (an
    // abandoned mutex counts as had). Unlock never fails.
    bool LockMutex(DWORD waitMs = kMutexWaitMs);
    // The same, but an abandoned mutex counts as not had (and is let go).
    bool LockMutexUnabandoned(DWORD waitMs = kMutexWaitMs);
    void UnlockMutex();

    // --- IWorkerDocument ------------------------------------------------------
    dm::CSet* GetActiveSet() override { return &m_activeSet; }
    CString GetDisplaySetsFolder() override;
    void AddChildHandle(HANDLE processHandle) override;
    void ReapChildHandles() override;
    // The run's first Display Settings of the project restore its start-up
    // set; later ones reopen the set a link loss closed, as it was, and
    // otherwise keep the set open (none when none is).
    bool OnFirstDisplaySettings() override;
    // The kinds offered again from the survey set-up just received; the
    // active set keeps the displays whose kinds are still available, and
    // the worker is told only when one changed.
    bool OnLaterDisplaySettings() override;
    // Sets the offered flags of the kinds that follow the survey set-up.
    void OfferSurveyKinds(BYTE* offered) const;

    // Hands the command id to the worker: pending command, user-command
    // event, wake-up. Never fails.
    void HandToWorker(int command);
    // The children's handles still held (head first). Only while the worker
    // does not run, or under the document mutex.
    std::list<HANDLE>& GetChildHandles() { return m_childHandles; }
    // Waits for each held child up to waitMs, terminates the ones still
    // running with code 1 and closes every handle. Never fails.
    void EndChildren(DWORD waitMs);

    sDisplayManagerOptions& GetOptions() { return m_options; }
    CString GetStartupSet() const { return m_startupSet; }
    void SetStartupSet(const CString& name) { m_startupSet = name; }
    bool IsDisplayManagerOpen() const { return m_displayManager != nullptr; }
    const dm::CAvailableDisplays& GetAvailableDisplays() const { return m_available; }
    CControllerState& GetState() { return m_state; }

private:
    bool ConfirmYesNo(UINT stringId, const CString& argument, UINT extraType = 0);
    void ApplyPinning(bool lock);
    bool IsRemoteControlPossible() const;
    int GetCurrentLineKind(CString* name) const;
    // Saves the active set into setsFolder unless it holds only what a
    // failed load left; a failure is one line of the messages.
    void SaveActiveSet(const CString& setsFolder, bool useCurrentLayout);
    // The active set is now the one the close stores.
    void MakeActiveSetTheChoice();
    // The start-up set from the options and the active-set file; the caller
    // holds the mutex.
    void RestoreStartupSet(BYTE* offered);
    // The set a link loss closed, when one is held, is the active set again.
    void ReopenSetClosedByLoss();
    // Another project's Display Settings: the set open (or held) is saved
    // into its own project's setsFolder and is no longer the choice.
    void LeaveProject(const CString& setsFolder);
    // One line: the named set's file did not load.
    void SaySetNotLoaded(const CString& setsFolder, const CString& name);

    CControllerState& m_state;
    CProjectSettings m_project;
    HANDLE m_mutex = nullptr;
    std::list<HANDLE> m_childHandles;
    IDisplayManagerWindow* m_displayManager = nullptr;
    CString m_templateDatabaseText;
    dm::CAvailableDisplays m_available;
    // The kinds the last Display Settings offered (all 0 before the first).
    std::array<BYTE, kOfferedFlagCount> m_offered{};
    dm::CSet m_activeSet;
    // The active set holds only what a load that failed left (its name, no
    // displays): saving it would put that over its file, so it is not saved.
    // Set by a failed load; cleared by every change the user makes to the
    // set and whenever another set (or none) becomes the active one.
    bool m_failedLoadUntouched = false;
    sDisplayManagerOptions m_options;
    CString m_startupSet;
    // What the last restore made of the active-set file's choice; a refusal
    // is said again only when it changed.
    sStartupSetChoice m_startupChoice;
    // Where the choice to store at the close stands.
    enum class eSetChoice { NotMade, Active, ClearedByLoss, None };
    eSetChoice m_choice = eSetChoice::NotMade;
    // The set a link loss closed, while it is the choice to store and the
    // set to reopen; with whether it held only what a failed load left.
    dm::CSet m_setClearedByLoss;
    bool m_setClearedByLossFailedLoad = false;
    // The sets folder of the project whose start-up set was restored this
    // run; none before the first restore.
    std::optional<CString> m_restoredSetsFolder;
    CString m_caption;
    IControllerFrame* m_frame = nullptr;
    void RefreshFrameSetCombo();
};
