// Number texts under the three precision policies.
#include "core/string_utils.h"
#include "geo2/items/unit_of_measure.h"
#include "geo2/wkt/wkt_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace Vyk::geo2::wkt_number_tests {

// Pins the text for each range of magnitude. Values within about 2.2e-16 of zero print as "0", so
// -2e-16 vanishes while 3e-16 survives. From 1e-5 up to 1e8 the notation is fixed and trailing
// zeros go; outside that range it is scientific with nine decimals, zeros included.
TEST(WktNumber, BalancedWithoutExtraDecimals)
{
    const std::vector<std::pair<double, std::string>> cases = {
        {0.0, "0"},
        {1e-17, "0"},
        {-2e-16, "0"},
        {3e-16, "3.000000000e-16"},
        {6378137.0, "6378137"},
        {298.257223563, "298.257223563"},
        {0.0174532925199433, "0.01745329252"},
        {-1234.5, "-1234.5"},
        {100000.0, "100000"},
        {1000.5, "1000.5"},
        // The mantissa keeps its zeros, the exponent its sign and two digits.
        {1.5e-6, "1.500000000e-06"},
        {1e9, "1.000000000e+09"},
        {2e-10, "2.000000000e-10"},
        {1.5e10, "1.500000000e+10"},
        {123456789.0, "1.234567890e+08"},
        {99999999.0, "99999999"},
        {1.0, "1"},
        {0.5, "0.5"},
    };
    for (const auto& [x, text] : cases) {
        SCOPED_TRACE(x);
        EXPECT_EQ(wkt::format_number(x, balanced_precision(0)), text);
        // The overload with two integers falls back to the balanced rule when both are negative.
        EXPECT_EQ(wkt::format_number(x, -1, -1), text);
    }
    // A negative number of extra decimals is raised to 0, and a NaN still gets a definite digit
    // count.
    EXPECT_EQ(balanced_precision(-3).extra, 0);
    EXPECT_EQ(balanced_precision(0).digits(std::numeric_limits<double>::quiet_NaN()), 12);
    EXPECT_EQ(wkt::format_number(1.25, balanced_precision(2)), "1.25");
    EXPECT_EQ(balanced_precision(2).digits(2.0), 12);
}

// The notation depends on the magnitude without its sign. Both limits belong to the fixed range:
// 1e-5 and 1e8 are fixed, while 1e-6 and 1e8 + 1 are scientific.
TEST(WktNumber, FormatSpecByMagnitude)
{
    const balanced_precision policy(0);
    EXPECT_EQ(policy.format_spec(1e-16).digits, 0);
    EXPECT_EQ(policy.format_spec(-1e-6).notation, std::ios_base::scientific);
    EXPECT_EQ(policy.format_spec(1e-5).notation, std::ios_base::fixed);
    EXPECT_EQ(policy.format_spec(1e8).notation, std::ios_base::fixed);
    EXPECT_EQ(policy.format_spec(1e8 + 1).notation, std::ios_base::scientific);
}

TEST(WktNumber, FixedPrecision)
{
    EXPECT_EQ(wkt::format_number(2.5, fixed_precision(3)), "2.5");
    EXPECT_EQ(wkt::format_number(2.0, fixed_precision(3)), "2");
    EXPECT_EQ(wkt::format_number(2.0, 3, -1), "2");
    // The fixed count wins when both integers are given: three decimals turn 2.0004 into 2.000 and
    // then "2", whereas nine would have kept the 4.
    EXPECT_EQ(wkt::format_number(2.0004, 3, 9), "2");
}

// One row of the unit table: digits is the decimal count expected for a value of 1.0 without extra
// decimals.
struct unit_case
{
    const char* name;
    unit_type_t kind;
    double factor;
    int digits;
};

