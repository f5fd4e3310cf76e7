/*
 * Implements the four dialogs that add, rename, clone or import a display. A common base places
 * the controls in dialog units, wires the buttons and repaints on theme changes. Each dialog keeps
 * its title and choices in its own m_logic, and DoDataExchange carries them between that object
 * and the controls. OnOK first reads the controls back, then hands the decision to the logic, and
 * ends the dialog only when both succeed. Combo boxes are filled outside the data exchange, before
 * the base OnInitDialog runs.
 */
#include "display_manager/dialogs/dia_title_dialogs.h"

#include "platform/gui/qt_text.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace dm
{

// Draws the icon in code at 16 and 32 pixels. The kind is ignored, so every kind gets the same
// picture.
QIcon DisplayKindIcon(int kind)
{
    (void)kind;
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap picture(size, size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // One grid cell is 1 pixel at size 16 and 2 at size 32, so edges always fall on whole
        // pixels. The frame, for instance, is 14 by 10 pixels at (1, 2) in the small picture and
        // 28 by 20 at (2, 4) in the large one.
        const int unit = size / 16;
        // A monitor: frame, screen and foot.
        painter.fillRect(QRect(1 * unit, 2 * unit, 14 * unit, 10 * unit), QColor(0x40, 0x40, 0x48));
        painter.fillRect(QRect(2 * unit, 3 * unit, 12 * unit, 8 * unit), QColor(0x3a, 0x7b, 0xd5));
        painter.fillRect(QRect(3 * unit, 4 * unit, 5 * unit, 2 * unit), QColor(0xa8, 0xd0, 0xf5));
        painter.fillRect(QRect(7 * unit, 12 * unit, 2 * unit, 2 * unit), QColor(0x40, 0x40, 0x48));
        painter.fillRect(QRect(4 * unit, 14 * unit, 8 * unit, 1 * unit), QColor(0x40, 0x40, 0x48));
        // The painter has to release the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}

} // namespace dm

CDiaDisplayTitleBase::CDiaDisplayTitleBase(UINT templateId, QWidget* parent) : CDialog(templateId, parent) {}

// Gives the control its id and converts its place from dialog units to pixels with the dialog's
// current font. Id 0 is for plain captions, which get no id and are not looked up later. The
// control comes back with its own type, so callers can go on configuring it.
template <typename T>
T* CDiaDisplayTitleBase::Place(int id, const QRect& units, T* control)
{
    if (id != 0)
        gui::SetControlId(control, id);
    control->setGeometry(gui::MapDialogRect(units, font()));
    return control;
}

// Lays OK, Cancel and Help out from (left, top), either downwards in steps of 17 units or to the
// right in steps of 54. With left 179, top 7 and column true, the tops are 7, 24 and 41 and the
// left edge stays at 179.
void CDiaDisplayTitleBase::AddButtons(int left, int top, bool column)
{
    const int dx = column ? 0 : 54;
    const int dy = column ? 17 : 0;
    auto* ok = Place(IDOK, QRect(left, top, 50, 14), new QPushButton(QStringLiteral("OK"), this));
    ok->setDefault(true);
    auto* cancel = Place(IDCANCEL, QRect(left + dx, top + dy, 50, 14), new QPushButton(QStringLiteral("Cancel"), this));
    auto* help = Place(kHelp, QRect(left + 2 * dx, top + 2 * dy, 50, 14), new QPushButton(QStringLiteral("Help"), this));
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // The help topic is derived from the template id, so each dialog opens its own topic without
    // overriding anything.
    connect(help, &QPushButton::clicked, this, [this] { gui::RequestHelp(gui::kHelpIdResource + GetTemplateId()); });
}

// Puts the focus in the title with its text selected, so typing replaces it. It has to run after
// the title has been written to the control. The callers then return FALSE from OnInitDialog,
// which by the MFC convention keeps the focus where it was set.
void CDiaDisplayTitleBase::SelectTitleField()
{
    if (m_title == nullptr)
        return;
    m_title->setFocus(Qt::OtherFocusReason);
    m_title->selectAll();
}

// Style and palette events can arrive while the dialog is still being set up. They are passed on
// to OnThemeChanged only once initialization is done, because the overrides work on filled combo
// boxes.
void CDiaDisplayTitleBase::changeEvent(QEvent* event)
{
    CDialog::changeEvent(event);
    if (IsInitialized() && (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange))
        OnThemeChanged();
}

// Add Display.

CDiaAddDisplay::CDiaAddDisplay(const dm::CSet& activeSet, int lastKind, const dm::CAvailableDisplays& available,
                               bool launch, QWidget* parent)
    : CDiaDisplayTitleBase(kTemplateId, parent), m_logic(activeSet, lastKind, available, launch)
{
    setWindowTitle(QStringLiteral("Add Display"));
    Place(kGroup, QRect(7, 7, 165, 102), new QGroupBox(QStringLiteral("&Display Properties"), this));
    Place(0, QRect(14, 23, 30, 8), new QLabel(QStringLiteral("Title:"), this));
    m_title = Place(kTitle, QRect(48, 20, 117, 14), new QLineEdit(this));
    Place(0, QRect(14, 42, 30, 8), new QLabel(QStringLiteral("Type:"), this));
    m_kinds = Place(kKind, QRect(48, 39, 117, 14), new QComboBox(this));
    auto* information =
        Place(kInformation, QRect(14, 58, 151, 26), new QLabel(QStringLiteral("Information on display is shown here"), this));
    information->setWordWrap(true);
    // The label stays hidden, although OnInitDialog still gives it its text.
    information->hide();
    Place(kLaunch, QRect(14, 92, 151, 10), new QCheckBox(QStringLiteral("Launch display immediately"), this));
    AddButtons(179, 7, true);
    resize(gui::MapDialogRect(QRect(0, 0, 236, 116), font()).size());

    // Only the user's typing counts as an edited title: the proposal the
    // dialog puts there itself must go on following the kind.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_logic.EditTitle(gui::FromQString(text));
    });
    connect(m_kinds, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!IsInitialized() || m_kinds->signalsBlocked())
            return;
        // The typed title and the check box are saved first, since the FALSE transfer below
        // rewrites the controls from the logic and would otherwise discard them.
        UpdateData(TRUE);
        m_logic.SelectKind(index);
        UpdateData(FALSE);
    });
}

