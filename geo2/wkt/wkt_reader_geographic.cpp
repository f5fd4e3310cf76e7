// The reader of GEOGCS bodies: DATUM, SPHEROID, PRIMEM and TOWGS84.
#include "geo2/items/datum_ellipsoid.h"
#include "geo2/items/datum_meridian.h"
#include "geo2/items/unit_of_measure.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/transforms/transformation_geographic.h"
#include "geo2/transforms/transformation_matrix.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_reader_detail.h"

namespace Vyk::geo2 {

using wkt_reader_detail::child_authority;
using wkt_reader_detail::is;
using wkt_reader_detail::unwrap;

namespace {

// Whether a GEOGCS's DATUM names PROJ's null grid in a PROJ4_GRIDS extension.
bool names_null_grid(const wkt_object& geogcs)
{
    // A list such as "a.gsb,null" also reports a null grid here, but read_datum has by then
    // refused that DATUM for the grid before it, so the caller acts on this answer only when the
    // null grid comes first.
    for (const auto& datum : geogcs.child_nodes()) {
        if (!is(datum, "DATUM"))
            continue;
        for (const auto& child : datum.child_nodes())
            if (is(child, "EXTENSION") && wkt_reader_detail::proj_grids(child).null_grid)
                return true;
    }
    return false;
}

} // namespace

// Fills datum from the children in the order they are written and returns false at the first one
// that fails. A failed read can leave datum partly filled and wgs84_link already set, so neither
// is to be used after false. Only read_datum clears wgs84_link; a GEOGCS with no DATUM child
// leaves the caller's pointer as it was.
bool wkt_reader::read_geographic_cs(const wkt_object& given, geodetic_datum& datum, unit_of_measure& angular_unit,
                                    std::unique_ptr<transformation>& wgs84_link)
{
    const wkt_object& node = unwrap(given);
    if (!is(node, "GEOGCS"))
        return wkt::append_message(messages, "Not of type geog_cs.");
    if (node.value_count() > 0)
        datum.set_name(node.first_value());
    // This citation belongs to the GEOGCS as a whole. The DATUM's own goes to datum.datum_identity
    // in read_datum, so the two codes do not overwrite each other.
    authority citation;
    if (const auto* authority_node = node.child("AUTHORITY"))
        if (wkt::read_authority(*authority_node, citation))
            static_cast<geodetic_item&>(datum).set_authority(citation);

    // A missing or unreadable UNIT does not fail the read; the angular unit falls back to degrees.
    const wkt_object* unit_node = node.child("UNIT");
    if (unit_node == nullptr || !wkt::read_unit(*unit_node, angular_unit))
        angular_unit = unit_of_measure::degree();
    // Taken as an angle once, here: the datum, its projection and the
    // manager then hold the same unit, and every GEOGCS of the CRS a writer
    // makes of them names it alike ("Degree" at pi/180 is the EPSG degree).
    angular_unit = unit_of_measure::combine(angular_unit, unit_kind_angle);

    // Each DATUM or PRIMEM overwrites result, so the loop must stop at the first failure or a
    // later success would hide it.
    bool result = true;
    for (const auto& child : node.child_nodes()) {
        if (is(child, "DATUM")) {
            result = read_datum(child, datum, wgs84_link);
        } else if (is(child, "PRIMEM")) {
            datum_meridian meridian;
            result = read_prime_meridian(child, meridian);
            if (result)
                datum.meridian = meridian;
        }
        if (!result)
            break;
    }
    // PROJ's null grid takes the positions as WGS 84 ones at the same
    // longitude from Greenwich. The link works on the datum's own longitudes,
    // so it turns them by the prime meridian; WGS 84 itself needs none.
    const bool wgs84_itself =
        datum.reference_ellipsoid == datum_ellipsoid::wgs_84() && datum.meridian == datum_meridian::greenwich();
    // Must wait until the loop is over, since PRIMEM may follow DATUM and the link needs its
    // longitude. A link that read_datum made from TOWGS84 or CONCAT_MT takes precedence over the
    // null grid.
    if (result && !wgs84_link && !wgs84_itself && names_null_grid(node))
        wgs84_link = std::make_unique<transformation_geographic>(datum.meridian.longitude(), 0.0, 0.0);
    datum.set_unit(angular_unit);
    return result;
}

bool wkt_reader::read_datum(const wkt_object& given, geodetic_datum& datum, std::unique_ptr<transformation>& wgs84_link)
{
    // Cleared first, so that a link found afterwards comes from this DATUM and read_geographic_cs
    // can tell by a null pointer that the node gave none.
    wgs84_link.reset();
    const wkt_object& node = unwrap(given);
    if (!is(node, "DATUM"))
        return wkt::append_message(messages, "Not of type datum.");
    if (node.value_count() > 0)
        datum.datum_identity.set_name(node.first_value());
    authority citation;
    if (const auto* authority_node = node.child("AUTHORITY"))
        if (wkt::read_authority(*authority_node, citation))
            datum.datum_identity.set_authority(citation);

    bool result = true;
    for (const auto& child : node.child_nodes()) {
        if (is(child, "SPHEROID")) {
            // Read into a temporary, so a SPHEROID that fails leaves the datum's reference
            // ellipsoid untouched.
            datum_ellipsoid shape;
            result = read_ellipsoid(child, shape);
            if (result)
                datum.reference_ellipsoid = shape;
        } else if (is(child, "TOWGS84")) {
            result = read_towgs84(child, wgs84_link);
        } else if (is(child, "CONCAT_MT")) {
            result = read_grid_shift(child, wgs84_link);
        } else if (is(child, "EXTENSION")) {
            // GDAL's grid datum: PROJ shifts it by the grids the extension
            // names. Read without them, every point would be off by that shift.
            const auto list = wkt_reader_detail::proj_grids(child);
            // Grids listed before a null grid still count: "@a.gsb,null" is refused because of
            // a.gsb, while "@null,a.gsb" yields an empty list and passes, as nothing after the
            // null grid is collected.
            if (!list.grids.empty())
                return wkt::append_message(messages, wkt_reader_detail::grid_refusal(node, child, list.grids));
            // The null grid is linked by the GEOGCS, which knows the prime meridian.
        }
        if (!result)
            break;
    }
    return result;
}

bool wkt_reader::read_ellipsoid(const wkt_object& given, datum_ellipsoid& output)
{
    const wkt_object& node = unwrap(given);
    if (!is(node, "SPHEROID"))
        return wkt::append_message(messages, "Not of type ellipsoid.");
    // The three values are the name, the semi-major axis and a third number that is either the
    // inverse flattening or the semi-minor axis.
    if (node.value_count() < 3)
        return wkt::append_message(messages, "Not enough parameters in ellipsoid.");
    authority citation;
    bool has_authority = false;
    if (const auto* authority_node = node.child("AUTHORITY"))
        has_authority = wkt::read_authority(*authority_node, citation);

    // Axes are in metres unless the SPHEROID has a UNIT child of its own.
    unit_of_measure unit = unit_of_measure::meter();
    for (const auto& child : node.child_nodes()) {
        if (is(child, "UNIT")) {
            wkt::read_unit(child, unit);
            item_units_seen = 1;
        }
    }
    const double factor = unit.factor();
    const double a = node.value_as_double(1) * factor;
    const double third = node.value_as_double(2);
    // The size of the third value decides its meaning, tested before scaling. With 6378137 and
    // 298.257 it is an inverse flattening, a ratio that must not be multiplied by the unit; with
    // 6378137 and 6356752.3 it is the semi-minor axis and is scaled like the first.
    const ellipsoid shape = third > 1000.0 ? ellipsoid::from_axes(a, third * factor) : ellipsoid(a, third);
    output = datum_ellipsoid(node.first_value(), shape);
    output.set_unit(unit);
    if (has_authority)
        output.set_authority(citation);
    return true;
}

bool wkt_reader::read_prime_meridian(const wkt_object& given, datum_meridian& output)
{
    const wkt_object& node = unwrap(given);
    if (!is(node, "PRIMEM"))
        return wkt::append_message(messages, "Not of type meridian.");
    if (node.value_count() < 2)
        return wkt::append_message(messages, "Not enough parameters in meridian.");
    authority citation;
    bool has_authority = false;
    if (const auto* authority_node = node.child("AUTHORITY"))
        has_authority = wkt::read_authority(*authority_node, citation);
    // The longitude is in degrees unless the PRIMEM has its own UNIT child; the angular unit of
    // the enclosing GEOGCS plays no part here.
    unit_of_measure unit = unit_of_measure::degree();
    for (const auto& child : node.child_nodes()) {
        if (is(child, "UNIT")) {
            wkt::read_unit(child, unit);
            item_units_seen = 1;
        }
    }
    // The longitude is stored multiplied by the unit's factor: 2.337229 degrees becomes about
    // 0.0408 radians. The unit is kept beside it.
    output = datum_meridian(node.first_value(), node.value_as_double(1) * unit.factor());
    output.set_unit(unit);
    if (has_authority)
        output.set_authority(citation);
    return true;
}

bool wkt_reader::read_towgs84(const wkt_object& given, std::unique_ptr<transformation>& matrix)
{
    // Reset before any check, so a failed read leaves no link from an earlier TOWGS84 behind.
    matrix.reset();
    const wkt_object& node = unwrap(given);
    if (!is(node, "TOWGS84"))
        return wkt::append_message(messages, "Not of type towgs84.");
    // Exactly seven values are accepted; the short form with three shifts alone is refused.
    if (node.value_count() != 7)
        return wkt::append_message(messages, "Construction of matrix transformation from towgs84 failed.");
    // In order: three shifts in metres, three rotations in arc seconds and the scale difference in
    // parts per million, matching the units passed below.
    double v[7];
    for (unsigned i = 0; i < 7; ++i)
        v[i] = node.value_as_double(i);
    // Form 1: the Helmert form, written back as "helmert_ra".
    matrix = std::make_unique<transformation_matrix>(v[0], v[1], v[2], v[3], v[4], v[5], v[6], unit_of_measure::meter(),
                                                     unit_of_measure::arcsecond(), unit_of_measure::part_per_million(),
                                                     towgs84_position_vector, 1);
    return true;
}

// Searches the texts in order and stops at the first whose top node has the keyword and cites the
// given authority and code. Definitions nested deeper in a text are not searched.
bool wkt_reader::read_authorized_definition(const std::string& keyword, const std::string& authority_name,
                                            std::int32_t code, const std::vector<std::string>& texts, wkt_object& found)
{
    for (const auto& text : texts) {
        const wkt_object root(text);
        const wkt_object& node = unwrap(root);
        if (!node.has_keyword(keyword))
            continue;
        // Only direct children count, so the AUTHORITY inside a PRIMEM's UNIT cannot be mistaken
        // for the meridian's own code.
        for (const auto& child : node.child_nodes()) {
            if (!is(child, "AUTHORITY") || child.value_count() != 2)
                continue;
            if (child.value(0) == authority_name && child.value_as_int(1) == code) {
                // Assigned to the caller's object because node refers into root, which is
                // destroyed at the end of this pass of the loop.
                found = node;
                return true;
            }
        }
    }
    return wkt::append_message(messages, "Not enough parameters in authorized definition.");
}

bool wkt_reader::read_ellipsoid_by_authority(const std::vector<std::string>& texts, const std::string& authority_name,
                                             std::int32_t code, datum_ellipsoid& ellipsoid)
{
    wkt_object node;
    // The && keeps read_ellipsoid from running on an empty node when nothing matched; the output
    // ellipsoid is then left unchanged.
    return read_authorized_definition("SPHEROID", authority_name, code, texts, node) && read_ellipsoid(node, ellipsoid);
}

bool wkt_reader::read_prime_meridian_by_authority(const std::vector<std::string>& texts,
                                                  const std::string& authority_name, std::int32_t code,
                                                  datum_meridian& meridian)
{
    wkt_object node;
    // As with the ellipsoid, a failed search ends here with its own message and leaves meridian
    // unchanged.
    return read_authorized_definition("PRIMEM", authority_name, code, texts, node) &&
           read_prime_meridian(node, meridian);
}

} // namespace Vyk::geo2
