/*
 * Draws a scrolling pane of titled, collapsible groups of items in one of four looks and turns
 * clicks on items into posted commands. Painting does the layout: each paint measures the groups,
 * stacks them from the top, and has each drawn header and item record its own rectangle. The mouse
 * handlers search those recorded rectangles, so hit testing answers for the last paint. Rectangles
 * are in content coordinates; the scroll offset is added to mouse positions and subtracted when a
 * child editor is placed. A height of -1 means "measure again", so a change of text or mode has to
 * clear the cached heights before the next paint.
 */
#include "ui/taskpane/direct_ui.h"

#include "platform/gui/cdialog.h"
#include "platform/gui/color_schemes.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/resource_tables.h"
#include "platform/gui/system_metrics.h"
#include "ui/menus/bitmap_menu.h"
#include "ui/menus/menu_drawing.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>

#include "platform/gui/offscreen_painter.h"

#include <algorithm>

namespace Vyk::UI {
namespace directui {
constexpr UINT kOneLine = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;

// Scales a by b/c in 64 bits, so the product cannot overflow, and rounds to nearest for
// non-negative input by adding c / 2. For 22, 9, 8: 198 + 4 = 202, and 202 / 8 gives 25. c must
// not be zero.
int MulDiv(int a, int b, int c)
{
    const long long product = static_cast<long long>(a) * b;
    return static_cast<int>((product + c / 2) / c);
}

QColor SysColor(int index)
{
    return ToQColor(gui::GetSysColor(index));
}

QColor Lighten(int index, double fraction)
{
    return ToQColor(LightenColor(gui::GetSysColor(index), fraction));
}

// An item's text colour, moved just far enough to be read (4.5:1) on what
// the item is drawn on: a dark scheme's highlight on its dark body is not.
QColor TextOn(const QColor& color, const CWndDirectUI* pane)
{
    // Without a pane the window colour stands in for the background the text has to be readable
    // on.
    return gui::ReadableOn(color, pane != nullptr ? pane->ItemBackground() : SysColor(COLOR_WINDOW), 4.5);
}

QFont StockFont()
{
    return QApplication::font();
}

QFont HeaderFont()
{
    QFont font = StockFont();
    font.setBold(true);
    return font;
}

QRect ToQRect(const RECT& r)
{
    return QRect(QPoint(r.left, r.top), QSize(r.right - r.left, r.bottom - r.top));
}

int CaptionHeight()
{
    return gui::GetSystemMetrics(SM_CYCAPTION);
}

std::u16string Wide(const CString& text)
{
    return gui::ToQString(text).toStdU16String();
}

// DrawText: draws (unless only measuring) the text in r with the flags and
// the painter's font and pen; returns the text's extent anchored at r's
// top-left corner (a single centred line: centred in r, where it is drawn).
RECT DrawTextGdi(QPainter& dc, const QString& text, const RECT& r, UINT flags, bool draw)
{
    const QFontMetrics metrics(dc.font());
    const int width = std::max(0, static_cast<int>(r.right - r.left));
    QStringList lines;
    // Single-line text keeps its content but turns line feeds into spaces; otherwise each line
    // feed starts a line. Nothing wraps at the width, so the line count depends on the text alone.
    if (flags & DT_SINGLELINE)
        lines << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    else
        lines = text.split(QLatin1Char('\n'));
    int widest = 0;
    for (QString& line : lines) {
        // Each line is shortened on its own, before it is measured, so the returned extent matches
        // what is painted.
        if (flags & DT_END_ELLIPSIS)
            line = metrics.elidedText(line, Qt::ElideRight, width);
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    const int height = static_cast<int>(lines.size()) * metrics.lineSpacing();
    int top = r.top;
    // For r from 10 to 30 and a text height of 16, top becomes 10 + (20 - 16) / 2 = 12. This has
    // to agree with Qt's own centring below, because callers use the result for hit testing and
    // underlining.
    if ((flags & DT_SINGLELINE) && (flags & DT_VCENTER))
        top = r.top + (r.bottom - r.top - height) / 2;
    if (draw) {
        const int align = (flags & DT_SINGLELINE) && (flags & DT_VCENTER) ? (Qt::AlignLeft | Qt::AlignVCenter)
                                                                          : (Qt::AlignLeft | Qt::AlignTop);
        dc.drawText(ToQRect(r), align | Qt::TextDontClip, lines.join(QLatin1Char('\n')));
    }
    // The width is capped at r's width, although the text itself is painted without clipping.
    return RECT{r.left, top, r.left + std::min(widest, std::max(width, 0)), top + height};
}

void Underline(QPainter& dc, const RECT& rect, CWndDirectUI* pane)
{
    dc.setPen(pane ? pane->ItemPen() : SysColor(COLOR_HIGHLIGHT));
    // A RECT's bottom lies one past its last row, so the line runs directly beneath the text.
    dc.drawLine(rect.left, rect.bottom, rect.right, rect.bottom);
}

int IconTop(int top, int bottom)
{
    // Centres a 16-pixel icon in the row: for 20 to 45 the top is 20 + (25 - 16) / 2 = 24.
    return top + (bottom - top - 16) / 2;
}

bool VisualStyles(int mode, HTHEME theme)
{
    // Asking for the themed mode is not enough: there must be an open theme handle and a themed
    // application as well. Otherwise callers fall through to their unthemed drawing.
    return mode == kGroupModeThemed && theme && UxTheme().IsAppThemed();
}

// The font of disabled items in themed drawing, made on first need.
const QFont& DisabledItemFont(HTHEME theme, QPainter& dc)
{
    // Both statics last for the whole run, so the first call's theme settles the font for later
    // calls. A theme that supplies no font leaves the application font in its place.
    static QFont font;
    static bool made = false;
    if (!made) {
        if (FAILED(UxTheme().GetThemeFont(theme, &dc, EBP_NORMALGROUPBACKGROUND, 0, TMT_FONT, &font)))
            font = StockFont();
        made = true;
    }
    return font;
}

// A centred single line: its extent sits where the line was drawn.
RECT CentreExtent(RECT extent, const RECT& r)
{
    // Keeps the measured height and width but moves the extent to the middle of r, since the
    // theme's extent need not reflect the vertical centring.
    const int height = extent.bottom - extent.top;
    extent.top = r.top + (r.bottom - r.top - height) / 2;
    extent.bottom = extent.top + height;
    return extent;
}
} // namespace directui

COLORREF LightenColor(COLORREF color, double fraction)
{
    // Written as a negated range test so that a NaN fraction is turned away too, along with zero,
    // negatives and values above 1; the colour then comes back unchanged.
    if (!(fraction > 0.0 && fraction <= 1.0))
        return color;
    // Moves each channel the given part of the way to 255 and drops the remainder: 100 at 0.15
    // becomes 100 + 155 * 0.15 = 123.25, stored as 123. A channel at 255 stays there.
    auto up = [fraction](unsigned byte) { return static_cast<unsigned>(byte + (255 - byte) * fraction); };
    return RGB(up(GetRValue(color)), up(GetGValue(color)), up(GetBValue(color)));
}

// ---------------------------------------------------------------- items

CDirectUIItem::CDirectUIItem(const CString& text, UINT commandId, int image, QObject* notify)
    : m_text(text), m_image(image), m_commandId(commandId), m_notify(notify)
{
}

CDirectUIItem::~CDirectUIItem() = default;

Qt::CursorShape CDirectUIItem::GetCursor() const
{
    return Qt::PointingHandCursor;
}

// The command goes to the item's own notify object if it has one, else to the main window; with
// neither, the click has no effect. As in the other mouse methods, a non-zero result would ask the
// pane to repaint.
int CDirectUIItem::OnLButtonUp(int, int, int, int)
{
    QObject* target = m_notify ? m_notify : gui::GetMainWindow();
    if (target)
        gui::PostCommand(target, m_commandId);
    return 0;
}

int CDirectUIItem::OnLButtonDown(int, int, int, int)
{
    return 0;
}

int CDirectUIItem::OnMouseLeave(int, int, int, int)
{
    m_flags &= ~kHot;
    // Returns 1 because the hot look has to be painted away.
    return 1;
}

int CDirectUIItem::OnMouseEnter(int, int, int, int)
{
    m_flags |= kHot;
    return 1;
}

// Returns 1 if the state changed and 0 if the item was already as asked, which lets the pane skip
// needless repaints.
int CDirectUIItem::Enable(bool enable)
{
    if (enable == !IsDisabled())
        return 0;
    // Enabling resets every flag, including the hot one, so the item returns in its plain look;
    // disabling leaves the other flags alone.
    if (enable)
        m_flags = 0;
    else
        m_flags |= kDisabled;
    return 1;
}

// Looks the image up by command id. Id 0, which popup entries loaded from a menu carry, is not
// searched for, so such items end up with no image.
void CDirectUIItem::MapImage(const CBitmapMenuToolBar& toolbar)
{
    // The button's image, not its position: separators take a position in
    // the toolbar but no image in its strip.
    const auto& commands = toolbar.Commands();
    const auto found = m_commandId == 0 ? commands.end() : std::find(commands.begin(), commands.end(), m_commandId);
    m_image = found == commands.end() ? -1 : toolbar.ButtonImage(static_cast<int>(found - commands.begin()));
}

// Tests against the rectangle of the last Draw, with right and bottom exclusive. A disabled item
// is never hit, which keeps it from becoming hot or receiving clicks.
bool CDirectUIItem::HitTest(int x, int y) const
{
    return !IsDisabled() && x >= m_rect.left && x < m_rect.right && y >= m_rect.top && y < m_rect.bottom;
}

// Paints the item in the row it is given and stores the clickable area in m_rect. The stored area
// hugs the text rather than filling the row, so empty space to the right of a short text does not
// react.
void CDirectUIItem::Draw(QPainter& dc, int left, int top, int right, int bottom, const gui::ImageList* images,
                         int mode, HTHEME theme, int, CWndDirectUI* pane)
{
    using namespace directui;
    dc.save();
    const QString text = gui::ToQString(m_text);
    // The index is checked against the list as it is now, because images can be replaced after the
    // item received its index. The indents below look at the index alone.
    const bool hasImage = m_image >= 0 && images && m_image < images->GetImageCount();
    const int iconTop = IconTop(top, bottom);
    if (mode == kGroupModeFlat) {
        // The 20-pixel icon column is kept with or without an image, so the texts of a flat group
        // line up. The icon is painted to the left of m_rect and is not part of the clickable
        // area.
        const RECT r{left + 20, top, right, bottom};
        dc.setFont(StockFont());
        dc.setPen(TextOn(IsDisabled() ? SysColor(COLOR_GRAYTEXT) : Lighten(COLOR_HIGHLIGHT, 0.15), pane));
        m_rect = DrawTextGdi(dc, text, r, kOneLine, true);
        if (hasImage && pane)
            pane->DrawImage(dc, images, m_image, QPoint(m_rect.left - 20, iconTop), gui::ILD_NORMAL);
        if (IsHot() && !IsDisabled())
            Underline(dc, m_rect, pane);
    } else if (VisualStyles(mode, theme)) {
        RECT r{left, top, right, bottom};
        if (m_image >= 0)
            r.left += 20;
        const std::u16string wide = text.toStdU16String();
        RECT extent{0, 0, 0, 0};
        // Disabled text is drawn directly, with the theme's font and the grey system colour,
        // instead of through the theme's text call.
        if (IsDisabled()) {
            dc.setFont(DisabledItemFont(theme, dc));
            dc.setPen(SysColor(COLOR_GRAYTEXT));
            DrawTextGdi(dc, text, r, kOneLine, true);
        } else {
            UxTheme().DrawThemeText(theme, &dc, EBP_NORMALGROUPBACKGROUND, 0, wide.c_str(), -1, kOneLine, 0, &r);
        }
        // The extent is measured separately because drawing through the theme returns none. If
        // measuring fails, m_rect keeps its earlier value.
        if (SUCCEEDED(UxTheme().GetThemeTextExtent(theme, &dc, EBP_NORMALGROUPBACKGROUND, 0, wide.c_str(), -1,
                                                   kOneLine, &r, &extent)))
            m_rect = CentreExtent(extent, r);
        // Underlining comes before the rectangle is widened for the icon, so the line runs under
        // the text and not under the image.
        if (IsHot())
            Underline(dc, m_rect, pane);
        if (hasImage && pane) {
            m_rect.left -= 20;
            pane->DrawImage(dc, images, m_image, QPoint(m_rect.left, iconTop),
                            gui::ILD_TRANSPARENT | (IsHot() ? gui::ILD_BLEND50 : 0));
        }
    } else {
        // With a left edge of 11 the text starts at 41 beside an image and at 21 without one.
        const RECT r{left + (m_image >= 0 ? 30 : 10), top, right - 10, bottom};
        QColor color = IsHot() ? SysColor(COLOR_HIGHLIGHT) : Lighten(COLOR_HIGHLIGHT, 0.15);
        if (IsDisabled())
            color = SysColor(COLOR_GRAYTEXT);
        dc.setFont(StockFont());
        dc.setPen(TextOn(color, pane));
        m_rect = DrawTextGdi(dc, text, r, kOneLine, true);
        if (IsHot())
            Underline(dc, m_rect, pane);
        if (hasImage && pane) {
            // Widens the clickable area to take in the icon, which starts 20 pixels before the
            // text.
            m_rect.left -= 20;
            pane->DrawImage(dc, images, m_image, QPoint(m_rect.left, iconTop),
                            IsHot() ? gui::ILD_BLEND50 : gui::ILD_NORMAL);
        }
    }
    dc.restore();
}

int CDirectUIItem::GetHeight(QPainter&, int, HTHEME)
{
    // The row height does not depend on the text, so this is computed once and kept until the
    // height is forgotten.
    if (m_height < 0)
        m_height = CWndDirectUI::RowHeight();
    return m_height;
}

void CDirectUIItem::SetText(const CString& text)
{
    m_text = text;
    // Forgetting the height is what makes the group add up its items again on the next paint.
    m_height = -1;
}

Qt::CursorShape CDirectUIItemStatic::GetCursor() const
{
    return Qt::ArrowCursor;
}

// Posts no command: a static item is a label.
int CDirectUIItemStatic::OnLButtonUp(int, int, int, int)
{
    return 0;
}

int CDirectUIItemStatic::OnMouseLeave(int, int, int, int)
{
    return 0;
}

// Does not set the hot flag and asks for no repaint, so the label looks the same under the
// pointer.
int CDirectUIItemStatic::OnMouseEnter(int, int, int, int)
{
    return 0;
}

void CDirectUIItemStatic::MapImage(const CBitmapMenuToolBar&) {}

void CDirectUIItemStatic::Draw(QPainter& dc, int left, int top, int right, int bottom, const gui::ImageList*,
                               int mode, HTHEME theme, int, CWndDirectUI* pane)
{
    using namespace directui;
    dc.save();
    const QString text = gui::ToQString(m_text);
    // The 5 pixels above the text are half of the 10 that GetHeight adds; the other half is left
    // below.
    RECT r{left, top + 5, right, bottom};
    if (mode == kGroupModeFlat) {
        dc.setFont(StockFont());
        dc.setPen(TextOn(IsDisabled() ? SysColor(COLOR_GRAYTEXT) : Lighten(COLOR_HIGHLIGHT, 0.15), pane));
        m_rect = DrawTextGdi(dc, text, r, DT_END_ELLIPSIS, true);
        m_rect.left += 20;
        m_rect.right += 20;
    } else if (VisualStyles(mode, theme)) {
        const std::u16string wide = text.toStdU16String();
        UxTheme().DrawThemeText(theme, &dc, EBP_NORMALGROUPBACKGROUND, 0, wide.c_str(), -1, DT_END_ELLIPSIS, 0, &r);
        UxTheme().GetThemeTextExtent(theme, &dc, EBP_NORMALGROUPBACKGROUND, 0, wide.c_str(), -1, DT_END_ELLIPSIS, &r,
                                     &m_rect);
    } else {
        r.left += 10;
        r.right -= 10;
        dc.setFont(StockFont());
        dc.setPen(TextOn(SysColor(COLOR_HIGHLIGHT), pane));
        m_rect = DrawTextGdi(dc, text, r, DT_END_ELLIPSIS, true);
    }
    dc.restore();
}

// Measures the text once and caches the result. Since lines do not wrap in the unthemed
// measurement, the height follows from the line feeds: two lines of 16 pixels give 32 + 10 = 42.
int CDirectUIItemStatic::GetHeight(QPainter& dc, int mode, HTHEME theme)
{
    using namespace directui;
    if (m_height >= 0)
        return m_height;
    // A generous box for measuring, not the width the label will get when drawn.
    const RECT bounds{0, 0, 1000, 1000};
    const QString text = gui::ToQString(m_text);
    if (VisualStyles(mode, theme)) {
        const std::u16string wide = text.toStdU16String();
        RECT extent{0, 0, 0, 0};
        // When the theme cannot measure the text, control falls through to the application font
        // below.
        if (SUCCEEDED(UxTheme().GetThemeTextExtent(theme, &dc, EBP_NORMALGROUPBACKGROUND, 0, wide.c_str(), -1,
                                                   DT_END_ELLIPSIS, &bounds, &extent))) {
            m_height = extent.bottom - extent.top + 10;
            return m_height;
        }
    }
    dc.save();
    dc.setFont(StockFont());
    const RECT extent = DrawTextGdi(dc, text, bounds, DT_END_ELLIPSIS, false);
    dc.restore();
    m_height = extent.bottom - extent.top + 10;
    return m_height;
}

CInPlaceEdit2::CInPlaceEdit2(const CString& text, CDirectUIItemEdit* owner, QWidget* parent)
    : QLineEdit(parent), m_initialText(text), m_owner(owner)
{
    gui::SetControlId(this, kInPlaceEditId);
    setFont(directui::StockFont());
    setText(gui::ToQString(text));
}

// Covers an editor that Qt deletes along with its parent without Close having run: the text still
// reaches the item, and the item drops its pointer to the dying widget.
CInPlaceEdit2::~CInPlaceEdit2()
{
    Commit();
}

// Hands the text to the item and cuts the link in both directions. Works once: later calls find no
// owner and return, so Close followed by the destructor is harmless.
void CInPlaceEdit2::Commit()
{
    if (!m_owner)
        return;
    CDirectUIItemEdit* owner = m_owner;
    // Cleared before the owner is called, so nothing reached from there can commit a second time.
    m_owner = nullptr;
    owner->SetText(gui::FromQString(text()));
    // With the pointer gone, the next time the mouse enters the item a new editor can open.
    owner->m_editor = nullptr;
}

void CInPlaceEdit2::Close()
{
    // Hiding a focused widget takes its focus away, which leads through focusOutEvent back to
    // here; the flag ends that second pass.
    if (m_closed)
        return;
    m_closed = true;
    Commit();
    hide();
    // Deletion is deferred because Close may be running inside this widget's own focusOutEvent,
    // where deleting it at once would destroy an object still in use.
    deleteLater();
}

namespace directui {
// Keys the editor keeps from the dialog around it.
bool EditorKey(const QKeyEvent* key)
{
    // Besides the four named keys, anything pressed together with Control counts, such as copy and
    // paste.
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Delete: return true;
    default: return (key->modifiers() & Qt::ControlModifier) != 0;
    }
}
} // namespace directui

bool CInPlaceEdit2::event(QEvent* event)
{
    // Qt sends ShortcutOverride before it fires a shortcut. Accepting it makes the key arrive here
    // as an ordinary key press, so a dialog or menu shortcut on the same key does not run.
    if (event->type() == QEvent::ShortcutOverride && directui::EditorKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void CInPlaceEdit2::keyPressEvent(QKeyEvent* event)
{
    QLineEdit::keyPressEvent(event);
    // QLineEdit leaves keys such as Return and Escape unaccepted after handling them. Without this
    // they would travel up to the dialog, which could press its default button or close.
    if (directui::EditorKey(event))
        event->accept();
}

void CInPlaceEdit2::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Losing the focus ends the edit and keeps the text.
    Close();
}

CDirectUIItemEdit::CDirectUIItemEdit(const CString& text, QWidget* parent)
    : CDirectUIItem(text, static_cast<UINT>(-1), -1, parent), m_parent(parent)
{
}

// Closing writes the text back while this item still exists. Without it the editor, which lives
// until its deferred deletion, would commit into a destroyed item.
CDirectUIItemEdit::~CDirectUIItemEdit()
{
    if (m_editor)
        m_editor->Close();
}

Qt::CursorShape CDirectUIItemEdit::GetCursor() const
{
    return Qt::IBeamCursor;
}

int CDirectUIItemEdit::OnLButtonUp(int, int, int, int)
{
    return 0;
}

// Ends the edit when the pointer moves off the item, and the typed text is kept.
int CDirectUIItemEdit::OnMouseLeave(int, int, int, int)
{
    if (m_editor)
        m_editor->Close();
    return 0;
}

// Hovering, not clicking, starts the edit: a line editor is laid over the drawn box with its text
// selected. An item with an editor already open, or with no parent widget, does nothing.
int CDirectUIItemEdit::OnMouseEnter(int, int dy, int dx, int scroll)
{
    (void)dy;
    if (m_editor || !m_parent)
        return 0;
    // In a pane the editor has to be a child of the viewport, since m_rect minus the scroll offset
    // is a position in the viewport.
    auto* pane = qobject_cast<CWndDirectUI*>(m_parent);
    QWidget* host = pane ? pane->viewport() : m_parent;
    m_editor = new CInPlaceEdit2(m_text, this, host);
    QRect place = directui::ToQRect(m_rect);
    // Turns content coordinates into viewport ones: a box at 200 with the pane scrolled by 50 is
    // placed at 150.
    place.translate(-dx, -scroll);
    m_editor->setGeometry(place);
    m_editor->show();
    // The focus is needed for typing and also for closing, because the editor ends when it loses
    // it.
    m_editor->setFocus(Qt::OtherFocusReason);
    m_editor->selectAll();
    return 0;
}

void CDirectUIItemEdit::MapImage(const CBitmapMenuToolBar&) {}

// The open editor is a real child widget, so it does not move with the painted content and has to
// be repositioned for each new offset.
void CDirectUIItemEdit::FollowScroll(int scroll)
{
    if (m_editor)
        m_editor->move(m_rect.left, m_rect.top - scroll);
}

// Paints the box and its text and leaves in m_rect the place where the editor will open. The theme
// handle passed in is ignored, since an edit box uses a theme class of its own.
void CDirectUIItemEdit::Draw(QPainter& dc, int left, int top, int right, int bottom, const gui::ImageList*, int mode,
                             HTHEME, int, CWndDirectUI* pane)
{
    using namespace directui;
    dc.save();
    const QString text = gui::ToQString(m_text);
    const RECT box{left + 10, top, right - 10, bottom};
    auto shrink = [](RECT r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; };
    // Stays false if the edit theme cannot be opened, which sends the item to the unthemed border
    // below instead of leaving it blank.
    bool drawn = false;
    if (mode == kGroupModeFlat) {
        // The one-pixel frame comes from two fills, the second one pixel smaller on each side.
        dc.fillRect(ToQRect(box), SysColor(COLOR_WINDOWFRAME));
        dc.fillRect(ToQRect(shrink(box, 1)), SysColor(COLOR_WINDOW));
        dc.setFont(StockFont());
        dc.setPen(SysColor(COLOR_WINDOWTEXT));
        DrawTextGdi(dc, text, shrink(box, 2), DT_SINGLELINE | DT_VCENTER, true);
        m_rect = box;
        drawn = true;
    } else if (mode == kGroupModeThemed && UxTheme().IsAppThemed()) {
        if (HTHEME edit = UxTheme().OpenThemeData(pane, u"edit")) {
            UxTheme().DrawThemeBackground(edit, &dc, EP_EDITTEXT, 0, &box, &box);
            const RECT inner = shrink(box, 1);
            const std::u16string wide = text.toStdU16String();
            const RECT textBox{inner.left + 2, inner.top, inner.right - 2, inner.bottom};
            UxTheme().DrawThemeText(edit, &dc, EP_EDITTEXT, 0, wide.c_str(), -1,
                                    DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, 0, &textBox);
            UxTheme().CloseThemeData(edit);
            m_rect = inner;
            drawn = true;
        }
    }
    if (!drawn) {
        // QRect's right() and bottom() name the last pixel inside, so the four border lines stay
        // within the box.
        const QRect frame = ToQRect(box);
        dc.setPen(SysColor(COLOR_BTNSHADOW));
        dc.drawLine(frame.left(), frame.top(), frame.right(), frame.top());
        dc.drawLine(frame.left(), frame.top(), frame.left(), frame.bottom());
        dc.setPen(SysColor(COLOR_BTNHIGHLIGHT));
        dc.drawLine(frame.left(), frame.bottom(), frame.right(), frame.bottom());
        dc.drawLine(frame.right(), frame.top(), frame.right(), frame.bottom());
        dc.fillRect(ToQRect(shrink(box, 1)), Lighten(COLOR_BTNFACE, 0.5));
        dc.setFont(StockFont());
        dc.setPen(SysColor(COLOR_BTNTEXT));
        DrawTextGdi(dc, text, shrink(box, 2), DT_SINGLELINE | DT_VCENTER, true);
        m_rect = box;
    }
    dc.restore();
}

// ---------------------------------------------------------------- groups

CDirectUIGroup::CDirectUIGroup(const CString& title, gui::ImageList* images, const int* mode, CWndDirectUI* pane)
    : m_images(images), m_title(title), m_mode(mode), m_pane(pane)
{
}

CDirectUIGroup::~CDirectUIGroup() = default;

// Takes ownership of the item and returns its index. The group is marked dirty so that its height
// is added up again.
int CDirectUIGroup::AddItem(CDirectUIItem* item)
{
    m_items.emplace_back(item);
    m_dirty = true;
    return static_cast<int>(m_items.size()) - 1;
}

void CDirectUIGroup::RemoveAllItems()
{
    // Has to happen before the items are destroyed, or the pane would keep a hot pointer to a
    // deleted item.
    if (m_pane)
        m_pane->ForgetHot(this);
    m_items.clear();
    m_dirty = true;
}

// Returns the new state: true when the group is now collapsed.
bool CDirectUIGroup::Toggle()
{
    m_dirty = true;
    m_collapsed = !m_collapsed;
    return m_collapsed;
}

int CDirectUIGroup::Expand(bool expand)
{
    // Wanting it expanded while it is not collapsed, or the reverse, means there is nothing to do.
    // Returns 1 on a real change, so the pane knows when to repaint.
    if (expand != m_collapsed)
        return 0;
    m_collapsed = !expand;
    m_dirty = true;
    return 1;
}

// Applies to each item with this id, since several may share one.
int CDirectUIGroup::EnableItem(UINT commandId, bool enable)
{
    int changed = 0;
    for (auto& item : m_items)
        if (item->GetCommandId() == commandId)
            changed |= item->Enable(enable);
    // The items have changed state even in a collapsed group, but none of them shows, so no
    // repaint is reported.
    return m_collapsed ? 0 : changed;
}

// Answers for the header from its left edge to the end of the button, so clicking the title works
// too. A flat group draws no button and cannot be toggled.
bool CDirectUIGroup::HitTest(int x, int y) const
{
    if (*m_mode == kGroupModeFlat)
        return false;
    return x >= m_hotRect.left && x < m_hotRect.right && y >= m_hotRect.top && y < m_hotRect.bottom;
}

CDirectUIItem* CDirectUIGroup::ItemFromPoint(int x, int y) const
{
    // Items of a collapsed group still hold the rectangles of their last drawing, which would
    // otherwise react invisibly.
    if (m_collapsed)
        return nullptr;
    for (const auto& item : m_items)
        if (item->HitTest(x, y))
            return item.get();
    return nullptr;
}

void CDirectUIGroup::MapImages(const CBitmapMenuToolBar& toolbar)
{
    for (auto& item : m_items)
        item->MapImage(toolbar);
}

CDirectUIItem* CDirectUIGroup::GetItem(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<std::size_t>(index)].get() : nullptr;
}

bool CDirectUIGroup::Themed(HTHEME theme) const
{
    return directui::VisualStyles(*m_mode, theme);
}

void CDirectUIGroup::RecalcHeight(QPainter& dc, HTHEME theme)
{
    // An item whose text changed has forgotten its height: measure again, or
    // the groups below would overlap it.
    const bool itemChanged = !m_collapsed && std::any_of(m_items.begin(), m_items.end(), [](const auto& item) {
        return item->CachedHeight() < 0;
    });
    // Costs little when nothing changed, which matters because a paint calls this twice for each
    // group.
    if (!m_dirty && !itemChanged)
        return;
    const int caption = directui::CaptionHeight();
    const bool themed = *m_mode == kGroupModeThemed && UxTheme().IsAppThemed();
    // A themed header is an eighth taller: a caption of 24 gives 27. Draw uses the same formula
    // for the header, and the two must agree or the items would not fit the group's height.
    m_height = themed ? directui::MulDiv(caption, 9, 8) : caption;
    if (!m_collapsed)
        for (auto& item : m_items)
            m_height += item->GetHeight(dc, *m_mode, themed ? theme : nullptr);
    m_dirty = false;
}

namespace directui {
// Two chevrons around the centre of the box: up when expanded, down when not.
void DrawChevrons(QPainter& dc, const RECT& box, bool expanded)
{
    const int cx = (box.left + box.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    // Expanded: the tips sit at cy and cy - 3 with arms reaching down to cy + 4 and cy + 1, so
    // both point up. Collapsed mirrors the signs. The y axis grows downwards.
    const int d = expanded ? 4 : -4;
    const int e = expanded ? -3 : 3;
    dc.drawLine(cx, cy, cx - 4, cy + d);
    dc.drawLine(cx, cy, cx + 4, cy + d);
    dc.drawLine(cx, cy + e, cx - 4, cy + d + e);
    dc.drawLine(cx, cy + e, cx + 4, cy + d + e);
}

// Rectangle: the pen's outline inside the right and bottom edges, filled
// with the brush.
void GdiRectangle(QPainter& dc, const RECT& r, const QColor& pen, const QColor& brush)
{
    dc.setPen(pen);
    dc.setBrush(brush);
    // Qt draws a one-pixel outline one pixel beyond the given size, hence the - 1: a RECT from 0
    // to 10 paints pixels 0 to 9.
    dc.drawRect(QRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1));
    // Reset so that a shape drawn later, such as the button's circle, is not filled by accident.
    dc.setBrush(Qt::NoBrush);
}
} // namespace directui

// Draws the header in the look of the current mode, records the area that toggles the group, then
// draws the items below. Each branch also sets the pane's image background and item pen.
void CDirectUIGroup::Draw(QPainter& dc, int left, int top, int right, int bottom, HTHEME theme, int scroll,
                          CWndDirectUI* pane)
{
    using namespace directui;
    RecalcHeight(dc, theme);
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    m_rect = RECT{left, top, right, bottom};
    const int cy = CaptionHeight();
    RECT header{left, top, right, top + cy};
    const QString title = gui::ToQString(m_title);
    const QColor caption = SysColor(COLOR_ACTIVECAPTION);
    const QColor captionText = SysColor(COLOR_CAPTIONTEXT);
    const QColor body = Lighten(COLOR_BTNFACE, 0.07);
    // The button of the caption band and the themed header.
    const RECT button{right - cy - 1, top + 2, right - 5, top + cy - 2};
    int columnLeft = left + 1;
    int columnRight = right - 1;
    HTHEME itemTheme = nullptr;
    const bool themed = *m_mode == kGroupModeThemed && Themed(theme);
    if (*m_mode == kGroupModeFlat) {
        dc.setFont(HeaderFont());
        dc.setPen(SysColor(COLOR_WINDOWTEXT));
        DrawTextGdi(dc, title, header, kOneLine, true);
        dc.setPen(SysColor(COLOR_BTNFACE));
        dc.drawLine(header.left, header.bottom, header.right, header.bottom);
        // The pane holds these two values for the group being drawn. The items read them for text
        // contrast, icon background and underline, so each branch must set both before the item
        // loop.
        pane->SetImageBackground(SysColor(COLOR_WINDOW));
        pane->SetItemPen(SysColor(COLOR_HIGHLIGHT));
    } else if (*m_mode == kGroupModeBand) {
        dc.setFont(HeaderFont());
        dc.fillRect(ToQRect(header), caption);
        dc.setPen(captionText);
        // The title stops short of the button.
        DrawTextGdi(dc, title, RECT{header.left + 5, header.top, button.left - 2, header.bottom}, kOneLine, true);
        if (IsHot()) {
            const QRect b = ToQRect(button);
            dc.setPen(SysColor(COLOR_BTNHIGHLIGHT));
            dc.drawLine(b.left(), b.top(), b.right(), b.top());
            dc.drawLine(b.left(), b.top(), b.left(), b.bottom());
            dc.setPen(SysColor(COLOR_BTNSHADOW));
            dc.drawLine(b.left(), b.bottom(), b.right(), b.bottom());
            dc.drawLine(b.right(), b.top(), b.right(), b.bottom());
        }
        dc.setPen(captionText);
        DrawChevrons(dc, button, !m_collapsed);
        m_hotRect = RECT{header.left, button.top, button.right, button.bottom};
        // Starts one row up so that the frame's top edge falls on the caption's last row and the
        // two join without a gap.
        GdiRectangle(dc, RECT{left, header.bottom - 1, right, bottom}, caption, body);
        pane->SetImageBackground(body);
        pane->SetItemPen(SysColor(COLOR_BTNTEXT));
    } else if (themed) {
        // Overrides the height set above; it has to match the themed height in RecalcHeight.
        header.bottom = top + MulDiv(cy, 9, 8);
        UxTheme().DrawThemeBackground(theme, &dc, EBP_NORMALGROUPHEAD, 0, &header, nullptr);
        // Begins as the whole header so that the text has a usable box even if the theme sets
        // none.
        RECT content = header;
        UxTheme().GetThemeBackgroundContentRect(theme, &dc, EBP_NORMALGROUPHEAD, 0, &header, &content);
        const std::u16string wide = title.toStdU16String();
        content.right = std::min(content.right, button.left - 2);
        UxTheme().DrawThemeText(theme, &dc, EBP_NORMALGROUPHEAD, 0, wide.c_str(), -1, kOneLine, 0, &content);
        // The button shows what a click will do: expand for a collapsed group, collapse for an
        // open one.
        UxTheme().DrawThemeBackground(theme, &dc, m_collapsed ? EBP_NORMALGROUPEXPAND : EBP_NORMALGROUPCOLLAPSE,
                                      IsHot() ? 2 : 1, &button, nullptr);
        m_hotRect = RECT{header.left, button.top, button.right, button.bottom};
        if (!m_collapsed) {
            const RECT back{left, header.bottom - 1, right, bottom};
            UxTheme().DrawThemeBackground(theme, &dc, EBP_NORMALGROUPBACKGROUND, 0, &back, nullptr);
        }
        // The highlight colour: the group's background is the window colour,
        // on which the highlight text colour would not show.
        pane->SetItemPen(SysColor(COLOR_HIGHLIGHT));
        // An invalid colour tells DrawImage to paint no backing of its own, and ItemBackground
        // then answers with the window colour.
        pane->SetImageBackground(QColor());
        // The header is passed in just to learn the side margins of the group's background; the
        // vertical values of the result are not used.
        RECT column = header;
        UxTheme().GetThemeBackgroundContentRect(theme, &dc, EBP_NORMALGROUPBACKGROUND, 0, &header, &column);
        columnLeft = column.left;
        columnRight = column.right;
        // Set in this branch alone, so in the other looks the items receive a null theme and draw
        // unthemed.
        itemTheme = theme;
    } else {
        dc.setFont(HeaderFont());
        dc.setPen(caption);
        dc.setBrush(caption);
        // Qt counts angles in sixteenths of a degree from three o'clock: the first pie is the top
        // left quarter, the second the top right. The fills below leave these 5-pixel corners
        // free, which gives the caption its rounded top.
        dc.drawPie(QRect(left, top, 10, 10), 90 * 16, 90 * 16);
        dc.drawPie(QRect(right - 10, top, 10, 10), 0, 90 * 16);
        dc.setBrush(Qt::NoBrush);
        dc.fillRect(ToQRect(RECT{left + 5, top, right - 5, header.bottom}), caption);
        dc.fillRect(ToQRect(RECT{left, top + 5, left + 5, header.bottom}), caption);
        dc.fillRect(ToQRect(RECT{right - 5, top + 5, right, header.bottom}), caption);
        // A circle of cy - 8 pixels across: 12 for a caption of 20.
        const RECT circle{right - cy + 3, top + 4, right - 5, top + cy - 4};
        dc.setPen(IsHot() ? body : captionText);
        DrawTextGdi(dc, title, RECT{left + 15, top, circle.left - 2, header.bottom}, kOneLine, true);
        dc.setPen(body);
        dc.drawEllipse(QRect(circle.left, circle.top, circle.right - circle.left - 1, circle.bottom - circle.top - 1));
        dc.setPen(IsHot() ? body : SysColor(COLOR_BTNTEXT));
        DrawChevrons(dc, circle, !m_collapsed);
        m_hotRect = RECT{header.left, circle.top, circle.right, circle.bottom};
        GdiRectangle(dc, RECT{left, header.bottom - 1, right, bottom}, caption, body);
        pane->SetImageBackground(body);
        pane->SetItemPen(caption);
    }
    if (!m_collapsed) {
        int y = header.bottom;
        for (auto& item : m_items) {
            // The heights are the cached ones RecalcHeight has just added up, so the last item
            // ends at the group's bottom.
            const int height = item->GetHeight(dc, *m_mode, itemTheme);
            item->Draw(dc, columnLeft, y, columnRight, y + height, m_images, *m_mode, itemTheme, scroll, pane);
            y += height;
        }
    }
    dc.restore();
}

// ---------------------------------------------------------------- the pane

CWndDirectUI::CWndDirectUI(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Qt's automatic policy is not used: paintEvent decides whether the bar shows, once the
    // content height is known.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, Qt reports moves only while a button is held, and nothing would turn hot
    // on hovering.
    viewport()->setMouseTracking(true);
    // paintEvent fills the whole viewport, so Qt need not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
    viewport()->setCursor(Qt::ArrowCursor);
    verticalScrollBar()->setSingleStep(1);
    // The bar's own steps are the pane's: a line is a pixel, a page a row.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
        QScrollBar* bar = verticalScrollBar();
        // At this signal the slider position has already moved by Qt's own step but value() still
        // holds the old one. Setting the position here replaces Qt's step with the pane's.
        const int current = bar->value();
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: bar->setSliderPosition(current + 1); break;
        case QAbstractSlider::SliderSingleStepSub: bar->setSliderPosition(current - 1); break;
        case QAbstractSlider::SliderPageStepAdd: bar->setSliderPosition(current + RowHeight()); break;
        case QAbstractSlider::SliderPageStepSub: bar->setSliderPosition(current - RowHeight()); break;
        default: break;
        }
    });
}

