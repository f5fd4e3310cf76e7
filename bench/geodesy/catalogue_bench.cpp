// The geodesy catalogue on one thread, beside PROJ: the survey lines' geo2
// helper converting a million fixed-seed positions of UTM zone 31 beside
// proj_trans_generic from EPSG:4326 to EPSG:32631 (after a check that they
// agree within 1 mm), reported as points per second of both, their ratio and
// heap allocations per point; the helper's grid convergence per point; the
// helper's set-up from the WKT of EPSG:32631 beside proj_create of the same
// text; and the library's start-up with an existing EPSG dataset and with
// the first-run making of it from proj.db.
#include "geo2/catalogue/epsg_dataset.h"
#include "geo2/catalogue/geo2_initializer.h"
#include "geo2/catalogue/geo2_transformation_helper.h"

#include "bench/bench_figures.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>
#include <proj.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace vyk_catalogue_bench {

// Every replaced operator new below adds to this one count and nothing resets it, so a benchmark
// loads it before and after a stretch of code and keeps the difference. It is atomic because
// operator new may be entered from several threads at once.
std::atomic<long long> allocations{0};

} // namespace vyk_catalogue_bench

// Replaces the global operator for the whole program. The default array form calls this one, so
// vectors and arrays are counted too, while direct malloc calls are not.
void* operator new(std::size_t size)
{
    ++vyk_catalogue_bench::allocations;
    // malloc(0) may return null, which would look like exhausted memory here, so a request for
    // zero bytes asks for one.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// PROJ allocates with the nothrow form: counted too, and from the same heap
// as the delete below (a sanitizer's own nothrow form is not).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++vyk_catalogue_bench::allocations;
    return std::malloc(size ? size : 1);
}
// Both operator new forms take their memory from malloc, so each delete form has to hand it back
// with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace vyk_catalogue_bench {

namespace geo2 = Vyk::geo2;

constexpr std::size_t kPoints = 1000000;

// projinfo -q -o WKT1_GDAL --single-line EPSG:32631
const char* const kUtm31 =
    "PROJCS[\"WGS 84 / UTM zone 31N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,"
    "AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
    "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],AUTHORITY[\"EPSG\",\"4326\"]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",3],"
    "PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],"
    "UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH],"
    "AUTHORITY[\"EPSG\",\"32631\"]]";

// Longitude 0 to 6 degrees east, latitude 40 to 70 north.
std::vector<SectionPoint> ZonePositions()
{
    // The seed is a constant, so each call yields the same sequence and separate runs convert the
    // same points.
    std::mt19937_64 random(31);
    std::uniform_real_distribution<double> lon(0.0, 6.0);
    std::uniform_real_distribution<double> lat(40.0, 70.0);
    std::vector<SectionPoint> points(kPoints);
    // Braced initialisers are evaluated left to right, so longitude is drawn before latitude for
    // each point. Swapping the draws would change the whole set.
    for (auto& p : points)
        p = {lon(random), lat(random), 0.0, 0.0};
    return points;
}

struct proj_side
{
    // The member initialisers run before the constructor body, so the context already exists when
    // the operation is created in it.
    PJ_CONTEXT* context = proj_context_create();
    PJ* operation = nullptr;
    proj_side()
    {
        // Gives null when PROJ cannot build the operation. That null is carried into the member,
        // and the caller must test it before calling run.
        PJ* raw = proj_create_crs_to_crs(context, "EPSG:4326", "EPSG:32631", nullptr);
        // EPSG:4326 puts latitude first. Normalising gives longitude, latitude order, matching the
        // x and y of the positions. It returns a new object, so the raw one is destroyed
        // separately.
        operation = raw ? proj_normalize_for_visualization(context, raw) : nullptr;
        proj_destroy(raw);
    }
    ~proj_side()
    {
        // The operation belongs to the context, so it goes first.
        proj_destroy(operation);
        proj_context_destroy(context);
    }
    // In place, lon/lat degrees to easting/northing.
    void run(std::vector<double>& x, std::vector<double>& y) const
    {
        // The strides are one double because x and y are separate packed arrays; height and time
        // are absent, hence null with count 0. The results overwrite the inputs, so the arrays
        // must be refilled before another run.
        proj_trans_generic(operation, PJ_FWD, x.data(), sizeof(double), x.size(), y.data(), sizeof(double), y.size(),
                           nullptr, 0, 0, nullptr, 0, 0);
    }
};

