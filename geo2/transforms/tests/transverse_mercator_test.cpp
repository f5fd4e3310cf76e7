// Transverse Mercator, UTM and the south-orientated classes: reference
// points, UTM recognition, the limits of the mapping, and agreement with a
// plain term-by-term evaluation of the series.
#include "geo2/transforms/projections/transverse_mercator.h"

#include "geo2/operations/geo_error.h"
#include "geo2/operations/tests/allocation_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <typeinfo>
#include <vector>

namespace Vyk::geo2::transverse_mercator_tests {

// The parameters and points below are written in degrees and multiplied by this, because the
// projections take and return radians.
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kPi = std::numbers::pi;

// The two numbers are the semi-major axis in metres and the inverse flattening, not the semi-minor
// axis.
datum_ellipsoid Airy1830()
{
    return datum_ellipsoid("Airy 1830", 6377563.396, 299.3249646);
}

// Zone 31 has its central meridian at 6 * 31 - 183 = 3 degrees east.
transverse_mercator Utm31North()
{
    return transverse_mercator(datum_ellipsoid::wgs_84(), {3.0 * kDeg, 0.0}, {500000.0, 0.0}, 0.9996);
}

// The series evaluated term by term, as written, in long double so that
// its own rounding (asin near 1 above all) stays below what is compared.
using real = long double;

// Radius, origin arc and series coefficients are read from p itself, so agreement with this
// function checks how the series is evaluated, not whether the coefficients are right. The fixed
// reference points in the other tests cover the coefficients.
point3 LiteralForward(const transverse_mercator& p, const point3& in)
{
    const real pi = std::numbers::pi_v<real>;
    const real e = p.ellipsoid().e();
    const auto& h = p.forward_coefficients();
    real dl = static_cast<real>(in.x) - p.origin().first;
    // One turn is enough, since longitude and origin each lie within about half a turn of zero. A
    // point at -179 degrees with its origin at 177 gives -356, which becomes 4.
    if (dl > pi)
        dl -= 2 * pi;
    else if (dl < -pi)
        dl += 2 * pi;
    // Beyond 90 degrees the longitude difference is mirrored, 100 becoming 80 and -100 becoming
    // -80. The sine stays the same, so the easting needs no further care; only xi has to be
    // reflected once the series is summed.
    const bool far = std::fabs(dl) > pi / 2;
    if (far)
        dl = dl >= 0 ? pi - dl : -pi - dl;
    const real lat = in.y;
    // q is the isometric latitude: the spherical value less a correction for the eccentricity. The
    // next line turns it into the conformal latitude beta, on which the spherical formulas can be
    // used.
    const real q = std::asinh(std::tan(lat)) - e * std::atanh(e * std::sin(lat));
    const real beta = std::atan(std::sinh(q));
    const real eta0 = std::atanh(std::cos(beta) * std::sin(dl));
    // The argument reaches 1 as dl nears 90 degrees, where asin loses about half its digits. That
    // loss is the reason for working in long double.
    const real xi0 = std::asin(std::sin(beta) * std::cosh(eta0));
    real xi = xi0;
    real eta = eta0;
    // Each term uses the starting xi0 and eta0, never the running sums. Feeding xi or eta back
    // into the sines would evaluate a different series.
    for (int i = 1; i <= static_cast<int>(h.size()); ++i) {
        xi += h[i - 1] * std::sin(2 * i * xi0) * std::cosh(2 * i * eta0);
        eta += h[i - 1] * std::cos(2 * i * xi0) * std::sinh(2 * i * eta0);
    }
    // Reflects the point over the pole: xi = 0.5 becomes pi - 0.5, about 2.64. The south pole is
    // used only when the projection is southern and xi is negative; a southern point in a northern
    // projection still goes over the north pole.
    if (far)
        xi = (p.northern_hemisphere() || xi >= 0) ? pi - xi : -pi - xi;
    const real b = p.rectifying_radius();
    return {static_cast<double>(b * eta * p.axis_factors().x + p.held_false_origin().first),
            static_cast<double>((b * xi - p.origin_arc()) * p.axis_factors().y + p.held_false_origin().second), in.z};
}

// Undoes LiteralForward from the last step to the first, with the inverse coefficients. Offsets
// and axis factors go first, and the origin arc is added back before the division by the radius.
point3 LiteralReverse(const transverse_mercator& p, const point3& in)
{
    const real pi = std::numbers::pi_v<real>;
    const real e = p.ellipsoid().e();
    const auto& h = p.inverse_coefficients();
    const real b = p.rectifying_radius();
    const real x = (static_cast<real>(in.x) - p.held_false_origin().first) / p.axis_factors().x;
    const real y = (static_cast<real>(in.y) - p.held_false_origin().second) / p.axis_factors().y;
    const real eta1 = x / b;
    const real xi1 = (y + p.origin_arc()) / b;
    // A northing past the pole's image means that the forward direction folded the point. This
    // must be noted now, because the sine taken of xi0 below gives the same beta on either side of
    // the pole.
    const bool far = std::fabs(xi1) > pi / 2;
    real xi0 = xi1;
    real eta0 = eta1;
    for (int i = 1; i <= static_cast<int>(h.size()); ++i) {
        xi0 -= h[i - 1] * std::sin(2 * i * xi1) * std::cosh(2 * i * eta1);
        eta0 -= h[i - 1] * std::cos(2 * i * xi1) * std::sinh(2 * i * eta1);
    }
    // No unfolding is needed for the latitude: sin(xi0) equals sin(pi - xi0), so a point past the
    // pole already gets its proper beta.
    const real beta = std::asin(std::sin(xi0) / std::cosh(eta0));
    const real q1 = std::asinh(std::tan(beta));
    real q_old = q1;
    // The geodetic q has no closed form, so it is found by repeated substitution. Each pass
    // shrinks the error by at least a factor of about e squared, roughly 0.0067 for WGS 84, so a
    // few passes suffice; the cap of 1000 ends the loop if rounding keeps the step above the
    // threshold.
    real q = q1 + e * std::atanh(e * std::tanh(q1));
    // Run to convergence (not to 1e-11): the reference should be the fixed point itself.
    for (int i = 0; i < 1000 && std::fabs(q - q_old) > 1e-17L; ++i) {
        q_old = q;
        q = q1 + e * std::atanh(e * std::tanh(q_old));
    }
    // asin can only return a difference within 90 degrees, so the far flag restores the rest: 80
    // becomes 100 and -80 becomes -100.
    real dl = std::asin(std::tanh(eta0) / std::cos(beta));
    if (far)
        dl = dl >= 0 ? pi - dl : -pi - dl;
    real lon = p.origin().first + dl;
    // The slack of 1e-8 keeps a longitude that exceeds pi by a hair from jumping to the other end
    // of the range. With pi + 5e-9 nothing is subtracted.
    if (lon > pi + 1e-8L)
        lon -= 2 * pi;
    else if (lon < -pi - 1e-8L)
        lon += 2 * pi;
    return {static_cast<double>(lon), static_cast<double>(std::atan(std::sinh(q))), in.z};
}

// An origin away from the equator and a negative false northing bring the origin arc and both
// offsets into play, which the UTM cases with their origin at latitude zero do not.
TEST(TransverseMercator, BritishNationalGrid)
{
    transverse_mercator bng(Airy1830(), {-2.0 * kDeg, 49.0 * kDeg}, {400000.0, -100000.0}, 0.9996012717);
    // proj: echo 0.5 50.5 | cct -d 4 +proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000
    //       +y_0=-100000 +ellps=airy
    const point3 en = bng.apply({0.5 * kDeg, 50.5 * kDeg, 0.0});
    EXPECT_NEAR(en.x, 577274.9838, 1e-4);
    EXPECT_NEAR(en.y, 69740.4923, 1e-4);
    reverse_transverse_mercator back(bng);
    const point3 ll = back.apply(en);
    // 1e-10 degrees is about 0.01 mm on the ground. The reverse gets the unrounded forward result,
    // so this measures the round trip alone.
    EXPECT_NEAR(ll.x / kDeg, 0.5, 1e-10);
    EXPECT_NEAR(ll.y / kDeg, 50.5, 1e-10);
}

TEST(TransverseMercator, Wgs84ReferencePointsBothWays)
{
    // cct -d 6 +proj=tmerc +algo=poder_engsager +lon_0=0 +k=0.9996 +x_0=500000 +ellps=WGS84
    struct reference_case
    {
        double lon, lat, easting, northing;
    };
    // The rows cover both sides of the central meridian and both hemispheres, so a sign error in
    // either coordinate shows up.
    const std::vector<reference_case> cases = {
        {3.5, 51.5, 742910.666122, 5711238.778436},
        {30.0, 60.0, 2132525.464391, 7034625.010992},
        {30.0, -45.0, 2859847.360033, -5440824.092180},
        {-27.0, -12.0, -2544196.215394, -1484500.430519},
    };
    transverse_mercator forward(datum_ellipsoid::wgs_84(), {0.0, 0.0}, {500000.0, 0.0}, 0.9996);
    reverse_transverse_mercator reverse(forward);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lon << ", " << c.lat);
        const point3 en = forward.apply({c.lon * kDeg, c.lat * kDeg, 12.5});
        EXPECT_NEAR(en.x, c.easting, 1e-5);
        EXPECT_NEAR(en.y, c.northing, 1e-5);
        EXPECT_EQ(en.z, 12.5);
        // The tabulated grid values go in here, not the forward's output, so an error in one
        // direction cannot be cancelled by the same error in the other. Their rounding to 1e-6 m
        // amounts to less than 1e-11 degrees.
        const point3 ll = reverse.apply({c.easting, c.northing, 12.5});
        EXPECT_NEAR(ll.x / kDeg, c.lon, 1e-10);
        EXPECT_NEAR(ll.y / kDeg, c.lat, 1e-10);
        EXPECT_EQ(ll.z, 12.5);
    }
}

