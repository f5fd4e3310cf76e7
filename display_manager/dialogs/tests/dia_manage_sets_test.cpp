#include "platform/gui/window_frame.h"
#include "core/fs_paths.h"
#include "display_manager/dialogs/dia_manage_sets.h"
#include "display_manager/dm_strings.h"
#include "display_manager/set_storage.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/tests/desktop_font.h"
#include "platform/gui/tests/thick_frame.h"
#include "platform/mfc/carchive.h"
#include "platform/mfc/cfile.h"
#include "settings/project_file.h"
#include "settings/project_settings.h"
#include "settings/vyk_registry.h"
#include "ui/grid/v_grid_ctrl.h"
#include "ui/label.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QtCore/QDeadlineTimer>
#include <QtGui/QFontInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>

namespace dia_manage_sets_test {

struct sShownBox
{
    CString text;
    CString caption;
    UINT style;
};

class DiaManageSetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        m_dir = std::filesystem::temp_directory_path() /
                ("vyk-managesets-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(m_dir);
        ::setenv("VYK_REGISTRY_FILE", (m_dir / "registry.sqlite3").c_str(), 1);
        RegisterDisplayManagerStringResources();
        m_sets = CString(SystemPathToAnsi(m_dir.string()).c_str()) + "\\Settings\\Display";
        SetDmMessageFunction([this](const CString& text, const CString& caption, UINT style, QWidget*) {
            m_boxes.push_back({text, caption, style});
            if (m_answers.empty())
                return IDYES;
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        });
    }
    void TearDown() override
    {
        SetDmMessageFunction(nullptr);
        dm::CDiaManageSets::SetFolderChooser(nullptr);
        dm::CDiaManageSets::SetFolderOpener(nullptr);
        ::unsetenv("VYK_REGISTRY_FILE");
        std::error_code error;
        std::filesystem::remove_all(m_dir, error);
    }

    void MakeSet(const CString& name, int displays = 1)
    {
        dm::CSet set(name, "C:\\Data\\Template.db", false);
        set.SetUserName("bob");
        for (int i = 0; i < displays; ++i) {
            CString title;
            title.Format("Screen%d", i);
            set.AddOrUpdateDisplay(dm::CDisplay(12, title, true, true));
        }
        ASSERT_TRUE(set.Save(m_sets, true));
    }
    std::unique_ptr<dm::CDiaManageSets> Open(const char* active, dm::CDiaManageSets::SelectSetFunction select = {})
    {
        auto dialog = std::make_unique<dm::CDiaManageSets>(active, m_sets, "", "alice", nullptr, std::move(select));
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }
    static QPushButton* Button(dm::CDiaManageSets& dialog, int id)
    {
        return static_cast<QPushButton*>(dialog.GetDlgItem(id));
    }
    // Clicks a data row's cell (row 0 = first set).
    static void ClickCell(dm::CDiaManageSets& dialog, int row, int column,
                          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QRect rect;
        ASSERT_TRUE(dialog.Grid()->GetCellRect(row + 1, column, rect));
        QTest::mouseClick(dialog.Grid()->viewport(), Qt::LeftButton, modifiers, rect.center());
    }
    // Types a text into a data cell through the grid's own editor and ends with Enter.
    static void TypeIntoCell(dm::CDiaManageSets& dialog, int row, int column, const QString& text)
    {
        // A click on the focused cell may have opened the editor already.
        auto openEditor = [&dialog]() -> QLineEdit* {
            for (QLineEdit* edit : dialog.Grid()->viewport()->findChildren<QLineEdit*>())
                if (edit->isVisible())
                    return edit;
            return nullptr;
        };
        QLineEdit* editor = openEditor();
        if (editor == nullptr) {
            ASSERT_TRUE(dialog.Grid()->EditCell(row + 1, column, 0));
            editor = openEditor();
        }
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The grid is filled again once the editor has gone.
        QApplication::processEvents();
    }
    bool SetFolderExists(const char* name) const
    {
        return std::filesystem::is_directory(m_dir / "Settings" / "Display" / name);
    }

