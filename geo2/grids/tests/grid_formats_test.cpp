// The header readers of the formats besides NTv2: the public geoid, units and
// scales, format checks, and headers that lie about the file.
#include "geo2/grids/grid_formats.h"
#include "geo2/grids/tests/grid_loader_fixture.h"
#include "geo2/grids/tests/proj_data_folder.h"

#include <boost/filesystem.hpp>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace Vyk::geo2::test {

namespace grid_formats_test {

// The bytes with the value's bytes written at offset (little-endian host).
template <class T>
std::string patched(std::string bytes, std::size_t offset, T value)
{
    // The string arrives by value, so the caller's bytes stay as they were. memcpy checks no
    // bounds: offset + sizeof(T) must not pass the end. Callers name T outright because it sets
    // the width written; a plain 1 for a 16-bit count would otherwise overwrite four bytes.
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
    return bytes;
}

} // namespace grid_formats_test

class grid_formats : public grid_loader_fixture
{
};

// Reads an installed geoid file rather than one of our writers' lattices, so the reader is also
// checked against data it did not share a layout helper with.
TEST_F(grid_formats, PublicGeoidInBigEndianGtx)
{
    const auto path = std::string(proj_data_folder) + "/egm96_15.gtx";
    ASSERT_TRUE(boost::filesystem::exists(path))
        << "grid file " << path << " is missing: install the Debian package proj-data (tools/install-deps) "
        << "or set VYK_PROJ_DATA_DIR";
    auto loader = make_loader("gtx", path, height_kind);
    ASSERT_TRUE(loader->prepare());
    EXPECT_EQ(loader->byte_order, -1);
    // At 0.25 degrees, 180 degrees of latitude need 720 steps and so 721 rows, both poles
    // included. The 1440 columns cover 360 degrees without repeating the first meridian, which is
    // why the last one lies at 179.75.
    EXPECT_EQ(loader->rows, 721u);
    EXPECT_EQ(loader->columns, 1440u);
    EXPECT_DOUBLE_EQ(loader->y_axis.min, -90.0);
    EXPECT_DOUBLE_EQ(loader->y_axis.max, 90.0);
    EXPECT_DOUBLE_EQ(loader->y_axis.step, 0.25);
    EXPECT_DOUBLE_EQ(loader->x_axis.min, -180.0);
    EXPECT_DOUBLE_EQ(loader->x_axis.max, 179.75);
    EXPECT_DOUBLE_EQ(loader->x_axis.step, 0.25);
    std::vector<double> values;
    ASSERT_TRUE(loader->read_all(values));
    // Values are stored row by row from the south-west node. Longitude 10, latitude 50 is column
    // (10 + 180) / 0.25 = 760 and row (50 + 90) / 0.25 = 560, so index 560 * 1440 + 760.
    const auto node = [&](double lon, double lat) {
        return values[static_cast<std::size_t>(loader->row_of(lat) * 1440 + loader->column_of(lon))];
    };
    EXPECT_NEAR(node(0.0, 0.0), 17.161579, 1e-6);
    EXPECT_NEAR(node(10.0, 50.0), 48.029350, 1e-6);

    std::vector<double> window;
    ASSERT_TRUE(loader->read_window_at(10.0, 50.0, window));
    // column_of and row_of count from the whole grid's corner, while the window has its own first
    // node. Subtracting window_origin gives the place inside the window, whose rows are 33 nodes
    // long.
    const auto i = loader->column_of(10.0) - loader->window_origin.column;
    const auto j = loader->row_of(50.0) - loader->window_origin.row;
    EXPECT_NEAR(window[static_cast<std::size_t>(j * 33 + i)], 48.029350, 1e-6);
}

