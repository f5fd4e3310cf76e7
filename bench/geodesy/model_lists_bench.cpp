// The WKT model lists and fingerprints: loading both lists from resource
// folders of 200 definition files (the start-up cost; target below 50 ms),
// searching them from eight threads at once, and the name-blind fingerprint
// of a compound CRS. PROJ has no counterpart of either, so there is no peer.
#include "geo2/grids/geo_settings.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/wkt/geoid_model.h"
#include "geo2/wkt/model_initializers.h"
#include "geo2/wkt/shift_model.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_text.h"

#include "core/text_file.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include <fstream>
#include <string>

namespace model_lists_bench {

namespace geo2 = Vyk::geo2;

// Files written per list, so the geoid and shift folders together hold 200. The load check and the
// file name searched for also derive from it, so the three stay in step when it changes.
constexpr int kDefinitionsPerList = 100;

// A complete GEOGCS node with no comma at either end; geoid_text supplies the separators around
// it.
const char kGeogcs[] =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],)"
    R"(AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],)"
    R"(UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]])";
// Every geoid definition embeds this same node, so all of them carry vertical CRS code 5714, the
// one the search benchmark asks for.
const char kVertcs[] =
    R"(VERT_CS["MSL height",VERT_DATUM["Mean Sea Level",2005,AUTHORITY["EPSG","5100"]],)"
    R"(UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Gravity-related height",UP],AUTHORITY["EPSG","5714"]])";
// GDAL's WKT 1 of EPSG 7405 (British National Grid + ODN height).
const char k7405[] =
    R"wkt(COMPD_CS["OSGB36 / British National Grid + ODN height",PROJCS["OSGB36 / British National Grid",GEOGCS["OSGB36",DATUM["Ordnance_Survey_of_Great_Britain_1936",SPHEROID["Airy 1830",6377563.396,299.3249646,AUTHORITY["EPSG","7001"]],AUTHORITY["EPSG","6277"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4277"]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",49],PARAMETER["central_meridian",-2],PARAMETER["scale_factor",0.9996012717],PARAMETER["false_easting",400000],PARAMETER["false_northing",-100000],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Easting",EAST],AXIS["Northing",NORTH],AUTHORITY["EPSG","27700"]],VERT_CS["ODN height",VERT_DATUM["Ordnance Datum Newlyn",2005,AUTHORITY["EPSG","5101"]],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Gravity-related height",UP],AUTHORITY["EPSG","5701"]],AUTHORITY["EPSG","7405"]])wkt";

// Builds one geoid definition whose name, file and authority code differ for each i, while the
// reference year repeats every 30. For i = 31 the name is geoid_31, the file geoid_31.bin, the
// year 1990 + 31 % 30 = 1991 and the code 1031. Each raw piece after a value starts with the text
// that closes that value.
std::string geoid_text(int i)
{
    const std::string name = "geoid_" + std::to_string(i);
    return "TRANSFORM[\"" + name + R"(",PARAM_MT["Geoid_Model",PARAMETER["geoid_model_file",")" + name +
           R"(.bin"],PARAMETER["reference_year",)" + std::to_string(1990 + i % 30) + "]]," + kGeogcs + "," + kVertcs +
           R"(,AUTHORITY["VYK",")" + std::to_string(1000 + i) + "\"]]";
}

// Builds one grid shift definition between two CRSs given by name and code alone. i = 7 gives
// shift_7, grid file shift_7.gsb and code 2007; with 100 definitions the codes 2000 to 2099 stay
// clear of the geoids' 1000 to 1099.
std::string shift_text(int i)
{
    const std::string name = "shift_" + std::to_string(i);
    return "TRANSFORM[\"" + name +
           R"(",GEOGCS["A",AUTHORITY["EPSG","4267"]],GEOGCS["B",AUTHORITY["EPSG","4269"]],)"
           R"(PARAM_MT["ntv2",PARAMETER["grid_file",")" +
           name + R"(.gsb"]],AUTHORITY["VYK",")" + std::to_string(2000 + i) + "\"]]";
}

