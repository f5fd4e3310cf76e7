#pragma once
// The mix-ins every geodetic definition is assembled from, and the three
// composite bases that join them with the authorised status item:
//   geodetic_item         datum ellipsoids, meridians, spheres, datums, ...
//   geodetic_method_item  parameter blocks of projections, transformations, local grids
//   geodetic_model_item   grid and height models
// The mix-ins keep their units and areas usable: a unit without a usable
// factor (not above unit_epsilon, NaN included) is replaced by the item's
// default, a unit given only by its factor is completed from the built-in
// table, and an area with crossed bounds is replaced by the item's default.
// Derived items override the virtual operations, declared here in the order
// they are listed for each class. Every base has a virtual destructor.
// No operation here fails except by running out of memory while copying a
// string (std::bad_alloc).
#include "geo2/items/area_of_use.h"
#include "geo2/items/named_items.h"
#include "geo2/items/unit_of_measure.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace Vyk::geo2 {

// The unit an item's values are stated in. The default is the blank unit
// (factor 1.0, kind 0); the concrete item names its own default in reset_unit.
class unit_item
{
public:
    unit_item() : unit_(1.0, unit_kind_none) {}
    unit_item(const unit_item&) = default;
    unit_item(unit_item&&) = default;
    unit_item& operator=(const unit_item&) = default;
    unit_item& operator=(unit_item&&) = default;
    virtual ~unit_item() = default;

    // A factor above unit_epsilon: an unnamed unit becomes its built-in match
    // for its own kind, a named one stays; otherwise reset_unit.
    virtual void normalize_unit();
    // The concrete item sets its default unit and then calls normalize_unit.
    virtual void reset_unit() = 0;

    unit_of_measure unit() const { return unit_; }
    // Takes the unit over as unit_of_measure assignment does (its kind only when
    // non-zero; nothing when it is this item's own), then normalize_unit.
    void set_unit(const unit_of_measure& unit);

protected:
    unit_of_measure unit_;
};

// The area of use, in radians. The default is the unnamed world box; the
// concrete item names its own default ("World") in reset_area.
class area_item
{
public:
    area_item() = default;
    area_item(const area_item&) = default;
    area_item(area_item&&) = default;
    area_item& operator=(const area_item&) = default;
    area_item& operator=(area_item&&) = default;
    virtual ~area_item() = default;

    // Nothing when east >= west and north >= south; otherwise (a NaN bound
    // included) reset_area.
    virtual void validate_area();
    // The concrete item sets its default area and then calls validate_area.
    virtual void reset_area() = 0;

    const radian_area_of_use& area() const { return area_; }
    // Stores the area as it is; validate_area checks it.
    void set_area(radian_area_of_use area) { area_ = std::move(area); }

protected:
    radian_area_of_use area_;
};

// The method an item implements: its name, alias and authority.
class method_item
{
public:
    method_item() = default;
    method_item(const method_item&) = default;
    method_item(method_item&&) = default;
    method_item& operator=(const method_item&) = default;
    method_item& operator=(method_item&&) = default;
    virtual ~method_item() = default;

    virtual std::string method_name() const;
    virtual std::string method_alias() const;
    virtual geo2::authority method_authority() const;

    const authorized_alias_item& method() const { return method_; }
    authorized_alias_item& method() { return method_; }

    // The held methods' alias, name and authority (code and name) all equal.
    bool operator==(const method_item& other) const;

protected:
    authorized_alias_item method_;
};

// The two units of a grid model: the first angular (default "degree"), the
// second linear (default "meter"). Both start blank (factor 1.0, kind 0).
class model_units_item
{
public:
    model_units_item() : first_unit_(1.0, unit_kind_none), second_unit_(1.0, unit_kind_none) {}
    model_units_item(const model_units_item&) = default;
    model_units_item(model_units_item&&) = default;
    model_units_item& operator=(const model_units_item&) = default;
    model_units_item& operator=(model_units_item&&) = default;
    virtual ~model_units_item() = default;

