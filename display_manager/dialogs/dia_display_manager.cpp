/*
 * Runs the Display Manager, a modeless dialog with a combo of display sets, a checkable list of
 * the active set's displays and a task pane of commands. The constructor makes the controls and
 * OnInitDialog() fills them and starts the timer. The active set is shared with the host: reads
 * and changes go through m_protocol or Lock(), and the timer compares the set's change counter
 * with the last one seen to bring in changes made elsewhere. m_filling marks updates made by the
 * dialog itself, so that their signals are not taken for clicks. Closing hides the dialog, and its
 * deletion waits until no modal run is left on the stack.
 */
#include "display_manager/dialogs/dia_display_manager.h"

#include "core/desktop_helpers.h"
#include "core/number_text.h"
#include "core/string_arrays.h"
#include "display_manager/dialogs/display_set_combo.h"
#include "display_manager/dialogs/dm_resources.h"
#include "display_manager/dialogs/dia_title_dialogs.h"
#include "display_manager/dm_strings.h"
#include "platform/gui/front_window.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/resource_bitmaps.h"
#include "platform/gui/wheel_guard.h"
#include "platform/gui/resource_tables.h"
#include "platform/gui/window_stack.h"
#include "settings/project_settings.h"
#include "ui/dialog_functions.h"
#include "ui/taskpane/direct_ui.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeWidget>

// Stands outside the namespace because Q_INIT_RESOURCE declares a function of the global namespace
// and cannot be used inside another one.
static void InitDisplayManagerIconResources()
{
    Q_INIT_RESOURCE(dm_dialog_icons);
}

