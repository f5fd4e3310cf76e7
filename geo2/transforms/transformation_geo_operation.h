#pragma once
// The edge of the operation network that runs a geographic-to-geographic
// transform (offsets, Molodensky): both endpoints geographic 3D (274). A
// geocentric position is taken through the geographic value of its datum's
// operation at the owner. No point after the first allocates.
#include "geo2/operations/transform.h"
#include "geo2/operations/transformation_operation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk::geo2 {

class transformation_definition;

class transformation_geo_operation : public transformation_operation
{
public:
    // No transform.
    transformation_geo_operation(std::int32_t kind, const std::string& source_name, const std::string& target_name);
    // Kind 7, no names; t and its inverse (set_transform).
    explicit transformation_geo_operation(std::unique_ptr<transform> t);
    // Kind 7, the definition's datum names and the transform its held
    // transformation makes (none without one). Throws what make_transform
    // and the transform's inverse throw.
    explicit transformation_geo_operation(const transformation_definition& definition);
    // Clones both transforms.
    transformation_geo_operation(const transformation_geo_operation& other);
    ~transformation_geo_operation() override = default;

    // Deletes both transforms.
    void release() override;
    std::unique_ptr<operation> clone() const override;
    // A geocentric position through step_via_geographic with its CRS id
    // (undefined_result when the datum holds no such value), any other
    // through the base step.
    const position_item& step(const position_item& position) override;
    // Throw invalid_transformation (input point, endpoints untouched) without
    // the transform of that direction; input of another CRS goes through the
    // input policy.
    const position_item& forward(const position_item& position) override;
    const position_item& inverse(const position_item& position) override;

    // Deletes both; a non-null t becomes the forward transform and its
    // inverse the inverse one. Throws what t's inverse throws, keeping the
    // previous transforms.
    void set_transform(std::unique_ptr<transform> t);
    const transform* forward_transform() const { return forward_transform_.get(); }
    const transform* inverse_transform() const { return inverse_transform_.get(); }

private:
    std::unique_ptr<transform> forward_transform_;
    std::unique_ptr<transform> inverse_transform_;
};

} // namespace Vyk::geo2
