/*
 * Builds the server's main window around the client list and the message log, and connects menu,
 * toolbars, status bar, settings and closing. Menu and toolbar clicks go through RunCommand, which
 * calls OnCommand and then refreshes the check marks. A one-second timer and the ids posted
 * through the window sink both arrive in OnTimer, as refreshes or lamp changes. Settings are
 * loaded near the end of construction, once the widgets exist, and saved at the start of closing,
 * before the user is asked. Document values are read and written under the document's locks.
 */
#include "server/windows/main_frame.h"

#include "frame/display_record.h"
#include "frame/menu_commands.h"
#include "frame/running_screenshots.h"
#include "frame/window_poster.h"
#include "core/desktop_helpers.h"
#include "core/number_text.h"
#include "core/sys_info.h"
#include "core/unicode.h"
#include "link/message_log_file.h"
#include "platform/gui/cdialog.h"
#include "platform/gui/front_window.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/resource_bitmaps.h"
#include "platform/registry/registry.h"
#include "server/server_app.h"
#include "server/server_document.h"
#include "server/server_messages.h"
#include "server/server_state.h"
#include "server/windows/brimlode_help.h"
#include "server/windows/brimlode_view.h"
#include "server/windows/command_socket_view.h"
#include "server/windows/toolbar_definitions.h"
#include "server/windows/window_texts.h"
#include "settings/checked_setting.h"
#include "settings/settings_provider.h"
#include "ui/about_boxes.h"
#include "ui/menus/bar_layout_qt.h"
#include "ui/menus/bitmap_menu.h"
#include "platform/gui/resource_tables.h"
#include "ui/menus/dynamic_toolbar.h"
#include "ui/notifications_dialog.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolBar>

namespace brimlode {

namespace {
constexpr UINT kBitmapPane = 59142;
constexpr UINT kThroughputPane = 59144;
constexpr int kMainWindowIcon = 10105;
constexpr int kLeastClientWidth = 400;
constexpr int kLeastClientHeight = 150;
constexpr int kLeastPaneHeight = 30;
constexpr const char* kBarStateName = "BarState";

// Turns a posted id into the bitmap for the lamp pane, for example 103 into 131. The result 0
// means that the id is not about the lamps, and OnTimer then leaves the pane alone.
UINT LampBitmapOf(int id)
{
    switch (id) {
    case 100: return 134;
    case 101: return 135;
    case 102: return 136;
    case 103: return 131;
    default: return 0;
    }
}

// Passes requests on to the frame through its poster. The sink shares ownership of the poster, so
// one that is kept longer than the window still has a valid object to call.
class FrameWindowSink : public IServerWindowSink
{
public:
    explicit FrameWindowSink(std::shared_ptr<frame::QueuedWindowPoster> poster) : m_poster(std::move(poster)) {}
    void PostTimer(int id) override { m_poster->PostId(id); }
    void PostClose() override { m_poster->PostCall(m_close); }
    // Must be called before the sink is handed out, as PostClose posts whatever is stored here.
    void SetClose(std::function<void()> close) { m_close = std::move(close); }

private:
    std::shared_ptr<frame::QueuedWindowPoster> m_poster;
    std::function<void()> m_close;
};
} // namespace

// The order of the steps matters. BuildMenu uses the command set and definitions that
// BuildToolbars makes; ShareToolbarChecks needs the menu's actions and the status bar;
// LoadSettings changes toolbars, status bar and view, so it follows them all.
CMainFrame::CMainFrame(CBrimlodeApp& app, CBrimlodeDoc& doc, CServerState& state, ISettingsProvider& provider,
                       sServerSettingsContext context, QWidget* parent)
    : QMainWindow(parent), m_app(app), m_doc(doc), m_state(state), m_provider(provider), m_context(std::move(context)),
      m_modalRun(DefaultModalRun())
{
    setObjectName(QStringLiteral("Brimlode"));
    setWindowIcon(QIcon(gui::CVykResourceBitmaps::RenderIcon(kMainWindowIcon, QSize(32, 32))));
    frame::RegisterRelayFrameBitmaps();

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_view = new CBrimlodeView(app, doc, m_splitter);
    m_log = new CCommandSocketView(m_splitter);
    m_splitter->addWidget(m_view);
    m_splitter->addWidget(m_log);
    m_splitter->setChildrenCollapsible(false);
    setCentralWidget(m_splitter);

    BuildToolbars();
    BuildMenu();

    m_status = new frame::CBMPStatusBar(this);
    // Pane 0 shows the lamps, pane 1 the throughput text that OnTimer sets.
    m_status->SetIndicators({kBitmapPane, kThroughputPane, frame::kSeparatorIndicator});
    // The same bitmap that id 100 selects in LampBitmapOf.
    m_status->SetPaneBitmap(0, 134);
    m_status->SetPaneStretch(2);
    // What the two lamps tell.
    if (QLabel* pane = m_status->Pane(0))
        pane->setToolTip(QStringLiteral("Client traffic, left lamp receiving, right lamp sending: blue when no "
                                        "client is connected, green when done, red while waiting"));
    setStatusBar(m_status);
    ShareToolbarChecks();
    frame::KeepOverflowButtonsReadable(this);

    // Posted ids end up in the same handler as the timer, where id 1 means the periodic refresh.
    // An id for another purpose must therefore not be 1.
    m_poster = std::make_shared<frame::QueuedWindowPoster>(this, [this](int id) { OnTimer(id); });
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(1); });
    m_timer.start();

    resize(640, 480);
    // The least window whose client area is 400 x 150.
    setMinimumSize(kLeastClientWidth, kLeastClientHeight + menuBar()->sizeHint().height());
    frame::FitWindowToScreen(*this);
    LoadSettings();
    // Comes after LoadSettings because the title uses the host name switch and the server version
    // loaded there.
    UpdateTitle();
}

