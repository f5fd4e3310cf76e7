// A session's main line with a wing line of a 100-section route (an arc every
// fifth section) beside the same call building the plain copy; and the repair
// of SET points over a project of 100,000 records (90,000 POINTs, 9,000 SETs
// of 10 of them, 1,000 PLINEs) from a fixed seed.
#include "cad/drawing/drawing_messages.h"
#include "cad/drawing/tm_project_file.h"
#include "cad/line_files/drawing_lines.h"
#include "survey/session.h"

#include "bench/bench_figures.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// A route of 100 sections end to end along y: section i runs from 100 * i to 100 * i + 100, with
// the same values as its kp, so the last one ends at 10,000.
CSurveyLine Route()
{
    std::vector<SectionDefinition> sections;
    double y = 0.0;
    // --inject-fault: the route's last section lost.
    const int count = bench_figures::FaultInjected() ? 99 : 100;
    for (int i = 0; i < count; ++i) {
        SectionDefinition d;
        d.startY = y;
        d.endY = y + 100.0;
        d.startKp = y;
        d.endKp = y + 100.0;
        // Picks i = 4, 9, up to 99, which makes 20 arcs of radius 400; the other 80 sections keep
        // radius 0.
        d.radius = i % 5 == 4 ? 400.0 : 0.0;
        sections.push_back(d);
        y += 100.0;
    }
    CSurveyLine line("/routes.pro", "R1", CSurveyLine::KIND_ROUTE, 1, Vyk::color{1, 1, 0, 1});
    line.BuildSections(&sections);
    return line;
}

void MainLineSession(CSession& session, double offset)
{
    session.AddLine(Route(), -1);
    CSession::sAddMainLine d = CSession::NewMainLineDescriptor();
    std::strcpy(d.szPath, "/routes.pro");
    d.nRecNo = 1;
    d.nKind = CSurveyLine::KIND_ROUTE;
    d.nWingOffset = 1;
    d.dWingOffset = offset;
    session.SetMainLineDescriptor(1, d);
}

void BM_UpdateCurrentLine(benchmark::State& state, double offset)
{
    // Declared before the session, which is handed its address, so that it is destroyed after the
    // session.
    Vyk::cad::CDrawingLineSources sources;
    CSession session;
    session.SetWingLineBuilder(&sources);
    MainLineSession(session, offset);
    for (auto _ : state) {
        session.UpdateCurrentLine();
        benchmark::DoNotOptimize(session.GetMainLine(1));
    }
    // Looks at the line left by the last iteration, outside the timing. Wing line and plain copy
    // must both have the route's 100 sections; the 99 of an injected fault fail here. The null
    // test comes first because the count is read through the pointer.
    if (session.GetMainLine(1) == nullptr || session.GetMainLine(1)->GetSectionCount() != 100)
        state.SkipWithError("main line not built");
}
// Offset 150 is beyond the limit of 100: the plain copy.
BENCHMARK_CAPTURE(BM_UpdateCurrentLine, wing_line, 25.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UpdateCurrentLine, plain_copy, 150.0)->Unit(benchmark::kMillisecond);

void BM_CleanUpSetPoints(benchmark::State& state)
{
    CTMProjectFile project(nullptr, true, false, false);
    // Checked before the costly building of the records: without the definitions the case ends as
    // failed and never enters the loop.
    if (!project.AttributeDefinitionsLoaded()) {
        state.SkipWithError("Tarnwick.adf not beside the benchmark");
        return;
    }
    auto& engine = project.Engine();
    std::mt19937_64 random(20261214);
    std::uniform_real_distribution<double> coordinate(0.0, 100000.0);
    constexpr int kPoints = 90000, kSets = 9000, kPlines = 1000;
    std::vector<std::int32_t> numbers(kPoints), records(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        engine.NewPtRec(coordinate(random), coordinate(random), coordinate(random) * 0.001, 0, 0, 0, numbers[i],
                        records[i]);
        project.PutPointAttributeValues(records[i], i * 0.01, 0, 0, 0, 0, 0);
    }
    for (int s = 0; s < kSets; ++s) {
        std::int32_t set = 0;
        // Unlike the project in drawing_bench.cpp, no set number is written to the points here;
        // ten consecutive point numbers go to each SET.
        engine.NewSetRec(0, 0, 10, numbers.data() + s * 10, set);
    }
    for (int p = 0; p < kPlines; ++p) {
        double pairs[8];
        for (double& v : pairs)
            v = coordinate(random);
        std::int32_t pline = 0;
        engine.NewPlineRec(0, 0, 4, pairs, pline);
    }
    // All iterations work on the same project, so a later pass starts from what the earlier ones
    // left. Building it again inside the loop would put that cost into the time.
    for (auto _ : state)
        project.CleanUpSetPoints();
    state.counters["records_per_s"] =
        benchmark::Counter(kPoints + kSets + kPlines, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CleanUpSetPoints)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The injected fault acts through Route(), so it shows only when a BM_UpdateCurrentLine case
    // is among those chosen.
    return bench_figures::RunBenchmarks(argc, argv, "wing_line_bench");
}
