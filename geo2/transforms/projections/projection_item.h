#pragma once
// The parameter block every map projection keeps: its name, authority and
// method, the method's units and area, the ellipsoid and 28 numbered
// parameters with a "given" flag each. Angles are radians, lengths metres.
// The scale factor reaches the results through the axis factors, so the
// projection formulas work at unit scale. The false origin is held in the
// east/north sense: under orientation 2 (west/south) the block holds the pair
// negated, under 3 (west/north) the easting negated; the accessors convert.
// Nothing here fails except by running out of memory while copying a string
// (std::bad_alloc): unknown ids are ignored by the setters, read as 0 and
// written as "unknown parameter"; texts that hold no number take the
// conversion default.
#include "geo2/items/datum_ellipsoid.h"
#include "geo2/items/datum_sphere.h"
#include "geo2/items/item_mixins.h"
#include "geo2/operations/point3.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Vyk::geo2 {

enum class projection_parameter_id_t : std::int32_t {
    item_name = 0,
    item_status = 1,
    authority_name = 2,
    authority_code = 3,
    method_authority_name = 4,
    method_authority_code = 5,
    item_ellipsoid = 6,
    latitude_of_origin = 7,
    longitude_of_origin = 8,
    false_easting = 9,
    false_northing = 10,
    scale_factor = 11,
    standard_parallel_1 = 12,
    standard_parallel_2 = 13,
    azimuth = 14,
    rectified_grid_angle = 15,
    zone_width = 16,
    radius_of_auxiliary_sphere = 17,
    vertical_offset = 18,
    linear_unit_name = 19,
    linear_unit_factor = 20,
    angular_unit_name = 21,
    angular_unit_factor = 22,
    scale_unit_name = 23,
    scale_unit_factor = 24,
    accuracy = 25,
    variant = 26,
    orientation = 27,
};

inline constexpr std::int32_t projection_parameter_count = 28;

// (longitude, latitude) of an origin in radians, or (easting, northing) of a
// false origin in metres.
using projection_pair = std::pair<double, double>;

class projection_item : public geodetic_method_item, public parameter_item<projection_parameter_id_t>
{
public:
    using id_t = projection_parameter_id_t;

    // Ellipsoid "WGS 84", everything else at its default, no id marked given.
    projection_item();
    // As the default, then the ellipsoid, origin and false origin stored as
    // given (no orientation conversion), k0 stored and the axis factors
    // (k0, k0, 1). No id marked given.
    projection_item(const datum_ellipsoid& ellipsoid, projection_pair origin, projection_pair false_origin,
                    double scale_factor);
    // The same with a sphere: the ellipsoid takes the sphere's name and
    // radius with inverse flattening 0.
    projection_item(const datum_sphere& sphere, projection_pair origin, projection_pair false_origin,
                    double scale_factor);
    projection_item(const projection_item& other) = default;
    // Every field and the flags, then parameters_changed.
    projection_item& operator=(const projection_item& other);
    ~projection_item() override = default;

    // Status, name, authority, method, units (equivalent), area (bounds within
    // 1.5696105811844188e-5 rad), ellipsoid and every double of the block
    // exactly (NaN never equal); flags not compared.
    bool operator==(const projection_item& other) const;
    bool operator!=(const projection_item& other) const { return !(*this == other); }

    // Typed accessors. Each setter stores, marks the ids it writes and, with
    // notify, calls notify_parameter_changed when parameter_affects_state
    // holds for one of them (two-id setters pass the second id).
    const datum_ellipsoid& ellipsoid() const { return ellipsoid_; }
    void set_ellipsoid(const datum_ellipsoid& value, bool notify);
    // (longitude, latitude); marks 8 and 7.
    projection_pair origin() const { return {origin_longitude_, origin_latitude_}; }
    void set_origin(projection_pair value, bool notify);
    // (easting, northing) converted by the orientation; marks 9 and 10.
    projection_pair false_origin() const;
    void set_false_origin(projection_pair value, bool notify);
    // The pair as apply adds it, without conversion.
    projection_pair held_false_origin() const { return {false_easting_, false_northing_}; }
    double scale_factor() const { return scale_factor_; }
    // A magnitude of at most 2^-52 changes nothing; otherwise set_axis_scale(k0).
    void set_scale_factor(double value, bool notify);
    double standard_parallel_1() const { return standard_parallel_1_; }
    void set_standard_parallel_1(double value, bool notify);
    double standard_parallel_2() const { return standard_parallel_2_; }
    void set_standard_parallel_2(double value, bool notify);
    projection_pair standard_parallels() const { return {standard_parallel_1_, standard_parallel_2_}; }
    // Marks 12 and 13.
    void set_standard_parallels(projection_pair value, bool notify);
    double azimuth() const { return azimuth_; }
    void set_azimuth(double value, bool notify);
    double rectified_grid_angle() const { return rectified_grid_angle_; }
    void set_rectified_grid_angle(double value, bool notify);
    double zone_width() const { return zone_width_; }
    void set_zone_width(double value, bool notify);
    double radius_of_auxiliary_sphere() const { return radius_of_auxiliary_sphere_; }
    void set_radius_of_auxiliary_sphere(double value, bool notify);
    double vertical_offset() const { return vertical_offset_; }
    void set_vertical_offset(double value, bool notify);
    double accuracy() const { return accuracy_; }
    void set_accuracy(double value, bool notify);
    // 0 default, 1 A, 2 B, 3 C (some projections use more).
    std::int32_t variant() const { return variant_; }
    // Nothing at all (no flag, no notification) when the value is the stored one.
    void set_variant(std::int32_t value, bool notify);
    // 0 default, 1 east/north, 2 west/south, 3 west/north.
    std::int32_t orientation() const { return orientation_; }
    // Nothing when unchanged; the held false origin is not converted.
    void set_orientation(std::int32_t value, bool notify);

