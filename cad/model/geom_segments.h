#pragma once
// Curve segments of CAD lines and area rings: 2D and 3D polylines, circular
// arcs in 2D and with heights, elliptical arcs and splines. Each segment
// carries per-vertex attribute lists (one value per vertex, keyed by a
// four-character tag) and is walked with its own visitor.
#include "core/vertex.h"

#include <boost/ptr_container/ptr_vector.hpp>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Vyk::cad::geom {

class visitor;

// Abstract base of all segments. Never fails unless stated.
class primitive
{
public:
    virtual ~primitive() = default;
    // Heap copy of the same type; throws std::bad_alloc.
    virtual primitive* clone() const = 0;
    // Both call the visitor operation for the segment's kind.
    virtual void accept(visitor& v) const = 0;
    virtual void accept(visitor& v) = 0;
    virtual bool is_empty() const = 0;
    virtual unsigned vertex_count() const = 0;

protected:
    primitive() = default;
    primitive(const primitive&) = default;
    primitive& operator=(const primitive&) = default;
};

// Lets boost::ptr_vector copy lists of segments by cloning each one.
inline primitive* new_clone(const primitive& segment)
{
    return segment.clone();
}

// Owning ordered list of segments; copying clones every segment. push_back of
// a null pointer throws boost::bad_pointer.
using primitive_vector = boost::ptr_vector<primitive>;

// Per-vertex values under 32-bit keys (vxmp, zka1, zka2, ...). For arcs index
// 0 belongs to the start point and index 1 to the end point.
class vertex_attributes : public primitive
{
public:
    using int_map = std::unordered_map<std::uint32_t, std::vector<std::int32_t>>;
    using double_map = std::unordered_map<std::uint32_t, std::vector<double>>;

    int_map int_vertex_attributes;
    double_map double_vertex_attributes;

protected:
    vertex_attributes() = default;
    vertex_attributes(int_map ints, double_map doubles)
        : int_vertex_attributes(std::move(ints)), double_vertex_attributes(std::move(doubles))
    {
    }
};

// A 2D segment. start and end of an empty polyline or spline are undefined:
// test is_empty first.
class curve2_i : public vertex_attributes
{
public:
    virtual vertex<double> start() const = 0;
    virtual vertex<double> end() const = 0;

protected:
    using vertex_attributes::vertex_attributes;
};

// A 3D segment; the same precondition as curve2_i.
class curve3_i : public vertex_attributes
{
public:
    virtual vertex3d<double, double> start() const = 0;
    virtual vertex3d<double, double> end() const = 0;

protected:
    using vertex_attributes::vertex_attributes;
};

template <class V>
class line_base
{
public:
    std::vector<V> vertices;

protected:
    line_base() = default;
    explicit line_base(std::vector<V> points) : vertices(std::move(points)) {}
};

// A 2D polyline.
class line : public curve2_i, public line_base<vertex<double>>
{
public:
    line() = default;
    explicit line(std::vector<vertex<double>> points, int_map ints = {}, double_map doubles = {});

    line* clone() const override;
    void accept(visitor& v) const override;
    void accept(visitor& v) override;
    bool is_empty() const override { return vertices.empty(); }
    unsigned vertex_count() const override { return static_cast<unsigned>(vertices.size()); }
    vertex<double> start() const override { return vertices.front(); }
    vertex<double> end() const override { return vertices.back(); }
};

// A 3D polyline.
class line_3d : public curve3_i, public line_base<vertex3d<double, double>>
{
public:
    line_3d() = default;
    explicit line_3d(std::vector<vertex3d<double, double>> points, int_map ints = {}, double_map doubles = {});

    line_3d* clone() const override;
    void accept(visitor& v) const override;
    void accept(visitor& v) override;
    bool is_empty() const override { return vertices.empty(); }
    unsigned vertex_count() const override { return static_cast<unsigned>(vertices.size()); }
    vertex3d<double, double> start() const override { return vertices.front(); }
    vertex3d<double, double> end() const override { return vertices.back(); }
};

