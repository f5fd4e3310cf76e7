/*
 * Turns longitude and latitude in radians into easting and northing on a cylinder, and back, on an
 * ellipsoid, on a sphere or as an unchanged pass-through. In the first two forms each constructor
 * stores its parameters and then calls parameters_changed(), which derives the values that the
 * const forward and reverse methods only read. Forward goes from angles to lengths, then scale,
 * then false origin; reverse undoes these in the opposite order. Each reverse class inherits the
 * block and the arithmetic of its forward class, and inverse() copies that block into the class of
 * the other direction.
 */
#include "geo2/transforms/projections/equidistant_cylindrical.h"

#include "geo2/operations/projection_functions.h"

#include <cmath>

namespace Vyk::geo2 {

namespace equidistant_detail {

// Latitudes at least this far from the equator are the pole.
constexpr double pole_latitude = 1.5707763267948966;

} // namespace equidistant_detail

// ----------------------------------------------------------------------------
// On the ellipsoid

equidistant_cylindrical::equidistant_cylindrical()
{
    parameters_changed();
}

equidistant_cylindrical::equidistant_cylindrical(const datum_ellipsoid& shape, const projection_pair& origin,
                                                 const projection_pair& false_origin, double scale)
    : map_projection(shape, origin, false_origin, scale)
{
    mark_origin_parameters_set(scale != 1.0);
    standard_parallel_1_ = origin.second;
    parameters_changed();
}

equidistant_cylindrical::equidistant_cylindrical(const datum_ellipsoid& shape, double longitude_of_origin,
                                                 double standard_parallel, const projection_pair& false_origin)
    : map_projection(shape, {longitude_of_origin, 0.0}, false_origin, 1.0)
{
    // This form fixes the latitude of origin at 0 and the scale factor at 1, so neither is marked
    // here as given.
    mark_parameter_set(projection_parameter_id_t::longitude_of_origin);
    mark_parameter_set(projection_parameter_id_t::false_easting);
    mark_parameter_set(projection_parameter_id_t::false_northing);
    // The origin's latitude of 0 is what makes parameters_changed() take its radius from this
    // parallel, so the parallel has to be stored before that call.
    set_standard_parallel_1(standard_parallel, false);
    parameters_changed();
}

bool equidistant_cylindrical::parameter_affects_state(projection_parameter_id_t id) const
{
    // The longitude of origin is left out because both directions read it through origin() for
    // each point. The latitude of origin counts because it can choose the radius.
    return id == projection_parameter_id_t::item_ellipsoid || id == projection_parameter_id_t::latitude_of_origin ||
           id == projection_parameter_id_t::standard_parallel_1;
}

void equidistant_cylindrical::parameters_changed()
{
    const double phi0 = origin().second;
    // A latitude of origin other than 0 wins over the standard parallel: 0.5 with a parallel of
    // 0.7 gives the radius at 0.5, while 0 with 0.7 gives the radius at 0.7.
    standard_parallel_radius_ = ellipsoid().parallel_radius(phi0 != 0.0 ? phi0 : standard_parallel_1());
    // Both series must come from the same e2, or the reverse would not undo the forward's meridian
    // arc.
    arc_ = meridian_arc_series::from_e2(ellipsoid().e2());
    footpoint_ = footpoint_series::from_e2(ellipsoid().e2());
}

point3 equidistant_cylindrical::cylinder_forward(const point3& in) const
{
    // The difference is normalized, not the longitude, so that points across the antimeridian stay
    // near the origin: longitude -3.0 with origin 3.0 differs by -6.0, the same angle as about
    // 0.283.
    double x = normalize_angle(in.x - origin().first) * standard_parallel_radius_;
    // The latitude of origin is not subtracted: it affects only the radius of the easting, and the
    // northing counts from the equator.
    double y = ellipsoid().a() * arc_.reduced(in.y);
    scale_units(x, y, false);
    apply_false_origin(x, y, false);
    return {x, y, in.z * axis_factors().z};
}

point3 equidistant_cylindrical::cylinder_reverse(const point3& in) const
{
    double x = in.x;
    double y = in.y;
    // The false origin must go before the scale. With a factor of 0.5 and a false easting of 10,
    // 100 becomes 60 and returns as (60 - 10) / 0.5 = 100; dividing first would give 110.
    apply_false_origin(x, y, true);
    scale_units(x, y, true);
    const double phi = footpoint_.latitude(y / ellipsoid().a());
    const double lon = normalize_angle_tolerant(origin().first + x / standard_parallel_radius_);
    return {lon, phi, in.z * reciprocal_axis_factors().z};
}

point3 equidistant_cylindrical::apply(const point3& in)
{
    return cylinder_forward(in);
}

std::unique_ptr<transform> equidistant_cylindrical::clone() const
{
    return std::make_unique<equidistant_cylindrical>(*this);
}

std::unique_ptr<transform> equidistant_cylindrical::inverse() const
{
    return std::make_unique<reverse_equidistant_cylindrical>(*this);
}

// Easting depends on longitude alone and northing on latitude alone, so the answer is the same at
// any point.
double equidistant_cylindrical::grid_convergence(const point3& p)
{
    static_cast<void>(p);
    return 0.0;
}

point3 reverse_equidistant_cylindrical::apply(const point3& in)
{
    return cylinder_reverse(in);
}

// Without this override the inherited clone() would build the forward class, and the copy would
// run in the other direction.
std::unique_ptr<transform> reverse_equidistant_cylindrical::clone() const
{
    return std::make_unique<reverse_equidistant_cylindrical>(*this);
}

std::unique_ptr<transform> reverse_equidistant_cylindrical::inverse() const
{
    // Only the base part is copied, derived radius and series included, so nothing is computed
    // again and the new object dispatches to the forward apply().
    return std::make_unique<equidistant_cylindrical>(static_cast<const equidistant_cylindrical&>(*this));
}

// ----------------------------------------------------------------------------
// On a sphere

equidistant_cylindrical_spherical::equidistant_cylindrical_spherical()
{
    parameters_changed();
}

equidistant_cylindrical_spherical::equidistant_cylindrical_spherical(const datum_ellipsoid& shape,
                                                                     const projection_pair& origin,
                                                                     const projection_pair& false_origin, double scale)
    : map_projection(shape, origin, false_origin, scale)
{
    mark_origin_parameters_set(scale != 1.0);
    set_variant(1, false);
    standard_parallel_1_ = origin.second;
    // Has to follow the assignment of the parallel, whose cosine goes into the x axis factor.
    parameters_changed();
}

equidistant_cylindrical_spherical::equidistant_cylindrical_spherical(const datum_sphere& ball,
                                                                     const projection_pair& origin,
                                                                     const projection_pair& false_origin, double scale)
    : map_projection(ball, origin, false_origin, scale)
{
    mark_origin_parameters_set(scale != 1.0);
    set_variant(1, false);
    standard_parallel_1_ = origin.second;
    parameters_changed();
}

equidistant_cylindrical_spherical::equidistant_cylindrical_spherical(const datum_ellipsoid& shape,
                                                                     const projection_pair& origin,
                                                                     double standard_parallel,
                                                                     const projection_pair& false_origin, double scale)
    : map_projection(shape, origin, false_origin, scale)
{
    // Here the two latitudes do separate work: the origin's shifts the northing in
    // sphere_forward(), and the standard parallel only sets the x axis factor.
    mark_origin_parameters_set(scale != 1.0);
    set_variant(2, false);
    set_standard_parallel_1(standard_parallel, false);
    parameters_changed();
}

equidistant_cylindrical_spherical::equidistant_cylindrical_spherical(const datum_sphere& ball,
                                                                     const projection_pair& origin,
                                                                     double standard_parallel,
                                                                     const projection_pair& false_origin, double scale)
    : map_projection(ball, origin, false_origin, scale)
{
    mark_origin_parameters_set(scale != 1.0);
    set_variant(2, false);
    set_standard_parallel_1(standard_parallel, false);
    parameters_changed();
}

bool equidistant_cylindrical_spherical::parameter_affects_state(projection_parameter_id_t id) const
{
    // Unlike on the ellipsoid, the scale factor counts, because it is built into the axis factors.
    // The latitude of origin does not, as it is read for each point.
    return id == projection_parameter_id_t::item_ellipsoid || id == projection_parameter_id_t::scale_factor ||
           id == projection_parameter_id_t::standard_parallel_1 ||
           id == projection_parameter_id_t::radius_of_auxiliary_sphere || id == projection_parameter_id_t::variant;
}

// The negated comparison with 0 also replaces a NaN radius, which a plain test for R <= 0 would
// let through.
void equidistant_cylindrical_spherical::parameters_changed()
{
    const double phi1 = standard_parallel_1();
    // Once positive, R is the caller's (or the first computation's) and
    // stays. On an ellipsoid R is a, as PROJ reads the method there.
    if (!(radius_of_auxiliary_sphere_ > 0.0))
        radius_of_auxiliary_sphere_ = ellipsoid().a();
    const double k0 = scale_factor();
    // The parallel's cosine enters through x alone: k0 = 1 and phi1 = pi/3 give (0.5, 1, 1), so
    // with R = 1000 a longitude difference of 0.1 becomes 100 and then 50.
    set_axis_factors_xyz(k0 * std::cos(phi1), k0, 1.0);
}

point3 equidistant_cylindrical_spherical::sphere_forward(const point3& in) const
{
    const double r = radius_of_auxiliary_sphere();
    double x = r * normalize_angle(in.x - origin().first);
    // Counts from the latitude of origin, not from the equator as the ellipsoidal form does.
    double y = r * (in.y - origin().second);
    scale_units(x, y, false);
    apply_false_origin(x, y, false);
    return {x, y, in.z * axis_factors().z};
}

point3 equidistant_cylindrical_spherical::sphere_reverse(const point3& in) const
{
    const double r = radius_of_auxiliary_sphere();
    double x = in.x;
    double y = in.y;
    apply_false_origin(x, y, true);
    // This also takes out cos(phi1), which is why both axes are divided by the plain R below.
    scale_units(x, y, true);
    return {normalize_angle_tolerant(origin().first + x / r), origin().second + y / r,
            in.z * reciprocal_axis_factors().z};
}

point3 equidistant_cylindrical_spherical::apply(const point3& in)
{
    return sphere_forward(in);
}

std::unique_ptr<transform> equidistant_cylindrical_spherical::clone() const
{
    return std::make_unique<equidistant_cylindrical_spherical>(*this);
}

std::unique_ptr<transform> equidistant_cylindrical_spherical::inverse() const
{
    return std::make_unique<reverse_equidistant_cylindrical_spherical>(*this);
}

double equidistant_cylindrical_spherical::grid_convergence(const point3& p)
{
    static_cast<void>(p);
    return 0.0;
}

// A parallel shrinks with cos(phi) on the sphere but keeps its length on the map, hence the
// division. With k0 = 1 and phi1 = 0, a point at pi/3 gives (2, 1); on the standard parallel
// itself the first value is k0.
scale_factors equidistant_cylindrical_spherical::point_scale(const point3& p)
{
    // Cuts off before the cosine gets close to 0; at this limit the quotient would already be
    // about 50000 times the x axis factor.
    if (std::fabs(p.y) >= equidistant_detail::pole_latitude)
        return {0.0, 0.0};
    return {axis_factors().x / std::cos(p.y), axis_factors().y};
}

point3 reverse_equidistant_cylindrical_spherical::apply(const point3& in)
{
    return sphere_reverse(in);
}

std::unique_ptr<transform> reverse_equidistant_cylindrical_spherical::clone() const
{
    return std::make_unique<reverse_equidistant_cylindrical_spherical>(*this);
}

std::unique_ptr<transform> reverse_equidistant_cylindrical_spherical::inverse() const
{
    return std::make_unique<equidistant_cylindrical_spherical>(
        static_cast<const equidistant_cylindrical_spherical&>(*this));
}

// ----------------------------------------------------------------------------
// Plate carree

plate_carree::plate_carree(const datum_ellipsoid& shape) : map_projection(shape, {0.0, 0.0}, {0.0, 0.0}, 1.0) {}

plate_carree::plate_carree(const datum_sphere& ball) : map_projection(ball, {0.0, 0.0}, {0.0, 0.0}, 1.0) {}

bool plate_carree::parameter_affects_state(projection_parameter_id_t id) const
{
    static_cast<void>(id);
    // Points pass through unchanged and parameters_changed() is empty, so there is no derived
    // state that a parameter could make stale.
    return false;
}

std::unique_ptr<transform> plate_carree::clone() const
{
    return std::make_unique<plate_carree>(*this);
}

std::unique_ptr<transform> plate_carree::inverse() const
{
    // Only the reported type, kinds, code and tag change with the direction; both classes return
    // the input point.
    return std::make_unique<reverse_plate_carree>(*this);
}

double plate_carree::grid_convergence(const point3& p)
{
    static_cast<void>(p);
    return 0.0;
}

std::unique_ptr<transform> reverse_plate_carree::clone() const
{
    // Keeps the reverse type, and with it the swapped source and target kinds, which the inherited
    // clone() would lose.
    return std::make_unique<reverse_plate_carree>(*this);
}

std::unique_ptr<transform> reverse_plate_carree::inverse() const
{
    return std::make_unique<plate_carree>(static_cast<const plate_carree&>(*this));
}

} // namespace Vyk::geo2