    std::filesystem::path m_dir;
    CString m_sets;
    std::vector<sShownBox> m_boxes;
    std::deque<int> m_answers;
};

TEST_F(DiaManageSetsTest, WithoutSetsTheLabelStandsInForTheGrid)
{
    auto dialog = Open("");
    EXPECT_EQ(dialog->windowTitle(), "Manage Display Sets");
    auto* label = static_cast<Vyk::UI::CLabel*>(dialog->GetDlgItem(dm::CDiaManageSets::kLabel));
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), "No sets defined");
    EXPECT_FALSE(dialog->Grid()->isVisible());
    for (int id : {dm::CDiaManageSets::kRemoveSet, dm::CDiaManageSets::kCloneSet, dm::CDiaManageSets::kExplore,
                   dm::CDiaManageSets::kBackup, dm::CDiaManageSets::kRestore, dm::CDiaManageSets::kOpenClose})
        EXPECT_FALSE(Button(*dialog, id)->isEnabled()) << id;
    EXPECT_TRUE(Button(*dialog, dm::CDiaManageSets::kImport)->isEnabled());
    EXPECT_EQ(Button(*dialog, dm::CDiaManageSets::kOpenClose)->text(), "None");

    // New Set fills the grid and selects the new row.
    Button(*dialog, dm::CDiaManageSets::kNewSet)->click();
    EXPECT_TRUE(dialog->Grid()->isVisible());
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(dialog->Grid()->GetItemText(1, 0), "Untitled Set");
    EXPECT_EQ(dialog->Grid()->GetItemText(1, 3), "alice");
    EXPECT_EQ(dialog->Grid()->GetItemText(1, 4), "<No Displays>");
    EXPECT_EQ(Button(*dialog, dm::CDiaManageSets::kOpenClose)->text(), "Open Set");
    EXPECT_TRUE(dialog->GetSetsChanged());
    EXPECT_TRUE(SetFolderExists("Untitled Set"));
}

TEST_F(DiaManageSetsTest, GridShowsTheSetsAndSelectsTheActiveOne)
{
    MakeSet("Survey", 3);
    MakeSet("Harbour", 0);
    auto dialog = Open("Survey");
    auto* grid = dialog->Grid();
    ASSERT_EQ(grid->GetRowCount(), 3);
    ASSERT_EQ(grid->GetColumnCount(), 5);
    EXPECT_EQ(grid->GetFixedRowCount(), 1);
    EXPECT_EQ(grid->GetFixedColumnCount(), 0);
    const char* headers[] = {"Name", "Description", "Template Db", "Created By", "Remarks"};
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(grid->GetItemText(0, column), headers[column]);
    EXPECT_EQ(grid->GetItemText(1, 0), "Harbour");
    EXPECT_EQ(grid->GetItemText(1, 4), "<No Displays>");
    EXPECT_EQ(grid->GetItemText(2, 0), "Survey");
    EXPECT_EQ(grid->GetItemText(2, 2), "Template.db");
    EXPECT_EQ(grid->GetItemText(2, 4), "3 Displays");
    EXPECT_TRUE(grid->GetCell(2, 0)->IsReadOnly());
    EXPECT_FALSE(grid->GetCell(1, 0)->IsReadOnly());
    EXPECT_TRUE(grid->GetCell(1, 2)->IsReadOnly());

    // The active set is selected at the start.
    EXPECT_EQ(grid->GetFocusCell(), (Vyk::UI::CCellID{2, 0}));
    EXPECT_EQ(Button(*dialog, dm::CDiaManageSets::kOpenClose)->text(), "Close Set");
    EXPECT_FALSE(Button(*dialog, dm::CDiaManageSets::kRemoveSet)->isEnabled());
    EXPECT_FALSE(Button(*dialog, dm::CDiaManageSets::kBackup)->isEnabled());

    ClickCell(*dialog, 0, 1);
    EXPECT_EQ(Button(*dialog, dm::CDiaManageSets::kOpenClose)->text(), "Open Set");
    EXPECT_TRUE(Button(*dialog, dm::CDiaManageSets::kRemoveSet)->isEnabled());
    EXPECT_TRUE(Button(*dialog, dm::CDiaManageSets::kBackup)->isEnabled());
    EXPECT_FALSE(Button(*dialog, dm::CDiaManageSets::kRestore)->isEnabled());
    // Both rows: no single-set commands, and the active set keeps Remove off.
    ClickCell(*dialog, 1, 1, Qt::ControlModifier);
    EXPECT_FALSE(Button(*dialog, dm::CDiaManageSets::kCloneSet)->isEnabled());
    EXPECT_FALSE(Button(*dialog, dm::CDiaManageSets::kRemoveSet)->isEnabled());
    EXPECT_EQ(Button(*dialog, dm::CDiaManageSets::kOpenClose)->text(), "None");
}

