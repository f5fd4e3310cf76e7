/*
 * Exercises the command set, the toolbar definitions, the dynamic toolbar and its combo box
 * together. SampleCommands supplies ids, texts, icons and button kinds; RecordingDefinitions turns
 * button lists into toolbars and logs the image requests, saves and hooks on the way. The tests
 * then compare the finished toolbar with that log. Toolbar messages are posted rather than sent,
 * so the sink widgets see them only after the event loop has run. Docking tests need a real
 * QMainWindow, shown and laid out before positions are read.
 */
#include "menus_test_support.h"

#include "platform/gui/cdialog.h"
#include "platform/gui/posted_message.h"
#include "ui/menus/command_sets.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

namespace {
using namespace Vyk::UI::Customizable;

// The tests also spell this id out, as in "ToolBar100" and "created:100", so a new value has to be
// changed there too.
constexpr unsigned kMainBar = 100;
constexpr unsigned kSecondBar = 101;

// Five commands that cover the button kinds and the flags 0, 1 and 2. Flag 1 keeps 1003 out of
// GetCommandIds and GetCommandIdsIn, and GetUnflaggedCommandIds leaves out both 1003 and 1004. A
// flagged command can still be placed on a toolbar, as the arrows test does with 1003.
class SampleCommands : public CCommandSetBase
{
public:
    SampleCommands()
    {
        AddCommand(1000, "Open", 11, kButtonPlain, 0);
        AddCommand(1001, "Save", 12, kButtonPlain, 0);
        AddCommand(1002, "Menu", 13, kButtonDropDown, 0);
        AddCommand(1003, "Arrows", 14, kButtonDropDownArrows, 1);
        AddCommand(1004, "Hidden", 15, kButtonPlain, 2);
    }
};

// Definitions whose image lists record how they were asked for, and whose
// stored lists a test sets.
class RecordingDefinitions : public CToolbarDefinitionVykResource
{
public:
    explicit RecordingDefinitions(CCommandSetBase* set) : CToolbarDefinitionVykResource(set, "Bars") {}
    // Logs the request before passing it on, so it is counted whatever the base class returns. The
    // palette is not recorded.
    gui::ImageList* CreateImageList(const std::vector<int>& commandIds, const std::vector<int>& iconIds,
                                    ImageListMode mode, PaletteMode palette, ButtonSize size) override
    {
        requests.push_back({commandIds, iconIds, mode, size});
        return CToolbarDefinitionVykResource::CreateImageList(commandIds, iconIds, mode, palette, size);
    }
    // The result and the list mean different things: false says nothing is stored and the defaults
    // apply, while true with an empty list is a toolbar stored without buttons.
    bool LoadToolBar(unsigned int id, std::vector<int>& out) override
    {
        const auto found = stored.find(id);
        if (found == stored.end())
            return false;
        out = found->second;
        return true;
    }
    // Writes to saved and not to stored, so a later LoadToolBar does not see the new list. A
    // rebuild that shows the new buttons must have used the list it was given.
    bool SaveToolBar(unsigned int id, const std::vector<int>& buttons) override
    {
        saved[id] = buttons;
        events.push_back("save");
        return true;
    }
    // The button count at this moment shows whether the old buttons are still in place when the
    // hook runs.
    void OnBeforeRebuild(CDynamicToolBar* toolbar) override
    {
        events.push_back("before:" + std::to_string(toolbar->GetButtonCount()));
    }
    void OnToolBarCreated(unsigned int id, CDynamicToolBar*) override
    {
        events.push_back("created:" + std::to_string(id));
    }

