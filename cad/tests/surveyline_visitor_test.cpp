/*
 * Checks the conversion between CAD geometry and survey lines in both directions. On the way in, a
 * visitor goes through the segments in order and collects points, each with the radius of the
 * section that starts there, and neighbouring points then become sections. Points that nearly
 * coincide are merged and the later one wins, so the order of the segments matters. On the way
 * out, arc sections become 3D arcs and runs of straight sections become one polyline. The last
 * test joins both ways and expects the original sections back.
 */
#include "cad/model/surveyline_visitor.h"

#include "cad/model/visitor_utilities.h"
#include "survey/survey_line_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace surveyline_visitor_test {

namespace cad = Vyk::cad;
namespace geom = Vyk::cad::geom;
using Vyk::zkf::tag;
using p3 = Vyk::vertex3d<double, double>;

constexpr double pi = std::numbers::pi;
constexpr double tolerance = 1e-9;

p3 at(double x, double y, double z = 0.0)
{
    return p3{{x, y}, z};
}

// The values map a tag to one number per vertex. A tag that is left out reads as 0 at the points.
// The raw pointer is meant to be handed straight to a segment list.
geom::line* polyline(std::vector<Vyk::vertex<double>> points, geom::vertex_attributes::double_map values = {})
{
    return new geom::line(std::move(points), {}, std::move(values));
}

// Angles are in radians, clockwise from north: a point on the arc is (cx + r sin a, cy + r cos a).
// With centre (50, 100) and radius 50, the angle 3 pi / 2 gives (0, 100) and 2 pi gives (50, 150).
geom::arc* arc(double a0, double a1, double cx, double cy, double r, bool ccw,
               geom::vertex_attributes::double_map values = {})
{
    auto* a = new geom::arc;
    a->start_angle = a0;
    a->end_angle = a1;
    a->centre = {cx, cy};
    a->radius = r;
    a->counterclockwise = ccw;
    a->double_vertex_attributes = std::move(values);
    return a;
}

geom::arc_3d* arc_3d(double a0, double a1, double r, double z_start, double z_end, double z_centre)
{
    auto* a = new geom::arc_3d;
    a->start_angle = a0;
    a->end_angle = a1;
    a->radius = r;
    // The stored end points supply just the heights. Their x and y stay at 0 on purpose: the
    // expected points below come from the angles, (0, 10) for angle 0 and (10, 0) for pi / 2 with
    // radius 10.
    a->start_point = at(0, 0, z_start);
    a->end_point = at(0, 0, z_end);
    a->centre_height = z_centre;
    return a;
}

// The radius belongs to the section that starts at this point, so the last point of an arc has 0.
// It is negative for a counter-clockwise arc.
geom::survey_point point(double x, double y, double z, double measure, double radius, double a1 = 0.0, double a2 = 0.0,
                         bool full = false)
{
    return geom::survey_point{x, y, z, measure, radius, a1, a2, full};
}

struct visitor_case
{
    std::string what;
    // Adds to an empty list, so the segments are made when the case runs.
    std::function<void(geom::primitive_vector&)> segments;
    std::vector<geom::survey_point> expected;
};

