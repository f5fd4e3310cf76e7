// The WGS 84 reference datum of a coordinate manager (the rule is stated at
// find_wgs84_reference), the GRS 80 counterpart, the second datum drawn from
// the reference and the single matrix transformation towards WGS 84.
#include "geo2/manager/coordinate_manager.h"

#include "core/string_utils.h"
#include "core/vyk_time.h"
#include "geo2/manager/coordinate_manager_text.h"
#include "geo2/transforms/null_transformation.h"

#include <cmath>
#include <limits>
#include <locale>
#include <string_view>
#include <tuple>
#include <vector>

namespace Vyk::geo2 {

namespace coordinate_manager_reference_detail {

// A function-local static, built on the first call, so the reference handed to find_datum_by_words
// stays valid for the rest of the run.
const coordinate_manager::word_list& itrf_words()
{
    static const coordinate_manager::word_list words{"ITRF"};
    return words;
}

const coordinate_manager::word_list& grs80_words()
{
    static const coordinate_manager::word_list words{"GRS", "80"};
    return words;
}

// Below this the axes of two ellipsoids count as the same (metres).
constexpr double same_axis_tolerance = 0.001;

// Both axes have to agree, each by strictly less than a millimetre. GRS 80 and WGS 84 share a =
// 6378137 and differ in b by about 0.0001 m, so they count as the same here; that is how ITRF
// datums on GRS 80 pass the figure test. International 1924, 251 m longer in a, does not.
bool same_axes(const ellipsoid& a, const ellipsoid& b)
{
    return std::fabs(a.a() - b.a()) < same_axis_tolerance && std::fabs(a.b() - b.b()) < same_axis_tolerance;
}

// A name as the lists below hold it: lowered by the global locale (as datum
// names are compared), without blanks, underscores and hyphens.
std::string compact_name(const std::string& name)
{
    // The facet reference below lives inside this locale, so the copy has to stay in scope for the
    // whole loop. "WGS 84 (G1762)" comes out as "wgs84(g1762)": the brackets are kept and the
    // endings lists spell them too.
    const std::locale global;
    const auto& ctype = std::use_facet<std::ctype<char>>(global);
    std::string compact;
    compact.reserve(name.size());
    for (const char c : name) {
        if (c != ' ' && c != '_' && c != '-' && c != '\t')
            compact.push_back(ctype.tolower(c));
    }
    return compact;
}

// Whether the compact name is one of the bases followed by one of the
// endings, after ESRI's "gcs" (a GEOGCS) or "d" (a DATUM) prefix or none.
bool compact_name_in(const std::string& compact, const std::vector<std::string_view>& bases,
                     const std::vector<std::string_view>& endings)
{
    // The rest after the base has to equal an ending in full. "wgs84(g1762)" leaves "(g1762)" and
    // matches, while "wgs84/utm" leaves "/utm" and does not. A bare base passes just when the
    // endings hold an empty string, as they do for WGS 84 but not for ITRF.
    const auto matches = [&](std::string_view name) {
        for (const std::string_view base : bases) {
            // This test also guards the next substr: a name shorter than the base cannot equal it,
            // so the offset base.size() is never past the end.
            if (name.substr(0, base.size()) != base)
                continue;
            const std::string_view rest = name.substr(base.size());
            for (const std::string_view ending : endings)
                if (rest == ending)
                    return true;
        }
        return false;
    };
    const std::string_view name(compact);
    // The plain name is tried first, then the name without its prefix: "gcswgs1984" and "dwgs1984"
    // both come down to "wgs1984". A prefix is taken off once, not repeatedly.
    return matches(name) || (name.substr(0, 3) == "gcs" && matches(name.substr(3))) ||
           (name.substr(0, 1) == "d" && matches(name.substr(1)));
}

// The first run of decimal digits of a name as a number (the year of
// pick_by_year: "WGS 84 (G1762)" is of 84, "NAD83(2011)" of 83); -1 when none.
std::int32_t first_number(const std::string& name)
{
    const auto first = name.find_first_of("0123456789");
    if (first == std::string::npos)
        return -1;
    const auto end = name.find_first_not_of("0123456789", first);
    const std::string digits = name.substr(first, end == std::string::npos ? std::string::npos : end - first);
    // Nine digits reach at most 999999999, which fits an int32 and keeps stol from throwing. A
    // longer run counts as no number.
    return digits.size() > 9 ? -1 : static_cast<std::int32_t>(std::stol(digits));
}

// The names a WGS 84 this manager adds may take, the first free one.
const std::vector<std::string>& added_wgs84_names()
{
    static const std::vector<std::string> names{"WGS 84", "WGS_1984", "World Geodetic System 1984", "GCS_WGS_1984",
                                                "WGS84"};
    return names;
}

// What the transformation definitions say of each datum, by the datum ids the
// network joins them by (build_routes takes them from crs_id_by_name too).
struct definition_links
{
    // A route joins it to the current datum (the current datum itself too);
    // every datum when there is no current datum.
    std::vector<bool> reached;
    // Some definition joins it to another datum.
    std::vector<bool> joined;
};

// Treats the definitions as an undirected graph over datum ids and walks it breadth first from the
// current datum. It reads the definitions themselves, so it works before any route has been built.
definition_links links_of(const coordinate_manager& manager)
{
    const std::size_t count = manager.geodetic_datums.size();
    definition_links links{std::vector<bool>(count, false), std::vector<bool>(count, false)};
    std::vector<std::vector<std::size_t>> neighbours(count);
    const auto valid = [count](std::int32_t id) { return id >= 0 && static_cast<std::size_t>(id) < count; };
    for (const transformation_definition& definition : manager.transformation_definitions) {
        const std::int32_t source_id = manager.crs_id_by_name(definition.source_name());
        const std::int32_t target_id = manager.crs_id_by_name(definition.target_name());
        // An unresolved name would give an id outside the vectors below, and a definition from a
        // datum to itself joins it to nothing else.
        if (!valid(source_id) || !valid(target_id) || source_id == target_id)
            continue;
        const auto source = static_cast<std::size_t>(source_id);
        const auto target = static_cast<std::size_t>(target_id);
        links.joined[source] = links.joined[target] = true;
        neighbours[source].push_back(target);
        neighbours[target].push_back(source);
    }
    if (!valid(manager.current_datum)) {
        links.reached.assign(count, true);
        return links;
    }
    std::vector<std::size_t> queue{static_cast<std::size_t>(manager.current_datum)};
    links.reached[queue.front()] = true;
    // Indexed on purpose: the queue grows inside the loop, which would invalidate the iterators of
    // a range-for. The reached flag is set when a datum is queued, so a cycle of definitions
    // cannot queue it twice.
    for (std::size_t next = 0; next < queue.size(); ++next) {
        for (const std::size_t neighbour : neighbours[queue[next]]) {
            if (!links.reached[neighbour]) {
                links.reached[neighbour] = true;
                queue.push_back(neighbour);
            }
        }
    }
    return links;
}

// pick_by_route_length towards the current datum, the routes counted in the
// definitions that would make them: the current datum itself, else the
// candidate fewest definitions away (the first of equals); -1 when none is
// joined to it. The route cache is not asked: before the first build it is
// empty, and a later build would choose otherwise than the first.
std::int32_t pick_by_hops(const coordinate_manager& manager, const coordinate_manager::index_list& candidates)
{
    // A single candidate needs no comparison, so it is returned even without a current datum or a
    // path to it.
    if (candidates.size() == 1)
        return candidates.front();
    const auto count = static_cast<std::int32_t>(manager.geodetic_datums.size());
    const std::int32_t start = manager.current_datum;
    if (start < 0 || start >= count)
        return -1;
    std::vector<std::vector<std::int32_t>> neighbours(static_cast<std::size_t>(count));
    for (const transformation_definition& definition : manager.transformation_definitions) {
        const std::int32_t a = manager.crs_id_by_name(definition.source_name());
        const std::int32_t b = manager.crs_id_by_name(definition.target_name());
        if (a < 0 || b < 0 || a >= count || b >= count || a == b)
            continue;
        neighbours[static_cast<std::size_t>(a)].push_back(b);
        neighbours[static_cast<std::size_t>(b)].push_back(a);
    }
    // -1 means not reached. Breadth-first order makes the first count a datum gets its smallest:
    // with definitions 0-1, 1-2 and 0-2 and start 0, datum 2 gets 1, not 2.
    std::vector<std::int32_t> hops(static_cast<std::size_t>(count), -1);
    hops[static_cast<std::size_t>(start)] = 0;
    std::vector<std::int32_t> queue{start};
    for (std::size_t next = 0; next < queue.size(); ++next)
        for (const std::int32_t n : neighbours[static_cast<std::size_t>(queue[next])])
            if (hops[static_cast<std::size_t>(n)] < 0) {
                hops[static_cast<std::size_t>(n)] = hops[static_cast<std::size_t>(queue[next])] + 1;
                queue.push_back(n);
            }
    std::int32_t best = -1;
    for (const std::int32_t candidate : candidates) {
        if (candidate < 0 || candidate >= count)
            continue;
        if (candidate == start)
            return candidate;
        const std::int32_t h = hops[static_cast<std::size_t>(candidate)];
        // h > 0 drops the unreached candidates (-1); the start itself, with 0 hops, has already
        // returned. The strict comparison keeps the earlier candidate when two are equally far.
        if (h > 0 && (best < 0 || h < hops[static_cast<std::size_t>(best)]))
            best = candidate;
    }
    return best;
}

// The reference datum and its match code (12 WGS 84 by name, 22 ITRF by
// name); index -1 when no datum is either.
struct reference_pick
{
    // These defaults are what an empty search returns. Code 12 then does no harm, because
    // settle_reference_match assigns a new code only when there is a reference datum.
    std::int32_t index = -1;
    std::int32_t code = 12;
};

// The rule stated at find_wgs84_reference, as a rank (smallest first):
// reached from the current datum, WGS 84 before ITRF, the current datum,
// the datum order.
reference_pick pick_reference(const coordinate_manager& manager, bool allow_itrf)
{
    const auto count = static_cast<std::int32_t>(manager.geodetic_datums.size());
    std::vector<std::int32_t> candidates;
    std::vector<bool> itrf;
    for (std::int32_t i = 0; i < count; ++i) {
        // A datum that passes as WGS 84 is entered as such and not tried as ITRF, so it appears
        // once and the two vectors stay parallel.
        if (manager.is_wgs84_datum(i, false)) {
            candidates.push_back(i);
            itrf.push_back(false);
        } else if (allow_itrf && manager.is_wgs84_datum(i, true)) {
            candidates.push_back(i);
            itrf.push_back(true);
        }
    }
    if (candidates.empty())
        return {};
    const definition_links links = links_of(manager);
    reference_pick best;
    std::tuple<bool, bool, bool> best_rank;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const std::int32_t i = candidates[k];
        // Tuples compare from the left and false sorts before true, so each flag states a
        // drawback. A reached ITRF datum ranks (false, true, true) and beats an unreached WGS 84
        // at (true, false, true): being joined to the current datum outweighs the name.
        const std::tuple<bool, bool, bool> rank{!links.reached[static_cast<std::size_t>(i)], itrf[k],
                                                i != manager.current_datum};
        // Strictly smaller, so of equal ranks the datum with the lower index stays.
        if (best.index < 0 || rank < best_rank) {
            best = {i, itrf[k] ? 22 : 12};
            best_rank = rank;
        }
    }
    return best;
}

// Codes under which a caller may fall back on the reference datum.
bool allows_reference_fallback(std::int32_t code)
{
    // The codes of a match by name, 12 and 22, are left out: select_second_datum_from_reference
    // handles them in a branch of its own, whatever the caller's fallback flag.
    return code == 11 || code == 21 || code == 33;
}

// Kind of the geocentric null transformation joining two datums.
constexpr std::int32_t geocentric_metres_kind = 4113;
// A datum counts as tied when both axis differences match the best ones this closely.
constexpr double tie_tolerance = 2.220446049250313e-16;

// Builds a new object per call because the caller hands its ownership to add_transformation. The
// implicit status marks a join the manager made itself.
std::unique_ptr<transformation> make_implicit_null_transformation()
{
    auto joined = std::make_unique<null_transformation>(geocentric_metres_kind);
    joined->set_status(status_implicit);
    return joined;
}

} // namespace coordinate_manager_reference_detail