// The expected counts follow a base per kind (4 for length, 7 for time, 11 for angle and scale)
// plus log10 of the factor, cut toward zero. A kilometre gives 4 + 3 = 7, a degree 11 - 1 = 10
// from a logarithm of -1.76, and a year 7 + 7 = 14 from 7.5. Rounding the logarithm up or down
// instead would break some of these rows.
TEST(WktNumber, UnitBasedDigits)
{
    const std::vector<unit_case> cases = {
        {"metre", unit_kind_length, 1.0, 4},
        {"foot", unit_kind_length, 0.3048, 4},
        {"kilometre", unit_kind_length, 1000.0, 7},
        {"second", unit_kind_time, 1.0, 7},
        {"year", unit_kind_time, 31556925.445, 14},
        {"degree", unit_kind_angle, 0.0174532925199433, 10},
        {"arc-second", unit_kind_angle, 4.84813681109536e-06, 6},
        {"radian", unit_kind_angle, 1.0, 11},
        {"unity", unit_kind_scale, 1.0, 11},
        {"parts per million", unit_kind_scale, 1e-6, 5},
        {"metre per year", 11, 1.0, 4},
        {"second per year", 14, 1.0, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unit_of_measure unit;
        unit.set_kind(c.kind);
        unit.set_factor(c.factor);
        EXPECT_EQ(unit_based_precision(unit, 0).digits(1.0), c.digits);
        // Extra decimals are added on top of the count that the unit gives.
        EXPECT_EQ(unit_based_precision(unit, 2).digits(1.0), c.digits + 2);
    }
    unit_of_measure metre;
    metre.set_kind(unit_kind_length);
    metre.set_factor(1.0);
    EXPECT_EQ(wkt::format_number(1234.56789, unit_based_precision(metre, 0)), "1234.5679");
}

TEST(WktNumber, UnitsWithoutASensibleFactorTakeTheBalancedRule)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A logarithm of these factors would be undefined or infinite, so the unit is ignored and the
    // count must equal the balanced one at magnitudes on both sides of its notation limits.
    for (const double factor : {0.0, -1.0, nan, inf}) {
        SCOPED_TRACE(factor);
        unit_of_measure unit;
        unit.set_kind(unit_kind_length);
        unit.set_factor(factor);
        for (const double m : {1e-7, 0.5, 50.0, 5000.0, 5e5, 5e9})
            EXPECT_EQ(unit_based_precision(unit, 1).digits(m), balanced_precision(1).digits(m));
    }
    // Here the factor is valid but the kind is not one with a base count, so 1000 must not
    // influence the result.
    unit_of_measure none;
    none.set_kind(unit_kind_none);
    none.set_factor(1000.0);
    EXPECT_EQ(unit_based_precision(none, 0).digits(5000.0), 6);
    none.set_kind(10);
    EXPECT_EQ(unit_based_precision(none, 0).digits(5000.0), 6);

    // Far below its base unit the count is 0 before the extra decimals.
    unit_of_measure tiny;
    // By the angle rule this would be 11 - 300 = -289, which is raised to 0. The extra decimals
    // come after that step; added before it, they would be lost and the second check would give 0
    // instead of 3.
    tiny.set_kind(unit_kind_angle);
    tiny.set_factor(1e-300);
    EXPECT_EQ(unit_based_precision(tiny, 0).digits(1.0), 0);
    EXPECT_EQ(unit_based_precision(tiny, 3).digits(1.0), 3);
    // Near the ends of the double range the digits stay finite.
    tiny.set_factor(std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(unit_based_precision(tiny, 3).digits(1.0), 3);
    tiny.set_factor(std::numeric_limits<double>::max());
    // The largest double is about 1.8e308, so the count is near 11 + 308 = 319. Code that formats
    // with it must cope with that many decimals.
    EXPECT_GT(unit_based_precision(tiny, 0).digits(1.0), 300);
}

// The number text as it was made through a string stream: the form every
// written WKT text was built with, which the faster path must match byte for
// byte (written trees are compared and hashed).
std::string stream_form(double x, const precision& policy)
{
    // NaN fails this comparison and goes on to the formatting below.
    if (std::fabs(x) <= 2.220446049250313e-16)
        return "0";
    const precision::number_format format = policy.format_spec(x);
    std::string text = ToString(x, format.digits, static_cast<int>(format.notation));
    // Stripping zeros is only right after a decimal point. It would turn "100000" into "1" and an
    // exponent of e+10 into e+1; "inf" and "nan" also leave here, having no point.
    if (text.find_first_of("eE") != std::string::npos || text.find('.') == std::string::npos)
        return text;
    // The point stops the search at the latest, so zeros of the integer part stay: "100.000"
    // becomes "100." and then "100".
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

unit_of_measure unit_for_sweep(unit_type_t kind, double factor)
{
    unit_of_measure unit;
    unit.set_kind(kind);
    unit.set_factor(factor);
    return unit;
}

// Compares format_number with stream_form for every pairing of policy and value. The policies
// include negative digit counts and counts above 300, and the values combine a hand-picked list
// with 4000 random ones, so a change to the formatting that alters a single character shows up
// here.
TEST(WktNumber, TextsMatchTheStreamFormOverAwkwardValuesAndARandomSweep)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double max = std::numeric_limits<double>::max();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const unit_of_measure metre = unit_for_sweep(unit_kind_length, 1.0);
    const unit_of_measure foot = unit_for_sweep(unit_kind_length, 0.3048);
    const unit_of_measure degree = unit_for_sweep(unit_kind_angle, 0.0174532925199433);
    const unit_of_measure year = unit_for_sweep(unit_kind_time, 31556925.445);
    const unit_of_measure ppm = unit_for_sweep(unit_kind_scale, 1e-6);
    const unit_of_measure huge = unit_for_sweep(unit_kind_angle, max); // more than 300 digits

    std::vector<std::unique_ptr<precision>> policies;
    for (const int digits : {-3, -1, 0, 1, 2, 3, 4, 6, 8, 10, 12, 15, 16, 17, 19, 20, 25, 40, 63, 64, 65, 70, 120})
        policies.push_back(std::make_unique<fixed_precision>(digits));
    for (const int extra : {0, 1, 2, 3, 6, 40, 60})
        policies.push_back(std::make_unique<balanced_precision>(extra));
    for (const unit_of_measure* unit : {&metre, &foot, &degree, &year, &ppm, &huge})
        for (const int extra : {0, 3, 6})
            policies.push_back(std::make_unique<unit_based_precision>(*unit, extra));

    // Ties of the decimal rounding, the edges of the notations and of the
    // zero test, the texts the writer's tests pin, the ends of the double
    // range and values that are not numbers.
    const std::vector<double> awkward = {
        0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 0.0625, 1.0 / 3.0, 2.0 / 3.0, 0.05, 0.15, 0.25, 0.35,
        1.005, 2.675, 1.0000000000000002, 0.9999999999999999, 9.5, 99.5, 999.5, 99999999.5, 99999999.0,
        100000000.0, 100000000.00000001, 100000001.0, 1e-5, 9.999999999999999e-6, 1.0000000000000001e-5,
        1e-16, 1.0000000000000001e-16, 2.220446049250313e-16, 2.2204460492503135e-16, 3e-16, -3e-16,
        1000.0, 1000.0000000000001, 100000.0, 100000.00000000001, 1.0, 1.0000000000000004,
        6378137.0, 6377563.396, 6378293.645208759, 298.257223563, 299.3249646, 300.8017,
        0.0174532925199433, 0.017453292519943295, 57.29577951308232, 31556925.445, 542.06, -125.157,
        446.448, -20.489, 0.9996, 0.9996012717, 0.3048, 0.30480060960121924, 4.84813681109536e-06,
        4.9212598425196852, 1e-20, 1.5e-6, 123456789.0, 1e300, -1e300, 1e308, max, -max, tiny, -tiny,
        2.2250738585072014e-308, 5e-324, inf, -inf, nan, -nan,
    };

    // The fixed seed makes the sweep repeatable with a given standard library, so a reported
    // mismatch can be reproduced.
    std::mt19937_64 random(20261215);
    std::vector<double> sweep = awkward;
    std::uniform_real_distribution<double> exponent(-20.0, 20.0);
    std::uniform_real_distribution<double> unit_interval(-1.0, 1.0);
    std::uniform_int_distribution<std::int64_t> decimals(-99999999, 99999999);
    for (int i = 0; i < 1000; ++i) {
        // Any bit pattern, a value of any magnitude, and short decimals
        // (which land on and beside rounding ties).
        const std::uint64_t bits = random();
        double any = 0.0;
        // Copying the bytes is the defined way to view the bits as a double. The result may be
        // infinite, NaN or subnormal, which the other three generators do not aim for.
        std::memcpy(&any, &bits, sizeof any);
        sweep.push_back(any);
        sweep.push_back(unit_interval(random) * std::pow(10.0, exponent(random)));
        // Dividing by 1000 gives values up to 99999.999 with three decimals; the next line gives
        // values below 1 with up to eight.
        sweep.push_back(static_cast<double>(decimals(random)) / 1000.0);
        sweep.push_back(static_cast<double>(decimals(random)) / 1e8);
    }

    int mismatches = 0;
    for (const auto& policy : policies) {
        for (const double x : sweep) {
            const std::string fast = wkt::format_number(x, *policy);
            const std::string stream = stream_form(x, *policy);
            // The counter rises only when the texts differ, because && skips the increment
            // otherwise. Just the first 20 mismatches are printed, so a broad failure does not
            // flood the log, and the final check still sees the full count.
            if (fast != stream && ++mismatches <= 20)
                ADD_FAILURE() << "x " << ToString(x, 17, static_cast<int>(std::ios_base::scientific)) << " digits "
                              << policy->format_spec(x).digits << ": " << fast << " instead of " << stream;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace Vyk::geo2::wkt_number_tests

namespace Vyk::geo2 {

TEST(WktNumber, NumberTextIsBalancedWithoutExtras)
{
    // The values cover zero, the fixed range and scientific notation at both ends, so number_text
    // has to agree with the balanced rule in each of its branches.
    for (const double x : {0.0, 6378137.0, 0.0174532925199433, 1.5e-6, 123456789.0, -1234.5})
        EXPECT_EQ(wkt::number_text(x), wkt::format_number(x, balanced_precision(0))) << x;
    EXPECT_EQ(wkt::number_text(0.0174532925199433), "0.01745329252");
}

} // namespace Vyk::geo2
