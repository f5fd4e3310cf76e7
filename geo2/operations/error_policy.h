#pragma once
// What becomes of a value an operation cannot compute properly (a failed grid
// or TIN lookup, an input that belongs to neither endpoint): pass it through,
// make it NaN, or throw.
#include "geo2/operations/position_item.h"

#include <cstdint>
#include <string>

namespace Vyk::geo2 {

class operation;

class error_policy
{
public:
    // 0 not set (an owner's policy leaves the choice to the operation's own),
    // 1 pass through, 2 NaN, 3 throw; any other mode passes through.
    explicit error_policy(std::int32_t mode = 0) : mode_(mode) {}
    virtual ~error_policy() = default;
    error_policy(const error_policy&) = default;
    error_policy& operator=(const error_policy&) = default;

    // Sets the mode and empties the message. Never fails.
    void set_mode(std::int32_t mode);
    std::int32_t mode() const { return mode_; }
    void set_message(const std::string& text) { message_ = text; }
    const std::string& message() const { return message_; }
    // "Invalid Input in operation: <kind name>, input: <input>, expected: <expected>".
    void compose_message(const position_item& input, const position_item& expected, const operation& op);
    // Mode 2: NaN in z only, or in all three; mode 3: throws geo_error with the
    // message ("Unknown error" when empty); else the value unchanged.
    point3 apply(const point3& value, bool z_only) const;
    void swap(error_policy& other) noexcept;

private:
    std::int32_t mode_ = 0;
    std::string message_;
};

} // namespace Vyk::geo2
