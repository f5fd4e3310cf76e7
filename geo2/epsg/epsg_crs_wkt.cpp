// CRS WKT from codes: text assembled from the dataset's rows and the caches.
// Every element a builder appends is followed by exactly one comma, so the
// comma before AUTHORITY is the one after the last element; an empty UNIT or
// VERT_DATUM keeps its comma (two in a row), while the optional TOWGS84,
// SPHEROID and PRIMEM are left out together with theirs. A builder that
// empties its text stops there.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/epsg_statement.h"
#include "geo2/epsg/method_groups.h"
#include "geo2/wkt/wkt_object.h"

#include <array>
#include <iterator>
#include <locale>
#include <string>
#include <vector>

namespace Vyk::geo2::epsg_db {

namespace {

constexpr const char* axes_sql = R"(
        SELECT epsg_coordinateaxisname.coord_axis_name, epsg_coordinateaxis.coord_axis_orientation, epsg_coordinateaxis.uom_code
        FROM epsg_coordinateaxis
        JOIN epsg_coordinateaxisname ON epsg_coordinateaxisname.coord_axis_name_code = epsg_coordinateaxis.coord_axis_name_code
        WHERE coord_sys_code = ?
        ORDER BY coord_axis_order
    )";

constexpr const char* towgs84_sql =
    "SELECT coord_op_method_code,parameter_code,parameter_value,uom_code FROM epsg_coordoperationparamvalue "
    "WHERE coord_op_code=?1;";

// Keyword, "[", the quoted name and a comma.
std::string open_node(const char* keyword, const std::string& name)
{
    return std::string(keyword) + "[" + epsg_manager::quoted(name) + ",";
}

// Coordinate Frame methods: their rotations have the opposite sign of the
// position-vector convention TOWGS84 holds.
bool is_coordinate_frame(code_t method)
{
    return method == 9607 || method == 1032 || method == 1038;
}

constexpr const char* rotations_sql =
    "SELECT c.target_crs_code,u.extent_code FROM epsg_coordoperation c JOIN epsg_usage u ON "
    "u.object_code=c.coord_op_code AND u.object_table_name='epsg_coordoperation' WHERE c.coord_op_method_code=9601 "
    "AND c.source_crs_code=?1 AND c.deprecated=0 ORDER BY c.coord_op_code;";

// The Greenwich twin whose shift a CRS on another prime meridian takes; the
// CRS itself when it has none. Of several twins (MGI (Ferro): MGI in
// Austria, MGI 1901 in former Yugoslavia) the one whose rotation holds the
// centre of the CRS's area.
code_t greenwich_twin(epsg_manager& manager, code_t crs_code, code_t area_code)
{
    const auto target = manager.rotation_targets().find(crs_code);
    if (target == manager.rotation_targets().end())
        return crs_code;
    if (area_code != 0) {
        statement rows(manager, rotations_sql);
        rows.bind(1, crs_code);
        while (rows.step())
            if (rows.code(0) != 0 && manager.extent_holds_centre(rows.code(1), area_code))
                return rows.code(0);
    }
    return target->second;
}

// The area that steers the choice of a CRS's TOWGS84: the CRS's own, so that
// the shift is one made for where the CRS is used; none without TOWGS84.
code_t shift_area(epsg_manager& manager, bool with_towgs84, code_t crs_code, statement& row)
{
    return with_towgs84 ? manager.crs_area_code(crs_code, row.code(2)) : 0;
}

} // namespace

std::string epsg_manager::quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string epsg_manager::authority_wkt(code_t code)
{
    return "AUTHORITY[\"EPSG\",\"" + std::to_string(code) + "\"]";
}

std::string epsg_manager::crs_wkt(code_t code, bool with_towgs84, std::int32_t identifier_names, std::string& messages)
{
    std::optional<statement> row = crs_row(code);
    if (!row)
        return {};
    const std::string kind = row->text(3);
    if (kind == "compound")
        return compound_crs_wkt(code, with_towgs84, identifier_names, *row, messages);
    if (kind == "vertical")
        return vertical_crs_wkt(code, identifier_names, messages);
    if (kind == "projected")
        return projected_crs_wkt(code, with_towgs84, identifier_names, *row, messages);
    if (kind == "geographic 2D")
        return geographic_2d_crs_wkt(code, shift_area(*this, with_towgs84, code, *row), with_towgs84,
                                     identifier_names, *row, messages);
    if (kind == "geographic 3D")
        return geographic_3d_crs_as_compound_wkt(code, with_towgs84, identifier_names, *row, messages);
    if (kind == "geocentric")
        return geocentric_crs_wkt(code, with_towgs84, identifier_names, *row, messages);
    return {};
}

