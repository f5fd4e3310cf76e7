/*
 * Checks that survey lines keep their geometry, names, colours and attributes when they go into
 * drawing records and come back, and that line files and wing lines reach a session as lines. Each
 * fixture test has a project of its own; the line file tests write a file to the temporary folder
 * and load it through CDrawingLineSources, directly or by way of a CSession. Straight and MakeLine
 * build the input lines for nearly all of this. KPs in a line are a thousand times those in a
 * record, so 1500 in a section is 1.5 in a vertex.
 */
#include "cad/drawing/drawing_messages.h"
#include "cad/line_files/drawing_lines.h"
#include "cad/tests/zkf_test_writer.h"
#include "survey/line_transformation.h"
#include "survey/session.h"
#include "ui/colors/color_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace Vyk::cad;

// One section from plain numbers. sos1 and sos2 belong to its start, eos1 and eos2 to its end; a
// radius of 0 makes it straight, and any other value makes it an arc whose sign counts.
SectionDefinition Straight(double sx, double sy, double ex, double ey, double startKp, double endKp, double sos1,
                           double sos2, double eos1, double eos2, double radius = 0.0)
{
    SectionDefinition d;
    d.startX = sx;
    d.startY = sy;
    d.endX = ex;
    d.endY = ey;
    d.radius = radius;
    d.startKp = startKp;
    d.endKp = endKp;
    d.attributes = MakeSectionAttributes(sos1, sos2, eos1, eos2);
    return d;
}

CSurveyLine MakeLine(const std::string& path, const std::string& name, std::vector<SectionDefinition> sections,
                     Vyk::color colour = Vyk::ega_color(14))
{
    // One section gives kind 1, several give kind 2; point lines, kind 0, are built by the tests
    // themselves. The id is 1 for every line made here, which the wing line test relies on in its
    // descriptor.
    CSurveyLine line(path, name, sections.size() == 1 ? 1 : 2, 1, colour);
    line.BuildSections(&sections);
    return line;
}

class DrawingLinesTest : public ::testing::Test
{
protected:
    // The project member is constructed before this runs. A failed ASSERT here makes gtest skip
    // the test body, so no test goes on without the attribute definitions.
    void SetUp() override
    {
        Vyk::drawing::SetProgramFolder("");
        ASSERT_TRUE(project.AttributeDefinitionsLoaded());
    }
    // Vertex i of a set, counted from 1. A failed read is reported but doesn't stop the test,
    // since ASSERT needs a void function; the caller then compares against the zeroed record.
    TMPointRecord Vertex(std::int32_t set, std::int32_t i)
    {
        TMPointRecord v{};
        EXPECT_TRUE(project.GetSetVertex(set, v, i));
        return v;
    }
    CTMProjectFile project{nullptr, true, false, true};
};

