/*
 * Projects longitude and latitude onto an equal-area cone and back. parameters_changed turns the
 * ellipsoid, the origin latitude and the two parallels into five constants, and both directions
 * only read them, so they must be current before a point goes through. Forward takes the latitude
 * to its authalic q, q to a radius about the apex, and that to plane coordinates, scale and false
 * origin; reverse undoes these steps last to first. inverse copies the definition with its
 * constants into the other class, so nothing is computed again.
 */
#include "geo2/transforms/projections/albers_equal_area.h"

#include "core/string_utils.h"
#include "geo2/operations/geo_error.h"
#include "geo2/operations/latitude_functions.h"
#include "geo2/operations/projection_functions.h"

#include <cmath>

namespace Vyk::geo2 {

namespace albers_detail {

// Parallels closer than this are one parallel; a cone constant this small is none.
constexpr double degenerate_limit = 1e-8;
// Reverse points nearer the apex than this (as rho' n / a) are the origin.
constexpr double apex_limit = 1e-4;
constexpr double degrees_per_radian = 57.29577951308232;

} // namespace albers_detail

albers_equal_area::albers_equal_area()
{
    parameters_changed();
}

albers_equal_area::albers_equal_area(const datum_ellipsoid& shape, const projection_pair& origin,
                                     const projection_pair& false_origin, double scale, double standard_parallel_1,
                                     double standard_parallel_2)
    : map_projection(shape, origin, false_origin, scale)
{
    mark_origin_parameters_set(scale != 1.0);
    set_standard_parallel_1(standard_parallel_1, false);
    set_standard_parallel_2(standard_parallel_2, false);
    // The base constructor cannot reach this class's override, so the constants are worked out
    // here, once both parallels are set.
    parameters_changed();
}

bool albers_equal_area::parameter_affects_state(projection_parameter_id_t id) const
{
    // The values parameters_changed reads. The longitude of the origin is missing because both
    // directions read it afresh for each point.
    return id == projection_parameter_id_t::item_ellipsoid || id == projection_parameter_id_t::latitude_of_origin ||
           id == projection_parameter_id_t::standard_parallel_1 || id == projection_parameter_id_t::standard_parallel_2;
}

void albers_equal_area::parameters_changed()
{
    // Cleared first, so that an early return cannot leave the constants of earlier parameters
    // behind.
    q_pole_ = cone_constant_ = cone_c_ = radius_factor_ = origin_radius_ = 0.0;
    const double phi1 = standard_parallel_1();
    const double phi2 = standard_parallel_2();
    // Equal parallels would make the quotient for the cone constant 0/0.
    if (std::fabs(phi1 - phi2) <= albers_detail::degenerate_limit)
        return;
    const double e = ellipsoid().e();
    const double e2 = ellipsoid().e2();
    const double sin1 = std::sin(phi1);
    const double sin2 = std::sin(phi2);
    q_pole_ = authalic_q_pole(e);
    const double alpha1 = authalic_q_sin(sin1, e);
    const double alpha2 = authalic_q_sin(sin2, e);
    const double m1 = std::cos(phi1) / std::sqrt(1.0 - e2 * sin1 * sin1);
    const double m2 = std::cos(phi2) / std::sqrt(1.0 - e2 * sin2 * sin2);
    // On a sphere with parallels 30 and 60 degrees: m^2 is 0.75 and 0.25, q is 1 and 1.732, so n =
    // 0.5 / 0.732 = 0.683 and C = 0.75 + 0.683 = 1.433.
    cone_constant_ = (m1 * m1 - m2 * m2) / (alpha2 - alpha1);
    cone_c_ = m1 * m1 + cone_constant_ * alpha1;
    // Parallels mirrored in the equator end here with n = 0, before the division by it.
    if (std::fabs(cone_constant_) <= albers_detail::degenerate_limit)
        return;
    const double a = ellipsoid().a();
    const double alpha0 = authalic_q_sin(std::sin(origin().second), e);
    radius_factor_ = a / cone_constant_;
    origin_radius_ = std::sqrt(cone_c_ - cone_constant_ * alpha0) * radius_factor_;
}

std::string albers_equal_area::definition_error() const
{
    // The same test as in both directions: an empty text means that apply will not throw for want
    // of a cone.
    if (std::fabs(cone_constant_) > albers_detail::degenerate_limit)
        return {};
    return "Albers Conic Equal Area with standard parallels " +
           ToString(standard_parallel_1() * albers_detail::degrees_per_radian, 9, 0) + " and " +
           ToString(standard_parallel_2() * albers_detail::degrees_per_radian, 9, 0) +
           " degrees has no cone (its cone constant is 0): the projection is not supported";
}

point3 albers_equal_area::albers_forward(const point3& in) const
{
    if (std::fabs(cone_constant_) <= albers_detail::degenerate_limit)
        throw undefined_result("geo2::error: result not defined", in);
    const double dlon = normalize_angle(in.x - origin().first);
    const double alpha = authalic_q(in.y, ellipsoid().e());
    // At the first parallel the root is m1 again: on the 30 and 60 degree sphere 0.866, so rho =
    // 0.866 a / 0.683 = 1.268 a. A negative root argument gives NaN.
    const double rho = std::sqrt(cone_c_ - cone_constant_ * alpha) * radius_factor_;
    const double theta = cone_constant_ * dlon;
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    double x = rho * s;
    double y = origin_radius_ - rho * c;
    scale_units(x, y, false);
    apply_false_origin(x, y, false);
    return {x, y, in.z * axis_factors().z};
}

point3 albers_equal_area::albers_reverse(const point3& in) const
{
    if (std::fabs(cone_constant_) <= albers_detail::degenerate_limit)
        throw undefined_result("geo2::error: result not defined", in);
    double x = in.x;
    double y = in.y;
    apply_false_origin(x, y, true);
    scale_units(x, y, true);
    const double h = in.z * reciprocal_axis_factors().z;
    // From here on y is counted from the apex, as rho cos(theta).
    y = origin_radius_ - y;
    // Negative for a southern cone, whose radius_factor_ is negative; hence the fabs below, while
    // the latitude needs only the square.
    const double f = std::sqrt(x * x + y * y) / radius_factor_;
    if (std::fabs(f) < albers_detail::apex_limit)
        return {origin().first, origin().second, h};
    // A southern cone has a negative rho, which turns both signs. Without turning them back atan2
    // would be half a turn off.
    if (cone_constant_ < 0.0) {
        x = -x;
        y = -y;
    }
    const double e = ellipsoid().e();
    const double beta = std::asin(((cone_c_ - f * f) / cone_constant_) / q_pole_);
    const double phi = latitude_from_authalic_fast(beta, q_pole_, e);
    const double lon = normalize_angle_tolerant(std::atan2(x, y) / cone_constant_ + origin().first);
    return {lon, phi, h};
}

point3 albers_equal_area::apply(const point3& in)
{
    return albers_forward(in);
}

std::unique_ptr<transform> albers_equal_area::clone() const
{
    return std::make_unique<albers_equal_area>(*this);
}

std::unique_ptr<transform> albers_equal_area::inverse() const
{
    return std::make_unique<reverse_albers_equal_area>(*this);
}

double albers_equal_area::grid_convergence(const point3& p)
{
    return map_projection::grid_convergence(p);
}

scale_factors albers_equal_area::point_scale(const point3& p)
{
    return map_projection::point_scale(p);
}

point3 reverse_albers_equal_area::apply(const point3& in)
{
    return albers_reverse(in);
}

std::unique_ptr<transform> reverse_albers_equal_area::clone() const
{
    // The inherited clone would give a forward projection.
    return std::make_unique<reverse_albers_equal_area>(*this);
}

std::unique_ptr<transform> reverse_albers_equal_area::inverse() const
{
    // Copies only the base part, constants included, so the result runs forward again.
    return std::make_unique<albers_equal_area>(static_cast<const albers_equal_area&>(*this));
}

} // namespace Vyk::geo2
