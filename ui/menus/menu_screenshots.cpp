/*
 * Builds a small main window with a menu, three toolbars and a combo box, and registers functions
 * that turn it into pictures. RegisterMenuScreenshots hands over one function per picture, and
 * each call builds a new SampleFrame. Its constructor registers the icons and the menu first,
 * because the toolbars and the menu refer to them by id. Popup pictures go through
 * MakePopupPicture, which switches an environment variable around the life of a temporary frame
 * and returns a label holding the grabbed image.
 */
#include "ui/menus/menu_screenshots.h"

#include "platform/gui/resource_tables.h"
#include "platform/gui/screenshot_catalogue.h"
#include "ui/menus/bitmap_menu.h"
#include "ui/menus/command_sets.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

#include <cstdlib>

// Stands outside the namespaces because Q_INIT_RESOURCE declares a function and cannot be used
// inside one.
static void InitUiMenusIcons()
{
    Q_INIT_RESOURCE(ui_menus_icons);
}

namespace Vyk::UI {
namespace {
using namespace Customizable;

constexpr UINT kSampleMenuId = 128;
constexpr unsigned kMainToolBar = 0xE800;
constexpr unsigned kDisplayToolBar = 0xE820;
constexpr unsigned kSessionToolBar = 0xE821;
// Commands of the sample frame.
enum : unsigned {
    // Ids count up from here to 33015 for kCmdAbout, so inserting an entry shifts those after it.
    kCmdNew = 33001,
    kCmdOpen,
    kCmdSave,
    kCmdConnect,
    kCmdZoomIn,
    kCmdZoomOut,
    kCmdDisplaySet,
    kCmdDisplay,
    kCmdSettings,
    kCmdToolbar,
    kCmdStatusBar,
    kCmdDay,
    kCmdNight,
    kCmdExit,
    kCmdAbout,
};
// Sample icon ids of our own pictures.
constexpr int kIconBase = 7900;

void RegisterSampleResources()
{
    // The static initialiser runs on the first call only, so further frames do not register the
    // resources again.
    static const bool done = [] {
        InitUiMenusIcons();
        // The position in this list is the offset from kIconBase that SampleCommandSet uses,
        // giving ids 7900 to 7908. "display" stands twice because two commands show the same
        // picture.
        const char* names[] = {"new", "open", "save", "connect", "zoomin", "zoomout", "display", "display", "settings"};
        for (int i = 0; i < 9; ++i)
            gui::CVykResourceBitmaps::RegisterIcon(kIconBase + i,
                                                   QStringLiteral(":/ui_menus/icons/%1.svg").arg(names[i]));
        // A flat list that carries its nesting in the flags: MF_POPUP opens a level and MF_END
        // marks the last entry of one. Night ends the palette, so Zoom in continues the View menu;
        // Help has both flags because it is the last popup of the bar. Entries with id 0 and no
        // text are separators.
        gui::MenuResource menu = {
            {MF_POPUP, 0, "&File"},
            {0, kCmdNew, "&New session\tCtrl+N"},
            {0, kCmdOpen, "&Open...\tCtrl+O"},
            {0, kCmdSave, "&Save\tCtrl+S"},
            {0, 0, ""},
            {MF_GRAYED, kCmdConnect, "&Connect to server..."},
            {0, 0, ""},
            {MF_END, kCmdExit, "E&xit\tAlt+F4"},
            {MF_POPUP, 0, "&View"},
            {MF_CHECKED, kCmdToolbar, "&Toolbar"},
            {MF_CHECKED, kCmdStatusBar, "&Status bar"},
            {0, 0, ""},
            {MF_POPUP, 0, "&Palette"},
            {MF_CHECKED | MFT_RADIOCHECK, kCmdDay, "&Day"},
            {MF_END | MFT_RADIOCHECK, kCmdNight, "&Night"},
            {0, kCmdZoomIn, "Zoom &in\tCtrl++"},
            {MF_END | MF_GRAYED, kCmdZoomOut, "Zoom &out\tCtrl+-"},
            {MF_POPUP, 0, "&Display"},
            {0, kCmdDisplay, "&Manage displays...\tF7"},
            {MF_END, kCmdSettings, "&Settings..."},
            {MF_POPUP | MF_END, 0, "&Help"},
            {MF_END, kCmdAbout, "&About Tallyvane..."},
        };
        gui::RegisterMenuResource(kSampleMenuId, menu);
        return true;
    }();
    (void)done;
}

class SampleCommandSet : public CCommandSetBase
{
public:
    SampleCommandSet()
    {
        AddCommand(kCmdNew, "New session", kIconBase + 0, kButtonPlain, 0);
        AddCommand(kCmdOpen, "Open", kIconBase + 1, kButtonDropDownArrows, 0);
        AddCommand(kCmdSave, "Save", kIconBase + 2, kButtonPlain, 0);
        AddCommand(kCmdConnect, "Connect", kIconBase + 3, kButtonPlain, 0);
        AddCommand(kCmdZoomIn, "Zoom in", kIconBase + 4, kButtonPlain, 0);
        AddCommand(kCmdZoomOut, "Zoom out", kIconBase + 5, kButtonPlain, 0);
        AddCommand(kCmdDisplaySet, "Display set", kIconBase + 6, kButtonPlain, 1);
        AddCommand(kCmdDisplay, "Displays", kIconBase + 7, kButtonPlain, 0);
        AddCommand(kCmdSettings, "Settings", kIconBase + 8, kButtonPlain, 0);
    }
};

class DisplaySetCombo : public CDynamicComboBox
{
public:
    // Declaring this Fill hides the inherited overloads, so the call has to name the base class.
    void Fill() override
    {
        CDynamicComboBox::Fill(std::vector<std::string>{"Harbour approach", "Pipeline route KP 12", "Night watch"},
                               true);
    }
};

// The sample frame; its definitions and command set live as long as it does.
class SampleFrame : public QMainWindow
{
public:
    // The order of steps matters: resources before anything that loads them, toolbars before
    // docking, and docking from left to right, since each bar is placed beside the one before it.
    explicit SampleFrame(ButtonSize size) : m_definitions(&m_commands, "Toolbars")
    {
        RegisterSampleResources();
        setWindowTitle(QStringLiteral("Tallyvane"));
        // Each list closes with 0 and has -1 between groups; neither can be mistaken for a
        // command, as those start at 33001.
        const int mainBar[] = {kCmdNew, kCmdOpen, kCmdSave, -1, kCmdConnect, 0};
        const int displayBar[] = {kCmdDisplaySet, kCmdZoomIn, kCmdZoomOut, 0};
        const int sessionBar[] = {kCmdDisplay, -1, kCmdSettings, 0};
        m_definitions.AddToolbar(kMainToolBar, mainBar);
        m_definitions.AddToolbar(kDisplayToolBar, displayBar);
        m_definitions.AddToolbar(kSessionToolBar, sessionBar);
        // The code below counts on the order of the AddToolbar calls: bars[1] must be the display
        // bar, the one with the button the combo box replaces.
        std::vector<CDynamicToolBar*> bars;
        m_definitions.CreateToolBars(this, size, bars, gui::PaletteDefault);
        addToolBar(Qt::TopToolBarArea, bars[0]);
        bars[0]->show();
        DockToolBarRightOf(this, bars[1], bars[0]);
        DockToolBarRightOf(this, bars[2], bars[1]);
        auto* combo = new DisplaySetCombo;
        // At 100 percent the base width of 110 is not scaled by the percentage; only values above
        // 100 do that.
        combo->InsertToolBarComboBox(bars[1], kCmdDisplaySet, size, 110, 100, DWORD(-1));
        combo->Fill();
        // Connect is on the main bar only. For the other bars the lookup finds no button and
        // yields a null action, which the condition skips. The menu greys the same command through
        // its resource.
        for (CDynamicToolBar* bar : bars)
            if (QAction* action = bar->GetButtonAction(bar->CommandToIndex(kCmdConnect)))
                action->setEnabled(false);

        m_menu = new CBitmapMenu(this);
        m_menu->LoadMenu(kSampleMenuId);
        std::vector<unsigned> ids;
        // ids and icons run in parallel, so the image made from icons[i] belongs to the command
        // ids[i].
        m_commands.GetCommandIds(ids);
        std::vector<int> icons;
        m_commands.GetCommandIcons(ids, icons);
        std::unique_ptr<gui::ImageList> images(
            m_definitions.CreateImageList({}, icons, gui::ImageListNormal, gui::PaletteDefault, gui::ButtonSizeSmall));
        SetBitmapMenuImages(m_menu, ids, images.get());
        // The list goes back to the object that created it; release() makes the smart pointer let
        // go so that it is not freed twice.
        m_definitions.FreeImageList(images.release());
        m_menu->FillMenuBar(menuBar());

        auto* view = new QTextEdit(this);
        view->setReadOnly(true);
        view->setPlainText(QStringLiteral("Display 1: connected to 192.168.10.20:5050\nDisplay 2: waiting"));
        setCentralWidget(view);
        statusBar()->showMessage(QStringLiteral("Ready"));
        resize(760, 320);
    }
    CBitmapMenu* Menu() const { return m_menu; }

private:
    // Must stay declared before m_definitions, which holds its address: members are built in this
    // order and destroyed in reverse.
    SampleCommandSet m_commands;
    CToolbarDefinitionVykResource m_definitions;
    CBitmapMenu* m_menu = nullptr;
};

// One popup of the sample menu, open with its first enabled item under the
// pointer, as a picture; classic: the classic-theme colours.
std::unique_ptr<QWidget> MakePopupPicture(int popup, bool classic)
{
    // The text is copied because setenv may invalidate the pointer from getenv; afterwards the
    // pointer only tells whether the variable was set.
    const char* previous = std::getenv("VYK_CLASSIC_THEME");
    const std::string kept = previous ? previous : "";
    if (classic)
        setenv("VYK_CLASSIC_THEME", "1", 1);
    else
        unsetenv("VYK_CLASSIC_THEME");
    QPixmap picture;
    {
        // The inner block destroys the frame before the environment is restored, so its whole life
        // falls under the chosen look.
        SampleFrame frame(gui::ButtonSizeSmall);
        // popup must be 0 to 3, in the order File, View, Display, Help; outside that, value()
        // returns null and the call on it fails.
        QMenu* menu = frame.Menu()->actions().value(popup)->menu();
        // The menu is never shown, so the polishing and sizing that showing would bring are done
        // by hand before the grab.
        menu->ensurePolished();
        menu->adjustSize();
        // Separators are skipped explicitly because their actions can be enabled too.
        for (QAction* action : menu->actions())
            if (action->isEnabled() && !action->isSeparator()) {
                menu->setActiveAction(action);
                break;
            }
        picture = menu->grab();
    }
    if (previous)
        setenv("VYK_CLASSIC_THEME", kept.c_str(), 1);
    else
        unsetenv("VYK_CLASSIC_THEME");
    auto label = std::make_unique<QLabel>();
    label->setPixmap(picture);
    label->setFixedSize(picture.size());
    return label;
}
} // namespace

void RegisterMenuScreenshots()
{
    gui::RegisterScreenshot("menus-sample-frame", [] { return std::make_unique<SampleFrame>(gui::ButtonSizeSmall); });
    // In the order of the sample menu's popups, because the index is passed on to
    // MakePopupPicture.
    const char* popups[] = {"file", "view", "display", "help"};
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value, so the function stays valid after the loop ends.
        gui::RegisterScreenshot(std::string("menus-popup-") + popups[i] + "-flat",
                                [i] { return MakePopupPicture(i, false); });
        gui::RegisterScreenshot(std::string("menus-popup-") + popups[i] + "-classic",
                                [i] { return MakePopupPicture(i, true); });
    }
    for (int size = 0; size <= 4; ++size)
        gui::RegisterScreenshot("menus-toolbars-size-" + std::to_string(size), [size] {
            auto frame = std::make_unique<SampleFrame>(static_cast<ButtonSize>(size));
            // Keeps the usual 760 unless the larger buttons need more, so that toolbars are not
            // cut off. The low height is enough for the bars once the text view is hidden.
            frame->resize(std::max(760, frame->sizeHint().width()), 120);
            frame->centralWidget()->hide();
            return frame;
        });
}
} // namespace Vyk::UI
