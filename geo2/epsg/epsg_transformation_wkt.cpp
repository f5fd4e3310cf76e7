// Transformation WKT from operation codes: TRANSFORM (PARAM_MT) or GEOGTRAN
// (METHOD) texts with the library's transformation and parameter keywords,
// values in the units the library's reader expects. A negative code is the
// reverse operation.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/epsg_statement.h"
#include "geo2/items/dms_angle.h"

#include <locale>
#include <string>
#include <string_view>

namespace Vyk::geo2::epsg_db {

namespace {

// The join gives one row for each usage of the operation, so a single code can come back several
// times. Columns are read by position in both builders; a change of their order here must be
// followed there.
constexpr const char* transformation_row_sql =
    "SELECT coord_op_name,source_crs_code,target_crs_code,extent_code,coord_op_method_code,coord_op_accuracy "
    "FROM epsg_coordoperation JOIN epsg_usage ON object_code = coord_op_code AND object_table_name = "
    "'epsg_coordoperation' WHERE coord_op_type='transformation' AND coord_op_code=?1;";

constexpr const char* transformation_parameters_sql =
    "SELECT parameter_code,parameter_value,param_value_file_ref,uom_code FROM epsg_coordoperationparamvalue "
    "WHERE coord_op_code=?1;";

// The unit a numeric parameter of a datum transformation is written in; 0
// for parameters written as stored.
code_t transformation_unit_target(code_t parameter)
{
    // The results are unit codes, looked up in unit_cache_ by the builders to convert the stored
    // value.
    if (parameter >= 8605 && parameter <= 8607)
        return 9001;
    if (parameter >= 8608 && parameter <= 8610)
        return 9104;
    if (parameter == 8611)
        return 9202;
    if (parameter == 8617 || parameter == 8618 || parameter == 8667)
        return 9001;
    return 0;
}

// Evaluation-point ordinates keep their sign in the reverse direction.
bool is_evaluation_point_code(code_t parameter)
{
    return parameter == 8617 || parameter == 8618 || parameter == 8667;
}

// Parameter and unit codes are separate numberings that happen to overlap: parameter 1040 is
// written in unit 1042, and parameter 1046 in unit 1041. Codes not listed here fall through to the
// datum rules, so 8605 gives 9001, while 8617 gives 0 and keeps its stored unit.
code_t geocentric_unit_target(code_t parameter)
{
    if (parameter >= 1040 && parameter <= 1042)
        return 1042;
    if (parameter >= 1043 && parameter <= 1045)
        return 1043;
    if (parameter == 1046)
        return 1041;
    if (parameter == 1047)
        return 1029;
    // Translations, rotations and the scale as in the datum transformations;
    // no evaluation point.
    return is_evaluation_point_code(parameter) ? 0 : transformation_unit_target(parameter);
}

// The size test comes first because the subtraction would wrap around for a text shorter than the
// suffix. Case counts: ".GSB" does not match ".gsb".
bool has_suffix(const std::string& text, const char* suffix)
{
    const std::string_view end(suffix);
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

// Several method codes share one keyword. The builders admit a method by method_names_, not by
// this switch, so a method added there needs a case here as well, or its WKT is written with an
// empty keyword.
std::string epsg_manager::method_keyword(code_t method_code)
{
    switch (method_code) {
    case 1031:
    case 1035:
    case 9603: return "geocentric_translation";
    case 1032:
    case 1038:
    case 9607: return "coordinate_frame";
    case 1033:
    case 1037:
    case 9606: return "position_vector";
    case 1034:
    case 1039:
    case 9636: return "molodensky_badekas_coordinate_frame";
    case 1053:
    case 1054:
    case 1055: return "time_dependent_position_vector";
    case 1056:
    case 1057:
    case 1058: return "time_dependent_coordinate_frame";
    case 1061:
    case 1062:
    case 1063: return "molodensky_badekas_position_vector";
    case 1065: return "time_specific_position_vector";
    case 1066: return "time_specific_coordinate_frame";
    case 9604: return "standard_molodensky";
    case 9605: return "abridged_molodensky";
    case 9613: return "nadcon";
    case 9615: return "ntv2";
    case 9619: return "geographic_offset_2d";
    case 9620: return "norway_offshore_interpolation";
    case 9660: return "geographic_offset_3d";
    default: return {};
    }
}

// Builds the text from left to right: name, the two CRSs, method, parameters, accuracy, and the
// operation's authority last. A negative code reads the same row but swaps the CRSs and negates
// the numeric parameters. Methods in geocentric_domain_methods are handed to
// geocentric_domain_wkt. When no row can be written, the result is empty and a message is
// appended.
std::string epsg_manager::transformation_wkt(code_t operation_code, std::int32_t keyword_style,
                                             std::int32_t identifier_names, std::string& messages, code_t rotated_crs)
{
    double direction = 1.0;
    // The sign has to go before the code is bound, since the queries look for the stored code. The
    // authority at the end is therefore the same for both directions.
    if (operation_code < 0) {
        direction = -1.0;
        operation_code = -operation_code;
    }
    std::string text;
    bool geocentric_domain = false;
    {
        statement operations(*this, transformation_row_sql);
        if (!operations.ok()) {
            messages += "No transform found. ";
            return {};
        }
        operations.bind(1, operation_code);
        while (operations.step()) {
            const std::string name =
                column_identifier(operations.handle(), 0, identifier_names, name_case_, std::string());
            code_t source = operations.code(1);
            code_t target = operations.code(2);
            const auto rotated_source = [&] {
                // The rotated CRS is replaced by the code rotation_sources_ holds for it, or by 0
                // when it has no entry.
                const auto found = rotation_sources_.find(rotated_crs);
                return found != rotation_sources_.end() ? found->second : 0;
            };
            if (source == rotated_crs)
                source = rotated_source();
            if (target == rotated_crs)
                target = rotated_source();
            const code_t method = operations.code(4);
            const double accuracy = operations.number(5);
            if (has_method(geocentric_domain_methods, method)) {
                geocentric_domain = true;
                // Whatever an earlier row wrote is dropped, because the other builder reads the
                // operation again from the start.
                break;
            }
            statement parameters(*this, transformation_parameters_sql);
            // A row skipped here adds nothing to the text; if every row is skipped, the text stays
            // empty and the operation counts as not found.
            if (!parameters.ok() || method_names_.count(method) == 0)
                continue;
            parameters.bind(1, operation_code);

            // Assigned, not appended, so with several usage rows each one starts afresh and the
            // last one written stands. The bracket opened here is closed by the final return.
            text = (keyword_style == 0 ? "TRANSFORM[" : "GEOGTRAN[") + quoted(name) + ",";
            const code_t first = direction > 0.0 ? source : target;
            const code_t second = direction > 0.0 ? target : source;
            text += operation_crs_wkt(first, identifier_names, messages) + ",";
            text += operation_crs_wkt(second, identifier_names, messages) + ",";
            // PARAM_MT stays open and takes the parameters inside it, while METHOD is closed at
            // once and the parameters follow as its siblings.
            if (keyword_style == 0)
                text += "PARAM_MT[" + quoted(method_keyword(method)) + ",";
            else
                text += "METHOD[" + quoted(method_keyword(method)) + "],";

            // Numeric parameters are gathered here and written together after the loop, so file
            // parameters of the TRANSFORM style, which go straight into the text, come before
            // them.
            parameter_map values;
            while (parameters.step()) {
                const code_t parameter = parameters.code(0);
                double value = parameters.number(1);
                const std::string file = parameters.text(2);
                const code_t unit = parameters.code(3);
                const auto identifier = parameter_identifiers_.find(parameter);
                if (!file.empty()) {
                    // In the GEOGTRAN style the file name itself becomes the parameter's name,
                    // with 0.0 as its value.
                    if (keyword_style != 0) {
                        values[file] = 0.0;
                        continue;
                    }
                    // The dataset's identifier decides first and the file's ending only when there
                    // is none: "x.las" then gives latitude_difference_file. If neither helps, the
                    // parameter is left out with a message and the rest of the text is still
                    // written.
                    std::string file_parameter;
                    if (identifier != parameter_identifiers_.end())
                        file_parameter = identifier_of(identifier->second, 2);
                    else if (has_suffix(file, ".las"))
                        file_parameter = "latitude_difference_file";
                    else if (has_suffix(file, ".los"))
                        file_parameter = "longitude_difference_file";
                    else if (has_suffix(file, ".gsb") || has_suffix(file, ".bin"))
                        file_parameter = "latitude_and_longitude_difference_file";
                    if (file_parameter.empty())
                        messages += "Parameter not found. ";
                    else
                        text += "PARAMETER[" + quoted(file_parameter) + "," + quoted(file) + "],";
                    continue;
                }
                // A numeric parameter without an identifier has no name to be written under and is
                // left out silently.
                if (identifier == parameter_identifiers_.end())
                    continue;
                std::string key = identifier->second;
                // The nudge moves a packed value a few units in the last place away from zero. A
                // value such as 0.3, which binary holds slightly too low, ends up just above its
                // written digits, so cutting out minutes and seconds does not come out one short.
                // Zero stays zero.
                if (unit == 9110)
                    value = dms_to_degrees(value + value * 5e-16);
                else if (unit == 9121)
                    value = packed_dms_to_degrees(value + value * 5e-16);
                const code_t target_unit = transformation_unit_target(parameter);
                const auto from = unit_cache_.find(unit);
                const auto to = unit_cache_.find(target_unit);
                // With factors 0.3048 for unit 9002 and 1 for 9001, a stored 100 becomes 30.48. If
                // either unit is missing from the cache, the value is written as stored. For a
                // packed angle, unit still names the packed unit, so its factor is applied to a
                // value already in degrees.
                if (target_unit != 0 && target_unit != unit && from != unit_cache_.end() && to != unit_cache_.end())
                    value = value * from->second.factor() / to->second.factor();
                if (keyword_style == 0) {
                    const auto keyword = parameter_keywords_.find(key);
                    if (keyword != parameter_keywords_.end())
                        key = keyword->second;
                }
                // In the reverse direction 30.48 becomes -30.48, except for an evaluation point,
                // which is a position and not a shift.
                values[key] = is_evaluation_point_code(parameter) ? value : value * direction;
            }
            // An operation described by files alone can leave no numeric values in the TRANSFORM
            // style.
            if (!values.empty())
                text += parameters_wkt(values, messages, false);
            if (keyword_style == 0) {
                // The bracket after the method's authority closes PARAM_MT, which is why the other
                // style, with METHOD already closed, writes none of this.
                text += "PARAMETER[\"transformation_accuracy\"," + writer_.format_number(accuracy) + "]," +
                        authority_wkt(method) + "],";
            }
        }
    }
    // The operation statement is finalised before the other builder runs its own.
    if (geocentric_domain)
        return geocentric_domain_wkt(operation_code, keyword_style, identifier_names, messages);
    if (text.empty()) {
        messages += "No transform found. ";
        return {};
    }
    return text + authority_wkt(operation_code) + "]";
}

// Writes the same bracket structure as transformation_wkt for the methods that one hands over, but
// takes its units from geocentric_unit_target and reads neither file references nor packed angles.
std::string epsg_manager::geocentric_domain_wkt(code_t operation_code, std::int32_t keyword_style,
                                                std::int32_t identifier_names, std::string& messages)
{
    statement operations(*this, transformation_row_sql);
    if (!operations.ok()) {
        messages += "No transform found. ";
        return {};
    }
    operations.bind(1, operation_code);
    std::string text;
    // The classic locale keeps the lowering of keywords independent of the program's global
    // locale.
    const std::locale& classic = std::locale::classic();
    // Here too each usage row starts the text again, and the last one written stands.
    while (operations.step()) {
        const std::string name = column_identifier(operations.handle(), 0, identifier_names, name_case_, std::string());
        const code_t source = operations.code(1);
        const code_t target = operations.code(2);
        const code_t method = operations.code(4);
        const double accuracy = operations.number(5);
        statement parameters(*this, transformation_parameters_sql);
        if (!parameters.ok() || method_names_.count(method) == 0)
            continue;
        parameters.bind(1, operation_code);

        text = (keyword_style == 0 ? "TRANSFORM[" : "GEOGTRAN[") + quoted(name) + ",";
        text += operation_crs_wkt(source, identifier_names, messages) + ",";
        text += operation_crs_wkt(target, identifier_names, messages) + ",";
        if (keyword_style == 0)
            text += "PARAM_MT[" + quoted(method_keyword(method)) + ",";
        else
            text += "METHOD[" + quoted(method_keyword(method)) + "],";

        parameter_map values;
        while (parameters.step()) {
            const code_t parameter = parameters.code(0);
            double value = parameters.number(1);
            const code_t unit = parameters.code(3);
            const auto identifier = parameter_identifiers_.find(parameter);
            std::string key = identifier != parameter_identifiers_.end() ? identifier->second : std::string();
            if (keyword_style == 0) {
                // The table is searched with the identifier as stored; only one without an entry
                // is lowered, so "Some_Name" would become "some_name".
                const auto keyword = parameter_keywords_.find(key);
                if (keyword != parameter_keywords_.end()) {
                    key = keyword->second;
                } else {
                    for (char& c : key)
                        c = std::tolower(c, classic);
                }
            }
            const code_t target_unit = geocentric_unit_target(parameter);
            const auto from = unit_cache_.find(unit);
            const auto to = unit_cache_.find(target_unit);
            if (target_unit != 0 && target_unit != unit && from != unit_cache_.end() && to != unit_cache_.end())
                value = value * from->second.factor() / to->second.factor();
            values[key] = value;
        }
        text += parameters_wkt(values, messages, false);
        if (keyword_style == 0) {
            // Closes PARAM_MT, as in transformation_wkt; the return below closes the outer
            // bracket.
            text += "PARAMETER[\"transformation_accuracy\"," + writer_.format_number(accuracy) + "]," +
                    authority_wkt(method) + "],";
        }
    }
    if (text.empty()) {
        messages += "No transform found. ";
        return {};
    }
    return text + authority_wkt(operation_code) + "]";
}

} // namespace Vyk::geo2::epsg_db
