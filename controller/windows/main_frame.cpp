/*
 * Builds the controller's main window, a scrolling status view above a message list with menus,
 * toolbars and a lamp status bar, and turns commands and link events into changes on it. Link
 * events enter through the sink's PostTimer, which may run on a worker, and come out on the UI
 * thread in OnTimer. Menu items, accelerators and toolbar buttons meet in RunCommand, which runs
 * OnCommand and then brings check marks and enabled states up to date. The constructor needs its
 * order: menus, toolbars and status bar must exist before LoadFrameSettings changes them.
 * closeEvent sets m_closed, and from then on OnTimer ignores whatever still arrives.
 */
#include "controller/windows/main_frame.h"

#include "controller/controller_state.h"
#include "frame/display_record.h"
#include "frame/menu_commands.h"
#include "frame/window_poster.h"
#include "controller/windows/dia_dm.h"
#include "controller/windows/dialogs.h"
#include "controller/windows/views.h"
#include "core/os_info.h"
#include "display_manager/dialogs/dia_dm_settings.h"
#include "ipc/ipc_event.h"
#include "link/message_log_file.h"
#include "platform/gui/front_window.h"
#include "platform/gui/image_list.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/resource_bitmaps.h"
#include "platform/kernel/kernel_objects.h"
#include "settings/checked_setting.h"
#include "settings/settings_provider.h"
#include "ui/about_boxes.h"
#include "ui/html_help.h"
#include "ui/menus/bar_layout_qt.h"
#include "ui/menus/bitmap_menu.h"
#include "ui/menus/command_sets.h"
#include "platform/gui/resource_tables.h"
#include "platform/gui/window_stack.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QResizeEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QSplitter>

#include <atomic>
#include <cstring>
#include <utility>

// Stands outside the namespace because Q_INIT_RESOURCE declares a global function; used inside
// tallyvane it would name a function that does not exist, and the link would fail.
static void InitTallyvaneWindowResources()
{
    Q_INIT_RESOURCE(tallyvane_bitmaps);
}

namespace tallyvane {

namespace main_frame_detail {

// The least height that the keyboard split and the sharing on resize leave a pane, as long as the
// two panes have 60 pixels or more between them.
constexpr int kLeastPaneHeight = 30;
// Qt's largest widget size: no window, pane or coordinate is larger.
constexpr int kMostWidgetSize = QWIDGETSIZE_MAX;
// Above this the display-set combo box outgrows any screen (and its width
// overflowed).
constexpr int kMostComboWidthPercent = 1000;

// Negative values pass, since a window on a monitor left of or above the primary one has negative
// coordinates.
bool InWidgetRange(long value) { return value >= -kMostWidgetSize && value <= kMostWidgetSize; }

// A placement record as the frame writes it, whose rectangle a window can take.
bool IsUsableDisplayRecord(const void* bytes)
{
    // Copied rather than cast: the bytes come as a plain pointer with no promise about their
    // alignment.
    DisplayRegistrySettings record;
    std::memcpy(&record, bytes, sizeof record);
    // The length must be exactly that of WINDOWPLACEMENT, so a record of another layout is turned
    // down before its rectangle is used.
    const RECT& rect = record.placement.rcNormalPosition;
    return record.placement.length == sizeof(WINDOWPLACEMENT) && InWidgetRange(rect.left) &&
           InWidgetRange(rect.top) && InWidgetRange(rect.right) && InWidgetRange(rect.bottom);
}

// A pane size whose height (the only part used) a splitter row can take.
bool IsUsablePaneSize(const void* bytes)
{
    // The width is left unchecked because only cy ever reaches the splitter. A height of 0 is
    // valid and makes ApplyPaneHeights compute the split.
    SIZE size;
    std::memcpy(&size, bytes, sizeof size);
    return size.cy >= 0 && size.cy <= kMostWidgetSize;
}
// The pause between a refresh being asked for and the views being drawn. As the next one can be
// scheduled only after that, there are at most about four passes a second, and an event can show
// up to 250 ms late.
constexpr std::chrono::milliseconds kRefreshGap{250};

// The window's icon: the small picture (title bar, task list) shows the link
// state; the large ones (task switcher) stay the class icon 130.
QIcon IconOf(int smallId)
{
    QIcon icon;
    icon.addPixmap(gui::CVykResourceBitmaps::RenderIcon(smallId, QSize(16, 16)));
    for (const int size : {32, 48, 64})
        icon.addPixmap(gui::CVykResourceBitmaps::RenderIcon(kIconDisconnected, QSize(size, size)));
    return icon;
}

// The ids whose only work is a redraw of the views.
constexpr bool RedrawsViewsOnly(int id)
{
    // Ids 101 and 103 are left out on purpose: 101 hands the views a hint of its own, and 103 goes
    // to the duties without touching the views, so neither may be dropped in favour of another
    // id's repaint.
    return id == 100 || id == 102 || id == 104 || id == 105 || id == kHintFirstEvent;
}

// Keeps the panes' latest bitmaps and merges refreshes (and the caption);
// the other ids with actions go to the window one queued call each, in
// posting order.
class FrameWindowSink : public IControllerWindowSink
{
public:
    // The frame is kept as a plain pointer and is used only inside calls that run on the UI
    // thread; PostTimer itself just stores atomics and posts.
    FrameWindowSink(std::shared_ptr<frame::QueuedWindowPoster> poster, CMainFrame* frame)
        : m_poster(std::move(poster)), m_frame(frame)
    {
    }

