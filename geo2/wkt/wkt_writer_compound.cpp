// The writer's compound, vertical and fitted CRS nodes: COMPD_CS, VERT_CS and
// FITTED_CS with its engineering grid.
#include "geo2/wkt/wkt_writer.h"

#include "core/string_utils.h"
#include "geo2/grids/grid_model_item.h"
#include "geo2/grids/vertical_datum.h"
#include "geo2/grids/vertical_model.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/position_item.h"
#include "geo2/transforms/engineering_datum.h"
#include "geo2/transforms/local_grid.h"
#include "geo2/transforms/projections/map_projection.h"
#include "geo2/transforms/projections/projection.h"
#include "geo2/wkt/wkt_number.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace Vyk::geo2 {

namespace wkt_writer_compound_detail {

// Key under which build_fitted_cs reads the CRS name from the manager and stores a generated one.
constexpr std::int32_t engineering_code = 8;
// Key for the compound names. The projected and the geographic compound share it, so a name stored
// by one is what the other looks up.
constexpr std::int32_t own_code = 255;

bool is_geoid_kind(std::int32_t kind)
{
    return kind == model_kind_geoid || kind == model_kind_geoid_height || kind == model_kind_height_correction;
}

// Null entries in the model list are skipped, and an empty list gives false.
bool has_geoid_model(const vertical_datum& vertical)
{
    for (const auto& model : vertical.model_items())
        if (model && is_geoid_kind(model->model_kind()))
            return true;
    return false;
}

// `word` is lower case ASCII; the text is compared as ToLower would lower it.
bool contains_ignoring_case(const std::string& text, const char* word)
{
    const std::string_view wanted(word);
    // Lowers A to Z alone, so the result does not depend on the locale. Only the text side is
    // lowered, and an upper case letter in `word` could never match.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::search(text.begin(), text.end(), wanted.begin(), wanted.end(),
                       [&](char a, char b) { return lower(a) == b; }) != text.end();
}

// `part` must not be empty: find would then match at the same position forever. The search resumes
// where the text was cut, so a match starting at the cut is found as well.
void erase_all(std::string& text, const std::string& part)
{
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

// 32-bit FNV-1a, where the xor comes before the multiplication. Unsigned arithmetic wraps modulo
// 2^32 by definition, and an empty string returns the start value, 0x811c9dc5.
std::uint32_t fnv1a(const std::string& bytes)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes) {
        // The cast keeps bytes above 127 from being sign-extended, which would change the upper 24
        // bits on platforms where char is signed.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

} // namespace wkt_writer_compound_detail

// Returns true whatever becomes of the two parts: their results go to settle_last_child and not to
// the caller. The geographic form below gives up instead.
bool wkt_writer::build_compound_cs(coordinate_manager& manager, const vertical_datum& vertical,
                                   const projection& crs_projection, const geodetic_datum& datum,
                                   const transformation* wgs84_shift, wkt_object& node)
{
    namespace detail = wkt_writer_compound_detail;
    node.clear();
    // A name the manager holds wins. Otherwise one is composed: datum "D", map projection "P" and
    // vertical CRS "V" give "D / P + V", and the parts for P and V drop out with their separators.
    std::string name = manager.crs_name(detail::own_code, true);
    if (name.empty()) {
        name = datum.name();
        // dynamic_cast of a null pointer is null, so a projection that holds no map projection
        // simply adds nothing to the name.
        if (dynamic_cast<const map_projection*>(crs_projection.held_map_projection()) != nullptr)
            name += " / " + crs_projection.name();
        if (!vertical.crs_name().empty())
            name += " + " + vertical.crs_name();
        // The composed name is stored in the manager, so building a node also changes the manager.
        manager.set_crs_name(detail::own_code, name);
    }
    node.keyword = "COMPD_CS";
    node.add_value(name);
    // Room for the two CRS nodes and the authority. Each reference from append_child is finished
    // with before the next child is appended.
    node.reserve_children(3);
    wkt_object& projected = node.append_child();
    node.settle_last_child(build_projcs(manager, crs_projection, datum, wgs84_shift, projected, true));
    wkt_object& vertical_cs = node.append_child();
    node.settle_last_child(build_vert_cs(vertical, vertical_cs, true));
    add_authority(manager.authority(), node);
    return true;
}

std::string wkt_writer::write_compound_cs(coordinate_manager& manager, const vertical_datum& vertical,
                                          const projection& crs_projection, const geodetic_datum& datum,
                                          const transformation* wgs84_shift)
{
    wkt_object node;
    const bool built = build_compound_cs(manager, vertical, crs_projection, datum, wgs84_shift, node);
    return text_of(node, built);
}

