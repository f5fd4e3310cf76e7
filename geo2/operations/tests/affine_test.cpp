/*
 * Checks the affine and Helmert code against guidance-note examples, PROJ results and
 * hand-computed values, from single matrices up to whole geocentric chains. Most tests send points
 * through apply and compare them with ExpectPoint. The reversal tests check parameters that are
 * rewritten in place, and some build a second transform from them and expect the starting point
 * back. Angles are radians and scale differences plain ratios, except where a unit factor is
 * passed along.
 */
#include "geo2/operations/affine.h"
#include "geo2/operations/geocentric.h"
#include "geo2/operations/identity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace Vyk::geo2::affine_tests {

constexpr double kArcsecond = 4.84813681109536e-6;
constexpr double kDegree = 0.017453292519943295;

void ExpectPoint(const point3& actual, const point3& expected, double tolerance)
{
    // A tolerance of 0 asks for equality, as the pivot checks below do.
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// EPSG guidance note, transformation 1033 (position vector; PROJ 9.1
// `cct +proj=helmert +z=4.5 +rz=0.554 +s=0.219 +convention=position_vector`
// gives 3657660.7741 255778.4300 5201387.7491). Position-vector angles are
// passed negated.
const point3 kPositionVectorT{0.0, 0.0, 4.5};
constexpr double kPositionVectorRz = -0.554 * kArcsecond;
constexpr double kPositionVectorDs = 0.219e-6;
const point3 kPositionVectorIn{3657660.66, 255768.55, 5201382.11};
const point3 kPositionVectorOut{3657660.774, 255778.430, 5201387.749};

TEST(Matrix4, LayoutAndAlignment)
{
    static_assert(alignof(affine) % 16 == 0);
    const matrix4 t = matrix4_translation(1, 2, 3);
    // Element 12 holds the x translation, so storage runs column by column, while the call
    // operator takes the row first: t(1, 3) is the y translation.
    EXPECT_EQ(t.m[12], 1.0);
    EXPECT_EQ(t(1, 3), 2.0);
    EXPECT_EQ(t(3, 3), 1.0);
    affine a(t);
    for (int i = 0; i < 4; ++i) {
        // A single heap block may be 16-byte aligned by chance, so several are checked, two of
        // them alive at once.
        const auto clone = a.clone();
        const auto inverse = a.inverse();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(clone.get()) % 16, 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(inverse.get()) % 16, 0u);
    }
    EXPECT_EQ(a.tag(), 1634100848u);
    EXPECT_EQ(a.epsg_code(), 9624);
    EXPECT_EQ(a.method_name(), "Affine Parametric");
    EXPECT_EQ(a.source_kind(), 0);
    EXPECT_EQ(a.type(), typeid(affine));
}

TEST(Matrix4, ComposeAppliesTheSecondFirst)
{
    affine composed = compose_affine(matrix4_translation(1, 0, 0), matrix4_rotation_z(M_PI / 2));
    // The quarter turn takes (1, 0, 0) to (0, -1, 0) and the shift then gives (1, -1, 0). The
    // other order would give (0, -2, 0).
    ExpectPoint(composed.apply({1, 0, 0}), {1, -1, 0}, 1e-15);
    // The exact rotation equals the product of the elementary ones.
    const matrix4 r = matrix4_rotation_xyz(0.1, 0.2, 0.3);
    const matrix4 p = matrix4_rotation_z(0.3) * matrix4_rotation_y(0.2) * matrix4_rotation_x(0.1);
    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ(r.m[i], p.m[i]);
    // East-north-up at (0, 0): east is y, north is z, up is x.
    ExpectPoint(affine(matrix4_enu_rotation(0, 0)).apply({1, 2, 3}), {2, 3, 1}, 1e-15);
}

TEST(Matrix4, AffineInverse)
{
    matrix4 singular = matrix4::identity();
    // Column 1 is now all zeros, which makes the determinant 0.
    singular(0, 1) = singular(1, 1) = singular(2, 1) = 0.0;
    // EXPECT_THROW alone does not compare the text, so the message is checked by hand, and FAIL
    // covers the case of no exception.
    try {
        matrix4_affine_inverse(singular);
        FAIL() << "no exception";
    } catch (const geo_error& e) {
        EXPECT_STREQ(e.what(), "geo2::inverse matrix has zero determinant");
    }
    EXPECT_THROW(affine(singular).inverse(), geo_error);

    // The matrix scales first and then shifts, taking x to 2x + 2, so the inverse is x/2 - 1: 0.5
    // on the diagonal and -1 in the last column.
    const matrix4 inverse = matrix4_affine_inverse(matrix4_translation(2, 0, 0) * matrix4_scale(2));
    EXPECT_DOUBLE_EQ(inverse(0, 0), 0.5);
    EXPECT_DOUBLE_EQ(inverse(1, 1), 0.5);
    EXPECT_DOUBLE_EQ(inverse(2, 2), 0.5);
    EXPECT_DOUBLE_EQ(inverse(0, 3), -1.0);
    EXPECT_DOUBLE_EQ(inverse(1, 3), 0.0);
    EXPECT_DOUBLE_EQ(inverse(3, 3), 1.0);

    affine helmert = make_helmert_affine({100, -50, 20}, 1e-5, -2e-5, 3e-5, 4e-6, 0);
    const auto back = helmert.inverse();
    ExpectPoint(back->apply(helmert.apply({4e6, 1e6, 4.5e6})), {4e6, 1e6, 4.5e6}, 1e-7);
}

