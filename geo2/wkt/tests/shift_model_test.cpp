/*
 * Checks how a shift model is read from WKT text, found again in a list and turned into grid
 * parameters. String builders nest two GEOGCS texts and a PARAM_MT inside a TRANSFORM, model_of
 * parses the result, and list_of loads parsed models into a list for the lookup tests. Tests that
 * need an area name, a rank or a definition path copy the parsed model and set these fields by
 * hand, since the WKT here carries none of them. Tests share only the constant strings and the
 * builders, so a changed code, name or number there also changes the values expected further down.
 */
#include "geo2/grids/grid_checks.h"
#include "geo2/wkt/shift_model.h"
#include "geo2/wkt/tests/fake_epsg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vyk::geo2::test {

namespace {

// The adjacent raw literals join without spaces or line breaks. That matters because some tests
// compare a model's definition with the built text character by character.
const std::string nad27 = R"(GEOGCS["NAD27",DATUM["North_American_Datum_1927",)"
                          R"(SPHEROID["Clarke 1866",6378206.4,294.978698213898,AUTHORITY["EPSG","7008"]]],)"
                          R"(AUTHORITY["EPSG","4267"]])";
const std::string nad83 = R"(GEOGCS["NAD83",DATUM["North_American_Datum_1983",)"
                          R"(SPHEROID["GRS 1980",6378137,298.257222101,AUTHORITY["EPSG","7019"]]],)"
                          R"(AUTHORITY["EPSG","4269"]])";

// Joins plain text without escaping, and the caller puts the commas between the children. The
// order of the GEOGCS children decides their role: the first is read as the source, a later one as
// the target.
std::string transform(const std::string& name, const std::string& children)
{
    return "TRANSFORM[\"" + name + "\"," + children + "]";
}

// The method carries its own EPSG code, 9613, separate from the operation code that a TRANSFORM
// may have.
std::string nadcon(const std::string& file)
{
    return R"(PARAM_MT["nadcon",PARAMETER["latitude_difference_file",")" + file +
           R"("],PARAMETER["transformation_accuracy",0.15],AUTHORITY["EPSG","9613"]])";
}

// Gives the TRANSFORM two authorities: the fixed EPSG operation 1241 and the VYK identifier under
// test. Models built here therefore share their operation code and differ only by identifier.
std::string with_id(const std::string& id)
{
    return transform("NAD27 to NAD83", nad27 + "," + nad83 + "," + nadcon("conus.las") +
                                           R"(,AUTHORITY["EPSG","1241"],AUTHORITY["VYK",")" + id + "\"]");
}

// EXPECT_TRUE does not stop the test, so after a failed parse the caller still gets a non-null
// model and its own checks run too. The result is const; a test that must set fields copies it
// first.
std::shared_ptr<const shift_model_info> model_of(const std::string& text)
{
    auto model = std::make_shared<shift_model_info>();
    EXPECT_TRUE(model->parse(text)) << text;
    return model;
}

shift_model_list list_of(std::vector<std::shared_ptr<const shift_model_info>> models)
{
    shift_model_list list;
    // Capturing by value gives the loader its own copy of the vector, so it does not depend on the
    // parameter's lifetime.
    list.load([models] { return models; });
    return list;
}

} // namespace

TEST(shift_model_test, identifiers_read_as_decimal_or_hexadecimal)
{
    struct case_
    {
        std::string text;
        std::array<std::uint32_t, 4> parts;
        bool is_number;
    };
    // Parts run from the least significant word up. The 32-digit text ends in 9abcdef0, which
    // becomes parts[0], while its leading 12345678 lands in parts[3]. The decimal -1 fills the two
    // low words only, as a 64-bit value would. The ten characters of 000000000A are read as
    // hexadecimal, giving 10 with id_is_number false.
    const std::vector<case_> cases = {
        {"900", {900, 0, 0, 0}, true},
        {"-1", {0xffffffffu, 0xffffffffu, 0, 0}, true},
        {"000000000A", {10, 0, 0, 0}, false},
        {"123456789ABCDEF0123456789abcdef0", {0x9abcdef0u, 0x12345678u, 0x9abcdef0u, 0x12345678u}, false},
    };
    for (const auto& c : cases) {
        shift_model_info model;
        ASSERT_TRUE(model.parse(with_id(c.text))) << c.text;
        EXPECT_EQ(model.id.parts, c.parts) << c.text;
        EXPECT_EQ(model.id_is_number, c.is_number) << c.text;
    }
    shift_model_info model;
    // Two kinds of failure are kept apart: a longer identifier with characters that are not
    // hexadecimal throws, while the short "abc" and a text that is no TRANSFORM just make parse
    // return false.
    EXPECT_THROW(model.parse(with_id("12x4567890G")), hex_error);
    EXPECT_FALSE(shift_model_info().parse(with_id("abc")));
    EXPECT_FALSE(shift_model_info().parse(nad27));
}

