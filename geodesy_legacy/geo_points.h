#pragma once
// Position values of the older library: a named point bound to an ellipsoid,
// geocentric (X, Y, Z in the ellipsoid's unit) or geographic (latitude and
// longitude in radians, height). Names are heap copies owned by the point;
// the ellipsoid is not owned. Converting between the forms copies the name
// (null stays null) and so allocates nothing for unnamed points. Each type
// writes a labelled description of itself to a stream; FormatDmsText formats
// one angle.
#include "geodesy_legacy/ellipsoid.h"

#include <cstddef>
#include <memory>
#include <ostream>

class CNamedPoint
{
public:
    // No name, the default ellipsoid.
    CNamedPoint();
    explicit CNamedPoint(const CEllipsoid* ellipsoid) : m_pEllipsoid(ellipsoid) {}
    CNamedPoint(const CNamedPoint& other);
    CNamedPoint& operator=(const CNamedPoint& other);
    ~CNamedPoint() = default;

    // Name and ellipsoid both set.
    bool IsValid() const { return m_name && m_pEllipsoid; }
    void SetEllipsoid(const CEllipsoid* ellipsoid) { m_pEllipsoid = ellipsoid; }
    const CEllipsoid* GetEllipsoid() const { return m_pEllipsoid; }
    // A copy of the text; null clears the name.
    void SetName(const char* name);
    // Null when the point has no name.
    const char* GetName() const { return m_name.get(); }

protected:
    void CopyName(const CNamedPoint& other);

private:
    std::unique_ptr<char[]> m_name;
    const CEllipsoid* m_pEllipsoid = nullptr;
};

class CGeographicPoint;
class CGridPoint;

class CGeocentricPoint : public CNamedPoint
{
public:
    CGeocentricPoint() = default;
    CGeocentricPoint(double x, double y, double z) : X(x), Y(y), Z(z) {}
    explicit CGeocentricPoint(const CEllipsoid* ellipsoid) : CNamedPoint(ellipsoid) {}
    CGeocentricPoint(const CGeocentricPoint&) = default;
    CGeocentricPoint& operator=(const CGeocentricPoint&) = default;
    // Through the source's ellipsoid.
    explicit CGeocentricPoint(const CGeographicPoint& point);
    CGeocentricPoint& operator=(const CGeographicPoint& point);

    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
};

class CGeographicPoint : public CNamedPoint
{
public:
    CGeographicPoint() = default;
    // The longitude by the longitude rule (see SetLongitude); one beyond it
    // leaves the longitude 0.
    CGeographicPoint(double latitude, double longitude, double height);
    explicit CGeographicPoint(const CEllipsoid* ellipsoid) : CNamedPoint(ellipsoid) {}
    CGeographicPoint(const CGeographicPoint&) = default;
    CGeographicPoint& operator=(const CGeographicPoint&) = default;
    // Through the source's ellipsoid.
    explicit CGeographicPoint(const CGeocentricPoint& point);
    CGeographicPoint& operator=(const CGeocentricPoint& point);
    // Inverse of the source's projection; takes the source's ellipsoid
    // (defined with the projections).
    explicit CGeographicPoint(const CGridPoint& point);
    CGeographicPoint& operator=(const CGridPoint& point);

    void Set(double latitude, double longitude, double height);
    void Set(double latitude, double longitude, double height, const CEllipsoid* ellipsoid);
    // Within [-pi - 1e-8, pi + 1e-8] stored as it is; above, up to 3 pi, minus
    // 2 pi; below, down to -3 pi, plus 2 pi; any other value (NaN included)
    // is not stored. Returns whether it was stored.
    bool SetLongitude(double longitude);

    // The ellipsoid's ApplyGrid on this point.
    void ApplyEllipsoidGrid(bool forward);
    // Adds (subtracts) the meridian of the ellipsoid when it is not 0.
    void ToGreenwich();
    void FromGreenwich();

    double Latitude = 0.0;
    double Longitude = 0.0;
    double Height = 0.0;
};

// The ellipsoid a point receives when none is given; owned by the global.
extern CEllipsoid* g_DefaultEllipsoid;
// Installs it when none is set: true; otherwise false, nothing changed (the
// caller keeps the ellipsoid).
bool InitDefaultEllipsoid(CEllipsoid* ellipsoid);
// Deletes the current default and installs this one; true.
bool SetDefaultEllipsoid(CEllipsoid* ellipsoid);
// Deletes the default; none afterwards.
void ReleaseDefaultEllipsoid();

// The angle as degrees:minutes:seconds with four decimals of the second.
// Kind 0 bare; 1 with 'N'/'S' (degrees "%2.0f"); 2 with 'E'/'W' ("%3.0f");
// 3 prefix '+'/'-'; 4 prefix ' '/'-'; any other kind prefix '?'. The text is
// cut to the buffer; returns the buffer.
char* FormatDmsText(int kind, double angle, char* buffer, std::size_t bufferSize);

std::ostream& operator<<(std::ostream& out, const CNamedPoint& point);
std::ostream& operator<<(std::ostream& out, const CGeocentricPoint& point);
std::ostream& operator<<(std::ostream& out, const CGeographicPoint& point);
