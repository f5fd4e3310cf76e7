// The TOWGS84 of the texts we write, judged against proj.db and PROJ's tools:
// the Helmert it carries must be one made for the CRS's own area, so that a
// position converted through the text lands where PROJ puts it.
//   - every live geographic 2D and projected CRS of the dataset: the TOWGS84
//     matches a Helmert (to WGS 84, of the CRS's datum) whose area holds the
//     centre of the CRS's area, wherever a live one holds it;
//   - every live CRS whose datum has no live Helmert holding the centre of
//     its area: the TOWGS84 is one whose area overlaps the CRS's, the one
//     that covers most of it, or there is none and the text says so;
//   - four CRSs whose texts once took a Helmert of a small, far area: the
//     centre of the area through our text and through PROJ's EPSG:N reaches
//     the same WGS 84 position within the operation's accuracy (cs2cs).
// Missing proj-data or proj-bin (tools/install-deps) fails the tests.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/method_groups.h"
#include "geo2/epsg/tests/epsg_fixture.h"
#include "geo2/epsg/tests/proj_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace epsg_towgs84_area_test {

using Vyk::geo2::epsg_db::code_t;

// A box of proj.db's extent table: west above east crosses the antimeridian.
struct box
{
    double west = 0.0;
    double south = 0.0;
    double east = 0.0;
    double north = 0.0;

    bool holds(double longitude, double latitude) const
    {
        if (latitude < south || latitude > north)
            return false;
        return west <= east ? longitude >= west && longitude <= east : longitude >= west || longitude <= east;
    }
    // West and east with east above west: across the antimeridian east is
    // above 180.
    std::pair<double, double> span() const { return {west, west <= east ? east : east + 360.0}; }
    // The share of this box that the other covers, 0 to 1; a box across the
    // antimeridian meets one on either side of it.
    double covered_by(const box& other) const
    {
        const auto [w1, e1] = span();
        const auto [w2, e2] = other.span();
        double width = 0.0;
        for (const double shift : {-360.0, 0.0, 360.0})
            width += std::max(0.0, std::min(e1, e2 + shift) - std::max(w1, w2 + shift));
        const double height = std::min(north, other.north) - std::max(south, other.south);
        if (width <= 0.0 || height <= 0.0)
            return 0.0;
        return width * height / ((e1 - w1) * (north - south));
    }
    // The centre, longitude in -180..180: the middle of 170..-170 is 180, not 0.
    std::pair<double, double> centre() const
    {
        const double span = west <= east ? east - west : east + 360.0 - west;
        double longitude = west + span / 2.0;
        if (longitude > 180.0)
            longitude -= 360.0;
        return {longitude, (south + north) / 2.0};
    }
};

box box_of(const std::vector<std::string>& row, std::size_t first)
{
    return {std::stod(row[first]), std::stod(row[first + 1]), std::stod(row[first + 2]), std::stod(row[first + 3])};
}

using towgs84_values = std::array<double, 7>;

// A Helmert of proj.db to WGS 84 as a TOWGS84 holds it: metres, position-
// vector arc-seconds, parts per million.
struct helmert
{
    code_t code = 0;
    bool deprecated = false;
    towgs84_values values{};
    std::vector<box> areas;

    bool holds(std::pair<double, double> position) const
    {
        for (const box& area : areas)
            if (area.holds(position.first, position.second))
                return true;
        return false;
    }
    // The largest share of the box that one of its areas covers.
    double covering(const box& crs_area) const
    {
        double most = 0.0;
        for (const box& area : areas)
            most = std::max(most, crs_area.covered_by(area));
        return most;
    }
};

std::string method_list()
{
    std::string methods;
    for (const auto method : Vyk::geo2::epsg_db::towgs84_methods)
        methods += (methods.empty() ? "'" : ",'") + std::to_string(method) + "'";
    return methods;
}