TEST(shift_model_test, parse_reads_codes_names_ellipsoids_and_the_grid_key)
{
    const auto model = model_of(with_id("54"));
    EXPECT_EQ(model->name, "NAD27 to NAD83");
    EXPECT_EQ(model->operation_code, 1241);
    EXPECT_EQ(model->source_code, 4267);
    EXPECT_EQ(model->target_code, 4269);
    EXPECT_EQ(model->source_name, "NAD27");
    EXPECT_NEAR(model->source_ellipsoid.a(), 6378206.4, 1e-6);
    EXPECT_NEAR(model->target_ellipsoid.inverse_flattening(), 298.257222101, 1e-9);
    EXPECT_EQ(model->method_name, "nadcon");
    EXPECT_EQ(model->method_code, 9613);
    EXPECT_TRUE(model->has_accuracy);
    EXPECT_DOUBLE_EQ(model->accuracy, 0.15);
    EXPECT_EQ(model->grid_file, "conus");
    // With a geographic target the definition is the input text unchanged.
    EXPECT_EQ(model->definition, with_id("54"));

    // A third GEOGCS overwrites the target fields.
    const std::string third = R"(GEOGCS["Third",AUTHORITY["EPSG","4999"]])";
    const auto three = model_of(transform("x", nad27 + "," + nad83 + "," + third + "," + nadcon("a.las")));
    EXPECT_EQ(three->target_code, 4999);
    EXPECT_EQ(three->target_name, "Third");
    EXPECT_EQ(three->source_code, 4267);
}

TEST(shift_model_test, grid_file_keys_pair_the_files_of_one_grid)
{
    struct case_
    {
        std::string parameter;
        std::string value;
        std::string key;
    };
    // The parameter name selects the rule. Latitude and longitude files lose folder and extension;
    // easting and northing files are cut before the axis letter, so OSTN_X2C.grd and OSTN_Y2C.grd
    // both give OSTN_ and gridE.bin gives grid. Under other parameter names the value stays whole,
    // folder included.
    const std::vector<case_> parameters = {
        {"latitude_difference_file", R"(C:\grids\conus.las)", "conus"},
        {"longitude_difference_file", "conus.los", "conus"},
        {"easting_difference_file", "OSTN_X2C.grd", "OSTN_"},
        {"northing_difference_file", "OSTN_Y2C.grd", "OSTN_"},
        {"easting_difference_file", "gridE.bin", "grid"},
        {"latitude_and_longitude_difference_file", R"(grids\ntv2_0.gsb)", R"(grids\ntv2_0.gsb)"},
        {"other_file", "x.las", "x.las"},
    };
    for (const auto& c : parameters)
        EXPECT_EQ(shift_model_info::grid_file_from_parameter(c.parameter, c.value), c.key) << c.value;

    const auto conus = model_of(transform("conus", nad27 + "," + nad83 + "," + nadcon(R"(C:\grids\conus.las)")));
    const auto ostn = model_of(transform(
        "ostn", nad27 + "," + nad83 + R"(,PARAM_MT["grid",PARAMETER["easting_difference_file","OSTN_X2C.grd"]])"));
    const auto ntv2 = model_of(
        transform("ntv2", nad27 + "," + nad83 + R"(,PARAM_MT["ntv2",PARAMETER["grid_file","grids\ntv2_0.gsb"]])"));
    const auto list = list_of({conus, ostn, ntv2});
    // Either file of a pair, in other letter case, in another folder or without extension, leads
    // to the same model. The extension still counts when present: conus.gsb finds nothing.
    for (const char* found : {"conus.los", "CONUS.LAS", R"(D:\other\conus.las)", "conus"})
        EXPECT_EQ(list.from_shift_file(found), conus) << found;
    EXPECT_FALSE(list.from_shift_file("conus.gsb"));
    // For the easting and northing pair a different extension does not prevent the match.
    for (const char* found : {"OSTN_Y2C.grd", "OSTN_X2C.bin"})
        EXPECT_EQ(list.from_shift_file(found), ostn) << found;
    // This key kept its folder, so the bare file name does not match and the full value does.
    EXPECT_FALSE(list.from_shift_file("ntv2_0.gsb"));
    EXPECT_EQ(list.from_shift_file(R"(grids\ntv2_0.gsb)"), ntv2);
}

