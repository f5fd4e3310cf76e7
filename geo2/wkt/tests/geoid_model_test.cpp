/*
 * Follows geoid model definitions from text to use. Small builders assemble TRANSFORM texts around
 * two fixed CRS texts, a model parses them, and the tests compare the names, codes, nodes and grid
 * parameters derived from them. Other tests load parsed models into a list and search it by
 * vertical CRS, file, name or identifier, or let it build a model from a bare file name. A model
 * has to be parsed before it is asked for anything, and its definition path is set separately
 * because the text does not carry it.
 */
#include "geo2/grids/grid_checks.h"
#include "geo2/wkt/geoid_model.h"
#include "geo2/wkt/tests/fake_epsg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Vyk::geo2::test {

namespace {

// The x in the raw string's delimiter is needed: the model name ends in a bracket followed by a
// quote, which would close a plain raw string early.
const std::string egm_method =
    R"x(PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_name","EGM2008 (Earth)"],)x"
    R"(PARAMETER["geoid_model_file","egm2008.grd"],PARAMETER["file_format","GRD"],)"
    R"(PARAMETER["interpolation_method","bilinear"],PARAMETER["transformation_accuracy",0.1],)"
    R"(UNIT["metre",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","9661"]])";

// The definition carries two authorities, EPSG 3858 for the operation and, through the default
// tail, VYK 17 for the model. A test passes another tail to change the second.
std::string geoid_definition(const std::string& method, const std::string& tail = R"(,AUTHORITY["VYK","17"])")
{
    return R"(TRANSFORM["WGS 84 to EGM2008 height",)" + method + "," + gdal_4326 + "," + msl_5714 +
           R"(,AUTHORITY["EPSG","3858"])" + tail + "]";
}

// A definition without any authority of its own. The extra text lands inside PARAM_MT after the
// file parameter, so it has to begin with a comma.
std::string local_text(const std::string& file, const std::string& extra = {}, const std::string& vertcs = msl_5714)
{
    return R"(TRANSFORM["T",PARAM_MT["Geoid_Model",PARAMETER["geoid_model_file",")" + file + "\"]" + extra + "]," +
           gdal_4326 + "," + vertcs + "]";
}

std::shared_ptr<geoid_model_info> geoid_of(const std::string& text)
{
    auto model = std::make_shared<geoid_model_info>();
    // ASSERT cannot be used in a function that returns a value, so after a failed parse the test
    // goes on with the rejected model.
    EXPECT_TRUE(model->set_definition(text)) << text;
    return model;
}

geoid_model_list geoid_list_of(std::vector<std::shared_ptr<const geoid_model_info>> models,
                               const epsg_db::epsg_lookup* epsg = nullptr)
{
    geoid_model_list list(epsg);
    // The list takes a function that supplies the models. The vector is captured by value, so the
    // function stays valid after this helper returns.
    list.load([models] { return models; });
    return list;
}

} // namespace

TEST(geoid_model_test, the_model_name_gives_the_area_and_display_names)
{
    const auto model = geoid_of(geoid_definition(egm_method));
    EXPECT_EQ(model->name, "EGM2008 (Earth)");
    EXPECT_EQ(model->area_name, "Earth");
    // The bracketed end of "EGM2008 (Earth)" becomes the area and moves to the front, followed by
    // the rest of the model name and the operation name.
    EXPECT_EQ(model->display_name, "Earth - EGM2008 - WGS 84 to EGM2008 height");
    EXPECT_EQ(model->operation_name, "WGS 84 to EGM2008 height");
    EXPECT_EQ(model->geoid_file, "egm2008.grd");
    EXPECT_EQ(model->operation_code, 3858);
    EXPECT_EQ(model->method_code, 9661);
    EXPECT_EQ(model->vertcs_code, 5714);
    EXPECT_EQ(model->geogcs_code, 4326);
    EXPECT_EQ(model->horizontal_code, 4326);
    // A plain number as identifier fills the first of the four parts and leaves the others zero.
    EXPECT_EQ(model->id, (qid_type{{17, 0, 0, 0}}));
    EXPECT_TRUE(model->id_is_number);
    // The method has no reference_year parameter, so the year comes from egm2008.grd.
    EXPECT_EQ(model->reference_year, 2008u);
    EXPECT_EQ(model->model_unit.name(), "meter");

    // The same method inside CONCAT_MT is still found. It sets the flag and adds "+ Vertical
    // Offset" to the display name.
    const auto chained = geoid_of(geoid_definition(R"(CONCAT_MT[)" + egm_method + "]"));
    EXPECT_TRUE(chained->in_concatenation);
    EXPECT_EQ(chained->display_name, "Earth - EGM2008 - WGS 84 to EGM2008 height + Vertical Offset");

    // A ")" before the last "(" is not cut.
    const auto odd = geoid_of(local_text("g.bin", R"x(,PARAMETER["geoid_model_name","a) b (c"])x"));
    // Nothing closes the last bracket, so there is no area: the name stays whole and the display
    // name has no area in front.
    EXPECT_EQ(odd->display_name, "a) b (c - T");
    EXPECT_EQ(odd->area_name, "");
}

