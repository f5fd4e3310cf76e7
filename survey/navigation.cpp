/*
 * Plane geometry and small numeric helpers for navigation: rounding, interpolation, angle
 * wrapping, dead reckoning, arcs and intersections. Bearings run clockwise from north, so sine
 * goes with x and cosine with y, and atan2 takes dx first. Where a radius is signed, positive
 * bends to the right of travel, negative to the left, and 0 means straight. The functions keep no
 * state of their own, apart from the std::rand sequence that the noise draws on. Many of them
 * build on the vector bearing, the one-step wraps and the sinc ratio of chord to arc, so a change
 * there reaches far.
 */
#include "survey/navigation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace {

// One absolute tolerance for coordinates, degrees and radians alike; it does not scale with the
// size of the values.
constexpr double kEps = 1e-10;

// Brings a difference of two angles once into [-180, 180].
double WrapDifferenceOnce(double d)
{
    // One step is enough when both angles lie within the same turn: 10 - 350 = -340 becomes 20.
    // Exactly 180 and -180 stay as they are.
    if (d > 180.0)
        return d - 360.0;
    if (d < -180.0)
        return d + 360.0;
    return d;
}

// Rounding can push a ratio just past 1, where acos and asin give NaN. Clamping also turns a chord
// longer than the diameter into a half circle.
double ClampUnit(double c)
{
    return std::clamp(c, -1.0, 1.0);
}

// Expects a value at most one turn outside the range; it is not a full normalisation.
double OneStepTwoPi(double t)
{
    if (t < 0.0)
        return t + kTwoPi;
    if (t >= kTwoPi)
        return t - kTwoPi;
    return t;
}

void VectorOnBearing(double speed, double bearing, double& east, double& north)
{
    east = speed * std::sin(bearing * kDegToRad);
    north = speed * std::cos(bearing * kDegToRad);
}

// Displacement of a constant-rate turn, as east and north parts.
void TurnDisplacement(double speed, double heading, double turnRate, double time, double& east,
                      double& north)
{
    const double d = speed * time;
    if (turnRate == 0.0) {
        VectorOnBearing(d, heading, east, north);
        return;
    }
    // The rate is in degrees per unit of time, so this is the total change of heading.
    const double turn = turnRate * time;
    // A right turn past half a circle is replaced by the rest of the circle. Heading 0, speed 1
    // and rate 1 for 270 units leave 360 - 270 = 90 of arc, and the displacement is 81.03 on
    // bearing 135.
    const bool large = turn > 180.0;
    const double h0 = large ? heading - 180.0 : heading;
    const double h1 = h0 + turn;
    const double m = MeanBearing(h1, h0);
    // The sinc of half the turn is the ratio of chord to arc, so k * distance is the straight
    // displacement, laid along the mean heading.
    const double k = Sinc(AngleDifference(h1, h0) * kDegToRad / 2.0);
    const double distance = large ? speed * 360.0 / std::fabs(turnRate) - d : d;
    VectorOnBearing(k * distance, m, east, north);
}

double FractionPart(double x)
{
    // trunc keeps the sign, so -1.25 gives -0.25; the callers add a period to negative results.
    return x - std::trunc(x);
}

} // namespace

// Flag words

bool TestFlags(int flags, int mask)
{
    // All bits of the mask must be set: flags 6 with mask 4 is true. If either word is 0, both
    // must be, so flags 6 with mask 0 is false.
    if (flags != 0 && mask != 0)
        return (flags & mask) == mask;
    return flags == mask;
}

void SetFlags(int& flags, int mask, bool on)
{
    flags = on ? (flags | mask) : (flags & ~mask);
}

void SetFlags(unsigned char& flags, unsigned char mask, bool on)
{
    // The operands are promoted to int and ~mask gains high bits, which the cast cuts off again.
    flags = static_cast<unsigned char>(on ? (flags | mask) : (flags & ~mask));
}

bool ToggleFlags(int& flags, int mask)
{
    // A mask that is partly set counts as off, so flags 1 with mask 3 becomes 3. The return value
    // is the new state.
    flags = (flags & mask) == mask ? (flags & ~mask) : (flags | mask);
    return TestFlags(flags, mask);
}

int CountBits8(unsigned value)
{
    static constexpr int kNibble[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    // Looks up the two low half-bytes and ignores higher bits: 0xB7 gives 3 + 3 = 6, and 0x1FF
    // gives 8.
    return kNibble[value & 0xF] + kNibble[(value >> 4) & 0xF];
}

int CountBits16(unsigned value)
{
    return CountBits8(value & 0xFF) + CountBits8((value >> 8) & 0xFF);
}

// Rounding and small statistics

int RoundToInt(double x)
{
    // Halves go away from zero, 2.5 to 3 and -2.5 to -3. The rounded value must fit an int;
    // RoundToResolution and RoundToStep test that before they call.
    return static_cast<int>(x >= 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5));
}

double RoundToDecimals(double x, int n)
{
    const double s = std::pow(10.0, n);
    // Rounds the magnitude and puts the sign back later, so both signs round alike. A negative n
    // rounds to tens or hundreds: 1234 with -2 gives 1200.
    const double r = std::floor(std::fabs(x) * s + 0.5);
    // Without this a small negative x would come back as -0.0.
    if (r == 0.0)
        return 0.0;
    return r * (x < 0.0 ? -1.0 : 1.0) / s;
}

double RoundToResolution(double x, double factor)
{
    // The factor is the number of steps per unit and must not be 0: 1.26 with factor 10 becomes 13
    // / 10 = 1.3. Products beyond the int range return x unrounded.
    const double p = x * factor;
    if (std::fabs(p) >= 2147483647.0)
        return x;
    return RoundToInt(p) / factor;
}

double RoundToStep(double x, double step)
{
    // A step of 0 answers 0.0, not x.
    if (step == 0.0)
        return 0.0;
    const double inverse = 1.0 / step;
    // 7.3 with step 0.5 gives 14.6 steps, rounded to 15, and so 7.5.
    const double q = x * inverse;
    if (std::fabs(q) >= 2147483647.0)
        return x;
    return RoundToInt(q) / inverse;
}

void NiceStep(double x, double& step, int& minor)
{
    // Splits x into a power of ten and a ratio, then takes the next of 2, 5 or 10 above the ratio:
    // 300 gives 100 and 3, so the step is 500 with 5 minor parts.
    const double e = std::pow(10.0, std::trunc(std::log10(std::fabs(x))));
    const double ratio = std::fabs(x) / e;
    // For x of 0 the ratio is NaN and no candidate matches; this start value then stands and the
    // zero sign makes the step 0.
    double m = 2.0;
    for (double candidate : {2.0, 5.0, 10.0}) {
        if (ratio <= candidate) {
            m = candidate;
            break;
        }
    }
    const double sign = x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0);
    // The step carries the sign of x, so a descending axis gets a negative step.
    step = m * e * sign;
    minor = m == 2.0 ? 2 : 5;
}

double NormalizeVector(double* v, int n)
{
    // A single component becomes 1 and its signed value is returned, so the product still gives
    // the old component, negative ones included.
    if (n == 1) {
        const double value = v[0];
        v[0] = 1.0;
        return value;
    }
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += v[i] * v[i];
    const double length = std::sqrt(sum);
    // Too short to give a direction: the components stay unscaled, and the returned 0.0 tells the
    // caller so.
    if (length < 1e-6)
        return 0.0;
    for (int i = 0; i < n; ++i)
        v[i] /= length;
    return length;
}

double WrapOnce(double x, double period)
{
    if (period == 0.0)
        return x;
    if (x < 0.0)
        x += period;
    // Not an else branch: a tiny negative x plus the period can round to the period itself, and
    // this brings it to 0. Values more than one period out stay out of range.
    if (x >= period)
        x -= period;
    return x;
}

