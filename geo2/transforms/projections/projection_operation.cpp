/*
 * Projects geographic positions to the plane and back, with an optional further operation after
 * the projection. Both directions check that a transform is held and that the input fits the
 * endpoint, return the stored result when no new calculation is needed, and otherwise keep input
 * and result in source and target. The result is a reference to one of these members, so a later
 * call can overwrite it.
 */
#include "geo2/transforms/projections/projection_operation.h"

#include "geo2/transforms/transformation_matrix_operation.h"

namespace Vyk::geo2 {

namespace projection_operation_detail {

// 274 is 0x112 and holds bit 0x2 but not 0x4; 4116 is 0x1014 and holds 0x4 but not 0x2. A position
// of one kind therefore fails the test for the opposite direction.
constexpr std::uint16_t kGeographicKind = 274;
constexpr std::uint16_t kGridKind = 4116;
constexpr std::uint16_t kGeographicBit = 0x2;
constexpr std::uint16_t kProjectedBit = 0x4;
constexpr std::uint16_t kFullValue = 0xF;

// Clears both endpoints unless dismissed: a step that throws half way must
// not leave a new input beside an old result.
class endpoint_guard
{
public:
    explicit endpoint_guard(operation& op) : op_(op) {}
    endpoint_guard(const endpoint_guard&) = delete;
    endpoint_guard& operator=(const endpoint_guard&) = delete;
    ~endpoint_guard()
    {
        if (!done_) {
            op_.source.clear_value();
            op_.target.clear_value();
        }
    }
    void dismiss() { done_ = true; }

private:
    operation& op_;
    bool done_ = false;
};

void store_value(position_item& endpoint, const point3& p)
{
    endpoint.set_point(p);
    endpoint.value_flags = kFullValue;
}

} // namespace projection_operation_detail

projection_operation::projection_operation(const transform* projection)
    : operation(projection_operation_detail::kGeographicKind, projection_operation_detail::kGridKind, {}, {},
                operation_kind_code::map_projection)
{
    set_projection(projection);
}

projection_operation::projection_operation(const transform* projection, std::unique_ptr<operation> follow_on)
    : projection_operation(projection)
{
    follow_on_ = std::move(follow_on);
}

projection_operation::projection_operation(const projection_operation& other)
    : operation(other), follow_on_(other.follow_on_ ? other.follow_on_->clone() : nullptr)
{
    set_projection(other.forward_projection_.get());
}

// The early return compares pointers, not contents. The object works on its own clone, so the
// caller keeps the transform it passed.
void projection_operation::set_projection(const transform* projection)
{
    if (projection == forward_projection_.get())
        return;
    // Both made before either is replaced: a failure keeps the old pair.
    std::unique_ptr<transform> forward = projection ? projection->clone() : nullptr;
    std::unique_ptr<transform> reverse = projection ? projection->inverse() : nullptr;
    forward_projection_ = std::move(forward);
    inverse_projection_ = std::move(reverse);
}

// Leaves the object without transforms, after which forward and inverse throw
// invalid_transformation.
void projection_operation::release()
{
    forward_projection_.reset();
    inverse_projection_.reset();
    follow_on_.reset();
}

std::unique_ptr<operation> projection_operation::clone() const
{
    return std::make_unique<projection_operation>(*this);
}

void projection_operation::set_owner(operation_owner* new_owner)
{
    operation::set_owner(new_owner);
    if (follow_on_)
        follow_on_->set_owner(new_owner);
}

// Numbers the chain without gaps and returns the next free id. Alone, n = 5 gives source 5 and
// target 6 and returns 7. With one plain projection_operation as follow-on, that one takes 6 and 7
// and returns 8, so the target here is 8 and the result 9.
std::int32_t projection_operation::assign_link_ids(std::int32_t n)
{
    source_link = n;
    const std::int32_t last = follow_on_ ? follow_on_->assign_link_ids(n + 1) : n + 1;
    target_link = last;
    return last + 1;
}

const position_item& projection_operation::forward(const position_item& position)
{
    using namespace projection_operation_detail;
    if (!forward_projection_)
        throw invalid_transformation(this, position.point());
    if (!accepts_source(position))
        return reject_forward(position);
    // A copy, because position may be this object's own source or target, which the steps below
    // overwrite.
    const point3 in = position.point();
    if (!needs_forward(in))
        return target;
    endpoint_guard guard(*this);
    store_value(source, in);
    store_value(target, forward_projection_->apply(in));
    if (follow_on_)
        target = follow_on_->forward(target);
    guard.dismiss();
    return target;
}

const position_item& projection_operation::inverse(const position_item& position)
{
    using namespace projection_operation_detail;
    if (!inverse_projection_)
        throw invalid_transformation(this, position.point());
    if (!accepts_target(position))
        return reject_inverse(position);
    const point3 in = position.point();
    if (!needs_inverse(in))
        return source;
    endpoint_guard guard(*this);
    store_value(target, in);
    // The steps are undone in reverse order, the follow-on first and the projection last. Until
    // the last step source holds plane coordinates, so the guard has to cover a throw in between.
    store_value(source, in);
    if (follow_on_)
        store_value(source, follow_on_->inverse(target).point());
    store_value(source, inverse_projection_->apply(source.point()));
    guard.dismiss();
    return source;
}

// Resets the follow-on too, since it keeps endpoints of its own.
void projection_operation::reset_endpoints()
{
    operation::reset_endpoints();
    if (follow_on_)
        follow_on_->reset_endpoints();
}

void projection_operation::set_crs_name(const std::string& name)
{
    operation::set_crs_name(name);
    if (follow_on_)
        follow_on_->set_crs_name(name);
}

void projection_operation::set_crs_id(std::int32_t id)
{
    operation::set_crs_id(id);
    if (follow_on_)
        follow_on_->set_crs_id(id);
}

bool projection_operation::accepts_source(const position_item& position) const
{
    return (position.kind & projection_operation_detail::kGeographicBit) != 0 && position.same_reference(source);
}

bool projection_operation::accepts_target(const position_item& position) const
{
    return (position.kind & projection_operation_detail::kProjectedBit) != 0 && position.same_reference(target);
}

} // namespace Vyk::geo2
