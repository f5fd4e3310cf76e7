/*
 * Checks how line, area, point cloud and mesh blocks in zkf data become cad model objects. The
 * helpers build a small drawing, one group with one primitive whose inner blocks a lambda writes,
 * load it as a cad::group and hand back the child or the exception's text. The tests fix the
 * binary layout of the geometry blocks, the conversion of colours and sizes, and the object on
 * which attributes end up. They also fix the errors: an array payload must hold whole elements,
 * while a single value may run past its block but not past the stream.
 */
#include "cad/model/cad_primitive.h"
#include "cad/tests/zkf_test_writer.h"
#include "cad/zkf/zkf_geometry.h"
#include "cad/zkf/zkf_load.h"
#include "core/binary_read.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace zkf_geometry_test {

namespace cad = Vyk::cad;
namespace geom = Vyk::cad::geom;
namespace zkf = Vyk::zkf;
using zkf::tag;
using zkf::test::payload;
using zkf::test::zkf_writer;

constexpr double half_pi = std::numbers::pi / 2;

// start angle, end angle, centre x, centre y, radius, direction flag.
payload arc_payload(double a0, double a1, double cx, double cy, double r, std::uint8_t ccw)
{
    // Five doubles and the flag make 41 bytes, which load as a geom::arc. The 3D test appends two
    // heights, and the resulting 57 bytes load as a geom::arc_3d.
    payload p;
    p.put(a0).put(a1).put(cx).put(cy).put(r).put_u8(ccw);
    return p;
}

// Control point i is (i, 2i, 1) and knot i is i, with a count before each array. The counts are
// independent, so invalid combinations can be built as well.
payload spline_payload(std::uint32_t points, std::uint32_t knots)
{
    payload p;
    p.put_u32(points);
    for (std::uint32_t i = 0; i < points; ++i)
        p.put(double(i)).put(double(i) * 2).put(1.0);
    p.put_u32(knots);
    for (std::uint32_t i = 0; i < knots; ++i)
        p.put(double(i));
    return p;
}

// A drawing whose one group holds one primitive block (kind, flags) with the
// given inner blocks, written by fill.
template <class Fill>
std::string drawing_with(std::uint32_t kind, Fill fill, std::uint16_t flags = 1)
{
    // The flags go to the primitive's block. Their lowest bit has to stay set, or the block would
    // not be hierarchical and its inner blocks could not be reached.
    zkf_writer w;
    w.begin(tag("grup"));
    w.begin(kind, flags);
    fill(w);
    w.end();
    w.end();
    return w.bytes();
}

cad::group load_bytes(const std::string& bytes)
{
    // The stream is destroyed on return, so the group must have read what it needs while it was
    // constructed.
    zkf::memory_stream stream(bytes);
    return cad::group(stream, 0, 0);
}

template <class T, class Fill>
T load_one(std::uint32_t kind, Fill fill, std::uint16_t flags = 1)
{
    // The child is returned as a copy because the group ends here. The reference cast throws
    // std::bad_cast if the block was loaded as another type, and at throws if there is no child.
    cad::group g = load_bytes(drawing_with(kind, fill, flags));
    EXPECT_EQ(g.children.size(), 1u);
    return dynamic_cast<T&>(g.children.at(0));
}

