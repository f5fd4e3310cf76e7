/*
 * Exercises CDatumTrafo, which reads a setup record, picks two systems A and B and converts
 * positions in place between geographic (type 0), grid (1), geocentric (2) and bare projection (9)
 * coordinates, returning the change in height. A refused conversion keeps the position and returns
 * 0, and LastConvertRefused tells that from a real 0. Convergence, geodesics, scale and the
 * chart-datum helper build on the same object. The closing tests cover set-up during conversion on
 * another thread, and the geodesy library's lifetime while several transformers exist.
 */
#include "geo2/catalogue/geo2_transformation_helper.h"
#include "geodesy_legacy/chart_datum_helper.h"
#include "geodesy_legacy/datum_trafo.h"
#include "geodesy_legacy/proj_tm.h"
#include "geodesy_legacy/setup_factories.h"
#include "geodesy_legacy/tests/grid_folder_fixture.h"
#include "geodesy_legacy/tests/setup_fixtures.h"

#include "core/vlog_listen.h"
#include "geo2/catalogue/geo2_initializer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using legacy_test::HelmertSetup;
using legacy_test::Intl1924Datum;
using legacy_test::MakeDatum;
using legacy_test::Wgs84Datum;

using DatumTrafo = legacy_test::geodesy_library_fixture;

// PROJ 9.1 cct: cart WGS 84, helmert x=87 y=98 z=121, inverse cart intl, utm
// zone 31 on intl, for (lat 52, lon 4, h 0).
constexpr double kE = 568743.435291, kN = 5761720.773310, kH = -41.344711;
// The same grid point with more digits, and a second one (GeodSolve on
// International 1924 between their geographic positions).
constexpr double kE1 = 568743.4353, kN1 = 5761720.7733, kE2 = 436125.4723, kN2 = 6095461.2585;

// --- Setup record ------------------------------------------------------------

TEST_F(DatumTrafo, RecordFieldsAndCounts)
{
    // The record is a block of bytes with a fixed layout, so the accessors are checked against the
    // raw offsets as well as against each other.
    GeodeticSetup s = HelmertSetup();
    s.SetDatum(3, Wgs84Datum(4));
    s.SetDatum(4, Wgs84Datum(5));
    EXPECT_EQ(CountDatums(s), 2); // slot 2 has id 0: the list ends there
    EXPECT_EQ(CountTransformations(s), 1);

    // Bytes at the offsets of the layout.
    std::int32_t id = 0;
    // Datum records start at byte 232 and are 72 bytes long, so byte 304 holds the id of the
    // second one.
    std::memcpy(&id, s.bytes.data() + 232 + 72, 4);
    EXPECT_EQ(id, 2);
    double dZ = 0.0;
    // The first transformation starts at byte 880, with its dZ 48 bytes in.
    std::memcpy(&dZ, s.bytes.data() + 880 + 48, 8);
    EXPECT_EQ(dZ, 121.0);
    std::memcpy(&id, s.bytes.data() + 3056, 4);
    EXPECT_EQ(id, 1);

    // A name without terminating zero is read within its field.
    std::memset(s.bytes.data() + 168, 'N', 60);
    EXPECT_EQ(s.GetName().GetLength(), 60);
    // The datum name fills bytes 4 to 22 and the ellipsoid name follows directly at 23. With no
    // zero between them, a reader that ignored the field length would run from one into the other.
    std::memset(s.bytes.data() + 232 + 4, 'D', 19);
    std::memset(s.bytes.data() + 232 + 23, 'E', 21);
    EXPECT_EQ(s.GetDatum(0).GetName().GetLength(), 19);
    EXPECT_LE(s.GetDatum(0).GetEllipsoidName().GetLength(), 21);
    // Both file names fill their 268 bytes, 12 to 279 and 284 to 551, again without a terminator.
    HeightModelBlock block;
    std::memset(block.bytes.data() + 12, 'G', 268);
    std::memset(block.bytes.data() + 284, 'L', 268);
    EXPECT_EQ(block.GetGeoidFile().GetLength(), 268);
    EXPECT_EQ(block.GetLevelFile().GetLength(), 268);
}

TEST_F(DatumTrafo, HeightModelInUse)
{
    HeightModelBlock block;
    // Geoid id 999 and level id 1000 count as "no model", and a fixed offset has to exceed 0.001:
    // 0.001 itself is not in use, 0.0011 is.
    block.SetGeoidId(999);
    block.SetLevelId(1000);
    block.SetFixedOffset(0.001);
    EXPECT_FALSE(IsHeightModelInUse(block));
    block.SetFixedOffset(0.0011);
    EXPECT_TRUE(IsHeightModelInUse(block));
    block.SetFixedOffset(0.0);
    // Any one of the three is enough: here a geoid id below 999 with no offset, and further down a
    // level id alone.
    block.SetGeoidId(998);
    EXPECT_TRUE(IsHeightModelInUse(block));
    block.SetGeoidId(0);
    block.SetLevelId(1998);
    EXPECT_TRUE(IsHeightModelInUse(block));
    // The cast selects the overload for a whole setup; a null setup has no height model in use.
    EXPECT_FALSE(IsHeightModelInUse(static_cast<const GeodeticSetup*>(nullptr)));
    GeodeticSetup s;
    s.SetChartDatumModel(block);
    EXPECT_TRUE(IsHeightModelInUse(&s));
    EXPECT_EQ(ClearGeodeticSetup(nullptr), 0);
    EXPECT_EQ(ClearGeodeticSetup(&s), 1);
    EXPECT_FALSE(IsHeightModelInUse(&s));
}

// --- Set-up ------------------------------------------------------------------

