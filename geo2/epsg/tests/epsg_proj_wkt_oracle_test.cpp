// CRS texts beside PROJ, both ways, over one table of EPSG codes covering every
// projection method the library has. PROJ's tools run here: projinfo gives the
// WKT1 texts GDAL and ESRI write, cs2cs converts the table's points. Each side
// takes the points from the same geographic input ("+proj=longlat +ellps=GRS80",
// a CRS without datum, so that PROJ applies no datum shift):
//   - our reading of projinfo's texts gives cs2cs's points of EPSG:N (1 mm);
//   - cs2cs of the text we write for N gives the points of EPSG:N (1 mm);
//   - identification of our text stripped of its codes and names gives N.
// Missing proj-bin (tools/install-deps) fails the test.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/tests/epsg_fixture.h"
#include "geo2/epsg/tests/proj_tools.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/coordinate_transform.h"
#include "geo2/manager/transform_manager.h"
#include "geo2/operations/position_item.h"
#include "geo2/wkt/wkt_object.h"
#include "geo2/wkt/wkt_reader.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace epsg_proj_wkt_oracle_test {

using namespace Vyk::geo2;
using epsg_db::code_t;

using proj_tools::run;
using proj_tools::run_result;

enum class kind { geographic, geographic_3d, geocentric, projected, compound, compound_geographic };

struct oracle_case
{
    code_t code;
    kind crs;
    double longitude; // centre of the points, degrees east of Greenwich
    double latitude;
    // What the reader must say instead of converting (a method the library
    // does not have); null when it converts.
    const char* refusal = nullptr;
    // The prime meridian, degrees east of Greenwich: our geographic
    // coordinates count from it.
    double meridian = 0.0;
    // The projected CRS's length unit in metres.
    double unit = 1.0;
};

constexpr double paris = 2.33722917;

// Each row names its projection method.
const oracle_case cases[] = {
    {4326, kind::geographic, 2.5, 47.0},       // WGS 84
    {4277, kind::geographic, -1.5, 52.0},      // OSGB36
    {4807, kind::geographic, 2.5, 47.0, nullptr, paris}, // NTF (Paris): grads
    {4230, kind::geographic, 5.0, 50.0},       // ED50
    {4269, kind::geographic, -100.0, 40.0},    // NAD83
    {4979, kind::geographic_3d, 2.5, 47.0},    // WGS 84 3D
    {4937, kind::geographic_3d, 10.0, 50.0},   // ETRS89 3D
    {4978, kind::geocentric, 2.5, 47.0},       // WGS 84 geocentric
    {4936, kind::geocentric, 10.0, 50.0},      // ETRS89 geocentric
    {32631, kind::projected, 3.0, 50.0},       // transverse Mercator (UTM)
    {32733, kind::projected, 15.0, -10.0},     // transverse Mercator, UTM south
    {27700, kind::projected, -1.5, 52.0},      // transverse Mercator
    {31467, kind::projected, 9.5, 50.0},       // transverse Mercator, northing first
    {2193, kind::projected, 174.0, -41.0},     // transverse Mercator
    {2053, kind::projected, 29.0, -26.0},      // transverse Mercator (south orientated)
    {27572, kind::projected, 2.5, 47.0, nullptr, paris}, // LCC 1SP, grads
    {24200, kind::projected, -77.3, 18.1},     // LCC 1SP
    {2154, kind::projected, 2.5, 47.0},        // LCC 2SP
    {2227, kind::projected, -122.0, 37.5},     // LCC 2SP, US survey feet
    {3347, kind::projected, -100.0, 55.0},     // LCC 2SP
    {31370, kind::projected, 4.5, 50.8},       // LCC 2SP
    {3395, kind::projected, 10.0, 45.0},       // Mercator 1SP
    {3002, kind::projected, 119.5, -4.0},      // Mercator 1SP
    {3388, kind::projected, 50.0, 42.0},       // Mercator 2SP
    {3994, kind::projected, 170.0, -41.0},     // Mercator 2SP
    {3857, kind::projected, 10.0, 45.0},       // pseudo-Mercator
    {3031, kind::projected, 30.0, -75.0},      // polar stereographic B, south
    {3413, kind::projected, -40.0, 75.0},      // polar stereographic B, north
    {3032, kind::projected, 80.0, -70.0},      // polar stereographic B
    {5041, kind::projected, 10.0, 85.0},       // polar stereographic A (UPS north)
    {32761, kind::projected, 20.0, -85.0},     // polar stereographic A (UPS south)
    {28992, kind::projected, 5.5, 52.0},       // oblique stereographic
    {3844, kind::projected, 25.0, 45.0},       // oblique stereographic
    {5070, kind::projected, -100.0, 40.0},     // Albers
    {3577, kind::projected, 135.0, -25.0},     // Albers
    {3005, kind::projected, -125.0, 53.0},     // Albers
    {3035, kind::projected, 10.0, 52.0},       // LAEA
    {3573, kind::projected, -100.0, 70.0},     // LAEA, polar
    {6931, kind::projected, 30.0, 70.0},       // LAEA, polar
    {28191, kind::projected, 35.2, 31.8},      // Cassini
    {3068, kind::projected, 13.4, 52.5},       // Cassini
    {5880, kind::projected, -50.0, -15.0},     // American polyconic
    {29101, kind::projected, -50.0, -15.0},    // American polyconic
    {29873, kind::projected, 115.0, 4.5},      // Hotine oblique Mercator A
    {3375, kind::projected, 102.0, 4.0},       // Hotine oblique Mercator A
    {2056, kind::projected, 7.5, 46.9},        // Hotine oblique Mercator B (Swiss)
    {21781, kind::projected, 7.5, 46.9},       // Hotine oblique Mercator B (Swiss)
    {27200, kind::projected, 174.0, -41.0},    // New Zealand map grid
    {7405, kind::compound, -1.5, 52.0},        // transverse Mercator + vertical
    {5972, kind::compound, 10.0, 60.0},        // UTM + vertical
    {7400, kind::compound_geographic, 2.5, 47.0, nullptr, paris}, // geographic (grads) + vertical
    {5514, kind::projected, 15.0, 50.0, "Krovak"},
    {2065, kind::projected, 15.0, 50.0, "Krovak"},
    // Not Hotine's oblique Mercator, and not one TM: refused by name.
    {8441, kind::projected, 46.5, -18.9, "Laborde_Oblique_Mercator"},
    {29701, kind::projected, 46.5, -18.9, "Laborde_Oblique_Mercator"},
    {32600, kind::projected, 3.0, 45.0, "Transverse_Mercator_Zoned_Grid_System"},
    {32700, kind::projected, 15.0, -10.0, "Transverse_Mercator_Zoned_Grid_System"},
};

