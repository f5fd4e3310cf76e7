/*
 * Checks what a project draws and how it maps between world and pixels, by plotting to a surface
 * that only records the calls it gets. A test adds points or lines, usually sets a view window,
 * plots, and compares the recorded pens and pixel positions. Plotting also fixes the viewport size
 * used by later pixel mapping, so tests that map pixels plot first. Several tests spend a first
 * plot on a throwaway surface, so that the checked one holds the calls of a single later plot.
 */
#include "cad/drawing/drawing_surface.h"
#include "cad/drawing/engine_colours.h"
#include "cad/drawing/tm_project_file.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

#include <string>
#include <vector>

namespace {

namespace de = Vyk::drawing_engine;

// Records every call as text.
class RecordingSurface : public Vyk::drawing::DrawingSurface
{
public:
    void SelectPen(COLORREF colour) override { calls.push_back("pen " + std::to_string(colour)); }
    void MoveTo(int x, int y) override
    {
        calls.push_back("move " + std::to_string(x) + " " + std::to_string(y));
        moves.push_back({x, y});
    }
    void LineTo(int x, int y) override
    {
        calls.push_back("line " + std::to_string(x) + " " + std::to_string(y));
        lines.push_back({x, y});
    }
    // Gives the drawing area when PlotToDC gets no rectangle, which is why such plots end with a
    // viewport of 200 by 100.
    RECT PaintRect() const override { return RECT{0, 0, 200, 100}; }