TEST_F(DatumTrafo, InitializeKeepsTheReferenceSetupAndUntouchedBytes)
{
    // The transformer works on its own copy. Neither the caller's record nor the stored reference
    // may change, down to bytes that no accessor reads.
    GeodeticSetup s = HelmertSetup();
    s.bytes[64] = 0xA5; // reserved bytes travel unchanged
    s.bytes[600] = 0x5A;
    const GeodeticSetup copy = s;
    CDatumTrafo trafo(&s, -1, -1);
    EXPECT_EQ(s, copy);
    EXPECT_EQ(trafo.GetReferenceSetup(), copy);
    EXPECT_TRUE(trafo.IsSameSetup(&copy));
    EXPECT_FALSE(trafo.IsSameSetup(nullptr));
    // State 2 means two systems are set up, 1 a single system and 0 none.
    EXPECT_EQ(trafo.GetState(), 2);
    EXPECT_TRUE(trafo.IsShiftUsable());
}

// Passing -1 twice leaves the choice of systems to the setup: A is the first datum, and B the WGS
// 84 datum if one is named, otherwise the other datum present.
TEST_F(DatumTrafo, SelectsSystems)
{
    GeodeticSetup three = HelmertSetup();
    three.SetDatum(1, MakeDatum(2, "ETRS89", "Bessel 1841", 6377397.155, 299.1528128));
    three.SetDatum(2, Wgs84Datum(3));
    three.SetWgs84Index(2);
    CDatumTrafo t3(&three, -1, -1);
    EXPECT_EQ(t3.GetSystemA(), 0);
    // The WGS 84 index wins over position in the list: slot 1 is passed over.
    EXPECT_EQ(t3.GetSystemB(), 2);

    GeodeticSetup two = HelmertSetup();
    two.SetWgs84Index(-1);
    CDatumTrafo t2(&two, -1, -1);
    EXPECT_EQ(t2.GetSystemB(), 1);
    EXPECT_EQ(t2.GetState(), 2);
    // An index outside the list falls back to system A.
    EXPECT_EQ(t2.MapSystemIndex(7), 0);
    EXPECT_EQ(t2.MapSystemIndex(1), 1);

    GeodeticSetup one = HelmertSetup();
    one.SetDatum(1, DatumRecord{});
    one.SetWgs84Index(-1);
    CDatumTrafo t1(&one, -1, -1);
    EXPECT_EQ(t1.GetSystemA(), 0);
    EXPECT_EQ(t1.GetSystemB(), 0);
    // With one datum A and B coincide. No shift object exists, yet the shift counts as usable
    // because nothing has to be crossed.
    EXPECT_EQ(t1.GetDatumShift(), nullptr);
    EXPECT_EQ(t1.GetState(), 1);
    EXPECT_TRUE(t1.IsShiftUsable());

    CDatumTrafo none;
    EXPECT_EQ(none.GetState(), 0);
}

TEST_F(DatumTrafo, WithoutWgs84MinusTwoIsSystemA)
{
    GeodeticSetup s = HelmertSetup();
    s.SetDatum(1, MakeDatum(2, "Bessel", "Bessel 1841", 6377397.155, 299.1528128));
    s.SetWgs84Index(-1);
    CDatumTrafo trafo(&s, -1, -1);
    ASSERT_EQ(trafo.GetState(), 2);
    // The index -2 asks for WGS 84. With no such datum it maps to A, so this conversion goes from
    // A to A and changes nothing, without being a refusal.
    EXPECT_EQ(trafo.MapSystemIndex(-2), 0);
    double p[3] = {52.0, 4.0, 0.0};
    EXPECT_EQ(trafo.Convert(p, 0, 0, -2, 0, false), 0.0);
    EXPECT_DOUBLE_EQ(p[0], 52.0);
    EXPECT_DOUBLE_EQ(p[1], 4.0);
    EXPECT_FALSE(trafo.LastConvertRefused());
}

TEST_F(DatumTrafo, ReinitializeSwappedExchangesAndReverses)
{
    const GeodeticSetup s = HelmertSetup();
    CDatumTrafo trafo(&s, -1, -1);
    double before[3] = {52.0, 4.0, 0.0};
    trafo.Convert(before, 0, 0, 1, 0, false);

    // With no setup given, the transformer swaps the one it has: A and B change places, and the
    // transformation changes direction with its parameters negated.
    trafo.ReinitializeSwapped(nullptr);
    EXPECT_EQ(trafo.GetSystemA(), 1);
    EXPECT_EQ(trafo.GetSystemB(), 0);
    const DatumTransformationRecord t = trafo.GetWorkingSetup().GetTransformation(0);
    EXPECT_EQ(t.fromDatum, 1);
    EXPECT_EQ(t.toDatum, 2);
    EXPECT_EQ(t.dX, -87.0);
    double after[3] = {52.0, 4.0, 0.0};
    // Indices passed to Convert still name the datums as before the swap, so the same call has to
    // give the same result.
    trafo.Convert(after, 0, 0, 1, 0, false);
    EXPECT_NEAR(after[0], before[0], 1e-10);
    EXPECT_NEAR(after[1], before[1], 1e-10);
    EXPECT_NEAR(after[2], before[2], 1e-6);
}

// --- Conversions -------------------------------------------------------------

