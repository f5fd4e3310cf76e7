#pragma once
// Lambert conic conformal projections: one cone (constant n, radius factor
// a F, radius of the origin's parallel) shared by the one-parallel form, its
// westward-easting form, the two-parallel form and the Belgian and Michigan
// forms of the two-parallel cone. Forward classes take geographic radians
// (274) to grid metres (4116); each reverse class runs the same block
// backwards. Nothing here throws: out-of-range latitudes are clamped by the
// conformal t, the reverse latitude iteration stops after 20 steps.
#include "geo2/transforms/projections/map_projection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

namespace Vyk::geo2 {

class lambert_conic_conformal_base : public map_projection
{
public:
    // n (lambda - lambda0) on the point's own side of the cone, its sign
    // following the latitude; never fails.
    double grid_convergence(const point3& p) override;

    double origin_radius() const { return origin_radius_; }
    double cone_constant() const { return cone_constant_; }
    double radius_factor() const { return radius_factor_; }
    double angle_offset() const { return angle_offset_; }

protected:
    lambert_conic_conformal_base() = default;
    lambert_conic_conformal_base(const datum_ellipsoid& shape, const std::pair<double, double>& origin,
                                 const std::pair<double, double>& false_origin, double scale);
    lambert_conic_conformal_base(const lambert_conic_conformal_base&) = default;
    lambert_conic_conformal_base& operator=(const lambert_conic_conformal_base&) = delete;

    bool parameter_affects_state(projection_parameter_id_t id) const override;

    // The cone from the latitude of origin alone; never fails.
    void compute_one_parallel_constants();
    // The cone through the two standard parallels, its origin at the latitude
    // of false origin; never fails.
    void compute_two_parallel_constants();

    // The formulas with the block's scale and false origin; never fail.
    point3 cone_forward(const point3& in) const;
    point3 cone_reverse(const point3& in) const;

    double origin_radius_ = 0.0;
    double cone_constant_ = 0.0;
    double radius_factor_ = 0.0;
    double angle_offset_ = 0.0;
};

class lambert_conic_conformal_1sp : public lambert_conic_conformal_base
{
public:
    // Never fails beyond allocation.
    lambert_conic_conformal_1sp();
    lambert_conic_conformal_1sp(const datum_ellipsoid& shape, const std::pair<double, double>& origin,
                                const std::pair<double, double>& false_origin, double scale);
    lambert_conic_conformal_1sp(const lambert_conic_conformal_1sp&) = default;

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 274; }
    std::uint16_t target_kind() const override { return 4116; }
    const std::type_info& type() const override { return typeid(lambert_conic_conformal_1sp); }
    std::int32_t epsg_code() const override { return 9801; }
    std::uint32_t tag() const override { return make_tag("fl1p"); }
    bool is_conformal() const override { return true; }

protected:
    // The block and the cone of any member of the family, as they are.
    explicit lambert_conic_conformal_1sp(const lambert_conic_conformal_base& other)
        : lambert_conic_conformal_base(other)
    {
    }

    std::string method_text() const override { return "Lambert Conformal Conic 1SP"; }
    bool parameter_affects_state(projection_parameter_id_t id) const override;
    void parameters_changed() override;
};

class reverse_lambert_conic_conformal_1sp : public lambert_conic_conformal_1sp
{
public:
    using lambert_conic_conformal_1sp::lambert_conic_conformal_1sp;
    reverse_lambert_conic_conformal_1sp(const reverse_lambert_conic_conformal_1sp&) = default;
    // The same block and cone, run backwards.
    explicit reverse_lambert_conic_conformal_1sp(const lambert_conic_conformal_1sp& other)
        : lambert_conic_conformal_1sp(other)
    {
    }

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 4116; }
    std::uint16_t target_kind() const override { return 274; }
    const std::type_info& type() const override { return typeid(reverse_lambert_conic_conformal_1sp); }
    std::int32_t epsg_code() const override { return -9801; }
    std::uint32_t tag() const override { return make_tag("rl1p"); }
};

