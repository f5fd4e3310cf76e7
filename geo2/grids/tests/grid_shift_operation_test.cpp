/*
 * Checks the height and position grid operations from the outside: a test writes a small grid file
 * or opens an installed one, builds an operation on its path, sends a position through forward or
 * inverse and compares the coordinates and value flags. The operations take and return radians, so
 * expected angles given in degrees are divided by the conversion factor, or results multiplied by
 * it. The small grids have values whose interpolation can be done by hand, while the installed
 * ones are compared with figures from PROJ. One test looks at the shift models that create such
 * operations.
 */
#include "geo2/grids/grid_shift_operation.h"
#include "geo2/grids/shift_model.h"
#include "geo2/grids/tests/grid_loader_fixture.h"
#include "geo2/grids/tests/grid_shift_test_support.h"
#include "geo2/grids/tests/proj_data_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace Vyk::geo2::test {

namespace grid_shift_operation_test_detail {
// Geographic with ellipsoidal height, degrees: the models' kind word.
constexpr std::uint16_t model_kind = 0x0212;
// Degrees in one radian, 180 / pi: dividing by it gives radians, multiplying turns a result back
// into degrees.
constexpr double deg = 57.29577951308232;

// Longitude comes first and both angles are in degrees, while z goes through unscaled. For example
// 3.0 becomes 3.0 / 57.29577951308232 = 0.0523598776.
position_item radians_at(double lon_deg, double lat_deg, double z)
{
    position_item p("", coordinate_kind::geographic_3d);
    p.set_point({lon_deg / deg, lat_deg / deg, z});
    return p;
}

std::string proj_grid(const std::string& name)
{
    // Joins the path without looking whether the file exists, so tests that use it need the named
    // grid to be in that folder.
    return std::string(proj_data_folder) + "/" + name;
}
} // namespace grid_shift_operation_test_detail

class grid_shift_operation_test : public grid_loader_fixture
{
protected:
    // The nodes reach from 2.0 to 2.0 + 7 * 0.5 = 5.5 in x and from 50.0 to 50.0 + 5 * 0.25 =
    // 51.25 in y, in degrees. Test points have to stay in this range unless a miss is wanted. The
    // axes differ in count and step, so swapping them changes the results.
    grid_lattice lattice() const
    {
        grid_lattice g;
        g.columns = 8;
        g.rows = 6;
        g.x_min = 2.0;
        g.y_min = 50.0;
        g.x_step = 0.5;
        g.y_step = 0.25;
        return g;
    }
    // With one value at every node, interpolation inside the grid gives that value back, so a test
    // can check sign, units and direction without caring which cell is hit.
    std::string constant_gtx(const std::string& name, float value)
    {
        return grid_file(name, gtx_of(lattice(), [value](int, int) { return value; }));
    }
};

TEST_F(grid_shift_operation_test, HeightGridForwardAndInverse)
{
    using namespace grid_shift_operation_test_detail;
    const auto file = constant_gtx("n30.gtx", 30.0f);
    // Forward takes the grid value off the height and inverse adds it: 100.0 - 30.0 = 70.0, then
    // 70.0 + 30.0 = 100.0. The longitude has to come out as it went in.
    grid_height_operation op(model_kind, 0, -1, "gtx", {}, 0.0, file);
    ASSERT_EQ(op.shifts.size(), 1u);
    EXPECT_EQ(op.source.kind, coordinate_kind::geographic_3d);
    const auto& out = op.forward(radians_at(3.0, 50.5, 100.0));
    EXPECT_TRUE(out.has_value());
    EXPECT_NEAR(out.z, 70.0, 1e-9);
    EXPECT_DOUBLE_EQ(out.x, 3.0 / deg);
    const auto& back = op.inverse(radians_at(3.0, 50.5, 70.0));
    EXPECT_TRUE(back.has_value());
    EXPECT_NEAR(back.z, 100.0, 1e-9);

    // A clone must be able to answer by itself, here at a point the original was not asked for.
    auto copy = op.clone();
    EXPECT_NEAR(copy->forward(radians_at(3.2, 50.6, 100.0)).z, 70.0, 1e-9);
}

