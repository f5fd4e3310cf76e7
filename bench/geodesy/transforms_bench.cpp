// Points per second on one thread through what the coordinate manager runs
// for a datum change: the WGS 72 datum operation, the operation that a
// position-vector transformation_matrix makes (EPSG 1033 example), and the
// WGS 84 datum operation inverse, beside PROJ's pipeline cart (WGS 72),
// helmert, inverse cart (WGS 84) on the same changing points. Before timing
// both must agree within 1 mm. The same route with fixed
// heights and with a time-dependent transformation at an observation epoch
// is reported beside it (PROJ has no fixed-height mode). Both sides run in
// one timed loop, PROJ on arrays. PROJ is only a yardstick here; no library
// links it.
#include "geo2/transforms/tests/helmert_route.h"
#include "geo2/transforms/transformation_matrix.h"
#include "geo2/transforms/transformation_matrix_epoch.h"

#include "bench/geodesy/beside_proj.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace vyk_transforms_bench {

namespace geo2 = Vyk::geo2;

constexpr double kDegree = 0.017453292519943295;
constexpr int kPoints = 4096;

// WGS 72 geographic points in radians: latitudes within +-85 degrees, heights -100 m to 3 km.
const std::vector<geo2::point3>& RoutePoints()
{
    static const std::vector<geo2::point3> points = [] {
        std::mt19937_64 random(3607);
        std::uniform_real_distribution<double> lon(-M_PI, M_PI), lat(-85 * kDegree, 85 * kDegree), h(-100, 3000);
        std::vector<geo2::point3> list(kPoints);
        for (auto& p : list)
            p = {lon(random), lat(random), h(random)};
        return list;
    }();
    return points;
}

const char kProjRoute[] = "+proj=pipeline +step +proj=cart +a=6378135 +rf=298.26 "
                          "+step +proj=helmert +x=0 +y=0 +z=4.5 +rx=0 +ry=0 +rz=0.554 +s=0.219 "
                          "+convention=position_vector +step +inv +proj=cart +ellps=WGS84";

// One point through the three operations; radians in and out.
geo2::point3 RunRoute(geo2::route_support::helmert_route& route, const geo2::point3& p)
{
    route.source_position.set_point(p);
    return route.wgs84.inverse(route.matrix->forward(route.wgs72.forward(route.source_position))).point();
}

void TimeRoute(benchmark::State& state, geo2::route_support::helmert_route& route)
{
    const auto& points = RoutePoints();
    for (auto _ : state) {
        for (const auto& p : points)
            benchmark::DoNotOptimize(RunRoute(route, p));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}

// Ours and PROJ's pipeline on arrays in one timed loop, after the check.
void BM_TransformsHelmertRoute(benchmark::State& state)
{
    auto item = geo2::route_support::wgs72_to_wgs84();
    geo2::route_support::helmert_route route(item);
    const vyk_beside_proj::proj_pipeline proj(kProjRoute);
    const vyk_beside_proj::beside b{
        proj.get(), PJ_FWD, true, vyk_beside_proj::kMetresPerRadian, vyk_beside_proj::kMillimetre, ""};
    vyk_beside_proj::RunBeside(state, b, RoutePoints(),
                               [&](const std::vector<geo2::point3>& in, std::vector<geo2::point3>& out) {
                                   for (std::size_t i = 0; i < in.size(); ++i)
                                       out[i] = RunRoute(route, in[i]);
                               });
}

void BM_TransformsHelmertRouteFixedHeights_Vyk(benchmark::State& state)
{
    auto item = geo2::route_support::wgs72_to_wgs84();
    item.set_fixed_heights(0.0, 0.0);
    geo2::route_support::helmert_route route(item);
    TimeRoute(state, route);
}

void BM_TransformsHelmertRouteTimeDependent_Vyk(benchmark::State& state)
{
    geo2::transformation_matrix_epoch item(1, 2010.0, 2024.5, 0.0, 0.0, 4.5, 0.0, 0.0, 0.554, 0.219, 0.001, 0.001,
                                           0.001, 0.0001, 0.0001, 0.0001, 0.001, geo2::unit_of_measure::meter(),
                                           geo2::unit_of_measure::arcsecond(),
                                           geo2::unit_of_measure::part_per_million(), 1, 0);
    geo2::route_support::helmert_route route(item);
    TimeRoute(state, route);
}

BENCHMARK(BM_TransformsHelmertRoute);
BENCHMARK(BM_TransformsHelmertRouteFixedHeights_Vyk);
BENCHMARK(BM_TransformsHelmertRouteTimeDependent_Vyk);

} // namespace vyk_transforms_bench
