// The published examples of every projection type (EPSG Guidance Note 7-2
// and Snyder's "Map Projections: A Working Manual", each checked with PROJ
// 9.1 `proj`), made through the factory as the transformer makes them.
#include "geodesy_legacy/geodesy_math.h"
#include "geodesy_legacy/projection_factory.h"
#include "platform/units/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace projection_examples_test {

constexpr double kDeg = 0.017453292519943295;

// Takes the sign from the degrees, or from minutes or seconds when the degrees are zero, then adds
// the three magnitudes. A minus on the leading part is enough: Dms(-76, 56, 37.26) is -(76 + 56/60
// + 37.26/3600), about -76.94368 degrees, returned in radians.
double Dms(double d, double m, double s)
{
    const double sign = d < 0.0 || (d == 0.0 && (m < 0.0 || s < 0.0)) ? -1.0 : 1.0;
    return sign * (std::fabs(d) + std::fabs(m) / 60.0 + std::fabs(s) / 3600.0) * kDeg;
}

// The table fills its rows by position, so the member order here must match it. Angles are in
// radians; grid values are in the row's own unit, which can be metres, US survey feet or links.
struct Example
{
    const char* source;
    int type;
    const char* ellipsoid;
    double a;
    double invF;
    bool usFeet;
    // Origin latitude, central meridian, false easting, false northing and scale factor, then two
    // values read by type: standard parallels for 6, 19, 21 and 22, azimuth and rectified grid
    // angle for 9 and 13, pole or standard parallel for 10, origin height for 12.
    double p[7];
    double lat;
    double lon;
    double height;
    double easting;
    double northing;
    double gridHeight;
    double tolerance;
};

// The current unit is shared state that a row can change through SetUnit. ControlUnitDLL runs on
// both sides of each row so that a row in US survey feet does not affect the metre rows after it.
class ProjectionExamples : public ::testing::TestWithParam<Example>
{
protected:
    void SetUp() override { ControlUnitDLL(); }
    void TearDown() override { ControlUnitDLL(); }
};

