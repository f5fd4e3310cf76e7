// Questions the dataset answers with one code: the base-CRS chain, the
// compound CRS of two members, the vertical CRS of a datum, the extent of a CRS.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/epsg_statement.h"

#include <map>

namespace Vyk::geo2::epsg_db {

namespace {

// Also the name select_code compares against to recognise a CRS lookup and binds as the
// object_table_name of an extent query, so the spelling must match the rows of epsg_usage.
const std::string crs_table = "epsg_coordinatereferencesystem";

// Vertical coordinate systems of the dataset by length unit and axis
// direction; 0 where the pair has none.
struct vertical_system
{
    code_t unit;
    code_t up;
    code_t down;
};
constexpr vertical_system vertical_systems[] = {
    {9001, 6499, 6498}, // metre
    {9002, 1030, 6495}, // foot
    {9003, 6497, 1043}, // US survey foot
};
// British foot (1936): one coordinate system, whatever the direction.
constexpr code_t british_foot_1936 = 9095;
constexpr code_t british_foot_1936_system = 6496;

} // namespace

// Only the value is bound. Columns, table and condition are pasted into the SQL text, so callers
// pass fixed strings for them. The result is 0 for a zero value, for text that does not prepare,
// for no match, and for several matches that cannot be told apart.
code_t epsg_manager::select_code(const std::string& key_column, code_t value, const std::string& result_column,
                                 const std::string& table, const std::string& condition)
{
    // A 0 stands for "no code" and runs no query, so a lookup that found nothing can be fed
    // straight into the next one.
    if (value == 0)
        return 0;
    const bool crs_form = result_column == "coord_ref_sys_code" && table == crs_table;
    std::string sql;
    if (result_column == "extent_code") {
        // The extent of use is held in the usage table, not in the object's own.
        sql = "SELECT C.extent_code FROM " + table + " A JOIN epsg_usage C on C.object_code = A." + key_column +
              " JOIN epsg_extent B on B.extent_code = C.extent_code WHERE C.object_table_name = ?2 AND A." +
              key_column + "=?1";
    } else if (crs_form) {
        // The base code comes along as a second column because the choice among several matches
        // below needs it.
        sql = "SELECT " + result_column + ", base_crs_code FROM " + table + " WHERE " + key_column + "=?1";
    } else {
        sql = "SELECT " + result_column + " FROM " + table + " WHERE " + key_column + "=?1";
    }
    if (!condition.empty())
        sql += " AND " + condition;
    sql += ";";

    statement rows(*this, sql);
    if (!rows.ok())
        return 0;
    rows.bind(1, value);
    // Only the extent query has a second parameter.
    if (result_column == "extent_code")
        rows.bind(2, table);
    // Candidate code to its base code, the first row of a code kept.
    std::map<code_t, code_t> candidates;
    code_t first = 0;
    int count = 0;
    while (rows.step()) {
        const code_t code = rows.code(0);
        if (count++ == 0)
            first = code;
        if (crs_form)
            candidates.emplace(code, rows.code(1));
    }
    // Rows are counted, not distinct codes: two usage rows naming the same extent are still two
    // matches, and an extent lookup then gives 0.
    if (count == 1)
        return first;
    if (count == 0 || !crs_form)
        return 0;
    // Among several matches, the one another match is derived from (a
    // geographic 3D CRS rather than the 2D CRS based on it).
    for (const auto& [code, base] : candidates) {
        // With candidates 10 (base 5) and 20 (base 10), the base of 20 is itself a candidate, so
        // 10 is returned. The second test keeps a row that names itself as its base from choosing
        // itself.
        for (const auto& other : candidates) {
            if (base == other.first && code != other.first)
                return other.first;
        }
    }
    return 0;
}

// Climbs the base_crs_code links one kind at a time: projected, geographic 2D, geographic 3D,
// geocentric. For 4326 the steps are 4979 and then 4978, and the pair (4326, 4978) is appended. A
// missing link gives 0 and leaves pairs as it was.
code_t epsg_manager::geocentric_crs_code(code_t code, const std::string& kind,
                                         std::vector<std::pair<code_t, code_t>>& pairs)
{
    const auto base_of = [this](code_t x) {
        return select_code("coord_ref_sys_code", x, "base_crs_code", crs_table, {});
    };
    if (kind == "geocentric")
        return code;
    if (kind == "geographic 3D")
        return base_of(code);
    if (kind == "geographic 2D") {
        const code_t geographic_3d = base_of(code);
        if (geographic_3d == 0)
            return 0;
        const code_t geocentric = base_of(geographic_3d);
        if (geocentric != 0)
            pairs.emplace_back(code, geocentric);
        return geocentric;
    }
    if (kind == "projected" || kind == "compound") {
        // A compound CRS is replaced by its horizontal member first, and the climb then starts
        // from that member.
        const code_t horizontal =
            kind == "compound" ? select_code("coord_ref_sys_code", code, "cmpd_horizcrs_code", crs_table, {}) : code;
        const code_t geographic_2d = base_of(horizontal);
        if (geographic_2d == 0)
            return 0;
        const code_t geographic_3d = base_of(geographic_2d);
        if (geographic_3d == 0)
            return 0;
        const code_t geocentric = base_of(geographic_3d);
        // The pair holds the geographic 2D code met on the way, not the projected or compound code
        // passed in.
        if (geocentric != 0)
            pairs.emplace_back(geographic_2d, geocentric);
        return geocentric;
    }
    return 0;
}

// Goes down from a geocentric CRS, to the CRS based on it, but up from a geographic 2D one, to its
// base. Only the upward step records a pair; kinds other than the three handled here give 0.
code_t epsg_manager::geographic_3d_crs_code(code_t code, const std::string& kind,
                                            std::vector<std::pair<code_t, code_t>>& pairs)
{
    if (kind == "geocentric") {
        // Codes from 32767 on are outside the dataset's own range.
        return select_code("base_crs_code", code, "coord_ref_sys_code", crs_table,
                           "COORD_REF_SYS_KIND='geographic 3D' AND COORD_REF_SYS_CODE<32767");
    }
    if (kind == "geographic 3D")
        return code;
    if (kind == "geographic 2D") {
        const code_t geographic_3d = select_code("coord_ref_sys_code", code, "base_crs_code", crs_table, {});
        if (geographic_3d != 0)
            pairs.emplace_back(code, geographic_3d);
        return geographic_3d;
    }
    return 0;
}

// Follows the links downwards to the geographic 2D CRS, against the direction of
// geocentric_crs_code: 4978 leads to 4979 and then to 4326, provided select_code settles on one
// CRS at each step.
code_t epsg_manager::base_crs_code(code_t code, const std::string& kind)
{
    const auto derived_from = [this](code_t x) {
        // No condition on the kind, so every CRS based on x counts as a match.
        return select_code("base_crs_code", x, "coord_ref_sys_code", crs_table, {});
    };
    if (kind == "geocentric") {
        const code_t geographic_3d = derived_from(code);
        return geographic_3d == 0 ? 0 : derived_from(geographic_3d);
    }
    if (kind == "geographic 2D")
        return code;
    if (kind == "geographic 3D")
        return derived_from(code);
    return 0;
}

code_t epsg_manager::compound_crs_code(code_t horizontal, code_t vertical)
{
    statement rows(*this, "SELECT coord_ref_sys_code FROM epsg_coordinatereferencesystem "
                          "WHERE coord_ref_sys_kind='compound' AND cmpd_horizcrs_code=?1 AND cmpd_vertcrs_code=?2;");
    rows.bind(1, horizontal).bind(2, vertical);
    code_t last = 0;
    // Where several compound CRSs share both members, the last row read wins.
    while (rows.step())
        last = rows.code(0);
    return last;
}

// Turns unit and direction into a coordinate system code and looks for the datum's CRS with that
// system: unit 9002 with "DOWN" searches for system 6495.
code_t epsg_manager::vertical_crs_by_axis(code_t datum, const std::string& direction, code_t unit)
{
    code_t system = 0;
    if (unit == british_foot_1936) {
        system = british_foot_1936_system;
    } else {
        // An unlisted unit, a direction other than these exact capitals, or a 0 entry leaves the
        // system at 0, and the search then goes by datum alone.
        for (const vertical_system& row : vertical_systems) {
            if (row.unit != unit)
                continue;
            if (direction == "UP")
                system = row.up;
            else if (direction == "DOWN")
                system = row.down;
        }
    }
    statement rows = system != 0 ? statement(*this, "SELECT coord_ref_sys_code,coord_sys_code FROM "
                                                    "epsg_coordinatereferencesystem "
                                                    "WHERE datum_code=?1 AND coord_sys_code=?2;")
                                 : statement(*this, "SELECT coord_ref_sys_code,coord_sys_code FROM "
                                                    "epsg_coordinatereferencesystem WHERE datum_code=?1;");
    rows.bind(1, datum);
    // The parameter exists only in the first of the two texts, so this test must stay the same as
    // the one that chose the text.
    if (system != 0)
        rows.bind(2, system);
    code_t found = 0;
    int count = 0;
    while (rows.step()) {
        found = rows.code(0);
        ++count;
    }
    // A datum with several fitting CRSs gives 0 instead of an arbitrary one of them.
    return count == 1 ? found : 0;
}

code_t epsg_manager::crs_extent_code(code_t crs_code)
{
    return select_code("coord_ref_sys_code", crs_code, "extent_code", crs_table, {});
}

} // namespace Vyk::geo2::epsg_db