    std::vector<std::string> calls;
    // The same positions as in calls, kept as numbers so that tests can check ranges and exact
    // pixels without parsing text.
    std::vector<std::array<int, 2>> moves, lines;
};

class DrawingViewTest : public ::testing::Test
{
protected:
    // The colours are shared state outside the project, so they are reset before each test to keep
    // the expected pen values independent of test order.
    void SetUp() override { Vyk::drawing::ResetEngineColours(); }
    CTMProjectFile project{nullptr, false, false, false};
};

TEST_F(DrawingViewTest, FirstPlotGrowsANarrowWindowToSix)
{
    ASSERT_TRUE(project.NewPoint(10, 10, 0, 0.0, false, 0));
    ASSERT_TRUE(project.NewPoint(12, 11, 0, 0.0, false, 0));
    RecordingSurface surface;
    project.PlotToDC(surface, nullptr, false);
    const auto& v = project.GetViewPort();
    // The points span only 2 by 1 units. The window grows to 6 both ways around their middle, so x
    // runs from 8 to 14.
    EXPECT_NEAR(v.xmax - v.xmin, 6.0, 1e-12);
    EXPECT_NEAR(v.ymax - v.ymin, 6.0, 1e-12);
    EXPECT_NEAR((v.xmin + v.xmax) / 2, 11.0, 1e-12);
    EXPECT_EQ(v.width, 200);
    EXPECT_EQ(v.height, 100);
}

TEST_F(DrawingViewTest, PlotSelectsTheLayerPenAndDrawsInsideTheClip)
{
    std::int32_t layer = 0;
    ASSERT_EQ(project.Engine().NewLayer(4, 4, 0, 1, 0, 0, 0, "RED", layer), 0);
    ASSERT_TRUE(project.NewTwoPointPline(0, 0, 100, 50, layer));
    project.SetViewWindow(-10, -10, 30, 30); // the line leaves the window
    RecordingSurface warmUp;
    project.PlotToDC(warmUp, nullptr, false); // sets the viewport
    RecordingSurface surface;
    const RECT rect{0, 0, 200, 100};
    project.PlotToDC(surface, &rect, false);
    // COLORREF keeps red in its lowest byte, so 0x0000AA is a red of 170 and the recorded text is
    // "pen 170".
    EXPECT_NE(std::find(surface.calls.begin(), surface.calls.end(), "pen " + std::to_string(0x0000AA)),
              surface.calls.end());
    ASSERT_FALSE(surface.lines.empty());
    // The clip may miss by one pixel on each side, hence -1 to 201 across and -1 to 101 down for a
    // 200 by 100 rectangle.
    for (const auto& list : {surface.moves, surface.lines}) {
        for (const auto& p : list) {
            EXPECT_GE(p[0], -1);
            EXPECT_LE(p[0], 201);
            EXPECT_GE(p[1], -1);
            EXPECT_LE(p[1], 101);
        }
    }
}

// The scaled plot maps the world point (3s, 4s) to the pixel (-xmin, ymin)
// and the origin to (-xmax, ymax) of the view window, without its extents.
TEST_F(DrawingViewTest, ScaledPlotPairsTheFixedWorldWindowWithTheViewWindow)
{
    // With scale 2 the world point (3s, 4s) is (6, 8), the end of this line. The window 0 to 10
    // then sends the origin to (-10, 10) and the end to (0, 0), the two positions checked below.
    ASSERT_TRUE(project.NewTwoPointPline(0, 0, 6, 8, 0));
    project.SetViewWindow(0, 0, 10, 10);
    RecordingSurface surface;
    const RECT rect{-50, -50, 50, 50};
    project.PlotToDCScaled(surface, &rect, false, 2.0);
    EXPECT_EQ(project.GetViewPort().width, 100);
    EXPECT_EQ(project.GetViewPort().height, 100);
    ASSERT_EQ(surface.moves.size(), 1u);
    ASSERT_EQ(surface.lines.size(), 1u);
    EXPECT_EQ(surface.moves[0], (std::array<int, 2>{-10, 10}));
    EXPECT_EQ(surface.lines[0], (std::array<int, 2>{0, 0}));
    EXPECT_EQ(surface.calls.front(), "pen 0") << "the pen is chosen before the plot";
}

// A view zoomed or panned past the range of int plots and maps points with
// its values stopped at that range instead of an undefined cast.
TEST_F(DrawingViewTest, ViewsBeyondTheRangeOfIntStopAtItsEnds)
{
    ASSERT_TRUE(project.NewTwoPointPline(0, 0, 6, 8, 0));
    const double far = 1.7e49;
    // A huge window, a window panned far away and a normal one; each goes through both plot
    // methods, and the loop passes if all of them return.
    for (const auto& [xmin, ymin, xmax, ymax] : {std::array<double, 4>{-far, -far, far, far},
                                                 std::array<double, 4>{far, far, 2 * far, 2 * far},
                                                 std::array<double, 4>{-1, -1, 1, 1}}) {
        project.SetViewWindow(xmin, ymin, xmax, ymax);
        RecordingSurface surface;
        const RECT rect{0, 0, 100, 100};
        project.PlotToDCScaled(surface, &rect, false, 1.0);
        project.PlotToDC(surface, &rect, true);
    }
    project.SetViewWindow(-1, -1, 1, 1);
    int pixel[2] = {0, 0};
    // Far left gives a hugely negative pixel x. Pixel y grows downwards while world y grows
    // upwards, so far up is hugely negative too, and both stop at the lowest int.
    project.WorldToPixel(-far, far, pixel);
    EXPECT_EQ(pixel[0], std::numeric_limits<int>::min());
    EXPECT_EQ(pixel[1], std::numeric_limits<int>::min());
}

TEST_F(DrawingViewTest, PointSymbolsAndTheirSize)
{
    // Sizes outside 1 to 3 are accepted with status 0 but stored as the nearest end: 7 becomes 3
    // and 0 becomes 1.
    EXPECT_EQ(project.SetPointSymbolSize(7), 0);
    EXPECT_EQ(project.GetPointSymbolSize(), 3);
    EXPECT_EQ(project.SetPointSymbolSize(0), 0);
    EXPECT_EQ(project.GetPointSymbolSize(), 1);
    project.SetDirty(false);
    EXPECT_EQ(project.SetPointSymbolSize(1), 0);
    EXPECT_FALSE(project.IsDirty()) << "the current size again makes no engine call";

    ASSERT_TRUE(project.NewPoint(5, 5, 0, 0.0, false, 0));
    project.SetViewWindow(0, 0, 10, 10);
    RecordingSurface warmUp;
    project.PlotToDC(warmUp, nullptr, false);
    const RECT rect{0, 0, 100, 100};
    RecordingSurface dot;
    project.PlotToDC(dot, &rect, false);
    // Ten units over 100 pixels put (5, 5) at pixel (50, 50). LineTo leaves out its end pixel, as
    // GDI does, so a line to 51 paints a single dot.
    EXPECT_NE(std::find(dot.calls.begin(), dot.calls.end(), "move 50 50"), dot.calls.end());
    EXPECT_NE(std::find(dot.calls.begin(), dot.calls.end(), "line 51 50"), dot.calls.end());

    project.SetPointSymbolSize(2);
    RecordingSurface cross;
    project.PlotToDC(cross, &rect, false);
    // Size 2 is a cross of two strokes through (50, 50). Each runs from 49 to 52 with the end left
    // out, so it covers pixels 49, 50 and 51.
    for (const char* call : {"move 49 50", "line 52 50", "move 50 49", "line 50 52"})
        EXPECT_NE(std::find(cross.calls.begin(), cross.calls.end(), call), cross.calls.end()) << call;
}

// Opening a project registers the process-wide callbacks; the point symbol
// still follows the project that plots.
TEST_F(DrawingViewTest, AProjectOpenedLaterLeavesThePointSymbolOfThePlot)
{
    ASSERT_EQ(project.SetPointSymbolSize(2), 0);
    ASSERT_TRUE(project.NewPoint(5, 5, 0, 0.0, false, 0));
    project.SetViewWindow(0, 0, 10, 10);
    RecordingSurface warmUp;
    project.PlotToDC(warmUp, nullptr, false);
    // This project has size 1 and is opened between the two plots. If the symbol followed the
    // project opened last, the plot below would record the single dot instead of the cross.
    CTMProjectFile dots(nullptr, false, false, false);
    ASSERT_EQ(dots.GetPointSymbolSize(), 1);
    const RECT rect{0, 0, 100, 100};
    RecordingSurface cross;
    project.PlotToDC(cross, &rect, false);
    for (const char* call : {"move 49 50", "line 52 50", "move 50 49", "line 50 52"})
        EXPECT_NE(std::find(cross.calls.begin(), cross.calls.end(), call), cross.calls.end()) << call;
}

TEST_F(DrawingViewTest, ViewStackAndPixelMapping)
{
    project.SetViewWindow(0, 0, 10, 10);
    // Popping with nothing pushed returns false and leaves the window as it was.
    EXPECT_FALSE(project.PopView());
    EXPECT_EQ(project.GetViewPort().xmax, 10.0);
    project.PushView();
    // Moves the window right by half its width of 10, so xmin goes from 0 to 5 until PopView
    // restores it.
    project.PanView(3, 0.5);
    EXPECT_EQ(project.GetViewPort().xmin, 5.0);
    EXPECT_TRUE(project.PopView());
    EXPECT_EQ(project.GetViewPort().xmin, 0.0);

    ASSERT_TRUE(project.NewPoint(5, 5, 0, 0.0, false, 0));
    RecordingSurface surface;
    const RECT rect{0, 0, 300, 200};
    project.PlotToDC(surface, &rect, false);
    // Starts from pixel centres, so the way back has to drop the half: 17.5 comes back as 17. The
    // pixels include the first and last of the 300 by 200 rectangle set by the plot above.
    for (const auto& [px, py] : std::vector<std::array<int, 2>>{{0, 0}, {17, 33}, {299, 199}}) {
        double x = 0, y = 0;
        project.PixelToWorld(px + 0.5, py + 0.5, x, y);
        int pixel[2] = {-1, -1};
        project.WorldToPixel(x, y, pixel);
        EXPECT_EQ(pixel[0], px);
        EXPECT_EQ(pixel[1], py);
    }
}

TEST_F(DrawingViewTest, CallbacksDrawNothingWhileNoPlotRuns)
{
    // Whatever the engine calls outside a plot reaches no surface: nothing
    // to record, and nothing may crash.
    Vyk::drawing::SelectPenCallback(4);
    Vyk::drawing::MoveToCallback(1, 1);
    Vyk::drawing::LineToCallback(2, 2);
    Vyk::drawing::PointCallback(3, 3);
    RecordingSurface surface;
    project.Engine().SetViewport(0, 0, 10, 10);
    project.Engine().SetWorld(0, 10, 10, 0);
    ASSERT_TRUE(project.NewTwoPointPline(0, 0, 5, 5, 0));
    // Plots through the engine directly. This bypasses PlotToDC, the call that is given a surface,
    // so the callbacks run with none to draw on.
    project.Engine().PlotWindow(0, 0, 10, 10, 0, 0, 0, 0, -1, 4, 0, 0, 0, 1, 0);
    EXPECT_TRUE(surface.calls.empty());
}

} // namespace