// The Helmerts to EPSG:4326 of a TOWGS84 method, by source CRS.
std::map<code_t, std::vector<helmert>> helmerts_to_wgs84(const proj_tools::proj_db& proj)
{
    const std::string unit_join = "LEFT JOIN unit_of_measure %s ON %s.auth_name=h.%s_uom_auth_name AND "
                                  "%s.code=h.%s_uom_code ";
    const auto join = [&](const char* alias, const char* column) {
        char text[256];
        std::snprintf(text, sizeof text, unit_join.c_str(), alias, alias, column, alias, column);
        return std::string(text);
    };
    // 4.84813681109536e-06 radians make an arc-second.
    const std::string rotation_sign = "(CASE WHEN h.method_code IN ('9607','1032','1038') THEN -1 ELSE 1 END)";
    const auto rows = proj.rows(
        "SELECT h.code,h.source_crs_code,h.deprecated,h.tx*t.conv_factor,h.ty*t.conv_factor,h.tz*t.conv_factor,"
        "COALESCE(h.rx*r.conv_factor/4.84813681109536e-06*" + rotation_sign + ",0),"
        "COALESCE(h.ry*r.conv_factor/4.84813681109536e-06*" + rotation_sign + ",0),"
        "COALESCE(h.rz*r.conv_factor/4.84813681109536e-06*" + rotation_sign + ",0),"
        "COALESCE(h.scale_difference*s.conv_factor*1e6,0),e.west_lon,e.south_lat,e.east_lon,e.north_lat "
        "FROM helmert_transformation_table h " + join("t", "translation") + join("r", "rotation") +
        join("s", "scale_difference") +
        "JOIN usage u ON u.object_table_name='helmert_transformation' AND u.object_auth_name=h.auth_name AND "
        "u.object_code=h.code JOIN extent e ON e.auth_name=u.extent_auth_name AND e.code=u.extent_code "
        "WHERE h.auth_name='EPSG' AND h.source_crs_auth_name='EPSG' AND h.target_crs_auth_name='EPSG' AND "
        "h.target_crs_code='4326' AND h.method_auth_name='EPSG' AND h.method_code IN (" + method_list() + ") "
        "ORDER BY CAST(h.code AS INTEGER)");
    std::map<code_t, std::vector<helmert>> by_source;
    for (const auto& r : rows) {
        auto& list = by_source[std::stoll(r[1])];
        if (list.empty() || list.back().code != std::stoll(r[0])) {
            helmert h;
            h.code = std::stoll(r[0]);
            h.deprecated = r[2] == "1";
            for (std::size_t i = 0; i < 7; ++i)
                h.values[i] = std::stod(r[3 + i]);
            list.push_back(h);
        }
        list.back().areas.push_back(box_of(r, 10));
    }
    return by_source;
}

// The seven numbers of the text's first TOWGS84; false when it has none.
bool towgs84_of(const std::string& text, towgs84_values& values)
{
    const auto at = text.find("TOWGS84[");
    if (at == std::string::npos)
        return false;
    std::istringstream numbers(text.substr(at + 8));
    char comma = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!(numbers >> values[i]) || (i + 1 < values.size() && !(numbers >> comma)))
            return false;
    return true;
}

// Our texts write six significant digits.
bool same_values(const towgs84_values& ours, const towgs84_values& theirs)
{
    for (std::size_t i = 0; i < ours.size(); ++i)
        if (std::fabs(ours[i] - theirs[i]) > 1e-5 * std::fabs(theirs[i]) + 1e-9)
            return false;
    return true;
}

// A live CRS of proj.db with the source CRSs of its datum shift (its base,
// or every Greenwich twin of a base on another prime meridian) and the boxes
// of its usages.
struct crs_case
{
    code_t code = 0;
    std::vector<code_t> sources;
    std::vector<box> areas;
};

