/*
 * Declares the polygon as a thin owner of a point vector, archived through the same interface as
 * its points. Callers may edit through Points() or through the methods, and since no area, extent
 * or orientation is stored, neither way leaves anything to refresh.
 */
#pragma once
// A polygon of 3-D points in plane coordinates with the plane-geometry
// operations of the survey model. The outline closes from the last point
// back to the first for area, orientation, containment and offsetting, and
// is an open chain for the length and the segment test.
#include "core/serializable.h"

#include <cstddef>
#include <vector>

class CRealPolygon : public Vyk::ISerializable
{
public:
    struct sRealPoint : public Vyk::ISerializable
    {
        sRealPoint() = default;
        sRealPoint(double px, double py, double pz) : x(px), y(py), z(pz) {}
        sRealPoint(const sRealPoint&) = default;
        sRealPoint& operator=(const sRealPoint&) = default;

        void serialize_to(Vyk::IArchive& archive, unsigned flags = 0) const override;
        void serialize_from(Vyk::IArchive& archive) override;
        // Exact comparison with no tolerance, height included, so two points at the same x and y
        // but different z are unequal.
        bool operator==(const sRealPoint& o) const { return x == o.x && y == o.y && z == o.z; }

        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
    };

    CRealPolygon() = default;
    // Creates n points at the origin, ready for SetPoint, which does not grow the polygon.
    explicit CRealPolygon(std::size_t n) : m_points(n) {}
    CRealPolygon(const CRealPolygon&) = default;
    CRealPolygon& operator=(const CRealPolygon&) = default;

    void serialize_to(Vyk::IArchive& archive, unsigned flags = 0) const override;
    void serialize_from(Vyk::IArchive& archive) override;

    // Gives direct access to the storage; references to single points end when a later call grows
    // or replaces the vector.
    std::vector<sRealPoint>& Points() { return m_points; }
    const std::vector<sRealPoint>& Points() const { return m_points; }
    std::size_t GetSize() const { return m_points.size(); }
    void AddPoint(double x, double y, double z = 0.0) { m_points.emplace_back(x, y, z); }

    void Clear() { m_points.clear(); }
    bool Assign(const CRealPolygon& other);
    bool SetPoint(std::size_t i, double x, double y, double z);
    void Append(const CRealPolygon& other, bool reverse);
    void SetRect(double x1, double y1, double x2, double y2);
    bool GetExtent(double& minX, double& minY, double& maxX, double& maxY) const;
    void GetMean(double& x, double& y, double& z) const;
    double GetHeightRange(double& minZ, double& maxZ) const;
    double GetArea() const;
    bool IsClockwise() const;
    double GetLength() const;
    bool ContainsAnyPoint(const CRealPolygon& other) const;
    bool IntersectsSegment(double x1, double y1, double x2, double y2) const;
    // Leaves this polygon unchanged unless it is also passed as out.
    void ConvexHull(CRealPolygon& out) const;
    // Returns how many points were dropped; fewer than three points are left alone.
    int RemoveCollinearPoints();
    // Replaces each run of g consecutive points by its mean; g below 2 changes nothing.
    void AverageGroups(int g);
    void Offset(double d);

    static bool SegmentsIntersect(double x1, double y1, double x2, double y2, double x3,
                                  double y3, double x4, double y4);
    static double PseudoAngle(const sRealPoint& p, const sRealPoint& q);

private:
    // The order of the points is the outline itself, so reordering them changes area, orientation
    // and length.
    std::vector<sRealPoint> m_points;
};
