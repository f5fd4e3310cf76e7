/*
 * Tests the process-wide geodetic settings from the bottom up: element and attribute lookup,
 * strict number parsing and the name tables come first, then reading a settings file, resolving
 * locations, folders and macros, and loading the grid defaults. The later tests run in the shared
 * fixture, because `settings` and the grid default variables are global and would otherwise carry
 * over from one test to the next. A test either writes an XML file and hands its path to
 * `settings::init`, so that a later load or query reads it, or fills the maps directly through the
 * setters. Since each call changes shared state, the order of calls within a test matters.
 */
#include "core/xml_reader.h"
#include "geo2/grids/geo_settings.h"
#include "geo2/grids/settings_lookup.h"
#include "geo2/grids/tests/geo_settings_fixture.h"
#include "geo2/operations/geo_error.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

namespace Vyk::geo2::test {

TEST(settings_lookup, move_to_element_matches_the_exact_name_and_never_throws)
{
    struct lookup_case
    {
        const char* document;
        bool found;
    };
    const lookup_case cases[] = {
        {R"(<root><geo_settings version="1"/></root>)", true},
        {R"(<Geo_Settings version="1" date="x"/>)", false}, // other letter case: runs to the end
        {R"(<geo_settings version="1" <broken)", false},    // malformed: false instead of a parse error
        {"", false},
    };
    for (const auto& c : cases) {
        std::istringstream input(c.document);
        Vyk::xml::reader reader(input);
        bool found = false;
        // The assignment sits inside the macro so that a single call is checked both for not
        // throwing and for its result. A second call would start from wherever the first one left
        // the reader.
        EXPECT_NO_THROW(found = move_to_element(reader, "geo_settings")) << c.document;
        EXPECT_EQ(found, c.found) << c.document;
    }
}

TEST(settings_lookup, attribute_text_is_false_for_missing_and_empty_attributes)
{
    std::istringstream input(R"(<geo_settings version="2.1" date=""/>)");
    Vyk::xml::reader reader(input);
    ASSERT_TRUE(move_to_element(reader, "geo_settings"));
    // The output is preset before each call to show that it is overwritten even when the function
    // returns false. A caller therefore cannot keep a default in the variable and must test the
    // return value instead.
    std::string text = "stale";
    EXPECT_TRUE(attribute_text(reader, "version", text));
    EXPECT_EQ(text, "2.1");
    text = "stale";
    EXPECT_FALSE(attribute_text(reader, "date", text));
    EXPECT_EQ(text, "");
    text = "stale";
    EXPECT_FALSE(attribute_text(reader, "missing", text));
    EXPECT_EQ(text, "");
}

TEST(geo_settings_numbers, the_whole_text_must_be_a_number)
{
    struct number_case
    {
        const char* text;
        std::int32_t as_int;
        double as_number;
    };
    // Blanks around the number are accepted, blanks or other characters within it are not, and
    // refused text gives the fallback -1. The two readers differ on purpose: "1e3" is 1000 as a
    // number but no integer, and 4294967296 is 2 to the power of 32, which a double holds exactly
    // but a 32-bit integer cannot. "1e999" exceeds the range of a double, so it falls back rather
    // than becoming infinity.
    const number_case cases[] = {
        {"12", 12, 12.0},    {"  -7\t\n", -7, -7.0}, {"+3", 3, 3.0},     {"12abc", -1, -1.0},
        {"", -1, -1.0},      {"   ", -1, -1.0},      {"0.05", -1, 0.05}, {"1e3", -1, 1000.0},
        {"1e999", -1, -1.0}, {"nan", -1, -1.0},      {"inf", -1, -1.0},  {"4294967296", -1, 4294967296.0},
        {"0x10", -1, -1.0},  {"1,5", -1, -1.0},      {"- 1", -1, -1.0},  {"+.5", -1, 0.5},
        {".5", -1, 0.5},     {"5.", -1, 5.0},        {"+-1", -1, -1.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_whole_int(c.text, -1), c.as_int) << '"' << c.text << '"';
        EXPECT_EQ(read_whole_number(c.text, -1.0), c.as_number) << '"' << c.text << '"';
    }
}

TEST(geo_settings_names, kinds_by_name_and_back)
{
    // Kind numbers outside the table give the name of the neutral kind instead of failing, and
    // unknown names map back to that same kind.
    EXPECT_EQ(location_kind_name(9), "unspecified");
    EXPECT_EQ(location_kind_name(-1), "unspecified");
    EXPECT_EQ(location_kind_name(location_appdata), "appdata");
    EXPECT_EQ(folder_kind_name(5), "none");
    EXPECT_EQ(folder_kind_name(folder_nadcon), "nadcon");
    EXPECT_EQ(location_kind_from_name("public"), location_public);
    EXPECT_EQ(location_kind_from_name("Public"), location_unspecified); // names match exactly
    EXPECT_EQ(folder_kind_from_name("shift"), folder_shift);
    EXPECT_EQ(folder_kind_from_name("Geoid"), folder_none);
    EXPECT_TRUE(is_macro(u"$PUBLIC_PATH$"));
    // Text counts as a macro only when it is the macro name and nothing else; a path that merely
    // begins with one is an ordinary path that still needs expanding.
    EXPECT_FALSE(is_macro(u"$PUBLIC_PATH$Geoid"));
    EXPECT_FALSE(is_macro(u""));
}

using geo_settings_file = geo_settings_fixture;

TEST_F(geo_settings_file, a_missing_file_throws_and_keeps_only_the_path)
{
    const std::u16string missing = path("nowhere/settings.xml");
    // A try block is used instead of EXPECT_THROW because the message is compared too, and it has
    // to contain the path as it was passed in.
    try {
        settings::init(missing);
        FAIL() << "no exception";
    } catch (const geo_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "settings::init - Cannot find geodetic settings file: '" + narrow_path("nowhere/settings.xml") + "'");
    }
    // The path is stored although `init` threw, so a later `load` knows which file to try and
    // reports its absence by returning false, not by throwing.
    EXPECT_EQ(settings::file_path(), missing);
    EXPECT_FALSE(settings::load());
    EXPECT_THROW(settings::init(u""), geo_error);
}

