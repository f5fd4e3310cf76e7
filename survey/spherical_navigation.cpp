/*
 * Computes positions, courses and distances on great circles and rhumb lines, and builds on them
 * to predict how vessels approach, cross and turn. GreatCircleInverse measures range and course
 * between two positions, and GreatCircleDestination moves a position; the motion routines are
 * chains of these two. Angles are degrees and distances count 60 miles to a degree of arc, except
 * in the two acceleration models, which work in metres and divide by 1852 before moving the
 * position. Both basic routines take their input positions by value, so a caller may pass the same
 * variables for input and output.
 */
#include "survey/spherical_navigation.h"

#include "survey/fresnel_integrals.h"
#include "survey/navigation.h"

#include <algorithm>
#include <cmath>

namespace {

// Beyond this latitude the rhumb formulas are avoided, since the tangent in the meridional part
// runs towards infinity or zero at the poles.
constexpr double kPoleLimit = 89.99999999;
constexpr double kSame = 1e-8;

double Rad(double degrees)
{
    return degrees * kDegToRad;
}

double Deg(double radians)
{
    return radians * kRadToDeg;
}

// Arguments of asin/acos that leave [-1, 1] only by rounding.
double SphericalClampUnit(double v)
{
    return std::clamp(v, -1.0, 1.0);
}

// Uses e2 = f(2 - f). An inverse flattening of 300 gives f = 0.003333 and a result of about
// 0.006656.
double SquaredEccentricity(double invFlattening)
{
    const double f = 1.0 / invFlattening;
    return (2.0 - f) * f;
}

bool NearPole(double lat)
{
    return std::fabs(lat) > kPoleLimit;
}

} // namespace

// Ellipsoid radii

void RadiiOfCurvature(double lat, double& M, double& N, double a, double invFlattening)
{
    if (invFlattening == 0.0) {
        M = N = a;
        return;
    }
    const double e2 = SquaredEccentricity(invFlattening);
    const double s = std::sin(Rad(lat));
    const double w = 1.0 - e2 * s * s;
    M = (1.0 - e2) * a / (std::sqrt(w) * w);
    N = a / std::sqrt(w);
}

// Converts small differences in degrees to lengths in the unit of a. The radii and the cosine are
// taken at lat alone, so the result is a local approximation that worsens with the size of the
// step.
void GeodeticDeltaToMetres(double lat, double dLat, double dLon, double& east, double& north,
                           double a, double invFlattening)
{
    double M, N;
    RadiiOfCurvature(lat, M, N, a, invFlattening);
    east = std::cos(Rad(lat)) * dLon * kPi / 180.0 * N;
    north = dLat * kPi / 180.0 * M;
}

void GeodeticDeltaToMetresWithRadii(double lat, double dLat, double dLon, double& east,
                                    double& north, double M, double N, double height)
{
    east = std::cos(Rad(lat)) * dLon * kPi / 180.0 * (N + height);
    north = dLat * kPi / 180.0 * (M + height);
}

// The factor 1 - e2 turns the geocentric direction into geodetic latitude, which is exact for
// points on the ellipsoid surface. atan2 keeps the longitude in the right quadrant.
void GeocentricToLatLon(double x, double y, double z, double& lat, double& lon,
                        double invFlattening, bool degrees)
{
    const double p = std::sqrt(x * x + y * y);
    const double q = invFlattening == 0.0 ? p : (1.0 - SquaredEccentricity(invFlattening)) * p;
    lat = std::atan2(z, q);
    lon = std::atan2(y, x);
    if (degrees) {
        lat *= kRadToDeg;
        lon *= kRadToDeg;
    }
}

// Great circles

