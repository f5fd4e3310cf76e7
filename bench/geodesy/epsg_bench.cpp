// The EPSG dataset generated from proj.db: making it, opening it with every
// cache loaded, the extents, a cached lookup, and the operation search beside
// PROJ's own search for the same pair in the same run.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/projdb_import.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace Vyk::geo2::epsg_db;
namespace geo2 = Vyk::geo2;

const std::string dataset = VYK_EPSG_DATASET_FILE;
const std::string proj_db = VYK_PROJ_DB;

void BM_GenerateFromProjDb(benchmark::State& state)
{
    const std::string out = (std::filesystem::temp_directory_path() / "vyk-epsg-bench.sqlite3").string();
    for (auto _ : state) {
        std::string message;
        if (!generate_dataset_from_projdb(proj_db, out, false, message))
            state.SkipWithError(message.c_str());
    }
    std::filesystem::remove(out);
}
BENCHMARK(BM_GenerateFromProjDb)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenWithAllCaches(benchmark::State& state)
{
    for (auto _ : state) {
        epsg_manager manager("");
        manager.set_database_file(dataset);
        if (!manager.loaded())
            state.SkipWithError("the dataset did not open");
        benchmark::DoNotOptimize(manager.crs_names().size());
    }
}
BENCHMARK(BM_OpenWithAllCaches)->Unit(benchmark::kMillisecond);

void BM_LoadExtents(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto manager = std::make_unique<epsg_manager>(dataset);
        state.ResumeTiming();
        manager->load_extents();
        benchmark::DoNotOptimize(manager->extent_cache().size());
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadExtents)->Unit(benchmark::kMillisecond);

void BM_CachedLookup(benchmark::State& state)
{
    epsg_manager manager(dataset);
    geo2::unit_of_measure unit;
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.unit(9003, unit));
        benchmark::DoNotOptimize(manager.ellipsoid_code("WGS 84"));
    }
}
BENCHMARK(BM_CachedLookup)->Unit(benchmark::kNanosecond);

// Both searches in one loop: ours on the generated dataset, PROJ's
// proj_create_operations on proj.db, EPSG:4230 to EPSG:4326.
void BM_FindOperationBesideProj(benchmark::State& state)
{
    epsg_manager manager(dataset);
    manager.load_extents();
    PJ_CONTEXT* context = proj_context_create();
    PJ* source = proj_create(context, "EPSG:4230");
    PJ* target = proj_create(context, "EPSG:4326");
    PJ_OPERATION_FACTORY_CONTEXT* factory = proj_create_operation_factory_context(context, nullptr);
    proj_operation_factory_context_set_spatial_criterion(context, factory, PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
    double ours = 0.0;
    double theirs = 0.0;
    code_t found = 0;
    int candidates = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        found = manager.find_operation(4230, 4326, 0, 0);
        const auto t1 = std::chrono::steady_clock::now();
        PJ_OBJ_LIST* list = proj_create_operations(context, source, target, factory);
        const auto t2 = std::chrono::steady_clock::now();
        candidates = list ? proj_list_get_count(list) : 0;
        proj_list_destroy(list);
        ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
        theirs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["proj_ms"] = theirs / n;
    state.counters["ratio_to_proj"] = theirs > 0.0 ? ours / theirs : 0.0;
    state.counters["found"] = static_cast<double>(found);
    state.counters["proj_candidates"] = candidates;
    proj_operation_factory_context_destroy(factory);
    proj_destroy(source);
    proj_destroy(target);
    proj_context_destroy(context);
}
BENCHMARK(BM_FindOperationBesideProj)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