// The fast evaluation agrees with the series as written, and the grid
// round-trips.
TEST(TransverseMercator, AgreesWithTheSeriesAsWrittenAndRoundTrips)
{
    transverse_mercator forward(datum_ellipsoid::wgs_84(), {9.0 * kDeg, 0.0}, {500000.0, 0.0}, 0.9996);
    reverse_transverse_mercator reverse(forward);
    double worst_forward = 0.0;
    double worst_reverse = 0.0;
    double worst_round_trip = 0.0;
    // 33 longitudes by 45 latitudes. Both steps are exact in binary, so the loops land exactly on
    // 40 and 88 and the end values are included.
    for (double dl = -40.0; dl <= 40.0; dl += 2.5) {
        for (double lat = -88.0; lat <= 88.0; lat += 4.0) {
            const point3 in{(9.0 + dl) * kDeg, lat * kDeg, 0.0};
            const point3 en = forward.apply(in);
            const point3 literal = LiteralForward(forward, in);
            // 1e-9 m, or four units in the last place where that is coarser
            // (northings near 10000 km; the six terms round differently).
            const auto excess = [](double got, double want) {
                // Distance to the next larger double. Near 10000 km it is about 1.9e-9 m, so the
                // allowance there is about 7.5e-9 m; below about 2097 km the fixed 1e-9 m is the
                // larger one. The result is a ratio, and 1 or less passes.
                const double ulp = std::nextafter(std::fabs(want), HUGE_VAL) - std::fabs(want);
                return std::fabs(got - want) / std::max(1e-9, 4.0 * ulp);
            };
            worst_forward = std::max({worst_forward, excess(en.x, literal.x), excess(en.y, literal.y)});
            const point3 ll = reverse.apply(en);
            // Both reverses start from the same grid point, so the forward's error does not enter
            // the comparison.
            const point3 literal_back = LiteralReverse(forward, en);
            worst_reverse =
                std::max({worst_reverse, std::fabs(ll.x - literal_back.x), std::fabs(ll.y - literal_back.y)});
            // The two truncated series are not exact inverses of each other, and their mismatch
            // grows with distance from the central meridian. The round trip is therefore judged
            // only within 30 degrees, while the comparison with the literal series uses the whole
            // grid.
            if (std::fabs(dl) <= 30.0)
                worst_round_trip =
                    std::max({worst_round_trip, std::fabs(ll.x - in.x) / kDeg, std::fabs(ll.y - in.y) / kDeg});
        }
    }
    EXPECT_LE(worst_forward, 1.0);
    // This bound is in radians, whereas the round trip below was divided by kDeg and is in
    // degrees.
    EXPECT_LE(worst_reverse, 1e-12);
    EXPECT_LE(worst_round_trip, 1e-10);
}