// Resource folders with the definitions, installed in the settings while the
// object lives.
class resource_folders
{
public:
    resource_folders()
        : root_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vyk-bench-models-%%%%-%%%%"))
    {
        // Must come before the two set calls below, or the destructor would put back the temporary
        // paths instead of the caller's.
        saved_ = geo2::settings::save_state();
        for (const char* folder : {"geoid", "shift", "nadcon"})
            boost::filesystem::create_directories(root_ / folder);
        for (int i = 0; i < kDefinitionsPerList; ++i) {
            // The stream is a temporary, so the file is flushed and closed at the end of the
            // statement, before anything loads it.
            std::ofstream((root_ / "geoid" / ("geoid_" + std::to_string(i) + ".wkt")).string(), std::ios::binary)
                << geoid_text(i);
            std::ofstream((root_ / "shift" / ("shift_" + std::to_string(i) + ".wkt")).string(), std::ios::binary)
                << shift_text(i);
        }
        geo2::settings::set_location_paths({{geo2::location_public, Vyk::from_utf8(root_.string())}});
        geo2::settings::set_folder_paths(
            {{geo2::folder_geoid, u"geoid"}, {geo2::folder_shift, u"shift"}, {geo2::folder_nadcon, u"nadcon"}});
    }
    // Puts the settings back before deleting the tree, so they never name a removed folder. The
    // error_code overload keeps a failed delete from throwing out of the destructor.
    ~resource_folders()
    {
        geo2::settings::restore_state(saved_);
        boost::system::error_code ignored;
        boost::filesystem::remove_all(root_, ignored);
    }
    // A copy would restore the settings and delete the same tree a second time.
    resource_folders(const resource_folders&) = delete;
    resource_folders& operator=(const resource_folders&) = delete;

private:
    boost::filesystem::path root_;
    geo2::settings::saved_state saved_;
};

void BM_ModelListsLoad200Definitions(benchmark::State& state)
{
    const resource_folders folders;
    geo2::geoid_model_list geoids;
    geo2::shift_model_list shifts;
    for (auto _ : state) {
        // Clearing is part of the timed pass; it lets the count after the loop stand for a single
        // load.
        geoids.clear();
        shifts.clear();
        geoids.load(geo2::default_geoid_models_wkts_initializer());
        shifts.load(geo2::default_shift_models_initializer());
    }
    if (geoids.snapshot().size() != kDefinitionsPerList || shifts.snapshot().size() != kDefinitionsPerList)
        state.SkipWithError("the lists did not load every definition");
}
BENCHMARK(BM_ModelListsLoad200Definitions)->Unit(benchmark::kMillisecond);

// Loaded once, searched by every thread of the run.
struct loaded_lists
{
    loaded_lists()
    {
        // Lives only for this constructor: the files are gone and the settings restored before the
        // first search, which therefore runs on the loaded lists alone.
        const resource_folders folders;
        geoids.load(geo2::default_geoid_models_wkts_initializer());
        shifts.load(geo2::default_shift_models_initializer());
    }
    geo2::geoid_model_list geoids;
    geo2::shift_model_list shifts;
};

const loaded_lists& shared_lists()
{
    // Initialisation of a function static runs once even when several threads arrive together; the
    // others wait for it. Later runs reuse the same lists.
    static const loaded_lists lists;
    return lists;
}

void BM_ModelListsSearchThreads(benchmark::State& state)
{
    // Fetched ahead of the loop, so the load stays out of the timing.
    const loaded_lists& lists = shared_lists();
    // With 100 definitions this is shift_99.gsb, the grid file of the last shift definition
    // written.
    const std::string file = "shift_" + std::to_string(kDefinitionsPerList - 1) + ".gsb";
    for (auto _ : state) {
        benchmark::DoNotOptimize(lists.geoids.from_vertcs_code(5714, -999, -999));
        benchmark::DoNotOptimize(lists.shifts.from_shift_file(file));
    }
}
// Wall-clock time makes the one-thread and eight-thread runs comparable.
BENCHMARK(BM_ModelListsSearchThreads)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_CrsFingerprint7405(benchmark::State& state)
{
    geo2::coordinate_manager manager;
    geo2::wkt_reader reader;
    // The text is parsed once, outside the loop, so only the fingerprint is timed.
    if (!reader.read_text(k7405, manager, true)) {
        state.SkipWithError("7405 does not read");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(geo2::wkt::crs_fingerprint(manager));
}
BENCHMARK(BM_CrsFingerprint7405)->Unit(benchmark::kMicrosecond);

} // namespace model_lists_bench
