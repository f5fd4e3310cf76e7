#pragma once
// The edge a projected coordinate system adds to the operation network:
// geographic radians of its datum (source, kind 274) to its grid metres
// (target, kind 4116) through a map projection run forward, or back through
// its inverse, optionally followed on the grid side by one further operation
// (a correction grid). The projections are cloned once when set; no point
// allocates. When a projection or the follow-on throws, both endpoints lose
// their values before the exception goes on, so the cache never pairs a new
// input with an old result.
#include "geo2/operations/operation.h"
#include "geo2/operations/transform.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk::geo2 {

class projection_operation : public operation
{
public:
    // Kind 8, endpoints 274 and 4116 without names; set_projection(projection).
    // Throws std::bad_alloc, and what the projection's inverse throws.
    explicit projection_operation(const transform* projection);
    // The same, taking the follow-on over.
    projection_operation(const transform* projection, std::unique_ptr<operation> follow_on);
    // The operation part, clones of the projection pair and of the follow-on.
    projection_operation(const projection_operation& other);
    ~projection_operation() override = default;

    // Nothing when projection is the held forward projection; otherwise both
    // held projections are replaced by a clone of it and its inverse (none
    // for null). Throws what clone and inverse throw.
    void set_projection(const transform* projection);
    const transform* forward_projection() const { return forward_projection_.get(); }
    const transform* inverse_projection() const { return inverse_projection_.get(); }
    operation* follow_on() const { return follow_on_.get(); }

    void release() override;
    std::unique_ptr<operation> clone() const override;
    void set_owner(operation_owner* new_owner) override;
    // Source n, the follow-on from n + 1, the target the number after it.
    std::int32_t assign_link_ids(std::int32_t n) override;
    // Throw invalid_transformation without the projection of that direction;
    // pass on what the projection, the follow-on and a mode-3 input policy
    // (geo_error) throw.
    const position_item& forward(const position_item& position) override;
    const position_item& inverse(const position_item& position) override;
    void reset_endpoints() override;
    void set_crs_name(const std::string& name) override;
    void set_crs_id(std::int32_t id) override;
    // Geographic (projected) kind bit and the same reference as the endpoint.
    bool accepts_source(const position_item& position) const override;
    bool accepts_target(const position_item& position) const override;

private:
    std::unique_ptr<transform> forward_projection_;
    std::unique_ptr<transform> inverse_projection_;
    std::unique_ptr<operation> follow_on_;
};

} // namespace Vyk::geo2
