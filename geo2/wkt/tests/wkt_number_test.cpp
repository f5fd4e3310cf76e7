// Number texts under the three precision policies.
#include "geo2/items/unit_of_measure.h"
#include "geo2/wkt/wkt_number.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace Vyk::geo2::wkt_number_tests {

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
        EXPECT_EQ(wkt::format_number(x, -1, -1), text);
    }
    EXPECT_EQ(balanced_precision(-3).extra, 0);
    EXPECT_EQ(balanced_precision(0).digits(std::numeric_limits<double>::quiet_NaN()), 12);
    EXPECT_EQ(wkt::format_number(1.25, balanced_precision(2)), "1.25");
    EXPECT_EQ(balanced_precision(2).digits(2.0), 12);
}

TEST(WktNumber, FormatSpecByMagnitude)
{
    const balanced_precision policy(0);
    EXPECT_EQ(policy.format_for(1e-16).digits, 0);
    EXPECT_EQ(policy.format_for(-1e-6).notation, std::ios_base::scientific);
    EXPECT_EQ(policy.format_for(1e-5).notation, std::ios_base::fixed);
    EXPECT_EQ(policy.format_for(1e8).notation, std::ios_base::fixed);
    EXPECT_EQ(policy.format_for(1e8 + 1).notation, std::ios_base::scientific);
}

TEST(WktNumber, FixedPrecision)
{
    EXPECT_EQ(wkt::format_number(2.5, fixed_precision(3)), "2.5");
    EXPECT_EQ(wkt::format_number(2.0, fixed_precision(3)), "2");
    EXPECT_EQ(wkt::format_number(2.0, 3, -1), "2");
    EXPECT_EQ(wkt::format_number(2.0004, 3, 9), "2");
}

struct unit_case
{
    const char* name;
    unit_type_t kind;
    double factor;
    int digits;
};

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
    for (const double factor : {0.0, -1.0, nan, inf}) {
        SCOPED_TRACE(factor);
        unit_of_measure unit;
        unit.set_kind(unit_kind_length);
        unit.set_factor(factor);
        for (const double m : {1e-7, 0.5, 50.0, 5000.0, 5e5, 5e9})
            EXPECT_EQ(unit_based_precision(unit, 1).digits(m), balanced_precision(1).digits(m));
    }
    unit_of_measure none;
    none.set_kind(unit_kind_none);
    none.set_factor(1000.0);
    EXPECT_EQ(unit_based_precision(none, 0).digits(5000.0), 6);
    none.set_kind(10);
    EXPECT_EQ(unit_based_precision(none, 0).digits(5000.0), 6);

    // Far below its base unit the count is 0 before the extra decimals.
    unit_of_measure tiny;
    tiny.set_kind(unit_kind_angle);
    tiny.set_factor(1e-300);
    EXPECT_EQ(unit_based_precision(tiny, 0).digits(1.0), 0);
    EXPECT_EQ(unit_based_precision(tiny, 3).digits(1.0), 3);
    // Near the ends of the double range the digits stay finite.
    tiny.set_factor(std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(unit_based_precision(tiny, 3).digits(1.0), 3);
    tiny.set_factor(std::numeric_limits<double>::max());
    EXPECT_GT(unit_based_precision(tiny, 0).digits(1.0), 300);
}

} // namespace Vyk::geo2::wkt_number_tests
