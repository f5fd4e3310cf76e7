/*
 * Builds sample windows of the ui library and registers each under a name in the screenshot
 * catalogue. RegisterScreenshots hands over functions rather than windows: a maker allocates its
 * window, fills it with sample data and returns it in a unique_ptr, so the caller owns it. The
 * sample dialogs share AddOkCancel for their button row, and where the height comes from a size
 * hint the buttons are added first, so that they are counted in. The texts are mostly fixed, but
 * the font list, the temporary folder and the module path depend on the machine.
 */
#include "ui/ui_screenshots.h"

#include "platform/gui/qt_text.h"
#include "platform/gui/resource_bitmaps.h"
#include "platform/gui/screenshot_catalogue.h"
#include "platform/gui/system_metrics.h"
#include "ui/html_help.h"
#include "ui/about_boxes.h"
#include "ui/desktop_services.h"
#include "ui/dialog_functions.h"
#include "ui/dialog_routines.h"
#include "ui/file_dialogs.h"
#include "ui/ip_address_control.h"
#include "ui/label.h"
#include "ui/notifications_dialog.h"
#include "ui/template_message_box.h"
#include "ui/vdialog.h"

#include <QtCore/QDir>
#include <QtCore/QtMath>
#include <QtGui/QFontMetrics>
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace Vyk::UI {
namespace {
// Sample control ids of the sample dialogs.
constexpr int kSampleNameId = 1001;
constexpr int kSampleComboId = 1002;
constexpr int kSampleListId = 1003;
constexpr int kSampleReportId = 1004;

// Gives a sample a working button row: the buttons carry the ids IDOK and IDCANCEL, and their
// signals lead to the dialog's own OnOK and OnCancel. The dialog is the parent of the box and the
// context of both connections, so neither outlives it. Call it last, since the box goes to the end
// of the layout.
void AddOkCancel(CDialog* dialog, QLayout* layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    gui::SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
    gui::SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog] { dialog->OnOK(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, [dialog] { dialog->OnCancel(); });
    layout->addWidget(buttons);
}

std::unique_ptr<QWidget> MakeDialogBaseSample()
{
    // Hover tracking is off, so no timer follows the pointer. No registry section is set either,
    // so the sample has no stored placement that could move it.
    auto dialog = std::make_unique<VDialog>(0u, nullptr, false);
    dialog->setWindowTitle(QStringLiteral("Display Management"));
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addWidget(new QLabel(QStringLiteral("Name of the new display set:"), dialog.get()));
    auto* edit = new QLineEdit(QStringLiteral("Harbour entrance, north"), dialog.get());
    gui::SetControlId(edit, kSampleNameId);
    layout->addWidget(edit);
    AddOkCancel(dialog.get(), layout);
    // The width is fixed and the height follows from the contents, so this has to come after the
    // last widget is added.
    dialog->resize(320, dialog->sizeHint().height());
    return dialog;
}

std::unique_ptr<QWidget> MakeListRoutinesSample()
{
    auto dialog = std::make_unique<VDialog>(0u, nullptr, false);
    dialog->setWindowTitle(QStringLiteral("Lists and combo boxes"));
    auto* layout = new QVBoxLayout(dialog.get());
    // Made without a parent; addLayout further down hands the form to the dialog's layout, which
    // then owns it.
    auto* form = new QFormLayout;
    auto* combo = new QComboBox(dialog.get());
    gui::SetControlId(combo, kSampleComboId);
    CStringArray units;
    for (const char* text : {"Metres", "International feet", "US survey feet"})
        units.Add(text);
    // Runs parallel to units, one value for each text in the same order. The typed DWORD{9002} in
    // the call names an entry by its value, here the one of International feet, and not by its
    // text.
    const DWORD unitData[] = {9001, 9002, 9003};
    FillComboBox(combo, units, unitData, TRUE, DWORD{9002});
    form->addRow(QStringLiteral("Length unit:"), combo);

    auto* single = new QComboBox(dialog.get());
    CStringArray one;
    one.Add("Transverse Mercator");
    // A bare nullptr has no pointer type of its own, so the cast says that the entry would be
    // named by text and that no text is given.
    FillComboBox(single, one, nullptr, TRUE, static_cast<const char*>(nullptr));
    form->addRow(QStringLiteral("Projection:"), single);
    layout->addLayout(form);

    auto* list = new QListWidget(dialog.get());
    gui::SetControlId(list, kSampleListId);
    CStringArray names;
    CDWordArray ids;
    const char* sample[] = {"(none)", "Pier 7", "anchorage", "Breakwater", "buoy 12"};
    for (int i = 0; i < 5; ++i) {
        names.Add(sample[i]);
        // The ids are the original positions, so a row can still be traced after sorting: buoy 12
        // keeps 4 wherever it lands.
        ids.Add(static_cast<DWORD>(i));
    }
    // Names and ids go through one call so that each id stays with its name; sorting the names
    // alone would give FillListBox wrong pairs.
    SortStringsWithData(names, ids, true, true);
    FillListBox(list, names, ids.GetData(), FALSE, "breakwater");
    list->setMaximumHeight(110);
    layout->addWidget(list);

    auto* report = new QTreeWidget(dialog.get());
    gui::SetControlId(report, kSampleReportId);
    report->setRootIsDecorated(false);
    report->setHeaderLabels({QStringLiteral("Point"), QStringLiteral("Easting"), QStringLiteral("Northing")});
    // The points are listed out of order, P3, P1, P2, so that the sort by the first column has
    // work to do.
    const char* rows[][3] = {{"P3", "512 004.21", "6 181 220.07"},
                             {"P1", "511 998.40", "6 181 215.93"},
                             {"P2", "512 001.77", "6 181 230.58"}};
    // An item constructed with the tree as its parent is added there and owned by it, so the
    // pointer need not be kept.
    for (const auto& row : rows)
        new QTreeWidgetItem(report, {QString::fromUtf8(row[0]), QString::fromUtf8(row[1]), QString::fromUtf8(row[2])});
    SortListByColumn(report, 0, true, false);
    // The columns are fitted only now, when the rows whose texts they must hold are in.
    AutoSizeListColumns(report, -1);
    report->setMaximumHeight(110);
    layout->addWidget(report);
    AddOkCancel(dialog.get(), layout);
    dialog->resize(360, dialog->sizeHint().height());
    return dialog;
}

std::unique_ptr<QWidget> MakeFontList()
{
    auto dialog = std::make_unique<VDialog>(0u, nullptr, false);
    dialog->setWindowTitle(QStringLiteral("Fonts"));
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addWidget(new QLabel(QStringLiteral("TrueType fonts of this machine:"), dialog.get()));
    FontCollectionTarget target;
    // The type filter has to be in place before CollectFonts runs, because the target carries the
    // filter in and the names out.
    target.fontTypes = TRUETYPE_FONTTYPE;
    CollectFonts(target, true);
    auto* list = new QListWidget(dialog.get());
    FillListBox(list, target.names, nullptr, FALSE, static_cast<const char*>(nullptr));
    layout->addWidget(list);
    AddOkCancel(dialog.get(), layout);
    // A fixed size, since the number of fonts differs between machines and the list can scroll.
    dialog->resize(300, 320);
    return dialog;
}
// Build takes the text and the type flags and has to run before CreateDialog, which makes the
// window. The template is a local and ends with this function, while the dialog it made lives on
// with the caller.
std::unique_ptr<QWidget> MakeMessageBox(const char* text, const char* caption, UINT type)
{
    CDialogTemplate box(QApplication::font(), LoadButtonCaptions(true));
    box.Build(text, type);
    return box.CreateDialog(caption, nullptr, 0);
}
std::unique_ptr<QWidget> MakeServerAddressDialog()
{
    auto dialog = std::make_unique<VDialog>(0u, nullptr, false);
    dialog->setWindowTitle(QStringLiteral("Relay Server"));
    auto* layout = new QVBoxLayout(dialog.get());
    layout->addWidget(new QLabel(QStringLiteral("Address of the relay server:"), dialog.get()));
    auto* address = new CIPAddrCtl(dialog.get());
    gui::SetControlId(address, 1000);
    address->SetAddress(IpAddressFields{{192, 168, 1, 10}, 0});
    // The height follows the font with 10 pixels to spare, so the digits fit at other text sizes
    // too: a font 16 pixels high gives at least 26.
    address->setMinimumSize(180, address->fontMetrics().height() + 10);
    layout->addWidget(address);
    AddOkCancel(dialog.get(), layout);
    dialog->resize(280, dialog->sizeHint().height());
    return dialog;
}
} // namespace

void RegisterScreenshots()
{
    gui::RegisterScreenshot("dialog-base", MakeDialogBaseSample);
    gui::RegisterScreenshot("dialog-list-routines", MakeListRoutinesSample);
    gui::RegisterScreenshot("font-list", MakeFontList);
    gui::RegisterScreenshot("ip-address-dialog", MakeServerAddressDialog);
    // The boxes differ only in their kind, so one loop registers them. The names point to string
    // literals and stay valid after this table is gone.
    const std::pair<const char*, CAboutBoxDlg::Kind> abouts[] = {{"about-box", CAboutBoxDlg::Plain},
                                                                 {"about-box-credits", CAboutBoxDlg::Credits},
                                                                 {"about-box-info", CAboutBoxDlg::Info}};
    for (const auto& [name, kind] : abouts) {
        // The kind is copied into the lambda: the table is local to the function, and C++17 does
        // not let a structured binding be captured by its plain name.
        gui::RegisterScreenshot(name, [kind = kind] {
            RegisterAboutTexts();
            // The box shows the program's own icon, the application's.
            if (QApplication::windowIcon().isNull())
                QApplication::setWindowIcon(QIcon(gui::CVykResourceBitmaps::RenderIcon(gui::IconBrimlodeWindow, QSize(32, 32))));
            // The application has its icon before the box is made. It was set only if there was
            // none, so an icon the program already chose is kept.
            auto dialog = std::make_unique<CAboutBoxDlg>(kind);
            // The fields are filled before EnsureInitialized, so that the initialisation finds
            // them set.
            dialog->m_programName = "Brimlode";
            dialog->m_modulePath = GetModuleFullPath();
            dialog->m_creditFlags = 5;
            dialog->EnsureInitialized();
            return dialog;
        });
    }
    gui::RegisterScreenshot("labels", [] {
        auto panel = std::make_unique<QWidget>();
        panel->setWindowTitle(QStringLiteral("Labels"));
        auto* layout = new QVBoxLayout(panel.get());
        // The setters return the label, so its look is given in one chain. SS_CENTERIMAGE centres
        // the text vertically in the extra height.
        auto* gradient = new CLabel(QStringLiteral("Gradient from navy to sky blue"), panel.get(), SS_CENTERIMAGE);
        gradient->SetBkColor(RGB(0, 0, 128), RGB(135, 206, 235), true).SetTextColor(RGB(255, 255, 255));
        gradient->setMinimumHeight(36);
        layout->addWidget(gradient);
        auto* notice = new CLabel(QStringLiteral("No display sets are defined."), panel.get(), SS_CENTERIMAGE);
        notice->SetBkColor(gui::GetSysColor(COLOR_BTNSHADOW)).SetFontSize(16).SetText3D(true, false);
        notice->setMinimumHeight(48);
        layout->addWidget(notice);
        auto* rotated = new CLabel(QStringLiteral("Rotated 20 degrees"), panel.get());
        rotated->SetRotationAngle(20, true).SetSunken(true);
        // The text starts at the centre and climbs to the right: the strip
        // holds its whole climb above the centre, and as much below.
        const QFontMetrics metrics(rotated->font());
        // Height of a text box turned by 20 degrees: its length times the sine plus its line
        // height times the cosine. A text 100 wide and 16 high gives 34.2 + 15.0, about 49.2.
        const double climb = metrics.horizontalAdvance(rotated->text()) * std::sin(qDegreesToRadians(20.0)) +
                             metrics.height() * std::cos(qDegreesToRadians(20.0));
        // That example rounds up to 50 and doubles to 100; with a frame 1 pixel wide the minimum
        // is 100 + 2 + 4 = 106. The frame width is read after SetSunken, so the edge that call
        // leaves is the one counted.
        rotated->setMinimumHeight(2 * static_cast<int>(std::ceil(climb)) + 2 * rotated->frameWidth() + 4);
        layout->addWidget(rotated);
        auto* link = new CLabel(QString::fromStdString(Vyk::html_help::HelpBaseUrl()), panel.get());
        link->SetLink(true, false).SetTextColor(RGB(0, 0, 238)).SetFontUnderline(true);
        layout->addWidget(link);
        panel->resize(360, panel->sizeHint().height());
        return panel;
    });
    gui::RegisterScreenshot("file-dialog", [] {
        auto dialog = std::make_unique<QFileDialog>(nullptr, QStringLiteral("Open Grid"), QDir::tempPath());
        // Qt's own dialog is a widget that can be pictured, while a native one is drawn by the
        // platform. The option goes first, as Qt wants it set before other properties.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        // The filter is in the Win32 form, where labels and patterns alternate between bars;
        // ConvertFileFilter puts it into the form that QFileDialog reads.
        dialog->setNameFilter(ConvertFileFilter("Grids (*.statgrid)|*.statgrid|All Files (*.*)|*.*|"));
        return dialog;
    });
    gui::RegisterScreenshot("file-dialog-locked", [] {
        // Built on the first call and used again by later ones. The folder is set before Prepare,
        // and Prepare comes before ReleaseDialog, which gives the dialog away.
        static CVYKFileDialog locked(TRUE, "statgrid", nullptr, OFN_FILEMUSTEXIST, "Grids (*.statgrid)|*.statgrid|");
        locked.SetInitialFolder(QDir::tempPath().toStdString().c_str(), FALSE);
        locked.Prepare();
        // The dialog keeps the static owner for its accept check.
        std::unique_ptr<QWidget> dialog = locked.ReleaseDialog();
        return dialog;
    });
    gui::RegisterScreenshot("folder-browser", [] {
        std::unique_ptr<QWidget> dialog = MakeFolderBrowser(CString(), "Choose the folder of the set", nullptr, FALSE);
        return dialog;
    });
    gui::RegisterScreenshot("notifications", [] {
        auto dialog = std::make_unique<CDiaCustomMessage>(std::vector<CustomMessage>{
            {"The display \"Pier 7\" does not answer.\nLast answer received at 14:02:17.", 48},
            {"The grid file \"harbour.statgrid\" cannot be read.", 16},
            {"A new display set was saved by the relay server.", 64},
        });
        // Nothing here shows the dialog, so it is initialised by hand, after the constructor has
        // received the messages.
        dialog->EnsureInitialized();
        return dialog;
    });
    gui::RegisterScreenshot("message-box-ok", [] {
        return MakeMessageBox("The display set \"Harbour entrance\" was saved.", "Tallyvane",
                              MB_OK | MB_ICONINFORMATION);
    });
    gui::RegisterScreenshot("message-box-yes-to-all", [] {
        // The MB_EX flags are joined with the ordinary ones in a single UINT, so they pass through
        // MakeMessageBox like any other type.
        return MakeMessageBox("Shall the display \"Pier 7\" be removed from the set?", "Display Management",
                              MB_YESNO | MB_ICONQUESTION | MB_EX_YESTOALL | MB_EX_NOTOALL | MB_EX_DONTASKAGAIN);
    });
    gui::RegisterScreenshot("message-box-abort-retry", [] {
        return MakeMessageBox("The relay server at 10.0.0.1 does not answer.", "Tallyvane",
                              MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_HELP);
    });
}
} // namespace Vyk::UI
