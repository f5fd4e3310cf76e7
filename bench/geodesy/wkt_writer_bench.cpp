// The WKT writer on one thread: wkt_writer::write of the managers of two GDAL
// texts beside PROJ's proj_as_wkt (PJ_WKT1_GDAL) of the same CRSs, both timed
// in the same loop, after PROJ has read our text as the CRS it made of the
// original. Counters: µs per text of each side and the rate ratio (PROJ's
// time / ours; at least 1 meets the target).
#include "geo2/manager/coordinate_manager.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_writer.h"

#include "bench/geodesy/wkt_beside_proj.h"

#include "bench/bench_figures.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <chrono>
#include <string>

namespace {

namespace geo2 = Vyk::geo2;

// projinfo -q -o WKT1_GDAL --single-line EPSG:32631 (PROJ 9.1).
const char kWktWriter32631[] =
    R"(PROJCS["WGS 84 / UTM zone 31N",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",3],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Easting",EAST],AXIS["Northing",NORTH],AUTHORITY["EPSG","32631"]])";

// projinfo -q -o WKT1_GDAL --single-line EPSG:7405 (PROJ 9.1).
const char kWktWriter7405[] =
    R"(COMPD_CS["OSGB36 / British National Grid + ODN height",PROJCS["OSGB36 / British National Grid",GEOGCS["OSGB36",DATUM["Ordnance_Survey_of_Great_Britain_1936",SPHEROID["Airy 1830",6377563.396,299.3249646,AUTHORITY["EPSG","7001"]],AUTHORITY["EPSG","6277"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4277"]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",49],PARAMETER["central_meridian",-2],PARAMETER["scale_factor",0.9996012717],PARAMETER["false_easting",400000],PARAMETER["false_northing",-100000],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Easting",EAST],AXIS["Northing",NORTH],AUTHORITY["EPSG","27700"]],VERT_CS["ODN height",VERT_DATUM["Ordnance Datum Newlyn",2005,AUTHORITY["EPSG","5101"]],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Gravity-related height",UP],AUTHORITY["EPSG","5701"]],AUTHORITY["EPSG","7405"]])";

void WktWriterBesideProj(benchmark::State& state, const char* text)
{
    using clock = std::chrono::steady_clock;
    geo2::coordinate_manager manager;
    geo2::wkt_reader reader;
    PJ_CONTEXT* context = proj_context_create();
    PJ* crs = proj_create(context, text);
    if (!reader.read_text(text, manager, true) || crs == nullptr) {
        state.SkipWithError(("a side refused the text: " + reader.messages).c_str());
        proj_destroy(crs);
        proj_context_destroy(context);
        return;
    }
    const char* const options[] = {"MULTILINE=NO", nullptr};
    {
        geo2::wkt_writer writer(0);
        std::string ours = writer.write(manager, false);
        if (bench_figures::FaultInjected())
            vyk_wkt_beside_proj::Spoil(ours);
        std::string differs = vyk_wkt_beside_proj::Disagreement(context, ours, crs);
        if (differs.empty() && proj_as_wkt(context, crs, PJ_WKT1_GDAL, options) == nullptr)
            differs = "PROJ wrote no text";
        if (!differs.empty()) {
            state.SkipWithError(differs.c_str());
            proj_destroy(crs);
            proj_context_destroy(context);
            return;
        }
    }
    clock::duration ours{};
    clock::duration theirs{};
    for (auto _ : state) {
        const auto start = clock::now();
        {
            geo2::wkt_writer writer(0);
            benchmark::DoNotOptimize(writer.write(manager, false));
        }
        const auto middle = clock::now();
        // PROJ caches a CRS's text in the object: a fresh clone each time so
        // that both sides write from scratch.
        PJ* copy = proj_clone(context, crs);
        const auto cloned = clock::now();
        benchmark::DoNotOptimize(proj_as_wkt(context, copy, PJ_WKT1_GDAL, options));
        const auto written = clock::now();
        proj_destroy(copy);
        theirs += written - cloned;
        ours += middle - start;
    }
    proj_destroy(crs);
    proj_context_destroy(context);
    const double n = static_cast<double>(state.iterations());
    const double ours_us = std::chrono::duration<double, std::micro>(ours).count() / n;
    const double theirs_us = std::chrono::duration<double, std::micro>(theirs).count() / n;
    state.counters["ours_us"] = ours_us;
    state.counters["proj_us"] = theirs_us;
    state.counters["rate_ratio"] = ours_us > 0.0 ? theirs_us / ours_us : 0.0;
}

void BM_WktWriterWrite32631(benchmark::State& state)
{
    WktWriterBesideProj(state, kWktWriter32631);
}
BENCHMARK(BM_WktWriterWrite32631)->Unit(benchmark::kMicrosecond);

void BM_WktWriterWrite7405(benchmark::State& state)
{
    WktWriterBesideProj(state, kWktWriter7405);
}
BENCHMARK(BM_WktWriterWrite7405)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench_figures::RunBenchmarks(argc, argv, "wkt_writer_bench");
}
