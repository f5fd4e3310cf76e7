// Polynomial evaluators, coefficient rules, polynomial transformations and
// their operation between two datums.
#include "geo2/operations/geocentric.h"
#include "geo2/operations/identity.h"
#include "geo2/transforms/polynomial.h"
#include "geo2/transforms/tests/datum_pair_route.h"
#include "geo2/transforms/transformation_poly_operation.h"
#include "geo2/transforms/transformation_polynomial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Vyk::geo2::polynomial_tests {

using route_support::datum_pair_route;

// A Helmert set with a 4.5 m shift along Z, a 0.554 arc second rotation about Z and 0.219 parts
// per million of scale. The link id test and the height test share it.
transformation_matrix route_support_seven_parameters()
{
    return transformation_matrix(0.0, 0.0, 4.5, 0.0, 0.0, 0.554, 0.219, unit_of_measure::meter(),
                                 unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), 1, 0);
}

TEST(PolynomialRules, CountsDegreesAndIndices)
{
    // Variant 0 holds the terms up to a total degree n, which makes (n+1)(n+2)/2 values: 7 * 8 / 2
    // = 28 for degree 6.
    EXPECT_EQ(polynomial_degree_from_count(0, 28), 6);
    // Variant 1041 holds a full square of powers, (n+1) * (n+1) values, so 16 means degree 3.
    EXPECT_EQ(polynomial_degree_from_count(1041, 16), 3);
    EXPECT_EQ(polynomial_degree_from_count(2, 6), 3);
    EXPECT_EQ(polynomial_degree_from_count(3, 5), 1);
    // An unknown variant gives degree 0 here and count 0 below, with no exception.
    EXPECT_EQ(polynomial_degree_from_count(7, 10), 0);
    EXPECT_EQ(polynomial_coefficient_count(1041, 3), 16);
    EXPECT_EQ(polynomial_coefficient_count(2, 3), 6);
    // Variant 3 has five values whatever degree is asked for: five mean degree 1 above, and degree
    // 4 still answers five.
    EXPECT_EQ(polynomial_coefficient_count(3, 4), 5);
    EXPECT_EQ(polynomial_coefficient_count(7, 2), 0);
    // Variant 0 orders its terms by total degree. Degrees 0 and 1 take indices 0 to 2, degree 2
    // starts at 3, and the powers 1, 1 come one later, at 4.
    EXPECT_EQ(polynomial_term_index(0, 0, 1, 1), 4);
    // In the square layout the second argument is the row width: 2 * 4 + 3 = 11.
    EXPECT_EQ(polynomial_term_index(1041, 4, 2, 3), 11);
}

TEST(PolynomialClasses, IdentityFormsAndInverses)
{
    // Index 0 is the constant term and 1 and 2 are the linear ones. With a single linear 1 in each
    // set the point comes back unchanged, and z passes through.
    polynomial_2 general({0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0});
    const point3 a = general.apply({3.0, -4.0, 7.0});
    EXPECT_EQ(a.x, 3.0);
    EXPECT_EQ(a.y, -4.0);
    EXPECT_EQ(a.z, 7.0);
    EXPECT_EQ(general.tag(), make_tag("pol2"));
    EXPECT_EQ(general.epsg_code(), 0);
    // The message is checked as well as the type, so the call is wrapped by hand instead of using
    // EXPECT_THROW. ADD_FAILURE marks the case in which nothing was thrown.
    try {
        general.inverse();
        ADD_FAILURE() << "no inverse expected";
    } catch (const geo_error& error) {
        EXPECT_STREQ(error.what(), "geo2::polynomial_2 has NO inverse");
    }

    // Nine values form a 3 by 3 table stored row by row. Index 3 is row 1, column 0 and index 1 is
    // row 0, column 1, which are again the two linear terms.
    const double ta[9] = {0, 0, 0, 1, 0, 0, 0, 0, 0};
    const double tb[9] = {0, 1, 0, 0, 0, 0, 0, 0, 0};
    polynomial<2> tensor(ta, tb);
    const point3 b = tensor.apply({3.0, -4.0, 7.0});
    EXPECT_EQ(b.x, 3.0);
    EXPECT_EQ(b.y, -4.0);
    EXPECT_EQ(b.z, 7.0);
    EXPECT_EQ(tensor.tag(), make_tag("poln"));

    const std::vector<double> sixteen(16, 0.5);
    auto cubic = make_tensor_polynomial(3, sixteen, sixteen);
    ASSERT_TRUE(cubic);
    try {
        cubic->inverse();
        ADD_FAILURE() << "no inverse expected";
    } catch (const geo_error& error) {
        EXPECT_STREQ(error.what(), "geo2::polynomial has NO inverse");
    }
    EXPECT_EQ(make_general_polynomial(6, std::vector<double>(28, 1.0), std::vector<double>(28, 1.0))->tag(),
              make_tag("pol6"));
    // Degree 6 needs 28 values in both sets. A short second set gives an empty pointer, so no
    // evaluator exists that could read past its end.
    EXPECT_FALSE(make_general_polynomial(6, std::vector<double>(28, 1.0), std::vector<double>(6, 1.0)));

    offset shift(1.0, 2.0, 3.0);
    const point3 c = shift.apply({10.0, 20.0, 30.0});
    EXPECT_EQ(c.x, 11.0);
    EXPECT_EQ(c.y, 22.0);
    EXPECT_EQ(c.z, 33.0);
    // The inverse subtracts the same amounts: 11 - 1, 22 - 2 and 33 - 3.
    const point3 d = shift.inverse()->apply(c);
    EXPECT_EQ(d.x, 10.0);
    EXPECT_EQ(d.y, 20.0);
    EXPECT_EQ(d.z, 30.0);
    EXPECT_EQ(shift.tag(), make_tag("shft"));
}