// Returns false as soon as one part cannot be built, which for the geographic part means a datum
// without a name. The node then still holds its keyword and name, so callers must go by the
// result.
bool wkt_writer::build_geographic_compound_cs(coordinate_manager& manager, const vertical_datum& vertical,
                                              const geodetic_datum& datum, const transformation* wgs84_shift,
                                              wkt_object& node)
{
    namespace detail = wkt_writer_compound_detail;
    node.clear();
    std::string name = manager.crs_name(detail::own_code, true);
    if (name.empty()) {
        name = datum.name() + " + " + vertical.crs_name();
        manager.set_crs_name(detail::own_code, name);
    }
    node.keyword = "COMPD_CS";
    node.add_value(name);
    node.reserve_children(3);
    wkt_object& geographic = node.append_child();
    // The result is kept in a variable because it is needed twice: the child has to be settled
    // before the method may return.
    const bool geographic_built = build_geogcs(datum, wgs84_shift, geographic, true);
    node.settle_last_child(geographic_built);
    if (!geographic_built)
        return false;
    wkt_object& vertical_cs = node.append_child();
    const bool vertical_built = build_vert_cs(vertical, vertical_cs, true);
    node.settle_last_child(vertical_built);
    if (!vertical_built)
        return false;
    add_authority(manager.authority(), node);
    return true;
}

std::string wkt_writer::write_geographic_compound_cs(coordinate_manager& manager, const vertical_datum& vertical,
                                                     const geodetic_datum& datum, const transformation* wgs84_shift)
{
    wkt_object node;
    const bool built = build_geographic_compound_cs(manager, vertical, datum, wgs84_shift, node);
    return text_of(node, built);
}

// The short form (`full` false) has just the name and the authority. The full form puts
// VERT_DATUM, AXIS and UNIT between them.
bool wkt_writer::build_vert_cs(const vertical_datum& vertical, wkt_object& node, bool full) const
{
    namespace detail = wkt_writer_compound_detail;
    node.clear();
    node.keyword = "VERT_CS";
    node.add_value(vertical.crs_name());
    if (full) {
        const std::string& datum_name = vertical.datum_identity.name();
        // Type, axis name and direction belong together and are changed together below. These
        // starting values hold when no branch matches.
        const char* type = "2005";
        const char* axis = "Gravity-related height";
        const char* direction = "UP";
        // The order of the tests decides. A datum named "Chart Depth" gives 2006, Depth and DOWN,
        // but with a geoid model it keeps 2005 and UP. A name with both "depth" and "ellipsoidal"
        // counts as a depth.
        if (detail::has_geoid_model(vertical)) {
            // A geoid model makes heights gravity-related whatever the name says.
        } else if (detail::contains_ignoring_case(datum_name, "depth")) {
            type = "2006";
            axis = "Depth";
            direction = "DOWN";
        } else if (detail::contains_ignoring_case(datum_name, "ellipsoidal")) {
            // The direction is left at UP, since ellipsoidal heights also grow upwards.
            type = "2002";
            axis = "Ellipsoidal height";
        }
        node.reserve_children(4);
        wkt_object& datum_node = node.append_child();
        datum_node.keyword = "VERT_DATUM";
        datum_node.add_value(datum_name);
        datum_node.add_unquoted_value(type);
        // The datum's authority goes inside VERT_DATUM; the authority of the CRS itself closes the
        // outer node further down.
        add_authority(vertical.datum_identity.authority(), datum_node);
        wkt_object& axis_node = node.append_child();
        axis_node.keyword = "AXIS";
        axis_node.add_value(axis);
        axis_node.add_unquoted_value(direction);
        add_unit(vertical.unit(), node);
    }
    add_authority(vertical.crs_identity.authority(), node);
    return true;
}

std::string wkt_writer::write_vert_cs(const vertical_datum& vertical, bool full) const
{
    wkt_object node;
    const bool built = build_vert_cs(vertical, node, full);
    return text_of(node, built);
}