    struct Request
    {
        std::vector<int> commands, icons;
        ImageListMode mode;
        ButtonSize size;
    };
    std::vector<Request> requests;
    std::map<unsigned, std::vector<int>> stored, saved;
    std::vector<std::string> events;
};

TEST(CommandSet, IdsTextsIconsAndKinds)
{
    SampleCommands set;
    // The 7 tells appending from replacing: GetCommandIds keeps it and adds its ids behind it,
    // GetUnflaggedCommandIds clears the vector first.
    std::vector<unsigned> ids = {7};
    EXPECT_TRUE(set.GetCommandIds(ids));
    EXPECT_EQ(ids, (std::vector<unsigned>{7, 1000, 1001, 1002, 1004}));
    EXPECT_TRUE(set.GetUnflaggedCommandIds(ids));
    EXPECT_EQ(ids, (std::vector<unsigned>{1000, 1001, 1002}));
    ids.clear();
    // Ids that are flagged 1 or unknown are dropped without turning the result false.
    EXPECT_TRUE(set.GetCommandIdsIn({1001, 1003, 4711}, ids));
    EXPECT_EQ(ids, (std::vector<unsigned>{1001}));

    std::vector<int> icons;
    // An unknown id makes the result false but still gets an entry, 0 here and an empty text
    // below, so the output stays parallel to the ids passed in.
    EXPECT_FALSE(set.GetCommandIcons({1000, 4711}, icons));
    EXPECT_EQ(icons, (std::vector<int>{11, 0}));
    icons.clear();
    EXPECT_TRUE(set.GetCommandIcons({}, icons));
    EXPECT_TRUE(icons.empty());
    std::vector<std::string> texts;
    EXPECT_FALSE(set.GetCommandTexts({1001, 4711}, texts));
    EXPECT_EQ(texts, (std::vector<std::string>{"Save", ""}));
    std::vector<int> kinds;
    // Kinds are looked up regardless of flags: 1003 is answered although GetCommandIds hides it.
    EXPECT_TRUE(set.GetButtonKinds({1002, 1003}, kinds));
    EXPECT_EQ(kinds, (std::vector<int>{kButtonDropDown, kButtonDropDownArrows}));

    std::string text = "unchanged";
    int icon = -1, kind = -1, flags = -1;
    // A failed lookup must leave the caller's variables alone, so the text is preset to a value no
    // command has.
    EXPECT_FALSE(set.GetCommandInfo(4711, text, icon, kind, flags));
    EXPECT_EQ(text, "unchanged");
    EXPECT_FALSE(set.UpdateCommand(4711, "x", 1, 1, 0));
    EXPECT_TRUE(set.UpdateCommand(1000, "Open file", 21, kButtonPlain, 1));
    EXPECT_TRUE(set.GetCommandInfo(1000, text, icon, kind, flags));
    EXPECT_EQ(text, "Open file");
    EXPECT_EQ(flags, 1);

    // With no commands at all GetCommandIds returns false, unlike GetCommandIcons, which accepts
    // an empty request.
    CCommandSetBase empty;
    ids.clear();
    EXPECT_FALSE(empty.GetCommandIds(ids));
}

TEST(ToolbarDefinitions, DefaultsGiveButtonsSeparatorsAndImages)
{
    SampleCommands set;
    RecordingDefinitions defs(&set);
    // Button lists end with 0, and -1 stands for a separator, so this one gives three buttons.
    const int defaults[] = {1000, -1, 1001, 0};
    defs.AddToolbar(kMainBar, defaults);
    // Without an existing toolbar to refill, a new one is created. It has no parent, so the test
    // owns it and has to delete it.
    std::unique_ptr<CDynamicToolBar> bar(defs.CreateToolBar(nullptr, kMainBar, gui::ButtonSizeSmall, nullptr, {}));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->objectName(), QStringLiteral("ToolBar100"));
    EXPECT_EQ(gui::GetControlId(bar.get()), 100);
    EXPECT_TRUE(bar->isHidden());
    ASSERT_EQ(bar->GetButtonCount(), 3);
    EXPECT_EQ(bar->GetButtonId(0), 1000u);
    // Image indices count commands only. The separator at index 1 takes no image, so button 2 has
    // image 1, not 2.
    EXPECT_EQ(bar->GetButtonImage(0), 0);
    EXPECT_TRUE(bar->GetButtonAction(1)->isSeparator());
    EXPECT_EQ(bar->GetButtonId(2), 1001u);
    EXPECT_EQ(bar->GetButtonImage(2), 1);
    EXPECT_EQ(bar->GetButtonAction(2)->data().toUInt(), 1001u);
    // One toolbar asks for three lists, normal, hot and disabled in that order, each over the same
    // icons.
    ASSERT_EQ(defs.requests.size(), 3u);
    EXPECT_EQ(defs.requests[0].icons, (std::vector<int>{11, 12}));
    EXPECT_EQ(defs.requests[1].mode, gui::ImageListHot);
    EXPECT_EQ(defs.requests[2].mode, gui::ImageListDisabled);
    // Each button's icon holds the normal, hot and disabled pixmaps.
    const QIcon icon = bar->GetButtonAction(0)->icon();
    EXPECT_FALSE(icon.pixmap(QSize(16, 15), QIcon::Active).isNull());
    EXPECT_FALSE(icon.pixmap(QSize(16, 15), QIcon::Disabled).isNull());
    std::vector<UINT> ids;
    EXPECT_TRUE(bar->GetButtonIds(ids));
    EXPECT_EQ(ids, (std::vector<UINT>{1000, 1001}));
    // A new toolbar raises neither the save nor the before-rebuild event.
    EXPECT_EQ(defs.events, (std::vector<std::string>{"created:100"}));
    // An id without a definition fails before the toolbar passed in is touched: it keeps its three
    // buttons.
    EXPECT_EQ(defs.CreateToolBar(nullptr, 4711, gui::ButtonSizeSmall, bar.get(), {}), nullptr);
    EXPECT_EQ(bar->GetButtonCount(), 3);
}

