/*
 * Draws the records of one view through callbacks in whole pixels, and measures the extents of a
 * view. Callbacks are shared by the whole process behind a mutex, while clip, viewport and world
 * window belong to each Context and have to be set before PlotWindow, which reads them from there.
 * PlotWindow maps world coordinates to viewport coordinates, clips there, rounds, and then calls
 * back. It goes through the records twice, SETs in the second pass, so their lines come after
 * those of the other records.
 */
#include "cad/engine/drawing_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>

namespace Vyk::drawing_engine {

namespace {

struct PlotCallbacks
{
    PenCallback pen = nullptr;
    PixelCallback moveTo = nullptr;
    PixelCallback lineTo = nullptr;
    PixelCallback point = nullptr;
};

std::mutex g_plotCallbackMutex;
PlotCallbacks g_plotCallbacks;

// Returns a copy, so the lock is released before any callback runs; a callback may then register
// new callbacks without deadlock.
PlotCallbacks CurrentPlotCallbacks()
{
    std::lock_guard lock(g_plotCallbackMutex);
    return g_plotCallbacks;
}

// Liang-Barsky clipping of a segment to a rectangle.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, const std::array<std::int32_t, 4>& clip)
{
    double t0 = 0.0, t1 = 1.0;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - clip[0], clip[2] - x0, y0 - clip[1], clip[3] - y0};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge, so no parameter can be computed: it is either
        // wholly outside the edge or not limited by it.
        if (p[i] == 0.0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p enters the rectangle at this edge and raises t0, a positive one leaves it
        // and lowers t1. With x from -10 to 30 and a clip from 0 to 20, t0 becomes 10/40 = 0.25
        // and t1 30/40 = 0.75, which gives x from 0 to 20.
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // Both ends are computed from the original start, which the next lines overwrite.
    const double sx = x0, sy = y0;
    x0 = sx + t0 * dx;
    y0 = sy + t0 * dy;
    x1 = sx + t1 * dx;
    y1 = sy + t1 * dy;
    return true;
}

std::int32_t PlotPixel(double v)
{
    // The clamp keeps the value inside the 32-bit range before the narrowing cast.
    return static_cast<std::int32_t>(std::lround(std::clamp(v, -1e9, 1e9)));
}

} // namespace

// Replaces all four callbacks together. Each may be null, since PlotWindow tests it before the
// call; the last argument is ignored.
std::int32_t P3RegisterCallbacksGraphic(PenCallback pen, PixelCallback moveTo, PixelCallback lineTo,
                                        PixelCallback point, std::int32_t)
{
    std::lock_guard lock(g_plotCallbackMutex);
    g_plotCallbacks = {pen, moveTo, lineTo, point};
    return kOk;
}

std::int32_t Context::GetViewExtents(std::int32_t view, double& xmin, double& ymin, double& xmax, double& ymax,
                                     double& aspect, std::int32_t& valid) const
{
    if (view < 0 || view >= kViewCount)
        return kInvalidArgument;
    // Starts inverted, so the first coordinate added sets both limits and an untouched box can be
    // told by xmin > xmax.
    xmin = ymin = std::numeric_limits<double>::max();
    xmax = ymax = std::numeric_limits<double>::lowest();
    const auto add = [&](double x, double y) {
        xmin = std::min(xmin, x);
        ymin = std::min(ymin, y);
        xmax = std::max(xmax, x);
        ymax = std::max(ymax, y);
    };
    for (const Record& r : m_model.records) {
        if (r.kind == kDeleted || r.view != view)
            continue;
        if (r.kind == kPoint) {
            add(r.coords[0], r.coords[1]);
        } else if (r.kind == kPline) {
            for (std::size_t i = 0; i + 1 < r.coords.size(); i += 2)
                add(r.coords[i], r.coords[i + 1]);
        } else if (r.kind == kText || r.kind == kBlock) {
            add(r.reals[0], r.reals[1]);
        }
    }
    aspect = 1.0;
    // A view with nothing to measure is no error: the call returns kOk with valid 0 and a box of
    // zeros.
    valid = xmin <= xmax ? 1 : 0;
    if (!valid)
        xmin = ymin = xmax = ymax = 0.0;
    return kOk;
}

std::int32_t Context::SetClip(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    // Sorts the corners, because ClipSegment and the point test in PlotWindow need left <= right
    // and top <= bottom.
    m_clip = {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    return kOk;
}

std::int32_t Context::SetViewport(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    // The corners stay in the order given, so a reversed pair mirrors the axis: with y from 600 to
    // 0 and a world from 0 to 100, y = 25 lands on 600 - 150 = 450.
    m_viewport = {double(x0), double(y0), double(x1), double(y1)};
    return kOk;
}

std::int32_t Context::SetWorld(double x0, double y0, double x1, double y1)
{
    // PlotWindow divides by both spans, so an empty one is refused and the previous window stays
    // in force.
    if (x0 == x1 || y0 == y1)
        return kInvalidArgument;
    m_world = {x0, y0, x1, y1};
    return kOk;
}

std::int32_t Context::PlotWindow(double, double, double, double, std::int32_t, std::int32_t view, std::int32_t,
                                 std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                 std::int32_t, std::int32_t) const
{
    if (view < 0 || view >= kViewCount)
        return kInvalidArgument;
    // One snapshot serves the whole plot, so a registration made meanwhile takes effect from the
    // next plot.
    const PlotCallbacks cb = CurrentPlotCallbacks();
    const auto px = [&](double x) {
        return m_viewport[0] + (x - m_world[0]) * (m_viewport[2] - m_viewport[0]) / (m_world[2] - m_world[0]);
    };
    const auto py = [&](double y) {
        return m_viewport[1] + (y - m_world[1]) * (m_viewport[3] - m_viewport[1]) / (m_world[3] - m_world[1]);
    };
    const auto segment = [&](double x0, double y0, double x1, double y1) {
        double a = px(x0), b = py(y0), c = px(x1), d = py(y1);
        if (!ClipSegment(a, b, c, d, m_clip))
            return;
        // Every visible segment gets its own move, so nothing depends on where the previous one
        // ended or whether it was clipped away.
        if (cb.moveTo)
            cb.moveTo(PlotPixel(a), PlotPixel(b));
        if (cb.lineTo)
            cb.lineTo(PlotPixel(c), PlotPixel(d));
    };
    const auto point = [&](double x, double y) {
        const double a = px(x), b = py(y);
        if (a >= m_clip[0] && a <= m_clip[2] && b >= m_clip[1] && b <= m_clip[3] && cb.point)
            cb.point(PlotPixel(a), PlotPixel(b));
    };
    for (const Record& r : m_model.records) {
        if (r.kind == kDeleted || r.view != view)
            continue;
        const Layer& layer = m_model.layers[static_cast<std::size_t>(r.layer)];
        if (layer.values[kLayerVisible] == 0)
            continue;
        // The pen is set for each record on a visible layer, even if clipping then leaves nothing
        // of it to draw.
        if (cb.pen)
            cb.pen(layer.values[kLayerColour]);
        if (r.kind == kPoint) {
            point(r.coords[0], r.coords[1]);
        } else if (r.kind == kText || r.kind == kBlock) {
            // A PLINE with ints[1] equal to 1 is a circle: its first pair is the centre, reals[2]
            // the radius, and it is drawn as 72 chords of 5 degrees.
            point(r.reals[0], r.reals[1]);
        } else if (r.kind == kPline && r.ints[1] == 1 && r.coords.size() >= 2) {
            const double radius = r.reals[2];
            const int steps = 72;
            for (int i = 0; i < steps; ++i) {
                const double a0 = 2 * std::numbers::pi * i / steps, a1 = 2 * std::numbers::pi * (i + 1) / steps;
                segment(r.coords[0] + radius * std::cos(a0), r.coords[1] + radius * std::sin(a0),
                        r.coords[0] + radius * std::cos(a1), r.coords[1] + radius * std::sin(a1));
            }
        } else if (r.kind == kPline) {
            for (std::size_t i = 2; i + 1 < r.coords.size(); i += 2)
                segment(r.coords[i - 2], r.coords[i - 1], r.coords[i], r.coords[i + 1]);
        }
    }
    // SETs through their polysegments, arcs as chords of at most 5 degrees.
    for (std::size_t n = 0; n < m_model.records.size(); ++n) {
        const Record& r = m_model.records[n];
        if (r.kind != kSet || r.view != view)
            continue;
        const Layer& layer = m_model.layers[static_cast<std::size_t>(r.layer)];
        if (layer.values[kLayerVisible] == 0)
            continue;
        if (cb.pen)
            cb.pen(layer.values[kLayerColour]);
        std::vector<std::array<double, 2>> pts;
        for (std::size_t i = 0; i < r.elements.size(); ++i) {
            // A negative element marks an arc centre, its absolute value being the point number.
            // An element without a live point is passed over, so its neighbours are joined
            // directly.
            const Record* p = LivePoint(std::abs(r.elements[i]));
            if (!p)
                continue;
            // A centre needs a vertex before it and an element after it; otherwise it adds nothing
            // to the path.
            if (r.elements[i] < 0 && !pts.empty() && i + 1 < r.elements.size()) {
                const Record* e = LivePoint(std::abs(r.elements[i + 1]));
                if (!e)
                    continue;
                const double cx = p->coords[0], cy = p->coords[1];
                const auto [sx, sy] = pts.back();
                const double ex = e->coords[0], ey = e->coords[1];
                const double radius = std::hypot(sx - cx, sy - cy);
                double a0 = std::atan2(sy - cy, sx - cx), sweep = std::atan2(ey - cy, ex - cx) - a0;
                // Points at no finite place leave the arc no angle: its chord is drawn.
                if (std::isnan(sweep))
                    continue;
                // Positive when the centre lies left of the chord from start to end. For start
                // (1,0), end (0,1) and centre (0,0) it is 1, and the sweep is a counter-clockwise
                // quarter turn.
                const double cross = (ex - sx) * (cy - sy) - (ey - sy) * (cx - sx);
                // Within two turns before, within one after: each loop runs at most twice.
                if (cross > 0) { // centre left: counter-clockwise
                    while (sweep <= 0)
                        sweep += 2 * std::numbers::pi;
                } else {
                    // A centre on the chord also comes here, so a half circle runs clockwise, and
                    // equal start and end give a sweep of -2 pi, a full circle.
                    while (sweep >= 0)
                        sweep -= 2 * std::numbers::pi;
                }
                // Rounded up so that no chord spans more than 5 degrees: a sweep of 92 degrees
                // gives 19 steps and 18 points between the ends.
                const int steps =
                    std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (5.0 * std::numbers::pi / 180.0))));
                // Leaves out both ends: the start is already in pts, and the end is added at its
                // own coordinates when the loop reaches the next element.
                for (int k = 1; k < steps; ++k)
                    pts.push_back({cx + radius * std::cos(a0 + sweep * k / steps),
                                   cy + radius * std::sin(a0 + sweep * k / steps)});
                continue;
            }
            if (r.elements[i] >= 0)
                pts.push_back({p->coords[0], p->coords[1]});
        }
        for (std::size_t i = 1; i < pts.size(); ++i)
            segment(pts[i - 1][0], pts[i - 1][1], pts[i][0], pts[i][1]);
    }
    return kOk;
}

} // namespace Vyk::drawing_engine
