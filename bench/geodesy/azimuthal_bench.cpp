// The oblique stereographic (Dutch grid) and the polar stereographic (UPS
// north) on one thread, forward and inverse, beside PROJ's sterea and stere
// on the same million fixed-seed points in the same run; for the record the
// Lambert azimuthal equal area beside laea and the tangent plane beside
// PROJ's cart and topocentric pipeline. Points per second on both sides, the
// largest difference from PROJ and heap allocations per point (counted by
// the operator new that grid_shift_bench.cpp replaces for this program).
// The projections are called through transform&, as the operations call them.
#include "geo2/transforms/projections/lambert_azimuthal_equal_area.h"
#include "geo2/transforms/projections/stereographic.h"
#include "geo2/transforms/projections/tangent_plane.h"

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

namespace vyk_azimuthal_bench {

namespace geo2 = Vyk::geo2;

constexpr double kDegree = 0.017453292519943295;
constexpr std::size_t kPoints = 1000000;

struct bench_case
{
    std::unique_ptr<geo2::map_projection> projection;
    std::string proj_definition;
    double lon_min, lon_max, lat_min, lat_max;
    // Heights drawn between 0 and this, compared as well when not 0.
    double height_max;
    unsigned seed;
};

std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

bench_case DutchCase()
{
    const geo2::datum_ellipsoid bessel("Bessel 1841", 6377397.155, 299.1528128);
    const double lat0 = 52.0 + 9.0 / 60.0 + 22.178 / 3600.0;
    const double lon0 = 5.0 + 23.0 / 60.0 + 15.5 / 3600.0;
    bench_case c;
    c.projection = std::make_unique<geo2::stereographic>(bessel, geo2::projection_pair{lon0 * kDegree, lat0 * kDegree},
                                                         geo2::projection_pair{155000.0, 463000.0}, 0.9999079);
    c.proj_definition = "+proj=sterea +lat_0=" + Number(lat0) + " +lon_0=" + Number(lon0) +
                        " +k=0.9999079 +x_0=155000 +y_0=463000 +a=6377397.155 +rf=299.1528128";
    c.lon_min = 2.0;
    c.lon_max = 9.0;
    c.lat_min = 49.0;
    c.lat_max = 56.0;
    c.height_max = 0.0;
    c.seed = 9809;
    return c;
}

bench_case UpsNorthCase()
{
    bench_case c;
    c.projection = std::make_unique<geo2::polar_stereographic>(geo2::datum_ellipsoid::wgs_84(),
                                                               geo2::projection_pair{0.0, 90.0 * kDegree},
                                                               geo2::projection_pair{2000000.0, 2000000.0}, 0.994);
    c.proj_definition = "+proj=stere +lat_0=90 +lon_0=0 +k=0.994 +x_0=2000000 +y_0=2000000 +ellps=WGS84";
    c.lon_min = -180.0;
    c.lon_max = 180.0;
    c.lat_min = 60.0;
    c.lat_max = 90.0;
    c.height_max = 0.0;
    c.seed = 9810;
    return c;
}

bench_case LaeaCase()
{
    bench_case c;
    c.projection = std::make_unique<geo2::lambert_azimuthal_equal_area>(
        geo2::datum_ellipsoid::grs_1980(), geo2::projection_pair{10.0 * kDegree, 52.0 * kDegree},
        geo2::projection_pair{4321000.0, 3210000.0}, 1.0);
    c.proj_definition = "+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +ellps=GRS80";
    c.lon_min = -30.0;
    c.lon_max = 45.0;
    c.lat_min = 25.0;
    c.lat_max = 75.0;
    c.height_max = 0.0;
    c.seed = 9820;
    return c;
}

bench_case TangentPlaneCase()
{
    bench_case c;
    c.projection = std::make_unique<geo2::tangent_plane>(geo2::datum_ellipsoid::wgs_84(),
                                                         geo2::projection_pair{5.0 * kDegree, 52.0 * kDegree},
                                                         geo2::projection_pair{0.0, 0.0}, 1.0, 40.0, 0.0);
    c.proj_definition = "+proj=pipeline +step +proj=cart +ellps=WGS84 +step +proj=topocentric +ellps=WGS84 "
                        "+lon_0=5 +lat_0=52 +h_0=40";
    c.lon_min = 4.8;
    c.lon_max = 5.2;
    c.lat_min = 51.8;
    c.lat_max = 52.2;
    c.height_max = 500.0;
    c.seed = 9995;
    return c;
}

std::vector<geo2::point3> Points(const bench_case& c)
{
    std::mt19937_64 random(c.seed);
    std::uniform_real_distribution<double> lon(c.lon_min * kDegree, c.lon_max * kDegree);
    std::uniform_real_distribution<double> lat(c.lat_min * kDegree, c.lat_max * kDegree);
    std::uniform_real_distribution<double> height(0.0, c.height_max);
    std::vector<geo2::point3> points(kPoints);
    for (auto& p : points) {
        const double x = lon(random);
        const double y = lat(random);
        p = {x, y, c.height_max > 0.0 ? height(random) : 0.0};
    }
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
    if (pj == nullptr) {
        proj_context_destroy(context);
        return state.SkipWithError("PROJ refuses the definition");
    }
    std::unique_ptr<geo2::transform> ours_owner = forward ? c.projection->clone() : c.projection->inverse();
    geo2::transform& ours = *ours_owner;

    std::vector<geo2::point3> input = Points(c);
    if (!forward) {
        geo2::transform& there = *c.projection;
        for (auto& p : input)
            p = there.apply(p);
    }
    const bool with_height = c.height_max > 0.0;
    std::vector<geo2::point3> mine(kPoints);
    std::vector<PJ_COORD> theirs(kPoints);

    double ours_seconds = 0.0, proj_seconds = 0.0, largest = 0.0;
    long long allocations = 0, points = 0;
    for (auto _ : state) {
        const long long before = vyk_grid_shift_bench::allocations.load(std::memory_order_relaxed);
        auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < kPoints; ++i)
            mine[i] = ours.apply(input[i]);
        ours_seconds += Seconds(start);
        allocations += vyk_grid_shift_bench::allocations.load(std::memory_order_relaxed) - before;

        for (std::size_t i = 0; i < kPoints; ++i)
            theirs[i] = proj_coord(input[i].x, input[i].y, input[i].z, 0.0);
        start = std::chrono::steady_clock::now();
        proj_trans_generic(pj, forward ? PJ_FWD : PJ_INV, &theirs[0].xyzt.x, sizeof(PJ_COORD), kPoints,
                           &theirs[0].xyzt.y, sizeof(PJ_COORD), kPoints, &theirs[0].xyzt.z, sizeof(PJ_COORD), kPoints,
                           nullptr, 0, 0);
        proj_seconds += Seconds(start);
        points += static_cast<long long>(kPoints);

        for (std::size_t i = 0; i < kPoints; ++i) {
            // Metres forward; the inverse's radians as metres on the ground.
            const double scale = forward ? 1.0 : 6378137.0;
            largest = std::max({largest, std::fabs(mine[i].x - theirs[i].xyzt.x) * scale,
                                std::fabs(mine[i].y - theirs[i].xyzt.y) * scale});
            if (with_height)
                largest = std::max(largest, std::fabs(mine[i].z - theirs[i].xyzt.z));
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

void BM_ObliqueStereographicForward(benchmark::State& state)
{
    Run(state, DutchCase, true);
}
void BM_ObliqueStereographicInverse(benchmark::State& state)
{
    Run(state, DutchCase, false);
}
void BM_PolarStereographicForward(benchmark::State& state)
{
    Run(state, UpsNorthCase, true);
}
void BM_PolarStereographicInverse(benchmark::State& state)
{
    Run(state, UpsNorthCase, false);
}
void BM_LambertAzimuthalForward(benchmark::State& state)
{
    Run(state, LaeaCase, true);
}
void BM_LambertAzimuthalInverse(benchmark::State& state)
{
    Run(state, LaeaCase, false);
}
void BM_TangentPlaneForward(benchmark::State& state)
{
    Run(state, TangentPlaneCase, true);
}
void BM_TangentPlaneInverse(benchmark::State& state)
{
    Run(state, TangentPlaneCase, false);
}
BENCHMARK(BM_ObliqueStereographicForward)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObliqueStereographicInverse)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolarStereographicForward)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolarStereographicInverse)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LambertAzimuthalForward)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LambertAzimuthalInverse)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TangentPlaneForward)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TangentPlaneInverse)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace vyk_azimuthal_bench
