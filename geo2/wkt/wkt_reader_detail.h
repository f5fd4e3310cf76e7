#pragma once
// Small helpers the WKT reader's source files share.
#include "geo2/items/named_items.h"
#include "geo2/wkt/wkt_object.h"
#include "geo2/wkt/wkt_units.h"

#include <string>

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

// Whether a name and authority are worth handing to the manager.
inline bool worth_naming(const std::string& name, const authority& citation)
{
    return !name.empty() || citation.is_set();
}

} // namespace Vyk::geo2::wkt_reader_detail
