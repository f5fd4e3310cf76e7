/*
 * Builds and runs modal message boxes from Windows-style type flags, on top of Qt.
 * TemplateMessageBox settles the title and parent, then sends system-modal errors to a plain
 * QMessageBox and the rest through CDialogTemplate. There Build turns message and flags into a
 * list of items measured in dialog units, CreateDialog turns that list into widgets, and Run shows
 * them, so Build has to come first. The answer is a button id, which may also carry a "don't ask"
 * or "don't tell" bit. The help hook is the one piece of mutable state the boxes share, and a
 * mutex guards it.
 */
#include "ui/template_message_box.h"

#include "core/desktop_helpers.h"
#include "core/number_text.h"
#include "core/vlog.h"
#include "platform/gui/cdialog.h"
#include "platform/gui/front_window.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/system_metrics.h"
#include "platform/mfc/cexception.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QClipboard>
#include <QtGui/QCloseEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QTextLayout>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace Vyk::UI {
namespace {
constexpr UINT kFirstCaptionId = 9001;
// The order is shared three ways: position i here is the value i of CaptionIndex and the string
// resource kFirstCaptionId + i. "&No" is at 7, so it pairs with kNo and resource 9008. A caption
// inserted in the middle would shift the later ones in all three.
constexpr const char* kEnglishCaptions[] = {
    "OK",
    "Cancel",
    "&Ignore",
    "&Retry",
    "&Abort",
    "&Help",
    "&Yes",
    "&No",
    "&Continue",
    "Don't ask me again",
    "Don't tell me again",
    "Yes to &All",
    "No to A&ll",
};
enum CaptionIndex {
    kOk,
    kCancel,
    kIgnore,
    kRetry,
    kAbort,
    kHelp,
    kYes,
    kNo,
    kContinue,
    kDontAsk,
    kDontTell,
    kYesToAll,
    kNoToAll
};
constexpr UINT kApplicationTitleId = 57344;
constexpr DWORD kWsChildVisible = 0x50000000;
constexpr DWORD kWsTabStop = 0x00010000;
constexpr DWORD kDialogStyle = 0x90C80880;
constexpr DWORD kDsSysModal = 0x2;

// Guards g_helpHook, which SetTemplateMessageBoxHelp replaces and TemplateBox::Press copies.
std::mutex g_helpMutex;
std::function<void(DWORD)> g_helpHook;

// Build adds an icon item only when some icon bit is set, so the default case serves the
// information icon and icon bits not named here, not a box without an icon.
QStyle::StandardPixmap IconOf(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return QStyle::SP_MessageBoxCritical;
    case MB_ICONQUESTION: return QStyle::SP_MessageBoxQuestion;
    case MB_ICONWARNING: return QStyle::SP_MessageBoxWarning;
    default: return QStyle::SP_MessageBoxInformation;
    }
}

// The box's check box height: the style's check box, at least a small icon.
int SmallCaptionHeight()
{
    return std::max(gui::GetSystemMetrics(SM_CYSMICON) + 2, QCheckBox(QStringLiteral("X")).sizeHint().height());
}

// True when word wrap at that width puts the text's characters from
// start to end on more than one line.
bool WrapSplits(const QString& text, int start, int end, const QFont& font, int width)
{
    // The swap is one character for one, so start and end still point at the same characters in
    // the laid-out copy. QTextLayout breaks at a line separator, not at a plain newline.
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(lines, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    bool split = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // A line that starts exactly at start leaves the word whole, hence the strict comparison.
        // For a word at 10 to 40, a line starting at 10 is fine and one starting at 25 means the
        // word was split.
        if (line.textStart() > start && line.textStart() < end)
            split = true;
    }
    layout.endLayout();
    return split;
}

