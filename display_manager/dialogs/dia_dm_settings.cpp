/*
 * Builds the display options form and moves values between its controls and m_logic, which holds
 * the working copy of the options. A click on a start-up mode, snap or lock runs OnCommand, which
 * reads the controls into the logic, lets the logic adjust its values, then writes them back and
 * updates what is enabled or visible. The set names are gathered in the constructor and enter the
 * combo in OnInitDialog. m_result changes in OnOK alone, so after Cancel GetOptions still returns
 * the options passed in.
 */
#include "display_manager/dialogs/dia_dm_settings.h"

#include "core/number_text.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/scrolled_form.h"
#include "ui/dialog_functions.h"

#include <QtGui/QShowEvent>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

namespace dm {

namespace {
// Maps template units to pixels by the parent's font at this moment; a later font change doesn't
// move the control.
template <typename T>
T* Place(QWidget* parent, int id, const QRect& units, T* control)
{
    gui::SetControlId(control, id);
    control->setGeometry(gui::MapDialogRect(units, parent->font()));
    return control;
}
} // namespace

CDiaDMSettings::CDiaDMSettings(const CString& setsFolder, const sDisplayManagerOptions& options, QWidget* parent)
    : CDialog(kTemplateId, parent), m_logic(options), m_result(options)
{
    CContainer container;
    // Load gets the folder with a closing backslash: "Sets" becomes "Sets\", and "Sets\" stays as
    // it is. With an empty folder nothing is loaded.
    if (!setsFolder.IsEmpty())
        container.Load(setsFolder.Right(1) == "\\" ? setsFolder : setsFolder + "\\");
    CStringArray names;
    container.GetSetNames(names);
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        m_names.push_back(names[i]);

    setWindowTitle(QStringLiteral("Display Options"));
    // The controls on a page that scrolls, OK, Cancel and Help beside it or
    // under it: at a large desktop font the template is wider than a small
    // screen, and the buttons stay in sight.
    auto* page = new QWidget(this);
    Place(page, kSetGroup, QRect(7, 7, 276, 88), new QGroupBox(QStringLiteral("&Display Set"), page));
    auto* modes = new QButtonGroup(this);
    const struct
    {
        int id;
        const char* text;
        int y;
    } radios[] = {{kModeNone, "No set is launched on start-up", 20},
                  {kModeLast, "Launch last selected set on start-up", 33},
                  {kModeUser, "Launch user defined set on start-up", 46}};
    for (const auto& radio : radios) {
        auto* button =
            Place(page, radio.id, QRect(15, radio.y, 180, 10), new QRadioButton(QString::fromLatin1(radio.text), page));
        modes->addButton(button);
        // The id is captured by value, as the loop variable is gone when the click comes. clicked
        // is emitted for user action and not for setChecked, so writing values back into the
        // buttons doesn't call OnCommand again.
        connect(button, &QRadioButton::clicked, this, [this, id = radio.id] { OnCommand(static_cast<UINT>(id)); });
    }
    m_combo = Place(page, kSetCombo, QRect(27, 59, 150, 14), new QComboBox(page));
    Place(page, kSaveLayout, QRect(15, 78, 180, 10),
          new QCheckBox(QStringLiteral("Save layout when set is closed"), page));
    Place(page, kSnapGroup, QRect(7, 100, 276, 66), new QGroupBox(QStringLiteral("&Display Snap/Lock"), page));
    auto* snap = Place(page, kSnap, QRect(15, 113, 262, 10), new QCheckBox(QStringLiteral("Use display snap"), page));
    auto* lock = Place(page, kLock, QRect(15, 126, 262, 10),
                       new QCheckBox(QStringLiteral("Lock display size and position when display manager is closed"),
                                     page));
    // Has no click handler, as no other control's state is updated on its click; its value is read
    // at the next UpdateData(TRUE), at the latest in OnOK.
    auto* buttons = Place(page, kSystemButtons, QRect(27, 139, 252, 10),
                          new QCheckBox(QStringLiteral("Disable system buttons (Minimize, Maximize, Restore, Close)"),
                                        page));
    auto* shared = Place(page, kShared, QRect(15, 152, 262, 10),
                         new QCheckBox(QStringLiteral("Start display with shared settings, if available"), page));
    // Hidden and disabled, yet still part of DoDataExchange, so its option passes through the
    // dialog and the user can't change it.
    shared->hide();
    shared->setEnabled(false);
    connect(snap, &QCheckBox::clicked, this, [this] { OnCommand(kSnap); });
    connect(lock, &QCheckBox::clicked, this, [this] { OnCommand(kLock); });
    (void)buttons;
    page->resize(gui::MapDialogRect(QRect(0, 0, 290, 173), font()).size());

    const QSize buttonSize = gui::MapDialogRect(QRect(0, 0, 50, 14), font()).size();
    const auto button = [&](int id, const char* text) {
        auto* made = new QPushButton(QString::fromLatin1(text), this);
        gui::SetControlId(made, id);
        made->setMinimumSize(buttonSize);
        return made;
    };
    auto* ok = button(IDOK, "OK");
    ok->setDefault(true);
    auto* cancel = button(IDCANCEL, "Cancel");
    auto* help = button(kHelp, "Help");
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(help, &QPushButton::clicked, this, [] { gui::RequestHelp(0x20000 + kTemplateId); });
    // Made after the page has its full size and the three buttons exist, as the form arranges
    // both.
    m_form = std::make_unique<gui::ScrolledForm>(*this, page, std::vector<QPushButton*>{ok, cancel, help},
                                                 gui::MapDialogRect(QRect(0, 0, 7, 7), font()).width());
    m_form->Fit();
}

// The logic needs the names before it can give the user-defined index. The combo is filled before
// the first UpdateControls, which decides whether it is shown.
BOOL CDiaDMSettings::OnInitDialog()
{
    for (const CString& name : m_names)
        m_combo->addItem(gui::ToQString(name));
    m_logic.SetSetNames(m_names);
    m_combo->setCurrentIndex(m_names.empty() ? -1 : m_logic.UserDefinedIndex());
    // Decided once here; UpdateControls doesn't touch this button's enabled state.
    if (!m_logic.CanChooseUserDefined())
        GetDlgItem(kModeUser)->setEnabled(false);
    const BOOL result = CDialog::OnInitDialog();
    UpdateControls();
    return result;
}

// Runs in both directions: with m_bSaveAndValidate the controls go into the logic, otherwise the
// logic goes into the controls.
void CDiaDMSettings::DoDataExchange(CDataExchange* dx)
{
    auto exchangeMode = [&] {
        auto* none = static_cast<QRadioButton*>(dx->PrepareCtrl(kModeNone));
        auto* last = static_cast<QRadioButton*>(dx->PrepareCtrl(kModeLast));
        auto* user = static_cast<QRadioButton*>(dx->PrepareCtrl(kModeUser));
        if (dx->m_bSaveAndValidate) {
            // The modes are 0 for none, 1 for last and 2 for user defined. With "last" checked the
            // result is 1; with nothing checked it is 0. In the other direction a value other than
            // 1 or 2 checks "none".
            m_logic.m_mode = user->isChecked() ? 2 : last->isChecked() ? 1 : 0;
        } else {
            (m_logic.m_mode == 2 ? user : m_logic.m_mode == 1 ? last : none)->setChecked(true);
        }
    };
    exchangeMode();
    DDX_Check(dx, kSaveLayout, m_logic.m_saveLayoutOnClose);
    DDX_Check(dx, kSnap, m_logic.m_snap);
    DDX_Check(dx, kLock, m_logic.m_lockOnClose);
    // The logic offers this value through a getter and a setter, so a local carries it through the
    // exchange, and it is stored only when saving.
    int buttons = m_logic.GetSystemButtons();
    DDX_Check(dx, kSystemButtons, buttons);
    if (dx->m_bSaveAndValidate)
        m_logic.SetSystemButtons(buttons);
    DDX_Check(dx, kShared, m_logic.m_sharedSettings);
}

CDiaDMSettings::~CDiaDMSettings() = default;

// A spontaneous show event comes from the window system, for instance when a minimized window is
// restored, and leaves the size alone.
void CDiaDMSettings::showEvent(QShowEvent* event)
{
    // Shown, the frame around it is known: the room it leaves.
    if (!event->spontaneous())
        m_form->Fit();
    CDialog::showEvent(event);
}

// The logic settles its values first, then they are written to the controls. Input not yet read
// with UpdateData(TRUE) would be overwritten here, which is why OnCommand reads before it calls
// this.
void CDiaDMSettings::UpdateControls()
{
    m_logic.Update();
    UpdateData(FALSE);
    GetDlgItem(kLock)->setEnabled(m_logic.IsLockEnabled());
    m_combo->setVisible(m_logic.IsSetListShown());
    GetDlgItem(kSystemButtons)->setEnabled(m_logic.IsSystemButtonsEnabled());
}

BOOL CDiaDMSettings::OnCommand(UINT id)
{
    switch (id) {
    case kSnap:
    case kLock:
    case kModeNone:
    case kModeLast:
    case kModeUser:
        UpdateData(TRUE);
        UpdateControls();
        return TRUE;
    default: return CDialog::OnCommand(id);
    }
}

// If the exchange fails the dialog stays open. With no entry selected the logic gets an empty set
// name, and m_result is complete before EndDialog lets the caller go on.
void CDiaDMSettings::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    const CString chosen = m_combo->currentIndex() >= 0 ? gui::FromQString(m_combo->currentText()) : CString();
    m_result = m_logic.Result(chosen);
    EndDialog(IDOK);
}

} // namespace dm

#include "moc_dia_dm_settings.cpp"