// Settles the reference in stages: search the existing datums, else add a WGS 84, then fill a
// missing match datum from a GRS 80 one, and last link a named WGS 84 that no definition mentions.
// It can therefore add datums and definitions. The result tells whether a reference exists, not
// how it was matched.
bool coordinate_manager::select_reference_datum(bool allow_itrf)
{
    reference_datum = find_wgs84_reference(allow_itrf);
    if (reference_datum == -1) {
        reference_datum = ensure_wgs84_datum();
        // Completes what ensure_wgs84_datum left open. It recorded code 11 while reference_datum
        // was still -1, so the match datum is filled in here, now that the new index is stored. A
        // code 33 with its datum already set passes through unchanged.
        settle_reference_match(11);
    }
    if (reference_match_datum == -1) {
        // The ITRF fallback exactly when the search above did not allow it.
        const std::int32_t grs80 = grs80_datum_index(!allow_itrf);
        // Reached with code -1 when neither the search nor the addition gave a reference. A GRS 80
        // datum is then recorded as match 33, although reference_datum stays -1 and the method
        // still returns false.
        if (reference_match == -1 && grs80 >= 0) {
            reference_match = 33;
            reference_match_datum = grs80;
        } else if (reference_match == 33 && reference_match_datum < 0) {
            reference_match_datum = grs80;
        }
    }
    link_named_wgs84_datum();
    return reference_datum >= 0;
}

