// The loader base: name resolution and quiet failure, settings-driven sizes,
// node arithmetic, unit settings and copies.
#include "geo2/grids/grid_formats.h"
#include "geo2/grids/tests/grid_loader_fixture.h"
#include "geo2/operations/geo_error.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace Vyk::geo2::test {

class grid_loader_base : public grid_loader_fixture
{
};

TEST_F(grid_loader_base, MissingNamesThrowOnlyWhenNotQuiet)
{
    {
        // Each loader is built after the settings it depends on, so the quiet one gets its own
        // scope and is gone before the switch is turned off. A quiet miss hands the name back
        // unchanged, leaves found false and lets prepare fail without an exception.
        gtx_loader quiet;
        EXPECT_EQ(quiet.resolve_file_name("no_such_grid.gtx"), "no_such_grid.gtx");
        EXPECT_FALSE(quiet.found);
        EXPECT_FALSE(quiet.prepare());
    }
    // The flag is read through the class, not through an object, so the setting is written before
    // strict is built and the flag is checked before the lookup relies on it.
    settings::set("loader_quiet_fail", u"0");
    gtx_loader strict;
    EXPECT_EQ(loader::quiet_fail.load(), 0);
    try {
        strict.resolve_file_name("no_such_grid.gtx");
        // Reaching this line means the lookup returned normally, which would otherwise let the
        // test pass without checking the exception.
        FAIL() << "no exception";
    } catch (const file_not_found& error) {
        EXPECT_EQ(error.file_name, "no_such_grid.gtx");
        EXPECT_NE(std::string(error.what()).find("no_such_grid.gtx"), std::string::npos);
    }
    EXPECT_FALSE(strict.found);
}

// Under UTF-8 a name whose bytes are no UTF-8 (a file name from another
// system) is a missing file, never an exception of the text layer.
TEST_F(grid_loader_base, NamesThatAreNoTextAreMissingFiles)
{
    // The environment variable belongs to the whole process. The destructor removes it even when a
    // failed assertion leaves the test early, so later tests do not run under code page 65001.
    struct Utf8CodePage
    {
        Utf8CodePage() { setenv("VYK_ANSI_CODEPAGE", "65001", 1); }
        ~Utf8CodePage() { unsetenv("VYK_ANSI_CODEPAGE"); }
    } utf8;
    // The bytes FF and FE occur nowhere in valid UTF-8, so this name cannot be converted to text.
    const std::string name = "bad\xff\xfe.gtx";
    {
        gtx_loader quiet;
        EXPECT_NO_THROW(quiet.set_file_name(name));
        EXPECT_FALSE(quiet.found);
        EXPECT_FALSE(quiet.prepare());
        nadcon_loader nadcon;
        EXPECT_NO_THROW(nadcon.set_file_name("bad\xff.las"));
        EXPECT_FALSE(nadcon.prepare());
    }
    settings::set("loader_quiet_fail", u"0");
    gtx_loader strict;
    try {
        strict.resolve_file_name(name);
        FAIL() << "no exception";
    } catch (const file_not_found& error) {
        // The exception carries the name byte for byte, with no replacement characters for the
        // bytes that could not be converted.
        EXPECT_EQ(error.file_name, name);
    } catch (const std::exception& error) {
        FAIL() << "not a missing file: " << error.what();
    }
}

TEST_F(grid_loader_base, NamesAreFoundInTheResourceFolders)
{
    // The file lies two levels down: the project location gives the root, the geoid folder setting
    // gives the subfolder, and the loader gets the bare name. On success file_name is the full
    // path.
    write_file("geoid/found.gtx", gtx_file(grid_lattice{}));
    settings::set_location_path(location_project, path());
    settings::set_folder_path(folder_geoid, u"geoid");
    gtx_loader loader;
    loader.set_file_name("found.gtx");
    EXPECT_TRUE(loader.found);
    EXPECT_EQ(loader.file_name(), narrow_path("geoid/found.gtx"));
    EXPECT_TRUE(loader.prepare());
}

