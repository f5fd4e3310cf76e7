// Molodensky, abridged Molodensky and geographic offsets: the transforms, the
// transformation item and the geographic operation between two datums.
#include "geo2/operations/identity.h"
#include "geo2/transforms/molodensky.h"
#include "geo2/transforms/tests/datum_pair_route.h"
#include "geo2/transforms/transformation_geo_operation.h"
#include "geo2/transforms/transformation_geographic.h"
#include "geo2/transforms/transformation_matrix_operation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vyk::geo2::molodensky_tests {

using route_support::datum_pair_route;
using route_support::dms;
using route_support::kDegree;

// Takes one WGS 84 point to ED50 at three levels: the bare transforms, the geographic items that
// choose and build them, and the operations that carry positions between two datums. The shared
// shift and input make the same expected figures return at each level, so a failure in the
// transforms also explains failures above them. Angles reach the transforms in radians, longitude
// in x and latitude in y, while the expected values stay in degrees and the heights in metres.
const datum_ellipsoid kInternational("International 1924", 6378388.0, 297.0);
// One arc-second of latitude is about 31 m on the ground, so a tolerance of 0.001 arc-second
// allows roughly 3 cm.
constexpr double kArcSecondDegrees = 1.0 / 3600.0;

// EPSG guidance note 7-2, methods 9604 and 9605: WGS 84 to ED50.
const point3 kShift{84.87, 96.49, 116.95};
// Held in degrees: the longitude is 2 + 7/60 + 46.38/3600 = 2.12955. It has to be converted before
// a transform sees it.
const point3 kInput{dms(2, 7, 46.38), dms(53, 48, 33.82), 73.0};

// Scales x and y only; the height stays in metres both ways. The longitude of kInput goes in as
// about 0.03717 radians.
point3 ApplyDegrees(transform& t, const point3& in)
{
    const point3 out = t.apply({in.x * kDegree, in.y * kDegree, in.z});
    return {out.x / kDegree, out.y / kDegree, out.z};
}

TEST(Molodensky, GuidanceNoteExamples)
{
    struct Case
    {
        bool abridged;
        point3 expected;
        std::int32_t code;
        const char* name;
        std::uint32_t tag;
    };
    // Also PROJ 9.1: cct +proj=molodensky +ellps=WGS84 +dx=84.87 +dy=96.49
    // +dz=116.95 +da=251 +df=1.41927e-05 [+abridged]
    const Case cases[] = {
        {false, {dms(2, 7, 51.477), dms(53, 48, 36.565), 28.02}, 9604, "Molodensky", make_tag("fsmo")},
        {true, {dms(2, 7, 51.477), dms(53, 48, 36.563), 28.09}, 9605, "Abridged Molodensky", make_tag("famo")},
    };
    // The tolerances are tight enough to tell the two formulas apart. Their latitudes differ by
    // 0.002 arc-second and their heights by 0.07 m, against limits of 0.001 arc-second and 0.01 m.
    // The longitudes agree, so x alone would not reveal a mix-up.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<transform> t;
        if (c.abridged)
            t = std::make_unique<molodensky_abridged>(datum_ellipsoid::wgs_84(), kInternational, kShift);
        else
            t = std::make_unique<molodensky>(datum_ellipsoid::wgs_84(), kInternational, kShift);
        const point3 out = ApplyDegrees(*t, kInput);
        EXPECT_NEAR(out.x, c.expected.x, 0.001 * kArcSecondDegrees);
        EXPECT_NEAR(out.y, c.expected.y, 0.001 * kArcSecondDegrees);
        EXPECT_NEAR(out.z, c.expected.z, 0.01);
        EXPECT_EQ(t->epsg_code(), c.code);
        EXPECT_EQ(t->method_name(), c.name);
        EXPECT_EQ(t->tag(), c.tag);
        EXPECT_EQ(t->source_kind(), 274);
        EXPECT_EQ(t->target_kind(), 274);

        const point3 back = ApplyDegrees(*t->inverse(), out);
        // Radians times the equatorial radius give an arc length in metres, so the limit is 1 cm.
        // The longitude is not reduced by the cosine of the latitude, which makes its check
        // stricter than 1 cm on the ground.
        EXPECT_NEAR(back.x * kDegree * 6378137.0, kInput.x * kDegree * 6378137.0, 0.01);
        EXPECT_NEAR(back.y * kDegree * 6378137.0, kInput.y * kDegree * 6378137.0, 0.01);
        EXPECT_NEAR(back.z, kInput.z, 0.01);
        // Exact equality is right here: a clone with the same parameters does the same arithmetic
        // on the same input, so even the last bit must match.
        const point3 again = ApplyDegrees(*t->clone(), kInput);
        EXPECT_EQ(again.x, out.x);
        EXPECT_EQ(again.y, out.y);
        EXPECT_EQ(again.z, out.z);
    }
}

