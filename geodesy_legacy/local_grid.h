/*
 * Declares a projection that puts a plane transformation behind another projection, so that code
 * working with CProjection can use site coordinates like any other grid. The definition is entered
 * in pairs, SetLocalPoint with SetGlobalPoint or SetLocalPoints with SetGlobalPoints, local side
 * first, followed by Setup. The conversions are const and read only the stored points and the
 * values derived by Setup.
 */
#pragma once
// A plane similarity (translation, rotation, separate easting, northing and
// height scales) between a wrapped projection's grid and a local site grid,
// set up from a point and azimuth or from two common points.
#include "geodesy_legacy/projection.h"

#include <memory>

class CLocalGrid : public CProjection
{
public:
    // Leaves the wrapped projection null: Forward and Inverse then return zeros, while the plane
    // conversions still work.
    explicit CLocalGrid(const CEllipsoid* ellipsoid);
    // Takes ownership; the ellipsoid is the projection's (none for null).
    explicit CLocalGrid(CProjection* projection);
    ~CLocalGrid() override;

    void Reset();
    void SetLocalPoint(double e, double n, double h, double azimuth, double scaleE, double scaleN, double scaleH);
    void SetLocalPoint(double e, double n, double h, double azimuth, double scale);
    void SetGlobalPoint(double e, double n, double h, double azimuth, double divisorE, double divisorN,
                        double divisorH);
    void SetGlobalPoint(double e, double n, double h, double azimuth, double divisor);
    void SetLocalPoints(double e1, double n1, double h1, double e2, double n2, double h2);
    void SetGlobalPoints(double e1, double n1, double h1, double e2, double n2, double h2);

    // Needed after a pair of setters; only Reset calls it by itself.
    void Setup() override;
    const char* GetName() const override;
    std::int32_t IsConformal() const override { return m_wrapped ? m_wrapped->IsConformal() : 0; }
    std::int32_t IsLocalGrid() const override { return 1; }
    CGridPoint& Forward(const CGeographicPoint& in, CGridPoint& out) const override;
    CGeographicPoint& Inverse(const CGridPoint& in, CGeographicPoint& out) const override;
    // Both plane conversions change the given point in place and return it.
    CGridPoint& GridToLocal(CGridPoint& point) const override;
    CGridPoint& LocalToGrid(CGridPoint& point) const override;
    double GetConvergence(const CGeographicPoint& point) const override;
    std::uint32_t ComputeScaleAndConvergence(std::uint32_t mode, const CGridPoint& p1, const CGridPoint& p2,
                                             double* lineScale, double* crossScale, double* convergence1,
                                             double* arcToChord1, double* convergence2,
                                             double* arcToChord2) const override;
    double GetLineScale(const CGridPoint& p1, const CGridPoint& p2) const override;
    double GetPointScale(const CGeographicPoint& point) const override;
    std::ostream& Describe(std::ostream& out) const override;

    // Point 1, point 2 (along the azimuth at the distance), distance,
    // azimuth, rotation and the three scales.
    void GetLocalDefinition(double point1[3], double point2[3], double& distance, double& azimuth, double& rotation,
                            double& scaleE, double& scaleN, double& scaleH) const;
    void GetGlobalDefinition(double point1[3], double point2[3], double& distance, double& azimuth, double& rotation,
                             double& scaleE, double& scaleN, double& scaleH) const;
    // Plain coordinate versions without a point object; the arguments are both input and output.
    void GlobalToLocalXYZ(double& e, double& n, double& h) const;
    void LocalToGlobalXYZ(double& e, double& n, double& h) const;

    const CProjection* GetWrapped() const { return m_wrapped.get(); }
    double GetMeanScale() const { return m_meanScale; }
    double GetRotation() const { return m_theta; }
    double GetScaleE() const { return m_scaleE; }
    double GetScaleN() const { return m_scaleN; }
    double GetScaleH() const { return m_scaleH; }

    // 0 none, 1 point and azimuth, 2 two common points.
    std::int32_t m_kind = 0;

private:
    // Easting, northing and height of the fixed point in the local grid; m_global holds the same
    // point in the wrapped grid.
    double m_local[3] = {};
    double m_global[3] = {};
    // Distance and azimuth from point 1 to point 2; the distance stays zero in the point and
    // azimuth case.
    double m_localDistance = 0.0;
    double m_localAzimuth = 0.0;
    // Global azimuth minus local azimuth, in radians.
    double m_theta = 0.0;
    double m_globalDistance = 0.0;
    double m_globalAzimuth = 0.0;
    double m_globalRotation = 0.0;
    // Local length per global length for each axis, so going to the local grid multiplies. Between
    // SetLocalPoints and SetGlobalPoints they hold plain local differences.
    double m_scaleN = 1.0;
    double m_scaleE = 1.0;
    double m_scaleH = 1.0;
    // The members from here to m_meanScale are derived by Setup and are out of date after a setter
    // until it runs.
    double m_invScaleN = 1.0;
    double m_invScaleE = 1.0;
    double m_invScaleH = 1.0;
    double m_sinTheta = 0.0;
    double m_cosTheta = 1.0;
    double m_meanScale = 1.0;
    // Owned, and deleted together with this object; may be null.
    std::unique_ptr<CProjection> m_wrapped;
};
