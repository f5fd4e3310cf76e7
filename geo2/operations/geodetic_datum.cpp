/*
 * Builds, copies and compares geodetic datums, each an ellipsoid with a prime meridian and an
 * optional attached transform. Both text-based matches overloads first settle whether the names
 * agree and hand that verdict to rest_matches, which combines it with the ellipsoid and meridian
 * tests the mode asks for. The is_ predicates run the same path against a freshly built reference
 * datum, then look at how the datum's own name begins.
 */
#include "geo2/operations/geodetic_datum.h"

#include "core/string_utils.h"
#include "geo2/operations/geodetic_datum_operation.h"

namespace Vyk::geo2 {

namespace geodetic_datum_detail {
// Read only by the default mode of rest_matches; the caller's tolerance applies to the ellipsoid
// axes and not to the meridian.
constexpr double meridian_tolerance = 1.5696105811844188e-11;
}

geodetic_datum::geodetic_datum()
    : geodetic_item("WGS 84"), datum_item("WGS 84"), reference_ellipsoid(datum_ellipsoid::wgs_84()),
      meridian(datum_meridian::greenwich())
{
    geodetic_datum::reset_unit();
}

geodetic_datum::geodetic_datum(const std::string& name, const datum_ellipsoid& shape, const datum_meridian& prime)
    : geodetic_item(name), datum_item(name), reference_ellipsoid(shape), meridian(prime)
{
    geodetic_datum::reset_unit();
}

// The datum takes the ellipsoid's name here, which grs_1980 and make_wgs84_datum then overwrite.
geodetic_datum::geodetic_datum(const datum_ellipsoid& shape, const datum_meridian& prime)
    : geodetic_datum(shape.name(), shape, prime)
{
}

// The attached transform is cloned because each datum owns its own; a null one stays null.
geodetic_datum::geodetic_datum(const geodetic_datum& other)
    : operation_builder(other), geodetic_item(other), datum_item(other), reference_ellipsoid(other.reference_ellipsoid),
      meridian(other.meridian),
      attached_transform(other.attached_transform ? other.attached_transform->clone() : nullptr)
{
}

std::unique_ptr<operation> geodetic_datum::create_operation()
{
    return std::make_unique<geodetic_datum_operation>(*this);
}

geodetic_datum& geodetic_datum::operator=(const geodetic_datum& other)
{
    if (this == &other)
        return *this;
    // Only operation_builder is assigned as a whole. The rest is carried over piece by piece, so
    // state added to the item bases must be added here too.
    operation_builder::operator=(other);
    set_name(other.name());
    set_status(other.status());
    authority() = other.authority();
    unit_ = other.unit_;
    area_ = other.area_;
    datum_identity = other.datum_identity;
    reference_ellipsoid = other.reference_ellipsoid;
    meridian = other.meridian;
    attached_transform = other.attached_transform ? other.attached_transform->clone() : nullptr;
    return *this;
}

// Names, authorities, unit, area and attached transform play no part, so two differently named
// datums can be equal.
bool geodetic_datum::equals(const geodetic_datum& other) const
{
    return reference_ellipsoid == other.reference_ellipsoid && meridian == other.meridian;
}

void geodetic_datum::reset_unit()
{
    unit_ = unit_of_measure::degree();
    normalize_unit();
}

void geodetic_datum::reset_area()
{
    reset_to_default_area(*this);
}

namespace geodetic_datum_detail {

// Mode 0 ignores both names_pass and the tolerance, mode 2 looks at the names alone, and mode 3 at
// the axes alone. Mode 4 needs names and axes; any other value, such as 1 or 7, needs the meridian
// as well.
bool rest_matches(const geodetic_datum& self, const geodetic_datum& other, std::int32_t mode, double tolerance,
                  bool names_pass)
{
    switch (mode) {
    case 0: return self.equals(other);
    case 2: return names_pass;
    case 3: return self.reference_ellipsoid.axes_within(other.reference_ellipsoid, tolerance);
    case 4: return names_pass && self.reference_ellipsoid.axes_within(other.reference_ellipsoid, tolerance);
    default:
        return names_pass && self.reference_ellipsoid.axes_within(other.reference_ellipsoid, tolerance) &&
               self.meridian.longitude_within(other.meridian, meridian_tolerance);
    }
}

} // namespace geodetic_datum_detail

bool geodetic_datum::matches(const geodetic_datum& other, std::int32_t mode, double tolerance) const
{
    // The test has a direction: the other datum's name is sought in this one's, so swapping the
    // two can change the result.
    return matches(other.name(), other, mode, tolerance);
}

bool geodetic_datum::matches(const std::string& text, const geodetic_datum& other, std::int32_t mode,
                             double tolerance) const
{
    // Modes 0 and 3 skip the search because rest_matches never reads the verdict there. Otherwise
    // a hit in either the datum's or the ellipsoid's name is enough.
    const bool names = mode != 0 && mode != 3 &&
                       (::Contains(name(), text, true) || ::Contains(reference_ellipsoid.name(), text, true));
    return geodetic_datum_detail::rest_matches(*this, other, mode, tolerance, names);
}

bool geodetic_datum::matches(const std::vector<std::string>& words, const geodetic_datum& other, std::int32_t mode,
                             double tolerance) const
{
    const bool names = mode != 0 && mode != 3 &&
                       (::ContainsStrings(name(), words, true, true) ||
                        ::ContainsStrings(reference_ellipsoid.name(), words, true, true));
    return geodetic_datum_detail::rest_matches(*this, other, mode, tolerance, names);
}

// Rule 3 rejects every name and rule 0 accepts every name. For "ITRF2014", rule 1 passes in
// is_itrf but fails in is_wgs84, while rule 2 passes in both, since it takes either prefix.
bool geodetic_datum::name_rule_passes(std::int32_t rule, const char* first, const char* second) const
{
    switch (rule) {
    case 0: return true;
    case 2: return ::StartsWith(name(), first, true) || ::StartsWith(name(), second, true);
    case 3: return false;
    default: return ::StartsWith(name(), first, true);
    }
}

bool geodetic_datum::is_wgs84(std::int32_t name_rule, std::int32_t mode, double tolerance) const
{
    if (!matches(std::vector<std::string>{"WGS", "84"}, make_wgs84_datum(), mode, tolerance))
        return false;
    return name_rule_passes(name_rule, "WGS", "ITRF");
}

bool geodetic_datum::is_itrf(std::int32_t name_rule, std::int32_t mode, double tolerance) const
{
    if (!matches(std::vector<std::string>{"GRS", "80"}, grs_1980(), mode, tolerance))
        return false;
    return name_rule_passes(name_rule, "ITRF", "WGS");
}

bool geodetic_datum::is_grs80(bool exclude_itrf_and_wgs, std::int32_t mode, double tolerance) const
{
    if (!matches(std::vector<std::string>{"GRS", "80"}, grs_1980(), mode, tolerance))
        return false;
    // With the flag unset the match above decides alone; with it set, a name such as "ITRF2014" is
    // turned down even on a matching ellipsoid.
    return !exclude_itrf_and_wgs || (!::StartsWith(name(), "ITRF", true) && !::StartsWith(name(), "WGS", true));
}

geodetic_datum geodetic_datum::grs_1980()
{
    geodetic_datum datum(datum_ellipsoid::grs_1980(), datum_meridian());
    datum.set_name("GRS 1980");
    // The qualified calls keep two identities apart: the geodetic item gets the number 4019, the
    // datum item the text "6019".
    datum.geodetic_item::set_authority("EPSG", 4019);
    datum.datum_identity.set_name("Geodetic Reference System 1980");
    datum.datum_item::set_authority("EPSG", "6019");
    return datum;
}

geodetic_datum make_wgs84_datum()
{
    geodetic_datum datum(datum_ellipsoid::wgs_84(), datum_meridian());
    datum.set_name("WGS 84");
    datum.geodetic_item::set_authority("EPSG", 4326);
    datum.datum_identity.set_name("World Geodetic System 1984 ensemble");
    datum.datum_item::set_authority("EPSG", "6326");
    return datum;
}

} // namespace Vyk::geo2
