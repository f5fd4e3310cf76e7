// Texts read back by our reader where the WGS 84 name or the axes could
// mislead it:
//   - every live geographic 2D and projected CRS on the WGS 84 ellipsoid
//     whose text we write with a non-zero TOWGS84, and PROJ's own WKT1 of
//     EPSG:4756 and 4318 (projinfo --boundcrs-to-wgs84), each also as our
//     writer gives its whole manager (the CRS, GEOGCS["WGS 84"] and a
//     TRANSFORM with a PARAM_MT): the centre of the CRS's area reaches
//     WGS 84 within 1 mm of the seven parameters applied by hand;
//   - every live projected CRS whose axes are not easting, northing: its
//     text reads, or is refused naming the axes where its projection cannot
//     give them.
// Missing proj-data or proj-bin (tools/install-deps) fails the tests.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/tests/epsg_fixture.h"
#include "geo2/epsg/tests/proj_tools.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/coordinate_transform.h"
#include "geo2/manager/transform_manager.h"
#include "geo2/wkt/tests/exact_helmert.h"
#include "geo2/wkt/wkt_object.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace epsg_wgs84_ellipsoid_test {

using Vyk::geo2::coordinate_transform;
using Vyk::geo2::point3;
using Vyk::geo2::transform_manager;
using Vyk::geo2::wkt_object;
using Vyk::geo2::wkt_reader;
using Vyk::geo2::wkt_writer;

// Geographic degrees with ellipsoidal height.
constexpr std::uint16_t geographic_degrees = 0x8212;

struct text_case
{
    std::string label;
    std::string text;
    exact_helmert::position centre;
};

// The TOWGS84 of a text on the WGS 84 ellipsoid (by either spelling); false
// for another ellipsoid, no TOWGS84 or one of zeros.
bool towgs84_on_wgs84_ellipsoid(const std::string& text, std::array<double, 7>& values)
{
    const wkt_object tree(text);
    const wkt_object* spheroid = tree.find("SPHEROID");
    const wkt_object* towgs84 = tree.find("TOWGS84");
    if (spheroid == nullptr || towgs84 == nullptr || towgs84->value_count() != 7)
        return false;
    if (spheroid->first_value() != "WGS 84" && spheroid->first_value() != "WGS_1984")
        return false;
    bool shifted = false;
    for (unsigned i = 0; i < 7; ++i) {
        values[i] = std::stod(towgs84->value(i));
        shifted = shifted || values[i] != 0.0;
    }
    return shifted;
}

exact_helmert::position centre_of(const std::vector<std::string>& row, std::size_t first)
{
    const double west = std::stod(row[first]);
    const double south = std::stod(row[first + 1]);
    const double east = std::stod(row[first + 2]);
    const double north = std::stod(row[first + 3]);
    double longitude = west + (west <= east ? east - west : east + 360.0 - west) / 2.0;
    if (longitude > 180.0)
        longitude -= 360.0;
    return {longitude, (south + north) / 2.0, 0.0};
}

// Our texts of the CRSs on the WGS 84 ellipsoid with a TOWGS84, then PROJ's.
std::vector<text_case> wgs84_ellipsoid_texts(const proj_tools::proj_db& proj)
{
    const auto rows = proj.rows(R"(
        SELECT g.code, e.west_lon, e.south_lat, e.east_lon, e.north_lat FROM geodetic_crs g
        JOIN geodetic_datum d ON d.auth_name = g.datum_auth_name AND d.code = g.datum_code
        JOIN usage u ON u.object_table_name = 'geodetic_crs' AND u.object_auth_name = g.auth_name AND u.object_code = g.code
        JOIN extent e ON e.auth_name = u.extent_auth_name AND e.code = u.extent_code
        WHERE g.auth_name = 'EPSG' AND g.deprecated = 0 AND g.type = 'geographic 2D'
          AND d.ellipsoid_auth_name = 'EPSG' AND d.ellipsoid_code = '7030'
        GROUP BY g.code
        UNION ALL
        SELECT p.code, e.west_lon, e.south_lat, e.east_lon, e.north_lat FROM projected_crs p
        JOIN geodetic_crs g ON g.auth_name = p.geodetic_crs_auth_name AND g.code = p.geodetic_crs_code
        JOIN geodetic_datum d ON d.auth_name = g.datum_auth_name AND d.code = g.datum_code
        JOIN usage u ON u.object_table_name = 'projected_crs' AND u.object_auth_name = p.auth_name AND u.object_code = p.code
        JOIN extent e ON e.auth_name = u.extent_auth_name AND e.code = u.extent_code
        WHERE p.auth_name = 'EPSG' AND p.deprecated = 0 AND g.type = 'geographic 2D'
          AND d.ellipsoid_auth_name = 'EPSG' AND d.ellipsoid_code = '7030'
        GROUP BY p.code)");
    auto& manager = epsg_test::generated_dataset_manager();
    std::vector<text_case> cases;
    for (const auto& row : rows) {
        std::string messages;
        const std::string text = manager.crs_wkt(std::stoi(row[0]), true, 0, messages);
        std::array<double, 7> values{};
        if (towgs84_on_wgs84_ellipsoid(text, values))
            cases.push_back({"our EPSG:" + row[0], text, centre_of(row, 1)});
    }
    for (const auto& [code, centre] : {std::pair{"4756", exact_helmert::position{108.36, 12.52, 0.0}},
                                       std::pair{"4318", exact_helmert::position{47.5, 29.3, 0.0}}}) {
        const proj_tools::run_result result = proj_tools::run(
            {"projinfo", "-q", "--single-line", "-o", "WKT1_GDAL", "--boundcrs-to-wgs84", std::string("EPSG:") + code},
            "");
        if (result.status != 0 || result.out.empty())
            throw std::runtime_error(std::string("projinfo gave no WKT1 of EPSG:") + code + ": " + result.err);
        cases.push_back({std::string("PROJ's EPSG:") + code, result.out, centre});
    }
    return cases;
}

