/*
 * Answers EPSG queries from fixed data, so that model code can be tested with known results. A
 * region name selects one of two longitude and latitude boxes, against which the point is tested,
 * and the box goes back through a reference. The code lookups return a text for the few codes they
 * know and an empty string for others. The class has no state, so one object can serve many
 * callers.
 */
#pragma once
// EPSG services that know two CRS texts and two regions, for the model tests.
#include "geo2/wkt/epsg_lookup.h"

#include <string>

namespace Vyk::geo2::test {

inline constexpr const char* gdal_4326 =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],)"
    R"(AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],)"
    R"(UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]])";
inline constexpr const char* msl_5714 =
    R"(VERT_CS["MSL height",VERT_DATUM["Mean Sea Level",2005,AUTHORITY["EPSG","5100"]],)"
    R"(UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Gravity-related height",UP],AUTHORITY["EPSG","5714"]])";

// "Alpha" covers 0..10 E, 40..50 N; "Beta" 5..15 E, 45..55 N.
class fake_epsg final : public epsg_db::epsg_lookup
{
public:
    bool contains(const std::string& region, degree_area_of_use& area, double longitude, double latitude) const override
    {
        double west = 0;
        double east = 0;
        double south = 0;
        double north = 0;
        if (region == "Alpha") {
            west = 0, east = 10, south = 40, north = 50;
        } else if (region == "Beta") {
            west = 5, east = 15, south = 45, north = 55;
        } else {
            // Returns before the area is assigned, so an unknown region leaves the caller's area
            // as it was.
            return false;
        }
        // Set even when the point is outside: Alpha at 50 E, 45 N returns false, but the area is
        // filled with 0..10 E.
        area = degree_area_of_use(region, west, east, south, north);
        return longitude >= west && longitude <= east && latitude >= south && latitude <= north;
    }
    std::string crs_wkt(std::int32_t code) const override
    {
        if (code == 4326)
            return gdal_4326;
        if (code == 5714)
            return msl_5714;
        return {};
    }
    std::string projection_name(std::int32_t method_code) const override
    {
        return method_code == 9807 ? "Transverse_Mercator" : std::string();
    }
};

} // namespace Vyk::geo2::test
