#pragma once
// EPSG facts read from WKT trees: the code of a node's EPSG AUTHORITY and the
// direction of its first axis. They sit beside the EPSG manager because the
// identification that uses them does.
#include "geo2/wkt/wkt_object.h"

#include <cstdint>
#include <string>

namespace Vyk::geo2::wkt {

// Value 1 of the node's first direct AUTHORITY child holding "EPSG", as an
// integer; 0 for a null node or none.
std::int64_t epsg_code(const wkt_object* node);
// Value 1 of the first AXIS found from the node (itself first), upper-cased
// A to Z only; empty for a null node or none.
std::string axis_direction(const wkt_object* node);

} // namespace Vyk::geo2::wkt
