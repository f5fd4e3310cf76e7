/*
 * Implements rectangle arithmetic in two layers. The base class works on the four edges and calls
 * the virtual Width, Height, NormalizeRect and DeflateSides wherever the direction of y matters;
 * the two derived classes supply these for y down and y up. Edges are stored as given, so
 * containment and intersection expect a rectangle already in order, which NormalizeRect provides.
 * Four zeros stand for the null rectangle, which also reports an empty intersection.
 */
#include "survey/real_rect.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

void CRealRectBase::serialize_to(Vyk::IArchive& archive, unsigned) const
{
    archive.WriteInt32(1);
    archive.WriteDouble(left).WriteDouble(top).WriteDouble(right).WriteDouble(bottom);
}

void CRealRectBase::serialize_from(Vyk::IArchive& archive)
{
    std::int32_t version = 0;
    archive.ReadInt32(version);
    if (version != 1)
        archive.Error(Vyk::ARCHIVE_BAD_SCHEMA, "CRealRect");
    // The four values are read into locals first and reach the rectangle together through SetRect.
    double l, t, r, b;
    archive.ReadDouble(l).ReadDouble(t).ReadDouble(r).ReadDouble(b);
    SetRect(l, t, r, b);
}

// p is the percentage taken off each side. The factor is 0.02 because DeflateSides halves what it
// gets: width 200 with p = 10 passes 40, moves each side by 20 and leaves 160.
void CRealRectBase::DeflatePercent(int p)
{
    Deflate(Width() * static_cast<double>(p) * 0.02, Height() * static_cast<double>(p) * 0.02);
}

void CRealRectBase::DeflatePercent(int px, int py)
{
    Deflate(Width() * static_cast<double>(px) * 0.02, Height() * static_cast<double>(py) * 0.02);
}

void CRealRectBase::Deflate(double dx, double dy)
{
    DeflateSides(dx, dy);
}

void CRealRectBase::SetRect(double l, double t, double r, double b)
{
    left = l;
    top = t;
    right = r;
    bottom = b;
}

bool CRealRectBase::operator==(const CRealRectBase& other) const
{
    return this == &other || (left == other.left && top == other.top && right == other.right &&
                              bottom == other.bottom);
}

// Returns false when the copied rectangle is the null one, although the copy is still made.
bool CRealRectBase::Assign(const CRealRectBase& other)
{
    if (this != &other)
        SetRect(other.left, other.top, other.right, other.bottom);
    return !IsRectNull();
}

bool CRealRectBase::IsRectNull() const
{
    return left == 0.0 && top == 0.0 && right == 0.0 && bottom == 0.0;
}

// Rejects the null rectangle, zero width or height, and edges at or beyond DBL_MAX, which covers
// infinity. Edges in swapped order still pass.
bool CRealRectBase::IsValid() const
{
    if (IsRectNull() || top == bottom || left == right)
        return false;
    for (double v : {left, top, right, bottom}) {
        if (std::fabs(v) >= DBL_MAX)
            return false;
    }
    return true;
}

double CRealRectBase::GetAspect() const
{
    const double w = Width();
    return w == 0.0 ? 0.0 : Height() / w;
}

void CRealRectBase::Round()
{
    // Halves round upwards, towards plus infinity: 2.5 becomes 3 and -2.5 becomes -2.
    left = std::floor(left + 0.5);
    top = std::floor(top + 0.5);
    right = std::floor(right + 0.5);
    bottom = std::floor(bottom + 0.5);
}

void CRealRectBase::OffsetX(double dx)
{
    left += dx;
    right += dx;
}

void CRealRectBase::OffsetY(double dy)
{
    top += dy;
    bottom += dy;
}

void CRealRectBase::SetHorizontalKeepAspect(double newLeft, double newRight)
{
    const double aspect = GetAspect();
    const double cy = top + Height() / 2.0;
    left = newLeft;
    right = newRight;
    const double w = Width();
    top = cy - w * aspect / 2.0;
    bottom = cy + w * aspect / 2.0;
    NormalizeRect();
}

