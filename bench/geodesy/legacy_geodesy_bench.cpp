// The older geodesy library beside PROJ, one thread, side by side in one run:
// its series geodesics (GeodesicInverse, GeodesicDirect) beside GeographicLib's
// algorithm in PROJ (geod_inverse, geod_direct) on 1e5 lines up to 10,000 km
// that are not nearly antipodal, and the geocentric conversions of CEllipsoid
// beside PROJ's cart. Each case first checks agreement (geodesics: 1e-6 m,
// azimuths 1e-8 degrees; cart: 1 mm) and fails otherwise. The series method
// is not expected to reach GeographicLib's rate; the conversions aim at
// PROJ's rate forward, without a heap allocation per point.
#include "geodesy_legacy/ellipsoid.h"
#include "geodesy_legacy/geo_points.h"
#include "geodesy_legacy/geodesy_math.h"

#include "bench/geodesy/beside_proj.h"

#include <benchmark/benchmark.h>
#include <geodesic.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace vyk_legacy_geodesy_bench {

namespace geo2 = Vyk::geo2;

// Radians per degree. The geod_ functions work in degrees and the older library in radians, so
// values are converted wherever the two meet.
constexpr double kLegacyDegree = 0.017453292519943295;
constexpr std::size_t kLegacyLines = 100000;
// Metres; the limit for the distances of the inverse problem and for the end points of the direct
// one.
constexpr double kLegacyTolerance = 1e-6;
// The series azimuths come within 2.4e-9 degrees of GeographicLib's (0.01 mm over 10,000 km).
constexpr double kLegacyAzimuthDegrees = 1e-8;

const CEllipsoid& LegacyWgs84()
{
    // One shared object with a fixed address that lasts until the program ends, so the point
    // objects built with a pointer to it can be used anywhere in the run.
    static const CEllipsoid wgs84("WGS 84", 6378137.0, 0.0, 298.257223563, 1.0, 1.0);
    return wgs84;
}

struct geod_geodesic LegacyProjGeodesic()
{
    struct geod_geodesic g;
    // geod_init takes the flattening, not its inverse. Axis and flattening must equal those of
    // LegacyWgs84, or the comparison would measure two different ellipsoids.
    geod_init(&g, 6378137.0, 1.0 / 298.257223563);
    return g;
}

// Degrees throughout: start, azimuth and distance (1 km to 10,000 km), and
// the end point that geod_direct gives for them.
struct legacy_line
{
    double lat1, lon1, azimuth, distance, lat2, lon2;
};

const std::vector<legacy_line>& LegacyLines()
{
    // Built on the first call and then shared by the inverse and the direct benchmark, so making
    // the lines stays outside the timed loops.
    static const std::vector<legacy_line> lines = [] {
        const struct geod_geodesic g = LegacyProjGeodesic();
        std::mt19937_64 random(5050);
        // Drawing the sine of the latitude uniformly spreads the start points evenly over a sphere
        // instead of crowding them near the poles; the limit 0.98 keeps them within about 78.5
        // degrees. The longest line, 10,000 km, is about half the way to the antipode, which keeps
        // the lines clear of the nearly antipodal case.
        std::uniform_real_distribution<double> lon(-180, 180), sinLat(-0.98, 0.98), azimuth(0, 360),
            distance(1000, 1.0e7);
        std::vector<legacy_line> list(kLegacyLines);
        for (auto& l : list) {
            // The four values come from one generator in this order, so swapping these statements
            // would give different lines for the same seed.
            l.lat1 = std::asin(sinLat(random)) / kLegacyDegree;
            l.lon1 = lon(random);
            l.azimuth = azimuth(random);
            l.distance = distance(random);
            double azi2 = 0;
            // The end point is computed by GeographicLib's algorithm, so the inverse benchmark
            // gets lines whose length is known. The azimuth at the end is not used.
            geod_direct(&g, l.lat1, l.lon1, l.azimuth, l.distance, &l.lat2, &l.lon2, &azi2);
        }
        return list;
    }();
    return lines;
}

