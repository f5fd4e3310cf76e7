// Parameter values of a method checked against the ranges its operations in
// the dataset use.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/epsg_statement.h"

namespace Vyk::geo2::epsg_db {

// Compares given parameter values with the smallest and largest that the dataset stores for the
// method, and returns the complaints as one string, empty when there are none. The query's rows
// drive the check, so a given value whose parameter the method never uses there goes unmentioned.
// If the query cannot be prepared, the returned string is the database error instead.
std::string epsg_manager::parameter_statistics(code_t method_code, const std::map<code_t, double>& values,
                                               std::int32_t label_mode)
{
    statement rows(*this, "SELECT PARAMETER_CODE, AVG(PARAMETER_VALUE), MIN(PARAMETER_VALUE), MAX(PARAMETER_VALUE) "
                          "FROM epsg_coordoperationparamvalue WHERE COORD_OP_METHOD_CODE=? GROUP BY PARAMETER_CODE;");
    if (!rows.ok())
        return last_error_;
    rows.bind(1, method_code);
    std::string report;
    while (rows.step()) {
        const code_t parameter = rows.code(0);
        double low = rows.number(2);
        double high = rows.number(3);
        const std::string name =
            build_select("parameter_code", parameter, "parameter_name", "epsg_coordoperationparam", "");
        const std::string label = label_mode == 1 ? projection_parameter_keyword(parameter) : name;
        // Longitudes get the whole range of both conventions: with stored values from 3 to 27, a
        // given 200 still passes.
        if (name.find("Longitude") != std::string::npos) {
            low = -180.0;
            high = 360.0;
        }
        const auto given = values.find(parameter);
        if (given == values.end()) {
            report += parameter_identifier(parameter) + " parameter is missing. ";
            continue;
        }
        // Strict tests: a bound itself, and NaN, pass.
        if (given->second < low)
            report += label + " is below the minimum normals. ";
        if (given->second > high)
            report += label + " is above the maximum normals. ";
    }
    return report;
}

} // namespace Vyk::geo2::epsg_db
