/*
 * Holds a mode and a message that together decide what happens to a value that could not be
 * computed. The message matters only in mode 3, where it becomes the exception's text.
 */
#include "geo2/operations/error_policy.h"

#include "geo2/operations/geo_error.h"
#include "geo2/operations/operation.h"

#include <limits>
#include <utility>

namespace Vyk::geo2 {

void error_policy::set_mode(std::int32_t mode)
{
    mode_ = mode;
    // Emptying the text means a message has to be set or composed after the mode, not before.
    message_.clear();
}

void error_policy::compose_message(const position_item& input, const position_item& expected, const operation& op)
{
    message_ = "Invalid Input in operation: " + operation::kind_name(op.kind) + ", input: " + input.to_text() +
               ", expected: " + expected.to_text();
}

point3 error_policy::apply(const point3& value, bool z_only) const
{
    point3 result = value;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    switch (mode_) {
    case 2:
        // With z_only, (1, 2, 3) becomes (1, 2, NaN).
        if (!z_only)
            result.x = result.y = nan;
        result.z = nan;
        break;
    case 3:
        throw geo_error(message_.empty() ? std::string("Unknown error") : message_);
    default:
        break;
    }
    return result;
}

void error_policy::swap(error_policy& other) noexcept
{
    std::swap(mode_, other.mode_);
    message_.swap(other.message_);
}

} // namespace Vyk::geo2
