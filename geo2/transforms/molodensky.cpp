/*
 * Moves a geographic point between two ellipsoids by adding corrections in longitude, latitude and
 * height, worked out from the radii of curvature at the point's latitude. Construction runs in two
 * stages: the base stores the ellipsoids and shift and takes their differences, then the subclass
 * folds these into the constants that apply reads. After a change to the stored ellipsoids, the
 * base stage must run again before the subclass stage, or the constants rest on old differences.
 */
#include "geo2/transforms/molodensky.h"

#include <cmath>

namespace Vyk::geo2 {

namespace molodensky_detail {
// An absolute tolerance, used alike for shifts in metres and for the dimensionless flattening
// difference.
constexpr double kZero = 2.220446049250313e-16;
// One arc second in radians.
constexpr double kArcSecond = 4.84813681109536e-6;
} // namespace molodensky_detail

molodensky_base::molodensky_base(const ellipsoid& source, const ellipsoid& target, const point3& shift)
    : source_(source), target_(target), shift_(shift)
{
    molodensky_base::update_constants();
}

void molodensky_base::update_constants()
{
    delta_a_ = target_.a() - source_.a();
    delta_f_ = target_.f() - source_.f();
}

bool molodensky_base::is_null() const
{
    using molodensky_detail::kZero;
    // Equal axes alone are not enough: WGS 84 and GRS 80 share a, but their flattenings differ by
    // about 1.6e-11, far above the tolerance.
    return std::abs(shift_.x) <= kZero && std::abs(shift_.y) <= kZero && std::abs(shift_.z) <= kZero &&
           std::abs(delta_f_) <= kZero && delta_a_ == 0.0;
}

molodensky::molodensky(const ellipsoid& source, const ellipsoid& target, const point3& shift)
    : molodensky_base(source, target, shift)
{
    molodensky::update_constants();
}

void molodensky::update_constants()
{
    const double a = source_.a();
    const double b = source_.b();
    k1_ = (a / b) * delta_f_;
    k2_ = (b / a) * delta_f_;
    k3_ = (source_.e2() / a) * delta_a_;
    k4_ = a * delta_a_;
}

point3 molodensky::apply(const point3& in)
{
    const double sin_lon = std::sin(in.x);
    const double cos_lon = std::cos(in.x);
    const double sin_lat = std::sin(in.y);
    const double cos_lat = std::cos(in.y);
    const double m = source_.meridian_radius_from_sin(sin_lat);
    const double n = source_.prime_vertical_radius_from_sin(sin_lat);
    // The part of the shift lying in the point's meridian plane; latitude and height both need it.
    const double t = shift_.y * sin_lon + shift_.x * cos_lon;
    point3 out;
    // Metres divided by the distance from the polar axis give radians. At longitude, latitude and
    // height 0 with a = 6378137, a y shift of 100 m adds 100 / 6378137, about 1.57e-5.
    out.x = in.x - (shift_.x * sin_lon - shift_.y * cos_lon) / ((in.z + n) * cos_lat);
    out.y = in.y + (((k2_ + k3_) * n + k1_ * m) * sin_lat * cos_lat + shift_.z * cos_lat - t * sin_lat) / (in.z + m);
    // On the equator n equals a, so k4_ / n is just delta_a_: a larger target axis lowers the
    // height by that amount.
    out.z = in.z + k2_ * n * sin_lat * sin_lat - k4_ / n + shift_.z * sin_lat + t * cos_lat;
    return out;
}

std::unique_ptr<transform> molodensky::clone() const
{
    return std::make_unique<molodensky>(*this);
}

std::unique_ptr<transform> molodensky::inverse() const
{
    return std::make_unique<molodensky>(target_, source_, point3{-shift_.x, -shift_.y, -shift_.z});
}

molodensky_abridged::molodensky_abridged(const ellipsoid& source, const ellipsoid& target, const point3& shift,
                                         bool averaged)
    : molodensky_base(source, target, shift), averaged_(averaged)
{
    molodensky_abridged::update_constants();
}

void molodensky_abridged::update_constants()
{
    using molodensky_detail::kArcSecond;
    // Differs from 1 by only about 4e-12; it scales the angular corrections, never the height.
    q_ = kArcSecond / std::sin(kArcSecond);
    cs_ = delta_f_ * source_.a() + delta_a_ * source_.f();
    ct_ = delta_f_ * target_.a() + delta_a_ * target_.f();
}

point3 molodensky_abridged::apply(const point3& in)
{
    const double dx = shift_.x;
    const double dy = shift_.y;
    const double dz = shift_.z;
    const double sin_lon = std::sin(in.x);
    const double cos_lon = std::cos(in.x);
    const double sin_lat = std::sin(in.y);
    const double cos_lat = std::cos(in.y);
    const double m = source_.meridian_radius_from_sin(sin_lat);
    const double n = source_.prime_vertical_radius_from_sin(sin_lat);
    const double t = dy * sin_lon + dx * cos_lon;
    // The height is left out of the divisors here, unlike in molodensky::apply.
    double dlat = (dz * cos_lat - t * sin_lat + 2.0 * sin_lat * cos_lat * cs_) / m;
    double dh = dz * sin_lat + t * cos_lat + sin_lat * sin_lat * cs_ - delta_a_;
    double dlon = -(dx * sin_lon - dy * cos_lon) / (cos_lat * n);
    if (averaged_) {
        // The second evaluation point needs no height, because the abridged terms do not depend on
        // it.
        const double lat2 = in.y + q_ * dlat;
        const double lon2 = in.x + q_ * dlon;
        const double sin_lon2 = std::sin(lon2);
        const double cos_lon2 = std::cos(lon2);
        const double sin_lat2 = std::sin(lat2);
        const double cos_lat2 = std::cos(lat2);
        const double m2 = target_.meridian_radius_from_sin(sin_lat2);
        const double n2 = target_.prime_vertical_radius_from_sin(sin_lat2);
        const double t2 = dy * sin_lon2 + dx * cos_lon2;
        dlat = (dlat + (dz * cos_lat2 - t2 * sin_lat2 + 2.0 * sin_lat2 * cos_lat2 * ct_) / m2) * 0.5;
        dh = (dh + t2 * cos_lat2 + dz * sin_lat2 + sin_lat2 * sin_lat2 * ct_ - delta_a_) * 0.5;
        dlon = (dlon - (dx * sin_lon2 - dy * cos_lon2) / (cos_lat2 * n2)) * 0.5;
    }
    return {in.x + q_ * dlon, in.y + q_ * dlat, in.z + dh};
}

std::unique_ptr<transform> molodensky_abridged::clone() const
{
    return std::make_unique<molodensky_abridged>(*this);
}

std::unique_ptr<transform> molodensky_abridged::inverse() const
{
    // Swapping the ellipsoids makes the constructor derive both deltas with opposite sign, so only
    // the shift is negated by hand.
    return std::make_unique<molodensky_abridged>(target_, source_, point3{-shift_.x, -shift_.y, -shift_.z}, averaged_);
}

} // namespace Vyk::geo2
