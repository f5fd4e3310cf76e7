/*
 * Builds, edits, stores and compares a survey line held as an ordered vector of sections, each
 * with a start and end KP and attributes at both ends. Vertex lists are first turned into section
 * definitions, then into sections. Methods that change the sections generally finish with
 * UpdateKind, which derives point, line or route from what is left, and RecomputeKps, which
 * settles KPs, direction and scale flags, open ends and the current section. Reading an archive
 * gathers everything in locals before committing it and recomputing in the same way.
 */
#include "survey/survey_line.h"

#include "core/unicode.h"
#include "survey/navigation.h"
#include "survey/real_polygon.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Serves as a tolerance twice: RecomputeKps treats a smaller overall KP difference as no range at
// all, and GetKpScale treats a smaller mismatch between KP difference and length as a scale of
// exactly one.
constexpr double kNoKpRange = 0.005;

// Clamping comes first because converting an out-of-range float to a byte is undefined. The cast
// truncates, so 0.5 gives 127.5 and then 127.
std::uint8_t ChannelByte(float channel)
{
    return static_cast<std::uint8_t>(std::clamp(channel, 0.0f, 1.0f) * 255.0f);
}

bool EndsWithZkf(const std::string& path)
{
    static const std::string kExtension = ".zkf";
    // The size test must come first: for a shorter path the subtraction would wrap round and
    // compare would throw. The match is case-sensitive.
    return path.size() >= kExtension.size() &&
           path.compare(path.size() - kExtension.size(), kExtension.size(), kExtension) == 0;
}

// Gives the sections running KPs from startKp, each its length times kpPerMetre.
void LayKps(std::vector<CSection>& sections, double startKp, double kpPerMetre)
{
    // Each end value is reused as the next start, so neighbours share exactly the same KP. From
    // 100 with lengths 30 and 20 and a factor of -1, the sections run 100 to 70 and 70 to 50.
    double running = startKp;
    for (CSection& s : sections) {
        const double end = running + s.GetLength() * kpPerMetre;
        s.SetKps(running, end);
        running = end;
    }
}

} // namespace

CSurveyLine::CSurveyLine(std::vector<SectionDefinition>& definitions)
{
    // A list grown by AddVertex ends with a definition that has a start but no end yet, so it is
    // dropped here, from the caller's own list. Three vertices therefore give two sections, and a
    // single vertex gives none.
    if (!definitions.empty())
        definitions.pop_back();
    BuildSections(&definitions);
}

// Copies the properties only; the new line has no sections, whatever kind the properties state.
CSurveyLine::CSurveyLine(const Vyk::SurveyLineProperties& properties)
    : Vyk::SurveyLineProperties(properties)
{
}

CSurveyLine::CSurveyLine(const std::string& path, const std::string& name, int kind, int id,
                         const Vyk::color& colour)
{
    Init(path, name, kind, id, colour);
}

// Archive

std::string CSurveyLine::GetPathNarrow() const
{
    return WideToNarrow(path);
}

std::uint32_t CSurveyLine::ColourCode() const
{
    // The path's extension picks the colour encoding: other files get the nearest EGA colour,
    // while .zkf files get the full value with alpha in the top byte. Opaque red there becomes
    // 0xFFFF0000.
    if (!EndsWithZkf(GetPathNarrow()))
        return static_cast<std::uint32_t>(Vyk::nearest_ega_color(colour));
    return (static_cast<std::uint32_t>(ChannelByte(colour.a)) << 24) |
           (static_cast<std::uint32_t>(ChannelByte(colour.r)) << 16) |
           (static_cast<std::uint32_t>(ChannelByte(colour.g)) << 8) |
           static_cast<std::uint32_t>(ChannelByte(colour.b));
}

// The field order here is the one serialize_from reads back, so the two must change together. The
// version comes from the caller, not from the member, because each writer has its own fixed
// format.
void CSurveyLine::WriteHeader(Vyk::IArchive& archive, std::int32_t version) const
{
    archive.WriteInt32(version);
    Vyk::WriteCompactString(archive, GetPathNarrow());
    Vyk::WriteCompactString(archive, name);
    archive.WriteInt32(kind).WriteInt32(id);
    archive.WriteUInt32(ColourCode());
    archive.WriteInt32(static_cast<std::int32_t>(flags));
    archive.WriteInt32(static_cast<std::int32_t>(m_sections.size()));
}

