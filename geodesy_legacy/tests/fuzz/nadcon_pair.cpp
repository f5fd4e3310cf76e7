// NADCON pairs over any bytes: the first two bytes name where the rest
// splits into the .las and the .los file; the pair is loaded as a NADCON grid
// (type 2), then Forward, Inverse and Interpolate run at the corners, the
// centre and the margins of the header's extents. Nothing may throw, read out
// of bounds or allocate beyond the files' size.
#include "geodesy_legacy/grid_files.h"
#include "geodesy_legacy/tests/fuzz/fuzz_data_folder.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace nadcon_pair_fuzz {

// The "NadCon" folder of a data folder below a private data root.
const std::string& nadcon_folder()
{
    static const std::string folder = legacy_fuzz::make_data_subfolder("vyk-nadcon-fuzz", "NadCon");
    return folder;
}

void write(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    legacy_fuzz::write_file(nadcon_folder(), name, data, size);
}

template <class T>
T header_value(const std::uint8_t* las, std::size_t size, std::size_t offset)
{
    T value{};
    if (size >= offset + sizeof(T))
        std::memcpy(&value, las + offset, sizeof(T));
    return value;
}

void run(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return;
    const std::size_t rest = size - 2;
    const std::size_t split = rest == 0 ? 0 : (std::size_t(data[0]) | (std::size_t(data[1]) << 8)) % (rest + 1);
    const std::uint8_t* las = data + 2;
    write("fuzz.las", las, split);
    write("fuzz.los", las + split, rest - split);

    const double nc = header_value<std::int32_t>(las, split, 64), nr = header_value<std::int32_t>(las, split, 68);
    const double xmin = header_value<float>(las, split, 76), dx = header_value<float>(las, split, 80);
    const double ymin = header_value<float>(las, split, 84), dy = header_value<float>(las, split, 88);
    const double xmax = xmin + (nc - 1) * dx, ymax = ymin + (nr - 1) * dy;
    const double xs[] = {xmin, xmax, (xmin + xmax) / 2, xmin - 0.005 * dx, xmax + 0.005 * dx, xmin - dx};
    const double ys[] = {ymin, ymax, (ymin + ymax) / 2, ymin - 0.005 * dy, ymax + 0.005 * dy, ymax + dy};
    CNadConGrid grid(CString("fuzz"), 2);
    constexpr double kRad = 0.017453292519943295;
    for (const double x : xs) {
        for (const double y : ys) {
            NadConShift out;
            grid.Interpolate(x, y, out);
            grid.InterpolateInverse(1, x, y, out);
            double lat = y * kRad, lon = x * kRad;
            grid.Forward(lat, lon);
            grid.Inverse(lat, lon);
        }
    }
}

} // namespace nadcon_pair_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    nadcon_pair_fuzz::run(data, size);
    return 0;
}
