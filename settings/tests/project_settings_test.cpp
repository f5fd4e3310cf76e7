/*
 * Checks CProjectSettings against real files in a temporary project folder. A typical fixture test
 * fills a settings block, writes it as a .vkn file, names that file through the registry or passes
 * its path to LoadSettingsFile, and compares what the getters return. In mode 0 a load also reads
 * or creates vyk.project beside the .vkn, and values found there win over the block, so some tests
 * write that file first. Others run a second thread or process against the loader, or wake its
 * watcher through a named event. Callbacks and environment variables are process-wide and must be
 * put back after use.
 */
#include "settings/project_settings.h"

#include "core/program_messages.h"

#include "core/fs_paths.h"
#include "core/unicode.h"
#include "core/vlog_listen.h"
#include "ipc/ipc_event.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/mfc/carchive.h"
#include "platform/mfc/cfile.h"
#include "platform/registry/registry.h"
#include "settings/project_metadata.h"
#include "settings/project_services.h"
#include "settings/tests/registry_test_fixture.h"
#include "settings/vyk_registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Gives a test its own registry, event namespace and project folder, plus a valid block to change
// and write. GoogleTest builds a new fixture object for each test, so changes to m_settings do not
// carry over.
class ProjectSettingsTest : public TempRegistryTest {
protected:
    void SetUp() override
    {
        // Must come first: the base class creates m_dir and points the registry at a file inside
        // it, and the lines below build on m_dir.
        TempRegistryTest::SetUp();
        // Named events of this test process only.
        setenv("VYK_IPC_NAMESPACE", ("settings-test-" + std::to_string(getpid())).c_str(), 1);
        // The folder name matters: GetProjectName is expected to return "Harbour", the folder, and
        // not "harbour" from the file name.
        m_project = m_dir / "Harbour";
        std::filesystem::create_directories(m_project);
        m_vkn = Ansi(m_project / "harbour.vkn");
        m_settings = DefaultBlock();
    }
    void TearDown() override
    {
        // The registered functions outlive the test body, and some capture its local variables by
        // reference. They have to be removed before another test can call them.
        Vyk::ProjectServices::SetS52ColorFunction(nullptr);
        Vyk::ProjectServices::SetCrsTextFunction(nullptr);
        unsetenv("VYK_IPC_NAMESPACE");
        // Runs last because it deletes m_dir with everything the test has written there.
        TempRegistryTest::TearDown();
    }

    // CProjectSettings takes and returns ANSI paths, while std::filesystem holds the system's
    // form. Expected paths go through the same conversion so that they can be compared as strings.
    static CString Ansi(const std::filesystem::path& path) { return SystemPathToAnsi(path.string()).c_str(); }
    // Starts from the mode 0 defaults and fills only the values that the metadata tests look for.
    // The palette stays at its default of 1, which the watcher test relies on.
    static ConsoleGlobalSettings DefaultBlock()
    {
        ConsoleGlobalSettings settings;
        ResetConsoleGlobalSettings(settings, 0);
        settings.m_strUserName = "alice";
        settings.m_strDatabaseFileName = "survey.db";
        settings.m_strJobNumber = "J-1";
        std::strcpy(settings.m_szSurveyType, "Hydrographic");
        std::strcpy(settings.m_szDescription, "Harbour approaches");
        return settings;
    }

