#include "geo2/items/dms_angle.h"

#include "core/unicode.h"

#include <boost/format.hpp>

#include <cmath>
#include <initializer_list>

namespace Vyk::geo2 {

namespace dms_angle_detail {

// Whole degrees beyond this do not fit the 32-bit field.
constexpr double whole_degrees_limit = 4294967296.0;

// |v| rounded to the decimals, halves away from zero, with v's sign.
double round_to(double value, double scale)
{
    return std::copysign(std::round(std::fabs(value) * scale) / scale, value);
}

// The whole part of a non-negative field value; 0 for anything the field
// cannot hold (NaN from an absurd number of decimals), never undefined.
std::uint32_t whole_part(double value)
{
    return value >= 0.0 && value < whole_degrees_limit ? static_cast<std::uint32_t>(value) : 0u;
}

// Arguments 1-7 the latitude, 8-14 the longitude; the decimal degrees and
// minutes and the whole seconds are passed and not printed.
std::string format_position(const char* format, const dms_position& position)
{
    boost::format text(format);
    const auto feed = [&text](const dms_angle& angle, const char* letter) {
        text % angle.degrees % angle.decimal_degrees % angle.minutes % angle.decimal_minutes % angle.seconds %
            angle.decimal_seconds % letter;
    };
    feed(position.latitude, position.latitude.negative ? "S" : "N");
    feed(position.longitude, position.longitude.negative ? "W" : "E");
    return text.str();
}

// The degree sign is U+00B0, C2 B0 in UTF-8.
constexpr const char* lat_lon_format = "%1$3d\xC2\xB0%3$02d'%6$06.3f\"%7$s %8$3d\xC2\xB0%10$02d'%13$06.3f\"%14$s";
constexpr const char* lon_lat_format = "%8$3d\xC2\xB0%10$02d'%13$06.3f\"%14$s %1$3d\xC2\xB0%3$02d'%6$06.3f\"%7$s";

// The integral part toward zero, as modf gives it.
double integral_part(double value)
{
    double whole = 0.0;
    std::modf(value, &whole);
    return whole;
}

} // namespace dms_angle_detail

dms_angle::dms_angle(double angle_degrees)
{
    const double magnitude = std::fabs(angle_degrees);
    // NaN fails this test too. Such an angle stays all zero rather than
    // truncating out of range.
    if (!(magnitude < dms_angle_detail::whole_degrees_limit))
        return;
    decimal_degrees = magnitude;
    const double whole = std::floor(magnitude);
    degrees = static_cast<std::uint32_t>(whole);
    // Microseconds of arc, below 3 600 000 000, so they fit 32 bits.
    const auto micro = static_cast<std::uint32_t>((magnitude - whole) * 60.0 * 60.0 * 1000000.0);
    decimal_seconds = static_cast<double>(micro % 60000000u) / 1000000.0;
    seconds = static_cast<std::uint32_t>(decimal_seconds);
    decimal_minutes = static_cast<double>(micro % 3600000000u) / 60000000.0;
    minutes = static_cast<std::uint32_t>(decimal_minutes);
    negative = angle_degrees < -1e-10;
}

void dms_angle::round(int decimals, int last_field)
{
    using dms_angle_detail::whole_part;
    const double scale = std::pow(10.0, decimals);

    decimal_seconds = dms_angle_detail::round_to(decimal_seconds, scale);
    if (decimal_seconds >= 60.0) {
        decimal_seconds = 0.0;
        if (last_field == dms_last_seconds) {
            seconds = 0;
            ++minutes;
            if (minutes > 59) {
                minutes = 0;
                ++degrees;
                if (degrees >= 360)
                    degrees = 0;
            }
        }
    } else if (last_field == dms_last_seconds) {
        seconds = decimal_seconds >= 59.5 ? 0u : whole_part(decimal_seconds + 0.5);
    }

    decimal_minutes = dms_angle_detail::round_to(decimal_minutes, scale);
    if (decimal_minutes >= 60.0) {
        decimal_minutes = 0.0;
        if (last_field == dms_last_minutes) {
            ++degrees;
            minutes = 0;
            if (degrees >= 360)
                degrees = 0;
        }
    } else if (last_field == dms_last_minutes) {
        minutes = decimal_minutes >= 59.5 ? 0u : whole_part(decimal_minutes + 0.5);
    }

    decimal_degrees = dms_angle_detail::round_to(decimal_degrees, scale);
    if (decimal_degrees >= 360.0) {
        decimal_degrees = 0.0;
        if (last_field == dms_last_degrees)
            degrees = 0;
    } else if (last_field == dms_last_degrees) {
        degrees = decimal_degrees >= 359.5 ? 0u : whole_part(decimal_degrees + 0.5);
    }
}

void dms_angle::trim(int decimals)
{
    const double half = 0.5 / std::pow(10.0, decimals);
    for (double* field : {&decimal_degrees, &decimal_minutes, &decimal_seconds}) {
        if (*field > half)
            *field -= half;
    }
}

dms_position dms_position::rounded(int decimals, int last_field) const
{
    dms_position copy = *this;
    copy.longitude.round(decimals, last_field);
    copy.latitude.round(decimals, last_field);
    return copy;
}

dms_position dms_position::trimmed(int decimals) const
{
    dms_position copy = *this;
    copy.longitude.trim(decimals);
    copy.latitude.trim(decimals);
    return copy;
}

std::string dms_position::text_lat_lon() const
{
    return dms_angle_detail::format_position(dms_angle_detail::lat_lon_format, *this);
}

std::string dms_position::text_lon_lat() const
{
    return dms_angle_detail::format_position(dms_angle_detail::lon_lat_format, *this);
}

// Boost.Format over char16_t has no numeric facets; the narrow text converts.
std::u16string dms_position::wtext_lat_lon() const { return Utf8ToWide(text_lat_lon()); }
std::u16string dms_position::wtext_lon_lat() const { return Utf8ToWide(text_lon_lat()); }

double dms_to_degrees(double packed)
{
    const double a = dms_angle_detail::integral_part(packed);
    const double hundred = 100.0 * packed;
    double minutes_whole = dms_angle_detail::integral_part(hundred);
    // 100x just short of a whole number is that number in the decimal notation
    // the value was written in (valid seconds keep the fraction below 0.6).
    const double next = minutes_whole + (packed < 0.0 ? -1.0 : 1.0);
    if (std::fabs(next - hundred) < 1e-9)
        minutes_whole = next;
    const double b = minutes_whole - 100.0 * a;
    return (10000.0 * packed - (100.0 * b + 10000.0 * a)) / 3600.0 + (b / 60.0 + a);
}

double packed_dms_to_degrees(double packed)
{
    const double a = dms_angle_detail::integral_part(packed / 10000.0);
    const double b = dms_angle_detail::integral_part(packed / 100.0) - 100.0 * a;
    return (packed - (100.0 * b + 10000.0 * a)) / 3600.0 + (b / 60.0 + a);
}

double dm_to_degrees(double packed)
{
    const double a = dms_angle_detail::integral_part(packed);
    return (100.0 * packed - 100.0 * a) / 60.0 + a;
}

double packed_dm_to_degrees(double packed)
{
    const double a = dms_angle_detail::integral_part(packed / 100.0);
    return (packed - 100.0 * a) / 60.0 + a;
}

double degrees_to_dms(double degrees, int decimals)
{
    dms_angle angle(degrees);
    angle.round(decimals, dms_last_seconds);
    const double packed = angle.degrees + angle.minutes / 100.0 + angle.decimal_seconds / 10000.0;
    return angle.negative ? -packed : packed;
}

double degrees_to_packed_dms(double degrees, int decimals) { return degrees_to_dms(degrees, decimals) * 10000.0; }

double degrees_to_dm(double degrees, int decimals)
{
    dms_angle angle(degrees);
    angle.round(decimals, dms_last_minutes);
    const double packed = angle.degrees + angle.decimal_minutes / 100.0;
    return angle.negative ? -packed : packed;
}

double degrees_to_packed_dm(double degrees, int decimals) { return degrees_to_dm(degrees, decimals) * 100.0; }

} // namespace Vyk::geo2
