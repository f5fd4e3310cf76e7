/*
 * Checks how time-dependent Helmert transformations in a WKT text are frozen at an epoch, turning
 * the parameters and their rates into one static PARAM_MT. The tests go from the replacement of a
 * single node, through whole texts edited in place, to the combined call that also reads the
 * frozen text and writes it anew. Results are checked both as text and, where numbers matter, as
 * the transformation the reader builds from it. Projection names are covered as well, because the
 * combined call normalises them.
 */
#include "geo2/manager/coordinate_manager.h"
#include "geo2/transforms/transformation_matrix.h"
#include "geo2/wkt/tests/fake_epsg.h"
#include "geo2/wkt/wkt_epoch.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vyk::geo2::test {

namespace {

// The rate counts from t_0, so at epoch 2020 dx is 0.05 + 0.001 * (2020 - 2010) = 0.06. Evaluated
// at t_trans instead it would be 0.055, which the tests would notice.
const std::string time_dependent =
    R"(PARAM_MT["time_dependent_position_vector",PARAMETER["dx",0.05],PARAMETER["rate_dx",0.001],)"
    R"(PARAMETER["t_0",2010],PARAMETER["t_trans",2015]])";
const std::string frozen = R"(PARAM_MT["position_vector",PARAMETER["dx",0.06],AUTHORITY["EPSG","1033"]])";

// The two GEOGCS nodes have names only, which is enough for edits on the tree. Tests that read the
// text back use frame_transform with full definitions.
std::string helmert_transform(const std::string& name, const std::string& method)
{
    return R"(TRANSFORM[")" + name + R"(",GEOGCS["A"],GEOGCS["B"],)" + method + R"(,AUTHORITY["EPSG","1234"]])";
}

} // namespace

TEST(wkt_epoch_test, the_time_dependent_param_mt_is_replaced_and_the_authority_stays_last)
{
    // Parsing gives a container, so the PARAM_MT itself is its child 0.
    const wkt_object node(frozen);
    wkt_object tree(helmert_transform("first", time_dependent) + "," + helmert_transform("second", time_dependent));
    ASSERT_TRUE(wkt::replace_time_dependent_param_mt(tree, *node.child_at(0)));
    // The new node takes the very place of the old one, which keeps the authority of the TRANSFORM
    // last. The second transformation has to stay time-dependent.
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
    // With code 9807 the fake database supplies the canonical name, whatever the text calls the
    // method. For code 1 the given name stays and its blanks become underscores. The last text has
    // no PROJECTION at all and is merely written compact.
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
    // A null database is allowed: the name is then not looked up, so "Gauss Kruger" only gets its
    // underscore.
    EXPECT_EQ(wkt::normalize_projection_name(nullptr, cases[1].text),
              R"(PROJCS["p",PROJECTION["Gauss_Kruger",AUTHORITY["EPSG","9807"]]])");
}

namespace {

// Both frames have the ellipsoid and meridian spelled out, since the reader has to build datums
// from them. They differ in name alone.
const std::string itrf_a =
    R"(GEOGCS["Frame A",DATUM["Frame_A",SPHEROID["GRS 1980",6378137,298.257222101]],PRIMEM["Greenwich",0],)"
    R"(UNIT["degree",0.0174532925199433]])";
const std::string itrf_b =
    R"(GEOGCS["Frame B",DATUM["Frame_B",SPHEROID["GRS 1980",6378137,298.257222101]],PRIMEM["Greenwich",0],)"
    R"(UNIT["degree",0.0174532925199433]])";

std::string frame_transform(const std::string& name, const std::string& source, const std::string& target,
                            const std::string& param_mt)
{
    return R"(TRANSFORM[")" + name + R"(",)" + source + "," + target + "," + param_mt + R"(,AUTHORITY["EPSG","1234"]])";
}

// Null when the tree has no TRANSFORM or when that has no PARAM_MT, so the caller asserts before
// using it.
const wkt_object* param_mt_of(const wkt_object& tree)
{
    const wkt_object* transform = tree.find("TRANSFORM");
    return transform == nullptr ? nullptr : transform->find("PARAM_MT");
}

double parameter(const wkt_object& param_mt, const std::string& name)
{
    const wkt_object* found = param_mt.find_named("PARAMETER", name);
    // A missing parameter gives a value far from any expected one, so the comparison fails instead
    // of a null pointer being followed.
    return found == nullptr ? -1e9 : found->value_as_double(1);
}

} // namespace