TEST(ToolbarDefinitions, StoredListsAreCheckedAgainstTheCommandSet)
{
    SampleCommands set;
    RecordingDefinitions defs(&set);
    // A single unknown id discards the whole stored list. The result is the default list, not the
    // remaining {1000}.
    defs.stored[kMainBar] = {1000, 4711};
    // An empty list counts as stored and valid, so this toolbar stays empty instead of falling
    // back to its defaults.
    defs.stored[kSecondBar] = {};
    const int defaults[] = {1000, -1, 1001, 0};
    defs.AddToolbar(kMainBar, defaults);
    defs.AddToolbar(kSecondBar, defaults);
    std::vector<int> buttons;
    EXPECT_TRUE(defs.GetCurrentButtons(kMainBar, buttons));
    EXPECT_EQ(buttons, (std::vector<int>{1000, -1, 1001}));
    // The vector still holds three entries from the call before, so this also shows that the
    // output is cleared.
    EXPECT_TRUE(defs.GetCurrentButtons(kSecondBar, buttons));
    EXPECT_TRUE(buttons.empty());
    // The defaults come from the definition alone; the stored empty list has no influence on them.
    EXPECT_TRUE(defs.GetDefaultButtons(kSecondBar, buttons));
    EXPECT_EQ(buttons.size(), 3u);
    EXPECT_FALSE(defs.GetCurrentButtons(4711, buttons));
    std::unique_ptr<CDynamicToolBar> empty(defs.CreateToolBar(nullptr, kSecondBar, gui::ButtonSizeSmall, nullptr, {}));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetButtonCount(), 0);
    std::vector<unsigned> ids;
    EXPECT_TRUE(defs.GetToolBarIds(ids));
    EXPECT_EQ(ids, (std::vector<unsigned>{kMainBar, kSecondBar}));
}

