// Texts GDAL and PROJ write with their own extensions and axis spellings,
// read beside PROJ: projinfo writes the texts of PROJ definitions and cs2cs
// converts the points, both run here. Missing proj-bin (tools/install-deps)
// fails the test.
#include "geo2/epsg/tests/proj_tools.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/coordinate_transform.h"
#include "geo2/manager/transform_manager.h"
#include "geo2/operations/position_item.h"
#include "geo2/wkt/tests/exact_helmert.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace proj_extension_texts_oracle_test {

using namespace Vyk::geo2;
using proj_tools::cs2cs;
using proj_tools::run;
using proj_tools::run_result;

constexpr std::uint16_t geographic_degrees =
    coordinate_kind::geographic | coordinate_kind::ellipsoidal_height | coordinate_kind::degrees |
    coordinate_kind::crs_length_unit;
constexpr std::uint16_t projected = coordinate_kind::projected | coordinate_kind::crs_length_unit;

std::string projinfo_text(const std::string& definition)
{
    const run_result result = run({"projinfo", "-q", "--single-line", "-o", "WKT1_GDAL", definition}, {});
    if (result.status != 0 || result.out.empty())
        throw std::runtime_error("projinfo gave no text for " + definition + ": " + result.err);
    std::string text = result.out;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

const std::vector<std::string> wgs84_longlat{"+proj=longlat", "+datum=WGS84", "+type=crs", "+to"};

struct read_text
{
    explicit read_text(const std::string& text) { result = reader.read_text_into(text, list, true); }
    wkt_reader reader;
    transform_manager list;
    bool result = false;
};

// "+nadgrids=@null" is no grid: PROJ takes the positions as WGS 84 ones,
// on the WGS 84 ellipsoid and on any other.
TEST(ProjExtensionTextsOracle, NullGridTextsReadAsProjReadsThem)
{
    const struct
    {
        const char* definition;
        bool projected;
    } cases[] = {
        {"+proj=merc +datum=WGS84 +nadgrids=@null +type=crs", true},
        {"+proj=longlat +datum=WGS84 +nadgrids=@null +type=crs", false},
        {"+proj=merc +a=6378137 +b=6378137 +nadgrids=@null +type=crs", true},
        {"+proj=longlat +ellps=bessel +nadgrids=@null +type=crs", false},
    };
    const point3 p{10.0, 50.0, 100.0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition);
        const std::string text = projinfo_text(c.definition);
        ASSERT_NE(text.find(R"(EXTENSION["PROJ4_GRIDS","@null"])"), std::string::npos) << text;
        read_text r(text);
        ASSERT_TRUE(r.result) << r.reader.messages;
        coordinate_transform t;
        t.attach(r.list);
        ASSERT_TRUE(t.set_endpoints(t.wgs84_name(), geographic_degrees, t.own_crs_name(),
                                    c.projected ? projected : geographic_degrees));
        const point3 ours = t.transform(p);
        std::vector<std::string> arguments = wgs84_longlat;
        arguments.push_back(text);
        const point3 proj = cs2cs(arguments, p);
        const double tolerance = c.projected ? 1e-3 : 1e-10;
        EXPECT_NEAR(ours.x, proj.x, tolerance);
        EXPECT_NEAR(ours.y, proj.y, tolerance);
        if (!c.projected) {
            EXPECT_NEAR(ours.z, proj.z, 1e-3);
        }
    }
}

