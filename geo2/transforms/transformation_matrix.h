#pragma once
// The Helmert family between two geocentric frames: geocentric translations,
// the seven-parameter transformation in either rotation convention and its
// Molodensky-Badekas form with an evaluation point, optionally evaluated at
// fixed ellipsoidal heights. The parameters stay in the method's units and
// are scaled to metres, radians and a plain ratio at every use; a unit change
// converts them so that the transform stays the same.
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/point3.h"
#include "geo2/transforms/transformation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk::geo2 {

// Rotation conventions.
inline constexpr std::int32_t coordinate_frame_convention = 0;
inline constexpr std::int32_t position_vector_convention = 1;

// The variant that make_affine_transform sets: coordinate frame whatever the convention.
inline constexpr std::int32_t rd_coordinate_frame_variant = 9281;

// Nothing here fails except by running out of memory (std::bad_alloc) and
// where a member says otherwise. A convention other than 0 is stored as 1.
class transformation_matrix : public transformation
{
public:
    // The identity: variant 0, all numbers 0, metre, arc-second, part per million.
    transformation_matrix();
    // Geocentric translations (variant 1), arc-second and part per million.
    transformation_matrix(double tx, double ty, double tz, const unit_of_measure& linear_unit);
    // Seven parameters (variant 2), no pivot.
    transformation_matrix(double tx, double ty, double tz, double rx, double ry, double rz, double scale_difference,
                          const unit_of_measure& linear_unit, const unit_of_measure& angular_unit,
                          const unit_of_measure& scale_unit, std::int32_t convention, std::int32_t form);
    // Molodensky-Badekas (variant 3).
    transformation_matrix(double tx, double ty, double tz, double rx, double ry, double rz, double px, double py,
                          double pz, double scale_difference, const unit_of_measure& linear_unit,
                          const unit_of_measure& angular_unit, const unit_of_measure& scale_unit,
                          std::int32_t convention, std::int32_t form);
    transformation_matrix(const transformation_matrix& other) = default;
    transformation_matrix& operator=(const transformation_matrix& other) = default;
    ~transformation_matrix() override = default;

    // A new transformation_matrix_operation of make_transform, with the
    // fixed heights (in metres) when they are set.
    std::unique_ptr<operation> create_operation() override;
    std::int32_t operation_kind() const override { return 4; }
    std::unique_ptr<transformation> clone() const override;
    // identity when is_identity holds, else the affine of the parameters.
    std::unique_ptr<transform> make_transform() const override;
    // Translation, rotation and scale difference all within the double epsilon of 0.
    bool is_identity() const override;
    // Ellipsoids and datums exchanged, parameters reversed, heights exchanged.
    void swap_direction() override;
    // 0, 1031, 1032/1033, 1034/1061, 1032 for variant 9281, -1 for any other.
    std::int32_t epsg_method_code() const override;
    std::string transformation_method_name() const override;
    virtual bool is_time_dependent() const { return false; }
    // The parameters of the reverse transformation, small values zeroed.
    virtual void reverse_parameters();
    // Variant 0, translation, rotation, scale difference and heights 0;
    // pivot, convention, form and units stay.
    virtual void reset();

    // The unit setters convert the stored values by old factor / new factor.
    void set_linear_unit(const std::string& name, double factor) override;
    void set_linear_unit(const unit_of_measure& unit) override;
    void set_angular_unit(const std::string& name, double factor) override;
    void set_angular_unit(const unit_of_measure& unit) override;
    void set_scale_unit(const std::string& name, double factor) override;
    void set_scale_unit(const unit_of_measure& unit) override;
    void normalize_linear_unit() override;
    // A negative factor turns positive and makes the convention position vector.
    void normalize_angular_unit() override;
    void normalize_scale_unit() override;
    // Normalises the three units.
    void parameters_changed() override;

    // Both in the linear unit; sets the flag, then parameters_changed.
    void set_fixed_heights(double source, double target);
    // Both in the given unit.
    void set_fixed_heights(double source, double target, const unit_of_measure& unit);
    // The heights in the linear unit (or the given one); returns the flag.
    bool fixed_heights(double& source, double& target) const;
    bool fixed_heights(double& source, double& target, const unit_of_measure& unit) const;

    point3 translation{0.0, 0.0, 0.0};
    point3 rotation{0.0, 0.0, 0.0};
    point3 pivot{0.0, 0.0, 0.0};
    double scale_difference = 0.0;
    double source_height = 0.0;
    double target_height = 0.0;
    bool has_fixed_heights = false;
    std::int32_t rotation_convention = coordinate_frame_convention;
    std::int32_t rotation_form = 0;

protected:
    // Values held in a unit, multiplied by old / new factor after a change.
    virtual void convert_linear_values(double ratio);
    virtual void convert_angular_values(double ratio);
    virtual void convert_scale_values(double ratio);

private:
    void convert_after(const unit_of_measure& old_unit, const unit_of_measure& new_unit,
                       void (transformation_matrix::*convert)(double));
};

// A copy on the heap. Throws std::bad_alloc.
std::unique_ptr<transformation_matrix> copy_transformation_matrix(const transformation_matrix& value);
// A new default (identity) matrix transformation. Throws std::bad_alloc.
std::unique_ptr<transformation_matrix> make_transformation_matrix();
// The Helmert part of the Dutch RD grid transformation: a copy of the
// template as variant 9281 with both datums' ellipsoids and the fixed
// heights (0, 43) from a Bessel 1841 source or (43, 0) to a Bessel 1841
// target. Empty when any argument is null.
std::unique_ptr<transformation_matrix>
make_affine_transform(const transformation_matrix* templ, const geodetic_datum* source, const geodetic_datum* target);

} // namespace Vyk::geo2
