#pragma once
// The geodesy library's access to the EPSG Geodetic Parameter Dataset, one
// SQLite file opened read-only. Opening a file reads its reference tables
// (units, ellipsoids, prime meridians, datum and CRS names, methods,
// parameters) whole into ordered maps, so that lookups of codes and names
// never touch the database; only the queries run SQL, one prepared statement
// each, with every code and name bound, never pasted into the text.
//
// Failures of the database are never thrown: a statement that fails to
// prepare leaves its text in last_error() ("SQLITE_ERROR", then " : " and
// SQLite's message, then " : " and a context, each when given) and the call
// gives its empty result (false, 0, an empty text, an unchanged output).
#include "geo2/epsg/extent_box.h"
#include "geo2/epsg/method_groups.h"
#include "geo2/items/area_of_use.h"
#include "geo2/items/datum_ellipsoid.h"
#include "geo2/items/datum_meridian.h"
#include "geo2/items/unit_of_measure.h"
#include "geo2/wkt/wkt_writer.h"

#include <array>
#include <cstdint>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Vyk::geo2::epsg_db {

class statement;

using code_t = std::int64_t;
using code_map = std::map<code_t, code_t>;
using name_code_map = std::map<std::string, code_t>;
using code_name_map = std::map<code_t, std::string>;
// PARAMETER keyword to value, in ascending byte order of the keywords; the
// key "UNIT" holds the code of a linear unit, no parameter.
using parameter_map = std::map<std::string, double>;
// (projected CRS code, conversion code).
using crs_candidate = std::pair<code_t, code_t>;

// Result code of a script file that cannot be opened.
inline constexpr int file_error = 1000;
// Extent code of the user-defined extent; never a code of the dataset.
inline constexpr code_t user_extent_code = 100000;
// The degree in radians, exactly as the angular units of the library have it.
inline constexpr double degree_in_radians = std::numbers::pi / 180.0;

// The name of an SQLite primary result code (0 to 25, 100, 101) or of
// file_error; "UNKNOWN_ERROR" for any other, SQLITE_NOTADB (26) and extended
// codes included.
std::string result_code_name(int code);

// The text of a column of the statement's current row, up to its first zero
// byte; empty for NULL.
std::string column_text(sqlite3_stmt* statement, int column);

// Identifiers (name keys and generated names). Case styles: 0 keeps case, 1
// upper, 2 lower, 4 title (each "_"-part of more than 3 characters gets its
// first character raised, shorter parts are raised whole); any other as 0.
// Only ASCII letters change case, whatever the locale.
//
// Replaces every character other than A-Z, a-z, 0-9 and "+" (each byte of a
// non-ASCII character included) by "_", collapses runs of "_", removes
// trailing "_", applies the case style and puts the prefix in front. False,
// with name and prefix left out, when the name is empty; true otherwise, also
// when only the prefix remains.
bool make_identifier(const std::string& prefix, std::string& name, std::int32_t style);
bool to_identifier(std::string& name, std::int32_t style);
std::string identifier_of(const std::string& name, std::int32_t style);
std::string prefixed_identifier_of(const std::string& prefix, const std::string& name, std::int32_t style);
// The column's text; made an identifier with the prefix and style when make is 1.
std::string column_identifier(sqlite3_stmt* statement, int column, std::int32_t make, std::int32_t style,
                              const std::string& prefix);

// Whether part occurs in text, exactly; an empty part always does.
bool has_substring(const std::string& text, const std::string& part);
// Removes every character c that directly follows another c.
void collapse_repeats(std::string& text, char c);
// Whether the method is not one of grid_shift_methods.
bool is_non_grid_method(code_t method_code);
// Whether has_keyword of the node accepts COMPD_CS, FITTED_CS, GEOCCS, GEOGCS
// or PROJCS; a VERT_CS or LOCAL_CS node is no CRS node here.
bool is_crs_node(const const_wkt_object_interface& node);

// The projection methods that have a PROJECTION name, and those whose
// projected CRSs the catalogue export leaves out.
const std::array<std::int64_t, 34>& get_supported_projection_methods();
const std::array<std::int64_t, 24>& get_excluded_projection_methods();
// The methods of operation search type 1.
const std::array<std::int64_t, 23>& get_datum_transformation_methods_with_grids();

