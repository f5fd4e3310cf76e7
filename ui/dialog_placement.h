#pragma once
// The rules of the dialog base that need no window: the transparency alpha,
// the placement record built from a window's state, and whether a stored
// placement may be restored over the current window.
#include "platform/win/win_types.h"

namespace Vyk {
// The layout version of a dialog's stored values.
inline constexpr UINT kDialogLayoutVersion = 1;

// Layered alpha of a transparency percentage: clamped to 0..100, then 255
// minus the truncated product percent * 2.55 (0 gives 255, 50 gives 128,
// 100 gives 1).
int TransparencyAlpha(int percent);

// showCmd values of a placement record.
inline constexpr UINT SW_SHOWNORMAL = 1;
inline constexpr UINT SW_SHOWMINIMIZED = 2;
inline constexpr UINT SW_SHOWMAXIMIZED = 3;

// The 44-byte record of a window: its normal (frame) rectangle, show command,
// minimised and maximised positions (-1, -1) and flags 0.
WINDOWPLACEMENT MakeWindowPlacement(const RECT& normal, bool minimized, bool maximized);

// Without force, a stored rectangle narrower or lower than the current one is
// refused, so a dialog never comes back smaller than its template made it.
bool MayRestorePlacement(const RECT& stored, const RECT& current, bool force);
} // namespace Vyk
