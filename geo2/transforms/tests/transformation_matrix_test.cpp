/*
 * Checks the parameter side of matrix transformations: how translations, rotations, scale, pivot
 * and units become a transform, and which EPSG code and method name describe them. The tests build
 * an item, change it through its setters, then call make_transform and apply the result to a known
 * point, so that a change of units or direction is judged by where the point lands. The later
 * tests use the time-dependent class, which keeps reference values and yearly rates and derives
 * the current parameters from them whenever the observation epoch changes. Affine transforms made
 * on the heap are tested first.
 */
#include "geo2/operations/geo_error.h"
#include "geo2/operations/identity.h"
#include "geo2/transforms/transform_factories.h"
#include "geo2/transforms/transformation_matrix.h"
#include "geo2/transforms/transformation_matrix_epoch.h"
#include "geo2/transforms/transformation_matrix_operation.h"

#include "core/vyk_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace Vyk::geo2::transformation_matrix_tests {

// One tolerance serves the three axes. A tolerance of 0.0 asks for exact equality.
void ExpectPointNear(const point3& got, const point3& want, double tolerance)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// Affine transforms on the heap.

TEST(AffineFactories, TranslationAndItsInverse)
{
    auto t = new_affine_transform(affine(point3{10.0, 20.0, 30.0}));
    // These sums of small whole numbers are exact in double, so no tolerance is needed; the
    // inverse gets a small one.
    ExpectPointNear(t->apply({1.0, 2.0, 3.0}), {11.0, 22.0, 33.0}, 0.0);
    ExpectPointNear(t->inverse()->apply({11.0, 22.0, 33.0}), {1.0, 2.0, 3.0}, 1e-12);
    EXPECT_EQ(t->epsg_code(), 9624);
    EXPECT_EQ(t->method_name(), "Affine Parametric");
    // The same value as make_tag(\"affp\") in the next test: 61, 66, 66 and 70 are the character
    // codes of the four letters.
    EXPECT_EQ(t->tag(), 0x61666670u);
    // The heap copy keeps the matrix on a 16-byte boundary.
    const auto* held = dynamic_cast<const affine*>(t.get());
    // Stops the test here if the object is of another class, before the pointer is used below.
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(held) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(held->matrix.m) % 16, 0u);
}

TEST(AffineFactories, SingularMatrixAppliesButHasNoInverse)
{
    // Applying a matrix needs no inverse, so a zero matrix is accepted and sends every point to
    // the origin. The zero determinant is noticed when inverse is called.
    auto t = new_affine_transform(affine(matrix4::zero()));
    ExpectPointNear(t->apply({1.0, 2.0, 3.0}), {0.0, 0.0, 0.0}, 0.0);
    EXPECT_EQ(t->epsg_code(), 9624);
    EXPECT_EQ(t->method_name(), "Affine Parametric");
    EXPECT_EQ(t->tag(), make_tag("affp"));
    try {
        (void)t->inverse();
        FAIL() << "no exception";
    } catch (const geo_error& e) {
        EXPECT_STREQ(e.what(), "geo2::inverse matrix has zero determinant");
    }
}

TEST(AffineFactories, Identity)
{
    auto t = new_identity_transform();
    // The factory returns the identity class itself and not an affine with a unit matrix, so
    // callers can recognise it by type.
    EXPECT_EQ(t->type(), typeid(identity));
    ExpectPointNear(t->apply({1.0, 2.0, 3.0}), {1.0, 2.0, 3.0}, 0.0);
}

// Matrix transformations.

const point3 kGuidancePoint{3657660.66, 255768.55, 5201382.11};
// PROJ 9.1 cct: +proj=helmert +z=4.5 +rz=0.554 +s=0.219 +convention=position_vector
const point3 kGuidanceResult{3657660.7741, 255778.4300, 5201387.7491};

