#pragma once
// The American polyconic: every parallel is the arc of its own cone, true to
// scale along the central meridian. The meridian arc is the series cut after
// e^6. Forward points more than 90 degrees from the central meridian are
// reflected through it (longitude difference and latitude both), and the
// reverse reflects such images back; a forward point within 1e-8 rad of 90
// degrees from the central meridian throws undefined_result. The reverse
// never throws; where its asin leaves [-1, 1] it gives NaN.
#include "geo2/transforms/projections/map_projection.h"
#include "geo2/transforms/projections/meridian_arc_series.h"

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

namespace Vyk::geo2 {

class american_polyconic : public map_projection
{
public:
    // The default block. Never fails beyond allocation.
    american_polyconic();
    // The flag of the scale factor only for a factor other than exactly 1.
    american_polyconic(const datum_ellipsoid& shape, const projection_pair& origin, const projection_pair& false_origin,
                       double scale);
    american_polyconic(const american_polyconic&) = default;

    // Throws undefined_result at 90 degrees from the central meridian.
    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 274; }
    std::uint16_t target_kind() const override { return 4116; }
    const std::type_info& type() const override { return typeid(american_polyconic); }
    std::int32_t epsg_code() const override { return 9818; }
    std::uint32_t tag() const override { return make_tag("fapc"); }
    // The base's numeric queries, named here on purpose.
    double grid_convergence(const point3& p) override;
    scale_factors point_scale(const point3& p) override;
    bool is_conformal() const override { return false; }

    // M(phi0), metres.
    double origin_arc() const { return origin_arc_; }
    const meridian_arc_series& arc_coefficients() const { return arc_; }

protected:
    std::string method_text() const override { return "Polyconic"; }
    bool parameter_affects_state(projection_parameter_id_t id) const override;
    void parameters_changed() override;

    point3 polyconic_forward(const point3& in) const;
    point3 polyconic_reverse(const point3& in) const;

private:
    double origin_arc_ = 0.0;
    meridian_arc_series arc_;
};

class reverse_american_polyconic : public american_polyconic
{
public:
    using american_polyconic::american_polyconic;
    reverse_american_polyconic(const reverse_american_polyconic&) = default;
    // The same block, run backwards.
    explicit reverse_american_polyconic(const american_polyconic& other) : american_polyconic(other) {}

    // Never throws.
    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 4116; }
    std::uint16_t target_kind() const override { return 274; }
    const std::type_info& type() const override { return typeid(reverse_american_polyconic); }
    std::int32_t epsg_code() const override { return -9818; }
    std::uint32_t tag() const override { return make_tag("rapc"); }
};

} // namespace Vyk::geo2
