#pragma once
// The description of one grid or TIN model: a geoid or height-correction
// model, a fixed height offset or a horizontal shift grid. Every field is one
// of 28 numbered parameters, so that model lists can fill an item from
// (id, text) pairs and list it back; typed setters and getters serve the code
// that knows the fields. Also the five name tables the parameters use (file
// formats, interpolations, shift kinds, file units, model kinds), all searched
// without regard to case. Nothing here fails except by running out of memory
// (std::bad_alloc): unknown names give code -1 (0 for the model kind), texts
// that are no number give the documented default.
#include "geo2/items/datum_ellipsoid.h"
#include "geo2/items/item_mixins.h"
#include "geo2/items/unit_of_measure.h"

#include <array>
#include <cstdint>
#include <string>

namespace Vyk::geo2 {

enum grid_model_parameter_id_t : std::int32_t {
    grid_param_vyk_id = 0,
    grid_param_name = 1,
    grid_param_status = 2,
    grid_param_authority_name = 3,
    grid_param_authority_code = 4,
    grid_param_method_authority_name = 5,
    grid_param_method_authority_code = 6,
    grid_param_source_ellipsoid = 7,
    grid_param_model_ellipsoid = 8, // the same ellipsoid as the source one
    grid_param_target_ellipsoid = 9,
    grid_param_source_ellipsoid_name = 10,
    grid_param_target_ellipsoid_name = 11,
    grid_param_model_text = 12,
    grid_param_folder = 13,
    grid_param_file_name = 14,
    grid_param_file_format = 15,
    grid_param_file_unit = 16,
    grid_param_shift_kind = 17,
    grid_param_interpolation = 18,
    grid_param_factors = 19,
    grid_param_mask_value = 20,
    grid_param_max_value = 21,
    grid_param_model_unit_name = 22,
    grid_param_model_unit_factor = 23,
    grid_param_linear_unit_name = 24,
    grid_param_linear_unit_factor = 25,
    grid_param_accuracy = 26,
    grid_param_model_kind = 27,
};
inline constexpr std::int32_t grid_model_parameter_count = 28;

enum grid_file_format : std::int32_t {
    grid_format_unknown = -1,
    grid_format_lldlld = 0,
    grid_format_lllldd = 1,
    grid_format_ife = 2,
    grid_format_ngs = 3,
    grid_format_nga = 4,
    grid_format_nrcan = 5,
    grid_format_ntv2 = 6,
    grid_format_dsbb = 7,
    grid_format_nadcon = 8,
    grid_format_gtx = 9,
    grid_format_eednnd = 10,
    grid_format_eenndd = 11,
    grid_format_llhdata = 12,
    grid_format_ausgeoid = 13,
    grid_format_lldign = 14,
    grid_format_dsaa = 15,
    grid_format_enhdata = 16,
    grid_format_ostn02 = 17,
    grid_format_osgm02 = 18,
    grid_format_pro = 19,
    grid_format_zkf = 20,
};

enum grid_interpolation : std::int32_t { interpolation_bilinear = 0, interpolation_spline = 1, interpolation_tin = 2 };

enum grid_shift_kind : std::int32_t { shift_kind_grid = 0, shift_kind_tin = 1 };

enum grid_file_unit : std::int32_t {
    file_unit_radians = 0,
    file_unit_degrees = 1,
    file_unit_seconds = 2,
    file_unit_metres = 3,
    file_unit_units = 4,
};

enum grid_model_kind : std::int32_t {
    model_kind_default = 0,
    model_kind_geoid = 1,
    model_kind_fixed_height_offset = 2,
    model_kind_grid_shift = 3,
    model_kind_geoid_height = 11,
    model_kind_height_correction = 12,
};

// File formats: the code of a name (-1 when unknown); the lower-case name of a
// code (empty outside 0..20); the file unit a format implies (-1 for -1, 3 for
// the east/north formats 10 and 11, 4 for "pro" and "zkf", 1 otherwise).
std::int32_t grid_format_from_name(const std::string& name);
std::string grid_format_name(std::int32_t code);
std::int32_t default_file_unit(std::int32_t format);
// "bilinear", "spline", "tin"; -1 / empty outside the table.
std::int32_t interpolation_from_name(const std::string& name);
std::string interpolation_name(std::int32_t code);
// "grid_shift" 0, "tin_shift" 1; the interpolation names also give a kind
// ("bilinear" and "spline" 0, "tin" 1); -1 / empty outside the table.
std::int32_t shift_kind_from_name(const std::string& name);
std::string shift_kind_name(std::int32_t code);
// "radians", "degrees", "seconds", "meters" or "metres", "units", then the
// names of the units radian, degree, arcsecond, meter, survey unit; -1 / empty
// outside the table.
std::int32_t file_unit_from_name(const std::string& name);
std::string file_unit_name(std::int32_t code);
// The unit of a file-unit code; the blank unit (no name, kind 0, factor 1) outside 0..4.
unit_of_measure unit_of_file_unit(std::int32_t code);
// The first of radian, degree, arcsecond, meter, survey unit equivalent to the unit; else -1.
std::int32_t file_unit_of(const unit_of_measure& unit);
// Model kinds 1, 2, 3, 11, 12 by name; 0 for any other name, "default" for any other code.
std::int32_t model_kind_from_name(const std::string& name);
std::string model_kind_name(std::int32_t code);
// The unit itself when it is a length (kind modulo 10 is 1), else the meter.
unit_of_measure linear_unit_or_metre(const unit_of_measure& unit);
// A non-empty name ending, case ignored, in ".zkfvom" or ".pro".
bool is_tin_model_file(const std::string& name);

using grid_factors = std::array<double, 3>;

// Abstract: the concrete model decides what a change of the model's source
// (ellipsoids, folder, file name) does, in parameters_changed.
class grid_model_item : public geodetic_model_item, public parameter_item<grid_model_parameter_id_t>
{
public:
    // Defaults of every parameter; the maximum value and accuracy are the
    // current grid_max_value_m and grid_default_accuracy_m.
    grid_model_item();
    // The name and the model identifier (marks 0); without an authority code the
    // authority becomes "Vyk" with the identifier as code.
    grid_model_item(std::string name, std::int32_t vyk_id);
    // The model kind (marked when not 0) and the source ellipsoid (marks 7).
    grid_model_item(std::int32_t model_kind, const datum_ellipsoid& source_ellipsoid);
    // The model kind (marked when not 0) and the shift kind (marks 17).
    grid_model_item(std::int32_t model_kind, std::int32_t shift_kind);
    // Copies take every field and flag and mark parameter 19.
    grid_model_item(const grid_model_item& other);
    // As the copy, then calls parameters_changed.
    grid_model_item& operator=(const grid_model_item& other);
    ~grid_model_item() override = default;