    // What apply multiplies x, y and z with forward, and their reciprocals.
    const point3& axis_factors() const { return axis_factors_; }
    const point3& reciprocal_axis_factors() const { return reciprocal_axis_factors_; }
    // x := 1 when |x| <= 2^-52, y := x when |y| <= 2^-52, z := 1 when
    // |z| <= 2^-52; stores them and their reciprocals. Never fails.
    virtual void set_axis_factors(const point3& factors);
    virtual void set_axis_factors_xyz(double x, double y, double z);
    // (k, k, 1).
    virtual void set_axis_scale(double k);

    // The parameter interface by id.
    double parameter_value(id_t id) const override;
    void set_parameter_value(id_t id, double value, bool notify) override;
    void set_parameter_text(id_t id, const std::string& text, bool notify) override;
    bool is_parameter_set(id_t id) const override;
    std::string parameter_text(id_t id) const override;
    unit_type_t parameter_unit_kind(id_t id) const override;
    // True only for the ellipsoid here; each projection names its own ids.
    bool parameter_affects_state(id_t id) const override;

    // Metre, degree and unity.
    void set_default_units() override;
    // "World", then validate_area.
    void reset_area() override;

    // Short names of the parameter interface.
    double value(id_t id) const { return parameter_value(id); }
    void set_value(id_t id, double v, bool notify = false) { set_parameter_value(id, v, notify); }
    void set_value_text(id_t id, const std::string& text, bool notify = false) { set_parameter_text(id, text, notify); }
    bool is_set(id_t id) const { return is_parameter_set(id); }
    std::string value_text(id_t id) const { return parameter_text(id); }
    unit_type_t unit_kind(id_t id) const { return parameter_unit_kind(id); }
    void reset_units() { set_default_units(); }
    void refresh() { parameters_changed(); }
    bool is_relevant(id_t id) const { return parameter_affects_state(id); }
    void parameter_changed(id_t id) { notify_parameter_changed(id); }

protected:
    // Marks the id and notifies when asked and relevant.
    void mark_and_notify(id_t id, bool notify);
    // Marks both ids; notifies with the second when either is relevant.
    void mark_pair_and_notify(id_t first, id_t second, bool notify);
    // Marks the origin and the false origin as given, and the scale factor
    // when `scale_given` (the constructors of the concrete projections). Never fails.
    void mark_origin_parameters_set(bool scale_given);
    // The false origin held without conversion (constructors and the
    // orientation hooks of the south-orientated classes).
    void set_held_false_origin(double easting, double northing)
    {
        false_easting_ = easting;
        false_northing_ = northing;
    }

    datum_ellipsoid ellipsoid_;
    double origin_longitude_ = 0.0;
    double origin_latitude_ = 0.0;
    double false_easting_ = 0.0;
    double false_northing_ = 0.0;
    double scale_factor_ = 1.0;
    point3 axis_factors_{1.0, 1.0, 1.0};
    point3 reciprocal_axis_factors_{1.0, 1.0, 1.0};
    double standard_parallel_1_ = 0.0;
    double standard_parallel_2_ = 0.0;
    double azimuth_ = 0.0;
    double rectified_grid_angle_ = 0.0;
    double zone_width_ = 0.0;
    double radius_of_auxiliary_sphere_ = 0.0;
    double vertical_offset_ = 0.0;
    double accuracy_ = 0.0;
    std::int32_t variant_ = 0;
    std::int32_t orientation_ = 0;
};

} // namespace Vyk::geo2
