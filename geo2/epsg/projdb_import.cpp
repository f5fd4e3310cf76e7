// The mapping of proj.db's EPSG rows onto the tables of data model v10. Each
// table of the output is filled by one SELECT on proj.db whose columns are the
// table's columns in order; its rows become INSERT statements of the data
// script, ordered by code so that two runs write the same bytes.
#include "geo2/epsg/projdb_import.h"

#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/epsg_table_script.h"

#include <sqlite3.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace Vyk::geo2::epsg_db {

namespace {

// One table of the output with the query that fills it. The SELECT must yield as many columns as
// the list names and in the same order, because append_value writes them by position.
struct projdb_export
{
    const char* table;
    const char* columns;
    std::string select;
};

// The parameter rows of the Helmert columns: parameter code, value column,
// unit column.
struct helmert_column
{
    // An SQL expression rather than a plain number, as the epoch row shows, where the code depends
    // on the method.
    const char* code;
    const char* value;
    const char* unit;
};
// parameter_value_select makes one SELECT of each row, 18 in all, so a further Helmert parameter
// needs a row here and its name in the list below.
constexpr helmert_column helmert_columns[] = {
    {"8605", "tx", "translation_uom_code"},
    {"8606", "ty", "translation_uom_code"},
    {"8607", "tz", "translation_uom_code"},
    {"8608", "rx", "rotation_uom_code"},
    {"8609", "ry", "rotation_uom_code"},
    {"8610", "rz", "rotation_uom_code"},
    {"8611", "scale_difference", "scale_difference_uom_code"},
    {"1040", "rate_tx", "rate_translation_uom_code"},
    {"1041", "rate_ty", "rate_translation_uom_code"},
    {"1042", "rate_tz", "rate_translation_uom_code"},
    {"1043", "rate_rx", "rate_rotation_uom_code"},
    {"1044", "rate_ry", "rate_rotation_uom_code"},
    {"1045", "rate_rz", "rate_rotation_uom_code"},
    {"1046", "rate_scale_difference", "rate_scale_difference_uom_code"},
    // The time-specific methods name their epoch differently.
    {"CASE WHEN method_code IN (1065,1066) THEN 1049 ELSE 1047 END", "epoch", "epoch_uom_code"},
    {"8617", "px", "pivot_uom_code"},
    {"8618", "py", "pivot_uom_code"},
    {"8667", "pz", "pivot_uom_code"},
};

// proj.db's Helmert table holds no parameter names; these are the dataset's.
constexpr const char* helmert_parameter_names =
    "VALUES (8605,'X-axis translation'),(8606,'Y-axis translation'),(8607,'Z-axis translation'),"
    "(8608,'X-axis rotation'),(8609,'Y-axis rotation'),(8610,'Z-axis rotation'),(8611,'Scale difference'),"
    "(1040,'Rate of change of X-axis translation'),(1041,'Rate of change of Y-axis translation'),"
    "(1042,'Rate of change of Z-axis translation'),(1043,'Rate of change of X-axis rotation'),"
    "(1044,'Rate of change of Y-axis rotation'),(1045,'Rate of change of Z-axis rotation'),"
    "(1046,'Rate of change of Scale difference'),(1047,'Parameter reference epoch'),"
    "(1049,'Transformation reference epoch'),(8617,'Ordinate 1 of evaluation point'),"
    "(8618,'Ordinate 2 of evaluation point'),(8667,'Ordinate 3 of evaluation point')";

// The CRS query keeps these types and the usage query drops usages of the others. Both read this
// constant, so no usage points at a CRS that was left out for its type.
constexpr const char* kept_crs_types = "('geographic 2D','geographic 3D','geocentric')";

// Makes a code an integer however the column stores it. append_value then writes it without
// quotes, and ORDER BY puts 9001 before 10001, which as text would sort the other way round. NULL
// stays NULL.
std::string int_of(const std::string& column)
{
    return "CAST(" + column + " AS INTEGER)";
}

// Turns the wide rows of proj.db, with one column per parameter, into one row per operation and
// parameter. It joins 34 SELECTs: 14 for the seven numbered slots of two tables, 18 for the
// Helmert columns and 2 for the grids.
std::string parameter_value_select()
{
    std::string sql;
    const auto add = [&sql](const std::string& part) {
        if (!sql.empty())
            sql += " UNION ALL ";
        sql += part;
    };
    // An unused slot has no parameter code, and the IS NOT NULL test drops it.
    for (int i = 1; i <= 7; ++i) {
        const std::string p = "param" + std::to_string(i);
        for (const char* table : {"conversion_table", "other_transformation"})
            add("SELECT " + int_of("code") + "," + int_of("method_code") + "," + int_of(p + "_code") + "," + p +
                "_value,NULL," + int_of(p + "_uom_code") + " FROM " + table + " WHERE auth_name='EPSG' AND " + p +
                "_code IS NOT NULL");
    }
    // Here the value decides, since the parameter code is a constant: an operation without rates
    // has NULL in the rate columns and gets no rows for them.
    for (const helmert_column& column : helmert_columns)
        add(std::string("SELECT ") + int_of("code") + "," + int_of("method_code") + "," + column.code + "," +
            column.value + ",NULL," + int_of(column.unit) + " FROM helmert_transformation_table " +
            "WHERE auth_name='EPSG' AND " + column.value + " IS NOT NULL");
    // A grid parameter has a file name and no number, so value and unit are NULL and the name goes
    // into the fifth column, the file reference.
    for (const char* grid : {"grid", "grid2"}) {
        const std::string g = grid;
        add("SELECT " + int_of("code") + "," + int_of("method_code") + "," + int_of(g + "_param_code") + ",NULL," + g +
            "_name,NULL FROM grid_transformation WHERE auth_name='EPSG' AND " + g + "_param_code IS NOT NULL");
    }
    // The outer SELECT lets one ORDER BY sort the whole union, by operation code and then by
    // parameter code.
    return "SELECT * FROM (" + sql + ") ORDER BY 1,3";
}

// Collects parameter names from several places, which overlap. Grouping by code leaves one row per
// parameter, and MIN(name) makes the choice between differing spellings repeatable. The first
// SELECT names the columns code and name for the whole union.
std::string parameter_select()
{
    std::string sql = "SELECT " + int_of("code") + " AS code,name FROM conversion_param WHERE auth_name='EPSG'";
    for (const char* grid : {"grid", "grid2"}) {
        const std::string g = grid;
        sql += " UNION ALL SELECT " + int_of(g + "_param_code") + "," + g +
               "_param_name FROM grid_transformation WHERE auth_name='EPSG'";
    }
    for (int i = 1; i <= 7; ++i) {
        const std::string p = "param" + std::to_string(i);
        sql += " UNION ALL SELECT " + int_of(p + "_code") + "," + p +
               "_name FROM other_transformation WHERE auth_name='EPSG'";
    }
    sql += std::string(" UNION ALL SELECT * FROM (") + helmert_parameter_names + ")";
    // The NULL codes come from the slots the queries above do not filter, such as the second grid
    // of an operation that has one.
    return "SELECT code,MIN(name) FROM (" + sql + ") WHERE code IS NOT NULL GROUP BY code ORDER BY code";
}

// Produces the eleven columns of epsg_coordoperation for one transformation table. It has no ORDER
// BY, because SQLite accepts that only after the last part of a union and the caller adds it
// there.
std::string transformation_select(const char* table)
{
    return "SELECT " + int_of("code") + ",name,'transformation'," + int_of("source_crs_code") + "," +
           int_of("target_crs_code") + ",operation_version,accuracy," + int_of("method_code") +
           ",description,deprecated,1 FROM " + table + " WHERE auth_name='EPSG'";
}

// Builds the list in the order in which the script fills the tables. The fixed table and column
// names are joined into the SQL as they are; no value from outside enters a query.
std::vector<projdb_export> projdb_exports()
{
    std::vector<projdb_export> exports;
    // The target is the base unit of the kind: 9001 for a plain length, 1026 for a length whose
    // name ends in " per year". The conversion factor goes into factor_b with 1 as factor_c, so
    // their quotient is the factor itself; a unit without a factor keeps NULL in both.
    exports.push_back(
        {"epsg_unitofmeasure",
         "uom_code,unit_of_meas_name,unit_of_meas_type,target_uom_code,factor_b,factor_c,deprecated",
         // A rate targets the rate unit of its kind, whose name holds " per ".
         "SELECT " + int_of("code") +
             ",name,type,CASE WHEN name LIKE '% per second' OR name LIKE '% per year' THEN "
             "CASE type WHEN 'length' THEN 1026 WHEN 'angle' THEN 1035 ELSE 1036 END "
             "ELSE CASE type WHEN 'length' THEN 9001 WHEN 'angle' THEN 9101 WHEN 'scale' THEN 9201 ELSE 1040 END END,"
             "conv_factor,CASE WHEN conv_factor IS NULL THEN NULL ELSE 1 END,deprecated "
             "FROM unit_of_measure WHERE auth_name='EPSG' ORDER BY 1"});
    // Inverse flattening and semi-minor axis are copied as they are. Neither is computed from the
    // other, so a NULL in one of them remains in the output.
    exports.push_back({"epsg_ellipsoid",
                       "ellipsoid_code,ellipsoid_name,semi_major_axis,uom_code,inv_flattening,semi_minor_axis,"
                       "remarks,deprecated",
                       "SELECT " + int_of("code") + ",name,semi_major_axis," + int_of("uom_code") +
                           ",inv_flattening,semi_minor_axis,description,deprecated FROM ellipsoid "
                           "WHERE auth_name='EPSG' ORDER BY 1"});
    // The longitude is copied in its own unit and not turned into degrees, so it has to be read
    // together with uom_code.
    exports.push_back({"epsg_primemeridian",
                       "prime_meridian_code,prime_meridian_name,greenwich_longitude,uom_code,deprecated",
                       "SELECT " + int_of("code") + ",name,longitude," + int_of("uom_code") +
                           ",deprecated FROM prime_meridian WHERE auth_name='EPSG' ORDER BY 1"});
    // An ensemble takes its ellipsoid and prime meridian from its members,
    // as the published data has it.
    exports.push_back(
        {"epsg_datum",
         "datum_code,datum_name,datum_type,origin_description,ellipsoid_code,prime_meridian_code,publication_date,"
         "frame_reference_epoch,remarks,deprecated",
         "SELECT " + int_of("code") +
             ",name,CASE WHEN ensemble_accuracy IS NOT NULL THEN 'ensemble' "
             "WHEN frame_reference_epoch IS NOT NULL THEN 'dynamic geodetic' ELSE 'geodetic' END,anchor,"
             "CASE WHEN ensemble_accuracy IS NULL THEN " +
             int_of("ellipsoid_code") + " END,CASE WHEN ensemble_accuracy IS NULL THEN " +
             int_of("prime_meridian_code") +
             " END,publication_date,frame_reference_epoch,description,deprecated FROM geodetic_datum "
             "WHERE auth_name='EPSG' UNION ALL SELECT " +
             int_of("code") +
             ",name,CASE WHEN ensemble_accuracy IS NOT NULL THEN 'ensemble' ELSE 'vertical' END,anchor,NULL,NULL,"
             "publication_date,frame_reference_epoch,description,deprecated FROM vertical_datum "
             "WHERE auth_name='EPSG' ORDER BY 1"});
    // Geodetic and vertical ensembles share one table here. Sorting by ensemble and then by
    // sequence keeps the members in their stated order.
    exports.push_back({"epsg_datumensemblemember", "datum_ensemble_code,datum_code,datum_sequence",
                       "SELECT " + int_of("ensemble_code") + "," + int_of("member_code") +
                           ",sequence FROM geodetic_datum_ensemble_member WHERE ensemble_auth_name='EPSG' "
                           "UNION ALL SELECT " +
                           int_of("ensemble_code") + "," + int_of("member_code") +
                           ",sequence FROM vertical_datum_ensemble_member WHERE ensemble_auth_name='EPSG' "
                           "ORDER BY 1,3"});
    // proj.db has no base of a geographic CRS: a live one gets the live CRS
    // of the next dimension on its datum, the one of the same name first,
    // else the lowest code.
    exports.push_back(
        {"epsg_coordinatereferencesystem",
         "coord_ref_sys_code,coord_ref_sys_name,area_of_use_code,coord_ref_sys_kind,coord_sys_code,datum_code,"
         "base_crs_code,projection_conv_code,cmpd_horizcrs_code,cmpd_vertcrs_code,remarks,deprecated,show_crs",
         "WITH g AS MATERIALIZED (SELECT " + int_of("code") + " AS code,name,type," + int_of("coordinate_system_code") +
             " AS cs," + int_of("datum_code") +
             " AS datum,deprecated FROM geodetic_crs WHERE auth_name='EPSG' AND type IN " + kept_crs_types +
             "), b AS MATERIALIZED (SELECT c.code AS code,p.code AS base,ROW_NUMBER() OVER (PARTITION BY c.code "
             "ORDER BY p.name<>c.name,p.code) AS rank FROM g c JOIN g p ON c.deprecated=0 AND p.deprecated=0 AND "
             "p.datum=c.datum AND p.type=CASE c.type WHEN 'geographic 2D' THEN 'geographic 3D' "
             "WHEN 'geographic 3D' THEN 'geocentric' END) "
             "SELECT g.code,g.name,NULL,g.type,g.cs,g.datum,b.base,NULL,NULL,NULL,CASE WHEN b.base IS NOT NULL THEN "
             "'Base CRS inferred from the datum when the dataset was generated.' END,g.deprecated,1 "
             "FROM g LEFT JOIN b ON b.code=g.code AND b.rank=1 "
             "UNION ALL SELECT " +
             int_of("code") + ",name,NULL,'projected'," + int_of("coordinate_system_code") + ",NULL," +
             int_of("geodetic_crs_code") + "," + int_of("conversion_code") +
             ",NULL,NULL,NULL,deprecated,1 FROM projected_crs WHERE auth_name='EPSG' "
             "UNION ALL SELECT " +
             int_of("code") + ",name,NULL,'vertical'," + int_of("coordinate_system_code") + "," + int_of("datum_code") +
             ",NULL,NULL,NULL,NULL,NULL,deprecated,1 FROM vertical_crs WHERE auth_name='EPSG' "
             "UNION ALL SELECT " +
             int_of("code") + ",name,NULL,'compound',NULL,NULL,NULL,NULL," + int_of("horiz_crs_code") + "," +
             int_of("vertical_crs_code") + ",NULL,deprecated,1 FROM compound_crs WHERE auth_name='EPSG' ORDER BY 1"});
    // Numbers the distinct axis names from 1 in alphabetical order. The names table and the axis
    // table both embed this same text, which is what makes their codes agree; a change for one
    // alone would break the join between them. A new name can shift the numbers of those after it.
    const std::string axis_names = "SELECT ROW_NUMBER() OVER (ORDER BY name) AS code,name FROM "
                                   "(SELECT DISTINCT name FROM axis WHERE auth_name='EPSG')";
    exports.push_back({"epsg_coordinateaxisname", "coord_axis_name_code,coord_axis_name",
                       "SELECT * FROM (" + axis_names + ") ORDER BY 1"});
    // Axes without a unit (ordinal systems of no CRS read here) stay out: the
    // table requires one.
    exports.push_back({"epsg_coordinateaxis",
                       "coord_axis_code,coord_sys_code,coord_axis_name_code,coord_axis_orientation,"
                       "coord_axis_abbreviation,uom_code,coord_axis_order",
                       "WITH n AS MATERIALIZED (" + axis_names + ") SELECT " + int_of("a.code") + "," +
                           int_of("a.coordinate_system_code") + ",n.code,a.orientation,COALESCE(a.abbrev,'')," +
                           int_of("a.uom_code") +
                           ",a.coordinate_system_order FROM axis a JOIN n ON n.name=a.name "
                           "WHERE a.auth_name='EPSG' AND a.uom_code IS NOT NULL ORDER BY 1"});
    // Concatenated operations are left out.
    exports.push_back({"epsg_coordoperation",
                       "coord_op_code,coord_op_name,coord_op_type,source_crs_code,target_crs_code,"
                       "coord_tfm_version,coord_op_accuracy,coord_op_method_code,remarks,deprecated,show_operation",
                       "SELECT " + int_of("code") + ",name,'conversion',NULL,NULL,NULL,NULL," + int_of("method_code") +
                           ",description,deprecated,1 FROM conversion_table WHERE auth_name='EPSG' UNION ALL " +
                           transformation_select("helmert_transformation_table") + " UNION ALL " +
                           transformation_select("grid_transformation") + " UNION ALL " +
                           transformation_select("other_transformation") + " ORDER BY 1"});
    // Methods are gathered from five sources because one may hold a method another lacks. The
    // transformation tables contribute just those whose method authority is EPSG, since another
    // authority's code could collide with an EPSG number. One name per code remains, the first in
    // sort order.
    exports.push_back(
        {"epsg_coordoperationmethod", "coord_op_method_code,coord_op_method_name",
         "SELECT code,MIN(name) FROM (SELECT " + int_of("code") +
             " AS code,name FROM conversion_method WHERE auth_name='EPSG' UNION ALL SELECT " + int_of("code") +
             ",name FROM coordinate_operation_method WHERE auth_name='EPSG' UNION ALL SELECT " + int_of("method_code") +
             ",method_name FROM helmert_transformation WHERE auth_name='EPSG' AND method_auth_name='EPSG' "
             "UNION ALL SELECT " +
             int_of("method_code") +
             ",method_name FROM grid_transformation WHERE auth_name='EPSG' AND method_auth_name='EPSG' "
             "UNION ALL SELECT " +
             int_of("method_code") +
             ",method_name FROM other_transformation WHERE auth_name='EPSG' AND method_auth_name='EPSG') "
             "WHERE code IS NOT NULL GROUP BY code ORDER BY code"});
    exports.push_back({"epsg_coordoperationparam", "parameter_code,parameter_name", parameter_select()});
    // The method code is repeated in each value row, beside the operation code, and comes from the
    // operation's own row.
    exports.push_back({"epsg_coordoperationparamvalue",
                       "coord_op_code,coord_op_method_code,parameter_code,parameter_value,param_value_file_ref,"
                       "uom_code",
                       parameter_value_select()});
    // The latitudes come first, south then north, and the longitudes after them, west then east.
    // The SELECT follows this order, and swapping two names in one list alone would exchange
    // bounds without an error.
    exports.push_back({"epsg_extent",
                       "extent_code,extent_name,extent_description,bbox_south_bound_lat,bbox_north_bound_lat,"
                       "bbox_west_bound_lon,bbox_east_bound_lon,deprecated",
                       "SELECT " + int_of("code") +
                           ",name,description,south_lat,north_lat,west_lon,east_lon,deprecated FROM extent "
                           "WHERE auth_name='EPSG' ORDER BY 1"});
    exports.push_back({"epsg_scope", "scope_code,scope,deprecated",
                       "SELECT " + int_of("code") + ",scope,deprecated FROM scope WHERE auth_name='EPSG' ORDER BY 1"});
    // proj.db's usages have no codes of their own: they are numbered here.
    exports.push_back(
        {"epsg_usage", "usage_code,object_table_name,object_code,extent_code,scope_code",
         "WITH u AS MATERIALIZED (SELECT CASE WHEN object_table_name IN ('geodetic_datum','vertical_datum') "
         "THEN 'epsg_datum' WHEN object_table_name IN ('geodetic_crs','projected_crs','vertical_crs',"
         "'compound_crs') THEN 'epsg_coordinatereferencesystem' ELSE 'epsg_coordoperation' END AS t," +
             int_of("object_code") + " AS o," + int_of("extent_code") + " AS e," + int_of("scope_code") +
             " AS s FROM usage WHERE object_auth_name='EPSG' AND extent_auth_name='EPSG' AND "
             "scope_auth_name='EPSG' AND object_table_name IN ('geodetic_datum','vertical_datum','geodetic_crs',"
             "'projected_crs','vertical_crs','compound_crs','conversion','helmert_transformation',"
             "'grid_transformation','other_transformation') AND NOT (object_table_name='geodetic_crs' AND "
             "object_code IN (SELECT code FROM geodetic_crs WHERE auth_name='EPSG' AND type NOT IN " +
             kept_crs_types + "))) SELECT ROW_NUMBER() OVER (ORDER BY t,o,e,s),t,o,e,s FROM u ORDER BY 1"});
    // A single row with code 1. The scalar subqueries give NULL when the metadata has no such key,
    // so the row is written in that case too. LTRIM takes the leading v off the version, and the
    // doubled quote stands for one apostrophe in the text.
    exports.push_back({"epsg_versionhistory", "version_history_code,version_date,version_number,version_remarks",
                       "SELECT 1,(SELECT value FROM metadata WHERE key='EPSG.DATE'),"
                       "LTRIM((SELECT value FROM metadata WHERE key='EPSG.VERSION'),'v'),"
                       "'Generated from the EPSG rows of PROJ''s proj.db.'"});
    return exports;
}

// Writes an SQL string literal: a single quote inside the text is doubled, so PROJ's becomes
// 'PROJ''s'. The length is passed in, so the text is not measured by a terminating zero.
void append_quoted(std::string& out, const unsigned char* text, int bytes)
{
    std::string_view rest(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes));
    out += '\'';
    for (auto quote = rest.find('\''); quote != std::string_view::npos; quote = rest.find('\'')) {
        // Copies up to and including the quote; the next line adds its twin, and the search goes
        // on behind it.
        out.append(rest.substr(0, quote + 1));
        out += '\'';
        rest.remove_prefix(quote + 1);
    }
    out.append(rest);
    out += '\'';
}

