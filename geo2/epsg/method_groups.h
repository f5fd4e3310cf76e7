#pragma once
// The EPSG operation-method codes the dataset's queries choose among, under the
// names this library uses. The sets themselves are the WKT side's constants:
// one definition for both, sorted and fixed at compile time, so managers on
// several threads only ever read them.
#include "geo2/wkt/wkt_constants.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Vyk::geo2::epsg_db {

// Parametric transformations between geographic CRSs.
inline constexpr const auto& geographic_domain_methods = wkt::geographic_2d_methods;
// Parametric transformations between geocentric CRSs.
inline constexpr const auto& geocentric_domain_methods = wkt::geocentric_methods;
// Grid-file shifts (NADCON, NTv2, NTv1).
inline constexpr const auto& grid_shift_methods = wkt::grid_file_methods;
inline constexpr const auto& datum_transformation_methods = wkt::parametric_methods;
inline constexpr const auto& datum_transformation_methods_with_grids = wkt::parametric_and_grid_methods;
// The Helmert-type methods a TOWGS84 clause can express.
inline constexpr const auto& towgs84_methods = wkt::helmert_methods;
// Projection methods with a PROJECTION name, and those the catalogue export leaves out.
inline constexpr const auto& supported_projection_methods = wkt::supported_projection_methods;
inline constexpr const auto& excluded_projection_methods = wkt::excluded_projection_methods;

// Whether a sorted group holds the code.
template <std::size_t N>
constexpr bool has_method(const std::array<std::int64_t, N>& group, std::int64_t code)
{
    return wkt::contains_code(group, code);
}

} // namespace Vyk::geo2::epsg_db
