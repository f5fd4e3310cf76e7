#pragma once
// WKT as text: keyword tests, an identifier from the quoted words, digests
// and name-blind fingerprints of a tree.
#include "geo2/wkt/wkt_object.h"

#include <string>

namespace Vyk::geo2 {
class coordinate_manager;
}

namespace Vyk::geo2::wkt {

// True when the text holds one of the words anywhere, case ignored.
bool is_time_dependent(const std::string& text);
bool is_planar_crs(const std::string& text);
bool is_height_model(const std::string& text);
bool is_grid_shift(const std::string& text);
bool has_towgs84(const std::string& text);

// The letters and digits inside quotes (a double quote or an apostrophe
// toggles), grouped into words joined by single underscores.
std::string quoted_words_identifier(const std::string& text);

// The MD5 digest of the text's bytes as 32 lower-case hexadecimal digits.
std::string md5_hex(const std::string& text);
// md5_hex of the compact text of the tree without the names of CRS, TRANSFORM
// and authorized nodes. The caller's tree is not changed.
std::string fingerprint(wkt_object tree);
// fingerprint of the writer's whole tree of the manager (option off, no extra
// decimals, not single); empty when the writer cannot build it.
std::string crs_fingerprint(coordinate_manager& manager);

} // namespace Vyk::geo2::wkt
