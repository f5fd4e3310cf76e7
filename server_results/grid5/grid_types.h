#pragma once
// Small value types of the surface grid: property widths, level scales and
// the box of an extent.
#include <cstdint>
#include <limits>

namespace Vyk::Grid5 {

// Partitions are 128 x 128 cells; columns and rows are offset by this.
inline constexpr std::int32_t grid_partition_cells = 128;
inline constexpr std::int32_t grid_index_offset = 32768;
inline constexpr int grid_level_count = 8;
inline constexpr std::int32_t grid_format_word = 20190221;

// Width in bytes of a bin property of the type code: 1 for 1..3, 2 for 4..5,
// 4 for 6, 7, 10, 8 for 8, 9, 11; -1 for any other code. Never fails.
int TypeWidth(int typeCode);
// 2^level for level 0..7, 1 for any other value. Never fails.
int LevelScale(int level);

// An interval is empty when max < min; the empty one is (DBL_MAX, -DBL_MAX).
struct grid_interval
{
    double min = std::numeric_limits<double>::max();
    double max = -std::numeric_limits<double>::max();
    bool IsEmpty() const { return max < min; }
};

struct grid_box
{
    grid_interval x;
    grid_interval y;
};

// Each interval ordered from its two values; empty when a value is NaN.
// Never fails.
grid_box MakeBox(double x1, double x2, double y1, double y2);

} // namespace Vyk::Grid5
