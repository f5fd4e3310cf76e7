#pragma once
// The geodetic resources' view of the WKT layer's two model lists: adapters
// that answer model_source over a geoid_model_list and a shift_model_list,
// loading them through the default resource-folder loaders.
#include "geo2/catalogue/geodetic_resources.h"
#include "geo2/catalogue/model_source.h"
#include "geo2/wkt/geoid_model.h"
#include "geo2/wkt/shift_model.h"

namespace Vyk::geo2 {

// {id, its sign extension, 0, 0}.
qid_type qid_from_int(std::int32_t id);

class geoid_model_source final : public model_source
{
public:
    // With no loader the default geoid loader is used. The EPSG services may be
    // null (a database that knows nothing); they must outlive the source.
    explicit geoid_model_source(const epsg_db::epsg_lookup* epsg = nullptr,
                                geoid_model_list::initializer loader = {});

    bool empty() const override;
    std::optional<grid_model_parameters> from_id(std::int32_t id) const override;
    model_snapshot snapshot() const override;
    bool load() override;
    void clear() override;

    geoid_model_list& list() { return list_; }
    const geoid_model_list& list() const { return list_; }

private:
    geoid_model_list list_;
    geoid_model_list::initializer loader_;
};

class shift_model_source final : public model_source
{
public:
    explicit shift_model_source(shift_model_list::initializer loader = {});

    bool empty() const override;
    std::optional<grid_model_parameters> from_id(std::int32_t id) const override;
    model_snapshot snapshot() const override;
    bool load() override;
    void clear() override;

    shift_model_list& list() { return list_; }
    const shift_model_list& list() const { return list_; }

private:
    shift_model_list list_;
    shift_model_list::initializer loader_;
};

// Installs both adapters in the resources unless other sources are installed
// already; the geoid list gets the resources' EPSG services. Never fails but bad_alloc.
void install_wkt_model_sources(geodetic_resources& held);

} // namespace Vyk::geo2
