/*
 * Builds the server's two settings dialogs in code, from rectangles in dialog units that are
 * scaled to the dialog's font and then widened where a text does not fit. Values pass between
 * members and controls through DoDataExchange: UpdateData(FALSE) fills the controls and
 * UpdateData(TRUE) reads them back through range-checked helpers. The output dialog first picks
 * how many columns fit the screen, then fills its lists and combo boxes in OnInitDialog, before
 * the exchange that selects in them. Its two check lists are outside the exchange, so OnOK reads
 * them by hand once the other fields have passed.
 */
#include "server/windows/settings_dialogs.h"

#include "core/desktop_helpers.h"
#include "core/number_text.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/screen_fit.h"
#include "platform/gui/scrolled_form.h"

#include <QtGui/QShowEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStyle>

#include <algorithm>

namespace brimlode {

// Works in both directions, chosen by m_bSaveAndValidate: member to control as plain decimal, or
// control to member with a check. Both limits are themselves accepted.
void DDX_TextRange(CDataExchange* dx, int id, UINT& value, UINT least, UINT most)
{
    CString text;
    if (!dx->m_bSaveAndValidate) {
        text.Format("%u", value);
        DDX_Text(dx, id, text);
        return;
    }
    DDX_Text(dx, id, text);
    bool ok = false;
    // Parsed as 64 bits so that a number too large for UINT is still compared at its real size:
    // 4294967297 fails the test against most instead of wrapping to 1. Empty text, a minus sign or
    // letters leave ok false.
    const qulonglong parsed = gui::ToQString(text).trimmed().toULongLong(&ok);
    if (!ok || parsed < least || parsed > most) {
        CString message;
        message.Format("Please enter an integer between %u and %u.", least, most);
        ShowMessageOnce(message, MB_OK | MB_ICONEXCLAMATION);
        // No return follows, so value keeps its old number only because Fail leaves the function
        // by an exception. A Fail that returned would let the refused number through to the
        // assignment.
        dx->Fail();
    }
    value = static_cast<UINT>(parsed);
}

// The same exchange for fractions. The text is written with %g, so at most six significant digits
// survive a trip through the control.
void DDX_TextRange(CDataExchange* dx, int id, double& value, double least, double most)
{
    CString text;
    if (!dx->m_bSaveAndValidate) {
        text.Format("%g", value);
        DDX_Text(dx, id, text);
        return;
    }
    DDX_Text(dx, id, text);
    bool ok = false;
    const double parsed = gui::ToQString(text).trimmed().toDouble(&ok);
    if (!ok || parsed < least || parsed > most) {
        CString message;
        message.Format("Please enter a number between %g and %g.", least, most);
        ShowMessageOnce(message, MB_OK | MB_ICONEXCLAMATION);
        dx->Fail();
    }
    value = parsed;
}

namespace settings_dialogs_detail {

// The template's widths were made for a narrower font: a check box or label
// whose text does not fit grows to its text and pushes what follows it on
// its row, in its group, aside by as much; the last control of the row
// gives back what would take it past its group's (or the dialog's) edge.
void FitTexts(QWidget* dialog)
{
    // Only direct children are taken, so group boxes and the controls drawn inside them must be
    // siblings under the same parent. Their geometries then share one coordinate system and can be
    // compared directly.
    const QList<QWidget*> children = dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    auto groupOf = [&children](const QWidget* widget) -> const QWidget* {
        for (const QWidget* group : children) {
            // Membership goes by the control's top left corner alone. A control that sticks out of
            // its group on the right still belongs to it.
            if (qobject_cast<const QGroupBox*>(group) != nullptr && group->geometry().contains(widget->pos()))
                return group;
        }
        return nullptr;
    };
    // A label's colon keeps the template's gap (3 units) to the field after it.
    const int labelGap = gui::MapDialogRect(QRect(0, 0, 3, 0), dialog->font()).width();
    for (QWidget* child : children) {
        const bool label = qobject_cast<QLabel*>(child) != nullptr;
        if (qobject_cast<QCheckBox*>(child) == nullptr && !label)
            continue;
        // The missing width in pixels. A check box 72 wide whose hint is 90 gives 18: it grows to
        // 90, and a field to its right on the same row moves from x 80 to x 98.
        const int deficit = child->sizeHint().width() + (label ? labelGap : 0) - child->width();
        if (deficit <= 0)
            continue;
        // A copy of the place before growing, since the tests below ask what lay to the right of
        // the old edge. Controls moved for an earlier child are already at their new place here,
        // so shifts on one row add up.
        const QRect row = child->geometry();
        const QWidget* group = groupOf(child);
        const int edge = group != nullptr ? group->geometry().right() - 6 : dialog->width() - 6;
        for (QWidget* other : children) {
            // Left alone are group boxes, controls of another group, those starting at or before
            // the old right edge, and those with no vertical overlap with the row.
            const QRect g = other->geometry();
            if (other == child || qobject_cast<QGroupBox*>(other) != nullptr || groupOf(other) != group ||
                g.left() <= row.right() || g.top() > row.bottom() || g.bottom() < row.top())
                continue;
            QRect moved = g.translated(deficit, 0);
            // Only fields, lists and buttons are cut back at the edge. Labels and check boxes keep
            // their full width, because cutting them would hide the text this function makes room
            // for.
            if (moved.right() > edge && qobject_cast<QLabel*>(other) == nullptr &&
                qobject_cast<QCheckBox*>(other) == nullptr)
                moved.setRight(std::max(moved.left() + 16, edge));
            other->setGeometry(moved);
        }
        child->resize(row.width() + deficit, row.height());
    }
}

} // namespace settings_dialogs_detail

CDiaSockets::CDiaSockets(QWidget* parent) : CDialog(kTemplateId, parent)
{
    setWindowTitle(QStringLiteral("Brimlode Settings"));
    const QFont dialogFont = font();
    auto* group = new QGroupBox(QStringLiteral("Brimlode"), this);
    group->setGeometry(gui::MapDialogRect(QRect(8, 4, 105, 40), dialogFont));
    auto* label = new QLabel(QStringLiteral("&Listening port:"), this);
    label->setGeometry(gui::MapDialogRect(QRect(16, 20, 48, 12), dialogFont));
    auto* edit = new QLineEdit(this);
    gui::SetControlId(edit, kPortEdit);
    edit->setGeometry(gui::MapDialogRect(QRect(64, 20, 44, 12), dialogFont));
    // The & in the label's text gives a shortcut key only through a buddy: Alt+L puts the focus in
    // the port field.
    label->setBuddy(edit);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    gui::SetControlId(ok, IDOK);
    ok->setDefault(true);
    ok->setGeometry(gui::MapDialogRect(QRect(116, 8, 50, 16), dialogFont));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    gui::SetControlId(cancel, IDCANCEL);
    cancel->setGeometry(gui::MapDialogRect(QRect(116, 28, 50, 16), dialogFont));
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // A fixed layout: the dialog neither grows nor shrinks.
    setFixedSize(gui::MapDialogRect(QRect(0, 0, 173, 54), dialogFont).size());
    // Comes after the controls are placed and the dialog has its size, because both are measured.
    // The port field may move right and narrow inside the group box; the buttons lie outside that
    // group and stay put.
    settings_dialogs_detail::FitTexts(this);
    edit->setFocus();
}

// Used for loading and for storing; a port outside kLeastPort to kMostPort is refused by the
// helper.
void CDiaSockets::DoDataExchange(CDataExchange* dx)
{
    DDX_TextRange(dx, kPortEdit, m_port, kLeastPort, kMostPort);
}

} // namespace brimlode

