/*
 * Tests starting, stopping and reloading the library: what initialize registers, how its flags
 * act, and when the model lists are loaded and cleared. The state is process-wide, so the tests
 * look at it through the settings functions, the loader registry and a journal of calls to the
 * model sources. Flags given first hold until shutdown, and instance starts the library by itself
 * when nothing else has. The table test of shift_method_code stands apart and needs no running
 * library.
 */
#include "geo2/catalogue/geo2_initializer.h"
#include "geo2/catalogue/shift_method_code.h"
#include "geo2/catalogue/tests/catalogue_environment.h"
#include "geo2/grids/loader_registry.h"
#include "geo2/grids/zkf_loader.h"

#include "core/unicode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Vyk::geo2::test {

namespace {

grid_model_parameters model(std::int32_t id, const std::string& name)
{
    grid_model_parameters parameters;
    parameters.set_vyk_id(id, false);
    parameters.set_name(name);
    return parameters;
}

// Two counting lists that write every call into one journal.
struct counted_sources
{
    // Both sources write to one list, so the order of calls between them can be checked and not
    // just their number. An entry reads like "geoid load".
    std::vector<std::string> journal;
    std::shared_ptr<in_memory_model_source> geoid;
    std::shared_ptr<in_memory_model_source> shift;

    counted_sources()
    {
        // The listener holds this, so the sources in a copy of counted_sources would still write
        // into the journal of the original.
        auto listener = [this](const std::string& name, const std::string& call) {
            journal.push_back(name + " " + call);
        };
        geoid =
            std::make_shared<in_memory_model_source>(model_snapshot{{2, model(2, "geoid")}}, false, "geoid", listener);
        shift = std::make_shared<in_memory_model_source>(model_snapshot{{7001, model(7001, "shift")}}, false, "shift",
                                                         listener);
    }
};

using geo2_initializer_test = catalogue_fixture;

TEST_F(geo2_initializer_test, initialize_registers_the_grid_formats_and_the_zkf_prototype)
{
    EXPECT_FALSE(is_initialized());
    initialize(4);
    EXPECT_TRUE(is_initialized());
    EXPECT_EQ(initializer_flags(), 4);
    const auto& registry = loader_registry::instance();
    // Vector comparison depends on order, and the expected names stand alphabetically. An added
    // format has to be entered at its sorted place.
    EXPECT_EQ(registry.grid_loader_names(),
              (std::vector<std::string>{"dsbb", "eednnd", "gtx", "lldlld", "nadcon", "ngs", "nrcan", "ntv2"}));
    EXPECT_EQ(registry.tin_loader_names(), std::vector<std::string>{"zkf"});

    shutdown();
    EXPECT_FALSE(is_initialized());
    // -1 is the answer when there is no initializer.
    EXPECT_EQ(initializer_flags(), -1);
}

TEST_F(geo2_initializer_test, an_existing_initializer_keeps_its_flags)
{
    // Earlier tests may have raised the count, so only its growth is checked: two calls add one,
    // because the second finds the library already started.
    const auto before = initializer_count();
    initialize(2);
    initialize(4);
    EXPECT_EQ(initializer_flags(), 2);
    EXPECT_EQ(initializer_count(), before + 1);
}

TEST_F(geo2_initializer_test, without_a_settings_file_the_built_in_folders_are_registered)
{
    initialize(4);
    const resource_folders folders = resolve_resource_folders();
    // The expected folders are resolved at run time, as fixed paths would tie the test to one
    // machine.
    const std::pair<std::int32_t, std::string> expected[] = {
        {location_project, folders.project_folder},   {location_support, folders.support_folder},
        {location_public, folders.public_folder},     {location_settings, folders.settings_folder},
        {location_fallback, folders.fallback_folder}, {location_program, folders.program_folder},
        {location_appdata, folders.appdata_folder},
    };
    for (const auto& [kind, folder] : expected) {
        // Stored normalised: one trailing slash, an empty folder stays empty.
        const std::string stored = WideToUtf8(settings::location_path(kind));
        // Three cases: "" stays "", "/a" becomes "/a/", and "/a/" stays as it is. Adding the slash
        // without the first case would turn the empty project folder into the root "/".
        EXPECT_EQ(stored, folder.empty() ? folder : (folder.back() == '/' ? folder : folder + "/")) << kind;
    }
    EXPECT_TRUE(folders.project_folder.empty()); // no project in the test registry
    EXPECT_NE(folders.public_folder.find("/Shared/Geo"), std::string::npos);
    EXPECT_NE(folders.appdata_folder.find("/Vyk/Geo"), std::string::npos);
    EXPECT_EQ(settings::folder_path(folder_geoid), u"Geoid/");
    EXPECT_EQ(settings::folder_path(folder_nadcon), u"NadCon/");
    EXPECT_EQ(settings::folder_path(folder_setup), u"Setup/");
    EXPECT_EQ(settings::folder_path(folder_shift), u"Shift/");
}

TEST_F(geo2_initializer_test, a_settings_file_gives_its_paths_with_the_macros_set)
{
    // Written before initialize, which reads it. The $PUBLIC_PATH$ macro becomes the resolved
    // public folder, and the stored path gets its trailing slash.
    write_settings_file("<?xml version=\"1.0\"?>\n"
                        "<geo_settings version=\"1.0\" date=\"2024-01-01\">\n"
                        "  <paths>\n"
                        "    <public>$PUBLIC_PATH$</public>\n"
                        "  </paths>\n"
                        "  <grid_mask_value>-777</grid_mask_value>\n"
                        "</geo_settings>\n");
    // The settings file overwrites this global. The checks below are EXPECT, which go on after a
    // failure, so the restore at the end is still reached and later tests see the old value.
    const double saved_mask = grid_mask_value;
    initialize(4);
    EXPECT_TRUE(settings::is_loaded());
    EXPECT_EQ(WideToUtf8(settings::location_path(location_public)), resolve_resource_folders().public_folder + "/");
    // Only the file's paths: the built-in locations were not registered.
    EXPECT_TRUE(settings::location_path(location_fallback).empty());
    EXPECT_EQ(grid_mask_value, -777.0);
    grid_mask_value = saved_mask;
}

TEST_F(geo2_initializer_test, the_lists_are_loaded_geoid_first_and_reloaded_only_above_flags_1)
{
    counted_sources sources;
    instance_sources(sources.geoid, sources.shift);
    // Drops anything written while the sources were being installed, so the next check sees only
    // the calls made by initialize.
    sources.journal.clear();

    initialize(1);
    EXPECT_EQ(sources.journal, (std::vector<std::string>{"geoid load", "shift load"}));
    sources.journal.clear();
    // With flags 1 a reload touches neither list. With flags 2, further down, the same call clears
    // both lists before it loads either.
    reload_model_lists();
    EXPECT_TRUE(sources.journal.empty());
    shutdown();
    EXPECT_EQ(sources.journal, (std::vector<std::string>{"geoid clear", "shift clear"}));

    // The sources installed above are still in use after the shutdown. The journal is cleared
    // after this start, which drops the entries of both the shutdown and the first load.
    initialize(2);
    sources.journal.clear();
    reload_model_lists();
    EXPECT_EQ(sources.journal, (std::vector<std::string>{"geoid clear", "shift clear", "geoid load", "shift load"}));
    EXPECT_FALSE(instance().shift_models()->empty());
    EXPECT_EQ(instance().shift_models()->from_id(7001)->name(), "shift");
    EXPECT_FALSE(instance().shift_models()->from_id(7002).has_value());
}

TEST_F(geo2_initializer_test, instance_starts_the_library_with_flags_4)
{
    // This call does the starting, so it has to come before the checks of the state; nothing here
    // calls initialize.
    EXPECT_TRUE(instance().geoid_models()->empty());
    EXPECT_TRUE(is_initialized());
    EXPECT_EQ(initializer_flags(), 4);
}

TEST_F(geo2_initializer_test, shutdown_without_an_initializer_destroys_the_loader_registry)
{
    // The registry can be used without starting the library. The instance asked for after shutdown
    // no longer knows the added name.
    loader_registry::instance().set_tin_loader("mine", zkf_loader());
    shutdown();
    EXPECT_FALSE(loader_registry::instance().contains("mine"));
}

TEST_F(geo2_initializer_test, refresh_registers_changed_folders_again)
{
    initialize(4);
    // Puts in a folder that differs from the resolved one, so the check fails if the refresh
    // leaves existing entries alone.
    settings::set_location_path(location_public, u"/elsewhere");
    refresh_resource_paths();
    EXPECT_EQ(WideToUtf8(settings::location_path(location_public)), resolve_resource_folders().public_folder + "/");
}

// The mapping depends on its three arguments alone, so a plain TEST without the fixture is enough.
// The file name can decide the result: method 9613 gives 2 with conus and 3 with FLHPGN. The
// numbering has to be 1: method 9615 gives 12 there with ntf_r93.gsb, but -1 with numbering 0 or
// 2.
TEST(shift_method_code_test, maps_epsg_methods_to_the_older_shift_types)
{
    struct row
    {
        std::int32_t method;
        const char* file;
        std::int32_t numbering;
        std::int32_t expected;
    };
    const row rows[] = {
        {9615, "ntf_r93.gsb", 1, 12},
        {9613, "conus", 1, 2},
        {9613, "FLHPGN", 1, 3},
        {9603, "", 1, 0},
        {9606, "", 1, 0},
        {9607, "", 1, 0},
        {9636, "", 1, 10},
        {1061, "", 1, 10},
        {1053, "", 1, 20},
        {1056, "", 1, 20},
        {9604, "", 1, 11},
        {9605, "", 1, 11},
        {9633, "", 1, 16},
        {1234, "", 1, 13},
        {9615, "", 0, -1},
        {9615, "", 2, -1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(db::shift_method_code(r.method, r.file, r.numbering), r.expected) << r.method << " " << r.file;
}

} // namespace
} // namespace Vyk::geo2::test