void CSurveyLine::serialize_to(Vyk::IArchive& archive, unsigned archiveFlags) const
{
    WriteHeader(archive, 6);
    for (const CSection& section : m_sections)
        section.serialize_to(archive, archiveFlags);
    // The search distance follows the last section, where serialize_from expects it for versions 5
    // and 6.
    archive.WriteDouble(searchDistance);
}

// Writes no search distance, since the reader looks for one only from version 5 on, and stores the
// sections in their own version 3 form.
void CSurveyLine::WriteVersion4(Vyk::IArchive& archive) const
{
    WriteHeader(archive, 4);
    for (const CSection& section : m_sections)
        section.WriteVersion3(archive);
}

void CSurveyLine::serialize_from(Vyk::IArchive& archive)
{
    std::int32_t readVersion = 0;
    archive.ReadInt32(readVersion);
    if (readVersion < 4 || readVersion > 6) {
        // The rejected number is stored before the error is raised, so the caller can see which
        // version was found.
        version = readVersion;
        archive.Error(Vyk::ARCHIVE_BAD_SCHEMA, "Survey line");
    }
    // Everything is read aside first: a short or hostile archive leaves the
    // line as it was, and the count never sizes storage by itself.
    std::string narrowPath, readName;
    std::int32_t readKind = 0, readId = 0, readFlags = 0, count = 0;
    std::uint32_t code = 0;
    Vyk::ReadCompactString(archive, narrowPath);
    Vyk::ReadCompactString(archive, readName);
    archive.ReadInt32(readKind).ReadInt32(readId).ReadUInt32(code).ReadInt32(readFlags);
    archive.ReadInt32(count);
    if (count < 0)
        archive.Error(Vyk::ARCHIVE_BAD_SCHEMA, "Survey line");
    std::vector<CSection> sections;
    for (std::int32_t i = 0; i < count; ++i) {
        CSection section;
        section.serialize_from(archive);
        if (i > 0) {
            // Neighbouring sections share a vertex, so the start attributes of each section
            // replace the end attributes of the one before. Only the last section keeps the end
            // attributes it was read with.
            sections.back().SetAttribute(kTagEos1, section.GetAttribute(kTagSos1));
            sections.back().SetAttribute(kTagEos2, section.GetAttribute(kTagSos2));
        }
        sections.push_back(std::move(section));
    }
    // Starts from the present value, so a version 4 archive, which has none, leaves the search
    // distance unchanged.
    double readSearchDistance = searchDistance;
    if (readVersion >= 5)
        archive.ReadDouble(readSearchDistance);

    version = readVersion;
    path = NarrowToWide(narrowPath);
    name = std::move(readName);
    kind = readKind;
    id = readId;
    colour = Vyk::color_from_code(code);
    flags = static_cast<std::uint32_t>(readFlags);
    searchDistance = readSearchDistance;
    m_sections = std::move(sections);
    // Must come after flags and sections are in place, because it reads the ascending flag when
    // the KPs have no range and then updates the flags itself.
    RecomputeKps();
}

// Construction and reset

void CSurveyLine::Reset()
{
    // Assigning through the base reference resets just the inherited properties; the members
    // declared by this class are cleared one by one below.
    static_cast<Vyk::SurveyLineProperties&>(*this) = Vyk::SurveyLineProperties();
    m_sections.clear();
    m_lastX = m_lastY = 0.0;
    m_currentSection = -1;
    m_noEndShortcut = false;
}

// Keeps path, name, kind, id and colour, but puts the flags back to their defaults.
void CSurveyLine::ClearGeometry()
{
    m_sections.clear();
    m_currentSection = -1;
    m_lastX = m_lastY = 0.0;
    flags = kDefaultFlags;
}

// Leaves kind and flags as they were, so callers that refill the sections must run UpdateKind and
// RecomputeKps afterwards.
void CSurveyLine::ClearSections()
{
    m_sections.clear();
    m_currentSection = -1;
}

void CSurveyLine::Init(const std::string& newPath, const std::string& newName, int newKind,
                       int newId, const Vyk::color& newColour)
{
    Reset();
    path = NarrowToWide(newPath);
    name = newName;
    kind = newKind;
    id = newId;
    colour = newColour;
    m_currentSection = -1;
}