CMainFrame::~CMainFrame()
{
    // Sinks may still hold the poster, so it is cut off from the window before the members are
    // destroyed.
    m_poster->Detach();
}

void CMainFrame::SetScreenshotWriter(std::unique_ptr<frame::RunningScreenshotWriter> writer)
{
    m_screenshots = std::move(writer);
    // A writer that is switched off is dropped at once. A non-null m_screenshots therefore means
    // that the writer was on when it was set, and OnTimer has just the pointer to test.
    if (!m_screenshots || !m_screenshots->IsOn()) {
        m_screenshots.reset();
        return;
    }
    frame::RunningScreenshotWriter& shots = *m_screenshots;
    shots.AddWindow("brimlode-main", [this] { return this; }, true);
    // The dialog commands run the same functions as the menu, with the writer's own modal run in
    // place of m_modalRun. If that run returns IDOK, values are stored and posted as usual.
    shots.AddDialogCommand("brimlode-settings",
                           [this](const frame::ScreenshotModalRun& run) { OnServerSettings(m_app, m_doc, run, this); });
    shots.AddDialogCommand("brimlode-output-settings", [this](const frame::ScreenshotModalRun& run) {
        OnOutputSettings(m_app, m_doc, m_state,
                         CollectOutputSources(m_doc, m_context.projectFolder, m_context.canMakeShares), run, this);
    });
    shots.AddMadeWindow("brimlode-notifications", [this]() -> std::unique_ptr<QWidget> {
        // The version check's warning, over the first connected client.
        const std::vector<sClientRow> rows = m_app.GetClientRows();
        bool showHostNames = true;
        {
            std::lock_guard guard(m_doc.socketLock);
            showHostNames = m_doc.socketSettings.showHostNames;
        }
        CString client = rows.empty() ? CString("127.0.0.1") : rows.front().address;
        if (showHostNames && !rows.empty() && !rows.front().hostName.IsEmpty())
            client = rows.front().hostName;
        // The road's client runs this very version: an older one stands in,
        // or the sample would warn of two equal versions.
        CString version = rows.empty() ? CString() : rows.front().version;
        if (version.IsEmpty() || version == m_state.version)
            version = "7.9.0.0";
        CString warning;
        // String 20006 is a printf-style format and has to take four strings in this order: the
        // word "name" or "address", the client, the client's version, the server's version. The
        // GetString calls are needed because variadic arguments are not converted.
        warning.Format(LoadStringResource(20006).GetString(), showHostNames ? "name" : "address", client.GetString(),
                       version.GetString(), m_state.version.GetString());
        // Made without a parent, since ownership passes to the caller through the unique_ptr.
        auto window = std::make_unique<Vyk::UI::CDiaCustomMessage>(
            std::vector<Vyk::UI::CustomMessage>{Vyk::UI::CustomMessage{warning, MB_ICONWARNING}});
        window->setWindowTitle(QStringLiteral("Notifications"));
        return window;
    });
    shots.AddMadeWindow("brimlode-about", []() -> std::unique_ptr<QWidget> {
        auto about = std::make_unique<Vyk::UI::CAboutBoxDlg>(Vyk::UI::CAboutBoxDlg::Plain);
        about->m_programName = "Brimlode";
        about->m_modulePath = Vyk::UI::GetModuleFullPath();
        return about;
    });
}