TEST(wkt_epoch_test, a_time_dependent_helmert_is_frozen_at_the_epoch)
{
    std::string text = itrf_a + "," + itrf_b + "," + frame_transform("A to B", itrf_a, itrf_b, time_dependent);
    // The text is rewritten in place. What follows is asserted first because every later check
    // looks at the new text.
    ASSERT_TRUE(wkt::apply_epoch(text, 2020.0));

    const wkt_object tree(text);
    const wkt_object* transform = tree.find("TRANSFORM");
    ASSERT_NE(transform, nullptr);
    const wkt_object* param_mt = param_mt_of(tree);
    ASSERT_NE(param_mt, nullptr);
    EXPECT_EQ(param_mt->first_value(), "position_vector");
    EXPECT_NEAR(parameter(*param_mt, "dx"), 0.06, 1e-12);
    // Two authorities on two levels: 1033 belongs to the static method and comes in with the new
    // PARAM_MT, while 1234 belongs to the TRANSFORM and must outlive the exchange.
    EXPECT_EQ(param_mt->child_at(param_mt->child_count() - 1)->to_string(false), R"(AUTHORITY["EPSG","1033"])");
    EXPECT_EQ(transform->child_at(transform->child_count() - 1)->to_string(false), R"(AUTHORITY["EPSG","1234"])");
    EXPECT_EQ(transform->count_keyword("PARAM_MT"), 1u);
    EXPECT_EQ(text.find("time_dependent"), std::string::npos);

    // The frozen text reads back as a static Helmert. Only dx and its rate are
    // set, so PROJ moves every point by the same shift:
    //   echo "4000000 500000 4900000 2020" | cct +proj=helmert +convention=position_vector
    //       +x=0.05 +dx=0.001 +t_epoch=2010
    // gives 4000000.0600 500000.0000 4900000.0000 (likewise for 3800000 -200000
    // 5100000 and 6378137 0 0); the static transformation must give the same.
    coordinate_manager manager;
    wkt_reader reader;
    ASSERT_TRUE(reader.read_text(text, manager, true)) << reader.messages;
    const transformation_definition* definition = manager.transformation_definition_at(0);
    ASSERT_NE(definition, nullptr);
    // The cast gives null when the held transformation is of another type, so the assertion also
    // proves that a matrix was built.
    const auto* matrix = dynamic_cast<const transformation_matrix*>(definition->held_transformation());
    ASSERT_NE(matrix, nullptr);
    EXPECT_FALSE(matrix->is_time_dependent());
    // The tolerance matches the four decimals of the PROJ output quoted above.
    EXPECT_NEAR(matrix->translation.x, 0.06, 1e-4);
    EXPECT_NEAR(matrix->translation.y, 0.0, 1e-4);
    EXPECT_NEAR(matrix->translation.z, 0.0, 1e-4);
    // Rotation and scale are not given in the text, so they must be exactly zero and not merely
    // small.
    EXPECT_EQ(matrix->rotation.x, 0.0);
    EXPECT_EQ(matrix->scale_difference, 0.0);
}

TEST(wkt_epoch_test, only_the_first_time_dependent_transformation_is_frozen)
{
    const std::string frame_c = R"(GEOGCS["Frame C",DATUM["Frame_C",SPHEROID["GRS 1980",6378137,298.257222101]],)"
                                R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
    const std::string second = frame_transform("B to C", itrf_b, frame_c, time_dependent);
    std::string text = itrf_a + "," + itrf_b + "," + frame_c + "," +
                       frame_transform("A to B", itrf_a, itrf_b, time_dependent) + "," + second;
    ASSERT_TRUE(wkt::apply_epoch(text, 2020.0));
    const wkt_object tree(text);
    // Collected in text order, so index 0 is the frozen "A to B" and index 1 the untouched "B to
    // C".
    std::vector<wkt_object> transforms;
    tree.collect("TRANSFORM", transforms);
    ASSERT_EQ(transforms.size(), 2u);
    EXPECT_EQ(transforms[0].find("PARAM_MT")->first_value(), "position_vector");
    // The expected text is parsed and written again, so that both sides are compared in the same
    // compact form.
    EXPECT_EQ(transforms[1].to_string(false), wkt_object(second).child_at(0)->to_string(false));
}

TEST(wkt_epoch_test, texts_without_a_time_dependent_transform_stay_unchanged)
{
    const std::string static_helmert = R"(PARAM_MT["position_vector",PARAMETER["dx",0.05]])";
    // In order: no transformation, a static one, an empty text and one that breaks off after the
    // bracket.
    const std::string cases[] = {
        itrf_a,
        itrf_a + "," + itrf_b + "," + frame_transform("A to B", itrf_a, itrf_b, static_helmert),
        "",
        "GEOGCS[",
    };
    for (const std::string& original : cases) {
        // A copy for each round, because both calls take the text by reference and could change
        // it. False has to mean that not a character differs.
        std::string text = original;
        EXPECT_FALSE(wkt::apply_epoch(text, 2020.0)) << original;
        EXPECT_EQ(text, original);
        EXPECT_FALSE(wkt::apply_epoch_and_normalize(nullptr, text, 2020.0)) << original;
        EXPECT_EQ(text, original);
    }
}

TEST(wkt_epoch_test, freezing_with_normalisation_rewrites_through_the_writer)
{
    // Towards WGS 84 the writer's single text carries the frozen shift as TOWGS84.
    const std::string wgs84 = R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
                              R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
    const std::string original =
        itrf_a + "," + wgs84 + "," + frame_transform("A to WGS 84", itrf_a, wgs84, time_dependent);
    // This local hides the constant of the same name above. It holds the text after the freezing
    // step alone, from which the expected result is built by hand.
    std::string frozen = original;
    ASSERT_TRUE(wkt::apply_epoch(frozen, 2020.0));

    std::string text = original;
    const fake_epsg epsg;
    // The single call must equal the steps done separately: freeze, read into a manager, write the
    // single text, normalise the projection name.
    ASSERT_TRUE(wkt::apply_epoch_and_normalize(&epsg, text, 2020.0));
    coordinate_manager manager;
    wkt_reader reader;
    ASSERT_TRUE(reader.read_text(frozen, manager, true)) << reader.messages;
    wkt_writer writer(0);
    EXPECT_EQ(text, wkt::normalize_projection_name(&epsg, writer.write(manager, true)));
    EXPECT_EQ(text.find("time_dependent"), std::string::npos) << text;
    const wkt_object tree(text);
    const wkt_object* towgs84 = tree.find("TOWGS84");
    ASSERT_NE(towgs84, nullptr) << text;
    // TOWGS84 has no name in front of its numbers, so dx is value 0 here, where a PARAMETER has
    // its number at 1.
    EXPECT_NEAR(towgs84->value_as_double(0), 0.06, 1e-12) << text;
}

} // namespace Vyk::geo2::test