TEST(HelmertAffine, Forms)
{
    const affine linear = make_helmert_affine({0, 0, 0}, 0, 0, 1e-6, 1e-6, 2);
    EXPECT_DOUBLE_EQ(linear.matrix(0, 0), 1.000001);
    // Form 2 leaves the scale out of the rotation terms: a product would give 1e-6 * 1.000001,
    // which this comparison would reject.
    EXPECT_DOUBLE_EQ(linear.matrix(0, 1), 1e-6);

    affine small = make_helmert_affine({0, 0, 0}, 0, 0, kArcsecond, 0, 1);
    // One arcsecond moves the point by 6378137 * 4.848e-6 = 30.922. An exact rotation would also
    // shorten x by about 7.5e-5, more than the tolerance, so form 1 is held to the small-angle
    // matrix.
    ExpectPoint(small.apply({6378137, 0, 0}), {6378137, -30.92208, 0}, 1e-5);
}

TEST(HelmertAffine, GuidanceNotePositionVectorExample)
{
    // The angle is about 2.7e-6 rad, so its second-order effect here is near 1e-5 m and both forms
    // stay within 1 mm.
    for (std::int32_t form : {0, 1}) {
        affine helmert = make_helmert_affine(kPositionVectorT, 0, 0, kPositionVectorRz, kPositionVectorDs, form);
        ExpectPoint(helmert.apply(kPositionVectorIn), kPositionVectorOut, 0.001);
    }
}

// EPSG guidance note, transformation 1034 (coordinate frame); PROJ 9.1 `cct
// +proj=molobadekas ... +convention=coordinate_frame` gives 2550138.4553
// -5749799.8703 1054530.8150.
TEST(HelmertAffine, GuidanceNoteMolodenskyBadekasExample)
{
    // The pivot comes first, then the translation. Coordinate-frame angles go in with their own
    // signs, unlike the position-vector ones above.
    affine mb =
        make_molodensky_badekas_affine({2464351.59, -5783466.61, 974809.81}, {-270.933, 115.599, -360.226},
                                       -5.266 * kArcsecond, -1.238 * kArcsecond, 2.381 * kArcsecond, -5.109e-6, 0);
    ExpectPoint(mb.apply({2550408.96, -5749912.26, 1054891.11}), {2550138.455, -5749799.870, 1054530.815}, 0.001);
    const affine vector_form = make_helmert_affine_vector({1, 2, 3}, {0, 0, 1e-6}, 1e-6);
    // In this form the scale does multiply the rotation term. It adds 1e-12, far more than the
    // tolerance.
    EXPECT_NEAR(vector_form.matrix(0, 1), 1e-6 * (1 + 1e-6), 1e-18);
}

TEST(ReverseHelmert, ScaleAndPivot)
{
    point3 pivot{0, 0, 0}, t{10, 20, 30}, r{0, 0, 0};
    double ds = 1e-5;
    reverse_helmert_parameters(pivot, t, r, ds, 0, 0);
    // The two scales must satisfy (1 + ds)(1 + ds') = 1, so ds' = -ds / (1 + ds).
    EXPECT_DOUBLE_EQ(ds, -1e-5 / 1.00001);
    ExpectPoint(pivot, {0, 0, 0}, 0.0);

    pivot = {0, 0, 0};
    t = {10, 20, 30};
    r = {0, 0, 0};
    ds = 1e-5;
    reverse_helmert_parameters(pivot, t, r, ds, 0, 2);
    // Form 2 only flips the sign of the scale. The pivot moves along with the translation, from
    // the origin to (10, 20, 30), so the negated translation leads back from there.
    EXPECT_EQ(ds, -1e-5);
    ExpectPoint(pivot, {10, 20, 30}, 0.0);
    ExpectPoint(t, {-10, -20, -30}, 0.0);

    // Values below the limits become 0 once reversed.
    pivot = {0, 0, 0};
    t = {5e-7, 1, 0};
    r = {5e-10, 5e-7, 0};
    ds = 0;
    reverse_helmert_parameters(pivot, t, r, ds, 0, 2);
    EXPECT_EQ(t.x, 0.0);
    EXPECT_EQ(r.x, 0.0);
    // 5e-7 counts as 0 for a translation but is kept for a rotation, so the two limits differ.
    EXPECT_EQ(r.y, -5e-7);
    double plain = 2.0;
    reverse_scale_difference(plain, 1e-6);
    // With the unit 1e-6 the value 2 means a ratio of 2e-6. The divisor uses that ratio, while the
    // result stays in the caller's unit.
    EXPECT_DOUBLE_EQ(plain, -2.0 / (2e-6 + 1));
}

