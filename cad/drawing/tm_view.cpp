// View window, plotting through the engine's graphic callbacks onto a drawing
// surface, and the point symbol size.
#include "cad/drawing/drawing_surface.h"
#include "cad/drawing/engine_colours.h"
#include "cad/drawing/tm_project_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

namespace Vyk::drawing {

namespace {

// The surface of the running plot and its point symbol; null while none runs.
std::mutex g_plotMutex;
// The callbacks receive coordinates or a colour index and no context, so they reach the surface
// through this pointer. PlotScope alone writes it, under g_plotMutex. The callbacks read it
// without locking, so they must run on the thread that holds the scope.
DrawingSurface* g_plotSurface = nullptr;
bool g_plotCrosses = false;

// A view value as the engine's integer: beyond the range of int (a view
// zoomed or panned far out, or read from a damaged drawing) it stops at the
// range's end, and a NaN is 0, as a cast of such a value is undefined.
template <typename Int>
Int ClampViewValue(double value)
{
    // The NaN has to go before the clamp: std::clamp's comparisons with a NaN are all false, so it
    // would hand the NaN on to the cast.
    if (std::isnan(value))
        return 0;
    // Both limits of a 32-bit type are exact in a double, so the clamped value fits the cast. A
    // 64-bit Int would not do, as its maximum rounds up to one past the range. With an unsigned
    // Int a negative value becomes 0.
    return static_cast<Int>(std::clamp(value, static_cast<double>(std::numeric_limits<Int>::min()),
                                       static_cast<double>(std::numeric_limits<Int>::max())));
}

} // namespace

void SelectPenCallback(std::int32_t colourIndex)
{
    if (g_plotSurface)
        g_plotSurface->SelectPen(GetEngineColour(colourIndex));
}

void MoveToCallback(std::int32_t x, std::int32_t y)
{
    if (g_plotSurface)
        g_plotSurface->MoveTo(x, y);
}

void LineToCallback(std::int32_t x, std::int32_t y)
{
    if (g_plotSurface)
        g_plotSurface->LineTo(x, y);
}

// Size 1 draws a dot, larger sizes a cross.
void PointCallback(std::int32_t x, std::int32_t y)
{
    if (!g_plotSurface)
        return;
    if (!g_plotCrosses) {
        g_plotSurface->MoveTo(x, y);
        g_plotSurface->LineTo(x + 1, y);
        return;
    }
    // The far ends lie one step further out than the near ones: at (10, 20) the strokes run from 9
    // to 12 and from 19 to 22. With a LineTo that leaves out its end pixel, as GDI's does, this is
    // a 3 by 3 cross centred on the point.
    g_plotSurface->MoveTo(x - 1, y);
    g_plotSurface->LineTo(x + 2, y);
    g_plotSurface->MoveTo(x, y - 1);
    g_plotSurface->LineTo(x, y + 2);
}

// Holds the plot lock and the surface for one plot.
class PlotScope
{
public:
    // The lock is taken before the body writes the shared values, so a second plot waits here
    // until the first is done. The mutex is not recursive: a thread that holds one scope must not
    // open another.
    PlotScope(DrawingSurface& surface, bool crosses) : m_lock(g_plotMutex)
    {
        g_plotSurface = &surface;
        g_plotCrosses = crosses;
    }
    // The body runs before m_lock is destroyed, so the pointer is cleared while the lock is still
    // held and cannot wipe the surface of the next plot.
    ~PlotScope() { g_plotSurface = nullptr; }
    PlotScope(const PlotScope&) = delete;
    PlotScope& operator=(const PlotScope&) = delete;

private:
    std::lock_guard<std::mutex> m_lock;
};

} // namespace Vyk::drawing

