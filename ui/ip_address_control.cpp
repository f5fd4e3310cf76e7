/*
 * Routes the keys of four child line edits through their owner, which decides where the focus
 * goes, when a typed value is checked and which button Enter presses. A field passes digits and
 * editing keys to QLineEdit, beeps at other characters and reports navigation to OnChildChar.
 * GetAddress reads the fields back and remembers the first bad one in m_failedField, which the
 * next focusInEvent uses up. The DDX functions sit on top: they save through GetAddress and load
 * through SetAddress or SetNumbers. The message box and beep hooks are shared by all controls and
 * guarded by one mutex.
 */
#include "ui/ip_address_control.h"

#include "platform/gui/cdialog.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/system_metrics.h"
#include "ui/template_message_box.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace Vyk::UI {
namespace {
std::mutex g_ipHookMutex;
CIPAddrCtl::BoxFunction g_ipBox;
std::function<void()> g_ipBeep;

// COLORREF keeps red in its lowest byte, unlike QRgb, so the channels are taken out one by one.
QColor IpColorOf(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// The leading decimal number: optional blanks and sign, then digits; 0 when
// there are none.
long long LeadingNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    // The bound on value ends the loop long before a long run of digits could overflow. Parsing
    // stops at the first other character, so "12a" gives 12.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < (1LL << 40))
        value = value * 10 + (text[i++] - '0');
    return negative ? -value : value;
}

CString RangeMessage(UINT value)
{
    CString text;
    text.Format("%d is not a valid entry.  Please specify a value between 0 and 255 for this field.",
                static_cast<int>(value));
    return text;
}

// Lets Ctrl combinations such as copy and paste reach QLineEdit. Pasted text skips the digit
// filter of keyPressEvent, so ReadField has to cope with text that is not a number.
bool IsControlKey(const QKeyEvent* key)
{
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
        return true;
    if (key->modifiers() & Qt::ControlModifier)
        return true;
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).unicode() < 0x20;
}
} // namespace

CIPAddrEdit::CIPAddrEdit(CIPAddrCtl* owner, int index) : QLineEdit(owner), m_owner(owner), m_index(index)
{
    // The kKeyFull report and the clamp in SetNumbers both count on this length of three.
    setMaxLength(3);
    setAlignment(Qt::AlignCenter);
    setFrame(false);
    // Not a controlId: ids 1..4 would stand for the dialog's OK and Cancel.
    setProperty("ipAddressField", index);
}

bool CIPAddrEdit::event(QEvent* event)
{
    // Tab is caught here because QWidget::event uses it to move the focus before keyPressEvent
    // would see it. Shift+Tab normally arrives as Key_Backtab.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            m_owner->OnChildChar('\t', key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier), this);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CIPAddrEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: m_owner->OnChildChar('\r', false, this); return;
    case Qt::Key_Left:
        // The field is left only when the cursor has nowhere further to go and no selection would
        // be collapsed by the key.
        if (cursorPosition() == 0 && !hasSelectedText())
            m_owner->OnChildChar(CIPAddrCtl::kKeyLeft, false, this);
        QLineEdit::keyPressEvent(event);
        return;
    case Qt::Key_Right:
        if (cursorPosition() == text().size() && !hasSelectedText())
            m_owner->OnChildChar(CIPAddrCtl::kKeyRight, false, this);
        QLineEdit::keyPressEvent(event);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down: QLineEdit::keyPressEvent(event); return;
    case Qt::Key_Escape:
        // In a page of a tab widget the outer dialog ends with Cancel, as it
        // would for Escape anywhere else in it.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (qobject_cast<QTabWidget*>(w)) {
                if (auto* dialog = qobject_cast<QDialog*>(window())) {
                    dialog->reject();
                    return;
                }
                // The nearest tab widget settles the search; if the window is no QDialog, Escape
                // gets the default handling below.
                break;
            }
        }
        QLineEdit::keyPressEvent(event);
        return;
    default: break;
    }
    const QString text = event->text();
    // The separator is never entered as text. It moves on even from an empty field.
    if (!text.isEmpty() && !(event->modifiers() & Qt::ControlModifier) && (text == " " || text == ".")) {
        m_owner->OnChildChar(text.at(0).toLatin1(), false, this);
        return;
    }
    const bool digit =
        text.size() == 1 && text.at(0) >= '0' && text.at(0) <= '9' && !(event->modifiers() & Qt::ControlModifier);
    if (digit || IsControlKey(event)) {
        if (isReadOnly() && digit) {
            CIPAddrCtl::Beep();
            return;
        }
        QLineEdit::keyPressEvent(event);
        // Tested after QLineEdit has taken the key, so the new digit counts: typing 1, 9, 2
        // reports the full field on the 2.
        if (this->text().size() == 3)
            m_owner->OnChildChar(CIPAddrCtl::kKeyFull, false, this);
        return;
    }
    if (!text.isEmpty()) {
        CIPAddrCtl::Beep();
        return;
    }
    // Keys without text, such as Home and End, end up here.
    QLineEdit::keyPressEvent(event);
}

