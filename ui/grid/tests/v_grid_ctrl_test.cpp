/*
 * Drives the grid control through its public calls, simulated clicks and keys, and off-screen
 * painting, then reads back cells, colours, geometry, notifications and accessibility data. The
 * fixture tests start from a fresh 8 by 4 grid with one fixed row and one fixed column, and
 * several call InitGrid again to get another size. SetCellKind is the usual way in: its kind bits
 * decide the cell's class, colours, buttons and read-only state, and the tests inspect the cell it
 * returns. Expected colours are asked of GetSysColor at the moment of the check, so they follow
 * the palette in force. Tests that depend on real layout, focus or input show the window and wait
 * for it before they measure or click.
 */
#include "ui/grid/v_grid_ctrl.h"

#include "platform/gui/color_schemes.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/system_metrics.h"
#include "ui/grid/masked_edit.h"
#include "ui/label.h"

#include "grid_test_support.h"

#include <QtGui/QAccessible>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <tuple>

using namespace Vyk::UI;

namespace {
// Valid cells run from (0,0) to (7,3). Row 0 and column 0 are fixed, so ordinary data cells begin
// at (1,1); tests that pass row 8 or column -1 do so to get a refusal.
class VGridTest : public GridPaletteTest
{
protected:
    void SetUp() override
    {
        // The grid object already exists here, since it is built with the fixture. Only its
        // filling waits for the base class to finish its own set-up.
        GridPaletteTest::SetUp();
        grid.InitGrid(8, 4, 1, 1, nullptr, false);
        grid.resize(400, 300);
    }
    // The cell is used without a null check, so the row and column must lie inside the grid.
    COLORREF Back(int row, int col) { return grid.GetCell(row, col)->GetBackClr(); }

    VGridCtrl grid;
};

// The two lists run in parallel: an option's data is found at the same index, so "Beta" at index 1
// goes with 20.
const std::vector<CString> kOptions = {CString("Alpha"), CString("Beta"), CString("Gamma")};
const std::vector<DWORD> kData = {10, 20, 30};
} // namespace

TEST_F(VGridTest, InitGridSetsTheSwitchesAndClearsButtonData)
{
    // The grid is first moved away from its starting state, with a button cell, editing off and
    // header sorting on. The checks after the second InitGrid can then tell a real reset from
    // values that were never touched.
    grid.SetCellKind(1, 1, GK_BUTTON, CString(), 0);
    EXPECT_EQ(grid.GetButtonDataCount(), 1);
    grid.SetEditable(false);
    grid.SetHeaderSort(true);
    grid.InitGrid(3, 2, 1, 1, nullptr, false);
    EXPECT_EQ(grid.GetButtonDataCount(), 0);
    EXPECT_TRUE(grid.IsEditable());
    EXPECT_FALSE(grid.GetListMode());
    EXPECT_FALSE(grid.GetHeaderSort());
    EXPECT_FALSE(grid.GetDragAndDrop());
    EXPECT_FALSE(grid.GetTitleTips());
    EXPECT_EQ(grid.GetGridLines(), GVL_BOTH);
    EXPECT_FALSE(grid.GetRowResize());
    EXPECT_EQ(grid.GetGridBkColor(), gui::GetSysColor(COLOR_BTNFACE));
    // The row height has a lower limit of one pixel more than the scroll arrow's height, whatever
    // the font.
    EXPECT_GE(grid.GetRowHeight(2), gui::GetSystemMetrics(SM_CYVSCROLL) + 1);
    EXPECT_EQ(grid.GetRowCount(), 3);
    EXPECT_EQ(grid.GetColumnCount(), 2);
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
    EXPECT_EQ(grid.GetFixedColumnCount(), 1);
    // The last argument turns on list mode, and single row selection comes with it.
    grid.InitGrid(3, 2, 0, 0, nullptr, true);
    EXPECT_TRUE(grid.GetListMode());
    EXPECT_TRUE(grid.GetSingleRowSelection());
}

// Rows as high as the scroll arrow cut the text of a raised desktop font
// ("Tallyvane" read "Tallvvane"): every row, fixed ones too, is at least
// that high and holds its font's line with a pixel above and below.
TEST_F(VGridTest, EveryRowHoldsTheLineOfItsFont)
{
    // The sizes reach from small to large because two limits compete: with a small font the scroll
    // arrow's height can be the larger one, with a large font the text line is.
    for (const qreal points : {6.0, 9.0, 13.0, 20.0}) {
        SCOPED_TRACE(points);
        QFont font(grid.font().family());
        font.setPointSizeF(points);
        // The font is set before InitGrid, so the row heights under test are those the grid works
        // out for this font.
        grid.setFont(font);
        grid.InitGrid(4, 3, 1, 1, nullptr, false);
        const int line = QFontMetrics(font).height();
        for (int row = 0; row < grid.GetRowCount(); ++row) {
            EXPECT_GE(grid.GetRowHeight(row), gui::GetSystemMetrics(SM_CYVSCROLL) + 1) << row;
            // Column 0 is a fixed cell and column 2 a data cell, so both sorts are measured in
            // each row.
            for (const int col : {0, 2}) {
                QRect cell;
                ASSERT_TRUE(grid.GetCellRect(row, col, cell));
                EXPECT_GE(cell.height(), line + 2) << row << "," << col;
            }
        }
    }
}

