// Saving and loading a drawing project of 100,000 records (90,000 POINTs with
// point attributes, 9,000 SETs of 10 of those points, 1,000 PLINEs), made
// from a fixed seed, to a file on the disk of the build folder. Reports
// records per second and bytes per record. Beside it, in the same run on the
// same disk: DXF export and import through cad_exchange, and dxflib's raw
// write of the same polylines straight from arrays and raw read of the
// exported file into an empty callback adapter (the peers of the ratios).
#include "cad/engine/attribute_definitions.h"
#include "cad/engine/drawing_engine.h"
#include "cad/engine/project_file.h"
#include "cad/exchange/cad_exchange.h"

#include "bench/bench_figures.h"

#include <benchmark/benchmark.h>
#include <dl_creationadapter.h>
#include <dl_dxf.h>
#include <dl_writer_ascii.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace de = Vyk::drawing_engine;

// Must stay ten times kSets: each SET takes its own run of ten points, so the last one, set 8,999,
// reads entries 89,990 to 89,999, the end of the arrays.
constexpr int kPoints = 90000;
constexpr int kSets = 9000;
constexpr int kPlines = 1000;
constexpr int kRecords = kPoints + kSets + kPlines;

// A relative name, so the file lands in the working directory and not in the TMPDIR folder that
// RunBenchmarks removes; BM_LoadProject deletes it. The process id keeps two runs in one directory
// apart.
const std::string& BenchFile()
{
    static const std::string path = "drawing_bench_" + std::to_string(::getpid()) + ".pro";
    return path;
}