// Pins what callers can ask of each class without applying it: type, method name and code, tag,
// kinds of coordinates, and the class its inverse belongs to. Reverse objects report the negated
// method code, such as -9807 for 9807.
TEST(TransverseMercator, FamilyIdentity)
{
    struct identity_case
    {
        const char* label;
        std::unique_ptr<transform> object;
        const std::type_info& type;
        const std::type_info& partner;
        std::string name;
        std::int32_t code;
        const char* tag;
        std::uint16_t source;
    };
    transverse_mercator tm = Utm31North();
    transverse_mercator zoned = Utm31North();
    // Variant 5 changes only the reported method code, to 9824; name, tag and types stay those of
    // the plain projection.
    zoned.set_variant(5, false);
    transverse_mercator_south south(datum_ellipsoid::wgs_84(), {25.0 * kDeg, 0.0}, {0.0, 0.0}, 1.0);
    // The last argument is the orientation. With 1 the object reports the plain method's name and
    // code 9807, yet keeps its own class and the tag ftms.
    transverse_mercator_south east_north(datum_ellipsoid::wgs_84(), {25.0 * kDeg, 0.0}, {0.0, 0.0}, 1.0, 1);
    // A case owns its transform through a unique_ptr and cannot be copied, so the rows are pushed
    // one at a time; an initializer list would need copies.
    std::vector<identity_case> cases;
    cases.push_back({"forward", tm.clone(), typeid(transverse_mercator), typeid(reverse_transverse_mercator),
                     "Transverse Mercator", 9807, "futm", 274});
    cases.push_back({"reverse", tm.inverse(), typeid(reverse_transverse_mercator), typeid(transverse_mercator),
                     "Transverse Mercator", -9807, "rutm", 4116});
    cases.push_back({"zoned", zoned.clone(), typeid(transverse_mercator), typeid(reverse_transverse_mercator),
                     "Transverse Mercator", 9824, "futm", 274});
    cases.push_back({"south", south.clone(), typeid(transverse_mercator_south),
                     typeid(reverse_transverse_mercator_south), "Transverse Mercator South Orientated", 9808, "ftms",
                     274});
    cases.push_back({"reverse south", south.inverse(), typeid(reverse_transverse_mercator_south),
                     typeid(transverse_mercator_south), "Transverse Mercator South Orientated", -9808, "rtms", 4116});
    cases.push_back({"south east/north", east_north.clone(), typeid(transverse_mercator_south),
                     typeid(reverse_transverse_mercator_south), "Transverse Mercator", 9807, "ftms", 274});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const transform& t = *c.object;
        EXPECT_EQ(t.type(), c.type);
        // type() is the class's own answer and typeid the language's. Checking both catches a
        // derived class that inherits type() from its base without overriding it.
        EXPECT_EQ(typeid(t), c.type);
        EXPECT_EQ(t.method_name(), c.name);
        EXPECT_EQ(t.epsg_code(), c.code);
        // The first letter goes into the highest byte: f, u, t, m are 66, 75, 74, 6D in
        // hexadecimal and give 0x6675746D.
        EXPECT_EQ(t.tag(), (static_cast<std::uint32_t>(c.tag[0]) << 24) | (static_cast<std::uint32_t>(c.tag[1]) << 16) |
                               (static_cast<std::uint32_t>(c.tag[2]) << 8) | static_cast<std::uint32_t>(c.tag[3]));
        EXPECT_EQ(t.source_kind(), c.source);
        // Forward classes go from kind 274 to 4116 and reverse classes the other way, so the
        // target follows from the source.
        EXPECT_EQ(t.target_kind(), c.source == 274 ? 4116 : 274);
        EXPECT_EQ(t.clone()->type(), c.type);
        const auto partner = t.inverse();
        EXPECT_EQ(partner->type(), c.partner);
        EXPECT_EQ(partner->source_kind(), t.target_kind());
        EXPECT_EQ(partner->target_kind(), t.source_kind());
        // Inverting twice must lead back to the starting class. An orientated projection whose
        // partner forgot its family would return a plain one here.
        EXPECT_EQ(partner->inverse()->type(), c.type);
        EXPECT_TRUE(dynamic_cast<const map_projection&>(t).is_conformal());
    }
    // Repeats one tag as a plain number, independent of the shifting used in the loop.
    EXPECT_EQ(tm.tag(), 0x6675746Du);
}

