// The EPSG dataset generated from proj.db: making it, opening it with every
// cache loaded, the extents, a cached lookup, the operation search beside
// PROJ's own search for the same pair in the same run, and the WKT of CRS
// codes beside PROJ's proj_create and proj_as_wkt (WKT1_GDAL). Each case
// checks its answers against PROJ's before it times them: the operation found
// is among PROJ's candidates, and PROJ reads each CRS text we write as the
// CRS it makes of the code.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/epsg_statement.h"
#include "geo2/epsg/projdb_import.h"

#include "bench/bench_figures.h"
#include "bench/geodesy/towgs84_beside_proj.h"
#include "bench/geodesy/wkt_beside_proj.h"

#include <benchmark/benchmark.h>
#include <proj.h>
#include <proj_experimental.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Vyk::geo2::epsg_db;
namespace geo2 = Vyk::geo2;

const std::string dataset = VYK_EPSG_DATASET_FILE;
const std::string proj_db = VYK_PROJ_DB;

using vyk_towgs84_beside_proj::proj_database;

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
    code_t found = manager.find_operation(4230, 4326, 0, 0);
    int candidates = 0;
    {
        // Ours must be one of PROJ's candidates.
        PJ_OBJ_LIST* list = proj_create_operations(context, source, target, factory);
        bool among = false;
        for (int i = 0; list != nullptr && i < proj_list_get_count(list); ++i) {
            PJ* op = proj_list_get(context, list, i);
            const char* code = proj_get_id_code(op, 0);
            among = among || (code != nullptr && std::to_string(found) == code);
            proj_destroy(op);
        }
        proj_list_destroy(list);
        if (!among) {
            state.SkipWithError(("operation " + std::to_string(found) + " is none of PROJ's candidates").c_str());
            proj_operation_factory_context_destroy(factory);
            proj_destroy(source);
            proj_destroy(target);
            proj_context_destroy(context);
            return;
        }
    }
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

// One CRS text per call, ours and PROJ's (a context kept for the run, so
// PROJ's own object cache takes part), timed call by call in one loop.
struct wkt_times
{
    std::vector<double> ours_ms;
    std::vector<double> proj_ms;
    // Thread CPU time: on a busy shared machine the wall-clock tail is mostly
    // time spent waiting for a core.
    std::vector<double> ours_cpu_ms;
    std::vector<double> proj_cpu_ms;
};

double thread_cpu_ms()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

void time_crs_wkt(epsg_manager& manager, PJ_CONTEXT* context, code_t code, bool with_towgs84, wkt_times& times)
{
    std::string messages;
    const double c0 = thread_cpu_ms();
    const auto t0 = std::chrono::steady_clock::now();
    const std::string text = manager.crs_wkt(code, with_towgs84, 0, messages);
    const auto t1 = std::chrono::steady_clock::now();
    const double c1 = thread_cpu_ms();
    PJ* crs = proj_create(context, ("EPSG:" + std::to_string(code)).c_str());
    // PROJ's TOWGS84: the CRS bound to WGS 84 by its own operation choice.
    PJ* bound = crs && with_towgs84 ? proj_crs_create_bound_crs_to_WGS84(context, crs, nullptr) : nullptr;
    PJ* written = bound ? bound : crs;
    const char* theirs = written ? proj_as_wkt(context, written, PJ_WKT1_GDAL, nullptr) : nullptr;
    benchmark::DoNotOptimize(theirs);
    proj_destroy(bound);
    proj_destroy(crs);
    const auto t2 = std::chrono::steady_clock::now();
    const double c2 = thread_cpu_ms();
    times.ours_cpu_ms.push_back(c1 - c0);
    times.proj_cpu_ms.push_back(c2 - c1);
    benchmark::DoNotOptimize(text.size());
    times.ours_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    times.proj_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
}

// What the judge found where our text and PROJ's differ by design.
struct by_design
{
    int rounding = 0;    // TOWGS84 printed with six digits
    int superseded = 0;  // another EPSG Helmert, one of the two superseding the other
    int same_points = 0; // axes PROJ's WKT1 does not carry, the same points
    int equal = 0;       // the TOWGS84 PROJ binds; names or axes differ
    double rounding_mm = 0.0;
};

// The centre of PROJ's area of use of the CRS, longitude across the
// antimeridian taken as such; false without an area.
bool area_centre(PJ_CONTEXT* context, const PJ* crs, double& longitude, double& latitude)
{
    double west = 0.0, south = 0.0, east = 0.0, north = 0.0;
    if (proj_get_area_of_use(context, crs, &west, &south, &east, &north, nullptr) == 0 || west < -1000.0)
        return false;
    if (east < west)
        east += 360.0;
    longitude = (west + east) / 2.0;
    if (longitude > 180.0)
        longitude -= 360.0;
    latitude = (south + north) / 2.0;
    return true;
}