CWndDirectUI::~CWndDirectUI()
{
    // Destroys the items, and with them closes open editors, while the viewport that holds the
    // editors still exists.
    RemoveAllGroups();
}

// Changing the parent hides a widget in Qt, so show() has to come after it.
bool CWndDirectUI::Create(const QRect& rect, QWidget* parent, UINT id)
{
    setParent(parent);
    setGeometry(rect);
    gui::SetControlId(this, static_cast<int>(id));
    show();
    return true;
}

// The menu height plus an eighth: 20 gives (180 + 4) / 8 = 23. It is also the scroll distance of a
// page.
int CWndDirectUI::RowHeight()
{
    return directui::MulDiv(gui::GetSystemMetrics(SM_CYMENU), 9, 8);
}

void CWndDirectUI::Invalidate()
{
    ++m_invalidates;
    // Schedules a paint rather than painting now; several calls before the next paint merge into
    // one.
    viewport()->update();
}

void CWndDirectUI::Redraw()
{
    Invalidate();
}

int CWndDirectUI::AddGroup(const CString& title)
{
    // The group gets pointers to the pane's image list and mode, not copies, so a later change of
    // either reaches every group. The pane must therefore outlive its groups.
    m_groups.push_back(std::make_unique<CDirectUIGroup>(title, &m_images, &m_mode, this));
    Invalidate();
    return GetGroupCount() - 1;
}

