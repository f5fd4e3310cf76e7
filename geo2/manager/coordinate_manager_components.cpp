// The components that live inside the CRS of a coordinate manager's current
// datum: the projection (with UTM), the engineering datum and the vertical
// datums with their height models.
//
// Replacing a component keeps the operation it built alive until the next
// build_operations: the network may still point at it, and operations hold
// their own copies of the transforms they apply.
#include "geo2/manager/coordinate_manager.h"

#include "geo2/manager/coordinate_manager_text.h"
#include "geo2/transforms/projections/map_projection.h"
#include "geo2/transforms/projections/transverse_mercator.h"

#include <cmath>

namespace Vyk::geo2 {

namespace coordinate_manager_components_detail {

// This is 180/pi, so dividing degrees by it gives radians.
constexpr double degrees_per_radian = 57.29577951308232;
// This is 2 to the power -52. The methods that take a unit treat an offset of this size or
// smaller, of either sign, as zero, while the metre methods compare with exactly 0.0.
constexpr double zero_offset = 2.220446049250313e-16;
// Role under which clear_vertical_datums puts the files of the dropped models into resource_list.
constexpr std::int32_t resource_role_model = 3;

// Fixed height offsets are left out, so the file lists below skip them even if such a model
// reports a file name.
bool is_geoid_kind(std::int32_t kind)
{
    return kind == model_kind_geoid || kind == model_kind_geoid_height || kind == model_kind_height_correction;
}

// The result is a reference, so it must not be kept longer than the model.
const std::string& model_name(const vertical_model& model)
{
    return static_cast<const grid_model_item&>(model).name();
}

} // namespace coordinate_manager_components_detail

// ------------------------------------------------------------------ projection

void coordinate_manager::set_map_projection(std::unique_ptr<transform> projection)
{
    // Ownership moves into crs_projection, so pointers handed out by projection_transform stop
    // being usable once the projection is replaced.
    crs_projection.set_map_projection(std::move(projection));
}

void coordinate_manager::set_correction_grid(std::unique_ptr<shift_grid> grid)
{
    crs_projection.set_correction_grid(std::move(grid));
}

void coordinate_manager::replace_projection(const projection& item)
{
    // The identity described the CRS with its old projection and would be wrong for the new one.
    authorized_alias_item::clear_identity(compound_crs);
    // Copy assignment leaves the built operation in place.
    crs_projection = item;
}

void coordinate_manager::reset_projection()
{
    authorized_alias_item::clear_identity(compound_crs);
    // A const named object forces copy assignment, which keeps the built operation as in
    // replace_projection. Assigning a temporary could select move assignment instead.
    const projection blank;
    crs_projection = blank;
}

// Returns a pointer that the manager still owns. If no datum can be found, the present projection
// stays untouched and is returned, so a non-null result does not prove that the zone was applied.
transform* coordinate_manager::set_utm_projection(std::int32_t zone, bool north)
{
    // Must come before current_datum is read, because the lookup below depends on it.
    ensure_current_datum();
    const geodetic_datum* datum = nullptr;
    if (current_datum >= 0)
        datum = geodetic_datum_at(current_datum);
    else if (!geographic_crs.name().empty())
        datum = find_geodetic_datum(geographic_crs.name());
    // The datum supplies the ellipsoid. Testing it before reset_projection means a failed lookup
    // does not lose the existing projection.
    if (!datum)
        return projection_transform();

    // Has to precede set_map_projection, since the blank assigned here would otherwise wipe out
    // the new zone projection.
    reset_projection();
    constexpr std::int32_t first_zone = 1;
    constexpr std::int32_t last_zone = 60;
    // Zones are 6 degrees wide and zone 1 is centred on -177. Zone 31 gives 30 * 6 - 177 = 3
    // degrees and zone 60 gives 177. A zone outside 1 to 60 is not refused but gets meridian 0.
    const double central_meridian_deg = zone >= first_zone && zone <= last_zone ? (zone - 1) * 6.0 - 177.0 : 0.0;
    // The constructor below is given radians: 3 degrees becomes about 0.05236.
    const double central_meridian = central_meridian_deg / coordinate_manager_components_detail::degrees_per_radian;
    using id = projection_parameter_id_t;
    // The hemisphere flag goes into each of the three default lookups. The zone number affects
    // just the central meridian.
    const double false_easting = utm_parameter_default(id::false_easting, north);
    const double false_northing = utm_parameter_default(id::false_northing, north);
    const double scale = utm_parameter_default(id::scale_factor, north);

    auto zone_projection =
        std::make_unique<transverse_mercator>(datum->reference_ellipsoid, projection_pair{central_meridian, 0.0},
                                              projection_pair{false_easting, false_northing}, scale);
    // This unit matters beyond the projection: vertical_datum_for copies the linear unit of the
    // current map projection into a vertical datum it creates.
    zone_projection->set_linear_unit(unit_of_measure::meter());
    zone_projection->set_angular_unit(unit_of_measure::degree());
    zone_projection->set_scale_unit(unit_of_measure::unity());
    // Taken before the move, which leaves zone_projection null.
    transform* held = zone_projection.get();
    set_map_projection(std::move(zone_projection));
    return held;
}

transform* coordinate_manager::projection_transform() const
{
    return crs_projection.held_map_projection();
}

shift_grid* coordinate_manager::correction_grid() const
{
    return crs_projection.correction_grid();
}

transform* coordinate_manager::map_projection_for_crs_name(const std::string& crs_name) const
{
    return map_projection_for_crs(crs_id_by_name(crs_name));
}

transform* coordinate_manager::map_projection_for_crs(std::int32_t crs_id) const
{
    // current_datum is negative when no datum is selected, so equality alone would let an
    // unresolved id of -1 match it and return a projection. The sign test prevents that, here and
    // in the other lookups by CRS id that return a component of the current CRS.
    return crs_id >= 0 && crs_id == current_datum ? projection_transform() : nullptr;
}

shift_grid* coordinate_manager::correction_grid_for_crs_name(const std::string& crs_name) const
{
    return correction_grid_for_crs(crs_id_by_name(crs_name));
}

shift_grid* coordinate_manager::correction_grid_for_crs(std::int32_t crs_id) const
{
    return crs_id >= 0 && crs_id == current_datum ? correction_grid() : nullptr;
}

const projection* coordinate_manager::projection_for_crs_name(const std::string& crs_name) const
{
    return projection_for_crs(crs_id_by_name(crs_name));
}

// For the current CRS this returns the address of the member, so the result is non-null even when
// the projection is blank. map_projection_for_crs can return null in that case.
const projection* coordinate_manager::projection_for_crs(std::int32_t crs_id) const
{
    return crs_id >= 0 && crs_id == current_datum ? &crs_projection : nullptr;
}

// ----------------------------------------------------------- engineering datum

void coordinate_manager::set_engineering_datum(const engineering_datum& datum)
{
    // As with the projection, the compound identity no longer fits once a component changes.
    authorized_alias_item::clear_identity(compound_crs);
    // Working on a copy leaves the caller's datum unchanged and also allows the argument to be
    // crs_engineering_datum itself.
    engineering_datum replacement(datum);
    // The replacement carries the built operation over (move assignment
    // exchanges operations).
    replacement.operation_builder::swap(crs_engineering_datum);
    // Suppose the member began with operation A and the copy with B. The swap gave A to the
    // replacement and B to the member, and this assignment exchanges them again. The member ends
    // with the new values and A, while B goes away with the local.
    crs_engineering_datum = std::move(replacement);
}

void coordinate_manager::reset_engineering_datum()
{
    // Going through the setter means a reset also clears the compound identity and keeps the built
    // operation.
    set_engineering_datum(engineering_datum());
}

void coordinate_manager::set_engineering_grid(std::unique_ptr<geo2::engineering_grid> grid)
{
    // Replaces just the grid inside the engineering datum and takes ownership of it. The datum's
    // other values stay.
    crs_engineering_datum.set_local_grid(std::move(grid));
}

const geo2::engineering_grid* coordinate_manager::engineering_grid() const
{
    return crs_engineering_datum.local_grid();
}

const geo2::engineering_grid* coordinate_manager::engineering_grid_for_crs_name(const std::string& crs_name) const
{
    return engineering_grid_for_crs(crs_id_by_name(crs_name));
}

const geo2::engineering_grid* coordinate_manager::engineering_grid_for_crs(std::int32_t crs_id) const
{
    return crs_id >= 0 && crs_id == current_datum ? engineering_grid() : nullptr;
}

const engineering_datum* coordinate_manager::engineering_datum_for_crs_name(const std::string& crs_name) const
{
    return engineering_datum_for_crs(crs_id_by_name(crs_name));
}

const engineering_datum* coordinate_manager::engineering_datum_for_crs(std::int32_t crs_id) const
{
    return crs_id >= 0 && crs_id == current_datum ? &crs_engineering_datum : nullptr;
}

// ------------------------------------------------------------- vertical datums

const vertical_datum* coordinate_manager::find_vertical_datum(std::int32_t crs_id) const
{
    // The first match wins. Ids are compared as they are, with no test for negative values, so a
    // caller that needs a resolved CRS tests the id first, as replace_vertical_offset does.
    for (const vertical_datum& datum : vertical_datums) {
        if (datum.crs_id() == crs_id)
            return &datum;
    }
    return nullptr;
}

vertical_datum* coordinate_manager::find_vertical_datum(std::int32_t crs_id)
{
    // as_const selects the const overload, without which this would call itself forever. Casting
    // const away is valid because this object is not const here.
    return const_cast<vertical_datum*>(std::as_const(*this).find_vertical_datum(crs_id));
}

vertical_datum* coordinate_manager::find_vertical_datum_by_name(const std::string& crs_name)
{
    return find_vertical_datum(crs_id_by_name(crs_name));
}

vertical_datum* coordinate_manager::current_vertical_datum()
{
    return find_vertical_datum(current_datum);
}

const vertical_datum* coordinate_manager::current_vertical_datum() const
{
    return find_vertical_datum(current_datum);
}

// Finds the vertical datum of a CRS or creates it. The name is used just on creation, so an
// existing datum keeps its own, and the result is not null.
vertical_datum* coordinate_manager::vertical_datum_for(const std::string& name, const std::string& crs_name)
{
    const std::int32_t id = crs_id_by_name(crs_name);
    if (vertical_datum* existing = find_vertical_datum(id))
        return existing;
    vertical_datum added(name);
    added.set_crs_name(crs_name);
    added.set_crs_id(id);
    // The projection belongs to the current CRS, so its unit says nothing about a datum of another
    // CRS. With no projection, or a transform that is not a map_projection, the cast gives null
    // and the default unit stays.
    if (id == current_datum) {
        if (const auto* projected = dynamic_cast<const map_projection*>(projection_transform()))
            added.set_unit(projected->linear_unit());
    }
    vertical_datums.push_back(added);
    // The list holds a copy of the local, so later changes must go through this pointer. It
    // dangles after destroy_vertical_datums.
    return &vertical_datums.back();
}

// Stores a copy under the CRS named in the datum. If that CRS already has a vertical datum, its
// contents are replaced rather than a second entry added.
vertical_datum* coordinate_manager::add_vertical_datum(const vertical_datum& datum)
{
    vertical_datum* stored = vertical_datum_for(datum.name(), datum.crs_name());
    if (!stored)
        return nullptr;
    // The caller may pass the stored object itself. Going on would clear the source before it is
    // copied.
    if (stored == &datum)
        return stored;
    // The old operation refers to the old models: nothing may keep pointing at it.
    clear_crs_operations();
    stored->clear();
    *stored = datum;
    // The assignment also copied the CRS id and model indices from the source, which may not match
    // this manager, so they are worked out again from the names.
    check_vertical_datum(*stored);
    return stored;
}

// Names are the authority here and indices are derived from them, so this brings a datum that came
// from elsewhere into line with the manager's own numbering.
void coordinate_manager::check_vertical_datum(vertical_datum& datum)
{
    datum.set_crs_id(crs_id_by_name(datum.crs_name()));
    const geodetic_datum* current = current_geodetic_datum();
    for (const std::unique_ptr<vertical_model>& model : datum.model_items()) {
        if (!model)
            continue;
        // A model without a datum name is tied to the current datum. With no current datum the
        // name stays empty.
        if (model->identity_name().empty() && current)
            model->identity().set_name(current->name());
        // Must follow the name default above, because the index is looked up from that name.
        model->identity().set_index(crs_id_by_name(model->identity_name()));
    }
}

void coordinate_manager::clear_vertical_datums()
{
    // The file names are read from the models, so they have to be collected before the datums are
    // destroyed.
    for (const std::string& file : all_vertical_model_files())
        resource_list.add(file, coordinate_manager_components_detail::resource_role_model);
    destroy_vertical_datums();
}

void coordinate_manager::destroy_vertical_datums()
{
    // Operations go first because they refer to the models that the next line destroys.
    clear_crs_operations();
    vertical_datums.clear();
}

// A missing datum and a datum without models both give null, so callers need one test. A non-null
// list can still hold null entries, which the loops skip.
const vertical_datum::model_list* coordinate_manager::vertical_models(std::int32_t crs_id) const
{
    const vertical_datum* datum = find_vertical_datum(crs_id);
    return datum && !datum->model_items().empty() ? &datum->model_items() : nullptr;
}

const vertical_datum::model_list* coordinate_manager::vertical_models_by_name(const std::string& crs_name) const
{
    return vertical_models(crs_id_by_name(crs_name));
}

const vertical_datum::model_list* coordinate_manager::current_vertical_models() const
{
    return vertical_models(current_datum);
}

double coordinate_manager::vertical_fixed_offset(std::int32_t crs_id, std::int32_t index) const
{
    // Here -1 stands for the current CRS. vertical_offsets and vertical_model_names make no such
    // translation and have separate variants for the current CRS.
    const std::int32_t id = crs_id == -1 ? current_datum : crs_id;
    // A non-null list also proves that the datum exists, so the lookup below can be dereferenced
    // without its own test. The index is passed on unchecked.
    if (!vertical_models(id))
        return 0.0;
    return find_vertical_datum(id)->fixed_offset(index);
}

double coordinate_manager::vertical_fixed_offset_in_unit(std::int32_t crs_id, std::int32_t index,
                                                         const unit_of_measure& unit) const
{
    const std::int32_t id = crs_id == -1 ? current_datum : crs_id;
    if (!vertical_models(id))
        return 0.0;
    return find_vertical_datum(id)->fixed_offset_in_unit(index, unit);
}

// Searches without creating anything. The vertical datum stays owner of the model returned, which
// callers may modify.
vertical_model* coordinate_manager::find_vertical_model(const std::string& crs_name, std::int32_t model_kind,
                                                        const std::string& file_name, const std::string& datum_name)
{
    const vertical_datum* height = find_vertical_datum_by_name(crs_name);
    const std::int32_t datum_index = geodetic_datum_index_of(datum_name);
    if (!height || datum_index < 0)
        return nullptr;
    for (const std::unique_ptr<vertical_model>& model : height->model_items()) {
        if (!model)
            continue;
        // Either the index or the name is enough, so a model whose index has not been brought up
        // to date is still found by name.
        const bool same_datum = model->identity_index() == datum_index ||
                                coordinate_manager_text::same_name(model->identity_name(), datum_name);
        if (!same_datum)
            continue;
        // A model with a file is compared by file name and its kind is ignored; one without a file
        // is compared by kind and the requested file name is ignored.
        const bool same_model = model->has_file() ? model->file_name() == file_name : model->model_kind() == model_kind;
        if (same_model)
            return model.get();
    }
    return nullptr;
}

vertical_model* coordinate_manager::find_vertical_model_for_datum_index(const std::string& crs_name,
                                                                        std::int32_t model_kind,
                                                                        const std::string& file_name,
                                                                        std::int32_t datum_index)
{
    const std::int32_t resolved = resolve_datum_index(datum_index);
    if (resolved < 0)
        return nullptr;
    // The index is turned into a built-in name, which find_vertical_model resolves to an index
    // again.
    return find_vertical_model(crs_name, model_kind, file_name, builtin_datum_name(resolved));
}

vertical_model* coordinate_manager::add_geoid_model(const std::string& crs_name, const grid_model_item& item,
                                                    const std::string& datum_name, std::int32_t value)
{
    // The datum first, so that a refused model leaves no empty vertical datum.
    const std::int32_t datum_index = geodetic_datum_index_of(datum_name);
    if (datum_index < 0)
        return nullptr;
    // The empty name applies if the vertical datum is created now. No null test is needed, since
    // vertical_datum_for returns either an existing entry or the one just added.
    return vertical_datum_for({}, crs_name)->add_geoid_model(item, datum_name, datum_index, value);
}

vertical_model* coordinate_manager::add_geoid_model_for_datum(const std::string& crs_name, const grid_model_item& item,
                                                              std::int32_t datum_index, std::int32_t value)
{
    const std::int32_t resolved = resolve_datum_index(datum_index);
    if (resolved < 0)
        return nullptr;
    return add_geoid_model(crs_name, item, builtin_datum_name(resolved), value);
}

// crs_name serves twice: it selects the vertical datum and names the geodetic datum the offset
// belongs to. Null means that nothing was added, either because the offset is zero or because the
// name is unknown.
vertical_model* coordinate_manager::add_vertical_offset_model(const std::string& crs_name, double offset_m)
{
    if (offset_m == 0.0)
        return nullptr;
    // Resolved before vertical_datum_for, so an unknown name does not create an empty vertical
    // datum.
    const std::int32_t datum_index = geodetic_datum_index_of(crs_name);
    if (datum_index < 0)
        return nullptr;
    return vertical_datum_for({}, crs_name)->add_fixed_offset(offset_m, crs_name, datum_index);
}

vertical_model* coordinate_manager::add_vertical_offset_model_in_unit(const std::string& crs_name, double offset,
                                                                      const unit_of_measure& unit)
{
    // An offset of 1e-17 is refused here, whatever the unit, but would pass the exact test in
    // add_vertical_offset_model.
    if (std::fabs(offset) <= coordinate_manager_components_detail::zero_offset)
        return nullptr;
    const std::int32_t datum_index = geodetic_datum_index_of(crs_name);
    if (datum_index < 0)
        return nullptr;
    return vertical_datum_for({}, crs_name)->add_fixed_offset(offset, unit, crs_name, datum_index);
}

vertical_model* coordinate_manager::find_vertical_offset(const std::string& crs_name, double offset_m)
{
    if (offset_m == 0.0)
        return nullptr;
    const std::int32_t datum_index = geodetic_datum_index_of(crs_name);
    // A plain lookup rather than vertical_datum_for, so searching for an offset does not create a
    // vertical datum.
    vertical_datum* height = find_vertical_datum_by_name(crs_name);
    if (datum_index < 0 || !height)
        return nullptr;
    return height->find_fixed_offset(offset_m, crs_name, datum_index);
}

vertical_model* coordinate_manager::find_vertical_offset_in_unit(const std::string& crs_name, double offset,
                                                                 const unit_of_measure& unit)
{
    if (std::fabs(offset) <= coordinate_manager_components_detail::zero_offset)
        return nullptr;
    const std::int32_t datum_index = geodetic_datum_index_of(crs_name);
    vertical_datum* height = find_vertical_datum_by_name(crs_name);
    if (datum_index < 0 || !height)
        return nullptr;
    // A temporary model carrying the offset, unit and datum acts as the search key.
    return height->find_model(fixed_vertical_offset(offset, unit, crs_name, datum_index));
}

bool coordinate_manager::replace_vertical_offset(const std::string& datum_name, double new_offset_m,
                                                 double old_offset_m)
{
    const std::int32_t index = geodetic_datum_index_of(datum_name);
    // The geodetic datum index doubles as the CRS id of the vertical datum. The sign test keeps an
    // unknown name from matching a datum stored under a negative id.
    vertical_datum* height = index >= 0 ? find_vertical_datum(index) : nullptr;
    if (!height)
        return false;
    const bool added = height->replace_fixed_offset(new_offset_m, old_offset_m, datum_name, index) != nullptr;
    // No new model is expected for a zero offset, so a null result then counts as success. False
    // means that the vertical datum is missing or a non-zero offset was not stored.
    return added || new_offset_m == 0.0;
}

bool coordinate_manager::set_vertical_offset(const std::string& datum_name, double offset_m)
{
    const std::int32_t index = geodetic_datum_index_of(datum_name);
    vertical_datum* height = index >= 0 ? find_vertical_datum(index) : nullptr;
    if (!height)
        return false;
    // Takes no old value, unlike replace_vertical_offset, and reports a zero offset as success in
    // the same way.
    const bool added = height->set_fixed_offset(offset_m, datum_name, index) != nullptr;
    return added || offset_m == 0.0;
}

bool coordinate_manager::replace_vertical_offset_in_unit(const std::string& datum_name, double new_offset,
                                                         double old_offset, const unit_of_measure& unit)
{
    const std::int32_t index = geodetic_datum_index_of(datum_name);
    vertical_datum* height = index >= 0 ? find_vertical_datum(index) : nullptr;
    if (!height)
        return false;
    // The old offset is removed before the new one is considered. Not finding it is no error, and
    // the new offset is still added.
    if (vertical_model* old_model = height->find_model(fixed_vertical_offset(old_offset, unit, datum_name, index)))
        height->remove_model(old_model);
    // False does not mean that nothing changed: replacing 1.5 by 0.0 has already removed the 1.5
    // model at this point. The metre variant returns true for a new offset of zero.
    if (std::fabs(new_offset) <= coordinate_manager_components_detail::zero_offset)
        return false;
    return height->add_fixed_offset(new_offset, unit, datum_name, index) != nullptr;
}

bool coordinate_manager::set_vertical_offset_in_unit(const std::string& datum_name, double offset,
                                                     const unit_of_measure& unit)
{
    const std::int32_t index = geodetic_datum_index_of(datum_name);
    vertical_datum* height = index >= 0 ? find_vertical_datum(index) : nullptr;
    if (!height)
        return false;
    // The result depends solely on whether a model came back, with no special case for zero as in
    // set_vertical_offset.
    return height->set_fixed_offset(offset, unit, datum_name, index) != nullptr;
}

// Sums the height differences held in the built operations of the models, so it has something to
// report just for models whose operation exists.
bool coordinate_manager::vertical_offsets(std::int32_t crs_id, double& geoid, double& correction, double& fixed) const
{
    // Cleared before the first return, so callers read zeros rather than old values when the
    // result is false.
    geoid = 0.0;
    correction = 0.0;
    fixed = 0.0;
    const vertical_datum::model_list* models = vertical_models(crs_id);
    if (!models)
        return false;
    bool any = false;
    for (const std::unique_ptr<vertical_model>& model : *models) {
        const operation* op = model ? model->held_operation() : nullptr;
        if (!op)
            continue;
        // Set before the kind is looked at, so a model of kind model_kind_geoid makes the result
        // true although it adds to none of the sums.
        any = true;
        // Source height minus target height: 100.0 and 52.5 give 47.5. Several models of one kind
        // add up.
        const double difference = op->source.z - op->target.z;
        switch (model->model_kind()) {
        case model_kind_geoid_height: geoid += difference; break;
        case model_kind_height_correction: correction += difference; break;
        case model_kind_fixed_height_offset: fixed += difference; break;
        default: break;
        }
    }
    return any;
}

bool coordinate_manager::vertical_offsets_current(double& geoid, double& correction, double& fixed) const
{
    return vertical_offsets(current_datum, geoid, correction, fixed);
}

bool coordinate_manager::vertical_offsets_by_name(const std::string& crs_name, double& geoid, double& correction,
                                                  double& fixed) const
{
    return vertical_offsets(crs_id_by_name(crs_name), geoid, correction, fixed);
}

// first receives the geoid height model and second the height correction. Both are cleared up
// front, so one may come back empty although the result is true.
bool coordinate_manager::vertical_model_names(std::int32_t crs_id, std::string& first, std::string& second) const
{
    first.clear();
    second.clear();
    const vertical_datum::model_list* models = vertical_models(crs_id);
    if (!models)
        return false;
    for (const std::unique_ptr<vertical_model>& model : *models) {
        if (!model)
            continue;
        const std::string& name = coordinate_manager_components_detail::model_name(*model);
        if (name.empty())
            continue;
        // Later models overwrite earlier ones, so the last named model of each kind wins.
        if (model->model_kind() == model_kind_geoid_height)
            first = name;
        else if (model->model_kind() == model_kind_height_correction)
            second = name;
    }
    return !first.empty() || !second.empty();
}

bool coordinate_manager::vertical_model_names_current(std::string& first, std::string& second) const
{
    return vertical_model_names(current_datum, first, second);
}

bool coordinate_manager::vertical_model_names_by_name(const std::string& crs_name, std::string& first,
                                                      std::string& second) const
{
    return vertical_model_names(crs_id_by_name(crs_name), first, second);
}

// Files come in model order and repeats are kept. An unknown CRS gives an empty list.
std::vector<std::string> coordinate_manager::vertical_model_file_list(std::int32_t crs_id) const
{
    std::vector<std::string> files;
    const vertical_datum* height = find_vertical_datum(crs_id);
    if (!height)
        return files;
    for (const std::unique_ptr<vertical_model>& model : height->model_items()) {
        if (model && coordinate_manager_components_detail::is_geoid_kind(model->model_kind()) &&
            !model->file_name().empty())
            files.push_back(model->file_name());
    }
    return files;
}

// Covers the vertical datums of every CRS, so a file used by two of them appears twice.
// clear_vertical_datums relies on this to record the files before it drops the models.
std::vector<std::string> coordinate_manager::all_vertical_model_files() const
{
    std::vector<std::string> files;
    for (const vertical_datum& height : vertical_datums) {
        for (const std::unique_ptr<vertical_model>& model : height.model_items()) {
            if (model && coordinate_manager_components_detail::is_geoid_kind(model->model_kind()) &&
                !model->file_name().empty())
                files.push_back(model->file_name());
        }
    }
    return files;
}

} // namespace Vyk::geo2
