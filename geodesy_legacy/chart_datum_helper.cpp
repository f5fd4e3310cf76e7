/*
 * Answers a survey line's distance, bearing, convergence and position queries through a
 * CDatumTrafo, and installs that helper in a line transformation. Each query holds the
 * transformer's mutex from the state check to the end of its conversion. Without a transformer, or
 * while its state is zero, queries return default results.
 */
#include "geodesy_legacy/chart_datum_helper.h"

#include "geodesy_legacy/datum_trafo.h"

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

bool ChartDatumTransformationHelper::IsValid() const
{
    if (m_trafo == nullptr)
        return false;
    std::lock_guard lock(m_trafo->GetMutex());
    return m_trafo->GetState() != 0;
}

GeodesicResult ChartDatumTransformationHelper::GeodesicInverse(const SectionPoint& a, const SectionPoint& b) const
{
    GeodesicResult result;
    if (m_trafo == nullptr)
        return result;
    std::lock_guard lock(m_trafo->GetMutex());
    if (m_trafo->GetState() == 0)
        return result;
    m_trafo->ConvertSegment(a.x, a.y, 0.0, b.x, b.y, 0.0, result.distance, result.bearing, 0, false);
    return result;
}

double ChartDatumTransformationHelper::GridConvergence(const SectionPoint& point) const
{
    if (m_trafo == nullptr)
        return 0.0;
    std::lock_guard lock(m_trafo->GetMutex());
    if (m_trafo->GetState() == 0)
        return 0.0;
    const double position[3] = {point.x, point.y, 0.0};
    return m_trafo->ConvertPoint(position, 1, 0, false);
}

SectionPoint ChartDatumTransformationHelper::Transform(const SectionPoint& point) const
{
    SectionPoint result;
    if (m_trafo == nullptr)
        return result;
    std::lock_guard lock(m_trafo->GetMutex());
    if (m_trafo->GetState() == 0)
        return result;
    constexpr double kRefused = std::numeric_limits<double>::quiet_NaN();
    // From here a failure yields NaN coordinates with kp kept, unlike the default result returned
    // above when no transformer is ready.
    result = {kRefused, kRefused, kRefused, point.kp};
    // The transformer would fold a latitude beyond the pole back into range.
    if (!(std::fabs(point.y) <= 90.0))
        return result;
    // Latitude goes first here, so y and x are swapped.
    double position[3] = {point.y, point.x, point.z};
    // Converts in place; the refusal flag is read under the same lock, so it belongs to this call.
    m_trafo->Convert(position, 0, 1, -2, 0, false);
    // A refusal leaves the input in place, which is no grid position.
    if (m_trafo->LastConvertRefused())
        return result;
    result.x = position[0];
    result.y = position[1];
    result.z = position[2];
    result.kp = point.kp;
    return result;
}

bool InitChartDatum(CSurveyLineTransformation* transformation, CDatumTrafo* trafo, IProjectMeasureModes* modes)
{
    if (transformation == nullptr)
        return false;
    const bool valid = transformation->SetHelper(std::make_unique<ChartDatumTransformationHelper>(trafo));
    // Settings are installed even when the helper is not valid; null modes select a new default
    // object.
    if (modes != nullptr)
        transformation->SetSettings(modes);
    else
        transformation->SetSettings(std::make_unique<CProjectMeasureModes>());
    return valid;
}

void InstallChartDatumHelper(CDatumTrafo& trafo, CSurveyLineTransformation& transformation)
{
    InitChartDatum(&transformation, &trafo, nullptr);
}
