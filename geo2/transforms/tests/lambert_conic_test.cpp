// Lambert conic conformal projections: published example points in every
// form, the round trips, the cone's guards, the Belgian angle, the Michigan
// axis factors, the westward easting, the convergence and the class pairing.
#include "geo2/transforms/projections/lambert_conic_conformal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <typeinfo>

namespace Vyk::geo2::lambert_conic_tests {

// Exercises the Lambert conic conformal family with one and two parallels, including the westward,
// Belgian and Michigan forms. The builders carry the parameters of published examples, and a
// shared helper runs a point forward, compares the grid and returns it through the object that
// inverse() makes. Other tests look at the derived cone constant, radii and axis factors, because
// these are stored and follow a parameter only when a setter notifies, the object is assigned or
// it is built anew. Angles are radians and lengths metres, so values published in US survey feet
// are converted at the edges.
constexpr double kLccDegree = std::numbers::pi / 180.0;
constexpr double kLccUsFoot = 0.304800609601219;

double LccDms(double d, double m, double s)
{
    // The degrees carry the sign for the whole angle, so LccDms(-84, 20, 0) is -(84 + 0.3333) =
    // -84.3333 degrees. Minutes are not negated as well.
    const double sign = d < 0.0 ? -1.0 : 1.0;
    return sign * (std::fabs(d) + m / 60.0 + s / 3600.0) * kLccDegree;
}

const datum_ellipsoid kClarke1866("Clarke 1866", 6378206.4, 294.9786982);
const datum_ellipsoid kInternational1924("International 1924", 6378388.0, 297.0);

lambert_conic_conformal_1sp Jad69()
{
    // The origin latitude of 18 degrees is also the one standard parallel, so it shapes the cone
    // as well as placing the northing.
    return {kClarke1866, {-77.0 * kLccDegree, 18.0 * kLccDegree}, {250000.0, 150000.0}, 1.0};
}

lambert_conic_conformal_2sp TexasSouthCentral()
{
    // The false easting is published as 2,000,000 US survey feet and is stored as 609601.2192 m.
    // The two standard parallels come last, after the scale factor.
    return {kClarke1866,
            {-99.0 * kLccDegree, LccDms(27, 50, 0)},
            {2000000.0 * kLccUsFoot, 0.0},
            1.0,
            LccDms(28, 23, 0),
            LccDms(30, 17, 0)};
}

lambert_conic_conformal_2sp_belgium Belgium72()
{
    // The latitude of false origin is the pole, so the origin radius is 0 and the false northing
    // belongs to the apex of the cone.
    return {kInternational1924,
            {LccDms(4, 21, 24.983), 90.0 * kLccDegree},
            {150000.01, 5400088.44},
            1.0,
            LccDms(49, 50, 0),
            LccDms(51, 10, 0)};
}

lambert_conic_conformal_2sp_michigan MichiganCentral(double scale = 1.0)
{
    return {kClarke1866,
            {LccDms(-84, 20, 0), LccDms(43, 19, 0)},
            {2000000.0 * kLccUsFoot, 0.0},
            scale,
            LccDms(44, 11, 0),
            LccDms(45, 42, 0)};
}

// Forward to the expected grid point (given in `unit` metres), and the
// reverse back to the geographic point within 1e-9 degrees.
void ExpectExample(map_projection& forward, const point3& geographic, double east, double north, double unit)
{
    const point3 grid = forward.apply(geographic);
    // Dividing by the unit puts the tolerance in that unit as well: 1 cm for metres, a hundredth
    // of a foot for the feet examples.
    EXPECT_NEAR(grid.x / unit, east, 0.01);
    EXPECT_NEAR(grid.y / unit, north, 0.01);
    EXPECT_DOUBLE_EQ(grid.z, geographic.z);
    const std::unique_ptr<transform> reverse = forward.inverse();
    // The computed grid is reversed and not the published one. The latter is rounded to two
    // decimals, too coarse for the limit of 1e-9 degrees, which is about 0.1 mm on the ground.
    const point3 back = reverse->apply(grid);
    EXPECT_NEAR(back.x / kLccDegree, geographic.x / kLccDegree, 1e-9);
    EXPECT_NEAR(back.y / kLccDegree, geographic.y / kLccDegree, 1e-9);
    EXPECT_DOUBLE_EQ(back.z, geographic.z);
}

TEST(LambertConic, PublishedExamples)
{
    {
        // The braces end the trace with its example, so a failure names just the case it belongs
        // to.
        SCOPED_TRACE("JAD69, one parallel");
        auto p = Jad69();
        ExpectExample(p, {LccDms(-76, 56, 37.26), LccDms(17, 55, 55.80), 12.5}, 255966.58, 142493.51, 1.0);
    }
    {
        SCOPED_TRACE("NAD27 Texas South Central, two parallels");
        auto p = TexasSouthCentral();
        ExpectExample(p, {-96.0 * kLccDegree, LccDms(28, 30, 0), 0.0}, 2963503.91, 254759.80, kLccUsFoot);
    }
    {
        SCOPED_TRACE("Belgian Lambert 72");
        auto p = Belgium72();
        ExpectExample(p, {LccDms(5, 48, 26.533), LccDms(50, 40, 46.461), 0.0}, 251763.20, 153034.13, 1.0);
    }
    {
        SCOPED_TRACE("Michigan Central");
        auto p = MichiganCentral();
        ExpectExample(p, {LccDms(-83, 10, 0), LccDms(43, 45, 0), 0.0}, 2308335.75, 160210.48, kLccUsFoot);
    }
}

TEST(LambertConic, RoundTripsOverTheCone)
{
    // A northern cone and its mirror in the south (negative cone constant).
    for (const double sign : {1.0, -1.0})
    {
        // Negating the origin latitude and both parallels mirrors the cone, which makes its
        // constant negative. The radius then grows as a negative power of t, a path that northern
        // data does not reach.
        lambert_conic_conformal_2sp p(kClarke1866, {-99.0 * kLccDegree, sign * LccDms(27, 50, 0)},
                                      {600000.0, 100000.0}, 0.9999, sign * LccDms(28, 23, 0),
                                      sign * LccDms(30, 17, 0));
        // Stops the test if the sign is not as intended, since the round trips below could pass on
        // the wrong cone.
        ASSERT_EQ(p.cone_constant() > 0.0, sign > 0.0);
        const std::unique_ptr<transform> reverse = p.inverse();
        for (double dlon = -60.0; dlon <= 60.0; dlon += 7.5)
        {
            for (double lat = -30.0; lat <= 85.0; lat += 5.0)
            {
                // The latitudes are mirrored with the cone, so both passes cover the same 17 by 24
                // points relative to their apex. Longitudes run from -159 to -39 degrees and need
                // no wrapping.
                const point3 geographic{(-99.0 + dlon) * kLccDegree, sign * lat * kLccDegree, 100.0};
                const point3 back = reverse->apply(p.apply(geographic));
                EXPECT_NEAR(back.x, geographic.x, 1e-11) << sign << " " << dlon << " " << lat;
                EXPECT_NEAR(back.y, geographic.y, 1e-11) << sign << " " << dlon << " " << lat;
                EXPECT_NEAR(back.z, geographic.z, 1e-9);
            }
        }
    }
}

// The reverse latitude as the fixed point of the conformal t, step by step.
double LiteralLatitudeFromT(double t, double e)
{
    // The starting value is the solution for a sphere; the steps below add the effect of the
    // eccentricity.
    double phi = std::numbers::pi / 2 - 2.0 * std::atan(t);
    for (int step = 0; step < 20; ++step)
    {
        const double next = latitude_from_t_step(phi, e, t);
        // A step reduces the error by a factor of about e squared, 0.0068 for Clarke 1866. Once
        // two values differ by less than 1.6e-11, the remaining error is near 1e-13, well below
        // the 1e-12 at which the test compares.
        const bool settled = std::fabs(next - phi) < 1.5696105811844188e-11;
        phi = next;
        if (settled)
            break;
    }
    return phi;
}

TEST(LambertConic, ReverseLatitudeAgreesWithTheFixedPoint)
{
    // The reverse solves for the latitude by Newton's method; it must land
    // where the step-by-step fixed point does.
    auto p = TexasSouthCentral();
    reverse_lambert_conic_conformal_2sp reverse(p);
    const double e = kClarke1866.e();
    const double n = p.cone_constant();
    // Runs almost from pole to pole, where t passes from very large to nearly zero and a Newton
    // start or stopping rule would show its limits.
    for (double lat = -89.5; lat <= 89.9; lat += 0.7)
    {
        for (const double dlon : {-40.0, 0.0, 25.0})
        {
            const point3 grid = p.apply({(-99.0 + dlon) * kLccDegree, lat * kLccDegree, 0.0});
            const double x = grid.x - 2000000.0 * kLccUsFoot;
            // The false northing of this zone is 0, so the distance from the apex is simply the
            // origin radius minus the northing.
            const double y = p.origin_radius() - grid.y;
            // Undoes r = radius factor * t^n. The plain root works because this northern cone has
            // a positive n; a southern one would also need its radius signed.
            const double t = std::pow(std::hypot(x, y) / p.radius_factor(), 1.0 / n);
            EXPECT_NEAR(reverse.apply(grid).y, LiteralLatitudeFromT(t, e), 1e-12) << lat << " " << dlon;
        }
    }
    // The apex, and beyond it, stays the pole.
    EXPECT_EQ(reverse.apply({2000000.0 * kLccUsFoot, p.origin_radius(), 0.0}).y, std::numbers::pi / 2);
    // NaN has to come back as NaN. The solver must finish on it, and no clamp to the pole may turn
    // it into an ordinary latitude.
    EXPECT_TRUE(std::isnan(reverse.apply({NAN, 0.0, 0.0}).y));
}

TEST(LambertConic, OneParallelAtTheEquatorIsTheUnitCone)
{
    const lambert_conic_conformal_1sp p(kClarke1866, {0.0, 0.0}, {0.0, 0.0}, 1.0);
    // One parallel gives n = sin(latitude), which is 0 on the equator, and the radius factor
    // divides by n. The constant is taken as 1 instead, and with m and t both 1 the two radii
    // become the semi-major axis.
    EXPECT_EQ(p.cone_constant(), 1.0);
    EXPECT_DOUBLE_EQ(p.radius_factor(), kClarke1866.a());
    EXPECT_DOUBLE_EQ(p.origin_radius(), kClarke1866.a());
}

TEST(LambertConic, EqualParallelsGiveTheTangentCone)
{
    const double phi = 40.0 * kLccDegree;
    // The parallels are 5e-9 radians apart. The two-parallel constant is a quotient of logarithm
    // differences that tends to 0 / 0 as they meet, so the tangent cone is used.
    const lambert_conic_conformal_2sp two(kClarke1866, {0.3, phi}, {1000.0, 2000.0}, 1.0, phi, phi + 5e-9);
    lambert_conic_conformal_1sp one(kClarke1866, {0.3, phi}, {1000.0, 2000.0}, 1.0);
    // The sine is that of the first parallel. Taking the second would shift it by about 3.8e-9,
    // far more than this comparison accepts.
    EXPECT_DOUBLE_EQ(two.cone_constant(), std::sin(phi));
    EXPECT_DOUBLE_EQ(two.radius_factor(), one.radius_factor());
    EXPECT_DOUBLE_EQ(two.origin_radius(), one.origin_radius());
    auto copy = two;
    const point3 q{0.35, 0.75, 0.0};
    const point3 a = copy.apply(q);
    const point3 b = one.apply(q);
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
}

TEST(LambertConic, TwoParallelScaleFactorFlagAndOffsets)
{
    auto unit = TexasSouthCentral();
    // A scale factor of exactly 1 counts as not given, whereas 0.9999 below sets the flag.
    EXPECT_FALSE(unit.is_set(projection_parameter_id_t::scale_factor));
    for (const auto id : {projection_parameter_id_t::latitude_of_origin, projection_parameter_id_t::longitude_of_origin,
                          projection_parameter_id_t::false_easting, projection_parameter_id_t::false_northing,
                          projection_parameter_id_t::standard_parallel_1,
                          projection_parameter_id_t::standard_parallel_2})
        EXPECT_TRUE(unit.is_set(id)) << static_cast<int>(id);

    lambert_conic_conformal_2sp scaled(kClarke1866, {-99.0 * kLccDegree, LccDms(27, 50, 0)},
                                       {2000000.0 * kLccUsFoot, 0.0}, 0.9999, LccDms(28, 23, 0),
                                       LccDms(30, 17, 0));
    EXPECT_TRUE(scaled.is_set(projection_parameter_id_t::scale_factor));
    const point3 q{-96.0 * kLccDegree, LccDms(28, 30, 0), 0.0};
    const point3 a = unit.apply(q);
    const point3 b = scaled.apply(q);
    const double fe = 2000000.0 * kLccUsFoot;
    // The scale works on the distance from the false origin, so the false easting is removed
    // first. That distance is about 293676.58 m here and shrinks by some 29.37 m.
    EXPECT_NEAR(b.x - fe, 0.9999 * (a.x - fe), 1e-6);
    EXPECT_NEAR(b.y, 0.9999 * a.y, 1e-6);
}

TEST(LambertConic, BelgianAngleMovesTheFalseOrigin)
{
    auto p = Belgium72();
    // The Belgian angle is 29.2985 arc seconds, about 1.42e-4 radians.
    const double angle = 29.2985 / 3600.0 * kLccDegree;
    EXPECT_DOUBLE_EQ(p.angle_offset(), angle);
    // The latitude of false origin is the pole, so rF is 0 there; take a
    // cone whose false origin is an ordinary parallel to see the rotation.
    lambert_conic_conformal_2sp_belgium q(kInternational1924, {0.1, LccDms(50, 0, 0)}, {150000.0, 5400000.0}, 1.0,
                                          LccDms(49, 50, 0), LccDms(51, 10, 0));
    const double rf = q.origin_radius() * q.axis_factors().y;
    const point3 at = q.apply({0.1, LccDms(50, 0, 0), 0.0});
    // On the central meridian the cone angle is 0, which leaves only the Belgian turn about the
    // apex. It moves the false origin roughly 750 m west and about 5 cm north of its nominal
    // coordinates.
    EXPECT_NEAR(at.x, 150000.0 - rf * std::sin(angle), 1e-6);
    EXPECT_NEAR(at.y, 5400000.0 + rf * (1.0 - std::cos(angle)), 1e-6);
    // With a radius of 0 the turn has nothing to move, so the Belgian grid keeps its nominal false
    // origin at the pole.
    const point3 origin = p.apply({LccDms(4, 21, 24.983), 90.0 * kLccDegree, 0.0});
    EXPECT_NEAR(origin.x, 150000.01, 1e-6);
    EXPECT_NEAR(origin.y, 5400088.44, 1e-6);
}

TEST(LambertConic, MichiganAxisFactors)
{
    // The ellipsoid factor K = 1.0000382 multiplies the scale, except that a scale already equal
    // to K is left alone and not squared. The last row expects 0.9999 * 1.0000382 = 0.999938196.
    const struct
    {
        double scale;
        double expected;
    } cases[] = {
        {1.0, 1.0000382},
        {1.0000382, 1.0000382},
        {0.9999, 0.9999 * 1.0000382},
    };
    for (const auto& c : cases)
    {
        const auto p = MichiganCentral(c.scale);
        EXPECT_DOUBLE_EQ(p.axis_factors().x, c.expected) << c.scale;
        EXPECT_DOUBLE_EQ(p.axis_factors().y, c.expected) << c.scale;
        EXPECT_EQ(p.axis_factors().z, 1.0) << c.scale;
        // The caller's scale is reported as it was given; K appears in the axis factors and not
        // here.
        EXPECT_EQ(p.scale_factor(), c.scale);
        EXPECT_EQ(p.ellipsoid_scaling_factor(), 1.0000382);
    }
    // A copy keeps the factors as they are, without applying K again.
    const auto p = MichiganCentral(0.9999);
    const lambert_conic_conformal_2sp_michigan copy(p);
    // Applying K a second time would give about 0.99997639 in place of 0.99993820.
    EXPECT_EQ(copy.axis_factors().x, p.axis_factors().x);
    // A notified scale factor reruns the Michigan rule.
    auto changed = MichiganCentral(1.0);
    changed.set_scale_factor(0.9999, true);
    EXPECT_DOUBLE_EQ(changed.axis_factors().x, 0.9999 * 1.0000382);
}

TEST(LambertConic, AssignmentCompletesBelgiumAndMichigan)
{
    // A block assigned from another cone recomputes the cone first.
    auto belgium = Belgium72();
    const auto texas = TexasSouthCentral();
    // Assigning through the base reference hands over the parameters while the object keeps its
    // own class. The constants must then be rebuilt in order, the general cone first and the
    // Belgian angle after it.
    static_cast<projection_item&>(belgium) = texas;
    // An object built directly from the same cone serves as the reference, and the assigned one
    // must project identically.
    auto fresh = lambert_conic_conformal_2sp_belgium(texas);
    EXPECT_DOUBLE_EQ(belgium.cone_constant(), texas.cone_constant());
    EXPECT_DOUBLE_EQ(belgium.origin_radius(), texas.origin_radius());
    EXPECT_EQ(belgium.angle_offset(), lambert_conic_conformal_2sp_belgium::belgian_angle);
    const point3 q{-96.0 * kLccDegree, LccDms(28, 30, 0), 0.0};
    EXPECT_EQ(belgium.apply(q).x, fresh.apply(q).x);

    auto michigan = MichiganCentral();
    static_cast<projection_item&>(michigan) = texas;
    EXPECT_DOUBLE_EQ(michigan.cone_constant(), texas.cone_constant());
    // The Texas scale is 1, so the Michigan rule must yield K itself once the assignment is
    // complete.
    EXPECT_DOUBLE_EQ(michigan.axis_factors().x, 1.0000382);
}

TEST(LambertConic, WestwardEasting)
{
    const projection_pair origin{10.0 * kLccDegree, 45.0 * kLccDegree};
    // The offsets as a pair select the westward method; the same numbers as separate doubles
    // further down select orientation 1.
    lambert_conic_conformal_1sp_west west(kClarke1866, origin, {300000.0, 200000.0}, 1.0);
    EXPECT_EQ(west.orientation(), 3);
    // The easting is held negated while false_origin() returns the caller's value. Reversing an
    // eastward sum then works out: for an offset of 1000 m east, -(-300000 + 1000) = 299000.
    EXPECT_EQ(west.held_false_origin().first, -300000.0);
    EXPECT_EQ(west.false_origin().first, 300000.0);
    EXPECT_EQ(west.epsg_code(), 9826);
    EXPECT_EQ(west.method_name(), "Lambert Conformal Conic 1SP West");

    lambert_conic_conformal_1sp plain(kClarke1866, origin, {300000.0, 200000.0}, 1.0);
    const point3 east_of_origin{12.0 * kLccDegree, 46.0 * kLccDegree, 0.0};
    const point3 w = west.apply(east_of_origin);
    const point3 e = plain.apply(east_of_origin);
    EXPECT_LT(w.x, 300000.0);
    // The westward grid mirrors the ordinary one about the false easting, and the northing is not
    // touched.
    EXPECT_NEAR(w.x - 300000.0, -(e.x - 300000.0), 1e-6);
    EXPECT_NEAR(w.y, e.y, 1e-9);
    const point3 back = west.inverse()->apply(w);
    EXPECT_NEAR(back.x, east_of_origin.x, 1e-12);
    EXPECT_NEAR(back.y, east_of_origin.y, 1e-12);

    // Orientation 1 is the plain method under its name and code.
    lambert_conic_conformal_1sp_west east(kClarke1866, origin, 300000.0, 200000.0, 1.0);
    EXPECT_EQ(east.orientation(), 1);
    EXPECT_EQ(east.epsg_code(), 9801);
    EXPECT_EQ(east.method_name(), "Lambert Conformal Conic 1SP");
    EXPECT_EQ(east.method_authority().code(), 9801);
    EXPECT_EQ(east.apply(east_of_origin).x, e.x);
    EXPECT_EQ(east.inverse()->apply(e).x, plain.inverse()->apply(e).x);

    // Changing the orientation turns the held easting over.
    east.set_orientation(3, true);
    // The held sign, the method code and the authority depend on the orientation together.
    // Changing one without the others would give a westward name to an eastward grid, or the
    // reverse.
    EXPECT_EQ(east.held_false_origin().first, -300000.0);
    EXPECT_EQ(east.epsg_code(), 9826);
    EXPECT_EQ(east.method_authority().code(), 9826);
    EXPECT_NEAR(east.apply(east_of_origin).x, w.x, 1e-9);
}

TEST(LambertConic, GridConvergence)
{
    // A cone of constant 0.7 and one mirrored into the south.
    const double phi0 = std::asin(0.7);
    // The cone constant is the sine of the single parallel, so the arcsine of 0.7 makes it 0.7 and
    // the expected angles easy to work out by hand.
    lambert_conic_conformal_1sp north(kClarke1866, {0.0, phi0}, {0.0, 0.0}, 1.0);
    ASSERT_NEAR(north.cone_constant(), 0.7, 1e-15);
    // Within 90 degrees of the central meridian the angle is 0.7 times the difference, and it
    // changes sign for a southern latitude. 361 degrees wraps to 1. At 120 degrees the supplement
    // is used: 180 - 0.7 * (180 - 120) = 138, and not 0.7 * 120 = 84.
    const struct
    {
        double dlon;
        double lat;
        double expected;
    } cases[] = {
        {0.0, 45.0, 0.0},    {1.0, 45.0, 0.7},   {1.0, -45.0, -0.7},
        {-1.0, 45.0, -0.7},  {-1.0, -45.0, 0.7}, {360.0 + 1.0, 45.0, 0.7},
        {120.0, 45.0, 180.0 - 0.7 * 60.0},
    };
    for (const auto& c : cases)
    {
        const point3 p{c.dlon * kLccDegree, c.lat * kLccDegree, 0.0};
        EXPECT_NEAR(north.grid_convergence(p) / kLccDegree, c.expected, 1e-12) << c.dlon << " " << c.lat;
        // The reverse class answers with the forward's value.
        EXPECT_EQ(north.inverse()->type(), typeid(reverse_lambert_conic_conformal_1sp));
        auto reverse = reverse_lambert_conic_conformal_1sp(north);
        // The reverse also takes the geographic point here, not the grid point, and must agree to
        // the last bit.
        EXPECT_EQ(reverse.grid_convergence(p), north.grid_convergence(p));
    }
}

TEST(LambertConic, AnalyticConvergenceAgreesWithTheNumericOne)
{
    // The base's numeric convergence steps north through the projection.
    for (const double sign : {1.0, -1.0})
    {
        lambert_conic_conformal_2sp p(kClarke1866, {-99.0 * kLccDegree, sign * LccDms(27, 50, 0)},
                                      {600000.0, 100000.0}, 0.9999, sign * LccDms(28, 23, 0),
                                      sign * LccDms(30, 17, 0));
        for (const double dlon : {-20.0, -3.0, 0.0, 4.0, 30.0})
        {
            for (const double lat : {15.0, 29.0, 50.0})
            {
                const point3 q{(-99.0 + dlon) * kLccDegree, sign * lat * kLccDegree, 0.0};
                // The qualified call reaches the base's numeric version past the override. The
                // limit of 1e-7 radians, about 0.02 arc seconds, leaves room for the error of a
                // finite step.
                EXPECT_NEAR(p.grid_convergence(q), p.map_projection::grid_convergence(q), 1e-7)
                    << sign << " " << dlon << " " << lat;
            }
        }
        // The point scale is the base's numeric one: 0.9999 on a standard parallel.
        const scale_factors k = p.point_scale({-97.0 * kLccDegree, sign * LccDms(28, 23, 0), 0.0});
        EXPECT_NEAR(k.k, 0.9999, 1e-7);
        EXPECT_NEAR(k.h, 0.9999, 1e-7);
    }
}

TEST(LambertConic, ApexReversesToThePole)
{
    const auto p = Jad69();
    reverse_lambert_conic_conformal_1sp reverse(p);
    // The apex lies one origin radius north of the false origin. There the radius is 0 and the
    // direction undefined, so the reverse has to settle on the central meridian and the pole
    // exactly.
    const point3 pole = reverse.apply({250000.0, 150000.0 + p.origin_radius(), 3.0});
    EXPECT_EQ(pole.y, std::numbers::pi / 2);
    EXPECT_EQ(pole.x, -77.0 * kLccDegree);
    EXPECT_EQ(pole.z, 3.0);
    // And the pole projects to the apex.
    auto forward = Jad69();
    // At the pole t is 0 and so is the radius on a northern cone; the longitude of 0.5 radians
    // therefore has no influence.
    const point3 apex = forward.apply({0.5, std::numbers::pi / 2, 0.0});
    EXPECT_NEAR(apex.x, 250000.0, 1e-9);
    EXPECT_NEAR(apex.y, 150000.0 + p.origin_radius(), 1e-9);
}

TEST(LambertConic, NotifiedChangesRecomputeTheCone)
{
    auto p = TexasSouthCentral();
    const double n = p.cone_constant();
    // Without notification the new parallel is stored but the cone keeps its old constant.
    p.set_standard_parallel_2(LccDms(31, 0, 0), false);
    EXPECT_EQ(p.cone_constant(), n);
    // This parallel keeps its old value of 28 degrees 23 minutes. The notification alone rebuilds
    // the cone, which now picks up the 31 degrees stored silently above.
    p.set_standard_parallel_1(LccDms(28, 23, 0), true);
    EXPECT_NE(p.cone_constant(), n);
    // The false origin and the central meridian are read at every call.
    const point3 q{-96.0 * kLccDegree, LccDms(28, 30, 0), 0.0};
    const point3 before = p.apply(q);
    p.set_false_origin({0.0, 1000.0}, true);
    const point3 after = p.apply(q);
    // The false easting drops from 609601.2192 m to 0 and the northing gains 1000 m, so the grid
    // shifts by just these amounts.
    EXPECT_NEAR(after.x, before.x - 2000000.0 * kLccUsFoot, 1e-6);
    EXPECT_NEAR(after.y, before.y + 1000.0, 1e-6);
}

TEST(LambertConic, FamilyTable)
{
    // A row owns its forward object and lists what the pair must report. It can be moved but not
    // copied.
    struct Case
    {
        std::unique_ptr<map_projection> forward;
        const char* name;
        std::int32_t code;
        const char* tag;
        const char* reverse_tag;
        // type_info cannot be copied, so the row refers to the object that typeid yields, which
        // lasts for the whole run.
        const std::type_info& forward_type;
        const std::type_info& reverse_type;
    };
    const projection_pair origin{0.2, 0.8};
    const projection_pair false_origin{1000.0, 2000.0};
    Case cases[] = {
        {std::make_unique<lambert_conic_conformal_1sp>(kClarke1866, origin, false_origin, 1.0),
         "Lambert Conformal Conic 1SP", 9801, "fl1p", "rl1p", typeid(lambert_conic_conformal_1sp),
         typeid(reverse_lambert_conic_conformal_1sp)},
        {std::make_unique<lambert_conic_conformal_1sp_west>(kClarke1866, origin, false_origin, 1.0),
         "Lambert Conformal Conic 1SP West", 9826, "fl1w", "rl1w", typeid(lambert_conic_conformal_1sp_west),
         typeid(reverse_lambert_conic_conformal_1sp_west)},
        {std::make_unique<lambert_conic_conformal_1sp_west>(kClarke1866, origin, 1000.0, 2000.0, 1.0),
         "Lambert Conformal Conic 1SP", 9801, "fl1w", "rl1w", typeid(lambert_conic_conformal_1sp_west),
         typeid(reverse_lambert_conic_conformal_1sp_west)},
        {std::make_unique<lambert_conic_conformal_2sp>(kClarke1866, origin, false_origin, 1.0, 0.7, 0.9),
         "Lambert Conformal Conic 2SP", 9802, "fl2p", "rl2p", typeid(lambert_conic_conformal_2sp),
         typeid(reverse_lambert_conic_conformal_2sp)},
        {std::make_unique<lambert_conic_conformal_2sp_belgium>(kClarke1866, origin, false_origin, 1.0, 0.7, 0.9),
         "Lambert Conformal Conic 2SP Belgium", 9803, "fl2b", "rl2b", typeid(lambert_conic_conformal_2sp_belgium),
         typeid(reverse_lambert_conic_conformal_2sp_belgium)},
        {std::make_unique<lambert_conic_conformal_2sp_michigan>(kClarke1866, origin, false_origin, 1.0, 0.7, 0.9),
         "Lambert Conformal Conic 2SP Michigan", 1051, "fl2m", "rl2m", typeid(lambert_conic_conformal_2sp_michigan),
         typeid(reverse_lambert_conic_conformal_2sp_michigan)},
    };
    // By reference, because the rows hold unique pointers.
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        map_projection& f = *c.forward;
        EXPECT_EQ(f.method_name(), c.name);
        EXPECT_EQ(f.epsg_code(), c.code);
        // Packs the four letters with the first one in the top byte: "fl1p" becomes 0x666C3170.
        EXPECT_EQ(f.tag(), (std::uint32_t(c.tag[0]) << 24 | std::uint32_t(c.tag[1]) << 16 |
                            std::uint32_t(c.tag[2]) << 8 | std::uint32_t(c.tag[3])));
        EXPECT_EQ(f.source_kind(), 274);
        EXPECT_EQ(f.target_kind(), 4116);
        EXPECT_TRUE(f.is_conformal());
        EXPECT_FALSE(f.is_utm());
        EXPECT_FALSE(f.is_ups());
        EXPECT_EQ(f.type(), c.forward_type);
        // Cloning through the base class must keep the concrete type, as slicing would lose the
        // Belgian, Michigan or westward behaviour.
        EXPECT_EQ(f.clone()->type(), c.forward_type);

        const std::unique_ptr<transform> r = f.inverse();
        EXPECT_EQ(r->type(), c.reverse_type);
        EXPECT_EQ(r->method_name(), c.name);
        EXPECT_EQ(r->epsg_code(), -c.code);
        // The pair shares the lower three letters and differs in the top byte, so "fl1p" goes with
        // "rl1p". The westward class keeps its own tag even in the row where orientation 1 gives
        // it the plain name and code 9801.
        EXPECT_EQ(r->tag() & 0x00FFFFFFu, f.tag() & 0x00FFFFFFu);
        EXPECT_EQ(r->tag() >> 24, std::uint32_t('r'));
        EXPECT_EQ(r->source_kind(), 4116);
        EXPECT_EQ(r->target_kind(), 274);
        EXPECT_EQ(r->clone()->type(), c.reverse_type);
        // Inverting twice must lead back to the starting class, which catches a reverse paired
        // with a sibling form.
        EXPECT_EQ(r->inverse()->type(), c.forward_type);

        // The pair runs the same block: a point goes there and back.
        const point3 q{0.21, 0.81, 5.0};
        const point3 back = r->apply(f.apply(q));
        EXPECT_NEAR(back.x, q.x, 1e-12);
        EXPECT_NEAR(back.y, q.y, 1e-12);
        EXPECT_NEAR(back.z, q.z, 1e-9);
        // Variants are stored without their flags.
        EXPECT_FALSE(f.is_set(projection_parameter_id_t::variant));
    }
}

TEST(LambertConic, ReverseWithoutMethodAuthorityReportsNegativeCode)
{
    // The forward object is a temporary that ends with this declaration, so the answers below must
    // come from what the reverse holds itself.
    const reverse_lambert_conic_conformal_1sp r(Jad69());
    EXPECT_EQ(r.method_authority().name(), "EPSG");
    EXPECT_EQ(r.method_authority().code(), -9801);
}

} // namespace Vyk::geo2::lambert_conic_tests