double GaussianNoise(double sigma)
{
    double sum = 0.0;
    // Twelve uniform numbers from 0 to 1 have a sum with mean 6 and variance close to 1, so sum -
    // 6 is nearly standard normal. The result cannot go beyond 6 sigma either way.
    for (int i = 0; i < 12; ++i)
        sum += (std::rand() % 32768) / 32767.0;
    return sigma * (sum - 6.0);
}

double Mean(int n, const double* v)
{
    if (n < 1)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += v[i];
    return sum / n;
}

double WeightedMean(int n, const double* v, const double* w)
{
    if (n <= 0)
        return 0.0;
    double s = 0.0;
    double weights = 0.0;
    for (int i = 0; i < n; ++i) {
        // A missing or negative weight counts as 1, while a weight of 0 leaves the value out.
        // Values 10 and 20 with weights 1 and 3 give 70 / 4 = 17.5.
        const double weight = (w != nullptr && w[i] >= 0.0) ? w[i] : 1.0;
        s += weight * v[i];
        weights += weight;
    }
    // Also answers the case where all weights are 0, before anything is divided.
    if (s == 0.0)
        return 0.0;
    if (weights <= 0.0)
        weights = n < 2 ? 1.0 : n;
    return s / weights;
}

double InverseVarianceMean(int n, const double* v, const double* sigma, double* mean,
                           double* sigmaOfMean)
{
    double s = 0.0;
    double weights = 0.0;
    for (int i = 0; i < n; ++i) {
        // A missing or non-positive sigma weighs 1. Values 10 and 20 with sigmas 1 and 2 get
        // weights 1 and 0.25, so the mean is 15 / 1.25 = 12 and its sigma about 0.894.
        const double weight =
            (sigma != nullptr && sigma[i] > 0.0) ? 1.0 / (sigma[i] * sigma[i]) : 1.0;
        s += weight * v[i];
        weights += weight;
    }
    // With no values the weight becomes 1, so the mean is 0 and its sigma 1 instead of a division
    // by zero.
    if (!(n > 0 && weights > 0.0))
        weights = n < 2 ? 1.0 : n;
    const double result = s / weights;
    if (mean != nullptr)
        *mean = result;
    if (sigmaOfMean != nullptr)
        *sigmaOfMean = 1.0 / std::sqrt(weights);
    return result;
}

double SimpsonMean(double a, double b, double c)
{
    // a and c belong to the ends of the interval and b to its middle, which counts four times.
    return (a + 4.0 * b + c) / 6.0;
}

// Interpolation

double Lerp(double t, double y0, double y1)
{
    // t is not limited, so values outside 0 to 1 extrapolate.
    return (y1 - y0) * t + y0;
}

double Midpoint(double a, double b)
{
    return (a + b) / 2.0;
}

double Difference(double a, double b)
{
    return a - b;
}

double Interpolate(double x0, double x1, double y0, double y1, double x)
{
    // Equal y values are tested first, so a zero x span matters only when the y values differ; the
    // midpoint then stands for the jump.
    if (std::fabs(y1 - y0) < kEps)
        return y0;
    if (std::fabs(x1 - x0) < kEps)
        return (y0 + y1) / 2.0;
    // Extrapolates beyond the ends: from 0 to 10 and 100 to 200, x = 12 gives 220.
    return y0 + (x - x0) / (x1 - x0) * (y1 - y0);
}

double InterpolateClamped(double x0, double x1, double y0, double y1, double x)
{
    // min and max are needed because y may fall from y0 to y1 and std::clamp wants its lower bound
    // first.
    return std::clamp(Interpolate(x0, x1, y0, y1, x), std::min(y0, y1), std::max(y0, y1));
}

double InterpolateOrExtrapolate(double x0, double x1, double y0, double y1, double x,
                                bool extrapolate)
{
    return extrapolate ? Interpolate(x0, x1, y0, y1, x) : InterpolateClamped(x0, x1, y0, y1, x);
}

bool InterpolateChecked(double x0, double x1, double y0, double y1, double x, double& y)
{
    // y is written on all paths. At either end it takes the exact end value, so rounding cannot
    // make the range test below fail there.
    if (std::fabs(y1 - y0) < kEps)
        y = y0;
    else if (std::fabs(x1 - x0) < kEps)
        y = (y0 + y1) / 2.0;
    else if (std::fabs(x - x0) < kEps)
        y = y0;
    else if (std::fabs(x - x1) < kEps)
        y = y1;
    else
        y = y0 + (x - x0) / (x1 - x0) * (y1 - y0);
    return y >= std::min(y0, y1) && y <= std::max(y0, y1);
}

bool InterpolateInRange(double x0, double x1, double y0, double y1, double x, double& y)
{
    // Outside the x range y is left untouched, unlike in InterpolateChecked.
    if (x < std::min(x0, x1) || x > std::max(x0, x1))
        return false;
    return InterpolateChecked(x0, x1, y0, y1, x, y);
}

double CosineInterpolate(double x0, double x1, double y0, double y1, double x)
{
    if (std::fabs(y1 - y0) < kEps)
        return y0;
    if (std::fabs(x1 - x0) < kEps)
        return (y0 + y1) / 2.0;
    // The end tests expect x0 < x1; outside the range the nearer end value holds.
    if (x <= x0)
        return y0;
    if (x >= x1)
        return y1;
    // The weight rises from 0 to 1 and is flat at both ends: a quarter of the way gives about
    // 0.146, halfway 0.5.
    const double t = (1.0 - std::cos(kPi * (x - x0) / (x1 - x0))) / 2.0;
    return (1.0 - t) * y0 + t * y1;
}

double CosineTaper(double width, double position)
{
    // A zero width has no slope to follow and answers the middle value.
    if (std::fabs(width) < kEps)
        return 0.5;
    if (position <= 0.0)
        return 1.0;
    if (position >= width)
        return 0.0;
    // Falls from 1 at position 0 to 0 at the full width: width 20 at position 5 gives about 0.854.
    return 0.5 + 0.5 * std::cos(kPi * position / width);
}

double InterpolateBearing(double x0, double x1, double b0, double b1, double x)
{
    // Lifts the smaller bearing by a turn so that the interpolation goes the short way round: 350
    // to 10 becomes 350 to 370, and halfway is 360, returned as 0.
    if (b0 - b1 > 180.0)
        b1 += 360.0;
    else if (b0 - b1 < -180.0)
        b0 += 360.0;
    return NormalizeDegrees(InterpolateClamped(x0, x1, b0, b1, x));
}

double InterpolateBearing180(double x0, double x1, double b0, double b1, double x)
{
    // Same lift as in InterpolateBearing; the answer is brought into the range up to 180 instead.
    if (b0 - b1 > 180.0)
        b1 += 360.0;
    else if (b0 - b1 < -180.0)
        b0 += 360.0;
    return NormalizeDegrees180(InterpolateClamped(x0, x1, b0, b1, x));
}

double InterpolateAngleWithGaps(double x0, double x1, double a0, double a1, double x,
                                double scale)
{
    // Exactly -1 marks a missing angle. The other one is used alone, and two missing ones give 0.
    if (a0 == -1.0)
        return a1 == -1.0 ? 0.0 : a1;
    if (a1 == -1.0)
        return a0;
    double d = a1 - a0;
    if (std::fabs(d) < kEps)
        return a0;
    // The angles are raw values with 360 / |scale| to a turn. With scale 0.1 a turn is 3600, so
    // 3550 to 50 differs by 100 and halfway is 3600; the result is not wrapped back.
    const double g = scale != 0.0 ? 1.0 / std::fabs(scale) : 1.0;
    if (d > 180.0 * g)
        d -= 360.0 * g;
    else if (d < -180.0 * g)
        d += 360.0 * g;
    if (std::fabs(x1 - x0) < kEps)
        return a0 + d / 2.0;
    return a0 + (x - x0) / (x1 - x0) * d;
}

