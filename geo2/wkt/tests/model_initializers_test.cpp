/*
 * Runs the default geoid and shift loaders against real files in a temporary folder tree and
 * checks which definitions they return, in what order and with which paths. The fixture points the
 * process-wide settings at that tree before each test and puts the earlier state back afterwards,
 * so the loaders find the files through settings and not through arguments. The tests write WKT
 * texts there, then either call a loader directly or pass it to a list and search the list.
 */
#include "geo2/grids/geo_settings.h"
#include "geo2/wkt/model_initializers.h"
#include "geo2/wkt/tests/fake_epsg.h"

#include "core/text_file.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

namespace Vyk::geo2::test {

namespace {

// The name goes in twice, as the operation name and as the stem of the .bin grid file, so a test
// can tell from either which file a model came from.
std::string geoid_file_text(const std::string& name, const std::string& id)
{
    return "TRANSFORM[\"" + name + R"(",PARAM_MT["Geoid_Model",PARAMETER["geoid_model_file",")" + name +
           R"(.bin"]],)" + gdal_4326 + "," + msl_5714 + R"(,AUTHORITY["VYK",")" + id + "\"]]";
}

// The grid file is the name plus ".gsb": the text for "s" is the one found later by "s.gsb".
std::string shift_file_text(const std::string& name, const std::string& id)
{
    return "TRANSFORM[\"" + name + R"(",GEOGCS["A",AUTHORITY["EPSG","4267"]],GEOGCS["B",AUTHORITY["EPSG","4269"]],)"
                                   R"(PARAM_MT["ntv2",PARAMETER["grid_file",")" +
           name + R"(.gsb"]],AUTHORITY["VYK",")" + id + "\"]]";
}

// Resource folders under a temporary root: geoid, shift and NadCon folders of
// the public location.
class resource_folders_fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The state must be saved before the next line resets it, or TearDown would have nothing
        // to go back to.
        saved_ = settings::save_state();
        settings::restore_state({});
        root_ = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vyk-models-%%%%-%%%%");
        for (const char* folder : {"geoid", "shift", "nadcon"})
            boost::filesystem::create_directories(root_ / folder);
        settings::set_location_paths({{location_public, from_utf8(root_.string())}});
        settings::set_folder_paths({{folder_geoid, u"geoid"}, {folder_shift, u"shift"}, {folder_nadcon, u"nadcon"}});
    }

    void TearDown() override
    {
        settings::restore_state(saved_);
        boost::system::error_code ignored;
        // With the error code argument a failed removal is not thrown out of TearDown.
        boost::filesystem::remove_all(root_, ignored);
    }

    void write(const std::string& relative, const std::string& text)
    {
        // The stream is a temporary, so the file is flushed and closed when the statement ends and
        // a loader that runs next sees the whole text.
        std::ofstream(root_ / relative, std::ios::binary) << text;
    }

    std::string path(const std::string& relative) const { return (root_ / relative).string(); }

    // Mixes files to keep with files to leave out. "b" is written before "a", so name order can't
    // come from creation order, and "a" has an upper-case extension. "c" differs from them in form
    // only by an id that is not a plain number, notes.txt only by its extension. The nadcon file
    // has the same file name as the shift one but another name and id inside.
    void fill_standard_tree()
    {
        write("geoid/b.wkt", geoid_file_text("b", "2"));
        write("geoid/a.WKT", geoid_file_text("a", "1"));
        write("geoid/c.wkt", geoid_file_text("c", "12x4567890G"));
        write("geoid/notes.txt", geoid_file_text("n", "3"));
        write("shift/s.wkt", shift_file_text("s", "7001"));
        write("nadcon/s.wkt", shift_file_text("n", "7002"));
    }

    boost::filesystem::path root_;

private:
    settings::saved_state saved_;
};

} // namespace

using model_initializers_test = resource_folders_fixture;

TEST_F(model_initializers_test, the_loaders_keep_the_good_definitions_in_name_order)
{
    fill_standard_tree();
    const auto geoids = default_geoid_models_wkts_initializer()();
    // Fatal, because the lines below index the result.
    ASSERT_EQ(geoids.size(), 2u);
    EXPECT_EQ(geoids[0]->operation_name, "a");
    EXPECT_EQ(geoids[0]->definition_path, path("geoid/a.WKT"));
    EXPECT_EQ(geoids[1]->operation_name, "b");
    EXPECT_EQ(geoids[1]->definition_path, path("geoid/b.wkt"));
    EXPECT_EQ(geoids[1]->id, (qid_type{{2, 0, 0, 0}}));

    const auto shifts = default_shift_models_initializer()();
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_EQ(shifts[0]->name, "s");
    EXPECT_EQ(shifts[0]->definition_path, path("shift/s.wkt"));
}

TEST_F(model_initializers_test, a_fifo_is_skipped_without_blocking)
{
    write("geoid/a.wkt", geoid_file_text("a", "1"));
    // Opening a FIFO for reading normally waits for a writer, and there is none here: a loader
    // that opened it would hang the test. The .wkt name and owner permissions leave the file type
    // as the reason to skip it.
    ASSERT_EQ(::mkfifo(path("geoid/x.wkt").c_str(), 0600), 0);
    const auto geoids = default_geoid_models_wkts_initializer()();
    ASSERT_EQ(geoids.size(), 1u);
    EXPECT_EQ(geoids[0]->operation_name, "a");
}

TEST_F(model_initializers_test, a_list_loads_through_its_default_loader)
{
    fill_standard_tree();
    geoid_model_list geoids;
    geoids.load(default_geoid_models_wkts_initializer());
    ASSERT_TRUE(geoids.from_id(qid_type{{1, 0, 0, 0}}));
    EXPECT_EQ(geoids.from_id(qid_type{{1, 0, 0, 0}})->to_grid_model_parameters().folder(), path("geoid"));
    shift_model_list shifts;
    shifts.load(default_shift_models_initializer());
    EXPECT_TRUE(shifts.from_shift_file("s.gsb"));
    // 7002 is the id written in the nadcon folder, so it must not reach the shift list.
    EXPECT_FALSE(shifts.from_id(qid_type{{7002, 0, 0, 0}}));
}

} // namespace Vyk::geo2::test
