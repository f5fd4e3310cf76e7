#pragma once
// The common base of the map projections: a point transform joined with its
// parameter block. Every projection is a pair of classes: the forward class
// maps geographic radians (kind 274: longitude, latitude, height) to grid
// metres (kind 4116: easting, northing, height); the reverse class derives
// from it, maps 4116 back to 274 and overrides only apply, clone, inverse,
// the two kinds, type, epsg_code and tag.
//
// Forward apply: the formula at unit scale, then scale_units and
// apply_false_origin; reverse apply: apply_false_origin and scale_units with
// reverse true, then the inverse formula. The queries take geographic points
// (x longitude, y latitude, radians; z unused) in both classes of a pair.
#include "geo2/operations/projection_functions.h"
#include "geo2/operations/transform.h"
#include "geo2/transforms/projections/projection_item.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk::geo2 {

inline constexpr std::uint16_t projection_geographic_kind = 274;
inline constexpr std::uint16_t projection_grid_kind = 4116;

class map_projection : public transform, public projection_item
{
public:
    map_projection() = default;
    // The block through the matching projection_item constructor, nothing else.
    map_projection(const datum_ellipsoid& ellipsoid, projection_pair origin, projection_pair false_origin,
                   double scale_factor)
        : projection_item(ellipsoid, origin, false_origin, scale_factor)
    {
    }
    map_projection(const datum_sphere& sphere, projection_pair origin, projection_pair false_origin,
                   double scale_factor)
        : projection_item(sphere, origin, false_origin, scale_factor)
    {
    }
    map_projection(const map_projection&) = default;
    map_projection& operator=(const map_projection&) = default;
    ~map_projection() override = default;

    // The block's method name when not empty, else the class's name text
    // (method_text). Serves both the transform and the method item.
    std::string method_name() const override;
    // The block's method authority when set, else "EPSG" with epsg_code
    // (negative in reverse classes).
    geo2::authority method_authority() const override;

    // The queries. On a reverse object they work on a temporary forward
    // projection (one allocation per query); on an object whose kinds are
    // neither 274/4116 nor 4116/274 they answer 0, 0, (1, 1) and 1 without
    // computing. They add no failure of their own; what the projection and
    // the geodesic routines throw passes through.
    // Geodesic azimuth minus grid bearing from p1 to p2, in [-pi, pi).
    virtual double arc_to_chord(const point3& p1, const point3& p2);
    // Angle from grid north to true north at p, radians.
    virtual double grid_convergence(const point3& p);
    // Scale along the parallel (k) and along the meridian (h).
    virtual scale_factors point_scale(const point3& p);
    // Grid distance over geodesic distance.
    virtual double line_scale(const point3& p1, const point3& p2);
    virtual bool is_conformal() const = 0;
    virtual bool is_utm() const { return false; }
    virtual bool is_ups() const { return false; }
    // Why these parameters map no point at all (an Albers cone of constant
    // 0, ...); empty when they give a mapping. Where a projection is set up
    // for use, a text here refuses it.
    virtual std::string definition_error() const { return {}; }

    // x, y, z times the axis factors (reverse false) or their reciprocals.
    point3 scale_units(const point3& p, bool reverse) const
    {
        const point3& f = reverse ? reciprocal_axis_factors_ : axis_factors_;
        return {p.x * f.x, p.y * f.y, p.z * f.z};
    }
    void scale_units(double& x, double& y, bool reverse) const
    {
        const point3& f = reverse ? reciprocal_axis_factors_ : axis_factors_;
        x *= f.x;
        y *= f.y;
    }
    // Adds the held false origin (reverse false) or subtracts it.
    point3 apply_false_origin(const point3& p, bool reverse) const
    {
        if (reverse)
            return {p.x - false_easting_, p.y - false_northing_, p.z};
        return {p.x + false_easting_, p.y + false_northing_, p.z};
    }
    void apply_false_origin(double& x, double& y, bool reverse) const
    {
        if (reverse) {
            x -= false_easting_;
            y -= false_northing_;
        } else {
            x += false_easting_;
            y += false_northing_;
        }
    }

    // Whether the kinds are those of a forward (274 -> 4116) or a reverse
    // (4116 -> 274) projection.
    bool is_forward_projection() const
    {
        return source_kind() == projection_geographic_kind && target_kind() == projection_grid_kind;
    }
    bool is_reverse_projection() const
    {
        return source_kind() == projection_grid_kind && target_kind() == projection_geographic_kind;
    }

protected:
    // The class's fixed name text ("Transverse Mercator", ...); empty here.
    virtual std::string method_text() const { return {}; }
};

} // namespace Vyk::geo2
