/*
 * Registers six named pictures of the task pane, each backed by a function that builds its widget
 * when called. Five of them return a live pane filled with sample groups, painted off-screen so
 * that its items have positions, then sent a mouse move so that one task is the hot item. The
 * sixth paints such a pane while an environment variable is set and returns a label holding the
 * finished image. The sample toolbar is registered once and shared by all of them.
 */
#include "ui/taskpane/taskpane_screenshots.h"

#include "platform/gui/image_list.h"
#include "platform/gui/resource_tables.h"
#include "platform/gui/screenshot_catalogue.h"
#include "ui/taskpane/direct_ui.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <cstdlib>
#include <string>

// Stays at global scope because Q_INIT_RESOURCE declares an external function and does not work
// inside a namespace.
static void InitUiTaskPaneIcons()
{
    Q_INIT_RESOURCE(ui_taskpane_icons);
}

namespace Vyk::UI {
namespace {
// The toolbar the display manager takes its task icons from.
constexpr UINT kTaskToolbar = 6011;
enum : UINT {
    kCmdNewDisplay = 32801,
    kCmdOpenDisplay,
    kCmdRemoveDisplay,
    kCmdDisplaySettings,
    kCmdConnect,
    kCmdShowLog,
    kCmdMore,
};

void RegisterSampleToolbar()
{
    // The initialiser of a function-local static runs on the first call only, so further panes do
    // not register the toolbar again.
    static const bool done = [] {
        InitUiTaskPaneIcons();
        gui::ToolbarResource toolbar;
        toolbar.width = 16;
        toolbar.height = 16;
        // kCmdShowLog and kCmdMore are left out, so the sample also has tasks that the toolbar
        // does not list.
        toolbar.commandIds = {kCmdNewDisplay, kCmdOpenDisplay, kCmdRemoveDisplay, kCmdDisplaySettings, kCmdConnect};
        gui::RegisterToolbarResource(kTaskToolbar, toolbar);
        gui::RegisterBitmapResource(kTaskToolbar, QStringLiteral(":/ui_taskpane/icons/tasks.svg"));
        return true;
    }();
    (void)done;
}

// Moves the pointer to the middle of an item, as a person would.
void Hover(CWndDirectUI& pane, const CDirectUIItem* item)
{
    const RECT& r = item->GetRect();
    // Item rectangles are in content coordinates, so the scroll offset comes off y: top 100,
    // bottom 120 and offset 30 give 110 - 30 = 80 in the viewport.
    const QPointF at((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0 - pane.GetScrollOffset());
    QMouseEvent move(QEvent::MouseMove, at, pane.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent delivers before it returns, so the pane has handled the move by the time the
    // caller goes on.
    QApplication::sendEvent(pane.viewport(), &move);
}

std::unique_ptr<CWndDirectUI> MakePane(int mode, QSize size, bool many)
{
    RegisterSampleToolbar();
    auto pane = std::make_unique<CWndDirectUI>();
    pane->SetGroupMode(mode);
    const int displays = pane->AddGroup("Display tasks");
    pane->AddItem(displays, "New display", kCmdNewDisplay);
    pane->AddItem(displays, "Open display...", kCmdOpenDisplay);
    pane->AddItem(displays, "Remove display", kCmdRemoveDisplay);
    pane->AddItem(displays, "Display settings", kCmdDisplaySettings);
    pane->AddItem(displays, "Show the message log", kCmdShowLog);
    const int details = pane->AddGroup("Details");
    pane->AddItem(details, new CDirectUIItemStatic("Survey vessel Kittiwake\nGyro and two GNSS receivers\n"
                                                   "Last update 12:04:31",
                                                   0, -1, nullptr));
    // The pane takes the item and is also the window its editor opens in.
    pane->AddItem(details, new CDirectUIItemEdit("brimlode-01", pane.get()));
    pane->AddItem(details, "Connect", kCmdConnect);
    const int other = pane->AddGroup("Other places");
    pane->AddItem(other, "More displays", kCmdMore);
    pane->ExpandGroup(other, false);
    if (many)
        for (int i = 1; i <= 3; ++i) {
            const int group = pane->AddGroup(CString(("Survey line set " + std::to_string(i)).c_str()));
            for (int j = 1; j <= 4; ++j)
                pane->AddItem(group, CString(("Line " + std::to_string(i) + "-" + std::to_string(j)).c_str()),
                              kCmdOpenDisplay);
        }
    pane->LoadToolBarImages(kTaskToolbar, -1, 8, 0xFF00FF, 16);
    pane->EnableItem(kCmdRemoveDisplay, false);
    pane->resize(size);
    // Lay out once so the items know where they are, then point at one.
    pane->grab();
    pane->grab();
    // Needs the painting above: an item's rectangle starts as all zeros, which would put the
    // pointer at the corner. Index 3 is "Display settings"; index 2 is the disabled task.
    Hover(*pane, pane->GetGroup(displays)->GetItem(3));
    return pane;
}

std::unique_ptr<QWidget> MakeClassicPicture()
{
    const char* previous = std::getenv("VYK_CLASSIC_THEME");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string kept = previous ? previous : "";
    setenv("VYK_CLASSIC_THEME", "1", 1);
    QPixmap picture;
    {
        auto pane = MakePane(kGroupModeThemed, QSize(240, 420), false);
        // Painted while the variable is still set; the pane is gone before the old value returns.
        picture = pane->grab();
    }
    // A variable that was set but empty is restored as empty; only one that was absent is removed.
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

void RegisterTaskPaneScreenshots()
{
    gui::RegisterScreenshot("taskpane-rounded",
                            [] { return MakePane(kGroupModeRounded, QSize(240, 420), false); });
    gui::RegisterScreenshot("taskpane-flat", [] { return MakePane(kGroupModeFlat, QSize(240, 420), false); });
    gui::RegisterScreenshot("taskpane-band", [] { return MakePane(kGroupModeBand, QSize(240, 420), false); });
    gui::RegisterScreenshot("taskpane-themed", [] { return MakePane(kGroupModeThemed, QSize(240, 420), false); });
    gui::RegisterScreenshot("taskpane-themed-classic", [] { return MakeClassicPicture(); });
    // Less height and twelve more rows than the other pictures, to make the content overflow.
    gui::RegisterScreenshot("taskpane-scrolling", [] { return MakePane(kGroupModeBand, QSize(240, 260), true); });
}
} // namespace Vyk::UI