TEST(ReverseHelmert, PositionVectorExampleComesBack)
{
    for (std::int32_t form : {0, 1}) {
        // The angle has its position-vector sign here, opposite to kPositionVectorRz, and is
        // negated only when it is handed to the builder below.
        point3 pivot{0, 0, 0}, t = kPositionVectorT, r{0, 0, 0.554 * kArcsecond};
        double ds = kPositionVectorDs;
        reverse_helmert_parameters(pivot, t, r, ds, 1, form);
        EXPECT_NEAR(r.z, -0.554 * kArcsecond, 1e-20);
        affine reverse = make_helmert_affine(t, -r.x, -r.y, -r.z, ds, form);
        ExpectPoint(reverse.apply(kPositionVectorOut), kPositionVectorIn, 0.001);
    }
    // A Molodensky-Badekas one comes back through its pivot.
    point3 pivot{2464351.59, -5783466.61, 974809.81}, t{-270.933, 115.599, -360.226};
    point3 r{-5.266 * kArcsecond, -1.238 * kArcsecond, 2.381 * kArcsecond};
    double ds = -5.109e-6;
    // The forward transform has to be built first, because the next call overwrites its parameters
    // in place.
    affine forward = make_molodensky_badekas_affine(pivot, t, r.x, r.y, r.z, ds, 1);
    reverse_helmert_parameters(pivot, t, r, ds, 0, 1);
    affine reverse = make_molodensky_badekas_affine(pivot, t, r.x, r.y, r.z, ds, 1);
    const point3 p{2550408.96, -5749912.26, 1054891.11};
    ExpectPoint(reverse.apply(forward.apply(p)), p, 0.001);
}

TEST(ReverseHelmert, ScaledParameters)
{
    // Metres, arcseconds and parts per million.
    point3 t{-100, 50, 4.5}, r{0.1, -0.2, 0.554};
    double ds = 0.219;
    point3 pivot{0, 0, 0}, t_si{-100, 50, 4.5}, r_si{0.1 * kArcsecond, -0.2 * kArcsecond, 0.554 * kArcsecond};
    double ds_si = 0.219e-6;
    reverse_helmert_parameters(pivot, t_si, r_si, ds_si, 1, 0);
    reverse_helmert_parameters_scaled(t, r, ds, 1.0, kArcsecond, 1e-6, 1, 0);
    ExpectPoint(t, t_si, 1e-12);
    // The scaled variant answers in the units it was given, so the radian results are divided by
    // the arcsecond before the comparison.
    ExpectPoint(r, {r_si.x / kArcsecond, r_si.y / kArcsecond, r_si.z / kArcsecond}, 1e-12);
    EXPECT_NEAR(ds, ds_si / 1e-6, 1e-12);
}

// PROJ 9.1: `cct +proj=pipeline +step +proj=cart +a=6378135 +rf=298.26
// +step +proj=helmert +z=4.5 +rz=0.554 +s=0.219 +convention=position_vector
// +step +inv +proj=cart +ellps=WGS84` takes 4 55 0 to 4.0001538889
// 55.0000248847 3.2177872472.
TEST(GeocentricChain, Wgs72ToWgs84)
{
    const ellipsoid wgs72(6378135.0, 298.26), wgs84(6378137.0, 298.257223563);
    const affine step = make_helmert_affine(kPositionVectorT, 0, 0, kPositionVectorRz, kPositionVectorDs, 0);
    combine chain = make_geocentric_chain(wgs72, step, wgs84);
    // To geocentric on the first ellipsoid, the Helmert step, and back to geographic on the
    // second.
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain.source_kind(), 274);
    EXPECT_EQ(chain.target_kind(), 274);
    const point3 out = chain.apply({4 * kDegree, 55 * kDegree, 0});
    // 1e-9 degrees is about 0.1 mm on the ground.
    EXPECT_NEAR(out.x / kDegree, 4.0001538889, 1e-9);
    EXPECT_NEAR(out.y / kDegree, 55.0000248847, 1e-9);
    EXPECT_NEAR(out.z, 3.2178, 0.001);
}

TEST(GeocentricChain, WithMeridians)
{
    const ellipsoid clarke(6378249.2, 293.4660212936269);
    combine chain = make_geocentric_chain_with_meridians(datum_meridian("Paris", 0.04079234439015428), clarke,
                                                         identity(), clarke, datum_meridian::greenwich());
    // The three steps of the plain chain and one for each prime meridian.
    ASSERT_EQ(chain.size(), 5u);
    const point3 out = chain.apply({0.0, 0.8, 10.0});
    // Longitude 0 counted from Paris comes out as the longitude of Paris from Greenwich, about
    // 2.337 degrees. With the identity between equal ellipsoids, latitude and height change only
    // by the rounding of the geocentric round trip, hence their looser tolerances.
    EXPECT_NEAR(out.x, 0.04079234439015428, 1e-14);
    EXPECT_NEAR(out.y, 0.8, 1e-11);
    EXPECT_NEAR(out.z, 10.0, 1e-4);
}

} // namespace Vyk::geo2::affine_tests