// The EPSG unit code of a lower-case unit name other software writes, or 0
// ("metre" and "degree" are left to the dataset's unit names).
code_t unit_code_by_name(const std::string& name);

// The EPSG codes found for a CRS written as WKT; 0 means not found.
struct crs_codes
{
    code_t geographic_code = 0;
    code_t projected_code = 0;
    code_t compound_code = 0;
    code_t vertical_code = 0;
    // Set only when the geographic or geocentric CRS was found through its datum.
    code_t geodetic_datum_code = 0;
    code_t projection_method_code = 0;
    code_t horizontal_unit_code = 0;
    // Set only when the vertical CRS was found through its datum.
    code_t vertical_datum_code = 0;
    code_t vertical_unit_code = 0;
    code_t extent_code = 0;
    code_t geocentric_code = 0;
    bool vertical_found = false;
    bool horizontal_found = false;
    bool complete = false;
    bool fitted = false;

    void clear() { *this = crs_codes{}; }
};

// Serves one thread at a time: it holds no lock, and its caches and its
// connection are written by its own calls.
class epsg_manager
{
public:
    // Stores the path and opens it at once (open); an empty path opens nothing.
    explicit epsg_manager(std::string path);
    ~epsg_manager();
    epsg_manager(const epsg_manager&) = delete;
    epsg_manager& operator=(const epsg_manager&) = delete;
    epsg_manager(epsg_manager&&) = delete;
    epsg_manager& operator=(epsg_manager&&) = delete;

    // Life cycle.
    //
    // Uses another file. Nothing happens when connected and the path equals
    // database_file() byte for byte. Otherwise closes the connection, empties
    // every cache read from the dataset and the extent cache (the alias
    // tables stay), returns to naming style 0 and opens the path.
    void set_database_file(const std::string& path);
    // Connects when not connected (read-only, a missing file is never
    // created) and runs the cache loaders, once per file; a failed open
    // records its code and leaves the manager unopened.
    void open();
    // Connects without loading; true when a connection is open afterwards.
    bool connect();
    // Closes the connection; caches and flags stay.
    void disconnect();
    bool is_open() const { return connection_ != nullptr; }
    sqlite3* connection() const { return connection_; }
    const std::string& database_file() const { return database_file_; }
    bool loaded() const { return loaded_; }
    const std::string& last_error() const { return last_error_; }
    // Empties the five CRS name maps only.
    void clear_crs_name_maps();
    // Stores result_code_name(code), " : " message and " : " context (each when
    // given) in last_error; a message, owned by SQLite, is released here.
    void record_error(int code, char* sqlite_message, const std::string& context);

    // Reference caches.
    //
    // The cached unit assigned to out (its kind only when not 0); false when
    // the code is not cached, and out's authority becomes "EPSG" 0.
    bool unit(code_t code, unit_of_measure& out) const;
    // By code, or by name (lower-case identifier) when the code is 0; false,
    // with out untouched, when neither is cached.
    bool ellipsoid(code_t code, const std::string& name, datum_ellipsoid& out) const;
    bool prime_meridian(code_t code, const std::string& name, datum_meridian& out) const;
    // 0 when the name's lower-case identifier is not cached.
    code_t ellipsoid_code(const std::string& name) const;
    code_t prime_meridian_code(const std::string& name) const;
    bool is_geographic_crs_code(code_t code) const { return geographic_crs_codes_.count(code) != 0; }
    bool is_projected_crs_code(code_t code) const { return projected_crs_codes_.count(code) != 0; }
    // The code of a name in one of the name maps, after removing a prefix of
    // naming style 1 (G?_), then "D_", then "GCS_". 0 for an empty name, an
    // unknown one, or without a connection.
    code_t lookup_code(const name_code_map& map, const std::string& name) const;
    // lookup_code in the geographic, projected, compound, vertical and
    // geocentric name maps; the first code found, else 0.
    code_t find_code_by_name(const std::string& name) const;

