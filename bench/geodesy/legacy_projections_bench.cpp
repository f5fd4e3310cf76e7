// The older library's projections beside PROJ, one thread, side by side in
// one run on the same fixed-seed points, after checking agreement within
// 1 mm: transverse Mercator (UTM 31N) forward and inverse against PROJ's
// utm, where the target is at least PROJ's rate with no heap allocation per
// point; Lambert conic (two parallels), oblique stereographic and Hotine
// oblique Mercator (variant B) against lcc, sterea and omerc, reported. The
// correction grid's Apply on a 1000 x 1000 pair is reported alone.
#include "geodesy_legacy/correction_grid.h"
#include "geodesy_legacy/projection_factory.h"
#include "settings/data_folders.h"

#include "bench/geodesy/beside_proj.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vyk_legacy_projections_bench {

namespace geo2 = Vyk::geo2;

// Radians per degree; the cases give their boxes in degrees, while the angles among their
// parameters are stored in radians.
constexpr double kLpDegree = 0.017453292519943295;
constexpr std::size_t kLpPoints = 200000;

// One projection described twice, as a PROJ string and as the older library's parameters, with the
// box and seed of its test points. Both descriptions must be changed together, or the agreement
// check fails.
struct legacy_case
{
    const char* proj;
    int type;
    double a, invF;
    // Latitude and longitude of the origin, false easting, false northing and scale, then two
    // angles whose meaning depends on the type: the standard parallels for the Lambert case, the
    // azimuth of the initial line and the rectified grid angle for the oblique Mercator, zero for
    // the others.
    double p[7];
    double lon0, lon1, lat0, lat1; // the box, degrees
    unsigned seed;
};

// The box is the whole of zone 31, from 80 degrees south to 84 north. The string has no +south and
// the false northing is 0, so points south of the equator get negative northings on both sides.
const legacy_case kUtm{"+proj=utm +zone=31 +ellps=WGS84",
                       1,
                       6378137.0,
                       298.257223563,
                       {0.0, 3.0 * kLpDegree, 500000.0, 0.0, 0.9996, 0.0, 0.0},
                       0.0,
                       6.0,
                       -80.0,
                       84.0,
                       6001};
// The scale is 1.0 because the two standard parallels already fix it; they stand in the last two
// parameters, in the order of lat_1 and lat_2.
const legacy_case kLcc{"+proj=lcc +lat_0=27.8333333333333 +lon_0=-99 +lat_1=28.3833333333333 "
                       "+lat_2=30.2833333333333 +x_0=600000 +y_0=0 +ellps=clrk66",
                       6,
                       6378206.4,
                       294.9786982,
                       {27.8333333333333 * kLpDegree, -99.0 * kLpDegree, 600000.0, 0.0, 1.0,
                        28.3833333333333 * kLpDegree, 30.2833333333333 * kLpDegree},
                       -104.0,
                       -94.0,
                       24.0,
                       34.0,
                       6002};
const legacy_case kSterea{
    "+proj=sterea +lat_0=52.1561605555556 +lon_0=5.38763888888889 +k=0.9999079 "
    "+x_0=155000 +y_0=463000 +ellps=bessel",
    10,
    6377397.155,
    299.1528128,
    {52.1561605555556 * kLpDegree, 5.38763888888889 * kLpDegree, 155000.0, 463000.0, 0.9999079, 0.0, 0.0},
    3.0,
    7.5,
    50.5,
    53.7,
    6003};
// Without +no_uoff PROJ applies the false easting and northing at the projection centre, which is
// what makes this variant B. The ellipsoid is given by +a and +rf, so both sides start from the
// same two numbers.
const legacy_case kOmerc{"+proj=omerc +lat_0=4 +lonc=115 +alpha=53.3158204722222 +gamma=53.1301023611111 "
                         "+k=0.99984 +x_0=590476.87 +y_0=442857.65 +a=6377298.556 +rf=300.8017",
                         9,
                         6377298.556,
                         300.8017,
                         {4.0 * kLpDegree, 115.0 * kLpDegree, 590476.87, 442857.65, 0.99984,
                          53.3158204722222 * kLpDegree, 53.1301023611111 * kLpDegree},
                         109.0,
                         119.5,
                         0.5,
                         7.5,
                         6004};

// The projection is created with a pointer to the ellipsoid, so the two are kept together. Members
// are destroyed in reverse order, so the projection goes first; swapping the declarations would
// let the ellipsoid go before it.
struct built
{
    std::unique_ptr<CEllipsoid> ellipsoid;
    std::unique_ptr<CProjection> projection;
};

