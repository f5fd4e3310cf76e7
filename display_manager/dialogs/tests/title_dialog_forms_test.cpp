/*
 * Drives the dialogs for adding, renaming, cloning and importing a display through their real
 * widgets, then checks the task menu texts. The fixture writes small executable scripts into a
 * temporary folder so that CAvailableDisplays finds the chosen kinds, and replaces the message box
 * with a recorder that answers IDOK. A typical test shows a dialog, types a title, presses a
 * button and reads the result, the recorded boxes and the getters. A refused title leaves the
 * result at 0 and the dialog open, so one dialog can go through several attempts while the boxes
 * add up.
 */
#include "display_manager/dialogs/dia_title_dialogs.h"
#include "display_manager/dialogs/dm_resources.h"
#include "display_manager/tests/dm_test_support.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/resource_tables.h"

#include <QtCore/QTimer>
#include <QtGui/QPalette>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <vector>

namespace {

class TitleDialogForms : public dm_testing::TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        RegisterDisplayManagerResources();
        // The replacement answers at once, so a refused title does not block the test on a modal
        // box. It captures this, so TearDown has to remove it before the fixture is destroyed.
        SetDmMessageFunction([this](const CString& text, const CString&, UINT, QWidget* parent) {
            m_boxes.push_back(text);
            m_parents.push_back(parent);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetDmMessageFunction({});
        TempFolderTest::TearDown();
    }

    // Meets both conditions of CAvailableDisplays for the given kinds: an executable program file
    // and a set offered flag. For {7} it writes EchosounderDisplay plus the program suffix and
    // sets offered[7]; kinds without a file are skipped by Build.
    dm::CAvailableDisplays MakeAvailable(std::initializer_list<int> kinds)
    {
        BYTE offered[DISPLAY_KIND_FLAG_COUNT] = {};
        for (int kind : kinds) {
            const CString name = "Programs\\" + GetDisplayKindProgram(kind, true);
            WriteFile(name.GetString(), "#!/bin/sh\n");
            std::filesystem::permissions(Sys(name.GetString()), std::filesystem::perms::owner_all);
            offered[kind] = 1;
        }
        // The image list may end with this function, because the entries in available hold plain
        // image indexes.
        dm::CCountingImageList images;
        dm::CAvailableDisplays available;
        available.Build(images, offered, Path("Programs"));
        return available;
    }
    static dm::CSet MakeSet(const char* name, std::initializer_list<dm::CDisplay> displays)
    {
        dm::CSet set(name, "", true);
        for (const dm::CDisplay& display : displays)
            set.AddOrUpdateDisplay(display);
        return set;
    }
    // Replaces the content through key events, as a user would; setText would not emit
    // QLineEdit::textEdited. An empty text sends Backspace alone and leaves the field empty.
    static void Type(QLineEdit* edit, const char* text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    // The cast is unchecked, so id has to belong to a push button. click() does nothing on a
    // disabled button.
    static void Press(CDialog& dialog, int id) { static_cast<QPushButton*>(dialog.GetDlgItem(id))->click(); }
    static QString Text(CDialog& dialog, int id) { return static_cast<QLineEdit*>(dialog.GetDlgItem(id))->text(); }

    std::vector<CString> m_boxes;
    // Filled together with m_boxes, so the same index in both describes one message.
    std::vector<QWidget*> m_parents;
};

TEST_F(TitleDialogForms, AddDisplayOffersTheAvailableKindsAndRefusesABadTitleWithTheTitleSelected)
{
    const dm::CAvailableDisplays available = MakeAvailable({1, 7, 12});
    // The two titles differ in case, so the proposal must ignore case to skip number 1 and arrive
    // at Untitled2.
    const dm::CSet set =
        MakeSet("Survey", {dm::CDisplay(12, "Untitled", true, true), dm::CDisplay(12, "untitled1", true, true)});
    CDiaAddDisplay dialog(set, 12, available, false);
    dialog.show();
    ASSERT_TRUE(dialog.IsInitialized());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add Display"));
    QComboBox* kinds = dialog.KindCombo();
    // Kinds 1, 7 and 12 take rows 0, 1 and 2, so the requested kind 12 is preselected at row 2.
    ASSERT_EQ(kinds->count(), 3);
    EXPECT_EQ(kinds->itemText(0), QStringLiteral("Alert Display"));
    EXPECT_EQ(kinds->itemText(1), QStringLiteral("Echosounder Display"));
    EXPECT_EQ(kinds->currentText(), QStringLiteral("Navigation Display"));
    EXPECT_FALSE(kinds->itemIcon(2).isNull());
    EXPECT_EQ(Text(dialog, CDiaAddDisplay::kTitle), QStringLiteral("Untitled2"));
    EXPECT_EQ(dialog.TitleEdit()->selectedText(), QStringLiteral("Untitled2"));
    EXPECT_FALSE(static_cast<QCheckBox*>(dialog.GetDlgItem(CDiaAddDisplay::kLaunch))->isChecked());
    auto* information = static_cast<QLabel*>(dialog.GetDlgItem(CDiaAddDisplay::kInformation));
    EXPECT_TRUE(information->isHidden());
    EXPECT_EQ(information->text(), QStringLiteral("This display is also very beautifull, everybody loves it!"));

    // The proposal follows the kind until the user types.
    kinds->setCurrentIndex(1);
    // Titles are compared per kind: the set has no display of kind 7, so the plain Untitled is
    // free again.
    EXPECT_EQ(Text(dialog, CDiaAddDisplay::kTitle), QStringLiteral("Untitled"));
    Type(dialog.TitleEdit(), "Bri:dge");
    kinds->setCurrentIndex(2);
    EXPECT_EQ(Text(dialog, CDiaAddDisplay::kTitle), QStringLiteral("Bri:dge"));

    Press(dialog, IDOK);
    // 0 is neither IDOK nor IDCANCEL; with the dialog still visible it shows that the press was
    // refused.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "Display name 'Bri:dge\" contains illegal characters. A valid name would be 'Bri_dge'.");
    EXPECT_EQ(m_parents[0], &dialog);
    EXPECT_EQ(dialog.focusWidget(), dialog.TitleEdit());
    EXPECT_EQ(dialog.TitleEdit()->selectedText(), QStringLiteral("Bri:dge"));

    // Row 2 is current again, so the title is checked against kind 12 and clashes with Untitled
    // despite the case.
    Type(dialog.TitleEdit(), "UNTITLED");
    Press(dialog, IDOK);
    EXPECT_EQ(dialog.result(), 0);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1], "Display name 'UNTITLED' already exists for this type. Please select another name.");

