// The Helmert route runs without a heap allocation per point. This program
// file gives the test program its counting operator new.
#include "geo2/operations/geocentric.h"
#include "geo2/transforms/norway_offshore.h"
#include "geo2/transforms/tests/datum_pair_route.h"
#include "geo2/transforms/tests/helmert_route.h"
#include "geo2/transforms/transformation_geographic.h"
#include "geo2/transforms/transformation_polynomial.h"
#include "geo2/transforms/transformation_matrix.h"
#include "geo2/transforms/transformation_matrix_epoch.h"

#include "geo2/operations/tests/counting_operator_new.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

namespace Vyk::geo2::transforms_allocation_tests {

using Vyk::test_allocations::allocation_window;
using route_support::helmert_route;

// Counts heap allocations while points travel forward and back through each kind of operation, and
// expects none. Each run first converts a point outside the counting window, because the first
// conversion may allocate what later ones reuse. The window then covers a thousand points, and its
// count is read before it closes. This first test shows that the counter reacts at all, since a
// zero elsewhere would otherwise prove nothing.
TEST(TransformsNoAllocation, TheCounterSeesAllocations)
{
    long seen = 0;
    {
        allocation_window window;
        delete new int(5);
        // Copied out while the window is open; the assertion runs after it has closed, so its own
        // work is not counted. The expected 1 is the new, as the delete adds nothing.
        seen = window.count();
    }
    EXPECT_EQ(seen, 1);
}

// 1000 different points forward and back after the first; returns the
// allocations counted and checks that the points come back.
long RunRoute(helmert_route& route)
{
    // The first point may find and clone the datum operations.
    route.inverse_degrees(route.forward_degrees({4.0, 55.0, 100.0}));
    long seen = 0;
    double worst = 0.0;
    {
        allocation_window window;
        for (int i = 0; i < 1000; ++i) {
            // Longitude runs from -10 to 9.98, latitude from 40 to 54.985, and the height cycles
            // from 0 to 490 m. Each point differs from the one before it, so a stored result
            // cannot stand in for the conversion.
            const point3 in{-10.0 + 0.02 * i, 40.0 + 0.015 * i, 10.0 * (i % 50)};
            const point3 back = route.inverse_degrees(route.forward_degrees(in));
            const double error = std::abs(back.y - in.y);
            // The loop keeps just the largest latitude error and leaves the assertion until after
            // the window. The limit of 1e-6 degrees is about 11 cm.
            worst = error > worst ? error : worst;
        }
        seen = window.count();
    }
    EXPECT_LT(worst, 1e-6);
    return seen;
}

TEST(TransformsNoAllocation, HelmertRoute)
{
    auto item = route_support::wgs72_to_wgs84();
    helmert_route route(item);
    EXPECT_EQ(RunRoute(route), 0);
}

TEST(TransformsNoAllocation, HelmertRouteWithFixedHeights)
{
    auto item = route_support::wgs72_to_wgs84();
    // Set before the route is built, because the route receives the item in its constructor.
    item.set_fixed_heights(0.0, 0.0);
    helmert_route route(item);
    EXPECT_EQ(RunRoute(route), 0);
}

TEST(TransformsNoAllocation, TimeDependentRoute)
{
    transformation_matrix_epoch item(1, 2010.0, 2020.0, 0.0, 0.0, 4.5, 0.0, 0.0, 0.554, 0.219, 0.001, 0.001, 0.001,
                                     0.0001, 0.0001, 0.0001, 0.001, unit_of_measure::meter(),
                                     unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), 1, 0);
    helmert_route route(item);
    EXPECT_EQ(RunRoute(route), 0);
}

// The geographic, polynomial and Norway operations the same way.
long RunPairRoute(route_support::datum_pair_route& route, const point3& start)
{
    route.inverse_degrees(route.forward_degrees(start));
    long seen = 0;
    double worst = 0.0;
    {
        allocation_window window;
        for (int i = 0; i < 1000; ++i) {
            // Steps are much smaller than in RunRoute: the whole run covers 0.999 degrees of
            // longitude and 0.6993 of latitude. This keeps a polynomial, which fits a limited
            // region only, close to its starting point.
            const point3 in{start.x + 0.001 * i, start.y + 0.0007 * i, 10.0 * (i % 50)};
            const point3 back = route.inverse_degrees(route.forward_degrees(in));
            const double error = std::abs(back.y - in.y);
            worst = error > worst ? error : worst;
        }
        seen = window.count();
    }
    EXPECT_LT(worst, 1e-6);
    return seen;
}

TEST(TransformsNoAllocation, MolodenskyRoute)
{
    const datum_ellipsoid international("International 1924", 6378388.0, 297.0);
    // Item, operation and route are rebuilt for each formula, so the abridged run cannot profit
    // from what the full one has already set up.
    for (bool abridged : {false, true}) {
        transformation_geographic item(datum_ellipsoid::wgs_84(), international, 84.87, 96.49, 116.95, abridged,
                                       false);
        route_support::datum_pair_route route(datum_ellipsoid::wgs_84(), "WGS 84", 84, international, "ED50", 50,
                                              item.make_operation());
        EXPECT_EQ(RunPairRoute(route, {2.0, 53.0, 0.0}), 0);
    }
}

TEST(TransformsNoAllocation, PolynomialRoute)
{
    const datum_ellipsoid grs80("GRS 1980", 6378137.0, 298.257222101);
    auto ireland = make_ireland_polynomial(nullptr);
    route_support::datum_pair_route route(grs80, "Ireland 1965", 1, grs80, "ETRS89", 2, ireland->make_operation());
    EXPECT_EQ(RunPairRoute(route, {-8.0, 53.0, 0.0}), 0);
}

TEST(TransformsNoAllocation, NorwayOperations)
{
    geographic_to_geocentric to(ellipsoid(6378388.0, 297.0));
    // One variant from each operation class: 0 is built as the 1991 operation and 2 as the 2001
    // one.
    for (std::int32_t variant : {0, 2}) {
        auto op = norway_offshore_transformation(variant).make_operation();
        position_item p("", coordinate_kind::geocentric_metres, to.apply({0.05, 1.0, 0.0}));
        // Warms up both directions before counting starts, as the route helpers do.
        op->inverse(op->forward(p));
        long seen = 0;
        {
            allocation_window window;
            for (int i = 0; i < 1000; ++i) {
                // Reuses one position object. The latitude climbs from 1.0 to 1.0999 radians, or
                // 57.3 to 63.0 degrees, so variant 0 also passes 62 degrees, where its blending
                // begins.
                p.set_point(to.apply({0.05, 1.0 + 0.0001 * i, 0.0}));
                op->inverse(op->forward(p));
            }
            seen = window.count();
        }
        EXPECT_EQ(seen, 0);
    }
}

} // namespace Vyk::geo2::transforms_allocation_tests
