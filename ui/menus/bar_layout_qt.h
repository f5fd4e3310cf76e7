#pragma once
// A QMainWindow's tool-bar layout as the settings providers store it: every
// CDynamicToolBar and the status bar as entries, each tool-bar area as a
// dock-bar entry listing its bars (0 between lines), and saveState() as the
// frame's bytes.
#include "settings/bar_layout.h"

class QMainWindow;

namespace Vyk::UI::Customizable {
// The status bar's id in a frame.
inline constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;

BarLayout CaptureBarLayout(QMainWindow& frame);

// Checks a stored layout against a frame and applies it (restoreState, then
// each bar's visibility).
class MainWindowBarLayoutTarget : public IBarLayoutTarget
{
public:
    explicit MainWindowBarLayoutTarget(QMainWindow& frame) : m_frame(frame) {}
    bool HasBar(UINT barId) const override;
    bool IsStatusBar(UINT barId) const override;
    // A Qt status bar is always at the bottom edge: nothing to enable.
    void EnableBottomDocking(UINT barId) override;
    bool Apply(const BarLayout& layout) override;

private:
    QMainWindow& m_frame;
};
} // namespace Vyk::UI::Customizable