    void PostTimer(int id) override
    {
        switch (id) {
        case 112: SetPane(0, 157); return;
        case 113: SetPane(0, 158); return;
        case 114:
            // The lamp changes at once through SetPane, while the repaint waits for the merged
            // pass. That pass runs 114 as 100, because OnTimer(114) would set the send lamp to 156
            // again up to 250 ms later, over a newer 157 or 158.
            SetPane(1, 156);
            Refresh(114);
            return;
        case 115: SetPane(1, 157); return;
        case 116: SetPane(1, 158); return;
        // The caption (103) and the first event (106) come with every
        // raw and general record: merged like the refreshes, or a busy
        // window would fall ever further behind the link.
        case 100:
        case 101:
        case 102:
        case 103:
        case 104:
        case 105:
        case 106: Refresh(id); return;
        case 111:
            // Only stored, not posted: OnTimer(111) sets the receive lamp itself. Without the
            // store, the next queued lamp update would bring back the bitmap from before the loss
            // of the link.
            m_panes[0] = 156;
            [[fallthrough]];
        case 107:
        case 109:
        case 110:
        case 1000: {
            CMainFrame* frame = m_frame;
            m_poster->PostCall([frame, id] { frame->OnTimer(id); });
            return;
        }
        // Other ids, 108 among them, are dropped without a message.
        default: return;
        }
    }

private:
    void SetPane(int pane, UINT bitmap)
    {
        // The bitmap is stored before the pending flag is tested, and the queued call clears the
        // flag before it reads. A store that finds the flag still set is therefore seen by that
        // call, and a later one posts a new call, so the last state is always shown. States in
        // between may be skipped: 157 followed at once by 158 can show 158 alone.
        m_panes[pane] = bitmap;
        if (m_panePending.exchange(true))
            return;
        CMainFrame* frame = m_frame;
        auto* self = this;
        auto keep = m_poster;
        m_poster->PostCall([frame, self] {
            self->m_panePending = false;
            // Both lamps are set whichever one changed, since a single pending flag serves the
            // two.
            frame->StatusBar()->ChangePaneBitmap(0, self->m_panes[0].load());
            frame->StatusBar()->ChangePaneBitmap(1, self->m_panes[1].load());
        });
    }
    void Refresh(int id)
    {
        // One bit for each id from 100, so id 106 is bit 6. Only ids from 100 to 131 would fit;
        // the loop below looks at 100 to 116, and an id outside that range would be lost.
        const unsigned bit = 1u << (id - 100);
        m_refreshBits |= bit;
        if (m_refreshPending.exchange(true))
            return;
        CMainFrame* frame = m_frame;
        auto* self = this;
        // A worker posts these with every message: the views render at most
        // every kRefreshGap, whatever the rate.
        m_poster->PostCall([frame, self] {
            // The frame is the timer's context object: the call runs in its thread, and Qt drops
            // it if the frame is destroyed within the gap.
            QTimer::singleShot(kRefreshGap, frame, [frame, self] {
                // Cleared before the bits are taken, for the same reason as in SetPane. An event
                // that comes between the two lines is handled now and schedules one more pass,
                // which then finds no bits and does nothing.
                self->m_refreshPending = false;
                const unsigned bits = self->m_refreshBits.exchange(0);
                // The views draw the same rows for each of these: one
                // repaint, as the first event when that came.
                bool viewsDrawn = false;
                for (int id = 100; id <= 116; ++id) {
                    if ((bits & (1u << (id - 100))) == 0)
                        continue;
                    int hint = id == 114 ? 100 : id;
                    if (RedrawsViewsOnly(hint)) {
                        // With 100, 102, 103 and 104 set, the views are drawn once at 100, the
                        // caption follows at 103, and 102 and 104 are skipped.
                        if (viewsDrawn)
                            continue;
                        viewsDrawn = true;
                        // The first repaint takes over the first-event hint, because that id's own
                        // turn comes later in the loop and is skipped once the views are drawn.
                        if ((bits & (1u << (kHintFirstEvent - 100))) != 0)
                            hint = kHintFirstEvent;
                    }
                    frame->OnTimer(hint);
                }
            });
        });
    }

    std::shared_ptr<frame::QueuedWindowPoster> m_poster;
    CMainFrame* m_frame;
    std::atomic<UINT> m_panes[2] = {156, 156};
    std::atomic<bool> m_panePending{false};
    std::atomic<unsigned> m_refreshBits{0};
    std::atomic<bool> m_refreshPending{false};
};

} // namespace main_frame_detail

void RegisterTallyvaneBitmaps()
{
    // The static's initializer runs the registration once per process, however many frames are
    // built; C++ also makes this hold if two threads arrive together.
    static const bool registered = [] {
        InitTallyvaneWindowResources();
        for (const UINT id : {156u, 157u, 158u})
            gui::RegisterBitmapResource(id, QStringLiteral(":/vyk/tallyvane/%1.svg").arg(id));
        for (const int id : {kIconConnected, kIconDisconnected})
            gui::CVykResourceBitmaps::RegisterIcon(id, QStringLiteral(":/vyk/tallyvane/icon%1.svg").arg(id));
        return true;
    }();
    (void)registered;
}

// m_doc and m_state are references taken from the duties, so the duties and the provider must
// outlive the frame. m_modalRun is the one way this file runs a modal dialog; by default it calls
// DoModal. The toolbars get RunCommand, so a button takes the same path as a menu item.
CMainFrame::CMainFrame(CMainFrameDuties& duties, ISettingsProvider& provider, QWidget* parent)
    : QMainWindow(parent), m_duties(duties), m_doc(duties.GetDocument()), m_state(m_doc.GetState()),
      m_provider(provider), m_modalRun([](CDialog& dialog) { return dialog.DoModal(); }),
      m_toolbars(provider, [this](UINT id) { RunCommand(id); })
{
    namespace d = main_frame_detail;
    RegisterTallyvaneBitmaps();
    frame::RegisterRelayFrameBitmaps();
    setObjectName(QStringLiteral("Class Tallyvane"));
    setWindowTitle(QStringLiteral("Tallyvane"));
    setWindowIcon(d::IconOf(kIconDisconnected));

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_view = new CTallyvaneView(m_state, m_doc.GetProjectSettings());
    m_messages = new CCommandSocketView(m_state, m_splitter);
    m_splitter->addWidget(MakeStatusScrollArea(m_view, m_splitter));
    m_splitter->addWidget(m_messages);
    m_splitter->setChildrenCollapsible(false);
    // Lets eventFilter see the splitter's resize events before the splitter handles them, while
    // sizes() still gives the old heights.
    m_splitter->installEventFilter(this);
    setCentralWidget(m_splitter);
    m_messages->setFocus();

    // The menus come first: they fill m_actions, from which the toolbar buttons set up by
    // CreateToolbars share their check states.
    BuildMenu();
    CreateToolbars();

    m_status = new frame::CBMPStatusBar(this);
    m_status->SetIndicators({kPaneReceive, kPaneSend, frame::kSeparatorIndicator});
    m_status->SetPaneBitmap(0, 156);
    m_status->SetPaneBitmap(1, 156);
    m_status->SetPaneStretch(2);
    // Which link each lamp shows.
    if (QLabel* pane = m_status->Pane(0))
        pane->setToolTip(QStringLiteral("Receive link (command connection to the server): dark when closed, "
                                        "lit when up, flashing while data moves"));
    if (QLabel* pane = m_status->Pane(1))
        pane->setToolTip(QStringLiteral("Send link (request connection to the server): dark when closed, "
                                        "lit when up, flashing while data moves"));
    if (QLabel* pane = m_status->Pane(2))
        pane->setFrameShape(QFrame::NoFrame);
    setStatusBar(m_status);

    m_poster = std::make_shared<frame::QueuedWindowPoster>(this, [this](int id) { OnTimer(id); });
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(CMainFrameDuties::kTickId); });
    m_timer.start();

    // Tall enough for every row of the status pane at the normal font size,
    // as far as the screen allows (the pane scrolls).
    resize(600, 820);
    frame::FitWindowToScreen(*this);
    m_doc.SetFrame(this);
    m_duties.SetCaptionListener([this](const CString& caption) { setWindowTitle(gui::ToQString(caption)); });
    m_duties.SetFrameRows([this] { return SaveFrameSettings(); }, [this] { return SaveFrameFlags(); });
    // Needs the status bar, the toolbars and the menu actions: it may show or hide the first,
    // rebuild the second and tick the third.
    LoadFrameSettings();
    m_duties.OnCreate();
    // Read after OnCreate, with the members' present values as defaults and only 0 and 1 accepted;
    // a line about a setting goes to the message list.
    for (auto [name, flag] :
         {std::pair{"PopUpWhenMinimized", &m_popUp}, std::pair{"ReturnMinimizedOnSocketOK", &m_returnMinimized}})
        *flag = ReadCheckedInt(m_provider, name, *flag, 0, 1,
                               [this](const CString& line) { m_state.AddMessage(line); });
    RefreshSetCombo(m_doc.GetDisplaySetsFolder(), m_doc.GetActiveSetName());
    // Has to be last, as the two flags read just above have check marks of their own.
    UpdateCommandStates();
}