// Ownership of the item passes to the group only when this returns true; after false the caller
// still has to delete it.
bool CWndDirectUI::AddItem(int group, CDirectUIItem* item)
{
    if (!ValidIndex(group) || !item)
        return false;
    m_groups[static_cast<std::size_t>(group)]->AddItem(item);
    Invalidate();
    return true;
}

bool CWndDirectUI::AddItem(int group, const CString& text, UINT commandId)
{
    auto item = std::make_unique<CDirectUIItem>(text, commandId, -1, nullptr);
    if (!AddItem(group, item.get()))
        return false;
    // Released after the group has accepted the item; on failure the unique_ptr deletes it.
    item.release();
    return true;
}

// Drops the hot item if it belongs to this group. Called before items are destroyed, so that the
// next mouse event does not use a dead pointer.
void CWndDirectUI::ForgetHot(const CDirectUIGroup* group)
{
    if (!group)
        return;
    for (int i = 0; i < group->GetItemCount(); ++i)
        if (group->GetItem(i) == m_hotItem)
            m_hotItem = nullptr;
}

bool CWndDirectUI::RemoveGroup(int index)
{
    if (!ValidIndex(index))
        return false;
    CDirectUIGroup* group = m_groups[static_cast<std::size_t>(index)].get();
    ForgetHot(group);
    // Both hot pointers must be cleared before the erase, which destroys the group and its items.
    if (m_hotGroup == group)
        m_hotGroup = nullptr;
    m_groups.erase(m_groups.begin() + index);
    Invalidate();
    return true;
}