// The z shift of 4.5 m and the scale of 0.219 ppm are fixed; the tests vary the rest. Convention 1
// is position vector and 0 is coordinate frame. The two forms give results that agree within 1 mm
// at the guidance point.
transformation_matrix seven_parameters(double rz, std::int32_t convention, std::int32_t form)
{
    return transformation_matrix(0.0, 0.0, 4.5, 0.0, 0.0, rz, 0.219, unit_of_measure::meter(),
                                 unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), convention, form);
}

// EPSG guidance note 7-2, method 1034 example.
transformation_matrix molodensky_badekas()
{
    // The seventh to ninth values are the pivot, the point about which rotation and scale work. It
    // comes before the scale in the argument order.
    return transformation_matrix(-270.933, 115.599, -360.226, -5.266, -1.238, 2.381, 2464351.59, -5783466.61, 974809.81,
                                 -5.109, unit_of_measure::meter(), unit_of_measure::arcsecond(),
                                 unit_of_measure::part_per_million(), 0, 0);
}

TEST(TransformationMatrix, DefaultIsTheIdentity)
{
    const transformation_matrix m;
    // Zero parameters make an identity whatever the units are, and make_transform then returns the
    // identity class instead of a matrix.
    EXPECT_TRUE(m.is_identity());
    EXPECT_EQ(m.make_transform()->type(), typeid(identity));
    EXPECT_EQ(m.method_name(), "Identity");
    EXPECT_EQ(m.epsg_method_code(), 0);
    EXPECT_EQ(m.transformation_kind(), 1);
    EXPECT_EQ(m.coordinate_kind(), 4113);
    EXPECT_EQ(m.operation_kind(), 4);
    EXPECT_FALSE(m.is_time_dependent());
    EXPECT_EQ(m.angular_unit().name(), unit_of_measure::arcsecond().name());
    EXPECT_EQ(m.scale_unit().name(), unit_of_measure::part_per_million().name());
    const auto made = make_transformation_matrix();
    EXPECT_TRUE(made->is_identity());
    EXPECT_EQ(made->variant(), 0);
}

TEST(TransformationMatrix, GeocentricTranslations)
{
    const transformation_matrix m(100.0, 0.0, 0.0, unit_of_measure::meter());
    // Rotation, scale and pivot are absent, and that alone selects this code and name; the
    // convention plays no part.
    EXPECT_EQ(m.epsg_method_code(), 1031);
    EXPECT_EQ(m.method_name(), "Geocentric Translations");
    // Applied to the origin, the transform returns the translation itself.
    ExpectPointNear(m.make_transform()->apply({0.0, 0.0, 0.0}), {100.0, 0.0, 0.0}, 1e-12);
}

TEST(TransformationMatrix, RotationConventions)
{
    // X' = X + rZ Y, Y' = -rZ X + Y in coordinate frame; 1" of 6378137 m is 30.9221 m.
    const transformation_matrix frame(0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, unit_of_measure::meter(),
                                      unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), 0, 1);
    // A full rotation by 1\" would shorten X by about 0.00007 m, still inside the tolerance, so
    // the check is about the sign and size of Y.
    ExpectPointNear(frame.make_transform()->apply({6378137.0, 0.0, 0.0}), {6378137.0, -30.9221, 0.0}, 1e-4);
    const transformation_matrix vector(0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, unit_of_measure::meter(),
                                       unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), 1, 1);
    // The same angle under the other convention turns the other way, so just the sign of Y
    // changes.
    ExpectPointNear(vector.make_transform()->apply({6378137.0, 0.0, 0.0}), {6378137.0, 30.9221, 0.0}, 1e-4);
}

