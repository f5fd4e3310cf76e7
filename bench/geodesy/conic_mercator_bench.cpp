// The two-parallel Lambert cone and the Mercator on one thread, forward and
// inverse, beside PROJ's lcc and merc on the same million fixed-seed points
// in the same run: points per second on both sides, the largest difference
// from PROJ, and heap allocations per point (counted by the operator new that
// grid_shift_bench.cpp replaces for this program). The projections are
// called through transform&, as the operations call them.
#include "geo2/transforms/projections/lambert_conic_conformal.h"
#include "geo2/transforms/projections/mercator.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vyk_grid_shift_bench {
extern std::atomic<long long> allocations;
} // namespace vyk_grid_shift_bench

namespace vyk_conic_mercator_bench {

namespace geo2 = Vyk::geo2;

constexpr double kDegree = 0.017453292519943295;
constexpr std::size_t kPoints = 1000000;

struct bench_case
{
    std::unique_ptr<geo2::map_projection> projection;
    std::string proj_definition;
    double lon_min, lon_max, lat_min, lat_max;
    unsigned seed;
};

std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

bench_case LambertCase()
{
    // NAD27 Texas South Central in metres.
    const geo2::datum_ellipsoid clarke("Clarke 1866", 6378206.4, 294.9786982);
    const double lat0 = 27.0 + 50.0 / 60.0, lat1 = 28.0 + 23.0 / 60.0, lat2 = 30.0 + 17.0 / 60.0;
    const double fe = 2000000.0 * 0.304800609601219;
    bench_case c;
    c.projection = std::make_unique<geo2::lambert_conic_conformal_2sp>(
        clarke, geo2::projection_pair{-99.0 * kDegree, lat0 * kDegree}, geo2::projection_pair{fe, 0.0}, 1.0,
        lat1 * kDegree, lat2 * kDegree);
    c.proj_definition = "+proj=lcc +lat_0=" + Number(lat0) + " +lon_0=-99 +lat_1=" + Number(lat1) +
                        " +lat_2=" + Number(lat2) + " +x_0=" + Number(fe) +
                        " +y_0=0 +a=6378206.4 +rf=294.9786982";
    c.lon_min = -109.0;
    c.lon_max = -89.0;
    c.lat_min = 20.0;
    c.lat_max = 45.0;
    c.seed = 9802;
    return c;
}

bench_case MercatorCase()
{
    const geo2::datum_ellipsoid bessel("Bessel 1841", 6377397.155, 299.1528128);
    bench_case c;
    c.projection = std::make_unique<geo2::mercator>(bessel, geo2::projection_pair{110.0 * kDegree, 0.0},
                                                    geo2::projection_pair{3900000.0, 900000.0}, 0.997);
    c.proj_definition = "+proj=merc +lon_0=110 +k_0=0.997 +x_0=3900000 +y_0=900000 +a=6377397.155 +rf=299.1528128";
    c.lon_min = 50.0;
    c.lon_max = 170.0;
    c.lat_min = -80.0;
    c.lat_max = 80.0;
    c.seed = 9804;
    return c;
}

std::vector<geo2::point3> Points(const bench_case& c)
{
    std::mt19937_64 random(c.seed);
    std::uniform_real_distribution<double> lon(c.lon_min * kDegree, c.lon_max * kDegree);
    std::uniform_real_distribution<double> lat(c.lat_min * kDegree, c.lat_max * kDegree);
    std::vector<geo2::point3> points(kPoints);
    for (auto& p : points)
        p = {lon(random), lat(random), 0.0};
    return points;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One direction of one case: both sides over the same points per iteration.
void Run(benchmark::State& state, bench_case (*make)(), bool forward)
{
    bench_case c = make();
    PJ_CONTEXT* context = proj_context_create();
    PJ* pj = proj_create(context, c.proj_definition.c_str());
    if (pj == nullptr)
    {
        proj_context_destroy(context);
        return state.SkipWithError("PROJ refuses the definition");
    }
    std::unique_ptr<geo2::transform> ours_owner = forward ? c.projection->clone() : c.projection->inverse();
    geo2::transform& ours = *ours_owner;

    std::vector<geo2::point3> input = Points(c);
    if (!forward)
    {
        geo2::transform& there = *c.projection;
        for (auto& p : input)
            p = there.apply(p);
    }
    std::vector<geo2::point3> mine(kPoints);
    std::vector<PJ_COORD> theirs(kPoints);

    double ours_seconds = 0.0, proj_seconds = 0.0, largest = 0.0;
    long long allocations = 0, points = 0;
    for (auto _ : state)
    {
        const long long before = vyk_grid_shift_bench::allocations.load(std::memory_order_relaxed);
        auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < kPoints; ++i)
            mine[i] = ours.apply(input[i]);
        ours_seconds += Seconds(start);
        allocations += vyk_grid_shift_bench::allocations.load(std::memory_order_relaxed) - before;

        for (std::size_t i = 0; i < kPoints; ++i)
            theirs[i] = proj_coord(input[i].x, input[i].y, 0.0, 0.0);
        start = std::chrono::steady_clock::now();
        proj_trans_generic(pj, forward ? PJ_FWD : PJ_INV, &theirs[0].xyzt.x, sizeof(PJ_COORD), kPoints,
                           &theirs[0].xyzt.y, sizeof(PJ_COORD), kPoints, nullptr, 0, 0, nullptr, 0, 0);
        proj_seconds += Seconds(start);
        points += static_cast<long long>(kPoints);

        for (std::size_t i = 0; i < kPoints; ++i)
        {
            // Metres forward; the inverse's radians as metres on the ground.
            const double scale = forward ? 1.0 : 6378137.0;
            largest = std::max({largest, std::fabs(mine[i].x - theirs[i].xyzt.x) * scale,
                                std::fabs(mine[i].y - theirs[i].xyzt.y) * scale});
        }
    }
    proj_destroy(pj);
    proj_context_destroy(context);
    state.SetItemsProcessed(points);
    state.counters["vyk_points_per_s"] = ours_seconds > 0.0 ? points / ours_seconds : 0.0;
    state.counters["proj_points_per_s"] = proj_seconds > 0.0 ? points / proj_seconds : 0.0;
    state.counters["max_diff_m"] = largest;
    state.counters["allocs_per_point"] = points > 0 ? static_cast<double>(allocations) / points : 0.0;
}

void BM_Lambert2spForward(benchmark::State& state)
{
    Run(state, LambertCase, true);
}
void BM_Lambert2spInverse(benchmark::State& state)
{
    Run(state, LambertCase, false);
}
void BM_MercatorForward(benchmark::State& state)
{
    Run(state, MercatorCase, true);
}
void BM_MercatorInverse(benchmark::State& state)
{
    Run(state, MercatorCase, false);
}
BENCHMARK(BM_Lambert2spForward)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lambert2spInverse)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MercatorForward)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MercatorInverse)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace vyk_conic_mercator_bench
