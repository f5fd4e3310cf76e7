/*
 * Splits a rectangle into an abstract base, which holds the four edges and the shared operations,
 * and two concrete classes that fix the direction of y. The base calls Width, Height,
 * NormalizeRect and DeflateSides virtually, so one routine such as DeflatePercent serves both. A
 * default-built rectangle is null, and an operation that finds no overlap returns that same state.
 */
#pragma once
// Rectangles of doubles: CRealRect has its y axis down (top is the smaller
// y, as on a screen), CRealRectPosUp its y axis up (top is the larger y, as
// in map coordinates). All archive as version 1 and the four values.
#include "core/serializable.h"

class CRealRectBase : public Vyk::ISerializable
{
public:
    CRealRectBase() = default;
    CRealRectBase(double l, double t, double r, double b) : left(l), top(t), right(r), bottom(b) {}

    void serialize_to(Vyk::IArchive& archive, unsigned flags = 0) const override;
    void serialize_from(Vyk::IArchive& archive) override;

    // Signed: a rectangle whose edges are in swapped order reports a negative height or width
    // until NormalizeRect runs.
    virtual double Height() const = 0;
    virtual double Width() const = 0;
    virtual void CenterPoint(double& x, double& y) const = 0;
    virtual bool PtInRect(double x, double y) const = 0;
    virtual void DeflatePercent(int p);
    virtual void DeflatePercent(int px, int py);
    // Takes the total reduction per axis and passes it to DeflateSides, where each side moves by
    // half.
    virtual void Deflate(double dx, double dy);
    virtual void NormalizeRect() = 0;
    virtual void DeflateSides(double dx, double dy) = 0;

    void SetRectEmpty() { left = top = right = bottom = 0.0; }
    // Stores the edges as given, without putting them in order.
    void SetRect(double l, double t, double r, double b);
    bool operator==(const CRealRectBase& other) const;
    bool Assign(const CRealRectBase& other);
    bool IsRectNull() const;
    bool IsValid() const;
    double GetAspect() const;
    void Round();
    void OffsetX(double dx);
    void OffsetY(double dy);
    void SetHorizontalKeepAspect(double newLeft, double newRight);
    void SetVerticalKeepAspect(double newTop, double newBottom);

    // The edges are public and may be changed directly; size, centre and aspect are worked out
    // from them on each call.
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

protected:
    // Copying is protected here so that a rectangle cannot be copied through a base reference,
    // which would mix the two y directions unnoticed. The derived classes make it public for their
    // own type, and Assign is the explicit way to copy edges across.
    CRealRectBase(const CRealRectBase&) = default;
    CRealRectBase& operator=(const CRealRectBase&) = default;
};

class CRealRect : public CRealRectBase
{
public:
    using CRealRectBase::CRealRectBase;
    CRealRect(const CRealRect&) = default;
    CRealRect& operator=(const CRealRect&) = default;

    double Height() const override { return bottom - top; }
    double Width() const override { return right - left; }
    void CenterPoint(double& x, double& y) const override;
    bool PtInRect(double x, double y) const override;
    void NormalizeRect() override;
    void DeflateSides(double dx, double dy) override;
    virtual CRealRect Intersection(const CRealRect& other) const;
};

class CRealRectPosUp : public CRealRectBase
{
public:
    using CRealRectBase::CRealRectBase;
    CRealRectPosUp(const CRealRectPosUp&) = default;
    CRealRectPosUp& operator=(const CRealRectPosUp&) = default;

    double Height() const override { return top - bottom; }
    double Width() const override { return right - left; }
    void CenterPoint(double& x, double& y) const override;
    bool PtInRect(double x, double y) const override;
    void NormalizeRect() override;
    void DeflateSides(double dx, double dy) override;
    // Both forms resize about the present centre; the single value makes a square.
    virtual void SetSize(double w, double h);
    virtual void SetSize(double s) { SetSize(s, s); }
    virtual CRealRectPosUp Intersection(const CRealRectPosUp& other) const;
    // Returns false and leaves out alone when there is no overlap.
    virtual bool IntersectRect(const CRealRectPosUp& other, CRealRectPosUp& out) const;

    // Grows to include the point; the null rectangle becomes the point.
    void Extend(double x, double y);
    void Extend(const CRealRectBase& r);
};
