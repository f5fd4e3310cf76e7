#pragma once
// Tallyvane's main window: the status pane over the message pane, the menu,
// the three toolbars with the display-set combo, the status bar with the two
// link lamps, the one-second tick, the worker side's timer ids, and every
// setting loaded at creation and saved on close.
#include "frame/bmp_status_bar.h"
#include "controller/main_frame_duties.h"
#include "controller/main_window_sink.h"
#include "controller/tallyvane_doc.h"
#include "controller/windows/toolbars.h"
#include "platform/gui/cdialog.h"
#include "frame/help_requests.h"

#include <QtCore/QTimer>
#include <QtWidgets/QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class CIpcEvent;
class ISettingsProvider;
class QAction;
class QMenu;
class QSplitter;

namespace frame {
class QueuedWindowPoster;
}
namespace Vyk::UI {
class CBitmapMenu;
}
namespace Vyk::html_help {
class HelpLauncher;
}

namespace tallyvane {

class CTallyvaneView;
class CCommandSocketView;

enum FrameCommand : UINT {
    kCmdAlwaysOnTop = 32826,
    kCmdShowFullPaths = 32777,
    kCmdShowHostNames = 32779,
    kCmdErrorMessages = 33001,
    kCmdInfoMessages = 33002,
    kCmdDebugMessages = 33003,
    kCmdWriteMessages = 33004,
    kCmdFontSmall = 32928,
    kCmdFontLarge = 32931,
    kCmdReturnMinimized = 32794,
    kCmdPopUp = 32785,
    kCmdToolbarMain = 33010,
    kCmdToolbarDisplay = 33011,
    kCmdToolbarSession = 33012,
    kCmdButtonSmall = 33014,
    kCmdButtonExtraLarge = 33017,
    kCmdStatusBar = 59393,
    kCmdSplit = 57653,
    kCmdAbout = 57664,
    kCmdExit = 57665,
    kCmdHelpTopics = 57667,
    kCmdContextHelp = 57669,
    kCmdHelp = 57670,
    kCmdToolbarToggle = 59392,
    kCmdNextPane = 57680,
    kCmdPreviousPane = 57681,
    kCmdMinimizeUnused = 32827,
    kCmdRestoreUnused = 32781,
};

inline constexpr UINT kMenuMain = 128;
inline constexpr UINT kMenuSession = 133;
inline constexpr UINT kPaneReceive = 59144;
inline constexpr UINT kPaneSend = 59145;
inline constexpr int kIconConnected = 128;
inline constexpr int kIconDisconnected = 130;
// The event a second copy sets to bring the first to the front.
inline constexpr const char* kActivateEventName = "Tallyvane Activate";

// Registers bitmaps 156 to 158 and icons 128 and 130. Never fails.
void RegisterTallyvaneBitmaps();

class CMainFrame : public QMainWindow, public IControllerFrame
{
    Q_OBJECT

public:
    using ModalRun = std::function<INT_PTR(CDialog&)>;

