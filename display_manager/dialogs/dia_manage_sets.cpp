/*
 * Runs the form that manages the display sets: a grid with one row per set and buttons for the
 * operations on them. CManageSetsLogic holds the rows and the selection and does the work; the
 * form passes commands to it, refills the grid from its rows, selects a row again and sets the
 * buttons by its answer. FillGrid drops the selection, so a SelectRow or UpdateButtons has to
 * follow it. Logic rows count from 0 and grid rows from 1, as grid row 0 is the header. The folder
 * chooser and opener are shared by all dialogs of this class.
 */
#include "display_manager/dialogs/dia_manage_sets.h"

#include "core/file_functions.h"
#include "core/number_text.h"
#include "display_manager/dm_strings.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/resource_bitmaps.h"
#include "platform/gui/screen_fit.h"
#include "platform/gui/system_metrics.h"
#include "settings/project_settings.h"
#include "ui/file_dialogs.h"
#include "ui/grid/v_grid_ctrl.h"
#include "ui/label.h"

#include <QtCore/QItemSelectionModel>
#include <QtGui/QHideEvent>
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <set>

namespace dm {

namespace manage_sets_form_detail {

// The display-set folder kind of the project settings.
constexpr DWORD kSetsFolderKind = 0x200000;
constexpr int kSmallIconId = 10109;

// Empty until SetFolderChooser is called, and OnImport then uses the standard folder dialog. As a
// local static it is constructed at first use, so it can be set at any point of the program's
// start.
CDiaManageSets::FolderChooser& Chooser()
{
    static CDiaManageSets::FolderChooser chooser;
    return chooser;
}

// Kept like the chooser; while it is empty OnExplore hands the folder to the shell.
CDiaManageSets::FolderOpener& Opener()
{
    static CDiaManageSets::FolderOpener opener;
    return opener;
}

template <typename T>
T* Place(QWidget* parent, int id, const QRect& units, T* control)
{
    gui::SetControlId(control, id);
    control->setGeometry(gui::MapDialogRect(units, parent->font()));
    return control;
}

struct sProjectValues
{
    CString setsFolder;
    CString templateDb;
    CString userName;
};

sProjectValues ReadProject()
{
    // Read once here; the dialog lives for one modal run, so nothing is watched.
    CProjectSettings project(FALSE, 0);
    const ConsoleGlobalSettings settings = project.GetSettings();
    return {project.GetFolderPath(kSetsFolderKind, FALSE), settings.m_strDatabaseFileName, settings.m_strUserName};
}

} // namespace manage_sets_form_detail

// Delegates with empty paths, then replaces the logic by one made from the project's values. The
// two functions are set again because the new logic object comes without them. This works after
// Build, since the rows are first loaded in OnInitDialog.
CDiaManageSets::CDiaManageSets(const CString& activeSetName, QWidget* parent, SelectSetFunction selectSet)
    : CDiaManageSets(activeSetName, CString(), CString(), CString(), parent, std::move(selectSet))
{
    const auto project = manage_sets_form_detail::ReadProject();
    m_logic = CManageSetsLogic(project.setsFolder, project.templateDb, project.userName, activeSetName);
    m_logic.SetMessageFunction([this](const CString& text, UINT style) { return ShowDmMessage(text, style, this); });
    m_logic.SetQuestionFunction([this](const CString& text, UINT style) { return ShowDmMessage(text, style, this); });
}

// The message functions capture this; the logic is a member, so they can't outlive the dialog.
CDiaManageSets::CDiaManageSets(const CString& activeSetName, const CString& setsFolder, const CString& templateDb,
                               const CString& userName, QWidget* parent, SelectSetFunction selectSet)
    : VDialog(kTemplateId, parent, false), m_logic(setsFolder, templateDb, userName, activeSetName),
      m_selectSet(std::move(selectSet))
{
    m_logic.SetMessageFunction([this](const CString& text, UINT style) { return ShowDmMessage(text, style, this); });
    m_logic.SetQuestionFunction([this](const CString& text, UINT style) { return ShowDmMessage(text, style, this); });
    SetRegistrySection(2, 1, "Display Management\\Set management dialog");
    // Topmost from the start: changing the flags of a shown window hides it.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    Build();
}

CDiaManageSets::~CDiaManageSets() = default;

// Nothing is saved for a dialog that was never initialized, nor when the window system hides the
// window, as it may on minimizing.
void CDiaManageSets::hideEvent(QHideEvent* event)
{
    // The window goes at the end of the run, however it was ended.
    if (IsInitialized() && !event->spontaneous())
        SavePlacement();
    VDialog::hideEvent(event);
}

void CDiaManageSets::SetFolderChooser(FolderChooser chooser)
{
    manage_sets_form_detail::Chooser() = std::move(chooser);
}

void CDiaManageSets::SetFolderOpener(FolderOpener opener)
{
    manage_sets_form_detail::Opener() = std::move(opener);
}

void CDiaManageSets::Build()
{
    using manage_sets_form_detail::Place;
    setWindowTitle(QStringLiteral("Manage Display Sets"));
    Place(this, kGroup, QRect(6, 6, 524, 166), new QGroupBox(QStringLiteral("Display Sets"), this));
    m_grid = Place(this, kGrid, QRect(12, 18, 512, 108), new Vyk::UI::VGridCtrl(this));
    // Takes the same rectangle as the grid; UpdateButtons shows one of the two and hides the
    // other.
    m_label = Place(
        this, kLabel, QRect(12, 18, 512, 108),
        new Vyk::UI::CLabel(QStringLiteral("No sets defined"), this, Vyk::UI::SS_CENTER | Vyk::UI::SS_CENTERIMAGE));
    const struct
    {
        int id;
        const char* text;
        int x;
        int y;
    } buttons[] = {{kNewSet, "&New Set", 12, 132},      {kRemoveSet, "&Remove Set", 64, 132},
                   {kCloneSet, "&Clone Set", 116, 132}, {kImport, "&Import...", 168, 132},
                   {kExplore, "&Explore...", 220, 132}, {kOpenClose, "None", 12, 152},
                   {kBackup, "&Backup Set", 64, 152},   {kRestore, "Re&store Set", 116, 152}};
    for (const auto& button : buttons) {
        auto* push = Place(this, button.id, QRect(button.x, button.y, 48, 16),
                           new QPushButton(QString::fromLatin1(button.text), this));
        // Qt makes the push buttons of a dialog auto-default, and Enter, as pressed to end an edit
        // in the grid, could then press one of them.
        push->setAutoDefault(false);
        connect(push, &QPushButton::clicked, this, [this, id = button.id] { OnCommand(static_cast<UINT>(id)); });
    }
    auto* close = Place(this, IDCANCEL, QRect(6, 176, 50, 16), new QPushButton(QStringLiteral("&Close"), this));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, [this] { OnCancel(); });
    auto* help = Place(this, kHelp, QRect(476, 176, 48, 16), new QPushButton(QStringLiteral("&Help"), this));
    help->setAutoDefault(false);
    // No handler of its own: the framework's help for the dialog.
    connect(help, &QPushButton::clicked, this, [] { gui::RequestHelp(gui::kHelpIdResource + kTemplateId); });
    // The same 535 by 198 units as in RecordLayout. The two must agree, or ApplyLayout would shift
    // the controls at the template size.
    resize(gui::MapDialogRect(QRect(0, 0, 535, 198), font()).size());

