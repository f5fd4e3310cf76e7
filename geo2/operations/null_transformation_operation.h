#pragma once
// The step a transformation without parameters contributes to a route: the
// point passes from one end to the other unchanged.
#include "geo2/operations/transformation_operation.h"

#include <cstdint>
#include <memory>

namespace Vyk::geo2 {

class null_transformation_operation : public transformation_operation
{
public:
    using transformation_operation::transformation_operation;

    void release() override {}
    std::unique_ptr<operation> clone() const override;
    // Both store the point in both endpoints, with no acceptance test and no
    // cache check; forward returns the target, inverse the source. Never fail.
    const position_item& forward(const position_item& position) override;
    const position_item& inverse(const position_item& position) override;
};

// Kind 0, both endpoints of the given kind with no name and id -1, no owner.
std::unique_ptr<operation> make_null_transformation_operation(std::uint16_t coordinate_kind);

} // namespace Vyk::geo2
