#pragma once
// Readers of the ZKF geometry blocks: lines and areas made of segments
// (glin, gl3d, garc, gela, gnur), per-vertex values of a line (glat followed by
// glvi or glvd), point clouds and triangle meshes. Each takes an iterator over
// the block's payload and the primitive its caller already placed in a group;
// tags they do not handle go to read_attributes. On an error the primitive
// stays partly filled.
#include "cad/model/cad_primitive.h"
#include "cad/model/geom_segments.h"
#include "cad/zkf/zkf_file_iterator.h"

#include <cstdint>

namespace Vyk::zkf {

// Throws structure_error for an array payload that is not a whole number of
// elements; std::runtime_error "zkf::read_line: missing vertex attributes"
// for a glat that is last, comes before any segment or is not followed by
// glvi or glvd; the errors of the segment readers and of file_iterator.
void read_line(file_iterator it, cad::line& line);

// Segment blocks before the first edge open an outer edge. Throws as
// read_line (glat is an unknown attribute here).
void read_area(file_iterator it, cad::area& area);

// flags are those of the pcld block header: bit 1 sets the integer attribute
// 1021 to 1. Throws structure_error for a data payload that is not a whole
// number of points, and as file_iterator.
void read_point_cloud(file_iterator it, cad::point_cloud& cloud, std::uint16_t flags);

// Triangle indices are not checked against the vertices. Throws as
// read_point_cloud.
void read_triangle_mesh(file_iterator it, cad::triangle_mesh& mesh);

// The segment readers read from the payload start; a read may run on into
// the following blocks but throws unexpected_eof_error when it would cross
// the end of the stream.
// 41 bytes: angles, centre, radius, direction; the end points follow from them.
cad::geom::arc read_arc(file_iterator& it);
// 57 bytes, whatever the block's length: the arc, then the heights of the
// start and end points; the centre's height is their mean.
cad::geom::arc_3d read_arc_3d(file_iterator& it);
// 57 bytes: seven doubles and the direction; the end points stay (0, 0).
cad::geom::elliptical_arc read_elliptical_arc(file_iterator& it);
// Control points and knots from the payload; the degree is knots - points - 1.
// Throws end_of_buffer_read_error or array_read_error for a short payload and
// the std::logic_error of cad::geom::spline for an unusable degree.
cad::geom::spline read_spline(file_iterator& it);
// The glin payload as 2D vertices. Throws structure_error when its length is
// not a multiple of 16.
void read_line_vertices(file_iterator& it, cad::geom::line& segment);

} // namespace Vyk::zkf