std::string epsg_manager::operation_crs_wkt(code_t code, std::int32_t identifier_names, std::string& messages)
{
    std::optional<statement> row = crs_row(code);
    if (!row)
        return {};
    const std::string kind = row->text(3);
    if (kind == "geographic 3D" || kind == "geocentric")
        return geographic_3d_crs_wkt(code, 0, false, identifier_names, *row, messages);
    return crs_wkt(code, false, identifier_names, messages);
}

namespace {

// no: none (the 2D GEOGCS); yes: all, as the dataset has them (inside
// operation texts); horizontal: the first two, after the unit (the GEOGCS of
// a geographic 3D CRS); geocentric: a GEOCCS with GDAL's axes.
enum class axes_in_text { no, yes, horizontal, geocentric };

// The first two AXIS nodes of axes_wkt's text, each with its comma.
std::string horizontal_axes(const std::string& axes)
{
    std::size_t end = 0;
    for (int i = 0; i < 2 && end != std::string::npos; ++i) {
        end = axes.find("],AXIS[", end);
        if (end != std::string::npos)
            end += 2;
    }
    return end == std::string::npos ? axes : axes.substr(0, end);
}

// Whether axes_wkt's text runs east, then north: what a PROJCS without AXIS
// stands for. A westing, a southing, a polar CRS's axes along meridians and
// a northing first are not.
bool easting_east_northing_north(const std::string& axes)
{
    const wkt_object tree(axes);
    const std::vector<wkt_object>& nodes = tree.child_nodes();
    return nodes.size() == 2 && nodes[0].value(1) == "EAST" && nodes[1].value(1) == "NORTH";
}

// The height of a geographic 3D CRS as GDAL writes it in WKT1 and PROJ reads
// it: a vertical CRS on an ellipsoidal datum (2002) beside the 2D GEOGCS.
constexpr const char* ellipsoidal_height_node =
    "VERT_CS[\"Ellipsoidal height\",VERT_DATUM[\"Ellipsoidal\",2002],AXIS[\"Ellipsoidal height\",UP],";

// The axes of a geocentric CRS as WKT1 readers know them (GDAL's words).
constexpr const char* geocentric_axes =
    "AXIS[\"Geocentric X\",OTHER],AXIS[\"Geocentric Y\",OTHER],AXIS[\"Geocentric Z\",NORTH],";

} // namespace

// The GEOGCS text of both geographic builders; the 2D one reads the axes only
// for their unit.
static std::string geographic_crs_text(epsg_manager& manager, code_t code, code_t area_code, bool with_towgs84,
                                       std::int32_t identifier_names, statement& row, std::string& messages,
                                       axes_in_text axes_wanted)
{
    const bool geocentric = axes_wanted == axes_in_text::geocentric;
    std::string text = open_node(geocentric ? "GEOCCS" : "GEOGCS",
                                 column_identifier(row.handle(), 1, identifier_names, manager.name_case(),
                                                   manager.geographic_prefix()));
    const code_t datum_code = row.code(5);
    const code_t coordinate_system = row.code(4);
    std::optional<statement> datum = manager.datum_row(datum_code);
    if (datum) {
        text += manager.datum_wkt(datum_code, code, area_code, with_towgs84, identifier_names, *datum, messages);
        text += ",";
        code_t unit = 0;
        const std::string axes = manager.axes_wkt(coordinate_system, unit, messages);
        datum_meridian meridian;
        if (manager.prime_meridian(datum->code(2), {}, meridian))
            text += manager.writer().write_prime_meridian(meridian) + ",";
        else
            messages += "No prime meridian found.";
        if (geocentric) {
            // WKT1's order: the length unit before the axes.
            text += manager.unit_wkt(unit != 0 ? unit : 9001, messages) + ",";
            text += geocentric_axes;
            return text + epsg_manager::authority_wkt(code) + "]";
        }
        if (axes_wanted == axes_in_text::yes)
            text += axes;
        // 0 means no axis row; 9122 is written as the degree 9102.
        text += manager.unit_wkt(unit != 0 && unit != 9122 ? unit : 9102, messages) + ",";
        if (axes_wanted == axes_in_text::horizontal)
            text += horizontal_axes(axes);
    }
    return text + epsg_manager::authority_wkt(code) + "]";
}