TEST(SurveylineVisitor, PointsOfSegments)
{
    // This is 2 pi as a double. An arc to 6.28 falls short of it by about 0.0032 and is treated as
    // an ordinary arc with two ends.
    const double full = 6.283185307179586;
    const std::vector<visitor_case> cases = {
        // The arc's start merges with the polyline's end and wins: its signed
        // radius and start attributes stay at the shared point.
        {"polyline then arc from its last vertex",
         [](auto& s) {
             s.push_back(polyline({{0, 0}, {0, 100}}, {{tag("vxmp"), {0, 100}}, {tag("zka1"), {1, 2}}}));
             // The arc begins due west of its centre, at (50 - 50, 100), which is the polyline's
             // last vertex. The shared point takes KP 100.5 and attributes 7 and 9 from the arc,
             // not 100 and 2. The zka2 list is one value short, so the arc's end gets 0.
             s.push_back(arc(3 * pi / 2, 2 * pi, 50, 100, 50, false,
                             {{tag("vxmp"), {100.5, 178}}, {tag("zka1"), {7, 8}}, {tag("zka2"), {9}}}));
         },
         {point(0, 0, 0, 0, 0, 1), point(0, 100, 0, 100.5, 50, 7, 9), point(50, 150, 0, 178, 0, 8, 0)}},
        // 0.002 apart: squared distance 4e-6, below 1e-5.
        {"points 0.002 apart merge, the later wins",
         [](auto& s) {
             s.push_back(polyline({{0, 0}, {10, 0}}, {{tag("vxmp"), {1, 2}}, {tag("zka2"), {3, 4}}}));
             // This polyline has no zka2. The merged point therefore has 0 there and not the 4 of
             // the earlier one: a merge replaces the whole point and does not fill gaps from the
             // old one.
             s.push_back(polyline({{10.002, 0}, {20, 0}}, {{tag("vxmp"), {5, 6}}}));
         },
         {point(0, 0, 0, 1, 0, 0, 3), point(10.002, 0, 0, 5, 0), point(20, 0, 0, 6, 0)}},
        // 0.004 apart: 1.6e-5.
        {"points 0.004 apart stay apart",
         [](auto& s) {
             s.push_back(polyline({{0, 0}, {10, 0}}));
             s.push_back(polyline({{10.004, 0}, {20, 0}}));
         },
         {point(0, 0, 0, 0, 0), point(10, 0, 0, 0, 0), point(10.004, 0, 0, 0, 0), point(20, 0, 0, 0, 0)}},
        {"full circle gives its centre",
         [&](auto& s) {
             // One KP is enough here, because the circle gives a single point and its first value
             // is used.
             s.push_back(arc(0, full, 5, 6, 10, false, {{tag("vxmp"), {42}}}));
         },
         {point(5, 6, 0, 42, 10, 0, 0, true)}},
        {"0 to 6.28 is no full circle",
         [](auto& s) { s.push_back(arc(0, 6.28, 5, 6, 10, false)); },
         {point(5, 16, 0, 0, 10), point(5 + 10 * std::sin(6.28), 6 + 10 * std::cos(6.28), 0, 0, 0)}},
        {"counter-clockwise arc has a negative radius",
         [](auto& s) { s.push_back(arc(pi / 2, 0, 0, 0, 10, true)); },
         {point(10, 0, 0, 0, -10), point(0, 10, 0, 0, 0)}},
        // Ends from the stored points' heights, the centre from its own.
        {"3D arc heights",
         [](auto& s) { s.push_back(arc_3d(0, pi / 2, 10, -3, -4, -5)); },
         {point(0, 10, -3, 0, 10), point(10, 0, -4, 0, 0)}},
        {"3D full circle at the centre height",
         [&](auto& s) { s.push_back(arc_3d(0, full, 10, -3, -4, -5)); },
         {point(0, 0, -5, 0, 10, 0, 0, true)}},
        {"3D polyline keeps z",
         [](auto& s) {
             s.push_back(new geom::line_3d({at(1, 2, 3), at(4, 5, 6)}));
         },
         {point(1, 2, 3, 0, 0), point(4, 5, 6, 0, 0)}},
        {"splines and elliptical arcs give nothing",
         [](auto& s) {
             // Unsupported curves are passed over without an error and do not stop the visit.
             s.push_back(new geom::spline({at(0, 0), at(1, 1)}, {0, 0, 1, 1}, 1));
             s.push_back(new geom::elliptical_arc);
         },
         {}},
    };
    for (const visitor_case& c : cases) {
        SCOPED_TRACE(c.what);
        geom::primitive_vector segments;
        c.segments(segments);
        // The visitor gathers points over all the segments it is shown, so each case needs a new
        // one.
        geom::surveyline_visitor v;
        cad::accept_all(segments, v);
        // Has to stop the test on a mismatch, since the loop reads both lists by the same index.
        ASSERT_EQ(v.points().size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const geom::survey_point& got = v.points()[i];
            const geom::survey_point& want = c.expected[i];
            EXPECT_NEAR(got.x, want.x, tolerance) << i;
            EXPECT_NEAR(got.y, want.y, tolerance) << i;
            // Heights, KPs, radii and attributes are passed through and must match exactly. Only x
            // and y go through sine and cosine.
            EXPECT_EQ(got.z, want.z) << i;
            EXPECT_EQ(got.measure, want.measure) << i;
            EXPECT_EQ(got.radius, want.radius) << i;
            EXPECT_EQ(got.attribute1, want.attribute1) << i;
            EXPECT_EQ(got.attribute2, want.attribute2) << i;
            EXPECT_EQ(got.full_circle, want.full_circle) << i;
        }
    }
}