TEST_F(VGridTest, KindsMakeTheirClassesAndButtons)
{
    // When the combo and masked bits are both set, the cell must come out as the masked class.
    EXPECT_NE(dynamic_cast<CGridCellMaskedEdit*>(grid.SetCellKind(1, 1, GK_COMBO | GK_MASKED, CString("1"), 0)),
              nullptr);
    EXPECT_NE(dynamic_cast<CGridCellCheck*>(grid.SetCellKind(1, 2, GK_CHECK, CString("c"), 0)), nullptr);
    EXPECT_NE(dynamic_cast<CGridCellDateTime*>(grid.SetCellKind(1, 3, GK_DATE, CString(), 0)), nullptr);
    EXPECT_NE(dynamic_cast<CGridURLCell*>(grid.SetCellKind(2, 1, GK_LINK, CString("https://x.example"), 0)), nullptr);
    // Row 8 is one past the last of the eight rows. A position outside the grid yields null and no
    // cell.
    EXPECT_EQ(grid.SetCellKind(8, 1, GK_EDIT, CString(), 0), nullptr);
    EXPECT_EQ(grid.SetCellKind(1, -1, GK_EDIT, CString(), 0), nullptr);

    const QRect cell(10, 20, 120, 22);
    // Together with the edit bit a button shrinks to a narrow "..." at the right end, which leaves
    // room for the text. Without that bit, as in the next cell, the button is labelled "Browse..."
    // and covers the whole cell.
    auto* small = dynamic_cast<CGridBtnCell*>(grid.SetCellKind(3, 1, GK_BUTTON | GK_EDIT, CString("x"), 0));
    ASSERT_NE(small, nullptr);
    ASSERT_EQ(small->GetButtonCount(), 1);
    EXPECT_EQ(gui::ToQString(small->GetButton(0).caption), "...");
    const int narrow = gui::GetSystemMetrics(SM_CXVSCROLL) + 1;
    // QRect::right() is the last pixel inside, here 10 + 120 - 1 = 129, so the edge is right() + 1
    // = 130. With a scroll bar 16 pixels wide the button is 17 wide and starts at 113.
    EXPECT_EQ(small->ButtonRects(cell)[0], QRect(cell.right() + 1 - narrow, cell.top(), narrow, cell.height()));

    auto* browse = dynamic_cast<CGridBtnCell*>(grid.SetCellKind(3, 2, GK_BUTTON, CString("x"), 0));
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(gui::ToQString(browse->GetButton(0).caption), "Browse...");
    EXPECT_EQ(browse->ButtonRects(cell)[0], cell);

    auto* spin = dynamic_cast<CGridBtnCell*>(grid.SetCellKind(3, 3, GK_SPIN, CString("x"), 0));
    ASSERT_NE(spin, nullptr);
    ASSERT_EQ(spin->GetButtonCount(), 2);
    // Button 0 is the up arrow, known by the missing scroll-down bit, and button 1 is the down
    // arrow. Click notifications report these same indexes.
    EXPECT_EQ(spin->GetButton(0).state & DFCS_SCROLLDOWN, 0u);
    EXPECT_EQ(spin->GetButton(1).state & DFCS_SCROLLDOWN, DFCS_SCROLLDOWN);
    const auto rects = spin->ButtonRects(cell);
    // Both arrows are 16 pixels wide and sit side by side at the right edge of 130: the first
    // starts at 98, the second at 114.
    EXPECT_EQ(rects[0], QRect(cell.right() + 1 - 32, cell.top(), 16, cell.height()));
    EXPECT_EQ(rects[1], QRect(cell.right() + 1 - 16, cell.top(), 16, cell.height()));

    auto* captioned = dynamic_cast<CGridBtnCell*>(grid.SetCellKind(4, 1, GK_TEXTBUTTON, CString("Apply"), 0));
    ASSERT_NE(captioned, nullptr);
    EXPECT_EQ(gui::ToQString(captioned->GetButton(0).caption), "Apply");
    EXPECT_EQ(captioned->ButtonRects(cell)[0], cell);
    // Four cells hold button data by now: (3,1), (3,2), (3,3) and (4,1). The spin cell counts once
    // although it has two buttons.
    EXPECT_EQ(grid.GetButtonDataCount(), 4);

    CGridCellBase* image = grid.SetCellKind(4, 2, GK_IMAGE, CString("-21"), 0);
    EXPECT_EQ(image->GetImage(), 5);

    CGridCellBase* disabled = grid.SetCellKind(4, 3, GK_DISABLED, CString("off"), 0);
    EXPECT_EQ(disabled->GetTextClr(), gui::GetSysColor(COLOR_GRAYTEXT));
    EXPECT_EQ(disabled->GetBackClr(), gui::GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(disabled->GetState(), GVIS_READONLY);
    // The comparison goes through the mask, so all three bits of 0x824 must be set while further
    // format bits may be set as well.
    EXPECT_EQ(disabled->GetFormat() & 0x824u, 0x824u);
}

TEST_F(VGridTest, HeaderCellsInFixedRowsAndColumns)
{
    // The header kind looks different by place: in the fixed row it takes the inactive border
    // colour, in the fixed column the tool-tip colour. A plain cell in the fixed column has the
    // border colour too, so the colour is what marks a row header.
    grid.SetCellKind(0, 2, GK_HEADER, CString("Head"), 0);
    grid.SetCellKind(3, 0, GK_HEADER, CString("Side"), 0);
    grid.SetCellKind(4, 0, 0, CString("Plain"), 0);
    EXPECT_EQ(Back(0, 2), gui::GetSysColor(COLOR_INACTIVEBORDER));
    EXPECT_EQ(Back(3, 0), gui::GetSysColor(COLOR_INFOBK));
    EXPECT_EQ(Back(4, 0), gui::GetSysColor(COLOR_INACTIVEBORDER));
    // The state is compared whole, so a row header carries the fixed bit and no read-only bit.
    EXPECT_EQ(grid.GetCell(3, 0)->GetState(), GVIS_FIXED);
    EXPECT_EQ(gui::ToQString(grid.GetItemText(3, 0)), "Side");
}

TEST_F(VGridTest, BackgroundRulesApplyInOrder)
{
    // Each row gives the kind bits, the expected background and whether the cell ends up
    // read-only. Where bits compete, one rule wins: face with read-only gives the face colour, not
    // the tool-tip colour of a read-only edit cell. Caption kinds are read-only even without the
    // read-only bit.
    struct Case
    {
        std::uint32_t kind;
        int color;
        bool readOnly;
    } const cases[] = {
        {GK_EDIT, COLOR_BTNHIGHLIGHT, false},
        {GK_TIME, COLOR_BTNHIGHLIGHT, false},
        {GK_CAPTION | GK_EDIT, COLOR_INACTIVECAPTION, true},
        {GK_CHECK | GK_CAPTION, COLOR_INFOBK, true},
        {GK_READONLY | GK_EDIT, COLOR_INFOBK, true},
        {GK_FACE | GK_READONLY, COLOR_BTNFACE, true},
        {GK_DISABLED | GK_EDIT, COLOR_BTNFACE, true},
        {GK_READONLY | GK_COMBO, COLOR_BTNFACE, true},
        {GK_READONLY | GK_BUTTON, COLOR_BTNHIGHLIGHT, true},
        {GK_READONLY | GK_TEXTBUTTON, COLOR_BTNHIGHLIGHT, true},
        {GK_READONLY | GK_MASKED, COLOR_BTNFACE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.kind);
        // The same cell is set again for each case, so a colour or state left over from the
        // previous kind would show up as a failure.
        CGridCellBase* cell = grid.SetCellKind(2, 2, c.kind, CString("t"), 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->GetBackClr(), gui::GetSysColor(c.color));
        EXPECT_EQ(cell->IsReadOnly(), c.readOnly);
        // The kind comes back exactly as it was given; a read-only state that follows from the
        // caption bit is not added to it.
        EXPECT_EQ(cell->GetKind(), c.kind);
    }
    // The read-only bit goes when the kind no longer asks for it.
    CGridCellBase* cell = grid.SetCellKind(2, 2, GK_EDIT, CString("t"), 0);
    EXPECT_FALSE(cell->IsReadOnly());
}

TEST_F(VGridTest, PaletteChangeKeepsCellsWithTheNewColours)
{
    grid.SetCellKind(0, 1, GK_HEADER, CString("Head"), 0);
    auto* check = dynamic_cast<CGridCellCheck*>(grid.SetCellKind(1, 1, GK_CHECK, CString("on"), 0));
    // The check mark is set after the cell was made. It would be lost if a palette change rebuilt
    // the cell from its first arguments alone.
    check->SetCheck(true);
    grid.SetCellKind(1, 2, GK_COMBO, CString("Beta"), 0, 0, -1, &kOptions, &kData);
    // 77 is not among the option data, so finding it again later shows that the cell's own value
    // was carried over and not looked up from the text.
    grid.GetCell(1, 2)->SetData(77);
    grid.SetCellKind(1, 3, GK_MASKED | GK_READONLY, CString("12:30"), 0);
    grid.SetCellKind(2, 1, GK_BUTTON | GK_EDIT, CString("file"), 0);
    grid.SetCellKind(2, 2, GK_EDIT, CString("text"), 0);
    // The old colour is kept to prove that the palette really changed. Without that proof the
    // colour checks below could pass on cells that were never updated.
    const COLORREF oldInfo = gui::GetSysColor(COLOR_INFOBK);

    // No event loop runs between this call and the checks, so the new colours must be in place
    // without waiting for queued events.
    QApplication::setPalette(GridDistinctPalette(true));

    EXPECT_NE(gui::GetSysColor(COLOR_INFOBK), oldInfo);
    // The cell is fetched again instead of using the earlier pointer, so the test does not depend
    // on the same object surviving the change.
    auto* checkAfter = dynamic_cast<CGridCellCheck*>(grid.GetCell(1, 1));
    ASSERT_NE(checkAfter, nullptr);
    EXPECT_TRUE(checkAfter->GetCheck());
    EXPECT_EQ(checkAfter->GetBackClr(), gui::GetSysColor(COLOR_INFOBK));
    auto* combo = dynamic_cast<CGridCellCombo*>(grid.GetCell(1, 2));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetOptions().size(), 3u);
    EXPECT_EQ(combo->GetItemData(), kData);
    EXPECT_EQ(combo->GetData(), 77);
    EXPECT_EQ(gui::ToQString(combo->GetText()), "Beta");
    EXPECT_EQ(combo->GetBackClr(), gui::GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_NE(dynamic_cast<CGridCellMaskedEdit*>(grid.GetCell(1, 3)), nullptr);
    EXPECT_EQ(grid.GetCell(1, 3)->GetBackClr(), gui::GetSysColor(COLOR_BTNFACE));
    EXPECT_NE(dynamic_cast<CGridBtnCell*>(grid.GetCell(2, 1)), nullptr);
    EXPECT_EQ(gui::ToQString(grid.GetItemText(2, 2)), "text");
    EXPECT_EQ(Back(0, 1), gui::GetSysColor(COLOR_INACTIVEBORDER));
    EXPECT_EQ(grid.GetCell(2, 2)->GetTextClr(), gui::GetSysColor(COLOR_BTNTEXT));
}

TEST_F(VGridTest, TypedReading)
{
    // Each case holds the cell text, whether negatives are allowed, the expected result, the value
    // afterwards and the cell text afterwards. Spaces are skipped, so " 1 2 " reads as 12 and the
    // text stays as typed. Text that is no number, is empty or is too large for an int fails,
    // keeps the caller's 7 and writes "7" into the cell. A forbidden negative is different: "-5"
    // returns false, yet the value becomes -5 and the text stays.
    struct IntCase
    {
        const char* text;
        bool negatives;
        bool ok;
        int value;
        const char* after;
    } const ints[] = {
        {" 1 2 ", true, true, 12, " 1 2 "}, {"-", true, false, 7, "7"},           {"-5", false, false, -5, "-5"},
        {"-5", true, true, -5, "-5"},       {"99999999999", true, false, 7, "7"}, {"1a", true, false, 7, "7"},
        {"", true, false, 7, "7"},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.text);
        grid.SetItemText(2, 2, CString(c.text));
        // The variable goes in with a value because a failed read leaves it alone and shows it in
        // the cell.
        int value = 7;
        EXPECT_EQ(grid.GetCellInt(2, 2, value, c.negatives), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(gui::ToQString(grid.GetItemText(2, 2)), c.after);
    }

    double d = 1.0;
    // The double read takes the comma as a decimal point and gives 3.5. The float read of the same
    // cell fails and puts its caller's value back as the text "1.25".
    grid.SetItemText(2, 2, CString("3,5"));
    EXPECT_TRUE(grid.GetCellDouble(2, 2, d));
    EXPECT_DOUBLE_EQ(d, 3.5);
    float f = 1.25f;
    EXPECT_FALSE(grid.GetCellFloat(2, 2, f));
    EXPECT_EQ(gui::ToQString(grid.GetItemText(2, 2)), "1.25");
    // Reading stops at the second point and still succeeds, so "1.2.3" gives 1.2 for both types.
    grid.SetItemText(2, 2, CString("1.2.3"));
    EXPECT_TRUE(grid.GetCellFloat(2, 2, f));
    EXPECT_FLOAT_EQ(f, 1.2f);
    EXPECT_TRUE(grid.GetCellDouble(2, 2, d));
    EXPECT_DOUBLE_EQ(d, 1.2);
    int none = 3;
    // Row 20 does not exist: the read fails and the caller's value stays as it was.
    EXPECT_FALSE(grid.GetCellInt(20, 2, none, true));
    EXPECT_EQ(none, 3);
}

TEST_F(VGridTest, FailedReadingClearsFocusAndSelection)
{
    // Focus and selection are both set first, so that the failed read has something to clear. The
    // text "x" is what makes the read fail.
    grid.SetFocusCell(2, 2);
    grid.SetSelectedRange(2, 2, 3, 3);
    ASSERT_TRUE(grid.GetSelectedCellRange().IsValid());
    grid.SetItemText(2, 2, CString("x"));
    int value = 1;
    EXPECT_FALSE(grid.GetCellInt(2, 2, value, true));
    EXPECT_FALSE(grid.GetFocusCell().IsValid());
    EXPECT_FALSE(grid.GetSelectedCellRange().IsValid());
}

TEST_F(VGridTest, ComboItemData)
{
    // The text is matched to the options without regard to case: "bETA" finds "Beta" at index 1
    // and so returns 20.
    grid.SetCellKind(2, 1, GK_COMBO, CString("bETA"), 0, 0, -1, &kOptions, &kData);
    EXPECT_EQ(grid.GetComboItemData(2, 1), 20);
    EXPECT_EQ(grid.GetComboItemFlag(2, 1), 20);
    // A text that is not among the options has no data, which is reported as -1.
    grid.SetItemText(2, 1, CString("Delta"));
    EXPECT_EQ(grid.GetComboItemData(2, 1), -1);
    // Setting by data works the other way round: 30 is found at index 2, that index is returned
    // and the text becomes "Gamma". A value that is not found returns -1 and empties the text.
    EXPECT_EQ(grid.SetComboItemData(2, 1, 30), 2);
    EXPECT_EQ(gui::ToQString(grid.GetItemText(2, 1)), "Gamma");
    EXPECT_EQ(grid.SetComboItemData(2, 1, 99), -1);
    EXPECT_EQ(gui::ToQString(grid.GetItemText(2, 1)), "");

    // There are three options but only two data values. The lookup gives -1 even for "Alpha",
    // whose index 0 does have a value, so lists of unequal length count as having no data.
    const std::vector<DWORD> shortData = {10, 20};
    grid.SetCellKind(2, 2, GK_COMBO, CString("Alpha"), 0, 0, -1, &kOptions, &shortData);
    EXPECT_EQ(grid.GetComboItemData(2, 2), -1);

    grid.SetCellKind(2, 3, GK_EDIT, CString("Alpha"), 0);
    EXPECT_EQ(grid.GetComboItemData(2, 3), -1);
    // On a cell that is not a combo the two readers differ: the data call answers -1, the flag
    // call answers 1.
    EXPECT_EQ(grid.GetComboItemFlag(2, 3), 1);
    EXPECT_EQ(grid.SetComboItemData(2, 3, 10), -1);
}

TEST_F(VGridTest, ColumnContentWidths)
{
    grid.SetItemText(0, 1, CString("A"));
    grid.SetItemText(3, 1, CString("WWWWWWWWWWWW"));
    const int header = grid.CellExtent(0, 1);
    const int data = grid.CellExtent(3, 1);
    // The mode checks below mean something only if the data text is wider than the header text.
    ASSERT_GT(data, header);
    // The second argument chooses the rows to measure: 1 takes the header, 2 the data, and 3 the
    // wider of both. Mode 0 gives the data width here as well.
    EXPECT_EQ(grid.GetColumnContentWidth(1, 1, false), header);
    EXPECT_EQ(grid.GetColumnContentWidth(1, 2, false), data);
    EXPECT_EQ(grid.GetColumnContentWidth(1, 3, false), data);
    EXPECT_EQ(grid.GetColumnContentWidth(1, 0, false), data);
    // A width of 0 hides the column. With the last argument true a hidden column is answered with
    // -1, with false its content is still measured.
    grid.SetColumnWidth(1, 0);
    EXPECT_EQ(grid.GetColumnContentWidth(1, 3, true), -1);
    EXPECT_EQ(grid.GetColumnContentWidth(1, 3, false), data);
    EXPECT_EQ(grid.GetColumnContentWidth(9, 3, true), -1);
    // Automatic sizing must not bring a hidden column back: it returns false and the width stays
    // 0.
    EXPECT_FALSE(grid.AutoSizeColumn(1));
    EXPECT_EQ(grid.GetColumnWidth(1), 0);
}

TEST_F(VGridTest, SyncAndSpreadColumnWidths)
{
    VGridCtrl other;
    other.InitGrid(3, 4, 1, 1, nullptr, false);
    other.resize(300, 200);
    grid.SetItemText(2, 2, CString("short"));
    other.SetItemText(1, 2, CString("a much longer text"));
    // The expected width is measured before the call. The longest text stands in the second grid,
    // so the first one has to widen to match it.
    const int widest = other.CellExtent(1, 2);
    VGridCtrl::SyncColumnWidth({&grid, &other}, 2);
    EXPECT_EQ(grid.GetColumnWidth(2), widest);
    EXPECT_EQ(other.GetColumnWidth(2), widest);

    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.SetColumnWidth(0, 50);
    VGridCtrl::SpreadColumnWidths({&grid}, 1);
    // Column 0 keeps its 50 pixels and the other three share the rest in whole pixels. A viewport
    // 382 wide gives (382 - 50) / 3 = 110 for each column, and two pixels are left over.
    const int each = (grid.viewport()->width() - 50) / 3;
    for (int c = 1; c < 4; ++c)
        EXPECT_EQ(grid.GetColumnWidth(c), each);
}

TEST_F(VGridTest, FontHeightAndFittedRows)
{
    grid.SetFontHeight(10);
    // The row is two pixels higher than the requested font height, so 10 gives 12.
    EXPECT_EQ(grid.GetRowHeight(5), 12);
    ASSERT_NE(grid.GetCell(5, 2)->GetFont(), nullptr);
    EXPECT_EQ(grid.GetCell(5, 2)->GetFont()->pixelSize(), 10);

    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QSize client = grid.viewport()->size();
    const int rows = grid.GetRowCount();
    // The row height is the smaller of two limits: the viewport height shared among the rows, and
    // a quarter of the average column width. With a viewport of 400 by 300 that is 300 / 8 = 37.5
    // against 400 / 4 / 4 = 25, so rows become 25 high and the font 25 * 3 / 4 = 18 pixels.
    const double fit = std::min(static_cast<double>(client.height()) / rows, client.width() / 4.0 / 4.0);
    EXPECT_TRUE(grid.FitRowHeights());
    EXPECT_EQ(grid.GetRowHeight(0), static_cast<int>(fit));
    EXPECT_EQ(grid.GetCell(0, 0)->GetFont()->pixelSize(), static_cast<int>(fit) * 3 / 4);

    // With twice as many rows as pixels each row would get half a pixel, so fitting is refused.
    grid.InitGrid(client.height() * 2, 4, 0, 0, nullptr, false);
    EXPECT_FALSE(grid.FitRowHeights());
}

TEST_F(VGridTest, AccessibleTableOfCells)
{
    grid.InitGrid(3, 4, 1, 1, nullptr, false);
    grid.SetItemText(1, 1, CString("value"));
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // Focus is cleared after showing, so that the check for no focused child further down starts
    // from a known state.
    grid.ClearFocusAndSelection(true);

    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(static_cast<int>(table->role()), GridAccess::ROLE_TABLE);
    EXPECT_EQ(table->text(QAccessible::Name), "MFCGridCtrl");
    EXPECT_EQ(table->text(QAccessible::Description), "VYK Grid Control");
    // Fixed cells count as children too: 3 rows of 4 columns make 12.
    EXPECT_EQ(table->childCount(), 12);

    // Child ids count from 1, row by row, while Qt indexes count from 0, hence the subtraction.
    // Cell (1,1) has id 1 * 4 + 1 + 1 = 6.
    QAccessibleInterface* cell = table->child(6 - 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), "Row1Col1");
    EXPECT_EQ(cell->text(QAccessible::Description), "Grid Control Cell");
    EXPECT_EQ(static_cast<int>(cell->role()), GridAccess::ROLE_CELL);
    EXPECT_EQ(cell->text(QAccessible::Value), "value");
    EXPECT_EQ(table->indexOfChild(cell) + 1, 6);
    EXPECT_EQ(table->child(13 - 1), nullptr);

    EXPECT_EQ(table->focusChild(), nullptr);
    grid.SetFocusCell(2, 3);
    ASSERT_NE(table->focusChild(), nullptr);
    // The focused cell (2,3) is the last one: 2 * 4 + 3 + 1 = 12.
    EXPECT_EQ(table->indexOfChild(table->focusChild()) + 1, 12);
    EXPECT_TRUE(table->focusChild()->state().focused);

    QRect rect;
    ASSERT_TRUE(grid.GetCellRect(1, 2, rect));
    // Accessibility works in screen coordinates, so the cell's rectangle is mapped out of the
    // viewport before the hit test and again for the comparison with the child's own rectangle.
    const QPoint centre = grid.viewport()->mapToGlobal(rect.center());
    QAccessibleInterface* hit = table->childAt(centre.x(), centre.y());
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(table->indexOfChild(hit) + 1, 7);
    EXPECT_EQ(hit->rect(), QRect(grid.viewport()->mapToGlobal(rect.topLeft()), rect.size()));
    const QPoint outside = grid.mapToGlobal(QPoint(-50, -50));
    EXPECT_EQ(table->childAt(outside.x(), outside.y()), nullptr);

    // The child interface was obtained before this change. It must report the new state all the
    // same, so it has to ask the grid each time and keep no copy.
    grid.GetCell(1, 2)->SetState(GVIS_READONLY);
    grid.SetSelectedRange(1, 2, 1, 2);
    // The base word 0x300000 gains 0x2 for selected and 0x40 for read-only. The focus is still on
    // cell (2,3), so the bit for focused, 0x4, is absent.
    EXPECT_EQ(grid.AccCellState(1, 2), 0x300000u | 0x2u | 0x40u);
    EXPECT_TRUE(hit->state().readOnly);
    EXPECT_TRUE(hit->state().selected);
    EXPECT_FALSE(hit->state().focused);
}

