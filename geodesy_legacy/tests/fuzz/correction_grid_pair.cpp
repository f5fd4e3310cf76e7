// Correction-grid pairs over any bytes: the first two bytes name where the
// rest splits into the E file and the N file; the pair is opened as a grid of
// type 13 and of type 16, then Apply and Remove run at the corners, the
// centre and beyond the edges of the header's extents. Nothing may throw,
// read out of bounds or convert a value that is not a number.
#include "geodesy_legacy/correction_grid.h"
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

namespace correction_grid_pair_fuzz {

// The "Shift" folder of a data folder below a private data root.
const std::string& shift_folder()
{
    static const std::string folder = legacy_fuzz::make_data_subfolder("vyk-cgrid-fuzz", "Shift");
    return folder;
}

void write(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    legacy_fuzz::write_file(shift_folder(), name, data, size);
}

float header_value(const std::uint8_t* e, std::size_t size, int index)
{
    if (size < 24)
        return 0.0f;
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<std::uint32_t>(e[4 * index + i]) << (8 * i);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void run(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return;
    const std::size_t rest = size - 2;
    const std::size_t split = rest == 0 ? 0 : (std::size_t(data[0]) | (std::size_t(data[1]) << 8)) % (rest + 1);
    const std::uint8_t* e = data + 2;
    write("fuzzE.bin", e, split);
    write("fuzzN.bin", e + split, rest - split);

    const double xmin = header_value(e, split, 0), xmax = header_value(e, split, 1);
    const double ymin = header_value(e, split, 3), ymax = header_value(e, split, 4);
    const double xs[] = {xmin, xmax, (xmin + xmax) / 2, xmin - 1.0, xmax + 1.0, xmin + 0.25 * (xmax - xmin)};
    const double ys[] = {ymin, ymax, (ymin + ymax) / 2, ymin - 1.0, ymax + 1.0, ymin + 0.75 * (ymax - ymin)};
    for (const int type : {13, 16}) {
        CCorrectionGrid grid(CString("fuzz"), -999.0, type);
        for (const double x : xs) {
            for (const double y : ys) {
                double ex = x, ny = y;
                if (grid.Apply(ex, ny))
                    grid.Remove(ex, ny);
                ex = x, ny = y;
                grid.Remove(ex, ny);
            }
        }
    }
}

} // namespace correction_grid_pair_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    correction_grid_pair_fuzz::run(data, size);
    return 0;
}
