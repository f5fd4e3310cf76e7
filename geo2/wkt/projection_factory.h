#pragma once
// The one place where a WKT projection name is interpreted: words in the
// lower-cased name pick the projection class, the parameters present settle
// what the name leaves open, and the values are converted to radians, metres
// and unity before the class is built. Built for one call and discarded.
#include "geo2/items/datum_ellipsoid.h"
#include "geo2/items/unit_of_measure.h"
#include "geo2/transforms/projections/map_projection.h"
#include "geo2/wkt/wkt_support.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vyk::geo2 {

class projection_factory
{
public:
    // Null for a name it does not know or knows as unsupported, and for a
    // parameter the method does not read (unread_parameter names it).
    // Exceptions of a projection constructor pass through.
    std::unique_ptr<map_projection> create(const datum_ellipsoid& ellipsoid, const std::string& name,
                                           const wkt_parameter_list& parameters, const unit_of_measure& angular_unit,
                                           const unit_of_measure& linear_unit, const unit_of_measure& scale_unit);

    // The letter a, b or c after the first "variant" in the normalised name, or empty.
    std::string variant_letter() const;
    // After a null create: the normalised name of the parameter the method
    // does not read; empty when the method itself is refused.
    const std::string& unread_parameter() const { return unread_parameter_; }
    // After a null create: the parameter whose value is not a number (every
    // projection parameter is one); null when there is none.
    const wkt_parameter* not_a_number() const { return not_a_number_; }
    bool has_parameter(const std::string& keyword) const;
    double angle(const std::string& keyword) const;
    double length(const std::string& keyword) const;
    // 1.0 when absent.
    double scale_factor() const;
    std::pair<double, double> origin() const;
    std::pair<double, double> false_origin() const;
    double central_meridian() const;

private:
    std::unique_ptr<map_projection> create_by_name();
    std::unique_ptr<map_projection> create_mercator(const std::string& v);
    std::unique_ptr<map_projection> create_lambert(const std::string& v);
    std::unique_ptr<map_projection> create_polar(const std::string& v);
    std::unique_ptr<map_projection> create_hotine(bool swiss, bool variant_b);
    bool has(const char* word) const;
    // The record of the keyword, or of the first of its aliases the list holds.
    const wkt_parameter* present(const std::string& keyword) const;
    // The same, marked as read.
    const wkt_parameter* read(const std::string& keyword) const;
    // Marks the keyword read when its angle is the given one.
    void read_if_equal(const std::string& keyword, double radians) const;
    std::string first_unread_parameter() const;

    const datum_ellipsoid* ellipsoid_ = nullptr;
    const wkt_parameter_list* parameters_ = nullptr;
    unit_of_measure angular_unit_;
    unit_of_measure linear_unit_;
    unit_of_measure scale_unit_;
    std::string name_;
    mutable std::vector<bool> read_;
    std::string unread_parameter_;
    const wkt_parameter* not_a_number_ = nullptr;
};

} // namespace Vyk::geo2