// The text as the box shows it: an address (a word holding "://") that the
// wrap would break at one of its "/" starts a line of its own instead.
QString KeepAddressesWhole(const QString& text, const QFont& font, int width)
{
    // The pattern needs white space before the address, because that character is what gets turned
    // into the line break. An address at the very start of the text is not matched; it already
    // begins a line.
    static const QRegularExpression address(QStringLiteral("\\s(\\S+://\\S+)"));
    QString shown = text;
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The test runs on shown, so breaks made for earlier addresses count when later ones are
        // measured. Offsets taken from text stay valid in shown because each change replaces one
        // character with one other.
        if (WrapSplits(shown, match.capturedStart(1), match.capturedEnd(1), font, width))
            shown[match.capturedStart(0)] = QLatin1Char('\n');
    }
    return shown;
}

// The width the text's widest address takes on a line (its advance in
// whole pixels and one to spare); 0 when it has none.
int WidestAddress(const QString& text, const QFont& font)
{
    const QFontMetricsF metrics(font);
    int widest = 0;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (word.contains(QStringLiteral("://")))
            widest = std::max(widest, static_cast<int>(std::ceil(metrics.horizontalAdvance(word))) + 1);
    return widest;
}

// The dialog behind CDialogTemplate. It is a passive shell: CreateDialog makes the child widgets
// and fills in the public pointers, which may stay null when the box has no such item. The
// children belong to the dialog through Qt's parenting. Buttons end up in Press, while Esc and the
// title bar's close button end up in reject.
class TemplateBox : public QDialog
{
public:
    TemplateBox(QWidget* owner, UINT type, bool hasCancel, bool okOnly, DWORD helpContext)
        : QDialog(owner), m_type(type), m_hasCancel(hasCancel), m_okOnly(okOnly), m_helpContext(helpContext)
    {
    }

    // Ends the dialog with the button's id, except for ids that must leave it open. A ticked check
    // box adds its flag to the id, so a caller has to separate that bit before comparing the
    // result with IDYES and the like.
    void Press(int id)
    {
        if (id == IDCLOSE || id == kBoxCheckId)
            return;
        if (id == kBoxHelpId) {
            // The hook is copied under the lock and called after it is released, so a hook that
            // itself calls SetTemplateMessageBoxHelp does not deadlock. The box stays open after
            // help, and an empty hook makes the button do nothing.
            std::function<void(DWORD)> hook;
            {
                std::lock_guard lock(g_helpMutex);
                hook = g_helpHook;
            }
            if (hook)
                hook(m_helpContext);
            return;
        }
        int result = id;
        // With both flags in the type, MB_EX_DONTASKAGAIN wins, the same choice Build makes for
        // the caption.
        if (m_check && m_check->isChecked())
            result |= (m_type & MB_EX_DONTASKAGAIN) ? MB_EX_DONTASKAGAIN : MB_EX_DONTTELLAGAIN;
        done(result);
    }

    // Dismissing the box gives Cancel if there is such a button, or OK if that is the sole answer.
    // Otherwise nothing happens: a Yes/No or Abort/Retry/Ignore box has to be answered with a
    // button. The check box is not consulted on this path.
    void reject() override
    {
        if (m_hasCancel)
            done(IDCANCEL);
        else if (m_okOnly)
            done(IDOK);
    }

    QCheckBox* m_check = nullptr;
    QLabel* m_message = nullptr;
    QString m_text; // the message as given (the label may break it elsewhere)
    // Set for the button whose item carries the default style bit; showEvent gives it the focus.
    QWidget* m_defaultButton = nullptr;

protected:
    // Ctrl+C copies the part of the message selected, else all of it, as
    // the desktop's own message boxes do.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Copy) && m_message) {
            const QString selected = m_message->selectedText();
            QGuiApplication::clipboard()->setText(selected.isEmpty() ? m_text : selected);
            return;
        }
        QDialog::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        // The event is refused first so that the window never closes by itself; reject alone
        // decides whether there is an answer to close with.
        event->ignore();
        reject();
    }
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        if (m_defaultButton)
            m_defaultButton->setFocus();
    }

private:
    UINT m_type;
    bool m_hasCancel;
    bool m_okOnly;
    DWORD m_helpContext;
};