TEST_F(grid_shift_operation_test, ConstantPositionShift)
{
    using namespace grid_shift_operation_test_detail;
    const double s = 0.001; // degrees
    const auto file = constant_gtx("s.gtx", static_cast<float>(s));
    // The same file is given twice, once for each horizontal offset, and the pair makes one shift.
    // Both x and y therefore move by the same amount.
    grid_position_operation op(model_kind, 0, -1, "gtx", {}, 0.0, file, file);
    ASSERT_EQ(op.shifts.size(), 1u);
    // The grid file holds 32-bit floats, so the expected shift starts from the rounded value.
    // float(0.001) is about 4.7e-11 above the double, which makes 8e-13 radians, far more than the
    // 1e-15 allowed below.
    const float sf = static_cast<float>(s);
    const double shift = static_cast<double>(sf) / deg;
    const auto& out = op.forward(radians_at(3.0, 50.5, 1.0));
    ASSERT_TRUE(out.has_value());
    EXPECT_NEAR(out.x, 3.0 / deg - shift, 1e-15);
    EXPECT_NEAR(out.y, 50.5 / deg - shift, 1e-15);
    position_item moved("", coordinate_kind::geographic_3d);
    // The point that forward should produce, built directly in radians, so the inverse is tested
    // without relying on the forward result.
    moved.set_point({3.0 / deg - shift, 50.5 / deg - shift, 1.0});
    const auto& back = op.inverse(moved);
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(back.x, 3.0 / deg, 1e-15);
    EXPECT_NEAR(back.y, 50.5 / deg, 1e-15);

    // Below the position tolerance: the inverse gives F(P) after one evaluation.
    const auto tiny = constant_gtx("tiny.gtx", 1e-10f);
    grid_position_operation small(model_kind, 0, -1, "gtx", {}, 0.0, tiny, tiny);
    // The sign is that of forward: the inverse answers x - t here and not x + t, because an offset
    // of 1e-10 degrees, 1.7e-12 radians, ends the iteration at once. The allowance of 1e-18 is
    // smaller than the spacing of doubles near 0.052, so the result must match to the last bit.
    const double t = static_cast<double>(1e-10f) / deg;
    const auto& one = small.inverse(radians_at(3.0, 50.5, 1.0));
    EXPECT_NEAR(one.x, 3.0 / deg - t, 1e-18);

    // Snapped onto the west edge, the unsnapped x keeps its offset.
    const double west = (2.0 - 0.005 * 0.5) / deg;
    position_item edge("", coordinate_kind::geographic_3d);
    edge.set_point({west, 50.5 / deg, 0.0});
    const auto& snapped = op.forward(edge);
    ASSERT_TRUE(snapped.has_value());
    EXPECT_NEAR(snapped.x, west - shift, 1e-15);

    // A longitude one turn above the grid keeps its branch.
    const double turn = 6.283185307179586;
    position_item above("", coordinate_kind::geographic_3d);
    // This is 363 degrees. The grid has to be found as for 3.0, yet the answer stays near 363. The
    // tolerance is wider because doubles are coarser near 6.3 than near 0.05.
    above.set_point({3.0 / deg + turn, 50.5 / deg, 0.0});
    const auto& branch = op.forward(above);
    ASSERT_TRUE(branch.has_value());
    EXPECT_NEAR(branch.x, 3.0 / deg + turn - shift, 1e-14);
}

