/*
 * Provides MFC-style dialogs on top of Qt: controls are found by number, commands arrive as posted
 * events, and values are copied between controls and variables. UpdateData builds a CDataExchange
 * and runs DoDataExchange, where the DDX functions look up a control and copy in the direction the
 * exchange's flag gives. A missing control or a bad number throws, which UpdateData turns into
 * FALSE. Initialization runs once, before the first DoModal or on the first show. The main window
 * and the help handler are shared by the whole process.
 */
#include "platform/gui/cdialog.h"

#include "platform/gui/front_window.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/screen_fit.h"
#include "platform/gui/window_frame.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtGui/QShowEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSpinBox>

#include <cstdlib>
#include <stdexcept>

namespace gui {
namespace {
// The command event: a posted WM_COMMAND.
class CommandEvent : public QEvent
{
public:
    CommandEvent(UINT id, QObject* sender)
        : QEvent(static_cast<QEvent::Type>(CommandEventType())), m_id(id), m_sender(sender)
    {
    }
    UINT Id() const { return m_id; }

private:
    UINT m_id;
    QPointer<QObject> m_sender;
};

QPointer<QWidget>& MainWindowSlot()
{
    // Built on first use, so it is ready even for callers that run during static initialization.
    // The QPointer turns null when the window is destroyed, so GetMainWindow cannot return a
    // dangling pointer.
    static QPointer<QWidget> window;
    return window;
}

HelpRequestHandler& HelpHandlerSlot()
{
    static HelpRequestHandler handler;
    return handler;
}
} // namespace

void SetControlId(QWidget* control, int id)
{
    // A dynamic property lets a widget of any class carry an id without subclassing.
    if (control)
        control->setProperty(kControlIdProperty, id);
}

int GetControlId(const QWidget* control)
{
    if (!control)
        return 0;
    // A control without an id answers 0, so searching for id 0 finds the first child that has
    // none.
    const QVariant id = control->property(kControlIdProperty);
    return id.isValid() ? id.toInt() : 0;
}

QWidget* FindControl(const QWidget* parent, int id)
{
    if (!parent)
        return nullptr;
    // The search is recursive, so controls nested in group boxes are found too. If two share an
    // id, the first in Qt's order wins.
    const QList<QWidget*> children = parent->findChildren<QWidget*>();
    for (QWidget* child : children)
        if (GetControlId(child) == id)
            return child;
    return nullptr;
}

int CommandEventType()
{
    // Registered once and kept: a second registration would give another number, and
    // CDialog::event would no longer recognize posted commands.
    static const int type = QEvent::registerEventType();
    return type;
}

void PostCommand(QObject* target, UINT id, QObject* sender)
{
    if (!target)
        return;
    // The event queue takes ownership and deletes the event after delivery, so it must come from
    // new. The command runs later, from the event loop, not inside this call.
    QCoreApplication::postEvent(target, new CommandEvent(id, sender));
}

void SetMainWindow(QWidget* window)
{
    MainWindowSlot() = window;
}
QWidget* GetMainWindow()
{
    return MainWindowSlot().data();
}

void SetHelpRequestHandler(HelpRequestHandler handler)
{
    HelpHandlerSlot() = std::move(handler);
}
void RequestHelp(DWORD helpId)
{
    // Until a handler is set, help requests are dropped.
    if (HelpHandlerSlot())
        HelpHandlerSlot()(helpId);
}

QSize DialogBaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int width = metrics.horizontalAdvance(letters);
    // Averages the 52 letters and rounds to the nearest pixel: a width of 338 gives 338 / 26 = 13,
    // then (13 + 1) / 2 = 7, for a true average of 6.5.
    return {(width / 26 + 1) / 2, metrics.height()};
}

QRect MapDialogRect(const QRect& dialogUnits, const QFont& font)
{
    const QSize base = DialogBaseUnits(font);
    // Horizontal units are quarters of the base width, vertical ones eighths of the base height.
    // Multiplying first keeps precision: 50 units at base width 7 give 350 / 4 = 87, while
    // dividing first would give 84.
    return {dialogUnits.x() * base.width() / 4, dialogUnits.y() * base.height() / 8,
            dialogUnits.width() * base.width() / 4, dialogUnits.height() * base.height() / 8};
}
} // namespace gui

namespace {
// Ends an exchange that failed; UpdateData catches it.
struct DataExchangeFailure
{
};
} // namespace

