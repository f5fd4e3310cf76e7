/*
 * Exercises the task pane widget through its own calls and through synthetic pointer, key and
 * scroll input, then checks its state, its geometry and the pixels it paints. Most tests make a
 * pane in one look, add groups and tasks, and paint it before reading rectangles, because
 * measuring and placing are checked as the result of a paint. Pointer tests take their positions
 * from those rectangles, so a change of layout has to be followed by another paint. Commands,
 * focus changes and the end of an editor arrive through the event loop and are waited for. A
 * second fixture puts the pane into a shown dialog, where in-place editing can meet real focus and
 * a default button.
 */
#include "taskpane_test_support.h"

#include "platform/gui/color_schemes.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <map>

namespace {
using namespace taskpanetest;

// Header height of the flat, band and rounded looks. Read from the system on each call, so the
// expected positions follow the metric instead of a fixed number.
int Caption()
{
    return gui::GetSystemMetrics(SM_CYCAPTION);
}

// Header height of the themed look: nine eighths of the normal caption, where adding 4 before
// dividing by 8 rounds to the nearest pixel. A caption of 20 gives 184 / 8 = 23, one of 19 gives
// 175 / 8 = 21.
int ThemedCaption()
{
    return (Caption() * 9 + 4) / 8;
}

// Two groups of tasks: "First" (100, 101) and "Second" (102).
void AddSample(CWndDirectUI& pane, QObject* notify = nullptr)
{
    // The index returned by AddGroup is what AddItem expects. An item that AddItem accepts belongs
    // to the pane from then on, so nothing here deletes it.
    const int first = pane.AddGroup("First");
    pane.AddItem(first, new CDirectUIItem("One", 100, -1, notify));
    pane.AddItem(first, new CDirectUIItem("Two", 101, -1, notify));
    const int second = pane.AddGroup("Second");
    pane.AddItem(second, new CDirectUIItem("Three", 102, -1, notify));
}

using TaskPane = TaskPaneTest;

// With two groups the valid indexes are 0 and 1. The three bad ones are just below the range, just
// past its end and far beyond it.
TEST_F(TaskPane, BadGroupIndexesAreRefusedAndLeaveThePaneAsItWas)
{
    auto pane = MakePane(kGroupModeBand);
    AddSample(*pane);
    for (int bad : {-1, 2, 50}) {
        // AddItem takes ownership only when it returns true, so after a refusal the caller still
        // holds the item and must delete it. The overload that takes a text makes its own item and
        // leaves the caller nothing to free.
        auto* item = new CDirectUIItem("Spare", 7, -1, nullptr);
        EXPECT_FALSE(pane->AddItem(bad, item)) << bad;
        delete item; // not taken
        EXPECT_FALSE(pane->AddItem(bad, "Made and dropped", 8)) << bad;
        EXPECT_FALSE(pane->RemoveGroup(bad));
        EXPECT_FALSE(pane->SetGroupTitle(bad, "New"));
        EXPECT_FALSE(pane->ExpandGroup(bad, false));
        // False here means "no such group" as well as "collapsed", so a caller that needs to tell
        // them apart has to check the index itself.
        EXPECT_FALSE(pane->IsGroupExpanded(bad));
        EXPECT_EQ(pane->GetGroup(bad), nullptr);
        EXPECT_TRUE(pane->GetGroupTitle(bad).IsEmpty());
    }
    // The counts prove that no refused call changed the pane by halves; the valid calls after them
    // prove that it still accepts changes.
    EXPECT_EQ(pane->GetGroupCount(), 2);
    EXPECT_EQ(pane->GetGroup(0)->GetItemCount(), 2);
    EXPECT_EQ(pane->GetGroup(1)->GetItemCount(), 1);
    EXPECT_TRUE(pane->AddItem(1, "Four", 103));
    EXPECT_EQ(pane->GetGroup(1)->GetItemCount(), 2);
    EXPECT_TRUE(pane->SetGroupTitle(1, "Renamed"));
    EXPECT_STREQ(pane->GetGroupTitle(1).GetString(), "Renamed");
}

// The return value of ExpandGroup reports whether the index was valid, not whether anything
// changed. Only a real change may add to the invalidate count, which is why the count is compared
// after each call.
TEST_F(TaskPane, ExpandingToTheCurrentStateSucceedsWithoutARepaint)
{
    auto pane = MakePane(kGroupModeBand);
    AddSample(*pane);
    const int before = pane->InvalidateCount();
    EXPECT_TRUE(pane->ExpandGroup(0, true));
    EXPECT_EQ(pane->InvalidateCount(), before);
    EXPECT_TRUE(pane->ExpandGroup(0, false));
    EXPECT_EQ(pane->InvalidateCount(), before + 1);
    EXPECT_FALSE(pane->IsGroupExpanded(0));
    // Collapsing changes the group's height, so the group stays marked dirty; no paint has run yet
    // that could have measured it again.
    EXPECT_TRUE(pane->GetGroup(0)->IsDirty());
    EXPECT_TRUE(pane->ExpandGroup(0, false));
    EXPECT_EQ(pane->InvalidateCount(), before + 1);
}

TEST_F(TaskPane, FlatModeExpandsEveryGroupAndItsHeadersNeitherToggleNorShowTheHand)
{
    auto pane = MakePane(kGroupModeBand);
    AddSample(*pane);
    // Both groups are collapsed first, otherwise the switch to the flat look would have nothing to
    // expand and the checks below would pass by themselves.
    pane->ExpandGroup(0, false);
    pane->ExpandGroup(1, false);
    EXPECT_TRUE(pane->SetGroupMode(kGroupModeFlat));
    EXPECT_EQ(pane->GetGroupMode(), kGroupModeFlat);
    EXPECT_TRUE(pane->IsGroupExpanded(0));
    EXPECT_TRUE(pane->IsGroupExpanded(1));
    Paint(*pane);
    const RECT& group = pane->GetGroup(0)->GetRect();
    // One point near the left edge and one where the other looks have their button: neither may
    // react in the flat look, where a collapsed group could not be opened again from its header.
    for (int x : {group.left + 2, group.right - 10}) {
        const QPoint header(x, group.top + Caption() / 2);
        Move(*pane, header);
        EXPECT_EQ(pane->GetHotGroup(), nullptr);
        EXPECT_EQ(pane->viewport()->cursor().shape(), Qt::ArrowCursor);
        Press(*pane, header);
        Release(*pane, header);
        EXPECT_TRUE(pane->IsGroupExpanded(0));
    }
}

TEST_F(TaskPane, APressFromTheHeadersLeftEdgeToItsButtonTogglesTheGroup)
{
    for (int mode : {kGroupModeRounded, kGroupModeBand, kGroupModeThemed}) {
        auto pane = MakePane(mode);
        AddSample(*pane);
        Paint(*pane);
        // A copy, used for all the clicks below. It stays valid because toggling the first group
        // moves only the groups under it, not its own header.
        const RECT hot = pane->GetGroup(0)->GetHotRect();
        EXPECT_EQ(hot.left, 10) << mode;
        bool expanded = true;
        // The rectangle's right edge is exclusive, so right - 1 is the last column that still
        // counts. Starting from expanded, the three clicks must leave the group collapsed,
        // expanded and collapsed again.
        for (int x : {static_cast<int>(hot.left), static_cast<int>((hot.left + hot.right) / 2),
                      static_cast<int>(hot.right - 1)}) {
            const QPoint at(x, (hot.top + hot.bottom) / 2);
            Move(*pane, at);
            EXPECT_EQ(pane->GetHotGroup(), pane->GetGroup(0)) << mode << " " << x;
            EXPECT_EQ(pane->viewport()->cursor().shape(), Qt::PointingHandCursor) << mode;
            Press(*pane, at);
            Release(*pane, at);
            expanded = !expanded;
            EXPECT_EQ(pane->IsGroupExpanded(0), expanded) << mode << " " << x;
            Paint(*pane);
        }
        // Past the button is no longer the header's hot part.
        Move(*pane, QPoint(hot.right + 1, (hot.top + hot.bottom) / 2));
        EXPECT_EQ(pane->GetHotGroup(), nullptr) << mode;
    }
}

// An expanded group is its header plus one row per task, so only the header part may change with
// the look. A height kept from the themed paint would still contain ThemedCaption() and fail the
// second set of checks.
TEST_F(TaskPane, SwitchingFromTheThemedToTheFlatModeMeasuresEveryGroupWithTheSmallerHeader)
{
    auto pane = MakePane(kGroupModeThemed);
    AddSample(*pane);
    Paint(*pane);
    const int row = CWndDirectUI::RowHeight();
    EXPECT_EQ(pane->GetGroup(0)->GetHeight(), ThemedCaption() + 2 * row);
    EXPECT_EQ(pane->GetGroup(1)->GetHeight(), ThemedCaption() + row);
    pane->SetGroupMode(kGroupModeFlat);
    Paint(*pane);
    EXPECT_EQ(pane->GetGroup(0)->GetHeight(), Caption() + 2 * row);
    EXPECT_EQ(pane->GetGroup(1)->GetHeight(), Caption() + row);
    // A collapsed group is its header alone.
    pane->SetGroupMode(kGroupModeBand);
    pane->ExpandGroup(0, false);
    Paint(*pane);
    EXPECT_EQ(pane->GetGroup(0)->GetHeight(), Caption());
}

// Disabling has two effects that are checked apart: the item's state changes whenever it differs,
// while the pane is invalidated only if the change can be seen.
TEST_F(TaskPane, EnablingRepaintsOnlyWhenAnItemOfAnExpandedGroupChanged)
{
    auto pane = MakePane(kGroupModeBand);
    AddSample(*pane);
    int count = pane->InvalidateCount();
    pane->EnableItem(100, true); // already enabled
    EXPECT_EQ(pane->InvalidateCount(), count);
    pane->EnableItem(100, false);
    // The expected count is raised in place, so the next check, for the unknown command, compares
    // with the value after this one repaint.
    EXPECT_EQ(pane->InvalidateCount(), ++count);
    EXPECT_TRUE(pane->GetGroup(0)->GetItem(0)->IsDisabled());
    pane->EnableItem(999, false); // no such command
    EXPECT_EQ(pane->InvalidateCount(), count);
    pane->ExpandGroup(1, false);
    // Collapsing the group invalidates the pane itself, so the count is read again before the
    // hidden item is changed.
    count = pane->InvalidateCount();
    pane->EnableItem(102, false); // changes, but cannot be seen
    EXPECT_EQ(pane->InvalidateCount(), count);
    // The state has to be stored even without a repaint, or the task would show as enabled once
    // its group is expanded.
    EXPECT_TRUE(pane->GetGroup(1)->GetItem(0)->IsDisabled());
}

TEST_F(TaskPane, GroupsStackInTheColumnWithTenPixelGaps)
{
    auto pane = MakePane(kGroupModeRounded, QSize(260, 500));
    AddSample(*pane);
    pane->AddGroup("Third");
    Paint(*pane);
    const int width = pane->viewport()->width();
    // y is the bottom edge of the group before, and 0 for the first one, so the gap above the
    // first group is checked by the same rule: it starts at 10, and the next starts ten pixels
    // below its bottom. The third group has no tasks and is stacked like the others.
    int y = 0;
    for (int i = 0; i < pane->GetGroupCount(); ++i) {
        const RECT& r = pane->GetGroup(i)->GetRect();
        EXPECT_EQ(r.left, 10) << i;
        EXPECT_EQ(r.right, width - 10) << i;
        EXPECT_EQ(r.top, y + 10) << i;
        EXPECT_EQ(r.bottom - r.top, pane->GetGroup(i)->GetHeight()) << i;
        y = r.bottom;
    }
    EXPECT_FALSE(pane->HasVerticalScrollBar());
}

TEST_F(TaskPane, AnEmptyPanePaintsOnlyItsBackgroundWithoutAScrollBar)
{
    const struct
    {
        int mode;
        QColor background;
    } cases[] = {
        {kGroupModeFlat, Sys(COLOR_WINDOW)},
        {kGroupModeBand, Sys(COLOR_BTNFACE)},
        {kGroupModeRounded, ToQColor(LightenColor(gui::GetSysColor(COLOR_HIGHLIGHT), 0.4))},
    };
    for (const auto& c : cases) {
        // The window is only 12 pixels high on purpose. If the gaps of ten pixels above and below
        // the groups counted as content without any group, 20 pixels would not fit and a scroll
        // bar would appear.
        auto pane = MakePane(c.mode, QSize(120, 12));
        const QImage picture = Paint(*pane);
        EXPECT_FALSE(pane->HasVerticalScrollBar()) << c.mode;
        // The assertion ends the test at the first wrong pixel, which keeps a wrong background
        // from reporting every pixel of the picture.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                ASSERT_EQ(picture.pixelColor(x, y), c.background) << c.mode << " at " << x << "," << y;
    }
}

TEST_F(TaskPane, GroupsTallerThanTheWindowScrollByPixelsAndRowsAndTheBarGoesWhenTheyGo)
{
    auto pane = MakePane(kGroupModeBand, QSize(220, 150));
    for (int g = 0; g < 4; ++g) {
        const int group = pane->AddGroup("Group");
        for (int i = 0; i < 3; ++i)
            pane->AddItem(group, "Task", 500 + 10 * g + i);
    }
    Paint(*pane);
    ASSERT_TRUE(pane->HasVerticalScrollBar());
    const int visible = pane->viewport()->height();
    // The content ends ten pixels below the last group, the same gap as between groups. The offset
    // is still 0 here, so the rectangle can be used as it is.
    const int content = pane->GetGroup(3)->GetRect().bottom + 10;
    QScrollBar* bar = pane->verticalScrollBar();
    // The bar's page step is the visible height, which sizes its thumb. A page action still moves
    // by one task row only, as the steps below show.
    EXPECT_EQ(bar->pageStep(), visible);
    EXPECT_EQ(bar->maximum(), content - visible);
    EXPECT_EQ(pane->GetScrollOffset(), 0);

    const int row = CWndDirectUI::RowHeight();
    // The steps build on each other, so their order matters: 0, 1, 1 + row, back to row, 0, then
    // 37 by dragging. The position counts only for the two thumb codes; SB_ENDSCROLL passes 0 and
    // must leave the offset at 37. The last step asks for a line above the top and has to stay at
    // 0.
    const struct
    {
        int code;
        int position;
        int expected;
    } steps[] = {
        {SB_LINEDOWN, 0, 1},        {SB_PAGEDOWN, 0, 1 + row}, {SB_LINEUP, 0, row},          {SB_PAGEUP, 0, 0},
        {SB_THUMBTRACK, 37, 37},    {SB_ENDSCROLL, 0, 37},     {SB_THUMBPOSITION, 12, 12}, {SB_BOTTOM, 0, content - visible},
        {SB_TOP, 0, 0},             {SB_LINEUP, 0, 0},
    };
    for (const auto& step : steps) {
        pane->OnVScroll(step.code, step.position);
        EXPECT_EQ(pane->GetScrollOffset(), step.expected) << step.code;
    }
    // The bar's own arrows and page areas step the same way.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(pane->GetScrollOffset(), 1);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // One line and one page from the top: 1 + row, not 1 plus the page step of the bar.
    EXPECT_EQ(pane->GetScrollOffset(), 1 + row);

    // Removing a group moves the later ones down by one index, so index 1 is removed until only
    // the first group is left.
    while (pane->GetGroupCount() > 1)
        pane->RemoveGroup(1);
    Paint(*pane);
    EXPECT_FALSE(pane->HasVerticalScrollBar());
    // The offset was 1 + row before the groups went. With the bar gone it must return to 0, or the
    // remaining group would stay shifted with no way to scroll it back.
    EXPECT_EQ(pane->GetScrollOffset(), 0);
}

TEST_F(TaskPane, APointerAtAScrolledPositionHitsTheItemDrawnThere)
{
    // Declared before the pane and so destroyed after it: the items hold a pointer to this dialog.
    RecordingDialog notify;
    auto pane = MakePane(kGroupModeBand, QSize(220, 120));
    for (int g = 0; g < 3; ++g) {
        const int group = pane->AddGroup("Group");
        for (int i = 0; i < 3; ++i)
            pane->AddItem(group, new CDirectUIItem("Task", 600 + 10 * g + i, -1, &notify));
    }
    Paint(*pane);
    ASSERT_TRUE(pane->HasVerticalScrollBar());
    // Hit testing that left out the scroll offset would look 70 pixels too high in the column and
    // find another item or none.
    pane->OnVScroll(SB_THUMBPOSITION, 70);
    Paint(*pane);
    ASSERT_EQ(pane->GetScrollOffset(), 70);
    CDirectUIItem* target = pane->GetGroup(1)->GetItem(1);
    const QPoint at = Middle(*pane, target->GetRect());
    // Makes sure that the scrolled item really lies in the window; a point outside it would say
    // nothing about hit testing.
    ASSERT_GE(at.y(), 0);
    ASSERT_LT(at.y(), pane->viewport()->height());
    Move(*pane, at);
    EXPECT_EQ(pane->GetHotItem(), target);
    Press(*pane, at);
    Release(*pane, at);
    ASSERT_TRUE(WaitFor([&] { return !notify.commands.empty(); }));
    // Commands are numbered 600 + 10 * group + item, so the second task of the second group is 600
    // + 10 + 1 = 611.
    EXPECT_EQ(notify.commands, std::vector<UINT>{611});
}

// The pixels of the double chevron around (cx, cy) for an expanded or
// collapsed group.
std::vector<QPoint> ChevronEnds(int cx, int cy, bool expanded)
{
    // Offset from a chevron's apex to its two tips. Positive puts the tips below the apex, which
    // makes the chevron point up for an expanded group.
    const int d = expanded ? 4 : -4;
    // Offset from the first apex to the second. Expanded, the second chevron sits 3 higher: around
    // (0, 0) the points are (0, 0), (-4, 4), (4, 4), (0, -3), (-4, 1) and (4, 1). Collapsed, every
    // vertical offset changes its sign.
    const int e = expanded ? -3 : 3;
    return {{cx, cy}, {cx - 4, cy + d}, {cx + 4, cy + d}, {cx, cy + e}, {cx - 4, cy + d + e}, {cx + 4, cy + d + e}};
}

TEST_F(TaskPane, TheCaptionBandShowsChevronsUpWhenExpandedAndDownWhenCollapsed)
{
    auto pane = MakePane(kGroupModeBand);
    AddSample(*pane);
    pane->ExpandGroup(1, false);
    const QImage picture = Paint(*pane);
    const int cy = Caption();
    const QColor caption = Sys(COLOR_ACTIVECAPTION);
    const QColor text = Sys(COLOR_CAPTIONTEXT);
    for (int g = 0; g < 2; ++g) {
        const RECT& r = pane->GetGroup(g)->GetRect();
        const bool expanded = g == 0;
        EXPECT_EQ(picture.pixelColor(r.left + 1, r.top + 1), caption) << g;
        EXPECT_EQ(picture.pixelColor(r.right - 2, r.top + cy - 1), caption) << g;
        // The button's box within the header, from which the chevron's centre follows. With a
        // caption of 20 and a group whose right edge is 230 and top is 10, the box runs from 209
        // to 225 and from 12 to 28, so the centre is (217, 20).
        const RECT button{r.right - cy - 1, r.top + 2, r.right - 5, r.top + cy - 2};
        const int cx = (button.left + button.right) / 2;
        const int cyb = (button.top + button.bottom) / 2;
        for (const QPoint& p : ChevronEnds(cx, cyb, expanded))
            EXPECT_EQ(picture.pixelColor(p), text) << g << " at " << p.x() << "," << p.y();
        // The tips of the other direction stay caption.
        const int away = expanded ? -4 : 4;
        EXPECT_EQ(picture.pixelColor(cx - 4, cyb + away), caption) << g;
        EXPECT_EQ(picture.pixelColor(cx + 4, cyb + away), caption) << g;
    }
}

TEST_F(TaskPane, TheRoundedCaptionHasQuarterPieCornersAndACircleButton)
{
    auto pane = MakePane(kGroupModeRounded);
    AddSample(*pane);
    const QImage picture = Paint(*pane);
    const RECT& r = pane->GetGroup(0)->GetRect();
    const QColor caption = Sys(COLOR_ACTIVECAPTION);
    const QColor background = ToQColor(LightenColor(gui::GetSysColor(COLOR_HIGHLIGHT), 0.4));
    const QColor body = ToQColor(LightenColor(gui::GetSysColor(COLOR_BTNFACE), 0.07));
    // The outermost corner pixels lie outside the rounding and must show the pane's background; a
    // few pixels further along each edge the caption has begun.
    EXPECT_EQ(picture.pixelColor(r.left, r.top), background);
    EXPECT_EQ(picture.pixelColor(r.right - 1, r.top), background);
    EXPECT_EQ(picture.pixelColor(r.left + 5, r.top), caption);
    EXPECT_EQ(picture.pixelColor(r.left, r.top + 5), caption);
    EXPECT_EQ(picture.pixelColor(r.right - 1, r.top + 6), caption);
    const int cy = Caption();
    const RECT circle{r.right - cy + 3, r.top + 4, r.right - 5, r.top + cy - 4};
    const int middle = (circle.top + circle.bottom) / 2;
    bool rim = false;
    // The leftmost point of a circle lies at its middle row, which integer division can miss by
    // one, so a rim pixel in any of three rows is accepted.
    for (int y = middle - 1; y <= middle + 1; ++y)
        rim = rim || picture.pixelColor(circle.left, y) == body;
    EXPECT_TRUE(rim);
    // The corner of the box lies outside the circle. Caption colour here tells a circle from a
    // filled or framed square.
    EXPECT_EQ(picture.pixelColor(circle.left, circle.top), caption);
}

TEST_F(TaskPane, TheFlatListDrawsTheTitleInWindowTextWithALineUnderTheHeader)
{
    auto pane = MakePane(kGroupModeFlat);
    AddSample(*pane);
    const QImage picture = Paint(*pane);
    const RECT& r = pane->GetGroup(0)->GetRect();
    const int cy = Caption();
    EXPECT_EQ(picture.pixelColor(r.left + 60, r.top + cy), Sys(COLOR_BTNFACE));
    // One pixel of the exact text colour in the first 40 columns of the header is enough; the
    // search does not depend on the font's glyph shapes.
    bool title = false;
    for (int y = r.top; y < r.top + cy && !title; ++y)
        for (int x = r.left; x < r.left + 40 && !title; ++x)
            title = picture.pixelColor(x, y) == Sys(COLOR_WINDOWTEXT);
    EXPECT_TRUE(title);
}

TEST_F(TaskPane, TheThemedModeDiffersFromTheRoundedOneUnlessTheClassicLookIsChosen)
{
    // Each picture comes from a new pane with the same content, including a text block and an
    // editable value, so two pictures can differ only through the look.
    auto picture = [](int mode) {
        auto pane = MakePane(mode);
        AddSample(*pane);
        pane->AddItem(0, new CDirectUIItemStatic("Line one\nLine two", 0, -1, nullptr));
        pane->AddItem(1, new CDirectUIItemEdit("value", pane.get()));
        return Paint(*pane);
    };
    EXPECT_NE(picture(kGroupModeThemed), picture(kGroupModeRounded));
    // Must come after the first comparison, since it puts the classic look in force for the
    // pictures taken while it lives. The themed mode then has to paint exactly what the rounded
    // one does.
    ClassicTheme classic(true);
    EXPECT_EQ(picture(kGroupModeThemed), picture(kGroupModeRounded));
}

// Enable returns 1 when the state changed and 0 when it already was as asked, which is what lets a
// caller repaint only when needed.
TEST_F(TaskPane, EnablingFollowsTheSharedRule)
{
    CDirectUIItem item("Task", 5, -1, nullptr);
    EXPECT_EQ(item.Enable(true), 0);
    EXPECT_EQ(item.GetFlags(), 0u);
    EXPECT_EQ(item.OnMouseEnter(0, 0, 0, 0), 1);
    EXPECT_TRUE(item.IsHot());
    EXPECT_EQ(item.Enable(false), 1);
    // Disabling adds its flag and leaves the hot one alone. Enabling again clears both, so the
    // item is no longer hot until the pointer enters it anew.
    EXPECT_EQ(item.GetFlags(), CDirectUIItem::kHot | CDirectUIItem::kDisabled);
    EXPECT_EQ(item.Enable(false), 0);
    EXPECT_EQ(item.Enable(true), 1);
    EXPECT_EQ(item.GetFlags(), 0u);

    CDirectUIItemStatic text("Text", 0, -1, nullptr);
    // A text block refuses to become hot, so it gets neither the hand cursor nor the look of a hot
    // task.
    EXPECT_EQ(text.OnMouseEnter(0, 0, 0, 0), 0);
    EXPECT_FALSE(text.IsHot());
    EXPECT_EQ(text.GetCursor(), Qt::ArrowCursor);
    EXPECT_EQ(item.GetCursor(), Qt::PointingHandCursor);
    CDirectUIItemEdit edit("Value", nullptr);
    EXPECT_EQ(edit.GetCursor(), Qt::IBeamCursor);
    // An editable value has no command of its own; -1 converted to UINT stands for that.
    EXPECT_EQ(edit.GetCommandId(), static_cast<UINT>(-1));
}

// The release decides, not the press: whichever task is under the pointer when the button goes up
// sends its command. A task with its own window sends there, one added by text alone to the main
// window.
TEST_F(TaskPane, ATaskSendsItsCommandOnReleaseToItsWindowOrTheMainWindow)
{
    RecordingDialog main;
    RecordingDialog notify;
    gui::SetMainWindow(&main);
    auto pane = MakePane(kGroupModeBand);
    const int group = pane->AddGroup("Tasks");
    pane->AddItem(group, "To the main window", 700);
    pane->AddItem(group, new CDirectUIItem("To the dialog", 701, -1, &notify));
    Paint(*pane);
    const QPoint first = Middle(*pane, pane->GetGroup(0)->GetItem(0)->GetRect());
    const QPoint second = Middle(*pane, pane->GetGroup(0)->GetItem(1)->GetRect());
    // Pressed elsewhere, released over the task.
    Press(*pane, QPoint(2, 2));
    Move(*pane, first);
    EXPECT_EQ(pane->viewport()->cursor().shape(), Qt::PointingHandCursor);
    Release(*pane, first);
    Move(*pane, second);
    Press(*pane, second);
    Release(*pane, second);
    ASSERT_TRUE(WaitFor([&] { return !main.commands.empty() && !notify.commands.empty(); }));
    // Comparing the whole list also shows that each command was sent once and that neither window
    // got the other's.
    EXPECT_EQ(main.commands, std::vector<UINT>{700});
    EXPECT_EQ(notify.commands, std::vector<UINT>{701});
    // Also needed because the dialog is a local object: the main window must not be left pointing
    // at it after the test.
    gui::SetMainWindow(nullptr);
    // Without a main window nothing is sent, and nothing breaks.
    Move(*pane, first);
    Release(*pane, first);
    // Gives a command that was posted by mistake the chance to arrive; without it the count below
    // could be right only because it was read too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(main.commands.size(), 1u);
}

// A separator takes a button position but no image of the strip: the task
// after it shows its own button's picture.
TEST_F(TaskPane, ToolbarImagesGoToTheTasksByTheirButtonsImage)
{
    // The 0 is the separator. Command 801 is therefore at position 2 of the toolbar but uses image
    // 1, and taking the position as the image index would give it the picture of 802.
    RegisterToolbar(6011, {800, 0, 801, 802});
    auto pane = MakePane(kGroupModeBand);
    const int group = pane->AddGroup("Tasks");
    pane->AddItem(group, "First button", 800);
    pane->AddItem(group, "After the separator", 801);
    pane->AddItem(group, "Not on the toolbar", 899);
    pane->AddItem(group, new CDirectUIItemStatic("Text", 800, -1, nullptr));
    ASSERT_TRUE(pane->LoadToolBarImages(6011, -1, 8, 0xFF00FF, 16));
    const CDirectUIGroup* g = pane->GetGroup(group);
    EXPECT_EQ(g->GetItem(0)->GetImage(), 0);
    EXPECT_EQ(g->GetItem(1)->GetImage(), 1);
    EXPECT_EQ(g->GetItem(2)->GetImage(), -1);
    // The text block carries the same id as the first button and still gets no image: only tasks
    // are matched with the toolbar.
    EXPECT_EQ(g->GetItem(3)->GetImage(), -1);
    const gui::ImageList& images = pane->GetImageList();
    ASSERT_EQ(images.GetImageCount(), 3);
    const QImage first = images.GetImage(0).toImage();
    EXPECT_EQ(first.pixelColor(8, 8), Colour(0));
    EXPECT_EQ(first.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(images.GetImage(g->GetItem(1)->GetImage()).toImage().pixelColor(8, 8), Colour(1));

    // The icon is drawn left of the task's text.
    const QImage picture = Paint(*pane);
    const RECT& r = g->GetItem(0)->GetRect();
    const int iconTop = r.top + 0; // item rectangle starts at the icon
    bool icon = false;
    // Scans rows above and below the item's top, so the check fixes the icon's column but not its
    // exact height.
    for (int y = iconTop - 8; y < iconTop + 24 && !icon; ++y)
        icon = picture.pixelColor(r.left + 8, y) == Colour(0);
    EXPECT_TRUE(icon);

    // A bitmap of its own, cut at the width.
    ASSERT_TRUE(pane->LoadToolBarImages(6011, 6011, 0, 0xFF00FF, 16));
    EXPECT_EQ(pane->GetImageList().GetImageCount(), 3);

    // A missing toolbar: false, no images, and the tasks still draw.
    EXPECT_FALSE(pane->LoadToolBarImages(6999, -1, 8, 0xFF00FF, 16));
    // Loads the images once more, so that the empty list at the end is the work of the failed load
    // and not left over from the missing toolbar.
    EXPECT_TRUE(pane->LoadToolBarImages(6011, -1, 8, 0xFF00FF, 16));
    gui::RegisterBitmapResource(6012, (m_dir / "missing.png").string().c_str());
    EXPECT_FALSE(pane->LoadToolBarImages(6011, 6012, 0, 0xFF00FF, 16));
    // A failed load also drops the images of the load before it, and the pane has to paint with an
    // empty list.
    EXPECT_EQ(pane->GetImageList().GetImageCount(), 0);
    Paint(*pane);
}

TEST_F(TaskPane, AStaticItemIsItsLinesPlusTenHighAndMeasuresAgainAfterNewText)
{
    auto pane = MakePane(kGroupModeBand);
    const int group = pane->AddGroup("Text");
    // The pointer is kept for the checks below; the pane owns the item, so it is valid only as
    // long as the group exists.
    auto* text = new CDirectUIItemStatic("One\nTwo\nThree", 0, -1, nullptr);
    pane->AddItem(group, text);
    pane->AddGroup("Below");
    Paint(*pane);
    const int line = QFontMetrics(QApplication::font()).lineSpacing();
    EXPECT_EQ(text->CachedHeight(), 3 * line + 10);
    EXPECT_EQ(pane->GetGroup(0)->GetHeight(), Caption() + 3 * line + 10);
    text->SetText("Just one");
    // -1 marks the height as not measured. SetText must reset it, or the next paint would keep the
    // room for three lines: with a line spacing of 15, 55 pixels instead of 25.
    EXPECT_EQ(text->CachedHeight(), -1);
    Paint(*pane);
    EXPECT_EQ(text->CachedHeight(), line + 10);
    EXPECT_EQ(pane->GetGroup(0)->GetHeight(), Caption() + line + 10);
    // The group below has to move up with the shorter text, which shows that the new height
    // reached the layout of the whole column.
    EXPECT_EQ(pane->GetGroup(1)->GetRect().top, pane->GetGroup(0)->GetRect().bottom + 10);
}

TEST_F(TaskPane, AHotTaskIsUnderlinedAndThemedItsIconBlended)
{
    RegisterToolbar(6011, {900, 901});
    for (int mode : {kGroupModeBand, kGroupModeThemed}) {
        auto pane = MakePane(mode);
        const int group = pane->AddGroup("Tasks");
        pane->AddItem(group, "Plain task", 900);
        pane->AddItem(group, "Other task", 901);
        pane->LoadToolBarImages(6011, -1, 8, 0xFF00FF, 16);
        // Painted before the pointer moves in, as the reference that shows neither underline nor
        // blended icon.
        const QImage cold = Paint(*pane);
        CDirectUIItem* item = pane->GetGroup(0)->GetItem(0);
        Move(*pane, Middle(*pane, item->GetRect()));
        ASSERT_TRUE(item->IsHot()) << mode;
        const QImage hot = Paint(*pane);
        const RECT& r = item->GetRect();
        const QColor pen = pane->ItemPen();
        const int textLeft = r.left + 20; // past the icon
        int underlined = 0;
        // The underline is in row r.bottom, the first row below the item, since the rectangle's
        // bottom is exclusive. It must fill every column from the text to the right edge when hot
        // and none when cold.
        for (int x = textLeft; x < r.right; ++x) {
            underlined += hot.pixelColor(x, r.bottom) == pen;
            EXPECT_NE(cold.pixelColor(x, r.bottom), pen) << mode << " at " << x;
        }
        EXPECT_EQ(underlined, r.right - textLeft) << mode;
        if (mode == kGroupModeThemed) {
            const QPoint icon(r.left + 8, (r.top + r.bottom) / 2);
            EXPECT_NE(hot.pixelColor(icon), cold.pixelColor(icon));
        }
    }
}

// Puts the pane into an active dialog together with a second field, to which the focus can go, and
// a default button, which would react to a Return key that escapes the editor. The dialog owns all
// the widgets and the pane owns the items, so the raw pointers are good until the dialog is reset
// or their group is removed.
class EditorTest : public TaskPaneTest
{
protected:
    void SetUp() override
    {
        TaskPaneTest::SetUp();
        dialog = std::make_unique<RecordingDialog>();
        auto* layout = new QVBoxLayout(dialog.get());
        pane = new CWndDirectUI(dialog.get());
        pane->SetGroupMode(kGroupModeBand);
        pane->setMinimumSize(240, 260);
        other = new QLineEdit(dialog.get());
        okButton = new QPushButton(QStringLiteral("OK"), dialog.get());
        okButton->setDefault(true);
        QObject::connect(okButton, &QPushButton::clicked, [this] { ++clicks; });
        layout->addWidget(pane);
        layout->addWidget(other);
        layout->addWidget(okButton);
        const int group = pane->AddGroup("Values");
        edit = new CDirectUIItemEdit("alpha", pane);
        pane->AddItem(group, edit);
        pane->AddItem(group, "Next", 950);
        pane->AddItem(group, new CDirectUIItemEdit("second", pane));
        dialog->show();
        dialog->activateWindow();
        // Keyboard focus is given only within the active window, so the focus tests would fail for
        // the wrong reason if they started earlier.
        ASSERT_TRUE(WaitFor([this] { return dialog->isActiveWindow(); }));
        Paint(*pane);
    }
    void TearDown() override
    {
        // The dialog goes first, and the pane, its items and an editor that is still open go with
        // it, while what the base fixture set up still exists.
        dialog.reset();
        TaskPaneTest::TearDown();
    }
    // Moving the pointer over the item is enough to open the editor; no click is needed. Returns
    // null if none opened, so callers check the result.
    CInPlaceEdit2* Open()
    {
        Move(*pane, Middle(*pane, edit->GetRect()));
        return edit->GetEditor();
    }
    // Sends a key the way Qt delivers it: first a ShortcutOverride, by which a widget can claim
    // the key before shortcuts are tried, then press and release. Each accepted claim is counted.
    void Type(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent shortcut(QEvent::ShortcutOverride, key, modifiers);
        QApplication::sendEvent(target, &shortcut);
        if (shortcut.isAccepted())
            shortcutsKept++;
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(target, &release);
    }

    std::unique_ptr<RecordingDialog> dialog;
    CWndDirectUI* pane = nullptr;
    CDirectUIItemEdit* edit = nullptr;
    QLineEdit* other = nullptr;
    QPushButton* okButton = nullptr;
    int clicks = 0;
    int shortcutsKept = 0;
};

TEST_F(EditorTest, TheEditorOpensOverTheItemWithItsTextSelectedAndFocused)
{
    CInPlaceEdit2* editor = Open();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(gui::FindControl(pane, kInPlaceEditId), editor);
    EXPECT_EQ(editor->text(), QStringLiteral("alpha"));
    EXPECT_EQ(editor->selectedText(), QStringLiteral("alpha"));
    EXPECT_TRUE(WaitFor([&] { return editor->hasFocus(); }));
    const RECT& r = edit->GetRect();
    // QRect takes a width and a height while RECT holds edges, hence the subtractions.
    EXPECT_EQ(editor->geometry(), QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    EXPECT_EQ(editor->font(), QApplication::font());
    EXPECT_EQ(pane->viewport()->cursor().shape(), Qt::IBeamCursor);
}

// The text is taken over and the item forgets its editor during the move itself; the widget is
// destroyed later by the event loop. The guarded pointer turns null then and can be tested without
// touching a dead object.
TEST_F(EditorTest, MovingOnToAnotherItemCommitsTheText)
{
    QPointer<CInPlaceEdit2> editor = Open();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("beta"));
    Move(*pane, Middle(*pane, pane->GetGroup(0)->GetItem(1)->GetRect()));
    EXPECT_STREQ(edit->GetText().GetString(), "beta");
    EXPECT_EQ(edit->GetEditor(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return editor.isNull(); }));
}

TEST_F(EditorTest, LosingTheFocusCommitsTheText)
{
    QPointer<CInPlaceEdit2> editor = Open();
    ASSERT_TRUE(editor);
    // The editor has to own the focus first, or setting it elsewhere would not be a loss of focus
    // for the editor.
    ASSERT_TRUE(WaitFor([&] { return editor->hasFocus(); }));
    editor->setText(QStringLiteral("gamma"));
    other->setFocus();
    EXPECT_TRUE(WaitFor([&] { return editor.isNull(); }));
    EXPECT_STREQ(edit->GetText().GetString(), "gamma");
    EXPECT_EQ(edit->GetEditor(), nullptr);
}

TEST_F(EditorTest, DeletingTheItemClosesItsEditor)
{
    QPointer<CInPlaceEdit2> editor = Open();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("delta"));
    // Deletes the item together with its group, so edit dangles from here on and is not used
    // again. The editor must neither outlive the item nor write its text back to it.
    pane->RemoveGroup(0);
    EXPECT_EQ(pane->GetHotItem(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return editor.isNull(); }));
    Paint(*pane);
}