// The folder as the running road leaves it: the open start-up set and a
// stored one whose name begins with it. The header stays on top and each
// set shows once, also when the dialog is made before it is shown (as a
// command's modal run does).
TEST_F(DiaManageSetsTest, HeaderStaysAboveTheOpenSetsRow)
{
    MakeSet("Harbour", 1);
    MakeSet("Harbour Approach", 2);
    dm::CDiaManageSets dialog("Harbour", m_sets, "", "alice", nullptr, {});
    dialog.EnsureInitialized();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::processEvents();
    auto* grid = dialog.Grid();
    const char* headers[] = {"Name", "Description", "Template Db", "Created By", "Remarks"};
    auto expectGrid = [&](int selectedRow) {
        ASSERT_EQ(grid->GetRowCount(), 3);
        EXPECT_EQ(grid->GetItemText(1, 0), "Harbour");
        EXPECT_EQ(grid->GetItemText(2, 0), "Harbour Approach");
        for (int column = 0; column < 5; ++column) {
            // What shows at the header's place is the header, and a click there hits it.
            QRect header;
            ASSERT_TRUE(grid->GetCellRect(0, column, header)) << column;
            EXPECT_EQ(header.top(), 0) << column;
            EXPECT_EQ(grid->GetCellFromPt(header.center()), (Vyk::UI::CCellID{0, column}));
            EXPECT_EQ(grid->GetItemText(0, column), headers[column]);
            QRect cell;
            ASSERT_TRUE(grid->GetCellRect(1, column, cell)) << column;
            EXPECT_EQ(grid->GetCellFromPt(cell.center()), (Vyk::UI::CCellID{1, column}));
        }
        const Vyk::UI::CCellRange selected = grid->GetSelectedCellRange();
        EXPECT_EQ(selected.minRow, selectedRow);
        EXPECT_EQ(selected.maxRow, selectedRow);
    };
    expectGrid(1);
    EXPECT_EQ(Button(dialog, dm::CDiaManageSets::kOpenClose)->text(), "Close Set");

    // Refilled and selected while shown: the other set, opened.
    ClickCell(dialog, 1, 0);
    Button(dialog, dm::CDiaManageSets::kOpenClose)->click();
    QApplication::processEvents();
    expectGrid(2);
    EXPECT_EQ(Button(dialog, dm::CDiaManageSets::kOpenClose)->text(), "Close Set");
}

