// The Helmert chain and the geodetic datum operation compute points without
// a heap allocation, counted by the operator new that no_allocation_test.cpp
// gives this test program.
#include "geo2/operations/affine.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/geodetic_datum_operation.h"

#include "geo2/operations/tests/allocation_window.h"

#include <gtest/gtest.h>

namespace Vyk::geo2::computation_allocation_tests {

using counted_window = Vyk::test_allocations::allocation_window;

TEST(ComputationsNoAllocation, HelmertChainAndDatumOperation)
{
    const ellipsoid wgs72(6378135.0, 298.26), wgs84(6378137.0, 298.257223563);
    const affine step = make_helmert_affine({0, 0, 4.5}, 0, 0, -2.6858677e-6, 0.219e-6, 0);
    combine chain = make_geocentric_chain(wgs72, step, wgs84);

    const geodetic_datum datum("NTF (Paris)", datum_ellipsoid::clarke_1880_ign(),
                               datum_meridian("Paris", 0.04079234439015428));
    geodetic_datum_operation op(datum);
    geodetic_datum_operation back(op); // inverse on its own, so nothing comes from a cache
    position_item geographic(datum.name(), coordinate_kind::geographic_3d);
    position_item geocentric(datum.name(), coordinate_kind::geocentric_metres);

    double checksum = 0.0;
    long seen = 0;
    {
        counted_window window;
        for (int i = 0; i < 1000; ++i) {
            const point3 p{0.001 * i, 0.5 + 0.0005 * i, 10.0 + i};
            checksum += chain.apply(p).z;
            geographic.set_point(p);
            geocentric.set_point(op.forward(geographic).point());
            checksum += back.inverse(geocentric).y;
        }
        seen = window.count();
    }
    EXPECT_EQ(seen, 0);
    EXPECT_NEAR(back.source.y, 0.5 + 0.0005 * 999, 1e-11);
    EXPECT_NE(checksum, 0.0);
}

} // namespace Vyk::geo2::computation_allocation_tests