TEST_F(grid_loader_base, WindowSizesFollowTheBudget)
{
    {
        gtx_loader loader;
        EXPECT_EQ(2 * loader.window_half_edge + 1, 33u);
        // 33 x 33 nodes of 8 bytes are 8712 bytes.
        EXPECT_EQ(loader.window_bytes, 8712u);
        EXPECT_EQ(loader.memory_budget, 10u * 1048576u);
        EXPECT_EQ(loader.window_margin, 2u);
    }
    settings::set("geoid_max_size_mb", u"1");
    settings::set("grid_dynamic_cell_edge", u"200");
    {
        gtx_loader loader;
        EXPECT_EQ(loader.window_bytes, 1048576u);
        // The budget limits the edge here: a half edge of 200 would need 401 x 401 x 8 = 1286408
        // bytes. With 180 it is 361 x 361 x 8 = 1042568, which fits in 1048576; 181 would need
        // 1054152.
        EXPECT_EQ(loader.window_half_edge, 180u);
    }
    settings::set("geoid_max_size_mb", u"4096");
    // 4096 MB is 2^32 bytes, one more than 32 bits can hold. The budget stops at the largest value
    // instead of wrapping to 0.
    EXPECT_EQ(gtx_loader().memory_budget, 0xFFFFFFFFu);
    // Negative sizes take the key's default.
    settings::set("geoid_max_size_mb", u"-1");
    settings::set("grid_dynamic_cell_edge", u"-5");
    settings::set("grid_min_loaded_buffer", u"-2");
    gtx_loader defaults;
    EXPECT_EQ(defaults.memory_budget, 10u * 1048576u);
    EXPECT_EQ(defaults.window_half_edge, 16u);
    EXPECT_EQ(defaults.window_margin, 2u);
}

TEST_F(grid_loader_base, NodesOfPositions)
{
    gtx_loader loader;
    // Both end nodes count: 10 / 2.5 + 1 = 5 columns and 8 / 1 + 1 = 9 rows. A grid this small
    // stays unwindowed.
    loader.x_axis = {0.0, 10.0, 2.5, 0.0};
    loader.y_axis = {-4.0, 4.0, 1.0, 0.0};
    ASSERT_TRUE(loader.compute_size(4));
    EXPECT_EQ(loader.columns, 5u);
    EXPECT_EQ(loader.rows, 9u);
    EXPECT_FALSE(loader.windowed);

    EXPECT_EQ(loader.column_of(0.0), 0);
    EXPECT_EQ(loader.column_of(2.5 * 1.5), 2); // 1.5 steps: away from the first node
    EXPECT_EQ(loader.column_of(2.5 * 2.5), 3);
    // Halves round away from zero on the negative side too, and a node before the first one is
    // returned as a negative number, not clamped to 0.
    EXPECT_EQ(loader.column_of(-2.5 * 1.5), -2);
    // The row is counted from the axis minimum: (0.4 + 4) / 1 = 4.4, which rounds to 4.
    EXPECT_EQ(loader.row_of(0.4), 4);
    // Positions that are not finite, or whose node number fits no integer, give the no_node marker
    // instead of an undefined conversion.
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300})
        EXPECT_EQ(loader.column_of(bad), grid_loader::no_node);

    const struct
    {
        double x;
        // Values beyond the 32-bit range stop at its ends and NaN becomes 0, so the result is
        // defined for all these inputs.
        std::int32_t rounded;
    } rounding[] = {{0.5, 1}, {-0.5, -1}, {1.49, 1}, {-2.5, -3}, {1e300, INT32_MAX}, {-1e300, INT32_MIN}, {NAN, 0}};
    for (const auto& c : rounding)
        EXPECT_EQ(round_nearest(c.x), c.rounded) << c.x;

    // Steps that describe no grid leave no counts.
    for (const double step : {0.0, -1.0, std::nan(""), 1e-300}) {
        // The columns still hold 5 from the good axis on the first pass, so the zero below shows
        // that a failed call clears old counts. The step 1e-300 is positive but gives far too many
        // nodes.
        loader.x_axis.step = step;
        EXPECT_FALSE(loader.compute_size(4)) << step;
        EXPECT_EQ(loader.columns, 0u);
    }
}