void GreatCircleDestination(double lat1, double lon1, double course, double distance,
                            double& lat2, double& lon2, double& finalCourse)
{
    const double theta = Rad(course);
    const double phi1 = Rad(lat1);
    const double delta = Rad(distance / 60.0);
    const double phi2 = std::asin(SphericalClampUnit(std::cos(phi1) * std::sin(delta) * std::cos(theta) +
                                            std::sin(phi1) * std::cos(delta)));
    double lambda2 = Rad(lon1);
    // Result for a destination at a pole, where longitude has no meaning: lon1 is kept and the
    // final course is the start course turned by 180 degrees.
    double last = theta - kPi;
    if (std::fabs(Deg(phi2)) <= kPoleLimit) {
        const double dLambda =
            std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
                       std::cos(delta) - std::sin(phi1) * std::sin(phi2));
        lambda2 += dLambda;
        // The atan2 term gives the direction back to the start, mirrored, and taking it from pi
        // yields the onward course. From the equator on course 90 for 60 miles the term is 90
        // degrees, so the final course is 90 again.
        last = kPi - std::atan2(std::sin(dLambda), std::cos(phi2) * std::tan(phi1) -
                                                       std::sin(phi2) * std::cos(dLambda));
    }
    lat2 = Deg(phi2);
    lon2 = NormalizeDegrees180(Deg(lambda2));
    finalCourse = NormalizeDegrees(Deg(last));
}

void GreatCircleDestination(double lat1, double lon1, double course, double distance,
                            double& lat2, double& lon2)
{
    double finalCourse;
    GreatCircleDestination(lat1, lon1, course, distance, lat2, lon2, finalCourse);
}

// Haversine form, which stays accurate for short distances where an arc cosine would lose digits.
// Coincident points give distance 0 and course 0.
void GreatCircleInverse(double lat1, double lon1, double lat2, double lon2, double& distance,
                        double& course)
{
    distance = course = 0.0;
    if (std::fabs(lat1 - lat2) < kSame && std::fabs(lon1 - lon2) < kSame)
        return;
    const double dLambda = Rad(AngleDifference(lon2, lon1));
    const double phi1 = Rad(lat1);
    const double phi2 = Rad(lat2);
    const double sHalfPhi = std::sin((phi2 - phi1) / 2.0);
    const double sHalfLambda = std::sin(dLambda / 2.0);
    const double x =
        std::sqrt(sHalfPhi * sHalfPhi + std::cos(phi1) * std::cos(phi2) * sHalfLambda * sHalfLambda);
    if (std::fabs(x) > 1.0)
        return;
    distance = 2.0 * std::asin(x) * kRadToDeg * 60.0;
    double theta = std::atan2(std::sin(dLambda), std::cos(phi1) * std::tan(phi2) -
                                                     std::sin(phi1) * std::cos(dLambda));
    // A tiny negative angle would otherwise be normalised to a course just below 360 instead of 0.
    if (std::fabs(theta) < kSame)
        theta = 0.0;
    course = NormalizeDegrees(Deg(theta));
}

void GreatCircleInverseBoth(double lat1, double lon1, double lat2, double lon2,
                            double& distance, double& course, double& finalCourse)
{
    GreatCircleInverse(lat1, lon1, lat2, lon2, distance, course);
    double back, backCourse;
    GreatCircleInverse(lat2, lon2, lat1, lon1, back, backCourse);
    // The course at the far end is the course back to the start, turned by 180 degrees.
    finalCourse = NormalizeDegrees(backCourse + 180.0);
}

void GreatCircleMidpoint(double lat1, double lon1, double lat2, double lon2, double& lat,
                         double& lon)
{
    if (std::fabs(lat1 - lat2) < kSame) {
        lat = lat1;
        lon = MeanBearing180(lon1, lon2);
        return;
    }
    double distance, course;
    GreatCircleInverse(lat1, lon1, lat2, lon2, distance, course);
    GreatCircleDestination(lat1, lon1, course, distance / 2.0, lat, lon);
}

