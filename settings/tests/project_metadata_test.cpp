/*
 * Runs ProjectMetadata against a real file in a folder made for each test: write a text, open it,
 * set or read values, then look at the file as bytes or through a separate parse by Boost. Several
 * tests never call Save but put the object in an inner block, since a changed value must be in the
 * file once the object is gone. An explicit Save writes the file in its standard form even when no
 * value was set, whereas an unchanged object that is merely destroyed leaves the bytes alone. A
 * damaged file must survive both.
 */
#include "settings/project_metadata.h"

#include "core/program_messages.h"
#include "core/unicode.h"
#include "core/vyk_time.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace stdfs = std::filesystem;
namespace pt = boost::property_tree;

namespace {

class ProjectMetadataTest : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep test processes that run at the same time out of
        // each other's folder.
        m_dir = stdfs::temp_directory_path() / ("vyk-metadata-" + std::to_string(getpid()) + "-" + info->name());
        stdfs::create_directories(m_dir);
        m_file = m_dir / "vyk.project";
    }
    void TearDown() override
    {
        std::error_code ec;
        stdfs::remove_all(m_dir, ec);
    }

    std::u16string Path() const { return Utf8ToUtf16(m_file.string()); }
    void WriteFile(const std::string& text) const { std::ofstream(m_file, std::ios::binary) << text; }
    std::string ReadFile() const
    {
        std::ifstream in(m_file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Top-level element names in file order.
    std::vector<std::string> Elements() const
    {
        pt::ptree tree;
        std::ifstream in(m_file);
        pt::read_xml(in, tree);
        std::vector<std::string> names;
        for (const auto& child : tree)
            names.push_back(child.first);
        return names;
    }
    // The path is split at '/' instead of Boost's default '.', and attributes are reached through
    // its xmlattr key. A missing element throws, which fails the test.
    std::string Element(const std::string& name) const
    {
        pt::ptree tree;
        std::ifstream in(m_file);
        pt::read_xml(in, tree);
        return tree.get<std::string>(pt::ptree::path_type(name, '/'));
    }

    stdfs::path m_dir;
    stdfs::path m_file;
};

TEST_F(ProjectMetadataTest, NewRecordWithOnlyAUser)
{
    {
        ProjectMetadata metadata(Path());
        EXPECT_FALSE(metadata.GetUser());
        // No Save here: the file must be there after the end of the block. The version is added
        // after the user, since there was no file to take it from.
        metadata.SetUser("surveyor");
    }
    EXPECT_EQ(Elements(), (std::vector<std::string>{"user", "version"}));
    EXPECT_EQ(Element("user"), "surveyor");
    EXPECT_EQ(Element("version"), "300");
    EXPECT_NE(ReadFile().find("encoding=\"utf-8\""), std::string::npos);
    EXPECT_NE(ReadFile().find("\n<user>"), std::string::npos);
}

TEST_F(ProjectMetadataTest, ReadsEveryValueWithTextsTrimmed)
{
    WriteFile("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<version>300</version>\n"
              "<description>  North   quay\n\t extension </description>\n<user>bob</user>\n"
              "<survey_type>Multibeam</survey_type>\n<crs_wkt>PROJCRS[\"x\"]</crs_wkt>\n"
              "<job_number>J-7</job_number>\n<last_opened_app>Tallyvane 1.0</last_opened_app>\n"
              "<last_opened_date_time>1700000000.25  </last_opened_date_time>\n");
    const ProjectMetadata metadata(Path());
    EXPECT_EQ(metadata.GetDescription(), "North quay extension");
    EXPECT_EQ(metadata.GetUser(), "bob");
    EXPECT_EQ(metadata.GetSurveyType(), "Multibeam");
    EXPECT_EQ(metadata.GetCrsWkt(), "PROJCRS[\"x\"]");
    EXPECT_EQ(metadata.GetJobNumber(), "J-7");
    EXPECT_EQ(metadata.GetLastOpenedApp(), "Tallyvane 1.0");
    // 1700000000.25 is exact in binary, so plain equality works. The two blanks after it in the
    // file are allowed.
    EXPECT_EQ(metadata.GetLastOpenedTime(), 1700000000.25);
}

// A text is kept as the file gives it back: trimmed, inner runs of white
// space one blank; only white space is no text.
TEST_F(ProjectMetadataTest, TextsAreKeptTrimmedFromTheSetterOn)
{
    const struct
    {
        const char* set;
        const char* kept; // null: no element
    } cases[] = {
        {"North quay\nSouth quay", "North quay South quay"},
        {"two  blanks,\tthen a tab", "two blanks, then a tab"},
        {"  leading and trailing  ", "leading and trailing"},
        {"\n\nlines around\n", "lines around"},
        {"Windows line\r\nend", "Windows line end"},
        {"   ", nullptr},
        {"<&> \"quoted\" 'too'", "<&> \"quoted\" 'too'"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.set);
        // Without the file the next object starts as a new record, not with the text of the case
        // before.
        stdfs::remove(m_file);
        {
            ProjectMetadata metadata(Path());
            metadata.SetDescription(c.set);
            // Gives the file an element even where the description comes to nothing, and shows a
            // line break with its indentation folded into one blank.
            metadata.SetCrsWkt("PROJCRS[\"x\",\n    BASEGEOGCRS[\"y\"]]");
            EXPECT_EQ(metadata.GetDescription(), c.kept ? std::optional<std::string>(c.kept) : std::nullopt);
            ASSERT_TRUE(metadata.Save());
        }
        const std::string saved = ReadFile();
        {
            ProjectMetadata reread(Path());
            EXPECT_EQ(reread.GetDescription(), c.kept ? std::optional<std::string>(c.kept) : std::nullopt);
            EXPECT_EQ(reread.GetCrsWkt(), "PROJCRS[\"x\", BASEGEOGCRS[\"y\"]]");
            // The same text again changes nothing.
            reread.SetDescription(c.set);
            ASSERT_TRUE(reread.Save());
        }
        EXPECT_EQ(ReadFile(), saved);
    }
}

// Five saves of a file with nested elements of another program write the
// same bytes each time, and a file we wrote loads and saves to its own
// bytes. The indentation around nested elements used to be read as their
// text and written back with more at every save (152 bytes became 180).
TEST_F(ProjectMetadataTest, SavesAreByteStableAndKeepNestedUnknownElements)
{
    const std::string ours = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<version>300</version>\n"
                             "<user>bob</user>\n"
                             "<survey_tool kind=\"sonar\">\n"
                             "\t<head>\n"
                             "\t\t<model>MB-2</model>\n"
                             "\t\t<offset>0.25</offset>\n"
                             "\t</head>\n"
                             "\t<note>two words</note>\n"
                             "</survey_tool>\n";
    // The same elements with two-blank indentation, no declaration, blanks round MB-2 and a line
    // break in the note; the first save must turn this into ours.
    const std::string theirs = "<version>300</version>\n<user>bob</user>\n"
                               "<survey_tool kind=\"sonar\">\n  <head>\n    <model> MB-2 </model>\n"
                               "    <offset>0.25</offset>\n  </head>\n  <note>two\n    words</note>\n</survey_tool>\n";
    for (const std::string& original : {ours, theirs})
    {
        SCOPED_TRACE(original);
        WriteFile(original);
        std::vector<std::string> saves;
        for (int save = 0; save < 5; ++save)
        {
            ProjectMetadata metadata(Path());
            EXPECT_EQ(metadata.GetUser(), "bob");
            ASSERT_TRUE(metadata.Save());
            saves.push_back(ReadFile());
        }
        for (int save = 1; save < 5; ++save)
            EXPECT_EQ(saves[save], saves[0]) << "save " << save + 1;
        EXPECT_EQ(saves[0], ours);
    }
}

TEST_F(ProjectMetadataTest, TimeWithOtherTrailingCharactersIsAbsent)
{
    WriteFile("<version>300</version><last_opened_date_time>1700000000.25s</last_opened_date_time>");
    // The whole text has to be a number; trailing blanks are accepted in the test of all values,
    // but a letter is not.
    EXPECT_FALSE(ProjectMetadata(Path()).GetLastOpenedTime());
}

TEST_F(ProjectMetadataTest, UnknownElementsSurviveASave)
{
    WriteFile("<version>300</version>\n<extra a=\"1\"><inner>kept</inner></extra>\n<user>old</user>\n");
    {
        ProjectMetadata metadata(Path());
        metadata.SetUser("new");
        EXPECT_TRUE(metadata.Save());
    }
    // The user keeps its place after the unknown element: the save changes it where it stood.
    EXPECT_EQ(Elements(), (std::vector<std::string>{"version", "extra", "user"}));
    EXPECT_EQ(Element("extra/inner"), "kept");
    EXPECT_EQ(Element("extra/<xmlattr>/a"), "1");
    EXPECT_EQ(Element("user"), "new");
}

// Files of the folder, by name, but the metadata file itself.
std::vector<std::string> FilesBesideMetadata(const stdfs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(folder))
        if (entry.path().filename() != ProjectMetadata::FileName)
            names.push_back(entry.path().filename().string());
    return names;
}

