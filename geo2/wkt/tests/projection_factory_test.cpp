// The projection factory: which class and form a name and its parameters
// give, how values reach the projection in radians and metres, and the
// polar stereographic of other programs' texts.
#include "geo2/items/datum_ellipsoid.h"
#include "geo2/transforms/projections/albers_equal_area.h"
#include "geo2/transforms/projections/american_polyconic.h"
#include "geo2/transforms/projections/cassini_soldner.h"
#include "geo2/transforms/projections/equidistant_cylindrical.h"
#include "geo2/transforms/projections/hotine_oblique_mercator.h"
#include "geo2/transforms/projections/lambert_azimuthal_equal_area.h"
#include "geo2/transforms/projections/lambert_conic_conformal.h"
#include "geo2/transforms/projections/mercator.h"
#include "geo2/transforms/projections/new_zealand_map_grid.h"
#include "geo2/transforms/projections/stereographic.h"
#include "geo2/transforms/projections/tangent_plane.h"
#include "geo2/transforms/projections/transverse_mercator.h"
#include "geo2/wkt/projection_factory.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <numbers>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace Vyk::geo2::projection_factory_tests {

constexpr double kDegree = std::numbers::pi / 180.0;

std::unique_ptr<map_projection> build(const std::string& name, const std::string& parameters,
                                      const unit_of_measure& angular = unit_of_measure::degree(),
                                      const unit_of_measure& linear = unit_of_measure::meter(),
                                      const datum_ellipsoid& ellipsoid = datum_ellipsoid::wgs_84(),
                                      std::string* unread = nullptr)
{
    const wkt_object tree(parameters);
    const wkt_parameter_list list(tree);
    projection_factory factory;
    auto projection = factory.create(ellipsoid, name, list, angular, linear, unit_of_measure::unity());
    if (unread != nullptr)
        *unread = factory.unread_parameter();
    return projection;
}

struct ClassCase
{
    const char* name;
    const char* parameters;
    std::optional<std::type_index> type; // none: no projection
    std::int32_t epsg_code;              // 0: not checked
};

const std::type_index tm = typeid(transverse_mercator);
const std::type_index tm_south = typeid(transverse_mercator_south);
const std::type_index merc = typeid(mercator);
const std::type_index pseudo = typeid(pseudo_mercator);
const std::type_index hotine = typeid(hotine_oblique_mercator);
const std::type_index lcc1 = typeid(lambert_conic_conformal_1sp);
const std::type_index lcc2 = typeid(lambert_conic_conformal_2sp);
const std::type_index belgium = typeid(lambert_conic_conformal_2sp_belgium);
const std::type_index michigan = typeid(lambert_conic_conformal_2sp_michigan);
const std::type_index polar = typeid(polar_stereographic);
const std::type_index stereo = typeid(stereographic);

constexpr const char* kLcc = R"(PARAMETER["standard_parallel_1",49],PARAMETER["standard_parallel_2",44],)"
                             R"(PARAMETER["latitude_of_origin",46.5],PARAMETER["central_meridian",3],)"
                             R"(PARAMETER["false_easting",700000],PARAMETER["false_northing",6600000])";
constexpr const char* kHotine = R"(PARAMETER["latitude_of_center",4],PARAMETER["longitude_of_center",115],)"
                                R"(PARAMETER["azimuth",53.31582047222222],PARAMETER["scale_factor",0.99984])";