// Rebuilds the combo from the logic's kinds, both at start and after a theme change. The current
// row is read before clear() loses it; it is -1 on the first call, when the combo is still empty.
// The logic returns the row to select, and a negative one leaves nothing selected and OK disabled.
void CDiaAddDisplay::FillKinds()
{
    const int remembered = m_kinds->currentIndex();
    // Clearing and refilling a combo changes its current index. Without the blocker, a refill
    // after initialization would run the selection handler as if the user had picked another kind.
    const QSignalBlocker blocker(m_kinds);
    m_kinds->setUpdatesEnabled(false);
    m_kinds->clear();
    const int selected = m_logic.FillKinds(remembered);
    for (const dm::sKindItem& item : m_logic.GetKindItems())
        m_kinds->addItem(item.imageIndex >= 0 ? dm::DisplayKindIcon(item.kind) : QIcon(),
                         gui::ToQString(item.caption), item.kind);
    m_kinds->setCurrentIndex(selected);
    m_kinds->setUpdatesEnabled(true);
    // Without a kind there is nothing to add.
    if (QWidget* ok = GetDlgItem(IDOK))
        ok->setEnabled(selected >= 0);
}

// The order matters: the kinds and the logic's starting values must be ready before the base
// OnInitDialog, which copies them into the controls.
BOOL CDiaAddDisplay::OnInitDialog()
{
    FillKinds();
    m_information = dm::kAddDisplayInformation;
    if (auto* information = qobject_cast<QLabel*>(GetDlgItem(kInformation)))
        information->setText(gui::ToQString(m_information));
    m_logic.Initialize();
    CDialog::OnInitDialog();
    SelectTitleField();
    return FALSE;
}

void CDiaAddDisplay::DoDataExchange(CDataExchange* dx)
{
    // Brings the logic up to date if the combo's row differs from the one it knows. This comes
    // before the title transfer, so when saving, the text in the edit box is what ends up in
    // m_title.
    if (dx->m_bSaveAndValidate && m_kinds->currentIndex() != m_logic.GetSelectedIndex())
        m_logic.SelectKind(m_kinds->currentIndex());
    DDX_Text(dx, kTitle, m_logic.m_title);
    // DDX_Check works on an int, so the bool passes through a local variable in both directions.
    int launch = m_logic.m_launch ? 1 : 0;
    DDX_Check(dx, kLaunch, launch);
    m_logic.m_launch = launch != 0;
}

