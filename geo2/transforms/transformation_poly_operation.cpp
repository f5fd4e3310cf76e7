/*
 * Shifts points between two datums by a polynomial in geographic or other coordinates, although
 * both endpoints are geocentric. Forward and inverse meet in run, which converts the input to the
 * units of space, applies the polynomial core, tests the area and converts back. The inverse has
 * no polynomial of its own and solves the forward one by iteration. If a height operation is set,
 * its Helmert transformation supplies the height in place of the polynomial's. The work positions
 * are members reused by each point, so one object cannot serve two computations at the same time.
 */
#include "geo2/transforms/transformation_poly_operation.h"

#include "core/vlog.h"
#include "geo2/transforms/datum_clones.h"

#include <cmath>
#include <exception>
#include <utility>

namespace Vyk::geo2 {

namespace poly_operation_detail {
// A scale whose size is not above this counts as not given and is skipped, which also keeps the
// output division away from zero.
constexpr double kZero = 2.220446049250313e-16;
// Bounds the inverse iteration; when it runs out, the last estimate is returned without an error.
constexpr int kMaxIterations = 20;
} // namespace poly_operation_detail

transformation_poly_operation::transformation_poly_operation(
    std::unique_ptr<transform> polynomial, std::unique_ptr<transform> pre_transform, double input_scale,
    double output_scale, const area_of_use<double>& area, const transformation_matrix_operation* height_operation,
    const std::string& source_name, const std::string& target_name)
    : transformation_operation(operation_kind_code::transformation_poly, coordinate_kind::geocentric_metres,
                               source_name, target_name),
      polynomial_(std::move(polynomial)), pre_transform_(std::move(pre_transform)), input_scale_(input_scale),
      output_scale_(output_scale), area_(area)
{
    // Stores a copy, so the caller keeps its own operation. set_space follows to give space_ and
    // the tolerance of the inverse matching values.
    set_height_operation(height_operation);
    set_space(coordinate_kind::geographic_3d);
}

// The datum operations are not copied; the new operation obtains its own through
// ensure_datum_operations when it first converts.
transformation_poly_operation::transformation_poly_operation(const transformation_poly_operation& other)
    : transformation_operation(other), space_(other.space_),
      polynomial_(other.polynomial_ ? other.polynomial_->clone() : nullptr),
      pre_transform_(other.pre_transform_ ? other.pre_transform_->clone() : nullptr), input_scale_(other.input_scale_),
      output_scale_(other.output_scale_), tolerance_(other.tolerance_), area_(other.area_),
      height_operation_(other.height_operation_)
{
}

void transformation_poly_operation::release()
{
    polynomial_.reset();
    pre_transform_.reset();
    source_datum_.reset();
    target_datum_.reset();
    height_operation_.reset();
}

std::unique_ptr<operation> transformation_poly_operation::clone() const
{
    return std::make_unique<transformation_poly_operation>(*this);
}

// The nested height operation clones its datum operations from its owner, so it has to follow each
// change of owner.
void transformation_poly_operation::set_owner(operation_owner* new_owner)
{
    operation::set_owner(new_owner);
    if (height_operation_)
        height_operation_->set_owner(new_owner);
}

// Ids run from source through the height operation to target, and the next free one is returned.
// Without a height operation, n = 5 gives source 5, target 6 and returns 7; with one, its
// numbering starts at 6 and target takes what it returns.
std::int32_t transformation_poly_operation::assign_link_ids(std::int32_t n)
{
    source_link = n;
    std::int32_t next = n + 1;
    if (height_operation_)
        next = height_operation_->assign_link_ids(next);
    target_link = next;
    return next + 1;
}

// pre_transform may be null and is then skipped; a null polynomial makes each evaluation throw
// invalid_transformation.
void transformation_poly_operation::set_transforms(std::unique_ptr<transform> polynomial,
                                                   std::unique_ptr<transform> pre_transform)
{
    polynomial_ = std::move(polynomial);
    pre_transform_ = std::move(pre_transform);
}

void transformation_poly_operation::set_height_operation(const transformation_matrix_operation* height_operation)
{
    if (!height_operation) {
        height_operation_.reset();
        return;
    }
    height_operation_.emplace(*height_operation);
    height_operation_->set_owner(owner);
}

// The inverse compares differences in the units of space with tolerance_, so the two must change
// together.
void transformation_poly_operation::set_space(std::uint16_t kind)
{
    space_ = kind;
    tolerance_ = kind_tolerance(kind);
}

void transformation_poly_operation::ensure_datum_operations()
{
    datum_clones::ensure(*this, source_datum_, target_datum_);
}

bool transformation_poly_operation::convert_to_geographic(position_item& position, const position_item& reference)
{
    ensure_datum_operations();
    return datum_clones::to_geographic(position, reference, source_datum_.get(), target_datum_.get()) ||
           operation::convert_to_geographic(position, reference);
}

bool transformation_poly_operation::convert_to_geocentric(position_item& position, const position_item& reference)
{
    ensure_datum_operations();
    return datum_clones::to_geocentric(position, reference, source_datum_.get(), target_datum_.get()) ||
           operation::convert_to_geocentric(position, reference);
}

void transformation_poly_operation::reset_endpoints()
{
    operation::reset_endpoints();
    if (height_operation_)
        height_operation_->reset_endpoints();
    datum_clones::reset_endpoints(source_datum_.get(), target_datum_.get());
}

void transformation_poly_operation::set_endpoint_names(const std::string& first, const std::string& second,
                                                       bool reversed)
{
    const std::string& source_name = reversed ? second : first;
    const std::string& target_name = reversed ? first : second;
    // The exchange is already done above, hence false; endpoints and datum clones get the same
    // source and target names.
    operation::set_endpoint_names(source_name, target_name, false);
    datum_clones::set_crs_names(source_datum_.get(), target_datum_.get(), source_name, target_name);
    if (height_operation_)
        height_operation_->set_endpoint_names(first, second, false);
}

void transformation_poly_operation::set_endpoint_ids(std::int32_t first, std::int32_t second, bool reversed)
{
    const std::int32_t source_id = reversed ? second : first;
    const std::int32_t target_id = reversed ? first : second;
    operation::set_endpoint_ids(source_id, target_id, false);
    datum_clones::set_crs_ids(source_datum_.get(), target_datum_.get(), source_id, target_id);
    if (height_operation_)
        height_operation_->set_endpoint_ids(first, second, false);
}

// An area without a name sets no limit, even with a valid box: points are neither clamped nor
// flagged.
bool transformation_poly_operation::area_counts() const
{
    return area_.is_valid() && !area_.name().empty();
}

// The flag is cleared first so that one from an earlier point cannot survive. The comparisons are
// strict, so a point exactly on the border counts as inside.
void transformation_poly_operation::area_test(position_item& result) const
{
    result.value_flags = static_cast<std::uint16_t>(result.value_flags & ~outside_polynomial_area);
    if (area_counts() &&
        (result.x < area_.west() || result.y < area_.south() || result.x > area_.east() || result.y > area_.north()))
        result.value_flags |= outside_polynomial_area;
}

// Evaluates the polynomial at q, a clamped and scaled copy, and adds the resulting offsets to the
// untouched p. A point outside the area thus gets the shift of the nearest border point: with west
// at 5.0, x = 4.2 is evaluated at 5.0, and an offset of 0.001 gives 4.201.
point3 transformation_poly_operation::poly_forward_core(const point3& p)
{
    using poly_operation_detail::kZero;
    point3 q = p;
    if (area_counts()) {
        q.x = q.x < area_.west() ? area_.west() : (q.x > area_.east() ? area_.east() : q.x);
        q.y = q.y < area_.south() ? area_.south() : (q.y > area_.north() ? area_.north() : q.y);
    }
    if (pre_transform_)
        q = pre_transform_->apply(q);
    if (std::abs(input_scale_) > kZero) {
        q.x *= input_scale_;
        q.y *= input_scale_;
    }
    if (!polynomial_)
        throw invalid_transformation(this, p);
    double dx = 0.0;
    double dy = 0.0;
    point3 r;
    if (space_ & coordinate_kind::geographic) {
        // In geographic space the polynomial takes y before x and returns its offsets in that
        // order, so they are exchanged on the way in and again on the way out.
        r = polynomial_->apply({q.y, q.x, q.z});
        dy = r.x;
        dx = r.y;
    } else {
        r = polynomial_->apply(q);
        dx = r.x;
        dy = r.y;
    }
    // Input is multiplied by its scale but output is divided: a raw offset of 2.5 with scale 100
    // becomes 0.025.
    if (std::abs(output_scale_) > kZero) {
        dx /= output_scale_;
        dy /= output_scale_;
    }
    // The height changes only by what the polynomial itself does to z: the
    // reference point's height moves the evaluation point, not the result.
    return {p.x + dx, p.y + dy, p.z + (r.z - q.z)};
}

// Starts by subtracting the shift found at t itself, then corrects the estimate by how far its
// forward image misses t. With a shift of 0.01 * x and t = 10.1, the first estimate is 9.999; its
// image 10.09899 misses by -0.00101, which gives 10.00001, close to the exact 10. This relies on
// shifts that change slowly from place to place.
point3 transformation_poly_operation::poly_inverse_core(const point3& t)
{
    point3 f = poly_forward_core(t);
    point3 e{t.x - (f.x - t.x), t.y - (f.y - t.y), t.z - (f.z - t.z)};
    for (int i = 0; i < poly_operation_detail::kMaxIterations; ++i) {
        f = poly_forward_core(e);
        const point3 d{f.x - t.x, f.y - t.y, f.z - t.z};
        // Only x and y decide when to stop; z is corrected along with them but not tested.
        if (std::abs(d.x) < tolerance_ && std::abs(d.y) < tolerance_)
            break;
        e.x -= d.x;
        e.y -= d.y;
        e.z -= d.z;
    }
    return e;
}

const position_item& transformation_poly_operation::forward(const position_item& position)
{
    return run(position, true);
}

const position_item& transformation_poly_operation::inverse(const position_item& position)
{
    return run(position, false);
}

const position_item& transformation_poly_operation::run(const position_item& position, bool forward)
{
    position_item& from = forward ? source : target;
    position_item& to = forward ? target : source;
    if (forward ? !accepts_source(position) : !accepts_target(position)) {
        if (forward)
            reject_forward(position);
        else
            reject_inverse(position);
        to.value_flags = 0xf;
        return to;
    }
    const point3 in = position.point();
    if (forward ? !needs_forward(in) : !needs_inverse(in))
        return to;
    position_item& w = work_a;
    position_item& s = work_b;
    if (&position != &w)
        w.copy_coordinates(position);
    // Stored before the conversion because from serves as its reference, and later as the
    // geocentric input of the height operation.
    from.set_point(in);
    convert_to_geographic(w, from);
    // s goes on in the units of space while w keeps the geographic kind, which is needed below to
    // convert s back.
    s.copy_coordinates(w);
    if (!s.convert_angle_unit(space_))
        throw invalid_transformation(this, w.point());
    const point3 moved = forward ? poly_forward_core(s.point()) : poly_inverse_core(s.point());
    s.x = moved.x;
    s.y = moved.y;
    s.z = moved.z;
    s.crs_id = to.crs_id;
    s.crs_name = to.crs_name;
    s.value_flags = 0xf;
    // The area's box is in the units of space.
    area_test(s);
    s.convert_angle_unit(w.kind);
    w.copy_coordinates(s);
    // Replaces the height left by the polynomial. The call still sees the old w.z, which the round
    // trip check compares against.
    if (height_operation_)
        w.z = forward ? forward_height(from, w) : inverse_height(from, w);
    // The datum conversion marks its result as a plain value; the area flag stays.
    const std::uint16_t flags = w.value_flags;
    convert_to_geocentric(w, to);
    to.x = w.x;
    to.y = w.y;
    to.z = w.z;
    to.value_flags = flags;
    return to;
}

// Sends the original geocentric point through the height operation and takes the geographic height
// on the target datum. It works in height_work_ because moved is the caller's work position and
// must stay intact. A failure is logged and gives height 0, so the horizontal result still gets
// through.
double transformation_poly_operation::forward_height(const position_item& geocentric, const position_item& moved)
{
    double a = 0.0;
    try {
        height_work_.copy_coordinates(height_operation_->forward(geocentric));
        height_work_.crs_id = target.crs_id;
        height_work_.crs_name = target.crs_name;
        convert_to_geographic(height_work_, target);
        a = height_work_.z;
    } catch (const std::exception& error) {
        VLog::Write(0, VLog::Warning, std::string("Polynomial transformation: height not computed: ") + error.what());
        return 0.0;
    }
    if (!(moved.value_flags & 0x0f00))
        return a;
    // Checks the height by a round trip: the shifted position with height a goes back through the
    // inverse, and its height on the source datum is compared with the one moved still carries.
    try {
        height_work_.copy_coordinates(moved);
        height_work_.z = a;
        height_work_.value_flags = 0xf;
        height_work_.crs_id = target.crs_id;
        convert_to_geocentric(height_work_, target);
        height_work_.copy_coordinates(height_operation_->inverse(height_work_));
        height_work_.crs_id = source.crs_id;
        height_work_.crs_name = source.crs_name;
        convert_to_geographic(height_work_, source);
        // Half the mismatch is added: with moved.z = 100, a = 145 and a way back to 100.4, the
        // result is 145 - 0.2 = 144.8.
        return a + (moved.z - height_work_.z) * 0.5;
    } catch (const std::exception& error) {
        VLog::Write(0, VLog::Warning, std::string("Polynomial transformation: height not checked: ") + error.what());
        // A failed check costs only the correction; the height already found is kept.
        return a;
    }
}

// Mirror of forward_height: the height comes from the inverse on the source datum, and the round
// trip goes forward to the target datum.
double transformation_poly_operation::inverse_height(const position_item& geocentric, const position_item& moved)
{
    double a = 0.0;
    try {
        height_work_.copy_coordinates(height_operation_->inverse(geocentric));
        height_work_.crs_id = source.crs_id;
        height_work_.crs_name = source.crs_name;
        convert_to_geographic(height_work_, source);
        a = height_work_.z;
    } catch (const std::exception& error) {
        VLog::Write(0, VLog::Warning, std::string("Polynomial transformation: height not computed: ") + error.what());
        return 0.0;
    }
    if (!(moved.value_flags & 0x0f00))
        return a;
    try {
        height_work_.copy_coordinates(moved);
        height_work_.z = a;
        height_work_.value_flags = 0xf;
        height_work_.crs_id = source.crs_id;
        convert_to_geocentric(height_work_, source);
        height_work_.copy_coordinates(height_operation_->forward(height_work_));
        height_work_.crs_id = target.crs_id;
        height_work_.crs_name = target.crs_name;
        convert_to_geographic(height_work_, target);
        // With moved.z = 145, a = 100 and a way back to 144.6, the result is 100 + 0.2 = 100.2.
        return a + (moved.z - height_work_.z) * 0.5;
    } catch (const std::exception& error) {
        VLog::Write(0, VLog::Warning, std::string("Polynomial transformation: height not checked: ") + error.what());
        return a;
    }
}

} // namespace Vyk::geo2