TEST_F(grid_shift_operation_test, SplineFallsBackAndUnknownMethodsFail)
{
    using namespace grid_shift_operation_test_detail;
    const auto g = lattice();
    // The squares make the surface bend, so the test can tell which method ran: at (3.4, 2.3) the
    // surface itself is 3.4 * 3.4 + 3 * 2.3 * 2.3 = 27.43, while bilinear interpolation gives
    // 28.3.
    const auto value = [](int i, int j) { return float(i * i + 3 * j * j); };
    // Node (2, 3) masked: inside the spline's neighbourhood of the cell (3, 2).
    const auto file =
        grid_file("masked.gtx", gtx_of(g, [&](int i, int j) { return i == 2 && j == 3 ? -88.8888f : value(i, j); }));
    // The second argument picks the interpolation: 1 asks for the spline, and the 5 used further
    // down is no known method.
    grid_height_operation spline(model_kind, 1, 0, "gtx", {}, 0.0, file);
    const double tx = 0.4;
    const double ty = 0.3;
    const auto& out = spline.forward(radians_at(2.0 + (3 + tx) * 0.5, 50.0 + (2 + ty) * 0.25, 0.0));
    ASSERT_TRUE(out.has_value());
    // Bilinear by hand on the corners 21, 28, 36 and 43, none of them masked: b = 21 + 7 * 0.4 =
    // 23.8, t = 36 + 7 * 0.4 = 38.8, then 23.8 + 15 * 0.3 = 28.3. Forward subtracts this from a
    // height of 0.0, hence -28.3.
    const double b = value(3, 2) + (value(4, 2) - value(3, 2)) * tx;
    const double t = value(3, 3) + (value(4, 3) - value(3, 3)) * tx;
    EXPECT_NEAR(out.z, -(b + (t - b) * ty), 1e-9);

    grid_height_operation none(model_kind, 5, 0, "gtx", {}, 0.0, file);
    // Under mode 2 the refused point gets NaN as its height. In NanNodeGivesNoValue, which leaves
    // the mode alone, a refused point keeps the height that went in.
    none.grid_policy.set_mode(2);
    // The point falls in cell (3, 2) at 0.2 and 0.4 of its sides. Its four corners are unmasked,
    // so the failure comes from the method and not from the masked node.
    const auto& failed = none.forward(radians_at(3.6, 50.6, 0.0));
    EXPECT_FALSE(failed.has_value());
    EXPECT_EQ(failed.value_flags & 0x0200, 0x0200);
    EXPECT_TRUE(std::isnan(failed.z));

    const auto pair_file = constant_gtx("c.gtx", 0.001f);
    grid_position_operation position(model_kind, 5, 0, "gtx", {}, 0.0, pair_file, pair_file);
    const auto& failed_position = position.forward(radians_at(3.6, 50.6, 0.0));
    // A failed position has 0x0100 set where a failed height has 0x0200. The whole word is
    // compared, so an additional flag would fail the test too.
    EXPECT_EQ(failed_position.value_flags, 0x010F);
}

TEST_F(grid_shift_operation_test, NanNodeGivesNoValue)
{
    using namespace grid_shift_operation_test_detail;
    const auto file = grid_file("nan.gtx", gtx_of(lattice(), [](int i, int j) {
                                    return i == 3 && j == 2 ? std::numeric_limits<float>::quiet_NaN() : 1.0f;
                                }));
    grid_height_operation op(model_kind, 0, -1, "gtx", {}, 0.0, file);
    // (3.2, 2.2) has the NaN node as a corner, and that one corner is enough to refuse the point.
    const auto& out = op.forward(radians_at(2.0 + 3.2 * 0.5, 50.0 + 2.2 * 0.25, 10.0));
    EXPECT_FALSE(out.has_value());
    EXPECT_EQ(out.value_flags & 0x0200, 0x0200);
    EXPECT_EQ(out.z, 10.0);
    // (6.2, 0.2) lies in the last column of cells, where the corners are all 1.0: a NaN node
    // spoils the cells that touch it, not the grid.
    EXPECT_TRUE(op.forward(radians_at(2.0 + 6.2 * 0.5, 50.0 + 0.2 * 0.25, 10.0)).has_value());
}

