#include "geo2/catalogue/geodetic_resources.h"

namespace Vyk::geo2 {

geodetic_resources::geodetic_resources()
    : geoid_(std::make_shared<empty_model_source>()), shift_(std::make_shared<empty_model_source>())
{
}

std::shared_ptr<model_source> geodetic_resources::geoid_models() const
{
    std::lock_guard guard(lock_);
    return geoid_;
}

std::shared_ptr<model_source> geodetic_resources::shift_models() const
{
    std::lock_guard guard(lock_);
    return shift_;
}

void geodetic_resources::set_model_sources(std::shared_ptr<model_source> geoid, std::shared_ptr<model_source> shift)
{
    if (!geoid)
        geoid = std::make_shared<empty_model_source>();
    if (!shift)
        shift = std::make_shared<empty_model_source>();
    std::lock_guard guard(lock_);
    geoid_ = std::move(geoid);
    shift_ = std::move(shift);
}

void geodetic_resources::load_model_lists()
{
    // Loaded outside the lock: a list's loader may take long.
    geoid_models()->load();
    shift_models()->load();
}

void geodetic_resources::clear_model_lists()
{
    geoid_models()->clear();
    shift_models()->clear();
}

} // namespace Vyk::geo2
