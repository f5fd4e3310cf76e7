/*
 * Checks the grid's colour cells from outside: the names and colours they give for a value, the
 * pixels they paint, and what their editor hands back. The fixture gives each test a real grid and
 * a private current folder, so Settings/Rgb.txt exists only where a test writes it. The usual
 * order is to write the file if one is needed, make the cell, set its value, and then grab the
 * grid or open the editor. This needs a running QApplication and a platform on which windows get
 * exposed.
 */
#include "ui/grid/color_cells.h"

#include "platform/gui/qt_text.h"
#include "ui/grid/v_grid_ctrl.h"

#include "grid_test_support.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace Vyk::UI;

namespace {

// A settings folder of our own under a fresh current folder and data root.
class ColorCellTest : public GridPaletteTest
{
protected:
    void SetUp() override
    {
        // The base runs first here and last in TearDown, so the distinct palette is in force for
        // the whole test.
        GridPaletteTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Process id and test name together keep test programs that run at the same time out of
        // each other's folders.
        m_dir = std::filesystem::temp_directory_path() / ("vyk-grid-" + std::to_string(getpid()) + "-" + info->name());
        std::filesystem::create_directories(m_dir / "Settings");
        std::filesystem::create_directories(m_dir / "root");
        m_oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(m_dir);
        setenv("VYK_DATA_ROOT", (m_dir / "root").c_str(), 1);
        grid.InitGrid(4, 3, 1, 1, nullptr, false);
        grid.resize(420, 200);
        // Leaves room for both parts of a colour cell: the drawing test looks for text between a
        // quarter and half of this width.
        grid.SetColumnWidth(1, 200);
    }
    void TearDown() override
    {
        unsetenv("VYK_DATA_ROOT");
        // The folder is left before it is deleted. With an error_code, remove_all reports a failed
        // delete there instead of throwing.
        std::filesystem::current_path(m_oldCwd);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        GridPaletteTest::TearDown();
    }
    // Binary mode keeps the line ends as given. The temporary stream closes the file at the end of
    // the statement, so a cell made next sees the whole text.
    void WriteRgb(const std::string& text) { std::ofstream(m_dir / "Settings" / "Rgb.txt", std::ios::binary) << text; }
    // Puts a cell of class Cell at the given place. The result is null if the grid holds another
    // type there, so callers assert on it before use.
    template <typename Cell>
    Cell* Make(int row = 1, int col = 1)
    {
        grid.SetCellType(row, col, RUNTIME_CLASS(Cell));
        return dynamic_cast<Cell*>(grid.GetCell(row, col));
    }
    QImage Grab()
    {
        grid.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
        return grid.viewport()->grab().toImage();
    }
    // Uses EXPECT because a gtest ASSERT returns without a value and compiles only in void
    // functions. Callers therefore have to check the result for null themselves.
    CComboBoxColor* StartEdit(int row = 1, int col = 1)
    {
        grid.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
        EXPECT_TRUE(grid.EditCell(row, col, VK_LBUTTON_CHAR));
        auto* cell = dynamic_cast<CGridCellComboColor*>(grid.GetCell(row, col));
        return cell ? cell->GetEditor() : nullptr;
    }

    VGridCtrl grid;
    std::filesystem::path m_dir;
    std::filesystem::path m_oldCwd;
};

// Red goes into the low byte: Ref(255, 250, 250) is 0xFAFAFF, not 0xFFFAFA.
COLORREF Ref(int r, int g, int b)
{
    return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}

} // namespace

