// Identification of CRS texts beside PROJ's proj_identify on the same texts in
// the same loop (both sides parse the text), and a compound CRS from two codes.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/wkt_from_epsg.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <chrono>
#include <string>

namespace epsg_identify_bench {

using namespace Vyk::geo2::epsg_db;
namespace geo2 = Vyk::geo2;

// Times the identification of a CRS text against an EPSG dataset, with PROJ doing the same job in
// the same iteration, and the building of a compound CRS from two codes. The text from text_of
// goes to identify_text and then to proj_create and proj_identify, and the codes both sides arrive
// at are compared once the loop has ended. Each benchmark opens its own epsg_manager on this
// dataset before its loop, so opening is not timed.
const std::string dataset = VYK_EPSG_DATASET_FILE;

// The uncoded UTM zone 31N text that must be matched by its parameters.
const char* const uncoded_32631 =
    R"(PROJCS["Unnamed",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
    R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
    R"(PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",3],PARAMETER["scale_factor",0.9996],)"
    R"(PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1]])";

// Argument 0: the uncoded 32631 text; otherwise the dataset's own text of that code.
std::string text_of(epsg_manager& manager, std::int64_t code)
{
    if (code == 0)
        return uncoded_32631;
    std::string messages;
    return manager.crs_wkt(code, false, 0, messages);
}

void BM_IdentifyBesideProj(benchmark::State& state)
{
    epsg_manager manager(dataset);
    PJ_CONTEXT* context = proj_context_create();
    const std::string text = text_of(manager, state.range(0));
    double ours = 0.0;
    double theirs = 0.0;
    crs_codes codes;
    int proj_matches = 0;
    long long proj_best = 0;
    for (auto _ : state) {
        // Three clock readings split the iteration: t0 to t1 is ours, t1 to t2 is PROJ's,
        // including the release of its objects.
        const auto t0 = std::chrono::steady_clock::now();
        manager.identify_text(text, codes);
        const auto t1 = std::chrono::steady_clock::now();
        PJ* crs = proj_create(context, text.c_str());
        // Starts null because proj_identify is skipped when the text does not parse, yet the
        // pointer still goes to proj_int_list_destroy below.
        int* confidence = nullptr;
        PJ_OBJ_LIST* found = crs ? proj_identify(context, crs, "EPSG", nullptr, &confidence) : nullptr;
        proj_matches = found ? proj_list_get_count(found) : 0;
        if (proj_matches > 0) {
            // PROJ sorts candidates by falling confidence, so index 0 is its best match. The
            // returned object is separate from the list and needs its own proj_destroy.
            PJ* best = proj_list_get(context, found, 0);
            const char* code = proj_get_id_code(best, 0);
            proj_best = code ? std::stoll(code) : 0;
            proj_destroy(best);
        }
        proj_int_list_destroy(confidence);
        proj_list_destroy(found);
        proj_destroy(crs);
        const auto t2 = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
        theirs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["proj_ms"] = theirs / n;
    // Below 1 means ours took less time than PROJ.
    state.counters["ratio_to_proj"] = theirs > 0.0 ? ours / theirs : 0.0;
    // The widest CRS found wins. If a text fills both the compound code 7405 and the projected
    // code 27700, 7405 is compared, because PROJ identifies the text as a whole.
    const std::int64_t ours_code = codes.compound_code != 0    ? codes.compound_code
                                   : codes.projected_code != 0 ? codes.projected_code
                                                               : codes.geographic_code;
    state.counters["ours_code"] = static_cast<double>(ours_code);
    state.counters["proj_code"] = static_cast<double>(proj_best);
    // When PROJ finds no match or no code, proj_best stays 0 and there is nothing to compare with.
    if (proj_best != 0 && ours_code != proj_best)
        state.SkipWithError("the codes found differ from PROJ's best");
    proj_context_destroy(context);
}
BENCHMARK(BM_IdentifyBesideProj)->Arg(0)->Arg(4326)->Arg(32631)->Arg(27700)->Arg(7405)->ArgName("code")
    ->Unit(benchmark::kMillisecond);

void BM_CompoundCrsFromCodes(benchmark::State& state)
{
    epsg_manager manager(dataset);
    for (auto _ : state) {
        const geo2::wkt_object compound = geo2::wkt::compound_crs_from_codes(manager, 27700, 5701);
        if (compound.child_count() != 1)
            state.SkipWithError("no compound CRS");
        benchmark::DoNotOptimize(compound.child_count());
    }
}
BENCHMARK(BM_CompoundCrsFromCodes)->Unit(benchmark::kMillisecond);

} // namespace epsg_identify_bench