// The table's points around a centre: longitude, latitude, ellipsoidal height.
std::vector<point3> points_around(const oracle_case& c)
{
    std::vector<point3> points;
    for (const double dl : {0.0, -1.0, 1.0})
        for (const double db : {0.0, -0.8, 0.8})
            points.push_back(point3{c.longitude + dl, c.latitude + db, 100.0});
    return points;
}

const char* const geographic_source[] = {"+proj=longlat", "+ellps=GRS80", "+type=crs", "+to"};

// cs2cs of the points from the datum-less source to the target, as cs2cs
// writes them (in the target's axis order and units).
std::vector<point3> cs2cs(const std::string& target, const std::vector<point3>& points, std::string& errors)
{
    std::vector<std::string> arguments{"cs2cs", "-f", "%.10f"};
    arguments.insert(arguments.end(), std::begin(geographic_source), std::end(geographic_source));
    arguments.push_back(target);
    std::ostringstream input;
    input.precision(12);
    for (const point3& p : points)
        input << p.x << ' ' << p.y << ' ' << p.z << '\n';
    const run_result result = run(arguments, input.str());
    errors = result.err;
    std::vector<point3> out;
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
        point3 p{};
        if (std::sscanf(line.c_str(), "%lf %lf %lf", &p.x, &p.y, &p.z) != 3)
            return {};
        out.push_back(p);
    }
    if (result.status != 0 || out.size() != points.size())
        return {};
    return out;
}

std::string projinfo_wkt(code_t code, const char* format, bool& refused)
{
    const run_result result =
        run({"projinfo", "-q", "--single-line", "-o", format, "EPSG:" + std::to_string(code)}, {});
    refused = result.status != 0 || result.out.rfind("Error", 0) == 0 || result.out.empty();
    std::string text = result.out;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The kinds our conversion goes to for a row.
std::uint16_t target_kind(kind crs)
{
    namespace k = coordinate_kind;
    switch (crs) {
    // cs2cs writes a geographic CRS's angles in degrees, a compound CRS's in
    // the CRS's unit.
    case kind::geographic:
    case kind::geographic_3d: return k::geographic | k::ellipsoidal_height | k::degrees | k::crs_length_unit;
    case kind::compound_geographic: return k::geographic | k::gravity_height | k::crs_angle_unit | k::crs_length_unit;
    case kind::geocentric: return k::geocentric_metres;
    case kind::projected:
    case kind::compound: break;
    }
    return k::projected | k::gravity_height | k::crs_length_unit;
}

// Whether a WKT2 text's first axis is a northing (or latitude): PROJ then
// writes the points northing first; ours are easting (longitude) first.
bool northing_first_in(const std::string& wkt2, code_t code)
{
    const wkt_object tree(wkt2);
    const wkt_object* axis = tree.find("AXIS");
    if (axis == nullptr)
        throw std::runtime_error("projinfo gave no WKT2 axis for EPSG:" + std::to_string(code));
    // By its name: the direction of a polar CRS's easting is a meridian's.
    std::string name = axis->first_value();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
    bool northing = false;
    for (const char* first : {"northing", "southing", "latitude", "geodetic latitude"})
        northing = northing || name.rfind(first, 0) == 0;
    return northing;
}

std::map<code_t, bool>& known_axis_orders()
{
    static std::map<code_t, bool> known;
    return known;
}

// Whether PROJ writes the points of EPSG:N northing first, from its WKT2 text.
bool proj_northing_first(code_t code)
{
    std::map<code_t, bool>& known = known_axis_orders();
    if (const auto found = known.find(code); found != known.end())
        return found->second;
    bool refused = false;
    const std::string text = projinfo_wkt(code, "WKT2_2019", refused);
    if (refused)
        throw std::runtime_error("projinfo gave no WKT2 text for EPSG:" + std::to_string(code));
    return known[code] = northing_first_in(text, code);
}

// Our conversion of the table's points with the text read, and back from
// PROJ's points (in our axis order); fills `messages` and leaves both empty
// when the text is refused.
struct our_conversion
{
    std::vector<point3> forward;
    std::vector<point3> inverse;
};

our_conversion convert_with_our_reading(const std::string& text, const oracle_case& c,
                                        const std::vector<point3>& proj_points, std::string& messages)
{
    wkt_reader reader;
    transform_manager list;
    if (!reader.read_text_into(text, list, true)) {
        messages = reader.messages;
        return {};
    }
    coordinate_transform t;
    t.attach(list);
    const std::string own = t.own_crs_name();
    const std::uint16_t geographic = coordinate_kind::geographic | coordinate_kind::ellipsoidal_height |
                                     coordinate_kind::degrees | coordinate_kind::crs_length_unit;
    if (!t.set_endpoints(own, geographic, own, target_kind(c.crs))) {
        messages = "no conversion to the CRS's own coordinates";
        return {};
    }
    our_conversion result;
    for (point3 p : points_around(c)) {
        p.x -= c.meridian;
        result.forward.push_back(t.transform(p));
    }
    if (!t.set_endpoints(own, target_kind(c.crs), own, geographic)) {
        messages = "no conversion from the CRS's own coordinates";
        return {};
    }
    const bool swap = proj_northing_first(c.code);
    for (point3 p : proj_points) {
        if (swap)
            std::swap(p.x, p.y);
        point3 back = t.transform(p);
        back.x += c.meridian;
        result.inverse.push_back(back);
    }
    return result;
}

// The worst difference of the inverse from the table's points, as a fraction
// of 1 mm on the Earth.
double worst_inverse_difference(const std::vector<point3>& back, const oracle_case& c)
{
    constexpr double degree_per_metre = 180.0 / std::numbers::pi / 6378137.0;
    const std::vector<point3> points = points_around(c);
    double worst = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double east = (back[i].x - points[i].x) * std::cos(points[i].y * std::numbers::pi / 180.0);
        worst = std::max({worst, std::fabs(east) / degree_per_metre / 1e-3,
                          std::fabs(back[i].y - points[i].y) / degree_per_metre / 1e-3,
                          std::fabs(back[i].z - points[i].z) / 1e-3});
    }
    return worst;
}