// Runs each row forward against the published grid values, then inverts the computed grid point
// and compares with the starting position. The forward half ties the code to the source, the
// second half ties the two directions to each other.
TEST_P(ProjectionExamples, ForwardToThePublishedGridAndBack)
{
    const Example& x = GetParam();
    if (x.usFeet) {
        // The unit has to be set before the ellipsoid is constructed, because its axis is
        // converted at that moment: 6378206.4 m becomes about 20925832.16 US survey feet, matching
        // the row's false easting and expected grid in feet.
        ASSERT_TRUE(SetUnit(Units::kUsSurveyFoot));
    }
    // Axes in metres are converted into the current unit; the links example
    // keeps its numbers as they are.
    const CEllipsoid ellipsoid(x.ellipsoid, x.a, 0.0, x.invF, 1.0);
    const double local[12] = {};
    const std::unique_ptr<CProjection> projection(CreateProjection(x.type, 0, 0, 0, x.p, local, &ellipsoid));
    ASSERT_NE(projection, nullptr);

    CGeographicPoint geo(x.lat, x.lon, x.height);
    geo.SetEllipsoid(&ellipsoid);
    CGridPoint grid(projection.get());
    projection->Forward(geo, grid);
    EXPECT_NEAR(grid.Easting, x.easting, x.tolerance);
    EXPECT_NEAR(grid.Northing, x.northing, x.tolerance);
    // NaN marks a row whose source gives no grid height. It never equals itself, so isnan is
    // needed, and EXPECT_NEAR against it would fail.
    if (!std::isnan(x.gridHeight)) {
        EXPECT_NEAR(grid.Height, x.gridHeight, x.tolerance);
    }
    // The same grid object goes into Inverse next, so it must still name its projection after
    // Forward.
    EXPECT_EQ(grid.GetProjection(), projection.get());

    CGeographicPoint back(&ellipsoid);
    // The inverse gets the computed grid point at full precision, not the published figures
    // rounded to a millimetre or coarser. That is what permits a tolerance of 2e-11 radians,
    // roughly 0.13 mm on the ground.
    projection->Inverse(grid, back);
    if (x.type == 11) {
        // Two fixed Newton steps: the round trip closes in the grid.
        CGridPoint again(projection.get());
        // Latitude and longitude are not compared for this type. The inverted position is
        // projected again and has to meet the first grid point within 1e-4.
        projection->Forward(back, again);
        EXPECT_NEAR(again.Easting, grid.Easting, 1e-4);
        EXPECT_NEAR(again.Northing, grid.Northing, 1e-4);
    } else {
        EXPECT_NEAR(back.Latitude, x.lat, 2e-11);
        EXPECT_NEAR(back.Longitude, x.lon, 2e-11);
    }
    EXPECT_NEAR(back.Height, x.height, 1e-6);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kHalfPi = 1.5707963267948966;

const Example kExamples[] = {
    {"EPSG 7-2 British National Grid",
     3,
     "Airy 1830",
     6377563.396,
     299.3249646,
     false,
     {49.0 * kDeg, -2.0 * kDeg, 400000.0, -100000.0, 0.9996012717, 0.0, 0.0},
     50.5 * kDeg,
     0.5 * kDeg,
     0.0,
     577274.984,
     69740.492,
     kNaN,
     1e-3},
    {"EPSG 7-2 oblique stereographic (RD)",
     10,
     "Bessel 1841",
     6377397.155,
     299.1528128,
     false,
     {52.1561605555556 * kDeg, 5.38763888888889 * kDeg, 155000.0, 463000.0, 0.9999079, 0.0, 0.0},
     53.0 * kDeg,
     6.0 * kDeg,
     0.0,
     196105.283,
     557057.739,
     kNaN,
     1e-3},
    {"EPSG 7-2 Lambert 2SP, Texas (US survey feet)",
     6,
     "Clarke 1866",
     6378206.4,
     294.9786982,
     true,
     {Dms(27, 50, 0), -99.0 * kDeg, 2000000.0, 0.0, 1.0, Dms(28, 23, 0), Dms(30, 17, 0)},
     28.5 * kDeg,
     -96.0 * kDeg,
     0.0,
     2963503.913,
     254759.801,
     kNaN,
     1e-3},
    {"EPSG 7-2 Lambert 1SP, Jamaica",
     5,
     "Clarke 1866",
     6378206.4,
     294.9786982,
     false,
     {18.0 * kDeg, -77.0 * kDeg, 250000.0, 150000.0, 1.0, 18.0 * kDeg, 0.0},
     Dms(17, 55, 55.80),
     Dms(-76, 56, 37.26),
     0.0,
     255966.582,
     142493.511,
     kNaN,
     1e-3},
    {"EPSG 7-2 Lambert 2SP Belgium",
     21,
     "International 1924",
     6378388.0,
     297.0,
     false,
     {90.0 * kDeg, Dms(4, 21, 24.983), 150000.01, 5400088.44, 1.0, Dms(49, 50, 0), Dms(51, 10, 0)},
     Dms(50, 40, 46.461),
     Dms(5, 48, 26.533),
     0.0,
     251763.20,
     153034.13,
     kNaN,
     1e-2},
    {"EPSG 7-2 Lambert 2SP Michigan (US survey feet)",
     22,
     "Clarke 1866",
     6378206.4,
     294.9786982,
     true,
     {Dms(43, 19, 0), Dms(-84, 20, 0), 2000000.0, 0.0, 1.0, Dms(44, 11, 0), Dms(45, 42, 0)},
     Dms(43, 45, 0),
     Dms(-83, 10, 0),
     0.0,
     2308335.754,
     160210.480,
     kNaN,
     1e-3},
    {"EPSG 7-2 Mercator variant A",
     7,
     "Bessel 1841",
     6377397.155,
     299.1528128,
     false,
     {0.0, 110.0 * kDeg, 3900000.0, 900000.0, 0.997, 0.0, 0.0},
     -3.0 * kDeg,
     120.0 * kDeg,
     0.0,
     5009726.583,
     569150.819,
     kNaN,
     1e-3},
    {"EPSG 7-2 Mercator variant B",
     7,
     "Krassowsky 1940",
     6378245.0,
     298.3,
     false,
     {42.0 * kDeg, 51.0 * kDeg, 0.0, 0.0, 1.0, 0.0, 0.0},
     53.0 * kDeg,
     53.0 * kDeg,
     0.0,
     165704.293,
     5171848.073,
     kNaN,
     1e-3},
    {"EPSG 7-2 Hotine variant B",
     9,
     "Everest 1830 (1967 Definition)",
     6377298.556,
     300.8017,
     false,
     {4.0 * kDeg, 115.0 * kDeg, 590476.87, 442857.65, 0.99984, Dms(53, 18, 56.9537), Dms(53, 7, 48.3685)},
     Dms(5, 23, 14.1129),
     Dms(115, 48, 19.8196),
     0.0,
     679245.728,
     596562.777,
     kNaN,
     1e-3},
    {"EPSG 7-2 Hotine variant A",
     13,
     "Everest 1830 (1967 Definition)",
     6377298.556,
     300.8017,
     false,
     {4.0 * kDeg, 115.0 * kDeg, 0.0, 0.0, 0.99984, Dms(53, 18, 56.9537), Dms(53, 7, 48.3685)},
     Dms(5, 23, 14.1129),
     Dms(115, 48, 19.8196),
     0.0,
     679245.734,
     596562.784,
     kNaN,
     1e-3},
    {"EPSG 7-2 polar stereographic variant A",
     10,
     "WGS 84",
     6378137.0,
     298.257223563,
     false,
     {0.0, 0.0, 2000000.0, 2000000.0, 0.994, kHalfPi, 0.0},
     73.0 * kDeg,
     44.0 * kDeg,
     0.0,
     3320416.747,
     632668.431,
     kNaN,
     1e-3},
    {"EPSG 7-2 polar stereographic variant B",
     10,
     "WGS 84",
     6378137.0,
     298.257223563,
     false,
     {0.0, 70.0 * kDeg, 6000000.0, 6000000.0, 1.0, -71.0 * kDeg, 0.0},
     -75.0 * kDeg,
     120.0 * kDeg,
     0.0,
     7255380.793,
     7053389.561,
     kNaN,
     1e-3},
    {"EPSG 7-2 Lambert azimuthal equal area",
     18,
     "GRS 1980",
     6378137.0,
     298.257222101,
     false,
     {52.0 * kDeg, 10.0 * kDeg, 4321000.0, 3210000.0, 1.0, 0.0, 0.0},
     50.0 * kDeg,
     5.0 * kDeg,
     0.0,
     3962799.451,
     2999718.853,
     kNaN,
     1e-3},
    {"EPSG 7-2 Albers equal area",
     19,
     "Clarke 1866",
     6378206.4,
     294.9786982,
     false,
     {23.0 * kDeg, -96.0 * kDeg, 0.0, 0.0, 1.0, 29.5 * kDeg, 45.5 * kDeg},
     35.0 * kDeg,
     -75.0 * kDeg,
     0.0,
     1885472.726,
     1535925.005,
     kNaN,
     1e-3},
    {"Snyder American polyconic",
     17,
     "Clarke 1866",
     6378206.4,
     294.9786982,
     false,
     {30.0 * kDeg, -96.0 * kDeg, 0.0, 0.0, 1.0, 0.0, 0.0},
     40.0 * kDeg,
     -75.0 * kDeg,
     0.0,
     1776774.540,
     1319657.776,
     kNaN,
     1e-3},
    {"EPSG 7-2 Cassini-Soldner, Trinidad (links)",
     8,
     "Clarke 1858",
     31706587.88,
     294.2606764,
     false,
     {Dms(10, 26, 30), Dms(-61, 20, 0), 430000.0, 325000.0, 1.0, 0.0, 0.0},
     10.0 * kDeg,
     -62.0 * kDeg,
     0.0,
     66644.940,
     82536.219,
     kNaN,
     1e-3},
    {"EPSG 7-2 topocentric",
     12,
     "GRS 1980",
     6378137.0,
     298.257222101,
     false,
     {55.0 * kDeg, 5.0 * kDeg, 0.0, 0.0, 1.0, 200.0, 0.0},
     Dms(53, 48, 33.82),
     Dms(2, 7, 46.38),
     73.0,
     -189013.869,
     -128642.040,
     -4220.171,
     1e-3},
    {"New Zealand Map Grid",
     11,
     "International 1924",
     6378388.0,
     297.0,
     false,
     {-41.0 * kDeg, 173.0 * kDeg, 2510000.0, 6023150.0, 1.0, 0.0, 0.0},
     -40.0 * kDeg,
     175.0 * kDeg,
     0.0,
     2680778.5727,
     6132228.0765,
     kNaN,
     1e-4},
};

INSTANTIATE_TEST_SUITE_P(Published, ProjectionExamples, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<Example>& info) {
                             // The type alone would give duplicate names, since 7 and 10 occur
                             // more than once; the index separates them, as in type7_6 and
                             // type7_7. The source text cannot serve, because test names may not
                             // hold its spaces and brackets.
                             std::string name =
                                 "type" + std::to_string(info.param.type) + "_" + std::to_string(info.index);
                             return name;
                         });

} // namespace projection_examples_test
