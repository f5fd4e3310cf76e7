/*
 * Passes points through unchanged: either direction stores the input in both source and target,
 * and the direction only decides which of the two is returned. No coordinate kind is checked here,
 * and the next call overwrites the point behind the returned reference.
 */
#include "geo2/operations/null_transformation_operation.h"

#include <string>

namespace Vyk::geo2 {

std::unique_ptr<operation> null_transformation_operation::clone() const
{
    return std::unique_ptr<operation>(new null_transformation_operation(*this));
}

const position_item& null_transformation_operation::forward(const position_item& position)
{
    source.set_point(position.point());
    target.set_point(position.point());
    return target;
}

const position_item& null_transformation_operation::inverse(const position_item& position)
{
    source.set_point(position.point());
    target.set_point(position.point());
    return source;
}

std::unique_ptr<operation> make_null_transformation_operation(std::uint16_t coordinate_kind)
{
    return std::make_unique<null_transformation_operation>(operation_kind_code::null_operation, coordinate_kind,
                                                           std::string(), std::string());
}

} // namespace Vyk::geo2