std::vector<crs_case> live_crss(const proj_tools::proj_db& proj)
{
    // A CRS on another prime meridian takes the shift of a Greenwich twin.
    std::map<code_t, std::vector<code_t>> rotations;
    for (const auto& r : proj.rows("SELECT DISTINCT source_crs_code,target_crs_code FROM other_transformation "
                                   "WHERE auth_name='EPSG' AND method_auth_name='EPSG' AND method_code='9601' "
                                   "AND deprecated=0"))
        rotations[std::stoll(r[0])].push_back(std::stoll(r[1]));
    const std::string usage = "JOIN usage u ON u.object_table_name='%s' AND u.object_auth_name='EPSG' AND "
                              "u.object_code=c.code JOIN extent e ON e.auth_name=u.extent_auth_name AND "
                              "e.code=u.extent_code ";
    const auto usage_of = [&](const char* table) {
        char text[512];
        std::snprintf(text, sizeof text, usage.c_str(), table);
        return std::string(text);
    };
    const auto rows = proj.rows(
        "SELECT c.code,c.code,e.west_lon,e.south_lat,e.east_lon,e.north_lat FROM geodetic_crs c " +
        usage_of("geodetic_crs") +
        "WHERE c.auth_name='EPSG' AND c.deprecated=0 AND c.type='geographic 2D' UNION ALL "
        "SELECT c.code,c.geodetic_crs_code,e.west_lon,e.south_lat,e.east_lon,e.north_lat FROM projected_crs c " +
        usage_of("projected_crs") +
        "WHERE c.auth_name='EPSG' AND c.deprecated=0 AND c.geodetic_crs_auth_name='EPSG' ORDER BY 1");
    std::vector<crs_case> out;
    for (const auto& r : rows) {
        const code_t code = std::stoll(r[0]);
        if (out.empty() || out.back().code != code) {
            const code_t base = std::stoll(r[1]);
            const auto rotation = rotations.find(base);
            out.push_back({code, rotation != rotations.end() ? rotation->second : std::vector<code_t>{base}, {}});
        }
        out.back().areas.push_back(box_of(r, 2));
    }
    return out;
}

std::string codes_text(const std::vector<code_t>& codes)
{
    std::string text;
    for (const code_t code : codes)
        text += (text.empty() ? "" : ",") + std::to_string(code);
    return text;
}

// Every live geographic 2D and projected CRS whose text has a TOWGS84: where
// a live Helmert of its datum holds the centre of one of the CRS's areas, the
// text's TOWGS84 is one that holds it too (a deprecated Helmert holding it
// does not count: a live one is taken before any deprecated one).
TEST(EpsgTowgs84Area, EveryTowgs84HoldsTheCentreOfTheCrsArea)
{
    const proj_tools::proj_db proj;
    auto& manager = epsg_test::generated_dataset_manager();
    const auto helmerts = helmerts_to_wgs84(proj);
    int written = 0;
    int unmatched = 0;
    std::vector<std::string> faults;
    for (const crs_case& crs : live_crss(proj)) {
        std::vector<helmert> candidates;
        for (const code_t source : crs.sources) {
            const auto found = helmerts.find(source);
            if (found != helmerts.end())
                candidates.insert(candidates.end(), found->second.begin(), found->second.end());
        }
        if (candidates.empty())
            continue;
        std::string messages;
        towgs84_values ours{};
        if (!towgs84_of(manager.crs_wkt(crs.code, true, 0, messages), ours))
            continue;
        ++written;
        std::vector<const helmert*> matching;
        for (const helmert& h : candidates)
            if (same_values(ours, h.values))
                matching.push_back(&h);
        if (matching.empty()) {
            ++unmatched;
            ADD_FAILURE() << "EPSG:" << crs.code << ": its TOWGS84 is no Helmert of EPSG:" << codes_text(crs.sources);
            continue;
        }
        for (const box& area : crs.areas) {
            const auto centre = area.centre();
            std::vector<code_t> holders;
            for (const helmert& h : candidates)
                if (!h.deprecated && h.holds(centre))
                    holders.push_back(h.code);
            bool held = false;
            for (const helmert* h : matching)
                held = held || h->holds(centre);
            if (held || holders.empty())
                continue;
            std::vector<code_t> taken;
            for (const helmert* h : matching)
                taken.push_back(h->code);
            faults.push_back("EPSG:" + std::to_string(crs.code) + " takes " + codes_text(taken) + " where " +
                             codes_text(holders) + " hold (" + std::to_string(centre.first) + ", " +
                             std::to_string(centre.second) + ")");
            break;
        }
    }
    std::string listed;
    for (const std::string& fault : faults)
        listed += "\n  " + fault;
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << written << " texts with TOWGS84:" << listed;
    EXPECT_EQ(unmatched, 0);
    // v10.076 as PROJ 9.1.1 ships it.
    EXPECT_GT(written, 3000);
}

