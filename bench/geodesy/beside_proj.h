// Our transforms beside PROJ on the same fixed-seed points in the same run:
// the point generation, PROJ's data folder and pipelines, the check of both
// sides against each other before timing, the timing of both sides in one
// loop, the allocation count (the operator new that grid_shift_bench.cpp
// replaces for this program) and the counters every side-by-side benchmark
// of this program reports. A case whose results differ from PROJ's beyond
// its stated tolerance fails, and the program then exits non-zero.
#pragma once

#include "geo2/transforms/projections/map_projection.h"

#include "bench/bench_figures.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vyk_grid_shift_bench {
extern std::atomic<long long> allocations;
} // namespace vyk_grid_shift_bench

namespace vyk_beside_proj {

namespace geo2 = Vyk::geo2;

inline constexpr double kDegree = 0.017453292519943295;
inline constexpr std::size_t kPoints = 1000000;
// Radians as metres on the ground, to state an inverse's differences.
inline constexpr double kMetresPerRadian = 6378137.0;
// The tolerance of a case whose method is as precise as PROJ's.
inline constexpr double kMillimetre = 0.001;

// Stops the case with `message`; the program's reporter counts it, and the
// program then exits non-zero. Never fails.
inline void Fail(benchmark::State& state, const std::string& message)
{
    state.SkipWithError(message.c_str());
}

struct bench_case
{
    std::unique_ptr<geo2::map_projection> projection;
    std::string proj_definition;
    double lon_min, lon_max, lat_min, lat_max;
    // Heights drawn between 0 and this, compared as well when not 0.
    double height_max = 0.0;
    unsigned seed;
    // The largest difference from PROJ's inverse, in metres on the ground,
    // that the case accepts; wider than 1 mm only where one method is known
    // to be less precise, said in inverse_tolerance_note. Forward 1 mm.
    double inverse_tolerance_m = kMillimetre;
    std::string inverse_tolerance_note;
    // Where PROJ's forward is known to lose digits: replaces PROJ's results
    // at those points with the reference the check takes instead (the
    // reason at the case). Empty: PROJ everywhere.
    std::function<void(const std::vector<geo2::point3>& input, std::vector<PJ_COORD>& theirs)> forward_reference;
};

// Never fails.
inline std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// `count` points drawn evenly inside [x0, x1] x [y0, y1], all at height z,
// the same ones for the same seed. Never fails but for a failed allocation.
inline std::vector<geo2::point3> BoxPoints(double x0, double x1, double y0, double y1, double z, unsigned seed,
                                           std::size_t count)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> x(x0, x1);
    std::uniform_real_distribution<double> y(y0, y1);
    std::vector<geo2::point3> points(count);
    for (auto& p : points)
        p = {x(random), y(random), z};
    return points;
}

// kPoints radian points inside the case's box (degrees); heights only drawn
// when the case has them, so cases without heights see the same sequence.
// Never fails.
inline std::vector<geo2::point3> Points(const bench_case& c)
{
    std::mt19937_64 random(c.seed);
    std::uniform_real_distribution<double> lon(c.lon_min * kDegree, c.lon_max * kDegree);
    std::uniform_real_distribution<double> lat(c.lat_min * kDegree, c.lat_max * kDegree);
    std::uniform_real_distribution<double> height(0.0, c.height_max);
    std::vector<geo2::point3> points(kPoints);
    for (auto& p : points) {
        const double x = lon(random);
        const double y = lat(random);
        p = {x, y, c.height_max > 0.0 ? height(random) : 0.0};
    }
    return points;
}

// PROJ's grid folder: $VYK_PROJ_DATA_DIR, else where Debian's proj-data puts
// it. Never fails.
inline std::string ProjDataFolder()
{
    const char* folder = std::getenv("VYK_PROJ_DATA_DIR");
    return folder != nullptr ? folder : "/usr/share/proj";
}

// One PROJ definition in its own context, searching ProjDataFolder. ok() is
// false when PROJ refuses the definition.
class proj_pipeline
{
public:
    explicit proj_pipeline(const std::string& definition) : context_(proj_context_create())
    {
        const std::string folder = ProjDataFolder();
        const char* paths[] = {folder.c_str()};
        proj_context_set_search_paths(context_, 1, paths);
        pj_ = proj_create(context_, definition.c_str());
    }
    ~proj_pipeline()
    {
        proj_destroy(pj_);
        proj_context_destroy(context_);
    }
    proj_pipeline(const proj_pipeline&) = delete;
    proj_pipeline& operator=(const proj_pipeline&) = delete;
    // PROJ's error value when the point fails; never throws.
    PJ_COORD run(double x, double y, double z, PJ_DIRECTION direction) const
    {
        return proj_trans(pj_, direction, proj_coord(x, y, z, 0));
    }
    bool ok() const { return pj_ != nullptr; }
    PJ* get() const { return pj_; }

private:
    PJ_CONTEXT* context_;
    PJ* pj_ = nullptr;
};