// A file that does not read reads as no values, and every save fails
// without touching it: no byte changed, nothing kept aside, nothing new
// written, nothing said here (the project settings say it). It used to be
// moved aside and a new file written in its place.
TEST_F(ProjectMetadataTest, DamagedFilesAreNeverWrittenOver)
{
    // Well formed, with each of the 10000 elements closed, so depth alone is the reason to refuse
    // it.
    std::string deep = "<version>300</version>";
    for (int i = 0; i < 10000; ++i)
        deep += "<a>";
    for (int i = 0; i < 10000; ++i)
        deep += "</a>";
    // An empty file counts as damaged, unlike a missing one, which starts a new record.
    const std::string texts[] = {
        "<user>no version</user>",
        "<version>300</version><user>unclosed",
        "<version>three hundred</version>",
        "",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<version>300</version>\n<us",
        deep,  // would overflow the stack of the recursive XML reader
    };
    // The pause and the message receiver outlast this test, and the receiver refers to the local
    // lines, so both are put back below. The loop uses EXPECT because a failed ASSERT would return
    // before that.
    ProjectMetadata::SetRereadPause(std::chrono::milliseconds(1));
    std::vector<std::string> lines;
    Vyk::SetProgramMessageReceiver([&](const std::string& line) { lines.push_back(line); });
    for (const auto& text : texts)
    {
        WriteFile(text);
        {
            ProjectMetadata metadata(Path());
            EXPECT_TRUE(metadata.IsFileDamaged()) << text;
            EXPECT_FALSE(metadata.GetUser()) << text;
            metadata.SetUser("someone");
            EXPECT_FALSE(metadata.Save()) << text;
            // A second try must fail too: the first failure must not leave the object ready to
            // write.
            EXPECT_FALSE(metadata.Save()) << text;
        }
        // Checked after the block, so the destructor, with its unsaved user, is covered too.
        EXPECT_EQ(ReadFile(), text);
        EXPECT_EQ(FilesBesideMetadata(m_dir), std::vector<std::string>{}) << text;
    }
    Vyk::SetProgramMessageReceiver({});
    ProjectMetadata::SetRereadPause(std::chrono::milliseconds(400));
    EXPECT_EQ(lines, std::vector<std::string>{});
}