TEST(TransformationPolynomial, FamiliesAndDegrees)
{
    const area_of_use<double> world;
    // values is the length of each of the two sets. type points to typeid objects, which live as
    // long as the program, so keeping their addresses is fine.
    struct Case
    {
        std::int32_t variant;
        std::int32_t degree;
        std::size_t values;
        const char* name;
        std::int32_t code;
        const std::type_info* type; // null: no transform
    };
    // The name, the code and the transform follow separate rules. Variant 0 with degree 5 has no
    // known name or code yet still gets an evaluator, while variants 1 to 3 have names and codes
    // but no single transform. The unknown variant 9 falls back to identity, not to null.
    const Case cases[] = {
        {0, 2, 6, "General Polynomial of Degree 2", 9645, &typeid(polynomial_2)},
        {0, 5, 21, "unknown operation", -1, &typeid(polynomial_5)},
        {1, 13, 105, "Reversible Polynomial of Degree 13", 9654, nullptr},
        {2, 3, 6, "Complex Polynomial of Degree 3", 9653, nullptr},
        {3, 1, 5, "Madrid to ED50 Polynomial", 9617, nullptr},
        {1041, 3, 16, "OSi/OSNI Polynomial", 9648, &typeid(polynomial<3>)},
        {9, 2, 6, "unknown transformation", -1, &typeid(geo2::identity)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> set(c.values, 0.25);
        transformation_polynomial item(c.variant, c.degree, set, set, 0.0, 0.0, 0.0, 1.0, 1.0, world, nullptr);
        EXPECT_EQ(item.method_name(), c.name);
        EXPECT_EQ(item.epsg_method_code(), c.code);
        EXPECT_EQ(item.operation_kind(), 5);
        EXPECT_EQ(item.transformation_kind(), 3);
        EXPECT_EQ(item.coordinate_kind(), 530);
        auto t = item.make_transform();
        if (c.type) {
            ASSERT_TRUE(t);
            EXPECT_TRUE(t->type() == *c.type);
        } else {
            EXPECT_FALSE(t);
            // Without a transform there is no operation either, so a caller sees the same empty
            // result from both calls.
            EXPECT_FALSE(item.make_operation());
        }
    }
}

TEST(TransformationPolynomial, VectorFormCutsAndChecksTheSets)
{
    const area_of_use<double> world;
    // No degree is passed here; it is derived from the number of values, 16 giving degree 3 for
    // variant 1041.
    transformation_polynomial ireland_like(1041, std::vector<double>(16, 1.0), std::vector<double>(16, 1.0), 0, 0, 0, 1,
                                           1, world, nullptr);
    EXPECT_EQ(ireland_like.degree(), 3);

    // Seven values are one more than degree 2 needs and fewer than the ten of degree 3. The degree
    // becomes 2 and the first set is cut to six.
    transformation_polynomial cut(0, std::vector<double>(7, 1.0), std::vector<double>(6, 1.0), 0, 0, 0, 1, 1, world,
                                  nullptr);
    EXPECT_EQ(cut.degree(), 2);
    EXPECT_EQ(cut.first_set().size(), 6u);
    EXPECT_EQ(cut.second_set().size(), 6u);
    ASSERT_TRUE(cut.make_transform());
    EXPECT_TRUE(cut.make_transform()->type() == typeid(polynomial_2));

    // 28 and 6 values: degree 6 with sets of 6 would read past the sets.
    transformation_polynomial short_sets(0, std::vector<double>(28, 1.0), std::vector<double>(6, 1.0), 0, 0, 0, 1, 1,
                                         world, nullptr);
    // The degree still reads 6, so degree() alone does not tell whether the item can be used; the
    // empty transform does.
    EXPECT_EQ(short_sets.degree(), 6);
    EXPECT_FALSE(short_sets.make_transform());
    EXPECT_FALSE(short_sets.make_operation());

    // Empty sets are a valid identity and do give a transform, unlike the sets of unequal length
    // above.
    transformation_polynomial empty(0, std::vector<double>{}, std::vector<double>{}, 0, 0, 0, 1, 1, world, nullptr);
    EXPECT_TRUE(empty.is_identity());
    EXPECT_TRUE(empty.make_transform()->type() == typeid(geo2::identity));

    // The array form copies nothing from a set shorter than the count.
    const double five[5] = {1, 2, 3, 4, 5};
    transformation_polynomial too_short(0, 2, five, five, 0, 0, 0, 1, 1, world, nullptr);
    EXPECT_TRUE(too_short.is_identity());

    // The cast by reference throws if the copy lost its type, and the degree shows that the copy
    // keeps the state left by the cut.
    auto copy = cut.clone();
    EXPECT_EQ(dynamic_cast<transformation_polynomial&>(*copy).degree(), 2);
}

TEST(TransformationPolynomial, OperationTakesTheCoordinateKind)
{
    auto item = make_north_sea_polynomial();
    auto op = item->make_operation();
    auto* poly = dynamic_cast<transformation_poly_operation*>(op.get());
    ASSERT_TRUE(poly);
    EXPECT_EQ(poly->kind, 5);
    EXPECT_EQ(poly->source.kind, 4113);
    // The operation takes 530 from its item. The one built directly below has no item and starts
    // with 274.
    EXPECT_EQ(poly->space(), 530);
    // This is the same angle as the tolerance of the bare operation, here in degrees and there in
    // radians: 1.5696e-11 * 180 / pi = 8.9932e-10, about 0.1 mm on the ground.
    EXPECT_EQ(poly->tolerance(), 8.993206178094346e-10);

    transformation_poly_operation bare(make_offset(0, 0, 0), nullptr, 0.0, 0.0, area_of_use<double>(), nullptr, "A",
                                       "B");
    EXPECT_EQ(bare.space(), 274);
    EXPECT_EQ(bare.tolerance(), 1.5696105811844188e-11);
}

TEST(TransformationPolynomial, LinkIdsWithAndWithoutHeightOperation)
{
    transformation_poly_operation bare(make_offset(0, 0, 0), nullptr, 0.0, 0.0, area_of_use<double>(), nullptr, "A",
                                       "B");
    // The argument is the first free id and the result the next free one. Source and target take 0
    // and 1, so 2 is returned.
    EXPECT_EQ(bare.assign_link_ids(0), 2);
    EXPECT_EQ(bare.source_link, 0);
    EXPECT_EQ(bare.target_link, 1);

    auto seven = route_support_seven_parameters();
    // The operation below receives the address of this local, so the local is declared first and
    // outlives it.
    transformation_matrix_operation helmert(seven);
    transformation_poly_operation with(make_offset(0, 0, 0), nullptr, 0.0, 0.0, area_of_use<double>(), &helmert, "A",
                                       "B");
    // The ids of the height operation are nested between those of the outer one: source 0, height
    // 1 and 2, target 3, and 4 is the next free id.
    EXPECT_EQ(with.assign_link_ids(0), 4);
    EXPECT_EQ(with.source_link, 0);
    ASSERT_TRUE(with.height_operation());
    EXPECT_EQ(with.height_operation()->source_link, 1);
    EXPECT_EQ(with.height_operation()->target_link, 2);
    EXPECT_EQ(with.target_link, 3);
}

// Both datums on GRS 80: the route shows the polynomial alone.
class PolynomialRoute : public ::testing::Test
{
protected:
    static datum_ellipsoid Shape() { return datum_ellipsoid("GRS 1980", 6378137.0, 298.257222101); }
    static std::unique_ptr<datum_pair_route> Make(transformation_polynomial& item)
    {
        // The route takes over the operation and offers it as edge, where tests read the flags a
        // run has left.
        return std::make_unique<datum_pair_route>(Shape(), "A", 1, Shape(), "B", 2, item.make_operation());
    }
    // All angles are degrees. The expected latitude change comes before the longitude change,
    // although a point holds longitude in x and latitude in y.
    static void Check(datum_pair_route& route, const point3& in, double dlat, double dlon)
    {
        const point3 out = route.forward_degrees(in);
        EXPECT_NEAR(out.y - in.y, dlat, 1e-9);
        EXPECT_NEAR(out.x - in.x, dlon, 1e-9);
        EXPECT_NEAR(out.z, in.z, 1e-6);
        // The way back starts from the computed point, so its bound is twice as wide to leave room
        // for the errors of both directions.
        const point3 back = route.inverse_degrees(out);
        EXPECT_NEAR(back.x, in.x, 2e-9);
        EXPECT_NEAR(back.y, in.y, 2e-9);
        EXPECT_NEAR(back.z, in.z, 1e-6);
    }
};

TEST_F(PolynomialRoute, Ireland)
{
    auto item = make_ireland_polynomial(nullptr);
    EXPECT_EQ(item->method_name(), "OSi/OSNI Polynomial");
    EXPECT_EQ(item->epsg_method_code(), 9648);
    EXPECT_EQ(item->degree(), 3);
    EXPECT_EQ(item->polynomial_area().name(), "Ireland");
    EXPECT_DOUBLE_EQ(item->reference_point().x, -7.7);
    EXPECT_DOUBLE_EQ(item->reference_point().y, 53.5);
    auto route = Make(*item);
    // At the reference point the differences are zero and just the constant terms remain, 0.763
    // and -2.81 arc seconds, divided by 3600 to give degrees.
    Check(*route, {-7.7, 53.5, 0.0}, 0.763 / 3600.0, -2.81 / 3600.0);
    // Away from the reference point the higher terms count too. The absolute values below restate
    // this result: -6 - 3.6002415 / 3600 = -6.0010000671.
    Check(*route, {-6.0, 54.0, 0.0}, 0.5641982 / 3600.0, -3.6002415 / 3600.0);
    const point3 out = route->forward_degrees({-6.0, 54.0, 0.0});
    EXPECT_NEAR(out.x, -6.0010000671, 1e-9);
    EXPECT_NEAR(out.y, 54.0001567217, 1e-9);
    EXPECT_EQ(route->edge->target.value_flags, 0xf);
}

TEST_F(PolynomialRoute, IrelandOutsideItsBox)
{
    auto item = make_ireland_polynomial(nullptr);
    auto route = Make(*item);
    // South of the box: evaluated at latitude 51.3833..., corrections added to 50.
    const point3 edge_point{-7.7, item->polynomial_area().south(), 0.0};
    const point3 at_edge = route->forward_degrees(edge_point);
    const point3 out = route->forward_degrees({-7.7, 50.0, 0.0});
    // The correction at latitude 50 must equal the one at the box edge, which shows that the input
    // is clamped before evaluation while the sum uses the original latitude.
    EXPECT_NEAR(out.y - 50.0, at_edge.y - edge_point.y, 1e-12);
    EXPECT_NEAR(out.x + 7.7, at_edge.x + 7.7, 1e-12);
    EXPECT_EQ(route->edge->target.value_flags & outside_polynomial_area, outside_polynomial_area);
}

TEST_F(PolynomialRoute, NorthSeaIsTheNorwayShift)
{
    auto item = make_north_sea_polynomial();
    EXPECT_EQ(item->method_name(), "Reversible Polynomial of Degree 4");
    EXPECT_EQ(item->epsg_method_code(), 9651);
    EXPECT_EQ(item->polynomial_area().west(), -180.0);
    auto route = Make(*item);
    // These corrections are already in degrees, not in arc seconds as in the Ireland test.
    Check(*route, {0.0, 55.0, 0.0}, -5.56098e-06, 1.48944e-05);
    Check(*route, {3.0, 58.0, 0.0}, -1.4310334e-05, 1.7500004e-05);
}

TEST_F(PolynomialRoute, ZeroScalesScaleNothingAndReferenceHeightsStay)
{
    // Degree 2, corrections = the scaled differences themselves: dlat = u, dlon = v.
    const double a[6] = {0, 1e-3, 0, 0, 0, 0};
    const double b[6] = {0, 0, 1e-3, 0, 0, 0};
    // A scale of zero or nearly zero counts as 1. With the reference at longitude 1 and latitude
    // 50, u = 52 - 50 = 2 gives 2e-3 and v = 2 - 1 = 1 gives 1e-3. Applied as it stands, a scale
    // of 1e-17 would make the corrections vanish.
    for (double scale : {0.0, 1e-17}) {
        SCOPED_TRACE(scale);
        auto item = make_polynomial_transformation(0, 2, a, b, 1.0, 50.0, 5.0, scale, scale);
        auto route = Make(*item);
        const point3 out = route->forward_degrees({2.0, 52.0, 10.0});
        EXPECT_NEAR(out.y - 52.0, 2e-3, 1e-12);
        EXPECT_NEAR(out.x - 2.0, 1e-3, 1e-12);
        EXPECT_NEAR(out.z, 10.0, 1e-6);
        const point3 back = route->inverse_degrees(out);
        EXPECT_NEAR(back.z, 10.0, 1e-6);
    }
}

TEST_F(PolynomialRoute, HeightsFromTheHelmertPart)
{
    // The item takes ownership of the set it is given, so the hand calculation below keeps an
    // equal one of its own.
    auto helmert = std::make_unique<transformation_matrix>(route_support_seven_parameters());
    auto item = make_ireland_polynomial(std::make_unique<transformation_matrix>(route_support_seven_parameters()));
    ASSERT_TRUE(item->helmert());
    auto route = Make(*item);
    auto* poly = dynamic_cast<transformation_poly_operation*>(route->edge.get());
    ASSERT_TRUE(poly && poly->height_operation());

    geographic_to_geocentric to_xyz(Shape());
    geocentric_to_geographic to_geo(Shape());
    auto seven = helmert->make_transform();
    auto seven_back = seven->inverse();
    // The first point lies inside the Irish box and the second south of it, so both height rules
    // are run.
    for (const point3 in : {point3{-7.0, 53.0, 50.0}, point3{-7.7, 50.0, 50.0}}) {
        SCOPED_TRACE(in.y);
        const point3 out = route->forward_degrees(in);
        // Only the height of the Helmert result is used; latitude and longitude come from the
        // polynomial.
        const double a =
            to_geo
                .apply(seven->apply(to_xyz.apply({in.x * route_support::kDegree, in.y * route_support::kDegree, in.z})))
                .z;
        double expected = a;
        // The flags belong to the forward run just made, so they must be read before the next one.
        // Outside the box the moved point is taken back through the inverse Helmert, and half of
        // the height it misses is added: with 50 going in and 50.2 coming back, the result is a -
        // 0.1.
        if (poly->target.value_flags & outside_polynomial_area) {
            const point3 moved{out.x * route_support::kDegree, out.y * route_support::kDegree, a};
            const double h = to_geo.apply(seven_back->apply(to_xyz.apply(moved))).z;
            expected = a + (in.z - h) * 0.5;
            // The latitude checks tie each branch to its point. Without them a wrong flag would
            // choose its own expectation and go unnoticed.
            EXPECT_LT(in.y, 51.0);
        } else {
            EXPECT_GT(in.y, 51.0);
        }
        EXPECT_NEAR(out.z, expected, 1e-4);
        // The height has to change noticeably, or a Helmert part that did nothing could pass.
        EXPECT_GT(std::abs(out.z - in.z), 0.1);
    }
}

TEST(TransformationPolyOperation, WithoutOwnerTheAngleUnitCannotBeReached)
{
    auto item = make_north_sea_polynomial();
    auto op = item->make_operation();
    // The operation is used on its own, not inside a route, and the position is in geocentric
    // metres. It therefore has to be converted first, and the angle unit for that is out of reach.
    position_item p("", coordinate_kind::geocentric_metres, {3000000.0, 100000.0, 5000000.0});
    EXPECT_THROW(op->forward(p), invalid_transformation);
}

TEST(TransformationPolyOperation, WithoutPolynomialThrows)
{
    // The constructor accepts a missing polynomial; the failure comes when the point is evaluated.
    transformation_poly_operation op(nullptr, nullptr, 0.0, 0.0, area_of_use<double>(), nullptr, "A", "B");
    EXPECT_THROW(op.poly_forward_core({0.1, 0.9, 0.0}), invalid_transformation);
}

} // namespace Vyk::geo2::polynomial_tests
