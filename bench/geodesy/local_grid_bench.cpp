// Local grids and grid transformations on one thread, beside PROJ: the local
// grid's apply against +proj=affine with the same coefficients, and the NTv2
// route (NTF datum operation, grid transformation operation on ntf_r93.gsb,
// RGF93 datum operation) with and without its Helmert part against
// +proj=hgridshift on the same points, after checking that both agree within
// 5e-10 degrees. The route converts between geographic and geocentric four
// times per point, hgridshift never. Heap allocations per point are counted
// by the operator new of the grid shift benchmark.
#include "geo2/transforms/local_grid.h"
#include "geo2/transforms/tests/datum_pair_route.h"
#include "geo2/transforms/transformation_grid.h"

#include "bench/geodesy/beside_proj.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vyk_grid_shift_bench {
extern std::atomic<long long> allocations;
} // namespace vyk_grid_shift_bench

namespace vyk_local_grid_bench {

namespace geo2 = Vyk::geo2;
constexpr double kDegree = 0.017453292519943295;
constexpr int kBatch = 4096;
constexpr double kScale = 0.9996;
constexpr double kRotation = 0.1;
const geo2::point3 kOrigin{650000.0, 6860000.0, 20.0};
using vyk_beside_proj::proj_pipeline;

std::vector<geo2::point3> Points(double x0, double x1, double y0, double y1, unsigned seed)
{
    return vyk_beside_proj::BoxPoints(x0, x1, y0, y1, 50.0, seed, kBatch);
}

// The local grid as PROJ's affine: x' = xoff + s11 x + s12 y, and so on.
std::string AffineDefinition()
{
    const double c = std::cos(kRotation);
    const double s = std::sin(kRotation);
    const double s11 = kScale * c;
    const double s12 = -kScale * s;
    const double s21 = kScale * s;
    const double s22 = kScale * c;
    const double xoff = -(s11 * kOrigin.x + s12 * kOrigin.y);
    const double yoff = -(s21 * kOrigin.x + s22 * kOrigin.y);
    const double zoff = -kOrigin.z;
    char text[512];
    std::snprintf(text, sizeof text,
                  "+proj=affine +xoff=%.17g +yoff=%.17g +zoff=%.17g +s11=%.17g +s12=%.17g +s21=%.17g +s22=%.17g", xoff,
                  yoff, zoff, s11, s12, s21, s22);
    return text;
}

void LocalGrid(benchmark::State& state, bool inverse)
{
    geo2::local_grid grid(kOrigin, kScale, kRotation);
    std::unique_ptr<geo2::transform> t = inverse ? grid.inverse() : grid.clone();
    const auto points = Points(640000.0, 660000.0, 6850000.0, 6870000.0, 3);
    for (auto _ : state)
        for (const auto& p : points)
            benchmark::DoNotOptimize(t->apply(p));
    state.SetItemsProcessed(state.iterations() * kBatch);
}
void BM_LocalGridForward(benchmark::State& state)
{
    LocalGrid(state, false);
}
void BM_LocalGridInverse(benchmark::State& state)
{
    LocalGrid(state, true);
}
BENCHMARK(BM_LocalGridForward);
BENCHMARK(BM_LocalGridInverse);

void ProjAffine(benchmark::State& state, PJ_DIRECTION direction)
{
    const proj_pipeline proj(AffineDefinition());
    geo2::local_grid grid(kOrigin, kScale, kRotation);
    const PJ_COORD check = proj.run(651000.0, 6861000.0, 20.0, PJ_FWD);
    const geo2::point3 ours = grid.apply({651000.0, 6861000.0, 20.0});
    if (!proj.ok() || std::fabs(check.xyz.x - ours.x) > 1e-6 || std::fabs(check.xyz.y - ours.y) > 1e-6) {
        state.SkipWithError("the affine pipeline disagrees with the local grid");
        return;
    }
    const auto points = Points(640000.0, 660000.0, 6850000.0, 6870000.0, 3);
    for (auto _ : state)
        for (const auto& p : points)
            benchmark::DoNotOptimize(proj.run(p.x, p.y, p.z, direction));
    state.SetItemsProcessed(state.iterations() * kBatch);
}
void BM_ProjAffineForward(benchmark::State& state)
{
    ProjAffine(state, PJ_FWD);
}
void BM_ProjAffineInverse(benchmark::State& state)
{
    ProjAffine(state, PJ_INV);
}
BENCHMARK(BM_ProjAffineForward);
BENCHMARK(BM_ProjAffineInverse);

std::unique_ptr<geo2::route_support::datum_pair_route> NtfRoute(bool with_helmert)
{
    std::unique_ptr<geo2::transformation_grid> grid = geo2::make_ntv2_transformation(vyk_beside_proj::ProjDataFolder() + "/ntf_r93");
    if (with_helmert) {
        const geo2::transformation_matrix epsg_1193(-168.0, -60.0, 320.0, geo2::unit_of_measure::meter());
        grid->set_helmert(&epsg_1193);
    }
    return std::make_unique<geo2::route_support::datum_pair_route>(
        geo2::datum_ellipsoid("Clarke 1880 (IGN)", 6378249.2, 293.4660212936269), "NTF", 4275,
        geo2::datum_ellipsoid::grs_1980(), "RGF93", 4171, grid->make_operation());
}

std::vector<geo2::point3> FrancePoints()
{
    return Points(-4.5, 8.0, 42.5, 51.0, 7);
}

bool RouteAgrees(geo2::route_support::datum_pair_route& route, const proj_pipeline& proj)
{
    for (const auto& p : FrancePoints()) {
        const geo2::point3 ours = route.forward_degrees(p);
        const PJ_COORD theirs = proj.run(p.x * kDegree, p.y * kDegree, p.z, PJ_FWD);
        if (std::fabs(ours.x - theirs.lpz.lam / kDegree) > 5e-10 ||
            std::fabs(ours.y - theirs.lpz.phi / kDegree) > 5e-10)
            return false;
    }
    return true;
}

void Ntv2Route(benchmark::State& state, bool with_helmert, bool inverse)
{
    std::unique_ptr<geo2::route_support::datum_pair_route> route;
    try {
        route = NtfRoute(with_helmert);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const proj_pipeline proj("+proj=hgridshift +grids=ntf_r93.gsb");
    if (!proj.ok() || !RouteAgrees(*route, proj)) {
        state.SkipWithError("the NTv2 route disagrees with hgridshift");
        return;
    }
    const auto points = FrancePoints();
    route->inverse_degrees(route->forward_degrees(points[0]));
    const long long before = vyk_grid_shift_bench::allocations.load();
    for (auto _ : state)
        for (const auto& p : points)
            benchmark::DoNotOptimize(inverse ? route->inverse_degrees(p) : route->forward_degrees(p));
    const long long points_run = static_cast<long long>(state.iterations()) * kBatch;
    state.SetItemsProcessed(points_run);
    state.counters["allocs_per_point"] =
        static_cast<double>(vyk_grid_shift_bench::allocations.load() - before) / static_cast<double>(points_run);
}
void BM_Ntv2RouteForward(benchmark::State& state)
{
    Ntv2Route(state, false, false);
}
void BM_Ntv2RouteInverse(benchmark::State& state)
{
    Ntv2Route(state, false, true);
}
void BM_Ntv2RouteHelmertForward(benchmark::State& state)
{
    Ntv2Route(state, true, false);
}
void BM_Ntv2RouteHelmertInverse(benchmark::State& state)
{
    Ntv2Route(state, true, true);
}
BENCHMARK(BM_Ntv2RouteForward);
BENCHMARK(BM_Ntv2RouteInverse);
BENCHMARK(BM_Ntv2RouteHelmertForward);
BENCHMARK(BM_Ntv2RouteHelmertInverse);

void ProjHgridshift(benchmark::State& state, PJ_DIRECTION direction)
{
    const proj_pipeline proj("+proj=hgridshift +grids=ntf_r93.gsb");
    if (!proj.ok()) {
        state.SkipWithError("ntf_r93.gsb not found by PROJ");
        return;
    }
    const auto points = FrancePoints();
    for (auto _ : state)
        for (const auto& p : points)
            benchmark::DoNotOptimize(proj.run(p.x * kDegree, p.y * kDegree, p.z, direction));
    state.SetItemsProcessed(state.iterations() * kBatch);
}
void BM_ProjHgridshiftForward(benchmark::State& state)
{
    ProjHgridshift(state, PJ_FWD);
}
void BM_ProjHgridshiftInverse(benchmark::State& state)
{
    ProjHgridshift(state, PJ_INV);
}
BENCHMARK(BM_ProjHgridshiftForward);
BENCHMARK(BM_ProjHgridshiftInverse);

} // namespace vyk_local_grid_bench