TEST_F(DatumTrafo, WgsGeographicToIntlGridAndBack)
{
    const GeodeticSetup s = HelmertSetup();
    CDatumTrafo trafo(&s, -1, -1);
    double p[3] = {52.0, 4.0, 0.0};
    // The position starts at height 0, so the returned change equals the new height itself,
    // -41.345 m.
    const double dh = trafo.Convert(p, 0, 1, -2, 0, false);
    EXPECT_NEAR(p[0], kE, 1e-3);
    EXPECT_NEAR(p[1], kN, 1e-3);
    EXPECT_NEAR(p[2], kH, 1e-3);
    EXPECT_NEAR(dh, kH, 1e-3);

    // Going back raises the height by the same amount, so the return value has the opposite sign.
    const double back = trafo.Convert(p, 1, 0, 0, -2, false);
    EXPECT_NEAR(p[0], 52.0, 1e-9);
    EXPECT_NEAR(p[1], 4.0, 1e-9);
    EXPECT_NEAR(p[2], 0.0, 1e-3);
    EXPECT_NEAR(back, -kH, 1e-3);

    // The same through the geocentric forms on both sides.
    double g[3] = {52.0, 4.0, 0.0};
    // The first call stays within WGS 84 and only changes the form; the second crosses the datums
    // and projects.
    trafo.Convert(g, 0, 2, 1, 1, false);
    trafo.Convert(g, 2, 1, 1, 0, false);
    EXPECT_NEAR(g[0], kE, 1e-3);
    EXPECT_NEAR(g[1], kN, 1e-3);
}

TEST_F(DatumTrafo, EdgeCasesWithinOneSystem)
{
    const GeodeticSetup s = HelmertSetup();
    CDatumTrafo trafo(&s, -1, -1);
    const double a = trafo.GetEllipsoidA()->GetA();

    // Longitudes are brought into the range of half a turn either way, 190 - 360 = -170. The
    // returned 0 is the unchanged height here, not a refusal.
    double lon190[3] = {10.0, 190.0, 5.0};
    EXPECT_EQ(trafo.Convert(lon190, 0, 0, 0, 0, false), 0.0);
    EXPECT_NEAR(lon190[0], 10.0, 1e-12);
    EXPECT_NEAR(lon190[1], -170.0, 1e-9);
    EXPECT_EQ(lon190[2], 5.0);

    struct Case
    {
        double in[3];
        double out[3];
    };
    // Near the earth's centre no latitude is defined. If all three coordinates are below 0.1, X is
    // replaced by the semi-major axis and Y and Z stay. With Z at exactly 0.1 the position passes
    // unchanged.
    const Case geocentric[] = {
        {{0.0, 0.0, 0.0}, {a, 0.0, 0.0}},
        {{0.05, 0.05, 0.05}, {a, 0.05, 0.05}},
        {{0.05, 0.05, 0.1}, {0.05, 0.05, 0.1}},
    };
    for (const Case& c : geocentric) {
        double p[3] = {c.in[0], c.in[1], c.in[2]};
        EXPECT_EQ(trafo.Convert(p, 2, 2, 0, 0, false), 0.0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p[i], c.out[i]) << c.in[2] << " " << i;
    }

    // Grid to grid within one system skips the projection, so the values come back bit for bit.
    double grid[3] = {kE, kN, 3.0};
    EXPECT_EQ(trafo.Convert(grid, 1, 1, 0, 0, false), 0.0);
    EXPECT_EQ(grid[0], kE);
    EXPECT_EQ(grid[1], kN);

    // Refusals: position unchanged and 0.
    struct Refusal
    {
        int in, out, from, to;
    };
    const Refusal refusals[] = {
        {1, 9, 0, 0}, // projection output from grid without a local grid
        {9, 9, 0, 0}, // 9 -> 9 without crossing
        {3, 0, 0, 0}, // unknown type
        {0, 7, 0, 0},
    };
    // The return value cannot show a refusal, since 0 is also a valid height change; the flag has
    // to be read after the call.
    for (const Refusal& r : refusals) {
        double p[3] = {kE, kN, 1.0};
        EXPECT_EQ(trafo.Convert(p, r.in, r.out, r.from, r.to, false), 0.0);
        EXPECT_TRUE(trafo.LastConvertRefused()) << r.in << "->" << r.out;
        EXPECT_EQ(p[0], kE);
        EXPECT_EQ(p[1], kN);
    }
    double far[3] = {10.0, 600.0, 0.0}; // beyond 3 pi
    EXPECT_EQ(trafo.Convert(far, 0, 1, 0, 0, false), 0.0);
    EXPECT_TRUE(trafo.LastConvertRefused());
    EXPECT_EQ(far[1], 600.0);
    // A NaN is refused before it can reach the projection, and a null position simply returns 0.
    double nan[3] = {std::nan(""), 4.0, 0.0};
    EXPECT_EQ(trafo.Convert(nan, 0, 1, 0, 0, false), 0.0);
    EXPECT_TRUE(trafo.LastConvertRefused());
    EXPECT_EQ(trafo.Convert(nullptr, 0, 1, 0, 0, false), 0.0);

    // Without a local grid, type 9 is the projection itself.
    double geo[3] = {52.0, 4.0, 0.0};
    trafo.Convert(geo, 0, 9, -2, 0, false);
    EXPECT_NEAR(geo[0], kE, 1e-3);
}