double InterpolateBearingFraction(double t, double from, double to)
{
    // Goes the short way from one bearing to the other: 350 to 10 at t = 0.75 gives 350 + 15 =
    // 365, so 5.
    double r = AngleDifference(to, from) * t + from;
    if (r < 0.0)
        r += 360.0;
    else if (r >= 360.0)
        r -= 360.0;
    return r;
}

// Angles

double NormalizeDegrees(double a)
{
    // Whole turns of large values go in one step, which keeps the loops below short.
    if (a < -3600.0 || a > 3600.0)
        a -= std::trunc(a / 360.0) * 360.0;
    while (a >= 360.0)
        a -= 360.0;
    while (a < 0.0)
        a += 360.0;
    return a;
}

double NormalizeDegrees180(double a)
{
    const double n = NormalizeDegrees(a);
    // 180 itself stays positive, while 181 becomes -179.
    return n > 180.0 ? n - 360.0 : n;
}

double AngleDifference(double a, double b)
{
    // Positive when a lies clockwise of b. Both angles should come from the same turn, since the
    // wrap takes one step.
    return WrapDifferenceOnce(a - b);
}

double MeanBearing(double a, double b)
{
    double m = (a + b) / 2.0;
    // The plain mean of bearings across north points the opposite way: 350 and 10 average to 180,
    // and this turns it to 0.
    if (std::fabs(a - b) > 180.0)
        m -= 180.0;
    return NormalizeDegrees(m);
}

double MeanBearing180(double a, double b)
{
    double m = (a + b) / 2.0;
    if (std::fabs(a - b) > 180.0)
        m -= 180.0;
    return NormalizeDegrees180(m);
}

double AngleRate(double a, double b, double t)
{
    // No time between the angles gives a rate of 0 rather than a division by zero.
    if (t == 0.0)
        return 0.0;
    return NormalizeDegrees180(WrapDifferenceOnce(a - b) / t);
}

double NormalizeGon(double g)
{
    // A full circle is 400 gon: 450 leaves the fraction 0.125 and gives 50, and -50 is raised to
    // 350.
    double r = 400.0 * FractionPart(g / 400.0);
    if (r < 0.0)
        r += 400.0;
    return r;
}

double NormalizeGon200(double g)
{
    const double r = NormalizeGon(g);
    return r > 200.0 ? r - 400.0 : r;
}

double NormalizeRadians(double x)
{
    double r = kTwoPi * FractionPart(x / kTwoPi);
    if (r < 0.0)
        r += kTwoPi;
    return r;
}

double NormalizeRadiansPi(double x)
{
    const double r = NormalizeRadians(x);
    return r > kPi ? r - kTwoPi : r;
}

double RemainderTwoPi(double x)
{
    // Keeps the sign of x, unlike NormalizeRadians.
    return std::fmod(x, kTwoPi);
}

double WrapIntoWindow(double x, double lo, double hi, double fallback)
{
    const double s = hi - lo;
    // A window that starts at 0 or above includes its lower end, one that starts below 0 its upper
    // end. So in -180 to 180 the value 180 stays and -180 becomes 180.
    if (lo >= 0.0) {
        if (x >= lo && x < hi)
            return x;
        if (x >= lo - s && x < lo)
            return x + s;
        if (x >= hi && x < hi + s)
            return x - s;
        // One window width is the furthest shift tried; in 0 to 360, -10 becomes 350 but 800 gets
        // the fallback.
        return fallback;
    }
    if (x > lo && x <= hi)
        return x;
    if (x > lo - s && x <= lo)
        return x + s;
    if (x > hi && x <= hi + s)
        return x - s;
    return fallback;
}

char DegreesToDmsHemisphere(double a, bool latitude, int& deg, int& min, double& sec,
                            char& hemisphere)
{
    // Splits the magnitude, so the sign survives in the letter alone, and 0 counts as N or E.
    // 12.5125 becomes 12 degrees, 30 minutes and 45 seconds.
    const double v = std::fabs(a);
    deg = static_cast<int>(std::floor(v));
    const double minutes = (v - deg) * 60.0;
    // Degrees and minutes are cut, not rounded; what they leave goes into the seconds.
    min = static_cast<int>(std::floor(minutes));
    sec = (minutes - min) * 60.0;
    hemisphere = latitude ? (a >= 0.0 ? 'N' : 'S') : (a >= 0.0 ? 'E' : 'W');
    return hemisphere;
}

char DegreesToDmHemisphere(double a, bool latitude, int& deg, double& min, char& hemisphere)
{
    const double v = std::fabs(a);
    deg = static_cast<int>(std::floor(v));
    min = (v - deg) * 60.0;
    hemisphere = latitude ? (a >= 0.0 ? 'N' : 'S') : (a >= 0.0 ? 'E' : 'W');
    return hemisphere;
}

double DmsHemisphereToDegrees(int deg, int min, double sec, char hemisphere)
{
    // Expects the non-negative parts that DegreesToDmsHemisphere gives. A letter other than S or
    // W, in either case, counts as positive.
    const double value = deg + min / 60.0 + sec / 3600.0;
    const bool negative =
        hemisphere == 's' || hemisphere == 'S' || hemisphere == 'w' || hemisphere == 'W';
    return negative ? -value : value;
}

bool IsBearingBetween(const double& p, const double& q, const double& r)
{
    const double d1 = WrapDifferenceOnce(q - p);
    const double d2 = WrapDifferenceOnce(r - p);
    // p lies between when q and r fall on opposite sides of it; equality with either is not
    // between. The 180 limit rejects the far side: for q = 350 and r = 20, p = 0 passes with 10 +
    // 20, but p = 180 fails with 170 + 160.
    return std::min(d1, d2) < 0.0 && 0.0 < std::max(d1, d2) &&
           std::fabs(d1) + std::fabs(d2) < 180.0;
}

bool OrderArcBearings(const double& x1, const double& y1, const double& x2, const double& y2,
                      const double& cx, const double& cy, double& start, double& end)
{
    start = VectorBearingDeg(x1 - cx, y1 - cy);
    end = VectorBearingDeg(x2 - cx, y2 - cy);
    if (end < start)
        end += 360.0;
    bool swapped = false;
    // Keeps the shorter arc, read clockwise from start to end. 10 and 300 span 290, so they swap
    // to 300 and 370 and the result is true. Either value may come out above 360.
    if (end - start > 180.0) {
        std::swap(start, end);
        swapped = true;
    }
    if (end < start)
        end += 360.0;
    return swapped;
}

double ArcAngleStep(const double& start, const double& end, const double& radius,
                    int minPieces, double maxChord)
{
    double sweep = NormalizeDegrees(end - start);
    // Coinciding ends are read as a full circle, not as an empty arc.
    if (sweep < 1e-4)
        sweep = 360.0;
    // Pieces from the arc length: a full circle of radius 100 is 628.3, and with maxChord 10 that
    // makes 62 pieces of about 5.8 degrees. minPieces wins when it is larger.
    const double n = std::floor(std::fabs(sweep / 360.0 * kTwoPi * radius) / maxChord);
    const double step = sweep / std::max(static_cast<double>(minPieces), n);
    // The lower limit of 0.1 degree overrides both wishes and bounds a circle to 3600 pieces.
    return step < 0.1 ? 0.1 : step;
}

// Vectors, rotation and sinc

double VectorLength2D(double dx, double dy)
{
    return std::sqrt(dx * dx + dy * dy);
}