// Leaves the repaint to the caller.
void CWndDirectUI::RemoveAllGroups()
{
    m_hotItem = nullptr;
    m_hotGroup = nullptr;
    m_groups.clear();
}

CDirectUIGroup* CWndDirectUI::GetGroup(int index) const
{
    return ValidIndex(index) ? m_groups[static_cast<std::size_t>(index)].get() : nullptr;
}

bool CWndDirectUI::SetGroupTitle(int index, const CString& text)
{
    if (!ValidIndex(index))
        return false;
    m_groups[static_cast<std::size_t>(index)]->SetTitle(text);
    Invalidate();
    return true;
}

CString CWndDirectUI::GetGroupTitle(int index) const
{
    return ValidIndex(index) ? m_groups[static_cast<std::size_t>(index)]->GetTitle() : CString();
}

// Returns whether the index is valid, not whether the state changed; the repaint depends on a real
// change.
bool CWndDirectUI::ExpandGroup(int index, bool expand)
{
    if (!ValidIndex(index))
        return false;
    if (m_groups[static_cast<std::size_t>(index)]->Expand(expand))
        Invalidate();
    return true;
}

bool CWndDirectUI::IsGroupExpanded(int index) const
{
    return ValidIndex(index) && !m_groups[static_cast<std::size_t>(index)]->IsCollapsed();
}

