// The reader's entry points, METADATA and the CRS nodes.
#include "core/string_utils.h"
#include "geo2/grids/shift_model.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/transform_manager.h"
#include "geo2/operations/geo_error.h"
#include "geo2/transforms/engineering_datum.h"
#include "geo2/transforms/local_grid.h"
#include "geo2/transforms/projections/lambert_azimuthal_equal_area.h"
#include "geo2/transforms/projections/stereographic.h"
#include "geo2/wkt/projection_factory.h"
#include "geo2/wkt/wkt_constants.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_reader_detail.h"
#include "geo2/wkt/wkt_reader_values.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace Vyk::geo2 {

namespace {

using wkt_reader_detail::child_authority;
using wkt_reader_detail::is;
using wkt_reader_detail::node_label;
using wkt_reader_detail::text_root;
using wkt_reader_detail::worth_naming;

constexpr std::int32_t crs_code_geographic = 2;
constexpr std::int32_t crs_code_projected = 4;
constexpr std::int32_t crs_code_engineering = 8;
constexpr std::int32_t crs_code_own = 255;

double crs_reader_number(const std::string& text)
{
    return read_whole_number(text, 0.0);
}

std::string crs_reader_parameter(const wkt_parameter_list& list, const char* name)
{
    const auto it = list.find(name);
    return it == list.end() ? std::string() : it->value;
}

// Root keywords the reader knows, read or deliberately passed over.
constexpr const char* known_root_keywords[] = {"FITTED_CS", "COMPD_CS", "PROJCS",  "GEOGCS",  "GEOCCS",
                                               "TRANSFORM", "METADATA", "VERT_CS", "VERTCS",  "LOCAL_CS"};

bool known_root_node(const wkt_object& node)
{
    for (const char* keyword : known_root_keywords)
        if (is(node, keyword))
            return true;
    return false;
}

// GDAL writes the spherical Mercator of EPSG 3857 as Mercator_1SP on the
// WGS 84 ellipsoid and says it is spherical only in its PROJ.4 extension.
bool spherical_mercator_extension(const std::vector<wkt_object>& children)
{
    for (const auto& child : children) {
        if (!is(child, "EXTENSION") || child.first_value() != "PROJ4")
            continue;
        std::istringstream words(child.value(1));
        std::string word;
        std::string a;
        std::string b;
        bool mercator = false;
        while (words >> word) {
            mercator = mercator || word == "+proj=merc";
            if (word.rfind("+a=", 0) == 0)
                a = word.substr(3);
            if (word.rfind("+b=", 0) == 0)
                b = word.substr(3);
        }
        return mercator && !a.empty() && a == b;
    }
    return false;
}

constexpr const char* pseudo_mercator_name = "Popular_Visualisation_Pseudo_Mercator";

// The children each node the reader reads may hold: those it reads, and
// those it passes over knowing they change nothing (AXIS: the projection or
// the datum gives the axes; EXTENSION: GDAL's restatement for PROJ, whose
// spherical Mercator is read). Any other child would be dropped, and with it
// what it says of the CRS.
const std::map<std::string_view, std::vector<std::string_view>>& read_children()
{
    static const std::map<std::string_view, std::vector<std::string_view>> table{
        {"PROJCS",
         {"GEOGCS", "PROJECTION", "PROJECTION_NAME", "PARAMETER", "UNIT", "AUTHORITY", "AXIS", "EXTENSION", "PARAM_MT"}},
        // LINUNIT: ESRI's unit of a 3D CRS's heights, passed over as before.
        {"GEOGCS", {"DATUM", "PRIMEM", "UNIT", "AUTHORITY", "AXIS", "LINUNIT"}},
        {"GEOCCS", {"DATUM", "PRIMEM", "UNIT", "AUTHORITY", "AXIS"}},
        {"DATUM", {"SPHEROID", "TOWGS84", "CONCAT_MT", "AUTHORITY", "EXTENSION"}},
        {"SPHEROID", {"UNIT", "AUTHORITY"}},
        {"PRIMEM", {"UNIT", "AUTHORITY"}},
        {"UNIT", {"AUTHORITY"}},
        {"PROJECTION", {"AUTHORITY"}},
        {"PROJECTION_NAME", {"AUTHORITY"}},
        {"PARAMETER", {"UNIT"}},
        {"TOWGS84", {}},
        {"AUTHORITY", {}},
        {"AXIS", {}},
        {"VERT_CS", {"VERT_DATUM", "UNIT", "AXIS", "AUTHORITY"}},
        {"VERT_DATUM", {"AUTHORITY", "EXTENSION"}},
        {"COMPD_CS", {"PROJCS", "GEOGCS", "VERT_CS", "AUTHORITY"}},
        {"FITTED_CS", {"PROJCS", "COMPD_CS", "GEOGCS", "VERT_CS", "PARAM_MT", "DATUM", "AUTHORITY"}},
        // Datum, vertical and engineering transformations together.
        {"TRANSFORM", {"GEOGCS", "PROJCS", "VERT_CS", "PARAM_MT", "CONCAT_MT", "AUTHORITY"}},
        {"PARAM_MT", {"PARAMETER", "AUTHORITY", "AREA", "UNIT"}},
        {"CONCAT_MT", {"PARAM_MT", "INVERSE_MT"}},
        {"INVERSE_MT", {"PARAMETER", "AUTHORITY", "AREA", "UNIT"}},
        {"METADATA", {"PARAMETER", "AREA"}},
        {"AREA", {"BBOX", "AUTHORITY"}},
        {"BBOX", {}},
    };
    return table;
}

// The refusal of the first child, depth first, that the reader would drop,
// or of the first value it would misread (value_refusal); empty when the
// reader reads the whole text. Nodes the reader passes over whole (another
// program's root nodes) are not looked into.
std::string unread_part(const wkt_object& node)
{
    const auto& table = read_children();
    const auto known = table.find(node.keyword);
    if (!node.keyword.empty() && known == table.end())
        return {};
    if (std::string refusal = wkt_reader_detail::value_refusal(node); !refusal.empty())
        return refusal;
    for (const auto& child : node.child_nodes()) {
        if (known != table.end() &&
            std::find(known->second.begin(), known->second.end(), child.keyword) == known->second.end())
            return "WKT keyword \"" + child.keyword + "\" inside " + node_label(node) + " is not supported.";
        if (std::string refusal = unread_part(child); !refusal.empty())
            return refusal;
    }
    return {};
}

// Gives the datum the first of the names the manager's added WGS 84 takes
// that no datum has; false when every one is taken.
bool take_free_wgs84_name(const coordinate_manager& manager, geodetic_datum& datum)
{
    for (const char* name : {"WGS 84", "WGS_1984", "World Geodetic System 1984", "GCS_WGS_1984", "WGS84"}) {
        if (manager.geodetic_datum_index_of(name) < 0) {
            datum.set_name(name);
            return true;
        }
    }
    return false;
}

// The datum a TOWGS84 leads to: WGS 84 itself by the manager's one identity
// (coordinate_manager::is_wgs84_datum), never an ITRF standing in for it, the
// current datum first, then the first; else a WGS 84 added under the first of
// its names no datum has. -1 when the datum itself is WGS 84 (its TOWGS84 can
// only be no shift) or nothing can be added.
std::int32_t towgs84_target(coordinate_manager& manager, std::int32_t own)
{
    if (manager.is_wgs84_datum(own, false))
        return -1;
    const auto count = static_cast<std::int32_t>(manager.geodetic_datums.size());
    const auto leads_to = [&](std::int32_t i) { return i != own && manager.is_wgs84_datum(i, false); };
    if (leads_to(manager.current_datum))
        return manager.current_datum;
    for (std::int32_t i = 0; i < count; ++i)
        if (leads_to(i))
            return i;
    geodetic_datum wgs84 = make_wgs84_datum();
    if (!take_free_wgs84_name(manager, wgs84))
        return -1;
    // Marked, so that a datum of the text read later may claim its name.
    wgs84.set_status(status_implicit);
    return manager.add_geodetic_datum(wgs84);
}

// A datum read after a TOWGS84 added a WGS 84 under its name: the added one
// gives the name up (takes the next free one) unless the datum read is WGS
// 84 itself, which the added one then stands for.
void free_name_of_added_wgs84(coordinate_manager& manager, const geodetic_datum& datum)
{
    const std::int32_t taken = manager.geodetic_datum_index_of(datum.name());
    if (taken < 0 || coordinate_manager::is_wgs84(datum))
        return;
    geodetic_datum& added = manager.geodetic_datums[static_cast<std::size_t>(taken)];
    if (added.status() != status_implicit || !coordinate_manager::is_wgs84(added))
        return;
    geodetic_datum renamed = added;
    if (take_free_wgs84_name(manager, renamed))
        manager.rename_geodetic_datum(&added, renamed.name());
}

// The directions of a PROJCS's AXIS pair the projection gives: east and
// north, west and south for the south-orientated, west and north for the
// west-orientated, in either order; any pair along meridians for a polar
// aspect (WKT1 can only say NORTH or SOUTH of those). Directions are values:
// case does not count, and OTHER says nothing, so it is the projection's own.
// Other axes would mirror every point; the refusal names those that differ.
std::string unhonoured_axes(const wkt_object& projcs, const map_projection& projection)
{
    std::vector<std::string> directions;
    for (const auto& child : projcs.child_nodes())
        if (is(child, "AXIS") && directions.size() < 2)
            directions.push_back(child.value(1));
    if (directions.size() < 2)
        return {};
    const auto said = [](const std::string& direction, const char* word) {
        return StringEquals(direction, word, true);
    };
    const auto across = [&said](const std::string& d) { return said(d, "EAST") || said(d, "WEST"); };
    const auto up = [&said](const std::string& d) { return said(d, "NORTH") || said(d, "SOUTH"); };
    const auto* azimuthal = dynamic_cast<const lambert_azimuthal_equal_area*>(&projection);
    const bool polar = dynamic_cast<const polar_stereographic*>(&projection) != nullptr ||
                       (azimuthal != nullptr && (azimuthal->aspect() == 4 || azimuthal->aspect() == 5));
    if (polar && !across(directions[0]) && !across(directions[1]) && (up(directions[0]) || up(directions[1])))
        return {};
    const std::int32_t orientation = projection.orientation();
    const std::string own_across = orientation == 2 || orientation == 3 ? "WEST" : "EAST";
    const std::string own_up = orientation == 2 ? "SOUTH" : "NORTH";
    // The order the text gives, east-west first unless it says otherwise.
    const bool up_first = up(directions[0]) || across(directions[1]);
    const std::string own[2] = {up_first ? own_up : own_across, up_first ? own_across : own_up};
    std::string differing;
    std::string expected;
    unsigned count = 0;
    for (unsigned i = 0; i < 2; ++i) {
        if (said(directions[i], "OTHER") || said(directions[i], own[i].c_str()))
            continue;
        differing += (count == 0 ? "" : ", ") + directions[i];
        expected += (count == 0 ? "" : ", ") + own[i];
        ++count;
    }
    if (count == 0)
        return {};
    return (count == 1 ? "The axis " : "The axes ") + differing + " of " + node_label(projcs) +
           (count == 1 ? " is not that" : " are not those") + " of its projection (" + expected +
           ") and " + (count == 1 ? "is" : "are") + " not supported.";
}

std::string without_leading_blanks(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first);
}

} // namespace