double VectorLength3D(double dx, double dy, double dz)
{
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void RotateVectorRight(double& x, double& y)
{
    // x is overwritten before y needs its old value. North (0, 1) becomes east (1, 0).
    const double oldX = x;
    x = y;
    y = -oldX;
}

void RotateVectorLeft(double& x, double& y)
{
    const double oldX = x;
    x = -y;
    y = oldX;
}

void NegateVector(double& x, double& y)
{
    x = -x;
    y = -y;
}

void RotateVector(double& x, double& y, double angle)
{
    const double a = angle * kDegToRad;
    // A positive angle turns counterclockwise, against the sense of bearings: (1, 0) by 90 degrees
    // becomes (0, 1). Both results are worked out before either is stored.
    const double newX = x * std::cos(a) - y * std::sin(a);
    const double newY = y * std::cos(a) + x * std::sin(a);
    x = newX;
    y = newY;
}

double Sinc(double x, bool normalised)
{
    const double t = normalised ? std::fabs(x) * kPi : std::fabs(x);
    // Below this the quotient is replaced by its series, 1 - t^2/6 + t^4/120, which avoids 0 / 0;
    // smaller t drops terms that no longer show in a double.
    if (t > 1.220703125e-4)
        return std::sin(t) / t;
    if (t < 2.220446049250313e-16)
        return 1.0;
    const double t2 = t * t;
    if (t < 1.4901161193847656e-8)
        return 1.0 - t2 / 6.0;
    return 1.0 - t2 / 6.0 + t2 * t2 / 120.0;
}

double SincDerivative(double x, bool normalised)
{
    const double t = normalised ? x * kPi : x;
    const double u = t * t;
    // The limits are compared with t squared here, not with t as in Sinc. Near zero the closed
    // form subtracts two large, almost equal terms, so the series takes over below a t of about
    // 0.011.
    if (u > 1.220703125e-4)
        return std::cos(t) / t - std::sin(t) / u;
    if (u < 2.220446049250313e-16)
        return 0.0;
    if (u < 1.4901161193847656e-8)
        return -t / 3.0;
    return u * t / 30.0 - t / 3.0;
}

double EllipseRadius(double bearing, double b, double c)
{
    if (b == 0.0 || c == 0.0)
        return 1.0;
    // The bearing is in radians. The formula gives c at bearing 0 and b at a quarter turn; a zero
    // b or c has already answered 1.0.
    return std::sqrt(((c * c - b * b) * std::cos(2.0 * bearing) + c * c + b * b) / 2.0);
}

double SpeedFromDisplacement(double dx, double dy, double dt)
{
    const double length = VectorLength2D(dx, dy);
    if (dt == 0.0)
        return 0.0;
    if (dt > 0.0)
        return length / dt;
    // More than half a day backwards is read as a clock that passed midnight: -86390 s becomes 10
    // s. Smaller steps back use their magnitude.
    if (dt < -43200.0)
        return length / (dt + 86400.0);
    return length / std::fabs(dt);
}

double AlongComponentDifference(double bearing1, double speed1, double bearing2, double speed2,
                                double reference)
{
    // Each speed is reduced to its part along the reference, and the second is taken from the
    // first: 10 along it and 10 at 60 degrees to it give 10 - 5 = 5.
    const double a = WrapDifferenceOnce(bearing1 - reference) * kDegToRad;
    const double b = WrapDifferenceOnce(bearing2 - reference) * kDegToRad;
    return speed1 * std::cos(a) - speed2 * std::cos(b);
}

namespace {

void DifferenceOf(double e1, double n1, double e2, double n2, double& speed, double& bearing)
{
    // Equal vectors give speed 0 and bearing 0.
    speed = VectorLength2D(e1 - e2, n1 - n2);
    bearing = VectorBearingDeg(e1 - e2, n1 - n2);
}

} // namespace

void VectorDifference(double, double, double speed1, double bearing1, double bearing2,
                      double offset, double speed2, double& speed, double& bearing,
                      bool relative)
{
    double e1, n1, e2, n2;
    // Both bearings must be in one frame before subtracting. If relative, the second is turned
    // back by the offset, otherwise the first is turned forward; the speed is the same either way
    // and the bearing differs by the offset.
    VectorOnBearing(speed1, relative ? bearing1 : bearing1 + offset, e1, n1);
    VectorOnBearing(speed2, relative ? bearing2 - offset : bearing2, e2, n2);
    DifferenceOf(e1, n1, e2, n2, speed, bearing);
}

void ProjectedVectorDifference(double, double, double speed1, double bearing1, double bearing2,
                               double offset, double speed2, double bearing3, double& speed,
                               double& bearing, bool relative)
{
    double e1, n1, e2, n2;
    VectorOnBearing(speed1, relative ? bearing1 : bearing1 + offset, e1, n1);
    const double direction = relative ? bearing2 - offset : bearing2;
    const double b3 = relative ? bearing3 : bearing3 + offset;
    // The second vector keeps its own direction, but its speed shrinks with the cosine of the
    // angle to bearing3; 60 degrees apart halves it.
    VectorOnBearing(speed2 * std::cos((b3 - direction) * kDegToRad), direction, e2, n2);
    DifferenceOf(e1, n1, e2, n2, speed, bearing);
}

void OffsetVectorDifference(double speed1, double bearing1, double bearing2, double offset,
                            double speed2, double bearing3, double& speed, double& bearing,
                            bool relative)
{
    double e1, n1, e2, n2;
    VectorOnBearing(speed2, relative ? bearing2 - offset + bearing3 - offset : bearing2 + bearing3,
                    e2, n2);
    VectorOnBearing(speed1, relative ? bearing1 : bearing1 + offset, e1, n1);
    // The order is second minus first, the reverse of VectorDifference.
    DifferenceOf(e2, n2, e1, n1, speed, bearing);
}

// Dead reckoning and derived points

bool DeadReckonStep(double& x, double& y, double speed, double bearing, double time)
{
    // False means that nothing moved and x and y are untouched; the other dead reckoning steps
    // answer likewise.
    if (speed == 0.0 || time == 0.0)
        return false;
    x += speed * time * std::sin(bearing * kDegToRad);
    y += speed * time * std::cos(bearing * kDegToRad);
    return true;
}

bool DeadReckonTurn(double& x, double& y, double speed, double heading, double turnRate,
                    double time)
{
    if (time == 0.0 || speed == 0.0)
        return false;
    double east, north;
    // The whole turn is one displacement from the start, not a chain of small steps, so the
    // position does not depend on a step size.
    TurnDisplacement(speed, heading, turnRate, time, east, north);
    x += east;
    y += north;
    return true;
}

bool DeadReckonScaled(double& x, double& y, double speed, double bearing, double scaleX,
                      double scaleY, double time)
{
    // Near-zero scales are refused because the displacement is divided by them. With scaleX 2, 60
    // to the east moves x by 30.
    if (std::fabs(scaleX) < 0.001 || std::fabs(scaleY) < 0.001 || time == 0.0 || speed == 0.0)
        return false;
    x += speed * time * std::sin(bearing * kDegToRad) / scaleX;
    y += speed * time * std::cos(bearing * kDegToRad) / scaleY;
    return true;
}

bool DeadReckonTurnScaled(double& x, double& y, double speed, double heading, double turnRate,
                          double scaleX, double scaleY, double time)
{
    if (std::fabs(scaleX) < 0.001 || std::fabs(scaleY) < 0.001 || time == 0.0 || speed == 0.0)
        return false;
    double east, north;
    TurnDisplacement(speed, heading, turnRate, time, east, north);
    // The turn is worked out unscaled and each axis divided afterwards, as different scales would
    // distort the arc itself.
    x += east / scaleX;
    y += north / scaleY;
    return true;
}

void PolarPoint(double x, double y, double distance, double bearing, double& px, double& py)
{
    px = x + distance * std::sin(bearing * kDegToRad);
    py = y + distance * std::cos(bearing * kDegToRad);
}

void PolarPoint3D(double x, double y, double z, double distance, double bearing,
                  double elevation, double& px, double& py, double& pz)
{
    const double b = bearing * kDegToRad;
    const double e = elevation * kDegToRad;
    // The elevation is measured from the horizontal, and its cosine shortens the plan distance:
    // 100 at 60 degrees gives 50 in plan and 86.6 in height.
    px = x + distance * std::cos(e) * std::sin(b);
    py = y + distance * std::cos(e) * std::cos(b);
    pz = z + distance * std::sin(e);
}

void OffsetPoint(double x, double y, double across, double along, double heading, double& px,
                 double& py)
{
    const double h = heading * kDegToRad;
    // Across is positive to the right of the heading: heading 90 with across 10 moves the point 10
    // to the south.
    px = x + across * std::cos(h) + along * std::sin(h);
    py = y + along * std::cos(h) - across * std::sin(h);
}

void LocalToGrid(double x0, double y0, double ox, double oy, double px, double py,
                 double heading, double& qx, double& qy)
{
    // (ox, oy) in the local frame lands on (x0, y0); local y runs along the heading and local x to
    // its right.
    OffsetPoint(x0, y0, px - ox, py - oy, heading, qx, qy);
}

double ArcChord(double length, double heading1, double heading2, double& chord,
                double& meanHeading)
{
    const double delta = WrapDifferenceOnce(heading2 - heading1);
    // The length along the arc times the sinc of half the turn is the chord: 100 through 90
    // degrees gives 90.03. The wrap assumes a turn of at most half a circle.
    chord = Sinc(std::fabs(delta) / 2.0 * kDegToRad) * length;
    double m = (heading1 + heading2) / 2.0;
    if (std::fabs(heading2 - heading1) > 180.0)
        m -= 180.0;
    meanHeading = NormalizeDegrees(m);
    return chord;
}

void ArcEndPoint(double x, double y, double length, double heading1, double heading2,
                 double& px, double& py)
{
    const double delta = WrapDifferenceOnce(heading2 - heading1);
    const double m = MeanBearing(heading1, heading2);
    const double chord = Sinc(std::fabs(delta) / 2.0 * kDegToRad) * length;
    // The chord of an arc lies on the mean of its end headings: a length of 157.08 from heading 0
    // to 90 has radius 100 and ends 100 east and 100 north.
    PolarPoint(x, y, chord, m, px, py);
}

void ArcEndPointOffset(double x, double y, double offset, double length, double heading1,
                       double heading2, double& px, double& py)
{
    ArcEndPoint(x, y, length, heading1, heading2, px, py);
    // The offset is taken at right angles to the heading at the end, positive to the right.
    px += offset * std::cos(heading2 * kDegToRad);
    py -= offset * std::sin(heading2 * kDegToRad);
}

void ArcTransferOffset(double x, double y, double offset1, double station1, double offset2,
                       double station2, double heading1, double heading2, double& px,
                       double& py)
{
    const double delta = WrapDifferenceOnce(heading2 - heading1);
    const double m = MeanBearing(heading1, heading2) * kDegToRad;
    const double chord = (station2 - station1) * Sinc(std::fabs(delta) / 2.0 * kDegToRad);
    const double h1 = heading1 * kDegToRad;
    const double h2 = heading2 * kDegToRad;
    // Steps from the offset point to the centre line, along the chord, then out to the new offset.
    // With both headings 0, offsets 5 and 8 and stations 100 apart, the point moves 3 east and 100
    // north.
    px = x + chord * std::sin(m) - offset1 * std::cos(h1) + offset2 * std::cos(h2);
    py = y + chord * std::cos(m) + offset1 * std::sin(h1) - offset2 * std::sin(h2);
}

// Bearings and arcs

double VectorBearingRad(double dx, double dy)
{
    if (dx == 0.0 && dy == 0.0)
        return 0.0;
    double t = std::atan2(dx, dy);
    if (t < 0.0)
        t += kTwoPi;
    // A direction a hair west of north would come out almost as a full turn; it snaps to 0.
    if (std::fabs(t - kTwoPi) < kEps)
        t = 0.0;
    return t;
}

double VectorBearingDeg(double dx, double dy)
{
    return VectorBearingRad(dx, dy) * kRadToDeg;
}

double ArcTangentBearingRad(double dx, double dy, double radius, bool atStart)
{
    const double theta = VectorBearingRad(dx, dy);
    if (radius == 0.0)
        return theta;
    // Half the chord over the radius is the sine of half the sweep, so kHalfPi - phi below is that
    // half sweep.
    const double c = ClampUnit(VectorLength2D(dx, dy) / 2.0 / std::fabs(radius));
    const double phi = std::acos(c);
    const double f = atStart ? kHalfPi - phi : phi - kHalfPi;
    // The tangents lie half a sweep to either side of the chord. A chord of 100 due north with
    // radius 100 has a half sweep of 30 degrees: it starts on 330 and ends on 30.
    return OneStepTwoPi(radius > 0.0 ? theta - f : theta + f);
}

double ArcTangentBearingDeg(double dx, double dy, double radius, bool atStart)
{
    return ArcTangentBearingRad(dx, dy, radius, atStart) * kRadToDeg;
}

double BearingRad(double x1, double y1, double x2, double y2, double radius, bool atStart)
{
    return ArcTangentBearingRad(x2 - x1, y2 - y1, radius, atStart);
}

double BearingDeg(double x1, double y1, double x2, double y2, double radius, bool atStart)
{
    return BearingRad(x1, y1, x2, y2, radius, atStart) * kRadToDeg;
}

double ArcLengthOfVector(double dx, double dy, double dz, double radius)
{
    const double d = VectorLength2D(dx, dy);
    double arc = d;
    if (radius != 0.0) {
        // The sign of the radius cancels, since asin is odd. Chord 100 with radius 100 gives 200 *
        // asin(0.5) = 104.72, the shorter of the two arcs.
        const double s = d / (2.0 * radius);
        // No circle of this radius spans a chord longer than its diameter; the straight length is
        // kept then.
        if (std::fabs(s) <= 1.0)
            arc = 2.0 * radius * std::asin(s);
    }
    // Height joins as the second side of a right triangle over the unrolled arc.
    return dz != 0.0 ? std::sqrt(arc * arc + dz * dz) : arc;
}

double ArcLength2D(double x1, double y1, double x2, double y2, double radius)
{
    return ArcLengthOfVector(x2 - x1, y2 - y1, 0.0, radius);
}

double ArcLength3D(double x1, double y1, double z1, double x2, double y2, double z2,
                   double radius)
{
    return ArcLengthOfVector(x2 - x1, y2 - y1, z2 - z1, radius);
}

double ArcLengthUnchecked(double x1, double y1, double x2, double y2, double radius)
{
    const double d = VectorLength2D(x2 - x1, y2 - y1);
    // Without the range test of ArcLengthOfVector: the chord must not exceed twice the radius, or
    // asin gives NaN.
    if (radius != 0.0 && d > 0.0)
        return 2.0 * radius * std::asin(d / (2.0 * radius));
    return d;
}

double ArcSagittaOfVector(double dx, double dy, double radius)
{
    const double half = VectorLength2D(dx, dy) / 2.0;
    if (radius == 0.0 || half > std::fabs(radius))
        return 0.0;
    // Height of the arc above the middle of its chord: radius 100 with half chord 50 gives 100 -
    // 86.6 = 13.4.
    return std::fabs(radius) - std::sqrt(radius * radius - half * half);
}

double ArcSagitta(double x1, double y1, double x2, double y2, double radius)
{
    return ArcSagittaOfVector(x2 - x1, y2 - y1, radius);
}

double ArcMidpoint(double x1, double y1, double x2, double y2, double radius, double& mx,
                   double& my)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double bearing = OneStepTwoPi(std::atan2(dx, dy));
    mx = (x1 + x2) / 2.0;
    my = (y1 + y2) / 2.0;
    if (radius != 0.0) {
        const double c = ClampUnit(VectorLength2D(dx, dy) / 2.0 / std::fabs(radius));
        // sin(acos(c)) is the distance from centre to chord as a share of the radius, so this is
        // the sagitta.
        const double sagitta = std::fabs(radius) * (1.0 - std::sin(std::acos(c)));
        // The arc bulges away from its centre, so to the left of the chord for a positive radius.
        // The returned bearing is that of the chord, in radians.
        const double direction = radius > 0.0 ? bearing - kHalfPi : bearing + kHalfPi;
        mx += sagitta * std::sin(direction);
        my += sagitta * std::cos(direction);
    }
    return bearing;
}