// Compares the name alone; the ellipsoid and meridian are tested in is_wgs84. "World Geodetic
// System 1984 ensemble" and "D_WGS_1984" both pass, "WGS 72" does not.
bool coordinate_manager::names_wgs84(const std::string& name)
{
    static const std::vector<std::string_view> bases{"wgs84", "wgs1984", "worldgeodeticsystem1984"};
    static const std::vector<std::string_view> endings{"",        "ensemble", "(g730)",   "(g873)",
                                                       "(g1150)", "(g1674)",  "(g1762)",  "(g1762')",
                                                       "(g2139)", "(g2296)",  "(transit)"};
    return coordinate_manager_reference_detail::compact_name_in(coordinate_manager_reference_detail::compact_name(name),
                                                                bases, endings);
}

// A realization year is required: "ITRF2014" and "ITRF 97" pass, plain "ITRF" does not, since the
// endings hold no empty string.
bool coordinate_manager::names_itrf(const std::string& name)
{
    static const std::vector<std::string_view> bases{"itrf", "internationalterrestrialreferenceframe"};
    static const std::vector<std::string_view> years{"88",   "89",   "90",   "91",   "92",   "93",   "94",   "96",
                                                     "97",   "1988", "1989", "1990", "1991", "1992", "1993", "1994",
                                                     "1996", "1997", "2000", "2005", "2008", "2014", "2020"};
    return coordinate_manager_reference_detail::compact_name_in(coordinate_manager_reference_detail::compact_name(name),
                                                                bases, years);
}

