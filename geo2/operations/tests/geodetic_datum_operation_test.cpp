/*
 * Tests the operation that links a datum's geographic coordinates to geocentric ones, adding a
 * longitude rotation when the prime meridian is not Greenwich. Points go in as named position
 * items; results are held in the operation's own source and target endpoints, which also serve as
 * a one-point cache. That shared state is why some tests use a fresh operation or alter an
 * endpoint by hand.
 */
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/geodetic_datum_operation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vyk::geo2::datum_operation_tests {

// Longitude of the Paris meridian east of Greenwich in radians, about 2.33723 degrees.
constexpr double kParis = 0.04079234439015428;

position_item Geographic(const std::string& name, const point3& p)
{
    return position_item(name, coordinate_kind::geographic_3d, p);
}

position_item Geocentric(const std::string& name, const point3& p)
{
    return position_item(name, coordinate_kind::geocentric_metres, p);
}

TEST(LongitudeRotation, IdentityAndInverse)
{
    longitude_rotation rotation(0.25);
    EXPECT_EQ(rotation.tag(), 1819242087u);
    EXPECT_EQ(rotation.epsg_code(), 9601);
    EXPECT_EQ(rotation.method_name(), "Longitude Rotation");
    EXPECT_EQ(rotation.source_kind(), 274);
    EXPECT_EQ(rotation.target_kind(), 274);
    const point3 p = rotation.apply({1.0, 0.5, 10.0});
    EXPECT_DOUBLE_EQ(p.x, 1.25);
    EXPECT_DOUBLE_EQ(p.y, 0.5);
    EXPECT_DOUBLE_EQ(p.z, 10.0);
    // Set before inverting to show that the inverse negates the longitude offset alone and leaves
    // the latitude offset at zero, while a clone keeps 0.1.
    rotation.latitude_offset = 0.1;
    const auto inverse = rotation.inverse();
    const auto& reverse = dynamic_cast<const longitude_rotation&>(*inverse);
    EXPECT_DOUBLE_EQ(reverse.longitude_offset, -0.25);
    EXPECT_DOUBLE_EQ(reverse.latitude_offset, 0.0);
    EXPECT_DOUBLE_EQ(reverse.height_offset, 0.0);
    EXPECT_DOUBLE_EQ(dynamic_cast<const longitude_rotation&>(*rotation.clone()).latitude_offset, 0.1);
}

TEST(GeodeticDatumOperation, GreenwichDatumEqualsTheConversion)
{
    const geodetic_datum datum = make_wgs84_datum();
    geodetic_datum_operation op(datum);
    EXPECT_FALSE(op.rotates());
    EXPECT_EQ(op.kind, 1);
    EXPECT_EQ(op.source.kind, 274);
    EXPECT_EQ(op.target.kind, 4113);
    EXPECT_EQ(op.source.crs_name, "WGS 84");
    EXPECT_EQ(op.target.crs_name, "WGS 84");

    const point3 p{0.3, 0.8, 120.0};
    const point3 expected = geographic_to_geocentric(datum.reference_ellipsoid).apply(p);
    // The result is a reference to the operation's target, so a later call can overwrite it;
    // callers that need the value longer take a copy with point().
    const position_item& out = op.forward(Geographic("WGS 84", p));
    EXPECT_EQ(&out, &op.target);
    EXPECT_TRUE(out.has_value());
    EXPECT_DOUBLE_EQ(out.x, expected.x);
    EXPECT_DOUBLE_EQ(out.y, expected.y);
    EXPECT_DOUBLE_EQ(out.z, expected.z);
}

class ParisDatumOperation : public ::testing::Test
{
protected:
    // Members are built in declaration order, and both operations below are built from datum, so
    // it has to stay first.
    geodetic_datum datum{"NTF (Paris)", datum_ellipsoid::clarke_1880_ign(), datum_meridian("Paris", kParis)};
    geodetic_datum_operation op{datum};
    geographic_to_geocentric greenwich{datum.reference_ellipsoid};
};

TEST_F(ParisDatumOperation, RotatesToGreenwichAndBack)
{
    EXPECT_TRUE(op.rotates());
    // Longitude 0 from Paris must appear at kParis from Greenwich, which the angle of X and Y
    // shows directly.
    const point3 xyz = op.forward(Geographic(datum.name(), {0.0, 0.8, 0.0})).point();
    EXPECT_NEAR(std::atan2(xyz.y, xyz.x), kParis, 1e-15);

    // A new operation has no stored endpoints from the forward call, so the inverse has to be
    // computed.
    geodetic_datum_operation fresh(datum);
    const point3 back = fresh.inverse(Geocentric(datum.name(), xyz)).point();
    EXPECT_NEAR(back.x, 0.0, 1e-15);
    EXPECT_NEAR(back.y, 0.8, 1e-11);
}

TEST_F(ParisDatumOperation, InverseDoesNotWrapBelowMinusPi)
{
    // Subtracting the Paris offset gives -3.13159 - 0.04079 = -3.17238, below -pi. The result is
    // expected as it stands, so callers must not assume a longitude within -pi to pi.
    const point3 xyz = greenwich.apply({-M_PI + 0.01, 0.5, 0.0});
    const point3 back = op.inverse(Geocentric(datum.name(), xyz)).point();
    EXPECT_NEAR(back.x, -M_PI + 0.01 - kParis, 1e-12);
    EXPECT_LT(back.x, -M_PI);
}

TEST_F(ParisDatumOperation, RepeatedPointIsServedFromTheEndpoint)
{
    const position_item in = Geographic(datum.name(), {0.1, 0.7, 5.0});
    const point3 first = op.forward(in).point();
    // A changed target shows whether the second call computed.
    op.target.x = 1.0;
    EXPECT_EQ(op.forward(in).x, 1.0);
    // With first.x back in the target, an answer wrongly served from the cache would equal it and
    // fail the next check.
    op.target.x = first.x;
    EXPECT_NE(op.forward(Geographic(datum.name(), {0.2, 0.7, 5.0})).x, first.x);
}

TEST_F(ParisDatumOperation, CopyRecomputesRotateFromItsOffsets)
{
    const geodetic_datum_operation copy(op);
    EXPECT_TRUE(copy.rotates());
    const auto clone = op.clone();
    EXPECT_TRUE(dynamic_cast<geodetic_datum_operation&>(*clone).rotates());
    geodetic_datum_operation greenwich_op(datum_ellipsoid::wgs_84(), datum_meridian::greenwich());
    EXPECT_FALSE(geodetic_datum_operation(greenwich_op).rotates());
    EXPECT_EQ(greenwich_op.source.crs_name, "WGS 84");
}

TEST_F(ParisDatumOperation, RejectedInputGoesThroughThePolicy)
{
    // The item's name differs from the datum's, so it is rejected. Mode 2 answers with NaN
    // coordinates; mode 3 throws a geo_error instead.
    op.input_policy.set_mode(2);
    const position_item& out = op.forward(Geographic("other", {0.1, 0.2, 0.0}));
    EXPECT_TRUE(std::isnan(out.x));
    op.input_policy.set_mode(3);
    EXPECT_THROW(op.inverse(Geocentric("other", {1.0, 2.0, 3.0})), geo_error);
}

} // namespace Vyk::geo2::datum_operation_tests