// The groups read the mode through their pointer, so storing it switches them all. A value that is
// not flat, band or themed gets the look with rounded captions.
bool CWndDirectUI::SetGroupMode(int mode)
{
    m_mode = mode;
    for (auto& group : m_groups) {
        group->SetDirty();
        // Static items measure with the mode's font.
        for (int i = 0; i < group->GetItemCount(); ++i)
            group->GetItem(i)->ForgetHeight();
        // A flat header has no button, so a group left collapsed could not be opened by the user.
        if (mode == kGroupModeFlat)
            group->Expand(true);
    }
    Invalidate();
    return true;
}

// Collects the answers of all groups, since the same command may appear in more than one, and
// repaints at most once.
void CWndDirectUI::EnableItem(UINT commandId, bool enable)
{
    int changed = 0;
    for (auto& group : m_groups)
        changed |= group->EnableItem(commandId, enable);
    if (changed)
        Invalidate();
}

// Fills the image list from the toolbar's own strip when bitmapId is -1, otherwise from the given
// bitmap cut into images of the given width. The toolbar is needed either way, as it links command
// ids to image indexes.
bool CWndDirectUI::LoadToolBarImages(UINT toolbarId, int bitmapId, UINT, COLORREF mask, int width)
{
    CBitmapMenuToolBar toolbar;
    if (!toolbar.LoadToolBar(toolbarId))
        return false;
    // The old images go before the new ones are known to load. After a failure further down, items
    // may hold indexes the list does not cover, which the range checks in drawing skip.
    m_images.Clear();
    const QColor maskColor = ToQColor(mask);
    if (bitmapId == -1) {
        if (toolbar.Strip().isNull() || toolbar.m_imageWidth <= 0 || toolbar.m_imageHeight <= 0)
            return false;
        m_images.Create(toolbar.m_imageWidth, toolbar.m_imageHeight);
        if (m_images.Add(QPixmap::fromImage(toolbar.Strip()), maskColor) < 0)
            return false;
    } else {
        const QPixmap bitmap = gui::LoadBitmapResource(static_cast<UINT>(bitmapId));
        if (bitmap.isNull() || width <= 0)
            return false;
        m_images.Create(width, bitmap.height());
        if (m_images.Add(bitmap, maskColor) < 0)
            return false;
    }
    // Maps the items that are in the groups at this moment, so the menu or the items have to be
    // added before the images are loaded.
    for (auto& group : m_groups)
        group->MapImages(toolbar);
    Invalidate();
    return true;
}