// ------------------------------------------------------------- entry points

bool wkt_reader::read_text_into(const std::string& text, transform_manager& target, bool build)
{
    const wkt_object root(text);
    return read_node_into(root, target, build);
}

bool wkt_reader::read_node_into(const wkt_object& root, transform_manager& target, bool build)
{
    if (!root.keyword.empty())
        return false;
    coordinate_manager manager;
    const bool result = read(root, manager, build);
    if (!result)
        return false;
    try {
        target.add(manager);
    } catch (const geo_error& error) {
        messages += error.what();
        return false;
    }
    return true;
}

bool wkt_reader::read_text(const std::string& text, coordinate_manager& manager, bool build)
{
    const wkt_object root(text);
    return read(root, manager, build);
}

bool wkt_reader::read(const wkt_object& root, coordinate_manager& manager, bool build)
{
    messages.clear();
    item_units_seen = 0;
    if (root.child_count() == 0)
        return wkt::append_message(messages, "WKT object is empty.");
    if (!root.keyword.empty())
        return wkt::append_message(messages, "Incorrect root WKT object submitted.");
    if (const std::string refusal = unread_part(root); !refusal.empty())
        return wkt::append_message(messages, refusal);
    if (const std::string refusal = wkt_reader_detail::root_refusal(root); !refusal.empty())
        return wkt::append_message(messages, refusal);

    bool result = true;
    std::string datum_name;
    try {
        if (!skip_metadata) {
            if (wkt::read_metadata(root, metadata)) {
                authority citation(metadata.source, metadata.code);
                manager.set_identity(metadata.name, citation);
            } else {
                manager.clear_identity();
            }
        }
        for (const auto& child : root.child_nodes()) {
            if (is(child, "FITTED_CS")) {
                if (read_fitted_cs(child, datum_name, manager)) {
                    manager.select_geodetic_datum_by_name(datum_name);
                } else {
                    messages += "Creation of Local Engineering CRS failed.";
                    result = false;
                }
            } else if (is(child, "COMPD_CS")) {
                if (read_compound_cs(child, datum_name, manager)) {
                    if (!manager.has_current_datum())
                        manager.select_geodetic_datum_by_name(datum_name);
                } else {
                    messages += "Creation of Compound CRS failed.";
                    result = false;
                }
            } else if (is(child, "PROJCS")) {
                if (read_projected_cs(child, datum_name, manager)) {
                    manager.select_geodetic_datum_by_name(datum_name);
                } else {
                    messages += "Creation of Projected CRS failed.";
                    result = false;
                }
            } else if (is(child, "GEOGCS")) {
                unit_of_measure unit(1.0, unit_kind_none);
                // A further system (the WGS 84 of a TOWGS84) leaves the CRS's
                // own angle unit alone: the writer gives it its own unit.
                const bool further = manager.has_current_datum();
                const unit_of_measure crs_unit = manager.angular_unit;
                if (add_geographic_cs(child, datum_name, manager, unit)) {
                    if (further)
                        manager.angular_unit = crs_unit;
                    if (!manager.has_current_datum())
                        manager.select_geodetic_datum_by_name(datum_name);
                } else {
                    messages += "Creation of Geographic CRS failed.";
                    result = false;
                }
            } else if (is(child, "GEOCCS")) {
                if (add_geocentric_cs(child, datum_name, manager)) {
                    if (!manager.has_current_datum())
                        manager.select_geodetic_datum_by_name(datum_name);
                } else {
                    messages += "Creation of Geocentric CRS failed.";
                    result = false;
                }
            } else if (!known_root_node(child)) {
                // WKT2 among others: an empty manager would pass for a CRS.
                messages += "WKT keyword \"" + child.keyword + "\" is not supported (only WKT1 CRS texts are read).";
                result = false;
            } else if (is(child, "TRANSFORM")) {
                bool vertical = false;
                for (const auto& part : child.child_nodes())
                    vertical = vertical || is(part, "VERT_CS");
                if (vertical) {
                    vertical_datum datum;
                    if (read_vertical_transformation(child, datum, manager)) {
                        // Assignment takes the kind only when it is not zero.
                        manager.linear_unit = unit_of_measure::combine(datum.unit(), unit_kind_length);
                        datum.set_crs_name(manager.geographic_crs_name());
                        datum.set_crs_id(manager.current_datum_index_peek());
                        manager.add_vertical_datum(datum);
                    } else {
                        result = false;
                    }
                } else if (child.child_count() > 0 && child.child_nodes().front().first_value() == "engineering") {
                    auto grid = std::make_unique<engineering_grid>();
                    if (read_engineering_grid(child.child_nodes().front(), *grid))
                        manager.set_engineering_grid(std::move(grid));
                    else
                        result = false;
                } else {
                    transformation_definition definition;
                    if (!read_transformation(child, definition, &manager)) {
                        result = false;
                    } else {
                        manager.add_or_replace_transformation(definition);
                        const transformation* held = definition.held_transformation();
                        if (held != nullptr && held->transformation_kind() != 0) {
                            if (!manager.has_current_datum() &&
                                manager.select_geodetic_datum_by_name(definition.source_name()) == -1)
                                manager.select_geodetic_datum_by_name(definition.target_name());
                            if (!manager.has_second_datum(false))
                                manager.select_second_datum_from_transformation(definition, false);
                        }
                        // A TRANSFORM read alone gives the manager its source
                        // system's angle unit (written in radians otherwise).
                        const geodetic_datum* source = manager.find_geodetic_datum(definition.source_name());
                        if (!manager.has_angular_unit() && source != nullptr && !source->unit().name().empty())
                            manager.angular_unit = unit_of_measure::combine(source->unit(), unit_kind_angle);
                    }
                }
            }
        }
        if (result) {
            if (manager.name().empty())
                manager.set_name(manager.geographic_crs_name());
            manager.set_crs_name(crs_code_geographic, manager.geographic_crs_name());
        }
        if (build)
            manager.build_operations();
    } catch (const std::invalid_argument&) {
        messages += "Parameter value is not a number.";
        result = false;
    } catch (const std::out_of_range&) {
        messages += "Parameter value is not a number.";
        result = false;
    } catch (const geo_error& error) {
        messages += error.what();
        result = false;
    }
    manager.resolve_references();
    return result;
}