TEST(ToolbarDefinitions, SizesAndRebuild)
{
    struct Case
    {
        int size;
        QSize button, image;
    };
    // Buttons are 7 pixels larger than their image both ways: 16 x 15 gives 23 x 22, and 24 x 24
    // gives 31 x 31. The size 7 lies outside the classes and falls back to small.
    const Case cases[] = {{0, {23, 22}, {16, 15}}, {1, {31, 31}, {24, 24}}, {2, {39, 39}, {32, 32}},
                          {3, {55, 55}, {48, 48}}, {4, {71, 71}, {64, 64}}, {7, {23, 22}, {16, 15}}};
    SampleCommands set;
    RecordingDefinitions defs(&set);
    const int defaults[] = {1000, 1001, 0};
    defs.AddToolbar(kMainBar, defaults);
    for (const Case& c : cases) {
        std::unique_ptr<CDynamicToolBar> bar(
            defs.CreateToolBar(nullptr, kMainBar, static_cast<gui::ButtonSize>(c.size), nullptr, {}));
        EXPECT_EQ(bar->ButtonSize(), c.button) << c.size;
        EXPECT_EQ(bar->iconSize(), c.image) << c.size;
        EXPECT_EQ(bar->GetToolButton(0)->size(), c.button) << c.size;
        EXPECT_EQ(bar->GetImageWidth(), c.image.width()) << c.size;
    }
    // Widths round down to the nearest class: 40 lies between 32 and 48 and gives the 32-pixel
    // class, 23 has not reached 24 and stays small.
    EXPECT_EQ(SizeClassFromImageWidth(40), gui::ButtonSizeLarge);
    EXPECT_EQ(SizeClassFromImageWidth(23), gui::ButtonSizeSmall);
    EXPECT_EQ(SizeClassFromImageWidth(64), gui::ButtonSizeHuge);

    // A toolbar whose first image is 40 wide is rebuilt in size class 2.
    std::unique_ptr<CDynamicToolBar> bar(defs.CreateToolBar(nullptr, kMainBar, gui::ButtonSizeSmall, nullptr, {}));
    gui::ImageList wide(40, 40);
    wide.Add(QPixmap(40, 40));
    bar->SetImageLists(&wide, &wide, &wide);
    defs.requests.clear();
    defs.events.clear();
    // The order matters: the list is saved first, then the hook runs while the two old buttons are
    // still there, and only then is the toolbar filled again.
    EXPECT_TRUE(defs.SetToolBarButtons(kMainBar, {1001, -1, 1002}, bar.get()));
    EXPECT_EQ(defs.events, (std::vector<std::string>{"save", "before:2", "created:100"}));
    EXPECT_EQ(defs.saved[kMainBar], (std::vector<int>{1001, -1, 1002}));
    ASSERT_FALSE(defs.requests.empty());
    // SetToolBarButtons takes no size, so the class comes from the images the toolbar has at the
    // time: width 40 gives Large.
    EXPECT_EQ(defs.requests[0].size, gui::ButtonSizeLarge);
    EXPECT_EQ(bar->GetButtonCount(), 3);
    EXPECT_EQ(bar->iconSize(), QSize(32, 32));
    EXPECT_FALSE(defs.SetToolBarButtons(4711, {1000}, bar.get()));

    defs.requests.clear();
    // The commands are read from the toolbar itself, here the rebuilt {1001, -1, 1002}. The
    // separator is skipped, and all three image lists are made anew.
    EXPECT_TRUE(defs.UpdateToolBarImages(bar.get(), {}));
    ASSERT_EQ(defs.requests.size(), 3u);
    EXPECT_EQ(defs.requests[0].commands, (std::vector<int>{1001, 1002}));
    EXPECT_FALSE(defs.UpdateToolBarImages(nullptr, {}));
}

