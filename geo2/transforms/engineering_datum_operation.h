#pragma once
// The edge between a projected grid and an engineering (site) grid: the local
// grid transform forward, its inverse back. Unlike the other operations it
// takes the unit and kind bits of each position it is given, so one operation
// serves positions in any length unit. Without a local grid it copies
// coordinates. No point allocates.
#include "geo2/operations/operation.h"
#include "geo2/operations/transform.h"

#include <memory>

namespace Vyk::geo2 {

class engineering_datum_operation : public operation
{
public:
    // Kind 3, endpoints 4116 and 4120, no names; a clone of the grid (may be null).
    explicit engineering_datum_operation(const transform* local_grid = nullptr);
    engineering_datum_operation(const engineering_datum_operation& other);
    ~engineering_datum_operation() override = default;

    // Nothing when t is the held forward transform; otherwise a clone of t and
    // its inverse (both null for null). Throws std::bad_alloc.
    void set_local_grid(const transform* t);
    const transform* forward_transform() const { return forward_transform_.get(); }
    const transform* inverse_transform() const { return inverse_transform_.get(); }

    void release() override;
    std::unique_ptr<operation> clone() const override;
    // A mode-3 input policy throws geo_error on a rejected position; nothing else fails.
    const position_item& forward(const position_item& position) override;
    const position_item& inverse(const position_item& position) override;
    // Projected without the engineering bit, of the source's reference.
    bool accepts_source(const position_item& position) const override;
    // With the engineering bit, of the target's reference.
    bool accepts_target(const position_item& position) const override;

private:
    void take_kinds(std::uint16_t projected_kind);

    std::unique_ptr<transform> forward_transform_;
    std::unique_ptr<transform> inverse_transform_;
};

} // namespace Vyk::geo2