// --------------------------------------------------------------- METADATA

bool wkt::read_metadata(const const_wkt_object_interface& node, wkt_metadata& metadata)
{
    const auto* found = node.find("METADATA");
    if (found == nullptr)
        return false;
    metadata.name = found->name();
    wkt::read_area(*found, metadata.area);
    // Built by hand: METADATA has no scale factor to normalise, and the
    // list's normalisation may throw.
    wkt_parameter_list list;
    for (const auto* child : wkt::child_list(*found)) {
        if (!child->has_keyword("PARAMETER"))
            continue;
        wkt_parameter record(*child, true);
        if (!record.name.empty() && (!record.value.empty() || wkt::unit_is_set(record.unit)))
            list.push_back(std::move(record));
    }
    metadata.comment = crs_reader_parameter(list, "comment");
    metadata.timestamp = crs_reader_parameter(list, "timestamp");
    metadata.version = crs_reader_number(crs_reader_parameter(list, "version"));
    metadata.epoch = crs_reader_number(crs_reader_parameter(list, "t"));
    metadata.source = crs_reader_parameter(list, "source");
    metadata.code = wkt::to_int(crs_reader_parameter(list, "code"));
    const std::string type = without_leading_blanks(crs_reader_parameter(list, "type"));
    if (type.rfind("Positioning System", 0) == 0)
        metadata.type = wkt_metadata_type::positioning_system;
    else if (type.rfind("Fixed Node", 0) == 0)
        metadata.type = wkt_metadata_type::fixed_node;
    else
        metadata.type = wkt_metadata_type::project;
    return true;
}