TEST_F(geo_settings_file, values_paths_and_folders_are_read)
{
    // A comment before the root, indented "paths" and "directories" (blank text
    // is no text), two children of one name (the first counts).
    settings::init(write_file("settings.xml", R"(<?xml version="1.0"?>
<!-- geodetic settings -->
<geo_settings version="3" date="2026-01-05">
  <grid_mask_value> -9999 </grid_mask_value>
  <geoid_layer_name>PUNKTE</geoid_layer_name>
  <grid_mask_value>1</grid_mask_value>
  <loader_quiet_fail>12abc</loader_quiet_fail>
  <name_utf8>Gr&#xF8;nland</name_utf8>
  <paths>
    <public>data\grids\geoid</public>
    <project>/first</project>
    <project>/second/</project>
  </paths>
  <directories>
    <geoid>Geoid</geoid>
    <nadcon>NadCon\</nadcon>
    <other>Other</other>
  </directories>
  <unknown><child>x</child></unknown>
</geo_settings>)"));
    EXPECT_TRUE(settings::load());
    EXPECT_EQ(settings::version(), "3");
    EXPECT_EQ(settings::date(), "2026-01-05");
    // The first of the two `grid_mask_value` elements counts, and the blanks around -9999 do not
    // stop it from being read as a number.
    EXPECT_EQ(settings::get_double("grid_mask_value", 0.0), -9999.0);
    EXPECT_EQ(settings::get_int("grid_mask_value", 0), -9999);
    // "12abc" is present but not a whole number, so the caller's fallback 1 is returned and not
    // the leading 12.
    EXPECT_EQ(settings::get_int("loader_quiet_fail", 1), 1);
    EXPECT_EQ(settings::get_string("geoid_layer_name", "GEOIDPOINTS"), "PUNKTE");
    EXPECT_EQ(settings::get("name_utf8"), u"Gr\u00F8nland");
    EXPECT_EQ(settings::get("missing"), u"");
    EXPECT_EQ(settings::get("missing", u"fallback"), u"fallback");
    // An element that holds just child elements and blank text reads as empty, the same as a
    // missing one.
    EXPECT_EQ(settings::get("paths"), u"");
    EXPECT_EQ(settings::get("unknown"), u"");

    // Stored paths get forward slashes and a closing slash, so `data\grids\geoid` becomes
    // `data/grids/geoid/` and a file name can be appended directly.
    EXPECT_EQ(settings::location_path(location_public), u"data/grids/geoid/");
    // For paths the later entry of a kind replaces the earlier one, the reverse of the rule for
    // plain values above.
    EXPECT_EQ(settings::location_path(location_project), u"/second/");
    EXPECT_EQ(settings::folder_path(folder_geoid), u"Geoid/");
    EXPECT_EQ(settings::folder_path(folder_nadcon), u"NadCon/");
    EXPECT_EQ(settings::folder_path(folder_none), u"");
    EXPECT_EQ(settings::folder_path_in(location_project, folder_geoid), u"/second/Geoid/");
    // `folder_none` means the location itself, while a folder kind or a location that has no path
    // makes the joined result empty. Callers can thus tell "no subfolder wanted" from "not
    // configured".
    EXPECT_EQ(settings::folder_path_in(location_project, folder_none), u"/second/");
    EXPECT_EQ(settings::folder_path_in(location_project, folder_shift), u"");
    EXPECT_EQ(settings::folder_path_in(location_support, folder_geoid), u"");
    EXPECT_EQ(settings::file_path_in(u"m.gtx", location_project, folder_geoid), u"/second/Geoid/m.gtx");
    // Joining keeps a folder alone that already ends with the name (case ignored).
    EXPECT_EQ(settings::folder_path_in(location_public, folder_geoid), u"data/grids/geoid/");

    // A set value is not read again until the next init.
    settings::set("grid_mask_value", u"5");
    EXPECT_EQ(settings::get_double("grid_mask_value", 0.0), 5.0);
    // Calling `init` again, even with the same path, drops the value that was set and lets the
    // file's -9999 show through.
    settings::init(settings::file_path());
    EXPECT_EQ(settings::get_double("grid_mask_value", 0.0), -9999.0);
}

TEST_F(geo_settings_file, first_queries_from_several_threads_read_the_file_once)
{
    // The file goes into a subfolder so that `init_from_folder` has to join the folder and the
    // file name itself.
    write_file("conf/settings.xml", R"(<geo_settings version="1" date="2"><tin_link_distance_m>750</tin_link_distance_m>
<paths><public>/data/public</public></paths></geo_settings>)");
    EXPECT_TRUE(settings::init_from_folder(path("conf"), u"settings.xml"));
    EXPECT_EQ(settings::file_path(), path("conf/settings.xml"));
    // The vector has its final size before the threads start and each thread writes its own
    // element, so the test needs no lock. Any race would have to come from the settings being read
    // on first use.
    std::vector<double> seen(4, 0.0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = settings::get_double("tin_link_distance_m", 0.0); });
    // Joining must come before `seen` is compared, otherwise the results could still be being
    // written.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(seen, std::vector<double>(4, 750.0));
    EXPECT_EQ(settings::location_path(location_public), u"/data/public/");
}

