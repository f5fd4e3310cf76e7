#pragma once
// Grid loader tests: fresh settings and a temporary folder (geo_settings_fixture),
// grid files written there by our writers, loaders from a fresh registry, and
// the expected node values of the writers' lattice as a loader delivers them.
#include "geo2/grids/grid_loader.h"
#include "geo2/grids/loader_registry.h"
#include "geo2/grids/tests/geo_settings_fixture.h"
#include "geo2/grids/tests/grid_file_writers.h"
#include "geo2/operations/position_item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Vyk::geo2::test {

// A height grid in metres: no unit factors on axes or values.
inline constexpr std::uint16_t height_kind = coordinate_kind::gravity_height | coordinate_kind::metres;
// A geographic position grid whose axes and shifts stay in degrees.
inline constexpr std::uint16_t position_kind = coordinate_kind::geographic;
// A geographic position grid in radians (the degrees bit set).
inline constexpr std::uint16_t position_radians_kind = coordinate_kind::geographic | coordinate_kind::degrees;

class grid_loader_fixture : public geo_settings_fixture
{
protected:
    void SetUp() override
    {
        geo_settings_fixture::SetUp();
        loader_registry::destroy();
    }
    void TearDown() override
    {
        loader_registry::destroy();
        geo_settings_fixture::TearDown();
    }

    // Writes the bytes into the temporary folder; the narrow path.
    std::string grid_file(const std::string& name, const std::string& bytes) const
    {
        write_grid_file(narrow_path(name), bytes);
        return narrow_path(name);
    }

    // A loader of the format from the registry, pointed at the file, with units set.
    static std::unique_ptr<grid_loader> make_loader(const std::string& format, const std::string& path,
                                                    std::uint16_t kind, double null = 0.0)
    {
        auto loader = loader_registry::instance().create_grid_loader(format);
        if (loader == nullptr)
            return nullptr;
        loader->set_file_name(path);
        loader->set_units(kind, scale3{0.0, 0.0, 0.0}, &null);
        return loader;
    }
};

// The lattice's node values in output order (west to east, rows south to
// north) as the loader delivers them: raw value (the lattice value times
// raw_factor) times the loader's scale, the
// null value at null nodes when the loader has one.
inline std::vector<double> expected_values(const grid_lattice& grid, const grid_loader& loader, bool y_component,
                                           double raw_factor = 1.0)
{
    std::vector<double> values;
    for (std::int32_t j = 0; j < grid.rows; ++j)
        for (std::int32_t i = 0; i < grid.columns; ++i) {
            if (loader.has_null && grid.is_null(i, j))
                values.push_back(loader.null_value);
            else if (y_component)
                values.push_back(grid.y_value(i, j) * raw_factor * loader.value_scale.y);
            else
                values.push_back(grid.x_value(i, j) * raw_factor * loader.value_scale.x);
        }
    return values;
}

// The expected values of the window of edge e at origin (x0, y0).
inline std::vector<double> window_of(const std::vector<double>& whole, std::int32_t columns, std::uint32_t x0,
                                     std::uint32_t y0, std::uint32_t e)
{
    std::vector<double> values;
    for (std::uint32_t j = 0; j < e; ++j)
        for (std::uint32_t i = 0; i < e; ++i)
            values.push_back(whole[(y0 + j) * static_cast<std::uint32_t>(columns) + x0 + i]);
    return values;
}

inline void expect_values(const std::vector<double>& actual, const std::vector<double>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t n = 0; n < expected.size(); ++n)
        EXPECT_NEAR(actual[n], expected[n], 1e-9 * std::max(1.0, std::fabs(expected[n]))) << what << " at " << n;
}

} // namespace Vyk::geo2::test
