#pragma once
// Spheres: the one radius that map projections and geodesic routines on a
// sphere work with, and the named sphere (name, status, authority, unit
// (default the metre), area of use (default "World")) that a WKT definition
// can give instead of an ellipsoid, with four built-ins found by code or
// name. Nothing here reports an error: an unknown code or name gives the
// undefined sphere (radius -1), an unknown parameter id the text "unknown
// parameter". Only running out of memory while copying a string throws
// (std::bad_alloc).
#include "geo2/items/item_mixins.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vyk::geo2 {

class sphere
{
public:
    explicit sphere(double radius) : radius_(radius) {}
    sphere(const sphere&) = default;
    sphere& operator=(const sphere&) = default;
    virtual ~sphere() = default;

    double radius() const { return radius_; }
    void set_radius(double radius) { radius_ = radius; }

    // The radii differ by less than 1e-4 (absolute).
    bool operator==(const sphere& other) const;

private:
    double radius_;
};

class datum_sphere : public sphere, public geodetic_item
{
public:
    // The radius; the name and the metre.
    datum_sphere(std::string name, double radius);
    datum_sphere(std::string name, const sphere& values);
    // Copies keep the source's unit and area; assignment takes the unit over as
    // unit_of_measure assignment does.
    datum_sphere(const datum_sphere&) = default;
    datum_sphere& operator=(const datum_sphere&) = default;

    // The radii only (sphere::operator==).
    bool operator==(const datum_sphere& other) const { return sphere::operator==(other); }

    // The unit becomes the metre, then normalize_unit.
    void reset_unit() override;
    // The area becomes "World", then validate_area.
    void reset_area() override;

    // One value as text, by the ids of the datum ellipsoids: 2 authority name,
    // 3 code, 4 name, 6 and 7 the radius (4 decimals), 8 to 11 "0.0" (the
    // flattening and eccentricities of a sphere), 14 unit name, 15 unit factor
    // (15 decimals); "unknown parameter" otherwise.
    std::string parameter_text(std::int32_t id) const;

    // Radius -1, the name, the metre, no authority.
    static datum_sphere undefined(std::string name);

    // The built-ins, each a new value.
    static datum_sphere earth();
    static datum_sphere grs_1980();
    static datum_sphere wgs_1984();
    // Its radius is the number 6366707 while its unit names the nautical mile.
    static datum_sphere nautical();
    // The four built-ins in the order above; a new list on each call.
    static std::vector<datum_sphere> builtin_list();
    // The built-in of the code; the unnamed undefined sphere for a code not
    // above 0 or unknown.
    static datum_sphere from_code(std::int32_t code);
    // By name, case ignored: "WGS 1984" for a name with "WGS" and "84"; "GRS
    // 1980" for "GRS" and "80" or "ITRF"; else the first built-in whose name
    // the given name contains; else the undefined sphere carrying the name.
    static datum_sphere from_name(const std::string& name);
};

} // namespace Vyk::geo2
