/*
 * Builds named spheres and finds them by code or name. The built-ins share a helper that
 * constructs the sphere in metres and then replaces unit and authority, leaving the radius number
 * as given. The code lookup scans the built-in list, while the name lookup tries common
 * abbreviations before that scan; both fall back to a sphere of radius -1.
 */
#include "geo2/items/datum_sphere.h"

#include "core/string_utils.h"

#include <cmath>

namespace Vyk::geo2 {

namespace datum_sphere_detail {

datum_sphere make_builtin(const char* name, double radius, const unit_of_measure& unit, const char* authority_name,
                          std::int32_t code)
{
    datum_sphere result(name, sphere(radius));
    result.set_unit(unit);
    result.set_authority(authority_name, code);
    return result;
}

} // namespace datum_sphere_detail

// An absolute limit in the radius's own number, whatever the unit. Two undefined spheres compare
// equal even when their names differ.
bool sphere::operator==(const sphere& other) const { return std::fabs(radius_ - other.radius_) < 1.0e-4; }

datum_sphere::datum_sphere(std::string name, double radius) : sphere(radius), geodetic_item(std::move(name))
{
    datum_sphere::reset_unit();
}

datum_sphere::datum_sphere(std::string name, const sphere& values) : datum_sphere(std::move(name), values.radius()) {}

void datum_sphere::reset_unit()
{
    unit_ = unit_of_measure::meter();
    normalize_unit();
}

void datum_sphere::reset_area()
{
    area_ = default_area_of_use();
    validate_area();
}

std::string datum_sphere::parameter_text(std::int32_t id) const
{
    switch (id) {
    case 2: return authority().name();
    case 3: return IntToString(authority().code());
    // The name has id 4 here, while datum_meridian uses 12, an id that is unknown for a sphere.
    case 4: return name();
    case 6:
    // A sphere has one radius, so both ids give the same text, not scaled by the unit factor.
    case 7: return ToString(radius(), 4);
    case 8:
    case 9:
    case 10:
    case 11: return "0.0";
    case 14: return unit_.name();
    case 15: return ToString(unit_.factor(), 15);
    default: return "unknown parameter";
    }
}

datum_sphere datum_sphere::undefined(std::string name) { return datum_sphere(std::move(name), -1.0); }

datum_sphere datum_sphere::earth()
{
    return datum_sphere_detail::make_builtin("Earth", 6371000.0, unit_of_measure::meter(), "EPSG", 7035);
}
datum_sphere datum_sphere::grs_1980()
{
    return datum_sphere_detail::make_builtin("GRS 1980", 6371007.0, unit_of_measure::meter(), "EPSG", 7048);
}
datum_sphere datum_sphere::wgs_1984()
{
    return datum_sphere_detail::make_builtin("WGS 1984", 6378137.0, unit_of_measure::meter(), "EPSG", 7059);
}
datum_sphere datum_sphere::nautical()
{
    return datum_sphere_detail::make_builtin("Nautical", 6366707.0, unit_of_measure::nautical_mile(), "Vyk", 9999);
}

std::vector<datum_sphere> datum_sphere::builtin_list() { return {earth(), grs_1980(), wgs_1984(), nautical()}; }

datum_sphere datum_sphere::from_code(std::int32_t code)
{
    // Built-in codes are all positive, so other values skip building the list. The authority name
    // is not compared: 9999 finds the nautical sphere.
    if (code > 0) {
        for (const datum_sphere& candidate : builtin_list()) {
            if (candidate.authority().code() == code)
                return candidate;
        }
    }
    return undefined(std::string());
}

datum_sphere datum_sphere::from_name(const std::string& name)
{
    if (name.empty())
        return undefined(name);
    // Comes before the list scan because "WGS 84" does not contain the full name "WGS 1984". A
    // name that also mentions GRS 80 still ends here.
    if (ContainsStrings(name, {"WGS", "84"}, true, true))
        return wgs_1984();
    if (ContainsStrings(name, {"GRS", "80"}, true, true) || Contains(name, "ITRF", true))
        return grs_1980();
    // Reached by names without those abbreviations, such as one containing "Earth" or "Nautical".
    for (const datum_sphere& candidate : builtin_list()) {
        if (Contains(name, candidate.name(), true))
            return candidate;
    }
    return undefined(name);
}

} // namespace Vyk::geo2
