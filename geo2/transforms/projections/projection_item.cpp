/*
 * Stores the parameters of a map projection and reads or writes them through typed accessors or by
 * id. Numeric writes by id end in the typed setters, so value checks, sign conversion and flag
 * marking sit in one place. A setter stores its value, marks the id as given and notifies last, so
 * that whatever reacts reads a finished block. The orientation has to be set before the false
 * origin, because the signs are converted when the pair is stored.
 */
#include "geo2/transforms/projections/projection_item.h"

#include "core/string_utils.h"
#include "geo2/operations/datum_item.h"
#include "geo2/transforms/method_item_parameters.h"

#include <cmath>
#include <ios>

namespace Vyk::geo2 {

namespace projection_item_detail {

// Magnitudes at or below this leave a scale or axis factor as it was.
constexpr double kFactorEpsilon = 2.220446049250313e-16;
// Area bounds closer than this are the same bound (about 100 m).
constexpr double kAreaTolerance = 1.5696105811844188e-5;

std::string fixed_text(double value, int decimals)
{
    return ToString(value, decimals, std::ios_base::fixed);
}

// The names must match exactly, while each bound may differ by the tolerance. Bounds are compared
// as plain numbers without wrapping, so a west bound of -pi and one of +pi count as different, and
// a NaN bound equals nothing.
bool same_area(const radian_area_of_use& a, const radian_area_of_use& b)
{
    const auto near = [](double u, double v) { return std::fabs(u - v) <= kAreaTolerance; };
    return a.name() == b.name() && near(a.west().value(), b.west().value()) &&
           near(a.south().value(), b.south().value()) && near(a.east().value(), b.east().value()) &&
           near(a.north().value(), b.north().value());
}

} // namespace projection_item_detail

projection_item::projection_item() : parameter_item(projection_parameter_count), ellipsoid_(datum_ellipsoid::wgs_84())
{
}

projection_item::projection_item(const datum_ellipsoid& ellipsoid, projection_pair origin, projection_pair false_origin,
                                 double scale_factor)
    : projection_item()
{
    ellipsoid_ = ellipsoid;
    origin_longitude_ = origin.first;
    origin_latitude_ = origin.second;
    false_easting_ = false_origin.first;
    false_northing_ = false_origin.second;
    scale_factor_ = scale_factor;
    // Inside a constructor this virtual call reaches the version of this class, not an override in
    // a derived projection. With a scale of 0.9996 the factors become (0.9996, 0.9996, 1).
    set_axis_factors({scale_factor, scale_factor, 1.0});
}

projection_item::projection_item(const datum_sphere& sphere, projection_pair origin, projection_pair false_origin,
                                 double scale_factor)
    : projection_item(datum_ellipsoid(sphere.name(), sphere.radius(), 0.0), origin, false_origin, scale_factor)
{
}

projection_item& projection_item::operator=(const projection_item& other)
{
    if (this != &other) {
        geodetic_method_item::operator=(other);
        parameter_item::operator=(other);
        ellipsoid_ = other.ellipsoid_;
        origin_longitude_ = other.origin_longitude_;
        origin_latitude_ = other.origin_latitude_;
        false_easting_ = other.false_easting_;
        false_northing_ = other.false_northing_;
        scale_factor_ = other.scale_factor_;
        // Factors and reciprocals are copied as a pair and neither is recomputed here, so leaving
        // one out would break the match between forward and inverse scaling.
        axis_factors_ = other.axis_factors_;
        reciprocal_axis_factors_ = other.reciprocal_axis_factors_;
        standard_parallel_1_ = other.standard_parallel_1_;
        standard_parallel_2_ = other.standard_parallel_2_;
        azimuth_ = other.azimuth_;
        rectified_grid_angle_ = other.rectified_grid_angle_;
        zone_width_ = other.zone_width_;
        radius_of_auxiliary_sphere_ = other.radius_of_auxiliary_sphere_;
        vertical_offset_ = other.vertical_offset_;
        accuracy_ = other.accuracy_;
        variant_ = other.variant_;
        orientation_ = other.orientation_;
    }
    // Called once after the last field has arrived, so whatever reacts to it reads a complete
    // block. Self-assignment skips the copying but still gets here.
    parameters_changed();
    return *this;
}

// The false origin is compared as held, not as converted by the orientation. A field added to the
// class has to be added by hand here and in the assignment operator.
bool projection_item::operator==(const projection_item& other) const
{
    const auto same3 = [](const point3& a, const point3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    return status() == other.status() && name() == other.name() &&
           authorized_status_item::authority() == other.authorized_status_item::authority() &&
           method_item::operator==(other) && linear_unit_.is_equivalent(other.linear_unit_) &&
           angular_unit_.is_equivalent(other.angular_unit_) && scale_unit_.is_equivalent(other.scale_unit_) &&
           projection_item_detail::same_area(area(), other.area()) && ellipsoid_ == other.ellipsoid_ &&
           origin_longitude_ == other.origin_longitude_ && origin_latitude_ == other.origin_latitude_ &&
           false_easting_ == other.false_easting_ && false_northing_ == other.false_northing_ &&
           scale_factor_ == other.scale_factor_ && standard_parallel_1_ == other.standard_parallel_1_ &&
           standard_parallel_2_ == other.standard_parallel_2_ && azimuth_ == other.azimuth_ &&
           rectified_grid_angle_ == other.rectified_grid_angle_ && zone_width_ == other.zone_width_ &&
           radius_of_auxiliary_sphere_ == other.radius_of_auxiliary_sphere_ &&
           vertical_offset_ == other.vertical_offset_ && accuracy_ == other.accuracy_ && variant_ == other.variant_ &&
           orientation_ == other.orientation_ && same3(axis_factors_, other.axis_factors_) &&
           same3(reciprocal_axis_factors_, other.reciprocal_axis_factors_);
}

// The flag is set whatever notify says, and before the notification. parameter_affects_state is
// virtual, so a derived projection decides which ids pass the test.
void projection_item::mark_and_notify(id_t id, bool notify)
{
    mark_parameter_set(id);
    if (notify && parameter_affects_state(id))
        notify_parameter_changed(id);
}

// Sends one notification for two values, so that a reaction to it runs once with both in place.
// The second id is reported even when only the first is relevant: set_origin reports
// longitude_of_origin although only the latitude may matter.
void projection_item::mark_pair_and_notify(id_t first, id_t second, bool notify)
{
    mark_parameter_set(first);
    mark_parameter_set(second);
    if (notify && (parameter_affects_state(first) || parameter_affects_state(second)))
        notify_parameter_changed(second);
}

void projection_item::mark_origin_parameters_set(bool scale_given)
{
    mark_parameter_set(id_t::latitude_of_origin);
    mark_parameter_set(id_t::longitude_of_origin);
    mark_parameter_set(id_t::false_easting);
    mark_parameter_set(id_t::false_northing);
    if (scale_given)
        mark_parameter_set(id_t::scale_factor);
}

void projection_item::set_ellipsoid(const datum_ellipsoid& value, bool notify)
{
    ellipsoid_ = value;
    mark_and_notify(id_t::item_ellipsoid, notify);
}

void projection_item::set_origin(projection_pair value, bool notify)
{
    origin_longitude_ = value.first;
    origin_latitude_ = value.second;
    mark_pair_and_notify(id_t::latitude_of_origin, id_t::longitude_of_origin, notify);
}

// Flips signs to turn the held pair into the sense of the axes. Held (500000, 1000) reads as
// (-500000, -1000) under orientation 2 and (-500000, 1000) under 3; values not listed return the
// pair unchanged.
projection_pair projection_item::false_origin() const
{
    switch (orientation_) {
    case 2: return {-false_easting_, -false_northing_};
    case 3: return {-false_easting_, false_northing_};
    default: return {false_easting_, false_northing_};
    }
}

// Uses the same sign flips as false_origin. Flipping twice restores a number exactly, so a pair
// set and read back under one orientation is unchanged.
void projection_item::set_false_origin(projection_pair value, bool notify)
{
    switch (orientation_) {
    case 2: set_held_false_origin(-value.first, -value.second); break;
    case 3: set_held_false_origin(-value.first, value.second); break;
    default: set_held_false_origin(value.first, value.second); break;
    }
    mark_pair_and_notify(id_t::false_easting, id_t::false_northing, notify);
}

void projection_item::set_scale_factor(double value, bool notify)
{
    // Written as a negated greater-than so that NaN is turned away too, since NaN is greater than
    // nothing. A negative factor passes.
    if (!(std::fabs(value) > projection_item_detail::kFactorEpsilon))
        return;
    set_axis_scale(value);
    scale_factor_ = value;
    mark_and_notify(id_t::scale_factor, notify);
}

void projection_item::set_standard_parallel_1(double value, bool notify)
{
    standard_parallel_1_ = value;
    mark_and_notify(id_t::standard_parallel_1, notify);
}

void projection_item::set_standard_parallel_2(double value, bool notify)
{
    standard_parallel_2_ = value;
    mark_and_notify(id_t::standard_parallel_2, notify);
}

// Stores both parallels before notifying; two separate calls with notify could trigger a reaction
// to one new and one old parallel.
void projection_item::set_standard_parallels(projection_pair value, bool notify)
{
    standard_parallel_1_ = value.first;
    standard_parallel_2_ = value.second;
    mark_pair_and_notify(id_t::standard_parallel_1, id_t::standard_parallel_2, notify);
}

void projection_item::set_azimuth(double value, bool notify)
{
    azimuth_ = value;
    mark_and_notify(id_t::azimuth, notify);
}

void projection_item::set_rectified_grid_angle(double value, bool notify)
{
    rectified_grid_angle_ = value;
    mark_and_notify(id_t::rectified_grid_angle, notify);
}

void projection_item::set_zone_width(double value, bool notify)
{
    zone_width_ = value;
    mark_and_notify(id_t::zone_width, notify);
}

void projection_item::set_radius_of_auxiliary_sphere(double value, bool notify)
{
    radius_of_auxiliary_sphere_ = value;
    mark_and_notify(id_t::radius_of_auxiliary_sphere, notify);
}

void projection_item::set_vertical_offset(double value, bool notify)
{
    vertical_offset_ = value;
    mark_and_notify(id_t::vertical_offset, notify);
}

void projection_item::set_accuracy(double value, bool notify)
{
    accuracy_ = value;
    mark_and_notify(id_t::accuracy, notify);
}

// Because an equal value returns early, setting 0 on a fresh block leaves the variant unmarked, as
// if it had not been given. The value is not range-checked.
void projection_item::set_variant(std::int32_t value, bool notify)
{
    if (value == variant_)
        return;
    variant_ = value;
    mark_and_notify(id_t::variant, notify);
}

// The visible false origin can change sign here: an easting of 200000 set under orientation 0 is
// still held as 200000 after a switch to 2, but false_origin then returns -200000.
void projection_item::set_orientation(std::int32_t value, bool notify)
{
    if (value == orientation_)
        return;
    orientation_ = value;
    mark_and_notify(id_t::orientation, notify);
}

// A factor near zero is replaced before the reciprocals are taken, which keeps the divisions away
// from zero. The order matters for y, which falls back to the x already replaced: (0.9996, 0, 0)
// becomes (0.9996, 0.9996, 1) and (0, 0, 0) becomes (1, 1, 1). NaN is not caught and is stored as
// it is.
void projection_item::set_axis_factors(const point3& factors)
{
    using projection_item_detail::kFactorEpsilon;
    point3 f = factors;
    if (std::fabs(f.x) <= kFactorEpsilon)
        f.x = 1.0;
    if (std::fabs(f.y) <= kFactorEpsilon)
        f.y = f.x;
    if (std::fabs(f.z) <= kFactorEpsilon)
        f.z = 1.0;
    axis_factors_ = f;
    reciprocal_axis_factors_ = {1.0 / f.x, 1.0 / f.y, 1.0 / f.z};
}

void projection_item::set_axis_factors_xyz(double x, double y, double z)
{
    set_axis_factors({x, y, z});
}

// z gets 1, so the scale acts on the plane coordinates and leaves the third one alone.
void projection_item::set_axis_scale(double k)
{
    set_axis_factors({k, k, 1.0});
}

// Variant, orientation and the unit factors are not served here and read as 0, which cannot be
// told from a stored 0.
double projection_item::parameter_value(id_t id) const
{
    switch (id) {
    case id_t::latitude_of_origin: return origin_latitude_;
    case id_t::longitude_of_origin: return origin_longitude_;
    case id_t::false_easting: return false_origin().first;
    case id_t::false_northing: return false_origin().second;
    case id_t::scale_factor: return scale_factor_;
    case id_t::standard_parallel_1: return standard_parallel_1_;
    case id_t::standard_parallel_2: return standard_parallel_2_;
    case id_t::azimuth: return azimuth_;
    case id_t::rectified_grid_angle: return rectified_grid_angle_;
    case id_t::zone_width: return zone_width_;
    case id_t::radius_of_auxiliary_sphere: return radius_of_auxiliary_sphere_;
    case id_t::vertical_offset: return vertical_offset_;
    case id_t::accuracy: return accuracy_;
    default: return 0.0;
    }
}

// Origin and false origin are written as pairs: the half not named by the id is read back and
// stored again. Setting only the latitude therefore marks the longitude as given too.
void projection_item::set_parameter_value(id_t id, double value, bool notify)
{
    switch (id) {
    case id_t::latitude_of_origin: set_origin({origin_longitude_, value}, notify); break;
    case id_t::longitude_of_origin: set_origin({value, origin_latitude_}, notify); break;
    // The northing is read through false_origin, not from the held field, because set_false_origin
    // converts it back; the raw field would have its sign flipped under orientation 2.
    case id_t::false_easting: set_false_origin({value, false_origin().second}, notify); break;
    case id_t::false_northing: set_false_origin({false_origin().first, value}, notify); break;
    case id_t::scale_factor: set_scale_factor(value, notify); break;
    case id_t::standard_parallel_1: set_standard_parallel_1(value, notify); break;
    case id_t::standard_parallel_2: set_standard_parallel_2(value, notify); break;
    case id_t::azimuth: set_azimuth(value, notify); break;
    case id_t::rectified_grid_angle: set_rectified_grid_angle(value, notify); break;
    case id_t::zone_width: set_zone_width(value, notify); break;
    case id_t::radius_of_auxiliary_sphere: set_radius_of_auxiliary_sphere(value, notify); break;
    case id_t::vertical_offset: set_vertical_offset(value, notify); break;
    case id_t::accuracy: set_accuracy(value, notify); break;
    default: break;
    }
}

void projection_item::set_parameter_text(id_t id, const std::string& text, bool notify)
{
    method_item_parameters::set_shared_text(*this, {linear_unit_, angular_unit_, scale_unit_}, id, text, notify);
}

bool projection_item::is_parameter_set(id_t id) const
{
    // Tests whether the shared helper has an answer, not whether that answer is yes: a held false
    // is returned and does not reach the flags.
    if (const auto shared = method_item_parameters::shared_is_set(*this, id))
        return *shared;
    return parameter_item::is_parameter_set(id);
}

// Numbers formatted here stay in the stored radians and metres and are not converted to the item's
// units. The decimals depend on the kind: 16 for angles, 4 for lengths, 15 for factors. An easting
// of 500000 gives 500000.0000.
std::string projection_item::parameter_text(id_t id) const
{
    using projection_item_detail::fixed_text;
    if (auto shared = method_item_parameters::shared_text(*this, id))
        return *shared;
    switch (id) {
    case id_t::item_ellipsoid: return ellipsoid_.name();
    case id_t::latitude_of_origin:
    case id_t::longitude_of_origin:
    case id_t::standard_parallel_1:
    case id_t::standard_parallel_2:
    case id_t::azimuth:
    case id_t::rectified_grid_angle:
    case id_t::zone_width: return fixed_text(parameter_value(id), 16);
    case id_t::false_easting:
    case id_t::false_northing:
    case id_t::radius_of_auxiliary_sphere:
    case id_t::vertical_offset:
    case id_t::accuracy: return fixed_text(parameter_value(id), 4);
    case id_t::scale_factor: return fixed_text(scale_factor_, 15);
    case id_t::linear_unit_name: return linear_unit_.name();
    case id_t::linear_unit_factor: return fixed_text(linear_unit_.factor(), 15);
    case id_t::angular_unit_name: return angular_unit_.name();
    case id_t::angular_unit_factor: return fixed_text(angular_unit_.factor(), 15);
    case id_t::scale_unit_name: return scale_unit_.name();
    case id_t::scale_unit_factor: return fixed_text(scale_unit_.factor(), 15);
    case id_t::variant:
        switch (variant_) {
        case 1: return "A";
        case 2: return "B";
        case 3: return "C";
        default: return "default";
        }
    case id_t::orientation:
        switch (orientation_) {
        case 1: return "E N";
        case 2: return "W S";
        case 3: return "W N";
        default: return "default";
        }
    default: return "unknown parameter";
    }
}

unit_type_t projection_item::parameter_unit_kind(id_t id) const
{
    switch (id) {
    case id_t::latitude_of_origin:
    case id_t::longitude_of_origin:
    case id_t::standard_parallel_1:
    case id_t::standard_parallel_2:
    case id_t::azimuth:
    case id_t::rectified_grid_angle:
    case id_t::zone_width: return unit_kind_angle;
    case id_t::false_easting:
    case id_t::false_northing:
    case id_t::radius_of_auxiliary_sphere:
    case id_t::vertical_offset:
    case id_t::accuracy: return unit_kind_length;
    case id_t::scale_factor: return unit_kind_scale;
    default: return unit_kind_none;
    }
}

// As long as a projection does not override this, a setter such as set_azimuth marks its id but
// sends no notification, even with notify true.
bool projection_item::parameter_affects_state(id_t id) const
{
    return id == id_t::item_ellipsoid;
}

void projection_item::set_default_units()
{
    set_linear_unit(unit_of_measure::meter());
    set_angular_unit(unit_of_measure::degree());
    set_scale_unit(unit_of_measure::unity());
}

void projection_item::reset_area()
{
    reset_to_default_area(*this);
}

} // namespace Vyk::geo2
