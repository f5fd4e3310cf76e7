/*
 * Drives the masked cell with real key and mouse events and checks the text, the caret and the
 * notifications an edit leaves behind. In the fixture's tests a key code opens the editor, further
 * keys go to the editor widget, and an ending key closes it and adds one entry to the list of
 * notifications. The last test uses the edit control alone, without grid or cell. A running
 * QApplication is needed, and a platform on which windows get exposed.
 */
#include "ui/grid/masked_edit.h"

#include "platform/gui/qt_text.h"
#include "ui/grid/v_grid_ctrl.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace Vyk::UI;

namespace {
class MaskedCellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grid.InitGrid(4, 4, 1, 1, nullptr, false);
        grid.resize(400, 200);
        for (int c = 0; c < 4; ++c)
            grid.SetColumnWidth(c, 80);
        cell = dynamic_cast<CGridCellMaskedEdit*>(grid.SetCellKind(1, 1, GK_MASKED, CString(), 0));
        ASSERT_NE(cell, nullptr);
        // The mask comes before the value, because the number is printed with the format derived
        // from the mask.
        cell->SetMaskText(CString("####"));
        cell->SetInt(1234);
        // Connected after the cell is filled, so the list holds only what the test itself causes.
        QObject::connect(&grid, &CGridCtrl::gridNotify, [this](const NM_GRIDVIEW& nm) { notes.push_back(nm); });
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    // Opens the editor as if nChar were the key that started the edit. The pointer is good only
    // until the edit ends, when GetEditor gives null, so each edit needs a new call.
    CInPlaceMaskedEdit* Start(UINT nChar)
    {
        EXPECT_TRUE(grid.EditCell(1, 1, nChar));
        return cell->GetEditor();
    }

    VGridCtrl grid;
    CGridCellMaskedEdit* cell = nullptr;
    std::vector<NM_GRIDVIEW> notes;
};
} // namespace

TEST_F(MaskedCellTest, FirstCharacterSetsTheSelection)
{
    ASSERT_EQ(gui::ToQString(cell->GetText()), "1234");
    QRect rect;
    ASSERT_TRUE(grid.GetCellRect(1, 1, rect));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, rect.center());
    CInPlaceMaskedEdit* editor = cell->GetEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->cursorPosition(), 0);
    EXPECT_FALSE(editor->hasSelectedText());
    // Escape puts "1234" back, so each start key below meets the same text.
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_EQ(notes.size(), 1u);

    editor = Start(VK_BACK_CODE);
    ASSERT_NE(editor, nullptr);
    // Backspace acts at the end of the old text: the 4 at place 3 becomes 0, and the caret stops
    // in front of it.
    EXPECT_EQ(editor->text(), "1230");
    EXPECT_EQ(editor->cursorPosition(), 3);
    QTest::keyClick(editor, Qt::Key_Escape);

    // These start keys leave the text as it is and select all of it.
    for (UINT key : {VK_TAB_CODE, VK_SPACE_CODE, VK_HOME_CODE, VK_UP_CODE, VK_DOWN_CODE, VK_PRIOR_CODE}) {
        SCOPED_TRACE(key);
        editor = Start(key);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->selectedText(), "1234");
        QTest::keyClick(editor, Qt::Key_Escape);
    }

    editor = Start(VK_RETURN_CODE);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->cursorPosition(), 4);
    EXPECT_FALSE(editor->hasSelectedText());
    QTest::keyClick(editor, Qt::Key_Escape);

    editor = Start('5');
    ASSERT_NE(editor, nullptr);
    // A typed digit replaces the whole text, not just the first place; the other three places turn
    // into spaces.
    EXPECT_EQ(editor->text(), "5   ");
    EXPECT_EQ(editor->cursorPosition(), 1);
    QTest::keyClick(editor, Qt::Key_Escape);
}

TEST_F(MaskedCellTest, EscapeRestoresAndEnterTakesTheTypedText)
{
    CInPlaceMaskedEdit* editor = Start('9');
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "87");
    EXPECT_EQ(editor->text(), "987 ");
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, GVN_ENDLABELEDIT);
    // The notification carries the restored text, not the typed "987 ".
    EXPECT_EQ(gui::ToQString(notes[0].text), "1234");
    EXPECT_EQ(notes[0].lastKey, VK_ESCAPE_CODE);
    EXPECT_EQ(gui::ToQString(cell->GetText()), "1234");
    EXPECT_FALSE(cell->IsEditing());
    EXPECT_EQ(cell->GetEditor(), nullptr);

    editor = Start('4');
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "2");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].row, 1);
    EXPECT_EQ(notes[1].column, 1);
    // Places left unused stay in the stored text as spaces, and reading the cell as an integer
    // still gives 42.
    EXPECT_EQ(gui::ToQString(notes[1].text), "42  ");
    EXPECT_EQ(notes[1].lastKey, VK_RETURN_CODE);
    EXPECT_EQ(gui::ToQString(cell->GetText()), "42  ");
    int value = 0;
    EXPECT_TRUE(grid.GetCellInt(1, 1, value, false));
    EXPECT_EQ(value, 42);
}

TEST_F(MaskedCellTest, TabEndsTheEditWithItsKey)
{
    CInPlaceMaskedEdit* editor = Start('7');
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Tab);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].lastKey, VK_TAB_CODE);
    EXPECT_EQ(gui::ToQString(notes[0].text), "7   ");
}

TEST_F(MaskedCellTest, ControlArrowEndsTheEditOnce)
{
    CInPlaceMaskedEdit* editor = Start(VK_TAB_CODE);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_PageDown, Qt::ControlModifier);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].lastKey, VK_NEXT_CODE);
    // The edit is already over, so this call has nothing to end and must not send a second
    // notification.
    grid.EndEditing();
    EXPECT_EQ(notes.size(), 1u);
}