std::string epsg_manager::geographic_2d_crs_wkt(code_t code, code_t area_code, bool with_towgs84,
                                                std::int32_t identifier_names, statement& row, std::string& messages)
{
    return geographic_crs_text(*this, code, area_code, with_towgs84, identifier_names, row, messages, axes_in_text::no);
}

std::string epsg_manager::geographic_3d_crs_wkt(code_t code, code_t area_code, bool with_towgs84,
                                                std::int32_t identifier_names, statement& row, std::string& messages)
{
    return geographic_crs_text(*this, code, area_code, with_towgs84, identifier_names, row, messages,
                               axes_in_text::yes);
}

std::string epsg_manager::geocentric_crs_wkt(code_t code, bool with_towgs84, std::int32_t identifier_names,
                                             statement& row, std::string& messages)
{
    return geographic_crs_text(*this, code, shift_area(*this, with_towgs84, code, row), with_towgs84,
                               identifier_names, row, messages, axes_in_text::geocentric);
}

std::string epsg_manager::geographic_3d_crs_as_compound_wkt(code_t code, bool with_towgs84,
                                                            std::int32_t identifier_names, statement& row,
                                                            std::string& messages)
{
    std::string text = open_node("COMPD_CS", column_identifier(row.handle(), 1, identifier_names, name_case(),
                                                               geographic_prefix()));
    text += geographic_crs_text(*this, code, shift_area(*this, with_towgs84, code, row), with_towgs84,
                                identifier_names, row, messages, axes_in_text::horizontal);
    return text + "," + ellipsoidal_height_node + unit_wkt(9001, messages) + "]]";
}

std::string epsg_manager::datum_wkt(code_t datum_code, code_t crs_code, code_t area_code, bool with_towgs84,
                                    std::int32_t identifier_names, statement& datum, std::string& messages)
{
    std::string text =
        open_node("DATUM", column_identifier(datum.handle(), 0, identifier_names, name_case_, datum_prefix_));
    if (with_towgs84) {
        const std::string shift = towgs84(greenwich_twin(*this, crs_code, area_code), area_code, messages);
        if (!shift.empty())
            text += shift + ",";
    }
    const code_t ellipsoid_code = datum.code(1);
    datum_ellipsoid found;
    if (ellipsoid_code != 0 && ellipsoid(ellipsoid_code, {}, found))
        text += writer_.write_ellipsoid(found) + ",";
    else
        messages += "No spheroid found. ";
    return text + authority_wkt(datum_code) + "]";
}

std::string epsg_manager::towgs84(code_t crs_code, code_t area_code, std::string& messages)
{
    const code_t operation = find_operation(crs_code, 4326, area_code, 2);
    if (operation == 0) {
        messages += "No TOWGS84 found. ";
        return {};
    }
    // A parameter query that fails only costs the clause; it is no error of the manager.
    const std::string kept_error = last_error_;
    statement rows(*this, towgs84_sql);
    if (!rows.ok()) {
        last_error_ = kept_error;
        messages += "No TOWGS84 found. ";
        return {};
    }
    rows.bind(1, operation);
    // dx, dy, dz in metres, rx, ry, rz in arc-seconds, ds in parts per
    // million: the dataset also stores radians, microradians, parts per
    // billion and millimetres.
    static constexpr std::array<code_t, 7> targets = {9001, 9001, 9001, 9104, 9104, 9104, 9202};
    std::array<double, 7> values{};
    while (rows.step()) {
        const code_t parameter = rows.code(1);
        if (parameter < 8605 || parameter > 8611)
            continue;
        const std::size_t index = static_cast<std::size_t>(parameter - 8605);
        double value = rows.number(2);
        const code_t unit = rows.code(3);
        const auto from = unit_cache_.find(unit);
        const auto to = unit_cache_.find(targets[index]);
        if (unit != targets[index] && from != unit_cache_.end() && to != unit_cache_.end())
            value = value * from->second.factor() / to->second.factor();
        if (index >= 3 && index <= 5 && is_coordinate_frame(rows.code(0)))
            value = -value;
        values[index] = value;
    }
    std::string text = "TOWGS84[";
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i == 0 ? "" : ",") + number_text(values[i]);
    return text + "]";
}

