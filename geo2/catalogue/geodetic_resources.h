#pragma once
// The process-wide geodetic resources: the geoid model list and the shift
// model list, each held through a model_source. The WKT layer installs its
// lists here (set_model_sources); until then both are empty. The resources
// outlive every initialiser, so installed lists survive a shutdown and a new
// start (which empties and reloads them).
#include "geo2/catalogue/model_source.h"

#include <memory>
#include <mutex>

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

private:
    mutable std::mutex lock_;
    std::shared_ptr<model_source> geoid_;
    std::shared_ptr<model_source> shift_;
};

} // namespace Vyk::geo2