// A CRS from PROJ's definitions for every prime meridian, ellipsoid and link
// to WGS 84 (none, the null grid, a TOWGS84), geographic and projected: its
// own positions reach WGS 84 as cs2cs takes them, by every way to WGS 84 (its
// name, an empty name, the ids beyond the datum list, set_grid_to_wgs84), and
// again after our writer's whole and single texts are read back.
TEST(ProjExtensionTextsOracle, EveryMeridianEllipsoidAndLinkReachesWgs84AsCs2cs)
{
    struct meridian
    {
        const char* name;
        double degrees; // east of Greenwich
    };
    const meridian meridians[] = {{"greenwich", 0.0}, {"ferro", -17.0 - 40.0 / 60.0}, {"paris", 2.33722917}};
    const char* const ellipsoids[] = {"bessel", "WGS84"};
    // A datum without a link is joined to the WGS 84 the manager adds by a
    // geocentric null transformation: PROJ's "+towgs84=0,0,0". PROJ itself
    // keeps the longitude and latitude (its ballpark), which differs on
    // another ellipsoid than WGS 84.
    struct link
    {
        const char* ours;
        const char* proj;
    };
    const link links[] = {
        {"+nadgrids=@null", "+nadgrids=@null"},
        {"", "+towgs84=0,0,0"},
        {"+towgs84=598.1,73.7,418.2,0.202,0.045,-2.455,6.7", "+towgs84=598.1,73.7,418.2,0.202,0.045,-2.455,6.7"}};
    for (const meridian& m : meridians) {
        // 10 E 50 N, the same place whatever the meridian.
        const double own_longitude = 10.0 - m.degrees;
        const std::string tmerc =
            "+proj=tmerc +lat_0=0 +lon_0=" + std::to_string(std::lround(own_longitude)) + " +k=1 +x_0=500000 +y_0=0";
        for (const char* ellipsoid : ellipsoids) {
            for (const link& l : links) {
                for (const bool grid : {false, true}) {
                    const std::string crs =
                        std::string(grid ? tmerc : "+proj=longlat") + " +ellps=" + ellipsoid + " +pm=" + m.name + " ";
                    const std::string definition = crs + l.ours + " +type=crs";
                    SCOPED_TRACE(definition);
                    const std::string text = projinfo_text(definition);
                    const point3 p = grid ? point3{520000.0, 5540000.0, 0.0} : point3{own_longitude, 50.0, 0.0};
                    const point3 proj = cs2cs({projinfo_text(crs + l.proj + " +type=crs"), "+to", "+proj=longlat",
                                               "+datum=WGS84", "+type=crs"},
                                              p);
                    read_text first(text);
                    ASSERT_TRUE(first.result) << first.reader.messages;
                    const std::string whole = wkt_writer().write(*first.list.at(0), false);
                    const std::string single = wkt_writer().write(*first.list.at(0), true);
                    for (const auto& [form, form_text] :
                         {std::pair{"PROJ's text", &text}, std::pair{"our whole text", &whole},
                          std::pair{"our single text", &single}}) {
                        SCOPED_TRACE(std::string(form) + ": " + *form_text);
                        read_text r(*form_text);
                        ASSERT_TRUE(r.result) << r.reader.messages;
                        coordinate_transform t;
                        t.attach(r.list);
                        const std::uint16_t own_kind = grid ? projected : geographic_degrees;
                        const std::string own = t.own_crs_name();
                        const std::string wgs84 = t.wgs84_name();
                        const auto beyond = static_cast<std::int32_t>(t.active()->geodetic_datums.size());
                        // Each way configures own to WGS 84, or WGS 84 to own and runs back.
                        const struct
                        {
                            const char* label;
                            std::function<bool()> set;
                            bool back;
                            bool grid_only;
                        } ways[] = {
                            {"wgs84_name", [&] { return t.set_endpoints(own, own_kind, wgs84, geographic_degrees); },
                             false, false},
                            {"empty names", [&] { return t.set_endpoints("", geographic_degrees, "", own_kind); }, true,
                             false},
                            {"ids beyond the datums",
                             [&] { return t.set_endpoints_by_id(beyond, geographic_degrees, beyond, own_kind); }, true,
                             false},
                            {"set_grid_to_wgs84", [&] { return t.set_grid_to_wgs84(); }, false, true},
                        };
                        for (const auto& w : ways) {
                            if (w.grid_only && !grid)
                                continue;
                            SCOPED_TRACE(w.label);
                            ASSERT_TRUE(w.set());
                            const point3 out = w.back ? t.transform_checked(p) : t.transform(p);
                            // PROJ keeps the heights of two-dimensional CRSs; the
                            // horizontal position is compared.
                            EXPECT_LT(exact_helmert::metres_apart({out.x, out.y, 0.0}, {proj.x, proj.y, 0.0}), 1e-3)
                                << "reached (" << out.x << ", " << out.y << ", " << out.z << ") on \"" << wgs84
                                << "\"; cs2cs: (" << proj.x << ", " << proj.y << ", " << proj.z << ")";
                        }
                    }
                }
            }
        }
    }
}

