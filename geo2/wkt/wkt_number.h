#pragma once
// The text of every number written into WKT: fixed or scientific notation by
// magnitude, a digit count after the decimal point chosen by a precision
// policy, insignificant trailing zeros removed. Texts use the classic locale.
#include <cstdint>
#include <ios>
#include <string>

namespace Vyk::geo2 {

class unit_of_measure;

class precision
{
public:
    struct number_format
    {
        int digits;
        std::ios_base::fmtflags notation; // std::ios_base::fixed or scientific
    };

    virtual ~precision() = default;
    // Digits after the decimal point for a number of magnitude `m` (>= 0, or NaN).
    virtual int digits(double m) const = 0;

    // 0 digits fixed for |x| <= 1e-16; otherwise scientific below 1e-5 and
    // above 1e8, fixed between, with digits(|x|).
    number_format format_spec(double x) const;
};

// Decimals added to what a policy derives; a negative request counts as 0.
class with_extra_decimals
{
public:
    explicit with_extra_decimals(std::int32_t extra_decimals) : extra(extra_decimals < 0 ? 0 : extra_decimals) {}
    std::int32_t extra;
};

class fixed_precision : public precision
{
public:
    explicit fixed_precision(std::int32_t digit_count) : count(digit_count) {}
    int digits(double) const override { return count; }
    std::int32_t count;
};

// 9 digits in the scientific range, then 4, 6, 10 or 12 as the magnitude
// falls through 1e5, 1e3 and 1; plus the extra decimals.
class balanced_precision : public precision, public with_extra_decimals
{
public:
    explicit balanced_precision(std::int32_t extra_decimals) : with_extra_decimals(extra_decimals) {}
    int digits(double m) const override;
};

// Enough digits to show a tenth of a millimetre (length kinds), half a
// microsecond (time kinds) or 0.1 mm on the Earth's surface (angles, scales
// and the rest) in the unit, plus the extra decimals. A unit of kind 0 or 10,
// or whose factor is not a finite number above 0, takes the balanced rule.
// The unit is not owned and must outlive the policy.
class unit_based_precision : public precision, public with_extra_decimals
{
public:
    unit_based_precision(const unit_of_measure& unit, std::int32_t extra_decimals)
        : with_extra_decimals(extra_decimals), unit_(unit)
    {
    }
    int digits(double m) const override;

private:
    const unit_of_measure& unit_;
};

namespace wkt {

// "0" for |x| <= 2^-52; otherwise x in the policy's notation and digits,
// trailing zeros (and then a trailing point) removed from a fixed text.
// Never fails but for a failed allocation.
std::string format_number(double x, const precision& policy);
// fixed_precision(fixed_digits) when fixed_digits >= 0, otherwise
// balanced_precision(extra_decimals); (-1, -1) is balanced without extras.
std::string format_number(double x, std::int32_t fixed_digits, std::int32_t extra_decimals);
// format_number(x, -1, -1): balanced, no extra decimals.
std::string number_text(double x);

} // namespace wkt
} // namespace Vyk::geo2