const ClassCase class_cases[] = {
    // Ellipsoidal at the origin too (EPSG 3395 as GDAL writes it).
    {"Mercator_1SP", R"(PARAMETER["scale_factor",1])", merc, 9804},
    {"Mercator_1SP", R"(PARAMETER["scale_factor",1],PARAMETER["false_easting",0])", merc, 9804},
    {"Mercator_1SP", R"(PARAMETER["latitude_of_origin",0],PARAMETER["scale_factor",1])", merc, 9804},
    {"Mercator_1SP", R"(PARAMETER["central_meridian",110],PARAMETER["scale_factor",0.997])", merc, 9804},
    {"Mercator_2SP", R"(PARAMETER["latitude_of_false_origin",0],PARAMETER["standard_parallel_1",42])", merc, 1108},
    {"Mercator_2SP", R"(PARAMETER["standard_parallel_1",42])", merc, 9805},
    {"Mercator (Variant B)", R"(PARAMETER["standard_parallel_1",42])", merc, 9805},
    {"Mercator_Variant_C", R"(PARAMETER["standard_parallel_1",42])", merc, 1108},
    {"Mercator (Variant C)", R"(PARAMETER["standard_parallel_1",42])", merc, 1108},
    {"Mercator", R"(PARAMETER["standard_parallel_1",42])", merc, 9805},
    {"Mercator", R"(PARAMETER["scale_factor",0.997])", merc, 9804},
    {"Transverse_Mercator", R"(PARAMETER["central_meridian",3],PARAMETER["scale_factor",0.9996])", tm, 9807},
    {"Transverse_Mercator_South_Orientated", R"(PARAMETER["central_meridian",25])", tm_south, 9808},
    {"Transverse Mercator South", R"(PARAMETER["central_meridian",25])", tm, 9807},
    {"Hotine_Oblique_Mercator", kHotine, hotine, 9812},
    {"Hotine_Oblique_Mercator_Azimuth_Center", kHotine, hotine, 9815},
    {"Oblique_Mercator", kHotine, hotine, 9815},
    {"Hotine Oblique Mercator (Variant B)", kHotine, hotine, 9815},
    {"Swiss Oblique Cylindrical", R"(PARAMETER["latitude_of_center",46.95],PARAMETER["longitude_of_center",7.43])",
     hotine, 9814},
    {"Hotine Oblique Mercator (Variant C)", R"(PARAMETER["latitude_of_center",46.95])", hotine, 9814},
    {"Lambert_Conformal_Conic", kLcc, lcc2, 9802},
    {"Lambert_Conformal_Conic", R"(PARAMETER["standard_parallel_1",49],PARAMETER["latitude_of_origin",49])", lcc1,
     9801},
    {"Lambert_Conformal_Conic_1SP", R"(PARAMETER["latitude_of_origin",49])", lcc1, 9801},
    {"Lambert_Conformal_Conic_2SP", kLcc, lcc2, 9802},
    {"Lambert Conic Conformal (1SP West Orientated)", R"(PARAMETER["latitude_of_origin",49])",
     typeid(lambert_conic_conformal_1sp_west), 0},
    {"Lambert Conic Near-Conformal", R"(PARAMETER["latitude_of_origin",49])", std::nullopt, 0},
    {"Lambert Conic Conformal (Variant B)", kLcc, std::nullopt, 0},
    {"Lambert Cylindrical", kLcc, std::nullopt, 0},
    {"Lambert_Azimuthal_Equal_Area", R"(PARAMETER["latitude_of_center",52],PARAMETER["longitude_of_center",10])",
     typeid(lambert_azimuthal_equal_area), 9820},
    {"Lambert_Conformal_Conic_2SP_Belgium", kLcc, belgium, 9803},
    {"Lambert_Conformal_Conic_2SP_Michigan", kLcc, michigan, 1051},
    {"Lambert_Conformal_Conic_2SP_Michigan_Belgium", kLcc, belgium, 9803},
    {"Albers_Conic_Equal_Area", kLcc, typeid(albers_equal_area), 9822},
    {"Polar_Stereographic", R"(PARAMETER["standard_parallel_1",-71],PARAMETER["central_meridian",70])", polar, 9829},
    {"Polar_Stereographic", R"(PARAMETER["latitude_of_origin",90],PARAMETER["scale_factor",0.994])", polar, 9810},
    {"Polar_Stereographic", R"(PARAMETER["latitude_of_origin",-90],PARAMETER["scale_factor",0.994])", polar, 9810},
    {"Polar_Stereographic", R"(PARAMETER["scale_factor",0.994])", polar, 9810},
    {"Polar Stereographic (Variant B)", R"(PARAMETER["latitude_of_origin",90])", polar, 9829},
    {"Polar Stereographic (Variant C)", R"(PARAMETER["standard_parallel_1",-67])", polar, 9830},
    {"Polar Stereographic (Variant A)", R"(PARAMETER["latitude_of_origin",-71])", polar, 9810},
    {"Stereographic_North_Pole", R"(PARAMETER["standard_parallel_1",71])", polar, 9829},
    {"Oblique_Stereographic", R"(PARAMETER["latitude_of_origin",52])", stereo, 9809},
    {"Double_Stereographic", R"(PARAMETER["latitude_of_origin",52])", stereo, 9809},
    {"Stereographic", R"(PARAMETER["latitude_of_origin",52])", stereo, 9809},
    {"New_Zealand_Map_Grid", R"(PARAMETER["latitude_of_origin",-41],PARAMETER["central_meridian",173])",
     typeid(new_zealand_map_grid), 9811},
    {"Equidistant_Cylindrical", R"(PARAMETER["false_easting",0.5])", typeid(equidistant_cylindrical), 0},
    {"Equirectangular (Spherical Earth)", "", typeid(equidistant_cylindrical_spherical), 0},
    {"Equidistant_Cylindrical_Spherical", R"(PARAMETER["radius_of_auxiliary_sphere",6371007])",
     typeid(equidistant_cylindrical_spherical), 0},
    {"Cassini_Soldner", R"(PARAMETER["latitude_of_origin",10.44],PARAMETER["central_meridian",-61.33])",
     typeid(cassini_soldner), 9806},
    {"Hyperbolic_Cassini_Soldner", R"(PARAMETER["latitude_of_origin",-16.25])", std::nullopt, 0},
    {"Polyconic", R"(PARAMETER["central_meridian",-54])", typeid(american_polyconic), 9818},
    {"Plate_Carree", "", typeid(plate_carree), 0},
    // ESRI's, with parameters: PROJ's eqc on a sphere of radius a.
    {"Plate_Carree", R"(PARAMETER["false_easting",1000])", typeid(equidistant_cylindrical_spherical), 1029},
    {"Pseudo_Plate_Carree", "", typeid(plate_carree), 0},
    {"Tangent_Plane", R"(PARAMETER["latitude_of_origin",52])", typeid(tangent_plane), 0},
    {"British_National_Grid", R"(PARAMETER["latitude_of_origin",49])", tm, 9807},
    {"Gauss_Kruger", R"(PARAMETER["central_meridian",9])", tm, 9807},
    {"Gauss_Boaga", R"(PARAMETER["central_meridian",9])", tm, 9807},
    {"Gauss", R"(PARAMETER["central_meridian",9])", std::nullopt, 0},
    {"Popular_Visualisation_Pseudo_Mercator", "", pseudo, 0},
    {"Google", "", pseudo, 0},
    {"", "", std::nullopt, 0},
    {"Robinson", "", std::nullopt, 0},
    // Neither is a near relative: not Hotine's oblique Mercator, not one TM.
    {"Laborde_Oblique_Mercator", kHotine, std::nullopt, 0},
    {"Laborde Oblique Mercator", kHotine, std::nullopt, 0},
    {"Transverse_Mercator_Zoned_Grid_System",
     R"(PARAMETER["Initial longitude",-180],PARAMETER["Zone width",6],PARAMETER["Scale factor at natural origin",0.9996])",
     std::nullopt, 0},
};

