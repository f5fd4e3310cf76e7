/*
 * Moves geocentric points between two datums with a stored transform and its inverse, keeping the
 * last input and result in the source and target endpoints. The returned reference is one of these
 * endpoints, so a later call can overwrite it. Plain points take a direct path; with fixed heights
 * set, both directions share one step that detours through geographic coordinates. That step needs
 * datum operations, which are cloned on demand and can be missing when there is no owner.
 * set_transform has to supply a transform before either direction can compute.
 */
#include "geo2/transforms/transformation_matrix_operation.h"

#include "geo2/transforms/datum_clones.h"
#include "geo2/transforms/transformation_matrix.h"

#include <utility>

namespace Vyk::geo2 {

transformation_matrix_operation::transformation_matrix_operation(std::int32_t kind, const std::string& source_name,
                                                                 const std::string& target_name)
    : transformation_operation(kind, coordinate_kind::geocentric_metres, source_name, target_name)
{
}

transformation_matrix_operation::transformation_matrix_operation(std::unique_ptr<transform> t)
    : transformation_operation(operation_kind_code::transformation_matrix, coordinate_kind::geocentric_metres, {}, {})
{
    set_transform(std::move(t));
}

transformation_matrix_operation::transformation_matrix_operation(std::unique_ptr<transform> t, double source_height,
                                                                 double target_height)
    : transformation_matrix_operation(std::move(t))
{
    set_reference_heights(source_height, target_height);
}

// The heights are asked for in metres to suit the geocentric metre endpoints. When the item
// reports none, the flag stays off and points take the direct path.
transformation_matrix_operation::transformation_matrix_operation(const transformation_matrix& item)
    : transformation_matrix_operation(item.make_transform())
{
    double source_height = 0.0;
    double target_height = 0.0;
    if (item.fixed_heights(source_height, target_height, unit_of_measure::meter()))
        set_reference_heights(source_height, target_height);
}

// The transforms are cloned so that the two operations share nothing through them. The datum
// operations are left out; the copy obtains its own through ensure_datum_operations on first need.
transformation_matrix_operation::transformation_matrix_operation(const transformation_matrix_operation& other)
    : transformation_operation(other),
      forward_transform_(other.forward_transform_ ? other.forward_transform_->clone() : nullptr),
      inverse_transform_(other.inverse_transform_ ? other.inverse_transform_->clone() : nullptr),
      source_height_(other.source_height_), target_height_(other.target_height_), fixed_height_(other.fixed_height_)
{
}

// Assignment is a swap, so other is not emptied: it ends up with the transforms, heights and flag
// this operation had before.
transformation_matrix_operation&
transformation_matrix_operation::operator=(transformation_matrix_operation&& other) noexcept
{
    swap(other);
    return *this;
}

void transformation_matrix_operation::swap(transformation_matrix_operation& other) noexcept
{
    operation::swap(other);
    forward_transform_.swap(other.forward_transform_);
    inverse_transform_.swap(other.inverse_transform_);
    std::swap(source_height_, other.source_height_);
    std::swap(target_height_, other.target_height_);
    std::swap(fixed_height_, other.fixed_height_);
}

void transformation_matrix_operation::release()
{
    forward_transform_.reset();
    inverse_transform_.reset();
    source_datum_.reset();
    target_datum_.reset();
    clear_reference_heights();
}

std::unique_ptr<operation> transformation_matrix_operation::clone() const
{
    return std::make_unique<transformation_matrix_operation>(*this);
}

void transformation_matrix_operation::set_transform(std::unique_ptr<transform> t)
{
    // The inverse first: a singular matrix leaves the operation as it was.
    std::unique_ptr<transform> reverse = t ? t->inverse() : nullptr;
    // Whatever can throw has run by now, and the two moves cannot, so forward and inverse always
    // belong to the same transform.
    forward_transform_ = std::move(t);
    inverse_transform_ = std::move(reverse);
}

// The flag and not the heights selects the path: heights of 0 and 0 still send points through
// fixed_height_step.
void transformation_matrix_operation::set_reference_heights(double source_height, double target_height)
{
    source_height_ = source_height;
    target_height_ = target_height;
    fixed_height_ = true;
}

void transformation_matrix_operation::clear_reference_heights()
{
    fixed_height_ = false;
    source_height_ = 0.0;
    target_height_ = 0.0;
}

void transformation_matrix_operation::ensure_datum_operations()
{
    datum_clones::ensure(*this, source_datum_, target_datum_);
}

// target_first changes only the order in which the two clones are passed on for the search.
operation* transformation_matrix_operation::datum_clone_for(const position_item& reference, bool target_first)
{
    return target_first ? datum_clones::for_reference(reference, target_datum_.get(), source_datum_.get())
                        : datum_clones::for_reference(reference, source_datum_.get(), target_datum_.get());
}

// The operation's own conversion runs only when the datum clones report that they did not handle
// the point.
bool transformation_matrix_operation::convert_to_geographic(position_item& position, const position_item& reference)
{
    ensure_datum_operations();
    return datum_clones::to_geographic(position, reference, source_datum_.get(), target_datum_.get()) ||
           operation::convert_to_geographic(position, reference);
}

bool transformation_matrix_operation::convert_to_geocentric(position_item& position, const position_item& reference)
{
    ensure_datum_operations();
    return datum_clones::to_geocentric(position, reference, source_datum_.get(), target_datum_.get()) ||
           operation::convert_to_geocentric(position, reference);
}

const position_item& transformation_matrix_operation::forward(const position_item& position)
{
    if (fixed_height_)
        return fixed_height_step(position, true);
    if (!forward_transform_)
        throw invalid_transformation(this, position.point());
    if (!accepts_source(position))
        return reject_forward(position);
    // Copied before anything is stored, since the argument may be one of this operation's own
    // endpoints, which are overwritten below.
    const point3 in = position.point();
    if (!needs_forward(in))
        return target;
    // Computed before either endpoint is written, so a transform that throws leaves the previous
    // input and result as a matching pair.
    const point3 out = forward_transform_->apply(in);
    source.set_point(in);
    target.set_point(out);
    return target;
}

const position_item& transformation_matrix_operation::inverse(const position_item& position)
{
    if (fixed_height_)
        return fixed_height_step(position, false);
    if (!inverse_transform_)
        throw invalid_transformation(this, position.point());
    if (!accepts_target(position))
        return reject_inverse(position);
    const point3 in = position.point();
    if (!needs_inverse(in))
        return source;
    const point3 out = inverse_transform_->apply(in);
    // The input goes to target and the result to source, so the endpoints hold a source and target
    // pair whichever direction was asked.
    target.set_point(in);
    source.set_point(out);
    return source;
}

// Takes the point to geographic, swaps its height for the reference height of the input side,
// transforms, and adds the removed difference back on the other datum. Only the height of the side
// the point comes from is used: source for forward, target for inverse.
const position_item& transformation_matrix_operation::fixed_height_step(const position_item& position, bool forward)
{
    transform* step = forward ? forward_transform_.get() : inverse_transform_.get();
    if (!step)
        throw invalid_transformation(this, position.point());
    if (forward ? !accepts_source(position) : !accepts_target(position))
        return forward ? reject_forward(position) : reject_inverse(position);
    const point3 in = position.point();
    if (forward ? !needs_forward(in) : !needs_inverse(in))
        return forward ? target : source;

    position_item& from = forward ? source : target;
    position_item& to = forward ? target : source;
    // Without the datum operations of both ends the heights cannot be
    // exchanged: fail before anything is stored.
    ensure_datum_operations();
    if (!datum_clone_for(from, false) || !datum_clone_for(to, false))
        throw invalid_transformation(this, in);
    const double from_height = forward ? source_height_ : target_height_;

    // The input may already be work_b itself, in which case there is nothing to copy.
    if (&position != &work_b)
        work_b = position; // in place: the name buffer is reused
    from.set_point(in);
    convert_to_geographic(work_b, from);
    // With reference height 50 and input height 120, carried is 70 and the transform sees height
    // 50. If that point comes out at 53 on the other datum, the result has height 53 + 70 = 123.
    const double carried = work_b.z - from_height;
    work_b.z = from_height;
    convert_to_geocentric(work_b, from);
    const point3 moved = step->apply(work_b.point());
    work_b.x = moved.x;
    work_b.y = moved.y;
    work_b.z = moved.z;
    work_b.value_flags |= 0x000F;
    // From here on the point lies in the CRS of the other endpoint, so its id has to agree with
    // the reference used in the next conversions.
    work_b.crs_id = to.crs_id;
    convert_to_geographic(work_b, to);
    work_b.z += carried;
    convert_to_geocentric(work_b, to);
    // Only coordinates and flags are copied, so the endpoint keeps its own CRS id and name.
    to.x = work_b.x;
    to.y = work_b.y;
    to.z = work_b.z;
    to.value_flags = work_b.value_flags;
    return to;
}

void transformation_matrix_operation::reset_endpoints()
{
    operation::reset_endpoints();
    datum_clones::reset_endpoints(source_datum_.get(), target_datum_.get());
}

void transformation_matrix_operation::set_endpoint_names(const std::string& first, const std::string& second,
                                                         bool reversed)
{
    // The exchange is settled here once and the base is told false, or it would swap the names
    // back. Reversed with first A and second B gives source B and target A, for the endpoints and
    // the datum clones alike.
    const std::string& source_name = reversed ? second : first;
    const std::string& target_name = reversed ? first : second;
    operation::set_endpoint_names(source_name, target_name, false);
    datum_clones::set_crs_names(source_datum_.get(), target_datum_.get(), source_name, target_name);
}

void transformation_matrix_operation::set_endpoint_ids(std::int32_t first, std::int32_t second, bool reversed)
{
    // Resolved as for the names, so ids and names stay on the same ends; the conversions pick a
    // datum clone by id.
    const std::int32_t source_id = reversed ? second : first;
    const std::int32_t target_id = reversed ? first : second;
    operation::set_endpoint_ids(source_id, target_id, false);
    datum_clones::set_crs_ids(source_datum_.get(), target_datum_.get(), source_id, target_id);
}

} // namespace Vyk::geo2
