#include "geo2/grids/grid_shift_operation.h"
#include "geo2/grids/tests/grid_loader_fixture.h"
#include "geo2/grids/tests/grid_shift_test_support.h"
#include "geo2/grids/tests/proj_data_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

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

// 8 x 6 nodes without null nodes; the point (3, 50.5) lies inside.
grid_lattice small_lattice()
{
    grid_lattice g;
    g.columns = 8;
    g.rows = 6;
    g.null_nodes.clear();
    return g;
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

// A copy keeps the node values its original has read: each file below is
// rewritten with other values after the original's first point, so a copy
// that read the file would answer with those.
TEST_F(grid_shift_window_test, CopiesKeepTheGridAlreadyReadAndReadNoFile)
{
    using namespace grid_shift_window_test_detail;
    const grid_lattice g = small_lattice();
    const auto constant = [&](float value) { return gtx_of(g, [value](int, int) { return value; }); };
    const auto p = at_radians(3.0 / deg, 50.5 / deg, 100.0);

    const auto heights = grid_file("heights.gtx", constant(30.0f));
    grid_height_operation read(model_kind, 0, -1, "gtx", {}, 0.0, heights);
    const grid_height_operation unread(model_kind, 0, -1, "gtx", {}, 0.0, heights);
    ASSERT_NEAR(read.forward(p).z, 70.0, 1e-9);
    grid_file("heights.gtx", constant(40.0f));
    EXPECT_NEAR(read.clone()->forward(p).z, 70.0, 1e-9);
    EXPECT_NEAR(read.forward(p).z, 70.0, 1e-9);
    // What the original has not read, its copy reads for itself.
    EXPECT_NEAR(unread.clone()->forward(p).z, 60.0, 1e-9);

    ntv2_subgrid sub;
    sub.grid = g;
    ntv2_options options;
    options.shift_factor = 0.001;
    const auto shifts = grid_file("shifts.gsb", ntv2_file({sub}, options));
    grid_position_operation moved(model_kind, 0, -1, "ntv2", {}, 0.0, shifts);
    const position_item before = moved.forward(p);
    ASSERT_TRUE(before.has_value());
    options.shift_factor = 0.002;
    grid_file("shifts.gsb", ntv2_file({sub}, options));
    const position_item copied = moved.clone()->forward(p);
    EXPECT_EQ(copied.x, before.x);
    EXPECT_EQ(copied.y, before.y);
    const grid_position_operation fresh(model_kind, 0, -1, "ntv2", {}, 0.0, shifts);
    EXPECT_NE(fresh.clone()->forward(p).x, before.x);
}

// An original and the copies made before any of them read the grid read it
// once for all: whichever answers first reads it; the file is then rewritten,
// and the others still answer from that read. Copies on threads of their own
// answer alike.
TEST_F(grid_shift_window_test, CopiesOfAnUnreadGridReadItOnceForAll)
{
    using namespace grid_shift_window_test_detail;
    const grid_lattice g = small_lattice();
    const auto constant = [&](float value) { return gtx_of(g, [value](int, int) { return value; }); };
    const auto p = at_radians(3.0 / deg, 50.5 / deg, 100.0);

    const auto heights = grid_file("once.gtx", constant(30.0f));
    grid_height_operation original(model_kind, 0, -1, "gtx", {}, 0.0, heights);
    auto first = original.clone();
    auto second = original.clone();
    ASSERT_NEAR(first->forward(p).z, 70.0, 1e-9);
    grid_file("once.gtx", constant(40.0f));
    EXPECT_NEAR(original.forward(p).z, 70.0, 1e-9);
    EXPECT_NEAR(second->forward(p).z, 70.0, 1e-9);
    EXPECT_NEAR(original.clone()->forward(p).z, 70.0, 1e-9);

    ntv2_subgrid sub;
    sub.grid = g;
    ntv2_options options;
    options.shift_factor = 0.001;
    const auto shifts = grid_file("once.gsb", ntv2_file({sub}, options));
    grid_position_operation unread(model_kind, 0, -1, "ntv2", {}, 0.0, shifts);
    auto copy = unread.clone();
    const position_item read = copy->forward(p);
    ASSERT_TRUE(read.has_value());
    options.shift_factor = 0.002;
    grid_file("once.gsb", ntv2_file({sub}, options));
    const position_item later = unread.forward(p);
    EXPECT_EQ(later.x, read.x);
    EXPECT_EQ(later.y, read.y);

    grid_file("once.gtx", constant(30.0f));
    const grid_height_operation fresh(model_kind, 0, -1, "gtx", {}, 0.0, heights);
    std::vector<std::unique_ptr<operation>> copies;
    for (int n = 0; n < 4; ++n)
        copies.push_back(fresh.clone());
    std::vector<double> answers(copies.size());
    std::vector<std::thread> threads;
    for (std::size_t n = 0; n < copies.size(); ++n)
        threads.emplace_back([&, n] { answers[n] = copies[n]->forward(p).z; });
    for (auto& t : threads)
        t.join();
    for (const double z : answers)
        EXPECT_NEAR(z, 70.0, 1e-9);
}

// A windowed copy starts with its original's window and moves its own window
// afterwards; the original's moves leave it alone.
TEST_F(grid_shift_window_test, WindowedCopyKeepsItsOwnWindow)
{
    using namespace grid_shift_window_test_detail;
    grid_lattice g;
    g.columns = g.rows = 600;
    g.x_min = 0.0;
    g.y_min = 40.0;
    g.x_step = g.y_step = 0.01;
    g.null_nodes.clear();
    // Linear in both axes, so bilinear values at nodes are exact.
    const auto field = [&](float plus) {
        return gtx_of(g, [plus](int i, int j) { return static_cast<float>(i + 1000 * j) + plus; });
    };
    const auto file = grid_file("big.gtx", field(0.0f));
    use_budget_mb(u"1");
    grid_height_operation op(model_kind, 0, -1, "gtx", {}, 0.0, file);
    ASSERT_TRUE(op.shift_at(0)->is_windowed());
    const auto near = at_radians(1.0 / deg, 41.0 / deg, 0.0);
    const auto far = at_radians(5.0 / deg, 45.0 / deg, 0.0);
    ASSERT_NEAR(op.forward(near).z, -100100.0, 1e-6);

    grid_file("big.gtx", field(5.0f));
    auto copy = op.clone();
    EXPECT_NEAR(copy->forward(near).z, -100100.0, 1e-6);
    EXPECT_NEAR(op.forward(far).z, -500505.0, 1e-6);
    EXPECT_NEAR(copy->forward(near).z, -100100.0, 1e-6);
    EXPECT_NEAR(copy->forward(far).z, -500505.0, 1e-6);
    // The original keeps the window it read at `near`; a place new to it is read from the file as it is now.
    EXPECT_NEAR(op.forward(near).z, -100100.0, 1e-6);
    EXPECT_NEAR(op.forward(at_radians(3.0 / deg, 43.0 / deg, 0.0)).z, -300305.0, 1e-6);
}

// Random points over a region, twice: each answer equals the whole read's bit
// for bit, whether a new window, a kept one or a single window as large as
// the budget answers it.
TEST_F(grid_shift_window_test, KeptWindowsAnswerAsTheWholeRead)
{
    using namespace grid_shift_window_test_detail;
    const std::string file = std::string(proj_data_folder) + "/egm96_15.gtx";
    grid_height_operation whole(model_kind, 0, -1, "gtx", {}, 0.0, file);
    ASSERT_FALSE(whole.shift_at(0)->is_windowed());
    std::mt19937_64 random(107);
    std::uniform_real_distribution<double> lon(-10.0, 30.0);
    std::uniform_real_distribution<double> lat(35.0, 60.0);
    std::vector<position_item> points;
    for (int n = 0; n < 1500; ++n)
        points.push_back(at_radians(lon(random) / deg, lat(random) / deg, 100.0));
    // Grid corners and edges, where a window meets the grid's edge.
    for (const double x : {-180.0, -179.9, 179.8, 180.0})
        for (const double y : {-90.0, -89.9, 0.1, 89.9, 90.0})
            points.push_back(at_radians(x / deg, y / deg, 100.0));

    for (const char16_t* edge : {u"16", u"200"}) {
        settings::set("grid_dynamic_cell_edge", edge);
        use_budget_mb(u"1");
        grid_height_operation windowed(model_kind, 0, -1, "gtx", {}, 0.0, file);
        ASSERT_TRUE(windowed.shift_at(0)->is_windowed());
        int differ = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (const auto& p : points) {
                const position_item a = whole.forward(p);
                const position_item& b = windowed.forward(p);
                ASSERT_EQ(a.has_value(), b.has_value()) << p.to_text();
                if (a.z != b.z && ++differ <= 3)
                    ADD_FAILURE() << "edge " << (edge[1] == u'6' ? 16 : 200) << ", pass " << pass << ", "
                                  << p.to_text() << ": " << a.z << " - " << b.z << " = " << a.z - b.z;
            }
        EXPECT_EQ(differ, 0);
    }
}

// The kept windows never take more than the budget; a window as large as the
// budget is kept alone.
TEST_F(grid_shift_window_test, KeptWindowsStayWithinTheBudget)
{
    using namespace grid_shift_window_test_detail;
    const std::string file = std::string(proj_data_folder) + "/egm96_15.gtx";
    const struct
    {
        const char16_t* edge;
        std::size_t window_bytes;
        std::size_t most;
        int points;
    } cases[] = {{u"16", 33 * 33 * 8, 1048576 / (33 * 33 * 8), 300}, {u"200", 361 * 361 * 8, 1, 6}};
    for (const auto& c : cases) {
        settings::set("grid_dynamic_cell_edge", c.edge);
        use_budget_mb(u"1");
        grid_height_operation op(model_kind, 0, -1, "gtx", {}, 0.0, file);
        const auto& shift = *op.shift_at(0);
        std::size_t most = 0;
        // Far apart, so each point reads a window of its own.
        for (int n = 0; n < c.points; ++n) {
            const double x = -170.0 + (n * 37 % 340);
            const double y = -80.0 + (n * 23 % 160);
            ASSERT_TRUE(op.forward(at_radians(x / deg, y / deg, 0.0)).has_value()) << x << " " << y;
            ASSERT_LE(shift.kept_window_bytes(), 1048576u) << n;
            ASSERT_EQ(shift.kept_window_bytes(), shift.kept_window_count() * c.window_bytes) << n;
            most = std::max(most, shift.kept_window_count());
        }
        EXPECT_EQ(most, c.most);
    }
}

} // namespace Vyk::geo2::test
