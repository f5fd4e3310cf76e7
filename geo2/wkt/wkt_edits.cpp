/*
 * Edits parsed WKT trees in place and builds or compares whole texts. The tree functions work on
 * the nameless root that parsing yields, whose children are the top-level objects, and they treat
 * METADATA as an entry that may stand last among them. The text functions parse their input, pick
 * or drop top-level objects and join the rest with commas in compact form.
 */
#include "geo2/wkt/wkt_edits.h"

#include "geo2/wkt/const_wkt_object.h"

namespace Vyk::geo2::wkt {

namespace {

// Looks only at the direct children of the node's first child, so an AUTHORITY deeper down, such
// as one in a SPHEROID, stays. At most one is removed, and returning at once keeps the loop from
// running on over changed indices.
bool remove_authority_with(wkt_object& node, const char* value)
{
    wkt_object* first = node.child_at(0);
    if (first == nullptr)
        return false;
    for (unsigned i = 0; i < first->child_count(); ++i) {
        const wkt_object* child = first->child_at(i);
        if (child->keyword == "AUTHORITY" && child->has_value(value)) {
            first->erase_child(i);
            return true;
        }
    }
    return false;
}

// Callers take the child at child_count() - 1, and the count is unsigned, so this test for at
// least one child has to come first.
bool is_container(const wkt_object& node)
{
    return node.keyword.empty() && node.value_count() == 0 && node.child_count() > 0;
}

// Datums given by their name alone.
void remove_named_datums(wkt_object& node)
{
    for (unsigned i = 0; i < node.child_count();) {
        const wkt_object* child = node.child_at(i);
        // DATUM["X"] is removed, while DATUM["X",SPHEROID[...]] has a child and stays.
        if (child->keyword == "DATUM" && child->child_count() == 0 && child->value_count() == 1 &&
            child->value_kind(0) == wkt_value::quoted) {
            // The index is not advanced, because the next child has moved into this place.
            node.erase_child(i);
            continue;
        }
        remove_named_datums(*node.child_at(i));
        ++i;
    }
}

std::string compact(const const_wkt_object_node& node)
{
    return const_to_string(node, false);
}

} // namespace

bool remove_vyk_authority(wkt_object& node)
{
    return remove_authority_with(node, "VYK");
}
bool remove_epsg_authority(wkt_object& node)
{
    return remove_authority_with(node, "EPSG");
}

bool remove_authorities(wkt_object& node)
{
    return remove_keyword(node, "AUTHORITY");
}

// The result tells whether the node had children to search, not whether one was removed.
// remove_text_leaves below answers the same way.
bool remove_keyword(wkt_object& node, const std::string& keyword)
{
    if (node.child_count() == 0)
        return false;
    node.remove_all(keyword);
    return true;
}

bool remove_text_leaves(wkt_object& node, const std::string& keyword)
{
    if (node.child_count() == 0)
        return false;
    node.remove_text_leaves(keyword);
    return true;
}

bool strip_metadata(wkt_object& container)
{
    if (!is_container(container) || container.child_at(container.child_count() - 1)->keyword != "METADATA")
        return false;
    container.erase_child(container.child_count() - 1);
    return true;
}

bool take_metadata(wkt_object& container, wkt_object& metadata)
{
    if (!is_container(container) || container.child_at(container.child_count() - 1)->keyword != "METADATA")
        return false;
    // The node must be copied before the erase, which destroys it.
    metadata = *container.child_at(container.child_count() - 1);
    container.erase_child(container.child_count() - 1);
    return true;
}

bool put_metadata(wkt_object& container, const wkt_object& metadata)
{
    // Removing an old METADATA first keeps a single one at the end. The container is tested after
    // that, since the removal may have taken its last child.
    strip_metadata(container);
    if (!is_container(container))
        return false;
    container.add_child(metadata);
    return true;
}

bool equal_texts(const std::string& first, const std::string& second, bool compare_names)
{
    wkt_object a(first);
    wkt_object b(second);
    for (wkt_object* tree : {&a, &b}) {
        if (tree->child_count() == 0)
            continue;
        // METADATA never counts as a difference. Datums given by name alone are dropped only when
        // names are ignored.
        tree->remove_all("METADATA");
        if (!compare_names)
            remove_named_datums(*tree);
    }
    return equal(a, b, compare_names);
}

std::vector<std::string> geoid_model_files(const std::string& text)
{
    const wkt_object tree(text);
    std::vector<wkt_object> found;
    tree.collect_with_value("PARAMETER", "geoid_model_file", found);
    std::vector<std::string> files;
    // Value 0 is the parameter's name and value 1 the file, as in
    // PARAMETER["geoid_model_file","egm96.gtx"].
    for (const auto& parameter : found)
        files.push_back(parameter.value(1));
    return files;
}

// A leading COMPD_CS is reduced to its first child, which drops the compound name and the vertical
// part. Later objects are kept unless they are vertical. Text without any object comes back
// unchanged.
std::string horizontal_part(const std::string& text)
{
    const const_wkt_object tree(text);
    const auto& objects = tree.child_nodes();
    if (objects.empty())
        return text;
    auto it = objects.begin();
    std::string result = it->keyword() == "COMPD_CS" && it->child_count() > 0 ? compact(*it->children()) : compact(*it);
    for (++it; it != objects.end(); ++it) {
        if (it->keyword() == "VERT_CS" || (it->keyword() == "TRANSFORM" && it->child("VERT_CS") != nullptr))
            continue;
        result += "," + compact(*it);
    }
    return result;
}

std::string compound_from_texts(const std::string& horizontal, const std::string& vertical)
{
    if (horizontal.empty())
        return {};
    const const_wkt_object horizontal_tree(horizontal);
    const auto& h_objects = horizontal_tree.child_nodes();
    if (h_objects.empty())
        return {};
    // Used when the vertical text is empty or does not start with VERT_CS or VDATUM: the
    // horizontal objects are returned without a compound.
    const auto whole_horizontal = [&h_objects] {
        std::string text;
        for (const auto& object : h_objects)
            text += (text.empty() ? "" : ",") + compact(object);
        return text;
    };
    if (vertical.empty())
        return whole_horizontal();
    const const_wkt_object vertical_tree(vertical);
    const auto& v_objects = vertical_tree.child_nodes();
    if (v_objects.empty() || (v_objects.front().keyword() != "VERT_CS" && v_objects.front().keyword() != "VDATUM"))
        return whole_horizontal();
    const const_wkt_object_node& v = v_objects.front();
    const const_wkt_object_node* h = &h_objects.front();
    // Taking the first child of an existing compound avoids nesting one COMPD_CS in another and
    // replaces its old vertical part.
    if (h->keyword() == "COMPD_CS" && h->child_count() > 0)
        h = h->children();
    std::string result = "COMPD_CS[\"" + h->name() + " + " + v.name() + "\"," + compact(*h) + "," + compact(v) + "]";
    // Further objects follow the closed compound, those of the horizontal text first. For names
    // "A" and "B" the result starts with COMPD_CS["A + B",.
    for (auto it = std::next(h_objects.begin()); it != h_objects.end(); ++it)
        result += "," + compact(*it);
    for (auto it = std::next(v_objects.begin()); it != v_objects.end(); ++it)
        result += "," + compact(*it);
    return result;
}

} // namespace Vyk::geo2::wkt
