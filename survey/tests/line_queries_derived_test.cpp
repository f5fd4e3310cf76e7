/*
 * Checks position queries on survey lines and the lines derived from them, using routes with legs
 * of 100 units so that each result can be worked out by hand. Route builds the source lines, with
 * x running east and y north. A line remembers the section found last, so within a test the order
 * of the queries matters. The derived-line functions fill a target owned by the caller from a
 * source line, and their return values tell whether that worked or was needed.
 */
#include "survey/derived_lines.h"
#include "survey/survey_line_queries.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Points are joined in the order given, so n points make n - 1 sections, with KPs counted from 0.
// A single point with KIND_POINT makes a line without any length.
CSurveyLine Route(std::initializer_list<std::pair<double, double>> points, int kind = CSurveyLine::KIND_ROUTE)
{
    CSurveyLine line;
    line.Init("C:\\lines\\a.zkf", "A", kind, 11, Vyk::color{});
    for (const auto& [x, y] : points) line.AppendPoint(x, y, 0.0, 0.0, 0.0);
    return line;
}

TEST(LineQueries, JointBelongsToTheEarlierSection)
{
    CSurveyLine line = Route({{0, 0}, {0, 100}, {100, 100}, {100, 200}});
    ASSERT_EQ(line.GetSectionCount(), 3);
    // (0,100) ends section 0 and starts section 1, and (100,100) joins sections 1 and 2. Both are
    // equally near to two sections, and the lower index wins.
    EXPECT_EQ(LocateSection(line, 0.0, 100.0), 0);
    EXPECT_EQ(LocateSection(line, 100.0, 100.0), 1);
    EXPECT_EQ(LocateSection(line, 50.0, 103.0), 1);
    EXPECT_EQ(LocateSection(line, 103.0, 150.0), 2);
    // The point is 50 along section 1, which starts at KP 100, so its KP is 150. It lies 3 north
    // of an eastbound leg, that is to the left, and left offsets are negative.
    EXPECT_NEAR(GetKpAt(line, 50.0, 103.0), 150.0, 1e-9);
    EXPECT_NEAR(GetOffsetAt(line, 50.0, 103.0, 0.0), -3.0, 1e-9);
    EXPECT_NEAR(GetAlongAt(line, 50.0, 103.0, 0.0), 150.0, 1e-9);
    EXPECT_NEAR(GetToGoAt(line, 50.0, 103.0, 0.0), 150.0, 1e-9);
    EXPECT_NEAR(GetCourseAt(line, 50.0, 103.0), 90.0, 1e-9);
    EXPECT_EQ(GetSectionStartXAt(line, 50.0, 103.0), 0.0);
    EXPECT_EQ(GetSectionEndYAt(line, 50.0, 103.0), 100.0);
    EXPECT_EQ(GetSectionLength(line, SECTION_WHOLE_LINE), 300.0);
    EXPECT_EQ(GetSectionLength(line, SECTION_CURRENT), 100.0);
    EXPECT_EQ(GetSectionEndKp(line, SECTION_LAST), 300.0);
    // The whole line is no single section, so there is none to return, although its length can
    // still be asked for.
    EXPECT_EQ(GetSection(line, SECTION_WHOLE_LINE), nullptr);
}

TEST(LineQueries, IncrementalSearchFindsTheSameSection)
{
    CSurveyLine line = Route({{0, 0}, {0, 100}, {100, 100}, {100, 200}});
    // Without this flag the search starts from the cached section instead of comparing all of
    // them, so the calls below depend on each other.
    line.flags &= ~static_cast<std::uint32_t>(CSurveyLine::FLAG_FULL_SEARCH);
    EXPECT_EQ(LocateSection(line, 2.0, 50.0), 0);
    // Section 1 is only 2 away and section 0 is 50 away, but y = 98 is still between the ends of
    // section 0. At y = 102 the point has passed that end and the search moves on.
    EXPECT_EQ(LocateSection(line, 50.0, 98.0), 0);  // still in the band of the cached section
    EXPECT_EQ(LocateSection(line, 50.0, 102.0), 1);
    EXPECT_EQ(LocateSection(line, 103.0, 150.0), 2);
    EXPECT_EQ(LocateSection(line, 103.0, 150.0), 2);  // the cache answers
}

