#pragma once
// Builds the projection object of a projection type number: one of the
// fourteen classes, its parameters p1..p7 (latitude and longitude of origin,
// false easting and northing, scale factor, two class-specific values), its
// correction grid, and the local grid wrap of local-grid types 1001 and 1002
// (values r0..r11). The caller owns the result; null for an unknown type.
#include "geodesy_legacy/projection.h"

#include <cstdint>

inline constexpr int kProjectionParameterCount = 7;
inline constexpr int kLocalGridParameterCount = 12;

CProjection* CreateProjection(std::int32_t projectionType, std::int32_t localGridType, std::int32_t optionId,
                              std::int32_t optionType, const double parameters[kProjectionParameterCount],
                              const double localGrid[kLocalGridParameterCount], const CEllipsoid* ellipsoid);
// Option id and type 0: never a correction grid.
CProjection* CreateProjectionNoGrid(std::int32_t projectionType, std::int32_t localGridType,
                                    const double parameters[kProjectionParameterCount],
                                    const double localGrid[kLocalGridParameterCount], const CEllipsoid* ellipsoid);
