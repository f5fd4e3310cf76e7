/*
 * Exercises the frame's status bar, cross-thread poster, message pane and window placement through
 * real Qt objects. Each test builds its own objects, and the picture and text resources a status
 * bar test uses are registered at its start. Nothing posted is expected to arrive until the test
 * calls processEvents, which lets it look at the queue first and at the handled ids afterwards.
 */
#include "controller/frame/bmp_status_bar.h"
#include "controller/frame/display_record.h"
#include "controller/frame/message_pane.h"
#include "controller/frame/window_poster.h"
#include "core/number_text.h"
#include "platform/gui/image_list.h"

#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <thread>

namespace {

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
        // The sample points below depend on this size: in a picture 24 wide, x 5 falls in the left
        // lamp, 18 in the right one and 12 in the middle.
        ASSERT_EQ(image.size(), QSize(24, 6)) << c.id;
        EXPECT_EQ(image.pixelColor(5, 3).rgb(), c.left.rgb()) << c.id;
        EXPECT_EQ(image.pixelColor(18, 3).rgb(), c.right.rgb()) << c.id;
        EXPECT_LT(image.pixelColor(12, 3).alpha(), 128) << c.id; // the gap between the lamps
    }
}

TEST(RelayFrameStatusBar, PanesFollowTheirIndicatorsAndABitmapChangesOnlyWhenDifferent)
{
    frame::RegisterRelayFrameBitmaps();
    RegisterStringResource(49001, "Tx:      0.00 KB/s");
    frame::CBMPStatusBar bar;
    // The separator counts as a pane too, so three ids give three panes and 49001 sits at index 1.
    bar.SetIndicators({49000, 49001, frame::kSeparatorIndicator});
    ASSERT_EQ(bar.PaneCount(), 3);
    EXPECT_EQ(bar.CommandToIndex(49001), 1);
    EXPECT_EQ(bar.CommandToIndex(12345), -1);
    EXPECT_EQ(bar.GetPaneText(1), QStringLiteral("Tx:      0.00 KB/s"));
    // The pane must be at least as wide as its text in its own font, or the text would be cut off.
    EXPECT_GE(bar.Pane(1)->minimumWidth(), bar.Pane(1)->fontMetrics().horizontalAdvance(bar.GetPaneText(1)));

    bar.SetPaneBitmap(0, 134);
    EXPECT_EQ(bar.GetPaneBitmap(0), 134u);
    EXPECT_EQ(bar.BitmapChanges(0), 1);
    // Setting the picture already shown returns false and leaves the change count at 1; only a
    // different id raises it to 2.
    EXPECT_FALSE(bar.ChangePaneBitmap(0, 134));
    EXPECT_EQ(bar.BitmapChanges(0), 1);
    EXPECT_TRUE(bar.ChangePaneBitmap(0, 131));
    EXPECT_EQ(bar.BitmapChanges(0), 2);
    EXPECT_EQ(bar.Pane(0)->alignment() & Qt::AlignVCenter, Qt::AlignVCenter);
    EXPECT_FALSE(bar.ChangePaneBitmap(7, 131)); // no such pane
}

