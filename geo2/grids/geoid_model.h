#pragma once
// A height model read from a file: a geoid or height-correction grid or TIN.
// The shift that applies it is made once from the model's description and
// remade only by assignment, cloning or rebuild_shift.
#include "geo2/grids/shift_model.h"
#include "geo2/grids/vertical_model.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk::geo2 {

class geoid_model : public vertical_model
{
public:
    // Model kind 1, empty identity, no shift. Never fails.
    geoid_model();
    // The item with the identity; the shift made from it; the linear unit the
    // metre. Throws what create_model_shift throws.
    geoid_model(const grid_model_item& item, const std::string& name, std::int32_t index,
                std::int32_t model_kind = model_kind_geoid);
    // A new shift from the copied description. Throws as above.
    geoid_model(const geoid_model& other);
    geoid_model& operator=(const geoid_model& other);

    // Deletes the shift, then the identity.
    void reset_model();
    bool is_defined() const override { return shift_ != nullptr; }
    // The shift's operation kind, 0 without a shift.
    std::int32_t operation_kind() const override;
    // The shift's operation with the identity as CRS id and name; null when
    // no shift can be made or it makes none. Throws what the shift throws.
    std::unique_ptr<operation> create_operation() override;
    // Another geoid model of the same identity.
    bool equals(const vertical_model& other) const override;
    std::unique_ptr<vertical_model> clone() const override;
    // Replaces the shift by a new one from the description.
    void rebuild_shift();
    const geo2::shift* model_shift() const { return shift_.get(); }

    // The shift's kind flags follow the file unit.
    void parameters_changed() override;
    // The file unit too, so that a new unit reaches the shift.
    bool parameter_affects_state(grid_model_parameter_id_t id) const override;

private:
    std::unique_ptr<geo2::shift> shift_;
};

} // namespace Vyk::geo2
