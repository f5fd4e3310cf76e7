/*
 * Checks angle, zone and Mercator helpers against worked values, then checks numerically derived
 * projection properties against a projection whose answers are known in closed form. The two local
 * transforms are each other's inverse and carry the same gamma, so a turned grid can be taken back
 * to longitude and latitude. The fixture supplies a plain and a turned projection together with a
 * ball of the same radius. On these, convergence must equal gamma and scale must equal sec phi,
 * which exposes errors in the numeric differencing.
 */
#include "geo2/operations/affine.h"
#include "geo2/operations/projection_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Vyk::geo2::projection_function_tests {

// Projection and ball must share this radius, because the scale is a grid length over a ground
// length; two different radii would shift every expected scale.
constexpr double kRadius = 6371007.0;
constexpr double kDegree = 0.017453292519943295;

// The Mercator projection of a sphere, its grid turned by gamma: the grid
// convergence is gamma and the point scale sec phi.
class sphere_mercator : public transform
{
public:
    explicit sphere_mercator(double gamma = 0.0) : gamma(gamma) {}
    point3 apply(const point3& in) override
    {
        const double e = kRadius * in.x;
        // Latitude 0 gives log(tan(pi/4)), so n is 0 there up to rounding. The value grows without
        // bound towards the poles, so test points stay away from them.
        const double n = kRadius * std::log(std::tan(M_PI / 4 + in.y / 2));
        return {e * std::cos(gamma) - n * std::sin(gamma), e * std::sin(gamma) + n * std::cos(gamma), in.z};
    }
    std::unique_ptr<transform> clone() const override { return std::make_unique<sphere_mercator>(*this); }
    // Only declared here, because make_unique needs the complete reverse class, which is defined
    // further down.
    std::unique_ptr<transform> inverse() const override;
    const std::type_info& type() const override { return typeid(sphere_mercator); }
    double gamma;
};

class sphere_mercator_reverse : public transform
{
public:
    explicit sphere_mercator_reverse(double gamma = 0.0) : gamma(gamma) {}
    point3 apply(const point3& in) override
    {
        // Applies the transpose of the forward rotation first, since the unprojecting formulas
        // below hold only for the unturned e and n.
        const double e = in.x * std::cos(gamma) + in.y * std::sin(gamma);
        const double n = -in.x * std::sin(gamma) + in.y * std::cos(gamma);
        return {e / kRadius, 2 * std::atan(std::exp(n / kRadius)) - M_PI / 2, in.z};
    }
    std::unique_ptr<transform> clone() const override { return std::make_unique<sphere_mercator_reverse>(*this); }
    std::unique_ptr<transform> inverse() const override { return std::make_unique<sphere_mercator>(gamma); }
    const std::type_info& type() const override { return typeid(sphere_mercator_reverse); }
    double gamma;
};

std::unique_ptr<transform> sphere_mercator::inverse() const
{
    return std::make_unique<sphere_mercator_reverse>(gamma);
}

TEST(AngleFunctions, WrapsAndFolds)
{
    EXPECT_EQ(normalize_longitude_deg(540), 180);
    EXPECT_EQ(normalize_longitude_deg(-190), 170);
    EXPECT_EQ(normalize_longitude_deg(180), 180);
    // The input exceeds pi by about 4.4e-9. The strict function subtracts a full turn, while the
    // tolerant one returns it untouched.
    EXPECT_NEAR(normalize_angle(3.141592658), -3.14159265, 1e-8);
    EXPECT_EQ(normalize_angle_tolerant(3.141592658), 3.141592658);
    EXPECT_NEAR(reduce_two_pi(-0.5), 2 * M_PI - 0.5, 1e-15);
    EXPECT_NEAR(reduce_pi(3 * M_PI / 2), -M_PI / 2, 1e-15);

    struct Fold
    {
        double lat, lon, expected_lat, expected_lon;
    };
    // Crossing a pole mirrors the latitude and turns the longitude by half a circle: 100 becomes
    // 180 - 100 = 80, and 10 becomes 190, wrapped to -170. The third case needs no folding, yet
    // its longitude is still wrapped.
    for (const Fold& f : {Fold{100, 10, 80, -170}, Fold{-95, -170, -85, 10}, Fold{45, 190, 45, -170}}) {
        double lat = f.lat, lon = f.lon;
        fold_latitude(lat, lon);
        EXPECT_EQ(lat, f.expected_lat);
        EXPECT_EQ(lon, f.expected_lon);
    }
    double lat = M_PI / 2 + 0.1, lon = 0.5;
    fold_latitude_rad(lat, lon);
    EXPECT_NEAR(lat, M_PI / 2 - 0.1, 1e-15);
    EXPECT_NEAR(lon, 0.5 - M_PI, 1e-15);
}

