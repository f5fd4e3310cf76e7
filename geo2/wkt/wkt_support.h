#pragma once
// PARAMETER records and the small readers and predicates the WKT readers share.
#include "geo2/items/area_of_use.h"
#include "geo2/items/named_items.h"
#include "geo2/items/unit_of_measure.h"
#include "geo2/wkt/wkt_object.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace Vyk::geo2 {

// One PARAMETER node: name (normalised: lower case, blanks as underscores),
// the second value as written, and its UNIT (a nameless factor-1 unit without).
class wkt_parameter
{
public:
    wkt_parameter();
    wkt_parameter(const const_wkt_object_interface& node, bool normalize);

    // A scale factor in unity that reads as zero becomes "1". A text that is
    // not a number throws std::invalid_argument, one out of range
    // std::out_of_range.
    void normalize_scale_factor();

    // The value (0 for a text that is not a number as a whole), converted from
    // the record's unit to the target when the record has one.
    double value_as(const unit_of_measure& target) const;
    // As value_as, but a record without a unit takes `fallback` when that is set.
    double value_in(const unit_of_measure& target, const unit_of_measure& fallback) const;

    std::string name;
    std::string value;
    unit_of_measure unit;
};

// The PARAMETER records among sibling nodes, in document order.
class wkt_parameter_list : public std::vector<wkt_parameter>
{
public:
    wkt_parameter_list() = default;
    // Keeps records with a name and a value or a set unit; scale factors in
    // unity are normalised (see wkt_parameter::normalize_scale_factor).
    explicit wkt_parameter_list(const std::vector<const const_wkt_object_interface*>& siblings);
    // The children of a node.
    explicit wkt_parameter_list(const const_wkt_object_interface& parent);

    // The key lower-cased (blanks stay): the first record of exactly that name.
    const_iterator find(const std::string& key) const;
    bool try_get(const std::string& key, wkt_parameter& out) const;
    wkt_parameter get(const std::string& key) const;

    // Converted to radians and metres, the default unit for a record without
    // its own; 0.0 when absent.
    double angle(const std::string& key, const unit_of_measure& default_unit) const;
    double length(const std::string& key, const unit_of_measure& default_unit) const;
};

namespace wkt {

// The direct children of either tree's node, in order.
std::vector<const const_wkt_object_interface*> child_list(const const_wkt_object_interface& node);

// A factor above the angular tolerance and a name.
bool unit_is_set(const unit_of_measure& unit);

// AREA (or a list whose first child is one) with a BBOX: name and west, east,
// south, north in degrees, and its AUTHORITY when readable. False without AREA
// or BBOX, the area unchanged.
bool read_area(const const_wkt_object_interface& node, degree_area_of_use& area);

// The first AUTHORITY among the nodes.
bool read_first_authority(const std::vector<const const_wkt_object_interface*>& nodes, authority& result);

void set_item_authority(authorized_item& item, const authority& citation);
void set_item_authority(authority& item, const authority& citation);

// Appends the message and returns false.
bool append_message(std::string& errors, const std::string& message);

bool is_ostn02(const std::string& text);
bool is_ostn15(const std::string& text);
bool is_hpgn(const std::string& text);
bool is_code_in(std::int64_t code, std::initializer_list<std::int64_t> codes);
// ("VYK", 59) or ("EPSG", 9282).
bool is_rd_ntv2_authority(const authority& citation);
// ("VYK", 59), ("VYK", 159), ("EPSG", 9281) or ("EPSG", 9282).
bool is_rd_authority(const authority& citation);
// ("VYK", 54) or ("EPSG", 1041).
bool is_polynomial_authority(const authority& citation);

} // namespace wkt
} // namespace Vyk::geo2
