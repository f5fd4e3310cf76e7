#include "geo2/wkt/wkt_number.h"

#include "core/string_utils.h"
#include "geo2/items/unit_of_measure.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

namespace Vyk::geo2 {

namespace wkt_number_detail {
// Digit counts up to this go through std::to_chars.
constexpr int max_fast_digits = 64;

// Half a unit of the d-th decimal, d = 0 to 22.
constexpr double half_decimal_unit[] = {0.5,   0.5e-1,  0.5e-2,  0.5e-3,  0.5e-4,  0.5e-5,  0.5e-6,  0.5e-7,
                                        0.5e-8, 0.5e-9,  0.5e-10, 0.5e-11, 0.5e-12, 0.5e-13, 0.5e-14, 0.5e-15,
                                        0.5e-16, 0.5e-17, 0.5e-18, 0.5e-19, 0.5e-20, 0.5e-21, 0.5e-22};

// Powers of ten exact as doubles.
constexpr double power_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The fixed text of x rounded to `digits` decimals, trailing zeros removed,
// for the common number that is a short decimal D = n / 10^k (k <= digits)
// reading back as x; null for the others. D lies within half the spacing s
// of the doubles at x of x's exact value; with s at most half a unit of the
// last decimal asked, D is the nearest number of that many decimals to the
// exact value, and so the rounding the stream would print.
const char* short_fixed_text(double x, int digits, char* buffer)
{
    if (digits < 0 || digits > 22)
        return nullptr;
    const double m = std::fabs(x);
    const double spacing = std::nextafter(m, std::numeric_limits<double>::infinity()) - m;
    if (!(spacing <= half_decimal_unit[digits]))
        return nullptr;
    // 10^k must also fit the integer type below.
    for (int k = 0; k <= digits && k <= 19; ++k) {
        const double scaled = m * power_of_ten[k];
        if (!(scaled < 9007199254740992.0)) // n must be exact
            return nullptr;
        const double n = std::round(scaled);
        // Both operands exact: the quotient is D correctly rounded.
        if (n / power_of_ten[k] != m)
            continue;
        const auto whole = static_cast<std::uint64_t>(n);
        const auto unit = static_cast<std::uint64_t>(power_of_ten[k]);
        char* out = buffer;
        if (x < 0.0)
            *out++ = '-';
        out = std::to_chars(out, out + 24, whole / unit).ptr;
        std::uint64_t fraction = whole % unit;
        if (fraction != 0) {
            int places = k;
            while (fraction % 10 == 0) {
                fraction /= 10;
                --places;
            }
            *out++ = '.';
            for (int i = places - 1; i >= 0; --i) {
                out[i] = static_cast<char>('0' + fraction % 10);
                fraction /= 10;
            }
            out += places;
        }
        return out;
    }
    return nullptr;
}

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

precision::number_format precision::format_spec(double x) const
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
    // Written in scientific notation the digits count from the first one:
    // shifted by the exponent they keep the same fineness (a false northing
    // of 5.63e14 with 4 decimals moved by hundreds of kilometres).
    if (number_in_scientific_range(m) && m > 1.0 && std::isfinite(m))
        return std::min(number_with_extra(d + static_cast<long long>(std::floor(std::log10(m))), extra), 16);
    return number_with_extra(d, extra);
}

namespace wkt {

std::string format_number(double x, const precision& policy)
{
    if (std::fabs(x) <= 2.220446049250313e-16)
        return "0";
    const precision::number_format format = policy.format_spec(x);
    const bool scientific = format.notation == std::ios_base::scientific;
    // The digits printf gives, without a stream per number. A fixed number
    // here is below 1e8 in magnitude, so 32 places besides the digits hold
    // any text; other digit counts and non-finite values take the stream.
    char buffer[wkt_number_detail::max_fast_digits + 32];
    if (!scientific && format.notation == std::ios_base::fixed && std::isfinite(x)) {
        // Most numbers written are short decimals: printed without rounding.
        if (const char* end = wkt_number_detail::short_fixed_text(x, format.digits, buffer))
            return std::string(static_cast<const char*>(buffer), end);
    }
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

std::string number_text(double x)
{
    return format_number(x, -1, -1);
}

} // namespace wkt
} // namespace Vyk::geo2
