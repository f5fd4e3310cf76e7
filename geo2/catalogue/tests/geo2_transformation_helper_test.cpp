#include "geo2/catalogue/geo2_transformation_helper.h"
#include "geo2/catalogue/tests/catalogue_environment.h"
#include "geo2/catalogue/tests/log_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Vyk::geo2::test {

namespace {

// projinfo -q -o WKT1_GDAL --single-line EPSG:32631
const std::string utm31_wkt =
    "PROJCS[\"WGS 84 / UTM zone 31N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,"
    "AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
    "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],AUTHORITY[\"EPSG\",\"4326\"]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",3],"
    "PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],"
    "UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH],"
    "AUTHORITY[\"EPSG\",\"32631\"]]";

// projinfo -q -o WKT1_GDAL --single-line EPSG:27700
const std::string british_grid_wkt =
    "PROJCS[\"OSGB36 / British National Grid\",GEOGCS[\"OSGB36\",DATUM[\"Ordnance_Survey_of_Great_Britain_1936\","
    "SPHEROID[\"Airy 1830\",6377563.396,299.3249646,AUTHORITY[\"EPSG\",\"7001\"]],AUTHORITY[\"EPSG\",\"6277\"]],"
    "PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\",0.0174532925199433,"
    "AUTHORITY[\"EPSG\",\"9122\"]],AUTHORITY[\"EPSG\",\"4277\"]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"latitude_of_origin\",49],PARAMETER[\"central_meridian\",-2],PARAMETER[\"scale_factor\",0.9996012717],"
    "PARAMETER[\"false_easting\",400000],PARAMETER[\"false_northing\",-100000],UNIT[\"metre\",1,"
    "AUTHORITY[\"EPSG\",\"9001\"]],AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH],AUTHORITY[\"EPSG\",\"27700\"]]";

struct true_modes : IProjectMeasureModes
{
    int GetDistanceMode() const override { return 0; }
    int GetBearingMode() const override { return 0; }
};

} // namespace

using geo2_transformation_helper_test = catalogue_fixture;

TEST_F(geo2_transformation_helper_test, utm_zone_31_answers_as_proj)
{
    Geo2TransformationHelper helper;
    ASSERT_TRUE(helper.Init(utm31_wkt));
    EXPECT_TRUE(helper.IsValid());

    // echo "51.5 3.5" | cs2cs -f %.4f EPSG:4326 EPSG:32631 -> 534706.2716 5705547.6821
    const SectionPoint grid = helper.Transform({3.5, 51.5, 0.0, 7.0});
    EXPECT_NEAR(grid.x, 534706.2716, 1e-3);
    EXPECT_NEAR(grid.y, 5705547.6821, 1e-3);
    EXPECT_NEAR(grid.z, 0.0, 1e-6);
    EXPECT_EQ(grid.kp, 7.0);

    // echo "3.5 51.5" | proj -V +proj=utm +zone=31 -> Convergence 0.39130796
    EXPECT_NEAR(helper.GridConvergence(grid), 0.39130796, 2e-6);

    // echo "52 4" | cs2cs -f %.4f EPSG:4326 EPSG:32631 -> 568649.7049 5761510.3166
    // echo "51.5 3.5 52 4" | GeodSolve -i -p 12 -> 31.631500331879131 32.024163499131959 65476.0338739777
    const GeodesicResult inverse = helper.GeodesicInverse(grid, {568649.7049, 5761510.3166, 0.0, 0.0});
    EXPECT_NEAR(inverse.distance, 65476.0338739777, 1e-3);
    EXPECT_NEAR(inverse.bearing, 31.631500331879131, 1e-6);
    // The exact grid points of the two positions: GeodSolve's figures.
    const SectionPoint second = helper.Transform({4.0, 52.0, 0.0, 0.0});
    const GeodesicResult exact = helper.GeodesicInverse(grid, second);
    EXPECT_NEAR(exact.distance, 65476.0338739777, 1e-6);
    EXPECT_NEAR(exact.bearing, 31.631500331879131, 1e-9);
}

TEST_F(geo2_transformation_helper_test, british_grid_answers_as_proj)
{
    Geo2TransformationHelper helper;
    ASSERT_TRUE(helper.Init(british_grid_wkt));
    // echo "51.5 -1.5" | cs2cs -f %.4f EPSG:4277 EPSG:27700 -> 434702.9401 178068.0167
    // echo "54 -3" | cs2cs -f %.4f EPSG:4277 EPSG:27700 -> 334457.8076 456480.4470
    const std::pair<SectionPoint, std::pair<double, double>> cases[] = {
        {{-1.5, 51.5, 0, 0}, {434702.9401, 178068.0167}},
        {{-3.0, 54.0, 0, 0}, {334457.8076, 456480.4470}},
    };
    for (const auto& [geographic, expected] : cases) {
        const SectionPoint grid = helper.Transform(geographic);
        EXPECT_NEAR(grid.x, expected.first, 1e-3);
        EXPECT_NEAR(grid.y, expected.second, 1e-3);
    }
}

