// The older library's setup builder: BuildAndInitialize of the project of the
// transformer's conversion tests (International 1924 survey datum, WGS 84
// linked by a translation, UTM 31N), as a header list, silent. Reported alone:
// the set-up runs once per project, not per point.
#include "geodesy_legacy/datum_trafo.h"
#include "geodesy_legacy/tests/setup_project.h"

#include <benchmark/benchmark.h>

namespace vyk_legacy_setup_builder_bench {

void BM_LegacyBuildAndInitialize(benchmark::State& state)
{
    CHdrList headers;
    legacy_test::AddEndToEndProject(headers);
    CDatumTrafo keeper(&headers, nullptr, -1, -1, 0);
    if (keeper.GetState() != 2) {
        state.SkipWithError("the project does not build");
        return;
    }
    for (auto _ : state) {
        CDatumTrafo trafo;
        trafo.BuildAndInitialize(&headers, nullptr, -1, -1, 0);
        benchmark::DoNotOptimize(trafo.GetState());
    }
}
BENCHMARK(BM_LegacyBuildAndInitialize)->Unit(benchmark::kMicrosecond);

} // namespace vyk_legacy_setup_builder_bench
