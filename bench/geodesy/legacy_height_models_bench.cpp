// The older library's height models, reported alone (PROJ has no counterpart):
// a selection list of both kinds built from a library list of 500 geoid
// models, the check of a setup's height model block whose model is found and
// whose file exists, and the grid header of proj-data's egm96_15.gtx.
#include "geo2/catalogue/geo2_initializer.h"
#include "geo2/catalogue/model_source.h"
#include "geo2/grids/grid_model_parameters.h"
#include "geo2/items/datum_ellipsoid.h"
#include "geodesy_legacy/geodetic_messages.h"
#include "geodesy_legacy/geoid_info.h"
#include "geodesy_legacy/geoid_list.h"
#include "geodesy_legacy/height_model_checks.h"
#include "settings/data_folders.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace vyk_legacy_height_models_bench {

namespace geo2 = Vyk::geo2;

constexpr int kHmModels = 500;

// Private registry and data folders unless the run already has them.
void PrivateFolders()
{
    // Runs once per process, so repeated calls from the benchmarks keep the same folders.
    static const bool done = [] {
        const auto root =
            boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vyk-hm-bench-%%%%-%%%%");
        boost::filesystem::create_directories(root / "appdata");
        // The last argument 0 leaves a value that is already set as it is, which is how a run
        // keeps its own folders.
        setenv("VYK_DATA_ROOT", (root / "data").c_str(), 0);
        setenv("LOCALAPPDATA", (root / "appdata").c_str(), 0);
        setenv("VYK_REGISTRY_FILE", (root / "registry.sqlite3").c_str(), 0);
        return true;
    }();
    (void)done;
}

// The Geoid folder of data folder 27 as the run sees it now, with a small gtx file.
void GeoidFileInPlace(const char* name)
{
    std::string folder;
    GetDataFolderPath(27, folder, true, false);
    std::replace(folder.begin(), folder.end(), '\\', '/');
    const auto file = boost::filesystem::path(folder) / "Geoid" / name;
    // A file that is already there stays untouched, which matters when the run uses a data folder
    // of its own.
    if (boost::filesystem::exists(file))
        return;
    boost::filesystem::create_directories(file.parent_path());
    std::ofstream out(file.string(), std::ios::binary);
    // Lower left latitude and longitude, then the spacing of rows and columns in degrees. With the
    // counts below, 41 rows reach from -10 to 10 and 81 columns from -20 to 20.
    const double header[4] = {-10.0, -20.0, 0.5, 0.5};
    const std::int32_t counts[2] = {41, 81};
    // The file ends after this 40-byte header and holds no heights; it is there for a check that
    // looks for the file.
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write(reinterpret_cast<const char*>(counts), sizeof counts);
}

geo2::grid_model_parameters HmModel(int id)
{
    geo2::grid_model_parameters model;
    model.set_vyk_id(id, false);
    model.set_name("Geoid model " + std::to_string(id));
    model.set_file_name("data/geoid" + std::to_string(id) + ".gtx", false);
    model.set_file_format(9, false);
    model.set_interpolation(0, false);
    model.set_source_ellipsoid(geo2::datum_ellipsoid::wgs_84(), false);
    model.set_accuracy(0.05, false);
    return model;
}

void InstallHmModels()
{
    // Comes first, so that the environment is in place before the library is set up.
    PrivateFolders();
    geo2::model_snapshot models;
    // The ids run from 2 to 501. Id 5, used by the block check, is among them; 1000 is not.
    for (int i = 0; i < kHmModels; ++i)
        models.emplace_back(2 + i, HmModel(2 + i));
    geo2::install_model_sources(std::make_shared<geo2::in_memory_model_source>(std::move(models), true), nullptr);
    SetHeightModelSource(1);
    EnsureGeodesyLibrary();
}

void BM_LegacyGeoidListOf500Models(benchmark::State& state)
{
    InstallHmModels();
    std::size_t listed = 0;
    for (auto _ : state) {
        // Building the list and destroying it both fall within the timed loop.
        CGeoidList list(2, 0, -1, 0);
        listed = list.GeoidModels.size() + list.LevelModels.size();
        benchmark::DoNotOptimize(list.GeoidModels.data());
    }
    // 500 installed models and five built-ins make 505 entries over both lists. The count is that
    // of the last iteration.
    if (listed != kHmModels + 5)
        state.SkipWithError("the list does not hold the 500 models and the five built-ins");
    state.SetItemsProcessed(static_cast<long long>(state.iterations()) * kHmModels);
}

void BM_LegacyCheckHeightModelBlock(benchmark::State& state)
{
    InstallHmModels();
    // Follows InstallHmModels, because the data folder has to be settled before its path is looked
    // up.
    GeoidFileInPlace("geoid5.gtx");
    std::array<char, 576> block{};
    const int geoid = 5, level = 1000;
    // The two model ids sit at byte offsets 8 and 280 of a block that is otherwise zero. memcpy
    // avoids writing an int through a pointer into a char array, which need not be aligned for it.
    std::memcpy(block.data() + 8, &geoid, 4);
    std::memcpy(block.data() + 280, &level, 4);
    int bits = 0;
    for (auto _ : state) {
        bits = CheckHeightModelBlock(block.data(), nullptr, 2);
        benchmark::DoNotOptimize(bits);
    }
    // The result has to be exactly this value, so an additional bit fails the case as well.
    if (bits != 0x4)
        state.SkipWithError("the model or its file was not found");
}

void BM_LegacyReadGridHeaderEgm96(benchmark::State& state)
{
    const std::string path = std::string(VYK_LEGACY_PROJ_DATA) + "/egm96_15.gtx";
    if (!boost::filesystem::exists(path))
        return state.SkipWithError("egm96_15.gtx is missing: install Debian's proj-data");
    CGeoidInfo info;
    info.FileOption = 28;
    info.GeoidFile = path.c_str();
    int cells = 0;
    for (auto _ : state) {
        // The header has to be read before UpdateGridSize, whose result is the number of cells.
        info.ReadGridHeader();
        cells = info.UpdateGridSize();
        benchmark::DoNotOptimize(cells);
    }
    // A grid at 15 minutes has 180 / 0.25 + 1 = 721 rows, both poles included, and 360 / 0.25 =
    // 1440 columns, which makes 1,038,240 cells.
    if (cells != 1038240)
        state.SkipWithError("the header did not read as 721 x 1440");
}

BENCHMARK(BM_LegacyGeoidListOf500Models)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyCheckHeightModelBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LegacyReadGridHeaderEgm96)->Unit(benchmark::kMicrosecond);

} // namespace vyk_legacy_height_models_bench