bool wkt::read_metadata_text(const std::string& text, wkt_metadata& metadata)
{
    const wkt_object root(text);
    return read_metadata(root, metadata);
}

// ---------------------------------------------------------------- CRS nodes

bool wkt_reader::read_fitted_cs(const wkt_object& node, std::string& datum_name, coordinate_manager& manager)
{
    if (!is(node, "FITTED_CS"))
        return wkt::append_message(messages, "Not of type fitted_cs.");
    bool result = true;
    const wkt_object* grid_node = nullptr;
    const wkt_object* datum_node = nullptr;
    for (const auto& child : node.child_nodes()) {
        if (is(child, "PROJCS")) {
            result = read_projected_cs(child, datum_name, manager) && result;
        } else if (is(child, "COMPD_CS")) {
            result = read_compound_cs(child, datum_name, manager) && result;
        } else if (is(child, "GEOGCS")) {
            unit_of_measure unit(1.0, unit_kind_none);
            result = add_geographic_cs(child, datum_name, manager, unit) && result;
        } else if (is(child, "VERT_CS")) {
            result = add_vertical_cs(child, datum_name, manager) && result;
        } else if (is(child, "PARAM_MT")) {
            if (child.first_value() != "engineering")
                return wkt::append_message(messages, "WKT node " + node_label(child) + " is no engineering grid.");
            grid_node = &child;
        } else if (is(child, "DATUM")) {
            datum_node = &child;
        }
    }
    if (grid_node != nullptr && result) {
        engineering_grid grid;
        if (read_engineering_grid(*grid_node, grid)) {
            engineering_datum datum(node.first_value(), &grid);
            if (datum_node != nullptr) {
                datum.datum_identity.set_name(datum_node->first_value());
                datum.datum_identity.set_authority(child_authority(*datum_node));
            }
            manager.set_engineering_datum(datum);
        } else {
            result = false;
        }
    }
    const authority citation = child_authority(node);
    if (worth_naming(node.first_value(), citation))
        manager.set_crs_name_and_authority(crs_code_engineering, node.first_value(), citation);
    return result;
}