built Build(const legacy_case& c)
{
    built b;
    b.ellipsoid = std::make_unique<CEllipsoid>("bench", c.a, 0.0, c.invF, 1.0, 1.0);
    const double local[12] = {};
    // CreateProjection returns a raw pointer, which the unique_ptr takes over. Moving the struct
    // moves the pointers and not the objects, so the ellipsoid's address stays valid for the
    // caller.
    b.projection.reset(CreateProjection(c.type, 0, 0, 0, c.p, local, b.ellipsoid.get()));
    return b;
}

// The seed belongs to the case, so its forward and inverse benchmarks start from the same
// geographic points.
std::vector<geo2::point3> Geographic(const legacy_case& c)
{
    return vyk_beside_proj::BoxPoints(c.lon0 * kLpDegree, c.lon1 * kLpDegree, c.lat0 * kLpDegree, c.lat1 * kLpDegree,
                                      0.0, c.seed, kLpPoints);
}

void Forward(benchmark::State& state, const legacy_case& c)
{
    // The projection is built once, before RunBeside, so its setup is not part of the time per
    // point.
    const built b = Build(c);
    const vyk_beside_proj::proj_pipeline proj(c.proj);
    // The output is easting and northing in metres, so no factor is needed; the third coordinate
    // is set to 0 below.
    vyk_beside_proj::beside side{proj.get(), PJ_FWD, false, 1.0, vyk_beside_proj::kMillimetre, {}};
    const CProjection& projection = *b.projection;
    const CEllipsoid* ellipsoid = b.ellipsoid.get();
    vyk_beside_proj::RunBeside(state, side, Geographic(c),
                               [&](const std::vector<geo2::point3>& input, std::vector<geo2::point3>& output) {
                                   // Both point objects are created once per pass, tied to the
                                   // ellipsoid and the projection, and refilled for each point.
                                   CGeographicPoint in(ellipsoid);
                                   CGridPoint out(&projection);
                                   for (std::size_t i = 0; i < input.size(); ++i) {
                                       in.Longitude = input[i].x;
                                       in.Latitude = input[i].y;
                                       projection.Forward(in, out);
                                       output[i] = {out.Easting, out.Northing, 0.0};
                                   }
                               });
}

void Inverse(benchmark::State& state, const legacy_case& c)
{
    const built b = Build(c);
    const vyk_beside_proj::proj_pipeline proj(c.proj);
    // PROJ's grid positions of the case's points are the input of both sides.
    const std::vector<geo2::point3> geographic = Geographic(c);
    std::vector<geo2::point3> grid(geographic.size());
    for (std::size_t i = 0; i < geographic.size(); ++i) {
        // Runs before the timing. Because PROJ makes the grid positions, an error in the older
        // library's forward projection cannot hide or imitate one in its inverse.
        const PJ_COORD xy = proj.run(geographic[i].x, geographic[i].y, 0.0, PJ_FWD);
        grid[i] = {xy.xy.x, xy.xy.y, 0.0};
    }
    // The inverse gives radians, so the differences are scaled to metres before they are compared
    // with the millimetre.
    vyk_beside_proj::beside side{
        proj.get(), PJ_INV, false, vyk_beside_proj::kMetresPerRadian, vyk_beside_proj::kMillimetre, {}};
    const CProjection& projection = *b.projection;
    const CEllipsoid* ellipsoid = b.ellipsoid.get();
    vyk_beside_proj::RunBeside(state, side, grid,
                               [&](const std::vector<geo2::point3>& input, std::vector<geo2::point3>& output) {
                                   CGridPoint in(&projection);
                                   CGeographicPoint out(ellipsoid);
                                   for (std::size_t i = 0; i < input.size(); ++i) {
                                       in.Easting = input[i].x;
                                       in.Northing = input[i].y;
                                       projection.Inverse(in, out);
                                       output[i] = {out.Longitude, out.Latitude, 0.0};
                                   }
                               });
}

