// Small questions about the open dataset: its release, the kind, datum,
// ellipsoid, conversion and method of a CRS, the projected CRS of a zone
// designation, and the rows the WKT builders read.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/epsg_statement.h"

#include <charconv>
#include <locale>

namespace Vyk::geo2::epsg_db {

namespace {

const std::string crs_table_name = "epsg_coordinatereferencesystem";

std::string lowered_classic(std::string text)
{
    // The classic locale changes ASCII letters alone, so a process locale with other case rules
    // cannot alter the keys built from this text.
    const std::locale& classic = std::locale::classic();
    for (char& c : text)
        c = std::tolower(c, classic);
    return text;
}

// The leading number of a text, as atof reads it, whatever the process locale.
double leading_number(const std::string& text)
{
    // from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by hand.
    // It stops at the first character that does not fit: " +12.5 beta" gives 12.5. Text without a
    // number, or a number out of range, gives 0.
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || (text[start] >= '\t' && text[start] <= '\r')))
        ++start;
    if (start < text.size() && text[start] == '+')
        ++start;
    double value = 0.0;
    const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

constexpr const char* crs_row_sql = R"(
        SELECT a.coord_ref_sys_code,                 -- 0
               a.coord_ref_sys_name,                 -- 1
               a.area_of_use_code,                   -- 2
               a.coord_ref_sys_kind,                 -- 3
               a.coord_sys_code,                     -- 4
               COALESCE(a.datum_code, b.datum_code), -- 5 - Where datum_code is null, use datum_code from base_crs_code.
               a.base_crs_code,                      -- 6
               a.projection_conv_code,               -- 7
               a.cmpd_horizcrs_code,                 -- 8
               a.cmpd_vertcrs_code                   -- 9
          FROM epsg_coordinatereferencesystem a
                 LEFT JOIN epsg_coordinatereferencesystem b ON b.coord_ref_sys_code = a.base_crs_code
        WHERE a.coord_ref_sys_code = ?;)";

// 'epsg_datum' in single quotes: a double-quoted literal fails where SQLite is
// built without double-quoted strings, and every DATUM would be lost.
constexpr const char* datum_row_sql = R"(
          SELECT A.datum_name,
                 COALESCE(A.ellipsoid_code, B.ellipsoid_code) AS ellipsoid_code, -- in case of ensemble
                 COALESCE(A.prime_meridian_code, B.prime_meridian_code) AS prime_meridian_code, -- in case of ensemble
                 epsg_scope.scope
            FROM epsg_datum A
                 -- join with first ensemble member if possible
                 LEFT JOIN epsg_datumensemblemember MEMBER ON MEMBER.datum_ensemble_code = A.datum_code AND MEMBER.datum_sequence = 1
                 -- join again with epsg_datum in case of ensemble
                 LEFT JOIN epsg_datum B ON B.datum_code = MEMBER.datum_code
                 JOIN epsg_usage ON epsg_usage.object_table_name = 'epsg_datum' AND epsg_usage.object_code = A.datum_code
                 JOIN epsg_scope ON epsg_scope.scope_code = epsg_usage.scope_code
          WHERE A.datum_code = ?;
    )";

// The widest area among a CRS's usages (east raised by 360 across the
// antimeridian); the lowest extent code between equal ones.
constexpr const char* widest_usage_sql =
    "SELECT u.extent_code FROM epsg_usage u JOIN epsg_extent e ON e.extent_code=u.extent_code "
    "WHERE u.object_table_name='epsg_coordinatereferencesystem' AND u.object_code=?1 "
    "ORDER BY (e.bbox_east_bound_lon-e.bbox_west_bound_lon+CASE WHEN e.bbox_west_bound_lon>e.bbox_east_bound_lon "
    "THEN 360 ELSE 0 END)*(e.bbox_north_bound_lat-e.bbox_south_bound_lat) DESC,u.extent_code LIMIT 1;";

} // namespace

// A stored area code is returned without a query. Otherwise the usages are ranked by width times
// height in degrees; an extent from 170 to -170 counts as -340 + 360 = 20 degrees wide rather than
// negative. The answer is 0 when the CRS has no usage with an extent or the query cannot be
// prepared.
code_t epsg_manager::crs_area_code(code_t crs_code, code_t stored)
{
    if (stored != 0)
        return stored;
    statement rows(*this, widest_usage_sql);
    if (!rows.ok())
        return 0;
    rows.bind(1, crs_code);
    return rows.step() ? rows.code(0) : 0;
}