TEST(RelayFramePoster, ManyPostsOfOneIdFromAnotherThreadQueueOneCall)
{
    QObject receiver;
    std::vector<int> handled;
    frame::QueuedWindowPoster poster(&receiver, [&handled](int id) { handled.push_back(id); });
    std::thread worker([&poster] {
        for (int i = 0; i < 10000; ++i)
            poster.PostId(100);
    });
    // Joining first means all 10000 posts are done before the queue is examined, and no event has
    // been processed on this thread in between.
    worker.join();
    EXPECT_EQ(poster.QueuedIdCalls(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, std::vector<int>{100});

    poster.PostId(101);
    poster.PostId(101);
    // The second 101 is merged with the waiting one, while 100 may queue again because its earlier
    // call has already run. The handled list therefore grows by 101 and 100, in that order.
    poster.PostId(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, (std::vector<int>{100, 101, 100}));

    bool called = false;
    // After detaching, neither an id nor a call may reach the receiver, so the list stays at three
    // entries.
    poster.Detach();
    poster.PostId(102);
    poster.PostCall([&called] { called = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
    EXPECT_EQ(handled.size(), 3u);
}

class TestPane : public frame::CMessagePaneView
{
public:
    std::vector<QStringList> rows;
    int refreshes = 0;

protected:
    // Counting the calls lets a test tell an ignored update from one that shows the same rows
    // again.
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
    // Hint 2 must not refresh this pane; hint 1 does, and then the last of the 50 rows becomes
    // current.
    pane.OnUpdate(2);
    EXPECT_EQ(pane.refreshes, 0);
    pane.OnUpdate(1);
    ASSERT_EQ(pane.topLevelItemCount(), 50);
    EXPECT_EQ(pane.currentItem(), pane.topLevelItem(49));

    // Stands in for a user holding the scroll bar's thumb. Row 51 is added to the source
    // meanwhile, but the pane must keep showing 50.
    pane.verticalScrollBar()->setSliderDown(true);
    EXPECT_TRUE(pane.IsFrozen());
    pane.rows.push_back({QStringLiteral("50"), QStringLiteral("line 50")});
    pane.OnUpdate(1);
    EXPECT_EQ(pane.topLevelItemCount(), 50);
    pane.verticalScrollBar()->setSliderDown(false);
    EXPECT_FALSE(pane.IsFrozen());
    // The row held back appears with the first update after the release, and the selection moves
    // to it.
    pane.OnUpdate(1);
    ASSERT_EQ(pane.topLevelItemCount(), 51);
    EXPECT_EQ(pane.currentItem(), pane.topLevelItem(50));
    EXPECT_TRUE(pane.topLevelItem(50)->isSelected());

    pane.rows.clear();
    pane.OnUpdate(1);
    EXPECT_EQ(pane.topLevelItemCount(), 0);
    EXPECT_EQ(pane.currentItem(), nullptr);

    // The column widths are shares of a hundred: 20 and 80 of 1000 give 200 and 800.
    pane.SizeColumns(1000);
    EXPECT_EQ(pane.columnWidth(0), 200);
    EXPECT_EQ(pane.columnWidth(1), 800);
}

TEST(RelayFrameDisplayRecord, LoadedPlacementIsWidenedFromItsEdgesAndNeverMinimised)
{
    WINDOWPLACEMENT placement{};
    placement.showCmd = 2;
    placement.rcNormalPosition = RECT{50, 60, 350, 160}; // 300 x 100
    // The left and top edges stay and the minimum size is added to them: 50 + 400 = 450 and 60 +
    // 150 = 210. The minimised state 2 becomes the normal state 1.
    frame::FixLoadedPlacement(placement, 400, 150);
    EXPECT_EQ(placement.showCmd, 1u);
    EXPECT_EQ(placement.rcNormalPosition.left, 50);
    EXPECT_EQ(placement.rcNormalPosition.top, 60);
    EXPECT_EQ(placement.rcNormalPosition.right, 450);
    EXPECT_EQ(placement.rcNormalPosition.bottom, 210);

    placement.showCmd = 3;
    placement.rcNormalPosition = RECT{0, 0, 800, 600};
    // A maximised state is kept, and a rectangle already larger than the minimum is not changed.
    frame::FixLoadedPlacement(placement, 400, 150);
    EXPECT_EQ(placement.showCmd, 3u);
    EXPECT_EQ(placement.rcNormalPosition.right, 800);

    QWidget window;
    placement.showCmd = 1;
    placement.rcNormalPosition = RECT{10, 20, 610, 420};
    frame::ApplyPlacement(window, placement);
    const DisplayRegistrySettings record = frame::CaptureDisplayRecord(window, true, 1);
    // 44 is the size of a WINDOWPLACEMENT: three 4-byte fields, two 8-byte points and a 16-byte
    // rectangle.
    EXPECT_EQ(record.placement.length, 44u);
    EXPECT_EQ(record.placement.showCmd, 1u);
    // Sizes are compared instead of edges, so the test does not depend on where the window was
    // placed.
    EXPECT_EQ(record.placement.rcNormalPosition.right - record.placement.rcNormalPosition.left, 600);
    EXPECT_EQ(record.placement.rcNormalPosition.bottom - record.placement.rcNormalPosition.top, 400);
    EXPECT_EQ(record.values[0], 0);
    EXPECT_EQ(record.values[1], 1);
    EXPECT_EQ(record.values[2], 0);
    EXPECT_EQ(record.values[3], 1);
    EXPECT_EQ(record.values[4], 0);
}

} // namespace