std::string epsg_manager::projected_crs_wkt(code_t code, bool with_towgs84, std::int32_t identifier_names,
                                            statement& row, std::string& messages)
{
    const code_t base_code = row.code(6);
    const code_t area_code = shift_area(*this, with_towgs84, code, row);
    std::string text =
        open_node("PROJCS", column_identifier(row.handle(), 1, identifier_names, name_case_, projected_prefix_));
    std::optional<statement> base_row = crs_row(base_code);
    if (!base_row) {
        messages += "Geographic system not found.";
        return {};
    }
    const std::string geographic =
        geographic_2d_crs_wkt(base_code, area_code, with_towgs84, identifier_names, *base_row, messages);
    if (geographic.empty()) {
        messages += "Error in Geographic system. ";
        return {};
    }
    text += geographic + ",";
    const code_t conversion = row.code(7);
    const auto method = conversion_methods_.find(conversion);
    if (method == conversion_methods_.end()) {
        messages += "projection conversion has no matching method. ";
        return {};
    }
    // A method the library cannot project with (Krovak among others) is not
    // written: a text naming it would read as no CRS at all.
    if (has_method(excluded_projection_methods, method->second)) {
        messages += "projection not supported. ";
        return {};
    }
    if (method_names_.count(method->second) != 0) {
        const std::string projection =
            identifier_names == 1 ? projection_name(method->second) : projection_display_name(method->second);
        if (projection.empty()) {
            messages += "projection not supported. ";
            return {};
        }
        text += "PROJECTION[" + quoted(projection) + "," + authority_wkt(method->second) + "],";
        // Angles in the unit of the GEOGCS, as WKT1 readers take them.
        code_t base_unit = 0;
        axes_wkt(base_row->code(4), base_unit, messages);
        const double base_angle = radians_per_angle_unit(base_unit);
        text += parameters_wkt(operation_parameters(conversion, base_angle > 0.0 ? base_angle : degree_in_radians),
                               messages, true);
    }
    code_t axis_unit = 0;
    const std::string axes = horizontal_axes(axes_wkt(row.code(4), axis_unit, messages));
    // Other programs read a PROJCS without AXIS as easting east, northing
    // north: every other order or direction is written, as GDAL does.
    if (!easting_east_northing_north(axes))
        text += axes;
    return text + authority_wkt(code) + "]";
}

std::string epsg_manager::parameters_wkt(const parameter_map& parameters, std::string& messages, bool with_unit)
{
    if (parameters.empty()) {
        messages += "No parameters. ";
        return {};
    }
    std::string text;
    for (const auto& [name, value] : parameters) {
        if (name == "UNIT")
            continue;
        if (name.find("file") != std::string::npos)
            text += "PARAMETER[" + quoted(name) + ",\"\"],";
        else
            text += "PARAMETER[" + quoted(name) + "," + writer_.format_number(value) + "],";
    }
    const auto unit = parameters.find("UNIT");
    if (with_unit && unit != parameters.end()) {
        const auto code = static_cast<code_t>(unit->second);
        if (unit_cache_.count(code) != 0)
            text += unit_wkt(code, messages) + ",";
    }
    return text;
}

