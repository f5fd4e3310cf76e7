#pragma once
// Start, refresh and stop of the process-wide geodesy library. One
// initialiser at a time is held by a process-wide owner under one mutex; it
// registers the geodetic resources in this order: the geodetic settings from
// "settings.xml" in the settings folder with the seven path macros and the
// grid defaults (or, without that file, the built-in locations and folders),
// the EPSG manager with its dataset (epsg_dataset.h), the loader registry with
// the "zkf" TIN prototype, then the model lists, geoid first. Shutdown closes
// the dataset; a refresh re-opens it only when the dataset found has changed.
//
// Resource folders (UTF-8 texts, "/" separators):
//   public    data folder 27                    "$PUBLIC_PATH$",   location 3
//   settings  data folder 23 (holds settings.xml) "$SETTINGS_PATH$", location 4
//   fallback  data folder 25                    "$FALLBACK_PATH$", location 5
//   program   the program's folder              "$PROGRAM_PATH$",  location 6
//   support   data folder 23                    "$SUPPORT_PATH$",  location 2
//   project   the current project's folder, empty without one
//                                               "$PROJECT_PATH$",  location 1
//   appdata   local application data + "/Vyk/Geo" "$APPDATA_PATH$", location 7
#include "geo2/catalogue/geodetic_resources.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk::geo2 {

struct resource_folders
{
    std::string public_folder;
    std::string settings_folder;
    std::string fallback_folder;
    std::string program_folder;
    std::string support_folder;
    std::string project_folder;
    std::string appdata_folder;
};

// The folders as the table above gives them now. Never throws but std::bad_alloc.
resource_folders resolve_resource_folders();

class geo2_initializer
{
public:
    explicit geo2_initializer(std::int32_t flags);
    virtual ~geo2_initializer() = default;
    geo2_initializer(const geo2_initializer&) = delete;
    geo2_initializer& operator=(const geo2_initializer&) = delete;

    std::int32_t flags() const { return flags_; }
    bool is_initialized() const { return initialized_; }

    // Settings, loader registry, model lists; sets the initialised flag.
    // Never throws: a failure is logged at Debug and the rest still runs.
    virtual void register_resources();
    // Resolves the folders and registers them in the settings again. Never throws.
    virtual void register_resource_paths();
    // Empties both lists (geoid first) and loads them again (geoid first).
    virtual void reload_model_lists();
    // Empties both lists (geoid first) and destroys the loader registry.
    virtual void shutdown();

private:
    std::int32_t flags_;
    bool initialized_ = false;
};

// Creates the initialiser when none exists (an existing one keeps its flags)
// and registers the resources unless it is initialised already. Never throws.
void initialize(std::int32_t flags);
// The initialiser's shutdown, then deletes it; without one, destroys the
// loader registry. Never throws.
void shutdown();
// The initialiser's register_resource_paths; nothing without one.
void refresh_resource_paths();
// Only when an initialiser with flags above 1 exists: empties and reloads both lists.
void reload_model_lists();
// The resources, creating the initialiser with flags 4 when none exists. Never throws.
geodetic_resources& instance();
// Installs the two model lists in the resources without starting the
// library (geodetic_resources::set_model_sources). Never fails.
void install_model_sources(std::shared_ptr<model_source> geoid, std::shared_ptr<model_source> shift);
// An initialiser exists and reports itself initialised.
bool is_initialized();
// The flags of the initialiser, -1 without one.
std::int32_t initializer_flags();
// How many initialisers this process has created so far.
std::int64_t initializer_count();

} // namespace Vyk::geo2
