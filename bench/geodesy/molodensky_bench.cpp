// Points per second on one thread through the Molodensky transforms beside
// PROJ's molodensky (with and without +abridged) on the same changing points
// in one timed loop, PROJ on arrays, after checking that both agree within
// 1 mm; the Molodensky
// operation between two datums; the Irish polynomial operation forward and
// inverse and the Norway offshore operations (PROJ has no counterpart for
// these: its horner orders coefficients differently and it knows no Norway
// blend). PROJ is only a yardstick here; no library links it.
#include "geo2/operations/geocentric.h"
#include "geo2/transforms/molodensky.h"
#include "geo2/transforms/norway_offshore.h"
#include "geo2/transforms/tests/datum_pair_route.h"
#include "geo2/transforms/transformation_geographic.h"
#include "geo2/transforms/transformation_polynomial.h"

#include "bench/geodesy/beside_proj.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace vyk_molodensky_bench {

namespace geo2 = Vyk::geo2;

constexpr double kDegree = 0.017453292519943295;
constexpr int kPoints = 4096;

const geo2::datum_ellipsoid& International()
{
    static const geo2::datum_ellipsoid shape("International 1924", 6378388.0, 297.0);
    return shape;
}

const geo2::point3 kShift{84.87, 96.49, 116.95};

// Geographic points in radians over Europe, heights -100 m to 3 km.
const std::vector<geo2::point3>& EuropePoints()
{
    static const std::vector<geo2::point3> points = [] {
        std::mt19937_64 random(9604);
        std::uniform_real_distribution<double> lon(-10 * kDegree, 30 * kDegree), lat(35 * kDegree, 70 * kDegree),
            h(-100, 3000);
        std::vector<geo2::point3> list(kPoints);
        for (auto& p : list)
            p = {lon(random), lat(random), h(random)};
        return list;
    }();
    return points;
}

std::string ProjMolodensky(bool abridged)
{
    const geo2::ellipsoid wgs = geo2::datum_ellipsoid::wgs_84();
    std::string text = "+proj=molodensky +ellps=WGS84 +dx=84.87 +dy=96.49 +dz=116.95 +da=251 +df=" +
                       vyk_beside_proj::Number(International().f() - wgs.f());
    if (abridged)
        text += " +abridged";
    return text;
}

// Ours and PROJ's molodensky on arrays in one timed loop, after the check.
template <class Transform>
void TimeBeside(benchmark::State& state, bool abridged)
{
    Transform t(geo2::datum_ellipsoid::wgs_84(), International(), kShift);
    const vyk_beside_proj::proj_pipeline proj(ProjMolodensky(abridged));
    const vyk_beside_proj::beside b{
        proj.get(), PJ_FWD, true, vyk_beside_proj::kMetresPerRadian, vyk_beside_proj::kMillimetre, ""};
    vyk_beside_proj::RunBeside(state, b, EuropePoints(),
                               [&](const std::vector<geo2::point3>& in, std::vector<geo2::point3>& out) {
                                   for (std::size_t i = 0; i < in.size(); ++i)
                                       out[i] = t.apply(in[i]);
                               });
}

void BM_Molodensky(benchmark::State& state)
{
    TimeBeside<geo2::molodensky>(state, false);
}

void BM_MolodenskyAbridged(benchmark::State& state)
{
    TimeBeside<geo2::molodensky_abridged>(state, true);
}

// The operation between WGS 84 and ED50 as the route runs it.
void BM_MolodenskyOperation_Vyk(benchmark::State& state)
{
    geo2::transformation_geographic item(geo2::datum_ellipsoid::wgs_84(), International(), kShift.x, kShift.y, kShift.z,
                                         false, false);
    geo2::route_support::datum_pair_route route(geo2::datum_ellipsoid::wgs_84(), "WGS 84", 84, International(), "ED50",
                                                50, item.make_operation());
    const auto& points = EuropePoints();
    for (auto _ : state) {
        for (const auto& p : points) {
            route.source_position.set_point(p);
            benchmark::DoNotOptimize(route.edge->forward(route.source_position).x);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}

// Geocentric points of Ireland on GRS 80.
void TimeIreland(benchmark::State& state, bool forward)
{
    const geo2::datum_ellipsoid grs80("GRS 1980", 6378137.0, 298.257222101);
    auto item = geo2::make_ireland_polynomial(nullptr);
    geo2::route_support::datum_pair_route route(grs80, "Ireland 1965", 1, grs80, "ETRS89", 2, item->make_operation());
    geo2::geographic_to_geocentric to(grs80);
    std::mt19937_64 random(9648);
    std::uniform_real_distribution<double> lon(-10 * kDegree, -6 * kDegree), lat(51.5 * kDegree, 55 * kDegree);
    std::vector<geo2::position_item> points(kPoints);
    for (auto& p : points)
        p.assign(forward ? "Ireland 1965" : "ETRS89", geo2::coordinate_kind::geocentric_metres, forward ? 1 : 2,
                 to.apply({lon(random), lat(random), 100.0}));
    for (auto _ : state) {
        for (const auto& p : points)
            benchmark::DoNotOptimize((forward ? route.edge->forward(p) : route.edge->inverse(p)).x);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}

void BM_IrelandPolynomialForward_Vyk(benchmark::State& state)
{
    TimeIreland(state, true);
}

void BM_IrelandPolynomialInverse_Vyk(benchmark::State& state)
{
    TimeIreland(state, false);
}

void TimeNorway(benchmark::State& state, std::int32_t variant)
{
    auto op = geo2::norway_offshore_transformation(variant).make_operation();
    geo2::geographic_to_geocentric to(geo2::ellipsoid(6378388.0, 297.0));
    std::mt19937_64 random(9620);
    std::uniform_real_distribution<double> lon(0, 8 * kDegree), lat(56 * kDegree, 68 * kDegree);
    std::vector<geo2::position_item> points(kPoints);
    for (auto& p : points)
        p.assign("", geo2::coordinate_kind::geocentric_metres, to.apply({lon(random), lat(random), 0.0}));
    for (auto _ : state) {
        for (const auto& p : points)
            benchmark::DoNotOptimize(op->forward(p).x);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}

void BM_Norway1991Variant0_Vyk(benchmark::State& state)
{
    TimeNorway(state, 0);
}

void BM_Norway2001Variant2_Vyk(benchmark::State& state)
{
    TimeNorway(state, 2);
}

BENCHMARK(BM_Molodensky);
BENCHMARK(BM_MolodenskyAbridged);
BENCHMARK(BM_MolodenskyOperation_Vyk);
BENCHMARK(BM_IrelandPolynomialForward_Vyk);
BENCHMARK(BM_IrelandPolynomialInverse_Vyk);
BENCHMARK(BM_Norway1991Variant0_Vyk);
BENCHMARK(BM_Norway2001Variant2_Vyk);

} // namespace vyk_molodensky_bench
