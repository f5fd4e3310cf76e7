// The writer's compound, vertical and fitted CRS nodes and the vertical
// TRANSFORM of geoid models and fixed height offsets.
#include "geo2/grids/geoid_model.h"
#include "geo2/grids/grid_model_item.h"
#include "geo2/grids/grid_model_parameters.h"
#include "geo2/grids/vertical_datum.h"
#include "geo2/grids/vertical_model.h"
#include "geo2/items/unit_of_measure.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/transforms/engineering_datum.h"
#include "geo2/transforms/local_grid.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace wkt_writer_vertical_test {

using namespace Vyk::geo2;

// Gives the test's projected CRS as one line of text. The folder comes from VYK_TEST_DATA, or is
// the current directory when that is unset. A file that cannot be opened yields an empty string
// and no error, so the failure shows only in the checks of the calling test.
std::string utm31()
{
    const char* folder = std::getenv("VYK_TEST_DATA");
    // The null check must come before the string is built, since a std::string cannot be made from
    // a null pointer. Binary mode keeps the file's bytes as they are, so a "\r" can reach the
    // trimming loop below.
    std::ifstream in(std::string(folder == nullptr ? "." : folder) + "/gdal_32631_single_line.wkt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    // FittedNames puts this text in the middle of a longer one, so a line end left here would land
    // inside the FITTED_CS node.
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r'))
        content.pop_back();
    return content;
}

const char* const wgs84 =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4326"]])";

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A geoid model over a grid file; identifier 0 leaves it unset.
std::unique_ptr<geoid_model> make_geoid(const std::string& datum_name, std::int32_t kind, std::int32_t file_unit,
                                        std::int32_t id = 15)
{
    // Name, file, format and interpolation are the same for each model; the tests vary only the
    // datum name, kind, file unit and identifier.
    grid_model_parameters item;
    item.set_name("EGM96");
    item.set_file_name("egm96.gtx", false);
    item.set_file_format_by_name("gtx", false);
    item.set_file_unit(file_unit, false);
    item.set_interpolation(0, false);
    if (id != 0)
        item.set_vyk_id(id, false);
    return std::make_unique<geoid_model>(item, datum_name, -1, kind);
}

// Follows the type number in VERT_DATUM together with the axis. A depth datum without a model
// gives 2006 and a DOWN axis, the same datum with a geoid model gives 2005 and UP, and an
// ellipsoidal name gives 2002 and UP.
TEST(WktWriterVertical, VerticalCsTypes)
{
    const wkt_writer writer(0);
    vertical_datum depth("LAT depth");
    depth.datum_identity.set_name("Lowest Astronomical Tide Depth");
    const std::string plain = writer.write_vert_cs(depth, true);
    EXPECT_TRUE(contains(plain, R"(VERT_DATUM["Lowest Astronomical Tide Depth",2006])")) << plain;
    EXPECT_TRUE(contains(plain, R"(AXIS["Depth",DOWN])")) << plain;
    ASSERT_NE(depth.add_model(*make_geoid("WGS 84", model_kind_geoid_height, 1)), nullptr);
    // The datum keeps its depth name between the two writes, so the change from 2006 to 2005 and
    // from DOWN to UP comes from the added model alone.
    const std::string with_geoid = writer.write_vert_cs(depth, true);
    EXPECT_TRUE(contains(with_geoid, R"(,2005])")) << with_geoid;
    EXPECT_TRUE(contains(with_geoid, R"(AXIS["Gravity-related height",UP])")) << with_geoid;

    vertical_datum ellipsoidal("h");
    ellipsoidal.datum_identity.set_name("WGS 84 ELLIPSOIDAL heights");
    const std::string e = writer.write_vert_cs(ellipsoidal, true);
    EXPECT_TRUE(contains(e, R"(,2002])")) << e;
    EXPECT_TRUE(contains(e, R"(AXIS["Ellipsoidal height",UP])")) << e;
}

TEST(WktWriterVertical, GeographicCompoundName)
{
    wkt_reader reader;
    coordinate_manager manager;
    ASSERT_TRUE(reader.read_text(wgs84, manager, false)) << reader.messages;
    // With the manager's name and the height's name both empty, the writer has to compose the
    // compound name: "WGS 84", then " + ", then nothing, which leaves the trailing blank the
    // checks expect.
    manager.set_name("");
    vertical_datum height("");
    height.datum_identity.set_name("Mean Sea Level");
    wkt_writer writer(0);
    const std::string text =
        writer.write_geographic_compound_cs(manager, height, manager.geodetic_datums.front(), nullptr);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The other rfind checks with a 0 work the same way.
    EXPECT_EQ(text.rfind(R"(COMPD_CS["WGS 84 + ",GEOGCS["WGS 84",)", 0), 0u) << text;
    // The composed name must be readable from the manager after the write, not just appear in the
    // text.
    EXPECT_EQ(manager.crs_name(255, false), "WGS 84 + ");
}

// Checks the generated name of an unnamed local grid, first in a written FITTED_CS with both
// layouts, then the node order under option 1, and last for a grid that gives no FITTED_CS at all.
TEST(WktWriterVertical, FittedNames)
{
    // Two point pairs fix the grid: local (0,0) goes to global (1000,2000) and local (0,100) to
    // (1100,2000). Both pairs lie 100 apart, so the scale is 1, and local y runs along global x, a
    // quarter turn.
    const std::string fitted =
        R"(FITTED_CS["",PARAM_MT["engineering",PARAMETER["x_local",0],PARAMETER["y_local",0],PARAMETER["z_local",0],)"
        R"(PARAMETER["x_global",1000],PARAMETER["y_global",2000],PARAMETER["z_global",0],PARAMETER["x_local_to",0],)"
        R"(PARAMETER["y_local_to",100],PARAMETER["x_global_to",1100],PARAMETER["y_global_to",2000]],)" +
        utm31() + R"(,DATUM["Site datum",AUTHORITY["VYK","4"]]])";
    for (const bool indented : {false, true}) {
        wkt_reader reader;
        coordinate_manager manager;
        ASSERT_TRUE(reader.read_text(fitted, manager, false)) << reader.messages;
        // The name is cleared after reading, so the one found in the output must come from the
        // writer.
        manager.set_crs_name(8, "");
        wkt_writer writer(0);
        writer.set_indented(indented);
        // The name is asked of the same writer after its layout is set, because the layout affects
        // it: only the unindented form gives 2ae6574d. Changing how the text is laid out can
        // therefore change generated names.
        const std::string name = "Local Grid " + writer.local_grid_name(manager.engineering_datum_item());
        if (!indented)
            EXPECT_EQ(name, "Local Grid 2ae6574d");
        else
            EXPECT_NE(name, "Local Grid 2ae6574d");
        const std::string text = writer.write(manager, false);
        EXPECT_TRUE(contains(text, "FITTED_CS[\"" + name + "\"")) << text;
    }

    // Option 1: DATUM first in FITTED_CS.
    wkt_reader reader;
    coordinate_manager manager;
    ASSERT_TRUE(reader.read_text(fitted, manager, false)) << reader.messages;
    wkt_writer extended(1);
    // The output is parsed again so that the order of the children can be checked by index instead
    // of by searching the text.
    const wkt_object tree(extended.write(manager, false));
    const wkt_object* node = tree.find("FITTED_CS");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->child_at(0)->to_string(false), R"(DATUM["Site datum",AUTHORITY["VYK","4"]])");
    EXPECT_EQ(node->child_at(1)->keyword, "PARAM_MT");

    // Method 11: no FITTED_CS, but the name of an empty text stays.
    engineering_datum site;
    auto grid = std::make_unique<engineering_grid>();
    grid->derive_parameters(local_grid_method::p6_right);
    // The parameters are derived before this line because the move hands the grid to the datum and
    // leaves the local pointer null.
    site.set_local_grid(std::move(grid));
    // The rest of this part depends on the method being 11, so the premise is asserted before
    // anything is built.
    ASSERT_EQ(site.local_grid()->method_code(), 11);
    coordinate_manager plain;
    ASSERT_TRUE(reader.read_text(utm31(), plain, false)) << reader.messages;
    plain.set_engineering_datum(site);
    plain.set_crs_name(8, "");
    wkt_writer writer(0);
    wkt_object none;
    // The build returns false, yet the generated name must still be on the manager for the next
    // check. The datum pointer is dereferenced here, which relies on the successful read above.
    EXPECT_FALSE(writer.build_crs(plain, *plain.current_geodetic_datum(), nullptr, none, false));
    EXPECT_EQ(plain.crs_name(8, false), "Local Grid 811c9dc5");
}

