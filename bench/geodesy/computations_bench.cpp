// Points per second of the geodesy computations on one thread, each case
// beside PROJ on the same random points: the Helmert chain (geographic to
// geocentric, a position-vector Helmert, geocentric to geographic), the two
// geocentric conversions, the geodesic inverse and direct problems, and the
// geodetic datum operation (ours only). Before timing, each pair checks that
// both sides agree within 1 mm and 1e-9 degrees on its points and skips with
// an error otherwise. PROJ is only a yardstick here; no library links it.
#include "geo2/operations/affine.h"
#include "geo2/operations/geocentric.h"
#include "geo2/operations/geodesic.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/geodetic_datum_operation.h"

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
constexpr int kLines = 100000;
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

// Lines of up to about 30 degrees in each direction: never near-antipodal.
struct line
{
    geo2::point3 first;
    geo2::point3 second;
    double distance;
    double azimuth;
};

const std::vector<line>& Lines()
{
    static const std::vector<line> lines = [] {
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
    }();
    return lines;
}

// One PROJ context and transformation per case.
class proj_transformation
{
public:
    explicit proj_transformation(const char* definition)
        : context_(proj_context_create()), pj_(proj_create(context_, definition))
    {
    }
    ~proj_transformation()
    {
        proj_destroy(pj_);
        proj_context_destroy(context_);
    }
    proj_transformation(const proj_transformation&) = delete;
    proj_transformation& operator=(const proj_transformation&) = delete;

    bool valid() const { return pj_ != nullptr; }
    geo2::point3 apply(const geo2::point3& p, PJ_DIRECTION direction) const
    {
        const PJ_COORD out = proj_trans(pj_, direction, proj_coord(p.x, p.y, p.z, 0));
        return {out.xyzt.x, out.xyzt.y, out.xyzt.z};
    }

private:
    PJ_CONTEXT* context_;
    PJ* pj_;
};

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

bool GeographicAgree(const geo2::point3& a, const geo2::point3& b)
{
    return std::fabs(std::remainder(a.x - b.x, 2 * M_PI)) / kDegree < kAngleDegrees &&
           std::fabs(a.y - b.y) / kDegree < kAngleDegrees && std::fabs(a.z - b.z) < kMillimetre;
}