    connect(m_grid, &Vyk::UI::CGridCtrl::gridNotify, this,
            [this](const Vyk::UI::NM_GRIDVIEW& nm) { OnGridNotify(nm); });
    // Tied to the selection model the grid has now; if the grid were given another one, this
    // connection would have to be made again.
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnSelectionChanged(); });
}

// The order matters. The layout is recorded while the controls still stand at their template
// places, the rows are loaded before the grid is filled, and the placement is restored last, so
// that the resize it may cause finds the recorded layout and the filled columns.
BOOL CDiaManageSets::OnInitDialog()
{
    VDialog::OnInitDialog();
    RecordLayout();
    ApplyLayout();
    m_logic.Load();
    SetSmallIcon();
    FillGrid();
    m_label->SetBkColor(gui::GetSysColor(COLOR_BTNSHADOW));
    m_label->SetFontSize(16);
    UpdateButtons();
    // Selects the active set; with an empty name no row is selected.
    SelectRow(m_logic.ActiveSetName(), kSetColumnName);
    RestorePlacement(TRUE);
    return TRUE;
}

void CDiaManageSets::SetSmallIcon()
{
    setWindowIcon(QIcon(gui::CVykResourceBitmaps::RenderIcon(manage_sets_form_detail::kSmallIconId, QSize(16, 16))));
}