TEST(Molodensky, AveragedDiffersOnlyByTheSecondPass)
{
    molodensky_abridged single(datum_ellipsoid::wgs_84(), kInternational, kShift);
    // The fourth argument turns the averaging on. The two results have to stay within the
    // tolerances of the published example, so the option refines the answer without changing which
    // point it means.
    molodensky_abridged averaged(datum_ellipsoid::wgs_84(), kInternational, kShift, true);
    const point3 a = ApplyDegrees(single, kInput);
    const point3 b = ApplyDegrees(averaged, kInput);
    EXPECT_TRUE(averaged.averaged());
    EXPECT_TRUE(averaged.inverse()->type() == typeid(molodensky_abridged));
    EXPECT_NEAR(a.x, b.x, 0.001 * kArcSecondDegrees);
    EXPECT_NEAR(a.y, b.y, 0.001 * kArcSecondDegrees);
    EXPECT_NEAR(a.z, b.z, 0.01);
}

TEST(Molodensky, NullOnlyForIdenticalEllipsoidsWithoutShift)
{
    // Both conditions hold here, equal ellipsoids and a zero shift, so the point must come back
    // bit for bit and not merely close.
    molodensky same(kInternational, kInternational, {0.0, 0.0, 0.0});
    EXPECT_TRUE(same.is_null());
    const point3 in{0.1, 0.9, 50.0};
    const point3 out = same.apply(in);
    EXPECT_EQ(out.x, in.x);
    EXPECT_EQ(out.y, in.y);
    EXPECT_EQ(out.z, in.z);

    // A zero shift is not enough to be null. The target radius is 251 m larger, so the height
    // above the ellipsoid changes by an amount of that order, which the z comparison picks up.
    molodensky_abridged different(datum_ellipsoid::wgs_84(), kInternational, {0.0, 0.0, 0.0});
    EXPECT_FALSE(different.is_null());
    const point3 moved = different.apply(in);
    EXPECT_NE(moved.z, in.z);
    // The opposite case: equal ellipsoids, but a single metre along one axis already makes the
    // transform do work.
    EXPECT_FALSE(molodensky(kInternational, kInternational, {0.0, 0.0, 1.0}).is_null());
}

TEST(TransformationGeographic, OffsetsNamesAndInverse)
{
    // Arguments are the longitude, latitude and height offsets, angles in radians. A zero height
    // offset selects the 2D method, and item and transform must report the same name and code.
    transformation_geographic flat(1e-5, -2e-5, 0.0);
    EXPECT_EQ(flat.method_name(), "Geographic2D Offsets");
    EXPECT_EQ(flat.epsg_method_code(), 9619);
    EXPECT_EQ(flat.transformation_kind(), 4);
    EXPECT_EQ(flat.coordinate_kind(), 274);
    EXPECT_EQ(flat.operation_kind(), 7);
    auto t = flat.make_transform();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->tag(), make_tag("goff"));
    EXPECT_EQ(t->epsg_code(), 9619);
    EXPECT_EQ(t->method_name(), "Geographic2D Offsets");
    // 0.1 + 0.00001 = 0.10001 and 0.2 - 0.00002 = 0.19998. The height is compared exactly because
    // nothing is added to it.
    const point3 out = t->apply({0.1, 0.2, 10.0});
    EXPECT_DOUBLE_EQ(out.x, 0.10001);
    EXPECT_DOUBLE_EQ(out.y, 0.19998);
    EXPECT_EQ(out.z, 10.0);
    const point3 back = t->inverse()->apply(out);
    // Adding and then subtracting an offset may round twice. Doubles near 0.2 are about 2.8e-17
    // apart, so 1e-16 leaves room for a few such steps only.
    EXPECT_NEAR(back.x, 0.1, 1e-16);
    EXPECT_NEAR(back.y, 0.2, 1e-16);
    EXPECT_EQ(back.z, 10.0);

    // The same angles with 5 m of height switch both the item and its transform to the 3D method.
    transformation_geographic raised(1e-5, -2e-5, 5.0);
    EXPECT_EQ(raised.method_name(), "Geographic3D Offsets");
    EXPECT_EQ(raised.epsg_method_code(), 9660);
    EXPECT_EQ(raised.make_transform()->epsg_code(), 9660);
    EXPECT_EQ(raised.make_transform()->method_name(), "Geographic3D Offsets");

    // With all three offsets zero the item builds a plain identity instead of an offset transform
    // that adds nothing.
    EXPECT_TRUE(transformation_geographic(0.0, 0.0, 0.0).is_identity());
    EXPECT_TRUE(transformation_geographic(0.0, 0.0, 0.0).make_transform()->type() == typeid(geo2::identity));
}

