#pragma once
// Where the programs find the EPSG dataset, and its one-time making from
// PROJ's database when none is found. The first existing file wins:
//   1. the geodetic setting "epsg_database" (a path);
//   2. the environment variable VYK_EPSG_DATASET;
//   3. "EPSGGeodeticDatasetV10.sqlite3" in the settings location;
//   4. the same name in the application-data location.
// PROJ's database: the setting "proj_database", else VYK_PROJ_DB, else
// proj.db in proj-data's folder.
#include "geo2/catalogue/geodetic_resources.h"

#include <string>

namespace Vyk::geo2 {

inline constexpr const char* epsg_dataset_file_name = "EPSGGeodeticDatasetV10.sqlite3";

// The first existing dataset file of the list above; empty when none exists.
// Never throws but bad_alloc.
std::string find_epsg_dataset();
// Where a dataset made here goes: the name in the application-data location;
// empty when that location is unknown.
std::string generated_epsg_dataset_path();
// The PROJ database of the first place above that names one; empty when
// that file does not exist.
std::string find_proj_database();

// Opens the found dataset in the resources' manager; with none found, makes it
// from PROJ's database (logged before and after, with the time taken) and
// opens that; with neither, or a failed making, leaves the manager unopened
// with one Warning line. Returns the manager's loaded flag. Never throws but
// bad_alloc.
bool open_epsg_dataset(geodetic_resources& held);
// Only when the found dataset differs from the one in use: points the manager
// at it. Makes nothing. Never throws but bad_alloc.
void refresh_epsg_dataset(geodetic_resources& held);

} // namespace Vyk::geo2