bool wkt_reader::read_compound_cs(const wkt_object& node, std::string& datum_name, coordinate_manager& manager)
{
    if (!is(node, "COMPD_CS"))
        return wkt::append_message(messages, "Not of type compound_cs.");
    if (const std::string refusal = wkt_reader_detail::compound_refusal(node); !refusal.empty())
        return wkt::append_message(messages, refusal);
    bool result = true;
    for (const auto& child : node.child_nodes()) {
        if (is(child, "PROJCS")) {
            if (!read_projected_cs(child, datum_name, manager))
                result = wkt::append_message(messages, "Projected CRS failure inside a Compound CRS.");
        } else if (is(child, "GEOGCS")) {
            unit_of_measure unit(1.0, unit_kind_none);
            if (!add_geographic_cs(child, datum_name, manager, unit))
                result = wkt::append_message(messages, "Geographic CRS failure inside a Compound CRS.");
        } else if (is(child, "VERT_CS")) {
            if (!add_vertical_cs(child, datum_name, manager))
                result = wkt::append_message(messages, "Vertical CRS failure inside a Compound CRS.");
        }
    }
    const authority citation = child_authority(node);
    if (worth_naming(node.first_value(), citation))
        manager.set_crs_name_and_authority(crs_code_own, node.first_value(), citation);
    return result;
}