std::shared_ptr<IServerWindowSink> CMainFrame::MakeWindowSink()
{
    auto sink = std::make_shared<FrameWindowSink>(m_poster);
    // The acquisition program's exit: the confirmation flag is cleared.
    sink->SetClose([this] { close(); });
    return sink;
}

QAction* CMainFrame::AddCommand(QMenu* menu, UINT id, const QString& text, bool checkable)
{
    auto* action = menu->addAction(text);
    action->setData(static_cast<uint>(id));
    action->setCheckable(checkable);
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    m_actions[id] = action;
    return action;
}

namespace {
// Menu 128 as the menu resource lists it.
void RegisterBrimlodeMenu()
{
    // A flat list of nested menus: MF_POPUP opens a submenu whose items follow, and MF_END marks
    // the last item of a level. "E&xit" closes File, so "&View" is back on the menu bar.
    // "Appearance" has both flags, being the last entry of View; when "Write Messages to File"
    // ends it, View ends too. Moving an item to the end of a menu means moving MF_END with it.
    const gui::MenuResource menu = {
        {MF_POPUP, 0, "&File"},
        {MF_END, kCmdExit, "E&xit"},
        {MF_POPUP, 0, "&View"},
        {MF_POPUP, 0, "&Toolbars"},
        {0, kCmdToolbarMain, "Main"},
        {MF_END, kCmdToolbarMessages, "Messages"},
        {MF_POPUP, 0, "Toolbars Button Size"},
        {0, kCmdButtonSmall, "Small"},
        {0, kCmdButtonSmall + 1, "Medium"},
        {0, kCmdButtonSmall + 2, "Large"},
        {MF_END, kCmdButtonExtraLarge, "Extra Large"},
        {MF_SEPARATOR, 0, ""},
        {0, kCmdStatusBar, "&Status Bar"},
        {MF_SEPARATOR, 0, ""},
        {0, kCmdAlwaysOnTop, "&Always on Top"},
        {MF_SEPARATOR, 0, ""},
        {MF_POPUP | MF_END, 0, "Appearance"},
        {0, kCmdShowHostNames, "Show Host Names"},
        {MF_SEPARATOR, 0, ""},
        {MF_POPUP, 0, "Show Messages"},
        {0, kCmdErrorMessages, "Error Messages"},
        {0, kCmdInfoMessages, "Information Messages"},
        {MF_END, kCmdDebugMessages, "Debug Messages"},
        {MF_END, kCmdWriteMessages, "Write Messages to File"},
        {MF_POPUP, 0, "&Settings"},
        {0, kCmdServerSettings, "&Brimlode..."},
        {MF_SEPARATOR, 0, ""},
        {MF_END, kCmdOutputSettings, "&Output..."},
        {MF_POPUP, 0, "&Reset"},
        {MF_END, kCmdResetSockets, "&Socket Connections"},
        {MF_POPUP | MF_END, 0, "&Help"},
        {0, 57667, "&Help Topics"},
        {MF_END, kCmdAbout, "&About Brimlode..."},
    };
    gui::RegisterMenuResource(128, menu);
}

// Tells which commands carry a check mark; the menu wiring and the toolbars both ask here. A new
// switch command needs an entry here and a line in UpdateCommandStates.
bool IsCheckedCommand(UINT id)
{
    switch (id) {
    case kCmdAlwaysOnTop:
    case kCmdShowHostNames:
    case kCmdErrorMessages:
    case kCmdInfoMessages:
    case kCmdDebugMessages:
    case kCmdWriteMessages:
    case kCmdToolbarMain:
    case kCmdToolbarMessages:
    case kCmdStatusBar: return true;
    default: return id >= kCmdButtonSmall && id <= kCmdButtonExtraLarge;
    }
}
} // namespace