// 1 mm in the CRS's horizontal units (a geographic CRS's angle: 1 mm on the Earth).
double tolerance(const oracle_case& c)
{
    constexpr double metre_angle = 1e-3 / 6378137.0 / std::numbers::pi;
    if (c.crs == kind::geographic || c.crs == kind::geographic_3d || c.crs == kind::compound_geographic)
        return c.meridian != 0.0 ? metre_angle * 200.0 : metre_angle * 180.0;
    if (c.code == 2227)
        return 1e-3 / (1200.0 / 3937.0);
    return 1e-3 / c.unit;
}

// The worst difference between the two lists as a fraction of 1 mm (heights
// in metres); one list in PROJ's axis order, the other in ours.
double worst_difference(const std::vector<point3>& ours, const std::vector<point3>& proj, const oracle_case& c)
{
    const bool swap = proj_northing_first(c.code);
    double worst = 0.0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        point3 p = proj[i];
        if (swap)
            std::swap(p.x, p.y);
        worst = std::max({worst, std::fabs(ours[i].x - p.x) / tolerance(c), std::fabs(ours[i].y - p.y) / tolerance(c)});
        if (c.crs != kind::geographic)
            worst = std::max(worst, std::fabs(ours[i].z - p.z) / 1e-3);
    }
    return worst;
}

class EpsgProjWktOracle : public ::testing::Test
{
protected:
    void SetUp() override { manager = &epsg_test::generated_dataset_manager(); }

    // PROJ's points of EPSG:N, once per test program.
    std::vector<point3> proj_points(const oracle_case& c)
    {
        static std::map<code_t, std::vector<point3>> known;
        if (const auto found = known.find(c.code); found != known.end())
            return found->second;
        std::string errors;
        std::vector<point3> points = cs2cs("EPSG:" + std::to_string(c.code), points_around(c), errors);
        EXPECT_FALSE(points.empty()) << "cs2cs failed on EPSG:" << c.code << ": " << errors;
        if (!points.empty())
            known[c.code] = points;
        return points;
    }

    // The code identification gives the text for the row's kind of CRS.
    code_t identified_code(const std::string& text, kind crs)
    {
        epsg_db::crs_codes codes;
        manager->identify_text(text, codes);
        switch (crs) {
        case kind::geographic:
        case kind::geographic_3d: return codes.geographic_code;
        case kind::geocentric: return codes.geocentric_code;
        case kind::projected: return codes.projected_code;
        case kind::compound:
        case kind::compound_geographic: break;
        }
        return codes.compound_code;
    }

    epsg_db::epsg_manager* manager = nullptr;
};

