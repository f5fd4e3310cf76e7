// Vertical datum and CRS codes from the names other software gives them:
// well-known words and abbreviations first, then the dataset's names.
#include "geo2/epsg/epsg_manager.h"

#include <initializer_list>
#include <string_view>
#include <vector>

namespace Vyk::geo2::epsg_db {

namespace vertical_names {

// The three tests every keyword group is made of, on the lowered name.
struct lowered_name
{
    // The whole name with A to Z lowered; the keywords in the groups must be written in lower case
    // to match it.
    std::string text;
    // The part before the first space or underscore, for abbreviations too short to look for
    // anywhere in a name.
    std::string first_token;

    explicit lowered_name(const std::string& name)
    {
        text = name;
        for (char& c : text) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        // Without a separator find_first_of returns npos, and substr then takes the whole name.
        first_token = text.substr(0, text.find_first_of(" _"));
    }
    bool contains(std::string_view part) const { return text.find(part) != std::string::npos; }
    template <typename Parts>
    bool contains_in(const Parts& parts) const
    {
        // One hit is enough, and an empty list matches nothing.
        for (const std::string_view part : parts) {
            if (contains(part))
                return true;
        }
        return false;
    }
    bool contains_any(std::initializer_list<std::string_view> parts) const
    {
        for (const std::string_view part : parts) {
            if (contains(part))
                return true;
        }
        return false;
    }
    bool ends_with(std::string_view tail) const
    {
        // The length test guards the subtraction, which is unsigned: a tail longer than the name
        // would wrap round to a huge position and make compare throw.
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }
    bool ends_with_any(std::initializer_list<std::string_view> tails) const
    {
        for (const std::string_view tail : tails) {
            if (ends_with(tail))
                return true;
        }
        return false;
    }
};

// Result of a group: a code, the datum route (CRS matcher only), or the fallback.
enum class outcome_kind
{
    // The code is final, and the matcher returns it without a look at the dataset's names.
    code,
    // The code is that of a datum; direction and unit from the name still have to select the CRS.
    datum,
    // The keywords settle nothing, so the matcher goes on to the dataset's names.
    fallback
};

// A default-made outcome is the fallback with code 0, which is what fallback() returns.
struct outcome
{
    outcome_kind kind = outcome_kind::fallback;
    code_t code = 0;
};

struct refinement
{
    std::vector<std::string_view> words; // any of them
    // Returned when one of the words occurs in a name that already met the group's condition.
    outcome result;
};

// A condition that claims the name, then finer words that choose among its codes.
struct keyword_group
{
    // A plain function pointer, so a lambda used here must not capture anything.
    bool (*condition)(const lowered_name&);
    // Tried in order, so a longer word goes before a shorter one inside it: "rh2000" also contains
    // "00", and with "00" first it would get 5615 instead of 5613.
    std::vector<refinement> refinements;
    // Used when the condition holds but no refinement does: "cgvd28" gets 5713 from the CRS
    // groups, other names with "cgvd" get 6647.
    outcome otherwise;
};

// Marks a code as final. The datum groups use it too, where the code is that of a datum.
constexpr outcome crs(code_t code)
{
    return {outcome_kind::code, code};
}
// For datums whose CRS depends on the rest of the name, such as 5103, where the unit and a "depth"
// in the name select it.
constexpr outcome via_datum(code_t code)
{
    return {outcome_kind::datum, code};
}
constexpr outcome fallback()
{
    return {};
}

// The literal of other software that wrote the accents as U+FFFD.
constexpr std::string_view replaced_accents = "r\xEF\xBF\xBD"
                                              "f\xEF\xBF\xBD"
                                              "rence des altitudes fran\xEF\xBF\xBD"
                                              "aises";

bool is_egm(const lowered_name& n)
{
    return n.contains_any({"egm", "earth gravitational model"});
}
bool is_newlyn(const lowered_name& n)
{
    return n.contains_any({"ordnance", "odn", "newlyn", "osgm", "ostn"});
}
bool is_poolbeg(const lowered_name& n)
{
    return n.contains("poolbeg");
}
bool is_taw(const lowered_name& n)
{
    // Both parts are required, since "taw" alone is short enough to turn up inside unrelated
    // words.
    return n.contains("taw") && n.contains("dng");
}
bool is_north_american(const lowered_name& n)
{
    return n.contains_any({"north american vertical datum", "national geodetic vertical datum", "navd", "ngvd"});
}
bool is_canadian(const lowered_name& n)
{
    return n.contains_any({"canadian geodetic vertical datum", "cgvd"});
}
bool is_lallemand(const lowered_name& n)
{
    return n.contains("lallemand");
}
bool is_raf(const lowered_name& n)
{
    // "raf" counts only together with "09", while the French wording is enough alone, with plain
    // letters or with the accents lost.
    return (n.contains("raf") && n.contains("09"))
        || n.contains_any({"reference des altitudes francaises", replaced_accents, "francaises"});
}
bool is_rac(const lowered_name& n)
{
    return n.contains("rac") && n.contains("09");
}
bool is_evrf(const lowered_name& n)
{
    return n.contains_any({"european vertical reference frame", "evrf"});
}
bool is_australian(const lowered_name& n)
{
    return n.contains_any({"australia", "ahd"});
}
bool is_japanese(const lowered_name& n)
{
    return n.contains_any({"jgd", "jsld", "japan"});
}
bool is_singapore(const lowered_name& n)
{
    return n.contains_any({"shd", "singapore"});
}
bool is_nap(const lowered_name& n)
{
    // "nap" has to be the whole first token: "nap height" matches, "napoli" does not.
    return n.first_token == "nap" || n.contains("amsterdam");
}
bool is_dhhn(const lowered_name& n)
{
    return n.contains_any({"dhhn", "deutsche"});
}

// Keyword groups of the CRS matcher, tried from the top.
const std::vector<keyword_group> crs_groups = {
    {is_egm, {{{"08"}, crs(3855)}, {{"96"}, crs(5773)}, {{"84"}, crs(5798)}}, fallback()},
    {is_newlyn, {{{"orkney"}, crs(5740)}, {{"offshore"}, crs(7707)}}, crs(5701)},
    {is_poolbeg, {}, via_datum(5152)},
    {[](const lowered_name& n) { return n.contains("belfast"); }, {}, crs(5732)},
    {is_taw, {}, crs(5710)},
    {is_north_american, {{{"29"}, via_datum(5102)}, {{"88"}, via_datum(5103)}}, fallback()},
    {is_canadian, {{{"28"}, crs(5713)}}, crs(6647)},
    {is_lallemand, {}, crs(5719)},
    {[](const lowered_name& n) { return n.contains("ngf") && n.contains("ign"); },
     {{{"69"}, crs(5720)}, {{"78"}, crs(5721)}},
     fallback()},
    {is_raf, {}, crs(5720)},
    {is_rac, {}, crs(5721)},
    {is_evrf, {{{"2007"}, crs(5621)}, {{"2000"}, crs(5730)}}, fallback()},
    {is_australian, {{{"tasmania"}, crs(5712)}}, crs(5711)},
    {[](const lowered_name& n) { return n.contains_any({"dvr", "danish"}); }, {}, crs(5799)},
    {is_japanese, {{{"69"}, crs(5723)}, {{"72"}, crs(6693)}, {{"00"}, crs(6694)}, {{"11"}, crs(6695)}}, fallback()},
    {is_singapore, {}, crs(6916)},
    {[](const lowered_name& n) { return n.contains("n60") || (n.contains("finn") && n.contains("60")); }, {}, crs(5717)},
    {is_nap, {}, crs(5709)},
    {is_dhhn, {{{"92"}, crs(5783)}, {{"85"}, crs(5784)}}, fallback()},
    {[](const lowered_name& n) { return n.contains("rh") && n.contains_any({"00", "70"}); },
     {{{"2000"}, crs(5613)}, {{"70"}, crs(5718)}, {{"00"}, crs(5615)}},
     fallback()},
    {[](const lowered_name& n) { return n.contains_any({"nn", "normalnull"}); },
     {{{"2000"}, crs(5941)}, {{"54"}, crs(5776)}},
     fallback()},
    {[](const lowered_name& n) { return n.contains_any({"fvr09", "faroe"}); }, {}, crs(5317)},
};

// Keyword groups of the datum matcher; every code is a datum code.
const std::vector<keyword_group> datum_groups = {
    {is_egm, {{{"08"}, crs(1027)}, {{"96"}, crs(5171)}, {{"84"}, crs(5203)}}, fallback()},
    {is_newlyn, {{{"orkney"}, crs(5138)}, {{"offshore"}, crs(1164)}}, crs(5101)},
    {is_poolbeg, {}, crs(5152)},
    {[](const lowered_name& n) { return n.contains_any({"belfast", "lough"}); }, {}, crs(5131)},
    {is_taw, {}, crs(5110)},
    {is_north_american, {{{"29"}, crs(5102)}, {{"88"}, crs(5103)}}, fallback()},
    {is_canadian, {{{"28"}, crs(5114)}}, crs(1127)},
    {is_lallemand, {}, crs(5118)},
    {[](const lowered_name& n) {
         // The spelled-out name is accepted beside the abbreviation, but "ign" is required with
         // either, because the refinements choose between the two IGN datums.
         return n.contains_any({"nivellement general de la france", "ngf"}) && n.contains("ign");
     },
     {{{"69"}, crs(5119)}, {{"78"}, crs(5120)}},
     fallback()},
    {is_raf, {}, crs(5119)},
    {is_rac, {}, crs(5120)},
    {is_evrf, {{{"2007"}, crs(5215)}, {{"2000"}, crs(5129)}}, fallback()},
    {is_australian, {{{"tasmania"}, crs(5112)}}, crs(5111)},
    {[](const lowered_name& n) { return n.contains_any({"dvr", "danish", "dansk"}); },
     {{{"normal", "nul", "null"}, crs(5132)}},
     crs(5206)},
    {is_japanese, {{{"69"}, crs(5122)}, {{"72"}, crs(1129)}, {{"00"}, crs(1130)}, {{"11"}, crs(1131)}}, fallback()},
    {is_singapore, {}, crs(1140)},
    {[](const lowered_name& n) { return n.first_token == "n60" || n.contains("helsinki"); }, {}, crs(5116)},
    {is_nap, {}, crs(5109)},
    {is_dhhn, {{{"92"}, crs(5181)}, {{"85"}, crs(5182)}, {{"16"}, crs(1170)}, {{"12"}, crs(1161)}}, fallback()},
    {[](const lowered_name& n) { return n.contains_any({"prvd", "puerto rico"}); }, {}, crs(1123)},
    {[](const lowered_name& n) { return n.contains("rikets"); },
     {{{"2000"}, crs(5208)}, {{"70"}, crs(5117)}, {{"00"}, crs(5209)}},
     fallback()},
    {[](const lowered_name& n) { return n.contains_any({"nzvd", "zealand"}); },
     {{{"09"}, crs(1039)}, {{"16"}, crs(1169)}},
     fallback()},
};

// The first group whose condition holds has the last word, even if its refinements all miss.
// "egm2008" contains "08" and gives 3855 from the CRS groups; a name with "egm" and none of the
// three years ends in the fallback, and no later group is asked. Moving a group can therefore
// change the result for names that meet two conditions.
outcome decide(const std::vector<keyword_group>& groups, const lowered_name& name)
{
    for (const keyword_group& group : groups) {
        if (!group.condition(name))
            continue;
        for (const refinement& r : group.refinements) {
            if (name.contains_in(r.words))
                return r.result;
        }
        return group.otherwise;
    }
    return fallback();
}

// The unit a vertical CRS name implies.
code_t unit_of_name(const lowered_name& n)
{
    // Metres are tested first and are also the answer when nothing in the name points to a unit.
    if (n.ends_with_any({"(m)", "_m", " m"}) || n.contains_any({"meter", "metre"}))
        return 9001;
    if (n.contains("br36"))
        return 9095;
    // Comes before the plain foot because "us survey foot" contains "foot" as well and would
    // otherwise give 9002.
    if (n.ends_with_any({"(ftus)", "_ftus", " ftus"}) || n.contains_any({"usft", "survey"}))
        return 9003;
    if (n.ends_with_any({"(ft)", "_ft", " ft"}) || n.contains_any({"feet", "foot"}))
        return 9002;
    return 9001;
}

} // namespace vertical_names

// Tries three routes: a final code from the keyword groups, then a datum combined with direction
// and unit, then the dataset's CRS names. For "NAVD88 depth (ftUS)" the groups give datum 5103,
// the text gives DOWN and 9003, and vertical_crs_by_axis is asked for the CRS with these three.
code_t match_vertical_crs(epsg_manager& manager, const std::string& name)
{
    const vertical_names::lowered_name lowered(name);
    const vertical_names::outcome decided = vertical_names::decide(vertical_names::crs_groups, lowered);
    if (decided.kind == vertical_names::outcome_kind::code)
        return decided.code;
    code_t datum = decided.code;
    // Without a keyword result the name itself may be that of a datum. The lookup gets the name as
    // passed in, not the lowered copy.
    if (decided.kind == vertical_names::outcome_kind::fallback)
        datum = manager.lookup_code(manager.vertical_datum_by_name(), name);
    if (datum != 0) {
        const std::string direction = lowered.contains("depth") ? "DOWN" : "UP";
        const code_t crs = manager.vertical_crs_by_axis(datum, direction, vertical_names::unit_of_name(lowered));
        if (crs != 0)
            return crs;
    }
    // Reached when no datum was found, or when the datum has no CRS with that direction and unit.
    return manager.lookup_code(manager.vertical_crs_by_name(), name);
}

// The counterpart for datums needs no direction or unit: its groups hold final codes or the
// fallback, so what is left is one lookup by the name as given.
code_t vertical_datum_code_by_name(const epsg_manager& manager, const std::string& name)
{
    const vertical_names::outcome decided =
        vertical_names::decide(vertical_names::datum_groups, vertical_names::lowered_name(name));
    if (decided.kind == vertical_names::outcome_kind::code)
        return decided.code;
    return manager.lookup_code(manager.vertical_datum_by_name(), name);
}

// Parses the text into a temporary tree and passes on the answer of identify, for callers that
// hold no parsed tree.
bool epsg_manager::identify_text(const std::string& text, crs_codes& codes)
{
    const wkt_object tree(text);
    return identify(tree, codes);
}

} // namespace Vyk::geo2::epsg_db