// A point-and-azimuth local grid over UTM 31N: type 1 is the local grid,
// type 9 the projection underneath it.
TEST_F(DatumTrafo, ProjectionTypeUnderALocalGrid)
{
    // Type 1 now includes the local grid on top of the projection, while type 9 stops at the
    // projection, so the two give different coordinates for one place.
    GeodeticSetup s = HelmertSetup();
    s.SetLocalGridType(1001);
    const double local[12] = {1000.0, 2000.0, 0.0, 0.1, 1.0, 1.0, 568000.0, 5761000.0, 0.0, 0.0, 1.0, 1.0};
    for (int i = 0; i < 12; ++i)
        s.SetLocalGridParameter(i, local[i]);
    CDatumTrafo trafo(&s, -1, -1);
    ASSERT_EQ(trafo.GetState(), 2);

    // The same numbers as without a local grid: type 9 is not affected by it.
    double projection[3] = {52.0, 4.0, 0.0};
    EXPECT_NEAR(trafo.Convert(projection, 0, 9, -2, 0, false), kH, 1e-3);
    EXPECT_NEAR(projection[0], kE, 1e-3);
    EXPECT_NEAR(projection[1], kN, 1e-3);

    double grid[3] = {52.0, 4.0, 0.0};
    trafo.Convert(grid, 0, 1, -2, 0, false);
    EXPECT_GT(std::hypot(grid[0] - kE, grid[1] - kN), 1000.0);

    // Within one system, 1 to 9 removes the local grid and 9 to 1 applies it; no datum is crossed,
    // so both indices are 0.
    double gridToProjection[3] = {grid[0], grid[1], grid[2]};
    trafo.Convert(gridToProjection, 1, 9, 0, 0, false);
    EXPECT_NEAR(gridToProjection[0], projection[0], 1e-3);
    EXPECT_NEAR(gridToProjection[1], projection[1], 1e-3);

    double projectionToGrid[3] = {projection[0], projection[1], projection[2]};
    trafo.Convert(projectionToGrid, 9, 1, 0, 0, false);
    EXPECT_NEAR(projectionToGrid[0], grid[0], 1e-3);
    EXPECT_NEAR(projectionToGrid[1], grid[1], 1e-3);

    double back[3] = {projection[0], projection[1], projection[2]};
    trafo.Convert(back, 9, 0, 0, -2, false);
    EXPECT_NEAR(back[0], 52.0, 1e-9);
    EXPECT_NEAR(back[1], 4.0, 1e-9);
    EXPECT_NEAR(back[2], 0.0, 1e-3);

    // 9 -> 9 across the datums and back (round trips within 1 mm: the
    // projection's inverse and the geocentric conversions iterate).
    double across[3] = {projection[0], projection[1], projection[2]};
    // Between two systems 9 to 9 is allowed, while within one it is refused as above. Both
    // projections have to work without their local grid for this call, and the datum shift moves
    // the grid position by more than 50 m.
    trafo.Convert(across, 9, 9, 0, 1, false);
    EXPECT_FALSE(trafo.LastConvertRefused());
    EXPECT_GT(std::hypot(across[0] - kE, across[1] - kN), 50.0);
    trafo.Convert(across, 9, 9, 1, 0, false);
    EXPECT_NEAR(across[0], projection[0], 1e-3);
    EXPECT_NEAR(across[1], projection[1], 1e-3);
    // The local grid is in use again afterwards.
    EXPECT_TRUE(trafo.GetProjectionA()->IsLocalGrid());
    // Both sides are checked, since the crossing used both projections.
    EXPECT_TRUE(trafo.GetProjectionB()->IsLocalGrid());
}

TEST_F(DatumTrafo, GeographicGridAndMissingProjection)
{
    GeodeticSetup s = HelmertSetup();
    // With this projection type the grid is geographic itself, so type 1 has to behave exactly
    // like type 0.
    s.SetProjectionType(1000);
    CDatumTrafo geographicGrid(&s, -1, -1);
    double asGrid[3] = {52.0, 4.0, 0.0};
    double asGeographic[3] = {52.0, 4.0, 0.0};
    const double h1 = geographicGrid.Convert(asGrid, 1, 1, -2, 0, false);
    const double h2 = geographicGrid.Convert(asGeographic, 0, 0, -2, 0, false);
    EXPECT_FALSE(geographicGrid.LastConvertRefused());
    EXPECT_EQ(asGrid[0], asGeographic[0]);
    EXPECT_EQ(asGrid[1], asGeographic[1]);
    EXPECT_EQ(h1, h2);
    EXPECT_NEAR(h1, kH, 1e-3);

    // No projection at all still gives a complete set-up: only conversions that involve the grid
    // are refused.
    s.SetProjectionType(0);
    CDatumTrafo noProjection(&s, -1, -1);
    ASSERT_EQ(noProjection.GetState(), 2);
    double p[3] = {52.0, 4.0, 0.0};
    EXPECT_EQ(noProjection.Convert(p, 0, 1, -2, 0, false), 0.0);
    EXPECT_TRUE(noProjection.LastConvertRefused());
    EXPECT_EQ(p[0], 52.0);
    // A successful conversion also clears the flag left by the refusal before it.
    EXPECT_NE(noProjection.Convert(p, 0, 0, -2, 0, false), 0.0);
    EXPECT_FALSE(noProjection.LastConvertRefused());
}

TEST_F(DatumTrafo, CrossingWithoutShiftClassRefuses)
{
    // Shift type 13 yields no shift object here. Crossing the datums is then refused; returning
    // the unshifted position as if it were converted would hide an error of about a hundred
    // metres.
    const GeodeticSetup s = HelmertSetup(87.0, 98.0, 121.0, 13);
    CDatumTrafo trafo(&s, -1, -1);
    EXPECT_EQ(trafo.GetDatumShift(), nullptr);
    EXPECT_FALSE(trafo.IsShiftUsable());
    double p[3] = {52.0, 4.0, 0.0};
    EXPECT_EQ(trafo.Convert(p, 0, 1, -2, 0, false), 0.0);
    EXPECT_TRUE(trafo.LastConvertRefused());
    EXPECT_EQ(p[0], 52.0);
}