// The poster is detached first, so that nothing queued works on a window being taken apart. The
// document is released only if it still points here: closeEvent may have cleared it already, or
// another frame may have taken its place. The listeners capture this frame, so they are emptied
// before the duties could call them again.
CMainFrame::~CMainFrame()
{
    m_poster->Detach();
    if (m_doc.GetFrame() == this)
        m_doc.SetFrame(nullptr);
    m_duties.SetFrameRows({}, {});
    m_duties.SetCaptionListener({});
}

std::shared_ptr<IControllerWindowSink> CMainFrame::MakeWindowSink()
{
    return std::make_shared<main_frame_detail::FrameWindowSink>(m_poster, this);
}

// Until this has been called CheckActivateEvent does nothing; calling it again keeps the first
// event.
void CMainFrame::WatchActivateEvent()
{
    if (!m_activateEvent)
        m_activateEvent = std::make_unique<CIpcEvent>(kActivateEventName);
}

// Raises the window when the named event has been signalled. It is polled from the one-second tick
// with a zero timeout, so it never blocks the UI thread, and the window can come up to a second
// after the signal.
void CMainFrame::CheckActivateEvent()
{
    if (!m_activateEvent || m_activateEvent->GetHandle() == nullptr)
        return;
    if (vyk::kernel::WaitForSingleObject(m_activateEvent->GetHandle(), 0) != WAIT_OBJECT_0)
        return;
    // Reset by hand, or an event of the manual-reset kind would stay signalled and pull the window
    // to the front again on every tick.
    vyk::kernel::ResetEvent(m_activateEvent->GetHandle());
    if (isMinimized())
        showNormal();
    gui::RaiseWindow(*this);
    activateWindow();
}

QAction* CMainFrame::AddCommand(QMenu* menu, UINT id, const QString& text, bool checkable, const QKeySequence& key)
{
    // Without a menu the frame owns the action and also carries it, which is what makes a shortcut
    // work when no menu item has it. Such an action is not entered in m_actions, so
    // UpdateCommandStates neither ticks nor disables it.
    auto* action = new QAction(text, menu != nullptr ? static_cast<QObject*>(menu) : this);
    action->setData(static_cast<uint>(id));
    action->setCheckable(checkable);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    if (menu != nullptr) {
        menu->addAction(action);
        // The first action for an id stays the one that Action returns.
        if (m_actions.count(id) == 0)
            m_actions[id] = action;
    } else {
        addAction(action);
    }
    return action;
}

namespace main_frame_detail {

// Menu 128 and the popup 133 ("Session") as the menu resources list them.
void RegisterTallyvaneMenus()
{
    // A nested list written flat: MF_POPUP opens a level, and the item with MF_END is the last of
    // its level. Help has both flags, being the last popup of the bar. Moving or adding a last
    // item means moving MF_END with it, or the following items land in the wrong menu. The text
    // after a tab is only a label; the keys themselves are set in BuildMenu.
    const gui::MenuResource menu = {
        {MF_POPUP, 0, "&File"},
        {MF_END, kCmdExit, "E&xit"},
        {MF_POPUP, 0, "&Settings"},
        {MF_END, ID_SERVER_ADDRESS, "&IP Address"},
        {MF_POPUP, 0, "&Reset"},
        {MF_END, ID_RESET_SOCKET, "&Socket Connection"},
        {MF_POPUP, 0, "&View"},
        {0, kCmdAlwaysOnTop, "&Always on Top\tCtrl+A"},
        {MF_SEPARATOR, 0, ""},
        {0, kCmdShowFullPaths, "Show Full Paths"},
        {0, kCmdShowHostNames, "Show Host Names"},
        {0, kCmdErrorMessages, "Error Messages"},
        {0, kCmdInfoMessages, "Information Messages"},
        {0, kCmdDebugMessages, "Debug Messages"},
        {0, kCmdWriteMessages, "Write Messages to File"},
        {MF_POPUP, 0, "Text Font Size"},
        {0, kCmdFontSmall, "Small"},
        {0, kCmdFontSmall + 1, "Normal"},
        {0, kCmdFontSmall + 2, "Medium"},
        {MF_END, kCmdFontLarge, "Large"},
        {MF_SEPARATOR, 0, ""},
        {0, kCmdReturnMinimized, "&Return to Minimized when Connection is OK"},
        {0, kCmdPopUp, "&Pop Up when Connection is Lost"},
        {MF_SEPARATOR, 0, ""},
        {MF_POPUP, 0, "&Toolbars"},
        {0, kCmdToolbarMain, "Main"},
        {0, kCmdToolbarDisplay, "Display"},
        {MF_END, kCmdToolbarSession, "Session"},
        {MF_POPUP, 0, "Toolbars Button Size"},
        {0, kCmdButtonSmall, "Small"},
        {0, kCmdButtonSmall + 1, "Medium"},
        {0, kCmdButtonSmall + 2, "Large"},
        {MF_END, kCmdButtonExtraLarge, "Extra Large"},
        {0, kCmdStatusBar, "&Status Bar"},
        {MF_END, kCmdSplit, "S&plit"},
        {MF_POPUP, 0, "&Options"},
        {0, ID_DISPLAY_MANAGER, "&Displays...\tCtrl+D"},
        {MF_END, ID_DISPLAY_OPTIONS, "Display &Options..."},
        {MF_POPUP | MF_END, 0, "&Help"},
        {0, kCmdHelpTopics, "&Help Topics"},
        {MF_END, kCmdAbout, "&About Tallyvane..."},
    };
    gui::RegisterMenuResource(kMenuMain, menu);
    const gui::MenuResource session = {
        {0, ID_RECORD, "&Record\tF3"},
        {0, ID_PAUSE, "P&ause\tF4"},
        // F3 goes to Record (the table's first F3): shown there only.
        {0, ID_STOP, "St&op"},
        {0, ID_SPLIT, "Split Storage Database\tF11"},
        {MF_SEPARATOR, 0, ""},
        {0, ID_PREVIOUS_LINE, "Previo&us Line\tPgUp"},
        {0, ID_NEXT_LINE, "&Next Line\tPgDn"},
        {0, ID_REVERSE_LINE, "Reverse &Line\tF7"},
        {MF_SEPARATOR, 0, ""},
        {0, ID_MANUAL_FIX, "&Manual Fix\tF9"},
        {MF_END, ID_MAN_OVER_BOARD, "Man Over &Board\tF8"},
    };
    gui::RegisterMenuResource(kMenuSession, session);
}

// Tells which commands carry a check mark. It has to list the same ids that UpdateCommandStates
// passes to its check helper, since Qt ignores setChecked on an action that is not checkable. The
// font and button sizes are tested as ranges, so their ids must stay consecutive.
bool IsCheckedCommand(UINT id)
{
    switch (id) {
    case kCmdAlwaysOnTop:
    case kCmdShowFullPaths:
    case kCmdShowHostNames:
    case kCmdErrorMessages:
    case kCmdInfoMessages:
    case kCmdDebugMessages:
    case kCmdWriteMessages:
    case kCmdReturnMinimized:
    case kCmdPopUp:
    case kCmdToolbarMain:
    case kCmdToolbarDisplay:
    case kCmdToolbarSession:
    case kCmdStatusBar: return true;
    default:
        return (id >= kCmdFontSmall && id <= kCmdFontLarge) || (id >= kCmdButtonSmall && id <= kCmdButtonExtraLarge);
    }
}

} // namespace main_frame_detail

