// The planar geometry under the TIN height models, on one thread: Delaunay
// triangulation of a random cloud, and locate-style lookups through the
// spatial grid (candidate triangles of a point, then a point-in-triangle test
// over them, as the TIN shift does when its current triangle misses).
#include "geo2/grids/spatial_grid.h"
#include "geo2/grids/triangulation.h"

#include "bench/bench_figures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace grids_bench {

// Times Delaunay triangulation of random points, and two lookups on a TIN: fetching a cell's
// candidate triangles, and finding the one that holds the point. random_cloud supplies flat x, y
// pairs for the triangulation, for the vertices of indexed_tin and for the query points, with
// fixed seeds so that runs repeat. indexed_tin triangulates and fills its grid once, before the
// loops, which then only read it.
std::vector<double> random_cloud(std::size_t n, std::uint64_t seed)
{
    std::mt19937_64 engine(seed);
    std::uniform_real_distribution<double> coordinate(0.0, 10000.0);
    std::vector<double> coords(2 * n);
    for (auto& v : coords)
        v = coordinate(engine);
    return coords;
}

void BM_DelaunayRandomPoints(benchmark::State& state)
{
    const std::vector<double> coords = random_cloud(static_cast<std::size_t>(state.range(0)), 42);
    std::size_t triangles = 0;
    for (auto _ : state) {
        const Vyk::geo2::triangulation t(coords);
        // The triangles are a flat list of vertex indices, three to a triangle.
        triangles = t.triangles.size() / 3;
        benchmark::DoNotOptimize(t.triangles.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DelaunayRandomPoints)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A TIN of n random vertices with its bucket grid, sized as the TIN shift
// sizes it: about ten triangles per cell over the bounds widened by 1.
struct indexed_tin
{
    explicit indexed_tin(std::size_t n) : grid(&tin)
    {
        const std::vector<double> coords = random_cloud(n, 7);
        for (std::size_t i = 0; i < n; ++i)
            tin.vertices.push_back({{coords[2 * i], coords[2 * i + 1]}, 0.0});
        Vyk::geo2::triangulate_tin(tin);
        // A random cloud gives nearly two triangles per vertex. For 10000 vertices that is about
        // 20000, so k = sqrt(20000 / 7.5) = 51 and the grid gets 52 x 52 cells. The added 1 also
        // keeps at least one cell when k is 0.
        const auto k = static_cast<std::uint32_t>(std::sqrt(tin.triangles.size() / (0.75 * 10)));
        grid.build({-1, -1, 10001, 10001}, k + 1, k + 1);
        for (std::uint32_t t = 0; t < tin.triangles.size(); ++t)
            grid.insert(t, grid.cell_range(t));
    }

    bool contains(std::uint32_t t, const Vyk::vertex<double>& p) const
    {
        // The three cross products tell on which side of each edge p lies. All of one sign means
        // inside, whichever way the triangle winds, and a zero puts p on an edge line, so borders
        // count as inside. For a (0,0), b (4,0), d (0,4), the point (1,1) gives 4, 8, 4 and is
        // inside; (5,1) gives 4, -8, 4 and is outside.
        const auto& c = tin.triangles[t];
        const auto& a = tin.vertices[c[0]];
        const auto& b = tin.vertices[c[1]];
        const auto& d = tin.vertices[c[2]];
        const double s0 = (p.y - a.y) * (b.x - a.x) - (b.y - a.y) * (p.x - a.x);
        const double s1 = (p.y - b.y) * (d.x - b.x) - (d.y - b.y) * (p.x - b.x);
        const double s2 = (p.y - d.y) * (a.x - d.x) - (a.y - d.y) * (p.x - d.x);
        return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
    }

    // Must stay declared before grid, which is constructed with this member's address.
    Vyk::tin_mesh tin;
    Vyk::spatial_grid<std::vector<unsigned int>, Vyk::vertex<double>> grid;
};

std::vector<Vyk::vertex<double>> query_points()
{
    const std::vector<double> coords = random_cloud(4096, 99);
    std::vector<Vyk::vertex<double>> points;
    for (std::size_t i = 0; i < coords.size(); i += 2)
        points.push_back({coords[i], coords[i + 1]});
    return points;
}

void BM_SpatialGridQuery(benchmark::State& state)
{
    const indexed_tin model(static_cast<std::size_t>(state.range(0)));
    const auto points = query_points();
    std::size_t next = 0;
    for (auto _ : state) {
        // The index wraps round, so the 4096 query points are reused for as long as the loop runs.
        auto candidates = model.grid.query(points[next++ % points.size()]);
        benchmark::DoNotOptimize(candidates.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpatialGridQuery)->Arg(10000)->Arg(100000);

void BM_SpatialGridLocate(benchmark::State& state)
{
    const indexed_tin model(static_cast<std::size_t>(state.range(0)));
    const auto points = query_points();
    std::size_t next = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        const auto& p = points[next++ % points.size()];
        // Stops at the first triangle that contains the point, so a point on a shared edge is
        // counted once.
        for (unsigned t : model.grid.query(p))
            if (model.contains(t, p)) {
                ++found;
                break;
            }
    }
    benchmark::DoNotOptimize(found);
    // The share of queries that hit a triangle, at most 1. Points outside the hull of the random
    // vertices find none.
    state.counters["found"] = benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpatialGridLocate)->Arg(10000)->Arg(100000);

} // namespace grids_bench

int main(int argc, char** argv)
{
    return bench_figures::RunBenchmarks(argc, argv, "grids_bench", {}, bench_figures::checks::nothing);
}