    Type(dialog.TitleEdit(), "Bridge");
    static_cast<QCheckBox*>(dialog.GetDlgItem(CDiaAddDisplay::kLaunch))->click();
    Press(dialog, IDOK);
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.GetKind(), 12);
    EXPECT_EQ(dialog.GetTitle(), "Bridge");
    EXPECT_TRUE(dialog.GetLaunch());
}

TEST_F(TitleDialogForms, AddDisplayRunsModallyAndWithoutAnyKindCannotBeConfirmed)
{
    const dm::CAvailableDisplays available = MakeAvailable({7});
    // Kind 12 is requested but has no program here, so the dialog has to fall back to kind 7.
    CDiaAddDisplay dialog(dm::CSet(), 12, available, true);
    // DoModal blocks until the dialog closes, so the input is queued first and runs once the event
    // loop starts. Queued afterwards, it would come too late and the test would hang.
    QTimer::singleShot(0, &dialog, [&] {
        Type(dialog.TitleEdit(), "Sounder");
        Press(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetKind(), 7);
    EXPECT_EQ(dialog.GetTitle(), "Sounder");
    EXPECT_TRUE(dialog.GetLaunch());

    CDiaAddDisplay none(dm::CSet(), 12, dm::CAvailableDisplays(), true);
    none.show();
    EXPECT_EQ(none.KindCombo()->count(), 0);
    EXPECT_FALSE(none.GetDlgItem(IDOK)->isEnabled());
    Press(none, IDCANCEL);
    EXPECT_EQ(none.result(), IDCANCEL);
}

TEST_F(TitleDialogForms, AThemeChangeRefillsTheKindsAndKeepsTheChoice)
{
    const dm::CAvailableDisplays available = MakeAvailable({1, 7, 12});
    CDiaAddDisplay dialog(dm::CSet(), 12, available, true);
    dialog.show();
    dialog.KindCombo()->setCurrentIndex(1);
    Type(dialog.TitleEdit(), "Sounder");
    QPalette palette = dialog.palette();
    palette.setColor(QPalette::Window, Qt::darkGray);
    // A combo box that is cleared and refilled ends up on row 0, so the dialog has to restore row
    // 1. Otherwise GetKind would return 1 instead of 7.
    dialog.setPalette(palette);
    ASSERT_EQ(dialog.KindCombo()->count(), 3);
    EXPECT_EQ(dialog.KindCombo()->currentIndex(), 1);
    EXPECT_FALSE(dialog.KindCombo()->itemIcon(0).isNull());
    EXPECT_EQ(Text(dialog, CDiaAddDisplay::kTitle), QStringLiteral("Sounder"));
    Press(dialog, IDOK);
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.GetKind(), 7);
}

TEST_F(TitleDialogForms, RenameRefusesTheOwnTitleInAnyCaseAndADottedTitle)
{
    const dm::CDisplay bridge(12, "Bridge", false, true);
    const dm::CSet set = MakeSet("Survey", {bridge});
    CDiaEditTitle dialog(set, bridge);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Rename Display"));
    EXPECT_EQ(dialog.TitleEdit()->selectedText(), QStringLiteral("Bridge"));
    const char* expected = "Display name 'Bridge' already exists for this type. Please select another name.";
    // Even the untouched title is refused: the display being renamed is itself in the set and is
    // not left out of the comparison.
    Press(dialog, IDOK);
    Type(dialog.TitleEdit(), "BRIDGE");
    Press(dialog, IDOK);
    // A dot separates the fields of a settings file name. Settings.NavigationDisplay.Bri.dge.xml
    // would split into five fields, where ParseDisplaySettingsFileName takes exactly four.
    Type(dialog.TitleEdit(), "Bri.dge");
    Press(dialog, IDOK);
    EXPECT_EQ(dialog.result(), 0);
    ASSERT_EQ(m_boxes.size(), 3u);
    EXPECT_EQ(m_boxes[0], expected);
    EXPECT_EQ(m_boxes[1], "Display name 'BRIDGE' already exists for this type. Please select another name.");
    EXPECT_EQ(m_boxes[2], "Display name 'Bri.dge\" contains illegal characters. A valid name would be 'Bri_dge'.");
    Type(dialog.TitleEdit(), "");
    Press(dialog, IDOK);
    EXPECT_EQ(m_boxes.back(), "Enter a display title.");
    Type(dialog.TitleEdit(), "Bow");
    Press(dialog, IDOK);
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.GetTitle(), "Bow");
}

