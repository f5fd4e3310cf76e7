#include "geo2/grids/grid_shift_operation.h"
#include "geo2/grids/tests/grid_loader_fixture.h"
#include "geo2/grids/tests/proj_data_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace Vyk::geo2::test {

namespace grid_shift_window_test_detail {
constexpr std::uint16_t model_kind = 0x0212;
constexpr double deg = 57.29577951308232;

position_item at_radians(double x, double y, double z)
{
    position_item p("", coordinate_kind::geographic_3d);
    p.set_point({x, y, z});
    return p;
}
} // namespace grid_shift_window_test_detail

class grid_shift_window_test : public grid_loader_fixture
{
protected:
    // Loaders read the budget when made: the registry starts anew after the setting.
    void use_budget_mb(const char16_t* mb)
    {
        settings::set("geoid_max_size_mb", mb);
        loader_registry::destroy();
    }
};

TEST_F(grid_shift_window_test, WindowedGeoidAgreesWithTheWholeRead)
{
    using namespace grid_shift_window_test_detail;
    const std::string file = std::string(proj_data_folder) + "/egm96_15.gtx";
    grid_height_operation whole(model_kind, 0, -1, "gtx", {}, 0.0, file);
    use_budget_mb(u"1");
    grid_height_operation windowed(model_kind, 0, -1, "gtx", {}, 0.0, file);
    ASSERT_TRUE(windowed.shift_at(0)->is_windowed());
    ASSERT_FALSE(whole.shift_at(0)->is_windowed());

    std::mt19937_64 random(34);
    std::uniform_real_distribution<double> lon(-180.0, 180.0);
    std::uniform_real_distribution<double> lat(-90.0, 90.0);
    std::string failed;
    int seam = 0;
    for (int n = 0; n < 10000; ++n) {
        // One point in five between the last node column and the first.
        const double x = n % 5 == 0 ? 179.75 + (lon(random) + 180.0) / 1440.0 : lon(random);
        const auto p = at_radians(x / deg, lat(random) / deg, 100.0);
        seam += x > 179.75;
        const position_item a = whole.forward(p);
        const position_item& b = windowed.forward(p);
        ASSERT_EQ(a.has_value(), b.has_value()) << p.to_text();
        if (!a.has_value()) {
            failed += p.to_text() + "; ";
            continue;
        }
        ASSERT_NEAR(a.z, b.z, 1e-9) << p.to_text();
    }
    // The grid wraps, so no band east of its last node column fails.
    EXPECT_EQ(failed, "");
    EXPECT_GT(seam, 1000);
}

TEST_F(grid_shift_window_test, WindowedSubGridsKeepTheirBounds)
{
    using namespace grid_shift_window_test_detail;
    ntv2_subgrid west;
    west.name = "WEST";
    west.grid.columns = west.grid.rows = 300;
    west.grid.x_min = 2.0;
    west.grid.y_min = 50.0;
    west.grid.x_step = west.grid.y_step = 0.01;
    ntv2_subgrid east = west;
    east.name = "EAST";
    east.grid.x_min = 6.0;
    ntv2_options options;
    options.shift_factor = 0.001;
    const auto file = grid_file("two.gsb", ntv2_file({west, east}, options));
    grid_position_operation whole(model_kind, 0, -1, "ntv2", {}, 0.0, file);
    use_budget_mb(u"1");
    grid_position_operation windowed(model_kind, 0, -1, "ntv2", {}, 0.0, file);
    ASSERT_EQ(windowed.shifts.size(), 2u);
    ASSERT_TRUE(windowed.shift_at(1)->is_windowed());

    std::mt19937_64 random(3434);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    for (int n = 0; n < 4000; ++n) {
        const auto& sub = n % 2 == 0 ? west.grid : east.grid;
        const double x = sub.x_min + fraction(random) * (sub.x_max() - sub.x_min);
        const double y = sub.y_min + fraction(random) * (sub.y_max() - sub.y_min);
        const auto p = at_radians(x / deg, y / deg, 0.0);
        const position_item a = whole.forward(p);
        const position_item& b = windowed.forward(p);
        ASSERT_EQ(a.has_value(), b.has_value()) << x << ", " << y;
        if (!a.has_value())
            continue;
        ASSERT_NEAR(a.x, b.x, 1e-12) << x << ", " << y;
        ASSERT_NEAR(a.y, b.y, 1e-12) << x << ", " << y;
        ASSERT_NE(a.x, p.x) << x << ", " << y;
    }
}

} // namespace Vyk::geo2::test