TEST(geoid_model_test, the_reference_year_comes_from_the_file_name_without_a_parameter)
{
    // The last digits of the name count: egm96_15 gives 2015, not 1996. Two digits are completed
    // to a year, 96 to 1996 and 15 to 2015. Without digits the year is 4294967295, the largest
    // 32-bit value, which ranks such a model as the newest.
    const std::vector<std::pair<std::string, std::uint32_t>> cases = {
        {"egm96_15.gtx", 2015u}, {"egm2008.grd", 2008u}, {"egm96.gtx", 1996u}, {"geoid.bin", 4294967295u}};
    for (const auto& [file, year] : cases)
        EXPECT_EQ(geoid_of(local_text(file))->reference_year, year) << file;
    // The parameter wins over the 96 in the file name.
    EXPECT_EQ(geoid_of(local_text("egm96.gtx", R"(,PARAMETER["reference_year",2001])"))->reference_year, 2001u);
}

TEST(geoid_model_test, the_order_of_the_crs_children_decides_the_nodes)
{
    const std::string local = R"(VERT_CS["Local",VERT_DATUM["Local",2005]])";
    // With two vertical CRSs the first is the source and the last gives the vertical CRS of the
    // model. PARAM_MT may come after them.
    const auto two = geoid_of(R"(TRANSFORM["T",)" + std::string(gdal_4326) + "," + local + "," + msl_5714 +
                              R"(,PARAM_MT["Geoid_Model"]])");
    ASSERT_NE(two->source_node(), nullptr);
    EXPECT_EQ(two->source_node()->name(), "Local");
    EXPECT_EQ(two->vertcs_name, "MSL height");

    struct case_
    {
        std::string text;
        bool parses;
    };
    // A PROJCS without a GEOGCS inside cannot serve as the horizontal CRS. The cases below reject
    // it alone and accept it once a separate GEOGCS follows.
    const std::string projcs_without_geogcs = R"(PROJCS["P",PROJECTION["Mercator"]])";
    const std::vector<case_> cases = {
        {R"(TRANSFORM["T",PARAM_MT["m"],)" + std::string(msl_5714) + "]", false},
        {R"(TRANSFORM["T",PARAM_MT["m"],)" + projcs_without_geogcs + "," + msl_5714 + "]", false},
        {R"(TRANSFORM["T",PARAM_MT["m"],)" + projcs_without_geogcs + "," + gdal_4326 + "," + msl_5714 + "]", true},
        {R"(TRANSFORM["T",)" + std::string(gdal_4326) + "," + msl_5714 + "]", false},
        {std::string(gdal_4326), false},
    };
    for (const auto& c : cases) {
        geoid_model_info model;
        EXPECT_EQ(model.set_definition(c.text), c.parses) << c.text;
        // A rejected text must leave no partial result behind, neither an operation name nor a
        // definition.
        if (!c.parses) {
            EXPECT_TRUE(model.operation_name.empty());
            EXPECT_TRUE(model.definition.text().empty());
        }
    }
    // The identifier contains x and G, which are not hexadecimal digits. This throws instead of
    // returning false, so callers have two kinds of failure to handle.
    geoid_model_info bad;
    EXPECT_THROW(bad.set_definition(geoid_definition(egm_method, R"(,AUTHORITY["VYK","12x4567890G"])")), hex_error);
}