TEST(TransformationGeographic, VariantsMakeTheirTransforms)
{
    struct Case
    {
        bool abridged;
        bool two_pass;
        std::int32_t variant;
        std::int32_t code;
        const char* name;
        // A type_info cannot be copied, so the row holds its address; the object typeid refers to
        // lives until the program ends.
        const std::type_info* type;
        bool averaged;
    };
    // The two constructor flags map to one variant number: neither gives 1, abridged alone gives
    // 2, abridged with two passes gives 3. Variants 2 and 3 share name and code, so only the
    // averaged flag separates them.
    const Case cases[] = {
        {false, false, 1, 9604, "Molodensky", &typeid(molodensky), false},
        {true, false, 2, 9605, "Abridged Molodensky", &typeid(molodensky_abridged), false},
        {true, true, 3, 9605, "Abridged Molodensky", &typeid(molodensky_abridged), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        transformation_geographic item(datum_ellipsoid::wgs_84(), kInternational, 84.87, 96.49, 116.95, c.abridged,
                                       c.two_pass);
        EXPECT_EQ(item.variant(), c.variant);
        EXPECT_EQ(item.epsg_method_code(), c.code);
        EXPECT_EQ(item.method_name(), c.name);
        auto t = item.make_transform();
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->type() == *c.type);
        // The cast gives null for the full formula, which has no such flag to compare.
        if (auto* abridged = dynamic_cast<molodensky_abridged*>(t.get())) {
            EXPECT_EQ(abridged->averaged(), c.averaged);
        }
    }

    transformation_geographic unknown(datum_ellipsoid::wgs_84(), kInternational, 1.0, 2.0, 3.0, true, false);
    // An unlisted variant loses its name and code, yet make_transform still delivers a usable
    // single-pass abridged transform rather than null. Callers therefore cannot take a non-null
    // transform as proof of a known variant.
    unknown.set_variant(7, false);
    EXPECT_EQ(unknown.method_name(), "unknown transformation");
    EXPECT_EQ(unknown.epsg_method_code(), -1);
    auto t = unknown.make_transform();
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->type() == typeid(molodensky_abridged));
    EXPECT_FALSE(dynamic_cast<molodensky_abridged&>(*t).averaged());

    // Zero shifts between different ellipsoids still move points.
    transformation_geographic shape_only(datum_ellipsoid::wgs_84(), kInternational, 0.0, 0.0, 0.0, false, false);
    EXPECT_FALSE(shape_only.is_identity());
    EXPECT_TRUE(shape_only.make_transform()->type() == typeid(molodensky));
}

TEST(TransformationGeographic, SwapDirectionTwiceRestores)
{
    transformation_geographic item(datum_ellipsoid::wgs_84(), kInternational, 84.87, 96.49, 116.95, false, false);
    // Two is a power of two, so its reciprocal 0.5 is exact and the ratio can be compared with
    // EXPECT_EQ after both swaps.
    item.set_scale_ratio(2.0, false);
    item.source_datum.set_name("WGS 84");
    item.target_datum.set_name("ED50");
    item.swap_direction();
    // One swap has to change everything that depends on direction together: ellipsoids and datum
    // names trade places, the shift changes sign and the scale ratio becomes its reciprocal.
    EXPECT_EQ(item.source_ellipsoid().a(), 6378388.0);
    EXPECT_EQ(item.target_ellipsoid().a(), 6378137.0);
    EXPECT_EQ(item.source_datum.name(), "ED50");
    EXPECT_EQ(item.shift().x, -84.87);
    EXPECT_EQ(item.scale_ratio(), 0.5);
    item.swap_direction();
    EXPECT_EQ(item.source_ellipsoid().a(), 6378137.0);
    EXPECT_EQ(item.target_ellipsoid().a(), 6378388.0);
    EXPECT_EQ(item.source_datum.name(), "WGS 84");
    EXPECT_EQ(item.target_datum.name(), "ED50");
    EXPECT_EQ(item.shift().x, 84.87);
    EXPECT_EQ(item.shift().y, 96.49);
    EXPECT_EQ(item.shift().z, 116.95);
    EXPECT_EQ(item.scale_ratio(), 2.0);
    EXPECT_EQ(item.reciprocal_scale_ratio(), 0.5);
}

