/*
 * Holds units as a kind and a factor to a base unit, compares them, and completes half-stated ones
 * from a table of built-in units. Each table function builds a fresh value through the
 * six-argument constructor. match_builtin calls the functions listed for the asked kind until a
 * factor agrees, and combine tries that lookup between the unit as stated and a "user defined"
 * fallback. The calls share no changing state, so their order does not matter.
 */
#include "geo2/items/unit_of_measure.h"

#include <cmath>
#include <span>

namespace Vyk::geo2 {

namespace unit_of_measure_detail {

// Kinds 11 to 14 pass as proper here and are not folded onto 1 to 4, so is_equivalent finds kinds
// 1 and 11 different although match_builtin gives both the same list.
bool is_proper_kind(unit_type_t kind) { return kind != 0 && kind != 10; }

// The factor of the US survey foot as 1200/3937 and as the decimal the table
// holds differ in the 16th digit; both name the same unit.
constexpr double us_survey_foot_tolerance = 1.0e-13;

} // namespace unit_of_measure_detail

// The magnitude is tested, not the sign: 1.0e-12 lies below unit_epsilon (about 1.57e-11) and
// becomes 1.0, while -2.0 is kept as it is.
unit_of_measure::unit_of_measure(double factor, unit_type_t kind)
    : kind_(kind), factor_(std::fabs(factor) > unit_epsilon ? factor : 1.0)
{
}

unit_of_measure::unit_of_measure(std::string name, std::string alias, unit_type_t kind, double factor,
                                 std::string authority_name, std::int32_t code)
    : authorized_alias_item(std::move(name), std::move(alias)), kind_(kind), factor_(factor)
{
    set_authority(std::move(authority_name), code);
}

unit_of_measure& unit_of_measure::operator=(const unit_of_measure& other)
{
    if (this == &other)
        return *this;
    authorized_alias_item::operator=(other);
    factor_ = other.factor_;
    if (other.kind_ != 0)
        kind_ = other.kind_;
    return *this;
}

unit_of_measure& unit_of_measure::operator=(unit_of_measure&& other) noexcept
{
    if (this == &other)
        return *this;
    authorized_alias_item::operator=(std::move(other));
    factor_ = other.factor_;
    // The kind is taken even when it is 0, unlike in the copy assignment. Assigning a temporary
    // blank unit therefore resets the kind, while assigning from a blank variable leaves it.
    kind_ = other.kind_;
    return *this;
}

bool unit_of_measure::is_defined() const { return factor_ > unit_epsilon && !name().empty(); }

bool unit_of_measure::is_equivalent(const unit_of_measure& other, double tolerance) const
{
    if (unit_of_measure_detail::is_proper_kind(kind_) && unit_of_measure_detail::is_proper_kind(other.kind_) &&
        kind_ != other.kind_)
        return false;
    return std::fabs(factor_ - other.factor_) < tolerance;
}

unit_of_measure unit_of_measure::match_builtin(const unit_of_measure& unit, unit_type_t kind)
{
    const double factor = unit.factor();
    if (!(factor > unit_epsilon))
        return unit;
    using factory = unit_of_measure (*)();
    // survey_unit and sexagesimal_dms stay out of these lists: their factors are those of the
    // metre and the degree, so a factor cannot tell them apart.
    static constexpr factory lengths[] = {meter,   millimeter, foot, us_survey_foot, nautical_mile,
                                          unknown, fathom,     yard, link};
    static constexpr factory angles[] = {radian, microradian, degree, arcminute, arcsecond, milliarcsecond, grad};
    static constexpr factory scales[] = {unity, part_per_million, part_per_billion};
    static constexpr factory times[] = {second, year};
    std::span<const factory> candidates;
    switch (kind) {
    case 1:
    case 11: candidates = lengths; break;
    case 2:
    case 12: candidates = angles; break;
    case 3:
    case 13: candidates = scales; break;
    case 4:
    case 14: candidates = times; break;
    default: return unit;
    }
    for (const factory make : candidates) {
        unit_of_measure candidate = make();
        // Foot and US survey foot lie about 6.1e-7 apart, far more than the tolerance of 1e-13, so
        // the looser test cannot take one for the other.
        const bool matches = make == us_survey_foot
                                 ? std::fabs(candidate.factor_ - factor) < unit_of_measure_detail::us_survey_foot_tolerance
                                 : candidate.factor_ == factor;
        if (matches)
            return candidate;
    }
    return unit;
}

unit_of_measure unit_of_measure::combine(const unit_of_measure& unit, unit_type_t kind)
{
    if (unit.has_authority() && !unit.alias().empty())
        return unit;
    // Without a match this is a copy of unit, so the authority test below also lets through an
    // authorised unit that merely lacks an alias. A nameless 0.3048 with kind 1 becomes the
    // built-in foot here.
    unit_of_measure match = match_builtin(unit, kind);
    if (match.has_authority())
        return match;
    if (!unit.name().empty())
        return unit;
    const double factor = std::fabs(unit.factor_) > unit_epsilon ? unit.factor_ : 1.0;
    return {"user defined", "user", kind != 0 ? kind : unit_kind_length, factor, std::string(), -1};
}

// The built-in table. The factors of the angles are pi over a whole number,
// written out so that they are the same doubles everywhere.
unit_of_measure unit_of_measure::meter() { return {"meter", "m", unit_kind_length, 1.0, "EPSG", 9001}; }
unit_of_measure unit_of_measure::millimeter() { return {"millimeter", "mm", unit_kind_length, 0.001, "EPSG", 1025}; }
unit_of_measure unit_of_measure::unknown() { return {"unknown", "??", unit_kind_length, 0.01, "EPSG", 1033}; }
unit_of_measure unit_of_measure::foot() { return {"foot", "ft", unit_kind_length, 0.3048, "EPSG", 9002}; }
unit_of_measure unit_of_measure::us_survey_foot()
{
    return {"US survey foot", "ftUS", unit_kind_length, 0.304800609601219, "EPSG", 9003};
}
unit_of_measure unit_of_measure::yard() { return {"yard", "yd", unit_kind_length, 0.9144, "EPSG", 9096}; }
unit_of_measure unit_of_measure::fathom() { return {"fathom", "fm", unit_kind_length, 1.8288, "EPSG", 9014}; }
unit_of_measure unit_of_measure::link() { return {"link", "lk", unit_kind_length, 0.201168, "EPSG", 9098}; }
unit_of_measure unit_of_measure::nautical_mile()
{
    return {"nautical mile", "NM", unit_kind_length, 1852.0, "EPSG", 9030};
}
unit_of_measure unit_of_measure::radian() { return {"radian", "rad", unit_kind_angle, 1.0, "EPSG", 9101}; }
unit_of_measure unit_of_measure::microradian()
{
    // The alias is the UTF-8 micro sign followed by rad. The hex escape ends at r because r is not
    // a hex digit; a letter from a to f in its place would be read as part of the escape.
    return {"microradian", "\xC2\xB5rad", unit_kind_angle, 1.0e-6, "EPSG", 9109};
}
unit_of_measure unit_of_measure::degree()
{
    return {"degree", "\xC2\xB0", unit_kind_angle, 0.017453292519943295, "EPSG", 9102};
}
unit_of_measure unit_of_measure::arcminute()
{
    return {"arcminute", "'", unit_kind_angle, 0.0002908882086657216, "EPSG", 9103};
}
unit_of_measure unit_of_measure::arcsecond()
{
    return {"arcsecond", "\"", unit_kind_angle, 4.84813681109536e-06, "EPSG", 9104};
}
unit_of_measure unit_of_measure::milliarcsecond()
{
    return {"milliarcsecond", "mas", unit_kind_angle, 4.8481368110953594e-09, "EPSG", 1031};
}
unit_of_measure unit_of_measure::grad() { return {"grad", "gon", unit_kind_angle, 0.015707963267948967, "EPSG", 9105}; }
// The alias is a blank rather than empty, so combine returns this unit at its first test.
unit_of_measure unit_of_measure::unity() { return {"unity", " ", unit_kind_scale, 1.0, "EPSG", 9201}; }
unit_of_measure unit_of_measure::part_per_million()
{
    return {"part per million", "ppm", unit_kind_scale, 1.0e-6, "EPSG", 9202};
}
unit_of_measure unit_of_measure::part_per_billion()
{
    return {"part per billion", "ppb", unit_kind_scale, 1.0e-9, "EPSG", 1028};
}
unit_of_measure unit_of_measure::second() { return {"second", "s", unit_kind_time, 1.0, "EPSG", 1040}; }
unit_of_measure unit_of_measure::year() { return {"year", "yr", unit_kind_time, 31556925.445, "EPSG", 1029}; }
unit_of_measure unit_of_measure::survey_unit() { return {"survey unit", "", unit_kind_length, 1.0, "Vyk", 9000}; }
// The factor is that of a whole degree and does not unpack the digits: 12.3045 means 12 degrees 30
// minutes 45 seconds, or 12.5125 degrees, so a packed value has to be unpacked before the factor
// applies.
unit_of_measure unit_of_measure::sexagesimal_dms()
{
    return {"sexagesimal dms", "dms", unit_kind_angle, 0.017453292519943295, "EPSG", 9110};
}

} // namespace Vyk::geo2
