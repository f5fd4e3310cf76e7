/*
 * These tests check datum shifts read from NADCON file pairs and NTv2 files. A test writes or
 * links the files into the data folder, constructs a grid by name, and asks IsLoaded before it
 * relies on a shift. Written NADCON grids hold a linear field whose exact value Field computes;
 * NTv2 results are compared with figures from PROJ. Interpolate takes longitude first, in degrees,
 * while Forward and Inverse take latitude first, in radians, and change both arguments in place.
 */
#include "geo2/grids/tests/grid_file_writers.h"
#include "geodesy_legacy/grid_files.h"
#include "geodesy_legacy/tests/grid_folder_fixture.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

using legacy_test::kDeg;
using Vyk::geo2::test::grid_lattice;
using Vyk::geo2::test::nadcon_file;
using Vyk::geo2::test::write_grid_file;

using GridFiles = legacy_test::grid_folder_fixture;

TEST_F(GridFiles, NadConInterpolatesALinearFieldExactly)
{
    const grid_lattice g = Linear();
    // Both files hold the same field, so one value v serves for the latitude and the longitude
    // shift.
    Write("NadCon", "lin.las", nadcon_file(g));
    Write("NadCon", "lin.los", nadcon_file(g));
    // Just the base name counts: the folder and extension are dropped and both files are found in
    // the NadCon folder.
    CNadConGrid grid("C:\\somewhere\\lin.las", 2);
    ASSERT_TRUE(grid.IsLoaded());
    EXPECT_EQ(grid.GetGridType(), 2);

    NadConShift out;
    const double lon = -98.3, lat = 35.6;
    ASSERT_TRUE(grid.Interpolate(lon, lat, out));
    // For -98.3 and 35.6 this is 0.25 + 1.7 + 60 = 61.95 seconds. The latitude grows by v / 3600
    // degrees while the longitude falls by it, because NADCON counts longitude shifts positive to
    // the west.
    const double v = Field(g, lon, lat);
    EXPECT_NEAR(out.latitudeSeconds, v, 1e-9);
    EXPECT_NEAR(out.longitudeSeconds, v, 1e-9);
    EXPECT_NEAR(out.latitude, lat + v / 3600.0, 1e-12);
    EXPECT_NEAR(out.longitude, lon - v / 3600.0, 1e-12);
    // GRS 80 metric shifts at the mean latitude.
    const double phiM = (lat + out.latitude) / 2.0 * kDeg;
    // With w, the meridian radius is a(1 - e²) / w³ and the radius across it is a / w. Dividing by
    // the arc seconds in a radian turns v into an angle, and the radius turns that into metres.
    const double w = std::sqrt(1.0 - 0.0066943800229 * std::sin(phiM) * std::sin(phiM));
    EXPECT_NEAR(out.latitudeMetres, 6335439.327083881 / (w * w * w) * v / 206264.806247, 1e-9);
    EXPECT_NEAR(out.longitudeMetres, 6378137.0 * std::cos(phiM) / w * v / 206264.806247, 1e-9);
}

TEST_F(GridFiles, NadConMarginMovesTheLookUpInside)
{
    const grid_lattice g = Linear();
    Write("NadCon", "lin.las", nadcon_file(g));
    Write("NadCon", "lin.los", nadcon_file(g));
    CNadConGrid grid("lin", 2);
    ASSERT_TRUE(grid.IsLoaded());
    NadConShift out;
    // One hundredth of a cell is the margin: just inside it, the look-up is 1e-6 inside the edge.
    const double lon = g.x_min - 0.009 * g.x_step, lat = 35.5;
    ASSERT_TRUE(grid.Interpolate(lon, lat, out));
    // The shift is taken at the moved point, 0.25 + 0.000001 + 50 = 50.250001 seconds, but it is
    // applied to the longitude the caller gave.
    const double v = Field(g, g.x_min + 1e-6, lat);
    EXPECT_NEAR(out.latitudeSeconds, v, 1e-9);
    EXPECT_NEAR(out.longitude, lon - v / 3600.0, 1e-12);
    EXPECT_FALSE(grid.Interpolate(g.x_min - 0.011 * g.x_step, lat, out));
    // This longitude was accepted above, so it is the latitude beyond its margin that causes the
    // refusal.
    EXPECT_FALSE(grid.Interpolate(lon, g.y_max() + 0.011 * g.y_step, out));
    // NaN makes ordinary comparisons false, so a range test written as "below or above" would let
    // it through. Both coordinates are tried.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(grid.Interpolate(nan, lat, out));
    EXPECT_FALSE(grid.Interpolate(lon, nan, out));
}