TEST(ToolbarDefinitions, DropDownArrowsAndOneListForSeveralToolbars)
{
    SampleCommands set;
    RecordingDefinitions defs(&set);
    const int first[] = {1002, 1000, 0};
    const int second[] = {1002, 1003, 1001, 0};
    defs.AddToolbar(kMainBar, first);
    defs.AddToolbar(kSecondBar, second);
    std::vector<CDynamicToolBar*> bars;
    ASSERT_TRUE(defs.CreateToolBars(nullptr, gui::ButtonSizeSmall, bars, {}));
    ASSERT_EQ(bars.size(), 2u);
    // CreateToolBars hands back raw pointers, and without a parent nothing else deletes the
    // toolbars.
    std::unique_ptr<CDynamicToolBar> plain(bars[0]), arrows(bars[1]);
    EXPECT_FALSE(plain->DrawsDropDownArrows());
    EXPECT_EQ(plain->GetToolButton(0)->popupMode(), QToolButton::DelayedPopup);
    EXPECT_TRUE(arrows->DrawsDropDownArrows());
    // The kind-5 button switches the arrows on for the drop-down before it too.
    EXPECT_EQ(arrows->GetToolButton(0)->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(arrows->GetToolButton(1)->popupMode(), QToolButton::MenuButtonPopup);

    // Ended by 0 like the button lists. The unknown 4711 is skipped without failing the call.
    const unsigned ids[] = {kMainBar, 4711, kSecondBar, 0};
    std::vector<unsigned> commands;
    defs.requests.clear();
    std::unique_ptr<gui::ImageList> list(defs.CreateImageListForToolBars(ids, commands));
    // The commands are joined in toolbar order and duplicates stay: 1002 appears at positions 0
    // and 2. Five commands therefore give five images, and a position in this vector is also an
    // image index.
    EXPECT_EQ(commands, (std::vector<unsigned>{1002, 1000, 1002, 1003, 1001}));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->GetImageCount(), 5);
    EXPECT_EQ(defs.requests.back().size, gui::ButtonSizeSmall);
}

// Receives posted messages.
class MessageSink : public QWidget
{
public:
    // Records posted messages and stops them here; every other event takes the normal QWidget
    // path.
    bool event(QEvent* e) override
    {
        if (e->type() == gui::MessageEvent::EventType()) {
            const auto* m = static_cast<gui::MessageEvent*>(e);
            received.push_back({m->Message(), m->LParam()});
            return true;
        }
        return QWidget::event(e);
    }
    // Runs the event loop in slices of up to 50 ms until enough messages have arrived or ten
    // seconds are over. It returns false on a timeout, and more messages than asked for still
    // count as success.
    bool WaitFor(std::size_t count)
    {
        QDeadlineTimer deadline(10000);
        while (received.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return received.size() >= count;
    }
    std::vector<std::pair<UINT, LPARAM>> received;
};

TEST(DynamicToolBar, CustomizeMenuPostsTheMessageWithTheToolbarId)
{
    MessageSink main;
    gui::SetMainWindow(&main);
    CDynamicToolBar bar;
    bar.CreateEx(nullptr, 120);
    // As long as no customize message is set there is no menu to offer, and the right click below
    // must not add one either.
    EXPECT_EQ(bar.CreateContextMenu(), nullptr);
    // The toolbar's own extension menu is there before any click.
    const auto menusBefore = bar.findChildren<QMenu*>().size();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2), QPoint(2, 2));
    QCoreApplication::sendEvent(&bar, &click);
    EXPECT_EQ(bar.findChildren<QMenu*>().size(), menusBefore);

    bar.SetCustomizeMessage(0x8123);
    QMenu* menu = bar.CreateContextMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* item = menu->actions()[0];
    EXPECT_EQ(item->text(), QStringLiteral("Customize this toolbar"));
    EXPECT_EQ(item->data().toUInt(), kCustomizeToolBarCommand);
    EXPECT_EQ(menu->defaultAction(), item);
    item->trigger();
    EXPECT_TRUE(main.received.empty()); // queued, not delivered inside the call
    ASSERT_TRUE(main.WaitFor(1));
    // The message goes to the main window, with the toolbar's control id 120 as LPARAM, so one
    // handler can tell several toolbars apart.
    EXPECT_EQ(main.received[0], (std::pair<UINT, LPARAM>{0x8123, 120}));
    delete menu;
    // The main window registered above lives on this test's stack, so the global pointer has to be
    // reset before it goes away.
    gui::SetMainWindow(nullptr);
}

