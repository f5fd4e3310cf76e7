#pragma once
// Prime meridians: the zero of longitude of a geodetic datum, held as its
// longitude east of Greenwich in radians whatever unit it is stated in. The
// named form carries a name, status, authority, unit (default the degree) and
// area of use (default "World"); sixteen are built in, found by code or by
// name. Nothing here reports an error: an unknown code or name gives the
// undefined meridian (longitude 2 pi), an unknown parameter id the text
// "unknown parameter". Only running out of memory while copying a string
// throws (std::bad_alloc).
#include "geo2/items/item_mixins.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vyk::geo2 {

class prime_meridian
{
public:
    // Longitude east of Greenwich in radians.
    explicit prime_meridian(double longitude = 0.0) : longitude_(longitude) {}
    prime_meridian(const prime_meridian&) = default;
    prime_meridian& operator=(const prime_meridian&) = default;
    virtual ~prime_meridian() = default;

    double longitude() const { return longitude_; }
    void set_longitude(double longitude) { longitude_ = longitude; }

    // The longitudes differ by less than unit_epsilon (1e-4 / 6371007 rad, 0.1 mm
    // on the mean sphere), the other's taken to degrees and back first.
    bool operator==(const prime_meridian& other) const;
    // The tolerance exceeds the absolute difference of the longitudes.
    bool longitude_within(const prime_meridian& other, double tolerance) const;

private:
    double longitude_;
};

class datum_meridian : public prime_meridian, public geodetic_item
{
public:
    // The built-in Greenwich (EPSG 8901).
    datum_meridian();
    // Longitude in radians; the name and the degree.
    datum_meridian(std::string name, double longitude);
    datum_meridian(std::string name, const prime_meridian& meridian);
    // Copies keep the source's unit and area; assignment takes the unit over as
    // unit_of_measure assignment does.
    datum_meridian(const datum_meridian&) = default;
    datum_meridian& operator=(const datum_meridian&) = default;

    // The longitudes only (prime_meridian::operator==).
    bool operator==(const datum_meridian& other) const { return prime_meridian::operator==(other); }

    // The unit becomes the degree, then normalize_unit.
    void reset_unit() override;
    // The area becomes "World", then validate_area.
    void reset_area() override;

    // One value as text, by the ids shared with the datum ellipsoids: 2
    // authority name, 3 code, 12 name, 13 longitude in radians (10 decimals),
    // 14 unit name, 15 unit factor (15 decimals); "unknown parameter" otherwise.
    std::string parameter_text(std::int32_t id) const;

    // Longitude 2 pi, the name, the degree, no authority.
    static datum_meridian undefined(std::string name);

    // The built-ins, each a new value stated in its own unit.
    static datum_meridian greenwich();
    static datum_meridian lisbon();
    static datum_meridian paris();
    static datum_meridian bogota();
    static datum_meridian madrid();
    static datum_meridian rome();
    static datum_meridian bern();
    static datum_meridian jakarta();
    static datum_meridian ferro();
    static datum_meridian brussels();
    static datum_meridian stockholm();
    static datum_meridian athens();
    static datum_meridian oslo();
    static datum_meridian paris_rgs();
    static datum_meridian copenhagen();
    static datum_meridian amsterdam();
    // The sixteen built-ins in the order above; a new list on each call.
    static std::vector<datum_meridian> builtin_list();
    // The built-in of the code (8901 to 8920 and 1026, authority name not
    // compared); the unnamed undefined meridian otherwise.
    static datum_meridian from_code(std::int32_t code);
    // The first built-in whose name the given name contains, case ignored
    // ("Paris RGS" gives Paris); the undefined meridian carrying the name otherwise.
    static datum_meridian from_name(const std::string& name);
};

} // namespace Vyk::geo2
