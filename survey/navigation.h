/*
 * Declares free functions for plane survey geometry that work on plain doubles and ints, with no
 * types of their own. Results come back as return values or through non-const references and
 * pointers. Some functions, such as the dead-reckoning steps and the vector rotations, take their
 * inputs through those same references, so the caller's variables carry the position or vector
 * from one call to the next. Nearly all parameters are doubles, so the compiler cannot catch
 * swapped speeds, bearings and coordinates, and argument order needs checking at each call.
 */
#pragma once
// Planar navigation maths on the grid: flag words, rounding, small statistics,
// interpolation, angles, bearings and arcs, dead reckoning, sides and
// intersections. Bearings are degrees clockwise from grid north unless the
// name ends in Rad; a signed radius is positive for a clockwise arc. Nothing
// here keeps state, allocates or throws.

inline constexpr double kDegToRad = 0.017453292519943295;
// Reciprocal of kDegToRad, apart from rounding. Multiply to convert: 90 * kDegToRad gives kHalfPi.
inline constexpr double kRadToDeg = 57.29577951308232;
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kHalfPi = 1.5707963267948966;

// Flag words
bool TestFlags(int flags, int mask);
// The reference binds only to an int variable. An unsigned or enum variable would need a converted
// temporary, which a non-const reference refuses.
void SetFlags(int& flags, int mask, bool on);
// Flags held in one byte need this overload because int& cannot bind to an unsigned char. The mask
// is narrowed to a byte on the way in, so 0x101 arrives as 0x01 and 0x100 as 0.
void SetFlags(unsigned char& flags, unsigned char mask, bool on);
bool ToggleFlags(int& flags, int mask);
// A negative int converts to its bit pattern, so -1 arrives with all bits set.
int CountBits8(unsigned value);
int CountBits16(unsigned value);

// Rounding and small statistics
int RoundToInt(double x);
double RoundToDecimals(double x, int n);
double RoundToResolution(double x, double factor);
double RoundToStep(double x, double step);
void NiceStep(double x, double& step, int& minor);
// The array is passed without const, unlike those of Mean, so copy it first if the original
// components are still needed. The pointer carries no length; n must not exceed the real element
// count.
double NormalizeVector(double* v, int n);
double WrapOnce(double x, double period);
double GaussianNoise(double sigma);
double Mean(int n, const double* v);
double WeightedMean(int n, const double* v, const double* w);
// v and sigma have the same type, so swapping them compiles silently.
double InverseVarianceMean(int n, const double* v, const double* sigma, double* mean,
                           double* sigmaOfMean);
double SimpsonMean(double a, double b, double c);

// Interpolation
double Lerp(double t, double y0, double y1);
double Midpoint(double a, double b);
double Difference(double a, double b);
// Arguments are grouped by axis, not by point: the line from (0, 10) to (100, 20) is passed as 0,
// 100, 10, 20, x.
double Interpolate(double x0, double x1, double y0, double y1, double x);
double InterpolateClamped(double x0, double x1, double y0, double y1, double x);
double InterpolateOrExtrapolate(double x0, double x1, double y0, double y1, double x,
                                bool extrapolate);
// The value arrives in y and the return is a bool. Assigning the return to a double, as with
// Interpolate, would compile and store 1 or 0.
bool InterpolateChecked(double x0, double x1, double y0, double y1, double x, double& y);
bool InterpolateInRange(double x0, double x1, double y0, double y1, double x, double& y);
double CosineInterpolate(double x0, double x1, double y0, double y1, double x);
double CosineTaper(double width, double position);
// Bearings need their own interpolation because they wrap at north: halfway from 350 to 10, plain
// linear interpolation gives 180, the opposite of the wanted 0.
double InterpolateBearing(double x0, double x1, double b0, double b1, double x);
double InterpolateBearing180(double x0, double x1, double b0, double b1, double x);
double InterpolateAngleWithGaps(double x0, double x1, double a0, double a1, double x,
                                double scale);
// Takes a fraction first, as Lerp does, not a position in a range: x = 25 between 0 and 100
// corresponds to t = 0.25.
double InterpolateBearingFraction(double t, double from, double to);

// Angles
double NormalizeDegrees(double a);
double NormalizeDegrees180(double a);
double AngleDifference(double a, double b);
double MeanBearing(double a, double b);
double MeanBearing180(double a, double b);
double AngleRate(double a, double b, double t);
// A full circle is 400 gon, so 100 gon equals 90 degrees and kDegToRad does not apply to these
// values.
double NormalizeGon(double g);
double NormalizeGon200(double g);
double NormalizeRadians(double x);
double NormalizeRadiansPi(double x);
double RemainderTwoPi(double x);
double WrapIntoWindow(double x, double lo, double hi, double fallback);
// The latitude flag is needed because the angle alone cannot tell which pair of hemisphere letters
// applies; 45 is valid for both. As a worked split, 12.5125 degrees is 12 degrees 30.75 minutes,
// or 12 degrees 30 minutes 45 seconds.
char DegreesToDmsHemisphere(double a, bool latitude, int& deg, int& min, double& sec,
                            char& hemisphere);
