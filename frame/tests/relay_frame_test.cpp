/*
 * Tests the status bar, the queued poster, the message pane, placement records, the screenshot
 * writer and help requests, mostly on real widgets. A test builds its object, drives it by direct
 * calls or synthetic input, lets the event loop run where drawing or posted calls are involved,
 * and then compares state, files or shown pixels. The repaint tests count events and cells with
 * the helpers of paint_spy.h. The widgets need a QApplication that exists before the tests run.
 */
#include "frame/bmp_status_bar.h"
#include "frame/display_record.h"
#include "frame/help_requests.h"
#include "frame/message_pane.h"
#include "frame/running_screenshots.h"
#include "frame/tests/paint_spy.h"
#include "frame/window_poster.h"
#include "core/number_text.h"
#include "platform/gui/cdialog.h"
#include "platform/gui/image_list.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyledItemDelegate>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// Samples three pixels of row 3 in each picture: x 5 lies in the left lamp, x 18 in the right one
// and x 12 between them. The lamp colours are compared exactly, so another shade in a bitmap needs
// the same change here.
TEST(RelayFrameStatusBar, LampPicturesAreTwoLampsSideBySide)
{
    frame::RegisterRelayFrameBitmaps();
    struct Case
    {
        UINT id;
        QColor left, right;
    };
    const QColor green("#20b020"), red("#d02020"), blue("#2050d0");
    for (const Case& c :
         {Case{131, green, red}, Case{134, blue, blue}, Case{135, green, green}, Case{136, red, green}}) {
        const QImage image = gui::LoadBitmapResource(c.id).toImage();
        ASSERT_EQ(image.size(), QSize(24, 6)) << c.id;
        EXPECT_EQ(image.pixelColor(5, 3).rgb(), c.left.rgb()) << c.id;
        EXPECT_EQ(image.pixelColor(18, 3).rgb(), c.right.rgb()) << c.id;
        EXPECT_LT(image.pixelColor(12, 3).alpha(), 128) << c.id; // the gap between the lamps
    }
}

// Panes take the order of the indicator list, so id 49001 in the second place is found at index 1,
// and an id that is not in the list gives -1.
TEST(RelayFrameStatusBar, PanesFollowTheirIndicatorsAndABitmapChangesOnlyWhenDifferent)
{
    frame::RegisterRelayFrameBitmaps();
    // The first text of pane 1 comes from this string, registered under the id that SetIndicators
    // is given.
    RegisterStringResource(49001, "Tx:      0.00 KB/s");
    frame::CBMPStatusBar bar;
    bar.SetIndicators({49000, 49001, frame::kSeparatorIndicator});
    ASSERT_EQ(bar.PaneCount(), 3);
    EXPECT_EQ(bar.CommandToIndex(49001), 1);
    EXPECT_EQ(bar.CommandToIndex(12345), -1);
    EXPECT_EQ(bar.GetPaneText(1), QStringLiteral("Tx:      0.00 KB/s"));
    EXPECT_GE(bar.Pane(1)->minimumWidth(), bar.Pane(1)->fontMetrics().horizontalAdvance(bar.GetPaneText(1)));

    bar.SetPaneBitmap(0, 134);
    EXPECT_EQ(bar.GetPaneBitmap(0), 134u);
    EXPECT_EQ(bar.BitmapChanges(0), 1);
    // The counter tells a change from a repeat: the first 134 makes it 1, the second 134 returns
    // false and leaves it at 1, and 131 makes it 2.
    EXPECT_FALSE(bar.ChangePaneBitmap(0, 134));
    EXPECT_EQ(bar.BitmapChanges(0), 1);
    EXPECT_TRUE(bar.ChangePaneBitmap(0, 131));
    EXPECT_EQ(bar.BitmapChanges(0), 2);
    EXPECT_EQ(bar.Pane(0)->alignment() & Qt::AlignVCenter, Qt::AlignVCenter);
    EXPECT_FALSE(bar.ChangePaneBitmap(7, 131)); // no such pane
}

// Where the label shows its picture: at the left, vertically centred.
bool ShowsPicture(const QImage& shown, const QLabel& label, const QImage& picture)
{
    // Picture and screen are compared pixel for pixel with the label's own coordinates, which fits
    // a device pixel ratio of 1.
    const QRect area = label.contentsRect();
    // Half of the spare height, rounded down: a picture 6 high in an area 21 high starts 7 below
    // the top.
    const int top = area.top() + (area.height() - picture.height()) / 2;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor want = picture.pixelColor(x, y);
            // The gap between the lamps is see-through.
            if (want.alpha() == 255 && shown.pixelColor(area.left() + x, top + y).rgb() != want.rgb())
                return false;
        }
    return true;
}