TEST(GridAccess, ChildIdsAndStateWords)
{
    int row = -1, col = -1;
    // The id is lowered by one and then split by the column count: 6 gives 5, which is row 5 / 4 =
    // 1 and column 5 % 4 = 1.
    EXPECT_TRUE(GridAccess::ChildToCell(6, 3, 4, row, col));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 1);
    EXPECT_TRUE(GridAccess::ChildToCell(12, 3, 4, row, col));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 3);
    // Ids outside 1 to 12 are refused for this 3 by 4 table. That covers one past the end, zero,
    // and a value too large for 32 bits, which must be tested before it is narrowed.
    EXPECT_FALSE(GridAccess::ChildToCell(13, 3, 4, row, col));
    EXPECT_FALSE(GridAccess::ChildToCell(0, 3, 4, row, col));
    EXPECT_FALSE(GridAccess::ChildToCell(1LL << 40, 3, 4, row, col));
    EXPECT_EQ(GridAccess::CellToChild(2, 3, 4), 12);
    EXPECT_EQ(GridAccess::CellState(false, false, false), 0x300000u);
    EXPECT_EQ(GridAccess::CellState(true, true, true), 0x300046u);
}

TEST_F(VGridTest, ReadOnlyRuleForTheFirstRowAndColumn)
{
    // Turning editing off makes the cells of the first row and first column report read-only,
    // while the ordinary cell (3,2) does not. Turning it on again lifts this for the first row.
    grid.SetEditable(false);
    EXPECT_TRUE(grid.AccCellReadOnly(0, 2));
    EXPECT_TRUE(grid.AccCellReadOnly(3, 0));
    EXPECT_FALSE(grid.AccCellReadOnly(3, 2));
    grid.SetEditable(true);
    EXPECT_FALSE(grid.AccCellReadOnly(0, 2));
}

