/*
 * Computes window alpha, placement records and the restore decision from plain values alone, so
 * nothing here touches a window.
 */
#include "ui/dialog_placement.h"

#include <algorithm>

namespace Vyk {
int TransparencyAlpha(int percent)
{
    const int clamped = std::clamp(percent, 0, 100);
    // The product is cut, not rounded: 30 gives 76.5, cut to 76, so the alpha is 179.
    return 255 - static_cast<int>(clamped * 2.55);
}

WINDOWPLACEMENT MakeWindowPlacement(const RECT& normal, bool minimized, bool maximized)
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(WINDOWPLACEMENT);
    placement.flags = 0;
    // Minimised wins when both flags are set.
    placement.showCmd = minimized ? SW_SHOWMINIMIZED : maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    placement.ptMinPosition = {-1, -1};
    placement.ptMaxPosition = {-1, -1};
    placement.rcNormalPosition = normal;
    return placement;
}

bool MayRestorePlacement(const RECT& stored, const RECT& current, bool force)
{
    if (force)
        return true;
    const LONG storedWidth = stored.right - stored.left;
    const LONG storedHeight = stored.bottom - stored.top;
    // Both dimensions must reach the current size; equality passes.
    return storedHeight >= current.bottom - current.top && storedWidth >= current.right - current.left;
}
} // namespace Vyk
