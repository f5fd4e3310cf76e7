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

#include <cmath>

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

// The polyconic forward by its closed formula in long double (EPSG's
// guidance note 7-2): N's term nu cot(phi) (1 - cos L) with 1 - cos L as
// 2 sin^2(L/2), and the meridian arc by 8-point Gauss-Legendre, exact far
// below a micrometre within a milliradian of the equator. Origin on the
// equator, as the case's.
PJ_COORD PolyconicClosedForm(long double a, long double e2, long double lon0, long double false_east,
                             long double false_north, long double lon, long double lat)
{
    static constexpr long double nodes[4] = {0.1834346424956498049394761L, 0.5255324099163289858177390L,
                                             0.7966664774136267395915539L, 0.9602898564975362316835609L};
    static constexpr long double weights[4] = {0.3626837833783619829651504L, 0.3137066458778872873379622L,
                                               0.2223810344533744705443560L, 0.1012285362903762591525314L};
    const long double dlon = lon - lon0;
    PJ_COORD out{};
    if (lat == 0.0L) {
        out.xyzt.x = static_cast<double>(false_east + a * dlon);
        out.xyzt.y = static_cast<double>(false_north);
        return out;
    }
    long double arc = 0.0L;
    for (int i = 0; i < 4; ++i)
        for (const long double side : {-1.0L, 1.0L}) {
            const long double t = 0.5L * lat * (1.0L + side * nodes[i]);
            const long double s = std::sin(t);
            arc += weights[i] * std::pow(1.0L - e2 * s * s, -1.5L);
        }
    arc *= 0.5L * lat * a * (1.0L - e2);
    const long double sine = std::sin(lat);
    const long double nu_cot = a / std::sqrt(1.0L - e2 * sine * sine) * std::cos(lat) / sine;
    const long double l = dlon * sine;
    const long double half = std::sin(0.5L * l);
    out.xyzt.x = static_cast<double>(false_east + nu_cot * std::sin(l));
    out.xyzt.y = static_cast<double>(false_north + arc + nu_cot * 2.0L * half * half);
    return out;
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
    // PROJ's poly forms nu cot(phi) (1 - cos L), L = dlon sin(phi): near the
    // equator 1 - cos L cancels while nu cot(phi) grows, so the rounding of
    // cos L costs nu cot(phi) * 1.1e-16 m (15 mm within 1e-7 rad of the
    // equator, 1e-5 m still at 7e-5 rad). Within a milliradian of the equator
    // the check takes the closed formula instead.
    c.forward_reference = [](const std::vector<geo2::point3>& input, std::vector<PJ_COORD>& theirs) {
        const long double f = 1.0L / 298.25L;
        for (std::size_t i = 0; i < input.size(); ++i)
            if (std::fabs(input[i].y) < 1e-3)
                theirs[i] = PolyconicClosedForm(6378160.0L, f * (2.0L - f), -54.0L * kDegree, 5000000.0L,
                                                10000000.0L, input[i].x, input[i].y);
    };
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