// Shows the message in a stock QMessageBox with only the buttons of the type. Help, the "to all"
// buttons, the check box and the default-button bits have no effect here, and button types not
// listed get a lone OK.
int SystemBox(QWidget* owner, const CString& text, const CString& caption, UINT type)
{
    QMessageBox box(QMessageBox::Critical, gui::ToQString(caption), gui::ToQString(text), QMessageBox::NoButton,
                    owner);
    // Read in both directions: from wanted ids to Qt buttons before the box is shown, and from the
    // pressed Qt button back to an id afterwards.
    const std::pair<QMessageBox::StandardButton, int> all[] = {
        {QMessageBox::Ok, IDOK},       {QMessageBox::Cancel, IDCANCEL}, {QMessageBox::Abort, IDABORT},
        {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}, {QMessageBox::Yes, IDYES},
        {QMessageBox::No, IDNO},
    };
    std::vector<int> ids;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: ids = {IDOK, IDCANCEL}; break;
    case MB_ABORTRETRYIGNORE: ids = {IDABORT, IDRETRY, IDIGNORE}; break;
    case MB_YESNOCANCEL: ids = {IDYES, IDNO, IDCANCEL}; break;
    case MB_YESNO: ids = {IDYES, IDNO}; break;
    case MB_RETRYCANCEL: ids = {IDRETRY, IDCANCEL}; break;
    default: ids = {IDOK}; break;
    }
    QMessageBox::StandardButtons buttons;
    for (const auto& [button, id] : all)
        if (std::find(ids.begin(), ids.end(), id) != ids.end())
            buttons |= button;
    box.setStandardButtons(buttons);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    const auto pressed = static_cast<QMessageBox::StandardButton>(gui::ExecInFront(box, QMessageBox::NoButton));
    for (const auto& [button, id] : all)
        if (button == pressed)
            return id;
    // Reached when the result matches none of the known buttons, for instance NoButton.
    return IDCANCEL;
}
} // namespace

// Each caption falls back to English on its own, so a partly translated string table gives a mixed
// set rather than blank buttons. With fixed set, the resources are not read at all.
ButtonCaptions LoadButtonCaptions(bool fixed)
{
    ButtonCaptions captions;
    for (size_t i = 0; i < captions.size(); ++i) {
        CString text;
        if (!fixed)
            text = LoadStringResource(kFirstCaptionId + static_cast<UINT>(i));
        if (text.GetLength() > 99)
            text = text.Left(99);
        captions[i] = text.IsEmpty() ? CString(kEnglishCaptions[i]) : text;
    }
    return captions;
}

CDialogTemplate::CDialogTemplate(const QFont& font, ButtonCaptions captions)
    : m_font(font), m_captions(std::move(captions))
{
}

// Appends one item, converting its pixel rectangle to dialog units for m_font. Buttons are counted
// as they arrive and the one whose number equals m_defaultNumber becomes the default, so Build
// must set that number before adding any. Unknown item types become static text.
void CDialogTemplate::AddItem(int itemType, int id, const QRect* rect, const CString& text)
{
    CDialogTemplateItem item;
    item.id = static_cast<WORD>(id);
    item.text = text.GetLength() > 1023 ? text.Left(1023) : text;
    switch (itemType) {
    case kItemIcon:
        item.classAtom = kItemIcon;
        item.style = kWsChildVisible | 0x3;
        break;
    case kItemButton:
        item.classAtom = kItemButton;
        ++m_buttonNumber;
        item.style = kWsChildVisible | kWsTabStop;
        if (m_buttonNumber == m_defaultNumber) {
            item.style |= 0x1;
            m_defaultId = id;
        }
        break;
    case kItemEdit:
        item.classAtom = kItemEdit;
        item.style = kWsChildVisible | kWsTabStop | 0x4;
        break;
    case kItemCheckBox:
        // A check box shares the button class but does not raise m_buttonNumber, so it can never
        // be picked as the default button. CreateDialog tells the two apart by id.
        item.classAtom = kItemButton;
        item.style = kWsChildVisible | kWsTabStop | 0x3;
        break;
    default:
        item.classAtom = kItemStatic;
        item.style = kWsChildVisible;
        break;
    }
    if (rect) {
        // Horizontal units are a quarter of the base width and vertical ones an eighth of the base
        // height, rounded down. With a base of 8 by 16 pixels, a width of 75 becomes 75 * 4 / 8 =
        // 37 units.
        const QSize units = gui::DialogBaseUnits(m_font);
        item.x = static_cast<short>(rect->left() * 4 / units.width());
        item.y = static_cast<short>(rect->top() * 8 / units.height());
        item.cx = static_cast<short>(rect->width() * 4 / units.width());
        item.cy = static_cast<short>(rect->height() * 8 / units.height());
    } else {
        item.cx = 10;
        item.cy = 10;
    }
    m_items.push_back(std::move(item));
}

