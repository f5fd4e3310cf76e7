#pragma once
// GetSysColor and GetSystemMetrics answered from Qt's application palette,
// style and screens (index values in platform/win/win_ui.h). A palette change
// (QEvent::PaletteChange, ApplicationPaletteChange) stands for
// WM_SYSCOLORCHANGE: the next call answers from the new palette.
#include "platform/win/win_ui.h"

namespace gui {
// The colour of a COLOR_* index as a COLORREF; 0 (black) for an unknown index.
// Caption and border colours, which Qt has no role for, are the Windows
// default scheme's, or dark ones with light text when the palette's window
// colour is dark. Needs a QApplication.
COLORREF GetSysColor(int index);
// The size of an SM_* index in pixels; 0 for an unknown index. Needs a
// QApplication; the screen sizes are 0 without a screen.
int GetSystemMetrics(int index);
} // namespace gui
