// Saving and loading a drawing project of 100,000 records (90,000 POINTs with
// point attributes, 9,000 SETs of 10 of those points, 1,000 PLINEs), made
// from a fixed seed, to a file on the disk of the build folder. Reports
// records per second and bytes per record. The DXF side comes later, beside it.
#include "cad/engine/attribute_definitions.h"
#include "cad/engine/drawing_engine.h"
#include "cad/engine/project_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace de = Vyk::drawing_engine;

constexpr int kPoints = 90000;
constexpr int kSets = 9000;
constexpr int kPlines = 1000;
constexpr int kRecords = kPoints + kSets + kPlines;

const std::string& BenchFile()
{
    static const std::string path = "drawing_bench_" + std::to_string(::getpid()) + ".pro";
    return path;
}

const de::Context& BenchProject()
{
    static const de::Context project = [] {
        de::Context c;
        const std::string defs = "drawing_bench_" + std::to_string(::getpid()) + ".adf";
        {
            std::ofstream out(defs);
            out << R"({"format":"vyk-attribute-definitions","version":1,"sets":[
              {"name":"PointTML","attributes":[{"name":"kp","type":"double"},{"name":"radius1","type":"double"},
               {"name":"radius2","type":"double"},{"name":"attr1","type":"double"},{"name":"attr2","type":"double"},
               {"name":"setrec","type":"int32"}]}]})";
        }
        if (c.LoadAttribDefFile(defs) != de::kOk)
            std::abort();
        std::remove(defs.c_str());
        std::mt19937_64 random(20261214);
        std::uniform_real_distribution<double> coordinate(0.0, 100000.0);
        std::vector<std::int32_t> numbers(kPoints), records(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            c.NewPtRec(coordinate(random), coordinate(random), coordinate(random) * 0.001, 0, 0, 0, numbers[i],
                       records[i]);
            c.PutDblAttrib("PointTML", "kp", records[i], 1, i * 0.01);
            c.PutDblAttrib("PointTML", "radius1", records[i], 1, 0.0);
            c.PutDblAttrib("PointTML", "radius2", records[i], 1, 0.0);
            c.PutDblAttrib("PointTML", "attr1", records[i], 1, coordinate(random));
            c.PutDblAttrib("PointTML", "attr2", records[i], 1, coordinate(random));
        }
        for (int s = 0; s < kSets; ++s) {
            std::int32_t set = 0;
            c.NewSetRec(0, 0, 10, numbers.data() + s * 10, set);
            for (int k = 0; k < 10; ++k)
                c.PutIntAttrib("PointTML", "setrec", records[s * 10 + k], 1, set);
        }
        for (int p = 0; p < kPlines; ++p) {
            double pairs[8];
            for (double& v : pairs)
                v = coordinate(random);
            std::int32_t pline = 0;
            c.NewPlineRec(0, 0, 4, pairs, pline);
        }
        return c;
    }();
    return project;
}

void Counters(benchmark::State& state)
{
    struct stat st
    {
    };
    ::stat(BenchFile().c_str(), &st);
    state.counters["records_per_s"] =
        benchmark::Counter(static_cast<double>(kRecords), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes_per_record"] = static_cast<double>(st.st_size) / kRecords;
}

void BM_SaveProject(benchmark::State& state)
{
    de::Context project = BenchProject();
    std::int32_t lock = 0;
    for (auto _ : state) {
        if (project.WriteProject(0, BenchFile(), lock) != de::kOk)
            state.SkipWithError("save failed");
    }
    Counters(state);
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadProject(benchmark::State& state)
{
    std::int32_t lock = 0;
    de::Context writer = BenchProject();
    writer.WriteProject(0, BenchFile(), lock);
    for (auto _ : state) {
        de::Context project;
        if (project.ReadProject(BenchFile(), lock) != de::kOk)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(project);
    }
    Counters(state);
    std::remove(BenchFile().c_str());
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
