#pragma once
// The EPSG services of the model lists over a manager this object does not
// own. A manager serves one thread at a time: the owner hands in a lock
// function that runs a call under its mutex (none: calls run directly). The
// manager must outlive this object.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/wkt/epsg_lookup.h"

#include <functional>

namespace Vyk::geo2::epsg_db {

class epsg_manager_lookup : public epsg_lookup
{
public:
    using lock_function = std::function<void(const std::function<void()>&)>;

    explicit epsg_manager_lookup(epsg_manager& manager, lock_function lock = {})
        : manager_(manager), lock_(std::move(lock))
    {
    }

    bool contains(const std::string& region, degree_area_of_use& area, double longitude,
                  double latitude) const override;
    // crs_wkt(code, no TOWGS84, names as stored), its messages dropped.
    std::string crs_wkt(std::int32_t code) const override;
    std::string projection_name(std::int32_t method_code) const override;

private:
    void run(const std::function<void()>& call) const;

    epsg_manager& manager_;
    lock_function lock_;
};

} // namespace Vyk::geo2::epsg_db
