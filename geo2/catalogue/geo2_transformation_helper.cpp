/*
 * Builds a coordinate transform from WKT and answers survey line queries through it. Init reads
 * the text into managers, attaches them to a new transform and sets its direction from grid to
 * geographic; the distance and convergence queries then use the transform's active manager. Each
 * query checks IsValid first and returns a default value without a usable transform. InitGeo2
 * gives a line transformation its helper, valid or not, and its measure modes.
 */
#include "geo2/catalogue/geo2_transformation_helper.h"

#include "core/vlog.h"
#include "geo2/manager/transform_manager.h"
#include "geo2/operations/position_item.h"
#include "geo2/transforms/projections/map_projection.h"
#include "geo2/wkt/wkt_reader.h"

#include <exception>
#include <new>

namespace Vyk::geo2 {

namespace {

// What makes the transform's map projection unusable for every point; empty
// when it maps (or there is none).
std::string projection_definition_error(const coordinate_transform& transform)
{
    const coordinate_manager* manager = transform.active();
    if (manager == nullptr)
        return {};
    // A missing projection, or a transform of another type, casts to null and so counts as no
    // error.
    const auto* projection = dynamic_cast<const map_projection*>(manager->projection_transform());
    return projection != nullptr ? projection->definition_error() : std::string();
}

} // namespace

bool Geo2TransformationHelper::Init(const std::string& wkt)
{
    // Dropping the old transform first means a failed read leaves the helper invalid instead of
    // answering for the previous text.
    m_transform.reset();
    try {
        wkt_reader reader;
        transform_manager managers;
        if (!reader.read_text_into(wkt, managers, true))
            return false;
        auto created = std::make_unique<coordinate_transform>();
        created->attach(managers);
        created->set_grid_to_geographic();
        // Tested while the transform is still local, so a refused projection never reaches
        // m_transform.
        if (const std::string refused = projection_definition_error(*created); !refused.empty()) {
            VLog::Print(VLog::Error, "geo2 line helper: the WKT's projection is refused: %s", refused.c_str());
            return false;
        }
        m_transform = std::move(created);
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so without this handler the next one would
        // log it as a text that did not read.
        throw;
    } catch (const std::exception& error) {
        VLog::Print(VLog::Debug, "geo2 line helper: the WKT did not give a transform: %s", error.what());
        m_transform.reset();
    }
    return IsValid();
}

bool Geo2TransformationHelper::IsValid() const
{
    return m_transform && m_transform->is_valid();
}

GeodesicResult Geo2TransformationHelper::GeodesicInverse(const SectionPoint& a, const SectionPoint& b) const
{
    GeodesicResult result;
    if (!IsValid())
        return result;
    coordinate_manager* manager = m_transform->active();
    if (manager == nullptr)
        return result;
    const auto inverse =
        manager->geodesic_inverse({a.x, a.y, a.z}, {b.x, b.y, b.z}, m_transform->source_kind());
    result.distance = inverse.distance;
    // The manager's azimuth is in radians: pi/2 becomes a bearing of 90 degrees.
    result.bearing = inverse.azimuth * degrees_per_radian;
    return result;
}

double Geo2TransformationHelper::GridConvergence(const SectionPoint& point) const
{
    if (!IsValid())
        return 0.0;
    coordinate_manager* manager = m_transform->active();
    if (manager == nullptr)
        return 0.0;
    // The transform gives degrees while the manager takes and returns radians, hence the division
    // here and the multiplication of the result. The height is passed as zero.
    const point3 geographic = m_transform->transform({point.x, point.y, point.z});
    return manager->grid_convergence({geographic.x / degrees_per_radian, geographic.y / degrees_per_radian, 0.0}) *
           degrees_per_radian;
}

SectionPoint Geo2TransformationHelper::Transform(const SectionPoint& point) const
{
    SectionPoint result;
    if (!IsValid())
        return result;
    const point3 grid = m_transform->transform_checked({point.x, point.y, point.z});
    result.x = grid.x;
    result.y = grid.y;
    result.z = grid.z;
    result.kp = point.kp;
    return result;
}

bool InitGeo2(CSurveyLineTransformation* transformation, const std::string& wkt, IProjectMeasureModes* modes)
{
    if (transformation == nullptr)
        return false;
    auto helper = std::make_unique<Geo2TransformationHelper>();
    // The result can be ignored here: the helper is installed even after a failed Init, and
    // SetHelper's result tells the caller.
    helper->Init(wkt);
    const bool valid = transformation->SetHelper(std::move(helper));
    if (modes != nullptr)
        transformation->SetSettings(modes);
    else
        transformation->SetSettings(std::make_unique<CProjectMeasureModes>());
    return valid;
}

} // namespace Vyk::geo2
