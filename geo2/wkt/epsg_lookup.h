#pragma once
// The EPSG database services the model lists and the WKT utilities use. The
// database layer sits above this library and hands in a forwarding object; a
// null pointer stands for a database that knows nothing.
#include <cstdint>
#include <string>

#include "geo2/items/area_of_use.h"

namespace Vyk::geo2::epsg_db {

class epsg_lookup
{
public:
    virtual ~epsg_lookup() = default;
    // True when the named region holds the position (degrees); its extent is
    // written to the area. False for an unknown region.
    virtual bool contains(const std::string& region, degree_area_of_use& area, double longitude, double latitude) const = 0;
    // The CRS's WKT (no TOWGS84, identifier names 0, messages dropped); empty when unknown.
    virtual std::string crs_wkt(std::int32_t code) const = 0;
    // The WKT projection name of an EPSG conversion method; empty when unknown.
    virtual std::string projection_name(std::int32_t method_code) const = 0;
};

} // namespace Vyk::geo2::epsg_db