void CDiaManageSets::OnVykMessage()
{
    SetSmallIcon();
}

bool CDiaManageSets::event(QEvent* event)
{
    if (event->type() == QEvent::ThemeChange)
        OnVykMessage();
    return VDialog::event(event);
}

// m_filling keeps OnSelectionChanged from passing on half-built selections while the cells are
// replaced.
void CDiaManageSets::FillGrid()
{
    m_filling = true;
    m_grid->SetRedraw(false);
    const auto& rows = m_logic.Rows();
    // One row more than there are sets, for the header in row 0.
    m_grid->InitGrid(static_cast<int>(rows.size()) + 1, kSetColumnCount, 1, 0, nullptr, false);
    for (int column = 0; column < kSetColumnCount; ++column)
        m_grid->SetCellKind(0, column, kSetCellHeader, CManageSetsLogic::HeaderText(column), DT_LEFT);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        for (int column = 0; column < kSetColumnCount; ++column)
            m_grid->SetCellKind(row, column, rows[i].kinds[static_cast<std::size_t>(column)],
                                rows[i].texts[static_cast<std::size_t>(column)], DT_LEFT);
        // Row data: the row's index into the logic's rows, which carry the set's name.
        if (Vyk::UI::CGridCellBase* cell = m_grid->GetCell(row, kSetColumnName))
            cell->SetData(static_cast<LPARAM>(i));
    }
    // Removes the selection and the focus cell, which could otherwise point at a row that now
    // shows another set.
    m_grid->SetSelectedRange(-1, -1, -1, -1);
    m_grid->SetFocusCell(-1, -1);
    m_grid->SetRedraw(true);
    StretchColumns();
    m_filling = false;
    // The selection signal was ignored during the fill, so the logic's selection is emptied by
    // hand.
    m_logic.SetSelection({});
}

// Sizes each column to its contents, then shares out the spare width. When the contents are as
// wide as the view or wider, the columns keep their content widths.
void CDiaManageSets::StretchColumns()
{
    // resizeEvent calls this too, possibly before the first FillGrid has given the grid its
    // columns.
    if (m_grid == nullptr || m_grid->GetColumnCount() == 0)
        return;
    const int width = m_grid->viewport()->width();
    int content = 0;
    for (int column = 0; column < m_grid->GetColumnCount(); ++column) {
        m_grid->AutoSizeColumn(column);
        content += m_grid->GetColumnWidth(column);
    }
    if (content <= 0 || width <= content)
        return;
    // The spare width goes to the columns in proportion to their contents.
    int used = 0;
    const int last = m_grid->GetColumnCount() - 1;
    for (int column = 0; column < last; ++column) {
        // Multiplies before dividing, as these are integers. Three columns of 100, 50 and 50 in a
        // view of 301 give 150 and 75 for the first two, and the last takes the remaining 76.
        const int grown = m_grid->GetColumnWidth(column) * width / content;
        m_grid->SetColumnWidth(column, grown);
        used += grown;
    }
    // The last column takes what rounding left over, so the widths add up to the view's width; it
    // keeps at least one pixel.
    m_grid->SetColumnWidth(last, std::max(1, width - used));
}

