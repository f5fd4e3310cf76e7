/*
 * Fills lines, areas, point clouds and triangle meshes from the blocks of a range. Each reader
 * loops over the range, takes the tags special to its primitive and hands the rest to
 * read_attributes. Lines and areas share read_segment, which appends to the segment list it is
 * given, so block order decides where a segment belongs. Single values are read from the stream
 * where header() left it, while arcs are copied whole into a packed record and splines into a
 * buffer first.
 */
#include "cad/zkf/zkf_geometry.h"

#include "cad/zkf/zkf_attributes.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace Vyk::zkf {

namespace zkf_geometry_detail {

constexpr std::uint32_t point_cloud_flag_key = 1021;
// Both keys are plain numbers in int_attributes: the decm value is filed under this one and not
// under its own tag.
constexpr std::uint32_t point_cloud_decm_key = 1024;

// Fixed-layout payloads are read whole and unpacked: the 3D arc's heights lie
// at unaligned offsets.
template <std::size_t N>
struct packed_record
{
    std::uint8_t bytes[N];

    // The caller must keep offset + 8 within N; the furthest read is the 3D arc's end height, 49 +
    // 8 = 57.
    double real(std::size_t offset) const
    {
        double value;
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    }
    bool flag(std::size_t offset) const { return bytes[offset] != 0; }
};

template <std::size_t N>
packed_record<N> read_record(file_iterator& it)
{
    // Puts the stream at the payload. N bytes are then read whatever length the header gives,
    // while advance() still goes by the header.
    it.header();
    packed_record<N> record;
    it.read(record.bytes, N);
    return record;
}

// The point at bearing a (from +y towards +x) on the circle.
vertex<double> point_on_circle(const vertex<double>& centre, double radius, double bearing)
{
    // Sine goes with x and cosine with y because the bearing starts at +y: centre (10, 20) and
    // radius 5 give (10, 25) at 0 and (15, 20) at a quarter turn.
    return {centre.x + radius * std::sin(bearing), centre.y + radius * std::cos(bearing)};
}

// An empty payload leaves the array as it was.
template <class T>
void read_array_unless_empty(file_iterator& it, std::vector<T>& out)
{
    // read_payload_array would resize out to zero here and so drop what an earlier block had
    // stored.
    if (it.length() != 0)
        it.read_payload_array(out);
}

[[noreturn]] void throw_missing_vertex_attributes()
{
    // A plain std::runtime_error, so a handler for read_error does not catch it.
    throw std::runtime_error("zkf::read_line: missing vertex attributes");
}

// glin, gl3d, garc, gela and gnur, appended to segments; false for other tags.
bool read_segment(std::uint32_t block_tag, file_iterator& it, cad::geom::primitive_vector& segments)
{
    switch (block_tag) {
    case tag("glin"): {
        auto* segment = new cad::geom::line;
        // Appended before its vertices are read, so a read that throws leaves no segment outside
        // the list.
        segments.push_back(segment);
        read_line_vertices(it, *segment);
        return true;
    }
    case tag("gl3d"): {
        auto* segment = new cad::geom::line_3d;
        segments.push_back(segment);
        read_array_unless_empty(it, segment->vertices);
        return true;
    }
    case tag("garc"):
        // Five doubles and a flag byte make 41 bytes. Any other length is read as the 3D form,
        // which adds two heights for 57.
        if (it.length() == 41)
            segments.push_back(new cad::geom::arc(read_arc(it)));
        else
            segments.push_back(new cad::geom::arc_3d(read_arc_3d(it)));
        return true;
    case tag("gela"): segments.push_back(new cad::geom::elliptical_arc(read_elliptical_arc(it))); return true;
    case tag("gnur"): segments.push_back(new cad::geom::spline(read_spline(it))); return true;
    // Tells read_line that the tag is still to be handled.
    default: return false;
    }
}

// glat at it: the key, then the glvi or glvd block that must follow, into
// the last segment. Leaves it at the value block.
void read_vertex_attributes(file_iterator& it, const file_iterator& end, cad::line& line)
{
    it.header();
    const auto key = it.read<std::uint32_t>();
    // Moves the caller's own iterator, so the advance of the loop in read_line then steps past the
    // value block and does not see it as a block of its own.
    it.advance();
    // The end is tested before header() is called again, since no block starts there. The
    // attributes belong to the segment read last, so a glat block must follow its segment.
    if (it == end || line.segments.empty())
        throw_missing_vertex_attributes();
    // Null for a segment type that does not derive from vertex_attributes.
    auto* segment = dynamic_cast<cad::geom::vertex_attributes*>(&line.segments.back());
    if (!segment)
        throw_missing_vertex_attributes();
    const std::uint32_t value_tag = it.header().tag;
    if (value_tag == tag("glvi"))
        read_array_unless_empty(it, segment->int_vertex_attributes[key]);
    else if (value_tag == tag("glvd"))
        read_array_unless_empty(it, segment->double_vertex_attributes[key]);
    else
        throw_missing_vertex_attributes();
}

double read_size(file_iterator& it)
{
    // Reads where the stream stands, so header() must have been called for this block.
    return static_cast<double>(it.read<float>());
}

} // namespace zkf_geometry_detail