TEST(DynamicToolBar, GripperFaceAndCloseRequests)
{
    // A toolbar wider than it is tall gets horizontal dashes at its left end, two pixels apart
    // from y = 6 to y = 22. The tall one below gets the same pattern with x and y swapped.
    const std::vector<QLine> left = GripperDashes(QSize(200, 30), QRect(12, 1, 180, 27));
    ASSERT_EQ(left.size(), 9u);
    for (std::size_t i = 0; i < left.size(); ++i)
        EXPECT_EQ(left[i], QLine(3, 6 + 2 * static_cast<int>(i), 7, 6 + 2 * static_cast<int>(i)));
    const std::vector<QLine> top = GripperDashes(QSize(30, 200), QRect(1, 12, 27, 180));
    ASSERT_EQ(top.size(), 9u);
    EXPECT_EQ(top.front(), QLine(6, 3, 6, 7));
    // Each channel grows by a tenth and stops at 255: 0xF0 (240) would be 264 and becomes 0xFF,
    // 200 becomes 220 (0xDC), and 100 becomes 110 (0x6E).
    EXPECT_EQ(ToolBarFaceColor(0x00F0C864), 0x00FFDC6Eu);

    CDynamicToolBar bar;
    QCloseEvent close;
    QCoreApplication::sendEvent(&bar, &close);
    // A QCloseEvent starts out accepted, so the toolbar must have ignored it explicitly.
    EXPECT_FALSE(close.isAccepted());
}

// A frame that records the messages posted to it.
class FrameSink : public QMainWindow
{
public:
    // Records like MessageSink, but in a QMainWindow, because toolbars can only be docked in one.
    bool event(QEvent* e) override
    {
        if (e->type() == gui::MessageEvent::EventType()) {
            const auto* m = static_cast<gui::MessageEvent*>(e);
            received.push_back({m->Message(), m->LParam()});
            return true;
        }
        return QMainWindow::event(e);
    }
    std::vector<std::pair<UINT, LPARAM>> received;
};

TEST(DynamicToolBar, HiddenFloatingToolbarTellsItsParent)
{
    FrameSink frame;
    auto* bar = new CDynamicToolBar(&frame);
    bar->CreateEx(&frame, 130);
    bar->SetClosedMessage(0x8200);
    frame.addToolBar(Qt::TopToolBarArea, bar);
    frame.show();
    bar->hide();
    // The message would be queued, so the events have to run before its absence means anything.
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.received.empty()); // docked: no message
    bar->show();
    // isFloating() is true once the toolbar is a window of its own. Changing the window flags
    // hides a widget, hence the second show().
    bar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    bar->show();
    ASSERT_TRUE(bar->isFloating());
    bar->hide();
    QDeadlineTimer deadline(10000);
    // Waits for the first message only; the check after the loop also fails if a second one
    // arrived with it.
    while (frame.received.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(frame.received.size(), 1u);
    EXPECT_EQ(frame.received[0], (std::pair<UINT, LPARAM>{0x8200, 130}));
}

