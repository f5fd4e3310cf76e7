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
#include <cstdint>
#include <set>
#include <sstream>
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

// Hand-written managers whose WGS 84 words mislead the reference search:
// the own datum named "WGS84 local" (on Bessel) with its shift to WGS 84; a
// datum on the WGS 84 ellipsoid led to ITRF2014; a datum named WGS 84 that
// no transformation reaches beside the one the transformation leads to. The
// own CRS is projected (UTM) and given first, the shift in our own TRANSFORM
// form (or as TOWGS84). Each reaches WGS 84 as cs2cs does with the seven
// values, run here: through wgs84_name(), the ids beyond the datum list (the
// WGS 84 reference to the own datum) and set_grid_to_wgs84; as given, after
// our writer's whole text is read back, and after the single text written
// from that is read back (a TOWGS84 of the shift, never one of zeros).
namespace reference_texts {

const char* const bessel = R"(SPHEROID["Bessel 1841",6377397.155,299.1528128])";
const char* const wgs84 = R"(SPHEROID["WGS 84",6378137,298.257223563])";
const char* const grs80 = R"(SPHEROID["GRS 1980",6378137,298.257222101])";
// DHDN to WGS 84 (EPSG:1777), and the values of VN-2000 to WGS 84 (EPSG:6960,
// a coordinate frame rotation) here as a position vector, on both sides.
const std::array<double, 7> dhdn_shift{598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7};
const std::array<double, 7> vn2000_shift{-191.90441429, -39.30318279, -111.45032835, -0.00928836,
                                         0.01975479,    -0.00427372,  0.252906278};

std::string values_text(const std::array<double, 7>& v, const char* separator)
{
    std::ostringstream text;
    text.precision(12);
    for (std::size_t i = 0; i < v.size(); ++i)
        text << (i == 0 ? "" : separator) << v[i];
    return text.str();
}

std::string geogcs(const std::string& name, const char* spheroid, const std::string& extra = {})
{
    return R"(GEOGCS[")" + name + R"(",DATUM[")" + name + R"(",)" + spheroid + extra +
           R"(],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
}

std::string utm(const std::string& base, int zone)
{
    return R"(PROJCS["UTM )" + std::to_string(zone) + R"(N",)" + base +
           R"(,PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",)" +
           std::to_string(zone * 6 - 183) +
           R"(],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],)"
           R"(UNIT["metre",1]])";
}

std::string transform_text(const std::string& name, const std::string& source, const std::string& target,
                           const std::array<double, 7>& v)
{
    const char* const units[] = {R"(UNIT["metre",1])", R"(UNIT["arc-second",4.84813681109536E-06])",
                                 R"(UNIT["parts per million",1E-06])"};
    const char* const names[] = {"dx", "dy", "dz", "ex", "ey", "ez", "ppm"};
    std::ostringstream text;
    text.precision(12);
    text << R"(TRANSFORM[")" << name << R"(",GEOGCS[")" << source << R"("],GEOGCS[")" << target
         << R"("],PARAM_MT["position_vector")";
    for (std::size_t i = 0; i < v.size(); ++i)
        text << R"(,PARAMETER[")" << names[i] << R"(",)" << v[i] << ',' << units[i < 3 ? 0 : i < 6 ? 1 : 2] << ']';
    text << "]]";
    return text.str();
}

struct reference_case
{
    const char* label;
    std::string text;
    // The own CRS for cs2cs, without +proj; a point on it in degrees.
    std::string own;
    int zone;
    point3 point;
};

std::vector<reference_case> cases()
{
    const std::string dhdn_towgs84 = " +ellps=bessel +towgs84=" + values_text(dhdn_shift, ",");
    const std::string vn2000_towgs84 = " +ellps=WGS84 +towgs84=" + values_text(vn2000_shift, ",");
    const point3 germany{10.0, 50.0, 0.0};
    const point3 vietnam{105.5, 21.0, 0.0};
    return {
        {"a local datum named WGS84, TRANSFORM",
         utm(geogcs("WGS84 local", bessel), 32) + "," + geogcs("WGS 84", wgs84) + "," +
             transform_text("WGS84 local to WGS 84", "WGS84 local", "WGS 84", dhdn_shift),
         dhdn_towgs84, 32, germany},
        {"a local datum named WGS84, TOWGS84",
         utm(geogcs("WGS84 local", bessel, ",TOWGS84[" + values_text(dhdn_shift, ",") + "]"), 32), dhdn_towgs84, 32,
         germany},
        {"a datum on the WGS 84 ellipsoid led to ITRF2014",
         utm(geogcs("VN-2000", wgs84), 48) + "," + geogcs("ITRF2014", grs80) + "," +
             transform_text("VN-2000 to ITRF2014", "VN-2000", "ITRF2014", vn2000_shift),
         vn2000_towgs84, 48, vietnam},
        {"WGS 84 (G1762) that nothing reaches beside the WGS 84 ellipsoid's datum led to",
         utm(geogcs("DHDN", bessel), 32) + "," + geogcs("World Geodetic System 1984", wgs84) + "," +
             geogcs("WGS 84 (G1762)", wgs84) + "," +
             transform_text("DHDN to WGS 84", "DHDN", "World Geodetic System 1984", dhdn_shift),
         dhdn_towgs84, 32, germany},
        {"WGS 84 (G1762) that nothing reaches beside the WGS 84 led to",
         utm(geogcs("VN-2000", wgs84), 48) + "," + geogcs("WGS 84 (G1762)", wgs84) + "," + geogcs("WGS 84", wgs84) +
             "," + transform_text("VN-2000 to WGS 84", "VN-2000", "WGS 84", vn2000_shift),
         vn2000_towgs84, 48, vietnam},
    };
}

