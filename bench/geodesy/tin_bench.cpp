// TIN height models: finding the triangle under a point and applying its
// plane on a TIN of 100,000 vertices, along a track (the current triangle
// usually holds the next point) and at random points (the bucket grid), and
// building that TIN from its vertices (triangulation, link filter, buckets).
#include "geo2/grids/tin_shift.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace tin_bench_detail {

constexpr double tin_side_m = 10000.0;

Vyk::tin_mesh random_vertices(std::size_t count)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> coordinate(0.0, tin_side_m);
    Vyk::tin_mesh mesh;
    mesh.vertices.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Vyk::vertex3d<double, double> v;
        v.x = coordinate(random);
        v.y = coordinate(random);
        v.z = 40.0 + 0.001 * v.x - 0.0005 * v.y + std::sin(v.x / 700.0);
        mesh.vertices.push_back(v);
    }
    return mesh;
}

Vyk::geo2::tin_shift& built_tin()
{
    static Vyk::geo2::tin_shift tin = [] {
        Vyk::geo2::tin_shift t;
        t.set_data(random_vertices(100000), {});
        t.build(true);
        return t;
    }();
    return tin;
}

} // namespace tin_bench_detail

static void BM_TinLocateApplyTrack(benchmark::State& state)
{
    auto& tin = tin_bench_detail::built_tin();
    // A survey track: a metre per point, wandering across the model.
    std::vector<Vyk::geo2::point3> track;
    for (int i = 0; i < 8000; ++i)
        track.push_back({1000.0 + i * 1.0, 5000.0 + 3000.0 * std::sin(i / 2000.0), 100.0});
    std::size_t n = 0;
    for (auto _ : state) {
        const auto& p = track[n++ % track.size()];
        if (tin.locate({p.x, p.y}))
            benchmark::DoNotOptimize(tin.apply(p));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TinLocateApplyTrack);

static void BM_TinLocateApplyRandom(benchmark::State& state)
{
    auto& tin = tin_bench_detail::built_tin();
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> coordinate(100.0, tin_bench_detail::tin_side_m - 100.0);
    std::vector<Vyk::geo2::point3> points;
    for (int i = 0; i < 8192; ++i)
        points.push_back({coordinate(random), coordinate(random), 100.0});
    std::size_t n = 0;
    for (auto _ : state) {
        const auto& p = points[n++ % points.size()];
        if (tin.locate({p.x, p.y}))
            benchmark::DoNotOptimize(tin.apply(p));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TinLocateApplyRandom);

static void BM_TinBuild(benchmark::State& state)
{
    const auto vertices = tin_bench_detail::random_vertices(100000);
    for (auto _ : state) {
        Vyk::geo2::tin_shift tin;
        tin.set_data(vertices, {});
        tin.build(true);
        benchmark::DoNotOptimize(tin.data().triangles.size());
    }
}
BENCHMARK(BM_TinBuild)->Unit(benchmark::kMillisecond);