TEST_F(TitleDialogForms, CloneProposesClonedFromWithTheSourcesLaunchState)
{
    const dm::CDisplay bridge(12, "Bridge", true, true);
    CDiaCloneDisplay dialog(MakeSet("Survey", {bridge}), bridge);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Clone Display"));
    EXPECT_EQ(Text(dialog, CDiaCloneDisplay::kTitle), QStringLiteral("Cloned From Bridge"));
    auto* launch = static_cast<QCheckBox*>(dialog.GetDlgItem(CDiaCloneDisplay::kLaunch));
    EXPECT_TRUE(launch->isChecked());
    // The box starts checked like the source, so this click clears it, and GetLaunch must return
    // the changed state.
    launch->click();
    Press(dialog, IDOK);
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.GetTitle(), "Cloned From Bridge");
    EXPECT_FALSE(dialog.GetLaunch());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(TitleDialogForms, ImportWithOnlyTheActiveSetShowsNoSetsFoundWithEverythingDisabled)
{
    const dm::CAvailableDisplays available = MakeAvailable({12});
    dm::CSet active = MakeSet("Survey", {dm::CDisplay(12, "Bridge", true, true)});
    // The active set lies in the searched folder too, so the dialog has to leave it out or Survey
    // would be listed.
    ASSERT_TRUE(active.Save(Path("Sets"), true));
    CDiaCloneFromSet dialog(active, available, Path("Sets"));
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Import Display from other set"));
    ASSERT_EQ(dialog.SetCombo()->count(), 1);
    EXPECT_EQ(dialog.SetCombo()->currentText(), QStringLiteral("No Sets Found"));
    EXPECT_FALSE(dialog.SetCombo()->isEnabled());
    EXPECT_FALSE(dialog.DisplayCombo()->isEnabled());
    EXPECT_FALSE(dialog.GetDlgItem(IDOK)->isEnabled());
    EXPECT_EQ(Text(dialog, CDiaCloneFromSet::kTitle), QStringLiteral("Untitled"));
    EXPECT_FALSE(static_cast<QCheckBox*>(dialog.GetDlgItem(CDiaCloneFromSet::kLaunch))->isChecked());
    // Press would do nothing on the disabled button. Calling the handler directly checks that it
    // refuses by itself, without a message.
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(TitleDialogForms, ImportListsEachSetsAvailableDisplaysAndReturnsTheChosenOne)
{
    const dm::CAvailableDisplays available = MakeAvailable({7, 12});
    dm::CSet active = MakeSet("Survey", {dm::CDisplay(12, "Bridge", true, true)});
    ASSERT_TRUE(active.Save(Path("Sets"), true));
    // Offshore has a single display of kind 1, which is not made available above, so it must be
    // listed as a set with nothing to choose.
    for (dm::CSet set : {MakeSet("Harbour", {dm::CDisplay(7, "Quay", true, true), dm::CDisplay(12, "Quay", true, true),
                                             dm::CDisplay(12, "Bridge", true, true)}),
                         MakeSet("Offshore", {dm::CDisplay(1, "Alarms", true, true)})})
        ASSERT_TRUE(set.Save(Path("Sets"), true));

    CDiaCloneFromSet dialog(active, available, Path("Sets"));
    dialog.show();
    QComboBox* sets = dialog.SetCombo();
    QComboBox* displays = dialog.DisplayCombo();
    ASSERT_EQ(sets->count(), 2);
    EXPECT_EQ(sets->currentText(), QStringLiteral("Harbour"));
    // Harbour was given three displays, but Quay, added for kinds 7 and 12, is expected in one
    // row. Bridge comes first although it was added last.
    ASSERT_EQ(displays->count(), 2);
    EXPECT_EQ(displays->itemText(0), QStringLiteral("Bridge"));
    EXPECT_EQ(displays->itemText(1), QStringLiteral("Quay"));
    EXPECT_FALSE(displays->itemIcon(1).isNull());
    EXPECT_TRUE(dialog.GetDlgItem(IDOK)->isEnabled());

    sets->setCurrentIndex(1);
    ASSERT_EQ(displays->count(), 1);
    EXPECT_EQ(displays->currentText(), QStringLiteral("No displays found"));
    EXPECT_FALSE(displays->isEnabled());
    EXPECT_FALSE(dialog.GetDlgItem(IDOK)->isEnabled());
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), 0);

    // Going back to Harbour must replace the placeholder row with its displays and enable OK
    // again.
    sets->setCurrentIndex(0);
    EXPECT_TRUE(dialog.GetDlgItem(IDOK)->isEnabled());
    displays->setCurrentIndex(0);
    // The new title is checked against the active set.
    Type(dialog.TitleEdit(), "bridge");
    Press(dialog, IDOK);
    EXPECT_EQ(dialog.result(), 0);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "Display name 'bridge' already exists for this type. Please select another name.");
    Type(dialog.TitleEdit(), "Harbour Bridge");
    static_cast<QCheckBox*>(dialog.GetDlgItem(CDiaCloneFromSet::kLaunch))->click();
    Press(dialog, IDOK);
    EXPECT_EQ(dialog.result(), IDOK);
    // Set, kind and title together name the display to copy, while GetTitle returns the name for
    // the copy.
    EXPECT_EQ(dialog.GetSourceSetName(), "Harbour");
    EXPECT_EQ(dialog.GetSourceKind(), 12);
    EXPECT_EQ(dialog.GetSourceTitle(), "Bridge");
    EXPECT_EQ(dialog.GetTitle(), "Harbour Bridge");
    EXPECT_TRUE(dialog.GetLaunch());
}

TEST_F(TitleDialogForms, TheMenuResourceCarriesTheTaskPaneTexts)
{
    gui::MenuResource menu;
    ASSERT_TRUE(gui::FindMenuResource(IDR_DM_TASKS_MENU, menu));
    ASSERT_EQ(menu.size(), 14u);
    // MF_END marks the last item of a menu level, so the final entry has to carry it; the mask
    // lets other option bits be set.
    EXPECT_EQ(menu.back().option & MF_END, UINT(MF_END));
    EXPECT_EQ(LoadDmMenuText(ID_DM_MANAGE_SETS), "Manage Sets");
    EXPECT_EQ(LoadDmMenuText(ID_DM_SURVEY_LOG_DISPLAY), "Survey Log Editor Display");
    EXPECT_EQ(LoadDmMenuText(ID_DM_CLONE), "Clone");
    // An id without a menu entry yields an empty text.
    EXPECT_EQ(LoadDmMenuText(1), "");
}

} // namespace