    const std::map<code_t, unit_of_measure>& unit_cache() const { return unit_cache_; }
    const std::map<code_t, datum_ellipsoid>& ellipsoid_cache() const { return ellipsoid_cache_; }
    const std::map<code_t, datum_meridian>& meridian_cache() const { return meridian_cache_; }
    const code_map& conversion_methods() const { return conversion_methods_; }
    const code_map& rotation_targets() const { return rotation_targets_; }
    const code_map& rotation_sources() const { return rotation_sources_; }
    const code_name_map& method_names() const { return method_names_; }
    const code_name_map& crs_names() const { return crs_names_; }
    const name_code_map& meridian_by_name() const { return meridian_by_name_; }
    const name_code_map& ellipsoid_by_name() const { return ellipsoid_by_name_; }
    const name_code_map& method_by_name() const { return method_by_name_; }
    const name_code_map& vertical_datum_by_name() const { return vertical_datum_by_name_; }
    const name_code_map& geodetic_datum_by_name() const { return geodetic_datum_by_name_; }
    const name_code_map& unit_by_name() const { return unit_by_name_; }
    const name_code_map& geographic_crs_by_name() const { return geographic_crs_by_name_; }
    const name_code_map& geocentric_crs_by_name() const { return geocentric_crs_by_name_; }
    const name_code_map& projected_crs_by_name() const { return projected_crs_by_name_; }
    const name_code_map& compound_crs_by_name() const { return compound_crs_by_name_; }
    const name_code_map& vertical_crs_by_name() const { return vertical_crs_by_name_; }
    const std::set<code_t>& geographic_crs_codes() const { return geographic_crs_codes_; }
    const std::set<code_t>& geocentric_crs_codes() const { return geocentric_crs_codes_; }
    const std::set<code_t>& projected_crs_codes() const { return projected_crs_codes_; }
    const std::set<code_t>& compound_crs_codes() const { return compound_crs_codes_; }
    const std::set<code_t>& vertical_crs_codes() const { return vertical_crs_codes_; }
    const code_name_map& parameter_identifiers() const { return parameter_identifiers_; }
    const code_name_map& parameter_names() const { return parameter_names_; }

    // Alias tables: older and prefixed datum names to the dataset's datum
    // names, parameter identifiers to the library's keywords. Fixed at
    // construction.
    const std::map<std::string, std::string>& legacy_datum_aliases() const { return legacy_datum_aliases_; }
    const std::map<std::string, std::string>& prefixed_datum_aliases() const { return prefixed_datum_aliases_; }
    const std::map<std::string, std::string>& parameter_keywords() const { return parameter_keywords_; }

    // Naming styles: 0 no prefixes, case kept; 1 "GG_", "GP_", "GV_", "GC_",
    // "GD_", case kept; 2 "GCS_" and "D_" with title case (4); any other style
    // is only recorded.
    void set_naming_style(std::int32_t style);
    std::int32_t naming_style() const { return naming_style_; }
    std::int32_t name_case() const { return name_case_; }
    const std::string& geographic_prefix() const { return geographic_prefix_; }
    const std::string& projected_prefix() const { return projected_prefix_; }
    const std::string& vertical_prefix() const { return vertical_prefix_; }
    const std::string& compound_prefix() const { return compound_prefix_; }
    const std::string& datum_prefix() const { return datum_prefix_; }
    // The value as printf's "%g" writes it in the C locale, whatever the
    // process locale.
    static std::string number_text(double value);

    // Single-value queries; 0 when nothing (or no single answer) is found.
    //
    // The result column of the rows whose key column equals the value (and
    // that meet the condition). Several rows answer 0, except for CRS codes of
    // the CRS table, where the answer is the candidate another candidate is
    // based on. For the result column "extent_code" the extent comes from the
    // usage table. The value is bound; the column, table and condition texts
    // are pasted into the statement and must be constants of the caller,
    // never outside text.
    code_t select_code(const std::string& key_column, code_t value, const std::string& result_column,
                       const std::string& table, const std::string& condition);
    // The geocentric CRS at the root of the base chain of a CRS of the kind
    // ("geocentric", "geographic 3D", "geographic 2D", "projected",
    // "compound"); appends the (CRS, geocentric CRS) pair it walked.
    code_t geocentric_crs_code(code_t code, const std::string& kind, std::vector<std::pair<code_t, code_t>>& pairs);
    // The geographic 3D CRS (code below 32767) of a geocentric, geographic 3D
    // or geographic 2D CRS.
    code_t geographic_3d_crs_code(code_t code, const std::string& kind, std::vector<std::pair<code_t, code_t>>& pairs);
    // The geographic 2D CRS of a geocentric, geographic 3D or 2D CRS.
    code_t base_crs_code(code_t code, const std::string& kind);
    // The compound CRS of the two members; the last one returned when several.
    code_t compound_crs_code(code_t horizontal, code_t vertical);
    // The vertical CRS of the datum whose coordinate system fits the direction
    // ("UP" or "DOWN", exactly) and unit; any CRS of the datum for other units
    // or directions. 0 unless exactly one row fits.
    code_t vertical_crs_by_axis(code_t datum, const std::string& direction, code_t unit);

