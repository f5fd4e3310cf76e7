#include "frame/cut_texts.h"

#include <QtGui/QClipboard>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QHelpEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QTreeView>

#include <algorithm>

namespace frame {

namespace cut_texts_detail {

class CutTextFilter : public QObject
{
public:
    explicit CutTextFilter(QTreeView& view) : QObject(&view), m_view(view), m_viewport(view.viewport()) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The view's own calls only for these two: the filter also hears the
        // events of the view's end, when it is no longer whole.
        if (event->type() == QEvent::ToolTip && watched == m_viewport)
            return ShowTip(static_cast<QHelpEvent*>(event));
        if (event->type() == QEvent::KeyPress && watched == &m_view &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            const QString text = SelectedRowsText(m_view);
            if (!text.isEmpty())
                QGuiApplication::clipboard()->setText(text);
            return true;
        }
        return false;
    }

private:
    // A cut cell's whole text; any other cell as the view would answer.
    bool ShowTip(const QHelpEvent* help)
    {
        const QModelIndex index = m_view.indexAt(help->pos());
        if (!IsCellTextCut(m_view, index))
            return false;
        QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), m_view.viewport(),
                           m_view.visualRect(index));
        return true;
    }

    QTreeView& m_view;
    const QObject* m_viewport;
};

} // namespace cut_texts_detail

void ShowCutTextsWhole(QTreeView& view)
{
    auto* filter = new cut_texts_detail::CutTextFilter(view);
    view.installEventFilter(filter);
    view.viewport()->installEventFilter(filter);
}

bool IsCellTextCut(const QTreeView& view, const QModelIndex& index)
{
    if (!index.isValid() || view.isColumnHidden(index.column()) || view.columnWidth(index.column()) <= 0)
        return false;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return false;
    // The style keeps a margin on each side of an item's text.
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    const QVariant font = index.data(Qt::FontRole);
    const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : view.font());
    // Cut by its column, or by the view's edge when the columns are wider
    // than the view.
    const QRect cell = view.visualRect(index);
    const QRect shown = cell.intersected(view.viewport()->rect());
    return metrics.horizontalAdvance(text) > std::min(cell.width() - 2 * margin, shown.right() - cell.left() - margin);
}

QString SelectedRowsText(const QTreeView& view)
{
    if (view.selectionModel() == nullptr || view.model() == nullptr)
        return {};
    QModelIndexList rows = view.selectionModel()->selectedRows();
    // The lists are flat: row order is the order shown.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& row : rows) {
        QStringList cells;
        for (int column = 0; column < view.model()->columnCount(row.parent()); ++column) {
            if (view.isColumnHidden(column) || view.columnWidth(column) <= 0)
                continue;
            cells << row.siblingAtColumn(column).data(Qt::DisplayRole).toString();
        }
        QString line = cells.join(QLatin1Char('\t'));
        // A blank at the end is no part of what the row says.
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace frame
