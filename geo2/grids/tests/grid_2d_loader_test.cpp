/*
 * Tests a facade that holds one or two loaders for grid files of the same format and presents them
 * as a single grid. `create` chooses the loaders, `initialize` reads the dimensions and
 * `read_data` delivers the values, so the tests call them in that order.
 */
#include "geo2/grids/grid_2d_loader.h"
#include "geo2/grids/tests/grid_loader_fixture.h"

#include <gtest/gtest.h>

namespace Vyk::geo2::test {

class grid_2d_loader_test : public grid_loader_fixture
{
};

TEST_F(grid_2d_loader_test, CreateErrorsAndEmptyFacade)
{
    grid_2d_loader facade;
    try {
        facade.create("xyz", "a.xyz");
        FAIL() << "no geo_error";
    } catch (const geo_error& e) {
        EXPECT_STREQ(e.what(), "grid_2d_loader::create - Could not create loader for format: 'xyz'");
    }
    EXPECT_FALSE(facade.has_loader());
    // With an empty file name even an unknown format is accepted silently, and the facade simply
    // stays without a loader.
    EXPECT_NO_THROW(facade.create("xyz", ""));
    EXPECT_FALSE(facade.has_loader());
    EXPECT_FALSE(facade.is_loaded());
    EXPECT_EQ(facade.columns(), 0u);
    try {
        (void)facade.x_limits();
        FAIL() << "no geo_error";
    } catch (const geo_error& e) {
        EXPECT_STREQ(e.what(), "grid_2d_loader::x_limits - No loader exists for grid file!");
    }
    std::vector<double> x;
    std::vector<double> y;
    EXPECT_THROW(facade.read_data(x, y), geo_error);
    EXPECT_THROW(facade.initialize(height_kind, {}, 0.0), geo_error);
}

TEST_F(grid_2d_loader_test, TwoFilesOfOneFormat)
{
    grid_lattice first;
    grid_lattice second;
    second.columns = 10;
    const auto a = grid_file("a.gtx", gtx_file(first));
    const auto b = grid_file("b.gtx", gtx_file(second));
    grid_2d_loader facade;
    facade.create("gtx", a, b);
    ASSERT_NE(facade.second_loader(), nullptr);
    EXPECT_TRUE(facade.initialize(height_kind, {}, 0.0));
    // The dimensions come from the first file; the second has 10 columns.
    EXPECT_EQ(facade.columns(), 24u);
    EXPECT_EQ(facade.rows(), 5u);
    EXPECT_EQ(facade.subgrid_count(), 1);
    EXPECT_DOUBLE_EQ(facade.x_limits().min, 2.0);
    EXPECT_DOUBLE_EQ(facade.x_limits().max, first.x_max());

    std::vector<double> x;
    ASSERT_TRUE(facade.first_loader()->read_all(x));
    EXPECT_TRUE(facade.first_loader()->loaded);
    // One loaded file is not enough for the facade to count as loaded.
    EXPECT_FALSE(facade.is_loaded());

    // The grids hold 120 and 50 values, so they cannot be paired. The preset entry shows that the
    // output is cleared on failure.
    xy_pairs pairs{{1.0, 2.0}};
    EXPECT_FALSE(facade.read_data(pairs));
    EXPECT_TRUE(pairs.empty());
}

TEST_F(grid_2d_loader_test, PairsAndCopies)
{
    grid_lattice lattice;
    const auto a = grid_file("a.gtx", gtx_file(lattice));
    grid_2d_loader facade;
    // Using one file twice makes both halves of each pair equal, here 24 times 5 = 120 pairs.
    facade.create("gtx", a, a);
    ASSERT_TRUE(facade.initialize(height_kind, {}, 0.0));
    grid_2d_loader copy(facade);
    ASSERT_NE(copy.first_loader(), facade.first_loader());
    xy_pairs pairs;
    ASSERT_TRUE(copy.read_data(pairs));
    ASSERT_EQ(pairs.size(), 120u);
    EXPECT_DOUBLE_EQ(pairs[1].first, lattice.x_value(1, 0));
    EXPECT_DOUBLE_EQ(pairs[1].second, lattice.x_value(1, 0));
    EXPECT_TRUE(copy.is_loaded());
    // The copy has its own loaders, so reading through it leaves the original unloaded.
    EXPECT_FALSE(facade.is_loaded());
    std::vector<double> x;
    std::vector<double> y;
    ASSERT_TRUE(facade.read_data(x, y));
    EXPECT_EQ(x, y);
}

} // namespace Vyk::geo2::test