// Solves the triangle formed by both positions and the crossing. From 0, 0 on course 45 and from
// latitude 0, longitude 90 on course 315 it finds latitude 35.26, longitude 45. Without a unique
// solution the output stays 0, 0.
void GreatCircleIntersection(double lat1, double lon1, double course1, double lat2,
                             double lon2, double course2, double& lat, double& lon)
{
    lat = lon = 0.0;
    const double phi1 = Rad(lat1);
    const double phi2 = Rad(lat2);
    const double dLambda = Rad(AngleDifference(lon2, lon1));
    const double sHalfPhi = std::sin((phi2 - phi1) / 2.0);
    const double sHalfLambda = std::sin(dLambda / 2.0);
    const double d12 = 2.0 * std::asin(SphericalClampUnit(std::sqrt(
                                 sHalfPhi * sHalfPhi +
                                 std::cos(phi1) * std::cos(phi2) * sHalfLambda * sHalfLambda)));
    if (d12 == 0.0)
        return;
    const double thetaA = std::acos(SphericalClampUnit((std::sin(phi2) - std::sin(phi1) * std::cos(d12)) /
                                              (std::sin(d12) * std::cos(phi1))));
    const double thetaB = std::acos(SphericalClampUnit((std::sin(phi1) - std::sin(phi2) * std::cos(d12)) /
                                              (std::sin(d12) * std::cos(phi2))));
    double theta12, theta21;
    // An arc cosine cannot tell east from west, so the sign of the longitude difference decides
    // which of the two courses has to be mirrored.
    if (sHalfLambda >= 0.0) {
        theta12 = thetaA;
        theta21 = kTwoPi - thetaB;
    } else {
        theta12 = kTwoPi - thetaA;
        theta21 = thetaB;
    }
    const double c1 = Rad(course1);
    const double c2 = Rad(course2);
    const double alpha1 = std::fmod(c1 - theta12 + kPi, kTwoPi) - kPi;
    const double alpha2 = std::fmod(theta21 - c2 + kPi, kTwoPi) - kPi;
    const double s1 = std::sin(alpha1);
    const double s2 = std::sin(alpha2);
    // Two zero sines mean that both courses lie on one circle, so there are endless crossings.
    // Opposite signs mean that the courses lead to different sides of the line joining the
    // positions.
    if ((s1 == 0.0 && s2 == 0.0) || s1 * s2 < 0.0)
        return;
    const double alpha3 =
        std::acos(SphericalClampUnit(s1 * s2 * std::cos(d12) - std::cos(alpha1) * std::cos(alpha2)));
    const double d13 =
        std::atan2(std::sin(d12) * s1 * s2, std::cos(alpha2) + std::cos(alpha1) * std::cos(alpha3));
    const double phi3 = std::asin(SphericalClampUnit(std::sin(phi1) * std::cos(d13) +
                                            std::cos(phi1) * std::sin(d13) * std::cos(c1)));
    const double lambda3 = Rad(lon1) + std::atan2(std::sin(c1) * std::sin(d13) * std::cos(phi1),
                                                  std::cos(d13) - std::sin(phi1) * std::sin(phi3));
    lat = Deg(phi3);
    lon = NormalizeDegrees180(Deg(lambda3));
}

// The cross-track distance is positive to the right of the track from point 1 to point 2, and the
// along-track distance is measured from point 1. On an equator track heading east from longitude
// 0, a point at latitude 1, longitude 5 gives -60 and 300.
void GreatCircleCrossTrack(double lat1, double lon1, double lat2, double lon2, double lat3,
                           double lon3, double& crossTrack, double& alongTrack)
{
    double d13, theta13, d12, theta12;
    GreatCircleInverse(lat1, lon1, lat3, lon3, d13, theta13);
    GreatCircleInverse(lat1, lon1, lat2, lon2, d12, theta12);
    const double d = Rad(d13 / 60.0);
    const double x = std::asin(SphericalClampUnit(std::sin(d) * std::sin(Rad(theta13 - theta12))));
    double a = std::acos(SphericalClampUnit(std::cos(d) / std::cos(x)));
    // The arc cosine yields no sign, so a point behind the start is recognised by its course being
    // more than 90 degrees off the track.
    if (std::cos(Rad(theta12 - theta13)) < 0.0)
        a = -a;
    crossTrack = x * kRadToDeg * 60.0;
    alongTrack = a * kRadToDeg * 60.0;
}

// Finds the point where the circle turns back towards the equator. Since atan stays within 90
// degrees, cos(a) is not negative and the vertex lies in the same hemisphere as the position.
void GreatCircleVertex(double lat, double lon, double course, double& vertexLat,
                       double& vertexLon)
{
    const double a = std::atan(1.0 / (std::tan(Rad(course)) * std::sin(Rad(lat))));
    vertexLon = NormalizeDegrees180(Deg(a) + lon);
    vertexLat = Deg(std::atan(std::tan(Rad(lat)) / std::cos(a)));
}

// Inverse of GreatCircleLongitudeAt. With a vertex at latitude 60, a longitude 60 degrees away
// gives tan(60) * 0.5 = 0.866, so latitude 40.89.
void GreatCircleLatitudeAt(double vertexLat, double vertexLon, double lon, double& lat)
{
    lat = Deg(std::atan(std::tan(Rad(vertexLat)) * std::cos(Rad(vertexLon - lon))));
}