// The definition is rebuilt around the PROJCS: its name gains " - OSTN15", the PARAM_MT moves
// inside it, and the TRANSFORM's VYK authority replaces EPSG 27700. That code survives only in
// projcs_code.
TEST(shift_model_test, a_target_without_code_on_a_projected_crs_gives_the_projected_form)
{
    const std::string text = transform(
        "OSTN15", nad27 +
                      R"(,GEOGCS["OSGB 1936"],PARAM_MT["grid",PARAMETER["easting_difference_file","OSTN_X2C.grd"]],)"
                      R"(PROJCS["British National Grid",GEOGCS["OSGB 1936"],PROJECTION["Transverse_Mercator"],)"
                      R"(AUTHORITY["EPSG","27700"]],AUTHORITY["VYK","77"])");
    const auto model = model_of(text);
    EXPECT_EQ(model->projcs_code, 27700);
    EXPECT_EQ(model->projcs_name, "British National Grid");
    EXPECT_EQ(model->definition,
              R"(PROJCS["British National Grid - OSTN15",GEOGCS["OSGB 1936"],PROJECTION["Transverse_Mercator"],)"
              R"(PARAM_MT["grid",PARAMETER["easting_difference_file","OSTN_X2C.grd"]],AUTHORITY["VYK","77"]])");
}

TEST(shift_model_test, lookups_by_code_operation_and_position)
{
    auto plain =
        std::make_shared<shift_model_info>(*model_of(transform("plain", nad27 + "," + nad83 + "," + nadcon("a.las"))));
    auto alpha = std::make_shared<shift_model_info>(*model_of(with_id("1")));
    alpha->area_name = "Alpha";
    alpha->rank = 1;
    auto beta = std::make_shared<shift_model_info>(*model_of(with_id("2")));
    beta->area_name = "Beta";
    beta->rank = 5;
    const auto list = list_of({alpha, plain, beta});
    const fake_epsg epsg;

    // A TRANSFORM without an EPSG authority has operation code 0, so 0 finds plain. Alpha and beta
    // share 1241, and alpha, loaded first, is expected although beta has the higher rank.
    EXPECT_EQ(list.from_operation(0), plain);
    EXPECT_EQ(list.from_operation(1241), alpha);
    EXPECT_EQ(list.from_id(qid_type{{2, 0, 0, 0}}), beta);
    // The name returned for an identifier is the grid file key, not the TRANSFORM name; an unknown
    // identifier gives an empty string.
    EXPECT_EQ(list.name_from_id(qid_type{{2, 0, 0, 0}}), "conus");
    EXPECT_EQ(list.name_from_id(qid_type{{3, 0, 0, 0}}), "");
    EXPECT_EQ(list.from_name("plain"), plain);

    // Inside both regions the higher rank wins; either order of the codes.
    EXPECT_EQ(list.from_geogcs_codes(&epsg, 4267, 4269, 7, 47), beta);
    EXPECT_EQ(list.from_geogcs_codes(&epsg, 4269, 4267, 7, 47), beta);
    EXPECT_EQ(list.from_geogcs_codes(&epsg, 4269, 4267, 2, 42), alpha);
    // Plain has the same two codes but no area name, and it is not returned for a position outside
    // both regions. Without an EPSG source a position finds nothing either.
    EXPECT_FALSE(list.from_geogcs_codes(&epsg, 4269, 4267, 100, 0));
    EXPECT_FALSE(list.from_geogcs_codes(nullptr, 4269, 4267, 7, 47));
    // Without a position every candidate matches: the highest rank.
    EXPECT_EQ(list.from_geogcs_codes(&epsg, 4269, 4267, -999, 0), beta);
}

TEST(shift_model_test, transform_wkt_drops_the_own_authority_of_an_epsg_operation)
{
    const auto model = model_of(with_id("54"));
    const std::string written = model->transform_wkt();
    EXPECT_EQ(written.find("VYK"), std::string::npos);
    EXPECT_NE(written.find(R"(AUTHORITY["EPSG","1241"])"), std::string::npos);
    // Without an EPSG operation code the VYK authority is the only identifier, so the text is
    // written back unchanged.
    const auto own = model_of(transform("own", nad27 + "," + nad83 + R"(,AUTHORITY["VYK","5"])"));
    EXPECT_EQ(own->transform_wkt(), own->definition);
}

