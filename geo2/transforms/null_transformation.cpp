/*
 * Supplies a transformation that leaves coordinates as they are, handing out an identity transform
 * and an operation built for its coordinate kind.
 */
#include "geo2/transforms/null_transformation.h"

#include "geo2/operations/null_transformation_operation.h"
#include "geo2/transforms/transform_factories.h"

namespace Vyk::geo2 {

null_transformation::null_transformation(std::int32_t coordinate_kind)
    : transformation(transformation_kind_code::null_transformation, coordinate_kind, 0.0, 0.0, 0.0, 1.0)
{
}

std::unique_ptr<operation> null_transformation::create_operation()
{
    // The factory receives 16 bits; 4113 fits, but a kind above 65535 would wrap.
    return make_null_transformation_operation(static_cast<std::uint16_t>(coordinate_kind()));
}

std::unique_ptr<transformation> null_transformation::clone() const
{
    return std::make_unique<null_transformation>(*this);
}

std::unique_ptr<transform> null_transformation::make_transform() const
{
    return new_identity_transform();
}

} // namespace Vyk::geo2