// lon is left untouched when there is no answer, so the caller must set it beforehand. Otherwise
// the circle meets the latitude on both sides of the vertex, and the longitude nearer to
// referenceLon is chosen.
void GreatCircleLongitudeAt(double referenceLon, double vertexLat, double vertexLon, double lat,
                            double& lon)
{
    if (std::fabs(vertexLat) < kSame)
        return;
    const double ratio = std::tan(Rad(lat)) / std::tan(Rad(vertexLat));
    // Beyond the vertex the circle never reaches the latitude.
    if (std::fabs(ratio) > 1.0 + 1e-12)
        return;
    const double delta = Deg(std::acos(SphericalClampUnit(ratio)));
    const double f = AngleDifference(vertexLon - delta, referenceLon);
    const double g = AngleDifference(vertexLon + delta, referenceLon);
    lon = NormalizeDegrees180(std::fabs(g) >= std::fabs(f) ? vertexLon - delta : vertexLon + delta);
}

// The quotient of cosines is the sine of the angle between circle and meridian, which turns the
// latitude difference into a perpendicular offset. It is positive when the point lies south of the
// circle.
void GreatCircleOffsetAtLongitude(double circleLat, double pointLat, double vertexLat,
                                  double& offset)
{
    const double v = std::sin(Rad(circleLat - pointLat)) * std::cos(Rad(vertexLat)) /
                     std::cos(Rad(circleLat));
    offset = Deg(std::asin(SphericalClampUnit(v))) * 60.0;
}

void GreatCircleOffsetOfPoint(double lat, double lon, double course, double pointLat,
                              double pointLon, double& offset)
{
    double vertexLat, vertexLon, circleLat;
    GreatCircleVertex(lat, lon, course, vertexLat, vertexLon);
    GreatCircleLatitudeAt(vertexLat, vertexLon, pointLon, circleLat);
    GreatCircleOffsetAtLongitude(circleLat, pointLat, vertexLat, offset);
}

// Rhumb lines

double MeridionalPart(double lat)
{
    return std::log(std::tan(kPi / 4.0 + Rad(lat) / 2.0)) * kRadToDeg;
}

double LatitudeFromMeridionalPart(double y)
{
    return (2.0 * std::atan(std::exp(y * kPi / 180.0)) - kHalfPi) * kRadToDeg;
}

double MeridionalDifference(double lat1, double lat2)
{
    return std::log(std::tan(kPi / 4.0 + Rad(lat2) / 2.0) / std::tan(kPi / 4.0 + Rad(lat1) / 2.0)) *
           kRadToDeg;
}

// Latitude changes evenly along a rhumb line, so it is computed first and then gives the
// longitude. Returns false when a pole is too near and the great circle was used instead.
bool RhumbDestination(double lat, double lon, double course, double distance, double& lat2,
                      double& lon2)
{
    lat2 = lat + std::cos(Rad(course)) * distance / 60.0;
    if (NearPole(lat) || NearPole(lat2)) {
        GreatCircleDestination(lat, lon, course, distance, lat2, lon2);
        return false;
    }
    double dLambda;
    // On an east or west course the tangent grows without bound while the meridional difference
    // goes to zero, so the parallel is used directly. At latitude 60, 30 miles on course 90 make 1
    // degree of longitude.
    if (std::fabs(lat - lat2) < kSame)
        dLambda = std::sin(Rad(course)) * distance / std::cos(Rad(lat)) / 60.0;
    else
        dLambda = MeridionalDifference(lat, lat2) * std::tan(Rad(course));
    lon2 = NormalizeDegrees180(lon + dLambda);
    return true;
}

