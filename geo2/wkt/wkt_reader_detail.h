#pragma once
// Small helpers the WKT reader's source files share.
#include "core/string_utils.h"
#include "geo2/items/named_items.h"
#include "geo2/wkt/wkt_object.h"
#include "geo2/wkt/wkt_units.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Vyk::geo2::wkt_reader_detail {

// A keyword-less, value-less node with children stands for its first child,
// so that a freshly parsed text can be passed to a node reader.
inline const wkt_object& unwrap(const wkt_object& node)
{
    if (node.keyword.empty() && node.value_count() == 0 && node.child_count() > 0)
        return node.child_nodes().front();
    return node;
}

// The node a text form of a reader reads: the root when it has a keyword or
// values, else its first child, else the root.
inline const wkt_object& text_root(const wkt_object& root)
{
    if (!root.keyword.empty() || root.value_count() > 0 || root.child_count() == 0)
        return root;
    return root.child_nodes().front();
}

inline bool is(const wkt_object& node, const char* keyword)
{
    return node.has_keyword(keyword);
}

// The first AUTHORITY child, read; the default authority (code -1) without.
inline authority child_authority(const wkt_object& node)
{
    authority citation;
    for (const auto& child : node.child_nodes()) {
        if (is(child, "AUTHORITY")) {
            wkt::read_authority(child, citation);
            break;
        }
    }
    return citation;
}

// A node as a message names it: its keyword and its quoted name, if any.
inline std::string node_label(const wkt_object& node)
{
    if (node.value_kind(0) != wkt_value::quoted)
        return node.keyword;
    return node.keyword + "[\"" + node.first_value() + "\"]";
}

// What a PROJ4_GRIDS extension (GDAL's restatement of PROJ's "+nadgrids" or
// "+geoidgrids") shifts by. PROJ takes the first grid of the list that holds
// the point ("@" only lets the file be missing); the null grid holds every
// point and shifts none, so it and whatever follows it shift nothing.
struct proj_grid_list
{
    std::vector<std::string> grids; // the grids before any null grid, as written
    bool null_grid = false;
};

inline proj_grid_list proj_grids(const wkt_object& extension)
{
    proj_grid_list list;
    if (!StringEquals(extension.first_value(), "PROJ4_GRIDS", true))
        return list;
    const std::string text = extension.value(1);
    std::size_t start = 0;
    while (start <= text.size() && !list.null_grid) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        std::string entry = text.substr(start, comma - start);
        start = comma + 1;
        entry.erase(0, entry.find_first_not_of(" \t"));
        entry.erase(entry.find_last_not_of(" \t") + 1);
        if (entry.empty())
            continue;
        if (entry == "null" || entry == "@null")
            list.null_grid = true;
        else
            list.grids.push_back(entry);
    }
    return list;
}

// The refusal of a datum node shifted by the grids of an extension.
inline std::string grid_refusal(const wkt_object& datum, const wkt_object& extension,
                                const std::vector<std::string>& grids)
{
    std::string named;
    for (const std::string& grid : grids)
        named += (named.empty() ? "\"" : ", \"") + grid + "\"";
    return node_label(datum) + " is shifted by the grid" + (grids.size() > 1 ? "s " : " ") + named + " of " +
           node_label(extension) + ", which is not supported.";
}

// Whether a name and authority are worth handing to the manager.
inline bool worth_naming(const std::string& name, const authority& citation)
{
    return !name.empty() || citation.is_set();
}

} // namespace Vyk::geo2::wkt_reader_detail