template <class Fill>
std::string error_of(std::uint32_t kind, Fill fill)
{
    // An empty result means that the drawing was accepted.
    try {
        load_bytes(drawing_with(kind, fill));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(ZkfGeometry, ArcEndsFollowTheBearings)
{
    // Angles are bearings: 0 points along +y and they grow towards +x, so x = cx + r sin a and y =
    // cy + r cos a. Bearing 0 gives (0, 1) and pi/2 gives (1, 0).
    const auto line = load_one<cad::line>(
        tag("line"), [](zkf_writer& w) { w.block(tag("garc"), arc_payload(0.0, half_pi, 0.0, 0.0, 1.0, 1)); });
    ASSERT_EQ(line.segments.size(), 1u);
    const auto& arc = dynamic_cast<const geom::arc&>(line.segments[0]);
    EXPECT_EQ(arc.start_point.x, 0.0);
    EXPECT_EQ(arc.start_point.y, 1.0);
    EXPECT_EQ(arc.end_point.x, 1.0);
    // The cosine of the double nearest to pi/2 is about 6e-17 and not 0, hence the tolerance.
    EXPECT_NEAR(arc.end_point.y, 0.0, 1e-15);
    EXPECT_TRUE(arc.counterclockwise);
    EXPECT_EQ(arc.radius, 1.0);
    EXPECT_EQ(arc.end_angle, half_pi);
}

TEST(ZkfGeometry, Arc3dHeightsAndCentre)
{
    const auto line = load_one<cad::line>(tag("line"), [](zkf_writer& w) {
        w.block(tag("garc"), arc_payload(0.0, half_pi, 10.0, 20.0, 2.0, 0).put(2.0).put(4.0));
    });
    const auto& arc = dynamic_cast<const geom::arc_3d&>(line.segments.at(0));
    // The centre lies midway between the end heights, (2 + 4) / 2. In the plane the start is (10,
    // 20 + 2), and the end has x = 10 + 2.
    EXPECT_EQ(arc.centre_height, 3.0);
    EXPECT_EQ(arc.start_point.x, 10.0);
    EXPECT_EQ(arc.start_point.y, 22.0);
    EXPECT_EQ(arc.start_point.z, 2.0);
    EXPECT_EQ(arc.end_point.x, 12.0);
    EXPECT_EQ(arc.end_point.z, 4.0);
    EXPECT_FALSE(arc.counterclockwise);
}

TEST(ZkfGeometry, ShortArc3dReadsOnIntoTheNextBlock)
{
    // 16 bytes of arc, then a sibling block whose bytes give the rest of the 57.
    const auto line = load_one<cad::line>(tag("line"), [](zkf_writer& w) {
        // After these 16 bytes the arc needs 41 more: the 10-byte header of glin and 31 of its 48
        // payload bytes. glin is then read from its own start, so it still gives its three
        // vertices.
        w.block(tag("garc"), payload().put(0.0).put(half_pi));
        w.block(tag("glin"), payload().put(1.0).put(2.0).put(3.0).put(4.0).put(5.0).put(6.0));
    });
    ASSERT_EQ(line.segments.size(), 2u);
    const auto& arc = dynamic_cast<const geom::arc_3d&>(line.segments[0]);
    // The sibling's 10-byte header, then its doubles, fill the arc's fields.
    EXPECT_EQ(arc.start_angle, 0.0);
    EXPECT_EQ(arc.end_angle, half_pi);
    const auto& next = dynamic_cast<const geom::line&>(line.segments[1]);
    EXPECT_EQ(next.vertices.size(), 3u);
    EXPECT_EQ(next.vertices[2].y, 6.0);
}

TEST(ZkfGeometry, EllipticalArcCopiesItsParameters)
{
    const auto line = load_one<cad::line>(tag("line"), [](zkf_writer& w) {
        payload p;
        for (int i = 1; i <= 7; ++i)
            p.put(double(i));
        // The direction byte 2 loads as true, so the flag is not limited to 0 and 1.
        w.block(tag("gela"), p.put_u8(2));
    });
    const auto& arc = dynamic_cast<const geom::elliptical_arc&>(line.segments.at(0));
    EXPECT_EQ(arc.parameters, (std::array<double, 7>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(arc.direction);
    // The end points are not worked out from the parameters for this kind; they stay 0.
    EXPECT_EQ(arc.start_point.x, 0.0);
    EXPECT_EQ(arc.end_point.y, 0.0);
}

TEST(ZkfGeometry, PolylineLengths)
{
    const auto line = load_one<cad::line>(tag("line"), [](zkf_writer& w) {
        // An empty block still adds a segment, which is why three are expected.
        w.block(tag("glin"), "");
        w.block(tag("gl3d"), payload().put(1.0).put(2.0).put(3.0));
        w.block(tag("gl3d"), "");
    });
    ASSERT_EQ(line.segments.size(), 3u);
    EXPECT_TRUE(line.segments[0].is_empty());
    const auto& three = dynamic_cast<const geom::line_3d&>(line.segments[1]);
    ASSERT_EQ(three.vertices.size(), 1u);
    EXPECT_EQ(three.vertices[0].z, 3.0);
    EXPECT_TRUE(line.segments[2].is_empty());

    const std::string structure = "file has an inconsistent internal structure";
    // 40 bytes leave 8 over after two points of 16 bytes, and 25 leave 1 over after one point of
    // 24.
    EXPECT_EQ(error_of(tag("line"), [](zkf_writer& w) { w.block(tag("glin"), std::string(40, 'x')); }), structure);
    EXPECT_EQ(error_of(tag("line"), [](zkf_writer& w) { w.block(tag("gl3d"), std::string(25, 'x')); }), structure);
}

TEST(ZkfGeometry, LineColourAndSize)
{
    const auto line = load_one<cad::line>(tag("line"), [](zkf_writer& w) {
        w.short_block(tag("Colr"), payload().put_u8(255).put_u8(128).put_u8(0).put_u8(255));
        w.short_block(tag("Size"), payload().put(500.0f));
        w.block(tag("name"), "pipe");
    });
    // Size is divided by 1000 to give lwid, and the Colr bytes are divided by 255.
    EXPECT_EQ(line.double_attributes.at(tag("lwid")), 0.5);
    EXPECT_EQ(line.color_attributes.at(tag("lcol")), (cad::color{1.0f, 128.0f / 255.0f, 0.0f, 1.0f}));
    EXPECT_EQ(line.name(), "pipe");
}

TEST(ZkfGeometry, VertexAttributesGoToTheLastSegment)
{
    // glat names a key, and the value block after it fills that key on the segment loaded last.
    // The second vxmp replaces the first, so 3 and 4 remain. Once garc has been loaded it is the
    // target, so the arc holds zka1 and nothing else.
    const auto line = load_one<cad::line>(tag("line"), [](zkf_writer& w) {
        w.block(tag("glin"), payload().put(0.0).put(0.0).put(1.0).put(1.0));
        w.block(tag("glat"), payload().put(tag("vxmp")));
        w.block(tag("glvd"), payload().put(1.0).put(2.0));
        w.block(tag("glat"), payload().put(tag("vxmp")));
        w.block(tag("glvd"), payload().put(3.0).put(4.0));
        w.block(tag("glat"), payload().put(tag("klsi")));
        w.block(tag("glvi"), payload().put(std::int32_t{7}).put(std::int32_t{8}));
        w.block(tag("glat"), payload().put(tag("klsi")));
        w.block(tag("glvi"), "");
        w.block(tag("garc"), arc_payload(0, 1, 0, 0, 1, 0));
        w.block(tag("glat"), payload().put(tag("zka1")));
        w.block(tag("glvd"), payload().put(5.0).put(6.0));
    });
    ASSERT_EQ(line.segments.size(), 2u);
    const auto& first = dynamic_cast<const geom::vertex_attributes&>(line.segments[0]);
    EXPECT_EQ(first.double_vertex_attributes.at(tag("vxmp")), (std::vector<double>{3.0, 4.0}));
    // An empty value block leaves the values there.
    EXPECT_EQ(first.int_vertex_attributes.at(tag("klsi")), (std::vector<std::int32_t>{7, 8}));
    const auto& arc = dynamic_cast<const geom::vertex_attributes&>(line.segments[1]);
    EXPECT_EQ(arc.double_vertex_attributes.at(tag("zka1")), (std::vector<double>{5.0, 6.0}));
    EXPECT_EQ(arc.double_vertex_attributes.size(), 1u);

    EXPECT_EQ(error_of(tag("line"),
                       [](zkf_writer& w) {
                           w.block(tag("glin"), "");
                           w.block(tag("glat"), payload().put(tag("vxmp")));
                           // 12 bytes are one and a half doubles.
                           w.block(tag("glvd"), std::string(12, 'x'));
                       }),
              "file has an inconsistent internal structure");
}

TEST(ZkfGeometry, GlatWithoutValuesFails)
{
    const auto glin = [](zkf_writer& w) { w.block(tag("glin"), payload().put(0.0).put(0.0)); };
    const auto glat = [](zkf_writer& w) { w.block(tag("glat"), payload().put(tag("vxmp"))); };
    // Three situations share this error: the line ends after glat, no segment exists yet to take
    // the values, or the block after glat is not a value block.
    const std::string missing = "zkf::read_line: missing vertex attributes";
    EXPECT_EQ(error_of(tag("line"),
                       [&](zkf_writer& w) {
                           glin(w);
                           glat(w);
                       }),
              missing);
    EXPECT_EQ(error_of(tag("line"),
                       [&](zkf_writer& w) {
                           glat(w);
                           w.block(tag("glvd"), payload().put(1.0));
                       }),
              missing);
    EXPECT_EQ(error_of(tag("line"),
                       [&](zkf_writer& w) {
                           glin(w);
                           glat(w);
                           w.short_block(tag("Colr"), payload().put_u32(0));
                       }),
              missing);
}

TEST(ZkfGeometry, AreaEdgesAndTheirSegments)
{
    // An edge block opens a ring, and the geometry after it goes to that ring until the next edge.
    // Its byte 0 gives an outer ring and 3 an inner one.
    const auto area = load_one<cad::area>(tag("area"), [](zkf_writer& w) {
        // Before any edge: an outer ring is opened for it.
        w.block(tag("glin"), payload().put(0.0).put(0.0));
        w.block(tag("edge"), payload().put_u8(0));
        w.block(tag("gl3d"), payload().put(1.0).put(1.0).put(1.0));
        w.block(tag("garc"), arc_payload(0, 1, 0, 0, 1, 0));
        w.block(tag("edge"), payload().put_u8(3));
        w.block(tag("gnur"), spline_payload(4, 8));
        // glat means nothing in an area.
        w.block(tag("glat"), payload().put(tag("vxmp")));
        w.short_block(tag("Colr"), payload().put_u32(0xFFFFFFFFu));
        w.short_block(tag("Size"), payload().put(250.0f));
    });
    ASSERT_EQ(area.edges.size(), 3u);
    auto edge = area.edges.begin();
    EXPECT_FALSE(edge->inner);
    EXPECT_EQ(edge->segments.size(), 1u);
    ++edge;
    EXPECT_FALSE(edge->inner);
    ASSERT_EQ(edge->segments.size(), 2u);
    // This segment is the garc, which counts its two end points as vertices.
    EXPECT_EQ(edge->segments[1].vertex_count(), 2u);
    ++edge;
    EXPECT_TRUE(edge->inner);
    EXPECT_EQ(edge->segments.size(), 1u);
    // Size is scaled as for lines: 250 / 1000.
    EXPECT_EQ(area.double_attributes.at(tag("lwid")), 0.25);
    EXPECT_EQ(area.color_attributes.at(tag("lcol")), (cad::color{1, 1, 1, 1}));
    EXPECT_TRUE(area.int_attributes.empty());
}

TEST(ZkfGeometry, SplineDegreeFromTheCounts)
{
    // The degree is not stored but follows from the counts: knots - points - 1, here 8 - 4 - 1 =
    // 3. The four bytes after the knots are ignored.
    const auto line = load_one<cad::line>(
        tag("line"), [](zkf_writer& w) { w.block(tag("gnur"), spline_payload(4, 8).put_u32(0xDEADBEEF)); });
    const auto& spline = dynamic_cast<const geom::spline&>(line.segments.at(0));
    EXPECT_EQ(spline.degree, 3);
    EXPECT_EQ(spline.control_points.size(), 4u);
    EXPECT_EQ(spline.control_points[1].y, 2.0);
    EXPECT_EQ(spline.control_points[1].z, 1.0);
    EXPECT_EQ(spline.knots.size(), 8u);

    struct spline_case
    {
        std::string payload_bytes;
        std::string error;
    };
    // 4 points and 5 knots give degree 0. 2 points and 6 knots give degree 3, which needs 4
    // points. A count too large for the remaining bytes fails as an array, while a count that is
    // itself cut, here after 2 of its 4 bytes, fails as a single read.
    const spline_case cases[] = {
        {spline_payload(4, 5), "spline degree must be positive"},
        {spline_payload(2, 6), "spline does not have enough control points for the given polynomial degree"},
        {payload().put_u32(1000).put(1.0), "binary_read: array extends past the end of the input"},
        {payload().put_u32(0x0AAAAAABu), "binary_read: array extends past the end of the input"},
        {spline_payload(4, 0).bytes().substr(0, 4 + 4 * 24 + 2), "read_checked_buffer: read past end of buffer"},
        {spline_payload(2, 100).bytes().substr(0, 4 + 2 * 24 + 4 + 8),
         "binary_read: array extends past the end of the input"},
        {"", "read_checked_buffer: read past end of buffer"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(tag("line"), [&](zkf_writer& w) { w.block(tag("gnur"), c.payload_bytes); }), c.error);
    }
    // error_of keeps just the text, so this case catches the exception itself to check its type.
    // The 30 bytes hold the count, one point and 2 bytes of the next.
    try {
        load_bytes(drawing_with(
            tag("line"), [](zkf_writer& w) { w.block(tag("gnur"), spline_payload(1000, 0).bytes().substr(0, 30)); }));
        ADD_FAILURE() << "short spline accepted";
    } catch (const Vyk::end_of_buffer_read_error& e) {
        EXPECT_STREQ(e.what(), "binary_read: array extends past the end of the input");
    }
}

TEST(ZkfGeometry, PointCloud)
{
    const auto cloud = load_one<cad::point_cloud>(
        tag("pcld"),
        [](zkf_writer& w) {
            // These are two points of 24 bytes; the empty data block that follows does not remove
            // them.
            w.block(tag("data"), payload().put(1.0).put(2.0).put(3.0).put(4.0).put(5.0).put(6.0));
            w.block(tag("data"), "");
            w.block(tag("decm"), payload().put_u32(10));
            w.short_block(tag("Size"), payload().put(500.0f));
            w.short_block(tag("Colr"), payload().put_u8(0).put_u8(0).put_u8(255).put_u8(255));
        },
        0x0003);
    ASSERT_EQ(cloud.points.size(), 2u);
    EXPECT_EQ(cloud.points[1].z, 6.0);
    // Key 1021 is present with block flags 0x0003 and absent from the plain cloud loaded with
    // 0x0001.
    EXPECT_EQ(cloud.int_attributes.at(1021), 1);
    EXPECT_EQ(cloud.int_attributes.at(1024), 10);
    // Unlike for lines and areas, Size is kept unscaled, 500 and not 0.5. The keys differ too:
    // fsiz and fncl take the place of lwid and lcol.
    EXPECT_EQ(cloud.double_attributes.at(tag("fsiz")), 500.0);
    EXPECT_EQ(cloud.color_attributes.at(tag("fncl")), (cad::color{0, 0, 1, 1}));

    const auto plain = load_one<cad::point_cloud>(
        tag("pcld"), [](zkf_writer&) {}, 0x0001);
    EXPECT_FALSE(plain.int_attributes.contains(1021));
    EXPECT_EQ(error_of(tag("pcld"), [](zkf_writer& w) { w.block(tag("data"), std::string(23, 'x')); }),
              "file has an inconsistent internal structure");
}

TEST(ZkfGeometry, TriangleMesh)
{
    const auto mesh = load_one<cad::triangle_mesh>(tag("tmsh"), [](zkf_writer& w) {
        w.block(tag("vtcs"),
                payload().put(0.0).put(0.0).put(0.0).put(1.0).put(0.0).put(0.0).put(0.0).put(1.0).put(0.0));
        // Indices are kept as they come.
        w.block(tag("trgs"), payload().put_u32(0).put_u32(1).put_u32(7));
        w.short_block(tag("Colr"), payload().put_u8(255).put_u8(0).put_u8(0).put_u8(255));
    });
    EXPECT_EQ(mesh.vertices.size(), 3u);
    ASSERT_EQ(mesh.triangles.size(), 1u);
    // Index 7 is out of range for three vertices and still loads without an error, so code that
    // uses the triangles has to check the indices itself.
    EXPECT_EQ(mesh.triangles[0][2], 7u);
    EXPECT_EQ(mesh.color_attributes.at(tag("lcol")), (cad::color{1, 0, 0, 1}));
    // 13 bytes are one triangle of 12 bytes and 1 byte over.
    EXPECT_EQ(error_of(tag("tmsh"), [](zkf_writer& w) { w.block(tag("trgs"), std::string(13, 'x')); }),
              "file has an inconsistent internal structure");
    // 16 bytes are two doubles, short of one vertex of 24 bytes.
    EXPECT_EQ(error_of(tag("tmsh"), [](zkf_writer& w) { w.block(tag("vtcs"), std::string(16, 'x')); }),
              "file has an inconsistent internal structure");
}

// Values that would cross the end of the stream fail instead of keeping
// undefined bytes. Each drawing ends with the block shown, whose payload is
// shorter than its value.
TEST(ZkfGeometry, ValuesCrossingTheEndOfTheStreamFail)
{
    struct end_case
    {
        const char* name;
        std::uint32_t kind;
        std::uint32_t block;
        std::string bytes;
    };
    // The 3D arc of 16 bytes lacks 41 of its 57 bytes and the elliptical arc of 50 lacks 7. The
    // 'x' bytes themselves do no harm, since they are read as plain numbers.
    const end_case cases[] = {
        {"2D arc", tag("line"), tag("garc"), std::string(41 - 1, 'x')},
        {"3D arc", tag("line"), tag("garc"), std::string(16, 'x')},
        {"elliptical arc", tag("line"), tag("gela"), std::string(50, 'x')},
        {"double attribute", tag("line"), tag("time"), std::string(4, 'x')},
        {"integer attribute", tag("icon"), tag("styl"), ""},
        {"colour attribute", tag("area"), tag("lcol"), "ab"},
        {"position", tag("labl"), tag("pos3"), std::string(16, 'x')},
        {"radius", tag("icon"), tag("rad1"), ""},
        {"edge", tag("area"), tag("edge"), ""},
        {"decm", tag("pcld"), tag("decm"), "ab"},
    };
    for (const auto& c : cases) {
        const std::string bytes = drawing_with(c.kind, [&](zkf_writer& w) { w.block(c.block, c.bytes); });
        try {
            load_bytes(bytes);
            ADD_FAILURE() << c.name << " read past the end of the stream";
        } catch (const zkf::unexpected_eof_error& e) {
            EXPECT_STREQ(e.what(), "file stream ends unexpectedly") << c.name;
        }
        // With one more block after it the read takes that block's bytes.
        zkf_writer padded;
        // substr(8) drops the file header, because padded writes its own. The added block brings
        // 10 + 64 = 74 bytes, more than the 41 that the short 3D arc lacks.
        padded.raw(bytes.substr(8)).block(tag("padd"), std::string(64, '\0'));
        EXPECT_NO_THROW(load_bytes(padded.bytes())) << c.name;
    }

    // glat: the key crosses the end.
    zkf_writer glat;
    // The key takes 4 bytes but the stream ends after 2, so the read fails before a value block is
    // looked for.
    glat.begin(tag("grup")).begin(tag("line")).block(tag("glin"), "").block(tag("glat"), "ab").end().end();
    EXPECT_THROW(load_bytes(glat.bytes()), zkf::unexpected_eof_error);
}

} // namespace zkf_geometry_test