bool coordinate_manager::has_wgs84_figure(std::int32_t index) const
{
    if (index < 0 || index >= static_cast<std::int32_t>(geodetic_datums.size()))
        return false;
    const geodetic_datum& datum = geodetic_datums[static_cast<std::size_t>(index)];
    return datum.meridian == datum_meridian::greenwich() &&
           coordinate_manager_reference_detail::same_axes(datum.reference_ellipsoid, datum_ellipsoid::wgs_84());
}

// The flag chooses which names are tested, it does not widen the test: with itrf set a datum named
// "WGS 84" gives false. A caller that accepts both has to ask twice, as pick_reference does. The
// figure is tested in both cases, so a datum named "WGS 84" on another ellipsoid or meridian is
// refused.
bool coordinate_manager::is_wgs84(const geodetic_datum& datum, bool itrf)
{
    // Built once: every datum of every manager built is asked.
    static const datum_meridian greenwich = datum_meridian::greenwich();
    static const datum_ellipsoid wgs84 = datum_ellipsoid::wgs_84();
    if (datum.meridian != greenwich ||
        !coordinate_manager_reference_detail::same_axes(datum.reference_ellipsoid, wgs84))
        return false;
    const auto named = itrf ? &coordinate_manager::names_itrf : &coordinate_manager::names_wgs84;
    // Either name is enough, the datum's own or the one in its identity.
    return named(datum.name()) || named(datum.datum_identity.name());
}

bool coordinate_manager::is_wgs84_datum(std::int32_t index, bool itrf) const
{
    if (index < 0 || index >= static_cast<std::int32_t>(geodetic_datums.size()))
        return false;
    return is_wgs84(geodetic_datums[static_cast<std::size_t>(index)], itrf);
}

// Stores its result, so the first successful search decides. Later calls return that index
// whatever allow_itrf says, even when it is an ITRF datum and the flag is false. A failed search
// leaves -1 and is repeated on the next call.
std::int32_t coordinate_manager::find_wgs84_reference(bool allow_itrf)
{
    if (reference_datum != -1)
        return reference_datum;
    const auto pick = coordinate_manager_reference_detail::pick_reference(*this, allow_itrf);
    reference_datum = pick.index;
    settle_reference_match(pick.code);
    return reference_datum;
}

// The const counterpart of find_wgs84_reference: the same choice, but neither the index nor a
// match code is stored, so the ranking runs again on each call until a reference is set.
std::int32_t coordinate_manager::wgs84_datum_index(bool allow_itrf) const
{
    if (reference_datum != -1)
        return reference_datum;
    return coordinate_manager_reference_detail::pick_reference(*this, allow_itrf).index;
}

const geodetic_datum* coordinate_manager::wgs84_datum() const
{
    return geodetic_datum_at(wgs84_datum_index(true));
}

geodetic_datum* coordinate_manager::wgs84_datum()
{
    return geodetic_datum_at(wgs84_datum_index(true));
}

// A datum found by the GRS 80 words goes first; the ITRF words are tried just when that search
// fails and the caller allows it.
std::int32_t coordinate_manager::grs80_datum_index(bool allow_itrf) const
{
    const std::int32_t named = find_datum_by_words(coordinate_manager_reference_detail::grs80_words());
    if (named >= 0)
        return named;
    return allow_itrf ? find_datum_by_words(coordinate_manager_reference_detail::itrf_words()) : -1;
}

