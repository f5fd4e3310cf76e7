// The datum shifts of the older geodesy library, one thread, in one run:
// CNTv2Grid::Forward on ntf_r93.gsb beside PROJ's hgridshift (aim: at least
// 0.5 M points/s, no heap allocation per point) and the base Helmert
// transformation (method kind 1, the small-angle matrix) beside PROJ's helmert
// (aim: at least PROJ's rate), each after checking agreement within 1 mm;
// CNadConGrid::Forward on a 1000 x 1000 test-written pair and the Irish
// polynomial forward, reported alone (PROJ reads neither). The grids are
// found as the library finds them: in the "Shift" and "NadCon" folders of a
// temporary data root, ntf_r93.gsb linked in from PROJ's data folder.
#include "geo2/grids/tests/grid_file_writers.h"
#include "geodesy_legacy/datum_shift.h"
#include "geodesy_legacy/ellipsoid.h"
#include "geodesy_legacy/geo_points.h"
#include "geodesy_legacy/grid_files.h"
#include "geodesy_legacy/grid_shifts.h"
#include "settings/data_folders.h"

#include "bench/geodesy/beside_proj.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>
#include <proj.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace vyk_legacy_datum_shift_bench {

namespace geo2 = Vyk::geo2;
using vyk_beside_proj::kDegree;

// The data root of this program, made once; the registry and application
// data beside it, so nothing of the user's is read or written.
const boost::filesystem::path& DataRoot()
{
    // The lambda runs on the first call only, so all benchmarks of the process share one folder
    // and the environment is set once.
    static const boost::filesystem::path root = [] {
        // unique_path turns each percent sign into a random hexadecimal digit, so two runs at the
        // same time get different folders.
        const auto folder =
            boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vyk-shift-bench-%%%%-%%%%");
        // This also creates the parent folder, in which the registry file is to lie.
        boost::filesystem::create_directories(folder / "appdata");
        // The last argument 1 replaces a value already in the environment; without it a user's own
        // setting would stay in force.
        setenv("VYK_DATA_ROOT", (folder / "data").c_str(), 1);
        setenv("LOCALAPPDATA", (folder / "appdata").c_str(), 1);
        setenv("VYK_REGISTRY_FILE", (folder / "registry.sqlite3").c_str(), 1);
        return folder;
    }();
    return root;
}

// The sub-folder of the first data folder, created.
boost::filesystem::path DataSubFolder(const char* sub)
{
    // Called for its side effect: the variables must be set before GetDataFolderPath looks up the
    // folder.
    DataRoot();
    std::string folder;
    GetDataFolderPath(27, folder, true, false);
    // On Linux a backslash is an ordinary character in a file name, so a path with backslashes
    // would be taken as one odd name instead of nested folders.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    const auto path = boost::filesystem::path(folder) / sub;
    boost::filesystem::create_directories(path);
    return path;
}

void LinkProjGrid(const std::string& name)
{
    const auto link = DataSubFolder("Shift") / name;
    boost::system::error_code ignored;
    // create_symlink fails if the name exists, so an earlier link goes first. Errors are ignored
    // in both calls because a missing grid shows up in the caller's IsLoaded check.
    boost::filesystem::remove(link, ignored);
    boost::filesystem::create_symlink(boost::filesystem::path(vyk_beside_proj::ProjDataFolder()) / name, link, ignored);
}

