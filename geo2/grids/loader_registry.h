#pragma once
// The process-wide registry of loader prototypes by format name (exact,
// case-sensitive): one table of grid loaders, one of TIN loaders. Callers
// receive copies they own. Filled on the start-up thread and only read
// afterwards, so look-ups take no lock; instance and destroy share one
// (recursive) mutex so that a first use from two threads builds one instance
// and the built-in formats, which register through instance, can do so.
#include "geo2/grids/grid_loader.h"
#include "geo2/grids/loader.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vyk::geo2 {

class loader_registry
{
public:
    // The instance; the first call creates it and registers the built-in grid
    // formats ("dsbb", "lldlld", "eednnd", "nadcon", "ngs", "nrcan", "ntv2",
    // "gtx"). Throws only as a loader construction does.
    static loader_registry& instance();
    // Destroys the instance and its prototypes; the next instance starts anew. Never fails.
    static void destroy();

    // A copy of the prototype, or null when none has the name. Throws std::bad_alloc.
    std::unique_ptr<grid_loader> create_grid_loader(const std::string& name) const;
    std::unique_ptr<tin_loader> create_tin_loader(const std::string& name) const;
    // Stores a copy of prototype, replacing any under name. Throws std::bad_alloc.
    void set_grid_loader(const std::string& name, const grid_loader& prototype);
    void set_tin_loader(const std::string& name, const tin_loader& prototype);
    // Stores a copy only when the grid table has nothing under name. Throws std::bad_alloc.
    void add(const std::string& name, const grid_loader& prototype);
    // True when either table holds name. Never fails.
    bool contains(const std::string& name) const;
    // Empties both tables. Never fails.
    void clear();
    // Empties both tables, then registers the built-in grid formats in order.
    void register_builtin_loaders();

    // The names in each table, sorted. Throws std::bad_alloc.
    std::vector<std::string> grid_loader_names() const;
    std::vector<std::string> tin_loader_names() const;

private:
    loader_registry() = default;

    std::unordered_map<std::string, std::unique_ptr<grid_loader>> grid_loaders;
    std::unordered_map<std::string, std::unique_ptr<tin_loader>> tin_loaders;
};

} // namespace Vyk::geo2