void CRealRectBase::SetVerticalKeepAspect(double newTop, double newBottom)
{
    // Aspect and centre must be taken before top and bottom change. A CRealRect of 0, 0, 100, 50
    // set to top 0 and bottom 100 has aspect 0.5 and centre x 50, so left becomes -50 and right
    // 150.
    const double aspect = GetAspect();
    const double cx = left + Width() / 2.0;
    top = newTop;
    bottom = newBottom;
    const double h = Height();
    left = cx - h / aspect / 2.0;
    right = cx + h / aspect / 2.0;
    NormalizeRect();
}

// y down

void CRealRect::CenterPoint(double& x, double& y) const
{
    x = left + Width() / 2.0;
    y = top + Height() / 2.0;
}

bool CRealRect::PtInRect(double x, double y) const
{
    return left <= x && x <= right && top <= y && y <= bottom;
}

void CRealRect::NormalizeRect()
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

// dx and dy are totals shared by two opposite sides; negative values enlarge the rectangle.
void CRealRect::DeflateSides(double dx, double dy)
{
    left += dx / 2.0;
    right -= dx / 2.0;
    top += dy / 2.0;
    bottom -= dy / 2.0;
}

// The comparisons are strict, so rectangles that merely touch along an edge give the null
// rectangle.
CRealRect CRealRect::Intersection(const CRealRect& other) const
{
    if (left < other.right && other.left < right && bottom > other.top && other.bottom > top)
        return CRealRect(std::max(left, other.left), std::max(top, other.top),
                         std::min(right, other.right), std::min(bottom, other.bottom));
    return CRealRect();
}

// y up

void CRealRectPosUp::CenterPoint(double& x, double& y) const
{
    x = left + Width() / 2.0;
    y = top - Height() / 2.0;
}

bool CRealRectPosUp::PtInRect(double x, double y) const
{
    return left <= x && x <= right && bottom <= y && y <= top;
}

void CRealRectPosUp::NormalizeRect()
{
    if (left > right)
        std::swap(left, right);
    if (bottom > top)
        std::swap(top, bottom);
}

void CRealRectPosUp::DeflateSides(double dx, double dy)
{
    left += dx / 2.0;
    right -= dx / 2.0;
    top -= dy / 2.0;
    bottom += dy / 2.0;
}

void CRealRectPosUp::SetSize(double w, double h)
{
    double cx, cy;
    // The centre has to be read before any edge moves, as it is what the new size is built around.
    CenterPoint(cx, cy);
    left = cx - w / 2.0;
    right = cx + w / 2.0;
    top = cy + h / 2.0;
    bottom = cy - h / 2.0;
}

CRealRectPosUp CRealRectPosUp::Intersection(const CRealRectPosUp& other) const
{
    if (left < other.right && other.left < right && other.top > bottom && top > other.bottom)
        return CRealRectPosUp(std::max(left, other.left), std::min(top, other.top),
                              std::min(right, other.right), std::max(bottom, other.bottom));
    return CRealRectPosUp();
}

bool CRealRectPosUp::IntersectRect(const CRealRectPosUp& other, CRealRectPosUp& out) const
{
    // The result is built apart from out, so out may be one of the two operands, and it keeps its
    // old value when nothing overlaps.
    const CRealRectPosUp result = Intersection(other);
    if (result.IsRectNull())
        return false;
    out = result;
    return true;
}

void CRealRectPosUp::Extend(double x, double y)
{
    if (IsRectNull()) {
        SetRect(x, y, x, y);
        return;
    }
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::max(top, y);
    bottom = std::min(bottom, y);
}

// Two opposite corners are enough, since the point version sorts each by minimum and maximum. For
// the same reason r may have its y axis either way. A null r is skipped so that it does not pull
// in the origin.
void CRealRectPosUp::Extend(const CRealRectBase& r)
{
    if (r.IsRectNull())
        return;
    Extend(r.left, r.top);
    Extend(r.right, r.bottom);
}