// Unlike Init, this keeps the sections, so the kind is derived from them instead of being passed
// in.
void CSurveyLine::SetHeader(const std::string& newPath, const std::string& newName, int newId,
                            const Vyk::color& newColour)
{
    path = NarrowToWide(newPath);
    name = newName;
    id = newId;
    colour = newColour;
    UpdateKind();
    RecomputeKps();
}

// Building

void CSurveyLine::AddVertex(std::vector<SectionDefinition>& list, double x, double y, double z,
                            double kp, double a1, double a2)
{
    // Each vertex closes the previous definition and opens a new one, giving both the same
    // position, KP and attributes. Vertices A, B and C leave A to B, B to C and an unfinished one
    // starting at C.
    if (!list.empty()) {
        SectionDefinition& last = list.back();
        last.endX = x;
        last.endY = y;
        last.endZ = z;
        last.endKp = kp;
        last.attributes[kTagEos1] = a1;
        last.attributes[kTagEos2] = a2;
    }
    SectionDefinition next;
    next.startX = x;
    next.startY = y;
    next.startZ = z;
    next.startKp = kp;
    next.attributes[kTagSos1] = a1;
    next.attributes[kTagSos2] = a2;
    list.push_back(std::move(next));
}

void CSurveyLine::AddVertexWithRadius(std::vector<SectionDefinition>& list, double radius,
                                      double x, double y, double z, double kp, double a1,
                                      double a2)
{
    AddVertex(list, x, y, z, kp, a1, a2);
    // After AddVertex the back of the list is the definition starting at this vertex, so the
    // radius belongs to the section leaving the point, not the one arriving.
    list.back().radius = radius;
}

void CSurveyLine::BuildSections(const std::vector<SectionDefinition>* definitions)
{
    // A null or empty list leaves the present sections untouched; otherwise they are replaced.
    if (definitions == nullptr || definitions->empty())
        return;
    ClearSections();
    for (const SectionDefinition& d : *definitions) {
        CSection section(d, false, false);
        // Repeated vertices give sections without length, which are left out, so the line may hold
        // fewer sections than definitions or none.
        if (section.GetLength() > 0.0)
            m_sections.push_back(std::move(section));
    }
    m_sections.shrink_to_fit();
    UpdateKind();
    RecomputeKps();
}

void CSurveyLine::SetPoint(double x, double y, double z, double a1, double a2, double radius)
{
    ClearSections();
    // Start and end coincide, and KP runs from 0 to 1. That range exceeds kNoKpRange, so
    // RecomputeKps does not lay the KPs afresh. No length test is made, as a point is meant to
    // have none.
    const SectionDefinition d{x, y, z, x, y, z, radius, 0.0, 1.0,
                              MakeSectionAttributes(a1, a2, a1, a2)};
    m_sections.emplace_back(d, false, false);
    UpdateKind();
    RecomputeKps();
}

void CSurveyLine::SetSingleSection(double sx, double sy, double sz, double ex, double ey,
                                   double ez, double startKp, double endKp, double radius,
                                   double sos1, double sos2, double eos1, double eos2)
{
    ClearSections();
    const SectionDefinition d{sx,     sy,      sz,    ex, ey, ez, radius, startKp,
                              endKp, MakeSectionAttributes(sos1, sos2, eos1, eos2)};
    CSection section(d, false, false);
    // The old sections are already gone at this point, so a section without length leaves the line
    // empty.
    if (section.GetLength() <= 0.0)
        return;
    m_sections.push_back(std::move(section));
    UpdateKind();
    RecomputeKps();
}