// Construction alone decides whether the parameters are those of a UTM zone. The zone is (lon0 +
// 183) / 6, so 3 gives 31, and 183 gives 61, which wraps to 1. The item code is 16000 plus the
// zone in the north and 16100 plus the zone in the south.
TEST(TransverseMercator, UtmRecognition)
{
    struct utm_case
    {
        const char* label;
        double lon0_deg;
        double lat0;
        double false_northing;
        double k0;
        bool utm;
        std::string item_name;
        std::int32_t authority_code;
        bool north;
    };
    // A false northing of 10000000 marks the southern half of a zone. The last row shows that a
    // negative latitude of origin also makes the projection southern, although it is not UTM; a
    // scale off by 1e-8 is already enough to be refused.
    const std::vector<utm_case> cases = {
        {"zone 31 north", 3.0, 0.0, 0.0, 0.9996, true, "UTM zone 31N", 16031, true},
        {"zone 31 south", 3.0, 0.0, 10000000.0, 0.9996, true, "UTM zone 31S", 16131, false},
        {"not a central meridian", 4.0, 0.0, 0.0, 0.9996, false, "", -1, true},
        {"183 degrees is zone 1", 183.0, 0.0, 0.0, 0.9996, true, "UTM zone 1N", 16001, true},
        {"scale just off", 3.0, 0.0, 0.0, 0.99960001, false, "", -1, true},
        {"latitude of origin south", 3.0, -10.0 * kDeg, 0.0, 0.9996, false, "", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        transverse_mercator p(datum_ellipsoid::wgs_84(), {c.lon0_deg * kDeg, c.lat0}, {500000.0, c.false_northing},
                              c.k0);
        EXPECT_EQ(p.is_utm(), c.utm);
        EXPECT_EQ(p.name(), c.item_name);
        // The qualified call reads the item's own authority, which is -1 when no zone is
        // recognised. The method authority checked below is a separate one and stays EPSG 9807
        // either way.
        EXPECT_EQ(p.authorized_status_item::authority().code(), c.authority_code);
        EXPECT_EQ(p.variant(), c.utm ? 4 : 0);
        EXPECT_EQ(p.northern_hemisphere(), c.north);
        EXPECT_EQ(p.method_authority().name(), "EPSG");
        EXPECT_EQ(p.method_authority().code(), 9807);
        EXPECT_EQ(p.method_name(), "Transverse Mercator");
    }
    // Later changes of non-relevant ids recognise nothing.
    transverse_mercator moved = Utm31North();
    // 4 degrees is no zone's central meridian, yet the name given at construction stays.
    moved.set_origin({4.0 * kDeg, 0.0}, true);
    EXPECT_EQ(moved.name(), "UTM zone 31N");
}

TEST(TransverseMercator, OriginArcWithoutSeriesNearTheEquator)
{
    transverse_mercator p(datum_ellipsoid::wgs_84(), {0.0, 1e-5}, {0.0, 0.0}, 1.0);
    // Exact equality is intended: this close to the equator the arc is the plain product of radius
    // and latitude, about 63.7 m here, and a summed series would leave other digits.
    EXPECT_EQ(p.origin_arc(), p.rectifying_radius() * 1e-5);
    transverse_mercator q(datum_ellipsoid::wgs_84(), {0.0, 0.0}, {0.0, 0.0}, 1.0);
    // The arc was zero after construction. Changing the origin with notification must recompute
    // it, and 49 degrees north is about 5429 km from the equator.
    q.set_origin({0.0, 49.0 * kDeg}, true);
    EXPECT_GT(q.origin_arc(), 5.4e6);
}

TEST(TransverseMercator, Utm31ConvergenceAndScale)
{
    transverse_mercator utm = Utm31North();
    const point3 p{3.5 * kDeg, 51.5 * kDeg, 0.0};
    // proj -V +proj=utm +zone=31 +ellps=WGS84 : 3d30E 51d30N
    const point3 en = utm.apply(p);
    EXPECT_NEAR(en.x, 534706.2716, 1e-4);
    EXPECT_NEAR(en.y, 5705547.6821, 1e-4);
    const double gamma = utm.grid_convergence(p);
    // Close to the central meridian the convergence is about the longitude difference times the
    // sine of the latitude: 0.5 * sin(51.5 degrees) = 0.3913 degrees.
    EXPECT_NEAR(gamma / kDeg, 0.39130796, 2e-6);
    // The qualified call goes past the projection's own version to the base class, so two separate
    // computations have to agree.
    EXPECT_NEAR(utm.map_projection::grid_convergence(p), gamma, 1e-7);
    const scale_factors k = utm.point_scale(p);
    // About 34.7 km from the central meridian the scale grows by x * x / (2 * R * R), or 1.48e-5,
    // which lifts 0.9996 to 0.9996148.
    EXPECT_NEAR(k.k, 0.99961479, 1e-7);
    EXPECT_EQ(k.h, k.k);

    // The sign is that of the longitude difference times the latitude: zero on the equator,
    // negative to the east in the south, positive to the west in the south.
    EXPECT_EQ(utm.grid_convergence({4.0 * kDeg, 0.0, 0.0}), 0.0);
    EXPECT_LT(utm.grid_convergence({4.0 * kDeg, -20.0 * kDeg, 0.0}), 0.0);
    EXPECT_GT(utm.grid_convergence({2.0 * kDeg, -20.0 * kDeg, 0.0}), 0.0);
    // The reverse class answers for the same geographic point.
    reverse_transverse_mercator reverse(utm);
    // The argument is still longitude and latitude, even though this class's apply takes grid
    // coordinates.
    EXPECT_EQ(reverse.grid_convergence(p), gamma);
}

// The pole maps to one point on the central meridian's line; the reverse
// gives the pole back, whatever the ellipsoid.
TEST(TransverseMercator, ReverseAtThePole)
{
    std::vector<transverse_mercator> cases{
        Utm31North(), transverse_mercator(Airy1830(), {-2.0 * kDeg, 49.0 * kDeg}, {400000.0, -100000.0}, 0.9996012717),
        transverse_mercator(datum_ellipsoid::wgs_84(), {0.0, 0.0}, {0.0, 0.0}, 1.0)};
    for (transverse_mercator& p : cases) {
        reverse_transverse_mercator reverse(p);
        for (const double sign : {1.0, -1.0}) {
            // The longitude is set 0.3 radians off the central meridian so that the pole is not
            // reached along dl = 0, where a bad division could go unnoticed.
            const point3 en = p.apply({p.origin().first + 0.3, sign * kPi / 2, 0.0});
            const point3 back = reverse.apply(en);
            EXPECT_NEAR(back.y, sign * kPi / 2, 1e-15) << p.ellipsoid().name();
            // Any longitude describes the pole, so only a finite one is asked for. Here both
            // tanh(eta0) and cos(beta) are close to zero, and a plain quotient of the two could
            // give NaN.
            EXPECT_TRUE(std::isfinite(back.x)) << p.ellipsoid().name();
        }
    }
}

TEST(TransverseMercator, LimitsOfTheMapping)
{
    transverse_mercator p(datum_ellipsoid::wgs_84(), {0.0, 0.0}, {0.0, 0.0}, 1.0);
    for (const double offset : {-5e-9, 5e-9}) {
        // On either side of 90 degrees a narrow band is refused, not only the exact value. The
        // offset of 5e-9 radians is about 3 cm on the ground.
        const point3 in{kPi / 2 + offset, 10.0 * kDeg, 0.0};
        // A try block is used instead of EXPECT_THROW because the message and the offending point
        // carried by the exception are checked too.
        try {
            (void)p.apply(in);
            ADD_FAILURE() << "no exception at " << offset;
        } catch (const undefined_result& error) {
            EXPECT_STREQ(error.what(), "geo2::error: result not defined");
            EXPECT_EQ(error.value.x, in.x);
            EXPECT_EQ(error.value.y, in.y);
        }
    }

    // Beyond 90 degrees the point folds over the pole.
    const point3 far_point{100.0 * kDeg, 30.0 * kDeg, 0.0};
    const point3 en = p.apply(far_point);
    // With unit scale and no false northing the right side is the northing of the pole, so the
    // point must lie past it.
    EXPECT_GT(en.y, p.rectifying_radius() * kPi / 2 - p.origin_arc());
    reverse_transverse_mercator reverse(p);
    const point3 back = reverse.apply(en);
    EXPECT_NEAR(back.x, far_point.x, 1e-9);
    EXPECT_NEAR(back.y, far_point.y, 1e-9);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Coordinates that are not finite must raise the exception instead of spreading silently into
    // the result, in both directions.
    EXPECT_THROW((void)p.apply({nan, 0.1, 0.0}), undefined_result);
    EXPECT_THROW((void)p.apply({0.1, nan, 0.0}), undefined_result);
    EXPECT_THROW((void)reverse.apply({nan, 0.0, 0.0}), undefined_result);
    EXPECT_THROW((void)reverse.apply({0.0, std::numeric_limits<double>::infinity(), 0.0}), undefined_result);

    // A longitude just beyond pi stays unwrapped in the reverse.
    transverse_mercator at_pi(datum_ellipsoid::wgs_84(), {kPi, 0.0}, {0.0, 0.0}, 1.0);
    reverse_transverse_mercator at_pi_reverse(at_pi);
    // The result must be pi + 5e-9 and not its equal near -pi, so that a point next to the edge of
    // the range comes back as it went in.
    const point3 lon = at_pi_reverse.apply(at_pi.apply({kPi + 5e-9, 0.5, 0.0}));
    EXPECT_GT(lon.x, kPi);
    EXPECT_NEAR(lon.x, kPi + 5e-9, 1e-12);
}

// Wide zones beside PROJ 9.1's series to n^6:
//   cs2cs -f %.6f +proj=longlat +ellps=WGS84 +to +proj=tmerc +algo=poder_engsager +ellps=WGS84
//         +lat_0=0 +lon_0=0 +k=0.9996 +x_0=500000 +y_0=0
// within a millimetre wherever the series hold, beyond 90 degrees too where
// both fold over the same pole (a southern point beyond 90 degrees folds over
// the north pole here, the zone's hemisphere, and over the south pole in
// PROJ). The reverse returns the forward's point within 0.1 mm. Where the
// series part from the mapping (PROJ's own round trip is 1.5 mm off 70
// degrees out on the equator, 19 m 80 degrees out) both ways refuse.
TEST(TransverseMercator, WideZonesAgreeWithProjOrAreRefused)
{
    struct oracle_case
    {
        double lon, lat, easting, northing;
    };
    const oracle_case cases[] = {
        {60, 0, 8919730.233714, 0.0},
        {60, 30, 6708422.537400, 5452954.287187},
        {45, -50, 3632675.752694, -6577911.400105},
        {-60, 70, -1452527.271198, 8846892.145284},
        {-30, 10, -2939373.916831, 1273532.451090},
        {75, 60, 3867065.730119, 9050108.802663},
        {100, 30, 8567203.633257, 11850778.038825},
        {-150, 45, -1859847.360033, 14555105.793862},
    };
    transverse_mercator p(datum_ellipsoid::wgs_84(), {0.0, 0.0}, {500000.0, 0.0}, 0.9996);
    reverse_transverse_mercator reverse(p);
    // Metres in one degree along the equator, about 111319, used to turn the angular errors below
    // into distances.
    const double metres = 6378137.0 * kDeg;
    for (const oracle_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lon << ", " << c.lat);
        const point3 en = p.apply({c.lon * kDeg, c.lat * kDeg, 0.0});
        EXPECT_NEAR(en.x, c.easting, 1e-3);
        EXPECT_NEAR(en.y, c.northing, 1e-3);
        const point3 back = reverse.apply({c.easting, c.northing, 0.0});
        // The remainder treats longitudes a full turn apart as equal, so 210 and -150 differ by 0.
        // The cosine allows for meridians drawing closer together away from the equator.
        EXPECT_LT(std::fabs(std::remainder(back.x / kDeg - c.lon, 360.0)) * metres * std::cos(c.lat * kDeg), 1e-3);
        EXPECT_LT(std::fabs(back.y / kDeg - c.lat) * metres, 1e-3);
        // Goes back and forth and measures on the grid, where the error is already in metres and
        // no wrapping of longitudes can disturb it.
        const point3 again = p.apply(reverse.apply(en));
        EXPECT_LT(std::hypot(again.x - en.x, again.y - en.y), 1e-4);
    }

    // Along the edge of the range, eta0 just inside 1.4, the round trip holds;
    // just outside, both ways refuse with a message that says why.
    double worst = 0.0;
    // Only latitudes from -25 to 25 reach the checks below. On the equator the edge is
    // asin(tanh(1.4)), about 62.3 degrees from the central meridian; from about 28 degrees of
    // latitude onwards eta0 stays below 1.4 at any longitude.
    for (double lat = -85.0; lat <= 85.0; lat += 5.0) {
        // cos(beta) sin(dl) = tanh(eta0), beta the conformal latitude.
        const double phi = lat * kDeg, e = p.ellipsoid().e();
        const double beta = std::atan(std::sinh(std::asinh(std::tan(phi)) - e * std::atanh(e * std::sin(phi))));
        const double w = std::tanh(1.4) / std::cos(beta);
        if (w >= 1.0)
            continue; // the whole parallel lies inside
        // On the equator the inner point is about 7 mm short of the edge and the outer one about 7
        // m past it, so the limit is pinned closely without hanging on the last digits.
        const double inside = std::asin(w) * (1.0 - 1e-9), outside = std::asin(w) * (1.0 + 1e-6);
        for (const double sign : {-1.0, 1.0}) {
            const point3 en = p.apply({sign * inside, phi, 0.0});
            const point3 again = p.apply(reverse.apply(en));
            worst = std::max(worst, std::hypot(again.x - en.x, again.y - en.y));
            try {
                (void)p.apply({sign * outside, phi, 0.0});
                ADD_FAILURE() << "no refusal at " << lat;
            } catch (const undefined_result& error) {
                EXPECT_STREQ(error.what(),
                             "geo2::error: point too far from the central meridian for transverse Mercator");
            }
            // The reverse has no longitude to judge by and must notice the limit from the grid
            // coordinates alone; 100 m further out is clearly beyond it.
            const point3 beyond{en.x + sign * 100.0, en.y, 0.0};
            EXPECT_THROW((void)reverse.apply(beyond), undefined_result) << lat;
        }
    }
    EXPECT_LT(worst, 1e-4);
    EXPECT_THROW((void)p.apply({89.0 * kDeg, 20.0 * kDeg, 0.0}), undefined_result);
    // Less the false easting, this point is about 1.73 radii from the central meridian, well over
    // the limit.
    EXPECT_THROW((void)reverse.apply({11494306.448382, 9698844.894984, 0.0}), undefined_result);
}