// The one-parallel cone with the easting growing westwards (orientation 3,
// the held false easting negated); with orientation 1 it is the plain
// one-parallel method under its name and code.
class lambert_conic_conformal_1sp_west : public lambert_conic_conformal_1sp
{
public:
    // Never fails beyond allocation.
    lambert_conic_conformal_1sp_west();
    // Orientation 3.
    lambert_conic_conformal_1sp_west(const datum_ellipsoid& shape, const std::pair<double, double>& origin,
                                     const std::pair<double, double>& false_origin, double scale);
    // Orientation 1.
    lambert_conic_conformal_1sp_west(const datum_ellipsoid& shape, const std::pair<double, double>& origin,
                                     double false_easting, double false_northing, double scale);
    lambert_conic_conformal_1sp_west(const lambert_conic_conformal_1sp_west&) = default;
    // Orientation 3 when the other's is 0; no recomputation.
    explicit lambert_conic_conformal_1sp_west(const lambert_conic_conformal_base& other);

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    const std::type_info& type() const override { return typeid(lambert_conic_conformal_1sp_west); }
    std::int32_t epsg_code() const override { return orientation() == 1 ? 9801 : 9826; }
    std::uint32_t tag() const override { return make_tag("fl1w"); }

protected:
    std::string method_text() const override;
    bool parameter_affects_state(projection_parameter_id_t id) const override;
    void parameters_changed() override;
    void notify_parameter_changed(projection_parameter_id_t id) override;

    point3 west_forward(const point3& in) const;
    point3 west_reverse(const point3& in) const;

private:
    void negate_held_false_easting();
    void set_west_method();
};

class reverse_lambert_conic_conformal_1sp_west : public lambert_conic_conformal_1sp_west
{
public:
    using lambert_conic_conformal_1sp_west::lambert_conic_conformal_1sp_west;
    reverse_lambert_conic_conformal_1sp_west(const reverse_lambert_conic_conformal_1sp_west&) = default;
    // The same block and cone, run backwards.
    explicit reverse_lambert_conic_conformal_1sp_west(const lambert_conic_conformal_1sp_west& other) : lambert_conic_conformal_1sp_west(other) {}

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 4116; }
    std::uint16_t target_kind() const override { return 274; }
    const std::type_info& type() const override { return typeid(reverse_lambert_conic_conformal_1sp_west); }
    std::int32_t epsg_code() const override { return orientation() == 1 ? -9801 : -9826; }
    std::uint32_t tag() const override { return make_tag("rl1w"); }
};

class lambert_conic_conformal_2sp : public lambert_conic_conformal_base
{
public:
    // Never fails beyond allocation. The flag of the scale factor is set only
    // for a factor other than exactly 1.
    lambert_conic_conformal_2sp();
    lambert_conic_conformal_2sp(const datum_ellipsoid& shape, const std::pair<double, double>& false_origin_position,
                                const std::pair<double, double>& false_origin, double scale,
                                double standard_parallel_1, double standard_parallel_2);
    lambert_conic_conformal_2sp(const lambert_conic_conformal_2sp&) = default;
    // Copies the block and the cone of any member of the family.
    explicit lambert_conic_conformal_2sp(const lambert_conic_conformal_base& other);

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 274; }
    std::uint16_t target_kind() const override { return 4116; }
    const std::type_info& type() const override { return typeid(lambert_conic_conformal_2sp); }
    std::int32_t epsg_code() const override { return 9802; }
    std::uint32_t tag() const override { return make_tag("fl2p"); }
    bool is_conformal() const override { return true; }

protected:
    std::string method_text() const override { return "Lambert Conformal Conic 2SP"; }
    bool parameter_affects_state(projection_parameter_id_t id) const override;
    void parameters_changed() override;
};

class reverse_lambert_conic_conformal_2sp : public lambert_conic_conformal_2sp
{
public:
    using lambert_conic_conformal_2sp::lambert_conic_conformal_2sp;
    reverse_lambert_conic_conformal_2sp(const reverse_lambert_conic_conformal_2sp&) = default;
    // The same block and cone, run backwards.
    explicit reverse_lambert_conic_conformal_2sp(const lambert_conic_conformal_2sp& other) : lambert_conic_conformal_2sp(other) {}

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 4116; }
    std::uint16_t target_kind() const override { return 274; }
    const std::type_info& type() const override { return typeid(reverse_lambert_conic_conformal_2sp); }
    std::int32_t epsg_code() const override { return -9802; }
    std::uint32_t tag() const override { return make_tag("rl2p"); }
};

// The Belgian 1972 form: the cone's angle less 29.2985 seconds.
class lambert_conic_conformal_2sp_belgium : public lambert_conic_conformal_2sp
{
public:
    static constexpr double belgian_angle = 0.0001420431363598774;