TEST(AngleFunctions, UtmZones)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Zone
    {
        double lon;
        bool central;
        std::int32_t expected;
    };
    // Zones are 6 degrees wide from -180, so 179.9 gives floor(359.9 / 6) + 1 = 60, and 180 wraps
    // to zone 1. With the flag set, only an exact central meridian is accepted: 3 is one, 4 is
    // not.
    for (const Zone& z :
         {Zone{-180, false, 1}, Zone{179.9, false, 60}, Zone{180, false, 1}, Zone{3, true, 31}, Zone{4, true, 0},
          Zone{-181, false, 0}, Zone{361, false, 0}, Zone{nan, false, 0}, Zone{nan, true, 0}})
        EXPECT_EQ(utm_zone_from_longitude(z.lon, z.central), z.expected) << z.lon;
    EXPECT_EQ(utm_zone_checked(3, 84.5), 0);
    EXPECT_EQ(utm_zone_checked(3, -80.5), 0);
    EXPECT_EQ(utm_zone_checked(3, 50), 31);
    EXPECT_EQ(utm_zone_checked(nan, 50), 0);
    EXPECT_EQ(utm_central_meridian(31), 3);
    // Central meridians are 6 * zone - 183 and therefore odd, so 0 can signal an invalid zone
    // without clashing with a real result.
    EXPECT_EQ(utm_central_meridian(0), 0);
    EXPECT_EQ(utm_central_meridian(61), 0);
    // The answer stays in the input's turn: 200 is -160, whose zone 4 is centred on -159, returned
    // as 201.
    EXPECT_EQ(central_meridian_from_longitude(200), 201);
    EXPECT_EQ(central_meridian_from_longitude(4), 3);
    EXPECT_EQ(central_meridian_from_longitude(nan), 0);
}

TEST(AngleFunctions, MercatorFamily)
{
    const double e = 0.0818191908426215;
    EXPECT_EQ(conformal_t(M_PI / 2, e), 0.0);
    EXPECT_EQ(standard_parallel_from_scale(1.0, e), 0.0);
    // One step at a time converges on the latitude of t.
    const double t = conformal_t(0.8, e);
    // The first guess is the latitude t would have on a sphere, so the steps only have to work off
    // the small effect of e.
    double phi = M_PI / 2 - 2 * std::atan(t);
    for (int i = 0; i < 20; ++i)
        phi = latitude_from_t_step(phi, e, t);
    EXPECT_NEAR(phi, 0.8, 1e-14);
    EXPECT_EQ(latitude_from_t_step(0.3, e, 0.0), M_PI / 2);
    // The parallel scale at the standard parallel is k0.
    const double parallel = standard_parallel_from_scale(0.99, e);
    EXPECT_NEAR(parallel_radius_factor(parallel, e), 0.99, 1e-14);
    EXPECT_EQ(mercator_standard_parallel_from_scale(0.99, e, -1), -parallel);
    // In doubles cos(M_PI / 2) is about 6e-17, so an exact zero requires the pole to be treated as
    // its own case.
    EXPECT_EQ(parallel_radius_factor(M_PI / 2, e), 0.0);
    EXPECT_DOUBLE_EQ(mean_power_radius(4.0, 4.0), 4.0);
}