// What projinfo writes for the table, read by us, gives cs2cs's points of
// EPSG:N, or is refused naming the method the library lacks.
TEST_F(EpsgProjWktOracle, ReadsWhatGdalAndEsriWrite)
{
    for (const oracle_case& c : cases) {
        SCOPED_TRACE("EPSG:" + std::to_string(c.code));
        // A refused method needs no points (cs2cs has none for a zoned grid).
        const std::vector<point3> expected = c.refusal == nullptr ? proj_points(c) : std::vector<point3>{};
        if (expected.empty() && c.refusal == nullptr)
            continue;
        int converted = 0;
        for (const char* format : {"WKT1_GDAL", "WKT1_ESRI"}) {
            SCOPED_TRACE(format);
            bool refused = false;
            const std::string text = projinfo_wkt(c.code, format, refused);
            if (refused) {
                // PROJ writes no WKT1 for a geographic 3D CRS in GDAL's form
                // and none for a geocentric CRS in ESRI's.
                EXPECT_TRUE((c.crs == kind::geographic_3d && std::string(format) == "WKT1_GDAL") ||
                            (c.crs == kind::geocentric && std::string(format) == "WKT1_ESRI"))
                    << text;
                continue;
            }
            std::string messages;
            const our_conversion conversion = convert_with_our_reading(text, c, expected, messages);
            const std::vector<point3>& ours = conversion.forward;
            if (c.refusal != nullptr) {
                EXPECT_TRUE(ours.empty());
                EXPECT_NE(messages.find(c.refusal), std::string::npos) << messages;
                continue;
            }
            if (ours.size() != expected.size()) {
                ADD_FAILURE() << "not converted: " << messages << "\n" << text;
                continue;
            }
            EXPECT_LT(worst_difference(ours, expected, c), 1.0)
                << text << "\nours " << ours[0].x << ' ' << ours[0].y << ' ' << ours[0].z << "\nproj "
                << expected[0].x << ' ' << expected[0].y << ' ' << expected[0].z;
            EXPECT_LT(worst_inverse_difference(conversion.inverse, c), 1.0) << "inverse\n" << text;
            ++converted;
        }
        EXPECT_TRUE(c.refusal != nullptr || converted > 0);
    }
}

// A WKT2 text is refused with a message naming its keyword.
TEST_F(EpsgProjWktOracle, RefusesWkt2NamingTheKeyword)
{
    for (const code_t code : {4326, 32631, 4978, 7405}) {
        SCOPED_TRACE(code);
        bool refused = false;
        const std::string text = projinfo_wkt(code, "WKT2_2019", refused);
        ASSERT_FALSE(refused) << text;
        const std::string keyword = text.substr(0, text.find('['));
        wkt_reader reader;
        transform_manager list;
        EXPECT_FALSE(reader.read_text_into(text, list, true));
        EXPECT_EQ(list.count(), 0);
        EXPECT_NE(reader.messages.find("\"" + keyword + "\""), std::string::npos) << reader.messages;
    }
}

// The text we write for each code, given to cs2cs, gives the points of
// EPSG:N; identification of that text without its codes gives N again.
TEST_F(EpsgProjWktOracle, WrittenTextsGiveProjsPointsAndIdentify)
{
    for (const oracle_case& c : cases) {
        SCOPED_TRACE("EPSG:" + std::to_string(c.code));
        std::string messages;
        const std::string written = manager->crs_wkt(c.code, false, 0, messages);
        if (c.refusal != nullptr) {
            // Not written at all: no text names a method we cannot project with.
            EXPECT_EQ(written, "");
            EXPECT_EQ(messages, "projection not supported. ");
            continue;
        }
        if (written.empty()) {
            ADD_FAILURE() << "nothing written: " << messages;
            continue;
        }
        const std::vector<point3> expected = proj_points(c);
        std::string errors;
        const std::vector<point3> theirs = cs2cs(written, points_around(c), errors);
        if (theirs.size() != expected.size() || expected.empty()) {
            ADD_FAILURE() << "cs2cs refused our text: " << errors << "\n" << written;
            continue;
        }
        for (std::size_t i = 0; i < theirs.size(); ++i) {
            EXPECT_NEAR(theirs[i].x, expected[i].x, tolerance(c)) << written;
            EXPECT_NEAR(theirs[i].y, expected[i].y, tolerance(c)) << written;
            EXPECT_NEAR(theirs[i].z, expected[i].z, 1e-3) << written;
        }
        // Our own reader reads it to the same points.
        const our_conversion conversion = convert_with_our_reading(written, c, expected, messages);
        const std::vector<point3>& ours = conversion.forward;
        if (ours.size() == expected.size())
            EXPECT_LT(worst_difference(ours, expected, c), 1.0) << written;
        else
            ADD_FAILURE() << "we do not read our own text: " << messages << "\n" << written;
        EXPECT_EQ(identified_code(written, c.crs), c.code) << written;
        // A projected CRS without its own name and code: found by its
        // projection parameters.
        if (c.crs == kind::projected) {
            wkt_object tree(written);
            wkt_object* projected = tree.find("PROJCS");
            ASSERT_NE(projected, nullptr);
            projected->remove_all("AUTHORITY");
            projected->set_value(0, "unnamed");
            const std::string uncoded = tree.to_string(false);
            EXPECT_EQ(identified_code(uncoded, c.crs), c.code) << uncoded;
        }
    }
}

// ------------------------------------------------ every method of proj.db

