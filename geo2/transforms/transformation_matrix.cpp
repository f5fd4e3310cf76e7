/*
 * Turns Helmert-type datum parameters into a geocentric transform and keeps them consistent while
 * units or direction change. Values stay in the method's own units: make_transform multiplies them
 * by the unit factors when a transform is wanted, and create_operation wraps the result together
 * with any fixed heights. The unit setters rescale the stored numbers by old factor over new
 * factor, so number times factor keeps its value. swap_direction turns the parameters into those
 * of the reverse transformation, and variant_ selects between the Helmert and the pivot formula as
 * well as the reported name and EPSG code.
 */
#include "geo2/transforms/transformation_matrix.h"

#include "geo2/operations/affine.h"
#include "geo2/transforms/transform_factories.h"
#include "geo2/transforms/transformation_matrix_operation.h"

#include <cmath>
#include <limits>
#include <utility>

namespace Vyk::geo2 {

namespace transformation_matrix_detail {

// About 2.2e-16, compared in is_identity with the stored numbers in their own units, before any
// unit factor is applied.
constexpr double kZeroParameter = std::numeric_limits<double>::epsilon();

std::int32_t stored_convention(std::int32_t convention)
{
    // Any value but 0 names position vector; 1 keeps name, code, matrix and
    // reversal in agreement.
    return convention == 0 ? coordinate_frame_convention : position_vector_convention;
}

point3 scaled(const point3& p, double factor)
{
    return {p.x * factor, p.y * factor, p.z * factor};
}

} // namespace transformation_matrix_detail

// The other constructors delegate here, directly or through one another, and then overwrite the
// units they were given; a unit not passed keeps the one set here.
transformation_matrix::transformation_matrix()
    : transformation(transformation_kind_code::matrix, coordinate_kind::geocentric_metres, 0.0, 0.0, 0.0, 1.0)
{
    linear_unit_ = unit_of_measure::meter();
    angular_unit_ = unit_of_measure::arcsecond();
    scale_unit_ = unit_of_measure::part_per_million();
}

transformation_matrix::transformation_matrix(double tx, double ty, double tz, const unit_of_measure& linear_unit)
    : transformation_matrix()
{
    // The members are assigned directly because tx, ty and tz are already in linear_unit. Going
    // through set_linear_unit after storing them would rescale them from metres, for feet by 1 /
    // 0.3048.
    variant_ = 1;
    translation = {tx, ty, tz};
    linear_unit_ = linear_unit;
    method_units_item::normalize_units();
}

transformation_matrix::transformation_matrix(double tx, double ty, double tz, double rx, double ry, double rz,
                                             double scale_difference, const unit_of_measure& linear_unit,
                                             const unit_of_measure& angular_unit, const unit_of_measure& scale_unit,
                                             std::int32_t convention, std::int32_t form)
    : transformation_matrix(tx, ty, tz, rx, ry, rz, 0.0, 0.0, 0.0, scale_difference, linear_unit, angular_unit,
                            scale_unit, convention, form)
{
    // Must follow the delegation, which leaves variant_ at 3. With 2 the zero pivot passed above
    // is not used by make_transform.
    variant_ = 2;
}

transformation_matrix::transformation_matrix(double tx, double ty, double tz, double rx, double ry, double rz,
                                             double px, double py, double pz, double scale_difference,
                                             const unit_of_measure& linear_unit, const unit_of_measure& angular_unit,
                                             const unit_of_measure& scale_unit, std::int32_t convention,
                                             std::int32_t form)
    : transformation_matrix()
{
    variant_ = 3;
    translation = {tx, ty, tz};
    rotation = {rx, ry, rz};
    pivot = {px, py, pz};
    this->scale_difference = scale_difference;
    // Stored as 0 or 1 only, so a convention of 2 becomes 1 and make_transform recognises it as
    // position vector.
    rotation_convention = transformation_matrix_detail::stored_convention(convention);
    rotation_form = form;
    linear_unit_ = linear_unit;
    angular_unit_ = angular_unit;
    scale_unit_ = scale_unit;
    method_units_item::normalize_units();
}

// The heights are held in the linear unit but handed over in metres, so 0.043 with a kilometre
// unit arrives as 43. Without the flag the heights are not passed on, whatever they hold.
std::unique_ptr<operation> transformation_matrix::create_operation()
{
    std::unique_ptr<transform> t = make_transform();
    if (has_fixed_heights) {
        const double metres = linear_unit_.factor();
        return std::make_unique<transformation_matrix_operation>(std::move(t), source_height * metres,
                                                                 target_height * metres);
    }
    return std::make_unique<transformation_matrix_operation>(std::move(t));
}

// Copies as exactly this class, so a derived class with members of its own has to override clone
// or its copy loses them.
std::unique_ptr<transformation> transformation_matrix::clone() const
{
    return std::make_unique<transformation_matrix>(*this);
}

std::unique_ptr<transform> transformation_matrix::make_transform() const
{
    using transformation_matrix_detail::scaled;
    // Checked before the variant, so a variant 2 or 3 whose numbers are all zero also gives the
    // identity transform. The pivot needs no check: without translation, rotation and scale it has
    // no effect.
    if (is_identity())
        return new_identity_transform();
    const point3 t = scaled(translation, linear_unit_.factor());
    const point3 p = scaled(pivot, linear_unit_.factor());
    // Radians from here on: one arc-second becomes about 4.848e-6.
    point3 r = scaled(rotation, angular_unit_.factor());
    // The two conventions differ only in the sign of the angles. Negating here lets both affine
    // builders receive coordinate frame angles; the stored rotation stays as given.
    if (rotation_convention == position_vector_convention)
        r = {-r.x, -r.y, -r.z};
    // A plain ratio offset, not 1 + s: 2.5 parts per million becomes 0.0000025.
    const double s = scale_difference * scale_unit_.factor();
    if (variant_ == 3)
        return new_affine_transform(make_molodensky_badekas_affine(p, t, r.x, r.y, r.z, s, rotation_form));
    // Any variant other than 3 ends here, and its pivot is ignored even when it is not zero.
    return new_affine_transform(make_helmert_affine(t, r.x, r.y, r.z, s, rotation_form));
}

bool transformation_matrix::is_identity() const
{
    using transformation_matrix_detail::kZeroParameter;
    const double values[] = {translation.x, translation.y, translation.z,   rotation.x,
                             rotation.y,    rotation.z,    scale_difference};
    // The negated comparison makes NaN count as not zero, so a NaN parameter is never taken for
    // the identity.
    for (double v : values)
        if (!(std::fabs(v) <= kZeroParameter))
            return false;
    return true;
}

void transformation_matrix::swap_direction()
{
    transformation::swap_direction();
    reverse_parameters();
    // The heights belong to the two ends, so they change places with them: (0, 43) becomes (43,
    // 0).
    std::swap(source_height, target_height);
}

std::int32_t transformation_matrix::epsg_method_code() const
{
    // Any value but 0 reads as position vector here and in transformation_method_name, while
    // make_transform tests for exactly 1. Code that writes the public field must keep it at 0 or 1
    // for the three to agree.
    const bool pv = rotation_convention != coordinate_frame_convention;
    switch (variant_) {
    case 0: return 0;
    case 1: return 1031;
    case 2: return pv ? 1033 : 1032;
    case 3: return pv ? 1061 : 1034;
    case rd_coordinate_frame_variant: return 1032;
    default: return -1;
    }
}

// The cases mirror epsg_method_code; a new variant needs an entry in both.
std::string transformation_matrix::transformation_method_name() const
{
    const bool pv = rotation_convention != coordinate_frame_convention;
    switch (variant_) {
    case 0: return "Identity";
    case 1: return "Geocentric Translations";
    case 2: return pv ? "Position Vector" : "Coordinate Frame";
    case 3: return pv ? "Molodensky-Badekas Position Vector" : "Molodensky-Badekas Coordinate Frame";
    case rd_coordinate_frame_variant: return "Coordinate Frame";
    default: return "unknown transformation";
    }
}

void transformation_matrix::reverse_parameters()
{
    // The members are updated in place and stay in their own units, which is why the three factors
    // go along with them.
    reverse_helmert_parameters_scaled(pivot, translation, rotation, scale_difference, linear_unit_.factor(),
                                      angular_unit_.factor(), scale_unit_.factor(), rotation_convention, rotation_form);
}

void transformation_matrix::reset()
{
    // With these zeros is_identity holds, and the name and code become "Identity" and 0.
    variant_ = 0;
    translation = {0.0, 0.0, 0.0};
    rotation = {0.0, 0.0, 0.0};
    scale_difference = 0.0;
    source_height = 0.0;
    target_height = 0.0;
    has_fixed_heights = false;
}

void transformation_matrix::convert_after(const unit_of_measure& old_unit, const unit_of_measure& new_unit,
                                          void (transformation_matrix::*convert)(double))
{
    // Equivalent units leave the numbers untouched and so free of rounding. Otherwise, going from
    // kilometre to metre gives 1000 / 1, and a translation of 0.1 becomes 100.
    if (!old_unit.is_equivalent(new_unit))
        (this->*convert)(old_unit.factor() / new_unit.factor());
}

void transformation_matrix::set_linear_unit(const std::string& name, double factor)
{
    // The old unit has to be copied before the base setter replaces it. The ratio is then taken
    // from the unit actually stored, not from the arguments; the other five setters work the same
    // way.
    const unit_of_measure old = linear_unit_;
    method_units_item::set_linear_unit(name, factor);
    convert_after(old, linear_unit_, &transformation_matrix::convert_linear_values);
}

void transformation_matrix::set_linear_unit(const unit_of_measure& unit)
{
    const unit_of_measure old = linear_unit_;
    method_units_item::set_linear_unit(unit);
    convert_after(old, linear_unit_, &transformation_matrix::convert_linear_values);
}

void transformation_matrix::set_angular_unit(const std::string& name, double factor)
{
    const unit_of_measure old = angular_unit_;
    method_units_item::set_angular_unit(name, factor);
    convert_after(old, angular_unit_, &transformation_matrix::convert_angular_values);
}

void transformation_matrix::set_angular_unit(const unit_of_measure& unit)
{
    const unit_of_measure old = angular_unit_;
    method_units_item::set_angular_unit(unit);
    convert_after(old, angular_unit_, &transformation_matrix::convert_angular_values);
}

void transformation_matrix::set_scale_unit(const std::string& name, double factor)
{
    const unit_of_measure old = scale_unit_;
    method_units_item::set_scale_unit(name, factor);
    convert_after(old, scale_unit_, &transformation_matrix::convert_scale_values);
}

void transformation_matrix::set_scale_unit(const unit_of_measure& unit)
{
    const unit_of_measure old = scale_unit_;
    method_units_item::set_scale_unit(unit);
    convert_after(old, scale_unit_, &transformation_matrix::convert_scale_values);
}

void transformation_matrix::normalize_linear_unit()
{
    method_units_item::normalize_linear_unit();
}

void transformation_matrix::normalize_angular_unit()
{
    // A negative factor means angles of opposite sign. The sign moves into the convention, where
    // make_transform applies it as a negation, so the factor itself can be positive before the
    // base normalisation runs.
    if (angular_unit_.factor() < 0.0) {
        const double factor = -angular_unit_.factor();
        if (factor > unit_epsilon)
            angular_unit_.set_factor(factor);
        rotation_convention = position_vector_convention;
    }
    method_units_item::normalize_angular_unit();
}

void transformation_matrix::normalize_scale_unit()
{
    method_units_item::normalize_scale_unit();
}

void transformation_matrix::parameters_changed()
{
    normalize_units();
}

void transformation_matrix::convert_linear_values(double ratio)
{
    using transformation_matrix_detail::scaled;
    translation = scaled(translation, ratio);
    pivot = scaled(pivot, ratio);
    // The heights share the linear unit with translation and pivot and are converted even while
    // the flag is off. A new member held in this unit must be added here.
    source_height *= ratio;
    target_height *= ratio;
}

void transformation_matrix::convert_angular_values(double ratio)
{
    rotation = transformation_matrix_detail::scaled(rotation, ratio);
}

void transformation_matrix::convert_scale_values(double ratio)
{
    scale_difference *= ratio;
}

void transformation_matrix::set_fixed_heights(double source, double target)
{
    source_height = source;
    target_height = target;
    has_fixed_heights = true;
    parameters_changed();
}

void transformation_matrix::set_fixed_heights(double source, double target, const unit_of_measure& unit)
{
    // Converts into the stored linear unit, which create_operation later scales to metres: 100
    // feet with a metre unit are stored as 30.48.
    const double ratio = unit.factor() / linear_unit_.factor();
    set_fixed_heights(source * ratio, target * ratio);
}

bool transformation_matrix::fixed_heights(double& source, double& target) const
{
    // Both outputs are written even when the flag is false, so callers must look at the result
    // before using them.
    source = source_height;
    target = target_height;
    return has_fixed_heights;
}

bool transformation_matrix::fixed_heights(double& source, double& target, const unit_of_measure& unit) const
{
    const double ratio = linear_unit_.factor() / unit.factor();
    source = source_height * ratio;
    target = target_height * ratio;
    return has_fixed_heights;
}

std::unique_ptr<transformation_matrix> copy_transformation_matrix(const transformation_matrix& value)
{
    return std::make_unique<transformation_matrix>(value);
}

std::unique_ptr<transformation_matrix> make_transformation_matrix()
{
    return std::make_unique<transformation_matrix>();
}

std::unique_ptr<transformation_matrix> make_affine_transform(const transformation_matrix* templ,
                                                             const geodetic_datum* source, const geodetic_datum* target)
{
    if (!templ || !source || !target)
        return nullptr;
    // The template stays unchanged; its parameters, units, convention and any fixed heights come
    // along with the copy.
    auto copy = copy_transformation_matrix(*templ);
    copy->set_variant(rd_coordinate_frame_variant, false);
    copy->set_source_ellipsoid(source->reference_ellipsoid, false);
    copy->set_target_ellipsoid(target->reference_ellipsoid, false);
    // The Dutch RD grid works at 43 m above the Bessel ellipsoid.
    const datum_ellipsoid bessel = datum_ellipsoid::bessel_1841();
    // The source is tested first, so when both ellipsoids are Bessel the heights are (0, 43). When
    // neither is, the copy keeps the heights and flag of the template.
    if (copy->source_ellipsoid() == bessel)
        copy->set_fixed_heights(0.0, 43.0);
    else if (copy->target_ellipsoid() == bessel)
        copy->set_fixed_heights(43.0, 0.0);
    return copy;
}

} // namespace Vyk::geo2
