#pragma once
// One edge of the operation network: carries a point between a source and a
// target endpoint in either direction. The endpoints cache the last pair
// computed, so a point asked for twice is computed once; operations are used
// by one thread at a time.
//
// Forward contract (inverse mirrors it, source and target exchanged):
//  1. a position the source does not accept goes through the input policy
//     (reject_forward) and lands in the target;
//  2. when needs_forward is false, the target is returned as it is;
//  3. the position is stored in the source;
//  4. the subclass computes the target, stores it and returns it.
// forward and inverse may be handed their own endpoint (result_by_id does):
// read the input point before storing anything.
// The per-point members return references to the endpoints and never allocate.
// Members not marked otherwise never fail; forward, inverse and everything
// that runs them (step, the step_toward forms, result_by_id, the conversions)
// pass on what the subclass's computation and a mode-3 policy (geo_error) throw.
#include "geo2/operations/error_policy.h"
#include "geo2/operations/geo_error.h"
#include "geo2/operations/position_item.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vyk::geo2 {

class operation_owner;

// Operation kind codes.
namespace operation_kind_code {
inline constexpr std::int32_t null_operation = 0;
inline constexpr std::int32_t geodetic_datum = 1;
inline constexpr std::int32_t vertical_datum = 2;
inline constexpr std::int32_t engineering_datum = 3;
inline constexpr std::int32_t transformation_matrix = 4;
inline constexpr std::int32_t transformation_poly = 5;
inline constexpr std::int32_t transformation_grid = 6;
inline constexpr std::int32_t transformation_geo = 7;
inline constexpr std::int32_t map_projection = 8;
inline constexpr std::int32_t grid_position = 9;
inline constexpr std::int32_t grid_height = 10;
inline constexpr std::int32_t tin_position = 11;
inline constexpr std::int32_t tin_height = 12;
inline constexpr std::int32_t fixed_shift = 13;
inline constexpr std::int32_t norway_offshore = 14;
} // namespace operation_kind_code

class operation
{
public:
    // Both endpoints named and of their kind, id -1, no value; links -1; no
    // owner; both policies pass through (mode 1).
    operation(std::uint16_t source_kind, std::uint16_t target_kind, const std::string& source_name,
              const std::string& target_name, std::int32_t kind);
    virtual ~operation() = default;

    // "operation_null" ... "operation_norway_offshore"; "??" for any other code.
    static std::string kind_name(std::int32_t code);

