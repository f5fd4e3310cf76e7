/*
 * Maps an EPSG method code to a shift type by a fixed table, consulting the file name for one code
 * only.
 */
#include "geo2/catalogue/shift_method_code.h"

#include "core/string_utils.h"

namespace Vyk::geo2::db {

std::int32_t shift_method_code(std::int32_t method_code, const std::string& grid_file_name, std::int32_t numbering)
{
    if (numbering != 1)
        return -1;
    switch (method_code) {
    case 9615: return 12;
    // For example, "alhpgn.las" gives 3 and "conus.las" gives 2.
    case 9613: return ::Contains(grid_file_name, "hpgn", true) ? 3 : 2;
    case 9603:
    case 9606:
    case 9607: return 0;
    case 9636:
    case 1061: return 10;
    case 1053:
    case 1056: return 20;
    case 9604:
    case 9605: return 11;
    case 9633: return 16;
    default: return 13;
    }
}

} // namespace Vyk::geo2::db