TEST_F(ColorCellTest, S52CellDrawsTheNameAndPaletteSwatch)
{
    auto* cell = Make<CGridCellComboColorS52>();
    ASSERT_NE(cell, nullptr);
    cell->SetPalette(2);
    cell->SetValue(1);
    EXPECT_EQ(gui::ToQString(cell->TextOfValue(1)), "White");
    // Nearly black but not black, so the swatch's fill can be told from its black border below.
    EXPECT_EQ(cell->ColorOfValue(1), Ref(0x0A, 0x0A, 0x0A));
    const QImage image = Grab();
    QRect rect;
    ASSERT_TRUE(grid.GetCellRect(1, 1, rect));
    const QRect swatch = CGridCellComboColor::SwatchRect(rect);
    EXPECT_EQ(image.pixelColor(swatch.center()), QColor(0x0A, 0x0A, 0x0A));
    EXPECT_EQ(image.pixelColor(swatch.topLeft()), QColor(Qt::black));
    // The text lies right of the swatch: some pixels there are not background.
    bool inked = false;
    const QColor back = image.pixelColor(rect.left() + rect.width() / 4 + 3, rect.top() + 1);
    for (int x = rect.left() + rect.width() / 4 + 2; x < rect.left() + rect.width() / 2; ++x)
        for (int y = rect.top() + 2; y < rect.bottom() - 1; ++y)
            inked = inked || image.pixelColor(x, y) != back;
    EXPECT_TRUE(inked);
}

TEST_F(ColorCellTest, VgaCellNames)
{
    auto* cell = Make<CGridCellComboColorVGA>();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(gui::ToQString(cell->TextOfValue(13)), "Light Magenta");
    // A value without a name gives an empty text here, while the RGB cells answer "?" for a colour
    // they don't know.
    EXPECT_EQ(gui::ToQString(cell->TextOfValue(16)), "");
    EXPECT_TRUE(cell->IsExactMatching());
}

TEST_F(ColorCellTest, RgbFileLines)
{
    // Eight lines give four entries. The comment, the empty line and the two colours without a
    // name are dropped, and the second "snow" is kept. The tabs and the carriage return after
    // "pure blue" are cut, and the unreadable blue part "xyz" counts as 0.
    WriteRgb("! a comment\n"
             "\n"
             "255 250 250\t\tsnow\n"
             "  1   2   3\n"
             "  1   2   3    \n"
             "  0   0 255\t\tpure blue\t\t\r\n"
             "255 250 250\t\tsnow\n"
             " 10  20 xyz   odd\n");
    auto* cell = Make<CGridCellComboColorRGB>();
    ASSERT_NE(cell, nullptr);
    const auto& colors = cell->GetColors();
    ASSERT_EQ(colors.size(), 4u);
    EXPECT_EQ(gui::ToQString(colors[0].name), "snow");
    EXPECT_EQ(colors[0].color, 0xFAFAFFu);
    EXPECT_EQ(gui::ToQString(colors[1].name), "pure blue");
    EXPECT_EQ(colors[1].color, Ref(0, 0, 255));
    EXPECT_EQ(gui::ToQString(colors[2].name), "snow");
    EXPECT_EQ(gui::ToQString(colors[3].name), "odd");
    EXPECT_EQ(colors[3].color, Ref(10, 20, 0));
    EXPECT_FALSE(cell->IsExactMatching());

    // Rgb.txt is still in place, so the empty list shows that the custom cell does not load it by
    // itself.
    auto* custom = Make<CGridCellComboColorRGBCustom>(1, 2);
    ASSERT_NE(custom, nullptr);
    EXPECT_TRUE(custom->GetColors().empty());
}

TEST_F(ColorCellTest, NamedColourEditing)
{
    auto* cell = Make<CGridCellComboColorRGBCustom>();
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->SetColorName(Ref(10, 20, 30), CString("first")));
    EXPECT_TRUE(cell->SetColorName(Ref(200, 0, 0), CString("red")));
    // A known colour with a new name is renamed: false is returned and the count stays 2. The
    // searches below find "Red" but neither "red" nor "Re", so a name must match in case and in
    // full.
    EXPECT_FALSE(cell->SetColorName(Ref(200, 0, 0), CString("Red")));
    EXPECT_EQ(cell->GetColors().size(), 2u);
    COLORREF found = 0;
    EXPECT_TRUE(cell->FindColor(CString("Red"), found));
    EXPECT_EQ(found, Ref(200, 0, 0));
    EXPECT_FALSE(cell->FindColor(CString("red"), found));
    EXPECT_FALSE(cell->FindColor(CString("Re"), found));
    EXPECT_TRUE(cell->RemoveColor(Ref(10, 20, 30)));
    EXPECT_FALSE(cell->RemoveColor(Ref(10, 20, 31)));
    EXPECT_EQ(cell->GetColors().size(), 1u);

    // The limit is strict and counts per channel: with 2, three differences of 1 pass although
    // they add up to 3, while a single difference of 2 fails. Equal colours pass even with 0.
    EXPECT_TRUE(ColorsNearlyEqual(Ref(10, 20, 30), Ref(11, 19, 31), 2));
    EXPECT_FALSE(ColorsNearlyEqual(Ref(10, 20, 30), Ref(12, 20, 30), 2));
    EXPECT_TRUE(ColorsNearlyEqual(Ref(10, 20, 30), Ref(10, 20, 30), 0));
}

