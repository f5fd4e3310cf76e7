/*
 * Answers questions about the monitors, shows message boxes without repeating one that is open,
 * and joins two diagnostic reports into one file. Monitor data comes from a provider installed at
 * run time: CurrentLayout calls it anew for each query, so a changed layout takes effect at once.
 * Until a provider is installed, the rectangle functions report failure or leave their argument
 * alone. The message box is likewise an installed function, and the text now showing is kept in
 * ShownText. The system report uses neither of them.
 */
#include "core/desktop_helpers.h"

#include "core/combine_path.h"
#include "core/file_functions.h"
#include "core/unicode.h"
#include "platform/mfc/cfile.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>

namespace {

// Guards g_layoutProvider, both when it is replaced and while it runs.
std::mutex g_providerMutex;
DisplayLayoutProvider g_layoutProvider;
MessageBoxFunction g_messageBox;

// The text on screen now; the user-interface thread is the only caller.
CString& ShownText()
{
    static CString text;
    return text;
}

bool CurrentLayout(DisplayLayout& layout)
{
    // The lock is held during the provider's call, and std::mutex is not recursive. A provider
    // must therefore not call SetDisplayLayoutProvider or any of the monitor functions here.
    std::lock_guard lock(g_providerMutex);
    if (!g_layoutProvider)
        return false;
    layout = g_layoutProvider();
    return true;
}

// Half-open edges give a point on a shared border to one monitor only: with monitors 0 to 1920 and
// 1920 to 3840, x = 1920 lies on the second.
bool Contains(const RECT& monitor, POINT point)
{
    return point.x >= monitor.left && point.x < monitor.right && point.y >= monitor.top && point.y < monitor.bottom;
}

// Binary mode keeps the bytes as stored, which the UTF-16 report depends on. The content is
// replaced, not appended to, so a caller can reuse one string.
bool ReadWhole(const std::string& path, std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

void SetDisplayLayoutProvider(DisplayLayoutProvider provider)
{
    std::lock_guard lock(g_providerMutex);
    g_layoutProvider = std::move(provider);
}

bool GetDesktopRect(RECT& rect)
{
    rect = RECT{0, 0, 0, 0};
    DisplayLayout layout;
    // A primary screen without a positive size counts as unknown, and rect is already empty by
    // then.
    if (!CurrentLayout(layout) || layout.primary.cx <= 0 || layout.primary.cy <= 0)
        return false;
    rect = RECT{0, 0, layout.primary.cx, layout.primary.cy};
    return true;
}

bool IsPointOnMonitor(POINT point)
{
    DisplayLayout layout;
    if (!CurrentLayout(layout))
        return false;
    for (const RECT& monitor : layout.monitors) {
        if (Contains(monitor, point))
            return true;
    }
    return false;
}

void EnsureRectOnScreen(RECT& rect)
{
    DisplayLayout layout;
    if (!CurrentLayout(layout))
        return;
    // The top-left corner alone decides; a rectangle whose corner is on some monitor stays put
    // even if the rest hangs over an edge.
    for (const RECT& monitor : layout.monitors) {
        if (Contains(monitor, POINT{rect.left, rect.top}))
            return;
    }
    const LONG width = layout.primary.cx;
    const LONG height = layout.primary.cy;
    // The primary screen starts at 0,0, so its edges are 0 and width. The opposite side moves
    // first, because the shift is computed from the side about to be overwritten: on a 1920 wide
    // screen, 2000 to 2400 shifts by 480 to 1520 to 1920.
    if (rect.left < 0) {
        rect.right -= rect.left;
        rect.left = 0;
    } else if (rect.right >= width) {
        rect.left -= rect.right - width;
        rect.right = width;
    }
    if (rect.top < 0) {
        rect.bottom -= rect.top;
        rect.top = 0;
    } else if (rect.bottom >= height) {
        rect.top -= rect.bottom - height;
        rect.bottom = height;
    }
}

void EnsureRectOnScreen(RECT* rect)
{
    if (rect != nullptr)
        EnsureRectOnScreen(*rect);
}

bool GetNearestWorkArea(const RECT& rect, RECT& workArea)
{
    DisplayLayout layout;
    if (!CurrentLayout(layout) || layout.monitors.empty())
        return false;
    // Overlap area first (larger wins), then distance (smaller wins).
    const auto overlap = [&rect](const RECT& m) {
        // Widened to long long so that the differences and the area cannot overflow 32 bits. Sides
        // that do not meet give a negative length, cut to 0.
        const long long w = std::max<long long>(0, static_cast<long long>(std::min(rect.right, m.right)) - std::max(rect.left, m.left));
        const long long h = std::max<long long>(0, static_cast<long long>(std::min(rect.bottom, m.bottom)) - std::max(rect.top, m.top));
        return w * h;
    };
    // The gap on an axis is 0 where the two ranges meet. The squared distance is enough for
    // comparing, so no root is taken.
    const auto distance = [&rect](const RECT& m) {
        const long long dx = std::max<long long>({0, static_cast<long long>(m.left) - rect.right, static_cast<long long>(rect.left) - m.right});
        const long long dy = std::max<long long>({0, static_cast<long long>(m.top) - rect.bottom, static_cast<long long>(rect.top) - m.bottom});
        return dx * dx + dy * dy;
    };
    std::size_t best = 0;
    for (std::size_t i = 1; i < layout.monitors.size(); ++i) {
        const long long a = overlap(layout.monitors[i]);
        const long long b = overlap(layout.monitors[best]);
        // Distance counts only when neither monitor overlaps rect; on a tie the earlier monitor
        // stays. A rectangle from 1800 to 2200, 100 high, covers 12000 of a monitor ending at 1920
        // and 28000 of the next one, which wins.
        if (a > b || (a == b && a == 0 && distance(layout.monitors[i]) < distance(layout.monitors[best])))
            best = i;
    }
    workArea = best < layout.workAreas.size() ? layout.workAreas[best] : layout.monitors[best];
    return true;
}

void SetMessageBoxFunction(MessageBoxFunction function)
{
    g_messageBox = std::move(function);
}

int ShowMessageOnce(const CString& text, UINT type)
{
    // ShownText is empty while no box is open, which is why an empty text is refused here too.
    if (text == ShownText() || !g_messageBox)
        return 0;
    // Set before the box opens, so a call with the same text made while it is open returns 0.
    // Emptying it afterwards lets the text be shown again later.
    ShownText() = text;
    const int result = g_messageBox(text, type);
    ShownText().Empty();
    return result;
}

bool CreateSystemReport(const CString& folder)
{
    const CString directXReport = CombinePath(folder, "dxdiagReport.txt");
    const CString systemInfoReport = CombinePath(folder, "msinfoReport.txt");
    const CString reportPath = CombinePath(folder, "SystemReport.txt");

    // Opened before the sources are touched, so when it fails both of them remain in the folder.
    std::ofstream report(win::ToSystemPath(reportPath), std::ios::binary | std::ios::trunc);
    if (!report)
        return false;

    report << " ==================== DirectX report (dxdiag) ====================================\n\n";
    std::string content;
    // A missing or unreadable source leaves a note in its section and the report goes on. A source
    // is removed only after its content has been passed to the report.
    if (!FindFileInFolder(directXReport)) {
        report << " **** DirectX report NOT FOUND.";
    } else if (!ReadWhole(win::ToSystemPath(directXReport), content)) {
        report << " **** DirectX report COULD NOT BE READ.";
    } else {
        report << content;
        CFile::Remove(directXReport);
    }

    report << "\n\n\n\n\n\n ==================== MS System Information report (msinfo32) ====================\n\n";
    if (!FindFileInFolder(systemInfoReport)) {
        report << " **** MS System Information report NOT FOUND.";
    } else if (!ReadWhole(win::ToSystemPath(systemInfoReport), content)) {
        report << " **** MS System Information report COULD NOT BE READ.";
    } else {
        // Caps the size at 1000000000 bytes and drops an odd last byte, since UTF-16 units take
        // two: 7 bytes become 6.
        content.resize(std::min<std::size_t>(content.size(), 1000000000u) / 2 * 2);
        std::u16string wide(content.size() / 2, u'\0');
        // Joins the low byte and then the high byte, so 41 00 becomes U+0041 on any host. The
        // unsigned char casts keep bytes from 0x80 up from being sign-extended into the other
        // half.
        for (std::size_t i = 0; i < wide.size(); ++i)
            wide[i] = static_cast<char16_t>(static_cast<unsigned char>(content[2 * i]) |
                                            static_cast<unsigned char>(content[2 * i + 1]) << 8);
        std::string utf8 = WideToUtf8(wide);
        // The source's byte order mark converts to these three bytes; it is dropped because the
        // text lands in the middle of the report.
        if (utf8.rfind("\xEF\xBB\xBF", 0) == 0)
            utf8.erase(0, 3);
        report << utf8;
        CFile::Remove(systemInfoReport);
    }

    report << "\n\n\n\n\n\n ==================== END OF SYSTEM REPORT =======================================\n";
    report.close();
    return true;
}