    // Status, name, authority, method, units (equivalent), area bounds (within
    // 1.5696105811844187e-05), ellipsoids, folder, file name, format, file unit,
    // shift kind, interpolation, factors, mask, maximum, accuracy (exactly),
    // model kind, stored identifier. Parameters 10 to 12 and the set flags take no part.
    bool operator==(const grid_model_item& other) const;
    bool operator!=(const grid_model_item& other) const { return !(*this == other); }

    // The parameter slots. Numbers: 19 the third factor, 20 mask, 21 maximum, 26
    // accuracy, 0 for any other id; setting another id does nothing.
    double parameter_value(grid_model_parameter_id_t id) const override;
    void set_parameter_value(grid_model_parameter_id_t id, double value, bool notify) override;
    // Numbers that do not read entirely as one give 0 (ids 20, 21, 26, 0, 2, 4,
    // 6) or 1 (ids 19, 23, 25); names give the table codes.
    void set_parameter_text(grid_model_parameter_id_t id, const std::string& text, bool notify) override;
    // Ids 3 and 4: the authority is set; 5 and 6 the method's authority; 22 and
    // 23 the model unit has a name and a usable factor; 24 and 25 the same for
    // the linear unit; others their flag. False outside 0..27.
    bool is_parameter_set(grid_model_parameter_id_t id) const override;
    // "unknown parameter" outside 0..27.
    std::string parameter_text(grid_model_parameter_id_t id) const override;
    // 3 for id 19, 1 for ids 20, 21 and 26, 0 otherwise.
    unit_type_t parameter_unit_kind(grid_model_parameter_id_t id) const override;
    // Ids 7, 8, 9, 13 and 14.
    bool parameter_affects_state(grid_model_parameter_id_t id) const override;
    // The model unit from the file unit, the linear unit from the model unit.
    void update_units() override;
    // "World", -pi..pi by -pi/2..pi/2.
    void reset_area() override;

    // The same slots under the names the grid code uses.
    double get_double(grid_model_parameter_id_t id) const { return parameter_value(id); }
    void set_double(grid_model_parameter_id_t id, double value, bool notify = true)
    {
        set_parameter_value(id, value, notify);
    }
    bool is_set(grid_model_parameter_id_t id) const { return is_parameter_set(id); }
    unit_type_t value_kind(grid_model_parameter_id_t id) const { return parameter_unit_kind(id); }
    void notify(grid_model_parameter_id_t id) { notify_parameter_changed(id); }
    bool affects_model(grid_model_parameter_id_t id) const { return parameter_affects_state(id); }
    void units_from_file_unit() { update_units(); }

    // The model unit takes the unit over (its kind only when not 0) and is
    // normalised; the linear unit follows it (linear_unit_or_metre) unless it
    // already has a name and a usable factor.
    void set_unit(const unit_of_measure& unit);
    void set_linear_unit(const unit_of_measure& unit);
    const unit_of_measure& model_unit() const { return first_unit(); }
    const unit_of_measure& linear_unit() const { return second_unit(); }