// Neighbouring sections share a vertex, so three sections become four vertices and each inner
// vertex has room for just one pair of attributes.
TEST_F(DrawingLinesTest, ThreeSectionsWriteFourPointsAndReadBack)
{
    const CSurveyLine line =
        MakeLine("/data/lines.pro", "L1",
                 {Straight(0, 0, 0, 1000, 1500, 2500, 1, 2, 3, 4), Straight(0, 1000, 0, 2000, 2500, 3500, 5, 6, 7, 8),
                  Straight(0, 2000, 0, 3000, 3500, 4500, 9, 10, 11, 12)});
    ASSERT_EQ(line.GetSectionCount(), 3);
    const int set = WriteLineToDrawing(line, project);
    ASSERT_GT(set, 0);
    EXPECT_EQ(project.GetProjectPath(false), "/data/lines.pro");
    ASSERT_EQ(project.GetVertexCount(set), 4);
    struct Expected
    {
        double kp, a1, a2;
    };
    // Vertices 1 to 3 take the start attributes of their section, and the last vertex takes the
    // end attributes of the last section. The inner end values 3, 4 and 7, 8 are therefore lost:
    // vertex 2 holds 5 and 6 from the start of section 2.
    const Expected expected[] = {{1.5, 1, 2}, {2.5, 5, 6}, {3.5, 9, 10}, {4.5, 11, 12}};
    for (int i = 0; i < 4; ++i) {
        const TMPointRecord v = Vertex(set, i + 1);
        EXPECT_DOUBLE_EQ(v.kp, expected[i].kp) << i;
        EXPECT_DOUBLE_EQ(v.attr1, expected[i].a1) << i;
        EXPECT_DOUBLE_EQ(v.attr2, expected[i].a2) << i;
    }

    CSurveyLine back;
    ASSERT_TRUE(ReadLineFromDrawing(project, set, back));
    ASSERT_EQ(back.GetSectionCount(), 3);
    EXPECT_EQ(back.name, "L1");
    EXPECT_EQ(back.id, set);
    EXPECT_EQ(back.GetPathNarrow(), "/data/lines.pro");
    const auto& s = back.Sections();
    // Read back, the end of a section shows what the next vertex holds: 5 rather than the 3 that
    // was written. The last section comes back without an end attribute, though its vertex holds
    // 11 and 12.
    EXPECT_DOUBLE_EQ(s[0].GetAttribute(kTagEos1), 5);
    EXPECT_DOUBLE_EQ(s[1].GetAttribute(kTagEos2), 10);
    EXPECT_EQ(s[2].GetAttributes().count(kTagEos1), 0u);
    EXPECT_DOUBLE_EQ(s[0].GetDefinition().startKp, 1500);
    EXPECT_DOUBLE_EQ(s[2].GetDefinition().endKp, 4500);

    // A SET of three segments and a line of two sections: nothing changes.
    const CSurveyLine shorter =
        MakeLine("/data/lines.pro", "L1",
                 {Straight(5, 0, 5, 10, 0, 10, 0, 0, 0, 0), Straight(5, 10, 5, 20, 10, 20, 0, 0, 0, 0)});
    // Two sections don't fit three segments, so the update must refuse before it moves a point:
    // the first vertex keeps x = 0 instead of taking the 5 of the shorter line.
    EXPECT_FALSE(UpdateDrawingRecordFromLine(shorter, project, set));
    EXPECT_DOUBLE_EQ(Vertex(set, 1).x, 0);
}

TEST_F(DrawingLinesTest, ArcsAndColoursSurviveTheRoundTrip)
{
    // The first section is an arc over a chord of 60 with radius -50, so its centre lies 40 from
    // the chord (30, 40, 50). The second is straight and follows on from its end.
    const CSurveyLine line = MakeLine(
        "/p.pro", "ARC", {Straight(0, 0, 0, 60, 0, 60, 0, 0, 0, 0, -50), Straight(0, 60, 0, 200, 0, 0, 0, 0, 0, 0)},
        Vyk::ega_color(4));
    const int set = WriteLineToDrawing(line, project);
    ASSERT_GT(set, 0);
    CSurveyLine back;
    ASSERT_TRUE(ReadLineFromDrawing(project, set, back));
    ASSERT_EQ(back.GetSectionCount(), 2);
    // Compared with its sign, so an arc that came back curving to the other side would fail.
    EXPECT_NEAR(back.Sections()[0].GetDefinition().radius, -50, 1e-9);
    EXPECT_FALSE(CSurveyLine::ColoursDiffer(back.colour, Vyk::ega_color(4)));
}

TEST_F(DrawingLinesTest, PointLineNameIsCut)
{
    CSurveyLine line("/p.pro", std::string(100, 'n'), 0, 1, Vyk::ega_color(2));
    line.SetPoint(10, 20, 3, 7, 8);
    const int record = WriteLineToDrawing(line, project);
    ASSERT_GT(record, 0);
    // A record name holds 80 characters here; the other 20 of the 100 are dropped and the write
    // still succeeds.
    EXPECT_EQ(project.GetRecordName(record), CString(std::string(80, 'n').c_str()));
    CSurveyLine back;
    ASSERT_TRUE(ReadLineFromDrawing(project, record, back));
    EXPECT_EQ(back.kind, 0);
    // A point line reads back with one section, whose start is the point itself.
    EXPECT_DOUBLE_EQ(back.Sections()[0].GetDefinition().startX, 10);
}