// Lays out the whole box in pixels from top to bottom: icon and message, button row, optional
// check box. The right edge dr and bottom edge db grow as parts are added and are converted to
// units at the end. State from an earlier Build is reset first, so a template can be built again.
void CDialogTemplate::Build(const CString& message, UINT type)
{
    m_items.clear();
    m_type = type;
    m_buttonNumber = 0;
    m_defaultId = IDOK;
    m_hasCancel = false;
    m_okOnly = false;
    const int f = gui::GetSystemMetrics(SM_CXFRAME);
    const int bw = gui::GetSystemMetrics(SM_CXSIZE);
    const int bh = gui::GetSystemMetrics(SM_CYSIZE);
    const int cyframe = gui::GetSystemMetrics(SM_CYFRAME);
    const int cxicon = gui::GetSystemMetrics(SM_CXICON);
    const int cyicon = gui::GetSystemMetrics(SM_CYICON);
    const bool hasIcon = (type & MB_ICONMASK) != 0;
    const QFontMetrics metrics(m_font);

    // The wrap width starts at half the screen plus 100 pixels, less the icon's share. On a
    // 1920-pixel screen with f = 4 and a 32-pixel icon that is 1060 - 48 = 1012.
    int widest = gui::GetSystemMetrics(SM_CXSCREEN) / 2 + 100;
    if (hasIcon)
        widest -= 4 * f + cxicon;
    // An address stays on one line where the screen has room for it (the
    // box's frame, margins and icon aside).
    const QString text = gui::ToQString(message);
    const int screenRoom = gui::GetSystemMetrics(SM_CXSCREEN) - 12 * f - 12 - (hasIcon ? cxicon + 2 * f : 0);
    // A long address may widen the text up to screenRoom. With the numbers above that is 1920 - 48
    // - 12 - 40 = 1820, so an address of 1500 pixels sets the width to 1500 and one of 3000 is
    // held at 1820. The final 1 keeps the width positive on tiny screens.
    widest = std::max({widest, std::min(WidestAddress(text, m_font), screenRoom), 1});
    const QString shown = KeepAddressesWhole(text, m_font, widest);
    // The message is kept unaltered for copying, while the item gets the text with its moved line
    // breaks.
    m_message = message;
    const QRect measured = metrics.boundingRect(QRect(0, 0, widest, widest), Qt::AlignLeft | Qt::TextWordWrap, shown);
    // Left, top, right, bottom as the layout rules name them.
    int tl = 4 * f, tt = 4 * f, tr = measured.width() + 12 + 4 * f, tb = measured.height() + 5 + 4 * f;
    int dr = tr, db = tb;
    m_style = kDialogStyle | ((type & MB_SYSTEMMODAL) ? kDsSysModal : 0);
    int iconBottom = 0;
    if (hasIcon) {
        tl += cxicon + 2 * f;
        tr += cxicon + 2 * f;
        dr = tr + 2 * f;
        // QRect's corner is inclusive, hence the -1 here and the +1 that makes iconBottom the
        // first row below the icon.
        const QRect icon(QPoint(2 * f, 2 * f), QPoint(cxicon + 2 * f + 2 - 1, cyicon + 2 * f + 2 - 1));
        iconBottom = icon.bottom() + 1;
        AddItem(kItemStatic, kBoxIconId, &icon, CString());
    }
    const QRect textRect(QPoint(tl, tt), QPoint(tr - 1, tb - 1));
    AddItem(kItemStatic, kBoxMessageId, &textRect, gui::FromQString(shown));

    const UINT kind = type & MB_TYPEMASK;
    int n = 0;
    switch (kind) {
    case 0: n = 1; break;
    case 2:
    case 3: n = 3; break;
    case 1:
    case 4:
    case 5:
    case 8: n = 2; break;
    default: n = 0; break;
    }
    if (type & MB_HELP)
        ++n;
    if ((type & 0x7) != 0) {
        if (type & MB_EX_YESTOALL)
            ++n;
        if (type & MB_EX_NOTOALL)
            ++n;
    }
    // The row starts below whichever reaches lower, icon or text, so a one-line message does not
    // run its buttons into the icon.
    const int y = std::max(iconBottom, tb) + 2 * f;
    // Each button is 2 * bw wide with a gap of 2 * f. For three buttons with bw = 36 and f = 4 the
    // row is 2 * (108 + 8) = 232 pixels, and dr becomes at least 232 + 32 = 264, leaving 4 * f on
    // either side.
    const int rowWidth = 2 * (n * bw + (n - 1) * f);
    db = y + bh + 2 * cyframe;
    if (rowWidth + 8 * f >= dr)
        dr = rowWidth + 8 * f;

    // Buttons in order with their ids and captions.
    std::vector<std::pair<int, int>> buttons; // id, caption index
    const bool yesToAll = (type & MB_EX_YESTOALL) != 0;
    const bool noToAll = (type & MB_EX_NOTOALL) != 0;
    switch (kind) {
    case 1: buttons = {{IDOK, kOk}, {IDCANCEL, kCancel}}; break;
    case 2: buttons = {{IDABORT, kAbort}, {IDRETRY, kRetry}, {IDIGNORE, kIgnore}}; break;
    case 3:
    case 4:
        buttons.push_back({IDYES, kYes});
        if (yesToAll)
            buttons.push_back({IDYESTOALL, kYesToAll});
        buttons.push_back({IDNO, kNo});
        if (noToAll)
            buttons.push_back({IDNOTOALL, kNoToAll});
        if (kind == 3)
            buttons.push_back({IDCANCEL, kCancel});
        break;
    case 5: buttons = {{IDRETRY, kRetry}, {IDCANCEL, kCancel}}; break;
    case 8: buttons = {{IDCONTINUE, kContinue}, {IDABORT, kAbort}}; break;
    default:
        buttons = {{IDOK, kOk}};
        m_okOnly = kind == 0;
        break;
    }
    // These two flags decide what TemplateBox::reject answers and whether CreateDialog offers a
    // close button, so they must agree with the buttons chosen above.
    m_hasCancel = kind == 1 || kind == 3 || kind == 5;
    if (type & MB_HELP)
        buttons.push_back({kBoxHelpId, kHelp});
    const int count = static_cast<int>(buttons.size());
    // The default is a position in the finished row, counting "to all" and help buttons: with Yes,
    // Yes to All, No, the second is Yes to All. A position past the end falls back to the first
    // button, so asking for the third of Yes/No gives Yes.
    const int defaultNumber = static_cast<int>((type & MB_DEFMASK) >> 8) + 1;
    m_defaultNumber = defaultNumber <= count ? defaultNumber : 1;
    int x = (dr - rowWidth) / 2;
    int rowRight = x;
    int lastBottom = y + bh;
    for (const auto& [id, caption] : buttons) {
        const QRect r(x, y, 2 * bw, bh);
        AddItem(kItemButton, id, &r, m_captions[caption]);
        rowRight = x + 2 * bw;
        x += 2 * (f + bw);
    }

    if (type & (MB_EX_DONTASKAGAIN | MB_EX_DONTTELLAGAIN)) {
        const CString& caption = m_captions[(type & MB_EX_DONTASKAGAIN) ? kDontAsk : kDontTell];
        const int cx = 4 * f + 5;
        const int top = y + 4 * f + bh;
        // The caption's width is capped at a third of the screen and then enlarged by a third: 120
        // pixels of text give a 160-pixel check box.
        const int textWidth =
            std::min(metrics.horizontalAdvance(gui::ToQString(caption)), gui::GetSystemMetrics(SM_CXSCREEN) / 3);
        const int width = textWidth + textWidth / 3;
        const QRect r(cx, top, width, SmallCaptionHeight());
        AddItem(kItemCheckBox, kBoxCheckId, &r, caption);
        db = top + r.height() + 2 * f;
        lastBottom = top + r.height();
        if (dr < cx + width)
            dr = cx + width;
    }
    if (lastBottom >= db)
        db = lastBottom + 4 * f;
    // Checks the right edge against where the last button really ended, keeping a margin of 4 * f
    // beside it.
    if (dr < rowRight + 4 * f)
        dr = rowRight + 4 * f;
    const QSize units = gui::DialogBaseUnits(m_font);
    m_cx = static_cast<short>(dr * 4 / units.width());
    m_cy = static_cast<short>(db * 8 / units.height());
}

