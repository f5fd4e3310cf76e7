/*
 * Compares two TOWGS84 clauses and looks for an EPSG Helmert that explains the values written.
 * Values come from a text or from PROJ's bound CRS into the same seven slots: three translations
 * in metres, three rotations in arc-seconds and a scale in parts per million. The numeric
 * functions compare two such sets slot by slot, or as a shift on the ground. The database class
 * answers its code lookups through one query helper. HelmertWritten joins both halves: it takes
 * candidate codes from the database, lets PROJ load them in turn and stops at the first whose
 * values round to ours.
 */
#include "bench/geodesy/towgs84_beside_proj.h"

#include <proj.h>
#include <sqlite3.h>

#include <cmath>
#include <numbers>
#include <set>
#include <sstream>

namespace vyk_towgs84_beside_proj {

bool Towgs84Of(const std::string& text, values& out)
{
    const auto at = text.find("TOWGS84[");
    if (at == std::string::npos)
        return false;
    // The 8 is the length of TOWGS84[, so the stream starts at the first number.
    std::istringstream numbers(text.substr(at + 8));
    char comma = 0;
    // Six separators are read, none after the seventh number. A false return can leave the leading
    // slots of out already overwritten.
    for (std::size_t i = 0; i < out.size(); ++i)
        if (!(numbers >> out[i]) || (i + 1 < out.size() && !(numbers >> comma)))
            return false;
    return true;
}

std::string WithoutTowgs84(std::string text)
{
    for (std::size_t at = text.find("TOWGS84["); at != std::string::npos; at = text.find("TOWGS84[")) {
        // For TOWGS84[0,0,0],AUTHORITY with at = 0, end is 13 and 15 characters go: the clause,
        // its bracket and the comma. A clause that is not closed takes the rest of the text with
        // it.
        const std::size_t end = text.find(']', at);
        text.erase(at, end == std::string::npos ? std::string::npos : end + 2 - at);
    }
    return text;
}

bool PrintedFrom(double written, double exact)
{
    // Zero has no leading digit and its logarithm is not finite, so it matches only zero.
    if (exact == 0.0)
        return written == 0.0;
    // For 565.04 the logarithm floors to 2, the unit is 10^-3 and the tolerance 0.0005. The factor
    // just above 1 admits values that sit on the half unit but for floating-point error.
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(exact))) - 5.0);
    return std::fabs(written - exact) <= 0.5 * unit * (1.0 + 1e-9);
}

bool AllPrintedFrom(const values& written, const values& exact)
{
    for (std::size_t i = 0; i < written.size(); ++i)
        if (!PrintedFrom(written[i], exact[i]))
            return false;
    return true;
}