TEST(TransformationMatrix, GuidanceNoteExamples)
{
    for (std::int32_t form : {0, 1}) {
        const auto pv = seven_parameters(0.554, 1, form);
        EXPECT_EQ(pv.epsg_method_code(), 1033);
        EXPECT_EQ(pv.method_name(), "Position Vector");
        // Traced for Y: 0.554\" is 2.68587e-6 rad, times X 3657660.66 gives 9.824; the scale adds
        // 0.056; 255768.55 + 9.824 + 0.056 = 255778.430.
        ExpectPointNear(pv.make_transform()->apply(kGuidancePoint), kGuidanceResult, 1e-3);
        // Changing the sign of the angle and the convention together describes the same rotation,
        // so the expected point is the same while code and name differ.
        const auto cf = seven_parameters(-0.554, 0, form);
        EXPECT_EQ(cf.epsg_method_code(), 1032);
        EXPECT_EQ(cf.method_name(), "Coordinate Frame");
        ExpectPointNear(cf.make_transform()->apply(kGuidancePoint), kGuidanceResult, 1e-3);
    }
    const auto mb = molodensky_badekas();
    // A pivot leads to a code of its own, and the method name then states the convention as well.
    EXPECT_EQ(mb.epsg_method_code(), 1034);
    EXPECT_EQ(mb.method_name(), "Molodensky-Badekas Coordinate Frame");
    // PROJ 9.1 cct: +proj=molobadekas ... +convention=coordinate_frame
    ExpectPointNear(mb.make_transform()->apply({2550408.96, -5749912.26, 1054891.11}),
                    {2550138.455, -5749799.870, 1054530.815}, 1e-3);
}

TEST(TransformationMatrix, SwapDirectionMapsBack)
{
    struct swap_case
    {
        transformation_matrix matrix;
        point3 in;
    };
    // Covers both conventions, both forms, a pivot and a plain translation, since a reversal has
    // to treat each of these correctly.
    const swap_case cases[] = {
        {seven_parameters(0.554, 1, 0), kGuidancePoint},
        {seven_parameters(0.554, 1, 1), kGuidancePoint},
        {seven_parameters(-0.554, 0, 0), kGuidancePoint},
        {molodensky_badekas(), {2550408.96, -5749912.26, 1054891.11}},
        {transformation_matrix(100.0, -50.0, 3.0, unit_of_measure::meter()), kGuidancePoint},
    };
    for (const auto& c : cases) {
        const point3 out = c.matrix.make_transform()->apply(c.in);
        // The table entries are const, so the reversal is done on a copy.
        transformation_matrix reversed(c.matrix);
        reversed.swap_direction();
        // The reversed parameters describe a transformation of their own. It brings the point back
        // within 1 mm, which is weaker than an exact matrix inverse.
        ExpectPointNear(reversed.make_transform()->apply(out), c.in, 1e-3);
        reversed.swap_direction();
        // A second swap must return to the first direction, again judged by the point and not by
        // comparing parameters.
        ExpectPointNear(reversed.make_transform()->apply(c.in), out, 1e-3);
    }
}

TEST(TransformationMatrix, LinearUnitChangeKeepsTheTransform)
{
    auto m = seven_parameters(0.554, 1, 0);
    // Gives x a value too, so the unit change is checked on two components.
    m.translation.x = 1.0;
    const point3 before = m.make_transform()->apply(kGuidancePoint);
    m.set_linear_unit(unit_of_measure::foot());
    // The stored number changes so that the length stays the same: 4.5 m becomes about 14.76 ft.
    EXPECT_NEAR(m.translation.z, 4.5 / 0.3048, 1e-12);
    EXPECT_NEAR(m.translation.x, 1.0 / 0.3048, 1e-12);
    EXPECT_EQ(m.linear_unit().name(), unit_of_measure::foot().name());
    // Only the way the translation is written has changed, so the point must land where it did
    // before.
    ExpectPointNear(m.make_transform()->apply(kGuidancePoint), before, 1e-6);
    // The same through the name-and-factor form, and for the angle and scale units.
    m.set_linear_unit("metre", 1.0);
    EXPECT_NEAR(m.translation.z, 4.5, 1e-12);
    m.set_angular_unit(unit_of_measure::radian());
    // The angle is now stored in radians: 0.554 * 4.84813681109536e-6 is about 2.686e-6.
    EXPECT_NEAR(m.rotation.z, 0.554 * 4.84813681109536e-6, 1e-15);
    m.set_scale_unit(unit_of_measure::unity());
    // From parts per million to a plain ratio the number shrinks by a million, so the tolerance
    // has to be far smaller too.
    EXPECT_NEAR(m.scale_difference, 0.219e-6, 1e-18);
    ExpectPointNear(m.make_transform()->apply(kGuidancePoint), before, 1e-6);
}

