/*
 * Supplies datum ellipsoids as values and recognises them by name, axes or code. The built-in
 * factories pass through make_builtin, builtin_list gathers them, and from_code and from_name
 * search that list, which is built anew for a lookup, so no state is shared. Recognition runs
 * through matches_words, where the mode decides whether the name, the axes or both count. A failed
 * lookup returns the undefined placeholder, so callers have to check for it.
 */
#include "geo2/items/datum_ellipsoid.h"

#include "core/string_utils.h"

namespace Vyk::geo2 {

namespace datum_ellipsoid_detail {

// Every built-in: the values, the name with the metre, the metre once more and
// the EPSG code.
datum_ellipsoid make_builtin(const char* name, const ellipsoid& values, std::int32_t code)
{
    datum_ellipsoid result(name, values);
    result.set_unit(unit_of_measure::meter());
    result.set_authority("EPSG", code);
    return result;
}

} // namespace datum_ellipsoid_detail

// Does not recurse: wgs_84 builds its value through the constructor that takes a name and an
// ellipsoid.
datum_ellipsoid::datum_ellipsoid() : datum_ellipsoid(wgs_84()) {}

datum_ellipsoid::datum_ellipsoid(std::string name, double semi_major_axis, double inverse_flattening)
    : ellipsoid(semi_major_axis, inverse_flattening), geodetic_item(std::move(name))
{
    // A virtual call in a constructor does not reach an override in a derived class; the qualified
    // name makes that plain.
    datum_ellipsoid::reset_unit();
}

datum_ellipsoid::datum_ellipsoid(std::string name, const ellipsoid& values)
    : ellipsoid(values), geodetic_item(std::move(name))
{
    datum_ellipsoid::reset_unit();
}

void datum_ellipsoid::reset_unit()
{
    unit_ = unit_of_measure::meter();
    normalize_unit();
}

void datum_ellipsoid::reset_area()
{
    area_ = default_area_of_use();
    validate_area();
}

std::string datum_ellipsoid::parameter_text(std::int32_t id) const
{
    // For WGS 84, id 7 gives b as 6356752.3142.
    switch (id) {
    case 2: return authority().name();
    case 3: return IntToString(authority().code());
    case 4: return name();
    case 6: return ToString(a(), 4);
    case 7: return ToString(b(), 4);
    case 8: return ToString(f(), 10);
    case 9: return ToString(inverse_flattening(), 10);
    case 10: return ToString(e(), 10);
    case 11: return ToString(e_prime(), 10);
    case 14: return unit_.name();
    case 15: return ToString(unit_.factor(), 15);
    default: return "unknown parameter";
    }
}

bool datum_ellipsoid::matches(const std::string& pattern, const ellipsoid& other, std::int32_t mode,
                              double tolerance) const
{
    // The pattern counts as one word, so "WGS 84" must occur with its space. Passing "WGS" and
    // "84" separately, as is_wgs84 does, also accepts "WGS84".
    return matches_words(std::vector<std::string>{pattern}, other, mode, tolerance);
}

bool datum_ellipsoid::matches_words(const std::vector<std::string>& words, const ellipsoid& other, std::int32_t mode,
                                    double tolerance) const
{
    // WGS 84 and GRS 1980 share a, and their b differs by only about 0.000105 m. That is just
    // beyond the 1e-4 of mode 0, but a tolerance of 0.001 in mode 3 accepts one for the other, and
    // then only a mode with the name test tells them apart.
    switch (mode) {
    case 0: return ellipsoid::operator==(other);
    case 3: return axes_within(other, tolerance);
    case 2: return ContainsStrings(name(), words, true, true);
    default: return ContainsStrings(name(), words, true, true) && axes_within(other, tolerance);
    }
}

bool datum_ellipsoid::is_wgs84(std::int32_t mode, double tolerance) const
{
    return matches_words({"WGS", "84"}, wgs_84(), mode, tolerance);
}

bool datum_ellipsoid::is_grs80(std::int32_t mode, double tolerance) const
{
    return matches_words({"GRS", "80"}, grs_1980(), mode, tolerance);
}

datum_ellipsoid datum_ellipsoid::undefined(std::string name)
{
    return datum_ellipsoid(std::move(name), ellipsoid::undefined());
}

datum_ellipsoid datum_ellipsoid::wgs_84()
{
    return datum_ellipsoid_detail::make_builtin("WGS 84", ellipsoid(6378137.0, 298.257223563), 7030);
}
datum_ellipsoid datum_ellipsoid::grs_1980()
{
    return datum_ellipsoid_detail::make_builtin("GRS 1980", ellipsoid(6378137.0, 298.257222101), 7019);
}
datum_ellipsoid datum_ellipsoid::airy_1830()
{
    return datum_ellipsoid_detail::make_builtin("Airy 1830", ellipsoid(6377563.396, 299.3249646), 7001);
}
datum_ellipsoid datum_ellipsoid::airy_modified_1849()
{
    return datum_ellipsoid_detail::make_builtin("Airy Modified 1849", ellipsoid(6377340.189, 299.3249646), 7002);
}
datum_ellipsoid datum_ellipsoid::bessel_1841()
{
    return datum_ellipsoid_detail::make_builtin("Bessel 1841", ellipsoid(6377397.155, 299.1528128), 7004);
}
datum_ellipsoid datum_ellipsoid::clarke_1866()
{
    // Given by both axes, so the second number is b and not 1/f; the inverse flattening follows as
    // 6378206.4 / 21622.6, about 294.9787.
    return datum_ellipsoid_detail::make_builtin("Clarke 1866", ellipsoid::from_axes(6378206.4, 6356583.8), 7008);
}
datum_ellipsoid datum_ellipsoid::clarke_1880_ign()
{
    return datum_ellipsoid_detail::make_builtin("Clarke 1880 (IGN)", ellipsoid::from_axes(6378249.2, 6356515.0),
                                                7011);
}
datum_ellipsoid datum_ellipsoid::clarke_1880_rgs()
{
    return datum_ellipsoid_detail::make_builtin("Clarke 1880 (RGS)", ellipsoid(6378249.145, 293.465), 7012);
}
datum_ellipsoid datum_ellipsoid::clarke_1880_arc()
{
    // Shares a with the RGS variant; the slightly different 1/f moves b by only about 0.097 m, so
    // an axis test with a tolerance of 0.1 cannot separate the two.
    return datum_ellipsoid_detail::make_builtin("Clarke 1880 (Arc)", ellipsoid(6378249.145, 293.4663077), 7013);
}
datum_ellipsoid datum_ellipsoid::everest_1830_1967()
{
    return datum_ellipsoid_detail::make_builtin("Everest 1830 (1967 Definition)", ellipsoid(6377298.556, 300.8017),
                                                7016);
}
datum_ellipsoid datum_ellipsoid::international_1924()
{
    return datum_ellipsoid_detail::make_builtin("International 1924", ellipsoid(6378388.0, 297.0), 7022);
}
datum_ellipsoid datum_ellipsoid::krassowsky_1940()
{
    return datum_ellipsoid_detail::make_builtin("Krassowsky 1940", ellipsoid(6378245.0, 298.3), 7024);
}

std::vector<datum_ellipsoid> datum_ellipsoid::builtin_list()
{
    return {wgs_84(),          grs_1980(),          airy_1830(),         airy_modified_1849(),
            bessel_1841(),     clarke_1866(),       clarke_1880_ign(),   clarke_1880_rgs(),
            clarke_1880_arc(), everest_1830_1967(), international_1924(), krassowsky_1940()};
}

datum_ellipsoid datum_ellipsoid::from_code(std::int32_t code)
{
    // Codes of 0 or below skip the search and go straight to the placeholder.
    if (code > 0) {
        for (const datum_ellipsoid& candidate : builtin_list()) {
            if (candidate.authority().code() == code)
                return candidate;
        }
    }
    return undefined(std::string());
}

datum_ellipsoid datum_ellipsoid::from_name(const std::string& name)
{
    if (name.empty())
        return undefined(name);
    // These word tests come before the list search because a spelling such as "WGS84" or "GRS80"
    // does not contain the full built-in name. A name that fits both tests is taken as WGS 84.
    if (ContainsStrings(name, {"WGS", "84"}, true, true))
        return wgs_84();
    if (ContainsStrings(name, {"GRS", "80"}, true, true))
        return grs_1980();
    // Realisations of the international terrestrial frame and their regional
    // fixings sit on GRS 1980.
    if (Contains(name, "ITRF", true) || Contains(name, "ETRS", true) || Contains(name, "ETRF", true) ||
        ContainsStrings(name, {"NAD", "83"}, true, true))
        return grs_1980();
    // The given name must contain the whole built-in name: "Bessel 1841 (modified)" finds Bessel
    // 1841, while plain "Clarke 1880" lacks the bracketed part and ends as the placeholder.
    for (const datum_ellipsoid& candidate : builtin_list()) {
        if (Contains(name, candidate.name(), true))
            return candidate;
    }
    return undefined(name);
}

} // namespace Vyk::geo2