// Every live geographic 2D and projected CRS of one area whose datum has
// Helmerts to WGS 84 but no live one holding the centre of the area (NAD27 /
// UTM zone 59N, ED50 / UTM zone 37N, the Beijing 1954 zones of western
// China...): its text takes a live Helmert whose area overlaps the CRS's
// (below a quarter's cover the one that covers most of it), or, where none
// touches it, no TOWGS84 and the message that says so.
// A Helmert made for another part of the world (Cuba's for the Aleutians)
// puts positions tens of metres off.
TEST(EpsgTowgs84Area, WhereNoHelmertHoldsTheCentreOnlyAnOverlappingOneIsWritten)
{
    const proj_tools::proj_db proj;
    auto& manager = epsg_test::generated_dataset_manager();
    const auto helmerts = helmerts_to_wgs84(proj);
    int affected = 0;
    int without = 0;
    std::vector<std::string> faults;
    for (const crs_case& crs : live_crss(proj)) {
        if (crs.areas.size() != 1)
            continue;
        const box& area = crs.areas.front();
        std::vector<helmert> candidates;
        for (const code_t source : crs.sources) {
            const auto found = helmerts.find(source);
            if (found != helmerts.end())
                candidates.insert(candidates.end(), found->second.begin(), found->second.end());
        }
        const bool held = std::any_of(candidates.begin(), candidates.end(),
                                      [&](const helmert& h) { return !h.deprecated && h.holds(area.centre()); });
        if (candidates.empty() || held)
            continue;
        ++affected;
        double widest = 0.0;
        for (const helmert& h : candidates)
            if (!h.deprecated)
                widest = std::max(widest, h.covering(area));
        std::string messages;
        const std::string text = manager.crs_wkt(crs.code, true, 0, messages);
        const std::string name = "EPSG:" + std::to_string(crs.code);
        towgs84_values ours{};
        if (!towgs84_of(text, ours)) {
            ++without;
            if (widest > 0.0)
                faults.push_back(name + ": no TOWGS84 though a Helmert covers " + std::to_string(widest) +
                                 " of its area");
            else if (messages.find("No TOWGS84 found. ") == std::string::npos)
                faults.push_back(name + ": no TOWGS84 and no message: '" + messages + "'");
            continue;
        }
        double taken = -1.0;
        std::vector<code_t> matching;
        for (const helmert& h : candidates)
            if (!h.deprecated && same_values(ours, h.values)) {
                taken = std::max(taken, h.covering(area));
                matching.push_back(h.code);
            }
        if (taken <= 0.0)
            faults.push_back(name + ": TOWGS84 of " + (matching.empty() ? "no live Helmert" : codes_text(matching)) +
                             ", whose area misses the CRS's");
        // Where one covers a quarter of the area or more, the coverage passes
        // choose among those by accuracy; below that, the widest cover wins.
        else if (widest >= 0.25 ? taken < 0.25 : taken < widest - 1e-9)
            faults.push_back(name + ": TOWGS84 of " + codes_text(matching) + " covering " + std::to_string(taken) +
                             " of its area where another covers " + std::to_string(widest));
    }
    std::string listed;
    for (const std::string& fault : faults)
        listed += "\n  " + fault;
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << affected << " CRSs:" << listed;
    // v10.076 as PROJ 9.1.1 ships it: 122 such CRSs, 50 of them with no
    // Helmert of their datum anywhere near.
    EXPECT_EQ(affected, 122);
    EXPECT_EQ(without, 50);
}

