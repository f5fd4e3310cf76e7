// GDAL's EXTENSION nodes in a DATUM or VERT_DATUM: only grids PROJ would
// shift by are refused, by name; the null grid and other extensions read
// (the null grid's positions beside PROJ: epsg's extension oracle test).
#include "geo2/manager/coordinate_manager.h"
#include "geo2/wkt/wkt_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace Vyk::geo2 {
namespace {

// The extension goes in as raw text, right after the spheroid and inside DATUM, so callers pass a
// complete node with balanced brackets.
std::string ext_geogcs(const char* spheroid, const char* extension)
{
    return std::string(R"(GEOGCS["G",DATUM["D",)") + spheroid + "," + extension +
           R"(],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
}

const char* const ext_wgs84 = R"(SPHEROID["WGS 84",6378137,298.257223563])";
const char* const ext_intl = R"(SPHEROID["International 1924",6378388,297])";

// The horizontal datum gets an AUTHORITY node where an extension would stand, so a refusal can
// only come from VERT_DATUM. That datum's name mentions a geoid grid in every case, and the cases
// that read show that the name alone refuses nothing.
std::string ext_compound(const char* extension)
{
    return std::string(R"(COMPD_CS["C",)") + ext_geogcs(ext_wgs84, R"(AUTHORITY["EPSG","6326"])") +
           R"(,VERT_CS["H",VERT_DATUM["unknown using geoidgrids=egm96_15.gtx",2005,)" + extension +
           R"(],UNIT["metre",1],AXIS["Gravity-related height",UP]]])";
}

TEST(WktReaderExtensions, OnlyRealGridsAreRefusedByName)
{
    struct
    {
        const char* label;
        std::string text;
        // What the refusal says; null when the text reads.
        const char* refusal;
    } const cases[] = {
        {"another program's extension", ext_geogcs(ext_intl, R"(EXTENSION["FOO","bar"])"), nullptr},
        {"the null grid on WGS 84", ext_geogcs(ext_wgs84, R"(EXTENSION["PROJ4_GRIDS","@null"])"), nullptr},
        {"the null grid first: later grids are never reached",
         ext_geogcs(ext_wgs84, R"(EXTENSION["PROJ4_GRIDS","@null,foo.gsb"])"), nullptr},
        {"the null grid on another ellipsoid", ext_geogcs(ext_intl, R"(EXTENSION["PROJ4_GRIDS","@null"])"), nullptr},
        {"a grid before the null grid", ext_geogcs(ext_wgs84, R"(EXTENSION["PROJ4_GRIDS","foo.gsb,@null"])"),
         R"(DATUM["D"] is shifted by the grid "foo.gsb" of EXTENSION["PROJ4_GRIDS"], which is not supported.)"},
        {"optional grids", ext_geogcs(ext_intl, R"(EXTENSION["proj4_grids","@a.gsb, b.gsb"])"),
         R"(DATUM["D"] is shifted by the grids "@a.gsb", "b.gsb" of EXTENSION["proj4_grids"], which is not )"
         R"(supported.)"},
        {"geoid heights", ext_compound(R"(EXTENSION["PROJ4_GRIDS","egm96_15.gtx"])"),
         R"(VERT_DATUM["unknown using geoidgrids=egm96_15.gtx"] is shifted by the grid "egm96_15.gtx" of )"
         R"(EXTENSION["PROJ4_GRIDS"], which is not supported.)"},
        {"null geoid heights", ext_compound(R"(EXTENSION["PROJ4_GRIDS","@null"])"), nullptr},
        {"another extension of a vertical datum", ext_compound(R"(EXTENSION["FOO","bar"])"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new reader for each case keeps one refusal's messages from satisfying the next search.
        wkt_reader reader;
        coordinate_manager manager;
        const bool result = reader.read_text(c.text, manager, false);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(result) << reader.messages;
            continue;
        }
        EXPECT_FALSE(result);
        // A substring search, so the reader may put other text around the refusal.
        EXPECT_NE(reader.messages.find(c.refusal), std::string::npos) << reader.messages;
    }
}

} // namespace
} // namespace Vyk::geo2
