#pragma once
// UNIT and AUTHORITY nodes into units of measure and authorities, and the
// case-aware text tests of the model readers.
#include "geo2/items/named_items.h"
#include "geo2/items/unit_of_measure.h"
#include "geo2/wkt/wkt_object.h"

#include <string>

namespace Vyk::geo2::wkt {

// An AUTHORITY node with exactly two values; the code reads 0 when it is not a
// number. False leaves the authority as it was.
bool read_authority(const const_wkt_object_interface& node, authority& result);

// A UNIT node (or a list whose first child is one): a built-in unit by EPSG
// code, then by a few well-known names, else the node's own name and factor.
// False leaves the unit as it was.
bool read_unit(const const_wkt_object_interface& node, unit_of_measure& unit);

bool ends_with(const std::string& text, const std::string& literal);
// ASCII letters compared without case.
bool iends_with(const std::string& text, const std::string& literal);
bool icontains(const std::string& text, const std::string& literal);

} // namespace Vyk::geo2::wkt