// Writes a value as an SQL literal by the type SQLite reports for this row, not by the declared
// type of the column, since the two can differ in SQLite.
void append_value(std::string& out, sqlite3_stmt* row, int column)
{
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_INTEGER: out += std::to_string(sqlite3_column_int64(row, column)); break;
    case SQLITE_FLOAT: {
        char buffer[32];
        // Gives the shortest digits that read back as the same double, without regard to the
        // locale, so 0.3048 stays 0.3048 and a decimal comma cannot appear. A whole number loses
        // its fraction: 6378137.0 is written as 6378137. The longest such text has 24 characters
        // and fits the buffer.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, sqlite3_column_double(row, column)).ptr;
        out.append(buffer, end);
        break;
    }
    case SQLITE_NULL: out += "NULL"; break;
    default: {
        // The text is fetched before its length: sqlite3_column_text may convert the value, and
        // sqlite3_column_bytes then counts the bytes of the converted text.
        const unsigned char* text = sqlite3_column_text(row, column);
        append_quoted(out, text, sqlite3_column_bytes(row, column));
        break;
    }
    }
}

constexpr const char* data_script_header =
    "-- EPSG Geodetic Parameter Dataset, data model v10, generated from the EPSG\n"
    "-- rows of PROJ's proj.db (Debian's proj-data). Made at build time, never\n"
    "-- committed; the dataset's terms of use apply (https://epsg.org).\n"
    "-- area_of_use_code stays NULL, as in the published v10 data: areas are\n"
    "-- held in epsg_usage. Base CRSs of geographic CRSs are inferred from their\n"
    "-- datums; usage and axis-name codes are numbered here.\n";