bool RhumbInverse(double lat1, double lon1, double lat2, double lon2, double& distance,
                  double& course)
{
    if (NearPole(lat1) || NearPole(lat2)) {
        GreatCircleInverse(lat1, lon1, lat2, lon2, distance, course);
        return false;
    }
    const double dLambda = AngleDifference(lon2, lon1);
    const double dPhi = lat2 - lat1;
    if (std::fabs(dLambda) < kSame) {
        distance = std::fabs(dPhi * 60.0);
        course = dPhi >= 0.0 ? 0.0 : 180.0;
    } else if (std::fabs(dPhi) < kSame) {
        distance = std::fabs(std::cos(Rad(lat1)) * dLambda * 60.0);
        course = dLambda >= 0.0 ? 90.0 : 270.0;
    } else {
        double theta = std::atan2(dLambda, MeridionalDifference(lat1, lat2));
        // For a southward course both the latitude difference and the cosine are negative, so the
        // distance comes out positive. The parallel case above is split off because this cosine
        // would approach zero.
        distance = dPhi / std::cos(theta) * 60.0;
        if (std::fabs(theta) < kSame)
            theta = 0.0;
        course = NormalizeDegrees(Deg(theta));
    }
    return true;
}

bool RhumbMidpoint(double lat1, double lon1, double lat2, double lon2, double& lat,
                   double& lon)
{
    // The mean latitude is halfway in distance because latitude grows evenly along the line.
    // Longitude does not, so it is interpolated with meridional parts.
    lat = (lat1 + lat2) / 2.0;
    if (NearPole(lat1) || NearPole(lat2)) {
        lon = MeanBearing180(lon1, lon2);
        return false;
    }
    if (std::fabs(lat1 - lat2) < kSame) {
        lon = MeanBearing180(lon1, lon2);
        return true;
    }
    const double psi1 = MeridionalPart(lat1);
    const double psi2 = MeridionalPart(lat2);
    const double psiM = MeridionalPart(lat);
    lon = lon1 + (psiM - psi1) * AngleDifference(lon2, lon1) / (psi2 - psi1);
    return true;
}

// along is positive ahead of point 1, across is positive to the right of the track. Near a pole
// both are 0 and the result is false.
bool RhumbCrossTrack(double lat1, double lon1, double lat2, double lon2, double lat3,
                     double lon3, double& across, double& along)
{
    across = along = 0.0;
    if (NearPole(lat1) || NearPole(lat2) || NearPole(lat3))
        return false;
    const double dLambda = AngleDifference(lon2, lon1);
    const double dPhi = lat2 - lat1;
    const double c3 = std::cos(Rad(lat3)) * 60.0;
    const double c1 = std::cos(Rad(lat1)) * 60.0;
    if (std::fabs(dLambda) < kSame) {
        if (dPhi >= 0.0) {
            along = (lat3 - lat1) * 60.0;
            across = AngleDifference(lon3, lon1) * c3;
        } else {
            along = (lat1 - lat3) * 60.0;
            across = AngleDifference(lon1, lon3) * c3;
        }
        return true;
    }
    if (std::fabs(dPhi) < kSame) {
        if (dLambda >= 0.0) {
            along = AngleDifference(lon3, lon1) * c1;
            across = (lat1 - lat3) * 60.0;
        } else {
            along = AngleDifference(lon1, lon3) * c1;
            across = (lat3 - lat1) * 60.0;
        }
        return true;
    }
    double distance, course;
    RhumbInverse(lat1, lon1, lat2, lon2, distance, course);
    double footX, footY;
    // Mercator keeps angles, so the foot of the perpendicular is where two straight lines meet in
    // that plane. Longitude 3 is counted from lon1 so that the 180 meridian does not tear the
    // plane apart: 179 and -179 become 179 and 181.
    IntersectBearingLines(lon1, MeridionalPart(lat1), course, lon1 + AngleDifference(lon3, lon1),
                          MeridionalPart(lat3), NormalizeDegrees(course + 90.0), footX, footY);
    const double footLat = LatitudeFromMeridionalPart(footY);
    double legCourse;
    RhumbInverse(lat1, lon1, footLat, footX, along, legCourse);
    // RhumbInverse gives lengths without sign. The leg runs either with the track or against it,
    // so the comparison with 100 degrees only has to tell 0 from 180.
    if (std::fabs(NormalizeDegrees180(legCourse - course)) >= 100.0)
        along = -along;
    RhumbInverse(footLat, footX, lat3, lon3, across, legCourse);
    if (std::fabs(NormalizeDegrees180(legCourse - (course + 90.0))) >= 100.0)
        across = -across;
    return true;
}

// Vessels in motion