namespace dm {

namespace dia_display_manager_detail {

constexpr DWORD kSetsFolderType = 0x200000;

// The rectangle is in dialog units, which depend on the font, so it is converted with the
// parent's. Returning the control with its own type lets it be created, placed and stored in one
// statement.
template <typename T>
T* PlaceControl(QWidget* parent, int id, const QRect& units, T* control)
{
    gui::SetControlId(control, id);
    control->setGeometry(gui::MapDialogRect(units, parent->font()));
    return control;
}

} // namespace dia_display_manager_detail

// BuildPaneImages() passes the ids on in this order. A new icon of the dialog's own also has to be
// added to RegisterDisplayManagerIcons(), which registers 11 of these 13.
const std::vector<int>& DisplayManagerPaneIconIds()
{
    static const std::vector<int> ids = {10109, 7026, 1003, 1006, 7110, 7019, 10114,
                                         10110, 10116, 10107, 10113, 7061, 7009};
    return ids;
}

void RegisterDisplayManagerIcons()
{
    // A local static runs its initializer once, however many dialogs are made. The resource is
    // initialized first, as the paths registered after it point into it.
    static const bool registered = [] {
        InitDisplayManagerIconResources();
        // 7019 and 7009 are the suite's own (error, message).
        for (const int id : {10109, 7026, 1003, 1006, 7110, 10114, 10110, 10116, 10107, 10113, 7061})
            gui::CVykResourceBitmaps::RegisterIcon(id, QStringLiteral(":/vyk/dm/%1.svg").arg(id));
        return true;
    }();
    (void)registered;
}

// The two states stay at -1 until a toggle command stores 0 or 1 in their place.
CDiaDisplayManager::CDiaDisplayManager(const IData& data, QWidget* parent)
    : CDiaDisplayManager(data, -1, -1, parent)
{
}

CDiaDisplayManager::CDiaDisplayManager(const IData& data, int timeSyncState, int surveyLogState, QWidget* parent)
    : Vyk::VDialog(kTemplateId, parent, false), m_data(data), m_protocol(data.m_activeSet, *this)
{
    m_core.timeSync = timeSyncState;
    m_core.surveyLog = surveyLogState;
    RegisterDisplaySetStrings();
    RegisterDisplayManagerResources();
    RegisterDisplayManagerIcons();
    SetRegistrySection(2, 1, "Display Management\\Main dialog");
    setModal(false);
    setWindowTitle(QStringLiteral("Display Manager"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // Sets the period alone; OnInitDialog() starts the timer after filling the controls, so no
    // tick meets a half-built dialog.
    m_timer.setInterval(kTimerPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(kTimerId); });
    BuildControls();
}

CDiaDisplayManager::~CDiaDisplayManager()
{
    // A dialog that went through DestroyWindow() has saved its placement there, which is why
    // m_destroyed rules out a second save.
    m_timer.stop();
    // Going with its parent (the program closing) keeps the placement too.
    if (!m_destroyed && IsInitialized())
        SavePlacement();
    delete m_manageSets;
}

// The rectangles are in template units and appear again in RecordLayout(). Change both together,
// or the first layout pass moves the control back to its old place.
void CDiaDisplayManager::BuildControls()
{
    namespace d = dia_display_manager_detail;
    m_pane = new Vyk::UI::CWndDirectUI(this);
    d::PlaceControl(this, kTaskPane, QRect(4, 9, 137, 255), m_pane);
    m_pane->setWindowTitle(QStringLiteral("Properties"));
    m_group = d::PlaceControl(this, kGroupBox, QRect(149, 7, 169, 257),
                              new QGroupBox(QStringLiteral("Active Display Set"), this));
    m_combo = d::PlaceControl(this, kSetCombo, QRect(155, 25, 157, 14), new QComboBox(this));
    gui::GuardFromWheel(m_combo);
    m_list = d::PlaceControl(this, kDisplayList, QRect(156, 42, 156, 216), new QTreeWidget(this));
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(1);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A double click switches the display on or off instead.
    m_list->setExpandsOnDoubleClick(false);
    m_label = d::PlaceControl(this, kEmptyLabel, QRect(157, 43, 153, 214),
                              new QLabel(QStringLiteral("<Empty Set>"), this));
    m_label->setAlignment(Qt::AlignCenter);
    // With Qt's automatic detection the angle brackets of "<Empty Set>" could be taken for markup,
    // and the text would not show.
    m_label->setTextFormat(Qt::PlainText);
    m_close = d::PlaceControl(this, IDCANCEL, QRect(204, 270, 48, 14), new QPushButton(QStringLiteral("&Close"), this));
    m_help = d::PlaceControl(this, kHelp, QRect(264, 270, 48, 14), new QPushButton(QStringLiteral("Help"), this));
    // In a Qt dialog an auto-default button answers the Enter key, which is meant to do nothing
    // here.
    m_close->setAutoDefault(false);
    m_help->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_help, &QPushButton::clicked, this, [this] { OnCommand(kHelp); });
    // activated comes from a choice by the user and not from setCurrentIndex(), so filling the
    // combo does not select a set.
    connect(m_combo, QOverload<int>::of(&QComboBox::activated), this, [this](int) { OnSetComboChanged(); });
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row, int) { OnRowCheckChanged(row); });
    // Refilling the list changes the selection several times; the guard spares a rebuild of the
    // pane for each of them.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_filling)
            BuildTaskPane();
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { OnRowDoubleClicked(); });
    // The size the template was drawn for. RecordLayout() measures its gaps against this one, not
    // against the current window.
    m_recordedClient = gui::MapDialogRect(QRect(0, 0, 323, 289), font()).size();
    resize(m_recordedClient);
    setMinimumSize(kMinWidth, kMinHeight);
}

void CDiaDisplayManager::Create()
{
    EnsureInitialized();
    show();
    gui::RaiseWindow(*this);
}

BOOL CDiaDisplayManager::OnInitDialog()
{
    Vyk::VDialog::OnInitDialog();
    RecordLayout();
    ApplyLayout();
    // Taken before the list is filled: a change that lands in between still differs from the
    // stored count, and the next tick picks it up.
    m_protocol.StoreSeen();
    SetDialogIcon();
    FillSetCombo();
    BuildListImages();
    FillDisplayList();
    m_pane->SetGroupMode(Vyk::UI::kGroupModeBand);
    BuildPaneImages();
    BuildTaskPane();
    m_timer.start();
    RestorePlacement(TRUE);
    m_combo->setFocus();
    gui::RaiseWindow(*this);
    // By the MFC convention FALSE says that the focus was already set here.
    return FALSE;
}