// Both byte orders of one lattice must lead to the same axes; a count that looks large must not by
// itself cause a swap.
TEST_F(grid_formats, GtxByteOrderIsChosenByCountsAndConfirmedBySize)
{
    grid_lattice tall;
    tall.columns = 3;
    tall.rows = 1000;
    auto little = make_loader("gtx", grid_file("tall.gtx", gtx_file(tall)), height_kind);
    auto big = make_loader("gtx", grid_file("tall_be.gtx", gtx_file(tall, true)), height_kind);
    ASSERT_TRUE(little->prepare());
    ASSERT_TRUE(big->prepare());
    EXPECT_EQ(big->byte_order, -1);
    EXPECT_EQ(big->rows, 1000u);
    EXPECT_DOUBLE_EQ(big->y_axis.max, little->y_axis.max);
    EXPECT_DOUBLE_EQ(big->x_axis.step, little->x_axis.step);

    // 70 000 columns set upper bits of the count, but only the machine's order fits the file.
    grid_lattice wide;
    wide.columns = 70000;
    wide.rows = 2;
    // The small step keeps the last column at 2 + 69999 * 0.001 = 71.999 degrees; the default 0.5
    // would put it far beyond any longitude.
    wide.x_step = 0.001;
    auto loader = make_loader("gtx", grid_file("wide.gtx", gtx_file(wide)), height_kind);
    ASSERT_TRUE(loader->prepare());
    EXPECT_EQ(loader->byte_order, 0);
    EXPECT_EQ(loader->columns, 70000u);
    std::vector<double> values;
    ASSERT_TRUE(loader->read_all(values));
    // The last node of the second row, 69999 + 100 + 0.25 = 70099.25, is exact in single
    // precision, so it can be compared without a tolerance.
    EXPECT_EQ(values[70000 + 69999], wide.x_value(69999, 1));
}

TEST_F(grid_formats, VertconGtxScalesValuesOnceButNotTheNullValue)
{
    const grid_lattice grid;
    auto loader = make_loader("gtx", grid_file("NADVertCon_east.gtx", gtx_file(grid)), height_kind);
    ASSERT_TRUE(loader->prepare());
    // Called twice on purpose: a factor applied on top of the earlier one would end at -0.001 *
    // -0.001 = 0.000001 instead of -0.001.
    loader->update_scales();
    loader->update_scales();
    EXPECT_DOUBLE_EQ(loader->value_scale.x, -0.001);
    EXPECT_DOUBLE_EQ(loader->value_scale.z, -0.001);
    std::vector<double> values;
    ASSERT_TRUE(loader->read_all(values));
    EXPECT_DOUBLE_EQ(values[1], grid.x_value(1, 0) * -0.001);
    // Index 27 is null node (3, 1). Scaling it would give about 0.0889. The comparison is exact
    // against the double -88.8888, which differs from the widened single in the file, so the
    // loader has to deliver its own null value.
    EXPECT_EQ(values[1 * 24 + 3], -88.8888);
    EXPECT_EQ(values[4 * 24 + 20], -88.8888);

    auto plain = make_loader("gtx", grid_file("geoid.gtx", gtx_file(grid)), height_kind);
    ASSERT_TRUE(plain->prepare());
    EXPECT_EQ(plain->value_scale.x, 1.0);
}