// Beyond 90 degrees from the central meridian, just below the pole, a point
// lies past the pole's image on the far side. Oracle: GeographicLib's exact
// transverse Mercator, `TransverseMercatorProj -p 6 -l 0` (k0 0.9996).
TEST(TransverseMercator, FarSideJustBelowThePoleAgreesWithExactMapping)
{
    struct oracle_case
    {
        double lon, lat, x, y;
    };
    // Near the pole the values can be checked by plane geometry. 89.99 degrees is about 1116.5 m
    // from the pole at this scale; at 96.5 degrees that gives 1116.5 * sin(96.5) = 1109.3 across
    // and 126.4 past the pole's northing of 9997964.9, or 9998091.3.
    const oracle_case cases[] = {
        {96.5, 89.99, 1109.316047, 9998091.333620},  {120, 89.99, 966.911321, 9998523.189535},
        {150, 89.995, 279.123255, 9998448.398680},   {179, 89.999, 1.948549, 9998076.575318},
        {-100, 89.9999, -10.995310, 9997966.881791}, {-135, 89.99, -789.479785, 9998754.422810},
        {91, 89.98, 2232.645989, 9998003.914002},    {-170, 89.9995, -9.693849, 9998019.919570},
    };
    transverse_mercator p(datum_ellipsoid::wgs_84(), {0.0, 0.0}, {500000.0, 0.0}, 0.9996);
    reverse_transverse_mercator reverse(p);
    for (const oracle_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lon << ", " << c.lat);
        const point3 en = p.apply({c.lon * kDeg, c.lat * kDeg, 0.0});
        // The tabulated x is counted from the central meridian, so the false easting is added
        // here.
        EXPECT_NEAR(en.x, 500000.0 + c.x, 1e-3);
        EXPECT_NEAR(en.y, c.y, 1e-3);
        const point3 again = p.apply(reverse.apply(en));
        EXPECT_LT(std::hypot(again.x - en.x, again.y - en.y), 1e-4);
    }
}