TEST(TransformationMatrix, NegativeAngularFactorMeansPositionVector)
{
    auto m = seven_parameters(0.554, 0, 0);
    // The sign of the factor is read as a statement about the convention. It is moved to
    // rotation_convention, the stored factor becomes positive and the angle keeps its value of
    // 0.554.
    m.set_angular_unit("arcsecond", -4.84813681109536e-6);
    EXPECT_EQ(m.rotation_convention, 1);
    EXPECT_GT(m.angular_unit().factor(), 0.0);
    EXPECT_NEAR(m.rotation.z, 0.554, 1e-12);
    EXPECT_EQ(m.epsg_method_code(), 1033);
    // The same through the constructor.
    const transformation_matrix built(0.0, 0.0, 4.5, 0.0, 0.0, 0.554, 0.219, unit_of_measure::meter(),
                                      unit_of_measure("arcsecond", "", 2, -4.84813681109536e-6, "", -1),
                                      unit_of_measure::part_per_million(), 0, 0);
    // The constructor was given convention 0, but the negative unit factor overrides it.
    EXPECT_EQ(built.rotation_convention, 1);
    ExpectPointNear(built.make_transform()->apply(kGuidancePoint), kGuidanceResult, 1e-3);
}

TEST(TransformationMatrix, ConventionsOtherThanZeroAreStoredAsOne)
{
    const auto m = seven_parameters(0.554, 7, 0);
    // Code that compares the convention with 1 can rely on this: the 7 passed in is not kept.
    EXPECT_EQ(m.rotation_convention, 1);
    ExpectPointNear(m.make_transform()->apply(kGuidancePoint), kGuidanceResult, 1e-3);
}

TEST(TransformationMatrix, SwapDirectionWithFixedHeights)
{
    auto m = seven_parameters(0.554, 1, 0);
    m.set_source_ellipsoid(datum_ellipsoid::grs_1980(), false);
    m.set_target_ellipsoid(datum_ellipsoid::bessel_1841(), false);
    m.source_datum.set_name("ETRS89");
    m.target_datum.set_name("Amersfoort");
    m.set_fixed_heights(0.0, 43.0);
    // Heights, datum names and ellipsoids change sides together with the parameters, so each
    // height stays with its own datum.
    m.swap_direction();
    double source = 0.0, target = 0.0;
    EXPECT_TRUE(m.fixed_heights(source, target));
    EXPECT_DOUBLE_EQ(source, 43.0);
    EXPECT_DOUBLE_EQ(target, 0.0);
    EXPECT_EQ(m.source_datum.name(), "Amersfoort");
    EXPECT_EQ(m.target_datum.name(), "ETRS89");
    EXPECT_TRUE(m.source_ellipsoid() == datum_ellipsoid::bessel_1841());
    EXPECT_TRUE(m.target_ellipsoid() == datum_ellipsoid::grs_1980());
    EXPECT_NEAR(m.rotation.z, -0.554, 1e-12);
    // Undoing a factor 1 + s takes -s / (1 + s), not just -s. Here the two differ by about 4.8e-8,
    // which the tolerance of 1e-9 can tell apart.
    EXPECT_NEAR(m.scale_difference, -0.219 / (1.0 + 0.219e-6), 1e-9);
    // Heights in another unit.
    EXPECT_TRUE(m.fixed_heights(source, target, unit_of_measure::foot()));
    // The heights are converted for the caller: 43 / 0.3048 is about 141.08 ft.
    EXPECT_NEAR(source, 43.0 / 0.3048, 1e-9);
}