bool GeocentricAgree(const geo2::point3& a, const geo2::point3& b)
{
    return std::fabs(a.x - b.x) < kMillimetre && std::fabs(a.y - b.y) < kMillimetre &&
           std::fabs(a.z - b.z) < kMillimetre;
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

bool HelmertChainsAgree()
{
    static const bool agree = [] {
        geo2::combine ours = OurHelmertChain();
        proj_transformation theirs(kProjHelmertChain);
        if (!theirs.valid())
            return false;
        for (const auto& p : GeographicPoints())
            if (!GeographicAgree(ours.apply(p), theirs.apply(p, PJ_FWD)))
                return false;
        return true;
    }();
    return agree;
}

bool CartesianAgree()
{
    static const bool agree = [] {
        geo2::geographic_to_geocentric to_xyz(Wgs84());
        geo2::geocentric_to_geographic to_geo(Wgs84());
        proj_transformation theirs(kProjCartesian);
        if (!theirs.valid())
            return false;
        for (const auto& p : GeographicPoints()) {
            const geo2::point3 xyz = to_xyz.apply(p);
            if (!GeocentricAgree(xyz, theirs.apply(p, PJ_FWD)) ||
                !GeographicAgree(to_geo.apply(xyz), theirs.apply(xyz, PJ_INV)))
                return false;
        }
        return true;
    }();
    return agree;
}

void BM_HelmertChain_Vyk(benchmark::State& state)
{
    if (!HelmertChainsAgree())
        return state.SkipWithError("the Helmert chains disagree with PROJ");
    geo2::combine chain = OurHelmertChain();
    RunPoints(state, GeographicPoints(), [&](const geo2::point3& p) { return chain.apply(p); });
}

void BM_HelmertChain_Proj(benchmark::State& state)
{
    if (!HelmertChainsAgree())
        return state.SkipWithError("the Helmert chains disagree with PROJ");
    proj_transformation chain(kProjHelmertChain);
    RunPoints(state, GeographicPoints(), [&](const geo2::point3& p) { return chain.apply(p, PJ_FWD); });
}

void BM_GeographicToGeocentric_Vyk(benchmark::State& state)
{
    if (!CartesianAgree())
        return state.SkipWithError("the geocentric conversions disagree with PROJ");
    geo2::geographic_to_geocentric to_xyz(Wgs84());
    RunPoints(state, GeographicPoints(), [&](const geo2::point3& p) { return to_xyz.apply(p); });
}

void BM_GeographicToGeocentric_Proj(benchmark::State& state)
{
    if (!CartesianAgree())
        return state.SkipWithError("the geocentric conversions disagree with PROJ");
    proj_transformation cart(kProjCartesian);
    RunPoints(state, GeographicPoints(), [&](const geo2::point3& p) { return cart.apply(p, PJ_FWD); });
}

void BM_GeocentricToGeographic_Vyk(benchmark::State& state)
{
    if (!CartesianAgree())
        return state.SkipWithError("the geocentric conversions disagree with PROJ");
    geo2::geocentric_to_geographic to_geo(Wgs84());
    RunPoints(state, GeocentricPoints(), [&](const geo2::point3& p) { return to_geo.apply(p); });
}

void BM_GeocentricToGeographic_Proj(benchmark::State& state)
{
    if (!CartesianAgree())
        return state.SkipWithError("the geocentric conversions disagree with PROJ");
    proj_transformation cart(kProjCartesian);
    RunPoints(state, GeocentricPoints(), [&](const geo2::point3& p) { return cart.apply(p, PJ_INV); });
}

struct geod_geodesic ProjGeodesic()
{
    struct geod_geodesic g;
    geod_init(&g, Wgs84().a(), Wgs84().f());
    return g;
}

bool GeodesicsAgree()
{
    static const bool agree = [] {
        const struct geod_geodesic g = ProjGeodesic();
        for (const line& l : Lines()) {
            const geo2::distance_and_azimuth ours = geo2::geodesic_inverse_on_ellipsoid(Wgs84(), l.first, l.second);
            double s12 = 0, azi1 = 0, azi2 = 0;
            geod_inverse(&g, l.first.y / kDegree, l.first.x / kDegree, l.second.y / kDegree, l.second.x / kDegree, &s12,
                         &azi1, &azi2);
            if (std::fabs(ours.distance - s12) >= kMillimetre ||
                std::fabs(std::remainder(ours.azimuth / kDegree - azi1, 360.0)) >= kAngleDegrees)
                return false;
            const geo2::point3 end = geo2::geodesic_direct_on_ellipsoid(Wgs84(), l.first, l.distance, l.azimuth);
            double lat2 = 0, lon2 = 0;
            geod_direct(&g, l.first.y / kDegree, l.first.x / kDegree, l.azimuth / kDegree, l.distance, &lat2, &lon2,
                        &azi2);
            if (std::fabs(end.y / kDegree - lat2) >= kAngleDegrees ||
                std::fabs(std::remainder(end.x / kDegree - lon2, 360.0)) >= kAngleDegrees)
                return false;
        }
        return true;
    }();
    return agree;
}

void BM_GeodesicInverse_Vyk(benchmark::State& state)
{
    if (!GeodesicsAgree())
        return state.SkipWithError("the geodesics disagree with PROJ");
    for (auto _ : state)
        for (const line& l : Lines())
            benchmark::DoNotOptimize(geo2::geodesic_inverse_on_ellipsoid(Wgs84(), l.first, l.second));
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_GeodesicInverse_Proj(benchmark::State& state)
{
    if (!GeodesicsAgree())
        return state.SkipWithError("the geodesics disagree with PROJ");
    const struct geod_geodesic g = ProjGeodesic();
    for (auto _ : state) {
        for (const line& l : Lines()) {
            double s12 = 0, azi1 = 0, azi2 = 0;
            geod_inverse(&g, l.first.y / kDegree, l.first.x / kDegree, l.second.y / kDegree, l.second.x / kDegree, &s12,
                         &azi1, &azi2);
            benchmark::DoNotOptimize(s12);
            benchmark::DoNotOptimize(azi1);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_GeodesicDirect_Vyk(benchmark::State& state)
{
    if (!GeodesicsAgree())
        return state.SkipWithError("the geodesics disagree with PROJ");
    for (auto _ : state)
        for (const line& l : Lines())
            benchmark::DoNotOptimize(geo2::geodesic_direct_on_ellipsoid(Wgs84(), l.first, l.distance, l.azimuth));
    state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_GeodesicDirect_Proj(benchmark::State& state)
{
    if (!GeodesicsAgree())
        return state.SkipWithError("the geodesics disagree with PROJ");
    const struct geod_geodesic g = ProjGeodesic();
    for (auto _ : state) {
        for (const line& l : Lines()) {
            double lat2 = 0, lon2 = 0, azi2 = 0;
            geod_direct(&g, l.first.y / kDegree, l.first.x / kDegree, l.azimuth / kDegree, l.distance, &lat2, &lon2,
                        &azi2);
            benchmark::DoNotOptimize(lat2);
            benchmark::DoNotOptimize(lon2);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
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

BENCHMARK(BM_HelmertChain_Vyk);
BENCHMARK(BM_HelmertChain_Proj);
BENCHMARK(BM_GeographicToGeocentric_Vyk);
BENCHMARK(BM_GeographicToGeocentric_Proj);
BENCHMARK(BM_GeocentricToGeographic_Vyk);
BENCHMARK(BM_GeocentricToGeographic_Proj);
BENCHMARK(BM_GeodesicInverse_Vyk);
BENCHMARK(BM_GeodesicInverse_Proj);
BENCHMARK(BM_GeodesicDirect_Vyk);
BENCHMARK(BM_GeodesicDirect_Proj);
BENCHMARK(BM_GeodeticDatumOperationForward_Vyk);
BENCHMARK(BM_GeodeticDatumOperationInverse_Vyk);

} // namespace vyk_computations_bench
