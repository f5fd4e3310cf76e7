// Any bytes as a ZKF TIN model: the input is written to a temporary
// ".zkfvom" file, read by the ZKF TIN loader, handed to a TIN shift
// (triangulated when the file brought no triangles) and located and applied
// at a few points. Nothing may crash, read out of bounds or allocate beyond
// what the file holds; triangulation errors are the only exceptions expected.
#include "core/tests/fuzz/fuzz_scratch.h"
#include "geo2/grids/tin_shift.h"
#include "geo2/grids/zkf_loader.h"

#include <boost/filesystem.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <vector>

namespace tin_models_fuzz {

const boost::filesystem::path& model_path()
{
    static const boost::filesystem::path created = [] {
        auto folder =
            boost::filesystem::path(fuzz_scratch::Folder()) / "tin";
        boost::filesystem::create_directories(folder);
        return folder / "input.zkfvom";
    }();
    return created;
}

} // namespace tin_models_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(tin_models_fuzz::model_path().string(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Vyk::geo2::zkf_loader loader;
    loader.set_file_name(tin_models_fuzz::model_path().string());
    Vyk::tin_mesh mesh;
    std::vector<Vyk::geo2::area> areas;
    if (!loader.read_tin(mesh, areas))
        return 0;
    Vyk::geo2::tin_shift tin;
    try {
        tin.set_data(mesh, areas);
        if (!tin.has_triangles())
            tin.build(true);
    } catch (const std::exception&) {
        return 0; // an unusable point set: the operation reports it the same way
    }
    const double xs[] = {tin.x_min(), (tin.x_min() + tin.x_max()) / 2, tin.x_max(), 0.0};
    const double ys[] = {tin.y_min(), (tin.y_min() + tin.y_max()) / 2, tin.y_max(), 0.0};
    for (const double x : xs)
        for (const double y : ys)
            if (tin.locate({x, y}))
                static_cast<void>(tin.apply({x, y, 10.0}));
    return 0;
}
