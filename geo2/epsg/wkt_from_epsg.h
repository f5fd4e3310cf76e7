#pragma once
// WKT made from EPSG codes with the help of the model lists: a compound CRS
// of two codes, an operation by its code where a model may know it better,
// a CRS replaced inside a TRANSFORM, a GEOGCS found in a list of definitions,
// and the identifiers of known geoid models attached to a manager's vertical
// datums. Messages of the database are dropped; a query that finds nothing
// gives an empty text or node.
#include "geo2/wkt/wkt_object.h"

#include <cstdint>
#include <string>

namespace Vyk::geo2 {
class coordinate_manager;
class geoid_model_list;
class shift_model_list;
namespace epsg_db {
class epsg_manager;
}
} // namespace Vyk::geo2

namespace Vyk::geo2::wkt {

// The dataset's compound CRS of the two codes, else a COMPD_CS named
// "<horizontal> + <vertical>" holding both CRSs; a container node (its child
// the COMPD_CS), empty when either CRS has no text.
wkt_object compound_crs_from_codes(epsg_db::epsg_manager& epsg, std::int64_t horizontal_code,
                                   std::int64_t vertical_code);
// A shift model of the operation (its source CRS replaced when both rotation
// codes are given), else a geoid model of it, else the dataset's TRANSFORM.
std::string operation_wkt(epsg_db::epsg_manager& epsg, const geoid_model_list& geoid_models,
                          const shift_model_list& shift_models, std::int64_t operation_code,
                          std::int64_t rotation_source_code, std::int64_t rotated_crs_code);
// A geoid model of the operation, else the dataset's operation from its
// geographic 2D source.
std::string vertical_operation_wkt(epsg_db::epsg_manager& epsg, const geoid_model_list& geoid_models,
                                   std::int64_t operation_code);
// The first TRANSFORM of the text alone, each direct GEOGCS child with the old
// code replaced by the new code's CRS. Empty without a TRANSFORM, and when a
// GEOGCS is to be replaced but the new code has no CRS text.
std::string replace_transform_crs(epsg_db::epsg_manager& epsg, const std::string& text, std::int64_t new_crs_code,
                                  std::int64_t old_crs_code);
// The first GEOGCS of the list text whose EPSG code (its AUTHORITY, else its
// identification) is that of the GEOGCS the CRS text begins with; empty when
// there is none or the CRS text does not begin with a GEOGCS.
std::string find_geogcs_in_list(epsg_db::epsg_manager& epsg, const std::string& crs_text,
                                const std::string& list_text);
// Geoid models of the manager's vertical datums without an identifier take
// the identifier of the list's model of their file, without notification.
// Returns the number of vertical datums.
int resolve_geoid_models(coordinate_manager& manager, const geoid_model_list& geoid_models);

} // namespace Vyk::geo2::wkt