void ApproachToPoint(double lat, double lon, double speed, double course, double pointLat,
                     double pointLon, double& distance, double& time, double& approachLat,
                     double& approachLon)
{
    double c;
    GreatCircleInverse(lat, lon, pointLat, pointLon, distance, c);
    if (std::fabs(speed) < kSame || distance < kSame) {
        time = 0.0;
        approachLat = lat;
        approachLon = lon;
        return;
    }
    double qLat, qLon, x, a;
    // The 50 miles only produce a second point that fixes the track's direction; the along-track
    // result does not depend on them.
    GreatCircleDestination(lat, lon, course, 50.0, qLat, qLon);
    GreatCircleCrossTrack(lat, lon, qLat, qLon, pointLat, pointLon, x, a);
    distance = std::fabs(x);
    time = a / speed * 3600.0;
    GreatCircleDestination(lat, lon, course, a, approachLat, approachLon);
}

void ApproachOfTwoVessels(double lat1, double lon1, double speed1, double course1, double lat2,
                          double lon2, double speed2, double course2, double& distance,
                          double& time, double& lat, double& lon)
{
    // Motion of vessel 1 as seen from vessel 2. The second vessel can then be treated as standing
    // still, which reduces the problem to passing a fixed point.
    const double we = speed1 * std::sin(Rad(course1)) - speed2 * std::sin(Rad(course2));
    const double wn = speed1 * std::cos(Rad(course1)) - speed2 * std::cos(Rad(course2));
    const double w = std::sqrt(we * we + wn * wn);
    double c;
    GreatCircleInverse(lat1, lon1, lat2, lon2, distance, c);
    if (w < kSame || distance < kSame) {
        time = 0.0;
        lat = lat1;
        lon = lon1;
        return;
    }
    const double psi = VectorBearingDeg(we, wn);
    double qLat, qLon, x, a;
    GreatCircleDestination(lat1, lon1, psi, 50.0, qLat, qLon);
    GreatCircleCrossTrack(lat1, lon1, qLat, qLon, lat2, lon2, x, a);
    const double t = a / w;
    double lat2Moved, lon2Moved;
    // Both vessels are moved along their real courses for the same time, and the distance is
    // measured between those positions. Two vessels closing head-on at 10 each from 10 miles apart
    // give t = 0.5 and time = 1800. lat and lon belong to vessel 1.
    GreatCircleDestination(lat1, lon1, course1, t * speed1, lat, lon);
    GreatCircleDestination(lat2, lon2, course2, t * speed2, lat2Moved, lon2Moved);
    GreatCircleInverse(lat, lon, lat2Moved, lon2Moved, distance, c);
    time = t * 3600.0;
}

namespace {

// Steps 2 and 3 of the track crossing from one reference position of vessel 1.
bool CrossingFrom(double lat1, double lon1, double speed1, double course1, double lat2,
                  double lon2, double speed2, double course2, double rate, double& t,
                  double& distance, double& bearing)
{
    double aheadLat, aheadLon, behindLat, behindLon, x, a;
    GreatCircleDestination(lat1, lon1, course1, 50.0, aheadLat, aheadLon);
    GreatCircleDestination(lat1, lon1, course1, -50.0, behindLat, behindLon);
    // The line runs from ahead to behind, so x is positive to the left of vessel 1. With vessel 1
    // heading north and the other 5 miles west steering east at 10, x is 5, rate is 10 and t is
    // half an hour.
    GreatCircleCrossTrack(aheadLat, aheadLon, behindLat, behindLon, lat2, lon2, x, a);
    t = x / rate;
    if (t < 0.0)
        return false;
    double m1Lat, m1Lon, m2Lat, m2Lon;
    GreatCircleDestination(lat1, lon1, course1, t * speed1, m1Lat, m1Lon);
    GreatCircleDestination(lat2, lon2, course2, t * speed2, m2Lat, m2Lon);
    GreatCircleInverse(m1Lat, m1Lon, m2Lat, m2Lon, distance, bearing);
    return true;
}

} // namespace

