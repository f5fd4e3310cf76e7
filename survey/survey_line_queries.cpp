/*
 * Answers questions about a survey line by first choosing a section, either by selector or by
 * position, and then asking that section for the value. Position queries go through LocateSection,
 * which stores the position and the index it found in the line; several functions read that index
 * straight afterwards, so the lookup has to come first. This is why most position queries take a
 * non-const line although they leave its geometry alone. LocateKp goes the other way, from KP and
 * offset to coordinates, and fills the same cache. Lines without sections mostly yield zero, null
 * or false.
 */
#include "survey/survey_line_queries.h"

#include "survey/navigation.h"

#include <cmath>
#include <limits>

namespace {

// Along-line speeds up to this value count as standing still, which keeps the time to go from
// being divided by almost nothing.
constexpr double kMinSpeed = 0.05;

bool ValidIndex(const CSurveyLine& line, int index) { return index >= 0 && index < line.GetSectionCount(); }

bool HasFlag(const CSurveyLine& line, std::uint32_t flag) { return (line.flags & flag) != 0; }

// An unset or outdated current section falls back to 0, as does any selector other than current
// and last. For an empty line the result 0 is not a usable index, so callers test for that first.
int ResolveSelector(const CSurveyLine& line, int selector)
{
    int index = 0;
    if (selector == SECTION_CURRENT) index = line.GetCurrentSection();
    if (selector == SECTION_LAST) index = line.GetSectionCount() - 1;
    return ValidIndex(line, index) ? index : 0;
}

// The section of a per-position query; null only for a line without sections.
CSection* LocatedSection(CSurveyLine& line, double x, double y)
{
    if (line.Sections().empty()) return nullptr;
    const int index = LocateSection(line, x, y);
    return &line.Sections()[static_cast<std::size_t>(ValidIndex(line, index) ? index : 0)];
}

// The section found at the position, null when nothing is found.
CSection* FoundSection(CSurveyLine& line, double x, double y)
{
    const int index = LocateSection(line, x, y);
    return ValidIndex(line, index) ? &line.Sections()[static_cast<std::size_t>(index)] : nullptr;
}

double Distance2d(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

// Builds the second point one unit along the bearing, with sine on x and cosine on y because
// bearings run clockwise from north. SearchSections passes bearings turned by 90 degrees, so the
// line tested lies square across the section.
double SideOfBearingLine(double px, double py, double bearing, double x, double y)
{
    const double rad = bearing * kDegToRad;
    return PointSideOfLine(px, py, px + std::sin(rad), py + std::cos(rad), x, y);
}

// Treats each section as a strip between two crossing lines, one at its start and one at its end,
// and picks the strip containing the point with the smallest offset. Positions beyond an open
// start or end also qualify, at their straight distance to that vertex. Returns -1 when nothing
// qualifies. The range must hold at least one section, since the one at first is read before the
// loop.
int SearchSections(CSurveyLine& line, int first, int end, double x, double y)
{
    auto& sections = line.Sections();
    double best = std::numeric_limits<double>::max();
    int result = -1;
    const CSection& head = sections[static_cast<std::size_t>(first)];
    double h = SideOfBearingLine(head.GetStart().x, head.GetStart().y, head.GetGeometry().startBearing + 90.0, x, y);
    for (int s = first; s < end; ++s) {
        CSection& section = sections[static_cast<std::size_t>(s)];
        // Inner vertices use the bisector between neighbours so that their strips meet without gap
        // or overlap. The last section of the range has no neighbour to compare with and is cut
        // square to its end bearing, even if the line itself continues.
        const double direction = s < end - 1 ? section.GetVertexBisector(sections[static_cast<std::size_t>(s) + 1])
                                             : section.GetGeometry().endBearing + 90.0;
        const double e = SideOfBearingLine(section.GetEnd().x, section.GetEnd().y, direction, x, y);
        // For a section heading north, a point ahead of the start line gives h <= 0 and a point
        // short of the end line gives e >= 0; equality counts as inside on both sides.
        const bool inside = h <= 0 && e >= 0;
        const bool before = (section.GetFlags() & CSection::OPEN_START) && h > 0;
        const bool after = (section.GetFlags() & CSection::OPEN_END) && e < 0;
        if (inside || before || after) {
            double d = 0.0;
            if (before)
                d = Distance2d(x, y, section.GetStart().x, section.GetStart().y);
            else if (after)
                d = Distance2d(x, y, section.GetEnd().x, section.GetEnd().y);
            else
                d = std::fabs(section.GetOffset(x, y, 0.0));
            // The strict comparison leaves the earlier section in place on a tie, for instance at
            // a vertex shared by two sections.
            if (d < best) {
                best = d;
                result = s;
            }
        }
        // The end line of this section is the start line of the next, so the side value is carried
        // over instead of being computed again.
        h = e;
    }
    return result;
}

// The neighbourhood of the cached section, searchDistance of line length to either side.
int SearchNeighbourhood(CSurveyLine& line, int k, double x, double y)
{
    const auto& sections = line.Sections();
    const int n = line.GetSectionCount();
    const int last = n - 1;
    double sum = 0.0;
    int lo = -1;
    for (int i = k; i >= 0; --i) {
        sum += sections[static_cast<std::size_t>(i)].GetLength();
        if (sum > line.searchDistance) {
            lo = i;
            break;
        }
    }
    // Still -1 when the start of the line was reached before the distance was used up.
    if (lo < 1) lo = 0;
    sum = 0.0;
    int hi = n;
    for (int i = k; i < n; ++i) {
        sum += sections[static_cast<std::size_t>(i)].GetLength();
        if (sum > line.searchDistance) {
            hi = i;
            break;
        }
    }
    hi = std::min(hi, last);
    // hi names the last section to include, whereas SearchSections expects an end one past it.
    return SearchSections(line, lo, hi + 1, x, y);
}

// Last resort when no strip contains the point. Compares straight distances to the two ends of the
// whole line, and a tie goes to the first section.
int NearestEnd(const CSurveyLine& line, double x, double y)
{
    const double d0 = GetDistanceToLineStart(line, x, y);
    const double d1 = GetDistanceToLineEnd(line, x, y);
    return d1 >= d0 ? 0 : line.GetSectionCount() - 1;
}

// Tries the cheapest search first: the neighbourhood of the cached section, then the whole line,
// then the nearer end. Expects at least two sections, as LocateSection settles the smaller cases
// itself.
int FindSection(CSurveyLine& line, double x, double y)
{
    const int n = line.GetSectionCount();
    const int last = n - 1;
    const int k = line.GetCurrentSection();
    bool shortcut = false;
    if (k != -1 && !HasFlag(line, CSurveyLine::FLAG_FULL_SEARCH)) {
        const int found = SearchNeighbourhood(line, k, x, y);
        if (found != -1) return found;
        if (!line.GetNoEndShortcut()) {
            auto& sections = line.Sections();
            // A point that has not passed the end of the first section is most likely off the
            // start of the line, so the whole-line search is skipped and the nearer end decides.
            // The next test mirrors this for the last section.
            if (k == 0 && sections.front().GetAlong(x, y, 0.0) <= sections.front().GetLength()) shortcut = true;
            if (k == last && sections.back().GetAlong(x, y, 0.0) >= 0.0) shortcut = true;
        }
    }
    if (!shortcut) {
        const int found = SearchSections(line, 0, n, x, y);
        if (found != -1) return found;
    }
    return NearestEnd(line, x, y);
}

double SumLengths(const CSurveyLine& line, int first, int end)
{
    double sum = 0.0;
    for (int i = first; i < end; ++i) sum += line.Sections()[static_cast<std::size_t>(i)].GetLength();
    return sum;
}

// On an arc the course changes along the curve, so the tangent from the section's latest
// evaluation is used. An evaluation at exactly (0, 0, 0) is taken as not yet made, and the chord
// bearing serves instead, as it does for straight sections.
double CourseOf(const CSection& section)
{
    const SectionEvaluation& e = section.GetEvaluation();
    const bool evaluated = e.x != 0.0 || e.y != 0.0 || e.z != 0.0;
    return section.IsArc() && evaluated ? e.tangentBearing : section.GetGeometry().chordBearing;
}

// SECTION_WHOLE_LINE has no meaning here and ends up at the first section, so functions with a
// whole-line answer must handle that selector before calling.
template <class Get>
double BySelector(const CSurveyLine& line, int selector, Get get)
{
    if (line.Sections().empty()) return 0.0;
    return get(line.Sections()[static_cast<std::size_t>(ResolveSelector(line, selector))]);
}

// Moves the line's cached section as a side effect of the lookup.
template <class Get>
double ByPosition(CSurveyLine& line, double x, double y, Get get)
{
    const CSection* section = LocatedSection(line, x, y);
    return section ? get(*section) : 0.0;
}

double ApproachDistance(CSurveyLine& line, double x, double y, double alongSpeed, int target)
{
    const bool forward = alongSpeed > kMinSpeed;
    // Means moving back only because GetApproach has already returned for speeds between
    // -kMinSpeed and kMinSpeed.
    const bool backward = alongSpeed < kMinSpeed;
    const double along = GetAlongAt(line, x, y, 0.0);
    const double toGo = GetToGoAt(line, x, y, 0.0);
    const double toStart = GetDistanceToLineStart(line, x, y);
    if (along < 0.0) {
        if (!forward) return 0.0;
        return target == 0 ? toStart + line.GetTotalLength() : (target == 1 || target == 2 ? toStart : 0.0);
    }
    if (toGo < 0.0) {
        if (!backward) return 0.0;
        return target == 1 ? GetDistanceToLineEnd(line, x, y) : (target == 0 || target == 2 ? toStart : 0.0);
    }
    switch (target) {
    case 0:
        if (backward) return GetDistanceFromLineStart(line, x, y);
        // Routes derive the remaining distance from KPs through GetDistanceFromLineStart, while
        // other kinds use the measured distance to go.
        return line.kind == CSurveyLine::KIND_ROUTE ? line.GetTotalLength() - GetDistanceFromLineStart(line, x, y)
                                                    : toGo;
    case 1:
        return forward ? GetDistanceToSectionEndAt(line, x, y) : GetDistanceToSectionStartAt(line, x, y);
    case 2: return backward ? GetDistanceFromLineStart(line, x, y) : 0.0;
    default: return 0.0;
    }
}

}  // namespace

// Entry point for position lookups and the place where their result is cached. Coordinates are
// compared exactly, so the slightest movement triggers a new search. Returns -1 only when there is
// no section to return, and a line with one section always gets 0 after a search, however far away
// the point is.
int LocateSection(CSurveyLine& line, double x, double y)
{
    if (x == line.GetLastX() && y == line.GetLastY() && line.GetCurrentSection() != -1)
        return line.GetCurrentSection();
    line.SetLastPosition(x, y);
    const int n = line.GetSectionCount();
    const int result = n == 0 ? -1 : (n == 1 ? 0 : FindSection(line, x, y));
    // Stored only after the search, because FindSection reads the previous index as its starting
    // point.
    line.SetCurrentSection(result);
    return result;
}

// Lets a route recover when the narrowed search has settled on a section too far from the
// position: dropping the index makes the next lookup search the whole line. With FLAG_FULL_SEARCH
// set the old index never steers the search, so there is nothing to drop.
void InvalidateIfOffLine(CSurveyLine& line, double x, double y, double maxOffset)
{
    if (line.kind != CSurveyLine::KIND_ROUTE || HasFlag(line, CSurveyLine::FLAG_FULL_SEARCH)) return;
    CSection* section = FoundSection(line, x, y);
    const double offset = section ? section->GetOffset(x, y, 0.0) : 0.0;
    if (std::fabs(offset) > maxOffset) line.SetCurrentSection(-1);
}

// Finds the section holding a KP and lets it compute the coordinates. KPs outside the line go to
// the first or last section. Otherwise the cached section is tried before a binary search, which
// needs end KPs that run steadily in the KP direction. With ascending end KPs 100, 250 and 400, kp
// 260 gives index 2. An empty line returns false and leaves x and y untouched.
bool LocateKp(CSurveyLine& line, double kp, double offset, double& x, double& y, double* z)
{
    const auto& sections = line.Sections();
    const int n = line.GetSectionCount();
    if (n == 0) return false;
    const int last = n - 1;
    const bool ascending = HasFlag(line, CSurveyLine::FLAG_KP_ASCENDING);
    const auto inSection = [&](int i) {
        if (!ValidIndex(line, i)) return false;
        const CSection& s = sections[static_cast<std::size_t>(i)];
        return ascending ? s.GetStartKp() <= kp && kp <= s.GetEndKp() : s.GetEndKp() <= kp && kp <= s.GetStartKp();
    };
    // First section whose end KP reaches kp in the KP direction.
    const auto reaches = [&](const CSection& s) { return ascending ? s.GetEndKp() >= kp : s.GetEndKp() <= kp; };
    int index = 0;
    if (n > 1) {
        const double firstKp = sections.front().GetStartKp();
        const double lastKp = sections.back().GetEndKp();
        if (ascending ? kp <= firstKp : kp >= firstKp)
            index = 0;
        else if (ascending ? kp >= lastKp : kp <= lastKp)
            index = last;
        else if (inSection(line.GetCurrentSection()))
            index = line.GetCurrentSection();
        else
            index = static_cast<int>(std::partition_point(sections.begin(), sections.end(),
                                                          [&](const CSection& s) { return !reaches(s); }) -
                                     sections.begin());
        // partition_point returns n if no section reaches kp, so the index is held at the last
        // section.
        index = std::min(index, last);
    }
    line.SetCurrentSection(index);
    sections[static_cast<std::size_t>(index)].PositionAt(kp, offset, x, y, z);
    // Recording the computed position with its section means that a query at these exact
    // coordinates returns this section without a search.
    line.SetLastPosition(x, y);
    return true;
}

CSection* GetSectionAt(CSurveyLine& line, double x, double y) { return FoundSection(line, x, y); }

// Null stands for the whole line as well as for a line without sections. The pointer refers into
// the line's own list and is lost when that list reallocates.
const CSection* GetSection(const CSurveyLine& line, int selector)
{
    if (selector == SECTION_WHOLE_LINE || line.Sections().empty()) return nullptr;
    return &line.Sections()[static_cast<std::size_t>(ResolveSelector(line, selector))];
}

double GetSectionLength(const CSurveyLine& line, int selector)
{
    if (selector == SECTION_WHOLE_LINE) return line.GetTotalLength();
    return BySelector(line, selector, [](const CSection& s) { return s.GetLength(); });
}

double GetSection3dLength(const CSurveyLine& line, int selector)
{
    if (selector == SECTION_WHOLE_LINE) return line.GetTotal3dLength();
    return BySelector(line, selector, [](const CSection& s) { return s.GetLength3d(); });
}

double GetSectionKpScale(const CSurveyLine& line, int selector)
{
    if (selector == SECTION_WHOLE_LINE) return line.GetKpScale();
    return BySelector(line, selector, [](const CSection& s) { return s.GetKpScale(); });
}

// Each use defines a pair of functions from one expression on s: one taking a selector, and one
// with the suffix At taking a position. Both give 0 for an empty line, and the At form falls back
// to the first section if the located index is not valid.
#define VYK_SECTION_VALUE(name, expression)                                                      \
    double name(const CSurveyLine& line, int selector)                                           \
    {                                                                                            \
        return BySelector(line, selector, [](const CSection& s) { return expression; });         \
    }                                                                                            \
    double name##At(CSurveyLine& line, double x, double y)                                       \
    {                                                                                            \
        return ByPosition(line, x, y, [](const CSection& s) { return expression; });             \
    }

// The variants ending in Km scale the stored KP by 0.001, so 2500 is returned as 2.5; the others
// pass the section's value on unchanged.
VYK_SECTION_VALUE(GetSectionStartBearing, s.GetGeometry().startBearing)
VYK_SECTION_VALUE(GetSectionEndBearing, s.GetGeometry().endBearing)
VYK_SECTION_VALUE(GetSectionStartX, s.GetStart().x)
VYK_SECTION_VALUE(GetSectionStartY, s.GetStart().y)
VYK_SECTION_VALUE(GetSectionStartZ, s.GetStart().z)
VYK_SECTION_VALUE(GetSectionEndX, s.GetEnd().x)
VYK_SECTION_VALUE(GetSectionEndY, s.GetEnd().y)
VYK_SECTION_VALUE(GetSectionEndZ, s.GetEnd().z)
VYK_SECTION_VALUE(GetSectionStartKp, s.GetStartKp())
VYK_SECTION_VALUE(GetSectionEndKp, s.GetEndKp())
VYK_SECTION_VALUE(GetSectionStartKpKm, s.GetStartKp() * 0.001)
VYK_SECTION_VALUE(GetSectionEndKpKm, s.GetEndKp() * 0.001)
VYK_SECTION_VALUE(GetSectionSos1, s.GetAttribute(kTagSos1))
VYK_SECTION_VALUE(GetSectionSos2, s.GetAttribute(kTagSos2))
VYK_SECTION_VALUE(GetSectionEos1, s.GetAttribute(kTagEos1))
VYK_SECTION_VALUE(GetSectionEos2, s.GetAttribute(kTagEos2))
VYK_SECTION_VALUE(GetSectionRadius, s.GetRadius())

#undef VYK_SECTION_VALUE

bool IsSectionArc(const CSurveyLine& line, int selector)
{
    // GetSection gives null for the whole line, so that selector is redirected to the first
    // section.
    const CSection* section = GetSection(line, selector == SECTION_WHOLE_LINE ? SECTION_FIRST : selector);
    return section && section->IsArc();
}

double GetSectionLengthAt(CSurveyLine& line, double x, double y)
{
    return ByPosition(line, x, y, [](const CSection& s) { return s.GetLength(); });
}

double GetSection3dLengthAt(CSurveyLine& line, double x, double y)
{
    return ByPosition(line, x, y, [](const CSection& s) { return s.GetLength3d(); });
}

double GetSectionKpScaleAt(CSurveyLine& line, double x, double y)
{
    return ByPosition(line, x, y, [](const CSection& s) { return s.GetKpScale(); });
}

bool IsSectionArcAt(CSurveyLine& line, double x, double y)
{
    const CSection* section = LocatedSection(line, x, y);
    return section && section->IsArc();
}

double GetStartToEndBearing(const CSurveyLine& line)
{
    if (line.Sections().empty()) return 0.0;
    const SectionPoint& a = line.Sections().front().GetStart();
    const SectionPoint& b = line.Sections().back().GetEnd();
    return BearingDeg(a.x, a.y, b.x, b.y, 0.0);
}

// Straight distance to the first vertex, not distance along the line. The 0 for an empty line
// looks the same as standing on the start.
double GetDistanceToLineStart(const CSurveyLine& line, double x, double y)
{
    if (line.Sections().empty()) return 0.0;
    const SectionPoint& a = line.Sections().front().GetStart();
    return Distance2d(x, y, a.x, a.y);
}

double GetDistanceToLineEnd(const CSurveyLine& line, double x, double y)
{
    if (line.Sections().empty()) return 0.0;
    const SectionPoint& b = line.Sections().back().GetEnd();
    return Distance2d(x, y, b.x, b.y);
}

double GetBearingToLineStart(const CSurveyLine& line, double x, double y)
{
    if (line.Sections().empty()) return 0.0;
    const SectionPoint& a = line.Sections().front().GetStart();
    return BearingDeg(x, y, a.x, a.y, 0.0);
}

double GetBearingToLineEnd(const CSurveyLine& line, double x, double y)
{
    if (line.Sections().empty()) return 0.0;
    const SectionPoint& b = line.Sections().back().GetEnd();
    return BearingDeg(x, y, b.x, b.y, 0.0);
}

// Reads the cached section without locating anything, so the result belongs to the last lookup; it
// is 0 when no section is cached.
double GetCurrentCourse(const CSurveyLine& line)
{
    const int index = line.GetCurrentSection();
    return ValidIndex(line, index) ? CourseOf(line.Sections()[static_cast<std::size_t>(index)]) : 0.0;
}

// With descending KPs the course is turned round: 30 becomes 210 before normalising.
double GetCurrentCourseInKpDirection(const CSurveyLine& line)
{
    const double course = GetCurrentCourse(line);
    return HasFlag(line, CSurveyLine::FLAG_KP_ASCENDING) ? course : NormalizeDegrees(course + 180.0);
}

double GetCourseAt(CSurveyLine& line, double x, double y)
{
    LocateSection(line, x, y);
    return GetCurrentCourse(line);
}

double GetCourseInKpDirectionAt(CSurveyLine& line, double x, double y)
{
    LocateSection(line, x, y);
    return GetCurrentCourseInKpDirection(line);
}

double GetOffsetAt(CSurveyLine& line, double x, double y, double heading)
{
    CSection* section = FoundSection(line, x, y);
    return section ? section->GetOffset(x, y, heading) : 0.0;
}

// Adds the lengths of all sections before the located one. With lengths 100 and 50 ahead of it and
// 20 along the third section, the result is 170. FoundSection must run first, because it sets the
// current section that bounds the sum.
double GetAlongAt(CSurveyLine& line, double x, double y, double heading)
{
    CSection* section = FoundSection(line, x, y);
    if (!section) return 0.0;
    return section->GetAlong(x, y, heading) + SumLengths(line, 0, line.GetCurrentSection());
}

// Counterpart of GetAlongAt: the rest of the located section plus the full length of those after
// it.
double GetToGoAt(CSurveyLine& line, double x, double y, double heading)
{
    CSection* section = FoundSection(line, x, y);
    if (!section) return 0.0;
    return section->GetToGo(x, y, heading) + SumLengths(line, line.GetCurrentSection() + 1, line.GetSectionCount());
}

// For a route, takes the KP difference from the start and divides it by the scale of the located
// section. A first KP of 1000, a KP of 1300 and a scale of 1.5 give 300 / 1.5 = 200. Other kinds
// use measured lengths.
double GetDistanceFromLineStart(CSurveyLine& line, double x, double y)
{
    if (line.kind != CSurveyLine::KIND_ROUTE) return GetAlongAt(line, x, y, 0.0);
    CSection* section = FoundSection(line, x, y);
    const double kp = section ? section->GetKpAt(x, y) : 0.0;
    double scale = section ? section->GetKpScale() : 1.0;
    // A zero scale would divide by zero, so the KP difference is then taken as a plain distance.
    if (scale == 0.0) scale = 1.0;
    const double firstKp = line.Sections().empty() ? 0.0 : line.Sections().front().GetStartKp();
    return (kp - firstKp) / scale;
}

// Measured along the line, unlike GetDistanceToLineEnd, which goes straight to the last vertex.
double GetDistanceToLineEndAt(CSurveyLine& line, double x, double y)
{
    if (line.kind != CSurveyLine::KIND_ROUTE) return GetToGoAt(line, x, y, 0.0);
    return line.GetTotalLength() - GetDistanceFromLineStart(line, x, y);
}

double GetDistanceToSectionStartAt(CSurveyLine& line, double x, double y)
{
    CSection* section = FoundSection(line, x, y);
    return section ? section->GetDistanceToStart(x, y) : 0.0;
}

double GetDistanceToSectionEndAt(CSurveyLine& line, double x, double y)
{
    CSection* section = FoundSection(line, x, y);
    return section ? section->GetDistanceToEnd(x, y) : 0.0;
}

double GetBearingToNextAt(CSurveyLine& line, double x, double y)
{
    CSection* section = FoundSection(line, x, y);
    return section ? section->GetBearingToNext(x, y) : 0.0;
}

double GetKpAt(CSurveyLine& line, double x, double y)
{
    CSection* section = FoundSection(line, x, y);
    return section ? section->GetKpAt(x, y) : 0.0;
}

double GetOffsetInKpDirectionAt(CSurveyLine& line, double x, double y)
{
    CSection* section = FoundSection(line, x, y);
    return section ? section->GetOffsetInKpDirection(x, y) : 0.0;
}

double GetHeightAboveAt(CSurveyLine& line, double x, double y, double z)
{
    CSection* section = FoundSection(line, x, y);
    return section ? section->GetHeightAbove(x, y, z) : 0.0;
}

int GetCompassSideAt(CSurveyLine& line, double x, double y)
{
    CSection* section = FoundSection(line, x, y);
    return section ? section->GetCompassSide(x, y) : 0;
}

// The meaning of m1 and m2 follows the kind: distance and bearing to a point, or KP and offset for
// a line or route, with the route's KP multiplied by 0.001. A point without sections and an
// unknown kind leave both outputs untouched, so callers should set them beforehand.
int GetMeasures(CSurveyLine& line, double x, double y, double& m1, double& m2)
{
    switch (line.kind) {
    case CSurveyLine::KIND_POINT:
        if (line.Sections().empty()) break;
        m1 = GetDistanceToLineStart(line, x, y);
        m2 = GetBearingToLineStart(line, x, y);
        break;
    case CSurveyLine::KIND_LINE:
    case CSurveyLine::KIND_ROUTE:
        m1 = GetKpAt(line, x, y);
        m2 = GetOffsetAt(line, x, y, 0.0);
        if (line.kind == CSurveyLine::KIND_ROUTE) m1 *= 0.001;
        break;
    default: break;
    }
    return line.kind;
}

// Turns a pair of measures back into coordinates. The returned kind does not tell success: without
// sections, x and y keep their old values.
int PositionFromMeasures(CSurveyLine& line, double m1, double m2, double& x, double& y)
{
    const double offset = HasFlag(line, CSurveyLine::FLAG_REVERSED) ? -m2 : m2;
    switch (line.kind) {
    case CSurveyLine::KIND_POINT: {
        if (line.Sections().empty()) break;
        const SectionPoint& p = line.Sections().front().GetStart();
        // m2 is the bearing from the position towards the point, so the way back is turned by 180
        // degrees. With m1 = 100 and m2 = 90 the sine is -1, which puts the position 100 west of
        // the point.
        x = p.x + m1 * std::sin((m2 - 180.0) * kDegToRad);
        y = p.y + m1 * std::cos((m2 - 180.0) * kDegToRad);
        break;
    }
    case CSurveyLine::KIND_LINE: LocateKp(line, m1, offset, x, y); break;
    case CSurveyLine::KIND_ROUTE: LocateKp(line, m1 * 1000.0, offset, x, y); break;
    default: break;
    }
    return line.kind;
}

void GetLabelsForKind(int kind, std::string& label1, std::string& label2, bool plain)
{
    switch (kind) {
    case CSurveyLine::KIND_POINT:
        label1 = "DtP";
        // \xB0 is the degree sign as a single Latin-1 byte, not UTF-8; plain leaves it out. An
        // unknown kind changes neither label.
        label2 = plain ? "BtP" : "BtP (\xB0)";
        break;
    case CSurveyLine::KIND_LINE:
        label1 = "MP";
        label2 = "DX";
        break;
    case CSurveyLine::KIND_ROUTE:
        label1 = "KP";
        label2 = "DX";
        break;
    default: break;
    }
}

void GetLabels(const CSurveyLine& line, std::string& label1, std::string& label2)
{
    GetLabelsForKind(line.kind, label1, label2, false);
}

int GetMeasuresAndLabels(CSurveyLine& line, double x, double y, double& m1, double& m2, std::string& label1,
                         std::string& label2)
{
    const int kind = GetMeasures(line, x, y, m1, m2);
    GetLabels(line, label1, label2);
    return kind;
}

// Splits the speed into parts along and across the course and derives the time to the target. At
// speed 2 and 60 degrees off course, alongSpeed is 1. For a point, the course is the bearing
// towards it and target is ignored. Returns false, with the outputs untouched, when there is no
// section.
bool GetApproach(CSurveyLine& line, double x, double y, double speed, double heading, double& alongSpeed,
                 double& acrossSpeed, double& timeToGo, int target)
{
    if (LocateSection(line, x, y) == -1) return false;
    if (line.kind == CSurveyLine::KIND_POINT) {
        const double a = (heading - GetBearingToLineStart(line, x, y)) * kDegToRad;
        alongSpeed = speed * std::cos(a);
        acrossSpeed = speed * std::sin(a);
        timeToGo = alongSpeed > kMinSpeed ? GetDistanceToLineStart(line, x, y) / alongSpeed : 0.0;
        return true;
    }
    // GetCurrentCourse depends on the section cached by the LocateSection call above.
    const double a = (heading - GetCurrentCourse(line)) * kDegToRad;
    alongSpeed = speed * std::cos(a);
    acrossSpeed = speed * std::sin(a);
    timeToGo = 0.0;
    if (std::fabs(alongSpeed) <= kMinSpeed) return true;
    // Moving backwards makes alongSpeed negative, so the absolute value keeps the time positive.
    timeToGo = std::fabs(ApproachDistance(line, x, y, alongSpeed, target) / alongSpeed);
    return true;
}

// Only routes look at all their sections; other kinds use the first. With no sections the result
// is 0 and nearest is not written, so a 0 does not prove contact with the line.
double Distance3dToLine(const CSurveyLine& line, const SectionPoint& point, SectionPoint& nearest)
{
    const auto& sections = line.Sections();
    const std::size_t count = line.kind == CSurveyLine::KIND_ROUTE ? sections.size() : std::min<std::size_t>(1, sections.size());
    double best = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < count; ++i) {
        const double d = sections[i].Distance3d(point.x, point.y, point.z);
        if (d < best) {
            best = d;
            sections[i].NearestPoint3d(point.x, point.y, point.z, nearest);
        }
    }
    return count == 0 ? 0.0 : best;
}