TEST(LineQueries, LocateKpInsideAndBeyond)
{
    CSurveyLine line = Route({{0, 0}, {0, 100}, {100, 100}});
    double x = 0, y = 0;
    // KP 150 is 50 into the eastbound section, and a positive offset goes to the right, here
    // south, giving (50, 95).
    ASSERT_TRUE(LocateKp(line, 150.0, 5.0, x, y));
    EXPECT_NEAR(x, 50.0, 1e-9);
    EXPECT_NEAR(y, 95.0, 1e-9);
    EXPECT_EQ(line.GetCurrentSection(), 1);
    // The line ends at KP 200. The last section is extended by the remaining 60, and it stays the
    // current one.
    ASSERT_TRUE(LocateKp(line, 260.0, 0.0, x, y));
    EXPECT_EQ(line.GetCurrentSection(), 1);
    EXPECT_NEAR(x, 160.0, 1e-9);
    EXPECT_NEAR(y, 100.0, 1e-9);
    CSurveyLine empty;
    EXPECT_FALSE(LocateKp(empty, 1.0, 0.0, x, y));
    EXPECT_EQ(LocateSection(empty, 1.0, 1.0), -1);
    EXPECT_EQ(GetKpAt(empty, 1.0, 1.0), 0.0);
}

TEST(LineQueries, MeasuresAndLabels)
{
    std::string l1 = "x", l2 = "y";
    GetLabelsForKind(0, l1, l2, true);
    EXPECT_EQ(l1, "DtP");
    EXPECT_EQ(l2, "BtP");
    GetLabelsForKind(0, l1, l2, false);
    // The degree sign is the single byte of the Windows code page, not UTF-8.
    EXPECT_EQ(l2, "BtP (\xB0)");
    GetLabelsForKind(2, l1, l2, false);
    EXPECT_EQ(l1, "KP");
    EXPECT_EQ(l2, "DX");
    GetLabelsForKind(7, l1, l2, false);
    EXPECT_EQ(l1, "KP");

    CSurveyLine line = Route({{0, 0}, {0, 100}, {100, 100}});
    double m1 = 0, m2 = 0, x = 0, y = 0;
    // The first measure is a thousandth of the KP: 0.15 means KP 150, and -4 is to the left, so
    // the position is (50, 104). Reading it back must give the same pair.
    EXPECT_EQ(PositionFromMeasures(line, 0.15, -4.0, x, y), CSurveyLine::KIND_ROUTE);
    EXPECT_EQ(GetMeasures(line, x, y, m1, m2), CSurveyLine::KIND_ROUTE);
    EXPECT_NEAR(m1, 0.15, 1e-12);
    EXPECT_NEAR(m2, -4.0, 1e-9);

    CSurveyLine point = Route({{10, 10}}, CSurveyLine::KIND_POINT);
    ASSERT_EQ(point.kind, CSurveyLine::KIND_POINT);
    // For a point the measures are the distance and bearing from the position to the point. To see
    // (10,10) at 50 on bearing 90, one must stand at (-40, 10).
    PositionFromMeasures(point, 50.0, 90.0, x, y);
    EXPECT_NEAR(x, -40.0, 1e-9);
    EXPECT_NEAR(y, 10.0, 1e-9);
    GetMeasures(point, x, y, m1, m2);
    EXPECT_NEAR(m1, 50.0, 1e-9);
    EXPECT_NEAR(m2, 90.0, 1e-9);
}

TEST(LineQueries, ApproachAndPolygon)
{
    CSurveyLine line = Route({{0, 0}, {0, 100}});
    double along = 0, across = 0, ttg = 0;
    // At y = 40 with speed 2 on course 0, the 60 left to the end take 30.
    ASSERT_TRUE(GetApproach(line, 0.0, 40.0, 2.0, 0.0, along, across, ttg, 1));
    EXPECT_NEAR(along, 2.0, 1e-12);
    EXPECT_NEAR(ttg, 30.0, 1e-9);

    CRealPolygon polygon;
    CSurveyLine closed = Route({{0, 0}, {0, 100}, {100, 100}, {0, 0}});
    AsPolygon(closed, polygon, true);
    EXPECT_EQ(polygon.GetSize(), 4u);
    // The open line has two points, and its start is added again to close the ring. The closed
    // line above already ends on its start and gains nothing.
    AsPolygon(line, polygon, true);
    EXPECT_EQ(polygon.GetSize(), 3u);
    SectionPoint nearest;
    EXPECT_NEAR(Distance3dToLine(line, SectionPoint{5.0, 50.0, 0.0, 0.0}, nearest), 5.0, 1e-9);
    EXPECT_NEAR(nearest.y, 50.0, 1e-9);
}