// Stores for each control its rectangle and its distance from the right and bottom edges, from
// which ApplyLayout() works out any later size. Also sets the smallest window size.
void CDiaDisplayManager::RecordLayout()
{
    // From the template positions, once: the window may already be resized.
    m_layout.clear();
    const int width = m_recordedClient.width();
    const int height = m_recordedClient.height();
    const struct
    {
        QWidget* control;
        QRect units;
    } controls[] = {{m_pane, QRect(4, 9, 137, 255)},    {m_combo, QRect(155, 25, 157, 14)},
                    {m_list, QRect(156, 42, 156, 216)}, {m_group, QRect(149, 7, 169, 257)},
                    {m_label, QRect(157, 43, 153, 214)}, {m_close, QRect(204, 270, 48, 14)},
                    {m_help, QRect(264, 270, 48, 14)}};
    for (const auto& entry : controls) {
        sPlace place;
        place.control = entry.control;
        place.rect = gui::MapDialogRect(entry.units, font());
        // In template units, before conversion to pixels, the Close button has a right gap of 323
        // - (204 + 48) = 71 and a bottom gap of 289 - (270 + 14) = 5.
        place.rightGap = width - (place.rect.x() + place.rect.width());
        place.bottomGap = height - (place.rect.y() + place.rect.height());
        m_layout.push_back(place);
    }
    // The least size at which every control shows: the set combo and the
    // display list keep a few characters' width and rows beside and below
    // the task pane, the buttons their row.
    const QFontMetrics metrics(font());
    const int leastWidth = 10 * metrics.averageCharWidth();
    const int leastHeight = 4 * metrics.height();
    int minWidth = kMinWidth;
    int minHeight = kMinHeight;
    for (const sPlace& place : m_layout) {
        if (place.control == m_combo || place.control == m_list)
            minWidth = std::max(minWidth, place.rect.x() + leastWidth + place.rightGap);
        if (place.control == m_list)
            minHeight = std::max(minHeight, place.rect.y() + leastHeight + place.bottomGap);
        // The button moves with the right edge, so its left side keeps a fixed distance from it,
        // 323 - 204 = 119 units. A narrower window would push it out on the left.
        if (place.control == m_close)
            minWidth = std::max(minWidth, width - place.rect.x() + metrics.averageCharWidth());
    }
    setMinimumSize(minWidth, minHeight);
}

// The pane grows in height, the combo in width, the two buttons move with the lower right corner,
// and the rest grows both ways. Before RecordLayout() has run there is nothing to place, and
// resize events that come that early are passed over.
void CDiaDisplayManager::ApplyLayout()
{
    if (m_layout.empty())
        return;
    const int width = this->width();
    const int height = this->height();
    for (const sPlace& place : m_layout) {
        QRect r = place.rect;
        if (place.control == m_pane) {
            r.setBottom(height - place.bottomGap - 1);
        } else if (place.control == m_combo) {
            // QRect counts its right edge as the last pixel inside, hence the -1: in a window 500
            // wide with a gap of 10 the edge is 489, which leaves the pixels 490 to 499 free.
            r.setRight(width - place.rightGap - 1);
        } else if (place.control == m_close || place.control == m_help) {
            r.moveRight(width - place.rightGap - 1);
            r.moveBottom(height - place.bottomGap - 1);
        } else {
            r.setRight(width - place.rightGap - 1);
            r.setBottom(height - place.bottomGap - 1);
        }
        // An edge set to the left of the origin gives a width of zero or less; one pixel keeps the
        // rectangle valid.
        if (r.width() < 1)
            r.setWidth(1);
        if (r.height() < 1)
            r.setHeight(1);
        place.control->setGeometry(r);
    }
    update();
}