// The lamps change with every message sent: a change draws its pane again,
// nothing beside it, and the window shows the new lamp; a text shown
// in between and a picture again after it as well.
TEST(RelayFrameStatusBar, ALampChangeRepaintsItsPaneOnlyAndShowsTheNewLamp)
{
    frame::RegisterRelayFrameBitmaps();
    RegisterStringResource(49001, "Tx:      0.00 KB/s");
    QMainWindow window;
    auto* bar = new frame::CBMPStatusBar(&window);
    bar->SetIndicators({49000, 49001, frame::kSeparatorIndicator});
    bar->SetPaneBitmap(0, 134);
    bar->SetPaneStretch(2);
    window.setStatusBar(bar);
    window.resize(640, 480);
    window.show();
    // Watches the lamp, its neighbours and the two widgets underneath, so that a repaint spreading
    // beyond the lamp shows up in one of them.
    frame_testing::PaintSpy spy;
    for (QWidget* widget : {static_cast<QWidget*>(&window), static_cast<QWidget*>(bar),
                            static_cast<QWidget*>(bar->Pane(0)), static_cast<QWidget*>(bar->Pane(1)),
                            static_cast<QWidget*>(bar->Pane(2))})
        spy.Watch(widget);
    // The paints that come from showing the window have to be over before the counting starts, or
    // they would be taken for those of a lamp change.
    ASSERT_TRUE(frame_testing::WaitUntil([&] { return spy.Paints(bar->Pane(0)) > 0; }));
    frame_testing::FinishRepaints();
    QLabel& lamp = *bar->Pane(0);
    ASSERT_TRUE(ShowsPicture(frame_testing::ShownPicture(lamp), lamp, gui::LoadBitmapResource(134).toImage()));

    // Each id differs from the one shown before it, so ChangePaneBitmap has to return true each
    // time. The list ends with 134 because the check after the text compares with that lamp.
    for (const UINT id : {131u, 135u, 136u, 134u}) {
        SCOPED_TRACE(id);
        spy.Reset();
        ASSERT_TRUE(bar->ChangePaneBitmap(0, id));
        ASSERT_TRUE(frame_testing::WaitUntil([&] { return spy.Paints(&lamp) > 0; }));
        // Lets a second paint of the lamp or a late one of a neighbour still arrive, so that the
        // counts below would catch it.
        frame_testing::FinishRepaints();
        EXPECT_EQ(spy.Paints(&lamp), 1);
        // The bar and the window under the lamp only.
        for (const QWidget* under : {static_cast<QWidget*>(bar), static_cast<QWidget*>(&window)})
            EXPECT_TRUE((spy.Painted(under) - frame_testing::InWindow(lamp)).isEmpty())
                << spy.Painted(under).boundingRect().width() << " wide";
        EXPECT_EQ(spy.Paints(bar->Pane(1)), 0);
        EXPECT_EQ(spy.Paints(bar->Pane(2)), 0);
        EXPECT_TRUE(ShowsPicture(frame_testing::ShownPicture(lamp), lamp, gui::LoadBitmapResource(id).toImage()));
    }

    bar->SetPaneText(0, QStringLiteral("x"));
    // Waits until the old lamp is no longer what the window shows; the text is drawn through the
    // event loop, not inside SetPaneText.
    ASSERT_TRUE(frame_testing::WaitUntil([&] { return !ShowsPicture(frame_testing::ShownPicture(lamp), lamp,
                                                                    gui::LoadBitmapResource(134).toImage()); }));
    bar->SetPaneBitmap(0, 131);
    ASSERT_TRUE(frame_testing::WaitUntil([&] {
        return ShowsPicture(frame_testing::ShownPicture(lamp), lamp, gui::LoadBitmapResource(131).toImage());
    }));
}

