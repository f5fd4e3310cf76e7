#pragma once
// The parameter block every datum transformation keeps: the method with its
// units, the ellipsoids of both datums and 25 numbered parameters that the
// WKT reader fills and the writer reads back one by one. The concrete
// transformations give the shared members their own meaning (shifts in
// radians or metres, their variant numbering). Nothing here fails except by
// running out of memory while copying a string (std::bad_alloc); unknown ids
// are ignored by the setters, read as 0 and written as "unknown parameter",
// and texts that hold no number take the conversion default.
#include "geo2/items/datum_ellipsoid.h"
#include "geo2/items/item_mixins.h"
#include "geo2/operations/point3.h"

#include <cstdint>
#include <string>

namespace Vyk::geo2 {

enum class transformation_parameter_id_t : std::int32_t {
    item_name = 0,
    item_status = 1,
    authority_name = 2,
    authority_code = 3,
    method_authority_name = 4,
    method_authority_code = 5,
    source_ellipsoid = 6,
    target_ellipsoid = 8,
    transformation_kind = 10,
    coordinate_kind = 11,
    shift_x = 12,
    shift_y = 13,
    shift_z = 14,
    scale_ratio = 15,
    linear_unit_name = 16,
    linear_unit_factor = 17,
    angular_unit_name = 18,
    angular_unit_factor = 19,
    scale_unit_name = 20,
    scale_unit_factor = 21,
    accuracy = 22,
    variant = 23,
    extra_code = 24,
};

inline constexpr std::int32_t transformation_parameter_count = 25;

// Class codes of the transformations, kept in transformation_kind.
namespace transformation_kind_code {
inline constexpr std::int32_t null_transformation = 0;
inline constexpr std::int32_t matrix = 1;
inline constexpr std::int32_t grid = 2;
inline constexpr std::int32_t polynomial = 3;
inline constexpr std::int32_t geographic = 4;
inline constexpr std::int32_t norway_offshore = -1;
} // namespace transformation_kind_code

class transformation_item : public geodetic_method_item, public parameter_item<transformation_parameter_id_t>
{
public:
    using id_t = transformation_parameter_id_t;

    // Every member at its default, no id marked given.
    transformation_item();
    // The shifts and the ratio marked given (a ratio not above the double
    // epsilon leaves 1); the kinds stored unmarked.
    transformation_item(std::int32_t transformation_kind, std::int32_t coordinate_kind, double shift_x, double shift_y,
                        double shift_z, double scale_ratio);
    transformation_item(std::int32_t transformation_kind, std::int32_t coordinate_kind,
                        const datum_ellipsoid& source_ellipsoid, const datum_ellipsoid& target_ellipsoid,
                        double shift_x, double shift_y, double shift_z, double scale_ratio);
    // Copies every member; the reciprocal is recomputed from the ratio.
    transformation_item(const transformation_item& other);
    // Method part, flags, ellipsoids and members (the ratio only when usable),
    // then parameters_changed.
    transformation_item& operator=(const transformation_item& other);
    ~transformation_item() override = default;

    // Status, name, authority, method, the units (equivalent), area, both
    // ellipsoids (values only) and every member exactly (NaN never equal);
    // flags and reciprocal not compared.
    bool operator==(const transformation_item& other) const;
    bool operator!=(const transformation_item& other) const { return !(*this == other); }

    // Typed accessors; each setter marks its id and, with notify, reports a
    // relevant change (only the ellipsoids are relevant).
    const datum_ellipsoid& source_ellipsoid() const { return source_ellipsoid_; }
    datum_ellipsoid& source_ellipsoid() { return source_ellipsoid_; }
    void set_source_ellipsoid(const datum_ellipsoid& value, bool notify);
    const datum_ellipsoid& target_ellipsoid() const { return target_ellipsoid_; }
    datum_ellipsoid& target_ellipsoid() { return target_ellipsoid_; }
    void set_target_ellipsoid(const datum_ellipsoid& value, bool notify);
    std::int32_t transformation_kind() const { return transformation_kind_; }
    void set_transformation_kind(std::int32_t value, bool notify);
    std::int32_t coordinate_kind() const { return coordinate_kind_; }
    void set_coordinate_kind(std::int32_t value, bool notify);
    point3 shift() const { return {shift_x_, shift_y_, shift_z_}; }
    // Marks 12, 13 and 14.
    void set_shift(double x, double y, double z, bool notify);
    double scale_ratio() const { return scale_ratio_; }
    double reciprocal_scale_ratio() const { return reciprocal_scale_ratio_; }
    // Ignores a value whose magnitude is not above the double epsilon.
    void set_scale_ratio(double value, bool notify);
    double accuracy() const { return accuracy_; }
    void set_accuracy(double value, bool notify);
    std::int32_t variant() const { return variant_; }
    // Nothing at all (no flag) when the value is the stored one.
    void set_variant(std::int32_t value, bool notify);
    std::int32_t extra_code() const { return extra_code_; }
    void set_extra_code(std::int32_t value, bool notify);

    // The parameter interface by id.
    double parameter_value(id_t id) const override;
    void set_parameter_value(id_t id, double value, bool notify) override;
    void set_parameter_text(id_t id, const std::string& text, bool notify) override;
    bool is_parameter_set(id_t id) const override;
    std::string parameter_text(id_t id) const override;
    unit_type_t parameter_unit_kind(id_t id) const override;
    bool parameter_affects_state(id_t id) const override;

    // One unit chosen by the unit bits of coordinate_kind (exactly one of
    // radian, degree, grad, metre, foot, US survey foot, survey unit).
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

protected:
    // Marks the id and notifies when asked and relevant.
    void mark_and_notify(id_t id, bool notify);

    datum_ellipsoid source_ellipsoid_;
    datum_ellipsoid target_ellipsoid_;
    std::int32_t transformation_kind_ = 0;
    std::int32_t coordinate_kind_ = 0;
    double shift_x_ = 0.0;
    double shift_y_ = 0.0;
    double shift_z_ = 0.0;
    double scale_ratio_ = 1.0;
    double reciprocal_scale_ratio_ = 1.0;
    double accuracy_ = 0.0;
    std::int32_t variant_ = 0;
    std::int32_t extra_code_ = 0;
};

} // namespace Vyk::geo2
