/*
 * Carries points between projected and engineering coordinates with a pair of transforms that are
 * set and released together. forward and inverse store the input in one endpoint and the result in
 * the other, and return a reference to the stored result, which a later call may overwrite. When
 * needs_forward or needs_inverse says no, the coordinates already stored are returned.
 */
#include "geo2/transforms/engineering_datum_operation.h"

namespace Vyk::geo2 {

engineering_datum_operation::engineering_datum_operation(const transform* local_grid)
    : operation(coordinate_kind::projected_3d, coordinate_kind::engineering_3d, {}, {},
                operation_kind_code::engineering_datum)
{
    set_local_grid(local_grid);
}

engineering_datum_operation::engineering_datum_operation(const engineering_datum_operation& other) : operation(other)
{
    // The forward transform alone is taken from other; its inverse is derived again from it.
    set_local_grid(other.forward_transform_.get());
}

void engineering_datum_operation::set_local_grid(const transform* t)
{
    if (t != nullptr && t == forward_transform_.get())
        return;
    // Both new transforms are made before either member changes, so a failed allocation leaves the
    // old pair in place, and t may even be the held inverse.
    std::unique_ptr<transform> forward = t ? t->clone() : nullptr;
    std::unique_ptr<transform> reverse = t ? t->inverse() : nullptr;
    forward_transform_ = std::move(forward);
    inverse_transform_ = std::move(reverse);
}

void engineering_datum_operation::release()
{
    forward_transform_.reset();
    inverse_transform_.reset();
}

std::unique_ptr<operation> engineering_datum_operation::clone() const
{
    return std::make_unique<engineering_datum_operation>(*this);
}

bool engineering_datum_operation::accepts_source(const position_item& position) const
{
    return (position.kind & coordinate_kind::plane_mask) == coordinate_kind::projected &&
           source.same_reference(position);
}

bool engineering_datum_operation::accepts_target(const position_item& position) const
{
    return (position.kind & coordinate_kind::engineering) != 0 && target.same_reference(position);
}

void engineering_datum_operation::take_kinds(std::uint16_t projected_kind)
{
    // set_kind gives each endpoint the tolerance of its new kind.
    source.set_kind(projected_kind);
    target.set_kind(static_cast<std::uint16_t>(projected_kind | coordinate_kind::engineering));
}

const position_item& engineering_datum_operation::forward(const position_item& position)
{
    // Copied out first because position may refer to one of this operation's own endpoints, which
    // are written below.
    const point3 in = position.point();
    const std::uint16_t in_kind = position.kind;
    if (!forward_transform_) {
        target.set_point(in);
    } else if (!accepts_source(position)) {
        // If this returns instead of throwing, the kinds are still updated and target is returned.
        reject_forward(position);
    } else if (needs_forward(in)) {
        source.set_point(in);
        target.set_point(forward_transform_->apply(in));
    }
    // Done even when the coordinates were reused, since the same point may arrive with other unit
    // or kind bits.
    take_kinds(in_kind);
    return target;
}

const position_item& engineering_datum_operation::inverse(const position_item& position)
{
    const point3 in = position.point();
    const std::uint16_t in_kind = position.kind;
    if (!inverse_transform_) {
        source.set_point(in);
    } else if (!accepts_target(position)) {
        reject_inverse(position);
    } else if (needs_inverse(in)) {
        target.set_point(in);
        source.set_point(inverse_transform_->apply(in));
    }
    // The reverse of take_kinds: the target takes the input's bits as they are, the source the
    // same bits without the engineering one.
    target.set_kind(in_kind);
    source.set_kind(static_cast<std::uint16_t>(in_kind & ~coordinate_kind::engineering));
    return source;
}

} // namespace Vyk::geo2
