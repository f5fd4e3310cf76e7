#pragma once
// The EPSG operation-method codes among which the operation search chooses:
// three fixed groups and their two unions, made once at compile time. They
// never change, so managers on several threads only ever read them.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace Vyk::geo2::epsg_db {

namespace method_groups_detail {

template <std::size_t N, std::size_t M>
constexpr std::array<std::int64_t, N + M> merged(const std::array<std::int64_t, N>& a,
                                                 const std::array<std::int64_t, M>& b)
{
    std::array<std::int64_t, N + M> out{};
    std::merge(a.begin(), a.end(), b.begin(), b.end(), out.begin());
    return out;
}

template <std::size_t N>
constexpr bool strictly_ascending(const std::array<std::int64_t, N>& codes)
{
    return std::adjacent_find(codes.begin(), codes.end(), [](auto x, auto y) { return x >= y; }) == codes.end();
}

} // namespace method_groups_detail

// Parametric transformations between geographic CRSs.
inline constexpr std::array<std::int64_t, 10> geographic_domain_methods{1054, 1057, 1063, 1133, 9603,
                                                                        9606, 9607, 9619, 9620, 9636};
// Parametric transformations between geocentric CRSs.
inline constexpr std::array<std::int64_t, 10> geocentric_domain_methods{1031, 1032, 1033, 1034, 1053,
                                                                        1056, 1061, 1065, 1132, 9604};
// Grid-file shifts (NADCON, NTv2, NTv1).
inline constexpr std::array<std::int64_t, 3> grid_shift_methods{9613, 9614, 9615};

inline constexpr auto datum_transformation_methods =
    method_groups_detail::merged(geographic_domain_methods, geocentric_domain_methods);
inline constexpr auto datum_transformation_methods_with_grids =
    method_groups_detail::merged(datum_transformation_methods, grid_shift_methods);

// The groups are disjoint, so the unions have no repeated code.
static_assert(method_groups_detail::strictly_ascending(datum_transformation_methods_with_grids));

// Whether a sorted group holds the code.
template <std::size_t N>
constexpr bool has_method(const std::array<std::int64_t, N>& group, std::int64_t code)
{
    return std::binary_search(group.begin(), group.end(), code);
}

} // namespace Vyk::geo2::epsg_db
