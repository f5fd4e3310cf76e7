/*
 * Finds the shortest path by trying up to six words of three segments and keeping the smallest
 * sum. Courses are first turned into mathematical angles relative to the line between the
 * positions, and distances into turn radii, so the word formulas work on a unit circle. The
 * winning parameters are then walked from the start in compass courses, and each segment is scaled
 * back by the radius. SetTurnRadius must come first, as the initial radius of zero gives status 1.
 */
#include "survey/dubins_planner.h"

#include "survey/navigation.h"

#include <cfloat>
#include <cmath>

namespace {

// Rows follow the order of eDubinsType, because the path indexes them by the winning type.
constexpr int kDubinsKinds[6][3] = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, -1},
                              {1, 0, 1},   {1, -1, 1}, {-1, 1, -1}};

// Wraps into 0 up to but not including a full turn, also for negative input: -pi/2 has floor -1
// and becomes 3pi/2.
double Mod2Pi(double x)
{
    if (x >= 0.0 && x < kTwoPi)
        return x;
    return x - kTwoPi * std::floor(x / kTwoPi);
}

// Compass course to the mathematical angle, anticlockwise from east.
double MathAngle(double course)
{
    return (90.0 - course * kRadToDeg) / kRadToDeg;
}

int Store(double out[3], double a, double b, double c)
{
    out[0] = a;
    out[1] = b;
    out[2] = c;
    return 0;
}

} // namespace

// q is the squared length of the straight and phi its direction; the turns lead from alpha to phi
// and from phi to beta. With alpha and beta 0 and d 4, q is 2 + 16 - 2 = 16, which gives 0, 4, 0.
int DubinsLSL(const DubinsIntermediate& in, double out[3])
{
    const double q = 2.0 + in.d2 - 2.0 * in.cab + 2.0 * in.d * (in.sa - in.sb);
    if (q < 0.0)
        return 2;
    const double phi = std::atan2(in.cb - in.ca, in.d + in.sa - in.sb);
    return Store(out, Mod2Pi(phi - in.alpha), std::sqrt(q), Mod2Pi(in.beta - phi));
}

// The straight crosses between circles turning opposite ways, so q is the squared distance of
// their centres less 4. It is negative when the centres are closer than two radii. The second
// atan2 corrects for the angle between the line of centres and the straight.
int DubinsLSR(const DubinsIntermediate& in, double out[3])
{
    const double q = -2.0 + in.d2 + 2.0 * in.cab + 2.0 * in.d * (in.sa + in.sb);
    if (q < 0.0)
        return 2;
    const double p = std::sqrt(q);
    const double phi = std::atan2(-in.ca - in.cb, in.d + in.sa + in.sb) - std::atan2(-2.0, p);
    return Store(out, Mod2Pi(phi - in.alpha), p, Mod2Pi(phi - in.beta));
}

int DubinsRSL(const DubinsIntermediate& in, double out[3])
{
    const double q = -2.0 + in.d2 + 2.0 * in.cab - 2.0 * in.d * (in.sa + in.sb);
    if (q < 0.0)
        return 2;
    const double p = std::sqrt(q);
    const double phi = std::atan2(in.ca + in.cb, in.d - in.sa - in.sb) - std::atan2(2.0, p);
    return Store(out, Mod2Pi(in.alpha - phi), p, Mod2Pi(in.beta - phi));
}

int DubinsRSR(const DubinsIntermediate& in, double out[3])
{
    const double q = 2.0 + in.d2 - 2.0 * in.cab + 2.0 * in.d * (in.sb - in.sa);
    if (q < 0.0)
        return 2;
    const double phi = std::atan2(in.ca - in.cb, in.d - in.sa + in.sb);
    return Store(out, Mod2Pi(in.alpha - phi), std::sqrt(q), Mod2Pi(phi - in.beta));
}

// Exists while the outer centres are at most four radii apart, which keeps g within the range of
// acos. With alpha and beta 0 and d 2, g is 0.5, so the middle turn is 5pi/3 and each outer turn
// 5pi/6.
int DubinsRLR(const DubinsIntermediate& in, double out[3])
{
    const double g = (6.0 - in.d2 + 2.0 * in.cab + 2.0 * in.d * (in.sa - in.sb)) / 8.0;
    if (std::fabs(g) > 1.0)
        return 2;
    const double phi = std::atan2(in.ca - in.cb, in.d - in.sa + in.sb);
    const double p = Mod2Pi(kTwoPi - std::acos(g));
    const double t = Mod2Pi(in.alpha - phi + p / 2.0);
    return Store(out, t, p, Mod2Pi(in.alpha - in.beta - t + p));
}

int DubinsLRL(const DubinsIntermediate& in, double out[3])
{
    const double g = (6.0 - in.d2 + 2.0 * in.cab + 2.0 * in.d * (in.sb - in.sa)) / 8.0;
    if (std::fabs(g) > 1.0)
        return 2;
    const double phi = std::atan2(in.ca - in.cb, in.d + in.sa - in.sb);
    const double p = Mod2Pi(kTwoPi - std::acos(g));
    const double t = Mod2Pi(-in.alpha - phi + p / 2.0);
    return Store(out, t, p, Mod2Pi(in.beta - in.alpha - t + p));
}

