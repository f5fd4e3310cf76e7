/*
 * Holds the two model lists and the EPSG manager behind separate mutexes. List pointers are copied
 * out under lock_ and used after it is released, whereas work on the manager runs while epsg_lock_
 * is held. The manager and its services are created together on first use.
 */
#include "geo2/catalogue/geodetic_resources.h"
#include "geo2/epsg/epsg_manager_lookup.h"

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
    // Replacing null here keeps both members non-null, which the load and clear methods rely on
    // when they dereference them unchecked.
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

void geodetic_resources::create_epsg_manager()
{
    std::lock_guard guard(epsg_lock_);
    if (epsg_)
        return;
    epsg_ = std::make_unique<epsg_db::epsg_manager>(std::string());
    // The services refer to the manager and to this object's mutex. Being declared after epsg_,
    // they are destroyed before it.
    epsg_services_ = std::make_unique<epsg_db::epsg_manager_lookup>(
        *epsg_, [this](const std::function<void()>& call) {
            std::lock_guard held(epsg_lock_);
            call();
        });
}

void geodetic_resources::with_epsg(const std::function<void(epsg_db::epsg_manager&)>& function)
{
    // This takes and releases epsg_lock_ itself, so it must finish before the lock below:
    // std::mutex is not recursive. For the same reason the function passed in must not call
    // with_epsg, epsg_dataset or the services.
    create_epsg_manager();
    std::lock_guard guard(epsg_lock_);
    function(*epsg_);
}

const epsg_db::epsg_lookup& geodetic_resources::epsg_services()
{
    create_epsg_manager();
    // Read without the lock, because the pointer is set once and never replaced.
    return *epsg_services_;
}

bool geodetic_resources::use_epsg_dataset(const std::string& path)
{
    bool loaded = false;
    with_epsg([&](epsg_db::epsg_manager& manager) {
        if (path.empty()) {
            manager.disconnect();
            if (!manager.database_file().empty())
                manager.set_database_file({});
        } else {
            manager.set_database_file(path);
        }
        loaded = manager.loaded();
    });
    return loaded;
}

std::string geodetic_resources::epsg_dataset() const
{
    std::lock_guard guard(epsg_lock_);
    return epsg_ ? epsg_->database_file() : std::string();
}

} // namespace Vyk::geo2