TEST_F(DiaManageSetsTest, InPlaceEditsRenameAndDescribe)
{
    MakeSet("Survey");
    MakeSet("Harbour");
    auto dialog = Open("Survey");
    ClickCell(*dialog, 0, 0);
    TypeIntoCell(*dialog, 0, 0, "a:b");
    EXPECT_TRUE(m_boxes.empty());
    // Byte order: "Survey" now comes first.
    EXPECT_EQ(dialog->Grid()->GetItemText(2, 0), "a_b");
    EXPECT_TRUE(SetFolderExists("a_b"));
    EXPECT_FALSE(SetFolderExists("Harbour"));
    EXPECT_TRUE(dialog->GetSetsChanged());
    EXPECT_EQ(dialog->Grid()->GetFocusCell(), (Vyk::UI::CCellID{2, 0}));

    // Another set's name in other letter case: refused, the old name shows again.
    TypeIntoCell(*dialog, 1, 0, "SURVEY");
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Set Name 'SURVEY' already exists, name must be unique");
    EXPECT_EQ(m_boxes[0].caption, "Display Management");
    EXPECT_EQ(m_boxes[0].style, UINT(MB_OK | MB_ICONWARNING));
    EXPECT_EQ(dialog->Grid()->GetItemText(2, 0), "a_b");
    EXPECT_TRUE(SetFolderExists("a_b"));

    ClickCell(*dialog, 1, 1);
    TypeIntoCell(*dialog, 1, 1, "Harbour approach");
    dm::CSet stored;
    ASSERT_TRUE(stored.Load(m_sets + "\\a_b"));
    EXPECT_EQ(stored.GetDescription(), "Harbour approach");
    EXPECT_EQ(dialog->Grid()->GetItemText(2, 1), "Harbour approach");

    // The open set's name cannot be edited in the grid at all.
    EXPECT_FALSE(dialog->Grid()->EditCell(1, 0, 0));
}

TEST_F(DiaManageSetsTest, OpenSetAsksTheHostAndKeepsTheChoice)
{
    MakeSet("Survey");
    MakeSet("Harbour");
    std::vector<CString> asked;
    auto dialog = Open("Survey", [&asked](const CString& name) {
        asked.push_back(name);
        return false;
    });
    ClickCell(*dialog, 0, 0);
    Button(*dialog, dm::CDiaManageSets::kOpenClose)->click();
    EXPECT_EQ(asked, std::vector<CString>{"Harbour"});
    EXPECT_EQ(dialog->GetActiveSetName(), "Harbour");
    EXPECT_FALSE(dialog->GetActiveSetChanged());
    EXPECT_EQ(Button(*dialog, dm::CDiaManageSets::kOpenClose)->text(), "Close Set");
    EXPECT_TRUE(dialog->Grid()->GetCell(1, 0)->IsReadOnly());
    EXPECT_FALSE(dialog->Grid()->GetCell(2, 0)->IsReadOnly());
}

// Open, Remove, Backup and Clone Set, clicked while a set's Name cell is
// being edited (a click on the cell starts its editor), end the edit and act
// on that set at once, with the click as the event loop delivers it: the
// press, the work it posted, the release. The edit's end took the focus back
// to the grid and refilled it with no set selected for a moment, disabling
// the pressed button: the click was lost and only the next one acted.
TEST_F(DiaManageSetsTest, AClickOnASetButtonWhileANameIsEditedActs)
{
    struct sCase
    {
        int button;
        const char* what;
        std::function<bool()> acted;
    };
    std::vector<CString> opened;
    const auto said = [this](const char* text) {
        return std::any_of(m_boxes.begin(), m_boxes.end(), [text](const sShownBox& box) { return box.text == text; });
    };
    const sCase cases[] = {
        {dm::CDiaManageSets::kOpenClose, "Open Set", [&] { return opened == std::vector<CString>{"Harbour"}; }},
        {dm::CDiaManageSets::kRemoveSet, "Remove Set",
         [&] { return said("Do you really want to remove set 'Harbour'?") && !SetFolderExists("Harbour"); }},
        {dm::CDiaManageSets::kBackup, "Backup Set",
         [&] { return said("Successfully backed up the display set 'Harbour'"); }},
        {dm::CDiaManageSets::kCloneSet, "Clone Set",
         [&] { return said("Successfully cloned set 'Harbour' to set 'Harbour1'") && SetFolderExists("Harbour1"); }},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(m_dir / "Settings");
        MakeSet("Survey");
        MakeSet("Harbour");
        m_boxes.clear();
        opened.clear();
        auto dialog = Open("Survey", [&opened](const CString& name) {
            opened.push_back(name);
            return false;
        });
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog.get(); }, 10000));
        ClickCell(*dialog, dialog->Logic().FindRow("Harbour"), dm::kSetColumnName);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(qobject_cast<QLineEdit*>(editor), nullptr);
        ASSERT_TRUE(dialog->Grid()->isAncestorOf(editor));
        QPushButton* button = Button(*dialog, c.button);
        ASSERT_TRUE(button->isEnabled());
        QTest::mousePress(button, Qt::LeftButton);
        QApplication::processEvents();
        QTest::mouseRelease(button, Qt::LeftButton);
        EXPECT_TRUE(c.acted());
    }
}