// Works in compass courses, so a right turn raises the course: a quarter turn right from the
// origin at course 0 ends at (1, 1) with course pi/2. The course is not wrapped.
void DubinsSegmentEnd(int kind, double x, double y, double course, double parameter,
                      DubinsConfiguration& out)
{
    out = {x, y, course};
    if (kind < 0) {
        out.x += std::cos(course - parameter) - std::cos(course);
        out.y += std::sin(course) - std::sin(course - parameter);
        out.course -= parameter;
    } else if (kind > 0) {
        out.x += std::cos(course) - std::cos(course + parameter);
        out.y += std::sin(course + parameter) - std::sin(course);
        out.course += parameter;
    } else {
        out.x += parameter * std::sin(course);
        out.y += parameter * std::cos(course);
    }
}

// theta0 and theta1 are mathematical angles, not courses. For coinciding positions there is no
// connecting direction, so the angles stay relative to east.
int DubinsPlanner::PrepareIntermediate(DubinsIntermediate& out, double x0, double y0,
                                       double theta0, double x1, double y1,
                                       double theta1) const
{
    if (m_rho <= 0.0)
        return 1;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    out.d = std::sqrt(dx * dx + dy * dy) / m_rho;
    const double t = out.d > 0.0 ? Mod2Pi(std::atan2(dy, dx)) : 0.0;
    out.alpha = Mod2Pi(theta0 - t);
    out.beta = Mod2Pi(theta1 - t);
    out.sa = std::sin(out.alpha);
    out.sb = std::sin(out.beta);
    out.ca = std::cos(out.alpha);
    out.cb = std::cos(out.beta);
    out.cab = std::cos(out.alpha - out.beta);
    out.d2 = out.d * out.d;
    return 0;
}

int DubinsPlanner::EvaluateWord(const DubinsIntermediate& in, int type, double out[3])
{
    switch (type) {
    case DUBINS_LSL: return DubinsLSL(in, out);
    case DUBINS_LSR: return DubinsLSR(in, out);
    case DUBINS_RSL: return DubinsRSL(in, out);
    case DUBINS_RSR: return DubinsRSR(in, out);
    case DUBINS_RLR: return DubinsRLR(in, out);
    case DUBINS_LRL: return DubinsLRL(in, out);
    default: return 2;
    }
}

// c is both input and output: it leaves as the segment's end and starts the next one, so calls
// must follow the path order. It stays in radii relative to x0, y0.
void DubinsPlanner::MakeSegment(DubinsSegment& out, double x0, double y0, int kind,
                                DubinsConfiguration& c, double parameter) const
{
    out.kind = kind;
    out.startX = c.x * m_rho + x0;
    out.startY = c.y * m_rho + y0;
    DubinsSegmentEnd(kind, c.x, c.y, c.course, parameter, c);
    out.endX = c.x * m_rho + x0;
    out.endY = c.y * m_rho + y0;
    out.length = parameter * m_rho;
    out.radius = kind > 0 ? m_rho : (kind < 0 ? -m_rho : 0.0);
}

DubinsParameters DubinsPlanner::ShortestDubinsParameters(double x0, double y0, double course0,
                                                         double x1, double y1, double course1,
                                                         int scenario) const
{
    DubinsParameters result;
    DubinsIntermediate in;
    if (PrepareIntermediate(in, x0, y0, MathAngle(course0), x1, y1, MathAngle(course1)) != 0) {
        result.status = 1;
        return result;
    }
    double best = DBL_MAX;
    const int first = scenario == -1 ? 0 : scenario;
    // A scenario outside 0 to 5 reaches EvaluateWord's default, and the status stays 2.
    const int last = scenario == -1 ? 5 : scenario;
    for (int type = first; type <= last; ++type) {
        double p[3];
        if (EvaluateWord(in, type, p) != 0)
            continue;
        const double sum = p[0] + p[1] + p[2];
        // On a tie the lower type stays: with alpha and beta 0 and d 4, LSL and LSR both sum to 4
        // and LSL is kept.
        if (sum < best) {
            best = sum;
            result.status = 0;
            result.type = type;
            Store(result.parameters, p[0], p[1], p[2]);
        }
    }
    return result;
}

DubinsPath DubinsPlanner::ShortestDubinsPath(double x0, double y0, double course0, double x1,
                                             double y1, double course1, int scenario) const
{
    const DubinsParameters best =
        ShortestDubinsParameters(x0, y0, course0, x1, y1, course1, scenario);
    DubinsPath path;
    path.status = best.status;
    path.type = best.type;
    if (best.status != 0)
        return path;
    DubinsConfiguration c{0.0, 0.0, course0};
    for (int i = 0; i < 3; ++i) {
        // Segments of practically no length are left out, so a path can hold fewer than three.
        if (best.parameters[i] * m_rho < 1e-9)
            continue;
        DubinsSegment segment;
        MakeSegment(segment, x0, y0, kDubinsKinds[best.type][i], c, best.parameters[i]);
        path.length += segment.length;
        path.segments.push_back(segment);
    }
    return path;
}