// More than a query: when the search finds nothing it calls ensure_grs80_datum, which can add a
// datum and a transformation to the manager.
bool coordinate_manager::has_grs80_datum(bool allow_itrf)
{
    const std::int32_t index = grs80_datum_index(allow_itrf);
    if (index == -1)
        return ensure_grs80_datum() >= 0;
    return index >= 0;
}

std::string coordinate_manager::wgs84_datum_name(bool allow_itrf) const
{
    // No WGS 84: no name, never that of a datum the index -1 would give.
    const std::int32_t index = reference_datum >= 0 ? reference_datum : wgs84_datum_index(allow_itrf);
    return index >= 0 ? builtin_datum_name(index) : std::string();
}

// Falls back on the WGS 84 search when no match datum is recorded; that search stores nothing, so
// the match state is unchanged.
std::int32_t coordinate_manager::reference_match_datum_index(bool allow_itrf) const
{
    return reference_match_datum >= 0 ? reference_match_datum : wgs84_datum_index(allow_itrf);
}

std::string coordinate_manager::reference_match_datum_name(bool allow_itrf) const
{
    return builtin_datum_name(reference_match_datum_index(allow_itrf));
}

// The first call without a reference runs the whole selection, ITRF allowed, and may add a WGS 84
// datum. Later calls read the stored code as long as the reference stays set.
std::int32_t coordinate_manager::reference_match_code()
{
    if (reference_datum < 0)
        select_reference_datum(true);
    return reference_match;
}

bool coordinate_manager::has_reference_match(bool allow_itrf)
{
    if (reference_match == -1)
        select_reference_datum(allow_itrf);
    // The selection may leave the code at -1, which fails this test; the codes 11, 12, 22 and 33
    // it can assign all pass.
    return reference_match > 10;
}

bool coordinate_manager::reference_matched_by_name(bool itrf_counts) const
{
    return reference_match == 12 || (reference_match == 22 && itrf_counts);
}

bool coordinate_manager::reference_matched_by_ellipsoid(bool itrf_counts) const
{
    return reference_match == 33 || (reference_match == 23 && !itrf_counts);
}

// Codes 21 and 23 answer in opposite ways to the flag, while 11 and 33 hold regardless. The
// by-name codes 12 and 22 fall to the default and give false.
bool coordinate_manager::reference_match_test(bool flag) const
{
    switch (reference_match) {
    case 21: return flag;
    case 23: return !flag;
    case 11:
    case 33: return true;
    default: return false;
    }
}

// Replaces the reference, but a match code settled earlier is kept; 12 is taken when there was
// none. If the name resolves to -1, no new code is set.
std::int32_t coordinate_manager::set_reference_datum_by_name(const std::string& name)
{
    reference_datum = crs_id_by_name(name);
    settle_reference_match(12);
    return reference_datum;
}

// Fills gaps and does not overwrite: a code is taken while none is set, and a match datum while it
// is negative. Code -1 clears both, which is the way to start over. For codes other than 33 the
// match datum comes from reference_datum, and the argument serves just to complete a pending 33.
void coordinate_manager::set_reference_match(std::int32_t code, std::int32_t datum)
{
    if (code == -1) {
        reference_match = -1;
        reference_match_datum = -1;
        return;
    }
    if (code != 33) {
        if (reference_match == -1 && reference_datum >= 0) {
            reference_match = code;
            reference_match_datum = reference_datum;
        } else if (reference_match == code && reference_match_datum < 0) {
            reference_match_datum = reference_datum;
        } else if (reference_match == 33 && reference_match_datum < 0) {
            reference_match_datum = datum >= 0 ? datum : grs80_datum_index(true);
        }
        return;
    }
    // Code 33 needs its datum at once: with a negative index and no earlier code, nothing is
    // recorded.
    if (reference_match == -1 && datum >= 0) {
        reference_match = 33;
        reference_match_datum = datum;
    } else if (reference_match == 33 && reference_match_datum < 0) {
        reference_match_datum = datum;
    }
}

// Has to run after reference_datum is assigned, because it copies that index. With code 22 and
// reference 3, an unset match becomes (22, 3); a match already at (33, 1) stays as it is. A 33
// without a datum is completed from the GRS 80 search, ITRF included.
void coordinate_manager::settle_reference_match(std::int32_t code)
{
    if (reference_match == -1 && reference_datum >= 0) {
        reference_match = code;
        reference_match_datum = reference_datum;
    } else if (reference_match == code && reference_match_datum < 0) {
        reference_match_datum = reference_datum;
    } else if (reference_match == 33 && reference_match_datum < 0) {
        reference_match_datum = grs80_datum_index(true);
    }
}