void BM_HelperTransformBesideProj(benchmark::State& state)
{
    geo2::Geo2TransformationHelper helper;
    if (!helper.Init(kUtm31)) {
        state.SkipWithError("the helper did not read the WKT of EPSG:32631");
        return;
    }
    const proj_side proj;
    if (proj.operation == nullptr) {
        state.SkipWithError("PROJ has no operation EPSG:4326 -> EPSG:32631");
        return;
    }
    const auto positions = ZonePositions();
    std::vector<double> px(kPoints), py(kPoints);
    // Splits the positions into the two arrays that run works on; after the call they hold PROJ's
    // eastings and northings for the check.
    for (std::size_t i = 0; i < kPoints; ++i) {
        px[i] = positions[i].x;
        py[i] = positions[i].y;
    }
    proj.run(px, py);
    // --inject-fault: one of PROJ's points a metre off.
    if (bench_figures::FaultInjected())
        px.front() += 1.0;
    double largest = 0.0;
    for (std::size_t i = 0; i < kPoints; ++i) {
        const SectionPoint grid = helper.Transform(positions[i]);
        largest = std::max(largest, std::hypot(grid.x - px[i], grid.y - py[i]));
    }
    if (!(largest <= 0.001)) {
        state.SkipWithError(("the helper and PROJ differ by " + std::to_string(largest) + " m").c_str());
        return;
    }

    // The two sides are summed on their own clocks, since the framework's time for an iteration
    // also covers the refill between them.
    double ours = 0.0, theirs = 0.0;
    long long allocated = 0;
    double sink = 0.0;
    for (auto _ : state) {
        const auto before = allocations.load();
        const auto start = std::chrono::steady_clock::now();
        for (const auto& position : positions)
            sink += helper.Transform(position).x;
        const auto middle = std::chrono::steady_clock::now();
        // Read after the middle time stamp and before PROJ runs, so the difference holds the
        // allocations of the helper's loop and none of PROJ's.
        allocated += allocations.load() - before;
        // The previous run left grid coordinates in these arrays. The refill falls between two
        // time stamps and is charged to neither side.
        for (std::size_t i = 0; i < kPoints; ++i) {
            px[i] = positions[i].x;
            py[i] = positions[i].y;
        }
        const auto copied = std::chrono::steady_clock::now();
        proj.run(px, py);
        const auto end = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(middle - start).count();
        theirs += std::chrono::duration<double>(end - copied).count();
    }
    // Using the sum keeps the compiler from dropping the transforms as dead code.
    benchmark::DoNotOptimize(sink);
    const double points = static_cast<double>(kPoints) * static_cast<double>(state.iterations());
    state.counters["geo2_Mpts_per_s"] = points / ours / 1e6;
    state.counters["proj_Mpts_per_s"] = points / theirs / 1e6;
    // Both sides convert the same number of points, so the ratio of rates is the inverse ratio of
    // times: 1 s for the helper against 2 s for PROJ gives 2, the helper being twice as fast.
    state.counters["rate_ratio_to_proj"] = theirs / ours;
    state.counters["largest_difference_m"] = largest;
    state.counters["allocations_per_point"] = static_cast<double>(allocated) / points;
}
BENCHMARK(BM_HelperTransformBesideProj)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_HelperGridConvergence(benchmark::State& state)
{
    geo2::Geo2TransformationHelper helper;
    if (!helper.Init(kUtm31)) {
        state.SkipWithError("the helper did not read the WKT of EPSG:32631");
        return;
    }
    // GridConvergence is fed grid coordinates, so the first 100,000 positions are transformed in
    // place beforehand, outside the timed loop.
    auto grid = ZonePositions();
    grid.resize(100000);
    for (auto& p : grid)
        p = helper.Transform(p);
    double sink = 0.0;
    long long allocated = 0;
    for (auto _ : state) {
        const auto before = allocations.load();
        for (const auto& p : grid)
            sink += helper.GridConvergence(p);
        allocated += allocations.load() - before;
    }
    benchmark::DoNotOptimize(sink);
    const double points = static_cast<double>(grid.size()) * static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(points));
    state.counters["allocations_per_point"] = static_cast<double>(allocated) / points;
}
BENCHMARK(BM_HelperGridConvergence)->Unit(benchmark::kMillisecond)->UseRealTime();

// A minimal implementation of the interface InitGeo2 asks for, answering 0 for both modes.
struct bench_modes : IProjectMeasureModes
{
    int GetDistanceMode() const override { return 0; }
    int GetBearingMode() const override { return 0; }
};

