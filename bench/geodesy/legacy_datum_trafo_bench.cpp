// The older library's datum transformer beside PROJ, one thread, side by side
// in one run on the same fixed-seed points after checking agreement within
// 1 mm: WGS 84 geographic to the International 1924 UTM 31N grid through the
// Helmert translation against PROJ's pipeline (cart, helmert, inverse cart,
// utm), target at least 1 M points/s with no heap allocation per point; NTF
// to RGF93 through the NTv2 grid ntf_r93.gsb against hgridshift, target at
// least 0.5 M points/s. Initialize of both setups (targets 5 ms and 50 ms),
// ConvertSegment and ConvertPoint are reported alone.
#include "geo2/catalogue/geo2_initializer.h"
#include "geo2/catalogue/model_source.h"
#include "geodesy_legacy/datum_trafo.h"
#include "geodesy_legacy/tests/setup_fixtures.h"
#include "settings/data_folders.h"

#include "bench/geodesy/beside_proj.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vyk_legacy_datum_trafo_bench {

namespace geo2 = Vyk::geo2;

// Radians per degree (pi / 180). The box limits below are written in degrees and multiplied by it,
// since both sides take radians: 5.5 degrees becomes about 0.096.
constexpr double kDtDegree = 0.017453292519943295;
constexpr std::size_t kDtPoints = 200000;

// The steps go from longitude and latitude to geocentric on WGS 84, add the translation, return to
// geographic on the International ellipsoid and project that to zone 31. With x, y and z alone the
// helmert step has no rotation or scale. These numbers have to describe the same transformation as
// HelmertSetup, or the agreement check fails.
const char* const kHelmertPipeline = "+proj=pipeline +step +proj=cart +ellps=WGS84 "
                                     "+step +proj=helmert +x=87 +y=98 +z=121 "
                                     "+step +inv +proj=cart +ellps=intl +step +proj=utm +zone=31 +ellps=intl";

// A private data folder whose "Shift" folder links PROJ's ntf_r93.gsb, and
// the shift model 7001 that names it. Never fails; a missing grid shows as a
// failed agreement check.
void InstallNtv2Model()
{
    // A static initializer runs once per process, so both NTv2 benchmarks can call this and share
    // one folder and one installed model.
    static const bool done = [] {
        // unique_path replaces each percent sign with a random hexadecimal digit, so runs at the
        // same time get different folders.
        const auto root =
            boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vyk-trafo-%%%%-%%%%");
        // The last argument 1 replaces a data root that the environment already has. It is set
        // before the folder lookup that follows.
        setenv("VYK_DATA_ROOT", (root / "data").c_str(), 1);
        std::string folder;
        GetDataFolderPath(27, folder, true, false);
        // On a POSIX system a backslash is an ordinary character in a file name, so it must become
        // a slash before the path is split into folders.
        std::replace(folder.begin(), folder.end(), '\\', '/');
        boost::filesystem::create_directories(folder + "/Shift");
        boost::system::error_code ignored;
        // The overload with an error code does not throw, and a symbolic link can be made even
        // when its target is missing. A missing grid therefore passes here and comes to light when
        // the benchmark asks IsShiftUsable.
        boost::filesystem::create_symlink(vyk_beside_proj::ProjDataFolder() + "/ntf_r93.gsb",
                                          folder + "/Shift/ntf_r93.gsb", ignored);
        geo2::grid_model_parameters model;
        // The id has to be the same here, in the key of the snapshot and in the argument of
        // Ntv2Setup.
        model.set_vyk_id(7001, false);
        // EPSG method 9615 is NTv2.
        model.method().set_authority("EPSG", 9615);
        model.set_file_name("ntf_r93.gsb", false);
        geo2::install_model_sources(
            nullptr, std::make_shared<geo2::in_memory_model_source>(geo2::model_snapshot{{7001, model}}, false));
        return true;
    }();
    (void)done;
}

void BM_LegacyTrafoHelmertToUtm(benchmark::State& state)
{
    const GeodeticSetup setup = legacy_test::HelmertSetup();
    CDatumTrafo trafo(&setup, -1, -1);
    const vyk_beside_proj::proj_pipeline proj(kHelmertPipeline);
    // The results compared here are metres already, hence the factor 1.0; the NTv2 case, whose
    // results are radians, passes kMetresPerRadian.
    vyk_beside_proj::beside side{proj.get(), PJ_FWD, true, 1.0, vyk_beside_proj::kMillimetre, {}};
    // The longitudes stay half a degree inside zone 31, which spans 0 to 6 degrees east.
    const auto input = vyk_beside_proj::BoxPoints(0.5 * kDtDegree, 5.5 * kDtDegree, 42.0 * kDtDegree, 58.0 * kDtDegree,
                                                  0.0, 7101, kDtPoints);
    vyk_beside_proj::RunBeside(state, side, input,
                               [&](const std::vector<geo2::point3>& in, std::vector<geo2::point3>& out) {
                                   for (std::size_t i = 0; i < in.size(); ++i) {
                                       // The points hold longitude in x and latitude in y, while
                                       // Convert takes latitude first. It works in place, so the
                                       // input is copied to a fresh array for each point.
                                       double p[3] = {in[i].y, in[i].x, in[i].z};
                                       trafo.Convert(p, 0, 1, -2, 0, true);
                                       // The grid result comes back as easting, northing, height,
                                       // the order PROJ uses, so nothing is swapped here.
                                       out[i] = {p[0], p[1], p[2]};
                                   }
                               });
}