void CMainFrame::BuildMenu()
{
    // The menu has to be registered before LoadMenu can find it under 128.
    RegisterBrimlodeMenu();
    auto* menu = new Vyk::UI::CBitmapMenu(this);
    menu->LoadMenu(128);
    // The toolbar commands' images beside their menu items.
    std::vector<unsigned int> ids;
    m_commandSet->GetCommandIds(ids);
    std::vector<int> icons;
    // Fills the icons for the ids just collected; both lists then go to the image code together.
    m_commandSet->GetCommandIcons(ids, icons);
    std::unique_ptr<gui::ImageList> images(m_definitions->CreateImageList(
        {}, icons, gui::ImageListNormal, gui::PaletteDefault, gui::ButtonSizeSmall));
    Vyk::UI::Customizable::SetBitmapMenuImages(menu, ids, images.get());
    // The list goes back to the definitions that created it. Until here the unique_ptr covers an
    // exception; release() then keeps it from deleting the list as well.
    m_definitions->FreeImageList(images.release());
    menu->FillMenuBar(menuBar());
    // Every command item: its id, its check state, its command.
    frame::WireMenuCommands(
        menu, this, [this] { UpdateCommandStates(); }, [](UINT id) { return IsCheckedCommand(id); },
        [this](UINT id) { RunCommand(id); }, [this](UINT id, QAction* action) { m_actions[id] = action; });
}

void CMainFrame::BuildToolbars()
{
    using Vyk::UI::Customizable::CDynamicToolBar;
    // Made first, because the definitions are constructed on a reference to it.
    m_commandSet = std::make_unique<CCommandSet>();
    // The definitions take the user's button lists ("Toolbar_<id>") now.
    m_definitions = std::make_unique<CToolbarDefinitions>(*m_commandSet, m_provider);
    for (const UINT barId : {kMainToolbarId, kMessagesToolbarId}) {
        // Uses the initial button size. A different saved size is applied later, when LoadSettings
        // calls SetToolbarButtonSize.
        CDynamicToolBar* toolbar = m_definitions->CreateToolBar(this, barId, static_cast<gui::ButtonSize>(m_buttonSize),
                                                                nullptr, gui::PaletteDefault);
        // A bar that cannot be made is left out of m_toolbars, which is why the docking below
        // checks for each one.
        if (toolbar == nullptr)
            continue;
        toolbar->setWindowTitle(barId == kMainToolbarId ? QStringLiteral("Main") : QStringLiteral("Messages"));
        gui::SetControlId(toolbar, static_cast<int>(barId));
        connect(toolbar, &QToolBar::actionTriggered, this, [this](QAction* action) {
            // Separators and actions without an id run nothing; 0 stands for no command.
            if (!action->isSeparator() && action->data().toUInt() != 0)
                RunCommand(action->data().toUInt());
        });
        m_toolbars[barId] = toolbar;
    }
    // "Messages" docks right of "Main".
    if (m_toolbars.count(kMainToolbarId) != 0) {
        // "Main" must already be in the window, as it is the reference for placing "Messages".
        addToolBar(Qt::TopToolBarArea, m_toolbars[kMainToolbarId]);
        m_toolbars[kMainToolbarId]->show();
        if (m_toolbars.count(kMessagesToolbarId) != 0)
            Vyk::UI::Customizable::DockToolBarRightOf(this, m_toolbars[kMessagesToolbarId],
                                                     m_toolbars[kMainToolbarId]);
    } else if (m_toolbars.count(kMessagesToolbarId) != 0) {
        addToolBar(Qt::TopToolBarArea, m_toolbars[kMessagesToolbarId]);
    }
    for (auto& [id, toolbar] : m_toolbars)
        toolbar->show();
}

// Ties the toolbar buttons to the menu actions of the same command, then brings the marks up to
// date. It has to run again after a bar is refilled, since the new buttons have no such tie yet.
void CMainFrame::ShareToolbarChecks()
{
    for (auto& [id, toolbar] : m_toolbars)
        frame::ShareCheckStates(toolbar, IsCheckedCommand, [this](UINT command) { return Action(command); });
    UpdateCommandStates();
}

void CMainFrame::RunCommand(UINT id)
{
    OnCommand(id);
    // The menu's check marks, and the toolbar buttons that share them.
    UpdateCommandStates();
}