void read_line_vertices(file_iterator& it, cad::geom::line& segment)
{
    zkf_geometry_detail::read_array_unless_empty(it, segment.vertices);
}

cad::geom::arc read_arc(file_iterator& it)
{
    const auto record = zkf_geometry_detail::read_record<41>(it);
    cad::geom::arc arc;
    arc.start_angle = record.real(0);
    arc.end_angle = record.real(8);
    arc.centre = {record.real(16), record.real(24)};
    arc.radius = record.real(32);
    arc.counterclockwise = record.flag(40);
    // The file holds only the angles, so both end points are computed, after centre and radius are
    // set. Counterclockwise has no part in it.
    arc.start_point = zkf_geometry_detail::point_on_circle(arc.centre, arc.radius, arc.start_angle);
    arc.end_point = zkf_geometry_detail::point_on_circle(arc.centre, arc.radius, arc.end_angle);
    return arc;
}

cad::geom::arc_3d read_arc_3d(file_iterator& it)
{
    const auto record = zkf_geometry_detail::read_record<57>(it);
    cad::geom::arc_3d arc;
    arc.start_angle = record.real(0);
    arc.end_angle = record.real(8);
    arc.centre = {record.real(16), record.real(24)};
    arc.radius = record.real(32);
    arc.counterclockwise = record.flag(40);
    // The heights follow the flag byte at 40, hence the odd offsets 41 and 49.
    const double start_height = record.real(41);
    const double end_height = record.real(49);
    arc.start_point = {zkf_geometry_detail::point_on_circle(arc.centre, arc.radius, arc.start_angle), start_height};
    arc.end_point = {zkf_geometry_detail::point_on_circle(arc.centre, arc.radius, arc.end_angle), end_height};
    // Halfway between the ends: heights 2 and 5 give 3.5.
    arc.centre_height = (start_height + end_height) * 0.5;
    return arc;
}

cad::geom::elliptical_arc read_elliptical_arc(file_iterator& it)
{
    const auto record = zkf_geometry_detail::read_record<57>(it);
    cad::geom::elliptical_arc arc;
    // The flag at 56 leaves room for seven doubles; an eighth parameter would read past the
    // record.
    for (std::size_t i = 0; i < arc.parameters.size(); ++i)
        arc.parameters[i] = record.real(8 * i);
    arc.direction = record.flag(56);
    return arc;
}

cad::geom::spline read_spline(file_iterator& it)
{
    buffer_cursor cursor = read_payload(it);
    std::vector<vertex3d<double, double>> points;
    // Points must be read before knots, as the cursor moves on from one array to the next.
    read_record_array(cursor, points);
    std::vector<double> knots;
    cursor.read_array(knots);
    // Both counts are bounded by the payload, so the difference fits.
    const auto degree = static_cast<std::int64_t>(knots.size()) - static_cast<std::int64_t>(points.size()) - 1;
    return cad::geom::spline(std::move(points), std::move(knots), static_cast<std::int32_t>(degree));
}