// Named cases of the above, each with the Helmert that covers most of its
// area, or none.
TEST(EpsgTowgs84Area, NamedCrssWithoutAHelmertHoldingTheCentre)
{
    struct named_case
    {
        code_t code;
        const char* towgs84; // empty: none
    };
    // The Helmert's parameters as proj.db holds them (sqlite3 proj.db
    // "SELECT tx,ty,tz FROM helmert_transformation_table WHERE code='1250'").
    const named_case cases[] = {
        // NAD27 / UTM zone 59N: NAD27 to WGS 84 (22), the Aleutians west of
        // 180, 6 % of the zone; not Cuba's (18).
        {3370, "TOWGS84[2,204,105,0,0,0,0]"},
        // NAD27 / Alaska zone 9: NAD27 to WGS 84 (7), Alaska mainland, 5 %.
        {26739, "TOWGS84[-5,135,172,0,0,0,0]"},
        // ED50 / UTM zone 37N: ED50 to WGS 84 (38), 22 % of the zone; not
        // the German North Sea's (1311).
        {23037, "TOWGS84[-89.05,-87.03,-124.56,0,0,0,0]"},
        // Beijing 1954 / Gauss-Kruger zone 16 and CM 75E: western China, where
        // no Helmert of the datum reaches.
        {21416, ""},
        {2422, ""},
    };
    auto& manager = epsg_test::generated_dataset_manager();
    for (const named_case& c : cases) {
        std::string messages;
        const std::string text = manager.crs_wkt(c.code, true, 0, messages);
        const auto at = text.find("TOWGS84[");
        const std::string written = at == std::string::npos ? "" : text.substr(at, text.find(']', at) + 1 - at);
        EXPECT_EQ(written, c.towgs84) << "EPSG:" << c.code;
        EXPECT_EQ(messages.find("No TOWGS84 found. ") != std::string::npos, std::string(c.towgs84).empty())
            << "EPSG:" << c.code << ": " << messages;
    }
}

// cs2cs's first two numbers of each line; empty when it failed.
std::vector<std::pair<double, double>> cs2cs(const std::string& source, const std::string& target,
                                             const std::string& input)
{
    const proj_tools::run_result result = proj_tools::run({"cs2cs", "-f", "%.10f", source, target}, input);
    std::vector<std::pair<double, double>> out;
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::pair<double, double> p;
        if (std::sscanf(line.c_str(), "%lf %lf", &p.first, &p.second) != 2 || !std::isfinite(p.first) ||
            !std::isfinite(p.second))
            return {};
        out.push_back(p);
    }
    if (result.status != 0)
        return {};
    return out;
}

std::string pair_text(std::pair<double, double> p)
{
    std::ostringstream text;
    text.precision(12);
    text << p.first << ' ' << p.second << '\n';
    return text.str();
}

// Metres between two nearby latitude, longitude pairs in degrees.
double metres_between(std::pair<double, double> a, std::pair<double, double> b)
{
    constexpr double metres_per_degree = 6371008.8 * std::numbers::pi / 180.0;
    const double north = (a.first - b.first) * metres_per_degree;
    const double east = (a.second - b.second) * metres_per_degree * std::cos(a.first * std::numbers::pi / 180.0);
    return std::hypot(north, east);
}