TEST(SurveylineVisitor, BuildFromFewPoints)
{
    CSurveyLine out;
    // Holds a point line before the first build, so the empty results below are not just the state
    // of a new object.
    out.SetPoint(1, 2, 3, 0, 0);

    geom::surveyline_visitor none;
    EXPECT_TRUE(none.build_survey_line(out, true).Sections().empty());

    // One ordinary point has no neighbour to form a section with, so it gives the same empty line
    // as no points at all.
    geom::surveyline_visitor single;
    single.add_point(point(1, 2, 3, 0, 0));
    EXPECT_TRUE(single.build_survey_line(out, true).Sections().empty());

    geom::surveyline_visitor circle;
    // The full circle flag makes the difference: this single point becomes a point line with one
    // section, whose start and end are both the centre. The radius keeps its sign, and the point's
    // attributes are found at the start as well as at the end.
    circle.add_point(point(5, 6, 7, 42, -10, 1, 2, true));
    circle.build_survey_line(out, false);
    ASSERT_EQ(out.GetSectionCount(), 1);
    EXPECT_EQ(out.kind, CSurveyLine::KIND_POINT);
    const CSection& centre = out.Sections().front();
    EXPECT_EQ(centre.GetStart().x, 5);
    EXPECT_EQ(centre.GetEnd().y, 6);
    EXPECT_EQ(centre.GetStart().z, 7);
    EXPECT_EQ(centre.GetRadius(), -10);
    EXPECT_EQ(centre.GetAttribute(kTagSos1), 1);
    EXPECT_EQ(centre.GetAttribute(kTagEos2), 2);
    EXPECT_EQ(out.colour, (Vyk::color{0, 0, 0, 1}));
}

TEST(SurveylineVisitor, LineKeepsMeasuresAndAttributes)
{
    cad::line source;
    source.segments.push_back(
        polyline({{0, 0}, {0, 100}, {100, 100}},
                 {{tag("vxmp"), {1000, 1100, 1200}}, {tag("zka1"), {1, 2, 3}}, {tag("zka2"), {4, 5, 6}}}));
    const CSurveyLine line = geom::to_survey_line(source);
    // Three vertices give two sections. The middle vertex is used twice, as the end of the first
    // section and the start of the second, with the same KP 1100 and the same attributes.
    ASSERT_EQ(line.GetSectionCount(), 2);
    EXPECT_EQ(line.kind, CSurveyLine::KIND_ROUTE);
    const CSection& first = line.Sections()[0];
    const CSection& second = line.Sections()[1];
    EXPECT_EQ(first.GetStartKp(), 1000);
    EXPECT_EQ(first.GetEndKp(), 1100);
    EXPECT_EQ(second.GetStartKp(), 1100);
    EXPECT_EQ(second.GetEndKp(), 1200);
    // The Sos tags hold the values at a section's start and the Eos tags those at its end. The 1
    // variants come from zka1 and the 2 variants from zka2.
    EXPECT_EQ(first.GetAttribute(kTagSos1), 1);
    EXPECT_EQ(first.GetAttribute(kTagSos2), 4);
    EXPECT_EQ(first.GetAttribute(kTagEos1), 2);
    EXPECT_EQ(first.GetAttribute(kTagEos2), 5);
    EXPECT_EQ(second.GetAttribute(kTagSos1), 2);
    EXPECT_EQ(second.GetAttribute(kTagEos2), 6);

    // Only curves that give no points: the result is a line without sections, not an exception.
    cad::line curves;
    curves.segments.push_back(new geom::elliptical_arc);
    EXPECT_TRUE(geom::to_survey_line(curves).Sections().empty());
}

TEST(SurveylineVisitor, AreaRingsAreClosed)
{
    cad::area source;
    cad::area_edge open;
    // Three vertices give two sections, and a third one leads from (100, 100) back to (0, 0).
    open.segments.push_back(polyline({{0, 0}, {100, 0}, {100, 100}}));
    cad::area_edge closed;
    closed.inner = true;
    // The last vertex repeats the first, so the ring is already closed and its three sections are
    // all there are.
    closed.segments.push_back(polyline({{10, 10}, {20, 10}, {20, 20}, {10, 10}}));
    source.edges.push_back(std::move(open));
    source.edges.push_back(std::move(closed));

    const std::vector<CSurveyLine> rings = geom::area_to_survey_lines(source);
    // One survey line per edge, in the order of the edges, so index 0 is the outer ring.
    ASSERT_EQ(rings.size(), 2u);
    // The open ring gets its closing section; the closed one's zero-length
    // closing section is dropped.
    EXPECT_EQ(rings[0].GetSectionCount(), 3);
    EXPECT_EQ(rings[0].Sections().back().GetEnd().x, 0);
    EXPECT_EQ(rings[0].Sections().back().GetEnd().y, 0);
    EXPECT_EQ(rings[1].GetSectionCount(), 3);
    EXPECT_EQ(rings[0].name, "outer edge");
    EXPECT_EQ(rings[1].name, "inner edge");
    // The conversion names the rings itself. For an area without attributes the path stays empty,
    // the id 0 and the colour opaque black.
    for (const CSurveyLine& ring : rings) {
        EXPECT_TRUE(ring.path.empty());
        EXPECT_EQ(ring.id, 0);
        EXPECT_EQ(ring.colour, (Vyk::color{0, 0, 0, 1}));
    }
}