// Turns the items stored by Build into widgets and hands the caller an owned, not yet shown
// dialog. The template is not changed, so each call gives a new, independent box.
std::unique_ptr<QDialog> CDialogTemplate::CreateDialog(const CString& caption, QWidget* owner, DWORD helpContext) const
{
    auto box = std::make_unique<TemplateBox>(owner, m_type, m_hasCancel, m_okOnly, helpContext);
    TemplateBox* dialog = box.get();
    // CustomizeWindowHint drops the default title-bar controls, leaving those named here. The
    // close button is added only when reject has an answer to give.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (m_hasCancel || m_okOnly)
        flags |= Qt::WindowCloseButtonHint;
    // Over other on-top windows it is lifted while shown (gui::PutInFront).
    if (m_style & kDsSysModal)
        flags |= Qt::WindowStaysOnTopHint;
    dialog->setWindowFlags(flags);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setWindowTitle(gui::ToQString(caption));
    dialog->setFont(m_font);
    // Maps units back to pixels with the same font AddItem used; another font would scale the
    // items differently from the text they were measured for.
    const auto place = [this](const CDialogTemplateItem& item) {
        return gui::MapDialogRect(QRect(item.x, item.y, item.cx, item.cy), m_font);
    };
    for (const CDialogTemplateItem& item : m_items) {
        QWidget* widget = nullptr;
        // The ids are tested before the class, since a check box item also has the button class
        // and would otherwise become a push button.
        if (item.id == kBoxIconId) {
            auto* icon = new QLabel(dialog);
            const int cx = gui::GetSystemMetrics(SM_CXICON);
            const int cy = gui::GetSystemMetrics(SM_CYICON);
            icon->setPixmap(dialog->style()->standardIcon(IconOf(m_type), nullptr, dialog).pixmap(cx, cy));
            icon->setGeometry(QRect(place(item).topLeft(), QSize(cx, cy)));
            widget = icon;
        } else if (item.id == kBoxMessageId) {
            auto* label = new QLabel(gui::ToQString(item.text), dialog);
            // Plain text keeps Qt from reading markup in the message, so "<b>" shows as typed.
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            label->setGeometry(place(item));
            dialog->m_message = label;
            // Taken from m_message, not the item, so Ctrl+C gives the full text even where AddItem
            // cut it at 1023 characters.
            dialog->m_text = gui::ToQString(m_message);
            widget = label;
        } else if (item.id == kBoxCheckId) {
            auto* check = new QCheckBox(gui::ToQString(item.text), dialog);
            check->setChecked((m_type & MB_EX_TICKED) != 0);
            check->setGeometry(place(item));
            dialog->m_check = check;
            widget = check;
        } else if (item.classAtom == kItemButton) {
            auto* button = new QPushButton(gui::ToQString(item.text), dialog);
            button->setGeometry(place(item));
            // With auto-default on, Enter presses whichever button has the focus, not just the
            // initial default.
            button->setAutoDefault(true);
            if (item.style & 0x1) {
                button->setDefault(true);
                dialog->m_defaultButton = button;
            }
            const int id = item.id;
            QObject::connect(button, &QPushButton::clicked, dialog, [dialog, id] { dialog->Press(id); });
            widget = button;
        } else {
            widget = new QLabel(gui::ToQString(item.text), dialog);
            widget->setGeometry(place(item));
        }
        gui::SetControlId(widget, item.id);
    }
    dialog->setFixedSize(gui::MapDialogRect(QRect(0, 0, m_cx, m_cy), m_font).size());
    if (dialog->m_defaultButton)
        dialog->m_defaultButton->setFocus();
    return box;
}