TEST_F(grid_shift_operation_test, UnknownFormatsAndDirection)
{
    using namespace grid_shift_operation_test_detail;
    // An unknown format does not stop a height operation from being built. It is left without
    // shifts, and the failure shows only in the flags once a point is sent through.
    grid_height_operation unknown(model_kind, 0, -1, "xyz", {}, 0.0, "a.xyz");
    EXPECT_EQ(unknown.shifts.size(), 0u);
    const auto& out = unknown.forward(radians_at(3.0, 50.5, 100.0));
    EXPECT_EQ(out.value_flags, 0x020F);

    try {
        // Here the constructor itself throws, unlike the height operation above. FAIL is reached
        // only if nothing was thrown, and the message must match exactly.
        grid_position_operation ostn(model_kind, 0, -1, grid_format_name(17), {}, 0.0, "OSTN02_OSGM02_GB.txt");
        FAIL() << "no geo_error";
    } catch (const geo_error& e) {
        EXPECT_STREQ(e.what(), "grid_2d_loader::create - Could not create loader for format: 'ostn02'");
    }

    ntv2_subgrid sub;
    const auto file = grid_file("a_to_b.gsb", ntv2_file({sub}));
    grid_position_operation op(model_kind, 0, -1, "ntv2", {}, 0.0, file);
    ASSERT_EQ(op.shifts.size(), 1u);
    const ntv2_options o;
    const auto a = ellipsoid::from_axes(o.major_f, o.minor_f);
    // Each axis is off by 0.0005, so the checks pass only if axes are compared with a tolerance.
    // The file leads from a to b; asked for b to a, the operation has to run reversed and must not
    // also claim to run forward.
    const auto b = ellipsoid::from_axes(o.major_t + 0.0005, o.minor_t - 0.0005);
    EXPECT_TRUE(op.runs_reversed(b, a));
    EXPECT_FALSE(op.runs_forward(b, a));
    EXPECT_TRUE(op.runs_forward(a, b));
}

TEST_F(grid_shift_operation_test, ShiftModels)
{
    shift_grid mask255;
    // With this mask the model has kind 0 and makes no operation, so a caller has to check the
    // returned pointer for null.
    mask255.value_mask = 255;
    EXPECT_EQ(mask255.operation_kind(), 0);
    EXPECT_EQ(mask255.create_operation(), nullptr);

    shift_grid a;
    shift_grid b;
    // The names differ only in the case of one letter: equals accepts that, equals_grid does not.
    a.grid_file = "Grid.gsb";
    b.grid_file = "grid.gsb";
    EXPECT_TRUE(a.equals(b));
    EXPECT_FALSE(a.equals_grid(b));

    // Both file names have to fit, whatever the case of their letters. With other.gtx as the
    // second one the answer is no.
    a.grid_file = "rdnaptrans2018_x.gtx";
    a.second_grid_file = "other.gtx";
    EXPECT_FALSE(a.is_rdnaptrans());
    a.second_grid_file = "RDNAPTRANS2018_y.gtx";
    EXPECT_TRUE(a.is_rdnaptrans());

    EXPECT_EQ(a.method_authority().name(), "EPSG");
    EXPECT_EQ(a.method_authority().code(), 0);

    const auto file = grid_file("model.gsb", ntv2_file({ntv2_subgrid{}}));
    // The test sets only the file; kind 9 and the format name come from the model. The cast below
    // checks that it makes a position operation and not a height one.
    shift_ntv2 ntv2;
    ntv2.grid_file = file;
    EXPECT_EQ(ntv2.operation_kind(), 9);
    auto op = ntv2.create_operation();
    auto* position = dynamic_cast<grid_position_operation*>(op.get());
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->format_name, "ntv2");
    // Cloning gives a plain shift_grid, not a shift_ntv2. typeid compares the exact class, which a
    // dynamic_cast would not, and equals_grid then shows that the grid settings came along.
    auto copy = ntv2.clone();
    EXPECT_EQ(typeid(*copy), typeid(shift_grid));
    EXPECT_TRUE(dynamic_cast<shift_grid&>(*copy).equals_grid(ntv2));
    EXPECT_EQ(make_shift_grid()->file_format, -1);
}