TEST(ProjectionFactory, NamesAndParametersChooseTheClass)
{
    for (const auto& c : class_cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.parameters);
        const auto projection = build(c.name, c.parameters);
        if (!c.type) {
            EXPECT_EQ(projection, nullptr);
            continue;
        }
        ASSERT_NE(projection, nullptr);
        EXPECT_EQ(std::type_index(typeid(*projection)), *c.type);
        if (c.epsg_code != 0) {
            EXPECT_EQ(projection->epsg_code(), c.epsg_code);
        }
    }
}

TEST(ProjectionFactory, AnglesAndScaleReachTheProjection)
{
    const auto hotine_a = build("Hotine_Oblique_Mercator", kHotine);
    EXPECT_DOUBLE_EQ(hotine_a->rectified_grid_angle(), 53.31582047222222 * kDegree);
    // Without a rectified grid angle the grid follows the azimuth (ESRI's
    // Swiss texts leave it out).
    const auto hotine_b = build("Oblique_Mercator", kHotine);
    EXPECT_DOUBLE_EQ(hotine_b->rectified_grid_angle(), 53.31582047222222 * kDegree);
    // The Swiss form's initial line runs east whatever a text says; one
    // that says so is read, one that says otherwise is refused (below).
    const auto swiss = build("Swiss Oblique Cylindrical", R"(PARAMETER["azimuth",90])");
    ASSERT_NE(swiss, nullptr);
    EXPECT_DOUBLE_EQ(swiss->azimuth(), std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(swiss->rectified_grid_angle(), std::numbers::pi / 2);
    const auto cylinder = build("Equidistant_Cylindrical", R"(PARAMETER["scale_factor",1])");
    ASSERT_NE(cylinder, nullptr);
    EXPECT_EQ(cylinder->scale_factor(), 1.0);
}

TEST(ProjectionFactory, UnitsOfValues)
{
    const auto degree = build("Transverse_Mercator", R"(PARAMETER["central_meridian",3])");
    EXPECT_DOUBLE_EQ(degree->origin().first, 0.05235987755982988);
    const auto grad = build("Transverse_Mercator", R"(PARAMETER["central_meridian",3,UNIT["grad",0.015707963267949]])");
    EXPECT_NEAR(grad->origin().first, 0.047123889803847, 1e-15);
    const auto bare =
        build("Transverse_Mercator", R"(PARAMETER["central_meridian",0.5])", unit_of_measure(), unit_of_measure());
    EXPECT_DOUBLE_EQ(bare->origin().first, 0.5);
    const auto feet = build("Transverse_Mercator", R"(PARAMETER["false_easting",6561666.667])",
                            unit_of_measure::degree(), unit_of_measure::us_survey_foot());
    EXPECT_NEAR(feet->false_origin().first, 2000000.0001016, 1e-7);
}

// A value that is not a number, quoted or bare, makes no projection: read as
// 0 it would give another one.
TEST(ProjectionFactory, ValueThatIsNotANumberIsRefused)
{
    for (const char* parameter : {R"(PARAMETER["false_easting","12abc"])", R"(PARAMETER["central_meridian",abc])",
                                  R"(PARAMETER["central_meridian",1e999])"}) {
        SCOPED_TRACE(parameter);
        const wkt_object tree(std::string(R"(PARAMETER["latitude_of_origin",0],)") + parameter);
        const wkt_parameter_list list(tree);
        projection_factory factory;
        EXPECT_EQ(factory.create(datum_ellipsoid::wgs_84(), "Transverse_Mercator", list, unit_of_measure::degree(),
                                 unit_of_measure::meter(), unit_of_measure::unity()),
                  nullptr);
        ASSERT_NE(factory.not_a_number(), nullptr);
        EXPECT_EQ(factory.not_a_number()->name, tree.child_at(1)->first_value());
    }
}

// cs2cs +proj=longlat +datum=WGS84 +to +proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=70 +x_0=6000000 +y_0=6000000
//   +datum=WGS84 -f %.4f  <<< "120 -75"   ->  7255380.7933  7053389.5606
// cs2cs +proj=longlat +datum=WGS84 +to +proj=stere +lat_0=90 +lon_0=0 +k=0.994 +x_0=2000000 +y_0=2000000
//   +datum=WGS84 -f %.4f  <<< "44 73"     ->  3320416.7474  632668.4313
TEST(ProjectionFactory, PolarStereographicOfOtherPrograms)
{
    const auto b =
        build("Polar_Stereographic", R"(PARAMETER["latitude_of_origin",-71],PARAMETER["central_meridian",70],)"
                                     R"(PARAMETER["false_easting",6000000],PARAMETER["false_northing",6000000])");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->epsg_code(), 9829);
    const point3 south = b->apply({120 * kDegree, -75 * kDegree, 0.0});
    EXPECT_NEAR(south.x, 7255380.7933, 1e-3);
    EXPECT_NEAR(south.y, 7053389.5606, 1e-3);

    const auto a = build("Polar_Stereographic", R"(PARAMETER["latitude_of_origin",90],PARAMETER["central_meridian",0],)"
                                                R"(PARAMETER["scale_factor",0.994],PARAMETER["false_easting",2000000],)"
                                                R"(PARAMETER["false_northing",2000000])");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->epsg_code(), 9810);
    const point3 north = a->apply({44 * kDegree, 73 * kDegree, 0.0});
    EXPECT_NEAR(north.x, 3320416.7474, 1e-3);
    EXPECT_NEAR(north.y, 632668.4313, 1e-3);
}

