/*
 * Runs a geographic 3D transform as a two-way operation between two datum endpoints. The transform
 * arrives once and set_transform derives its reverse from it, so forward and inverse each apply a
 * stored object. Both directions write the inherited source and target endpoints and the scratch
 * position work_a, and both return a reference to an endpoint. A caller must therefore copy a
 * result it wants to keep before asking for the next point.
 */
#include "geo2/transforms/transformation_geo_operation.h"

#include "geo2/transforms/transformation.h"
#include "geo2/transforms/transformation_matrix_operation.h"

#include <utility>

namespace Vyk::geo2 {

transformation_geo_operation::transformation_geo_operation(std::int32_t kind, const std::string& source_name,
                                                           const std::string& target_name)
    : transformation_operation(kind, coordinate_kind::geographic_3d, source_name, target_name)
{
}

transformation_geo_operation::transformation_geo_operation(std::unique_ptr<transform> t)
    : transformation_operation(operation_kind_code::transformation_geo, coordinate_kind::geographic_3d, {}, {})
{
    set_transform(std::move(t));
}

transformation_geo_operation::transformation_geo_operation(const transformation_definition& definition)
    : transformation_operation(operation_kind_code::transformation_geo, coordinate_kind::geographic_3d,
                               definition.source_name(), definition.target_name())
{
    // With no held transformation both transforms stay null, and forward and inverse throw until
    // set_transform supplies one.
    if (const transformation* held = definition.held_transformation())
        set_transform(held->make_transform());
}

// The copy gets transforms of its own because apply is not const and may change the object it runs
// on.
transformation_geo_operation::transformation_geo_operation(const transformation_geo_operation& other)
    : transformation_operation(other),
      forward_transform_(other.forward_transform_ ? other.forward_transform_->clone() : nullptr),
      inverse_transform_(other.inverse_transform_ ? other.inverse_transform_->clone() : nullptr)
{
}

void transformation_geo_operation::release()
{
    forward_transform_.reset();
    inverse_transform_.reset();
}

std::unique_ptr<operation> transformation_geo_operation::clone() const
{
    return std::make_unique<transformation_geo_operation>(*this);
}

void transformation_geo_operation::set_transform(std::unique_ptr<transform> t)
{
    // The reverse is made before either member changes, so a throwing inverse() leaves the old
    // pair intact. A null t clears both.
    std::unique_ptr<transform> reverse = t ? t->inverse() : nullptr;
    forward_transform_ = std::move(t);
    inverse_transform_ = std::move(reverse);
}

const position_item& transformation_geo_operation::step(const position_item& position)
{
    if (position.kind & coordinate_kind::geocentric)
        return step_via_geographic(position.crs_id);
    return operation::step(position);
}

const position_item& transformation_geo_operation::forward(const position_item& position)
{
    if (!forward_transform_)
        throw invalid_transformation(this, position.point());
    if (!accepts_source(position)) {
        reject_forward(position);
        target.value_flags = 0xf;
        return target;
    }
    const point3 in = position.point();
    if (!needs_forward(in))
        return target;
    source.set_point(in);
    target.set_point(in);
    work_a.copy_coordinates(source);
    const point3 out = forward_transform_->apply(in);
    work_a.x = out.x;
    work_a.y = out.y;
    work_a.z = out.z;
    work_a.value_flags = 0xf;
    // The conversion reads the transformed point, so work_a must be filled first. The coordinates
    // are copied to the target afterwards, so it ends with those of work_a whatever the conversion
    // wrote there.
    convert_to_geocentric(work_a, target);
    target.x = work_a.x;
    target.y = work_a.y;
    target.z = work_a.z;
    target.value_flags = work_a.value_flags;
    return target;
}

const position_item& transformation_geo_operation::inverse(const position_item& position)
{
    if (!inverse_transform_)
        throw invalid_transformation(this, position.point());
    if (!accepts_target(position)) {
        reject_inverse(position);
        source.value_flags = 0xf;
        return source;
    }
    const point3 in = position.point();
    if (!needs_inverse(in))
        return source;
    target.set_point(in);
    source.set_point(in);
    work_a.copy_coordinates(target);
    const point3 out = inverse_transform_->apply(in);
    work_a.x = out.x;
    work_a.y = out.y;
    work_a.z = out.z;
    work_a.value_flags = 0xf;
    // As in forward with the endpoints exchanged: the source receives the result, and its
    // coordinates are again written after the conversion.
    convert_to_geocentric(work_a, source);
    source.x = work_a.x;
    source.y = work_a.y;
    source.z = work_a.z;
    source.value_flags = work_a.value_flags;
    return source;
}

} // namespace Vyk::geo2