void read_line(file_iterator it, cad::line& line)
{
    const auto e = it.end();
    for (; it != e; it.advance()) {
        const std::uint32_t block_tag = it.header().tag;
        // Segment tags are done at this point; continue still runs the loop's advance.
        if (zkf_geometry_detail::read_segment(block_tag, it, line.segments))
            continue;
        switch (block_tag) {
        // Shares its key with the lcol block that read_attributes handles, so the later of the two
        // in the file wins.
        case tag("Colr"): line.color_attributes[tag("lcol")] = read_rgba_color(it); break;
        // Stored as a thousandth of the number in the file: 250 becomes 0.25.
        case tag("Size"): line.double_attributes[tag("lwid")] = zkf_geometry_detail::read_size(it) / 1000.0; break;
        case tag("glat"): zkf_geometry_detail::read_vertex_attributes(it, e, line); break;
        default: read_attributes(block_tag, it, line); break;
        }
    }
}

void read_area(file_iterator it, cad::area& area)
{
    for (const auto e = it.end(); it != e; it.advance()) {
        const std::uint32_t block_tag = it.header().tag;
        switch (block_tag) {
        case tag("Colr"): area.color_attributes[tag("lcol")] = read_rgba_color(it); break;
        case tag("Size"): area.double_attributes[tag("lwid")] = zkf_geometry_detail::read_size(it) / 1000.0; break;
        case tag("edge"): {
            const auto inner = it.read<std::uint8_t>();
            // Opens a ring that collects the segments up to the next edge block. The flag byte is
            // read first, so a failed read adds no ring.
            area.edges.push_back(cad::area_edge{});
            area.edges.back().inner = inner != 0;
            break;
        }
        case tag("glin"):
        case tag("gl3d"):
        case tag("garc"):
        case tag("gela"):
        case tag("gnur"):
            // Segments before the first edge open an outer ring of their own.
            if (area.edges.empty())
                area.edges.push_back(cad::area_edge{});
            // The result can be ignored because the case labels are exactly the tags read_segment
            // accepts. The blocks glin, edge, garc, garc give a first ring of one segment and a
            // second of two.
            zkf_geometry_detail::read_segment(block_tag, it, area.edges.back().segments);
            break;
        default: read_attributes(block_tag, it, area); break;
        }
    }
}

void read_point_cloud(file_iterator it, cad::point_cloud& cloud, std::uint16_t flags)
{
    // The flags come as an argument because the iterator walks the blocks inside the range. Bit 1
    // counts: 2 or 3 sets the entry, while 0 or 1 leaves it absent, not zero.
    if ((flags & 2u) != 0)
        cloud.int_attributes[zkf_geometry_detail::point_cloud_flag_key] = 1;
    for (const auto e = it.end(); it != e; it.advance()) {
        const std::uint32_t block_tag = it.header().tag;
        switch (block_tag) {
        case tag("Colr"): cloud.color_attributes[tag("fncl")] = read_rgba_color(it); break;
        // Kept as read, without the division by 1000 that lines and areas apply.
        case tag("Size"): cloud.double_attributes[tag("fsiz")] = zkf_geometry_detail::read_size(it); break;
        case tag("data"): zkf_geometry_detail::read_array_unless_empty(it, cloud.points); break;
        case tag("decm"):
            // Read unsigned and stored signed, so 0xFFFFFFFF becomes -1.
            cloud.int_attributes[zkf_geometry_detail::point_cloud_decm_key] =
                static_cast<std::int32_t>(it.read<std::uint32_t>());
            break;
        default: read_attributes(block_tag, it, cloud); break;
        }
    }
}

void read_triangle_mesh(file_iterator it, cad::triangle_mesh& mesh)
{
    for (const auto e = it.end(); it != e; it.advance()) {
        const std::uint32_t block_tag = it.header().tag;
        switch (block_tag) {
        case tag("Colr"): mesh.color_attributes[tag("lcol")] = read_rgba_color(it); break;
        // Vertices and triangles come in separate blocks, in either order. A repeated block
        // replaces the array unless it is empty, and a length that is no whole number of elements
        // throws structure_error.
        case tag("vtcs"): zkf_geometry_detail::read_array_unless_empty(it, mesh.vertices); break;
        case tag("trgs"): zkf_geometry_detail::read_array_unless_empty(it, mesh.triangles); break;
        default: read_attributes(block_tag, it, mesh); break;
        }
    }
}

} // namespace Vyk::zkf
