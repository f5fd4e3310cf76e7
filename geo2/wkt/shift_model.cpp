/*
 * Turns the WKT text of a datum-shift definition into a flat record, and searches a list of such
 * records by identifier, name, EPSG code or grid file. Parsing stores a definition text, a reduced
 * grid file key and the codes of the two geographic systems; the other record methods and the
 * lookups only read those fields. Parsing assigns just what it finds in the text, so a record used
 * a second time needs reset() first. File names are reduced to a key by the same suffix rules on
 * the parsing side and on the lookup side, and the two must stay in step.
 */
#include "geo2/wkt/shift_model.h"

#include "core/string_utils.h"
#include "geo2/grids/grid_checks.h"
#include "geo2/wkt/const_wkt_object.h"
#include "geo2/wkt/wkt_object.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_units.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <locale>

namespace Vyk::geo2 {

using model_detail::folder_of;
using model_detail::upper;
using model_detail::usable_unit;

namespace wkt {

bool read_model_id(const std::string& text, qid_type& id, bool& is_number)
{
    // The length alone picks the notation: "12" is decimal 12, while the nine characters
    // "00000000c" are hexadecimal and give the same four parts. An empty text takes the decimal
    // branch and fails there, as strtol consumes nothing.
    if (text.size() <= 8) {
        const char* begin = text.c_str();
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
        // otherwise refuse a good number.
        errno = 0;
        const long value = std::strtol(begin, &end, 10);
        if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX)
            return false;
        // Widening through the signed type carries the sign into part 1: -2 becomes parts
        // 0xFFFFFFFE, 0xFFFFFFFF, 0, 0, while 5 becomes 5, 0, 0, 0.
        const auto wide = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(value)));
        id.parts = {static_cast<std::uint32_t>(wide), static_cast<std::uint32_t>(wide >> 32), 0, 0};
        is_number = true;
        return true;
    }
    const hex_number number = read_hex_number(text);
    id.parts = {static_cast<std::uint32_t>(number.low), static_cast<std::uint32_t>(number.low >> 32),
                static_cast<std::uint32_t>(number.high), static_cast<std::uint32_t>(number.high >> 32)};
    is_number = false;
    return true;
}

datum_ellipsoid read_spheroid(const const_wkt_object_node& spheroid)
{
    wkt_reader reader;
    datum_ellipsoid result;
    if (!reader.read_ellipsoid(const_wkt_object::to_wkt_object(spheroid), result))
        return datum_ellipsoid::undefined(spheroid.name());
    return result;
}

std::int32_t epsg_code_of(const const_wkt_object_interface& node)
{
    const auto* citation = node.child_with_value("AUTHORITY", "EPSG");
    // Value 0 of the citation is the authority and value 1 its code. The code below takes a result
    // of 0 as "no EPSG code".
    return citation != nullptr ? citation->value_as_int(1) : 0;
}

} // namespace wkt