// An id without a bar gets the first bar in the map instead of null, so callers use the result
// unchecked. At least one toolbar must exist.
QToolBar* CMainFrame::Toolbar(UINT id) const
{
    const auto found = m_toolbars.find(id);
    return found != m_toolbars.end() ? found->second : m_toolbars.begin()->second;
}

// Gives null for a command without a menu action, so callers have to check.
QAction* CMainFrame::Action(UINT id) const
{
    const auto found = m_actions.find(id);
    return found != m_actions.end() ? found->second : nullptr;
}

void CMainFrame::SetToolbarButtonSize(int size)
{
    using Vyk::UI::Customizable::CDynamicToolBar;
    m_buttonSize = size;
    // Each bar is rebuilt in place, so it keeps its docked place.
    for (auto& [id, bar] : m_toolbars) {
        // The cast holds because BuildToolbars puts nothing but CDynamicToolBar objects into the
        // map.
        auto* toolbar = static_cast<CDynamicToolBar*>(bar);
        // Always removes the first button; the rest move up, so index 0 stays valid until the bar
        // is empty.
        while (toolbar->GetButtonCount() > 0)
            toolbar->DeleteButton(0);
        // Passing the existing bar has it filled again, where BuildToolbars passes null to get a
        // new one.
        m_definitions->CreateToolBar(this, id, static_cast<gui::ButtonSize>(size), toolbar, gui::PaletteDefault);
    }
    ShareToolbarChecks();
    ++m_toolbarRebuilds;
}

void CMainFrame::SaveBarState()
{
    m_provider.WriteBarState(Vyk::UI::Customizable::CaptureBarLayout(*this), kBarStateName);
}

void CMainFrame::RestoreBarState()
{
    Vyk::UI::Customizable::MainWindowBarLayoutTarget target(*this);
    m_provider.ReadBarState(target, kBarStateName);
}

void CMainFrame::LoadSettings()
{
    DisplayRegistrySettings record;
    // Without a saved display record this whole block is skipped: the window keeps its 640 x 480
    // start size, and neither button size nor bar layout is read.
    if (m_provider.ReadDisplaySettings(record) != 0) {
        m_alwaysOnTop = record.values[frame::kAlwaysOnTopValue];
        // The loaded placement is corrected against the least client size before it is applied.
        frame::FixLoadedPlacement(record.placement, kLeastClientWidth, kLeastClientHeight);
        frame::ApplyPlacement(*this, record.placement);
        m_status->setVisible(record.values[frame::kStatusBarValue] != 0);
        if (record.values[frame::kStatusBarValue] == 0)
            m_status->hide();
        // Changing a window flag hides a window that is already visible in Qt. Here the frame is
        // still under construction and not yet shown; the later toggle goes through
        // gui::SetStaysOnTop.
        if (m_alwaysOnTop != 0)
            setWindowFlag(Qt::WindowStaysOnTopHint, true);
        // Small, Medium, Large, Extra Large.
        const int size = ReadCheckedInt(m_provider, "Toolbar Button Size", 1, 0, 3,
                                        [](const CString& line) { AddServerMessage(line); });
        // The bars are rebuilt only for a size other than the current one, and before
        // RestoreBarState, so the saved layout is applied to bars of their final size.
        if (size != m_buttonSize)
            SetToolbarButtonSize(size);
        RestoreBarState();
    }
    // Read first, because the loading of the output group takes this number.
    const int version = LoadRegistryVersion(m_provider);
    LoadSocketSettings(m_provider, m_doc);
    LoadOutputSettings(m_provider, m_doc, version);
    LoadMessageSwitches(m_provider, m_context);
    LoadPaneSettings(m_provider, m_panes);
    // The view reads its options from the shared list settings, not from m_panes, so they are
    // copied over here and back again in SaveSettings.
    GetClientListSettings().byteFormat = m_panes.byteFormat;
    GetClientListSettings().autoSizeColumns = m_panes.autoSizeColumns;
    LoadHostName(m_provider, m_state);
    LoadShareName(m_provider, m_doc, m_state, m_context);
    LoadServerVersion(m_state);
    // The view keeps its own copy of the text, so this has to follow LoadServerVersion.
    m_view->SetServerVersion(m_state.version);
}