bool wkt_reader::read_compound_cs(const std::string& text, std::string& datum_name, coordinate_manager& manager)
{
    const wkt_object root(text);
    return read_compound_cs(text_root(root), datum_name, manager);
}

bool wkt_reader::read_projected_cs(const wkt_object& node, std::string& datum_name, coordinate_manager& manager)
{
    if (!is(node, "PROJCS"))
        return wkt::append_message(messages, "Not of type proj_cs.");
    unit_of_measure angular_unit(1.0, unit_kind_none);
    for (const auto& child : node.child_nodes()) {
        if (is(child, "GEOGCS")) {
            if (!add_geographic_cs(child, datum_name, manager, angular_unit))
                return wkt::append_message(messages, "Geographic CRS failure inside a Projected CRS.");
            break;
        }
    }
    const geodetic_datum* datum = datum_name.empty() ? nullptr : manager.find_geodetic_datum(datum_name);
    if (datum == nullptr)
        return wkt::append_message(messages, "Not of type proj_cs.");
    manager.select_geodetic_datum_by_name(datum_name);
    std::unique_ptr<map_projection> projection =
        read_projection(datum->reference_ellipsoid, angular_unit, node.child_nodes());
    if (!projection)
        return wkt::append_message(messages, "Projection could not be created.");
    if (const std::string refusal = unhonoured_axes(node, *projection); !refusal.empty())
        return wkt::append_message(messages, refusal);
    manager.set_linear_unit(projection->linear_unit());
    manager.set_map_projection(std::move(projection));

    auto grid = make_shift_grid();
    bool present = false;
    if (find_correction_grid(node.child_nodes(), *grid, present))
        manager.set_correction_grid(std::move(grid));
    else if (present)
        // Left out, the grid would change every point of the CRS.
        return wkt::append_message(messages, "Correction grid shift was present, but could not be created.");

    const authority citation = child_authority(node);
    if (worth_naming(node.first_value(), citation))
        manager.set_crs_name_and_authority(crs_code_projected, node.first_value(), citation);
    return true;
}

