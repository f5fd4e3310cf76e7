/*
 * Checks that the bar layout of a real QMainWindow can be captured, stored in a settings folder
 * and applied to another frame. Both tests start from SampleFrame, whose bars have the same ids
 * each time, so a layout taken from one frame fits the next. The second test also offers the
 * stored layout to a frame that lacks some of the bars.
 */
#include "ui/menus/bar_layout_qt.h"

#include "settings/vyk_settings.h"
#include "ui/menus/dynamic_toolbar.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QStatusBar>

#include <filesystem>

namespace {
using namespace Vyk::UI::Customizable;

// A frame with three toolbars in a row at the top and a status bar.
struct SampleFrame
{
    SampleFrame()
    {
        frame.resize(900, 500);
        for (UINT id : {100u, 101u, 102u}) {
            // The frame is the parent and deletes the bars; the vector only points at them.
            auto* bar = new CDynamicToolBar(&frame);
            bar->CreateEx(&frame, id);
            bar->AddButton(id * 10, 0, kButtonPlain);
            bars.push_back(bar);
        }
        frame.addToolBar(Qt::TopToolBarArea, bars[0]);
        frame.addToolBar(Qt::TopToolBarArea, bars[1]);
        frame.addToolBar(Qt::TopToolBarArea, bars[2]);
        // The call itself creates the status bar.
        frame.statusBar();
    }
    QMainWindow frame;
    std::vector<CDynamicToolBar*> bars;
};

TEST(BarLayoutOfAFrame, CaptureListsBarsAreasAndState)
{
    SampleFrame sample;
    sample.frame.addToolBarBreak(Qt::TopToolBarArea);
    // Adding a bar that is already docked moves it, here onto the new line; the 0 between 101 and
    // 102 below is that line break.
    sample.frame.addToolBar(Qt::TopToolBarArea, sample.bars[2]);
    sample.bars[1]->hide();
    sample.frame.show();
    QCoreApplication::processEvents();
    const BarLayout layout = CaptureBarLayout(sample.frame);
    // One entry for the top dock bar, three for the toolbars and one for the status bar.
    ASSERT_EQ(layout.bars.size(), 5u);
    EXPECT_EQ(layout.bars[0].barId, AFX_IDW_DOCKBAR_TOP);
    EXPECT_EQ(layout.bars[0].dockedBarIds, (std::vector<DWORD>{100, 101, 0, 102}));
    EXPECT_EQ(layout.bars[2].barId, 101u);
    EXPECT_FALSE(layout.bars[2].visible);
    EXPECT_TRUE(layout.bars[1].visible);
    EXPECT_EQ(layout.bars[4].barId, AFX_IDW_STATUS_BAR);
    EXPECT_FALSE(layout.frameState.empty());
    MainWindowBarLayoutTarget target(sample.frame);
    EXPECT_TRUE(IsDockStateValid(target, layout));
}

TEST(BarLayoutOfAFrame, StoredLayoutIsAppliedToTheNextFrame)
{
    const auto dir = std::filesystem::temp_directory_path() / ("vyk-menus-layout-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const CString folder(dir.string());
    {
        SampleFrame sample;
        sample.frame.removeToolBar(sample.bars[0]);
        sample.frame.addToolBar(Qt::LeftToolBarArea, sample.bars[0]);
        // removeToolBar hides the bar, so it has to be shown again.
        sample.bars[0]->show();
        sample.bars[2]->hide();
        CVYKSettings settings("Frames", "Test");
        EXPECT_EQ(settings.WriteBarState(CaptureBarLayout(sample.frame), "Main"), 1);
        ASSERT_TRUE(settings.Save(folder, false));
    }
    // A second object, so the layout can only come from the saved folder.
    CVYKSettings settings("Frames", "Test");
    ASSERT_TRUE(settings.Load(folder));
    SampleFrame next;
    MainWindowBarLayoutTarget target(next.frame);
    EXPECT_EQ(settings.ReadBarState(target, "Main"), 1);
    EXPECT_EQ(next.frame.toolBarArea(next.bars[0]), Qt::LeftToolBarArea);
    // isHidden is asked because this frame is never shown, and isVisible would be false for each
    // of its bars.
    EXPECT_TRUE(next.bars[2]->isHidden());

    // A frame without one of the bars keeps its own layout.
    QMainWindow smaller;
    auto* only = new CDynamicToolBar(&smaller);
    // The layout also names bars 100 and 102, which this frame does not have.
    only->CreateEx(&smaller, 101);
    smaller.addToolBar(Qt::TopToolBarArea, only);
    MainWindowBarLayoutTarget smallerTarget(smaller);
    EXPECT_EQ(settings.ReadBarState(smallerTarget, "Main"), 0);
    EXPECT_EQ(smaller.toolBarArea(only), Qt::TopToolBarArea);
    std::error_code ec;
    // The error code form does not throw, so a failed clean-up does not fail the test.
    std::filesystem::remove_all(dir, ec);
}
} // namespace