TEST(TransverseMercator, SouthOrientated)
{
    const double fe = 300000.0;
    const double fn = 200000.0;
    transverse_mercator_south south(datum_ellipsoid::wgs_84(), {25.0 * kDeg, -22.0 * kDeg}, {fe, fn}, 1.0);
    EXPECT_EQ(south.false_origin(), projection_pair(fe, fn));
    // The false origin is held negated while the axes point west and south, and false_origin turns
    // it back into the values given. Code that reads the held pair directly has to expect the
    // other sign.
    EXPECT_EQ(south.held_false_origin(), projection_pair(-fe, -fn));
    EXPECT_EQ(south.orientation(), 2);
    EXPECT_TRUE(south.is_set(projection_parameter_id_t::orientation));
    EXPECT_EQ(south.epsg_code(), 9808);
    EXPECT_EQ(south.tag(), make_tag("ftms"));
    EXPECT_EQ(south.method_authority().code(), 9808);

    transverse_mercator plain(datum_ellipsoid::wgs_84(), {25.0 * kDeg, -22.0 * kDeg}, {fe, fn}, 1.0);
    reverse_transverse_mercator_south reverse(south);
    for (const point3& in : {point3{26.0 * kDeg, -25.0 * kDeg, 3.0}, point3{23.5 * kDeg, -30.0 * kDeg, -1.0}}) {
        const point3 ws = south.apply(in);
        const point3 en = plain.apply(in);
        // The plain easting is fe + E and the westing fe - E, so they add up to 2 * fe. One degree
        // east of the origin at 25 degrees south, the values are near 400900 and 199100. Northing
        // and southing mirror each other about fn in the same way.
        EXPECT_NEAR(ws.x, 2 * fe - en.x, 1e-6);
        EXPECT_NEAR(ws.y, 2 * fn - en.y, 1e-6);
        EXPECT_EQ(ws.z, in.z);
        const point3 back = reverse.apply(ws);
        EXPECT_NEAR(back.x, in.x, 1e-12);
        EXPECT_NEAR(back.y, in.y, 1e-12);
    }

    // Changing the orientation with notification keeps the false origin's reading.
    south.set_orientation(1, true);
    EXPECT_EQ(south.false_origin(), projection_pair(fe, fn));
    EXPECT_EQ(south.epsg_code(), 9807);
    EXPECT_EQ(south.method_name(), "Transverse Mercator");
    // With orientation 1 the class must do the same arithmetic as the plain one, hence equality
    // without a tolerance.
    EXPECT_EQ(south.apply({26.0 * kDeg, -25.0 * kDeg, 0.0}).x, plain.apply({26.0 * kDeg, -25.0 * kDeg, 0.0}).x);

    // A block taken from another projection becomes west/south.
    const transverse_mercator_south from_block(static_cast<const map_projection&>(plain));
    EXPECT_EQ(from_block.orientation(), 2);
    EXPECT_EQ(from_block.false_origin(), projection_pair(fe, fn));
}