TEST(TransformationMatrix, RdVariantIsCoordinateFrame)
{
    for (std::int32_t convention : {0, 1}) {
        auto m = seven_parameters(0.554, convention, 0);
        // This variant decides the code and name by itself, so convention 1 is also reported as
        // coordinate frame.
        m.set_variant(rd_coordinate_frame_variant, false);
        EXPECT_EQ(m.method_name(), "Coordinate Frame");
        EXPECT_EQ(m.epsg_method_code(), 1032);
    }
    auto unknown = seven_parameters(0.554, 0, 0);
    unknown.set_variant(17, false);
    // An unknown variant is accepted and reported through the code -1 and a general name, with no
    // exception.
    EXPECT_EQ(unknown.epsg_method_code(), -1);
    EXPECT_EQ(unknown.method_name(), "unknown transformation");
}

TEST(TransformationMatrix, MakeAffineTransformSetsTheRdHeights)
{
    const geodetic_datum grs = geodetic_datum::grs_1980();
    const geodetic_datum bessel("Amersfoort", datum_ellipsoid::bessel_1841(), datum_meridian::greenwich());
    const geodetic_datum wgs = make_wgs84_datum();
    auto templ = seven_parameters(0.554, 1, 0);
    // Heights that differ from the ones the factory sets, so the test can see whether they were
    // replaced or kept.
    templ.set_fixed_heights(5.0, 6.0);

    double source = 0.0, target = 0.0;
    const auto to_bessel = make_affine_transform(&templ, &grs, &bessel);
    ASSERT_NE(to_bessel, nullptr);
    EXPECT_EQ(to_bessel->variant(), rd_coordinate_frame_variant);
    // The template is a position vector transformation, yet the result reports coordinate frame
    // because the factory sets the RD variant.
    EXPECT_EQ(to_bessel->epsg_method_code(), 1032);
    EXPECT_TRUE(to_bessel->target_ellipsoid() == datum_ellipsoid::bessel_1841());
    EXPECT_TRUE(to_bessel->fixed_heights(source, target));
    // The datum with the Bessel ellipsoid gets height 0 and the other side 43, whatever the
    // template held.
    EXPECT_DOUBLE_EQ(source, 43.0);
    EXPECT_DOUBLE_EQ(target, 0.0);

    const auto from_bessel = make_affine_transform(&templ, &bessel, &grs);
    from_bessel->fixed_heights(source, target);
    // With the datums exchanged, the two heights change places as well.
    EXPECT_DOUBLE_EQ(source, 0.0);
    EXPECT_DOUBLE_EQ(target, 43.0);

    const auto neither = make_affine_transform(&templ, &grs, &wgs);
    neither->fixed_heights(source, target);
    // Neither datum uses the Bessel ellipsoid here, so the template's 5 and 6 come through
    // unchanged.
    EXPECT_DOUBLE_EQ(source, 5.0);
    EXPECT_DOUBLE_EQ(target, 6.0);

    // A null template or datum gives a null result, so callers have to test for it before using
    // the transformation.
    EXPECT_EQ(make_affine_transform(nullptr, &grs, &bessel), nullptr);
    EXPECT_EQ(make_affine_transform(&templ, nullptr, &bessel), nullptr);
    EXPECT_EQ(make_affine_transform(&templ, &grs, nullptr), nullptr);
}

TEST(TransformationMatrix, ZeroScaleHasNoInverse)
{
    // The scale difference of -1000000 ppm is -1, so the scale factor is 1 - 1 = 0 and the matrix
    // has a zero determinant.
    const transformation_matrix m(1.0, 0.0, 0.0, 0.0, 0.0, 0.0, -1000000.0, unit_of_measure::meter(),
                                  unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), 0, 0);
    // Making the forward transform still succeeds; the failure comes when the inverse is asked
    // for.
    const auto t = m.make_transform();
    EXPECT_THROW((void)t->inverse(), geo_error);
    // The operation makes its inverse at once.
    transformation_matrix copy(m);
    try {
        (void)copy.make_operation();
        FAIL() << "no exception";
    } catch (const geo_error& e) {
        EXPECT_STREQ(e.what(), "geo2::inverse matrix has zero determinant");
    }
}

