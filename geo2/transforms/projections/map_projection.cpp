/*
 * Answers naming and distortion queries for any projection by dispatching on its direction. The
 * numeric helpers sample a forward mapping, so a forward object passes itself and a reverse object
 * first builds its forward partner through inverse(). Derived classes supply the name text, code,
 * kinds, conformality and inverse. The queries are virtual, so a class with a closed form, such as
 * Mercator's grid_convergence, replaces the numeric route.
 */
#include "geo2/transforms/projections/map_projection.h"

namespace Vyk::geo2 {

std::string map_projection::method_name() const
{
    if (!method().name().empty())
        return method().name();
    return method_text();
}

geo2::authority map_projection::method_authority() const
{
    if (method().authority().is_set())
        return method().authority();
    return geo2::authority("EPSG", epsg_code());
}

double map_projection::arc_to_chord(const point3& p1, const point3& p2)
{
    if (is_forward_projection())
        return arc_to_chord_correction(*this, p1, p2, ellipsoid_);
    if (!is_reverse_projection())
        return 0.0;
    // The point arguments go through unchanged, because they are geographic in both directions;
    // only the projection object has to be swapped.
    const std::unique_ptr<transform> forward = inverse();
    return arc_to_chord_correction(*forward, p1, p2, ellipsoid_);
}

double map_projection::grid_convergence(const point3& p)
{
    if (is_forward_projection())
        return grid_convergence_numeric(*this, p);
    if (!is_reverse_projection())
        return 0.0;
    const std::unique_ptr<transform> forward = inverse();
    return grid_convergence_numeric(*forward, p);
}

scale_factors map_projection::point_scale(const point3& p)
{
    if (is_forward_projection()) {
        // Equal scale in every direction lets the conformal case work from the forward mapping
        // alone; otherwise the helper also takes the reverse mapping.
        if (is_conformal())
            return point_scale_factor(*this, p, ellipsoid_, true);
        const std::unique_ptr<transform> reverse = inverse();
        return point_scale_factor_by_inverse(*this, *reverse, p, ellipsoid_, false);
    }
    if (!is_reverse_projection())
        return {1.0, 1.0};
    const std::unique_ptr<transform> forward = inverse();
    if (is_conformal())
        return point_scale_factor(*forward, p, ellipsoid_, true);
    // This object already is the reverse mapping, so only the forward one had to be built.
    return point_scale_factor_by_inverse(*forward, *this, p, ellipsoid_, false);
}

double map_projection::line_scale(const point3& p1, const point3& p2)
{
    if (is_forward_projection())
        return line_scale_factor(*this, p1, p2, ellipsoid_);
    if (!is_reverse_projection())
        return 1.0;
    const std::unique_ptr<transform> forward = inverse();
    return line_scale_factor(*forward, p1, p2, ellipsoid_);
}

} // namespace Vyk::geo2