// Never fails.
inline double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The totals of one side-by-side benchmark over its iterations.
struct side_by_side
{
    double ours_seconds = 0.0, proj_seconds = 0.0, largest = 0.0;
    long long allocations = 0, points = 0;

    // Times our pass over the points and counts its heap allocations. Never
    // fails itself; passes on what `pass` throws.
    template <class Pass>
    void time_ours(Pass&& pass)
    {
        const long long before = vyk_grid_shift_bench::allocations.load(std::memory_order_relaxed);
        const auto start = std::chrono::steady_clock::now();
        pass();
        ours_seconds += Seconds(start);
        allocations += vyk_grid_shift_bench::allocations.load(std::memory_order_relaxed) - before;
    }

    // Times PROJ over the same input (heights passed only `with_z`) into
    // `theirs`, sized like `input`, and counts the points. Never fails; PROJ's
    // refusals show as its error values in `theirs`.
    void time_proj(PJ* pj, PJ_DIRECTION direction, const std::vector<geo2::point3>& input,
                   std::vector<PJ_COORD>& theirs, bool with_z)
    {
        const std::size_t n = input.size();
        for (std::size_t i = 0; i < n; ++i)
            theirs[i] = proj_coord(input[i].x, input[i].y, with_z ? input[i].z : 0.0, 0.0);
        const auto start = std::chrono::steady_clock::now();
        proj_trans_generic(pj, direction, &theirs[0].xyzt.x, sizeof(PJ_COORD), n, &theirs[0].xyzt.y,
                           sizeof(PJ_COORD), n, with_z ? &theirs[0].xyzt.z : nullptr, with_z ? sizeof(PJ_COORD) : 0,
                           with_z ? n : 0, nullptr, 0, 0);
        proj_seconds += Seconds(start);
        points += static_cast<long long>(n);
    }

    // Times the peer's pass over `n` points (a peer other than
    // proj_trans_generic) and counts the points. Passes on what `pass` throws.
    template <class Pass>
    void time_peer(std::size_t n, Pass&& pass)
    {
        const auto start = std::chrono::steady_clock::now();
        pass();
        proj_seconds += Seconds(start);
        points += static_cast<long long>(n);
    }

    // Keeps the largest difference: x and y times `scale`, z in metres when
    // `with_z`; a point one side refuses or leaves NaN counts as infinitely
    // far. Never fails.
    void compare(const std::vector<geo2::point3>& mine, const std::vector<PJ_COORD>& theirs, double scale,
                 bool with_z)
    {
        largest = std::max(largest, LargestDifference(mine, theirs, scale, with_z));
    }

    // The same for one pass, longitudes compared modulo 2 pi when `scale`
    // turns radians into metres. Never fails.
    static double LargestDifference(const std::vector<geo2::point3>& mine, const std::vector<PJ_COORD>& theirs,
                                    double scale, bool with_z)
    {
        const auto far = [](double d) { return std::isfinite(d) ? d : std::numeric_limits<double>::infinity(); };
        const bool radians = scale == kMetresPerRadian;
        double found = 0.0;
        for (std::size_t i = 0; i < mine.size(); ++i) {
            const PJ_COORD& t = theirs[i];
            const double dx = mine[i].x - t.xyzt.x;
            found = std::max({found, far(std::fabs(radians ? std::remainder(dx, 2.0 * M_PI) : dx) * scale),
                              far(std::fabs(mine[i].y - t.xyzt.y) * scale)});
            if (with_z)
                found = std::max(found, far(std::fabs(mine[i].z - t.xyzt.z)));
        }
        return found;
    }

    double ours_rate() const { return ours_seconds > 0.0 ? points / ours_seconds : 0.0; }
    double proj_rate() const { return proj_seconds > 0.0 ? points / proj_seconds : 0.0; }
    double ratio() const { return proj_rate() > 0.0 ? ours_rate() / proj_rate() : 0.0; }

    // Never fails.
    void report(benchmark::State& state) const
    {
        state.SetItemsProcessed(points);
        state.counters["vyk_points_per_s"] = ours_rate();
        state.counters["proj_points_per_s"] = proj_rate();
        state.counters["vyk_over_proj"] = ratio();
        state.counters["max_diff_m"] = largest;
        state.counters["allocs_per_point"] = points > 0 ? static_cast<double>(allocations) / points : 0.0;
    }
};

