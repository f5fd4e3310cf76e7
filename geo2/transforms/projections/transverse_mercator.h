#pragma once
// Transverse Mercator as the Krueger series in the third flattening, cut
// after the fourth terms, with UTM recognition, and its south-orientated
// form (westing, southing). Forward and reverse apply allocate nothing.
// Failures: apply throws undefined_result (carrying the input point, nothing
// written) for a non-finite longitude or latitude (easting or northing in
// reverse) and, forward, for a point within 1e-8 rad of 90 degrees from the
// central meridian. Everything else never fails beyond std::bad_alloc of
// clone, inverse and the renaming of UTM zones.
#include "geo2/transforms/projections/map_projection.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

namespace Vyk::geo2 {

// The UTM default of a transverse Mercator parameter: 7 -> 0, 8 -> 3
// (degrees), 9 -> 500000, 10 -> 0 north else 10000000, 11 -> 0.9996, any
// other id 0. Never fails.
double utm_parameter_default(projection_parameter_id_t id, bool north);

// The series constants and the analytic convergence and point scale shared
// by the four classes; never instantiated on its own.
class transverse_mercator_base : public map_projection
{
public:
    // Geographic point in both directions; never fails.
    double grid_convergence(const point3& p) override;
    // (k, k), k0 included; never fails.
    scale_factors point_scale(const point3& p) override;
    bool is_conformal() const override { return true; }
    bool is_utm() const override { return is_utm_north() || is_utm_south(); }
    bool is_ups() const override { return false; }
    // The stored parameters are those of a northern (southern) UTM zone.
    virtual bool is_utm_north() const;
    virtual bool is_utm_south() const;

    // How points beyond 90 degrees from the central meridian fold.
    bool northern_hemisphere() const { return northern_hemisphere_; }
    // B, M0 and the series coefficients.
    double rectifying_radius() const { return rectifying_radius_; }
    double origin_arc() const { return origin_arc_; }
    const std::array<double, 6>& forward_coefficients() const { return forward_coefficients_; }
    const std::array<double, 6>& inverse_coefficients() const { return inverse_coefficients_; }

protected:
    transverse_mercator_base() = default;
    transverse_mercator_base(const datum_ellipsoid& ellipsoid, projection_pair origin, projection_pair false_origin,
                             double scale_factor)
        : map_projection(ellipsoid, origin, false_origin, scale_factor)
    {
    }
    transverse_mercator_base(const map_projection& block) : map_projection(block) {}
    transverse_mercator_base(const transverse_mercator_base&) = default;
    transverse_mercator_base& operator=(const transverse_mercator_base&) = default;

    // B, M0 and the coefficients from the ellipsoid and the latitude of origin.
    void refresh_constants();
    // The plain forward and reverse mappings, false origin and scaling
    // included; throw undefined_result as stated at the top.
    point3 forward_point(const point3& in) const;
    point3 reverse_point(const point3& in) const;

    bool northern_hemisphere_ = true;
    double rectifying_radius_ = 0.0;
    double origin_arc_ = 0.0;
    std::array<double, 6> forward_coefficients_{};
    std::array<double, 6> inverse_coefficients_{};
    // Eccentricity and second eccentricity squared of the ellipsoid.
    double eccentricity_ = 0.0;
    double second_eccentricity_squared_ = 0.0;
    // The series of latitude from conformal latitude (sin 2k chi, k = 1..6),
    // the reverse's latitude on real ellipsoids.
    std::array<double, 6> latitude_coefficients_{};
};

class transverse_mercator : public transverse_mercator_base
{
public:
    // The default block (WGS 84, origin 0, k0 1), constants and recognition.
    transverse_mercator();
    // Marks 7 to 11; computes the constants and recognises a UTM zone,
    // which renames the block ("UTM zone 31N", EPSG 16031).
    transverse_mercator(const datum_ellipsoid& ellipsoid, projection_pair origin, projection_pair false_origin,
                        double scale_factor);
    // The block and the fields; the constants recomputed, no renaming.
    transverse_mercator(const transverse_mercator& other);
    transverse_mercator& operator=(const transverse_mercator& other) = default;
    ~transverse_mercator() override = default;

    point3 apply(const point3& in) override { return forward_point(in); }
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return projection_geographic_kind; }
    std::uint16_t target_kind() const override { return projection_grid_kind; }
    const std::type_info& type() const override { return typeid(transverse_mercator); }
    // 9824 for variant 5 (zoned grid system), else 9807.
    std::int32_t epsg_code() const override { return variant_ == 5 ? 9824 : 9807; }
    std::uint32_t tag() const override { return make_tag("futm"); }

