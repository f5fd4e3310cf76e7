#pragma once
// A local east-north-up plane touching the ellipsoid at an origin (at the
// origin's ellipsoidal height): geographic to geocentric, then five affine
// steps (to the origin, into east-north-up, minus the false origin, a turn
// about the up axis, a uniform scale that scales the up value too). The
// object keeps that chain and runs it; the reverse class keeps it inverted.
// The chain is always built from the parameters, never copied member by
// member. Nothing here throws beyond allocation while the chain is built.
#include "geo2/operations/combine.h"
#include "geo2/transforms/projections/map_projection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

namespace Vyk::geo2 {

class tangent_plane : public map_projection
{
public:
    // The default block (origin at 0, 0 on WGS 84).
    tangent_plane();
    // Marks 7 to 11 (11 whatever k is), 15 and 18.
    tangent_plane(const datum_ellipsoid& shape, projection_pair origin, projection_pair false_origin, double scale,
                  double origin_height, double rotation);
    // The block copied, the chain built anew from it.
    tangent_plane(const tangent_plane& other);
    tangent_plane& operator=(const tangent_plane&) = delete;

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return projection_geographic_kind; }
    std::uint16_t target_kind() const override { return projection_grid_kind; }
    const std::type_info& type() const override { return typeid(tangent_plane); }
    std::int32_t epsg_code() const override { return 9995; }
    std::uint32_t tag() const override { return make_tag("ftan"); }
    // The plane's rotation for any points.
    double arc_to_chord(const point3& p1, const point3& p2) override;
    double grid_convergence(const point3& p) override;
    // The scale factor for any points.
    double line_scale(const point3& p1, const point3& p2) override;
    bool is_conformal() const override { return true; }

    const point3& origin_geocentric() const { return origin_geocentric_; }
    const combine& chain() const { return chain_; }

protected:
    std::string method_text() const override { return "Tangent Plane"; }
    bool parameter_affects_state(projection_parameter_id_t id) const override;
    void parameters_changed() override;

    combine chain_;

private:
    point3 origin_geocentric_{0.0, 0.0, 0.0};
};

class reverse_tangent_plane : public tangent_plane
{
public:
    // Each builds the forward chain and inverts it in place.
    reverse_tangent_plane();
    reverse_tangent_plane(const datum_ellipsoid& shape, projection_pair origin, projection_pair false_origin,
                          double scale, double origin_height, double rotation);
    reverse_tangent_plane(const reverse_tangent_plane& other);
    // The same block, run backwards.
    explicit reverse_tangent_plane(const tangent_plane& other);

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return projection_grid_kind; }
    std::uint16_t target_kind() const override { return projection_geographic_kind; }
    const std::type_info& type() const override { return typeid(reverse_tangent_plane); }
    std::int32_t epsg_code() const override { return -9995; }
    std::uint32_t tag() const override { return make_tag("rtan"); }

protected:
    // The forward chain, then inverted.
    void parameters_changed() override;
};

} // namespace Vyk::geo2
