// The two-parallel Lambert cone and the Mercator on one thread, forward and
// inverse, beside PROJ's lcc and merc on the same million fixed-seed points
// in the same run: points per second on both sides, the largest difference
// from PROJ, and heap allocations per point (counted by the operator new that
// grid_shift_bench.cpp replaces for this program). The projections are
// called through transform&, as the operations call them.
#include "geo2/transforms/projections/lambert_conic_conformal.h"
#include "geo2/transforms/projections/mercator.h"

#include "bench/geodesy/beside_proj.h"

namespace vyk_conic_mercator_bench {

namespace geo2 = Vyk::geo2;
using vyk_beside_proj::bench_case;
using vyk_beside_proj::kDegree;
using vyk_beside_proj::Number;
using vyk_beside_proj::Run;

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