// The whole-manager text of a TOWGS84 text: a second GEOGCS["WGS 84"] on
// the same ellipsoid as the CRS, the shift in a TRANSFORM between them.
std::string whole_manager_text(const std::string& towgs84_text)
{
    transform_manager list;
    wkt_reader reader;
    if (!reader.read_text_into(towgs84_text, list, false))
        throw std::runtime_error("not read: " + reader.messages);
    return wkt_writer().write(*list.at(0), false);
}

TEST(EpsgWgs84Ellipsoid, Towgs84TextsReachWgs84ByTheirSevenParameters)
{
    const proj_tools::proj_db proj;
    const std::vector<text_case> cases = wgs84_ellipsoid_texts(proj);
    // 45 of ours in v10.076 as PROJ 9.1.1 ships it, and PROJ's two.
    EXPECT_GT(cases.size(), 40U);
    std::set<std::string> datums;
    for (const text_case& c : cases) {
        std::array<double, 7> values{};
        ASSERT_TRUE(towgs84_on_wgs84_ellipsoid(c.text, values)) << c.label << ": " << c.text;
        const std::string own = wkt_object(c.text).find("GEOGCS")->first_value();
        datums.insert(own);
        const std::string whole = whole_manager_text(c.text);
        for (const auto& [form, text] : {std::pair{"TOWGS84", &c.text}, std::pair{"whole manager", &whole}}) {
            SCOPED_TRACE(c.label + " (" + form + "): " + *text);
            transform_manager list;
            wkt_reader reader;
            ASSERT_TRUE(reader.read_text_into(*text, list, true)) << reader.messages;
            coordinate_transform t;
            t.attach(list);
            const std::string wgs84 = t.wgs84_name();
            EXPECT_NE(wgs84, own);
            ASSERT_TRUE(t.set_endpoints(own, geographic_degrees, wgs84, geographic_degrees));
            const point3 out = t.transform(point3{c.centre.longitude, c.centre.latitude, c.centre.height});
            const exact_helmert::position expected = exact_helmert::to_wgs84(c.centre, values);
            EXPECT_LT(exact_helmert::metres_apart({out.x, out.y, out.z}, expected), 1e-3)
                << "(" << c.centre.longitude << ", " << c.centre.latitude << ") reached (" << out.x << ", " << out.y
                << ", " << out.z << ") on \"" << wgs84 << "\", the Helmert gives (" << expected.longitude << ", "
                << expected.latitude << ", " << expected.height << ")";
        }
    }
    for (const char* datum : {"VN-2000", "NGN", "CGRS93", "ST87 Ouvea", "POSGAR 2007", "Nakhl-e Ghanem", "CR05"})
        EXPECT_EQ(datums.count(datum), 1U) << datum;
}

// Every live projected CRS whose axes are other than easting east, northing
// north, written by us: its text reads, unless its projection cannot give
// those axes, and then the refusal names them.
TEST(EpsgWgs84Ellipsoid, TextsWithOtherAxesReadOrAreRefusedByName)
{
    const proj_tools::proj_db proj;
    const auto rows = proj.rows(R"(
        WITH axes AS (SELECT coordinate_system_auth_name AS auth, coordinate_system_code AS code,
                             group_concat(orientation, '/') AS directions
                      FROM (SELECT * FROM axis ORDER BY coordinate_system_auth_name, coordinate_system_code,
                                                        coordinate_system_order)
                      GROUP BY auth, code)
        SELECT p.code, axes.directions FROM projected_crs p
        JOIN axes ON axes.auth = p.coordinate_system_auth_name AND axes.code = p.coordinate_system_code
        WHERE p.auth_name = 'EPSG' AND p.deprecated = 0 AND axes.directions NOT IN ('east/north', 'north/east'))");
    auto& manager = epsg_test::generated_dataset_manager();
    int read = 0;
    std::set<int> refused;
    for (const auto& row : rows) {
        SCOPED_TRACE("EPSG:" + row[0] + " (" + row[1] + ")");
        std::string messages;
        const std::string text = manager.crs_wkt(std::stoi(row[0]), false, 0, messages);
        if (text.empty())
            continue;
        Vyk::geo2::coordinate_manager read_into;
        wkt_reader reader;
        if (reader.read_text(text, read_into, false)) {
            ++read;
            continue;
        }
        EXPECT_NE(reader.messages.find("The axes "), std::string::npos) << reader.messages;
        refused.insert(std::stoi(row[0]));
    }
    EXPECT_GT(read, 100);
    // Cassini-Soldner with southing and westing: the only axes written that
    // no projection of ours gives.
    EXPECT_EQ(refused, (std::set<int>{8044, 8045}));
}

} // namespace epsg_wgs84_ellipsoid_test