// Posts of an id that is still waiting are merged: 10000 posts of 100 leave one queued call and
// one run of the handler.
TEST(RelayFramePoster, ManyPostsOfOneIdFromAnotherThreadQueueOneCall)
{
    QObject receiver;
    std::vector<int> handled;
    frame::QueuedWindowPoster poster(&receiver, [&handled](int id) { handled.push_back(id); });
    std::thread worker([&poster] {
        for (int i = 0; i < 10000; ++i)
            poster.PostId(100);
    });
    // Joined before this thread runs its event loop, so no post can be handled while others are
    // still being made, which would allow more than one call.
    worker.join();
    EXPECT_EQ(poster.QueuedIdCalls(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, std::vector<int>{100});

    // Once handled, 100 can be queued again. The second 101 joins the first and 100 comes after
    // it, so the list grows from 100 to 100, 101, 100.
    poster.PostId(101);
    poster.PostId(101);
    poster.PostId(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, (std::vector<int>{100, 101, 100}));

    bool called = false;
    // After Detach neither an id nor a call gets through: called stays false and the handled list
    // keeps its three entries.
    poster.Detach();
    poster.PostId(102);
    poster.PostCall([&called] { called = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
    EXPECT_EQ(handled.size(), 3u);
}

// A pane fed from a plain list. A test edits rows and calls OnUpdate; if that leads to Refresh,
// the whole list goes to ShowRows, and refreshes counts how often it got that far.
class TestPane : public frame::CMessagePaneView
{
public:
    std::vector<QStringList> rows;
    int refreshes = 0;

protected:
    void Refresh() override
    {
        ++refreshes;
        ShowRows(rows);
    }
};

TEST(RelayFrameMessagePane, HoldingTheThumbFreezesTheRowsAndReleaseSelectsTheNewest)
{
    TestPane pane;
    pane.SetColumns({QStringLiteral("A"), QStringLiteral("B")}, {20, 80});
    pane.resize(500, 120);
    pane.show();
    for (int i = 0; i < 50; ++i)
        pane.rows.push_back({QString::number(i), QStringLiteral("line %1").arg(i)});
    // An update with 2 must not reach Refresh, so the counter stays at 0; the update with 1 after
    // it fills the pane.
    pane.OnUpdate(2);
    EXPECT_EQ(pane.refreshes, 0);
    pane.OnUpdate(1);
    ASSERT_EQ(pane.topLevelItemCount(), 50);
    EXPECT_EQ(pane.currentItem(), pane.topLevelItem(49));

    // Stands for the mouse holding the scroll bar's thumb. The row added during the hold stays
    // out: the list has 51 rows while the pane keeps showing 50.
    pane.verticalScrollBar()->setSliderDown(true);
    EXPECT_TRUE(pane.IsFrozen());
    pane.rows.push_back({QStringLiteral("50"), QStringLiteral("line 50")});
    pane.OnUpdate(1);
    EXPECT_EQ(pane.topLevelItemCount(), 50);
    pane.verticalScrollBar()->setSliderDown(false);
    EXPECT_FALSE(pane.IsFrozen());
    // With the thumb released, the next update takes in the waiting row, and item 50, the last of
    // 51, becomes the current and selected one.
    pane.OnUpdate(1);
    ASSERT_EQ(pane.topLevelItemCount(), 51);
    EXPECT_EQ(pane.currentItem(), pane.topLevelItem(50));
    EXPECT_TRUE(pane.topLevelItem(50)->isSelected());

    // An empty list has to leave no current item behind, not one that pointed at a removed row.
    pane.rows.clear();
    pane.OnUpdate(1);
    EXPECT_EQ(pane.topLevelItemCount(), 0);
    EXPECT_EQ(pane.currentItem(), nullptr);

    // The shares 20 and 80 work as percentages here: a width of 1000 is split into 200 and 800.
    pane.SizeColumns(1000);
    EXPECT_EQ(pane.columnWidth(0), 200);
    EXPECT_EQ(pane.columnWidth(1), 800);
}

// A narrow window keeps the columns' shares but never cuts a time (or any
// column but the last, whose text is free); a wide one gives each its share.
TEST(RelayFrameMessagePane, ColumnsKeepTheirSharesButNeverCutTheirText)
{
    TestPane pane;
    pane.SetColumns({QStringLiteral("Type"), QStringLiteral("Time"), QStringLiteral("Socket Messages")}, {8, 12, 80});
    pane.show();
    const QString time = QStringLiteral("02:36:41.517");
    pane.rows = {{QStringLiteral("Info"), time, QStringLiteral("[Tx] Encoded 'Raw Data' 660.00 B for '127.0.0.1:56943'")}};
    const QFontMetrics metrics(pane.font());
    // The widths go up and then down, so widths worked out for 800 must not linger when the pane
    // shrinks to 400.
    for (const int width : {640, 800, 400}) {
        pane.resize(width, 200);
        pane.OnUpdate(1);
        QCoreApplication::processEvents();
        EXPECT_GT(pane.columnWidth(1), metrics.horizontalAdvance(time)) << width;
        EXPECT_GT(pane.columnWidth(0), metrics.horizontalAdvance(QStringLiteral("Info"))) << width;
        const int viewport = pane.viewport()->width();
        // The last column gets its 80 percent share or what the others leave, whichever is
        // smaller, and the remainder counts as at least a quarter of the viewport. With a viewport
        // of 400 and the first two columns at 60 and 110, 230 is left; that is above the quarter
        // of 100 and below the share of 320, so the column is 230 wide.
        EXPECT_EQ(pane.columnWidth(2),
                  std::min(viewport * 80 / 100, std::max(viewport - pane.columnWidth(0) - pane.columnWidth(1), viewport / 4)))
            << width;
        // The columns may be wider than the viewport together only when the last one is held at
        // its quarter.
        EXPECT_LE(pane.columnWidth(0) + pane.columnWidth(1) + pane.columnWidth(2), std::max(viewport, pane.columnWidth(0) + pane.columnWidth(1) + viewport / 4));
    }
    // Here the share is wide enough for the time, so it applies unchanged: 12 percent of 4000 is
    // 480.
    pane.SizeColumns(4000);
    EXPECT_EQ(pane.columnWidth(1), 480);
    // A wider time later widens the column at once.
    const QString longer = QStringLiteral("2026-12-16 02:36:41.517");
    pane.rows.push_back({QStringLiteral("Info"), longer, QStringLiteral("more")});
    // Back at a width where the share of the time column is 76 at most, so the width has to come
    // from the longer text.
    pane.resize(640, 200);
    pane.OnUpdate(1);
    EXPECT_GT(pane.columnWidth(1), metrics.horizontalAdvance(longer));
}

// Whatever the user did since the last refresh (scrolled up without holding
// the thumb, clicked a line, moved with the keys, pressed End), the next
// refresh selects and focuses the newest line and brings it into view; Copy
// takes the line selected at that moment, without the blank it ended with.
// Nothing is held and no notice is shown. A click, the arrow and page keys
// or a scroll used to hold the pane under a notice until End or a scroll to
// the bottom.
TEST(RelayFrameMessagePane, EachRefreshSelectsAndShowsTheNewestLineWhateverTheUserDidBetween)
{
    TestPane pane;
    pane.SetColumns({QStringLiteral("A"), QStringLiteral("B")}, {20, 80});
    pane.resize(500, 160);
    pane.show();
    // The clicks and row rectangles below rely on a window that is really shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    const auto add = [&pane](int count) {
        for (int i = 0; i < count; ++i) {
            const int n = static_cast<int>(pane.rows.size());
            // The text ends in a blank on purpose: the copy check below expects it to be gone from
            // the clipboard.
            pane.rows.push_back({QString::number(n), QStringLiteral("line %1 ").arg(n)});
        }
    };
    // Asks for three things at once: the last row is the current one, it is the only one selected,
    // and its whole rectangle lies in the viewport.
    const auto newestShown = [&pane] {
        QTreeWidgetItem* newest = pane.topLevelItem(pane.topLevelItemCount() - 1);
        return pane.currentItem() == newest && pane.selectedItems() == QList<QTreeWidgetItem*>{newest} &&
               pane.viewport()->rect().contains(pane.visualItemRect(newest));
    };
    // Takes any visible label inside the pane for a notice, so a label added to the pane for
    // another purpose would fail this test.
    const auto noticeShown = [&pane] {
        for (const QLabel* label : pane.findChildren<const QLabel*>())
            if (label->isVisible())
                return true;
        return false;
    };
    add(40);
    pane.OnUpdate(1);
    ASSERT_TRUE(newestShown());
    QScrollBar* bar = pane.verticalScrollBar();
    // The wheel step sets the value to 10; with a larger maximum that really moves the view away
    // from the bottom.
    ASSERT_GT(bar->maximum(), 10);

    struct Step
    {
        const char* what;
        std::function<void()> act;
    };
    // fromEnd counts from 1, so click(1) hits the last row. The row is scrolled into view first,
    // since the click needs a point inside the viewport.
    const auto click = [&pane](int fromEnd) {
        QTreeWidgetItem* row = pane.topLevelItem(pane.topLevelItemCount() - fromEnd);
        pane.scrollToItem(row);
        QTest::mouseClick(pane.viewport(), Qt::LeftButton, Qt::NoModifier, pane.visualItemRect(row).center());
    };
    const std::vector<Step> steps = {
        {"scrolled up by the wheel", [&] { bar->setValue(10); }},
        {"a line clicked", [&] { click(3); }},
        {"the newest line clicked", [&] { click(1); }},
        {"up arrow", [&] { QTest::keyClick(&pane, Qt::Key_Up); }},
        {"page up", [&] { QTest::keyClick(&pane, Qt::Key_PageUp); }},
        {"home", [&] { QTest::keyClick(&pane, Qt::Key_Home); }},
        {"end", [&] { QTest::keyClick(&pane, Qt::Key_End); }},
    };
    // Each step starts from the state the refresh before it left, with the newest row current. Up
    // arrow therefore lands on the last row but one.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_FALSE(pane.IsFrozen());
        EXPECT_FALSE(noticeShown());
        // Copy takes the line selected now.
        const QList<QTreeWidgetItem*> selected = pane.selectedItems();
        // The steps select different rows, but exactly one each time; the copy check below depends
        // on that.
        ASSERT_EQ(selected.size(), 1);
        // Emptied so that the text copied in the step before cannot pass for this one's.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
                  selected[0]->text(0) + QStringLiteral("\t") + selected[0]->text(1).trimmed());
        // New rows make the old newest row stale, so the refresh has to move selection and view
        // instead of leaving them where they were.
        add(2);
        pane.OnUpdate(1);
        ASSERT_EQ(pane.topLevelItemCount(), static_cast<int>(pane.rows.size()));
        EXPECT_TRUE(newestShown());
        EXPECT_FALSE(noticeShown());
    }
}

