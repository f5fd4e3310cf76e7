// Polysegments of the engine stand-in: planar chains held per context, used to
// measure, locate on and offset SETs and PLINEs.
#include "cad/engine/drawing_engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace Vyk::drawing_engine {
namespace polyseg_geometry {

// Pieces whose ends lie this close (metres) already meet.
constexpr double kJoinTolerance = 1e-6;

using Piece = Context::PolyPiece;

// 1 right of the line a -> b (x east, y north), -1 left, 0 on it.
int SideOf(double ax, double ay, double bx, double by, double px, double py)
{
    const double cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    if (std::abs(cross) < 1e-10)
        return 0;
    return cross < 0 ? 1 : -1;
}

double PieceLength(const Piece& p)
{
    const double chord = std::hypot(p.x1 - p.x0, p.y1 - p.y0);
    if (p.radius == 0.0)
        return chord;
    const double half = chord / (2.0 * std::abs(p.radius));
    return half >= 1.0 ? std::numbers::pi * std::abs(p.radius) : 2.0 * std::abs(p.radius) * std::asin(half);
}

// The shorter arc from the start: sweep angle signed (positive counter-clockwise).
double Sweep(const Piece& p)
{
    const double a0 = std::atan2(p.y0 - p.cy, p.x0 - p.cx);
    const double a1 = std::atan2(p.y1 - p.cy, p.x1 - p.cx);
    double sweep = a1 - a0;
    // Centre right of travel: the arc turns clockwise.
    if (p.radius > 0) {
        while (sweep >= 0)
            sweep -= 2 * std::numbers::pi;
    } else {
        while (sweep <= 0)
            sweep += 2 * std::numbers::pi;
    }
    return sweep;
}

// Unit direction of travel at the start (t = 0) or end (t = 1) of a piece.
void Direction(const Piece& p, bool atEnd, double& ux, double& uy)
{
    if (p.radius == 0.0) {
        const double len = std::hypot(p.x1 - p.x0, p.y1 - p.y0);
        ux = len > 0 ? (p.x1 - p.x0) / len : 0.0;
        uy = len > 0 ? (p.y1 - p.y0) / len : 0.0;
        return;
    }
    const double px = atEnd ? p.x1 : p.x0, py = atEnd ? p.y1 : p.y0;
    const double rx = px - p.cx, ry = py - p.cy;
    const double len = std::hypot(rx, ry);
    // Clockwise travel (centre right) goes along (ry, -rx).
    if (p.radius > 0) {
        ux = ry / len;
        uy = -rx / len;
    } else {
        ux = -ry / len;
        uy = rx / len;
    }
}

std::optional<std::pair<double, double>> LineLine(const Piece& a, const Piece& b)
{
    const double d1x = a.x1 - a.x0, d1y = a.y1 - a.y0;
    const double d2x = b.x1 - b.x0, d2y = b.y1 - b.y0;
    const double den = d1x * d2y - d1y * d2x;
    if (std::abs(den) < 1e-12 * std::max(1.0, std::hypot(d1x, d1y) * std::hypot(d2x, d2y)))
        return std::nullopt;
    const double t = ((b.x0 - a.x0) * d2y - (b.y0 - a.y0) * d2x) / den;
    return std::make_pair(a.x0 + t * d1x, a.y0 + t * d1y);
}

// Intersection of the straight line's carrier with the arc's circle nearest to near.
std::optional<std::pair<double, double>> LineCircle(const Piece& line, const Piece& arc, double nearX, double nearY)
{
    const double dx = line.x1 - line.x0, dy = line.y1 - line.y0;
    const double fx = line.x0 - arc.cx, fy = line.y0 - arc.cy;
    const double A = dx * dx + dy * dy;
    if (A == 0)
        return std::nullopt;
    const double B = 2 * (fx * dx + fy * dy);
    const double C = fx * fx + fy * fy - arc.radius * arc.radius;
    const double disc = B * B - 4 * A * C;
    if (disc < 0)
        return std::nullopt;
    const double s = std::sqrt(disc);
    const double t1 = (-B - s) / (2 * A), t2 = (-B + s) / (2 * A);
    const double x1 = line.x0 + t1 * dx, y1 = line.y0 + t1 * dy;
    const double x2 = line.x0 + t2 * dx, y2 = line.y0 + t2 * dy;
    if (std::hypot(x1 - nearX, y1 - nearY) <= std::hypot(x2 - nearX, y2 - nearY))
        return std::make_pair(x1, y1);
    return std::make_pair(x2, y2);
}

// Shifted copy of a piece at offset d; nullopt when an arc collapses.
std::optional<Piece> Shift(const Piece& p, double d)
{
    Piece q = p;
    if (p.radius == 0.0) {
        const double len = std::hypot(p.x1 - p.x0, p.y1 - p.y0);
        if (len == 0)
            return std::nullopt;
        const double nx = (p.y1 - p.y0) / len, ny = -(p.x1 - p.x0) / len;
        q.x0 += d * nx;
        q.y0 += d * ny;
        q.x1 += d * nx;
        q.y1 += d * ny;
        return q;
    }
    // Centre right (r > 0): moving right brings the arc nearer the centre.
    const double r = p.radius - d;
    if (r * p.radius <= 0)
        return std::nullopt;
    const double scale = std::abs(r) / std::abs(p.radius);
    q.radius = r;
    q.x0 = p.cx + (p.x0 - p.cx) * scale;
    q.y0 = p.cy + (p.y0 - p.cy) * scale;
    q.x1 = p.cx + (p.x1 - p.cx) * scale;
    q.y1 = p.cy + (p.y1 - p.cy) * scale;
    return q;
}

// Joins a and b at their meeting point; false when they cannot meet (then a
// straight connector is needed).
bool Join(Piece& a, Piece& b)
{
    if (std::hypot(a.x1 - b.x0, a.y1 - b.y0) <= kJoinTolerance) {
        b.x0 = a.x1;
        b.y0 = a.y1;
        return true;
    }
    std::optional<std::pair<double, double>> at;
    const double mx = 0.5 * (a.x1 + b.x0), my = 0.5 * (a.y1 + b.y0);
    if (a.radius == 0 && b.radius == 0)
        at = LineLine(a, b);
    else if (a.radius == 0)
        at = LineCircle(a, b, mx, my);
    else if (b.radius == 0)
        at = LineCircle(b, a, mx, my);
    if (!at)
        return false;
    a.x1 = b.x0 = at->first;
    a.y1 = b.y0 = at->second;
    return true;
}

// Whether a trimmed piece no longer runs the way its shifted source ran (its
// chord turned round or vanished).
bool Collapsed(const Piece& trimmed, const Piece& shifted)
{
    const double dx = trimmed.x1 - trimmed.x0, dy = trimmed.y1 - trimmed.y0;
    const double ox = shifted.x1 - shifted.x0, oy = shifted.y1 - shifted.y0;
    return dx * ox + dy * oy <= 0;
}

} // namespace polyseg_geometry

