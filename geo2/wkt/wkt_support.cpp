/*
 * Turns PARAMETER, AREA and AUTHORITY nodes of a WKT tree into plain records and answers small
 * questions about them. Building a parameter list runs through child_list, which flattens either
 * kind of tree into pointers, then the record constructor, a filter and the scale factor repair.
 * Values stay text until value_as or value_in reads them, so units are converted at lookup. A unit
 * without a name counts as absent, which decides whether a fallback unit applies.
 */
#include "geo2/wkt/wkt_support.h"

#include "core/string_utils.h"
#include "geo2/grids/geo_settings.h"
#include "geo2/wkt/const_wkt_object.h"
#include "geo2/wkt/wkt_number.h"
#include "geo2/wkt/wkt_units.h"
#include "geo2/wkt/wkt_vocabulary.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Vyk::geo2 {

namespace {

const std::string support_parameter_keyword{wkt::keyword::parameter};
const std::string support_unit_keyword{wkt::keyword::unit};
const std::string support_authority_keyword{wkt::keyword::authority};

unit_of_measure nameless_unit()
{
    return unit_of_measure(1.0, unit_kind_none);
}

std::string normalized_name(const std::string& text)
{
    std::string name = ToLower(text);
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

bool matches(const authority& citation, std::string_view name, std::int32_t code)
{
    return citation.code() == code && citation.name() == name;
}

} // namespace

wkt_parameter::wkt_parameter() : unit(nameless_unit()) {}

// The unit starts nameless, so a node without a UNIT child leaves a record that unit_is_set()
// reports as unset. With fewer than two values in the node the value text stays empty.
wkt_parameter::wkt_parameter(const const_wkt_object_interface& node, bool normalize) : unit(nameless_unit())
{
    name = normalize ? normalized_name(node.value(0)) : node.value(0);
    if (node.value_count() >= 2)
        value = node.value(1);
    if (const auto* unit_node = node.child(support_unit_keyword))
        wkt::read_unit(*unit_node, unit);
}

// Compares the name exactly, so it has to run on a normalised record. A missing unit, or one not
// equivalent to unity, leaves the text unparsed, and then nothing is thrown.
void wkt_parameter::normalize_scale_factor()
{
    if (name != wkt::projection_parameter::scale_factor || !wkt::unit_is_set(unit) ||
        !unit.is_equivalent(unit_of_measure::unity()))
        return;
    // The classic locale's point whatever the process's (std::stod reads a
    // German 0.9996 as 0, and the scale factor would become 1).
    const double factor = wkt::strict_number(value);
    // The bound is the double epsilon, so "0" and "1e-17" both become one, while "0.9996" keeps
    // its text as written.
    if (std::fabs(factor) <= 2.220446049250313e-16)
        value = wkt::format_number(1.0, balanced_precision(0));
}

// Scales through the factors: "2" in a unit of factor 1000 with a target of factor 1 gives 2 *
// 1000 / 1 = 2000. Without a unit the target is ignored and the bare number comes back.
double wkt_parameter::value_as(const unit_of_measure& target) const
{
    const double number = read_whole_number(value, 0.0);
    if (wkt::unit_is_set(unit))
        return number * unit.factor() / target.factor();
    return number;
}

// The record's own unit wins over the fallback; if neither is set, the number is returned
// unconverted.
double wkt_parameter::value_in(const unit_of_measure& target, const unit_of_measure& fallback) const
{
    const double number = read_whole_number(value, 0.0);
    if (wkt::unit_is_set(unit))
        return number * unit.factor() / target.factor();
    if (wkt::unit_is_set(fallback))
        return number * fallback.factor() / target.factor();
    return number;
}

wkt_parameter_list::wkt_parameter_list(const std::vector<const const_wkt_object_interface*>& siblings)
{
    for (const auto* node : siblings) {
        if (node == nullptr || !node->has_keyword(support_parameter_keyword))
            continue;
        wkt_parameter record(*node, true);
        if (record.name.empty() || (record.value.empty() && !wkt::unit_is_set(record.unit)))
            continue;
        // A scale factor in unity whose text is not a number throws here, and the exception leaves
        // the constructor.
        record.normalize_scale_factor();
        push_back(std::move(record));
    }
}

wkt_parameter_list::wkt_parameter_list(const const_wkt_object_interface& parent)
    : wkt_parameter_list(wkt::child_list(parent))
{
}

wkt_parameter_list::const_iterator wkt_parameter_list::find(const std::string& key) const
{
    // Blanks in the key are not turned into underscores, so "Scale Factor" misses a record stored
    // as "scale_factor".
    const std::string lowered = ToLower(key);
    return std::find_if(begin(), end(), [&](const wkt_parameter& p) { return p.name == lowered; });
}

bool wkt_parameter_list::try_get(const std::string& key, wkt_parameter& out) const
{
    const auto it = find(key);
    if (it == end())
        return false;
    out = *it;
    return true;
}

// An absent key gives a default record with empty name and value; try_get() tells the two cases
// apart.
wkt_parameter wkt_parameter_list::get(const std::string& key) const
{
    const auto it = find(key);
    return it == end() ? wkt_parameter() : *it;
}

double wkt_parameter_list::angle(const std::string& key, const unit_of_measure& default_unit) const
{
    const auto it = find(key);
    return it == end() ? 0.0 : it->value_in(unit_of_measure::radian(), default_unit);
}

double wkt_parameter_list::length(const std::string& key, const unit_of_measure& default_unit) const
{
    const auto it = find(key);
    return it == end() ? 0.0 : it->value_in(unit_of_measure::meter(), default_unit);
}

namespace wkt {

// The two tree classes have different node types, hence the casts; another implementation of the
// interface yields an empty list. The pointers refer into the node's tree and own nothing, so they
// must not outlive it.
std::vector<const const_wkt_object_interface*> child_list(const const_wkt_object_interface& node)
{
    std::vector<const const_wkt_object_interface*> out;
    out.reserve(node.child_count());
    if (const auto* tree = dynamic_cast<const wkt_object*>(&node)) {
        for (const auto& c : tree->child_nodes())
            out.push_back(&c);
    } else if (const auto* flat = dynamic_cast<const const_wkt_object_node*>(&node)) {
        for (const auto& c : flat->child_nodes())
            out.push_back(&c);
    }
    return out;
}

bool unit_is_set(const unit_of_measure& unit)
{
    return unit.factor() > unit_epsilon && !unit.name().empty();
}

bool read_area(const const_wkt_object_interface& node_in, degree_area_of_use& area)
{
    const const_wkt_object_interface* node = &node_in;
    if (node->is_list()) {
        node = node->children();
        if (node == nullptr)
            return false;
    }
    if (!node->has_keyword(std::string(keyword::area)))
        return false;
    const auto* box = node->child(std::string(keyword::bbox));
    if (box == nullptr)
        return false;
    // The area is first written here, after both checks, so a false return leaves it as it was. An
    // AUTHORITY that cannot be read is skipped and the result is still true.
    area = degree_area_of_use(node->name(), box->value_as_double(0), box->value_as_double(1), box->value_as_double(2),
                              box->value_as_double(3));
    authority citation;
    if (const auto* auth = node->find(support_authority_keyword); auth != nullptr && read_authority(*auth, citation))
        set_item_authority(area, citation);
    return true;
}

// The first AUTHORITY node decides: if it cannot be read the result is false, even when a later
// one could be.
bool read_first_authority(const std::vector<const const_wkt_object_interface*>& nodes, authority& result)
{
    for (const auto* node : nodes)
        if (node != nullptr && node->has_keyword(support_authority_keyword))
            return read_authority(*node, result);
    return false;
}

void set_item_authority(authorized_item& item, const authority& citation)
{
    item.set_authority(citation.name(), citation.code());
}

void set_item_authority(authority& item, const authority& citation)
{
    item.set_name(citation.name());
    item.set_code(citation.code());
}

// Returning false lets a caller report and fail in one return statement; no separator is put
// between messages.
bool append_message(std::string& errors, const std::string& message)
{
    errors += message;
    return false;
}

bool is_ostn02(const std::string& text)
{
    return Contains(text, "ostn02", true);
}
bool is_ostn15(const std::string& text)
{
    return Contains(text, "ostn15", true);
}
bool is_hpgn(const std::string& text)
{
    return Contains(text, "hpgn", true);
}

bool is_code_in(std::int64_t code, std::initializer_list<std::int64_t> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Both pairs also satisfy is_rd_authority(), so a caller that tells the two apart has to ask this
// one first.
bool is_rd_ntv2_authority(const authority& c)
{
    return matches(c, authority_name::vyk, 59) || matches(c, authority_name::epsg, 9282);
}

bool is_rd_authority(const authority& c)
{
    return matches(c, authority_name::vyk, 59) || matches(c, authority_name::vyk, 159) ||
           matches(c, authority_name::epsg, 9281) || matches(c, authority_name::epsg, 9282);
}

bool is_polynomial_authority(const authority& c)
{
    return matches(c, authority_name::vyk, 54) || matches(c, authority_name::epsg, 1041);
}

} // namespace wkt
} // namespace Vyk::geo2