    // Extents (areas in degrees, east raised by 360 across the antimeridian).
    //
    // Reads the whole extent table once; nothing without a connection.
    void load_extents();
    // The area of an extent code; false without a connection or row.
    bool area_of_use(code_t code, degree_area_of_use& out);
    // The area of a region word ("CONUS", ...) or an extent name, also without
    // its leading "USA - ", "UK - " or "Canada - "; loads the extents first.
    // False without a connection or match.
    bool named_region_extent(const std::string& name, degree_area_of_use& out);
    // Whether the position (degrees) lies in the named region, also when given
    // on the other side of the antimeridian; out receives the region's area
    // whenever it is found.
    bool contains(const std::string& region, degree_area_of_use& out, double longitude, double latitude);
    // The extent of a CRS with exactly one usage, else 0.
    code_t crs_extent_code(code_t crs_code);
    // The share of the first extent's box that the second covers, 0 to 1; 1
    // when either code is 0, 0 when either is not cached.
    double extent_overlap(code_t first, code_t second);
    // Whether the box of the first extent holds the centre of the second's
    // box (across the antimeridian, the centre of 170..-170 is 180); false
    // when either extent is unknown.
    bool extent_holds_centre(code_t extent, code_t area);
    // Stores "USER-DEFINED" under user_extent_code; east is raised by 360 when
    // below west. Needs no connection.
    void set_user_extent(double west, double east, double south, double north);
    const std::map<code_t, degree_area_of_use>& extent_cache() const { return extent_cache_; }
    bool extents_loaded() const { return extents_loaded_; }

    // Rebuild. Runs both scripts, each in one transaction, into a new file in
    // the dataset's folder and puts it in place of database_file() only when
    // both ran whole: true then. Otherwise removes the new file, leaves the old
    // dataset as it was, records the failure and answers false. The connection
    // is closed first in either case; the caches stay. Throws
    // std::filesystem::filesystem_error when the new file cannot replace the
    // old one (the new file removed first).
    bool rebuild_database(const std::string& first_script, const std::string& second_script);
    // Runs a script file on the connection in one transaction, the three bytes
    // of a leading UTF-8 byte-order mark dropped and every "Colombia - region"
    // read as "Colombia region". 0 when it ran whole (and was committed); 1
    // when the file cannot be read (file_error recorded); else the failing
    // statement's code, recorded with SQLite's message, the statements before
    // it committed.
    int run_sql_script(sqlite3* connection, const std::string& path);

    // Projection method and parameter names.
    //
    // The PROJECTION name of a method: from the library's table, else the
    // title-case identifier of the cached method name, else empty.
    std::string projection_name(code_t method_code) const;
    // The projection name with blanks; the polar stereographic variants and
    // the Swiss method named in full.
    std::string projection_display_name(code_t method_code) const;
    // The PARAMETER keyword of a projection parameter; empty when none.
    static std::string projection_parameter_keyword(code_t parameter_code);
    // Cache entries; empty when the code is not cached.
    std::string parameter_name(code_t parameter_code) const;
    std::string parameter_identifier(code_t parameter_code) const;
    // The library keyword of a parameter identifier, else the identifier in
    // lower case (ASCII, whatever the locale).
    std::string translate_parameter_name(const std::string& identifier) const;
    std::string library_parameter_name(code_t parameter_code) const;