using namespace polyseg_geometry;

std::int32_t Context::ComputePolysegRec(std::int32_t record, std::int32_t, double, double& station, double& length,
                                        std::int32_t& handle)
{
    const Record* r = LiveRecord(record);
    if (!r)
        return kInvalidRecord;
    Polyseg poly;
    if (r->kind == kSet) {
        struct Vertex
        {
            double x, y, z;
        };
        const auto point = [&](std::int32_t number, Vertex& v) {
            const Record* p = LivePoint(std::abs(number));
            if (!p)
                return false;
            v = {p->coords[0], p->coords[1], p->coords[2] == kNoElevation ? 0.0 : p->coords[2]};
            return true;
        };
        const auto& e = r->elements;
        std::optional<Vertex> previous;
        for (std::size_t i = 0; i < e.size(); ++i) {
            Vertex v{};
            if (!point(e[i], v))
                return kInvalidPoint;
            if (e[i] < 0) {
                // A centre: the arc runs from the previous vertex to the next one.
                Vertex end{};
                if (!previous || i + 1 >= e.size() || e[i + 1] < 0 || !point(e[i + 1], end))
                    continue;
                Piece piece{previous->x, previous->y, previous->z, end.x, end.y, end.z};
                const double radius = std::hypot(previous->x - v.x, previous->y - v.y);
                const int side = SideOf(previous->x, previous->y, end.x, end.y, v.x, v.y);
                piece.radius = side < 0 ? -radius : radius;
                piece.cx = v.x;
                piece.cy = v.y;
                if (radius > 0)
                    poly.pieces.push_back(piece);
                previous = end;
                ++i;
                continue;
            }
            if (previous)
                poly.pieces.push_back(Piece{previous->x, previous->y, previous->z, v.x, v.y, v.z});
            previous = v;
        }
    } else if (r->kind == kPline) {
        const double z = r->reals[1] == kNoElevation ? 0.0 : r->reals[1];
        for (std::size_t i = 2; i + 1 < r->coords.size(); i += 2)
            poly.pieces.push_back(Piece{r->coords[i - 2], r->coords[i - 1], z, r->coords[i], r->coords[i + 1], z});
    } else {
        return kWrongRecordKind;
    }
    poly.station = r->reals[0];
    station = poly.station;
    length = 0.0;
    for (const Piece& p : poly.pieces)
        length += PieceLength(p);
    handle = ++m_nextPolyseg;
    m_polysegs.emplace(handle, std::move(poly));
    return kOk;
}

