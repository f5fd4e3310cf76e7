/*
 * Checks how the KPs of a line are remeasured in true or grid distance, and how lengths and
 * bearings follow the project modes. A plane helper replaces real geodesy: a true distance is the
 * grid distance times 1.001, so 200 on the grid becomes 200.2. The fixture hands the
 * transformation this helper and a pointer to its modes, which the tests change between calls. The
 * last test replaces the helper to see when a point is moved.
 */
#include "survey/line_transformation.h"

#include "survey/navigation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Grid distances scaled by a factor, grid bearings, a fixed convergence.
class PlaneHelper : public ITransformationHelper {
public:
    // The defaults make true and grid distances equal; the fixture passes 1.001 and 0.5 so that
    // the two can be told apart.
    explicit PlaneHelper(double scale = 1.0, double convergence = 0.0) : m_scale(scale), m_convergence(convergence) {}
    bool IsValid() const override { return true; }
    GeodesicResult GeodesicInverse(const SectionPoint& a, const SectionPoint& b) const override
    {
        const double dx = b.x - a.x, dy = b.y - a.y;
        // The bearing is the plain grid one. Convergence is not included, so a result that
        // contains it must have asked GridConvergence.
        return {m_scale * std::hypot(dx, dy), VectorBearingDeg(dx, dy)};
    }
    double GridConvergence(const SectionPoint&) const override { return m_convergence; }
    SectionPoint Transform(const SectionPoint& p) const override { return p; }

private:
    double m_scale;
    double m_convergence;
};

// The fields can be changed after SetSettings, and the next call sees the new value. Distance mode
// 0 is true and 1 is grid.
struct Modes : IProjectMeasureModes {
    int distance = 0;
    int bearing = 0;
    int GetDistanceMode() const override { return distance; }
    int GetBearingMode() const override { return bearing; }
};

CSurveyLine TransformRoute(std::initializer_list<std::pair<double, double>> points)
{
    CSurveyLine line;
    line.Init("", "R", CSurveyLine::KIND_ROUTE, 1, Vyk::color{});
    for (const auto& [x, y] : points) line.AppendPoint(x, y, 0.0, 0.0, 0.0);
    return line;
}

class LineTransformation : public ::testing::Test {
protected:
    void SetUp() override
    {
        transformation.SetHelper(std::make_unique<PlaneHelper>(1.001, 0.5));
        transformation.SetSettings(&modes);
    }
    // The transformation holds a plain pointer to the modes. Declared first, they are destroyed
    // last and outlive it.
    Modes modes;
    CSurveyLineTransformation transformation;
};

// KPs flagged as scaled are left alone in both modes, and even force does not override that.
TEST_F(LineTransformation, ScaledKpsAreNeverRemeasured)
{
    CSurveyLine line = TransformRoute({{0, 0}, {0, 100}});
    line.flags |= CSurveyLine::FLAG_KP_SCALED;
    for (int mode : {0, 1})
        for (bool force : {false, true}) EXPECT_FALSE(transformation.ApplyDistanceMode(&line, mode, force));
    EXPECT_EQ(line.Sections().back().GetEndKp(), 100.0);
}

TEST_F(LineTransformation, GridModeRemeasuresOnce)
{
    CSurveyLine line = TransformRoute({{0, 0}, {0, 100}, {100, 100}});
    modes.distance = 1;
    line.flags &= ~static_cast<std::uint32_t>(CSurveyLine::FLAG_KP_GRID);  // as after true KPs
    line.flags |= CSurveyLine::FLAG_KP_TRUE;
    EXPECT_TRUE(transformation.TransformLine(&line, false));
    EXPECT_FALSE(line.flags & CSurveyLine::FLAG_KP_TRUE);
    EXPECT_TRUE(line.flags & CSurveyLine::FLAG_KP_GRID);
    // The first call set FLAG_KP_GRID, which now matches the mode, so there is nothing to do
    // unless forced.
    EXPECT_FALSE(transformation.TransformLine(&line, false));
    EXPECT_TRUE(transformation.TransformLine(&line, true));
    // Mode 2 is neither true nor grid and is refused even with force.
    EXPECT_FALSE(transformation.ApplyDistanceMode(&line, 2, true));
}

TEST_F(LineTransformation, TrueModeKeepsTheFirstStartKp)
{
    CSurveyLine line = TransformRoute({{0, 0}, {0, 100}, {100, 100}});
    line.SetStartKp(1000.0);
    ASSERT_TRUE(transformation.TransformLine(&line, false));
    EXPECT_TRUE(line.flags & CSurveyLine::FLAG_KP_TRUE);
    EXPECT_FALSE(line.flags & CSurveyLine::FLAG_KP_GRID);
    EXPECT_EQ(line.Sections().front().GetStartKp(), 1000.0);
    // The first start KP is the anchor: 1000 + 200 * 1.001 = 1200.2. The KP scale of a section is
    // its true length over its grid length.
    EXPECT_NEAR(line.Sections().back().GetEndKp(), 1200.2, 1e-9);
    EXPECT_NEAR(line.Sections().front().GetKpScale(), 1.001, 1e-12);
}

TEST_F(LineTransformation, ReversedLineKeepsItsLastEndKp)
{
    CSurveyLine line = TransformRoute({{0, 0}, {0, 100}, {100, 100}});
    line.Reverse(false);
    const double lastEnd = line.Sections().back().GetEndKp();
    ASSERT_TRUE(transformation.ApplyDistanceMode(&line, 0, true));
    // After a reversal the anchor is the last end KP, and the remeasured length is carried back to
    // the first start.
    EXPECT_EQ(line.Sections().back().GetEndKp(), lastEnd);
    // The sign lets the check hold whichever way the KPs run after Reverse.
    const double s = (line.flags & CSurveyLine::FLAG_KP_ASCENDING) ? 1.0 : -1.0;
    EXPECT_NEAR(line.Sections().front().GetStartKp(), lastEnd - s * 200.2, 1e-9);
}