void BM_LegacyNTv2GridForwardBesideHgridshift(benchmark::State& state)
{
    LinkProjGrid("ntf_r93.gsb");
    const CNTv2Grid grid("ntf_r93.gsb");
    if (!grid.IsLoaded())
        return vyk_beside_proj::Fail(state, "ntf_r93.gsb not loaded: install Debian's proj-data");
    const vyk_beside_proj::proj_pipeline proj("+proj=hgridshift +grids=ntf_r93.gsb");
    // The box is in radians, longitude range first and then latitude, which is also what
    // hgridshift takes.
    const auto input = vyk_beside_proj::BoxPoints(-4.5 * kDegree, 8.0 * kDegree, 42.5 * kDegree, 51.0 * kDegree, 0.0,
                                                  6161, vyk_beside_proj::kPoints);
    // Heights are left out of the comparison, since the pass below writes 0 for them.
    vyk_beside_proj::beside b{
        proj.get(), PJ_FWD, false, vyk_beside_proj::kMetresPerRadian, vyk_beside_proj::kMillimetre, {}};
    vyk_beside_proj::RunBeside(state, b, input,
                               [&](const std::vector<geo2::point3>& in, std::vector<geo2::point3>& out) {
                                   for (std::size_t i = 0; i < in.size(); ++i) {
                                       // Forward takes latitude before longitude and overwrites
                                       // both, while a point keeps longitude in x and latitude in
                                       // y. Hence the copies, and the swap on the way in and out.
                                       double latitude = in[i].y;
                                       double longitude = in[i].x;
                                       grid.Forward(latitude, longitude);
                                       out[i] = {longitude, latitude, 0.0};
                                   }
                               });
}

const CEllipsoid& Wgs84()
{
    // A static object keeps its address for the whole run, which matters because the shift and the
    // points are given a pointer to it.
    static const CEllipsoid wgs84("WGS 84", 6378137.0, 0.0, 298.257223563, 1.0, 1.0);
    return wgs84;
}

void BM_LegacyHelmertKind1BesideHelmert(benchmark::State& state)
{
    // The guidance note's position-vector example with translations on every axis.
    static const CEllipsoid to("WGS 72", 6378135.0, 0.0, 298.26, 1.0, 1.0);
    // These values must equal those in the PROJ definition below, or the agreement check fails.
    // The position_vector convention there fixes the sign of the rotations; coordinate_frame would
    // reverse it.
    DatumTransformationRecord record;
    record.methodKind = 1;
    record.dX = -81.3;
    record.dY = 12.1;
    record.dZ = 4.5;
    record.rX = 0.3;
    record.rY = -0.2;
    record.rZ = 0.554;
    record.ppm = 0.219;
    CDatumShift shift;
    shift.SetEllipsoids(&Wgs84(), &to);
    shift.SetParameters(record);
    const vyk_beside_proj::proj_pipeline proj("+proj=helmert +x=-81.3 +y=12.1 +z=4.5 +rx=0.3 +ry=-0.2 +rz=0.554 "
                                              "+s=0.219 +convention=position_vector");
    // Drawn as longitude and latitude in radians, then turned in place into geocentric X, Y, Z at
    // height 0, because both sides apply the shift to geocentric metres. None of this is inside
    // the measured pass.
    auto input = vyk_beside_proj::BoxPoints(-180.0 * kDegree, 180.0 * kDegree, -85.0 * kDegree, 85.0 * kDegree, 0.0,
                                            7171, vyk_beside_proj::kPoints);
    {
        CGeographicPoint g(&Wgs84());
        CGeocentricPoint c(&Wgs84());
        for (auto& p : input) {
            g.Longitude = p.x;
            g.Latitude = p.y;
            g.Height = 0.0;
            Wgs84().GeographicToGeocentric(g, c);
            p = {c.X, c.Y, c.Z};
        }
    }
    // The scale is 1.0 because the coordinates are already metres, and the third axis is compared
    // too.
    vyk_beside_proj::beside b{proj.get(), PJ_FWD, true, 1.0, vyk_beside_proj::kMillimetre, {}};
    vyk_beside_proj::RunBeside(state, b, input,
                               [&](const std::vector<geo2::point3>& in, std::vector<geo2::point3>& out) {
                                   // Both points are made once per pass and only their coordinates
                                   // change, so their construction is not paid for at every point.
                                   CGeocentricPoint p(&Wgs84());
                                   CGeocentricPoint q(&to);
                                   for (std::size_t i = 0; i < in.size(); ++i) {
                                       p.X = in[i].x;
                                       p.Y = in[i].y;
                                       p.Z = in[i].z;
                                       // The qualified name calls CDatumShift's own function
                                       // directly, with no virtual dispatch, so it is the base
                                       // formula that gets timed.
                                       shift.CDatumShift::GeocentricToGeocentric(p, q);
                                       out[i] = {q.X, q.Y, q.Z};
                                   }
                               });
}

