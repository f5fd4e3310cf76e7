/*
 * Checks how ZKF drawings become survey lines. The tests compose a file in memory with zkf_writer,
 * save it to a temporary folder and compare what read_zkf_line_file returns with the values
 * written. Small helpers write single primitives, and usual_group combines five of them, three of
 * which come back as lines when the group is not WGS84. Two fake transformation helpers replace a
 * real grid conversion: one shifts x, the other refuses far points. The last test goes a level
 * lower and sets the error-tolerant group loader against the strict one.
 */
#include "cad/model/zkf_line_file.h"

#include "cad/tests/cad_test_support.h"
#include "cad/tests/zkf_test_writer.h"
#include "cad/zkf/zkf_load.h"
#include "survey/line_transformation.h"

#include <gtest/gtest.h>

#include <limits>

#include <memory>
#include <string>
#include <vector>

namespace zkf_line_file_test {

namespace cad = Vyk::cad;
using Vyk::zkf::tag;
using Vyk::zkf::test::payload;
using Vyk::zkf::test::zkf_writer;

const Vyk::color black{0, 0, 0, 1};
const Vyk::color red{1, 0, 0, 1};
const Vyk::color green{0, 1, 0, 1};

// A null name writes no name block at all, which is how usual_group gets its unnamed line; the
// identifier is written in either case.
void named(zkf_writer& w, const char* name, std::uint32_t id)
{
    if (name)
        w.block(tag("name"), name);
    w.short_block(tag("Idnr"), payload().put_u32(id));
}

// The values are x, y pairs of consecutive vertices, and n vertices give n - 1 sections: 0, 0,
// 100, 0, 100, 100 is three vertices and comes back as two sections.
void polyline(zkf_writer& w, std::initializer_list<double> xy)
{
    payload p;
    for (double v : xy)
        p.put(v);
    w.block(tag("glin"), p);
}

void line(zkf_writer& w, const char* name, std::uint32_t id, std::uint32_t lcol = 0, bool mark = false)
{
    w.begin(tag("line"));
    named(w, name, id);
    // 0 stands for "no colour block", so the line then depends on its group's colour or on the
    // fallback.
    if (lcol)
        w.block(tag("lcol"), payload().put_u32(lcol));
    // This block keeps a named line out of the result: "mark" in usual_group has a name and an
    // identifier, yet the tests expect no such line.
    if (mark)
        w.block(tag("klsi"), payload().put(std::int32_t{3}));
    polyline(w, {0, 0, 0, 100});
    w.end();
}

void icon(zkf_writer& w, const char* name, std::uint32_t id)
{
    w.begin(tag("icon"));
    named(w, name, id);
    // The numbers all differ so that a mixed-up field shows: zka1 comes back under kTagSos1, zka2
    // under kTagEos2 and rad1 as the radius of the section.
    w.block(tag("pos3"), payload().put(5.0).put(6.0).put(7.0));
    w.block(tag("zka1"), payload().put(1.5));
    w.block(tag("zka2"), payload().put(2.5));
    w.block(tag("rad1"), payload().put(25.0));
    w.end();
}

void area(zkf_writer& w, const char* name, std::uint32_t id)
{
    w.begin(tag("area"));
    named(w, name, id);
    w.block(tag("edge"), payload().put_u8(0));
    polyline(w, {0, 0, 100, 0, 100, 100});
    w.end();
}

// A line group of the usual five primitives.
void usual_group(zkf_writer& w, std::uint32_t lcol, const char* wkte = nullptr)
{
    w.begin(tag("grup"));
    if (lcol)
        w.block(tag("lcol"), payload().put_u32(lcol));
    if (wkte)
        w.block(tag("wkte"), wkte);
    // The colour bytes run alpha, red, green, blue from the high end, so 0xFF00FF00 is opaque
    // green. It must differ from the group colours in use, or the tests could not tell that a
    // line's own colour wins over its group's.
    line(w, "pipe", 11, 0xFF00FF00u);
    icon(w, "anchor", 12);
    line(w, nullptr, 13);
    line(w, "mark", 14, 0, true);
    area(w, "zone", 15);
    w.end();
}

// Adds 1000 to x.
class shift_helper : public ITransformationHelper
{
public:
    bool IsValid() const override { return true; }
    GeodesicResult GeodesicInverse(const SectionPoint&, const SectionPoint&) const override { return {}; }
    double GridConvergence(const SectionPoint&) const override { return 0.0; }
    // y, z and kp pass through, so a vertex at x = 0 must arrive at exactly 1000; 2000 would mean
    // it was transformed twice.
    SectionPoint Transform(const SectionPoint& p) const override { return {p.x + 1000.0, p.y, p.z, p.kp}; }
};

class ZkfLineFile : public ::testing::Test
{
protected:
    std::vector<CSurveyLine> read(const std::string& name, const std::string& bytes,
                                  const CSurveyLineTransformation* transformation = nullptr)
    {
        // The path is kept for the tests that compare it with the path in the lines or read the
        // same file again; the next call replaces it.
        path = folder.save(name, bytes).string();
        return cad::read_zkf_line_file(CString(path.c_str()), transformation);
    }

