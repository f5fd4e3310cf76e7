#pragma once
// Desktop helpers that need no window: the message-once bookkeeping, keeping
// rectangles on the monitors the windows layer reports, and the system report.
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <functional>
#include <vector>

// The monitors as the windows layer sees them; tests fill it by hand.
struct DisplayLayout
{
    std::vector<RECT> monitors; // in desktop coordinates
    SIZE primary{0, 0};         // the primary screen's width and height
    // Each monitor's area less task bars and docks, in the order of monitors;
    // a monitor without one uses its whole rectangle.
    std::vector<RECT> workAreas{};
};
using DisplayLayoutProvider = std::function<DisplayLayout()>;
// Installed by the windows layer; none means no monitor is known.
void SetDisplayLayoutProvider(DisplayLayoutProvider provider);

// The primary screen's rectangle; false and an empty RECT when no layout is known.
bool GetDesktopRect(RECT& rect);
// Left and top edges belong to a monitor, right and bottom do not.
bool IsPointOnMonitor(POINT point);
// Moves the rectangle onto the primary screen when its top-left corner is on
// no monitor; the size is kept. Unchanged while no layout is known.
void EnsureRectOnScreen(RECT& rect);
void EnsureRectOnScreen(RECT* rect);
// The work area of the monitor whose rectangle meets rect most, else of the
// one nearest to it. False, with workArea untouched, while no monitor is known.
bool GetNearestWorkArea(const RECT& rect, RECT& workArea);

// Shows a message box; installed by the windows layer. Returns its result.
using MessageBoxFunction = std::function<int(const CString& text, UINT type)>;
void SetMessageBoxFunction(MessageBoxFunction function);
// Shows the text unless the same text is on screen already; 0 when not shown
// (also for an empty text and when no message box is installed).
int ShowMessageOnce(const CString& text, UINT type);

// Assembles "SystemReport.txt" in the folder from "dxdiagReport.txt" and the
// UTF-16 "msinfoReport.txt" when they are there (Linux has neither diagnostic
// tool, so nothing produces them here), deleting both. False when the report
// cannot be written. A report that cannot be deleted throws CFileException*.
bool CreateSystemReport(const CString& folder);
