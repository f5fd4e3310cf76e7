// The record readers on the writers' lattice in every format: whole, run,
// block and window reads give the same node values in the same order.
#include "geo2/grids/grid_formats.h"
#include "geo2/grids/ntv2_loader.h"
#include "geo2/grids/tests/grid_loader_fixture.h"

#include <boost/filesystem.hpp>

namespace Vyk::geo2::test {

namespace grid_records_test {

// One row of the test table: the key picks the loader, the bytes are the file's contents, and
// two_values tells whether each node stores a pair, which decides the set of reads to be tested.
struct format_case
{
    const char* key;
    std::string bytes;
    bool two_values;
    std::uint16_t kind;
    double null;             // set through set_units; 0 keeps the prototype's or the header's
    double raw_factor = 1.0; // raw value per lattice value (NRCan stores value x scale)
};

// The second argument of the writers is not the same everywhere: for gtx it swaps the byte order,
// for the others shown with it here it adds a second value. The formats differ in row and column
// direction, so one lattice exercises the reordering in the readers.
std::vector<format_case> every_format(const grid_lattice& grid)
{
    return {
        {"gtx", gtx_file(grid), false, height_kind, 0.0},
        {"gtx", gtx_file(grid, true), false, height_kind, 0.0},
        {"dsbb", dsbb_file(grid), false, height_kind, -999.0},
        {"dsbb", dsbb_file(grid, true), true, height_kind, -999.0},
        {"lldlld", lat_lon_file(grid), false, height_kind, 0.0},
        {"lldlld", lat_lon_file(grid, true), true, height_kind, 0.0},
        {"eednnd", east_north_file(grid), false, height_kind, 0.0},
        {"eednnd", east_north_file(grid, true), true, height_kind, 0.0},
        {"nadcon", nadcon_file(grid), false, height_kind, -999.0},
        {"ngs", ngs_file(grid), false, height_kind, -999.0},
        {"nrcan", nrcan_file(grid), false, height_kind, 0.0, 1000.0},
        {"nrcan", nrcan_file(grid, 1000.0, {}, true), true, height_kind, 0.0, 1000.0},
        {"ntv2", ntv2_file({ntv2_subgrid{grid}}), true, position_kind, -999.0},
    };
}

} // namespace grid_records_test

class grid_records : public grid_loader_fixture
{
};

TEST_F(grid_records, EveryFormatReadsTheLatticeWholeByRunsBlocksAndWindows)
{
    const grid_lattice grid;
    int n = 0;
    for (const auto& format : grid_records_test::every_format(grid)) {
        // The trace names the format and the case number, since several cases share one key.
        SCOPED_TRACE(std::string(format.key) + " case " + std::to_string(n));
        const auto path = grid_file("case" + std::to_string(n++) + ".grd", format.bytes);
        auto loader = make_loader(format.key, path, format.kind, format.null);
        ASSERT_NE(loader, nullptr);
        // The loader's record size counts one value, so records with pairs are twice as long.
        const std::uint32_t record_bytes = loader->record_size() * (format.two_values ? 2 : 1);
        ASSERT_TRUE(loader->prepare(record_bytes));
        ASSERT_EQ(loader->columns, 24u);
        ASSERT_EQ(loader->rows, 5u);
        ASSERT_TRUE(loader->has_null);

        // The loader is passed in so that the expected values follow its own units and null value;
        // raw_factor covers values stored scaled, such as 1000 for nrcan.
        const auto want_x = expected_values(grid, *loader, false, format.raw_factor);
        const auto want_y = expected_values(grid, *loader, true, format.raw_factor);
        // Block reads take positions in file order with an end that is not included, and a range
        // may run backwards. Output must start at the south-west node, so an axis stored from east
        // or north is read from its last index down to the end -1.
        const auto whole_block = [&](auto&& read) {
            const std::int64_t columns = loader->columns;
            const std::int64_t rows = loader->rows;
            return loader->columns_west_to_east()
                       ? (loader->rows_south_to_north() ? read(0, columns, 0, rows) : read(0, columns, rows - 1, -1))
                       : (loader->rows_south_to_north() ? read(columns - 1, -1, 0, rows)
                                                        : read(columns - 1, -1, rows - 1, -1));
        };
        // Node (i, j) of output index n as a cell number in file order.
        const auto file_cell = [&](std::size_t index) {
            // For output index 27, i = 3 and j = 1. In a file stored north to south and west to
            // east this is row 3, cell 3 * 24 + 3 = 75; stored south to north and east to west it
            // is cell 24 + 20 = 44.
            const std::uint64_t i = index % 24;
            const std::uint64_t j = index / 24;
            const std::uint64_t r = loader->rows_south_to_north() ? j : 4 - j;
            const std::uint64_t k = loader->columns_west_to_east() ? i : 23 - i;
            return r * 24 + k;
        };

        if (!format.two_values) {
            std::vector<double> values;
            ASSERT_TRUE(loader->read_all(values));
            EXPECT_TRUE(loader->loaded);
            expect_values(values, want_x, "whole");

            // Block and cell reads work on the grid bytes loaded here, whereas the whole and
            // window reads are called without such a step.
            ASSERT_TRUE(loader->load_grid_bytes(loader->record_size()));
            std::vector<double> block(want_x.size());
            EXPECT_TRUE(whole_block(
                [&](auto c0, auto c1, auto r0, auto r1) { return loader->read_block(c0, c1, r0, r1, block); }));
            expect_values(block, want_x, "block");
            std::vector<double> one(1);
            // The first node, the null node (3, 1) at 24 + 3 = 27, and the last node at 4 * 24 +
            // 23 = 119.
            for (std::size_t index : {std::size_t{0}, std::size_t{27}, std::size_t{119}}) {
                ASSERT_TRUE(loader->read_cells(file_cell(index), 1, one));
                EXPECT_NEAR(one[0], want_x[index], 1e-9 * std::max(1.0, std::fabs(want_x[index]))) << "run " << index;
            }

            // A 5 x 5 window (the rows limit the edge) around node (10, 2).
            ASSERT_TRUE(loader->read_window(10, 2, values));
            // The half edge is 2, so the window starts at column 10 - 2 = 8 and row 2 - 2 = 0.
            EXPECT_EQ(loader->window_origin.column, 8u);
            EXPECT_EQ(loader->window_origin.row, 0u);
            expect_values(values, window_of(want_x, 24, 8, 0, 5), "window");
            ASSERT_TRUE(
                loader->read_window_at(loader->x_axis.min + 23 * loader->x_axis.step, loader->y_axis.max, values));
            // Column 23 is the last, so the window is pushed back to start at 24 - 5 = 19 and
            // keeps its full width.
            expect_values(values, window_of(want_x, 24, 19, 0, 5), "window at the north-east corner");
        } else {
            std::vector<double> x;
            std::vector<double> y;
            ASSERT_TRUE(loader->read_all_2d(x, y));
            expect_values(x, want_x, "whole x");
            expect_values(y, want_y, "whole y");
            xy_pairs pairs;
            ASSERT_TRUE(loader->read_all_xy(pairs));
            ASSERT_EQ(pairs.size(), want_x.size());
            // Index 30 is node (6, 1), an ordinary node away from the nulls.
            EXPECT_DOUBLE_EQ(pairs[30].first, want_x[30]);
            EXPECT_DOUBLE_EQ(pairs[30].second, want_y[30]);

            ASSERT_TRUE(loader->load_grid_bytes(record_bytes));
            std::vector<double> bx(want_x.size());
            std::vector<double> by(want_x.size());
            EXPECT_TRUE(whole_block(
                [&](auto c0, auto c1, auto r0, auto r1) { return loader->read_block_2d(c0, c1, r0, r1, bx, by); }));
            expect_values(bx, want_x, "block x");
            expect_values(by, want_y, "block y");
            EXPECT_TRUE(whole_block(
                [&](auto c0, auto c1, auto r0, auto r1) { return loader->read_block_xy(c0, c1, r0, r1, pairs); }));
            ASSERT_EQ(pairs.size(), want_x.size());
            EXPECT_DOUBLE_EQ(pairs[119].second, want_y[119]);
            // 116 is node (20, 4), which is null in y alone, so a single-cell read must also apply
            // the rule that one null component makes the pair null.
            for (std::size_t index : {std::size_t{0}, std::size_t{27}, std::size_t{116}}) {
                ASSERT_TRUE(loader->read_cells_xy(file_cell(index), 1, pairs));
                EXPECT_NEAR(pairs[0].first, want_x[index], 1e-9 * std::max(1.0, std::fabs(want_x[index])));
                EXPECT_NEAR(pairs[0].second, want_y[index], 1e-9 * std::max(1.0, std::fabs(want_y[index])));
            }

            ASSERT_TRUE(loader->read_window_2d(1, 3, x, y));
            // Column 1 - 2 would be negative, so the window starts at 0.
            EXPECT_EQ(loader->window_origin.column, 0u);
            expect_values(x, window_of(want_x, 24, 0, 0, 5), "window x");
            expect_values(y, window_of(want_y, 24, 0, 0, 5), "window y");
        }
    }
}

TEST_F(grid_records, NullNodesGiveTheNullValueForBothComponents)
{
    const grid_lattice grid;
    const auto path = grid_file("two.dsbb", dsbb_file(grid, true));
    auto loader = make_loader("dsbb", path, height_kind, -999.0);
    // Each record holds two values of 4 bytes.
    ASSERT_TRUE(loader->prepare(8));
    std::vector<double> x;
    std::vector<double> y;
    ASSERT_TRUE(loader->read_all_2d(x, y));
    // Node (20, 4) holds the null value in y only; (3, 1) in both.
    for (const auto index : {4 * 24 + 20, 1 * 24 + 3}) {
        EXPECT_EQ(x[index], -999.0);
        EXPECT_EQ(y[index], -999.0);
    }
    // The neighbour of a null node keeps its own value.
    EXPECT_DOUBLE_EQ(x[4 * 24 + 19], grid.x_value(19, 4));
}

TEST_F(grid_records, NadconPrefixRecordsAreSkippedInEveryRead)
{
    const grid_lattice grid;
    const auto path = grid_file("shift.las", nadcon_file(grid));
    auto loader = make_loader("nadcon", path, height_kind, -999.0);
    ASSERT_TRUE(loader->prepare());
    EXPECT_EQ(loader->row_prefix, 1);
    // The header takes as much room as one row: 24 values plus the prefix record, at 4 bytes each,
    // so the data start at byte 100.
    EXPECT_EQ(loader->data_offset, 25 * 4);
    ASSERT_TRUE(loader->load_grid_bytes(4));
    // Cell (r, k) is record r * 25 + 1 + k: the last cell of row 2, the first of row 3.
    std::vector<double> values(2);
    // Cell 71 is record 2 * 25 + 1 + 23 = 74 and cell 72 is record 3 * 25 + 1 = 76. Record 75 is
    // the prefix of row 3; a plain continuous read would return it as the second value.
    ASSERT_TRUE(loader->read_cells(2 * 24 + 23, 2, values));
    EXPECT_EQ(values[0], grid.x_value(23, 2));
    EXPECT_EQ(values[1], grid.x_value(0, 3));
    // Columns run backwards from 23 to 22, with 21 not included, and the prefix still has to be
    // added for each row.
    ASSERT_TRUE(loader->read_block(23, 21, 3, 4, values));
    EXPECT_EQ(values[0], grid.x_value(23, 3));
    EXPECT_EQ(values[1], grid.x_value(22, 3));
}

TEST_F(grid_records, WindowOriginsAtTheGridEdges)
{
    grid_lattice wide;
    // The grid is larger than the 33 x 33 window in both directions, so each origin can be limited
    // at an edge.
    wide.columns = 60;
    wide.rows = 40;
    const auto path = grid_file("wide.gtx", gtx_file(wide));
    auto loader = make_loader("gtx", path, height_kind);
    ASSERT_TRUE(loader->prepare());
    ASSERT_EQ(loader->window_half_edge, 16u);
    const auto whole = expected_values(wide, *loader, false);
    std::vector<double> values;

    // Column 0 - 16 is held at 0 and row 20 - 16 gives 4. At an edge the window is moved, not cut,
    // so it is still 33 wide.
    ASSERT_TRUE(loader->read_window(0, 20, values));
    EXPECT_EQ(loader->window_origin.column, 0u);
    EXPECT_EQ(loader->window_origin.row, 4u);
    EXPECT_EQ(loader->window_size.column, 33u);
    expect_values(values, window_of(whole, 60, 0, 4, 33), "west edge");

    ASSERT_TRUE(loader->read_window(59, 39, values));
    // 59 - 16 = 43 would run past the grid, so the start is limited to 27, and the row start to 7
    // in the same way.
    EXPECT_EQ(loader->window_origin.column, 60u - 33u);
    EXPECT_EQ(loader->window_origin.row, 40u - 33u);
    expect_values(values, window_of(whole, 60, 27, 7, 33), "north-east corner");
    // The loaded axes describe the window and not the grid, so positions within the loaded values
    // must be computed from them.
    EXPECT_DOUBLE_EQ(loader->loaded_x_axis.min, wide.x_min + 27 * wide.x_step);
    EXPECT_DOUBLE_EQ(loader->loaded_y_axis.max, wide.y_max());

    // A grid narrower than the window is spanned whole from origin 0.
    grid_lattice narrow;
    narrow.columns = 20;
    narrow.rows = 40;
    auto small = make_loader("gtx", grid_file("narrow.gtx", gtx_file(narrow)), height_kind);
    ASSERT_TRUE(small->prepare());
    ASSERT_TRUE(small->read_window(19, 20, values));
    EXPECT_EQ(small->window_origin.column, 0u);
    EXPECT_EQ(small->window_size.column, 20u);
    // The narrow side limits both edges: the window is 20 x 20 = 400 values, although 40 rows
    // exist.
    EXPECT_EQ(values.size(), 400u);
}

TEST_F(grid_records, NtV2WindowsMatchTheWholeGridWestToEast)
{
    grid_lattice grid;
    grid.columns = 40;
    grid.rows = 36;
    auto loader = make_loader("ntv2", grid_file("east.gsb", ntv2_file({ntv2_subgrid{grid}})), position_kind);
    // An NTv2 node record is 16 bytes: two shifts and two accuracies as 4-byte floats.
    ASSERT_TRUE(loader->prepare(16));
    std::vector<double> x;
    std::vector<double> y;
    ASSERT_TRUE(loader->read_all_2d(x, y));
    // The file starts with the south-east node; the whole read starts with the south-west one.
    EXPECT_DOUBLE_EQ(x[0], grid.x_value(0, 0) / 3600.0);
    // NTv2 stores shifts in arc seconds, hence the division by 3600, and counts longitude positive
    // to the west, hence the changed sign of y.
    EXPECT_DOUBLE_EQ(y[0], -grid.y_value(0, 0) / 3600.0);
    std::vector<double> wx;
    std::vector<double> wy;
    ASSERT_TRUE(loader->read_window_2d_at(grid.x_min + 30 * grid.x_step, grid.y_min + 20 * grid.y_step, wx, wy));
    // Node (30, 20) would start the window at (14, 4), but the limits are 40 - 33 = 7 and 36 - 33
    // = 3. Columns are still counted from the west although the file counts from the east.
    EXPECT_EQ(loader->window_origin.column, 7u);
    EXPECT_EQ(loader->window_origin.row, 3u);
    expect_values(wx, window_of(x, 40, 7, 3, 33), "window x");
    expect_values(wy, window_of(y, 40, 7, 3, 33), "window y");
}

TEST_F(grid_records, SwappedGtxGivesTheValuesOfItsTwin)
{
    const grid_lattice grid;
    auto little = make_loader("gtx", grid_file("little.gtx", gtx_file(grid)), height_kind);
    auto big = make_loader("gtx", grid_file("big.gtx", gtx_file(grid, true)), height_kind);
    ASSERT_TRUE(little->prepare());
    ASSERT_TRUE(big->prepare());
    // Both loaders were made with the same arguments, so prepare finds the byte order from the
    // file itself; -1 marks the swapped one.
    EXPECT_EQ(little->byte_order, 0);
    EXPECT_EQ(big->byte_order, -1);
    std::vector<double> a;
    std::vector<double> b;
    ASSERT_TRUE(little->read_all(a));
    ASSERT_TRUE(big->read_all(b));
    // Exact equality is right here: after swapping, both files hold the same bits.
    EXPECT_EQ(a, b);
    ASSERT_TRUE(big->read_window(5, 2, b));
    ASSERT_TRUE(little->read_window(5, 2, a));
    EXPECT_EQ(a, b);
}

TEST_F(grid_records, ReadsThatWouldPassTheDataFail)
{
    const grid_lattice grid;
    const auto path = grid_file("grid.gtx", gtx_file(grid));
    auto loader = make_loader("gtx", path, height_kind);
    ASSERT_TRUE(loader->prepare());
    ASSERT_TRUE(loader->load_grid_bytes(4));

    std::vector<double> small(3);
    // Cell and block reads into plain vectors do not enlarge them: four values do not fit in three
    // places, so the read fails. With two outputs, the shorter one decides.
    EXPECT_FALSE(loader->read_cells(0, 4, small));
    EXPECT_FALSE(loader->read_block(0, 2, 0, 2, small));
    std::vector<double> y(1);
    EXPECT_FALSE(loader->read_cells_2d(0, 2, small, y));
    // Past the grid's last cell, or a column outside the grid.
    std::vector<double> values(10);
    // Cells 118 to 120 are asked for, but the last of the 120 cells is 119.
    EXPECT_FALSE(loader->read_cells(24 * 5 - 2, 3, values));
    EXPECT_FALSE(loader->read_block(-1, 1, 0, 1, values));
    // The end 25 would include column 24, one past the last. Without the check the read would run
    // on into the next row's bytes.
    EXPECT_FALSE(loader->read_block(23, 25, 0, 1, values));
    xy_pairs pairs;
    // The block would have 2^60 nodes. It must be refused before the pairs are resized, so the
    // vector is still empty afterwards.
    EXPECT_FALSE(loader->read_block_xy(0, 1 << 30, 0, 1 << 30, pairs));
    EXPECT_TRUE(pairs.empty());
    // A byte count computed from this number of cells would wrap around, so the limit has to be
    // tested on the count itself.
    EXPECT_FALSE(loader->read_cells_xy(0, UINT64_MAX, pairs));

    // A file of 0 bytes: a whole read is false and throws nothing.
    write_grid_file(path, "");
    EXPECT_FALSE(loader->read_all(values));
    EXPECT_FALSE(loader->loaded);
}

} // namespace Vyk::geo2::test
