#include "frame/message_pane.h"

#include "frame/cell_pictures.h"
#include "frame/cut_texts.h"

#include <algorithm>

#include <QtGui/QFontMetrics>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>

namespace frame {

CMessagePaneView::CMessagePaneView(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(false);
    header()->setStretchLastSection(false);
    // New lines move every line in view, so each refresh draws them all again.
    setItemDelegate(new CCellPictureDelegate(this));
    ShowCutTextsWhole(*this);
    // Holding the thumb freezes the pane, so the line being read stays put.
    connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { m_frozen = true; });
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] { m_frozen = false; });
    // A smaller pane hides more rows below: the newest line stays in view at
    // once, not at the next refresh.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (!m_frozen)
            verticalScrollBar()->setValue(maximum);
    });
}

void CMessagePaneView::SetColumns(const QStringList& titles, const std::vector<int>& percents)
{
    setColumnCount(static_cast<int>(titles.size()));
    setHeaderLabels(titles);
    m_percents = percents;
    m_contentWidths.assign(titles.size(), 0);
    MeasureRows({titles}, 0);
    SizeColumns(viewport()->width());
}

void CMessagePaneView::SizeColumns(int width)
{
    setUpdatesEnabled(false);
    const std::size_t last = static_cast<std::size_t>(std::max(0, columnCount() - 1));
    int used = 0;
    for (std::size_t i = 0; i < m_percents.size() && static_cast<int>(i) < columnCount(); ++i) {
        int share = width * m_percents[i] / 100;
        if (i < last && i < m_contentWidths.size())
            share = std::max(share, m_contentWidths[i]);
        // The last column gives back what the others took beyond their
        // shares, down to a quarter of the width.
        if (i == last && i > 0)
            share = std::min(share, std::max(width - used, width / 4));
        setColumnWidth(static_cast<int>(i), share);
        used += share;
    }
    setUpdatesEnabled(true);
}

void CMessagePaneView::OnUpdate(int hint)
{
    if (IsFrozen() || hint != 1)
        return;
    Refresh();
}

bool CMessagePaneView::ShowRows(const std::vector<QStringList>& rows)
{
    if (IsFrozen())
        return false;
    m_numbered = false;
    const std::ptrdiff_t dropped = ContinuedAfter(rows);
    // Taking items from the front costs a move of the rest each: many go
    // faster in one rebuild.
    if (dropped < 0 || dropped > static_cast<std::ptrdiff_t>(rows.size() / 4) + 16) {
        ReplaceRows(rows);
        if (MeasureRows(rows, 0))
            SizeColumns(viewport()->width());
    } else {
        ContinueRows(static_cast<std::size_t>(dropped), rows, m_shown.size() - static_cast<std::size_t>(dropped));
    }
    ShowNewest();
    return true;
}

std::uint64_t CMessagePaneView::NextLine(unsigned filter) const
{
    // Items changed behind the pane's back (a clear) are read again whole.
    if (!m_numbered || filter != m_filter || topLevelItemCount() != static_cast<int>(m_shown.size()))
        return 0;
    return m_nextLine;
}