TEST_F(grid_loader_base, UnitsKeepWhatZeroWouldClear)
{
    gtx_loader loader;
    const double null = -999.0;
    loader.set_units(height_kind, scale3{2.0, 3.0, 4.0}, &null);
    EXPECT_TRUE(loader.has_null);
    const double zero = 0.0;
    // A zero null value or zero scale means "keep what is there", so the second call must not undo
    // the first.
    loader.set_units(height_kind, scale3{0.0, 0.0, 0.0}, &zero);
    EXPECT_EQ(loader.null_value, -999.0);
    EXPECT_TRUE(loader.has_null);
    EXPECT_EQ(loader.value_scale.x, 2.0);
    EXPECT_EQ(loader.value_scale.z, 4.0);

    // The null constant serves here merely as a number for the x scale. The missing second pointer
    // leaves the z scale at 4, and the radian kind multiplies x by pi / 180 but not z.
    loader.set_unit_scale(position_radians_kind, &null, nullptr);
    EXPECT_EQ(loader.file_unit_scale.x, -999.0);
    EXPECT_EQ(loader.file_unit_scale.z, 4.0);
    EXPECT_DOUBLE_EQ(loader.value_scale.x, -999.0 * 0.017453292519943295);
    EXPECT_DOUBLE_EQ(loader.value_scale.z, 4.0);
    // File unit 2 is the arc second: pi / 180 / 3600. Unit 1, checked below, is the degree.
    EXPECT_DOUBLE_EQ(loader.axis_unit_factor(2), 4.84813681109536e-6);
    loader.kind_flags = coordinate_kind::degrees | coordinate_kind::gravity_height;
    EXPECT_EQ(loader.value_unit_factor(1), 1.0);
    EXPECT_DOUBLE_EQ(loader.axis_unit_factor(1), 0.017453292519943295);
}

TEST_F(grid_loader_base, CopiesOpenTheirOwnStreamAndWindow)
{
    grid_lattice grid;
    // 50 x 40 is larger than the 33 x 33 window in both directions, so reads at different nodes
    // need different windows.
    grid.columns = 50;
    grid.rows = 40;
    const auto path = grid_file("copy.gtx", gtx_file(grid));
    auto original = make_loader("gtx", path, height_kind);
    ASSERT_TRUE(original->prepare());
    std::vector<double> values;
    ASSERT_TRUE(original->read_window(40, 30, values));

    const auto copy = original->clone();
    // The copy takes over the header and the grid size but no window, so its first read has to
    // load its own bytes.
    EXPECT_FALSE(copy->loaded);
    EXPECT_EQ(copy->window_origin.column, 0u);
    EXPECT_EQ(copy->window_size.column, 0u);
    EXPECT_TRUE(copy->header_read);
    EXPECT_EQ(copy->columns, 50u);
    std::vector<double> copied;
    ASSERT_TRUE(copy->read_window(40, 30, copied));
    EXPECT_EQ(copied, values);
    // Closing the original first would break the next read if the two shared a stream. Node (0, 0)
    // is outside the window at origin (17, 7) left by the read at (40, 30), so the file really is
    // read again.
    original->close();
    ASSERT_TRUE(copy->read_window(0, 0, copied));
    EXPECT_EQ(copied[0], grid.x_value(0, 0));

    gtx_loader assigned;
    // The clone is held through its base type; the cast selects the copy assignment of gtx_loader.
    assigned = static_cast<const gtx_loader&>(*copy);
    EXPECT_EQ(assigned.file_name(), path);
    EXPECT_EQ(assigned.rows, 40u);
    ASSERT_TRUE(assigned.read_window(49, 39, copied));
    // The window around the last node is pushed back to end at the grid's corner, so its last
    // value is node (49, 39).
    EXPECT_EQ(copied.back(), grid.x_value(49, 39));
}

TEST_F(grid_loader_base, WindowInclusionKeepsTheMargin)
{
    gtx_loader loader;
    loader.columns = 100;
    loader.rows = 100;
    // The window covers columns and rows 10 to 42. With the default margin of 2, column 11 is only
    // one node from the edge and counts as outside.
    loader.window_origin = {10, 10};
    loader.window_size = {33, 33};
    EXPECT_TRUE(loader.in_window(20, 20));
    EXPECT_FALSE(loader.in_window(11, 20)); // within the margin of the west edge
    EXPECT_FALSE(loader.in_window(42, 20)); // within the margin of the east edge
    EXPECT_FALSE(loader.in_window(9, 20));
    EXPECT_FALSE(loader.in_window(20, 43));
    std::uint32_t column = 5;
    std::uint32_t row = 25;
    // The origin is subtracted and the result is held at 0 or more: 5 - 10 gives 0, not a wrapped
    // unsigned number, and 25 - 10 gives 15.
    loader.to_window(column, row);
    EXPECT_EQ(column, 0u);
    EXPECT_EQ(row, 15u);
    // Near the far corner of the grid the margin does not count.
    loader.window_origin = {67, 67};
    // The window now ends at node 99, the grid's last. Without this exception no window could ever
    // satisfy the margin there.
    EXPECT_TRUE(loader.in_window(99, 99));
}

} // namespace Vyk::geo2::test
