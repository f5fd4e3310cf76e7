/*
 * Tests resolve_crs_text, which turns the path of a coordinate system file into the library's own
 * WKT text, or into the empty text when nothing usable is found. The fixture writes small files
 * into a folder of its own and the tests hand their paths to the resolver. Files ending in .prj or
 * .wkt are read as WKT, while a .db file goes to a reader function registered for the whole
 * process. The last test reaches the same resolver through the project settings, which here answer
 * only while a program_geodesy_scope lives.
 */
#include "geo2/catalogue/crs_text.h"
#include "geo2/catalogue/program_services.h"
#include "geo2/catalogue/tests/catalogue_environment.h"

#include "core/unicode.h"
#include "geo2/wkt/wkt_reader.h"
#include "settings/project_services.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace Vyk::geo2::test {

namespace {

// projinfo -q -o WKT1_GDAL --single-line EPSG:32631
const std::string prj_utm31_wkt =
    "PROJCS[\"WGS 84 / UTM zone 31N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,"
    "AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
    "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],AUTHORITY[\"EPSG\",\"4326\"]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",3],"
    "PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],"
    "UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH],"
    "AUTHORITY[\"EPSG\",\"32631\"]]";

// The same system without its codes: nothing to look up.
const std::string prj_unnamed_utm31_wkt =
    "PROJCS[\"my zone\",GEOGCS[\"my WGS\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
    "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",3],PARAMETER[\"scale_factor\",0.9996],"
    "PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]";

} // namespace

// Gives a test its own randomly named folder and clears the process-wide hooks afterwards, so that
// no test sees the reader or text function of another.
class crs_text_test : public catalogue_fixture
{
protected:
    void SetUp() override
    {
        catalogue_fixture::SetUp();
        folder_ = catalogue_test_root() / boost::filesystem::unique_path("crs-%%%%-%%%%");
        boost::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        // An empty function unregisters the hook. A reader may hold references to locals of the
        // test that set it, so both hooks are cleared here even when a test stopped early at an
        // ASSERT.
        register_project_crs_reader({});
        Vyk::ProjectServices::SetCrsTextFunction({});
        // The error_code overload does not throw, so a folder that cannot be removed does not keep
        // the base TearDown from running.
        boost::system::error_code ignored;
        boost::filesystem::remove_all(folder_, ignored);
        catalogue_fixture::TearDown();
    }
    std::u16string write(const std::string& name, const std::string& content) const
    {
        const auto file = folder_ / name;
        // The stream is a temporary that is flushed and closed at the end of this statement, so
        // the file is complete before its path is returned.
        std::ofstream(file.string(), std::ios::binary) << content;
        return Utf8ToWide(file.string());
    }
    // Only builds the name and creates nothing, so it also serves for missing files, folders and
    // pipes.
    std::u16string path(const std::string& name) const { return Utf8ToWide((folder_ / name).string()); }

    boost::filesystem::path folder_;
};

// The text this gives was checked once against PROJ: `projinfo -o PROJ` of it reads
// "+proj=utm +zone=31 +ellps=WGS84 +towgs84=0,0,0,0,0,0,0", and `cs2cs EPSG:4326 <text>`
// gives for (51.5 N, 3.5 E) and (60 N, 1 E) the same grid coordinates as EPSG:32631
// to 0.1 mm (534706.2716 5705547.6821, 388455.9580 6653097.4353).
TEST_F(crs_text_test, prj_file_gives_the_library_text_of_its_system)
{
    const std::string text = resolve_crs_text(write("zone.prj", prj_utm31_wkt), 0);
    // Two empty texts would satisfy the comparisons below as well, so the test stops here if
    // nothing was read.
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("AUTHORITY[\"EPSG\",\"32631\"]"), std::string::npos) << text;
    // With start position 0, rfind can match only at the very beginning, so this is a prefix
    // check.
    EXPECT_EQ(text.rfind("PROJCS[", 0), 0u) << text;
    // What comes back reads again, to the same answer.
    EXPECT_EQ(resolve_crs_text(write("again.WKT", text), 0), text);
    // Options other than 0 behave as 0; case does not matter.
    EXPECT_EQ(resolve_crs_text(write("upper.PRJ", prj_utm31_wkt), 3), text);
    // The library's own text, not the file's bytes: PROJ's AXIS nodes are not written.
    EXPECT_EQ(text.find("AXIS["), std::string::npos) << text;
    EXPECT_NE(text, prj_utm31_wkt);
    // A system without codes is written as well, and reads back to the same text.
    const std::string plain = resolve_crs_text(write("plain.wkt", prj_unnamed_utm31_wkt), 0);
    EXPECT_EQ(plain.rfind("PROJCS[\"my zone\"", 0), 0u) << plain;
    EXPECT_EQ(resolve_crs_text(write("plain-again.wkt", plain), 0), plain);
}