void CDiaAddDisplay::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // A false result leaves the dialog open with the user's input intact.
    if (m_logic.OnOK(this))
        EndDialog(IDOK);
}

void CDiaAddDisplay::OnThemeChanged()
{
    FillKinds();
}

// Rename Display.

CDiaEditTitle::CDiaEditTitle(const dm::CSet& activeSet, const dm::CDisplay& display, QWidget* parent)
    : CDiaDisplayTitleBase(kTemplateId, parent), m_logic(activeSet, display)
{
    setWindowTitle(QStringLiteral("Rename Display"));
    Place(kGroup, QRect(7, 7, 134, 64), new QGroupBox(QStringLiteral("&Title"), this));
    m_title = Place(kTitle, QRect(14, 22, 120, 14), new QLineEdit(this));
    AddButtons(148, 7, true);
    resize(gui::MapDialogRect(QRect(0, 0, 205, 78), font()).size());
}

BOOL CDiaEditTitle::OnInitDialog()
{
    CDialog::OnInitDialog();
    SelectTitleField();
    return FALSE;
}

void CDiaEditTitle::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, kTitle, m_logic.m_title);
}

void CDiaEditTitle::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_logic.OnOK(this))
        EndDialog(IDOK);
}

// Clone Display.

CDiaCloneDisplay::CDiaCloneDisplay(const dm::CSet& activeSet, const dm::CDisplay& source, QWidget* parent)
    : CDiaDisplayTitleBase(kTemplateId, parent), m_logic(activeSet, source)
{
    setWindowTitle(QStringLiteral("Clone Display"));
    Place(kGroup, QRect(7, 7, 134, 64), new QGroupBox(QStringLiteral("&Title"), this));
    m_title = Place(kTitle, QRect(14, 22, 120, 14), new QLineEdit(this));
    Place(kLaunch, QRect(14, 44, 120, 10), new QCheckBox(QStringLiteral("Launch display immediately"), this));
    AddButtons(148, 7, true);
    resize(gui::MapDialogRect(QRect(0, 0, 205, 78), font()).size());
}

BOOL CDiaCloneDisplay::OnInitDialog()
{
    CDialog::OnInitDialog();
    SelectTitleField();
    return FALSE;
}

void CDiaCloneDisplay::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, kTitle, m_logic.m_title);
    int launch = m_logic.m_launch ? 1 : 0;
    DDX_Check(dx, kLaunch, launch);
    m_logic.m_launch = launch != 0;
}

void CDiaCloneDisplay::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_logic.OnOK(this))
        EndDialog(IDOK);
}

// Import Display from other set.

CDiaCloneFromSet::CDiaCloneFromSet(const dm::CSet& activeSet, const dm::CAvailableDisplays& available,
                                   const CString& setsFolder, QWidget* parent)
    : CDiaDisplayTitleBase(kTemplateId, parent), m_logic(activeSet, available, setsFolder)
{
    setWindowTitle(QStringLiteral("Import Display from other set"));
    Place(kSourceGroup, QRect(7, 7, 172, 56), new QGroupBox(QStringLiteral("&Import display from"), this));
    Place(0, QRect(14, 23, 32, 8), new QLabel(QStringLiteral("Set:"), this));
    m_sets = Place(kSetCombo, QRect(50, 20, 122, 14), new QComboBox(this));
    Place(0, QRect(14, 42, 32, 8), new QLabel(QStringLiteral("Display:"), this));
    m_displays = Place(kDisplayCombo, QRect(50, 39, 122, 14), new QComboBox(this));
    Place(kGroup, QRect(7, 68, 172, 64), new QGroupBox(QStringLiteral("&New display"), this));
    Place(0, QRect(14, 85, 32, 8), new QLabel(QStringLiteral("Title:"), this));
    m_title = Place(kTitle, QRect(50, 82, 122, 14), new QLineEdit(this));
    Place(kLaunch, QRect(14, 106, 158, 10), new QCheckBox(QStringLiteral("Launch display immediately"), this));
    AddButtons(186, 7, true);
    resize(gui::MapDialogRect(QRect(0, 0, 243, 140), font()).size());

    // Another set means another display list, and OK is available only while that list has
    // something to import.
    connect(m_sets, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!IsInitialized() || m_sets->signalsBlocked())
            return;
        FillDisplays();
        if (QWidget* ok = GetDlgItem(IDOK))
            ok->setEnabled(m_list.enabled);
    });
}

