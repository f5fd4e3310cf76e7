/*
 * Brings units and areas into a usable state after each change made through the setters here. A
 * setter first writes the new value into the field, then calls the matching normalize method,
 * which keeps the unit, swaps it for a built-in match or falls back to a reset. The free functions
 * in the detail namespace hold the factor test and the completion by name that the three unit
 * classes share. Areas differ: validate_area has to be called separately, after the area is
 * stored.
 */
#include "geo2/items/item_mixins.h"

#include <cmath>

namespace Vyk::geo2 {

namespace item_mixins_detail {

bool has_usable_factor(const unit_of_measure& unit) { return unit.factor() > unit_epsilon; }

// The (name, factor) setters: the name always, the factor only when its
// magnitude exceeds unit_epsilon; alias, authority and kind stay, even when
// they belong to another unit.
void set_name_and_factor(unit_of_measure& unit, const std::string& name, double factor)
{
    // The name changes even when the factor is refused, so a call with factor 0 or NaN renames the
    // unit and leaves its previous factor in force.
    unit.set_name(name);
    // The magnitude is tested here but the sign is not: a negative factor of sufficient size is
    // stored, then fails has_usable_factor in the normalize call that follows, and the whole unit,
    // new name included, gives way to the default.
    if (std::fabs(factor) > unit_epsilon)
        unit.set_factor(factor);
}

// An unnamed unit with a usable factor becomes its built-in match for the kind
// (moved in whole, kind included). Returns false when the factor is not usable
// and the caller must reset the field.
bool complete_unnamed(unit_of_measure& unit, unit_type_t kind)
{
    if (!has_usable_factor(unit))
        return false;
    if (unit.name().empty())
        unit = unit_of_measure::match_builtin(unit, kind);
    return true;
}

} // namespace item_mixins_detail

// Mutually recursive with reset_unit, which sets a default and calls back here. The recursion ends
// only if that default has a factor above unit_epsilon.
void unit_item::normalize_unit()
{
    if (!item_mixins_detail::complete_unnamed(unit_, unit_.kind()))
        reset_unit();
}

void unit_item::set_unit(const unit_of_measure& unit)
{
    unit_ = unit; // assignment skips the item's own unit
    normalize_unit();
}

// The same loop as in normalize_unit: reset_area calls back here, so the default area must itself
// be valid.
void area_item::validate_area()
{
    if (!area_.is_valid())
        reset_area();
}

std::string method_item::method_name() const { return method_.name(); }
std::string method_item::method_alias() const { return method_.alias(); }
geo2::authority method_item::method_authority() const { return method_.authority(); }

bool method_item::operator==(const method_item& other) const
{
    // Compares the stored fields, not the virtual method_name, method_alias and method_authority,
    // so overriding those does not change equality.
    return method_.alias() == other.method_.alias() && method_.name() == other.method_.name() &&
           method_.authority() == other.method_.authority();
}

void model_units_item::set_first_unit(const std::string& name, double factor)
{
    item_mixins_detail::set_name_and_factor(first_unit_, name, factor);
    normalize_first_unit(unit_kind_none);
}

void model_units_item::set_first_unit(const unit_of_measure& unit)
{
    first_unit_ = unit;
    normalize_first_unit(unit_kind_none);
}

void model_units_item::set_second_unit(const std::string& name, double factor)
{
    item_mixins_detail::set_name_and_factor(second_unit_, name, factor);
    normalize_second_unit(unit_kind_none);
}

void model_units_item::set_second_unit(const unit_of_measure& unit)
{
    second_unit_ = unit;
    normalize_second_unit(unit_kind_none);
}

void model_units_item::normalize_units()
{
    normalize_first_unit(unit_kind_none);
    normalize_second_unit(unit_kind_none);
}

// The factor test comes first, so an unusable unit becomes the default whatever kind is asked for.
// With a non-zero kind even a named unit is matched again. In the last branch the result of
// complete_unnamed can be ignored, as the factor has already passed.
void model_units_item::normalize_first_unit(unit_type_t kind)
{
    if (!item_mixins_detail::has_usable_factor(first_unit_))
        reset_first_unit();
    else if (kind != unit_kind_none)
        first_unit_ = unit_of_measure::match_builtin(first_unit_, kind);
    else
        item_mixins_detail::complete_unnamed(first_unit_, first_unit_.kind());
}

void model_units_item::normalize_second_unit(unit_type_t kind)
{
    if (!item_mixins_detail::has_usable_factor(second_unit_))
        reset_second_unit();
    else if (kind != unit_kind_none)
        second_unit_ = unit_of_measure::match_builtin(second_unit_, kind);
    else
        item_mixins_detail::complete_unnamed(second_unit_, second_unit_.kind());
}

void model_units_item::reset_first_unit() { first_unit_ = unit_of_measure::degree(); }
void model_units_item::reset_second_unit() { second_unit_ = unit_of_measure::meter(); }

void method_units_item::set_linear_unit(const std::string& name, double factor)
{
    item_mixins_detail::set_name_and_factor(linear_unit_, name, factor);
    // Needed for a named unit, which complete_unnamed leaves untouched, so its kind would
    // otherwise stay as it was.
    linear_unit_.set_kind(unit_kind_length);
    normalize_linear_unit();
}

void method_units_item::set_linear_unit(const unit_of_measure& unit)
{
    linear_unit_ = unit;
    normalize_linear_unit();
}

void method_units_item::set_angular_unit(const std::string& name, double factor)
{
    item_mixins_detail::set_name_and_factor(angular_unit_, name, factor);
    angular_unit_.set_kind(unit_kind_angle);
    normalize_angular_unit();
}

void method_units_item::set_angular_unit(const unit_of_measure& unit)
{
    angular_unit_ = unit;
    normalize_angular_unit();
}

void method_units_item::set_scale_unit(const std::string& name, double factor)
{
    item_mixins_detail::set_name_and_factor(scale_unit_, name, factor);
    scale_unit_.set_kind(unit_kind_scale);
    normalize_scale_unit();
}

void method_units_item::set_scale_unit(const unit_of_measure& unit)
{
    scale_unit_ = unit;
    normalize_scale_unit();
}

void method_units_item::normalize_units()
{
    normalize_linear_unit();
    normalize_angular_unit();
    normalize_scale_unit();
}

void method_units_item::normalize_linear_unit()
{
    if (!item_mixins_detail::complete_unnamed(linear_unit_, unit_kind_length))
        reset_linear_unit();
}

void method_units_item::normalize_angular_unit()
{
    if (!item_mixins_detail::complete_unnamed(angular_unit_, unit_kind_angle))
        reset_angular_unit();
}

void method_units_item::normalize_scale_unit()
{
    if (!item_mixins_detail::complete_unnamed(scale_unit_, unit_kind_scale))
        reset_scale_unit();
}

// These resets assign a built-in unit and do not call normalize again, unlike the reset that
// unit_item expects.
void method_units_item::reset_linear_unit() { linear_unit_ = unit_of_measure::meter(); }
void method_units_item::reset_angular_unit() { angular_unit_ = unit_of_measure::degree(); }
void method_units_item::reset_scale_unit() { scale_unit_ = unit_of_measure::unity(); }

} // namespace Vyk::geo2