    // Operation search.
    //
    // The best transformation from source to target (either 0 for any, not
    // both) whose method the search type accepts (0 parametric, 1 also grid
    // shifts, 2 those a TOWGS84 clause can express) and whose extent covers at
    // least the threshold share of the extent of interest (0 for none): the
    // lowest accuracy, an exact extent match first, a deprecated operation
    // only when no live one qualifies. Operations from the source's
    // longitude-rotation partner count as from the source. 0 when none
    // qualifies.
    code_t query_operation(code_t source, code_t target, code_t extent, int type, double threshold);
    // query_operation with the thresholds 1, 0.75 and 0.25 in turn, then the
    // operation whose extent covers most of the extent of interest (none
    // whose extent misses it); the first live answer, else the first
    // deprecated one. Where a live candidate of the type holds the centre of
    // the extent of interest, only the candidates that hold it take part: a
    // shift made for another part of a wide area (a coast, an oil field) is
    // no shift for its middle. The candidates are read once for all four.
    code_t find_operation(code_t source, code_t target, code_t extent, int type);

    // Code and name queries; 0 or empty when the dataset has no answer.
    //
    // The version number of the dataset's last history row; text becomes
    // "EPSG Geodetic Dataset v<number>, Release Date: <date>" when a row is
    // found, else stays as it was.
    double dataset_version(std::string& text);
    std::string crs_kind(code_t crs_code);
    std::string name(code_t crs_code) const;
    // The projected CRS named "<base name>[ <qualifier>] zone <zone>[ <ft|ftUS>]",
    // compared as lower-case identifiers.
    code_t code_from_name(const std::string& zone, code_t base_crs_code, const std::string& qualifier,
                          const std::string& unit) const;
    code_t vertical_crs_code(code_t datum_code, code_t unit_code, bool up);
    code_t geographic_2d_crs_of_datum(code_t datum_code);
    // The CRS's datum, else its base CRS's, else (compound) the datum of the
    // base of its horizontal CRS.
    code_t datum_code_of_crs(code_t crs_code);
    // Through the first member for a datum ensemble.
    code_t datum_ellipsoid_code(code_t datum_code);
    // name receives the conversion's (method's) name; unchanged when 0.
    code_t projection_conversion_of_crs(code_t crs_code, std::string& name);
    code_t projection_method_of_crs(code_t crs_code, std::string& name);
    code_t method_of_operation(code_t operation_code, std::string& name);
    // The one value of the result column in the rows whose key column equals
    // the key (and that meet the condition); empty for none or several. The
    // column, table and condition texts are pasted into the statement: only
    // constants of this library, never outside text.
    std::string build_select(const std::string& key_column, code_t key, const std::string& result_column,
                             const std::string& table, const std::string& condition);

    // The CRS row (code, name, area code, kind, coordinate system, datum or
    // the base CRS's, base, conversion, compound members) and the datum row
    // (name, ellipsoid, prime meridian, scope; an ensemble's from its first
    // member), positioned on their row; none without one.
    std::optional<statement> crs_row(code_t crs_code);
    // The area of use a CRS's datum shift is chosen for: the row's area code
    // (stored) when it is not 0, else the widest area among the CRS's usages
    // (v10 data hold the areas there only); 0 when it has none.
    code_t crs_area_code(code_t crs_code, code_t stored);
    std::optional<statement> datum_row(code_t datum_code);

