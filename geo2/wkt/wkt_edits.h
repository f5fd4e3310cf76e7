#pragma once
// Edits and comparisons of WKT texts: authorities, the closing METADATA,
// geoid model files, horizontal parts and compound CRS texts.
#include "geo2/wkt/wkt_object.h"

#include <string>
#include <vector>

namespace Vyk::geo2::wkt {

// On the node's first child: removes its first AUTHORITY child with that value.
bool remove_vyk_authority(wkt_object& node);
bool remove_epsg_authority(wkt_object& node);
// False for a node without children; else removes every such descendant.
bool remove_authorities(wkt_object& node);
bool remove_keyword(wkt_object& node, const std::string& keyword);
bool remove_text_leaves(wkt_object& node, const std::string& keyword);

// On a container whose last child is METADATA: removes it (take_metadata copies it out first).
bool strip_metadata(wkt_object& container);
bool take_metadata(wkt_object& container, wkt_object& metadata);
// Replaces a closing METADATA by the given node; false when the node is (or
// becomes) no container.
bool put_metadata(wkt_object& container, const wkt_object& metadata);

// Equal ignoring METADATA and, without compare_names, datums given by name only.
bool equal_texts(const std::string& first, const std::string& second, bool compare_names);
std::vector<std::string> geoid_model_files(const std::string& text);
// The text without its vertical CRS and vertical transformations.
std::string horizontal_part(const std::string& text);
// COMPD_CS["<horizontal> + <vertical>",H,V] and the further objects of both texts, compact.
std::string compound_from_texts(const std::string& horizontal, const std::string& vertical);

} // namespace Vyk::geo2::wkt