// Unlike set_reference_match it overwrites whatever was recorded, and it stores the given datum
// for code 33 even when that is negative.
void coordinate_manager::set_reference_match_plain(std::int32_t code, std::int32_t datum)
{
    reference_match = code;
    if (code == -1)
        reference_match_datum = -1;
    else if (code == 33)
        reference_match_datum = datum;
    else
        reference_match_datum = reference_datum;
}

std::int32_t coordinate_manager::select_second_datum_from_reference(bool fallback)
{
    const bool valid = reference_datum >= 0 && reference_datum < static_cast<std::int32_t>(geodetic_datums.size());
    if ((reference_match == 12 || reference_match == 22) && valid) {
        // A second datum equal to the current one would add nothing, so it is stored as -1. With
        // reference 3, current datum 0 gives 3 and current datum 3 gives -1.
        second_datum = reference_datum == current_datum ? -1 : reference_datum;
        return second_datum;
    }
    if (fallback && coordinate_manager_reference_detail::allows_reference_fallback(reference_match))
        return set_second_datum(reference_datum, false);
    second_datum = -1;
    return -1;
}

const geodetic_datum* coordinate_manager::second_geodetic_datum(bool fallback) const
{
    const std::int32_t index = second_datum_index(fallback);
    return index >= 0 ? geodetic_datum_at(index) : nullptr;
}

// Applies the fallback without storing it. After a match by name there is no fallback, so -1 also
// covers the case where the reference is the current datum itself.
std::int32_t coordinate_manager::second_datum_index(bool fallback) const
{
    if (second_datum >= 0)
        return second_datum;
    if (fallback && coordinate_manager_reference_detail::allows_reference_fallback(reference_match))
        return reference_datum;
    return -1;
}

bool coordinate_manager::has_second_datum(bool fallback) const
{
    return second_datum >= 0 ||
           (fallback && coordinate_manager_reference_detail::allows_reference_fallback(reference_match));
}

std::string coordinate_manager::second_datum_name(bool fallback) const
{
    if (second_datum >= 0)
        return builtin_datum_name(second_datum);
    if (fallback && coordinate_manager_reference_detail::allows_reference_fallback(reference_match))
        return builtin_datum_name(reference_datum);
    // A visible placeholder, so a caller that tests for an empty name will not notice a missing
    // second datum.
    return "??";
}

std::int32_t coordinate_manager::ensure_wgs84_datum()
{
    // Where no WGS 84 can be added and joined, no datum stands in for it.
    const std::int32_t chosen = pick_datum_nearest_to(datum_ellipsoid::wgs_84());
    if (chosen == -1)
        return -1;

    geodetic_datum wgs84 = make_wgs84_datum();
    // A name can be taken even though no WGS 84 was found, by a datum of that name with another
    // figure. If all the names are taken, the datum keeps the one make_wgs84_datum gave it.
    for (const std::string& name : coordinate_manager_reference_detail::added_wgs84_names()) {
        if (geodetic_datum_index_of(name) < 0) {
            wgs84.set_name(name);
            break;
        }
    }
    const std::int32_t added = add_geodetic_datum(wgs84);
    if (added == -1)
        return -1;
    if (join_by_implicit_null(added, chosen)) {
        reference_match = 11;
        reference_match_datum = reference_datum;
    }
    // Comes after the join because 33 replaces 11. If the nearest datum is NAD83 on GRS 80, b
    // differs by 0.0001 m and the match becomes 33 with NAD83 as its datum; with ED50, 251 m off
    // in a, it stays 11.
    if (coordinate_manager_reference_detail::same_axes(geodetic_datums[added].reference_ellipsoid,
                                                       geodetic_datums[chosen].reference_ellipsoid)) {
        reference_match = 33;
        reference_match_datum = chosen;
    }
    return added;
}

void coordinate_manager::link_named_wgs84_datum()
{
    const auto count = static_cast<std::int32_t>(geodetic_datums.size());
    // The false flag leaves an ITRF reference unlinked, and a reference of -1 fails the test as
    // well. With two datums or fewer nothing is linked.
    if (count <= 2 || !is_wgs84_datum(reference_datum, false))
        return;
    for (const transformation_definition& definition : transformation_definitions) {
        // One definition that mentions the reference, on either side, is enough to leave the
        // definitions alone. Ids are compared, so both names go through the same lookup as in
        // links_of.
        if (crs_id_by_name(definition.source_name()) == reference_datum ||
            crs_id_by_name(definition.target_name()) == reference_datum)
            return;
    }
    link_reference_datum();
}