// One or two projected CRSs of every conversion method proj.db has: the
// first and last live EPSG code of each, with the centre of its area of use.
std::vector<oracle_case> method_stratified_cases(std::vector<std::string>& method_names)
{
    const proj_tools::proj_db db;
    const auto rows = db.rows(
        "SELECT c.method_code, c.method_name, p.code, e.west_lon, e.east_lon, e.south_lat, e.north_lat "
        "FROM projected_crs p JOIN conversion c ON c.auth_name = p.conversion_auth_name AND c.code = p.conversion_code "
        "JOIN usage u ON u.object_table_name = 'projected_crs' AND u.object_auth_name = p.auth_name "
        "AND u.object_code = p.code JOIN extent e ON e.auth_name = u.extent_auth_name AND e.code = u.extent_code "
        "WHERE p.auth_name = 'EPSG' AND p.deprecated = 0 ORDER BY c.method_code, CAST(p.code AS INTEGER)");
    std::vector<oracle_case> out;
    std::vector<std::vector<std::string>> firsts;
    std::vector<std::vector<std::string>> lasts;
    for (const auto& row : rows) {
        if (firsts.empty() || firsts.back()[0] != row[0]) {
            firsts.push_back(row);
            lasts.push_back(row);
        } else if (lasts.back()[2] != row[2]) {
            lasts.back() = row;
        }
    }
    for (std::size_t m = 0; m < firsts.size(); ++m) {
        for (const auto* row : {&firsts[m], &lasts[m]}) {
            if (row == &lasts[m] && lasts[m][2] == firsts[m][2])
                continue;
            const auto& r = *row;
            double west = std::stod(r[3]);
            double east = std::stod(r[4]);
            if (east < west)
                east += 360.0;
            double longitude = (west + east) / 2.0;
            if (longitude > 180.0)
                longitude -= 360.0;
            const double latitude = std::clamp((std::stod(r[5]) + std::stod(r[6])) / 2.0, -88.5, 88.5);
            out.push_back({std::stoll(r[2]), kind::projected, longitude, latitude});
            method_names.push_back(r[0] + " " + r[1]);
        }
    }
    return out;
}

// The sections of a projinfo output with several formats ("WKT1:GDAL
// string:" and the text below it), by format name.
std::map<std::string, std::string> projinfo_sections(const std::string& output)
{
    std::map<std::string, std::string> sections;
    std::istringstream lines(output);
    std::string line;
    std::string current;
    while (std::getline(lines, line)) {
        if (line.size() > 8 && line.compare(line.size() - 8, 8, " string:") == 0) {
            current = line.substr(0, line.size() - 8);
            continue;
        }
        if (!current.empty() && !line.empty())
            sections[current] += line;
    }
    return sections;
}

// cs2cs's points, one per input point; a point it cannot convert is NaN.
std::vector<point3> cs2cs_points(const std::string& output, std::size_t count)
{
    std::vector<point3> out;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        point3 p{};
        if (std::sscanf(line.c_str(), "%lf %lf %lf", &p.x, &p.y, &p.z) != 3 || !std::isfinite(p.x) ||
            !std::isfinite(p.y))
            p = point3{std::nan(""), std::nan(""), std::nan("")};
        out.push_back(p);
    }
    if (out.size() != count)
        out.assign(count, point3{std::nan(""), std::nan(""), std::nan("")});
    return out;
}

// The PROJCS's own UNIT factor, PRIMEM in degrees, PROJECTION name and PARAMETER names.
struct text_facts
{
    double unit = 1.0;
    double meridian = 0.0;
    std::string method;
    std::vector<std::string> parameters;
};

text_facts facts_of(const std::string& text)
{
    text_facts facts;
    const wkt_object tree(text);
    const wkt_object* projected = tree.find("PROJCS");
    if (projected == nullptr)
        return facts;
    for (const wkt_object& child : projected->child_nodes()) {
        if (child.keyword == "UNIT" && child.value_count() >= 2)
            facts.unit = child.value_as_double(1);
        else if (child.keyword == "PROJECTION")
            facts.method = child.first_value();
        else if (child.keyword == "PARAMETER")
            facts.parameters.push_back(child.first_value());
    }
    if (const wkt_object* primem = projected->find("PRIMEM"); primem != nullptr && primem->value_count() >= 2)
        facts.meridian = primem->value_as_double(1);
    return facts;
}

// Whether the messages name the method or one of the parameters, as written
// or as the reader normalises a name (lower case, blanks as underscores).
bool names_method_or_parameter(const std::string& messages, const text_facts& facts)
{
    auto named = [&](std::string name) {
        if (name.empty())
            return false;
        if (messages.find("\"" + name + "\"") != std::string::npos)
            return true;
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char ch) { return ch == ' ' ? '_' : static_cast<char>(std::tolower(ch)); });
        return messages.find("\"" + name + "\"") != std::string::npos;
    };
    return named(facts.method) ||
           std::any_of(facts.parameters.begin(), facts.parameters.end(), [&](const std::string& p) { return named(p); });
}