// Records what the script should produce, for the comparison with the finished database in
// check_counts.
struct written_table
{
    std::string table;
    std::int64_t rows = 0;
};

// Builds the whole script in memory and opens the file after the last query has succeeded, so a
// failed read leaves an earlier script at that path untouched. On failure written still holds the
// tables read up to then.
bool write_data_script(sqlite3* source, const std::string& path, std::vector<written_table>& written,
                       std::string& message)
{
    std::string script = data_script_header;
    // Sets aside 16 MiB at once, which spares repeated copying while the text grows.
    script.reserve(16U << 20);
    for (const projdb_export& item : projdb_exports()) {
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(source, item.select.c_str(), -1, &rows, nullptr) != SQLITE_OK) {
            // The message is taken before the statement is finalized, because later calls on the
            // connection may replace the error text. Finalizing the null statement of a failed
            // prepare does nothing.
            message = std::string("cannot read ") + item.table + " from proj.db: " + sqlite3_errmsg(source);
            sqlite3_finalize(rows);
            return false;
        }
        script += "\n-- ";
        script += item.table;
        script += '\n';
        // The same for each row of the table, so it is put together once outside the loop.
        const std::string head = std::string("INSERT INTO ") + item.table + " (" + item.columns + ") VALUES (";
        std::int64_t count = 0;
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(rows)) == SQLITE_ROW) {
            script += head;
            const int columns = sqlite3_column_count(rows);
            for (int c = 0; c < columns; ++c) {
                if (c != 0)
                    script += ',';
                append_value(script, rows, c);
            }
            script += ");\n";
            ++count;
        }
        // The loop also ends on an error, and without this test a table cut short would pass as
        // complete.
        const bool done = step == SQLITE_DONE;
        if (!done)
            message = std::string("reading ") + item.table + " from proj.db failed: " + sqlite3_errmsg(source);
        sqlite3_finalize(rows);
        if (!done)
            return false;
        written.push_back({item.table, count});
    }
    // Binary mode keeps the line ends as written on every platform, which the promise of equal
    // bytes depends on.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << script;
    // Closing flushes the buffer, so a full disk may show only now; the stream is tested after it
    // for that reason.
    out.close();
    if (!out) {
        message = "cannot write " + path;
        return false;
    }
    return true;
}