TEST_F(DiaManageSetsTest, ImportExploreAndBackupUseTheirHooks)
{
    MakeSet("Survey");
    dm::CSet other("Wreck", "", false);
    ASSERT_TRUE(other.Save(CString(SystemPathToAnsi(m_dir.string()).c_str()) + "\\Other", true));
    std::vector<CString> offered;
    dm::CDiaManageSets::SetFolderChooser([&](CString& folder, const CString& title, QWidget*) {
        offered.push_back(folder);
        EXPECT_EQ(title, "Select Display Settings Folder");
        folder = CString(SystemPathToAnsi(m_dir.string()).c_str()) + "/Other";
        return true;
    });
    std::vector<CString> opened;
    dm::CDiaManageSets::SetFolderOpener([&](const CString& folder) {
        opened.push_back(folder);
        return true;
    });
    auto dialog = Open("");
    Button(*dialog, dm::CDiaManageSets::kImport)->click();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], m_sets);
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_EQ(m_boxes.back().text, "Imported 1 display sets:\n'Wreck'");
    EXPECT_EQ(dialog->Grid()->GetFocusCell(), (Vyk::UI::CCellID{2, 0}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    Button(*dialog, dm::CDiaManageSets::kExplore)->click();
    EXPECT_EQ(opened, std::vector<CString>{m_sets + "\\Wreck"});

    m_boxes.clear();
    EXPECT_FALSE(Button(*dialog, dm::CDiaManageSets::kRestore)->isEnabled());
    Button(*dialog, dm::CDiaManageSets::kBackup)->click();
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1].text, "Successfully backed up the display set 'Wreck'");
    EXPECT_TRUE(Button(*dialog, dm::CDiaManageSets::kRestore)->isEnabled());
}

TEST_F(DiaManageSetsTest, PlacementIsKeptAndTheLayoutFollowsTheSize)
{
    MakeSet("Survey");
    QRect saved;
    {
        auto dialog = Open("");
        auto* help = dialog->GetDlgItem(dm::CDiaManageSets::kHelp);
        const int rightGap = dialog->width() - help->geometry().right();
        const int bottomGap = dialog->height() - help->geometry().bottom();
        const QSize before = dialog->size();
        // The template's size, or less where the screen is smaller.
        const QSize openedShort = gui::MapDialogRect(QRect(0, 0, 535, 198), dialog->font()).size() - before;
        dialog->resize(dialog->width() - 120, dialog->height() - 60);
        // The window system answers the resize with an event.
        QDeadlineTimer deadline(30000);
        while (help->geometry().right() == before.width() - rightGap && !deadline.hasExpired())
            QTest::qWait(5);
        auto* grid = dialog->Grid();
        EXPECT_EQ(dialog->width() - help->geometry().right(), rightGap);
        EXPECT_EQ(dialog->height() - help->geometry().bottom(), bottomGap);
        const QRect templateGrid = gui::MapDialogRect(QRect(12, 18, 512, 108), dialog->font());
        EXPECT_EQ(grid->geometry().width(), templateGrid.width() - openedShort.width() - 120);
        EXPECT_EQ(grid->geometry().height(), templateGrid.height() - openedShort.height() - 60);
        EXPECT_EQ(dialog->GetDlgItem(IDCANCEL)->geometry().left(),
                  gui::MapDialogRect(QRect(6, 176, 50, 16), dialog->font()).left());
        saved = dialog->frameGeometry();
        Button(*dialog, IDCANCEL)->click();
        EXPECT_EQ(dialog->result(), IDCANCEL);
    }
    auto again = Open("");
    EXPECT_EQ(again->frameGeometry().size(), saved.size());
}