TEST_F(EditorTest, ReturnEscapeAndControlKeysStayWithTheEditor)
{
    CInPlaceEdit2* editor = Open();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(WaitFor([&] { return editor->hasFocus(); }));
    Type(editor, Qt::Key_Return);
    Type(editor, Qt::Key_Enter);
    Type(editor, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    // A Return or Enter that got through would click the default button, and an Escape would close
    // the dialog. The result alone could not show the latter, as a rejected dialog also has the
    // result 0; the visibility does.
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(dialog->result(), 0);
    // The editor opens with all its text selected, so without this the check would pass even if
    // Ctrl+A did nothing.
    editor->deselect();
    Type(editor, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(editor->selectedText(), QStringLiteral("alpha"));
    Type(editor, Qt::Key_Delete);
    EXPECT_TRUE(editor->text().isEmpty());
    // One for each key sent: Return, Enter, Escape, Ctrl+A and Delete.
    EXPECT_EQ(shortcutsKept, 5);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(edit->GetEditor(), editor);
}

TEST_F(TaskPane, RemovingTheHotGroupOrTheHotItemsLeavesNothingPointingAtThem)
{
    // The first round removes the group whose header is hot, the second empties a group while one
    // of its items is hot.
    for (int round = 0; round < 2; ++round) {
        auto pane = MakePane(kGroupModeRounded);
        AddSample(*pane);
        Paint(*pane);
        if (round == 0) {
            Move(*pane, HeaderButton(*pane, 1));
            ASSERT_EQ(pane->GetHotGroup(), pane->GetGroup(1));
            EXPECT_TRUE(pane->RemoveGroup(1));
            EXPECT_EQ(pane->GetHotGroup(), nullptr);
        } else {
            CDirectUIItem* item = pane->GetGroup(0)->GetItem(1);
            Move(*pane, Middle(*pane, item->GetRect()));
            ASSERT_EQ(pane->GetHotItem(), item);
            pane->GetGroup(0)->RemoveAllItems();
            EXPECT_EQ(pane->GetHotItem(), nullptr);
        }
        // Runs the pointer down the whole column in steps smaller than a row, then clicks, so that
        // a leftover pointer to a removed group or item would be used.
        for (int y = 0; y < 200; y += 7)
            Move(*pane, QPoint(40, y));
        Press(*pane, QPoint(40, 30));
        Release(*pane, QPoint(40, 30));
        Paint(*pane);
        pane->RemoveAllGroups();
        Paint(*pane);
    }
}

TEST_F(TaskPane, AMenuGivesAGroupPerPopupWithTasksUpToTheFirstSeparator)
{
    // The entries are a flat list in which MF_POPUP opens a level and MF_END marks the last entry
    // of one. "Inside" closes "Nested", "Options" then closes "Tools", and "Help" is the last
    // popup of the top level.
    gui::RegisterMenuResource(6100, {
                                        {MF_POPUP, 0, "Displays"},
                                        {0, 1000, "New display"},
                                        {0, 1001, "Open display"},
                                        {MF_SEPARATOR, 0, ""},
                                        {MF_END, 1002, "After the separator"},
                                        {MF_POPUP, 0, "Tools"},
                                        {MF_POPUP, 0, "Nested"},
                                        {MF_END, 1011, "Inside"},
                                        {MF_END, 1010, "Options"},
                                        {MF_POPUP | MF_END, 0, "Help"},
                                        {MF_END, 1020, "About"},
                                    });
    auto pane = MakePane(kGroupModeBand);
    pane->AddGroup("Replaced");
    ASSERT_TRUE(pane->LoadFromMenu(6100));
    // Three groups and not four: loading replaces the groups that were there.
    ASSERT_EQ(pane->GetGroupCount(), 3);
    EXPECT_STREQ(pane->GetGroupTitle(0).GetString(), "Displays");
    EXPECT_STREQ(pane->GetGroupTitle(1).GetString(), "Tools");
    EXPECT_STREQ(pane->GetGroupTitle(2).GetString(), "Help");
    const CDirectUIGroup* displays = pane->GetGroup(0);
    // The separator ends the group's tasks, so command 1002 behind it is left out.
    ASSERT_EQ(displays->GetItemCount(), 2);
    EXPECT_EQ(displays->GetItem(0)->GetCommandId(), 1000u);
    EXPECT_STREQ(displays->GetItem(1)->GetText().GetString(), "Open display");
    // "Options" is the second of two tasks, so the nested popup before it takes a single place and
    // does not end the group as a separator would.
    ASSERT_EQ(pane->GetGroup(1)->GetItemCount(), 2);
    EXPECT_EQ(pane->GetGroup(1)->GetItem(1)->GetCommandId(), 1010u);
    ASSERT_EQ(pane->GetGroup(2)->GetItemCount(), 1);
    EXPECT_EQ(pane->GetGroup(2)->GetItem(0)->GetCommandId(), 1020u);
    Paint(*pane);

    EXPECT_FALSE(pane->LoadFromMenu(6199));
    // The old groups are gone even though the load failed, so a caller cannot count on keeping
    // them.
    EXPECT_EQ(pane->GetGroupCount(), 0);
}
} // namespace

namespace task_pane_contrast {
using namespace taskpanetest;

// The strongest contrast of any pixel inside rect to the colour most of
// rect shows: the text's own colour against its background.
double TextContrast(const QImage& picture, const QRect& rect)
{
    // Counts the pixels of each colour. The most frequent one is taken as the background, which
    // holds as long as the text covers less of the rectangle than its ground does.
    std::map<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[picture.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (const auto& [rgb, count] : counts) {
        // On equal counts the first colour in the map's order stays, so the result does not vary
        // between runs.
        if (count > most) {
            most = count;
            background = rgb;
        }
    }
    // 1 is the ratio of a colour to itself, and so the result for a rectangle of one colour.
    // Smoothed edges lie between text and background; taking the maximum picks the pixels that are
    // fully covered.
    double best = 1.0;
    for (const auto& [rgb, count] : counts)
        best = std::max(best, gui::ContrastRatio(QColor(rgb), QColor(background)));
    return best;
}

// The tasks' texts reach 4.5:1 on what they are drawn on, in every group
// look, in the light and in the dark colour scheme.
TEST_F(TaskPane, TaskTextsAreReadableInLightAndDarkSchemes)
{
    // The palette belongs to the whole application, so it is kept here and put back at the end for
    // the tests that follow.
    const QPalette before = QApplication::palette();
    for (const auto& [scheme, palette] : {std::pair{"light", gui::LightPalette()}, std::pair{"dark", gui::DarkPalette()}}) {
        QApplication::setPalette(palette);
        for (const int mode : {kGroupModeRounded, kGroupModeFlat, kGroupModeBand, kGroupModeThemed}) {
            // Made anew for every look, after the palette was set, so no colours from the scheme
            // before can remain in it.
            auto pane = MakePane(mode);
            AddSample(*pane);
            pane->show();
            const QImage picture = Paint(*pane);
            for (int g = 0; g < 2; ++g) {
                // The themed header is the tallest, so starting below it clears the header in all
                // four looks. The 8 pixels taken off the width and the height are 4 at each side.
                const RECT& r = pane->GetGroup(g)->GetRect();
                // The body below the header, inside its border.
                const QRect body(r.left + 4, r.top + ThemedCaption() + 4, r.right - r.left - 8,
                                 r.bottom - r.top - ThemedCaption() - 8);
                // Guards the measurement: an empty rectangle would give a contrast of 1 and look
                // like unreadable text.
                ASSERT_GT(body.height(), 8) << scheme << " " << mode;
                EXPECT_GE(TextContrast(picture, body), 4.5) << scheme << ", mode " << mode << ", group " << g;
            }
        }
    }
    QApplication::setPalette(before);
}

} // namespace task_pane_contrast
