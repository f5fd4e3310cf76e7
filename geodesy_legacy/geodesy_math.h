#pragma once
// The older library's numeric routines: ellipsoid parameters, UTM zones,
// angle normalisation, the great-circle and ellipsoidal geodesic problems,
// the latitude functions of the projections, a Gauss conformal sphere,
// complex arithmetic, covariance helpers and the bilinear cell kernel.
//
// Angles are radians unless a name says degrees; azimuths clockwise from
// north; lengths in the unit of the CEllipsoid concerned. Nothing here
// throws, logs or allocates; impossible input gives the marker -999 where a
// routine reports it, iterations stop at their pass limits and return what
// the last pass gave, and square roots of negative values give NaN.
//
// The geodesics integrate on the auxiliary sphere by the binomial series of
// sqrt(1 + e'^2 cos^2 a0 sin^2 s) (terms up to n = 20). They are accurate to
// well below a millimetre for lines that are not nearly antipodal; near the
// antipode, where the inverse's longitude iteration does not settle within
// its 25 passes, the inverse takes the shortest line from geo2's Newton
// solution on the direct problem (within a millimetre of GeodSolve).
#include "geodesy_legacy/ellipsoid.h"

#include <cstdint>

inline constexpr double kGeoMarker = -999.0;
// pi/2 - 2e-5: latitudes beyond are taken as the pole.
inline constexpr double kPoleLimit = 1.5707763267948966;
inline constexpr double kSmallAngle = 1e-8;
// 0.1 mm on a sphere of radius 6 371 007 m.
inline constexpr double kAngularTolerance = 1.5696105811844188e-11;
// 1e-7 m on that sphere: the tolerance every geodesic caller passes.
inline constexpr double kGeodesicTolerance = 1.5696105811844187e-14;
inline constexpr double kGeoTwoPi = 6.283185307179586;

// Ellipsoid parameters; 1/f = 0 stands for a sphere.
double SemiMinorAxis(double a, double invFlattening);
double InverseFlattening(double a, double b); // 0 when a = b
double Flattening(double a, double b);        // 0 when a = b
// e^2 (squared) or e; 1/f = 0 gives e^2 = 1.
double FirstEccentricity(double invFlattening, bool squared);
// e'^2 (squared) or e'; 1/f = 0 gives infinity.
double SecondEccentricity(double invFlattening, bool squared);

// The zone of a central meridian in degrees: -999 when it is below -180,
// above 360, not finite, not within 0.001 of a whole number or off the
// 6-degree grid; meridians above 180 are not reduced (183 gives 61).
std::int32_t UtmZoneFromCentralMeridian(double centralMeridian);
// -999.0 for a zone outside 1..60.
double CentralMeridianFromUtmZone(std::int32_t zone);
// DDD.MMSSsss to decimal degrees; the sign carries through. 100x less than
// 1e-9 short of the next whole number counts as that number, so -17.4 is
// 17 degrees 40 minutes.
double PackedDmsToDegrees(double packed);

// Into [0, 2 pi) and (-pi, pi] by at most one turn each way; in place.
void NormalizeAngle2Pi(double& angle);
void NormalizeAnglePi(double& angle);

// The great circle from (lat1, lon1) at azimuth az1 over arc sigma. A line
// due north (south) goes on over the pole onto the opposite meridian.
void SphericalDirect(double lat1, double lon1, double az1, double sigma, double& lat2, double& lon2,
                     double& reverseAzimuth);
// Arc and azimuths at both ends (az2 at the second point towards the first),
// however close the points, both in [0, 2 pi) except on one meridian (no
// longitude difference at all: 0 or pi, not normalised).
void SphericalInverse(double lat1, double lon1, double lat2, double lon2, double& arc, double& az1, double& az2);

// An arc with its sine and cosine, for the series' repeated evaluation.
struct SeriesArc
{
    double value;
    double sin;
    double cos;
};
// GeodesicSeries with the arcs' sines and cosines already known.
double GeodesicSeriesOfArcs(int kind, double ep2, double aOverB, double cosAlpha0, const SeriesArc& first,
                            const SeriesArc& second, double tolerance);
