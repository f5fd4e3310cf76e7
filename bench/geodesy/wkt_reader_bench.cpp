// The WKT reader on one thread: read_text_into with building (the survey
// line's path) of two GDAL texts beside PROJ's proj_create of the same text,
// both timed in the same loop, after what we read, written again, is the CRS
// PROJ read. Counters: µs per text of each side and the rate ratio (PROJ's
// time / ours; at least 1 meets the target).
#include "geo2/manager/transform_manager.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_writer.h"

#include "bench/geodesy/wkt_beside_proj.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <chrono>
#include <string>

namespace {

namespace geo2 = Vyk::geo2;

// projinfo -q -o WKT1_GDAL --single-line EPSG:32631 (PROJ 9.1).
const char kWktReader32631[] =
    R"(PROJCS["WGS 84 / UTM zone 31N",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",3],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Easting",EAST],AXIS["Northing",NORTH],AUTHORITY["EPSG","32631"]])";

// projinfo -q -o WKT1_GDAL --single-line EPSG:7405 (PROJ 9.1).
const char kWktReader7405[] =
    R"(COMPD_CS["OSGB36 / British National Grid + ODN height",PROJCS["OSGB36 / British National Grid",GEOGCS["OSGB36",DATUM["Ordnance_Survey_of_Great_Britain_1936",SPHEROID["Airy 1830",6377563.396,299.3249646,AUTHORITY["EPSG","7001"]],AUTHORITY["EPSG","6277"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4277"]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",49],PARAMETER["central_meridian",-2],PARAMETER["scale_factor",0.9996012717],PARAMETER["false_easting",400000],PARAMETER["false_northing",-100000],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Easting",EAST],AXIS["Northing",NORTH],AUTHORITY["EPSG","27700"]],VERT_CS["ODN height",VERT_DATUM["Ordnance Datum Newlyn",2005,AUTHORITY["EPSG","5101"]],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Gravity-related height",UP],AUTHORITY["EPSG","5701"]],AUTHORITY["EPSG","7405"]])";

void WktReaderBesideProj(benchmark::State& state, const char* text)
{
    using clock = std::chrono::steady_clock;
    PJ_CONTEXT* context = proj_context_create();
    {
        geo2::transform_manager list;
        geo2::wkt_reader reader;
        PJ* crs = proj_create(context, text);
        std::string differs;
        if (!reader.read_text_into(text, list, true) || crs == nullptr || list.count() != 1) {
            differs = "a side refused the text: " + reader.messages;
        } else {
            // What we read, written again, is the CRS PROJ read.
            geo2::wkt_writer writer(0);
            differs = vyk_wkt_beside_proj::Disagreement(context, writer.write(*list.at(0), false), crs);
        }
        proj_destroy(crs);
        if (!differs.empty()) {
            state.SkipWithError(differs.c_str());
            proj_context_destroy(context);
            return;
        }
    }
    clock::duration ours{};
    clock::duration theirs{};
    for (auto _ : state) {
        const auto start = clock::now();
        {
            geo2::transform_manager list;
            geo2::wkt_reader reader;
            benchmark::DoNotOptimize(reader.read_text_into(text, list, true));
        }
        const auto middle = clock::now();
        PJ* crs = proj_create(context, text);
        benchmark::DoNotOptimize(crs);
        proj_destroy(crs);
        theirs += clock::now() - middle;
        ours += middle - start;
    }
    proj_context_destroy(context);
    const double n = static_cast<double>(state.iterations());
    const double ours_us = std::chrono::duration<double, std::micro>(ours).count() / n;
    const double theirs_us = std::chrono::duration<double, std::micro>(theirs).count() / n;
    state.counters["ours_us"] = ours_us;
    state.counters["proj_us"] = theirs_us;
    state.counters["rate_ratio"] = ours_us > 0.0 ? theirs_us / ours_us : 0.0;
}

void BM_WktReaderReadTextInto32631(benchmark::State& state)
{
    WktReaderBesideProj(state, kWktReader32631);
}
BENCHMARK(BM_WktReaderReadTextInto32631)->Unit(benchmark::kMicrosecond);

void BM_WktReaderReadTextInto7405(benchmark::State& state)
{
    WktReaderBesideProj(state, kWktReader7405);
}
BENCHMARK(BM_WktReaderReadTextInto7405)->Unit(benchmark::kMicrosecond);

} // namespace
