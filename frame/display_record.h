#pragma once
// The 64-byte display record of a main window: its placement (44 bytes)
// followed by five ints, of which byte 48 holds the status bar's visibility
// and byte 56 the always-on-top flag; the other three are written as 0.
#include "settings/settings_provider.h"

class QRect;
class QWidget;

namespace frame {

inline constexpr int kStatusBarValue = 1;   // byte 48
inline constexpr int kAlwaysOnTopValue = 3; // byte 56

// The window's normal placement (its frame rectangle) and show state with the
// two flags. Never fails.
DisplayRegistrySettings CaptureDisplayRecord(const QWidget& window, bool statusBarVisible, int alwaysOnTop);
// A minimised show state becomes normal; a normal rectangle narrower or
// lower than the least size is widened or heightened from its left or top
// edge. Never fails.
void FixLoadedPlacement(WINDOWPLACEMENT& placement, int leastWidth, int leastHeight);
// Places the window's frame at the normal rectangle, whole inside the
// screen's available area, and shows it maximised when the show state says so (a hidden window stays
// hidden). Never fails.
void ApplyPlacement(QWidget& window, const WINDOWPLACEMENT& placement);
// The window's own size fitted the same way (a default size; the window
// system places it).
void FitWindowToScreen(QWidget& window);

} // namespace frame
