/*
 * Exercises the operation that carries a point between two geocentric CRSs through a matrix, alone
 * and as the middle leg of a helmert_route that starts and ends in degrees. Such an operation
 * remembers its last source and target points and answers a repeated point from them, so tests
 * that need a new calculation call reset_endpoints first. With fixed heights the operation also
 * needs datum operations, which it finds through its route and which a lone operation lacks. The
 * route tests compare whole chains with PROJ figures, and the last test covers the transformation
 * that changes nothing.
 */
#include "geo2/operations/identity.h"
#include "geo2/operations/tests/operation_test_doubles.h"
#include "geo2/transforms/null_transformation.h"
#include "geo2/transforms/tests/helmert_route.h"
#include "geo2/transforms/transformation_matrix.h"
#include "geo2/transforms/transformation_matrix_epoch.h"
#include "geo2/transforms/transformation_matrix_operation.h"

#include <gtest/gtest.h>

#include <memory>

namespace Vyk::geo2::matrix_operation_tests {

using route_support::helmert_route;
using route_support::kWgs72Id;
using route_support::kWgs84Id;
using route_support::wgs72_to_wgs84;
using test_doubles::kGeocentric;

// A degree of latitude is about 111 km, so 1e-9 degree is about 0.1 mm on the ground, tighter than
// the 1 mm allowed for heights.
constexpr double kDegreeTolerance = 1e-9;
constexpr double kMetreTolerance = 1e-3;

// Expects longitude in x and latitude in y, both in degrees, and height in metres in z, hence the
// two tolerances.
void ExpectDegreesNear(const point3& got, const point3& want)
{
    EXPECT_NEAR(got.x, want.x, kDegreeTolerance);
    EXPECT_NEAR(got.y, want.y, kDegreeTolerance);
    EXPECT_NEAR(got.z, want.z, kMetreTolerance);
}

// A transform that counts its calls.
class counting_transform : public test_doubles::offset_transform
{
public:
    // The counter belongs to the caller and must outlive the transform and its clones.
    counting_transform(const point3& offset, int* calls) : offset_transform(offset), calls(calls) {}
    point3 apply(const point3& in) override
    {
        ++*calls;
        return offset_transform::apply(in);
    }
    // The copy takes the same counter pointer, so calls made through a clone are added to the same
    // total.
    std::unique_ptr<transform> clone() const override { return std::make_unique<counting_transform>(*this); }
    int* calls;
};

// The CRS name stays empty, so the id is what tells one test CRS from another.
position_item geocentric_at(std::int32_t id, const point3& p)
{
    return position_item({}, id, kGeocentric, p);
}

TEST(TransformationMatrixOperation, WithoutTransformThrowsAndKeepsTheEndpoints)
{
    transformation_matrix_operation op(nullptr);
    op.set_endpoint_ids(1, 2, false);
    // Both points differ from the input below, so remembered values cannot answer it and a changed
    // endpoint would show.
    op.source.set_point({1.0, 1.0, 1.0});
    op.target.set_point({2.0, 2.0, 2.0});
    for (bool forward : {true, false}) {
        try {
            if (forward)
                op.forward(geocentric_at(1, {5.0, 6.0, 7.0}));
            else
                op.inverse(geocentric_at(2, {5.0, 6.0, 7.0}));
            FAIL() << "no exception";
        } catch (const invalid_transformation& e) {
            // The exception carries the input point, so a caller can tell which point failed; its
            // text stays empty.
            EXPECT_STREQ(e.what(), "geo2::error: result not defined");
            EXPECT_DOUBLE_EQ(e.value.x, 5.0);
            EXPECT_DOUBLE_EQ(e.value.z, 7.0);
            EXPECT_TRUE(e.text.empty());
        }
        // Checked in both passes: a failed call in either direction leaves the earlier coordinates
        // in place.
        EXPECT_DOUBLE_EQ(op.source.x, 1.0);
        EXPECT_DOUBLE_EQ(op.target.x, 2.0);
    }
    EXPECT_EQ(op.kind, 4);
    EXPECT_EQ(op.source.kind, kGeocentric);
    EXPECT_EQ(op.target.kind, kGeocentric);
}

// The offset adds 10 to x, so 1 becomes 11 and the counter shows whether the transform really ran.
// In the last step, id 9 is neither endpoint: 100 comes out as 100 and not as 110.
TEST(TransformationMatrixOperation, RepeatedPointComesFromTheCache)
{
    int calls = 0;
    transformation_matrix_operation op(std::make_unique<counting_transform>(point3{10.0, 0.0, 0.0}, &calls));
    op.set_endpoint_ids(1, 2, false);
    EXPECT_DOUBLE_EQ(op.forward(geocentric_at(1, {1.0, 2.0, 3.0})).x, 11.0);
    EXPECT_DOUBLE_EQ(op.forward(geocentric_at(1, {1.0, 2.0, 3.0})).x, 11.0);
    EXPECT_EQ(calls, 1);
    // Inverse of the cached target: served from the source.
    EXPECT_DOUBLE_EQ(op.inverse(geocentric_at(2, {11.0, 2.0, 3.0})).x, 1.0);
    EXPECT_EQ(calls, 1);
    // Input of another CRS passes the input policy (pass through) into the target.
    EXPECT_DOUBLE_EQ(op.forward(geocentric_at(9, {100.0, 0.0, 0.0})).x, 100.0);
}

TEST(TransformationMatrixOperation, FromTheItemAndItsHeights)
{
    auto item = wgs72_to_wgs84();
    transformation_matrix_operation plain(item);
    EXPECT_FALSE(plain.fixed_height());
    // Both directions exist as soon as the operation is built from the item, before a point has
    // been sent through.
    ASSERT_NE(plain.forward_transform(), nullptr);
    ASSERT_NE(plain.inverse_transform(), nullptr);
    item.set_linear_unit(unit_of_measure::foot());
    item.set_fixed_heights(10.0, 20.0);
    transformation_matrix_operation fixed(item);
    EXPECT_TRUE(fixed.fixed_height());
    // The heights were given in feet, but the operation holds metres: 10 * 0.3048 = 3.048 and 20 *
    // 0.3048 = 6.096.
    EXPECT_NEAR(fixed.source_reference_height(), 3.048, 1e-12);
    EXPECT_NEAR(fixed.target_reference_height(), 6.096, 1e-12);
    // The item's own factory method must give the same heights as the constructor used above.
    const auto made = item.make_operation();
    const auto& from_item = dynamic_cast<const transformation_matrix_operation&>(*made);
    EXPECT_TRUE(from_item.fixed_height());
    EXPECT_NEAR(from_item.target_reference_height(), 6.096, 1e-12);
    fixed.release();
    EXPECT_FALSE(fixed.fixed_height());
    EXPECT_EQ(fixed.forward_transform(), nullptr);
    EXPECT_EQ(fixed.inverse_transform(), nullptr);
}

TEST(TransformationMatrixOperation, CloneKeepsHeightsAndFindsItsOwnDatums)
{
    auto item = wgs72_to_wgs84(1000.0);
    item.set_fixed_heights(0.0, 0.0);
    helmert_route route(item);
    // This first pass makes the operation find its datum operations and fills its endpoints, which
    // gives the clone something to differ from.
    route.forward_degrees({4.0, 55.0, 1000.0});
    auto& op = dynamic_cast<transformation_matrix_operation&>(*route.matrix);
    ASSERT_NE(op.source_datum_operation(), nullptr);

    const auto copy = op.clone();
    auto& clone = dynamic_cast<transformation_matrix_operation&>(*copy);
    EXPECT_TRUE(clone.fixed_height());
    // Heights are copied, datum operations are not: the clone starts without them and looks them
    // up on its first calculation.
    EXPECT_EQ(clone.source_datum_operation(), nullptr);
    EXPECT_EQ(clone.target_datum_operation(), nullptr);
    // Without this, points copied from the original could answer the call below and no datum
    // operation would be looked up.
    clone.reset_endpoints();
    // The target of the route's first leg is the geocentric WGS 72 point, the kind of input the
    // matrix leg takes.
    const position_item& out = clone.forward(route.wgs72.target);
    ASSERT_NE(clone.source_datum_operation(), nullptr);
    // Different pointers show that the two operations do not share a datum operation, though the
    // results agree.
    EXPECT_NE(clone.source_datum_operation(), op.source_datum_operation());
    EXPECT_NEAR(out.x, op.target.x, 1e-6);
    EXPECT_NEAR(out.z, op.target.z, 1e-6);
}

TEST(TransformationMatrixOperation, EndpointNamesReachTheDatumClones)
{
    auto item = wgs72_to_wgs84();
    item.set_fixed_heights(0.0, 0.0);
    helmert_route route(item);
    auto& op = dynamic_cast<transformation_matrix_operation&>(*route.matrix);
    // Finds the datum operations without sending a point, so the renaming below has something to
    // reach.
    op.ensure_datum_operations();
    ASSERT_NE(op.source_datum_operation(), nullptr);
    // The last argument true exchanges the pair: the source receives \"B\" and the target \"A\".
    op.set_endpoint_names("A", "B", true);
    EXPECT_EQ(op.source.crs_name, "B");
    EXPECT_EQ(op.target.crs_name, "A");
    // Both ends of the source datum operation take the source's name, because it changes the kind
    // of coordinate and stays in one CRS.
    EXPECT_EQ(op.source_datum_operation()->source.crs_name, "B");
    EXPECT_EQ(op.source_datum_operation()->target.crs_name, "B");
    EXPECT_EQ(op.target_datum_operation()->source.crs_name, "A");
    // Ids follow the same exchange: 5 and 6 arrive as target 5 and source 6.
    op.set_endpoint_ids(5, 6, true);
    EXPECT_EQ(op.source.crs_id, 6);
    EXPECT_EQ(op.source_datum_operation()->target.crs_id, 6);
    EXPECT_EQ(op.target_datum_operation()->source.crs_id, 5);
}

TEST(TransformationMatrixOperation, MoveAssignmentExchanges)
{
    transformation_matrix_operation a(std::make_unique<identity>(), 1.0, 2.0);
    transformation_matrix_operation b(4, "S", "T");
    // The assignment swaps the contents, so a stays usable and holds what b had before, which is
    // why it is read again below.
    b = std::move(a);
    EXPECT_TRUE(b.fixed_height());
    EXPECT_NE(b.forward_transform(), nullptr);
    EXPECT_EQ(b.source.crs_name, "");
    EXPECT_FALSE(a.fixed_height());
    EXPECT_EQ(a.source.crs_name, "S");
}

// The Helmert route against PROJ 9.1: pipeline +proj=cart +a=6378135 +rf=298.26,
// +proj=helmert +z=4.5 +rz=0.554 +s=0.219 +convention=position_vector, inverse
// +proj=cart +ellps=WGS84.
TEST(HelmertRoute, ForwardAndBack)
{
    auto item = wgs72_to_wgs84();
    helmert_route route(item);
    const point3 out = route.forward_degrees({4.0, 55.0, 0.0});
    // The z shift and the scale leave longitude alone, so its change is the rotation itself: 0.554
    // / 3600 = 0.0001538889 degree added to 4.
    ExpectDegreesNear(out, {4.0001538889, 55.0000248847, 3.2178});
    ExpectDegreesNear(route.inverse_degrees(out), {4.0, 55.0, 0.0});
}

TEST(HelmertRoute, StepGoesThroughTheGeocentricValue)
{
    auto item = wgs72_to_wgs84();
    helmert_route route(item);
    const point3 expected = route.forward_degrees({4.0, 55.0, 0.0});
    const point3 geocentric_target = route.matrix->target.point();
    // Clears the points left by the forward pass, so that step has to calculate the geocentric
    // value again.
    route.matrix->reset_endpoints();
    // The input is geographic, so step first turns it into a geocentric point and then applies the
    // matrix; the result is still geocentric.
    const position_item& stepped = route.matrix->step(route.wgs72.source);
    EXPECT_EQ(stepped.crs_id, kWgs84Id);
    EXPECT_DOUBLE_EQ(stepped.x, geocentric_target.x);
    EXPECT_DOUBLE_EQ(stepped.y, geocentric_target.y);
    EXPECT_DOUBLE_EQ(stepped.z, geocentric_target.z);
    // The last leg is run backwards to get from geocentric to geographic. It returns radians,
    // hence the division before comparing with degrees.
    const position_item& back = route.wgs84.inverse(stepped);
    EXPECT_NEAR(back.y / route_support::kRadiansPerDegree, expected.y, kDegreeTolerance);
}

TEST(HelmertRoute, StepWithoutDatumOperationThrows)
{
    auto item = wgs72_to_wgs84();
    // This operation belongs to no route, so it has nothing that could turn the geographic input
    // below into a geocentric point.
    auto op = item.make_operation();
    op->set_endpoint_ids(kWgs72Id, kWgs84Id, false);
    const position_item geographic("WGS 72", kWgs72Id, coordinate_kind::geographic_3d, {0.1, 0.9, 0.0});
    EXPECT_THROW(op->step(geographic), undefined_result);
}

// PROJ 9.1, the same pipeline with +s=1000: height 0 gives (4.0001538889,
// 54.9998444676, 6365.6179), 1000 m gives (..., 54.9998444920, 7366.6179);
// the inverse at height 0 of the first result gives 55.0000001551 and
// -6359.2586 m.
TEST(HelmertRoute, FixedHeights)
{
    auto item = wgs72_to_wgs84(1000.0);
    helmert_route free_route(item);
    ExpectDegreesNear(free_route.forward_degrees({4.0, 55.0, 1000.0}), {4.0001538889, 54.9998444920, 7366.6179});

    item.set_fixed_heights(0.0, 0.0);
    helmert_route fixed_route(item);
    const point3 out = fixed_route.forward_degrees({4.0, 55.0, 1000.0});
    // The matrix sees height 0 in place of 1000, and the 1000 m is added afterwards: 6365.6179 +
    // 1000 = 7365.6179. The free route gives 1 m more because it scales the height too.
    ExpectDegreesNear(out, {4.0001538889, 54.9998444676, 7365.6179});
    // Unless forgotten, the endpoints would give back the input itself.
    fixed_route.matrix->reset_endpoints();
    // The inverse also works at height 0, so the way back is not exact: 7365.6179 - 6359.2586 =
    // 1006.3593, not 1000.
    ExpectDegreesNear(fixed_route.inverse_degrees(out), {4.0, 55.0000001551, 1006.3593});
}

TEST(HelmertRoute, FixedHeightsWithoutDatumOperationsThrow)
{
    auto item = wgs72_to_wgs84(1000.0);
    item.set_fixed_heights(0.0, 0.0);
    auto op = item.make_operation();
    op->set_endpoint_names("WGS 72", "WGS 84", false);
    op->set_endpoint_ids(kWgs72Id, kWgs84Id, false);
    op->source.set_point({1.0, 2.0, 3.0});
    const position_item in = geocentric_at(kWgs72Id, {3657660.66, 255768.55, 5201382.11});
    EXPECT_THROW(op->forward(in), invalid_transformation);
    EXPECT_DOUBLE_EQ(op->source.x, 1.0);
    // The target had no value before the call and must not gain one from a failed calculation.
    EXPECT_FALSE(op->target.has_value());
    EXPECT_THROW(op->inverse(geocentric_at(kWgs84Id, {3657660.66, 255768.55, 5201382.11})), invalid_transformation);

    // An owner without the datum operations of these names.
    test_doubles::owner_double empty_owner;
    // Having an owner is not enough: the search runs but finds no match, and the call fails as it
    // did without one.
    empty_owner.adopt(*op);
    try {
        op->forward(in);
        FAIL() << "no exception";
    } catch (const invalid_transformation& e) {
        EXPECT_DOUBLE_EQ(e.value.x, 3657660.66);
    }
}

TEST(HelmertRoute, TimeDependentTransformation)
{
    // At the reference epoch it is the plain transformation.
    transformation_matrix_epoch item(1, 2010.0, 2010.0, 0.0, 0.0, 4.5, 0.0, 0.0, 0.554, 0.219, 0.001, 0.0, 0.0, 0.0,
                                     0.0, 0.0, 0.0, unit_of_measure::meter(), unit_of_measure::arcsecond(),
                                     unit_of_measure::part_per_million(), 1, 0);
    // Reference and observation epoch are both 2010, so the rate of 0.001 is multiplied by zero
    // years and the figures of ForwardAndBack return.
    helmert_route route(item);
    ExpectDegreesNear(route.forward_degrees({4.0, 55.0, 0.0}), {4.0001538889, 55.0000248847, 3.2178});
}

TEST(NullTransformation, ChangesNothing)
{
    // The number given here is the coordinate kind, which the operation made below takes over for
    // both its endpoints.
    null_transformation null(4113);
    EXPECT_TRUE(null.is_identity());
    EXPECT_EQ(null.epsg_method_code(), 0);
    EXPECT_EQ(null.status(), 0);
    EXPECT_TRUE(null.is_implicit());
    EXPECT_EQ(null.transformation_kind(), 0);
    EXPECT_EQ(null.coordinate_kind(), 4113);
    EXPECT_DOUBLE_EQ(null.scale_ratio(), 1.0);
    EXPECT_EQ(null.method_name(), "");
    EXPECT_EQ(null.method_authority().name(), "EPSG");
    EXPECT_EQ(null.method_authority().code(), 0);
    EXPECT_EQ(null.make_transform()->type(), typeid(identity));
    const auto op = null.make_operation();
    // Kind 0 sets this operation apart from a matrix operation, whose kind is 4.
    EXPECT_EQ(op->kind, 0);
    EXPECT_EQ(op->source.kind, 4113);
    EXPECT_EQ(op->target.kind, 4113);
    const auto copy = null.clone();
    EXPECT_NE(dynamic_cast<null_transformation*>(copy.get()), nullptr);
    null.set_source_ellipsoid(datum_ellipsoid::bessel_1841(), true); // nothing to recompute
    EXPECT_TRUE(null.is_identity());
}

} // namespace Vyk::geo2::matrix_operation_tests
