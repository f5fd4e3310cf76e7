// Local grids and grid transformations on one thread, beside PROJ on arrays
// in one timed loop: the local grid's apply against +proj=affine with the
// same coefficients, and the NTv2 route (NTF datum operation, grid
// transformation operation on ntf_r93.gsb, RGF93 datum operation) with and
// without its Helmert part against hgridshift on the same points, after
// checking that both agree within 1 mm. The route converts between
// geographic and geocentric four times per point (NTF, then RGF93, each to
// geocentric and back), so PROJ's pipeline does the same around hgridshift.
// Heap allocations per point are counted by the operator new of the grid
// shift benchmark.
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
    const proj_pipeline proj(AffineDefinition());
    const vyk_beside_proj::beside b{proj.get(), inverse ? PJ_INV : PJ_FWD, true, 1.0, vyk_beside_proj::kMillimetre, ""};
    vyk_beside_proj::RunBeside(state, b, Points(640000.0, 660000.0, 6850000.0, 6870000.0, 3),
                               [&](const std::vector<geo2::point3>& in, std::vector<geo2::point3>& out) {
                                   for (std::size_t i = 0; i < in.size(); ++i)
                                       out[i] = t->apply(in[i]);
                               });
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

// One point through the route in radians, as forward_degrees and
// inverse_degrees run it.
geo2::point3 RouteRadians(geo2::route_support::datum_pair_route& route, const geo2::point3& p, bool inverse)
{
    if (!inverse) {
        route.source_position.set_point(p);
        return route.to.inverse(route.edge->forward(route.from.forward(route.source_position))).point();
    }
    route.target_position.set_point(p);
    return route.from.inverse(route.edge->inverse(route.to.forward(route.target_position))).point();
}

void Ntv2Route(benchmark::State& state, bool with_helmert, bool inverse)
{
    std::unique_ptr<geo2::route_support::datum_pair_route> route;
    try {
        route = NtfRoute(with_helmert);
    } catch (const std::exception& e) {
        return vyk_beside_proj::Fail(state, e.what());
    }
    if (!route->geocentric_edge)
        return vyk_beside_proj::Fail(state, "the NTv2 route has no geocentric edge");
    std::vector<geo2::point3> points;
    for (const auto& p : FrancePoints())
        points.push_back({p.x * kDegree, p.y * kDegree, p.z});
    const proj_pipeline proj("+proj=pipeline +step +proj=cart +a=6378249.2 +rf=293.4660212936269 "
                             "+step +inv +proj=cart +a=6378249.2 +rf=293.4660212936269 "
                             "+step +proj=hgridshift +grids=ntf_r93.gsb "
                             "+step +proj=cart +ellps=GRS80 +step +inv +proj=cart +ellps=GRS80");
    // With its Helmert part the route's heights follow the Helmert, which the
    // pipeline has not: then longitude and latitude only.
    const vyk_beside_proj::beside b{proj.get(),
                                    inverse ? PJ_INV : PJ_FWD,
                                    !with_helmert,
                                    vyk_beside_proj::kMetresPerRadian,
                                    vyk_beside_proj::kMillimetre,
                                    ""};
    vyk_beside_proj::RunBeside(state, b, points,
                               [&](const std::vector<geo2::point3>& in, std::vector<geo2::point3>& out) {
                                   for (std::size_t i = 0; i < in.size(); ++i)
                                       out[i] = RouteRadians(*route, in[i], inverse);
                               });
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

} // namespace vyk_local_grid_bench