// Adds one model per letter of the case, in order, to a new vertical datum and compares the start
// of the resulting TRANSFORM. Reader, manager and datum are made anew in each round, so no model
// carries over.
TEST(WktWriterVertical, VerticalTransformCases)
{
    struct model_case
    {
        const char* label;
        // 'g' geoid model (kind 11), 'c' correction model, 'o' fixed offset,
        // 'x' a geoid kind on an offset, '5' a model of kind 5.
        const char* models;
        bool built;
        const char* expected; // a part of the text, or the whole text's start
    } const cases[] = {
        {"one geoid", "g", true, R"(TRANSFORM["V",PARAM_MT["Geoid_Height_Model",)"},
        {"geoid and offset", "go", true, R"(TRANSFORM["V",CONCAT_MT[PARAM_MT["Geoid_Height_Model",)"},
        {"one fails", "xo", true, R"(TRANSFORM["V",CONCAT_MT[PARAM_MT["Vertical_Offset",)"},
        {"kind 5", "g5", false, ""},
        {"correction", "c", true, R"(TRANSFORM["V",PARAM_MT["Height_Correction_Model",)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        wkt_reader reader;
        coordinate_manager manager;
        ASSERT_TRUE(reader.read_text(wgs84, manager, false)) << reader.messages;
        vertical_datum height("H");
        // The TRANSFORM takes its name from this related identity, which is why the expected texts
        // start with "V" and not with the datum's own name "H".
        height.related_identities[2].set_name("V");
        for (const char* m = c.models; *m != '\0'; ++m) {
            switch (*m) {
            case 'g': ASSERT_NE(height.add_model(*make_geoid("WGS 84", model_kind_geoid_height, 1)), nullptr); break;
            case 'c': ASSERT_NE(height.add_model(*make_geoid("WGS 84", model_kind_height_correction, 1)), nullptr); break;
            case 'o': ASSERT_NE(height.add_model(*std::make_unique<fixed_vertical_offset>(1.5, "WGS 84", -1)), nullptr); break;
            case 'x': {
                // A geoid kind on a class that is no geoid model: left out.
                fixed_vertical_offset odd(2.0, "WGS 84", -1);
                odd.set_model_kind(model_kind_geoid_height, false);
                ASSERT_NE(height.add_model(odd), nullptr);
                break;
            }
            case '5': {
                auto odd = std::make_unique<fixed_vertical_offset>(1.5, "WGS 84", -1);
                odd->set_model_kind(5, false);
                ASSERT_NE(height.add_model(*odd), nullptr);
                break;
            }
            }
        }
        wkt_writer writer(0);
        wkt_object node;
        // One model of kind 5 makes the whole build fail: "g" alone succeeds, but "g5" returns
        // false. The node is not looked at after a failure.
        EXPECT_EQ(writer.build_vertical_transform(height, manager, node), c.built);
        if (!c.built)
            continue;
        const std::string text = node.to_string(false);
        EXPECT_EQ(text.rfind(c.expected, 0), 0u) << text;
        EXPECT_TRUE(contains(text, R"(GEOGCS["WGS 84",)")) << text;
        // In "xo" the first model is left out and only the offset is written, but the CONCAT_MT
        // stays around that single child. The wrapper thus follows the number of models on the
        // datum, not the number of nodes written.
        if (std::string(c.label) == "one fails") {
            EXPECT_EQ(node.child("CONCAT_MT")->child_count(), 1u) << text;
        }
    }
}

// Checks the PARAM_MT nodes by themselves: the format name comes out in upper case, file unit 1 is
// written as degree, and both geoid kinds share the name Geoid_Height_Model.
TEST(WktWriterVertical, GeoidModelNodes)
{
    const wkt_writer writer(0);
    const auto eleven = make_geoid("WGS 84", model_kind_geoid_height, 1);
    const std::string text = writer.write_geoid_model(*eleven);
    EXPECT_TRUE(contains(text, R"(PARAMETER["file_format","GTX"])")) << text;
    EXPECT_TRUE(contains(text, R"(PARAMETER["file_type","binary"])")) << text;
    EXPECT_TRUE(contains(text, R"(PARAMETER["file_unit",UNIT["degree",)")) << text;
    EXPECT_TRUE(contains(text, R"(PARAMETER["vyk_id","15"])")) << text;
    EXPECT_EQ(writer.write_geoid_model(*make_geoid("WGS 84", model_kind_geoid, 1)).rfind(R"(PARAM_MT["Geoid_Height_Model",)", 0), 0u);

    // An identifier that was never set is still written, as "0"; the parameter is not dropped.
    const auto unnumbered = make_geoid("WGS 84", model_kind_geoid_height, 1, 0);
    EXPECT_TRUE(contains(writer.write_geoid_model(*unnumbered), R"(PARAMETER["vyk_id","0"])"));

    auto negative = make_geoid("WGS 84", model_kind_geoid_height, 1);
    negative->set_accuracy(-1.0, false);
    // Shows that the accuracy counts as set, so its absence from the text below is due to the
    // negative value and not to a missing parameter.
    ASSERT_TRUE(negative->is_parameter_set(grid_param_accuracy));
    EXPECT_FALSE(contains(writer.write_geoid_model(*negative), "transformation_accuracy"));

    // The offset is given in the unit passed with it: 1.5 / 0.3048 is 4.92125984..., and the
    // writer gives it as 4.9212598, in feet and with eight significant digits.
    const fixed_vertical_offset feet(1.5 / 0.3048, unit_of_measure::foot(), "WGS 84", -1);
    const std::string offset = writer.write_vertical_offset(feet);
    EXPECT_EQ(offset.rfind(R"(PARAM_MT["Vertical_Offset",PARAMETER["vertical_offset",4.9212598,UNIT[)", 0), 0u) << offset;
    EXPECT_TRUE(offset.ends_with(R"(AUTHORITY["EPSG","9616"]])")) << offset;
}

// The manager holds the same projected CRS in both rounds, so only the geoid's file unit decides
// the horizontal node: unit 3 gives PROJCS, and unit 1, written as degree, gives GEOGCS.
TEST(WktWriterVertical, HorizontalCrsByFileUnit)
{
    for (const std::int32_t file_unit : {3, 1}) {
        SCOPED_TRACE(file_unit);
        wkt_reader reader;
        coordinate_manager manager;
        ASSERT_TRUE(reader.read_text(utm31(), manager, false)) << reader.messages;
        vertical_datum height("H");
        ASSERT_NE(height.add_model(*make_geoid("WGS 84", model_kind_geoid_height, file_unit)), nullptr);
        wkt_writer writer(0);
        const std::string text = writer.write_vertical_transform(height, manager);
        const wkt_object tree(text);
        // The parsed root is a nameless holder, so the TRANSFORM is its first child. The reference
        // points into the tree, which must outlive it.
        const wkt_object& transform = *tree.child_at(0);
        EXPECT_EQ(transform.child("PROJCS") != nullptr, file_unit == 3) << text;
        EXPECT_EQ(transform.child("GEOGCS") != nullptr, file_unit == 1) << text;
    }
}

} // namespace wkt_writer_vertical_test