TEST_F(DatumTrafo, SetupFactoryForms)
{
    const GeodeticSetup s = HelmertSetup();
    CEllipsoid intl(Intl1924Datum());
    // The factory hands over a new object, so the result goes straight into an owning pointer.
    std::unique_ptr<CProjection> projection(CreateProjectionFromSystem(s, &intl));
    ASSERT_NE(projection, nullptr);
    EXPECT_NE(dynamic_cast<ProjTM*>(projection.get()), nullptr);
    GeodeticSetup none = s;
    // A type for which no projection is created gives null, not a default projection.
    none.SetProjectionType(24);
    EXPECT_EQ(CreateProjectionFromSystem(none, &intl), nullptr);

    DatumTransformationRecord t;
    RotationCentreRecord c;
    // The answer is the index of the transformation found, or -1 for a slot without one; the shift
    // factory answers null for that same slot.
    EXPECT_EQ(PrepareShiftParametersAt(s, 0, t, c), 0);
    EXPECT_EQ(t.dY, 98.0);
    EXPECT_EQ(PrepareShiftParametersAt(s, 4, t, c), -1);
    CEllipsoid wgs(Wgs84Datum(2));
    EXPECT_NE(CreateDatumShiftAt(s, 0, 1, &wgs, &intl), nullptr);
    EXPECT_EQ(CreateDatumShiftAt(s, 4, 1, &wgs, &intl), nullptr);
}

// --- Grid quantities ---------------------------------------------------------

TEST_F(DatumTrafo, ConvergenceSegmentAndScale)
{
    const GeodeticSetup s = HelmertSetup();
    CDatumTrafo trafo(&s, -1, -1);
    // Convergence is in degrees. As a rough check, the point lies 1.0013 degrees east of the
    // central meridian, and 1.0013 * sin(52) = 0.789.
    const double p1[3] = {kE1, kN1, 0.0};
    // PROJ proj -V +proj=utm +zone=31 +ellps=intl
    EXPECT_NEAR(trafo.ConvertPoint(p1, 1, 0, false), 0.789102, 1e-6);
    // Easting 500000 is the central meridian, where grid north and true north coincide.
    const double meridian[3] = {500000.0, 5761720.0, 0.0};
    EXPECT_NEAR(trafo.ConvertPoint(meridian, 1, 0, false), 0.0, 1e-12);

    // GeodSolve -e 6378388 1/297 between the inverse-projected points.
    double distance = -1.0, azimuth = -1.0;
    // Distance and azimuth belong to the geodesic between the two places, not to the grid line.
    // The grid distance is about 359124 m, some 137 m shorter because of the projection's scale.
    trafo.ConvertSegment(kE1, kN1, 0.0, kE2, kN2, 0.0, distance, azimuth, 0, false);
    EXPECT_NEAR(distance, 359261.479, 1e-3);
    EXPECT_NEAR(azimuth, 339.1235487, 1e-6);
    trafo.ConvertSegment(kE1, kN1, 0.0, kE1, kN1, 0.0, distance, azimuth, 0, false);
    EXPECT_EQ(distance, 0.0);

    // The stored factor is 1 until a scale has been computed; GetScaleFactorAt sets it, so this
    // line has to come first.
    EXPECT_EQ(trafo.GetCombinedScaleFactor(0), 1.0);
    const double k = trafo.GetScaleFactorAt(p1, 1, 0, false);
    double geo[3] = {kE1, kN1, 0.0};
    trafo.Convert(geo, 1, 0, 0, 0, true);
    CGeographicPoint at(trafo.GetEllipsoidA());
    at.Set(geo[0], geo[1], 0.0);
    // The scale of a grid point is the projection's point scale at its geographic position.
    EXPECT_DOUBLE_EQ(k, trafo.GetProjectionA()->GetPointScale(at));
    EXPECT_DOUBLE_EQ(trafo.GetCombinedScaleFactor(0), k);
    const double p2[3] = {kE2, kN2, 0.0};
    // 0.9996 is the scale on the central meridian of a UTM zone. Both points lie off it, so the
    // line's scale must be larger.
    EXPECT_GT(trafo.GetLineScale(p1, p2, 1, 0, false), 0.9996);
}

TEST_F(DatumTrafo, QuantitiesOfATransformerNotSetUp)
{
    CDatumTrafo trafo;
    const double p1[3] = {kE1, kN1, 0.0};
    const double p2[3] = {kE2, kN2, 0.0};
    // Without a set-up each query gives a neutral answer: 0 for line scale and convergence, 1 for
    // the scale factor. ConvertSegment leaves its output arguments alone, so callers have to
    // preset them.
    EXPECT_EQ(trafo.GetLineScale(p1, p2, 1, 0, false), 0.0);
    EXPECT_EQ(trafo.GetScaleFactor(p1, 1, 1, 0, 0, false), 1.0);
    EXPECT_EQ(trafo.ConvertPoint(p1, 1, 0, false), 0.0);
    double distance = 7.0, azimuth = 1.0;
    trafo.ConvertSegment(kE1, kN1, 0.0, kE2, kN2, 0.0, distance, azimuth, 0, false);
    EXPECT_EQ(distance, 7.0);
    EXPECT_EQ(azimuth, 1.0);

    EXPECT_EQ(CombineScaleFactors(1.0, 1.0), 1.0);
    // 0.6299605 is the cube root of 0.25, so the combination is not the arithmetic mean, which
    // would be 0.5.
    EXPECT_NEAR(CombineScaleFactors(1.0, 0.0), 0.6299605, 1e-7);
}

