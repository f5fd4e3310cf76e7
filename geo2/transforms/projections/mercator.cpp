/*
 * Projects geographic points onto a cylinder and back, once with the ellipsoidal Mercator formulas
 * in three variants and once with the spherical Pseudo-Mercator formulas. Constructors fill the
 * parameter block, choose the variant and then call parameters_changed, which derives the values
 * the formulas reuse: the axis scale and northing offset for Mercator, the sphere radius for
 * Pseudo-Mercator. Each forward class holds both directions as helper methods, and its reverse
 * class merely selects the other one in apply. Origin and false origin are read from the block at
 * every call, so they need no derived state.
 */
#include "geo2/transforms/projections/mercator.h"

#include "geo2/operations/latitude_functions.h"
#include "geo2/operations/projection_functions.h"
#include "geo2/operations/sphere_geometry.h"
#include "geo2/transforms/projections/conformal_latitude_solver.h"

#include <cmath>

namespace Vyk::geo2 {

namespace mercator_detail {

// A scale factor this close to 1 counts as 1.
constexpr double unit_scale_tolerance = 2.220446049250313e-16;
// Latitudes at least this far from the equator are the pole.
constexpr double pole_latitude = 1.5707763267948966;
// Compared with the isometric latitude psi in radians, not with a northing in metres.
constexpr double equator_band = 1e-8;

// The limit is 2^-52, the gap between 1 and the next larger double, and it is inclusive. So 1 +
// 2^-52 still counts as unit scale, while 0.9996 does not. parameters_changed uses the answer to
// decide whether the scale factor or a parallel sets the axis scale.
bool is_unit_scale(double k0)
{
    return std::fabs(1.0 - k0) <= unit_scale_tolerance;
}

} // namespace mercator_detail

// ----------------------------------------------------------------------------
// Mercator

mercator::mercator()
{
    // Derives the axis scale from the block's defaults, so that a default-built object has gone
    // through the same step as the others.
    parameters_changed();
}

mercator::mercator(const datum_ellipsoid& shape, const std::pair<double, double>& origin,
                   const std::pair<double, double>& false_origin, double scale)
    : map_projection(shape, origin, false_origin, scale)
{
    mark_given({projection_parameter_id_t::latitude_of_origin, projection_parameter_id_t::longitude_of_origin,
                projection_parameter_id_t::false_easting, projection_parameter_id_t::false_northing,
                projection_parameter_id_t::scale_factor});
    // The variant must be set before parameters_changed, which branches on it.
    set_variant(1, false);
    parameters_changed();
}

// Variant B has neither a latitude of origin nor a scale factor among its marked parameters; the
// block gets 0 and 1 for them. The unit scale is what lets parameters_changed take the axis scale
// from the standard parallel.
mercator::mercator(const datum_ellipsoid& shape, double longitude_of_origin, double standard_parallel,
                   const std::pair<double, double>& false_origin)
    : map_projection(shape, {longitude_of_origin, 0.0}, false_origin, 1.0)
{
    mark_given({projection_parameter_id_t::longitude_of_origin, projection_parameter_id_t::false_easting,
                projection_parameter_id_t::false_northing});
    set_variant(2, false);
    set_standard_parallel_1(standard_parallel, false);
    parameters_changed();
}

// Variant C from a parallel: unlike variant B it keeps a latitude of origin, which
// parameters_changed turns into the northing offset.
mercator::mercator(const datum_ellipsoid& shape, const std::pair<double, double>& origin, double standard_parallel,
                   const std::pair<double, double>& false_origin)
    : map_projection(shape, origin, false_origin, 1.0)
{
    mark_given({projection_parameter_id_t::latitude_of_origin, projection_parameter_id_t::longitude_of_origin,
                projection_parameter_id_t::false_easting, projection_parameter_id_t::false_northing});
    set_variant(3, false);
    set_standard_parallel_1(standard_parallel, false);
    parameters_changed();
}

// The tag argument keeps this overload apart from the variant A constructor, whose other arguments
// have the same types. The scale is not marked as given, since here it only serves to find the
// parallel.
mercator::mercator(variant_c_from_scale, const datum_ellipsoid& shape, const std::pair<double, double>& origin,
                   const std::pair<double, double>& false_origin, double scale)
    : map_projection(shape, origin, false_origin, scale)
{
    mark_given({projection_parameter_id_t::latitude_of_origin, projection_parameter_id_t::longitude_of_origin,
                projection_parameter_id_t::false_easting, projection_parameter_id_t::false_northing});
    set_variant(3, false);
    // A zero parallel together with a non-unit scale is the state in which parameters_changed
    // derives the parallel. With a scale of 1 the parallel stays 0 and the axis scale is 1.
    set_standard_parallel_1(0.0, false);
    parameters_changed();
}

void mercator::mark_given(std::initializer_list<projection_parameter_id_t> ids)
{
    for (const projection_parameter_id_t id : ids)
        mark_parameter_set(id);
}

// A variant other than 2 or 3 counts as variant A here, in method_text and in long_name, so a new
// variant needs a case in all three.
std::int32_t mercator::epsg_code() const
{
    switch (variant())
    {
    case 2:
        return 9805;
    case 3:
        return 1108;
    default:
        return 9804;
    }
}

// Reaches callers through map_projection::method_name, and only while the block holds no method
// name of its own.
std::string mercator::method_text() const
{
    switch (variant())
    {
    case 2:
        return "Mercator 2SP";
    case 3:
        return "Mercator (Variant C)";
    default:
        return "Mercator 1SP";
    }
}

std::string mercator::long_name() const
{
    switch (variant())
    {
    case 2:
        return "Mercator (Variant B)";
    case 3:
        return "Mercator (Variant C)";
    default:
        return "Mercator (Variant A)";
    }
}

// Lists exactly the inputs parameters_changed reads. Longitude of origin and false origin are
// absent because the formulas read them afresh for each point. A new input to parameters_changed
// must be added here too.
bool mercator::parameter_affects_state(projection_parameter_id_t id) const
{
    return id == projection_parameter_id_t::item_ellipsoid || id == projection_parameter_id_t::latitude_of_origin ||
           id == projection_parameter_id_t::scale_factor || id == projection_parameter_id_t::standard_parallel_1 ||
           id == projection_parameter_id_t::variant;
}

// Derives the axis scale, then the variant C offset. A scale factor other than 1 sets the axis
// scale in every variant; a parallel does so only at unit scale.
void mercator::parameters_changed()
{
    const double e = ellipsoid().e();
    const double k0 = scale_factor();
    const bool unit_scale = mercator_detail::is_unit_scale(k0);
    const double phi0 = origin().second;
    if (variant() == 1)
    {
        // In variant A the latitude of origin acts as the standard parallel when the scale is 1.
        // For example, latitude 0 with k0 = 0.9996 gives 0.9996, and a nonzero latitude with k0 =
        // 1 gives that parallel's radius factor.
        set_axis_scale(phi0 != 0.0 && unit_scale ? parallel_radius_factor(phi0, e) : k0);
        return;
    }
    const double phi1 = standard_parallel_1();
    if (phi1 != 0.0 && unit_scale)
    {
        // Shrinks the cylinder so that the scale is true along phi1.
        set_axis_scale(parallel_radius_factor(phi1, e));
    }
    else
    {
        // A scale factor without a parallel: the parallel where the
        // cylinder cuts, on the side of the latitude of origin.
        if (phi1 == 0.0 && !unit_scale)
            set_standard_parallel_1(mercator_standard_parallel_from_scale(k0, e, phi0), false);
        set_axis_scale(k0);
    }
    // Must follow set_axis_scale, because it uses the new y factor. The offset is the scaled
    // northing of phi0, so a point at the latitude of origin comes out with exactly the false
    // northing.
    if (variant() == 3)
        variant_c_offset_ = ellipsoid().a() * axis_factors().y * isometric_latitude(phi0, e);
}

point3 mercator::mercator_forward(const point3& in) const
{
    const double a = ellipsoid().a();
    const double psi = isometric_latitude(in.y, ellipsoid().e());
    // The difference is normalized so that points across the antimeridian stay near the origin:
    // from 170 to -170 degrees is 20 degrees, not -340.
    const double dlon = normalize_angle(in.x - origin().first);
    const point3 scaled = scale_units({a * dlon, a * psi, in.z}, false);
    point3 out = apply_false_origin({scaled.x, scaled.y, scaled.z}, false);
    if (variant() == 3)
        out.y -= variant_c_offset_;
    return out;
}

// Undoes mercator_forward in opposite order: offset, false origin, axis scale, then the formula.
// The offset is in scaled grid metres, so it has to be added back before the scale is removed.
point3 mercator::mercator_reverse(const point3& in) const
{
    const double a = ellipsoid().a();
    const double northing = variant() == 3 ? in.y + variant_c_offset_ : in.y;
    const point3 shifted = apply_false_origin({in.x, northing, in.z}, true);
    const point3 local = scale_units({shifted.x, shifted.y, shifted.z}, true);
    const double psi = local.y / a;
    // Within 1e-8 of the equator the isometric latitude stands for the latitude.
    const double phi = std::fabs(psi) <= mercator_detail::equator_band
                           ? psi
                           : conformal_latitude_solver::latitude_from_sinh_isometric(std::sinh(psi), ellipsoid().e());
    const double lon = normalize_angle_tolerant(origin().first + local.x / a);
    return {lon, phi, local.z};
}

point3 mercator::apply(const point3& in)
{
    return mercator_forward(in);
}

std::unique_ptr<transform> mercator::clone() const
{
    return std::make_unique<mercator>(*this);
}

std::unique_ptr<transform> mercator::inverse() const
{
    return std::make_unique<reverse_mercator>(*this);
}

// Meridians become vertical grid lines, so the angle is zero everywhere and the numeric base
// version is not needed. reverse_mercator inherits this.
double mercator::grid_convergence(const point3& p)
{
    static_cast<void>(p);
    return 0.0;
}

// The scale is w / cos(latitude) times the axis factors, so both values agree when the factors do.
// On a sphere, where w is 1, latitude 60 degrees with unit factors gives 2. It grows without bound
// towards the pole, where a pair of zeros is returned in its place.
scale_factors mercator::point_scale(const point3& p)
{
    if (std::fabs(p.y) >= mercator_detail::pole_latitude)
        return {0.0, 0.0};
    const double k = ellipsoid().w_from_sin(std::sin(p.y)) / std::cos(p.y);
    return {axis_factors().x * k, axis_factors().y * k};
}

point3 reverse_mercator::apply(const point3& in)
{
    return mercator_reverse(in);
}

std::unique_ptr<transform> reverse_mercator::clone() const
{
    return std::make_unique<reverse_mercator>(*this);
}

std::unique_ptr<transform> reverse_mercator::inverse() const
{
    // The cast picks the copy of the forward part, which carries the same parameters into the new
    // object.
    return std::make_unique<mercator>(static_cast<const mercator&>(*this));
}

// ----------------------------------------------------------------------------
// Pseudo-Mercator

pseudo_mercator::pseudo_mercator()
{
    parameters_changed();
}

pseudo_mercator::pseudo_mercator(const datum_ellipsoid& shape, const std::pair<double, double>& origin,
                                 const std::pair<double, double>& false_origin, double scale)
    : map_projection(shape, origin, false_origin, scale)
{
    mark_given(false, scale);
    set_variant(1, false);
    // The held parallel mirrors the latitude of origin; it was not given.
    standard_parallel_1_ = origin.second;
    parameters_changed();
}

pseudo_mercator::pseudo_mercator(const datum_sphere& ball, const std::pair<double, double>& origin,
                                 const std::pair<double, double>& false_origin, double scale)
    : map_projection(ball, origin, false_origin, scale)
{
    mark_given(false, scale);
    set_variant(1, false);
    // Written straight to the field, as in the ellipsoid form, because the caller gave no
    // parallel.
    standard_parallel_1_ = origin.second;
    parameters_changed();
}

pseudo_mercator::pseudo_mercator(const datum_ellipsoid& shape, const std::pair<double, double>& origin,
                                 double standard_parallel, const std::pair<double, double>& false_origin, double scale)
    : map_projection(shape, origin, false_origin, scale)
{
    mark_given(true, scale);
    set_variant(2, false);
    // Here the caller did give the parallel, so it goes through the setter. web_forward and
    // web_reverse do not read it.
    set_standard_parallel_1(standard_parallel, false);
    parameters_changed();
}

pseudo_mercator::pseudo_mercator(const datum_sphere& ball, const std::pair<double, double>& origin,
                                 double standard_parallel, const std::pair<double, double>& false_origin, double scale)
    : map_projection(ball, origin, false_origin, scale)
{
    mark_given(true, scale);
    set_variant(2, false);
    set_standard_parallel_1(standard_parallel, false);
    parameters_changed();
}

// A scale of exactly 1 is left unmarked; the comparison has no tolerance, unlike is_unit_scale.
void pseudo_mercator::mark_given(bool with_parallel, double scale)
{
    mark_origin_parameters_set(false);
    if (with_parallel)
        mark_parameter_set(projection_parameter_id_t::standard_parallel_1);
    if (scale != 1.0)
        mark_parameter_set(projection_parameter_id_t::scale_factor);
}

// The sphere radius is the only derived value and depends on the ellipsoid alone; everything else
// is read at each call.
bool pseudo_mercator::parameter_affects_state(projection_parameter_id_t id) const
{
    return id == projection_parameter_id_t::item_ellipsoid;
}

void pseudo_mercator::parameters_changed()
{
    radius_of_auxiliary_sphere_ = ellipsoid().a();
}

// Feeds the geographic latitude into the spherical formula without converting it, which is why the
// result is not conformal on an ellipsoid. The latitude of origin is subtracted before the
// formula, not as a northing afterwards: with origin latitude 10 degrees, a point at 50 is
// projected as 40.
point3 pseudo_mercator::web_forward(const point3& in) const
{
    const double r = radius_of_auxiliary_sphere();
    const double dlon = normalize_angle(in.x - origin().first);
    const double psi = isometric_latitude_sphere(in.y - origin().second);
    const point3 scaled = scale_units({r * dlon, r * psi, in.z}, false);
    return apply_false_origin({scaled.x, scaled.y, scaled.z}, false);
}

point3 pseudo_mercator::web_reverse(const point3& in) const
{
    const double r = radius_of_auxiliary_sphere();
    const point3 shifted = apply_false_origin({in.x, in.y, in.z}, true);
    const point3 local = scale_units({shifted.x, shifted.y, shifted.z}, true);
    // The latitude of origin is added after the spherical inverse, matching its subtraction before
    // the forward formula.
    const double phi = origin().second + latitude_from_isometric_sphere(local.y / r);
    const double lon = normalize_angle_tolerant(origin().first + local.x / r);
    return {lon, phi, local.z};
}

point3 pseudo_mercator::apply(const point3& in)
{
    return web_forward(in);
}

std::unique_ptr<transform> pseudo_mercator::clone() const
{
    return std::make_unique<pseudo_mercator>(*this);
}

std::unique_ptr<transform> pseudo_mercator::inverse() const
{
    return std::make_unique<reverse_pseudo_mercator>(*this);
}

double pseudo_mercator::grid_convergence(const point3& p)
{
    static_cast<void>(p);
    return 0.0;
}

scale_factors pseudo_mercator::point_scale(const point3& p)
{
    if (std::fabs(p.y) >= mercator_detail::pole_latitude)
        return {0.0, 0.0};
    const double s = std::sin(p.y);
    const double c = std::cos(p.y);
    const double r = radius_of_auxiliary_sphere();
    const double rho = ellipsoid().meridian_radius_from_sin(s);
    const double nu = ellipsoid().prime_vertical_radius_from_sin(s);
    return {axis_factors().x * r / (nu * c), axis_factors().y * r / (rho * c)};
}

// Blends the two principal scales by the azimuth in radians from north. Azimuth 0 leaves r / (rho
// cos), the meridian value, and a quarter turn leaves r / (nu cos), the parallel value; both match
// point_scale at unit axis factors.
double pseudo_mercator::scale_in_azimuth(const point3& p, double azimuth) const
{
    if (std::fabs(p.y) >= mercator_detail::pole_latitude)
        return 0.0;
    const double s = std::sin(p.y);
    const double rho = ellipsoid().meridian_radius_from_sin(s);
    const double nu = ellipsoid().prime_vertical_radius_from_sin(s);
    const double sin_a = std::sin(azimuth);
    return (nu - (nu - rho) * sin_a * sin_a) * radius_of_auxiliary_sphere() / (std::cos(p.y) * nu * rho);
}

double pseudo_mercator::max_angular_distortion(const point3& p) const
{
    if (std::fabs(p.y) >= mercator_detail::pole_latitude)
        return 0.0;
    const double s = std::sin(p.y);
    const double rho = ellipsoid().meridian_radius_from_sin(s);
    const double nu = ellipsoid().prime_vertical_radius_from_sin(s);
    // This is 2 asin(|h - k| / (h + k)) with the shared factor r / cos cancelled, so neither the
    // sphere radius nor the cosine appears. Equal radii give 0; at the equator with e squared
    // 0.00669438 the result is about 0.0067 radians, or 0.38 degrees.
    return 2.0 * std::asin(std::fabs(nu - rho) / (nu + rho));
}

point3 reverse_pseudo_mercator::apply(const point3& in)
{
    return web_reverse(in);
}

std::unique_ptr<transform> reverse_pseudo_mercator::clone() const
{
    return std::make_unique<reverse_pseudo_mercator>(*this);
}

std::unique_ptr<transform> reverse_pseudo_mercator::inverse() const
{
    return std::make_unique<pseudo_mercator>(static_cast<const pseudo_mercator&>(*this));
}

} // namespace Vyk::geo2
