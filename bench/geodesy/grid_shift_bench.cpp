// Grid shifts on one thread, beside PROJ on the same public grids of Debian's
// proj-data: the grid operations per point, the whole lookup (grid choice and
// windowing included, as proj_trans does it) against hgridshift and
// vgridshift on arrays in one timed loop after a check within 1 mm, with heap
// allocations per point counted by a replaced operator new; the same on a
// windowed geoid along a track and at random points. Ours only, being parts
// of the lookup with no counterpart in PROJ: interpolation on a loaded geoid,
// the position shift's apply on ntf_r93.gsb once its grid is chosen. And the
// cost of copying an operation and computing its first point, beside PROJ
// creating its operation and answering the same point.
#include "geo2/grids/geo_settings.h"
#include "geo2/grids/grid_shift_operation.h"
#include "geo2/grids/loader_registry.h"

#include "bench/geodesy/beside_proj.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace vyk_grid_shift_bench {
std::atomic<long long> allocations{0};
} // namespace vyk_grid_shift_bench

void* operator new(std::size_t size)
{
    vyk_grid_shift_bench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
// The nothrow form too (PROJ uses it): one that stayed the library's would
// be freed here by another allocator's delete.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    vyk_grid_shift_bench::allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

namespace vyk_grid_shift_bench {

namespace geo2 = Vyk::geo2;
using vyk_beside_proj::proj_pipeline;
constexpr double kDegree = 0.017453292519943295;
constexpr std::uint16_t kModelKind = 0x0212;
constexpr int kBatch = 4096;

std::string Grid(const std::string& name)
{
    return vyk_beside_proj::ProjDataFolder() + "/" + name;
}

// Random points in degrees inside [lon0, lon1] x [lat0, lat1].
std::vector<geo2::point3> Points(double lon0, double lon1, double lat0, double lat1, unsigned seed)
{
    return vyk_beside_proj::BoxPoints(lon0, lon1, lat0, lat1, 100.0, seed, kBatch);
}

geo2::position_item Radians(const geo2::point3& p)
{
    geo2::position_item item("", geo2::coordinate_kind::geographic_3d);
    item.set_point({p.x * kDegree, p.y * kDegree, p.z});
    return item;
}

// Interpolation alone on a loaded geoid (ours only).
void Interpolate(benchmark::State& state, int method)
{
    geo2::grid_height_operation op(kModelKind, method, 0, "gtx", {}, 0.0, Grid("egm96_15.gtx"));
    auto* shift = op.shift_at(0);
    geo2::point3 first{10.0 * kDegree, 50.0 * kDegree, 0.0};
    if (shift == nullptr || !shift->prepare(first)) {
        return vyk_beside_proj::Fail(state, "egm96_15.gtx not loaded");
    }
    auto& g = shift->grid_values();
    const auto points = Points(-179.0, 179.0, -89.0, 89.0, 1);
    for (auto _ : state)
        for (const auto& p : points)
            benchmark::DoNotOptimize(g.interpolate(p.x * kDegree, p.y * kDegree));
    state.SetItemsProcessed(state.iterations() * kBatch);
}
void BM_InterpolateBilinear(benchmark::State& state) { Interpolate(state, 0); }
void BM_InterpolateSpline(benchmark::State& state) { Interpolate(state, 1); }
BENCHMARK(BM_InterpolateBilinear);
BENCHMARK(BM_InterpolateSpline);

// The shift alone on points whose grid is already chosen (ours only).
void BM_PositionShiftApplyNtf(benchmark::State& state)
{
    geo2::grid_position_operation op(kModelKind, 0, -1, "ntv2", {}, 0.0, Grid("ntf_r93.gsb"));
    auto* shift = op.shift_at(0);
    const auto points = Points(-4.5, 8.0, 42.5, 51.0, 2);
    std::vector<geo2::point3> radians;
    for (const auto& p : points) {
        geo2::point3 r{p.x * kDegree, p.y * kDegree, 0.0};
        shift->prepare(r);
        radians.push_back(r);
    }
    for (auto _ : state)
        for (const auto& p : radians)
            benchmark::DoNotOptimize(shift->apply(p));
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PositionShiftApplyNtf);

// Degrees to radians, heights kept.
std::vector<geo2::point3> InRadians(const std::vector<geo2::point3>& degrees)
{
    std::vector<geo2::point3> radians;
    for (const auto& p : degrees)
        radians.push_back({p.x * kDegree, p.y * kDegree, p.z});
    return radians;
}

// The operation's whole lookup per point beside PROJ's `definition` on the
// same points in radians; heights compared when `with_z`.
template <typename Op, typename Run>
void BesideProj(benchmark::State& state, Op& op, const char* definition, PJ_DIRECTION direction, bool with_z,
                const std::vector<geo2::point3>& degrees, Run&& run)
{
    const proj_pipeline proj(definition);
    geo2::position_item item = Radians({0.0, 0.0, 0.0});
    const vyk_beside_proj::beside b{
        proj.get(), direction, with_z, vyk_beside_proj::kMetresPerRadian, vyk_beside_proj::kMillimetre, ""};
    vyk_beside_proj::RunBeside(state, b, InRadians(degrees),
                               [&](const std::vector<geo2::point3>& in, std::vector<geo2::point3>& out) {
                                   for (std::size_t i = 0; i < in.size(); ++i) {
                                       item.set_point(in[i]);
                                       out[i] = run(op, item).point();
                                   }
                               });
}

const char kHgridshiftNtf[] = "+proj=hgridshift +grids=ntf_r93.gsb";
const char kVgridshiftEgm96[] = "+proj=vgridshift +grids=egm96_15.gtx +multiplier=-1";

void BM_PositionOperationForwardNtf(benchmark::State& state)
{
    geo2::grid_position_operation op(kModelKind, 0, -1, "ntv2", {}, 0.0, Grid("ntf_r93.gsb"));
    BesideProj(state, op, kHgridshiftNtf, PJ_FWD, false, Points(-4.5, 8.0, 42.5, 51.0, 3),
               [](auto& o, const geo2::position_item& p) -> const geo2::position_item& { return o.forward(p); });
}
void BM_PositionOperationInverseNtf(benchmark::State& state)
{
    geo2::grid_position_operation op(kModelKind, 0, -1, "ntv2", {}, 0.0, Grid("ntf_r93.gsb"));
    BesideProj(state, op, kHgridshiftNtf, PJ_INV, false, Points(-4.5, 8.0, 42.5, 51.0, 4),
               [](auto& o, const geo2::position_item& p) -> const geo2::position_item& { return o.inverse(p); });
}
void BM_HeightOperationForwardEgm96(benchmark::State& state)
{
    geo2::grid_height_operation op(kModelKind, 0, -1, "gtx", {}, 0.0, Grid("egm96_15.gtx"));
    BesideProj(state, op, kVgridshiftEgm96, PJ_FWD, true, Points(-179.0, 179.0, -89.0, 89.0, 5),
               [](auto& o, const geo2::position_item& p) -> const geo2::position_item& { return o.forward(p); });
}
BENCHMARK(BM_PositionOperationForwardNtf);
BENCHMARK(BM_PositionOperationInverseNtf);
BENCHMARK(BM_HeightOperationForwardEgm96);

// A 1 MiB budget makes the geoid windowed; the registry starts anew around
// it. Along a track; at random points over a region (40 x 25 degrees, which
// the windows the budget keeps can cover); at random points over the whole
// globe (the budget holds an eighth of the grid, so most points read a window).
enum class spread { track, region, globe };
void Windowed(benchmark::State& state, spread where)
{
    geo2::settings::set("geoid_max_size_mb", u"1");
    geo2::loader_registry::destroy();
    {
        geo2::grid_height_operation op(kModelKind, 0, -1, "gtx", {}, 0.0, Grid("egm96_15.gtx"));
        std::vector<geo2::point3> points;
        if (where == spread::track) {
            for (int i = 0; i < kBatch; ++i)
                points.push_back({-20.0 + i * 0.01, 40.0 + i * 0.005, 100.0});
        } else if (where == spread::region) {
            points = Points(-10.0, 30.0, 35.0, 60.0, 7);
        } else {
            points = Points(-179.0, 179.0, -89.0, 89.0, 6);
        }
        BesideProj(state, op, kVgridshiftEgm96, PJ_FWD, true, points,
                   [](auto& o, const geo2::position_item& p) -> const geo2::position_item& { return o.forward(p); });
    }
    geo2::settings::set("geoid_max_size_mb", u"10");
    geo2::loader_registry::destroy();
}
void BM_WindowedEgm96Track(benchmark::State& state) { Windowed(state, spread::track); }
void BM_WindowedEgm96Random(benchmark::State& state) { Windowed(state, spread::region); }
void BM_WindowedEgm96RandomGlobe(benchmark::State& state) { Windowed(state, spread::globe); }
BENCHMARK(BM_WindowedEgm96Track);
BENCHMARK(BM_WindowedEgm96Random);
BENCHMARK(BM_WindowedEgm96RandomGlobe);

// Copying an operation and its first point, beside PROJ creating vgridshift
// on the same grid and answering the same point, in turn in one timed loop
// after both answers agree within 1 mm (checked on an operation of its own).
// Argument 1: the original has answered a point, so its grid is read and the
// copy shares it; 0: the original has read nothing (a new one, made outside
// the timing, for each copy), so each copy's answer reads the grid.
void BM_CopyOperationFirstPointBesideProjCreateFirstPoint(benchmark::State& state)
{
    const auto make = [] {
        return std::make_unique<geo2::grid_height_operation>(kModelKind, 0, -1, "gtx", geo2::scale3{},
                                                             0.0, Grid("egm96_15.gtx"));
    };
    const bool read_first = state.range(0) == 1;
    const auto p = Radians({10.0, 50.0, 100.0});
    const auto theirs = [&] {
        const proj_pipeline proj(kVgridshiftEgm96);
        return proj.run(p.x, p.y, p.z, PJ_FWD).xyzt.z;
    };
    const double difference = std::fabs(make()->clone()->forward(p).z - theirs());
    state.counters["max_diff_m"] = difference;
    state.counters["tolerance_m"] = vyk_beside_proj::kMillimetre;
    if (!(difference <= vyk_beside_proj::kMillimetre))
        return vyk_beside_proj::Fail(state, "the first point differs from PROJ's by " +
                                                vyk_beside_proj::Number(difference) + " m, beyond 1 mm");
    auto op = make();
    if (read_first)
        benchmark::DoNotOptimize(op->forward(p).z);
    vyk_beside_proj::side_by_side tally;
    for (auto _ : state) {
        if (!read_first)
            op = make();
        tally.time_ours([&] {
            auto copy = op->clone();
            benchmark::DoNotOptimize(copy->forward(p).z);
        });
        tally.time_peer(1, [&] { benchmark::DoNotOptimize(theirs()); });
    }
    tally.largest = difference;
    tally.report(state);
}
BENCHMARK(BM_CopyOperationFirstPointBesideProjCreateFirstPoint)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace vyk_grid_shift_bench
