// Every registered grid format over any bytes: the input is written to a
// temporary file, and each format prepares it as a position grid and as a
// height grid, reads it whole and by the window at its centre and, for
// NTv2, selects the second sub-grid. Nothing may throw (quiet mode), read
// past the file or allocate beyond what the file holds.
#include "core/tests/fuzz/fuzz_scratch.h"
#include "geo2/grids/grid_loader.h"
#include "geo2/grids/loader_registry.h"
#include "geo2/operations/position_item.h"

#include <boost/filesystem.hpp>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace grid_loaders_fuzz {

const boost::filesystem::path& grid_path()
{
    static const boost::filesystem::path created = [] {
        auto folder =
            boost::filesystem::path(fuzz_scratch::Folder()) / "grid";
        boost::filesystem::create_directories(folder);
        return folder / "input.grd";
    }();
    return created;
}

void exercise(Vyk::geo2::grid_loader& loader, std::uint16_t kind, std::uint32_t record_bytes, bool two_values)
{
    const double null = -999.0;
    loader.set_file_name(grid_path().string());
    loader.set_units(kind, Vyk::geo2::scale3{0.0, 0.0, 0.0}, &null);
    const bool prepared = loader.prepare(record_bytes);
    if (prepared)
        loader.select_subgrid(1);
    if (prepared)
        loader.prepare(record_bytes);
    std::vector<double> x;
    std::vector<double> y;
    if (two_values) {
        loader.read_all_2d(x, y);
        loader.read_window_2d(loader.columns / 2, loader.rows / 2, x, y);
        loader.read_window_2d_at((loader.x_axis.min + loader.x_axis.max) / 2,
                                 (loader.y_axis.min + loader.y_axis.max) / 2, x, y);
    } else {
        loader.read_all(x);
        loader.read_window(loader.columns / 2, loader.rows / 2, x);
        loader.read_window_at((loader.x_axis.min + loader.x_axis.max) / 2, (loader.y_axis.min + loader.y_axis.max) / 2,
                              x);
    }
    if (loader.load_grid_bytes(record_bytes)) {
        Vyk::geo2::xy_pairs pairs;
        loader.read_cells_xy(0, 16, pairs);
        loader.read_block_xy(loader.columns, -1, 0, 3, pairs);
        std::vector<double> values(8);
        loader.read_cells(loader.columns, 8, values);
        loader.read_block(0, 2, 4, 0, values);
    }
}

} // namespace grid_loaders_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Vyk::geo2;
    std::ofstream(grid_loaders_fuzz::grid_path().string(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    auto& registry = loader_registry::instance();
    for (const auto& name : registry.grid_loader_names()) {
        const auto position = registry.create_grid_loader(name);
        grid_loaders_fuzz::exercise(*position, coordinate_kind::geographic | coordinate_kind::degrees,
                                    2 * position->record_size(), true);
        const auto height = registry.create_grid_loader(name);
        grid_loaders_fuzz::exercise(*height, coordinate_kind::gravity_height | coordinate_kind::metres,
                                    height->record_size(), false);
    }
    return 0;
}
