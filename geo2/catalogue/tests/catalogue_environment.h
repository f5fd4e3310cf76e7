#pragma once
// The catalogue reads the data folders, the local application data and the
// registry; each test program gets its own temporary tree for all three, set
// before the first test runs, and puts the process-wide library state back
// after each test.
#include "geo2/catalogue/geo2_initializer.h"
#include "geo2/grids/geo_settings.h"
#include "platform/win/never_destroyed.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace Vyk::geo2::test {

inline const boost::filesystem::path& catalogue_test_root()
{
    // Never destroyed: the exit handler below still reads it.
    static const win::NeverDestroyed<boost::filesystem::path> root([] {
        auto folder =
            boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vyk-catalogue-%%%%-%%%%-%%%%");
        boost::filesystem::create_directories(folder / "appdata");
        setenv("VYK_DATA_ROOT", (folder / "data").c_str(), 1);
        setenv("LOCALAPPDATA", (folder / "appdata").c_str(), 1);
        setenv("VYK_REGISTRY_FILE", (folder / "registry.sqlite3").c_str(), 1);
        // The tree goes with the test program: nothing is left in the temporary folder.
        std::atexit([] {
            boost::system::error_code ignored;
            boost::filesystem::remove_all(catalogue_test_root(), ignored);
        });
        return folder;
    }());
    return *root;
}

class catalogue_fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        catalogue_test_root();
        saved_ = settings::save_state();
        settings::restore_state({});
        instance_sources(nullptr, nullptr);
        geo2::shutdown();
    }

    void TearDown() override
    {
        // The test's sources go first: they may report to the test's locals.
        instance_sources(nullptr, nullptr);
        geo2::shutdown();
        remove_settings_file();
        settings::restore_state(saved_);
    }

    static void instance_sources(std::shared_ptr<model_source> geoid, std::shared_ptr<model_source> shift)
    {
        install_model_sources(std::move(geoid), std::move(shift));
    }

    static std::string settings_folder() { return resolve_resource_folders().settings_folder; }
    static void write_settings_file(const std::string& content)
    {
        boost::filesystem::create_directories(settings_folder());
        std::ofstream(settings_folder() + "/settings.xml", std::ios::binary) << content;
    }
    static void remove_settings_file()
    {
        boost::system::error_code ignored;
        boost::filesystem::remove(settings_folder() + "/settings.xml", ignored);
    }

private:
    settings::saved_state saved_;
};

} // namespace Vyk::geo2::test
