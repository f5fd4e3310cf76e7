/*
 * Forwards EPSG lookups to manager_, each wrapped by run so that an optional lock_ hook can guard
 * the access.
 */
#include "geo2/epsg/epsg_manager_lookup.h"

namespace Vyk::geo2::epsg_db {

void epsg_manager_lookup::run(const std::function<void()>& call) const
{
    // A set lock_ must invoke call before returning, because callers hand over lambdas that write
    // to their locals by reference.
    if (lock_)
        lock_(call);
    else
        call();
}

bool epsg_manager_lookup::contains(const std::string& region, degree_area_of_use& area, double longitude,
                                   double latitude) const
{
    bool inside = false;
    run([&] { inside = manager_.contains(region, area, longitude, latitude); });
    return inside;
}

std::string epsg_manager_lookup::crs_wkt(std::int32_t code) const
{
    std::string text;
    run([&] {
        // Whatever the manager leaves here is discarded with the lambda.
        std::string dropped;
        text = manager_.crs_wkt(code, false, 0, dropped);
    });
    return text;
}

std::string epsg_manager_lookup::projection_name(std::int32_t method_code) const
{
    std::string name;
    run([&] { name = manager_.projection_name(method_code); });
    return name;
}

} // namespace Vyk::geo2::epsg_db
