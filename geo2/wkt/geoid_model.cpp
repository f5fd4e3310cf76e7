/*
 * Reads a height transformation written as a WKT TRANSFORM into plain fields, exports it again as
 * WKT or grid parameters, and finds such models in a list. A model keeps its parsed tree together
 * with pointers to nodes inside it: locate_nodes sets them, and parse then takes names, codes,
 * units and file details from those nodes. The pointers are valid for one tree only, so copying a
 * model or replacing its definition has to locate them anew. For the ids 900 and 1900 the list
 * composes a definition from templates and EPSG texts and runs it through the same parser.
 */
#include "geo2/wkt/geoid_model.h"

#include "core/string_utils.h"
#include "geo2/wkt/wkt_constants.h"
#include "geo2/wkt/wkt_object.h"
#include "geo2/wkt/wkt_units.h"

#include <locale>

namespace Vyk::geo2 {

using model_detail::folder_of;
using model_detail::upper;
using model_detail::usable_unit;

namespace {

void trim_right(std::string& text)
{
    // A default locale is a copy of the current global one. The locale form of isspace takes a
    // plain char, so negative character values need no cast.
    const std::locale locale;
    while (!text.empty() && std::isspace(text.back(), locale))
        text.pop_back();
}

// These two ids make resolve build a model around a file instead of searching the list. The whole
// id is compared, so the last three parts must be zero as well.
const qid_type local_geoid_id{{900, 0, 0, 0}};
const qid_type local_level_id{{1900, 0, 0, 0}};

} // namespace

// Widens a short year around a pivot of 20: 18 gives 2018, 20 gives 1920, 96 gives 1996, and 2011
// stays as it is. A negative number is passed on in unsigned form, so -1 becomes 4294967295.
std::uint32_t reference_year_from_file_name(const std::string& name)
{
    const std::int32_t n = ExtractNumber(name, -1);
    if (n < 0)
        return static_cast<std::uint32_t>(n);
    if (n < 20)
        return static_cast<std::uint32_t>(2000 + n);
    if (n < 100)
        return static_cast<std::uint32_t>(1900 + n);
    return static_cast<std::uint32_t>(n);
}

// The outcome of parse is dropped here; set_definition is the way to learn whether a text was
// accepted.
geoid_model_info::geoid_model_info(const std::string& text) : definition(text) { parse(); }

// The node pointers are left out on purpose, since the other model's point into its own tree. The
// fields are listed by hand, so a new one has to be added here or copies will lack it.
geoid_model_info::geoid_model_info(const geoid_model_info& other)
    : id(other.id), id_is_number(other.id_is_number), in_concatenation(other.in_concatenation), name(other.name),
      display_name(other.display_name), geoid_file(other.geoid_file), method_code(other.method_code),
      operation_code(other.operation_code), vertcs_code(other.vertcs_code), geogcs_code(other.geogcs_code),
      horizontal_code(other.horizontal_code), file_unit(other.file_unit), model_unit(other.model_unit),
      has_data_mask(other.has_data_mask), data_mask(other.data_mask), has_accuracy(other.has_accuracy),
      accuracy(other.accuracy), reference_year(other.reference_year), area_name(other.area_name),
      file_format(other.file_format), file_type(other.file_type), interpolation(other.interpolation),
      method_name(other.method_name), operation_name(other.operation_name), vertcs_name(other.vertcs_name),
      geogcs_name(other.geogcs_name), definition_path(other.definition_path), definition(other.definition)
{
    relocate();
}

geoid_model_info& geoid_model_info::operator=(const geoid_model_info& other)
{
    if (this != &other) {
        // Copying first leaves this model untouched if an allocation throws. The located nodes lie
        // below the root, in the tree's node buffer, and moving the tree hands that buffer over
        // without changing their addresses.
        geoid_model_info copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Finds the nodes again in this object's own tree and leaves the parsed fields as copied. The
// result of locate_nodes is not needed: a definition that lacks a part just leaves that pointer
// null.
void geoid_model_info::relocate()
{
    param_mt_node_ = horizontal_node_ = geogcs_node_ = source_node_ = vertcs_node_ = nullptr;
    in_concatenation = false;
    if (const auto* transform = definition.find("TRANSFORM"))
        locate_nodes(*transform);
}

bool geoid_model_info::set_definition(const std::string& text)
{
    // Replacing the tree leaves the old node pointers dangling, so parse has to follow before
    // anything uses them.
    definition = const_wkt_object(text);
    return parse();
}

// Sorts the direct children by keyword in text order. With PARAM_MT, GEOGCS and one VERT_CS, the
// GEOGCS is horizontal, geographic and source node at once, and the VERT_CS is the target. It
// succeeds only when all five pointers are set.
bool geoid_model_info::locate_nodes(const const_wkt_object_node& transform)
{
    in_concatenation = false;
    param_mt_node_ = horizontal_node_ = geogcs_node_ = source_node_ = vertcs_node_ = nullptr;
    for (const auto& child : transform.child_nodes()) {
        if (child.has_keyword("CONCAT_MT")) {
            // Only the first PARAM_MT of a concatenation is used; the flag records that there was
            // one, and parse mentions it in the display name.
            param_mt_node_ = child.child("PARAM_MT");
            in_concatenation = true;
        } else if (child.has_keyword("PARAM_MT")) {
            param_mt_node_ = &child;
        } else if (child.has_keyword("PROJCS") || child.has_keyword("FITTED_CS")) {
            horizontal_node_ = &child;
            // Only a GEOGCS directly below the projected or fitted CRS is found. Without one both
            // pointers become null, and the definition is refused unless a later child supplies
            // them.
            geogcs_node_ = source_node_ = child.child("GEOGCS");
        } else if (child.has_keyword("GEOGCS")) {
            horizontal_node_ = geogcs_node_ = source_node_ = &child;
        } else if (child.has_keyword("VERT_CS")) {
            // A second vertical CRS turns the first into the source, so the model then leads from
            // height to height. This relies on the horizontal CRS coming earlier, because handling
            // it sets the source node too.
            if (vertcs_node_ != nullptr)
                source_node_ = vertcs_node_;
            vertcs_node_ = &child;
        }
    }
    return param_mt_node_ != nullptr && horizontal_node_ != nullptr && geogcs_node_ != nullptr &&
           source_node_ != nullptr && vertcs_node_ != nullptr;
}

bool geoid_model_info::parse()
{
    // Failing exits go through here, so that fields read before the failure are reset.
    const auto fail = [this] {
        reset();
        return false;
    };
    // The tree's root has no keyword of its own, so the TRANSFORM is searched for below it.
    const auto* transform = definition.find("TRANSFORM");
    if (transform == nullptr)
        return fail();
    operation_name = transform->name();
    display_name = name = operation_name;
    if (!locate_nodes(*transform))
        return fail();
    vertcs_name = vertcs_node_->name();
    vertcs_code = wkt::epsg_code_of(*vertcs_node_);
    geogcs_name = geogcs_node_->name();
    geogcs_code = wkt::epsg_code_of(*geogcs_node_);
    horizontal_code = wkt::epsg_code_of(*horizontal_node_);
    // Without a model name, the second CRS is the horizontal one's GEOGCS.
    display_name = operation_name + " - " + vertcs_name + " - " + geogcs_name;
    operation_code = wkt::epsg_code_of(*transform);

    // A VYK citation takes precedence over the vyk_id parameter, and one that cannot be read
    // rejects the whole definition.
    if (const auto* vyk = transform->child_with_value("AUTHORITY", "VYK")) {
        if (!wkt::read_model_id(vyk->value(1), id, id_is_number))
            return fail();
    } else if (const auto* vyk_id = transform->find_named("PARAMETER", "vyk_id")) {
        // The number is sign-extended to 64 bits and split, low half first: 12 gives the parts 12,
        // 0, 0, 0, while -1 fills the first two parts with 4294967295.
        const auto wide = static_cast<std::uint64_t>(static_cast<std::int64_t>(vyk_id->value_as_int(1)));
        id.parts = {static_cast<std::uint32_t>(wide), static_cast<std::uint32_t>(wide >> 32), 0, 0};
    }

    const auto& method = *param_mt_node_;
    method_name = method.name();
    method_code = wkt::epsg_code_of(method);
    // A parameter's first value is its key, so the callers read the content from index 1.
    const auto parameter = [&method](const char* key) { return method.child_with_value("PARAMETER", key); };

    if (const auto* file = parameter("geoid_model_file"))
        geoid_file = file->value(1);
    // With a model name, the display name composed above is replaced by one built from area, model
    // and operation. Without one, that display name stays and the file name serves as the model's
    // name.
    if (const auto* model_name = parameter("geoid_model_name")) {
        name = model_name->value(1);
        std::string operation = operation_name;
        // Cuts out the last bracketed part, so "A to B (1)" becomes "A to B". Comparing the
        // positions skips text such as ")x(", where the length would come out wrong.
        const auto open = operation.rfind('(');
        const auto close = operation.rfind(')');
        if (open != std::string::npos && close != std::string::npos && open < close) {
            operation.erase(open, close - open + 1);
            trim_right(operation);
        }
        std::string shown = name;
        const auto name_open = shown.rfind('(');
        const auto name_close = shown.rfind(')');
        if (name_open != std::string::npos && name_close != std::string::npos && name_open < name_close) {
            // For "Model A (North)" the brackets are at 8 and 14, so five characters from 9 give
            // the area "North". The rest is trimmed to "Model A" and shown as "North - Model A",
            // followed by the operation if any of it is left.
            area_name = shown.substr(name_open + 1, name_close - name_open - 1);
            shown.erase(name_open, name_close - name_open + 1);
            trim_right(shown);
            shown = area_name + " - " + shown;
        }
        display_name = shown;
        if (!operation.empty())
            display_name += " - " + operation;
        if (in_concatenation)
            display_name += " + Vertical Offset";
    } else {
        name = geoid_file;
    }
    if (const auto* p = parameter("file_format"))
        file_format = p->value(1);
    if (const auto* p = parameter("file_type"))
        file_type = p->value(1);
    if (const auto* p = parameter("interpolation_method"))
        interpolation = p->value(1);
    // The unit is a nested node and not a value of the parameter. The count is checked first
    // because children gives null when there are none.
    if (const auto* p = parameter("file_unit"); p != nullptr && p->child_count() > 0)
        wkt::read_unit(*p->children(), file_unit);
    if (const auto* unit = method.child("UNIT"))
        wkt::read_unit(*unit, model_unit);
    const auto* mask = parameter("data_mask");
    // Presence is kept apart from the number, so that a mask value of 0 is not mistaken for no
    // mask. The accuracy below works the same way.
    has_data_mask = mask != nullptr;
    if (mask != nullptr)
        data_mask = mask->value_as_double(1);
    const auto* accuracy_node = parameter("transformation_accuracy");
    has_accuracy = accuracy_node != nullptr;
    if (accuracy_node != nullptr)
        accuracy = accuracy_node->value_as_double(1);
    // A year stated in the definition wins; the file name is only the fallback.
    if (const auto* year = parameter("reference_year"))
        reference_year = static_cast<std::uint32_t>(year->value_as_int(1));
    else
        reference_year = reference_year_from_file_name(geoid_file);
    return true;
}

bool geoid_model_info::uses_geoid_file(const std::string& file_name) const
{
    // Ignores case but compares the complete strings, so a path does not match a bare file name.
    return upper(file_name) == upper(geoid_file);
}

datum_ellipsoid geoid_model_info::source_ellipsoid() const
{
    // The search goes down the whole GEOGCS, since the SPHEROID normally sits inside its DATUM.
    // The pointer is null when no definition was located, which gives an undefined ellipsoid.
    const auto* spheroid = geogcs_node_ != nullptr ? geogcs_node_->find("SPHEROID") : nullptr;
    if (spheroid == nullptr)
        return datum_ellipsoid::undefined({});
    return wkt::read_spheroid(*spheroid);
}

std::string geoid_model_info::transform_wkt() const
{
    // Without an operation code the text is returned exactly as it was read. With one, the VYK
    // citation is removed, which needs a mutable copy because the parsed tree is read-only.
    if (operation_code == 0)
        return definition.text();
    wkt_object tree = const_wkt_object::to_wkt_object(definition);
    wkt_object* transform = tree.find("TRANSFORM");
    if (transform == nullptr)
        return definition.text();
    if (const wkt_object* vyk = transform->find_named("AUTHORITY", "VYK"))
        tree.remove(vyk);
    return tree.to_string(false);
}

grid_model_parameters geoid_model_info::to_grid_model_parameters() const
{
    // A model without an id is not exported: the caller gets default parameters.
    if (id.is_zero())
        return grid_model_parameters();
    grid_model_parameters item;
    // Only the first part of the id is carried over, as a signed 32-bit number.
    item.set_vyk_id(static_cast<std::int32_t>(id.parts[0]), false);
    item.set_parameter_text(grid_param_name, name, false);
    if (operation_code != 0) {
        item.set_parameter_text(grid_param_authority_name, "EPSG", false);
        item.set_parameter_text(grid_param_authority_code, std::to_string(operation_code), false);
    }
    if (method_code != 0) {
        item.set_parameter_text(grid_param_method_authority_name, "EPSG", false);
        item.set_parameter_text(grid_param_method_authority_code, std::to_string(method_code), false);
    }
    // The kind stays 1 unless the method name is exactly one of the two below.
    std::int32_t kind = 1;
    if (method_name == "Geoid_Height_Model")
        kind = 11;
    else if (method_name == "Height_Correction_Model")
        kind = 12;
    item.set_model_kind(kind, false);
    item.set_file_name(geoid_file, false);
    item.set_folder(folder_of(definition_path), false);
    item.set_file_format_by_name(file_format, false);
    item.set_shift_kind_by_name(interpolation, false);
    item.set_interpolation_by_name(interpolation, false);
    if (usable_unit(file_unit))
        item.set_file_unit(file_unit, false);
    if (usable_unit(model_unit))
        item.set_linear_unit(model_unit);
    if (has_data_mask)
        item.set_mask_value(data_mask, false);
    if (has_accuracy)
        item.set_accuracy(accuracy, false);
    // The spheroid's own numbers are preferred, and a flattening of zero, a sphere, is accepted.
    // If they are unusable, the geographic CRS name is used to find an ellipsoid.
    const datum_ellipsoid e = source_ellipsoid();
    // Parameters 10 and 11 hold the source and target CRS names.
    if (e.a() > 0.0 && e.f() >= 0.0) {
        item.set_source_ellipsoid(e, false);
        if (!geogcs_name.empty())
            item.set_source_ellipsoid_name(geogcs_name, false);
    } else if (!geogcs_name.empty()) {
        item.set_source_ellipsoid_by_name(geogcs_name, false);
        item.set_source_ellipsoid_name(geogcs_name, false);
    }
    if (!vertcs_name.empty())
        item.set_target_ellipsoid_name(vertcs_name, false);
    model_detail::name_world_area(item, area_name);
    return item;
}

geoid_model_list::pointer geoid_model_list::from_id(const qid_type& id) const
{
    return find_first([id](const geoid_model_info& model) { return model.id == id; });
}

geoid_model_list::pointer geoid_model_list::from_name(const std::string& name) const
{
    return find_first([&name](const geoid_model_info& model) { return model.name == name; });
}

geoid_model_list::pointer geoid_model_list::from_operation(std::uint32_t code) const
{
    return find_first(
        [code](const geoid_model_info& model) { return static_cast<std::uint32_t>(model.operation_code) == code; });
}

geoid_model_list::pointer geoid_model_list::from_geoid_file(const std::string& file_name) const
{
    return find_first([&file_name](const geoid_model_info& model) { return model.uses_geoid_file(file_name); });
}

// Several models can lead to the same vertical CRS, so all of them are collected. The choice is
// left to best_in_region, which gets the position, longitude first, the EPSG service and each
// model's reference year.
geoid_model_list::pointer geoid_model_list::from_vertcs_code(std::uint32_t code, double longitude,
                                                             double latitude) const
{
    const auto candidates = find_all(
        [code](const geoid_model_info& model) { return static_cast<std::uint32_t>(model.vertcs_code) == code; });
    return model_detail::best_in_region(candidates, epsg_, longitude, latitude,
                                        [](const geoid_model_info& model) { return model.reference_year; });
}

std::string geoid_model_list::geoid_file_from_id(const qid_type& id) const
{
    const auto model = from_id(id);
    return model ? model->geoid_file : std::string();
}

// Ids other than the two local ones are looked up in the list. For those two a new model is made
// on each call and is not added to the list; the pointer is not null even if the composed
// definition fails to parse.
std::shared_ptr<const geoid_model_info> geoid_model_list::resolve(const qid_type& id, const std::string& path) const
{
    if (!(id == local_geoid_id) && !(id == local_level_id))
        return from_id(id);
    auto model = std::make_shared<geoid_model_info>();
    std::string file = NormalizePathSlashes(path, false);
    const auto slash = file.rfind('/');
    // Keeps only the file name: in "data/geoids/a.gtx" the last slash is at 11, so 12 characters
    // go and "a.gtx" remains. A path without a slash is left whole.
    if (slash != std::string::npos)
        file.erase(0, slash + 1);
    model->set_definition(local_model_wkt(file, static_cast<std::int32_t>(id.parts[0]), 4326, 5714));
    return model;
}

namespace {

wkt_object local_template(const std::string& file_name, std::int32_t id)
{
    wkt_object tree;
    // Every id other than 900 gets the correction template, so callers have to sort out foreign
    // ids first.
    const std::string_view text = id == 900 ? wkt::geoid_height_template : wkt::height_correction_template;
    tree.parse(text.data(), text.size());
    if (tree.child_count() > 0) {
        // Index 0 holds the parameter's key, so the file name goes in at index 1, where parse
        // reads it.
        if (wkt_object* file = tree.find_named("PARAMETER", "geoid_model_file"))
            file->set_value(1, file_name);
    }
    return tree;
}

} // namespace

// Gives just the filled-in method template, without the TRANSFORM and CRS nodes that
// local_model_wkt puts around it. Ids other than 900 and 1900 give an empty text.
std::string geoid_model_list::local_model_definition(const std::string& file_name, std::int32_t id) const
{
    if (id != 900 && id != 1900)
        return {};
    return local_template(file_name, id).to_string(false);
}

std::string geoid_model_list::local_model_wkt(const std::string& file_name, std::int32_t id,
                                              std::int32_t geographic_code, std::int32_t vertical_code) const
{
    std::string name;
    if (id == 900)
        name = "Local Geoid Height Model - " + file_name;
    else if (id == 1900)
        name = "Local Height Level Model - " + file_name;
    else
        return {};
    wkt_object transform;
    transform.keyword = "TRANSFORM";
    transform.add_value(name);
    transform.add_child(local_template(file_name, id));
    // Without an EPSG service the tree stays empty, and the composed text then lacks that CRS.
    const auto crs_tree = [this](std::int32_t code) {
        wkt_object tree;
        if (epsg_ != nullptr)
            tree.parse(epsg_->crs_wkt(code));
        return tree;
    };
    transform.add_child(crs_tree(geographic_code));
    // The children follow the order locate_nodes depends on, horizontal CRS first. The local level
    // goes before the final vertical CRS because, of two VERT_CS nodes, the earlier is taken as
    // the source and the later as the target.
    if (id == 1900) {
        wkt_object level;
        level.parse(wkt::local_height_level_template.data(), wkt::local_height_level_template.size());
        transform.add_child(std::move(level));
    }
    transform.add_child(crs_tree(vertical_code));
    // parse reads the model's id back from this citation, so the number has to be its second
    // value.
    wkt_object citation;
    citation.keyword = "AUTHORITY";
    citation.add_value("VYK");
    citation.add_value(std::to_string(id));
    transform.add_child(std::move(citation));
    return transform.to_string(false);
}

} // namespace Vyk::geo2
