/*
 * Couples the parameters of a datum transformation with the two datums it connects, and wraps it
 * in a named definition that owns it. The definition keeps datum items of its own and passes names
 * and ids on to the transformation it holds, so both describe the same ends. To get an operation
 * it asks that transformation to build or make one and then labels the endpoints with its own
 * datum names. Reversing swaps the ends in both objects, and an operation already built has to be
 * built again afterwards.
 */
#include "geo2/transforms/transformation.h"

#include "geo2/operations/datum_item.h"

#include <utility>

namespace Vyk::geo2 {

transformation::transformation(std::int32_t transformation_kind, std::int32_t coordinate_kind, double shift_x,
                               double shift_y, double shift_z, double scale_ratio)
    : transformation_item(transformation_kind, coordinate_kind, shift_x, shift_y, shift_z, scale_ratio)
{
}

transformation::transformation(std::int32_t transformation_kind, std::int32_t coordinate_kind,
                               const datum_ellipsoid& source_ellipsoid, const datum_ellipsoid& target_ellipsoid,
                               double shift_x, double shift_y, double shift_z, double scale_ratio)
    : transformation_item(transformation_kind, coordinate_kind, source_ellipsoid, target_ellipsoid, shift_x, shift_y,
                          shift_z, scale_ratio)
{
}

// The builder base starts fresh, so a copy takes over parameters and datums but none of the
// builder's state.
transformation::transformation(const transformation& other)
    : operation_builder(), transformation_item(other), source_datum(other.source_datum),
      target_datum(other.target_datum)
{
}

transformation& transformation::operator=(const transformation& other)
{
    if (this == &other)
        return *this;
    transformation_item::operator=(other);
    source_datum = other.source_datum;
    target_datum = other.target_datum;
    return *this;
}

// Exchanges ellipsoids and datum items together, so each datum keeps its ellipsoid. An operation
// already held is not rebuilt here; reverse_and_rebuild does that.
void transformation::swap_direction()
{
    datum_ellipsoid held = source_ellipsoid_;
    source_ellipsoid_ = target_ellipsoid_;
    target_ellipsoid_ = held;
    authorized_index_item::swap(source_datum, target_datum);
}

// A name set on the method wins; the name derived from the transformation is only the fallback.
// method_authority follows the same order.
std::string transformation::method_name() const
{
    if (!method().name().empty())
        return method().name();
    return transformation_method_name();
}

geo2::authority transformation::method_authority() const
{
    if (method().authority().is_set())
        return method().authority();
    return geo2::authority("EPSG", epsg_method_code());
}

transformation_definition::transformation_definition(const transformation_definition& other)
    : geodetic_item(other), source_datum(other.source_datum), target_datum(other.target_datum),
      transformation_(other.transformation_ ? other.transformation_->clone() : nullptr)
{
}

transformation_definition& transformation_definition::operator=(const transformation_definition& other)
{
    // The clone is made before anything is changed, so if it throws, the definition is as it was.
    // This also makes self-assignment work without a test.
    std::unique_ptr<transformation> copy = other.transformation_ ? other.transformation_->clone() : nullptr;
    geodetic_item::operator=(other);
    source_datum = other.source_datum;
    target_datum = other.target_datum;
    transformation_ = std::move(copy);
    return *this;
}

// Without a target name the definition's name is cleared. With a target but no source the present
// name stays; with both, A and B give "A to B".
void transformation_definition::update_name()
{
    if (target_datum.name().empty())
        set_name({});
    else if (!source_datum.name().empty())
        set_name(source_datum.name() + " to " + target_datum.name());
}

void transformation_definition::set_datum_names(const std::string& source, const std::string& target, bool force)
{
    source_datum.set_name(source);
    target_datum.set_name(target);
    // The datum names must be set first, because update_name reads them. Without force, a name
    // that is already there is kept.
    if (force || name().empty())
        update_name();
    if (transformation_) {
        transformation_->source_datum.set_name(source);
        transformation_->target_datum.set_name(target);
    }
}

void transformation_definition::set_datum_ids(std::int32_t source, std::int32_t target)
{
    source_datum.set_index(source);
    target_datum.set_index(target);
    if (transformation_) {
        transformation_->source_datum.set_index(source);
        transformation_->target_datum.set_index(target);
    }
}

void transformation_definition::set_transformation(const transformation* t)
{
    // Passing the held object back changes nothing, so pointers to it stay valid. Any other object
    // is cloned and remains the caller's; null drops the held one.
    if (t == transformation_.get())
        return;
    transformation_ = t ? t->clone() : nullptr;
}

void transformation_definition::set_transformation(std::unique_ptr<transformation> t)
{
    // Two unique_ptrs to one object would delete it twice, so the argument gives up its claim. If
    // both are null the release does nothing.
    if (t.get() == transformation_.get()) {
        (void)t.release(); // the held one, already owned here
        return;
    }
    transformation_ = std::move(t);
}

operation* transformation_definition::build_operation()
{
    if (!transformation_)
        return nullptr;
    operation* op = transformation_->build_operation();
    // A failed build is passed on as null. Otherwise the endpoint names come from the definition,
    // not from the transformation's own datum items.
    if (op)
        op->set_endpoint_names(source_datum.name(), target_datum.name(), false);
    return op;
}

std::unique_ptr<operation> transformation_definition::make_operation()
{
    if (!transformation_)
        return nullptr;
    std::unique_ptr<operation> op = transformation_->make_operation();
    if (op)
        op->set_endpoint_names(source_datum.name(), target_datum.name(), false);
    return op;
}

operation* transformation_definition::held_operation() const
{
    return transformation_ ? transformation_->held_operation() : nullptr;
}

// The name is rebuilt after the swap, so "A to B" becomes "B to A". A name chosen by hand is
// replaced as well when both datums are named.
void transformation_definition::reverse()
{
    authorized_index_item::swap(source_datum, target_datum);
    update_name();
    if (transformation_)
        transformation_->swap_direction();
}

void transformation_definition::reverse_and_rebuild()
{
    reverse();
    // Only an operation that already exists is renewed, as it was built for the old direction. If
    // none is held, none is created.
    if (transformation_ && transformation_->held_operation())
        build_operation();
}

void transformation_definition::reset_unit()
{
    unit_ = unit_of_measure::meter();
    normalize_unit();
}

void transformation_definition::reset_area()
{
    reset_to_default_area(*this);
}

} // namespace Vyk::geo2
