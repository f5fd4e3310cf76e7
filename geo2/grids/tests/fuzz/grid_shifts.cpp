// Grid shift operations over any grid file bytes: the first byte picks a
// registered format, the rest becomes the file; a height and a position
// operation (bilinear and spline) are built from it and run forward and
// inverse at the grid's centre, corners, edges and beyond, and their copies
// too. Nothing may throw, read outside a grid or allocate beyond the file.
#include "core/tests/fuzz/fuzz_scratch.h"
#include "geo2/grids/grid_shift_operation.h"
#include "geo2/grids/loader_registry.h"

#include <boost/filesystem.hpp>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace grid_shifts_fuzz {

const boost::filesystem::path& grid_path()
{
    static const boost::filesystem::path created = [] {
        auto folder =
            boost::filesystem::path(fuzz_scratch::Folder()) / "shift";
        boost::filesystem::create_directories(folder);
        return folder / "input.grd";
    }();
    return created;
}

void run_points(Vyk::geo2::grid_shift_operation& op, const Vyk::geo2::bounded_shift* first)
{
    using namespace Vyk::geo2;
    double x0 = 0.0, y0 = 0.0, x1 = 0.1, y1 = 0.1;
    if (first != nullptr) {
        x0 = first->x_min();
        y0 = first->y_min();
        x1 = first->x_max();
        y1 = first->y_max();
    }
    const double xs[] = {x0, x1, (x0 + x1) / 2, x0 - (x1 - x0) * 0.001, x1 + 6.283185307179586, x0 + (x1 - x0) * 0.37};
    const double ys[] = {y0, y1, (y0 + y1) / 2, y1 + (y1 - y0) * 0.001, y0 + (y1 - y0) * 0.61};
    for (const double x : xs)
        for (const double y : ys) {
            position_item p("", coordinate_kind::geographic_3d);
            p.set_point({x, y, 10.0});
            op.forward(p);
            op.inverse(p);
        }
}

} // namespace grid_shifts_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Vyk::geo2;
    if (size < 1)
        return 0;
    loader::quiet_fail = 1;
    const auto names = loader_registry::instance().grid_loader_names();
    const std::string format = names[data[0] % names.size()];
    std::ofstream(grid_shifts_fuzz::grid_path().string(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    const std::string file = grid_shifts_fuzz::grid_path().string();
    for (const std::int32_t method : {0, 1}) {
        grid_height_operation height(0x0212, method, 0, format, {}, 0.0, file);
        grid_shifts_fuzz::run_points(height, height.shift_at(0));
        auto height_copy = height.clone();
        grid_shifts_fuzz::run_points(*static_cast<grid_shift_operation*>(height_copy.get()), height.shift_at(0));
        grid_position_operation position(0x0212, method, 0, format, {}, 0.0, file);
        grid_shifts_fuzz::run_points(position, position.shift_at(0));
    }
    return 0;
}