// Every text PROJ writes for a method is read within 1 mm of cs2cs, both
// ways, or refused with a message naming its method or a parameter: no
// silent wrong answer, and no answer where PROJ itself has none.
TEST_F(EpsgProjWktOracle, EveryMethodOfProjDbReadRightOrRefusedByName)
{
    std::vector<std::string> method_names;
    std::vector<oracle_case> stratified = method_stratified_cases(method_names);
    ASSERT_GE(stratified.size(), 40U);
    const std::size_t n = stratified.size();
    std::vector<std::map<std::string, std::string>> texts(n);
    std::vector<std::vector<point3>> references(n);
    // projinfo (all three texts at once) and cs2cs, eight programs at a time.
    for (std::size_t first = 0; first < n; first += 4) {
        std::vector<std::unique_ptr<proj_tools::started_run>> runs;
        const std::size_t end = std::min(first + 4, n);
        for (std::size_t i = first; i < end; ++i) {
            const std::string code = "EPSG:" + std::to_string(stratified[i].code);
            runs.push_back(std::make_unique<proj_tools::started_run>(
                std::vector<std::string>{"projinfo", "--single-line", "-o", "WKT1_GDAL,WKT1_ESRI,WKT2_2019", code},
                std::string()));
            std::vector<std::string> arguments{"cs2cs", "-f", "%.10f"};
            arguments.insert(arguments.end(), std::begin(geographic_source), std::end(geographic_source));
            arguments.push_back(code);
            std::ostringstream input;
            input.precision(12);
            for (const point3& p : points_around(stratified[i]))
                input << p.x << ' ' << p.y << ' ' << p.z << '\n';
            runs.push_back(std::make_unique<proj_tools::started_run>(arguments, input.str()));
        }
        for (std::size_t i = first; i < end; ++i) {
            texts[i] = projinfo_sections(runs[2 * (i - first)]->finish().out);
            references[i] = cs2cs_points(runs[2 * (i - first) + 1]->finish().out, 9);
            const std::string wkt2 = texts[i]["WKT2:2019"];
            ASSERT_FALSE(wkt2.empty()) << "projinfo wrote no WKT2 text for EPSG:" << stratified[i].code;
            known_axis_orders()[stratified[i].code] = northing_first_in(wkt2, stratified[i].code);
        }
    }

    // Where cs2cs converts nothing (PROJ lacks the method: polar
    // stereographic C, LCC west orientated) or departs from the EPSG method
    // (its eqc puts the ellipsoidal equidistant cylindrical, 1028, on a
    // sphere; its lcc leaves out the Belgian angle of 9803, 0.8 km), the
    // reference is our reading of our own text of the code, whose
    // projections the guidance note's examples check; nothing at all when
    // that text is refused too.
    const code_t proj_departs[] = {1028, 9803};
    std::vector<bool> own_reference(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        const bool departs = std::find(std::begin(proj_departs), std::end(proj_departs),
                                       std::stoll(method_names[i])) != std::end(proj_departs);
        if (!departs &&
            std::any_of(references[i].begin(), references[i].end(), [](const point3& p) { return std::isfinite(p.x); }))
            continue;
        std::string messages;
        const std::string own = manager->crs_wkt(stratified[i].code, false, 0, messages);
        references[i].assign(9, point3{std::nan(""), std::nan(""), std::nan("")});
        if (own.empty())
            continue;
        oracle_case c = stratified[i];
        c.meridian = facts_of(own).meridian;
        const our_conversion conversion = convert_with_our_reading(own, c, {}, messages);
        ASSERT_EQ(conversion.forward.size(), 9U) << "we do not read our own text: " << messages << "\n" << own;
        references[i] = conversion.forward;
        if (proj_northing_first(c.code))
            for (point3& p : references[i])
                std::swap(p.x, p.y);
        own_reference[i] = true;
    }

    struct tally
    {
        int right = 0;
        int right_by_own_text = 0;
        int refused = 0;
        int wrong = 0;
        int not_written = 0;
    };
    std::map<std::string, tally> counts;
    for (std::size_t i = 0; i < n; ++i) {
        for (const char* dialect : {"WKT1:GDAL", "WKT1:ESRI"}) {
            const std::string text = texts[i][dialect];
            SCOPED_TRACE("EPSG:" + std::to_string(stratified[i].code) + " (" + method_names[i] + "), " + dialect);
            tally& t = counts[dialect];
            if (text.rfind("PROJCS[", 0) != 0) {
                // PROJ has no such text for the method: nothing to read.
                ++t.not_written;
                continue;
            }
            const text_facts facts = facts_of(text);
            oracle_case c = stratified[i];
            c.meridian = facts.meridian;
            c.unit = facts.unit;
            std::vector<point3> proj = references[i];
            std::vector<point3> proj_finite;
            std::vector<std::size_t> at;
            for (std::size_t k = 0; k < proj.size(); ++k)
                if (std::isfinite(proj[k].x)) {
                    proj_finite.push_back(proj[k]);
                    at.push_back(k);
                }
            std::string messages;
            const our_conversion conversion = convert_with_our_reading(text, c, proj_finite, messages);
            if (conversion.forward.empty()) {
                if (names_method_or_parameter(messages, facts)) {
                    ++t.refused;
                    std::printf("%s EPSG:%lld (%s) refused: %s\n", dialect, static_cast<long long>(c.code),
                                method_names[i].c_str(), messages.c_str());
                } else {
                    ++t.wrong;
                    ADD_FAILURE() << "refused without naming the method or a parameter: " << messages << "\n" << text;
                }
                continue;
            }
            if (proj_finite.empty()) {
                ++t.wrong;
                ADD_FAILURE() << "converted where neither cs2cs nor our own text converts (" << facts.method << ")\n"
                              << text;
                continue;
            }
            // Ours at the points cs2cs converts, and back from cs2cs's points.
            double worst = 0.0;
            bool finite = true;
            const bool swap = proj_northing_first(c.code);
            const std::vector<point3> around = points_around(c);
            constexpr double degree_per_metre = 180.0 / std::numbers::pi / 6378137.0;
            for (std::size_t k = 0; k < at.size(); ++k) {
                const point3& ours = conversion.forward[at[k]];
                point3 theirs = proj_finite[k];
                if (swap)
                    std::swap(theirs.x, theirs.y);
                finite = finite && std::isfinite(ours.x) && std::isfinite(ours.y);
                worst = std::max({worst, std::fabs(ours.x - theirs.x) / tolerance(c),
                                  std::fabs(ours.y - theirs.y) / tolerance(c)});
                const point3& back = conversion.inverse[k];
                const point3& given = around[at[k]];
                finite = finite && std::isfinite(back.x) && std::isfinite(back.y);
                const double east = (back.x - given.x) * std::cos(given.y * std::numbers::pi / 180.0);
                worst = std::max({worst, std::fabs(east) / degree_per_metre / 1e-3,
                                  std::fabs(back.y - given.y) / degree_per_metre / 1e-3});
            }
            if (finite && worst < 1.0) {
                ++(own_reference[i] ? t.right_by_own_text : t.right);
            } else {
                ++t.wrong;
                ADD_FAILURE() << "off by " << worst << " mm (" << at.size() << " points)\n" << text;
            }
        }
    }
    for (const auto& [dialect, t] : counts) {
        std::printf("%s: %d right against cs2cs, %d right against our own text (cs2cs has none or departs), %d refused by "
                    "name, %d wrong, %d not written by PROJ (%zu codes)\n",
                    dialect.c_str(), t.right, t.right_by_own_text, t.refused, t.wrong, t.not_written, n);
        EXPECT_EQ(t.wrong, 0) << dialect;
    }
}