// The statement is handed over already standing on its row, so the caller reads columns at once,
// by the numbers noted in the SQL. The base CRS is joined with LEFT JOIN so that a CRS without one
// still has a row. No value means an unknown code or a query that failed to prepare.
std::optional<statement> epsg_manager::crs_row(code_t crs_code)
{
    statement row(*this, crs_row_sql);
    if (!row.ok())
        return std::nullopt;
    row.bind(1, crs_code);
    if (!row.step())
        return std::nullopt;
    return row;
}

// Returns the first row, although a datum with several usages has one for each. An ensemble takes
// its missing ellipsoid and prime meridian from its first member. Usage and scope are inner joins,
// so a datum lacking either has no row here.
std::optional<statement> epsg_manager::datum_row(code_t datum_code)
{
    statement row(*this, datum_row_sql);
    if (!row.ok())
        return std::nullopt;
    row.bind(1, datum_code);
    if (!row.step())
        return std::nullopt;
    return row;
}

double epsg_manager::dataset_version(std::string& text)
{
    if (!connection_)
        return 0.0;
    statement rows(*this, "SELECT version_date,version_number FROM epsg_versionhistory WHERE "
                          "version_history_code=(SELECT MAX(version_history_code) FROM epsg_versionhistory);");
    // Without a history row the result stays 0 and the caller's text is not touched.
    double version = 0.0;
    while (rows.step()) {
        const std::string number = rows.text(1);
        text = "EPSG Geodetic Dataset v" + number + ", Release Date: " + rows.text(0);
        version = leading_number(number);
    }
    return version;
}

// An empty result stands for both an unknown code and a query that could not be prepared.
std::string epsg_manager::crs_kind(code_t crs_code)
{
    statement rows(*this, "SELECT coord_ref_sys_kind FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code=?1;");
    std::string kind;
    if (!rows.ok())
        return kind;
    rows.bind(1, crs_code);
    while (rows.step())
        kind = rows.text(0);
    return kind;
}

std::string epsg_manager::name(code_t crs_code) const
{
    // Answers from the names that load_crs_list read, without a query; before that load all codes
    // give an empty name.
    const auto found = crs_names_.find(crs_code);
    return found == crs_names_.end() ? std::string() : found->second;
}

code_t epsg_manager::code_from_name(const std::string& zone, code_t base_crs_code, const std::string& qualifier,
                                    const std::string& unit) const
{
    // Rebuilds the name a zone's projected CRS would have and looks that up. Base "NAD83",
    // qualifier "UTM", zone "10N" and unit "ftUS" make "NAD83_utm_zone_10n_ftus" before the key is
    // normalised. An unknown base code or an unmatched name gives 0.
    const std::string zone_text = lowered_classic(zone);
    const std::string qualifier_text = lowered_classic(qualifier);
    const std::string unit_text = lowered_classic(unit);
    const auto base = crs_names_.find(base_crs_code);
    if (base == crs_names_.end())
        return 0;
    std::string key = base->second;
    if (!qualifier_text.empty())
        key += "_" + qualifier_text;
    key += "_zone_" + zone_text;
    // Foot variants have the unit in their name. Another unit, such as metres, adds nothing and so
    // finds the plain name.
    if (unit_text == "ftus" || unit_text == "ft")
        key += "_" + unit_text;
    // Style 2 is the one name_key used when the projected names were stored, so the two forms can
    // match.
    to_identifier(key, 2);
    const auto found = projected_crs_by_name_.find(key);
    return found == projected_crs_by_name_.end() ? 0 : found->second;
}

code_t epsg_manager::vertical_crs_code(code_t datum_code, code_t unit_code, bool up)
{
    if (!connection_)
        return 0;
    return vertical_crs_by_axis(datum_code, up ? "UP" : "DOWN", unit_code);
}

code_t epsg_manager::geographic_2d_crs_of_datum(code_t datum_code)
{
    return select_code("datum_code", datum_code, "coord_ref_sys_code", crs_table_name,
                       "COORD_REF_SYS_KIND='geographic 2D'");
}

