/*
 * Converts geographic coordinates to a local east-north-up plane by running each point through a
 * chain of steps built beforehand. parameters_changed turns the parameter block into that chain,
 * and apply merely runs it, so the chain must be rebuilt whenever a parameter it was built from
 * changes. The reverse class builds the same forward chain and then inverts it once, so direction
 * is a property of the stored chain and not of apply. Copies and inverses start again from the
 * parameters for the same reason.
 */
#include "geo2/transforms/projections/tangent_plane.h"

#include "geo2/operations/affine.h"
#include "geo2/operations/geocentric.h"

#include <memory>

namespace Vyk::geo2 {

tangent_plane::tangent_plane()
{
    tangent_plane::parameters_changed();
}

tangent_plane::tangent_plane(const datum_ellipsoid& shape, projection_pair origin, projection_pair false_origin,
                             double scale, double origin_height, double rotation)
    : map_projection(shape, origin, false_origin, scale)
{
    mark_origin_parameters_set(true);
    set_vertical_offset(origin_height, false);
    set_rectified_grid_angle(rotation, false);
    tangent_plane::parameters_changed();
}

// chain_ starts empty here and is built forward from the copied block. A reverse object passed as
// other therefore does not hand on its inverted chain.
tangent_plane::tangent_plane(const tangent_plane& other) : map_projection(other)
{
    tangent_plane::parameters_changed();
}

// Each parameter listed here goes into the chain, so changing one makes the stored chain out of
// date.
bool tangent_plane::parameter_affects_state(projection_parameter_id_t id) const
{
    switch (id) {
    case projection_parameter_id_t::item_ellipsoid:
    case projection_parameter_id_t::latitude_of_origin:
    case projection_parameter_id_t::longitude_of_origin:
    case projection_parameter_id_t::scale_factor:
    case projection_parameter_id_t::rectified_grid_angle:
    case projection_parameter_id_t::vertical_offset: return true;
    default: return false;
    }
}

void tangent_plane::parameters_changed()
{
    // Without this the new steps would follow the old ones and each point would be converted
    // twice.
    chain_.clear();
    const double lon0 = origin().first;
    const double lat0 = origin().second;
    geographic_to_geocentric to_geocentric(ellipsoid());
    // The origin goes through the same conversion as the points, height included, so a point at
    // the origin becomes exactly zero after the first translation.
    origin_geocentric_ = to_geocentric.apply({lon0, lat0, vertical_offset()});
    const projection_pair held = held_false_origin();
    chain_.append(to_geocentric);
    chain_.append(std::make_unique<affine>(
        matrix4_translation(-origin_geocentric_.x, -origin_geocentric_.y, -origin_geocentric_.z)));
    // The translation before this is in geocentric axes, so it has to run before the axes are
    // turned.
    chain_.append(std::make_unique<affine>(matrix4_enu_rotation(lon0, lat0)));
    // Subtracted, not added: the plane's origin sits at minus the false origin.
    chain_.append(std::make_unique<affine>(matrix4_translation(-held.first, -held.second, 0.0)));
    // The turn follows the false origin shift, so the false origin is measured along true east and
    // north, not along the turned axes.
    chain_.append(std::make_unique<affine>(matrix4_rotation_z(-rectified_grid_angle())));
    // Scaling last also multiplies the shift: without a turn, an easting of 100 with a false
    // easting of 10 and a scale of 2 gives 180.
    chain_.append(std::make_unique<affine>(matrix4_scale(scale_factor())));
}

point3 tangent_plane::apply(const point3& in)
{
    return chain_.apply(in);
}

std::unique_ptr<transform> tangent_plane::clone() const
{
    return std::make_unique<tangent_plane>(*this);
}

std::unique_ptr<transform> tangent_plane::inverse() const
{
    return std::make_unique<reverse_tangent_plane>(*this);
}

double tangent_plane::arc_to_chord(const point3& p1, const point3& p2)
{
    static_cast<void>(p1);
    static_cast<void>(p2);
    return rectified_grid_angle();
}

// Read from the block and not from the chain, so the reverse class gives the same answer.
double tangent_plane::grid_convergence(const point3& p)
{
    static_cast<void>(p);
    return rectified_grid_angle();
}

double tangent_plane::line_scale(const point3& p1, const point3& p2)
{
    static_cast<void>(p1);
    static_cast<void>(p2);
    return scale_factor();
}

// The base constructor has already built the forward chain, since virtual calls inside it stop at
// tangent_plane. One inversion here is enough.
reverse_tangent_plane::reverse_tangent_plane()
{
    chain_.invert_in_place();
}

reverse_tangent_plane::reverse_tangent_plane(const datum_ellipsoid& shape, projection_pair origin,
                                             projection_pair false_origin, double scale, double origin_height,
                                             double rotation)
    : tangent_plane(shape, origin, false_origin, scale, origin_height, rotation)
{
    chain_.invert_in_place();
}

// The cast selects the base copy, which rebuilds the forward chain; inverting a copied, already
// inverted chain would turn it forward again.
reverse_tangent_plane::reverse_tangent_plane(const reverse_tangent_plane& other)
    : tangent_plane(static_cast<const tangent_plane&>(other))
{
    chain_.invert_in_place();
}

reverse_tangent_plane::reverse_tangent_plane(const tangent_plane& other) : tangent_plane(other)
{
    chain_.invert_in_place();
}

// Starts from a fresh forward chain each time, so repeated calls do not flip the direction back
// and forth.
void reverse_tangent_plane::parameters_changed()
{
    tangent_plane::parameters_changed();
    chain_.invert_in_place();
}

point3 reverse_tangent_plane::apply(const point3& in)
{
    return chain_.apply(in);
}

std::unique_ptr<transform> reverse_tangent_plane::clone() const
{
    return std::make_unique<reverse_tangent_plane>(*this);
}

// The base copy constructor rebuilds the chain forward, so nothing has to be inverted back.
std::unique_ptr<transform> reverse_tangent_plane::inverse() const
{
    return std::make_unique<tangent_plane>(static_cast<const tangent_plane&>(*this));
}

} // namespace Vyk::geo2
