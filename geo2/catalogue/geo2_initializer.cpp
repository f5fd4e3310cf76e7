/*
 * Starts, refreshes and stops the process-wide geodetic resources behind a set of free functions.
 * The first instance() or initialize() call creates a geo2_initializer, which registers folders,
 * the EPSG dataset, the grid loaders and the model lists, in that order. The resources live in a
 * static of their own that outlasts the initializer, so shutdown() empties them and a later start
 * fills them again. Functions that look at the initializer hold the owner's lock while they do so.
 */
#include "geo2/catalogue/geo2_initializer.h"
#include "geo2/catalogue/epsg_dataset.h"
#include "geo2/catalogue/wkt_model_sources.h"

#include "core/os_info.h"
#include "core/special_folders.h"
#include "core/unicode.h"
#include "core/vlog.h"
#include "geo2/grids/geo_settings.h"
#include "geo2/grids/loader_registry.h"
#include "geo2/grids/zkf_loader.h"
#include "geo2/operations/geo_error.h"
#include "platform/win/codepage.h"
#include "platform/win/never_destroyed.h"
#include "settings/data_folders.h"
#include "settings/project_settings.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

namespace Vyk::geo2 {

namespace {

// The data folder as a file-system text; the path is built even when the
// folder does not exist yet.
std::string data_folder(int id)
{
    std::string path;
    GetDataFolderPath(id, path, false, false);
    // A path such as "a\b" is passed on as "a/b".
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string current_project_folder()
{
    // The project is read once, without the watcher thread.
    const CProjectSettings project(FALSE);
    const CString folder = project.GetProjectFolder();
    return folder.IsEmpty() ? std::string() : win::ToSystemPath(folder.View());
}

// Every step of the start-up is reported, never thrown: a library that
// cannot read its settings still serves the built-in resources.
template <class Step>
void run_step(const char* what, Step&& step)
{
    try {
        step();
    } catch (const std::exception& error) {
        VLog::Print(VLog::Debug, "geo2 start-up: %s failed: %s", what, error.what());
    }
}

struct initializer_owner
{
    // Recursive because instance() calls initialize() while already holding it.
    std::recursive_mutex lock;
    std::unique_ptr<geo2_initializer> initializer;
    // Counts initializers created, so a start after a shutdown() raises it again. Being atomic, it
    // can be read by initializer_count() without the lock.
    std::atomic<std::int64_t> created{0};
};

// Never destroyed, with the resources: a thread still running at exit may
// transform. They hold no file open for writing (the EPSG dataset is read
// only), so nothing of theirs needs to end at exit.
initializer_owner& owner()
{
    static win::NeverDestroyed<initializer_owner> the_owner;
    return *the_owner;
}

geodetic_resources& resources()
{
    static win::NeverDestroyed<geodetic_resources> the_resources;
    return *the_resources;
}

// Used when the settings file cannot be initialised: the folders become locations directly, and
// the four data kinds get fixed subfolder names.
void register_locations(const resource_folders& folders)
{
    // The table points into folders instead of copying; the caller's object outlives the loop.
    const std::pair<std::int32_t, const std::string*> locations[] = {
        {location_public, &folders.public_folder},     {location_settings, &folders.settings_folder},
        {location_fallback, &folders.fallback_folder}, {location_program, &folders.program_folder},
        {location_appdata, &folders.appdata_folder},   {location_support, &folders.support_folder},
        {location_project, &folders.project_folder},
    };
    for (const auto& [kind, folder] : locations)
        settings::set_location_path(kind, Utf8ToWide(*folder));
    settings::set_folder_path(folder_geoid, u"Geoid");
    settings::set_folder_path(folder_nadcon, u"NadCon");
    settings::set_folder_path(folder_setup, u"Setup");
    settings::set_folder_path(folder_shift, u"Shift");
}

void register_macros(const resource_folders& folders)
{
    const std::pair<const char16_t*, const std::string*> macros[] = {
        {u"$PUBLIC_PATH$", &folders.public_folder},     {u"$SETTINGS_PATH$", &folders.settings_folder},
        {u"$FALLBACK_PATH$", &folders.fallback_folder}, {u"$PROGRAM_PATH$", &folders.program_folder},
        {u"$SUPPORT_PATH$", &folders.support_folder},   {u"$PROJECT_PATH$", &folders.project_folder},
        {u"$APPDATA_PATH$", &folders.appdata_folder},
    };
    for (const auto& [name, folder] : macros)
        settings::set_macro(name, Utf8ToWide(*folder));
}

} // namespace

resource_folders resolve_resource_folders()
{
    resource_folders folders;
    folders.public_folder = data_folder(27);
    folders.settings_folder = data_folder(23);
    folders.fallback_folder = data_folder(25);
    folders.support_folder = folders.settings_folder;
    folders.program_folder = win::ToSystemPath(GetModulePath(true).View());
    // Caught here so that an unreadable project leaves only the project folder empty; otherwise
    // the exception would discard the folders already resolved.
    try {
        folders.project_folder = current_project_folder();
    } catch (const std::exception& error) {
        VLog::Print(VLog::Debug, "geo2 start-up: no project folder: %s", error.what());
    }
    const std::string appdata = GetLocalAppDataPath();
    // Without this check an unknown application-data path would yield "/Vyk/Geo" at the file
    // system root. A path of "/home/a/.local" yields "/home/a/.local/Vyk/Geo".
    if (!appdata.empty())
        folders.appdata_folder = appdata + "/Vyk/Geo";
    return folders;
}

geo2_initializer::geo2_initializer(std::int32_t flags) : flags_(flags) {}

void geo2_initializer::register_resource_paths()
{
    run_step("resource folders", [] {
        const resource_folders folders = resolve_resource_folders();
        // A geo_error here selects the built-in locations and skips the macros, the load and the
        // grid defaults. Other standard exceptions end the step in run_step.
        try {
            settings::init_from_folder(Utf8ToWide(folders.settings_folder), u"settings.xml");
        } catch (const geo_error& missing) {
            VLog::Print(VLog::Debug, "geo2 start-up: %s; built-in resource folders", missing.what());
            register_locations(folders);
            return;
        }
        // The macros are defined before load(), so they are already known while the settings are
        // being read.
        register_macros(folders);
        settings::load();
        load_grid_defaults();
    });
}

void geo2_initializer::register_resources()
{
    // Must come first: the dataset search below depends on the settings and locations registered
    // here.
    register_resource_paths();
    // The manager has to exist before the next step opens a dataset in it.
    resources().create_epsg_manager();
    // The returned flag is ignored on purpose of start-up: without a dataset the remaining steps
    // still run.
    run_step("EPSG dataset", [] { open_epsg_dataset(resources()); });
    run_step("loader registry", [] {
        loader_registry::instance();
        // Registers only when the TIN table has no "zkf" yet.
        zkf_loader::register_zkf_loader();
    });
    install_wkt_model_sources(resources());
    resources().load_model_lists();
    // Reached even when a step inside run_step failed, so such a failure is not retried by the
    // next initialize(). An exception from the other calls leaves the flag unset, and initialize()
    // then tries again.
    initialized_ = true;
}

void geo2_initializer::reload_model_lists()
{
    resources().clear_model_lists();
    resources().load_model_lists();
}

// Empties the resources without destroying them, so a reference obtained from instance() still
// names a living object.
void geo2_initializer::shutdown()
{
    resources().clear_model_lists();
    resources().use_epsg_dataset({});
    loader_registry::destroy();
    initialized_ = false;
}

void initialize(std::int32_t flags)
{
    auto& the_owner = owner();
    std::lock_guard guard(the_owner.lock);
    // Creation and registration are checked separately, so an initializer whose registration threw
    // is reused. While one exists, the flags of later calls are ignored.
    if (!the_owner.initializer) {
        the_owner.initializer = std::make_unique<geo2_initializer>(flags);
        ++the_owner.created;
    }
    if (!the_owner.initializer->is_initialized())
        the_owner.initializer->register_resources();
}

void shutdown()
{
    auto& the_owner = owner();
    std::lock_guard guard(the_owner.lock);
    // The loader registry has its own instance(), so it is torn down even when no initializer was
    // created.
    if (!the_owner.initializer) {
        loader_registry::destroy();
        return;
    }
    the_owner.initializer->shutdown();
    the_owner.initializer.reset();
}

void refresh_resource_paths()
{
    auto& the_owner = owner();
    std::lock_guard guard(the_owner.lock);
    if (!the_owner.initializer)
        return;
    the_owner.initializer->register_resource_paths();
    // Runs after the paths are registered again, because they decide which dataset is found. Using
    // refresh instead of open means that a path change never starts a lengthy generation.
    run_step("EPSG dataset", [] { refresh_epsg_dataset(resources()); });
}

void reload_model_lists()
{
    auto& the_owner = owner();
    std::lock_guard guard(the_owner.lock);
    // Flags of 0 or 1 make this a no-op; the 4 passed by instance() allows the reload.
    if (the_owner.initializer && the_owner.initializer->flags() > 1)
        the_owner.initializer->reload_model_lists();
}

geodetic_resources& instance()
{
    auto& the_owner = owner();
    std::lock_guard guard(the_owner.lock);
    // The value 4 applies only if nobody called initialize() earlier with other flags.
    if (!the_owner.initializer)
        initialize(4);
    return resources();
}

void install_model_sources(std::shared_ptr<model_source> geoid, std::shared_ptr<model_source> shift)
{
    // Works before any start, since resources() creates its object on first use.
    resources().set_model_sources(std::move(geoid), std::move(shift));
}

bool is_initialized()
{
    auto& the_owner = owner();
    std::lock_guard guard(the_owner.lock);
    return the_owner.initializer && the_owner.initializer->is_initialized();
}

std::int32_t initializer_flags()
{
    auto& the_owner = owner();
    std::lock_guard guard(the_owner.lock);
    // -1 tells the caller that no initializer exists, either before the first start or after
    // shutdown().
    return the_owner.initializer ? the_owner.initializer->flags() : -1;
}

std::int64_t initializer_count()
{
    return owner().created.load();
}

} // namespace Vyk::geo2