TEST_F(VGridTest, FixedRowsAndColumnsStayInView)
{
    // 200 rows and 30 columns of 60 pixels are far larger than the 400 by 300 widget, so both
    // directions have to scroll.
    grid.InitGrid(200, 30, 1, 1, nullptr, false);
    for (int c = 0; c < 30; ++c)
        grid.SetColumnWidth(c, 60);
    grid.SetCellKind(0, 5, GK_HEADER, CString("Head"), 0);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.scrollTo(grid.model()->index(150, 20));
    // Unless both bars really moved, the checks on the fixed strips would prove nothing.
    ASSERT_GT(grid.verticalScrollBar()->value(), 0);
    ASSERT_GT(grid.horizontalScrollBar()->value(), 0);

    QRect side, corner;
    ASSERT_TRUE(grid.GetCellRect(0, 0, corner));
    EXPECT_EQ(corner.topLeft(), QPoint(0, 0));
    EXPECT_FALSE(grid.GetCellRect(100, 0, side)); // scrolled out of view
    ASSERT_TRUE(grid.GetCellRect(150, 0, side));
    EXPECT_EQ(side.left(), 0);
    QRect data;
    ASSERT_TRUE(grid.GetCellRect(150, 20, data));
    // The fixed column scrolls up and down with the data: the side cell must stand level with the
    // data cell of its row.
    EXPECT_EQ(side.top(), data.top());
    const CCellID underData = grid.GetCellFromPt(data.center());
    EXPECT_EQ(underData, (CCellID{150, 20}));
    // The fixed row over the scrolled column 20 and the fixed column beside row 150.
    EXPECT_EQ(grid.GetCellFromPt(QPoint(data.center().x(), 3)), (CCellID{0, 20}));
    EXPECT_EQ(grid.GetCellFromPt(QPoint(3, data.center().y())), (CCellID{150, 0}));
    EXPECT_EQ(grid.GetCellFromPt(QPoint(3, 3)), (CCellID{0, 0}));
}