TEST_F(geo_settings_file, a_file_without_both_attributes_yields_no_values)
{
    // An empty `date` counts as missing: the root needs both `version` and `date` with text before
    // its values are used.
    use_settings("<grid_mask_value>-1</grid_mask_value>", R"(version="1.0" date="")");
    EXPECT_FALSE(settings::load());
    EXPECT_EQ(settings::get_double("grid_mask_value", -5.0), -5.0);
    // The failed read is not remembered as loaded, which is what lets a later query try the file
    // again.
    EXPECT_FALSE(settings::is_loaded());

    use_settings("<grid_mask_value>-1</grid_mask_value>", R"(date="2026")");
    EXPECT_EQ(settings::get_double("grid_mask_value", -5.0), -5.0);

    // Each query reads again: once the file is repaired the values appear.
    use_settings("<grid_mask_value>-1</grid_mask_value>");
    EXPECT_EQ(settings::get_double("grid_mask_value", -5.0), -1.0);
}

TEST_F(geo_settings_file, a_file_that_breaks_after_the_root_yields_no_values)
{
    // The root and `<a>` are well formed, but the unclosed `<b>` spoils the read as a whole. The
    // value 1 already seen for `a` is not kept, so the query returns its fallback 7.
    settings::init(write_file("settings.xml", R"(<geo_settings version="1" date="2"><a>1</a><b>)"));
    EXPECT_FALSE(settings::load());
    EXPECT_EQ(settings::get_int("a", 7), 7);
}