void CircleCentreFromChord(const double& x1, const double& y1, const double& x2,
                           const double& y2, const double& radius, double& cx, double& cy,
                           bool byAngles)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double d = VectorLength2D(dx, dy);
    if (byAngles) {
        // The clamp lets this way give a centre even for a chord longer than the diameter, one
        // radius from the first point.
        const double phi = std::acos(ClampUnit(d / 2.0 / std::fabs(radius)));
        const double beta = std::atan2(dx, dy);
        const double alpha = radius > 0.0 ? beta + phi : beta - phi;
        cx = x1 + std::fabs(radius) * std::sin(alpha);
        cy = y1 + std::fabs(radius) * std::cos(alpha);
        return;
    }
    // This way needs two different points no further apart than the diameter, because of the root
    // here and the division by d below.
    const double h = std::sqrt(radius * radius - d * d / 4.0);
    // Unit normal towards the centre, to the right for a positive radius: (0, 0) to (0, 100) with
    // radius 100 gives the centre (86.6, 50).
    const double nx = radius > 0.0 ? dy / d : -dy / d;
    const double ny = radius > 0.0 ? -dx / d : dx / d;
    cx = (x1 + x2) / 2.0 + h * nx;
    cy = (y1 + y2) / 2.0 + h * ny;
}

