#pragma once

// The parameters every method block (projection, transformation, local grid)
// handles alike by id: name, status, the two authorities and the three units.
// The id enumerations differ per block but name these ids the same, so the
// helpers take the block's own id type.

#include "core/string_utils.h"
#include "geo2/items/item_mixins.h"

#include <cmath>
#include <optional>
#include <string>

namespace Vyk::geo2::method_item_parameters {

// The three units of a block, as its parameter setters reach them.
struct unit_fields
{
    unit_of_measure& linear;
    unit_of_measure& angular;
    unit_of_measure& scale;
};

// A unit counts as given only when it is named and its factor usable. Never fails.
inline bool unit_given(const unit_of_measure& unit)
{
    return unit.factor() > unit_epsilon && !unit.name().empty();
}

// A factor text is taken only when usable; the unit setters are bypassed so
// that nothing stored is converted. Never fails.
inline void set_unit_factor_text(unit_of_measure& unit, const std::string& text)
{
    const double factor = StringToDouble(text, 1.0);
    if (std::fabs(factor) > unit_epsilon)
        unit.set_factor(factor);
}

// Length and angle texts read as numbers defaulting to 0, scale texts
// defaulting to 1, through the block's set_parameter_value; then name,
// status, authorities and units. Returns false, changing nothing, for any
// other id. Never fails itself; passes on what the block's setters throw.
template <class Item>
bool set_shared_text(Item& item, unit_fields units, typename Item::id_t id, const std::string& text, bool notify)
{
    using id_t = typename Item::id_t;
    const unit_type_t kind = item.parameter_unit_kind(id);
    if (kind == unit_kind_length || kind == unit_kind_angle) {
        item.set_parameter_value(id, StringToDouble(text, 0.0), notify);
        return true;
    }
    if (kind == unit_kind_scale) {
        item.set_parameter_value(id, StringToDouble(text, 1.0), notify);
        return true;
    }
    switch (id) {
    case id_t::item_name: item.set_name(text); return true;
    case id_t::item_status: item.set_status(static_cast<status_type_t>(StringToInt(text, 0))); return true;
    case id_t::authority_name: item.authorized_status_item::authority().set_name(text); return true;
    case id_t::authority_code: item.authorized_status_item::authority().set_code(StringToInt(text, 0)); return true;
    case id_t::method_authority_name: item.method().authority().set_name(text); return true;
    case id_t::method_authority_code: item.method().authority().set_code(StringToInt(text, 0)); return true;
    case id_t::linear_unit_name: units.linear.set_name(text); return true;
    case id_t::linear_unit_factor: set_unit_factor_text(units.linear, text); return true;
    case id_t::angular_unit_name: units.angular.set_name(text); return true;
    case id_t::angular_unit_factor: set_unit_factor_text(units.angular, text); return true;
    case id_t::scale_unit_name: units.scale.set_name(text); return true;
    case id_t::scale_unit_factor: set_unit_factor_text(units.scale, text); return true;
    default: return false;
    }
}

// Whether an authority or a unit is set; nothing for any other id. Never fails.
template <class Item>
std::optional<bool> shared_is_set(const Item& item, typename Item::id_t id)
{
    using id_t = typename Item::id_t;
    switch (id) {
    case id_t::authority_name:
    case id_t::authority_code: return item.authorized_status_item::authority().is_set();
    case id_t::method_authority_name:
    case id_t::method_authority_code: return item.method().authority().is_set();
    case id_t::linear_unit_name:
    case id_t::linear_unit_factor: return unit_given(item.linear_unit());
    case id_t::angular_unit_name:
    case id_t::angular_unit_factor: return unit_given(item.angular_unit());
    case id_t::scale_unit_name:
    case id_t::scale_unit_factor: return unit_given(item.scale_unit());
    default: return std::nullopt;
    }
}

// Name, status and the authorities as text; nothing for any other id. Never fails.
template <class Item>
std::optional<std::string> shared_text(const Item& item, typename Item::id_t id)
{
    using id_t = typename Item::id_t;
    switch (id) {
    case id_t::item_name: return item.name();
    case id_t::item_status: return IntToString(static_cast<std::int32_t>(item.status()));
    case id_t::authority_name: return item.authorized_status_item::authority().name();
    case id_t::authority_code: return IntToString(item.authorized_status_item::authority().code());
    case id_t::method_authority_name: return item.method().authority().name();
    case id_t::method_authority_code: return IntToString(item.method().authority().code());
    default: return std::nullopt;
    }
}

} // namespace Vyk::geo2::method_item_parameters