void BM_LegacyGeodesicInverse(benchmark::State& state)
{
    const auto& lines = LegacyLines();
    const struct geod_geodesic g = LegacyProjGeodesic();
    // The result arrays get their full size here, so that storing results allocates nothing while
    // the clock runs.
    std::vector<double> ours(lines.size()), ourAzimuths(lines.size()), theirs(lines.size()),
        theirAzimuths(lines.size());
    // The same two lambdas serve the agreement check and the timing, so the code that is timed is
    // the code that was checked.
    const auto runOurs = [&] {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const legacy_line& l = lines[i];
            double az2 = 0;
            // The conversion to radians happens inside the loop and so counts towards the older
            // library's time; PROJ's side takes the stored degrees directly. The azimuth comes
            // back in radians.
            GeodesicInverse(LegacyWgs84(), l.lat1 * kLegacyDegree, l.lon1 * kLegacyDegree, l.lat2 * kLegacyDegree,
                            l.lon2 * kLegacyDegree, kGeodesicTolerance, ours[i], ourAzimuths[i], az2);
        }
    };
    const auto runTheirs = [&] {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const legacy_line& l = lines[i];
            double azi2 = 0;
            geod_inverse(&g, l.lat1, l.lon1, l.lat2, l.lon2, &theirs[i], &theirAzimuths[i], &azi2);
        }
    };
    // One untimed pass of both sides fills the arrays for the check.
    runOurs();
    runTheirs();
    double distance = 0, azimuth = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double d = std::fabs(ours[i] - theirs[i]);
        // remainder brings the difference into -180 to 180 degrees, so that azimuths on both sides
        // of north compare as close: 359.999 against 0.001 gives -0.002, not 359.998.
        const double a = std::fabs(std::remainder(ourAzimuths[i] / kLegacyDegree - theirAzimuths[i], 360.0));
        // std::max(distance, d) would keep the old value if d were NaN, since a comparison with
        // NaN is false. Turning a result that is not finite into HUGE_VAL makes the check below
        // fail instead.
        distance = std::max(distance, std::isfinite(d) ? d : HUGE_VAL);
        azimuth = std::max(azimuth, std::isfinite(a) ? a : HUGE_VAL);
    }
    state.counters["max_diff_m"] = distance;
    state.counters["max_azimuth_diff_deg"] = azimuth;
    state.counters["tolerance_m"] = kLegacyTolerance;
    // Both limits have to hold before anything is timed; a fast but wrong result ends the case
    // here.
    if (!(distance <= kLegacyTolerance && azimuth <= kLegacyAzimuthDegrees))
        return vyk_beside_proj::Fail(state, "differs from GeographicLib by " + vyk_beside_proj::Number(distance) +
                                                " m, " + vyk_beside_proj::Number(azimuth) + " degrees");
    vyk_beside_proj::side_by_side tally;
    // Both sides run in turn within each iteration, so a change in the machine's speed during the
    // run affects them alike.
    for (auto _ : state) {
        tally.time_ours(runOurs);
        benchmark::DoNotOptimize(ours.data());
        tally.time_peer(lines.size(), runTheirs);
        benchmark::DoNotOptimize(theirs.data());
    }
    // The tally receives the distance difference; the azimuth difference is reported through its
    // own counter.
    tally.largest = distance;
    tally.report(state);
}

void BM_LegacyGeodesicDirect(benchmark::State& state)
{
    const auto& lines = LegacyLines();
    const struct geod_geodesic g = LegacyProjGeodesic();
    std::vector<double> ourLat(lines.size()), ourLon(lines.size()), theirLat(lines.size()), theirLon(lines.size());
    const auto runOurs = [&] {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const legacy_line& l = lines[i];
            double back = 0;
            // Start, azimuth and end point are radians on this side. The azimuth returned in back
            // is not compared.
            GeodesicDirect(LegacyWgs84(), l.lat1 * kLegacyDegree, l.lon1 * kLegacyDegree, l.azimuth * kLegacyDegree,
                           l.distance, kGeodesicTolerance, ourLat[i], ourLon[i], back);
        }
    };
    const auto runTheirs = [&] {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const legacy_line& l = lines[i];
            double azi2 = 0;
            geod_direct(&g, l.lat1, l.lon1, l.azimuth, l.distance, &theirLat[i], &theirLon[i], &azi2);
        }
    };
    runOurs();
    runTheirs();
    double largest = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Degrees to metres along the meridian, with the equatorial radius as a sphere, which is
        // close enough for tiny differences: 1e-11 degrees gives about 1.1e-6 m, just over the
        // tolerance.
        const double north = (ourLat[i] / kLegacyDegree - theirLat[i]) * kLegacyDegree * 6378137.0;
        // remainder makes 180 and -180 degrees the same longitude, and the cosine of the latitude
        // accounts for the meridians drawing together towards the poles.
        const double east = std::remainder(ourLon[i] / kLegacyDegree - theirLon[i], 360.0) * kLegacyDegree * 6378137.0 *
                            std::cos(theirLat[i] * kLegacyDegree);
        const double d = std::hypot(north, east);
        // As in the inverse case, a result that is not finite must not slip past std::max.
        largest = std::max(largest, std::isfinite(d) ? d : HUGE_VAL);
    }
    state.counters["max_diff_m"] = largest;
    state.counters["tolerance_m"] = kLegacyTolerance;
    if (!(largest <= kLegacyTolerance))
        return vyk_beside_proj::Fail(state, "end points differ from GeographicLib by " +
                                                vyk_beside_proj::Number(largest) + " m");
    vyk_beside_proj::side_by_side tally;
    for (auto _ : state) {
        tally.time_ours(runOurs);
        benchmark::DoNotOptimize(ourLat.data());
        tally.time_peer(lines.size(), runTheirs);
        benchmark::DoNotOptimize(theirLat.data());
    }
    tally.largest = largest;
    tally.report(state);
}