void TrackCrossing(double lat1, double lon1, double lat1b, double lon1b, double speed1,
                   double course1, double lat2, double lon2, double speed2, double course2,
                   double& distance, double& time)
{
    // These values remain when the courses are parallel, vessel 2 does not move or the crossing
    // lies in the past.
    time = -1.0;
    distance = 0.0;
    const double rate = std::sin(Rad(AngleDifference(course2, course1))) * speed2;
    if (std::fabs(rate) < kSame)
        return;
    double t, d, bearing;
    if (!CrossingFrom(lat1, lon1, speed1, course1, lat2, lon2, speed2, course2, rate, t, d,
                      bearing))
        return;
    // A bearing this far off the course means that vessel 2 passes behind the first reference
    // position, so the crossing is worked out again from the second. If it is ahead of that one,
    // the track is cut between the two and the distance is 0; otherwise it is negative for a pass
    // behind.
    if (std::fabs(NormalizeDegrees180(course1 - bearing)) >= 100.0) {
        if (!CrossingFrom(lat1b, lon1b, speed1, course1, lat2, lon2, speed2, course2, rate, t, d,
                          bearing))
            return;
        d = std::fabs(NormalizeDegrees180(course1 - bearing)) < 100.0 ? 0.0 : -d;
    }
    distance = d;
    time = t * 3600.0;
}

void TurnStep(double dt, double lat, double lon, double heading, double course, double speed,
              double turnRate, double& newLat, double& newLon, double& newHeading,
              double& centreLat, double& centreLon)
{
    // Almost no turn would make the radius huge, so the path is straight and the centre is placed
    // 1000 miles abeam, on the left for a negative rate.
    if (std::fabs(turnRate) < 0.01) {
        newHeading = heading;
        GreatCircleDestination(lat, lon, course, dt * speed / 3600.0, newLat, newLon);
        GreatCircleDestination(lat, lon, turnRate < 0.0 ? course - 90.0 : course + 90.0, 1000.0,
                               centreLat, centreLon);
        return;
    }
    const double omega = turnRate / 60.0;
    const double delta = dt * omega;
    newHeading = NormalizeDegrees(heading + delta);
    // turnRate is per minute and speed per hour, hence the conversions. At speed 12 and rate 60,
    // omega is 1 degree per second and the radius 0.191 miles. A left turn gives a negative
    // radius, which puts the centre on the left although the bearing is course + 90.
    const double radius = speed * 360.0 / (omega * kTwoPi * 3600.0);
    double h;
    GreatCircleDestination(lat, lon, course + 90.0, radius, centreLat, centreLon, h);
    // With a negative radius the final course points away from the start, so half a turn is taken
    // off to make h agree with the right-turn case.
    if (radius < 0.0)
        h -= 180.0;
    // The angle comes to h - 180 + delta, the direction from the centre back to the vessel, swung
    // round by the turned angle.
    GreatCircleDestination(centreLat, centreLon, NormalizeDegrees(h - 90.0 + delta) - 90.0, radius,
                           newLat, newLon);
}

bool AccelerationStep(double dt, double& lat, double& lon, double& heading, double& course,
                      double& speed, double headingRate, double acceleration,
                      double courseRate)
{
    // A negative path would mean motion astern; the step is then refused and none of the
    // references is changed.
    const double s = acceleration * dt * dt / 2.0 + dt * speed;
    if (s < 0.0)
        return false;
    // The move uses the course from the start of the step, so it must come before the updates
    // below. Speed 5 with acceleration 0.2 over 10 seconds gives 10 + 50 = 60 metres.
    GreatCircleDestination(lat, lon, course, s / 1852.0, lat, lon);
    heading += dt * headingRate;
    speed += dt * acceleration;
    course += dt * courseRate;
    return true;
}

