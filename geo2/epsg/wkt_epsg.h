#pragma once
// EPSG facts read from WKT trees: the code of a node's EPSG AUTHORITY and the
// direction of its first axis. They sit beside the EPSG manager because the
// identification that uses them does.
#include "geo2/wkt/wkt_object.h"

#include <cstdint>
#include <map>
#include <string>

namespace Vyk::geo2::epsg_db {
struct crs_codes;
}

namespace Vyk::geo2::wkt {

// Value 1 of the node's first direct AUTHORITY child holding "EPSG", as an
// integer; 0 for a null node or none.
std::int64_t epsg_code(const wkt_object* node);
// Value 1 of the first AXIS found from the node (itself first), upper-cased
// A to Z only; empty for a null node or none.
std::string axis_direction(const wkt_object* node);

// Codes written into a tree.
//
// Appends AUTHORITY["EPSG","<code>"] unless the node already has an EPSG
// AUTHORITY with a non-zero code (true then, nothing added); false for a null
// node or a zero code.
bool add_epsg_authority(wkt_object* node, std::int64_t code);
// The code for the first node of the keyword (the root included), and for
// every copy of it (same keyword and name) in the other top-level elements.
bool add_crs_code(wkt_object* root, const std::string& keyword, std::int64_t code);
// GEOGCS, PROJCS, COMPD_CS and VERT_CS with the first four codes; always true.
bool add_crs_codes(wkt_object* root, const epsg_db::crs_codes& codes);

// Names taken over from the dataset, old name to new name.
using name_map = std::map<std::string, std::string>;
// A CRS node (also VERT_CS, LOCAL_CS) whose name is a key gets the mapped
// name; a PARAMETER "model_datum_name" whose value 1 is a key gets it as value 1.
bool rename_node(wkt_object* node, const name_map& names);
// rename_node on the node and its whole subtree; false only for a null node.
bool rename_nodes(wkt_object* node, const name_map& names);

} // namespace Vyk::geo2::wkt