Vyk::UI::CBitmapMenu* CMainFrame::LoadBitmapMenu(UINT menuId)
{
    auto* menu = new Vyk::UI::CBitmapMenu(this);
    menu->LoadMenu(menuId);
    // The toolbar commands' pictures beside their menu items.
    CCommandSet commands;
    // The ids and icons are filled in the same order and matched by position; both go to
    // SetBitmapMenuImages together.
    std::vector<unsigned int> ids;
    commands.GetCommandIds(ids);
    std::vector<int> icons;
    commands.GetCommandIcons(ids, icons);
    gui::ImageList* images = gui::CVykResourceBitmaps::CreateImageList(icons, gui::ButtonSizeSmall,
                                                                     gui::ImageListNormal, gui::PaletteDefault);
    Vyk::UI::Customizable::SetBitmapMenuImages(menu, ids, images);
    gui::CVykResourceBitmaps::FreeImageList(images);
    // Every command item: its id, its check state, its command.
    frame::WireMenuCommands(
        menu, this, [this] { UpdateCommandStates(); }, main_frame_detail::IsCheckedCommand,
        [this](UINT id) { RunCommand(id); },
        [this](UINT id, QAction* action) {
            if (m_actions.count(id) == 0)
                m_actions[id] = action;
        });
    return menu;
}

void CMainFrame::BuildMenu()
{
    main_frame_detail::RegisterTallyvaneMenus();
    m_mainMenu = LoadBitmapMenu(kMenuMain);
    m_mainMenu->FillMenuBar(menuBar());
    // Looked up by its caption, ampersand included, so this text has to change together with the
    // one in RegisterTallyvaneMenus. UpdateRemoteControlMenu puts the Session menu in front of it.
    m_optionsMenu = Vyk::UI::CBitmapMenu::FindSubMenuByText(m_mainMenu, "&Options");

    // Menu 133, inserted as "Session" while the server allows remote control.
    m_sessionMenu = LoadBitmapMenu(kMenuSession);
    m_sessionMenu->setTitle(QStringLiteral("Session"));

    // Accelerator table 128; F3 goes to Record (its first entry).
    const struct
    {
        QKeySequence key;
        UINT id;
    } keys[] = {{QKeySequence(Qt::CTRL | Qt::Key_D), ID_DISPLAY_MANAGER},
                {QKeySequence(Qt::CTRL | Qt::Key_P), kCmdAlwaysOnTop},
                {QKeySequence(Qt::CTRL | Qt::Key_A), kCmdAlwaysOnTop},
                {QKeySequence(Qt::CTRL | Qt::Key_M), kCmdMinimizeUnused},
                {QKeySequence(Qt::CTRL | Qt::Key_R), kCmdRestoreUnused},
                {QKeySequence(Qt::CTRL | Qt::Key_S), kCmdStatusBar},
                {QKeySequence(Qt::CTRL | Qt::Key_T), kCmdToolbarToggle},
                {QKeySequence(Qt::Key_F1), kCmdHelp},
                {QKeySequence(Qt::SHIFT | Qt::Key_F1), kCmdContextHelp},
                {QKeySequence(Qt::Key_F11), ID_SPLIT},
                {QKeySequence(Qt::Key_F3), ID_RECORD},
                {QKeySequence(Qt::Key_F4), ID_PAUSE},
                {QKeySequence(Qt::Key_F6), kCmdNextPane},
                {QKeySequence(Qt::SHIFT | Qt::Key_F6), kCmdPreviousPane},
                {QKeySequence(Qt::Key_F7), ID_REVERSE_LINE},
                {QKeySequence(Qt::Key_F8), ID_MAN_OVER_BOARD},
                {QKeySequence(Qt::Key_F9), ID_MANUAL_FIX},
                {QKeySequence(Qt::Key_PageDown), ID_NEXT_LINE},
                {QKeySequence(Qt::Key_PageUp), ID_PREVIOUS_LINE}};
    // These actions have no text and no menu, and they stay enabled when the menu item of the same
    // command is grey.
    for (const auto& entry : keys)
        AddCommand(nullptr, entry.id, QString(), false, entry.key);

}

void CMainFrame::CreateToolbars()
{
    m_toolbars.Create(this);
    // QComboBox sends activated only for a choice made by the user. Filling the box in
    // RefreshSetCombo or putting it back in OnSelectDisplaySet does not come back here as a new
    // choice.
    if (auto* combo = m_toolbars.SetCombo())
        connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this](int) { OnSelectDisplaySet(); });
    for (UINT bar : {kToolbarMain, kToolbarDisplay, kToolbarSession}) {
        auto* toolbar = m_toolbars.Find(bar);
        // The id is compared as well as the pointer, so a toolbar that Find returns under another
        // control id is left alone.
        if (toolbar != nullptr && toolbar->ControlId() == bar)
            frame::ShareCheckStates(toolbar, main_frame_detail::IsCheckedCommand, [this](UINT id) { return Action(id); });
    }
    frame::KeepOverflowButtonsReadable(this);
}

void CMainFrame::RunCommand(UINT id)
{
    // Exit closes the window inside this call, which sets m_closed; the states are then left as
    // they are.
    OnCommand(id);
    // The menu's check marks, and the toolbar buttons that share them.
    if (!m_closed)
        UpdateCommandStates();
}

QAction* CMainFrame::Action(UINT id) const
{
    const auto found = m_actions.find(id);
    return found != m_actions.end() ? found->second : nullptr;
}