CIPAddrCtl::CIPAddrCtl(QWidget* parent, bool noValidate) : QFrame(parent), m_noValidate(noValidate)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // The frame itself takes the focus as a tab stop, and focusInEvent hands it on to a field.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    for (int i = 0; i < 4; ++i) {
        m_fields[i] = new CIPAddrEdit(this, i + 1);
        m_fields[i]->setAutoFillBackground(false);
    }
    for (int i = 0; i < 3; ++i)
        setTabOrder(m_fields[i], m_fields[i + 1]);
    // Has to follow the loop that creates the fields, since it sets the palette of all four.
    UpdateBackground();
}

CIPAddrEdit* CIPAddrCtl::GetField(int index) const
{
    return index >= 1 && index <= 4 ? m_fields[index - 1] : nullptr;
}

// UINT(-1) lets callers tell a missing value from one out of range. A null field counts as empty,
// and a negative number wraps to a large unsigned one, so it fails the same upper limit as 300
// does.
bool CIPAddrCtl::ReadField(const QLineEdit* field, UINT* value)
{
    const QString text = field ? field->text() : QString();
    if (text.isEmpty()) {
        *value = UINT(-1);
        return false;
    }
    *value = static_cast<UINT>(LeadingNumber(gui::FromQString(text).GetString()));
    return *value <= 255;
}

void CIPAddrCtl::FocusField(int index, bool select)
{
    CIPAddrEdit* field = GetField(index);
    if (!field)
        return;
    field->setFocus(Qt::OtherFocusReason);
    if (select)
        field->selectAll();
}

void CIPAddrCtl::OnChildChar(int key, bool shift, CIPAddrEdit* field)
{
    const int index = field ? field->Index() : 0;
    switch (key) {
    case '\t': {
        // The next (previous) tab stop of the dialog outside this control.
        QWidget* w = this;
        // The focus chain is a ring, so coming back to this control means no other widget can take
        // the focus, and it stays put. The guard bounds the walk in any case.
        for (int guard = 0; guard < 1000; ++guard) {
            w = shift ? w->previousInFocusChain() : w->nextInFocusChain();
            if (!w || w == this)
                return;
            // The four fields are in the chain too; skipping them makes Tab leave the whole
            // control at once.
            if (w == this || isAncestorOf(w))
                continue;
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window()) && w->isEnabled()) {
                w->setFocus(shift ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                return;
            }
        }
        return;
    }
    case '\r': {
        QWidget* dialog = window();
        QAbstractButton* target = nullptr;
        // The loop has no break: if several enabled buttons are default, the last one found is
        // clicked. The OK control is the fallback, and is tested for being enabled separately.
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->isDefault() && button->isEnabled())
                target = button;
        if (!target)
            target = qobject_cast<QAbstractButton*>(gui::FindControl(dialog, IDOK));
        if (target && target->isEnabled())
            target->click();
        return;
    }
    case kKeyLeft:
        if (index >= 2)
            FocusField(index - 1, false);
        return;
    case kKeyRight:
        if (index >= 1 && index <= 3)
            FocusField(index + 1, false);
        return;
    case kKeyFull:
        if (!m_noValidate) {
            UINT value = 0;
            // An empty field is no error while typing. For 300 the message comes first, then the
            // field is focused with its text selected, so that the next digit replaces the bad
            // value.
            if (!ReadField(field, &value) && value != UINT(-1)) {
                ShowError(RangeMessage(value));
                FocusField(index, true);
                return;
            }
        }
        // A full field that passed moves on just like one ended with a dot.
        [[fallthrough]];
    case ' ':
    case '.':
        // Dot and space arrive here without a range check; the fourth field keeps the focus.
        if (index >= 1 && index <= 3)
            FocusField(index + 1, true);
        return;
    default: return;
    }
}

