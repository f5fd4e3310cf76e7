// DXF import at one and four times a file's size, for the shapes whose
// import once took time growing with the square of the file: an MTEXT of
// chunks of 500 paragraph breaks, LWPOLYLINEs each with a vertex count of the
// file's groups, SPLINEs without a knot count of their own after one of
// many knots, a table of many layers and points each on a layer of its own.
// Reports the CPU time of each size and, at the end, the ratio of the two
// times per shape (medians of the repetitions): near 4 where time grows with
// the file, 16 where it grows with its square. Checks that the MTEXT's
// paragraph breaks become line ends; the other shapes are reported as read or
// refused.
#include "cad/engine/drawing_engine.h"
#include "cad/exchange/cad_exchange.h"
#include "cad/exchange/tests/dxf_growth_shapes.h"

#include "bench/bench_figures.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace {

namespace de = Vyk::drawing_engine;
namespace growth = Vyk::cad_exchange::growth_shapes;

struct Shape
{
    const char* name;
    std::string (*make)(std::size_t bytes);
    std::size_t smallBytes;
    bool mtext;
};
const Shape kShapes[] = {
    {"mtext", growth::MTextOfParagraphBreaks, 256u << 10, true},
    {"lwpolylines", growth::LwpolylinesCountedAsTheFile, 450u << 10, false},
    {"splines", growth::SplinesWithoutTheirKnotCount, 256u << 10, false},
    {"layers", growth::LayerTable, 256u << 10, false},
    {"layered-points", growth::PointsOnLayersOfTheirOwn, 256u << 10, false},
};
constexpr int kFactors[] = {1, 4};

std::string CaseName(const Shape& shape, int factor)
{
    return std::string("BM_DxfImportGrowth/") + shape.name + "/x" + std::to_string(factor);
}

// Whether the one TEXT record the MTEXT became begins with the line end of
// its first paragraph break.
bool MTextBreaksBecameLineEnds(const de::Context& context)
{
    for (const de::Record& record : context.Model().records) {
        if (record.kind == de::kText)
            return record.text.rfind("\n\n", 0) == 0;
    }
    return false;
}

void BM_DxfImportGrowth(benchmark::State& state, const Shape& shape, int factor)
{
    std::string bytes = shape.make(shape.smallBytes * static_cast<std::size_t>(factor));
    // --inject-fault: the MTEXT's first paragraph break spoiled into text
    // ("\Q" would be another code, which goes too).
    if (shape.mtext && bench_figures::FaultInjected())
        bytes[bytes.find("\\P")] = '/';
    std::int32_t status = de::kOk;
    for (auto _ : state) {
        de::Context context;
        status = Vyk::cad_exchange::ImportDxfBytes(context, 0, bytes);
        if (shape.mtext && (status != de::kOk || !MTextBreaksBecameLineEnds(context))) {
            state.SkipWithError("the MTEXT's paragraph breaks did not become line ends");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    state.SetLabel(status == de::kOk ? "read" : "refused");
}

void PrintRatios()
{
    for (const Shape& shape : kShapes) {
        double seconds[2] = {};
        std::size_t bytes[2] = {};
        for (int i = 0; i < 2; ++i) {
            bytes[i] = shape.make(shape.smallBytes * static_cast<std::size_t>(kFactors[i])).size();
            const double rate = bench_figures::MedianReported(CaseName(shape, kFactors[i]));
            seconds[i] = rate > 0 ? static_cast<double>(bytes[i]) / rate : 0.0;
        }
        if (seconds[0] > 0 && seconds[1] > 0)
            std::printf("DXF import %s: %zu bytes %.4g ms, %zu bytes %.4g ms, ratio %.2f (CPU time, median of %d "
                        "repetitions)\n",
                        shape.name, bytes[0], seconds[0] * 1e3, bytes[1], seconds[1] * 1e3, seconds[1] / seconds[0],
                        bench_figures::kRepetitions);
    }
}

} // namespace

int main(int argc, char** argv)
{
    for (const Shape& shape : kShapes) {
        for (const int factor : kFactors) {
            benchmark::RegisterBenchmark(CaseName(shape, factor).c_str(), BM_DxfImportGrowth, shape, factor)
                ->Repetitions(bench_figures::kRepetitions)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return bench_figures::RunBenchmarks(argc, argv, "dxf_growth_bench", PrintRatios);
}