// Holds a WGS 84 to ED50 route around the full Molodensky operation. GoogleTest builds a new
// fixture for each test, so positions stored by one test cannot reach the next.
class GeoOperationRoute : public ::testing::Test
{
protected:
    static std::unique_ptr<operation> MakeOperation(bool abridged)
    {
        // The item is a local that ends with this function, so the returned operation has to work
        // without it.
        transformation_geographic item(datum_ellipsoid::wgs_84(), kInternational, 84.87, 96.49, 116.95, abridged,
                                       false);
        return item.make_operation();
    }
    datum_pair_route route{datum_ellipsoid::wgs_84(), "WGS 84", 84, kInternational, "ED50", 50, MakeOperation(false)};
};

TEST_F(GeoOperationRoute, ForwardInverseAndCache)
{
    ASSERT_TRUE(dynamic_cast<transformation_geo_operation*>(route.edge.get()));
    EXPECT_EQ(route.edge->kind, 7);
    EXPECT_EQ(route.edge->source.kind, 274);
    const point3 out = route.forward_degrees(kInput);
    EXPECT_NEAR(out.x, dms(2, 7, 51.477), 0.001 * kArcSecondDegrees);
    EXPECT_NEAR(out.y, dms(53, 48, 36.565), 0.001 * kArcSecondDegrees);
    EXPECT_NEAR(out.z, 28.02, 0.01);
    EXPECT_EQ(route.edge->target.value_flags, 0xf);

    // The same point again is served from the endpoints.
    route.edge->target.x = 1.0;
    // A fresh computation would give about 0.0372 radians, so 1.0 can only come from the stored
    // target planted just above.
    EXPECT_EQ(route.edge->forward(route.source_position).x, 1.0);

    const point3 back = route.inverse_degrees(out);
    EXPECT_NEAR(back.y, kInput.y, 1e-6);
    EXPECT_NEAR(back.z, kInput.z, 0.01);
}

TEST_F(GeoOperationRoute, StepTakesTheGeocentricValueOfTheDatum)
{
    route.source_position.set_point({kInput.x * kDegree, kInput.y * kDegree, kInput.z});
    const position_item& geocentric = route.from.forward(route.source_position);
    ASSERT_EQ(geocentric.kind, coordinate_kind::geocentric_metres);
    // The step receives geocentric metres although the edge works on geographic coordinates. It
    // still has to reach the same ED50 point as forward, tagged with the id 50 that the fixture
    // gave the target.
    const position_item& out = route.edge->step(geocentric);
    EXPECT_EQ(out.crs_id, 50);
    EXPECT_NEAR(out.x / kDegree, dms(2, 7, 51.477), 0.001 * kArcSecondDegrees);
    EXPECT_NEAR(out.y / kDegree, dms(53, 48, 36.565), 0.001 * kArcSecondDegrees);
    EXPECT_NEAR(out.z, 28.02, 0.01);
}

TEST(TransformationGeoOperation, FromADefinitionAndWithoutTransform)
{
    transformation_definition definition;
    definition.set_transformation(std::make_unique<transformation_geographic>(datum_ellipsoid::wgs_84(), kInternational,
                                                                              84.87, 96.49, 116.95, true, false));
    // The names must be in place before the operation is constructed, since its endpoints are
    // named from the definition.
    definition.set_datum_names("WGS 84", "ED50", true);
    transformation_geo_operation op(definition);
    EXPECT_EQ(op.kind, 7);
    EXPECT_EQ(op.source.crs_name, "WGS 84");
    EXPECT_EQ(op.target.crs_name, "ED50");
    ASSERT_TRUE(op.forward_transform());
    EXPECT_EQ(op.forward_transform()->epsg_code(), 9605);
    ASSERT_TRUE(op.inverse_transform());
    auto copy = op.clone();
    EXPECT_TRUE(dynamic_cast<transformation_geo_operation&>(*copy).forward_transform());
    // The second way to the same result: the definition builds the operation itself, and names and
    // method must match the direct construction.
    auto made = definition.make_operation();
    auto* geo = dynamic_cast<transformation_geo_operation*>(made.get());
    ASSERT_TRUE(geo);
    EXPECT_EQ(geo->source.crs_name, "WGS 84");
    EXPECT_EQ(geo->forward_transform()->epsg_code(), 9605);

    // Kind and names alone make a valid object, but one that has no transform to run. Both
    // directions throw, and the failed calls leave the source without a value.
    transformation_geo_operation empty(7, "WGS 84", "ED50");
    position_item p("WGS 84", coordinate_kind::geographic_3d, {0.1, 0.9, 0.0});
    EXPECT_THROW(empty.forward(p), invalid_transformation);
    EXPECT_THROW(empty.inverse(p), invalid_transformation);
    EXPECT_FALSE(empty.source.has_value());
    // After release the operation behaves like the empty one. It has not converted a point before,
    // so no stored result could answer instead of throwing.
    op.release();
    EXPECT_THROW(op.forward(p), invalid_transformation);
}

} // namespace Vyk::geo2::molodensky_tests
