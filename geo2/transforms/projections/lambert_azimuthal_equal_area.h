#pragma once
// Lambert's azimuthal equal-area projection on the ellipsoid through the
// authalic latitude, in its oblique (and equatorial) aspect and its two
// polar aspects; the aspect is kept in the block's orientation (0 oblique,
// 4 north pole, 5 south pole). On a sphere the authalic functions reach
// their limits, so the same formulas give the spherical form. Nothing here
// throws: a point at the antipode of the origin, or beyond the reach of the
// polar aspects, gives non-finite numbers.
#include "geo2/transforms/projections/map_projection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

namespace Vyk::geo2 {

class lambert_azimuthal_equal_area : public map_projection
{
public:
    // The default block. Never fails beyond allocation.
    lambert_azimuthal_equal_area();
    // Marks 7 to 10, and 11 for a scale factor other than exactly 1.
    lambert_azimuthal_equal_area(const datum_ellipsoid& shape, projection_pair origin, projection_pair false_origin,
                                 double scale);
    lambert_azimuthal_equal_area(const lambert_azimuthal_equal_area&) = default;

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return projection_geographic_kind; }
    std::uint16_t target_kind() const override { return projection_grid_kind; }
    const std::type_info& type() const override { return typeid(lambert_azimuthal_equal_area); }
    std::int32_t epsg_code() const override { return 9820; }
    std::uint32_t tag() const override { return make_tag("flea"); }
    bool is_conformal() const override { return false; }

    // 0 oblique, 4 north polar, 5 south polar.
    std::int32_t aspect() const { return orientation(); }
    double q_pole() const { return q_pole_; }
    double authalic_radius() const { return authalic_radius_; }
    double d_factor() const { return d_factor_; }
    double sin_beta0() const { return sin_beta0_; }
    double cos_beta0() const { return cos_beta0_; }

protected:
    std::string method_text() const override { return "Lambert Azimuthal Equal Area"; }
    bool parameter_affects_state(projection_parameter_id_t id) const override;
    void parameters_changed() override;

    point3 laea_forward(const point3& in) const;
    point3 laea_reverse(const point3& in) const;

private:
    double q_pole_ = 0.0;
    double authalic_radius_ = 0.0;
    double half_inverse_authalic_radius_ = 0.0;
    double d_factor_ = 0.0;
    double sin_beta0_ = 0.0;
    double cos_beta0_ = 1.0;
};

class reverse_lambert_azimuthal_equal_area : public lambert_azimuthal_equal_area
{
public:
    using lambert_azimuthal_equal_area::lambert_azimuthal_equal_area;
    reverse_lambert_azimuthal_equal_area(const reverse_lambert_azimuthal_equal_area&) = default;
    // The same block, run backwards.
    explicit reverse_lambert_azimuthal_equal_area(const lambert_azimuthal_equal_area& other)
        : lambert_azimuthal_equal_area(other)
    {
    }

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return projection_grid_kind; }
    std::uint16_t target_kind() const override { return projection_geographic_kind; }
    const std::type_info& type() const override { return typeid(reverse_lambert_azimuthal_equal_area); }
    std::int32_t epsg_code() const override { return -9820; }
    std::uint32_t tag() const override { return make_tag("rlea"); }
};

} // namespace Vyk::geo2