void coordinate_manager::link_reference_datum()
{
    index_list ties;
    // The reference is skipped, or it would find itself at distance zero. A tie gives -1 and no
    // link, without the tie-breaks of pick_datum_nearest_to: NAD83 and ETRS89 side by side, both
    // on GRS 80, leave the reference unlinked.
    const std::int32_t nearest = find_datum_by_ellipsoid(datum_ellipsoid::wgs_84(), ties, reference_datum);
    const auto count = static_cast<std::int32_t>(geodetic_datums.size());
    // The WGS 84 figure is the ellipsoid's: a null joins the same place
    // whatever meridian the datum counts its longitudes from.
    if (nearest < 0 || nearest >= count || reference_datum < 0 || reference_datum >= count ||
        !coordinate_manager_reference_detail::same_axes(geodetic_datums[nearest].reference_ellipsoid,
                                                        datum_ellipsoid::wgs_84()))
        return;
    const std::string reference_name = geodetic_datums[reference_datum].name();
    const std::string nearest_name = geodetic_datums[nearest].name();
    if (find_transformation_definition(reference_name, nearest_name))
        return;
    add_transformation(reference_name, nearest_name,
                       coordinate_manager_reference_detail::make_implicit_null_transformation());
}

// Returns the index of the added datum, or current_datum when there is no datum to join it to or
// the addition fails. As in ensure_wgs84_datum, the partner is picked before the addition so that
// the new datum cannot be its own nearest.
std::int32_t coordinate_manager::ensure_grs80_datum()
{
    const datum_ellipsoid shape = datum_ellipsoid::grs_1980();
    const std::int32_t chosen = pick_datum_nearest_to(shape);
    if (chosen == -1)
        return current_datum;

    const std::int32_t added = add_geodetic_datum(geodetic_datum(shape, datum_meridian()));
    if (added == -1)
        return current_datum;
    join_by_implicit_null(added, chosen);
    return added;
}

// Each step runs just when the one before gave -1, and works on the same ties: nearest ellipsoid,
// then the year in the name nearest to today, then the fewest definitions from the current datum.
// With no datums at all the ties are empty and the result is -1.
std::int32_t coordinate_manager::pick_datum_nearest_to(const ellipsoid& shape) const
{
    index_list ties;
    std::int32_t chosen = find_datum_by_ellipsoid(shape, ties, -1);
    if (chosen == -1)
        chosen = pick_by_year(CurrentYear(), ties);
    if (chosen == -1)
        chosen = coordinate_manager_reference_detail::pick_by_hops(*this, ties);
    return chosen;
}

// False means a definition from the added to the chosen datum was already there; nothing is
// changed then, and ensure_wgs84_datum does not set code 11. The implicit status goes on the datum
// just when the join is new.
bool coordinate_manager::join_by_implicit_null(std::int32_t added, std::int32_t chosen)
{
    const std::string added_name = geodetic_datums[added].name();
    const std::string chosen_name = geodetic_datums[chosen].name();
    if (find_transformation_definition(added_name, chosen_name))
        return false;
    add_transformation(added_name, chosen_name,
                       coordinate_manager_reference_detail::make_implicit_null_transformation());
    geodetic_datums[added].set_status(status_implicit);
    return true;
}

// Returns an index only for a single winner. On -1 the ties tell why: empty when there was nothing
// to compare, several when equals were found.
std::int32_t coordinate_manager::find_datum_by_ellipsoid(const ellipsoid& shape, index_list& ties,
                                                         std::int32_t skip) const
{
    ties.clear();
    double best_a = std::numeric_limits<double>::max();
    double best_b = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < geodetic_datums.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        if (index == skip)
            continue;
        const ellipsoid& candidate = geodetic_datums[i].reference_ellipsoid;
        const double da = std::fabs(candidate.a() - shape.a());
        const double db = std::fabs(candidate.b() - shape.b());
        // A datum has to be nearer in both axes to take over. With the best at (10, 10), one at
        // (5, 12) is neither better nor tied and is passed over.
        if (da < best_a && db < best_b) {
            ties.assign(1, index);
            best_a = da;
            // Axes of some six million metres are about 1e-9 apart as neighbouring doubles, so for
            // them this tolerance amounts to equal differences. The differences are absolute: 5 m
            // longer and 5 m shorter tie.
            best_b = db;
        } else if (std::fabs(best_a - da) <= coordinate_manager_reference_detail::tie_tolerance &&
                   std::fabs(best_b - db) <= coordinate_manager_reference_detail::tie_tolerance) {
            ties.push_back(index);
        }
    }
    return ties.size() == 1 ? ties.front() : -1;
}