TEST_F(DatumTrafo, LocalVectorAndCovariance)
{
    const GeodeticSetup s = HelmertSetup();
    CDatumTrafo trafo(&s, -1, -1);
    const double a = trafo.GetEllipsoidA()->GetA();
    const double p1[3] = {a, 0.0, 0.0};
    // GetLocalVector replaces the second point by the vector from the first. At latitude 0 and
    // longitude 0 north points along Z, so 10 m in Z becomes 10 m north.
    double p2[3] = {a, 0.0, 10.0};
    EXPECT_EQ(trafo.GetLocalVector(p1, p2, 2, 0, false), 1);
    EXPECT_NEAR(p2[0], 0.0, 1e-12);  // east
    EXPECT_NEAR(p2[1], 10.0, 1e-12); // north
    EXPECT_NEAR(p2[2], 0.0, 1e-12);  // up

    // Packed lower triangle of diag(1, 2, 3): rows north, east, up at (0, 0).
    const double q[6] = {1.0, 0.0, 2.0, 0.0, 0.0, 3.0};
    double out[6] = {};
    CGeographicPoint origin(trafo.GetEllipsoidA());
    origin.Set(0.0, 0.0, 0.0);
    trafo.RotateCovarianceToLocal(origin, q, out, 3);
    // At this origin north is Z, east is Y and up is X, so the variances 1, 2, 3 of X, Y, Z come
    // out as 3, 2, 1. Diagonal elements sit at 0, 2 and 5 of the packed triangle.
    const double expected[6] = {3.0, 0.0, 2.0, 0.0, 0.0, 1.0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-12) << i;
}

// --- Chart-datum helper ------------------------------------------------------

TEST_F(DatumTrafo, ChartDatumHelper)
{
    const GeodeticSetup s = HelmertSetup();
    CDatumTrafo trafo(&s, -1, -1);
    ChartDatumTransformationHelper helper(&trafo);
    ASSERT_TRUE(helper.IsValid());
    // Section points hold longitude in x and latitude in y, the reverse of the order Convert
    // expects.
    const SectionPoint out = helper.Transform({4.0, 52.0, 0.0, 0.0});
    EXPECT_NEAR(out.x, kE, 1e-3);
    EXPECT_NEAR(out.y, kN, 1e-3);
    EXPECT_NEAR(out.z, kH, 1e-3);
    EXPECT_NEAR(helper.GridConvergence({kE1, kN1, 0.0, 0.0}), 0.789102, 1e-6);
    const GeodesicResult g = helper.GeodesicInverse({kE1, kN1, 0.0, 0.0}, {kE2, kN2, 0.0, 0.0});
    EXPECT_NEAR(g.distance, 359261.479, 1e-3);
    EXPECT_NEAR(g.bearing, 339.1235487, 1e-6);

    CDatumTrafo notSetUp;
    // A transformer that was never set up and a null pointer behave alike: each answer is zero.
    // The input height of 1 shows that the zeros are not the input handed back.
    for (ChartDatumTransformationHelper invalid :
         {ChartDatumTransformationHelper(&notSetUp), ChartDatumTransformationHelper(nullptr)}) {
        EXPECT_FALSE(invalid.IsValid());
        const SectionPoint z = invalid.Transform({4.0, 52.0, 1.0, 0.0});
        EXPECT_EQ(z.x, 0.0);
        EXPECT_EQ(z.y, 0.0);
        EXPECT_EQ(z.z, 0.0);
        EXPECT_EQ(invalid.GridConvergence({kE1, kN1, 0.0, 0.0}), 0.0);
        const GeodesicResult zg = invalid.GeodesicInverse({kE1, kN1, 0.0, 0.0}, {kE2, kN2, 0.0, 0.0});
        EXPECT_EQ(zg.distance, 0.0);
        EXPECT_EQ(zg.bearing, 0.0);
    }
}

// Positions the helper cannot convert come back refused (the line
// transformation then keeps the point and says false), never as the input
// given back as easting and northing or as a fold of the pole.
TEST_F(DatumTrafo, ChartDatumHelperRefusesImpossiblePositions)
{
    const GeodeticSetup s = HelmertSetup();
    CDatumTrafo trafo(&s, -1, -1);
    CSurveyLineTransformation lines;
    // The line transformation takes ownership of the helper, while the helper only points to the
    // transformer, which has to outlive both.
    ASSERT_TRUE(lines.SetHelper(std::make_unique<ChartDatumTransformationHelper>(&trafo)));
    struct Case {
        const char* why;
        SectionPoint wgs84;
    } cases[] = {
        {"longitude beyond 540 degrees, refused by the transformer", {541.0, 52.0, 0.0, 0.0}},
        {"longitude 720", {720.0, 51.1, 0.0, 0.0}},
        {"latitude beyond the pole", {4.0, 91.0, 0.0, 0.0}},
        {"latitude -1000", {4.0, -1000.0, 0.0, 0.0}},
        {"height that overflows the result", {4.0, 52.0, 1e308, 0.0}},
        {"latitude 1e308", {4.0, 1e308, 0.0, 0.0}},
        {"longitude 1e308", {1e308, 52.0, 0.0, 0.0}},
        {"infinite input", {4.0, 52.0, std::numeric_limits<double>::infinity(), 0.0}},
    };
    // Neither coordinate may change on failure, so a caller that ignores the result still holds
    // its WGS 84 position.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SectionPoint point = c.wgs84;
        EXPECT_FALSE(lines.TransformPoint(point));
        EXPECT_EQ(point.x, c.wgs84.x);
        EXPECT_EQ(point.y, c.wgs84.y);
    }
    // The edges themselves convert.
    for (const SectionPoint edge : {SectionPoint{4.0, 90.0, 0.0, 0.0}, SectionPoint{4.0, -90.0, 0.0, 0.0},
                                    SectionPoint{363.0, 52.0, 0.0, 0.0}}) {
        SectionPoint point = edge;
        EXPECT_TRUE(lines.TransformPoint(point)) << edge.x << " " << edge.y;
    }
}

