#pragma once
// A fixture whose first data folder has "Shift" and "NadCon" folders, with
// test-written grids and the public grids of proj-data linked in.
#include "geo2/grids/tests/grid_file_writers.h"
#include "geodesy_legacy/tests/legacy_test_support.h"
#include "geodesy_legacy/tests/proj_data_folder.h"
#include "settings/data_folders.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace legacy_test {

using Vyk::geo2::test::grid_lattice;
using Vyk::geo2::test::nadcon_file;
using Vyk::geo2::test::write_grid_file;

// Grid files in the "Shift" and "NadCon" folders of the first data folder.
class grid_folder_fixture : public geodesy_library_fixture
{
protected:
    void SetUp() override
    {
        geodesy_library_fixture::SetUp();
        std::string folder;
        GetDataFolderPath(27, folder, true, false);
        std::replace(folder.begin(), folder.end(), '\\', '/');
        root_ = folder;
        boost::filesystem::create_directories(root_ / "Shift");
        boost::filesystem::create_directories(root_ / "NadCon");
    }
    void TearDown() override
    {
        boost::system::error_code ignored;
        for (const auto& file : created_)
            boost::filesystem::remove(file, ignored);
        geodesy_library_fixture::TearDown();
    }
    void Write(const std::string& sub, const std::string& name, const std::string& bytes)
    {
        const auto file = root_ / sub / name;
        write_grid_file(file.string(), bytes);
        created_.push_back(file);
    }
    // A public grid of proj-data, linked (never copied) into the Shift folder.
    void LinkProjGrid(const std::string& name)
    {
        const boost::filesystem::path source = boost::filesystem::path(proj_data_folder) / name;
        ASSERT_TRUE(boost::filesystem::exists(source)) << source << " is missing: install Debian's proj-data package";
        const auto link = root_ / "Shift" / name;
        boost::system::error_code ignored;
        boost::filesystem::remove(link, ignored);
        boost::filesystem::create_symlink(source, link);
        created_.push_back(link);
    }
    // A linear field: bilinear interpolation is exact on it.
    static grid_lattice Linear()
    {
        grid_lattice g;
        g.columns = 24;
        g.rows = 5;
        g.x_min = -100.0;
        g.y_min = 35.0;
        // Spacings of a degree keep the inverse's fixed point contracting fast.
        g.x_step = 1.0;
        g.y_step = 1.0;
        g.null_nodes.clear();
        return g;
    }
    // value (i, j) = 0.25 + i + 100 j in both files.
    static double Field(const grid_lattice& g, double lonDeg, double latDeg)
    {
        return 0.25 + (lonDeg - g.x_min) / g.x_step + 100.0 * (latDeg - g.y_min) / g.y_step;
    }

    boost::filesystem::path root_;
    std::vector<boost::filesystem::path> created_;
};

} // namespace legacy_test
