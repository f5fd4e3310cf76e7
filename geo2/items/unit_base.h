#pragma once
// A double tagged with the unit and the domain of its value, so that an angle
// in radians is not taken for one in degrees: construction from a double is
// explicit, the value comes back through value(), and the radian and degree
// forms do not convert into each other (multiply explicitly). Comparisons
// follow the double's: a NaN compares false with everything.
#include <compare>

namespace Vyk::unit {

namespace traits {
struct radian {};
struct degree {};
} // namespace traits

namespace domain {
struct angle {};
} // namespace domain

template <class Traits, class Domain>
class base
{
public:
    constexpr base() = default;
    constexpr explicit base(double value) : value_(value) {}

    constexpr double value() const { return value_; }

    friend constexpr bool operator==(const base&, const base&) = default;
    friend constexpr std::partial_ordering operator<=>(const base&, const base&) = default;

private:
    double value_ = 0.0;
};

} // namespace Vyk::unit
