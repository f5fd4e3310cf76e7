// The catalogue file written from the fixture dataset and from an empty one.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/tests/epsg_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace epsg_catalogue_export_test {

using namespace Vyk::geo2::epsg_db;

// Reads in binary mode so that a carriage return would stay in the line and make comparisons fail.
// The newline that ends the file adds no empty last element, and a file that cannot be opened
// gives an empty vector.
std::vector<std::string> file_lines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Returns the content with its line ends, which file_lines drops; needed where the test is about
// the line ends themselves or about an unchanged file.
std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The lines of the sub-folder of the group inside the folder of the kind.
std::vector<std::string> group_lines(const std::vector<std::string>& lines, const std::string& folder,
                                     const std::string& group)
{
    // Stays empty when the folder or the group is not found, so a missing group fails a comparison
    // instead of running past the end of the list.
    std::vector<std::string> result;
    auto at = std::find(lines.begin(), lines.end(), "<dir=\"" + folder + "\">");
    if (at == lines.end())
        return result;
    // Only the closing line of the outer folder matches here, because the closing lines of groups
    // start with a tab. It bounds the search, so a group of the same name in a later folder is not
    // picked up.
    const auto end = std::find(at, lines.end(), "</dir>");
    at = std::find(at, end, "\t<dir=\"" + group + "\">");
    if (at == end)
        return result;
    // Starts behind the opening line of the group and stops at its closing line, so neither is
    // part of the result.
    for (++at; at != end && *at != "\t</dir>"; ++at)
        result.push_back(*at);
    return result;
}

