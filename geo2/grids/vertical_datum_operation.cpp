/*
 * Converts heights by summing the corrections of a list of model operations, all evaluated at the
 * same input position. A call to forward or inverse first checks the input's kind and reference,
 * returns the stored result if needs_forward or needs_inverse says nothing is to be done, and
 * otherwise runs apply_models, which calls model_value per model. The running sum lives in work_a
 * and a single model's result in work_b, so both are overwritten by the next calculation. The
 * listed operations are not owned and must outlive their entry in the list.
 */
#include "geo2/grids/vertical_datum_operation.h"

#include "core/vlog.h"
#include "geo2/operations/operation_owner.h"

#include <algorithm>
#include <exception>

namespace Vyk::geo2 {

namespace vertical_datum_operation_detail {

// Swapping these two bits turns one endpoint kind into the other: 0x1014 without 0x10 and with
// 0x20 is 0x1024.
constexpr std::uint16_t ellipsoidal_bit = 0x0010;
constexpr std::uint16_t gravity_bit = 0x0020;
constexpr std::uint16_t model_failed = 0x0200;

// Zero means no value, and a bit from 0x100 upwards marks a failure even if low bits are set:
// 0x0001 passes, 0x0201 does not.
bool holds_value(const position_item& position)
{
    return position.value_flags != 0 && position.value_flags < 0x100;
}

} // namespace vertical_datum_operation_detail

vertical_datum_operation::vertical_datum_operation()
    : operation(source_kind, target_kind, std::string(), std::string(), operation_kind_code::vertical_datum)
{
}

vertical_datum_operation::vertical_datum_operation(const std::vector<std::unique_ptr<vertical_model>>& models)
    : vertical_datum_operation()
{
    for (const auto& model : models)
    {
        if (!model)
            continue;
        // build_operation leaves ownership with the model, so the plain pointer is stored. No
        // owner is passed on here; set_owner does that for the whole list.
        if (operation* built = model->build_operation())
            model_operations_.push_back(built);
    }
}

// Copies the pointers, not the operations behind them, so a clone depends on the same models
// staying alive until its list is cleared.
vertical_datum_operation::vertical_datum_operation(const vertical_datum_operation& other)
    : operation(other), model_operations_(other.model_operations_)
{
}

void vertical_datum_operation::add_model_operation(operation* model_operation)
{
    if (model_operation == nullptr)
        return;
    model_operations_.push_back(model_operation);
    model_operation->set_owner(owner);
}

void vertical_datum_operation::remove_model_operation(const operation* model_operation)
{
    std::erase(model_operations_, model_operation);
    model_operations_.shrink_to_fit();
}

void vertical_datum_operation::clear_model_operations()
{
    model_operations_.clear();
    model_operations_.shrink_to_fit();
}

std::unique_ptr<operation> vertical_datum_operation::clone() const
{
    return std::unique_ptr<operation>(new vertical_datum_operation(*this));
}

void vertical_datum_operation::set_owner(operation_owner* new_owner)
{
    owner = new_owner;
    // The models need the same owner as this operation, since they may have to reach other
    // reference systems through it.
    for (operation* model : model_operations_)
        model->set_owner(new_owner);
}

// The numbers run through the chain in order. With n = 5 and two models that each use two numbers,
// the source gets 5, the models start at 6 and 8, the target gets 10, and 11 is returned.
std::int32_t vertical_datum_operation::assign_link_ids(std::int32_t n)
{
    source_link = n;
    std::int32_t next = n + 1;
    for (operation* model : model_operations_)
        next = model->assign_link_ids(next);
    target_link = next;
    return next + 1;
}

void vertical_datum_operation::reset_endpoints()
{
    operation::reset_endpoints();
    for (operation* model : model_operations_)
        model->reset_endpoints();
}

operation* vertical_datum_operation::find_by_id(std::int32_t op_kind, std::uint16_t /*crs_kind*/,
                                                std::int32_t crs_id)
{
    return match_kind_and_crs(op_kind, crs_id);
}

// Only the source endpoint is compared; a search for the target's CRS id finds nothing here.
operation* vertical_datum_operation::match_kind_and_crs(std::int32_t op_kind, std::int32_t crs_id)
{
    return op_kind == operation_kind_code::vertical_datum && crs_id == source.crs_id ? this : nullptr;
}

operation* vertical_datum_operation::find_by_name(std::int32_t op_kind, std::uint16_t /*crs_kind*/,
                                                  const std::string& crs_name)
{
    return op_kind == operation_kind_code::vertical_datum && crs_name == source.crs_name ? this : nullptr;
}

bool vertical_datum_operation::accepts_source(const position_item& position) const
{
    if (position.kind & vertical_datum_operation_detail::gravity_bit)
        return false;
    return source.same_reference(position);
}

bool vertical_datum_operation::accepts_target(const position_item& position) const
{
    return (position.kind & vertical_datum_operation_detail::gravity_bit) != 0 && target.same_reference(position);
}

const position_item& vertical_datum_operation::model_value(const position_item& input, operation& model)
{
    // Must not be work_a, where apply_models keeps its running sum between calls.
    position_item& result = work_b;
    result.copy_coordinates(input);
    try
    {
        if (!input.same_crs(model.source))
        {
            // In the inverse direction the input carries the gravity-related kind. The copy is
            // relabelled as the source kind, so that the owner solves from an ellipsoidal height
            // in both directions.
            result.set_kind(source.kind);
            if (owner == nullptr)
            {
                // Nothing can bring the point to the model's CRS: the model fails.
                result.value_flags |= vertical_datum_operation_detail::model_failed;
                return result;
            }
            // A negative id means the model's CRS is known by name only.
            if (model.source.crs_id < 0)
                owner->solve_by_name(result, model.source.crs_name, model.source.kind);
            else
                owner->solve(result, model.source.crs_id, model.source.kind);
        }
        // The owner may have failed to bring the point over; the model is then skipped and the
        // flags in the result report it.
        if (vertical_datum_operation_detail::holds_value(result))
            result.copy_coordinates(model.forward(result));
    }
    catch (const std::exception& error)
    {
        VLog::Write(0, VLog::Debug, std::string("Vertical datum: height model failed: ") + error.what());
        // Turns the exception into a flag, so one failing model ends as a position without value
        // instead of an error for the caller. The height left in the result may be unfinished;
        // apply_models does not use it.
        result.value_flags |= vertical_datum_operation_detail::model_failed;
    }
    catch (...)
    {
        VLog::Write(0, VLog::Debug, "Vertical datum: height model failed");
        result.value_flags |= vertical_datum_operation_detail::model_failed;
    }
    return result;
}

const position_item& vertical_datum_operation::apply_models(const position_item& input, bool forward_direction)
{
    position_item& sum = work_a;
    sum.copy_coordinates(input);
    for (operation* model : model_operations_)
    {
        const position_item& value = model_value(input, *model);
        if (!vertical_datum_operation_detail::holds_value(value))
        {
            // Drops the corrections already added, so a partial sum never leaves this method: with
            // input 100 and a first model giving 140, a failing second model brings z back to 100.
            sum.z = input.z;
            sum.value_flags = value.value_flags;
            break;
        }
        // Measured against the input, not the running sum, so the order of the models does not
        // shift where they are evaluated. For input 100 and model results 140 and 100.5 the
        // corrections are 40 and 0.5: forward gives 140.5, inverse 59.5.
        const double correction = value.z - input.z;
        sum.z = forward_direction ? sum.z + correction : sum.z - correction;
    }
    return sum;
}

const position_item& vertical_datum_operation::forward(const position_item& position)
{
    if (!accepts_source(position))
        return reject_forward(position);
    if (!needs_forward(position.point()))
        return target;
    // The input may be one of this operation's own positions: sum before storing.
    const position_item& sum = apply_models(position, true);
    source.copy_coordinates(position);
    target.copy_coordinates(position);
    target.set_kind(static_cast<std::uint16_t>((position.kind & ~vertical_datum_operation_detail::ellipsoidal_bit) |
                                               vertical_datum_operation_detail::gravity_bit));
    // Without a value the target keeps the input height copied above, and the flags below tell the
    // caller that it is uncorrected.
    if (vertical_datum_operation_detail::holds_value(sum))
        target.z = sum.z;
    target.value_flags = sum.value_flags;
    return target;
}

const position_item& vertical_datum_operation::inverse(const position_item& position)
{
    if (!accepts_target(position))
        return reject_inverse(position);
    if (!needs_inverse(position.point()))
        return source;
    // Runs the models' forward step at the given height above the datum and subtracts the result;
    // there is no iteration towards the ellipsoidal height.
    const position_item& sum = apply_models(position, false);
    target.copy_coordinates(position);
    source.copy_coordinates(position);
    source.set_kind(static_cast<std::uint16_t>((position.kind & ~vertical_datum_operation_detail::gravity_bit) |
                                               vertical_datum_operation_detail::ellipsoidal_bit));
    // Needs no test for a value, because apply_models has already put the input height back if a
    // model failed.
    source.z = sum.z;
    source.value_flags = sum.value_flags;
    return source;
}

} // namespace Vyk::geo2