    cad_test_support::temp_folder folder;
    std::string path;
};

TEST_F(ZkfLineFile, NamedPointsLinesAndAreas)
{
    zkf_writer w;
    w.begin(tag("grup"));
    usual_group(w, 0xFFFF0000u);
    w.end();
    const std::vector<CSurveyLine> lines = read("lines.zkf", w.bytes());

    // This has to stop the test on a mismatch, because the loop below uses the number of lines
    // read as an index into the three expected entries.
    ASSERT_EQ(lines.size(), 3u);
    struct expected_line
    {
        const char* name;
        int id;
        int kind;
        int sections;
        Vyk::color colour;
    };
    const expected_line expected[] = {
        {"pipe", 11, CSurveyLine::KIND_LINE, 1, green},
        {"anchor", 12, CSurveyLine::KIND_POINT, 1, red},
        {"zone", 15, CSurveyLine::KIND_ROUTE, 2, red},
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(lines[i].name, expected[i].name);
        EXPECT_EQ(lines[i].GetPathNarrow(), path);
        EXPECT_EQ(lines[i].id, expected[i].id);
        EXPECT_EQ(lines[i].kind, expected[i].kind);
        EXPECT_EQ(lines[i].GetSectionCount(), expected[i].sections);
        EXPECT_EQ(lines[i].colour, expected[i].colour);
    }
    const CSection& point = lines[1].Sections().front();
    EXPECT_EQ(point.GetStart().x, 5.0);
    EXPECT_EQ(point.GetStart().y, 6.0);
    EXPECT_EQ(point.GetStart().z, 7.0);
    EXPECT_EQ(point.GetRadius(), 25.0);
    EXPECT_EQ(point.GetAttribute(kTagSos1), 1.5);
    EXPECT_EQ(point.GetAttribute(kTagEos2), 2.5);
    // An area of another group is not closed: its ring stays a route.
    EXPECT_EQ(lines[2].Sections().back().GetEnd().x, 100.0);
    // A closed ring would have a third section back to (0, 0). Ending at (100, 100) shows that
    // none was added.
    EXPECT_EQ(lines[2].Sections().back().GetEnd().y, 100.0);
}

TEST_F(ZkfLineFile, ColourFallsBackToOpaqueBlack)
{
    zkf_writer w;
    w.begin(tag("grup"));
    // With 0 the group gets no lcol block. The pipe keeps its own green, while anchor and zone
    // have no colour to inherit.
    usual_group(w, 0);
    w.end();
    const std::vector<CSurveyLine> lines = read("black.zkf", w.bytes());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].colour, green);
    EXPECT_EQ(lines[1].colour, black);
    EXPECT_EQ(lines[2].colour, black);
}

TEST_F(ZkfLineFile, Wgs84GroupMovesAreaVerticesAndDropsPoints)
{
    zkf_writer w;
    w.begin(tag("grup"));
    usual_group(w, 0, "WGS84");
    // Only an exact "WGS84" counts.
    usual_group(w, 0, "WGS84 ");
    w.end();

    CSurveyLineTransformation transformation;
    transformation.SetHelper(std::make_unique<shift_helper>());
    const std::vector<CSurveyLine> lines = read("wgs84.zkf", w.bytes(), &transformation);
    // Two lines come from the first group, pipe and zone, and three from the second, where the
    // trailing blank makes it an ordinary group that keeps its anchor.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].name, "pipe");
    // The pipe lies in the WGS84 group too but is not shifted: there the transformation applies to
    // the vertices of areas.
    EXPECT_EQ(lines[0].Sections().front().GetStart().x, 0.0);
    const CSurveyLine& zone = lines[1];
    EXPECT_EQ(zone.name, "zone");
    EXPECT_EQ(zone.id, 15);
    EXPECT_EQ(zone.kind, CSurveyLine::KIND_ROUTE);
    ASSERT_EQ(zone.GetSectionCount(), 2);
    // The ring 0, 100, 100 in x becomes 1000, 1100, 1100, while y stays as written.
    EXPECT_EQ(zone.Sections()[0].GetStart().x, 1000.0);
    EXPECT_EQ(zone.Sections()[0].GetEnd().x, 1100.0);
    EXPECT_EQ(zone.Sections()[1].GetEnd().x, 1100.0);
    EXPECT_EQ(zone.Sections()[1].GetEnd().y, 100.0);
    for (const CSection& s : zone.Sections())
        EXPECT_EQ(s.GetRadius(), 0.0);
    EXPECT_EQ(lines[2].name, "pipe");
    EXPECT_EQ(lines[3].name, "anchor");
    EXPECT_EQ(lines[4].Sections().front().GetStart().x, 0.0);

    // Without a transformation the vertices stay where they are.
    const std::vector<CSurveyLine> plain = cad::read_zkf_line_file(CString(path.c_str()), nullptr);
    // Still five: the anchor is dropped because of the group's wkte, whether or not there is a
    // transformation.
    ASSERT_EQ(plain.size(), 5u);
    EXPECT_EQ(plain[1].Sections()[0].GetStart().x, 0.0);
}