void CSurveyLine::AppendSection(double x, double y, double z, double kp, double a1, double a2)
{
    if (m_sections.empty()) {
        kind = KIND_POINT;
        SetPoint(x, y, z, a1, a2);
        // A KP of zero means none was given. Otherwise the point's range is shifted, so 250 turns
        // 0 to 1 into 250 to 251.
        if (kp != 0.0) {
            CSection& point = m_sections.front();
            point.SetKps(point.GetStartKp() + kp, point.GetEndKp() + kp);
        }
        return;
    }
    CSection& last = m_sections.back();
    const double scale = last.GetKpScale();
    // This section stops being the last one, and RecomputeKps only sets the open flags, so the old
    // mark has to be removed here.
    last.SetFlags(last.GetFlags() & ~CSection::OPEN_END);

    // A lone section without length is a point waiting for its second vertex. The new section then
    // takes its place, using its start position, start attributes and start KP, instead of
    // following it.
    const bool replacePoint = m_sections.size() == 1 && last.GetLength() == 0.0;
    SectionPoint start = replacePoint ? last.GetStart() : last.GetEnd();
    const double s1 = last.GetAttribute(replacePoint ? kTagSos1 : kTagEos1);
    const double s2 = last.GetAttribute(replacePoint ? kTagSos2 : kTagEos2);
    start.kp = replacePoint ? last.GetStartKp() : last.GetEndKp();

    SectionPoint end{x, y, z, 0.0};
    CSection section(start, end, 0.0, MakeSectionAttributes(s1, s2, a1, a2), false, false);
    const double m = section.GetLength();
    // Without a given KP the previous section's scale carries on: from 100 at scale 1, a length of
    // 50 ends at 150.
    section.SetKps(start.kp, kp != 0.0 ? kp : start.kp + m * scale);
    if (replacePoint)
        m_sections.front() = std::move(section);
    else
        m_sections.push_back(std::move(section));
    UpdateKind();
    RecomputeKps();
}

void CSurveyLine::AppendPoint(double x, double y, double z, double a1, double a2)
{
    AppendSection(x, y, z, 0.0, a1, a2);
}

void CSurveyLine::AppendPolygon(const CRealPolygon& polygon, bool append)
{
    if (!append)
        ClearSections();
    // Passing no KP lets the values run on from the previous section. When appending to a line
    // with length, the first point adds a section joining the old end to the polygon.
    for (const CRealPolygon::sRealPoint& p : polygon.Points())
        AppendSection(p.x, p.y, p.z, 0.0, 0.0, 0.0);
}

void CSurveyLine::AppendStraightAhead(double distance)
{
    if (m_sections.size() != 1)
        return;
    const CSection& section = m_sections.front();
    const SectionEvaluation& e = section.GetEvaluation();
    // An evaluation point at all zeros counts as not evaluated. An arc then falls back on its
    // chord bearing, which straight sections use anyway.
    const bool evaluated = e.x != 0.0 || e.y != 0.0 || e.z != 0.0;
    const double bearing = section.IsArc() && evaluated ? e.tangentBearing
                                                        : section.GetGeometry().chordBearing;
    const SectionPoint& end = section.GetEnd();
    double x, y;
    PolarPoint(end.x, end.y, distance, bearing, x, y);
    // Coordinates and attributes are passed by value, so the references into m_sections may go
    // stale while AppendSection changes the vector.
    AppendSection(x, y, end.z, 0.0, section.GetAttribute(kTagEos1),
                  section.GetAttribute(kTagEos2));
}

void CSurveyLine::MakeLineThroughPoint(double length)
{
    if (m_sections.size() != 1)
        return;
    // A copy is needed because clearing the vector destroys the section that the centre, KPs and
    // attributes are read from.
    const CSection old = m_sections.front();
    m_sections.clear();
    kind = KIND_LINE;
    m_currentSection = -1;
    const SectionPoint& centre = old.GetStart();
    // The line runs along y with the old start in its middle: a start at y 1000 and a length of
    // 200 give 900 to 1100.
    const SectionDefinition d{centre.x,
                              centre.y - length / 2.0,
                              centre.z,
                              centre.x,
                              centre.y + length / 2.0,
                              centre.z,
                              0.0,
                              old.GetStartKp(),
                              old.GetEndKp(),
                              MakeSectionAttributes(old.GetAttribute(kTagSos1),
                                                    old.GetAttribute(kTagSos2), 0.0, 0.0)};
    CSection section(d, false, false);
    if (section.GetLength() <= 0.0)
        return;
    m_sections.push_back(std::move(section));
    UpdateKind();
    RecomputeKps();
}

// Editing

