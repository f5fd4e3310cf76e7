/*
 * Draws a label entirely from its own stored state: the setters record colours, frame, flashing,
 * 3D and rotation and then ask for a repaint, and paintEvent puts the layers together without
 * QLabel's own painting. Setters return the label, so calls can be chained. A flash timer flips
 * m_flashPhase, which paintEvent reads to pick the colours. A left click either notifies the
 * parent or opens a link, and web and mail addresses pass through one opener shared by all labels.
 */
#include "ui/label.h"

#include "core/vlog.h"
#include "platform/gui/cdialog.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/system_metrics.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include <algorithm>
#include <mutex>

namespace Vyk::UI {
namespace {
std::mutex g_openerMutex;
CLabel::Opener g_opener;

QColor LabelColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// Copies the opener under the lock and calls it after the release, so a slow opener, or one that
// calls SetOpener, does not block on the mutex. Without one the desktop's handler is used.
bool Open(const QUrl& url)
{
    CLabel::Opener opener;
    {
        std::lock_guard lock(g_openerMutex);
        opener = g_opener;
    }
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}
} // namespace

CLabel::CLabel(const QString& text, QWidget* parent, DWORD style)
    : QLabel(text, parent), m_textColor(gui::GetSysColor(COLOR_WINDOWTEXT)),
      m_defaultBrush(gui::GetSysColor(COLOR_BTNFACE)), m_style(style)
{
}

// Splits the width into strips of equal size, the last taking the remainder: width 10 with 4
// strips gives widths 2, 2, 2 and 4. A maxStrips below 1 gives no strips, and the divisor of 1
// then only avoids a division by zero.
std::vector<CLabel::Strip> CLabel::GradientStrips(int width, COLORREF start, COLORREF end, int maxStrips)
{
    std::vector<Strip> strips;
    if (width <= 0)
        return strips;
    const int count = std::min(width, maxStrips);
    const int divisor = count < 1 ? 1 : count;
    const int stripWidth = width / divisor;
    // Channels carry 8 fraction bits so that small steps add up. From 0 to 255 in 4 strips the
    // step is 65280 / 4 = 16320, which shows as 0, 63, 127 and 191; the end colour itself is not
    // reached.
    int channel[3] = {GetRValue(start) << 8, GetGValue(start) << 8, GetBValue(start) << 8};
    const int ends[3] = {GetRValue(end), GetGValue(end), GetBValue(end)};
    int step[3];
    for (int c = 0; c < 3; ++c)
        step[c] = ((ends[c] - (channel[c] >> 8)) * 256) / divisor;
    int x = 0;
    for (int i = 0; i < count; ++i) {
        const int right = i == count - 1 ? width : x + stripWidth;
        strips.push_back({x, right - x, RGB(channel[0] >> 8, channel[1] >> 8, channel[2] >> 8)});
        for (int c = 0; c < 3; ++c)
            channel[c] += step[c];
        x = right;
    }
    return strips;
}

CLabel& CLabel::SetBkColor(COLORREF color, COLORREF gradientEnd, bool gradient)
{
    m_background = color;
    m_gradientEnd = gradientEnd;
    m_gradient = gradient;
    // A plain colour and a gradient exclude each other; paintEvent relies on this when it picks
    // the fill and the colour that hides flashing text.
    m_hasCustomBrush = !gradient;
    m_customBrush = color;
    RedrawLabel();
    return *this;
}

CLabel& CLabel::SetTextColor(COLORREF color)
{
    m_textColor = color;
    RedrawLabel();
    return *this;
}

CLabel& CLabel::SetText(const CString& text)
{
    setText(gui::ToQString(text));
    RedrawLabel();
    return *this;
}

// Changes a copy of the current font, so the other attributes survive. It ends in a return, so
// nothing after it in a setter runs. The statement may hold commas only inside parentheses, since
// braces do not protect a macro argument.
#define VYK_LABEL_FONT(statement)                                                                                      \
    QFont f = font();                                                                                                  \
    statement;                                                                                                         \
    setFont(f);                                                                                                        \
    RedrawLabel();                                                                                                     \
    return *this

CLabel& CLabel::SetFontBold(bool on)
{
    VYK_LABEL_FONT(f.setWeight(on ? QFont::Bold : QFont::Normal));
}
CLabel& CLabel::SetFontName(const CString& face)
{
    VYK_LABEL_FONT(f.setFamily(gui::ToQString(face).left(31)));
}
CLabel& CLabel::SetFontUnderline(bool on)
{
    VYK_LABEL_FONT(f.setUnderline(on));
}
CLabel& CLabel::SetFontStrikeOut(bool on)
{
    VYK_LABEL_FONT(f.setStrikeOut(on));
}
CLabel& CLabel::SetFontItalic(bool on)
{
    VYK_LABEL_FONT(f.setItalic(on));
}
CLabel& CLabel::SetFontSize(int points)
{
    VYK_LABEL_FONT(f.setPointSize(std::max(1, points)));
}
CLabel& CLabel::SetLogFont(const LabelFont& description)
{
    // Stored before the macro, which returns. The angle shows only once SetRotationAngle has
    // turned rotation on. An empty face or a height of 0 keeps the present one, and heights 16 and
    // -16 both mean 16 pixels.
    m_escapement = description.escapement;
    VYK_LABEL_FONT({
        if (!description.face.isEmpty())
            f.setFamily(description.face.left(31));
        if (description.height != 0)
            f.setPixelSize(std::abs(description.height));
        f.setWeight(static_cast<QFont::Weight>(std::clamp(description.weight, 1, 1000)));
        f.setItalic(description.italic);
        f.setUnderline(description.underline);
        f.setStrikeOut(description.strikeOut);
    });
}
#undef VYK_LABEL_FONT

// Sunken wins over border. Both flags are kept, so turning sunken off brings a border set earlier
// back.
void CLabel::ApplyFrame()
{
    if (m_sunken)
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
    else if (m_border)
        setFrameStyle(QFrame::Box | QFrame::Plain);
    else
        setFrameStyle(QFrame::NoFrame);
    RedrawLabel();
}

CLabel& CLabel::SetSunken(bool on)
{
    m_sunken = on;
    ApplyFrame();
    return *this;
}

CLabel& CLabel::SetBorder(bool on)
{
    m_border = on;
    ApplyFrame();
    return *this;
}

CLabel& CLabel::SetTransparent(bool on)
{
    m_transparent = on;
    setAutoFillBackground(false);
    RedrawLabel();
    return *this;
}

// Both kinds share one timer: starting one replaces the other, and switching either off stops
// whichever runs. The phase starts false, the altered look, so the change shows at once and then
// flips every 500 ms.
void CLabel::StartFlash(int kind, bool on)
{
    m_flashTimer.stop();
    if (on) {
        m_flashPhase = false;
        m_flashTimer.start(500, this);
        m_flashKind = kind;
    } else {
        m_flashKind = 0;
    }
    RedrawLabel();
}

CLabel& CLabel::FlashText(bool on)
{
    StartFlash(1, on);
    return *this;
}

CLabel& CLabel::FlashBackground(bool on)
{
    StartFlash(2, on);
    return *this;
}

CLabel& CLabel::SetLink(bool on, bool notifyParent)
{
    m_linkKind = on ? 1 : 0;
    m_notifyParent = notifyParent;
    if (on)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    return *this;
}

CLabel& CLabel::SetMailLink(bool on, bool notifyParent)
{
    // SetLink sets the cursor and the notify flag but also marks a web link, so the mail kind has
    // to be written after it.
    SetLink(on, notifyParent);
    m_linkKind = on ? 2 : 0;
    return *this;
}

// Call it after SetLink or SetMailLink, which set or clear the cursor themselves.
CLabel& CLabel::SetLinkCursor(const QCursor& cursor)
{
    setCursor(cursor);
    return *this;
}

CLabel& CLabel::SetLinkTarget(const CString& target)
{
    m_linkTarget = target;
    return *this;
}

CLabel& CLabel::SetText3D(bool on, bool offset)
{
    m_text3D = on;
    m_3dOffset = offset;
    RedrawLabel();
    return *this;
}

CLabel& CLabel::SetRotationAngle(int degrees, bool on)
{
    // Kept in tenths of a degree, so 45 becomes 450. SetLogFont writes the same field, and the
    // later call wins.
    m_escapement = degrees * 10;
    m_rotated = on;
    RedrawLabel();
    return *this;
}

CLabel& CLabel::SetText3DHiliteColor(COLORREF color)
{
    m_hiliteColor = color;
    RedrawLabel();
    return *this;
}

void CLabel::SetStyle(DWORD style)
{
    m_style = style;
    RedrawLabel();
}

// The parent's area is repainted too, because a transparent label shows what lies beneath it.
void CLabel::RedrawLabel()
{
    update();
    if (QWidget* parent = parentWidget())
        parent->update(geometry());
}

void CLabel::OnFlashTimer()
{
    m_flashPhase = !m_flashPhase;
    RedrawLabel();
}

void CLabel::SetOpener(Opener opener)
{
    std::lock_guard lock(g_openerMutex);
    g_opener = std::move(opener);
}

void CLabel::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_flashTimer.timerId())
        OnFlashTimer();
    else
        QLabel::timerEvent(event);
}

void CLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // Only the default background follows the new palette; text colour and custom background stay
    // as they were.
    if (event->type() == QEvent::PaletteChange) {
        m_defaultBrush = gui::GetSysColor(COLOR_BTNFACE);
        RedrawLabel();
    }
}

void CLabel::OpenLink()
{
    // A mail link takes the address from the label's text and ignores m_linkTarget.
    if (m_linkKind == 2) {
        Open(QUrl(QStringLiteral("mailto:") + text()));
        return;
    }
    const QString target = m_linkTarget.IsEmpty() ? text() : gui::ToQString(m_linkTarget);
    const QUrl url(target, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == "http" || scheme == "https" || scheme == "mailto")) {
        Open(url);
        return;
    }
    // Files and programs are never opened from a label.
    VLog::Print(VLog::Error, "Label link not opened: %s", gui::FromQString(target).GetString());
}

void CLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Notifying comes before opening: a label with this flag leaves the click entirely to the
        // parent, even when it is a link.
        if (m_notifyParent)
            emit notifyParent(gui::GetControlId(this), kLabelClickCode);
        else if (m_linkKind != 0)
            OpenLink();
    }
    QLabel::mousePressEvent(event);
}

void CLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = contentsRect();
    const QString content = text();
    // The colour that hides flashing text; over a gradient it is the start colour.
    COLORREF underneath = m_hasCustomBrush ? m_customBrush : m_gradient ? m_background : m_defaultBrush;
    if (!m_transparent) {
        // The text is drawn in this same colour below, so it vanishes for this half of the flash.
        if (m_flashKind == 2 && !m_flashPhase) {
            painter.fillRect(r, LabelColor(m_textColor));
        } else if (m_gradient) {
            for (const Strip& strip : GradientStrips(r.width(), m_background, m_gradientEnd))
                painter.fillRect(QRect(r.left() + strip.left, r.top(), strip.width, r.height()),
                                 LabelColor(strip.color));
        } else {
            painter.fillRect(r, LabelColor(m_hasCustomBrush ? m_customBrush : m_defaultBrush));
        }
    }
    COLORREF textColor = m_textColor;
    if (m_flashKind == 1 && !m_flashPhase)
        textColor = underneath;

    int flags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;
    // The low bits hold one alignment type; SS_CENTERIMAGE lies outside them and is tested
    // separately.
    switch (m_style & 0x1F) {
    case SS_CENTER: flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap; break;
    case SS_RIGHT: flags = Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap; break;
    case SS_LEFTNOWORDWRAP: flags = Qt::AlignLeft | Qt::AlignTop; break;
    default: break;
    }
    if (content.contains(QLatin1Char('\t')))
        flags |= Qt::TextExpandTabs;
    // Replaces the flags built so far, alignment and tab expansion included. Text with line breaks
    // is centred only horizontally, other text both ways on a single line.
    if (m_style & SS_CENTERIMAGE)
        flags = content.contains(QStringLiteral("\r\n")) ? (Qt::AlignHCenter | Qt::AlignTop)
                                                         : (Qt::AlignCenter | Qt::TextSingleLine);
    // Comes after the line break test, which needs the carriage returns; the line feeds that stay
    // still break the lines.
    const QString shown = QString(content).remove(QLatin1Char('\r'));
    painter.setFont(font());
    painter.setPen(LabelColor(textColor));
    if (m_rotated) {
        painter.save();
        // The text starts at the centre of the label and turns about that point; alignment flags
        // and the 3D copy play no part. Qt turns clockwise for positive angles, so the minus sign
        // makes positive ones counterclockwise.
        painter.translate(r.left() + r.width() / 2, r.top() + r.height() / 2);
        painter.rotate(-m_escapement / 10.0);
        painter.drawText(QPoint(0, 0), shown);
        painter.restore();
    } else {
        painter.drawText(r, flags, shown);
        if (m_text3D) {
            painter.setPen(LabelColor(m_hiliteColor));
            painter.drawText(r.translated(m_3dOffset ? QPoint(1, 1) : QPoint(-1, -1)), flags, shown);
        }
    }
    // The first painter must end before another opens on the same widget for the frame.
    painter.end();
    if (frameStyle() != QFrame::NoFrame) {
        QPainter framePainter(this);
        drawFrame(&framePainter);
    }
}

// Applies the scheme rule of OpenLink without needing a label, and hands back the opener's result;
// a refused target is logged and gives false.
bool OpenLinkTarget(const QString& target)
{
    const QUrl url(target, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == "http" || scheme == "https" || scheme == "mailto"))
        return Open(url);
    VLog::Print(VLog::Error, "Link not opened: %s", gui::FromQString(target).GetString());
    return false;
}
} // namespace Vyk::UI