int CDialogTemplate::Run(const CString& caption, QWidget* owner, DWORD helpContext) const
{
    std::unique_ptr<QDialog> dialog = CreateDialog(caption, owner, helpContext);
    return gui::ExecInFront(dialog, IDCANCEL);
}

// Shows a box and returns the pressed button's id, possibly with the check box's flag added. An
// empty caption falls back to the application's title resource and then to "Error".
int TemplateMessageBox(QWidget* owner, const CString& text, const CString& caption, UINT type, DWORD helpContext)
{
    CString title = caption;
    if (title.IsEmpty())
        title = LoadStringResource(kApplicationTitleId);
    if (title.IsEmpty())
        title = "Error";
    if (title.GetLength() > 1023)
        title = title.Left(1023);
    QWidget* const parent = gui::FrontWindow(owner);
    // This path skips the template altogether, and with it the beep and the MB_EX_ extras.
    if ((type & MB_ICONMASK) == MB_ICONERROR && (type & MB_SYSTEMMODAL))
        return SystemBox(parent, text, title, type);
    // Covers loading the captions, building and running, so running out of memory in any of these
    // steps is answered with IDCANCEL.
    try {
        CDialogTemplate tmpl(QApplication::font(), LoadButtonCaptions((type & MB_EX_FIXEDCAPTIONS) != 0));
        tmpl.Build(text, type);
        if (!(type & MB_EX_NOSOUND))
            QApplication::beep();
        return tmpl.Run(title, parent, helpContext);
    } catch (const std::bad_alloc&) {
        return AllocationFailureBox(parent);
    }
}