TEST_F(DrawingLinesTest, SegmentRecords)
{
    TMSegmentRecord zero{};
    CSurveyLine line;
    // A zeroed record gives no usable section, so the conversion reports false and leaves the line
    // with none.
    EXPECT_FALSE(LineFromSegmentRecords(&zero, 1, line));
    EXPECT_EQ(line.GetSectionCount(), 0);

    const CSurveyLine source = MakeLine("", "S", {Straight(0, 0, 0, 100, 1500, 1600, 1, 2, 0, 0)});
    TMSegmentRecord r{};
    ASSERT_TRUE(LineToSegmentRecords(source, &r, 1));
    // The segment records use the same KP scale as the vertices: 1500 / 1000 = 1.5.
    EXPECT_DOUBLE_EQ(r.startKp, 1.5);
    EXPECT_DOUBLE_EQ(r.endKp, 1.6);
    ASSERT_TRUE(LineFromSegmentRecords(&r, 1, line));
    EXPECT_DOUBLE_EQ(line.Sections()[0].GetAttribute(kTagSos1), 1);
}

TEST(DrawingColourTest, IndexesOutsideThePaletteWrap)
{
    // 20 % 16 = 4. A negative index isn't wrapped but becomes colour 0, so -3 doesn't turn into
    // 13.
    EXPECT_FALSE(CSurveyLine::ColoursDiffer(DrawingColour(20), Vyk::ega_color(4)));
    EXPECT_FALSE(CSurveyLine::ColoursDiffer(DrawingColour(-3), Vyk::ega_color(0)));
}

TEST_F(DrawingLinesTest, DrawingRouteReadsNamedPointsAndSets)
{
    // The process id keeps test runs that go on at the same time from sharing a file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vyk-lines-" + std::to_string(getpid()) + ".pro")).string();
    {
        // Three records go into the file: a named point, an unnamed set and a named set. Only the
        // two named ones may come back as lines. The inner scope ends this project before the
        // sources open the file.
        CTMProjectFile file(nullptr, true, false, true);
        ASSERT_TRUE(file.NewNamedPoint(1, 2, 3, "LONE", 0, false, 0));
        const double x[3] = {0, 100, 200}, y[3] = {0, 0, 0}, z[3] = {0, 0, 0};
        ASSERT_GT(file.NewSetRecord(x, y, z, 3, nullptr, 0, -1), 0); // unnamed
        const int named = file.NewSetRecord(x, y, z, 3, "ROUTE", 0, 20);
        ASSERT_GT(named, 0);
        // 20 lies outside the 16-colour palette; the last assertion of this test expects the route
        // in colour 4.
        file.Engine().SetRecInfo(named, 1, 20);
        ASSERT_TRUE(file.Save(path.c_str(), 0, false));
    }
    CDrawingLineSources sources;
    std::vector<CSurveyLine> lines;
    ASSERT_TRUE(sources.ReadDrawingLines(path.c_str(), lines));
    // A session adds them once; a second load refreshes them in place.
    CSession session;
    session.SetLineFileReader(&sources);
    // The return value counts the lines added, not those found: 2 at first, then 0 while the
    // session still holds 2.
    EXPECT_EQ(session.LoadDrawingLineFile(path.c_str(), false, false), 2);
    EXPECT_EQ(session.LoadDrawingLineFile(path.c_str(), false, false), 0);
    EXPECT_EQ(session.GetLineCount(), 2);
    std::filesystem::remove(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].name, "LONE");
    EXPECT_EQ(lines[0].kind, 0);
    EXPECT_EQ(lines[1].name, "ROUTE");
    EXPECT_EQ(lines[1].GetSectionCount(), 2);
    EXPECT_FALSE(CSurveyLine::ColoursDiffer(lines[1].colour, Vyk::ega_color(4)));
}