TEST_F(ColorCellTest, RgbValueMatchesWithinOnePerChannel)
{
    auto* cell = Make<CGridCellComboColorRGBCustom>();
    ASSERT_NE(cell, nullptr);
    cell->SetColorName(Ref(0, 0, 0), CString("black"));
    // Stands in the middle of the list, so falling back to the first or the last entry would not
    // pass.
    cell->SetColorName(Ref(100, 100, 100), CString("grey"));
    cell->SetColorName(Ref(200, 200, 200), CString("light"));
    EXPECT_EQ(gui::ToQString(cell->TextOfValue(static_cast<int>(Ref(101, 99, 101)))), "grey");
    EXPECT_EQ(gui::ToQString(cell->TextOfValue(static_cast<int>(Ref(102, 100, 100)))), "?");
    cell->SetValue(static_cast<int>(Ref(101, 99, 101)));
    CComboBoxColor* editor = StartEdit();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->currentText(), "grey");
}

TEST_F(ColorCellTest, SameColourTwiceShowsAndSelectsTheFirst)
{
    // The doubled colour sits at 1 and 2, so index 1 can be neither a default of 0 nor the later
    // match.
    WriteRgb("  0 128   0\t\tgreen\n"
             " 50  50  50\t\tdark\n"
             " 50  50  50\t\tcharcoal\n");
    auto* cell = Make<CGridCellComboColorRGB>();
    ASSERT_NE(cell, nullptr);
    cell->SetValue(static_cast<int>(Ref(50, 50, 50)));
    EXPECT_EQ(gui::ToQString(cell->TextOfValue(cell->GetValue())), "dark");
    CComboBoxColor* editor = StartEdit();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->currentIndex(), 1);
}

TEST_F(ColorCellTest, MissingFileDrawsQuestionMarkWithOwnSwatch)
{
    auto* cell = Make<CGridCellComboColorRGB>();
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->GetColors().empty());
    // The value is itself a colour, so the swatch can be painted from it although the list is
    // empty.
    cell->SetValue(static_cast<int>(Ref(0x12, 0x34, 0x56)));
    EXPECT_EQ(gui::ToQString(cell->TextOfValue(cell->GetValue())), "?");
    const QImage image = Grab();
    QRect rect;
    ASSERT_TRUE(grid.GetCellRect(1, 1, rect));
    EXPECT_EQ(image.pixelColor(CGridCellComboColor::SwatchRect(rect).center()), QColor(0x12, 0x34, 0x56));
}

