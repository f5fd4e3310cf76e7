/*
 * Checks how a CServerState turns local paths into \\host\share\rest texts, and which shares it
 * makes, finds and removes on the way. The fixture installs a counting share service and gives the
 * state a fixed host name and folders that exist on disk. Tests drive the state, then look at the
 * rewritten text, the calls the service recorded and the lines in the server message log. With a
 * configured share a path is just rewritten; without one, the first path in a folder makes its
 * share. Installed service, log and environment variable outlive a test, so SetUp and TearDown
 * reset them.
 */
#include "server/file_sharing.h"
#include "server/server_state.h"
#include "server/tests/server_test_support.h"

#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

namespace stdfs = std::filesystem;

// A project folder Harbour with LineData and GridData\Area1 in a temp folder,
// a fresh bookkeeping share table that counts its calls, dynamic shares.
class ServerSharesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStringResource(CServerState::kShareNamePatternId, "%s_%s");
        ::unsetenv("VYK_SHARE_SERVICE"); // other tests of this program turn sharing off
        service = std::make_shared<server_test::CountingShareService>();
        previous = vyk::net::SetShareService(service);
        project = root.Path() / "Harbour";
        // The folders must be on disk: a share for a missing folder is refused with an error
        // message.
        stdfs::create_directories(project / "LineData");
        stdfs::create_directories(project / "GridData" / "Area1");
        state.SetHostName("survey1");
        state.SetProjectFolders(CString(project.string()), CString((project / "GridData").string()));
        // The log is shared by the tests of this process; old lines would spoil the exact counts
        // below.
        ClearServerMessages();
    }
    void TearDown() override
    {
        vyk::net::SetShareService(previous);
        ::unsetenv("VYK_SHARE_SERVICE");
    }

    CString Unc(const std::string& path)
    {
        // BuildUncPath rewrites in place. At most 259 characters are copied into the zeroed
        // buffer, so a NUL remains at the end. The bool result is dropped, since a path that was
        // not rewritten comes back as it was.
        char buffer[260] = {};
        std::strncpy(buffer, path.c_str(), sizeof buffer - 1);
        state.BuildUncPath(buffer, sizeof buffer);
        return CString(buffer);
    }

    // Declared first and so destroyed last: the folder stays on disk until the state and the
    // service are gone.
    server_test::TempFolder root{"shares"};
    stdfs::path project;
    std::shared_ptr<server_test::CountingShareService> service;
    std::shared_ptr<vyk::net::IShareService> previous;
    CServerState state;
};