char DegreesToDmHemisphere(double a, bool latitude, int& deg, double& min, char& hemisphere);
// Minutes are a whole number here. Passing the fractional minutes of DegreesToDmHemisphere would
// cut 30.75 to 30, so move the fraction into sec as 45.
double DmsHemisphereToDegrees(int deg, int min, double sec, char hemisphere);
bool IsBearingBetween(const double& p, const double& q, const double& r);
// The inputs are references too, so start and end must not be variables also passed as
// coordinates; writing a result would change an input.
bool OrderArcBearings(const double& x1, const double& y1, const double& x2, const double& y2,
                      const double& cx, const double& cy, double& start, double& end);
// minPieces is an int next to a double; swapping the last two arguments compiles and truncates a
// chord of 0.5 to 0.
double ArcAngleStep(const double& start, const double& end, const double& radius,
                    int minPieces, double maxChord);

// Vectors, rotation and sinc
double VectorLength2D(double dx, double dy);
double VectorLength3D(double dx, double dy, double dz);
void RotateVectorRight(double& x, double& y);
void RotateVectorLeft(double& x, double& y);
void NegateVector(double& x, double& y);
void RotateVector(double& x, double& y, double angle);
// By the usual definitions the plain form first reaches zero at kPi and the normalised form at 1.
// Give SincDerivative the same flag, or the slope belongs to a different curve.
double Sinc(double x, bool normalised = false);
double SincDerivative(double x, bool normalised = false);
double EllipseRadius(double bearing, double b, double c);
double SpeedFromDisplacement(double dx, double dy, double dt);
// Each bearing precedes its speed here, whereas VectorDifference takes speed1 before bearing1.
double AlongComponentDifference(double bearing1, double speed1, double bearing2, double speed2,
                                double reference);
void VectorDifference(double x, double y, double speed1, double bearing1, double bearing2,
                      double offset, double speed2, double& speed, double& bearing,
                      bool relative);
void ProjectedVectorDifference(double x, double y, double speed1, double bearing1,
                               double bearing2, double offset, double speed2, double bearing3,
                               double& speed, double& bearing, bool relative);
void OffsetVectorDifference(double speed1, double bearing1, double bearing2, double offset,
                            double speed2, double bearing3, double& speed, double& bearing,
                            bool relative);

// Dead reckoning and derived points
bool DeadReckonStep(double& x, double& y, double speed, double bearing, double time);
// x and y are both start and result, so repeated calls chain into a track. Copy them first if the
// old position is needed. Speed and time must share a time unit, and speed must use the grid's
// length unit.
bool DeadReckonTurn(double& x, double& y, double speed, double heading, double turnRate,
                    double time);
// The scales come before time, so the fifth argument, which is time in DeadReckonStep, is scaleX
// here.
bool DeadReckonScaled(double& x, double& y, double speed, double bearing, double scaleX,
                      double scaleY, double time);
bool DeadReckonTurnScaled(double& x, double& y, double speed, double heading, double turnRate,
                          double scaleX, double scaleY, double time);
// The start is passed by value and the result goes to px and py, so the start survives, unlike in
// the dead-reckoning steps.
void PolarPoint(double x, double y, double distance, double bearing, double& px, double& py);
void PolarPoint3D(double x, double y, double z, double distance, double bearing,
                  double elevation, double& px, double& py, double& pz);
void OffsetPoint(double x, double y, double across, double along, double heading, double& px,
                 double& py);
void LocalToGrid(double x0, double y0, double ox, double oy, double px, double py,
                 double heading, double& qx, double& qy);
void ArcEndPoint(double x, double y, double length, double heading1, double heading2,
                 double& px, double& py);
void ArcEndPointOffset(double x, double y, double offset, double length, double heading1,
                       double heading2, double& px, double& py);
void ArcTransferOffset(double x, double y, double offset1, double station1, double offset2,
                       double station2, double heading1, double heading2, double& px,
                       double& py);
// For a circular arc, the length and the change of heading fix the radius: length 100 turning from
// 0 to 90 degrees has radius 100 / kHalfPi = 63.66 and a chord of about 90.03.
double ArcChord(double length, double heading1, double heading2, double& chord,
                double& meanHeading);