void CMainFrame::ApplyPaneHeights()
{
    const QList<int> rows = m_splitter->sizes();
    if (rows.size() < 2)
        return;
    // No saved height: with 450 pixels in all, both values become 150. The list then gets 150 and
    // the log max(450 - 150, 150) = 300, the whole rest.
    if (m_panes.mainPane.cy == 0) {
        const int third = (rows[0] + rows[1]) / 3;
        m_panes.mainPane.cy = third;
        m_panes.commandPane.cy = third;
    }
    const int total = rows[0] + rows[1];
    // Neither pane is set below 30 pixels, even if a smaller height was saved. Should the two
    // heights add up to more than the splitter has, QSplitter scales them to fit.
    const int main = std::max(kLeastPaneHeight, static_cast<int>(m_panes.mainPane.cy));
    // The last row takes what is left, as a static splitter lays it out.
    m_splitter->setSizes(
        {main, std::max(kLeastPaneHeight, std::max(total - main, static_cast<int>(m_panes.commandPane.cy)))});
    // From now on the splitter's sizes are real heights that SaveSettings may store.
    m_panesApplied = true;
}

void CMainFrame::SaveSettings()
{
    // isHidden() reports whether the bar itself was switched off. isVisible() would also be false
    // while the main window is hidden, and the bar would be saved as off.
    const DisplayRegistrySettings record = frame::CaptureDisplayRecord(*this, !m_status->isHidden(), m_alwaysOnTop);
    // A registry file that cannot be written refuses the first value as all the others.
    if (!m_provider.WriteInt("Toolbar Button Size", m_buttonSize))
        AddServerMessage("[E] The settings could not be saved to the registry file \"" +
                         Utf8ToAnsi(Vyk::registry::StoreFilePath()) + "\"");
    SaveBarState();
    m_provider.WriteDisplaySettings(record);
    SaveServerValues(m_provider, m_doc);
    // If the window was never laid out, the splitter has no meaningful sizes, and the heights
    // loaded at start are written back unchanged.
    if (m_panesApplied) {
        const QList<int> rows = m_splitter->sizes();
        if (rows.size() >= 2) {
            m_panes.mainPane.cy = rows[0];
            m_panes.commandPane.cy = rows[1];
        }
    }
    m_panes.byteFormat = GetClientListSettings().byteFormat;
    m_panes.autoSizeColumns = GetClientListSettings().autoSizeColumns;
    SavePaneAndNameValues(m_provider, m_panes, m_state);
}

void CMainFrame::UpdateTitle()
{
    bool showHostNames = true;
    {
        // Covers just the copy of the switch; the adapter and network queries below run without
        // the lock.
        std::lock_guard guard(m_doc.socketLock);
        showHostNames = m_doc.socketSettings.showHostNames;
    }
    CSysInfo info;
    info.ReadAdapterInfo();
    info.ReadNetworkParams();
    CStringArray addresses;
    info.GetAdapterAddresses(addresses);
    std::vector<CString> list;
    for (INT_PTR i = 0; i < addresses.GetSize(); ++i)
        list.push_back(addresses[i]);
    setWindowTitle(gui::ToQString(BuildMainTitle("Brimlode", info.m_hostName, list, showHostNames, m_state.version)));
}

void CMainFrame::OnTimer(int id)
{
    if (id == 1) {
        m_view->OnUpdate(1);
        m_log->OnUpdate(1);
        // Every fifth tick shows the bytes moved since the last display. If the sent counter went
        // from 10000 to 60000, 50000 bytes over 5.0 seconds are passed on. The 5.0 rests on the
        // timer's interval of 1000 ms, so interval, divisor and seconds must be changed together.
        if (++m_ticks % 5 == 0) {
            const std::uint64_t sent = GetServerBytesSent();
            const std::uint64_t received = GetServerBytesReceived();
            m_status->SetPaneText(
                1, gui::ToQString(FormatThroughput(sent - m_previousSent, received - m_previousReceived, 5.0)));
            m_previousSent = sent;
            m_previousReceived = received;
        }
        if (m_screenshots)
            m_screenshots->Poll([this] {
                for (const sClientRow& row : m_app.GetClientRows())
                    if (row.bytesSent > 0 && row.bytesReceived > 0)
                        return true;
                return false;
            });
        return;
    }
    // Any id but 1 lands here, and one without a lamp bitmap changes nothing.
    const UINT bitmap = LampBitmapOf(id);
    if (bitmap != 0)
        m_status->ChangePaneBitmap(0, bitmap);
}

