// Projected CRS matching: the methods a PROJECTION name may stand for, the
// projected CRSs on a base that use them, and their parameters in the normal
// form in which identification compares two PROJCS as trees.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/epsg_statement.h"
#include "geo2/items/dms_angle.h"

#include <cmath>
#include <initializer_list>
#include <string>

namespace Vyk::geo2::epsg_db {

namespace {

// Whether the identifier holds every one of the words.
bool holds_all(const std::string& name, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (name.find(word) == std::string::npos)
            return false;
    }
    return true;
}

// Plain substring search with case significant, so the words must be in the case of the
// identifier; an empty word list gives false.
bool holds_any(const std::string& name, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (name.find(word) != std::string::npos)
            return true;
    }
    return false;
}

// Sexagesimal values are nudged up by half an ulp-scale step so that 52.3
// (stored as 52.29999...) reads as 52 degrees 30 minutes.
double sexagesimal_nudged(double value)
{
    // The step is relative: about 2.6e-14 at 52.3, nothing at zero, and away from zero for a
    // negative value, so both signs read alike.
    return value + value * 5e-16;
}

} // namespace

// The first matching test wins, so narrow names must be tested before the broad ones they contain.
// The order inside a list matters too, because conversion_parameters takes its rules from the
// first code.
std::vector<code_t> epsg_manager::projection_method_codes(const std::string& projection_name) const
{
    const std::string n = identifier_of(projection_name, 2);
    if (holds_all(n, {"mercator"}) && holds_any(n, {"hotine", "oblique"}))
        return {9812, 9813, 9814, 9815};
    // Must precede the plain transverse test, which would also accept a south orientated name and
    // return other methods.
    if (holds_all(n, {"mercator", "transverse", "south", "orientated"}))
        return {9808};
    if (holds_all(n, {"mercator", "transverse"}))
        return {9807, 9824, 1111};
    if (holds_all(n, {"mercator"}) && holds_any(n, {"pseudo", "spherical", "auxiliary"}))
        return {1024, 1026, 9841};
    if (holds_all(n, {"mercator"}) && holds_any(n, {"1sp", "variant"}))
        return {9804, 1024};
    if (holds_all(n, {"mercator", "2sp"}))
        return {9805};
    // Reached when no word narrows the name down, so it offers several variants and leaves the
    // choice to the later comparison of parameters.
    if (holds_all(n, {"mercator"}))
        return {9805, 9804, 1108, 1044};
    if (holds_all(n, {"lambert", "azimuthal"}))
        return {9820, 1027, 9821};
    if (holds_all(n, {"lambert", "1sp"}))
        return {9801, 9826, 9841};
    if (holds_all(n, {"lambert", "2sp", "belgium"}))
        return {9803};
    if (holds_all(n, {"lambert", "2sp", "michigan"}))
        return {1051};
    if (holds_all(n, {"lambert", "2sp"}))
        return {9802};
    if (holds_all(n, {"lambert", "conformal"}))
        return {9801, 9802, 9826, 9841, 9803, 1051};
    // Stops the remaining Lambert names here. Without it "lambert_cylindrical_equal_area" would
    // fall through to the cylindrical test below and be taken for an equidistant method.
    if (holds_all(n, {"lambert"}))
        return {};
    if (holds_all(n, {"stereographic", "polar"}))
        return {9810, 9829, 9830};
    if (holds_all(n, {"stereographic"}))
        return {9809};
    if (holds_all(n, {"new_zealand"}))
        return {9811};
    if (holds_all(n, {"cassini"}))
        return {9806};
    if (holds_all(n, {"polyconic"}))
        return {9818};
    if (holds_all(n, {"carree"}))
        return {9825};
    if (holds_all(n, {"tangent"}))
        return {9602, 9836, 9621};
    if (holds_all(n, {"albers"}))
        return {9822};
    if (holds_all(n, {"cylindrical", "spherical"}))
        return {1029, 9823};
    if (holds_all(n, {"cylindrical"}))
        return {1028, 9842};
    if (holds_all(n, {"gauss"}) && holds_any(n, {"kruger", "boaga"}))
        return {9807, 9824, 1111};
    // Names outside the families above need an exact match with a method name; with none the list
    // is empty, and projected_crs_candidates then returns without a query.
    const auto method = method_by_name_.find(n);
    if (method != method_by_name_.end())
        return {method->second};
    return {};
}

std::vector<crs_candidate> epsg_manager::projected_crs_candidates(code_t base_crs_code,
                                                                  const std::vector<code_t>& methods)
{
    std::vector<crs_candidate> candidates;
    if (methods.empty())
        return candidates;
    statement rows(*this, "SELECT coord_ref_sys_code,projection_conv_code,deprecated FROM "
                          "epsg_coordinatereferencesystem WHERE coord_ref_sys_kind='projected' AND "
                          "base_crs_code=?1 AND coord_ref_sys_code<32767;");
    if (!rows.ok())
        return candidates;
    rows.bind(1, base_crs_code);
    while (rows.step()) {
        const code_t code = rows.code(0);
        const code_t conversion = rows.code(1);
        // Deprecated CRSs never become candidates, even when their method fits.
        if (code == 0 || rows.code(2) == 1)
            continue;
        const auto method = conversion_methods_.find(conversion);
        // A conversion with no known method gets 0, which is not in the lists
        // projection_method_codes writes out, so it drops out.
        const code_t method_code = method != conversion_methods_.end() ? method->second : 0;
        // A code listed twice in methods would add the CRS twice, so the lists should hold
        // distinct codes.
        for (const code_t m : methods) {
            if (m == method_code)
                candidates.emplace_back(code, conversion);
        }
    }
    return candidates;
}