double CircleThroughThreePoints(double x1, double y1, double x2, double y2, double x3,
                                double y3, double& cx, double& cy)
{
    // Twice the signed area of the triangle, and half of d below, so this test also guards the
    // divisions. Nearly collinear points return -1 and leave cx and cy alone.
    const double g = (y3 - y1) * x2 + (y2 - y3) * x1 + (y1 - y2) * x3;
    if (std::fabs(g) <= kEps)
        return -1.0;
    const double s1 = x1 * x1 + y1 * y1;
    const double s2 = x2 * x2 + y2 * y2;
    const double s3 = x3 * x3 + y3 * y3;
    const double d = 2.0 * (x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2));
    // (0, 0), (2, 0) and (0, 2) give d = 8, the centre (1, 1) and the radius 1.414.
    cx = (s1 * (y2 - y3) + s2 * (y3 - y1) + s3 * (y1 - y2)) / d;
    cy = (s1 * (x3 - x2) + s2 * (x1 - x3) + s3 * (x2 - x1)) / d;
    return VectorLength2D(x1 - cx, y1 - cy);
}

double BisectorBearing(double x1, double y1, double x2, double y2, double x3, double y3,
                       double x4, double y4)
{
    // The two legs must meet in exactly the same point; -1 cannot be mistaken for a bearing.
    if (x2 != x3 || y2 != y3)
        return -1.0;
    const double back = NormalizeDegrees(VectorBearingDeg(x2 - x1, y2 - y1) + 180.0);
    const double forward = VectorBearingDeg(x4 - x3, y4 - y3);
    const double m = (back + forward) / 2.0;
    // The mean may point to either side of the corner, so the bisector to the right of the forward
    // leg is chosen. North then east gives back 180, forward 90 and the result 135.
    return NormalizeDegrees(m - forward) < 180.0 ? m : NormalizeDegrees(m + 180.0);
}

double ProjectionParameter(double x1, double y1, double x2, double y2, double x3, double y3)
{
    // 0 at the first point and 1 at the second, below or above beyond them: (4, 3) against (0, 0)
    // to (10, 0) gives 0.4.
    double t = (x3 - x1) * (x2 - x1) + (y3 - y1) * (y2 - y1);
    const double l2 = (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1);
    if (l2 != 0.0)
        t /= l2;
    // Snapping to exactly 0 and 1 lets callers compare with the ends in spite of rounding.
    if (std::fabs(t) < kEps)
        return 0.0;
    if (std::fabs(1.0 - t) < kEps)
        return 1.0;
    return t;
}

double SignedOffsetFromLine(double x1, double y1, double x2, double y2, double x3, double y3)
{
    if ((x1 == x2 && y1 == y2) || (x3 == x1 && y3 == y1))
        return 0.0;
    const double q = VectorLength2D(x3 - x1, y3 - y1);
    const double l = VectorLength2D(x2 - x1, y2 - y1);
    const double c = ((x3 - x1) * (x2 - x1) + (y3 - y1) * (y2 - y1)) / (q * l);
    // The maximum keeps the root real when rounding puts c a little past 1.
    const double offset = q * std::sqrt(std::max(0.0, 1.0 - c * c));
    const double side =
        NormalizeDegrees(VectorBearingDeg(x3 - x1, y3 - y1) - VectorBearingDeg(x2 - x1, y2 - y1));
    // Positive to the right: for a line due north from (0, 0), the point (3, 4) has c = 0.8 and q
    // = 5 and gives 3.
    return side > 180.0 ? -offset : offset;
}

double StationOffsetOnArc(double x1, double y1, double x2, double y2, double radius, double px,
                          double py, double& along, double& toEnd, double& offset,
                          double& length, double& bearing)
{
    along = toEnd = offset = length = bearing = 0.0;
    if (radius != 0.0) {
        const double t = ArcTangentBearingDeg(x2 - x1, y2 - y1, radius, true) * kDegToRad;
        // The centre lies a quarter turn from the start tangent, to the right for a positive
        // radius.
        const double a = radius >= 0.0 ? t + kHalfPi : t - kHalfPi;
        const double cx = x1 + std::fabs(radius) * std::sin(a);
        const double cy = y1 + std::fabs(radius) * std::cos(a);
        const double w = VectorLength2D(px - cx, py - cy);
        // Both forms are positive to the right of travel, which is towards the centre of a
        // right-hand arc and away from that of a left-hand one.
        offset = radius > 0.0 ? radius - w : w + radius;
        const double d = VectorBearingDeg(x1 - cx, y1 - cy);
        const double b = VectorBearingDeg(x2 - cx, y2 - cy);
        const double f = VectorBearingDeg(px - cx, py - cy);
        double e = NormalizeDegrees(b - d);
        double fraction = 0.0;
        // A clockwise sweep up to 180 means a right-hand arc; more means that the arc runs the
        // other way, and the rest of the circle is used.
        if (e <= 180.0) {
            length = radius * kTwoPi * e / 360.0;
            // From (0, 0) to (100, 100) with radius 100 the centre is (100, 0) and the sweep 90,
            // so the length is 157.08. A point on bearing 315 from the centre has fraction 0.5, so
            // along is 78.54 and the bearing 45.
            fraction = NormalizeDegrees(f - d) / e;
            bearing = f + 90.0;
        } else {
            e = 360.0 - e;
            length = -radius * kTwoPi * e / 360.0;
            fraction = NormalizeDegrees(d - f) / e;
            bearing = f - 90.0;
        }
        along = fraction * length;
        bearing = NormalizeDegrees(bearing);
        toEnd = length - along;
        return along;
    }
    length = VectorLength2D(x2 - x1, y2 - y1);
    bearing = VectorBearingDeg(x2 - x1, y2 - y1);
    const double q = VectorLength2D(px - x1, py - y1);
    if (length != 0.0 && q != 0.0) {
        const double c = ((px - x1) * (x2 - x1) + (py - y1) * (y2 - y1)) / (q * length);
        // The cosine times the distance is the projection on the line; it is negative before the
        // start and above length past the end.
        along = c * q;
        toEnd = length - along;
        offset = std::sqrt(std::max(0.0, 1.0 - c * c)) * q;
        if (NormalizeDegrees(VectorBearingDeg(px - x1, py - y1) - bearing) > 180.0)
            offset = -offset;
    }
    return along;
}

