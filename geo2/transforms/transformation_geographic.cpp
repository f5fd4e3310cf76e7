/*
 * Shifts geographic coordinates from one datum to another, by plain offsets or by a Molodensky
 * formula. The variant set by the constructor selects the transform that make_transform builds as
 * well as the reported EPSG code and name. create_operation wraps that transform in an operation,
 * which derives the opposite direction for itself. swap_direction changes only the parameters held
 * here, so an operation made earlier keeps its direction.
 */
#include "geo2/transforms/transformation_geographic.h"

#include "geo2/transforms/molodensky.h"
#include "geo2/transforms/transform_factories.h"
#include "geo2/transforms/transformation_geo_operation.h"

#include <cmath>
#include <utility>

namespace Vyk::geo2 {

namespace geographic_transformation_detail {
// The spacing of doubles at 1.0, used as the largest shift that still counts as zero. As an angle
// in radians it is about 1.4 nanometres on the ground.
constexpr double kZero = 2.220446049250313e-16;
} // namespace geographic_transformation_detail

std::unique_ptr<transform> geographic_offset::clone() const
{
    return std::make_unique<geographic_offset>(*this);
}

std::unique_ptr<transform> geographic_offset::inverse() const
{
    // Negation is exact: offsets of (0.001, -0.002, 5) give (-0.001, 0.002, -5).
    return std::make_unique<geographic_offset>(-dlon_, -dlat_, -dh_);
}

std::string geographic_offset::method_name() const
{
    // Negative zero compares equal to 0.0, so the inverse of a 2D offset is still reported as 2D.
    return dh_ == 0.0 ? "Geographic2D Offsets" : "Geographic3D Offsets";
}

transformation_geographic::transformation_geographic(double shift_x, double shift_y, double shift_z)
    : transformation(transformation_kind_code::geographic, coordinate_kind::geographic_3d, shift_x, shift_y, shift_z,
                     1.0)
{
    set_variant(geographic_variant::offsets, false);
}

transformation_geographic::transformation_geographic(const datum_ellipsoid& source_ellipsoid,
                                                     const datum_ellipsoid& target_ellipsoid, double dx, double dy,
                                                     double dz, bool abridged, bool two_pass)
    : transformation(transformation_kind_code::geographic, coordinate_kind::geographic_3d, source_ellipsoid,
                     target_ellipsoid, dx, dy, dz, 1.0)
{
    // two_pass counts only together with abridged; without abridged the full Molodensky variant is
    // chosen whatever two_pass says.
    set_variant(!abridged  ? geographic_variant::molodensky
                : two_pass ? geographic_variant::abridged_two_pass
                           : geographic_variant::abridged,
                false);
}

std::unique_ptr<operation> transformation_geographic::create_operation()
{
    return std::make_unique<transformation_geo_operation>(make_transform());
}

std::unique_ptr<transformation> transformation_geographic::clone() const
{
    return std::make_unique<transformation_geographic>(*this);
}

std::unique_ptr<transform> transformation_geographic::make_transform() const
{
    // Tested before the variant, so a Molodensky with zero shifts and equal ellipsoids also
    // becomes an identity. With zero shifts but different ellipsoids the formula still runs.
    if (is_identity())
        return new_identity_transform();
    const point3 s = shift();
    switch (variant()) {
    case geographic_variant::offsets: return std::make_unique<geographic_offset>(s.x, s.y, s.z);
    case geographic_variant::molodensky: return std::make_unique<molodensky>(source_ellipsoid(), target_ellipsoid(), s);
    // Takes both abridged variants, and the last argument is true only for abridged_two_pass.
    default:
        return std::make_unique<molodensky_abridged>(source_ellipsoid(), target_ellipsoid(), s,
                                                     variant() == geographic_variant::abridged_two_pass);
    }
}

bool transformation_geographic::is_identity() const
{
    using geographic_transformation_detail::kZero;
    return std::abs(shift_x_) <= kZero && std::abs(shift_y_) <= kZero && std::abs(shift_z_) <= kZero &&
           source_ellipsoid() == target_ellipsoid();
}

void transformation_geographic::swap_direction()
{
    // The base exchanges the ellipsoids and datums; the numeric parameters are left to the lines
    // below.
    transformation::swap_direction();
    // Exchanging the stored pair avoids a new division and its rounding.
    std::swap(scale_ratio_, reciprocal_scale_ratio_);
    shift_x_ = -shift_x_;
    shift_y_ = -shift_y_;
    shift_z_ = -shift_z_;
    // Comes last, when the shifts and ratios already hold their reversed values.
    refresh();
}

std::int32_t transformation_geographic::epsg_method_code() const
{
    using geographic_transformation_detail::kZero;
    switch (variant()) {
    // The height offset alone decides: 0 gives 9619, 12.5 gives 9660.
    case geographic_variant::offsets: return std::abs(shift_z_) <= kZero ? 9619 : 9660;
    case geographic_variant::molodensky: return 9604;
    case geographic_variant::abridged:
    case geographic_variant::abridged_two_pass: return 9605;
    default: return -1;
    }
}

std::string transformation_geographic::transformation_method_name() const
{
    using geographic_transformation_detail::kZero;
    // The cases follow epsg_method_code, so a new variant needs an entry in both.
    switch (variant()) {
    case geographic_variant::offsets:
        return std::abs(shift_z_) <= kZero ? "Geographic2D Offsets" : "Geographic3D Offsets";
    case geographic_variant::molodensky: return "Molodensky";
    case geographic_variant::abridged:
    case geographic_variant::abridged_two_pass: return "Abridged Molodensky";
    default: return "unknown transformation";
    }
}

} // namespace Vyk::geo2
