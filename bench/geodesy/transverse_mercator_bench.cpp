// Transverse Mercator and UTM on one thread, forward and inverse, beside
// PROJ's tmerc and utm on the same million fixed-seed points in the same run:
// points per second on both sides, the largest difference from PROJ, and
// heap allocations per point (counted by the operator new that
// grid_shift_bench.cpp replaces for this program). The projections are
// called through transform&, as the operations call them.
#include "geo2/transforms/projections/transverse_mercator.h"

#include "bench/geodesy/beside_proj.h"

#include <string>

namespace vyk_transverse_mercator_bench {

namespace geo2 = Vyk::geo2;

using vyk_beside_proj::kDegree;
using vyk_beside_proj::bench_case;

bench_case UtmCase()
{
    bench_case c;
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

bench_case WideCase()
{
    bench_case c;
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

// The plain run, labelled with the algorithm PROJ's tmerc runs here.
void TmRun(benchmark::State& state, bench_case (*make)(), bool forward)
{
    static const std::string algorithm = [] {
        PJ_CONTEXT* context = proj_context_create();
        std::string found = ProjDefaultAlgorithm(context);
        proj_context_destroy(context);
        return found;
    }();
    state.SetLabel("PROJ tmerc default: " + algorithm);
    vyk_beside_proj::Run(state, make, forward);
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