TEST_F(grid_formats, NrcanScaleAndNoData)
{
    grid_lattice grid;
    auto bytes = nrcan_file(grid, 1000.0);
    // The first records hold the north-west nodes.
    bytes = grid_formats_test::patched<std::int32_t>(bytes, 80, 12345);
    // Cells start at byte 80 and take four bytes each, so this is the second node of the
    // northernmost row. 9999000 is the null marker 9999 times the scale 1000.
    bytes = grid_formats_test::patched<std::int32_t>(bytes, 84, 9999000);
    auto loader = make_loader("nrcan", grid_file("heights.byn", bytes), height_kind);
    ASSERT_TRUE(loader->prepare());
    EXPECT_DOUBLE_EQ(loader->null_value, 9999000.0);
    EXPECT_TRUE(loader->has_null);
    EXPECT_NEAR(loader->y_axis.min, 50.0 * 3600.0, 1e-9);
    std::vector<double> values;
    ASSERT_TRUE(loader->read_all(values));
    // The file runs north to south but the output runs south to north, so the first cell of the
    // file lands at the start of output row 4, index 96. Its raw 12345 is divided by 1000, while
    // the null beside it keeps its raw size.
    EXPECT_NEAR(values[4 * 24 + 0], 12.345, 1e-12);
    EXPECT_EQ(values[4 * 24 + 1], 9999000.0);

    // Each of the four checks rejects the header on its own.
    const nrcan_checks failing[] = {{0, 0, 4, 1}, {1, 1, 4, 1}, {1, 0, 8, 1}, {1, 0, 4, 0}};
    int n = 0;
    // The braces follow the member order of nrcan_checks, offsets 22, 40, 32, 48, so the third
    // number belongs to offset 32. One number per entry departs from the passing set 1, 0, 4, 1.
    for (const auto& checks : failing) {
        auto rejected = make_loader(
            "nrcan", grid_file("bad" + std::to_string(n++) + ".byn", nrcan_file(grid, 1000.0, checks)), height_kind);
        EXPECT_FALSE(rejected->prepare()) << n;
        EXPECT_FALSE(rejected->header_read) << n;
    }
}

TEST_F(grid_formats, NadconRowsCarryTheirPrefix)
{
    grid_lattice grid;
    grid.columns = 273;
    grid.rows = 3;
    auto loader = make_loader("nadcon", grid_file("conus.las", nadcon_file(grid)), height_kind);
    ASSERT_TRUE(loader->prepare());
    // A row record is one prefix single and 273 columns, 274 * 4 = 1096 bytes. The header is
    // padded to one such record, so the data begins at 1096 too.
    EXPECT_EQ(loader->data_offset, 1096);
    EXPECT_EQ(loader->row_prefix, 1);
    // Three rows of 1096 bytes after the header row.
    EXPECT_EQ(loader->grid_end(4), 1096u * 4u);
    EXPECT_DOUBLE_EQ(loader->x_axis.max, grid.x_max());
    EXPECT_EQ(loader->subgrid_count, 1);
}

TEST_F(grid_formats, LatLonIntervalsInArcSeconds)
{
    grid_lattice grid;
    grid.y_step = 60.0 / 3600.0;
    auto loader = make_loader("lldlld", grid_file("grid.lld", lat_lon_file(grid, true)), position_radians_kind);
    // The file was written with two values, so each node takes two singles, 8 bytes.
    ASSERT_TRUE(loader->prepare(8));
    // The header holds arc-seconds and this kind asks for radians, so the step of 60 and the
    // southern limit of 180000 are both multiplied by the radians in one arc-second.
    EXPECT_DOUBLE_EQ(loader->y_axis.step, 60.0 * 4.84813681109536e-6);
    EXPECT_DOUBLE_EQ(loader->y_axis.min, 50.0 * 3600.0 * 4.84813681109536e-6);
    EXPECT_EQ(loader->null_value, -999.0);
}

TEST_F(grid_formats, DsbbValueRange)
{
    const grid_lattice grid;
    auto loader =
        make_loader("dsbb", grid_file("grid.dsbb", dsbb_file(grid, false, -999.0f, 3000.0, -1000.0)), height_kind);
    ASSERT_TRUE(loader->prepare());
    // This header stores no steps; they follow from corners and counts: (13.5 - 2) / 23 = 0.5 and
    // (51 - 50) / 4 = 0.25.
    EXPECT_DOUBLE_EQ(loader->x_axis.step, 0.5);
    EXPECT_DOUBLE_EQ(loader->y_axis.step, 0.25);
    // The range was written with 3000 first and -1000 second; the loader must put the two in
    // order.
    EXPECT_EQ(loader->value_range.min, -1000.0);
    EXPECT_EQ(loader->value_range.max, 3000.0);
}

