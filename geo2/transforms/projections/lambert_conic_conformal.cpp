/*
 * Projects longitude and latitude onto a conformal cone and back, for one or two standard
 * parallels and for the westward, Belgian and Michigan forms. Constructors and change hooks reduce
 * the parameters to a cone constant, a radius factor and the radius at the origin; cone_forward
 * and cone_reverse then read these for each point without altering them, so they must be refreshed
 * after a change that affects them. The special forms reuse that cone: one flips the easting, one
 * turns the cone angle by an offset, one alters the axis scale. Each reverse class holds the same
 * block and runs the opposite routine.
 */
#include "geo2/transforms/projections/lambert_conic_conformal.h"

#include "geo2/operations/projection_functions.h"
#include "geo2/transforms/projections/conformal_latitude_solver.h"

#include <cmath>
#include <numbers>

namespace Vyk::geo2 {

namespace lambert_detail {

// A cone this flat is taken as a cylinder-free cone of constant 1.
constexpr double flat_cone = 1e-8;

} // namespace lambert_detail

// ----------------------------------------------------------------------------
// The cone

lambert_conic_conformal_base::lambert_conic_conformal_base(const datum_ellipsoid& shape,
                                                           const std::pair<double, double>& origin,
                                                           const std::pair<double, double>& false_origin, double scale)
    : map_projection(shape, origin, false_origin, scale)
{
}

// The least that matters to a cone. The derived methods widen this to the parameters their own
// constants are built from.
bool lambert_conic_conformal_base::parameter_affects_state(projection_parameter_id_t id) const
{
    return id == projection_parameter_id_t::item_ellipsoid;
}

void lambert_conic_conformal_base::compute_one_parallel_constants()
{
    const double e = ellipsoid().e();
    const double phi0 = origin().second;
    const double t0 = conformal_t(phi0, e);
    const double m0 = parallel_radius_factor(phi0, e);
    double n = std::sin(phi0);
    // An origin on the equator gives n = 0, which would divide by zero in the radius factor and
    // again in the 1/n of cone_reverse.
    if (std::fabs(n) <= lambert_detail::flat_cone)
        n = 1.0;
    const double t0n = std::pow(t0, n);
    // With a southern origin n is negative, and so are this factor and each radius made from it.
    // cone_reverse depends on that sign.
    radius_factor_ = ellipsoid().a() * m0 / (t0n * n);
    origin_radius_ = radius_factor_ * t0n;
    cone_constant_ = n;
}

// Fits the cone to two parallels: n comes from the parallels only, while the latitude of the false
// origin enters just through the origin radius. On a sphere with parallels at 30 and 60 degrees, m
// is 0.8660 and 0.5 and t is 0.5774 and 0.2679, so n = 0.5493 / 0.7677 = 0.7156.
void lambert_conic_conformal_base::compute_two_parallel_constants()
{
    const double e = ellipsoid().e();
    const double phi_f = origin().second;
    const double phi1 = standard_parallel_1();
    const double phi2 = standard_parallel_2();
    const double tf = conformal_t(phi_f, e);
    const double t1 = conformal_t(phi1, e);
    const double m1 = parallel_radius_factor(phi1, e);
    double n = 0.0;
    // Equal parallels would make the quotient of logarithms 0/0. Its limit is the sine of the
    // common latitude, the same n as with one parallel.
    if (std::fabs(phi1 - phi2) <= lambert_detail::flat_cone)
    {
        n = std::sin(phi1);
    }
    else
    {
        const double t2 = conformal_t(phi2, e);
        const double m2 = parallel_radius_factor(phi2, e);
        n = (std::log(m1) - std::log(m2)) / (std::log(t1) - std::log(t2));
    }
    // Parallels placed symmetrically about the equator have equal m, so their logarithms cancel
    // and n arrives here as 0.
    if (std::fabs(n) <= lambert_detail::flat_cone)
        n = 1.0;
    // The first parallel alone fixes the factor. By the choice of n, the second would give the
    // same value.
    radius_factor_ = ellipsoid().a() * m1 / (std::pow(t1, n) * n);
    origin_radius_ = radius_factor_ * std::pow(tf, n);
    cone_constant_ = n;
}

// Turns latitude into a radius from the apex and longitude into an angle about it. y is counted
// from the origin parallel, so the origin itself lands on the false origin when the angle offset
// is 0. The longitude difference is normalised before it is multiplied by n; afterwards a full
// turn would no longer be a multiple of 2 pi.
point3 lambert_conic_conformal_base::cone_forward(const point3& in) const
{
    const double n = cone_constant_;
    const double r = radius_factor_ * std::pow(conformal_t(in.y, ellipsoid().e()), n);
    const double theta = n * normalize_angle(in.x - origin().first) - angle_offset_;
    const point3 scaled = scale_units({r * std::sin(theta), origin_radius_ - r * std::cos(theta), in.z}, false);
    return apply_false_origin({scaled.x, scaled.y, scaled.z}, false);
}

// Undoes cone_forward step by step in the opposite order: false origin, scale, then polar
// coordinates about the apex.
point3 lambert_conic_conformal_base::cone_reverse(const point3& in) const
{
    const point3 shifted = apply_false_origin({in.x, in.y, in.z}, true);
    const point3 local = scale_units({shifted.x, shifted.y, shifted.z}, true);
    const double n = cone_constant_;
    double x = local.x;
    double y = origin_radius_ - local.y;
    double r = std::sqrt(x * x + y * y);
    // The square root is positive, but on a southern cone the radius factor is negative. Giving r
    // the sign of n keeps r / radius_factor_ positive, as a fractional power needs, and flipping x
    // and y with it makes atan2 return the angle cone_forward used instead of one half a turn
    // away.
    if (n < 0.0)
    {
        x = -x;
        y = -y;
        r = -r;
    }
    const double t = std::pow(r / radius_factor_, 1.0 / n);
    const double theta = std::atan2(x, y);
    // Inverts theta = n * dlon - offset, so the offset has to be added back before the division by
    // n.
    const double lon = normalize_angle_tolerant(origin().first + (theta + angle_offset_) / n);

    // t = exp(-psi), so sinh(psi) = (1/t - t)/2; t <= 0 is the apex, and a
    // NaN passes through.
    double phi = t;
    // On a sphere, t = 0.57735 gives 0.5 * (1.73205 - 0.57735) = 0.57735, the tangent of 30
    // degrees, which is the latitude.
    if (t > 0.0)
        phi = conformal_latitude_solver::latitude_from_sinh_isometric(0.5 * (1.0 / t - t), ellipsoid().e());
    else if (t <= 0.0)
        phi = std::numbers::pi / 2;
    return {lon, phi, local.z};
}

double lambert_conic_conformal_base::grid_convergence(const point3& p)
{
    constexpr double pi = std::numbers::pi;
    double d = p.x - origin().first;
    // Brings the difference into [-pi, pi). For example, d = 3.5 has floor(6.6416 / 6.2832) = 1
    // and becomes -2.7832.
    if (d < -pi || d >= pi)
        d -= 2.0 * pi * std::floor((d + pi) / (2.0 * pi));
    double b = d;
    if (std::fabs(d) > pi / 2)
        b = d > 0.0 ? pi - d : -pi - d;
    double gamma = std::fabs(cone_constant_ * b);
    if (gamma > pi)
        gamma = 2.0 * pi - gamma;
    if (std::fabs(d) > pi / 2)
        gamma = pi - gamma;
    if (b < 0.0)
        gamma = -gamma;
    if (p.y < 0.0)
        gamma = -gamma;
    return gamma;
}

// ----------------------------------------------------------------------------
// One standard parallel

lambert_conic_conformal_1sp::lambert_conic_conformal_1sp()
{
    // Stored, not marked: the method fixes it.
    variant_ = 1;
    // Calls the computation directly. A virtual parameters_changed would not reach a derived class
    // from a constructor anyway, so derived constructors do their own extra work once this one has
    // finished.
    compute_one_parallel_constants();
}

lambert_conic_conformal_1sp::lambert_conic_conformal_1sp(const datum_ellipsoid& shape,
                                                         const std::pair<double, double>& origin,
                                                         const std::pair<double, double>& false_origin, double scale)
    : lambert_conic_conformal_base(shape, origin, false_origin, scale)
{
    // The scale factor is marked as given even when it is exactly 1, unlike the two-parallel
    // constructor, which marks it only when it differs from 1.
    mark_origin_parameters_set(true);
    // Stored, not marked: the method fixes it.
    variant_ = 1;
    compute_one_parallel_constants();
}

point3 lambert_conic_conformal_1sp::apply(const point3& in)
{
    return cone_forward(in);
}

std::unique_ptr<transform> lambert_conic_conformal_1sp::clone() const
{
    return std::make_unique<lambert_conic_conformal_1sp>(*this);
}

std::unique_ptr<transform> lambert_conic_conformal_1sp::inverse() const
{
    return std::make_unique<reverse_lambert_conic_conformal_1sp>(*this);
}

// The origin latitude is added because it is the standard parallel here, and n, the radius factor
// and the origin radius all follow from it.
bool lambert_conic_conformal_1sp::parameter_affects_state(projection_parameter_id_t id) const
{
    return id == projection_parameter_id_t::item_ellipsoid || id == projection_parameter_id_t::latitude_of_origin;
}

void lambert_conic_conformal_1sp::parameters_changed()
{
    compute_one_parallel_constants();
}

point3 reverse_lambert_conic_conformal_1sp::apply(const point3& in)
{
    return cone_reverse(in);
}

std::unique_ptr<transform> reverse_lambert_conic_conformal_1sp::clone() const
{
    return std::make_unique<reverse_lambert_conic_conformal_1sp>(*this);
}

std::unique_ptr<transform> reverse_lambert_conic_conformal_1sp::inverse() const
{
    // The cast narrows the block to its forward part, so the cone constants are copied and not
    // computed again.
    return std::make_unique<lambert_conic_conformal_1sp>(static_cast<const lambert_conic_conformal_1sp&>(*this));
}

// ----------------------------------------------------------------------------
// One standard parallel, westward easting

lambert_conic_conformal_1sp_west::lambert_conic_conformal_1sp_west()
{
    parameters_changed();
}

lambert_conic_conformal_1sp_west::lambert_conic_conformal_1sp_west(const datum_ellipsoid& shape,
                                                                   const std::pair<double, double>& origin,
                                                                   const std::pair<double, double>& false_origin,
                                                                   double scale)
    : lambert_conic_conformal_1sp(shape, origin, false_origin, scale)
{
    // Has to be set before parameters_changed, which reads it to decide on the sign of the held
    // easting and on the method's name and code.
    orientation_ = 3;
    parameters_changed();
}

lambert_conic_conformal_1sp_west::lambert_conic_conformal_1sp_west(const datum_ellipsoid& shape,
                                                                   const std::pair<double, double>& origin,
                                                                   double false_easting, double false_northing,
                                                                   double scale)
    : lambert_conic_conformal_1sp(shape, origin, {false_easting, false_northing}, scale)
{
    // Orientation 1 keeps the easting eastward: neither the held false easting nor the points are
    // negated, and the results are those of the plain cone.
    orientation_ = 1;
    parameters_changed();
}

lambert_conic_conformal_1sp_west::lambert_conic_conformal_1sp_west(const lambert_conic_conformal_base& other)
    : lambert_conic_conformal_1sp(other)
{
    // An orientation other than 0 is left as it came with the copied block.
    if (orientation_ == 0)
        orientation_ = 3;
}

std::string lambert_conic_conformal_1sp_west::method_text() const
{
    return orientation() == 1 ? "Lambert Conformal Conic 1SP" : "Lambert Conformal Conic 1SP West";
}

bool lambert_conic_conformal_1sp_west::parameter_affects_state(projection_parameter_id_t id) const
{
    return id == projection_parameter_id_t::item_ellipsoid || id == projection_parameter_id_t::latitude_of_origin ||
           id == projection_parameter_id_t::orientation;
}

// Flips the sign of the stored easting so that west_forward can negate the whole sum. With a false
// easting of 500000 and a point 1000 east of the origin, the cone gives -500000 + 1000 = -499000,
// and the negation gives 499000, a coordinate that grows westward. Two calls cancel each other.
void lambert_conic_conformal_1sp_west::negate_held_false_easting()
{
    const std::pair<double, double> held = held_false_origin();
    set_held_false_origin(-held.first, held.second);
}

// Name and code both depend on the orientation, so this comes last, once the orientation is
// settled.
void lambert_conic_conformal_1sp_west::set_west_method()
{
    method().set_name(method_text());
    method().set_authority("EPSG", orientation() == 1 ? 9801 : 9826);
}

// Expects a false origin stored as given and must run once for it, because a second call at
// orientation 3 would turn the sign back. The cone is not computed here: when the constructors get
// this far, the one-parallel constructor has already done it.
void lambert_conic_conformal_1sp_west::parameters_changed()
{
    // The constructors store the false origin as given; orientation 3 holds
    // it with the easting negated.
    if (orientation() == 3)
        negate_held_false_easting();
    set_west_method();
}

// Unlike parameters_changed, this starts from a false easting already held in its signed form. A
// switch between 1 and 3 therefore flips it once in either direction, while the cone does not
// depend on the orientation and stays as it is.
void lambert_conic_conformal_1sp_west::notify_parameter_changed(projection_parameter_id_t id)
{
    if (id == projection_parameter_id_t::orientation)
        negate_held_false_easting();
    else
        compute_one_parallel_constants();
    set_west_method();
}

point3 lambert_conic_conformal_1sp_west::west_forward(const point3& in) const
{
    point3 out = cone_forward(in);
    if (orientation() == 3)
        out.x = -out.x;
    return out;
}

point3 lambert_conic_conformal_1sp_west::west_reverse(const point3& in) const
{
    // The negation comes before the cone takes off the held false easting: 499000 becomes -499000,
    // and removing -500000 leaves the 1000 east that west_forward started from.
    if (orientation() == 3)
        return cone_reverse({-in.x, in.y, in.z});
    return cone_reverse(in);
}

point3 lambert_conic_conformal_1sp_west::apply(const point3& in)
{
    return west_forward(in);
}

std::unique_ptr<transform> lambert_conic_conformal_1sp_west::clone() const
{
    return std::make_unique<lambert_conic_conformal_1sp_west>(*this);
}

std::unique_ptr<transform> lambert_conic_conformal_1sp_west::inverse() const
{
    return std::make_unique<reverse_lambert_conic_conformal_1sp_west>(*this);
}

point3 reverse_lambert_conic_conformal_1sp_west::apply(const point3& in)
{
    return west_reverse(in);
}

std::unique_ptr<transform> reverse_lambert_conic_conformal_1sp_west::clone() const
{
    return std::make_unique<reverse_lambert_conic_conformal_1sp_west>(*this);
}

std::unique_ptr<transform> reverse_lambert_conic_conformal_1sp_west::inverse() const
{
    // Copies the held easting with its sign already turned. Rebuilding from the parameters through
    // a value constructor would negate it a second time.
    return std::make_unique<lambert_conic_conformal_1sp_west>(
        static_cast<const lambert_conic_conformal_1sp_west&>(*this));
}

// ----------------------------------------------------------------------------
// Two standard parallels

lambert_conic_conformal_2sp::lambert_conic_conformal_2sp()
{
    variant_ = 2;
    compute_two_parallel_constants();
}

lambert_conic_conformal_2sp::lambert_conic_conformal_2sp(const datum_ellipsoid& shape,
                                                         const std::pair<double, double>& false_origin_position,
                                                         const std::pair<double, double>& false_origin, double scale,
                                                         double standard_parallel_1, double standard_parallel_2)
    : lambert_conic_conformal_base(shape, false_origin_position, false_origin, scale)
{
    mark_origin_parameters_set(scale != 1.0);
    variant_ = 2;
    // Both parallels have to be stored before the constants are computed, since the computation
    // reads them back from the block.
    set_standard_parallel_1(standard_parallel_1, false);
    set_standard_parallel_2(standard_parallel_2, false);
    compute_two_parallel_constants();
}

// Takes the other cone's block over as it stands and computes nothing here.
lambert_conic_conformal_2sp::lambert_conic_conformal_2sp(const lambert_conic_conformal_base& other)
    : lambert_conic_conformal_base(other)
{
}

point3 lambert_conic_conformal_2sp::apply(const point3& in)
{
    return cone_forward(in);
}

std::unique_ptr<transform> lambert_conic_conformal_2sp::clone() const
{
    return std::make_unique<lambert_conic_conformal_2sp>(*this);
}

std::unique_ptr<transform> lambert_conic_conformal_2sp::inverse() const
{
    return std::make_unique<reverse_lambert_conic_conformal_2sp>(*this);
}

// Both parallels shape n, and the latitude of the false origin sets the origin radius. Its
// longitude is read for each point and needs no refresh.
bool lambert_conic_conformal_2sp::parameter_affects_state(projection_parameter_id_t id) const
{
    return id == projection_parameter_id_t::item_ellipsoid || id == projection_parameter_id_t::latitude_of_origin ||
           id == projection_parameter_id_t::standard_parallel_1 || id == projection_parameter_id_t::standard_parallel_2;
}

void lambert_conic_conformal_2sp::parameters_changed()
{
    compute_two_parallel_constants();
}

point3 reverse_lambert_conic_conformal_2sp::apply(const point3& in)
{
    return cone_reverse(in);
}

std::unique_ptr<transform> reverse_lambert_conic_conformal_2sp::clone() const
{
    return std::make_unique<reverse_lambert_conic_conformal_2sp>(*this);
}

std::unique_ptr<transform> reverse_lambert_conic_conformal_2sp::inverse() const
{
    return std::make_unique<lambert_conic_conformal_2sp>(static_cast<const lambert_conic_conformal_2sp&>(*this));
}

// ----------------------------------------------------------------------------
// Belgium

lambert_conic_conformal_2sp_belgium::lambert_conic_conformal_2sp_belgium()
{
    // The offset is applied per point, not built into the cone: cone_forward subtracts it from the
    // angle and cone_reverse adds it back. A point on the origin meridian thus gets x = -r
    // sin(offset) before scaling instead of 0.
    angle_offset_ = belgian_angle;
}

lambert_conic_conformal_2sp_belgium::lambert_conic_conformal_2sp_belgium(
    const datum_ellipsoid& shape, const std::pair<double, double>& false_origin_position,
    const std::pair<double, double>& false_origin, double scale, double standard_parallel_1,
    double standard_parallel_2)
    : lambert_conic_conformal_2sp(shape, false_origin_position, false_origin, scale, standard_parallel_1,
                                  standard_parallel_2)
{
    angle_offset_ = belgian_angle;
}

lambert_conic_conformal_2sp_belgium::lambert_conic_conformal_2sp_belgium(const lambert_conic_conformal_base& other)
    : lambert_conic_conformal_2sp(other)
{
    // Overwrites the offset that came with the other block, so that a cone converted from another
    // method is also turned.
    angle_offset_ = belgian_angle;
}

std::unique_ptr<transform> lambert_conic_conformal_2sp_belgium::clone() const
{
    return std::make_unique<lambert_conic_conformal_2sp_belgium>(*this);
}

std::unique_ptr<transform> lambert_conic_conformal_2sp_belgium::inverse() const
{
    return std::make_unique<reverse_lambert_conic_conformal_2sp_belgium>(*this);
}

void lambert_conic_conformal_2sp_belgium::parameters_changed()
{
    // An assigned block must come out complete: the cone first.
    compute_two_parallel_constants();
    angle_offset_ = belgian_angle;
}

// The parameter's identity is ignored and everything is renewed. The order is free, as the cone
// constants do not read the offset.
void lambert_conic_conformal_2sp_belgium::notify_parameter_changed(projection_parameter_id_t id)
{
    static_cast<void>(id);
    angle_offset_ = belgian_angle;
    compute_two_parallel_constants();
}

point3 reverse_lambert_conic_conformal_2sp_belgium::apply(const point3& in)
{
    return cone_reverse(in);
}

std::unique_ptr<transform> reverse_lambert_conic_conformal_2sp_belgium::clone() const
{
    return std::make_unique<reverse_lambert_conic_conformal_2sp_belgium>(*this);
}

std::unique_ptr<transform> reverse_lambert_conic_conformal_2sp_belgium::inverse() const
{
    return std::make_unique<lambert_conic_conformal_2sp_belgium>(
        static_cast<const lambert_conic_conformal_2sp_belgium&>(*this));
}

// ----------------------------------------------------------------------------
// Michigan

lambert_conic_conformal_2sp_michigan::lambert_conic_conformal_2sp_michigan()
{
    apply_michigan_axis_factors();
}

lambert_conic_conformal_2sp_michigan::lambert_conic_conformal_2sp_michigan(
    const datum_ellipsoid& shape, const std::pair<double, double>& false_origin_position,
    const std::pair<double, double>& false_origin, double scale, double standard_parallel_1,
    double standard_parallel_2)
    : lambert_conic_conformal_2sp(shape, false_origin_position, false_origin, scale, standard_parallel_1,
                                  standard_parallel_2)
{
    apply_michigan_axis_factors();
}

lambert_conic_conformal_2sp_michigan::lambert_conic_conformal_2sp_michigan(const lambert_conic_conformal_base& other)
    : lambert_conic_conformal_2sp(other)
{
    apply_michigan_axis_factors();
}

// Works from the scale factor each time and not from the current axis scale, so repeated calls do
// not pile up K as long as set_axis_scale leaves the scale factor alone. With K at 1.00004, a
// scale factor of 1 gives 1.00004, one of 1.00004 stays 1.00004, and one of 0.9999 gives
// 0.999939996.
void lambert_conic_conformal_2sp_michigan::apply_michigan_axis_factors()
{
    // K belongs in the axis factors once: a scale factor that already equals
    // K is taken to carry it.
    const double k0 = scale_factor();
    const double k = ellipsoid_scaling_factor_;
    if (std::fabs(k0 - 1.0) <= 1e-9 || std::fabs(k0 - k) > 1e-9)
        set_axis_scale(k0 * k);
    else
        set_axis_scale(k0);
}

std::unique_ptr<transform> lambert_conic_conformal_2sp_michigan::clone() const
{
    return std::make_unique<lambert_conic_conformal_2sp_michigan>(*this);
}

std::unique_ptr<transform> lambert_conic_conformal_2sp_michigan::inverse() const
{
    return std::make_unique<reverse_lambert_conic_conformal_2sp_michigan>(*this);
}

// The scale factor is added to the list because it decides here whether K is multiplied in,
// whereas the plain two-parallel cone derives nothing from it.
bool lambert_conic_conformal_2sp_michigan::parameter_affects_state(projection_parameter_id_t id) const
{
    return lambert_conic_conformal_2sp::parameter_affects_state(id) || id == projection_parameter_id_t::scale_factor;
}

void lambert_conic_conformal_2sp_michigan::parameters_changed()
{
    // An assigned block must come out complete: the cone first.
    compute_two_parallel_constants();
    apply_michigan_axis_factors();
}

// Every change renews both the axis scale and the cone. The cone constants do not read the axis
// scale, so neither step waits for the other.
void lambert_conic_conformal_2sp_michigan::notify_parameter_changed(projection_parameter_id_t id)
{
    static_cast<void>(id);
    apply_michigan_axis_factors();
    compute_two_parallel_constants();
}

point3 reverse_lambert_conic_conformal_2sp_michigan::apply(const point3& in)
{
    return cone_reverse(in);
}

std::unique_ptr<transform> reverse_lambert_conic_conformal_2sp_michigan::clone() const
{
    return std::make_unique<reverse_lambert_conic_conformal_2sp_michigan>(*this);
}

std::unique_ptr<transform> reverse_lambert_conic_conformal_2sp_michigan::inverse() const
{
    // As the axis scale travels with the copied block, the forward object needs no new decision
    // about K.
    return std::make_unique<lambert_conic_conformal_2sp_michigan>(
        static_cast<const lambert_conic_conformal_2sp_michigan&>(*this));
}

} // namespace Vyk::geo2