bool wkt_reader::read_projected_cs(const std::string& text, std::string& datum_name, coordinate_manager& manager)
{
    const wkt_object root(text);
    return read_projected_cs(text_root(root), datum_name, manager);
}

bool wkt_reader::add_geographic_cs(const wkt_object& node, std::string& datum_name, coordinate_manager& manager,
                                   unit_of_measure& angular_unit)
{
    geodetic_datum datum;
    std::unique_ptr<transformation> link;
    if (!read_geographic_cs(node, datum, angular_unit, link))
        return wkt::append_message(messages, "Could not construct Geographic CRS.");
    free_name_of_added_wgs84(manager, datum);
    manager.add_geodetic_datum(datum);
    datum_name = datum.name();
    manager.angular_unit = unit_of_measure::combine(angular_unit, unit_kind_angle);
    if (!link)
        return true;
    const std::int32_t own = manager.geodetic_datum_index_of(datum_name);
    const std::int32_t target = towgs84_target(manager, own);
    if (target < 0) {
        // The datum is the WGS 84 the link would lead to: only no shift fits.
        if (link->is_identity())
            return true;
        return wkt::append_message(messages, "The TOWGS84 of \"" + datum_name + "\" shifts WGS 84 from itself.");
    }
    manager.add_transformation(datum_name, manager.geodetic_datums[target].name(), std::move(link));
    return true;
}

bool wkt_reader::add_geocentric_cs(const wkt_object& node, std::string& datum_name, coordinate_manager& manager)
{
    // The body of a GEOGCS without its angular unit; the UNIT is a length.
    wkt_object body = node;
    body.keyword = "GEOGCS";
    body.remove_all("UNIT");
    body.remove_all("AXIS");
    unit_of_measure angular_unit(1.0, unit_kind_none);
    if (!add_geographic_cs(body, datum_name, manager, angular_unit))
        return false;
    unit_of_measure linear_unit(1.0, unit_kind_none);
    const wkt_object* unit_node = node.child("UNIT");
    if (unit_node == nullptr || !wkt::read_unit(*unit_node, linear_unit))
        linear_unit = unit_of_measure::meter();
    manager.set_linear_unit(unit_of_measure::combine(linear_unit, unit_kind_length));
    return true;
}

bool wkt_reader::add_vertical_cs(const wkt_object& node, const std::string& datum_name, coordinate_manager& manager)
{
    vertical_datum datum;
    if (!read_vertical_cs(node, datum))
        return wkt::append_message(messages, "Could not construct Vertical CRS.");
    if (manager.has_linear_unit())
        datum.set_unit(unit_of_measure::combine(manager.linear_unit, unit_kind_length));
    else
        manager.set_linear_unit(datum.unit());
    datum.set_crs_name(datum_name);
    datum.set_crs_id(manager.geodetic_datum_index_of(datum_name));
    manager.add_vertical_datum(datum);
    return true;
}

bool wkt_reader::add_vertical_cs(const std::string& text, const std::string& datum_name, coordinate_manager& manager)
{
    const wkt_object root(text);
    return add_vertical_cs(text_root(root), datum_name, manager);
}

// ------------------------------------------------------------- projections