    // WKT of CRS codes, in the library's WKT 1 dialect. Every builder appends
    // its diagnostics, unchanged, to the caller's message text and never
    // removes any; an empty result means nothing could be built. Names are
    // written as stored, or as identifiers with name_case() and the kind's
    // prefix when identifier_names is 1; nothing is escaped. No builder
    // throws for missing data; failed statements are recorded in last_error.
    //
    // The CRS of a geographic 2D or 3D, geocentric, projected, vertical or
    // compound code; "" for any other kind or an unknown code.
    std::string crs_wkt(code_t code, bool with_towgs84, std::int32_t identifier_names, std::string& messages);
    std::string geographic_2d_crs_wkt(code_t code, code_t area_code, bool with_towgs84, std::int32_t identifier_names,
                                      statement& row, std::string& messages);
    // Also a geocentric CRS, written as GEOGCS with its axes.
    std::string geographic_3d_crs_wkt(code_t code, code_t area_code, bool with_towgs84, std::int32_t identifier_names,
                                      statement& row, std::string& messages);
    // crs_wkt, but geographic 3D and geocentric CRSs as one GEOGCS with all
    // the dataset's axes: the form the operation texts embed.
    std::string operation_crs_wkt(code_t code, std::int32_t identifier_names, std::string& messages);
    std::string geocentric_crs_wkt(code_t code, bool with_towgs84, std::int32_t identifier_names, statement& row,
                                   std::string& messages);
    // A geographic 3D CRS as its 2D GEOGCS (holding the code) and an
    // ellipsoidal VERT_CS in a COMPD_CS: the WKT1 form other readers know.
    std::string geographic_3d_crs_as_compound_wkt(code_t code, bool with_towgs84, std::int32_t identifier_names,
                                                  statement& row, std::string& messages);
    std::string projected_crs_wkt(code_t code, bool with_towgs84, std::int32_t identifier_names, statement& row,
                                  std::string& messages);
    std::string compound_crs_wkt(code_t code, bool with_towgs84, std::int32_t identifier_names, statement& row,
                                 std::string& messages);
    std::string vertical_crs_wkt(code_t code, std::int32_t identifier_names, std::string& messages);
    std::string vertical_datum_wkt(code_t datum_code, std::int32_t identifier_names, std::string& messages);
    std::string datum_wkt(code_t datum_code, code_t crs_code, code_t area_code, bool with_towgs84,
                          std::int32_t identifier_names, statement& datum, std::string& messages);
    // TOWGS84[dx,dy,dz,rx,ry,rz,ds] of the best Helmert-type operation from
    // the CRS to WGS 84, in metres, arc-seconds and parts per million of the
    // position-vector convention; "" when there is none.
    std::string towgs84(code_t crs_code, code_t area_code, std::string& messages);
    // The AXIS nodes, each followed by a comma; unit receives the unit of the
    // first axis and stays as it was when there is none.
    std::string axes_wkt(code_t coordinate_system_code, code_t& unit, std::string& messages);
    // Whether the axes axes_wkt writes run northing (or southing) first; a
    // WKT1 PROJCS without AXIS runs easting first.
    static bool northing_first(const std::string& axes);
    // Whether a PROJCS node's AXIS children run northing (or southing) first.
    static bool northing_first(const wkt_object& projected);
    std::string unit_wkt(code_t unit_code, std::string& messages);
    // The PARAMETER nodes in the map's order, each followed by a comma, and
    // with_unit the UNIT of the map's "UNIT" entry.
    std::string parameters_wkt(const parameter_map& parameters, std::string& messages, bool with_unit);
    static std::string authority_wkt(code_t code);
    static std::string quoted(const std::string& text);

    // Projected CRS matching.
    //
    // The EPSG methods a PROJECTION name may stand for, in order of preference.
    std::vector<code_t> projection_method_codes(const std::string& projection_name) const;
    // The live projected CRSs (codes below 32767) on the base CRS whose
    // conversion uses one of the methods.
    std::vector<crs_candidate> projected_crs_candidates(code_t base_crs_code, const std::vector<code_t>& methods);
    // The conversion's parameters under their PARAMETER keywords, angles in
    // the unit of the given size (degrees unless told; sexagesimal, grads and
    // radians converted); "UNIT" the last linear unit among them, lengths as
    // stored.
    parameter_map operation_parameters(code_t operation_code, double radians_per_angle = degree_in_radians);
    // The size of an angular unit in radians (the exact degree for the
    // degree-based codes); 0 for a code that is not a cached angular unit.
    double radians_per_angle_unit(code_t unit_code) const;
    // Brings the map into the normal form in which two maps compare.
    void conversion_parameters(const std::vector<code_t>& methods, parameter_map& parameters) const;
    // Appends PROJCS[<the parameters and their UNIT>] to the node; false for a null node.
    bool parameters_node(const parameter_map& parameters, wkt_object* node);

    // Unit and datum names.
    //
    // The EPSG code of the first UNIT found from the node: its EPSG
    // AUTHORITY, its name, the dataset's unit names, else its factor; 0 when
    // there is none or nothing matches.
    code_t unit_code(const wkt_object* node) const;
    // The first cached unit whose factor lies within 1e-9 of the given one:
    // angular (9101 to 9199) when the node is a GEOGCS, else linear (9001 to
    // 9099); 0 for none.
    code_t unit_code_by_factor(double factor, const wkt_object* node) const;
    // Rewrites a datum name other software writes into the dataset's wording
    // (aliases first, then abbreviations and two-digit years spelled out).
    void normalize_datum_name(std::string& name) const;