// Axis directions are values PROJ reads in any case, and OTHER as the
// projection's own; the texts read to cs2cs's points.
TEST(ProjExtensionTextsOracle, AxisSpellingsReadAsProjReadsThem)
{
    const std::string geogcs =
        R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],)"
        R"(UNIT["degree",0.0174532925199433]])";
    const auto projcs = [&geogcs](const char* projection, const char* parameters, const char* axes) {
        return R"(PROJCS["P",)" + geogcs + R"(,PROJECTION[")" + projection + "\"]," + parameters +
               R"(,UNIT["metre",1],)" + axes + "]";
    };
    const char* const tm = R"(PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",27],)"
                           R"(PARAMETER["scale_factor",1],PARAMETER["false_easting",0],PARAMETER["false_northing",0])";
    const char* const polar = R"(PARAMETER["latitude_of_origin",-71],PARAMETER["central_meridian",0],)"
                              R"(PARAMETER["false_easting",0],PARAMETER["false_northing",0])";
    struct
    {
        const char* label;
        std::string text;
        point3 point;
    } const cases[] = {
        {"westing and southing in lower case of the south-orientated TM",
         projcs("Transverse_Mercator_South_Orientated", tm, R"(AXIS["Westing",west],AXIS["Southing",south])"),
         {25.0, -30.0, 0.0}},
        {"easting and northing in lower case",
         projcs("Transverse_Mercator", tm, R"(AXIS["Easting",east],AXIS["Northing",north])"),
         {25.0, -30.0, 0.0}},
        {"other axes of a plain TM",
         projcs("Transverse_Mercator", tm, R"(AXIS["X",OTHER],AXIS["Y",OTHER])"),
         {25.0, -30.0, 0.0}},
        {"other axes at the pole",
         projcs("Polar_Stereographic", polar, R"(AXIS["Easting",OTHER],AXIS["Northing",OTHER])"),
         {30.0, -75.0, 0.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        read_text r(c.text);
        ASSERT_TRUE(r.result) << r.reader.messages;
        coordinate_transform t;
        t.attach(r.list);
        const std::string own = t.own_crs_name();
        ASSERT_TRUE(t.set_endpoints(own, geographic_degrees, own, projected));
        const point3 ours = t.transform(c.point);
        std::vector<std::string> arguments = wgs84_longlat;
        arguments.push_back(c.text);
        const point3 proj = cs2cs(arguments, c.point);
        EXPECT_NEAR(ours.x, proj.x, 1e-3);
        EXPECT_NEAR(ours.y, proj.y, 1e-3);
    }
}

// GDAL's geoid heights: PROJ takes the heights through the grid (tens of
// metres here), so reading the text without it would be wrong; it is
// refused by name.
TEST(ProjExtensionTextsOracle, GeoidGridOfVerticalDatumRefusedByName)
{
    const std::string text = projinfo_text("+proj=longlat +datum=WGS84 +geoidgrids=egm96_15.gtx +type=crs");
    ASSERT_NE(text.find(R"(EXTENSION["PROJ4_GRIDS","egm96_15.gtx"])"), std::string::npos) << text;
    const point3 proj = cs2cs({text, "EPSG:4979"}, point3{10.0, 50.0, 100.0});
    EXPECT_GT(proj.z - 100.0, 10.0);

    read_text r(text);
    EXPECT_FALSE(r.result);
    EXPECT_EQ(r.list.count(), 0);
    EXPECT_NE(r.reader.messages.find(R"(VERT_DATUM["unknown using geoidgrids=egm96_15.gtx"] is shifted by the )"
                                     R"(grid "egm96_15.gtx" of EXTENSION["PROJ4_GRIDS"], which is not supported.)"),
              std::string::npos)
        << r.reader.messages;
}

} // namespace proj_extension_texts_oracle_test