namespace {

bool iequals(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

// The file name without its folder (either separator) and its last extension.
std::string stem_of(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    // The folder is cut off first, so a dot in a folder name is not taken for the extension. Only
    // the last dot counts: "a.b.las" gives "a.b".
    const auto dot = file.rfind('.');
    if (dot != std::string::npos)
        file.erase(dot);
    return file;
}

// The result tells whether something was removed, which lets callers try alternatives in turn and
// stop after the first that fits.
bool drop_suffix(std::string& text, const std::string& suffix)
{
    if (!wkt::ends_with(text, suffix))
        return false;
    text.erase(text.size() - suffix.size());
    return true;
}

void walk_children(const const_wkt_object_node& node, const std::function<void(const const_wkt_object_node&)>& visit)
{
    for (const auto& child : node.child_nodes())
        visit(child);
}

datum_ellipsoid ellipsoid_of(const const_wkt_object_node& geogcs)
{
    const auto* spheroid = geogcs.find("SPHEROID");
    if (spheroid == nullptr)
        return datum_ellipsoid::undefined({});
    return wkt::read_spheroid(*spheroid);
}

// A sphere, with a flattening of 0, passes; a NaN in either value fails its comparison.
bool valid(const datum_ellipsoid& e) { return e.a() > 0.0 && e.f() >= 0.0; }

} // namespace

shift_model_info::shift_model_info() = default;

// The result of parse is dropped here, so a caller that must know whether the text was accepted
// has to call parse itself. A hex_error still passes through.
shift_model_info::shift_model_info(const std::string& text) { parse(text); }

bool shift_model_info::parse(const std::string& text)
{
    const const_wkt_object tree(text);
    const auto* transform = tree.find("TRANSFORM");
    if (transform == nullptr)
        return false;
    name = transform->name();
    operation_code = wkt::epsg_code_of(*transform);
    const auto* vyk = transform->child_with_value("AUTHORITY", "VYK");
    // A missing VYK citation is accepted and leaves the identifier as it was; an unreadable one
    // refuses the whole text. By then the name and operation code are already overwritten.
    if (vyk != nullptr && !wkt::read_model_id(vyk->value(1), id, id_is_number))
        return false;

    // Order decides the roles: the first GEOGCS child is the source, and a later one fills the
    // target fields.
    bool seen_source = false;
    walk_children(*transform, [&](const const_wkt_object_node& child) {
        const const_wkt_object_node* method = nullptr;
        if (child.has_keyword("GEOGCS")) {
            const std::int32_t code = wkt::epsg_code_of(child);
            datum_ellipsoid ellipsoid = ellipsoid_of(child);
            if (!seen_source) {
                seen_source = true;
                source_code = code;
                source_name = child.name();
                source_ellipsoid = std::move(ellipsoid);
            } else {
                target_code = code;
                target_name = child.name();
                target_ellipsoid = std::move(ellipsoid);
            }
            return;
        }
        // The grid method is either a direct PARAM_MT child or, inside a CONCAT_MT chain, the
        // PARAM_MT called grid_shift. Other children are skipped.
        if (child.has_keyword("PARAM_MT"))
            method = &child;
        else if (child.has_keyword("CONCAT_MT"))
            method = child.child_with_value("PARAM_MT", "grid_shift");
        if (method == nullptr)
            return;
        method_name = method->name();
        method_code = wkt::epsg_code_of(*method);
        const auto* accuracy_node = method->child_with_value("PARAMETER", "transformation_accuracy");
        // The flag keeps a stated accuracy of 0 apart from none at all.
        has_accuracy = accuracy_node != nullptr;
        if (accuracy_node != nullptr)
            accuracy = accuracy_node->value_as_double(1);
        for (const auto& parameter : method->child_nodes()) {
            if (!parameter.has_keyword("PARAMETER"))
                continue;
            const std::string parameter_name = parameter.name();
            // The first file parameter is enough even for grids split over two files, because both
            // halves reduce to one key: "conus.las" and "conus.los" both give "conus".
            if (parameter_name.size() >= 5 && parameter_name.find("_file") != std::string::npos) {
                grid_file = grid_file_from_parameter(parameter_name, parameter.value(1));
                break;
            }
        }
    });

    // A target with an EPSG code means a shift between two geographic systems, and the text is
    // kept word for word. Otherwise the definition is built from the PROJCS and the first
    // PARAM_MT; if either is missing, parse still succeeds but leaves the definition untouched.
    if (target_code != 0) {
        definition = text;
        return true;
    }
    const auto* projcs = tree.find("PROJCS");
    if (projcs == nullptr)
        return true;
    projcs_name = projcs->name();
    projcs_code = wkt::epsg_code_of(*projcs);
    const auto* param_mt = tree.find("PARAM_MT");
    if (param_mt == nullptr)
        return true;
    wkt_object projected = const_wkt_object::to_wkt_object(*projcs);
    // The copy is named after both parts, "A - B" for projected system A and transform B. Its EPSG
    // citation is removed below because that code stands for the system without the grid shift;
    // projcs_code has already kept it.
    projected.set_value(0, projcs_name + " - " + name);
    if (const auto* citation = projected.child_with_value("AUTHORITY", "EPSG"))
        projected.remove(citation);
    projected.add_child(const_wkt_object::to_wkt_object(*param_mt));
    if (vyk != nullptr)
        projected.add_child(const_wkt_object::to_wkt_object(*vyk));
    definition = projected.to_string(false);
    return true;
}

std::string shift_model_info::grid_file_key(const std::string& file_name)
{
    // These names stay whole, folder and extension included, since one file holds both shifts.
    if (wkt::iends_with(file_name, ".gsb"))
        return file_name;
    if (wkt::iends_with(file_name, ".las") || wkt::iends_with(file_name, ".los"))
        return stem_of(file_name);
    if (wkt::iends_with(file_name, ".bin") || wkt::iends_with(file_name, ".grd")) {
        std::string key = stem_of(file_name);
        // At most one ending is removed, so "gridE.grd" and "gridN.grd" both become "grid". A stem
        // ending in X2C or Y2C matches none of these letters and is handled after the loop.
        for (const char* suffix : {"E", "X", "N", "Y"}) {
            if (drop_suffix(key, suffix))
                return key;
        }
        if (!drop_suffix(key, "X2C"))
            drop_suffix(key, "Y2C");
        return key;
    }
    return file_name;
}

// Must yield the key that grid_file_key gives for the same file, since uses_grid_file and
// from_shift_file compare the two. Here the parameter name, not the extension, tells which ending
// to expect: an easting file "d_X2C.bin" gives "d_".
std::string shift_model_info::grid_file_from_parameter(const std::string& parameter, const std::string& value)
{
    if (iequals(parameter, "latitude_difference_file") || iequals(parameter, "longitude_difference_file"))
        return stem_of(value);
    if (iequals(parameter, "easting_difference_file")) {
        std::string key = stem_of(value);
        if (!drop_suffix(key, "E") && !drop_suffix(key, "X"))
            drop_suffix(key, "X2C");
        return key;
    }
    if (iequals(parameter, "northing_difference_file")) {
        std::string key = stem_of(value);
        if (!drop_suffix(key, "N") && !drop_suffix(key, "Y"))
            drop_suffix(key, "Y2C");
        return key;
    }
    return value;
}

bool shift_model_info::uses_grid_file(const std::string& file_name) const
{
    // Case is ignored but folders are not: a .gsb name has to be written with the same path as in
    // the definition.
    return iequals(grid_file_key(file_name), grid_file);
}

std::string shift_model_info::transform_wkt() const
{
    // Without an EPSG operation code the definition is returned whole, VYK citation included; with
    // one, that citation is taken out.
    if (operation_code == 0)
        return definition;
    wkt_object tree;
    tree.parse(definition);
    wkt_object* transform = tree.find("TRANSFORM");
    if (transform == nullptr)
        return definition;
    if (const wkt_object* vyk = transform->find_named("AUTHORITY", "VYK"))
        tree.remove(vyk);
    return tree.to_string(false);
}

grid_model_parameters shift_model_info::to_grid_model_parameters() const
{
    // A zero identifier counts as unset and gives default parameters, whatever else the record
    // holds.
    if (id.is_zero())
        return grid_model_parameters();
    grid_model_parameters item;
    // Part 0 alone is handed on, which restores a decimal identifier with its sign: 0xFFFFFFFE
    // becomes -2 again.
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
    item.set_model_kind(3, false);
    item.set_file_name(grid_file, false);
    item.set_folder(folder_of(definition_path), false);
    item.set_file_format_by_name(file_format, false);
    item.set_shift_kind_by_name(shift_kind, false);
    item.set_interpolation_by_name(shift_kind, false);
    if (usable_unit(file_unit))
        item.set_file_unit(file_unit, false);
    if (usable_unit(model_unit))
        item.set_linear_unit(model_unit);
    if (has_accuracy)
        item.set_accuracy(accuracy, false);
    // An ellipsoid read from the definition takes precedence; the name of the geographic system is
    // the fallback when its values are unusable.
    if (valid(source_ellipsoid))
        item.set_source_ellipsoid(source_ellipsoid, false);
    else if (!source_name.empty())
        item.set_source_ellipsoid_by_name(source_name, false);
    if (valid(target_ellipsoid))
        item.set_target_ellipsoid(target_ellipsoid, false);
    else if (!target_name.empty())
        item.set_target_ellipsoid_by_name(target_name, false);
    // Parameters 10, 11 and 12 hold the source, target and projected CRS names.
    if (!source_name.empty())
        item.set_source_ellipsoid_name(source_name, false);
    if (!target_name.empty())
        item.set_target_ellipsoid_name(target_name, false);
    if (!projcs_name.empty())
        item.set_model_text(projcs_name, false);
    model_detail::name_world_area(item, area_name);
    return item;
}

shift_model_list::pointer shift_model_list::from_id(const qid_type& id) const
{
    // All four parts must agree, but id_is_number is not compared, so the notation used in the
    // definition does not matter.
    return find_first([id](const shift_model_info& model) { return model.id == id; });
}

shift_model_list::pointer shift_model_list::from_name(const std::string& name) const
{
    return find_first([&name](const shift_model_info& model) { return model.name == name; });
}

shift_model_list::pointer shift_model_list::from_operation(std::uint32_t code) const
{
    // Code 0 matches the first model that has no EPSG operation code.
    return find_first(
        [code](const shift_model_info& model) { return static_cast<std::uint32_t>(model.operation_code) == code; });
}

shift_model_list::pointer shift_model_list::from_shift_file(const std::string& file_name) const
{
    // Either file of a split grid finds the model, because the name is reduced to the shared key
    // before the comparison.
    const std::string key = shift_model_info::grid_file_key(file_name);
    const std::string key_upper = upper(key);
    return find_first([&key_upper](const shift_model_info& model) { return upper(model.grid_file) == key_upper; });
}

shift_model_list::pointer shift_model_list::from_geogcs_codes(const epsg_db::epsg_lookup* epsg, std::uint32_t first,
                                                              std::uint32_t second, double longitude,
                                                              double latitude) const
{
    // A shift serves both directions, so the pair may be stored either way round; the caller has
    // to work out which way the found model runs.
    const auto candidates = find_all([first, second](const shift_model_info& model) {
        const auto source = static_cast<std::uint32_t>(model.source_code);
        const auto target = static_cast<std::uint32_t>(model.target_code);
        return (source == first && target == second) || (source == second && target == first);
    });
    // The highest rank wins and the earlier model keeps a tie: ranks 1, 3, 3 give the second. With
    // a position but no EPSG lookup, no candidate qualifies.
    return model_detail::best_in_region(candidates, epsg, longitude, latitude,
                                        [](const shift_model_info& model) { return model.rank; });
}

shift_model_list::pointer shift_model_list::from_projcs_code(const epsg_db::epsg_lookup* epsg, std::uint32_t code,
                                                             double longitude, double latitude) const
{
    // A model can answer to two projected codes. An unset one is 0, so a search for code 0 matches
    // models lacking either.
    const auto candidates = find_all([code](const shift_model_info& model) {
        return static_cast<std::uint32_t>(model.projcs_code) == code ||
               static_cast<std::uint32_t>(model.alternate_projcs_code) == code;
    });
    return model_detail::best_in_region(candidates, epsg, longitude, latitude,
                                        [](const shift_model_info& model) { return model.rank; });
}

std::string shift_model_list::name_from_id(const qid_type& id) const
{
    const auto model = from_id(id);
    // Gives the grid file key, not the model's name; it is empty for an unknown identifier and
    // also for a model without a grid file.
    return model ? model->grid_file : std::string();
}

} // namespace Vyk::geo2
