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

#include "bench/geodesy/beside_proj.h"

namespace vyk_azimuthal_bench {

namespace geo2 = Vyk::geo2;
using vyk_beside_proj::bench_case;
using vyk_beside_proj::kDegree;
using vyk_beside_proj::Number;
using vyk_beside_proj::Run;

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
    // PROJ's inverse takes the latitude from the authalic latitude by a
    // series in e^2 to e^6, 1.5 mm off here (its own forward maps its answer
    // 1.5 mm away from the input); ours iterates to rounding.
    c.inverse_tolerance_m = 0.002;
    c.inverse_tolerance_note = "2 mm, PROJ's authalic latitude series (laea inverse)";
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
