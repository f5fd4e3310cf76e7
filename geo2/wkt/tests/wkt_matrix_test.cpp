// The matrix builders with the worked examples of the EPSG guidance note
// (methods 1033 and 1034), and the values a PARAM_MT hands them.
#include "geo2/operations/point3.h"
#include "geo2/operations/transform.h"
#include "geo2/wkt/wkt_matrix.h"
#include "geo2/wkt/wkt_object.h"
#include "geo2/wkt/wkt_reader.h"

#include <gtest/gtest.h>

namespace Vyk::geo2::wkt_matrix_tests {

// Applies the matrix through the transform it makes and compares each axis within a millimetre,
// the last decimal given in the expected coordinates of the two worked examples.
void expect_maps(const transformation_matrix& matrix, const point3& from, const point3& to)
{
    const auto transform = matrix.make_transform();
    const point3 out = transform->apply(from);
    EXPECT_NEAR(out.x, to.x, 1e-3);
    EXPECT_NEAR(out.y, to.y, 1e-3);
    EXPECT_NEAR(out.z, to.z, 1e-3);
}

// The z rotation of 0.554 arc-seconds is about 2.686e-6 radian. With the position vector sign it
// adds 2.686e-6 * 3657660.66 = 9.824 to y, and the scale of 0.219 ppm adds 0.056, which gives
// 255778.430. The opposite sign would move y the other way by the same 9.824, so this point also
// proves the convention.
TEST(WktMatrix, PositionVectorExample)
{
    const auto matrix = wkt::make_helmert_matrix({0.0, 0.0, 4.5}, {0.0, 0.0, 0.554}, 0.219, unit_of_measure::meter(),
                                                 unit_of_measure::arcsecond(), unit_of_measure::part_per_million(),
                                                 position_vector_convention, 0, authority("EPSG", 1238));
    EXPECT_EQ(matrix->variant(), 2);
    EXPECT_EQ(matrix->epsg_method_code(), 1033);
    EXPECT_EQ(matrix->authority(), authority("EPSG", 1238));
    expect_maps(*matrix, {3657660.66, 255768.55, 5201382.11}, {3657660.774, 255778.430, 5201387.749});
}

// Rotation and scale act on the offset from the pivot, the fourth argument, not on the full
// coordinates. For x the offset is 2550408.96 - 2464351.59 = 86057.37; rotation and scale together
// add about 0.428, and the translation of -270.933 then gives 2550138.455.
TEST(WktMatrix, MolodenskyBadekasCoordinateFrameExample)
{
    const auto matrix = wkt::make_molodensky_badekas_matrix(
        {-270.933, 115.599, -360.226}, {-5.266, -1.238, 2.381}, -5.109, {2464351.59, -5783466.61, 974809.81},
        unit_of_measure::meter(), unit_of_measure::arcsecond(), unit_of_measure::part_per_million(),
        coordinate_frame_convention, 0, authority());
    EXPECT_EQ(matrix->variant(), 3);
    EXPECT_EQ(matrix->epsg_method_code(), 1034);
    expect_maps(*matrix, {2550408.96, -5749912.26, 1054891.11}, {2550138.455, -5749799.870, 1054530.815});
}

TEST(WktMatrix, TranslationsOnly)
{
    const auto matrix = wkt::make_geocentric_translation({-87.0, -98.0, -121.0}, unit_of_measure::meter());
    EXPECT_EQ(matrix->variant(), 1);
    EXPECT_EQ(matrix->epsg_method_code(), 1031);
    // Without rotation or scale this is plain addition: 1 - 87 = -86, 2 - 98 = -96 and 3 - 121 =
    // -118.
    expect_maps(*matrix, {1.0, 2.0, 3.0}, {-86.0, -96.0, -118.0});
}

TEST(WktMatrix, ValuesReadFromParamMtReachTheMatrix)
{
    const wkt_object tree(std::string(R"(PARAMETER["matrix","helmert_ra"],PARAMETER["dx",1],PARAMETER["ez",0.554],)"
                                      R"(PARAMETER["ppm",0.219])"));
    wkt_reader reader;
    // One values object collects the results of the whole loop, since each PARAMETER node supplies
    // just one of the matrix values.
    matrix_values values;
    values.linear_unit = unit_of_measure::meter();
    values.angular_unit = unit_of_measure::arcsecond();
    values.scale_unit = unit_of_measure::part_per_million();
    for (const auto& r : wkt_parameter_list(tree))
        reader.read_matrix_values(r, values);
    const auto matrix = wkt::make_helmert_matrix(values.translation, values.rotation, values.scale_difference,
                                                 values.linear_unit, values.angular_unit, values.scale_unit,
                                                 position_vector_convention, values.rotation_form, authority());
    // The form comes from the "matrix" parameter: helmert_ra reads as 1, whereas the builders
    // called directly in the other tests are given 0.
    EXPECT_EQ(matrix->rotation_form, 1);
    EXPECT_EQ(matrix->translation.x, 1.0);
}

// These citations override the requested convention: position vector and coordinate frame input
// both end up as the RD variant with method 1032. With another citation, as in the position vector
// example, the same builder reports 1033.
TEST(WktMatrix, RdAuthorityGivesTheRdVariant)
{
    for (const auto& citation : {authority("VYK", 59), authority("VYK", 159), authority("EPSG", 9281)}) {
        for (std::int32_t convention : {position_vector_convention, coordinate_frame_convention}) {
            const auto matrix = wkt::make_helmert_matrix({565.04, 49.91, 465.84}, {1.9848, -1.7439, 9.0587}, 4.0772,
                                                         unit_of_measure::meter(), unit_of_measure::arcsecond(),
                                                         unit_of_measure::part_per_million(), convention, 0, citation);
            EXPECT_EQ(matrix->variant(), rd_coordinate_frame_variant);
            EXPECT_EQ(matrix->epsg_method_code(), 1032);
            EXPECT_EQ(matrix->transformation_method_name(), "Coordinate Frame");
        }
    }
}

} // namespace Vyk::geo2::wkt_matrix_tests