double epsg_manager::radians_per_angle_unit(code_t unit_code) const
{
    // The dataset stores the degree's factor to 15 digits only.
    if (unit_code == 9102 || unit_code == 9122 || unit_code == 9110 || unit_code == 9121)
        return degree_in_radians;
    // Zero means that the unit is unknown or no angle; operation_parameters relies on it to leave
    // lengths and scale factors unconverted.
    const auto found = unit_cache_.find(unit_code);
    if (found == unit_cache_.end() || found->second.kind() != unit_kind_angle)
        return 0.0;
    return found->second.factor();
}

parameter_map epsg_manager::operation_parameters(code_t operation_code, double radians_per_angle)
{
    parameter_map parameters;
    statement rows(*this, "SELECT parameter_code,parameter_value,uom_code FROM epsg_coordoperationparamvalue "
                          "WHERE coord_op_code=?1;");
    if (!rows.ok())
        return parameters;
    rows.bind(1, operation_code);
    code_t length_unit = 0;
    while (rows.step()) {
        const code_t parameter = rows.code(0);
        if (parameter == 0)
            continue;
        double value = rows.number(1);
        const code_t unit = rows.code(2);
        // Sexagesimal values are decoded to degrees first, and radians_per_angle_unit gives the
        // degree's factor for both units to match. So 52.3 in unit 9110 becomes 52.5, and about
        // 58.333 if the caller asked for grads.
        if (unit == 9110)
            value = dms_to_degrees(sexagesimal_nudged(value));
        else if (unit == 9121)
            value = packed_dms_to_degrees(sexagesimal_nudged(value));
        // Angles in grads, radians or seconds are brought into the unit asked
        // for; one already in it keeps its stored digits.
        const double factor = radians_per_angle_unit(unit);
        // A radians_per_angle of zero or less switches conversion off. The tolerance avoids a
        // multiplication and division that could change the last digits of a value already in the
        // wanted unit.
        if (factor != 0.0 && radians_per_angle > 0.0 && std::fabs(factor - radians_per_angle) > 1e-15)
            value = value * factor / radians_per_angle;
        // Any length unit, the chains and links above 9099 too.
        if (const auto cached = unit_cache_.find(unit);
            cached != unit_cache_.end() && cached->second.kind() == unit_kind_length)
            length_unit = unit;
        // A parameter without a projection keyword is left out of the result, though its length
        // unit has already been noted.
        const std::string keyword = projection_parameter_keyword(parameter);
        if (!keyword.empty())
            parameters[keyword] = value;
    }
    // Lengths stay in their stored unit, and UNIT holds that unit's code, not its factor: 9001.0
    // for metres. With several length units the last one read stands.
    if (length_unit != 0)
        parameters["UNIT"] = static_cast<double>(length_unit);
    return parameters;
}

void epsg_manager::conversion_parameters(const std::vector<code_t>& methods, parameter_map& parameters) const
{
    const auto first = parameters.find("standard_parallel_1");
    const auto second = parameters.find("standard_parallel_2");
    // Puts the smaller parallel first, so 49 and 44 compare equal to 44 and 49.
    if (first != parameters.end() && second != parameters.end() && second->second < first->second)
        std::swap(first->second, second->second);
    if (!methods.empty()) {
        const code_t m = methods.front();
        if ((m == 9801 || m == 9804) && parameters.count("standard_parallel_1") != 0)
            parameters.erase("standard_parallel_1");
        if (m == 9820) {
            for (const auto& [from, to] : {std::pair{"central_meridian", "longitude_of_center"},
                                           std::pair{"latitude_of_origin", "latitude_of_center"}}) {
                const auto found = parameters.find(from);
                if (found != parameters.end()) {
                    // The value is copied before the erase, which invalidates the iterator.
                    const double value = found->second;
                    parameters.erase(found);
                    parameters[to] = value;
                }
            }
        }
        // A Mercator whose values are all zero, in metres, is reduced to one fixed set of entries,
        // so that a zero standard parallel or an omitted zero makes no difference. A scale factor
        // of 1 is not zero and prevents this, as does another length unit.
        if (m == 9804 || m == 9805 || m == 1024) {
            bool all_zero = true;
            for (const auto& [key, value] : parameters) {
                if (key == "UNIT" ? value != 9001.0 : value != 0.0) {
                    all_zero = false;
                    break;
                }
            }
            if (all_zero) {
                parameters = {{"UNIT", 9001.0},
                              {"central_meridian", 0.0},
                              {"false_easting", 0.0},
                              {"false_northing", 0.0},
                              {"latitude_of_origin", 0.0}};
            }
        }
    }
    // A missing rectified grid angle defaults to the azimuth; one that is given stays.
    const auto azimuth = parameters.find("azimuth");
    if (azimuth != parameters.end() && parameters.count("rectified_grid_angle") == 0)
        parameters["rectified_grid_angle"] = azimuth->second;
}

// Wraps the parameters in a PROJCS so that the node parses them as a tree. Messages from the
// writing are dropped, and true means just that a node was given, not that the parse succeeded.
bool epsg_manager::parameters_node(const parameter_map& parameters, wkt_object* node)
{
    if (node == nullptr)
        return false;
    std::string ignored;
    node->parse("PROJCS[" + parameters_wkt(parameters, ignored, true) + "]");
    return true;
}

} // namespace Vyk::geo2::epsg_db