TEST_F(grid_shift_operation_test, AgreesWithTheReferenceProgram)
{
    using namespace grid_shift_operation_test_detail;
    // Expected values from cct +proj=hgridshift / +proj=vgridshift on Debian's proj-data.
    grid_position_operation ntf(model_kind, 0, -1, "ntv2", {}, 0.0, proj_grid("ntf_r93.gsb"));
    struct case_row
    {
        double lon, lat, lon_out, lat_out;
        bool forward;
    };
    // The inverse rows start from the same points as the forward rows, not from their results. At
    // 2.35 the longitude moves by -0.000704406 forward and +0.000704373 back; the sizes differ
    // because the inverse needs the offset at the source point, which lies elsewhere in the grid.
    const case_row rows[] = {
        {2.35, 48.85, 2.349295593686, 48.849933562569, true},
        {2.0, 48.0, 1.9992829987, 47.9999360764, true},
        {2.35, 48.85, 2.3507043730, 48.8500664380, false},
        {2.0, 48.0, 2.0007169727, 48.0000639223, false},
    };
    for (const auto& row : rows) {
        const auto& out = row.forward ? ntf.forward(radians_at(row.lon, row.lat, 0.0))
                                      : ntf.inverse(radians_at(row.lon, row.lat, 0.0));
        ASSERT_TRUE(out.has_value()) << row.lon;
        // 5e-10 degrees is about 0.06 mm on the ground. Expected values with ten decimals are
        // rounded by at most 5e-11, so they fit well inside it.
        EXPECT_NEAR(out.x * deg, row.lon_out, 5e-10) << row.lon << " " << row.forward;
        EXPECT_NEAR(out.y * deg, row.lat_out, 5e-10) << row.lat << " " << row.forward;
    }

    // A southern grid whose latitude offset here is about +0.0018 degrees, so a wrong sign would
    // miss by 0.0036 degrees.
    grid_position_operation nz(model_kind, 0, -1, "ntv2", {}, 0.0, proj_grid("nzgd2kgrid0005.gsb"));
    const auto& nz_out = nz.forward(radians_at(174.76, -36.85, 0.0));
    EXPECT_NEAR(nz_out.x * deg, 174.760191646721, 1e-9);
    EXPECT_NEAR(nz_out.y * deg, -36.848196690654, 1e-9);

    // The grid value at this point is 100.0 - 55.433092 = 44.566908, taken off by forward and put
    // back by inverse.
    grid_height_operation egm(model_kind, 0, -1, "gtx", {}, 0.0, proj_grid("egm96_15.gtx"));
    EXPECT_NEAR(egm.forward(radians_at(2.35, 48.85, 100.0)).z, 55.433092, 1e-6);
    EXPECT_NEAR(egm.inverse(radians_at(2.35, 48.85, 55.433092)).z, 100.0, 1e-6);
    // The grid goes round the whole circle: east of its last node column
    // (179.75) it interpolates towards the first (-180), as the reference does.
    const double seam[][3] = {
        {179.9, 0.0, 78.757662582},    {179.8, -30.0, 52.776741028},  {180.0, 45.0, 106.432108402},
        {179.999, 60.1, 99.318813268}, {-180.0, 45.0, 106.432108402}, {179.75, 10.0, 87.083147049},
        {-179.9, 0.0, 78.929238510},
    };
    for (const auto& row : seam) {
        const auto& out = egm.forward(radians_at(row[0], row[1], 100.0));
        ASSERT_TRUE(out.has_value()) << row[0] << " " << row[1];
        EXPECT_NEAR(out.z, row[2], 1e-6) << row[0] << " " << row[1];
        // Starts from the expected height rather than the computed one, so an error in forward
        // cannot cancel out.
        EXPECT_NEAR(egm.inverse(radians_at(row[0], row[1], row[2])).z, 100.0, 1e-6) << row[0] << " " << row[1];
    }
}

