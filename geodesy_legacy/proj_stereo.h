#pragma once
// Stereographic (oblique on the Gauss conformal sphere, north and south
// polar), the RD grid (oblique stereographic refined by the pseudo-RD to RD
// functions of an outside library), the local tangent plane, the New Zealand
// Map Grid and the spherical Plate Carree / equirectangular projections.
#include "geodesy_legacy/projection.h"
#include "platform/kernel/dynamic_library.h"

#include <memory>

class CConformalSphere;

class ProjStereo : public CProjection
{
public:
    explicit ProjStereo(const CEllipsoid* ellipsoid);
    ~ProjStereo() override;

    // Non-zero: polar aspect by its sign, the origin at that pole; 0 ignored.
    void SetStandardParallel(double parallel);
    void Setup() override;
    const char* GetName() const override;
    std::int32_t IsConformal() const override { return 1; }
    CGridPoint& Forward(const CGeographicPoint& in, CGridPoint& out) const override;
    CGeographicPoint& Inverse(const CGridPoint& in, CGeographicPoint& out) const override;
    double GetConvergence(const CGeographicPoint& point) const override;
    // k0 at exactly a pole of a polar aspect.
    double GetPointScale(const CGeographicPoint& point) const override;
    std::ostream& Describe(std::ostream& out) const override;

    // 0 oblique, 1 north polar, 2 south polar.
    std::int32_t m_aspect = 0;
    double m_latC = 0.0;

protected:
    // The unrefined mapping.
    void StereoForward(double lat, double lon, double& easting, double& northing) const;
    void StereoInverse(double easting, double northing, double& lat, double& lon) const;

    double m_e;
    double m_chi0 = 0.0;
    std::unique_ptr<CConformalSphere> m_sphere;
    double m_sinChi0 = 0.0;
    double m_cosChi0 = 0.0;
    double m_Rp = 0.0;
};

class ProjRDNAPTRANS : public ProjStereo
{
public:
    using Transform = void (*)(double x, double y, double* xOut, double* yOut);

    // Loads RDNAPTRANS2004 from the program's folder or data folders 23 and
    // 25; without it the projection is the plain oblique stereographic.
    explicit ProjRDNAPTRANS(const CEllipsoid* ellipsoid);
    ~ProjRDNAPTRANS() override;

    // The pseudo-RD to RD step (forward) or back; nothing without the function.
    void ApplyCorrectionGrid(CGridPoint& point, bool forward) const override;
    CGridPoint& Forward(const CGeographicPoint& in, CGridPoint& out) const override;
    CGeographicPoint& Inverse(const CGridPoint& in, CGeographicPoint& out) const override;

    bool HasLibrary() const { return m_library.IsOpen(); }

private:
    vyk::kernel::DynamicLibrary m_library;
    Transform m_bessel2rd = nullptr;
    Transform m_rd2bessel = nullptr;
    Transform m_pseudord2rd = nullptr;
    Transform m_rd2pseudord = nullptr;
};

// Opens "X.so" for a library name "X.dll" from the program's folder or data
// folders 23 and 25 (absolute paths only), logging the load or the miss.
vyk::kernel::DynamicLibrary LoadProductLibrary(const char* dllName);

class ProjTangent : public CProjection
{
public:
    ProjTangent(const CEllipsoid* ellipsoid, double height, double orientation);

    void Setup() override;
    const char* GetName() const override { return "Tangent Plane"; }
    CGridPoint& Forward(const CGeographicPoint& in, CGridPoint& out) const override;
    CGeographicPoint& Inverse(const CGridPoint& in, CGeographicPoint& out) const override;
    double GetConvergence(const CGeographicPoint&) const override { return m_theta; }
    // Writes k0, k0, theta, 0, theta, 0; returns 243.
    std::uint32_t ComputeScaleAndConvergence(std::uint32_t mode, const CGridPoint& p1, const CGridPoint& p2,
                                             double* lineScale, double* crossScale, double* convergence1,
                                             double* arcToChord1, double* convergence2,
                                             double* arcToChord2) const override;
    double GetLineScale(const CGridPoint&, const CGridPoint&) const override { return m_scaleFactor; }
    double GetPointScale(const CGeographicPoint&) const override { return m_scaleFactor; }
    std::ostream& Describe(std::ostream& out) const override;

    double m_h0;
    double m_theta;

private:
    double m_sinTheta = 0.0;
    double m_cosTheta = 1.0;
    double m_east[3] = {};
    double m_north[3] = {};
    double m_up[3] = {};
    double m_X0 = 0.0;
    double m_Y0 = 0.0;
    double m_Z0 = 0.0;
};

class ProjNZMG : public CProjection
{
public:
    explicit ProjNZMG(const CEllipsoid* ellipsoid) : CProjection(ellipsoid) {}

    const char* GetName() const override { return "New Zealand Map Grid"; }
    std::int32_t IsConformal() const override { return 1; }
    CGridPoint& Forward(const CGeographicPoint& in, CGridPoint& out) const override;
    CGeographicPoint& Inverse(const CGridPoint& in, CGeographicPoint& out) const override;

    void GeographicToGrid(double lat, double lon, double& easting, double& northing) const;
    void GridToGeographic(double easting, double northing, double& lat, double& lon) const;
};

class ProjRectangular : public CProjection
{
public:
    explicit ProjRectangular(const CEllipsoid* ellipsoid);

    // 0 or |parallel| >= pi/2: Plate Carree; otherwise equirectangular.
    void SetStandardParallel(double parallel);
    // Only a positive radius is taken.
    void SetRadius(double radius);
    void Setup() override;
    const char* GetName() const override;
    CGridPoint& Forward(const CGeographicPoint& in, CGridPoint& out) const override;
    CGeographicPoint& Inverse(const CGridPoint& in, CGeographicPoint& out) const override;
    double GetConvergence(const CGeographicPoint&) const override { return 0.0; }
    std::ostream& Describe(std::ostream& out) const override;

    double GetRadius() const { return m_R; }
    double GetCosParallel() const { return m_cosLat1; }

    std::int32_t m_variant = 0;

private:
    double m_R = 6371000.0;
    double m_lat1 = 0.0;
    double m_cosLat1 = 1.0;
    double m_Rk0 = 0.0;
    double m_Rk0CosLat1 = 0.0;
};
