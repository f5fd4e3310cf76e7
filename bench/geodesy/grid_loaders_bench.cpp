// The grid loaders on the public geoid egm96_15.gtx (big-endian, 721 x 1440
// nodes, from Debian's proj-data): opening it, reading it whole and answering
// one point (a node), beside PROJ opening the same file and answering its
// first vgridshift point, in turn in one timed loop; and window reads of the
// same grid made windowed (a 1 MiB budget) along a track and at random
// points, in windows per second (ours only). Before timing, ours and PROJ's
// value at the node (10 E, 50 N) must agree to 1e-6 m.
#include "geo2/grids/grid_loader.h"
#include "geo2/grids/loader_registry.h"
#include "geo2/operations/position_item.h"

#include "bench/geodesy/beside_proj.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vyk_grid_loaders_bench {

namespace geo2 = Vyk::geo2;

constexpr double kDegree = 0.017453292519943295;
constexpr std::uint16_t kHeightKind = geo2::coordinate_kind::gravity_height | geo2::coordinate_kind::metres;

std::string GridFolder()
{
    const char* folder = std::getenv("VYK_PROJ_DATA_DIR");
    return folder != nullptr ? folder : "/usr/share/proj";
}

std::string GeoidPath()
{
    return GridFolder() + "/egm96_15.gtx";
}

std::unique_ptr<geo2::grid_loader> OpenGeoid(std::uint32_t budget)
{
    auto loader = geo2::loader_registry::instance().create_grid_loader("gtx");
    loader->set_file_name(GeoidPath());
    loader->set_units(kHeightKind, geo2::scale3{0.0, 0.0, 0.0}, nullptr);
    if (budget != 0)
        loader->memory_budget = budget;
    if (!loader->prepare())
        return nullptr;
    return loader;
}

// PROJ's geoid height at a point in degrees, on a fresh context and operation; NaN when it fails.
double ProjFirstPoint(double lon, double lat)
{
    PJ_CONTEXT* context = proj_context_create();
    const std::string folder = GridFolder();
    const char* paths[] = {folder.c_str()};
    proj_context_set_search_paths(context, 1, paths);
    PJ* pj = proj_create(context, "+proj=vgridshift +grids=egm96_15.gtx +multiplier=1");
    double height = std::nan("");
    if (pj != nullptr) {
        const PJ_COORD out = proj_trans(pj, PJ_INV, proj_coord(lon * kDegree, lat * kDegree, 0.0, 0.0));
        height = out.xyzt.z;
        proj_destroy(pj);
    }
    proj_context_destroy(context);
    return height;
}

// Ours: open, read whole, the value at a node; NaN when it fails.
double OursFirstPoint(double lon, double lat, std::vector<double>& values)
{
    auto loader = OpenGeoid(0);
    if (loader == nullptr || !loader->read_all(values))
        return std::nan("");
    return values[static_cast<std::size_t>(loader->row_of(lat) * 1440 + loader->column_of(lon))];
}

void BM_OpenReadWholeFirstPointBesideProjOpenFirstPoint(benchmark::State& state)
{
    std::vector<double> values;
    const double ours = OursFirstPoint(10.0, 50.0, values);
    const double theirs = ProjFirstPoint(10.0, 50.0);
    if (std::isnan(ours))
        return vyk_beside_proj::Fail(state, "cannot read " + GeoidPath() + " (install proj-data)");
    if (!(std::fabs(ours - std::fabs(theirs)) < 1e-6 || std::fabs(ours + theirs) < 1e-6))
        return vyk_beside_proj::Fail(state, "our node value and PROJ's differ");
    vyk_beside_proj::side_by_side tally;
    for (auto _ : state) {
        tally.time_ours([&] { benchmark::DoNotOptimize(OursFirstPoint(10.0, 50.0, values)); });
        tally.time_peer(1, [&] { benchmark::DoNotOptimize(ProjFirstPoint(10.0, 50.0)); });
    }
    tally.report(state);
    state.SetLabel("721 x 1440 nodes; ours reads them all, PROJ what its first point needs");
}
BENCHMARK(BM_OpenReadWholeFirstPointBesideProjOpenFirstPoint)->Unit(benchmark::kMillisecond);

// Windows read per second when a position walks a track and a window is read
// only when the position's node leaves the current one (margin kept).
void BM_WindowsAlongTrack(benchmark::State& state)
{
    auto loader = OpenGeoid(1048576);
    if (loader == nullptr || !loader->windowed) {
        return vyk_beside_proj::Fail(state, "geoid not windowed");
    }
    std::vector<double> values;
    std::int64_t windows = 0;
    std::int64_t points = 0;
    double lon = -30.0;
    double lat = 35.0;
    for (auto _ : state) {
        lon += 0.01;
        lat += 0.004;
        if (lon > 60.0)
            lon = -30.0;
        if (lat > 70.0)
            lat = 35.0;
        ++points;
        const auto column = static_cast<std::uint32_t>(loader->column_of(lon));
        const auto row = static_cast<std::uint32_t>(loader->row_of(lat));
        if (loader->loaded && loader->in_window(column, row))
            continue;
        if (!loader->read_window_at(lon, lat, values)) {
            return vyk_beside_proj::Fail(state, "window read failed");
        }
        ++windows;
    }
    state.counters["windows"] = benchmark::Counter(static_cast<double>(windows), benchmark::Counter::kIsRate);
    state.counters["points"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WindowsAlongTrack);

void BM_WindowsAtRandomPoints(benchmark::State& state)
{
    auto loader = OpenGeoid(1048576);
    if (loader == nullptr || !loader->windowed) {
        return vyk_beside_proj::Fail(state, "geoid not windowed");
    }
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> lon(-180.0, 179.75);
    std::uniform_real_distribution<double> lat(-90.0, 90.0);
    std::vector<double> values;
    for (auto _ : state) {
        if (!loader->read_window_at(lon(random), lat(random), values)) {
            return vyk_beside_proj::Fail(state, "window read failed");
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["windows"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WindowsAtRandomPoints);

} // namespace vyk_grid_loaders_bench
