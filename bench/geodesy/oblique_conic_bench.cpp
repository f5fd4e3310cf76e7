// The equal-area cone, the oblique Mercator and the polyconic on one thread,
// forward and inverse, beside PROJ's aea, omerc and poly on the same million
// fixed-seed points in the same run: points per second on both sides, the
// largest difference from PROJ, and heap allocations per point (counted by
// the operator new that grid_shift_bench.cpp replaces for this program).
// The projections are called through transform&, as the operations call them.
#include "geo2/transforms/projections/albers_equal_area.h"
#include "geo2/transforms/projections/american_polyconic.h"
#include "geo2/transforms/projections/hotine_oblique_mercator.h"

#include "bench/geodesy/beside_proj.h"

namespace vyk_oblique_conic_bench {

namespace geo2 = Vyk::geo2;
using vyk_beside_proj::bench_case;
using vyk_beside_proj::kDegree;
using vyk_beside_proj::Number;
using vyk_beside_proj::Run;

bench_case AlbersCase()
{
    // NAD83 / Conus Albers.
    const geo2::datum_ellipsoid grs80("GRS 1980", 6378137.0, 298.257222101);
    bench_case c;
    c.projection =
        std::make_unique<geo2::albers_equal_area>(grs80, geo2::projection_pair{-96.0 * kDegree, 23.0 * kDegree},
                                                  geo2::projection_pair{0.0, 0.0}, 1.0, 29.5 * kDegree, 45.5 * kDegree);
    c.proj_definition = "+proj=aea +lat_0=23 +lon_0=-96 +lat_1=29.5 +lat_2=45.5 +x_0=0 +y_0=0 +ellps=GRS80";
    c.lon_min = -130.0;
    c.lon_max = -65.0;
    c.lat_min = 20.0;
    c.lat_max = 50.0;
    c.seed = 9822;
    return c;
}

bench_case HotineCase()
{
    // Timbalai 1948 / RSO Borneo, variant B.
    const geo2::datum_ellipsoid everest("Everest 1830 (1967 Definition)", 6377298.556, 300.8017);
    const double alpha = 53.0 + 18.0 / 60.0 + 56.9537 / 3600.0;
    const double gamma = 53.0 + 7.0 / 60.0 + 48.3685 / 3600.0;
    bench_case c;
    c.projection = std::make_unique<geo2::hotine_oblique_mercator>(
        everest, geo2::projection_pair{115.0 * kDegree, 4.0 * kDegree}, 590476.87, 442857.65, 0.99984, alpha * kDegree,
        gamma * kDegree);
    c.proj_definition = "+proj=omerc +lat_0=4 +lonc=115 +alpha=" + Number(alpha) + " +gamma=" + Number(gamma) +
                        " +k=0.99984 +x_0=590476.87 +y_0=442857.65 +a=6377298.556 +rf=300.8017";
    c.lon_min = 108.0;
    c.lon_max = 120.0;
    c.lat_min = -1.0;
    c.lat_max = 8.0;
    c.seed = 9815;
    return c;
}

bench_case PolyconicCase()
{
    // SAD69 / Brazil Polyconic, within 30 degrees of the central meridian.
    const geo2::datum_ellipsoid sad69("GRS 1967 Modified", 6378160.0, 298.25);
    bench_case c;
    c.projection = std::make_unique<geo2::american_polyconic>(sad69, geo2::projection_pair{-54.0 * kDegree, 0.0},
                                                              geo2::projection_pair{5000000.0, 10000000.0}, 1.0);
    c.proj_definition = "+proj=poly +lat_0=0 +lon_0=-54 +x_0=5000000 +y_0=10000000 +a=6378160 +rf=298.25";
    c.lon_min = -84.0;
    c.lon_max = -24.0;
    c.lat_min = -35.0;
    c.lat_max = 10.0;
    c.seed = 9818;
    return c;
}

void BM_AlbersForward(benchmark::State& state)
{
    Run(state, AlbersCase, true);
}
void BM_AlbersInverse(benchmark::State& state)
{
    Run(state, AlbersCase, false);
}
void BM_HotineForward(benchmark::State& state)
{
    Run(state, HotineCase, true);
}
void BM_HotineInverse(benchmark::State& state)
{
    Run(state, HotineCase, false);
}
void BM_PolyconicForward(benchmark::State& state)
{
    Run(state, PolyconicCase, true);
}
void BM_PolyconicInverse(benchmark::State& state)
{
    Run(state, PolyconicCase, false);
}
BENCHMARK(BM_AlbersForward)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlbersInverse)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HotineForward)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HotineInverse)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolyconicForward)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolyconicInverse)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace vyk_oblique_conic_bench