TEST_F(LineTransformation, LengthsAndBearingsFollowTheModes)
{
    CSurveyLine line = TransformRoute({{0, 0}, {0, 100}, {100, 100}});
    EXPECT_NEAR(transformation.GetLineLength(&line, CSurveyLineTransformation::WHOLE_LINE), 200.2, 1e-9);
    modes.distance = 1;
    // The same call as above now returns the grid length, because the mode is read at each call
    // and not kept from the first.
    EXPECT_EQ(transformation.GetLineLength(&line, CSurveyLineTransformation::WHOLE_LINE), 200.0);
    EXPECT_NEAR(transformation.GetLineBearing(&line, CSurveyLineTransformation::LAST), 90.0, 1e-9);
    // The bearing of a whole line is that from its first point to its last, here (0,0) to
    // (100,100), and not a mean over the legs.
    EXPECT_NEAR(transformation.GetLineBearing(&line, CSurveyLineTransformation::WHOLE_LINE), 45.0, 1e-9);
    // A 30-40-50 triangle: 50 * 1.001 = 50.05.
    EXPECT_NEAR(transformation.GetTrueSegmentLength(0, 0, 30, 40, 0), 50.05, 1e-9);
    EXPECT_EQ(transformation.GetGridSegmentLength(1, 1, 1, 1, 0), 0.0);
    EXPECT_EQ(transformation.GetGridSegmentBearing(0, 0, -1, 0), 270.0);

    CSurveyLine point = TransformRoute({{5, 5}});
    // A single point has no section to measure, and a null line is accepted too; both give 0.
    EXPECT_EQ(transformation.GetLineLength(&point, 3), 0.0);
    EXPECT_EQ(transformation.GetLineLength(nullptr, 3), 0.0);
}

TEST_F(LineTransformation, ClosedRouteUsesGridBearingAndConvergence)
{
    CSurveyLine line = TransformRoute({{0, 0}, {0, 100}, {100, 100}, {0, 0}});
    // Start and end coincide, so the inverse has no direction to offer. The grid bearing of a zero
    // vector is 0, and adding the convergence gives 0.5.
    EXPECT_NEAR(transformation.GetTrueBearing(&line, CSurveyLineTransformation::WHOLE_LINE), 0.5, 1e-9);
}

TEST_F(LineTransformation, ModeQueriesRemember)
{
    // The argument says whether to remember the current modes. With false the change is only
    // reported, so the next call still sees it; after true it is gone.
    EXPECT_TRUE(transformation.ProjectSettingsChanged(false));
    EXPECT_TRUE(transformation.ProjectSettingsChanged(true));
    EXPECT_FALSE(transformation.ProjectSettingsChanged(true));
    modes.bearing = 3;
    // Passing true stores bearing mode 3 as seen, which is why the next line finds no change.
    EXPECT_FALSE(transformation.IsTrueBearing(true));
    EXPECT_FALSE(transformation.BearingModeChanged(false));
    // With neither helper nor settings, true lengths are 0 and nothing is transformed, but the
    // line length falls back to the grid value.
    CSurveyLineTransformation bare;
    EXPECT_FALSE(bare.IsTrueDistance(false));
    EXPECT_FALSE(bare.IsReady());
    CSurveyLine line = TransformRoute({{0, 0}, {0, 100}});
    EXPECT_FALSE(bare.TransformLine(&line, true));
    EXPECT_EQ(bare.GetTrueLength(&line, 3), 0.0);
    EXPECT_EQ(bare.GetLineLength(&line, 3), 100.0);
}

// Moves every point by a fixed offset; its validity can be switched off.
class ShiftHelper : public PlaneHelper
{
public:
    explicit ShiftHelper(bool valid) : m_valid(valid) {}
    bool IsValid() const override { return m_valid; }
    // The KP of -1 is deliberately different from the original 7, so a KP copied from the result
    // would show up.
    SectionPoint Transform(const SectionPoint& p) const override { return {p.x + 1000.0, p.y - 5.0, p.z + 2.0, -1.0}; }

private:
    bool m_valid;
};

TEST(LineTransformationPoint, OnlyAValidHelperMovesThePoint)
{
    const SectionPoint original{10.0, 20.0, 3.0, 7.0};
    struct Case
    {
        const char* what;
        std::unique_ptr<ITransformationHelper> helper;
        SectionPoint expected;
    };
    Case cases[] = {
        {"no helper", nullptr, original},
        {"invalid helper", std::make_unique<ShiftHelper>(false), original},
        // The KP is no position: it stays whatever the helper returns there.
        {"valid helper", std::make_unique<ShiftHelper>(true), {1010.0, 15.0, 5.0, 7.0}},
    };
    // The helper is moved out of each case, which needs a reference that is not const and leaves
    // the case without a helper afterwards.
    for (Case& c : cases) {
        CSurveyLineTransformation transformation;
        transformation.SetHelper(std::move(c.helper));
        // TransformPoint changes its argument in place, so each case starts from a fresh copy.
        SectionPoint point = original;
        transformation.TransformPoint(point);
        EXPECT_EQ(point.x, c.expected.x) << c.what;
        EXPECT_EQ(point.y, c.expected.y) << c.what;
        EXPECT_EQ(point.z, c.expected.z) << c.what;
        EXPECT_EQ(point.kp, c.expected.kp) << c.what;
    }
}

}  // namespace
