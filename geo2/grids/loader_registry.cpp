/*
 * Keeps one prototype loader per format name and hands out clones, so that a caller can set up its
 * loader without touching the prototype. instance creates the registry on first use and has the
 * built-in formats register themselves; the create functions look a name up and clone what they
 * find. The mutex guards the creation and destruction of the registry, not its tables.
 */
#include "geo2/grids/loader_registry.h"

#include "geo2/grids/grid_formats.h"
#include "geo2/grids/ntv2_loader.h"

#include <algorithm>
#include <mutex>

namespace Vyk::geo2 {

namespace loader_registry_detail {

// Recursive: the built-in formats register through instance while it is being built.
std::recursive_mutex& instance_mutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

// Hands out the pointer by reference, so that instance and destroy can both set it.
loader_registry*& current()
{
    static loader_registry* registry = nullptr;
    return registry;
}

template <class Table>
std::vector<std::string> sorted_names(const Table& table)
{
    std::vector<std::string> names;
    names.reserve(table.size());
    for (const auto& entry : table)
        names.push_back(entry.first);
    // The tables are unordered, so the sort is what gives callers a fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace loader_registry_detail

loader_registry& loader_registry::instance()
{
    const std::lock_guard<std::recursive_mutex> lock(loader_registry_detail::instance_mutex());
    auto*& registry = loader_registry_detail::current();
    if (registry == nullptr) {
        // The pointer is set before the formats register, because their nested calls of instance
        // must find this registry instead of building another.
        registry = new loader_registry();
        registry->register_builtin_loaders();
    }
    return *registry;
}

// References obtained from instance are invalid after this call.
void loader_registry::destroy()
{
    const std::lock_guard<std::recursive_mutex> lock(loader_registry_detail::instance_mutex());
    auto*& registry = loader_registry_detail::current();
    if (registry != nullptr) {
        registry->clear();
        delete registry;
        registry = nullptr;
    }
}

std::unique_ptr<grid_loader> loader_registry::create_grid_loader(const std::string& name) const
{
    const auto found = grid_loaders.find(name);
    return found == grid_loaders.end() ? nullptr : found->second->clone();
}

std::unique_ptr<tin_loader> loader_registry::create_tin_loader(const std::string& name) const
{
    const auto found = tin_loaders.find(name);
    return found == tin_loaders.end() ? nullptr : found->second->clone();
}

void loader_registry::set_grid_loader(const std::string& name, const grid_loader& prototype)
{
    grid_loaders[name] = prototype.clone();
}

void loader_registry::set_tin_loader(const std::string& name, const tin_loader& prototype)
{
    tin_loaders[name] = prototype.clone();
}

void loader_registry::add(const std::string& name, const grid_loader& prototype)
{
    // An existing entry wins, unlike in set_grid_loader; a TIN loader of the same name does not
    // count.
    if (create_grid_loader(name) == nullptr)
        grid_loaders[name] = prototype.clone();
}

bool loader_registry::contains(const std::string& name) const
{
    return grid_loaders.count(name) != 0 || tin_loaders.count(name) != 0;
}

void loader_registry::clear()
{
    grid_loaders.clear();
    tin_loaders.clear();
}

void loader_registry::register_builtin_loaders()
{
    // This also drops loaders that were added later, TIN loaders included.
    clear();
    dsbb_loader().register_prototype();
    lat_lon_loader().register_prototype();
    east_north_loader().register_prototype();
    nadcon_loader().register_prototype();
    ngs_loader().register_prototype();
    nrcan_loader().register_prototype();
    ntv2_loader().register_prototype();
    gtx_loader().register_prototype();
}

std::vector<std::string> loader_registry::grid_loader_names() const
{
    return loader_registry_detail::sorted_names(grid_loaders);
}

std::vector<std::string> loader_registry::tin_loader_names() const
{
    return loader_registry_detail::sorted_names(tin_loaders);
}

} // namespace Vyk::geo2
