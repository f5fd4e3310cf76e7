/*
 * Traces a help request from its identifier to the browser: a map turns the identifier into a page
 * name, the launcher joins it to the base address, writes a small HTML file that redirects there
 * and hands that file to an opener. The fixture sets the runtime folder and base address through
 * environment variables and replaces the opener with a recorder, so both must be in place before a
 * request is made. Other tests cover which folder may hold the file, the launcher installed for
 * F1, and the message shown when opening fails.
 */
#include "core/desktop_helpers.h"
#include "platform/gui/cdialog.h"
#include "ui/html_help.h"

#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A map with one entry of each kind the tests need: a dialog resource, a menu position and a
// command. It counts its Init calls so that a test can see the launcher make that call.
class SampleMap : public Vyk::html_help::HelpMapMFC
{
public:
    explicit SampleMap(std::string defaultPage) : m_default(std::move(defaultPage)) {}
    void Init() override
    {
        ++inits;
        // The tests reach this entry as 0x20000 + 130 = 0x20082.
        MapResource(130, "Settings");
        // The key 2 is the position of a top-level menu, counted from 0. A command without an
        // entry of its own gets this page when it sits in that menu.
        MapCommand(2, "Menu2");
        MapCommand(32801, "Own entry");
    }
    // With an empty default, an identifier without an entry has no page and nothing is opened.
    std::string GetDefaultPage() override { return m_default; }
    int inits = 0;

private:
    std::string m_default;
};

