/*
 * Exercises the helpers that read and write files around WKT texts, using a private temporary
 * folder for the data files. The fixture saves the global settings, resets them and points the
 * public location at the new folder, so a test decides which data files exist by writing them
 * there or leaving them out. Afterwards the saved settings come back and the folder is deleted.
 */
#include "core/text_file.h"
#include "geo2/grids/geo_settings.h"
#include "geo2/wkt/wkt_files.h"
#include "geo2/wkt/wkt_object.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

namespace Vyk::geo2::test {

namespace {

class wkt_files_fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved_ = settings::save_state();
        settings::restore_state({});
        root_ = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vyk-wkt-files-%%%%-%%%%");
        boost::filesystem::create_directories(root_);
        settings::set_location_paths({{location_public, from_utf8(root_.string())}});
    }
    void TearDown() override
    {
        settings::restore_state(saved_);
        // The error_code overload keeps a failed deletion from throwing out of TearDown.
        boost::system::error_code ignored;
        boost::filesystem::remove_all(root_, ignored);
    }

    boost::filesystem::path root_;

private:
    settings::saved_state saved_;
};

} // namespace

using wkt_files_test = wkt_files_fixture;

TEST_F(wkt_files_test, the_exclusion_list_reads_codes_before_commas)
{
    // The set starts filled to show that a missing list returns false and also empties what the
    // caller passed in.
    std::set<int> codes{42};
    EXPECT_FALSE(wkt::read_transformation_exclusion_list(codes));
    EXPECT_TRUE(codes.empty());

    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the list is read.
    std::ofstream(root_ / "transformation_exclusion_list.dat")
        << "# excluded operations\n\n1234\n5678,reason\nabc\n99999999999\n 1234\r\n";
    EXPECT_TRUE(wkt::read_transformation_exclusion_list(codes));
    // 5678 is cut at its comma, and the second 1234 is read despite its leading blank and carriage
    // return, then merges with the first. The 0 shows that a line without a usable number still
    // adds an entry.
    EXPECT_EQ(codes, (std::set<int>{0, 1234, 5678}));
}

TEST_F(wkt_files_test, a_written_text_reads_back_unchanged)
{
    const std::string text = "GEOGCS[\"WGS 84\",\n  UNIT[\"degree\",0.0174532925199433]]\n";
    const auto path = root_ / "out.wkt";
    // The file already has content, so a write that appended to it would fail the read-back below.
    std::ofstream(path) << "an older and longer content that must go";
    EXPECT_TRUE(wkt::write_text_file(text, from_utf8(path.string())));
    EXPECT_EQ(read_text_file(from_utf8(path.string())), text);
    // The parent folder does not exist: the failure comes back as false, not as an exception.
    EXPECT_FALSE(wkt::write_text_file(text, from_utf8((root_ / "missing" / "out.wkt").string())));
}

TEST_F(wkt_files_test, creation_messages_say_why_a_text_is_unusable)
{
    const std::string geogcs =
        R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],)"
        R"(UNIT["degree",0.0174532925199433]])";
    // The geoid folder is an empty one of the fixture: the grid is missing.
    settings::set_folder_path(1, from_utf8(root_.string()));
    const std::string with_geoid =
        geogcs +
        R"(,TRANSFORM["WGS 84 to EGM96 height",PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_name","EGM96"],)"
        R"(PARAMETER["geoid_model_file","missing_geoid.gtx"],PARAMETER["file_format","GTX"],)"
        R"(PARAMETER["interpolation_method","bilinear"],PARAMETER["vyk_id","15"]],)" +
        geogcs + R"(,VERT_CS["EGM96 height",VERT_DATUM["EGM96 geoid",2005],UNIT["metre",1]]])";
    // The message repeats the geoid_model_file value of the PARAM_MT above, so the user learns
    // which grid to supply.
    const std::string missing = wkt::creation_messages(wkt_object(with_geoid));
    EXPECT_NE(missing.find("missing_geoid.gtx not found. "), std::string::npos) << missing;

    // A usable object gives exactly the empty string, so callers can tell the two outcomes apart
    // by emptiness.
    EXPECT_EQ(wkt::creation_messages(wkt_object(geogcs)), "");

    const std::string empty = wkt::creation_messages(wkt_object());
    EXPECT_NE(empty.find("WKT object is empty."), std::string::npos) << empty;
}

} // namespace Vyk::geo2::test
