#pragma once
// The transform that changes nothing: what a null transformation computes.
#include "geo2/operations/transform.h"

namespace Vyk::geo2 {

// Returns its input as it came, NaN included. Never fails.
class identity : public transform
{
public:
    point3 apply(const point3& in) override { return in; }
    std::unique_ptr<transform> clone() const override { return std::make_unique<identity>(); }
    std::unique_ptr<transform> inverse() const override { return std::make_unique<identity>(); }
    const std::type_info& type() const override { return typeid(identity); }
    std::uint32_t tag() const override { return make_tag("iden"); }
};

} // namespace Vyk::geo2
