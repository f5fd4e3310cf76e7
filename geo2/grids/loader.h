#pragma once
// The base of every file loader of the geodesy library (grid and TIN loaders):
// one file name, resolved through the folders of the geodetic settings, and
// the rule whether a missing file is an error. quiet_fail is class-wide and
// rewritten by every construction from the setting "loader_quiet_fail".
#include "geo2/grids/areas.h"
#include "geo2/grids/spatial_grid.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Vyk::geo2 {

class loader
{
public:
    // Reads "loader_quiet_fail" into quiet_fail. Throws only as the settings' load does.
    loader();
    // Takes the name and byte_order; loaded false, found true.
    loader(const loader& other);
    // As the copy; never fails but for std::bad_alloc.
    loader& operator=(const loader& other);
    virtual ~loader();

    // Name cleared, loaded false, found true, byte_order 0. Never fails.
    virtual void init();
    // Registers a prototype of the concrete class with the loader registry.
    virtual void register_prototype() = 0;
    // Resolves the name and stores it when it differs. Throws file_not_found
    // when the file is missing (a name that is no text in the code page
    // included) and quiet_fail is 0.
    virtual void set_file_name(const std::string& name);
    // The stored (resolved) name. Never fails.
    virtual const std::string& file_name() const;

    // The settings folder holding name joined with it (name alone when no
    // folder does), as UTF-8. When no such file exists: found = false, and
    // throws file_not_found (result) unless quiet. Throws as set_file_name.
    std::string resolve_file_name(const std::string& name);
    // Throws file_not_found (name) when quiet_fail is 0; else returns.
    static void fail_unless_quiet(const std::string& name);
    // The name widened as the file layer widens it; nullopt for bytes that
    // are no text in the code page (invalid UTF-8 under 65001). Never fails.
    static std::optional<std::u16string> widened_name(const std::string& name);

    bool loaded = false;
    bool found = true;
    // 0: records in the machine's order; -1: every 4-byte data value is byte-swapped.
    std::int32_t byte_order = 0;

    static std::atomic<int> quiet_fail;

protected:
    std::string file_name_;
};

// The base of the TIN loaders; the registry hands out copies through clone.
class tin_loader : public loader
{
public:
    // A heap copy of the concrete loader, owned by the caller. Throws std::bad_alloc.
    virtual std::unique_ptr<tin_loader> clone() const = 0;
    // Fills data (vertices with the model value in z, triangles) and, when the
    // file has them, replaces areas. False when the file gives no TIN (the
    // base reads nothing); never throws but std::bad_alloc.
    virtual bool read_tin(tin_mesh& /*data*/, std::vector<area>& /*areas*/) { return false; }
};

} // namespace Vyk::geo2