TEST(TransformationMatrix, ResetKeepsPivotConventionAndUnits)
{
    auto m = molodensky_badekas();
    m.set_fixed_heights(1.0, 2.0);
    m.reset();
    // The pivot is still set, but without rotation or scale it moves nothing, so the item counts
    // as an identity.
    EXPECT_TRUE(m.is_identity());
    EXPECT_EQ(m.variant(), 0);
    EXPECT_FALSE(m.has_fixed_heights);
    EXPECT_DOUBLE_EQ(m.pivot.x, 2464351.59);
    EXPECT_EQ(m.angular_unit().name(), unit_of_measure::arcsecond().name());
}

TEST(TransformationMatrix, CloneIsTheSameClass)
{
    auto m = molodensky_badekas();
    m.set_fixed_heights(1.0, 2.0);
    const auto c = m.clone();
    const auto* copy = dynamic_cast<const transformation_matrix*>(c.get());
    ASSERT_NE(copy, nullptr);
    // Equality of the parameters is tested first; the height flag and the pivot are then read one
    // by one.
    EXPECT_TRUE(*copy == m);
    EXPECT_TRUE(copy->has_fixed_heights);
    EXPECT_DOUBLE_EQ(copy->pivot.z, 974809.81);
}

// Time-dependent matrix transformations.

transformation_matrix_epoch with_rates(std::int32_t mode, double observation)
{
    // One translation of 0.05 m at epoch 2010 that grows by 0.001 m a year, with the other
    // parameters zero, so expected values can be worked out by hand. Position vector is the
    // convention.
    return transformation_matrix_epoch(mode, 2010.0, observation, 0.05, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.001, 0.0, 0.0,
                                       0.0, 0.0, 0.0, 0.0, unit_of_measure::meter(), unit_of_measure::arcsecond(),
                                       unit_of_measure::part_per_million(), 1, 0);
}

TEST(TransformationMatrixEpoch, RatesApplyAtTheObservationEpoch)
{
    auto m = with_rates(1, 2020.0);
    // Ten years after the reference epoch: 0.05 + 10 * 0.001 = 0.06.
    EXPECT_NEAR(m.translation.x, 0.06, 1e-12);
    EXPECT_EQ(m.epsg_method_code(), 1053);
    EXPECT_EQ(m.method_name(), "Position Vector");
    EXPECT_TRUE(m.is_time_dependent());
    // Back at the reference epoch the reference values return.
    m.set_observation_epoch(2010.0);
    EXPECT_DOUBLE_EQ(m.target_epoch, 2010.0);
    // The value is worked out from the stored reference and not from the previous result, so going
    // back is exact and repeated changes do not add up.
    EXPECT_DOUBLE_EQ(m.translation.x, 0.05);
    m.set_observation_epoch(2015.0);
    // Five years: 0.05 + 5 * 0.001 = 0.055.
    EXPECT_NEAR(m.translation.x, 0.055, 1e-12);
}

TEST(TransformationMatrixEpoch, ModeZeroNeverAppliesRates)
{
    auto m = with_rates(0, 2020.0);
    EXPECT_DOUBLE_EQ(m.translation.x, 0.05);
    // The rates are present but not used, so the code is the one for the plain seven-parameter
    // method.
    EXPECT_EQ(m.epsg_method_code(), 1033);
    EXPECT_EQ(m.method_name(), "Position Vector");
    m.set_observation_epoch(2030.0);
    EXPECT_DOUBLE_EQ(m.translation.x, 0.05);
    // In this mode a new observation epoch leaves the target epoch where the constructor put it.
    EXPECT_DOUBLE_EQ(m.target_epoch, 2020.0);
}

