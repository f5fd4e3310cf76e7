/*
 * Keeps an ordered list of height models and, once an operation has been built from them, holds
 * that operation to the same list. Every insertion goes through add_model and every removal
 * through erase_model, which pass the change on to the held operation, so other code should not
 * touch models_ directly. The operation stores plain pointers to operations owned by the models,
 * so a model's operation must be withdrawn before the model is destroyed. Naming is separate:
 * complete_names derives missing names from the model list and needs the models in place first.
 */
#include "geo2/grids/vertical_datum.h"

#include "core/string_utils.h"
#include "geo2/grids/geoid_model.h"
#include "geo2/grids/vertical_datum_operation.h"

#include <algorithm>

namespace Vyk::geo2 {

namespace vertical_datum_detail {

// A fixed offset is not among these kinds, so a datum holding nothing but offsets has no geoid
// model and takes no CRS or datum name from its models.
bool is_geoid_kind(std::int32_t kind)
{
    return kind == model_kind_geoid || kind == model_kind_geoid_height || kind == model_kind_height_correction;
}

void reset_identity_record(authorized_index_item& item)
{
    item.set_name({});
    item.set_index(-1);
    item.set_authority(geo2::authority());
}

// The separator goes in front of the second and later entries only: "A" followed by "offset" gives
// "A + offset", and a single entry stays bare.
void append_model_text(std::string& list, const std::string& text)
{
    if (!list.empty())
        list += " + ";
    list += text;
}

} // namespace vertical_datum_detail

vertical_datum::vertical_datum()
{
    reset_unit();
}

vertical_datum::vertical_datum(const std::string& name) : geodetic_item(name), datum_item(name)
{
    reset_unit();
}

// The models are held by unique pointers and cannot be copied member by member, so assign_models
// clones them. The copy therefore shares no model with the original.
vertical_datum::vertical_datum(const vertical_datum& other)
    : operation_builder(other), geodetic_item(other), datum_item(other), datums_item(other),
      crs_identity(other.crs_identity)
{
    assign_models(other.models_);
}

vertical_datum& vertical_datum::operator=(const vertical_datum& other)
{
    // Without this test a self-assignment would lose its models, because assign_models empties the
    // own list before it reads the given one.
    if (this == &other)
        return *this;
    operation_builder::operator=(other);
    // The clone still lists the other datum's model operations, which die
    // with its models: it gets this datum's own below.
    if (auto* op = dynamic_cast<vertical_datum_operation*>(held_operation()))
        op->clear_model_operations();
    geodetic_item::operator=(other);
    datum_identity = other.datum_identity;
    related_identities = other.related_identities;
    crs_identity = other.crs_identity;
    // Comes after the operation has been replaced and emptied, so that add_model finds the new
    // operation and registers each clone's own operation with it.
    assign_models(other.models_);
    return *this;
}

vertical_datum::~vertical_datum()
{
    // The operation refers to the models' operations: let it go first.
    operation_builder::reset();
    models_.clear();
}

std::unique_ptr<operation> vertical_datum::create_operation()
{
    return std::make_unique<vertical_datum_operation>(models_);
}

void vertical_datum::set_status(status_type_t status)
{
    geodetic_item::set_status(status);
    // The qualified call runs the grid_model_item version even where a model class overrides
    // set_status.
    for (auto& model : models_)
        if (model)
            model->grid_model_item::set_status(status);
}

void vertical_datum::reset_unit()
{
    unit_ = unit_of_measure::meter();
    normalize_unit();
}

void vertical_datum::reset_area()
{
    reset_to_default_area(*this);
}

// The stored object is a clone, so the caller keeps its own model. The returned pointer belongs to
// this datum and stays valid until that entry is erased; growth of the list moves the unique
// pointers, not the models.
vertical_model* vertical_datum::add_model(const vertical_model& model)
{
    if (!model.is_defined())
        return nullptr;
    // Fixed offsets are exempt from the duplicate test because they accumulate: adding 0.5 m twice
    // stores two entries, and fixed_offset(-1) then gives 1.0.
    if (model.model_kind() != model_kind_fixed_height_offset && find_model(model) != nullptr)
        return nullptr;
    models_.push_back(model.clone());
    vertical_model* stored = models_.back().get();
    // The operation is built from the stored clone, not from the argument, since the list of the
    // held operation must point into something this datum owns. With no operation held, nothing is
    // built here; create_operation does it later for the whole list.
    if (auto* op = dynamic_cast<vertical_datum_operation*>(held_operation()))
        op->add_model_operation(stored->build_operation());
    return stored;
}

vertical_model* vertical_datum::add_geoid_model(const grid_model_item& item, const std::string& name,
                                                std::int32_t index, std::int32_t default_kind)
{
    return add_model(geoid_model(item, name, index, default_kind));
}

vertical_model* vertical_datum::add_fixed_offset(double offset_m, const std::string& name, std::int32_t index)
{
    return add_model(fixed_vertical_offset(offset_m, name, index));
}

vertical_model* vertical_datum::add_fixed_offset(double value, const unit_of_measure& unit, const std::string& name,
                                                 std::int32_t index)
{
    return add_model(fixed_vertical_offset(value, unit, name, index));
}

vertical_model* vertical_datum::find_model(const vertical_model& model) const
{
    for (const auto& stored : models_)
        if (stored && stored->equals(model))
            return stored.get();
    return nullptr;
}

vertical_model* vertical_datum::find_model(std::int32_t vyk_id, const std::string& file_name,
                                           const std::string& name, std::int32_t index) const
{
    for (const auto& stored : models_)
    {
        if (!stored || stored->identity_index() != index || stored->identity_name() != name)
            continue;
        // The stored model decides which key counts. For a TIN file the names must match and
        // vyk_id is ignored; for other files vyk_id must match and file_name is ignored.
        if (is_tin_model_file(stored->file_name()) ? stored->file_name() == file_name : stored->vyk_id() == vyk_id)
            return stored.get();
    }
    return nullptr;
}

// Builds a temporary offset with the same arguments and lets the model's own equals decide, so
// name and index are passed along with the value.
vertical_model* vertical_datum::find_fixed_offset(double offset_m, const std::string& name, std::int32_t index) const
{
    return find_model(fixed_vertical_offset(offset_m, name, index));
}

vertical_model* vertical_datum::find_fixed_offset(double value, const unit_of_measure& unit, const std::string& name,
                                                  std::int32_t index) const
{
    return find_model(fixed_vertical_offset(value, unit, name, index));
}

// The removal comes first and is not undone: if add_model refuses the new offset, the result is
// null and the datum has no fixed offset left.
vertical_model* vertical_datum::set_fixed_offset(double offset_m, const std::string& name, std::int32_t index)
{
    remove_models_of_kind(model_kind_fixed_height_offset);
    return add_fixed_offset(offset_m, name, index);
}

vertical_model* vertical_datum::set_fixed_offset(double value, const unit_of_measure& unit, const std::string& name,
                                                 std::int32_t index)
{
    remove_models_of_kind(model_kind_fixed_height_offset);
    return add_fixed_offset(value, unit, name, index);
}

// The new offset is appended, not put in the old one's place, so its number for fixed_offset(n)
// can change. It is added even when the old one is not found.
vertical_model* vertical_datum::replace_fixed_offset(double new_offset_m, double old_offset_m,
                                                     const std::string& name, std::int32_t index)
{
    if (vertical_model* old = find_fixed_offset(old_offset_m, name, index))
        remove_model(old);
    return add_fixed_offset(new_offset_m, name, index);
}

vertical_model* vertical_datum::replace_fixed_offset(double new_value, double old_value, const unit_of_measure& unit,
                                                     const std::string& name, std::int32_t index)
{
    if (vertical_model* old = find_fixed_offset(old_value, unit, name, index))
        remove_model(old);
    return add_fixed_offset(new_value, unit, name, index);
}

// Asks for the operation the model already holds and builds none: a model without one cannot be
// listed. The model must still be alive here.
void vertical_datum::withdraw(const vertical_model& model)
{
    if (auto* op = dynamic_cast<vertical_datum_operation*>(held_operation()))
        if (const operation* own = model.held_operation())
            op->remove_model_operation(own);
}

// Compares addresses, not contents, so an equal model stored separately stays. The loop continues
// from the iterator erase_model returns, as erasing invalidates the current one.
void vertical_datum::remove_model(const vertical_model* model)
{
    for (auto it = models_.begin(); it != models_.end();)
        it = it->get() == model ? erase_model(it) : it + 1;
}

void vertical_datum::remove_models_of_kind(std::int32_t model_kind)
{
    for (auto it = models_.begin(); it != models_.end();)
        it = *it && (*it)->model_kind() == model_kind ? erase_model(it) : it + 1;
}

vertical_datum::model_list::iterator vertical_datum::erase_model(model_list::iterator position)
{
    // Has to precede the erase, which destroys the model and would leave the held operation with a
    // dangling pointer.
    if (*position)
        withdraw(**position);
    return models_.erase(position);
}

// Numbers count fixed offsets only, from 0, and skip other models. With the list offset 0.5,
// geoid, offset -0.2, n = 1 gives -0.2, n = -1 gives 0.3, and n = 2 gives 0. Since 0 can also be a
// stored offset, it does not prove that the number is out of range.
double vertical_datum::fixed_offset(std::int32_t n) const
{
    double sum = 0.0;
    std::int32_t seen = 0;
    for (const auto& stored : models_)
    {
        const auto* fixed = dynamic_cast<const fixed_vertical_offset*>(stored.get());
        if (!fixed || fixed->model_kind() != model_kind_fixed_height_offset)
            continue;
        if (n == -1)
            sum += fixed->offset;
        else if (seen == n)
            return fixed->offset;
        ++seen;
    }
    return n == -1 ? sum : 0.0;
}

double vertical_datum::fixed_offset_in_unit(std::int32_t n, const unit_of_measure& unit) const
{
    // The factor is metres per unit: with a factor of 0.3048, an offset of 3.048 m comes back as
    // 10.
    return fixed_offset(n) / unit.factor();
}

bool vertical_datum::has_geoid_model() const
{
    return std::any_of(models_.begin(), models_.end(), [](const auto& stored) {
        return stored && vertical_datum_detail::is_geoid_kind(stored->model_kind());
    });
}

// The given list must not be this datum's own, which is emptied before the list is read. Null
// entries are skipped, and so are models add_model refuses; the rest keep their order.
void vertical_datum::assign_models(const model_list& list)
{
    while (!models_.empty())
        erase_model(models_.begin());
    for (const auto& model : list)
        if (model)
            add_model(*model);
}

void vertical_datum::rename_datum(const std::string& old_name, const std::string& new_name)
{
    if (old_name == new_name)
        return;
    if (crs_identity.name() == old_name)
        crs_identity.set_name(new_name);
    for (auto& stored : models_)
        if (stored && stored->identity_name() == old_name)
            stored->identity().set_name(new_name);
}

// Names already present are kept. For example, a geoid model named "A - B" with model datum "X",
// followed by a fixed offset, gives the CRS name "A", the datum name "B" and the transformation
// name "X to A height (A + offset)".
void vertical_datum::complete_names()
{
    authorized_index_item& transformation = related_identities[2];
    if (!geodetic_item::name().empty() && !datum_identity.name().empty() && !transformation.name().empty())
        return;
    // Taken once before the loop, because the loop itself fills these names. With several geoid
    // models each one overwrites the name set by the one before, so the last named model decides.
    const bool fill_crs = geodetic_item::name().empty();
    const bool fill_datum = datum_identity.name().empty();
    std::string list;
    std::string source_text;
    for (const auto& stored : models_)
    {
        if (!stored)
            continue;
        const std::int32_t kind = stored->model_kind();
        if (vertical_datum_detail::is_geoid_kind(kind))
        {
            if (dynamic_cast<const geoid_model*>(stored.get()))
            {
                const std::string& name = stored->grid_model_item::name();
                const auto dash = name.find(" - ");
                if (dash != std::string::npos)
                {
                    const std::string first = name.substr(0, dash);
                    std::string second = name.substr(dash + 3);
                    const auto next = second.find(" - ");
                    // Only the second part names the datum: "A - B - C" leaves "B - C" after the
                    // first cut and "B" after this one.
                    if (next != std::string::npos)
                        second.resize(next);
                    if (fill_crs)
                        geodetic_item::set_name(first);
                    if (fill_datum)
                        datum_identity.set_name(second);
                    vertical_datum_detail::append_model_text(list, first);
                }
                else if (!name.empty())
                {
                    if (fill_crs)
                        geodetic_item::set_name(name);
                    if (fill_datum)
                        datum_identity.set_name(name);
                    vertical_datum_detail::append_model_text(list, name);
                }
            }
            // Unlike the names above, the source comes from the first geoid-kind model with a
            // non-empty model datum name, whatever its class.
            if (source_text.empty())
                source_text = stored->identity_name();
        }
        else if (kind == model_kind_fixed_height_offset)
        {
            vertical_datum_detail::append_model_text(list, "offset");
        }
    }
    // The CRS and datum names have been filled by now; an existing transformation name ends the
    // work here.
    if (!transformation.name().empty())
        return;
    if (source_text.empty())
        source_text = crs_identity.name();
    // Reads the CRS name after the loop, so a name just taken from a model is used. If it already
    // ends in "height", the word is not added again.
    source_text += " to " + geodetic_item::name();
    if (!EndsWith(source_text, "height", true))
        source_text += " height";
    if (!list.empty())
        source_text += " (" + list + ")";
    transformation.set_name(source_text);
}

void vertical_datum::clear()
{
    vertical_datum_detail::reset_identity_record(datum_identity);
    for (auto& identity : related_identities)
        vertical_datum_detail::reset_identity_record(identity);
    vertical_datum_detail::reset_identity_record(crs_identity);
    // Erasing one by one, rather than clearing the vector, withdraws each model's operation from
    // the held operation, which itself stays in place.
    while (!models_.empty())
        erase_model(models_.begin());
}

} // namespace Vyk::geo2
