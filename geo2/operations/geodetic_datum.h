#pragma once
// The horizontal datum of a coordinate reference system: a reference
// ellipsoid and a prime meridian under two identities, the geographic CRS
// (geodetic_item, e.g. "GRS 1980", EPSG 4019) and the datum itself
// (datum_item, e.g. "Geodetic Reference System 1980", EPSG 6019). It builds
// and owns its geodetic_datum_operation. Nothing here reports an error;
// only running out of memory throws (std::bad_alloc), a failed constructor
// releasing what it had built.
#include "geo2/items/datum_ellipsoid.h"
#include "geo2/items/datum_meridian.h"
#include "geo2/items/item_mixins.h"
#include "geo2/operations/datum_item.h"
#include "geo2/operations/operation_builder.h"
#include "geo2/operations/transform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vyk::geo2 {

class geodetic_datum : public operation_builder, public geodetic_item, public datum_item
{
public:
    // "WGS 84" for both names, the WGS 84 ellipsoid and Greenwich, the degree.
    geodetic_datum();
    // Both names the given one; copies of the ellipsoid and the meridian.
    geodetic_datum(const std::string& name, const datum_ellipsoid& shape, const datum_meridian& prime);
    // Both names the ellipsoid's.
    geodetic_datum(const datum_ellipsoid& shape, const datum_meridian& prime);
    // Everything but the built operation, which the copy does not have; the
    // attached transform is cloned.
    geodetic_datum(const geodetic_datum& other);
    ~geodetic_datum() override = default;

    // A new geodetic_datum_operation of this datum.
    std::unique_ptr<operation> create_operation() override;
    std::int32_t operation_kind() const override { return 1; }
    // Takes a clone of the other's operation (none when it has none), its
    // identities, unit, area, ellipsoid, meridian and a clone of its
    // attached transform. Self-assignment changes nothing.
    virtual geodetic_datum& operator=(const geodetic_datum& other);
    // The ellipsoids' axes within 1e-4 and the meridians equal; names,
    // codes, units and areas are not compared.
    virtual bool equals(const geodetic_datum& other) const;

    // The degree, then normalize_unit.
    void reset_unit() override;
    // "World", then validate_area.
    void reset_area() override;

    void release_transform() { attached_transform.reset(); }

    // Name test (case ignored): this datum's name, or its ellipsoid's name,
    // contains the other datum's name / the text / every word. Mode 0:
    // equals; 2: the name test; 3: both axes within the tolerance (strictly);
    // 4: name and axes; 1 and any other: name, axes and the prime meridians
    // within 1.5696105811844188e-11 rad whatever the tolerance.
    bool matches(const geodetic_datum& other, std::int32_t mode, double tolerance) const;
    bool matches(const std::string& text, const geodetic_datum& other, std::int32_t mode, double tolerance) const;
    bool matches(const std::vector<std::string>& words, const geodetic_datum& other, std::int32_t mode,
                 double tolerance) const;

    // The words "WGS" "84" against make_wgs84_datum, then the name rule on
    // this datum's name (case ignored): 0 any; 2 starts with "WGS" or "ITRF";
    // 3 none (false); any other starts with "WGS".
    bool is_wgs84(std::int32_t name_rule, std::int32_t mode, double tolerance) const;
    // The words "GRS" "80" against grs_1980, then: 0 any; 2 starts with
    // "ITRF" or "WGS"; 3 none; any other starts with "ITRF".
    bool is_itrf(std::int32_t name_rule, std::int32_t mode, double tolerance) const;
    // The words "GRS" "80" against grs_1980; with the flag set the name must
    // start neither with "ITRF" nor with "WGS".
    bool is_grs80(bool exclude_itrf_and_wgs, std::int32_t mode, double tolerance) const;

    // "GRS 1980" (EPSG 4019) on the GRS 1980 ellipsoid and Greenwich; the
    // datum "Geodetic Reference System 1980" (EPSG 6019).
    static geodetic_datum grs_1980();

    datum_ellipsoid reference_ellipsoid;
    datum_meridian meridian;
    // Set only from outside; copies clone it.
    std::unique_ptr<transform> attached_transform;

private:
    bool name_rule_passes(std::int32_t rule, const char* first, const char* second) const;
};

// "WGS 84" (EPSG 4326) on the WGS 84 ellipsoid and Greenwich; the datum
// "World Geodetic System 1984 ensemble" (EPSG 6326).
geodetic_datum make_wgs84_datum();

} // namespace Vyk::geo2