TEST(TransformationMatrixEpoch, TimeSpecific)
{
    for (std::int32_t convention : {1, 0}) {
        transformation_matrix_epoch m(3, 2005.0, 0.1, 0.2, 0.3, 0.01, 0.02, 0.03, 0.5, unit_of_measure::meter(),
                                      unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), convention, 0);
        // Mode 3 has its own pair of codes, one for each convention, while the names are the same
        // as for the plain methods.
        EXPECT_EQ(m.epsg_method_code(), convention ? 1065 : 1066);
        EXPECT_EQ(m.method_name(), convention ? "Position Vector" : "Coordinate Frame");
        EXPECT_DOUBLE_EQ(m.target_epoch, 2005.0);
        EXPECT_DOUBLE_EQ(m.observation_epoch, 2005.0);
        // There are no rates to apply, so the parameters keep their values and the reference and
        // target epochs move to the new year together.
        m.set_observation_epoch(2015.0);
        EXPECT_DOUBLE_EQ(m.reference_epoch, 2015.0);
        EXPECT_DOUBLE_EQ(m.target_epoch, 2015.0);
        EXPECT_DOUBLE_EQ(m.translation.x, 0.1);
        EXPECT_DOUBLE_EQ(m.rotation.z, 0.03);
        EXPECT_DOUBLE_EQ(m.scale_difference, 0.5);
    }
    // Time-specific Molodensky-Badekas: no time-specific code.
    const transformation_matrix_epoch mb(3, 2005.0, 1.0, 2.0, 3.0, 0.1, 0.2, 0.3, 10.0, 20.0, 30.0, 0.5,
                                         unit_of_measure::meter(), unit_of_measure::arcsecond(),
                                         unit_of_measure::part_per_million(), 0, 0);
    // The pivot rules out 1066, so the code falls to 0. The name leaves the pivot out, unlike that
    // of the plain matrix with a pivot.
    EXPECT_EQ(mb.epsg_method_code(), 0);
    EXPECT_EQ(mb.method_name(), "Coordinate Frame");
}

TEST(TransformationMatrixEpoch, ObservationEpochZeroMeansToday)
{
    auto m = with_rates(1, 2020.0);
    // The clock is read before and after the call, and the target epoch must lie between the two,
    // so the test does not depend on the day it runs.
    const double before = CurrentDecimalYear();
    m.set_observation_epoch(0.0);
    const double after = CurrentDecimalYear();
    // Asking for today changes the mode from 1 to 2, while the observation epoch itself stays 0.
    EXPECT_EQ(m.epoch_mode, 2);
    EXPECT_DOUBLE_EQ(m.observation_epoch, 0.0);
    EXPECT_GE(m.target_epoch, before);
    EXPECT_LE(m.target_epoch, after);
    // The expected value is built from the target epoch the item chose, because the exact moment
    // is not known beforehand.
    EXPECT_NEAR(m.translation.x, 0.05 + 0.001 * (m.target_epoch - 2010.0), 1e-12);
    EXPECT_EQ(m.epsg_method_code(), 1053);
    // Built without an observation epoch: today as well.
    const auto today = with_rates(1, 0.0);
    // The constructor fills in the target epoch from the clock but leaves the mode at 1, which
    // matters for the code checked next.
    EXPECT_GE(today.target_epoch, before);
    // Mode 1 without an observation epoch does not count as time-dependent.
    EXPECT_EQ(today.epsg_method_code(), 1033);
}

TEST(TransformationMatrixEpoch, ZeroParametersWithRatesAreTheIdentity)
{
    transformation_matrix_epoch m(1, 2010.0, 2010.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.001, 0.002, 0.003, 0.1, 0.1,
                                  0.1, 0.01, unit_of_measure::meter(), unit_of_measure::arcsecond(),
                                  unit_of_measure::part_per_million(), 1, 0);
    // At the reference epoch the rates are multiplied by zero years, so what counts as identity
    // depends on the current epoch and not on the rates.
    EXPECT_TRUE(m.is_identity());
    EXPECT_EQ(m.make_transform()->type(), typeid(identity));
    m.set_observation_epoch(2011.0);
    // One year later the rates have made the current parameters nonzero.
    EXPECT_FALSE(m.is_identity());
}

