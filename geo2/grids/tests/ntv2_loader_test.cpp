// NTv2 grids: the overview and sub-grid headers, units, sub-grid selection,
// and files whose headers lie.
#include "geo2/grids/ntv2_loader.h"
#include "geo2/grids/tests/grid_loader_fixture.h"
#include "geo2/grids/tests/proj_data_folder.h"

#include <boost/filesystem.hpp>

namespace Vyk::geo2::test {

// The path of a public grid of Debian's proj-data; fails the test (never
// skips it) when the file is missing.
inline std::string public_grid(const std::string& name)
{
    const auto path = std::string(proj_data_folder) + "/" + name;
    // ADD_FAILURE records the failure without leaving the function, which FAIL could not do here
    // because a string is returned. The caller goes on with the path and stops at its own
    // assertion on prepare.
    if (!boost::filesystem::exists(path))
        ADD_FAILURE() << "grid file " << path << " is missing: install the Debian package proj-data "
                      << "(tools/install-deps) or set VYK_PROJ_DATA_DIR";
    return path;
}

class ntv2_grids : public grid_loader_fixture
{
};

TEST_F(ntv2_grids, PublicFrenchGridHeader)
{
    const auto path = public_grid("ntf_r93.gsb");
    auto loader = make_loader("ntv2", path, position_kind);
    ASSERT_TRUE(loader->prepare(16));
    EXPECT_EQ(loader->subgrid_count, 1);
    EXPECT_NEAR(loader->x_axis.min, -5.5, 1e-12);
    EXPECT_NEAR(loader->x_axis.max, 10.0, 1e-12);
    EXPECT_NEAR(loader->x_axis.step, 0.1, 1e-12);
    EXPECT_NEAR(loader->y_axis.min, 41.0, 1e-12);
    EXPECT_NEAR(loader->y_axis.max, 52.0, 1e-12);
    EXPECT_NEAR(loader->y_axis.step, 0.1, 1e-12);
    EXPECT_EQ(loader->x_axis.boundary_tolerance, 0.0);
    EXPECT_EQ(loader->y_axis.boundary_tolerance, 0.0);
    // Both edges carry nodes: (10 + 5.5) / 0.1 + 1 = 156 columns and (52 - 41) / 0.1 + 1 = 111
    // rows.
    EXPECT_EQ(loader->columns, 156u);
    EXPECT_EQ(loader->rows, 111u);
    // The node values follow two headers of 176 bytes, that of the file and that of the first
    // sub-grid: 176 + 176 = 352.
    EXPECT_EQ(loader->data_offset, 352);
    std::vector<double> x;
    std::vector<double> y;
    EXPECT_TRUE(loader->read_all_2d(x, y));
    EXPECT_EQ(x.size(), 156u * 111u);

    // The same file asked for in radians: the axes are scaled by pi / 180, while the node count
    // must not change through rounding of the scaled steps.
    auto radians = make_loader("ntv2", path, position_radians_kind);
    ASSERT_TRUE(radians->prepare(16));
    EXPECT_NEAR(radians->x_axis.min, -5.5 * 0.017453292519943295, 1e-14);
    EXPECT_NEAR(radians->y_axis.max, 52.0 * 0.017453292519943295, 1e-14);
    EXPECT_EQ(radians->columns, 156u);
}

TEST_F(ntv2_grids, PublicGridsReadWholeAndByWindows)
{
    for (const char* name : {"ntf_r93.gsb", "BETA2007.gsb", "nzgd2kgrid0005.gsb"}) {
        SCOPED_TRACE(name);
        auto loader = make_loader("ntv2", public_grid(name), position_kind);
        ASSERT_TRUE(loader->prepare(16));
        EXPECT_EQ(loader->subgrid_count, 1);
        std::vector<double> x;
        std::vector<double> y;
        ASSERT_TRUE(loader->read_all_2d(x, y));
        std::vector<double> wx;
        std::vector<double> wy;
        // The window is asked for by a node in the middle of the grid. The loader places the
        // window itself, so its origin and edge are read back afterwards, and the same square is
        // cut from the whole read. The comparison is exact, since both ways must scale the same
        // file values alike.
        ASSERT_TRUE(loader->read_window_2d(loader->columns / 2, loader->rows / 2, wx, wy));
        const auto e = loader->window_size.column;
        const auto x0 = loader->window_origin.column;
        const auto y0 = loader->window_origin.row;
        EXPECT_EQ(wx, window_of(x, static_cast<std::int32_t>(loader->columns), x0, y0, e));
        EXPECT_EQ(wy, window_of(y, static_cast<std::int32_t>(loader->columns), x0, y0, e));
    }
}

TEST_F(ntv2_grids, SecondsWithATrailingBlank)
{
    grid_lattice grid;
    grid.x_min = -142.0;
    // A step of 30 seconds is 1/120 degree, so 90 degrees take 90 * 120 = 10800 steps and 10801
    // nodes, ending at -142 + 90 = -52. A small error in the step would add up over that many
    // columns.
    grid.x_step = 30.0 / 3600.0;
    grid.columns = 90 * 120 + 1;
    grid.rows = 2;
    ntv2_options options;
    // The unit name fills a field of eight characters, so "SECONDS" comes with one blank behind it
    // and must still be recognised.
    options.gs_type = "SECONDS ";
    auto loader = make_loader("ntv2", grid_file("wide.gsb", ntv2_file({ntv2_subgrid{grid}}, options)), position_kind);
    ASSERT_TRUE(loader->prepare(16));
    EXPECT_NEAR(loader->x_axis.min, -142.0, 1e-12);
    EXPECT_NEAR(loader->x_axis.max, -52.0, 1e-12);
    EXPECT_NEAR(loader->x_axis.step, 1.0 / 120.0, 1e-15);
    EXPECT_EQ(loader->columns, 90u * 120u + 1u);
    // Seconds become degrees by 1/3600. The two scales have opposite signs, so a loader that swaps
    // them or drops the sign fails here.
    EXPECT_DOUBLE_EQ(loader->value_scale.x, 1.0 / 3600.0);
    EXPECT_DOUBLE_EQ(loader->value_scale.y, -1.0 / 3600.0);
}

TEST_F(ntv2_grids, SubGridsNamesAndEllipsoids)
{
    grid_lattice parent;
    parent.columns = 10;
    parent.rows = 8;
    grid_lattice first_child = parent;
    first_child.columns = 4;
    first_child.rows = 3;
    first_child.x_step = first_child.y_step = 0.125;
    grid_lattice second_child = first_child;
    second_child.x_min = 4.0;
    // The names differ in their blanks on purpose: the parent is called "  ALL", one child refers
    // to it with the leading blanks and the other without. Leading blanks are kept as written, and
    // the differing spelling does not stop the file from loading.
    const auto bytes =
        ntv2_file({{parent, "  ALL", "NONE    "}, {first_child, "WEST", "  ALL"}, {second_child, "EAST", "ALL"}});
    auto loader = make_loader("ntv2", grid_file("three.gsb", bytes), position_kind);
    ASSERT_TRUE(loader->prepare(16));
    EXPECT_EQ(loader->subgrid_count, 3);
    EXPECT_EQ(loader->subgrid_name, "  ALL");
    // Ellipsoid names keep the blanks that pad them to eight characters, so a comparison with a
    // bare name would fail.
    EXPECT_EQ(loader->source_ellipsoid.name(), "ETRS89  ");
    EXPECT_EQ(loader->target_ellipsoid.name(), "NTF     ");
    EXPECT_NEAR(loader->source_ellipsoid.a(), 6378137.0, 1e-9);
    EXPECT_NEAR(loader->source_ellipsoid.b(), 6356752.314140356, 1e-6);
    EXPECT_NEAR(loader->target_ellipsoid.b(), 6356515.0, 1e-6);

    loader->select_subgrid(0);
    // The first sub-grid has no parent; the "NONE    " in its header comes out as an empty string.
    EXPECT_EQ(loader->parent_name, "");
    loader->select_subgrid(2);
    // Node counts of the sub-grids before the third: 10 * 8 = 80 and 4 * 3 = 12. Each node takes
    // 16 bytes, and each sub-grid has a header of 176 bytes, so the third one's values begin at
    // 352 + 1280 + 176 + 192 + 176 = 2176.
    const std::int64_t g0 = 80;
    const std::int64_t g1 = 12;
    EXPECT_EQ(loader->data_offset, 176 + 176 + g0 * 16 + 176 + g1 * 16 + 176);
    EXPECT_EQ(loader->subgrid_name, "EAST");
    EXPECT_EQ(loader->parent_name, "ALL");
    // The selection has moved the offset and the names; prepare runs again before the columns, the
    // axes and the values of the new sub-grid are used.
    ASSERT_TRUE(loader->prepare(16));
    EXPECT_EQ(loader->columns, 4u);
    EXPECT_NEAR(loader->x_axis.min, 4.0, 1e-12);
    std::vector<double> x;
    std::vector<double> y;
    ASSERT_TRUE(loader->read_all_2d(x, y));
    // With four columns, index 5 is row 1, column 1, as 1 * 4 + 1 = 5.
    EXPECT_DOUBLE_EQ(x[5], second_child.x_value(1, 1) / 3600.0);

    const auto offset = loader->data_offset;
    // The valid indexes are 0 to 2. The count itself and the largest unsigned value are both
    // ignored, and the earlier selection stays whole.
    loader->select_subgrid(static_cast<std::uint32_t>(loader->subgrid_count));
    loader->select_subgrid(UINT32_MAX);
    EXPECT_EQ(loader->data_offset, offset);
    EXPECT_EQ(loader->subgrid_name, "EAST");

    // The offsets travel with copies.
    auto copy = loader->clone();
    // The copy picks a sub-grid other than the one selected in its original, without a prepare of
    // its own.
    copy->select_subgrid(1);
    EXPECT_EQ(copy->subgrid_name, "WEST");
    EXPECT_EQ(copy->parent_name, "  ALL");
}

TEST_F(ntv2_grids, MinutesGiveTheShiftsOfTheSecondsTwin)
{
    const grid_lattice grid;
    ntv2_options minutes;
    minutes.gs_type = "MINUTES";
    // One minute is 60 seconds, so the shifts are written 60 times smaller, and both files
    // describe the same shifts once their units are applied.
    minutes.shift_factor = 1.0 / 60.0;
    auto a = make_loader("ntv2", grid_file("s.gsb", ntv2_file({ntv2_subgrid{grid}})), position_kind, -999.0);
    auto b = make_loader("ntv2", grid_file("m.gsb", ntv2_file({ntv2_subgrid{grid}}, minutes)), position_kind, -999.0);
    ASSERT_TRUE(a->prepare(16));
    ASSERT_TRUE(b->prepare(16));
    EXPECT_NEAR(b->x_axis.min, a->x_axis.min, 1e-12);
    EXPECT_NEAR(b->y_axis.max, a->y_axis.max, 1e-12);
    EXPECT_EQ(a->columns, b->columns);
    std::vector<double> ax, ay, bx, by;
    ASSERT_TRUE(a->read_all_2d(ax, ay));
    ASSERT_TRUE(b->read_all_2d(bx, by));
    ASSERT_EQ(ax.size(), bx.size());
    for (std::size_t n = 0; n < ax.size(); ++n) {
        // The minutes were written as singles: equal to their precision.
        EXPECT_NEAR(bx[n], ax[n], 1e-6 * std::fabs(ax[n])) << n;
        EXPECT_NEAR(by[n], ay[n], 1e-6 * std::fabs(ay[n])) << n;
    }
}

TEST_F(ntv2_grids, LyingHeadersGiveAFailedLoader)
{
    grid_lattice grid;
    // After a failed prepare the loader must also refuse both kinds of read, so a caller that
    // ignores the result gets no values from a header that was rejected.
    const auto failed = [&](const std::string& name, const std::string& bytes) {
        auto loader = make_loader("ntv2", grid_file(name, bytes), position_kind);
        EXPECT_FALSE(loader->prepare(16)) << name;
        EXPECT_FALSE(loader->header_read) << name;
        std::vector<double> x;
        std::vector<double> y;
        EXPECT_FALSE(loader->read_all_2d(x, y)) << name;
        EXPECT_FALSE(loader->read_window_2d(0, 0, x, y)) << name;
    };
    ntv2_options big;
    big.big_endian = true;
    failed("big.gsb", ntv2_file({ntv2_subgrid{grid}}, big));
    ntv2_subgrid lying{grid};
    // One node more than columns times rows: the count in the header must agree with the one that
    // follows from the limits and steps.
    lying.gs_count = grid.columns * grid.rows + 1;
    failed("count.gsb", ntv2_file({lying}));
    ntv2_options negative;
    negative.num_file = INT32_MIN; // 2^31 as read
    failed("claims.gsb", ntv2_file({ntv2_subgrid{grid}}, negative));
    auto truncated = ntv2_file({ntv2_subgrid{grid}});
    // Both headers are whole, but only 100 bytes of node values follow, enough for six nodes of 16
    // bytes. The next case ends within the first header.
    truncated.resize(176 + 176 + 100);
    failed("short.gsb", truncated);
    failed("overview.gsb", truncated.substr(0, 100));

    // A claim of 2^31 - 1 sub-grids walks only those in the file.
    ntv2_options many;
    many.num_file = INT32_MAX;
    auto loader = make_loader("ntv2", grid_file("many.gsb", ntv2_file({ntv2_subgrid{grid}}, many)), position_kind);
    ASSERT_TRUE(loader->prepare(16));
    EXPECT_EQ(loader->subgrid_count, 1);
    // The count is now 1, so index 1 is out of range despite the header's claim, and the offset
    // stays at the first sub-grid's values.
    loader->select_subgrid(1);
    EXPECT_EQ(loader->data_offset, 352);
}

} // namespace Vyk::geo2::test