// Whether the two CRSs put a 5 x 5 grid over PROJ's area of use of `theirs`
// at the same coordinates within 1 mm, each reached from the geographic CRS
// of `theirs` as cs2cs does (axis order and direction as the CRS states
// them). For a projected CRS whose axes (or third, height axis) PROJ's
// reading of our WKT1 does not take as EPSG states them.
bool same_points(PJ_CONTEXT* context, const PJ* ours, const PJ* theirs)
{
    // Only a projection shows the ellipsoid in its coordinates: two
    // geographic CRSs give the same degrees whatever their ellipsoids.
    if (proj_get_type(ours) != PJ_TYPE_PROJECTED_CRS || proj_get_type(theirs) != PJ_TYPE_PROJECTED_CRS)
        return false;
    double west = 0.0, south = 0.0, east = 0.0, north = 0.0;
    if (proj_get_area_of_use(context, theirs, &west, &south, &east, &north, nullptr) == 0 || west < -1000.0)
        return false;
    if (east < west)
        east += 360.0;
    PJ* base = proj_crs_get_geodetic_crs(context, theirs);
    PJ* to_ours = base ? proj_create_crs_to_crs_from_pj(context, base, ours, nullptr, nullptr) : nullptr;
    PJ* to_theirs = base ? proj_create_crs_to_crs_from_pj(context, base, theirs, nullptr, nullptr) : nullptr;
    PJ* from = to_ours ? proj_normalize_for_visualization(context, to_ours) : nullptr;
    PJ* reference = to_theirs ? proj_normalize_for_visualization(context, to_theirs) : nullptr;
    bool same = from != nullptr && reference != nullptr;
    int compared = 0;
    for (int i = 0; same && i < 5; ++i)
        for (int j = 0; same && j < 5; ++j) {
            const double lon = west + (east - west) * (0.1 + 0.2 * i);
            const double lat = south + (north - south) * (0.1 + 0.2 * j);
            const PJ_COORD in = proj_coord(lon > 180.0 ? lon - 360.0 : lon, lat, 0, 0);
            const PJ_COORD a = proj_trans(from, PJ_FWD, in);
            const PJ_COORD b = proj_trans(reference, PJ_FWD, in);
            if (!std::isfinite(b.xy.x) || !std::isfinite(b.xy.y))
                continue;
            ++compared;
            same = std::hypot(a.xy.x - b.xy.x, a.xy.y - b.xy.y) <= 1e-3;
        }
    proj_destroy(reference);
    proj_destroy(from);
    proj_destroy(to_theirs);
    proj_destroy(to_ours);
    proj_destroy(base);
    return same && compared > 0;
}

// The number of axes of a CRS's coordinate system; 0 without one.
int axis_count(PJ_CONTEXT* context, const PJ* crs)
{
    PJ* cs = proj_crs_get_coordinate_system(context, crs);
    const int count = cs != nullptr ? proj_cs_get_axis_count(context, cs) : 0;
    proj_destroy(cs);
    return count;
}

// Where our text and PROJ's bound CRS differ beyond names and 12-digit
// rounding: what the difference is when it is one by design, else empty.
// The CRS without its TOWGS84 must agree with PROJ's (or give the same
// points), and our TOWGS84 be PROJ's printed with six digits, or that of
// another EPSG Helmert of the CRS that supersedes PROJ's or is superseded by
// it (our rule: the smallest accuracy figure, ties to the highest code;
// PROJ leaves superseded operations out).
std::string difference_by_design(PJ_CONTEXT* context, const proj_database& db, const std::string& text,
                                 const PJ* crs, const PJ* bound, by_design& found)
{
    namespace judge = vyk_towgs84_beside_proj;
    const std::string plain = judge::WithoutTowgs84(text);
    std::string what;
    bool points = false;
    if (!vyk_wkt_beside_proj::Disagreement(context, plain, crs).empty() &&
        !vyk_wkt_beside_proj::SameButForNamesOrRounding(context, plain, crs)) {
        PJ* read = proj_create(context, plain.c_str());
        points = read != nullptr && same_points(context, read, crs);
        if (!points) {
            proj_destroy(read);
            return {};
        }
        what = "the same points (cs2cs) with " +
               std::string(axis_count(context, crs) > axis_count(context, read) ? "the third axis" : "axes") +
               " PROJ's WKT1 does not carry";
        proj_destroy(read);
    }
    if (bound != nullptr) {
        judge::values ours{};
        judge::values theirs{};
        if (!judge::Towgs84Of(text, ours) || !judge::BoundTowgs84(context, bound, theirs))
            return {};
        double longitude = 0.0, latitude = 0.0;
        const bool centred = area_centre(context, crs, longitude, latitude);
        const std::string bound_code = judge::BoundOperationCode(context, bound);
        PJ* geodetic = proj_crs_get_geodetic_crs(context, crs);
        const char* geodetic_code = geodetic != nullptr ? proj_get_id_code(geodetic, 0) : nullptr;
        const std::string written =
            geodetic_code != nullptr ? judge::HelmertWritten(context, db, geodetic_code, ours) : std::string();
        proj_destroy(geodetic);
        char line[160];
        if (ours == theirs) {
            // The TOWGS84 as PROJ binds it: the CRS's own names or axes, judged above.
            ++found.equal;
            std::snprintf(line, sizeof line, "TOWGS84 of EPSG:%s as PROJ binds it", bound_code.c_str());
        } else if (judge::AllPrintedFrom(ours, theirs)) {
            if (!centred)
                return {};
            const double mm = 1e3 * judge::MetresApart(ours, theirs, longitude, latitude);
            found.rounding_mm = std::max(found.rounding_mm, mm);
            ++found.rounding;
            std::snprintf(line, sizeof line, "TOWGS84 of EPSG:%s printed with six digits, %.2f mm at the area's centre",
                          bound_code.c_str(), mm);
        } else if (!written.empty() && !bound_code.empty() && db.superseded_either_way(written, bound_code)) {
            ++found.superseded;
            std::snprintf(line, sizeof line, "TOWGS84 of EPSG:%s where PROJ binds EPSG:%s (EPSG supersession)",
                          written.c_str(), bound_code.c_str());
        } else {
            return {};
        }
        what += (what.empty() ? "" : "; ") + std::string(line);
    }
    if (points)
        ++found.same_points;
    return what;
}