QMenuBar* CMainFrame::Bar() const
{
    return menuBar();
}

bool CMainFrame::HasSessionMenu() const
{
    return m_sessionAction != nullptr;
}

// Can be called with the same value any number of times: m_sessionAction is non-null exactly while
// the menu is in the bar, so it is neither inserted twice nor removed twice. The Session toolbar
// follows the same permission.
void CMainFrame::UpdateRemoteControlMenu(bool allowed)
{
    if (allowed && m_sessionAction == nullptr)
        m_sessionAction = menuBar()->insertMenu(m_optionsMenu->menuAction(), m_sessionMenu);
    else if (!allowed && m_sessionAction != nullptr) {
        menuBar()->removeAction(m_sessionAction);
        m_sessionAction = nullptr;
    }
    if (auto* session = m_toolbars.Find(kToolbarSession); session != nullptr && session->ControlId() == kToolbarSession)
        session->setVisible(allowed);
    menuBar()->update();
}

void CMainFrame::RefreshSetCombo(const CString& setsFolder, const CString& activeSetName)
{
    if (auto* combo = m_toolbars.SetCombo())
        combo->Refresh(setsFolder, activeSetName);
}

void CMainFrame::OnSelectDisplaySet()
{
    auto* combo = m_toolbars.SetCombo();
    if (combo == nullptr)
        return;
    const CString name = combo->GetSelectedSet();
    // If the document does not take the set, the box goes back to the active one, so it never
    // keeps showing a set that is not in use.
    if (!m_doc.SelectDisplaySet(name))
        combo->SelectSet(m_doc.GetActiveSetName());
    // Takes the keyboard away from the box, which would otherwise go on receiving the keys.
    setFocus();
}

void CMainFrame::SaveBarState()
{
    m_provider.WriteBarState(Vyk::UI::Customizable::CaptureBarLayout(*this), "");
}

// Rebuilds the toolbars for a new button size or combo width. With keepLayout the arrangement is
// written to the settings first and read back afterwards. LoadFrameSettings passes false: it reads
// the stored layout itself right after, and saving here would overwrite that layout with the
// default one.
void CMainFrame::SetToolbarButtonSize(bool keepLayout)
{
    if (keepLayout)
        SaveBarState();
    // isHidden rather than isVisible: while the window itself is not yet shown, isVisible is false
    // for every toolbar, even one that will appear with the window.
    const bool sessionShown = [&] {
        auto* session = m_toolbars.Find(kToolbarSession);
        return session != nullptr && session->ControlId() == kToolbarSession && !session->isHidden();
    }();
    CreateToolbars();
    UpdateCommandStates();
    RefreshSetCombo(m_doc.GetDisplaySetsFolder(), m_doc.GetActiveSetName());
    if (keepLayout) {
        Vyk::UI::Customizable::MainWindowBarLayoutTarget target(*this);
        m_provider.ReadBarState(target, "");
    } else if (sessionShown) {
        if (auto* session = m_toolbars.Find(kToolbarSession))
            session->show();
    }
}

void CMainFrame::SetSmallIcon(int iconId)
{
    // Every server settings message sets the connected icon: drawing the
    // pictures and telling every child widget again is kept for a change.
    if (iconId == m_smallIcon)
        return;
    ShowSmallIcon(iconId);
}

// Draws without comparing ids. OnVykMessage depends on this, since there the id is the same and
// only the look has changed; SetSmallIcon would return early.
void CMainFrame::ShowSmallIcon(int iconId)
{
    m_smallIcon = iconId;
    setWindowIcon(main_frame_detail::IconOf(iconId));
}

void CMainFrame::OnVykMessage()
{
    m_toolbars.UpdateImages(GetToolbarImageStyle());
    // A new look draws the pictures again.
    ShowSmallIcon(m_smallIcon);
}

void CMainFrame::LoadFrameSettings()
{
    namespace d = main_frame_detail;
    const auto say = [this](const CString& line) { m_state.AddMessage(line); };
    DisplayRegistrySettings record;
    // The placement record decides for the whole group: if it is absent or refused, the button
    // size, combo width, toolbar layout and status bar setting are not read either, and the
    // defaults stay.
    if (ReadCheckedBinary(m_provider, "Display Registry Settings", &record, sizeof record, d::IsUsableDisplayRecord,
                          "a window placement record", "the window's own placement", say)) {
        frame::FixLoadedPlacement(record.placement, 200, 100);
        frame::ApplyPlacement(*this, record.placement);
        m_alwaysOnTop = record.values[frame::kAlwaysOnTopValue];
        // 0 Small, 1 Medium, 2 Large, 3 Extra Large.
        const int size = ReadCheckedInt(m_provider, "Toolbar Button Size", 1, 0, 3, say);
        const int width = ReadCheckedInt(m_provider, "Toolbar Button Width", 100, 0, d::kMostComboWidthPercent, say);
        // The rebuild comes before ReadBarState, because new toolbars would lose an arrangement
        // applied to the old ones.
        if (size != m_toolbars.m_buttonSize || width != m_toolbars.m_comboWidth) {
            m_toolbars.m_buttonSize = size;
            m_toolbars.m_comboWidth = width;
            SetToolbarButtonSize(false);
        }
        Vyk::UI::Customizable::MainWindowBarLayoutTarget target(*this);
        m_provider.ReadBarState(target, "");
        m_status->setVisible(record.values[frame::kStatusBarValue] != 0);
    }
    // The default (on) too: the ticked menu item is what the window does.
    setWindowFlag(Qt::WindowStaysOnTopHint, m_alwaysOnTop != 0);
    // Only read here. The heights are applied on the first show, when the splitter has a real
    // height to divide.
    for (auto [name, pane] : {std::pair{"Main Pane", &m_mainPane}, std::pair{"Command Pane", &m_commandPane}})
        ReadCheckedBinary(m_provider, name, pane, sizeof *pane, d::IsUsablePaneSize,
                          "a pane size with a height from 0 to 16777215", "the computed height", say);
}

// Writes the frame's rows and returns false if one of the checked writes failed. Each write stands
// in front of "&& ok", so a failure does not keep the later values from being written.
bool CMainFrame::SaveFrameSettings()
{
    const DisplayRegistrySettings record = frame::CaptureDisplayRecord(*this, !m_status->isHidden(), m_alwaysOnTop);
    bool ok = m_provider.WriteDisplaySettings(record) != 0;
    ok = (m_provider.WriteInt("Toolbar Button Size", m_toolbars.m_buttonSize) != 0) && ok;
    ok = (m_provider.WriteInt("Toolbar Button Width", m_toolbars.m_comboWidth) != 0) && ok;
    SaveBarState();
    const QList<int> rows = m_splitter->sizes();
    // Before the first show the splitter has no meaningful sizes; the heights that were loaded are
    // then written back unchanged.
    if (m_panesApplied && rows.size() >= 2) {
        m_mainPane.cx = m_view->width();
        m_mainPane.cy = rows[0];
        m_commandPane.cx = m_messages->width();
        m_commandPane.cy = rows[1];
    }
    ok = (m_provider.WriteBinary("Main Pane", &m_mainPane, sizeof m_mainPane) != 0) && ok;
    ok = (m_provider.WriteBinary("Command Pane", &m_commandPane, sizeof m_commandPane) != 0) && ok;
    return ok;
}