void CDiaDisplayManager::resizeEvent(QResizeEvent* event)
{
    Vyk::VDialog::resizeEvent(event);
    ApplyLayout();
}

CString CDiaDisplayManager::SetsFolder() const
{
    return m_data.m_project.GetFolderPath(dia_display_manager_detail::kSetsFolderType, FALSE);
}

// Row 0 is the entry for no set and the names follow from row 1, which OnSetComboChanged() relies
// on. When no set is active, or its name is not in the list, row 0 is shown.
void CDiaDisplayManager::FillSetCombo()
{
    m_filling = true;
    m_combo->clear();
    m_combo->addItem(gui::ToQString(LoadStringResource(kNoSetStringId)));
    CContainer container;
    container.Load(SetsFolder() + "\\");
    CStringArray names;
    container.GetSetNames(names);
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        m_combo->addItem(gui::ToQString(names[i]));
    CString open;
    m_protocol.Read([&open](const CSet& set) {
        if (set.IsActive())
            open = set.GetName();
    });
    int index = 0;
    if (!open.IsEmpty())
        index = std::max(0, FindComboItemByText(m_combo, open));
    m_combo->setCurrentIndex(index);
    m_filling = false;
}

void CDiaDisplayManager::BuildListImages()
{
    // One picture per available kind, in entry order, as the worker counted them.
    m_list->setIconSize(QSize(16, 16));
}

// Copies what it needs into rows during the read and builds the widgets from that copy afterwards.
// An unsuccessful read leaves the list untouched.
void CDiaDisplayManager::FillDisplayList()
{
    std::vector<sDisplayRow> rows;
    eDisplayListMode mode = eDisplayListMode::Hidden;
    if (!m_protocol.Read([&](const CSet& set) { mode = BuildDisplayRows(set, m_data.m_available, rows); }))
        return; // keeps what is shown until the next tick
    m_filling = true;
    // The selection is remembered by position, not by display, because clear() destroys the items.
    const int selected = m_list->currentItem() != nullptr ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    // Shown or hidden while it still redraws: a list hidden while it does not
    // leaves its rows on the dialog until something paints over them.
    m_list->setVisible(mode == eDisplayListMode::Rows);
    m_label->setText(QStringLiteral("<Empty Set>"));
    m_label->setVisible(mode == eDisplayListMode::EmptyLabel);
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    m_list->setHeaderLabels({QStringLiteral("Display")});
    for (const sDisplayRow& row : rows) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, gui::ToQString(row.title));
        // The id ties a row to its display: the timer, the check handler and SelectedDisplayId()
        // compare it with the keys of the set.
        item->setData(0, Qt::UserRole, gui::ToQString(row.id));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
        if (row.image >= 0) {
            item->setIcon(0, m_kindIcons ? m_kindIcons(row.kind) : DisplayKindIcon(row.kind));
        }
    }
    const int count = m_list->topLevelItemCount();
    if (count > 0) {
        // If row 4 was selected and four rows remain, 4 is not below the count and row 0 is
        // selected instead.
        const int row = selected >= 0 && selected < count ? selected : 0;
        m_list->setCurrentItem(m_list->topLevelItem(row));
    }
    m_list->resizeColumnToContents(0);
    m_list->setUpdatesEnabled(true);
    m_filling = false;
}

void CDiaDisplayManager::BuildPaneImages()
{
    gui::ImageList* images = gui::CVykResourceBitmaps::CreateImageList(
        DisplayManagerPaneIconIds(), gui::ButtonSizeSmall, gui::ImageListNormal, gui::PaletteDefault);
    // Without a new list the pane keeps the images it has.
    if (images != nullptr) {
        m_pane->SetImageList(*images);
        gui::CVykResourceBitmaps::FreeImageList(images);
    }
}