    // Never fails beyond allocation.
    lambert_conic_conformal_2sp_belgium();
    lambert_conic_conformal_2sp_belgium(const datum_ellipsoid& shape,
                                        const std::pair<double, double>& false_origin_position,
                                        const std::pair<double, double>& false_origin, double scale,
                                        double standard_parallel_1, double standard_parallel_2);
    lambert_conic_conformal_2sp_belgium(const lambert_conic_conformal_2sp_belgium&) = default;
    explicit lambert_conic_conformal_2sp_belgium(const lambert_conic_conformal_base& other);

    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    const std::type_info& type() const override { return typeid(lambert_conic_conformal_2sp_belgium); }
    std::int32_t epsg_code() const override { return 9803; }
    std::uint32_t tag() const override { return make_tag("fl2b"); }

protected:
    std::string method_text() const override { return "Lambert Conformal Conic 2SP Belgium"; }
    void parameters_changed() override;
    void notify_parameter_changed(projection_parameter_id_t id) override;
};

class reverse_lambert_conic_conformal_2sp_belgium : public lambert_conic_conformal_2sp_belgium
{
public:
    using lambert_conic_conformal_2sp_belgium::lambert_conic_conformal_2sp_belgium;
    reverse_lambert_conic_conformal_2sp_belgium(const reverse_lambert_conic_conformal_2sp_belgium&) = default;
    // The same block and cone, run backwards.
    explicit reverse_lambert_conic_conformal_2sp_belgium(const lambert_conic_conformal_2sp_belgium& other) : lambert_conic_conformal_2sp_belgium(other) {}

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 4116; }
    std::uint16_t target_kind() const override { return 274; }
    const std::type_info& type() const override { return typeid(reverse_lambert_conic_conformal_2sp_belgium); }
    std::int32_t epsg_code() const override { return -9803; }
    std::uint32_t tag() const override { return make_tag("rl2b"); }
};

// The Michigan form: the ellipsoid enlarged by K = 1.0000382, carried in the
// axis factors (k0 K) so that K is applied once.
class lambert_conic_conformal_2sp_michigan : public lambert_conic_conformal_2sp
{
public:
    static constexpr double michigan_factor = 1.0000382;

    // Never fails beyond allocation.
    lambert_conic_conformal_2sp_michigan();
    lambert_conic_conformal_2sp_michigan(const datum_ellipsoid& shape,
                                         const std::pair<double, double>& false_origin_position,
                                         const std::pair<double, double>& false_origin, double scale,
                                         double standard_parallel_1, double standard_parallel_2);
    // Copies K and the axis factors as they are.
    lambert_conic_conformal_2sp_michigan(const lambert_conic_conformal_2sp_michigan&) = default;
    explicit lambert_conic_conformal_2sp_michigan(const lambert_conic_conformal_base& other);

    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    const std::type_info& type() const override { return typeid(lambert_conic_conformal_2sp_michigan); }
    std::int32_t epsg_code() const override { return 1051; }
    std::uint32_t tag() const override { return make_tag("fl2m"); }

    double ellipsoid_scaling_factor() const { return ellipsoid_scaling_factor_; }

protected:
    std::string method_text() const override { return "Lambert Conformal Conic 2SP Michigan"; }
    bool parameter_affects_state(projection_parameter_id_t id) const override;
    void parameters_changed() override;
    void notify_parameter_changed(projection_parameter_id_t id) override;

private:
    void apply_michigan_axis_factors();

    double ellipsoid_scaling_factor_ = michigan_factor;
};

class reverse_lambert_conic_conformal_2sp_michigan : public lambert_conic_conformal_2sp_michigan
{
public:
    using lambert_conic_conformal_2sp_michigan::lambert_conic_conformal_2sp_michigan;
    reverse_lambert_conic_conformal_2sp_michigan(const reverse_lambert_conic_conformal_2sp_michigan&) = default;
    // The same block and cone, run backwards.
    explicit reverse_lambert_conic_conformal_2sp_michigan(const lambert_conic_conformal_2sp_michigan& other) : lambert_conic_conformal_2sp_michigan(other) {}

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 4116; }
    std::uint16_t target_kind() const override { return 274; }
    const std::type_info& type() const override { return typeid(reverse_lambert_conic_conformal_2sp_michigan); }
    std::int32_t epsg_code() const override { return -1051; }
    std::uint32_t tag() const override { return make_tag("rl2m"); }
};

} // namespace Vyk::geo2
