#pragma once
// The transverse cylindrical projections: transverse Mercator in five
// variants (Krueger series in the conformal latitude), Cassini-Soldner and
// the American polyconic. The two latter reuse the storage and the zone
// number of the transverse Mercator.
#include "geodesy_legacy/projection.h"

#include <array>

class ProjTM : public CProjection
{
public:
    // 0 plain, 1 UTM north, 2 UTM south, 3 north orientated, 4 south orientated.
    explicit ProjTM(const CEllipsoid* ellipsoid, std::int32_t variant = 0);

    void Setup() override;
    const char* GetName() const override;
    std::int32_t GetZone() const override;
    std::int32_t IsConformal() const override { return 1; }
    CGridPoint& Forward(const CGeographicPoint& in, CGridPoint& out) const override;
    CGeographicPoint& Inverse(const CGridPoint& in, CGeographicPoint& out) const override;
    double GetConvergence(const CGeographicPoint& point) const override;
    double GetPointScale(const CGeographicPoint& point) const override;

    void SeriesForward(double lat, double dLon, double& x, double& y) const;
    void SeriesInverse(double x, double y, double& lat, double& dLon) const;
    // The latitude fold of points more than 90 degrees from the central
    // meridian; x unchanged beyond the pole limit.
    double FoldLatitude(double x) const;

    std::int32_t m_variant;

protected:
    // x and y of the Krueger series at (xi', eta').
    void Krueger(double xi, double eta, double& x, double& y) const;
    // tan chi from tan phi, and back (Newton's method).
    double ConformalTangent(double tau) const;
    double TangentFromConformal(double tauPrime) const;
    // Forward and inverse of the variant-free classes.
    CGridPoint& ForwardFromSeries(double x, double y, double height, CGridPoint& out) const;

    double m_e = 0.0;
    double m_M0 = 0.0;
    // Transverse Mercator: A', a1..a3, d1..d3, 0. Cassini: m0, m2, m4, m6 and
    // f2..f8. Polyconic: m0'..m6', d2, d4, d6, 0.
    double m_c[8] = {};
    // The latitude from the conformal latitude (Krueger's series in n).
    std::array<double, 6> m_latitudeSeries{};
};

class ProjCassini : public ProjTM
{
public:
    explicit ProjCassini(const CEllipsoid* ellipsoid);

    void Setup() override;
    const char* GetName() const override { return "Cassini-Soldner"; }
    std::int32_t IsConformal() const override { return 0; }
    CGridPoint& Forward(const CGeographicPoint& in, CGridPoint& out) const override;
    CGeographicPoint& Inverse(const CGridPoint& in, CGeographicPoint& out) const override;
    // Numeric, as the base.
    double GetConvergence(const CGeographicPoint& point) const override { return CProjection::GetConvergence(point); }
    double GetPointScale(const CGeographicPoint& point) const override { return CProjection::GetPointScale(point); }

    void SeriesForward(double lat, double dLon, double& x, double& y) const;
    void SeriesInverse(double x, double y, double& lat, double& dLon) const;

private:
    double Meridian(double lat) const;
};

class ProjPolyconic : public ProjTM
{
public:
    explicit ProjPolyconic(const CEllipsoid* ellipsoid);

    void Setup() override;
    const char* GetName() const override { return "American Polyconic"; }
    std::int32_t IsConformal() const override { return 0; }
    CGridPoint& Forward(const CGeographicPoint& in, CGridPoint& out) const override;
    CGeographicPoint& Inverse(const CGridPoint& in, CGeographicPoint& out) const override;
    double GetConvergence(const CGeographicPoint& point) const override { return CProjection::GetConvergence(point); }
    double GetPointScale(const CGeographicPoint& point) const override { return CProjection::GetPointScale(point); }

    // The general branch of the forward, without its equator case.
    void SeriesForward(double lat, double dLon, double& x, double& y) const;
    void SeriesInverse(double x, double y, double& lat, double& dLon) const;

private:
    // Moves (lat, dLon) to where the forward gives (x, y) when SeriesInverse's
    // answer misses it.
    void SolveForward(double x, double y, double& lat, double& dLon) const;
    double Mn(double lat) const;
    double MnPrime(double lat) const;
};

// pi - x for x >= 0, else -pi - x.
double FoldLongitude(double x);