int CIPAddrCtl::GetAddress(IpAddressFields* fields, bool showError)
{
    if (!fields)
        return 0;
    *fields = IpAddressFields{};
    // The numbers are collected here first, so a failure leaves the record's bytes at zero instead
    // of half filled.
    UINT values[4] = {};
    for (int i = 0; i < 4; ++i) {
        // Stops at the first bad field from the left: with 10, 300, 0 and an empty field, field 2
        // is reported and the empty one is not looked at.
        if (!ReadField(m_fields[i], &values[i])) {
            fields->field = static_cast<UINT>(i + 1);
            m_failedField = i + 1;
            // The UINT(-1) of an empty field turns negative as an int, which selects the text for
            // a missing value.
            if (showError)
                ShowError(static_cast<int>(values[i]) < 0 ? CString("Missing value in IP address")
                                                          : RangeMessage(values[i]));
            FocusField(i + 1, true);
            return 0;
        }
    }
    for (int i = 0; i < 4; ++i)
        fields->bytes[i] = static_cast<BYTE>(values[i]);
    m_failedField = 0;
    return 1;
}

int CIPAddrCtl::SetAddress(const IpAddressFields& fields)
{
    for (int i = 0; i < 4; ++i)
        m_fields[i]->setText(QString::number(fields.bytes[i]));
    return 1;
}

// 256 is shown as it is and 1234 as 999, so GetAddress still refuses both.
void CIPAddrCtl::SetNumbers(const std::array<long long, 4>& numbers)
{
    // A field holds three characters: larger numbers show as the largest
    // that fit, still out of range.
    for (int i = 0; i < 4; ++i)
        m_fields[i]->setText(QString::number(std::clamp(numbers[i], -99LL, 999LL)));
}

// Cursor and copy keys go on working in a read-only field, while digits beep in keyPressEvent.
int CIPAddrCtl::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    for (CIPAddrEdit* field : m_fields)
        field->setReadOnly(readOnly);
    UpdateBackground();
    update();
    return 1;
}

void CIPAddrCtl::SetBoxFunction(BoxFunction function)
{
    std::lock_guard lock(g_ipHookMutex);
    g_ipBox = std::move(function);
}

void CIPAddrCtl::SetBeepFunction(std::function<void()> function)
{
    std::lock_guard lock(g_ipHookMutex);
    g_ipBeep = std::move(function);
}

void CIPAddrCtl::Beep()
{
    std::function<void()> beep;
    {
        // The hook is copied under the lock and called after its release, so it may itself call
        // SetBeepFunction without locking the mutex twice.
        std::lock_guard lock(g_ipHookMutex);
        beep = g_ipBeep;
    }
    if (beep)
        beep();
    else
        QApplication::beep();
}

void CIPAddrCtl::ShowError(const CString& text)
{
    BoxFunction box;
    {
        // Copied and released first, as in Beep: a message box can stay open long, and the lock
        // must not be held meanwhile.
        std::lock_guard lock(g_ipHookMutex);
        box = g_ipBox;
    }
    if (box)
        box(this, text, CString("Error"), MB_OK | MB_ICONWARNING);
    else
        TemplateMessageBox(this, text, CString("Error"), MB_OK | MB_ICONWARNING);
}

void CIPAddrCtl::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const QRect client = contentsRect();
    const int d = QFontMetrics(font()).horizontalAdvance(QLatin1Char('.'));
    // With a client width of 163 and a dot width of 3, w is (163 - 9) / 4 = 38: the fields start
    // at 0, 41, 82 and 123, the dots at 38, 79 and 120. The two pixels left over stay at the right
    // edge.
    const int w = std::max(0, (client.width() - 3 * d) / 4);
    const int edge = gui::GetSystemMetrics(SM_CYEDGE);
    for (int i = 0; i < 4; ++i)
        m_fields[i]->setGeometry(client.left() + i * (w + d), client.top() + edge, w,
                                 std::max(0, client.height() - edge));
    for (int i = 0; i < 3; ++i)
        m_dotRects[i] = QRect(client.left() + w + i * (w + d), client.top(), d, client.height());
}

