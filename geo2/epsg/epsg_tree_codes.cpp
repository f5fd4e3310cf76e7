// Identified codes and the dataset's names written back into WKT trees.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/wkt_epsg.h"

namespace Vyk::geo2 {
namespace wkt {

// True means that the node carries a nonzero EPSG code, not that it carries this one: an existing
// code is kept even when it differs. For that reason the check runs before a code of 0 is refused.
bool add_epsg_authority(wkt_object* node, std::int64_t code)
{
    if (node != nullptr) {
        const wkt_object* authority = node->child_with_value("AUTHORITY", "EPSG");
        if (authority != nullptr && authority->value_as_int(1) != 0)
            return true;
    }
    if (node == nullptr || code == 0)
        return false;
    wkt_object authority;
    authority.keyword = "AUTHORITY";
    authority.add_value("EPSG");
    authority.add_value(std::to_string(code));
    node->add_child(std::move(authority));
    return true;
}

// Marks the first node of the keyword, then the nodes of the same name elsewhere in the tree, so
// that repeated copies of one CRS carry the same code.
bool add_crs_code(wkt_object* root, const std::string& keyword, std::int64_t code)
{
    if (root == nullptr || code == 0)
        return false;
    wkt_object* first = root->find(keyword);
    if (first == nullptr || !add_epsg_authority(first, code))
        return false;
    const std::string name = first->name();
    for (unsigned i = 0; i < root->child_count(); ++i) {
        // One match is taken from each direct child of the root; the node already marked is passed
        // over.
        wkt_object* copy = root->child_at(i)->find_named(keyword, name);
        if (copy != nullptr && copy != first)
            add_epsg_authority(copy, code);
    }
    return true;
}

// A code of 0 leaves its kind untouched, and a kind absent from the tree is no failure.
bool add_crs_codes(wkt_object* root, const epsg_db::crs_codes& codes)
{
    add_crs_code(root, "GEOGCS", codes.geographic_code);
    add_crs_code(root, "PROJCS", codes.projected_code);
    add_crs_code(root, "COMPD_CS", codes.compound_code);
    add_crs_code(root, "VERT_CS", codes.vertical_code);
    return true;
}

bool rename_node(wkt_object* node, const name_map& names)
{
    if (node == nullptr)
        return false;
    const std::string& keyword = node->keyword;
    if (epsg_db::is_crs_node(*node) || keyword == "VERT_CS" || keyword == "LOCAL_CS") {
        // Matching is by the node's present name alone; its authority is not looked at.
        if (const auto found = names.find(node->name()); found != names.end())
            return node->set_value(0, found->second);
    }
    // This parameter holds a name as its value, so the second value is replaced and the
    // parameter's own name stays.
    if (keyword == "PARAMETER" && node->name() == "model_datum_name") {
        if (const auto found = names.find(node->value(1)); found != names.end())
            return node->set_value(1, found->second);
    }
    return false;
}

// Each node is looked up once, before its children, so a map that exchanges two names (A to B, B
// to A) works without renaming a node twice.
bool rename_nodes(wkt_object* node, const name_map& names)
{
    if (node == nullptr)
        return false;
    rename_node(node, names);
    for (unsigned i = 0; i < node->child_count(); ++i)
        rename_nodes(node->child_at(i), names);
    return true;
}

} // namespace wkt

namespace epsg_db {

// Goes by the EPSG code in the node's authority and not by its name. The two output names are set
// only once a stored name has been found; on earlier returns they keep what the caller had in
// them.
bool epsg_manager::restore_epsg_name(wkt_object* root, const std::string& /*prefix*/, const std::string& keyword,
                                     std::string& old_name, std::string& new_name) const
{
    if (root == nullptr)
        return false;
    wkt_object* node = root->find(keyword);
    if (node == nullptr)
        return false;
    const wkt_object* authority = node->child_with_value("AUTHORITY", "EPSG");
    if (authority == nullptr)
        return false;
    const code_t code = authority->value_as_int(1);
    if (code == 0)
        return false;
    const auto stored = crs_names_.find(code);
    if (stored == crs_names_.end())
        return false;
    old_name = node->name();
    new_name = stored->second;
    return node->set_value(0, new_name);
}

// Changes the tree as well as collecting: the first node of each keyword is renamed, and its old
// and new names are kept for renaming other nodes. If two kinds share an old name, the later one
// in this list replaces the earlier entry.
bool epsg_manager::collect_styled_names(wkt_object* root, std::map<std::string, std::string>& names) const
{
    names.clear();
    const std::pair<const char*, const std::string*> kinds[] = {{"GEOGCS", &geographic_prefix_},
                                                                 {"PROJCS", &projected_prefix_},
                                                                 {"COMPD_CS", &compound_prefix_},
                                                                 {"VERT_CS", &vertical_prefix_}};
    for (const auto& [keyword, prefix] : kinds) {
        std::string old_name;
        std::string new_name;
        if (restore_epsg_name(root, *prefix, keyword, old_name, new_name))
            names[old_name] = new_name;
    }
    return true;
}

} // namespace epsg_db
} // namespace Vyk::geo2