bool CMainFrame::OnClose()
{
    // Saved before the question, so the settings are stored even if the user then decides to stay.
    SaveSettings();
    // The message box runs its own event loop. With the timer stopped, no refresh happens behind
    // the question; Cancel starts it again.
    m_timer.stop();
    const std::size_t clients = m_app.GetClientRows().size();
    // Asks only if the confirmation flag is set and somebody is connected. One client has a text
    // of its own; three clients put the number 3 into string 20004.
    if (m_app.exitConfirmation.load() && clients > 0) {
        CString text;
        if (clients == 1)
            text = LoadStringResource(20003);
        else
            text.Format(LoadStringResource(20004).GetString(), static_cast<int>(clients));
        // MB_DEFBUTTON2 makes Cancel the default button, so a hasty Enter keeps the server
        // running. Any result other than IDCANCEL lets the window close.
        if (ShowMessageOnce(text, MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) == IDCANCEL) {
            m_timer.start(1000);
            return false;
        }
    }
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Every way of closing, including the menu's Exit and the sink's PostClose, passes through
    // here. An ignored event keeps the window open, and closed() is then not emitted.
    if (OnClose()) {
        event->accept();
        emit closed();
    } else
        event->ignore();
}

void CMainFrame::keyPressEvent(QKeyEvent* event)
{
    // Only plain F1 is taken; with Shift, Ctrl or another modifier the key goes on to the base
    // class.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        OnCommand(57670);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The splitter gets its real sizes with the first layout, so the heights are set from the
    // event loop after the show. The flag is tested again inside because several show events can
    // each queue a call before the first one runs.
    if (!m_panesApplied)
        QTimer::singleShot(0, this, [this] {
            if (!m_panesApplied)
                ApplyPaneHeights();
        });
}

bool CMainFrame::event(QEvent* event)
{
    // The event still goes to the base class after the icon and the toolbar images have been
    // redrawn.
    if (event->type() == QEvent::ThemeChange)
        OnVykMessage();
    if (event->type() == gui::CommandEventType()) {
        // A posted command.
    }
    return QMainWindow::event(event);
}

void CMainFrame::OnVykMessage()
{
    setWindowIcon(QIcon(gui::CVykResourceBitmaps::RenderIcon(kMainWindowIcon, QSize(32, 32))));
    // The project file holds no image style: the default palette again.
    for (auto& [id, toolbar] : m_toolbars)
        m_definitions->UpdateToolBarImages(static_cast<Vyk::UI::Customizable::CDynamicToolBar*>(toolbar),
                                           gui::PaletteDefault);
}

void CMainFrame::UpdateCommandStates()
{
    // The marks are derived from the current state, not from what was clicked. A command that the
    // user declined therefore gets its old mark back, although Qt has already toggled the item.
    const ServerMessageSwitches switches = GetServerMessageSwitches();
    bool showHostNames = true;
    {
        std::lock_guard guard(m_doc.socketLock);
        showHostNames = m_doc.socketSettings.showHostNames;
    }
    auto check = [this](UINT id, bool on) {
        // setChecked emits toggled but not triggered, so the toolbars' actionTriggered handler
        // does not run a command again.
        if (QAction* action = Action(id))
            action->setChecked(on);
    };
    check(kCmdAlwaysOnTop, m_alwaysOnTop != 0);
    check(kCmdShowHostNames, showHostNames);
    check(kCmdErrorMessages, switches.showErrorMessages != 0);
    check(kCmdInfoMessages, switches.showInfoMessages != 0);
    check(kCmdDebugMessages, switches.showDebugMessages != 0);
    check(kCmdWriteMessages, switches.writeMessagesToFile != 0);
    check(kCmdToolbarMain, !Toolbar(128)->isHidden());
    check(kCmdToolbarMessages, !Toolbar(142)->isHidden());
    // The four sizes act as a choice of one: with m_buttonSize 2 just the third, "Large", is
    // checked.
    for (UINT i = 0; i < 4; ++i)
        check(kCmdButtonSmall + i, static_cast<int>(i) == m_buttonSize);
    check(kCmdStatusBar, !m_status->isHidden());
}

void CMainFrame::SetHelpLauncher(std::shared_ptr<Vyk::html_help::HelpLauncher> launcher)
{
    m_help = std::move(launcher);
    // The request object is made once. Its callback looks at m_help when a topic is asked for, so
    // a later launcher takes over without new wiring, and a null one makes the request do nothing.
    if (!m_helpRequests)
        m_helpRequests = new frame::CHelpRequests(this, [this](DWORD id) {
            if (m_help)
                m_help->ShowTopic(id);
        });
}