struct OracleCase
{
    const char* name;
    const char* parameters;
    struct Point
    {
        double longitude, latitude, x, y;
    };
    Point points[3];
};

// The values of PROJ, frozen: the command for each row above it, the input
// longitude and latitude in degrees and PROJ's easting and northing (for
// +axis=wsu westing and southing, as the south-orientated class gives them).
// Belgium and Michigan are left out: PROJ builds them as the plain 2SP; so
// is the ellipsoidal equidistant cylindrical, which PROJ's eqc computes on a
// sphere of the semi-major axis.
const OracleCase oracle_cases[] = {
    // cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=tmerc +lat_0=0 +lon_0=3 +k=0.9996 +x_0=500000 +y_0=0
    // +datum=WGS84
    //   2 45 -> 421184.6971 4983436.7683
    //   4 50 -> 571666.4475 5539109.8153
    //   3.5 60 -> 527888.6639 6651516.5756
    {"Transverse_Mercator",
     R"(PARAMETER["central_meridian",3],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000])",
     {{2, 45, 421184.6971, 4983436.7683}, {4, 50, 571666.4475, 5539109.8153}, {3.5, 60, 527888.6639, 6651516.5756}}},
    // cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=tmerc +lat_0=0 +lon_0=25 +k=1 +x_0=0 +y_0=0 +axis=wsu
    // +datum=WGS84
    //   24 -26 -> 100120.8665 2877217.6117
    //   26 -30 -> -96488.7481 3320534.4365
    //   25.5 -33 -> -46726.8506 3652859.0883
    {"Transverse_Mercator_South_Orientated",
     R"(PARAMETER["central_meridian",25],PARAMETER["scale_factor",1])",
     {{24, -26, 100120.8665, 2877217.6117},
      {26, -30, -96488.7481, 3320534.4365},
      {25.5, -33, -46726.8506, 3652859.0883}}},
    // cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=merc +lon_0=110 +k=0.997 +x_0=3900000 +y_0=900000 +datum=WGS84
    //   110 -6 -> 3900000.0000 237316.2074
    //   120 3 -> 5009855.3232 1230880.9046
    //   105 -2 -> 3345072.3384 679469.5051
    {"Mercator_1SP",
     R"(PARAMETER["central_meridian",110],PARAMETER["scale_factor",0.997],PARAMETER["false_easting",3900000],PARAMETER["false_northing",900000])",
     {{110, -6, 3900000.0000, 237316.2074},
      {120, 3, 5009855.3232, 1230880.9046},
      {105, -2, 3345072.3384, 679469.5051}}},
    // cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=merc +lon_0=51 +lat_ts=42 +x_0=0 +y_0=0 +datum=WGS84
    //   53 53 -> 165701.5232 5171757.9695
    //   40 45 -> -911358.3774 4161383.7954
    //   60 30 -> 745656.8543 2591657.7201
    {"Mercator_2SP",
     R"(PARAMETER["central_meridian",51],PARAMETER["standard_parallel_1",42])",
     {{53, 53, 165701.5232, 5171757.9695}, {40, 45, -911358.3774, 4161383.7954}, {60, 30, 745656.8543, 2591657.7201}}},
    // cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=merc +lon_0=51 +lat_ts=42 +x_0=100000 +y_0=200000 +datum=WGS84
    //   minus the output of '51 42' (100000.0000 4019830.9432) plus (100000 200000): the false origin of variant C
    //   53 53 -> 265701.5232 5371757.9695
    //   40 45 -> -811358.3774 4361383.7954
    //   60 30 -> 845656.8543 2791657.7201
    {"Mercator_Variant_C",
     R"(PARAMETER["central_meridian",51],PARAMETER["standard_parallel_1",42],PARAMETER["latitude_of_false_origin",42],PARAMETER["false_easting",100000],PARAMETER["false_northing",200000])",
     {{53, 53, 265701.5232, 1551927.0263}, {40, 45, -811358.3774, 541552.8522}, {60, 30, 845656.8543, -1028173.2231}}},
    // cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=omerc +no_uoff +lat_0=4 +lonc=115 +alpha=53.31582047222222
    // +gamma=53.13010236111111 +k=0.99984 +x_0=590476.87 +y_0=442857.65 +datum=WGS84
    //   115 4 -> 1180998.1618 885748.6187
    //   117 5.5 -> 1402068.7916 1052615.7562
    //   113 2 -> 959187.5763 664145.6704
    {"Hotine_Oblique_Mercator",
     R"(PARAMETER["latitude_of_center",4],PARAMETER["longitude_of_center",115],PARAMETER["azimuth",53.31582047222222],PARAMETER["rectified_grid_angle",53.13010236111111],PARAMETER["scale_factor",0.99984],PARAMETER["false_easting",590476.87],PARAMETER["false_northing",442857.65])",
     {{115, 4, 1180998.1618, 885748.6187}, {117, 5.5, 1402068.7916, 1052615.7562}, {113, 2, 959187.5763, 664145.6704}}},
    // cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047222222
    // +gamma=53.13010236111111 +k=0.99984 +x_0=590476.87 +y_0=442857.65 +datum=WGS84
    //   115 4 -> 590476.8700 442857.6500
    //   117 5.5 -> 811547.4998 609724.7875
    //   113 2 -> 368666.2845 221254.7016
    {"Hotine_Oblique_Mercator_Azimuth_Center",
     R"(PARAMETER["latitude_of_center",4],PARAMETER["longitude_of_center",115],PARAMETER["azimuth",53.31582047222222],PARAMETER["rectified_grid_angle",53.13010236111111],PARAMETER["scale_factor",0.99984],PARAMETER["false_easting",590476.87],PARAMETER["false_northing",442857.65])",
     {{115, 4, 590476.8700, 442857.6500}, {117, 5.5, 811547.4998, 609724.7875}, {113, 2, 368666.2845, 221254.7016}}},
    // cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=somerc +lat_0=46.95240555555556 +lon_0=7.439583333333333
    // +k_0=1 +x_0=600000 +y_0=200000 +datum=WGS84
    //   7 46.5 -> 566255.5730 149802.1906
    //   8.5 47.2 -> 680347.9063 228069.1043
    //   6.5 46.3 -> 527608.2050 127908.5240
    {"Swiss Oblique Cylindrical",
     R"(PARAMETER["latitude_of_center",46.95240555555556],PARAMETER["longitude_of_center",7.439583333333333],PARAMETER["false_easting",600000],PARAMETER["false_northing",200000])",
     {{7, 46.5, 566255.5730, 149802.1906},
      {8.5, 47.2, 680347.9063, 228069.1043},
      {6.5, 46.3, 527608.2050, 127908.5240}}},
    // cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=2.337229166666667
    // +k_0=0.99987742 +x_0=600000 +y_0=2200000 +datum=WGS84
    //   2 46 -> 573877.8728 2111136.7660
    //   5 48 -> 798691.6246 2336773.7664
    //   -1 45.5 -> 339212.5800 2061042.1575
    {"Lambert_Conformal_Conic_1SP",
     R"(PARAMETER["latitude_of_origin",46.8],PARAMETER["central_meridian",2.337229166666667],PARAMETER["scale_factor",0.99987742],PARAMETER["false_easting",600000],PARAMETER["false_northing",2200000])",
     {{2, 46, 573877.8728, 2111136.7660}, {5, 48, 798691.6246, 2336773.7664}, {-1, 45.5, 339212.5800, 2061042.1575}}},
    // cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000
    // +y_0=6600000 +datum=WGS84
    //   2 46 -> 622609.1200 6544963.9106
    //   7 49 -> 992562.0106 6885198.4394
    //   -3 43 -> 210788.1849 6229779.1489
    {"Lambert_Conformal_Conic_2SP",
     R"(PARAMETER["standard_parallel_1",49],PARAMETER["standard_parallel_2",44],PARAMETER["latitude_of_origin",46.5],PARAMETER["central_meridian",3],PARAMETER["false_easting",700000],PARAMETER["false_northing",6600000])",
     {{2, 46, 622609.1200, 6544963.9106}, {7, 49, 992562.0106, 6885198.4394}, {-3, 43, 210788.1849, 6229779.1489}}},
    // cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000
    // +datum=WGS84
    //   5 50 -> 3962799.4510 2999718.8532
    //   20 60 -> 4878271.2213 4139313.2586
    //   -5 40 -> 3042765.8358 2005271.6752
    {"Lambert_Azimuthal_Equal_Area",
     R"(PARAMETER["latitude_of_center",52],PARAMETER["longitude_of_center",10],PARAMETER["false_easting",4321000],PARAMETER["false_northing",3210000])",
     {{5, 50, 3962799.4510, 2999718.8532}, {20, 60, 4878271.2213, 4139313.2586}, {-5, 40, 3042765.8358, 2005271.6752}}},
    // cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=aea +lat_0=23 +lon_0=-96 +lat_1=29.5 +lat_2=45.5 +x_0=0 +y_0=0
    // +datum=WGS84
    //   -100 35 -> -361961.7765 1334419.5070
    //   -80 40 -> 1347574.6265 2000686.6141
    //   -120 45 -> -1869811.8920 2683087.8654
    {"Albers_Conic_Equal_Area",
     R"(PARAMETER["standard_parallel_1",29.5],PARAMETER["standard_parallel_2",45.5],PARAMETER["latitude_of_origin",23],PARAMETER["central_meridian",-96])",
     {{-100, 35, -361961.7765, 1334419.5070},
      {-80, 40, 1347574.6265, 2000686.6141},
      {-120, 45, -1869811.8920, 2683087.8654}}},
    // cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=sterea +lat_0=52.15616055555555 +lon_0=5.38763888888889
    // +k=0.9999079 +x_0=155000 +y_0=463000 +datum=WGS84
    //   5 52 -> 128380.2207 445696.8218
    //   6.5 53.2 -> 229332.4953 579725.0153
    //   4 51.5 -> 58651.3808 390916.1208
    {"Oblique_Stereographic",
     R"(PARAMETER["latitude_of_origin",52.15616055555555],PARAMETER["central_meridian",5.38763888888889],PARAMETER["scale_factor",0.9999079],PARAMETER["false_easting",155000],PARAMETER["false_northing",463000])",
     {{5, 52, 128380.2207, 445696.8218}, {6.5, 53.2, 229332.4953, 579725.0153}, {4, 51.5, 58651.3808, 390916.1208}}},
    // cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=stere +lat_0=90 +lon_0=0 +k=0.994 +x_0=2000000 +y_0=2000000
    // +datum=WGS84
    //   44 73 -> 3320416.7474 632668.4313
    //   -100 80 -> 903957.0916 2193261.9368
    //   170 65 -> 2489463.3543 4775884.6228
    {"Polar_Stereographic",
     R"(PARAMETER["latitude_of_origin",90],PARAMETER["central_meridian",0],PARAMETER["scale_factor",0.994],PARAMETER["false_easting",2000000],PARAMETER["false_northing",2000000])",
     {{44, 73, 3320416.7474, 632668.4313},
      {-100, 80, 903957.0916, 2193261.9368},
      {170, 65, 2489463.3543, 4775884.6228}}},
    // cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=70 +x_0=6000000
    // +y_0=6000000 +datum=WGS84
    //   120 -75 -> 7255380.7933 7053389.5606
    //   0 -80 -> 4976506.1028 6372521.3135
    //   -100 -68 -> 5579949.4152 3617774.7549
    {"Polar_Stereographic",
     R"(PARAMETER["standard_parallel_1",-71],PARAMETER["central_meridian",70],PARAMETER["false_easting",6000000],PARAMETER["false_northing",6000000])",
     {{120, -75, 7255380.7933, 7053389.5606},
      {0, -80, 4976506.1028, 6372521.3135},
      {-100, -68, 5579949.4152, 3617774.7549}}},
    // cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=stere +lat_0=-90 +lat_ts=-67 +lon_0=140 +x_0=300000
    // +y_0=200000 +datum=WGS84
    //   minus the output of '140 -67' (300000.0000 2699235.0078) plus (300000 200000): the false origin of variant C
    //   140.5 -66.5 -> 322296.6820 2754946.6941
    //   139 -67.5 -> 257354.6714 2643149.2388
    //   141 -65 -> 347524.0606 2922651.6111
    {"Polar Stereographic (Variant C)",
     R"(PARAMETER["standard_parallel_1",-67],PARAMETER["central_meridian",140],PARAMETER["false_easting",300000],PARAMETER["false_northing",200000])",
     {{140.5, -66.5, 322296.6820, 255711.6863},
      {139, -67.5, 257354.6714, 143914.2310},
      {141, -65, 347524.0606, 423416.6033}}},
    // cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=cass +lat_0=10.44166666666667 +lon_0=-61.33333333333334
    // +x_0=86501.46392052 +y_0=65379.0134283 +datum=WGS84
    //   -61.5 10.5 -> 68256.8640 71836.1551
    //   -60.8 10.1 -> 144957.7984 27635.1178
    //   -61.9 10.8 -> 24530.5097 105072.4087
    {"Cassini_Soldner",
     R"(PARAMETER["latitude_of_origin",10.44166666666667],PARAMETER["central_meridian",-61.33333333333334],PARAMETER["false_easting",86501.46392052],PARAMETER["false_northing",65379.0134283])",
     {{-61.5, 10.5, 68256.8640, 71836.1551},
      {-60.8, 10.1, 144957.7984, 27635.1178},
      {-61.9, 10.8, 24530.5097, 105072.4087}}},
    // cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=poly +lat_0=0 +lon_0=-54 +x_0=5000000 +y_0=10000000
    // +datum=WGS84
    //   -50 -10 -> 5438546.7142 8891486.8987
    //   -60 -25 -> 4394497.1634 7220544.9311
    //   -45 2 -> 6001264.1686 10223893.9254
    {"Polyconic",
     R"(PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",-54],PARAMETER["false_easting",5000000],PARAMETER["false_northing",10000000])",
     {{-50, -10, 5438546.7142, 8891486.8987},
      {-60, -25, 4394497.1634, 7220544.9311},
      {-45, 2, 6001264.1686, 10223893.9254}}},
    // cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=webmerc +lat_0=0 +lon_0=0 +x_0=0 +y_0=0 +datum=WGS84
    //   10 20 -> 1113194.9079 2273030.9270
    //   -120 -45 -> -13358338.8952 -5621521.4862
    //   170 70 -> 18924313.4349 11068715.6594
    {"Popular_Visualisation_Pseudo_Mercator",
     R"(PARAMETER["central_meridian",0])",
     {{10, 20, 1113194.9079, 2273030.9270},
      {-120, -45, -13358338.8952, -5621521.4862},
      {170, 70, 18924313.4349, 11068715.6594}}},

};

