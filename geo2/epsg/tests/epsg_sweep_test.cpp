// Every CRS code of the generated dataset against PROJ's proj.db (read with
// SQLite): the name, datum, ellipsoid, method, conversion parameters (in
// metres and degrees) and area of use that the CRS WKT and the extent queries
// give. PROJ 9's proj.db and the dataset made from it agree on every one.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/tests/epsg_fixture.h"
#include "geo2/epsg/tests/proj_tools.h"
#include "geo2/epsg/wkt_epsg.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace epsg_sweep_test {

using namespace Vyk::geo2::epsg_db;
using Vyk::geo2::wkt_object;

using proj_tools::proj_db;

// Empty text gives 0 where std::stod would throw, so a blank column of proj.db does not end the
// sweep.
double number(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

// D.MMSSsss (unit 9110) in degrees.
double sexagesimal(double value)
{
    // The sign is set aside so that floor always works on a positive number. For example 30.2530
    // splits into 30 degrees, 25 minutes and 30 seconds, which gives 30 + 25/60 + 30/3600 =
    // 30.425.
    const double sign = value < 0 ? -1.0 : 1.0;
    // A value such as 30.30 can be stored a hair below itself, and floor would then read 29
    // minutes and nearly 100 seconds. The nudge prevents that and adds only 5e-8 seconds, about
    // 1.4e-11 degrees, far under the 1e-8 tolerance on angles.
    const double a = std::fabs(value) + 5e-12;
    const double degrees = std::floor(a);
    const double minutes = std::floor((a - degrees) * 100.0);
    const double seconds = ((a - degrees) * 100.0 - minutes) * 100.0;
    return sign * (degrees + minutes / 60.0 + seconds / 3600.0);
}

// A row of proj.db's unit table. The factor takes a value to the SI unit: radians for an angle,
// metres for a length.
struct unit_row
{
    std::string type;
    double factor = 1.0;
};

// Tells a refusal the library declares from a CRS that fails to be written for another reason.
bool has_excluded_method(std::int64_t method)
{
    const auto& excluded = get_excluded_projection_methods();
    return std::find(excluded.begin(), excluded.end(), method) != excluded.end();
}

// What proj.db says of one CRS. An empty datum or ellipsoid means there is nothing to compare, and
// the sweep skips that check.
struct crs_row
{
    std::string kind;
    std::string name;
    std::string datum;
    std::string ellipsoid;
    double semi_major = 0.0; // metres
    std::string method;
    // keyword -> value in metres, degrees or as a scale
    std::map<std::string, double> parameters;
    // Set only for a CRS with exactly one usage; without it the area is not compared.
    std::optional<std::vector<double>> box; // west, south, east, north
};

class EpsgSweep : public ::testing::Test
{
protected:
    // The manager comes by reference and the fixture only borrows it, so nothing is deleted here.
    void SetUp() override { manager = &epsg_test::generated_dataset_manager(); }
    epsg_manager* manager = nullptr;
};

TEST_F(EpsgSweep, EveryCrsBesideProjDb)
{
    const proj_db proj;
    std::map<std::string, unit_row> units;
    for (const auto& r : proj.rows("SELECT code,type,conv_factor FROM unit_of_measure WHERE auth_name='EPSG'"))
        units[r[0]] = {r[1], r[2].empty() ? 0.0 : number(r[2])};
    std::map<std::string, std::pair<std::string, double>> ellipsoids; // datum -> code, a in metres
    for (const auto& r : proj.rows(
             "SELECT d.code,e.code,e.semi_major_axis,u.conv_factor FROM geodetic_datum d JOIN ellipsoid e "
             "ON e.auth_name=d.ellipsoid_auth_name AND e.code=d.ellipsoid_code JOIN unit_of_measure u "
             "ON u.auth_name=e.uom_auth_name AND u.code=e.uom_code WHERE d.auth_name='EPSG'"))
        ellipsoids[r[0]] = {r[1], number(r[2]) * number(r[3])};
    // A datum ensemble takes the ellipsoid of its first member.
    for (const auto& r : proj.rows("SELECT m.ensemble_code,d.ellipsoid_code FROM geodetic_datum_ensemble_member m JOIN "
                                   "geodetic_datum d ON d.auth_name=m.member_auth_name AND d.code=m.member_code "
                                   "WHERE m.ensemble_auth_name='EPSG' AND m.sequence=1")) {
        // An ensemble that already got an ellipsoid from the join above keeps it.
        if (ellipsoids.count(r[0]) == 0) {
            const auto a = proj.rows("SELECT e.semi_major_axis*u.conv_factor FROM ellipsoid e JOIN unit_of_measure u "
                                     "ON u.auth_name=e.uom_auth_name AND u.code=e.uom_code WHERE e.auth_name='EPSG' "
                                     "AND e.code=" + r[1]);
            // If the ellipsoid has no row the radius becomes 0, which no written spheroid matches
            // within the millimetre, so the gap shows up as a difference.
            ellipsoids[r[0]] = {r[1], a.empty() ? 0.0 : number(a[0][0])};
        }
    }

    // One map holds all four kinds, keyed by code alone. Being ordered, it also makes the codes in
    // each list of differences ascend.
    std::map<code_t, crs_row> expected;
    // Fills the box of rows already in the map, so it has to run after the rows of its table are
    // added. The count in the query leaves out a CRS with several usages, which has no single box
    // to hold against one extent.
    const auto add_box = [&](const std::string& table) {
        for (const auto& r : proj.rows("SELECT u.object_code,e.west_lon,e.south_lat,e.east_lon,e.north_lat FROM usage u "
                                       "JOIN extent e ON e.auth_name=u.extent_auth_name AND e.code=u.extent_code "
                                       "WHERE u.object_auth_name='EPSG' AND u.object_table_name='" + table + "' AND "
                                       "(SELECT count(*) FROM usage v WHERE v.object_auth_name='EPSG' AND "
                                       "v.object_table_name=u.object_table_name AND v.object_code=u.object_code)=1")) {
            const auto found = expected.find(std::stoll(r[0]));
            if (found != expected.end())
                found->second.box = std::vector<double>{number(r[1]), number(r[2]), number(r[3]), number(r[4])};
        }
    };
    // A datum without an ellipsoid gets a blank entry from operator[], which turns the ellipsoid
    // check off for that CRS.
    for (const auto& r : proj.rows("SELECT code,name,type,datum_code FROM geodetic_crs WHERE auth_name='EPSG'"))
        expected[std::stoll(r[0])] = {r[2], r[1], r[3], ellipsoids[r[3]].first, ellipsoids[r[3]].second, {}, {}, {}};
    add_box("geodetic_crs");
    // The LEFT JOIN keeps a projected CRS that has no conversion row; its method is then empty.
    // Columns 0 to 3 are code, name, datum and method, and seven triples of parameter code, value
    // and unit follow.
    for (const auto& r : proj.rows("SELECT p.code,p.name,g.datum_code,c.method_code,"
                                   "c.param1_code,c.param1_value,c.param1_uom_code,c.param2_code,c.param2_value,"
                                   "c.param2_uom_code,c.param3_code,c.param3_value,c.param3_uom_code,c.param4_code,"
                                   "c.param4_value,c.param4_uom_code,c.param5_code,c.param5_value,c.param5_uom_code,"
                                   "c.param6_code,c.param6_value,c.param6_uom_code,c.param7_code,c.param7_value,"
                                   "c.param7_uom_code FROM projected_crs p JOIN geodetic_crs g ON "
                                   "g.auth_name=p.geodetic_crs_auth_name AND g.code=p.geodetic_crs_code LEFT JOIN "
                                   "conversion c ON c.auth_name=p.conversion_auth_name AND c.code=p.conversion_code "
                                   "WHERE p.auth_name='EPSG'")) {
        crs_row row{"projected", r[1], r[2], ellipsoids[r[2]].first, ellipsoids[r[2]].second, r[3], {}, {}};
        for (int p = 0; p < 7; ++p) {
            // The triple of parameter p starts at column 4 + 3p: for p = 2 the code is in column
            // 10, the value in 11 and the unit in 12.
            const std::string& code = r[4 + 3 * p];
            if (code.empty())
                continue;
            const std::string keyword = epsg_manager::projection_parameter_keyword(std::stoll(code));
            const std::string& unit = r[6 + 3 * p];
            double value = number(r[5 + 3 * p]);
            const unit_row& u = units[unit];
            // This unit is tested before the type, because its packed digits cannot be converted
            // by a factor. Other angles go through radians: 50 grads times 0.015708 is 0.7854, or
            // 45 degrees. A value that is neither angle nor length, such as a scale in parts per
            // unit, stays as it is.
            if (unit == "9110")
                value = sexagesimal(value);
            else if (u.type == "angle")
                value = value * u.factor * 180.0 / std::numbers::pi;
            else if (u.type == "length")
                value *= u.factor;
            // A parameter for which the manager has no WKT keyword cannot be looked up in the
            // text, so it is not compared.
            if (!keyword.empty())
                row.parameters[keyword] = value;
        }
        expected[std::stoll(r[0])] = row;
    }
    add_box("projected_crs");
    for (const auto& r : proj.rows("SELECT code,name,datum_code FROM vertical_crs WHERE auth_name='EPSG'"))
        expected[std::stoll(r[0])] = {"vertical", r[1], r[2], {}, 0.0, {}, {}, {}};
    add_box("vertical_crs");
    // With no datum, ellipsoid or method set, a compound CRS is checked for its name and area
    // only.
    for (const auto& r : proj.rows("SELECT code,name FROM compound_crs WHERE auth_name='EPSG'"))
        expected[std::stoll(r[0])] = {"compound", r[1], {}, {}, 0.0, {}, {}, {}};
    add_box("compound_crs");

    // Kind of difference to the codes that show it. Collecting them lets one run report every kind
    // instead of stopping at the first.
    std::map<std::string, std::vector<code_t>> differences;
    std::size_t compared = 0;
    std::size_t parameters = 0;
    std::size_t areas = 0;
    std::size_t refused = 0;
    // Done once before the loop, ahead of the extent queries at its end.
    manager->load_extents();
    for (const auto& [code, want] : expected) {
        // A code the manager does not know is passed over, not counted as a difference; the
        // minimum counts after the loop keep that from hiding a mostly empty dataset.
        if (code >= 32767 || manager->crs_kind(code).empty())
            continue;
        ++compared;
        std::string messages;
        // The TOWGS84 tests pass true as the second argument; no datum shift is compared here.
        const std::string text = manager->crs_wkt(code, false, 0, messages);
        const wkt_object parsed(text);
        const wkt_object* crs = parsed.child_at(0);
        if (crs == nullptr) {
            // A projection method the library does not have is refused, not
            // written wrong: the one difference the README names.
            const bool excluded = want.kind == "projected" && !want.method.empty() &&
                                  has_excluded_method(std::stoll(want.method));
            // Both are needed: a method on the excluded list and the message that names the
            // reason. A refusal with only one of them counts as a difference.
            if (excluded && messages.find("projection not supported") != std::string::npos)
                ++refused;
            else
                differences[want.kind == "projected" ? "no WKT, projected" : "no WKT, " + want.kind].push_back(code);
            continue;
        }
        if (crs->name() != want.name)
            differences["name"].push_back(code);
        // A vertical CRS keeps its datum under another keyword. The code is compared as text
        // because proj.db's codes are held as strings.
        const wkt_object* datum = crs->find(want.kind == "vertical" ? "VERT_DATUM" : "DATUM");
        if (!want.datum.empty() && (datum == nullptr || std::to_string(Vyk::geo2::wkt::epsg_code(datum)) != want.datum))
            differences["datum"].push_back(code);
        if (!want.ellipsoid.empty()) {
            const wkt_object* spheroid = crs->find("SPHEROID");
            if (spheroid == nullptr || std::to_string(Vyk::geo2::wkt::epsg_code(spheroid)) != want.ellipsoid ||
                std::fabs(spheroid->value_as_double(1) - want.semi_major) > 1e-3)
                differences["ellipsoid"].push_back(code);
        }
        if (want.kind == "projected") {
            const wkt_object* projection = crs->find("PROJECTION");
            if (projection == nullptr || std::to_string(Vyk::geo2::wkt::epsg_code(projection)) != want.method) {
                differences["method"].push_back(code);
                // Parameters of a different method would not correspond, so the rest of this CRS,
                // its area included, is skipped.
                continue;
            }
            // The text gives angles in the unit of its GEOGCS and lengths in the unit of the
            // projected CRS itself, so each needs its own factor. With a foot of 0.3048 m, a false
            // easting of 1000 becomes 304.8 m.
            const wkt_object* geographic = crs->find("GEOGCS");
            const wkt_object* angle_unit = geographic != nullptr ? geographic->child("UNIT") : nullptr;
            const wkt_object* length_unit = crs->child("UNIT");
            const double to_degrees =
                angle_unit != nullptr ? angle_unit->value_as_double(1) * 180.0 / std::numbers::pi : 1.0;
            const double to_metres = length_unit != nullptr ? length_unit->value_as_double(1) : 1.0;
            for (const auto& [keyword, value] : want.parameters) {
                const wkt_object* parameter = crs->find_named("PARAMETER", keyword);
                // A PARAMETER carries no unit of its own, so the keyword decides how to convert
                // it. The fragment "itude" catches both latitude and longitude; what is neither
                // angle nor length is compared as a plain number.
                const bool angle = keyword.find("itude") != std::string::npos ||
                                   keyword.find("meridian") != std::string::npos ||
                                   keyword.find("parallel") != std::string::npos ||
                                   keyword.find("azimuth") != std::string::npos ||
                                   keyword.find("angle") != std::string::npos || keyword == "zone_width";
                const bool length = keyword.find("false_") == 0;
                const double ours = parameter == nullptr ? NAN
                                    : angle          ? parameter->value_as_double(1) * to_degrees
                                    : length         ? parameter->value_as_double(1) * to_metres
                                                     : parameter->value_as_double(1);
                const double tolerance = angle ? 1e-8 : length ? 1e-3 : 1e-10;
                ++parameters;
                // Written as a negated <= because a missing parameter is NAN: every comparison
                // with it is false, so it counts as a difference, where a plain > would let it
                // through.
                if (!(std::fabs(ours - value) <= tolerance)) {
                    differences["parameter " + keyword].push_back(code);
                    // One differing parameter is enough; stopping here lists the CRS once.
                    break;
                }
            }
        }
        if (want.box) {
            Vyk::geo2::degree_area_of_use area;
            const code_t extent = manager->crs_extent_code(code);
            const auto& b = *want.box;
            // Across the antimeridian the area's east is expected above 180: a box from 170 to
            // -170 is compared as 170 to 190.
            const double east = b[2] < b[0] ? b[2] + 360.0 : b[2];
            ++areas;
            // The order matters: the edges are read only once area_of_use has succeeded in filling
            // the area.
            if (extent == 0 || !manager->area_of_use(extent, area) ||
                std::fabs(area.west().value() - b[0]) > 1e-9 || std::fabs(area.south().value() - b[1]) > 1e-9 ||
                std::fabs(area.east().value() - east) > 1e-9 || std::fabs(area.north().value() - b[3]) > 1e-9)
                differences["area"].push_back(code);
        }
    }
    // These minimums make the test fail when the loop skipped nearly everything, which would
    // otherwise leave no differences and pass.
    EXPECT_GT(compared, 6000U);
    EXPECT_GT(parameters, 20000U);
    EXPECT_GT(areas, 6000U);
    std::printf("%zu CRS codes, %zu parameters and %zu areas compared with proj.db; %zu refused for their method\n",
                compared, parameters, areas, refused);
    // EXPECT rather than ASSERT, so that the lists below are still printed after a failure.
    EXPECT_TRUE(differences.empty());
    for (const auto& [kind, codes] : differences) {
        std::string list;
        // At most twelve codes are shown for each kind, beside the full count.
        for (std::size_t i = 0; i < codes.size() && i < 12; ++i)
            list += " " + std::to_string(codes[i]);
        std::printf("differs in %s: %zu (%s%s)\n", kind.c_str(), codes.size(), list.c_str(), codes.size() > 12 ? " ..." : "");
    }
}

} // namespace epsg_sweep_test
