#pragma once
// Whole texts of a list's cells that are cut. At a larger desktop font a
// column's text ends in "…" more often than not: hovering such a cell shows
// its whole text as a tooltip, and Copy (Ctrl+C) puts the selected rows on
// the clipboard whole, whatever the columns show of them.
#include <QtCore/QModelIndex>
#include <QtCore/QString>

class QTreeView;

namespace frame {

// Installs the tooltips and the copy on the view, for as long as it lives.
// Never fails.
void ShowCutTextsWhole(QTreeView& view);
// True when the cell's text is wider than its column leaves it, or runs past
// the view's right edge (the view shows it cut); false for an invalid index
// or a hidden column.
bool IsCellTextCut(const QTreeView& view, const QModelIndex& index);
// The selected rows, top to bottom, one a line; the texts of a row's shown
// columns apart by tabs, no blank at a line's end. Empty when nothing is
// selected.
QString SelectedRowsText(const QTreeView& view);

} // namespace frame