// Reports failure by its result alone and leaves the message to the caller; as above, the stream
// is judged after closing.
bool write_text(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

// Opens the finished database anew and counts its rows, so the comparison rests on what is in the
// file. It stops at the first table that differs and names it in the message.
bool check_counts(const std::string& output, const std::vector<written_table>& written, std::string& message)
{
    sqlite3* check = nullptr;
    if (sqlite3_open_v2(output.c_str(), &check, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        message = "cannot reopen " + output;
        // SQLite usually hands out a connection even when opening fails, and it has to be closed;
        // closing null is harmless.
        sqlite3_close(check);
        return false;
    }
    bool same = true;
    for (const written_table& table : written) {
        sqlite3_stmt* count = nullptr;
        const std::string sql = "SELECT COUNT(*) FROM " + table.table;
        // No row count is -1, so a table that is missing or cannot be read fails the comparison
        // below.
        std::int64_t found = -1;
        if (sqlite3_prepare_v2(check, sql.c_str(), -1, &count, nullptr) == SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW)
            found = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
        if (found != table.rows) {
            message = table.table + " holds " + std::to_string(found) + " rows, " + std::to_string(table.rows) +
                      " were written";
            same = false;
            break;
        }
    }
    sqlite3_close(check);
    return same;
}

} // namespace

// The suffix is added to the full file name, so "epsg.db" gives "epsg.db.data.sql" in the same
// directory.
std::string data_script_path(const std::string& output)
{
    return output + ".data.sql";
}

std::string table_script_path(const std::string& output)
{
    return output + ".tables.sql";
}

namespace {

// Opens proj.db read-only and writes the data script; written receives the
// row count of each table.
bool write_projdb_script(const std::string& proj_db, const std::string& path, std::vector<written_table>& written,
                         std::string& message)
{
    namespace fs = std::filesystem;
    // With an error_code the filesystem calls report failure by their result instead of throwing,
    // and a path that cannot be examined counts as not found.
    std::error_code error;
    if (!fs::is_regular_file(proj_db, error)) {
        message = "proj.db not found at " + proj_db;
        return false;
    }
    sqlite3* source = nullptr;
    // immutable: a file that no one writes while it is read, so SQLite
    // neither locks it nor looks for a journal beside it.
    const std::string uri = "file:" + fs::absolute(proj_db, error).string() + "?immutable=1";
    // SQLITE_OPEN_URI is what makes SQLite read the "file:" form and its immutable parameter;
    // without it the string would be taken as a plain file name.
    if (sqlite3_open_v2(uri.c_str(), &source, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        // When memory runs out the connection itself is null, and then there is nothing to ask for
        // a message.
        message = "cannot open " + proj_db + ": " + (source ? sqlite3_errmsg(source) : "out of memory");
        sqlite3_close(source);
        return false;
    }
    // The statements are finalized on each way out of this call. sqlite3_close depends on that, as
    // it refuses to close a connection with statements still open.
    const bool ok = write_data_script(source, path, written, message);
    sqlite3_close(source);
    return ok;
}

} // namespace

// Makes the data script alone, without building a database; the row counts are collected and
// dropped, as there is nothing to compare them with.
bool write_projdb_data_script(const std::string& proj_db, const std::string& path, std::string& message)
{
    message.clear();
    std::vector<written_table> written;
    return write_projdb_script(proj_db, path, written, message);
}

// Runs in fixed steps: data script, table script, rebuild, row count check. A failed step sets ok
// to false and the later ones are skipped, so the message is that of the first failure; the
// clean-up at the end runs in either case.
bool generate_dataset_from_projdb(const std::string& proj_db, const std::string& output, bool keep_scripts,
                                  std::string& message)
{
    message.clear();
    namespace fs = std::filesystem;
    std::error_code error;
    // Checked here as well as in write_projdb_script, so that a wrong input path does not leave
    // new directories behind.
    if (!fs::is_regular_file(proj_db, error)) {
        message = "proj.db not found at " + proj_db;
        return false;
    }
    // Empty for a bare file name, for which no directory needs creating. A failure to create one
    // is not reported here; it shows when the data script cannot be written.
    const fs::path parent = fs::path(output).parent_path();
    if (!parent.empty())
        fs::create_directories(parent, error);

    const std::string tables = table_script_path(output);
    const std::string data = data_script_path(output);
    std::vector<written_table> written;
    bool ok = write_projdb_script(proj_db, data, written, message);
    if (ok && !write_text(tables, epsg_table_script)) {
        message = "cannot write " + tables;
        ok = false;
    }
    if (ok) {
        epsg_manager builder({});
        // The target has to be set before the rebuild, which is given the two scripts but no
        // output path.
        builder.set_database_file(output);
        // Filesystem errors are turned into a message and a false result here, which also lets the
        // scripts be removed below.
        try {
            ok = builder.rebuild_database(tables, data);
            if (!ok)
                message = "the rebuild of " + output + " failed: " + builder.last_error();
        } catch (const fs::filesystem_error& failure) {
            message = std::string("cannot put the new dataset in place: ") + failure.what();
            ok = false;
        }
    }
    // Runs only after a successful rebuild, since the output path might otherwise still hold an
    // older dataset. A mismatch makes the result false but does not delete the output.
    if (ok)
        ok = check_counts(output, written, message);
    // Applies after a failure too, so a caller who wants to inspect the scripts must ask to keep
    // them. A script that was not written is no error for remove, and the error code is ignored.
    if (!keep_scripts) {
        fs::remove(tables, error);
        fs::remove(data, error);
    }
    return ok;
}

} // namespace Vyk::geo2::epsg_db
