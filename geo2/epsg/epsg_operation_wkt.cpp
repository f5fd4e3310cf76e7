// Operation WKT under the EPSG method name (grid files as a geoid model file,
// a vertical offset in metres), the null shift between two CRSs, and CRS
// names.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/epsg_statement.h"

#include <string>
#include <string_view>

namespace Vyk::geo2::epsg_db {

namespace {

// Builds well-known text for a coordinate operation out of dataset rows. operation_wkt reads the
// operation with one query and its parameters with a second, gathers numeric values in a map while
// grid files are handled on the spot, then adds the two CRSs and the authority. geogtran_wkt needs
// no stored operation: it joins the names from crs_name and writes a shift of zeros. Both append
// notes to the caller's messages, and keyword_style 0 selects the TRANSFORM and PARAM_MT form.
constexpr const char* operation_row_sql =
    "SELECT coord_op_name,source_crs_code,target_crs_code,extent_code,coord_op_method_code,coord_op_accuracy "
    "FROM epsg_coordoperation JOIN epsg_usage ON object_code = coord_op_code AND object_table_name = "
    "'epsg_coordoperation' WHERE coord_op_type='transformation' AND coord_op_code=?1;";

constexpr const char* operation_parameters_sql =
    "SELECT parameter_code,parameter_value,param_value_file_ref,uom_code FROM epsg_coordoperationparamvalue "
    "WHERE coord_op_code=?1;";

// The grid format of a file name by its suffix (case matters); "" for none.
std::string grid_file_format(const std::string& file)
{
    // A new suffix needs only an entry here. The suffix is compared as written, so "model.gtx"
    // gives GTX while "model.GTX" gives the empty string.
    static constexpr std::pair<std::string_view, const char*> formats[] = {
        {".bin", "LLDLLD"}, {".byn", "NRCan"}, {".grd", "DSBB"}, {".gtx", "GTX"}};
    for (const auto& [suffix, format] : formats) {
        // The size test must come first: for a name shorter than the suffix the subtraction would
        // wrap round, and compare would throw for a position past the end.
        if (file.size() >= suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0)
            return format;
    }
    return {};
}

// The one method whose operations operation_wkt can write in reverse, by negating the offset and
// swapping the CRSs.
constexpr code_t vertical_offset_method = 9616;
constexpr code_t vertical_offset_parameter = 8603;

} // namespace

std::string epsg_manager::operation_wkt(code_t operation_code, std::int32_t keyword_style,
                                        bool use_geographic_2d_source, std::int32_t identifier_names,
                                        std::string& messages)
{
    // The sign of the code carries the direction: -5400 looks up operation 5400 and asks for it
    // from target to source. The code is positive from here on, so the queries and the closing
    // authority use the stored number.
    double direction = 1.0;
    if (operation_code < 0) {
        direction = -1.0;
        operation_code = -operation_code;
    }
    statement operations(*this, operation_row_sql);
    if (!operations.ok())
        return {};
    operations.bind(1, operation_code);
    std::string text;
    // The join yields a row for each usage of the operation. Each row that gets through starts
    // text afresh, so the last one stands, while messages gather over all rows.
    while (operations.step()) {
        const std::string name = identifier_of(operations.text(0), name_case_);
        code_t source = operations.code(1);
        // Looks for a geographic 2D CRS whose base is the stored source. When there is none the
        // stored source stays and a message tells the caller.
        if (use_geographic_2d_source) {
            const code_t geographic =
                select_code("base_crs_code", source, "coord_ref_sys_code", "epsg_coordinatereferencesystem",
                            "coord_ref_sys_kind='geographic 2D' AND coord_ref_sys_code<32767");
            if (geographic != 0)
                source = geographic;
            else
                messages += "No corresponding geographic 2d CRS was found. ";
        }
        const code_t target = operations.code(2);
        const code_t method = operations.code(4);
        const double accuracy = operations.number(5);
        statement parameters(*this, operation_parameters_sql);
        const auto method_name = method_names_.find(method);
        // A row with an unknown method is skipped before text is touched. If no row gets through,
        // text stays empty and the code after the loop reports that no transform was found.
        if (!parameters.ok() || method_name == method_names_.end())
            continue;
        parameters.bind(1, operation_code);

        text = (keyword_style == 0 ? "TRANSFORM[" : "GEOGTRAN[") + quoted(name) + ",";
        std::string method_text = identifier_of(method_name->second, 0);
        if (method_text.find("Geographic3D_to") != std::string::npos)
            method_text = "Geoid_Height_Model";
        if (method == vertical_offset_method)
            method_text = "Fixed_Height_Offset";
        // Only a vertical offset can be turned round.
        if (method != vertical_offset_method && direction < 0.0) {
            // Setting direction back keeps the CRS order below as stored, and stops a further row
            // from repeating the message.
            messages += "Not Reversible. Original order used. ";
            direction = 1.0;
        }
        // PARAM_MT stays open, so the parameters nest inside it until the accuracy and method
        // authority close it. METHOD closes at once and its parameters follow as siblings.
        if (keyword_style == 0)
            text += "PARAM_MT[" + quoted(method_text) + ",";
        else
            text += "METHOD[" + quoted(method_text) + "],";

        std::string format;
        parameter_map values;
        while (parameters.step()) {
            const code_t parameter = parameters.code(0);
            double value = parameters.number(1);
            const std::string file = parameters.text(2);
            const code_t unit = parameters.code(3);
            if (!file.empty()) {
                // Outside style 0 the file name itself becomes a parameter key with the value 0.
                // Style 0 writes a geoid_model_file parameter straight away, ahead of the numeric
                // values, which wait in the map.
                if (keyword_style != 0) {
                    values[file] = 0.0;
                    continue;
                }
                const std::string file_format = grid_file_format(file);
                if (file_format.empty())
                    messages += "File format unknown. ";
                else
                    format = file_format;
                text += "PARAMETER[\"geoid_model_file\"," + quoted(file) + "],";
                continue;
            }
            const auto identifier = parameter_identifiers_.find(parameter);
            if (identifier == parameter_identifiers_.end())
                continue;
            std::string key = identifier->second;
            if (parameter == vertical_offset_parameter) {
                key = "vertical_offset";
                // The factors convert the offset to metres: 10 in a unit of factor 0.3048 becomes
                // 3.048 when the metre's factor is 1. A value already in unit 9001 is left alone
                // and keeps its digits.
                const auto from = unit_cache_.find(unit);
                const auto metre = unit_cache_.find(9001);
                if (unit != 9001 && from != unit_cache_.end() && metre != unit_cache_.end())
                    value = value * from->second.factor() / metre->second.factor();
                // Going the other way undoes the shift, so a stored offset of 3.048 is written as
                // -3.048.
                value *= direction;
            }
            // Style 0 uses the library's keyword where there is one; an identifier without a
            // keyword goes in unchanged.
            if (keyword_style == 0) {
                const auto keyword = parameter_keywords_.find(key);
                if (keyword != parameter_keywords_.end())
                    key = keyword->second;
            }
            values[key] = value;
        }
        // Written once after the loop, so several grid files share one format entry, that of the
        // last file with a known suffix.
        if (!format.empty()) {
            text += "PARAMETER[\"file_format\"," + quoted(format) + "],";
            text += "PARAMETER[\"interpolation_method\",\"spline\"],";
        }
        text += parameters_wkt(values, messages, false);
        if (keyword_style == 0) {
            text += "PARAMETER[\"transformation_accuracy\"," + writer_.format_number(accuracy) + "]," +
                    authority_wkt(method) + "],";
        }
        // A reversed offset swaps the two CRSs to match its changed sign; changing just one of
        // them would describe a different shift.
        const code_t first = direction > 0.0 ? source : target;
        const code_t second = direction > 0.0 ? target : source;
        text += operation_crs_wkt(first, identifier_names, messages) + ",";
        text += operation_crs_wkt(second, identifier_names, messages);
    }
    if (text.empty()) {
        messages += "No transform found. ";
        return {};
    }
    // The final bracket closes the TRANSFORM or GEOGTRAN opened with the name.
    return text + "," + authority_wkt(operation_code) + "]";
}

std::string epsg_manager::geogtran_wkt(std::int32_t keyword_style, code_t source_crs_code, code_t target_crs_code,
                                       std::int32_t identifier_names, std::string& messages)
{
    // Equal codes need no transformation, so the result is empty and no message is added.
    if (source_crs_code == target_crs_code)
        return {};
    std::string text = keyword_style == 0 ? "TRANSFORM" : keyword_style == 1 ? "GEOGTRAN" : "";
    // The joined name is turned into an identifier as a whole, under the same name_case_ setting
    // as stored operation names.
    std::string name = crs_name(source_crs_code) + "_TO_" + crs_name(target_crs_code);
    to_identifier(name, name_case_);
    text += "[" + quoted(name) + ",";
    text += operation_crs_wkt(source_crs_code, identifier_names, messages) + ",";
    text += operation_crs_wkt(target_crs_code, identifier_names, messages) + ",";
    if (keyword_style == 1) {
        text += "METHOD[\"Geocentric_Translation\"],PARAMETER[\"X_Axis_Translation\",0],"
                "PARAMETER[\"Y_Axis_Translation\",0],PARAMETER[\"Z_Axis_Translation\",0]]";
    } else if (keyword_style == 0) {
        text += "PARAM_MT[geocentric_translation,";
        text += parameters_wkt({{"dx", 0.0}, {"dy", 0.0}, {"dz", 0.0}}, messages, false);
        // The first bracket after the authority closes PARAM_MT, the second the TRANSFORM.
        text += "PARAMETER[\"transformation_accuracy\",0]," + authority_wkt(9603) + "]]";
    }
    return text;
}

// Gives the stored name, or an empty string when the query cannot be prepared or the code has no
// row.
std::string epsg_manager::crs_name(code_t crs_code)
{
    statement rows(*this, "SELECT coord_ref_sys_name FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code=?1;");
    std::string name;
    if (!rows.ok())
        return name;
    rows.bind(1, crs_code);
    while (rows.step())
        name = rows.text(0);
    return name;
}

} // namespace Vyk::geo2::epsg_db