bool CMessagePaneView::ShowLines(unsigned filter, std::uint64_t from, std::uint64_t first, std::uint64_t end,
                                 const std::vector<sLine>& lines)
{
    if (IsFrozen())
        return false;
    std::vector<QStringList> rows;
    std::vector<std::uint64_t> numbers;
    if (from == 0 || from != NextLine(filter)) {
        // From the first line the list holds: the pane keeps what it can.
        if (from != 0 && from > first) {
            // Not the whole list: the next refresh reads it again whole.
            m_numbered = false;
            return false;
        }
        rows.reserve(lines.size());
        for (const sLine& line : lines) {
            rows.push_back(line.cells);
            numbers.push_back(line.number);
        }
        ShowRows(rows);
    } else {
        const std::size_t dropped =
            static_cast<std::size_t>(std::lower_bound(m_numbers.begin(), m_numbers.end(), first) - m_numbers.begin());
        const std::size_t kept = m_shown.size() - dropped;
        rows.assign(m_shown.begin() + static_cast<std::ptrdiff_t>(dropped), m_shown.end());
        numbers.assign(m_numbers.begin() + static_cast<std::ptrdiff_t>(dropped), m_numbers.end());
        for (const sLine& line : lines) {
            rows.push_back(line.cells);
            numbers.push_back(line.number);
        }
        if (dropped > rows.size() / 4 + 16) {
            ReplaceRows(rows);
            if (MeasureRows(rows, 0))
                SizeColumns(viewport()->width());
        } else {
            ContinueRows(dropped, rows, kept);
        }
        ShowNewest();
    }
    m_numbers = std::move(numbers);
    m_numbered = true;
    m_filter = filter;
    m_nextLine = end;
    return true;
}

void CMessagePaneView::ContinueRows(std::size_t dropped, const std::vector<QStringList>& rows, std::size_t kept)
{
    for (std::size_t i = 0; i < dropped; ++i)
        delete takeTopLevelItem(0);
    QList<QTreeWidgetItem*> items;
    for (std::size_t i = kept; i < rows.size(); ++i)
        items.append(new QTreeWidgetItem(rows[i]));
    addTopLevelItems(items);
    m_shown = rows;
    if (MeasureRows(rows, kept))
        SizeColumns(viewport()->width());
}

void CMessagePaneView::ShowNewest()
{
    if (topLevelItemCount() > 0) {
        QTreeWidgetItem* last = topLevelItem(topLevelItemCount() - 1);
        if (currentItem() != last || !last->isSelected()) {
            setCurrentItem(last);
            last->setSelected(true);
        }
        scrollToItem(last);
    }
}

std::ptrdiff_t CMessagePaneView::ContinuedAfter(const std::vector<QStringList>& rows) const
{
    // Items changed behind the pane's back (a clear) are not what it shows.
    if (topLevelItemCount() != static_cast<int>(m_shown.size()))
        return -1;
    for (std::size_t dropped = 0; dropped <= m_shown.size(); ++dropped) {
        const std::size_t kept = m_shown.size() - dropped;
        if (kept > rows.size())
            continue;
        if (kept == 0)
            return m_shown.empty() ? 0 : -1;
        if (m_shown[dropped] != rows[0])
            continue;
        if (std::equal(m_shown.begin() + static_cast<std::ptrdiff_t>(dropped), m_shown.end(), rows.begin()))
            return static_cast<std::ptrdiff_t>(dropped);
    }
    return -1;
}

void CMessagePaneView::ReplaceRows(const std::vector<QStringList>& rows)
{
    setUpdatesEnabled(false);
    clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const QStringList& row : rows)
        items.append(new QTreeWidgetItem(row));
    addTopLevelItems(items);
    m_shown = rows;
    setUpdatesEnabled(true);
}

bool CMessagePaneView::MeasureRows(const std::vector<QStringList>& rows, std::size_t from)
{
    // The item's margins on both sides, as the style draws them.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 4;
    const QFontMetrics metrics(font());
    bool grew = false;
    const std::size_t columns = std::min(m_contentWidths.size(), m_percents.size());
    for (std::size_t r = from; r < rows.size(); ++r) {
        for (std::size_t c = 0; c + 1 < columns && c < static_cast<std::size_t>(rows[r].size()); ++c) {
            const int width = metrics.horizontalAdvance(rows[r][static_cast<qsizetype>(c)]) + margin;
            if (width > m_contentWidths[c]) {
                m_contentWidths[c] = width;
                grew = true;
            }
        }
    }
    return grew;
}

void CMessagePaneView::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    SizeColumns(viewport()->width());
}

} // namespace frame

#include "moc_message_pane.cpp"