code_t epsg_manager::datum_code_of_crs(code_t crs_code)
{
    // Tries the CRS's own datum, then its base's, then the horizontal part of a compound. The
    // compound 7405 goes to its horizontal CRS 27700, which is projected, and from there to base
    // 4277 with datum 6277.
    if (const code_t datum = select_code("coord_ref_sys_code", crs_code, "datum_code", crs_table_name, {}))
        return datum;
    // Once a base CRS is found its datum is the final answer, even if that is 0; the compound
    // steps below are not tried.
    if (const code_t base = select_code("coord_ref_sys_code", crs_code, "base_crs_code", crs_table_name, {}))
        return select_code("coord_ref_sys_code", base, "datum_code", crs_table_name, {});
    // A compound CRS: the datum of its horizontal CRS, which is geographic
    // (a datum of its own) or projected (the datum of its base).
    const code_t horizontal = select_code("coord_ref_sys_code", crs_code, "cmpd_horizcrs_code", crs_table_name, {});
    if (const code_t datum = select_code("coord_ref_sys_code", horizontal, "datum_code", crs_table_name, {}))
        return datum;
    const code_t horizontal_base = select_code("coord_ref_sys_code", horizontal, "base_crs_code", crs_table_name, {});
    return select_code("coord_ref_sys_code", horizontal_base, "datum_code", crs_table_name, {});
}

code_t epsg_manager::datum_ellipsoid_code(code_t datum_code)
{
    // Column 1 already includes the ensemble fallback, so an ensemble answers with its first
    // member's ellipsoid. What datum_row cannot find, such as a datum without a usage, gives 0.
    const std::optional<statement> row = datum_row(datum_code);
    return row ? row->code(1) : 0;
}

namespace {

// The last row's code and name; name unchanged without a row.
code_t code_and_name(epsg_manager& manager, const char* sql, code_t key, std::string& name)
{
    // The SQL has to take the key as its one parameter and select the code first and the name
    // second, as both are read by position.
    statement rows(manager, sql);
    if (!rows.ok())
        return 0;
    rows.bind(1, key);
    code_t code = 0;
    while (rows.step()) {
        code = rows.code(0);
        name = rows.text(1);
    }
    return code;
}

} // namespace

code_t epsg_manager::projection_conversion_of_crs(code_t crs_code, std::string& name)
{
    // The inner join leaves a CRS without a projection conversion with no row, so the result is 0
    // and the name keeps its value.
    return code_and_name(*this,
                         "SELECT Operation.coord_op_code,Operation.coord_op_name FROM epsg_coordinatereferencesystem "
                         "CRS JOIN epsg_coordoperation Operation ON CRS.projection_conv_code = Operation.coord_op_code "
                         "WHERE CRS.coord_ref_sys_code=?1;",
                         crs_code, name);
}

code_t epsg_manager::projection_method_of_crs(code_t crs_code, std::string& name)
{
    // Goes from the CRS to its conversion and on to that conversion's method; a gap at either step
    // gives 0.
    return code_and_name(
        *this,
        "SELECT Method.coord_op_method_code,Method.coord_op_method_name FROM "
        "epsg_coordinatereferencesystem CRS JOIN epsg_coordoperation Operation ON "
        "CRS.projection_conv_code = Operation.coord_op_code JOIN epsg_coordoperationmethod Method ON "
        "Operation.coord_op_method_code = Method.coord_op_method_code WHERE CRS.coord_ref_sys_code=?1;",
        crs_code, name);
}

code_t epsg_manager::method_of_operation(code_t operation_code, std::string& name)
{
    return code_and_name(*this,
                         "SELECT Method.coord_op_method_code,Method.coord_op_method_name FROM epsg_coordoperation "
                         "Operation JOIN epsg_coordoperationmethod Method ON Operation.coord_op_method_code = "
                         "Method.coord_op_method_code WHERE Operation.coord_op_code=?1;",
                         operation_code, name);
}

std::string epsg_manager::build_select(const std::string& key_column, code_t key, const std::string& result_column,
                                       const std::string& table, const std::string& condition)
{
    // Key 0 means no object here, so it ends without a query.
    if (key == 0)
        return {};
    // Only the key is bound. Column names cannot be parameters in SQL, so the other strings are
    // joined in and must be fixed fragments from the code.
    std::string sql = "SELECT " + result_column + " FROM " + table + " WHERE " + key_column + "=?1";
    if (!condition.empty())
        sql += " AND " + condition;
    sql += ";";
    statement rows(*this, sql);
    if (!rows.ok())
        return {};
    rows.bind(1, key);
    std::string value;
    int count = 0;
    while (rows.step()) {
        value = rows.text(0);
        ++count;
    }
    // A value counts only when exactly one row matched. A datum with two geographic 2D CRSs, for
    // example, gives an empty string instead of an arbitrary pick, the same answer as for no match
    // or a failed query.
    return count == 1 ? value : std::string();
}

} // namespace Vyk::geo2::epsg_db