// Refuses points with x beyond 50, as a transformer refuses a latitude beyond
// the pole (non-finite coordinates); adds 1000 to x of the others.
class refusing_helper : public shift_helper
{
public:
    SectionPoint Transform(const SectionPoint& p) const override
    {
        constexpr double refused = std::numeric_limits<double>::quiet_NaN();
        // The limit applies to the x passed in, before the shift: 10 gives 1010, and 100 is
        // refused.
        return p.x > 50.0 ? SectionPoint{refused, refused, refused, p.kp} : shift_helper::Transform(p);
    }
};

// An area with a vertex the transformation refuses gives no line: its input
// degrees used to stand among the others' grid metres.
TEST_F(ZkfLineFile, Wgs84AreaWithARefusedVertexIsLeftOut)
{
    zkf_writer w;
    w.begin(tag("grup"));
    w.begin(tag("grup"));
    w.block(tag("wkte"), "WGS84");
    // Its first vertex, at x = 0, is accepted and the two at x = 100 are refused, so the area
    // would be a mix of good and non-finite points if it were kept.
    area(w, "beyond", 1);
    // Written out by hand because area() has a fixed ring that reaches x = 100; this one ends at
    // 10 and passes the helper.
    w.begin(tag("area"));
    named(w, "within", 2);
    w.block(tag("edge"), payload().put_u8(0));
    polyline(w, {0, 0, 10, 0, 10, 10});
    w.end();
    w.end();
    w.end();

    CSurveyLineTransformation transformation;
    transformation.SetHelper(std::make_unique<refusing_helper>());
    const std::vector<CSurveyLine> lines = read("refused.zkf", w.bytes(), &transformation);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].name, "within");
    ASSERT_EQ(lines[0].GetSectionCount(), 2);
    EXPECT_EQ(lines[0].Sections()[1].GetEnd().x, 1010.0);
}

TEST_F(ZkfLineFile, Wgs84AreaNeedsAPolylineFirst)
{
    zkf_writer w;
    w.begin(tag("grup"));
    w.begin(tag("grup"));
    w.block(tag("wkte"), "WGS84");
    w.begin(tag("area"));
    named(w, "arc first", 1);
    w.block(tag("edge"), payload().put_u8(0));
    // The arc stands before a polyline that would be enough by itself, so it is the order of the
    // segments that rules this area out.
    w.block(tag("garc"), payload().put(0.0).put(1.0).put(0.0).put(0.0).put(10.0).put_u8(0));
    polyline(w, {0, 0, 100, 0, 100, 100});
    w.end();
    w.begin(tag("area"));
    named(w, "two points", 2);
    w.block(tag("edge"), payload().put_u8(0));
    // The polyline does come first here, but two vertices enclose nothing, so this area gives no
    // line either.
    polyline(w, {0, 0, 100, 0});
    w.end();
    w.end();
    w.end();
    EXPECT_TRUE(read("arc.zkf", w.bytes()).empty());
}

