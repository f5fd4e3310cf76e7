#pragma once
// The process-wide geodetic resources: the geoid model list and the shift
// model list, each held through a model_source. The WKT layer installs its
// lists here (set_model_sources); until then both are empty. The resources
// outlive every initialiser, so installed lists survive a shutdown and a new
// start (which empties and reloads them).
//
// They also own the process's one EPSG manager, made with an empty path when
// the library starts and pointed at the dataset afterwards. A manager serves
// one thread at a time, so every use of it runs under one mutex: the model
// lists through epsg_services, every other caller through with_epsg.
#include "geo2/catalogue/model_source.h"
#include "geo2/epsg/epsg_manager.h"
#include "geo2/wkt/epsg_lookup.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Vyk::geo2 {

class geodetic_resources
{
public:
    geodetic_resources();
    geodetic_resources(const geodetic_resources&) = delete;
    geodetic_resources& operator=(const geodetic_resources&) = delete;

    // The lists; never null. The pointers stay valid while the caller holds
    // them, even when other sources are installed meanwhile. Never fail.
    std::shared_ptr<model_source> geoid_models() const;
    std::shared_ptr<model_source> shift_models() const;

    // Installs both lists; a null pointer installs an empty list. Never fails.
    void set_model_sources(std::shared_ptr<model_source> geoid, std::shared_ptr<model_source> shift);

    // The geoid list first, then the shift list. Never throw.
    void load_model_lists();
    void clear_model_lists();

    // Makes the manager (empty path, unopened) unless it exists. Never fails but bad_alloc.
    void create_epsg_manager();
    // Runs the function with the manager under the manager's mutex, making the
    // manager first when needed. What the function throws passes through.
    void with_epsg(const std::function<void(epsg_db::epsg_manager&)>& function);
    // The model lists' EPSG services over the manager (made when needed); they
    // take the manager's mutex for each call and live as long as the resources.
    const epsg_db::epsg_lookup& epsg_services();
    // Points the manager at the file unless it uses that file already; an
    // empty path closes it. True when the manager is loaded afterwards.
    bool use_epsg_dataset(const std::string& path);
    // The file the manager was last pointed at; empty when none.
    std::string epsg_dataset() const;

private:
    mutable std::mutex lock_;
    // Held before lock_ whenever both are taken.
    mutable std::mutex epsg_lock_;
    std::unique_ptr<epsg_db::epsg_manager> epsg_;
    std::unique_ptr<epsg_db::epsg_lookup> epsg_services_;
    std::shared_ptr<model_source> geoid_;
    std::shared_ptr<model_source> shift_;
};

} // namespace Vyk::geo2