// One transformation object serves all iterations, so passes after the first set up an object that
// has been set up before.
void BM_InitGeo2(benchmark::State& state)
{
    bench_modes modes;
    CSurveyLineTransformation transformation;
    for (auto _ : state)
        benchmark::DoNotOptimize(geo2::InitGeo2(&transformation, kUtm31, &modes));
}
BENCHMARK(BM_InitGeo2)->Unit(benchmark::kMicrosecond);

void BM_ProjCreateOfTheSameText(benchmark::State& state)
{
    // The context is made once outside the loop; an iteration pays for creating and destroying the
    // CRS object, not for the context.
    PJ_CONTEXT* context = proj_context_create();
    for (auto _ : state) {
        PJ* crs = proj_create(context, kUtm31);
        benchmark::DoNotOptimize(crs);
        proj_destroy(crs);
    }
    proj_context_destroy(context);
}
BENCHMARK(BM_ProjCreateOfTheSameText)->Unit(benchmark::kMicrosecond);

// A data root, application-data folder and registry of the benchmark's own,
// removed at exit. The path is never destroyed: a static's destructor would
// run before the removal registered during its own construction.
const boost::filesystem::path& BenchRoot()
{
    static const boost::filesystem::path* const root = [] {
        // Each % becomes a random hexadecimal digit, so benchmark processes running at the same
        // time get separate folders.
        auto* folder = new boost::filesystem::path(boost::filesystem::temp_directory_path() /
                                                   boost::filesystem::unique_path("vyk-catalogue-bench-%%%%-%%%%"));
        boost::filesystem::create_directories(*folder / "appdata");
        // The final 1 overwrites a value inherited from the shell, keeping the benchmark off the
        // user's own data. These variables must be set before geo2::initialize, so the start-up
        // benchmarks call BenchRoot first.
        setenv("VYK_DATA_ROOT", (*folder / "data").c_str(), 1);
        setenv("LOCALAPPDATA", (*folder / "appdata").c_str(), 1);
        setenv("VYK_REGISTRY_FILE", (*folder / "registry.sqlite3").c_str(), 1);
        // atexit takes a plain function pointer, so the lambda captures nothing and asks BenchRoot
        // for the path again. The error_code overload reports failure without throwing, as an
        // exception leaving an exit handler would terminate the program.
        std::atexit([] {
            boost::system::error_code ignored;
            boost::filesystem::remove_all(BenchRoot(), ignored);
        });
        return folder;
    }();
    return *root;
}

void BM_InitializeWithDataset(benchmark::State& state)
{
    // Called for its effect on the environment; the returned path is not needed here.
    BenchRoot();
    setenv("VYK_EPSG_DATASET", VYK_EPSG_DATASET_FILE, 1);
    for (auto _ : state) {
        geo2::initialize(4);
        // Only initialize is timed. The check and the shutdown, which lets the next iteration
        // start afresh, run with the clock stopped.
        state.PauseTiming();
        if (!boost::filesystem::exists(VYK_EPSG_DATASET_FILE) || geo2::instance().epsg_dataset().empty())
            state.SkipWithError("the build-tree dataset did not open");
        geo2::shutdown();
        state.ResumeTiming();
    }
    // The environment outlives this function, so the variable is cleared for the benchmarks that
    // follow in the same process.
    unsetenv("VYK_EPSG_DATASET");
}
BENCHMARK(BM_InitializeWithDataset)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_InitializeMakingTheDataset(benchmark::State& state)
{
    BenchRoot();
    // Also clears a value inherited from the shell, which could otherwise point start-up at a
    // ready dataset.
    unsetenv("VYK_EPSG_DATASET");
    setenv("VYK_PROJ_DB", VYK_PROJ_DB, 1);
    for (auto _ : state) {
        // The file left by an earlier iteration is deleted off the clock, so that initialize has
        // to make it again. On the first pass there may be none, and the error_code overload lets
        // that go by.
        state.PauseTiming();
        boost::system::error_code ignored;
        boost::filesystem::remove(BenchRoot() / "appdata" / "Vyk" / "Geo" / geo2::epsg_dataset_file_name, ignored);
        state.ResumeTiming();
        geo2::initialize(4);
        state.PauseTiming();
        if (geo2::instance().epsg_dataset().empty())
            state.SkipWithError("no dataset was made");
        geo2::shutdown();
        state.ResumeTiming();
    }
    unsetenv("VYK_PROJ_DB");
}
// Limited to a single iteration, so the reported time is one sample and not a mean.
BENCHMARK(BM_InitializeMakingTheDataset)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace vyk_catalogue_bench

int main(int argc, char** argv)
{
    return bench_figures::RunBenchmarks(argc, argv, "catalogue_bench");
}