    // Every setter marks its parameter and, with notify, calls
    // parameters_changed when the parameter affects the model (7, 8, 9, 13, 14).
    void set_vyk_id(std::int32_t id, bool notify = true);
    void set_vyk_id_text(const std::string& text, bool notify = true);
    // The stored identifier when not 0; else the authority code of a "Vyk"
    // authority with a code of 0 or more; else 0.
    std::int32_t vyk_id() const;
    bool has_vyk_id() const { return vyk_id() != -1; }

    void set_source_ellipsoid_by_name(const std::string& name, bool notify = true);
    void set_source_ellipsoid(const datum_ellipsoid& ellipsoid, bool notify = true);
    void set_model_ellipsoid_by_name(const std::string& name, bool notify = true);
    void set_model_ellipsoid(const datum_ellipsoid& ellipsoid, bool notify = true);
    const datum_ellipsoid& source_ellipsoid() const { return source_ellipsoid_; }
    const datum_ellipsoid& model_ellipsoid() const { return source_ellipsoid_; }
    void set_target_ellipsoid_by_name(const std::string& name, bool notify = true);
    void set_target_ellipsoid(const datum_ellipsoid& ellipsoid, bool notify = true);
    const datum_ellipsoid& target_ellipsoid() const { return target_ellipsoid_; }

    void set_source_ellipsoid_name(const std::string& name, bool notify = true);
    const std::string& source_ellipsoid_name() const { return source_ellipsoid_name_; }
    void set_target_ellipsoid_name(const std::string& name, bool notify = true);
    const std::string& target_ellipsoid_name() const { return target_ellipsoid_name_; }
    void set_model_text(const std::string& text, bool notify = true);
    const std::string& model_text() const { return model_text_; }
    void set_folder(const std::string& folder, bool notify = true);
    const std::string& folder() const { return folder_; }
    void set_file_name(const std::string& file_name, bool notify = true);
    const std::string& file_name() const { return file_name_; }
    // Folder and file name joined (JoinPath).
    std::string file_path() const;

    // The file unit becomes the format's default_file_unit and the units follow
    // it (set_unit); only parameter 15 is marked.
    void set_file_format(std::int32_t code, bool notify = true);
    void set_file_format_by_name(const std::string& name, bool notify = true);
    std::int32_t file_format() const { return file_format_; }
    std::string file_format_name() const { return grid_format_name(file_format_); }
    // The units follow the file unit (set_unit).
    void set_file_unit(std::int32_t code, bool notify = true);
    void set_file_unit_by_name(const std::string& name, bool notify = true);
    // set_unit (unit); the code becomes file_unit_of (unit).
    void set_file_unit(const unit_of_measure& unit, bool notify = true);
    std::int32_t file_unit() const { return file_unit_; }
    std::string file_unit_name() const { return geo2::file_unit_name(file_unit_); }
    void set_shift_kind(std::int32_t code, bool notify = true);
    void set_shift_kind_by_name(const std::string& name, bool notify = true);
    std::int32_t shift_kind() const { return shift_kind_; }
    std::string shift_kind_name() const { return geo2::shift_kind_name(shift_kind_); }
    void set_interpolation(std::int32_t code, bool notify = true);
    void set_interpolation_by_name(const std::string& name, bool notify = true);
    std::int32_t interpolation() const { return interpolation_; }
    std::string interpolation_name() const { return geo2::interpolation_name(interpolation_); }

    // Ignored (nothing marked) when the third factor is within 2.220446049250313e-16 of 0.
    void set_factors(const grid_factors& factors, bool notify = true);
    const grid_factors& factors() const { return factors_; }
    // A value within 2.220446049250313e-16 of 0 stores the current grid_mask_value.
    void set_mask_value(double value, bool notify = true);
    double mask_value() const { return mask_value_; }
    void set_max_value(double value, bool notify = true);
    double max_value() const { return max_value_; }
    void set_accuracy(double value, bool notify = true);
    double accuracy() const { return accuracy_; }
    // The current kind changes nothing and marks nothing.
    void set_model_kind(std::int32_t kind, bool notify = true);
    void set_model_kind_by_name(const std::string& name, bool notify = true);
    std::int32_t model_kind() const { return model_kind_; }

protected:
    // Marks the id, then with notify calls notify for an id that affects the model.
    void mark_and_notify(grid_model_parameter_id_t id, bool notify);

private:
    std::int32_t vyk_id_ = 0;
    datum_ellipsoid source_ellipsoid_;
    datum_ellipsoid target_ellipsoid_;
    std::string source_ellipsoid_name_;
    std::string target_ellipsoid_name_;
    std::string model_text_;
    std::string folder_;
    std::string file_name_;
    std::int32_t file_format_ = grid_format_unknown;
    std::int32_t file_unit_ = -1;
    std::int32_t shift_kind_ = -1;
    std::int32_t interpolation_ = -1;
    grid_factors factors_{1.0, 1.0, 1.0};
    double mask_value_ = 0.0;
    double max_value_;
    double accuracy_;
    std::int32_t model_kind_ = model_kind_default;
};

} // namespace Vyk::geo2
