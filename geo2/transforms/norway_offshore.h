#pragma once
// The four fixed transformations of the Norwegian offshore area on
// geocentric coordinates (4113): a blend, by latitude, of a built-in shift
// polynomial (degrees on International 1924) and built-in Helmert sets.
// Variants 0 and 1 are the 1991 pair, 2 and 3 the 2001 pair. The classes hold
// their matrices by value and live on 16-byte boundaries. No point allocates;
// nothing here fails except allocation (std::bad_alloc).
#include "geo2/operations/affine.h"
#include "geo2/operations/geocentric.h"
#include "geo2/operations/transform.h"
#include "geo2/operations/transformation_operation.h"
#include "geo2/transforms/transformation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk::geo2 {

// The affine of the inverse matrix; throws geo_error "geo2::inverse matrix
// has zero determinant" for a singular one.
affine affine_inverse(const affine& value);
// The built-in Helmert sets H1 to H4 (index 1 to 4), made once.
const affine& norway_helmert_set(int index);
// The shift polynomial at L = longitude, P = latitude - 55 (degrees): (dL, dP, 0).
point3 norway_offshore_shift(double longitude_degrees, double latitude_degrees);

class alignas(16) norway_offshore_base : public transform
{
public:
    std::uint16_t source_kind() const override { return 4113; }
    std::uint16_t target_kind() const override { return 4113; }
    std::int32_t variant() const { return variant_; }
    // A geographic point in radians with the shift polynomial added (add) or
    // subtracted.
    static point3 apply_shift(const point3& geographic, bool add);

protected:
    explicit norway_offshore_base(std::int32_t variant);
    norway_offshore_base(const norway_offshore_base&) = default;
    norway_offshore_base& operator=(const norway_offshore_base&) = default;
    point3 to_geographic(const point3& p) { return to_geographic_.apply(p); }
    point3 to_geocentric(const point3& p) { return to_geocentric_.apply(p); }
    // The blend between 62 and 65 degrees: the shifted point at 62 degrees
    // and helmert_north's at 65 degrees, weighted by the latitude.
    point3 blend(const point3& g, affine& helmert_north, bool add);

    std::int32_t variant_;
    geographic_to_geocentric to_geocentric_;
    geocentric_to_geographic to_geographic_;
};

class reverse_norway_offshore_1991;
class reverse_norway_offshore_2001;

class alignas(16) norway_offshore_1991 : public norway_offshore_base
{
public:
    explicit norway_offshore_1991(std::int32_t variant);
    norway_offshore_1991(const norway_offshore_1991&) = default;
    explicit norway_offshore_1991(const reverse_norway_offshore_1991& other);
    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    const std::type_info& type() const override { return typeid(norway_offshore_1991); }
    std::int32_t epsg_code() const override { return 9620; }
    std::string method_name() const override { return "Norway Offshore Interpolation"; }
    std::uint32_t tag() const override { return make_tag("fnor"); }
    affine helmert_north;
    affine helmert_final;
};

class alignas(16) reverse_norway_offshore_1991 : public norway_offshore_base
{
public:
    explicit reverse_norway_offshore_1991(std::int32_t variant);
    reverse_norway_offshore_1991(const reverse_norway_offshore_1991&) = default;
    explicit reverse_norway_offshore_1991(const norway_offshore_1991& other);
    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    const std::type_info& type() const override { return typeid(reverse_norway_offshore_1991); }
    std::int32_t epsg_code() const override { return -9620; }
    std::string method_name() const override { return "Norway Offshore Interpolation"; }
    std::uint32_t tag() const override { return make_tag("rnor"); }
    affine helmert_north;
    affine helmert_final;
};

class alignas(16) norway_offshore_2001 : public norway_offshore_base
{
public:
    explicit norway_offshore_2001(std::int32_t variant);
    norway_offshore_2001(const norway_offshore_2001&) = default;
    explicit norway_offshore_2001(const reverse_norway_offshore_2001& other);
    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    const std::type_info& type() const override { return typeid(norway_offshore_2001); }
    std::int32_t epsg_code() const override { return 9920; }
    std::string method_name() const override { return "Norway Offshore 2001"; }
    std::uint32_t tag() const override { return make_tag("fno1"); }
    affine helmert_final;
    affine helmert_north;
    affine helmert_south;
};

class alignas(16) reverse_norway_offshore_2001 : public norway_offshore_base
{
public:
    explicit reverse_norway_offshore_2001(std::int32_t variant);
    reverse_norway_offshore_2001(const reverse_norway_offshore_2001&) = default;
    explicit reverse_norway_offshore_2001(const norway_offshore_2001& other);
    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    std::unique_ptr<transform> inverse() const override;
    const std::type_info& type() const override { return typeid(reverse_norway_offshore_2001); }
    std::int32_t epsg_code() const override { return -9920; }
    std::string method_name() const override { return "Norway Offshore 2001"; }
    std::uint32_t tag() const override { return make_tag("rno1"); }
    affine helmert_final;
    affine helmert_north;
    affine helmert_south;
};

// The operations: kind 14, both endpoints 4113, no names. forward applies the
// reverse transform and inverse the forward one (stored definitions rely on
// that direction). Input of another CRS goes through the input policy.
template <class Forward, class Reverse>
class alignas(16) norway_offshore_operation_of : public transformation_operation
{
public:
    explicit norway_offshore_operation_of(std::int32_t variant)
        : transformation_operation(operation_kind_code::norway_offshore, coordinate_kind::geocentric_metres, {}, {}),
          offshore_forward(variant), offshore_reverse(variant)
    {
    }
    norway_offshore_operation_of(const norway_offshore_operation_of&) = default;
    void release() override {}
    std::unique_ptr<operation> clone() const override { return std::make_unique<norway_offshore_operation_of>(*this); }
    const position_item& forward(const position_item& position) override
    {
        if (!accepts_source(position))
            return reject_forward(position);
        const point3 in = position.point();
        if (!needs_forward(in))
            return target;
        source.set_point(in);
        target.set_point(offshore_reverse.apply(in));
        return target;
    }
    const position_item& inverse(const position_item& position) override
    {
        if (!accepts_target(position))
            return reject_inverse(position);
        const point3 in = position.point();
        if (!needs_inverse(in))
            return source;
        target.set_point(in);
        source.set_point(offshore_forward.apply(in));
        return source;
    }
    Forward offshore_forward;
    Reverse offshore_reverse;
};

using norway_offshore_operation = norway_offshore_operation_of<norway_offshore_1991, reverse_norway_offshore_1991>;
using norway_offshore_operation_2001 = norway_offshore_operation_of<norway_offshore_2001, reverse_norway_offshore_2001>;

// The transformation item: variant 0 "Norway Offshore Interpolation", 1
// "Norway North Sea Polynomial", 2 "Norway Offshore Recommendation", 3
// "Norway Offshore Approximation". No point transform of its own.
class norway_offshore_transformation : public transformation
{
public:
    explicit norway_offshore_transformation(std::int32_t variant);
    norway_offshore_transformation(const norway_offshore_transformation&) = default;
    // The 2001 operation for a variant above 1, else the 1991 one.
    std::unique_ptr<operation> create_operation() override;
    std::int32_t operation_kind() const override { return 14; }
    std::unique_ptr<transformation> clone() const override;
    // Always empty.
    std::unique_ptr<transform> make_transform() const override { return nullptr; }
    bool is_identity() const override { return false; }
    std::int32_t epsg_method_code() const override { return -1; }
    std::string transformation_method_name() const override;
    void parameters_changed() override {}
};

} // namespace Vyk::geo2