// A radius of 0 makes a straight section, any other value an arc.
SectionDefinition section(double sx, double sy, double sz, double ex, double ey, double ez, double radius,
                          double startKp, double endKp, SectionAttributes attributes = {})
{
    return SectionDefinition{sx, sy, sz, ex, ey, ez, radius, startKp, endKp, std::move(attributes)};
}

CSurveyLine survey_line(const std::vector<SectionDefinition>& definitions)
{
    CSurveyLine line;
    line.BuildSections(&definitions);
    return line;
}

TEST(LineFromSurveyLine, ArcCentres)
{
    struct arc_case
    {
        double radius;
        double centre_x;
        double centre_y;
        bool counterclockwise;
    };
    // A chord of 100 running east; the centre lies right of it (south) for a
    // positive radius, left for a negative one, and on the chord's midpoint
    // for a half circle: 50 + 100 cos 60 deg below or above.
    const double h = 100 * std::sin(pi / 3);
    // For radius 100 the centre is sqrt(100 * 100 - 50 * 50) = 86.60 from the chord, which is h.
    // For radius 50 that distance is 0, and the sign then decides just the direction of travel.
    const arc_case cases[] = {{50, 50, 0, false}, {-50, 50, 0, true}, {100, 50, -h, false}, {-100, 50, h, true}};
    for (const arc_case& c : cases) {
        SCOPED_TRACE(c.radius);
        // The first two attributes belong to the section's start and the last two to its end, so
        // zka1 becomes {1, 3} and zka2 {2, 4}.
        const cad::line line = cad::line_from_survey_line(
            survey_line({section(0, 0, 1, 100, 0, 3, c.radius, 10, 20, MakeSectionAttributes(1, 2, 3, 4))}));
        ASSERT_EQ(line.segments.size(), 1u);
        const auto& a = dynamic_cast<const geom::arc_3d&>(line.segments[0]);
        // The CAD arc stores the size of the radius and its direction apart. The visitor joins
        // them into a signed radius again.
        EXPECT_EQ(a.radius, std::fabs(c.radius));
        EXPECT_EQ(a.counterclockwise, c.counterclockwise);
        EXPECT_NEAR(a.centre.x, c.centre_x, tolerance);
        EXPECT_NEAR(a.centre.y, c.centre_y, tolerance);
        // The mean of the end heights 1 and 3, as a section has no centre height of its own.
        EXPECT_EQ(a.centre_height, 2);
        // The angles lead back to the ends.
        EXPECT_NEAR(a.centre.x + a.radius * std::sin(a.start_angle), 0, tolerance);
        // Checked through the points and not as angles, since the same direction can be written
        // with 2 pi more or less.
        EXPECT_NEAR(a.centre.y + a.radius * std::cos(a.start_angle), 0, tolerance);
        EXPECT_NEAR(a.centre.x + a.radius * std::sin(a.end_angle), 100, tolerance);
        EXPECT_NEAR(a.centre.y + a.radius * std::cos(a.end_angle), 0, tolerance);
        EXPECT_EQ(a.start_point.z, 1);
        EXPECT_EQ(a.end_point.z, 3);
        EXPECT_EQ(a.double_vertex_attributes.at(tag("vxmp")), (std::vector<double>{10, 20}));
        EXPECT_EQ(a.double_vertex_attributes.at(tag("zka1")), (std::vector<double>{1, 3}));
        EXPECT_EQ(a.double_vertex_attributes.at(tag("zka2")), (std::vector<double>{2, 4}));
    }
}

