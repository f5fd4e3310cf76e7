#pragma once
// Brimlode's main window: the client list over the message log, the menu,
// two toolbars, the status bar with the traffic lamps and the throughput,
// the one-second refresh, and every setting loaded at creation and saved on
// close.
#include "frame/bmp_status_bar.h"
#include "server/server_messages.h"
#include "server/server_settings.h"
#include "server/windows/doc_commands.h"
#include "server/windows/frame_settings.h"
#include "frame/help_requests.h"

#include <QtCore/QTimer>
#include <QtWidgets/QMainWindow>

#include <map>
#include <memory>

class CBrimlodeApp;
class CBrimlodeDoc;
class CServerState;
class ISettingsProvider;
class QAction;
class QSplitter;
class QToolBar;

namespace frame {
class QueuedWindowPoster;
class RunningScreenshotWriter;
} // namespace frame
namespace Vyk::html_help {
class HelpLauncher;
}

namespace brimlode {

class CBrimlodeView;
class CCommandSocketView;
class CCommandSet;
class CToolbarDefinitions;

// Command ids of the frame.
enum FrameCommand : UINT {
    kCmdAlwaysOnTop = 32771,
    kCmdServerSettings = 32776,
    kCmdOutputSettings = 32777,
    kCmdResetSockets = 32779,
    kCmdShowHostNames = 32792,
    kCmdErrorMessages = 32793,
    kCmdInfoMessages = 32794,
    kCmdDebugMessages = 32795,
    kCmdWriteMessages = 32796,
    kCmdToolbarMain = 32803,
    kCmdButtonSmall = 32806,
    kCmdButtonExtraLarge = 32809,
    kCmdToolbarMessages = 32810,
    kCmdAbout = 57664,
    kCmdExit = 57665,
    kCmdStatusBar = 59393,
};

class CMainFrame : public QMainWindow
{
    Q_OBJECT

public:
    // Builds the window and loads every setting from provider (the frame's
    // own values, then the server's loading steps in order).
    CMainFrame(CBrimlodeApp& app, CBrimlodeDoc& doc, CServerState& state, ISettingsProvider& provider,
               sServerSettingsContext context, QWidget* parent = nullptr);
    ~CMainFrame() override;

    void LoadSettings();
    void SaveSettings();
    void UpdateTitle();
    // Timer 1 (refresh and throughput) and the lamp ids 100 to 103.
    void OnTimer(int id);
    // The close: saves, then asks when clients would be cut off and the
    // acquisition program did not order the exit. False when cancelled.
    bool OnClose();
    // The desktop's look changed: the window icon and toolbar images again.
    void OnVykMessage();
    // A menu or toolbar command. True when handled.
    bool OnCommand(UINT id);
    // Checked states of the menu's items, as when a menu opens.
    void UpdateCommandStates();

    // The sink the worker posts lamp ids and the close through (no Qt call
    // on the worker's thread). Connect it with SetServerWindowSink.
    std::shared_ptr<IServerWindowSink> MakeWindowSink();
    // Where F1 and the help commands go; none: they do nothing.
    // Each help command then opens its own topic through the launcher.
    void SetHelpLauncher(std::shared_ptr<Vyk::html_help::HelpLauncher> launcher);
    // How dialogs run; tests replace it.
    void SetModalRun(ModalRun run) { m_modalRun = std::move(run); }
    // Pictures of the program's windows (VYK_SCREENSHOT_DIR): the frame
    // lists its windows with writer and takes them at the first tick that
    // finds a client row with bytes both ways. A writer that is off: none.
    void SetScreenshotWriter(std::unique_ptr<frame::RunningScreenshotWriter> writer);
    frame::RunningScreenshotWriter* ScreenshotWriter() const { return m_screenshots.get(); }

    frame::CBMPStatusBar* StatusBar() const { return m_status; }
    CBrimlodeView* ClientView() const { return m_view; }
    CCommandSocketView* LogView() const { return m_log; }
    QSplitter* Splitter() const { return m_splitter; }
    QToolBar* Toolbar(UINT id) const;
    QAction* Action(UINT id) const;
    int ButtonSize() const { return m_buttonSize; }
    int ToolbarRebuilds() const { return m_toolbarRebuilds; }
    int AlwaysOnTop() const { return m_alwaysOnTop; }
    const FramePaneSettings& Panes() const { return m_panes; }
    bool IsTimerRunning() const { return m_timer.isActive(); }
    // Stops the one-second refresh (as the close does), for callers that
    // give the ticks themselves.
    void StopRefreshTimer() { m_timer.stop(); }

signals:
    // The close went through (not cancelled).
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void BuildMenu();
    void BuildToolbars();
    // The toolbars' on/off buttons show their menu items' check states.
    void ShareToolbarChecks();
    // A menu or toolbar command, then the check states again.
    void RunCommand(UINT id);
    void SetToolbarButtonSize(int size);
    void ApplyPaneHeights();
    void SaveBarState();
    void RestoreBarState();
    QAction* AddCommand(QMenu* menu, UINT id, const QString& text, bool checkable);

    CBrimlodeApp& m_app;
    CBrimlodeDoc& m_doc;
    CServerState& m_state;
    ISettingsProvider& m_provider;
    sServerSettingsContext m_context;
    ModalRun m_modalRun;

    QSplitter* m_splitter = nullptr;
    CBrimlodeView* m_view = nullptr;
    CCommandSocketView* m_log = nullptr;
    frame::CBMPStatusBar* m_status = nullptr;
    std::map<UINT, QAction*> m_actions;
    std::map<UINT, QToolBar*> m_toolbars;
    std::unique_ptr<CCommandSet> m_commandSet;
    std::unique_ptr<CToolbarDefinitions> m_definitions;
    QTimer m_timer;

    int m_alwaysOnTop = 0;
    int m_buttonSize = 1;
    int m_toolbarRebuilds = 0;
    FramePaneSettings m_panes;
    bool m_panesApplied = false;
    std::uint64_t m_previousSent = 0;
    std::uint64_t m_previousReceived = 0;
    int m_ticks = 0;
    std::shared_ptr<frame::QueuedWindowPoster> m_poster;
    std::shared_ptr<Vyk::html_help::HelpLauncher> m_help;
    frame::CHelpRequests* m_helpRequests = nullptr; // a child of the frame
    std::unique_ptr<frame::RunningScreenshotWriter> m_screenshots;
};

} // namespace brimlode
