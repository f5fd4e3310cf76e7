// EPSG codes behind the unit and datum names other software writes: a UNIT
// node by authority, name, the dataset's unit names or factor, and a datum
// name rewritten into the dataset's wording for the datum name cache.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/wkt_epsg.h"

#include <cmath>
#include <string_view>

namespace Vyk::geo2 {
namespace wkt {

// 0 means no code, here and in the callers: a null node gives it, and so does a node without an
// EPSG authority. Values count from 0, so AUTHORITY["EPSG","9001"] yields 9001 from value 1.
std::int64_t epsg_code(const wkt_object* node)
{
    if (node == nullptr)
        return 0;
    const wkt_object* authority = node->child_with_value("AUTHORITY", "EPSG");
    return authority == nullptr ? 0 : authority->value_as_int(1);
}

// Gives the second value of the AXIS that find reaches, in capitals, so that callers can compare
// it with "UP" or "NORTH" whatever case the WKT used. Empty when there is no node or no axis.
std::string axis_direction(const wkt_object* node)
{
    if (node == nullptr)
        return {};
    const wkt_object* axis = node->find("AXIS");
    if (axis == nullptr)
        return {};
    std::string direction = axis->value(1);
    for (char& c : direction) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return direction;
}

} // namespace wkt

namespace epsg_db {

namespace {

// Changes A to Z alone, so the bytes of accented UTF-8 letters pass through and the locale has no
// say in the lookup key.
std::string ascii_lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool ascii_equal_ignoring_case(const std::string& a, std::string_view b)
{
    // The length test comes first because the loop indexes b with a's positions.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool is_one_of(const std::string& text, std::initializer_list<std::string_view> words)
{
    for (const std::string_view word : words) {
        if (text == word)
            return true;
    }
    return false;
}

bool holds(const std::string& text, std::string_view part)
{
    return text.find(part) != std::string::npos;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Every occurrence, left to right, the inserted text never rescanned.
void replace_every(std::string& text, std::string_view from, std::string_view to)
{
    // An empty search text is found at every position, and the loop below would not end.
    if (from.empty())
        return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

// Expects a name already in lower case. Words it does not list, such as "metre" or "degree", give
// 0 and are left to the dataset's own names in unit_code.
code_t unit_code_by_name(const std::string& name)
{
    if (is_one_of(name, {"meter", "m", "meters", "metres"}))
        return 9001;
    // Whole words only: "us survey foot" must pass this test, so that the next one finds both
    // "foot" and "us" in it and answers 9003 instead of 9002.
    if (is_one_of(name, {"feet", "ft", "foot"}))
        return 9002;
    if ((holds(name, "feet") || holds(name, "ft") || holds(name, "foot")) && holds(name, "us"))
        return 9003;
    if (is_one_of(name, {"degrees", "degs", "deg"}))
        return 9102;
    if (holds(name, "grad"))
        return 9105;
    return 0;
}

// Goes from the most explicit evidence to the weakest: the authority code, the common words, the
// dataset's names, and last the factor. The first nonzero code wins, so a UNIT with an authority
// is not checked against its name or factor.
code_t epsg_manager::unit_code(const wkt_object* node) const
{
    if (node == nullptr)
        return 0;
    const wkt_object* unit = node->find("UNIT");
    if (unit == nullptr)
        return 0;
    if (const code_t code = wkt::epsg_code(unit))
        return code;
    const std::string name = ascii_lower(unit->value(0));
    if (const code_t code = unit_code_by_name(name))
        return code;
    if (const code_t code = lookup_code(unit_by_name_, name))
        return code;
    // The cache holds the names as stored, which the key above misses unless
    // they are lower-case words ("British chain (Sears 1922 truncated)").
    if (const auto stored = unit_by_name_.find(unit->value(0)); stored != unit_by_name_.end())
        return stored->second;
    // The enclosing node is passed along with the factor because its keyword decides between
    // angular and linear units.
    return unit_code_by_factor(unit->value_as_double(1), node);
}

// A GEOGCS is searched among 9101 to 9199, anything else, a null node included, among 9001 to
// 9099. The ranges keep an angle from matching a length of the same factor.
code_t epsg_manager::unit_code_by_factor(double factor, const wkt_object* node) const
{
    const bool angular = node != nullptr && node->keyword == "GEOGCS";
    const code_t first = angular ? 9101 : 9001;
    const code_t last = angular ? 9199 : 9099;
    for (const auto& [code, unit] : unit_cache_) {
        // The tolerance is absolute. The international foot (0.3048) and the US survey foot
        // (0.3048006096) differ by about 6e-7 and so stay apart; of several units within 1e-9 the
        // first in cache order is returned.
        if (code >= first && code <= last && std::fabs(unit.factor() - factor) < 1e-9)
            return code;
    }
    return 0;
}

// Rewrites the name in place in steps that build on one another, so their order matters. A hit in
// either alias table is final and skips the general rules.
void epsg_manager::normalize_datum_name(std::string& name) const
{
    if (const auto legacy = legacy_datum_aliases_.find(name); legacy != legacy_datum_aliases_.end()) {
        name = legacy->second;
        return;
    }
    if (const auto prefixed = prefixed_datum_aliases_.find(name); prefixed != prefixed_datum_aliases_.end()) {
        name = prefixed->second;
        return;
    }
    // Two-digit years: only the first digit pair, and not when it begins a
    // longer number.
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        if (!is_digit(name[i]) || !is_digit(name[i + 1]))
            continue;
        // "WGS84" has its pair at the end and becomes "WGS1984"; in "GDA2020" the pair "20" is
        // followed by a digit, so the year stays as it is.
        if (i + 2 >= name.size() || !is_digit(name[i + 2])) {
            const std::string pair = name.substr(i, 2);
            // The search lands on position i, since no digit pair lies before the first one.
            name.replace(name.find(pair), 2, "19" + pair);
        }
        break;
    }
    if (name.size() > 2 && name.compare(0, 2, "D_") == 0)
        name.erase(0, 2);
    if (name.size() > 3 && name.compare(0, 3, "GD_") == 0)
        name.erase(0, 3);
    // Underscores go before the comparisons with whole phrases below, which are spelled with
    // spaces.
    replace_every(name, "_", " ");
    replace_every(name, "ED", "European Datum ");
    replace_every(name, "WGS", "World Geodetic System ");
    // "WGS84" arrives here as "World Geodetic System 1984" and gets the ensemble's name.
    if (ascii_equal_ignoring_case(name, "World Geodetic System 1984"))
        name = "World Geodetic System 1984 ensemble";
    replace_every(name, "CSRS", "Canadian Spatial Reference System ");
    replace_every(name, "NSRS", "National Spatial Reference System ");
    replace_every(name, "HARN", "High Accuracy Reference Network ");
    // Names of a network or a national realisation keep the short form: "NAD_1983_HARN" arrives as
    // "NAD 1983 High Accuracy..." and leaves as "NAD83 High Accuracy...". A plain "NAD83", by now
    // "NAD1983", becomes "North American Datum 1983". The long words must therefore be inserted
    // before this test.
    if (!holds(name, "Canadian Spatial Reference System") && !holds(name, "National Spatial Reference System") &&
        !holds(name, "High Accuracy Reference Network") && !holds(name, "Michigan")) {
        replace_every(name, "NAD", "North American Datum ");
    } else if (name.compare(0, 3, "NAD") == 0) {
        replace_every(name, "1927", "27");
        replace_every(name, "1983", "83");
        if (name.size() > 3 && name[3] == ' ')
            name.erase(3, 1);
    }
    static constexpr std::string_view first_table[][2] = {
        {"SAD", "South American Datum "},        {"ATS", "Average Terrestrial System "},
        {"AGD", "Australian Geodetic Datum "},   {"GDA", "Geocentric Datum of Australia "},
        {"RGF", "Reseau Geodesique Francais "},
    };
    for (const auto& [from, to] : first_table)
        replace_every(name, from, to);
    // "RGF93" has become "Reseau Geodesique Francais 1993" by way of "RGF1993"; the stored name
    // carries the version.
    if (ascii_equal_ignoring_case(name, "Reseau Geodesique Francais 1993"))
        name = "Reseau Geodesique Francais 1993 v1";
    static constexpr std::string_view second_table[][2] = {
        {"NTF", "Nouvelle Triangulation Francaise "},
        {"MGI", "Militar-Geographische Institut "},
        {"NGN", "National Geodetic Network "},
        {"QND", "Qatar National Datum "},
        {"JGD", "Japanese Geodetic Datum "},
        {"CSG", "Centre Spatial Guyanais "},
        {"TWD", "Taiwan Datum "},
        {"GDM", "Geodetic Datum of Malaysia "},
        {"ITRF", "International Terrestrial Reference Frame "},
        {"ETRS", "European Terrestrial Reference System 1989 ensemble"},
        {"ETRF", "European Terrestrial Reference System 1989 ensemble"},
        {"DHDN", "Deutsches Hauptdreiecksnetz "},
        {"RSRGD", "Ross Sea Region Geodetic Datum "},
        {"NZGD", "New Zealand Geodetic Datum "},
        {"IGM", "Istituto Geografico Militaire "},
        {"RGSPM", "Reseau Geodesique de Saint Pierre et Miquelon "},
        {"POSGAR", "Posiciones Geodesicas Argentinas "},
        {"REGVEN", "Red Geodesica Venezolana "},
        {"S-JTSK", "System Jednotne Trigonometricke Site Katastralni "},
        {"ITRF", "International Terrestrial Reference Frame "},
    };
    // The pairs run in table order over one string, so a later pair also sees the words an earlier
    // one inserted.
    for (const auto& [from, to] : second_table)
        replace_every(name, from, to);
}

} // namespace epsg_db
} // namespace Vyk::geo2
