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
                                      const unit_of_measure& linear = unit_of_measure::meter())
{
    const wkt_object tree(parameters);
    const wkt_parameter_list list(tree);
    projection_factory factory;
    return factory.create(datum_ellipsoid::wgs_84(), name, list, angular, linear, unit_of_measure::unity());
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
    {"Mercator_1SP", R"(PARAMETER["scale_factor",1])", pseudo, 0},
    {"Mercator_1SP", R"(PARAMETER["scale_factor",1],PARAMETER["false_easting",0])", pseudo, 0},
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
    {"Equidistant_Cylindrical", R"(PARAMETER["scale_factor",0.5])", typeid(equidistant_cylindrical), 0},
    {"Equirectangular (Spherical Earth)", "", typeid(equidistant_cylindrical_spherical), 0},
    {"Equidistant_Cylindrical_Spherical", R"(PARAMETER["radius_of_auxiliary_sphere",6371007])",
     typeid(equidistant_cylindrical_spherical), 0},
    {"Cassini_Soldner", R"(PARAMETER["latitude_of_origin",10.44],PARAMETER["central_meridian",-61.33])",
     typeid(cassini_soldner), 9806},
    {"Hyperbolic_Cassini_Soldner", R"(PARAMETER["latitude_of_origin",-16.25])", std::nullopt, 0},
    {"Polyconic", R"(PARAMETER["central_meridian",-54])", typeid(american_polyconic), 9818},
    {"Plate_Carree", "", typeid(plate_carree), 0},
    {"Tangent_Plane", R"(PARAMETER["latitude_of_origin",52])", typeid(tangent_plane), 0},
    {"British_National_Grid", R"(PARAMETER["latitude_of_origin",49])", tm, 9807},
    {"Gauss_Kruger", R"(PARAMETER["central_meridian",9])", tm, 9807},
    {"Gauss_Boaga", R"(PARAMETER["central_meridian",9])", tm, 9807},
    {"Gauss", R"(PARAMETER["central_meridian",9])", std::nullopt, 0},
    {"Popular_Visualisation_Pseudo_Mercator", "", pseudo, 0},
    {"Google", "", pseudo, 0},
    {"", "", std::nullopt, 0},
    {"Robinson", "", std::nullopt, 0},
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
        if (c.epsg_code != 0)
            EXPECT_EQ(projection->epsg_code(), c.epsg_code);
    }
}

TEST(ProjectionFactory, AnglesAndScaleReachTheProjection)
{
    const auto hotine_a = build("Hotine_Oblique_Mercator", kHotine);
    EXPECT_DOUBLE_EQ(hotine_a->rectified_grid_angle(), 53.31582047222222 * kDegree);
    const auto hotine_b = build("Oblique_Mercator", kHotine);
    EXPECT_EQ(hotine_b->rectified_grid_angle(), 0.0);
    const auto swiss = build("Swiss Oblique Cylindrical", R"(PARAMETER["azimuth",10])");
    EXPECT_DOUBLE_EQ(swiss->azimuth(), std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(swiss->rectified_grid_angle(), std::numbers::pi / 2);
    const auto cylinder = build("Equidistant_Cylindrical", R"(PARAMETER["scale_factor",0.5])");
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
    const auto text = build("Transverse_Mercator", R"(PARAMETER["false_easting","12abc"])");
    EXPECT_EQ(text->false_origin().first, 0.0);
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

} // namespace Vyk::geo2::projection_factory_tests