TEST_F(geo_settings_file, a_capitalised_location_is_kind_0_and_searched_first)
{
    make_folder("a/Geoid");
    make_folder("b/Geoid");
    make_folder("c/Geoid");
    write_file("a/Geoid/m.gtx", "a");
    write_file("b/Geoid/m.gtx", "b");
    write_file("c/Geoid/m.gtx", "c");
    write_file("c/Geoid/only_public.gtx", "c");
    // `Public` differs from `public` in letter case and so matches no location name; it is stored
    // under the unspecified kind. The file lists it last, which shows that the search order below
    // comes from the kind and not from the position in the file.
    use_settings("<paths><project>" + narrow_path("b") + "</project><public>" + narrow_path("c") + "</public><Public>" +
                 narrow_path("a") + "</Public></paths>" + "<directories><geoid>Geoid</geoid></directories>");
    ASSERT_TRUE(settings::load());
    EXPECT_EQ(settings::location_path(location_public), path("c") + u"/");
    // Asking for the unspecified kind by itself gives an empty path, although `locations` lists
    // the entry and searches use it.
    EXPECT_EQ(settings::location_path(location_unspecified), u"");
    const location_path_list expected = {{location_unspecified, path("a") + u"/"},
                                         {location_project, path("b") + u"/"},
                                         {location_public, path("c") + u"/"}};
    EXPECT_EQ(settings::locations(), expected);
    // All three locations hold `m.gtx`, so the first in kind order wins. The result is the folder
    // with its closing slash; `find_file_path` returns the path including the file name.
    EXPECT_EQ(settings::find_file_in(u"m.gtx", folder_geoid), path("a/Geoid") + u"/");
    EXPECT_EQ(settings::find_file_in(u"only_public.gtx", folder_geoid), path("c/Geoid") + u"/");
    EXPECT_EQ(settings::find_file_in(u"absent.gtx", folder_geoid), u"");
    EXPECT_EQ(settings::find_file_path(u"only_public.gtx", folder_geoid), path("c/Geoid/only_public.gtx"));
    EXPECT_EQ(settings::find_file_path(u"absent.gtx", folder_geoid), u"");
    // Without a folder kind the search still looks inside the configured folders, here `Geoid`,
    // and not just at the top of each location.
    EXPECT_EQ(settings::find_file(u"only_public.gtx"), path("c/Geoid") + u"/");
    const std::vector<std::u16string> folders = {path("a") + u"/Geoid/", path("b") + u"/Geoid/",
                                                 path("c") + u"/Geoid/"};
    EXPECT_EQ(settings::find_folders(folder_geoid), folders);
    EXPECT_TRUE(settings::find_folders(folder_shift).empty());
}

TEST_F(geo_settings_file, a_file_in_two_locations_is_found_in_the_lower_kind)
{
    write_file("public/Shift/g.gsb", "3");
    write_file("support/Shift/g.gsb", "2");
    // The public location is set first and yet the support one is found below, so the order of the
    // setter calls has no influence on the search.
    settings::set_location_path(location_public, path("public"));
    settings::set_location_path(location_support, path("support"));
    settings::set_folder_path(folder_shift, u"Shift");
    EXPECT_EQ(settings::find_file_in(u"g.gsb", folder_shift), path("support/Shift") + u"/");

    std::u16string found = u"stale";
    // The folder argument may mix slashes and backslashes; what comes back in `found` is
    // normalised. When the file is not there, `found` is cleared, so no earlier result survives.
    EXPECT_TRUE(settings::file_in_folder(u"g.gsb", path("public") + u"\\Shift", found));
    EXPECT_EQ(found, path("public/Shift") + u"/");
    EXPECT_FALSE(settings::file_in_folder(u"h.gsb", path("public/Shift"), found));
    EXPECT_EQ(found, u"");
}

