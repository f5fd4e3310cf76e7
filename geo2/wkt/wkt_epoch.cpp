/*
 * Replaces a time-dependent Helmert PARAM_MT in a WKT text by static parameters for one epoch, and
 * gives projections their canonical names. apply_epoch uses the same text twice: a manager read
 * from it supplies the frozen parameters, and a wkt_object tree parsed from it takes them in.
 * apply_epoch_and_normalize then reads the result into a fresh manager, writes it again and names
 * the first PROJECTION. The caller's string is assigned only after the steps before it have
 * succeeded.
 */
#include "geo2/wkt/wkt_epoch.h"

#include "geo2/manager/coordinate_manager.h"
#include "geo2/transforms/transformation_matrix_epoch.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_writer.h"

#include <algorithm>

namespace Vyk::geo2::wkt {

bool replace_time_dependent_param_mt(wkt_object& tree, const wkt_object& param_mt)
{
    std::string matched = "time_dependent_coordinate_frame";
    const wkt_object* found = tree.find_containing("TRANSFORM", "PARAM_MT", matched);
    // The position vector name is tried only when no TRANSFORM in the whole tree holds the other
    // one. `matched` keeps the name that hit, because the removal below needs it.
    if (found == nullptr) {
        matched = "time_dependent_position_vector";
        found = tree.find_containing("TRANSFORM", "PARAM_MT", matched);
    }
    if (found == nullptr)
        return false;
    auto* transform = const_cast<wkt_object*>(found); // a node of the caller's mutable tree
    wkt_object kept;
    bool has_authority = false;
    // add_child appends at the end, so the EPSG citation is copied, erased and added again after
    // the new PARAM_MT to stay last.
    for (unsigned i = 0; i < transform->child_count(); ++i) {
        const wkt_object* child = transform->child_at(i);
        if (child->keyword == "AUTHORITY" && child->has_value("EPSG")) {
            kept = *child;
            has_authority = true;
            transform->erase_child(i);
            break;
        }
    }
    if (!transform->remove_all_with_value("PARAM_MT", matched)) {
        if (has_authority)
            transform->add_child(kept);
        return false;
    }
    transform->add_child(param_mt);
    if (has_authority)
        transform->add_child(kept);
    return true;
}

std::string normalize_projection_name(const epsg_db::epsg_lookup* epsg, const std::string& text)
{
    wkt_object tree(text);
    if (wkt_object* projection = tree.find("PROJECTION")) {
        std::string name;
        // Value 1 of the citation is the method code: AUTHORITY["EPSG","9807"] looks up 9807.
        if (const wkt_object* citation = projection->child_with_value("AUTHORITY", "EPSG"); citation && epsg)
            name = epsg->projection_name(citation->value_as_int(1));
        if (name.empty()) {
            name = projection->name();
            std::replace(name.begin(), name.end(), ' ', '_');
        }
        if (!name.empty())
            projection->set_value(0, name);
    }
    return tree.to_string(false);
}

bool apply_epoch(std::string& text, double epoch)
{
    coordinate_manager manager;
    wkt_reader reader;
    reader.read_text(text, manager, true);
    manager.set_epoch(epoch);
    const transformation_matrix_epoch* frozen = nullptr;
    // A null definition ends the list. The cast gives null for transformations of another type, so
    // the loop goes on past them.
    for (std::int32_t i = 0; const transformation_definition* definition = manager.transformation_definition_at(i);
         ++i) {
        frozen = dynamic_cast<const transformation_matrix_epoch*>(definition->held_transformation());
        if (frozen != nullptr)
            break;
    }
    if (frozen == nullptr)
        return false;
    const wkt_writer writer(1);
    wkt_object param_mt;
    if (!writer.static_helmert_param_mt(frozen, param_mt))
        return false;
    wkt_object tree(text);
    if (!replace_time_dependent_param_mt(tree, param_mt))
        return false;
    text = tree.to_string(false);
    return true;
}

bool apply_epoch_and_normalize(const epsg_db::epsg_lookup* epsg, std::string& text, double epoch)
{
    if (!apply_epoch(text, epoch))
        return false;
    coordinate_manager manager;
    wkt_reader reader;
    if (!reader.read_text(text, manager, true))
        return false;
    wkt_writer writer(0);
    text = normalize_projection_name(epsg, writer.write(manager, true));
    return true;
}

} // namespace Vyk::geo2::wkt