    // Parameter ranges. Checks the values (EPSG parameter code to value) of
    // a method against the smallest and largest values the dataset's
    // operations of that method use (longitudes -180 to 360): one sentence
    // per parameter missing or outside, labelled by the library keyword when
    // label_mode is 1, else by the dataset's name. Empty when nothing is to
    // report; last_error() when the query does not prepare.
    std::string parameter_statistics(code_t method_code, const std::map<code_t, double>& values,
                                     std::int32_t label_mode);

    // Catalogue export.
    //
    // Writes every live CRS (code below 32767) of the kinds geographic 2D,
    // projected, compound, vertical and geographic 3D as a coordinate-system
    // catalogue file: one folder per kind, one sub-folder per region of its
    // extents, one line per CRS and extent. The file is written beside the
    // path and renamed into place. False without an open database, and when
    // the file cannot be written (last_error() then "FILE_ERROR", no file).
    bool export_crs_file(const std::string& path);
    // Appends one catalogue line for each row of the statement (rows of
    // epsg_coordinatereferencesystem.*) of the kind; a name met before gets
    // "_3D" (geographic 3D) or "_<code>". Rows on an excluded projection
    // method are skipped and their names stay unused.
    void wkt_for_rows(std::vector<std::string>& lines, statement& rows, const std::string& kind,
                      std::set<std::string>& used_names);

    // Identification.
    //
    // Fills codes (cleared first) from the tree: AUTHORITY nodes first, then
    // the name caches (also under legacy names), the datums, and for a PROJCS
    // without code its projection parameters compared with those of every
    // projected CRS on its base. Returns codes.complete; keeps no state.
    bool identify(const wkt_object& node, crs_codes& codes);
    // identify on the tree parsed from the text.
    bool identify_text(const std::string& text, crs_codes& codes);
    // Legacy geographic CRS names to the dataset's names, whole name, any case.
    static void normalize_crs_name(std::string& name);
    // The first node of the keyword (the root included) with an EPSG
    // AUTHORITY of a CRS in crs_names() takes the stored name (no prefix, no
    // case style); old_name and new_name receive both. False when there is no
    // such node or code, or its name is not quoted.
    bool restore_epsg_name(wkt_object* root, const std::string& prefix, const std::string& keyword,
                           std::string& old_name, std::string& new_name) const;
    // restore_epsg_name for GEOGCS, PROJCS, COMPD_CS and VERT_CS; names
    // (emptied first) receives each old name with its new one. Always true.
    bool collect_styled_names(wkt_object* root, std::map<std::string, std::string>& names) const;

    // Transformation WKT. A negative code asks for the reverse direction;
    // keyword_style 0 writes TRANSFORM with PARAM_MT, 1 GEOGTRAN with METHOD.
    // Where the source or target equals rotated_crs it is replaced by the
    // source of the longitude rotation that leads to it.
    std::string transformation_wkt(code_t operation_code, std::int32_t keyword_style, std::int32_t identifier_names,
                                   std::string& messages, code_t rotated_crs);
    std::string geocentric_domain_wkt(code_t operation_code, std::int32_t keyword_style, std::int32_t identifier_names,
                                      std::string& messages);
    // The library's transformation keyword of a method; "" when it has none.
    static std::string method_keyword(code_t method_code);
    // An operation under its EPSG method name, grid files as a geoid model
    // file; only a vertical offset is reversible.
    std::string operation_wkt(code_t operation_code, std::int32_t keyword_style, bool use_geographic_2d_source,
                              std::int32_t identifier_names, std::string& messages);
    // The null shift (a geocentric translation of zero) between two CRSs; ""
    // for equal codes.
    std::string geogtran_wkt(std::int32_t keyword_style, code_t source_crs_code, code_t target_crs_code,
                             std::int32_t identifier_names, std::string& messages);
    // The stored name; "" when there is none.
    std::string crs_name(code_t crs_code);

