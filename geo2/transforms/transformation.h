#pragma once
// A datum transformation as an item: its parameter block, the two datums it
// joins, the point transform and the operation it makes; and the definition
// that names one transformation between two datums of a coordinate reference
// system and owns it.
#include "geo2/items/item_mixins.h"
#include "geo2/items/named_items.h"
#include "geo2/operations/operation.h"
#include "geo2/operations/operation_builder.h"
#include "geo2/operations/transform.h"
#include "geo2/transforms/transformation_item.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk::geo2 {

class transformation : public operation_builder, public transformation_item
{
public:
    transformation() = default;
    transformation(std::int32_t transformation_kind, std::int32_t coordinate_kind, double shift_x, double shift_y,
                   double shift_z, double scale_ratio);
    transformation(std::int32_t transformation_kind, std::int32_t coordinate_kind,
                   const datum_ellipsoid& source_ellipsoid, const datum_ellipsoid& target_ellipsoid, double shift_x,
                   double shift_y, double shift_z, double scale_ratio);
    // The item and both datums; no operation.
    transformation(const transformation& other);
    // The item part and both datums; the owned operation stays.
    transformation& operator=(const transformation& other);
    ~transformation() override = default;

    // A copy of the concrete class. Throws only std::bad_alloc.
    virtual std::unique_ptr<transformation> clone() const = 0;
    // The point transform; throws only std::bad_alloc.
    virtual std::unique_ptr<transform> make_transform() const = 0;
    // Whether the transformation changes no point.
    virtual bool is_identity() const = 0;
    // Reverses the transformation in place: here the ellipsoids and the
    // datums exchange places; the concrete class then reverses its parameters.
    virtual void swap_direction();
    // The EPSG code of what the transformation does; 0 here.
    virtual std::int32_t epsg_method_code() const { return 0; }
    // The name of what the transformation does; empty here.
    virtual std::string transformation_method_name() const { return {}; }

    // The stored method name, else transformation_method_name.
    std::string method_name() const override;
    // The stored method authority when set, else "EPSG" with epsg_method_code.
    geo2::authority method_authority() const override;

    // create_operation for the callers that know the item's name for it.
    std::unique_ptr<operation> make_operation() { return create_operation(); }

    authorized_index_item source_datum;
    authorized_index_item target_datum;
};

// One transformation between two named datums. Copies clone the held
// transformation; nothing here fails except what allocation and the held
// transformation's operation throw.
class transformation_definition : public geodetic_item
{
public:
    transformation_definition() = default;
    transformation_definition(const transformation_definition& other);
    // Clones the source's transformation before letting go of its own:
    // self-assignment is harmless.
    transformation_definition& operator=(const transformation_definition& other);
    ~transformation_definition() override = default;

    // "Source to Target" when both names are given; empty when the target is
    // empty; unchanged when only the source is empty.
    void update_name();
    // Stores both names (and in the held transformation); the definition's
    // name follows when forced or when it is empty.
    void set_datum_names(const std::string& source, const std::string& target, bool force);
    void set_datum_ids(std::int32_t source, std::int32_t target);
    // Keeps a clone of t (null: holds none); nothing when t is the held one.
    void set_transformation(const transformation* t);
    // Takes t over; nothing when t is the held one.
    void set_transformation(std::unique_ptr<transformation> t);
    transformation* held_transformation() const { return transformation_.get(); }

    // The held transformation's build_operation, endpoints named after the
    // datums; null without a transformation or operation.
    operation* build_operation();
    // The same as a new operation for the caller; empty without transformation.
    std::unique_ptr<operation> make_operation();
    // The operation the held transformation owns, or null.
    operation* held_operation() const;
    // Exchanges the datums, renames, and reverses the transformation.
    void reverse();
    // reverse, then a fresh operation when one was built.
    void reverse_and_rebuild();

    std::string source_name() const { return source_datum.name(); }
    std::string target_name() const { return target_datum.name(); }

    // The unit: the metre. The area: "World".
    void reset_unit() override;
    void reset_area() override;

    authorized_index_item source_datum;
    authorized_index_item target_datum;

private:
    std::unique_ptr<transformation> transformation_;
};

} // namespace Vyk::geo2
