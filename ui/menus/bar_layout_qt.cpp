/*
 * Turns the tool bars of a main window into a BarLayout and applies such a layout to a window
 * again. Capturing writes an entry for each occupied dock area first, then one per dynamic bar,
 * then the status bar, and adds the bytes of saveState(). Applying uses those bytes for the
 * positions and the entries for visibility alone. Both directions identify a bar by its control
 * id, so bars with id 0 are left out.
 */
#include "ui/menus/bar_layout_qt.h"

#include "ui/menus/dynamic_toolbar.h"

#include <QtWidgets/QMainWindow>
#include <QtWidgets/QStatusBar>

#include <algorithm>

namespace Vyk::UI::Customizable {
namespace {
constexpr std::pair<Qt::ToolBarArea, UINT> kDockBarAreas[] = {
    {Qt::TopToolBarArea, AFX_IDW_DOCKBAR_TOP},
    {Qt::BottomToolBarArea, AFX_IDW_DOCKBAR_BOTTOM},
    {Qt::LeftToolBarArea, AFX_IDW_DOCKBAR_LEFT},
    {Qt::RightToolBarArea, AFX_IDW_DOCKBAR_RIGHT},
};

std::vector<CDynamicToolBar*> DynamicBarsOf(QMainWindow& frame)
{
    std::vector<CDynamicToolBar*> bars;
    for (QToolBar* bar : frame.findChildren<QToolBar*>())
        if (auto* dynamic = dynamic_cast<CDynamicToolBar*>(bar); dynamic && dynamic->ControlId() != 0)
            bars.push_back(dynamic);
    return bars;
}

CDynamicToolBar* FindDynamicBar(QMainWindow& frame, UINT id)
{
    for (CDynamicToolBar* bar : DynamicBarsOf(frame))
        if (bar->ControlId() == id)
            return bar;
    return nullptr;
}

QStatusBar* StatusBarOf(QMainWindow& frame)
{
    return frame.findChild<QStatusBar*>();
}
} // namespace

BarLayout CaptureBarLayout(QMainWindow& frame)
{
    BarLayout layout;
    const std::vector<CDynamicToolBar*> bars = DynamicBarsOf(frame);
    for (const auto& [area, dockBarId] : kDockBarAreas) {
        std::vector<CDynamicToolBar*> inArea;
        for (CDynamicToolBar* bar : bars)
            if (!bar->isFloating() && frame.toolBarArea(bar) == area)
                inArea.push_back(bar);
        if (inArea.empty())
            continue;
        const bool horizontal = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
        // Orders the bars by line first and then along the line. In a top area, positions (200,0),
        // (0,30) and (0,0) sort to (0,0), (200,0), (0,30); side areas compare x first.
        std::sort(inArea.begin(), inArea.end(), [&](const QToolBar* a, const QToolBar* b) {
            const QPoint pa = a->pos(), pb = b->pos();
            return horizontal ? std::pair(pa.y(), pa.x()) < std::pair(pb.y(), pb.x())
                              : std::pair(pa.x(), pa.y()) < std::pair(pb.x(), pb.y());
        });
        BarLayoutEntry dock;
        dock.barId = dockBarId;
        for (std::size_t i = 0; i < inArea.size(); ++i) {
            // A 0 opens a new line, and the first bar gets none: bars 5 and 6 on one line and 7 on
            // the next give 5, 6, 0, 7.
            if (i > 0 && frame.toolBarBreak(inArea[i]))
                dock.dockedBarIds.push_back(0);
            dock.dockedBarIds.push_back(inArea[i]->ControlId());
        }
        layout.bars.push_back(std::move(dock));
    }
    for (CDynamicToolBar* bar : bars) {
        BarLayoutEntry entry;
        entry.barId = bar->ControlId();
        // isHidden() tells whether the bar itself was hidden; isVisible() would also be false
        // while the frame is not shown.
        entry.visible = !bar->isHidden();
        entry.floating = bar->isFloating();
        layout.bars.push_back(std::move(entry));
    }
    if (QStatusBar* status = StatusBarOf(frame)) {
        BarLayoutEntry entry;
        entry.barId = AFX_IDW_STATUS_BAR;
        entry.visible = !status->isHidden();
        layout.bars.push_back(std::move(entry));
    }
    const QByteArray state = frame.saveState();
    layout.frameState.assign(state.begin(), state.end());
    return layout;
}

bool MainWindowBarLayoutTarget::HasBar(UINT id) const
{
    for (const auto& [area, dockBarId] : kDockBarAreas)
        if (dockBarId == id)
            return true;
    if (id == AFX_IDW_STATUS_BAR)
        return StatusBarOf(m_frame) != nullptr;
    return FindDynamicBar(m_frame, id) != nullptr;
}

bool MainWindowBarLayoutTarget::IsStatusBar(UINT id) const
{
    return id == AFX_IDW_STATUS_BAR && StatusBarOf(m_frame) != nullptr;
}

void MainWindowBarLayoutTarget::EnableBottomDocking(UINT) {}

bool MainWindowBarLayoutTarget::Apply(const BarLayout& layout)
{
    const QByteArray state(reinterpret_cast<const char*>(layout.frameState.data()),
                           static_cast<qsizetype>(layout.frameState.size()));
    // An empty state is skipped and only visibility is applied. A state Qt refuses ends the call
    // before the visibility loop starts.
    if (!state.isEmpty() && !m_frame.restoreState(state))
        return false;
    // Visibility comes after restoreState, which sets it from the saved state as well. An entry
    // whose id matches neither a bar nor the status bar, such as that of a dock area, is passed
    // over.
    for (const BarLayoutEntry& entry : layout.bars) {
        if (CDynamicToolBar* bar = FindDynamicBar(m_frame, entry.barId))
            bar->setVisible(entry.visible);
        else if (entry.barId == AFX_IDW_STATUS_BAR && StatusBarOf(m_frame))
            StatusBarOf(m_frame)->setVisible(entry.visible);
    }
    return true;
}
} // namespace Vyk::UI::Customizable