// ------------------------------------------------ axes other than east, north

// A projected CRS of proj.db whose horizontal axes are not easting east then
// northing north, the axes a PROJCS without AXIS stands for.
struct axes_case
{
    code_t code;
    std::string coordinate_system;
    std::string method;
    // Per axis in order: the first word of its name and of its direction,
    // lower case ("easting north" for an easting along the 90°E meridian).
    std::vector<std::string> axes;
    double longitude;
    double latitude;
};

std::string first_word(const std::string& text)
{
    std::string word = text.substr(0, text.find_first_of(" ("));
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return word;
}

std::vector<axes_case> non_default_axes_cases()
{
    const proj_tools::proj_db db;
    const auto rows = db.rows(
        "SELECT p.code, p.coordinate_system_code, c.method_code || ' ' || c.method_name, "
        "(SELECT group_concat(name || '|' || orientation, ';') FROM (SELECT a.name, a.orientation FROM axis a "
        "WHERE a.coordinate_system_auth_name = p.coordinate_system_auth_name "
        "AND a.coordinate_system_code = p.coordinate_system_code AND a.orientation != 'up' "
        "ORDER BY a.coordinate_system_order)), e.west_lon, e.east_lon, e.south_lat, e.north_lat "
        "FROM projected_crs p JOIN conversion c ON c.auth_name = p.conversion_auth_name AND c.code = p.conversion_code "
        "JOIN usage u ON u.object_table_name = 'projected_crs' AND u.object_auth_name = p.auth_name "
        "AND u.object_code = p.code JOIN extent e ON e.auth_name = u.extent_auth_name AND e.code = u.extent_code "
        "WHERE p.auth_name = 'EPSG' AND p.deprecated = 0 GROUP BY p.code ORDER BY CAST(p.code AS INTEGER)");
    std::vector<axes_case> out;
    for (const auto& r : rows) {
        axes_case c{std::stoll(r[0]), r[1], r[2], {}, 0.0, 0.0};
        std::istringstream list(r[3]);
        std::string axis;
        while (std::getline(list, axis, ';')) {
            const std::size_t bar = axis.find('|');
            c.axes.push_back(first_word(axis.substr(0, bar)) + " " + first_word(axis.substr(bar + 1)));
        }
        if (c.axes == std::vector<std::string>{"easting east", "northing north"})
            continue;
        double west = std::stod(r[4]);
        double east = std::stod(r[5]);
        if (east < west)
            east += 360.0;
        c.longitude = (west + east) / 2.0;
        if (c.longitude > 180.0)
            c.longitude -= 360.0;
        c.latitude = std::clamp((std::stod(r[6]) + std::stod(r[7])) / 2.0, -88.5, 88.5);
        out.push_back(std::move(c));
    }
    return out;
}

// The direct AXIS children of a text's CRS node, as axes_case has them.
std::vector<std::string> axes_of(const std::string& text, const char* keyword)
{
    const wkt_object tree(text);
    const wkt_object* crs = tree.find(keyword);
    std::vector<std::string> axes;
    if (crs == nullptr)
        return axes;
    for (const wkt_object& child : crs->child_nodes())
        if (child.keyword == "AXIS")
            axes.push_back(first_word(child.first_value()) + " " + first_word(child.value(1)));
    return axes;
}

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : ", ") + word;
    return text;
}