bool CMainFrame::SaveFrameFlags()
{
    bool ok = m_provider.WriteInt("PopUpWhenMinimized", m_popUp) != 0;
    ok = (m_provider.WriteInt("ReturnMinimizedOnSocketOK", m_returnMinimized) != 0) && ok;
    return ok;
}

// Gives the panes their stored heights, or three fifths and two fifths when none are stored: rows
// of 250 and 250 become 300 and 200. Heights stored for a window of another height are fine, as
// QSplitter scales the sizes to the room it has.
void CMainFrame::ApplyPaneHeights()
{
    const QList<int> rows = m_splitter->sizes();
    if (rows.size() < 2)
        return;
    const int h0 = rows[0];
    const int h1 = rows[1];
    if (m_mainPane.cy == 0) {
        m_mainPane.cy = (3 * h0 + 3 * h1) / 5;
        m_commandPane.cy = (2 * h0 + 2 * h1) / 5;
    }
    m_splitter->setSizes({std::max(main_frame_detail::kLeastPaneHeight, static_cast<int>(m_mainPane.cy)),
                          std::max(0, static_cast<int>(m_commandPane.cy))});
    // From here on the splitter's sizes count: they are saved, shared out on resize and taken as
    // the user's choice.
    m_panesApplied = true;
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show applies the heights; a return from minimized must not undo a split the
    // user has dragged since.
    if (!m_panesApplied)
        ApplyPaneHeights();
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The splitter has its new height already (the layout moves it first).
    if (m_panesApplied && event->oldSize().isValid() && event->size().height() != event->oldSize().height())
        GiveStatusPaneItsRows();
}

// Shares a new window height between the panes, starting from the split the user chose and not
// from the last result, so shrinking and growing again comes back to that choice. Extra height
// goes to the status pane until its content fits, then to the messages. With 400 and 200 chosen, a
// total of 800 and content of 500, the panes get 500 and 300; with content of 700 they get 600 and
// 200. When there is less room the proportion is kept: a total of 300 gives 200 and 100.
void CMainFrame::GiveStatusPaneItsRows()
{
    namespace d = main_frame_detail;
    const QList<int> rows = m_splitter->sizes();
    if (rows.size() < 2 || m_chosenSplit.size() < 2)
        return;
    const int total = rows[0] + rows[1];
    const int chosenTotal = m_chosenSplit[0] + m_chosenSplit[1];
    int status = 0;
    // The message pane never falls below its chosen height here, and the status pane never below
    // its own, even if its content is shorter.
    if (total >= chosenTotal)
        status = std::max(m_chosenSplit[0], std::min(m_view->ContentHeight(), total - m_chosenSplit[1]));
    else if (chosenTotal > 0)
        status = static_cast<int>(static_cast<long long>(m_chosenSplit[0]) * total / chosenTotal);
    // Half the total when there is little room: with 40 pixels the least is 20, so the upper
    // bound, total minus least, is never below the lower one, as std::clamp requires.
    const int least = std::min(d::kLeastPaneHeight, total / 2);
    status = std::clamp(status, least, total - least);
    if (status != rows[0])
        m_splitter->setSizes({status, total - status});
    // As the splitter took them (a pane's least height may differ).
    m_givenSplit = m_splitter->sizes();
}

// Passes the hint to both panes; each decides for itself what to draw for it.
void CMainFrame::UpdateViews(int hint)
{
    m_view->OnUpdate(hint);
    m_messages->OnUpdate(hint);
}

void CMainFrame::ChangePane(UINT pane, UINT bitmap)
{
    m_status->ChangePaneBitmap(pane == kPaneReceive ? 0 : 1, bitmap);
}

void CMainFrame::OnTimer(int id)
{
    if (m_closed)
        return;
    switch (id) {
    // The duties run before the repaint, so the views show what this tick changed; Poll and the
    // buttons follow, and the tick listener comes last, when everything else is done.
    case CMainFrameDuties::kTickId:
        m_duties.OnTimer(id);
        UpdateViews(1);
        m_duties.Poll();
        for (UINT command : {ID_RECORD, ID_PAUSE, ID_STOP, ID_MANUAL_FIX, ID_MAN_OVER_BOARD, ID_RESET_SOCKET,
                             ID_SERVER_ADDRESS, ID_DISPLAY_MANAGER}) {
            for (UINT bar : {kToolbarMain, kToolbarDisplay, kToolbarSession}) {
                auto* toolbar = m_toolbars.Find(bar);
                if (toolbar == nullptr || toolbar->ControlId() != bar)
                    continue;
                // A negative index means the button is not on this toolbar. Only toolbar buttons
                // are set here; the menu items get the same answer from IsCommandEnabled in
                // UpdateCommandStates.
                const int index = toolbar->CommandToIndex(command);
                if (index >= 0)
                    toolbar->GetButtonAction(index)->setEnabled(m_doc.IsCommandEnabled(command));
            }
        }
        CheckActivateEvent();
        if (m_tickListener)
            m_tickListener();
        return;
    case 100:
    case 101:
    case 102:
    case 104:
    case 105:
    case 106: UpdateViews(id); return;
    case 103: m_duties.OnTimer(id); return;
    case 107:
        UpdateViews(107);
        // If the lock is not obtained, the Session menu and the time check are left for the next
        // 107, while the icon and the minimizing below go ahead.
        if (m_doc.LockMutex()) {
            UpdateRemoteControlMenu(m_state.m_serverAllowsRemoteControl.load() != 0);
            m_doc.CheckTimeSync();
            m_doc.UnlockMutex();
        }
        SetSmallIcon(kIconConnected);
        if (m_returnMinimized != 0 && !isMinimized())
            showMinimized();
        return;
    case 109: RefreshSetCombo(m_doc.GetDisplaySetsFolder(), m_doc.GetActiveSetName()); return;
    case 110:
        UpdateViews(110);
        m_duties.OnTimer(id);
        return;
    // The counterpart of 107: dark receive lamp, disconnected icon and, if the option is on, a
    // minimized window brought back. The duties run before the icon and the window change.
    case 111:
        ChangePane(kPaneReceive, 156);
        UpdateViews(111);
        m_duties.OnTimer(id);
        SetSmallIcon(kIconDisconnected);
        if (m_popUp != 0 && isMinimized())
            showNormal();
        return;
    case 112: ChangePane(kPaneReceive, 157); return;
    case 113: ChangePane(kPaneReceive, 158); return;
    case 114:
        ChangePane(kPaneSend, 156);
        UpdateViews(114);
        return;
    case 115: ChangePane(kPaneSend, 157); return;
    case 116: ChangePane(kPaneSend, 158); return;
    case CMainFrameDuties::kCloseDisplayManagerId: m_duties.OnTimer(id); return;
    default: return;
    }
}