// The integral on the auxiliary sphere from sigma1 to sigma2: kind 0 the
// distance in units of b, kind 1 the longitude correction; 0 for any other kind.
double GeodesicSeries(int kind, double ep2, double aOverB, double cosAlpha0, double sigma1, double sigma2,
                      double tolerance);
// The point at distance s from (lat1, lon1) at azimuth az1 on the ellipsoid;
// reverse azimuth in [0, 2 pi), longitude in [-pi, pi]. False, the results
// untouched, for an input that is not finite.
bool GeodesicDirect(const CEllipsoid& ellipsoid, double lat1, double lon1, double az1, double s, double tolerance,
                    double& lat2, double& lon2, double& reverseAzimuth);
// Distance and azimuths (az2 at the second point towards the first, both in
// [0, 2 pi)). Near-antipodal lines: see the header comment.
void GeodesicInverse(const CEllipsoid& ellipsoid, double lat1, double lon1, double lat2, double lon2, double tolerance,
                     double& s, double& az1, double& az2);

// ln tan(pi/4 + chi/2) and back; the argument itself below 1e-8.
double IsometricLatitudeSphere(double chi);
double LatitudeFromIsometricSphere(double x);
// psi(phi) on the ellipsoid of first eccentricity e, and its inverse
// (iterated to 1.5696105811844188e-11, at most 50 values).
double IsometricLatitude(double phi, double e);
double LatitudeFromIsometric(double psi, double e);
double ConformalLatitude(double phi, double e);
double LatitudeFromConformal(double chi, double e);
// Kind below 6: by q(phi)/q_p; 6 and above: by the series in e^2.
double AuthalicLatitude(double phi, double e, int kind);
double LatitudeFromAuthalic(double beta, double e, int kind);
// t(|phi|) of the polar projections: the same for phi and -phi.
double PolarT(double phi, double e);
// q(phi); with e = 0 (a sphere) 2 sin phi.
double AuthalicQ(double phi, double e);

// The Gauss conformal sphere of the oblique stereographic projection.
class CConformalSphere
{
public:
    CConformalSphere(const CEllipsoid* ellipsoid, double lat0, double lon0);

    double Nu(double phi) const;
    void Forward(double phi, double dLon, double& chi, double& lambda) const;
    void Inverse(double chi, double lambda, double& phi, double& dLon) const;

    double GetRadius() const { return m_radius; }
    double GetN() const { return m_n; }
    double GetK() const { return m_k; }
    double GetLongitudeOffset() const { return m_longitudeOffset; }

private:
    const CEllipsoid* m_pEllipsoid;
    double m_radius;
    double m_n;
    double m_k;
    double m_longitudeOffset;
};

struct sComplex
{
    double re = 0.0;
    double im = 0.0;
};
// The result is written and returned; the operands may be the result.
sComplex& ComplexAdd(sComplex& result, const sComplex& x, const sComplex& y);
sComplex& ComplexSub(sComplex& result, const sComplex& x, const sComplex& y);
sComplex& ComplexMul(sComplex& result, const sComplex& x, const sComplex& y);
// No test for y = 0.
sComplex& ComplexDiv(sComplex& result, const sComplex& x, const sComplex& y);
sComplex& ComplexScale(sComplex& result, const sComplex& x, double factor);

// Sum of x[i] y[i].
double DotProduct(int n, const double* x, const double* y);
// Largest order of TransformCovariance (its scratch row lives on the stack).
inline constexpr int kMaxCovarianceOrder = 16;
// B = A Q A^T for symmetric Q; A is n x n by rows, Q and B the packed lower
// triangles (element (i, j), j <= i, at i(i+1)/2 + j). Nothing is written for
// n outside 1..kMaxCovarianceOrder.
void TransformCovariance(int n, const double* a, const double* q, double* b);

// z00 + (z10 - z00) u + (z01 - z00) v + (z00 - z10 - z01 + z11) u v with
// u = d1/size1, v = d2/size2; -999 when a size is not positive.
double InterpolateBilinear(double z00, double z10, double z01, double z11, double d1, double size1, double d2,
                           double size2);