std::unique_ptr<map_projection> wkt_reader::read_projection(const datum_ellipsoid& ellipsoid,
                                                            const unit_of_measure& angular_unit,
                                                            const std::vector<wkt_object>& children)
{
    std::vector<const const_wkt_object_interface*> siblings;
    siblings.reserve(children.size());
    for (const auto& child : children)
        siblings.push_back(&child);
    const wkt_parameter_list parameters(siblings);
    const wkt_object* projection_node = nullptr;
    const wkt_object* unit_node = nullptr;
    const wkt_object* name_node = nullptr;
    for (const auto& child : children) {
        if (projection_node == nullptr && is(child, "PROJECTION"))
            projection_node = &child;
        if (unit_node == nullptr && is(child, "UNIT"))
            unit_node = &child;
        // A PROJECTION names the projection too when it comes first.
        if (name_node == nullptr && (is(child, "PROJECTION_NAME") || is(child, "PROJECTION")))
            name_node = &child;
    }
    if (projection_node == nullptr || projection_node->value_count() == 0)
        return nullptr;
    // Only the plate carree reads no parameter, and our writer gives it none:
    // any other method named without its parameters is no projection.
    if (parameters.empty() && ToLower(projection_node->first_value()).find("carree") == std::string::npos)
        return nullptr;
    unit_of_measure linear_unit(1.0, unit_kind_none);
    if (unit_node == nullptr || !wkt::read_unit(*unit_node, linear_unit))
        linear_unit = unit_of_measure::meter();
    // Known as a length, as the CRS's own unit is: the parameters are then
    // written with that unit's digits from the first writing on, and a text
    // read back writes the same again.
    linear_unit = unit_of_measure::combine(linear_unit, unit_kind_length);
    std::string method = projection_node->first_value();
    // Texts written before Laborde and the zoned grid were refused named them
    // as relatives; their EPSG code still says what they are.
    if (authority citation; projection_node->child("AUTHORITY") != nullptr &&
                            wkt::read_authority(*projection_node->child("AUTHORITY"), citation) &&
                            citation.name() == "EPSG" &&
                            wkt::contains_code(wkt::excluded_projection_methods, citation.code())) {
        messages += "The projection method \"" + method + "\" (EPSG " + std::to_string(citation.code()) +
                    ") is not supported.";
        return nullptr;
    }
    if (spherical_mercator_extension(children) && ToLower(method).find("mercator") != std::string::npos &&
        ToLower(method).find("1sp") != std::string::npos)
        method = pseudo_mercator_name;
    auto projection =
        read_map_projection(ellipsoid, method, parameters, angular_unit, linear_unit, unit_of_measure::unity());
    if (projection && name_node != nullptr) {
        // The spherical form keeps its name, so that our text reads back the same.
        projection->set_name(name_node == projection_node ? method : name_node->first_value());
        authority citation;
        if (const auto* authority_node = name_node->child("AUTHORITY");
            authority_node != nullptr && wkt::read_authority(*authority_node, citation))
            projection->set_authority(citation);
    }
    return projection;
}

std::unique_ptr<map_projection>
wkt_reader::read_map_projection(const datum_ellipsoid& ellipsoid, const std::string& name,
                                const wkt_parameter_list& parameters, const unit_of_measure& angular_unit,
                                const unit_of_measure& linear_unit, const unit_of_measure& scale_unit)
{
    projection_factory factory;
    auto projection = factory.create(ellipsoid, name, parameters, angular_unit, linear_unit, scale_unit);
    if (!projection) {
        messages += "Map projection could not be created.";
        if (const wkt_parameter* record = factory.not_a_number())
            messages += "The value \"" + record->value + "\" of PARAMETER[\"" + record->name + "\"] is not a number.";
        else if (!factory.unread_parameter().empty())
            messages += "The parameter \"" + factory.unread_parameter() +
                        "\" is not one the projection method \"" + name + "\" takes.";
        else
            messages += "The projection method \"" + name + "\" is not supported.";
        return nullptr;
    }
    projection->set_name(name);
    projection->set_angular_unit(angular_unit);
    projection->set_linear_unit(linear_unit);
    projection->set_scale_unit(scale_unit);
    return projection;
}

} // namespace Vyk::geo2