// isHidden() tells whether the list itself was hidden, so the answer does not depend on the dialog
// being on screen. A row can be current without being selected, hence the second test.
CString CDiaDisplayManager::SelectedDisplayId() const
{
    QTreeWidgetItem* row = m_list->isHidden() ? nullptr : m_list->currentItem();
    if (row == nullptr || !row->isSelected())
        return CString();
    return gui::FromQString(row->data(0, Qt::UserRole).toString());
}

// Finds the entry by its id and then asks the set for the display of that title and kind, since
// the loop sees it as const. Takes no lock of its own: call it inside Lock() or a read, and do not
// keep the pointer beyond that.
CDisplay* CDiaDisplayManager::SelectedDisplay()
{
    const CString id = SelectedDisplayId();
    if (id.IsEmpty())
        return nullptr;
    CSet& set = m_data.m_activeSet;
    for (const auto& [key, display] : set.GetDisplays()) {
        if (key == id)
            return set.FindDisplay(display.title, display.kind);
    }
    return nullptr;
}

void CDiaDisplayManager::BuildTaskPane()
{
    // Rebuilding removes the groups, so the open or closed state of the first three is read
    // beforehand and handed to BuildTaskGroups(). Groups that do not exist yet count as open.
    bool expanded[3] = {true, true, true};
    for (int i = 0; i < 3 && i < m_pane->GetGroupCount(); ++i)
        expanded[i] = m_pane->IsGroupExpanded(i);
    std::vector<sTaskGroup> groups;
    const bool read = m_protocol.Read([&](const CSet& set) {
        (void)set;
        groups = BuildTaskGroups(m_data.m_activeSet, SelectedDisplay(), m_core, expanded,
                                 [](UINT id) { return LoadDmMenuText(id); });
    });
    if (!read)
        return;
    m_pane->RemoveAllGroups();
    for (const sTaskGroup& group : groups) {
        const int index = m_pane->AddGroup(group.title);
        for (const sTaskItem& item : group.items) {
            if (item.isStatic)
                m_pane->AddItem(index, new Vyk::UI::CDirectUIItemStatic(item.text, 0, -1, this));
            else
                m_pane->AddItem(index, new Vyk::UI::CDirectUIItem(item.text, item.commandId, item.image, this));
        }
        m_pane->ExpandGroup(index, group.expanded);
    }
    m_pane->Redraw();
}

void CDiaDisplayManager::OnTimer(UINT id)
{
    if (id != kTimerId) {
        Vyk::VDialog::OnTimer(id);
        return;
    }
    // A tick that gets no lock is dropped. The counter still differs from the last seen one, so a
    // later tick does the work.
    if (!Lock())
        return;
    if (m_data.m_activeSet.GetChangeCounter() != m_protocol.GetLastSeen()) {
        m_filling = true;
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = m_list->topLevelItem(i);
            const CString rowId = gui::FromQString(row->data(0, Qt::UserRole).toString());
            // Rows are matched by id and get a new check mark where it differs from the display;
            // the selection and the order of the rows stay as they are.
            for (const auto& [key, display] : m_data.m_activeSet.GetDisplays()) {
                if (key != rowId)
                    continue;
                const bool checked = row->checkState(0) == Qt::Checked;
                if (checked != display.active)
                    row->setCheckState(0, display.active ? Qt::Checked : Qt::Unchecked);
            }
        }
        m_filling = false;
        BuildTaskPane();
        // Stored while the lock is still held, so that the count belongs to the state just shown
        // and no change slips in between.
        m_protocol.StoreSeen();
    }
    Unlock();
    Vyk::VDialog::OnTimer(id);
}

void CDiaDisplayManager::OnRowCheckChanged(QTreeWidgetItem* row)
{
    // Rows being filled or corrected by the timer are no click.
    if (m_filling || row == nullptr)
        return;
    const bool checked = row->checkState(0) == Qt::Checked;
    const CString rowId = gui::FromQString(row->data(0, Qt::UserRole).toString());
    // The callback returns true only after flipping the flag. A display that is gone, or that
    // already has the wanted state, gives false.
    m_protocol.Change([&](CSet& set) {
        for (const auto& [key, display] : set.GetDisplays()) {
            if (key != rowId)
                continue;
            CDisplay* target = set.FindDisplay(display.title, display.kind);
            if (target == nullptr || target->active == checked)
                return false;
            target->active = checked;
            return true;
        }
        return false;
    });
}