// An empty name or an empty list selects nothing. A name that isn't found, such as that of a set
// just removed, falls back to the first set and the name column.
void CDiaManageSets::SelectRow(const CString& name, int column, bool focus)
{
    if (name.IsEmpty() || m_logic.Rows().empty())
        return;
    if (focus)
        m_grid->setFocus();
    int row = m_logic.FindRow(name);
    if (row < 0) {
        row = 0;
        column = kSetColumnName;
    }
    m_grid->SetSelectedRange(row + 1, column, row + 1, column);
    m_grid->SetFocusCell(row + 1, column);
    // Called directly as well, since the signal need not come for each call. A second pass with
    // the same cells gives the same selection.
    OnSelectionChanged();
}

void CDiaManageSets::OnSelectionChanged()
{
    if (m_filling)
        return;
    // The model lists cells, so a row selected across several columns comes up several times; the
    // set keeps each once and in order. Cells in grid rows 2, 2 and 3 give the logic rows 1 and 2,
    // and the header is left out.
    std::set<int> rows;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedIndexes())
        if (index.row() >= 1)
            rows.insert(index.row() - 1);
    m_logic.SetSelection(std::vector<int>(rows.begin(), rows.end()));
    UpdateButtons();
}

// The logic decides every state from its current rows and selection, so this has to run after
// either has changed. With the label shown the grid is hidden.
void CDiaManageSets::UpdateButtons()
{
    const sManageSetsButtons state = m_logic.Buttons();
    GetDlgItem(kRemoveSet)->setEnabled(state.remove);
    GetDlgItem(kBackup)->setEnabled(state.backup);
    GetDlgItem(kCloneSet)->setEnabled(state.clone);
    GetDlgItem(kExplore)->setEnabled(state.explore);
    GetDlgItem(kImport)->setEnabled(state.importSets);
    GetDlgItem(kRestore)->setEnabled(state.restore);
    auto* openClose = static_cast<QPushButton*>(GetDlgItem(kOpenClose));
    openClose->setEnabled(state.openClose);
    openClose->setText(gui::ToQString(state.openCloseText));
    m_label->setVisible(state.showLabel);
    m_grid->setVisible(!state.showLabel);
}

BOOL CDiaManageSets::OnCommand(UINT id)
{
    switch (id) {
    case kNewSet: {
        // The grid is refilled whatever comes back; SelectRow does nothing for an empty name.
        const CString name = m_logic.NewSet();
        FillGrid();
        SelectRow(name, kSetColumnName);
        return TRUE;
    }
    case kRemoveSet:
        if (m_logic.RemoveSelected())
            FillGrid();
        // FillGrid clears the selection without touching the buttons, so they are updated here.
        UpdateButtons();
        return TRUE;
    case kCloneSet: {
        const CString name = m_logic.CloneSelected();
        // An empty name leaves the grid and its selection as they are.
        if (!name.IsEmpty()) {
            FillGrid();
            SelectRow(name, kSetColumnName);
        }
        return TRUE;
    }
    case kImport: OnImport(); return TRUE;
    case kExplore: OnExplore(); return TRUE;
    case kBackup:
        m_logic.BackupSelected();
        UpdateButtons();
        return TRUE;
    case kRestore: m_logic.RestoreSelected(); return TRUE;
    case kOpenClose: OnOpenClose(); return TRUE;
    default: return VDialog::OnCommand(id);
    }
}