TEST(geoid_model_test, grid_parameters_by_method_and_file_names_whole)
{
    // The method name decides the kind of grid model: 11 for a geoid height, 12 for a height
    // correction, and 1 for a name that is neither.
    const std::vector<std::pair<std::string, std::int32_t>> kinds = {
        {"Geoid_Height_Model", 11}, {"Height_Correction_Model", 12}, {"Other", 1}};
    for (const auto& [method, kind] : kinds) {
        auto model =
            geoid_of(geoid_definition(R"(PARAM_MT[")" + method + R"(",PARAMETER["geoid_model_file","g.bin"]])"));
        // The folder of the grid file is taken from this path, so it has to be set before the
        // parameters are made.
        model->definition_path = "/res/geoid/g.wkt";
        const auto parameters = model->to_grid_model_parameters();
        EXPECT_EQ(parameters.model_kind(), kind) << method;
        EXPECT_EQ(parameters.vyk_id(), 17);
        EXPECT_EQ(parameters.folder(), "/res/geoid");
        EXPECT_EQ(parameters.file_name(), "g.bin");
    }
    const auto model = geoid_of(local_text("egm96.gtx"));
    // File names match without regard to case but only as a whole: the path in the next check is
    // not cut down to its last part.
    EXPECT_TRUE(model->uses_geoid_file("EGM96.GTX"));
    EXPECT_FALSE(model->uses_geoid_file(R"(C:\geoids\egm96.gtx)"));
}

TEST(geoid_model_test, a_copy_reads_its_own_tree_after_the_source_is_gone)
{
    auto source = std::make_unique<geoid_model_info>();
    ASSERT_TRUE(source->set_definition(geoid_definition(egm_method)));
    geoid_model_info copy(*source);
    geoid_model_info assigned;
    assigned = *source;
    source.reset();
    for (const auto* model : {&copy, &assigned}) {
        // The ellipsoid is read from the definition tree when asked for. A copy whose nodes still
        // pointed into the source's tree would read freed memory here.
        const datum_ellipsoid e = model->source_ellipsoid();
        EXPECT_EQ(e.name(), "WGS 84");
        EXPECT_NEAR(e.a(), 6378137.0, 1e-9);
        ASSERT_NE(model->source_node(), nullptr);
        EXPECT_EQ(model->source_node()->name(), "WGS 84");
    }
    // The nodes have to stay valid after a move as well, when the tree has changed its owner.
    geoid_model_info moved(std::move(copy));
    EXPECT_NEAR(moved.source_ellipsoid().a(), 6378137.0, 1e-9);
}

TEST(geoid_model_test, transform_wkt_drops_the_own_authority_of_an_epsg_operation)
{
    const auto model = geoid_of(geoid_definition(egm_method));
    // The definition holds both EPSG 3858 and VYK 17; only the VYK one is left out of the text.
    EXPECT_EQ(model->transform_wkt().find("VYK"), std::string::npos);
    const auto own = geoid_of(local_text("g.bin", "", msl_5714));
    // A definition with neither authority comes back character for character.
    EXPECT_EQ(own->transform_wkt(), local_text("g.bin", "", msl_5714));
}

