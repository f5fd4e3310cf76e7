#pragma once
// The datum transformation without parameters: two datums joined by it count
// as the same datum. The coordinate manager inserts one (status 11, kind
// 4113) between two geodetic datums that have no transformation between them.
#include "geo2/transforms/transformation.h"

#include <cstdint>
#include <memory>

namespace Vyk::geo2 {

// Nothing here fails except by running out of memory (std::bad_alloc).
class null_transformation : public transformation
{
public:
    // Transformation kind 0, the coordinate kind given, zero shifts, ratio 1.
    explicit null_transformation(std::int32_t coordinate_kind);
    null_transformation(const null_transformation&) = default;

    // make_null_transformation_operation of the coordinate kind.
    std::unique_ptr<operation> create_operation() override;
    std::int32_t operation_kind() const override { return 0; }
    std::unique_ptr<transformation> clone() const override;
    std::unique_ptr<transform> make_transform() const override;
    bool is_identity() const override { return true; }
    // Whatever the stored status.
    bool is_implicit() const override { return true; }
    void parameters_changed() override {}
};

} // namespace Vyk::geo2
