/*
 * Declares two projections used through the CProjection interface. The constructors store the
 * parameters, Setup derives the private constants from them, and the const conversion methods read
 * those constants. A change to the azimuth, the skew or an inherited parameter therefore reaches
 * the constants only through Setup.
 */
#pragma once
// The conformal cylindrical projections: normal Mercator (scale factor or
// standard parallel) and the Hotine oblique Mercator, variants A and B.
#include "geodesy_legacy/projection.h"

class ProjMercator : public CProjection
{
public:
    explicit ProjMercator(const CEllipsoid* ellipsoid);

    void Setup() override;
    const char* GetName() const override { return "Mercator"; }
    std::int32_t IsConformal() const override { return 1; }
    CGridPoint& Forward(const CGeographicPoint& in, CGridPoint& out) const override;
    CGeographicPoint& Inverse(const CGridPoint& in, CGeographicPoint& out) const override;
    // Meridians map to parallel vertical lines, so grid north and true north agree everywhere.
    double GetConvergence(const CGeographicPoint&) const override { return 0.0; }
    // The mapping's own scale, (R / a) sqrt(1 - e^2 sin^2 phi) / cos phi.
    double GetPointScale(const CGeographicPoint& point) const override;
    std::ostream& Describe(std::ostream& out) const override;

    double GetRadius() const { return m_R; }

private:
    // A length, the semi-major axis times the scale; the 1 is only a placeholder until Setup.
    double m_R = 1.0;
    double m_e;
};

class ProjOblMercator : public CProjection
{
public:
    // Variant 0 (A) or 1 (B).
    ProjOblMercator(const CEllipsoid* ellipsoid, std::int32_t variant, double azimuth, double skew);

    void Setup() override;
    const char* GetName() const override;
    std::int32_t IsConformal() const override { return 1; }
    CGridPoint& Forward(const CGeographicPoint& in, CGridPoint& out) const override;
    CGeographicPoint& Inverse(const CGridPoint& in, CGeographicPoint& out) const override;
    std::ostream& Describe(std::ostream& out) const override;

    double ConformalT(double lat, double sinTerm, double e) const;
    double GetUc() const { return m_uc; }
    double GetAOverB() const { return m_AoverB; }

    std::int32_t m_variant;
    double m_azimuth;
    double m_skew;

private:
    double m_e;
    double m_AoverB = 0.0;
    double m_B = 0.0;
    double m_A = 0.0;
    double m_D = 0.0;
    double m_F = 0.0;
    double m_H = 0.0;
    // Longitude in radians from which Forward and Inverse count, not the m_lon0 that was given.
    double m_lonOrigin = 0.0;
    double m_sinGamma0 = 0.0;
    double m_cosGamma0 = 0.0;
    double m_sinGammaC = 0.0;
    double m_cosGammaC = 0.0;
    // Computed for variant 1 only, negative for a southern origin.
    double m_uc = 0.0;
};