TEST(geoid_model_test, resolve_builds_local_models_from_the_epsg_texts)
{
    // Declared before the list that is given its address, so it is destroyed after it.
    const fake_epsg epsg;
    const geoid_model_list list(&epsg);
    // Number 900 asks for a local geoid height model, built from the EPSG texts of 4326 and 5714.
    // The path is cut to geoid.bin, backslashes included.
    const auto local = list.resolve(qid_type{{900, 0, 0, 0}}, R"(C:\data\geoid.bin)");
    ASSERT_TRUE(local);
    EXPECT_EQ(local->name, "Geoid Height");
    EXPECT_EQ(local->geoid_file, "geoid.bin");
    EXPECT_EQ(local->id, (qid_type{{900, 0, 0, 0}}));
    EXPECT_EQ(local->operation_name, "Local Geoid Height Model - geoid.bin");
    ASSERT_NE(local->horizontal_node(), nullptr);
    EXPECT_EQ(local->horizontal_node()->name(), "WGS 84");
    // No separate source CRS is given, so the source is the horizontal node itself, compared here
    // by pointer.
    EXPECT_EQ(local->source_node(), local->horizontal_node());
    EXPECT_EQ(local->vertcs_node()->name(), "MSL height");
    EXPECT_EQ(local->to_grid_model_parameters().model_kind(), 11);

    // Number 1900 gives a height correction instead: the source is a local height level, the
    // target is the MSL height, and the kind is 12 where 900 gave 11.
    const auto level = list.resolve(qid_type{{1900, 0, 0, 0}}, "level.bin");
    ASSERT_TRUE(level);
    EXPECT_EQ(level->source_node()->name(), "Local Height Level");
    EXPECT_EQ(level->vertcs_name, "MSL height");
    EXPECT_EQ(level->to_grid_model_parameters().model_kind(), 12);

    // Without a lookup there are no CRS texts to build from. The result is still not null but has
    // a zero identifier and no name, so checking the pointer alone does not tell a caller that a
    // model was built.
    const geoid_model_list unknowing(nullptr);
    const auto bare = unknowing.resolve(qid_type{{900, 0, 0, 0}}, "geoid.bin");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->id.is_zero());
    EXPECT_TRUE(bare->name.empty());

    const auto listed = geoid_of(local_text("x.bin", R"(,PARAMETER["vyk_id","900"])"));
    // The last part sets this identifier apart from the plain 900 above. A listed model with the
    // same identifier is returned as the very same object, and the file name passed along is
    // ignored.
    listed->id = qid_type{{900, 0, 0, 1}};
    const auto with_model = geoid_list_of({listed}, &epsg);
    EXPECT_EQ(with_model.resolve(qid_type{{900, 0, 0, 1}}, "ignored.bin"), listed);
    // The number 1 names no local model, and the answer is an empty text, not an error.
    EXPECT_TRUE(list.local_model_definition("g.bin", 1).empty());
    EXPECT_TRUE(list.local_model_wkt("g.bin", 1, 4326, 5714).empty());
    EXPECT_NE(list.local_model_definition("g.bin", 900).find(R"(PARAMETER["geoid_model_file","g.bin"])"),
              std::string::npos);
}

TEST(geoid_model_test, lookups_by_vertical_crs_file_and_identifier)
{
    const fake_epsg epsg;
    const auto y2008 = geoid_of(local_text("a.bin", R"(,PARAMETER["reference_year",2008])"));
    const auto y2015 = geoid_of(local_text("b.bin", R"(,PARAMETER["reference_year",2015])"));
    const auto y2015b = geoid_of(local_text("c.bin", R"(,PARAMETER["reference_year",2015])"));
    const auto undated = geoid_of(local_text("nodigits.bin"));
    const auto two = geoid_list_of({y2008, y2015}, &epsg);
    // Both models belong to vertical CRS 5714 and the later year wins. They have no area name and
    // are found although -999 is no real longitude or latitude.
    EXPECT_EQ(two.from_vertcs_code(5714, -999, -999), y2015);
    // With equal years the model that comes first in the list is kept.
    EXPECT_EQ(geoid_list_of({y2015, y2015b}, &epsg).from_vertcs_code(5714, -999, 0), y2015);
    // The undated model carries the year 4294967295 and so ranks above 2015.
    EXPECT_EQ(geoid_list_of({y2008, y2015, undated}, &epsg).from_vertcs_code(5714, -999, -999), undated);
    EXPECT_FALSE(two.from_vertcs_code(5703, -999, -999));

    auto regional = std::make_shared<geoid_model_info>(*geoid_of(local_text("r.bin")));
    // Alpha covers 0..10 E and 40..50 N in the lookup, so the model is found at 5 E, 45 N and not
    // at 50 E, 45 N.
    regional->area_name = "Alpha";
    const auto with_region = geoid_list_of({regional}, &epsg);
    EXPECT_EQ(with_region.from_vertcs_code(5714, 5, 45), regional);
    EXPECT_FALSE(with_region.from_vertcs_code(5714, 50, 45));

    const auto list = geoid_list_of({y2008, y2015});
    // As with uses_geoid_file, case does not matter but a folder in front of the name does.
    EXPECT_EQ(list.from_geoid_file("B.BIN"), y2015);
    EXPECT_FALSE(list.from_geoid_file("/data/b.bin"));
    // The text gives no geoid_model_name, so the file name serves as the model's name.
    EXPECT_EQ(list.from_name("a.bin"), y2008);
    // None of these texts has an operation authority, so each model matches code 0 and the first
    // is returned.
    EXPECT_EQ(list.from_operation(0), y2008);
}

} // namespace Vyk::geo2::test