// Every such CRS we write carries its axes as AXIS nodes, and PROJ reads our
// text back with the EPSG CRS's axes, in order. PROJ's points of our text
// are those of EPSG:N for one CRS of each coordinate system and method
// (where cs2cs converts EPSG:N at all: it lacks the west orientated Lambert
// of Hjorsey 1955, EPSG:3053, among others).
TEST_F(EpsgProjWktOracle, AxesOtherThanEastNorthReadBackByProj)
{
    const std::vector<axes_case> cases = non_default_axes_cases();
    ASSERT_GT(cases.size(), 1000U);
    ASSERT_TRUE(std::any_of(cases.begin(), cases.end(), [](const axes_case& c) { return c.code == 3053; }));
    std::vector<std::string> texts(cases.size());
    int not_written = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("EPSG:" + std::to_string(cases[i].code) + " (" + cases[i].method + ")");
        std::string messages;
        texts[i] = manager->crs_wkt(cases[i].code, false, 0, messages);
        if (texts[i].empty()) {
            // A method we do not project with (Krovak) is not written at all.
            EXPECT_EQ(messages, "projection not supported. ");
            ++not_written;
            continue;
        }
        EXPECT_EQ(joined(axes_of(texts[i], "PROJCS")), joined(cases[i].axes)) << texts[i];
    }

    // PROJ makes a WKT1 PROJCS's axes of its AXIS nodes, its PROJECTION and,
    // for a polar CRS, its hemisphere: one text of each such kind is read
    // back, and one of each coordinate system and method also gives points.
    std::map<std::string, std::size_t> kinds;
    std::map<std::string, std::size_t> sampled;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (texts[i].empty())
            continue;
        const wkt_object tree(texts[i]);
        const wkt_object* projected = tree.find("PROJCS");
        if (projected == nullptr)
            continue;
        std::string kind = cases[i].latitude < 0.0 ? "south" : "north";
        for (const wkt_object& child : projected->child_nodes())
            if (child.keyword == "AXIS" || child.keyword == "PROJECTION")
                kind += child.to_string(false);
        kinds.emplace(kind, i);
        sampled.emplace(cases[i].coordinate_system + "/" + cases[i].method, i);
    }
    std::vector<bool> read_by_proj(cases.size(), false);
    std::vector<bool> with_points(cases.size(), false);
    for (const auto& entry : kinds)
        read_by_proj[entry.second] = true;
    for (const auto& entry : sampled)
        read_by_proj[entry.second] = with_points[entry.second] = true;

    int read_back = 0;
    int points_compared = 0;
    int no_proj_points = 0;
    auto cs2cs_arguments = [](const std::string& target) {
        std::vector<std::string> arguments{"cs2cs", "-f", "%.10f"};
        arguments.insert(arguments.end(), std::begin(geographic_source), std::end(geographic_source));
        arguments.push_back(target);
        return arguments;
    };
    auto points_input = [](const axes_case& c) {
        oracle_case around{c.code, kind::projected, c.longitude, c.latitude};
        std::ostringstream input;
        input.precision(12);
        for (const point3& p : points_around(around))
            input << p.x << ' ' << p.y << ' ' << p.z << '\n';
        return input.str();
    };
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (read_by_proj[i])
            chosen.push_back(i);
    // Nine programs at a time at most.
    constexpr std::size_t batch = 3;
    for (std::size_t first = 0; first < chosen.size(); first += batch) {
        const std::size_t end = std::min(first + batch, chosen.size());
        std::vector<std::unique_ptr<proj_tools::started_run>> projinfo(end - first);
        std::vector<std::unique_ptr<proj_tools::started_run>> ours(end - first);
        std::vector<std::unique_ptr<proj_tools::started_run>> theirs(end - first);
        for (std::size_t j = first; j < end; ++j) {
            const std::size_t i = chosen[j];
            projinfo[j - first] = std::make_unique<proj_tools::started_run>(
                std::vector<std::string>{"projinfo", "-q", "--single-line", "-o", "WKT2_2019", texts[i]}, std::string());
            if (!with_points[i])
                continue;
            ours[j - first] = std::make_unique<proj_tools::started_run>(cs2cs_arguments(texts[i]), points_input(cases[i]));
            theirs[j - first] = std::make_unique<proj_tools::started_run>(
                cs2cs_arguments("EPSG:" + std::to_string(cases[i].code)), points_input(cases[i]));
        }
        for (std::size_t j = first; j < end; ++j) {
            const std::size_t i = chosen[j];
            SCOPED_TRACE("EPSG:" + std::to_string(cases[i].code) + " (" + cases[i].method + ")");
            const proj_tools::run_result& read = projinfo[j - first]->finish();
            const std::vector<std::string> proj_axes = axes_of(read.out, "PROJCRS");
            if (proj_axes == cases[i].axes)
                ++read_back;
            else
                ADD_FAILURE() << "PROJ reads the axes as " << joined(proj_axes) << ", EPSG has "
                              << joined(cases[i].axes) << "\n" << texts[i] << "\n" << read.err;
            if (!with_points[i])
                continue;
            const std::vector<point3> expected = cs2cs_points(theirs[j - first]->finish().out, 9);
            const std::vector<point3> got = cs2cs_points(ours[j - first]->finish().out, 9);
            if (std::none_of(expected.begin(), expected.end(), [](const point3& p) { return std::isfinite(p.x); })) {
                ++no_proj_points;
                continue;
            }
            ++points_compared;
            for (std::size_t k = 0; k < expected.size(); ++k) {
                if (!std::isfinite(expected[k].x))
                    continue;
                EXPECT_NEAR(got[k].x, expected[k].x, 1e-3) << texts[i];
                EXPECT_NEAR(got[k].y, expected[k].y, 1e-3) << texts[i];
            }
        }
    }
    std::printf("%zu live projected CRSs of proj.db have axes other than easting east, northing north: %zu written "
                "with EPSG's axes as AXIS nodes (%d of a method we do not write are not written); PROJ reads %d texts "
                "(%zu kinds of AXIS nodes, projection and hemisphere) back with EPSG's axes; points of %d coordinate "
                "system and method pairs compared with cs2cs (%d more without points in cs2cs)\n",
                cases.size(), cases.size() - static_cast<std::size_t>(not_written), not_written, read_back,
                kinds.size(), points_compared, no_proj_points);
}

} // namespace epsg_proj_wkt_oracle_test
