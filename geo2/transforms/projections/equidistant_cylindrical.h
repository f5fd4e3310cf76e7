#pragma once
// The equidistant cylinder in three forms: on the ellipsoid (northing the
// meridian arc from the equator, cut after e^6; easting the arc of the
// standard parallel), on a sphere of radius R (R held as the block's
// auxiliary sphere radius, the parallel's factor k0 cos(phi1) in the x axis
// factor), and the plate carree, which hands its input back unchanged.
// Nothing here throws; a standard parallel at a pole or a point there gives
// the stated limits or non-finite numbers.
#include "geo2/transforms/projections/map_projection.h"
#include "geo2/transforms/projections/meridian_arc_series.h"

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

namespace Vyk::geo2 {

class equidistant_cylindrical : public map_projection
{
public:
    // The default block. Never fails beyond allocation.
    equidistant_cylindrical();
    // The standard parallel is the latitude of origin, held without its
    // flag; the flag of the scale factor only for a factor other than 1.
    equidistant_cylindrical(const datum_ellipsoid& shape, const projection_pair& origin,
                            const projection_pair& false_origin, double scale);
    // Latitude of origin 0 and scale factor 1; the parallel is given.
    equidistant_cylindrical(const datum_ellipsoid& shape, double longitude_of_origin, double standard_parallel,
                            const projection_pair& false_origin);
    equidistant_cylindrical(const equidistant_cylindrical&) = default;

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 274; }
    std::uint16_t target_kind() const override { return 4116; }
    const std::type_info& type() const override { return typeid(equidistant_cylindrical); }
    std::int32_t epsg_code() const override { return 1028; }
    std::uint32_t tag() const override { return make_tag("fedc"); }
    // Meridians are grid north everywhere.
    double grid_convergence(const point3& p) override;
    bool is_conformal() const override { return false; }

    // nu1 cos(phi1), phi1 the latitude of origin when it is not 0, else the
    // standard parallel.
    double standard_parallel_radius() const { return standard_parallel_radius_; }

protected:
    std::string method_text() const override { return "Equidistant Cylindrical"; }
    bool parameter_affects_state(projection_parameter_id_t id) const override;
    void parameters_changed() override;

    point3 cylinder_forward(const point3& in) const;
    point3 cylinder_reverse(const point3& in) const;

private:
    double standard_parallel_radius_ = 0.0;
    // The arc and footpoint series of the block's ellipsoid.
    meridian_arc_series arc_;
    footpoint_series footpoint_;
};

class reverse_equidistant_cylindrical : public equidistant_cylindrical
{
public:
    using equidistant_cylindrical::equidistant_cylindrical;
    reverse_equidistant_cylindrical(const reverse_equidistant_cylindrical&) = default;
    // The same block, run backwards.
    explicit reverse_equidistant_cylindrical(const equidistant_cylindrical& other) : equidistant_cylindrical(other) {}

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 4116; }
    std::uint16_t target_kind() const override { return 274; }
    const std::type_info& type() const override { return typeid(reverse_equidistant_cylindrical); }
    std::int32_t epsg_code() const override { return -1028; }
    std::uint32_t tag() const override { return make_tag("redc"); }
};

class equidistant_cylindrical_spherical : public map_projection
{
public:
    // The default block; R the semi-major axis of "WGS 84".
    // Never fails beyond allocation.
    equidistant_cylindrical_spherical();
    // Variant 1: the standard parallel is the latitude of origin, held
    // without its flag.
    equidistant_cylindrical_spherical(const datum_ellipsoid& shape, const projection_pair& origin,
                                      const projection_pair& false_origin, double scale);
    equidistant_cylindrical_spherical(const datum_sphere& ball, const projection_pair& origin,
                                      const projection_pair& false_origin, double scale);
    // Variant 2: the standard parallel given.
    equidistant_cylindrical_spherical(const datum_ellipsoid& shape, const projection_pair& origin,
                                      double standard_parallel, const projection_pair& false_origin, double scale);
    equidistant_cylindrical_spherical(const datum_sphere& ball, const projection_pair& origin, double standard_parallel,
                                      const projection_pair& false_origin, double scale);
    equidistant_cylindrical_spherical(const equidistant_cylindrical_spherical&) = default;

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 274; }
    std::uint16_t target_kind() const override { return 4116; }
    const std::type_info& type() const override { return typeid(equidistant_cylindrical_spherical); }
    std::int32_t epsg_code() const override { return 1029; }
    std::uint32_t tag() const override { return make_tag("feds"); }
    // Meridians are grid north everywhere.
    double grid_convergence(const point3& p) override;
    // (x axis factor / cos phi, y axis factor); (0, 0) within 2e-5 rad of a pole.
    scale_factors point_scale(const point3& p) override;
    bool is_conformal() const override { return false; }

protected:
    std::string method_text() const override { return "Equidistant Cylindrical Spherical"; }
    bool parameter_affects_state(projection_parameter_id_t id) const override;
    // R from the semi-major axis while it is not positive; the axis
    // factors (k0 cos phi1, k0, 1).
    void parameters_changed() override;

    point3 sphere_forward(const point3& in) const;
    point3 sphere_reverse(const point3& in) const;
};

class reverse_equidistant_cylindrical_spherical : public equidistant_cylindrical_spherical
{
public:
    using equidistant_cylindrical_spherical::equidistant_cylindrical_spherical;
    reverse_equidistant_cylindrical_spherical(const reverse_equidistant_cylindrical_spherical&) = default;
    // The same block, run backwards.
    explicit reverse_equidistant_cylindrical_spherical(const equidistant_cylindrical_spherical& other)
        : equidistant_cylindrical_spherical(other)
    {
    }

    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 4116; }
    std::uint16_t target_kind() const override { return 274; }
    const std::type_info& type() const override { return typeid(reverse_equidistant_cylindrical_spherical); }
    std::int32_t epsg_code() const override { return -1029; }
    std::uint32_t tag() const override { return make_tag("reds"); }
};

class plate_carree : public map_projection
{
public:
    // Origin, false origin 0 and scale factor 1; nothing marked given.
    // Never fail beyond allocation.
    plate_carree() = default;
    explicit plate_carree(const datum_ellipsoid& shape);
    explicit plate_carree(const datum_sphere& ball);
    plate_carree(const plate_carree&) = default;

    // The input point, whatever the block holds.
    point3 apply(const point3& in) override { return in; }
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 274; }
    std::uint16_t target_kind() const override { return 4116; }
    const std::type_info& type() const override { return typeid(plate_carree); }
    std::int32_t epsg_code() const override { return 9825; }
    std::uint32_t tag() const override { return make_tag("fppc"); }
    double grid_convergence(const point3& p) override;
    bool is_conformal() const override { return false; }

protected:
    std::string method_text() const override { return "Plate Carree"; }
    bool parameter_affects_state(projection_parameter_id_t id) const override;
    void parameters_changed() override {}
};

class reverse_plate_carree : public plate_carree
{
public:
    using plate_carree::plate_carree;
    reverse_plate_carree(const reverse_plate_carree&) = default;
    // The same block, run backwards.
    explicit reverse_plate_carree(const plate_carree& other) : plate_carree(other) {}

    point3 apply(const point3& in) override { return in; }
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 4116; }
    std::uint16_t target_kind() const override { return 274; }
    const std::type_info& type() const override { return typeid(reverse_plate_carree); }
    std::int32_t epsg_code() const override { return -9825; }
    std::uint32_t tag() const override { return make_tag("rppc"); }
};

} // namespace Vyk::geo2