// Opened and closed ten times, Manage Display Sets stands where its frame
// was left, whole inside the available area; it used to grow by its frame's
// margins at the second opening.
TEST_F(DiaManageSetsTest, TenOpeningsLeaveTheFrameWhereItWas)
{
    MakeSet("Survey");
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QRect left;
    for (int opening = 0; opening <= 10; ++opening) {
        SCOPED_TRACE(opening);
        // Initialised before it is shown, as DoModal does.
        auto dialog = std::make_unique<dm::CDiaManageSets>("", m_sets, "", "alice", nullptr,
                                                           dm::CDiaManageSets::SelectSetFunction{});
        dialog->EnsureInitialized();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        ASSERT_FALSE(gui::FrameMargins(*dialog).isNull());
        const QRect frame = dialog->geometry().marginsAdded(gui::FrameMargins(*dialog));
        if (opening == 0)
            left = frame;
        EXPECT_EQ(frame, left) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_TRUE(area.contains(frame));
        Button(*dialog, IDCANCEL)->click();
    }
}

// The template is 936 pixels wide: on an 800 pixel wide screen (800x600 in
// the small-screen run) the dialog opens inside the available area, with
// Help and the Remarks column on it.
TEST_F(DiaManageSetsTest, OpensInsideASmallScreen)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The platform's 800x800 screen here; 800x600 in the small-screen run.
    ASSERT_LE(screen->geometry().width(), 800);
    MakeSet("Survey");
    auto dialog = Open("");
    const QRect area = screen->availableGeometry();
    const QRect outer = dialog->frameGeometry();
    EXPECT_TRUE(area.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
    QWidget* help = dialog->GetDlgItem(dm::CDiaManageSets::kHelp);
    EXPECT_TRUE(dialog->rect().contains(help->geometry()));
    QRect remarks;
    ASSERT_TRUE(dialog->Grid()->GetCellRect(0, dm::kSetColumnRemarks, remarks));
    EXPECT_LE(remarks.right(), dialog->Grid()->viewport()->width());
}

// Under a thick window frame (8-pixel borders, a 34-pixel title bar) at a
// 13 pt desktop font the first opening stands whole inside an 800x600
// screen. The fit left out the frame's sides: 16 pixels too wide.
TEST_F(DiaManageSetsTest, UnderAThickFrameTheFirstOpeningIsWholeOnASmallScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The platform's 800x800 screen here; 800x600 in the small-screen run.
    ASSERT_LE(area.width(), 800);
    const gui_testing::DesktopFontScope desktop(13);
    const gui_testing::ThickFrameScope thick;
    MakeSet("Survey");
    auto dialog = Open("");
    const QRect frame = gui_testing::FrameOnceFramed(*dialog);
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height();
}