TEST(ProjectionFactory, MapsAsProjDoes)
{
    for (const auto& c : oracle_cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.parameters);
        const auto projection = build(c.name, c.parameters);
        ASSERT_NE(projection, nullptr);
        for (const auto& p : c.points) {
            const point3 out = projection->apply({p.longitude * kDegree, p.latitude * kDegree, 0.0});
            EXPECT_NEAR(out.x, p.x, 1e-3) << p.longitude << " " << p.latitude;
            EXPECT_NEAR(out.y, p.y, 1e-3) << p.longitude << " " << p.latitude;
        }
    }
}

// The New Zealand map grid is defined on the International 1924 ellipsoid:
// cs2cs -f %.4f +proj=longlat +ellps=intl +to +proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +ellps=intl
//   174.8 -36.9 -> 2670819.2504 6476598.6515
//   172.6 -43.5 -> 2477671.2425 5745380.1557
//   175 -41.3   -> 2677486.4080 5987915.6261
TEST(ProjectionFactory, NewZealandMapGridMapsAsProjDoes)
{
    const wkt_object tree(std::string(R"(PARAMETER["latitude_of_origin",-41],PARAMETER["central_meridian",173],)"
                                      R"(PARAMETER["false_easting",2510000],PARAMETER["false_northing",6023150])"));
    const wkt_parameter_list list(tree);
    projection_factory factory;
    const auto grid = factory.create(datum_ellipsoid::international_1924(), "New_Zealand_Map_Grid", list,
                                     unit_of_measure::degree(), unit_of_measure::meter(), unit_of_measure::unity());
    ASSERT_NE(grid, nullptr);
    const double cases[][4] = {{174.8, -36.9, 2670819.2504, 6476598.6515},
                               {172.6, -43.5, 2477671.2425, 5745380.1557},
                               {175, -41.3, 2677486.4080, 5987915.6261}};
    for (const auto& c : cases) {
        const point3 out = grid->apply({c[0] * kDegree, c[1] * kDegree, 0.0});
        EXPECT_NEAR(out.x, c[2], 1e-3) << c[0] << " " << c[1];
        EXPECT_NEAR(out.y, c[3], 1e-3) << c[0] << " " << c[1];
    }
}

