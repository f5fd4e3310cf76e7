#pragma once
// The point-to-point computation every projection, shift and conversion of the
// library implements. A transform knows kind words, never CRS names or ids.
// Transforms live on the heap with one owner; copies come from clone().
#include "geo2/operations/position_item.h"

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

namespace Vyk::geo2 {

// The 32-bit tag of four characters, the first in the most significant byte:
// make_tag("comb") == 0x636F6D62. Built by hand because the value of a
// multi-character literal is up to the compiler.
constexpr std::uint32_t make_tag(const char (&text)[5])
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

class transform
{
public:
    virtual ~transform() = default;

    // One point from the source kind to the target kind. How a point outside
    // the domain is reported is the class's own (grid transforms throw
    // undefined_result); the base adds no failure.
    virtual point3 apply(const point3& in) = 0;
    // An independent copy; throws only what allocation throws.
    virtual std::unique_ptr<transform> clone() const = 0;
    // A new transform for the reverse direction, kinds swapped.
    virtual std::unique_ptr<transform> inverse() const = 0;
    virtual std::uint16_t source_kind() const { return 0; }
    virtual std::uint16_t target_kind() const { return 0; }
    // The concrete class: compare with typeid(combine) and the like.
    virtual const std::type_info& type() const = 0;
    // The EPSG method code; negated by a class that runs its method backwards; 0 when none.
    virtual std::int32_t epsg_code() const { return 0; }
    virtual std::string method_name() const { return {}; }
    virtual std::uint32_t tag() const { return make_tag("null"); }

protected:
    transform() = default;
    transform(const transform&) = default;
    transform& operator=(const transform&) = default;
};

} // namespace Vyk::geo2