// The chart-datum helper over WGS 84 / UTM zone 31N and the geo2 helper over
// the WKT of EPSG 32631 answer alike: position, convergence and geodesic.
TEST_F(DatumTrafo, ChartDatumHelperAnswersAsTheGeo2HelperOfTheSameSystem)
{
    // The only datum is WGS 84 itself, so no datum shift enters and the comparison is between the
    // two projection and geodesic implementations.
    GeodeticSetup s;
    legacy_test::SetUtm31(s);
    s.SetDatum(0, Wgs84Datum(1));
    s.SetWgs84Index(0);
    s.SetSurveyUnitFactor(1.0);
    CDatumTrafo trafo(&s, -1, -1);
    const ChartDatumTransformationHelper chart(&trafo);
    ASSERT_TRUE(chart.IsValid());

    // projinfo -q -o WKT1_GDAL --single-line EPSG:32631
    const std::string utm31 =
        "PROJCS[\"WGS 84 / UTM zone 31N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
        "298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,"
        "AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],"
        "AUTHORITY[\"EPSG\",\"4326\"]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],"
        "PARAMETER[\"central_meridian\",3],PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],"
        "PARAMETER[\"false_northing\",0],UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],AXIS[\"Easting\",EAST],"
        "AXIS[\"Northing\",NORTH],AUTHORITY[\"EPSG\",\"32631\"]]";
    Vyk::geo2::Geo2TransformationHelper geo2;
    ASSERT_TRUE(geo2.Init(utm31));

    // echo "3.5 51.5" | proj -V +proj=utm +zone=31 -> Convergence 0.39130796
    const SectionPoint at = geo2.Transform({3.5, 51.5, 0.0, 0.0});
    EXPECT_NEAR(chart.GridConvergence(at), 0.39130796, 2e-6);
    EXPECT_NEAR(chart.GridConvergence(at), geo2.GridConvergence(at), 1e-8);

    // The places span the zone from 0.5 to 5.9 degrees east and latitudes 41 to 60.5, with one on
    // the central meridian, where the convergence is zero.
    const SectionPoint places[] = {{0.5, 49.0, 0.0, 0.0}, {3.0, 52.0, 0.0, 0.0}, {5.9, 60.5, 0.0, 0.0},
                                   {2.0, 41.0, 0.0, 0.0}, {4.0, 52.0, 0.0, 0.0}};
    for (const SectionPoint& place : places) {
        SCOPED_TRACE(testing::Message() << place.x << " " << place.y);
        const SectionPoint a = chart.Transform(place);
        const SectionPoint b = geo2.Transform(place);
        EXPECT_NEAR(a.x, b.x, 1e-3);
        EXPECT_NEAR(a.y, b.y, 1e-3);
        EXPECT_NEAR(chart.GridConvergence(b), geo2.GridConvergence(b), 1e-8);
        const GeodesicResult ga = chart.GeodesicInverse(at, b);
        const GeodesicResult gb = geo2.GeodesicInverse(at, b);
        // The older inverse stops at its 1e-7 m tolerance (per radian of arc).
        EXPECT_NEAR(ga.distance, gb.distance, 1e-4);
        // The direction of a very short line is poorly determined, so bearings are compared only
        // beyond one metre.
        if (ga.distance > 1.0) {
            EXPECT_NEAR(ga.bearing, gb.bearing, 1e-9);
        }
    }
}

// Stands in for the project settings: mode 0 makes lengths true, that is geodesic, lengths.
class FixedModes : public IProjectMeasureModes
{
public:
    int GetDistanceMode() const override { return 0; }
    int GetBearingMode() const override { return 0; }
};

TEST_F(DatumTrafo, InitChartDatumInstallsHelperAndModes)
{
    const GeodeticSetup s = HelmertSetup();
    CDatumTrafo trafo(&s, -1, -1);
    CSurveyLineTransformation own;
    // Without modes from the caller, the project's own are used.
    EXPECT_TRUE(InitChartDatum(&own, &trafo, nullptr));
    EXPECT_TRUE(own.IsReady());
    EXPECT_FALSE(own.IsTrueDistance(false)); // the project modes answer grid values

    // Declared before the line transformation that uses it, so it is destroyed after it.
    FixedModes modes;
    CSurveyLineTransformation lent;
    EXPECT_TRUE(InitChartDatum(&lent, &trafo, &modes));
    EXPECT_TRUE(lent.IsTrueDistance(false));
    EXPECT_NEAR(lent.GetTrueSegmentLength(kE1, kN1, kE2, kN2, 0.0), 359261.479, 1e-3);

    CDatumTrafo notSetUp;
    CSurveyLineTransformation invalid;
    // If the transformer is not set up, nothing is installed and the line transformation stays not
    // ready.
    EXPECT_FALSE(InitChartDatum(&invalid, &notSetUp, nullptr));
    EXPECT_FALSE(invalid.IsReady());
    EXPECT_FALSE(InitChartDatum(nullptr, &trafo, nullptr));
}

// --- Threads and lifetimes ---------------------------------------------------

TEST_F(DatumTrafo, ConvertingWhileAnotherThreadSetsUp)
{
    const GeodeticSetup first = HelmertSetup(87.0, 98.0, 121.0);
    const GeodeticSetup second = HelmertSetup(-50.0, 20.0, 300.0);
    // The only two answers a reader may ever see, computed beforehand by separate transformers on
    // one thread. The arithmetic is the same, so exact equality can be demanded.
    SectionPoint expected[2];
    for (int i = 0; i < 2; ++i) {
        CDatumTrafo t(i == 0 ? &first : &second, -1, -1);
        expected[i] = ChartDatumTransformationHelper(&t).Transform({4.0, 52.0, 0.0, 0.0});
    }
    CDatumTrafo trafo(&first, -1, -1);
    ChartDatumTransformationHelper helper(&trafo);
    std::atomic<bool> done{false};
    std::atomic<int> odd{0};
    std::atomic<int> converted{0};
    std::thread reader([&] {
        while (!done.load()) {
            const SectionPoint p = helper.Transform({4.0, 52.0, 0.0, 0.0});
            const bool one = p.x == expected[0].x && p.y == expected[0].y && p.z == expected[0].z;
            const bool two = p.x == expected[1].x && p.y == expected[1].y && p.z == expected[1].z;
            // A conversion that used parts of both setups would land on a third position and be
            // counted here.
            if (!one && !two)
                ++odd;
            ++converted;
        }
    });
    for (int i = 0; i < 1000; ++i)
        trafo.Initialize(i % 2 == 0 ? &second : &first, -1, -1);
    // At least one conversion after the last set-up, however the threads ran.
    while (converted.load() < 2)
        std::this_thread::yield();
    // One conversion may already be under way when the count is read; the second one after it has
    // surely begun after the last set-up.
    const int before = converted.load();
    while (converted.load() < before + 2)
        std::this_thread::yield();
    // The reader is joined before the counter is checked and before the helper and the transformer
    // it uses are destroyed.
    done = true;
    reader.join();
    EXPECT_EQ(odd.load(), 0);
}