// A focus cell below or beside the fixed cells must not scroll the fixed
// strips themselves: the header row would show that row instead.
TEST_F(VGridTest, FocusCellLeavesTheFixedCellsInPlace)
{
    // The focus is set once before and once after the window is first shown, because a request to
    // bring the cell into view may meet a finished layout or none yet. Each setting is tried with
    // and without a fixed column.
    const struct
    {
        int fixedRows;
        int fixedCols;
        bool focusBeforeShow;
    } cases[] = {{1, 0, true}, {1, 0, false}, {1, 1, true}, {1, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fixedRows << "x" << c.fixedCols << (c.focusBeforeShow ? " before" : " after"));
        // Each case gets its own grid, so its first showing is part of what is tested.
        VGridCtrl view;
        view.resize(400, 300);
        view.InitGrid(4, 5, c.fixedRows, c.fixedCols, nullptr, false);
        // All in view: only the fixed strips could be out of place.
        for (int col = 0; col < 5; ++col) {
            view.SetColumnWidth(col, 60);
            view.SetCellKind(0, col, GK_HEADER, CString("Head"), 0);
        }
        const auto focus = [&view] {
            view.SetSelectedRange(2, 3, 2, 3);
            view.SetFocusCell(2, 3);
        };
        if (c.focusBeforeShow)
            focus();
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        if (!c.focusBeforeShow)
            focus();
        // Layout and scrolling work still in the queue is carried out first, so the positions
        // below are the final ones.
        QApplication::processEvents();
        for (int col = 0; col < 5; ++col) {
            QRect header;
            EXPECT_TRUE(view.GetCellRect(0, col, header)) << col;
            EXPECT_EQ(header.top(), 0) << col;
            // The rectangle and the hit test must agree: a header cell's centre has to lead back
            // to the same header cell.
            EXPECT_EQ(view.GetCellFromPt(header.center()), (CCellID{0, col}));
        }
        if (c.fixedCols > 0) {
            QRect side;
            EXPECT_TRUE(view.GetCellRect(2, 0, side));
            EXPECT_EQ(side.left(), 0);
            EXPECT_EQ(view.GetCellFromPt(side.center()), (CCellID{2, 0}));
        }
        QRect focused;
        EXPECT_TRUE(view.GetCellRect(2, 3, focused));
        EXPECT_EQ(view.GetCellFromPt(focused.center()), (CCellID{2, 3}));
    }
}