// A parameter the method does not read is not dropped: the text is
// refused, naming it. One whose value changes nothing (a scale factor of 1,
// an offset of 0) may stand unread.
TEST(ProjectionFactory, RefusesAParameterTheMethodDoesNotRead)
{
    const struct
    {
        const char* name;
        const char* parameters;
        const char* unread; // null: read
    } cases[] = {
        {"Transverse_Mercator", R"(PARAMETER["central_meridian",3],PARAMETER["Zone width",6])", "zone_width"},
        {"Transverse_Mercator", R"(PARAMETER["central_meridian",3],PARAMETER["false_eastings",500000])",
         "false_eastings"},
        {"Equidistant_Cylindrical", R"(PARAMETER["scale_factor",0.5])", "scale_factor"},
        {"Swiss Oblique Cylindrical", R"(PARAMETER["azimuth",10])", "azimuth"},
        // A lone standard parallel away from the origin's is a cone the 1SP form is not.
        {"Lambert_Conformal_Conic", R"(PARAMETER["standard_parallel_1",49],PARAMETER["latitude_of_origin",46])",
         "standard_parallel_1"},
        {"Pseudo_Plate_Carree", R"(PARAMETER["false_easting",1000])", "false_easting"},
        {"Polar_Stereographic", R"(PARAMETER["latitude_of_origin",-71],PARAMETER["scale_factor",0.99])",
         "scale_factor"},
        {"Polar_Stereographic", R"(PARAMETER["latitude_of_origin",-71],PARAMETER["scale_factor",1])", nullptr},
        {"Mercator_2SP", R"(PARAMETER["standard_parallel_1",42],PARAMETER["latitude_of_origin",0])", nullptr},
        {"Transverse_Mercator", R"(PARAMETER["semi_major",6378137],PARAMETER["central_meridian",3])", nullptr},
        {"Equidistant_Cylindrical", R"(PARAMETER["scale_factor",1])", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.parameters);
        std::string unread;
        const auto projection = build(c.name, c.parameters, unit_of_measure::degree(), unit_of_measure::meter(),
                                      datum_ellipsoid::wgs_84(), &unread);
        if (c.unread == nullptr) {
            EXPECT_NE(projection, nullptr);
            EXPECT_EQ(unread, "");
        } else {
            EXPECT_EQ(projection, nullptr);
            EXPECT_EQ(unread, c.unread);
        }
    }
}

