/*
 * Checks that a CRS has the same fingerprint whether it is taken from a manager or from the tree a
 * writer builds of it, and which parts of the tree count in it. The first test goes from a fixture
 * on disk through the reader into a manager and on to the tree; the others work on short texts.
 * The last one covers the identifier made from quoted words and the keyword searches.
 */
#include "geo2/manager/coordinate_manager.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_text.h"
#include "geo2/wkt/wkt_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace Vyk::geo2::test {

namespace {

wkt_object tree_of(const std::string& text)
{
    return wkt_object(text);
}

const std::string geogcs_a =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],UNIT["degree",0.0174532925199433]])";

std::string fixture_7405()
{
    const char* folder = std::getenv("VYK_TEST_DATA");
    // Without VYK_TEST_DATA the current folder is used. A file that cannot be opened gives an
    // empty string, not an error. Binary mode keeps line ends as they are, so the loop below
    // strips both kinds.
    std::ifstream in(std::string(folder == nullptr ? "." : folder) + "/gdal_7405_single_line.wkt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r'))
        content.pop_back();
    return content;
}

} // namespace

TEST(wkt_text_test, the_crs_fingerprint_is_that_of_the_writers_tree)
{
    coordinate_manager manager;
    wkt_reader reader;
    ASSERT_TRUE(reader.read_text(fixture_7405(), manager, true)) << reader.messages;

    wkt_writer writer(0);
    writer.set_precision(0);
    wkt_object tree;
    ASSERT_TRUE(writer.build(manager, tree, false));
    const std::string print = wkt::crs_fingerprint(manager);
    EXPECT_EQ(print.size(), 32u);
    EXPECT_EQ(print, wkt::fingerprint(tree));
    // Names do not count: the tree with its names cleared has the same print.
    tree.clear_names();
    EXPECT_EQ(print, wkt::md5_hex(tree.to_string(false)));

    coordinate_manager empty;
    // A manager without a CRS gives an empty string, not the hash of an empty text.
    EXPECT_EQ(wkt::crs_fingerprint(empty), "");
}

TEST(wkt_text_test, fingerprints_ignore_crs_names_but_not_datum_names_or_decimals)
{
    const std::string renamed =
        R"(GEOGCS["Other",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],UNIT["degree",0.0174532925199433]])";
    const std::string other_datum =
        R"(GEOGCS["WGS 84",DATUM["Other",SPHEROID["WGS 84",6378137,298.257223563]],UNIT["degree",0.0174532925199433]])";
    const std::string fewer_decimals =
        R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.25722356]],UNIT["degree",0.0174532925199433]])";
    const std::string print = wkt::fingerprint(tree_of(geogcs_a));
    EXPECT_EQ(print.size(), 32u);
    EXPECT_EQ(wkt::fingerprint(tree_of(renamed)), print);
    EXPECT_NE(wkt::fingerprint(tree_of(other_datum)), print);
    // 298.25722356 and 298.257223563 differ by only 3e-9, but the hash is taken over the printed
    // digits, so no tolerance applies.
    EXPECT_NE(wkt::fingerprint(tree_of(fewer_decimals)), print);
    // The caller's tree keeps its names.
    const wkt_object kept = tree_of(geogcs_a);
    wkt::fingerprint(kept);
    EXPECT_EQ(kept.to_string(false), geogcs_a);
    EXPECT_EQ(wkt::md5_hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(wkt_text_test, quoted_words_and_keyword_tests)
{
    // The blanks and the slash between 84 and UTM become one underscore, and another joins the two
    // quoted names.
    EXPECT_EQ(wkt::quoted_words_identifier(R"(PROJCS["WGS 84 / UTM zone 31N",GEOGCS["x"]])"), "WGS_84_UTM_zone_31N_x");
    EXPECT_EQ(wkt::quoted_words_identifier(R"(PROJCS["WGS 84 / UTM zone 31N"])"), "WGS_84_UTM_zone_31N");
    // Either quote character opens or closes: A lies between the single and the double one, and B
    // after the close is left out.
    EXPECT_EQ(wkt::quoted_words_identifier("'A\"B"), "A");
    EXPECT_EQ(wkt::quoted_words_identifier("no quotes"), "");

    EXPECT_TRUE(wkt::is_grid_shift(R"(PARAM_MT["NTv2_0"])"));
    EXPECT_TRUE(wkt::is_grid_shift("my_nadcon_grid"));
    EXPECT_FALSE(wkt::is_grid_shift("position_vector"));
    // The search covers the whole text, names included and in either case, so a GEOGCS with projcs
    // in its name counts as planar.
    EXPECT_TRUE(wkt::is_planar_crs(R"(GEOGCS["a projcs name"])"));
    EXPECT_FALSE(wkt::is_planar_crs(geogcs_a));
    EXPECT_TRUE(wkt::is_time_dependent("TIME_DEPENDENT_POSITION_VECTOR"));
    EXPECT_TRUE(wkt::is_height_model(R"(PARAM_MT["Geoid_Height_Model"])"));
    EXPECT_TRUE(wkt::has_towgs84("towgs84[0,0,0]"));
}

} // namespace Vyk::geo2::test
