#pragma once
// Units of measure of the geodesy library: an authorised, aliased name plus a
// kind and the factor to the base unit of that kind (metre, radian, unity,
// second). A value in unit A converts to unit B as value * A.factor / B.factor.
// Values are held in base units elsewhere; a unit only names how a value was
// stated. No operation here fails except by running out of memory while
// copying a string (std::bad_alloc).
#include "geo2/items/named_items.h"

#include <cstdint>
#include <string>

namespace Vyk::geo2 {

// Kind of a unit: 0 none, 1 length, 2 angle, 3 scale, 4 time. The values 10
// to 14 may stand in a kind: 10 matches any kind in is_equivalent, 11 to 14
// select the same built-in lists as 1 to 4 in match_builtin.
using unit_type_t = std::int32_t;
inline constexpr unit_type_t unit_kind_none = 0;
inline constexpr unit_type_t unit_kind_length = 1;
inline constexpr unit_type_t unit_kind_angle = 2;
inline constexpr unit_type_t unit_kind_scale = 3;
inline constexpr unit_type_t unit_kind_time = 4;

// 0.1 mm on a sphere of radius 6 371 007 m: a factor counts as given only when
// its magnitude exceeds this, and two factors (or two longitudes in radians)
// closer than this are equal.
inline constexpr double unit_epsilon = 1.0e-4 / 6371007.0;

class unit_of_measure : public authorized_alias_item
{
public:
    // The blank unit the readers fill: factor 1.0, kind 0, no name, no authority.
    unit_of_measure() = default;
    // No name and no authority; the factor is taken when its magnitude exceeds
    // unit_epsilon (1.0 otherwise, NaN included), the kind as given.
    unit_of_measure(double factor, unit_type_t kind);
    unit_of_measure(std::string name, std::string alias, unit_type_t kind, double factor, std::string authority_name,
                    std::int32_t code);

    unit_of_measure(const unit_of_measure&) = default;
    unit_of_measure(unit_of_measure&&) = default;
    // Copies name, alias, authority and factor; the kind only when the source's
    // kind is non-zero (a kind-0 source leaves the target's kind).
    unit_of_measure& operator=(const unit_of_measure& other);
    // Moves the texts and copies code, kind and factor without exception.
    unit_of_measure& operator=(unit_of_measure&& other) noexcept;

    unit_type_t kind() const { return kind_; }
    void set_kind(unit_type_t kind) { kind_ = kind; }
    double factor() const { return factor_; }
    void set_factor(double factor) { factor_ = factor; }

    // A factor above unit_epsilon and a name.
    bool is_defined() const;

    // False when both kinds are proper kinds (neither 0 nor 10) and differ;
    // otherwise whether the factors differ by strictly less than the tolerance.
    bool is_equivalent(const unit_of_measure& other, double tolerance = unit_epsilon) const;

    // The built-in unit of the list chosen by kind (1/11 length, 2/12 angle,
    // 3/13 scale, 4/14 time) whose factor equals unit's exactly ("US survey
    // foot" within 1e-13), else a copy of unit; also a copy for any other kind
    // and for a factor not above unit_epsilon (NaN included). unit's own kind
    // is not consulted.
    static unit_of_measure match_builtin(const unit_of_measure& unit, unit_type_t kind);
    // unit completed for use as a unit of the kind: an authorised unit with an
    // alias as it is; else its built-in match when that has an authority; else
    // a named unit as it is; else "user defined" / "user" with unit's factor
    // (1.0 when not above unit_epsilon) and the kind (1 when kind is 0).
    static unit_of_measure combine(const unit_of_measure& unit, unit_type_t kind);

    // The built-in units; each call returns a new value.
    static unit_of_measure meter();
    static unit_of_measure millimeter();
    static unit_of_measure unknown();
    static unit_of_measure foot();
    static unit_of_measure us_survey_foot();
    static unit_of_measure yard();
    static unit_of_measure fathom();
    static unit_of_measure link();
    static unit_of_measure nautical_mile();
    static unit_of_measure radian();
    static unit_of_measure microradian();
    static unit_of_measure degree();
    static unit_of_measure arcminute();
    static unit_of_measure arcsecond();
    static unit_of_measure milliarcsecond();
    static unit_of_measure grad();
    static unit_of_measure unity();
    static unit_of_measure part_per_million();
    static unit_of_measure part_per_billion();
    static unit_of_measure second();
    static unit_of_measure year();
    // The coordinate reference system's own length unit (authority "Vyk" 9000);
    // never matched by factor.
    static unit_of_measure survey_unit();
    // The packed sexagesimal degree D.MMSSsss (EPSG 9110), in which most
    // built-in prime meridians are stated; its factor is that of the degree.
    static unit_of_measure sexagesimal_dms();

private:
    unit_type_t kind_ = unit_kind_none;
    double factor_ = 1.0;
};

} // namespace Vyk::geo2
