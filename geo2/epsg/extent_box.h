#pragma once
// A plain box of four doubles in degrees (west, south, east, north), copied
// out of an area of use to measure how much of one extent another covers.
// Nothing here fails.

#include <algorithm>

namespace Vyk::geo2::epsg_db {

struct extent_box
{
    double x_min = 0.0; // west
    double y_min = 0.0; // south
    double x_max = 0.0; // east
    double y_max = 0.0; // north

    // Moves the box by -x and -y; returns it.
    extent_box& offset(double x, double y)
    {
        x_min -= x;
        x_max -= x;
        y_min -= y;
        y_max -= y;
        return *this;
    }

    // Width times height; 0 for a box without extent in either direction.
    double area() const { return (x_max - x_min) * (y_max - y_min); }

    // Whether the box holds the point, also taken 360 degrees east or west:
    // a box across the antimeridian (east above 180) holds -175. Bounds
    // included.
    bool holds(double x, double y) const
    {
        if (y < y_min || y > y_max)
            return false;
        for (const double shift : {-360.0, 0.0, 360.0})
            if (x + shift >= x_min && x + shift <= x_max)
                return true;
        return false;
    }

    // The middle of the box; across the antimeridian its x is above 180
    // (the middle of 170..190 is 180, not 0).
    double centre_x() const { return (x_min + x_max) / 2.0; }
    double centre_y() const { return (y_min + y_max) / 2.0; }

    // The length of a's west-east range that b covers, in degrees, b taken
    // also 360 degrees east and west of where it lies: a box across the
    // antimeridian (east above 180) meets one inside -180..180 on either
    // side. A b of 360 degrees or more covers all of a.
    static double longitude_overlap(const extent_box& a, const extent_box& b)
    {
        if (b.x_max - b.x_min >= 360.0)
            return a.x_max - a.x_min;
        double covered = 0.0;
        for (const double shift : {-360.0, 0.0, 360.0})
            covered += std::max(0.0, std::min(a.x_max, b.x_max + shift) - std::max(a.x_min, b.x_min + shift));
        return covered;
    }

    // Whether the boxes share an area; boxes that only touch do not.
    static bool intersects(const extent_box& a, const extent_box& b)
    {
        return !(a.x_min >= b.x_max || b.x_min >= a.x_max || a.y_min >= b.y_max || b.y_min >= a.y_max);
    }
};

} // namespace Vyk::geo2::epsg_db
