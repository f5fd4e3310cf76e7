#pragma once
// The survey lines' transformation helper over the older library's datum
// transformer: true distances and bearings, grid convergences (degrees) and
// geographic-to-grid conversion, all in the transformer's system 0. The
// helper does not own the transformer; it holds the transformer's mutex
// around each call, so a thread may convert through it while another sets the
// transformer up again.
#include "survey/line_transformation.h"

class CDatumTrafo;

class ChartDatumTransformationHelper : public ITransformationHelper
{
public:
    explicit ChartDatumTransformationHelper(CDatumTrafo* trafo) : m_trafo(trafo) {}
    ~ChartDatumTransformationHelper() override { m_trafo = nullptr; }

    // The transformer is given and set up.
    bool IsValid() const override;
    // Distance (metres) and forward azimuth (degrees) between two grid points.
    GeodesicResult GeodesicInverse(const SectionPoint& a, const SectionPoint& b) const override;
    // Degrees at a grid point.
    double GridConvergence(const SectionPoint& point) const override;
    // A WGS 84 position given as (longitude x, latitude y, height z) in
    // degrees to the grid (x easting, y northing, z height) of system 0.
    // A latitude beyond 90 degrees, or a position the transformer refuses,
    // gives NaN coordinates.
    SectionPoint Transform(const SectionPoint& point) const override;

private:
    CDatumTrafo* m_trafo;
};

// Installs a new helper over the transformer into the line transformation
// and gives it the measure modes: the given ones (lent), or, for null, an
// owned CProjectMeasureModes. Returns the helper's validity; false for a null
// line transformation.
bool InitChartDatum(CSurveyLineTransformation* transformation, CDatumTrafo* trafo, IProjectMeasureModes* modes);

// The chart-datum factory that the controller registers at start-up.
void InstallChartDatumHelper(CDatumTrafo& trafo, CSurveyLineTransformation& transformation);