// The lock spans the flip, the refill and the count, so the display found by SelectedDisplay()
// stays valid throughout. The refill updates the check mark under m_filling, which keeps
// OnRowCheckChanged() from handling it again.
void CDiaDisplayManager::OnRowDoubleClicked()
{
    if (!Lock())
        return;
    CDisplay* display = m_data.m_activeSet.IsActive() ? SelectedDisplay() : nullptr;
    if (display != nullptr) {
        display->active = !display->active;
        FillDisplayList();
        m_protocol.Count();
    }
    Unlock();
}

// Asks the host to switch sets. If it does, list and pane are rebuilt; if not, the combo goes back
// to the set that is still open.
void CDiaDisplayManager::OnSetComboChanged()
{
    if (m_filling)
        return;
    const int index = m_combo->currentIndex();
    // Row 0 becomes an empty name, which stands for no set.
    const CString name = index > 0 ? gui::FromQString(m_combo->currentText()) : CString();
    // The host may ask the user first.
    const bool changed = WhileWaiting([this, &name] { return INT_PTR(SelectSet(name)); }) != 0;
    // The dialog may have been closed during the wait. Reading the member still works, because
    // deleteLater() acts after control is back in the event loop.
    if (m_destroyed)
        return;
    if (changed) {
        FillDisplayList();
        BuildTaskPane();
        // Marks the switch as seen, or the next tick would treat it as a change from elsewhere.
        m_protocol.Read([this](const CSet&) { m_protocol.StoreSeen(); });
        return;
    }
    CString open;
    m_protocol.Read([&open](const CSet& set) {
        if (set.IsActive())
            open = set.GetName();
    });
    m_filling = true;
    m_combo->setCurrentIndex(open.IsEmpty() ? 0 : std::max(0, FindComboItemByText(m_combo, open)));
    m_filling = false;
}

// Renews all that carries pictures: the pane, the rows with their icons and the window icon.
// event() calls it after a change of theme.
long CDiaDisplayManager::OnVykMessage()
{
    BuildPaneImages();
    BuildListImages();
    FillDisplayList();
    SetDialogIcon();
    return 0;
}

bool CDiaDisplayManager::event(QEvent* event)
{
    // Put off until the event loop runs again, so that the new theme is in place when the pictures
    // are made. With this as context the call lapses if the dialog is deleted first.
    if (event->type() == QEvent::ThemeChange)
        QTimer::singleShot(0, this, [this] { OnVykMessage(); });
    return Vyk::VDialog::event(event);
}

BOOL CDiaDisplayManager::OnCommand(UINT id)
{
    switch (id) {
    case ID_DM_MANAGE_SETS: OnManageSets(); return TRUE;
    case ID_DM_ADD_DISPLAY: OnAddDisplay(); return TRUE;
    case ID_DM_IMPORT_DISPLAY: OnImportDisplay(); return TRUE;
    case ID_DM_CHANGE_OPTIONS: EditOptions(); return TRUE;
    case ID_DM_SAVE_LAYOUT: OnSaveLayout(); return TRUE;
    // The toggle returns the new state. It goes into m_core, from which BuildTaskGroups() makes
    // the commands, so the pane has to be rebuilt.
    case ID_DM_TIME_SYNC_DISPLAY:
        m_core.timeSync = ToggleTimeSyncDisplay() ? 1 : 0;
        BuildTaskPane();
        return TRUE;
    case ID_DM_SURVEY_LOG_DISPLAY:
        m_core.surveyLog = ToggleSurveyLogDisplay() ? 1 : 0;
        BuildTaskPane();
        return TRUE;
    case ID_DM_RESTORE: OnShowState(1); return TRUE;
    case ID_DM_MINIMIZE: OnShowState(2); return TRUE;
    case ID_DM_MAXIMIZE: OnShowState(3); return TRUE;
    case ID_DM_REMOVE: OnRemove(); return TRUE;
    case ID_DM_RENAME: OnRename(); return TRUE;
    case ID_DM_CLONE: OnClone(); return TRUE;
    case kHelp:
        // The program's help launcher opens the dialog's topic.
        gui::RequestHelp(gui::kHelpIdResource + kTemplateId);
        return TRUE;
    default: return Vyk::VDialog::OnCommand(id);
    }
}

