#pragma once
// The New Zealand map grid: a conformal projection given by complex
// polynomials in the latitude difference (in units of 1e5 arc-seconds) and
// the longitude difference. The longitude difference is used as it is, not
// wrapped, in both directions. The reverse takes the published inverse
// series and exactly two Newton steps. Nothing here throws: a zero or
// non-finite Newton divisor gives a non-finite latitude and longitude.
#include "geo2/transforms/projections/map_projection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

namespace Vyk::geo2 {

class new_zealand_map_grid : public map_projection
{
public:
    // The default block. Never fails beyond allocation.
    new_zealand_map_grid();
    // Marks 7 to 10, and 11 for a scale factor other than exactly 1.
    new_zealand_map_grid(const datum_ellipsoid& shape, projection_pair origin, projection_pair false_origin,
                         double scale);
    new_zealand_map_grid(const new_zealand_map_grid&) = default;

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return projection_geographic_kind; }
    std::uint16_t target_kind() const override { return projection_grid_kind; }
    const std::type_info& type() const override { return typeid(new_zealand_map_grid); }
    std::int32_t epsg_code() const override { return 9811; }
    std::uint32_t tag() const override { return make_tag("fnzm"); }
    bool is_conformal() const override { return true; }

    // The conventional value of a parameter of the grid, angles in degrees;
    // 0 for ids without one. Never fails.
    static double nzmg_parameter_default(projection_parameter_id_t id);

protected:
    std::string method_text() const override { return "New Zealand Map Grid"; }
    // No derived values: false for every id.
    bool parameter_affects_state(projection_parameter_id_t id) const override;
    void parameters_changed() override {}

    point3 nzmg_forward(const point3& in) const;
    point3 nzmg_reverse(const point3& in) const;
};

class reverse_new_zealand_map_grid : public new_zealand_map_grid
{
public:
    using new_zealand_map_grid::new_zealand_map_grid;
    reverse_new_zealand_map_grid(const reverse_new_zealand_map_grid&) = default;
    // The same block, run backwards.
    explicit reverse_new_zealand_map_grid(const new_zealand_map_grid& other) : new_zealand_map_grid(other) {}

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return projection_grid_kind; }
    std::uint16_t target_kind() const override { return projection_geographic_kind; }
    const std::type_info& type() const override { return typeid(reverse_new_zealand_map_grid); }
    std::int32_t epsg_code() const override { return -9811; }
    std::uint32_t tag() const override { return make_tag("rnzm"); }
};

} // namespace Vyk::geo2