TEST(LineFromSurveyLine, StraightRunIsOnePolyline)
{
    // KPs jump at the vertices, so the shared vertices show whose KP they carry.
    const cad::line line = cad::line_from_survey_line(
        survey_line({section(0, 0, 0, 0, 100, 1, 0, 0, 100, MakeSectionAttributes(10, 20, 30, 40)),
                     section(0, 100, 1, 100, 100, 2, 0, 105, 205, MakeSectionAttributes(11, 21, 31, 41)),
                     section(100, 100, 2, 100, 200, 3, 0, 210, 310, MakeSectionAttributes(12, 22, 32, 42))}));
    // Three sections give one segment with four vertices, not three segments.
    ASSERT_EQ(line.segments.size(), 1u);
    const auto& run = dynamic_cast<const geom::line_3d&>(line.segments[0]);
    ASSERT_EQ(run.vertices.size(), 4u);
    EXPECT_EQ(run.vertices[2].x, 100);
    EXPECT_EQ(run.vertices[3].z, 3);
    // A shared vertex can hold one KP and takes that of the section starting there: 105 and not
    // 100, 210 and not 205. The last vertex has no following section and takes the end KP 310. The
    // attributes go the same way, so the end values 30 and 31 of the first two sections are lost.
    EXPECT_EQ(run.double_vertex_attributes.at(tag("vxmp")), (std::vector<double>{0, 105, 210, 310}));
    EXPECT_EQ(run.double_vertex_attributes.at(tag("zka1")), (std::vector<double>{10, 11, 12, 32}));
    EXPECT_EQ(run.double_vertex_attributes.at(tag("zka2")), (std::vector<double>{20, 21, 22, 42}));
    // Only the geometry is converted. Attributes and the id are left for the caller to set.
    EXPECT_TRUE(line.text_attributes.empty());
    EXPECT_EQ(line.id, 0u);
}

TEST(LineFromSurveyLine, NothingForPointsAndEmptyLines)
{
    EXPECT_TRUE(cad::line_from_survey_line(CSurveyLine()).segments.empty());
    // A point line carrying a radius is an arc section with equal ends.
    CSurveyLine circle;
    // With equal ends there is no chord from which a centre could be found, so the circle is
    // dropped. A full circle read by the visitor thus does not come back as CAD geometry.
    circle.SetPoint(5, 6, 0, 0, 0, 10);
    EXPECT_TRUE(cad::line_from_survey_line(circle).segments.empty());
}

TEST(LineFromSurveyLine, RoundTripKeepsEndsAndRadii)
{
    // Straight and curved sections alternate, so there are no runs to join. Each KP range starts
    // where the one before ended, which matters because a shared vertex keeps just one KP.
    const CSurveyLine original = survey_line({
        section(0, 0, -10, 0, 100, -11, 0, 0, 100),
        section(0, 100, -11, 100, 100, -12, 100, 100, 210),
        section(100, 100, -12, 200, 100, -13, 0, 210, 310),
        section(200, 100, -13, 200, 200, -14, -80, 310, 420),
        section(200, 200, -14, 300, 250, -15, 0, 420, 530),
    });
    ASSERT_EQ(original.GetSectionCount(), 5);
    const cad::line cad_line = cad::line_from_survey_line(original);

    // The polyline after an arc starts at its first section's end: the arc's
    // end is the point given just before.
    ASSERT_EQ(cad_line.segments.size(), 5u);
    const auto& after_arc = dynamic_cast<const geom::line_3d&>(cad_line.segments[2]);
    // A polyline of one vertex has a meaning here: its section runs from the end of the arc before
    // it. Code that drops or reorders such short polylines would lose the section.
    ASSERT_EQ(after_arc.vertices.size(), 1u);
    EXPECT_EQ(after_arc.vertices[0].x, 200);
    EXPECT_EQ(after_arc.vertices[0].y, 100);

    // The second arc starts at (200, 100), the polyline's single vertex. The visitor merges the
    // two, and the point takes the arc's radius of -80.
    const CSurveyLine back = geom::to_survey_line(cad_line);
    ASSERT_EQ(back.GetSectionCount(), original.GetSectionCount());
    for (int i = 0; i < original.GetSectionCount(); ++i) {
        SCOPED_TRACE(i);
        const CSection& want = original.Sections()[i];
        const CSection& got = back.Sections()[i];
        // The ends of arcs are computed again from centre, radius and angle, so they match within
        // rounding and not exactly.
        EXPECT_NEAR(got.GetStart().x, want.GetStart().x, tolerance);
        EXPECT_NEAR(got.GetStart().y, want.GetStart().y, tolerance);
        EXPECT_NEAR(got.GetStart().z, want.GetStart().z, tolerance);
        EXPECT_NEAR(got.GetEnd().x, want.GetEnd().x, tolerance);
        EXPECT_NEAR(got.GetEnd().y, want.GetEnd().y, tolerance);
        EXPECT_NEAR(got.GetEnd().z, want.GetEnd().z, tolerance);
        // The sign has to survive as well: -80 is stored as radius 80 with the counter-clockwise
        // flag and must read as -80 again.
        EXPECT_NEAR(got.GetRadius(), want.GetRadius(), tolerance);
        EXPECT_NEAR(got.GetStartKp(), want.GetStartKp(), tolerance);
    }
}

} // namespace surveyline_visitor_test