void CDiaDisplayManager::OnOK()
{
    // Enter does nothing.
}

void CDiaDisplayManager::OnCancel()
{
    DestroyWindow();
}

// The event is ignored so that Qt does not close the window by itself; DestroyWindow() saves the
// placement and hides it.
void CDiaDisplayManager::closeEvent(QCloseEvent* event)
{
    event->ignore();
    DestroyWindow();
}

// No key is passed to the base class, which for a Qt dialog would act on Enter and Escape in its
// own way.
void CDiaDisplayManager::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Insert: OnAddDisplay(); return;
    case Qt::Key_Delete: OnRemove(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: return;
    case Qt::Key_Escape: OnCancel(); return;
    default: return;
    }
}

// Ends the dialog for the user but does not free it; that is left to Release() or the parent. A
// second call does nothing.
void CDiaDisplayManager::DestroyWindow()
{
    if (m_destroyed)
        return;
    // Set before the modal runs are ended, so that code returning from them finds the dialog gone
    // and a nested call returns at once.
    m_destroyed = true;
    if (m_manageSets != nullptr)
        m_manageSets->EndDialog(IDCANCEL);
    // Its boxes and small dialogs go with it; their commands find it gone.
    gui::EndModalRuns(*this);
    SavePlacement();
    m_timer.stop();
    hide();
    QWidget* main = gui::GetMainWindow();
    if (parentWidget() != nullptr)
        PostTimer(parentWidget(), kCloseTimerId);
    if (main != nullptr)
        PostTimer(main, kCloseTimerId);
}

void CDiaDisplayManager::PostTimer(QWidget* target, UINT id)
{
    (void)target;
    (void)id;
}

// How the host lets go of the dialog. While a modal run is on the stack, deleting would pull the
// object from under the functions waiting in it, so WhileWaiting() does it later.
void CDiaDisplayManager::Release()
{
    if (m_modalDepth > 0) {
        m_releasePending = true;
        return;
    }
    deleteLater();
}

// Wrap whatever may run an event loop of its own in this. Runs can nest: with two on the stack the
// inner return brings the depth from 2 to 1 and deletes nothing, the outer one reaches 0 and
// carries out a pending release.
INT_PTR CDiaDisplayManager::WhileWaiting(const std::function<INT_PTR()>& run)
{
    ++m_modalDepth;
    const INT_PTR result = run();
    --m_modalDepth;
    // The host let go of the dialog while the run was on the stack.
    if (m_releasePending && m_modalDepth == 0)
        deleteLater();
    return result;
}

INT_PTR CDiaDisplayManager::RunModal(CDialog& dialog)
{
    // A runner set in m_modalRun takes the place of DoModal().
    return WhileWaiting([this, &dialog] { return m_modalRun ? m_modalRun(dialog) : dialog.DoModal(); });
}

int CDiaDisplayManager::ShowMessage(const CString& text, UINT style)
{
    const auto pressed = WhileWaiting([this, &text, style] { return INT_PTR(ShowDmMessage(text, style, this)); });
    // If the dialog was closed while the box was open, the answer is IDCANCEL whatever was
    // pressed, so that the caller does not go on with its command.
    return m_destroyed ? IDCANCEL : static_cast<int>(pressed);
}

} // namespace dm

#include "moc_dia_display_manager.cpp"
