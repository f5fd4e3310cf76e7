// Points per second of the geodesy computations on one thread, each case
// beside PROJ on the same random points in one timed loop: the Helmert chain
// (geographic to geocentric, a position-vector Helmert, geocentric to
// geographic), the two geocentric conversions (PROJ's cart on arrays), the
// geodesic inverse and direct problems beside GeographicLib's algorithm
// (PROJ's geod_inverse and geod_direct) on local, global and nearly antipodal
// lines, and the geodetic datum operation (ours only). Before timing, each
// case checks that both sides agree within 1 mm (and the geodesics' azimuths
// within 1e-9 degrees) and fails otherwise. PROJ is only a yardstick here; no
// library links it.
#include "geo2/operations/affine.h"
#include "geo2/operations/geocentric.h"
#include "geo2/operations/geodesic.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/geodetic_datum_operation.h"

#include "bench/geodesy/beside_proj.h"

#include <benchmark/benchmark.h>
#include <geodesic.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vyk_computations_bench {

namespace geo2 = Vyk::geo2;

constexpr double kDegree = 0.017453292519943295;
constexpr double kArcsecond = 4.84813681109536e-6;
constexpr int kPoints = 4096;
constexpr std::size_t kLines = 100000;
constexpr double kMillimetre = 0.001;
constexpr double kAngleDegrees = 1e-9;

const geo2::ellipsoid& Wgs72()
{
    static const geo2::ellipsoid shape(6378135.0, 298.26);
    return shape;
}

const geo2::ellipsoid& Wgs84()
{
    static const geo2::ellipsoid shape(6378137.0, 298.257223563);
    return shape;
}

// Geographic points in radians: latitudes within +-85 degrees, heights -100 m to 3 km.
const std::vector<geo2::point3>& GeographicPoints()
{
    static const std::vector<geo2::point3> points = [] {
        std::mt19937_64 random(2031);
        std::uniform_real_distribution<double> lon(-M_PI, M_PI), lat(-85 * kDegree, 85 * kDegree), h(-100, 3000);
        std::vector<geo2::point3> list(kPoints);
        for (auto& p : list)
            p = {lon(random), lat(random), h(random)};
        return list;
    }();
    return points;
}

const std::vector<geo2::point3>& GeocentricPoints()
{
    static const std::vector<geo2::point3> points = [] {
        geo2::geographic_to_geocentric to_xyz(Wgs84());
        std::vector<geo2::point3> list;
        for (const auto& p : GeographicPoints())
            list.push_back(to_xyz.apply(p));
        return list;
    }();
    return points;
}

struct line
{
    geo2::point3 first;
    geo2::point3 second;
    double distance;
    double azimuth;
};

// Lines of up to about 30 degrees in each direction, directs to 3,000 km.
std::vector<line> LocalLines()
{
    std::mt19937_64 random(1020);
    std::uniform_real_distribution<double> lon(-M_PI, M_PI), lat(-70 * kDegree, 70 * kDegree),
        step(-30 * kDegree, 30 * kDegree), azimuth(0, 2 * M_PI), distance(1000, 3.0e6);
    std::vector<line> list(kLines);
    for (auto& l : list) {
        l.first = {lon(random), lat(random), 0};
        l.second = {l.first.x + step(random), std::clamp(l.first.y + step(random), -1.5, 1.5), 0};
        l.distance = distance(random);
        l.azimuth = azimuth(random);
    }
    return list;
}

// Both ends anywhere on the globe, directs to 20,000 km.
std::vector<line> GlobalLines()
{
    std::mt19937_64 random(1021);
    std::uniform_real_distribution<double> lon(-M_PI, M_PI), sin_lat(-1.0, 1.0), azimuth(0, 2 * M_PI),
        distance(1000, 2.0e7);
    std::vector<line> list(kLines);
    for (auto& l : list) {
        l.first = {lon(random), std::asin(sin_lat(random)), 0};
        l.second = {lon(random), std::asin(sin_lat(random)), 0};
        l.distance = distance(random);
        l.azimuth = azimuth(random);
    }
    return list;
}

// The second end within half a degree of the first's antipode, a tenth of
// them on the equator 170 to 190 degrees apart, and the equator's half
// circle itself (whose geodesic runs over a pole).
std::vector<line> NearlyAntipodalLines()
{
    std::mt19937_64 random(1022);
    std::uniform_real_distribution<double> lon(-M_PI, M_PI), sin_lat(-1.0, 1.0), near(-0.5 * kDegree, 0.5 * kDegree),
        apart(170 * kDegree, 190 * kDegree);
    std::vector<line> list(kLines);
    for (std::size_t i = 0; i < list.size(); ++i) {
        line& l = list[i];
        if (i == 0) {
            l.first = {0, 0, 0};
            l.second = {M_PI, 0, 0};
        } else if (i % 10 == 0) {
            l.first = {lon(random), 0, 0};
            l.second = {std::remainder(l.first.x + apart(random), 2 * M_PI), 0, 0};
        } else {
            l.first = {lon(random), std::asin(sin_lat(random)), 0};
            l.second = {std::remainder(l.first.x + M_PI + near(random), 2 * M_PI),
                        std::clamp(-l.first.y + near(random), -M_PI / 2, M_PI / 2), 0};
        }
        l.distance = 2.0e7;
        l.azimuth = 0;
    }
    return list;
}

