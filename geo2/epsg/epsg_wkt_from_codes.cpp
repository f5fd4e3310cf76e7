// WKT from EPSG codes where the model lists may know an operation better than
// the dataset does.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/wkt_epsg.h"
#include "geo2/epsg/wkt_from_epsg.h"
#include "geo2/grids/geoid_model.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/wkt/geoid_model.h"
#include "geo2/wkt/shift_model.h"

#include <vector>

namespace Vyk::geo2::wkt {

namespace from_epsg_detail {

// The node's EPSG AUTHORITY code, else the geographic code identification finds.
std::int64_t geographic_code_of(epsg_db::epsg_manager& epsg, const wkt_object& node)
{
    if (const std::int64_t code = epsg_code(&node); code != 0)
        return code;
    // Reached only without an authority code. The answer of identify is not tested;
    // geographic_code is handed on as it stands after the call.
    epsg_db::crs_codes codes;
    epsg.identify(node, codes);
    return codes.geographic_code;
}

} // namespace from_epsg_detail

// Prefers the dataset's own compound CRS and otherwise joins the two texts under a made-up name.
// An empty object means that a text was missing or did not parse into a node; the collected
// messages are dropped.
wkt_object compound_crs_from_codes(epsg_db::epsg_manager& epsg, std::int64_t horizontal_code,
                                   std::int64_t vertical_code)
{
    std::string messages;
    if (const std::int64_t compound = epsg.compound_crs_code(horizontal_code, vertical_code); compound != 0) {
        const std::string text = epsg.crs_wkt(compound, false, 0, messages);
        return text.empty() ? wkt_object() : wkt_object(text);
    }
    const std::string horizontal = epsg.crs_wkt(horizontal_code, false, 0, messages);
    if (horizontal.empty())
        return {};
    const std::string vertical = epsg.vertical_crs_wkt(vertical_code, 0, messages);
    if (vertical.empty())
        return {};
    // The trees serve to read the two names; the result is joined from the original texts. A
    // parsed root holds the CRS as its first child, hence child_at(0) below and the count test
    // before it.
    const wkt_object horizontal_tree(horizontal);
    const wkt_object vertical_tree(vertical);
    if (horizontal_tree.child_count() == 0 || vertical_tree.child_count() == 0)
        return {};
    // For "WGS 84" and "EGM96 height" the name is "WGS 84 + EGM96 height".
    const std::string name = horizontal_tree.child_at(0)->name() + " + " + vertical_tree.child_at(0)->name();
    return wkt_object("COMPD_CS[\"" + name + "\"," + horizontal + "," + vertical + "]");
}

// Asks the shift models first, then the geoid models, and the dataset last, so a model's own text
// replaces the one the dataset would give. The rotation source matters for shift models alone; the
// dataset route receives just the rotated CRS.
std::string operation_wkt(epsg_db::epsg_manager& epsg, const geoid_model_list& geoid_models,
                          const shift_model_list& shift_models, std::int64_t operation_code,
                          std::int64_t rotation_source_code, std::int64_t rotated_crs_code)
{
    const auto model_code = static_cast<std::uint32_t>(operation_code);
    if (const auto shift = shift_models.from_operation(model_code)) {
        // Both codes are needed for the exchange: the rotated CRS is the one looked for in the
        // model's text, and the rotation source takes its place.
        if (rotation_source_code != 0 && rotated_crs_code != 0)
            return replace_transform_crs(epsg, shift->transform_wkt(), rotation_source_code, rotated_crs_code);
        return shift->transform_wkt();
    }
    if (const auto geoid = geoid_models.from_operation(model_code))
        return geoid->transform_wkt();
    std::string messages;
    return epsg.transformation_wkt(operation_code, 0, 0, messages, rotated_crs_code);
}

std::string vertical_operation_wkt(epsg_db::epsg_manager& epsg, const geoid_model_list& geoid_models,
                                   std::int64_t operation_code)
{
    if (const auto geoid = geoid_models.from_operation(static_cast<std::uint32_t>(operation_code)))
        return geoid->transform_wkt();
    std::string messages;
    return epsg.operation_wkt(operation_code, 0, true, 0, messages);
}

// Exchanges the GEOGCS children of the TRANSFORM that carry old_crs_code. The old code must not be
// 0, because epsg_code returns 0 for a child without an authority and such a child would then
// match. With no match the TRANSFORM comes back with its children as they were.
std::string replace_transform_crs(epsg_db::epsg_manager& epsg, const std::string& text, std::int64_t new_crs_code,
                                  std::int64_t old_crs_code)
{
    wkt_object tree(text);
    wkt_object* transform = tree.find("TRANSFORM");
    if (transform == nullptr)
        return {};
    std::string messages;
    std::string replacement;
    bool looked_up = false;
    for (unsigned i = 0; i < transform->child_count(); ++i) {
        wkt_object* child = transform->child_at(i);
        if (child->keyword != "GEOGCS" || epsg_code(child) != old_crs_code)
            continue;
        // The new text is fetched at the first match and reused, as source and target can both
        // carry the old code.
        if (!looked_up) {
            replacement = epsg.crs_wkt(new_crs_code, false, 0, messages);
            looked_up = true;
        }
        // Without a CRS text the TRANSFORM would lose its source or target.
        if (replacement.empty())
            return {};
        // Refilled in place, so the node keeps its position among the children.
        child->clear();
        child->parse(replacement);
    }
    // Writes the TRANSFORM node alone, without what may surround it in the text.
    return transform->to_string(false);
}

// Compares codes, not texts, so an entry with other names or number formats is still found. The
// result is the list's own wording of the CRS, or empty.
std::string find_geogcs_in_list(epsg_db::epsg_manager& epsg, const std::string& crs_text,
                                const std::string& list_text)
{
    if (crs_text.empty() || list_text.empty())
        return {};
    const wkt_object crs(crs_text);
    const wkt_object list(list_text);
    if (crs.child_count() == 0 || crs.child_at(0)->keyword != "GEOGCS")
        return {};
    std::int64_t code = epsg_code(crs.child_at(0));
    if (code == 0) {
        epsg_db::crs_codes codes;
        epsg.identify(crs, codes);
        code = codes.geographic_code;
    }
    // Stops here because 0 would equal the result for a list entry that cannot be identified
    // either.
    if (code == 0)
        return {};
    std::vector<wkt_object> entries;
    list.collect("GEOGCS", entries);
    // The first entry with the code wins. Entries without an authority go through identification
    // one by one, which makes them the costly ones.
    for (const wkt_object& entry : entries)
        if (from_epsg_detail::geographic_code_of(epsg, entry) == code)
            return entry.to_string(false);
    return {};
}

// Gives geoid models that name a file but have no id the id of the known model for that file. The
// return value is the number of vertical datums, not of models changed.
int resolve_geoid_models(coordinate_manager& manager, const geoid_model_list& geoid_models)
{
    const int count = static_cast<int>(manager.vertical_datums.size());
    for (int i = 0; i < count; ++i) {
        vertical_datum* datum = manager.find_vertical_datum(i);
        if (datum == nullptr)
            continue;
        for (const auto& model : datum->model_items()) {
            // The datum's items can be models of another kind, for which the cast gives null.
            auto* geoid = dynamic_cast<geoid_model*>(model.get());
            // An id that is already set is kept, and without a file name there is nothing to look
            // up.
            if (geoid == nullptr || geoid->vyk_id() != 0 || geoid->file_name().empty())
                continue;
            if (const auto known = geoid_models.from_geoid_file(geoid->file_name()))
                geoid->set_vyk_id(static_cast<std::int32_t>(known->id.parts[0]), false);
        }
    }
    return count;
}

} // namespace Vyk::geo2::wkt
