#pragma once
// The geodetic settings and grid defaults are process-wide: every test that
// touches them runs in this fixture, which puts them back afterwards and gives
// the test a fresh temporary folder for its settings files and resource trees.
#include "core/unicode.h"
#include "geo2/grids/geo_settings.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace Vyk::geo2::test {

class geo_settings_fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved_ = settings::save_state();
        saved_defaults_ = {grid_mask_value,     grid_max_value_m,  grid_default_accuracy_m, boundary_tolerance_fraction,
                           tin_link_distance_m, tin_link_angle_deg};
        saved_geoid_layer_ = geoid_layer_name;
        saved_area_layer_ = area_layer_name;
        folder_ = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vyk-geo-%%%%-%%%%-%%%%");
        boost::filesystem::create_directories(folder_);
        // Start from empty maps, as a process that has not read its settings yet.
        settings::restore_state({});
    }

    void TearDown() override
    {
        settings::restore_state(saved_);
        grid_mask_value = saved_defaults_[0];
        grid_max_value_m = saved_defaults_[1];
        grid_default_accuracy_m = saved_defaults_[2];
        boundary_tolerance_fraction = saved_defaults_[3];
        tin_link_distance_m = saved_defaults_[4];
        tin_link_angle_deg = saved_defaults_[5];
        geoid_layer_name = saved_geoid_layer_;
        area_layer_name = saved_area_layer_;
        boost::system::error_code ignored;
        boost::filesystem::remove_all(folder_, ignored);
    }

    // The temporary folder (or a path inside it) as a wide path with slashes.
    std::u16string path(const std::string& relative = {}) const
    {
        return Utf8ToWide(relative.empty() ? folder_.generic_string() : (folder_ / relative).generic_string());
    }
    std::string narrow_path(const std::string& relative = {}) const { return WideToUtf8(path(relative)); }

    // Writes a file (its folders created) and returns its wide path.
    std::u16string write_file(const std::string& relative, const std::string& content) const
    {
        const auto file = folder_ / relative;
        boost::filesystem::create_directories(file.parent_path());
        std::ofstream(file.string(), std::ios::binary) << content;
        return path(relative);
    }

    void make_folder(const std::string& relative) const { boost::filesystem::create_directories(folder_ / relative); }

    // Writes "settings.xml" with the given children of the root and points the settings at it.
    void use_settings(const std::string& children, const std::string& attributes = R"(version="1.0" date="2026-01-05")")
    {
        settings::init(write_file("settings.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<geo_settings " +
                                                      attributes + ">\n" + children + "\n</geo_settings>\n"));
    }

private:
    settings::saved_state saved_;
    std::array<double, 6> saved_defaults_{};
    std::string saved_geoid_layer_;
    std::string saved_area_layer_;
    boost::filesystem::path folder_;
};

} // namespace Vyk::geo2::test