TEST_F(crs_text_test, unusable_paths_give_the_empty_text)
{
    // A directory whose name ends like a WKT file: the extension alone must not decide.
    boost::filesystem::create_directories(folder_ / "folder.wkt");
    // Opening a pipe for reading blocks until a writer appears, and none does here. A resolver
    // that opened one of these two would hang the test, so the file kind has to be checked before
    // opening.
    ASSERT_EQ(mkfifo((folder_ / "pipe.prj").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder_ / "pipe.db").c_str(), 0600), 0);
    std::string big = prj_utm31_wkt;
    // Good WKT padded with spaces to one byte over max_crs_file_size, so the size is what rules
    // the file out and not its content.
    big.resize(max_crs_file_size + 1, ' ');
    const std::u16string cases[] = {
        write("broken.wkt", "PROJCS[\"unfinished\",GEOGCS["),
        write("empty.prj", ""),
        write("geographic-words.wkt", "hello world"),
        path("folder.wkt"),
        path("pipe.prj"),
        path("missing.wkt"),
        write("big.wkt", big),
        write("survey.db", prj_utm31_wkt),
        path("pipe.db"),
        u"",
    };
    for (const auto& file : cases) {
        SCOPED_TRACE(WideToUtf8(file));
        EXPECT_EQ(resolve_crs_text(file, 0), "");
    }
}

TEST_F(crs_text_test, other_files_go_to_the_registered_reader)
{
    const std::u16string database = write("survey.db", "a project database");
    EXPECT_FALSE(has_project_crs_reader());
    EXPECT_EQ(resolve_crs_text(database, 0), "");

    std::u16string asked;
    // Plays the part of a database reader: it ignores the file's bytes, fills the manager with the
    // UTM system and records the path it was given. It holds the local variable by reference, so
    // it must be replaced or cleared before the test's locals are gone.
    register_project_crs_reader([&](const std::u16string& file, coordinate_manager& manager) {
        asked = file;
        wkt_reader reader;
        return reader.read_text(prj_utm31_wkt, manager, true);
    });
    EXPECT_TRUE(has_project_crs_reader());
    const std::string text = resolve_crs_text(database, 0);
    EXPECT_EQ(asked, database);
    EXPECT_NE(text.find("AUTHORITY[\"EPSG\",\"32631\"]"), std::string::npos) << text;
    // The manager filled by a reader is written out the same way as one filled from a .prj file,
    // so the texts are identical.
    EXPECT_EQ(text, resolve_crs_text(write("zone.prj", prj_utm31_wkt), 0));

    // A reader that finds nothing, leaves no datum or throws gives the empty text;
    // a missing file never reaches it.
    asked.clear();
    EXPECT_EQ(resolve_crs_text(path("missing.db"), 0), "");
    EXPECT_TRUE(asked.empty());
    register_project_crs_reader([](const std::u16string&, coordinate_manager&) { return false; });
    EXPECT_EQ(resolve_crs_text(database, 0), "");
    register_project_crs_reader([](const std::u16string&, coordinate_manager&) { return true; });
    EXPECT_EQ(resolve_crs_text(database, 0), "");
    // The return type has to be spelled out: the body only throws, so it would be deduced as void
    // and not fit a reader that returns bool.
    register_project_crs_reader([](const std::u16string&, coordinate_manager&) -> bool {
        throw std::runtime_error("not a project database");
    });
    EXPECT_EQ(resolve_crs_text(database, 0), "");
    register_project_crs_reader({});
    EXPECT_FALSE(has_project_crs_reader());
}

TEST_F(crs_text_test, programs_answer_the_project_settings_through_it)
{
    const std::u16string prj = write("zone.prj", prj_utm31_wkt);
    EXPECT_EQ(Vyk::ProjectServices::ResolveCrsText(prj, 0), "");
    {
        // The scope starts the library and connects the settings to resolve_crs_text. Its end
        // undoes both, which the checks after the block rely on.
        program_geodesy_scope scope;
        EXPECT_EQ(Vyk::ProjectServices::ResolveCrsText(prj, 0), resolve_crs_text(prj, 0));
        EXPECT_FALSE(Vyk::ProjectServices::ResolveCrsText(prj, 0).empty());
        EXPECT_TRUE(is_initialized());
    }
    EXPECT_FALSE(is_initialized());
    EXPECT_EQ(Vyk::ProjectServices::ResolveCrsText(prj, 0), "");
}

} // namespace Vyk::geo2::test