namespace Vyk::geo2::test {

TEST(geoid_model_test, grid_parameters_field_by_field)
{
    auto model = geoid_of(geoid_definition(egm_method));
    model->definition_path = "/res/geoid/egm2008.wkt";
    const grid_model_parameters p = model->to_grid_model_parameters();
    EXPECT_EQ(p.vyk_id(), 17);
    EXPECT_EQ(p.parameter_text(grid_param_name), "EGM2008 (Earth)");
    // The grid parameters hold the codes as text, while the model holds them as numbers.
    EXPECT_EQ(p.parameter_text(grid_param_authority_code), "3858");
    EXPECT_EQ(p.parameter_text(grid_param_method_authority_code), "9661");
    EXPECT_EQ(p.model_kind(), 11);
    EXPECT_EQ(p.file_name(), "egm2008.grd");
    EXPECT_EQ(p.folder(), "/res/geoid");
    EXPECT_DOUBLE_EQ(p.accuracy(), 0.1);
    EXPECT_NEAR(p.source_ellipsoid().a(), 6378137.0, 1e-9);
    EXPECT_EQ(p.source_ellipsoid_name(), "WGS 84"); // the source CRS name
    EXPECT_EQ(p.target_ellipsoid_name(), "MSL height");
    // The area the name carries in parentheses, over the whole world.
    EXPECT_EQ(p.area().name(), "Earth");
    // The area is in radians: 180 degrees east and 90 degrees south. The name Earth does not limit
    // it.
    EXPECT_NEAR(p.area().east().value(), 3.141592653589793, 1e-12);
    EXPECT_NEAR(p.area().south().value(), -1.5707963267948966, 1e-12);
}

TEST(geoid_model_test, the_source_ellipsoid_is_read_with_its_unit_and_axes)
{
    // The unit inside SPHEROID applies to the axis: 20925832.1645 times 0.304800609601219 is about
    // 6378206.4 metres.
    const std::string feet = R"(GEOGCS["NAD27",DATUM["D27",SPHEROID["Clarke 1866",20925832.1645,294.978698213898,)"
                             R"(UNIT["US survey foot",0.304800609601219]]],AUTHORITY["EPSG","4267"]])";
    // Here the second number is the semi-minor axis and not the inverse flattening. 6378137
    // divided by the difference of the axes, about 21384.686, gives 298.257222.
    const std::string axes = R"(GEOGCS["NAD83",DATUM["D83",SPHEROID["GRS 1980",6378137,6356752.314140356]],)"
                             R"(AUTHORITY["EPSG","4269"]])";
    const auto in_feet = geoid_of(R"(TRANSFORM["T",PARAM_MT["Geoid_Model",PARAMETER["geoid_model_file","g.bin"]],)" +
                                  feet + "," + msl_5714 + "]");
    EXPECT_NEAR(in_feet->source_ellipsoid().a(), 6378206.4, 1e-3);
    const auto by_axes = geoid_of(R"(TRANSFORM["T",PARAM_MT["Geoid_Model",PARAMETER["geoid_model_file","g.bin"]],)" +
                                  axes + "," + msl_5714 + "]");
    EXPECT_NEAR(1.0 / by_axes->source_ellipsoid().f(), 298.257222101, 1e-6);
}

} // namespace Vyk::geo2::test
