/*
 * Drives the file dialog wrapper and the folder browser through the widgets of the underlying
 * QFileDialog: a test shows the dialog, types into its name box and reads the outcome back from
 * the wrapper. The wrapper's message box is replaced by a function that records the text, so a
 * refusal cannot block the run. Qt lists folders in the background, so tests that depend on the
 * listing poll until the expected names arrive.
 */
#include "ui/file_dialogs.h"

#include "core/fs_paths.h"
#include "settings/project_settings.h"
#include "ui/tests/ui_test_support.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>

#include <fstream>

using namespace Vyk::UI;
namespace fs = std::filesystem;

namespace {
// Each test starts with a folder grids holding a.db, b.db, c.db and an empty sub. Two x.db files
// lie outside it, one in the parent and one in a sibling folder, as targets a locked dialog must
// refuse.
class FileDialogTest : public UiRegistryTest
{
protected:
    void SetUp() override
    {
        UiRegistryTest::SetUp();
        folder = m_dir / "grids";
        fs::create_directories(folder / "sub");
        fs::create_directories(m_dir / "other");
        for (const char* name : {"a.db", "b.db", "c.db"})
            std::ofstream(folder / name) << "x";
        std::ofstream(m_dir / "other" / "x.db") << "x";
        std::ofstream(m_dir / "x.db") << "x";
        CVYKFileDialog::SetBoxFunction([this](QWidget*, const CString& text, const CString&, UINT) {
            refusals.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The function set in SetUp captures this fixture and belongs to the class rather than to
        // one dialog, so it is removed before the fixture goes.
        CVYKFileDialog::SetBoxFunction(nullptr);
        UiRegistryTest::TearDown();
    }
    CString Ansi(const fs::path& p) const { return SystemPathToAnsi(p.string()).c_str(); }

    // Types text into the name box and presses Enter.
    static void Enter(QFileDialog* dialog, const QString& text)
    {
        // These object names are those of Qt's own dialog; a native one has no such children. A
        // failed ASSERT returns from this helper only, not from the test.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    static QStringList Shown(QFileDialog* dialog)
    {
        auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
        QStringList names;
        for (int i = 0; view && i < view->model()->rowCount(view->rootIndex()); ++i)
            names << view->model()->index(i, 0, view->rootIndex()).data().toString();
        names.sort();
        return names;
    }
    static bool WaitFor(const std::function<bool()>& condition)
    {
        QElapsedTimer clock;
        clock.start();
        // qWait runs the event loop between checks, which lets the listing arrive; a plain sleep
        // would not. The condition is read once more at the end, so success during the last wait
        // counts.
        while (!condition() && clock.elapsed() < 10000)
            QTest::qWait(10);
        return condition();
    }

    fs::path folder;
    std::vector<CString> refusals;
};
} // namespace

TEST(FileDialogFilterTest, MfcFiltersBecomeQtFilters)
{
    // MFC gives description and pattern in pairs, each part ended by a bar; Qt joins entries with
    // ;; and reads the patterns from the brackets, separated by spaces. "Plain" has no brackets,
    // so its pattern is appended in a pair of them.
    const std::pair<const char*, const char*> cases[] = {
        {"Grids (*.a;*.b)|*.a;*.b|", "Grids (*.a *.b)"},
        {"Databases (*.db)|*.db|All Files (*.*)|*.*|", "Databases (*.db);;All Files (*.*)"},
        {"Plain|*.txt|", "Plain (*.txt)"},
        {"", ""},
    };
    for (const auto& [mfc, qt] : cases)
        EXPECT_EQ(ConvertFileFilter(mfc), QString::fromLatin1(qt)) << mfc;
}

TEST_F(FileDialogTest, PathNameWithExtension)
{
    // "datastatgrid" ends in the right letters but has no dot before them, so the extension is
    // still added; "grid.STATGRID" counts as having it and keeps its case.
    const std::pair<const char*, const char*> cases[] = {
        {"grid", "grid.statgrid"},
        {"grid.statgrid", "grid.statgrid"},
        {"grid.STATGRID", "grid.STATGRID"},
        {"datastatgrid", "datastatgrid.statgrid"},
    };
    for (const auto& [typed, expected] : cases) {
        CVYKFileDialog dialog(FALSE, "statgrid", nullptr, 0, nullptr);
        dialog.SetInitialFolder(Ansi(folder), TRUE);
        QFileDialog* q = dialog.Prepare();
        // With a default suffix Qt would complete "grid" by itself, and GetPathNameWithExtension
        // would have nothing left to add.
        q->setDefaultSuffix(QString()); // the name as typed
        q->show();
        Enter(q, typed);
        EXPECT_FALSE(q->isVisible()) << typed;
        EXPECT_STREQ(dialog.GetPathNameWithExtension(), Ansi(folder / expected)) << typed;
    }
}

TEST_F(FileDialogTest, MultipleSelectionGivesEveryPath)
{
    CVYKFileDialog multi(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, "Databases (*.db)|*.db|");
    multi.SetInitialFolder(Ansi(folder), TRUE);
    QFileDialog* q = multi.Prepare();
    EXPECT_EQ(q->fileMode(), QFileDialog::ExistingFiles);
    q->show();
    ASSERT_TRUE(WaitFor([&] { return Shown(q).size() == 4; })) << Shown(q).join(",").toStdString();
    Enter(q, "\"a.db\" \"b.db\" \"c.db\"");
    EXPECT_FALSE(q->isVisible()) << q->selectedFiles().join(",").toStdString();
    CStringArray paths;
    multi.GetSelectedPaths(paths);
    ASSERT_EQ(paths.GetSize(), 3);
    EXPECT_STREQ(paths[0], Ansi(folder / "a.db"));
    EXPECT_STREQ(paths[2], Ansi(folder / "c.db"));
    EXPECT_NE(CString(paths[0]).Find('\\'), -1);

    CVYKFileDialog single(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, nullptr);
    single.SetInitialFolder(Ansi(folder), TRUE);
    q = single.Prepare();
    q->show();
    ASSERT_TRUE(WaitFor([&] { return Shown(q).size() == 4; }));
    Enter(q, "b.db");
    // paths still holds the three entries from before; a size of 1 shows that the call replaces
    // the contents.
    single.GetSelectedPaths(paths);
    ASSERT_EQ(paths.GetSize(), 1);
    EXPECT_STREQ(paths[0], Ansi(folder / "b.db"));
}

TEST_F(FileDialogTest, FileKindFromTheProjectSettings)
{
    CVYKFileDialog dialog(TRUE, "txt", "c:\\data\\old.txt", 0, "Text|*.txt|");
    // Without project settings the call sets the kind and the navigation flag, while extension,
    // filter and file name stay as constructed.
    dialog.SetFileKind(1, FALSE, TRUE);
    EXPECT_EQ(dialog.GetFileKind(), 1u);
    EXPECT_FALSE(dialog.AllowsNavigation());
    EXPECT_STREQ(dialog.GetDefaultExtension(), "txt");
    EXPECT_STREQ(dialog.GetFilter(), "Text|*.txt|");
    EXPECT_STREQ(dialog.GetFileName(), "c:\\data\\old.txt");

    CProjectSettings settings(FALSE);
    dialog.SetProjectSettings(&settings);
    // The same call with settings present takes folder, extension and filter for kind 1 from them,
    // and the file name loses its folder part.
    dialog.SetFileKind(1, FALSE, TRUE);
    EXPECT_STREQ(dialog.GetInitialFolder(), settings.GetFolderPath(1));
    EXPECT_STREQ(dialog.GetDefaultExtension(), CProjectSettings::GetDefaultExtension(1));
    EXPECT_NE(dialog.GetFilter().Find("*.db"), -1);
    EXPECT_STREQ(dialog.GetFileName(), "old.txt");
}

TEST_F(FileDialogTest, LockedDialogShowsNoWayOutAndRefusesFilesElsewhere)
{
    // The link lies in the allowed folder but leads to other/x.db, so a check of the typed path
    // alone would accept it.
    fs::create_symlink(m_dir / "other" / "x.db", folder / "link.db");
    CVYKFileDialog dialog(TRUE, "db", nullptr, 0, "Databases (*.db)|*.db|");
    dialog.SetInitialFolder(Ansi(folder), FALSE);
    QFileDialog* q = dialog.Prepare();
    q->show();
    ASSERT_TRUE(WaitFor([&] { return Shown(q).size() == 4; })) << Shown(q).join(",").toStdString();
    // sub is absent: a dialog locked to its folder lists the files but not the folders in it.
    EXPECT_EQ(Shown(q), (QStringList{"a.db", "b.db", "c.db", "link.db"}));
    for (const char* name : {"toParentButton", "newFolderButton", "sidebar"}) {
        auto* w = q->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_FALSE(w->isVisible()) << name;
    }
    EXPECT_FALSE(q->findChild<QComboBox*>(QStringLiteral("lookInCombo"))->isEnabled());

    // A folder made while the dialog is open stays hidden.
    fs::create_directories(folder / "later");
    // Made after "later", so once d.db is listed, the absence of "later" means it was filtered out
    // and not that the listing is behind.
    std::ofstream(folder / "d.db") << "x";
    ASSERT_TRUE(WaitFor([&] { return Shown(q).contains("d.db"); }));
    EXPECT_FALSE(Shown(q).contains("later"));

    const QString outside[] = {"..\\x.db", QString::fromStdString((m_dir / "other" / "x.db").string()), "link.db"};
    for (const QString& typed : outside) {
        refusals.clear();
        Enter(q, typed);
        EXPECT_TRUE(q->isVisible()) << typed.toStdString();
        ASSERT_EQ(refusals.size(), 1u) << typed.toStdString();
        EXPECT_STREQ(refusals[0], "The file must be in " + Ansi(folder) + ".");
    }
    Enter(q, "b.db");
    EXPECT_FALSE(q->isVisible());
    EXPECT_STREQ(dialog.GetPathName(), Ansi(folder / "b.db"));
}

TEST_F(FileDialogTest, FolderBrowser)
{
    auto browser = MakeFolderBrowser(Ansi(folder), "Choose the folder", nullptr, FALSE);
    EXPECT_EQ(fs::path(browser->directory().absolutePath().toStdString()), folder);
    EXPECT_EQ(browser->windowTitle(), "Choose the folder");
    EXPECT_EQ(browser->fileMode(), QFileDialog::Directory);
    browser->show();
    // Checked after show, since before it every child reports itself as not visible.
    EXPECT_FALSE(browser->findChild<QWidget*>(QStringLiteral("newFolderButton"))->isVisible());
    auto allowed = MakeFolderBrowser(Ansi(folder), "t", nullptr, TRUE);
    allowed->show();
    EXPECT_TRUE(allowed->findChild<QWidget*>(QStringLiteral("newFolderButton"))->isVisible());
    auto missing = MakeFolderBrowser(Ansi(m_dir / "missing"), "t", nullptr, FALSE);
    EXPECT_EQ(missing->directory().absolutePath(), QDir::homePath());

    // Accepting and cancelling the real call.
    CString chosen = Ansi(folder);
    // BrowseForFolder blocks in its own event loop, so the input is queued beforehand and runs
    // inside that loop.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        Enter(dialog, "sub");
    });
    EXPECT_TRUE(BrowseForFolder(chosen, "t", nullptr, FALSE));
    EXPECT_STREQ(chosen, Ansi(folder / "sub"));

    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
    });
    // Cancelling must leave chosen alone: it still holds sub from the accepted call.
    EXPECT_FALSE(BrowseForFolder(chosen, "t", nullptr, FALSE));
    EXPECT_STREQ(chosen, Ansi(folder / "sub"));
}
