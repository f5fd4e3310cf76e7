#pragma once
// The edge of the operation network that a Helmert-type transformation
// makes: a geocentric-to-geocentric transform forward and its inverse back,
// both endpoints geocentric (4113). With fixed reference heights the
// transform is applied on the reference height of each datum and the
// input's height above it is carried over, so only the horizontal effect of
// the transformation reaches the result; the datum operations for this are
// cloned from the owner on first use. No point after the first allocates.
#include "geo2/operations/geo_error.h"
#include "geo2/operations/transform.h"
#include "geo2/operations/transformation_operation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk::geo2 {

class transformation_matrix;

// What a transformation operation throws when it cannot compute; text is
// empty for every error this library raises.
class operation_error : public undefined_result
{
public:
    operation_error(const std::string& message, const point3& point) : undefined_result(message, point) {}
    operation_error(const operation_error&) = default;
    ~operation_error() override = default;

    std::string text;
};

// A transformation operation without the transform it needs; carries the
// input point. The operation is not recorded.
class invalid_transformation : public operation_error
{
public:
    invalid_transformation(const operation* /*op*/, const point3& point)
        : operation_error("geo2::error: result not defined", point)
    {
    }
    invalid_transformation(const invalid_transformation&) = default;
    ~invalid_transformation() override = default;
};

class transformation_matrix_operation : public transformation_operation
{
public:
    // No transform, heights 0, fixed height off; both endpoints 4113.
    transformation_matrix_operation(std::int32_t kind, const std::string& source_name, const std::string& target_name);
    // Kind 4, no names; the transform and its inverse (set_transform).
    explicit transformation_matrix_operation(std::unique_ptr<transform> t);
    // The same evaluated at the reference heights (metres).
    transformation_matrix_operation(std::unique_ptr<transform> t, double source_height, double target_height);
    // What the item's make_transform gives, with its fixed heights when it has them.
    explicit transformation_matrix_operation(const transformation_matrix& item);
    // Base, heights, flag and clones of both transforms; no datum operations.
    transformation_matrix_operation(const transformation_matrix_operation& other);
    // Exchange base, transforms, heights and flag; the datum operations stay.
    transformation_matrix_operation& operator=(transformation_matrix_operation&& other) noexcept;
    void swap(transformation_matrix_operation& other) noexcept;
    ~transformation_matrix_operation() override = default;

    // Deletes the transforms and datum operations; fixed height off, heights 0.
    void release() override;
    std::unique_ptr<operation> clone() const override;
    // Throw invalid_transformation (input point, endpoints untouched) without
    // the transform of that direction, or on the fixed-height path when a
    // datum operation of either endpoint cannot be found; the input policy
    // acts on input of another CRS.
    const position_item& forward(const position_item& position) override;
    const position_item& inverse(const position_item& position) override;
    void reset_endpoints() override;
    void set_endpoint_names(const std::string& first, const std::string& second, bool reversed) override;
    void set_endpoint_ids(std::int32_t first, std::int32_t second, bool reversed) override;
    // Through the datum operation clone whose CRS is the reference's (by id);
    // otherwise the operation's own conversion.
    bool convert_to_geographic(position_item& position, const position_item& reference) override;
    bool convert_to_geocentric(position_item& position, const position_item& reference) override;

    // Stores t and its inverse; null leaves both null. Throws geo_error when
    // t has no inverse (a singular matrix), keeping the previous transforms.
    void set_transform(std::unique_ptr<transform> t);
    void set_reference_heights(double source_height, double target_height);
    void clear_reference_heights();
    // With an owner: clones the owner's geodetic datum operations (kind 1,
    // geographic 274) named after the endpoints, where still missing.
    void ensure_datum_operations();

    const transform* forward_transform() const { return forward_transform_.get(); }
    const transform* inverse_transform() const { return inverse_transform_.get(); }
    const operation* source_datum_operation() const { return source_datum_.get(); }
    const operation* target_datum_operation() const { return target_datum_.get(); }
    bool fixed_height() const { return fixed_height_; }
    double source_reference_height() const { return source_height_; }
    double target_reference_height() const { return target_height_; }

private:
    // The datum clone whose first CRS id is the reference's; null when none.
    operation* datum_clone_for(const position_item& reference, bool target_first);
    const position_item& fixed_height_step(const position_item& position, bool forward);

    std::unique_ptr<transform> forward_transform_;
    std::unique_ptr<transform> inverse_transform_;
    double source_height_ = 0.0;
    double target_height_ = 0.0;
    bool fixed_height_ = false;
    std::unique_ptr<operation> source_datum_;
    std::unique_ptr<operation> target_datum_;
};

} // namespace Vyk::geo2
