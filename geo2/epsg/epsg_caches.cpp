// The reference tables read whole when a dataset file is opened, and the
// lookups that answer from them.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/epsg_statement.h"
#include "geo2/items/dms_angle.h"

#include <cmath>

namespace Vyk::geo2::epsg_db {

namespace {

// Key of the name maps: the lower-case identifier.
std::string name_key(const std::string& name)
{
    // Loaders and lookups have to build their keys in this same style, or a stored name would not
    // be found again. code_from_name relies on it too when it calls to_identifier with style 2.
    return identifier_of(name, 2);
}

unit_type_t unit_kind_of(const std::string& type)
{
    // The first letter decides, in lower case as the dataset writes it. An empty type is mapped to
    // '\0' so that it falls to the default instead of being indexed.
    switch (type.empty() ? '\0' : type[0]) {
    case 'a': return unit_kind_angle;
    case 'l': return unit_kind_length;
    case 's': return unit_kind_scale;
    case 't': return unit_kind_time;
    default: return unit_kind_none;
    }
}

constexpr double degrees_per_radian = 57.29577951308232;

} // namespace

// Has to run before load_ellipsoids, which takes the factors of the axis units from unit_cache_.
void epsg_manager::load_units()
{
    if (!connection_)
        return;
    // Rates are recognised by the word "per" in their target unit's name;
    // testing the target, not the unit itself, keeps scales such as ppm out.
    statement units(*this, "SELECT uom_code, unit_of_meas_name, unit_of_meas_type, factor_b, factor_c, "
                           "target_uom_code IN (SELECT uom_code FROM epsg_unitofmeasure "
                           "WHERE unit_of_meas_name LIKE '% per %') "
                           "FROM epsg_unitofmeasure;");
    while (units.step()) {
        const code_t code = units.code(0);
        if (code == 0)
            continue;
        const std::string name = units.text(1);
        unit_type_t kind = unit_kind_of(units.text(2));
        // A rate is stored as its base kind plus 10. A unit of no known kind is left at none,
        // since adding 10 would turn it into a kind that means something else.
        if (units.code(5) != 0 && kind != unit_kind_none)
            kind += 10;
        double factor = 1.0;
        const double factor_c = units.number(4);
        // The factor to the target unit is the quotient of the two columns: the US survey foot,
        // with 12 and 39.37, gives 0.3048006 metres. A factor_c of practically zero leaves the
        // factor at 1 instead of dividing by it.
        if (std::fabs(factor_c) > unit_epsilon)
            factor = units.number(3) / factor_c;
        const unit_of_measure value(name, {}, kind, factor, "EPSG", static_cast<std::int32_t>(code));
        unit_cache_[code] = value; // a kind of 0 keeps the entry's kind

        // The name is stored as the dataset spells it, not through name_key as for ellipsoids and
        // meridians. Where a name repeats, the later row's code stays.
        unit_by_name_[name] = code;
    }
}

// Fills the ellipsoid caches and then the prime meridian caches. The ellipsoid half needs the
// units loaded first: with an empty unit_cache_ it would skip all rows, because an axis length
// means nothing without its unit's factor. The meridian half handles its units itself and does not
// depend on that.
void epsg_manager::load_ellipsoids()
{
    if (!connection_)
        return;
    // By position: the published column order of the table.
    statement ellipsoids(*this, "SELECT * FROM epsg_ellipsoid;");
    while (ellipsoids.step()) {
        const code_t code = ellipsoids.code(0);
        if (code == 0)
            continue;
        const auto unit = unit_cache_.find(ellipsoids.code(3));
        if (unit == unit_cache_.end())
            continue;
        const std::string name = ellipsoids.text(1);
        const double factor = unit->second.factor();
        const double a = ellipsoids.number(2) * factor;
        const double b = ellipsoids.number(5) * factor;
        const double inverse_flattening = ellipsoids.number(4);
        // The shape comes from the inverse flattening where the row has one. A value of 0 there
        // sends the row to the second form, which derives the shape from both axes; this also
        // covers a sphere, where a equals b. The inverse flattening has no unit, so only the axes
        // were scaled.
        datum_ellipsoid value = inverse_flattening != 0.0 || std::isnan(inverse_flattening)
                                    ? datum_ellipsoid(name, a, inverse_flattening)
                                    : datum_ellipsoid(name, geo2::ellipsoid::from_axes(a, b));
        value.set_authority("EPSG", static_cast<std::int32_t>(code));
        ellipsoid_cache_.insert_or_assign(code, std::move(value));
        ellipsoid_by_name_[name_key(name)] = code;
    }

    statement meridians(*this, "SELECT prime_meridian_code,prime_meridian_name,greenwich_longitude,uom_code "
                               "FROM epsg_primemeridian;");
    while (meridians.step()) {
        const code_t code = meridians.code(0);
        if (code == 0)
            continue;
        double degrees = meridians.number(2);
        // Brings the longitude to decimal degrees before the single conversion to radians below. A
        // unit code without a case is taken as degrees already.
        switch (meridians.code(3)) {
        case 9105: // grad
            // A full circle is 400 grads or 360 degrees, hence 0.9: the Paris meridian at
            // 2.5969213 grads becomes 2.33722917 degrees.
            degrees *= 0.9;
            break;
        case 9110: // sexagesimal degree
            // No nudge of the stored value: dms_to_degrees already reads a
            // minute just short of a whole number as that number, and a nudge
            // would only move the result (-17.4 would give -17.666666666666686).
            degrees = dms_to_degrees(degrees);
            break;
        default: break;
        }
        std::string name = meridians.text(1);
        to_identifier(name, 0);
        datum_meridian value(name, degrees / degrees_per_radian);
        value.set_authority("EPSG", static_cast<std::int32_t>(code));
        meridian_cache_.insert_or_assign(code, std::move(value));
        meridian_by_name_[name_key(name)] = code;
    }
}

// Adds to the map without clearing it, so a name met twice ends with the later row's code. The
// result tells whether the query could be prepared; a query without rows still answers true. The
// column, table and condition strings become SQL as they are, so they must be fixed fragments like
// those passed below.
bool epsg_manager::load_name_code_map(name_code_map& map, const std::string& code_column,
                                      const std::string& name_column, const std::string& table,
                                      const std::string& condition)
{
    if (!connection_)
        return false;
    std::string sql = "SELECT " + code_column + "," + name_column + " FROM " + table;
    if (!condition.empty())
        sql += " WHERE " + condition;
    sql += ";";
    statement rows(*this, sql);
    if (!rows.ok())
        return false;
    while (rows.step()) {
        const std::string name = rows.text(1);
        if (!name.empty())
            map[name_key(name)] = rows.code(0);
    }
    return true;
}

void epsg_manager::load_vertical_datums()
{
    load_name_code_map(vertical_datum_by_name_, "datum_code", "datum_name", "epsg_datum", "datum_type='vertical'");
}

void epsg_manager::load_geodetic_datums()
{
    // Ensembles carry a datum_type of their own, so asking for 'geodetic' alone would leave them
    // out of the name lookup.
    load_name_code_map(geodetic_datum_by_name_, "datum_code", "datum_name", "epsg_datum",
                       "datum_type IN ('geodetic','ensemble')");
}

// Reads the CRS table once and sorts it by kind: a name map that prefers live entries and a set of
// codes that includes deprecated ones. The names by code are kept for all rows, whatever their
// kind.
void epsg_manager::load_crs_list()
{
    if (!connection_)
        return;
    statement rows(*this, "SELECT coord_ref_sys_code,coord_ref_sys_name,coord_ref_sys_kind,deprecated "
                          "FROM epsg_coordinatereferencesystem;");
    if (!rows.ok())
        return;
    // Code 0 gets an empty name, so code_from_name with base code 0 finds an entry and goes on to
    // build a key instead of stopping there.
    crs_names_[0] = std::string();
    // The dataset keeps a deprecated CRS under the name of the live one that
    // replaced it, often with a higher code: a name answers the live CRS.
    std::set<std::pair<const name_code_map*, std::string>> live_names;
    // The map's address is part of the pair, so a live projected CRS does not shut out a
    // deprecated vertical one of the same name. Row order does not matter between live and
    // deprecated: with live 50 and deprecated 100 under one name, 50 either overwrites 100 or
    // keeps it out. Between two live rows the later one stays.
    const auto map_name = [&](name_code_map& map, const std::string& key, code_t code, bool deprecated) {
        if (deprecated && live_names.count({&map, key}) != 0)
            return;
        map[key] = code;
        if (!deprecated)
            live_names.insert({&map, key});
    };
    while (rows.step()) {
        const code_t code = rows.code(0);
        const std::string name = rows.text(1);
        crs_names_[code] = name;
        if (name.empty())
            continue;
        std::string key = name_key(name);
        const std::string kind = rows.text(2);
        const bool deprecated = rows.code(3) != 0;
        if (kind == "geographic 2D") {
            map_name(geographic_crs_by_name_, key, code, deprecated);
            geographic_crs_codes_.insert(code);
        } else if (kind == "geographic 3D") {
            // The code is noted but the name is not mapped, because a 3D CRS usually shares its
            // name with the 2D one: "WGS 84" is both 4326 and 4979, and the name has to keep
            // answering the 2D code.
            geographic_crs_codes_.insert(code);
        } else if (kind == "geocentric") {
            // Drops the 11 characters of the suffix from the key, so a geocentric CRS is found
            // under the plain name of its system. crs_names_ keeps the full name.
            const auto at = key.find("_geocentric");
            if (at != std::string::npos)
                key.erase(at, 11);
            map_name(geocentric_crs_by_name_, key, code, deprecated);
            geocentric_crs_codes_.insert(code);
        } else if (kind == "projected") {
            map_name(projected_crs_by_name_, key, code, deprecated);
            projected_crs_codes_.insert(code);
        } else if (kind == "vertical") {
            map_name(vertical_crs_by_name_, key, code, deprecated);
            vertical_crs_codes_.insert(code);
        } else if (kind == "compound") {
            map_name(compound_crs_by_name_, key, code, deprecated);
            compound_crs_codes_.insert(code);
        }
    }
}

void epsg_manager::load_longitude_rotations()
{
    if (!connection_)
        return;
    // 9601, Longitude rotation, relates a CRS on another prime meridian to its
    // Greenwich twin.
    statement rows(*this, "SELECT source_crs_code,target_crs_code FROM epsg_coordoperation "
                          "WHERE coord_op_method_code=9601;");
    while (rows.step()) {
        const code_t source = rows.code(0);
        const code_t target = rows.code(1);
        if (target == 0)
            continue;
        // The pair is stored in both directions. Where several sources rotate to one target, the
        // reverse map holds the last one read, while the forward map still has them all.
        rotation_targets_[source] = target;
        rotation_sources_[target] = source;
    }
}

void epsg_manager::load_operations()
{
    if (!connection_)
        return;
    // The join repeats a conversion once for each of its usages, which just writes the same method
    // again. A conversion without a usage row does not get in, and wkt_for_rows then tests it as
    // method 0.
    statement conversions(*this, "SELECT coord_op_code,extent_code,coord_op_method_code FROM epsg_coordoperation "
                                 "JOIN epsg_usage ON object_code = coord_op_code "
                                 "AND object_table_name = 'epsg_coordoperation' "
                                 "WHERE coord_op_type='conversion';");
    while (conversions.step()) {
        const code_t code = conversions.code(0);
        if (code != 0)
            conversion_methods_[code] = conversions.code(2);
    }

    statement methods(*this, "SELECT coord_op_method_code,coord_op_method_name FROM epsg_coordoperationmethod;");
    while (methods.step()) {
        const code_t code = methods.code(0);
        if (code == 0)
            continue;
        const std::string name = methods.text(1);
        method_names_[code] = name;
        method_by_name_[name_key(name)] = code;
    }
}

void epsg_manager::load_parameters()
{
    if (!connection_)
        return;
    statement rows(*this, "SELECT parameter_code,parameter_name FROM epsg_coordoperationparam");
    while (rows.step()) {
        const code_t code = rows.code(0);
        if (code == 0)
            continue;
        const std::string name = rows.text(1);
        parameter_names_[code] = name;
        parameter_identifiers_[code] = identifier_of(name, 4);
    }
}

// On a miss this changes the output's authority to EPSG code 0, whereas ellipsoid and
// prime_meridian leave their output untouched.
bool epsg_manager::unit(code_t code, unit_of_measure& out) const
{
    const auto found = unit_cache_.find(code);
    if (found == unit_cache_.end()) {
        out.set_authority("EPSG", 0);
        return false;
    }
    out = found->second;
    return true;
}

bool epsg_manager::ellipsoid(code_t code, const std::string& name, datum_ellipsoid& out) const
{
    // The name is consulted only when no code is given. A nonzero code that is not in the cache
    // fails, even if the name would have matched.
    if (code == 0) {
        code = ellipsoid_code(name);
        if (code == 0)
            return false;
    }
    const auto found = ellipsoid_cache_.find(code);
    if (found == ellipsoid_cache_.end())
        return false;
    out = found->second;
    return true;
}

bool epsg_manager::prime_meridian(code_t code, const std::string& name, datum_meridian& out) const
{
    // Same precedence as in ellipsoid: a nonzero code decides alone, and the name serves only for
    // code 0.
    if (code == 0) {
        code = prime_meridian_code(name);
        if (code == 0)
            return false;
    }
    const auto found = meridian_cache_.find(code);
    if (found == meridian_cache_.end())
        return false;
    out = found->second;
    return true;
}

code_t epsg_manager::ellipsoid_code(const std::string& name) const
{
    const auto found = ellipsoid_by_name_.find(name_key(name));
    return found == ellipsoid_by_name_.end() ? 0 : found->second;
}

code_t epsg_manager::prime_meridian_code(const std::string& name) const
{
    const auto found = meridian_by_name_.find(name_key(name));
    return found == meridian_by_name_.end() ? 0 : found->second;
}

code_t epsg_manager::lookup_code(const name_code_map& map, const std::string& name) const
{
    // The maps live in memory, yet without an open connection the answer is 0 as well.
    if (name.empty() || !connection_)
        return 0;
    // The tests run in this order and each works on what the previous one left, so "GG_D_X" ends
    // as "X". "GCS_WGS_84" passes the first test unchanged because its third character is 'S', and
    // loses its prefix in the last one. The size checks keep a bare prefix from becoming an empty
    // key.
    std::string key = name;
    // The prefixes of naming style 1 ("GG_", "GP_", ...), then "D_" and "GCS_".
    if (key.size() > 3 && key[0] == 'G' && key[2] == '_')
        key.erase(0, 3);
    if (key.size() > 2 && key.compare(0, 2, "D_") == 0)
        key.erase(0, 2);
    if (key.size() > 4 && key.compare(0, 4, "GCS_") == 0)
        key.erase(0, 4);
    const auto found = map.find(name_key(key));
    return found == map.end() ? 0 : found->second;
}

code_t epsg_manager::find_code_by_name(const std::string& name) const
{
    // The order settles names that occur in several kinds. Geocentric comes last because its keys
    // lost their suffix on loading and can equal those of a geographic CRS, which should win. A
    // geographic 3D CRS is in none of these maps.
    for (const name_code_map* map : {&geographic_crs_by_name_, &projected_crs_by_name_, &compound_crs_by_name_,
                                     &vertical_crs_by_name_, &geocentric_crs_by_name_}) {
        if (const code_t code = lookup_code(*map, name))
            return code;
    }
    return 0;
}

} // namespace Vyk::geo2::epsg_db
