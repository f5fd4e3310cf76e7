/*
 * Forwards to PolarPoint; distance 10 at bearing 90 from (0, 0) gives about (10, 0).
 */
#include "server_results/point_at_bearing.h"

#include "survey/navigation.h"

namespace Vyk {

void point_at_bearing(double x0, double y0, double distance, double bearingDegrees, double& x,
                      double& y)
{
    PolarPoint(x0, y0, distance, bearingDegrees, x, y);
}

} // namespace Vyk