// Picks the candidate whose named year is nearest to the given one. For 2020, NAD83 is 37 years
// off and ETRS89 31, so ETRS89 is taken. One candidate without a number, or with an index out of
// range, makes the whole comparison void and gives -1.
std::int32_t coordinate_manager::pick_by_year(std::int32_t year, const index_list& candidates) const
{
    if (candidates.size() == 1)
        return candidates.front();
    if (candidates.empty())
        return -1;
    constexpr std::int32_t two_digit_pivot = 20;
    std::int32_t best = -1;
    std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
    bool tied = false;
    for (const std::int32_t candidate : candidates) {
        if (candidate < 0 || candidate >= static_cast<std::int32_t>(geodetic_datums.size()))
            return -1;
        std::int32_t named_year = coordinate_manager_reference_detail::first_number(geodetic_datums[candidate].name());
        if (named_year < 0)
            return -1;
        // Two-digit years below the pivot belong to the 2000s: 19 becomes 2019, 20 becomes 1920
        // and 84 becomes 1984. Larger numbers are taken as they are.
        if (named_year < 100)
            named_year += named_year < two_digit_pivot ? 2000 : 1900;
        const std::int64_t distance = std::llabs(static_cast<std::int64_t>(named_year) - year);
        // A nearer year also clears an earlier tie: distances 6, 6, 2 end with a clear winner,
        // while 2, 6, 2 end tied and give -1.
        if (distance < best_distance) {
            best = candidate;
            best_distance = distance;
            tied = false;
        } else if (distance == best_distance) {
            tied = true;
        }
    }
    return tied ? -1 : best;
}

// Reads the route cache as it stands, so candidates without a cached route are passed over. The
// target itself wins as soon as it is met, and of equally short routes the first one stays.
std::int32_t coordinate_manager::pick_by_route_length(std::int32_t target, const index_list& candidates) const
{
    if (candidates.size() == 1)
        return candidates.front();
    std::int32_t best = -1;
    std::size_t best_length = std::numeric_limits<std::size_t>::max();
    for (const std::int32_t candidate : candidates) {
        if (candidate == target)
            return candidate;
        const datum_transformation* route = route_cache.find(candidate, target);
        if (route && route->size() < best_length) {
            best = candidate;
            best_length = route->size();
        }
    }
    return best;
}

// Gives a matrix just when the cached route from the current datum to WGS 84 comes down to at most
// one non-identity matrix. Null means no such matrix: a datum or the route is absent, an operation
// of another kind is on the way, or several matrices would have to be combined. The caller owns
// the result.
std::unique_ptr<transformation_matrix> coordinate_manager::wgs84_matrix_transformation() const
{
    const geodetic_datum* current = current_geodetic_datum();
    const geodetic_datum* wgs84 = wgs84_datum();
    if (!current || !wgs84)
        return nullptr;
    if (current == wgs84)
        return make_transformation_matrix();
    const datum_transformation* route = route_cache.find(current_datum, crs_id_by_name(wgs84->name()));
    if (!route)
        return nullptr;

    std::vector<std::string> datum_names;
    // Collects the datums in route order, since the definitions are looked up by neighbouring
    // names. Null and matrix operations are let through, and any other kind ends the search
    // because one matrix could not stand for it.
    for (const operation* op : route->operations) {
        if (!op)
            continue;
        if (op->kind == operation_kind_code::geodetic_datum)
            datum_names.push_back(op->first_crs_name());
        else if (op->kind != operation_kind_code::null_operation &&
                 op->kind != operation_kind_code::transformation_matrix)
            return nullptr;
    }

    const transformation* single = nullptr;
    bool single_reversed = false;
    std::int32_t counted = 0;
    // Written as i + 1 < size because size() - 1 would wrap around for an empty list. The forward
    // definition is tried first; one found the other way round is remembered as reversed.
    for (std::size_t i = 0; i + 1 < datum_names.size(); ++i) {
        bool reversed = false;
        const transformation_definition* definition =
            find_transformation_definition(datum_names[i], datum_names[i + 1]);
        if (!definition) {
            definition = find_transformation_definition(datum_names[i + 1], datum_names[i]);
            reversed = true;
        }
        if (!definition)
            continue;
        const transformation* t = definition->held_transformation();
        // Identities and steps without a matrix are not counted, so a null step followed by one
        // real matrix still gives counted = 1.
        if (!t || t->transformation_kind() != transformation_kind_code::matrix || t->is_identity())
            continue;
        single = t;
        single_reversed = reversed;
        ++counted;
    }
    if (counted == 0)
        return make_transformation_matrix();
    if (counted > 1)
        return nullptr;
    // Works on a clone because the definition keeps its own transformation: swapping the direction
    // in place would turn it round for other users of that definition.
    std::unique_ptr<transformation> copy = single->clone();
    auto* matrix = dynamic_cast<transformation_matrix*>(copy.get());
    if (!matrix)
        return nullptr;
    if (single_reversed)
        matrix->swap_direction();
    // Released after the cast has succeeded; until then copy still owns the clone and frees it on
    // the early return.
    copy.release();
    return std::unique_ptr<transformation_matrix>(matrix);
}

} // namespace Vyk::geo2