TEST_F(ColorCellTest, ExtraItemsAreListedAndDrawnHatched)
{
    auto* cell = Make<CGridCellComboColorS52>();
    ASSERT_NE(cell, nullptr);
    cell->AddExtraItem(0, CString("Automatic"), -1);
    cell->AddExtraItem(2, CString("Ignored"), 5);
    ASSERT_EQ(cell->GetExtraItems().size(), 1u);
    cell->SetValue(-1);
    CComboBoxColor* editor = StartEdit();
    ASSERT_NE(editor, nullptr);
    // One extra entry in front of 24 others, which moves "Black" from 0 to 1. The second
    // AddExtraItem call added nothing.
    ASSERT_EQ(editor->count(), 25);
    EXPECT_EQ(editor->itemText(0), "Automatic");
    EXPECT_EQ(editor->currentIndex(), 0);
    EXPECT_EQ(editor->itemText(1), "Black");

    QImage image(200, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        // Enabled but without State_Selected, so the blue bottom line counted below is no
        // selection highlight.
        option.state = QStyle::State_Enabled;
        editor->itemDelegate()->paint(&painter, option, editor->model()->index(0, 0));
    }
    int blue = 0, grey = 0;
    for (int x = 0; x < image.width(); ++x)
        blue += image.pixelColor(x, image.height() - 1) == QColor(0x1E, 0x90, 0xFF) ? 1 : 0;
    // QRect's right() and bottom() are the last pixels inside it, so the loop bounds leave out the
    // border on all four sides.
    const QRect swatch = CGridCellComboColor::SwatchRect(image.rect());
    for (int x = swatch.left() + 1; x < swatch.right(); ++x)
        for (int y = swatch.top() + 1; y < swatch.bottom(); ++y)
            grey += image.pixelColor(x, y) == QColor(0x80, 0x80, 0x80) ? 1 : 0;
    EXPECT_GT(blue, 10);
    EXPECT_GT(grey, 10);
    EXPECT_EQ(image.pixelColor(swatch.topLeft()), QColor(Qt::black));
}

TEST_F(ColorCellTest, EscapeInTheOpenListKeepsTheHighlightedEntry)
{
    auto* cell = Make<CGridCellComboColorVGA>();
    ASSERT_NE(cell, nullptr);
    cell->SetValue(2);
    std::vector<NM_GRIDVIEW> notes;
    QObject::connect(&grid, &CGridCtrl::gridNotify, [&notes](const NM_GRIDVIEW& nm) { notes.push_back(nm); });
    CComboBoxColor* editor = StartEdit();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->currentIndex(), 2);
    ASSERT_TRUE(editor->view()->isVisible());
    // Highlights row 4 without choosing it. Escape then commits the highlight instead of going
    // back: the value changes from 2 to 4, and the one notification carries the new name.
    editor->view()->setCurrentIndex(editor->model()->index(4, 0));
    QTest::keyClick(editor->view(), Qt::Key_Escape);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, GVN_ENDLABELEDIT);
    EXPECT_EQ(notes[0].row, 1);
    EXPECT_EQ(notes[0].column, 1);
    EXPECT_EQ(gui::ToQString(notes[0].text), "Dark red");
    EXPECT_EQ(cell->GetValue(), 4);
    EXPECT_FALSE(cell->IsEditing());
}

TEST_F(ColorCellTest, AutoSizeCountsTheMeasuredWidth)
{
    auto* cell = Make<CGridCellComboColorS52>();
    ASSERT_NE(cell, nullptr);
    cell->MeasureItems();
    const int widest = QFontMetrics(grid.font()).horizontalAdvance(QStringLiteral("Bright Green")) + 32;
    EXPECT_GE(cell->GetPreferredWidth(), widest);
    // Far too narrow on purpose, so the column has to grow to reach the cell's preferred width.
    grid.SetColumnWidth(1, 10);
    ASSERT_TRUE(grid.AutoSizeColumn(1));
    EXPECT_GE(grid.GetColumnWidth(1), cell->GetPreferredWidth());
}

TEST_F(ColorCellTest, SystemColourList)
{
    // tools/install-deps installs it (x11-common).
    const std::string system = "/etc/X11/rgb.txt";
    ASSERT_TRUE(std::filesystem::exists(system)) << "no " << system;
    auto* cell = Make<CGridCellComboColorRGBCustom>();
    ASSERT_NE(cell, nullptr);
    ASSERT_GT(cell->LoadColorFile(system), 100);
    COLORREF color = 0;
    EXPECT_TRUE(cell->FindColor(CString("snow"), color));
    EXPECT_EQ(color, 0xFAFAFFu);
    EXPECT_TRUE(cell->FindColor(CString("ghost white"), color));
    EXPECT_TRUE(cell->FindColor(CString("GhostWhite"), color));
    EXPECT_EQ(color, Ref(248, 248, 255));
}