// EPSG 1033 (position vector) between WGS 72 and WGS 84.
const char kProjHelmertChain[] =
    "+proj=pipeline +step +proj=cart +a=6378135 +rf=298.26 "
    "+step +proj=helmert +x=0 +y=0 +z=4.5 +rx=0 +ry=0 +rz=0.554 +s=0.219 +convention=position_vector "
    "+step +inv +proj=cart +ellps=WGS84";
const char kProjCartesian[] = "+proj=cart +ellps=WGS84";

geo2::combine OurHelmertChain()
{
    const geo2::affine step = geo2::make_helmert_affine({0, 0, 4.5}, 0, 0, -0.554 * kArcsecond, 0.219e-6, 0);
    return geo2::make_geocentric_chain(Wgs72(), step, Wgs84());
}

// Runs the per-point function over the points once per batch.
template <class Function>
void RunPoints(benchmark::State& state, const std::vector<geo2::point3>& points, Function function)
{
    for (auto _ : state) {
        for (const auto& p : points) {
            geo2::point3 out = function(p);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}

// Ours beside PROJ's `definition` in `direction` on `points`, heights
// compared; `scale` gives metres per unit of the outputs' x and y.
template <class Transform>
void Beside(benchmark::State& state, Transform& ours, const char* definition, PJ_DIRECTION direction,
            const std::vector<geo2::point3>& points, double scale)
{
    const vyk_beside_proj::proj_pipeline proj(definition);
    const vyk_beside_proj::beside b{proj.get(), direction, true, scale, vyk_beside_proj::kMillimetre, ""};
    vyk_beside_proj::RunBeside(state, b, points,
                               [&](const std::vector<geo2::point3>& in, std::vector<geo2::point3>& out) {
                                   for (std::size_t i = 0; i < in.size(); ++i)
                                       out[i] = ours.apply(in[i]);
                               });
}

void BM_HelmertChain(benchmark::State& state)
{
    geo2::combine chain = OurHelmertChain();
    Beside(state, chain, kProjHelmertChain, PJ_FWD, GeographicPoints(), vyk_beside_proj::kMetresPerRadian);
}

void BM_GeographicToGeocentric(benchmark::State& state)
{
    geo2::geographic_to_geocentric to_xyz(Wgs84());
    Beside(state, to_xyz, kProjCartesian, PJ_FWD, GeographicPoints(), 1.0);
}

void BM_GeocentricToGeographic(benchmark::State& state)
{
    geo2::geocentric_to_geographic to_geo(Wgs84());
    Beside(state, to_geo, kProjCartesian, PJ_INV, GeocentricPoints(), vyk_beside_proj::kMetresPerRadian);
}

struct geod_geodesic ProjGeodesic()
{
    struct geod_geodesic g;
    geod_init(&g, Wgs84().a(), Wgs84().f());
    return g;
}

// The inverse problem on `lines` beside geod_inverse, both in one timed
// loop, after checking distances within 1 mm and azimuths within 1e-9
// degrees.
void GeodesicInverse(benchmark::State& state, const std::vector<line>& lines)
{
    const struct geod_geodesic g = ProjGeodesic();
    std::vector<geo2::distance_and_azimuth> mine(lines.size());
    std::vector<double> distances(lines.size()), azimuths(lines.size());
    const auto ours = [&] {
        for (std::size_t i = 0; i < lines.size(); ++i)
            mine[i] = geo2::geodesic_inverse_on_ellipsoid(Wgs84(), lines[i].first, lines[i].second);
    };
    const auto theirs = [&] {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const line& l = lines[i];
            double azi2 = 0;
            geod_inverse(&g, l.first.y / kDegree, l.first.x / kDegree, l.second.y / kDegree, l.second.x / kDegree,
                         &distances[i], &azimuths[i], &azi2);
        }
    };
    ours();
    theirs();
    double distance = 0, azimuth = 0;
    std::size_t off = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double d = std::fabs(mine[i].distance - distances[i]);
        const double a = std::fabs(std::remainder(mine[i].azimuth / kDegree - azimuths[i], 360.0));
        // A NaN counts as a disagreement.
        if (!(d <= kMillimetre && a <= kAngleDegrees))
            ++off;
        distance = std::max(distance, std::isfinite(d) ? d : HUGE_VAL);
        azimuth = std::max(azimuth, std::isfinite(a) ? a : HUGE_VAL);
    }
    state.counters["max_diff_m"] = distance;
    state.counters["max_azimuth_diff_deg"] = azimuth;
    state.counters["tolerance_m"] = kMillimetre;
    if (off > 0)
        return vyk_beside_proj::Fail(
            state, std::to_string(off) + " of " + std::to_string(lines.size()) +
                       " lines differ from GeographicLib beyond 1 mm or 1e-9 degrees (by up to " +
                       vyk_beside_proj::Number(distance) + " m, " + vyk_beside_proj::Number(azimuth) + " degrees)");
    vyk_beside_proj::side_by_side tally;
    for (auto _ : state) {
        tally.time_ours(ours);
        benchmark::DoNotOptimize(mine.data());
        tally.time_peer(lines.size(), theirs);
        benchmark::DoNotOptimize(distances.data());
    }
    tally.largest = distance;
    tally.report(state);
}