// Reported alone: points per second and heap allocations per point.
template <class Pass>
void RunAlone(benchmark::State& state, const std::vector<geo2::point3>& input, Pass&& pass)
{
    // Sized before the loop, so the passes write by index and add no allocation of their own for
    // the results.
    std::vector<geo2::point3> out(input.size());
    vyk_beside_proj::side_by_side tally;
    for (auto _ : state) {
        tally.time_ours([&] { pass(input, out); });
        benchmark::DoNotOptimize(out.data());
        // Added up here because it divides the allocation count below and gives the number of
        // items processed.
        tally.points += static_cast<long long>(input.size());
    }
    state.SetItemsProcessed(tally.points);
    state.counters["vyk_points_per_s"] = tally.ours_rate();
    state.counters["allocs_per_point"] =
        tally.points > 0 ? static_cast<double>(tally.allocations) / static_cast<double>(tally.points) : 0.0;
}

void BM_LegacyNadConGridForward1000x1000(benchmark::State& state)
{
    geo2::test::grid_lattice g;
    // With 1000 nodes at 0.01 degree the grid spans -100 to -90.01 in longitude and 30 to 39.99 in
    // latitude. The input box below, -99.9 to -90.1 and 30.1 to 39.9, stays at least nine cells
    // inside, so no point falls off the edge.
    g.columns = g.rows = 1000;
    g.x_min = -100.0;
    g.y_min = 30.0;
    g.x_step = g.y_step = 0.01;
    g.null_nodes.clear();
    const auto folder = DataSubFolder("NadCon");
    const std::string bytes = geo2::test::nadcon_file(g);
    // Both files of the pair get the same bytes, so the latitude and longitude shifts come from
    // equal node values. That is enough for timing, as no result is compared here.
    geo2::test::write_grid_file((folder / "bench1000.las").string(), bytes);
    geo2::test::write_grid_file((folder / "bench1000.los").string(), bytes);
    const CNadConGrid grid("bench1000", 2);
    // A grid that reports another type than the 2 asked for counts as not loaded, and the
    // benchmark stops before timing anything.
    if (grid.GetGridType() != 2)
        return vyk_beside_proj::Fail(state, "the test-written NADCON pair did not load");
    const auto input = vyk_beside_proj::BoxPoints(-99.9 * kDegree, -90.1 * kDegree, 30.1 * kDegree, 39.9 * kDegree, 0.0,
                                                  8181, vyk_beside_proj::kPoints);
    RunAlone(state, input, [&](const std::vector<geo2::point3>& in, std::vector<geo2::point3>& out) {
        for (std::size_t i = 0; i < in.size(); ++i) {
            double latitude = in[i].y;
            double longitude = in[i].x;
            grid.Forward(latitude, longitude);
            out[i] = {longitude, latitude, 0.0};
        }
    });
}

void BM_LegacyIrishPolynomialForward(benchmark::State& state)
{
    const auto input = vyk_beside_proj::BoxPoints(-10.5 * kDegree, -5.5 * kDegree, 51.5 * kDegree, 55.4 * kDegree, 0.0,
                                                  9191, vyk_beside_proj::kPoints);
    RunAlone(state, input, [](const std::vector<geo2::point3>& in, std::vector<geo2::point3>& out) {
        for (std::size_t i = 0; i < in.size(); ++i) {
            double latitude = in[i].y;
            double longitude = in[i].x;
            // A static call that needs no grid object and no file, so nothing is prepared beyond
            // the points. Like the grids' Forward, it replaces latitude and longitude in place.
            COSIOSNIShift::Forward(latitude, longitude);
            out[i] = {longitude, latitude, 0.0};
        }
    });
}

BENCHMARK(BM_LegacyNTv2GridForwardBesideHgridshift)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyHelmertKind1BesideHelmert)->Unit(benchmark::kMillisecond);
// For the two benchmarks run through RunAlone, one iteration is a pass over the whole input, so
// the time shown is milliseconds per pass; the rate per point is in the counters.
BENCHMARK(BM_LegacyNadConGridForward1000x1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyIrishPolynomialForward)->Unit(benchmark::kMillisecond);

} // namespace vyk_legacy_datum_shift_bench
