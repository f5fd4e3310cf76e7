#pragma once
// The survey lines' transformation helper over a coordinate transform read
// from WKT: true distances and bearings on the system's ellipsoid, grid
// convergences and geographic-to-grid conversion. The helper owns its
// transform (and through it the transform's managers); nothing is shared
// between helpers, and one helper serves one thread at a time.
#include "geo2/manager/coordinate_transform.h"
#include "survey/line_transformation.h"

#include <memory>
#include <string>

namespace Vyk::geo2 {

class Geo2TransformationHelper : public ITransformationHelper
{
public:
    Geo2TransformationHelper() = default;
    ~Geo2TransformationHelper() override = default;
    Geo2TransformationHelper(const Geo2TransformationHelper&) = delete;
    Geo2TransformationHelper& operator=(const Geo2TransformationHelper&) = delete;

    // Reads the text into a fresh transform (grid of the read system to its
    // geographic coordinates); a text that does not read leaves no transform.
    // Returns IsValid. Never throws but bad_alloc.
    bool Init(const std::string& wkt);

    // A transform exists and reports itself valid.
    bool IsValid() const override;
    // Distance (metres) and forward azimuth (degrees) between two grid points.
    GeodesicResult GeodesicInverse(const SectionPoint& a, const SectionPoint& b) const override;
    // Degrees at a grid point.
    double GridConvergence(const SectionPoint& point) const override;
    // A geographic position (longitude x, latitude y in degrees, height z) to
    // the grid (x easting, y northing, z height); the KP passes unchanged.
    SectionPoint Transform(const SectionPoint& point) const override;

    const coordinate_transform* GetTransform() const { return m_transform.get(); }

private:
    std::unique_ptr<coordinate_transform> m_transform;
};

// Installs a new helper on which Init (text) ran into the line transformation
// and gives it the measure modes: the given ones (lent), or, for null, an
// owned CProjectMeasureModes. Returns the helper's validity; false for a null
// line transformation.
bool InitGeo2(CSurveyLineTransformation* transformation, const std::string& wkt, IProjectMeasureModes* modes);

} // namespace Vyk::geo2