TEST(TransverseMercator, UtmParameterDefaults)
{
    using id = projection_parameter_id_t;
    struct default_case
    {
        id parameter;
        bool north;
        double expected;
    };
    // The false northing is the value tested for both hemispheres, 0 in the north and 10000000 in
    // the south. Parameters without a UTM value, here the azimuth and an id outside the named
    // ones, give 0.
    const std::vector<default_case> cases = {
        {id::latitude_of_origin, true, 0.0},
        {id::longitude_of_origin, true, 3.0},
        {id::false_easting, false, 500000.0},
        {id::false_northing, true, 0.0},
        {id::false_northing, false, 10000000.0},
        {id::scale_factor, true, 0.9996},
        {id::azimuth, true, 0.0},
        {static_cast<id>(99), false, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utm_parameter_default(c.parameter, c.north), c.expected) << static_cast<int>(c.parameter);
}

TEST(TransverseMercator, ApplyAllocatesNothing)
{
    transverse_mercator forward = Utm31North();
    reverse_transverse_mercator reverse(forward);
    // Calls go through the base class, as they do for callers holding a transform, so the virtual
    // path is what gets measured.
    transform& f = forward;
    transform& r = reverse;
    double sum = 0.0;
    long seen = 0;
    {
        Vyk::test_allocations::allocation_window window;
        for (int i = 0; i < 500; ++i) {
            // The points run from 0 to 5.99 degrees east and from 80 degrees south to 84.67 north,
            // about the extent of one zone.
            const point3 ll = r.apply(f.apply({(0.0 + 0.012 * i) * kDeg, (-80.0 + 0.33 * i) * kDeg, 0.0}));
            sum += ll.y;
        }
        // Read before the window closes and before the expectations run, since the test framework
        // may allocate memory of its own.
        seen = window.count();
    }
    EXPECT_EQ(seen, 0);
    // Using the sum keeps the calls in the loop from being discarded as having no effect.
    EXPECT_TRUE(std::isfinite(sum));
}

} // namespace Vyk::geo2::transverse_mercator_tests
