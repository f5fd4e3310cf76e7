/*
 * Implements copying and visitor dispatch for the curve segments, and the consistency checks of
 * splines. A clone is a new heap object with the attribute lists included, which new_clone relies
 * on when a ptr_vector of segments is copied. Both accept overloads end in the same visitor
 * operation, which takes a const reference, so a visitor gets no write access even from a
 * non-const segment.
 */
#include "cad/model/geom_segments.h"

#include <stdexcept>

namespace Vyk::cad::geom {

line::line(std::vector<vertex<double>> points, int_map ints, double_map doubles)
    : curve2_i(std::move(ints), std::move(doubles)), line_base(std::move(points))
{
}

line* line::clone() const
{
    return new line(*this);
}

void line::accept(visitor& v) const
{
    v.visit_line(*this);
}

void line::accept(visitor& v)
{
    v.visit_line(*this);
}

line_3d::line_3d(std::vector<vertex3d<double, double>> points, int_map ints, double_map doubles)
    : curve3_i(std::move(ints), std::move(doubles)), line_base(std::move(points))
{
}

line_3d* line_3d::clone() const
{
    return new line_3d(*this);
}

void line_3d::accept(visitor& v) const
{
    v.visit_line_3d(*this);
}

void line_3d::accept(visitor& v)
{
    v.visit_line_3d(*this);
}

arc* arc::clone() const
{
    return new arc(*this);
}

void arc::accept(visitor& v) const
{
    v.visit_arc(*this);
}

void arc::accept(visitor& v)
{
    v.visit_arc(*this);
}

arc_3d* arc_3d::clone() const
{
    return new arc_3d(*this);
}

void arc_3d::accept(visitor& v) const
{
    v.visit_arc_3d(*this);
}

void arc_3d::accept(visitor& v)
{
    v.visit_arc_3d(*this);
}

elliptical_arc* elliptical_arc::clone() const
{
    return new elliptical_arc(*this);
}

void elliptical_arc::accept(visitor& v) const
{
    v.visit_elliptical_arc(*this);
}

void elliptical_arc::accept(visitor& v)
{
    v.visit_elliptical_arc(*this);
}

spline::spline(std::vector<vertex3d<double, double>> points, std::vector<double> knot_values,
               std::int32_t polynomial_degree)
    : control_points(std::move(points)), knots(std::move(knot_values)), degree(polynomial_degree)
{
    // Tested first because the casts below would turn a negative degree into a huge unsigned
    // value.
    if (degree < 1)
        throw std::logic_error("spline degree must be positive");
    const auto count = static_cast<std::uint64_t>(control_points.size());
    if (count <= static_cast<std::uint64_t>(degree))
        throw std::logic_error("spline does not have enough control points for the given polynomial degree");
    // Degree 3 with 4 control points needs 4 + 3 + 1 = 8 knots. The fields are public, so this
    // holds at construction only; later edits must keep the sizes in step.
    if (static_cast<std::uint64_t>(knots.size()) != count + static_cast<std::uint64_t>(degree) + 1)
        throw std::logic_error("spline control points and knot list do not match for the given polynomial degree");
}

spline* spline::clone() const
{
    return new spline(*this);
}

void spline::accept(visitor& v) const
{
    v.visit_spline(*this);
}

void spline::accept(visitor& v)
{
    v.visit_spline(*this);
}

// Returns the first control point as stored, without evaluating the curve from its knots, and
// drops the third value.
vertex<double> spline::start() const
{
    const auto& first = control_points.front();
    return {first.x, first.y};
}

vertex<double> spline::end() const
{
    const auto& last = control_points.back();
    return {last.x, last.y};
}

} // namespace Vyk::cad::geom