// A point on a grid's edge lies in the grid, forward and inverse, on every
// edge; the inverse also answers where the source lies just outside the grid
// (from the first approximation, as the reference does). Points on each edge,
// 1e-7 and 5e-7 degrees inside it, and the corners; expected values from
// cct +proj=hgridshift (-I for the inverse) on Debian's proj-data.
TEST_F(grid_shift_operation_test, PointsOnAndNearTheEdgesOfAGrid)
{
    using namespace grid_shift_operation_test_detail;
    grid_position_operation nz_grid(model_kind, 0, -1, "ntv2", {}, 0.0, proj_grid("nzgd2kgrid0005.gsb"));
    grid_position_operation ntf_grid(model_kind, 0, -1, "ntv2", {}, 0.0, proj_grid("ntf_r93.gsb"));
    // The table rows hold these pointers, which lets one loop serve both grids and name the right
    // one in its messages.
    grid_position_operation* const nz = &nz_grid;
    grid_position_operation* const ntf = &ntf_grid;
    struct case_row
    {
        grid_position_operation* op;
        bool forward;
        double lon, lat, lon_out, lat_out;
    };
    // Each block of sixteen rows is one grid in one direction: points on the south, north, west
    // and east edges, the same four moved in by 1e-7 and then by 5e-7, and the corners. The edges
    // are 166 to 180 and -48 to -34 for nz, -5.5 to 10 and 41 to 52 for ntf. For the inverse at
    // (173.0123, -48) the source is at -48.001577872734, outside the grid, and still has to be
    // answered.
    const case_row rows[] = {
        {nz, true, 173.0123, -48, 173.012523459599, -47.998422127266},
        {nz, true, 173.0123, -34, 173.012474579812, -33.998173156486},
        {nz, true, 166, -40.9679, 166.000115651745, -40.966079768292},
        {nz, true, 180, -40.9679, 180.000274875763, -40.966123770632},
        {nz, true, 173.0123, -47.9999999, 173.012523459597, -47.998422027258},
        {nz, true, 173.0123, -34.0000001, 173.012474579812, -33.998173256487},
        {nz, true, 166.0000001, -40.9679, 166.000115751746, -40.966079768294},
        {nz, true, 179.9999999, -40.9679, 180.000274775761, -40.966123770634},
        {nz, true, 173.0123, -47.9999995, 173.012523459590, -47.998421627225},
        {nz, true, 173.0123, -34.0000005, 173.012474579813, -33.998173656490},
        {nz, true, 166.0000005, -40.9679, 166.000116151750, -40.966079768301},
        {nz, true, 179.9999995, -40.9679, 180.000274375754, -40.966123770640},
        {nz, true, 166, -48, 166.000085055284, -47.998477285531},
        {nz, true, 180, -34, 180.000123178891, -33.998149434991},
        {nz, true, 166, -34, 166.000102310551, -33.998221824199},
        {nz, true, 180, -48, 180.000382223060, -47.998367949977},
        {nz, false, 173.0123, -48, 173.012076540401, -48.001577872734},
        {nz, false, 173.0123, -34, 173.012125416173, -34.001826828777},
        {nz, false, 166, -40.9679, 165.999884348255, -40.969720231708},
        {nz, false, 180, -40.9679, 179.999725051126, -40.969676183508},
        {nz, false, 173.0123, -47.9999999, 173.012076540403, -48.001577772742},
        {nz, false, 173.0123, -34.0000001, 173.012125416173, -34.001826928776},
        {nz, false, 166.0000001, -40.9679, 165.999884448254, -40.969720231706},
        {nz, false, 179.9999999, -40.9679, 179.999724951128, -40.969676183506},
        {nz, false, 173.0123, -47.9999995, 173.012076540410, -48.001577372775},
        {nz, false, 173.0123, -34.0000005, 173.012125416172, -34.001827328773},
        {nz, false, 166.0000005, -40.9679, 165.999884848250, -40.969720231699},
        {nz, false, 179.9999995, -40.9679, 179.999724551136, -40.969676183500},
        {nz, false, 166, -48, 165.999914944716, -48.001522714469},
        {nz, false, 180, -34, 179.999876782365, -34.001850611371},
        {nz, false, 166, -34, 165.999897689449, -34.001778175801},
        {nz, false, 180, -48, 179.999617776940, -48.001632050023},
        {ntf, true, 2.2623, 41, 2.261697587078, 41.000056455198},
        {ntf, true, 2.2623, 52, 2.261544480717, 51.999934656194},
        {ntf, true, -5.5, 46.5321, -5.500964558534, 46.532035886762},
        {ntf, true, 10, 46.5321, 9.999578695246, 46.532093203183},
        {ntf, true, 2.2623, 41.0000001, 2.261697587076, 41.000056555195},
        {ntf, true, 2.2623, 51.9999999, 2.261544480719, 51.999934556194},
        {ntf, true, -5.4999999, 46.5321, -5.500964458533, 46.532035886763},
        {ntf, true, 9.9999999, 46.5321, 9.999578595243, 46.532093203182},
        {ntf, true, 2.2623, 41.0000005, 2.261697587069, 41.000056955184},
        {ntf, true, 2.2623, 51.9999995, 2.261544480726, 51.999934156193},
        {ntf, true, -5.4999995, 46.5321, -5.500964058525, 46.532035886766},
        {ntf, true, 9.9999995, 46.5321, 9.999578195231, 46.532093203178},
        {ntf, true, -5.5, 41, -5.500981843341, 40.999963514722},
        {ntf, true, 10, 52, 9.999474538589, 51.999880193616},
        {ntf, true, -5.5, 52, -5.501106465528, 51.999890470284},
        {ntf, true, 10, 41, 9.999644246112, 41.000105233888},
        {ntf, false, 2.2623, 41, 2.262902412922, 40.999943544802},
        {ntf, false, 2.2623, 52, 2.263055519283, 52.000065343806},
        {ntf, false, -5.5, 46.5321, -5.499035459147, 46.532164106269},
        {ntf, false, 10, 46.5321, 10.000421304754, 46.532106796817},
        {ntf, false, 2.2623, 41.0000001, 2.262902412924, 40.999943644805},
        {ntf, false, 2.2623, 51.9999999, 2.263055519281, 52.000065243806},
        {ntf, false, -5.4999999, 46.5321, -5.499035359149, 46.532164106268},
        {ntf, false, 9.9999999, 46.5321, 10.000421204757, 46.532106796818},
        {ntf, false, 2.2623, 41.0000005, 2.262902412931, 40.999944044816},
        {ntf, false, 2.2623, 51.9999995, 2.263055519274, 52.000064843807},
        {ntf, false, -5.4999995, 46.5321, -5.499034959157, 46.532164106265},
        {ntf, false, 9.9999995, 46.5321, 10.000420804769, 46.532106796822},
        {ntf, false, -5.5, 41, -5.499018202338, 41.000036474825},
        {ntf, false, 10, 52, 10.000525461411, 52.000119806384},
        {ntf, false, -5.5, 52, -5.498893534472, 52.000109529716},
        {ntf, false, 10, 41, 10.000355753888, 40.999894766112},
    };
    for (const auto& row : rows) {
        const auto& out = row.forward ? row.op->forward(radians_at(row.lon, row.lat, 0.0))
                                      : row.op->inverse(radians_at(row.lon, row.lat, 0.0));
        const std::string where = std::string(row.op == nz ? "nz " : "ntf ") + (row.forward ? "forward " : "inverse ") +
                                  std::to_string(row.lon) + " " + std::to_string(row.lat);
        // A missing value is recorded and the loop goes on; an ASSERT_TRUE would leave the test at
        // the first such row and hide the rest.
        if (!out.has_value()) {
            ADD_FAILURE() << "no value: " << where;
            continue;
        }
        // Longitudes are compared modulo a whole turn, so 180.000274875763 and -179.999725124237
        // count as equal.
        EXPECT_NEAR(std::remainder(out.x * deg - row.lon_out, 360.0), 0.0, 5e-10) << where;
        EXPECT_NEAR(out.y * deg, row.lat_out, 5e-10) << where;
    }
}

