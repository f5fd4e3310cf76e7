#include "geo2/wkt/wkt_number.h"

#include "core/string_utils.h"
#include "geo2/items/unit_of_measure.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace Vyk::geo2 {

namespace wkt_number_detail {
// Digit counts up to this go through std::to_chars.
constexpr int max_fast_digits = 64;
} // namespace wkt_number_detail

namespace {

// Digits plus extra decimals without overflowing an int.
int number_with_extra(long long digits, std::int32_t extra)
{
    const long long sum = digits + extra;
    return sum > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(sum);
}

bool number_in_scientific_range(double m)
{
    return m > 1e-16 && (m < 1e-5 || m > 1e8);
}

int balanced_digits(double m)
{
    if (number_in_scientific_range(m))
        return 9;
    if (m > 100000.0)
        return 4;
    if (m > 1000.0)
        return 6;
    if (m > 1.0)
        return 10;
    return 12;
}

} // namespace

precision::number_format precision::format_for(double x) const
{
    const double m = std::fabs(x);
    if (m <= 1e-16)
        return {0, std::ios_base::fixed};
    return {digits(m), number_in_scientific_range(m) ? std::ios_base::scientific : std::ios_base::fixed};
}

int balanced_precision::digits(double m) const
{
    return number_with_extra(balanced_digits(m), extra);
}

int unit_based_precision::digits(double m) const
{
    const unit_type_t kind = unit_.kind();
    const double f = unit_.factor();
    // A factor from a file may be anything; only a finite one above 0 says
    // how fine the unit is.
    if (kind == 0 || kind == 10 || !std::isfinite(f) || f <= 0.0)
        return number_with_extra(balanced_digits(m), extra);
    double r = unit_epsilon; // 0.1 mm on the Earth's surface, in radians
    if (kind == 1 || kind == 11)
        r = 1e-4;
    else if (kind == 4 || kind == 14)
        r = 5e-7;
    double ratio_log = std::log10(r / f);
    // r / f leaves the double range only for factors near its ends; the
    // difference of the logarithms is then finite.
    if (!std::isfinite(ratio_log))
        ratio_log = std::log10(r) - std::log10(f);
    long long d = std::lround(std::ceil(std::log10(0.95) - ratio_log));
    if (d < 0)
        d = 0;
    return number_with_extra(d, extra);
}

namespace wkt {

std::string format_number(double x, const precision& policy)
{
    if (std::fabs(x) <= 2.220446049250313e-16)
        return "0";
    const precision::number_format format = policy.format_for(x);
    const bool scientific = format.notation == std::ios_base::scientific;
    // The digits printf gives, without a stream per number. A fixed number
    // here is below 1e8 in magnitude, so 32 places besides the digits hold
    // any text; other digit counts and non-finite values take the stream.
    char buffer[wkt_number_detail::max_fast_digits + 32];
    if (format.digits >= 0 && format.digits <= wkt_number_detail::max_fast_digits && std::isfinite(x) &&
        (scientific || format.notation == std::ios_base::fixed)) {
        const std::to_chars_result written =
            std::to_chars(buffer, buffer + sizeof buffer, x,
                          scientific ? std::chars_format::scientific : std::chars_format::fixed, format.digits);
        if (written.ec == std::errc()) {
            const char* end = written.ptr;
            if (!scientific && std::memchr(buffer, '.', static_cast<std::size_t>(end - buffer)) != nullptr) {
                while (end[-1] == '0')
                    --end;
                if (end[-1] == '.')
                    --end;
            }
            return std::string(static_cast<const char*>(buffer), end);
        }
    }
    std::string text = ToString(x, format.digits, static_cast<int>(format.notation));
    if (text.find_first_of("eE") != std::string::npos || text.find('.') == std::string::npos)
        return text;
    const std::size_t last = text.find_last_not_of('0');
    text.erase(last + 1);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

std::string format_number(double x, std::int32_t fixed_digits, std::int32_t extra_decimals)
{
    if (fixed_digits >= 0)
        return format_number(x, fixed_precision(fixed_digits));
    return format_number(x, balanced_precision(extra_decimals));
}

} // namespace wkt
} // namespace Vyk::geo2