using TrafoGrids = legacy_test::grid_folder_fixture;

// Makes one NTv2 model known under the given id, served from memory in place of a database. Method
// 9615 is the EPSG code for NTv2, and the file is only named here, not opened.
void InstallNtv2Model(int id, const char* file)
{
    Vyk::geo2::grid_model_parameters model;
    model.set_vyk_id(id, false);
    model.method().set_authority("EPSG", 9615);
    model.set_file_name(file, false);
    Vyk::geo2::install_model_sources(
        nullptr, std::make_shared<Vyk::geo2::in_memory_model_source>(Vyk::geo2::model_snapshot{{id, model}}, false));
}

TEST_F(TrafoGrids, TwoLiveTransformersOnAnNtv2Shift)
{
    LinkProjGrid("ntf_r93.gsb");
    InstallNtv2Model(7001, "ntf_r93.gsb");
    const GeodeticSetup s = legacy_test::Ntv2Setup(7001);
    // Held by pointer so that each can be destroyed at a chosen moment.
    auto first = std::make_unique<CDatumTrafo>(&s, -1, -1);
    auto second = std::make_unique<CDatumTrafo>(&s, -1, -1);
    ASSERT_TRUE(second->IsShiftUsable());
    double before[3] = {48.0, 2.0, 0.0};
    second->Convert(before, 0, 0, 0, 1, false);
    // hgridshift on ntf_r93.gsb (PROJ 9.1) from (48, 2).
    EXPECT_NEAR(before[0], 47.9999360764, 5e-10);
    EXPECT_NEAR(before[1], 1.9992829987, 5e-10);
    ASSERT_TRUE(IsGeodesyLibraryStartedHere());

    // The first transformer goes while the second still needs the library: it must stay started,
    // and the second must give the same values bit for bit.
    first.reset();
    EXPECT_TRUE(IsGeodesyLibraryStartedHere());
    EXPECT_TRUE(Vyk::geo2::is_initialized());
    double after[3] = {48.0, 2.0, 0.0};
    second->Convert(after, 0, 0, 0, 1, false);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);

    // The last one stops the library it started.
    second.reset();
    EXPECT_FALSE(IsGeodesyLibraryStartedHere());
}

TEST_F(TrafoGrids, MissingNtv2FileWarnsOnceAndRunsTheHelmert)
{
    InstallNtv2Model(7002, "not_there.gsb");
    std::mutex mutex;
    std::vector<std::string> warnings;
    // The level and flags are global to the process, so the old values are kept and put back
    // below; the added flag makes the log reach listeners.
    const int level = VLog::SetLevel(4);
    const int flags = VLog::SetFlags(VLog::GetFlags() | VLog::OutputSignal);
    // Only the first 30 characters serve as a key, so the match does not depend on the rest of the
    // message.
    const std::string start = GetGeodeticMessage(43000).Left(30).GetString();
    const auto connection = VLog::Listen([&](const CVYKTime&, VLog::eSeverity severity, const std::string& text) {
        // The listener may be called from whichever thread writes the log, hence the lock around
        // the list.
        std::lock_guard lock(mutex);
        if (severity == VLog::Warning && text.find(start) != std::string::npos)
            warnings.push_back(text);
    });
    const GeodeticSetup s = legacy_test::Ntv2Setup(7002);
    CDatumTrafo trafo(&s, -1, -1);
    // A second set-up with an unchanged record has to repeat the work without repeating the
    // warning.
    trafo.Initialize(&s, -1, -1);
    // Disconnected before the list is read and before the local variables captured by the listener
    // go out of scope.
    connection.disconnect();
    VLog::SetFlags(flags);
    VLog::SetLevel(level);
    EXPECT_FALSE(trafo.IsShiftUsable());
    // The same setup again (as with every "Display Settings") warns no more.
    EXPECT_EQ(warnings.size(), 1u);

    // The same record with shift type 0 is the Helmert shift that the grid transformer should have
    // fallen back to.
    GeodeticSetup helmert = s;
    DatumTransformationRecord t = helmert.GetTransformation(0);
    t.shiftType = 0;
    helmert.SetTransformation(0, t);
    CDatumTrafo plain(&helmert, -1, -1);
    EXPECT_TRUE(plain.IsShiftUsable());
    double a[3] = {48.0, 2.0, 0.0};
    double b[3] = {48.0, 2.0, 0.0};
    trafo.Convert(a, 0, 0, 0, 1, false);
    plain.Convert(b, 0, 0, 0, 1, false);
    // Shows that the fallback really shifted the point. Unlike a transformer without any shift
    // object, this one reports its shift as not usable and yet converts.
    EXPECT_NE(a[0], 48.0);
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
    EXPECT_EQ(a[2], b[2]);
}

} // namespace