TEST(DerivedLines, BargetrackNameCacheAndSides)
{
    CSurveyLine source = Route({{0, 0}, {0, 100}}, CSurveyLine::KIND_LINE);
    CSurveyLine target;
    EXPECT_EQ(MakeBargetrack(target, nullptr, 10.0, 0.0, 1.0, 1.0, 0.0, 0.0), -1);
    // The second offset is printed first, and both are rounded: -25.6 becomes -26 and 10.4 becomes
    // 10.
    EXPECT_EQ(MakeBargetrack(target, &source, 10.4, -25.6, 0.0, 50.0, 0.0, 0.0), 1);
    EXPECT_EQ(target.name, "Bargetrack (-26, 10)");
    EXPECT_EQ(target.id, 27);

    EXPECT_EQ(MakeBargetrack(target, &source, 10.0, 0.0, 0.0, 50.0, 0.0, 0.0), 1);
    EXPECT_NEAR(target.Sections().front().GetStart().x, 10.0, 1e-9);
    // 1 means the target was rebuilt, 0 that the cached line still serves. A change of 0.004 in an
    // offset is ignored, one of 0.006 is not.
    EXPECT_EQ(MakeBargetrack(target, &source, 10.0, 0.0, 0.0, 50.0, 0.0, 0.0), 0);
    EXPECT_EQ(MakeBargetrack(target, &source, 10.0, 0.004, 0.0, 50.0, 0.0, 0.0), 0);
    EXPECT_EQ(MakeBargetrack(target, &source, 10.0, 0.006, 0.0, 50.0, 0.0, 0.0), 1);
    // The heading alone changes here. Starboard of a vessel heading south is west, so the track
    // moves from x = 10 to x = -10.
    EXPECT_EQ(MakeBargetrack(target, &source, 10.0, 0.006, 0.0, 50.0, 0.0, 180.0), 1);  // heading south
    EXPECT_NEAR(target.Sections().front().GetStart().x, -10.0, 1e-9);
    // Losing the source also empties the target, so no stale track remains.
    EXPECT_EQ(MakeBargetrack(target, nullptr, 10.0, 0.0, 0.0, 50.0, 0.0, 0.0), -1);
    EXPECT_EQ(target.GetSectionCount(), 0);
}

TEST(DerivedLines, DensifySplitsLongStraights)
{
    CSurveyLine line = Route({{0, 0}, {0, 100}}, CSurveyLine::KIND_LINE);
    CSurveyLine target;
    // The step is a target, not a strict maximum: 100 / 40 = 2.5 gives three equal parts, while
    // 100 / 90 = 1.1 leaves the line whole.
    ASSERT_TRUE(Densify(line, target, 40.0));
    ASSERT_EQ(target.GetSectionCount(), 3);
    EXPECT_NEAR(target.Sections()[0].GetLength(), 100.0 / 3.0, 1e-9);
    EXPECT_NEAR(target.Sections().back().GetEndKp(), 100.0, 1e-9);
    ASSERT_TRUE(Densify(line, target, 90.0));
    EXPECT_EQ(target.GetSectionCount(), 1);
    CSurveyLine point = Route({{1, 1}}, CSurveyLine::KIND_POINT);
    EXPECT_FALSE(Densify(point, target, 40.0));
}

TEST(DerivedLines, ArcsToChordsQuarterCircle)
{
    CSurveyLine line = Route({{0, 0}, {100, 100}}, CSurveyLine::KIND_LINE);
    // The chord of 141.4 on radius 100 spans a quarter circle about (100,0). The arc is 157.1
    // long, so a step of 100 needs two chords, whose shared point must lie on the circle.
    line.Sections().front().SetRadius(100.0);
    ASSERT_TRUE(line.Sections().front().IsArc());
    CSurveyLine target;
    ASSERT_TRUE(ArcsToChords(line, target, 100.0));
    ASSERT_EQ(target.GetSectionCount(), 2);
    const SectionPoint& mid = target.Sections().front().GetEnd();
    EXPECT_NEAR(std::hypot(mid.x - 100.0, mid.y), 100.0, 1e-9);
    EXPECT_NEAR(target.Sections().back().GetEnd().x, 100.0, 1e-9);
    EXPECT_EQ(target.name, line.name);
}

}  // namespace

namespace {

TEST(LineQueries, OffLineInvalidatesTheCache)
{
    CSurveyLine line = Route({{0, 0}, {0, 100}, {100, 100}});
    line.flags &= ~static_cast<std::uint32_t>(CSurveyLine::FLAG_FULL_SEARCH);
    InvalidateIfOffLine(line, 3.0, 50.0, 5.0);
    EXPECT_EQ(line.GetCurrentSection(), 0);
    // 30 from the nearest section exceeds the limit of 5, so the cached section is dropped and -1
    // stands for none. At 3 it was kept.
    InvalidateIfOffLine(line, 30.0, 50.0, 5.0);
    EXPECT_EQ(line.GetCurrentSection(), -1);
}

}  // namespace