    // The writer of the SPHEROID, PRIMEM and UNIT nodes and the numbers of
    // these texts (option 0, precision 2).
    const wkt_writer& writer() const { return writer_; }

private:
    // A transformation row of the search: code, accuracy, extent, method, deprecated.
    struct operation_candidate
    {
        code_t code = 0;
        double accuracy = 0.0;
        code_t extent = 0;
        code_t method = 0;
        bool deprecated = false;
    };
    std::vector<operation_candidate> operation_candidates(code_t source, code_t target);
    // Where a live candidate of the type holds the centre of the extent, drops
    // the candidates that do not; nothing for extent 0.
    void keep_centre_holders(std::vector<operation_candidate>& candidates, code_t extent, int type);
    // deprecated tells whether the answer is a deprecated operation (the
    // only kind that passed).
    code_t best_operation(const std::vector<operation_candidate>& candidates, code_t extent, int type,
                          double threshold, bool& deprecated);
    // The live candidate whose extent covers most of the extent of interest
    // (then the lowest accuracy, then the newest); none that misses it. By
    // accuracy alone when the extent of interest cannot be measured.
    code_t widest_overlap_operation(const std::vector<operation_candidate>& candidates, code_t extent, int type,
                                    bool& deprecated);
    bool open_connection();
    void clear_dataset_caches();
    static void rebuild_method_groups();
    void init_datum_aliases();
    void load_units();
    void load_ellipsoids();
    bool load_name_code_map(name_code_map& map, const std::string& code_column, const std::string& name_column,
                            const std::string& table, const std::string& condition);
    void load_vertical_datums();
    void load_geodetic_datums();
    void load_crs_list();
    void load_longitude_rotations();
    void load_operations();
    void load_parameters();
    bool query_extent(const std::string& sql, const std::string* bound_name, code_t bound_code,
                      degree_area_of_use& out);

    std::string database_file_;
    std::map<code_t, degree_area_of_use> extent_cache_;
    wkt_writer writer_{0};

    std::map<code_t, unit_of_measure> unit_cache_;
    std::map<code_t, datum_ellipsoid> ellipsoid_cache_;
    std::map<code_t, datum_meridian> meridian_cache_;
    code_map conversion_methods_;
    code_map rotation_targets_;
    code_map rotation_sources_;
    code_name_map method_names_;
    code_name_map crs_names_;
    name_code_map meridian_by_name_;
    name_code_map ellipsoid_by_name_;
    name_code_map method_by_name_;
    name_code_map vertical_datum_by_name_;
    name_code_map geodetic_datum_by_name_;
    name_code_map unit_by_name_;
    name_code_map geographic_crs_by_name_;
    name_code_map geocentric_crs_by_name_;
    name_code_map projected_crs_by_name_;
    name_code_map compound_crs_by_name_;
    name_code_map vertical_crs_by_name_;
    std::set<code_t> geographic_crs_codes_;
    std::set<code_t> geocentric_crs_codes_;
    std::set<code_t> projected_crs_codes_;
    std::set<code_t> compound_crs_codes_;
    std::set<code_t> vertical_crs_codes_;

    std::map<std::string, std::string> legacy_datum_aliases_;
    std::map<std::string, std::string> prefixed_datum_aliases_;
    code_name_map parameter_identifiers_;
    code_name_map parameter_names_;
    std::map<std::string, std::string> parameter_keywords_;

    std::string geographic_prefix_;
    std::string projected_prefix_;
    std::string vertical_prefix_;
    std::string compound_prefix_;
    std::string datum_prefix_;
    std::int32_t naming_style_ = 0;
    std::int32_t name_case_ = 0;

    sqlite3* connection_ = nullptr;
    std::string last_error_;
    bool extents_loaded_ = false;
    bool loaded_ = false;
};

// Vertical datum and CRS codes from the free-text names other software
// writes: fixed keyword groups first, then the manager's name maps. 0 when
// nothing matches.
code_t match_vertical_crs(epsg_manager& manager, const std::string& name);
code_t vertical_datum_code_by_name(const epsg_manager& manager, const std::string& name);

// The catalogue's region of an extent name: its text before the first "-" or
// "(", trimmed; "USA - <Second>" when that is "USA" and the second piece
// begins with a capital letter.
std::string catalogue_group_name(const std::string& extent_name);

} // namespace Vyk::geo2::epsg_db