// The newest line stays in view when the window shrinks, without waiting
// for the next refresh; while the user holds the thumb the view stays where
// the user has it.
TEST(RelayFrameMessagePane, TheNewestLineStaysInViewWhenThePaneShrinks)
{
    TestPane pane;
    pane.SetColumns({QStringLiteral("A"), QStringLiteral("B")}, {20, 80});
    for (int i = 0; i < 50; ++i)
        pane.rows.push_back({QString::number(i), QStringLiteral("line %1").arg(i)});
    pane.resize(500, 300);
    pane.show();
    pane.OnUpdate(1);
    QCoreApplication::processEvents();
    const auto newestInView = [&pane] {
        const QRect row = pane.visualItemRect(pane.topLevelItem(pane.topLevelItemCount() - 1));
        return pane.viewport()->rect().contains(row);
    };
    ASSERT_TRUE(newestInView());
    // No update is made in this loop, so the resize alone has to keep the last row in view. The
    // step from 130 to 260 covers growing as well.
    for (const int height : {200, 130, 260, 110}) {
        pane.resize(500, height);
        QCoreApplication::processEvents();
        EXPECT_TRUE(newestInView()) << height;
        EXPECT_FALSE(pane.IsFrozen()) << height;
    }

    QScrollBar* bar = pane.verticalScrollBar();
    // The thumb is held before the value is set, so the scroll to 5 counts as the user's own and
    // has to survive the resize to 90.
    bar->setSliderDown(true);
    bar->setValue(5);
    ASSERT_TRUE(pane.IsFrozen());
    pane.resize(500, 90);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 5);
    bar->setSliderDown(false);
    EXPECT_FALSE(pane.IsFrozen());
}

