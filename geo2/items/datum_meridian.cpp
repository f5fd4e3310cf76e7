/*
 * Builds prime meridians and finds them again by code or name. A built-in passes through one
 * helper that constructs the value from a longitude in radians and then adds its unit and
 * authority; most start as packed degrees, minutes and seconds, which are converted first. Both
 * lookups walk a freshly built list in order and return a copy of the first hit, or a meridian at
 * 2 pi when nothing matches.
 */
#include "geo2/items/datum_meridian.h"

#include "core/string_utils.h"
#include "geo2/items/dms_angle.h"

#include <cmath>

namespace Vyk::geo2 {

namespace datum_meridian_detail {

// Degrees per radian, the divisor the built-in longitudes are converted with.
constexpr double degrees_per_radian = 57.29577951308232;

datum_meridian make_builtin(const char* name, double longitude, const unit_of_measure& unit, const char* authority_name,
                            std::int32_t code)
{
    // The constructor sets the degree, so the stated unit has to follow it or it would be
    // overwritten.
    datum_meridian result(name, longitude);
    result.set_unit(unit);
    result.set_authority(authority_name, code);
    return result;
}

// A row stated in packed sexagesimal degrees (D.MMSSsss), authority EPSG.
datum_meridian make_dms_builtin(const char* name, double packed_dms, std::int32_t code,
                                const char* authority_name = "EPSG")
{
    // For Lisbon, -9.0754862 reads as 9 deg 07 min 54.862 s west, that is -9.1319061 degrees,
    // stored as about -0.1593818 rad. The unit only records the notation and takes no part in this
    // conversion.
    return make_builtin(name, dms_to_degrees(packed_dms) / degrees_per_radian, unit_of_measure::sexagesimal_dms(),
                        authority_name, code);
}

} // namespace datum_meridian_detail

bool prime_meridian::operator==(const prime_meridian& other) const
{
    // The trip through degrees can change the last bits of the other longitude but not of this
    // one, so swapping the operands can matter for a difference right at the limit.
    const double other_longitude =
        other.longitude_ * datum_meridian_detail::degrees_per_radian / datum_meridian_detail::degrees_per_radian;
    return std::fabs(longitude_ - other_longitude) < unit_epsilon;
}

bool prime_meridian::longitude_within(const prime_meridian& other, double tolerance) const
{
    // Strict, so a tolerance of 0 is false even for equal longitudes. The difference is not
    // wrapped: 0 and 2 pi count as a full turn apart.
    return tolerance > std::fabs(longitude_ - other.longitude_);
}

// Does not recurse, because greenwich() builds its value with the name and longitude constructor.
datum_meridian::datum_meridian() : datum_meridian(greenwich()) {}

datum_meridian::datum_meridian(std::string name, double longitude)
    : prime_meridian(longitude), geodetic_item(std::move(name))
{
    datum_meridian::reset_unit();
}

datum_meridian::datum_meridian(std::string name, const prime_meridian& meridian)
    : datum_meridian(std::move(name), meridian.longitude())
{
}

void datum_meridian::reset_unit()
{
    unit_ = unit_of_measure::degree();
    normalize_unit();
}

void datum_meridian::reset_area()
{
    area_ = default_area_of_use();
    validate_area();
}

std::string datum_meridian::parameter_text(std::int32_t id) const
{
    switch (id) {
    case 2: return authority().name();
    case 3: return IntToString(authority().code());
    case 12: return name();
    // Always radians, not scaled by the factor of id 15: Paris gives 0.0407923444 although its
    // unit is the grad.
    case 13: return ToString(longitude(), 10);
    case 14: return unit_.name();
    case 15: return ToString(unit_.factor(), 15);
    default: return "unknown parameter";
    }
}

datum_meridian datum_meridian::undefined(std::string name)
{
    // No flag marks the undefined state, only this longitude. As comparisons do not wrap, it stays
    // different from Greenwich at 0.
    return datum_meridian(std::move(name), 6.283185307179586);
}

datum_meridian datum_meridian::greenwich()
{
    return datum_meridian_detail::make_builtin("Greenwich", 0.0, unit_of_measure::degree(), "EPSG", 8901);
}
datum_meridian datum_meridian::lisbon() { return datum_meridian_detail::make_dms_builtin("Lisbon", -9.0754862, 8902); }
datum_meridian datum_meridian::paris()
{
    // 2.5969213 grad, given in radians.
    return datum_meridian_detail::make_builtin("Paris", 0.04079234439015428, unit_of_measure::grad(), "EPSG", 8903);
}
datum_meridian datum_meridian::bogota() { return datum_meridian_detail::make_dms_builtin("Bogota", -74.04513, 8904); }
datum_meridian datum_meridian::madrid() { return datum_meridian_detail::make_dms_builtin("Madrid", -3.411658, 8905); }
datum_meridian datum_meridian::rome() { return datum_meridian_detail::make_dms_builtin("Rome", 12.27084, 8906); }
datum_meridian datum_meridian::bern() { return datum_meridian_detail::make_dms_builtin("Bern", 7.26225, 8907); }
datum_meridian datum_meridian::jakarta()
{
    return datum_meridian_detail::make_dms_builtin("Jakarta", 106.482779, 8908);
}
// 100 * 17.4 falls just short of 1740 in floating point; dms_to_degrees corrects that, so this is
// 17 deg 40 min west (-17.6666667), not 39 minutes and 60 seconds.
datum_meridian datum_meridian::ferro() { return datum_meridian_detail::make_dms_builtin("Ferro", -17.4, 8909); }
datum_meridian datum_meridian::brussels()
{
    return datum_meridian_detail::make_dms_builtin("Brussels", 4.220471, 8910);
}
datum_meridian datum_meridian::stockholm()
{
    return datum_meridian_detail::make_dms_builtin("Stockholm", 18.03298, 8911);
}
datum_meridian datum_meridian::athens() { return datum_meridian_detail::make_dms_builtin("Athens", 23.4258815, 8912); }
datum_meridian datum_meridian::oslo() { return datum_meridian_detail::make_dms_builtin("Oslo", 10.43225, 8913); }
// 2 deg 20 min 13.95 s is 2.3372083 degrees against 2.3372292 for paris(). The gap of about 3.6e-7
// rad is far above unit_epsilon, so the two compare unequal.
datum_meridian datum_meridian::paris_rgs()
{
    return datum_meridian_detail::make_dms_builtin("Paris RGS", 2.201395, 8914);
}
datum_meridian datum_meridian::copenhagen()
{
    return datum_meridian_detail::make_dms_builtin("Copenhagen", 12.34399, 1026);
}
datum_meridian datum_meridian::amsterdam()
{
    return datum_meridian_detail::make_dms_builtin("Amsterdam", 4.530195, 8920, "Vyk");
}

std::vector<datum_meridian> datum_meridian::builtin_list()
{
    // The order matters to from_name, which stops at the first match.
    return {greenwich(), lisbon(),    paris(),  bogota(), madrid(), rome(),      bern(),       jakarta(),
            ferro(),     brussels(), stockholm(), athens(), oslo(),  paris_rgs(), copenhagen(), amsterdam()};
}

datum_meridian datum_meridian::from_code(std::int32_t code)
{
    // Rejects most foreign codes before the list is built. Copenhagen's 1026 lies outside the
    // range and needs its own test; 8915 to 8919 pass but match no entry and end as undefined.
    if ((code > 8900 && code <= 8920) || code == 1026) {
        for (const datum_meridian& candidate : builtin_list()) {
            if (candidate.authority().code() == code)
                return candidate;
        }
    }
    return undefined(std::string());
}

datum_meridian datum_meridian::from_name(const std::string& name)
{
    if (!name.empty()) {
        for (const datum_meridian& candidate : builtin_list()) {
            // The given name must contain the built-in one, not the reverse: "Greenwich meridian"
            // finds Greenwich, "Green" does not.
            if (Contains(name, candidate.name(), true))
                return candidate;
        }
    }
    return undefined(name);
}

} // namespace Vyk::geo2