void BM_LegacyTMForward(benchmark::State& state)
{
    Forward(state, kUtm);
}
void BM_LegacyTMInverse(benchmark::State& state)
{
    Inverse(state, kUtm);
}
void BM_LegacyLambert2Forward(benchmark::State& state)
{
    Forward(state, kLcc);
}
void BM_LegacyLambert2Inverse(benchmark::State& state)
{
    Inverse(state, kLcc);
}
void BM_LegacyStereoForward(benchmark::State& state)
{
    Forward(state, kSterea);
}
void BM_LegacyStereoInverse(benchmark::State& state)
{
    Inverse(state, kSterea);
}
void BM_LegacyOblMercatorForward(benchmark::State& state)
{
    Forward(state, kOmerc);
}
void BM_LegacyOblMercatorInverse(benchmark::State& state)
{
    Inverse(state, kOmerc);
}

// A 1000 x 1000 pair in a private data folder, row order of type 16.
std::string WriteLargePair()
{
    const auto root = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vyk-cgrid-%%%%-%%%%");
    // Replaces a data root that is already set, and the new value stays for the rest of the
    // process.
    setenv("VYK_DATA_ROOT", (root / "data").c_str(), 1);
    std::string folder;
    GetDataFolderPath(25, folder, true, false);
    std::replace(folder.begin(), folder.end(), '\\', '/');
    folder += "/Shift";
    boost::filesystem::create_directories(folder);
    // First position, last position and step for each of the two axes: (99900 - 0) / 100 + 1 =
    // 1000 nodes, which has to match the number of values written below.
    const float header[6] = {0.0f, 99900.0f, 100.0f, 0.0f, 99900.0f, 100.0f};
    for (const char* side : {"E", "N"}) {
        std::vector<float> nodes(1000 * 1000);
        // The letter itself is the seed, so the two files hold different values that are the same
        // in every run.
        std::mt19937 random(side[0]);
        // The shifts stay within half a unit, small beside the node spacing of 100.
        std::uniform_real_distribution<float> value(-0.5f, 0.5f);
        for (float& v : nodes)
            v = value(random);
        std::ofstream file(folder + "/bench-pair" + side + ".bin", std::ios::binary);
        file.write(reinterpret_cast<const char*>(header), sizeof header);
        // Four bytes for each float, so 4,000,000 bytes follow the 24-byte header.
        file.write(reinterpret_cast<const char*>(nodes.data()), static_cast<std::streamsize>(nodes.size() * 4));
    }
    return "bench-pair";
}

void BM_LegacyCorrectionGridApply(benchmark::State& state)
{
    // Google Benchmark may call this function several times while it settles the number of
    // iterations; the static keeps the files from being written again.
    static const std::string base = WriteLargePair();
    const CCorrectionGrid grid(CString(base), -999.0, 16);
    if (!grid.IsLoaded())
        return vyk_beside_proj::Fail(state, "the pair did not load");
    std::mt19937_64 random(6005);
    // The positions span the range from the first node to the last, so they fall within the grid.
    std::uniform_real_distribution<double> position(0.0, 99900.0);
    std::vector<std::pair<double, double>> points(100000);
    for (auto& p : points)
        p = {position(random), position(random)};
    // Read after the grid and the points are built, so their allocations are not counted. Relaxed
    // order is enough because the benchmark needs the count alone and orders no other data by it.
    const long long before = vyk_grid_shift_bench::allocations.load(std::memory_order_relaxed);
    long long applied = 0;
    for (auto _ : state) {
        for (const auto& [x, y] : points) {
            // Apply changes its arguments in place. Working on copies keeps the stored points
            // fixed; otherwise they would drift a little further with each iteration.
            double e = x, n = y;
            applied += grid.Apply(e, n) ? 1 : 0;
            benchmark::DoNotOptimize(e);
            benchmark::DoNotOptimize(n);
        }
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations()) * points.size());
    // A sum over the iterations, not a share: if Apply returns true for each point, 10 iterations
    // give 1,000,000.
    state.counters["applied"] = static_cast<double>(applied);
    // Allocations since the first reading divided by the points processed: 300,000 allocations in
    // 3 iterations of 100,000 points would show as 1.
    state.counters["allocs_per_point"] =
        static_cast<double>(vyk_grid_shift_bench::allocations.load(std::memory_order_relaxed) - before) /
        (static_cast<double>(state.iterations()) * points.size());
}

// A pass covers 200,000 points, or 100,000 for the correction grid, hence milliseconds.
BENCHMARK(BM_LegacyTMForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyTMInverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyLambert2Forward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyLambert2Inverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyStereoForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyStereoInverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyOblMercatorForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyOblMercatorInverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyCorrectionGridApply)->Unit(benchmark::kMillisecond);

} // namespace vyk_legacy_projections_bench
