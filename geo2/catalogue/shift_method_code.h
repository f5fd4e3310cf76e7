#pragma once
// The shift type of the older geodesy library for a model of the geodetic
// record database, by the model's EPSG method code.
#include <cstdint>
#include <string>

namespace Vyk::geo2::db {

// With numbering 1 (the older library's shift types): 9615 (NTv2) gives 12;
// 9613 (NADCON) 3 when the grid file name contains "hpgn" (case ignored, a
// HARN grid), else 2; 9603, 9606, 9607 (geocentric translations, position
// vector, coordinate frame) 0; 9636 and 1061 (Molodensky-Badekas) 10; 1053
// and 1056 (time-dependent Helmert) 20; 9604, 9605 (Molodensky) 11; 9633
// (OSTN) 16; any other method 13 (a grid shift). Any other numbering gives -1.
// Never fails.
std::int32_t shift_method_code(std::int32_t method_code, const std::string& grid_file_name, std::int32_t numbering);

} // namespace Vyk::geo2::db