// Returns true when the id belongs to this window, even if the user declined or nothing changed,
// and false for an unknown id. Check marks are not touched here; RunCommand sees to them.
bool CMainFrame::OnCommand(UINT id)
{
    // A copy: each message switch below flips one field and sets the whole group again, so the
    // other fields keep their values.
    ServerMessageSwitches switches = GetServerMessageSwitches();
    switch (id) {
    case kCmdAlwaysOnTop:
        m_alwaysOnTop = m_alwaysOnTop != 0 ? 0 : 1;
        // Off, the window goes to the bottom; its notification window stays
        // owned by it and in front of it.
        gui::SetStaysOnTop(*this, m_alwaysOnTop != 0);
        return true;
    case kCmdShowHostNames:
        // Connected clients lead to the same question as Reset Sockets. After No the switch stays
        // as it was and nothing is posted.
        if (m_app.HasClientRows() && !AskYesNo(20007))
            return true;
        {
            std::lock_guard guard(m_doc.socketLock);
            m_doc.socketSettings.showHostNames = !m_doc.socketSettings.showHostNames;
        }
        m_app.PostUiCommand(kUiCommandSocketSettings);
        UpdateTitle();
        return true;
    case kCmdErrorMessages:
        switches.showErrorMessages = switches.showErrorMessages != 0 ? 0 : 1;
        SetServerMessageSwitches(switches);
        return true;
    case kCmdInfoMessages:
        switches.showInfoMessages = switches.showInfoMessages != 0 ? 0 : 1;
        SetServerMessageSwitches(switches);
        return true;
    case kCmdDebugMessages:
        switches.showDebugMessages = switches.showDebugMessages != 0 ? 0 : 1;
        SetServerMessageSwitches(switches);
        return true;
    case kCmdWriteMessages:
        switches.writeMessagesToFile = switches.writeMessagesToFile != 0 ? 0 : 1;
        SetServerMessageSwitches(switches);
        // Tests the new value, so the log file is opened on switching on and not on switching off.
        if (switches.writeMessagesToFile != 0)
            OpenMessageLogFile(m_context.logFolder, m_context.programName);
        return true;
    case kCmdToolbarMain:
    case kCmdToolbarMessages: {
        QToolBar* toolbar = Toolbar(id == kCmdToolbarMain ? 128 : 142);
        toolbar->setVisible(toolbar->isHidden());
        // The layout is saved at once and does not wait for the window to close.
        SaveBarState();
        return true;
    }
    case kCmdStatusBar: m_status->setVisible(m_status->isHidden()); return true;
    case kCmdServerSettings: OnServerSettings(m_app, m_doc, m_modalRun, this); return true;
    case kCmdOutputSettings:
        // The lists are collected anew for each opening, so the dialog sees the current
        // definitions, addresses and shares.
        OnOutputSettings(m_app, m_doc, m_state,
                         CollectOutputSources(m_doc, m_context.projectFolder, m_context.canMakeShares), m_modalRun,
                         this);
        return true;
    case kCmdResetSockets: OnResetSockets(m_app); return true;
    case kCmdAbout: Vyk::UI::ShowAboutBox("Brimlode", Vyk::UI::GetModuleFullPath().GetString()); return true;
    case kCmdExit: close(); return true;
    case frame::kCmdHelpFinder:
    case frame::kCmdHelp:
    case frame::kCmdContextHelp:
    // Without a help launcher the request object does not exist, and the command counts as
    // handled.
    case frame::kCmdDefaultHelp: return !m_helpRequests || m_helpRequests->Run(id);
    default: break;
    }
    if (id >= kCmdButtonSmall && id <= kCmdButtonExtraLarge) {
        // The ids of the four sizes are consecutive, so the distance from "Small" is the size:
        // kCmdButtonSmall + 2 gives 2, "Large". Choosing the current size again rebuilds nothing.
        const int size = static_cast<int>(id - kCmdButtonSmall);
        if (size != m_buttonSize) {
            SaveBarState();
            SetToolbarButtonSize(size);
        }
        return true;
    }
    return false;
}

} // namespace brimlode

#include "moc_main_frame.cpp"
