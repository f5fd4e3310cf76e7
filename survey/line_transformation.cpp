/*
 * Rewrites the KPs of survey lines and answers their lengths and bearings, either from grid
 * coordinates or from a geodesic inverse taken through the helper. Settings and a helper are
 * handed in first: TransformLine needs both, the true measures need the helper, and the grid
 * measures need neither. The two remembered modes let a caller find out whether the project has
 * changed mode since the last transform. Flags on the line record which kind of length its KPs
 * hold, so a repeated transform is skipped unless forced.
 */
#include "survey/line_transformation.h"

#include "settings/project_settings.h"
#include "survey/navigation.h"
#include "survey/survey_line_queries.h"

#include <cmath>

namespace {

// Keeps x and y and zeroes the rest, so section heights do not enter the geodesic inverse and the
// answer is a plan distance.
SectionPoint Flat(const SectionPoint& p) { return SectionPoint{p.x, p.y, 0.0, 0.0}; }
SectionPoint Flat(double x, double y) { return SectionPoint{x, y, 0.0, 0.0}; }

// Callers test this before they touch the sections and give their neutral answer (false, null or
// 0.0) for a point or an empty line.
bool Measurable(const CSurveyLine* line)
{
    return line && !line->Sections().empty() && line->kind != CSurveyLine::KIND_POINT;
}

// With store false this is a peek, and the same change is reported again next time. With last 2
// and current 0 it answers true; if that call stored, the next one with 0 answers false.
bool ModeChanged(int current, int& last, bool store)
{
    if (current == last) return false;
    if (store) last = current;
    return true;
}

}  // namespace

CProjectMeasureModes::CProjectMeasureModes() : m_settings(std::make_unique<CProjectSettings>(TRUE, 0))
{
    // A failed load shows in IsLoaded alone; the mode getters answer the same either way.
    m_loaded = m_settings->LoadSettingsFile(nullptr) != 0;
}

// Defaulted here because unique_ptr needs the complete CProjectSettings to delete it, and the
// header has just a forward declaration.
CProjectMeasureModes::~CProjectMeasureModes() = default;

bool CSurveyLineTransformation::SetHelper(std::unique_ptr<ITransformationHelper> helper)
{
    // An invalid helper is kept as well. IsReady asks it again on each call, so one that becomes
    // valid later needs no second SetHelper.
    m_helper = std::move(helper);
    return m_helper && m_helper->IsValid();
}

void CSurveyLineTransformation::SetSettings(IProjectMeasureModes* settings)
{
    // Deletes settings owned so far, so the pointer passed in must not be the object this instance
    // owns.
    m_ownedSettings.reset();
    m_settings = settings;
}

void CSurveyLineTransformation::SetSettings(std::unique_ptr<IProjectMeasureModes> settings)
{
    m_ownedSettings = std::move(settings);
    // All queries read the raw pointer, whether the settings are owned or lent, so it has to
    // follow each change of owner.
    m_settings = m_ownedSettings.get();
}

bool CSurveyLineTransformation::ProjectSettingsChanged(bool store)
{
    // Watches the distance mode alone; without settings nothing counts as changed.
    return m_settings && ModeChanged(m_settings->GetDistanceMode(), m_lastDistanceMode, store);
}

bool CSurveyLineTransformation::BearingModeChanged(bool store)
{
    return m_settings && ModeChanged(m_settings->GetBearingMode(), m_lastBearingMode, store);
}

bool CSurveyLineTransformation::IsTrueDistance(bool store)
{
    if (!m_settings) return false;
    // Storing moves the baseline of ProjectSettingsChanged, which then reports no change until the
    // mode moves again.
    if (store) m_lastDistanceMode = m_settings->GetDistanceMode();
    return m_settings->GetDistanceMode() == 0;
}

bool CSurveyLineTransformation::IsTrueBearing(bool store)
{
    if (!m_settings) return false;
    if (store) m_lastBearingMode = m_settings->GetBearingMode();
    return m_settings->GetBearingMode() == 0;
}

bool CSurveyLineTransformation::IsReady() const { return m_settings && m_helper && m_helper->IsValid(); }

bool CSurveyLineTransformation::TransformLine(CSurveyLine* line, bool force)
{
    if (!line || line->Sections().empty() || !IsReady()) return false;
    // Both modes are remembered before the rebuild is tried, so a line that ApplyDistanceMode
    // refuses still counts as handled for the change tests.
    m_lastBearingMode = m_settings->GetBearingMode();
    m_lastDistanceMode = m_settings->GetDistanceMode();
    return ApplyDistanceMode(line, m_lastDistanceMode, force);
}