// A TOWGS84 whose seven values are all zero.
bool zero_towgs84(const std::string& text)
{
    const wkt_object tree(text);
    const wkt_object* towgs84 = tree.find("TOWGS84");
    if (towgs84 == nullptr)
        return false;
    for (unsigned i = 0; i < towgs84->value_count(); ++i)
        if (std::stod(towgs84->value(i)) != 0.0)
            return false;
    return true;
}

// What cs2cs gives for a case: its point and the point's grid coordinates
// on WGS 84, with ellipsoidal heights.
struct oracle
{
    point3 on_wgs84;
    point3 grid;
    point3 grid_on_wgs84;
};

// A point of a geographic PROJ CRS on WGS 84 in degrees and ellipsoidal
// height: cs2cs keeps the height of a 2D CRS as it is (and from a projected
// one gives WGS 84 height 0), so the way goes through geocentric.
point3 on_wgs84_3d(const std::string& longlat, const point3& p)
{
    const std::string geocentric = "+proj=geocent +datum=WGS84 +type=crs";
    return proj_tools::cs2cs({geocentric, "+to", "+proj=longlat +datum=WGS84 +type=crs"},
                             proj_tools::cs2cs({longlat, "+to", geocentric}, p));
}

oracle run_cs2cs(const reference_case& c)
{
    const std::string own_longlat = "+proj=longlat" + c.own + " +type=crs";
    const std::string own_utm = "+proj=utm +zone=" + std::to_string(c.zone) + c.own + " +type=crs";
    oracle o;
    o.on_wgs84 = on_wgs84_3d(own_longlat, c.point);
    o.grid = proj_tools::cs2cs({own_longlat, "+to", own_utm}, c.point);
    o.grid_on_wgs84 = on_wgs84_3d(own_longlat, proj_tools::cs2cs({own_utm, "+to", own_longlat}, o.grid));
    return o;
}

double metres_apart(const point3& a, const point3& b)
{
    return exact_helmert::metres_apart({a.x, a.y, a.z}, {b.x, b.y, b.z});
}

// The text read into the list, then WGS 84 reached from the case's point by
// the three roads.
void expect_wgs84_reached(const std::string& text, const reference_case& c, const oracle& o, transform_manager& list)
{
    wkt_reader reader;
    ASSERT_TRUE(reader.read_text_into(text, list, true)) << reader.messages;
    coordinate_transform t;
    t.attach(list);
    const std::string own = t.own_crs_name();
    const std::string reference = t.wgs84_name();
    ASSERT_TRUE(t.set_endpoints(own, geographic_degrees, reference, geographic_degrees)) << reference;
    const point3 by_name = t.transform(c.point);
    EXPECT_LT(metres_apart(by_name, o.on_wgs84), 1e-3)
        << "wgs84_name() \"" << reference << "\" gives " << by_name.x << " " << by_name.y << " " << by_name.z;

    // Ids beyond the datum list: the WGS 84 reference to the own datum.
    const auto beyond = static_cast<std::int32_t>(list.at(0)->geodetic_datums.size());
    ASSERT_TRUE(t.set_endpoints_by_id(beyond, geographic_degrees, beyond, geographic_degrees));
    const point3 by_ids = t.transform_checked(c.point);
    EXPECT_LT(metres_apart(by_ids, o.on_wgs84), 1e-3)
        << "the ids beyond the list give " << by_ids.x << " " << by_ids.y << " " << by_ids.z;
    const point3 back = t.transform(o.on_wgs84);
    EXPECT_LT(metres_apart(back, c.point), 1e-3)
        << "the ids beyond the list give back " << back.x << " " << back.y << " " << back.z;

    ASSERT_TRUE(t.set_grid_to_wgs84());
    const point3 from_grid = t.transform(o.grid);
    EXPECT_LT(metres_apart(from_grid, o.grid_on_wgs84), 1e-3)
        << "set_grid_to_wgs84 gives " << from_grid.x << " " << from_grid.y << " " << from_grid.z;
}

} // namespace reference_texts

TEST(EpsgWgs84Ellipsoid, HandWrittenManagersReachTheWgs84TheirShiftLeadsTo)
{
    using namespace reference_texts;
    for (const reference_case& c : cases()) {
        const oracle o = run_cs2cs(c);
        transform_manager given;
        {
            SCOPED_TRACE(std::string(c.label) + " (as given): " + c.text);
            expect_wgs84_reached(c.text, c, o, given);
        }
        if (given.count() == 0)
            continue;
        const std::string whole = wkt_writer().write(*given.at(0), false);
        transform_manager read_back;
        {
            SCOPED_TRACE(std::string(c.label) + " (our whole text): " + whole);
            expect_wgs84_reached(whole, c, o, read_back);
        }
        if (read_back.count() == 0)
            continue;
        const std::string single = wkt_writer().write(*read_back.at(0), true);
        SCOPED_TRACE(std::string(c.label) + " (our single text): " + single);
        EXPECT_EQ(wkt_object(single).child_count(), 1U);
        EXPECT_NE(single.find("TOWGS84"), std::string::npos);
        EXPECT_FALSE(zero_towgs84(single));
        transform_manager single_read;
        expect_wgs84_reached(single, c, o, single_read);
    }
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