TEST_F(VGridTest, ClicksOnChecksButtonsAndLinks)
{
    auto* check = dynamic_cast<CGridCellCheck*>(grid.SetCellKind(1, 1, GK_CHECK, CString("c"), 0));
    auto* disabled = dynamic_cast<CGridCellCheck*>(grid.SetCellKind(1, 2, GK_CHECK | GK_DISABLED, CString("d"), 0));
    grid.SetCellKind(2, 1, GK_SPIN, CString("5"), 0);
    grid.SetCellKind(2, 2, GK_BUTTON | GK_DISABLED, CString("x"), 0);
    grid.SetCellKind(3, 1, GK_LINK, CString("https://example.org/a"), 0);
    grid.SetCellKind(3, 2, GK_LINK, CString("file:///etc/passwd"), 0);
    std::vector<NM_GRIDVIEW> notes;
    QObject::connect(&grid, &CGridCtrl::gridNotify, [&notes](const NM_GRIDVIEW& nm) { notes.push_back(nm); });
    std::vector<QUrl> opened;
    // The opener is replaced so that links are recorded and nothing is opened on the desktop.
    // Returning true reports each address as handled.
    CLabel::SetOpener([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // Without an offset the click goes to the cell's centre, otherwise to a point measured from
    // its top left corner. An offset of (0, 0) therefore also means the centre. A failed assertion
    // in here leaves only the lambda, not the test.
    const auto click = [this](int row, int col, QPoint offset = {}) {
        QRect rect;
        ASSERT_TRUE(grid.GetCellRect(row, col, rect));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, offset.isNull() ? rect.center() : rect.topLeft() + offset);
    };

    click(1, 1);
    EXPECT_TRUE(check->GetCheck());
    grid.SetFocusCell(1, 1);
    // The space key acts on the focus cell, which is why the focus is set just before. It switches
    // off the mark that the click had set.
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_FALSE(check->GetCheck());
    click(1, 2);
    EXPECT_FALSE(disabled->GetCheck());

    QRect spin;
    ASSERT_TRUE(grid.GetCellRect(2, 1, spin));
    // The arrows take the last 32 pixels of the cell. In a cell 100 wide, 92 falls in the right
    // one, button 1, and 76 in the left one, button 0, so the notes arrive in the order 1, 0.
    click(2, 1, QPoint(spin.width() - 8, spin.height() / 2));
    click(2, 1, QPoint(spin.width() - 24, spin.height() / 2));
    click(2, 2);
    // The list has collected since before the first click, so the check clicks, the key and the
    // click on the disabled button must all have sent nothing.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].code, GVN_BUTTONCLICK);
    EXPECT_EQ(notes[0].row, 2);
    EXPECT_EQ(notes[0].column, 1);
    EXPECT_EQ(notes[0].button, 1);
    EXPECT_EQ(notes[1].button, 0);

    click(3, 1);
    click(3, 2);
    // The opener refers to a local vector, so it is removed before that vector goes out of scope.
    CLabel::SetOpener(nullptr);
    // Of the two link cells only the https one reached the opener; the file address was held back.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), "https://example.org/a");
}

TEST_F(VGridTest, PlainCellEditEndsWithNotification)
{
    grid.SetCellKind(2, 2, GK_EDIT, CString("old"), 0);
    std::vector<NM_GRIDVIEW> notes;
    // The lambda refers to the local list, while the grid belongs to the fixture and lives longer
    // than the test body. Nothing may be notified after the body ends, and that includes the
    // editor left open at the end.
    QObject::connect(&grid, &CGridCtrl::gridNotify, [&notes](const NM_GRIDVIEW& nm) { notes.push_back(nm); });
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // The character that opens the editor becomes its first content and replaces "old". Typing
    // "ew" after it gives "new".
    ASSERT_TRUE(grid.EditCell(2, 2, 'n'));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "ew");
    QTest::keyClick(editor, Qt::Key_Tab);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, GVN_ENDLABELEDIT);
    EXPECT_EQ(notes[0].row, 2);
    EXPECT_EQ(notes[0].column, 2);
    EXPECT_EQ(gui::ToQString(notes[0].text), "new");
    // The notification also names the key that ended the edit, here the code of Tab.
    EXPECT_EQ(notes[0].lastKey, 0x09u);
    EXPECT_EQ(gui::ToQString(grid.GetItemText(2, 2)), "new");
    grid.SetCellKind(2, 3, GK_READONLY, CString("fixed text"), 0);
    EXPECT_FALSE(grid.EditCell(2, 3, 'x')) << "a read-only cell is not edited";
    ASSERT_TRUE(grid.EditCell(3, 3, 'x')); // left open: the grid's end closes it quietly
}