bool CSurveyLineTransformation::ApplyDistanceMode(CSurveyLine* line, int mode, bool force)
{
    // Scaled KPs are left alone even when force is set.
    if (!Measurable(line) || (line->flags & CSurveyLine::FLAG_KP_SCALED)) return false;
    const std::uint32_t done = mode == 1 ? CSurveyLine::FLAG_KP_GRID : CSurveyLine::FLAG_KP_TRUE;
    const std::uint32_t other = mode == 1 ? CSurveyLine::FLAG_KP_TRUE : CSurveyLine::FLAG_KP_GRID;
    // Any other mode, such as the starting value 2, leaves KPs and flags as they are.
    if (mode != 0 && mode != 1) return false;
    // The flag cannot show that the geometry or the helper changed after it was set; force is the
    // way to rebuild in that case.
    if (!force && (line->flags & done)) return false;
    Rebuild(*line, mode == 0);
    // Setting one flag and clearing the other in one step keeps the line from claiming true and
    // grid KPs together.
    line->flags = (line->flags | done) & ~other;
    return true;
}

// KPs from each section's measured length, kept at the first start KP, or
// at the last end KP of a reversed line.
void CSurveyLineTransformation::Rebuild(CSurveyLine& line, bool trueLengths) const
{
    auto& sections = line.Sections();
    const double s = (line.flags & CSurveyLine::FLAG_KP_ASCENDING) ? 1.0 : -1.0;
    const auto measured = [&](const CSection& section) {
        return trueLengths ? GetTrueSectionLength(section) : section.GetLength();
    };
    // Walks backwards from the fixed end KP. An ascending line ending at 10 with lengths 3 and 2
    // gives its last section 8 to 10 and the one before it 5 to 8.
    if (line.flags & CSurveyLine::FLAG_REVERSED) {
        double g = sections.back().GetEndKp();
        for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
            const double start = g - s * measured(*it);
            it->SetKps(start, g);
            g = start;
        }
        return;
    }
    double h = sections.front().GetStartKp();
    for (CSection& section : sections) {
        // The end value is handed on unchanged as the next start, so neighbouring sections share
        // exactly the same KP. Descending from 10 with lengths 3 and 2 gives 10 to 7 and 7 to 5.
        const double end = h + s * measured(section);
        section.SetKps(h, end);
        h = end;
    }
}

// Callers deal with WHOLE_LINE and unmeasurable lines before they come here, since they
// dereference the result directly.
const CSection* CSurveyLineTransformation::Selected(const CSurveyLine* line, int selector) const
{
    if (!Measurable(line)) return nullptr;
    return GetSection(*line, selector);
}

double CSurveyLineTransformation::GetGridLength(const CSurveyLine* line, int selector) const
{
    if (!Measurable(line)) return 0.0;
    if (selector == WHOLE_LINE) return line->GetTotalLength();
    return Selected(line, selector)->GetLength();
}

double CSurveyLineTransformation::GetTrueLength(const CSurveyLine* line, int selector) const
{
    if (!Measurable(line)) return 0.0;
    if (selector != WHOLE_LINE) return GetTrueSectionLength(*Selected(line, selector));
    // Adds up section by section, so bends count; an inverse from the first to the last point
    // would cut across them.
    double sum = 0.0;
    for (const CSection& section : line->Sections()) sum += GetTrueSectionLength(section);
    return sum;
}

double CSurveyLineTransformation::GetLineLength(const CSurveyLine* line, int selector) const
{
    // Mode 0 alone selects true lengths; other modes, or no settings, fall to the grid.
    if (m_settings && m_settings->GetDistanceMode() == 0) return GetTrueLength(line, selector);
    return GetGridLength(line, selector);
}

double CSurveyLineTransformation::GetSectionLengthAt(CSurveyLine* line, double x, double y) const
{
    if (!line || line->Sections().empty()) return 0.0;
    // Has to come first: the CURRENT selector below then refers to the section located for this
    // position.
    LocateSection(*line, x, y);
    return GetLineLength(line, CURRENT);
}

double CSurveyLineTransformation::GetTrueSectionLength(const CSection& section) const
{
    if (!m_helper || section.GetLength() == 0.0) return 0.0;
    const double d = m_helper->GeodesicInverse(Flat(section.GetStart()), Flat(section.GetEnd())).distance;
    // The section has a length, so a zero here means coinciding ends or a helper without an
    // answer, and the grid length stands in.
    if (d == 0.0) return section.GetLength();
    // The inverse measures straight between the ends; the ratio stretches that to the arc, as
    // GetTrueSegmentLength does with its own quotient.
    return section.IsArc() ? d * section.GetGeometry().arcRatio : d;
}

double CSurveyLineTransformation::GetTrueSegmentLength(double sx, double sy, double ex, double ey,
                                                       double radius) const
{
    const double dx = ex - sx, dy = ey - sy;
    if (!m_helper || (dx == 0.0 && dy == 0.0)) return 0.0;
    const double length = ArcLengthOfVector(dx, dy, 0.0, radius);
    const double d = m_helper->GeodesicInverse(Flat(sx, sy), Flat(ex, ey)).distance;
    if (d == 0.0) return length;
    if (radius == 0.0) return d;
    // Scales the true chord by grid arc over grid chord: a true chord of 100.04 with a grid arc of
    // 105 on a grid chord of 100 gives 105.042.
    return d * length / std::hypot(dx, dy);
}