void CMainFrame::OpenLogFile()
{
    // A file that cannot be opened is said there.
    OpenMessageLogFile(m_doc.GetProjectSettings(), GetModulePath(false));
}

void CMainFrame::UpdateCommandStates()
{
    // setChecked does not emit triggered, so ticking an item here does not run its command. An id
    // without a menu action is passed over.
    auto check = [this](UINT id, bool on) {
        if (QAction* action = Action(id))
            action->setChecked(on);
    };
    auto enable = [this](UINT id, bool on) {
        if (QAction* action = Action(id))
            action->setEnabled(on);
    };
    check(kCmdAlwaysOnTop, m_alwaysOnTop != 0);
    check(kCmdShowFullPaths, m_state.m_showFullPath.load() != 0);
    check(kCmdShowHostNames, m_state.m_showHostNames.load() != 0);
    check(kCmdErrorMessages, m_state.m_showErrorMessages.load() != 0);
    check(kCmdInfoMessages, m_state.m_showInfoMessages.load() != 0);
    check(kCmdDebugMessages, m_state.m_showDebugMessages.load() != 0);
    check(kCmdWriteMessages, m_state.m_writeMessagesToFile.load() != 0);
    // The same list in the same order as in OnCommand; a size in only one of them would leave no
    // font item ticked.
    static const int fontSizes[] = {12, 16, 18, 24};
    for (UINT i = 0; i < 4; ++i)
        check(kCmdFontSmall + i, m_state.m_fontSize.load() == fontSizes[i]);
    check(kCmdReturnMinimized, m_returnMinimized != 0);
    check(kCmdPopUp, m_popUp != 0);
    const UINT bars[] = {kToolbarMain, kToolbarDisplay, kToolbarSession};
    for (UINT i = 0; i < 3; ++i) {
        auto* toolbar = m_toolbars.Find(bars[i]);
        // A toolbar counts as shown unless it was hidden itself, so the ticks are right even
        // before the window appears.
        check(kCmdToolbarMain + i, toolbar != nullptr && toolbar->ControlId() == bars[i] && !toolbar->isHidden());
    }
    for (UINT i = 0; i < 4; ++i)
        check(kCmdButtonSmall + i, static_cast<int>(i) == m_toolbars.m_buttonSize);
    check(kCmdStatusBar, !m_status->isHidden());
    for (UINT id : {ID_SERVER_ADDRESS, ID_RESET_SOCKET, ID_DISPLAY_MANAGER, ID_DISPLAY_OPTIONS, ID_RECORD, ID_PAUSE,
                    ID_STOP, ID_SPLIT, ID_PREVIOUS_LINE, ID_NEXT_LINE, ID_REVERSE_LINE, ID_MANUAL_FIX,
                    ID_MAN_OVER_BOARD})
        enable(id, m_doc.IsCommandEnabled(id));
}

// Can be called again to replace the launcher: the request handler is created once and reads
// m_help at each request, so it uses the newest one.
void CMainFrame::SetHelpLauncher(std::shared_ptr<Vyk::html_help::HelpLauncher> launcher)
{
    m_help = std::move(launcher);
    if (!m_helpRequests)
        m_helpRequests = new frame::CHelpRequests(this, [this](DWORD id) {
            if (m_help)
                m_help->ShowTopic(id);
        });
}

// Runs one command and tells whether it was handled. The window's own commands are in the switch,
// the font and button sizes are ranges after it, and what remains goes to the duties.
bool CMainFrame::OnCommand(UINT id)
{
    auto toggle = [](std::atomic<int>& value) { value = value.load() != 0 ? 0 : 1; };
    switch (id) {
    case kCmdAlwaysOnTop: {
        m_alwaysOnTop = m_alwaysOnTop != 0 ? 0 : 1;
        // Off, the window goes to the bottom; the Display Manager and the
        // message list stay owned by it and in front of it.
        gui::SetStaysOnTop(*this, m_alwaysOnTop != 0);
        return true;
    }
    case kCmdShowFullPaths: toggle(m_state.m_showFullPath); UpdateViews(kHintOptions); return true;
    case kCmdShowHostNames: toggle(m_state.m_showHostNames); UpdateViews(kHintOptions); return true;
    case kCmdErrorMessages: toggle(m_state.m_showErrorMessages); UpdateViews(kHintOptions); return true;
    case kCmdInfoMessages: toggle(m_state.m_showInfoMessages); UpdateViews(kHintOptions); return true;
    case kCmdDebugMessages: toggle(m_state.m_showDebugMessages); UpdateViews(kHintOptions); return true;
    case kCmdWriteMessages:
        toggle(m_state.m_writeMessagesToFile);
        // The log file is opened only when the option has just been turned on, not when it is
        // turned off.
        if (m_state.m_writeMessagesToFile.load() != 0)
            OpenLogFile();
        UpdateViews(kHintOptions);
        return true;
    case kCmdReturnMinimized: m_returnMinimized = m_returnMinimized != 0 ? 0 : 1; return true;
    case kCmdPopUp: m_popUp = m_popUp != 0 ? 0 : 1; return true;
    case kCmdToolbarToggle:
    case kCmdToolbarMain:
    case kCmdToolbarDisplay:
    case kCmdToolbarSession: {
        const UINT bars[] = {kToolbarMain, kToolbarDisplay, kToolbarSession};
        // Works by offset, so the three toolbar command ids must be consecutive and in the order
        // of this array. The plain toggle command means the main toolbar.
        const UINT bar = id == kCmdToolbarToggle ? kToolbarMain : bars[id - kCmdToolbarMain];
        auto* toolbar = m_toolbars.Find(bar);
        if (toolbar != nullptr && toolbar->ControlId() == bar) {
            toolbar->setVisible(toolbar->isHidden());
            SaveBarState();
        }
        return true;
    }
    case kCmdStatusBar: m_status->setVisible(m_status->isHidden()); return true;
    case kCmdSplit: StartKeyboardSplit(); return true;
    case kCmdNextPane:
    case kCmdPreviousPane:
        // Two panes: next and previous are the other one.
        if (m_messages->hasFocus())
            m_view->setFocus();
        else
            m_messages->setFocus();
        return true;
    case kCmdMinimizeUnused:
    case kCmdRestoreUnused: return false;
    case kCmdAbout: Vyk::UI::ShowAboutBox("Tallyvane", Vyk::UI::GetModuleFullPath().GetString()); return true;
    case kCmdExit: close(); return true;
    case frame::kCmdHelpFinder:
    case frame::kCmdHelp:
    case frame::kCmdContextHelp:
    // Without a help launcher the request counts as handled and nothing opens.
    case frame::kCmdDefaultHelp: return !m_helpRequests || m_helpRequests->Run(id);
    case ID_SERVER_ADDRESS:
        // The document supplies the logic object and gets back whether the user confirmed; the
        // dialog lives only for the length of this call.
        m_doc.OnServerAddress([this](CDiaIPAddress& logic) {
            CDiaServerSettings dialog(logic, this);
            return m_modalRun(dialog) == IDOK;
        });
        UpdateViews(kHintOptions);
        return true;
    case ID_DISPLAY_OPTIONS:
        m_doc.EditDisplayManagerOptions([this](sDisplayManagerOptions& options) {
            dm::CDiaDMSettings dialog(m_doc.GetDisplaySetsFolder(), options, this);
            // The options are overwritten only after OK, so a cancelled dialog leaves the caller's
            // values untouched.
            if (m_modalRun(dialog) != IDOK)
                return false;
            options = dialog.GetOptions();
            return true;
        });
        return true;
    case ID_DISPLAY_MANAGER:
        // Asked again here because Ctrl+D is an action of its own that stays enabled while the
        // menu item is grey.
        if (!m_doc.IsCommandEnabled(ID_DISPLAY_MANAGER))
            return false;
        // Handed over as a factory, so a window is built only if the document calls it. The window
        // sends its own modal dialogs through the frame's m_modalRun too.
        m_doc.OnDisplayManager([this]() -> IDisplayManagerWindow* {
            auto* dialog = new CDiaDM(MakeDisplayManagerData(m_doc), m_doc, this);
            dialog->SetModalRun([this](CDialog& modal) { return m_modalRun(modal); });
            dialog->Create();
            return dialog;
        });
        return true;
    default: break;
    }
    if (id >= kCmdFontSmall && id <= kCmdFontLarge) {
        static const int sizes[] = {12, 16, 18, 24};
        // The offset from the smallest font id picks the size: kCmdFontSmall + 2 gives 18.
        const int size = sizes[id - kCmdFontSmall];
        if (m_state.m_fontSize.load() != size) {
            m_state.m_fontSize = size;
            UpdateViews(kHintOptions);
        }
        return true;
    }
    if (id >= kCmdButtonSmall && id <= kCmdButtonExtraLarge) {
        // The offset, 0 to 3, is the same number that is stored as "Toolbar Button Size".
        const int size = static_cast<int>(id - kCmdButtonSmall);
        if (size != m_toolbars.m_buttonSize) {
            m_toolbars.m_buttonSize = size;
            SetToolbarButtonSize(true);
        }
        return true;
    }
    if (m_duties.ExecuteCommand(id)) {
        // The views are told after the duties have done the reset, so they draw the state that
        // follows it.
        if (id == ID_RESET_SOCKET)
            UpdateViews(kHintSocketReset);
        return true;
    }
    return false;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A second close does no more work: the duties are closed and the signal is sent once.
    if (m_closed) {
        event->accept();
        return;
    }
    m_timer.stop();
    // Before OnClose on purpose: a bar position not yet confirmed with Enter is put back, so
    // heights saved during the close are the confirmed ones, and the application-wide filter is
    // removed.
    EndKeyboardSplit(false);
    m_closed = true;
    const bool stopped = m_duties.OnClose();
    m_doc.SetFrame(nullptr);
    event->accept();
    // Set before the signal, so a receiver of closed can already read whether OnClose reported
    // success.
    setProperty("workerStopped", stopped);
    emit closed();
}

