/*
 * Tests node values against a null value or against closed limits, and turns hexadecimal text into
 * a 128-bit number. In both checks the pair test passes only when each component passes. Scaling
 * multiplies the stored mask or limits in place, so a second call acts on values that are already
 * scaled, while the remembered factor is the one last given.
 */
#include "geo2/grids/grid_checks.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vyk::geo2 {

namespace grid_checks_detail {
constexpr double mask_tolerance = 0.0001;
} // namespace grid_checks_detail

bool grid_mask_check::is_valid(double value) const
{
    // Written so that a NaN (unordered) counts as valid.
    return !(std::fabs(mask_value_ - value) <= grid_checks_detail::mask_tolerance);
}

bool grid_mask_check::is_valid(double x, double y) const
{
    return is_valid(x) && is_valid(y);
}

void grid_mask_check::apply_factor(double factor)
{
    if (factor == 0.0)
        factor = 1.0;
    factor_ = factor;
    mask_value_ *= factor;
}

grid_min_max_check::grid_min_max_check(double x_min, double x_max, double y_min, double y_max)
    : minimums_(std::min(x_min, x_max), std::min(y_min, y_max)),
      maximums_(std::max(x_min, x_max), std::max(y_min, y_max))
{
}

// A NaN fails both comparisons and is rejected here, unlike in the mask check.
bool grid_min_max_check::is_valid(double value) const
{
    return minimums_.first <= value && value <= maximums_.first;
}

bool grid_min_max_check::is_valid(double x, double y) const
{
    return minimums_.first <= x && x <= maximums_.first && minimums_.second <= y && y <= maximums_.second;
}

void grid_min_max_check::apply_factors(double x_factor, double y_factor)
{
    if (x_factor == 0.0)
        x_factor = 1.0;
    if (y_factor == 0.0)
        y_factor = 1.0;
    factors_ = {x_factor, y_factor};
    minimums_.first *= x_factor;
    maximums_.first *= x_factor;
    minimums_.second *= y_factor;
    maximums_.second *= y_factor;
    // A negative factor turns a range around: 2 to 5 times -1 gives -2 to -5, swapped back to -5
    // to -2.
    if (minimums_.first > maximums_.first)
        std::swap(minimums_.first, maximums_.first);
    if (minimums_.second > maximums_.second)
        std::swap(minimums_.second, maximums_.second);
}

hex_number read_hex_number(std::string text)
{
    hex_number value;
    for (const char c : text) {
        std::uint64_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint64_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint64_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint64_t>(c - 'a' + 10);
        else
            throw hex_error();
        // The top four bits of the low half must move up before the low half is shifted, or they
        // would be lost.
        value.high = (value.high << 4) | (value.low >> 60);
        value.low = (value.low << 4) | digit;
    }
    return value;
}

} // namespace Vyk::geo2