namespace {

// Tangent at p1 of the arc p1 -> p2 of signed radius r, radians.
double ArcStartTangent(double x1, double y1, double x2, double y2, double radius)
{
    const double beta = std::atan2(x2 - x1, y2 - y1);
    const double h = VectorLength2D(x2 - x1, y2 - y1) / 2.0;
    const double phi = std::acos(ClampUnit(h / std::fabs(radius)));
    // Not brought into 0 to two pi; PointAtKpOnArc does that once, after any reversal.
    return radius > 0.0 ? beta + phi - kHalfPi : beta - phi + kHalfPi;
}

double OneStepTurn(double t)
{
    return t < kPi ? t + kPi : t - kPi;
}

} // namespace

double PointAtKpOnArc(double kp, double x1, double y1, double kp1, double x2, double y2,
                      double kp2, double radius, double& x, double& y)
{
    const bool reversed = kp2 < kp1;
    // Falling KPs are handled by walking the same curve from its other end. The radius must change
    // sign as well, or the arc would bulge to the wrong side.
    if (reversed) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        std::swap(kp1, kp2);
        radius = -radius;
    }
    const double beta = std::atan2(x2 - x1, y2 - y1);
    const double chord = VectorLength2D(x2 - x1, y2 - y1);
    const double h = chord / 2.0;
    double tangent = beta;
    if (radius == 0.0) {
        double fraction = 0.0;
        if (kp2 > kp1)
            fraction = (kp - kp1) / (kp2 - kp1);
        else if (chord > 0.0)
            fraction = (kp - kp1) / chord;
        x = x1 + fraction * (x2 - x1);
        y = y1 + fraction * (y2 - y1);
    } else if (kp == kp1) {
        x = x1;
        y = y1;
        tangent = ArcStartTangent(x1, y1, x2, y2, radius);
    } else {
        const double phi = std::acos(ClampUnit(h / std::fabs(radius)));
        // The share of the KP range becomes the same share of the arc length. The radius stands
        // inside and outside asin, so its sign cancels.
        const double s = kp2 > kp1
                             ? (kp - kp1) / (kp2 - kp1) * 2.0 * radius * std::asin(ClampUnit(h / radius))
                             : (kp - kp1) * 1000.0;
        // Chord from the start to the wanted point, shorter than the distance s along the arc.
        const double c = 2.0 * radius * std::sin(s / (2.0 * radius));
        const double phiPart = std::acos(ClampUnit(c / (2.0 * std::fabs(radius))));
        // The short chord leaves the start closer to the tangent than the full one. Halfway from
        // (0, 0) to (100, 100) with radius 100, c is 76.54 on bearing 22.5, which gives (29.29,
        // 70.71).
        const double direction = radius > 0.0 ? beta + (phi - phiPart) : beta - (phi - phiPart);
        x = x1 + c * std::sin(direction);
        y = y1 + c * std::cos(direction);
        // What is left of the arc has the same radius, so its start tangent is the tangent at the
        // point.
        tangent = ArcStartTangent(x, y, x2, y2, radius);
    }
    // The ends were swapped, so the tangent points against the line and is turned by half a
    // circle.
    if (reversed)
        tangent = OneStepTurn(tangent);
    return OneStepTwoPi(tangent);
}

// Sides, intersections and approach

int PointSideOfLine(double x1, double y1, double x2, double y2, double x3, double y3)
{
    // Cross product of line and point: 1 means right of the direction from first to second point,
    // -1 left.
    const double e = (x3 - x1) * (y2 - y1) - (x2 - x1) * (y3 - y1);
    if (e > kEps)
        return 1;
    if (e < -kEps)
        return -1;
    return 0;
}

int PointSideOfLineTol(double x1, double y1, double x2, double y2, double x3, double y3,
                       double tolerance)
{
    // The sign is the reverse of PointSideOfLine: here 1 means left. The product is offset times
    // line length, so the same tolerance admits a smaller offset on a longer line.
    const double c = (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1);
    if (c > tolerance)
        return 1;
    if (c < -tolerance)
        return -1;
    return 0;
}

namespace {

int Orientation(double px, double py, double ax, double ay, double bx, double by)
{
    // Positive when a to b turns counterclockwise as seen from p.
    const double c = (ax - px) * (by - py) - (bx - px) * (ay - py);
    return c > 0.0 ? 1 : (c < 0.0 ? -1 : 0);
}

bool NearAxisBearing(double b)
{
    // These bearings make a vertical line in the grid, whose slope has no finite value.
    return std::fabs(b) < kEps || std::fabs(b - 180.0) < kEps || std::fabs(b - 360.0) < kEps;
}

} // namespace

bool PointInTriangle(double x, double y, double ax, double ay, double bx, double by, double cx,
                     double cy, bool strict)
{
    const int s1 = Orientation(x, y, ax, ay, bx, by);
    const int s2 = Orientation(x, y, bx, by, cx, cy);
    const int s3 = Orientation(x, y, cx, cy, ax, ay);
    // Equal signs mean that the point is on the same side of all three edges, whichever way the
    // corners run.
    if (s1 == s2 && s2 == s3)
        return true;
    if (strict)
        return false;
    const bool hasPositive = s1 > 0 || s2 > 0 || s3 > 0;
    const bool hasNegative = s1 < 0 || s2 < 0 || s3 < 0;
    // A zero means that the point is in line with an edge; without strict, edges and corners count
    // as inside as long as no two signs disagree.
    return !(hasPositive && hasNegative);
}

bool IntersectBearingLines(double x1, double y1, double bearing1, double x2, double y2,
                           double bearing2, double& x, double& y)
{
    x = y = 0.0;
    const double f = std::fabs(bearing1 - bearing2);
    // Equal or opposite bearings are parallel and give no point; x and y stay 0.
    if (f < kEps || std::fabs(180.0 - f) < kEps)
        return false;
    // A bearing counts from north and a slope from east, hence 90 minus the bearing.
    const double theta2 = (90.0 - bearing2) * kDegToRad;
    if (NearAxisBearing(bearing1)) {
        // A north-south line fixes x, and only the other line is evaluated there.
        x = x1;
        y = std::tan(theta2) * x1 + y2 - std::tan(theta2) * x2;
        return true;
    }
    const double theta1 = (90.0 - bearing1) * kDegToRad;
    if (NearAxisBearing(bearing2)) {
        x = x2;
        y = std::tan(theta1) * x2 + y1 - std::tan(theta1) * x1;
        return true;
    }
    const double m1 = std::tan(theta1);
    const double m2 = std::tan(theta2);
    const double c1 = y1 - m1 * x1;
    // The lines run on in both directions, so the point may lie behind either start. (0, 0) on 45
    // and (10, 0) on 315 meet at (5, 5).
    x = (y2 - m2 * x2 - c1) / (m1 - m2);
    y = c1 + m1 * x;
    return true;
}

double DistanceFromBearingLine(double x1, double y1, double bearing, double px, double py)
{
    double x = 0.0;
    double y = 0.0;
    // The perpendicular through the point meets the line at its foot; the distance to it has no
    // sign.
    IntersectBearingLines(x1, y1, bearing, px, py, NormalizeDegrees(bearing + 90.0), x, y);
    return VectorLength2D(x - px, y - py);
}

bool IntersectLines(double x1, double y1, double x2, double y2, double x3, double y3,
                    double x4, double y4, double& x, double& y)
{
    x = y = 0.0;
    const double det = (x2 - x1) * (y4 - y3) - (y2 - y1) * (x4 - x3);
    // The determinant grows with both lengths, so two very short segments count as parallel even
    // when they cross at a right angle.
    if (std::fabs(det) < 1e-6)
        return false;
    // Position along the first line, not limited to 0 to 1; the second line gives no limit either.
    const double t = ((y1 - y3) * (x4 - x3) - (x1 - x3) * (y4 - y3)) / det;
    x = x1 + t * (x2 - x1);
    y = y1 + t * (y2 - y1);
    return true;
}