std::string ReadFile(const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty string, so a missing redirect file shows up as a
    // failed comparison and not as an exception.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A private runtime folder for the redirect file and a recording opener.
class HelpLauncherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and test name keep parallel runs and different tests out of each other's
        // folder.
        m_dir =
            std::filesystem::temp_directory_path() / ("vyk-help-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        // The mode is set explicitly because a new folder's mode depends on the umask, and the
        // launcher passes over a runtime folder that is open to others.
        chmod(m_dir.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
        setenv("VYK_HELP_BASE_URL", "http://help.test:8280", 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("VYK_HELP_BASE_URL");
        // The error_code form does not throw when removal fails. Links made by the tests are
        // removed as links, so one pointing back at this folder does no harm.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::unique_ptr<Vyk::html_help::HelpLauncherMFC> MakeLauncher(std::shared_ptr<SampleMap> map)
    {
        auto launcher = std::make_unique<Vyk::html_help::HelpLauncherMFC>(std::move(map));
        // The opener captures the fixture, so the launcher must not be used after the test ends.
        // Returning true reports success and keeps the failure message away.
        launcher->SetOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        return launcher;
    }
    std::string Redirect() const { return ReadFile(m_dir / "help_jumper.html"); }

    std::filesystem::path m_dir;
    // Holds what the opener was given: the address of the local redirect file, not that of the
    // help page.
    std::vector<std::string> opened;
};
} // namespace

TEST_F(HelpLauncherTest, ResourceIdentifierOpensItsPageBelowTheBase)
{
    auto map = std::make_shared<SampleMap>("");
    auto launcher = MakeLauncher(map);
    // Constructing the launcher has already run Init, once.
    EXPECT_EQ(map->inits, 1);
    // The variable has no slash at its end; the launcher adds one so that the page path can follow
    // directly.
    EXPECT_EQ(launcher->GetBaseUrl(), "http://help.test:8280/");
    launcher->ShowTopic(0x20082);
    ASSERT_EQ(opened.size(), 1u);
    // Parsing the address back to a local path keeps the comparison free of how the file URL is
    // encoded.
    EXPECT_EQ(QUrl(QString::fromStdString(opened[0])).toLocalFile().toStdString(),
              (m_dir / "help_jumper.html").string());
    EXPECT_EQ(Redirect(), "<html><meta http-equiv=\"refresh\" content=\"0; "
                          "url=http://help.test:8280/Zelvo Help/Page/EN/Settings\"></html>\n");
    struct stat info;
    ASSERT_EQ(stat((m_dir / "help_jumper.html").c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(HelpLauncherTest, MenuFallbackDefaultPageAndNothing)
{
    QMainWindow window;
    for (int i = 0; i < 3; ++i)
        window.menuBar()->addMenu(QStringLiteral("Menu %1").arg(i));
    QMenu* third = window.menuBar()->actions()[2]->menu();
    QMenu* sub = third->addMenu(QStringLiteral("More"));
    // The command identifier is stored as the action's data. This action lies one level below the
    // third menu, so the search has to go down into submenus and still report position 2.
    sub->addAction(QStringLiteral("Deep"))->setData(32900u);
    sub->addAction(QStringLiteral("Own"))->setData(32801u);
    window.menuBar()->actions()[0]->menu()->addAction(QStringLiteral("Open"))->setData(32000u);
    // The menu search starts from this registered window, so it must be unregistered before the
    // local window is destroyed.
    gui::SetMainWindow(&window);

    auto map = std::make_shared<SampleMap>("Start");
    // No launcher is made for this map, so the test has to fill it itself.
    map->Init();
    // 0x10000 marks a command. 32900 has no entry, is found below position 2, and so takes the
    // entry with key 2.
    EXPECT_EQ(map->FindPage(0x10000 | 32900), "Menu2");     // submenu of position 2
    EXPECT_EQ(map->FindPage(0x10000 | 32801), "Own entry"); // its own entry first
    EXPECT_EQ(map->FindPage(0x10000 | 32000), "Start");     // position 0 has no entry
    EXPECT_EQ(map->FindPage(0x10000 | 40000), "Start");     // in no menu
    EXPECT_EQ(map->FindPage(0x20000 | 999), "Start");       // a dialog without entry
    EXPECT_EQ(Vyk::html_help::FindMenuPosition(32900), 2);
    gui::SetMainWindow(nullptr);
    EXPECT_EQ(Vyk::html_help::FindMenuPosition(32900), -1);

    auto silent = MakeLauncher(std::make_shared<SampleMap>(""));
    // The same unknown dialog as above, now with an empty default: no page, so the opener is not
    // called.
    silent->ShowTopic(0x20000 | 999);
    EXPECT_TRUE(opened.empty());
}

TEST_F(HelpLauncherTest, PageNamesKeepBlanksAndCannotBreakTheAttribute)
{
    auto launcher = MakeLauncher(std::make_shared<SampleMap>(""));
    launcher->ShowPage("Display Manager");
    // Unescaped, the quote would end the content attribute and the rest would become markup of its
    // own.
    launcher->ShowPage("a\"><script>&");
    ASSERT_EQ(opened.size(), 2u);
    // Two requests leave one file holding the second address.
    EXPECT_EQ(Redirect(), "<html><meta http-equiv=\"refresh\" content=\"0; url=http://help.test:8280/Zelvo "
                          "Help/Page/EN/a&quot;&gt;&lt;script&gt;&amp;\"></html>\n");
    // Blanks stay as they are in the redirect file; the message tests below expect %20 instead, as
    // there the address is shown to the user.
    EXPECT_EQ(Vyk::html_help::RedirectPage("x/Display Manager"),
              "<html><meta http-equiv=\"refresh\" content=\"0; url=x/Display Manager\"></html>\n");
    // An empty page name is no request: the count stays at 2.
    launcher->ShowPage("");
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(HelpLauncherTest, ALinkInPlaceOfTheFileIsReplacedNotFollowed)
{
    const std::filesystem::path victim = m_dir / "victim.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // launcher runs.
    std::ofstream(victim) << "keep";
    // The link has the very name the launcher writes to. Writing through it would overwrite the
    // target's "keep".
    std::filesystem::create_symlink(victim, m_dir / "help_jumper.html");
    auto launcher = MakeLauncher(std::make_shared<SampleMap>(""));
    launcher->ShowPage("Settings");
    EXPECT_EQ(ReadFile(victim), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(m_dir / "help_jumper.html"));
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(HelpLauncherTest, AFolderOfAnotherUserIsRefusedAndNothingOpens)
{
    // The runtime folder is not private: the launcher falls back to its own
    // vyk-<uid> folder under TMPDIR, and refuses that one when it is not the
    // user's own.
    chmod(m_dir.c_str(), 0777);
    // Placed inside the test folder so that TearDown removes it too.
    const std::filesystem::path tmp = m_dir / "tmp";
    std::filesystem::create_directories(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    const std::filesystem::path own = tmp / ("vyk-" + std::to_string(getuid()));
    // The call also creates the folder, as the stat below relies on.
    EXPECT_EQ(Vyk::html_help::HelpRedirectFolder(), own.string());
    struct stat info;
    ASSERT_EQ(stat(own.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // This works on an empty folder, and asking for the folder has put nothing into it.
    std::filesystem::remove(own);
    std::filesystem::create_symlink(m_dir, own); // a link is no folder of one's own
    EXPECT_EQ(Vyk::html_help::HelpRedirectFolder(), "");
    auto launcher = MakeLauncher(std::make_shared<SampleMap>(""));
    // Without a folder there is no redirect file, and so nothing to hand to the opener.
    launcher->ShowPage("Settings");
    EXPECT_TRUE(opened.empty());
    unsetenv("TMPDIR");
}

TEST_F(HelpLauncherTest, F1OfADialogOpensItsPage)
{
    std::shared_ptr<Vyk::html_help::HelpLauncherMFC> launcher = MakeLauncher(std::make_shared<SampleMap>(""));
    Vyk::html_help::InstallHelpLauncher(launcher);
    CDialog dialog(130);
    gui::RequestHelp(gui::kHelpIdResource + dialog.GetTemplateId()); // what F1 on the dialog asks
    // Uninstalling first makes the next request reach no launcher, so the count stays at 1. It
    // also drops a launcher whose opener refers to this fixture.
    Vyk::html_help::InstallHelpLauncher(nullptr);
    gui::RequestHelp(gui::kHelpIdResource + 130);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(Redirect().find("Zelvo Help/Page/EN/Settings"), std::string::npos);
}

// Where no browser can be started (no opener on the PATH; the offscreen
// platform has none either) the desktop's open fails: the message says so in
// the user's words and gives the page's address as a browser takes it
// (blanks encoded). A redirect file that cannot be written is said too.
TEST_F(HelpLauncherTest, AnOpenThatFailsIsSaidWithTheAddress)
{
    std::vector<std::string> messages;
    SetMessageBoxFunction([&messages](const CString& text, UINT) {
        messages.push_back(text.Str());
        return IDOK;
    });
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    const std::filesystem::path empty = m_dir / "no-programs";
    std::filesystem::create_directories(empty);
    setenv("PATH", empty.c_str(), 1);
    // Made without MakeLauncher, so it keeps its built-in opener and the failure is a real one.
    Vyk::html_help::HelpLauncherMFC launcher(std::make_shared<SampleMap>(""));
    launcher.ShowTopic(0x20082);
    // Restored before the assertions, since a failing ASSERT would leave the test with the changed
    // PATH.
    setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "No web browser is set up on this computer; the help page is at "
                           "http://help.test:8280/Zelvo%20Help/Page/EN/Settings");

    // Now both places for the file are ruled out: the runtime folder is open to others and the
    // fallback folder is a link.
    chmod(m_dir.c_str(), 0777);
    const std::filesystem::path tmp = m_dir / "tmp";
    std::filesystem::create_directories(tmp);
    std::filesystem::create_symlink(m_dir, tmp / ("vyk-" + std::to_string(getuid())));
    setenv("TMPDIR", tmp.c_str(), 1);
    auto refused = MakeLauncher(std::make_shared<SampleMap>(""));
    refused->ShowPage("Display Manager");
    unsetenv("TMPDIR");
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find("help_jumper.html"), std::string::npos) << messages[1];
    EXPECT_NE(messages[1].find(" The help page is at http://help.test:8280/Zelvo%20Help/Page/EN/Display%20Manager"),
              std::string::npos)
        << messages[1];
    // The function refers to the local messages vector and must not outlive it.
    SetMessageBoxFunction(nullptr);
}

TEST(HelpBaseUrlTest, EnvironmentOrTheLocalDefault)
{
    unsetenv("VYK_HELP_BASE_URL");
    EXPECT_EQ(Vyk::html_help::HelpBaseUrl(), "http://localhost:8280/");
    setenv("VYK_HELP_BASE_URL", "https://docs.example/help/", 1);
    // A value that already ends in a slash gets no second one.
    EXPECT_EQ(Vyk::html_help::HelpBaseUrl(), "https://docs.example/help/");
    unsetenv("VYK_HELP_BASE_URL");
}