TEST_F(geo_settings_file, paths_are_normalised_and_the_later_of_a_kind_counts)
{
    settings::set_location_paths({{location_public, u"data\\grids\\geoid"},
                                  {location_project, u"/one"},
                                  {location_project, u"/two"},
                                  {location_support, u"$SUPPORT_PATH$"},
                                  {location_settings, u""}});
    EXPECT_EQ(settings::location_path(location_public), u"data/grids/geoid/");
    EXPECT_EQ(settings::location_path(location_project), u"/two/");
    // No closing slash is added to an unexpanded macro, since that would stop it from being
    // recognised as one. Such entries and empty paths are left out of `locations`, which lists
    // just the usable ones, ordered by kind.
    EXPECT_EQ(settings::location_path(location_support), u"$SUPPORT_PATH$"); // a macro stays as it is
    const location_path_list listed = {{location_project, u"/two/"}, {location_public, u"data/grids/geoid/"}};
    EXPECT_EQ(settings::locations(), listed);

    // Setting a path for the unspecified kind has no effect; the list stays as it was.
    settings::set_location_path(location_unspecified, u"/ignored");
    EXPECT_EQ(settings::locations(), listed);
    settings::set_location_path(location_project, u"/three\\");
    EXPECT_EQ(settings::location_path(location_project), u"/three/");

    // Entries that are still bare macros are removed, while real paths such as `/three/` would
    // stay. The folder map below follows the same rule.
    settings::remove_macro_locations();
    EXPECT_EQ(settings::location_path(location_support), u"");
    EXPECT_EQ(settings::location_path(location_settings), u"");

    settings::set_folder_paths({{folder_geoid, u"Geoid"}, {folder_setup, u"$SETUP$"}});
    settings::remove_macro_folders();
    const location_path_list folders = {{folder_geoid, u"Geoid/"}};
    EXPECT_EQ(settings::folders(), folders);
}

TEST_F(geo_settings_file, macros_expand_into_usable_posix_paths)
{
    settings::set_location_paths({{location_public, u"$PUBLIC_PATH$Geoid"}, {location_settings, u"$SETTINGS_PATH$"}});
    settings::set_folder_paths({{folder_geoid, u"$PUBLIC_PATH$"}});
    // Setting a macro also rewrites paths that were stored before it, both locations and folders.
    settings::set_macro(u"$PUBLIC_PATH$", u"/data/public/");
    EXPECT_EQ(settings::location_path(location_public), u"/data/public/Geoid/");
    EXPECT_EQ(settings::location_path(location_settings), u"$SETTINGS_PATH$");
    EXPECT_EQ(settings::folder_path(folder_geoid), u"/data/public/");
    // The raw expansion ends the macro's value with one backslash, whatever separator it had:
    // `/data/public/` and `x` give `/data/public\x`. Stored paths are normalised afterwards, which
    // is why the location above reads `/data/public/Geoid/`.
    EXPECT_EQ(settings::expand_macros(u"$PUBLIC_PATH$x"), u"/data/public\\x");

    // A name that is no macro is ignored.
    settings::set_macro(u"SETTINGS_PATH", u"/etc");
    EXPECT_EQ(settings::location_path(location_settings), u"$SETTINGS_PATH$");
    settings::set_macro(u"$SETTINGS_PATH$", u"C:\\Settings\\");
    EXPECT_EQ(settings::location_path(location_settings), u"C:/Settings/");
    // Paths stored later expand with the macros already set.
    settings::set_location_paths({{location_fallback, u"$PUBLIC_PATH$fallback"}});
    EXPECT_EQ(settings::location_path(location_fallback), u"/data/public/fallback/");
}

TEST_F(geo_settings_file, a_macro_whose_value_holds_its_own_name_expands_once)
{
    // The macro's value contains its own name, so replacing until no name is left would never end.
    // Each occurrence is replaced once and the inserted text is not scanned again: `$A$z` becomes
    // `/x$A$y\z`, which is stored as `/x$A$y/z/`.
    settings::set_location_paths({{location_public, u"$A$z"}});
    settings::set_macro(u"$A$", u"/x$A$y");
    EXPECT_EQ(settings::location_path(location_public), u"/x$A$y/z/");
    // Two names side by side are both replaced, each getting its own closing backslash.
    EXPECT_EQ(settings::expand_macros(u"$A$$A$"), u"/x$A$y\\/x$A$y\\");
}

