/*
 * Maps points between a global and a local grid by a shift, a rotation and a scale for each axis.
 * The parameter part stores points, scales and angles by id, and derive_parameters turns them into
 * the combined scale and rotation that the mapping uses. A change of rotation reaches the mapping
 * only through parameters_changed, which caches its sine and cosine, so the definition methods end
 * with a refresh. The forward and reverse grid classes share these parameters through
 * local_grid_base and create each other in inverse.
 */
#include "geo2/transforms/local_grid.h"

#include "core/string_utils.h"
#include "geo2/operations/datum_item.h"
#include "geo2/operations/projection_functions.h"
#include "geo2/transforms/method_item_parameters.h"

#include <cmath>
#include <ios>

namespace Vyk::geo2 {

namespace local_grid_detail {

// The machine epsilon of a double. A scale component no larger than this in size counts as unset.
constexpr double kScaleEpsilon = 2.220446049250313e-16;
constexpr double kHalfPi = 1.5707963267948966;
// The shortest distance, in the unit of the stored points, from which derive_parameters still
// computes a scale or a direction.
constexpr double kPointDistanceLimit = 0.0001;

std::string fixed_text(double value, int decimals)
{
    return ToString(value, decimals, std::ios_base::fixed);
}

// Reduces a scale triple to one number, the root mean square of x and y after completion; z plays
// no part. Equal components give themselves back, {1, 7, 1} gives sqrt(50 / 2) = 5, and an unset
// {0, 0, 0} gives 1.
double single_scale(const point3& triple)
{
    const point3 s = complete_scale(triple);
    return std::sqrt((s.x * s.x + s.y * s.y) / 2.0);
}

bool same_area(const radian_area_of_use& a, const radian_area_of_use& b)
{
    return a.name() == b.name() && a.alias() == b.alias() && a.authority() == b.authority() && a.west() == b.west() &&
           a.south() == b.south() && a.east() == b.east() && a.north() == b.north();
}

// An exact comparison without tolerance; a point holding a NaN does not even equal itself.
bool same_point(const point3& a, const point3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Expands one angle into a pair a quarter turn apart: 0.1 becomes about {1.6708, 0.1}. When two
// such pairs are subtracted the quarter turns cancel, so a global 0.3 and a local 0.1 give a
// rotation of {0.2, 0.2}, up to rounding.
local_grid_pair single_angle(double v)
{
    return {v + kHalfPi, v};
}

// 1/x of a scale triple, an unset component taking the completion's value.
point3 reciprocal_scale(const point3& s)
{
    point3 r;
    r.x = std::fabs(s.x) <= kScaleEpsilon ? 1.0 : 1.0 / s.x;
    // An unset y takes the finished reciprocal of x, in line with complete_scale: {2, 0, 0} gives
    // {0.5, 0.5, 1}.
    r.y = std::fabs(s.y) <= kScaleEpsilon ? r.x : 1.0 / s.y;
    r.z = std::fabs(s.z) <= kScaleEpsilon ? 1.0 : 1.0 / s.z;
    return r;
}

} // namespace local_grid_detail

// Fills unset components so that the result can be divided by. x must be settled first because y
// falls back on it: {0.5, 0, 0} gives {0.5, 0.5, 1} and {0, 0, 0} gives {1, 1, 1}. z falls back to
// 1 and not to x, so a plane scale does not stretch heights. Negative components pass unchanged,
// as the test is on size.
point3 complete_scale(const point3& scale)
{
    using local_grid_detail::kScaleEpsilon;
    point3 s = scale;
    if (std::fabs(s.x) <= kScaleEpsilon)
        s.x = 1.0;
    if (std::fabs(s.y) <= kScaleEpsilon)
        s.y = s.x;
    if (std::fabs(s.z) <= kScaleEpsilon)
        s.z = 1.0;
    return s;
}

local_grid_item::local_grid_item() : parameter_item(local_grid_parameter_count) {}

local_grid_item& local_grid_item::operator=(const local_grid_item& other)
{
    if (this != &other) {
        geodetic_method_item::operator=(other);
        parameter_item::operator=(other);
        local_point_ = other.local_point_;
        local_target_ = other.local_target_;
        global_point_ = other.global_point_;
        global_target_ = other.global_target_;
        local_scale_ = other.local_scale_;
        global_scale_ = other.global_scale_;
        combined_scale_ = other.combined_scale_;
        local_azimuth_ = other.local_azimuth_;
        global_azimuth_ = other.global_azimuth_;
        rotation_ = other.rotation_;
        auxiliary_ = other.auxiliary_;
        height_offset_ = other.height_offset_;
        auxiliary_length_ = other.auxiliary_length_;
        method_ = other.method_;
    }
    // The sine and cosine cached by local_grid_base are not among the fields copied above, so they
    // have to be rebuilt from the new rotation.
    refresh();
    return *this;
}

// Units match when they are equivalent, but numbers must match exactly. Two grids that describe
// the same mapping can therefore differ here, for instance when one was derived from points and
// the other was given its scale and rotation.
bool local_grid_item::operator==(const local_grid_item& other) const
{
    using local_grid_detail::same_point;
    return status() == other.status() && name() == other.name() &&
           authorized_status_item::authority() == other.authorized_status_item::authority() &&
           method_item::operator==(other) && linear_unit_.is_equivalent(other.linear_unit_) &&
           angular_unit_.is_equivalent(other.angular_unit_) && scale_unit_.is_equivalent(other.scale_unit_) &&
           local_grid_detail::same_area(area(), other.area()) && same_point(local_point_, other.local_point_) &&
           same_point(local_target_, other.local_target_) && same_point(global_point_, other.global_point_) &&
           same_point(global_target_, other.global_target_) && same_point(local_scale_, other.local_scale_) &&
           same_point(global_scale_, other.global_scale_) && same_point(combined_scale_, other.combined_scale_) &&
           local_azimuth_ == other.local_azimuth_ && global_azimuth_ == other.global_azimuth_ &&
           rotation_ == other.rotation_ && auxiliary_ == other.auxiliary_ && height_offset_ == other.height_offset_ &&
           auxiliary_length_ == other.auxiliary_length_ && method_ == other.method_;
}

double local_grid_item::combined_scale() const
{
    return local_grid_detail::single_scale(combined_scale_);
}

void local_grid_item::notify_if_relevant(id_t marked_highest, bool notify, id_t other)
{
    // Either id is enough to cause the notification, but marked_highest is the one reported.
    // Lengths do not pass this test, because parameter_affects_state accepts just angles and
    // scales.
    if (notify && (parameter_affects_state(marked_highest) || parameter_affects_state(other)))
        notify_parameter_changed(marked_highest);
}

// An id that stands for a whole pair or triple is answered with one number: scales through
// single_scale, angles through smaller. An id without a case gives 0.0, which the caller cannot
// tell from a stored zero.
double local_grid_item::parameter_value(id_t id) const
{
    using local_grid_detail::single_scale;
    switch (id) {
    case id_t::local_x: return local_point_.x;
    case id_t::local_y: return local_point_.y;
    case id_t::local_z: return local_point_.z;
    case id_t::local_target_x: return local_target_.x;
    case id_t::local_target_y: return local_target_.y;
    case id_t::local_target_z: return local_target_.z;
    case id_t::local_scale_x: return local_scale_.x;
    case id_t::local_scale_y: return local_scale_.y;
    case id_t::local_scale: return single_scale(local_scale_);
    case id_t::local_azimuth_1: return local_azimuth_.first;
    case id_t::local_azimuth_2: return local_azimuth_.second;
    case id_t::local_azimuth: return local_azimuth_.smaller();
    case id_t::global_x: return global_point_.x;
    case id_t::global_y: return global_point_.y;
    case id_t::global_z: return global_point_.z;
    case id_t::global_target_x: return global_target_.x;
    case id_t::global_target_y: return global_target_.y;
    case id_t::global_target_z: return global_target_.z;
    case id_t::global_scale_x: return global_scale_.x;
    case id_t::global_scale_y: return global_scale_.y;
    case id_t::global_scale: return single_scale(global_scale_);
    case id_t::global_azimuth_1: return global_azimuth_.first;
    case id_t::global_azimuth_2: return global_azimuth_.second;
    case id_t::global_azimuth: return global_azimuth_.smaller();
    // The setter stores a combined scale component as given, so an unset one is completed here on
    // reading; x = 2 with y = 0 reads as 2 for both.
    case id_t::combined_scale_x: return complete_scale(combined_scale_).x;
    case id_t::combined_scale_y: return complete_scale(combined_scale_).y;
    case id_t::combined_scale: return single_scale(combined_scale_);
    case id_t::rotation_1: return rotation_.first;
    case id_t::rotation_2: return rotation_.second;
    case id_t::rotation: return rotation_.smaller();
    case id_t::auxiliary_1: return auxiliary_.first;
    case id_t::auxiliary_2: return auxiliary_.second;
    case id_t::auxiliary: return auxiliary_.smaller();
    case id_t::height_offset: return height_offset_;
    case id_t::linear_unit_factor: return linear_unit_.factor();
    case id_t::angular_unit_factor: return angular_unit_.factor();
    case id_t::scale_unit_factor: return scale_unit_.factor();
    case id_t::auxiliary_length: return auxiliary_length_;
    default: return 0.0;
    }
}

// Each case stores the value before it marks and notifies, so whoever reacts to the notification
// finds the new number in place. Point coordinates and lengths are marked without a notification,
// since the mapping reads the points directly. No case calls derive_parameters: new points or
// azimuths do not by themselves change the combined scale or the rotation.
void local_grid_item::set_parameter_value(id_t id, double v, bool notify)
{
    switch (id) {
    case id_t::local_x:
        local_point_.x = v;
        mark(id);
        break;
    case id_t::local_y:
        local_point_.y = v;
        mark(id);
        break;
    case id_t::local_z:
        local_point_.z = v;
        mark(id);
        break;
    case id_t::local_target_x:
        local_target_.x = v;
        mark(id);
        break;
    case id_t::local_target_y:
        local_target_.y = v;
        mark(id);
        break;
    case id_t::local_target_z:
        local_target_.z = v;
        mark(id);
        break;
    case id_t::global_x:
        global_point_.x = v;
        mark(id);
        break;
    case id_t::global_y:
        global_point_.y = v;
        mark(id);
        break;
    case id_t::global_z:
        global_point_.z = v;
        mark(id);
        break;
    case id_t::global_target_x:
        global_target_.x = v;
        mark(id);
        break;
    case id_t::global_target_y:
        global_target_.y = v;
        mark(id);
        break;
    case id_t::global_target_z:
        global_target_.z = v;
        mark(id);
        break;
    case id_t::local_scale_x:
    case id_t::local_scale_y:
        (id == id_t::local_scale_x ? local_scale_.x : local_scale_.y) = v;
        local_scale_ = complete_scale(local_scale_);
        // Both ids are marked because completion can change the partner as well: setting x to 0.5
        // while y is 0 makes y 0.5 too. One notification then serves for the pair.
        mark(id_t::local_scale_x);
        mark(id_t::local_scale_y);
        notify_if_relevant(id_t::local_scale_y, notify);
        break;
    case id_t::local_scale:
        local_scale_ = {v, v, 1.0};
        mark(id);
        notify_if_relevant(id, notify);
        break;
    case id_t::local_azimuth_1:
    case id_t::local_azimuth_2:
        (id == id_t::local_azimuth_1 ? local_azimuth_.first : local_azimuth_.second) = v;
        // The pair is marked as a whole although one angle was given; the other keeps the value it
        // had.
        mark(id_t::local_azimuth_1);
        mark(id_t::local_azimuth_2);
        notify_if_relevant(id_t::local_azimuth_2, notify);
        break;
    case id_t::local_azimuth:
        local_azimuth_ = local_grid_detail::single_angle(v);
        mark(id);
        notify_if_relevant(id, notify);
        break;
    case id_t::global_scale_x:
    case id_t::global_scale_y:
        (id == id_t::global_scale_x ? global_scale_.x : global_scale_.y) = v;
        global_scale_ = complete_scale(global_scale_);
        mark(id_t::global_scale_x);
        mark(id_t::global_scale_y);
        notify_if_relevant(id_t::global_scale_y, notify);
        break;
    case id_t::global_scale:
        global_scale_ = {v, v, 1.0};
        mark(id);
        notify_if_relevant(id, notify);
        break;
    case id_t::global_azimuth_1:
    case id_t::global_azimuth_2:
        (id == id_t::global_azimuth_1 ? global_azimuth_.first : global_azimuth_.second) = v;
        mark(id_t::global_azimuth_1);
        mark(id_t::global_azimuth_2);
        notify_if_relevant(id_t::global_azimuth_2, notify);
        break;
    case id_t::global_azimuth:
        global_azimuth_ = local_grid_detail::single_angle(v);
        mark(id);
        notify_if_relevant(id, notify);
        break;
    case id_t::combined_scale_x:
    case id_t::combined_scale_y:
        (id == id_t::combined_scale_x ? combined_scale_.x : combined_scale_.y) = v;
        // The local scale carries the whole combined scale and the global one is 1, so the
        // quotient local / global taken by derive_parameters gives the same value again.
        local_scale_ = combined_scale_;
        global_scale_ = {1.0, 1.0, 1.0};
        mark(id_t::combined_scale_x);
        mark(id_t::combined_scale_y);
        notify_if_relevant(id_t::combined_scale_y, notify);
        break;
    case id_t::combined_scale:
        local_scale_ = combined_scale_ = {v, v, 1.0};
        global_scale_ = {1.0, 1.0, 1.0};
        mark(id);
        notify_if_relevant(id, notify);
        break;
    case id_t::rotation_1:
    case id_t::rotation_2:
        (id == id_t::rotation_1 ? rotation_.first : rotation_.second) = v;
        mark(id_t::rotation_1);
        mark(id_t::rotation_2);
        notify_if_relevant(id_t::rotation_2, notify);
        break;
    case id_t::rotation:
        // The rotation is also written as azimuths, zero for the local grid and v for the global
        // one. Their difference, as derive_parameters forms it for the one-point method, gives v
        // again up to rounding.
        local_azimuth_ = {local_grid_detail::kHalfPi, 0.0};
        global_azimuth_ = local_grid_detail::single_angle(v);
        rotation_ = {v, v};
        mark(id);
        notify_if_relevant(id, notify);
        break;
    case id_t::auxiliary_1:
    case id_t::auxiliary_2:
        (id == id_t::auxiliary_1 ? auxiliary_.first : auxiliary_.second) = v;
        mark(id_t::auxiliary_1);
        mark(id_t::auxiliary_2);
        notify_if_relevant(id_t::auxiliary_2, notify);
        break;
    case id_t::auxiliary:
        auxiliary_ = {v, v};
        mark(id);
        notify_if_relevant(id, notify);
        break;
    case id_t::height_offset:
        // The offset is carried by the two point heights, which the mapping reads.
        height_offset_ = v;
        local_point_.z = v;
        global_point_.z = 0.0;
        mark(id_t::local_z);
        mark(id_t::global_z);
        break;
    case id_t::auxiliary_length:
        auxiliary_length_ = v;
        mark(id);
        break;
    default: break;
    }
}

void local_grid_item::set_parameter_text(id_t id, const std::string& text, bool notify)
{
    method_item_parameters::set_shared_text(*this, {linear_unit_, angular_unit_, scale_unit_}, id, text, notify);
}

bool local_grid_item::is_parameter_set(id_t id) const
{
    if (const auto shared = method_item_parameters::shared_is_set(*this, id))
        return *shared;
    // The plane coordinates of the two base points count as set even if no one gave them. Their
    // heights do not, and are left to parameter_item with the remaining ids.
    switch (id) {
    case id_t::local_x:
    case id_t::local_y:
    case id_t::global_x:
    case id_t::global_y: return true;
    default: return parameter_item::is_parameter_set(id);
    }
}

std::string local_grid_item::parameter_text(id_t id) const
{
    using local_grid_detail::fixed_text;
    if (auto shared = method_item_parameters::shared_text(*this, id))
        return *shared;
    switch (id) {
    case id_t::linear_unit_name: return linear_unit_.name();
    case id_t::angular_unit_name: return angular_unit_.name();
    case id_t::scale_unit_name: return scale_unit_.name();
    case id_t::linear_unit_factor:
    case id_t::angular_unit_factor:
    case id_t::scale_unit_factor: return fixed_text(parameter_value(id), 15);
    case id_t::method:
        switch (method_) {
        case local_grid_method::one_point: return "ONE POINT";
        case local_grid_method::two_points: return "TWO POINTS";
        case local_grid_method::p6_right: return "P6 RIGHT";
        case local_grid_method::p6_left: return "P6 LEFT";
        default: return "default";
        }
    default: break;
    }
    // The unit kind decides the number of decimals: 4 for lengths, 10 for angles, 15 for scales.
    // Values are written as stored, angles in radians, without conversion to the grid's linear or
    // angular unit.
    switch (parameter_unit_kind(id)) {
    case unit_kind_length: return fixed_text(parameter_value(id), 4);
    case unit_kind_angle: return fixed_text(parameter_value(id), 10);
    case unit_kind_scale:
        // The auxiliary pair is printed as lengths are.
        if (id == id_t::auxiliary_1 || id == id_t::auxiliary_2 || id == id_t::auxiliary)
            return fixed_text(parameter_value(id), 4);
        return fixed_text(parameter_value(id), 15);
    default: return "unknown parameter";
    }
}

// Classifies by the numeric value of the id, so inserting or renumbering ids in the enumeration
// means moving these ranges as well. The tests run in order and scale is what remains: 30 is no
// length and falls in 29-31, an angle, while 33 passes every test and ends as a scale.
unit_type_t local_grid_item::parameter_unit_kind(id_t id) const
{
    const auto n = static_cast<std::int32_t>(id);
    if (n < 8 || n > 48 || (n >= 42 && n <= 47))
        return unit_kind_none;
    if ((n >= 8 && n <= 13) || (n >= 20 && n <= 25) || n == 41 || n == 48)
        return unit_kind_length;
    if ((n >= 17 && n <= 19) || (n >= 29 && n <= 31) || (n >= 35 && n <= 37))
        return unit_kind_angle;
    return unit_kind_scale; // 14-16, 26-28, 32-34, 38-40
}

// Angles and scales feed the values that parameters_changed rebuilds. Lengths do not, so changing
// one requires no recomputation.
bool local_grid_item::parameter_affects_state(id_t id) const
{
    const unit_type_t kind = parameter_unit_kind(id);
    return kind == unit_kind_angle || kind == unit_kind_scale;
}

void local_grid_item::set_default_units()
{
    set_linear_unit(unit_of_measure::meter());
    set_angular_unit(unit_of_measure::degree());
    set_scale_unit(unit_of_measure::unity());
}

void local_grid_item::reset_area()
{
    reset_to_default_area(*this);
}

void local_grid_item::derive_parameters(std::int32_t method)
{
    using local_grid_detail::kPointDistanceLimit;
    // A method of 0 keeps the current one. Methods other than one point and two points match
    // neither branch below, so the scale and rotation they hold stay as they are and just the
    // refresh is done.
    if (method != 0 && method != method_) {
        method_ = method;
        mark(id_t::method);
    }
    if (method_ == local_grid_method::one_point) {
        // The divisor is not tested here, so the global scale must have no zero component. A local
        // 3 over a global 2 gives 1.5: local units per global unit.
        combined_scale_ = {local_scale_.x / global_scale_.x, local_scale_.y / global_scale_.y,
                           local_scale_.z / global_scale_.z};
        rotation_ = {global_azimuth_.first - local_azimuth_.first, global_azimuth_.second - local_azimuth_.second};
    } else if (method_ == local_grid_method::two_points) {
        const double ldx = local_target_.x - local_point_.x;
        const double ldy = local_target_.y - local_point_.y;
        const double gdx = global_target_.x - global_point_.x;
        const double gdy = global_target_.y - global_point_.y;
        const double dl = std::hypot(ldx, ldy);
        const double dg = std::hypot(gdx, gdy);
        // Points that nearly coincide in either grid give no usable direction, and a global
        // distance of zero could not be divided by, so the grid falls back to scale 1 without
        // rotation.
        if (dl < kPointDistanceLimit || dg < kPointDistanceLimit) {
            combined_scale_.x = combined_scale_.y = 1.0;
            rotation_ = {0.0, 0.0};
        } else {
            // For local points (0, 0) and (0, 200) with global points (0, 0) and (100, 0) the
            // scale is 200 / 100 = 2 and the rotation pi/2 - 0. map_forward then takes (100, 0) to
            // (0, 200), up to rounding, as it should.
            combined_scale_.x = combined_scale_.y = dl / dg;
            // With x as the first argument, atan2 gives a bearing clockwise from the y axis. The
            // difference is not reduced and can exceed pi in size, which does not matter to the
            // sine and cosine taken from it.
            const double a = std::atan2(gdx, gdy) - std::atan2(ldx, ldy);
            rotation_ = {a, a};
        }
        const double ldz = local_target_.z - local_point_.z;
        const double gdz = global_target_.z - global_point_.z;
        // Heights have a scale of their own, under the same limit: two points at equal height in
        // either grid give 1 and not a zero or infinite quotient.
        combined_scale_.z =
            (std::fabs(ldz) < kPointDistanceLimit || std::fabs(gdz) < kPointDistanceLimit) ? 1.0 : ldz / gdz;
    }
    if (method_ == local_grid_method::one_point || method_ == local_grid_method::two_points)
        height_offset_ = global_point_.z - local_point_.z * combined_scale_.z;
    refresh();
}

local_grid_base& local_grid_base::operator=(const local_grid_base& other)
{
    transform::operator=(other);
    local_grid_item::operator=(other); // ends with refresh
    return *this;
}

// Prepares what the mapping reads for each point, so that no sine or cosine is computed per point.
// It has to run after a change of rotation_, or points go on being turned by the old angle. The
// mapping completes the scale itself, but it cannot notice a stale sine.
void local_grid_base::parameters_changed()
{
    combined_scale_ = complete_scale(combined_scale_);
    const double theta = rotation_.smaller();
    sin_ = std::sin(theta);
    cos_ = std::cos(theta);
}

void local_grid_base::define_two_points(const point3& local, const point3& local_target, const point3& global,
                                        const point3& global_target)
{
    // The method is stored here and 0 is passed below, so derive_parameters takes the two-point
    // branch from members that must all be in place by then. The separate local and global scales
    // and azimuths are not touched and may still describe an earlier definition.
    method_ = local_grid_method::two_points;
    mark(id_t::method);
    local_point_ = local;
    local_target_ = local_target;
    global_point_ = global;
    global_target_ = global_target;
    derive_parameters(0);
}

void local_grid_base::define_one_point(const point3& local, const point3& global, const point3& local_scale,
                                       const point3& global_scale, double local_azimuth, double global_azimuth)
{
    method_ = local_grid_method::one_point;
    mark(id_t::method);
    local_point_ = local;
    global_point_ = global;
    // Both scales are completed before derive_parameters divides one by the other; an omitted
    // global scale {0, 0, 0} then acts as {1, 1, 1}.
    local_scale_ = complete_scale(local_scale);
    global_scale_ = complete_scale(global_scale);
    local_azimuth_ = local_grid_detail::single_angle(local_azimuth);
    global_azimuth_ = local_grid_detail::single_angle(global_azimuth);
    derive_parameters(0);
}

// The local point, the local azimuth and the method stay as they were, so the rotation depends on
// what the grid held before: with a local azimuth of 0 it equals global_azimuth, with 0.1 it is
// 0.1 less. Unset components of the combined scale are filled in by parameters_changed.
void local_grid_base::define_by_scale_factors(const point3& global, const point3& scale, double global_azimuth)
{
    global_point_ = global;
    local_scale_ = combined_scale_ = scale;
    global_scale_ = {1.0, 1.0, 1.0};
    global_azimuth_ = local_grid_detail::single_angle(global_azimuth);
    rotation_ = {global_azimuth_.first - local_azimuth_.first, global_azimuth_.second - local_azimuth_.second};
    height_offset_ = global_point_.z - local_point_.z * combined_scale_.z;
    refresh();
}

// Unlike define_by_scale_factors, this overwrites the local azimuth with zero, so the rotation is
// the one given whatever the grid held before. The local point is kept, and heights get a scale of
// 1.
void local_grid_base::define_by_scale_and_rotation(const point3& global, double scale, double rotation)
{
    global_point_ = global;
    local_scale_ = combined_scale_ = {scale, scale, 1.0};
    global_scale_ = {1.0, 1.0, 1.0};
    local_azimuth_ = {local_grid_detail::kHalfPi, 0.0};
    global_azimuth_ = local_grid_detail::single_angle(rotation);
    rotation_ = {rotation, rotation};
    height_offset_ = global_point_.z - local_point_.z * combined_scale_.z;
    refresh();
}

// A name set on the method item wins over the class's own grid name; method_authority treats a set
// authority the same way and otherwise falls back on the EPSG code.
std::string local_grid_base::method_name() const
{
    const std::string own = method().name();
    return own.empty() ? grid_name() : own;
}

geo2::authority local_grid_base::method_authority() const
{
    if (method().authority().is_set())
        return method().authority();
    return geo2::authority("EPSG", epsg_code());
}

// Goes from global to local. The offset from the global point is rotated, then scaled along the
// local axes, then added to the local point. With global point (1000, 2000, 0), local point (0, 0,
// 0), plane scale 2, height scale 1 and no rotation, (1010, 2005, 3) becomes (20, 10, 3).
point3 local_grid_base::map_forward(const point3& in) const
{
    // The combined scale is read as completed: one set to 0 without
    // notification must not collapse the grid onto its origin.
    const point3 s = complete_scale(combined_scale_);
    const double dx = in.x - global_point_.x;
    const double dy = in.y - global_point_.y;
    return {local_point_.x + s.x * (cos_ * dx - sin_ * dy), local_point_.y + s.y * (sin_ * dx + cos_ * dy),
            local_point_.z + s.z * (in.z - global_point_.z)};
}

// Undoes map_forward in reverse order: the scale is divided out before the rotation is turned
// back, which matters when x and y scales differ. In the example above (20, 10, 3) returns to
// (1010, 2005, 3). Completion keeps the divisors from being zero, and both directions must use the
// same completed scale for a round trip to close.
point3 local_grid_base::map_inverse(const point3& in) const
{
    const point3 s = complete_scale(combined_scale_);
    const double u = (in.x - local_point_.x) / s.x;
    const double w = (in.y - local_point_.y) / s.y;
    return {global_point_.x + cos_ * u + sin_ * w, global_point_.y + cos_ * w - sin_ * u,
            global_point_.z + (in.z - local_point_.z) / s.z};
}

local_grid::local_grid(const point3& global, double scale, double rotation)
{
    define_by_scale_and_rotation(global, scale, rotation);
}

local_grid::local_grid(const point3& global, const point3& scale, double global_azimuth)
{
    define_by_scale_factors(global, scale, global_azimuth);
}

std::unique_ptr<transform> local_grid::inverse() const
{
    return std::make_unique<reverse_local_grid>(*this);
}

reverse_local_grid::reverse_local_grid(const point3& global, double scale, double rotation)
{
    define_by_scale_and_rotation(global, scale, rotation);
}

reverse_local_grid::reverse_local_grid(const point3& global, const point3& scale, double global_azimuth)
{
    define_by_scale_factors(global, scale, global_azimuth);
}

std::unique_ptr<transform> reverse_local_grid::inverse() const
{
    // The cast passes on the part that both directions have in common, so the new grid is built
    // from a local_grid_base.
    return std::make_unique<local_grid>(static_cast<const local_grid_base&>(*this));
}

engineering_grid::engineering_grid(const point3& local, const point3& global, const point3& local_scale,
                                   const point3& global_scale, double local_azimuth, double global_azimuth)
{
    define_one_point(local, global, local_scale, global_scale, local_azimuth, global_azimuth);
}

engineering_grid::engineering_grid(const point3& local, const point3& local_target, const point3& global,
                                   const point3& global_target)
{
    define_two_points(local, local_target, global, global_target);
}

std::unique_ptr<transform> engineering_grid::inverse() const
{
    return std::make_unique<reverse_engineering_grid>(*this);
}

// Here the scales are given for the opposite sense and enter as reciprocals: a local {2, 2, 1}
// with a global {1, 1, 1} yields a combined plane scale of 0.5. Azimuths are passed on unchanged.
// A grid made by engineering_grid::inverse does not come through this constructor, so its scales
// are not inverted.
reverse_engineering_grid::reverse_engineering_grid(const point3& local, const point3& global, const point3& local_scale,
                                                   const point3& global_scale, double local_azimuth,
                                                   double global_azimuth)
{
    define_one_point(local, global, local_grid_detail::reciprocal_scale(local_scale),
                     local_grid_detail::reciprocal_scale(global_scale), local_azimuth, global_azimuth);
}

reverse_engineering_grid::reverse_engineering_grid(const point3& local, const point3& local_target,
                                                   const point3& global, const point3& global_target)
{
    define_two_points(local, local_target, global, global_target);
}

std::unique_ptr<transform> reverse_engineering_grid::inverse() const
{
    return std::make_unique<engineering_grid>(static_cast<const local_grid_base&>(*this));
}

// The sum goes through reduce_pi because a rotation derived from two bearings is stored unreduced
// and can already exceed a half turn.
double add_grid_rotation(const local_grid_base& grid, double angle)
{
    return reduce_pi(angle + grid.rotation());
}

} // namespace Vyk::geo2