double CSurveyLineTransformation::GetGridSegmentLength(double sx, double sy, double ex, double ey,
                                                       double radius) const
{
    const double dx = ex - sx, dy = ey - sy;
    if (dx == 0.0 && dy == 0.0) return 0.0;
    return ArcLengthOfVector(dx, dy, 0.0, radius);
}

double CSurveyLineTransformation::GetGridBearing(const CSurveyLine* line, int selector) const
{
    if (!Measurable(line)) return 0.0;
    if (selector == WHOLE_LINE) return GetStartToEndBearing(*line);
    // A single section answers with the bearing at its start, whereas the whole line answers from
    // start to end.
    return Selected(line, selector)->GetGeometry().startBearing;
}

double CSurveyLineTransformation::GetTrueBearing(const CSurveyLine* line, int selector) const
{
    if (!Measurable(line) || !m_helper) return 0.0;
    if (selector != WHOLE_LINE) return GetTrueSectionBearing(*Selected(line, selector));
    const SectionPoint p = Flat(line->Sections().front().GetStart());
    const SectionPoint q = Flat(line->Sections().back().GetEnd());
    // A closed line has no direction from start to end. It then takes the grid bearing turned by
    // the convergence at the start: 359.5 with a convergence of 1 gives 0.5.
    if (std::hypot(q.x - p.x, q.y - p.y) > 0.0) {
        const GeodesicResult r = m_helper->GeodesicInverse(p, q);
        if (r.distance != 0.0) return r.bearing;
    }
    return NormalizeDegrees(GetGridBearing(line, WHOLE_LINE) + m_helper->GridConvergence(p));
}

double CSurveyLineTransformation::GetLineBearing(const CSurveyLine* line, int selector) const
{
    if (m_settings && m_settings->GetBearingMode() == 0) return GetTrueBearing(line, selector);
    return GetGridBearing(line, selector);
}

double CSurveyLineTransformation::GetPositionBearing(CSurveyLine* line, double x, double y) const
{
    if (!line || line->Sections().empty()) return 0.0;
    LocateSection(*line, x, y);
    if (m_settings && m_settings->GetBearingMode() == 0) return GetTrueBearing(line, CURRENT);
    return GetSectionStartBearing(*line, SECTION_CURRENT);
}

double CSurveyLineTransformation::GetGridSectionCourse(const CSection& section) const
{
    const SectionEvaluation& e = section.GetEvaluation();
    // A point of all zeros is taken as not evaluated, and the chord bearing serves instead of the
    // tangent.
    const bool evaluated = e.x != 0.0 || e.y != 0.0 || e.z != 0.0;
    return section.IsArc() && evaluated ? e.tangentBearing : section.GetGeometry().chordBearing;
}

double CSurveyLineTransformation::GetTrueSectionBearing(const CSection& section) const
{
    if (!m_helper || section.GetLength() == 0.0) return 0.0;
    const SectionGeometry& g = section.GetGeometry();
    const GeodesicResult r = m_helper->GeodesicInverse(Flat(section.GetStart()), Flat(section.GetEnd()));
    if (r.distance == 0.0) return NormalizeDegrees(g.startBearing + m_helper->GridConvergence(Flat(section.GetStart())));
    if (!section.IsArc()) return r.bearing;
    // The grid difference between start tangent and chord carries the true chord bearing over to
    // the start: 40 with a start of 30 and a chord of 38 gives 32.
    return NormalizeDegrees(r.bearing + (g.startBearing - g.chordBearing));
}

double CSurveyLineTransformation::GetTrueSegmentBearing(double sx, double sy, double ex, double ey,
                                                        double radius) const
{
    const double dx = ex - sx, dy = ey - sy;
    if (!m_helper || (dx == 0.0 && dy == 0.0)) return 0.0;
    const GeodesicResult r = m_helper->GeodesicInverse(Flat(sx, sy), Flat(ex, ey));
    const double tangent = ArcTangentBearingDeg(dx, dy, radius, true);
    if (r.distance == 0.0) return NormalizeDegrees(tangent + m_helper->GridConvergence(Flat(sx, sy)));
    if (radius == 0.0) return r.bearing;
    // Same correction as in GetTrueSectionBearing, with the tangent worked out here from the chord
    // and the signed radius.
    return NormalizeDegrees(r.bearing + (tangent - VectorBearingDeg(dx, dy)));
}

double CSurveyLineTransformation::GetGridSegmentBearing(double sx, double sy, double ex, double ey) const
{
    const double dx = ex - sx, dy = ey - sy;
    if (dx == 0.0 && dy == 0.0) return 0.0;
    return VectorBearingDeg(dx, dy);
}

bool CSurveyLineTransformation::TransformPoint(SectionPoint& point) const
{
    const auto finite = [](const SectionPoint& p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    };
    if (!finite(point))
        return false;
    if (!m_helper || !m_helper->IsValid())
        return true;
    // Held apart until it has been checked, so a refused point keeps its old coordinates instead
    // of half new ones.
    const SectionPoint moved = m_helper->Transform(point);
    if (!finite(moved))
        return false;
    point.x = moved.x;
    point.y = moved.y;
    point.z = moved.z;
    return true;
}
