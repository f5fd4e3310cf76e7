#pragma once
// How an operation reaches the network it belongs to (the coordinate manager
// implements it). An operation holds its owner as a plain pointer; the owner
// outlives the operations it holds.
#include "geo2/operations/position_item.h"

#include <cstdint>
#include <string>

namespace Vyk::geo2 {

class error_policy;
class operation;

class operation_owner
{
public:
    virtual ~operation_owner() = default;

    // Lookups return null when nothing fits; none throws.
    // An operation of that kind with an endpoint of that CRS id and kind.
    virtual operation* find_operation(std::int32_t kind, std::uint16_t kind_flags, std::int32_t crs_id) = 0;
    virtual operation* find_operation_by_name(std::int32_t kind, std::uint16_t kind_flags,
                                              const std::string& crs_name) = 0;
    // An operation of any kind with an endpoint of that CRS id and kind.
    virtual operation* find_any_operation(std::uint16_t kind_flags, std::int32_t crs_id) = 0;
    virtual operation* find_any_operation_by_name(std::uint16_t kind_flags, const std::string& crs_name) = 0;
    // An operation of that kind that belongs to that CRS.
    virtual operation* find_operation_for_crs(std::int32_t kind, std::int32_t crs_id) = 0;
    virtual operation* find_operation_for_crs_name(std::int32_t kind, const std::string& crs_name) = 0;
    // Brings the position, in place, to that CRS and kind.
    virtual void solve(position_item& position, std::int32_t crs_id, std::uint16_t kind_flags) = 0;
    virtual void solve_by_name(position_item& position, const std::string& crs_name, std::uint16_t kind_flags) = 0;
    // The owner's policies; once given a mode other than 0 they take precedence
    // over the operations' own.
    virtual void set_grid_error_mode(std::int32_t mode) = 0;
    virtual error_policy& grid_error_policy() = 0;
    virtual void set_input_error_mode(std::int32_t mode) = 0;
    virtual error_policy& input_error_policy() = 0;

protected:
    operation_owner() = default;
    operation_owner(const operation_owner&) = default;
    operation_owner& operator=(const operation_owner&) = default;
};

} // namespace Vyk::geo2