// Standard parallels +10 and -10 give an Albers cone constant of 0: no point
// maps. The helper refuses the text, says so once naming the projection and
// its parallels, and answers like any invalid helper (no exception).
TEST_F(geo2_transformation_helper_test, albers_without_a_cone_is_refused_by_name)
{
    const std::string no_cone_wkt =
        "PROJCS[\"WGS 84 / no cone\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
        "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Albers_Conic_Equal_Area\"],"
        "PARAMETER[\"latitude_of_center\",0],PARAMETER[\"longitude_of_center\",0],"
        "PARAMETER[\"standard_parallel_1\",10],PARAMETER[\"standard_parallel_2\",-10],"
        "PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]";
    log_lines log;
    Geo2TransformationHelper helper;
    EXPECT_FALSE(helper.Init(no_cone_wkt));
    EXPECT_FALSE(helper.IsValid());
    EXPECT_EQ(log.count(VLog::Error, "Albers Conic Equal Area with standard parallels 10 and -10 degrees has no cone"),
              1);
    const SectionPoint at{100000.0, 200000.0, 0.0, 0.0};
    EXPECT_EQ(helper.GridConvergence(at), 0.0);
    EXPECT_EQ(helper.Transform(at).x, 0.0);

    // Parallels +10 and -5 make a cone: accepted.
    std::string cone_wkt = no_cone_wkt;
    cone_wkt.replace(cone_wkt.find("-10"), 3, "-5");
    EXPECT_TRUE(helper.Init(cone_wkt));
}

TEST_F(geo2_transformation_helper_test, unreadable_text_leaves_an_invalid_helper)
{
    for (const std::string& text : {std::string(), std::string("PROJCS["), std::string("not wkt at all"),
                                    utm31_wkt.substr(0, utm31_wkt.size() / 2)}) {
        SCOPED_TRACE(text);
        Geo2TransformationHelper helper;
        EXPECT_FALSE(helper.Init(text));
        EXPECT_FALSE(helper.IsValid());
        EXPECT_EQ(helper.GetTransform(), nullptr);
        const SectionPoint at{534706.0, 5705547.0, 0.0, 3.0};
        const SectionPoint out = helper.Transform(at);
        EXPECT_EQ(out.x, 0.0);
        EXPECT_EQ(out.y, 0.0);
        EXPECT_EQ(out.z, 0.0);
        EXPECT_EQ(helper.GridConvergence(at), 0.0);
        const GeodesicResult inverse = helper.GeodesicInverse(at, {at.x + 100, at.y, 0, 0});
        EXPECT_EQ(inverse.distance, 0.0);
        EXPECT_EQ(inverse.bearing, 0.0);
    }
    // A good text after a bad one, and a bad one after a good one.
    Geo2TransformationHelper helper;
    EXPECT_FALSE(helper.Init("PROJCS["));
    EXPECT_TRUE(helper.Init(utm31_wkt));
    EXPECT_FALSE(helper.Init("PROJCS["));
    EXPECT_FALSE(helper.IsValid());
}

TEST_F(geo2_transformation_helper_test, init_geo2_installs_the_helper_and_the_modes)
{
    EXPECT_FALSE(InitGeo2(nullptr, utm31_wkt, nullptr));

    CSurveyLineTransformation transformation;
    EXPECT_FALSE(InitGeo2(&transformation, "not wkt", nullptr));
    EXPECT_FALSE(transformation.IsReady());
    // Without modes the transformation owns project modes: grid distance and bearing.
    EXPECT_FALSE(transformation.IsTrueDistance(false));
    EXPECT_FALSE(transformation.IsTrueBearing(false));
    // An invalid helper measures no geodesic distance: the grid length stands.
    EXPECT_EQ(transformation.GetTrueSegmentLength(534706, 5705547, 534806, 5705547, 0), 100.0);

    ASSERT_TRUE(InitGeo2(&transformation, utm31_wkt, nullptr));
    EXPECT_TRUE(transformation.IsReady());

    true_modes lent;
    ASSERT_TRUE(InitGeo2(&transformation, utm31_wkt, &lent));
    EXPECT_TRUE(transformation.IsTrueDistance(false));
    EXPECT_TRUE(transformation.IsTrueBearing(false));
    // 35 km east of the central meridian the point scale is about 0.999615.
    const double length = transformation.GetTrueSegmentLength(534706, 5705547, 534806, 5705547, 0);
    EXPECT_NEAR(length, 100.0385, 0.005);
}

} // namespace Vyk::geo2::test
