// The reader of VERT_CS, vertical transformations and vertical models.
#include "core/string_utils.h"
#include "core/unicode.h"
#include "geo2/grids/geo_settings.h"
#include "geo2/grids/grid_model_parameters.h"
#include "geo2/grids/vertical_datum.h"
#include "geo2/grids/vertical_model.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_reader_detail.h"

#include <stdexcept>

namespace Vyk::geo2 {

using wkt_reader_detail::child_authority;
using wkt_reader_detail::is;
using wkt_reader_detail::text_root;
using wkt_reader_detail::unwrap;

namespace {

// Blank or empty text gives an empty string; without that test, substr would be called with npos
// and throw. " Vertical_Offset " becomes "vertical_offset".
std::string vertical_trimmed_lower(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return ToLower(text.substr(first, last - first + 1));
}

// Case and surrounding blanks are ignored here, whereas read_geoid_model compares its two model
// names exactly.
bool is_fixed_offset_name(const std::string& name)
{
    const std::string n = vertical_trimmed_lower(name);
    return n == "fixed_height_offset" || n == "vertical_offset";
}

} // namespace

// Maps a parameter name, matched exactly, to the number read_geoid_model switches on and casts to
// grid_model_parameter_id_t, so these numbers must agree with that enumeration. Paired names such
// as geoid_model_file and shift_model_file share one id. An unknown name gives -1, which the
// reader skips.
std::int32_t wkt::grid_model_parameter_id(const std::string& name)
{
    if (name == "vyk_id")
        return 0;
    if (name == "geoid_model_name" || name == "shift_model_name")
        return 1;
    if (name == "model_datum_name" || name == "ellipsoid")
        return 7;
    if (name == "geoid_model_file" || name == "shift_model_file")
        return 14;
    if (name == "file_format")
        return 15;
    if (name == "file_type")
        return 17;
    if (name == "interpolation_method")
        return 18;
    if (name == "data_mask")
        return 20;
    if (name == "file_unit")
        return 22;
    if (name == "transformation_accuracy")
        return 26;
    return -1;
}

// Fills the datum as it walks the node, so a refusal at a later child, such as a VERT_DATUM with
// grids, leaves the name and whatever was already read in place. The caller must not use the datum
// after a false result.
bool wkt_reader::read_vertical_cs(const wkt_object& given, vertical_datum& datum)
{
    const wkt_object& node = unwrap(given);
    if (!is(node, "VERT_CS"))
        return wkt::append_message(messages, "Not of type vertical_cs.");
    if (node.value_count() == 0)
        return wkt::append_message(messages, "No parameters detected in VERT_CS parameter list.");
    datum.set_name(node.first_value());
    for (const auto& child : node.child_nodes()) {
        if (is(child, "VERT_DATUM")) {
            if (child.value_count() == 0)
                return wkt::append_message(messages, "No parameters detected in VERT_DATUM parameter list.");
            datum.datum_identity.set_name(child.first_value());
            datum.datum_identity.set_authority(child_authority(child));
            // GDAL's geoid heights: PROJ takes them through the grids the
            // extension names; read without them, every height would be off.
            for (const auto& extension : child.child_nodes())
                if (is(extension, "EXTENSION"))
                    if (const auto list = wkt_reader_detail::proj_grids(extension); !list.grids.empty())
                        return wkt::append_message(messages,
                                                   wkt_reader_detail::grid_refusal(child, extension, list.grids));
        } else if (is(child, "UNIT")) {
            // A placeholder for read_unit to fill. If the UNIT cannot be read, the datum keeps the
            // unit it had and reading goes on.
            unit_of_measure unit(1.0, unit_kind_none);
            if (wkt::read_unit(child, unit))
                datum.set_unit(unit);
        }
    }
    // Either a code of 0 or more or a non-empty name is enough to count as a citation; with
    // neither, the datum's authority is left alone.
    const authority citation = child_authority(node);
    if (citation.code() >= 0 || !citation.name().empty())
        static_cast<geodetic_item&>(datum).set_authority(citation);
    return true;
}

// Works in two stages: first settle which horizontal CRS the transformation refers to, then read
// the children in document order. The order matters because every model is handed the horizontal
// name and index. A PROJCS is preferred to a GEOGCS, and the manager's datum 0 serves only when
// the node has neither.
bool wkt_reader::read_vertical_transformation(const wkt_object& given, vertical_datum& datum,
                                              coordinate_manager& manager)
{
    const wkt_object& node = unwrap(given);
    if (!is(node, "TRANSFORM"))
        return wkt::append_message(messages, "Vertical transformation not of type transform. ");
    if (node.child_count() == 0)
        return wkt::append_message(messages, "No elements in vertical transformation. ");

    constexpr const char* no_horizontal =
        "No geographic CRS found - Vertical to vertical transformations are not currently supported. ";
    std::string horizontal_name;
    std::int32_t horizontal_index = -1;
    if (const wkt_object* projcs = node.find("PROJCS")) {
        // A manager that already has a projection is not given a second one: the PROJCS in the
        // text is left unread and datum 0 is taken.
        if (manager.projection_transform() != nullptr) {
            horizontal_name = manager.builtin_datum_name(0);
            horizontal_index = 0;
        } else {
            if (!read_projected_cs(*projcs, horizontal_name, manager))
                return false;
            horizontal_index = manager.geodetic_datum_index_of(horizontal_name);
        }
    } else if (const wkt_object* geogcs = node.find("GEOGCS")) {
        horizontal_name = geogcs->first_value();
        horizontal_index = manager.geodetic_datum_index_of(horizontal_name);
        // The manager does not know this name, so the GEOGCS must carry its own definition; one
        // with a name and no children is refused. The index is looked up again after the datum is
        // added, under the name the datum was read with. The unit and link are needed for the call
        // only.
        if (horizontal_index < 0) {
            geodetic_datum horizontal;
            unit_of_measure unit(1.0, unit_kind_none);
            std::unique_ptr<transformation> link;
            if (geogcs->child_count() == 0 || !read_geographic_cs(*geogcs, horizontal, unit, link))
                return wkt::append_message(messages,
                                           "Vertical transformation referred to a non-existent horizontal CRS.");
            manager.add_geodetic_datum(horizontal);
            horizontal_name = horizontal.name();
            horizontal_index = manager.geodetic_datum_index_of(horizontal_name);
        }
    } else {
        // A lone VERT_CS can borrow the manager's datum 0 as its horizontal CRS. Two of them
        // describe a vertical to vertical step, so the index stays -1 and the test below refuses
        // it.
        unsigned vertical_count = 0;
        for (const auto& child : node.child_nodes())
            vertical_count += is(child, "VERT_CS") ? 1u : 0u;
        if (vertical_count == 1 && manager.geodetic_datum_at(0) != nullptr) {
            horizontal_name = manager.geodetic_datum_at(0)->name();
            horizontal_index = 0;
        }
    }
    if (horizontal_index < 0)
        return wkt::append_message(messages, no_horizontal);

    // Held back until all children have been read, so a failing child returns before the identity
    // is touched. With several AUTHORITY nodes the last one decides, and if that one is unset no
    // authority is applied.
    authority remembered;
    bool has_authority = false;
    for (const auto& child : node.child_nodes()) {
        bool ok = true;
        if (is(child, "PARAM_MT")) {
            ok = read_vertical_model(child, horizontal_name, horizontal_index, datum, manager);
        } else if (is(child, "CONCAT_MT")) {
            if (child.child_count() == 0) {
                ok = wkt::append_message(messages, "No models in concat_mt list of vertical transformation.");
            } else {
                // The call stands before "&& ok" so that each model is read even after one has
                // failed, and the messages cover them all. One failure still makes the whole list
                // fail, though models already added stay in the datum.
                for (const auto& model : child.child_nodes())
                    ok = read_vertical_model(model, horizontal_name, horizontal_index, datum, manager) && ok;
            }
        } else if (is(child, "VERT_CS")) {
            ok = read_vertical_cs(child, datum);
        } else if (is(child, "AUTHORITY")) {
            authority citation;
            has_authority = wkt::read_authority(child, citation) && citation.is_set();
            if (has_authority)
                remembered = citation;
        }
        if (!ok)
            return false;
    }
    auto& identity = datum.related_identities[2];
    if (has_authority)
        identity.set_authority(remembered);
    // An unnamed transformation leaves the identity's present name as it is.
    if (!node.first_value().empty())
        identity.set_name(node.first_value());
    return true;
}

// The parsed tree is local and lives until the overload taking a node returns, so nothing may hold
// on to its nodes afterwards.
bool wkt_reader::read_vertical_transformation(const std::string& text, vertical_datum& datum,
                                              coordinate_manager& manager)
{
    const wkt_object root(text);
    return read_vertical_transformation(text_root(root), datum, manager);
}

// Adds one model to the datum, either a fixed offset or a grid model. The horizontal name and
// index are the transformation's own and serve as fallbacks when the model names no datum or one
// the manager does not know.
bool wkt_reader::read_vertical_model(const wkt_object& given, const std::string& horizontal_name,
                                     std::int32_t horizontal_index, vertical_datum& datum, coordinate_manager& manager)
{
    const wkt_object& node = unwrap(given);
    if (!is(node, "PARAM_MT"))
        return wkt::append_message(messages, "Vertical model not of type param_mt.");
    if (node.value_count() == 0)
        return wkt::append_message(messages, "Vertical model does not have enough parameters.");
    const wkt_parameter_list parameters(node);

    // Tested before the grid path because a fixed offset carries no model id, and the id check
    // further down would refuse it.
    if (is_fixed_offset_name(node.first_value())) {
        wkt_parameter offset;
        if (!parameters.try_get("vertical_offset", offset))
            return false;
        // Metres hold unless a UNIT child gives something else.
        unit_of_measure unit = unit_of_measure::meter();
        for (const auto& child : node.child_nodes())
            if (is(child, "UNIT"))
                wkt::read_unit(child, unit);
        // The CRS name and id are taken as they stand at this moment; a VERT_CS that follows this
        // model in the transformation has not been read yet.
        datum.add_fixed_offset(read_whole_number(offset.value, 0.0), unit, datum.crs_name(), datum.crs_id());
        return true;
    }

    grid_model_parameters model_parameters;
    std::int32_t model_kind = model_kind_geoid_height;
    std::string reference_name;
    // Returns nothing, so failure shows only in its results: a node it could not read leaves
    // default parameters, which the id check below turns away.
    read_geoid_model(node, model_parameters, model_kind, reference_name);
    // The grid layer's has_vyk_id also counts the default 0; a model's own
    // identifier is positive.
    if (!model_parameters.has_vyk_id() || model_parameters.vyk_id() <= 0)
        return wkt::append_message(messages, "Could not construct vertical model - invalid model id.");
    if (reference_name.empty())
        reference_name = horizontal_name;
    // An unknown reference name falls back to the transformation's horizontal index, but the name
    // itself is still passed on. With horizontal index 0 and a model naming an unregistered datum,
    // the model is added under that name with index 0.
    std::int32_t index = manager.geodetic_datum_index_of(reference_name);
    if (index < 0)
        index = horizontal_index;
    // The ellipsoid has to be in the parameters before add_geoid_model is called with them; with
    // no valid index it is left unset.
    const geodetic_datum* horizontal = index >= 0 ? manager.geodetic_datum_at(index) : nullptr;
    if (horizontal != nullptr)
        model_parameters.set_source_ellipsoid(horizontal->reference_ellipsoid);
    // The steps after this one complete the model through the returned pointer, once the datum has
    // accepted it. Null means the parameters were not enough to build one.
    vertical_model* model = datum.add_geoid_model(model_parameters, reference_name, index, model_kind);
    if (model == nullptr)
        return wkt::append_message(messages, "Could not construct vertical model - missing or invalid parameters.");
    grid_model_item& item = *model;
    if (!model_parameters.name().empty())
        item.set_name(model_parameters.name());
    if (horizontal != nullptr)
        model->set_source_ellipsoid(horizontal->reference_ellipsoid);
    // Asked for in metres whatever unit the parameter was written with. Without the parameter, the
    // model keeps the accuracy it was created with.
    wkt_parameter accuracy;
    if (parameters.try_get("transformation_accuracy", accuracy))
        model->set_accuracy(accuracy.value_as(unit_of_measure::meter()));
    const authority citation = child_authority(node);
    if (citation.code() >= 0 || !citation.name().empty())
        item.set_authority(citation);
    return true;
}

// Overwrites all three results before looking at the node, so nothing the caller put in them
// survives. The node's parameters are gathered in one pass, and the values that depend on several
// of them, such as datum name, file unit and folder, are settled afterwards.
void wkt_reader::read_geoid_model(const wkt_object& given, grid_model_parameters& parameters, std::int32_t& model_kind,
                                  std::string& datum_name)
{
    const wkt_object& node = unwrap(given);
    parameters = grid_model_parameters();
    model_kind = model_kind_geoid_height;
    datum_name.clear();
    if (!is(node, "PARAM_MT") || node.value_count() == 0) {
        messages += "Geoid not of PARAM_MT type. ";
        return;
    }
    std::string model_name = node.first_value();
    // Tells whether model_name is a real model name. It is cleared when the node has some other
    // title, and set again if a grid_param_name parameter supplies the name.
    bool named = true;
    if (model_name == "Geoid_Height_Model")
        model_kind = model_kind_geoid_height;
    else if (model_name == "Height_Correction_Model")
        model_kind = model_kind_height_correction;
    else
        named = false;
    parameters.set_name(model_name);
    // A default that must precede the loop, where a grid_param_model_unit_name parameter may
    // replace it.
    parameters.set_file_unit_by_name("meters");

    std::string interpolation_text;
    std::string file_name;
    for (const auto& child : node.child_nodes()) {
        if (!is(child, "PARAMETER"))
            continue;
        const wkt_parameter record(child, true);
        const std::int32_t id = wkt::grid_model_parameter_id(record.name);
        switch (id) {
        // Unknown names must stop here, or the default case would cast -1 to a parameter id.
        case -1: break;
        case grid_param_name:
            model_name = record.value;
            named = true;
            break;
        case grid_param_source_ellipsoid: datum_name = record.value; break;
        case grid_param_interpolation:
            interpolation_text = record.value;
            parameters.set_interpolation_by_name(record.value);
            break;
        case grid_param_mask_value: parameters.set_mask_value(wkt::strict_number(record.value)); break;
        case grid_param_model_unit_name: parameters.set_file_unit(record.unit); break;
        case grid_param_file_name:
            file_name = record.value;
            parameters.set_file_name(record.value);
            break;
        // Ids without a case of their own are stored as text under their id.
        default: parameters.set_parameter_text(static_cast<grid_model_parameter_id_t>(id), record.value, true); break;
        }
    }
    // With no model name given, the node's title is read as a grid format name. This has to follow
    // the loop, since it depends on the interpolation and file name found there and replaces the
    // datum name and file unit set there.
    if (!named) {
        parameters.set_file_format(grid_format_from_name(model_name));
        // Exactly "pro" or "tin" marks a local model: it gets the fixed id 900, replacing any id
        // in the text, and so passes the positive id check in read_vertical_model.
        if (interpolation_text == "pro" || interpolation_text == "tin") {
            datum_name = "Local Geoid Height Model";
            parameters.set_vyk_id(900);
            parameters.set_file_unit_by_name("meters");
        } else {
            // The file name stands in as datum name. If the manager has no datum so called,
            // read_vertical_model falls back to the transformation's horizontal index.
            datum_name = file_name;
            parameters.set_file_unit_by_name("degrees");
        }
    } else {
        // Set again because a parameter may have replaced the node's title since the first call.
        parameters.set_name(model_name);
    }
    // Kept apart from the file unit: this one comes from the node's own UNIT child, with metres
    // when there is none.
    unit_of_measure unit = unit_of_measure::meter();
    if (const auto* unit_node = node.child("UNIT"))
        wkt::read_unit(*unit_node, unit);
    parameters.set_linear_unit(unit);
    // A name that is not UTF-8 names no file of the folders; it is kept as written.
    if (!file_name.empty() && IsValidUtf8(file_name)) {
        // A file that is not found is no error at this point; the folder is simply left unset and
        // the file name remains as given.
        const std::u16string folder = settings::find_file_in(FromUtf8(file_name), 1);
        if (!folder.empty())
            parameters.set_folder(ToUtf8(folder));
    }
}

} // namespace Vyk::geo2
