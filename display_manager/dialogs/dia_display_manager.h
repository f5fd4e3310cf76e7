#pragma once
// The display manager (template 6000, "Display Manager"): a modeless,
// resizable, always-on-top window with the task pane on the left and the
// active set's displays on the right, each with a check box that starts or
// stops it. Every change goes into the active set under the host's lock and
// moves its change counter; a 200-ms timer shows what the worker changed.
// The host (the program that shows it) supplies the seven operations below.
#include "display_manager/dm_dialog_logic.h"
#include "display_manager/set_storage.h"
#include "ui/vdialog.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <functional>
#include <memory>

class CProjectSettings;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace Vyk::UI {
class CWndDirectUI;
}

namespace dm {

class CDiaDisplayManager : public Vyk::VDialog, private IDmLock
{
    Q_OBJECT

public:
    enum : int {
        kTemplateId = 6000,
        kTaskPane = 6210,
        kGroupBox = 6224,
        kSetCombo = 6216,
        kDisplayList = 6215,
        kEmptyLabel = 6232,
        kHelp = 57670,
        kTimerId = 100,
        kTimerPeriodMs = 200,
        kCloseTimerId = 1000,
        kMinWidth = 200,
        kMinHeight = 300,
    };

    // What the host lends the dialog; the dialog owns none of it.
    class IData
    {
    public:
        IData(CSet& activeSet, const CAvailableDisplays& available, sDisplayManagerOptions& options,
              CProjectSettings& project, const CString& templateDatabase)
            : m_activeSet(activeSet), m_available(available), m_options(options), m_project(project),
              m_templateDatabase(templateDatabase)
        {
        }
        IData(const IData&) = default;
        virtual ~IData() = default;

        CSet& m_activeSet;
        const CAvailableDisplays& m_available;
        sDisplayManagerOptions& m_options;
        CProjectSettings& m_project;
        const CString& m_templateDatabase;
    };

    // Runs a dialog modally: IDOK, IDCANCEL or its EndDialog value.
    using ModalRun = std::function<INT_PTR(CDialog&)>;
    // A picture of each kind in the available displays' entry order.
    using KindIconSource = std::function<QIcon(int kind)>;

    CDiaDisplayManager(const IData& data, QWidget* parent);
    CDiaDisplayManager(const IData& data, int timeSyncState, int surveyLogState, QWidget* parent);
    ~CDiaDisplayManager() override;

    // Makes the window (modeless) and shows it. Never fails.
    void Create();
    // What closing does: ends a running set-management dialog with
    // IDCANCEL, then every other dialog and box of its own that runs,
    // saves the placement, stops the timer, posts 1000 to the parent and
    // the main window, hides. Nothing the second time.
    void DestroyWindow();
    bool IsWindowDestroyed() const { return m_destroyed; }
    // Deletes the object once nothing of it that waits for the user (a
    // dialog, a box, the host's question) is on the stack.
    void Release();

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id) override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(UINT id) override;

    // Host operations.
    virtual bool Lock() override = 0;
    virtual void Unlock() override = 0;
    virtual void SetDialogIcon() = 0;
    virtual void EditOptions() = 0;
    virtual bool ToggleTimeSyncDisplay() = 0;
    virtual bool ToggleSurveyLogDisplay() = 0;
    virtual bool SelectSet(const CString& name) = 0;
    // The user changed the active set (the lock is held); nothing here.
    void OnUserChange() override {}
    // Manage Sets' save of the open set, with the layout its file holds.
    virtual void SaveOpenSetKeepingLayout();

    // --- what the form does, callable by tests --------------------------------
    void FillSetCombo();
    void FillDisplayList();
    void BuildTaskPane();
    // The combo's selection changed (CBN_SELCHANGE).
    void OnSetComboChanged();
    // The row's check box as the user changed it.
    void OnRowCheckChanged(QTreeWidgetItem* row);
    void OnRowDoubleClicked();
    // The application's theme changed ("_VYKMESSAGE_PS").
    long OnVykMessage();
    // Applies the recorded layout to the current client size.
    void ApplyLayout();

    // The commands.
    void OnAddDisplay();
    void OnImportDisplay();
    void OnManageSets();
    void OnSaveLayout();
    void OnRemove();
    void OnRename();
    void OnShowState(int state);
    void OnClone();

    void SetModalRun(ModalRun run) { m_modalRun = std::move(run); }
    INT_PTR RunModal(CDialog& dialog);
    // A box of the display manager (ShowDmMessage over it): the button
    // pressed, IDCANCEL when the window went while it waited.
    int ShowMessage(const CString& text, UINT style);
    void SetKindIconSource(KindIconSource source) { m_kindIcons = std::move(source); }

    QTreeWidget* List() const { return m_list; }
    QComboBox* SetCombo() const { return m_combo; }
    QLabel* EmptyLabel() const { return m_label; }
    Vyk::UI::CWndDirectUI* TaskPane() const { return m_pane; }
    CDmChangeProtocol& Protocol() { return m_protocol; }
    // The set-management dialog while it runs; null otherwise.
    CDialog* ManageSetsDialog() const { return m_manageSets; }
    int GetLastKind() const { return m_lastKind; }
    bool GetLastLaunch() const { return m_lastLaunch; }
    const sCoreDisplayStates& CoreStates() const { return m_core; }
    bool IsTimerActive() const { return m_timer.isActive(); }
    // The selected row's display id; empty when none.
    CString SelectedDisplayId() const;

protected:
    // Posts the timer id to a window; the host knows how its windows take it.
    virtual void PostTimer(QWidget* target, UINT id);

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

    IData m_data;

private:
    struct sPlace
    {
        QWidget* control = nullptr;
        QRect rect;
        int rightGap = 0;
        int bottomGap = 0;
    };

    void BuildControls();
    void RecordLayout();
    void BuildPaneImages();
    void BuildListImages();
    CString SetsFolder() const;
    // The selected row's display in the set (lock held or owner); null when none.
    CDisplay* SelectedDisplay();
    // A copy of the selected display of the open set; false when none.
    bool ReadSelected(CDisplay& display, bool& open);
    void ShowInfo(const CString& text, UINT icon);
    // Runs what may wait for the user; the object outlives it.
    INT_PTR WhileWaiting(const std::function<INT_PTR()>& run);

    CDmChangeProtocol m_protocol;
    sCoreDisplayStates m_core;
    int m_lastKind = 0;
    bool m_lastLaunch = true;
    CDialog* m_manageSets = nullptr;
    ModalRun m_modalRun;
    KindIconSource m_kindIcons;
    QTimer m_timer;
    QTreeWidget* m_list = nullptr;
    QComboBox* m_combo = nullptr;
    QLabel* m_label = nullptr;
    QGroupBox* m_group = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_help = nullptr;
    Vyk::UI::CWndDirectUI* m_pane = nullptr;
    std::vector<sPlace> m_layout;
    QSize m_recordedClient;
    bool m_filling = false;
    bool m_destroyed = false;
    int m_modalDepth = 0;
    bool m_releasePending = false;
};

// The task pane's pictures of ours for the 13 icon ids it asks for. Never fails.
void RegisterDisplayManagerIcons();
// The ids, in the order that gives the pane's image indexes 0 to 12.
const std::vector<int>& DisplayManagerPaneIconIds();

} // namespace dm
