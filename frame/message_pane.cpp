#include "frame/message_pane.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>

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
    // Dragging the thumb freezes the pane, so the line being read stays put.
    connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { m_frozen = true; });
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] { m_frozen = false; });
}

void CMessagePaneView::SetColumns(const QStringList& titles, const std::vector<int>& percents)
{
    setColumnCount(static_cast<int>(titles.size()));
    setHeaderLabels(titles);
    m_percents = percents;
    SizeColumns(viewport()->width());
}

void CMessagePaneView::SizeColumns(int width)
{
    setUpdatesEnabled(false);
    for (std::size_t i = 0; i < m_percents.size() && static_cast<int>(i) < columnCount(); ++i)
        setColumnWidth(static_cast<int>(i), width * m_percents[i] / 100);
    setUpdatesEnabled(true);
}

void CMessagePaneView::OnUpdate(int hint)
{
    if (m_frozen || hint != 1)
        return;
    Refresh();
}

bool CMessagePaneView::ShowRows(const std::vector<QStringList>& rows)
{
    if (m_frozen)
        return false;
    setUpdatesEnabled(false);
    clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const QStringList& row : rows)
        items.append(new QTreeWidgetItem(row));
    addTopLevelItems(items);
    if (!items.isEmpty()) {
        QTreeWidgetItem* last = items.back();
        setCurrentItem(last);
        last->setSelected(true);
        scrollToItem(last);
    }
    setUpdatesEnabled(true);
    return true;
}

void CMessagePaneView::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    SizeColumns(viewport()->width());
}

} // namespace frame

#include "moc_message_pane.cpp"