void CWndDirectUI::SetImageList(const gui::ImageList& images)
{
    // The groups point at m_images, so assigning to it is enough; the items keep their image
    // indexes.
    m_images = images;
    Invalidate();
}

namespace directui {
struct MenuNode
{
    gui::MenuResourceEntry entry;
    std::vector<MenuNode> children;
};

// Reads one menu level from position i (until an entry with MF_END); the
// position after it.
std::size_t ReadMenuLevel(const gui::MenuResource& menu, std::size_t i, std::vector<MenuNode>& out)
{
    // A menu is stored flat, with a popup's children directly after it. For popup A, a1, a2 (end),
    // popup B (end), b1 (end), reading A consumes a1 and a2 and resumes at B, and B's children end
    // at position 5.
    while (i < menu.size()) {
        MenuNode node{menu[i++], {}};
        if (node.entry.option & MF_POPUP)
            i = ReadMenuLevel(menu, i, node.children);
        // Checked after the children are read: a popup that is last on its level still has its own
        // entries following it.
        const bool last = (node.entry.option & MF_END) != 0;
        out.push_back(std::move(node));
        if (last)
            break;
    }
    return i;
}
} // namespace directui

// Turns each top-level popup into a group and its entries into items. The existing groups are
// removed first, so they are gone even when the menu is not found.
bool CWndDirectUI::LoadFromMenu(UINT menuId)
{
    RemoveAllGroups();
    gui::MenuResource menu;
    if (!gui::FindMenuResource(menuId, menu))
        return false;
    std::vector<directui::MenuNode> top;
    directui::ReadMenuLevel(menu, 0, top);
    for (const auto& popup : top) {
        // Reading ends at the first top-level entry that is not a popup.
        if (!(popup.entry.option & MF_POPUP))
            break;
        auto group = std::make_unique<CDirectUIGroup>(popup.entry.text.Left(1024), &m_images, &m_mode, this);
        for (const auto& entry : popup.children) {
            // The first separator or empty entry ends the group; entries after it are not taken
            // over.
            if (entry.entry.text.IsEmpty() || (entry.entry.option & MF_SEPARATOR))
                break;
            // A nested popup becomes a single item with id 0; its own entries are not added.
            const UINT id = (entry.entry.option & MF_POPUP) ? 0 : entry.entry.commandId;
            group->AddItem(new CDirectUIItem(entry.entry.text, id, -1, nullptr));
        }
        m_groups.push_back(std::move(group));
    }
    Invalidate();
    return true;
}