// Bearings and arcs
double VectorBearingDeg(double dx, double dy);
double VectorBearingRad(double dx, double dy);
double ArcTangentBearingRad(double dx, double dy, double radius, bool atStart);
double ArcTangentBearingDeg(double dx, double dy, double radius, bool atStart);
// Four arguments mean radius 0.0 and atStart true. atStart cannot be given without a radius: a
// lone true as fifth argument would convert to a radius of 1.0.
double BearingRad(double x1, double y1, double x2, double y2, double radius = 0.0,
                  bool atStart = true);
double BearingDeg(double x1, double y1, double x2, double y2, double radius = 0.0,
                  bool atStart = true);
// An arc through two points needs a radius of at least half their distance. Points 100 apart need
// 50, where the arc is a half circle of length 157.08.
double ArcLength2D(double x1, double y1, double x2, double y2, double radius);
double ArcLengthOfVector(double dx, double dy, double dz, double radius);
double ArcLength3D(double x1, double y1, double z1, double x2, double y2, double z2,
                   double radius);
double ArcLengthUnchecked(double x1, double y1, double x2, double y2, double radius);
// Geometrically, a chord of 60 on a radius of 50 has a sagitta of 50 - sqrt(50² - 30²) = 10 for
// the shorter arc.
double ArcSagitta(double x1, double y1, double x2, double y2, double radius);
double ArcSagittaOfVector(double dx, double dy, double radius);
double ArcMidpoint(double x1, double y1, double x2, double y2, double radius, double& mx,
                   double& my);
// Two centres generally fit the same chord and radius, one on each side, so the sign of the radius
// matters. The inputs are references; keep cx and cy separate from them.
void CircleCentreFromChord(const double& x1, const double& y1, const double& x2,
                           const double& y2, const double& radius, double& cx, double& cy,
                           bool byAngles);
// Three points on one line have no circle through them.
double CircleThroughThreePoints(double x1, double y1, double x2, double y2, double x3,
                                double y3, double& cx, double& cy);
double BisectorBearing(double x1, double y1, double x2, double y2, double x3, double y3,
                       double x4, double y4);
double ProjectionParameter(double x1, double y1, double x2, double y2, double x3, double y3);
double SignedOffsetFromLine(double x1, double y1, double x2, double y2, double x3, double y3);
double StationOffsetOnArc(double x1, double y1, double x2, double y2, double radius, double px,
                          double py, double& along, double& toEnd, double& offset,
                          double& length, double& bearing);
double PointAtKpOnArc(double kp, double x1, double y1, double kp1, double x2, double y2,
                      double kp2, double radius, double& x, double& y);

// Sides, intersections and approach
int PointSideOfLine(double x1, double y1, double x2, double y2, double x3, double y3);
int PointSideOfLineTol(double x1, double y1, double x2, double y2, double x3, double y3,
                       double tolerance);
bool PointInTriangle(double x, double y, double ax, double ay, double bx, double by, double cx,
                     double cy, bool strict);
// Bearings 30 and 210 describe parallel lines although the numbers differ, and parallel lines have
// no single crossing point.
bool IntersectBearingLines(double x1, double y1, double bearing1, double x2, double y2,
                           double bearing2, double& x, double& y);
double DistanceFromBearingLine(double x1, double y1, double bearing, double px, double py);
bool IntersectLines(double x1, double y1, double x2, double y2, double x3, double y3,
                    double x4, double y4, double& x, double& y);
// Results go through pointers here, so callers pass addresses, unlike IntersectLines, which takes
// references.
bool IntersectLinesByBearings(double x1, double y1, double x2, double y2, double x3, double y3,
                              double x4, double y4, double* x, double* y);
bool IntersectSegmentsStrict(double x1, double y1, double x2, double y2, double x3, double y3,
                             double x4, double y4, double* x, double* y);
bool IntersectSegmentWithLine(double x1, double y1, double x2, double y2, double x3, double y3,
                              double x4, double y4, double& x, double& y, bool& forward);
// A line can meet a circle in no, one or two points, hence the two output pairs.
int LineCircleIntersections(double x1, double y1, double x2, double y2, double cx, double cy,
                            double r, double* ax, double* ay, double* bx, double* by);
// Speed comes before course for each track. With equal velocities the separation stays constant,
// so no single time of closest approach exists.
double ClosestApproach(double x1, double y1, double speed1, double course1, double x2,
                       double y2, double speed2, double course2, double& t, double& d,
                       double& ax, double& ay, double& bx, double& by);
char ArcRadialHit(double radius, double bearing1, double bearing2, double cx, double cy,
                  double x1, double y1, double x2, double y2, double& x, double& y,
                  int& quadrant);
// Takes quadrant by value as its first argument; ArcRadialHit has an int output of the same name.
bool ArcSweepTest(int quadrant, double cx, double cy, double x1, double y1, double x2,
                  double y2);