bool CSurveyLine::RemoveSections(int first, int count, bool keepKp)
{
    const int n = GetSectionCount();
    // An invalid first index, which includes any index on an empty line, or a count below one
    // changes nothing. A count reaching past the end is cut back below.
    if (first < 0 || first > n - 1 || count < 1)
        return false;
    const int last = n - 1;
    const int lastRemoved = std::max(first, std::min(first + count, n) - 1);
    auto at = [this](int i) { return m_sections.begin() + i; };

    // When the removal reaches the end, no later section needs joining or new KPs, so the tail is
    // simply cut off.
    if (first == last || lastRemoved == last) {
        m_sections.erase(at(first), m_sections.end());
        m_sections.shrink_to_fit();
    } else if (first == 0) {
        const double oldStart = m_sections.front().GetStartKp();
        m_sections.erase(at(0), at(lastRemoved));
        m_sections.shrink_to_fit();
        if (keepKp) {
            // Moves all remaining KPs so that the line still begins at its old KP. If it began at
            // 0 and the first remaining section starts at 100, the shift is -100.
            const double shift = oldStart - m_sections.front().GetStartKp();
            for (CSection& s : m_sections)
                s.SetKps(s.GetStartKp() + shift, s.GetEndKp() + shift);
        }
    } else {
        const SectionPoint start = m_sections[first].GetStart();
        m_sections.erase(at(first), at(lastRemoved));
        CSection& joined = m_sections[first];
        const SectionPoint end = joined.GetEnd();
        // The scale and end KP are read before SetSection replaces the geometry they belong to.
        const double oldScale = joined.GetKpScale();
        const double oldEndKp = end.kp;
        joined.SetSection(start.x, start.y, start.z, end.x, end.y, end.z, start.kp, end.kp, 0.0);
        if (keepKp) {
            // The joined section keeps its old scale over its new length, and later sections move
            // by the difference. Starting at 100 with length 80 and scale 1 it ends at 180; if it
            // ended at 200 before, the rest move by -20.
            const double newEndKp = start.kp + joined.GetLength() * oldScale;
            joined.SetKps(start.kp, newEndKp);
            const double change = newEndKp - oldEndKp;
            for (int i = first + 1; i < GetSectionCount(); ++i)
                m_sections[i].SetKps(m_sections[i].GetStartKp() + change,
                                     m_sections[i].GetEndKp() + change);
        }
    }
    UpdateKind();
    RecomputeKps();
    return true;
}

void CSurveyLine::Reverse(bool keepCurrent)
{
    if (kind == KIND_POINT)
        return;
    // RecomputeKps overwrites the current section, so the index is saved first.
    const int remembered = m_currentSection;
    const int n = GetSectionCount();
    if (kind == KIND_LINE) {
        if (n > 0)
            m_sections.front().ReverseSection();
    } else {
        // Works inwards from both ends, reversing and swapping pairs. With five sections the pairs
        // are 0 and 4, then 1 and 3; section 2 meets itself and must be reversed only once.
        for (int i = 0; i < (n + 1) / 2; ++i) {
            const int j = n - 1 - i;
            m_sections[i].ReverseSection();
            if (j != i) {
                m_sections[j].ReverseSection();
                std::swap(m_sections[i], m_sections[j]);
            }
        }
    }
    RecomputeKps();
    if (keepCurrent && remembered != -1)
        m_currentSection = std::max(n - 1 - remembered, 0);
    // Toggled rather than set, so reversing twice restores the flag.
    flags ^= FLAG_REVERSED;
}

// KP bookkeeping

void CSurveyLine::UpdateKind()
{
    // A line with no sections is also classed as a point, so KIND_POINT does not guarantee that a
    // section exists.
    if (m_sections.size() >= 2)
        kind = KIND_ROUTE;
    else if (m_sections.size() == 1 && m_sections.front().GetLength() != 0.0)
        kind = KIND_LINE;
    else
        kind = KIND_POINT;
}

void CSurveyLine::RecomputeKps()
{
    if (m_sections.empty())
        return;
    const double firstKp = m_sections.front().GetStartKp();
    // With no usable KP range, KPs are laid from the first value at one unit per unit of length,
    // in the direction the ascending flag holds. Existing ranges are kept and only their scale is
    // classified.
    if (std::fabs(firstKp - m_sections.back().GetEndKp()) < kNoKpRange) {
        const double direction = HasFlag(FLAG_KP_ASCENDING) ? 1.0 : -1.0;
        LayKps(m_sections, firstKp, direction);
        UpdateKpScaleFlags(direction);
    } else {
        UpdateKpScaleFlags(0.0);
    }
    SetFlag(FLAG_KP_ASCENDING, m_sections.back().GetEndKp() >= m_sections.front().GetStartKp());
    CSection& first = m_sections.front();
    first.SetFlags(first.GetFlags() | CSection::OPEN_START);
    CSection& last = m_sections.back();
    last.SetFlags(last.GetFlags() | CSection::OPEN_END);
    // A single section becomes current by itself; with several, the selection is dropped, so
    // callers wanting to keep it must save it.
    m_currentSection = m_sections.size() == 1 ? 0 : -1;
}

