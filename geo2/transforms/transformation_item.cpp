/*
 * Stores the parameter block of a datum transformation (two ellipsoids, a shift triple, a scale
 * ratio, accuracy and codes) and gives access to it by name or by parameter id, as number or as
 * text. A setter stores its value, marks the parameter as set and notifies if asked and if the
 * parameter affects state. The setters by id lead back to the named ones, so the checks made there
 * hold for both ways in. The scale ratio and its reciprocal are changed together, and assignment
 * ends in parameters_changed, the hook for derived classes.
 */
#include "geo2/transforms/transformation_item.h"

#include "core/string_utils.h"
#include "geo2/operations/datum_item.h"
#include "geo2/transforms/method_item_parameters.h"

#include <cmath>
#include <ios>
#include <limits>

namespace Vyk::geo2 {

namespace transformation_item_detail {

// About 2.2e-16. Ratios of this size or smaller are refused, which keeps the reciprocal finite.
constexpr double kRatioEpsilon = std::numeric_limits<double>::epsilon();

std::int32_t id_number(transformation_parameter_id_t id)
{
    return static_cast<std::int32_t>(id);
}

std::string fixed_text(double value, int decimals)
{
    return ToString(value, decimals, std::ios_base::fixed);
}

// The bounds are compared with plain ==, so areas that differ only in the last bit of one bound
// count as different.
bool same_area(const radian_area_of_use& a, const radian_area_of_use& b)
{
    return a.name() == b.name() && a.alias() == b.alias() && a.authority() == b.authority() && a.west() == b.west() &&
           a.south() == b.south() && a.east() == b.east() && a.north() == b.north();
}

} // namespace transformation_item_detail

transformation_item::transformation_item() : parameter_item(transformation_parameter_count) {}

transformation_item::transformation_item(std::int32_t transformation_kind, std::int32_t coordinate_kind, double shift_x,
                                         double shift_y, double shift_z, double scale_ratio)
    : parameter_item(transformation_parameter_count), transformation_kind_(transformation_kind),
      coordinate_kind_(coordinate_kind)
{
    // Constructors store without notification; the concrete class computes once.
    set_shift(shift_x, shift_y, shift_z, false);
    // A ratio that the setter refuses, such as 0, leaves scale_ratio_ at its initial value and the
    // parameter unmarked.
    set_scale_ratio(scale_ratio, false);
}

transformation_item::transformation_item(std::int32_t transformation_kind, std::int32_t coordinate_kind,
                                         const datum_ellipsoid& source_ellipsoid,
                                         const datum_ellipsoid& target_ellipsoid, double shift_x, double shift_y,
                                         double shift_z, double scale_ratio)
    : transformation_item(transformation_kind, coordinate_kind, shift_x, shift_y, shift_z, scale_ratio)
{
    // No notification here either: while this constructor runs, virtual calls do not reach the
    // overrides of a derived class.
    set_source_ellipsoid(source_ellipsoid, false);
    set_target_ellipsoid(target_ellipsoid, false);
}

// The reciprocal is computed anew, and the division relies on set_scale_ratio having refused
// values near zero. Unlike assignment, this does not call parameters_changed, so a derived class
// must copy or compute its own derived values.
transformation_item::transformation_item(const transformation_item& other)
    : geodetic_method_item(other), parameter_item(other), source_ellipsoid_(other.source_ellipsoid_),
      target_ellipsoid_(other.target_ellipsoid_), transformation_kind_(other.transformation_kind_),
      coordinate_kind_(other.coordinate_kind_), shift_x_(other.shift_x_), shift_y_(other.shift_y_),
      shift_z_(other.shift_z_), scale_ratio_(other.scale_ratio_), reciprocal_scale_ratio_(1.0 / other.scale_ratio_),
      accuracy_(other.accuracy_), variant_(other.variant_), extra_code_(other.extra_code_)
{
}

transformation_item& transformation_item::operator=(const transformation_item& other)
{
    if (this == &other)
        return *this;
    geodetic_method_item::operator=(other);
    parameter_item::operator=(other);
    source_ellipsoid_ = other.source_ellipsoid_;
    target_ellipsoid_ = other.target_ellipsoid_;
    transformation_kind_ = other.transformation_kind_;
    coordinate_kind_ = other.coordinate_kind_;
    shift_x_ = other.shift_x_;
    shift_y_ = other.shift_y_;
    shift_z_ = other.shift_z_;
    // A ratio too close to zero is passed over together with its reciprocal, so the two still
    // belong to each other.
    if (std::fabs(other.scale_ratio_) > transformation_item_detail::kRatioEpsilon) {
        scale_ratio_ = other.scale_ratio_;
        reciprocal_scale_ratio_ = 1.0 / other.scale_ratio_;
    }
    accuracy_ = other.accuracy_;
    variant_ = other.variant_;
    extra_code_ = other.extra_code_;
    // Comes last so that a derived class recomputes from the complete new set; an earlier call
    // would mix old and new values.
    parameters_changed();
    return *this;
}

bool transformation_item::operator==(const transformation_item& other) const
{
    return status() == other.status() && name() == other.name() &&
           authorized_status_item::authority() == other.authorized_status_item::authority() &&
           method_item::operator==(other) && linear_unit_.is_equivalent(other.linear_unit_) &&
           angular_unit_.is_equivalent(other.angular_unit_) && scale_unit_.is_equivalent(other.scale_unit_) &&
           transformation_item_detail::same_area(area(), other.area()) &&
           source_ellipsoid_ == other.source_ellipsoid_ && target_ellipsoid_ == other.target_ellipsoid_ &&
           transformation_kind_ == other.transformation_kind_ && coordinate_kind_ == other.coordinate_kind_ &&
           shift_x_ == other.shift_x_ && shift_y_ == other.shift_y_ && shift_z_ == other.shift_z_ &&
           scale_ratio_ == other.scale_ratio_ && accuracy_ == other.accuracy_ && variant_ == other.variant_ &&
           extra_code_ == other.extra_code_;
}

// The mark is made even when notify is false, so values stored by the constructors count as set.
// Going by this class's parameter_affects_state, set_accuracy with notify true only marks, while
// set_source_ellipsoid with notify true also notifies.
void transformation_item::mark_and_notify(id_t id, bool notify)
{
    mark_parameter_set(id);
    if (notify && parameter_affects_state(id))
        notify_parameter_changed(id);
}

void transformation_item::set_source_ellipsoid(const datum_ellipsoid& value, bool notify)
{
    // Stored before the notification, so that whatever reacts to it reads the new ellipsoid.
    source_ellipsoid_ = value;
    mark_and_notify(id_t::source_ellipsoid, notify);
}

void transformation_item::set_target_ellipsoid(const datum_ellipsoid& value, bool notify)
{
    target_ellipsoid_ = value;
    mark_and_notify(id_t::target_ellipsoid, notify);
}

void transformation_item::set_transformation_kind(std::int32_t value, bool notify)
{
    transformation_kind_ = value;
    mark_and_notify(id_t::transformation_kind, notify);
}

void transformation_item::set_coordinate_kind(std::int32_t value, bool notify)
{
    coordinate_kind_ = value;
    mark_and_notify(id_t::coordinate_kind, notify);
}

void transformation_item::set_shift(double x, double y, double z, bool notify)
{
    shift_x_ = x;
    shift_y_ = y;
    shift_z_ = z;
    mark_parameter_set(id_t::shift_x);
    mark_parameter_set(id_t::shift_y);
    mark_parameter_set(id_t::shift_z);
    // One notification, sent under shift_z, stands for the whole triple, so a new shift does not
    // set off three reactions. It is due if at least one component affects state.
    if (notify && (parameter_affects_state(id_t::shift_x) || parameter_affects_state(id_t::shift_y) ||
                   parameter_affects_state(id_t::shift_z)))
        notify_parameter_changed(id_t::shift_z);
}

void transformation_item::set_scale_ratio(double value, bool notify)
{
    // The negated > also refuses NaN, for which the comparison is false. A refused value returns
    // silently: the old ratio and reciprocal stay, with no mark and no notification. An accepted
    // 1.25 is stored with the reciprocal 0.8.
    if (!(std::fabs(value) > transformation_item_detail::kRatioEpsilon))
        return;
    scale_ratio_ = value;
    reciprocal_scale_ratio_ = 1.0 / value;
    mark_and_notify(id_t::scale_ratio, notify);
}

void transformation_item::set_accuracy(double value, bool notify)
{
    accuracy_ = value;
    mark_and_notify(id_t::accuracy, notify);
}

void transformation_item::set_variant(std::int32_t value, bool notify)
{
    // Repeating the current value returns before the mark, so it neither marks the parameter nor
    // notifies. set_extra_code follows the same rule.
    if (value == variant_)
        return;
    variant_ = value;
    mark_and_notify(id_t::variant, notify);
}

void transformation_item::set_extra_code(std::int32_t value, bool notify)
{
    if (value == extra_code_)
        return;
    extra_code_ = value;
    mark_and_notify(id_t::extra_code, notify);
}

// Ids not listed give 0.0, variant and extra_code among them, so the result alone does not tell a
// zero shift from an unsupported id. The codes can be read through parameter_text.
double transformation_item::parameter_value(id_t id) const
{
    switch (id) {
    case id_t::shift_x: return shift_x_;
    case id_t::shift_y: return shift_y_;
    case id_t::shift_z: return shift_z_;
    case id_t::scale_ratio: return scale_ratio_;
    case id_t::accuracy: return accuracy_;
    default: return 0.0;
    }
}

// set_shift takes the whole triple, so a single component is changed by passing the other two back
// in: with (1, 2, 3) held, a shift_y of 5 stores (1, 5, 3). All three components are then marked
// as set. Other ids are ignored.
void transformation_item::set_parameter_value(id_t id, double value, bool notify)
{
    switch (id) {
    case id_t::shift_x: set_shift(value, shift_y_, shift_z_, notify); break;
    case id_t::shift_y: set_shift(shift_x_, value, shift_z_, notify); break;
    case id_t::shift_z: set_shift(shift_x_, shift_y_, value, notify); break;
    case id_t::scale_ratio: set_scale_ratio(value, notify); break;
    case id_t::accuracy: set_accuracy(value, notify); break;
    default: break;
    }
}

// The shared handler has the first chance, and a true answer ends the call. An id that neither it
// nor the switch takes is dropped without a report.
void transformation_item::set_parameter_text(id_t id, const std::string& text, bool notify)
{
    if (method_item_parameters::set_shared_text(*this, {linear_unit_, angular_unit_, scale_unit_}, id, text, notify))
        return;
    switch (id) {
    case id_t::transformation_kind: set_transformation_kind(StringToInt(text, 0), notify); break;
    case id_t::coordinate_kind: set_coordinate_kind(StringToInt(text, 0), notify); break;
    default: break;
    }
}

bool transformation_item::is_parameter_set(id_t id) const
{
    // The condition tests whether there is a shared answer, not what it says, so a shared false is
    // returned as false. The ellipsoids then count as set even if none was assigned, and the
    // remaining ids go by their marks.
    if (const auto shared = method_item_parameters::shared_is_set(*this, id))
        return *shared;
    switch (id) {
    case id_t::source_ellipsoid:
    case id_t::target_ellipsoid: return true;
    default: return parameter_item::is_parameter_set(id);
    }
}

// Shifts and accuracy are written with 4 decimals, the ratio and the unit factors with 15, because
// a ratio near 1 would lose its meaning otherwise: 1.0000099 would read 1.0000. The text is
// rounded, so calculations should take parameter_value.
std::string transformation_item::parameter_text(id_t id) const
{
    using transformation_item_detail::fixed_text;
    if (auto shared = method_item_parameters::shared_text(*this, id))
        return *shared;
    switch (id) {
    case id_t::source_ellipsoid: return source_ellipsoid_.name();
    case id_t::target_ellipsoid: return target_ellipsoid_.name();
    case id_t::transformation_kind: return IntToString(transformation_kind_);
    case id_t::coordinate_kind: return IntToString(coordinate_kind_);
    case id_t::shift_x: return fixed_text(shift_x_, 4);
    case id_t::shift_y: return fixed_text(shift_y_, 4);
    case id_t::shift_z: return fixed_text(shift_z_, 4);
    case id_t::scale_ratio: return fixed_text(scale_ratio_, 15);
    case id_t::linear_unit_name: return linear_unit_.name();
    case id_t::linear_unit_factor: return fixed_text(linear_unit_.factor(), 15);
    case id_t::angular_unit_name: return angular_unit_.name();
    case id_t::angular_unit_factor: return fixed_text(angular_unit_.factor(), 15);
    case id_t::scale_unit_name: return scale_unit_.name();
    case id_t::scale_unit_factor: return fixed_text(scale_unit_.factor(), 15);
    case id_t::accuracy: return fixed_text(accuracy_, 4);
    case id_t::variant: return IntToString(variant_);
    case id_t::extra_code: return IntToString(extra_code_);
    default: return "unknown parameter";
    }
}

// The first two shift components are angles and the third is a length, so code that converts by
// unit kind must not scale the triple with one factor.
unit_type_t transformation_item::parameter_unit_kind(id_t id) const
{
    switch (id) {
    case id_t::shift_x:
    case id_t::shift_y: return unit_kind_angle;
    case id_t::shift_z:
    case id_t::accuracy: return unit_kind_length;
    case id_t::scale_ratio: return unit_kind_scale;
    default: return unit_kind_none;
    }
}

// An id answered with false here causes no notification from the setters, whatever their notify
// argument says.
bool transformation_item::parameter_affects_state(id_t id) const
{
    return id == id_t::source_ellipsoid || id == id_t::target_ellipsoid;
}

// Only the bits under 0xFF00 select the unit. Kind 530 is 0x0212, which masks to 0x0200 and gives
// degrees; 4113 is 0x1011, which masks to 0x1000 and gives metres. At most one unit is changed,
// and a kind without a case, such as 0, leaves the units as they are.
void transformation_item::set_default_units()
{
    switch (static_cast<std::uint32_t>(coordinate_kind_) & 0xFF00u) {
    case 0x100: set_angular_unit(unit_of_measure::radian()); break;
    case 0x200: set_angular_unit(unit_of_measure::degree()); break;
    case 0x400: set_angular_unit(unit_of_measure::grad()); break;
    case 0x1000: set_linear_unit(unit_of_measure::meter()); break;
    case 0x2000: set_linear_unit(unit_of_measure::foot()); break;
    case 0x4000: set_linear_unit(unit_of_measure::us_survey_foot()); break;
    case 0x8000: set_linear_unit(unit_of_measure::survey_unit()); break;
    default: break;
    }
}

void transformation_item::reset_area()
{
    reset_to_default_area(*this);
}

} // namespace Vyk::geo2