namespace {

// Displacement north and east over dt of the motion with constant turn
// acceleration, through the Fresnel integrals.
void FresnelRegime(double dt, double psi0, double u, double v, double omega, double au,
                   double av, double alpha, double& north, double& east)
{
    // k scales the turn rate into the argument of the Fresnel integrals. It is also why this form
    // needs a turn acceleration clearly different from zero, as KinematicStep ensures.
    const double k = std::sqrt(kPi * std::fabs(alpha));
    double c0, s0, c1, s1;
    FresnelIntegrals(omega / k, c0, s0);
    FresnelIntegrals((omega + alpha * dt) / k, c1, s1);
    // Constant phase left after completing the square in the heading, psi0 + omega t + alpha t^2 /
    // 2, so that the rest fits the Fresnel integrals.
    const double p = omega * omega / (2.0 * alpha) - psi0;
    const double aPrime = omega * au - alpha * u;
    const double bPrime = omega * av - alpha * v;
    const double d5 = std::sin(p) * bPrime + std::cos(p) * aPrime;
    const double d3 = std::sin(p) * aPrime - std::cos(p) * bPrime;
    const double dS = s0 - s1;
    const double dC = c0 - c1;
    const double j = 1.7724538509055159 / std::pow(std::fabs(alpha), 1.5);
    // Reversing the sign of alpha flips the sine integral but not the cosine one, so only the dS
    // terms carry sigma.
    const double sigma = alpha > 0.0 ? 1.0 : -1.0;
    const double psi1 = psi0 + omega * dt + alpha * dt * dt / 2.0;
    const double dSin = std::sin(psi1) - std::sin(psi0);
    const double dCos = std::cos(psi1) - std::cos(psi0);
    north = (d3 * dS * sigma + d5 * dC) * j + (au * dSin + av * dCos) / alpha;
    east = (d5 * dS * sigma - d3 * dC) * j + (av * dSin - au * dCos) / alpha;
}

// Closed form for a steady turn rate; it divides by omega squared, so the rate must not be near
// zero. With u = 10, omega = 0.1 and half a turn from north, east is 2 * 10 / 0.1 = 200, the
// diameter of the circle.
void TurnRegime(double dt, double psi0, double u, double v, double omega, double au, double av,
                double& north, double& east)
{
    const double s0 = std::sin(psi0);
    const double c0 = std::cos(psi0);
    const double psi1 = psi0 + omega * dt;
    const double s1 = std::sin(psi1);
    const double c1 = std::cos(psi1);
    const double a = omega * v + au;
    const double b = av - omega * u;
    const double w2 = omega * omega;
    north = (s1 * au + c1 * av) * dt / omega + ((c1 - c0) * a - (s1 - s0) * b) / w2;
    east = (s1 * av - c1 * au) * dt / omega + ((s1 - s0) * a + (c1 - c0) * b) / w2;
}

// Expands sine and cosine of the heading to first order in omega, so nothing is divided by the
// turn rate and zero is allowed. dt2 and dt3 are the integrals of t and of t squared over the
// step.
void FirstOrderRegime(double dt, double psi0, double u, double v, double omega, double au,
                      double av, double& north, double& east)
{
    const double s = std::sin(psi0);
    const double c = std::cos(psi0);
    const double dt2 = dt * dt / 2.0;
    const double dt3 = dt * dt * dt / 3.0;
    north = (u * c - v * s) * dt + (au * c - av * s) * dt2 -
            omega * ((u * s + v * c) * dt2 + (au * s + av * c) * dt3);
    east = (u * s + v * c) * dt + (au * s + av * c) * dt2 +
           omega * ((u * c - v * s) * dt2 + (au * c - av * s) * dt3);
}

} // namespace

// Heading and turn rate are in radians here. u and v are the velocities ahead and to the right, au
// and av their accelerations. The branch is chosen so that no formula divides by a value near
// zero.
void KinematicStep(double dt, double& lat, double& lon, double& heading, double& u, double& v,
                   double& turnRate, double au, double av, double turnAcceleration)
{
    double north, east;
    if (std::fabs(turnAcceleration) > 1e-6)
        FresnelRegime(dt, heading, u, v, turnRate, au, av, turnAcceleration, north, east);
    else if (std::fabs(turnRate) > 1e-4)
        TurnRegime(dt, heading, u, v, turnRate, au, av, north, east);
    else
        FirstOrderRegime(dt, heading, u, v, turnRate, au, av, north, east);

    // The displacement above needs the old state, and the heading needs the old turn rate, so this
    // order must be kept.
    heading += turnRate * dt + turnAcceleration * dt * dt / 2.0;
    turnRate += turnAcceleration * dt;
    u += au * dt;
    v += av * dt;
    // Without displacement there is no bearing and north / d would divide by zero; the state has
    // still been advanced.
    if (north == 0.0 && east == 0.0)
        return;
    const double d = std::sqrt(north * north + east * east);
    double bearing = std::acos(SphericalClampUnit(north / d));
    // acos covers only 0 to 180 degrees, so westward motion is mirrored: north 0 and east -5 give
    // 90, then 270.
    if (east < 0.0)
        bearing = kTwoPi - bearing;
    GreatCircleDestination(lat, lon, Deg(bearing), d / 1852.0, lat, lon);
}