void CDiaManageSets::OnImport()
{
    // Starts at the sets folder; the chooser puts the user's choice into the same variable.
    CString folder = m_logic.SetsFolder();
    const CString title = LoadStringResource(6034);
    const auto& chooser = manage_sets_form_detail::Chooser();
    const bool chosen =
        chooser ? chooser(folder, title, this) : Vyk::UI::BrowseForFolder(folder, title, this, FALSE) != FALSE;
    if (!chosen)
        return;
    // Qt keeps override cursors on a stack, so each call with true needs one with false, or the
    // wait cursor would stay. The returned name is the row to select.
    const CString first = m_logic.ImportFrom(folder, [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    if (first.IsEmpty())
        return;
    FillGrid();
    SelectRow(first, kSetColumnName);
}

void CDiaManageSets::OnExplore()
{
    const CString folder = m_logic.ExploreFolder();
    // Without a folder to show, neither the opener nor the shell is called.
    if (folder.IsEmpty())
        return;
    const auto& opener = manage_sets_form_detail::Opener();
    if (opener)
        opener(folder);
    else
        OpenWithShell(folder);
}

void CDiaManageSets::OnOpenClose()
{
    // The logic gets the host's function for selecting a set and returns the name of the row to
    // select again; an empty name means the grid needs no refill.
    const CString selected = m_logic.OpenOrCloseSelected(m_selectSet);
    if (selected.IsEmpty())
        return;
    FillGrid();
    SelectRow(selected, kSetColumnName);
}

// Takes the end of an edit in a set's row and ignores other notifications, the header and columns
// out of range.
void CDiaManageSets::OnGridNotify(const Vyk::UI::NM_GRIDVIEW& nm)
{
    if (nm.code != Vyk::UI::GVN_ENDLABELEDIT || nm.row < 1 || nm.column < 0 || nm.column >= kSetColumnCount)
        return;
    const std::size_t index = static_cast<std::size_t>(nm.row - 1);
    // Guards the access below in case the grid's row has no counterpart in the logic.
    if (index >= m_logic.Rows().size())
        return;
    // The grid has already taken the text; the row as filled says what it was.
    const CString before = m_logic.Rows()[index].texts[static_cast<std::size_t>(nm.column)];
    const bool modified = nm.text != before;
    // Read before the next line puts the cleaned name into the cell: CommitEdit gets the name as
    // the user left it.
    const CString nameCell = m_grid->GetItemText(nm.row, kSetColumnName);
    m_grid->SetItemText(nm.row, kSetColumnName, CManageSetsLogic::CleanSetName(nameCell));
    const sManageSetsEdit result = m_logic.CommitEdit(nm.row - 1, nm.column, nameCell, nm.text, modified);
    // The grid is rebuilt after the editor has gone. An edit ended by a
    // click on a button must leave that button pressed, enabled and focused,
    // or its click is lost: the rows are selected again before the buttons
    // follow, and the focus is taken only when the grid still has it.
    QMetaObject::invokeMethod(
        this,
        [this, result, column = nm.column] {
            // Runs from the event loop, with the result and the column copied because nm may be
            // gone by then. The dialog is the context object, so Qt drops the call if the dialog
            // is deleted first. The focus is asked for here and not when the edit ended, since it
            // may have moved in between.
            const bool gridFocused = Vyk::UI::CGridCtrl::HoldsFocus(*m_grid);
            FillGrid();
            SelectRow(result.selectName, column, gridFocused);
            // Needed besides SelectRow, which returns without updating the buttons when the name
            // or the list is empty.
            UpdateButtons();
        },
        Qt::QueuedConnection);
}

// Records the places all later layouts are computed from, so it must run before the first
// ApplyLayout. Anchor 0 grows with the dialog, 1 moves down, 2 moves right and down, and 3 marks
// the set buttons, which move down and may flow into new rows.
void CDiaManageSets::RecordLayout()
{
    m_layout.clear();
    m_recordedClient = gui::MapDialogRect(QRect(0, 0, 535, 198), font()).size();
    auto add = [this](int id, int anchor) {
        if (QWidget* control = GetDlgItem(id))
            m_layout.push_back({control, control->geometry(), anchor});
    };
    for (int id : {int(kGroup), int(kGrid), int(kLabel)})
        add(id, 0);
    // The order counts: ApplyLayout takes the spacing from the second and the sixth entry, so
    // kOpenClose, the first button of the lower row, has to stay sixth.
    for (int id : {int(kNewSet), int(kRemoveSet), int(kCloneSet), int(kImport), int(kExplore), int(kOpenClose),
                   int(kBackup), int(kRestore)})
        add(id, 3);
    add(IDCANCEL, 1);
    add(kHelp, 2);
}

// Computes each place from the recorded rectangle and not from the current one, so repeated
// resizing adds up no errors. dw and dh are negative when the dialog is smaller than the template.
void CDiaManageSets::ApplyLayout()
{
    if (m_layout.empty())
        return;
    const int dw = width() - m_recordedClient.width();
    const int dh = height() - m_recordedClient.height();
    // The set buttons keep their template places while each lies whole
    // inside the dialog and a dialog of its screen's width. Where one would
    // leave them (a large font on a small screen) they flow, in their order
    // and at the template's spacing, into as many rows as the grid's width
    // needs, and the grid gives up the height of the rows added: every
    // button stays in sight.
    std::vector<const sPlace*> setButtons;
    int gridRight = 0;
    for (const sPlace& place : m_layout) {
        if (place.anchor == 3)
            setButtons.push_back(&place);
        else if (place.control == m_grid)
            gridRight = place.rect.right() + dw;
    }
    // The narrower of dialog and screen. QRect::right() is the last pixel inside, hence the room -
    // 1 and the strict comparison below.
    const int room = std::min(width(), gui::ScreenRoom(*this).width());
    gridRight = std::min(gridRight, room - 1);
    const bool templateRows = std::all_of(setButtons.begin(), setButtons.end(),
                                          [room](const sPlace* place) { return place->rect.right() < room; });
    int perRow = 0;
    int added = 0;
    QPoint origin;
    QSize pitch;
    // The size test covers the access to entry 5. With fewer buttons perRow stays 0 and they keep
    // their template places.
    if (!templateRows && setButtons.size() > 5) {
        // The first row's neighbours and the first button of the second row give the spacing.
        origin = setButtons[0]->rect.topLeft();
        pitch = QSize(setButtons[1]->rect.left() - origin.x(), setButtons[5]->rect.top() - origin.y());
        const int width = setButtons[0]->rect.width();
        // Counts the whole buttons that fit, at least one. Taking units as pixels, with origin 12,
        // width 48 and pitch 52, a right edge of 200 gives 140 / 52 + 1 = 3 per row.
        perRow = std::max(1, (gridRight - origin.x() - width) / std::max(1, pitch.width()) + 1);
        // Rounds up: eight buttons at three per row need 10 / 3 = 3 rows.
        const int rows = static_cast<int>((setButtons.size() + perRow - 1) / perRow);
        // The template already has room for two rows, so only further ones cost height; three rows
        // at a pitch of 20 add 20.
        added = std::max(0, rows - 2) * pitch.height();
    }
    int index = 0;
    for (const sPlace& place : m_layout) {
        QRect r = place.rect;
        switch (place.anchor) {
        case 0:
            r.setRight(r.right() + dw);
            // The grid and the label give up the added height while the group box around them
            // keeps its full size. The bottom never rises above the top.
            r.setBottom(std::max(r.top(), r.bottom() + dh - (place.control == m_grid || place.control == m_label ? added : 0)));
            break;
        case 1: r.translate(0, dh); break;
        case 3:
            if (perRow > 0) {
                // With three per row, button 4 lands in column 1 of row 1, both counted from 0.
                r.moveTopLeft(origin + QPoint(index % perRow * pitch.width(), index / perRow * pitch.height()));
                // The block starts higher by the added rows, so its last row stands where the
                // template's second row would.
                r.translate(0, dh - added);
            } else {
                r.translate(0, dh);
            }
            // Counts the set buttons alone, so the other controls in the list don't leave gaps in
            // the flow.
            ++index;
            break;
        default: r.translate(dw, dh); break;
        }
        place.control->setGeometry(r);
    }
    update();
}

void CDiaManageSets::resizeEvent(QResizeEvent* event)
{
    VDialog::resizeEvent(event);
    // Before StretchColumns, which measures the grid's view and needs its new width. Until
    // RecordLayout has run, ApplyLayout returns at once.
    ApplyLayout();
    StretchColumns();
}

} // namespace dm

#include "moc_dia_manage_sets.cpp"