double Distance3dToLine(const CSurveyLine& line, double x, double y, double z, double& nx, double& ny, double& nz)
{
    SectionPoint nearest;
    const double d = Distance3dToLine(line, SectionPoint{x, y, z, 0.0}, nearest);
    nx = nearest.x;
    ny = nearest.y;
    nz = nearest.z;
    return d;
}

// Any output pointer may be null to skip that value. A bad index returns false before anything is
// written.
bool GetSectionData(const CSurveyLine& line, int index, SectionPoint* start, SectionPoint* end, double* startKp,
                    double* endKp, double* sos1, double* sos2, double* eos1, double* eos2)
{
    if (!ValidIndex(line, index)) return false;
    const CSection& s = line.Sections()[static_cast<std::size_t>(index)];
    if (start) *start = s.GetStart();
    if (end) *end = s.GetEnd();
    if (startKp) *startKp = s.GetStartKp();
    if (endKp) *endKp = s.GetEndKp();
    if (sos1) *sos1 = s.GetAttribute(kTagSos1);
    if (sos2) *sos2 = s.GetAttribute(kTagSos2);
    if (eos1) *eos1 = s.GetAttribute(kTagEos1);
    if (eos2) *eos2 = s.GetAttribute(kTagEos2);
    return true;
}

// Averages the two end points, so for an arc the result lies on the chord and not on the curve.
// The KP is averaged likewise: 100 and 200 give 150.
bool GetSectionMidpoint(const CSurveyLine& line, int index, SectionPoint& point, double& kp)
{
    if (!ValidIndex(line, index)) return false;
    const CSection& s = line.Sections()[static_cast<std::size_t>(index)];
    point.x = (s.GetStart().x + s.GetEnd().x) / 2.0;
    point.y = (s.GetStart().y + s.GetEnd().y) / 2.0;
    point.z = (s.GetStart().z + s.GetEnd().z) / 2.0;
    kp = (s.GetStartKp() + s.GetEndKp()) / 2.0;
    point.kp = kp;
    return true;
}

bool GetSectionDefinition(const CSurveyLine& line, int index, SectionDefinition& out)
{
    if (!ValidIndex(line, index)) return false;
    out = line.Sections()[static_cast<std::size_t>(index)].GetDefinition();
    return true;
}

// Writes the first start and then each section's end, so n sections give n + 1 points; arcs are
// reduced to their end points. The polygon is cleared first and therefore stays empty for a line
// without sections.
void AsPolygon(const CSurveyLine& line, CRealPolygon& polygon, bool close)
{
    polygon.Clear();
    const auto& sections = line.Sections();
    if (sections.empty()) return;
    const SectionPoint& first = sections.front().GetStart();
    polygon.AddPoint(first.x, first.y, first.z);
    if (line.kind == CSurveyLine::KIND_POINT) return;
    for (const CSection& s : sections) polygon.AddPoint(s.GetEnd().x, s.GetEnd().y, s.GetEnd().z);
    const SectionPoint& last = sections.back().GetEnd();
    // Compares exactly, so a line that already ends on its first vertex does not get that vertex a
    // second time, while the smallest gap adds a closing point.
    if (close && (first.x != last.x || first.y != last.y || first.z != last.z))
        polygon.AddPoint(first.x, first.y, first.z);
}