// Runs PROJ once over `input` into `theirs` without timing. Never fails.
inline void ProjPass(PJ* pj, PJ_DIRECTION direction, const std::vector<geo2::point3>& input,
                     std::vector<PJ_COORD>& theirs, bool with_z)
{
    side_by_side untimed;
    untimed.time_proj(pj, direction, input, theirs, with_z);
}

// What a side-by-side case compares: PROJ's operation and direction, whether
// heights count, metres per unit of the outputs' x and y (kMetresPerRadian
// for geographic outputs in radians), and the tolerance with its reason.
struct beside
{
    PJ* pj;
    PJ_DIRECTION direction = PJ_FWD;
    bool with_z = false;
    double scale = 1.0;
    double tolerance_m = kMillimetre;
    std::string tolerance_note;
    // See bench_case::forward_reference; used by the check only.
    std::function<void(const std::vector<geo2::point3>& input, std::vector<PJ_COORD>& theirs)> reference = {};
};

// The check before timing: fails the case and returns false when our
// results differ from PROJ's beyond the tolerance. Never throws.
inline bool Agree(benchmark::State& state, const beside& b, const std::vector<geo2::point3>& mine,
                  const std::vector<PJ_COORD>& theirs)
{
    const double largest = side_by_side::LargestDifference(mine, theirs, b.scale, b.with_z);
    state.counters["tolerance_m"] = b.tolerance_m;
    if (!b.tolerance_note.empty())
        state.SetLabel("tolerance: " + b.tolerance_note);
    if (largest <= b.tolerance_m)
        return true;
    Fail(state,
         "differs from PROJ by " + Number(largest) + " m, beyond the tolerance of " + Number(b.tolerance_m) + " m");
    return false;
}

// One side-by-side case: `pass(input, mine)` runs ours over every point;
// checked against PROJ once, then both timed in turn in each iteration on
// the same points. Passes on what `pass` throws.
template <class Pass>
void RunBeside(benchmark::State& state, const beside& b, const std::vector<geo2::point3>& input, Pass&& pass)
{
    if (b.pj == nullptr)
        return Fail(state, "PROJ refuses the definition");
    std::vector<geo2::point3> mine(input.size());
    std::vector<PJ_COORD> theirs(input.size());
    pass(input, mine);
    ProjPass(b.pj, b.direction, input, theirs, b.with_z);
    if (b.reference)
        b.reference(input, theirs);
    // --inject-fault: one of our points a metre off.
    if (bench_figures::FaultInjected() && !mine.empty())
        mine.front().y += 1.0 / b.scale;
    if (!Agree(state, b, mine, theirs))
        return;
    side_by_side tally;
    for (auto _ : state) {
        tally.time_ours([&] { pass(input, mine); });
        benchmark::DoNotOptimize(mine.data());
        tally.time_proj(b.pj, b.direction, input, theirs, b.with_z);
        benchmark::DoNotOptimize(theirs.data());
    }
    tally.compare(mine, theirs, b.scale, b.with_z);
    tally.report(state);
}

// One direction of one projection case, called through transform& as the
// operations call it: both sides over the same points per iteration, after
// the check against PROJ. Fails the case when PROJ refuses the definition.
inline void Run(benchmark::State& state, bench_case (*make)(), bool forward)
{
    bench_case c = make();
    const proj_pipeline proj(c.proj_definition);
    std::unique_ptr<geo2::transform> ours_owner = forward ? c.projection->clone() : c.projection->inverse();
    geo2::transform& ours = *ours_owner;

    std::vector<geo2::point3> input = Points(c);
    if (!forward) {
        geo2::transform& there = *c.projection;
        for (auto& p : input)
            p = there.apply(p);
    }
    beside b{proj.get(), forward ? PJ_FWD : PJ_INV, c.height_max > 0.0,
             // Metres forward; the inverse's radians as metres on the ground.
             forward ? 1.0 : kMetresPerRadian, forward ? kMillimetre : c.inverse_tolerance_m,
             forward ? std::string() : c.inverse_tolerance_note, forward ? c.forward_reference : nullptr};
    RunBeside(state, b, input, [&](const std::vector<geo2::point3>& in, std::vector<geo2::point3>& out) {
        for (std::size_t i = 0; i < in.size(); ++i)
            out[i] = ours.apply(in[i]);
    });
}

} // namespace vyk_beside_proj