// The centre of each CRS's area, given in the CRS's grid coordinates, goes to
// WGS 84 through our text and through PROJ's EPSG:N; both positions agree
// within the accuracy of the Helmert PROJ takes (projinfo -s EPSG:N -t
// EPSG:4326, PROJ 9.1.1), and our TOWGS84 is the one projinfo
// --boundcrs-to-wgs84 binds. The texts once took a Helmert of a small, far
// area: 1252 (Hawaii), 15978 (Cuba), 1809 (Baku to Astara), 1583 (Bolivia),
// 9486 (Serbia).
TEST(EpsgTowgs84Area, CentreThroughOurTextReachesProjsWgs84Position)
{
    struct oracle_case
    {
        code_t code;
        code_t proj_helmert; // the Helmert of PROJ's EPSG:N to EPSG:4326
    };
    const oracle_case cases[] = {
        {26945, 1188}, // NAD83 / California zone 5: North America
        {26732, 1176}, // NAD27 / Alaska zone 2: Alaska mainland
        {2498, 15865}, // Pulkovo 1942 / Gauss-Kruger CM 45E: former Soviet Union
        {24882, 1811}, // PSAD56 / UTM zone 22S: Amazon cone shelf
        {31290, 1618}, // MGI (Ferro) / Austria M34: Austria, through MGI, not MGI 1901
    };
    const proj_tools::proj_db proj;
    auto& manager = epsg_test::generated_dataset_manager();
    for (const oracle_case& c : cases) {
        SCOPED_TRACE("EPSG:" + std::to_string(c.code));
        const std::string code = std::to_string(c.code);
        const auto crs = proj.rows("SELECT p.geodetic_crs_code,e.west_lon,e.south_lat,e.east_lon,e.north_lat FROM "
                                   "projected_crs p JOIN usage u ON u.object_table_name='projected_crs' AND "
                                   "u.object_auth_name='EPSG' AND u.object_code=p.code JOIN extent e ON "
                                   "e.auth_name=u.extent_auth_name AND e.code=u.extent_code WHERE "
                                   "p.auth_name='EPSG' AND p.code='" + code + "'");
        const auto accuracy = proj.rows("SELECT accuracy FROM helmert_transformation_table WHERE auth_name='EPSG' "
                                        "AND code='" + std::to_string(c.proj_helmert) + "'");
        ASSERT_EQ(crs.size(), 1U);
        ASSERT_EQ(accuracy.size(), 1U);
        const auto [longitude, latitude] = box_of(crs[0], 1).centre();
        // EPSG's geographic CRSs take latitude first.
        const auto grid = cs2cs("EPSG:" + crs[0][0], "EPSG:" + code, pair_text({latitude, longitude}));
        ASSERT_EQ(grid.size(), 1U);

        std::string messages;
        const std::string text = manager.crs_wkt(c.code, true, 0, messages);
        const auto theirs = cs2cs("EPSG:" + code, "EPSG:4326", pair_text(grid[0]));
        const auto ours = cs2cs(text, "EPSG:4326", pair_text(grid[0]));
        ASSERT_EQ(theirs.size(), 1U);
        ASSERT_EQ(ours.size(), 1U) << "cs2cs refused our text:\n" << text;
        EXPECT_LE(metres_between(ours[0], theirs[0]), std::stod(accuracy[0][0])) << text;

        const proj_tools::run_result bound =
            proj_tools::run({"projinfo", "-q", "--single-line", "-o", "WKT1_GDAL", "--boundcrs-to-wgs84",
                             "EPSG:" + code}, {});
        towgs84_values ours_values{};
        towgs84_values bound_values{};
        ASSERT_TRUE(towgs84_of(text, ours_values)) << text;
        ASSERT_TRUE(towgs84_of(bound.out, bound_values)) << bound.out << bound.err;
        EXPECT_TRUE(same_values(ours_values, bound_values)) << text << "\n" << bound.out;
    }
}

} // namespace epsg_towgs84_area_test
