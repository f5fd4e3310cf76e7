/*
 * Adapts the WKT layer's geoid and shift model lists to the model_source interface that
 * geodetic_resources works with. Both adapters hold a list together with the loader that fills it,
 * so load can be called again after clear. Queries turn the integer id into a qid, look it up and
 * convert the model found to grid_model_parameters. No query calls load, so a source answers from
 * what its list holds at that moment.
 */
#include "geo2/catalogue/wkt_model_sources.h"

#include "core/vlog.h"
#include "geo2/wkt/model_initializers.h"

namespace Vyk::geo2 {

namespace {

template <typename List>
bool load_list(List& list, const typename List::initializer& loader, const char* what)
{
    try {
        list.load(loader);
    } catch (const std::exception& failure) {
        VLog::Print(VLog::Warning, "%s models not loaded: %s", what, failure.what());
        return false;
    }
    // A loader that ends without an exception but leaves the list empty also answers false.
    return !list.snapshot().empty();
}

template <typename List>
model_snapshot snapshot_of(const List& list)
{
    model_snapshot result;
    // The low 32 bits of the qid are kept, which gives back the integer of an id built by
    // qid_from_int.
    for (const auto& model : list.snapshot())
        result.emplace_back(static_cast<std::int32_t>(model->id.parts[0]), model->to_grid_model_parameters());
    return result;
}

} // namespace

qid_type qid_from_int(std::int32_t id)
{
    // Widening through the signed type first copies the sign into the upper half: 5 gives {5, 0,
    // 0, 0}, and -2 gives {0xFFFFFFFE, 0xFFFFFFFF, 0, 0}.
    const auto wide = static_cast<std::uint64_t>(static_cast<std::int64_t>(id));
    return qid_type{{static_cast<std::uint32_t>(wide), static_cast<std::uint32_t>(wide >> 32), 0, 0}};
}

geoid_model_source::geoid_model_source(const epsg_db::epsg_lookup* epsg, geoid_model_list::initializer loader)
    : list_(epsg), loader_(loader ? std::move(loader) : default_geoid_models_wkts_initializer())
{
}

bool geoid_model_source::empty() const { return list_.snapshot().empty(); }

std::optional<grid_model_parameters> geoid_model_source::from_id(std::int32_t id) const
{
    const auto model = list_.from_id(qid_from_int(id));
    if (!model)
        return std::nullopt;
    return model->to_grid_model_parameters();
}

model_snapshot geoid_model_source::snapshot() const { return snapshot_of(list_); }

bool geoid_model_source::load() { return load_list(list_, loader_, "geoid"); }

void geoid_model_source::clear() { list_.clear(); }

shift_model_source::shift_model_source(shift_model_list::initializer loader)
    : loader_(loader ? std::move(loader) : default_shift_models_initializer())
{
}

bool shift_model_source::empty() const { return list_.snapshot().empty(); }

std::optional<grid_model_parameters> shift_model_source::from_id(std::int32_t id) const
{
    const auto model = list_.from_id(qid_from_int(id));
    if (!model)
        return std::nullopt;
    return model->to_grid_model_parameters();
}

model_snapshot shift_model_source::snapshot() const { return snapshot_of(list_); }

bool shift_model_source::load() { return load_list(list_, loader_, "shift"); }

void shift_model_source::clear() { list_.clear(); }

void install_wkt_model_sources(geodetic_resources& held)
{
    const bool geoid_empty = dynamic_cast<empty_model_source*>(held.geoid_models().get()) != nullptr;
    const bool shift_empty = dynamic_cast<empty_model_source*>(held.shift_models().get()) != nullptr;
    // set_model_sources takes both sources together, so one source of another type is enough to
    // leave the pair alone; going on would replace it.
    if (!geoid_empty || !shift_empty)
        return;
    held.set_model_sources(std::make_shared<geoid_model_source>(&held.epsg_services()),
                           std::make_shared<shift_model_source>());
}

} // namespace Vyk::geo2
