#include "server_results/sonar_names.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

TEST(SonarNames, Manufacturers)
{
    EXPECT_EQ(sonar_manufacturer_name(0), "Unknown");
    EXPECT_EQ(sonar_manufacturer_name(2), "Kongsberg");
    EXPECT_EQ(sonar_manufacturer_name(27), "SMD");
    // Several of these lie inside the listed range 0 to 27: a listed id need not have a name.
    for (std::uint32_t unnamed : {7u, 8u, 10u, 12u, 15u, 17u, 20u, 28u, 0xFFFFFFFFu})
        EXPECT_EQ(sonar_manufacturer_name(unnamed), "??") << unnamed;

    std::vector<std::int32_t> all(28);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(sonar_manufacturer_ids(), all);
}

TEST(SonarNames, ModelsOfManufacturers)
{
    // A manufacturer without models gives an empty list, and so do the unnamed 7 and the negative
    // id.
    EXPECT_TRUE(sonar_models_of_manufacturer(9).empty());
    EXPECT_TRUE(sonar_models_of_manufacturer(11).empty());
    EXPECT_TRUE(sonar_models_of_manufacturer(7).empty());
    EXPECT_TRUE(sonar_models_of_manufacturer(-1).empty());
    EXPECT_EQ(sonar_models_of_manufacturer(0), std::vector<std::int32_t>{0});
    EXPECT_EQ(sonar_models_of_manufacturer(4), (std::vector<std::int32_t>{4000, 4001, 4002}));
    EXPECT_EQ(sonar_models_of_manufacturer(22).size(), 13u);

    // Every listed model has a name; 900 has one but belongs to nobody.
    for (std::int32_t manufacturer : sonar_manufacturer_ids()) {
        for (std::int32_t model : sonar_models_of_manufacturer(manufacturer)) {
            EXPECT_NE(sonar_model_name(static_cast<std::uint32_t>(model)), "??") << model;
            EXPECT_NE(model, 900);
        }
    }
    EXPECT_EQ(sonar_model_name(900), "BlueView Imaging");
    EXPECT_EQ(sonar_model_name(0), "Unknown");
    EXPECT_EQ(sonar_model_name(8125), "8125H");
    EXPECT_EQ(sonar_model_name(204080), "EM2040P");
    EXPECT_EQ(sonar_model_name(901), "??");
}

TEST(SonarNames, FormatNamesAndCategories)
{
    struct Case
    {
        std::uint32_t format;
        const char* name;
        std::int32_t category;
    };
    // Name and category are found independently: 10016 has no name but category 4, while 10017 has
    // neither and falls back to 0.
    const Case cases[] = {
        {0, "Unknown", 0},
        {2036, "Gemini SDK v2.0.36", 12},
        {10000, "8xxx Snippets", 2},
        {10016, "??", 4},
        {10213, "EA440 Sub Bottom Profile", 8},
        {10214, "KMALL MRZ", 11},
        {10600, "Edgetech Sub Bottom Profiling", 8},
        {10700, "Innomar SES 2000 Sub Bottom Profiling", 8},
        {11000, "Nortek DVL500 DF3 Data", 9},
        {20210300, "Solution Message v2021.03.00", 10},
        {10017, "??", 0},
        {1, "??", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(sonar_format_name(c.format), c.name);
        EXPECT_EQ(sonar_format_category(c.format), c.category);
    }
}

TEST(SonarNames, WaterColumnKindsAndFlags)
{
    EXPECT_EQ(sonar_format_water_column_kind(10211), 2);
    EXPECT_EQ(sonar_format_water_column_kind(10215), 2);
    EXPECT_EQ(sonar_format_water_column_kind(10303), 1);
    EXPECT_EQ(sonar_format_water_column_kind(10009), 0);

    struct Case
    {
        std::uint32_t format;
        bool first, second, third, fourth;
    };
    const Case cases[] = {
        {10000, true, false, true, true},  {10401, true, false, true, true},   {10015, true, false, true, false},
        {10210, true, true, false, false}, {11100, true, false, false, false}, {10002, false, false, false, false},
        {0, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Each output starts as the opposite of what is expected, so a flag the function leaves
        // unwritten fails the test. For 10002 all four start true and must come back false.
        bool first = !c.first, second = !c.second, third = !c.third, fourth = !c.fourth;
        sonar_format_flags(c.format, first, second, third, fourth);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        EXPECT_EQ(third, c.third);
        EXPECT_EQ(fourth, c.fourth);
    }
}
