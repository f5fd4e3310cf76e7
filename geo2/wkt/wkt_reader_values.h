#pragma once
// The value checks the WKT reader makes before it reads a text: how many
// values each node it reads holds, what kind each is, the root CRSs and
// those of a compound CRS.
#include "geo2/wkt/wkt_object.h"

#include <string>

namespace Vyk::geo2::wkt_reader_detail {

// The refusal of the first value of `node` that the reader would misread:
// one past what its kind holds (it would be dropped), a bare value that is
// no number and no word, a number that is not one, a unit factor that is not
// a finite number above 0. Empty when all are sound or the node is of a kind
// the reader does not read.
std::string value_refusal(const wkt_object& node);

// The refusal of a parsed text whose root holds a second CRS of a geographic
// CRS an earlier root CRS already gave: the manager would keep the first and
// read the two as one. Empty otherwise.
std::string root_refusal(const wkt_object& root);

// The refusal of a COMPD_CS holding a second horizontal CRS (GEOGCS or
// PROJCS) or a second VERT_CS: the reader would take the last for the CRS of
// the whole, or for its heights. Empty otherwise.
std::string compound_refusal(const wkt_object& compound);

} // namespace Vyk::geo2::wkt_reader_detail
