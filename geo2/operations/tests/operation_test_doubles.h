#pragma once
// Stand-ins for tests (and the geodesy benchmark): an operation and a
// transform that add a fixed offset, and an owner over a list of operations
// with its two policies. Later libraries test their operations against the
// same owner.
#include "geo2/operations/error_policy.h"
#include "geo2/operations/operation.h"
#include "geo2/operations/operation_owner.h"
#include "geo2/operations/transform.h"

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace Vyk::geo2::test_doubles {

// The internal kinds the tests use most.
inline constexpr std::uint16_t kGeographic = 0x0112;
inline constexpr std::uint16_t kGeocentric = 0x1011;
inline constexpr std::uint16_t kProjected = 0x1014;
inline constexpr std::uint16_t kEngineering = 0x1018;

// An endpoint's CRS as the doubles take it.
struct endpoint_layout {
    std::int32_t crs_id;
    std::uint16_t kind;
    std::string name = {};
};

// Forward adds the offset, inverse subtracts it, by the operation contract:
// a rejected input goes through the input policy, a repeated point is served
// from the endpoints, and computations are counted.
class offset_operation : public operation
{
public:
    offset_operation(std::int32_t op_kind, const endpoint_layout& from, const endpoint_layout& to, const point3& offset)
        : operation(from.kind, to.kind, from.name, to.name, op_kind), offset(offset)
    {
        source.crs_id = from.crs_id;
        target.crs_id = to.crs_id;
    }
    offset_operation(const offset_operation&) = default;
    offset_operation& operator=(const offset_operation&) = default;

    void release() override {}
    std::unique_ptr<operation> clone() const override { return std::make_unique<offset_operation>(*this); }

    const position_item& forward(const position_item& position) override
    {
        if (!accepts_source(position))
            return reject_forward(position);
        if (!needs_forward(position.point()))
            return target;
        const point3 in = position.point();
        source.set_point(in);
        target.set_point({in.x + offset.x, in.y + offset.y, in.z + offset.z});
        ++computed;
        return target;
    }

    const position_item& inverse(const position_item& position) override
    {
        if (!accepts_target(position))
            return reject_inverse(position);
        if (!needs_inverse(position.point()))
            return source;
        const point3 in = position.point();
        target.set_point(in);
        source.set_point({in.x - offset.x, in.y - offset.y, in.z - offset.z});
        ++computed;
        return source;
    }

    using operation::swap;

    point3 offset;
    int computed = 0;
};

// x, y, z + offset between two kinds; its inverse subtracts.
class offset_transform : public transform
{
public:
    offset_transform(const point3& offset, std::uint16_t from = 0, std::uint16_t to = 0)
        : offset(offset), from(from), to(to)
    {
    }

    point3 apply(const point3& in) override { return {in.x + offset.x, in.y + offset.y, in.z + offset.z}; }
    std::unique_ptr<transform> clone() const override { return std::make_unique<offset_transform>(*this); }
    std::unique_ptr<transform> inverse() const override
    {
        return std::make_unique<offset_transform>(point3{-offset.x, -offset.y, -offset.z}, to, from);
    }
    std::uint16_t source_kind() const override { return from; }
    std::uint16_t target_kind() const override { return to; }
    const std::type_info& type() const override { return typeid(offset_transform); }
    std::uint32_t tag() const override { return make_tag("toff"); }

    point3 offset;
    std::uint16_t from;
    std::uint16_t to;
};

// An operation_owner over a list of operations it does not own. Lookups take
// the first operation that fits; solve steps the position through the list
// until it matches.
class owner_double : public operation_owner
{
public:
    // Files the operation and makes this its owner.
    void adopt(operation& op)
    {
        operations.push_back(&op);
        op.set_owner(this);
    }

    operation* find_operation(std::int32_t kind, std::uint16_t kind_flags, std::int32_t crs_id) override
    {
        return first([&](operation& op) { return op.kind == kind && op.has_endpoint_id(crs_id, kind_flags); });
    }
    operation* find_operation_by_name(std::int32_t kind, std::uint16_t kind_flags,
                                      const std::string& crs_name) override
    {
        return first([&](operation& op) { return op.kind == kind && op.has_endpoint_name(crs_name, kind_flags); });
    }
    operation* find_any_operation(std::uint16_t kind_flags, std::int32_t crs_id) override
    {
        return first([&](operation& op) { return op.has_endpoint_id(crs_id, kind_flags); });
    }
    operation* find_any_operation_by_name(std::uint16_t kind_flags, const std::string& crs_name) override
    {
        return first([&](operation& op) { return op.has_endpoint_name(crs_name, kind_flags); });
    }
    operation* find_operation_for_crs(std::int32_t kind, std::int32_t crs_id) override
    {
        return first([&](operation& op) { return op.kind == kind && op.first_crs_id() == crs_id; });
    }
    operation* find_operation_for_crs_name(std::int32_t kind, const std::string& crs_name) override
    {
        return first([&](operation& op) { return op.kind == kind && op.first_crs_name() == crs_name; });
    }
    void solve(position_item& position, std::int32_t crs_id, std::uint16_t kind_flags) override
    {
        for (operation* op : operations) {
            if (position.matches_id(crs_id, kind_flags))
                return;
            position.copy_coordinates(op->step(position));
        }
    }
    void solve_by_name(position_item& position, const std::string& crs_name, std::uint16_t kind_flags) override
    {
        for (operation* op : operations) {
            if (position.matches_name(crs_name, kind_flags))
                return;
            position.copy_coordinates(op->step(position));
        }
    }
    void set_grid_error_mode(std::int32_t mode) override { grid_policy.set_mode(mode); }
    error_policy& grid_error_policy() override { return grid_policy; }
    void set_input_error_mode(std::int32_t mode) override { input_policy.set_mode(mode); }
    error_policy& input_error_policy() override { return input_policy; }

    std::vector<operation*> operations;
    error_policy grid_policy{0};
    error_policy input_policy{0};

private:
    template <class Test>
    operation* first(Test test) const
    {
        const auto it = std::find_if(operations.begin(), operations.end(), [&](operation* op) { return test(*op); });
        return it == operations.end() ? nullptr : *it;
    }
};

} // namespace Vyk::geo2::test_doubles