// Refresh after refresh the pane shows exactly the rows it was given, the
// newest selected, whether they continue the last ones (lines dropped at the
// front, added at the end) or not; items cleared behind its back included.
TEST(RelayFrameMessagePane, EachRefreshShowsExactlyItsRowsWhetherTheyContinueTheLastOrNot)
{
    // Both ends are included: lines(0, 9) makes ten rows. Equal numbers give equal rows, which is
    // what lets one step continue another.
    const auto lines = [](int first, int last) {
        std::vector<QStringList> rows;
        for (int i = first; i <= last; ++i)
            rows.push_back({QString::number(i), QStringLiteral("line %1").arg(i)});
        return rows;
    };
    struct Step
    {
        const char* what;
        std::vector<QStringList> rows;
    };
    // Each step is judged against the rows the step before left, so the order is part of the test.
    // From 5 to 15 the step to 14 to 200 keeps only rows 14 and 15, and 300 to 310 keeps none.
    std::vector<Step> steps = {
        {"first rows", lines(0, 9)},
        {"the same again", lines(0, 9)},
        {"added at the end", lines(0, 12)},
        {"dropped at the front and added", lines(3, 15)},
        {"dropped only", lines(5, 15)},
        {"many dropped at once", lines(14, 200)},
        {"no overlap", lines(300, 310)},
        {"older rows again", lines(0, 4)},
        {"one in the middle changed", lines(0, 4)},
        {"none", {}},
        {"rows after none", lines(7, 8)},
    };
    // Index 8 is the step with the changed row, which otherwise equals the step before it in count
    // and text. A step inserted ahead of it shifts this index.
    steps[8].rows[2][1] = QStringLiteral("changed");
    TestPane pane;
    pane.SetColumns({QStringLiteral("A"), QStringLiteral("B")}, {20, 80});
    pane.resize(500, 120);
    pane.show();
    // An ASSERT inside the lambda leaves only the lambda, so a wrong count skips the row checks of
    // that step while the later steps still run.
    const auto check = [&pane](const std::vector<QStringList>& rows) {
        ASSERT_EQ(pane.topLevelItemCount(), static_cast<int>(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const QTreeWidgetItem* item = pane.topLevelItem(static_cast<int>(i));
            EXPECT_EQ(item->text(0), rows[i][0]) << "row " << i;
            EXPECT_EQ(item->text(1), rows[i][1]) << "row " << i;
        }
        if (rows.empty()) {
            EXPECT_EQ(pane.currentItem(), nullptr);
        } else {
            EXPECT_EQ(pane.currentItem(), pane.topLevelItem(static_cast<int>(rows.size()) - 1));
            EXPECT_EQ(pane.selectedItems().size(), 1);
        }
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        pane.rows = step.rows;
        pane.OnUpdate(1);
        check(step.rows);
    }
    SCOPED_TRACE("cleared behind the pane's back, then the same rows");
    pane.clear();
    pane.OnUpdate(1);
    check(pane.rows);
}

// Lines come every second and move every line in view: the style draws the
// cells of the new lines and of the two whose selection changed, the others
// are those drawn before; and the pane shows what the style draws.
TEST(RelayFrameMessagePane, NewLinesDrawOnlyTheirCellsAndThePaneShowsWhatTheStyleDraws)
{
    // Made before the pane, so it is destroyed after it; setStyle does not take ownership of the
    // style.
    frame_testing::CellCountingStyle style;
    TestPane pane;
    pane.setStyle(&style);
    pane.SetColumns({QStringLiteral("Type"), QStringLiteral("Time"), QStringLiteral("Socket Messages")}, {8, 12, 80});
    pane.resize(520, 240);
    pane.show();
    frame_testing::PaintSpy spy;
    spy.Watch(pane.viewport());
    int next = 0;
    // next runs on across the calls, so no two rows are alike: number 47 gives "Info", the time
    // 10:00:47.250 and 127.00 B.
    const auto add = [&](int count) {
        for (int i = 0; i < count; ++i, ++next)
            pane.rows.push_back({next % 5 == 0 ? QStringLiteral("Error") : QStringLiteral("Info"),
                                 QStringLiteral("10:%1:%2.250").arg(next / 60, 2, 10, QLatin1Char('0')).arg(next % 60, 2, 10, QLatin1Char('0')),
                                 QStringLiteral("[Tx] Encoded 'Raw Data' %1.00 B for '127.0.0.1:52543'").arg(80 + next)});
        // The list keeps its newest lines.
        while (pane.rows.size() > 40)
            pane.rows.erase(pane.rows.begin());
    };
    add(30);
    pane.OnUpdate(1);
    ASSERT_TRUE(frame_testing::WaitUntil([&] { return spy.Paints(pane.viewport()) > 0; }));
    frame_testing::FinishRepaints();
    // More than six rows have to fit, or three new ones could replace nearly the whole view and
    // the limit on drawn cells would show little.
    ASSERT_GT(pane.viewport()->height() / pane.visualItemRect(pane.topLevelItem(0)).height(), 6);

    for (int tick = 0; tick < 6; ++tick) {
        SCOPED_TRACE(tick);
        spy.Reset();
        style.cells = 0;
        // Ticks 0 to 2 only add rows, from 30 up to 39. The next one makes 42, so two are dropped
        // at the front, and from then on rows leave as new ones come.
        add(3);
        pane.OnUpdate(1);
        ASSERT_TRUE(frame_testing::WaitUntil([&] { return spy.Paints(pane.viewport()) > 0; }));
        frame_testing::FinishRepaints();
        // Three new rows and the one that loses the selection, with three columns each, make at
        // most 12 cells; the newly selected row is one of the new ones.
        EXPECT_LE(style.cells, (3 + 1) * 3);

        const QImage shown = frame_testing::ShownPicture(*pane.viewport());
        // A plain delegate draws the visible cells anew through the style, which gives the
        // reference picture. The shown picture is taken before the swap, so the swap cannot affect
        // it.
        QStyledItemDelegate straight;
        QAbstractItemDelegate* own = pane.itemDelegate();
        pane.setItemDelegate(&straight);
        const QImage drawn = pane.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The pane's own delegate goes back before straight goes out of scope at the end of the
        // tick, as the view does not own its delegate.
        pane.setItemDelegate(own);
        EXPECT_EQ(shown, drawn);
    }
}

// Covers a placement read back from storage and then a round trip through a window.
TEST(RelayFrameDisplayRecord, LoadedPlacementIsWidenedFromItsEdgesAndNeverMinimised)
{
    WINDOWPLACEMENT placement{};
    placement.showCmd = 2;
    placement.rcNormalPosition = RECT{50, 60, 350, 160}; // 300 x 100
    // 300 x 100 is below the minimum of 400 x 150. Left and top stay, and the far edges move: 50 +
    // 400 is 450 and 60 + 150 is 210. The minimised state 2 comes back as 1.
    frame::FixLoadedPlacement(placement, 400, 150);
    EXPECT_EQ(placement.showCmd, 1u);
    EXPECT_EQ(placement.rcNormalPosition.left, 50);
    EXPECT_EQ(placement.rcNormalPosition.top, 60);
    EXPECT_EQ(placement.rcNormalPosition.right, 450);
    EXPECT_EQ(placement.rcNormalPosition.bottom, 210);

    // State 3 is kept, and 800 x 600 is above the minimum, so the rectangle stays as it was.
    placement.showCmd = 3;
    placement.rcNormalPosition = RECT{0, 0, 800, 600};
    frame::FixLoadedPlacement(placement, 400, 150);
    EXPECT_EQ(placement.showCmd, 3u);
    EXPECT_EQ(placement.rcNormalPosition.right, 800);

    QWidget window;
    placement.showCmd = 1;
    placement.rcNormalPosition = RECT{10, 20, 610, 420};
    // Applies 600 x 400 and captures it again. Only the size is compared, not the position.
    frame::ApplyPlacement(window, placement);
    const DisplayRegistrySettings record = frame::CaptureDisplayRecord(window, true, 1);
    EXPECT_EQ(record.placement.length, 44u);
    EXPECT_EQ(record.placement.showCmd, 1u);
    EXPECT_EQ(record.placement.rcNormalPosition.right - record.placement.rcNormalPosition.left, 600);
    EXPECT_EQ(record.placement.rcNormalPosition.bottom - record.placement.rcNormalPosition.top, 400);
    EXPECT_EQ(record.values[0], 0);
    EXPECT_EQ(record.values[1], 1);
    EXPECT_EQ(record.values[2], 0);
    EXPECT_EQ(record.values[3], 1);
    EXPECT_EQ(record.values[4], 0);
}

} // namespace

