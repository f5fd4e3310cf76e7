/*
 * Renders the status pane into a back picture and feeds the message pane with filtered log lines.
 * An accepted hint goes through OnUpdate, which picks the colour index and colours and calls
 * Refresh; that builds the rows, redraws the picture only if something visible differs, and
 * schedules the paint event that copies it. The font size is shared through the controller state:
 * the wheel writes it there and Refresh adopts it. Growing content raises the pane's minimum
 * height, so the resize comes back into OnUpdate.
 */
#include "controller/windows/views.h"

#include "controller/controller_state.h"
#include "platform/gui/color_schemes.h"
#include "platform/gui/qt_text.h"
#include "settings/project_settings.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QPaintEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolTip>

#include <algorithm>
#include <cmath>

namespace tallyvane {

namespace {
QColor ColorOf(COLORREF c)
{
    // A COLORREF keeps red in its lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}
} // namespace

StatusColors StatusColorsOf(const CProjectSettings& project, int colorIndex)
{
    // Palette numbers by colour index. OnUpdate passes 0 at rest, 1 while recording and 2 while
    // paused; index 1, for instance, takes colour 2 as background, 1 for values and 11 for alerts.
    static const int background[6] = {1, 2, 11, 1, 4, 11};
    static const int value[6] = {6, 1, 6, 6, 1, 6};
    static const int alert[6] = {2, 11, 2, 2, 2, 2};
    // The tables have six entries, so an index outside them takes the nearest end: 9 reads entry
    // 5.
    const int i = std::clamp(colorIndex, 0, 5);
    StatusColors colors;
    colors.background = ColorOf(project.GetS52Color(background[i]));
    colors.label = ColorOf(project.GetS52Color(0));
    colors.value = ColorOf(project.GetS52Color(value[i]));
    colors.alert = ColorOf(project.GetS52Color(alert[i]));
    colors.theme18 = ColorOf(project.GetS52Color(18));
    // The project's colours, each text colour moved just far enough to be
    // read on its background (black on the recording red is not).
    for (QColor* text : {&colors.label, &colors.value, &colors.alert, &colors.theme18})
        *text = gui::ReadableOn(*text, colors.background, kLeastTextContrast);
    return colors;
}

int ClampFontSize(int size)
{
    // 8 becomes 12 and 30 becomes 24, while 13 stays 13, a size OnMouseWheel does not step from.
    return size < 13 ? 12 : std::min(size, 24);
}

QWidget* MakeStatusScrollArea(CTallyvaneView* view, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("StatusScrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area fits the view to its viewport but never below the view's minimum height, so the
    // height set in Refresh is what makes scrolling possible.
    area->setWidgetResizable(true);
    area->setWidget(view);
    return area;
}

CTallyvaneView::CTallyvaneView(CControllerState& state, CProjectSettings& project, QWidget* parent)
    : QWidget(parent), m_state(state), m_project(project)
{
    setObjectName(QStringLiteral("StatusView"));
    // Qt no longer clears the background, so paintEvent has to cover every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumHeight(30);
    m_colors = StatusColorsOf(m_project, 0);
    m_resetTimer.setInterval(2500);
    m_resetTimer.setSingleShot(true);
    // Runs 2.5 s after the last socket reset hint, as each hint restarts the timer. The flag is
    // cleared before the update, so the new snapshot is taken without it.
    connect(&m_resetTimer, &QTimer::timeout, this, [this] {
        m_state.m_socketResetInProgress = 0;
        OnUpdate(kHintOptions);
    });
}

void CTallyvaneView::SetFontSize(int size)
{
    // Stores the size without drawing. The next Refresh replaces it if the controller state holds
    // another one.
    m_fontSize = ClampFontSize(size);
}

void CTallyvaneView::OnUpdate(int hint)
{
    // Only the listed hints redraw. Any other, kHintTick among them, returns before colours or
    // rows are touched.
    switch (hint) {
    case 100:
    case 102:
    case 104:
    case 105:
    case 107:
    case 111: break;
    case kHintFirstEvent: m_firstEventSeen = true; break;
    case kHintSocketReset: m_resetTimer.start(); break;
    default: return;
    }
    {
        const int paused = m_state.IsPaused();
        const int recording = m_state.IsRecording();
        // Paused wins over recording when both are set.
        m_colorIndex = paused != 0 ? 2 : recording != 0 ? 1 : 0;
    }
    m_drawn = true;
    m_colors = StatusColorsOf(m_project, m_colorIndex);
    Refresh();
}

void CTallyvaneView::Refresh()
{
    // A pixmap without width or height is null and cannot be painted on, so the picture is at
    // least 1 by 1.
    const QSize size = this->size().expandedTo(QSize(1, 1));
    if (m_state.m_fontSize.load() != m_fontSize)
        SetFontSize(m_state.m_fontSize.load());
    StatusSnapshot snapshot = TakeStatusSnapshot(m_state, m_firstEventSeen);
    snapshot.colorIndex = m_colorIndex;
    std::vector<StatusRow> rows = BuildStatusRows(snapshot);

    QFont normal = QApplication::font();
    normal.setStyleHint(QFont::SansSerif);
    normal.setPixelSize(m_fontSize);
    normal.setBold(false);
    // Every data message asks for a refresh; at rest nothing it shows changes.
    if (!m_back.isNull() && m_back.size() == size && rows == m_rows && m_colors == m_backColors &&
        normal == m_backFont)
        return;
    // Counted after the early return, so only real renderings are included.
    ++m_refreshes;
    m_rows = std::move(rows);
    m_backFont = normal;
    m_backColors = m_colors;
    QPixmap back(size);
    back.fill(m_colors.background);
    QFont bold = normal;
    bold.setBold(true);
    const QFontMetrics metrics(normal);
    const int charWidth = std::max(1, metrics.averageCharWidth());
    const int lineHeight = std::max(1, metrics.height());

    // Labels take at most 60 % of the width; values are cut at the right
    // edge, their full text kept for the tooltip.
    const int right = std::max(0, size.width() - charWidth);
    // The margin and the gap before the values count towards the 60 %: at width 300 and character
    // width 8 the limit is 180 - 16 = 164, and values start at 180 at the latest.
    const int labelLimit = std::max(charWidth, size.width() * 3 / 5 - 2 * charWidth);
    QPainter painter(&back);
    painter.setFont(normal);
    int labelWidth = 0;
    int lastRow = 0;
    // Eliding measures the fractional width: a column of the whole-pixel
    // advance cuts labels whose true width is a fraction above it.
    const QFontMetricsF exact(normal);
    for (const StatusRow& row : m_rows) {
        // The highest row number, not the count of rows, gives the height, so skipped numbers keep
        // their blank lines.
        lastRow = std::max(lastRow, row.row);
        if (row.kind != 1)
            labelWidth =
                std::max(labelWidth, static_cast<int>(std::ceil(exact.horizontalAdvance(gui::ToQString(row.label)))));
    }
    labelWidth = std::min(labelWidth, labelLimit);
    m_elided.clear();
    for (const StatusRow& row : m_rows) {
        // Row numbers start at 1; row 1 lies one character width below the top edge.
        const int y = charWidth + (row.row - 1) * lineHeight;
        if (row.kind == 1) {
            painter.setPen(QPen(QColor(192, 192, 192), 1));
            painter.drawLine(0, y + lineHeight / 2, size.width(), y + lineHeight / 2);
            continue;
        }
        painter.setPen(m_colors.label);
        const QString label = gui::ToQString(row.label);
        const QString shownLabel = metrics.elidedText(label, Qt::ElideRight, labelWidth);
        // drawText takes the baseline, hence the ascent added to the top of the row.
        painter.drawText(charWidth, y + metrics.ascent(), shownLabel);
        if (shownLabel != label)
            m_elided.push_back({y, y + lineHeight, label + QLatin1Char(' ') + gui::ToQString(row.ValueText())});
    }
    const int valueX = labelWidth + 2 * charWidth;
    for (const StatusRow& row : m_rows) {
        const int y = charWidth + (row.row - 1) * lineHeight;
        int x = valueX;
        bool cut = false;
        for (const StatusPiece& piece : row.value) {
            const bool isBold = piece.style == ePieceStyle::Bold || piece.style == ePieceStyle::Emphasised;
            painter.setFont(isBold ? bold : normal);
            switch (piece.style) {
            case ePieceStyle::Emphasised:
            case ePieceStyle::Alert: painter.setPen(m_colors.alert); break;
            case ePieceStyle::Theme18: painter.setPen(m_colors.theme18); break;
            default: painter.setPen(m_colors.value); break;
            }
            const QFontMetrics pieceMetrics(isBold ? bold : normal);
            const QString text = gui::ToQString(piece.text);
            const int advance = pieceMetrics.horizontalAdvance(text);
            // The first piece that would pass the right edge is shortened and the pieces after it
            // are dropped. With the edge at 292, x at 280 and an advance of 30, 12 pixels remain
            // for the shortened text.
            if (x + advance > right) {
                painter.drawText(x, y + metrics.ascent(), pieceMetrics.elidedText(text, Qt::ElideRight, std::max(0, right - x)));
                cut = true;
                break;
            }
            painter.drawText(x, y + metrics.ascent(), text);
            x += advance;
        }
        if (cut && (m_elided.empty() || m_elided.back().top != y))
            m_elided.push_back({y, y + lineHeight, gui::ToQString(row.label) + QLatin1Char(' ') + gui::ToQString(row.ValueText())});
    }
    // Painting ends before the assignment, because a pixmap still being painted on is copied in
    // full instead of shared.
    painter.end();
    m_back = back;
    // One character width of margin above and below: 20 rows of 19 pixels with character width 8
    // need 396.
    const int contentHeight = 2 * charWidth + lastRow * lineHeight;
    if (contentHeight != m_contentHeight) {
        // Stored before the minimum height is set: the resize that follows may enter Refresh
        // again, which then finds the height unchanged and stops there.
        m_contentHeight = contentHeight;
        // The scroll area follows the new height; the resize draws again.
        setMinimumHeight(std::max(30, contentHeight));
    }
    update();
}

QString CTallyvaneView::ElidedRowText(int y) const
{
    for (const ElidedRow& row : m_elided) {
        // The bottom is exclusive, so a point on the border belongs to the lower row. Entries for
        // the same row carry the same text, so the first hit is enough.
        if (y >= row.top && y < row.bottom)
            return row.text;
    }
    return {};
}

bool CTallyvaneView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = ElidedRowText(help->pos().y());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

void CTallyvaneView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (m_back.isNull()) {
        painter.fillRect(event->rect(), m_colors.background);
        return;
    }
    painter.drawPixmap(0, 0, m_back);
    // The widget can be larger than the last picture. A 400 by 300 picture in a 500 by 320 widget
    // leaves a strip 100 wide on the right and one 20 high below.
    if (m_back.width() < width() || m_back.height() < height()) {
        painter.fillRect(QRect(m_back.width(), 0, width() - m_back.width(), height()), m_colors.background);
        painter.fillRect(QRect(0, m_back.height(), width(), height() - m_back.height()), m_colors.background);
    }
}

void CTallyvaneView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    OnUpdate(kHintOptions);
}

bool CTallyvaneView::OnMouseWheel(int delta)
{
    if (m_state.m_allowMouseWheel.load() == 0 || delta == 0)
        return false;
    static const int sizes[] = {12, 14, 16, 18, 20, 22, 24};
    // A size between the steps, such as 13, is not found; the wheel then leaves it alone and the
    // event goes on to scrolling.
    const int* found = std::find(std::begin(sizes), std::end(sizes), m_fontSize);
    if (found == std::end(sizes))
        return false;
    int next = m_fontSize;
    if (delta > 0 && found + 1 != std::end(sizes))
        next = *(found + 1);
    else if (delta < 0 && found != std::begin(sizes))
        next = *(found - 1);
    // At either end of the list the size stays, so turning forward at 24 scrolls the area instead.
    if (next == m_fontSize)
        return false;
    // The new size goes into the shared state, and the update makes Refresh take it over. Setting
    // m_fontSize alone would be undone by that same Refresh.
    m_state.m_fontSize = next;
    OnUpdate(kHintOptions);
    return true;
}

void CTallyvaneView::wheelEvent(QWheelEvent* event)
{
    // A wheel that changed the font size scrolls nothing; else the scroll
    // area scrolls.
    if (OnMouseWheel(event->angleDelta().y()))
        event->accept();
    else
        QWidget::wheelEvent(event);
}

bool LogLineShown(const CString& line, bool info, bool error, bool debug)
{
    // Tags are searched anywhere in the line, so a line holding both [E] and [D] needs both
    // switches on.
    const std::string& text = line.Str();
    if (!info && text.find("[I]") != std::string::npos)
        return false;
    if (!error && text.find("[E]") != std::string::npos)
        return false;
    if (!debug && text.find("[D]") != std::string::npos)
        return false;
    return true;
}

CCommandSocketView::CCommandSocketView(CControllerState& state, QWidget* parent)
    : frame::CMessagePaneView(parent), m_state(state)
{
    setObjectName(QStringLiteral("MessagePane"));
    SetColumns({QStringLiteral("Socket Messages")}, {100});
}

void CCommandSocketView::Refresh()
{
    // Each switch is read once, so the filter value and the test of each line agree even if an
    // option changes meanwhile.
    const bool info = m_state.m_showInfoMessages.load() != 0;
    const bool error = m_state.m_showErrorMessages.load() != 0;
    const bool debug = m_state.m_showDebugMessages.load() != 0;
    const unsigned filter = FilterOf(info, error, debug);
    const std::uint64_t from = NextLine(filter);
    const LogTail tail = m_state.GetMessagesFrom(from);
    std::vector<sLine> lines;
    for (std::size_t i = 0; i < tail.lines.size(); ++i) {
        if (LogLineShown(tail.lines[i], info, error, debug))
            lines.push_back({tail.NumberOf(i), {gui::ToQString(tail.lines[i])}});
    }
    ShowLines(filter, from, tail.first, tail.end, lines);
}

QStringList CCommandSocketView::Lines() const
{
    QStringList lines;
    for (int i = 0; i < topLevelItemCount(); ++i)
        lines.push_back(topLevelItem(i)->text(0));
    return lines;
}

} // namespace tallyvane

#include "moc_views.cpp"