// The direct problem on `lines` beside geod_direct, after checking the end
// points within 1 mm on the ground.
void GeodesicDirect(benchmark::State& state, const std::vector<line>& lines)
{
    const struct geod_geodesic g = ProjGeodesic();
    std::vector<geo2::point3> mine(lines.size());
    std::vector<double> latitudes(lines.size()), longitudes(lines.size());
    const auto ours = [&] {
        for (std::size_t i = 0; i < lines.size(); ++i)
            mine[i] = geo2::geodesic_direct_on_ellipsoid(Wgs84(), lines[i].first, lines[i].distance, lines[i].azimuth);
    };
    const auto theirs = [&] {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const line& l = lines[i];
            double azi2 = 0;
            geod_direct(&g, l.first.y / kDegree, l.first.x / kDegree, l.azimuth / kDegree, l.distance, &latitudes[i],
                        &longitudes[i], &azi2);
        }
    };
    ours();
    theirs();
    double largest = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double north = (mine[i].y / kDegree - latitudes[i]) * kDegree * Wgs84().a();
        const double east = std::remainder(mine[i].x / kDegree - longitudes[i], 360.0) * kDegree * Wgs84().a() *
                            std::cos(latitudes[i] * kDegree);
        const double d = std::hypot(north, east);
        largest = std::max(largest, std::isfinite(d) ? d : HUGE_VAL);
    }
    state.counters["max_diff_m"] = largest;
    state.counters["tolerance_m"] = kMillimetre;
    if (!(largest <= kMillimetre))
        return vyk_beside_proj::Fail(state, "end points differ from GeographicLib by " +
                                                vyk_beside_proj::Number(largest) + " m, beyond 1 mm");
    vyk_beside_proj::side_by_side tally;
    for (auto _ : state) {
        tally.time_ours(ours);
        benchmark::DoNotOptimize(mine.data());
        tally.time_peer(lines.size(), theirs);
        benchmark::DoNotOptimize(latitudes.data());
    }
    tally.largest = largest;
    tally.report(state);
}

void BM_GeodesicInverseLocal(benchmark::State& state)
{
    static const std::vector<line> lines = LocalLines();
    GeodesicInverse(state, lines);
}

void BM_GeodesicInverseGlobal(benchmark::State& state)
{
    static const std::vector<line> lines = GlobalLines();
    GeodesicInverse(state, lines);
}

void BM_GeodesicInverseNearlyAntipodal(benchmark::State& state)
{
    static const std::vector<line> lines = NearlyAntipodalLines();
    GeodesicInverse(state, lines);
}

void BM_GeodesicDirectLocal(benchmark::State& state)
{
    static const std::vector<line> lines = LocalLines();
    GeodesicDirect(state, lines);
}

void BM_GeodesicDirectGlobal(benchmark::State& state)
{
    static const std::vector<line> lines = GlobalLines();
    GeodesicDirect(state, lines);
}

// The datum operation through its contract; every point differs from the
// last, so the endpoints never answer from their cache.
void BM_GeodeticDatumOperationForward_Vyk(benchmark::State& state)
{
    const geo2::geodetic_datum datum = geo2::make_wgs84_datum();
    geo2::geodetic_datum_operation op(datum);
    geo2::position_item in(datum.name(), geo2::coordinate_kind::geographic_3d);
    RunPoints(state, GeographicPoints(), [&](const geo2::point3& p) {
        in.set_point(p);
        return op.forward(in).point();
    });
}

void BM_GeodeticDatumOperationInverse_Vyk(benchmark::State& state)
{
    const geo2::geodetic_datum datum = geo2::make_wgs84_datum();
    geo2::geodetic_datum_operation op(datum);
    geo2::position_item in(datum.name(), geo2::coordinate_kind::geocentric_metres);
    RunPoints(state, GeocentricPoints(), [&](const geo2::point3& p) {
        in.set_point(p);
        return op.inverse(in).point();
    });
}

BENCHMARK(BM_HelmertChain);
BENCHMARK(BM_GeographicToGeocentric);
BENCHMARK(BM_GeocentricToGeographic);
BENCHMARK(BM_GeodesicInverseLocal);
BENCHMARK(BM_GeodesicInverseGlobal);
BENCHMARK(BM_GeodesicInverseNearlyAntipodal);
BENCHMARK(BM_GeodesicDirectLocal);
BENCHMARK(BM_GeodesicDirectGlobal);
BENCHMARK(BM_GeodeticDatumOperationForward_Vyk);
BENCHMARK(BM_GeodeticDatumOperationInverse_Vyk);

} // namespace vyk_computations_bench