// Just outside an edge, within PROJ's tolerance of 1e-5 of the two node
// spacings added (2e-6 degrees on these grids of 0.1 degrees), the point takes
// the edge's values both ways; a little further out it is refused. Expected
// values from cct +proj=hgridshift (-I for the inverse) on Debian's proj-data.
TEST_F(grid_shift_operation_test, PointsJustOutsideAnEdgeAnsweredLikeProj)
{
    using namespace grid_shift_operation_test_detail;
    grid_position_operation nz(model_kind, 0, -1, "ntv2", {}, 0.0, proj_grid("nzgd2kgrid0005.gsb"));
    grid_position_operation ntf(model_kind, 0, -1, "ntv2", {}, 0.0, proj_grid("ntf_r93.gsb"));
    struct case_row
    {
        grid_position_operation* op;
        double lon, lat;
        double forward_lon, forward_lat, inverse_lon, inverse_lat;
    };
    // The points lie 1e-7 or 1.9e-6 degrees outside. The edge's offset is added to the point as
    // given, in the first row -48.0000001 + 0.001577872734 = -47.998422227266. Together with the
    // refusals at 2.1e-6 the rows hold the limit from both sides.
    const case_row rows[] = {
        {&nz, 173.0123, -48.0000001, 173.012523459599, -47.998422227266, 173.012076540401, -48.001577972734},
        {&nz, 173.0123, -33.9999981, 173.012474579812, -33.998171256486, 173.012125416179, -34.001824928792},
        {&nz, 165.9999999, -40.9679, 166.000115551745, -40.966079768292, 165.999884248255, -40.969720231708},
        {&nz, 180.0000019, -40.9679, -179.999723224237, -40.966123770632, 179.999726951092, -40.969676183537},
        {&ntf, 2.2623, 40.9999999, 2.261697587078, 41.000056355198, 2.262902412922, 40.999943444802},
        {&ntf, 2.2623, 52.0000019, 2.261544480717, 51.999936556194, 2.263055519283, 52.000067243806},
        {&ntf, -5.5000019, 46.5321, -5.500966458534, 46.532035886762, -5.499037359112, 46.532164106285},
        {&ntf, 10.0000001, 46.5321, 9.999578795246, 46.532093203183, 10.000421404754, 46.532106796817},
    };
    for (const auto& row : rows) {
        // Adds the grid and the point to each failure message of this pass, including those of the
        // assertions that leave the test.
        SCOPED_TRACE(testing::Message() << (row.op == &nz ? "nz " : "ntf ") << row.lon << " " << row.lat);
        const position_item& forward = row.op->forward(radians_at(row.lon, row.lat, 0.0));
        ASSERT_TRUE(forward.has_value());
        // For the row at 180.0000019 an answer on the input's branch is 180.000276775763. It
        // differs from the expected -179.999723224237 by 360, and the remainder is then 0.
        EXPECT_NEAR(std::remainder(forward.x * deg - row.forward_lon, 360.0), 0.0, 5e-10);
        EXPECT_NEAR(forward.y * deg, row.forward_lat, 5e-10);
        // The inverse gets the input point again, not the forward result, so each direction is
        // checked on its own.
        const position_item& inverse = row.op->inverse(radians_at(row.lon, row.lat, 0.0));
        ASSERT_TRUE(inverse.has_value());
        EXPECT_NEAR(std::remainder(inverse.x * deg - row.inverse_lon, 360.0), 0.0, 5e-10);
        EXPECT_NEAR(inverse.y * deg, row.inverse_lat, 5e-10);
    }
    // 2.1e-6 degrees out PROJ refuses the point.
    EXPECT_FALSE(nz.forward(radians_at(173.0123, -48.0000021, 0.0)).has_value());
    // The same miss south of the other grid. This margin is far smaller than the 0.0025 degrees
    // accepted for the gtx grid in ConstantPositionShift, so the one must not be assumed for the
    // other.
    EXPECT_FALSE(ntf.forward(radians_at(2.2623, 40.9999979, 0.0)).has_value());
}

} // namespace Vyk::geo2::test