    // The name, and the factor when its magnitude exceeds unit_epsilon; alias,
    // authority and kind stay. Then normalize_first_unit(0).
    virtual void set_first_unit(const std::string& name, double factor);
    // As unit_of_measure assignment (nothing for the first unit itself), then normalize_first_unit(0).
    virtual void set_first_unit(const unit_of_measure& unit);
    virtual void set_second_unit(const std::string& name, double factor);
    virtual void set_second_unit(const unit_of_measure& unit);
    // normalize_first_unit(0), then normalize_second_unit(0).
    virtual void normalize_units();
    // A factor above unit_epsilon: with kind k non-zero the unit becomes its
    // built-in match for k; with k 0 an unnamed unit becomes its match for its
    // own kind and a named one stays. Otherwise reset_first_unit.
    virtual void normalize_first_unit(unit_type_t kind);
    virtual void normalize_second_unit(unit_type_t kind);
    // The concrete model derives both units from its definition and normalizes them.
    virtual void update_units() = 0;
    // The first unit becomes "degree", the second "meter" (all fields).
    virtual void reset_first_unit();
    virtual void reset_second_unit();

    const unit_of_measure& first_unit() const { return first_unit_; }
    const unit_of_measure& second_unit() const { return second_unit_; }

protected:
    unit_of_measure first_unit_;
    unit_of_measure second_unit_;
};

// The three units of a method's parameters: linear (default "meter"),
// angular ("degree") and scale ("unity"). All start blank (factor 1.0, kind 0).
class method_units_item
{
public:
    method_units_item()
        : linear_unit_(1.0, unit_kind_none), angular_unit_(1.0, unit_kind_none), scale_unit_(1.0, unit_kind_none)
    {
    }
    method_units_item(const method_units_item&) = default;
    method_units_item(method_units_item&&) = default;
    method_units_item& operator=(const method_units_item&) = default;
    method_units_item& operator=(method_units_item&&) = default;
    virtual ~method_units_item() = default;

    // The name, the factor when its magnitude exceeds unit_epsilon, and kind 1;
    // alias and authority stay. Then normalize_linear_unit.
    virtual void set_linear_unit(const std::string& name, double factor);
    // As unit_of_measure assignment (nothing for the linear unit itself), then normalize_linear_unit.
    virtual void set_linear_unit(const unit_of_measure& unit);
    virtual void set_angular_unit(const std::string& name, double factor);
    virtual void set_angular_unit(const unit_of_measure& unit);
    virtual void set_scale_unit(const std::string& name, double factor);
    virtual void set_scale_unit(const unit_of_measure& unit);
    // The linear, the angular and the scale unit, in this order.
    virtual void normalize_units();
    // A factor above unit_epsilon: an unnamed unit becomes its built-in match
    // for the field's kind (1, 2, 3), a named one stays; otherwise the field's reset.
    virtual void normalize_linear_unit();
    virtual void normalize_angular_unit();
    virtual void normalize_scale_unit();
    // The concrete method item sets its three units to its defaults.
    virtual void set_default_units() = 0;
    // "meter", "degree" and "unity" (all fields).
    virtual void reset_linear_unit();
    virtual void reset_angular_unit();
    virtual void reset_scale_unit();

    const unit_of_measure& linear_unit() const { return linear_unit_; }
    const unit_of_measure& angular_unit() const { return angular_unit_; }
    const unit_of_measure& scale_unit() const { return scale_unit_; }

protected:
    unit_of_measure linear_unit_;
    unit_of_measure angular_unit_;
    unit_of_measure scale_unit_;
};

// The bookkeeping of numbered parameters: one "set" flag per id, in 32-bit
// words (bit id mod 32 of word id / 32). Ids outside 0 .. parameter_count - 1
// never read or write a flag. Id is the item's parameter-id enumeration.
template <class Id>
class parameter_item
{
    static_assert(std::is_enum_v<Id>, "parameter ids are an enumeration");

public:
    // Throws std::bad_alloc when the flags cannot be allocated.
    explicit parameter_item(std::int32_t parameter_count)
        : set_flags_(parameter_count > 0 ? (static_cast<std::size_t>(parameter_count) + 31) / 32 : 0, 0u),
          parameter_count_(parameter_count > 0 ? parameter_count : 0)
    {
    }
    parameter_item(const parameter_item&) = default;
    parameter_item(parameter_item&&) = default;
    parameter_item& operator=(const parameter_item&) = default;
    parameter_item& operator=(parameter_item&&) = default;
    virtual ~parameter_item() = default;