// Starts moving the bar with the keyboard. m_splitSizes holds the heights to return to and, by
// having a value, also marks that the mode is on; a second start would otherwise overwrite them
// with half-moved ones.
void CMainFrame::StartKeyboardSplit()
{
    if (m_splitSizes.has_value())
        return;
    m_splitSizes = m_splitter->sizes();
    // Handle 1 is the bar between the two panes; QSplitter's handle 0 is always hidden.
    m_splitter->handle(1)->setFocus();
    m_splitter->handle(1)->setBackgroundRole(QPalette::Highlight);
    m_splitter->handle(1)->setAutoFillBackground(true);
    // Filters the whole application, so the arrow keys arrive wherever the focus is.
    qApp->installEventFilter(this);
}

// Does nothing when the mode is off, so it can be called without asking first.
void CMainFrame::EndKeyboardSplit(bool keep)
{
    if (!m_splitSizes.has_value())
        return;
    qApp->removeEventFilter(this);
    if (!keep)
        m_splitter->setSizes(*m_splitSizes);
    m_splitSizes.reset();
    m_splitter->handle(1)->setAutoFillBackground(false);
    m_messages->setFocus();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Before the splitter takes its new height: heights the frame did not
    // give the panes (a drag, the stored sizes, the keyboard) are the split
    // the window's heights are shared from from now on.
    if (watched == m_splitter && event->type() == QEvent::Resize) {
        const QList<int> rows = m_splitter->sizes();
        // Sizes equal to m_givenSplit came from GiveStatusPaneItsRows and are not a choice. Taking
        // them as one would make each resize start from the last result, and the user's split
        // would be lost.
        if (m_panesApplied && rows.size() >= 2 && rows != m_givenSplit)
            m_chosenSplit = rows;
        // False lets the splitter go on and handle the resize.
        return false;
    }
    // The bar between the panes follows the arrow keys until Enter keeps or
    // Escape (or a click) drops the new place.
    if (m_splitSizes.has_value()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The click is not swallowed: it goes on to the widget under the pointer.
            EndKeyboardSplit(false);
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            QList<int> sizes = m_splitter->sizes();
            const int step = std::max(1, fontMetrics().height());
            switch (key) {
            case Qt::Key_Up:
            case Qt::Key_Down:
                if (sizes.size() >= 2) {
                    const int move = key == Qt::Key_Up ? -step : step;
                    const int total = sizes[0] + sizes[1];
                    // One step is a line of text. With 300 and 200 and a step of 16, Up gives 284
                    // and 216. The inner max keeps the upper bound from falling below the lower
                    // one when the panes share less than 60 pixels.
                    sizes[0] = std::clamp(sizes[0] + move, main_frame_detail::kLeastPaneHeight, std::max(main_frame_detail::kLeastPaneHeight, total - main_frame_detail::kLeastPaneHeight));
                    sizes[1] = total - sizes[0];
                    m_splitter->setSizes(sizes);
                }
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter: EndKeyboardSplit(true); return true;
            case Qt::Key_Escape: EndKeyboardSplit(false); return true;
            // Every other key is swallowed as well, so typing does not reach a view while the bar
            // is being moved.
            default: return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::event(QEvent* event)
{
    // Redrawn 100 ms later and not inside the event; with the frame as context, the call is
    // dropped if the frame is gone by then.
    if (event->type() == QEvent::ThemeChange)
        QTimer::singleShot(100, this, [this] { OnVykMessage(); });
    return QMainWindow::event(event);
}

} // namespace tallyvane

#include "moc_main_frame.cpp"