namespace {

// A dialog whose OK would change what it was given.
class CountingDialog : public CDialog
{
public:
    explicit CountingDialog(int& applied) : CDialog(0), m_applied(applied) { resize(220, 90); }
    void OnOK() override
    {
        // Reached through OK alone, so a dialog closed with Cancel leaves the counter as it was.
        // The counter is held by reference and has to outlive the dialog.
        ++m_applied;
        CDialog::OnOK();
    }

private:
    int& m_applied;
};

// A file that cannot be opened gives an empty list, just as an empty file does, so callers compare
// the number of lines or the whole list. Skipping empty parts drops the one after the last
// newline.
QStringList ReadLines(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(in.readAll()).split('\n', Qt::SkipEmptyParts);
}

TEST(RelayFrameScreenshots, WritesEachWindowOnceWhenReadyAndCancelsTheDialogs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = QDir(dir.path()).filePath(QStringLiteral("shots")).toStdString();
    // Another program's line stays: both programs add to one index.
    QDir().mkpath(QString::fromStdString(folder));
    {
        QFile index(QString::fromStdString(folder) + "/index.txt");
        ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Text));
        index.write("other-main 10 10\n");
    }
    QWidget main;
    main.resize(300, 200);
    main.show();
    int applied = 0;
    int commandRuns = 0;
    // The names checked below carry no ending, so VYK_SCREENSHOT_SUFFIX has to be unset when this
    // test runs.
    frame::RunningScreenshotWriter writer("relay", folder);
    ASSERT_TRUE(writer.IsOn());
    writer.AddWindow("relay-main", [&main] { return &main; });
    writer.AddDialogCommand("relay-dialog", [&](const frame::ScreenshotModalRun& run) {
        ++commandRuns;
        // An applied dialog would be counted either by its OnOK or by the result of the run, so a
        // count of 0 shows that neither happened.
        CountingDialog dialog(applied);
        if (run(dialog) == IDOK)
            ++applied;
    });
    writer.AddMadeWindow("relay-made", [] {
        auto window = std::make_unique<QWidget>();
        window->resize(120, 60);
        return window;
    });
    // Opens no dialog, so its entry fails. Poll still returns true, because the pass as a whole
    // took place.
    writer.AddDialogCommand("relay-nothing", [](const frame::ScreenshotModalRun&) {});

    bool ready = false;
    // A call that finds the program not ready must not use up the single pass: no done file
    // appears and the next call still writes.
    EXPECT_FALSE(writer.Poll([&ready] { return ready; }));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder) + "/relay.done"));
    ready = true;
    EXPECT_TRUE(writer.Poll([&ready] { return ready; }));
    EXPECT_TRUE(writer.IsDone());
    EXPECT_FALSE(writer.Poll([&ready] { return ready; })); // once only
    EXPECT_EQ(commandRuns, 1);
    EXPECT_EQ(applied, 0);

    const QString base = QString::fromStdString(folder);
    const QStringList index = ReadLines(base + "/index.txt");
    // One line from the other program and three from this one; the command without a dialog adds
    // none.
    ASSERT_EQ(index.size(), 4) << index.join('|').toStdString();
    EXPECT_EQ(index[0], QStringLiteral("other-main 10 10"));
    EXPECT_EQ(index[1], QStringLiteral("relay-main 300 200"));
    EXPECT_TRUE(index[2].startsWith(QStringLiteral("relay-dialog ")));
    // The listed size equals the widget's own only at a device pixel ratio of 1.
    EXPECT_EQ(index[3], QStringLiteral("relay-made 120 60"));
    for (const char* name : {"relay-main", "relay-dialog", "relay-made"}) {
        const QImage picture(base + "/" + name + ".png");
        EXPECT_FALSE(picture.isNull()) << name;
    }
    EXPECT_EQ(QImage(base + "/relay-main.png").size(), QSize(300, 200));
    // The command that opened nothing is reported and left out.
    EXPECT_FALSE(QFile::exists(base + "/relay-nothing.png"));
    // The done file is this program's alone, so unlike the index it does not hold the other
    // program's line.
    EXPECT_EQ(ReadLines(base + "/relay.done"),
              (QStringList{QStringLiteral("relay-main"), QStringLiteral("relay-dialog"), QStringLiteral("relay-made")}));
}