void BM_LegacyTrafoNtv2(benchmark::State& state)
{
    InstallNtv2Model();
    const GeodeticSetup setup = legacy_test::Ntv2Setup(7001);
    CDatumTrafo trafo(&setup, -1, -1);
    // Without the grid there is nothing to compare, so the case ends here, before any timing.
    if (!trafo.IsShiftUsable())
        return vyk_beside_proj::Fail(state, "ntf_r93.gsb did not load");
    // PROJ looks the grid up by name on its own search path, while the older library reaches it
    // through the link in the private folder.
    const vyk_beside_proj::proj_pipeline proj("+proj=hgridshift +grids=ntf_r93.gsb");
    vyk_beside_proj::beside side{
        proj.get(), PJ_FWD, false, vyk_beside_proj::kMetresPerRadian, vyk_beside_proj::kMillimetre, {}};
    const auto input = vyk_beside_proj::BoxPoints(-4.5 * kDtDegree, 8.0 * kDtDegree, 42.5 * kDtDegree, 51.0 * kDtDegree,
                                                  0.0, 7102, kDtPoints);
    vyk_beside_proj::RunBeside(state, side, input,
                               [&](const std::vector<geo2::point3>& in, std::vector<geo2::point3>& out) {
                                   for (std::size_t i = 0; i < in.size(); ++i) {
                                       double p[3] = {in[i].y, in[i].x, 0.0};
                                       trafo.Convert(p, 0, 0, 0, 1, true);
                                       // The result is geographic again, latitude first, so it is
                                       // swapped back to PROJ's longitude and latitude.
                                       out[i] = {p[1], p[0], 0.0};
                                   }
                               });
}

void Initialize(benchmark::State& state, const GeodeticSetup& setup)
{
    CDatumTrafo trafo;
    for (auto _ : state) {
        // One object is initialized again and again, so its construction is not timed, and from
        // the second iteration on it already holds the state of the previous one.
        trafo.Initialize(&setup, -1, -1);
        benchmark::DoNotOptimize(trafo.GetState());
    }
    // The flags give 1 / (0.001 * iterations / seconds), which is milliseconds per call: 1000
    // iterations in 2 s give 1 / 0.5 = 2.
    state.counters["ms_per_initialize"] =
        benchmark::Counter(1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LegacyTrafoInitializeHelmert(benchmark::State& state)
{
    // The temporary setup lives until Initialize returns, so the pointer taken from it stays valid
    // throughout the loop.
    Initialize(state, legacy_test::HelmertSetup());
}

void BM_LegacyTrafoInitializeNtv2(benchmark::State& state)
{
    // The model must be installed before a transformer is initialized from a setup that refers to
    // it.
    InstallNtv2Model();
    Initialize(state, legacy_test::Ntv2Setup(7001));
}

void BM_LegacyTrafoConvertSegment(benchmark::State& state)
{
    const GeodeticSetup setup = legacy_test::HelmertSetup();
    CDatumTrafo trafo(&setup, -1, -1);
    double distance = 0.0, azimuth = 0.0;
    for (auto _ : state) {
        // The two fixed grid positions lie about 359 km apart; distance and azimuth receive the
        // results.
        trafo.ConvertSegment(568743.4353, 5761720.7733, 0.0, 436125.4723, 6095461.2585, 0.0, distance, azimuth, 0,
                             false);
        benchmark::DoNotOptimize(distance);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LegacyTrafoConvertPoint(benchmark::State& state)
{
    const GeodeticSetup setup = legacy_test::HelmertSetup();
    CDatumTrafo trafo(&setup, -1, -1);
    // The array is const, so each iteration converts the same position, unlike Convert above,
    // which overwrites its argument.
    const double p[3] = {568743.4353, 5761720.7733, 0.0};
    for (auto _ : state)
        benchmark::DoNotOptimize(trafo.ConvertPoint(p, 1, 0, false));
    state.SetItemsProcessed(state.iterations());
}

// The side-by-side cases are shown in milliseconds because they work through 200,000 points; the
// others make one call per iteration and are shown in microseconds.
BENCHMARK(BM_LegacyTrafoHelmertToUtm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyTrafoNtv2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyTrafoInitializeHelmert)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LegacyTrafoInitializeNtv2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LegacyTrafoConvertSegment)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LegacyTrafoConvertPoint)->Unit(benchmark::kMicrosecond);

} // namespace vyk_legacy_datum_trafo_bench