TEST(TransformationMatrixEpoch, SwapDirectionNegatesReferencesAndRates)
{
    auto m = transformation_matrix_epoch(1, 2010.0, 2020.0, 0.05, -0.02, 0.01, 0.001, 0.002, 0.003, 0.4, 0.001, 0.002,
                                         0.003, 0.0001, 0.0002, 0.0003, 0.01, unit_of_measure::meter(),
                                         unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), 1, 0);
    // Copies the base part alone, with the parameters as they stand at 2020; translation x is 0.05
    // + 10 * 0.001 = 0.06 at this point.
    transformation_matrix expected(m);
    expected.reverse_parameters();
    // References and rates must be reversed along with the current values; otherwise the next
    // change of epoch would work from the old direction.
    m.swap_direction();
    EXPECT_DOUBLE_EQ(m.reference_translation.x, -0.05);
    EXPECT_DOUBLE_EQ(m.translation_rate.y, -0.002);
    EXPECT_DOUBLE_EQ(m.reference_rotation.z, -0.003);
    EXPECT_DOUBLE_EQ(m.rotation_rate.x, -0.0001);
    EXPECT_DOUBLE_EQ(m.reference_scale_difference, -0.4);
    EXPECT_DOUBLE_EQ(m.scale_difference_rate, -0.01);
    // The current values have to match what the base class gets by reversing the parameters of
    // 2020.
    EXPECT_DOUBLE_EQ(m.translation.x, expected.translation.x);
    EXPECT_DOUBLE_EQ(m.rotation.y, expected.rotation.y);
    EXPECT_DOUBLE_EQ(m.scale_difference, expected.scale_difference);
    // Changing direction does not move the epoch.
    EXPECT_DOUBLE_EQ(m.target_epoch, 2020.0);
}

TEST(TransformationMatrixEpoch, UnitChangeConvertsReferencesAndRates)
{
    auto m = with_rates(1, 2020.0);
    const point3 before = m.make_transform()->apply(kGuidancePoint);
    m.set_linear_unit(unit_of_measure::millimeter());
    // Metres to millimetres: the reference 0.05 becomes 50, the rate 0.001 becomes 1 a year, and
    // the current value at 2020 is 50 + 10 * 1 = 60.
    EXPECT_NEAR(m.reference_translation.x, 50.0, 1e-9);
    EXPECT_NEAR(m.translation_rate.x, 1.0, 1e-12);
    EXPECT_NEAR(m.translation.x, 60.0, 1e-9);
    ExpectPointNear(m.make_transform()->apply(kGuidancePoint), before, 1e-9);
    m.set_observation_epoch(2030.0);
    // Works from the converted numbers: 50 + 20 * 1 = 70. With the rate left in metres it would be
    // 50.02.
    EXPECT_NEAR(m.translation.x, 70.0, 1e-9);
}

TEST(TransformationMatrixEpoch, ResetAndClone)
{
    auto m = with_rates(1, 2020.0);
    // Taken before the reset below, so the copy still has the rates and the epoch.
    const auto c = m.clone();
    const auto* copy = dynamic_cast<const transformation_matrix_epoch*>(c.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_DOUBLE_EQ(copy->translation_rate.x, 0.001);
    EXPECT_DOUBLE_EQ(copy->target_epoch, 2020.0);
    m.reset();
    EXPECT_TRUE(m.is_identity());
    EXPECT_DOUBLE_EQ(m.translation_rate.x, 0.0);
    // Reset clears the parameters and their rates but keeps the target epoch.
    EXPECT_DOUBLE_EQ(m.target_epoch, 2020.0);
}

} // namespace Vyk::geo2::transformation_matrix_tests