TEST_F(grid_formats, RefusedHeadersGiveAFailedLoader)
{
    grid_lattice grid;
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // Offsets follow the writers' layouts. In GTX, 16 and 24 are the steps and 32 the row count;
    // in DSBB, 4 is the column count and 16 the eastern limit. A change to a writer's header must
    // be carried over here, or a case may be refused for another reason than the one meant.
    const struct
    {
        const char* key;
        std::string bytes;
    } refused[] = {
        {"nadcon", nadcon_file(grid, -999.0f, 2)},
        {"ngs", ngs_file(grid, -999.0f, 2)},
        {"dsbb", grid_formats_test::patched<std::uint16_t>(dsbb_file(grid), 4, 1)},
        {"dsbb", grid_formats_test::patched<double>(dsbb_file(grid), 16, 1.0)}, // last column west of the first
        {"nadcon", grid_formats_test::patched<std::int32_t>(nadcon_file(grid), 64, -1)},
        {"ngs", grid_formats_test::patched<std::int32_t>(ngs_file(grid), 36, 0)},
        {"gtx", gtx_file(grid).substr(0, 40 + 4 * 24 * 5 - 4)},               // counts overrun the file
        {"gtx", grid_formats_test::patched<double>(gtx_file(grid), 24, nan)}, // step not a number
        {"gtx", grid_formats_test::patched<double>(gtx_file(grid), 16, 0.0)},
        {"gtx", grid_formats_test::patched<std::int32_t>(gtx_file(grid), 32, -5)},
        {"lldlld", lat_lon_file(grid).substr(0, 20)},
        {"eednnd", grid_formats_test::patched<float>(east_north_file(grid), 20, 1e-30f)}, // 2^32 rows and more
        {"nrcan", nrcan_file(grid).substr(0, 80 + 10)},
        {"gtx", std::string()},
    };
    int n = 0;
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.key) + " case " + std::to_string(n));
        auto loader = make_loader(c.key, grid_file("refused" + std::to_string(n++), c.bytes), height_kind);
        EXPECT_FALSE(loader->prepare());
        // A refused header must also stop later reads, so callers that ignore the result of
        // prepare still get a failure.
        std::vector<double> values;
        EXPECT_FALSE(loader->read_all(values));
        EXPECT_FALSE(loader->read_window(0, 0, values));
        EXPECT_FALSE(loader->loaded);
    }
}

TEST_F(grid_formats, WindowReadOfAFileTruncatedAfterItsHeader)
{
    grid_lattice grid;
    grid.columns = 60;
    grid.rows = 50;
    const auto bytes = gtx_file(grid);
    const auto path = grid_file("cut.gtx", bytes);
    auto loader = make_loader("gtx", path, height_kind);
    ASSERT_TRUE(loader->prepare());
    std::vector<double> values;
    ASSERT_TRUE(loader->read_window(30, 25, values));
    // Closing first makes the next read open the file again, with the header already known to the
    // loader but the 12000 bytes of nodes gone.
    loader->close();
    write_grid_file(path, bytes.substr(0, 40));
    EXPECT_FALSE(loader->read_window(10, 10, values));
    EXPECT_FALSE(loader->loaded);
    EXPECT_FALSE(loader->read_window_at(std::nan(""), 50.0, values));
    // A new loader meets the same cut file at its header: 60 x 50 nodes need 12040 bytes and only
    // 40 are left.
    EXPECT_FALSE(make_loader("gtx", path, height_kind)->prepare());
}

TEST_F(grid_formats, FifosAreNoGridFiles)
{
    const auto fifo = narrow_path("grid.pipe");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. A
    // loader that opened it that way would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The names come from the registry, so a newly registered format is covered without a change
    // here.
    for (const auto& key : loader_registry::instance().grid_loader_names()) {
        auto loader = make_loader(key, fifo, height_kind);
        EXPECT_FALSE(loader->prepare()) << key;
        std::vector<double> values;
        EXPECT_FALSE(loader->read_all(values)) << key;
        EXPECT_FALSE(loader->read_window(0, 0, values)) << key;
    }
}

} // namespace Vyk::geo2::test