TEST(DynamicToolBar, LockDockingAndDocking)
{
    QMainWindow frame;
    frame.resize(800, 400);
    auto* first = new CDynamicToolBar(&frame);
    first->CreateEx(&frame, 100);
    auto* second = new CDynamicToolBar(&frame);
    second->CreateEx(&frame, 101);
    auto* third = new CDynamicToolBar(&frame);
    third->CreateEx(&frame, 102);
    frame.addToolBar(Qt::TopToolBarArea, first);
    frame.addToolBar(Qt::LeftToolBarArea, second);
    frame.addToolBar(Qt::TopToolBarArea, third);

    // Locking needs a frame, and unlocking a toolbar that is not locked reports false.
    EXPECT_FALSE(first->LockDocking(true, nullptr));
    EXPECT_FALSE(first->LockDocking(false, &frame));
    EXPECT_TRUE(first->LockDocking(true, &frame));
    EXPECT_FALSE(first->isMovable());
    EXPECT_FALSE(first->isFloatable());
    EXPECT_TRUE(first->LockDocking(false, &frame));
    EXPECT_TRUE(first->isMovable());
    EXPECT_TRUE(first->isFloatable());
    CDynamicToolBar stray;
    // A toolbar that was never docked in the frame cannot be locked there.
    EXPECT_FALSE(stray.LockDocking(true, &frame));

    // The toolbar leaves the left area and is inserted between first and third in the same row,
    // which the x positions confirm below.
    DockToolBarRightOf(&frame, second, first);
    EXPECT_EQ(frame.toolBarArea(second), Qt::TopToolBarArea);
    EXPECT_FALSE(frame.toolBarBreak(second));
    frame.show();
    // Positions are valid only after the frame is shown and its layout has run.
    QCoreApplication::processEvents();
    EXPECT_EQ(second->y(), first->y());
    EXPECT_GT(second->x(), first->x());
    EXPECT_LT(second->x(), third->x());

    // When two sides are set, bottom wins over left and top over right. No side gives 0.
    EXPECT_EQ(DockBarIdFromStyle(CBRS_ALIGN_LEFT | CBRS_ALIGN_BOTTOM), AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_EQ(DockBarIdFromStyle(CBRS_ALIGN_TOP | CBRS_ALIGN_RIGHT), AFX_IDW_DOCKBAR_TOP);
    EXPECT_EQ(DockBarIdFromStyle(CBRS_ALIGN_LEFT), AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(DockBarIdFromStyle(CBRS_ALIGN_RIGHT), AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_EQ(DockBarIdFromStyle(0), 0u);
}

TEST(DynamicToolBar, DockBelowAndAfter)
{
    QMainWindow frame;
    frame.resize(300, 200);
    auto* first = new CDynamicToolBar(&frame);
    first->CreateEx(&frame, 100);
    first->AddButton(1, 0, kButtonPlain);
    auto* wide = new CDynamicToolBar(&frame);
    wide->CreateEx(&frame, 101);
    // At 400 pixels the toolbar cannot fit into the 300-pixel frame, but it can once the frame is
    // 1200 wide.
    wide->setFixedWidth(400);
    auto* below = new CDynamicToolBar(&frame);
    below->CreateEx(&frame, 102);
    frame.addToolBar(Qt::TopToolBarArea, first);
    frame.addToolBar(Qt::LeftToolBarArea, below);
    wide->hide(); // not docked yet
    frame.show();
    QCoreApplication::processEvents();

    // Too narrow: nothing happens.
    DockToolBarAfter(&frame, wide, first);
    EXPECT_EQ(frame.toolBarArea(wide), Qt::NoToolBarArea);
    frame.resize(1200, 200);
    // The new frame width has to reach the layout before the free space is tested again.
    QCoreApplication::processEvents();
    DockToolBarAfter(&frame, wide, first);
    EXPECT_EQ(frame.toolBarArea(wide), Qt::TopToolBarArea);
    EXPECT_FALSE(frame.toolBarBreak(wide));

    DockToolBarBelow(&frame, below, first);
    EXPECT_EQ(frame.toolBarArea(below), Qt::TopToolBarArea);
    // A break before the toolbar puts it on a new row, while DockToolBarAfter stays on the row of
    // the first one.
    EXPECT_TRUE(frame.toolBarBreak(below));
    QCoreApplication::processEvents();
    EXPECT_GT(below->y(), first->y());
}

// Supplies the contents for Fill() without arguments. Declaring that override hides the other Fill
// overloads of the base class, so the using line brings them back for the tests.
class SampleCombo : public CDynamicComboBox
{
public:
    void Fill() override { CDynamicComboBox::Fill(std::vector<std::string>{"One", "Two"}, true); }
    using CDynamicComboBox::Fill;
};

TEST(DynamicComboBox, GeometryOfTheSizeClasses)
{
    struct Case
    {
        int size, base, percent, font, width;
    };
    // Class 4 gives the same result as class 0, font 16 and width 114, although its buttons have
    // 64-pixel images. The factor of 1.0 checked below fits that.
    const Case cases[] = {
        {4, 110, 100, 16, 114}, {0, 110, 100, 16, 114}, {1, 110, 100, 24, 170},
        {3, 110, 150, 48, 480}, {2, 110, 100, 32, 208}, {1, 16, 90, 24, 20},
    };
    for (const Case& c : cases) {
        const ToolBarComboGeometry g =
            ComputeToolBarComboGeometry(static_cast<gui::ButtonSize>(c.size), c.base, c.percent);
        EXPECT_EQ(g.fontHeight, c.font) << c.size;
        EXPECT_EQ(g.width, c.width) << c.size << " " << c.percent;
    }
    EXPECT_EQ(ComputeToolBarComboGeometry(gui::ButtonSizeHuge, 110, 100).factor, 1.0);
}

TEST(DynamicComboBox, TakesTheButtonsPlaceAndFills)
{
    SampleCommands set;
    RecordingDefinitions defs(&set);
    const int buttons[] = {1000, 1001, -1, 0};
    defs.AddToolbar(kMainBar, buttons);
    std::unique_ptr<CDynamicToolBar> bar(defs.CreateToolBar(nullptr, kMainBar, gui::ButtonSizeMedium, nullptr, {}));
    auto* combo = new SampleCombo;
    // An id that is not on the toolbar fails, and the same combo box can be inserted afterwards.
    EXPECT_FALSE(combo->InsertToolBarComboBox(bar.get(), 4711, gui::ButtonSizeMedium, 110, 100, DWORD(-1)));
    ASSERT_TRUE(combo->InsertToolBarComboBox(bar.get(), 1001, gui::ButtonSizeMedium, 110, 100, DWORD(-1)));
    // The toolbar is now the parent and deletes the combo box with itself.
    EXPECT_EQ(combo->parentWidget(), bar.get());
    EXPECT_EQ(combo->width(), 170);
    // 24 is the font's cell height; the box fits the toolbar's buttons.
    EXPECT_LE(QFontMetrics(combo->font()).height(), 24);
    EXPECT_GE(combo->font().pixelSize(), 12);
    EXPECT_LE(combo->sizeHint().height(), bar->ButtonSize().height());
    EXPECT_EQ(combo->FontHeight(), 24);
    // The button is hidden, not removed, so button indices stay valid. The combo box has its own
    // action just before it, at position 1.
    EXPECT_FALSE(bar->GetButtonAction(1)->isVisible());
    const QList<QAction*> actions = bar->actions();
    ASSERT_GE(actions.size(), 3);
    EXPECT_EQ(bar->widgetForAction(actions[1]), combo);

    CStringArray texts;
    texts.Add("Day");
    texts.Add("Night");
    texts.Add("A much longer display set name");
    // One data value for three texts: entries without a value get their own index, so the data are
    // 77, 1 and 2.
    CDWordArray data;
    data.Add(77);
    combo->Fill(texts, data, true);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemData(0).toUInt(), 77u);
    EXPECT_EQ(combo->itemData(1).toUInt(), 1u);
    EXPECT_EQ(combo->itemData(2).toUInt(), 2u);
    EXPECT_GE(combo->DropDownWidth(), 170);
    const int width = combo->DropDownWidth();
    // Filling with nothing removes the entries but leaves the drop-down width as it was.
    combo->Fill(CStringArray(), true);
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(combo->DropDownWidth(), width);
    combo->Fill();
    EXPECT_EQ(combo->count(), 2);
    // Short texts: the drop-down is never narrower than the combo box.
    EXPECT_EQ(combo->DropDownWidth(), 170);
    // Destroy gives the place back to the button, whose action becomes visible again.
    combo->Destroy();
    EXPECT_TRUE(bar->GetButtonAction(1)->isVisible());
}
} // namespace