TEST_F(GridFiles, NadConForwardInverseRoundTrip)
{
    const grid_lattice g = Linear();
    Write("NadCon", "lin.las", nadcon_file(g));
    Write("NadCon", "lin.los", nadcon_file(g));
    CNadConGrid grid("lin", 2);
    ASSERT_TRUE(grid.IsLoaded());
    double lat = 35.7 * kDeg, lon = -97.1 * kDeg;
    // The shift here is 0.25 + 2.9 + 70 = 73.15 seconds. Inverse starts from the shifted point and
    // must find the original, although the field differs between the two.
    grid.Forward(lat, lon);
    EXPECT_NEAR(lat / kDeg, 35.7 + Field(g, -97.1, 35.7) / 3600.0, 1e-10);
    grid.Inverse(lat, lon);
    EXPECT_NEAR(lat / kDeg, 35.7, 1e-10);
    EXPECT_NEAR(lon / kDeg, -97.1, 1e-10);
    // Outside: unchanged.
    double outLat = 10.0 * kDeg, outLon = 20.0 * kDeg;
    grid.Forward(outLat, outLon);
    // Compared exactly, since a point outside must be left alone and not merely moved by a tiny
    // amount.
    EXPECT_EQ(outLat, 10.0 * kDeg);
    EXPECT_EQ(outLon, 20.0 * kDeg);
}

// A NADCON header rewritten at one offset.
std::string Patched(std::string bytes, std::size_t offset, const void* value, std::size_t size)
{
    // The text was passed by value, so the caller's good file stays intact for the next case. The
    // offset plus the size must lie within the text.
    std::memcpy(bytes.data() + offset, value, size);
    return bytes;
}

