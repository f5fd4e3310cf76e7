#pragma once
// The ellipsoidal Mercator in its three variants (A: origin and scale
// factor; B: a standard parallel in place of the scale factor; C: B with a
// latitude of false origin giving a northing offset) and the pseudo-Mercator
// of web maps (the spherical formulas on ellipsoidal coordinates, radius in
// the block's auxiliary sphere radius). Forward classes take geographic
// radians (274) to grid metres (4116); each reverse class runs the same
// block backwards. Nothing here throws: a pole gives an infinite or huge
// northing, non-finite input non-finite output.
#include "geo2/transforms/projections/map_projection.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

namespace Vyk::geo2 {

class mercator : public map_projection
{
public:
    // Variant 0, nothing set. Never fails beyond allocation.
    mercator();
    // Variant A.
    mercator(const datum_ellipsoid& shape, const std::pair<double, double>& origin,
             const std::pair<double, double>& false_origin, double scale);
    // Variant B: latitude of origin 0, scale factor 1, the scale from the parallel.
    mercator(const datum_ellipsoid& shape, double longitude_of_origin, double standard_parallel,
             const std::pair<double, double>& false_origin);
    // Variant C: origin (longitude of origin, latitude of false origin).
    mercator(const datum_ellipsoid& shape, const std::pair<double, double>& origin, double standard_parallel,
             const std::pair<double, double>& false_origin);
    // Variant C from a scale factor; the standard parallel follows from it.
    struct variant_c_from_scale
    {
    };
    mercator(variant_c_from_scale, const datum_ellipsoid& shape, const std::pair<double, double>& origin,
             const std::pair<double, double>& false_origin, double scale);
    mercator(const mercator&) = default;

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 274; }
    std::uint16_t target_kind() const override { return 4116; }
    const std::type_info& type() const override { return typeid(mercator); }
    std::int32_t epsg_code() const override;
    std::uint32_t tag() const override { return make_tag("fmer"); }
    // Meridians are grid north everywhere.
    double grid_convergence(const point3& p) override;
    // (kx k, ky k), k the parallel scale; (0, 0) at a pole.
    scale_factors point_scale(const point3& p) override;
    bool is_conformal() const override { return true; }

    // "Mercator (Variant A)" and so on; asked for by no operation here.
    std::string long_name() const;
    // The northing of the latitude of false origin at scale; variant C only.
    double variant_c_offset() const { return variant_c_offset_; }

protected:
    std::string method_text() const override;
    bool parameter_affects_state(projection_parameter_id_t id) const override;
    void parameters_changed() override;

    point3 mercator_forward(const point3& in) const;
    point3 mercator_reverse(const point3& in) const;

private:
    void mark_given(std::initializer_list<projection_parameter_id_t> ids);

    double variant_c_offset_ = 0.0;
};

class reverse_mercator : public mercator
{
public:
    using mercator::mercator;
    reverse_mercator(const reverse_mercator&) = default;
    // The same block, run backwards.
    explicit reverse_mercator(const mercator& other) : mercator(other) {}

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 4116; }
    std::uint16_t target_kind() const override { return 274; }
    const std::type_info& type() const override { return typeid(reverse_mercator); }
    std::int32_t epsg_code() const override { return -mercator::epsg_code(); }
    std::uint32_t tag() const override { return make_tag("rmer"); }
};

class pseudo_mercator : public map_projection
{
public:
    // Never fails beyond allocation. R starts as the ellipsoid's a.
    pseudo_mercator();
    // Variant 1; the flag of the scale factor only for a factor other than exactly 1.
    pseudo_mercator(const datum_ellipsoid& shape, const std::pair<double, double>& origin,
                    const std::pair<double, double>& false_origin, double scale);
    pseudo_mercator(const datum_sphere& ball, const std::pair<double, double>& origin,
                    const std::pair<double, double>& false_origin, double scale);
    // Variant 2, with a standard parallel that enters no computation.
    pseudo_mercator(const datum_ellipsoid& shape, const std::pair<double, double>& origin, double standard_parallel,
                    const std::pair<double, double>& false_origin, double scale);
    pseudo_mercator(const datum_sphere& ball, const std::pair<double, double>& origin, double standard_parallel,
                    const std::pair<double, double>& false_origin, double scale);
    pseudo_mercator(const pseudo_mercator&) = default;

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 274; }
    std::uint16_t target_kind() const override { return 4116; }
    const std::type_info& type() const override { return typeid(pseudo_mercator); }
    std::int32_t epsg_code() const override { return 1024; }
    std::uint32_t tag() const override { return make_tag("fweb"); }
    double grid_convergence(const point3& p) override;
    // (kx R/(nu cos phi), ky R/(rho cos phi)); (0, 0) at a pole.
    scale_factors point_scale(const point3& p) override;
    // Not conformal: the sphere's formulas on the ellipsoid.
    bool is_conformal() const override { return false; }
    // The scale along the azimuth, without axis factors; 0 at a pole.
    virtual double scale_in_azimuth(const point3& p, double azimuth) const;
    // 2 asin(|nu - rho| / (nu + rho)); 0 at a pole.
    virtual double max_angular_distortion(const point3& p) const;

protected:
    std::string method_text() const override { return "Popular Visualisation Pseudo Mercator"; }
    bool parameter_affects_state(projection_parameter_id_t id) const override;
    void parameters_changed() override;

    point3 web_forward(const point3& in) const;
    point3 web_reverse(const point3& in) const;

private:
    void mark_given(bool with_parallel, double scale);
};

class reverse_pseudo_mercator : public pseudo_mercator
{
public:
    using pseudo_mercator::pseudo_mercator;
    reverse_pseudo_mercator(const reverse_pseudo_mercator&) = default;
    // The same block, run backwards.
    explicit reverse_pseudo_mercator(const pseudo_mercator& other) : pseudo_mercator(other) {}

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 4116; }
    std::uint16_t target_kind() const override { return 274; }
    const std::type_info& type() const override { return typeid(reverse_pseudo_mercator); }
    std::int32_t epsg_code() const override { return -1024; }
    std::uint32_t tag() const override { return make_tag("rweb"); }
};

} // namespace Vyk::geo2
