// Points run through routes, steps and conversions without a single heap
// allocation. This file gives the test program its counting operator new.
#include "geo2/operations/null_transformation_operation.h"
#include "geo2/operations/operation_sequence.h"
#include "geo2/operations/tests/counting_operator_new.h"
#include "geo2/operations/tests/operation_test_doubles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace Vyk::geo2::no_allocation_tests {

using Vyk::test_allocations::allocation_window;
using test_doubles::kEngineering;
using test_doubles::kGeocentric;
using test_doubles::kGeographic;
using test_doubles::kProjected;
using test_doubles::offset_operation;

// Names longer than any short-string buffer: a copied name would allocate.
const char kLongName[] = "European Datum 1950 (as a name too long to be kept in place)";

// The control for the test below: a count of zero there means something only if the counter is
// known to move.
TEST(NoAllocationPerPoint, TheCounterSeesAllocations)
{
    long seen = 0;
    {
        allocation_window window;
        delete new int(5);
        // Read while the window is still open and checked after it has closed, so what the
        // assertion allocates cannot be counted.
        seen = window.count();
    }
    EXPECT_EQ(seen, 1);
}

TEST(NoAllocationPerPoint, RouteStepAndConversion)
{
    // Together a, b and the null operation lead from datum 1 to 4, adding 1 to x and 1 to y. Both
    // ends carry the long name, so a step that copied it would show up in the count.
    offset_operation a(4, {1, kGeocentric, kLongName}, {2, kGeocentric, kLongName}, {1, 0, 0});
    offset_operation b(4, {2, kGeocentric, kLongName}, {3, kGeocentric, kLongName}, {0, 1, 0});
    auto null_op = make_null_transformation_operation(kGeocentric);
    null_op->set_endpoint_ids(3, 4, false);
    datum_transformation route(1, 4);
    route.add(&a);
    route.add(&b);
    route.add(null_op.get());

    offset_operation projection(8, {4, kGeographic, kLongName}, {4, kProjected, kLongName}, {100, 100, 0});
    offset_operation engineering(3, {4, kProjected, kLongName}, {4, kEngineering, kLongName}, {10, 10, 0});
    datum_conversion conversion(4);
    conversion.add(&projection);
    conversion.add(&engineering);

    // Built before the window opens, because filling their names allocates.
    position_item p(kLongName, 1, kGeocentric, {0, 0, 0});
    position_item q(kLongName, 1, kGeocentric, {0, 0, 0});
    position_item r(kLongName, 4, kEngineering, {0, 0, 0});
    // Already a std::string, so assign can be called in the loop without building a temporary one.
    const std::string name = kLongName;
    double checksum = 0;
    long seen = 0;
    {
        allocation_window window;
        for (int i = 0; i < 1000; ++i) {
            const point3 point{1000.0 + i, 2000.0 - i, 0.5 * i};
            p.assign(name, kGeocentric, 1, point); // the name's buffer is reused
            run_route(route, p, 4, kGeocentric);
            checksum += p.x + p.y;

            // An empty std::string needs no heap memory, so this temporary item costs nothing. The
            // step takes q to datum 2, and the next one to datum 3.
            q.copy_coordinates(a.step(position_item(std::string(), 1, kGeocentric, point)));
            q.copy_coordinates(b.step(q));
            checksum += q.z;

            r.set_point(point);
            // The previous pass left r geographic, so its kind must be set back before it can be
            // converted again.
            r.set_kind(kEngineering);
            conversion.convert(r, kGeographic);
            checksum += r.x;
        }
        seen = window.count();
    }
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(p.crs_id, 4);
    // From the last pass, i = 999: x starts at 1999 and only the first operation adds 1 to it,
    // giving 2000.
    EXPECT_EQ(p.x, 1000.0 + 999 + 1);
    EXPECT_EQ(q.crs_id, 3);
    EXPECT_EQ(r.kind, kGeographic);
    // Backward through both operations: 1999 - 10 - 100 = 1889.
    EXPECT_EQ(r.x, 1000.0 + 999 - 110);
    EXPECT_NE(checksum, 0.0);
}

} // namespace Vyk::geo2::no_allocation_tests