namespace {

// An index into the 14 integers. The real value that goes with them counts first, so index 9 is
// the tenth integer and the eleventh value.
constexpr std::size_t kPointSymbolValue = 9; // the eleventh display value

// Square around the centre, then each side times factor (at least 5 long).
void TmViewGrow(CTMProjectFile::TMViewPort& v, double factor, bool square)
{
    // Worked through for a view of 0..100 by 0..50, factor 1.2 and square: the centre is (50, 25),
    // both sides become 100 and then 120, and the view ends as -10..110 by -35..85.
    const double cx = (v.xmin + v.xmax) / 2, cy = (v.ymin + v.ymax) / 2;
    double w = v.xmax - v.xmin, h = v.ymax - v.ymin;
    if (square)
        w = h = std::max(std::abs(w), std::abs(h));
    // The minimum of 5 is applied before the factor: a side of 2 grown by 1.2 gives 6, and a side
    // of 5 with factor 0.5 gives 2.5. A negative side keeps its sign unless square has already
    // made it positive.
    const auto side = [&](double s) { return (std::abs(s) < 5.0 ? (s < 0 ? -5.0 : 5.0) : s) * factor; };
    w = side(w);
    h = side(h);
    v.xmin = cx - w / 2;
    v.xmax = cx + w / 2;
    v.ymin = cy - h / 2;
    v.ymax = cy + h / 2;
}

} // namespace

// The callbacks are process-wide and the same for every project: the point
// symbol belongs to the plot, so a project opened on another thread while one
// plots cannot change what that plot draws.
void CTMProjectFile::RegisterGraphicCallbacks()
{
    Vyk::drawing_engine::P3RegisterCallbacksGraphic(Vyk::drawing::SelectPenCallback, Vyk::drawing::MoveToCallback,
                                                    Vyk::drawing::LineToCallback, Vyk::drawing::PointCallback, 0);
}

std::int32_t CTMProjectFile::SetPointSymbolSize(int size)
{
    // The display settings are written whole, so all of them are read first and put back with one
    // integer changed.
    double real = 0.0;
    std::array<std::int32_t, 14> ints{};
    if (const std::int32_t status = Keep(m_engine->GetDisplaySettings(real, ints)); status != 0)
        return status;
    size = std::clamp(size, 1, 3);
    // An equal size returns before the write, because the engine context's SetDisplaySettings
    // calls Touch even when the values are the same.
    if (ints[kPointSymbolValue] == size)
        return 0;
    ints[kPointSymbolValue] = size;
    if (Keep(m_engine->SetDisplaySettings(real, ints)) == 0)
        RegisterGraphicCallbacks();
    return m_lastStatus;
}

int CTMProjectFile::GetPointSymbolSize()
{
    double real = 0.0;
    std::array<std::int32_t, 14> ints{};
    return m_engine->GetDisplaySettings(real, ints) == 0 ? ints[kPointSymbolValue] : 1;
}

