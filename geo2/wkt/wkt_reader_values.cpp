/*
 * Screens parsed WKT nodes and returns either an empty string or one sentence naming the first
 * fault found. The value check looks up the node's keyword in a constant table, compares the value
 * count with it, then tests each value in order; it does not descend into child nodes. The two CRS
 * checks look below the node they are given for duplicates, and the root check gathers names
 * recursively. The functions only read their nodes and keep no state between calls apart from that
 * table.
 */
#include "geo2/wkt/wkt_reader_values.h"

#include "geo2/wkt/wkt_reader_detail.h"

#include <string_view>
#include <vector>

namespace Vyk::geo2::wkt_reader_detail {

namespace {

// What a value position holds.
enum class values_kind { any, number, factor };

struct values_shape
{
    std::string_view keyword;
    // Zero means the node may hold no value at all, as for CONCAT_MT; it does not mean unlimited.
    unsigned most;                     // values the kind holds at most
    std::vector<values_kind> positions; // positions beyond the list: any
    // When set, every value must be a number and positions is not consulted.
    bool all_numbers = false;
};

// The WKT1 nodes with their values as the OGC grammar gives them (name
// first); PARAMETER's value is a number only when written bare (a quoted
// one may be a name).
const std::vector<values_shape>& values_shapes()
{
    using k = values_kind;
    // Built on the first call and kept for the whole program, so the pointers values_shape_of
    // hands out stay valid.
    static const std::vector<values_shape> shapes{
        {"AUTHORITY", 2, {}},
        {"AXIS", 2, {}},
        {"UNIT", 2, {k::any, k::factor}},
        {"SPHEROID", 3, {k::any, k::number, k::number}},
        {"PRIMEM", 2, {k::any, k::number}},
        {"TOWGS84", 7, {}, true},
        {"BBOX", 4, {}, true},
        {"PARAMETER", 2, {k::any, k::number}},
        {"VERT_DATUM", 2, {}},
        {"EXTENSION", 2, {}},
        {"CONCAT_MT", 0, {}},
        {"PROJCS", 1, {}},
        {"GEOGCS", 1, {}},
        {"GEOCCS", 1, {}},
        {"DATUM", 1, {}},
        {"PROJECTION", 1, {}},
        {"PROJECTION_NAME", 1, {}},
        {"VERT_CS", 1, {}},
        {"COMPD_CS", 1, {}},
        {"FITTED_CS", 1, {}},
        {"TRANSFORM", 1, {}},
        {"PARAM_MT", 1, {}},
        {"INVERSE_MT", 1, {}},
        {"METADATA", 1, {}},
        {"AREA", 1, {}},
    };
    return shapes;
}

// The keyword must match exactly, case included. Null means the kind is not listed, and
// value_refusal then accepts the node unchecked.
const values_shape* values_shape_of(const std::string& keyword)
{
    for (const auto& shape : values_shapes())
        if (shape.keyword == keyword)
            return &shape;
    return nullptr;
}

// A bare enumeration word such as EAST (ASCII, whatever the locale).
bool values_is_word(const std::string& text)
{
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (text.empty() || !letter(text[0]))
        return false;
    for (const char c : text)
        if (!letter(c) && !(c >= '0' && c <= '9'))
            return false;
    return true;
}

std::string values_quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The geographic CRS names a root CRS node gives the manager.
void values_geographic_names(const wkt_object& node, std::vector<std::string>& names)
{
    if (is(node, "GEOGCS") || is(node, "GEOCCS")) {
        names.push_back(node.first_value());
        return;
    }
    if (!is(node, "PROJCS") && !is(node, "COMPD_CS") && !is(node, "FITTED_CS"))
        return;
    // A COMPD_CS holding a PROJCS is followed down to that PROJCS's GEOGCS, so the name is found
    // at either depth.
    for (const auto& child : node.child_nodes()) {
        if (is(child, "GEOGCS")) {
            names.push_back(child.first_value());
            // A PROJCS reads its first GEOGCS only.
            if (is(node, "PROJCS"))
                return;
        } else if (!is(node, "PROJCS")) {
            values_geographic_names(child, names);
        }
    }
}

} // namespace

std::string value_refusal(const wkt_object& node)
{
    const values_shape* shape = values_shape_of(node.keyword);
    if (shape == nullptr)
        return {};
    // One value too many refuses the node before any value is examined: a UNIT with three values
    // fails here even if all three are well formed.
    const unsigned count = node.value_count();
    if (count > shape->most)
        return "WKT node " + node_label(node) + " holds " + std::to_string(count) + " values; a " + node.keyword +
               " holds " + (shape->most == 0 ? std::string("none") : "at most " + std::to_string(shape->most)) + ".";
    for (unsigned i = 0; i < count; ++i) {
        const std::string text = node.value(i);
        const bool bare = node.value_kind(i) == wkt_value::unquoted;
        values_kind kind = shape->all_numbers ? values_kind::number : values_kind::any;
        if (!shape->all_numbers && i < shape->positions.size())
            kind = shape->positions[i];
        // PARAMETER["name","text"] is a text value, not a number.
        if (kind != values_kind::any && !bare && node.keyword == "PARAMETER")
            kind = values_kind::any;
        // Quoted text passes as it is. A bare EAST passes as a word, while a bare N-E is refused
        // because the hyphen is allowed in neither a word nor a number.
        if (kind == values_kind::any) {
            if (bare && !wkt::is_number(text) && !values_is_word(text))
                return "The value " + values_quoted(text) + " of " + node_label(node) +
                       " is neither a number nor a word.";
            continue;
        }
        // Quoting excuses only PARAMETER, so a quoted axis length in a SPHEROID must still read as
        // a number.
        double number = 0.0;
        if (!wkt::read_number(text, number))
            return "The value " + values_quoted(text) + " of " + node_label(node) + " is not a number.";
        // Written as a negated comparison so that a NaN is refused along with 0 and negative
        // factors.
        if (kind == values_kind::factor && !(number > 0.0))
            return "The factor " + text + " of " + node_label(node) + " is not a number above 0.";
    }
    return {};
}

std::string root_refusal(const wkt_object& root)
{
    std::vector<std::string> seen;
    for (const auto& child : root.child_nodes()) {
        std::vector<std::string> names;
        values_geographic_names(child, names);
        for (const auto& name : names) {
            for (const auto& earlier : seen)
                if (earlier == name)
                    return "WKT node " + node_label(child) + " is a second root CRS of the geographic CRS " +
                           values_quoted(name) + "; a text holds one of each.";
        }
        // Added only after the comparison, so names are compared between different root nodes and
        // not within one. A GEOGCS "A" followed by a PROJCS built on "A" is refused; a single
        // COMPD_CS naming "A" twice is not refused here.
        seen.insert(seen.end(), names.begin(), names.end());
    }
    return {};
}

std::string compound_refusal(const wkt_object& compound)
{
    const wkt_object* horizontal = nullptr;
    const wkt_object* vertical = nullptr;
    for (const auto& child : compound.child_nodes()) {
        const bool is_horizontal = is(child, "GEOGCS") || is(child, "PROJCS");
        if (!is_horizontal && !is(child, "VERT_CS"))
            continue;
        // A reference to the pointer, so the assignment below fills the matching slot: a PROJCS
        // after a GEOGCS finds horizontal taken, while a VERT_CS uses its own slot.
        const wkt_object*& first = is_horizontal ? horizontal : vertical;
        if (first != nullptr)
            return "WKT node " + node_label(child) + " is a second " + (is_horizontal ? "horizontal" : "vertical") +
                   " CRS of " + node_label(compound) + " after " + node_label(*first) + "; a compound CRS holds one.";
        first = &child;
    }
    return {};
}

} // namespace Vyk::geo2::wkt_reader_detail
