// The public road of a survey point on one thread, beside PROJ: a
// coordinate transform from WGS 72 geographic degrees to WGS 84 UTM zone 31N
// grid coordinates (position-vector Helmert, then the projection) and back
// with transform_checked, against proj_trans_generic on the same pipeline
// (unitconvert, cart on WGS 72, helmert, inverse cart on WGS 84, utm). Both
// sides run over the same million fixed-seed points per iteration, after a
// check that they agree within 1 mm; reported
// are points per second for both, their ratio, the largest difference in
// metres and heap allocations per point (counted by the operator new of the
// grid shift benchmark). Further cases: a repeated point (the manager's
// one-entry cache), a copy of the manager (its network rebuilt) and a clone
// of the coordinate transform.
#include "geo2/manager/coordinate_transform.h"
#include "geo2/manager/tests/network_fixtures.h"
#include "geo2/manager/transform_manager.h"

#include "bench/geodesy/beside_proj.h"

#include <random>
#include <vector>

namespace vyk_coordinate_transform_bench {

namespace geo2 = Vyk::geo2;

constexpr std::size_t kPoints = 1000000;
constexpr std::uint16_t kGeographicDegrees = 0x8212;
constexpr std::uint16_t kGrid = 0x802C;
// Metres per degree of latitude, to state angular differences on the ground.
constexpr double kMetresPerDegree = 111320.0;

const char* const kPipeline = "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
                              "+step +proj=cart +a=6378135 +rf=298.26 "
                              "+step +proj=helmert +z=4.5 +rz=0.554 +s=0.219 +convention=position_vector "
                              "+step +inv +proj=cart +ellps=WGS84 "
                              "+step +proj=utm +zone=31 +ellps=WGS84";

// Within zone 31 (0 to 6 degrees east), 40 to 70 degrees north, heights to 2 km.
std::vector<geo2::point3> ZonePoints()
{
    std::mt19937_64 random(31);
    std::uniform_real_distribution<double> lon(0.0, 6.0);
    std::uniform_real_distribution<double> lat(40.0, 70.0);
    std::uniform_real_distribution<double> height(0.0, 2000.0);
    std::vector<geo2::point3> points(kPoints);
    for (auto& p : points)
        p = {lon(random), lat(random), height(random)};
    return points;
}

geo2::coordinate_transform ConfiguredTransform()
{
    geo2::coordinate_transform t;
    geo2::transform_manager list;
    list.add(geo2::network_fixtures::utm31_manager());
    t.attach(list);
    t.set_endpoints("WGS 72", kGeographicDegrees, "", kGrid);
    return t;
}

void Run(benchmark::State& state, bool forward)
{
    geo2::coordinate_transform t = ConfiguredTransform();
    if (!t.is_valid())
        return vyk_beside_proj::Fail(state, "the coordinate transform is not configured");
    const vyk_beside_proj::proj_pipeline proj(kPipeline);

    std::vector<geo2::point3> input = ZonePoints();
    if (!forward)
        for (auto& p : input)
            p = t.transform(p);
    const vyk_beside_proj::beside b{
        proj.get(), forward ? PJ_FWD : PJ_INV, true, forward ? 1.0 : kMetresPerDegree, vyk_beside_proj::kMillimetre,
        ""};
    vyk_beside_proj::RunBeside(state, b, input,
                               [&](const std::vector<geo2::point3>& in, std::vector<geo2::point3>& out) {
                                   if (forward)
                                       for (std::size_t i = 0; i < in.size(); ++i)
                                           out[i] = t.transform(in[i]);
                                   else
                                       for (std::size_t i = 0; i < in.size(); ++i)
                                           out[i] = t.transform_checked(in[i]);
                               });
}

void BM_CoordinateTransformWgs72ToUtm31(benchmark::State& state)
{
    Run(state, true);
}

void BM_CoordinateTransformUtm31ToWgs72Checked(benchmark::State& state)
{
    Run(state, false);
}

// The same point again: the input and output positions answer at once.
void BM_CoordinateTransformRepeatedPoint(benchmark::State& state)
{
    geo2::coordinate_transform t = ConfiguredTransform();
    const geo2::point3 p{4.0, 55.0, 0.0};
    for (auto _ : state)
        benchmark::DoNotOptimize(t.transform(p));
}

// A copy rebuilds the network: datum, transformation and projection operations and the routes.
void BM_CoordinateManagerCopy(benchmark::State& state)
{
    const geo2::coordinate_manager manager = geo2::network_fixtures::utm31_manager();
    for (auto _ : state) {
        geo2::coordinate_manager copy(manager);
        benchmark::DoNotOptimize(copy.datum_operations.data());
    }
}

void BM_CoordinateTransformClone(benchmark::State& state)
{
    const geo2::coordinate_transform t = ConfiguredTransform();
    for (auto _ : state) {
        auto copy = t.clone();
        benchmark::DoNotOptimize(copy.get());
    }
}

BENCHMARK(BM_CoordinateTransformWgs72ToUtm31)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoordinateTransformUtm31ToWgs72Checked)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoordinateTransformRepeatedPoint);
BENCHMARK(BM_CoordinateManagerCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoordinateTransformClone)->Unit(benchmark::kMicrosecond);

} // namespace vyk_coordinate_transform_bench
