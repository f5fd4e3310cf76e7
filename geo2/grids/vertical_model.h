#pragma once
// One height correction of a vertical datum: a geoid or height-correction
// grid or TIN, or a constant offset. A model is at once the description of its
// data (grid_model_item), the builder that owns the operation applying it and
// an identity (name and index) that becomes the CRS name and id of that
// operation.
#include "geo2/grids/grid_model_item.h"
#include "geo2/items/named_items.h"
#include "geo2/items/unit_of_measure.h"
#include "geo2/operations/operation_builder.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk::geo2 {

class grid_shift_operation;

class vertical_model : public operation_builder, public grid_model_item, public authorized_index_item
{
public:
    // Model kind (marked when not 0), shift kind -1, empty identity.
    explicit vertical_model(std::int32_t model_kind);
    vertical_model(std::int32_t model_kind, const std::string& name, std::int32_t index);
    // Identity named after the ellipsoid, index -1.
    vertical_model(std::int32_t model_kind, const datum_ellipsoid& ellipsoid);
    // A copy of the item with the identity; the model kind is the item's when
    // it marks one, else the given kind.
    vertical_model(const grid_model_item& item, std::int32_t model_kind, const std::string& name,
                   std::int32_t index);
    vertical_model(const vertical_model& other);
    // The item part (its change hook runs), then the identity.
    vertical_model& operator=(const vertical_model& other);
    ~vertical_model() override = default;

    // Same model kind, and the same index other than -1 or this model's
    // non-empty name equal to the other's. Never fails.
    virtual bool equals(const vertical_model& other) const { return equal_identity(other); }
    virtual std::unique_ptr<vertical_model> clone() const = 0;
    // Whether the model can create an operation.
    virtual bool is_defined() const = 0;
    virtual std::int32_t default_method_code() const { return 0; }
    virtual std::string default_method_name() const { return {}; }
    // The item's own method name, else default_method_name.
    std::string method_name() const override;
    // The item's own method authority when its code is 0 or more and its name
    // not empty, else "EPSG" with default_method_code.
    geo2::authority method_authority() const override;

    bool equal_identity(const vertical_model& other) const;
    // Model kind 0 and an empty identity (index -1).
    void reset_identity();
    // The item part from the item unless both carry the same stored identifier.
    void set_parameters(const grid_model_item& item);
    bool has_model_id() const { return vyk_id() >= 0; }
    bool has_file() const { return !file_name().empty(); }
    // The item's name when not empty, else the identity's.
    std::string display_name() const;
    const std::string& identity_name() const { return authorized_index_item::name(); }
    std::int32_t identity_index() const { return authorized_index_item::index(); }
    authorized_index_item& identity() { return *this; }
    const authorized_index_item& identity() const { return *this; }
    // Passes the window edge to a built grid shift operation; nothing otherwise.
    void set_window_edge(std::uint32_t cells);
};

// A constant height offset in metres; NaN means none is defined.
class fixed_vertical_offset : public vertical_model
{
public:
    fixed_vertical_offset();
    // The offset in metres, linear unit the metre.
    fixed_vertical_offset(double offset_m, const std::string& name, std::int32_t index);
    // value times the unit's factor, linear unit the given unit.
    fixed_vertical_offset(double value, const unit_of_measure& unit, const std::string& name, std::int32_t index);
    fixed_vertical_offset(const fixed_vertical_offset& other) = default;
    fixed_vertical_offset& operator=(const fixed_vertical_offset& other);

    // Offset NaN and an empty identity.
    void reset_offset();
    bool is_defined() const override { return offset == offset; }
    // The fixed-shift kind when defined, else 0.
    std::int32_t operation_kind() const override;
    // A fixed_shift_operation of (0, 0, -offset) with the identity as CRS
    // name and id; null when undefined. Throws only std::bad_alloc.
    std::unique_ptr<operation> create_operation() override;
    // Another fixed offset of the same identity whose offset is within 0.0001 m.
    bool equals(const vertical_model& other) const override;
    std::unique_ptr<vertical_model> clone() const override;
    // The accuracy when above 0, else grid_default_accuracy_m.
    double accuracy_m() const;
    double accuracy_in(const unit_of_measure& unit) const { return accuracy_m() / unit.factor(); }
    void parameters_changed() override {}

    double offset;
};

} // namespace Vyk::geo2