CDataExchange::CDataExchange(CDialog* dialog, bool saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
{
}

QWidget* CDataExchange::PrepareCtrl(int id)
{
    QWidget* control = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
    // Throwing ends the whole exchange, so DDX calls after this one do not run.
    if (!control)
        throw DataExchangeFailure{};
    // Remembered so that Fail can put the focus on the control whose value was refused.
    m_lastControl = control;
    return control;
}

// Does not return: it focuses the last prepared control, selects its text so that typing replaces
// it, and throws for UpdateData to catch.
void CDataExchange::Fail()
{
    if (m_lastControl) {
        m_lastControl->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(m_lastControl))
            edit->selectAll();
        else if (auto* combo = qobject_cast<QComboBox*>(m_lastControl); combo && combo->lineEdit())
            combo->lineEdit()->selectAll();
    }
    throw DataExchangeFailure{};
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    QWidget* control = dx->PrepareCtrl(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (dx->m_bSaveAndValidate)
            value = gui::FromQString(edit->text());
        else
            edit->setText(gui::ToQString(value));
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(control)) {
        if (dx->m_bSaveAndValidate)
            value = gui::FromQString(text->toPlainText());
        else
            text->setPlainText(gui::ToQString(value));
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // A list that is not editable can only select an existing entry; findText gives -1 when
        // none matches, which clears the selection.
        if (dx->m_bSaveAndValidate)
            value = gui::FromQString(combo->currentText());
        else if (combo->isEditable())
            combo->setEditText(gui::ToQString(value));
        else
            combo->setCurrentIndex(combo->findText(gui::ToQString(value)));
    } else {
        // Other widgets, such as labels and buttons, are reached through their Qt text property.
        if (dx->m_bSaveAndValidate)
            value = gui::FromQString(control->property("text").toString());
        else
            control->setProperty("text", gui::ToQString(value));
    }
}

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    if (!dx->m_bSaveAndValidate) {
        CString text;
        text.Format("%d", value);
        DDX_Text(dx, id, text);
        return;
    }
    CString text;
    DDX_Text(dx, id, text);
    bool ok = false;
    // Surrounding blanks are accepted: " 42 " gives 42, while an empty text or "4x" fails. Fail
    // throws, so value then keeps its old content.
    const int parsed = gui::ToQString(text).trimmed().toInt(&ok);
    if (!ok)
        dx->Fail();
    value = parsed;
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    auto* button = qobject_cast<QAbstractButton*>(dx->PrepareCtrl(id));
    if (!button)
        return;
    auto* check = qobject_cast<QCheckBox*>(button);
    if (dx->m_bSaveAndValidate) {
        // The partial state is tested first, because isChecked is also true for it.
        if (check && check->isTristate() && check->checkState() == Qt::PartiallyChecked)
            value = 2;
        else
            value = button->isChecked() ? 1 : 0;
        return;
    }
    if (check && value == 2) {
        // The third state is switched on only when a value of 2 needs it, so other check boxes
        // keep their two states.
        check->setTristate(true);
        check->setCheckState(Qt::PartiallyChecked);
    } else
        button->setChecked(value != 0);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    auto* combo = qobject_cast<QComboBox*>(dx->PrepareCtrl(id));
    if (!combo)
        return;
    // An index of -1 stands for no selection in both directions.
    if (dx->m_bSaveAndValidate)
        index = combo->currentIndex();
    else
        combo->setCurrentIndex(index);
}

CDialog::CDialog(UINT templateId, QWidget* parent) : QDialog(parent), m_templateId(templateId) {}

BOOL CDialog::EnsureInitialized()
{
    // m_inInit stops a second run when OnInitDialog itself causes the dialog to be shown, since
    // showEvent calls this too.
    if (m_initialized || m_inInit)
        return TRUE;
    m_inInit = true;
    const BOOL result = OnInitDialog();
    m_inInit = false;
    // Set whatever OnInitDialog returned, so a FALSE result does not make it run again.
    m_initialized = true;
    return result;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange exchange(this, saveAndValidate != FALSE);
    try {
        // Nothing is rolled back on failure: variables stored before the failing control keep
        // their new values.
        DoDataExchange(&exchange);
    } catch (const DataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

void CDialog::OnOK()
{
    // Input that fails validation keeps the dialog open.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

INT_PTR CDialog::DoModal()
{
    // Done before the modal run, so the controls are filled before the window appears; showEvent
    // then finds nothing left to initialize.
    EnsureInitialized();
    return gui::RunModal(*this, IDCANCEL);
}

void CDialog::EndDialog(int result)
{
    QDialog::done(result);
}

BOOL CDialog::OnCommand(UINT id)
{
    switch (id) {
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    // FALSE tells the caller that the id was not handled here.
    default: return FALSE;
    }
}

bool CDialog::event(QEvent* event)
{
    // The cast below relies on this type number belonging to CommandEvent alone.
    if (event->type() == gui::CommandEventType()) {
        OnCommand(static_cast<gui::CommandEvent*>(event)->Id());
        return true;
    }
    return QDialog::event(event);
}

void CDialog::setVisible(bool visible)
{
    // Worked out before the base call, which changes what isVisible answers. Showing a dialog that
    // is already visible does not count as opening.
    const bool opening = visible && isWindow() && !isVisible();
    if (opening)
        gui::PutInFront(*this);
    QDialog::setVisible(visible);
    if (!visible)
        gui::LeaveFront(*this);
}

void CDialog::showEvent(QShowEvent* event)
{
    // Covers dialogs shown without DoModal.
    EnsureInitialized();
    // No larger than its screen, as the main windows: a template or a stored
    // size made for a larger screen would put its buttons out of reach.
    if (isWindow() && !event->spontaneous()) {
        // Spontaneous show events come from the window system, for example on restoring a
        // minimized window, and must not resize it again. A fitted rectangle of the same size is
        // not applied, even if its position differs.
        const QRect fitted = gui::FitRectToScreen(*this, geometry());
        if (fitted.size() != size())
            setGeometry(fitted);
        // A frame thicker than expected is known only once the window is up.
        gui::FitWhenFramed(*this);
    }
    QDialog::showEvent(event);
}

void CDialog::keyPressEvent(QKeyEvent* event)
{
    // Only plain F1 asks for help, under an id made of the resource base plus the template id;
    // with a modifier the key goes on to QDialog.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        gui::RequestHelp(gui::kHelpIdResource + m_templateId);
        return;
    }
    QDialog::keyPressEvent(event);
}

#include "moc_cdialog.cpp"