std::string epsg_manager::compound_crs_wkt(code_t code, bool with_towgs84, std::int32_t identifier_names,
                                           statement& row, std::string& messages)
{
    const code_t horizontal = row.code(8);
    const code_t vertical = row.code(9);
    const code_t area_code = shift_area(*this, with_towgs84, code, row);
    std::string text =
        open_node("COMPD_CS", column_identifier(row.handle(), 1, identifier_names, name_case_, compound_prefix_));
    {
        std::optional<statement> horizontal_row = crs_row(horizontal);
        if (!horizontal_row) {
            messages += "Horizontal system not found.";
            return {};
        }
        const std::string kind = horizontal_row->text(3);
        if (kind == "projected") {
            text += projected_crs_wkt(horizontal, with_towgs84, identifier_names, *horizontal_row, messages);
        } else if (kind == "geographic 2D") {
            text +=
                geographic_2d_crs_wkt(horizontal, area_code, with_towgs84, identifier_names, *horizontal_row, messages);
        } else {
            messages += "No horizontal system added - may be an unsupported 3D CRS.";
            return {};
        }
    }
    const std::string vertical_text = vertical_crs_wkt(vertical, identifier_names, messages);
    if (!vertical_text.empty())
        text += "," + vertical_text;
    return text + "," + authority_wkt(code) + "]";
}

std::string epsg_manager::vertical_crs_wkt(code_t code, std::int32_t identifier_names, std::string& messages)
{
    std::optional<statement> row = crs_row(code);
    if (!row) {
        messages += "Vertical system not found.";
        return {};
    }
    const std::string name = column_identifier(row->handle(), 1, identifier_names, name_case_, vertical_prefix_);
    const code_t datum_code = row->code(5);
    const code_t coordinate_system = row->code(4);
    if (datum_code == 0 || coordinate_system == 0)
        return {};
    std::string text = open_node("VERT_CS", name) + vertical_datum_wkt(datum_code, identifier_names, messages) + ",";
    code_t unit = 0;
    text += axes_wkt(coordinate_system, unit, messages);
    text += unit_wkt(unit != 0 ? unit : 9001, messages) + ",";
    return text + authority_wkt(code) + "]";
}

std::string epsg_manager::vertical_datum_wkt(code_t datum_code, std::int32_t identifier_names, std::string& messages)
{
    (void)messages; // nothing to say: a missing datum shows as an empty element
    std::optional<statement> datum = datum_row(datum_code);
    if (!datum)
        return {};
    const std::string name = column_identifier(datum->handle(), 0, identifier_names, name_case_, vertical_prefix_);
    const bool hydrographic = datum->text(3).rfind("Hydrography", 0) == 0;
    return open_node("VERT_DATUM", name) + (hydrographic ? "2006" : "2005") + "," + authority_wkt(datum_code) + "]";
}

std::string epsg_manager::axes_wkt(code_t coordinate_system_code, code_t& unit, std::string& messages)
{
    (void)messages;
    statement rows(*this, axes_sql);
    if (!rows.ok())
        return {};
    rows.bind(1, coordinate_system_code);
    std::string text;
    bool first = true;
    const std::locale& classic = std::locale::classic();
    while (rows.step()) {
        // WKT1 knows the direction words only: "north along 90°E" is NORTH.
        std::string orientation = rows.text(1);
        orientation = orientation.substr(0, orientation.find(' '));
        for (char& c : orientation)
            c = std::toupper(c, classic);
        text += "AXIS[" + quoted(rows.text(0)) + "," + orientation + "],";
        if (first) {
            unit = rows.code(2);
            first = false;
        }
    }
    return text;
}

bool epsg_manager::northing_first(const std::string& axes)
{
    return axes.rfind("AXIS[\"Northing", 0) == 0 || axes.rfind("AXIS[\"Southing", 0) == 0;
}

bool epsg_manager::northing_first(const wkt_object& projected)
{
    const wkt_object* axis = projected.child("AXIS");
    if (axis == nullptr)
        return false;
    std::string name = axis->first_value();
    for (char& c : name)
        c = std::tolower(c, std::locale::classic());
    return name.rfind("northing", 0) == 0 || name.rfind("southing", 0) == 0;
}

std::string epsg_manager::unit_wkt(code_t unit_code, std::string& messages)
{
    const auto found = unit_cache_.find(unit_code);
    if (found == unit_cache_.end()) {
        messages += "Could not find units code. ";
        return {};
    }
    return writer_.write_unit(unit_of_measure(found->second));
}

} // namespace Vyk::geo2::epsg_db