TEST_F(ServerSharesTest, ConfiguredShareRewritesPathsBelowItsFolder)
{
    state.SetShare("Proj", "D:\\Data");
    struct Case
    {
        const char* path;
        const char* unc;
    } cases[] = {
        {"D:\\Data\\Proj7\\Lines\\L1.db", "\\\\survey1\\Proj\\Proj7\\Lines\\L1.db"},
        {"D:\\Data\\L2.db", "\\\\survey1\\Proj\\L2.db"},
        {"E:\\Other\\L3.db", "E:\\Other\\L3.db"},
        // Only whole path components match the share path.
        {"D:\\DataOld\\x.db", "D:\\DataOld\\x.db"},
        {"d:\\data\\L4.db", "d:\\data\\L4.db"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Unc(c.path), c.unc) << c.path;
    // With a share configured, no path leads to an Add call, not even those outside its folder.
    EXPECT_EQ(service->adds, 0);
}

// The slash at the end of the configured folder makes no difference, and the slashes in the rest
// of the path turn into backslashes.
TEST_F(ServerSharesTest, ConfiguredShareOfALinuxFolderGivesBackslashes)
{
    state.SetShare("Proj", "/srv/data/");
    EXPECT_EQ(Unc("/srv/data/Proj7/Lines/L1.db"), "\\\\survey1\\Proj\\Proj7\\Lines\\L1.db");
    // Begins with the same letters as /srv/data, but "database" is another component, so the path
    // stays local.
    EXPECT_EQ(Unc("/srv/database/L1.db"), "/srv/database/L1.db");
    CString path = "/srv/data/L2.db";
    EXPECT_TRUE(state.ToUncPath(path));
    EXPECT_EQ(path, "\\\\survey1\\Proj\\L2.db");
}

TEST(PathInFolder, WholeComponentsOnly)
{
    struct Case
    {
        const char* path;
        const char* folder;
        bool inside;
        const char* rest;
    } cases[] = {
        {"D:\\Data\\x", "D:\\Data", true, "x"},
        {"D:\\Data", "D:\\Data", true, ""},
        {"D:\\Data\\a\\b\\", "D:\\Data\\", true, "a\\b"},
        {"D:\\DataOld\\x", "D:\\Data", false, ""},
        {"D:\\Dat", "D:\\Data", false, ""},
        {"/srv/data/x", "/srv/data", true, "x"},
        {"C:\\x", "C:\\", true, "x"},
        {"anything", "", false, ""},
    };
    for (const auto& c : cases) {
        CString rest;
        EXPECT_EQ(IsPathInFolder(c.path, c.folder, &rest), c.inside) << c.path << " in " << c.folder;
        if (c.inside) {
            EXPECT_EQ(rest, c.rest) << c.path;
        }
    }
}

TEST_F(ServerSharesTest, DynamicSharesAreMadeOncePerFolder)
{
    const std::string lineData = (project / "LineData").string();
    EXPECT_EQ(Unc(lineData + "/L1.db"), "\\\\survey1\\Harbour_LineData\\L1.db");
    EXPECT_EQ(Unc(lineData + "/L2.db"), "\\\\survey1\\Harbour_LineData\\L2.db");
    // Two files in one folder cost one Add; the second path finds the share made for the first.
    EXPECT_EQ(service->adds, 1);
    const std::string created = "[I] Created share 'Harbour_LineData' for folder '" + lineData + "'";
    EXPECT_EQ(server_test::CountMessages(created), 1);

    // A folder below the grid folder keeps GridData in its share name, between the project and its
    // own name.
    EXPECT_EQ(Unc((project / "GridData" / "Area1" / "g.grd").string()), "\\\\survey1\\Harbour_GridData_Area1\\g.grd");

    const std::string missing = (project / "Missing").string();
    EXPECT_EQ(Unc(missing + "/x.db"), CString(missing + "/x.db"));
    EXPECT_EQ(server_test::CountMessages("[E] Folder '" + missing + "' does not exist. Unable to create share"), 1);
    // LineData and Area1 make two. The missing folder was turned down before the service was
    // asked, and its path stayed local.
    EXPECT_EQ(service->adds, 2);
}

TEST_F(ServerSharesTest, ShareNamesOfFolders)
{
    EXPECT_EQ(state.MakeShareName("D:\\Projects\\Harbour\\Database"), "Harbour_Database");
    state.SetProjectFolders("D:\\Projects\\Harbour", "D:\\Projects\\Harbour\\GridData");
    // Pattern %s_%s with three parts: below the grid folder set above, the first part is Harbour
    // and the second GridData_Area1.
    EXPECT_EQ(state.MakeShareName("D:\\Projects\\Harbour\\GridData\\Area1"), "Harbour_GridData_Area1");
    EXPECT_EQ(state.MakeShareName("D:\\Projects\\Harbour\\GridData"), "Harbour_GridData");
}

// The project folder's share is named Harbour alone, without the two-part pattern. A file directly
// in that folder uses it, and a second CreateProjectShare adds nothing.
TEST_F(ServerSharesTest, ProjectShareKeepsItsOwnName)
{
    state.CreateProjectShare();
    EXPECT_EQ(state.FindShareName(CString(project.string())), "Harbour");
    EXPECT_EQ(Unc((project / "Harbour.prj").string()), "\\\\survey1\\Harbour\\Harbour.prj");
    state.CreateProjectShare();
    EXPECT_EQ(service->adds, 1);
}

TEST_F(ServerSharesTest, ExistingShareIsUsedButNeverRemoved)
{
    const std::string lineData = (project / "LineData").string();
    // Goes straight to the service, so the state has no part in making this share, as if another
    // program had.
    ASSERT_EQ(service->Add("Harbour_LineData", lineData, "another program"), vyk::net::ShareAddResult::Created);
    EXPECT_EQ(Unc(lineData + "/L1.db"), "\\\\survey1\\Harbour_LineData\\L1.db");
    EXPECT_EQ(server_test::CountMessages("[I] Share 'Harbour_LineData' for folder '" + lineData + "' already exists"), 1);
    EXPECT_EQ(state.FindShareName(CString(lineData)), "Harbour_LineData");

    // The count is 0 and the service gets no Remove call, yet the state forgets the folder: its
    // list is empty afterwards while the share itself still stands.
    EXPECT_EQ(state.RemoveShares(), 0);
    EXPECT_TRUE(service->removed.empty());
    EXPECT_TRUE(service->Find("Harbour_LineData").has_value());
    EXPECT_TRUE(state.GetSharedFolders().empty());
}

TEST_F(ServerSharesTest, RemoveSharesRemovesWhatThisRunMadeProjectFirst)
{
    stdfs::create_directories(project / "Database");
    state.CreateProjectShare();
    ASSERT_FALSE(state.CreateShare(CString((project / "LineData").string())).IsEmpty());
    ASSERT_FALSE(state.CreateShare(CString((project / "Database").string())).IsEmpty());
    ASSERT_FALSE(state.CreateShare(CString((project / "GridData" / "Area1").string())).IsEmpty());
    EXPECT_EQ(state.GetSharedFolders().size(), 4u);

    // Four shares go but the result is 3: the project share is not in the count. The removed list
    // shows the order, project first and then the others as they were created.
    EXPECT_EQ(state.RemoveShares(), 3);
    const std::vector<std::string> expected{"Harbour", "Harbour_LineData", "Harbour_Database", "Harbour_GridData_Area1"};
    EXPECT_EQ(service->removed, expected);
    EXPECT_TRUE(state.GetSharedFolders().empty());
    std::vector<vyk::net::ShareInfo> left;
    // Asks the table itself, since the removed list records calls and not whether they worked.
    service->List(left);
    EXPECT_TRUE(left.empty());
}

TEST_F(ServerSharesTest, SetUpSharesRemovesOnlyOurOwnLeftovers)
{
    // The third argument is the share comment, which tells the state's own leftovers from the
    // share of someone else. The old folders differ from the present ones and that does not save a
    // share from removal.
    service->Add("Harbour_LineData", "/old/LineData", "Brimlode");
    service->Add("Harbour", "/old", "Brimlode");
    service->Add("Harbour_Database", "/elsewhere", "someone else");
    state.SetUpShares();
    EXPECT_FALSE(service->Find("Harbour_LineData").has_value());
    EXPECT_FALSE(service->Find("Harbour").has_value());
    EXPECT_TRUE(service->Find("Harbour_Database").has_value());
    EXPECT_EQ(server_test::CountMessages("[I] Successfully removed previous share 'Harbour_LineData'"), 1);
    EXPECT_EQ(server_test::CountMessages("[I] Successfully removed previous share 'Harbour'"), 1);
}

TEST_F(ServerSharesTest, ConfiguredHostNameWinsOverTheComputers)
{
    EXPECT_EQ(state.GetHostName(), "survey1");
    state.SetHostName("");
    // One byte less than the zeroed buffer is offered, so a cut name still ends in a NUL.
    char name[256] = {};
    ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
    EXPECT_EQ(state.GetHostName(), name);
}

TEST_F(ServerSharesTest, BookkeepingBackendSaysSoOnceAndUncTextsStillGoOut)
{
    const std::string lineData = (project / "LineData").string();
    EXPECT_EQ(Unc(lineData + "/L1.db"), "\\\\survey1\\Harbour_LineData\\L1.db");
    EXPECT_EQ(Unc((project / "GridData" / "Area1" / "a.grd").string()), "\\\\survey1\\Harbour_GridData_Area1\\a.grd");
    // Two shares were made above, but the message is expected once and not per share.
    EXPECT_EQ(server_test::CountMessages(
                  "[E] File sharing is not available on this computer; shares are recorded but not served"),
              1);
}

TEST_F(ServerSharesTest, SharingTurnedOffOnPurposeIsNoError)
{
    ::setenv("VYK_SHARE_SERVICE", "none", 1);
    // The variable was set after SetUp installed the service, so it has to take effect when the
    // share is made. The UNC text is the same as with sharing on; the message is an [I] line in
    // place of the [E] one.
    EXPECT_EQ(Unc((project / "LineData").string() + "/L1.db"), "\\\\survey1\\Harbour_LineData\\L1.db");
    EXPECT_EQ(server_test::CountMessages("[I] File sharing is turned off; shares are recorded but not served"), 1);
    EXPECT_FALSE(server_test::HasMessageStartingWith("[E]"));
}

TEST_F(ServerSharesTest, RewriteStaysWithinItsBuffer)
{
    state.SetShare("Proj", "D:\\Data");
    // A record of 20 bytes cannot hold the UNC text: the local path stays and
    // the bytes after the record are untouched.
    char record[32];
    std::memset(record, 'Z', sizeof record);
    std::strcpy(record, "D:\\Data\\A\\L1.db");
    // \\survey1\Proj\A\L1.db has 22 characters and needs 23 bytes with its NUL. The local path has
    // 15 and fits.
    EXPECT_FALSE(state.BuildUncPath(record, 20));
    EXPECT_STREQ(record, "D:\\Data\\A\\L1.db");
    EXPECT_EQ(record[31], 'Z');
    // 260 characters or more do not fit a path buffer.
    std::string longPath = "D:\\Data\\" + std::string(240, 'a') + "\\f.db";
    char buffer[400] = {};
    std::strcpy(buffer, longPath.c_str());
    // The local path has 8 + 240 + 5 = 253 characters. Its UNC text has 14 for \\survey1\Proj, 1
    // for the separator, 240 and 5, so exactly 260, the first length refused. The buffer of 400
    // would have had room.
    EXPECT_FALSE(state.BuildUncPath(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), longPath);
    // Without a NUL inside the record nothing is read past it.
    char unterminated[8];
    std::memset(unterminated, 'D', sizeof unterminated);
    EXPECT_FALSE(state.BuildUncPath(unterminated, sizeof unterminated));
}

// AddShare answers 0 for a refused folder or name, 1 for a new share and 2 for one that exists.
// Names match without regard to case: "x" finds and removes the share added as "X". A second
// removal returns false.
TEST_F(ServerSharesTest, FileSharingAnswers)
{
    CFileSharing sharing("Brimlode");
    const std::string folder = (project / "LineData").string();
    EXPECT_EQ(sharing.AddShare("", "x"), 0);
    EXPECT_EQ(sharing.AddShare(CString(folder), ""), 0);
    EXPECT_EQ(sharing.AddShare(CString(folder), "X"), 1);
    EXPECT_EQ(sharing.AddShare(CString(folder), "x"), 2);
    EXPECT_EQ(sharing.AddShare(CString(folder), "../x"), 0);
    EXPECT_EQ(sharing.GetShareComment("X").value_or("none"), "Brimlode");
    EXPECT_TRUE(sharing.RemoveShare("x"));
    EXPECT_FALSE(sharing.RemoveShare("x"));
}

} // namespace