// Counts whole lines, tabs included, so a CRS listed at the wrong depth is not counted.
std::size_t count_of(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

const char* const header = "<Glimmerby Coordinate System File Version - Version 2.0>";
const char* const folders[] = {"Geographic Coordinate Systems", "Projected Coordinate Systems",
                               "Compound Coordinate Systems", "Vertical Coordinate Systems",
                               "Geographic 3D Coordinate Systems"};

// The text up to the first hyphen or opening bracket is the group, with outer spaces trimmed:
// "Asia-Pacific - 10°N to 18°S" gives "Asia". For the USA a second part is kept if it starts with
// a capital letter, so "USA - Texas - SPCS27 - C" gives "USA - Texas", while "USA - 10 zones" and
// "USA - texas" give "USA".
TEST(EpsgCatalogueGroups, ExtentNames)
{
    const struct
    {
        const char* extent;
        const char* group;
    } cases[] = {
        {"Asia-Pacific - 10°N to 18°S", "Asia"},
        {"USA - Texas - SPCS27 - C", "USA - Texas"},
        {"USA", "USA"},
        {"USA - 10 zones", "USA"},
        {"USA - ", "USA"},
        {"USA - texas", "USA"},
        {"Cote d'Ivoire (Ivory Coast)", "Cote d'Ivoire"},
        {"  World  ", "World"},
        {"-World", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(catalogue_group_name(c.extent), c.group) << c.extent;
}

class EpsgCatalogueExport : public epsg_test::shared_manager_test<epsg_test::fixture_dataset>
{
protected:
    // Exports anew for each test into that test's own folder. A fatal failure here keeps the test
    // body from running, so the bodies may call front() and back() on lines.
    void SetUp() override
    {
        ASSERT_TRUE(manager->export_crs_file(path));
        lines = file_lines(path);
        ASSERT_FALSE(lines.empty());
    }

    // Must be declared before path, whose initializer calls folder.file().
    epsg_test::temp_folder folder;
    std::string path = folder.file("catalogue.txt");
    std::vector<std::string> lines;
};

TEST_F(EpsgCatalogueExport, HeaderFoldersAndLineEnds)
{
    EXPECT_EQ(lines.front(), header);
    EXPECT_EQ(lines.back(), "</dir>");
    // Index 0 is the header, so even the first folder has to be found at a higher index; after
    // that each folder must follow the one before it.
    std::size_t previous = 0;
    for (const char* folder_name : folders) {
        const auto at = std::find(lines.begin(), lines.end(), "<dir=\"" + std::string(folder_name) + "\">");
        ASSERT_NE(at, lines.end()) << folder_name;
        const auto position = static_cast<std::size_t>(at - lines.begin());
        EXPECT_GT(position, previous) << folder_name;
        previous = position;
    }
    // Closing lines of groups carry a tab and are not counted, which leaves one closing line for
    // each of the five folders.
    EXPECT_EQ(count_of(lines, "</dir>"), 5U);
    const std::string bytes = file_bytes(path);
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
    EXPECT_EQ(bytes.back(), '\n');
    // Nothing is left beside the file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST_F(EpsgCatalogueExport, GroupsAndLines)
{
    const std::vector<std::string> world = group_lines(lines, folders[0], "World");
    EXPECT_EQ(count_of(world, "\t\tGEOGCS[\"WGS_84\",AUTHORITY[\"EPSG\",\"4326\"]]"), 1U);
    EXPECT_EQ(count_of(group_lines(lines, folders[0], "Asia"),
                       "\t\tGEOGCS[\"Fixture_in_two_extents\",AUTHORITY[\"EPSG\",\"30030\"]]"),
              1U);
    // The second extent of a CRS lists it under its name with its code.
    EXPECT_EQ(group_lines(lines, folders[0], "USA - Texas"),
              std::vector<std::string>{"\t\tGEOGCS[\"Fixture_in_two_extents_30030\",AUTHORITY[\"EPSG\",\"30030\"]]"});
    // Comparing the whole group shows that nothing else is listed in it, in particular no CRS that
    // belongs under "USA - Texas".
    EXPECT_EQ(group_lines(lines, folders[0], "USA"),
              std::vector<std::string>{"\t\tGEOGCS[\"Fixture_USA_alone\",AUTHORITY[\"EPSG\",\"30031\"]]"});
    EXPECT_EQ(group_lines(lines, folders[3], "USA"),
              std::vector<std::string>{"\t\tVERT_CS[\"Fixture_USA_zones\",AUTHORITY[\"EPSG\",\"30032\"]]"});
    // Codes from 32767 on and deprecated CRSs are not listed.
    for (const std::string& line : lines) {
        // The opening quote ties the search to the start of a code, so it catches the six-digit
        // fixture codes 9906xx.
        EXPECT_EQ(line.find("\"9906"), std::string::npos) << line;
        EXPECT_EQ(line.find("\"30001\""), std::string::npos) << line;
    }
    EXPECT_EQ(count_of(group_lines(lines, folders[1], "UK"),
                       "\t\tPROJCS[\"OSGB36_British_National_Grid\",AUTHORITY[\"EPSG\",\"27700\"]]"),
              1U);
}

TEST_F(EpsgCatalogueExport, GeographicThreeDAndExcludedMethods)
{
    // A 3D CRS named like a 2D one ends in "_3D" and points to its base.
    const std::vector<std::string> three_d = group_lines(lines, folders[4], "World");
    // The line carries code 4978, not the 4979 of the geographic 3D CRS.
    EXPECT_EQ(count_of(three_d, "\t\tGEOGCS[\"WGS_84_3D\",AUTHORITY[\"EPSG\",\"4978\"]]"), 1U);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("Fixture_3D_without_a_base"), std::string::npos) << line;
        // 30034 is the projected CRS left out because of its method. As it claims no name, 30035
        // is listed without its code appended.
        EXPECT_EQ(line.find("\"30034\""), std::string::npos) << line;
    }
    // The skipped projected CRS leaves its name free for the compound one.
    EXPECT_EQ(count_of(group_lines(lines, folders[2], "World"),
                       "\t\tCOMPD_CS[\"Fixture_excluded_method\",AUTHORITY[\"EPSG\",\"30035\"]]"),
              1U);
}

TEST(EpsgCatalogueExportFailures, EmptyDatasetClosedDatabaseAndBadPath)
{
    const epsg_test::temp_folder folder;
    const std::string empty_script = folder.file("empty.sql");
    // A script holding only an SQL comment adds no rows.
    epsg_test::write_file(empty_script, "-- no rows\n");
    const std::string dataset = folder.file("empty.sqlite3");
    epsg_test::build_dataset(dataset, empty_script);

    {
        epsg_manager manager(dataset);
        const std::string path = folder.file("empty.txt");
        ASSERT_TRUE(manager.export_crs_file(path));
        // Header, then an opening and a closing line for each folder: 1 + 5 * 2 = 11 lines, even
        // without a single CRS.
        std::vector<std::string> expected{header};
        for (const char* folder_name : folders) {
            expected.push_back("<dir=\"" + std::string(folder_name) + "\">");
            expected.emplace_back("</dir>");
        }
        EXPECT_EQ(file_lines(path), expected);

        // A folder that does not exist: false, nothing written, FILE_ERROR.
        const std::string missing = folder.file("no-such-folder/catalogue.txt");
        EXPECT_FALSE(manager.export_crs_file(missing));
        EXPECT_EQ(manager.last_error(), "FILE_ERROR");
        EXPECT_FALSE(std::filesystem::exists(folder.path() / "no-such-folder"));

        // A failed export leaves an earlier catalogue at its path as it was.
        const std::string earlier = folder.file("earlier.txt");
        epsg_test::write_file(earlier, "earlier\n");
        // A directory now occupies the temporary name made of the target path, ".tmp" and the
        // process id, so the export cannot create its file there and has to fail before the
        // earlier catalogue is replaced.
        std::filesystem::create_directory(earlier + ".tmp" + std::to_string(::getpid()));
        EXPECT_FALSE(manager.export_crs_file(earlier));
        EXPECT_EQ(file_bytes(earlier), "earlier\n");
    }

    // An empty path gives a manager without a database; its export must fail without leaving a
    // file.
    epsg_manager closed("");
    const std::string path = folder.file("closed.txt");
    EXPECT_FALSE(closed.export_crs_file(path));
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace epsg_catalogue_export_test
