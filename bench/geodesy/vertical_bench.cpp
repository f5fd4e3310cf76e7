// The vertical datum operation on one thread: a grid geoid model on an
// east/north metre lattice plus a fixed offset, forward (no owner needed) and
// inverse (through the owner double), with heap allocations per point counted
// by the operator new that grid_shift_bench.cpp replaces for this program.
#include "geo2/grids/fixed_shift_operation.h"
#include "geo2/grids/grid_shift_operation.h"
#include "geo2/grids/tests/grid_file_writers.h"
#include "geo2/grids/vertical_datum_operation.h"
#include "geo2/operations/tests/operation_test_doubles.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vyk_grid_shift_bench {
extern std::atomic<long long> allocations;
} // namespace vyk_grid_shift_bench

namespace vyk_vertical_bench {

namespace geo2 = Vyk::geo2;
// The grid, the offset, the operation and the input position all carry this one CRS id.
constexpr std::int32_t kCrs = 5;
constexpr int kBatch = 4096;

// A 201 x 201 lattice of 100 m cells over east 0..20 km, north 0..20 km.
struct vertical_setup {
    // Builds the whole chain in dependency order: grid file, the two models, then the operation
    // that combines them.
    vertical_setup()
    {
        geo2::test::grid_lattice g;
        // 201 nodes make 200 cells, hence 20 km a side.
        g.columns = 201;
        g.rows = 201;
        g.x_min = 0.0;
        g.y_min = 0.0;
        g.x_step = 100.0;
        g.y_step = 100.0;
        geo2::test::byte_writer w;
        // The header puts y before x and rows before columns; the cells follow it.
        w.put(g.y_min).put(g.x_min).put(g.y_step).put(g.x_step).put(g.rows).put(g.columns);
        geo2::test::put_cells<float>(g, true, true, [&](int i, int j) {
            // With both indices running from 0 to 200, the heights stay between 26 and 32 m.
            w.put(static_cast<float>(30.0 + 0.01 * i - 0.02 * j));
        });
        // The percent signs become random digits, so runs side by side do not share a file.
        file = (boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vyk-vbench-%%%%.gtx"))
                   .string();
        geo2::test::write_grid_file(file, w.bytes());
        grid = std::make_unique<geo2::grid_height_operation>(geo2::vertical_datum_operation::source_kind, 0, -1,
                                                              "gtx", geo2::scale3{}, 0.0, file);
        grid->set_crs_id(kCrs);
        offset = std::make_unique<geo2::fixed_shift_operation>(geo2::point3{0.0, 0.0, -0.5}, "H", kCrs);
        op.set_crs_id(kCrs);
        owner.adopt(op);
        // The operation is given plain pointers while the unique_ptr members keep ownership. Those
        // members are declared before op, so op is destroyed before the models it refers to.
        op.add_model_operation(grid.get());
        op.add_model_operation(offset.get());
        std::mt19937_64 random(7);
        // Points keep half a cell away from the lattice edge, so each has four nodes around it.
        std::uniform_real_distribution<double> coordinate(50.0, 19950.0);
        for (int n = 0; n < kBatch; ++n)
            points.push_back({coordinate(random), coordinate(random), 100.0});
    }
    ~vertical_setup()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        boost::system::error_code ignored;
        boost::filesystem::remove(file, ignored);
    }

    std::string file;
    std::unique_ptr<geo2::grid_height_operation> grid;
    std::unique_ptr<geo2::fixed_shift_operation> offset;
    geo2::vertical_datum_operation op;
    geo2::test_doubles::owner_double owner;
    std::vector<geo2::point3> points;
};

// Setup happens before the timed loop, so writing the file and drawing the points cost no measured
// time.
void run(benchmark::State& state, bool forward)
{
    vertical_setup setup;
    // The position's kind must suit the direction: source for forward, target for inverse. The one
    // item is reused for all points, so its construction is not counted.
    geo2::position_item in("", kCrs,
                           forward ? geo2::vertical_datum_operation::source_kind
                                   : geo2::vertical_datum_operation::target_kind);
    long long points = 0;
    long long allocations = 0;
    for (auto _ : state)
    {
        // The counter covers the whole program, so only its growth across this batch is added.
        // Relaxed order is enough for a plain count read on the thread that does the work.
        const long long before = vyk_grid_shift_bench::allocations.load(std::memory_order_relaxed);
        for (const auto& p : setup.points)
        {
            in.set_point(p);
            const auto& out = forward ? setup.op.forward(in) : setup.op.inverse(in);
            benchmark::DoNotOptimize(out.z);
        }
        allocations += vyk_grid_shift_bench::allocations.load(std::memory_order_relaxed) - before;
        points += kBatch;
    }
    state.SetItemsProcessed(points);
    // 4096 allocations in a batch of 4096 points would show as 1.0. The guard avoids dividing by
    // zero when no batch ran.
    state.counters["allocs_per_point"] = points > 0 ? static_cast<double>(allocations) / points : 0.0;
}

void BM_VerticalDatumForward(benchmark::State& state)
{
    run(state, true);
}
BENCHMARK(BM_VerticalDatumForward);

void BM_VerticalDatumInverse(benchmark::State& state)
{
    run(state, false);
}
BENCHMARK(BM_VerticalDatumInverse);

} // namespace vyk_vertical_bench