TEST_F(ZkfLineFile, ReadErrorKeepsTheWholeGroupsBefore)
{
    zkf_writer w;
    w.begin(tag("grup"));
    usual_group(w, 0);
    // The offset at which the second group begins, taken while the writer holds the first group
    // complete and nothing after it.
    const std::size_t second = w.bytes().size();
    w.begin(tag("grup"));
    line(w, "second", 21);
    line(w, "third", 22);
    w.end();
    w.end();
    const std::string whole = w.bytes();
    // Three lines from the usual group and two from the second prove that the uncut file is
    // readable, so the losses below come from the cuts alone.
    ASSERT_EQ(read("whole.zkf", whole).size(), 5u);

    // Cut inside the second group's last line: its first line was read in
    // full, but the group was not.
    const std::vector<CSurveyLine> lines = read("cut.zkf", whole.substr(0, whole.size() - 10));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].name, "pipe");
    EXPECT_EQ(lines[2].name, "zone");

    // Twenty bytes cover the ten-byte block headers of the group and of its first line, so the cut
    // falls before any content of that line.
    EXPECT_EQ(read("cut-early.zkf", whole.substr(0, second + 20)).size(), 3u);

    // A damaged block inside the second group: the group is left out whole.
    zkf_writer damaged;
    damaged.begin(tag("grup"));
    usual_group(damaged, 0);
    damaged.begin(tag("grup"));
    line(damaged, "second", 21);
    damaged.begin(tag("line"));
    named(damaged, "damaged", 22);
    polyline(damaged, {0, 0, 1, 1});
    damaged.block(tag("glat"), payload().put(tag("vxmp"))); // no values follow
    damaged.end();
    damaged.end();
    // An intact group after the damaged one. The count of 3 below shows that reading ends at the
    // error instead of resuming behind it.
    usual_group(damaged, 0);
    damaged.end();
    ASSERT_EQ(read("damaged.zkf", damaged.bytes()).size(), 3u);
    // Eight bytes are too few for even one ten-byte block header, so there is no group to keep.
    EXPECT_TRUE(read("header-only.zkf", whole.substr(0, 8)).empty());
    EXPECT_TRUE(read("not-zkf.zkf", "plain text, no ZKF").empty());
}

TEST_F(ZkfLineFile, MissingFileGivesNone)
{
    // The path is built by hand because read() would create the file first.
    const std::string missing = (folder.path() / "missing.zkf").string();
    EXPECT_TRUE(cad::read_zkf_line_file(CString(missing.c_str()), nullptr).empty());
}

TEST_F(ZkfLineFile, XbcContainer)
{
    zkf_writer w;
    w.begin(tag("grup"));
    usual_group(w, 0xFFFF0000u);
    w.end();
    // read() saves bare ZKF bytes, so the container is written here directly. The lines must carry
    // the path of the container file.
    const auto file = folder.path() / "lines.xbc";
    cad_test_support::write_xbc(file, w.bytes());
    const std::vector<CSurveyLine> lines = cad::read_zkf_line_file(CString(file.string().c_str()), nullptr);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].name, "anchor");
    EXPECT_EQ(lines[1].GetPathNarrow(), file.string());
}

TEST(ZkfLoadUpToError, KeepsWholeChildrenWithUniqueIds)
{
    cad_test_support::temp_folder folder;
    zkf_writer w;
    w.begin(tag("grup"));
    for (int i = 0; i < 3; ++i) {
        w.begin(tag("icon"));
        // All three icons claim identifier 5, so the loader has to renumber two of them.
        w.short_block(tag("Idnr"), payload().put_u32(5));
        w.block(tag("pos3"), payload().put(1.0).put(2.0).put(3.0));
        w.end();
    }
    w.end();
    const std::string whole = w.bytes();

    cad::group full;
    // The returned text is the error, empty on success. This call also saves the file that the
    // strict load below opens.
    EXPECT_EQ(Vyk::zkf::load_group_up_to_error(folder.save("whole.zkf", whole), full), "");
    cad::group strict;
    Vyk::zkf::load_group(folder.path() / "whole.zkf", strict);
    ASSERT_EQ(full.children.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(full.children[i].id, strict.children[i].id);

    // Cut inside the third icon's position: that icon is left out, the
    // duplicate identifier of the second is renumbered all the same.
    cad::group cut;
    // Four bytes less leave the last coordinate, an eight-byte double, half written.
    EXPECT_NE(Vyk::zkf::load_group_up_to_error(folder.save("cut.zkf", whole.substr(0, whole.size() - 4)), cut), "");
    ASSERT_EQ(cut.children.size(), 2u);
    EXPECT_EQ(cut.children[0].id, 5u);
    EXPECT_NE(cut.children[1].id, 5u);
    // The same cut file makes the strict loader throw, which is the difference between the two
    // functions.
    EXPECT_THROW(Vyk::zkf::load_group(folder.path() / "cut.zkf", strict), std::exception);

    cad::group missing;
    // A file that cannot be opened is reported through the text as well, not by an exception.
    EXPECT_NE(Vyk::zkf::load_group_up_to_error(folder.path() / "missing.zkf", missing), "");
    EXPECT_TRUE(missing.children.empty());
}

} // namespace zkf_line_file_test
