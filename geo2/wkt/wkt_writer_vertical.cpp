// The writer's vertical model nodes: the vertical TRANSFORM with one PARAM_MT
// per geoid model or fixed height offset.
#include "geo2/wkt/wkt_writer.h"

#include "core/string_utils.h"
#include "geo2/grids/geoid_model.h"
#include "geo2/grids/grid_model_item.h"
#include "geo2/grids/vertical_datum.h"
#include "geo2/grids/vertical_model.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/transforms/projections/projection.h"
#include "geo2/wkt/wkt_number.h"

#include <cctype>
#include <string>
#include <typeinfo>

namespace Vyk::geo2 {

namespace wkt_writer_vertical_detail {

// The model's own name (the grid model item's), not its model datum name.
const std::string& model_name(const vertical_model& model)
{
    return static_cast<const grid_model_item&>(model).name();
}

// A method authority that makes an AUTHORITY node: a positive code and a name.
bool writable(const authority& citation)
{
    return citation.code() > 0 && !citation.name().empty();
}

} // namespace wkt_writer_vertical_detail

// Attaches the children in a fixed order: the model list, one horizontal system, the vertical
// system, then the authority. The result is false when there are no models or one has an unhandled
// kind. In the second case the node already holds its keyword and name, so callers must go by the
// return value and not by whether the node is empty.
bool wkt_writer::build_vertical_transform(const vertical_datum& vertical, coordinate_manager& manager,
                                          wkt_object& node)
{
    node.clear();
    const auto& models = vertical.model_items();
    const std::size_t n = models.size();
    if (n == 0)
        return false;
    node.keyword = "TRANSFORM";
    node.add_value(vertical.related_identities[2].name());
    // A single model leaves the list without a keyword, as there is nothing to concatenate.
    wkt_object list;
    if (n > 1)
        list.keyword = "CONCAT_MT";
    std::string horizontal_name;
    const geoid_model* last_geoid = nullptr;
    wkt_object part;
    for (const auto& entry : models) {
        // Null entries are skipped, but they still count in n and so in the choice of CONCAT_MT.
        if (!entry)
            continue;
        const std::int32_t kind = entry->model_kind();
        if (kind == model_kind_geoid || kind == model_kind_geoid_height || kind == model_kind_height_correction) {
            const auto* geoid = dynamic_cast<const geoid_model*>(entry.get());
            if (geoid != nullptr && build_geoid_model(*geoid, part))
                list.add_child(std::move(part));
            // Set even when the model produced no part, because the horizontal system below
            // depends on the last geoid's file unit. Fixed offsets leave it unchanged.
            last_geoid = geoid;
        } else if (kind == model_kind_fixed_height_offset) {
            const auto* offset = dynamic_cast<const fixed_vertical_offset*>(entry.get());
            if (offset != nullptr && build_vertical_offset(*offset, part))
                list.add_child(std::move(part));
        } else {
            // One unhandled kind abandons the whole transform, so no chain is written with a step
            // missing.
            return false;
        }
        // The part may just have been moved from, so it is cleared to a known state before the
        // next model uses it.
        part.clear();
        // The first non-empty name wins: for models named "", "A" and "B" the horizontal system is
        // looked up as "A".
        if (horizontal_name.empty())
            horizontal_name = entry->identity_name();
    }
    // With two or more models the CONCAT_MT node is attached even if no part was built; a single
    // model's list is attached only if it has a child.
    if (n > 1 || list.child_count() > 0)
        node.add_child(std::move(list));

    if (!horizontal_name.empty()) {
        const geodetic_datum* datum = manager.find_geodetic_datum(horizontal_name);
        const projection* crs_projection = nullptr;
        // A projected system is considered only when the last geoid's file unit is metres or
        // units. With any other unit, or with no geoid, crs_projection stays null and a geographic
        // system is written.
        if (last_geoid != nullptr &&
            (last_geoid->file_unit() == file_unit_metres || last_geoid->file_unit() == file_unit_units))
            crs_projection = manager.projection_for_crs_name(horizontal_name);
        wkt_object horizontal;
        // PROJCS needs both the datum and the projection. A datum alone gives GEOGCS, and an
        // unknown datum name falls back to the manager's first datum, even if a projection was
        // found.
        if (datum != nullptr && crs_projection != nullptr) {
            if (build_projcs(manager, *crs_projection, *datum, nullptr, horizontal, true))
                node.add_child(std::move(horizontal));
        } else if (datum != nullptr) {
            if (build_geogcs(*datum, nullptr, horizontal, true))
                node.add_child(std::move(horizontal));
        } else if (const geodetic_datum* first = manager.geodetic_datum_at(0)) {
            if (build_geogcs(*first, nullptr, horizontal, true))
                node.add_child(std::move(horizontal));
        }
    }
    wkt_object vertical_node;
    if (build_vert_cs(vertical, vertical_node, true))
        node.add_child(std::move(vertical_node));
    add_authority(vertical.related_identities[2].authority(), node);
    return true;
}

std::string wkt_writer::write_vertical_transform(const vertical_datum& vertical, coordinate_manager& manager)
{
    wkt_object node;
    const bool built = build_vertical_transform(vertical, manager, node);
    return text_of(node, built);
}

// Builds one PARAM_MT for a geoid or height correction model. The first unit describes the values
// in the grid file, while the second is the unit of the accuracy and of the node itself. An
// undefined model returns false with the node already cleared.
bool wkt_writer::build_geoid_model(const geoid_model& model, wkt_object& node) const
{
    namespace detail = wkt_writer_vertical_detail;
    node.clear();
    if (!model.is_defined())
        return false;
    const unit_of_measure first = model.first_unit();
    const unit_of_measure second = model.second_unit();
    node.keyword = "PARAM_MT";
    node.add_value(model.model_kind() == model_kind_height_correction ? "Height_Correction_Model"
                                                                       : "Geoid_Height_Model");
    add_text_parameter("geoid_model_name", detail::model_name(model), node);
    add_text_parameter("geoid_model_file", model.file_name(), node);
    add_text_parameter("model_datum_name", model.identity_name(), node);
    std::string format = model.file_format_name();
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& c : format)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    add_text_parameter("file_format", format, node);
    add_text_parameter("file_type", "binary", node);
    // Assembled by hand because the parameter's value is a unit node, not text or a number.
    wkt_object file_unit;
    file_unit.keyword = "PARAMETER";
    file_unit.add_value("file_unit");
    add_unit(first, file_unit);
    node.add_child(std::move(file_unit));
    add_text_parameter("interpolation_method", model.interpolation_name(), node);
    if (model.is_parameter_set(grid_param_mask_value))
        add_number_parameter("data_mask", model.mask_value(), node);
    if (model.is_parameter_set(grid_param_accuracy)) {
        // Dividing by the unit's factor expresses the accuracy in the second unit: 0.06096 with a
        // factor of 0.3048 is written as 0.2. A negative or NaN accuracy fails the test below and
        // is left out.
        const double accuracy = model.accuracy() / second.factor();
        if (accuracy >= 0.0)
            add_accuracy(accuracy, second, node);
    }
    add_text_parameter("vyk_id", IntToString(static_cast<std::int32_t>(model.vyk_id())), node);
    add_unit(second, node);
    const authority citation = model.method_authority();
    if (detail::writable(citation))
        add_authority(citation, node);
    return true;
}

