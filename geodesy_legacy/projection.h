#pragma once
// Map projections of the older library: the grid point, the abstract
// projection with its numeric queries, and the process-wide default
// projection. Forward, Inverse, GetConvergence and GetPointScale allocate
// nothing and throw nothing; every constant is derived in Setup, which runs
// once after the parameters are set.
#include "geodesy_legacy/geo_points.h"

#include <cstdint>
#include <memory>
#include <numbers>
#include <ostream>

inline constexpr double kProjPi = std::numbers::pi;
inline constexpr double kProjHalfPi = std::numbers::pi / 2.0;
inline constexpr double kProjDegPerRad = 57.29577951308232;

class CProjection;
class CCorrectionGrid;

class CGridPoint : public CNamedPoint
{
public:
    // Zeros, the default ellipsoid and the default projection.
    CGridPoint();
    CGridPoint(double easting, double northing, double height);
    explicit CGridPoint(const CEllipsoid* ellipsoid);
    explicit CGridPoint(const CProjection* projection);
    CGridPoint(const CGridPoint&) = default;
    CGridPoint& operator=(const CGridPoint&) = default;
    // Forward of the default projection; the point takes the source's ellipsoid.
    explicit CGridPoint(const CGeographicPoint& point);
    // Forward of this point's own projection, which it keeps.
    CGridPoint& operator=(const CGeographicPoint& point);

    void Set(double easting, double northing, double height, const CProjection* projection);
    void SetProjection(const CProjection* projection) { m_pProjection = projection; }
    const CProjection* GetProjection() const { return m_pProjection; }
    void ApplyCorrectionGrid(bool forward);

    double Northing = 0.0;
    double Easting = 0.0;
    double Height = 0.0;

private:
    const CProjection* m_pProjection = nullptr;
};

std::ostream& operator<<(std::ostream& out, const CGridPoint& point);

class CProjection
{
public:
    explicit CProjection(const CEllipsoid* ellipsoid);
    CProjection(const CProjection&) = delete;
    CProjection& operator=(const CProjection&) = delete;
    virtual ~CProjection();

    virtual void Reserved1(void*) {}
    virtual void Setup() {}
    virtual const char* GetName() const = 0;
    virtual std::int32_t GetZone() const { return -999; }
    virtual std::int32_t IsConformal() const { return 0; }
    virtual std::int32_t IsLocalGrid() const { return 0; }
    // Nothing without a loaded correction grid; otherwise applies (forward)
    // or removes it on the point's easting and northing.
    virtual void ApplyCorrectionGrid(CGridPoint& point, bool forward) const;
    virtual CGridPoint& Forward(const CGeographicPoint& in, CGridPoint& out) const = 0;
    virtual CGeographicPoint& Inverse(const CGridPoint& in, CGeographicPoint& out) const = 0;
    virtual CGridPoint& GridToLocal(CGridPoint& point) const { return point; }
    virtual CGridPoint& LocalToGrid(CGridPoint& point) const { return point; }
    // Numeric: from a second point 6 m further north.
    virtual double GetConvergence(const CGeographicPoint& point) const;
    // Mode bits: 0x01 line scale, 0x02 scale across the line, 0x10 convergence
    // at P1, 0x20 and the arc-to-chord correction there, 0x80 both at P2.
    // Returns the bits of what was written; 0 for identical points.
    virtual std::uint32_t ComputeScaleAndConvergence(std::uint32_t mode, const CGridPoint& p1, const CGridPoint& p2,
                                                     double* lineScale, double* crossScale, double* convergence1,
                                                     double* arcToChord1, double* convergence2,
                                                     double* arcToChord2) const;
    // The base form's line scale (1.0 when nothing was computed).
    virtual double GetLineScale(const CGridPoint& p1, const CGridPoint& p2) const;
    // Numeric: over 200 m of meridian through the point.
    virtual double GetPointScale(const CGeographicPoint& point) const;
    virtual std::ostream& Describe(std::ostream& out) const;

    static std::ostream& WriteTo(std::ostream& out, const CProjection& projection) { return projection.Describe(out); }

    // Takes ownership; null removes the grid.
    void SetCorrectionGrid(std::unique_ptr<CCorrectionGrid> grid);
    const CCorrectionGrid* GetCorrectionGrid() const { return m_pCorrectionGrid.get(); }
    const CEllipsoid* GetEllipsoid() const { return m_pEllipsoid; }

    double m_lat0 = 0.0;
    double m_lon0 = 0.0;
    double m_falseEasting = 0.0;
    double m_falseNorthing = 0.0;
    double m_scaleFactor = 1.0;

protected:
    // The non-virtual forms every class but the tangent plane and the local
    // grid answer with.
    std::uint32_t BaseScaleAndConvergence(std::uint32_t mode, const CGridPoint& p1, const CGridPoint& p2,
                                          double* lineScale, double* crossScale, double* convergence1,
                                          double* arcToChord1, double* convergence2, double* arcToChord2) const;
    // lambda - lambda0 brought once into [-pi, pi].
    double DeltaLambda(double longitude) const;
    // The grid point's fields and this projection, then the correction grid.
    CGridPoint& FinishForward(double easting, double northing, double height, CGridPoint& out) const;
    // The input's position without the correction grid.
    void StartInverse(const CGridPoint& in, double& easting, double& northing) const;
    // Latitude, longitude (longitude rule) and height.
    static CGeographicPoint& FinishInverse(double latitude, double longitude, double height, CGeographicPoint& out);

    std::unique_ptr<CCorrectionGrid> m_pCorrectionGrid;
    const CEllipsoid* m_pEllipsoid;
};

std::ostream& operator<<(std::ostream& out, const CProjection& projection);

// The projection a grid point receives when none is given; owned by the global.
extern CProjection* g_DefaultProjection;
// Installs it when none is set: true; otherwise false (the caller keeps it).
bool InitDefaultProjection(CProjection* projection);
// Deletes the current default and installs this one; true.
bool SetDefaultProjection(CProjection* projection);
void ReleaseDefaultProjection();