bool IntersectLinesByBearings(double x1, double y1, double x2, double y2, double x3, double y3,
                              double x4, double y4, double* x, double* y)
{
    // Either output may be null. They are zeroed first, so a failure leaves 0 and not old values.
    if (x != nullptr)
        *x = 0.0;
    if (y != nullptr)
        *y = 0.0;
    double px = 0.0;
    double py = 0.0;
    if (!IntersectBearingLines(x1, y1, VectorBearingDeg(x2 - x1, y2 - y1), x3, y3,
                               VectorBearingDeg(x4 - x3, y4 - y3), px, py))
        return false;
    if (x != nullptr)
        *x = px;
    if (y != nullptr)
        *y = py;
    return true;
}

namespace {

bool StrictlyBetween(double v, double a, double b)
{
    return v > std::min(a, b) && v < std::max(a, b);
}

} // namespace

bool IntersectSegmentsStrict(double x1, double y1, double x2, double y2, double x3, double y3,
                             double x4, double y4, double* x, double* y)
{
    double px = 0.0;
    double py = 0.0;
    if (!IntersectLinesByBearings(x1, y1, x2, y2, x3, y3, x4, y4, &px, &py))
        return false;
    // The infinite lines met; the point must also lie within both segments, and touching at an end
    // does not count.
    if (!StrictlyBetween(px, x1, x2) || !StrictlyBetween(py, y1, y2) ||
        !StrictlyBetween(px, x3, x4) || !StrictlyBetween(py, y3, y4))
        return false;
    if (x != nullptr)
        *x = px;
    if (y != nullptr)
        *y = py;
    return true;
}

bool IntersectSegmentWithLine(double x1, double y1, double x2, double y2, double x3, double y3,
                              double x4, double y4, double& x, double& y, bool& forward)
{
    x = y = 0.0;
    forward = true;
    IntersectBearingLines(x3, y3, VectorBearingDeg(x4 - x3, y4 - y3), x1, y1,
                          VectorBearingDeg(x2 - x1, y2 - y1), x, y);
    const double b = VectorBearingDeg(x2 - x1, y2 - y1);
    // A bearing up to 180 means x does not fall along the segment, which decides the order of the
    // comparison. Ends count as hits, and the second line is not limited by its points.
    if (b >= 0.0 && b <= 180.0)
        return x1 <= x && x <= x2;
    forward = false;
    return x1 >= x && x >= x2;
}

int LineCircleIntersections(double x1, double y1, double x2, double y2, double cx, double cy,
                            double r, double* ax, double* ay, double* bx, double* by)
{
    auto put = [](double* p, double v) {
        if (p != nullptr)
            *p = v;
    };
    const double vx = x2 - x1;
    const double vy = y2 - y1;
    // Putting x1 + t * vx and y1 + t * vy into the circle gives a * t^2 + b * t + c = 0. The two
    // points must differ, as the roots divide by a.
    const double a = vx * vx + vy * vy;
    const double b = 2.0 * ((y1 - cy) * vy + (x1 - cx) * vx);
    const double c = cx * cx + cy * cy + x1 * x1 + y1 * y1 - 2.0 * (x1 * cx + y1 * cy) - r * r;
    const double d = b * b - 4.0 * a * c;
    put(ax, 0.0);
    put(ay, 0.0);
    put(bx, 0.0);
    put(by, 0.0);
    if (d < 0.0)
        return 0;
    if (d == 0.0) {
        const double t = -b / (2.0 * a);
        put(ax, x1 + t * vx);
        put(ay, y1 + t * vy);
        return 1;
    }
    // The larger root comes first, so (ax, ay) is the hit further along the line. From (-10, 0) to
    // (10, 0) with radius 5 around the origin, t is 0.75 and 0.25, giving x = 5 and x = -5.
    // Neither is limited to the segment.
    const double t1 = (std::sqrt(d) - b) / (2.0 * a);
    const double t2 = (-b - std::sqrt(d)) / (2.0 * a);
    put(ax, x1 + t1 * vx);
    put(ay, y1 + t1 * vy);
    put(bx, x1 + t2 * vx);
    put(by, y1 + t2 * vy);
    return 2;
}

double ClosestApproach(double x1, double y1, double speed1, double course1, double x2,
                       double y2, double speed2, double course2, double& t, double& d,
                       double& ax, double& ay, double& bx, double& by)
{
    double e1, n1, e2, n2;
    VectorOnBearing(speed1, course1, e1, n1);
    VectorOnBearing(speed2, course2, e2, n2);
    const double we = e1 - e2;
    const double wn = n1 - n2;
    const double w2 = we * we + wn * wn;
    // With nearly equal velocities the distance hardly changes, so the present positions answer
    // and the division by w2 is avoided.
    if (w2 < 1e-6) {
        t = 0.0;
        ax = x1;
        ay = y1;
        bx = x2;
        by = y2;
    } else {
        // The time at which the relative position is at right angles to the relative velocity; a
        // negative one is already past. Two movers 100 apart, each closing at 5, give 10.
        t = -((y1 - y2) * wn + (x1 - x2) * we) / w2;
        ax = x1 + e1 * t;
        ay = y1 + n1 * t;
        bx = x2 + e2 * t;
        by = y2 + n2 * t;
    }
    d = VectorLength2D(ax - bx, ay - by);
    return t;
}

char ArcRadialHit(double radius, double bearing1, double bearing2, double cx, double cy,
                  double x1, double y1, double x2, double y2, double& x, double& y,
                  int& quadrant)
{
    x = y = 0.0;
    quadrant = 1;
    const double a = VectorBearingDeg(x2 - x1, y2 - y1);
    const double t = VectorBearingDeg(x1 - cx, y1 - cy);
    const double u = VectorBearingDeg(x2 - cx, y2 - cy);
    // The edges of the sector are answered first, by exact comparison, and give the end point of
    // the arc on that edge.
    if (a == bearing1 || a + 180.0 == bearing1) {
        PolarPoint(cx, cy, radius, bearing1, x, y);
        return 1;
    }
    if (a == bearing2 || a + 180.0 == bearing2) {
        PolarPoint(cx, cy, radius, bearing2, x, y);
        return 1;
    }
    char result = 0;
    // Beyond the edges, a hit needs the segment on a ray from the centre, with both ends on the
    // same bearing from it.
    if (a == t && t == u) {
        // radial, no point yet
    } else if (a + 180.0 == t && t == u) {
        // x and y are set here before the sector test, so callers must go by the return value.
        PolarPoint(cx, cy, radius, t, x, y);
    } else {
        return 0;
    }
    // The two ends of the arc decide, by their position to each other and to the centre, which
    // bearing serves as the lower limit.
    double ex, ey, fx, fy;
    PolarPoint(cx, cy, radius, bearing1, ex, ey);
    PolarPoint(cx, cy, radius, bearing2, fx, fy);
    if (ex < fx)
        quadrant = ey <= fy ? 1 : 2;
    else
        quadrant = ey > fy ? 3 : 4;
    const bool firstGroup = (quadrant == 1 && cx >= ex) || (quadrant == 2 && cx < ex) ||
                            (quadrant == 3 && cx < fx) || (quadrant == 4 && cx >= fx);
    // Both limits are excluded, since a segment on an edge has already returned.
    const bool inside = firstGroup ? (bearing1 < t && t < bearing2) : (bearing2 < t && t < bearing1);
    if (inside) {
        PolarPoint(cx, cy, radius, t, x, y);
        result = 1;
    }
    return result;
}

bool ArcSweepTest(int quadrant, double cx, double cy, double x1, double y1, double x2,
                  double y2)
{
    const double h1 = VectorBearingDeg(x1 - cx, y1 - cy);
    const double h2 = VectorBearingDeg(x2 - cx, y2 - cy);
    // Uses the quadrant numbers 1 to 4 that ArcRadialHit gives: for 2 and 3 the bearing from the
    // centre may not fall from the first point to the second, for 1 and 4 it may not rise.
    if (quadrant == 2 || quadrant == 3)
        return h1 <= h2;
    if (quadrant == 1 || quadrant == 4)
        return h1 >= h2;
    // Any other quadrant value sets no condition.
    return true;
}
