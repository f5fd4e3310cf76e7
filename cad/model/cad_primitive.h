#pragma once
// The CAD geometry model: a drawing is a tree of typed primitives (groups,
// points, lines, areas, point clouds, triangle meshes), each with an
// identifier and five attribute maps, walked by double dispatch through
// cad::visitor (read-only) and cad::modifying_visitor.
//
// Attribute keys are 32-bit values; most are four-character tags packed with
// the first character in the most significant byte (zkf::tag("klsi") is
// 0x6B6C7369). A file that stores a tag little-endian holds "islk".
#include "cad/model/geom_segments.h"
#include "cad/zkf/zkf_tags.h"
#include "core/triangle_mesh.h"
#include "core/vertex.h"
#include "ui/colors/color_tables.h"

#include <boost/container/flat_map.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/ptr_container/ptr_vector.hpp>

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vyk::cad {

// Keys the model's own code reads or writes.
inline constexpr std::uint32_t name_key = zkf::tag("name");
inline constexpr std::uint32_t klsi_key = zkf::tag("klsi");
// On the root of a loaded tree: the next free identifier.
inline constexpr std::uint32_t next_free_id_key = 1500;

using Vyk::color;
// Packed 0xAARRGGBB to a colour (the one conversion of ui/colors). Never fails.
using Vyk::color_from_argb;

class visitor;
class modifying_visitor;

} // namespace Vyk::cad

namespace Vyk::zkf {
class input_stream;
} // namespace Vyk::zkf

namespace Vyk::cad {

// Base of every primitive. Lookups never fail; copying may throw
// std::bad_alloc. Type code 0.
class primitive
{
public:
    using int_map = boost::container::flat_map<std::uint32_t, std::int32_t>;
    using double_map = boost::container::flat_map<std::uint32_t, double>;
    using color_map = boost::container::flat_map<std::uint32_t, color>;
    using text_map = boost::container::flat_map<std::uint32_t, std::string>;
    using custom_map = boost::container::flat_map<std::string, std::string>;

    int_map int_attributes;
    double_map double_attributes;
    color_map color_attributes;
    text_map text_attributes;
    custom_map custom_attributes;
    std::uint32_t id = 0;

    primitive() = default;
    primitive(const primitive&) = default;
    primitive& operator=(const primitive&) = default;
    // Takes over the five maps (the source's become empty) and copies the id.
    primitive(primitive&& other) noexcept;
    primitive& operator=(primitive&& other) noexcept;
    virtual ~primitive() = default;

    // A heap copy of the same dynamic type, children and segments included;
    // throws std::bad_alloc.
    virtual primitive* clone() const = 0;
    virtual void accept(visitor& v) const = 0;
    virtual void accept(modifying_visitor& v) = 0;
    virtual int type() const { return 0; }

    // The stored value's address, or fallback (which may be null) when absent.
    const double* find_double_attribute(std::uint32_t key, const double* fallback) const;
    const color* find_color_attribute(std::uint32_t key, const color* fallback) const;
    bool has_text_attribute(std::uint32_t key) const;
    std::string get_text_attribute(std::uint32_t key, const std::string& fallback) const;
    // The name text, or an empty text shared by the process.
    const std::string& name() const;
    // Replaces the custom attributes by the pairs of an ordered map.
    void set_custom_attributes(const std::map<std::string, std::string>& pairs);
};

// Lets boost::ptr_vector copy lists of primitives by cloning each one.
inline primitive* new_clone(const primitive& p)
{
    return p.clone();
}

// A group owns its children; push_back of a null pointer throws
// boost::bad_pointer ("Null pointer in 'push_back()'"). Type code 1.
class group : public primitive
{
public:
    boost::ptr_vector<primitive> children;

    group() = default;
    group(const group& other) = default;
    group& operator=(const group& other) = default;
    group(group&&) = default;
    group& operator=(group&&) = default;
    // Loads a ZKF file, bare or inside an XBC container (zkf::load_group);
    // throws what the load throws.
    explicit group(const boost::filesystem::path& path);
    // Reads the ZKF range at start (length 0: to the stream's end) of a
    // stream; throws the ZKF readers' errors.
    group(zkf::input_stream& stream, std::int32_t start, std::int64_t length);

    group* clone() const override;
    // enter_group, then (when it returned true) every child and leave_group.
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    int type() const override { return 1; }
};

// An icon, a label or a plain point. Type code 2.
class point_3d : public primitive
{
public:
    vertex3d<double, double> position{};

    point_3d* clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    int type() const override { return 2; }
};

// A line of curve segments. Type code 3.
class line : public primitive
{
public:
    geom::primitive_vector segments;

    line* clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    int type() const override { return 3; }
    // True when the first and the last non-empty segments are both 2D (or both
    // 3D) and the first starts exactly where the last ends. Never fails.
    virtual bool is_closed() const;
};

// One ring of an area; inner rings are holes.
struct area_edge
{
    geom::primitive_vector segments;
    bool inner = false;
};

// Type code 4.
class area : public primitive
{
public:
    std::list<area_edge> edges;

    area* clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    int type() const override { return 4; }
};

// Points with optional per-point channels. Nothing fills the channels yet, and
// a copy carries only the primitive part and the points. Type code 5.
class point_cloud : public primitive
{
public:
    template <class T>
    using channel_list = std::vector<std::pair<std::uint32_t, std::vector<T>>>;

    std::vector<vertex3d<double, double>> points;
    channel_list<std::uint8_t> byte_channels;
    channel_list<std::int32_t> int_channels;
    channel_list<std::uint32_t> second_int_channels;
    channel_list<double> double_channels;
    channel_list<std::string> text_channels;

    point_cloud() = default;
    point_cloud(const point_cloud& other);
    point_cloud& operator=(const point_cloud& other);

    point_cloud* clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    int type() const override { return 5; }
};

// Triangles of three vertex indices (not checked against the vertices). Type
// code 6.
class triangle_mesh : public primitive, public cg::triangle_mesh<vertex3d<double, double>, unsigned int>
{
public:
    triangle_mesh* clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    int type() const override { return 6; }
};

// Double dispatch over the primitive kinds, in this slot order. Every
// operation does nothing unless overridden; enter_group returns true. A group
// whose enter_group returns false is pruned: no child, no leave_group.
class visitor
{
public:
    virtual ~visitor() = default;
    virtual void visit_triangle_mesh(const triangle_mesh&) {}
    // No primitive calls this one; it keeps the slot order.
    virtual void visit_reserved(const primitive&) {}
    virtual void visit_area(const area&) {}
    virtual void visit_line(const line&) {}
    virtual void visit_point_3d(const point_3d&) {}
    virtual void visit_point_cloud(const point_cloud&) {}
    virtual bool enter_group(const group&) { return true; }
    virtual void leave_group(const group&) {}
};

// The same over modifiable primitives.
class modifying_visitor
{
public:
    virtual ~modifying_visitor() = default;
    virtual void visit_triangle_mesh(triangle_mesh&) {}
    virtual void visit_reserved(primitive&) {}
    virtual void visit_area(area&) {}
    virtual void visit_line(line&) {}
    virtual void visit_point_3d(point_3d&) {}
    virtual void visit_point_cloud(point_cloud&) {}
    virtual bool enter_group(group&) { return true; }
    virtual void leave_group(group&) {}
};

// Null when p is null or not a group. Never fails.
group* as_group(primitive* p);
const group* as_group(const primitive* p);
bool is_group(const primitive* p);
bool has_klsi_attribute(const primitive& p);

} // namespace Vyk::cad