// At a 16 pt desktop font on an 800x600 screen every button is in sight:
// the set buttons flow into the rows the dialog's width holds, below the
// grid and clear of each other. The first row kept its template places and
// "&Explore..." stood past the dialog's right edge.
TEST_F(DiaManageSetsTest, AtSixteenPointsEveryButtonIsInSightOnASmallScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The platform's 800x800 screen here; 800x600 in the small-screen run.
    ASSERT_LE(area.width(), 800);
    const gui_testing::DesktopFontScope desktop(16);
    MakeSet("Survey");
    MakeSet("Harbour");
    auto dialog = Open("Survey");
    ASSERT_TRUE(area.contains(gui_testing::FrameOnceFramed(*dialog)));
    for (const std::string& fault : gui_testing::ButtonsOutOfSight(*dialog))
        ADD_FAILURE() << fault;
    const QRect grid = dialog->Grid()->geometry();
    std::vector<QRect> placed;
    using Sets = dm::CDiaManageSets;
    const std::vector<int> ids = {Sets::kNewSet, Sets::kRemoveSet, Sets::kCloneSet, Sets::kImport,    Sets::kExplore,
                                  Sets::kOpenClose, Sets::kBackup, Sets::kRestore, int(IDCANCEL), Sets::kHelp};
    for (const int id : ids) {
        QPushButton* button = Button(*dialog, id);
        ASSERT_NE(button, nullptr);
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(dialog->rect().contains(button->geometry()));
        EXPECT_GT(button->y(), grid.bottom());
        EXPECT_GE(button->width(), button->sizeHint().width());
        for (const QRect& other : placed)
            EXPECT_FALSE(other.intersects(button->geometry()));
        placed.push_back(button->geometry());
    }
    EXPECT_GT(grid.height(), 3 * dialog->Grid()->GetRowHeight(0));
}

// The set buttons keep their template places (left edge, size, distance to
// the client bottom) while each lies whole inside the dialog and inside a
// dialog as wide as its screen allows, and flow into new rows only where one
// would leave them. At a client 268 to 278 units wide they flowed though
// every place lay inside ("&Explore..." jumped from 385,231 to 21,266); a
// dialog made wider than its screen at 16 pt kept "&Explore..." past the
// screen's edge.
TEST_F(DiaManageSetsTest, SetButtonsFlowOnlyWhereOneWouldLeaveTheDialogOrTheScreen)
{
    MakeSet("Survey");
    using Sets = dm::CDiaManageSets;
    const struct
    {
        int id;
        QRect units;
    } buttons[] = {{Sets::kNewSet, QRect(12, 132, 48, 16)},    {Sets::kRemoveSet, QRect(64, 132, 48, 16)},
                   {Sets::kCloneSet, QRect(116, 132, 48, 16)}, {Sets::kImport, QRect(168, 132, 48, 16)},
                   {Sets::kExplore, QRect(220, 132, 48, 16)},  {Sets::kOpenClose, QRect(12, 152, 48, 16)},
                   {Sets::kBackup, QRect(64, 152, 48, 16)},    {Sets::kRestore, QRect(116, 152, 48, 16)}};
    const struct
    {
        const char* name;
        qreal points; // 0: the tests' own font
        int clientUnits;
        bool templatePlaces;
    } rows[] = {
        {"the template's width", 0, 535, true},
        {"278 units", 0, 278, true},
        {"273 units: the group box ends at the explore button's edge", 0, 273, true},
        {"268 units: the explore button ends at the dialog's edge", 0, 268, true},
        {"267 units: the explore button would leave the dialog", 0, 267, false},
        {"16 pt, as wide as the template, wider than the screen", 16, 535, false},
    };
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<gui_testing::DesktopFontScope> font;
        if (row.points > 0)
            font.emplace(row.points);
        auto dialog = Open("Survey");
        const int width = gui::MapDialogRect(QRect(0, 0, row.clientUnits, 198), dialog->font()).width();
        dialog->resize(width, dialog->height());
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->width() == width; }, 30000));
        const int dh = dialog->height() - gui::MapDialogRect(QRect(0, 0, 535, 198), dialog->font()).height();
        const QRect inSight(0, 0, std::min(dialog->width(), screenWidth), dialog->height());
        bool templatePlaces = true;
        for (const auto& button : buttons) {
            const QRect placed = dialog->GetDlgItem(button.id)->geometry();
            SCOPED_TRACE(Button(*dialog, button.id)->text().toStdString());
            const QRect place = gui::MapDialogRect(button.units, dialog->font()).translated(0, dh);
            templatePlaces = templatePlaces && placed == place;
            EXPECT_TRUE(inSight.contains(placed));
        }
        EXPECT_EQ(templatePlaces, row.templatePlaces);
    }
}