// Uses a stock QMessageBox with literal text, needing neither a template nor string resources. It
// returns IDCANCEL whatever is pressed, so callers see a cancelled question.
int AllocationFailureBox(QWidget* owner)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Allocation Failure"),
                    QStringLiteral("Memory allocation for dialog template failed."), QMessageBox::Ok,
                    gui::FrontWindow(owner));
    gui::ExecInFront(box);
    return IDCANCEL;
}

// Replaces the hook for all boxes, including one already open, since Press reads it at each click.
// An empty function turns help off.
void SetTemplateMessageBoxHelp(std::function<void(DWORD)> hook)
{
    std::lock_guard lock(g_helpMutex);
    g_helpHook = std::move(hook);
}

// Routes the program's general message function and VLog's messages through TemplateMessageBox,
// without an owner or help context. The general function passes an empty caption and so gets the
// fallback title; the log handler discards the answer.
void InstallMessageBoxes()
{
    SetMessageBoxFunction(
        [](const CString& text, UINT type) { return TemplateMessageBox(nullptr, text, CString(), type, 0); });
    VLog::SetMessageBoxHandler([](const std::string& caption, const std::string& text, unsigned icon) {
        TemplateMessageBox(nullptr, gui::FromQString(QString::fromStdString(text)),
                           gui::FromQString(QString::fromStdString(caption)), MB_OK | icon, 0);
    });
}

int ReportError(const CException& exception, UINT type)
{
    return TemplateMessageBox(nullptr, exception.GetErrorMessage(), CString(), type | MB_ICONEXCLAMATION, 0);
}

// The exception object is unused: the text is fixed, and type still chooses the buttons.
int ReportError(const std::bad_alloc&, UINT type)
{
    return TemplateMessageBox(nullptr, CString("Out of memory."), CString(), type | MB_ICONEXCLAMATION, 0);
}
} // namespace Vyk::UI
