// Points per second through the geodesy library's per-point paths, on one
// thread: a route of three operations run with run_route, beside the same
// three offsets applied as transforms in a combine. Each batch feeds distinct
// points, so no operation answers from its cached endpoints.
#include "geo2/operations/combine.h"
#include "geo2/operations/operation_sequence.h"
#include "geo2/operations/tests/operation_test_doubles.h"

#include "bench/bench_figures.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

namespace geo2 = Vyk::geo2;
using geo2::test_doubles::kGeocentric;

// Measures the cost per point of three chained geocentric offsets, once as operations driven by
// run_route and once as transforms held in a combine. Both benchmarks use the same offsets and the
// same kBatch points from MakePoints, so their rates compare directly. One iteration handles the
// whole batch, which is why items are counted as iterations times kBatch.
constexpr int kBatch = 1024;

std::vector<geo2::point3> MakePoints()
{
    std::vector<geo2::point3> points;
    points.reserve(kBatch);
    // Every axis has its own step, so neighbouring points differ on all three: i = 0 gives
    // (4000000, 300000, 4700000), i = 1 gives (4000000.37, 299999.89, 4700000.05).
    for (int i = 0; i < kBatch; ++i)
        points.push_back({4.0e6 + i * 0.37, 3.0e5 - i * 0.11, 4.7e6 + i * 0.05});
    return points;
}

void BM_RunRouteThreeOffsets(benchmark::State& state)
{
    using geo2::test_doubles::offset_operation;
    // Each operation starts at the number where the one before it ends, 1 to 2 to 3 to 4, matching
    // the route's ends. The offsets add up to (-85.9, -98.8, -120.2).
    offset_operation a(4, {1, kGeocentric, "ED50"}, {2, kGeocentric, "ETRS89"}, {-87.0, -98.0, -121.0});
    offset_operation b(4, {2, kGeocentric, "ETRS89"}, {3, kGeocentric, "WGS 84"}, {0.1, 0.2, 0.3});
    offset_operation c(4, {3, kGeocentric, "WGS 84"}, {4, kGeocentric, "NAD83"}, {1.0, -1.0, 0.5});
    geo2::datum_transformation route(1, 4);
    route.add(&a);
    route.add(&b);
    route.add(&c);
    const std::vector<geo2::point3> points = MakePoints();
    const std::string no_name;
    geo2::position_item position(no_name, 1, kGeocentric);
    for (auto _ : state) {
        for (const geo2::point3& point : points) {
            // run_route changes the position in place, so it is set back to number 1 and a new
            // point before every run.
            position.assign(no_name, kGeocentric, 1, point);
            geo2::run_route(route, position, 4, kGeocentric);
            benchmark::DoNotOptimize(position.x);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_RunRouteThreeOffsets);

void BM_CombineThreeOffsets(benchmark::State& state)
{
    using geo2::test_doubles::offset_transform;
    geo2::combine chain(offset_transform({-87.0, -98.0, -121.0}, kGeocentric, kGeocentric),
                        offset_transform({0.1, 0.2, 0.3}, kGeocentric, kGeocentric),
                        offset_transform({1.0, -1.0, 0.5}, kGeocentric, kGeocentric));
    const std::vector<geo2::point3> points = MakePoints();
    for (auto _ : state) {
        for (const geo2::point3& point : points) {
            const geo2::point3 out = chain.apply(point);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_CombineThreeOffsets);

} // namespace

int main(int argc, char** argv)
{
    return bench_figures::RunBenchmarks(argc, argv, "geodesy_bench");
}