double MetresApart(const values& a, const values& b, double longitude, double latitude)
{
    constexpr double radius = 6378137.0;
    constexpr double radians = std::numbers::pi / 180.0;
    constexpr double arc_second = radians / 3600.0;
    const double x = radius * std::cos(latitude * radians) * std::cos(longitude * radians);
    const double y = radius * std::cos(latitude * radians) * std::sin(longitude * radians);
    const double z = radius * std::sin(latitude * radians);
    // The shift is linear in the seven parameters, so their differences are enough, and swapping a
    // and b gives the same distance. One arc-second of rotation moves a point by up to about 31 m,
    // one part per million of scale by about 6.4 m.
    const double rx = (a[3] - b[3]) * arc_second;
    const double ry = (a[4] - b[4]) * arc_second;
    const double rz = (a[5] - b[5]) * arc_second;
    const double s = (a[6] - b[6]) * 1e-6;
    const double dx = a[0] - b[0] - rz * y + ry * z + s * x;
    const double dy = a[1] - b[1] + rz * x - rx * z + s * y;
    const double dz = a[2] - b[2] - ry * x + rx * y + s * z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool BoundTowgs84(pj_ctx* context, const PJconsts* bound, values& out)
{
    PJ* operation = proj_crs_get_coordoperation(context, bound);
    // The final false keeps PROJ from reporting an error when the operation has no seven-parameter
    // form; the result alone tells.
    const bool got = operation != nullptr && proj_coordoperation_get_towgs84_values(context, operation, out.data(),
                                                                                      7, false) != 0;
    proj_destroy(operation);
    return got;
}

std::string BoundOperationCode(pj_ctx* context, const PJconsts* bound)
{
    PJ* operation = proj_crs_get_coordoperation(context, bound);
    const char* code = operation != nullptr ? proj_get_id_code(operation, 0) : nullptr;
    // The code's characters belong to the operation, so they are copied before it is destroyed.
    std::string out = code != nullptr ? code : "";
    proj_destroy(operation);
    return out;
}

proj_database::proj_database(const std::string& path)
{
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can hand back a connection even when opening fails, and it still has to be
        // closed. The null pointer then marks the database as not open for the queries.
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

proj_database::~proj_database() { sqlite3_close(db_); }

std::vector<std::string> proj_database::helmerts_to_wgs84(const std::string& crs) const
{
    // Both uses of ?1 take the one bound argument.
    return column("SELECT code FROM helmert_transformation_table WHERE auth_name='EPSG' AND "
                  "source_crs_auth_name='EPSG' AND target_crs_auth_name='EPSG' AND target_crs_code='4326' AND "
                  "(source_crs_code=?1 OR source_crs_code IN (SELECT target_crs_code FROM other_transformation "
                  "WHERE auth_name='EPSG' AND method_code='9601' AND source_crs_code=?1))",
                  crs);
}

bool proj_database::superseded_either_way(const std::string& first, const std::string& second) const
{
    return replaces(first, second) || replaces(second, first);
}

bool proj_database::replaces(const std::string& older, const std::string& newer) const
{
    // The codes already seen keep a circular chain of replacements from looping forever. If A is
    // replaced by B and B by C, the search from A queues B and then finds C.
    std::set<std::string> seen{older};
    std::vector<std::string> next{older};
    while (!next.empty()) {
        const std::string code = next.back();
        next.pop_back();
        for (const std::string& replacement :
             column("SELECT replacement_code FROM supersession WHERE superseded_auth_name='EPSG' AND "
                    "replacement_auth_name='EPSG' AND superseded_code=?1",
                    code)) {
            if (replacement == newer)
                return true;
            if (seen.insert(replacement).second)
                next.push_back(replacement);
        }
    }
    return false;
}

std::vector<std::string> proj_database::column(const char* sql, const std::string& argument) const
{
    std::vector<std::string> out;
    sqlite3_stmt* rows = nullptr;
    if (db_ == nullptr || sqlite3_prepare_v2(db_, sql, -1, &rows, nullptr) != SQLITE_OK)
        return out;
    // SQLITE_TRANSIENT makes SQLite take its own copy of the argument.
    sqlite3_bind_text(rows, 1, argument.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(rows) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(rows, 0);
        out.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
    }
    sqlite3_finalize(rows);
    return out;
}

std::string HelmertWritten(pj_ctx* context, const proj_database& db, const std::string& crs, const values& ours)
{
    for (const std::string& code : db.helmerts_to_wgs84(crs)) {
        PJ* operation = proj_create_from_database(context, "EPSG", code.c_str(), PJ_CATEGORY_COORDINATE_OPERATION,
                                                  0, nullptr);
        values exact{};
        // A code that PROJ cannot load, or that has no seven values, counts as no match and the
        // search goes on.
        const bool same = operation != nullptr &&
                          proj_coordoperation_get_towgs84_values(context, operation, exact.data(), 7, false) != 0 &&
                          AllPrintedFrom(ours, exact);
        proj_destroy(operation);
        if (same)
            return code;
    }
    return {};
}

} // namespace vyk_towgs84_beside_proj
