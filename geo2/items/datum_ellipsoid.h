#pragma once
// The ellipsoid of a geodetic datum: the ellipsoid values with a name, a
// status, an authority, a unit (default the metre) and an area of use
// (default "World"), the twelve built-in datum ellipsoids, their lookups by
// code and by name, and the tests that recognise WGS 84 and GRS 1980. Nothing
// here reports an error: an unknown code or name gives the placeholder (a = b
// = -1), an unknown parameter id the text "unknown parameter". Only running
// out of memory while copying a string throws (std::bad_alloc).
#include "geo2/items/ellipsoid.h"
#include "geo2/items/item_mixins.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vyk::geo2 {

class datum_ellipsoid : public ellipsoid, public geodetic_item
{
public:
    // The built-in WGS 84 (EPSG 7030).
    datum_ellipsoid();
    // The ellipsoid from a and 1/f, the name, the metre.
    datum_ellipsoid(std::string name, double semi_major_axis, double inverse_flattening);
    datum_ellipsoid(std::string name, const ellipsoid& values);
    // Copies keep the source's unit and area; assignment takes the unit over as
    // unit_of_measure assignment does.
    datum_ellipsoid(const datum_ellipsoid&) = default;
    datum_ellipsoid& operator=(const datum_ellipsoid&) = default;

    // The ellipsoid values only (both axes within 1e-4); names and codes are ignored.
    bool operator==(const datum_ellipsoid& other) const { return ellipsoid::operator==(other); }

    // The unit becomes the metre, then normalize_unit.
    void reset_unit() override;
    // The area becomes "World", then validate_area.
    void reset_area() override;

    // One value as text, by an id shared with the meridians and spheres:
    // 2 authority name, 3 code, 4 name, 6 a and 7 b (4 decimals), 8 f,
    // 9 1/f (0 for a sphere), 10 e and 11 e' (10 decimals), 14 unit name,
    // 15 unit factor (15 decimals); "unknown parameter" for any other id.
    std::string parameter_text(std::int32_t id) const;

    // Whether this is the given ellipsoid. Mode 0: ellipsoid::operator==
    // (tolerance unused); 3: axes_within(tolerance); 2: the name contains the
    // pattern (matches_words: every word), case ignored; 1, 4 and any other
    // mode: both the name test and the axis test.
    bool matches(const std::string& pattern, const ellipsoid& other, std::int32_t mode, double tolerance) const;
    bool matches_words(const std::vector<std::string>& words, const ellipsoid& other, std::int32_t mode,
                       double tolerance) const;
    // matches_words with "WGS" "84" against wgs_84, "GRS" "80" against grs_1980.
    bool is_wgs84(std::int32_t mode, double tolerance) const;
    bool is_grs80(std::int32_t mode, double tolerance) const;

    // The placeholder: the name, the undefined ellipsoid (a = b = -1), the metre, no authority.
    static datum_ellipsoid undefined(std::string name);

    // The built-ins, each a new value with the authority "EPSG" and the metre.
    static datum_ellipsoid wgs_84();
    static datum_ellipsoid grs_1980();
    static datum_ellipsoid airy_1830();
    static datum_ellipsoid airy_modified_1849();
    static datum_ellipsoid bessel_1841();
    static datum_ellipsoid clarke_1866();
    static datum_ellipsoid clarke_1880_ign();
    static datum_ellipsoid clarke_1880_rgs();
    static datum_ellipsoid clarke_1880_arc();
    static datum_ellipsoid everest_1830_1967();
    static datum_ellipsoid international_1924();
    static datum_ellipsoid krassowsky_1940();
    // The twelve built-ins in the order above; a new list on each call.
    static std::vector<datum_ellipsoid> builtin_list();
    // The built-in of that EPSG code; the unnamed placeholder for a code not
    // above 0 or unknown.
    static datum_ellipsoid from_code(std::int32_t code);
    // By name, case ignored: WGS 84 for a name with "WGS" and "84"; GRS 1980
    // for "GRS" and "80", "ITRF", "ETRS", "ETRF", or "NAD" and "83"; else the
    // first built-in whose name the given name contains; else the placeholder
    // carrying the name.
    static datum_ellipsoid from_name(const std::string& name);
};

} // namespace Vyk::geo2
