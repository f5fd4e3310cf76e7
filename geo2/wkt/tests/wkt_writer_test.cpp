// The writer's SPHEROID, PRIMEM and UNIT nodes and its number texts.
#include "geo2/wkt/wkt_writer.h"

#include "geo2/items/datum_ellipsoid.h"
#include "geo2/items/datum_meridian.h"
#include "geo2/items/unit_of_measure.h"

#include <gtest/gtest.h>

namespace wkt_writer_test {

using namespace Vyk::geo2;

// Each row pairs a unit with the exact node text expected for it. Code 0 and code -1 both leave
// AUTHORITY out, so the name "EPSG" is not enough to get one.
TEST(WktWriter, Units)
{
    const wkt_writer writer(0);
    struct unit_case
    {
        unit_of_measure unit;
        const char* text;
    };
    const unit_case cases[] = {
        {unit_of_measure("metre", "", unit_kind_length, 1.0, "EPSG", 9001),
         R"(UNIT["meter",1,AUTHORITY["EPSG","9001"]])"},
        {unit_of_measure("degree", "", unit_kind_angle, 0.0174532925199433, "EPSG", 9102),
         R"(UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]])"},
        // No authority with code 0; an unnamed unit other than 1.
        {unit_of_measure("foot", "", unit_kind_length, 0.3048, "EPSG", 0), R"(UNIT["foot",0.3048])"},
        {unit_of_measure("", "", unit_kind_length, 0.5, "", -1), R"(UNIT["***UNKNOWN NAME***",0.5])"},
        // Unnamed with factor 1: no node.
        {unit_of_measure("", "", unit_kind_length, 1.0, "EPSG", 9001), ""},
    };
    // The expected text is streamed on failure to show which row broke; for the last row it is
    // empty.
    for (const auto& c : cases)
        EXPECT_EQ(writer.write_unit(c.unit), c.text) << c.text;
}

TEST(WktWriter, EllipsoidAndMeridian)
{
    wkt_writer writer(0);
    // Precision 2 does not cap output at two decimals: 298.257223563 still comes out with all
    // nine.
    writer.set_precision(2);
    datum_ellipsoid wgs84("WGS 84", 6378137.0, 298.257223563);
    wgs84.set_authority("EPSG", 7030);
    EXPECT_EQ(writer.write_ellipsoid(wgs84), R"(SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]])");
    // A sphere: 1/f written 0.
    EXPECT_EQ(writer.write_ellipsoid(datum_ellipsoid("Sphere", 6371000.0, 0.0)), R"(SPHEROID["Sphere",6371000,0])");
    // Paris, 2.5969213 grad, in degrees with the balanced policy.
    datum_meridian paris("Paris", 2.5969213 * 0.0157079632679489);
    paris.set_authority("EPSG", 8903);
    // The meridian holds radians and the node holds degrees: 2.5969213 grad times 0.9 is
    // 2.33722917, so the product's binary noise must be rounded away.
    EXPECT_EQ(writer.write_prime_meridian(paris), R"(PRIMEM["Paris",2.33722917,AUTHORITY["EPSG","8903"]])");
    EXPECT_EQ(writer.format_number(0.9996012717), "0.9996012717");
    EXPECT_EQ(writer.format_number(400000.0), "400000");
    // An explicit second argument is a plain count of decimals, unlike the writer's precision,
    // which left ten decimals in 0.9996012717 above.
    EXPECT_EQ(writer.format_number(1.23456789, 2), "1.23");
    // A negative precision is ignored and the 2 set earlier stays. Since reset_format then gives
    // 3, the last check cannot pass on a leftover value.
    writer.set_precision(-1);
    EXPECT_EQ(writer.get_precision(), 2);
    writer.reset_format();
    EXPECT_EQ(writer.get_precision(), 3);
}

TEST(WktWriter, OptionOneWritesOwnUnits)
{
    const wkt_writer writer(1);
    // The axis is given in metres, about 6378293.645, and the writer divides it by the unit's
    // 0.3047972654 to get back 20926348 feet. The inverse flattening has no unit and is just
    // rounded to ten decimals.
    datum_ellipsoid clarke("Clarke 1858", 20926348.0 * 0.3047972654, 294.260676369261);
    clarke.set_unit(unit_of_measure("Clarke's foot", "", unit_kind_length, 0.3047972654, "EPSG", 9005));
    EXPECT_EQ(
        writer.write_ellipsoid(clarke),
        R"(SPHEROID["Clarke 1858",20926348,294.2606763693,UNIT["Clarke's foot",0.3047972654,AUTHORITY["EPSG","9005"]]])");
}

} // namespace wkt_writer_test

#include "geo2/grids/grid_model_parameters.h"

namespace wkt_writer_test {

TEST(WktWriter, SmallParameterBuilders)
{
    const unit_of_measure foot("foot", "", unit_kind_length, 0.3048, "EPSG", 9002);
    // Option 1 adds the unit to false_easting, while file_unit and the accuracy carry theirs under
    // both options. Nodes land in the parent in call order.
    for (const std::int32_t option : {0, 1}) {
        const wkt_writer writer(option);
        wkt_object parent;
        parent.keyword = "P";
        writer.add_parameter_with_optional_unit("false_easting", 1234.56789, foot, parent);
        writer.add_unit_only_parameter("file_unit", foot, parent);
        writer.add_axis("Easting", "EAST", parent);
        grid_model_parameters model;
        // The accuracy is held in metres, so 0.3048 is written as 1 with the foot as unit. The
        // false easting 1234.56789 is written unscaled.
        model.set_accuracy(0.3048, false);
        writer.add_model_accuracy(model, foot, parent);
        const std::string unit = R"(UNIT["foot",0.3048,AUTHORITY["EPSG","9002"]])";
        EXPECT_EQ(parent.to_string(false),
                  std::string(R"(P[PARAMETER["false_easting",1234.56789)") + (option == 1 ? "," + unit : "") +
                      R"(],PARAMETER["file_unit",)" + unit + R"(],AXIS["Easting",EAST],)" +
                      R"(PARAMETER["transformation_accuracy",1,)" + unit + "]]")
            << "option " << option;
    }
}

TEST(WktWriter, ParameterTextsOfAnyBlock)
{
    const wkt_writer writer;
    grid_model_parameters model;
    std::vector<std::pair<grid_model_parameter_id_t, std::string>> texts;
    // A model with nothing set yields false rather than an empty success.
    EXPECT_FALSE(writer.parameter_texts(model, texts, false));
    model.set_vyk_id(17, false);
    model.set_file_name("egm.grd", false);
    ASSERT_TRUE(writer.parameter_texts(model, texts, false));
    ASSERT_GE(texts.size(), 2U);
    EXPECT_EQ(texts.front().first, grid_param_vyk_id);
    EXPECT_EQ(texts.front().second, "17");
    EXPECT_EQ(texts.back().first, grid_param_file_name);
    EXPECT_EQ(texts.back().second, "egm.grd");
    // Pairs sort by id first, which is what lets the front and back checks above name fixed ids.
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
    // The same vector is passed again uncleared. If the call appended, the old id 17 entry would
    // still be in front, so this also checks that earlier contents are replaced.
    ASSERT_TRUE(writer.parameter_texts(model, texts, true));
    EXPECT_NE(texts.front().first, grid_param_vyk_id);
}

} // namespace wkt_writer_test