// Empty when PROJ reads our text of the code as the CRS it makes of the code
// (bound to WGS 84 when with_towgs84); else what differs. Where PROJ binds
// no TOWGS84 to the CRS (it finds no single Helmert, or WKT1 cannot state
// what it binds), our text is compared without its TOWGS84. A text that
// differs from PROJ's CRS only in names or in values rounded to 12 digits
// agrees, and so does one that differs only as difference_by_design says;
// `note` then says how.
std::string crs_wkt_disagreement(epsg_manager& manager, PJ_CONTEXT* context, const proj_database& db, code_t code,
                                 bool with_towgs84, std::string& note, by_design& found)
{
    std::string messages;
    std::string text = manager.crs_wkt(code, with_towgs84, 0, messages);
    if (bench_figures::FaultInjected())
        vyk_wkt_beside_proj::Spoil(text);
    PJ* crs = proj_create(context, ("EPSG:" + std::to_string(code)).c_str());
    PJ* bound = crs && with_towgs84 ? proj_crs_create_bound_crs_to_WGS84(context, crs, nullptr) : nullptr;
    if (bound != nullptr) {
        // Bound by a grid or another operation that WKT1 cannot state: no TOWGS84 either.
        const char* theirs = proj_as_wkt(context, bound, PJ_WKT1_GDAL, nullptr);
        if (theirs == nullptr || std::string(theirs).find("TOWGS84[") == std::string::npos) {
            proj_destroy(bound);
            bound = nullptr;
        }
    }
    if (with_towgs84 && bound == nullptr)
        text = vyk_towgs84_beside_proj::WithoutTowgs84(text);
    const PJ* theirs = bound ? bound : crs;
    std::string differs = vyk_wkt_beside_proj::Disagreement(context, text, theirs);
    if (!differs.empty() && vyk_wkt_beside_proj::SameButForNamesOrRounding(context, text, theirs)) {
        note = "EPSG:" + std::to_string(code) + ": the same CRS but for names or rounding: " + differs;
        differs.clear();
    }
    if (!differs.empty() && crs != nullptr) {
        const std::string why = difference_by_design(context, db, text, crs, bound, found);
        if (!why.empty()) {
            note = "EPSG:" + std::to_string(code) + ": " + why;
            differs.clear();
        }
    }
    proj_destroy(bound);
    proj_destroy(crs);
    return differs.empty() ? differs : "EPSG:" + std::to_string(code) + ": " + differs;
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    return values[index];
}

void report(benchmark::State& state, const wkt_times& times)
{
    double ours = 0.0;
    double theirs = 0.0;
    for (const double t : times.ours_ms)
        ours += t;
    for (const double t : times.proj_ms)
        theirs += t;
    const double n = static_cast<double>(times.ours_ms.size());
    state.counters["ours_ms"] = ours / n;
    state.counters["proj_ms"] = theirs / n;
    state.counters["ours_p95_ms"] = percentile(times.ours_ms, 0.95);
    state.counters["proj_p95_ms"] = percentile(times.proj_ms, 0.95);
    state.counters["ratio_to_proj"] = theirs > 0.0 ? ours / theirs : 0.0;
    state.counters["ours_cpu_p95_ms"] = percentile(times.ours_cpu_ms, 0.95);
    state.counters["proj_cpu_p95_ms"] = percentile(times.proj_cpu_ms, 0.95);
}

