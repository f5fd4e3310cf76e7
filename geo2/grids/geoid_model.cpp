/*
 * Keeps a height model and the shift derived from its description in step. Construction, copying
 * and assignment each make the shift first and then set its kind flags, because parameters_changed
 * does nothing while no shift exists. create_operation goes through the shift and makes one on
 * demand if it is absent.
 */
#include "geo2/grids/geoid_model.h"

#include "geo2/grids/model_shift_factory.h"

namespace Vyk::geo2 {

geoid_model::geoid_model() : vertical_model(model_kind_geoid) {}

geoid_model::geoid_model(const grid_model_item& item, const std::string& name, std::int32_t index,
                         std::int32_t model_kind)
    : vertical_model(item, model_kind, name, index)
{
    shift_ = create_model_shift(*this);
    parameters_changed();
    set_linear_unit(unit_of_measure::meter());
}

geoid_model::geoid_model(const geoid_model& other) : vertical_model(other)
{
    // The copy gets a shift of its own built from its own description, so the two models never
    // share one.
    shift_ = create_model_shift(*this);
    parameters_changed();
}

geoid_model& geoid_model::operator=(const geoid_model& other)
{
    // Without this test, self-assignment would wipe the identity before it could be copied.
    if (this == &other)
        return *this;
    shift_.reset();
    reset_identity();
    vertical_model::operator=(other);
    shift_ = create_model_shift(*this);
    parameters_changed();
    return *this;
}

void geoid_model::reset_model()
{
    shift_.reset();
    reset_identity();
}

std::int32_t geoid_model::operation_kind() const
{
    return shift_ ? shift_->operation_kind() : operation_kind_code::null_operation;
}

std::unique_ptr<operation> geoid_model::create_operation()
{
    // A default-constructed or reset model has no shift, so one more attempt is made here before
    // giving up with null.
    if (!shift_)
        rebuild_shift();
    if (!shift_)
        return nullptr;
    auto op = shift_->create_operation();
    if (op)
    {
        op->set_crs_id(identity_index());
        op->set_crs_name(identity_name());
    }
    return op;
}

bool geoid_model::equals(const vertical_model& other) const
{
    // The cast makes a model of another class unequal even when the identities agree.
    return dynamic_cast<const geoid_model*>(&other) != nullptr && equal_identity(other);
}

std::unique_ptr<vertical_model> geoid_model::clone() const
{
    return std::make_unique<geoid_model>(*this);
}

void geoid_model::rebuild_shift()
{
    shift_.reset();
    shift_ = create_model_shift(*this);
    parameters_changed();
}

void geoid_model::parameters_changed()
{
    if (!shift_)
        return;
    // File units 1 and 2 share one set of flags, as do 3 and 4: unit 2 gives 0x0212 and unit 4
    // gives 0x1014. Any other value clears the flags.
    switch (file_unit())
    {
    case 0:
        shift_->kind_flags = 0x0112;
        break;
    case 1:
    case 2:
        shift_->kind_flags = 0x0212;
        break;
    case 3:
    case 4:
        shift_->kind_flags = 0x1014;
        break;
    default:
        shift_->kind_flags = 0;
        break;
    }
}

bool geoid_model::parameter_affects_state(grid_model_parameter_id_t id) const
{
    return id == grid_param_file_unit || vertical_model::parameter_affects_state(id);
}

} // namespace Vyk::geo2