// PROJ writes a method WKT1 has no words for with the EPSG parameter names.
// Polar stereographic variant C, the guidance note's example (Petrels 1972 /
// Terre Adelie, EPSG 2985, as projinfo -o WKT1_GDAL writes it):
// 66°36'18.820"S 140°04'17.040"E -> E 303169.522 N 244055.721.
// LCC west orientated (EPSG 3052): the same as the library's own names.
TEST(ProjectionFactory, ReadsEpsgParameterNames)
{
    const auto terre_adelie = build("Polar_Stereographic_(variant_C)",
                                    R"(PARAMETER["Latitude of standard parallel",-67],PARAMETER["Longitude of origin",140],)"
                                    R"(PARAMETER["Easting at false origin",300000],)"
                                    R"(PARAMETER["Northing at false origin",200000])",
                                    unit_of_measure::degree(), unit_of_measure::meter(),
                                    datum_ellipsoid::international_1924());
    ASSERT_NE(terre_adelie, nullptr);
    const point3 example = terre_adelie->apply(
        {(140.0 + 4.0 / 60.0 + 17.040 / 3600.0) * kDegree, -(66.0 + 36.0 / 60.0 + 18.820 / 3600.0) * kDegree, 0.0});
    EXPECT_NEAR(example.x, 303169.522, 1e-3);
    EXPECT_NEAR(example.y, 244055.721, 1e-3);

    const struct
    {
        const char* name;
        const char* epsg_names;
        const char* own_names;
        double longitude, latitude; // degrees; and 1 degree west and south of it
    } cases[] = {
        {"Lambert_Conic_Conformal_(West_Orientated)",
         R"(PARAMETER["Latitude of natural origin",65],PARAMETER["Longitude of natural origin",-19.022125],)"
         R"(PARAMETER["Scale factor at natural origin",0.9999],PARAMETER["False easting",50000],)"
         R"(PARAMETER["False northing",20000])",
         R"(PARAMETER["latitude_of_origin",65],PARAMETER["central_meridian",-19.022125],)"
         R"(PARAMETER["scale_factor",0.9999],PARAMETER["false_easting",50000],PARAMETER["false_northing",20000])",
         -19.0, 65.0},
        {"Lambert Conic Conformal (2SP)",
         R"(PARAMETER["Latitude of false origin",46.5],PARAMETER["Longitude of false origin",3],)"
         R"(PARAMETER["Latitude of 1st standard parallel",49],PARAMETER["Latitude of 2nd standard parallel",44],)"
         R"(PARAMETER["Easting at false origin",700000],PARAMETER["Northing at false origin",6600000])",
         kLcc, 3.0, 47.0},
        {"Hotine Oblique Mercator (variant B)",
         R"(PARAMETER["Latitude of projection centre",4],PARAMETER["Longitude of projection centre",115],)"
         R"(PARAMETER["Azimuth of initial line",53.31582047222222],)"
         R"(PARAMETER["Angle from Rectified to Skew Grid",53.13010236111111],)"
         R"(PARAMETER["Scale factor on initial line",0.99984],PARAMETER["Easting at projection centre",590476.87],)"
         R"(PARAMETER["Northing at projection centre",442857.65])",
         R"(PARAMETER["latitude_of_center",4],PARAMETER["longitude_of_center",115],)"
         R"(PARAMETER["azimuth",53.31582047222222],PARAMETER["rectified_grid_angle",53.13010236111111],)"
         R"(PARAMETER["scale_factor",0.99984],PARAMETER["false_easting",590476.87],)"
         R"(PARAMETER["false_northing",442857.65])",
         115.5, 4.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto epsg = build(c.name, c.epsg_names);
        const auto own = build(c.name, c.own_names);
        ASSERT_NE(epsg, nullptr);
        ASSERT_NE(own, nullptr);
        for (const auto& [longitude, latitude] : {std::pair{c.longitude, c.latitude},
                                                  std::pair{c.longitude - 1.0, c.latitude - 1.0}}) {
            const point3 at{longitude * kDegree, latitude * kDegree, 0.0};
            const point3 a = epsg->apply(at);
            const point3 b = own->apply(at);
            EXPECT_NEAR(a.x, b.x, 1e-6) << longitude << " " << latitude;
            EXPECT_NEAR(a.y, b.y, 1e-6) << longitude << " " << latitude;
        }
    }
}

} // namespace Vyk::geo2::projection_factory_tests
