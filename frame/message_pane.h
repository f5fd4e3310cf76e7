#pragma once
// The message pane both programs show below their main view: a report list
// that shows the rows of each refresh, the newest line selected and scrolled
// into view. While the user holds the scroll thumb the pane is frozen and
// refreshes do nothing; after the release the next refresh selects the
// newest line again.
#include <QtWidgets/QTreeWidget>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace frame {

class CMessagePaneView : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CMessagePaneView(QWidget* parent = nullptr);

    // Column titles and their shares of the width in percent.
    void SetColumns(const QStringList& titles, const std::vector<int>& percents);
    // Each column gets its share of width, truncated to whole pixels, but
    // every column before the last at least as wide as its widest text (a
    // time is never cut); the last one gives back what they took beyond
    // their shares (down to a quarter of the width).
    void SizeColumns(int width);

    bool IsFrozen() const { return m_frozen; }
    // Refreshes on hint 1 unless frozen.
    void OnUpdate(int hint);
    // Shows these rows, then selects and shows the last one. Rows the pane
    // shows already stay: when the new ones are the old ones with lines
    // dropped at the front and added at the end (the message list between two
    // refreshes), only those change; otherwise all are replaced, updates off.
    // Nothing when frozen. True when the pane shows the rows.
    bool ShowRows(const std::vector<QStringList>& rows);

    // A row made from a line of a numbered message list (core/log_tail.h).
    struct sLine
    {
        std::uint64_t number = 0;
        QStringList cells;
    };
    // The message switches a pane's rows were made under, as one value.
    static unsigned FilterOf(bool info, bool error, bool debug)
    {
        return (info ? 1u : 0u) | (error ? 2u : 0u) | (debug ? 4u : 0u);
    }
    // The number of the first line a refresh has to read: the line after the
    // last one shown, or 0 (the whole list) when the rows were not made from
    // lines under this filter (`filter` names the message switches).
    std::uint64_t NextLine(unsigned filter) const;
    // Shows the lines of the list after a read from NextLine(filter): those
    // that pass the filter, of the lines from there up to (not with) `end`;
    // `first` is the oldest line the list still holds, and rows of older ones
    // leave. Only the new lines are made into rows. Nothing when frozen.
    bool ShowLines(unsigned filter, std::uint64_t from, std::uint64_t first, std::uint64_t end,
                   const std::vector<sLine>& lines);

protected:
    // Builds the rows of a refresh; called by OnUpdate.
    virtual void Refresh() = 0;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Lines dropped at the front of the shown rows to make rows, when rows
    // continue them (every shown row from there on starts rows, in order);
    // -1 when they do not.
    std::ptrdiff_t ContinuedAfter(const std::vector<QStringList>& rows) const;
    // Drops `dropped` rows at the front and adds rows[kept...] at the end.
    void ContinueRows(std::size_t dropped, const std::vector<QStringList>& rows, std::size_t kept);
    // The newest row selected and in view.
    void ShowNewest();
    void ReplaceRows(const std::vector<QStringList>& rows);
    // Widens the columns' content widths by rows[from...]; true when one grew.
    bool MeasureRows(const std::vector<QStringList>& rows, std::size_t from);

    std::vector<int> m_percents;
    // The widest text of each column so far, header included, with margins.
    std::vector<int> m_contentWidths;
    // The user holds the scroll thumb.
    bool m_frozen = false;
    // What the items show, row by row.
    std::vector<QStringList> m_shown;
    // The number of each shown row's line, when the rows were made from lines.
    std::vector<std::uint64_t> m_numbers;
    bool m_numbered = false;
    unsigned m_filter = 0;
    std::uint64_t m_nextLine = 0;
};

} // namespace frame
