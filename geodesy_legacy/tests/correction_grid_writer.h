#pragma once
// Test-only writer of correction-grid pairs: <base>E.bin and <base>N.bin,
// a float32 header (xmin, xmax, dx, ymin, ymax, dy) and the nodes, row by row
// from the north for grid types 6, 15 and 16, column by column from the east
// otherwise. Files go to the "Shift" folder of a data folder, where the
// correction-grid search finds them.
#include "geo2/catalogue/tests/catalogue_environment.h"
#include "settings/data_folders.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace legacy_test {

struct CorrectionGridHeader
{
    float xmin;
    float xmax;
    float dx;
    float ymin;
    float ymax;
    float dy;
};

// The "Shift" folder below data folder 25 of the test root, created.
inline std::string ShiftTestFolder()
{
    Vyk::geo2::test::catalogue_test_root();
    std::string folder;
    GetDataFolderPath(25, folder, true, false);
    std::replace(folder.begin(), folder.end(), '\\', '/');
    folder += "/Shift";
    boost::filesystem::create_directories(folder);
    return folder;
}

inline void AppendFloat(std::vector<unsigned char>& bytes, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

// A header followed by the nodes exactly as given.
inline void WriteRawGridFile(const std::string& path, const CorrectionGridHeader& h, const std::vector<float>& nodes)
{
    std::vector<unsigned char> bytes;
    for (const float v : {h.xmin, h.xmax, h.dx, h.ymin, h.ymax, h.dy})
        AppendFloat(bytes, v);
    for (const float v : nodes)
        AppendFloat(bytes, v);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Node values by (column from xmin, row from ymin), in the file order of the grid type.
inline std::vector<float> NodesInFileOrder(const CorrectionGridHeader& h, int gridType,
                                           const std::function<float(int, int)>& value)
{
    const int columns = static_cast<int>(std::lround((double(h.xmax) - h.xmin) / h.dx)) + 1;
    const int rows = static_cast<int>(std::lround((double(h.ymax) - h.ymin) / h.dy)) + 1;
    std::vector<float> nodes(static_cast<std::size_t>(columns) * rows);
    const bool rowsFromNorth = gridType == 6 || gridType == 15 || gridType == 16;
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            const std::size_t k =
                rowsFromNorth ? std::size_t(rows - 1 - r) * columns + c : std::size_t(columns - 1 - c) * rows + r;
            nodes[k] = value(c, r);
        }
    }
    return nodes;
}

// Writes <folder>/<base>E.bin and <base>N.bin.
inline void WriteCorrectionGridPair(const std::string& folder, const std::string& base, const CorrectionGridHeader& h,
                                    int gridType, const std::function<float(int, int)>& eastValue,
                                    const std::function<float(int, int)>& northValue)
{
    WriteRawGridFile(folder + "/" + base + "E.bin", h, NodesInFileOrder(h, gridType, eastValue));
    WriteRawGridFile(folder + "/" + base + "N.bin", h, NodesInFileOrder(h, gridType, northValue));
}

} // namespace legacy_test
