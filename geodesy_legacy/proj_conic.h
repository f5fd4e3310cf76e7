#pragma once
// Lambert conic conformal (one and two standard parallels, with the west
// orientated, Belgian and Michigan forms), Albers equal area and the Lambert
// azimuthal equal area. On a sphere (e = 0) Albers and the azimuthal
// projection take the sphere limits of q, q_p and the authalic latitude.
#include "geodesy_legacy/projection.h"

class ProjLambert1 : public CProjection
{
public:
    // Variant 1 one standard parallel, 2 west orientated.
    ProjLambert1(const CEllipsoid* ellipsoid, std::int32_t variant, double parallel1);

    void Setup() override;
    const char* GetName() const override;
    std::int32_t IsConformal() const override { return 1; }
    CGridPoint& Forward(const CGeographicPoint& in, CGridPoint& out) const override;
    CGeographicPoint& Inverse(const CGridPoint& in, CGeographicPoint& out) const override;
    double GetConvergence(const CGeographicPoint& point) const override;
    std::ostream& Describe(std::ostream& out) const override;

    double GetN() const { return m_n; }

    std::int32_t m_variant;
    double m_lat1;

protected:
    // F and rho0 from n.
    void SetupRadii();

    double m_e;
    double m_n = 0.0;
    double m_F = 0.0;
    double m_rho0 = 0.0;
    double m_thetaC = 0.0;
};

class ProjLambert2 : public ProjLambert1
{
public:
    // Variant 0 plain, 4 Belgium, 5 Michigan.
    ProjLambert2(const CEllipsoid* ellipsoid, std::int32_t variant, double parallel1, double parallel2);

    void Setup() override;
    const char* GetName() const override;
    std::ostream& Describe(std::ostream& out) const override;

    double m_lat2;
};

class ProjAlbers : public CProjection
{
public:
    ProjAlbers(const CEllipsoid* ellipsoid, double parallel1, double parallel2);

    void Setup() override;
    const char* GetName() const override { return "Albers Equal Area"; }
    // Equal standard parallels leave the output as the caller passed it.
    CGridPoint& Forward(const CGeographicPoint& in, CGridPoint& out) const override;
    CGeographicPoint& Inverse(const CGridPoint& in, CGeographicPoint& out) const override;
    std::ostream& Describe(std::ostream& out) const override;

    // q at the pole and q(sin phi); 2 and 2 s on a sphere.
    static double QPole(double e);
    static double Q(double s, double e);

    double m_lat1;
    double m_lat2;

private:
    double m_e;
    double m_qp = 0.0;
    double m_n = 0.0;
    double m_K = 0.0;
    double m_aOverN = 0.0;
    double m_rho0 = 0.0;
};

class ProjLambert : public CProjection
{
public:
    explicit ProjLambert(const CEllipsoid* ellipsoid);

    // The pole rule: oblique below the pole limit, else north or south polar
    // with the latitude set to +-pi/2.
    void SetLatitudeOfOrigin(double lat0);
    void Setup() override;
    const char* GetName() const override { return "Lambert Azimuthal Equal Area"; }
    CGridPoint& Forward(const CGeographicPoint& in, CGridPoint& out) const override;
    CGeographicPoint& Inverse(const CGridPoint& in, CGeographicPoint& out) const override;

    // 0 oblique, 1 north polar, 2 south polar.
    std::int32_t m_aspect = 0;

private:
    double m_e;
    double m_qp = 0.0;
    double m_Rq = 0.0;
    double m_inv2Rq = 0.0;
    double m_D = 0.0;
    double m_sinBeta0 = 0.0;
    double m_cosBeta0 = 1.0;
};