// The inner block ends the first painter before QFrame::paintEvent opens its own, since a widget
// takes one active painter at a time. The dots go where resizeEvent put their rectangles.
void CIPAddrCtl::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        const bool grey = !isEnabled() || m_readOnly;
        painter.fillRect(contentsRect(), IpColorOf(gui::GetSysColor(grey ? COLOR_BTNFACE : COLOR_WINDOW)));
        painter.setPen(IpColorOf(gui::GetSysColor(isEnabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT)));
        for (const QRect& dot : m_dotRects)
            painter.drawText(dot, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, QStringLiteral("."));
    }
    QFrame::paintEvent(event);
}

void CIPAddrCtl::focusInEvent(QFocusEvent* event)
{
    QFrame::focusInEvent(event);
    // After a failed exchange the failing field keeps the focus.
    const int index = m_failedField ? m_failedField : 1;
    // Used once: after a failure in field 3 the next focus on the control goes to field 3, the one
    // after that to field 1.
    m_failedField = 0;
    FocusField(index, true);
}

void CIPAddrCtl::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // UpdateBackground changes the palettes of the child fields, not of this widget, so it does
    // not trigger this handler again.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        UpdateBackground();
}

void CIPAddrCtl::UpdateBackground()
{
    // The same test as in paintEvent, so that fields and the gaps between them get one colour. All
    // palette groups are set, else a disabled or inactive field would show Qt's own base colour.
    const bool grey = !isEnabled() || m_readOnly;
    const QColor base = IpColorOf(gui::GetSysColor(grey ? COLOR_BTNFACE : COLOR_WINDOW));
    for (CIPAddrEdit* field : m_fields) {
        QPalette palette = field->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::Base, base);
        field->setPalette(palette);
    }
    update();
}

// Does nothing when the id yields no control of this class.
void DDX_IPAddress(CDataExchange* dx, int id, BYTE address[4])
{
    auto* control = qobject_cast<CIPAddrCtl*>(dx->PrepareCtrl(id));
    if (!control)
        return;
    if (dx->m_bSaveAndValidate) {
        IpAddressFields fields;
        // Fail has to leave the function: GetAddress leaves zero bytes behind on failure, and the
        // loop below would store them.
        if (!control->GetAddress(&fields, true))
            dx->Fail();
        for (int i = 0; i < 4; ++i)
            address[i] = fields.bytes[i];
    } else {
        IpAddressFields fields;
        for (int i = 0; i < 4; ++i)
            fields.bytes[i] = address[i];
        control->SetAddress(fields);
    }
}

void DDX_IPAddressText(CDataExchange* dx, int id, CString& text)
{
    auto* control = qobject_cast<CIPAddrCtl*>(dx->PrepareCtrl(id));
    if (!control)
        return;
    if (dx->m_bSaveAndValidate) {
        IpAddressFields fields;
        if (!control->GetAddress(&fields, true))
            dx->Fail();
        // The text is rebuilt from the bytes, so a field typed as 010 is saved as 10.
        text.Format("%d.%d.%d.%d", fields.bytes[0], fields.bytes[1], fields.bytes[2], fields.bytes[3]);
        return;
    }
    std::string rest = text.GetString();
    std::array<long long, 4> numbers{};
    for (int i = 0; i < 3; ++i) {
        // Each dot found cuts one number off the front, and what remains goes to the last field.
        // For "10.20" the first pass takes 10, the next two find no dot, and 20 becomes the fourth
        // number. An empty text loads as four zeros.
        const size_t dot = rest.find('.');
        if (dot == std::string::npos)
            continue;
        numbers[i] = LeadingNumber(rest.substr(0, dot));
        rest = rest.substr(dot + 1);
    }
    numbers[3] = LeadingNumber(rest);
    control->SetNumbers(numbers);
}
} // namespace Vyk::UI