// A route drawn elsewhere: a DXF polyline named in our XDATA whose first
// piece bulges 0.5, loaded as a session's line file. What the session gets
// is the arc with its radius, and no line for the arc's radius point.
TEST(DrawingLineFileTest, ADxfRouteWithAnArcGivesItsRadius)
{
    Vyk::drawing::SetProgramFolder("");
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vyk-dxf-route-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "route.dxf").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the load. The bulge (group 42) stands after the first vertex and so shapes the piece
    // from (0,0) to (10,0); the piece on to (10,10) is straight.
    std::ofstream(path, std::ios::binary) << "  0\nSECTION\n  2\nENTITIES\n"
                                             "  0\nLWPOLYLINE\n  8\nSURVEYLINES\n 90\n3\n 70\n0\n"
                                             " 10\n0\n 20\n0\n 42\n0.5\n 10\n10\n 20\n0\n 10\n10\n 20\n10\n"
                                             "1001\nVYK\n1000\nROUTE\n"
                                             "  0\nENDSEC\n  0\nEOF\n";
    CDrawingLineSources sources;
    CSession session;
    session.SetLineFileReader(&sources);
    const int added = session.LoadDrawingLineFile(path.c_str(), false, false);
    std::filesystem::remove_all(folder);
    ASSERT_EQ(added, 1);
    ASSERT_EQ(session.GetLineCount(), 1);
    const CSurveyLine& route = *session.GetLine(0);
    EXPECT_EQ(route.name, "ROUTE");
    ASSERT_EQ(route.GetSectionCount(), 2);
    // A bulge is the tangent of a quarter of the arc's angle, and the radius is chord / (2
    // sin(angle / 2)). Here sin(2 atan 0.5) = 0.8, which gives 10 / 1.6 = 6.25.
    const double radius = 10.0 / (2.0 * std::sin(2.0 * std::atan(0.5)));
    EXPECT_NEAR(std::abs(route.Sections()[0].GetRadius()), radius, 1e-9);
    EXPECT_EQ(route.Sections()[1].GetRadius(), 0.0);
}

// A route of 20 sections, every fifth an arc.
CSurveyLine Route()
{
    std::vector<SectionDefinition> sections;
    double y = 0.0;
    for (int i = 0; i < 20; ++i) {
        // Sections 4, 9, 14 and 19 (from 0) are arcs. Each section starts at the point and KP
        // where the one before ends, so the route runs from KP 1000 to 3000.
        const double radius = i % 5 == 4 ? 400.0 : 0.0;
        sections.push_back(Straight(0, y, 0, y + 100, 1000 + y, 1100 + y, 0, 0, 0, 0, radius));
        y += 100;
    }
    return MakeLine("/routes.pro", "R1", sections);
}

// A point has no direction to set an offset from, so the builder must answer false.
TEST(WingLineTest, PointLineHasNoWingLine)
{
    Vyk::drawing::SetProgramFolder("");
    CSurveyLine point("/p.pro", "P", 0, 1, Vyk::ega_color(2));
    point.SetPoint(10, 20, 0, 0, 0);
    CDrawingLineSources sources;
    CSurveyLine wing;
    EXPECT_FALSE(sources.BuildWingLine(point, 25, wing));
}

TEST(WingLineTest, SessionBuildsTheWingLineFromTheDrawingCopy)
{
    Vyk::drawing::SetProgramFolder("");
    CDrawingLineSources sources;
    struct Case
    {
        double offset;
        double expectedX; // of the straight sections' points
        const char* name;
    };
    // An offset of 25 moves the straight sections to x = 25 and adds the offset to the name. With
    // 150 the session is expected to hand out the route itself, with its own name, position and
    // radii.
    for (const Case c : {Case{25, 25, "R1 (25)"}, Case{-25, -25, "R1 (-25)"}, Case{150, 0, "R1"}}) {
        CSession session;
        session.SetWingLineBuilder(&sources);
        session.AddLine(Route(), -1);
        CSession::sAddMainLine d = CSession::NewMainLineDescriptor();
        // Path, record number and kind match what Route and MakeLine give the line, namely
        // "/routes.pro", 1 and 2.
        std::strcpy(d.szPath, "/routes.pro");
        d.nRecNo = 1;
        d.nKind = 2;
        d.nWingOffset = 1;
        d.dWingOffset = c.offset;
        session.SetMainLineDescriptor(1, d);
        session.UpdateCurrentLine();
        const CSurveyLine* main = session.GetMainLine(1);
        ASSERT_NE(main, nullptr) << c.offset;
        EXPECT_EQ(main->name, c.name);
        ASSERT_EQ(main->GetSectionCount(), 20) << c.offset;
        // The route's KPs come along.
        EXPECT_NEAR(main->Sections()[0].GetDefinition().startKp, 1000, 1e-6) << c.offset;
        for (int i = 0; i < 20; ++i) {
            const SectionDefinition s = main->Sections()[static_cast<std::size_t>(i)].GetDefinition();
            if (i % 5 == 4) {
                // A parallel arc keeps its centre, so the radius changes by the offset: 400 - 25 =
                // 375 on one side, 400 + 25 = 425 on the other.
                const double expected = c.offset == 150 ? 400 : 400 - c.offset;
                EXPECT_NEAR(s.radius, expected, 1e-6) << i;
                continue;
            }
            EXPECT_NEAR(s.startX, c.expectedX, 1e-6) << c.offset << " " << i;
            EXPECT_NEAR(s.endX, c.expectedX, 1e-6) << c.offset << " " << i;
        }
    }
}