// A circular arc. Angles are bearings in radians, from +y towards +x: the
// point at angle a is (cx + r sin a, cy + r cos a); a full circle runs from 0
// to exactly 2 pi. The end points are kept as stored, not recomputed.
class arc : public curve2_i
{
public:
    double start_angle = 0.0;
    double end_angle = 0.0;
    double radius = 0.0;
    vertex<double> centre{};
    bool counterclockwise = false;
    vertex<double> start_point{};
    vertex<double> end_point{};

    arc* clone() const override;
    void accept(visitor& v) const override;
    void accept(visitor& v) override;
    bool is_empty() const override { return false; }
    unsigned vertex_count() const override { return 2; }
    vertex<double> start() const override { return start_point; }
    vertex<double> end() const override { return end_point; }
};

// A circular arc with heights at its ends; the centre's height is kept apart.
class arc_3d : public curve3_i
{
public:
    double start_angle = 0.0;
    double end_angle = 0.0;
    vertex<double> centre{};
    double centre_height = 0.0;
    double radius = 0.0;
    bool counterclockwise = false;
    vertex3d<double, double> start_point{};
    vertex3d<double, double> end_point{};

    arc_3d* clone() const override;
    void accept(visitor& v) const override;
    void accept(visitor& v) override;
    bool is_empty() const override { return false; }
    unsigned vertex_count() const override { return 2; }
    vertex3d<double, double> start() const override { return start_point; }
    vertex3d<double, double> end() const override { return end_point; }
};

// An elliptical arc: two angles, the centre x and y and three shape values in
// the order of the file record; nothing reads them beyond copying.
class elliptical_arc : public curve2_i
{
public:
    std::array<double, 7> parameters{};
    bool direction = false;
    vertex<double> start_point{};
    vertex<double> end_point{};

    elliptical_arc* clone() const override;
    void accept(visitor& v) const override;
    void accept(visitor& v) override;
    bool is_empty() const override { return false; }
    unsigned vertex_count() const override { return 2; }
    vertex<double> start() const override { return start_point; }
    vertex<double> end() const override { return end_point; }
};

// A spline: control points (x, y and a third value as the file gives it),
// knots and the polynomial degree.
class spline : public curve2_i
{
public:
    std::vector<vertex3d<double, double>> control_points;
    std::vector<double> knots;
    std::int32_t degree = 0;

    spline() = default;
    // Throws std::logic_error "spline degree must be positive" when degree < 1,
    // "spline does not have enough control points for the given polynomial
    // degree" when there are no more control points than the degree, and
    // "spline control points and knot list do not match for the given
    // polynomial degree" unless knots = control points + degree + 1.
    spline(std::vector<vertex3d<double, double>> points, std::vector<double> knot_values, std::int32_t polynomial_degree);

    spline* clone() const override;
    void accept(visitor& v) const override;
    void accept(visitor& v) override;
    bool is_empty() const override { return control_points.empty(); }
    unsigned vertex_count() const override { return static_cast<unsigned>(control_points.size()); }
    vertex<double> start() const override;
    vertex<double> end() const override;
};

// Double dispatch over the segment kinds, in this slot order. Every operation
// does nothing unless overridden. Never fails.
class visitor
{
public:
    virtual ~visitor() = default;
    virtual void visit_spline(const spline&) {}
    // No segment calls this one; it keeps the slot order.
    virtual void visit_reserved(const primitive&) {}
    virtual void visit_elliptical_arc(const elliptical_arc&) {}
    virtual void visit_arc_3d(const arc_3d&) {}
    virtual void visit_arc(const arc&) {}
    virtual void visit_line_3d(const line_3d&) {}
    virtual void visit_line(const line&) {}
};

} // namespace Vyk::cad::geom
