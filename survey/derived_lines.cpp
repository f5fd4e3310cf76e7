/*
 * Builds new survey lines from an existing one by copying it whole and then reworking its
 * sections. The barge track shifts each section, joins neighbours again and recomputes the KPs,
 * while a mutex-guarded record of the last request lets a repeated call return early. The chord
 * and densified lines instead clear the copied sections and append one start per piece, then the
 * end of the last section.
 */
#include "survey/derived_lines.h"

#include "core/text_helpers.h"
#include "core/string_utils.h"
#include "survey/navigation.h"
#include "survey/survey_line_queries.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

struct BargetrackCache {
    bool valid = false;
    int sourceId = 0;
    double across = 0.0;
    double along = 0.0;
    bool opposite = false;
};

std::mutex g_cacheMutex;
BargetrackCache g_cache;

// Against a cached offset of 10.000, a request for 10.004 counts as the same and one for 10.006 as
// new.
constexpr double kUnchanged = 0.005;

// Reads g_cache, so the caller must hold g_cacheMutex. The target is compared with the source
// because a rebuild assigns the source to it; a target with another path has to be rebuilt.
bool SameRequest(const CSurveyLine& target, const CSurveyLine& source, double across, double along, bool opposite)
{
    const bool reversedEqual = ((target.flags ^ source.flags) & CSurveyLine::FLAG_REVERSED) == 0;
    return g_cache.valid && CompareNoCase(target.GetPathNarrow(), source.GetPathNarrow()) == 0 && reversedEqual &&
           g_cache.opposite == opposite && g_cache.sourceId == source.id &&
           std::fabs(across - g_cache.across) < kUnchanged && std::fabs(along - g_cache.along) < kUnchanged;
}

void AppendStart(CSurveyLine& target, const CSection& s)
{
    const SectionPoint& p = s.GetStart();
    target.AppendSection(p.x, p.y, p.z, p.kp, s.GetAttribute(kTagSos1), s.GetAttribute(kTagSos2));
}

void AppendEnd(CSurveyLine& target, const CSection& s)
{
    const SectionPoint& p = s.GetEnd();
    target.AppendSection(p.x, p.y, p.z, p.kp, s.GetAttribute(kTagEos1), s.GetAttribute(kTagEos2));
}

// The sweep runs in the turning direction: with a positive radius, start bearing 350 and end
// bearing 20 it is 30 degrees, and a step of 10 gives inner points at 360 and 370. The arc's end
// is left to the next section's start or to the closing AppendEnd.
void AppendArcChords(CSurveyLine& target, const CSection& s, double step)
{
    const SectionGeometry& g = s.GetGeometry();
    const SectionPoint& a = s.GetStart();
    const SectionPoint& b = s.GetEnd();
    const double bs = BearingDeg(g.centreX, g.centreY, a.x, a.y, 0.0);
    const double be = BearingDeg(g.centreX, g.centreY, b.x, b.y, 0.0);
    const double dir = g.radius > 0.0 ? 1.0 : -1.0;
    const double sweep = NormalizeDegrees(dir * (be - bs));
    AppendStart(target, s);
    const int n = static_cast<int>(sweep / step);
    const double r = std::fabs(g.radius);
    for (int j = 1; j < n; ++j) {
        const double t = std::clamp(static_cast<double>(j) / n, 0.0, 1.0);
        const double angle = (bs + dir * j * step) * kDegToRad;
        target.AppendSection(g.centreX + r * std::sin(angle), g.centreY + r * std::cos(angle), a.z + t * (b.z - a.z),
                             a.kp + t * (b.kp - a.kp), s.GetAttribute(kTagSos1), s.GetAttribute(kTagSos2));
    }
}

}  // namespace

int MakeBargetrack(CSurveyLine& target, CSurveyLine* source, double across, double along, double x, double y,
                   double aux, double heading)
{
    if (!source || (x == 0.0 && y == 0.0 && aux <= 0.0 && heading <= 0.0)) {
        target.Reset();
        return -1;
    }
    LocateSection(*source, x, y);
    const double course = GetCurrentCourse(*source);
    // Without a heading the line's own direction is assumed. With course 10, heading 100 differs
    // by 90 and leaves this false, while heading 200 differs by 170 and sets it.
    const bool opposite = !(heading < 0.0 || std::fabs(NormalizeDegrees180(course - heading)) < 100.0);

    std::lock_guard lock(g_cacheMutex);
    if (SameRequest(target, *source, across, along, opposite)) return 0;
    target.Reset();
    target = *source;
    g_cache = {true, source->id, across, along, opposite};
    target.id = static_cast<int>(std::sqrt(across * across + along * along));
    target.name = FormatString("Bargetrack (%.0lf, %.0lf)", along, across);

    auto& sections = target.Sections();
    for (std::size_t i = 0; i < sections.size(); ++i) sections[i].OffsetSection(source->Sections()[i], across, along, opposite);
    // Shifted arcs and straights no longer meet: join each start to the previous end.
    for (std::size_t i = 1; i < sections.size(); ++i) {
        const SectionPoint& prev = sections[i - 1].GetEnd();
        // Held by value because SetEndPoints rewrites the section it comes from.
        const SectionPoint end = sections[i].GetEnd();
        sections[i].SetEndPoints(prev.x, prev.y, prev.z, end.x, end.y, end.z);
    }
    target.RecomputeKps();
    return 1;
}

bool ArcsToChords(const CSurveyLine& line, CSurveyLine& target, double maxAngleStep)
{
    target = line;
    // line and target must be different objects, since this would also empty the sections about to
    // be read.
    target.ClearSections();
    const double step = std::clamp(maxAngleStep, 0.1, 45.0);
    for (const CSection& s : line.Sections()) {
        if (s.IsArc())
            AppendArcChords(target, s, step);
        else
            AppendStart(target, s);
    }
    if (!line.Sections().empty()) AppendEnd(target, line.Sections().back());
    return true;
}

bool Densify(const CSurveyLine& line, CSurveyLine& target, double maxLength)
{
    if (line.Sections().empty() || line.kind == CSurveyLine::KIND_POINT) return false;
    target = line;
    target.ClearSections();
    std::vector<CSection> pieces;
    for (const CSection& s : line.Sections()) {
        // A section that cannot be split goes in whole; assign also drops the pieces of the
        // section before it.
        if (!s.SplitSection(pieces, maxLength) || pieces.empty()) pieces.assign(1, s);
        for (const CSection& piece : pieces) AppendStart(target, piece);
    }
    AppendEnd(target, line.Sections().back());
    return true;
}