std::int32_t Context::NewPolyseg(std::int32_t& handle)
{
    handle = ++m_nextPolyseg;
    m_polysegs.emplace(handle, Polyseg{});
    return kOk;
}

std::int32_t Context::AddLine2Polyseg(std::int32_t handle, std::int32_t, std::int32_t, double x1, double y1,
                                      double z1, double x2, double y2, double z2)
{
    const auto it = m_polysegs.find(handle);
    if (it == m_polysegs.end())
        return kInvalidArgument;
    it->second.pieces.push_back(Piece{x1, y1, z1, x2, y2, z2});
    return kOk;
}

std::int32_t Context::DeletePolyseg(std::int32_t handle)
{
    return m_polysegs.erase(handle) == 1 ? kOk : kInvalidArgument;
}

std::int32_t Context::StationPolyseg(double station, std::int32_t handle, double& endStation)
{
    const auto it = m_polysegs.find(handle);
    if (it == m_polysegs.end())
        return kInvalidArgument;
    it->second.station = station;
    endStation = station;
    for (const Piece& p : it->second.pieces)
        endStation += PieceLength(p);
    return kOk;
}

std::int32_t Context::LocateStationOnPolyseg(std::int32_t handle, double station, std::int32_t& piece, double& x,
                                             double& y, double& z, double& fraction, double& a, double& b) const
{
    const auto it = m_polysegs.find(handle);
    if (it == m_polysegs.end())
        return kInvalidArgument;
    const auto& pieces = it->second.pieces;
    if (pieces.empty())
        return kInvalidIndex;
    double along = station - it->second.station;
    std::size_t i = 0;
    for (; i + 1 < pieces.size(); ++i) {
        const double len = PieceLength(pieces[i]);
        if (along <= len)
            break;
        along -= len;
    }
    const Piece& p = pieces[i];
    const double len = PieceLength(p);
    fraction = len > 0 ? std::clamp(along / len, 0.0, 1.0) : 0.0;
    piece = static_cast<std::int32_t>(i) + 1;
    z = p.z0 + (p.z1 - p.z0) * fraction;
    double ux = 0, uy = 0;
    if (p.radius == 0.0) {
        x = p.x0 + (p.x1 - p.x0) * fraction;
        y = p.y0 + (p.y1 - p.y0) * fraction;
        Direction(p, false, ux, uy);
    } else {
        const double angle = std::atan2(p.y0 - p.cy, p.x0 - p.cx) + Sweep(p) * fraction;
        const double r = std::abs(p.radius);
        x = p.cx + r * std::cos(angle);
        y = p.cy + r * std::sin(angle);
        Piece at = p;
        at.x0 = x;
        at.y0 = y;
        Direction(at, false, ux, uy);
    }
    // Right of travel.
    a = uy;
    b = -ux;
    return kOk;
}

std::int32_t Context::IsPolysegClosed(std::int32_t handle, std::int32_t& closed) const
{
    const auto it = m_polysegs.find(handle);
    if (it == m_polysegs.end())
        return kInvalidArgument;
    const auto& pieces = it->second.pieces;
    closed = !pieces.empty() &&
             std::hypot(pieces.back().x1 - pieces.front().x0, pieces.back().y1 - pieces.front().y0) <= 1e-6;
    return kOk;
}

std::int32_t Context::AreaOfPolyseg(std::int32_t handle, double& area) const
{
    const auto it = m_polysegs.find(handle);
    if (it == m_polysegs.end())
        return kInvalidArgument;
    double twice = 0.0;
    for (const Piece& p : it->second.pieces) {
        twice += p.x0 * p.y1 - p.x1 * p.y0;
        if (p.radius != 0.0) {
            // The circular segment between chord and arc.
            const double theta = std::abs(Sweep(p));
            const double segment = 0.5 * p.radius * p.radius * (theta - std::sin(theta));
            twice += 2.0 * (Sweep(p) > 0 ? segment : -segment);
        }
    }
    area = std::abs(0.5 * twice);
    return kOk;
}