namespace brimlode {

namespace {

// Selects the item equal to the text (ignoring case), else the first that
// begins with it; none: the selection stays. An equal item comes first, so
// an address is never swapped for a longer one that begins with it.
void SelectComboText(QComboBox* combo, const CString& member)
{
    // An empty text counts as the beginning of any item, so without an empty item in the list it
    // selects the first one.
    const QString text = gui::ToQString(member);
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

// Storing with nothing selected gives an empty string. Loading a text that matches no item leaves
// the combo box as it was, so the caller has to set the selection it wants to fall back on.
void DDX_ComboText(CDataExchange* dx, int id, CString& value)
{
    auto* combo = static_cast<QComboBox*>(dx->PrepareCtrl(id));
    if (dx->m_bSaveAndValidate)
        value = combo->currentIndex() < 0 ? CString() : gui::FromQString(combo->currentText());
    else
        SelectComboText(combo, value);
}

QListWidget* MakeCheckList(QWidget* parent)
{
    auto* list = new QListWidget(parent);
    // Sorted by text, so a row number says nothing about the order of adding. Code that reads the
    // list back must use the number kept in the item's Qt::UserRole.
    list->setSortingEnabled(true);
    // The check box sits 5 pixels in from the left edge.
    list->setStyleSheet(QStringLiteral("QListWidget::item { padding-left: 5px; }"));
    return list;
}

void AddCheckItem(QListWidget* list, const QString& text, int data, bool checked)
{
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, data);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    // Added last, with text, data and check state complete. From here on the list owns the item
    // and deletes it.
    list->addItem(item);
}

} // namespace

namespace settings_dialogs_detail {

// Moves a rectangle of the three-column template to its place in a layout of fewer columns, all in
// dialog units. The column is told from the left edge alone, so a group box and its contents shift
// together.
QRect FlowTemplateRect(const QRect& rect, int columns)
{
    if (columns >= 3)
        return rect;
    // The template's columns: General Data with Control Parameters (to x
    // 162), Raw Data (from 168), Results Data (from 318).
    const int column = rect.left() >= 315 ? 2 : rect.left() >= 165 ? 1 : 0;
    // Two: Results Data under the first column.
    if (columns == 2)
        return column == 2 ? rect.translated(-312, 125) : rect;
    // One: each column under the one before.
    if (column == 1)
        return rect.translated(-162, 125);
    // The Results Data group at (318, 6) goes to (6, 340). Raw Data, moved to (6, 131) and 204
    // high, ends at 335, which leaves a gap of 5.
    if (column == 2)
        return rect.translated(-312, 334);
    return rect;
}

QSize FlowTemplateUnits(int columns)
{
    // The template without its row of OK and Cancel (from y 216), which
    // stays in sight under the page.
    if (columns >= 3)
        return {CDiaUpdateRates::kTemplateUnits.width(), 216};
    // These sizes follow from the shifts in FlowTemplateRect and must change with them. Two
    // columns: Results Data ends at 131 + 204 = 335, plus a margin of 6 gives 341. One column: 340
    // + 204 + 6 = 550.
    return columns == 2 ? QSize(318, 341) : QSize(168, 550);
}

} // namespace settings_dialogs_detail

CDiaUpdateRates::CDiaUpdateRates(OutputDialogSources sources, QWidget* parent)
    : CDialog(kTemplateId, parent), m_sources(std::move(sources))
{
    setWindowTitle(QStringLiteral("Output Settings"));
    // The template is wider than small screens (845 pixels at a 12 pixel
    // font, more at a larger desktop font): there its three columns go
    // under each other, as many side by side as fit, and what does not fit
    // scrolls, in the user's own font.
    const QFont f = font();
    const QSize room = gui::ScreenRoom(*this);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The row of OK and Cancel under the page takes its height.
    const int pageRoom = room.height() - gui::MapDialogRect(QRect(0, 0, 0, 20), f).height();
    // Tries three columns, then two. One column is taken without a test, as the last resort on a
    // narrow screen. The scroll bar's width counts only when the page is taller than the room for
    // it.
    int columns = 3;
    for (; columns > 1; --columns) {
        const QSize units = settings_dialogs_detail::FlowTemplateUnits(columns);
        const QSize page = gui::MapDialogRect(QRect(QPoint(0, 0), units), f).size();
        // Scrolled up and down, never sideways.
        if (page.width() + (page.height() > pageRoom ? scrollBar : 0) <= room.width())
            break;
    }
    m_page = new QWidget;
    m_page->setObjectName(QStringLiteral("OutputSettingsPage"));
    QWidget* page = m_page;
    // Callers give positions of the three-column template whatever the layout. The flow shift has
    // to come before the scaling to pixels, as it is in dialog units. An id of 0 means the control
    // gets none.
    auto place = [&](QWidget* widget, int id, int x, int y, int w, int h) {
        if (id != 0)
            gui::SetControlId(widget, id);
        const QRect rect(x, y, w, h);
        widget->setGeometry(gui::MapDialogRect(settings_dialogs_detail::FlowTemplateRect(rect, columns), f));
    };
    auto group = [&](const char* text, int x, int y, int w, int h) {
        place(new QGroupBox(QString::fromLatin1(text), page), 0, x, y, w, h);
    };
    auto check = [&](int id, const char* text, int x, int y, int w, int h) {
        auto* box = new QCheckBox(QString::fromLatin1(text), page);
        place(box, id, x, y, w, h);
        // These four boxes switch other controls on and off. Qt sends clicked for the user's
        // clicks but not for setChecked, so filling the dialog from its members does not run this
        // handler.
        if (id == kRawOn || id == kResultsOn || id == kShareFolder || id == kGeneralOn)
            connect(box, &QCheckBox::clicked, this, [this] {
                // The result is not needed here: ApplyEnableRule reads the boxes themselves, so
                // the controls follow the click even when a rate is refused.
                UpdateData(TRUE);
                ApplyEnableRule();
            });
    };
    auto label = [&](int id, const char* text, int x, int y, int w, int h) {
        place(new QLabel(QString::fromLatin1(text), page), id, x, y, w, h);
    };
    auto edit = [&](int id, int x, int y, int w, int h) { place(new QLineEdit(page), id, x, y, w, h); };
    auto combo = [&](int id, int x, int y, int w) {
        auto* box = new QComboBox(page);
        place(box, id, x, y, w, 12);
    };
    auto list = [&](int id, int x, int y, int w, int h) {
        QListWidget* made = MakeCheckList(page);
        place(made, id, x, y, w, h);
        return made;
    };
    group("General Data", 6, 6, 156, 28);
    check(kGeneralOn, "Output data every", 14, 16, 72, 12);
    edit(kGeneralRate, 86, 16, 29, 12);
    label(kGeneralSeconds, "seconds", 118, 16, 28, 12);
    group("Control Parameters", 6, 37, 156, 89);
    check(kShareFolder, "Share project folder with clients", 14, 51, 116, 10);
    label(1031, "Host name:", 26, 62, 41, 12);
    combo(kHostCombo, 70, 63, 88);
    label(1033, "Use share:", 26, 78, 41, 12);
    combo(kShareCombo, 70, 79, 88);
    check(kRemoteControl, "Allow remote control", 14, 94, 80, 10);
    check(kTimeSync, "Allow time synchronization", 14, 107, 94, 10);
    group("Raw Data", 168, 6, 144, 204);
    check(kRawOn, "Output data every", 174, 16, 72, 12);
    edit(kRawRate, 246, 16, 29, 12);
    label(kRawSeconds, "seconds", 276, 16, 28, 12);
    m_rawList = list(kRawList, 174, 30, 132, 168);
    group("Results Data", 318, 6, 149, 204);
    check(kResultsOn, "Output data every", 324, 16, 72, 12);
    edit(kResultRate, 396, 16, 29, 12);
    label(kResultSeconds, "seconds", 426, 16, 28, 12);
    m_resultList = list(kResultList, 324, 30, 132, 134);
    label(kComputationLabel, "Computation:", 324, 173, 44, 12);
    combo(kComputationCombo, 368, 173, 88);
    check(kSteeredOnly, "Steered and reference node only", 324, 189, 120, 12);
    // The page needs its size before FitTexts, which takes the page's width as the edge for
    // controls outside a group.
    page->resize(
        gui::MapDialogRect(QRect(QPoint(0, 0), settings_dialogs_detail::FlowTemplateUnits(columns)), f).size());
    settings_dialogs_detail::FitTexts(page);

    // OK and Cancel under the page, outside its scroll area: in sight
    // however far the page scrolls.
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    gui::SetControlId(ok, IDOK);
    ok->setDefault(true);
    ok->setMinimumSize(gui::MapDialogRect(QRect(0, 0, 52, 14), f).size());
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    gui::SetControlId(cancel, IDCANCEL);
    cancel->setMinimumSize(gui::MapDialogRect(QRect(0, 0, 48, 14), f).size());
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    m_form = std::make_unique<gui::ScrolledForm>(*this, page, std::vector<QPushButton*>{ok, cancel},
                                                 gui::MapDialogRect(QRect(0, 0, 6, 6), f).width(), false);
    m_form->Area()->setObjectName(QStringLiteral("OutputSettingsArea"));
    m_form->Fit();
}

// Defined where gui::ScrolledForm is a complete type, as deleting it through m_form requires.
CDiaUpdateRates::~CDiaUpdateRates() = default;

// Spontaneous show events come from the window system, for example when a minimized window is
// restored. Those do not fit the form again.
void CDiaUpdateRates::showEvent(QShowEvent* event)
{
    // Shown, the frame around it is known: the room it leaves.
    if (!event->spontaneous())
        m_form->Fit();
    CDialog::showEvent(event);
}

// The cast is unchecked, so id must be that of a combo box.
QComboBox* CDiaUpdateRates::Combo(int id) const
{
    return static_cast<QComboBox*>(GetDlgItem(id));
}

// Expects the members to hold the current settings already. Lists and combo boxes are filled
// first, then the exchange selects in them, then the enable rule reads the check boxes.
BOOL CDiaUpdateRates::OnInitDialog()
{
    for (const OutputDialogSources::System& system : m_sources.systems) {
        // Systems skipped here or by type below get no row. As OnOK rebuilds m_selectedSystems
        // from the rows, the id of a skipped system drops out of the selection on OK.
        if (system.driverId == 0)
            continue;
        if (system.type == 15 || system.type == 17 || system.type == 18 || system.type == 21 || system.type == 47)
            continue;
        const bool selected =
            std::find(m_selectedSystems.begin(), m_selectedSystems.end(), system.id) != m_selectedSystems.end();
        // A system without a name is still told apart: by its number.
        const QString name =
            system.name.IsEmpty() ? QStringLiteral("System %1").arg(system.id) : gui::ToQString(system.name);
        AddCheckItem(m_rawList, name, static_cast<int>(system.id), selected);
    }
    AddCheckItem(m_resultList, QStringLiteral("DTM footprint results"), kMbeItem, m_mbeOn != 0);
    for (std::size_t i = 0; i < m_sources.bufferNames.size(); ++i) {
        const CString name(m_sources.bufferNames[i].c_str());
        // The member names the buffers that are off, so a buffer it does not mention starts
        // checked.
        const bool disabled = std::find(m_disabledResultBuffers.begin(), m_disabledResultBuffers.end(), name) !=
                              m_disabledResultBuffers.end();
        const std::string description =
            i < m_sources.bufferDescriptions.size() ? m_sources.bufferDescriptions[i] : m_sources.bufferNames[i];
        // The data is the index into bufferNames, which OnOK uses to get from the sorted row,
        // showing a description, back to the name.
        AddCheckItem(m_resultList, QString::fromStdString(description), static_cast<int>(i), !disabled);
    }
    QComboBox* computations = Combo(kComputationCombo);
    if (m_sources.hasComputations) {
        computations->addItem(gui::ToQString(LoadStringResource(20000)), -1);
        computations->addItem(gui::ToQString(LoadStringResource(20001)), 0);
        for (const OutputDialogSources::Computation& computation : m_sources.computations)
            computations->addItem(gui::ToQString(computation.name), computation.id);
        // An id that is no longer offered gives -1, which is no selection. OnOK changes
        // m_computation only when an entry is selected.
        m_computationIndex = computations->findData(m_computation);
    }
    QComboBox* hosts = Combo(kHostCombo);
    hosts->addItem(gui::ToQString(m_sources.computerName));
    for (const CString& address : m_sources.addresses)
        hosts->addItem(gui::ToQString(address));
    // An exact match or no selection. The exchange below then tries again, ignoring case and
    // accepting a beginning, so an empty host name ends on the first entry, the computer's name.
    hosts->setCurrentIndex(hosts->findText(gui::ToQString(m_hostName), Qt::MatchExactly));
    QComboBox* shares = Combo(kShareCombo);
    if (m_sources.canMakeShares)
        shares->addItem(gui::ToQString(LoadStringResource(20008)));
    const std::string folder = m_sources.projectFolder.Str();
    for (const OutputDialogSources::Share& share : m_sources.shares) {
        const std::string path = share.path.Str();
        // A share is offered only if the project folder's path begins with the share's path. An
        // empty path would match any folder and is left out.
        if (!path.empty() && folder.compare(0, path.size(), path) == 0)
            shares->addItem(gui::ToQString(share.name));
    }
    shares->setCurrentIndex(shares->findText(gui::ToQString(m_shareName), Qt::MatchExactly));
    // With no share to choose, sharing is turned off before the exchange, so the box shows
    // unchecked and both combo boxes start disabled.
    if (shares->count() == 0)
        m_shareFolder = 0;
    UpdateData(FALSE);
    Combo(kHostCombo)
        ->setToolTip(QStringLiteral("Using the computer name is preferred.\r\nOnly select the IP address "
                                    "when finding the host machine by name fails."));
    ApplyEnableRule();
    return TRUE;
}

void CDiaUpdateRates::DoDataExchange(CDataExchange* dx)
{
    // The rates are checked even while their box is off and the field is disabled, so a bad number
    // there still keeps OK from closing the dialog.
    DDX_TextRange(dx, kRawRate, m_rawRate, 0.1, 10);
    DDX_TextRange(dx, kResultRate, m_resultRate, 0.1, 10);
    DDX_Check(dx, kRawOn, m_rawOn);
    DDX_Check(dx, kResultsOn, m_resultsOn);
    DDX_Check(dx, kShareFolder, m_shareFolder);
    DDX_Check(dx, kRemoteControl, m_remoteControl);
    DDX_Check(dx, kSteeredOnly, m_steeredOnly);
    DDX_CBIndex(dx, kComputationCombo, m_computationIndex);
    DDX_Check(dx, kTimeSync, m_timeSync);
    DDX_Check(dx, kGeneralOn, m_generalOn);
    DDX_TextRange(dx, kGeneralRate, m_generalRate, 0.1, 10);
    DDX_ComboText(dx, kHostCombo, m_hostName);
    DDX_ComboText(dx, kShareCombo, m_shareName);
}

// Goes by what the boxes show, not by the members, so it must run after the boxes are filled.
// Disabled controls keep their contents.
void CDiaUpdateRates::ApplyEnableRule()
{
    auto enable = [this](std::initializer_list<int> ids, bool on) {
        for (const int id : ids)
            if (QWidget* control = GetDlgItem(id))
                control->setEnabled(on);
    };
    auto checked = [this](int id) { return static_cast<QCheckBox*>(GetDlgItem(id))->isChecked(); };
    enable({kGeneralSeconds, kGeneralRate}, checked(kGeneralOn));
    enable({kRawSeconds, kRawRate, kRawList}, checked(kRawOn));
    enable({kResultList, kResultSeconds, kResultRate, kComputationLabel, kComputationCombo, kSteeredOnly},
           checked(kResultsOn));
    enable({kHostCombo, kShareCombo}, checked(kShareFolder));
}

void CDiaUpdateRates::OnOK()
{
    // Nothing from the check lists is stored before the other fields pass. On a refusal the dialog
    // stays open and the two lists' members are unchanged.
    if (!UpdateData(TRUE))
        return;
    m_selectedSystems.clear();
    for (int i = 0; i < m_rawList->count(); ++i)
        if (m_rawList->item(i)->checkState() == Qt::Checked)
            m_selectedSystems.push_back(static_cast<UINT>(m_rawList->item(i)->data(Qt::UserRole).toInt()));
    m_mbeOn = 0;
    m_disabledResultBuffers.clear();
    // With buffers A, B and C and only B unchecked, the row with data 1 adds "B", and the disabled
    // list is just that name. The kMbeItem row is recognized first, as its data is no buffer
    // index.
    for (int i = 0; i < m_resultList->count(); ++i) {
        const QListWidgetItem* item = m_resultList->item(i);
        const int data = item->data(Qt::UserRole).toInt();
        const bool on = item->checkState() == Qt::Checked;
        if (data == kMbeItem)
            m_mbeOn = on ? 1 : 0;
        else if (!on && data >= 0 && static_cast<std::size_t>(data) < m_sources.bufferNames.size())
            m_disabledResultBuffers.emplace_back(m_sources.bufferNames[static_cast<std::size_t>(data)].c_str());
    }
    QComboBox* computations = Combo(kComputationCombo);
    if (computations->currentIndex() >= 0)
        m_computation = computations->currentData().toInt();
    // Last, so that the members are complete when the dialog ends.
    EndDialog(IDOK);
}

} // namespace brimlode

#include "moc_settings_dialogs.cpp"