// Every cell's text, as drawn, stands out from the cell by at least 4.5:1
// (WCAG AA) in each state and colour scheme: Fusion's light and the usual
// dark palette, and dark desktop schemes whose "Light" role (editable cells)
// and tool-tip colour (read-only and header cells) are light while their
// text is white. The ink is the pixel of the text farthest from the cell's
// fill; the fill is read above the text.
TEST_F(VGridTest, EveryCellStateReadsInEveryScheme)
{
    struct Scheme
    {
        const char* name;
        QPalette palette;
    };
    QPalette systemDark = gui::DarkPalette();
    systemDark.setColor(QPalette::Light, QColor(0x97, 0x97, 0x97));
    QPalette systemDarkLightTips = gui::DarkPalette();
    systemDarkLightTips.setColor(QPalette::Light, QColor(0xE8, 0xE8, 0xE8));
    systemDarkLightTips.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
    const Scheme schemes[] = {{"light", gui::LightPalette()},
                              {"dark", gui::DarkPalette()},
                              {"system dark, Light #979797", systemDark},
                              {"system dark, light Light and tips", systemDarkLightTips}};
    struct Cell
    {
        const char* name;
        int row;
        int col;
        std::uint32_t kind;
    };
    // Row 0 and column 0 are fixed.
    const Cell cells[] = {
        {"column header", 0, 1, GK_HEADER},
        {"row header", 1, 0, GK_HEADER},
        {"fixed column", 2, 0, 0},
        {"editable (a set not active)", 1, 1, GK_EDIT},
        {"read-only", 1, 2, GK_READONLY | GK_EDIT},
        {"caption", 1, 3, GK_CAPTION | GK_EDIT},
        {"check", 2, 1, GK_CHECK},
        {"combo", 2, 2, GK_COMBO},
        {"face", 2, 3, GK_FACE},
    };
    QFont font = grid.font();
    // Large bold letters have strokes thick enough to contain pixels of the full text colour. With
    // thin strokes, smoothing could leave only blended pixels and lower the measured contrast.
    font.setPixelSize(32);
    font.setBold(true);
    grid.setFont(font);
    const QRect rect(0, 0, 400, 60);
    for (const Scheme& scheme : schemes) {
        // The palette is changed before the grid is filled, so the cells are made under the scheme
        // being tested.
        QApplication::setPalette(scheme.palette);
        grid.InitGrid(4, 4, 1, 1, nullptr, false);
        for (const Cell& cell : cells)
            grid.SetCellKind(cell.row, cell.col, cell.kind, CString("HHHHHHHHHHHHHHHH"), DT_LEFT, 0, -1, &kOptions,
                             &kData);
        for (const Cell& cell : cells) {
            for (const auto& [state, focused, selected] :
                 {std::tuple{"normal", false, false}, std::tuple{"focused", true, false},
                  std::tuple{"selected", false, true}}) {
                SCOPED_TRACE(testing::Message() << scheme.name << ", " << cell.name << ", " << state);
                QImage image(rect.size(), QImage::Format_RGB32);
                // The image starts in a colour foreign to the schemes, so an area the cell fails
                // to paint does not pass for its background.
                image.fill(Qt::magenta);
                {
                    // The inner block ends the painter before the image is read.
                    QPainter painter(&image);
                    grid.GetCell(cell.row, cell.col)->Draw(painter, cell.row, cell.col, rect, focused, selected);
                }
                const QColor fill = image.pixelColor(200, 2);
                // A ratio of 1 means equal colours, the lowest value possible, so text that is not
                // drawn at all fails the check.
                double ink = 1;
                // Only columns 40 to 249 are searched, so whatever a cell draws near its left or
                // right end does not count as text.
                for (int y = 0; y < rect.height(); ++y)
                    for (int x = 40; x < 250; ++x)
                        ink = std::max(ink, gui::ContrastRatio(image.pixelColor(x, y), fill));
                EXPECT_GE(ink, 4.5) << "fill " << fill.name().toStdString();
            }
        }
    }
}