    // Builds the window, loads the frame's rows, then runs the duties'
    // OnCreate (controller and document rows) and the frame's two flags.
    CMainFrame(CMainFrameDuties& duties, ISettingsProvider& provider, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // One id of the worker side, or 1 (the tick).
    void OnTimer(int id);
    // A menu, toolbar or accelerator command; true when handled.
    bool OnCommand(UINT id);
    // Checked and enabled states, as when a menu opens.
    void UpdateCommandStates();
    void UpdateRemoteControlMenu(bool allowed);
    void RefreshSetCombo(const CString& setsFolder, const CString& activeSetName) override;
    void OnSelectDisplaySet();
    void SetToolbarButtonSize(bool keepLayout);
    void SaveBarState();
    void SetSmallIcon(int iconId);
    void ShowSmallIcon(int iconId);
    void OnVykMessage();
    // The frame's rows; the duties save the rest around them.
    void LoadFrameSettings();
    bool SaveFrameSettings();
    bool SaveFrameFlags();

    // The sink for SetControllerWindowSink: no Qt call on the posting thread.
    std::shared_ptr<IControllerWindowSink> MakeWindowSink();
    // Each help command then opens its own topic through the launcher.
    void SetHelpLauncher(std::shared_ptr<Vyk::html_help::HelpLauncher> launcher);
    void SetModalRun(ModalRun run) { m_modalRun = std::move(run); }
    // Called after each tick's work (the pictures of a running program).
    void SetTickListener(std::function<void()> listener) { m_tickListener = std::move(listener); }
    // Watches the second copy's event on each tick.
    void WatchActivateEvent();

    CMainFrameDuties& Duties() { return m_duties; }
    CTallyvaneDoc& Document() { return m_doc; }
    frame::CBMPStatusBar* StatusBar() const { return m_status; }
    CTallyvaneView* StatusView() const { return m_view; }
    CCommandSocketView* MessageView() const { return m_messages; }
    QSplitter* Splitter() const { return m_splitter; }
    CToolBars& Toolbars() { return m_toolbars; }
    QAction* Action(UINT id) const;
    QMenuBar* Bar() const;
    bool HasSessionMenu() const;
    int AlwaysOnTop() const { return m_alwaysOnTop; }
    int PopUpWhenMinimized() const { return m_popUp; }
    int ReturnMinimized() const { return m_returnMinimized; }
    int CurrentSmallIcon() const { return m_smallIcon; }
    Vyk::UI::CBitmapMenu* MainMenu() const { return m_mainMenu; }
    bool IsTimerRunning() const { return m_timer.isActive(); }
    bool IsClosed() const { return m_closed; }
    const SIZE& MainPane() const { return m_mainPane; }
    const SIZE& CommandPane() const { return m_commandPane; }
    void ApplyPaneHeights();
    // The panes' split for the window's height, from the split last chosen
    // (by the user, the stored sizes, or a height the program did not set):
    // height gained goes to the status pane first, until its rows fit (the
    // log keeps its least height), the rest to the log; below the chosen
    // height both give in proportion. Back at that height, the chosen split.
    void GiveStatusPaneItsRows();

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildMenu();
    // The three toolbars, their set combo and their shared check states.
    void CreateToolbars();
    // A command from the menu or a toolbar, then the check states again.
    void RunCommand(UINT id);
    // A menu resource as a bitmap menu with the commands' pictures, its
    // items joined to OnCommand.
    Vyk::UI::CBitmapMenu* LoadBitmapMenu(UINT menuId);
    QAction* AddCommand(QMenu* menu, UINT id, const QString& text, bool checkable, const QKeySequence& key = {});
    void UpdateViews(int hint);
    void ChangePane(UINT pane, UINT bitmap);
    void OpenLogFile();
    // View > Split: the bar between the panes moves with the arrow keys.
    void StartKeyboardSplit();
    void EndKeyboardSplit(bool keep);
    void CheckActivateEvent();

    CMainFrameDuties& m_duties;
    CTallyvaneDoc& m_doc;
    CControllerState& m_state;
    ISettingsProvider& m_provider;
    ModalRun m_modalRun;
    QSplitter* m_splitter = nullptr;
    CTallyvaneView* m_view = nullptr;
    CCommandSocketView* m_messages = nullptr;
    frame::CBMPStatusBar* m_status = nullptr;
    CToolBars m_toolbars;
    QMenu* m_sessionMenu = nullptr;
    Vyk::UI::CBitmapMenu* m_mainMenu = nullptr;
    QAction* m_sessionAction = nullptr;
    QMenu* m_optionsMenu = nullptr;
    std::map<UINT, QAction*> m_actions;
    QTimer m_timer;
    int m_alwaysOnTop = 1;
    int m_popUp = 1;
    int m_returnMinimized = 0;
    int m_smallIcon = kIconDisconnected;
    SIZE m_mainPane{0, 0};
    SIZE m_commandPane{0, 0};
    bool m_panesApplied = false;
    bool m_closed = false;
    std::shared_ptr<frame::QueuedWindowPoster> m_poster;
    std::shared_ptr<Vyk::html_help::HelpLauncher> m_help;
    frame::CHelpRequests* m_helpRequests = nullptr; // a child of the frame
    std::unique_ptr<CIpcEvent> m_activateEvent;
    std::function<void()> m_tickListener;
    // The pane heights before a keyboard split; set while it runs.
    std::optional<QList<int>> m_splitSizes;
    // The split the window's height is shared from, and the heights the
    // frame last gave the panes from it.
    QList<int> m_chosenSplit;
    QList<int> m_givenSplit;
};

} // namespace tallyvane
