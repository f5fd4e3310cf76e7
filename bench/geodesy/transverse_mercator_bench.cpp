// Transverse Mercator and UTM on one thread, forward and inverse, beside
// PROJ's tmerc and utm on the same million fixed-seed points in the same run:
// points per second on both sides, the largest difference from PROJ, and
// heap allocations per point (counted by the operator new that
// grid_shift_bench.cpp replaces for this program). The projections are
// called through transform&, as the operations call them.
#include "geo2/transforms/projections/transverse_mercator.h"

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

namespace vyk_transverse_mercator_bench {

namespace geo2 = Vyk::geo2;

constexpr double kDegree = 0.017453292519943295;
constexpr std::size_t kPoints = 1000000;

struct tm_bench_case
{
    std::unique_ptr<geo2::map_projection> projection;
    std::string proj_definition;
    double lon_min, lon_max, lat_min, lat_max;
    unsigned seed;
};

tm_bench_case UtmCase()
{
    tm_bench_case c;
    c.projection = std::make_unique<geo2::transverse_mercator>(geo2::datum_ellipsoid::wgs_84(),
                                                               geo2::projection_pair{3.0 * kDegree, 0.0},
                                                               geo2::projection_pair{500000.0, 0.0}, 0.9996);
    c.proj_definition = "+proj=utm +zone=31 +ellps=WGS84";
    c.lon_min = 0.0;
    c.lon_max = 6.0;
    c.lat_min = -84.0;
    c.lat_max = 84.0;
    c.seed = 16031;
    return c;
}

tm_bench_case WideCase()
{
    tm_bench_case c;
    c.projection = std::make_unique<geo2::transverse_mercator>(
        geo2::datum_ellipsoid::wgs_84(), geo2::projection_pair{0.0, 0.0}, geo2::projection_pair{500000.0, 0.0}, 0.9996);
    c.proj_definition = "+proj=tmerc +lon_0=0 +k=0.9996 +x_0=500000 +y_0=0 +ellps=WGS84";
    c.lon_min = -30.0;
    c.lon_max = 30.0;
    c.lat_min = -84.0;
    c.lat_max = 84.0;
    c.seed = 9807;
    return c;
}

// Which algorithm PROJ's plain tmerc runs: the one whose explicit form gives
// the same easting far from the central meridian.
std::string ProjDefaultAlgorithm(PJ_CONTEXT* context)
{
    const auto easting = [context](const char* definition) {
        PJ* pj = proj_create(context, definition);
        if (pj == nullptr)
            return std::nan("");
        const PJ_COORD out = proj_trans(pj, PJ_FWD, proj_coord(28.0 * kDegree, 62.0 * kDegree, 0.0, 0.0));
        proj_destroy(pj);
        return out.xy.x;
    };
    const double plain = easting("+proj=tmerc +ellps=WGS84");
    if (plain == easting("+proj=tmerc +ellps=WGS84 +algo=poder_engsager"))
        return "poder_engsager";
    if (plain == easting("+proj=tmerc +ellps=WGS84 +algo=evenden_snyder"))
        return "evenden_snyder";
    return "unknown";
}

std::vector<geo2::point3> TmPoints(const tm_bench_case& c)
{
    std::mt19937_64 random(c.seed);
    std::uniform_real_distribution<double> lon(c.lon_min * kDegree, c.lon_max * kDegree);
    std::uniform_real_distribution<double> lat(c.lat_min * kDegree, c.lat_max * kDegree);
    std::vector<geo2::point3> points(kPoints);
    for (auto& p : points)
        p = {lon(random), lat(random), 0.0};
    return points;
}

double TmSeconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void TmRun(benchmark::State& state, tm_bench_case (*make)(), bool forward)
{
    tm_bench_case c = make();
    PJ_CONTEXT* context = proj_context_create();
    PJ* pj = proj_create(context, c.proj_definition.c_str());
    if (pj == nullptr) {
        proj_context_destroy(context);
        return state.SkipWithError("PROJ refuses the definition");
    }
    static const std::string algorithm = ProjDefaultAlgorithm(context);
    state.SetLabel("PROJ tmerc default: " + algorithm);
    std::unique_ptr<geo2::transform> ours_owner = forward ? c.projection->clone() : c.projection->inverse();
    geo2::transform& ours = *ours_owner;

    std::vector<geo2::point3> input = TmPoints(c);
    if (!forward) {
        geo2::transform& there = *c.projection;
        for (auto& p : input)
            p = there.apply(p);
    }
    std::vector<geo2::point3> mine(kPoints);
    std::vector<PJ_COORD> theirs(kPoints);

    double ours_seconds = 0.0, proj_seconds = 0.0, largest = 0.0;
    long long allocations = 0, points = 0;
    for (auto _ : state) {
        const long long before = vyk_grid_shift_bench::allocations.load(std::memory_order_relaxed);
        auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < kPoints; ++i)
            mine[i] = ours.apply(input[i]);
        ours_seconds += TmSeconds(start);
        allocations += vyk_grid_shift_bench::allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(mine.data());

        for (std::size_t i = 0; i < kPoints; ++i)
            theirs[i] = proj_coord(input[i].x, input[i].y, 0.0, 0.0);
        start = std::chrono::steady_clock::now();
        proj_trans_generic(pj, forward ? PJ_FWD : PJ_INV, &theirs[0].xyzt.x, sizeof(PJ_COORD), kPoints,
                           &theirs[0].xyzt.y, sizeof(PJ_COORD), kPoints, nullptr, 0, 0, nullptr, 0, 0);
        proj_seconds += TmSeconds(start);
        points += static_cast<long long>(kPoints);

        // Metres forward; the inverse's radians as metres on the ground.
        const double scale = forward ? 1.0 : 6378137.0;
        for (std::size_t i = 0; i < kPoints; ++i)
            largest = std::max({largest, std::fabs(mine[i].x - theirs[i].xyzt.x) * scale,
                                std::fabs(mine[i].y - theirs[i].xyzt.y) * scale});
    }
    proj_destroy(pj);
    proj_context_destroy(context);
    state.SetItemsProcessed(points);
    state.counters["vyk_points_per_s"] = ours_seconds > 0.0 ? points / ours_seconds : 0.0;
    state.counters["proj_points_per_s"] = proj_seconds > 0.0 ? points / proj_seconds : 0.0;
    state.counters["max_diff_m"] = largest;
    state.counters["allocs_per_point"] = points > 0 ? static_cast<double>(allocations) / points : 0.0;
}

void BM_Utm31Forward(benchmark::State& state)
{
    TmRun(state, UtmCase, true);
}
void BM_Utm31Inverse(benchmark::State& state)
{
    TmRun(state, UtmCase, false);
}
void BM_TransverseMercator30Forward(benchmark::State& state)
{
    TmRun(state, WideCase, true);
}
void BM_TransverseMercator30Inverse(benchmark::State& state)
{
    TmRun(state, WideCase, false);
}
BENCHMARK(BM_Utm31Forward)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utm31Inverse)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransverseMercator30Forward)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransverseMercator30Inverse)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace vyk_transverse_mercator_bench
