#pragma once
// Method-code sets that the WKT side of the geodesy library owns as well: the
// Helmert-type methods a TOWGS84 clause can express, the projection methods
// that have a PROJECTION name, and those whose projected CRSs the catalogue
// export leaves out. Sorted, fixed at compile time, never changed.
#include <array>
#include <cstdint>

namespace Vyk::geo2::epsg_db {

inline constexpr std::array<std::int64_t, 12> towgs84_methods{1031, 1032, 1033, 1035, 1037, 1038,
                                                              1132, 1133, 1140, 9603, 9606, 9607};

inline constexpr std::array<std::int64_t, 36> supported_projection_methods{
    1024, 1026, 1027, 1028, 1029, 1044, 1051, 1108, 1111, 9801, 9802, 9803, 9804, 9805, 9806, 9807, 9808, 9809,
    9810, 9811, 9812, 9813, 9814, 9815, 9818, 9820, 9821, 9822, 9823, 9824, 9825, 9826, 9829, 9830, 9841, 9842};

inline constexpr std::array<std::int64_t, 22> excluded_projection_methods{
    1041, 1042, 1043, 1052, 1078, 1102, 1119, 1125, 1130, 9816, 9817,
    9819, 9827, 9828, 9831, 9832, 9833, 9834, 9835, 9838, 9839, 9840};

} // namespace Vyk::geo2::epsg_db
