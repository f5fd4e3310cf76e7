// Filling a 1,000 x 8 dialog grid cell by cell from kind flags, and one
// palette change, beside a plain QTableWidget given the same texts and
// colours in the same run. Only the ratios hold on a shared machine.
#include "platform/gui/system_metrics.h"
#include "ui/grid/v_grid_ctrl.h"

#include <QtGui/QPalette>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTableWidget>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kRows = 1000;
constexpr int kCols = 8;

// Cell (r, c) takes entry (r + c) % 10, so the pattern shifts by one column from row to row, and
// row 3, column 7 is back at entry 0. The grid and the table must index this list alike, or they
// would be filled with different mixes.
const std::uint32_t kKinds[] = {0x0002, 0x0001, 0x0004, 0x0008, 0x0400, 0x0800, 0x0200, 0x0022, 0x1000, 0x0010};

struct BenchTexts
{
    // Both lists are in row order with the same text at the same index: cell (2, 3) is element 2 *
    // 8 + 3 = 19, "r2 c3".
    std::vector<CString> texts;
    std::vector<QString> qtexts;
    BenchTexts()
    {
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                const std::string text = "r" + std::to_string(r) + " c" + std::to_string(c);
                texts.emplace_back(text.c_str());
                qtexts.push_back(QString::fromStdString(text));
            }
    }
};

const BenchTexts& Texts()
{
    static const BenchTexts texts;
    return texts;
}

const std::vector<CString> kBenchOptions = {CString("Alpha"), CString("Beta"), CString("Gamma")};
const std::vector<DWORD> kBenchData = {1, 2, 3};

// The background a plain table would give a cell of that kind.
int BenchBackground(std::uint32_t kind)
{
    // Either bit of a mask is enough: 0x0801 catches kinds 0x0001 and 0x0800. A kind that meets no
    // mask, such as 0x0002, falls through to the last return.
    if (kind & 0x0801)
        return COLOR_BTNFACE;
    if (kind & 0x0404)
        return COLOR_INFOBK;
    if (kind & 0x1000)
        return COLOR_INACTIVECAPTION;
    return COLOR_BTNHIGHLIGHT;
}

QColor BenchColor(COLORREF c)
{
    // A COLORREF keeps red in its lowest byte, while QColor takes red first: 0x0000FF becomes
    // QColor(255, 0, 0).
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

void FillGrid(Vyk::UI::VGridCtrl& grid)
{
    // The extra row is row 0, which gets no cells here; data row r goes to r + 1, as in FillTable.
    grid.InitGrid(kRows + 1, kCols, 1, 0, nullptr, false);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            const std::uint32_t kind = kKinds[(r + c) % std::size(kKinds)];
            // The option and data lists are passed by address; they live at file level and so
            // outlast the grids made here.
            grid.SetCellKind(r + 1, c, kind, Texts().texts[static_cast<std::size_t>(r * kCols + c)], DT_LEFT, 0, -1,
                             &kBenchOptions, &kBenchData);
        }
}

void ColourTable(QTableWidget& table)
{
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            // item() gives null where no item was set, so the table must have been filled before
            // it is coloured.
            QTableWidgetItem* item = table.item(r + 1, c);
            const std::uint32_t kind = kKinds[(r + c) % std::size(kKinds)];
            item->setBackground(BenchColor(gui::GetSysColor(BenchBackground(kind))));
            item->setForeground(BenchColor(gui::GetSysColor((kind & 0x0800) ? COLOR_GRAYTEXT : COLOR_BTNTEXT)));
        }
}

void FillTable(QTableWidget& table)
{
    table.clear();
    table.setRowCount(kRows + 1);
    table.setColumnCount(kCols);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            const std::uint32_t kind = kKinds[(r + c) % std::size(kKinds)];
            auto* item = new QTableWidgetItem(Texts().qtexts[static_cast<std::size_t>(r * kCols + c)]);
            if (kind & 0x0004)
                item->setCheckState(Qt::Unchecked);
            // Clears the edit flag for kinds with any of the bits 0x1000, 0x0800, 0x0400 or
            // 0x0004; the others keep the item's default flags.
            if (kind & 0x1C04)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            // The table owns the item from here on and deletes it on clear() or when it is
            // destroyed.
            table.setItem(r + 1, c, item);
        }
    ColourTable(table);
}

QPalette BenchPalette(bool dark)
{
    // Starting from the style's own palette makes the light case a full return: nothing of an
    // earlier dark palette is left in it.
    QPalette p = QApplication::style()->standardPalette();
    if (dark) {
        p.setColor(QPalette::All, QPalette::Button, QColor(0x353535));
        p.setColor(QPalette::All, QPalette::ButtonText, QColor(0xF0F0F0));
        p.setColor(QPalette::All, QPalette::Light, QColor(0x4A4A4A));
        p.setColor(QPalette::All, QPalette::ToolTipBase, QColor(0x3C3A28));
    }
    return p;
}

void BM_GridFill(benchmark::State& state)
{
    // Builds the 8,000 texts before the timed loop; otherwise the first iteration would pay for
    // them.
    Texts();
    for (auto _ : state) {
        // Made anew in each iteration, so its construction and destruction are timed along with
        // the fill.
        Vyk::UI::VGridCtrl grid;
        FillGrid(grid);
        benchmark::DoNotOptimize(grid.GetCell(kRows, kCols - 1));
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_GridFill)->Unit(benchmark::kMillisecond);

void BM_TableWidgetFill(benchmark::State& state)
{
    Texts();
    for (auto _ : state) {
        QTableWidget table;
        FillTable(table);
        benchmark::DoNotOptimize(table.item(kRows, kCols - 1));
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_TableWidgetFill)->Unit(benchmark::kMillisecond);

void BM_GridPaletteChange(benchmark::State& state)
{
    Vyk::UI::VGridCtrl grid;
    FillGrid(grid);
    bool dark = false;
    for (auto _ : state) {
        // Flipping first means each pass sets a palette that differs from the one before, starting
        // with the dark one.
        dark = !dark;
        QApplication::setPalette(BenchPalette(dark));
    }
    // The palette belongs to the whole application, so the light one is put back for the
    // benchmarks that run after this.
    QApplication::setPalette(BenchPalette(false));
}
BENCHMARK(BM_GridPaletteChange)->Unit(benchmark::kMillisecond);

void BM_TableWidgetPaletteChange(benchmark::State& state)
{
    QTableWidget table;
    FillTable(table);
    bool dark = false;
    for (auto _ : state) {
        dark = !dark;
        QApplication::setPalette(BenchPalette(dark));
        // Items keep the brushes they were given, so the table's colours follow the palette only
        // through this second pass, which is timed as part of the change.
        ColourTable(table);
    }
    QApplication::setPalette(BenchPalette(false));
}
BENCHMARK(BM_TableWidgetPaletteChange)->Unit(benchmark::kMillisecond);

} // namespace