// Arguments: the CRS code, TOWGS84 (0 or 1).
void BM_CrsWktBesideProj(benchmark::State& state)
{
    epsg_manager manager(dataset);
    PJ_CONTEXT* context = proj_context_create();
    const code_t code = state.range(0);
    const bool with_towgs84 = state.range(1) != 0;
    std::string note;
    const proj_database db(proj_db);
    by_design found;
    if (const auto differs = crs_wkt_disagreement(manager, context, db, code, with_towgs84, note, found);
        !differs.empty()) {
        state.SkipWithError(differs.c_str());
        proj_context_destroy(context);
        return;
    }
    wkt_times times;
    for (auto _ : state)
        time_crs_wkt(manager, context, code, with_towgs84, times);
    report(state, times);
    proj_context_destroy(context);
}
BENCHMARK(BM_CrsWktBesideProj)
    ->ArgsProduct({{4326, 27700, 7405}, {0, 1}})
    ->ArgNames({"code", "towgs84"})
    ->Unit(benchmark::kMillisecond);

// Every n-th live projected CRS below 32767 on a method with a PROJECTION
// name, 1000 codes; one iteration writes them all.
std::vector<code_t> projected_sample(epsg_manager& manager)
{
    std::vector<code_t> codes;
    statement rows(manager, "SELECT coord_ref_sys_code,projection_conv_code FROM epsg_coordinatereferencesystem "
                            "WHERE coord_ref_sys_kind='projected' AND deprecated=0 AND coord_ref_sys_code<32767 "
                            "ORDER BY coord_ref_sys_code;");
    while (rows.step()) {
        const auto method = manager.conversion_methods().find(rows.code(1));
        if (method != manager.conversion_methods().end() &&
            has_method(get_supported_projection_methods(), method->second))
            codes.push_back(rows.code(0));
    }
    std::vector<code_t> sample;
    const std::size_t step = std::max<std::size_t>(1, codes.size() / 1000);
    for (std::size_t i = 0; i < codes.size() && sample.size() < 1000; i += step)
        sample.push_back(codes[i]);
    return sample;
}

void BM_ProjectedSampleBesideProj(benchmark::State& state)
{
    epsg_manager manager(dataset);
    PJ_CONTEXT* context = proj_context_create();
    const bool with_towgs84 = state.range(0) != 0;
    const std::vector<code_t> sample = projected_sample(manager);
    const proj_database db(proj_db);
    std::string differs;
    int disagreeing = 0;
    int names_only = 0;
    by_design found;
    for (const code_t code : sample) {
        std::string note;
        const by_design before = found;
        auto one = crs_wkt_disagreement(manager, context, db, code, with_towgs84, note, found);
        const bool designed = found.rounding + found.superseded + found.same_points + found.equal !=
                              before.rounding + before.superseded + before.same_points + before.equal;
        // Every difference by design is listed; three of those in names alone.
        if (designed || (!note.empty() && ++names_only <= 3))
            std::fprintf(stderr, "  %s\n", note.c_str());
        if (one.empty())
            continue;
        std::fprintf(stderr, "  %s\n", one.c_str());
        if (disagreeing++ == 0)
            differs = one;
    }
    if (disagreeing > 0) {
        state.SkipWithError((std::to_string(disagreeing) + " of " + std::to_string(sample.size()) +
                             " codes disagree, the first " + differs)
                                .c_str());
        proj_context_destroy(context);
        return;
    }
    wkt_times times;
    for (auto _ : state) {
        for (const code_t code : sample)
            time_crs_wkt(manager, context, code, with_towgs84, times);
    }
    report(state, times);
    state.counters["codes"] = static_cast<double>(sample.size());
    state.counters["names_or_rounding_only"] = names_only;
    state.counters["towgs84_six_digits"] = found.rounding;
    state.counters["towgs84_six_digits_max_mm"] = found.rounding_mm;
    state.counters["towgs84_superseded"] = found.superseded;
    state.counters["axes_same_points"] = found.same_points;
    state.counters["towgs84_as_proj_names_or_axes"] = found.equal;
    proj_context_destroy(context);
}
BENCHMARK(BM_ProjectedSampleBesideProj)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("towgs84")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_TransformationWkt1314(benchmark::State& state)
{
    epsg_manager manager(dataset);
    for (auto _ : state) {
        std::string messages;
        benchmark::DoNotOptimize(manager.transformation_wkt(1314, 0, 0, messages, 0));
    }
}
BENCHMARK(BM_TransformationWkt1314)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench_figures::RunBenchmarks(argc, argv, "epsg_bench");
}