// Distances twice the grid ones; true lengths asked.
class DoubleHelper : public ITransformationHelper
{
public:
    bool IsValid() const override { return true; }
    GeodesicResult GeodesicInverse(const SectionPoint& a, const SectionPoint& b) const override
    {
        // Doubling makes a re-measured KP easy to tell from the grid one. Convergence 0 and an
        // unchanged Transform keep other effects out of the result.
        return {2.0 * std::hypot(b.x - a.x, b.y - a.y), 0.0};
    }
    double GridConvergence(const SectionPoint&) const override { return 0.0; }
    SectionPoint Transform(const SectionPoint& p) const override { return p; }
};

class TrueModes : public IProjectMeasureModes
{
public:
    int GetDistanceMode() const override { return 0; }
    int GetBearingMode() const override { return 0; }
};

TEST_F(DrawingLinesTest, TransformDrawingRecordRemeasuresItsKps)
{
    CSurveyLineTransformation transformation;
    const CSurveyLine line =
        MakeLine("/p.pro", "T",
                 {Straight(0, 0, 0, 1000, 0, 1000, 0, 0, 0, 0), Straight(0, 1000, 0, 1500, 1000, 1500, 0, 0, 0, 0)});
    const int set = WriteLineToDrawing(line, project);
    ASSERT_GT(set, 0);
    EXPECT_FALSE(TransformDrawingRecord(transformation, project, set, true)); // no settings yet
    transformation.SetHelper(std::make_unique<DoubleHelper>());
    transformation.SetSettings(std::make_unique<TrueModes>());
    ASSERT_TRUE(TransformDrawingRecord(transformation, project, set, true));
    // The lengths 1000 and 500 measure 2000 and 1000, so the KPs run 0, 2000, 3000, stored as 2.0
    // and 3.0.
    EXPECT_NEAR(Vertex(set, 2).kp, 2.0, 1e-9);
    EXPECT_NEAR(Vertex(set, 3).kp, 3.0, 1e-9);

    TMSegmentRecord records[2]{};
    // Built from the untouched line, not from the record transformed above, so the lengths are
    // doubled once here too.
    ASSERT_TRUE(LineToSegmentRecords(line, records, 2));
    ASSERT_TRUE(TransformVertexRecords(transformation, records, 2, true));
    EXPECT_NEAR(records[1].endKp, 3.0, 1e-9);
}

} // namespace

// The sessions' ZKF line files come through the same sources object: one line
// group with a named line and a point.
TEST(ZkfLineSourcesTest, ReadsTheLinesOfAZkfFile)
{
    using Vyk::zkf::tag;
    using Vyk::zkf::test::payload;
    Vyk::zkf::test::zkf_writer w;
    // Two nested groups hold one line; the three end calls below close the line, the inner and the
    // outer group in that order. The four doubles of "glin" are two points, (0,0) and (0,100), and
    // so make one section.
    w.begin(tag("grup"));
    w.begin(tag("grup"));
    w.begin(tag("line"));
    w.block(tag("name"), "pipe");
    w.short_block(tag("Idnr"), payload().put_u32(11));
    w.block(tag("glin"), payload().put(0.0).put(0.0).put(0.0).put(100.0));
    w.end();
    w.end();
    w.end();
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("vyk-zkf-sources-" + std::to_string(::getpid()) + ".zkf");
    {
        std::ofstream out(file, std::ios::binary);
        const std::string bytes = w.bytes();
        // Written by length, because the binary data may hold zero bytes.
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    CDrawingLineSources sources;
    const std::vector<CSurveyLine> lines = sources.ReadZkfLines(CString(file.c_str()), nullptr);
    std::filesystem::remove(file);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].name, "pipe");
    EXPECT_EQ(lines[0].GetSectionCount(), 1);
}
