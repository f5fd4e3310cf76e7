/*
 * Tests the validity checks applied to grid values, by mask and by range, and the parser for
 * hexadecimal numbers. Both checks can be scaled by a factor, which changes their limits along
 * with the data.
 */
#include "geo2/grids/grid_checks.h"

#include <gtest/gtest.h>

#include <string>

namespace Vyk::geo2 {

TEST(GridMaskCheck, RejectsValuesNearTheMask)
{
    const grid_mask_check check(-88.8888);
    // A value 0.00005 from the mask is still rejected, while one 0.0002 away passes.
    EXPECT_FALSE(check.is_valid(-88.88885));
    EXPECT_FALSE(check.is_valid(-88.8888));
    EXPECT_TRUE(check.is_valid(-88.8886));
    EXPECT_FALSE(check.is_valid(1.0, -88.8888));
    EXPECT_FALSE(check.is_valid(-88.8888, 1.0));
    EXPECT_TRUE(check.is_valid(1.0, 2.0));
}

TEST(GridMaskCheck, ZeroFactorLeavesTheMask)
{
    grid_mask_check check(-88.8888);
    // A zero factor is replaced by 1, as it would otherwise turn the mask into 0.
    check.apply_factor(0.0);
    EXPECT_EQ(check.factor(), 1.0);
    EXPECT_EQ(check.mask_value(), -88.8888);
    check.apply_factor(2.0);
    EXPECT_EQ(check.mask_value(), -177.7776);
}

TEST(GridMinMaxCheck, ClosedRangeAndScaling)
{
    grid_min_max_check check(-10.0, 10.0, 0.0, 5.0);
    EXPECT_TRUE(check.is_valid(-10.0));
    EXPECT_TRUE(check.is_valid(10.0));
    EXPECT_FALSE(check.is_valid(10.000001));
    EXPECT_TRUE(check.is_valid(10.0, 5.0));
    EXPECT_FALSE(check.is_valid(0.0, 5.1));

    // A negative factor swaps the limits: -10 and 10 become 20 and -20, which are stored in
    // ascending order.
    check.apply_factors(-2.0, 0.0);
    EXPECT_EQ(check.minimums().first, -20.0);
    EXPECT_EQ(check.maximums().first, 20.0);
    EXPECT_EQ(check.factors().second, 1.0);
    grid_min_max_check shifted(1.0, 3.0, 0.0, 0.0);
    shifted.apply_factors(-1.0, 1.0);
    EXPECT_EQ(shifted.minimums().first, -3.0);
    EXPECT_EQ(shifted.maximums().first, -1.0);
}

TEST(ReadHexNumber, DigitsAndErrors)
{
    EXPECT_EQ(read_hex_number("00FF"), (hex_number{255, 0}));
    EXPECT_EQ(read_hex_number("fF"), (hex_number{255, 0}));
    EXPECT_EQ(read_hex_number(""), (hex_number{0, 0}));
    // The result is a low and a high 64-bit half. Sixteen zeros move the 1 into the high half;
    // thirty-two push it out without an error.
    EXPECT_EQ(read_hex_number("1" + std::string(32, '0')), (hex_number{0, 0}));
    EXPECT_EQ(read_hex_number("1" + std::string(16, '0')), (hex_number{0, 1}));
    try {
        read_hex_number("0x1F");
        FAIL() << "no hex_error";
    } catch (const hex_error& e) {
        EXPECT_STREQ(e.what(), "illegal character in hex conversion");
    }
}

} // namespace Vyk::geo2
