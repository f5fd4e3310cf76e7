/*
 * Tests that the model lists are filled from WKT definition files in the Geoid, Shift and NadCon
 * folders below the public folder. The fixture writes the files first, because initialize reads
 * them; files added later show up after reload_model_lists. A source installed before the start
 * takes the place of the folder lists. Models are then looked up by the number in their VYK
 * authority.
 */
#include "geo2/catalogue/geo2_initializer.h"
#include "geo2/catalogue/tests/catalogue_environment.h"
#include "geo2/catalogue/wkt_model_sources.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace Vyk::geo2::test {

namespace {

const std::string wgs84 = R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
                          R"(AUTHORITY["EPSG","4326"]])";
const std::string msl = R"(VERT_CS["MSL height",VERT_DATUM["Mean Sea Level",2005],AUTHORITY["EPSG","5714"]])";

std::string geoid_text(const std::string& name, const std::string& id)
{
    return "TRANSFORM[\"" + name + R"(",PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_file",")" + name +
           R"(.bin"]],)" + wgs84 + "," + msl + R"(,AUTHORITY["VYK",")" + id + "\"]]";
}

// Like geoid_text, but with a .gsb grid and two systems given by name and EPSG code alone, without
// a datum.
std::string shift_text(const std::string& name, const std::string& id)
{
    return "TRANSFORM[\"" + name +
           R"(",GEOGCS["A",AUTHORITY["EPSG","4267"]],GEOGCS["B",AUTHORITY["EPSG","4269"]],)"
           R"(PARAM_MT["ntv2",PARAMETER["grid_file",")" +
           name + R"(.gsb"]],AUTHORITY["VYK",")" + id + "\"]]";
}

class wkt_model_sources_test : public catalogue_fixture
{
protected:
    void SetUp() override
    {
        catalogue_fixture::SetUp();
        public_ = resolve_resource_folders().public_folder;
        // An ofstream creates no folders, so these must exist before the first write.
        for (const char* folder : {"Geoid", "Shift", "NadCon"})
            boost::filesystem::create_directories(public_ / folder);
        write("Geoid/g1.wkt", geoid_text("g1", "31"));
        write("Geoid/g2.wkt", geoid_text("g2", "32"));
        write("Shift/s1.wkt", shift_text("s1", "7001"));
    }

    void TearDown() override
    {
        catalogue_fixture::TearDown();
        boost::system::error_code ignored;
        // The public folder outlives the test, and definitions left in it would be loaded by the
        // next start.
        for (const char* folder : {"Geoid", "Shift", "NadCon"})
            boost::filesystem::remove_all(public_ / folder, ignored);
    }

    void write(const std::string& relative, const std::string& text)
    {
        std::ofstream(public_ / relative, std::ios::binary) << text;
    }

    boost::filesystem::path public_;
};

} // namespace

// The number is widened to 64 bits with its sign and split over the first two parts: 54 leaves the
// second at 0, while -1 sets both to 0xffffffff. The last two parts stay 0.
TEST(qid_from_int_test, sign_extends_into_the_second_part)
{
    EXPECT_EQ(qid_from_int(54), (qid_type{{54, 0, 0, 0}}));
    EXPECT_EQ(qid_from_int(-1), (qid_type{{0xffffffffu, 0xffffffffu, 0, 0}}));
}

TEST_F(wkt_model_sources_test, initialize_loads_the_definitions_of_the_resource_folders)
{
    initialize(4);
    auto& held = instance();
    const auto geoid = held.geoid_models()->from_id(32);
    ASSERT_TRUE(geoid.has_value());
    EXPECT_EQ(geoid->file_name(), "g2.bin");
    EXPECT_EQ(geoid->model_kind(), 11);
    EXPECT_EQ(geoid->folder(), (public_ / "Geoid").string());
    EXPECT_FALSE(held.geoid_models()->from_id(33).has_value());
    const auto shift = held.shift_models()->from_id(7001);
    ASSERT_TRUE(shift.has_value());
    EXPECT_EQ(shift->model_kind(), 3);
    const auto listed = held.geoid_models()->snapshot();
    // Stops before the indexing below would run past the end of a shorter list.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].first, 31);
    EXPECT_EQ(listed[1].first, 32);
}

TEST_F(wkt_model_sources_test, reload_empties_and_reloads_both_lists)
{
    initialize(4);
    auto& held = instance();
    // Shows that 33 is missing before its file is written, so finding it later is the work of the
    // reload.
    ASSERT_FALSE(held.geoid_models()->from_id(33).has_value());
    write("Geoid/g3.wkt", geoid_text("g3", "33"));
    // The NadCon folder feeds the shift list too, next to the Shift folder.
    write("NadCon/n1.wkt", shift_text("n1", "7002"));
    reload_model_lists();
    EXPECT_TRUE(held.geoid_models()->from_id(33).has_value());
    EXPECT_TRUE(held.shift_models()->from_id(7002).has_value());
    // 31, 32 and 33 once each: the old entries are not doubled by loading them again.
    EXPECT_EQ(held.geoid_models()->snapshot().size(), 3u);
}

TEST_F(wkt_model_sources_test, sources_installed_before_start_up_are_kept)
{
    auto geoid = std::make_shared<in_memory_model_source>(model_snapshot{}, false, "geoid");
    install_model_sources(geoid, nullptr);
    initialize(4);
    // Compares the pointers, so it must be the very same object, although SetUp has put geoid
    // files in the folder.
    EXPECT_EQ(instance().geoid_models(), geoid);
}

} // namespace Vyk::geo2::test
