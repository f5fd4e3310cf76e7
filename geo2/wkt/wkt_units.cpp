/*
 * Turns UNIT and AUTHORITY nodes into value objects. read_unit tries three sources in order: the
 * code of a nested AUTHORITY, a short list of names, then the name and factor written in the node.
 * The first two replace the whole unit with a built-in one, so a factor in the text is ignored
 * once they match. Of the small text tests at the end, icontains also serves the name lookup.
 */
#include "geo2/wkt/wkt_units.h"

#include "core/string_utils.h"
#include "geo2/wkt/wkt_vocabulary.h"

#include <cmath>
#include <utility>

namespace Vyk::geo2::wkt {

namespace {

// The vocabulary holds constant-initialised views, so copying them into strings at start-up does
// not depend on the order in which source files are initialised.
const std::string units_authority_keyword{keyword::authority};
const std::string units_unit_keyword{keyword::unit};

bool builtin_by_code(std::int32_t code, unit_of_measure& out)
{
    switch (code) {
    case 9001: out = unit_of_measure::meter(); return true;
    case 9002: out = unit_of_measure::foot(); return true;
    case 9003: out = unit_of_measure::us_survey_foot(); return true;
    case 9014: out = unit_of_measure::fathom(); return true;
    case 9030: out = unit_of_measure::nautical_mile(); return true;
    case 9096: out = unit_of_measure::yard(); return true;
    case 9098: out = unit_of_measure::link(); return true;
    case 9101: out = unit_of_measure::radian(); return true;
    // Two codes share the degree, so a unit read under either comes out as the same built-in.
    case 9102:
    case 9122: out = unit_of_measure::degree(); return true;
    case 9103: out = unit_of_measure::arcminute(); return true;
    case 9104: out = unit_of_measure::arcsecond(); return true;
    case 9105: out = unit_of_measure::grad(); return true;
    case 9109: out = unit_of_measure::microradian(); return true;
    case 9201: out = unit_of_measure::unity(); return true;
    case 9202: out = unit_of_measure::part_per_million(); return true;
    case 1025: out = unit_of_measure::millimeter(); return true;
    case 1028: out = unit_of_measure::part_per_billion(); return true;
    case 1029: out = unit_of_measure::year(); return true;
    case 1031: out = unit_of_measure::milliarcsecond(); return true;
    case 1033: out = unit_of_measure::unknown(); return true;
    case 1040: out = unit_of_measure::second(); return true;
    default: return false;
    }
}

bool builtin_by_name(const std::string& name, unit_of_measure& out)
{
    // Exact names go before the search for "feet": "US Survey Feet" contains that word and would
    // otherwise become the plain foot. The word "seconds" here means an angle, while code 1040
    // gives the unit of time.
    if (StringEquals(name, "Meters", true) || StringEquals(name, "metres", true))
        out = unit_of_measure::meter();
    else if (StringEquals(name, "US Survey Feet", true))
        out = unit_of_measure::us_survey_foot();
    else if (icontains(name, "feet"))
        out = unit_of_measure::foot();
    else if (StringEquals(name, "degrees", true))
        out = unit_of_measure::degree();
    else if (StringEquals(name, "seconds", true))
        out = unit_of_measure::arcsecond();
    else if (StringEquals(name, "radians", true))
        out = unit_of_measure::radian();
    else
        return false;
    return true;
}

} // namespace

bool read_authority(const const_wkt_object_interface& node, authority& result)
{
    if (!node.has_keyword(units_authority_keyword) || node.value_count() != 2)
        return false;
    result = authority(node.value(0), node.value_as_int(1));
    return true;
}

bool read_unit(const const_wkt_object_interface& node_in, unit_of_measure& unit)
{
    const const_wkt_object_interface* node = &node_in;
    // A list stands for its first child; an empty list fails before anything is written to the
    // unit.
    if (node->is_list()) {
        node = node->children();
        if (node == nullptr)
            return false;
    }
    if (!node->has_keyword(units_unit_keyword))
        return false;

    authority found;
    bool has_authority = false;
    if (const auto* auth = node->find(units_authority_keyword); auth != nullptr && read_authority(*auth, found)) {
        // Kept even when the code is no built-in: the citation is then attached to the unit made
        // from the node's own values.
        has_authority = true;
        unit_of_measure builtin;
        if (builtin_by_code(found.code(), builtin)) {
            unit = std::move(builtin);
            return true;
        }
    }
    if (unit_of_measure builtin; builtin_by_name(node->name(), builtin)) {
        unit = std::move(builtin);
        return true;
    }
    if (node->value_count() < 2)
        return false;
    // Only what the node says: a metre's authority left on a foot reads the
    // written foot back as a metre.
    unit.set_name(node->value(0));
    unit.set_alias({});
    // Value 1 is the size in the base unit, so UNIT["foot",0.3048] gives 0.3048; a number within
    // unit_epsilon of zero is not taken over.
    const double factor = node->value_as_double(1);
    if (std::fabs(factor) > unit_epsilon)
        unit.set_factor(factor);
    unit.set_authority(has_authority ? found : authority());
    return true;
}

bool ends_with(const std::string& text, const std::string& literal)
{
    return EndsWith(text, literal, false);
}

bool iends_with(const std::string& text, const std::string& literal)
{
    return EndsWith(text, literal, true);
}

bool icontains(const std::string& text, const std::string& literal)
{
    return Contains(text, literal, true);
}

} // namespace Vyk::geo2::wkt
