/*
 * Stateless helpers for the surface grid that answer unusable input with a fallback value instead
 * of an error.
 */
#include "server_results/grid5/grid_types.h"

namespace Vyk::Grid5 {

int TypeWidth(int typeCode)
{
    switch (typeCode) {
    case 1:
    case 2:
    case 3:
        return 1;
    case 4:
    case 5:
        return 2;
    case 6:
    case 7:
    case 10:
        return 4;
    case 8:
    case 9:
    case 11:
        return 8;
    default:
        return -1;
    }
}

int LevelScale(int level)
{
    return level >= 0 && level < grid_level_count ? 1 << level : 1;
}

grid_box MakeBox(double x1, double x2, double y1, double y2)
{
    // Both intervals start empty and are ordered separately, so a NaN in x leaves y intact.
    grid_box box;
    // Ordered comparisons are false for NaN, which leaves the interval empty.
    if (x1 <= x2)
        box.x = {x1, x2};
    else if (x2 < x1)
        box.x = {x2, x1};
    if (y1 <= y2)
        box.y = {y1, y2};
    else if (y2 < y1)
        box.y = {y2, y1};
    return box;
}

} // namespace Vyk::Grid5