// `base` becomes the last child and must not be `node` itself, because the clear below would empty
// it.
bool wkt_writer::build_fitted_cs(coordinate_manager& manager, const engineering_datum& datum, const wkt_object& base,
                                 wkt_object& node)
{
    namespace detail = wkt_writer_compound_detail;
    node.clear();
    std::string name = manager.crs_name(detail::engineering_code, true);
    // The manager's name comes first, then the datum's, then one derived from the grid's values.
    // Of these fallbacks only the derived one is stored in the manager.
    if (name.empty()) {
        name = datum.name();
        if (name.empty()) {
            name = "Local Grid " + local_grid_name(datum);
            manager.set_crs_name(detail::engineering_code, name);
        }
    }
    node.keyword = "FITTED_CS";
    node.add_value(name);
    const engineering_grid* grid = datum.local_grid();
    wkt_object grid_node;
    // The null test has to come first, as the grid is dereferenced right after it. The grid is
    // built before any child is added, so a failure leaves no children in the node.
    if (grid == nullptr || !build_engineering_grid(*grid, grid_node))
        return false;
    // With option 1 the datum's own name and authority go ahead of the grid parameters.
    if (option_ == 1) {
        wkt_object datum_node;
        datum_node.keyword = "DATUM";
        datum_node.add_value(datum.datum_identity.name());
        add_authority(datum.datum_identity.authority(), datum_node);
        node.add_child(std::move(datum_node));
    }
    node.add_child(std::move(grid_node));
    node.add_child(base);
    return true;
}

// The parameters are collected in a local node that is moved out at the end, so `node` is left
// untouched when the method code is not supported.
bool wkt_writer::build_engineering_grid(const engineering_grid& grid, wkt_object& node) const
{
    const local_grid_item& item = grid;
    wkt_object built;
    built.keyword = "PARAM_MT";
    built.add_value("engineering");
    const balanced_precision policy(precision_);
    auto number = [&](const char* name, double value) { built.add_child(wkt::make_parameter(name, value, policy)); };
    const point3& local = item.local_point();
    const point3& global = item.global_point();
    number("x_local", local.x);
    number("y_local", local.y);
    number("z_local", local.z);
    number("x_global", global.x);
    number("y_global", global.y);
    number("z_global", global.z);
    switch (item.method_code()) {
    case local_grid_method::one_point: {
        // The azimuths are turned from radians into degrees here to agree with the degree unit
        // passed along.
        add_unit_parameter("azimuth_local", item.local_azimuth().smaller() * degrees_per_radian,
                           unit_of_measure::degree(), built);
        add_unit_parameter("azimuth_global", item.global_azimuth().smaller() * degrees_per_radian,
                           unit_of_measure::degree(), built);
        const point3 scale = item.scale_factors();
        // A scale of 0 means not set: x falls back to 1 and y to x. So (0, 0) gives 1 and 1, (0.5,
        // 0) gives 0.5 and 0.5, and (0, 2) gives 1 and 2.
        const double x = scale.x == 0.0 ? 1.0 : scale.x;
        const double y = scale.y == 0.0 ? x : scale.y;
        number("x_scale", x);
        number("y_scale", y);
        break;
    }
    // The second point of each system replaces azimuth and scale. Its z is not written.
    case local_grid_method::two_points:
        number("x_local_to", item.local_target_point().x);
        number("y_local_to", item.local_target_point().y);
        number("x_global_to", item.global_target_point().x);
        number("y_global_to", item.global_target_point().y);
        break;
    default: return false;
    }
    node = std::move(built);
    return true;
}

std::string wkt_writer::write_engineering_grid(const engineering_grid& grid) const
{
    wkt_object node;
    const bool built = build_engineering_grid(grid, node);
    return text_of(node, built);
}

// Derives a short name from the grid's values: the parameter text is stripped of its fixed words
// and hashed. The numbers enter as written, so a change to the precision or to the text layout
// changes the name too.
std::string wkt_writer::local_grid_name(const engineering_datum& datum) const
{
    namespace detail = wkt_writer_compound_detail;
    const engineering_grid* grid = datum.local_grid();
    if (grid == nullptr)
        return {};
    wkt_object node;
    std::string text = build_engineering_grid(*grid, node) ? node.to_string(indented_) : std::string();
    // The order matters: "_" has to come after "PARAM_MT", which would no longer be found without
    // its underscore. PARAMETER["x_local",5] is reduced to x5.
    for (const char* part : {"PARAMETER", "PARAM_MT", "[", "]", "local", "global", "scale", "rotation", "_",
                             "engineering", "\"", ","})
        detail::erase_all(text, part);
    // Eight hex digits, padded with zeros, and the terminator need 9 of the 16 characters.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(detail::fnv1a(text)));
    return digits;
}

} // namespace Vyk::geo2