void CSurveyLine::SetKpRange(double startKp, double endKp)
{
    const double total = GetTotalLength();
    if (total <= 0.0)
        return;
    // Spreads the range in proportion to length: sections of 30 and 20 over KP 0 to 100 give a
    // factor of 2, so they meet at 60. The check above prevents division by zero.
    const double d = (endKp - startKp) / total;
    LayKps(m_sections, startKp, d);
    UpdateKpScaleFlags(d);
}

void CSurveyLine::SetStartKp(double kp)
{
    // Any earlier scaling is discarded, because the KPs are laid again at plus or minus one per
    // unit of length.
    const double direction = HasFlag(FLAG_KP_ASCENDING) ? 1.0 : -1.0;
    LayKps(m_sections, kp, direction);
    UpdateKpScaleFlags(direction);
}

void CSurveyLine::UpdateKpScaleFlags(double scale)
{
    // Zero asks for the scale to be measured from the sections.
    if (scale == 0.0)
        scale = GetKpScale();
    // The sign is ignored, so descending KPs at -1 count as grid too.
    if (std::fabs(std::fabs(scale) - 1.0) < 1e-6) {
        SetFlag(FLAG_KP_GRID, true);
        SetFlag(FLAG_KP_SCALED, false);
        SetFlag(FLAG_KP_TRUE, false);
        return;
    }
    // At other scales, a line already marked FLAG_KP_TRUE keeps that mark instead of becoming
    // scaled.
    if (HasFlag(FLAG_KP_TRUE))
        return;
    SetFlag(FLAG_KP_GRID, false);
    SetFlag(FLAG_KP_SCALED, true);
}

double CSurveyLine::GetKpScale() const
{
    const double total = GetTotalLength();
    // Covers an empty line as well, whose front and back must not be read.
    if (total <= 0.0)
        return 0.0;
    const double delta = m_sections.back().GetEndKp() - m_sections.front().GetStartKp();
    // Snaps small rounding differences to exactly one: a KP difference of 1000.003 over a length
    // of 1000 returns 1.0, while -500 over 1000 returns -0.5.
    if (std::fabs(std::fabs(delta) - total) < kNoKpRange)
        return delta < 0.0 ? -1.0 : 1.0;
    return delta / total;
}

double CSurveyLine::GetTotalLength() const
{
    double total = 0.0;
    for (const CSection& s : m_sections)
        total += s.GetLength();
    return total;
}

// Separate from GetTotalLength, which is the total the KP scale is based on.
double CSurveyLine::GetTotal3dLength() const
{
    double total = 0.0;
    for (const CSection& s : m_sections)
        total += s.GetLength3d();
    return total;
}

// Comparison

bool CSurveyLine::ColoursDiffer(const Vyk::color& a, const Vyk::color& b)
{
    // Compares the channels as bytes, so differences lost in conversion do not count: 0.5 and
    // 0.501 both become 127.
    return ChannelByte(a.r) != ChannelByte(b.r) || ChannelByte(a.g) != ChannelByte(b.g) ||
           ChannelByte(a.b) != ChannelByte(b.b) || ChannelByte(a.a) != ChannelByte(b.a);
}

bool CSurveyLine::PropertiesEqual(const CSurveyLine& o) const
{
    return version == o.version && path == o.path && name == o.name && id == o.id &&
           kind == o.kind && !ColoursDiffer(colour, o.colour) && flags == o.flags &&
           searchDistance == o.searchDistance && m_sections.size() == o.m_sections.size();
}

// Ignores the last position and the current section, which Equals does compare, so two lines can
// be equal here and still differ there.
bool CSurveyLine::operator==(const CSurveyLine& other) const
{
    return PropertiesEqual(other) && m_sections == other.m_sections;
}

bool CSurveyLine::Equals(const CSurveyLine& other, bool propertiesOnly) const
{
    if (this == &other)
        return true;
    if (!PropertiesEqual(other) || m_lastX != other.m_lastX || m_lastY != other.m_lastY ||
        m_currentSection != other.m_currentSection)
        return false;
    // The section counts already match at this point, so an empty line has nothing further to
    // compare.
    if (propertiesOnly || m_sections.empty())
        return true;
    return m_sections == other.m_sections;
}
