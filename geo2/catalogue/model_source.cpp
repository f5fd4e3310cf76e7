/*
 * Keeps a fixed vector of models, stored_, and a visible list, listed_, that load refills from it
 * and clear empties. Queries read only the visible list, under a shared lock.
 */
#include "geo2/catalogue/model_source.h"

#include <mutex>

namespace Vyk::geo2 {

in_memory_model_source::in_memory_model_source(model_snapshot models, bool loaded, std::string name, observer listener)
    : stored_(std::move(models)), name_(std::move(name)), listener_(std::move(listener))
{
    if (loaded)
        listed_ = stored_;
}

bool in_memory_model_source::empty() const
{
    std::shared_lock guard(lock_);
    return listed_.empty();
}

std::optional<grid_model_parameters> in_memory_model_source::from_id(std::int32_t id) const
{
    std::shared_lock guard(lock_);
    // With duplicate identifiers the first in list order wins.
    for (const auto& [first, parameters] : listed_)
        if (first == id)
            return parameters;
    return std::nullopt;
}

model_snapshot in_memory_model_source::snapshot() const
{
    std::shared_lock guard(lock_);
    return listed_;
}

bool in_memory_model_source::load()
{
    {
        std::unique_lock guard(lock_);
        listed_ = stored_;
        ++loads_;
    }
    // Called after the lock is released, so the listener may query this source without
    // deadlocking.
    if (listener_)
        listener_(name_, "load");
    // stored_ does not change after construction, so it needs no lock here.
    return !stored_.empty();
}

void in_memory_model_source::clear()
{
    {
        std::unique_lock guard(lock_);
        listed_.clear();
        ++clears_;
    }
    if (listener_)
        listener_(name_, "clear");
}

int in_memory_model_source::load_count() const
{
    std::shared_lock guard(lock_);
    return loads_;
}

int in_memory_model_source::clear_count() const
{
    std::shared_lock guard(lock_);
    return clears_;
}

} // namespace Vyk::geo2
