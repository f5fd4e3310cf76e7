/*
 * Checks how a list of grid and model files records each added name with its role and whether the
 * file was found, and how searches, counts and message texts follow from those entries. Tests that
 * need a file to be present write it and set the project location and geoid folder before they
 * call add, because the entry must hold the joined path and status right after it. The last test
 * covers a free function that collects file names from a set of vertical models.
 */
#include "geo2/grids/resource_list.h"

#include "geo2/grids/geoid_model.h"

#include "geo2/grids/tests/geo_settings_fixture.h"

#include <gtest/gtest.h>

namespace Vyk::geo2 {
namespace {

class ResourceListTest : public test::geo_settings_fixture
{
};

TEST_F(ResourceListTest, MissingBareNameAddedTwiceLeavesOneEntry)
{
    resource_list list;
    list.add("nowhere-model.gtx", 3);
    // A missing file is stored under the name as given, so the second add matches the first entry.
    // A file that is found is stored with its folder, which is why a repeated bare name gives two
    // entries in a later test.
    list.add("nowhere-model.gtx", 3);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.entries()[0].path, u"nowhere-model.gtx");
    EXPECT_EQ(list.entries()[0].status, resource_status::not_found);
    // Just a lower bound, enough to fail an entry whose value was left at zero.
    EXPECT_GT(list.entries()[0].added, 1'600'000'000);
    EXPECT_EQ(list.message_text(), "nowhere-model.gtx not found. ");
}

TEST_F(ResourceListTest, NameThatIsNotUtf8IsTakenAsLatin1)
{
    resource_list list;
    // The byte F6 followed by an ASCII letter is not valid UTF-8. Latin-1 maps each byte to the
    // code point of the same number, hence U+00F6 below. find and remove get the same raw bytes,
    // so they must convert them the same way as add.
    const std::string name = "OSTN15N.\xF6IN";
    EXPECT_NO_THROW(list.add(name, 2));
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.entries()[0].path, u"OSTN15N.\u00F6IN");
    EXPECT_EQ(list.entries()[0].status, resource_status::not_found);
    resource_entry found;
    EXPECT_TRUE(list.find(name, found));
    EXPECT_EQ(list.remove(name), 1);
}

TEST_F(ResourceListTest, TwoMissingFilesGiveBothTexts)
{
    resource_list list;
    EXPECT_EQ(list.message_text(), "");
    list.add("a-missing.gsb", 1);
    list.add("b-missing.gsb", 2);
    // Each text ends with a blank of its own, so the texts are simply joined and the last blank
    // stays.
    EXPECT_EQ(list.message_text(), "a-missing.gsb not found. b-missing.gsb not found. ");
}

// Both forms give the same paths in list order; the appending one keeps what the list held.
TEST_F(ResourceListTest, PathsWithBothFormsAgree)
{
    resource_list list;
    list.add("b-missing.gsb", 1);
    list.add("m-missing.gtx", 3);
    list.add("a-missing.gsb", 1);
    // "m-missing.gtx" has role 3 and drops out; b before a shows that the paths are not sorted.
    const std::vector<std::string> expected = {"b-missing.gsb", "a-missing.gsb"};
    EXPECT_EQ(list.paths_with(1, resource_status::not_found), expected);
    std::vector<std::string> appended = {"kept"};
    list.paths_with(1, resource_status::not_found, appended);
    EXPECT_EQ(appended, (std::vector<std::string>{"kept", "b-missing.gsb", "a-missing.gsb"}));
    EXPECT_TRUE(list.paths_with(1, resource_status::present).empty());
}

TEST_F(ResourceListTest, FileInGeoidFolderGetsFolderJoinedAndStatusPresent)
{
    write_file("a/Geoid/g.gtx", "x");
    settings::set_location_path(location_project, path("a"));
    settings::set_folder_path(folder_geoid, u"Geoid");
    resource_list list;
    list.add("g.gtx", 3);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.entries()[0].path, path("a/Geoid/g.gtx"));
    EXPECT_EQ(list.entries()[0].status, resource_status::present);
    EXPECT_EQ(list.problem_count(), 0);
    EXPECT_EQ(list.message_text(), "");
    // The search is by the name passed in: the bare name again is a second entry.
    list.add("g.gtx", 3);
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(list.count_role(3), 2);
    EXPECT_EQ(list.paths_with(3, resource_status::present).size(), 2u);
}

TEST_F(ResourceListTest, RemoveAndFindIgnoreLetterCaseAndSeparators)
{
    resource_list list;
    list.add("Dir/Missing.GTX", 3);
    list.add("other.gtx", 3);
    resource_entry entry;
    EXPECT_TRUE(list.find("dir\\missing.gtx", entry));
    // The search ignores case and the kind of slash, but the entry keeps the spelling it was added
    // with.
    EXPECT_EQ(entry.path, u"Dir/Missing.GTX");
    EXPECT_EQ(list.remove("DIR/missing.gtx"), 1);
    EXPECT_EQ(list.size(), 1);
    EXPECT_FALSE(list.find("Dir/Missing.GTX", entry));
    // The entry still held the result of the first search; a failed find must empty it, so no
    // caller goes on with an old path.
    EXPECT_TRUE(entry.path.empty());
    EXPECT_EQ(entry.role, 0);
}

TEST_F(ResourceListTest, ProblemCountsAndKinds)
{
    write_file("a/Geoid/here.gtx", "x");
    settings::set_location_path(location_project, path("a"));
    settings::set_folder_path(folder_geoid, u"Geoid");
    resource_list list;
    list.add("here.gtx", 1);
    list.add("gone-1.gtx", 3);
    list.add("gone-2.gtx", 3);
    EXPECT_EQ(list.problem_count(), 2);
    // The entry with role 1 is present and the missing ones have role 3, so only the model side
    // reports a problem until a missing file with role 2 joins them.
    EXPECT_FALSE(list.has_grid_problem());
    EXPECT_TRUE(list.has_model_problem());
    list.add("gone-3.gsb", 2);
    EXPECT_TRUE(list.has_grid_problem());
    EXPECT_EQ(list.problem_count(), 3);
    list.clear();
    EXPECT_EQ(list.size(), 0);
}

// An item the test can fill through its setters, with nothing happening when parameters change.
struct resource_list_test_item : grid_model_item {
    void parameters_changed() override {}
};

TEST_F(ResourceListTest, GeoidModelFilesListsGeoidKindsOnly)
{
    std::vector<std::unique_ptr<vertical_model>> models;
    for (const std::int32_t kind : {1, 11, 12, 3})
    {
        resource_list_test_item item;
        item.set_file_name("m" + std::to_string(kind) + ".gtx", false);
        item.set_file_format_by_name("gtx", false);
        item.set_interpolation_by_name("BiLinear", false);
        models.push_back(std::make_unique<geoid_model>(item, "WGS 84", kind, kind));
    }
    // A null pointer and a model without a grid file must be passed over, even though the offset
    // is also built with a 1 as its last argument.
    models.push_back(nullptr);
    models.push_back(std::make_unique<fixed_vertical_offset>(1.0, "WGS 84", 1));
    std::vector<std::string> files{"kept.gtx"};
    geoid_model_files(models, files);
    // Kind 3 is left out though it has a file name; the others are appended in model order behind
    // what the vector held.
    EXPECT_EQ(files, (std::vector<std::string>{"kept.gtx", "m1.gtx", "m11.gtx", "m12.gtx"}));
}

} // namespace
} // namespace Vyk::geo2