void CTMProjectFile::PlotToDC(Vyk::drawing::DrawingSurface& surface, const RECT* rect, bool keepAspect)
{
    // Without a usable viewport the view is taken from the drawing's extents, made square and
    // grown by a fifth, the same steps as ZoomView(0).
    if (IsViewportEmpty()) {
        m_engine->GetViewExtents(m_viewIndex, m_view.xmin, m_view.ymin, m_view.xmax, m_view.ymax, m_view.aspect,
                                 m_view.valid);
        TmViewGrow(m_view, 1.2, true);
        m_viewWindow = {m_view.xmin, m_view.ymin, m_view.xmax, m_view.ymax};
    }
    if (m_view.valid == 0)
        return;
    const RECT r = rect ? *rect : surface.PaintRect();
    RegisterGraphicCallbacks();
    // The symbol size is an argument, so it is read before the scope takes the lock, and then
    // stays fixed for this plot. The scope must outlive PlotWindow below, or the callbacks find no
    // surface and draw nothing.
    Vyk::drawing::PlotScope scope(surface, GetPointSymbolSize() != 1);
    surface.SelectPen(0);
    m_engine->SetClip(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
    m_view.width = r.right - r.left;
    m_view.height = r.bottom - r.top;
    m_view.extra1 = m_view.extra2 = 0;
    const double w = m_view.xmax - m_view.xmin, h = m_view.ymax - m_view.ymin;
    if (keepAspect && w != 0 && h != 0) {
        // Shrinks whichever side is too long for the window's proportions. With a window 200 by
        // 100, aspect 1 and a rectangle of 400 by 400, 80000 > 40000, so the height becomes
        // ceil(0.5 * 400) = 200 and the width stays 400.
        if (m_view.height * w > h * m_view.aspect * m_view.width)
            m_view.height = static_cast<std::int32_t>(
                Vyk::drawing::ClampViewValue<std::uint32_t>(std::ceil(h / w * m_view.aspect * m_view.width)) & 0xFFFF);
        else
            m_view.width = static_cast<std::int32_t>(
                Vyk::drawing::ClampViewValue<std::uint32_t>(std::ceil(w / h / m_view.aspect * m_view.height)) & 0xFFFF);
    }
    // Tested again because the fit has changed the sides and its mask keeps just the low 16 bits,
    // which can be 0, while X and Y below divide by them.
    if (IsViewportEmpty())
        return;
    m_engine->SetViewport(0, 0, m_view.width, m_view.height);
    // ymax goes in first because pixel rows count downwards: the top of the viewport shows the
    // largest y.
    if (m_engine->SetWorld(m_view.xmin, m_view.ymax, m_view.xmax, m_view.ymin) != 0)
        return;
    // Pixel to world by weighting the two edges. With width 400 and a window of 0..200, pixel 100
    // gives (300 * 0 + 100 * 200) / 400 = 50. Y does the same from ymax down to ymin.
    const auto X = [&](double p) { return ((m_view.width - p) * m_view.xmin + p * m_view.xmax) / m_view.width; };
    const auto Y = [&](double q) { return ((m_view.height - q) * m_view.ymax + q * m_view.ymin) / m_view.height; };
    m_engine->PlotWindow(X(r.left), Y(r.bottom), X(r.right), Y(r.top), 0, m_viewIndex, 0, 0, -1, 4, 0, 0, 0, 1, 0);
}

// Unlike PlotToDC this does not test for an empty or invalid view and fits nothing: keepAspect has
// no effect, and the view's width and height stay those of the rectangle.
void CTMProjectFile::PlotToDCScaled(Vyk::drawing::DrawingSurface& surface, const RECT* rect, bool keepAspect,
                                    double scale)
{
    // Purpose unsettled: the calls are made as they always were.
    const RECT r = rect ? *rect : surface.PaintRect();
    RegisterGraphicCallbacks();
    Vyk::drawing::PlotScope scope(surface, GetPointSymbolSize() != 1);
    surface.SelectPen(0);
    m_engine->SetClip(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
    m_view.width = r.right - r.left;
    m_view.height = r.bottom - r.top;
    m_view.extra1 = m_view.extra2 = 0;
    (void)keepAspect;
    // The window's edges themselves go in as integers, x negated, so they pass through the clamp
    // before the conversion.
    m_engine->SetViewport(Vyk::drawing::ClampViewValue<std::int32_t>(-m_view.xmin),
                          Vyk::drawing::ClampViewValue<std::int32_t>(m_view.ymin),
                          Vyk::drawing::ClampViewValue<std::int32_t>(-m_view.xmax),
                          Vyk::drawing::ClampViewValue<std::int32_t>(m_view.ymax));
    if (m_engine->SetWorld(3 * scale, 4 * scale, 0.0, 0.0) != 0)
        return;
    m_engine->PlotWindow(-99999, -99999, 99999, 99999, 0, m_viewIndex, 0, 0, -1, 4, 0, 0, 0, 1, 0);
}

// A factor above 1 widens the window and so shows more; 0.5 turns a width of 100 into 50 around
// the same centre. Factor 0 stands for the whole drawing and starts again from its extents.
void CTMProjectFile::ZoomView(double factor)
{
    bool square = false;
    if (factor == 0) {
        m_engine->GetViewExtents(m_viewIndex, m_view.xmin, m_view.ymin, m_view.xmax, m_view.ymax, m_view.aspect,
                                 m_view.valid);
        factor = 1.2;
        square = true;
    }
    TmViewGrow(m_view, factor, square);
    // m_viewWindow repeats the four edges of m_view. Every function here that changes the edges
    // writes it again afterwards, and a new one must do so too.
    m_viewWindow = {m_view.xmin, m_view.ymin, m_view.xmax, m_view.ymax};
}

// Moves the window by a fraction of its own size: 0.25 in direction 3 takes 0..200 to 50..250. An
// unknown direction changes nothing.
void CTMProjectFile::PanView(int direction, double fraction)
{
    // Both steps are computed before an edge moves, so the two edges of a pair shift by the same
    // amount and the size stays.
    const double dy = fraction * (m_view.ymax - m_view.ymin), dx = fraction * (m_view.xmax - m_view.xmin);
    switch (direction) {
    case 0: m_view.ymin += dy, m_view.ymax += dy; break;
    case 1: m_view.ymin -= dy, m_view.ymax -= dy; break;
    case 2: m_view.xmin -= dx, m_view.xmax -= dx; break;
    case 3: m_view.xmin += dx, m_view.xmax += dx; break;
    default: return;
    }
    m_viewWindow = {m_view.xmin, m_view.ymin, m_view.xmax, m_view.ymax};
}

void CTMProjectFile::CentreView(double x, double y)
{
    const double w = m_view.xmax - m_view.xmin, h = m_view.ymax - m_view.ymin;
    m_view.xmin = x - w / 2;
    m_view.xmax = x + w / 2;
    m_view.ymin = y - h / 2;
    m_view.ymax = y + h / 2;
    m_viewWindow = {m_view.xmin, m_view.ymin, m_view.xmax, m_view.ymax};
}

void CTMProjectFile::SetViewWindow(double x1, double y1, double x2, double y2)
{
    m_view.xmin = std::min(x1, x2);
    m_view.xmax = std::max(x1, x2);
    m_view.ymin = std::min(y1, y2);
    m_view.ymax = std::max(y1, y2);
    m_viewWindow = {m_view.xmin, m_view.ymin, m_view.xmax, m_view.ymax};
}

// Brings back the whole saved view, with its pixel size, aspect and valid mark, not just the
// window. With nothing saved the view stays as it is.
bool CTMProjectFile::PopView()
{
    if (m_viewStack.empty())
        return false;
    m_view = m_viewStack.back();
    m_viewStack.pop_back();
    m_viewWindow = {m_view.xmin, m_view.ymin, m_view.xmax, m_view.ymax};
    return true;
}

// Width over height of the world window, separate from m_view.aspect; a window of no height gives
// 0 instead of a division by zero.
double CTMProjectFile::GetViewAspect() const
{
    return m_view.ymax == m_view.ymin ? 0.0 : (m_view.xmax - m_view.xmin) / (m_view.ymax - m_view.ymin);
}

// With a window of 0..200 by 0..100 shown on 400 by 200 pixels, pixel (100, 50) gives x = 50 and y
// = 100 - 25 = 75. An empty viewport gives (0, 0), as both sides are divisors.
void CTMProjectFile::PixelToWorld(double px, double py, double& x, double& y) const
{
    if (IsViewportEmpty()) {
        x = y = 0.0;
        return;
    }
    x = (m_view.xmax - m_view.xmin) * px / m_view.width + m_view.xmin;
    y = m_view.ymax - py * (m_view.ymax - m_view.ymin) / m_view.height;
}

// The inverse of PixelToWorld, with the fraction cut off towards zero. The window's own sides are
// divisors here, so a window without width or height gives (0, 0) as well.
void CTMProjectFile::WorldToPixel(double x, double y, int pixel[2]) const
{
    if (IsViewportEmpty() || m_view.xmax == m_view.xmin || m_view.ymax == m_view.ymin) {
        pixel[0] = pixel[1] = 0;
        return;
    }
    pixel[0] = Vyk::drawing::ClampViewValue<int>((x - m_view.xmin) * m_view.width / (m_view.xmax - m_view.xmin));
    pixel[1] = Vyk::drawing::ClampViewValue<int>((m_view.ymax - y) * m_view.height / (m_view.ymax - m_view.ymin));
}
