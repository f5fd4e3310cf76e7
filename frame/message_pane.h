#pragma once
// The message pane both programs show below their main view: a report list
// that is rebuilt whole on each refresh, with updates off, the newest line
// selected and scrolled into view. While the user holds the scroll thumb the
// pane is frozen and refreshes do nothing.
#include <QtWidgets/QTreeWidget>

#include <vector>

namespace frame {

class CMessagePaneView : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CMessagePaneView(QWidget* parent = nullptr);

    // Column titles and their shares of the width in percent.
    void SetColumns(const QStringList& titles, const std::vector<int>& percents);
    // Each column gets its share of width, truncated to whole pixels.
    void SizeColumns(int width);

    bool IsFrozen() const { return m_frozen; }
    // Refreshes on hint 1 unless frozen.
    void OnUpdate(int hint);
    // Replaces the rows (updates off), then selects and shows the last one.
    // Nothing when frozen. True when the rows were replaced.
    bool ShowRows(const std::vector<QStringList>& rows);

protected:
    // Builds the rows of a refresh; called by OnUpdate.
    virtual void Refresh() = 0;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<int> m_percents;
    bool m_frozen = false;
};

} // namespace frame