// Built once, on the first call, so the cost falls outside the timed loops. Cases that save or
// select work on a copy, which leaves this one as built for the cases after them.
const de::Context& BenchProject()
{
    static const de::Context project = [] {
        de::Context c;
        const std::string defs = "drawing_bench_" + std::to_string(::getpid()) + ".adf";
        {
            // The inner scope closes the stream, so the definitions are flushed to disk before
            // LoadAttribDefFile opens the file by name.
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
        // NewPtRec hands back two values for each point: a number, by which SETs list their
        // elements, and a record, by which the attribute calls address it. The two are not
        // interchangeable.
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
            // Set s takes the points s * 10 to s * 10 + 9, so no point belongs to two SETs. The
            // call fills in `set`, which the loop below stores in each member's setrec attribute
            // as the link back.
            c.NewSetRec(0, 0, 10, numbers.data() + s * 10, set);
            for (int k = 0; k < 10; ++k)
                c.PutIntAttrib("PointTML", "setrec", records[s * 10 + k], 1, set);
        }
        for (int p = 0; p < kPlines; ++p) {
            // Four vertices as x, y pairs, matching the count of 4 passed to NewPlineRec.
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

// Called after the timed loop and while BenchFile() still exists, because the bytes per record
// come from the file's size on disk.
void Counters(benchmark::State& state)
{
    struct stat st
    {
    };
    ::stat(BenchFile().c_str(), &st);
    // An iteration-invariant rate is multiplied by the iterations and divided by the time: 10
    // iterations in 2 s give 100,000 * 10 / 2 = 500,000 records per second.
    state.counters["records_per_s"] =
        benchmark::Counter(static_cast<double>(kRecords), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes_per_record"] = static_cast<double>(st.st_size) / kRecords;
}

void BM_SaveProject(benchmark::State& state)
{
    // The copy is made before the loop, so only WriteProject is timed. Each iteration writes to
    // the same path.
    de::Context project = BenchProject();
    std::int32_t lock = 0;
    for (auto _ : state) {
        if (project.WriteProject(0, BenchFile(), lock) != de::kOk)
            state.SkipWithError("save failed");
    }
    Counters(state);
}
// Wall-clock time, because time spent waiting for the disk does not show in CPU time; the rate
// counters follow the same clock.
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadProject(benchmark::State& state)
{
    std::int32_t lock = 0;
    // Writes the file itself, untimed, so the case also works when a filter leaves BM_SaveProject
    // out.
    de::Context writer = BenchProject();
    writer.WriteProject(0, BenchFile(), lock);
    // --inject-fault: the saved project cut in half.
    if (bench_figures::FaultInjected()) {
        struct stat st
        {
        };
        ::stat(BenchFile().c_str(), &st);
        // Half a project must not load: ReadProject is then expected to return something other
        // than kOk, which fails the case and reaches the exit status.
        if (::truncate(BenchFile().c_str(), st.st_size / 2) != 0)
            state.SkipWithError("the project could not be cut");
    }
    for (auto _ : state) {
        // A new Context for each iteration, so no load meets records of the one before; its
        // construction and destruction are part of the measured time.
        de::Context project;
        if (project.ReadProject(BenchFile(), lock) != de::kOk)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(project);
    }
    // Has to come before the remove below, since it reads the file's size.
    Counters(state);
    std::remove(BenchFile().c_str());
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond)->UseRealTime();

// Written by the export, import and raw read cases, each for itself; BM_RawDxflibRead, registered
// last, deletes it.
const std::string& DxfFile()
{
    static const std::string path = "drawing_bench_" + std::to_string(::getpid()) + ".dxf";
    return path;
}

void BM_ExportDxf(benchmark::State& state)
{
    de::Context project = BenchProject();
    // Selecting changes the context, hence the copy above, and is done once so that the loop times
    // the export alone.
    project.SelectByView(0, de::kEveryKindMask, 0, 3, 0);
    std::int32_t value = 0;
    for (auto _ : state) {
        if (Vyk::cad_exchange::DwgOut(project, 1, 0, 0, DxfFile(), value) != de::kOk)
            state.SkipWithError("export failed");
    }
    state.counters["records_per_s"] =
        benchmark::Counter(static_cast<double>(kRecords), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ExportDxf)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same polylines as the export writes, straight from arrays.
void BM_RawDxflibWrite(benchmark::State& state)
{
    const de::Context& project = BenchProject();
    std::vector<std::vector<std::array<double, 2>>> lines;
    for (const de::Record& r : project.Model().records) {
        std::vector<std::array<double, 2>> v;
        if (r.kind == de::kSet) {
            for (const std::int32_t e : r.elements) {
                double x = 0, y = 0, z = 0;
                project.GetPtXyz(e, x, y, z);
                v.push_back({x, y});
            }
        } else if (r.kind == de::kPline) {
            // Coordinates lie as x, y pairs, so 8 values give 4 vertices; the i + 1 bound keeps a
            // lone last value from being read as a pair.
            for (std::size_t i = 0; i + 1 < r.coords.size(); i += 2)
                v.push_back({r.coords[i], r.coords[i + 1]});
        }
        // POINT records leave v empty and are dropped here. What remains is 9,000 SETs of 10
        // vertices and 1,000 PLINEs of 4: 10,000 polylines with 94,000 vertices, gathered before
        // the timing starts.
        if (!v.empty())
            lines.push_back(std::move(v));
    }
    // The prefix works because DxfFile() has no folder part, and it keeps this output from
    // overwriting the exported file.
    const std::string raw = "raw_" + DxfFile();
    for (auto _ : state) {
        DL_Dxf dxf;
        std::unique_ptr<DL_WriterA> w(dxf.out(raw.c_str(), DL_Codes::AC1015));
        dxf.writeHeader(*w);
        // writeHeader leaves the header section open for further variables, so it is closed here
        // before the tables begin.
        w->sectionEnd();
        w->sectionTables();
        dxf.writeVPort(*w);
        // The announced count of 1 matches the single writeLayer call; layer "0" is also the one
        // the polylines are put on.
        w->tableLayers(1);
        dxf.writeLayer(*w, DL_LayerData("0", 0), DL_Attributes(std::string(), 7, 100, "CONTINUOUS", 1.0));
        w->tableEnd();
        w->sectionEnd();
        w->sectionEntities();
        const DL_Attributes a("0", 256, -1, "BYLAYER", 1.0);
        for (const auto& v : lines) {
            // The vertex count goes out ahead of the vertices, so it must equal the number of
            // writeVertex calls that follow: 10 for a SET, 4 for a PLINE.
            dxf.writePolyline(*w, DL_PolylineData(static_cast<int>(v.size()), 0, 0, 0, 0.0), a);
            for (const auto& p : v)
                dxf.writeVertex(*w, DL_VertexData(p[0], p[1], 0.0, 0.0));
            dxf.writePolylineEnd(*w);
        }
        w->sectionEnd();
        dxf.writeObjects(*w);
        dxf.writeObjectsEnd(*w);
        w->dxfEOF();
        // Closing inside the iteration makes flushing the stream part of the measured write.
        w->close();
    }
    std::remove(raw.c_str());
}
BENCHMARK(BM_RawDxflibWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportDxf(benchmark::State& state)
{
    de::Context writer = BenchProject();
    writer.SelectByView(0, de::kEveryKindMask, 0, 3, 0);
    std::int32_t value = 0;
    Vyk::cad_exchange::DwgOut(writer, 1, 0, 0, DxfFile(), value);
    for (auto _ : state) {
        // Starts empty each time; importing into one context again and again would let its records
        // pile up.
        de::Context project;
        if (Vyk::cad_exchange::DwgIn(project, 1, 0, DxfFile()) != de::kOk)
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(project);
    }
}
BENCHMARK(BM_ImportDxf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawDxflibRead(benchmark::State& state)
{
    {
        // The block frees the project copy before the timed loop, which needs only the file.
        de::Context writer = BenchProject();
        writer.SelectByView(0, de::kEveryKindMask, 0, 3, 0);
        std::int32_t value = 0;
        Vyk::cad_exchange::DwgOut(writer, 1, 0, 0, DxfFile(), value);
    }
    for (auto _ : state) {
        // As the importer reads: the file through a stream.
        DL_CreationAdapter empty;
        DL_Dxf dxf;
        std::ifstream in(DxfFile(), std::ios::binary);
        if (!dxf.in(in, &empty))
            state.SkipWithError("read failed");
    }
    std::remove(DxfFile().c_str());
}
BENCHMARK(BM_RawDxflibRead)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Only BM_LoadProject acts on --inject-fault here, so a test of the fault must not filter that
    // case out.
    return bench_figures::RunBenchmarks(argc, argv, "drawing_bench");
}
