/*
 * Builds sample widgets that show the grid's cell kinds, colour cells and masked edits, and
 * registers one parameterless builder per picture name. Registration only passes the builders on;
 * no widget is made until one is called. A builder returns a widget without a parent, owned by the
 * caller, and parents its inner widgets to that panel. The dark sample reuses the cell kinds grid
 * but returns a label holding its picture, because the palette it sets is application-wide and
 * must be put back before it returns.
 */
#include "ui/grid/grid_screenshots.h"

#include "platform/gui/qt_text.h"
#include "platform/gui/screenshot_catalogue.h"
#include "ui/grid/color_cells.h"
#include "ui/grid/masked_edit.h"
#include "ui/grid/v_grid_ctrl.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include <filesystem>

namespace Vyk::UI {
namespace {

const std::vector<CString> kShotOptions = {CString("Alpha"), CString("Beta"), CString("Gamma")};
const std::vector<DWORD> kShotData = {1, 2, 3};

// One row per table entry: the kind number, a live cell of that kind and its meaning. Kinds are
// bit values and can be joined: 0x0022 is the edit bit 0x0002 with the browse bit 0x0020, and
// 0x0408 is read-only 0x0400 with combo 0x0008.
std::unique_ptr<VGridCtrl> MakeKindsGrid()
{
    struct Row
    {
        std::uint32_t kind;
        const char* text;
        const char* what;
    } const rows[] = {
        {0x0001, "Face", "face"},
        {0x0002, "Editable text", "edit"},
        {0x0004, "Check box", "check"},
        {0x0008, "Beta", "combo"},
        {0x0010, "-21", "image"},
        {0x0020, "C:\\Data", "browse"},
        {0x0040, "5", "spin"},
        {0x0080, "", "time"},
        {0x0100, "", "date"},
        {0x0200, "", "masked"},
        {0x0400, "Read-only", "read-only"},
        {0x0800, "Disabled", "disabled"},
        {0x1000, "Caption", "caption"},
        {0x2000, "Header kind", "header"},
        {0x4000, "https://example.org", "link"},
        {0x8000, "Apply", "text button"},
        {0x0022, "C:\\Data\\file.txt", "edit + button"},
        {0x0408, "Alpha", "read-only combo"},
    };
    // The grid size follows from the table, so a new entry needs no other change: 18 entries give
    // 19 rows with the header.
    const int count = static_cast<int>(std::size(rows));
    auto grid = std::make_unique<VGridCtrl>();
    grid->InitGrid(count + 1, 3, 1, 1, nullptr, false);
    grid->SetCellKind(0, 0, 0x2000, CString("Kind"), DT_CENTER);
    grid->SetCellKind(0, 1, 0x2000, CString("Cell"), DT_CENTER);
    grid->SetCellKind(0, 2, 0x2000, CString("Meaning"), DT_CENTER);
    // A constant time, not the clock, so the date and time cells show the same values in every
    // run.
    const QDateTime sample(QDate(2026, 12, 14), QTime(9, 41, 5));
    for (int i = 0; i < count; ++i) {
        const int row = i + 1;
        char kind[16];
        std::snprintf(kind, sizeof kind, "0x%04X", static_cast<unsigned>(rows[i].kind));
        grid->SetCellKind(row, 0, 0x2000, CString(kind), DT_LEFT);
        // Every row gets the options, their data and the sample time, whatever its kind, which
        // keeps the table free of special cases.
        CGridCellBase* cell = grid->SetCellKind(row, 1, rows[i].kind, CString(rows[i].text), DT_LEFT, 0, -1,
                                                &kShotOptions, &kShotData, &sample);
        // The class of the cell that came back decides the extra set-up, not the kind number, so a
        // joined kind that yields such a cell is covered too.
        if (auto* check = dynamic_cast<CGridCellCheck*>(cell))
            check->SetCheck(true);
        if (auto* masked = dynamic_cast<CGridCellMaskedEdit*>(cell))
            masked->SetAngle(52, 30, 15.25f, 'N', false, 5);
        grid->SetCellKind(row, 2, 0x0400, CString(rows[i].what), DT_LEFT);
    }
    grid->SetColumnWidth(0, 70);
    grid->SetColumnWidth(1, 190);
    grid->SetColumnWidth(2, 120);
    // The columns take 70 + 190 + 120 = 380 of the 400 pixels. With rows 20 high, the height is 19
    // * 20 + 4 = 384, enough to show all rows without scrolling.
    grid->resize(400, (count + 1) * grid->GetRowHeight(1) + 4);
    return grid;
}

std::unique_ptr<QWidget> MakeKindsSample()
{
    return MakeKindsGrid();
}

QPalette ShotDarkPalette()
{
    // Starting from the style's palette gives the roles not set below a usable colour.
    QPalette p = QApplication::style()->standardPalette();
    const auto set = [&p](QPalette::ColorRole role, QRgb rgb) { p.setColor(QPalette::All, role, QColor(rgb)); };
    set(QPalette::Window, 0x2B2B2B);
    set(QPalette::WindowText, 0xE6E6E6);
    set(QPalette::Base, 0x1E1E1E);
    set(QPalette::Text, 0xE6E6E6);
    set(QPalette::Button, 0x353535);
    set(QPalette::ButtonText, 0xF0F0F0);
    set(QPalette::Highlight, 0x2F65CA);
    set(QPalette::HighlightedText, 0xFFFFFF);
    set(QPalette::Light, 0x4A4A4A);
    set(QPalette::Midlight, 0x3E3E3E);
    set(QPalette::Dark, 0x1A1A1A);
    set(QPalette::Shadow, 0x000000);
    set(QPalette::ToolTipBase, 0x3C3A28);
    set(QPalette::ToolTipText, 0xF0F0F0);
    // Must follow the calls above: they write all colour groups, so an earlier disabled text
    // colour would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x7A7A7A));
    return p;
}

// The grid rebuilt under a dark palette, pictured before the standard
// palette comes back.
std::unique_ptr<QWidget> MakeDarkSample()
{
    const QPalette standard = QApplication::palette();
    std::unique_ptr<VGridCtrl> grid = MakeKindsGrid();
    QApplication::setPalette(ShotDarkPalette());
    // Taken while the dark palette is in force; the pixmap keeps those colours after the standard
    // palette returns.
    const QPixmap picture = grid->grab();
    QApplication::setPalette(standard);
    auto label = std::make_unique<QLabel>();
    label->setPixmap(picture);
    label->setContentsMargins(0, 0, 0, 0);
    label->resize(picture.size());
    return label;
}

std::unique_ptr<QWidget> MakeColourSample(bool listOpen)
{
    auto panel = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(panel.get());
    // The list view goes before the grid, whose editor owns the list's model.
    auto* list = listOpen ? new QListView(panel.get()) : nullptr;
    auto* grid = new VGridCtrl(panel.get());
    grid->InitGrid(5, 2, 1, 1, nullptr, false);
    grid->SetCellKind(0, 0, 0x2000, CString("Class"), DT_LEFT);
    grid->SetCellKind(0, 1, 0x2000, CString("Colour"), DT_LEFT);
    const char* names[] = {"S52", "VGA", "RGB", "RGB custom"};
    for (int r = 1; r <= 4; ++r)
        grid->SetCellKind(r, 0, 0x2000, CString(names[r - 1]), DT_LEFT);
    grid->SetCellType(1, 1, RUNTIME_CLASS(CGridCellComboColorS52));
    grid->SetCellType(2, 1, RUNTIME_CLASS(CGridCellComboColorVGA));
    grid->SetCellType(3, 1, RUNTIME_CLASS(CGridCellComboColorRGB));
    grid->SetCellType(4, 1, RUNTIME_CLASS(CGridCellComboColorRGBCustom));
    // Fetched after SetCellType, which replaces the cell object; a pointer taken before it would
    // dangle. The casts here go unchecked because they rely on the classes set just above.
    auto* s52 = dynamic_cast<CGridCellComboColorS52*>(grid->GetCell(1, 1));
    s52->SetValue(6);
    s52->AddExtraItem(0, CString("Automatic"), -1);
    dynamic_cast<CGridCellComboColor*>(grid->GetCell(2, 1))->SetValue(13);
    auto* rgb = dynamic_cast<CGridCellComboColorRGB*>(grid->GetCell(3, 1));
    // The file is read only when the cell has no colours yet and the file exists; otherwise the
    // sample goes on with what the cell holds.
    if (rgb->GetColors().empty() && std::filesystem::exists("/etc/X11/rgb.txt"))
        rgb->LoadColorFile("/etc/X11/rgb.txt");
    rgb->SetValue(static_cast<int>(0xD4FF7Fu)); // aquamarine 7FFFD4
    auto* custom = dynamic_cast<CGridCellComboColorRGBCustom*>(grid->GetCell(4, 1));
    // Red is in the low byte: 0x2F6BFF is red FF, green 6B, blue 2F, hence an orange.
    custom->SetColorName(0x2F6BFFu, CString("Survey orange"));
    custom->SetColorName(0x8B4513u, CString("Deep blue"));
    custom->SetValue(static_cast<int>(0x2F6BFFu));
    grid->SetColumnWidth(0, 90);
    grid->SetColumnWidth(1, 220);
    grid->setMinimumSize(320, 5 * grid->GetRowHeight(1) + 6);
    layout->addWidget(grid);
    if (list) {
        // Shown before the edit starts, so that the layout has given the grid its real geometry.
        panel->show();
        // The list stays open in its own window; a view of its entries shows it.
        grid->EditCell(1, 1, VK_LBUTTON_CHAR);
        if (CComboBoxColor* editor = s52->GetEditor()) {
            // The view only borrows the model and the delegate; both still belong to the editor's
            // side. Without an editor the list stays empty but is still laid out.
            list->setModel(editor->model());
            list->setItemDelegate(editor->itemDelegate());
            list->setCurrentIndex(editor->model()->index(editor->currentIndex(), 0));
            // Making an entry current can scroll the list to it; this brings the first entries
            // back into view.
            list->scrollToTop();
        }
        // Seven and a half rows: 150 pixels when a row is 20 high.
        list->setFixedSize(220, static_cast<int>(7.5 * grid->GetRowHeight(1)));
        layout->addWidget(list);
    }
    return panel;
}

std::unique_ptr<QWidget> MakeMaskedSample()
{
    auto panel = std::make_unique<QWidget>();
    auto* form = new QFormLayout(panel.get());
    // Counts through the mask types, so it relies on the constants from MASK_DMS to MASK_DEG being
    // consecutive. Each type gives two fields.
    for (int type = MASK_DMS; type <= MASK_DEG; ++type)
        for (bool high : {false, true}) {
            auto* edit = new CMaskedEdt(panel.get());
            edit->SetType(type);
            // Ties the two choices together: normal precision shows a latitude (52, N), high
            // precision a longitude (4, W).
            const bool latitude = !high;
            edit->SetMask(CString(latitude ? "N" : "W"), high);
            edit->SetValueText(edit->FormatAngle(latitude ? 52 : 4, 30, 15.25f, latitude ? 'N' : 'W'));
            edit->setMinimumWidth(180);
            form->addRow(QStringLiteral("Type %1, %2, %3")
                             .arg(type)
                             .arg(latitude ? "latitude" : "longitude")
                             .arg(high ? "high precision" : "normal"),
                         edit);
        }
    auto* date = new CMaskedEdt(panel.get());
    date->SetType(MASK_DATE);
    date->SetMask(CString(), false);
    date->SetValueText(date->FormatDate(2026, 12, 14));
    form->addRow(QStringLiteral("Date"), date);
    auto* time = new CMaskedEdt(panel.get());
    time->SetType(MASK_TIME);
    time->SetMask(CString(), false);
    time->SetValueText(time->FormatTime(9, 41));
    form->addRow(QStringLiteral("Time"), time);
    return panel;
}

} // namespace

void RegisterGridScreenshots()
{
    gui::RegisterScreenshot("grid-kinds", MakeKindsSample);
    // The lambdas fix the list-open argument, so one builder serves two pictures.
    gui::RegisterScreenshot("grid-colour-cells", [] { return MakeColourSample(false); });
    gui::RegisterScreenshot("grid-colour-list-open", [] { return MakeColourSample(true); });
    gui::RegisterScreenshot("masked-edit-fields", MakeMaskedSample);
    gui::RegisterScreenshot("grid-dark-palette", MakeDarkSample);
}

} // namespace Vyk::UI
