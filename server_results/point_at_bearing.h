#pragma once
// The point at a distance and bearing from another, in plane coordinates.

namespace Vyk {

// x = x0 + distance * sin(bearing), y = y0 + distance * cos(bearing); bearing
// in degrees clockwise from north, x east, y north. Never fails.
void point_at_bearing(double x0, double y0, double distance, double bearingDegrees, double& x,
                      double& y);

} // namespace Vyk