    // Lets go of the transforms and sub-operations the subclass holds.
    virtual void release() = 0;
    virtual std::unique_ptr<operation> clone() const = 0;
    // Stores the position's point in each endpoint that accepts it; returns
    // whether the target did.
    virtual bool set_position(const position_item& position);
    virtual void set_position_from_point(const point3& point, std::int32_t crs_id, std::uint16_t crs_kind);
    virtual void set_position_from_text(const point3& point, const std::string& crs_name, std::uint16_t crs_kind);
    // The endpoint's point, computed from the other endpoint when needed;
    // throws undefined_result when neither endpoint matches or holds a value.
    virtual point3 result_by_id(std::int32_t crs_id, std::uint16_t crs_kind);
    virtual point3 result_by_name(const std::string& crs_name, std::uint16_t crs_kind);
    virtual void set_owner(operation_owner* new_owner);
    // Lookups return this or null.
    virtual operation* find_by_id(std::int32_t op_kind, std::uint16_t crs_kind, std::int32_t crs_id);
    virtual operation* find_by_name(std::int32_t op_kind, std::uint16_t crs_kind, const std::string& crs_name);
    virtual operation* match_endpoint_id(std::uint16_t crs_kind, std::int32_t crs_id);
    virtual operation* match_endpoint_name(std::uint16_t crs_kind, const std::string& crs_name);
    virtual operation* match_link_id(std::int32_t link_id);
    virtual operation* match_kind_and_crs(std::int32_t op_kind, std::int32_t crs_id);
    // Whether the other operation accepts this one's target or source; false for null.
    virtual bool shares_endpoint(const operation* other) const;
    // source_link = n, target_link = n + 1; returns n + 2.
    virtual std::int32_t assign_link_ids(std::int32_t n);
    // Appends the links of the matching endpoints; returns the list's length.
    virtual std::int32_t endpoint_ids(std::int32_t crs_id, std::uint16_t crs_kind, std::vector<std::int32_t>& list);
    virtual std::int32_t endpoint_ids_by_name(const std::string& crs_name, std::uint16_t crs_kind,
                                              std::vector<std::int32_t>& list);
    // forward when the source accepts the position, else inverse when the
    // target does, else the position itself.
    virtual const position_item& step(const position_item& position);
    // false when both links are below link_id; else the position takes the
    // step's result (its name too, for the name forms) and the answer is
    // whether it now matches.
    virtual bool step_toward_id(position_item& position, std::int32_t link_id, std::int32_t crs_id,
                                std::uint16_t crs_kind);
    virtual bool step_toward_name(position_item& position, std::int32_t link_id, const std::string& crs_name,
                                  std::uint16_t crs_kind);
    // Source to target; returns the target endpoint. What the policies throw
    // and what the subclass's computation throws passes through.
    virtual const position_item& forward(const position_item& position) = 0;
    // false when link_id is below both links; else as step_toward_id.
    virtual bool step_back_toward_id(position_item& position, std::int32_t link_id, std::int32_t crs_id,
                                     std::uint16_t crs_kind);
    virtual bool step_back_toward_name(position_item& position, std::int32_t link_id, const std::string& crs_name,
                                       std::uint16_t crs_kind);
    // Target to source; returns the source endpoint.
    virtual const position_item& inverse(const position_item& position) = 0;
    virtual bool has_value_at_id(std::int32_t crs_id, std::uint16_t crs_kind) const;
    virtual bool has_value_at_name(const std::string& crs_name, std::uint16_t crs_kind) const;
    virtual bool has_value() const;
    virtual bool has_endpoint_id(std::int32_t crs_id, std::uint16_t crs_kind) const;
    virtual bool has_endpoint_name(const std::string& crs_name, std::uint16_t crs_kind) const;
    // Forgets both cached values.
    virtual void reset_endpoints();
    // Appends the links of the endpoints holding a value; returns how many (0 to 2).
    virtual std::int32_t valid_link_ids(std::vector<std::int32_t>& list) const;
    // The endpoint holding a value of that CRS and kind; throws undefined_result when none.
    virtual const position_item& valid_endpoint(std::int32_t crs_id, std::uint16_t crs_kind) const;
    // false when the target holds a value computed from this very point.
    virtual bool needs_forward(const point3& point) const;
    virtual bool needs_inverse(const point3& point) const;
    // Whether the stored direction runs from source datum to target datum
    // (true) or the opposite (false); grid shifts override both.
    virtual bool runs_forward(std::int32_t source_datum, std::int32_t target_datum) const;
    virtual bool runs_reversed(std::int32_t source_datum, std::int32_t target_datum) const;
    virtual void set_crs_name(const std::string& name);
    virtual void set_crs_id(std::int32_t id);
    virtual void set_endpoint_names(const std::string& first, const std::string& second, bool reversed);
    virtual void set_endpoint_ids(std::int32_t first, std::int32_t second, bool reversed);
    // Id 0 or more and a name.
    virtual bool source_defined() const;
    virtual bool target_defined() const;
    virtual bool accepts_source(const position_item& position) const;
    virtual bool accepts_target(const position_item& position) const;
    virtual bool compatible(const position_item& position, const position_item& reference) const;
    // Compatible, or converted through the owner's datum operation toward a
    // geographic (else geocentric) reference; false when that is impossible.
    virtual bool convertible(position_item& position, const position_item& reference);
    virtual bool prepare_kind(position_item& position, const position_item& reference);
    // The position brought to the reference's geographic (geocentric) kind by
    // the owner's geodetic datum operation; true when nothing was needed,
    // false when no such operation exists. What that operation throws passes through.
    virtual bool convert_to_geographic(position_item& position, const position_item& reference);
    virtual bool convert_to_geocentric(position_item& position, const position_item& reference);

    // The source id when 0 or more, else the target id when 0 or more, else -1.
    std::int32_t first_crs_id() const;
    std::string first_crs_name() const;
    // The endpoint when it holds a value; throws undefined_result otherwise.
    const position_item& source_value() const;
    const position_item& target_value() const;
    // kind = (value & mask) | (kind & ~mask), with the new kind's tolerance.
    void set_source_kind_bits(std::uint16_t value, std::uint16_t mask);
    void set_target_kind_bits(std::uint16_t value, std::uint16_t mask);

    // The owner's lookups; null without an owner.
    operation* owner_find_operation(std::int32_t op_kind, std::uint16_t crs_kind, std::int32_t crs_id) const;
    operation* owner_find_operation_by_name(std::int32_t op_kind, std::uint16_t crs_kind,
                                            const std::string& crs_name) const;
    operation* owner_find_any_operation(std::uint16_t crs_kind, std::int32_t crs_id) const;
    operation* owner_find_any_operation_by_name(std::uint16_t crs_kind, const std::string& crs_name) const;
    operation* owner_find_operation_for_crs(std::int32_t op_kind, std::int32_t crs_id) const;

    // A failed value through the owner's policy when the owner has one of mode
    // other than 0, else through the operation's own; mode 3 throws geo_error.
    point3 report_grid_error(const point3& value, bool z_only);
    point3 report_input_error(const point3& value, bool z_only);

    std::int32_t kind;
    operation_owner* owner = nullptr;
    std::int32_t source_link = -1;
    std::int32_t target_link = -1;
    position_item source;
    position_item target;
    // Scratch positions of the subclasses; never copied or swapped.
    position_item work_a;
    position_item work_b;
    error_policy grid_policy{1};
    error_policy input_policy{1};

protected:
    // Copies everything but the work positions, the owner pointer included.
    operation(const operation& other);
    operation& operator=(const operation& other);
    void swap(operation& other) noexcept;

    // Step 1 of the contract: the rejected position's point through the input
    // policy (its message composed on the policy applied, naming the target),
    // stored in the target (forward) or the source (inverse), which is returned.
    const position_item& reject_forward(const position_item& position);
    const position_item& reject_inverse(const position_item& position);

private:
    error_policy& chosen_policy(bool grid);
};

} // namespace Vyk::geo2
