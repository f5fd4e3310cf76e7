/*
 * Searches candidate paths for the EPSG dataset and for PROJ's database, and opens the result in
 * the geodetic resources. open_epsg_dataset takes the whole route: search, generate from PROJ's
 * database if nothing was found, then open. refresh_epsg_dataset repeats only the search. The
 * helpers turn an unreadable setting or unset variable into an empty string, which both searches
 * pass over.
 */
#include "geo2/catalogue/epsg_dataset.h"

#include "core/unicode.h"
#include "core/vlog.h"
#include "geo2/epsg/projdb_import.h"
#include "geo2/grids/geo_settings.h"

#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdlib>
#include <exception>

namespace Vyk::geo2 {

namespace {

bool is_file(const std::string& path)
{
    if (path.empty())
        return false;
    // The error_code overload answers false for a path that cannot be examined, where the plain
    // one would throw.
    boost::system::error_code ignored;
    return boost::filesystem::is_regular_file(path, ignored);
}

std::string setting(const char* key)
{
    try {
        return settings::get_utf8(key);
    } catch (const std::exception& error) {
        VLog::Print(VLog::Debug, "geodetic setting %s not read: %s", key, error.what());
        return {};
    }
}

std::string environment(const char* name)
{
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string dataset_in(std::int32_t location)
{
    return WideToUtf8(settings::file_path_in(Utf8ToWide(epsg_dataset_file_name), location, folder_none));
}

// proj.db in proj-data's folder, given by the build.
const char* const proj_db_default = VYK_DEFAULT_PROJ_DB;

} // namespace

std::string find_epsg_dataset()
{
    // List order is precedence. A candidate that names a missing file is passed over here, unlike
    // in find_proj_database.
    for (const std::string& candidate : {setting("epsg_database"), environment("VYK_EPSG_DATASET"),
                                         dataset_in(location_settings), dataset_in(location_appdata)}) {
        if (is_file(candidate))
            return candidate;
    }
    return {};
}

std::string generated_epsg_dataset_path()
{
    // This is also the last place find_epsg_dataset looks, so a dataset generated once is found on
    // the next start.
    return dataset_in(location_appdata);
}

std::string find_proj_database()
{
    // The first place that names one is used: a named file that is missing
    // means no PROJ database, not the next place.
    for (const std::string& candidate :
         {setting("proj_database"), environment("VYK_PROJ_DB"), std::string(proj_db_default)}) {
        // If the setting names a missing file and VYK_PROJ_DB names a good one, the result is
        // still empty.
        if (!candidate.empty())
            return is_file(candidate) ? candidate : std::string();
    }
    return {};
}

bool open_epsg_dataset(geodetic_resources& held)
{
    std::string dataset = find_epsg_dataset();
    if (dataset.empty()) {
        const std::string proj_db = find_proj_database();
        const std::string output = generated_epsg_dataset_path();
        if (proj_db.empty() || output.empty()) {
            VLog::Print(VLog::Warning,
                        "No EPSG dataset: neither %s in the settings or application-data folder (%s) nor PROJ's "
                        "database (%s) was found; install proj-data (tools/install-deps). EPSG codes are unknown.",
                        epsg_dataset_file_name, output.empty() ? "unknown" : output.c_str(), proj_db_default);
            held.use_epsg_dataset({});
            return false;
        }
        VLog::Print(VLog::Info, "Making the EPSG dataset %s from %s", output.c_str(), proj_db.c_str());
        const auto started = std::chrono::steady_clock::now();
        std::string message;
        bool made = false;
        try {
            // The generator's target folder may not exist yet; when it already does, this call
            // does nothing.
            boost::filesystem::create_directories(boost::filesystem::path(output).parent_path());
            made = epsg_db::generate_dataset_from_projdb(proj_db, output, false, message);
        } catch (const boost::filesystem::filesystem_error& error) {
            // made stays false, so this failure shares the cleanup and warning below with the
            // generator's own failures.
            message = error.what();
        }
        if (!made) {
            // The generator replaces a file only by a whole one; a leftover is removed all the same.
            boost::system::error_code ignored;
            boost::filesystem::remove(output, ignored);
            VLog::Print(VLog::Warning, "The EPSG dataset could not be made from %s: %s. EPSG codes are unknown.",
                        proj_db.c_str(), message.c_str());
            held.use_epsg_dataset({});
            return false;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        VLog::Print(VLog::Info, "Made the EPSG dataset %s in %.1f s", output.c_str(), seconds);
        // From here a generated dataset is opened exactly like a found one.
        dataset = output;
    }
    if (!held.use_epsg_dataset(dataset)) {
        VLog::Print(VLog::Warning, "The EPSG dataset %s could not be opened. EPSG codes are unknown.", dataset.c_str());
        return false;
    }
    return true;
}

void refresh_epsg_dataset(geodetic_resources& held)
{
    const std::string dataset = find_epsg_dataset();
    // When the search finds nothing, the dataset in use stays; when it finds the same path,
    // nothing is reopened.
    if (!dataset.empty() && dataset != held.epsg_dataset())
        held.use_epsg_dataset(dataset);
}

} // namespace Vyk::geo2
