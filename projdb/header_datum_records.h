#pragma once
// The geodetic records of the header list: datums (RecId 13), datum shifts
// and their companions (14, 206, 246, 188, 247), the projection (16) with the
// record of its kind (17 to 22, 237), the local grid (236) and the GNSS
// systems (71) with the positions that tie system definitions to them (258).
// The CHdrList operations on them are declared with the list (header_list.h).
#include "projdb/header_list.h"

#include <string>

// Record layout places (the datum record's are in projdb/datum_tests.h).
inline constexpr int kTransverseMercatorRecId = 17;
inline constexpr int kLocalGridRecId = 236;
inline constexpr int kProjectionRecordSize = 80;
inline constexpr int kLocalGridRecordSize = 176;
inline constexpr int kProjectionParameterSize = 64;
inline constexpr int kDatumEpochRecordSize = 40;

// The name of a coordinate type: "Geographic" (0), "Local Grid" (1),
// "ECEF X,Y,Z" (2), "Projection" (9), else "Undefined". Never fails.
const char* GetCoordinateTypeName(int type);