TEST(AngleFunctions, BearingsAndSmallHelpers)
{
    EXPECT_NEAR(grid_bearing({0, 0, 0}, {-1, 0, 0}), 3 * M_PI / 2, 1e-15);
    EXPECT_NEAR(vector_bearing({1, 1, 0}), M_PI / 4, 1e-15);
    EXPECT_NEAR(chord_circle_bearing({0, 2, 0}, 1.0), 0.0, 1e-15);
    EXPECT_EQ(sin_cos(0.0).second, 1.0);
    EXPECT_EQ(swap_xy({1, 2, 3}).x, 2);
    matrix4 m = matrix4::zero();
    m(0, 1) = 5;
    m(0, 2) = 7;
    m(1, 0) = 99; // the lower triangle is not read
    // Exchanging the first two axes moves the 7 from (0, 2) to (1, 2) and leaves the 5 on (0, 1);
    // both are then mirrored below the diagonal.
    const matrix4 s = swap_axes_symmetric(m);
    EXPECT_EQ(s(0, 1), 5);
    EXPECT_EQ(s(1, 0), 5);
    EXPECT_EQ(s(1, 2), 7);
    EXPECT_EQ(s(2, 1), 7);
    // Zero angles mix nothing and only reorder the values, as in going from geocentric axes to
    // local east, north and up.
    const point3 v = rotate_variances(0.0, 0.0, {1, 2, 3});
    EXPECT_EQ(v.x, 2);
    EXPECT_EQ(v.y, 3);
    EXPECT_EQ(v.z, 1);
}

class NumericProjectionProperties : public ::testing::Test
{
protected:
    const ellipsoid ball{kRadius, 0.0};
    sphere_mercator mercator;
    sphere_mercator_reverse mercator_reverse;
    sphere_mercator rotated{0.01};
};

TEST_F(NumericProjectionProperties, ConvergenceAndArcToChord)
{
    EXPECT_EQ(grid_convergence_numeric(mercator, {0.2, 0.7, 0}), 0.0);
    EXPECT_NEAR(grid_convergence_numeric(rotated, {0.2, 0.7, 0}), 0.01, 1e-9);
    EXPECT_NEAR(grid_convergence_numeric(rotated, {0.2, 0.7, 0}, 123.0), 0.01, 1e-9);
    // The meridian's image stays straight, so the result is purely the grid's turn: azimuth 0
    // minus grid bearing -0.01. Coinciding points have no chord, and the next check expects the
    // convergence there.
    EXPECT_NEAR(arc_to_chord_correction(rotated, {0.2, 0.7, 0}, {0.2, 0.71, 0}, ball), 0.01, 1e-9);
    EXPECT_NEAR(arc_to_chord_correction(rotated, {0.2, 0.7, 0}, {0.2, 0.7, 0}, ball), 0.01, 1e-9);
}

TEST_F(NumericProjectionProperties, ScaleFactors)
{
    const point3 p{0.2, 60 * kDegree, 0};
    const scale_factors scale = point_scale_factor(mercator, p, ball, false);
    EXPECT_NEAR(scale.k, 2.0, 1e-8);
    EXPECT_NEAR(scale.h, 2.0, 1e-8);
    // A line of zero length has no ratio of its own, so it must return exactly the point scale.
    EXPECT_EQ(line_scale_factor(mercator, p, p, ball), scale.k);
    // The conformal flag makes h equal k to the last bit, whereas the separately derived values
    // above are only compared within a bound.
    const scale_factors conformal = point_scale_factor(mercator, p, ball, true);
    EXPECT_EQ(conformal.k, conformal.h);
    const scale_factors by_inverse = point_scale_factor_by_inverse(mercator, mercator_reverse, p, ball, false);
    EXPECT_NEAR(by_inverse.k, scale.k, 1e-6);
    EXPECT_NEAR(by_inverse.h, scale.h, 1e-6);
}

} // namespace Vyk::geo2::projection_function_tests
