/*
 * Declares stateless functions for sailing calculations on a sphere, along great circles and rhumb
 * lines, with ellipsoid helpers beside them. Positions and courses go in by value and results come
 * back through reference parameters, so the caller owns all state between calls. Some results feed
 * other calls: the vertex of a great circle, for instance, is the input for finding a latitude or
 * longitude along it. The motion steps advance a vessel by dt, and repeated calls trace its path.
 */
#pragma once
// Navigation on the sphere: great circles, rhumb lines, vessels in motion and
// ellipsoid radii. Latitudes and longitudes in degrees (north and east
// positive), distances in nautical miles (one arc minute), courses in degrees
// clockwise from north. Nothing here keeps state, allocates or throws.

// Ellipsoid radii
void RadiiOfCurvature(double lat, double& M, double& N, double a, double invFlattening);
void GeodeticDeltaToMetres(double lat, double dLat, double dLon, double& east, double& north,
                           double a, double invFlattening);
// Takes M and N as inputs where RadiiOfCurvature writes them, so one pair can serve many small
// offsets around the same latitude.
void GeodeticDeltaToMetresWithRadii(double lat, double dLat, double dLon, double& east,
                                    double& north, double M, double N, double height);
void GeocentricToLatLon(double x, double y, double z, double& lat, double& lon,
                        double invFlattening, bool degrees);

// Great circles
void GreatCircleDestination(double lat1, double lon1, double course, double distance,
                            double& lat2, double& lon2, double& finalCourse);
// Overload without the final course. Start values are copied in, so the same variables may also
// receive the destination.
void GreatCircleDestination(double lat1, double lon1, double course, double distance,
                            double& lat2, double& lon2);
void GreatCircleInverse(double lat1, double lon1, double lat2, double lon2, double& distance,
                        double& course);
void GreatCircleInverseBoth(double lat1, double lon1, double lat2, double lon2,
                            double& distance, double& course, double& finalCourse);
void GreatCircleMidpoint(double lat1, double lon1, double lat2, double lon2, double& lat,
                         double& lon);
// Two distinct great circles meet at two antipodal points, but one is handed back. The other has
// the latitude negated and the longitude turned by 180 degrees: 20 north 30 east pairs with 20
// south 150 west.
void GreatCircleIntersection(double lat1, double lon1, double course1, double lat2,
                             double lon2, double course2, double& lat, double& lon);
void GreatCircleCrossTrack(double lat1, double lon1, double lat2, double lon2, double lat3,
                           double lon3, double& crossTrack, double& alongTrack);
void GreatCircleVertex(double lat, double lon, double course, double& vertexLat,
                       double& vertexLon);
void GreatCircleLatitudeAt(double vertexLat, double vertexLon, double lon, double& lat);
void GreatCircleLongitudeAt(double referenceLon, double vertexLat, double vertexLon, double lat,
                            double& lon);
void GreatCircleOffsetAtLongitude(double circleLat, double pointLat, double vertexLat,
                                  double& offset);
void GreatCircleOffsetOfPoint(double lat, double lon, double course, double pointLat,
                              double pointLon, double& offset);

// Rhumb lines (Mercator sailing)
double MeridionalPart(double lat);
double LatitudeFromMeridionalPart(double y);
double MeridionalDifference(double lat1, double lat2);
bool RhumbDestination(double lat, double lon, double course, double distance, double& lat2,
                      double& lon2);
bool RhumbInverse(double lat1, double lon1, double lat2, double lon2, double& distance,
                  double& course);
bool RhumbMidpoint(double lat1, double lon1, double lat2, double lon2, double& lat,
                   double& lon);
bool RhumbCrossTrack(double lat1, double lon1, double lat2, double lon2, double lat3,
                     double lon3, double& across, double& along);

// Vessels in motion (speeds in knots, times in seconds unless stated)
void ApproachToPoint(double lat, double lon, double speed, double course, double pointLat,
                     double pointLon, double& distance, double& time, double& approachLat,
                     double& approachLon);
// Knots with seconds need a factor of 3600: at 12 knots, 300 seconds cover 12 * 300 / 3600 = 1
// nautical mile.
void ApproachOfTwoVessels(double lat1, double lon1, double speed1, double course1, double lat2,
                          double lon2, double speed2, double course2, double& distance,
                          double& time, double& lat, double& lon);
void TrackCrossing(double lat1, double lon1, double lat1b, double lon1b, double speed1,
                   double course1, double lat2, double lon2, double speed2, double course2,
                   double& distance, double& time);
// Inputs are copies and the new state goes to separate outputs, so the caller must carry it into
// the next step.
void TurnStep(double dt, double lat, double lon, double heading, double course, double speed,
              double turnRate, double& newLat, double& newLon, double& newHeading,
              double& centreLat, double& centreLon);
// Unlike TurnStep, this takes the state by reference, so keep a copy if the old state is still
// needed.
bool AccelerationStep(double dt, double& lat, double& lon, double& heading, double& course,
                      double& speed, double headingRate, double acceleration,
                      double courseRate);
void KinematicStep(double dt, double& lat, double& lon, double& heading, double& u, double& v,
                   double& turnRate, double au, double av, double turnAcceleration);
