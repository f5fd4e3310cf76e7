/*
 * Turns geographic radians into plane coordinates and back in two stereographic forms: one about a
 * chosen origin by way of a conformal sphere, one about a pole straight from the ellipsoid.
 * Constructors fill the parameter block first and then call parameters_changed, which derives the
 * constants that the per-point routines read. A parameter named in parameter_affects_state feeds
 * those constants, so they have to be derived again after it changes. Going forward, the scale and
 * then the false origin are applied last; going back, they are undone first and in the opposite
 * order. A reverse class inherits block and constants unchanged and runs the other routine from
 * apply, so inverse is a copy into the partner type.
 */
#include "geo2/transforms/projections/stereographic.h"

#include "geo2/operations/projection_functions.h"
#include "geo2/transforms/projections/conformal_latitude_solver.h"

#include <cmath>
#include <numbers>

namespace Vyk::geo2 {

namespace stereographic_detail {

// Latitudes at least this far from the equator count as the pole.
constexpr double pole_latitude = 1.5707763267948966;
// A reverse point closer than this to the centre is the origin.
constexpr double centre_distance = 1e-4;
// Radians in one degree; is_ups_at divides by it to compare the origin in degrees.
constexpr double degree = std::numbers::pi / 180.0;
// The UPS tests: origin angles in degrees, false origin in metres, scale.
constexpr double ups_angle_tolerance = 8.993206178094346e-10;
constexpr double ups_metre_tolerance = 1e-4;
constexpr double ups_scale_tolerance = 1.5696105811844188e-11;
constexpr double ups_false_origin = 2000000.0;
constexpr double ups_scale = 0.994;

// The point scale is taken at the polar limit for a pole, where cos phi
// would make it 0/0 or infinite.
double latitude_for_scale(double phi)
{
    // copysign keeps the hemisphere: 1.6 becomes pi/2 and -1.6 becomes -pi/2. A NaN fails the
    // comparison and passes through unchanged.
    return std::fabs(phi) >= pole_latitude ? std::copysign(pole_latitude, phi) : phi;
}

// Into [-pi, pi) only when outside it, so values inside stay bit for bit.
double wrap_outside_pi(double a)
{
    // The range is half open: -pi stays as it is, while +pi goes to reduce_pi.
    return a < -std::numbers::pi || a >= std::numbers::pi ? reduce_pi(a) : a;
}

} // namespace stereographic_detail

// ----------------------------------------------------------------------------
// Oblique stereographic

stereographic::stereographic()
{
    // A virtual call made while the base is being constructed cannot reach this override, so the
    // derived values are worked out here.
    parameters_changed();
}

stereographic::stereographic(const datum_ellipsoid& shape, projection_pair origin, projection_pair false_origin,
                             double scale)
    : map_projection(shape, origin, false_origin, scale)
{
    mark_origin_parameters_set(true);
    parameters_changed();
}

// The sphere and the two chi0 values come from these three parameters. parameters_changed reads
// neither the scale factor nor the false origin, so a change to those leaves the derived values
// right.
bool stereographic::parameter_affects_state(projection_parameter_id_t id) const
{
    return id == projection_parameter_id_t::item_ellipsoid || id == projection_parameter_id_t::latitude_of_origin ||
           id == projection_parameter_id_t::longitude_of_origin;
}

// Rebuilds the sphere about the origin, then takes the origin's own latitude on that sphere, chi0.
// The sphere must come first, since both the radius and chi0 are read from it.
void stereographic::parameters_changed()
{
    const double phi0 = origin().second;
    sphere_ = conformal_sphere(ellipsoid(), phi0, origin().first);
    two_radius_ = 2.0 * sphere_.radius;
    const double chi0 = sphere_.to_sphere({0.0, phi0, 0.0}).y;
    sin_chi0_ = std::sin(chi0);
    cos_chi0_ = std::cos(chi0);
}

// Carries the point to the sphere and projects it from there onto the plane about (0, chi0).
// Height takes no part in x and y and is only multiplied by its axis factor.
point3 stereographic::stereographic_forward(const point3& in) const
{
    // The difference is normalized before to_sphere because longitudes on the sphere are stretched
    // by sphere_.k: a surplus full turn would become 2 pi k there, which is no longer a full turn
    // unless k is 1.
    const point3 on_sphere = sphere_.to_sphere({normalize_angle(in.x - origin().first), in.y, in.z});
    const double sin_lam = std::sin(on_sphere.x);
    const double cos_lam = std::cos(on_sphere.x);
    const double sin_chi = std::sin(on_sphere.y);
    const double cos_chi = std::cos(on_sphere.y);
    // This is 1 plus the cosine of the angular distance from the origin: 2 at the origin, 1 a
    // quarter turn away, 0 at the antipode.
    const double b = 1.0 + sin_chi * sin_chi0_ + cos_chi * cos_chi0_ * cos_lam;
    // A quarter turn away b is 1, so f is two_radius_ and the point lands two_radius_ from the
    // centre.
    const double f = two_radius_ / b;
    double x = f * cos_chi * sin_lam;
    double y = f * (sin_chi * cos_chi0_ - cos_chi * sin_chi0_ * cos_lam);
    scale_units(x, y, false);
    apply_false_origin(x, y, false);
    return {x, y, in.z * axis_factors_.z};
}

// Undoes stereographic_forward step by step: the plane offset gives an angular distance and
// direction, these give the position on the sphere, and the sphere gives longitude and latitude on
// the ellipsoid.
point3 stereographic::stereographic_reverse(const point3& in) const
{
    double x = in.x;
    double y = in.y;
    apply_false_origin(x, y, true);
    scale_units(x, y, true);
    const double z = in.z * reciprocal_axis_factors_.z;
    const double rho = std::hypot(x, y);
    // rho is a divisor below, so the centre itself would give 0/0. The distance is tested after
    // the false origin and scale are removed, so the limit does not depend on either.
    if (std::fabs(rho) < stereographic_detail::centre_distance)
        return {origin().first, origin().second, z};
    // Inverts rho = two_radius_ * tan(sigma / 2). With rho equal to two_radius_, sigma is 2
    // atan(1), the quarter turn of the forward case.
    const double sigma = 2.0 * std::atan(rho / two_radius_);
    const double sin_sigma = std::sin(sigma);
    const double cos_sigma = std::cos(sigma);
    const double chi = std::asin(cos_sigma * sin_chi0_ + sin_sigma * y * cos_chi0_ / rho);
    const double lam = std::atan(sin_sigma * x / (cos_chi0_ * rho * cos_sigma - sin_chi0_ * y * sin_sigma));
    // lam is a longitude on the sphere, so it is divided by sphere_.k before the origin's
    // longitude is added back.
    return {normalize_angle_tolerant(origin().first + lam / sphere_.k), geodetic_latitude(chi), z};
}

double stereographic::geodetic_latitude(double chi) const
{
    // At the poles the logarithm below would run towards infinity. Both latitudes agree there, so
    // chi is returned as it stands.
    if (std::fabs(chi) >= stereographic_detail::pole_latitude)
        return chi;
    // The sphere's own way back keeps chi when the isometric latitude is
    // within 1e-8 of 0, which puts an equator point of an oblique origin
    // g / k off the equator; here that band gives the isometric latitude,
    // which is the latitude there to 1e-24. Newton's method on tan(phi)
    // takes the place of the fixed-point steps (the same value to rounding).
    const double psi = (std::log(std::tan(std::numbers::pi / 4 + chi / 2.0)) - sphere_.g) / sphere_.k;
    // psi has the sphere's g and k taken out again, and the solver takes its hyperbolic sine. With
    // g = 0 and k = 1 that sine would simply be tan(chi).
    return conformal_latitude_solver::latitude_from_sinh_isometric(std::sinh(psi), sphere_.e);
}

point3 stereographic::apply(const point3& in)
{
    return stereographic_forward(in);
}

std::unique_ptr<transform> stereographic::clone() const
{
    return std::make_unique<stereographic>(*this);
}

// Copies block and derived values into the reverse type, so nothing is computed again.
std::unique_ptr<transform> stereographic::inverse() const
{
    return std::make_unique<reverse_stereographic>(*this);
}

// p is geographic, in the reverse class too. On the origin's meridian the first argument is 0 and
// the second positive, so the angle is 0.
double stereographic::grid_convergence(const point3& p)
{
    const double dlon = stereographic_detail::wrap_outside_pi(p.x - origin().first);
    const point3 s = sphere_.to_sphere({dlon, p.y, 0.0});
    const double sin_chi = std::sin(s.y);
    return std::atan2(std::sin(s.x) * (sin_chi0_ + sin_chi),
                      std::cos(s.x) * (sin_chi0_ * sin_chi + 1.0) + std::cos(s.y) * cos_chi0_);
}

// Compares a small step on the plane with the same step on the ellipsoid, whose parallel has the
// radius cos(phi) times the prime vertical radius. At the origin b is 2 and cancels the 2 in
// two_radius_. One factor serves both directions because the projection is conformal.
scale_factors stereographic::point_scale(const point3& p)
{
    const double phi = stereographic_detail::latitude_for_scale(p.y);
    const double dlon = stereographic_detail::wrap_outside_pi(p.x - origin().first);
    const point3 s = sphere_.to_sphere({dlon, phi, 0.0});
    const double cos_chi = std::cos(s.y);
    const double b = std::cos(s.x) * cos_chi * cos_chi0_ + std::sin(s.y) * sin_chi0_ + 1.0;
    const double k = two_radius_ * sphere_.k * cos_chi / (std::cos(phi) * ellipsoid().prime_vertical_radius(phi) * b) *
                     axis_factors_.x;
    return {k, k};
}

point3 reverse_stereographic::apply(const point3& in)
{
    return stereographic_reverse(in);
}

std::unique_ptr<transform> reverse_stereographic::clone() const
{
    return std::make_unique<reverse_stereographic>(*this);
}

// The cast picks the forward part of this object, and the result is a plain forward projection
// with the same block.
std::unique_ptr<transform> reverse_stereographic::inverse() const
{
    return std::make_unique<stereographic>(static_cast<const stereographic&>(*this));
}

// ----------------------------------------------------------------------------
// Polar stereographic

polar_stereographic::polar_stereographic()
{
    parameters_changed();
}

// pole_sign_ is +1 for the north and -1 for the south; an origin latitude of exactly 0 counts as
// north. The variant is set before parameters_changed, which branches on it.
polar_stereographic::polar_stereographic(const datum_ellipsoid& shape, projection_pair origin,
                                         projection_pair false_origin, double scale)
    : map_projection(shape, origin, false_origin, scale), pole_sign_(origin.second >= 0.0 ? 1.0 : -1.0)
{
    mark_origin_parameters_set(true);
    set_variant(1, false);
    parameters_changed();
}

// The origin latitude is not passed in but placed at a pole by the parallel's sign. The parallel
// must be stored before parameters_changed, which derives the axis scale from it.
polar_stereographic::polar_stereographic(const datum_ellipsoid& shape, double longitude_of_origin,
                                         double standard_parallel, projection_pair false_origin)
    : map_projection(shape,
                     {longitude_of_origin, standard_parallel > 0.0 ? std::numbers::pi / 2 : -std::numbers::pi / 2},
                     false_origin, 1.0),
      pole_sign_(standard_parallel >= 0.0 ? 1.0 : -1.0)
{
    mark_parameter_set(projection_parameter_id_t::longitude_of_origin);
    mark_parameter_set(projection_parameter_id_t::false_easting);
    mark_parameter_set(projection_parameter_id_t::false_northing);
    set_variant(2, false);
    set_standard_parallel_1(standard_parallel, false);
    parameters_changed();
}

// Differs from variant B in the variant number, which makes parameters_changed put the parallel
// into rho_scale_ and set a northing offset.
polar_stereographic::polar_stereographic(const datum_ellipsoid& shape, double longitude_of_origin,
                                         double standard_parallel, double easting_at_false_origin,
                                         double northing_at_false_origin)
    : map_projection(shape,
                     {longitude_of_origin, standard_parallel > 0.0 ? std::numbers::pi / 2 : -std::numbers::pi / 2},
                     {easting_at_false_origin, northing_at_false_origin}, 1.0),
      pole_sign_(standard_parallel >= 0.0 ? 1.0 : -1.0)
{
    mark_parameter_set(projection_parameter_id_t::longitude_of_origin);
    mark_parameter_set(projection_parameter_id_t::false_easting);
    mark_parameter_set(projection_parameter_id_t::false_northing);
    set_variant(3, false);
    set_standard_parallel_1(standard_parallel, false);
    parameters_changed();
}

std::int32_t polar_stereographic::epsg_code() const
{
    switch (variant()) {
    case 2: return 9829;
    case 3: return 9830;
    default: return 9810;
    }
}

std::string polar_stereographic::method_text() const
{
    switch (variant()) {
    case 2: return "Polar Stereographic (Variant B)";
    case 3: return "Polar Stereographic (Variant C)";
    default: return "Polar Stereographic (Variant A)";
    }
}

// The longitude of origin is absent because each point reads it from the block, not from a derived
// value.
bool polar_stereographic::parameter_affects_state(projection_parameter_id_t id) const
{
    return id == projection_parameter_id_t::item_ellipsoid || id == projection_parameter_id_t::scale_factor ||
           id == projection_parameter_id_t::standard_parallel_1 || id == projection_parameter_id_t::variant;
}

// Derives rho_scale_, the factor from conformal_t to distance from the pole, and the axis scale
// that goes with it. Variants 2 and 3 reach the same radius on the standard parallel, a * m_f, by
// different splits between the two.
void polar_stereographic::parameters_changed()
{
    // The aspect lives in the orientation, unflagged: 4 north, 5 south.
    orientation_ = pole_sign_ >= 0.0 ? 4 : 5;
    const double e = ellipsoid().e();
    const double a = ellipsoid().a();
    // On a sphere e is 0, q is 1 and rho_scale_ is 2a.
    const double q = std::sqrt(std::pow(1.0 + e, 1.0 + e) * std::pow(1.0 - e, 1.0 - e));
    rho_scale_ = 2.0 * a / q;
    const std::int32_t form = variant();
    if (form == 1) {
        set_axis_scale(scale_factor());
    } else if (form == 2 || form == 3) {
        const double phi_f = standard_parallel_1();
        const double m_f = parallel_radius_factor(phi_f, e);
        const double t_f = conformal_t(phi_f * pole_sign_, e);
        if (form == 2) {
            // Multiplied by rho_scale_ = 2a / q this leaves a * m_f / t_f, so the parallel gets
            // the radius a * m_f. On a sphere with the parallel at 60 degrees, m_f is 0.5 and t_f
            // about 0.268, giving a scale of about 0.933 at the pole.
            set_axis_scale(q * m_f / (2.0 * t_f));
        } else {
            // The parallel is already inside rho_scale_ here, so an axis scale other than 1 would
            // count it twice.
            set_axis_scale(1.0);
            rho_scale_ = a * m_f / t_f;
            pole_northing_offset_ = a * m_f * pole_sign_;
        }
    }
}

// Multiplying the latitude by pole_sign_ mirrors the south onto the north, so one formula serves
// both and the radius shrinks to 0 at the chosen pole. The sign returns in y: the central meridian
// runs towards negative y from the north pole and positive y from the south pole.
point3 polar_stereographic::polar_forward(const point3& in) const
{
    const double dlon = normalize_angle(in.x - origin().first);
    const double rho = conformal_t(in.y * pole_sign_, ellipsoid().e()) * rho_scale_;
    double x = rho * std::sin(dlon);
    double y = -rho * std::cos(dlon) * pole_sign_;
    scale_units(x, y, false);
    apply_false_origin(x, y, false);
    // On the standard parallel at the longitude of origin, y is -a * m_f * pole_sign_ before this
    // step; the offset cancels it and leaves the false northing.
    if (variant() == 3)
        y += pole_northing_offset_;
    return {x, y, in.z * axis_factors_.z};
}

point3 polar_stereographic::polar_reverse(const point3& in) const
{
    double x = in.x;
    // The offset was added last going forward, so it comes off first.
    double y = variant() == 3 ? in.y - pole_northing_offset_ : in.y;
    apply_false_origin(x, y, true);
    scale_units(x, y, true);
    // Recovers the conformal_t value that polar_forward multiplied by rho_scale_.
    const double t = std::hypot(x, y) / rho_scale_;
    // 0 - y keeps +0 at the pole, so the pole comes back on the central meridian.
    const double dlon = std::atan2(x, 0.0 - y * pole_sign_);
    // tan chi = cot(2 atan t) turned by the pole's sign, the hyperbolic sine
    // of the isometric latitude: the latitude by Newton's method on tan(phi)
    // instead of the fixed-point steps (the same value to rounding).
    const double tan_chi = pole_sign_ * (1.0 - t * t) / (2.0 * t);
    // With t = 1 the tangent is 0, the equator; with t = 0.5 it is 0.75 in the north and -0.75 in
    // the south.
    const double phi = conformal_latitude_solver::latitude_from_sinh_isometric(tan_chi, ellipsoid().e());
    return {normalize_angle_tolerant(origin().first + dlon), phi, in.z * reciprocal_axis_factors_.z};
}

point3 polar_stereographic::apply(const point3& in)
{
    return polar_forward(in);
}

std::unique_ptr<transform> polar_stereographic::clone() const
{
    return std::make_unique<polar_stereographic>(*this);
}

std::unique_ptr<transform> polar_stereographic::inverse() const
{
    return std::make_unique<reverse_polar_stereographic>(*this);
}

// Thirty degrees east of the origin gives +30 degrees in the north and -30 in the south, in
// radians.
double polar_stereographic::grid_convergence(const point3& p)
{
    return stereographic_detail::wrap_outside_pi((p.x - origin().first) * pole_sign_);
}

// The distance from the pole over the radius of the parallel on the ellipsoid. Both shrink
// together towards the pole, so their ratio stays finite at the clamped latitude.
scale_factors polar_stereographic::point_scale(const point3& p)
{
    const double phi = stereographic_detail::latitude_for_scale(p.y);
    const double k = conformal_t(phi * pole_sign_, ellipsoid().e()) * rho_scale_ * axis_factors_.x /
                     (std::cos(phi) * ellipsoid().prime_vertical_radius(phi));
    return {k, k};
}

// Every value has to match within its tolerance, and a NaN fails. Blocks built as variant B or C
// start with a scale factor of 1, so they do not pass as built.
bool polar_stereographic::is_ups_at(double pole_degrees) const
{
    namespace sd = stereographic_detail;
    const projection_pair fo = false_origin();
    return std::fabs(pole_degrees - origin().second / sd::degree) <= sd::ups_angle_tolerance &&
           std::fabs(origin().first / sd::degree) <= sd::ups_angle_tolerance &&
           std::fabs(fo.first - sd::ups_false_origin) <= sd::ups_metre_tolerance &&
           std::fabs(fo.second - sd::ups_false_origin) <= sd::ups_metre_tolerance &&
           std::fabs(scale_factor() - sd::ups_scale) <= sd::ups_scale_tolerance;
}

bool polar_stereographic::is_ups_north() const
{
    return is_ups_at(90.0);
}

bool polar_stereographic::is_ups_south() const
{
    return is_ups_at(-90.0);
}

// The longitude of origin falls to the default, and 0 is its proper UPS value.
double polar_stereographic::ups_parameter_default(projection_parameter_id_t id, bool north)
{
    switch (id) {
    case projection_parameter_id_t::latitude_of_origin: return north ? 90.0 : -90.0;
    case projection_parameter_id_t::false_easting:
    case projection_parameter_id_t::false_northing: return stereographic_detail::ups_false_origin;
    case projection_parameter_id_t::scale_factor: return stereographic_detail::ups_scale;
    default: return 0.0;
    }
}

point3 reverse_polar_stereographic::apply(const point3& in)
{
    return polar_reverse(in);
}

std::unique_ptr<transform> reverse_polar_stereographic::clone() const
{
    return std::make_unique<reverse_polar_stereographic>(*this);
}

std::unique_ptr<transform> reverse_polar_stereographic::inverse() const
{
    return std::make_unique<polar_stereographic>(static_cast<const polar_stereographic&>(*this));
}

} // namespace Vyk::geo2
