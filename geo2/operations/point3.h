#pragma once
// The one 3D point value of the geodesy library.

namespace Vyk::geo2 {

// x, y, z in whatever the kind word of its holder says.
struct point3 {
    double x;
    double y;
    double z;
};

} // namespace Vyk::geo2