TEST_F(geo_settings_file, default_folders_follow_the_file_kind)
{
    settings::set_location_path(location_project, path("project"));
    settings::set_location_path(location_support, path("support"));
    settings::set_location_path(location_public, path("public"));
    settings::set_folder_path(folder_geoid, u"Geoid");
    settings::set_folder_path(folder_shift, u"Shift");
    settings::set_folder_path(folder_nadcon, u"NadCon");

    // The support location's geoid folder only once it exists.
    EXPECT_EQ(settings::default_folder_for(u"m.zkfvom", folder_geoid), path("project") + u"/Geoid/");
    // Until this folder exists on disk a `.zkfvom` model goes to the project location, whose own
    // folder need not exist. The extension is compared without regard to letter case.
    make_folder("support/Geoid");
    EXPECT_EQ(settings::default_folder_for(u"m.ZKFVOM", folder_geoid), path("support") + u"/Geoid/");
    EXPECT_EQ(settings::default_folder_for(u"m.gtx", folder_geoid), path("public") + u"/Geoid/");
    // The extension can override the requested kind: `.las` and `.los` files go to the NADCON
    // folder although the shift folder was asked for.
    EXPECT_EQ(settings::default_folder_for(u"x.las", folder_shift), path("public") + u"/NadCon/");
    EXPECT_EQ(settings::default_folder_for(u"x.LOS", folder_shift), path("public") + u"/NadCon/");
    EXPECT_EQ(settings::default_folder_for(u"x.gsb", folder_shift), path("public") + u"/Shift/");
    // No path was set for the setup folder, so there is no default to offer.
    EXPECT_EQ(settings::default_folder_for(u"x.gsb", folder_setup), u"");
}

TEST_F(geo_settings_file, grid_defaults_without_a_file_are_the_built_in_values)
{
    // The fixture's state has no settings file at all.
    load_grid_defaults();
    // SetUp clears the settings but does not reset these variables, so a test that changes them
    // relies on TearDown to put them back for this one.
    EXPECT_EQ(grid_mask_value, -999.0);
    EXPECT_EQ(grid_max_value_m, 1000000.0);
    EXPECT_EQ(grid_default_accuracy_m, 0.1);
    EXPECT_EQ(boundary_tolerance_fraction, 0.01);
    EXPECT_EQ(tin_link_distance_m, 1010.0);
    EXPECT_EQ(tin_link_angle_deg, 160.0);
    EXPECT_EQ(geoid_layer_name, "GEOIDPOINTS");
    EXPECT_EQ(area_layer_name, "GEOIDAREA");
}

TEST_F(geo_settings_file, grid_defaults_take_the_boundary_tolerance_from_either_key)
{
    struct tolerance_case
    {
        const char* children;
        double tolerance;
    };
    // `boundary_tolerance_fraction` wins when both keys are present, and text that is not a number
    // changes nothing.
    const tolerance_case cases[] = {
        {"<default_outside_factor>0.05</default_outside_factor>", 0.05},
        {"<default_outside_factor>0.05</default_outside_factor>"
         "<boundary_tolerance_fraction>0.02</boundary_tolerance_fraction>",
         0.02},
        {"<default_outside_factor>wide</default_outside_factor>", 0.01},
    };
    for (const auto& c : cases) {
        // Without this reset the last row would still see the 0.02 loaded by the row before it,
        // because an unreadable value leaves the variable alone.
        boundary_tolerance_fraction = 0.01;
        use_settings(c.children);
        load_grid_defaults();
        EXPECT_EQ(boundary_tolerance_fraction, c.tolerance) << c.children;
    }
}

TEST_F(geo_settings_file, grid_defaults_of_a_first_run_survive_a_second)
{
    use_settings("<grid_mask_value>-32767</grid_mask_value><tin_link_angle_deg>120</tin_link_angle_deg>"
                 "<area_layer_name>FLAECHE</area_layer_name><grid_max_value_m>12e3</grid_max_value_m>");
    load_grid_defaults();
    EXPECT_EQ(grid_mask_value, -32767.0);
    EXPECT_EQ(tin_link_angle_deg, 120.0);
    EXPECT_EQ(area_layer_name, "FLAECHE");
    EXPECT_EQ(grid_max_value_m, 12000.0);

    // The second file has none of the grid keys, so the variables keep what the first one loaded
    // instead of returning to their starting values. The untouched link distance still has its
    // initial 1010.
    use_settings("<other>1</other>");
    load_grid_defaults();
    EXPECT_EQ(grid_mask_value, -32767.0);
    EXPECT_EQ(tin_link_angle_deg, 120.0);
    EXPECT_EQ(area_layer_name, "FLAECHE");
    EXPECT_EQ(grid_max_value_m, 12000.0);
    EXPECT_EQ(tin_link_distance_m, 1010.0);
}

} // namespace Vyk::geo2::test