TEST(RelayFrameScreenshots, OffWithoutAFolder)
{
    frame::RunningScreenshotWriter writer("relay", "");
    EXPECT_FALSE(writer.IsOn());
    writer.AddMadeWindow("relay-made", [] { return std::make_unique<QWidget>(); });
    // An empty ready function would let the pass start, so the false here comes from the empty
    // folder.
    EXPECT_FALSE(writer.Poll({}));
    EXPECT_FALSE(writer.WriteAll());
    // WriteAll returns before it sets the flag, so a writer that is off does not become done.
    EXPECT_FALSE(writer.IsDone());
}

} // namespace

namespace {
// A frame with a Session menu, a toolbar and a pane, whose help requests
// are recorded.
struct HelpFrame
{
    HelpFrame()
    {
        window.resize(400, 300);
        QMenu* session = window.menuBar()->addMenu(QStringLiteral("&Session"));
        record = session->addAction(QStringLiteral("&Record"));
        // The command number travels as the action's data; the tests below expect topics built
        // from it, gui::kHelpIdCommand plus the number.
        record->setData(32781u);
        session->addSeparator();
        QAction* stop = session->addAction(QStringLiteral("&Stop"));
        stop->setData(32950u);
        toolbar = window.addToolBar(QStringLiteral("Main"));
        QAction* man = toolbar->addAction(QStringLiteral("MOB"));
        man->setData(32953u);
        // A plain label without a command, used for the click that has no topic of its own.
        window.setCentralWidget(new QLabel(QStringLiteral("pane")));
        window.show();
        help = new frame::CHelpRequests(&window, [this](DWORD id) { shown.push_back(id); });
    }
    QMainWindow window;
    QAction* record = nullptr;
    QToolBar* toolbar = nullptr;
    frame::CHelpRequests* help = nullptr;
    std::vector<DWORD> shown;
};

void Press(QWidget* widget, QPoint at)
{
    // The event goes straight to the given widget, without a search for what lies under the
    // pointer. Only a press is sent, so the code under test has to act on it without a release.
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

TEST(RelayFrameHelp, EachHelpCommandAsksForItsOwnTopic)
{
    HelpFrame f;
    // These three commands ask for the main frame's topic. 32781 is an ordinary command: Run
    // returns false and adds nothing to the list.
    EXPECT_TRUE(f.help->Run(frame::kCmdHelpFinder));
    EXPECT_TRUE(f.help->Run(frame::kCmdDefaultHelp));
    EXPECT_TRUE(f.help->Run(frame::kCmdHelp));
    EXPECT_FALSE(f.help->Run(32781));
    EXPECT_EQ(f.shown, (std::vector<DWORD>{frame::kMainFrameHelpId, frame::kMainFrameHelpId,
                                           frame::kMainFrameHelpId}));

    // F1 on a highlighted menu command: that command's topic, and the menu
    // closes.
    f.shown.clear();
    // The menu is reached through the action's parent, as addAction with a text makes the menu the
    // action's owner.
    QMenu* session = f.record->menu() ? nullptr : qobject_cast<QMenu*>(f.record->parent());
    ASSERT_NE(session, nullptr);
    session->popup(f.window.mapToGlobal(QPoint(10, 10)));
    ASSERT_EQ(QApplication::activePopupWidget(), session);
    // Highlights the entry without a pointer; F1 takes its topic from the highlighted action.
    session->setActiveAction(f.record);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // Sent to the menu, since an open popup gets the keys before the window does.
    QApplication::sendEvent(session, &f1);
    EXPECT_EQ(f.shown, (std::vector<DWORD>{gui::kHelpIdCommand + 32781}));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(RelayFrameHelp, ContextHelpShowsTheTopicOfWhatTheNextClickLandsOn)
{
    HelpFrame f;
    // Finds the button the toolbar made for the action, because the click has to land on a widget.
    QWidget* button = f.toolbar->widgetForAction(f.toolbar->actions().front());
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(f.help->Run(frame::kCmdContextHelp));
    EXPECT_TRUE(f.help->InContextMode());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);
    Press(button, button->rect().center());
    // One click ends the mode and takes the cursor away, so each further topic needs the command
    // again.
    EXPECT_FALSE(f.help->InContextMode());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    f.help->Run(frame::kCmdContextHelp);
    Press(f.window.centralWidget(), QPoint(5, 5));
    // The button gives the topic of its command, 32953, while the label falls back to the main
    // frame's. The order is that of the clicks.
    EXPECT_EQ(f.shown, (std::vector<DWORD>{gui::kHelpIdCommand + 32953, frame::kMainFrameHelpId}));

    // Escape leaves the mode without help; a later click is an ordinary one.
    f.help->Run(frame::kCmdContextHelp);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(f.window.centralWidget(), &escape);
    EXPECT_FALSE(f.help->InContextMode());
    // The same button as before, now outside the mode: the list has to stay at the two topics
    // already recorded.
    Press(button, button->rect().center());
    EXPECT_EQ(f.shown.size(), 2u);
}
} // namespace
