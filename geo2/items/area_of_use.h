#pragma once
// The geographic box inside which a definition is valid: a named, aliased,
// authorised item (the name describes the area, the authority cites the
// extent) with the bounds west, south, east and north, held as T. Three forms:
// radians (the area of every geodetic item), degrees (boxes as WKT and the
// EPSG dataset give them) and plain numbers (boxes handed to the
// transformation readers, degrees unless their user says otherwise).
// Constructors do not validate: a box is valid when east >= west and
// north >= south (area_item::validate_area). Nothing here fails except by
// running out of memory while copying a string (std::bad_alloc).
#include "geo2/items/named_items.h"
#include "geo2/items/unit_base.h"

#include <string>
#include <type_traits>

namespace Vyk::geo2 {

using radian_angle = Vyk::unit::base<Vyk::unit::traits::radian, Vyk::unit::domain::angle>;
using degree_angle = Vyk::unit::base<Vyk::unit::traits::degree, Vyk::unit::domain::angle>;

namespace area_of_use_detail {

// The world box of a bound type: radians for the radian form, degrees otherwise.
template <class T>
struct world_box {
    static constexpr double west = -180.0, south = -90.0, east = 180.0, north = 90.0;
};
template <>
struct world_box<radian_angle> {
    static constexpr double west = -3.141592653589793, south = -1.5707963267948966, east = 3.141592653589793,
                            north = 1.5707963267948966;
};

template <class T>
constexpr double value_of(const T& bound)
{
    if constexpr (std::is_same_v<T, double>)
        return bound;
    else
        return bound.value();
}

} // namespace area_of_use_detail

template <class T>
class area_of_use : public authorized_alias_item
{
public:
    using bound_type = T;

    // No name, alias or authority; the whole world (-pi..pi by -pi/2..pi/2 in
    // radians, -180..180 by -90..90 in the degree and plain forms).
    area_of_use()
        : area_of_use(area_of_use_detail::world_box<T>::west, area_of_use_detail::world_box<T>::east,
                      area_of_use_detail::world_box<T>::south, area_of_use_detail::world_box<T>::north)
    {
    }
    // Bounds in this form's unit, given in the order west, east, south, north;
    // no name, alias or authority.
    area_of_use(double west, double east, double south, double north)
        : west_(west), south_(south), east_(east), north_(north)
    {
    }
    area_of_use(std::string name, double west, double east, double south, double north)
        : authorized_alias_item(std::move(name)), west_(west), south_(south), east_(east), north_(north)
    {
    }

    const T& west() const { return west_; }
    const T& south() const { return south_; }
    const T& east() const { return east_; }
    const T& north() const { return north_; }
    void set_west(T value) { west_ = value; }
    void set_south(T value) { south_ = value; }
    void set_east(T value) { east_ = value; }
    void set_north(T value) { north_ = value; }

    // west <= x <= east and south <= y <= north, in this form's unit; every
    // bound belongs to the box. False for a NaN.
    bool contains(double x, double y) const
    {
        using area_of_use_detail::value_of;
        return value_of(west_) <= x && x <= value_of(east_) && value_of(south_) <= y && y <= value_of(north_);
    }

    // east not below west and north not below south (false for a NaN bound).
    bool is_valid() const { return east_ >= west_ && north_ >= south_; }

    // The box as plain numbers, each bound times the factor (0.017453292519943295
    // turns degrees into radians, 1.0 keeps the numbers); the same name, but no
    // alias and no authority.
    area_of_use<double> to_double(double factor) const
    {
        using area_of_use_detail::value_of;
        return area_of_use<double>(name(), value_of(west_) * factor, value_of(east_) * factor,
                                   value_of(south_) * factor, value_of(north_) * factor);
    }

private:
    T west_;
    T south_;
    T east_;
    T north_;
};

using radian_area_of_use = area_of_use<radian_angle>;
using degree_area_of_use = area_of_use<degree_angle>;

// The default area of use: "World", EPSG 1262, -pi..pi by -pi/2..pi/2 radians.
// A new value on each call.
radian_area_of_use default_area_of_use();

} // namespace Vyk::geo2