// Geographic points in radians (x longitude, y latitude, z height).
const std::vector<geo2::point3>& LegacyGeographicPoints()
{
    // The latitudes stop at 85 degrees, short of the poles, where longitude has no meaning. The
    // heights are 0.
    static const std::vector<geo2::point3> points =
        vyk_beside_proj::BoxPoints(-M_PI, M_PI, -85 * kLegacyDegree, 85 * kLegacyDegree, 0.0, 5051, 4096);
    return points;
}

const std::vector<geo2::point3>& LegacyGeocentricPoints()
{
    static const std::vector<geo2::point3> points = [] {
        std::vector<geo2::point3> list;
        CGeographicPoint in(&LegacyWgs84());
        CGeocentricPoint out(&LegacyWgs84());
        std::mt19937_64 random(5052);
        // The shared geographic points have height 0, so heights are drawn here to give the
        // inverse conversion points below and above the ellipsoid.
        std::uniform_real_distribution<double> height(-100, 3000);
        for (const auto& p : LegacyGeographicPoints()) {
            in.Latitude = p.y;
            in.Longitude = p.x;
            in.Height = height(random);
            // The older library computes these positions, but both sides then receive the same
            // ones, so the benchmark compares two inverse conversions of equal input and not a
            // round trip.
            LegacyWgs84().GeographicToGeocentric(in, out);
            list.push_back({out.X, out.Y, out.Z});
        }
        return list;
    }();
    return points;
}

void BM_LegacyGeographicToGeocentric(benchmark::State& state)
{
    const vyk_beside_proj::proj_pipeline proj("+proj=cart +ellps=WGS84");
    vyk_beside_proj::beside b{proj.get(), PJ_FWD, true, 1.0, vyk_beside_proj::kMillimetre, {}};
    vyk_beside_proj::RunBeside(state, b, LegacyGeographicPoints(),
                               [](const std::vector<geo2::point3>& input, std::vector<geo2::point3>& output) {
                                   // The two point objects are made once per pass and refilled for
                                   // each point, which keeps their construction out of the loop.
                                   CGeographicPoint in(&LegacyWgs84());
                                   CGeocentricPoint out(&LegacyWgs84());
                                   for (std::size_t i = 0; i < input.size(); ++i) {
                                       in.Longitude = input[i].x;
                                       in.Latitude = input[i].y;
                                       in.Height = input[i].z;
                                       LegacyWgs84().GeographicToGeocentric(in, out);
                                       output[i] = {out.X, out.Y, out.Z};
                                   }
                               });
}

void BM_LegacyGeocentricToGeographic(benchmark::State& state)
{
    const vyk_beside_proj::proj_pipeline proj("+proj=cart +ellps=WGS84");
    // Longitude and latitude come out in radians, so the factor turns their differences into
    // metres before they are held against the millimetre.
    vyk_beside_proj::beside b{proj.get(), PJ_INV, true, vyk_beside_proj::kMetresPerRadian, vyk_beside_proj::kMillimetre, {}};
    vyk_beside_proj::RunBeside(state, b, LegacyGeocentricPoints(),
                               [](const std::vector<geo2::point3>& input, std::vector<geo2::point3>& output) {
                                   CGeocentricPoint in(&LegacyWgs84());
                                   CGeographicPoint out(&LegacyWgs84());
                                   for (std::size_t i = 0; i < input.size(); ++i) {
                                       in.X = input[i].x;
                                       in.Y = input[i].y;
                                       in.Z = input[i].z;
                                       LegacyWgs84().GeocentricToGeographic(in, out);
                                       // Longitude first, as PROJ's cart returns it in the inverse
                                       // direction.
                                       output[i] = {out.Longitude, out.Latitude, out.Height};
                                   }
                               });
}

// A geodesic pass covers 100,000 lines and is shown in milliseconds; a geocentric pass covers 4096
// points and is shown in microseconds.
BENCHMARK(BM_LegacyGeodesicInverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyGeodesicDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyGeographicToGeocentric)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LegacyGeocentricToGeographic)->Unit(benchmark::kMicrosecond);

} // namespace vyk_legacy_geodesy_bench
