#include "geo2/wkt/tests/fake_epsg.h"
#include "geo2/wkt/wkt_epoch.h"

#include <gtest/gtest.h>

#include <string>

namespace Vyk::geo2::test {

namespace {

const std::string time_dependent =
    R"(PARAM_MT["time_dependent_position_vector",PARAMETER["dx",0.05],PARAMETER["rate_dx",0.001],)"
    R"(PARAMETER["t_0",2010],PARAMETER["t_trans",2015]])";
const std::string frozen = R"(PARAM_MT["position_vector",PARAMETER["dx",0.06],AUTHORITY["EPSG","1033"]])";

std::string helmert_transform(const std::string& name, const std::string& method)
{
    return R"(TRANSFORM[")" + name + R"(",GEOGCS["A"],GEOGCS["B"],)" + method + R"(,AUTHORITY["EPSG","1234"]])";
}

} // namespace

TEST(wkt_epoch_test, the_time_dependent_param_mt_is_replaced_and_the_authority_stays_last)
{
    const wkt_object node(frozen);
    wkt_object tree(helmert_transform("first", time_dependent) + "," + helmert_transform("second", time_dependent));
    ASSERT_TRUE(wkt::replace_time_dependent_param_mt(tree, *node.child_at(0)));
    EXPECT_EQ(tree.to_string(false), R"(TRANSFORM["first",GEOGCS["A"],GEOGCS["B"],)" + frozen +
                                         R"(,AUTHORITY["EPSG","1234"]],)" +
                                         helmert_transform("second", time_dependent));

    wkt_object none(R"(GEOGCS["A"])");
    EXPECT_FALSE(wkt::replace_time_dependent_param_mt(none, *node.child_at(0)));
    EXPECT_EQ(none.to_string(false), R"(GEOGCS["A"])");
}

TEST(wkt_epoch_test, projection_names_become_canonical)
{
    const fake_epsg epsg;
    struct case_
    {
        std::string text;
        std::string expected;
    };
    const case_ cases[] = {
        {R"(PROJCS["p",PROJECTION["Transverse Mercator"]])", R"(PROJCS["p",PROJECTION["Transverse_Mercator"]])"},
        {R"(PROJCS["p",PROJECTION["Gauss Kruger",AUTHORITY["EPSG","9807"]]])",
         R"(PROJCS["p",PROJECTION["Transverse_Mercator",AUTHORITY["EPSG","9807"]]])"},
        {R"(PROJCS["p",PROJECTION["Odd name",AUTHORITY["EPSG","1"]]])",
         R"(PROJCS["p",PROJECTION["Odd_name",AUTHORITY["EPSG","1"]]])"},
        {"GEOGCS[\"A\",\n  UNIT[\"degree\",0.0174532925199433]]", R"(GEOGCS["A",UNIT["degree",0.0174532925199433]])"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wkt::normalize_projection_name(&epsg, c.text), c.expected) << c.text;
    EXPECT_EQ(wkt::normalize_projection_name(nullptr, cases[1].text),
              R"(PROJCS["p",PROJECTION["Gauss_Kruger",AUTHORITY["EPSG","9807"]]])");
}

} // namespace Vyk::geo2::test