    // "Transverse Mercator"; the long form names the zoned grid system of variant 5.
    std::string method_text(bool long_form) const;

    // Constants, then UTM recognition and the method's name and authority.
    void parameters_changed() override;
    // The ellipsoid and the latitude of origin.
    bool parameter_affects_state(id_t id) const override;

protected:
    std::string method_text() const override { return method_text(false); }
    // UTM recognition and naming (after the constants).
    void recognise_zone();
};

class reverse_transverse_mercator : public transverse_mercator
{
public:
    reverse_transverse_mercator() = default;
    reverse_transverse_mercator(const datum_ellipsoid& ellipsoid, projection_pair origin, projection_pair false_origin,
                                double scale_factor)
        : transverse_mercator(ellipsoid, origin, false_origin, scale_factor)
    {
    }
    // From either class of the pair: the block and the fields.
    explicit reverse_transverse_mercator(const transverse_mercator& other) : transverse_mercator(other) {}
    reverse_transverse_mercator(const reverse_transverse_mercator& other) : transverse_mercator(other) {}
    reverse_transverse_mercator& operator=(const reverse_transverse_mercator& other) = default;

    point3 apply(const point3& in) override { return reverse_point(in); }
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return projection_grid_kind; }
    std::uint16_t target_kind() const override { return projection_geographic_kind; }
    const std::type_info& type() const override { return typeid(reverse_transverse_mercator); }
    std::int32_t epsg_code() const override { return -transverse_mercator::epsg_code(); }
    std::uint32_t tag() const override { return make_tag("rutm"); }
};

// Westing and southing under orientation 2 ("W S"): the output negated after
// the plain forward mapping and the held false origin negated, so that
// W = FE - k0 B eta and S = FN - k0 (B xi - M0). Orientation 1 ("E N") is the
// plain transverse Mercator under that name and code.
class transverse_mercator_south : public transverse_mercator
{
public:
    // Orientation stays 0: code 9808, the south-orientated name.
    transverse_mercator_south();
    // As transverse_mercator's constructor, then orientation 2 (or 1 when
    // asked) marked without notification; under 2 the held false origin is
    // the given one negated, so that false_origin reads it back.
    transverse_mercator_south(const datum_ellipsoid& ellipsoid, projection_pair origin, projection_pair false_origin,
                              double scale_factor, std::int32_t orientation = 2);
    transverse_mercator_south(const transverse_mercator_south& other);
    // The block of any projection, constants recomputed; orientation 0
    // becomes 2 (false origin then held negated).
    explicit transverse_mercator_south(const map_projection& block);
    transverse_mercator_south& operator=(const transverse_mercator_south& other) = default;
    ~transverse_mercator_south() override = default;

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    const std::type_info& type() const override { return typeid(transverse_mercator_south); }
    // 9807 under orientation 1, else 9808.
    std::int32_t epsg_code() const override { return orientation_ == 1 ? 9807 : 9808; }
    std::uint32_t tag() const override { return make_tag("ftms"); }

    // Constants and recognition, then the south naming; the held false
    // origin is left as it is.
    void parameters_changed() override;
    // Orientation: the held false origin negated; other ids: constants and
    // recognition. Then the south naming.
    void notify_parameter_changed(id_t id) override;
    // The ellipsoid, the latitude of origin and the orientation.
    bool parameter_affects_state(id_t id) const override;

protected:
    std::string method_text() const override;
    // Hemisphere from the latitude of origin, the method's name and authority.
    void apply_south_naming();
};

class reverse_transverse_mercator_south : public transverse_mercator_south
{
public:
    reverse_transverse_mercator_south() = default;
    reverse_transverse_mercator_south(const datum_ellipsoid& ellipsoid, projection_pair origin,
                                      projection_pair false_origin, double scale_factor, std::int32_t orientation = 2)
        : transverse_mercator_south(ellipsoid, origin, false_origin, scale_factor, orientation)
    {
    }
    explicit reverse_transverse_mercator_south(const transverse_mercator_south& other)
        : transverse_mercator_south(other)
    {
    }
    reverse_transverse_mercator_south(const reverse_transverse_mercator_south& other) : transverse_mercator_south(other)
    {
    }
    reverse_transverse_mercator_south& operator=(const reverse_transverse_mercator_south& other) = default;

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return projection_grid_kind; }
    std::uint16_t target_kind() const override { return projection_geographic_kind; }
    const std::type_info& type() const override { return typeid(reverse_transverse_mercator_south); }
    std::int32_t epsg_code() const override { return -transverse_mercator_south::epsg_code(); }
    std::uint32_t tag() const override { return make_tag("rtms"); }
};

} // namespace Vyk::geo2