// At a 13 pt desktop font on an 800x600 screen every row of the grid, the
// header too, holds its font's line: the picture of each cell shows its text
// whole, as tall as the same text drawn with room to spare (rows of the
// scroll arrow's height cut "Tallyvane" to "Tallvvane").
TEST_F(DiaManageSetsTest, AtALargeDesktopFontEveryGridRowShowsItsTextWholeOnASmallScreen)
{
    const gui_testing::DesktopFontScope desktop(13);
    MakeSet("Tallyvane Quay");
    MakeSet("Jetty");
    auto dialog = Open("");
    Vyk::UI::VGridCtrl* grid = dialog->Grid();
    ASSERT_EQ(QFontInfo(grid->font()).pixelSize(), QFontInfo(QApplication::font()).pixelSize());
    const QFontMetrics metrics(grid->font());
    const QImage shown = grid->viewport()->grab().toImage();
    ASSERT_EQ(grid->GetRowCount(), 3);
    for (int row = 0; row < grid->GetRowCount(); ++row) {
        for (int column = 0; column < grid->GetColumnCount(); ++column) {
            const QString text = gui::ToQString(grid->GetItemText(row, column));
            SCOPED_TRACE(text.toStdString());
            QRect cell;
            ASSERT_TRUE(grid->GetCellRect(row, column, cell));
            EXPECT_GE(cell.height(), metrics.height());
            if (text.isEmpty() || metrics.horizontalAdvance(text) + 4 > cell.width())
                continue;
            // Left of the text's margin the cell shows its background.
            const QImage picture = shown.copy(cell);
            const std::pair<int, int> ink = gui_testing::InkRows(picture, picture.pixelColor(0, cell.height() / 2));
            QImage free(cell.width(), 3 * metrics.height(), QImage::Format_RGB32);
            free.fill(Qt::white);
            {
                QPainter painter(&free);
                painter.setFont(grid->font());
                painter.setPen(Qt::black);
                painter.drawText(free.rect().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
            }
            const std::pair<int, int> whole = gui_testing::InkRows(free, Qt::white);
            ASSERT_GE(ink.first, 0);
            EXPECT_EQ(ink.second - ink.first, whole.second - whole.first);
            EXPECT_GT(ink.first, 0);
            EXPECT_LT(ink.second, cell.height() - 1);
        }
    }
}

TEST_F(DiaManageSetsTest, TheProjectGivesTheFolderAndTheAuthor)
{
    const std::filesystem::path project = m_dir / "Harbour";
    std::filesystem::create_directories(project);
    ConsoleGlobalSettings settings;
    ResetConsoleGlobalSettings(settings, 0);
    settings.m_strUserName = "carol";
    const CString path = SystemPathToAnsi((project / "harbour.vkn").string()).c_str();
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        int state = eFileStateCurrent;
        StoreConsoleGlobalSettings(ar, settings, state);
        ar.Close();
    }
    CVYKRegistry(0, 0, HKEY_CURRENT_USER).WriteCString(CProjectSettings::SettingsFileValueName, path);

    dm::CDiaManageSets dialog("", nullptr, {});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    Button(dialog, dm::CDiaManageSets::kNewSet)->click();
    EXPECT_EQ(dialog.Grid()->GetItemText(1, 3), "carol");
    EXPECT_TRUE(std::filesystem::is_directory(project / "Settings" / "Display" / "Untitled Set"));
}

} // namespace dia_manage_sets_test