// An in-place edit ended by a click on another field of the window leaves
// the focus in that field; one ended by a key gives it back to the grid.
// The grid took the focus back in both: the click into the field was lost
// (typing went to the grid) and a button pressed there lost its focus.
TEST(GridInPlaceEdit, AClickElsewhereKeepsTheFocusWhereTheUserPutIt)
{
    struct sCase
    {
        const char* what;
        std::uint32_t kind;
        bool byKey; // Return ends the edit, else a click on the field beside
    };
    const sCase cases[] = {
        {"text cell, a click beside", GK_EDIT, false},
        {"text cell, Return", GK_EDIT, true},
        {"masked cell, a click beside", GK_MASKED, false},
        {"masked cell, Return", GK_MASKED, true},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* grid = new VGridCtrl(&window);
        // The grid ends at height 150 and the field begins at 160, so they do not overlap and the
        // click below lands on the field alone.
        grid->setGeometry(0, 0, 300, 150);
        grid->InitGrid(3, 2, 1, 0, nullptr, false);
        CGridCellBase* cell = grid->SetCellKind(1, 1, c.kind, CString("12"), DT_LEFT);
        ASSERT_NE(cell, nullptr);
        // Only the masked class needs a mask; for the plain text cell the cast gives null and this
        // is skipped.
        if (auto* masked = dynamic_cast<CGridCellMaskedEdit*>(cell))
            masked->SetMaskText(CString("####"));
        auto* field = new QLineEdit(&window);
        field->setGeometry(0, 160, 200, 24);
        int ended = 0;
        // Other notifications may arrive as well, so only those that end an edit are counted.
        QObject::connect(grid, &CGridCtrl::gridNotify, [&ended](const NM_GRIDVIEW& nm) {
            ended += nm.code == GVN_ENDLABELEDIT ? 1 : 0;
        });
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        // Keyboard focus exists only in an active window; without this wait there might be no
        // focus widget to examine.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_TRUE(grid->EditCell(1, 1, VK_LBUTTON_CHAR));
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        // Makes sure that the focused widget is the cell's editor inside the grid and not the
        // field beside it.
        ASSERT_TRUE(grid->isAncestorOf(editor));
        if (c.byKey)
            QTest::keyClick(editor, Qt::Key_Return);
        else
            QTest::mouseClick(field, Qt::LeftButton);
        // The edit must end exactly once. Ending by key also moves the focus away from the editor,
        // and that must not report the end a second time.
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(QApplication::focusWidget(), c.byKey ? static_cast<QWidget*>(grid) : field);
    }
}