TEST(shift_model_test, grid_parameters_carry_the_identifier_kind_folder_and_file)
{
    auto model = std::make_shared<shift_model_info>(*model_of(with_id("54")));
    model->definition_path = "/data/shift/conus.wkt";
    const auto parameters = model->to_grid_model_parameters();
    EXPECT_EQ(parameters.vyk_id(), 54);
    EXPECT_EQ(parameters.folder(), "/data/shift");
    EXPECT_EQ(parameters.file_name(), "conus");
    EXPECT_EQ(parameters.model_kind(), 3);

    // Without a numeric VYK identifier the file name also stays at its default, even though the
    // model has a grid file.
    const auto unnumbered = model_of(transform("x", nad27 + "," + nad83 + "," + nadcon("a.las")));
    EXPECT_EQ(unnumbered->to_grid_model_parameters().file_name(), grid_model_parameters().file_name());
    EXPECT_EQ(unnumbered->to_grid_model_parameters().vyk_id(), grid_model_parameters().vyk_id());
}

} // namespace Vyk::geo2::test

namespace Vyk::geo2::test {

// The SPHEROIDs are read as the WKT reader reads them: a Clarke 1866 in US
// survey feet, a GRS 1980 given by its semi-minor axis.
TEST(shift_model_test, grid_parameters_field_by_field)
{
    // The axis is converted to metres: 20925832.1645 times 0.304800609601219 is about
    // 6378206.4002, which the 1e-3 tolerance below admits.
    const std::string feet = R"(GEOGCS["NAD27 in feet",DATUM["D27",SPHEROID["Clarke 1866",20925832.1645,)"
                             R"(294.978698213898,UNIT["US survey foot",0.304800609601219]]],AUTHORITY["EPSG","4267"]])";
    // The flattening follows from the two axes: 6378137 / (6378137 - 6356752.314140356) is about
    // 298.257222101.
    const std::string axes = R"(GEOGCS["NAD83",DATUM["D83",SPHEROID["GRS 1980",6378137,6356752.314140356]],)"
                             R"(AUTHORITY["EPSG","4269"]])";
    auto model = std::make_shared<shift_model_info>(*model_of(transform(
        "NAD27 to NAD83", feet + "," + axes + "," + nadcon("conus.las") + R"(,AUTHORITY["EPSG","1241"],AUTHORITY["VYK","54"])")));
    model->definition_path = "/data/shift/conus.wkt";
    model->area_name = "CONUS";
    const grid_model_parameters p = model->to_grid_model_parameters();
    EXPECT_EQ(p.vyk_id(), 54);
    EXPECT_EQ(p.parameter_text(grid_param_name), "NAD27 to NAD83");
    EXPECT_EQ(p.parameter_text(grid_param_authority_name), "EPSG");
    EXPECT_EQ(p.parameter_text(grid_param_authority_code), "1241");
    EXPECT_EQ(p.parameter_text(grid_param_method_authority_name), "EPSG");
    EXPECT_EQ(p.parameter_text(grid_param_method_authority_code), "9613");
    EXPECT_EQ(p.model_kind(), 3);
    EXPECT_EQ(p.file_name(), "conus");
    EXPECT_EQ(p.folder(), "/data/shift");
    EXPECT_DOUBLE_EQ(p.accuracy(), 0.15);
    EXPECT_NEAR(p.source_ellipsoid().a(), 6378206.4, 1e-3); // not 20925832 m
    EXPECT_NEAR(1.0 / p.source_ellipsoid().f(), 294.978698213898, 1e-9);
    EXPECT_NEAR(p.target_ellipsoid().a(), 6378137.0, 1e-9);
    EXPECT_NEAR(1.0 / p.target_ellipsoid().f(), 298.257222101, 1e-6);
    EXPECT_EQ(p.source_ellipsoid_name(), "NAD27 in feet"); // the source CRS name
    EXPECT_EQ(p.target_ellipsoid_name(), "NAD83");
    EXPECT_EQ(p.model_text(), "");
    EXPECT_EQ(p.area().name(), "CONUS");
    // Only the name comes from the model; the bounds checked are in radians, -180 degrees for west
    // and 90 degrees for north.
    EXPECT_NEAR(p.area().west().value(), -3.141592653589793, 1e-12);
    EXPECT_NEAR(p.area().north().value(), 1.5707963267948966, 1e-12);

    // A model on a projected CRS hands its PROJCS name on; without an area
    // name the area stays the default.
    const auto projected = model_of(transform(
        "grid", R"(PROJCS["Local grid",)" + nad83 + R"(,AUTHORITY["EPSG","26915"]],)" +
                    R"(PARAM_MT["grid_shift",PARAMETER["easting_difference_file","shiftE.bin"]],AUTHORITY["VYK","7"])"));
    const grid_model_parameters q = projected->to_grid_model_parameters();
    EXPECT_EQ(q.model_text(), "Local grid");
    EXPECT_EQ(q.area().name(), grid_model_parameters().area().name());
}

} // namespace Vyk::geo2::test