    // Writes the block as a version 11 file, then patches the version byte or an integer.
    void WriteVkn(const ConsoleGlobalSettings& settings, int version = 11) const
    {
        {
            // The inner scope ends the archive and closes the file before the patch below opens it
            // again; otherwise buffered data could still be written over the patched byte.
            CFile file(m_vkn, CFile::modeCreate | CFile::modeWrite);
            CArchive ar(&file, CArchive::store);
            int state = eFileStateCurrent;
            StoreConsoleGlobalSettings(ar, settings, state);
            ar.Close();
        }
        if (version != 11)
        {
            // Opening with both in and out keeps the content, and the write position starts at 0,
            // so put() replaces the first byte, the version. The rest keeps the version 11 layout:
            // with version 12, only that byte differs from a good file.
            std::fstream file(ProjectPath("harbour.vkn"), std::ios::in | std::ios::out | std::ios::binary);
            file.put(static_cast<char>(version));
        }
    }
    void RegisterPath(const CString& path) const
    {
        // This is the value a mode 0 object reads in its constructor. Mode 1 looks elsewhere,
        // under "Last Project".
        CVYKRegistry(0, 0, HKEY_CURRENT_USER).WriteCString(CProjectSettings::SettingsFileValueName, path);
    }
    std::filesystem::path ProjectPath(const char* name) const { return m_project / name; }
    bool MetadataExists() const { return std::filesystem::exists(ProjectPath("vyk.project")); }
    // Gives an empty string for a missing file as well as for an empty one, so a caller that cares
    // about the difference has to check existence too.
    std::string ReadText(const char* name) const
    {
        std::ifstream in(ProjectPath(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
    // text is on disk before the next load.
    void WriteText(const char* name, const std::string& text) const
    {
        std::ofstream(ProjectPath(name), std::ios::binary) << text;
    }

    std::filesystem::path m_project;
    CString m_vkn;
    ConsoleGlobalSettings m_settings;
};

// The constructor alone finds and loads the file; the call without a path at the end loads the
// same stored path once more and reports success with 1.
TEST_F(ProjectSettingsTest, LoadsTheFileTheRegistryNames)
{
    m_settings.m_nS52Palette = 3;
    WriteVkn(m_settings);
    RegisterPath(m_vkn);
    CProjectSettings project(FALSE, 0);
    EXPECT_FALSE(project.IsWatching());
    EXPECT_STREQ(project.GetSettingsFilePath(), m_vkn);
    EXPECT_STREQ(project.GetProjectFolder(), Ansi(m_project));
    EXPECT_STREQ(project.GetProjectName(), "Harbour");
    EXPECT_EQ(project.GetSettings().m_nS52Palette, 3);
    EXPECT_EQ(project.GetFileState(), eFileStateCurrent);
    EXPECT_EQ(project.LoadSettingsFile(), 1);
}

TEST_F(ProjectSettingsTest, ModeOneReadsTheLastProjectAndKeepsFoldersInTheProject)
{
    m_settings.m_strSecondaryRootFolder = "D:\\Shared";
    m_settings.m_dwFolderMask = VKN_FOLDER_MASK_MODE1;
    WriteVkn(m_settings);
    // Mode 1 takes its path from the "Project" key instead of the value that RegisterPath writes,
    // so a correct path here shows that the mode chose the source.
    CVYKRegistry(CString("Project"), 3, 0, HKEY_CURRENT_USER).WriteCString("Last Project", m_vkn);
    CProjectSettings project(FALSE, 1);
    EXPECT_STREQ(project.GetSettingsFilePath(), m_vkn);
    EXPECT_STREQ(project.GetSecondaryRootFolder(), "D:\\Shared");
    // Mode 1 does not create the metadata file.
    EXPECT_FALSE(MetadataExists());
}

// The test's registry starts without the value. There is then nothing to load, the call without a
// path returns 0, and the folder mask keeps the default that belongs to the mode.
TEST_F(ProjectSettingsTest, MissingRegistryValueLeavesThePathEmpty)
{
    CProjectSettings project(FALSE, 0);
    EXPECT_STREQ(project.GetSettingsFilePath(), "");
    EXPECT_EQ(project.LoadSettingsFile(), 0);
    EXPECT_EQ(project.GetSettings().m_dwFolderMask, VKN_FOLDER_MASK_DEFAULT);
    EXPECT_EQ(CProjectSettings(FALSE, 1).GetSettings().m_dwFolderMask, VKN_FOLDER_MASK_MODE1);
}

// One folder type with the place expected for it: the base folder as a letter, and the part below
// it with its leading backslash.
struct sFolderCase {
    DWORD type;
    const char* below;  // "P" the project folder, "S" the secondary root
    const char* sub;
};

TEST_F(ProjectSettingsTest, FoldersBelowTheProjectOrTheSecondaryRoot)
{
    m_settings.m_strSecondaryRootFolder = "D:\\Shared";
    // A set bit keeps that folder type in the project, a clear bit sends it to the secondary root.
    // The low digit B is binary 1011: 0x1, 0x2 and 0x8 stay in the project, while 0x4 is clear and
    // becomes D:\Shared\GridData.
    m_settings.m_dwFolderMask = 0x710A85B;
    WriteVkn(m_settings);
    CProjectSettings project(FALSE, 0);
    ASSERT_EQ(project.LoadSettingsFile(m_vkn), 1);
    // Taken from the test's own path and not from the object, so that a wrong project folder
    // cannot cancel itself out in the comparison.
    const CString projectFolder = Ansi(m_project);

    // The movable types cover both states of their mask bit. The later rows include types such as
    // 0x100 whose bit is clear and which still stay in the project. 0x3 has two bits set, so it
    // names no single type even though both bits are in the mask.
    const sFolderCase cases[] = {
        {0x4, "S", "\\GridData"},         {0x1, "P", "\\Database"},       {0x2, "P", "\\DxfToVxf"},
        {0x8, "P", "\\LineData"},         {0x10, "P", "\\Tide"},          {0x40, "P", "\\Support"},
        {0x8000, "P", "\\DxfToVxf"},      {0x100000, "P", "\\Settings"},  {0x1000000, "P", "\\Annotations"},
        {0x20, "S", "\\Mapping"},         {0x80, "S", "\\Graphics"},      {0x80000, "S", "\\Geoid"},
        {0x200000, "S", "\\Settings\\Display"}, {0x400000, "S", "\\Settings\\LogFile"},
        {0x800000, "S", "\\Settings\\Export"},
        // Outside the movable types: never moved, whatever the mask.
        {0x100, "P", "\\DtmData"},        {0x4000, "P", "\\Database"},    {0x10000, "P", "\\Export\\PRO"},
        {0x2000000, "P", "\\Recordings"}, {0x40000000, "P", "\\VNK"},
        // No single type: the project folder itself.
        {0, "P", ""},                     {0x3, "P", ""},
    };
    for (const auto& c : cases)
    {
        const CString base = c.below[0] == 'S' ? CString("D:\\Shared") : projectFolder;
        EXPECT_STREQ(project.GetFolderPath(c.type), base + c.sub) << std::hex << c.type;
    }
    // The second argument adds a closing backslash, so a file name can be appended directly.
    EXPECT_STREQ(project.GetFolderPath(0x4, TRUE), "D:\\Shared\\GridData\\");
    EXPECT_STREQ(project.GetDatabaseFolder(TRUE), projectFolder + "\\Database\\");
}

TEST_F(ProjectSettingsTest, FullMaskOrNoSecondaryRootKeepsEveryFolderInTheProject)
{
    const CString projectFolder = Ansi(m_project);
    // Two separate reasons to stay in the project. In the first pair the root is set but the mask
    // has the bits of all four types asked for; in the second every bit is clear, which would move
    // them, but there is no root to move them to.
    for (const auto& [root, mask] : {std::pair{"D:\\Shared", 0xF9FFFFFFu}, std::pair{"", 0u}})
    {
        m_settings.m_strSecondaryRootFolder = root;
        m_settings.m_dwFolderMask = mask;
        WriteVkn(m_settings);
        CProjectSettings project(FALSE, 0);
        ASSERT_EQ(project.LoadSettingsFile(m_vkn), 1);
        for (DWORD type : {0x4u, 0x20u, 0x80000u, 0x200000u})
            EXPECT_STREQ(project.GetFolderPath(type), projectFolder + CProjectSettings::GetSubFolder(type));
    }
}

// The filter has the form "description (patterns)|patterns|". Types 0 and 0x3, which are no single
// type, fall back to the project settings filter, and some types get an extra "All Files" pair at
// the end.
TEST(ProjectSettingsTable, FileFilters)
{
    struct sCase {
        DWORD type;
        const char* filter;
    };
    const sCase cases[] = {
        {0x2, "VXF Files (*.vxf)|*.vxf|All Files (*.*)|*.*|"},
        {0x1, "VYK Databases (*.db)|*.db|"},
        {0, "Project Settings (*.vkn)|*.vkn|"},
        {0x3, "Project Settings (*.vkn)|*.vkn|"},
        {0x4, "Sounding Grid Files (*.statgrid; *.dyngrid)|*.statgrid; *.dyngrid|"},
        {0x8, "Line Data Files (*.zkfline; *.zkfarea; *.zkfback; *.zkfcont; *.zkfdes; *.pro)|"
              "*.zkfline; *.zkfarea; *.zkfback; *.zkfcont; *.zkfdes; *.pro|"},
        {0x80000, "Geoid Files (*.zkfvom; *.bin)|*.zkfvom; *.bin|"},
        {0x1000000, "Annotation Files (*.zkfanno)|*.zkfanno|"},
        {0x40, "Support Files (*.lsf; *.shp; *.par; *.asc; *.vplot)|*.lsf; *.shp; *.par; *.asc; *.vplot|"
               "All Files (*.*)|*.*|"},
        {0x400000, "Generic Layout Files (*.xml)|*.xml|"},
        {0x40000000, "ENC Overlay Files (*.vnk; *.000)|*.vnk; *.000|"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(CProjectSettings::GetFileFilter(c.type), c.filter) << std::hex << c.type;
}

// With TRUE the bars become zeros and one more zero ends the list, the form that Windows file
// dialogs expect.
TEST(ProjectSettingsTable, ZeroSeparatedFilterList)
{
    const CString list = CProjectSettings::GetFileFilterList(0x1, TRUE);
    const char expected[] = "VYK Databases (*.db)\0*.db\0";  // plus the array's own zero
    // The description takes 20 characters, its zero makes 21, "*.db" makes 25, its zero 26 and the
    // closing zero 27. The string's length must count them all, because a length taken up to the
    // first zero would give 20.
    ASSERT_EQ(list.GetLength(), static_cast<int>(sizeof expected));
    // Compared as bytes, since a string comparison would stop at the first zero and miss the
    // pattern.
    EXPECT_EQ(std::memcmp(list.GetString(), expected, sizeof expected), 0);
    EXPECT_STREQ(CProjectSettings::GetFileFilterList(0x1, FALSE), "VYK Databases (*.db)|*.db|");
}

// The default extension is one without dot or star, as in "zkfline" for 0x8. It can be empty
// although the type has a filter, as for 0x40. The unknown type 0x80000000 gets the project
// settings description but no extension.
TEST(ProjectSettingsTable, ExtensionsDescriptionsAndGridTypeNames)
{
    struct sCase {
        DWORD type;
        const char* extension;
        const char* description;
    };
    const sCase cases[] = {
        {0x8, "zkfline", "Line Data Files"},   {0x80000, "zkfvom", "Geoid Files"},
        {0x1000000, "zkfanno", "Annotation Files"}, {0x4, "statgrid", "Sounding Grid Files"},
        {0x40, "", "Support Files"},           {0x20000, "dia", "Export Donar Files"},
        {0x80000000, "", "Project Settings"},
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ(CProjectSettings::GetDefaultExtension(c.type), c.extension) << std::hex << c.type;
        EXPECT_STREQ(CProjectSettings::GetDescription(c.type), c.description) << std::hex << c.type;
    }
    EXPECT_STREQ(GetGridTypeName(0), "True");
    EXPECT_STREQ(GetGridTypeName(1), "Grid");
    EXPECT_STREQ(GetGridTypeName(2), "Crd");
    // Numbers outside 0 to 2 give "N/A" on both sides of the range, so a negative value must not
    // be used as an index.
    EXPECT_STREQ(GetGridTypeName(3), "N/A");
    EXPECT_STREQ(GetGridTypeName(-1), "N/A");
}

TEST_F(ProjectSettingsTest, SettingsFileInARootFolderGivesAnEmptyProjectFolder)
{
    CProjectSettings project(FALSE, 0);
    // The name has no folder part. The load fails, but the project folder is still derived from
    // the name and is empty, so folder paths then begin with the backslash of the subfolder.
    EXPECT_EQ(project.LoadSettingsFile("harbour.vkn"), 0);
    EXPECT_STREQ(project.GetProjectFolder(), "");
    EXPECT_STREQ(project.GetFolderPath(0x200000), "\\Settings\\Display");
}

// The first load in mode 0 writes vyk.project when there is none. It is read back through a
// separate ProjectMetadata object, so the values checked are those on disk.
TEST_F(ProjectSettingsTest, MissingMetadataIsCreatedFromTheSettings)
{
    WriteVkn(m_settings);
    CProjectSettings project(FALSE, 0);
    ASSERT_EQ(project.LoadSettingsFile(m_vkn), 1);
    ASSERT_TRUE(MetadataExists());
    const ProjectMetadata metadata(Utf8ToUtf16(ProjectPath("vyk.project").string()));
    EXPECT_EQ(metadata.GetUser(), "alice");
    EXPECT_EQ(metadata.GetSurveyType(), "Hydrographic");
    EXPECT_EQ(metadata.GetDescription(), "Harbour approaches");
    EXPECT_EQ(metadata.GetJobNumber(), "J-1");
    // The load was not asked to fetch a coordinate system text and none was known, so the new file
    // has no such entry.
    EXPECT_FALSE(metadata.GetCrsWkt());
    // The application text comes from the program's version table, which this test program has not.
    EXPECT_TRUE(metadata.GetLastOpenedTime());
}

TEST_F(ProjectSettingsTest, MetadataValuesReplaceTheSettings)
{
    WriteVkn(m_settings);
    // Every value here differs from the one in the block, for example "bob" against "alice", so a
    // match below can only come from the metadata.
    WriteText("vyk.project", "<version>300</version><user>bob</user><survey_type>Route</survey_type>"
                             "<description>Pipeline</description><crs_wkt>GEOGCRS[\"x\"]</crs_wkt>"
                             "<job_number>J-2</job_number>");
    CProjectSettings project(FALSE, 0);
    ASSERT_EQ(project.LoadSettingsFile(m_vkn), 1);
    const auto settings = project.GetSettings();
    EXPECT_STREQ(settings.m_strUserName, "bob");
    EXPECT_STREQ(settings.m_szSurveyType, "Route");
    EXPECT_STREQ(settings.m_szDescription, "Pipeline");
    EXPECT_STREQ(settings.m_strJobNumber, "J-2");
    EXPECT_STREQ(project.GetCrsText(), "GEOGCRS[\"x\"]");
}

TEST_F(ProjectSettingsTest, LongMetadataTextsAreCutToTheirFields)
{
    WriteVkn(m_settings);
    // Both texts are longer than the fixed arrays that receive them. The cut leaves room for the
    // closing zero: 300 characters become 259 and 3000 become 2047.
    WriteText("vyk.project", "<version>300</version><survey_type>" + std::string(300, 's') +
                                 "</survey_type><description>" + std::string(3000, 'd') + "</description>");
    CProjectSettings project(FALSE, 0);
    ASSERT_EQ(project.LoadSettingsFile(m_vkn), 1);
    const auto settings = project.GetSettings();
    EXPECT_EQ(std::string(settings.m_szSurveyType), std::string(259, 's'));
    EXPECT_EQ(std::string(settings.m_szDescription), std::string(2047, 'd'));
}

// A metadata file that does not parse replaces nothing and is not made
// anew: it stays as it is, byte for byte, and is said once however often the
// project is loaded (the watcher loads it again at every change). It used to
// be moved aside and a new file written from the settings.
TEST_F(ProjectSettingsTest, UnparsableMetadataIsLeftAsItIsAndSaidOnce)
{
    WriteVkn(m_settings);
    // The user element is never closed, so the text does not parse. Its "bob" must not replace
    // "alice" even though it can be read by eye.
    const std::string damaged = "<version>300</version><user>bob";
    WriteText("vyk.project", damaged);
    std::vector<std::string> lines;
    Vyk::SetProgramMessageReceiver([&](const std::string& line) { lines.push_back(line); });
    CProjectSettings project(FALSE, 0);
    ASSERT_EQ(project.LoadSettingsFile(m_vkn), 1);
    // The second load of the same file is what tests the single message: a report at each load
    // would leave two lines.
    ASSERT_EQ(project.LoadSettingsFile(m_vkn), 1);
    Vyk::SetProgramMessageReceiver({});
    EXPECT_STREQ(project.GetSettings().m_strUserName, "alice");
    EXPECT_EQ(ReadText("vyk.project"), damaged);
    // A copy put aside would have a name beginning with "vyk.project." and a suffix; the file
    // itself lacks that last dot and passes.
    for (const auto& entry : std::filesystem::directory_iterator(m_project))
        EXPECT_FALSE(entry.path().filename().string().starts_with("vyk.project.")) << entry.path();
    EXPECT_EQ(lines, std::vector<std::string>{"[E] The project metadata file " + ProjectPath("vyk.project").string() +
                                              " could not be read: its values are not used and it is left as it is."});
}

// Another program of the suite rewrites the metadata file in place while
// the project is loaded: the load that reads it half-written reads it again
// and takes what that program wrote. It used to keep the file aside at the
// first failed read (or overwrite the other program's user with its own).
TEST_F(ProjectSettingsTest, MetadataRewrittenInPlaceByAnotherProgramIsReadAgainNotKeptAside)
{
    WriteVkn(m_settings);
    WriteText("vyk.project", "<version>300</version><user>bob</user>");
    const std::string metadata = ProjectPath("vyk.project").string();
    // The text is cut inside the name, so a reader that accepted the half would see "car", and one
    // that reads it again sees "carol".
    const std::string head = "<version>300</version><user>car";
    const std::string tail = "ol</user><job_number>J-9</job_number>";
    // The child sends one byte through this pipe when the first half is in the file, so the parent
    // cannot start loading too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    // The child leaves only through _exit, with a number for each step that failed. A normal
    // return would run the rest of the test and the cleanup of the shared folder a second time.
    if (writer == 0)
    {
        // The writer: half the file, then the rest once a reader has read the half.
        ::close(ready[0]);
        // The watch reports when someone closes the file after opening it for reading only. It is
        // set before the parent is told to go on, so the first reader's close cannot be missed.
        // The child's own handle is open for writing and does not trigger it.
        const int watch = ::inotify_init1(IN_CLOEXEC);
        if (watch < 0 || ::inotify_add_watch(watch, metadata.c_str(), IN_CLOSE_NOWRITE) < 0)
            ::_exit(2);
        // Truncates and rewrites the same file instead of replacing it by a rename, which is what
        // lets a reader meet a half-written text.
        const int file = ::open(metadata.c_str(), O_WRONLY | O_TRUNC);
        if (file < 0 || ::write(file, head.data(), head.size()) != static_cast<ssize_t>(head.size()))
            ::_exit(3);
        if (::write(ready[1], "r", 1) != 1)
            ::_exit(4);
        pollfd read{watch, POLLIN, 0};
        // Waits at most 60 seconds for the reader's close. Without a limit, a loader that never
        // opened the file would leave the child waiting for good.
        if (::poll(&read, 1, 60000) != 1)
            ::_exit(5);
        if (::write(file, tail.data(), tail.size()) != static_cast<ssize_t>(tail.size()))
            ::_exit(6);
        ::_exit(::close(file) == 0 ? 0 : 7);
    }
    ::close(ready[1]);
    char byte = 0;
    // The parent has closed its own write end, so if the child ends early this read returns 0 and
    // the test fails instead of hanging.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);

    std::vector<std::string> lines;
    Vyk::SetProgramMessageReceiver([&](const std::string& line) { lines.push_back(line); });
    CProjectSettings project(FALSE, 0);
    // The result is only checked after the child has been waited for, so a failed load does not
    // leave the child behind unreaped.
    const int loaded = project.LoadSettingsFile(m_vkn);
    Vyk::SetProgramMessageReceiver({});
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer ended with " << status;
    ASSERT_EQ(loaded, 1);
    EXPECT_STREQ(project.GetSettings().m_strUserName, "carol");
    EXPECT_STREQ(project.GetSettings().m_strJobNumber, "J-9");
    // Reading again is part of a normal load and must not be reported, since the second half
    // arrived in time.
    EXPECT_EQ(lines, std::vector<std::string>{});
    // The loader must not have written its own values over those of the other program, so the file
    // holds exactly the two halves.
    EXPECT_EQ(ReadText("vyk.project"), head + tail);
    for (const auto& entry : std::filesystem::directory_iterator(m_project))
        EXPECT_FALSE(entry.path().filename().string().starts_with("vyk.project.damaged-")) << entry.path();
}

TEST_F(ProjectSettingsTest, OlderFileLoads)
{
    // Both values differ from what is expected after the load, 0 and an empty text, so the checks
    // show that fields absent from the old layout are reset.
    m_settings.m_nNumberM = 9;
    m_settings.m_strJobNumber = "J-1";
    // Only the version byte becomes 8; the content still has the version 11 layout, so the tail
    // has to be cut off as well, 4 + 16 + 4 = 24 bytes.
    WriteVkn(m_settings, 8);
    // Version 8 ends after the description: cut what version 11 adds.
    std::filesystem::resize_file(ProjectPath("harbour.vkn"), std::filesystem::file_size(ProjectPath("harbour.vkn")) - 4 - 16 - 4);
    // Metadata without values, so the job number checked below comes from the settings file alone.
    WriteText("vyk.project", "<version>300</version>");
    CProjectSettings project(FALSE, 0);
    ASSERT_EQ(project.LoadSettingsFile(m_vkn), 1);
    EXPECT_EQ(project.GetSettings().m_nNumberM, 0);
    EXPECT_STREQ(project.GetSettings().m_strJobNumber, "");
    EXPECT_EQ(project.GetFileState(), eFileStateOlderVersion);
}

// A refused file must change nothing in the block already loaded. For each case a good file is
// loaded first, then a bad one from the same path, and the error details are compared with the
// first file's values still in place.
TEST_F(ProjectSettingsTest, RefusedFilesLeaveTheSettingsUntouched)
{
    struct sCase {
        const char* name;
        int version;
        int palette;
        int offsetK;
        int cause;
        const char* fileText;  // "File " and the path, or the path
        const char* line;
        int fileState;
    };
    // The accepted values lie close by: palette 3 and offset -12 load in this document's tests,
    // palette 4 and offset 15 do not. A wrong version is a schema error with a "File " prefix and
    // marks the state as newer; a value out of range leaves the state current.
    const sCase cases[] = {
        {"version 12", 12, 1, 0, CArchiveException::badSchema, "File ", "\nIncompatible file version detected.\n",
         eFileStateNewerVersion},
        {"palette 4", 11, 4, 0, CArchiveException::badIndex, "", "\nCorrupt VKN file detected.\n",
         eFileStateCurrent},
        {"offset K 15", 11, 1, 15, CArchiveException::badIndex, "", "\nCorrupt VKN file detected.\n",
         eFileStateCurrent},
    };
    for (const auto& c : cases)
    {
        m_settings.m_nS52Palette = 2;
        m_settings.m_nOffsetK = -12;
        WriteVkn(m_settings);
        CProjectSettings project(FALSE, 0);
        ASSERT_EQ(project.LoadSettingsFile(m_vkn), 1) << c.name;
        EXPECT_EQ(project.GetSettings().m_nOffsetK, -12);

        // A copy, so the good values in m_settings remain for comparison. The root folder changes
        // as well, to catch a load that stores some fields before it finds the bad one.
        auto bad = m_settings;
        bad.m_nS52Palette = c.palette;
        bad.m_nOffsetK = c.offsetK;
        bad.m_strSecondaryRootFolder = "X:\\Elsewhere";
        WriteVkn(bad, c.version);
        EXPECT_EQ(project.LoadSettingsFile(m_vkn), 0) << c.name;
        const auto error = project.GetLastLoadError();
        EXPECT_TRUE(error.archiveError) << c.name;
        EXPECT_EQ(error.cause, c.cause) << c.name;
        EXPECT_STREQ(error.fileName, CString(c.fileText) + m_vkn) << c.name;
        EXPECT_TRUE(error.message.View().ends_with(c.line)) << c.name << ": " << error.message.GetString();
        EXPECT_EQ(project.GetFileState(), c.fileState) << c.name;
        EXPECT_EQ(project.GetSettings().m_nS52Palette, 2) << c.name;
        EXPECT_STREQ(project.GetSecondaryRootFolder(), "") << c.name;
    }
}

TEST_F(ProjectSettingsTest, MissingFileFailsAndKeepsTheStoredPath)
{
    WriteVkn(m_settings);
    CProjectSettings project(FALSE, 0);
    ASSERT_EQ(project.LoadSettingsFile(m_vkn), 1);
    // Neither the folder nor the file exists, so the failure is a file error and not an archive
    // error.
    const CString other = Ansi(m_dir / "Other" / "other.vkn");
    EXPECT_EQ(project.LoadSettingsFile(other), 0);
    EXPECT_FALSE(project.GetLastLoadError().archiveError);
    EXPECT_EQ(project.GetLastLoadError().cause, CFileException::fileNotFound);
    EXPECT_STREQ(project.GetSettingsFilePath(), m_vkn);
    // The project name follows the path that was tried, while the stored path and the block remain
    // those of the last good load.
    EXPECT_STREQ(project.GetProjectName(), "Other");
    EXPECT_STREQ(project.GetSettings().m_strUserName, "alice");
}

// The same failing load runs twice. It stays silent at first and shows one box after
// SetReportErrors, which must not change the result of 0.
TEST_F(ProjectSettingsTest, ErrorsAreShownOnlyWhenAskedFor)
{
    std::vector<std::string> shown;
    VLog::SetMessageBoxHandler([&](const std::string&, const std::string& text, unsigned) { shown.push_back(text); });
    VLog::EnableMessageBoxes(true);
    WriteVkn(m_settings, 12);
    CProjectSettings project(FALSE, 0);
    EXPECT_EQ(project.LoadSettingsFile(m_vkn), 0);
    EXPECT_TRUE(shown.empty());
    project.SetReportErrors(TRUE);
    EXPECT_EQ(project.LoadSettingsFile(m_vkn), 0);
    VLog::EnableMessageBoxes(false);
    // The handler writes to a local vector, so it has to be gone before the test ends.
    VLog::SetMessageBoxHandler(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].ends_with("\nIncompatible file version detected.\n"));
    // The failed loads left the state at the newer version; Reset brings it back to current.
    project.Reset();
    EXPECT_EQ(project.GetFileState(), eFileStateCurrent);
}

TEST_F(ProjectSettingsTest, CrsTextFromTheDatabaseWhenAskedFor)
{
    std::u16string askedPath;
    Vyk::ProjectServices::SetCrsTextFunction([&](const std::u16string& path, int option) {
        askedPath = path;
        // Answers only for option 0, so a call with another option would show up as an empty text
        // in the checks below.
        return option == 0 ? std::string("PROJCRS[\"db\"]") : std::string();
    });
    WriteVkn(m_settings);
    CProjectSettings project(FALSE, 0);
    ASSERT_EQ(project.LoadSettingsFile(m_vkn, TRUE), 1);
    // The path asked for is the project's Database folder joined with the file name from the
    // block, "survey.db".
    EXPECT_EQ(Utf16ToUtf8(askedPath), AnsiToUtf8(Ansi(m_project) + "\\Database\\survey.db"));
    EXPECT_STREQ(project.GetCrsText(), "PROJCRS[\"db\"]");
    EXPECT_EQ(ProjectMetadata(Utf8ToUtf16(ProjectPath("vyk.project").string())).GetCrsWkt(), "PROJCRS[\"db\"]");
}

TEST_F(ProjectSettingsTest, AnEmptyCrsAnswerKeepsTheTextAlreadyKnown)
{
    int asked = 0;
    std::string answer = "PROJCRS[\"db\"]";
    // Captures by reference, so changing answer later changes what the function returns, and asked
    // counts the calls.
    Vyk::ProjectServices::SetCrsTextFunction([&](const std::u16string&, int) {
        ++asked;
        return answer;
    });
    WriteVkn(m_settings);
    CProjectSettings project(FALSE, 0);
    ASSERT_EQ(project.LoadSettingsFile(m_vkn, TRUE), 1);
    ASSERT_STREQ(project.GetCrsText(), "PROJCRS[\"db\"]");

    // Without its metadata file the metadata is made again: the text already
    // known stays (the database, which has no answer now, is not asked) and
    // is written back.
    const auto metadata = ProjectPath("vyk.project");
    // Removing the file forces the load to make the metadata again, where it would otherwise just
    // read the text back.
    std::filesystem::remove(metadata);
    answer.clear();
    ASSERT_EQ(project.LoadSettingsFile(m_vkn, TRUE), 1);
    // Still 1 from the first load: a text already held by the object is reused without a second
    // question.
    EXPECT_EQ(asked, 1);
    EXPECT_STREQ(project.GetCrsText(), "PROJCRS[\"db\"]");
    EXPECT_EQ(ProjectMetadata(Utf8ToUtf16(metadata.string())).GetCrsWkt(), "PROJCRS[\"db\"]");

    // A project that never had one stays without after an empty answer.
    std::filesystem::remove(metadata);
    // A new object holds no text from earlier loads, so this time the function is asked and its
    // empty answer stands.
    CProjectSettings fresh(FALSE, 0);
    asked = 0;
    ASSERT_EQ(fresh.LoadSettingsFile(m_vkn, TRUE), 1);
    EXPECT_EQ(asked, 1);
    EXPECT_STREQ(fresh.GetCrsText(), "");
}

TEST_F(ProjectSettingsTest, NeighbourServicesAnswerNotAvailableUntilRegistered)
{
    m_settings.m_nS52Palette = 3;
    WriteVkn(m_settings);
    CProjectSettings project(FALSE, 0);
    ASSERT_EQ(project.LoadSettingsFile(m_vkn, TRUE), 1);
    // With no function registered the colour is 0 and the text is empty, yet the load still
    // succeeds.
    EXPECT_EQ(project.GetS52Color(5), 0u);
    EXPECT_STREQ(project.GetCrsText(), "");
    // Puts both arguments into the colour, so RGB(5, 3, 0) proves that the token was passed on and
    // the palette came from the loaded block.
    Vyk::ProjectServices::SetS52ColorFunction([](int token, int palette) { return RGB(token, palette, 0); });
    EXPECT_EQ(project.GetS52Color(5), RGB(5, 3, 0));
}

TEST_F(ProjectSettingsTest, DynamicCreationWatches)
{
    // Creation by runtime class uses the default constructor, which has to give a watching object
    // in mode 0. The pointer taken below does not own the object.
    std::unique_ptr<CObject> object(RUNTIME_CLASS(CProjectSettings)->CreateObject());
    auto* project = DYNAMIC_DOWNCAST(CProjectSettings, object.get());
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(project->IsWatching());
    EXPECT_EQ(project->GetMode(), 0);
}

TEST_F(ProjectSettingsTest, ReadersNeverSeeAHalfLoadedBlock)
{
    // Two files whose values differ at the start and at the end of the layout.
    const CString files[2] = {Ansi(m_project / "a.vkn"), Ansi(m_project / "b.vkn")};
    for (int i = 0; i < 2; ++i)
    {
        m_settings.m_strSecondaryRootFolder = i == 0 ? "A" : "B";
        m_settings.m_nS52Palette = i == 0 ? 0 : 3;
        m_settings.m_strJobNumber = i == 0 ? "JA" : "JB";
        CFile file(files[i], CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        int state = eFileStateCurrent;
        StoreConsoleGlobalSettings(ar, m_settings, state);
        ar.Close();
    }
    // Without this file the first load would create one holding "JA", which would then replace
    // "JB" when b.vkn is loaded. The reader would count that as a mixed block although the loader
    // had done nothing wrong.
    WriteText("vyk.project", "<version>300</version>");
    CProjectSettings project(FALSE, 0);
    ASSERT_EQ(project.LoadSettingsFile(files[0]), 1);

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done)
        {
            const auto s = project.GetSettings();
            const bool a = s.m_strSecondaryRootFolder == "A";
            // The three values must agree on which file they come from. Root "A" with palette 3
            // gives true against false and counts as torn.
            if (a != (s.m_nS52Palette == 0) || a != (s.m_strJobNumber == "JA"))
                ++torn;
        }
    });
    for (int i = 0; i < 200; ++i)
        project.LoadSettingsFile(files[i % 2]);
    // Has to be set before the join, as the reader loops until it sees it.
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

// Polls until the condition holds or five seconds pass.
template <class F>
bool Eventually(F condition)
{
    // The time limit is 30 seconds. It matters only when the condition fails to come true, because
    // a condition that holds ends the wait at the next check.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST_F(ProjectSettingsTest, ConsoleEventMakesTheWatcherReload)
{
    WriteVkn(m_settings);
    RegisterPath(m_vkn);
    CProjectSettings project(TRUE, 0);
    ASSERT_TRUE(project.IsWatching());
    // The constructor has loaded the file with the default palette, so the later change to 3 must
    // come from the watcher.
    ASSERT_EQ(project.GetSettings().m_nS52Palette, 1);

    // Opens the event by the name the watcher uses. The namespace set in SetUp contains the
    // process id, which keeps other running test programs from setting it.
    CIpcEvent console(CProjectSettings::SettingsChangedEventName);
    m_settings.m_nS52Palette = 3;
    WriteVkn(m_settings);
    // Set only after the new file is complete, so the watcher is not woken for the old content.
    ASSERT_TRUE(console.Set());
    EXPECT_TRUE(Eventually([&] { return project.GetSettings().m_nS52Palette == 3; }));
    // The watcher clears the event once it has the new file.
    EXPECT_TRUE(Eventually(
        [&] { return vyk::kernel::WaitForSingleObject(console.GetHandle(), 0) == WAIT_TIMEOUT; }));

    // A file it cannot read yet is retried until the console has finished it.
    WriteVkn(m_settings, 12);
    ASSERT_TRUE(console.Set());
    // Gives the watcher time for a failed try. The event must still be set afterwards, as clearing
    // it would lose the change that has not been read.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(vyk::kernel::WaitForSingleObject(console.GetHandle(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(project.GetSettings().m_nS52Palette, 3);
    m_settings.m_nS52Palette = 0;
    // The event is not set again here: the reload has to come from the watcher's own retries.
    WriteVkn(m_settings);
    EXPECT_TRUE(Eventually([&] { return project.GetSettings().m_nS52Palette == 0; }));
}

TEST_F(ProjectSettingsTest, WatcherStopsPromptlyWhileRetrying)
{
    WriteVkn(m_settings, 12);
    RegisterPath(m_vkn);
    CIpcEvent console(CProjectSettings::SettingsChangedEventName);
    // Every failed load logs one error: count them.
    std::atomic<int> failedLoads{0};
    const int flags = VLog::GetFlags();
    // Adds the signal output that the listener depends on and keeps the other flags, which are
    // restored below.
    VLog::SetFlags(flags | VLog::OutputSignal);
    const auto connection = VLog::Listen([&](const CVYKTime&, VLog::eSeverity severity, const std::string&) {
        if (severity == VLog::Error)
            ++failedLoads;
    });
    // The time taken covers the constructor, the one second of sleep and the destructor at the
    // closing brace. The limit of 2 seconds therefore leaves less than one second for stopping the
    // watcher.
    const auto start = std::chrono::steady_clock::now();
    {
        CProjectSettings project(TRUE, 0);
        // Drops the error from the constructor's own load, so that the count belongs to the
        // watcher.
        failedLoads = 0;
        ASSERT_TRUE(console.Set());
        std::this_thread::sleep_for(1s);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The listener refers to the local counter and must be cut off before that goes out of scope.
    connection.disconnect();
    VLog::SetFlags(flags);
    // No load succeeded, so nothing has cleared the event; it is reset here by hand.
    vyk::kernel::ResetEvent(console.GetHandle());
    // A few tries with growing pauses, no spinning, and a prompt end.
    EXPECT_GE(failedLoads.load(), 2);
    // Fixed pauses of 100 ms would give about ten tries in the second, so the upper limit fails if
    // the pauses do not grow.
    EXPECT_LE(failedLoads.load(), 5);
    EXPECT_LT(elapsed, 2s);
}

} // namespace