    virtual double parameter_value(Id id) const = 0;
    virtual void set_parameter_value(Id id, double value, bool notify) = 0;
    virtual void set_parameter_text(Id id, const std::string& text, bool notify) = 0;
    // The id's flag; false for an id outside 0 .. parameter_count - 1.
    virtual bool is_parameter_set(Id id) const
    {
        if (!in_range(id))
            return false;
        const auto i = static_cast<std::size_t>(number(id));
        return (set_flags_[i / 32] >> (i % 32)) & 1u;
    }
    virtual std::string parameter_text(Id id) const = 0;
    // The unit kind of the parameter, 0 when it has none.
    virtual unit_type_t parameter_unit_kind(Id id) const = 0;
    // The kind modulo 10 is 1, 2, 3 or 4; the kind read unsigned exceeds 10.
    virtual bool is_length_parameter(Id id) const { return parameter_unit_kind(id) % 10 == unit_kind_length; }
    virtual bool is_angle_parameter(Id id) const { return parameter_unit_kind(id) % 10 == unit_kind_angle; }
    virtual bool is_scale_parameter(Id id) const { return parameter_unit_kind(id) % 10 == unit_kind_scale; }
    virtual bool is_time_parameter(Id id) const { return parameter_unit_kind(id) % 10 == unit_kind_time; }
    virtual bool is_extended_kind_parameter(Id id) const
    {
        return static_cast<std::uint32_t>(parameter_unit_kind(id)) > 10u;
    }
    // The concrete item brings its dependent state up to date.
    virtual void parameters_changed() = 0;
    // parameters_changed for an id in 0 .. parameter_count - 1; nothing otherwise.
    virtual void notify_parameter_changed(Id id)
    {
        if (in_range(id))
            parameters_changed();
    }
    // Whether a change of the parameter needs notify_parameter_changed.
    virtual bool parameter_affects_state(Id id) const = 0;

    std::int32_t parameter_count() const { return parameter_count_; }

protected:
    // Sets or clears the id's flag; nothing for an id out of range. The
    // setters of the concrete items set it for every value they store.
    void mark_parameter_set(Id id, bool set = true)
    {
        if (!in_range(id))
            return;
        const auto i = static_cast<std::size_t>(number(id));
        const std::uint32_t bit = 1u << (i % 32);
        if (set)
            set_flags_[i / 32] |= bit;
        else
            set_flags_[i / 32] &= ~bit;
    }
    void clear_parameter_flags() { set_flags_.assign(set_flags_.size(), 0u); }

private:
    static std::int64_t number(Id id) { return static_cast<std::int64_t>(static_cast<std::underlying_type_t<Id>>(id)); }
    bool in_range(Id id) const { return number(id) >= 0 && number(id) < parameter_count_; }

    std::vector<std::uint32_t> set_flags_;
    std::int32_t parameter_count_;
};

// Datum ellipsoids, prime meridians, spheres, datums, projections and
// transformation definitions. A name, status 0, the default authority, the
// blank unit and the unnamed world box.
class geodetic_item : public authorized_status_item, public unit_item, public area_item
{
public:
    explicit geodetic_item(std::string name = {}) : authorized_status_item(std::move(name)) {}
};

// The parameter blocks of projections, transformations and local grids: as
// geodetic_item, with an empty method and three blank units.
class geodetic_method_item : public authorized_status_item,
                             public method_item,
                             public method_units_item,
                             public area_item
{
public:
    explicit geodetic_method_item(std::string name = {}) : authorized_status_item(std::move(name)) {}
};

// Grid and height models: as geodetic_method_item, with two blank model units.
class geodetic_model_item : public authorized_status_item,
                            public method_item,
                            public model_units_item,
                            public area_item
{
public:
    explicit geodetic_model_item(std::string name = {}) : authorized_status_item(std::move(name)) {}
};

} // namespace Vyk::geo2