TEST_F(GridFiles, NadConBadHeadersStayNotLoaded)
{
    const grid_lattice g = Linear();
    const std::string good = nadcon_file(g);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float zero = 0.0f;
    const std::int32_t huge = 0x7fffffff, negative = -5, one = 1;
    grid_lattice wider = g;
    // These two variants go into the .los file alone, so each file is valid by itself and just the
    // pair disagrees.
    wider.columns = 25;
    grid_lattice finer = g;
    finer.x_step = 0.5;
    struct Case
    {
        const char* name;
        std::string las, los;
    };
    // The patched cases change both files alike, so the refusal can't come from a mismatch between
    // them. Cutting 4 bytes removes the last float of the data; cutting at 80 ends the file before
    // DX, which the DX case patches at that offset.
    const Case cases[] = {
        {"NC differs", good, nadcon_file(wider)},
        {"DX differs", good, nadcon_file(finer)},
        {"NC 2^31-1", Patched(good, 64, &huge, 4), Patched(good, 64, &huge, 4)},
        {"NR negative", Patched(good, 68, &negative, 4), Patched(good, 68, &negative, 4)},
        {"NC 1", Patched(good, 64, &one, 4), Patched(good, 64, &one, 4)},
        {"DX 0", Patched(good, 80, &zero, 4), Patched(good, 80, &zero, 4)},
        {"DY 0", Patched(good, 88, &zero, 4), Patched(good, 88, &zero, 4)},
        {"XMIN NaN", Patched(good, 76, &nan, 4), Patched(good, 76, &nan, 4)},
        {"YMIN infinite", Patched(good, 84, &inf, 4), Patched(good, 84, &inf, 4)},
        {"short file", good.substr(0, good.size() - 4), good.substr(0, good.size() - 4)},
        {"header only", good.substr(0, 80), good.substr(0, 80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass overwrites the same two files, so the grid must be constructed after both
        // writes.
        Write("NadCon", "bad.las", c.las);
        Write("NadCon", "bad.los", c.los);
        CNadConGrid grid("bad", 2);
        EXPECT_FALSE(grid.IsLoaded());
        EXPECT_EQ(grid.GetGridType(), -1);
        // The point lies inside the unpatched grid, so it stays unchanged because nothing was
        // loaded and not because it is outside.
        double lat = 36.0 * kDeg, lon = -99.0 * kDeg;
        grid.Forward(lat, lon);
        EXPECT_EQ(lat, 36.0 * kDeg);
    }
    CNadConGrid missing("absent", 2);
    EXPECT_FALSE(missing.IsLoaded());
}

TEST_F(GridFiles, NTv2FileNames)
{
    LinkProjGrid("ntf_r93.gsb");
    EXPECT_TRUE(NTv2FileExists("ntf_r93"));
    EXPECT_TRUE(NTv2FileExists("D:\\grids\\ntf_r93.gsb"));
    EXPECT_FALSE(NTv2FileExists("absent"));
    // A file that isn't found gives just the name with its extension, without a folder.
    EXPECT_STREQ(NTv2FilePath("absent"), "absent.gsb");
    const grid_lattice g = Linear();
    Write("NadCon", "lin.las", nadcon_file(g));
    Write("NadCon", "lin.los", nadcon_file(g));
    EXPECT_TRUE(NadConFilesExist("lin"));
    // The extension is dropped whatever its case.
    EXPECT_TRUE(NadConFilesExist("lin.LAS"));
    EXPECT_FALSE(NadConFilesExist("absent"));
}

TEST_F(GridFiles, NTv2AgreesWithPROJ)
{
    // PROJ 9.1: cct +proj=hgridshift +grids=<file> (forward and +inv).
    LinkProjGrid("ntf_r93.gsb");
    LinkProjGrid("BETA2007.gsb");
    LinkProjGrid("nzgd2kgrid0005.gsb");
    CNTv2Grid ntf("ntf_r93");
    ASSERT_TRUE(ntf.IsLoaded());
    EXPECT_EQ(ntf.GetGridType(), 12);
    double lat = 48.0 * kDeg, lon = 2.0 * kDeg;
    ASSERT_TRUE(ntf.Forward(lat, lon));
    EXPECT_NEAR(lat / kDeg, 47.9999360764, 5e-10);
    EXPECT_NEAR(lon / kDeg, 1.9992829987, 5e-10);
    // Forward has overwritten both values, so they are set again before the inverse of the same
    // point.
    lat = 48.0 * kDeg;
    lon = 2.0 * kDeg;
    ASSERT_TRUE(ntf.Inverse(lat, lon));
    EXPECT_NEAR(lat / kDeg, 48.0000639223, 5e-10);
    EXPECT_NEAR(lon / kDeg, 2.0007169727, 5e-10);

    CNTv2Grid beta("BETA2007.gsb");
    lat = 50.0 * kDeg;
    lon = 10.0 * kDeg;
    ASSERT_TRUE(beta.Forward(lat, lon));
    EXPECT_NEAR(lat / kDeg, 49.9988573028, 5e-10);
    EXPECT_NEAR(lon / kDeg, 9.9988114556, 5e-10);

    CNTv2Grid nz("nzgd2kgrid0005");
    // A southern latitude and a longitude near 180 degrees check the signs, as NTv2 files count
    // longitude positive to the west.
    lat = -41.3 * kDeg;
    lon = 174.8 * kDeg;
    ASSERT_TRUE(nz.Forward(lat, lon));
    EXPECT_NEAR(lat / kDeg, -41.2982760732, 5e-10);
    EXPECT_NEAR(lon / kDeg, 174.8001904911, 5e-10);
}

// Inverses on and near the edges of BETA2007, where the iteration's steps
// leave the grid, and just outside it within PROJ's edge tolerance: PROJ 9.1's
// `cct -I -d 12 +proj=hgridshift +grids=BETA2007.gsb` (longitude, latitude in
// and out, degrees), within 1e-9 degrees; the inverse of a point inside
// returns the forward's point to 1e-12 rad.
TEST_F(GridFiles, NTv2InverseAtTheEdgesAgreesWithPROJ)
{
    LinkProjGrid("BETA2007.gsb");
    CNTv2Grid beta("BETA2007.gsb");
    ASSERT_TRUE(beta.IsLoaded());
    // In the first row the answer for 55.3 is 55.3017, further north than the input, so the search
    // must cope with points past the edge.
    const double rows[][4] = {
        {7.477340841388, 55.3, 7.478161654176, 55.301741999338},
        {10, 55.3, 10.001214915730, 55.301745374509},
        {12.3, 55.2999, 12.301613747558, 55.301642820359},
        {5.5, 50, 5.500547381082, 50.001161441001},
        {5.5000001, 48, 5.500505993235, 48.000939792041},
        {15.6666666, 50, 15.668700538110, 50.001095522281},
        {15.6, 47, 15.601979863889, 47.000763929721},
        {9, 47.00001, 9.000990551410, 47.000818983620},
        {5.5, 47, 5.500473262120, 47.000820997843},
        {15.6666666666, 55.3, 15.668774718985, 55.301705630575},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r[0] << ", " << r[1]);
        // The rows list longitude first, but the call takes latitude first.
        double lat = r[1] * kDeg, lon = r[0] * kDeg;
        ASSERT_TRUE(beta.Inverse(lat, lon));
        EXPECT_NEAR(lon / kDeg, r[2], 1e-9);
        EXPECT_NEAR(lat / kDeg, r[3], 1e-9);
    }
    double lat = 50.0 * kDeg, lon = 10.0 * kDeg;
    ASSERT_TRUE(beta.Inverse(lat, lon));
    ASSERT_TRUE(beta.Forward(lat, lon));
    // The tolerance is in radians here, about a hundredth of a millimetre on the ground.
    EXPECT_NEAR(lat, 50.0 * kDeg, 2e-12);
    EXPECT_NEAR(lon, 10.0 * kDeg, 2e-12);
}

TEST_F(GridFiles, NTv2EllipsoidsOutsideAndMissing)
{
    LinkProjGrid("ntf_r93.gsb");
    CNTv2Grid ntf("ntf_r93");
    ASSERT_TRUE(ntf.IsLoaded());
    // This ellipsoid is given by its two axes, the next by its major axis and inverse flattening.
    // Each is tested against both ends of the grid, so an answer that is true for every ellipsoid
    // would fail.
    const CEllipsoid clarke("Clarke 1880 (IGN)", 6378249.2, 6356515.0, 1.0);
    const CEllipsoid grs("GRS 1980", 6378137.0, 0.0, 298.257222101, 1.0, 1.0);
    EXPECT_TRUE(ntf.SourceEllipsoidIs(clarke));
    EXPECT_FALSE(ntf.SourceEllipsoidIs(grs));
    EXPECT_TRUE(ntf.TargetEllipsoidIs(grs));
    EXPECT_FALSE(ntf.TargetEllipsoidIs(clarke));

    double lat = 10.0 * kDeg, lon = 10.0 * kDeg;
    EXPECT_FALSE(ntf.Forward(lat, lon));
    EXPECT_FALSE(ntf.Inverse(lat, lon));
    EXPECT_EQ(lat, 10.0 * kDeg);
    EXPECT_EQ(lon, 10.0 * kDeg);

    CNTv2Grid missing("absent");
    EXPECT_FALSE(missing.IsLoaded());
    // A grid that isn't loaded can still be called: it answers false.
    EXPECT_FALSE(missing.Forward(lat, lon));
    EXPECT_FALSE(missing.SourceEllipsoidIs(grs));
    // The file exists but has no NTv2 header, so finding a file is not enough to count as loaded.
    Write("Shift", "junk.gsb", std::string(100, 'x'));
    CNTv2Grid junk("junk");
    EXPECT_FALSE(junk.IsLoaded());
}

} // namespace