TEST_F(MaskedCellTest, EditorWidensUpToTheGridEdge)
{
    const std::string digits(40, '1');
    auto* wide = dynamic_cast<CGridCellMaskedEdit*>(grid.SetCellKind(1, 3, GK_MASKED, CString(), 0));
    ASSERT_NE(wide, nullptr);
    wide->SetMaskText(CString(std::string(40, '#').c_str()));
    wide->SetText(CString(digits.c_str()));
    auto* narrow = dynamic_cast<CGridCellMaskedEdit*>(grid.SetCellKind(1, 2, GK_MASKED, CString(), 0));
    narrow->SetMaskText(CString("########"));
    narrow->SetText(CString("12345678"));

    ASSERT_TRUE(grid.EditCell(1, 2, '9'));
    CInPlaceMaskedEdit* editor = narrow->GetEditor();
    ASSERT_NE(editor, nullptr);
    // After the 9 the text is "9" and seven spaces. The editor has to fit that and two spaces
    // more, or reach the viewport's edge where there is less room.
    const int needed = QFontMetrics(editor->font()).horizontalAdvance(editor->text() + "  ");
    EXPECT_GE(editor->width(), std::min(needed, grid.viewport()->width() - editor->x()));
    QTest::keyClick(editor, Qt::Key_Escape);

    ASSERT_TRUE(grid.EditCell(1, 3, '2'));
    editor = wide->GetEditor();
    ASSERT_NE(editor, nullptr);
    // Columns 0 to 2 take 240 of the grid's 400 pixels, so forty digits can't fit. The editor has
    // to outgrow its 80 pixel column and still stop at the edge.
    EXPECT_GT(editor->width(), 80);
    EXPECT_LE(editor->geometry().right(), grid.viewport()->width() - 1);
    QTest::keyClick(editor, Qt::Key_Escape);
}

TEST_F(MaskedCellTest, TypedSettersAndGettersRoundTrip)
{
    // One cell goes through all the types, so the angle, date and time setters must each replace
    // the mask and type left by the one before.
    cell->SetAngle(52, 30, 15.5f, 'S', false, 5);
    EXPECT_EQ(gui::ToQString(cell->GetText()), "52;30;15.500 S");
    sDmsValue angle;
    cell->GetAngle(angle, false);
    EXPECT_EQ(angle.deg, 52);
    EXPECT_EQ(angle.min, 30);
    EXPECT_FLOAT_EQ(angle.sec, 15.5f);
    EXPECT_EQ(angle.hemi, 'S');

    cell->SetAngle(4, 15, 0.0f, 'W', true, 8);
    // 4 + 15/60 = 4.25, with three places for the degrees of a longitude. Reading back turns the
    // fraction 0.25 into 15 minutes; the seconds are what remains of it, hence the tolerance.
    EXPECT_EQ(gui::ToQString(cell->GetText()), "004.250000000 W");
    cell->GetAngle(angle, true);
    EXPECT_EQ(angle.deg, 4);
    EXPECT_EQ(angle.min, 15);
    EXPECT_NEAR(angle.sec, 0.0f, 1e-3);
    EXPECT_EQ(angle.hemi, 'W');

    cell->SetDate(2026, 12, 14);
    EXPECT_EQ(gui::ToQString(cell->GetText()), "14-12-2026");
    sDateValue date;
    cell->GetDate(date);
    EXPECT_EQ(date.third, 2026);
    EXPECT_EQ(date.second, 12);
    EXPECT_EQ(date.first, 14);

    cell->SetTime(7, 5);
    EXPECT_EQ(gui::ToQString(cell->GetText()), "07:05");
    sTimeValue time;
    cell->GetTime(time);
    EXPECT_EQ(time.hours, 7);
    EXPECT_EQ(time.minutes, 5);

    cell->SetMaskText(CString("####"));
    cell->SetInt(42);
    // "####" gives the format "%3d", one less than the mask's length, so 42 gets one leading space
    // and not two.
    EXPECT_EQ(gui::ToQString(cell->GetText()), " 42");
    cell->SetMaskText(CString("###.##"));
    cell->SetFloat(3.25f);
    EXPECT_EQ(gui::ToQString(cell->GetText()), "3.25");
    cell->SetMaskText(CString("####.###"));
    cell->SetDouble(-1.5);
    EXPECT_EQ(gui::ToQString(cell->GetText()), "-1.500");
    EXPECT_EQ(cell->GetValueType(), MASK_DOUBLE);
}

TEST(MaskedEdit, KeysTypedIntoAPlainField)
{
    CMaskedEdt edit;
    edit.SetType(MASK_DMS);
    edit.SetMask(CString("N"), false);
    EXPECT_EQ(edit.text(), " 0;00;00.000 N");
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    edit.setFocus();
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, "12;34;56.789");
    // The digits fill their places, while the typed ; and . meet the separators at 2, 5 and 8 and
    // only step over them. The caret ends on the space at 12.
    EXPECT_EQ(edit.cursorPosition(), 12);
    // Right steps over the separator before the hemisphere letter.
    QTest::keyClick(&edit, Qt::Key_Right);
    EXPECT_EQ(edit.cursorPosition(), 13);
    QTest::keyClicks(&edit, "s");
    EXPECT_EQ(edit.text(), "12;34;56.789 S");
    sDmsValue value;
    edit.ParseAngle(value);
    EXPECT_EQ(value.deg, 12);
    EXPECT_EQ(value.min, 34);
    EXPECT_NEAR(value.sec, 56.789f, 1e-3);
    EXPECT_EQ(value.hemi, 'S');
}