std::int32_t Context::OffsetPolyseg(std::int32_t handle, double offset, std::int32_t& result)
{
    const auto it = m_polysegs.find(handle);
    if (it == m_polysegs.end())
        return kInvalidArgument;
    // Shifted pieces with their untrimmed form, for the collapse test.
    std::vector<Piece> shifted;
    for (const Piece& p : it->second.pieces) {
        if (auto q = Shift(p, offset))
            shifted.push_back(*q);
    }
    // The shifted pieces that stay: those left when the chain is joined again
    // after dropping its first collapsed piece until none collapses, found in
    // one pass instead of a pass per piece dropped. A joined piece depends on
    // the piece before it (its start) and the next one (its end) only. The
    // pieces kept so far are held with their start joined and their end as
    // shifted: each new piece ends the last of them, and when that one
    // collapses it is the first collapsed piece of the chain, so it goes and
    // the one before it meets the new piece.
    std::vector<std::pair<Piece, std::size_t>> kept; // and the index of its shifted source
    const auto collapsed = [&](const Piece& joined, std::size_t source) { return Collapsed(joined, shifted[source]); };
    for (std::size_t i = 0; i < shifted.size(); ++i) {
        Piece next = shifted[i];
        while (!kept.empty()) {
            Piece last = kept.back().first;
            Join(last, next);
            if (!collapsed(last, kept.back().second))
                break;
            kept.pop_back();
            next = shifted[i];
        }
        kept.emplace_back(next, i);
    }
    // The last piece keeps its end as shifted.
    while (kept.size() > 1 && collapsed(kept.back().first, kept.back().second))
        kept.pop_back();
    // The chain of the pieces kept, with a straight connector where two cannot meet.
    std::vector<Piece> out;
    for (const auto& entry : kept) {
        Piece next = shifted[entry.second];
        if (!out.empty() && !Join(out.back(), next)) {
            const Piece& last = out.back();
            out.push_back(Piece{last.x1, last.y1, last.z1, next.x0, next.y0, next.z0});
        }
        out.push_back(next);
    }
    Polyseg poly;
    poly.pieces = std::move(out);
    poly.station = it->second.station;
    result = ++m_nextPolyseg;
    m_polysegs.emplace(result, std::move(poly));
    return kOk;
}

std::int32_t Context::PolysegToRec(std::int32_t handle, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                   std::int32_t, std::int32_t type, std::int32_t info7, std::int32_t layer,
                                   std::int32_t info3, std::int32_t info4, std::int32_t& record)
{
    record = 0;
    const auto it = m_polysegs.find(handle);
    if (it == m_polysegs.end())
        return kInvalidArgument;
    if (!ValidLayer(layer))
        return kInvalidLayer;
    const auto& pieces = it->second.pieces;
    if (pieces.empty())
        return kInvalidIndex;
    const std::int32_t view = 0;
    if (type == kPline) {
        std::vector<double> pairs{pieces.front().x0, pieces.front().y0};
        for (const Piece& p : pieces)
            pairs.insert(pairs.end(), {p.x1, p.y1});
        const std::int32_t status =
            NewPlineRec(layer, view, static_cast<std::int32_t>(pairs.size() / 2), pairs.data(), record);
        if (status != kOk)
            return status;
    } else if (type == kSet) {
        std::size_t needed = pieces.size() + 2;
        for (const Piece& p : pieces)
            needed += p.radius != 0.0;
        if (static_cast<std::int64_t>(m_live) + static_cast<std::int64_t>(needed) > m_model.settings.maxObjects[0])
            return kTooManyObjects;
        std::vector<std::int32_t> numbers;
        std::int32_t number = 0, pointRecord = 0;
        AddPoint(pieces.front().x0, pieces.front().y0, pieces.front().z0, layer, view, std::string(), number,
                 pointRecord);
        numbers.push_back(number);
        for (const Piece& p : pieces) {
            if (p.radius != 0.0) {
                AddPoint(p.cx, p.cy, p.z0, layer, view, "RP", number, pointRecord);
                m_model.records[static_cast<std::size_t>(pointRecord) - 1].info7 = 0;
                numbers.push_back(-number);
            }
            AddPoint(p.x1, p.y1, p.z1, layer, view, std::string(), number, pointRecord);
            numbers.push_back(number);
        }
        const std::int32_t status =
            NewSetRec(layer, view, static_cast<std::int32_t>(numbers.size()), numbers.data(), record);
        if (status != kOk)
            return status;
    } else {
        return kNotSupported;
    }
    Record& r = m_model.records[static_cast<std::size_t>(record) - 1];
    r.colour = info3;
    r.info4 = info4;
    r.info7 = info7;
    r.reals[0] = it->second.station;
    return kOk;
}

} // namespace Vyk::drawing_engine
