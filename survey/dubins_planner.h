#pragma once
// Shortest paths of bounded curvature between two grid positions with
// courses (Dubins): three segments, each a turn of the minimum radius or a
// straight. Courses are radians clockwise from grid north.
#include <vector>

// Precomputed once per request: the start and end headings relative to the
// line between the positions, and the distance in turn radii.
struct DubinsIntermediate
{
    double alpha = 0.0;
    double beta = 0.0;
    double d = 0.0;
    double sa = 0.0;
    double sb = 0.0;
    double ca = 0.0;
    double cb = 0.0;
    double cab = 0.0;
    double d2 = 0.0;
};

struct DubinsSegment
{
    int kind = 0; // -1 left turn, 0 straight, +1 right turn
    double startX = 0.0;
    double startY = 0.0;
    double endX = 0.0;
    double endY = 0.0;
    double length = 0.0;
    double radius = 0.0; // +rho right, -rho left, 0 straight
};

struct DubinsPath
{
    std::vector<DubinsSegment> segments;
    int type = 1;
    int status = 2; // 0 found, 1 radius not positive, 2 no path
    double length = 0.0;
};

struct DubinsParameters
{
    int type = 1;
    int status = 2;
    double parameters[3] = {0.0, 0.0, 0.0};
};

// Position in turn radii and compass course in radians.
struct DubinsConfiguration
{
    double x = 0.0;
    double y = 0.0;
    double course = 0.0;
};

enum eDubinsType : int
{
    DUBINS_LSL = 0,
    DUBINS_LSR = 1,
    DUBINS_RSL = 2,
    DUBINS_RSR = 3,
    DUBINS_RLR = 4,
    DUBINS_LRL = 5,
};

// Each word gives 0 with its three parameters, or 2 when it does not exist.
int DubinsLSL(const DubinsIntermediate& in, double out[3]);
int DubinsLSR(const DubinsIntermediate& in, double out[3]);
int DubinsRSL(const DubinsIntermediate& in, double out[3]);
int DubinsRSR(const DubinsIntermediate& in, double out[3]);
int DubinsRLR(const DubinsIntermediate& in, double out[3]);
int DubinsLRL(const DubinsIntermediate& in, double out[3]);

// One segment step of a configuration in radius units.
void DubinsSegmentEnd(int kind, double x, double y, double course, double parameter,
                      DubinsConfiguration& out);

class DubinsPlanner
{
public:
    void SetTurnRadius(double rho) { m_rho = rho; }
    double GetTurnRadius() const { return m_rho; }

    // scenario -1 tries every type, 0..5 only that type.
    DubinsPath ShortestDubinsPath(double x0, double y0, double course0, double x1, double y1,
                                  double course1, int scenario) const;
    DubinsParameters ShortestDubinsParameters(double x0, double y0, double course0, double x1,
                                              double y1, double course1, int scenario) const;

    int PrepareIntermediate(DubinsIntermediate& out, double x0, double y0, double theta0,
                            double x1, double y1, double theta1) const;
    static int EvaluateWord(const DubinsIntermediate& in, int type, double out[3]);
    void MakeSegment(DubinsSegment& out, double x0, double y0, int kind,
                     DubinsConfiguration& c, double parameter) const;

private:
    double m_rho = 0.0;
};
