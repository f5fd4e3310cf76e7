// Extents and areas of use: the extent cache, named regions, positions in a
// region, the overlap of two extents and the user-defined extent.
#include "core/string_utils.h"
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/epsg_statement.h"

#include <algorithm>
#include <string_view>

namespace Vyk::geo2::epsg_db {

namespace {

constexpr std::string_view extent_columns =
    "SELECT extent_code,extent_name,bbox_south_bound_lat,bbox_north_bound_lat,bbox_west_bound_lon,"
    "bbox_east_bound_lon FROM epsg_extent";

// The region words of shift and geoid model definitions.
struct region_word
{
    const char* word;
    code_t extent;
};
constexpr region_word region_words[] = {
    {"CONUS", 2374},
    {"USA", 2374},
    {"Corsica", 1327},
    {"South Korea", 1135},
    {"Nederland", 1172},
    {"Noordzee", 2330},
    {"Eastern USA", 2948},
    {"Central USA", 2949},
    {"Western USA", 2950},
    {"Northern Ireland", 2530},
    {"Earth", 1262},
    {"PR/VI", 1335},
    {"Republic of Ireland", 3744},
    {"Great Britain", 2792},
};

// The area of an extent row; east raised by 360 across the antimeridian.
degree_area_of_use area_of_row(const statement& row)
{
    const double west = row.number(4);
    double east = row.number(5);
    if (west > east)
        east += 360.0;
    degree_area_of_use area(row.text(1), west, east, row.number(2), row.number(3));
    area.set_authority("EPSG", static_cast<std::int32_t>(row.code(0)));
    return area;
}

extent_box box_of(const degree_area_of_use& area)
{
    return {area.west().value(), area.south().value(), area.east().value(), area.north().value()};
}

} // namespace

void epsg_manager::load_extents()
{
    if (!connection_ || extents_loaded_)
        return;
    statement rows(*this, std::string(extent_columns) + ";");
    while (rows.step()) {
        const code_t code = rows.code(0);
        if (code != 0)
            extent_cache_.insert_or_assign(code, area_of_row(rows));
    }
    extents_loaded_ = true;
}

bool epsg_manager::query_extent(const std::string& sql, const std::string* bound_name, code_t bound_code,
                                degree_area_of_use& out)
{
    statement rows(*this, sql);
    if (bound_name)
        rows.bind(1, *bound_name);
    else
        rows.bind(1, bound_code);
    bool taken = false;
    while (rows.step()) {
        if (rows.code(0) == 0)
            continue;
        out = area_of_row(rows);
        taken = true;
    }
    return taken;
}

bool epsg_manager::area_of_use(code_t code, degree_area_of_use& out)
{
    if (!connection_)
        return false;
    if (extents_loaded_) {
        const auto found = extent_cache_.find(code);
        if (found != extent_cache_.end()) {
            out = found->second;
            return true;
        }
    }
    return query_extent(std::string(extent_columns) + " WHERE extent_code=?1;", nullptr, code, out);
}

bool epsg_manager::named_region_extent(const std::string& name, degree_area_of_use& out)
{
    if (!connection_)
        return false;
    // Loaded first, so that a region word means the same whether or not an
    // operation search has loaded the extents before.
    load_extents();
    if (extents_loaded_) {
        for (const region_word& region : region_words) {
            if (name != region.word)
                continue;
            const auto found = extent_cache_.find(region.extent);
            // A code the dataset lacks answers the world box, not cached, so
            // that no overlap is ever measured against a box no dataset holds.
            out = found != extent_cache_.end() ? found->second : degree_area_of_use();
            return true;
        }
        for (const auto& [code, area] : extent_cache_) {
            if (area.name() == name) {
                out = area;
                return true;
            }
            std::string shortened = area.name();
            ReplaceAll(shortened, "USA - ", "");
            ReplaceAll(shortened, "UK - ", "");
            ReplaceAll(shortened, "Canada - ", "");
            if (shortened == name) {
                out = area;
                return true;
            }
        }
    }
    return query_extent(std::string(extent_columns) + " WHERE extent_name=?1;", &name, 0, out);
}

bool epsg_manager::contains(const std::string& region, degree_area_of_use& out, double longitude, double latitude)
{
    if (!named_region_extent(region, out))
        return false;
    if (out.contains(longitude, latitude))
        return true;
    // An area across the antimeridian has its east bound above 180.
    if (longitude < 0.0)
        return out.contains(longitude + 360.0, latitude);
    if (longitude > 180.0)
        return out.contains(longitude - 360.0, latitude);
    return false;
}

double epsg_manager::extent_overlap(code_t first, code_t second)
{
    load_extents();
    if (first == 0 || second == 0)
        return 1.0;
    const auto a = extent_cache_.find(first);
    const auto b = extent_cache_.find(second);
    if (a == extent_cache_.end() || b == extent_cache_.end())
        return 0.0;
    const extent_box b1 = box_of(a->second);
    const extent_box b2 = box_of(b->second);
    if (b1.area() == 0.0 || b2.area() == 0.0)
        return 0.0;
    // Across the antimeridian both sides count: the world box covers all of
    // an area stored as 170..190, not the half of it below 180.
    const double height = std::min(b1.y_max, b2.y_max) - std::max(b1.y_min, b2.y_min);
    if (height <= 0.0)
        return 0.0;
    return extent_box::longitude_overlap(b1, b2) * height / b1.area();
}

bool epsg_manager::extent_holds_centre(code_t extent, code_t area)
{
    load_extents();
    const auto holder = extent_cache_.find(extent);
    const auto middle = extent_cache_.find(area);
    if (holder == extent_cache_.end() || middle == extent_cache_.end())
        return false;
    const extent_box box = box_of(middle->second);
    return box_of(holder->second).holds(box.centre_x(), box.centre_y());
}

void epsg_manager::set_user_extent(double west, double east, double south, double north)
{
    if (west > east)
        east += 360.0;
    degree_area_of_use area("USER-DEFINED", west, east, south, north);
    area.set_authority("EPSG", static_cast<std::int32_t>(user_extent_code));
    extent_cache_.insert_or_assign(user_extent_code, std::move(area));
}

} // namespace Vyk::geo2::epsg_db