std::string wkt_writer::write_geoid_model(const geoid_model& model) const
{
    wkt_object node;
    const bool built = build_geoid_model(model, node);
    return text_of(node, built);
}

// Builds the PARAM_MT for a constant height shift, with the same unit and accuracy handling as a
// geoid model but no file parameters. Unlike a geoid model, it is given an authority even when its
// own is not writable.
bool wkt_writer::build_vertical_offset(const fixed_vertical_offset& offset, wkt_object& node) const
{
    namespace detail = wkt_writer_vertical_detail;
    node.clear();
    if (!offset.is_defined())
        return false;
    const unit_of_measure second = offset.second_unit();
    node.keyword = "PARAM_MT";
    node.add_value("Vertical_Offset");
    // The stored offset is divided by the factor too, so 3.048 with a factor of 0.3048 is written
    // as 10.
    add_unit_parameter("vertical_offset", offset.offset / second.factor(), second, node);
    if (offset.is_parameter_set(grid_param_accuracy)) {
        const double accuracy = offset.accuracy() / second.factor();
        if (accuracy >= 0.0)
            add_accuracy(accuracy, second, node);
    }
    add_unit(second, node);
    const authority citation = offset.method_authority();
    // Without a usable citation of its own, the offset takes EPSG 9616, the EPSG method code for a
    // vertical offset.
    if (detail::writable(citation))
        add_authority(citation, node);
    else
        add_authority(authority("EPSG", 9616), node);
    return true;
}

std::string wkt_writer::write_vertical_offset(const fixed_vertical_offset& offset) const
{
    wkt_object node;
    const bool built = build_vertical_offset(offset, node);
    return text_of(node, built);
}

} // namespace Vyk::geo2