int CWndDirectUI::GetScrollOffset() const
{
    // A hidden bar counts as offset 0, whatever value it holds.
    return m_scrollBarShown ? verticalScrollBar()->value() : 0;
}

bool CWndDirectUI::HasVerticalScrollBar() const
{
    return m_scrollBarShown;
}

void CWndDirectUI::ShowScrollBar(bool show)
{
    m_scrollBarShown = show;
    // Returns to the top, so the bar does not reappear later at an old position.
    if (!show)
        verticalScrollBar()->setValue(0);
    setVerticalScrollBarPolicy(show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void CWndDirectUI::OnVScroll(int code, int position)
{
    QScrollBar* bar = verticalScrollBar();
    const int current = bar->value();
    int target = current;
    switch (code) {
    case SB_LINEUP: target = current - 1; break;
    case SB_LINEDOWN: target = current + 1; break;
    case SB_PAGEUP: target = current - RowHeight(); break;
    case SB_PAGEDOWN: target = current + RowHeight(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: target = position; break;
    case SB_TOP: target = 0; break;
    case SB_BOTTOM: target = bar->maximum(); break;
    default: return;
    }
    Invalidate();
    // setValue clamps to the bar's range, so no target needs checking: a page up from 5 with a row
    // of 23 asks for -18 and lands on 0.
    bar->setValue(target);
}

QColor CWndDirectUI::ItemBackground() const
{
    return m_imageBackground.isValid() ? m_imageBackground : directui::SysColor(COLOR_WINDOW);
}

void CWndDirectUI::DrawImage(QPainter& dc, const gui::ImageList* images, int index, QPoint point, UINT style) const
{
    if (!images || index < 0 || index >= images->GetImageCount())
        return;
    // An opaque image is painted as a filled cell with the image drawn transparently over it, so
    // it blends with the group's body. Without a valid background the style is passed on as it is.
    if ((style & gui::ILD_TRANSPARENT) == 0 && m_imageBackground.isValid()) {
        dc.fillRect(QRect(point, images->GetImageSize()), m_imageBackground);
        style |= gui::ILD_TRANSPARENT;
    }
    images->Draw(dc, index, point, style);
}

void CWndDirectUI::paintEvent(QPaintEvent*)
{
    using namespace directui;
    ++m_paints;
    const int s = GetScrollOffset();
    const int width = viewport()->width();
    const int height = viewport()->height();
    int y = 0;
    {
        // The enclosing block ends the painters before the scroll bar is shown or hidden below.
        QPainter target(viewport());
        gui::OffscreenPainter offscreen(target, QRect(0, 0, width, height));
        QPainter& dc = offscreen.Painter();
        dc.save();
        // From here on everything is drawn in content coordinates, and the rectangles recorded by
        // groups and items are too.
        dc.translate(0, -s);
        // W in content coordinates: from the top down to the bottom of what shows.
        const RECT w{0, 0, width, height + s};
        HTHEME theme = nullptr;
        if (m_mode == kGroupModeFlat) {
            dc.fillRect(ToQRect(w), SysColor(COLOR_WINDOW));
        } else if (m_mode == kGroupModeBand) {
            dc.fillRect(ToQRect(w), SysColor(COLOR_BTNFACE));
        } else if (m_mode == kGroupModeThemed && UxTheme().IsAppThemed()) {
            dc.fillRect(ToQRect(w), palette().color(QPalette::Window));
            theme = UxTheme().OpenThemeData(this, u"EXPLORERBAR");
            UxTheme().DrawThemeBackground(theme, &dc, EBP_HEADERBACKGROUND, 0, &w, nullptr);
        } else {
            dc.fillRect(ToQRect(w), Lighten(COLOR_HIGHLIGHT, 0.4));
        }
        for (auto& group : m_groups) {
            // Needed before the bottom edge can be computed. With heights of 60 and 100 the groups
            // span 10 to 70 and 80 to 180.
            group->RecalcHeight(dc, theme);
            const int top = y + 10;
            const int bottom = top + group->GetHeight();
            group->Draw(dc, 10, top, w.right - 10, bottom, theme, s, this);
            y = bottom;
        }
        if (theme)
            UxTheme().CloseThemeData(theme);
        dc.restore();
    }
    // Adds the bottom margin: the two groups above make 190. In a viewport 150 high the bar is
    // needed and its range becomes 0 to 40.
    const int content = y + 10;
    const bool needed = height < content;
    // Showing or hiding the bar changes the viewport's width, so this paint is out of date and
    // another is requested. Doing it only on a change keeps paints from triggering each other
    // endlessly.
    if (needed != m_scrollBarShown) {
        ShowScrollBar(needed);
        Invalidate();
    }
    if (needed) {
        QScrollBar* bar = verticalScrollBar();
        // Set at every paint, since collapsing a group or resizing changes the content or the
        // height.
        bar->setRange(0, content - height);
        bar->setPageStep(height);
    }
}

void CWndDirectUI::UpdateCursor()
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    // A hot item decides the shape before a hot group does; each item type supplies its own.
    if (m_hotItem)
        shape = m_hotItem->GetCursor();
    else if (m_hotGroup)
        shape = Qt::PointingHandCursor;
    if (viewport()->cursor().shape() != shape)
        viewport()->setCursor(shape);
}

void CWndDirectUI::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    const int s = GetScrollOffset();
    // Mouse positions are relative to the viewport, recorded rectangles to the content, so the
    // scroll offset is added.
    const int y = event->position().toPoint().y() + s;
    CDirectUIGroup* candidateGroup = nullptr;
    CDirectUIItem* candidateItem = nullptr;
    for (auto& group : m_groups) {
        // Headers are tried before the items of the same group, and the first match ends the
        // search.
        if (group->HitTest(x, y)) {
            candidateGroup = group.get();
            break;
        }
        if (!group->IsCollapsed())
            if (CDirectUIItem* item = group->ItemFromPoint(x, y)) {
                candidateItem = item;
                break;
            }
    }
    if (candidateGroup == m_hotGroup) {
        if (candidateItem != m_hotItem) {
            int repaint = 0;
            CDirectUIItem* old = m_hotItem;
            m_hotItem = candidateItem;
            // Leave runs before enter, so an edit item writes its text back and closes its editor
            // before the next one opens.
            if (old)
                repaint |= old->OnMouseLeave(x, y, 0, s);
            if (m_hotItem)
                repaint |= m_hotItem->OnMouseEnter(x, y, 0, s);
            if (repaint)
                Invalidate();
        }
    } else {
        if (m_hotGroup)
            m_hotGroup->SetHot(false);
        m_hotGroup = candidateGroup;
        if (m_hotGroup)
            m_hotGroup->SetHot(true);
        Invalidate();
    }
    UpdateCursor();
}

void CWndDirectUI::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    // A header reacts to the press, while an item posts its command on release.
    if (m_hotGroup) {
        m_hotGroup->SetDirty();
        m_hotGroup->Toggle();
        Invalidate();
    }
    if (m_hotItem && m_hotItem->OnLButtonDown(at.x(), at.y(), 0, GetScrollOffset()))
        Invalidate();
}

void CWndDirectUI::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    // The release goes to the item that is hot at this moment, which need not be the one that was
    // pressed.
    if (m_hotItem && m_hotItem->OnLButtonUp(at.x(), at.y(), 0, GetScrollOffset()))
        Invalidate();
}

void CWndDirectUI::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // Colours are fetched anew during each paint, so a repaint is enough to pick up a new palette.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::FontChange)
        Invalidate();
}

// Runs whenever the bar's value changes. Nothing already painted is shifted: open editors are
// moved by hand and the whole viewport is painted again at the new offset.
void CWndDirectUI::scrollContentsBy(int, int)
{
    const int s = GetScrollOffset();
    for (auto& group : m_groups)
        for (int i = 0; i < group->GetItemCount(); ++i)
            if (auto* edit = dynamic_cast<CDirectUIItemEdit*>(group->GetItem(i)))
                edit->FollowScroll(s);
    viewport()->update();
}
} // namespace Vyk::UI
