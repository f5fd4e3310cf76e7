#pragma once
// The edge of the operation network that runs a polynomial transformation.
// Both endpoints are geocentric (4113); a point is brought to geographic
// coordinates of its datum by clones of the owner's geodetic datum
// operations, to the unit of space, corrected by the polynomial (the reverse
// direction by fixed-point iteration on the forward one) and taken back. An
// optional Helmert operation supplies the heights. No point after the first
// allocates.
#include "geo2/items/area_of_use.h"
#include "geo2/operations/transform.h"
#include "geo2/operations/transformation_operation.h"
#include "geo2/transforms/transformation_matrix_operation.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Vyk::geo2 {

// Value flag of a result outside the polynomial's area.
inline constexpr std::uint16_t outside_polynomial_area = 0x0400;

class transformation_poly_operation : public transformation_operation
{
public:
    // Takes both transforms over (pre_transform may be null); copies the area
    // (it counts only with a name; its box in the units of space) and the
    // height operation. space 274. Throws only std::bad_alloc.
    transformation_poly_operation(std::unique_ptr<transform> polynomial, std::unique_ptr<transform> pre_transform,
                                  double input_scale, double output_scale, const area_of_use<double>& area,
                                  const transformation_matrix_operation* height_operation,
                                  const std::string& source_name, const std::string& target_name);
    // Clones both transforms; the cached datum operations are not copied.
    transformation_poly_operation(const transformation_poly_operation& other);
    ~transformation_poly_operation() override = default;

    void release() override;
    std::unique_ptr<operation> clone() const override;
    void set_owner(operation_owner* new_owner) override;
    // Source n, the height operation's endpoints from n + 1, the target next.
    std::int32_t assign_link_ids(std::int32_t n) override;
    // Throw invalid_transformation (input point) without a polynomial or when
    // the point cannot be brought to geographic coordinates in the unit of
    // space; input of another CRS goes through the input policy. A result
    // outside the area carries outside_polynomial_area in its flags.
    const position_item& forward(const position_item& position) override;
    const position_item& inverse(const position_item& position) override;
    void reset_endpoints() override;
    void set_endpoint_names(const std::string& first, const std::string& second, bool reversed) override;
    void set_endpoint_ids(std::int32_t first, std::int32_t second, bool reversed) override;
    // Through the cached datum clone of the reference's CRS id, else the base.
    bool convert_to_geographic(position_item& position, const position_item& reference) override;
    bool convert_to_geocentric(position_item& position, const position_item& reference) override;

    void set_transforms(std::unique_ptr<transform> polynomial, std::unique_ptr<transform> pre_transform);
    // Replaces (null: removes) the height operation, passing on the owner.
    void set_height_operation(const transformation_matrix_operation* height_operation);
    // The kind the polynomial computes in, with the tolerance of that kind.
    void set_space(std::uint16_t kind);
    // With an owner: clones the owner's geodetic datum operations named
    // after the endpoints, where still missing.
    void ensure_datum_operations();

    // The corrected point, in space units; throws invalid_transformation
    // without a polynomial.
    point3 poly_forward_core(const point3& p);
    // Iterates the forward step (at most 20 times) to the point it maps on t.
    point3 poly_inverse_core(const point3& t);

    std::uint16_t space() const { return space_; }
    double tolerance() const { return tolerance_; }
    double input_scale() const { return input_scale_; }
    double output_scale() const { return output_scale_; }
    const area_of_use<double>& area() const { return area_; }
    const transform* polynomial_transform() const { return polynomial_.get(); }
    const transform* pre_transform() const { return pre_transform_.get(); }
    const transformation_matrix_operation* height_operation() const
    {
        return height_operation_ ? &*height_operation_ : nullptr;
    }

private:
    bool area_counts() const;
    void area_test(position_item& result) const;
    const position_item& run(const position_item& position, bool forward);
    double forward_height(const position_item& geocentric, const position_item& moved);
    double inverse_height(const position_item& geocentric, const position_item& moved);

    std::uint16_t space_ = coordinate_kind::geographic_3d;
    std::unique_ptr<transform> polynomial_;
    std::unique_ptr<transform> pre_transform_;
    double input_scale_ = 0.0;
    double output_scale_ = 0.0;
    double tolerance_ = 0.0;
    area_of_use<double> area_;
    std::optional<transformation_matrix_operation> height_operation_;
    std::unique_ptr<operation> source_datum_;
    std::unique_ptr<operation> target_datum_;
    position_item height_work_;
};

} // namespace Vyk::geo2