// Returns an empty name when there are no sets. The combo then shows the kNoSetsFound text, which
// must not be taken for a set name.
CString CDiaCloneFromSet::SelectedSetName() const
{
    if (!m_logic.HasSets() || m_sets->currentIndex() < 0)
        return CString();
    return gui::FromQString(m_sets->currentText());
}

// Keeps combo rows and m_list.items in step: row i shows items[i], which OnOK and OnThemeChanged
// rely on. A disabled list shows one placeholder row that has no item behind it.
void CDiaCloneFromSet::FillDisplays()
{
    m_displays->clear();
    m_list = m_logic.MakeDisplayList(SelectedSetName());
    if (m_list.enabled) {
        for (const dm::sDisplayItem& item : m_list.items)
            m_displays->addItem(item.imageIndex >= 0 ? dm::DisplayKindIcon(item.kind) : QIcon(),
                                gui::ToQString(item.title));
        m_displays->setCurrentIndex(0);
    } else {
        m_displays->addItem(gui::ToQString(m_list.placeholder));
        m_displays->setCurrentIndex(0);
    }
    m_displays->setEnabled(m_list.enabled);
}

BOOL CDiaCloneFromSet::OnInitDialog()
{
    {
        const QSignalBlocker blocker(m_sets);
        m_sets->clear();
        for (const CString& name : m_logic.GetSetNames())
            m_sets->addItem(gui::ToQString(name));
    }
    QWidget* ok = GetDlgItem(IDOK);
    if (m_logic.HasSets()) {
        {
            const QSignalBlocker blocker(m_sets);
            m_sets->setCurrentIndex(0);
        }
        // Called directly because the selection handler does nothing during initialization.
        FillDisplays();
        ok->setEnabled(m_list.enabled);
    } else {
        // With no sets, a message row takes the place of the names, and both combos and OK are
        // disabled.
        const QSignalBlocker blocker(m_sets);
        m_sets->addItem(QString::fromLatin1(dm::kNoSetsFound));
        m_sets->setCurrentIndex(0);
        m_sets->setEnabled(false);
        m_displays->setEnabled(false);
        ok->setEnabled(false);
    }
    return CDialog::OnInitDialog();
}

void CDiaCloneFromSet::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, kTitle, m_logic.m_title);
    int launch = m_logic.m_launch ? 1 : 0;
    DDX_Check(dx, kLaunch, launch);
    m_logic.m_launch = launch != 0;
}

void CDiaCloneFromSet::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    const int index = m_displays->currentIndex();
    // Row 2 of a three-item list gives &items[2]; row -1, a placeholder or a disabled combo gives
    // null, and the dialog then stays open. The pointer refers into m_list, so it holds only until
    // FillDisplays replaces the list.
    const dm::sDisplayItem* chosen = m_list.enabled && m_displays->isEnabled() && index >= 0 &&
                                             index < static_cast<int>(m_list.items.size())
                                         ? &m_list.items[static_cast<size_t>(index)]
                                         : nullptr;
    if (chosen == nullptr)
        return;
    if (m_logic.OnOK(this, SelectedSetName(), chosen))
        EndDialog(IDOK);
}

// Replaces only the icons, so the list is not requested again and the chosen display stays
// selected. The placeholder has no icon to renew.
void CDiaCloneFromSet::OnThemeChanged()
{
    const int index = m_displays->currentIndex();
    if (!m_list.enabled)
        return;
    for (int i = 0; i < m_displays->count() && i < static_cast<int>(m_list.items.size()); ++i)
        m_displays->setItemIcon(i, m_list.items[static_cast<size_t>(i)].imageIndex >= 0
                                       ? dm::DisplayKindIcon(m_list.items[static_cast<size_t>(i)].kind)
                                       : QIcon());
    m_displays->setCurrentIndex(index);
}

#include "moc_dia_title_dialogs.cpp"
