#pragma once
// Adds a constant shift to a position of any kind: forward adds it, the
// inverse subtracts it. Only the CRS identity is tested, never the kind, so
// one offset serves heights, geographic and projected positions alike.
#include "geo2/operations/operation.h"
#include "geo2/operations/point3.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk::geo2 {

class fixed_shift_operation : public operation
{
public:
    // Both endpoints named crs_name and given crs_id. Never fails.
    fixed_shift_operation(const point3& shift, const std::string& crs_name, std::int32_t crs_id);
    // Source and target named and numbered apart. Never fails.
    fixed_shift_operation(const point3& shift, const std::string& source_name, const std::string& target_name,
                          std::int32_t source_id, std::int32_t target_id);
    fixed_shift_operation(const fixed_shift_operation& other);
    fixed_shift_operation& operator=(const fixed_shift_operation&) = delete;

    // Makes the operation an identity.
    void release() override;
    std::unique_ptr<operation> clone() const override;
    // Always recompute (no cache check); a position of another CRS goes
    // through the input policy, whose mode 3 throws geo_error.
    const position_item& forward(const position_item& position) override;
    const position_item& inverse(const position_item& position) override;
    // Same CRS (ids when both are set, else names); the kind is not tested.
    bool accepts_source(const position_item& position) const override;
    bool accepts_target(const position_item& position) const override;
    // This when op_kind is the fixed-shift kind and the id (name) is either
    // endpoint's; null otherwise. find_by_id ignores the CRS kind.
    operation* match_kind_and_crs(std::int32_t op_kind, std::int32_t crs_id) override;
    operation* find_by_id(std::int32_t op_kind, std::uint16_t crs_kind, std::int32_t crs_id) override;
    operation* find_by_name(std::int32_t op_kind, std::uint16_t crs_kind, const std::string& crs_name) override;

    point3 shift;
};

} // namespace Vyk::geo2
