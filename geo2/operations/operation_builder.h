#pragma once
// Mix-in base of the items (datums, transformations, projections, vertical
// models) that create their own operation and own it.
#include "geo2/operations/operation.h"

#include <cstdint>
#include <memory>

namespace Vyk::geo2 {

class operation_builder
{
public:
    operation_builder() = default;
    // The operation is neither shared nor cloned: the copy holds none.
    operation_builder(const operation_builder&) {}
    // Takes the other's operation; the other holds none.
    operation_builder(operation_builder&& other) noexcept = default;
    // Holds a clone of the other's operation (none when it has none); throws
    // what the clone throws, leaving this builder unchanged.
    operation_builder& operator=(const operation_builder& other);
    operation_builder& operator=(operation_builder&& other) noexcept = default;
    virtual ~operation_builder() = default;

    // A new operation for the item; null when the item makes none.
    virtual std::unique_ptr<operation> create_operation() = 0;
    // The kind code of the operation the item makes.
    virtual std::int32_t operation_kind() const = 0;

    // create_operation, then the previous operation deleted and the new one
    // kept and returned (null when none); throws what create_operation throws,
    // keeping the previous operation.
    operation* build_operation();
    void reset() { built_operation.reset(); }
    void swap(operation_builder& other) noexcept { built_operation.swap(other.built_operation); }
    operation* held_operation() const { return built_operation.get(); }

protected:
    std::unique_ptr<operation> built_operation;
};

} // namespace Vyk::geo2
