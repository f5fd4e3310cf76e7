#pragma once
// The datum transformations that work on geographic coordinates (kind 274):
// plain longitude, latitude and height offsets, the Molodensky and the
// abridged Molodensky transformation; and the offset point transform.
// Nothing here fails except by running out of memory (std::bad_alloc).
#include "geo2/operations/transform.h"
#include "geo2/transforms/transformation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk::geo2 {

// Variants of transformation_geographic.
namespace geographic_variant {
inline constexpr std::int32_t offsets = 0;
inline constexpr std::int32_t molodensky = 1;
inline constexpr std::int32_t abridged = 2;
inline constexpr std::int32_t abridged_two_pass = 3;
} // namespace geographic_variant

// (lon, lat, h) -> (lon + dlon, lat + dlat, h + dh); radians and metres.
class geographic_offset : public transform
{
public:
    geographic_offset(double dlon, double dlat, double dh) : dlon_(dlon), dlat_(dlat), dh_(dh) {}
    point3 apply(const point3& in) override { return {in.x + dlon_, in.y + dlat_, in.z + dh_}; }
    std::unique_ptr<transform> clone() const override;
    // The three offsets negated.
    std::unique_ptr<transform> inverse() const override;
    std::uint16_t source_kind() const override { return 274; }
    std::uint16_t target_kind() const override { return 274; }
    const std::type_info& type() const override { return typeid(geographic_offset); }
    // 9619 / "Geographic2D Offsets" when dh is exactly 0, else 9660 / "Geographic3D Offsets".
    std::int32_t epsg_code() const override { return dh_ == 0.0 ? 9619 : 9660; }
    std::string method_name() const override;
    std::uint32_t tag() const override { return make_tag("goff"); }

private:
    double dlon_;
    double dlat_;
    double dh_;
};

// Shifts: for variant 0 the longitude and latitude offsets in radians and
// the height offset in metres, for the others dX, dY, dZ in metres.
class transformation_geographic : public transformation
{
public:
    // Geographic offsets (variant 0), default ellipsoids.
    transformation_geographic(double shift_x, double shift_y, double shift_z);
    // Molodensky (variant 1) unless abridged; abridged two-pass (3) or single (2).
    transformation_geographic(const datum_ellipsoid& source_ellipsoid, const datum_ellipsoid& target_ellipsoid,
                              double dx, double dy, double dz, bool abridged, bool two_pass);
    transformation_geographic(const transformation_geographic&) = default;
    ~transformation_geographic() override = default;

    // A transformation_geo_operation on make_transform.
    std::unique_ptr<operation> create_operation() override;
    std::int32_t operation_kind() const override { return 7; }
    std::unique_ptr<transformation> clone() const override;
    // identity when is_identity holds; else geographic_offset (variant 0),
    // molodensky (1) or molodensky_abridged (any other, two-pass for 3).
    std::unique_ptr<transform> make_transform() const override;
    // Shifts within the double epsilon of 0 and equal ellipsoids.
    bool is_identity() const override;
    // The base's, then the ratio and its reciprocal exchanged and the shifts negated.
    void swap_direction() override;
    // 9619/9660, 9604, 9605; -1 for an unknown variant.
    std::int32_t epsg_method_code() const override;
    std::string transformation_method_name() const override;
    void parameters_changed() override {}
};

} // namespace Vyk::geo2