// A full disk, as a file-size limit: the save fails and the old file stays whole.
TEST_F(ProjectMetadataTest, ASaveOnAFullDiskLeavesTheOldFile)
{
    {
        ProjectMetadata metadata(Path());
        metadata.SetUser("surveyor");
        metadata.SetJobNumber("J-7");
        ASSERT_TRUE(metadata.Save());
    }
    const std::string old = ReadFile();
    // The limit is set in a child process so that it cannot hit later tests. Exit code 0 means the
    // save failed as wanted, 1 that it succeeded, 2 that the limit could not be set.
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process. Ten bytes over the old size leave room for the old content but not for 4096
        // more characters.
        const rlimit limit{static_cast<rlim_t>(old.size() + 10), static_cast<rlim_t>(old.size() + 10)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(2);
        // The child leaves through _exit, which skips this object's destructor and the fixture's
        // TearDown; the latter would remove the folder the parent still checks.
        ProjectMetadata metadata(Path());
        metadata.SetDescription(std::string(4096, 'd'));
        ::_exit(metadata.Save() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save answered true, or " << status;
    EXPECT_EQ(ReadFile(), old);
    EXPECT_EQ(FilesBesideMetadata(m_dir), std::vector<std::string>{});
}

// The depth check counts as the reader does: comments, CDATA and empty
// elements open nothing, and ">" may stand in a quoted value.
TEST_F(ProjectMetadataTest, ModestNestingWithMarkupLookalikesReads)
{
    // The real depth is 61: x and 60 open a elements. Counting the look-alikes too, 3 in the
    // comment, 60 empty and 60 in CDATA, would give 184.
    std::string text = "<version>300</version><!-- <a><a><a> --><user>bob</user><x q=\"a>b\">";
    for (int i = 0; i < 60; ++i)
        text += "<a/><![CDATA[<b>]]><a>";
    for (int i = 0; i < 60; ++i)
        text += "</a>";
    text += "</x>";
    WriteFile(text);
    ProjectMetadata metadata(Path());
    EXPECT_EQ(metadata.GetUser(), "bob");
}

TEST_F(ProjectMetadataTest, SettingThePresentValueWritesNothing)
{
    // There is no declaration here and a save would add one, so even a rewrite with equal values
    // would show.
    const std::string text = "<version>300</version><user>bob</user>";
    WriteFile(text);
    {
        ProjectMetadata metadata(Path());
        metadata.SetUser("bob");
        metadata.SetDescription("");  // absent stays absent
    }
    EXPECT_EQ(ReadFile(), text);
}

TEST_F(ProjectMetadataTest, EmptyTextRemovesTheElement)
{
    WriteFile("<version>300</version><user>bob</user><job_number>J-1</job_number>");
    {
        ProjectMetadata metadata(Path());
        metadata.SetJobNumber("");
        EXPECT_FALSE(metadata.GetJobNumber());
    }
    EXPECT_EQ(Elements(), (std::vector<std::string>{"version", "user"}));
}

TEST_F(ProjectMetadataTest, UnchangedValuesTakeWhatAnotherProgramWrote)
{
    WriteFile("<version>300</version><user>bob</user>");
    ProjectMetadata metadata(Path());
    metadata.SetJobNumber("J-9");
    // Plays another program writing between the setter and Save. Save must start from the file as
    // it is now and put only the changed job number into it, so carol replaces the bob read at
    // first, in the getters too.
    WriteFile("<version>300</version><user>carol</user><survey_type>Route</survey_type>");
    ASSERT_TRUE(metadata.Save());
    EXPECT_EQ(metadata.GetUser(), "carol");
    EXPECT_EQ(metadata.GetSurveyType(), "Route");
    EXPECT_EQ(Element("user"), "carol");
    EXPECT_EQ(Element("job_number"), "J-9");
}

TEST_F(ProjectMetadataTest, LastOpenedTimeIsNowAndReadsBackExactly)
{
    CVYKTime now;
    now.SetNowUtc();
    // Day number and seconds brought to the seconds count kept in the file. Taken before the
    // setter runs, it is a lower bound; the 60 seconds above it leave room for a slow machine.
    const double before = (now.GetDay() - 40587) * 86400.0 + now.GetSeconds();
    double written = 0;
    {
        ProjectMetadata metadata(Path());
        // Setting the application also sets the time; no separate call is made for it.
        metadata.SetLastOpenedApp("Brimlode 2.1");
        ASSERT_TRUE(metadata.GetLastOpenedTime());
        written = *metadata.GetLastOpenedTime();
    }
    EXPECT_GE(written, before);
    EXPECT_LT(written, before + 60);
    const ProjectMetadata reread(Path());
    EXPECT_EQ(reread.GetLastOpenedTime(), written);
    EXPECT_EQ(reread.GetLastOpenedApp(), "Brimlode 2.1");
}

TEST_F(ProjectMetadataTest, TimesKeepSeventeenDigits)
{
    // This value changes when written with 16 significant digits.
    WriteFile("<version>300</version><last_opened_date_time>1702512345.1000001</last_opened_date_time>");
    {
        ProjectMetadata metadata(Path());
        // Changing another value makes the file be written again, the time included.
        metadata.SetUser("x");
    }
    const double value = *ProjectMetadata(Path()).GetLastOpenedTime();
    EXPECT_EQ(value, 1702512345.1000001);
    EXPECT_EQ(Element("last_opened_date_time"), "1702512345.1000001");
}

TEST_F(ProjectMetadataTest, SuiteProjectVersionRaisesTheFileVersion)
{
    struct sCase {
        const char* file;
        const char* version;
    };
    // The version is raised to 300 only where the suite element is present: 250 becomes 300 with
    // it and stays 250 without, and 310 is not lowered.
    const sCase cases[] = {
        {"<version>250</version><vyk_suite_project_version>4</vyk_suite_project_version>", "300"},
        {"<version>250</version>", "250"},
        {"<version>310</version><vyk_suite_project_version>4</vyk_suite_project_version>", "310"},
    };
    for (const auto& c : cases)
    {
        WriteFile(c.file);
        {
            ProjectMetadata metadata(Path());
            metadata.SetUser("x");
        }
        EXPECT_EQ(Element("version"), c.version) << c.file;
    }
}

} // namespace
